/*
 * Builds one-sided and two-sided forward-points curves from JSON entries: from quoted tenors and
 * points, from two leg curves, or, one-sided only, by taking one side of a two-sided curve. The
 * resolve methods find an entry by id and hand it to the matching build method. Leg and source
 * curves go back through resolve with the same BuildContext, so one context runs through the whole
 * recursion. A build checks the raw entry, runs the quality gate, and only then reads members,
 * from the entry the gate settled on. Incomplete input gives an empty pointer, while an unusable
 * scale factor throws.
 */
#include <boost/make_shared.hpp>

#include <cctype>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "kez/core/Currency.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

namespace {

// Keeps the strictly increasing run of tenors (with the points at the same positions): a tenor
// that repeats or goes back is dropped. The quality gate has normally ordered and merged them.
// The texts the gate leaves are normalised already (`normalized`), and may come read (`parts`);
// the entry's own are neither.
template <class Texts>
std::vector<Period> fxPointsBuilderTenors(const Texts& texts, std::initializer_list<std::vector<double>*> points,
                                          bool normalized, const raw::TenorParts* parts = nullptr) {
    // Precondition: the lists in `points` are as long as `texts`, because a point is addressed by
    // the position of its tenor; the builders compare the sizes before calling. With 1M, 3M, 2M,
    // 6M the first loop stops at i = 2, and the result is 1M, 3M, 6M with the points at positions
    // 0, 1 and 3.
    std::vector<Period> kept;
    kept.reserve(texts.size());
    std::size_t i = 0;
    const auto first = texts.begin(); // read once, not again around every period made
    // Usually every tenor follows the one before: the points stay as they are.
    for (; i < texts.size(); ++i) {
        const std::string_view text(first[i]);
        // A negative unit marks a tenor whose parts were not read; its text is parsed instead.
        if (parts != nullptr && parts[i].unit >= 0)
            kept.emplace_back(parts[i].length, static_cast<TimeUnit>(parts[i].unit));
        else
            raw::appendPeriodOfTenorText(kept, normalized ? text : raw::normalizeTenorView(text));
        // The new period is appended first and taken off again if it does not follow its
        // predecessor. The first tenor has nothing to follow, so it stays whatever it is.
        if (kept.size() > 1 && !(kept[kept.size() - 2] < kept.back())) {
            kept.pop_back();
            break;
        }
    }
    if (i == texts.size()) return kept;
    // From the first dropped tenor on, the lists are rebuilt aside: the originals must keep their
    // positions, as they are still read at index i while the shorter lists grow.
    std::vector<std::vector<double>> keptPoints(points.size());
    std::size_t k = 0;
    // Here i is the position of the dropped tenor, so the points before it belong to the tenors
    // kept so far, and the next loop starts one past it.
    for (std::vector<double>* side : points) keptPoints[k++].assign(side->begin(), side->begin() + i);
    for (++i; i < texts.size(); ++i) {
        const std::string_view text(texts[i]);
        Period period = raw::periodFromTenorText(normalized ? text : raw::normalizeTenorView(text));
        // The comparison is with the last tenor kept, not with the neighbour in the input: 1M, 1Y,
        // 3M, 6M keeps just 1M and 1Y, since 6M follows 3M but not 1Y.
        if (!(kept.back() < period)) continue;
        kept.push_back(std::move(period));
        k = 0;
        for (std::vector<double>* side : points) keptPoints[k++].push_back((*side)[i]);
    }
    k = 0;
    // The caller's own vectors are replaced, so after the call they match the returned periods in
    // length and order.
    for (std::vector<double>* side : points) *side = std::move(keptPoints[k++]);
    return kept;
}

// The members the forward-point builders read, in ascending byte order.
enum FxPointsBuilderKey : std::size_t {
    // An enumerator is the position of its text in kFxPointsBuilderKeys, so a new key goes into
    // both at the same place, and kFxKeyCount then grows by itself. Byte order puts capitals
    // before small letters: "FXSpotRate" comes before "ForwardPoints", and "Tenors" before
    // "calendar".
    kFxAskFXSpotRate,
    kFxAskForwardPoints,
    kFxBidFXSpotRate,
    kFxBidForwardPoints,
    kFxConstruction,
    kFxCrossFXSpot,
    kFxCrossPair,
    kFxFXSpotRate,
    kFxForwardPoints,
    kFxFxForwardPointsCurve2_1,
    kFxFxForwardPointsCurve2_2,
    kFxInterpolationMethod,
    kFxIsCur1Direct,
    kFxIsCur2Direct,
    kFxLeg1,
    kFxLeg2,
    kFxPair,
    kFxQuoteUnit,
    kFxQuoteUnit1,
    kFxQuoteUnit2,
    kFxReferenceDate,
    kFxScaleFactor,
    kFxSpotDate,
    kFxSpotRate,
    kFxTenors,
    kFxCalendarLower,
    kFxConstructionLower,
    // Both "corssFXSpot" and "crossFXSpot" are accepted for the same option; removing the odd
    // spelling would change how entries that use it are read.
    kFxCorssFXSpotLower,
    kFxCrossFXSpotLower,
    kFxCurveIdLower,
    kFxPointsCurve2_1Lower,
    kFxPointsCurve2_2Lower,
    kFxIsCur1DirectLower,
    kFxIsCur2DirectLower,
    kFxLeg1Lower,
    kFxLeg2Lower,
    kFxPairLower,
    kFxReferenceDateLower,
    kFxSpotDateLower,
    kFxKeyCount
};
constexpr std::array<std::string_view, kFxKeyCount> kFxPointsBuilderKeys = {
    "AskFXSpotRate", "AskForwardPoints", "BidFXSpotRate", "BidForwardPoints", "Construction", "CrossFXSpot",
    "CrossPair", "FXSpotRate", "ForwardPoints", "FxForwardPointsCurve2_1", "FxForwardPointsCurve2_2",
    "InterpolationMethod", "IsCur1Direct", "IsCur2Direct", "Leg1", "Leg2", "Pair", "QuoteUnit", "QuoteUnit1",
    "QuoteUnit2", "ReferenceDate", "ScaleFactor", "SpotDate", "SpotRate", "Tenors", "calendar", "construction",
    "corssFXSpot", "crossFXSpot", "curve_id", "fx_forward_points_curve2_1", "fx_forward_points_curve2_2",
    "isCur1Direct", "isCur2Direct", "leg1", "leg2", "pair", "referenceDate", "spotDate"};
// The check sees the texts alone. Two enumerators in the wrong order would still compile, and each
// would then read the other's member.
static_assert(raw::keysAscending(kFxPointsBuilderKeys), "keys in the order of an object's members");
constexpr raw::MemberKeys<kFxKeyCount> kFxPointsBuilderMembers(kFxPointsBuilderKeys);

using FxPointsMembers = raw::EntryMembers<kFxKeyCount>;

// The members the quality gate reads, from the builder's own walk over the entry. The gate reads
// none of the zero-rate keys for forward points.
raw::QualityQuickMembers fxPointsBuilderQuickMembers(const FxPointsMembers& m) {
    // A key added to the gate's list stops compilation here until it is mapped below. The four
    // zero-rate and yield slots are set to null explicitly, so that all 15 slots have a defined
    // value.
    static_assert(raw::kQuickKeyCount == 15, "every member the gate reads is set below");
    raw::QualityQuickMembers quick;
    quick[raw::kQuickAskZeroRates] = quick[raw::kQuickBidZeroRates] = nullptr;
    quick[raw::kQuickYields] = quick[raw::kQuickZeroRates] = nullptr;
    quick[raw::kQuickAskFXSpotRate] = m[kFxAskFXSpotRate];
    quick[raw::kQuickAskForwardPoints] = m[kFxAskForwardPoints];
    quick[raw::kQuickBidFXSpotRate] = m[kFxBidFXSpotRate];
    quick[raw::kQuickBidForwardPoints] = m[kFxBidForwardPoints];
    quick[raw::kQuickConstruction] = m[kFxConstruction];
    quick[raw::kQuickFXSpotRate] = m[kFxFXSpotRate];
    quick[raw::kQuickForwardPoints] = m[kFxForwardPoints];
    quick[raw::kQuickSpotRate] = m[kFxSpotRate];
    quick[raw::kQuickTenors] = m[kFxTenors];
    quick[raw::kQuickConstructionLower] = m[kFxConstructionLower];
    quick[raw::kQuickCurveId] = m[kFxCurveIdLower];
    return quick;
}

// One walk over the entry serves the quality gate and, when the gate passes the entry as it
// stands, the builder; a repaired copy is walked again.
struct FxPointsGatedEntry {
    // The walk keeps pointers into the entry, so the caller's JSON has to outlive this object.
    explicit FxPointsGatedEntry(const Json& entry) : walked(entry, kFxPointsBuilderMembers) {}
    // False when the gate refuses the entry.
    bool pass(const RawMarketDataLoader& loader, const Json& entry, RawCurveKind kind) {
        // The gate gets the pointers already found and leaves its outcome in `gated`: the entry to
        // build from and, where it has them, the quote lists the builders use in place of the
        // entry's own.
        if (!loader.passQualityGate(entry, kind, gated, fxPointsBuilderQuickMembers(walked))) return false;
        raw::requireMembers(*gated.entry);
        // Comparing addresses tells whether the gate kept the caller's entry or made a copy. The
        // pointers in `walked` lead into the caller's entry, so without a second walk the builder
        // would read the values from before the repair.
        if (gated.entry != &entry) repaired.emplace(*gated.entry, kFxPointsBuilderMembers);
        return true;
    }
    const Json& entry() const { return *gated.entry; }
    // Call this after pass() has returned true. Until then `repaired` is empty and the members of
    // the caller's entry come back, even if the gate is going to replace it.
    const FxPointsMembers& members() const { return repaired ? *repaired : walked; }

