/*
 * Builds yield, two-sided yield and bond curves from JSON entries and holds the quality rules
 * applied to them. The three builders run inside rawLoaderGuard: a throw becomes a logged null,
 * while an early return of an empty pointer is a null without a line of its own. The yield
 * builders refuse bad elements, pass the quality gate, then read whatever it left in GatedEntry:
 * the entry itself, the quick check's quotes or a repaired copy. A derived yield entry goes
 * through the index and buildYieldCurve2 instead. The rules are read without a lock, so set them
 * before builds run on other threads.
 */
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"

#include <boost/make_shared.hpp>

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;

namespace {

// Runs a build under the loader's failure policy: anything thrown is logged under the builder's
// name and gives null.
template <class T, class Build>
boost::shared_ptr<T> rawLoaderGuard(const char* builder, Build&& build) {
    try {
        // An empty pointer returned here passes through unlogged; only a throw reaches the
        // handlers below.
        return build();
    } catch (const std::exception& e) {
        raw::logBuildFailure(builder, &e);
    } catch (const char* text) {
        // The date arithmetic refuses with plain texts; their words are the reason.
        const std::runtime_error error(text != nullptr ? text : "unknown exception");
        raw::logBuildFailure(builder, &error);
    } catch (...) {
        // Whatever was thrown carries no readable text, so the null pointer stands for "no reason
        // known".
        raw::logBuildFailure(builder, nullptr);
    }
    // Reached only after a handler has logged.
    return boost::shared_ptr<T>();
}

// A pillar past the dates the library holds would fail deep in the curve with a bare text that
// names neither the tenor nor the range.
void rawLoaderCheckPillarDates(const Date& reference, const std::vector<Period>& periods) {
    // Tries the addition for each tenor and discards the sum. The first tenor that fails ends the
    // check, so the message names that one even when later ones fail too.
    for (const Period& period : periods) {
        bool held = true;
        try {
            (void)(reference + period);
        } catch (...) {
            // Catches everything because the date arithmetic throws plain texts, not
            // std::exception. The exception raised below replaces that text and reaches the
            // guard's first handler with its message intact.
            held = false;
        }
        if (!held)
            throw std::invalid_argument("tenor '" + period.ToString() + "' from the reference date " +
                                        reference.ToISOString() + " lies outside the dates the library holds (" +
                                        Date(Date::MinSerial).ToISOString() + " to " +
                                        Date(Date::MaxSerial).ToISOString() + ")");
    }
}

std::vector<Period> rawLoaderPeriods(const std::vector<std::string>& texts) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const std::string& text : texts) periods.emplace_back(text);
    return periods;
}

// The members the zero-curve builders read, in ascending byte order.
enum RawLoaderCurveKey : std::size_t {
    // The enumerators are positions in kRawLoaderCurveKeys, so a new key goes into both lists at
    // the same place. Byte order puts capitals before small letters: "ZeroRates" (position 10)
    // comes before "calendar" (position 11).
    kCurveAskZeroRates,
    kCurveBidZeroRates,
    kCurveCompoundingFrequency,
    kCurveConstruction,
    kCurveDayCounter,
    kCurveInterpolatedVariable,
    kCurveInterpolationMethod,
    kCurveReferenceDate,
    kCurveTenors,
    kCurveValueDate,
    kCurveZeroRates,
    kCurveCalendarLower,
    kCurveConstructionLower,
    kCurveReferenceDateLower,
    kCurveValueDateLower,
    // Stays last: its value is the number of keys, 15 here, and sizes the array and the member
    // table.
    kCurveKeyCount
};
constexpr std::array<std::string_view, kCurveKeyCount> kRawLoaderCurveKeys = {
    "AskZeroRates",  "BidZeroRates", "CompoundingFrequency", "Construction", "DayCounter",
    "InterpolatedVariable", "InterpolationMethod", "ReferenceDate", "Tenors", "ValueDate",
    "ZeroRates",     "calendar",     "construction",         "referenceDate", "valueDate"};
// Catches a key inserted out of order at compile time. It cannot see an enumerator that is out of
// step with its text; that would silently read the wrong member.
static_assert(raw::keysAscending(kRawLoaderCurveKeys), "keys in the order of an object's members");
constexpr raw::MemberKeys<kCurveKeyCount> kRawLoaderCurveMembers(kRawLoaderCurveKeys);

// Overload for the tenor views the quick check leaves in the gate's quotes; the one above takes
// texts copied out of the entry.
std::vector<Period> rawLoaderPeriods(const raw::TenorViews& texts) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (std::string_view text : texts) raw::appendPeriodOfTenorText(periods, text);
    return periods;
}