    FxPointsMembers walked;
    raw::GatedEntry gated;
    std::optional<FxPointsMembers> repaired;
};

// Two legs make a cross even without a construction text. The text alone is enough too, in these
// two spellings; the builders then find a leg missing and give an empty pointer instead of falling
// back to the quoted build. One leg without the text leaves the entry a quoted one.
bool fxPointsBuilderIsCross(std::string_view leg1, std::string_view leg2, std::string_view construction) {
    return (!leg1.empty() && !leg2.empty()) || construction == "Cross" || construction == "cross";
}

// Either side counts, so USD/JPY and JPY/CNY both match. The answer decides on a warning and does
// not change the scale factor.
bool fxPointsBuilderHasJpy(const std::string& pair) {
    return MUtilsText::baseCurrency(pair) == "JPY" || MUtilsText::quoteCurrency(pair) == "JPY";
}

// The derived and cross builds are kept out of line: the quoted build, the common one, stays
// compact.
// A factor of 0 or below is "not given" (the pair's own factor is taken). A given one must leave
// every outright spot + points / factor finite: a tiny or infinite factor would turn the points
// into infinities or zeros that the curve hands out as forwards.
void requireUsableScaleFactor(double scale, std::initializer_list<const std::vector<double>*> points,
                              std::initializer_list<double> spots) {
    // Every refusal leaves by exception, so the checks below can rely on the earlier ones having
    // passed.
    const auto refuse = [scale](const char* why) {
        std::ostringstream text;
        // 17 significant digits identify a double uniquely, so the message shows the factor that
        // was really read and not a rounded one.
        text.precision(17);
        text << "\"ScaleFactor\" " << scale << " is unusable: " << why;
        throw std::invalid_argument(text.str());
    };
    if (std::isnan(scale) || std::isinf(scale)) refuse("it is not a finite number");
    // This comes after the test for NaN and infinity, so a negative infinity is refused and not
    // taken for "not given".
    if (!(scale > 0.0)) return;
    // A positive factor can still be too small to divide by: 1 / 1e-310 exceeds the largest
    // double, about 1.8e308, and becomes infinite.
    if (!std::isfinite(1.0 / scale)) refuse("its reciprocal is not finite");
    // The reciprocal may be finite and the outright still overflow: with a factor of 1e-307, 50
    // points give 5e308, which is infinite. Points that are themselves not finite are passed over,
    // as the factor is not to blame for them. With empty lists, as in the cross builds, this loop
    // does nothing.
    for (const std::vector<double>* list : points)
        for (double p : *list)
            for (double spot : spots)
                if (std::isfinite(p) && !std::isfinite(spot + p / scale))
                    refuse("the forward points over it give outrights that are not finite");
}

// Builds no curve data of its own: the entry names a two-sided curve and a side, the two-sided
// curve is resolved through the shared context, and the chosen side becomes a separate curve
// object. Without an index, a source, a side or a built source curve the result is empty.
[[gnu::noinline]] boost::shared_ptr<FXForwardPointsCurve> fxPointsDerivedCurve(
    const RawMarketDataLoader& loader, const Json& e, const raw::RawMarketDataIndex* index,
    const raw::ExtraEntries* extraEntries, raw::BuildContext& ctx) {
    if (index == nullptr) return {};
    const std::optional<std::string> source = raw::derivedSourceId(e);
    const std::optional<std::string> side = raw::derivedSide(e);
    if (!source || !side) return {};
    const boost::shared_ptr<FXForwardPointsCurve2> pair =
        loader.resolveFXForwardPointsCurve2(*source, index, extraEntries, &ctx);
    if (!pair) return {};
    return boost::make_shared<FXForwardPointsCurve>(pair->GetCurve(*side));
}

// Resolves both legs as one-sided curves and leaves the combining to the curve's constructor.
// Values the entry lacks are passed on as 0 (scale and spot) or as an empty calendar; the
// reference date is the exception and falls back to that of the first leg.
[[gnu::noinline]] boost::shared_ptr<FXForwardPointsCurve> fxPointsCrossCurve(
    const RawMarketDataLoader& loader, const FxPointsMembers& m, std::string_view leg1, std::string_view leg2,
    const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries, raw::BuildContext& ctx) {
    using Ptr = boost::shared_ptr<FXForwardPointsCurve>;
    using raw::memberText;
    using raw::memberValue;
    if (leg1.empty() || leg2.empty()) return {};
    const Ptr first = loader.resolveFXForwardPointsCurve(std::string(leg1), index, extraEntries, &ctx);
    // The second leg is not tried once the first has failed, so one broken cross does not set off
    // further builds and messages.
    const Ptr second = first ? loader.resolveFXForwardPointsCurve(std::string(leg2), index, extraEntries, &ctx) : Ptr();
    if (!first || !second) return {};
    const std::string_view referenceText = memberText(m[kFxReferenceDate], memberText(m[kFxReferenceDateLower], {}));
    const Date reference =
        referenceText.empty() ? first->m_referenceDate : *raw::readEntryDateView(referenceText);
    const std::string crossPair(memberText(m[kFxCrossPair], memberText(m[kFxPair], memberText(m[kFxPairLower], {}))));
    const double scale = memberValue(m[kFxScaleFactor], 0.0);
    // No points are at hand here, so just the factor itself is tested. The default of 0 passes as
    // "not given".
    requireUsableScaleFactor(scale, {}, {});
    const double spot = memberValue(m[kFxSpotRate], memberValue(m[kFxFXSpotRate], 0.0));
    // In each option `first` records whether the entry stated it and `second` holds the value, so
    // the constructor can tell an explicit choice from a default.
    CrossOptions options;
    options.IsCur1Direct.first =
        raw::readBoolMember({m[kFxIsCur1Direct], m[kFxIsCur1DirectLower]}, options.IsCur1Direct.second);
    options.IsCur2Direct.first =
        raw::readBoolMember({m[kFxIsCur2Direct], m[kFxIsCur2DirectLower]}, options.IsCur2Direct.second);
    options.CrossFXSpot.first = raw::readBoolMember({m[kFxCrossFXSpot], m[kFxCorssFXSpotLower], m[kFxCrossFXSpotLower]},
                                                    options.CrossFXSpot.second);
    const std::string_view calendarKey = memberText(m[kFxCalendarLower], {});
    const Calendar calendar = calendarKey.empty() ? Calendar() : raw::calendarFromKey(std::string(calendarKey));
    return boost::make_shared<FXForwardPointsCurve>(*first, *second, calendar, reference, crossPair, scale, spot,
                                                    options);
}

} // namespace

namespace raw {

// Returns a view into the caller's text, so that text must outlive the result. It can only cut
// characters off the front: "CNY3M" becomes "3M" and "FXON" becomes "ON". A text with nothing to
// cut, or with no place to cut at, comes back whole.
std::string_view normalizeTenorView(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return text;
    const auto overnightForm = [text](std::string_view form) {
        // The size test comes first because the loop indexes `text` by the length of `form`.
        if (form.size() != text.size()) return false;
        for (std::size_t i = 0; i < form.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(form[i])) return false;
        return true;
    };
    for (std::string_view overnight : {"ON", "O/N", "TN", "T/N", "SN", "S/N", "SW", "S/W", "TOM", "TODAY"})
        if (overnightForm(overnight)) return text;
    // The prefix ends at a digit or at O, T or S, the letters with which the overnight forms above
    // begin. If the scan stops at once or runs to the end, the text is left alone for the period
    // parser to judge.
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])) &&
           std::strchr("OoTtSs", text[i]) == nullptr)
        ++i;
    if (i > 0 && i < text.size()) return text.substr(i);
    return text;
}

namespace {

// The common form, digits without a leading zero and a unit letter: its length and unit (the
// period's text is then the upper-cased one).
bool periodPartsOfPlainTenor(std::string_view text, std::int32_t& length, TimeUnit& unit) {
    const std::size_t size = text.size();
    // Ten characters leave at most nine digits, so the largest length, 999999999, fits into 32
    // bits and the sum below cannot overflow.
    if (size < 2 || size > 10 || text[0] < '1' || text[0] > '9') return false;
    length = 0;
    std::size_t i = 0;
    // The last character is kept out of the loop for the unit. "12M" gives length 12 and stops at
    // the M; "1Y6M" stops at the Y, which is not the last character, and is refused. A refusal may
    // leave a partial value in `length`, so callers use the outputs only on true.
    for (; i + 1 < size && text[i] >= '0' && text[i] <= '9'; ++i) length = length * 10 + (text[i] - '0');
    if (i + 1 != size) return false;
    switch (text.back()) {
    case 'D': case 'd': unit = Days; return true;
    case 'W': case 'w': unit = Weeks; return true;
    case 'M': case 'm': unit = Months; return true;
    case 'Y': case 'y': unit = Years; return true;
    default: return false;
    }
}

} // namespace