// The date of a second date text that is often the first one's: read once when the texts agree.
Date rawLoaderSecondDate(std::string_view text, std::string_view firstText, const Date& first) {
    // An empty second text counts as absent and takes the first date.
    if (text.empty()) return first;
    if (text == firstText) return first;
    return *raw::readEntryDateView(text);
}

} // namespace

// The fingerprint is taken from m_qualityRules, which works because the class declares the rules
// before the fingerprint and members are initialised in that order.
RawMarketDataLoader::RawMarketDataLoader(const std::string& dataRoot)
    : m_dataRoot(dataRoot), m_rulesFingerprint(m_qualityRules.fingerprint()) {}

void RawMarketDataLoader::setQualityRules(raw::QualityRules rules) {
    // Taken before the move, which may leave the parameter empty, and before either member
    // changes: if it throws, the old rules and their fingerprint still belong together.
    std::string fingerprint = rules.fingerprint();
    m_qualityRules = std::move(rules);
    m_rulesFingerprint = std::move(fingerprint);
}

void RawMarketDataLoader::loadQualityConfig(const std::string& directory) {
    // Parsed into a separate object, so a throw or a false result leaves the rules in force
    // untouched.
    raw::QualityRules fresh;
    if (raw::parseQualityConfig(raw::findQualityConfig(directory), fresh)) setQualityRules(std::move(fresh));
}

// A refusal leaves as an exception, not as an empty optional, so a caller outside a builder must
// be ready to catch it.
std::optional<Json> RawMarketDataLoader::applyQualityCheck(const Json& entry, raw::RawCurveKind kind) const {
    // An absent "curve_id" gives an empty identifier; one that is not a text raises the JSON type
    // error here, before the rules run.
    const std::string id = entry.value("curve_id", std::string());
    raw::QualityCheckResult result = m_qualityRules.checkEntry(entry, static_cast<std::int32_t>(kind), id);
    // The first refusal is the reason every reader reports for the entry (see logBuildFailure).
    for (const raw::QualityIssue& issue : result.issues)
        if (issue.severity == raw::QualityIssue::Failure || issue.action == raw::QualityIssue::Rejected)
            throw std::invalid_argument("bad field '" + issue.field + "': " + issue.message);
    // Reached when no issue has severity Failure or action Rejected; milder findings are dropped
    // here. A Failure on field "Tenors" with message "empty" would have thrown "bad field
    // 'Tenors': empty".
    return std::move(result.entry);
}

bool RawMarketDataLoader::passQualityGate(const Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated) const {
    // The cheap path: no copy of the entry is made. A false result is not yet a refusal; it only
    // sends the entry to the full examination.
    if (m_qualityRules.quickCheckEntry(entry, static_cast<std::int32_t>(kind), gated.quick)) {
        // Borrowed, so the caller's entry must outlive the GatedEntry.
        gated.entry = &entry;
        // Points into the same GatedEntry when the quick check rewrote the quotes; builders must
        // then take tenors and rates from there, since the entry still holds the unrewritten ones.
        // A copied GatedEntry would still point at the first one's quotes.
        gated.quotes = gated.quick.rewritten ? &gated.quick : nullptr;
        return true;
    }
    return passFullQualityGate(entry, kind, gated);
}

bool RawMarketDataLoader::passQualityGate(const Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated,
                                          const raw::QualityQuickMembers& members) const {
    // Differs from the overload above only in handing over the members already found; they must
    // belong to this same entry.
    if (m_qualityRules.quickCheckEntry(entry, static_cast<std::int32_t>(kind), gated.quick, members)) {
        gated.entry = &entry;
        gated.quotes = gated.quick.rewritten ? &gated.quick : nullptr;
        return true;
    }
    return passFullQualityGate(entry, kind, gated);
}

bool RawMarketDataLoader::passFullQualityGate(const Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated) const {
    // Throws on a refusal, so inside a builder the reason is logged by the guard.
    gated.copy = applyQualityCheck(entry, kind);
    if (!gated.copy) return false;
    // Points into gated.copy, so the GatedEntry must stay in place while the entry is read.
    gated.entry = &*gated.copy;
    // Clears the quotes so that the builder reads the repaired numbers from the copy, not what the
    // quick check left behind.
    gated.quotes = nullptr;
    return true;
}

boost::shared_ptr<YieldCurve> RawMarketDataLoader::buildYieldCurve(const Json& entry,
                                                                   const raw::RawMarketDataIndex* index) const {
    using raw::memberText;
    using raw::memberValue;
    return rawLoaderGuard<YieldCurve>("buildYieldCurve", [&]() -> boost::shared_ptr<YieldCurve> {
        // Runs on the entry as given, before the gate can repair or replace it.
        raw::refuseBadEntryElements(raw::RawCurveKind::YieldCurve, entry);
        raw::GatedEntry gated;
        if (!passQualityGate(entry, raw::RawCurveKind::YieldCurve, gated)) return {};
        const Json& e = *gated.entry;
        // Looked up in the gated entry, not the argument, because the gate may have put a repaired
        // copy in its place.
        const raw::EntryMembers<kCurveKeyCount> m(e, kRawLoaderCurveMembers);
        // The two pointer tests come first so that an ordinary entry, with neither spelling of the
        // construction member, skips the fuller test.
        if ((m[kCurveConstruction] != nullptr || m[kCurveConstructionLower] != nullptr) && raw::isDerivedBidAskEntry(e)) {
            if (index == nullptr) return {};
            const std::string source = *raw::derivedSourceId(e);
            const std::string side = *raw::derivedSide(e);
            const Json* sourceEntry = index->findCurve(source, raw::RawCurveKind::YieldCurve2);
            if (sourceEntry == nullptr) return {};
            // Has its own guard: a failure in the source is logged under "buildYieldCurve2", and
            // this builder then returns null without a second line.
            const boost::shared_ptr<YieldCurve2> pair = buildYieldCurve2(*sourceEntry);
            if (!pair) return {};
            return boost::make_shared<YieldCurve>(pair->GetCurve(side));
        }
        // Comes after the derived branch, so a derived entry is not held to the members a quoted
        // one needs.
        raw::requireMembers(e);
        // "referenceDate" wins over "ReferenceDate" here; buildYieldCurve2 prefers them the other
        // way round, which matters for an entry carrying both.
        const std::string_view referenceText =
            memberText(m[kCurveReferenceDateLower], memberText(m[kCurveReferenceDate], {}));
        if (referenceText.empty()) return {};
        const Date reference = *raw::readEntryDateView(referenceText);
        std::vector<Period> periods;
        std::vector<double> rates;
        if (gated.quotes != nullptr) {
            rates = std::move(gated.quotes->values);
            // Rates pair with tenors by position, so 5 tenors with 4 rates give null instead of a
            // shifted curve.
            if (gated.quotes->tenors.empty() || rates.size() != gated.quotes->tenors.size()) return {};
            periods = rawLoaderPeriods(gated.quotes->tenors);
        } else {
            const auto tenors = memberValue(m[kCurveTenors], std::vector<std::string>());
            rates = memberValue(m[kCurveZeroRates], std::vector<double>());
            if (tenors.empty() || rates.size() != tenors.size()) return {};
            periods = rawLoaderPeriods(tenors);
        }
        // Done before the curve is built, so that the log names the offending tenor and the
        // permitted range.
        rawLoaderCheckPillarDates(reference, periods);
        const std::string_view calendarKey = memberText(m[kCurveCalendarLower], "China.IB");
        const std::string_view valueText = memberText(m[kCurveValueDateLower], referenceText);
        const Date valueDate = rawLoaderSecondDate(valueText, referenceText, reference);
        const Calendar calendar = raw::calendarFromKey(std::string(calendarKey));
        const DayCounter dayCounter = raw::readDayCounter(m[kCurveDayCounter], "Act365Fixed");
        int variable = 0;
        // A variable that is absent or not a text leaves the value at 0 and is not an error.
        if (const Json* v = m[kCurveInterpolatedVariable]; v != nullptr && v->is_string())
            variable = raw::parseInterpolatedVariable(v->get_ref<const std::string&>());
        const int method =
            raw::parseInterpolationMethod(memberText(m[kCurveInterpolationMethod], "LINEARINTERPOLATION"));
        return boost::make_shared<YieldCurve>(reference, periods, rates, NoFrequency, variable, method, calendar,
                                              dayCounter, valueDate);
    });
}