Period periodFromTenorText(std::string_view text) {
    // The parser is left every other form.
    std::int32_t length = 0;
    TimeUnit unit = Days;
    // The plain form is built straight from its numbers, without making a string for the parser.
    if (periodPartsOfPlainTenor(text, length, unit)) return Period(length, unit);
    return Period(std::string(text));
}

// Takes the same two ways as periodFromTenorText, but constructs the period in place at the end of
// the vector, which spares a temporary for each tenor of a list.
void appendPeriodOfTenorText(std::vector<Period>& periods, std::string_view text) {
    std::int32_t length = 0;
    TimeUnit unit = Days;
    if (periodPartsOfPlainTenor(text, length, unit)) periods.emplace_back(length, unit);
    else periods.emplace_back(std::string(text));
}

std::string normalizeTenorText(const std::string& text) {
    const std::string_view part = normalizeTenorView(text);
    // Equal sizes mean an unchanged text, because normalizeTenorView cuts at the front and alters
    // no character.
    return part.size() == text.size() ? text : std::string(part);
}

// Precedence follows the order of the arguments. Null pointers, values that are not strings and
// strings that are blank after trimming are passed over, so an empty "Leg1" does not hide a filled
// "leg1".
std::optional<std::string> firstNonEmptyMember(std::initializer_list<const Json*> values) {
    for (const Json* value : values) {
        if (value == nullptr || !value->is_string()) continue;
        std::string text = trimText(value->get_ref<const std::string&>());
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

bool readBoolByKeys(const Json& entry, std::initializer_list<const char*> keys, bool& flag) {
    if (!entry.is_object()) return false;
    for (const char* key : keys) {
        const auto it = entry.find(key);
        // A key whose value is not a boolean counts as absent and the next key is tried. When none
        // fits, `flag` keeps the caller's default.
        if (it != entry.end() && it->is_boolean()) {
            flag = it->get<bool>();
            return true;
        }
    }
    return false;
}

// A leg is direct when the cross currency it supplies is its quote currency. For EUR/CNY from
// EUR/USD and USD/CNY, EUR is the base of the first pair, so leg1Direct is false, and CNY is the
// quote of the second, so leg2Direct is true. If a cross currency is found on neither side of its
// leg, no direction is given at all.
std::optional<CrossDirections> deriveCrossDirections(const std::string& pair1, const std::string& pair2,
                                                     const std::string& cross) {
    if (pair1.empty() || pair2.empty() || cross.empty()) return std::nullopt;
    const std::string x = MUtilsText::baseCurrency(cross), y = MUtilsText::quoteCurrency(cross);
    const std::string b1 = MUtilsText::baseCurrency(pair1), q1 = MUtilsText::quoteCurrency(pair1);
    const std::string b2 = MUtilsText::baseCurrency(pair2), q2 = MUtilsText::quoteCurrency(pair2);
    CrossDirections d;
    if (!x.empty() && x == q1) d.leg1Direct = true;
    else if (!x.empty() && x == b1) d.leg1Direct = false;
    else return std::nullopt;
    if (!y.empty() && y == q2) d.leg2Direct = true;
    else if (!y.empty() && y == b2) d.leg2Direct = false;
    else return std::nullopt;
    return d;
}

} // namespace raw

boost::shared_ptr<FXForwardPointsCurve2> RawMarketDataLoader::resolveFXForwardPointsCurve2(
    const std::string& id, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    if (id.empty()) return {};
    // A caller without a context starts a new one here; nested calls pass theirs on, so that the
    // legs of one build share it.
    raw::BuildContext local;
    raw::BuildContext& ctx = context != nullptr ? *context : local;
    return ctx.resolve<FXForwardPointsCurve2>(
        "FXForwardPointsCurve2", RawCurveKind::FXForwardPointsCurve2, id,
        [&]() -> boost::shared_ptr<FXForwardPointsCurve2> {
            // The index goes first and the extra entries are asked only when it has no such id. A
            // JSON null found in the index therefore ends the search with an empty result, even if
            // the extra entries hold that id.
            const Json* entry = index != nullptr ? index->findCurve(id, RawCurveKind::FXForwardPointsCurve2) : nullptr;
            if (entry == nullptr && extraEntries != nullptr) {
                const auto it = extraEntries->find(id);
                if (it != extraEntries->end()) entry = &it->second;
            }
            if (entry == nullptr || entry->is_null()) return {};
            return buildFXForwardPointsCurve2(*entry, index, extraEntries, &ctx);
        });
}

boost::shared_ptr<FXForwardPointsCurve> RawMarketDataLoader::resolveFXForwardPointsCurve(
    const std::string& id, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    if (id.empty()) return {};
    raw::BuildContext local;
    raw::BuildContext& ctx = context != nullptr ? *context : local;
    return ctx.resolve<FXForwardPointsCurve>(
        "FXForwardPointsCurve", RawCurveKind::FXForwardPointsCurve, id,
        [&]() -> boost::shared_ptr<FXForwardPointsCurve> {
            // The same order of lookup as for the two-sided curve, but with the one-sided kind, so
            // an id is searched among the curves of the kind asked for.
            const Json* entry = index != nullptr ? index->findCurve(id, RawCurveKind::FXForwardPointsCurve) : nullptr;
            if (entry == nullptr && extraEntries != nullptr) {
                const auto it = extraEntries->find(id);
                if (it != extraEntries->end()) entry = &it->second;
            }
            if (entry == nullptr || entry->is_null()) return {};
            return buildFXForwardPointsCurve(*entry, index, extraEntries, &ctx);
        });
}

boost::shared_ptr<FXForwardPointsCurve2> RawMarketDataLoader::buildFXForwardPointsCurve2(
    const Json& entry, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXForwardPointsCurve2>;
    using raw::memberText;
    using raw::memberValue;
    return raw::withBuildContext<FXForwardPointsCurve2>(
        context, RawCurveKind::FXForwardPointsCurve2, entry, [&](raw::BuildContext& ctx) {
            return raw::guardedBuild<FXForwardPointsCurve2>("buildFXForwardPointsCurve2", [&]() -> Ptr {
                // The elements are checked on the caller's entry, before the gate can replace it
                // by a repaired copy.
                raw::refuseBadEntryElements(RawCurveKind::FXForwardPointsCurve2, entry);
                FxPointsGatedEntry gatedEntry(entry);
                if (!gatedEntry.pass(*this, entry, RawCurveKind::FXForwardPointsCurve2)) return {};
                const FxPointsMembers& m = gatedEntry.members();
                raw::GatedEntry& gated = gatedEntry.gated;
                // Four spellings are tried for each leg. The names are copied into strings because
                // the resolve method takes its id as one.
                const std::string leg1 = raw::firstNonEmptyMember({m[kFxLeg1], m[kFxLeg1Lower],
                                                                   m[kFxFxForwardPointsCurve2_1],
                                                                   m[kFxPointsCurve2_1Lower]})
                                             .value_or(std::string());
                const std::string leg2 = raw::firstNonEmptyMember({m[kFxLeg2], m[kFxLeg2Lower],
                                                                   m[kFxFxForwardPointsCurve2_2],
                                                                   m[kFxPointsCurve2_2Lower]})
                                             .value_or(std::string());
                const std::string_view construction =
                    memberText(m[kFxConstruction], memberText(m[kFxConstructionLower], {}));
                if (fxPointsBuilderIsCross(leg1, leg2, construction)) {
                    if (leg1.empty() || leg2.empty()) return {};
                    const Ptr first = resolveFXForwardPointsCurve2(leg1, index, extraEntries, &ctx);
                    // A leg that failed stops the build: its failure is already reported once.
                    const Ptr second =
                        first ? resolveFXForwardPointsCurve2(leg2, index, extraEntries, &ctx) : Ptr();
                    if (!first || !second) return {};
                    const std::string_view referenceText =
                        memberText(m[kFxReferenceDate], memberText(m[kFxReferenceDateLower], {}));
                    const Date reference = referenceText.empty() ? first->GetReferenceDate()
                                                                 : *raw::readEntryDateView(referenceText);
                    const std::string crossPair(
                        memberText(m[kFxCrossPair], memberText(m[kFxPair], memberText(m[kFxPairLower], {}))));
                    bool leg1Direct = true, leg2Direct = true;
                    const bool found1 = raw::readBoolMember({m[kFxIsCur1Direct], m[kFxIsCur1DirectLower]}, leg1Direct);
                    const bool found2 = raw::readBoolMember({m[kFxIsCur2Direct], m[kFxIsCur2DirectLower]}, leg2Direct);
                    // Directions are derived only if the entry leaves one out, and a stated one
                    // wins over the derived one. A missing flag together with a cross pair that
                    // does not match the legs ends the build, even when the other flag was given.
                    if (!found1 || !found2) {
                        const auto derived = raw::deriveCrossDirections(first->m_pair, second->m_pair, crossPair);
                        if (!derived) return {};
                        if (!found1) leg1Direct = derived->leg1Direct;
                        if (!found2) leg2Direct = derived->leg2Direct;
                    }
                    double bid = memberValue(m[kFxBidFXSpotRate], 0.0);
                    double ask = memberValue(m[kFxAskFXSpotRate], 0.0);
                    const double spot = memberValue(m[kFxSpotRate], memberValue(m[kFxFXSpotRate], 0.0));
                    // A mid spot fills just the side that is missing: bid 7.10 without an ask and
                    // with "SpotRate" 7.12 gives 7.10 and 7.12. The negated comparisons also treat
                    // NaN as missing.
                    if (spot > 0.0) {
                        if (!(bid > 0.0)) bid = spot;
                        if (!(ask > 0.0)) ask = spot;
                    }
                    // The legs supply the spot when a side is still missing after the filling
                    // above. A flag in the entry overrides this in either direction, so it has to
                    // be read after the default is set.
                    bool spotFromLegs = !(bid > 0.0) || !(ask > 0.0);
                    raw::readBoolMember({m[kFxCrossFXSpot], m[kFxCorssFXSpotLower], m[kFxCrossFXSpotLower]},
                                        spotFromLegs);
                    const std::string_view calendarKey = memberText(m[kFxCalendarLower], {});
                    const Calendar calendar =
                        calendarKey.empty() ? first->GetCalendar() : raw::calendarFromKey(std::string(calendarKey));
                    const std::string_view spotText =
                        memberText(m[kFxSpotDate], memberText(m[kFxSpotDateLower], {}));
                    // A missing spot date is computed from the reference date with the calendar,
                    // so both must be settled before this line.
                    const Date spotDate = spotText.empty() ? calendar.ValueDate(reference, true, "")
                                                           : *raw::readEntryDateView(spotText);
                    double scale = memberValue(m[kFxScaleFactor], 0.0);
                    requireUsableScaleFactor(scale, {}, {});
                    // A factor of 0 would give zero points on every date: take the cross pair's.
                    if (!(scale > 0.0)) {
                        // The currencies of the cross are picked by the directions: with EUR/USD
                        // not direct and USD/CNY direct, the base is EUR from the first leg and
                        // the term is CNY from the second.
                        const Currency& base = leg1Direct ? first->m_termCurrency : first->m_baseCurrency;
                        const Currency& term = leg2Direct ? second->m_termCurrency : second->m_baseCurrency;
                        scale = forwardPointsFactor(base, term);
                    }
                    const double quoteUnit = memberValue(m[kFxQuoteUnit], 1.0);
                    // Each leg keeps its own quote unit unless the entry gives another, whereas
                    // the unit of the cross itself starts from 1.
                    const double quoteUnit1 = memberValue(m[kFxQuoteUnit1], first->m_quoteUnit);
                    const double quoteUnit2 = memberValue(m[kFxQuoteUnit2], second->m_quoteUnit);
                    return boost::make_shared<FXForwardPointsCurve2>(reference, *first, *second, leg1Direct,
                                                                     leg2Direct, bid, ask, spotFromLegs, calendar,
                                                                     spotDate, scale, quoteUnit, quoteUnit1, quoteUnit2);
                }
                const std::string_view referenceText =
                    memberText(m[kFxReferenceDate], memberText(m[kFxReferenceDateLower], {}));
                // A quoted curve has no leg to borrow a date from, so here the reference date is
                // required.
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDateView(referenceText);
                std::vector<std::string> tenorTexts;
                std::vector<double> bidPoints, askPoints;
                // When the gate has prepared the quotes, its lists are used and not the entry's.
                // The points are moved out because nothing reads them there again; the tenors
                // stay, as both the count and the periods are still taken from them.
                if (gated.quotes != nullptr) {
                    bidPoints = std::move(gated.quotes->bid);
                    askPoints = std::move(gated.quotes->ask);
                } else {
                    tenorTexts = memberValue(m[kFxTenors], std::vector<std::string>());
                    bidPoints = memberValue(m[kFxBidForwardPoints], std::vector<double>());
                    askPoints = memberValue(m[kFxAskForwardPoints], std::vector<double>());
                }
                const std::size_t count = gated.quotes != nullptr ? gated.quotes->tenors.size() : tenorTexts.size();
                const double bidSpot = memberValue(m[kFxBidFXSpotRate], 0.0);
                const double askSpot = memberValue(m[kFxAskFXSpotRate], 0.0);
                // The sizes must agree before fxPointsBuilderTenors runs, since it reads both
                // lists by tenor position. The spots come from the bid and ask members alone;
                // unlike in the cross build, no mid spot stands in for them.
                if (count == 0 || bidPoints.size() != count || askPoints.size() != count || !(bidSpot > 0.0) ||
                    !(askSpot > 0.0))
                    return {};
                const std::vector<Period> periods =
                    gated.quotes != nullptr
                        ? fxPointsBuilderTenors(gated.quotes->tenors, {&bidPoints, &askPoints}, true,
                                                gated.quotes->partsRead ? gated.quotes->parts.data() : nullptr)
                        : fxPointsBuilderTenors(tenorTexts, {&bidPoints, &askPoints}, false);
                if (periods.empty()) return {};
                const double scale = memberValue(m[kFxScaleFactor], 0.0);
                // Follows the thinning of the tenors, so the factor is tested against the points
                // that go into the curve, each combined with both spots.
                requireUsableScaleFactor(scale, {&bidPoints, &askPoints}, {bidSpot, askSpot});
                const double quoteUnit = memberValue(m[kFxQuoteUnit], 0.0);
                const std::string pair(memberText(m[kFxPair], memberText(m[kFxPairLower], "USD/CNY")));
                // Held for this thread until its next calendar lookup: none comes before the curve.
                const Calendar& calendar =
                    raw::calendarRefFromKey(memberText(m[kFxCalendarLower], "China.IB"));
                const int method = raw::parseInterpolationMethod(memberText(m[kFxInterpolationMethod], "LINEARINTERPOLATION"));
                return boost::make_shared<FXForwardPointsCurve2>(reference, bidSpot, bidPoints, askSpot, askPoints,
                                                                 periods, method, calendar, pair, scale, quoteUnit);
            });
        });
}

boost::shared_ptr<FXForwardPointsCurve> RawMarketDataLoader::buildFXForwardPointsCurve(
    const Json& entry, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXForwardPointsCurve>;
    using raw::memberText;
    using raw::memberValue;
    return raw::withBuildContext<FXForwardPointsCurve>(
        context, RawCurveKind::FXForwardPointsCurve, entry, [&](raw::BuildContext& ctx) {
            return raw::guardedBuild<FXForwardPointsCurve>("buildFXForwardPointsCurve", [&]() -> Ptr {
                raw::refuseBadEntryElements(RawCurveKind::FXForwardPointsCurve, entry);
                FxPointsGatedEntry gatedEntry(entry);
                if (!gatedEntry.pass(*this, entry, RawCurveKind::FXForwardPointsCurve)) return {};
                const Json& e = gatedEntry.entry();
                const FxPointsMembers& m = gatedEntry.members();
                // The gate's result belongs to gatedEntry, which therefore has to live until the
                // curve is made: the text views and the quotes below may refer into it.
                raw::GatedEntry& gated = gatedEntry.gated;
                // Only an entry with a construction can be derived from a two-sided one.
                if ((m[kFxConstruction] != nullptr || m[kFxConstructionLower] != nullptr) &&
                    raw::isDerivedBidAskEntry(e))
                    return fxPointsDerivedCurve(*this, e, index, extraEntries, ctx);
                const std::string_view leg1 = memberText(m[kFxLeg1], memberText(m[kFxLeg1Lower], {}));
                const std::string_view leg2 = memberText(m[kFxLeg2], memberText(m[kFxLeg2Lower], {}));
                const std::string_view construction =
                    memberText(m[kFxConstruction], memberText(m[kFxConstructionLower], {}));
                // The derived case has been settled above and the cross case is settled here, so
                // what follows can take the entry as a quoted one.
                if (fxPointsBuilderIsCross(leg1, leg2, construction))
                    return fxPointsCrossCurve(*this, m, leg1, leg2, index, extraEntries, ctx);
                const std::string_view referenceText =
                    memberText(m[kFxReferenceDate], memberText(m[kFxReferenceDateLower], {}));
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDateView(referenceText);
                std::vector<std::string> tenorTexts;
                std::vector<double> points;
                if (gated.quotes != nullptr) {
                    points = std::move(gated.quotes->values);
                } else {
                    tenorTexts = memberValue(m[kFxTenors], std::vector<std::string>());
                    points = memberValue(m[kFxForwardPoints], std::vector<double>());
                }
                const std::size_t count = gated.quotes != nullptr ? gated.quotes->tenors.size() : tenorTexts.size();
                const double spot = memberValue(m[kFxFXSpotRate], 0.0);
                // Presence is noted apart from the value, because after the next line an assumed
                // 10000 looks the same as one written in the entry.
                const bool scaleGiven = m[kFxScaleFactor] != nullptr;
                // With the default factor, a spot of 7.1 and 250 points give 7.1 + 250 / 10000 =
                // 7.125.
                const double scale = memberValue(m[kFxScaleFactor], 10000.0);
                if (count == 0 || points.size() != count || !(spot > 0.0)) return {};
                // Tested on the points as read, before the tenors are thinned, and necessarily
                // before the list is moved into the curve.
                requireUsableScaleFactor(scale, {&points}, {spot});
                std::vector<Period> periods =
                    gated.quotes != nullptr
                        ? fxPointsBuilderTenors(gated.quotes->tenors, {&points}, true,
                                                gated.quotes->partsRead ? gated.quotes->parts.data() : nullptr)
                        : fxPointsBuilderTenors(tenorTexts, {&points}, false);
                if (periods.empty()) return {};
                // Held for this thread until its next calendar lookup: none comes before the curve.
                const Calendar& calendar =
                    raw::calendarRefFromKey(memberText(m[kFxCalendarLower], "China.IB"));
                const int method = raw::parseInterpolationMethod(memberText(m[kFxInterpolationMethod], "LINEARINTERPOLATION"));
                const std::string pair(memberText(m[kFxPair], memberText(m[kFxPairLower], {})));
                // Yen pairs are commonly quoted at 100 points per unit, so the assumed 10000 may
                // be off by that ratio: 50 points on a spot of 150 give 150.005 instead of 150.5.
                // The build goes on with 10000 and just reports it.
                if (!scaleGiven && fxPointsBuilderHasJpy(pair))
                    raw::logMessage(raw::kRawLogWarn, "RawMarketDataLoader::buildFXForwardPointsCurve",
                                    "FXForwardPointsCurve '" + std::string(memberText(m[kFxCurveIdLower], {})) +
                                        "' (" + pair + ") has no \"ScaleFactor\"; 10000 points per unit assumed");
                // The lists are the curve's from here.
                if (pair.empty())
                    return boost::make_shared<FXForwardPointsCurve>(reference, std::move(periods), std::move(points),
                                                                    spot, method, calendar, scale);
                // The pair is passed only when the entry names one; the one-sided curve gets no
                // default pair, unlike the quoted two-sided curve, which falls back to USD/CNY.
                return boost::make_shared<FXForwardPointsCurve>(reference, std::move(periods), std::move(points), spot,
                                                                method, calendar, pair, scale);
            });
        });
}

} // namespace kez