boost::shared_ptr<YieldCurve2> RawMarketDataLoader::buildYieldCurve2(const Json& entry) const {
    using raw::memberText;
    using raw::memberValue;
    return rawLoaderGuard<YieldCurve2>("buildYieldCurve2", [&]() -> boost::shared_ptr<YieldCurve2> {
        raw::refuseBadEntryElements(raw::RawCurveKind::YieldCurve2, entry);
        raw::GatedEntry gated;
        if (!passQualityGate(entry, raw::RawCurveKind::YieldCurve2, gated)) return {};
        const Json& e = *gated.entry;
        raw::requireMembers(e);
        const raw::EntryMembers<kCurveKeyCount> m(e, kRawLoaderCurveMembers);
        const std::string_view referenceText =
            memberText(m[kCurveReferenceDate], memberText(m[kCurveReferenceDateLower], {}));
        if (referenceText.empty()) return {};
        const Date reference = *raw::readEntryDateView(referenceText);
        std::vector<Period> periods;
        std::vector<double> bid, ask;
        if (gated.quotes != nullptr) {
            bid = std::move(gated.quotes->bid);
            ask = std::move(gated.quotes->ask);
            const std::size_t count = gated.quotes->tenors.size();
            // Both sides must match the tenors: 3 tenors with 3 bids and 2 asks give null, even
            // though the bid side alone would be complete.
            if (count == 0 || bid.size() != count || ask.size() != count) return {};
            periods = rawLoaderPeriods(gated.quotes->tenors);
        } else {
            const auto tenors = memberValue(m[kCurveTenors], std::vector<std::string>());
            bid = memberValue(m[kCurveBidZeroRates], std::vector<double>());
            ask = memberValue(m[kCurveAskZeroRates], std::vector<double>());
            if (tenors.empty() || bid.size() != tenors.size() || ask.size() != tenors.size()) return {};
            periods = rawLoaderPeriods(tenors);
        }
        rawLoaderCheckPillarDates(reference, periods);
        // "ValueDate" first, then "valueDate", then the reference text; in the last case
        // rawLoaderSecondDate reuses the date already read.
        const std::string_view valueText =
            memberText(m[kCurveValueDate], memberText(m[kCurveValueDateLower], referenceText));
        const Date valueDate = rawLoaderSecondDate(valueText, referenceText, reference);
        const DayCounter dayCounter = raw::readDayCounter(m[kCurveDayCounter], "Act365Fixed");
        const Calendar calendar = raw::calendarFromKey(std::string(memberText(m[kCurveCalendarLower], "China.IB")));
        const int method =
            raw::parseInterpolationMethod(memberText(m[kCurveInterpolationMethod], "LINEARINTERPOLATION"));
        const int variable =
            raw::parseInterpolatedVariable(std::string(memberText(m[kCurveInterpolatedVariable], "SIMPLERATES")));
        const int compounding = raw::readCompoundingFrequency(e, "CompoundingFrequency", NoFrequency);
        // The day counter is handed over as the number of its convention, unlike in
        // buildYieldCurve, which passes the object.
        return boost::make_shared<YieldCurve2>(reference, periods, bid, ask, compounding, variable, method, calendar,
                                               static_cast<std::int32_t>(dayCounter.convention()), valueDate);
    });
}

boost::shared_ptr<BondCurve> RawMarketDataLoader::buildBondCurve(const Json& entry) const {
    return rawLoaderGuard<BondCurve>("buildBondCurve", [&]() -> boost::shared_ptr<BondCurve> {
        raw::refuseBadEntryElements(raw::RawCurveKind::BondCurve, entry);
        const Json& e = entry;
        // "SettlementDate" wins, then "referenceDate", then "ReferenceDate". The inner defaults
        // are evaluated first, so a "ReferenceDate" that is not a text raises the type error even
        // when "SettlementDate" is present.
        const std::string dateText =
            e.value("SettlementDate", e.value("referenceDate", e.value("ReferenceDate", std::string())));
        if (dateText.empty()) return {};
        const Date reference = *raw::readEntryDate(dateText);
        // An absent "data_source" counts as "times_and_rates"; another source gives null without a
        // log line.
        if (e.value("data_source", std::string("times_and_rates")) != "times_and_rates") return {};
        const auto times = raw::readNumberList(e, "Times");
        const auto zeros = raw::readNumberList(e, "ZeroRates");
        const auto factors = raw::readNumberList(e, "DiscountFactors");
        const auto pars = raw::readNumberList(e, "ParYields");
        if (times.empty()) return {};
        // One of the three quote lists is enough; which are filled is left for BondCurve to sort
        // out.
        if (zeros.empty() && factors.empty() && pars.empty()) return {};
        // Zero rates may be missing when another list is given, but when present they pair with
        // the times: 4 times with 3 zero rates give null, 4 times with factors alone go on.
        if (!zeros.empty() && zeros.size() != times.size()) return {};
        const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
        const DayCounter dayCounter = raw::readDayCounter(e, "DayCounter", "Act365Fixed");
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        return boost::make_shared<BondCurve>(reference, times, -1, method, calendar, dayCounter, zeros, factors, pars);
    });
}

} // namespace kez
