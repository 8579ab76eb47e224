/*
 * Wraps rate conventions for Python and builds the swap strips a curve is calibrated to. A
 * convention wrapper owns one core object and lends it out by handle. Each strip constructor
 * parses its text arguments, copies the calendar into a local and stores one finished record in
 * m_data, which getHandler and addData then pass on. The records come from the local strip class
 * when leg settings are given, and from VanillaSwapCurveData when a convention or a full set of
 * terms is given.
 */
#include "swaps/MSwaps.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <vector>

#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"

namespace kez {

// ---------------------------------------------------------------- MRateConvention

MRateConvention::MRateConvention() : m_instance(new RateConvention()) {}

MRateConvention::MRateConvention(const std::string& name) : m_instance(new RateConvention(name)) {}

// The body runs before any member is destroyed, so the registration ends while m_instance still
// exists, whatever order the members are declared in.
MRateConvention::~MRateConvention() { m_registration.reset(); }

namespace {

using bindinghelpers::text2k;

} // namespace

// This is the fixing index name, which setFixingIndex writes, not the name field that setName
// writes; toString returns the same text.
const char* MRateConvention::conventionName() { return text2k(m_instance->fixingIndexName); }
const char* MRateConvention::toString() { return conventionName(); }
int MRateConvention::fixDaysBackward() { return m_instance->fixDaysBackward; }
bool MRateConvention::fixInAdvance() { return m_instance->fixInAdvance; }
const char* MRateConvention::fixedDayCounter() { return text2k(m_instance->fixedDayCount.ToString()); }
const char* MRateConvention::floatDayCounter() { return text2k(m_instance->floatDayCount.ToString()); }
// The four adjuster getters spell the rule with the core's DateAdjusterRuleToString, while
// toStruct uses the list in rollRuleName; a change to one spelling does not reach the other.
const char* MRateConvention::fixedPaymentDateAdjuster() {
    return text2k(DateAdjusterRuleToString(m_instance->fixedPaymentDateAdjuster));
}
const char* MRateConvention::fixedResetDateAdjuster() {
    return text2k(DateAdjusterRuleToString(m_instance->fixedResetDateAdjuster));
}
const char* MRateConvention::floatPaymentDateAdjuster() {
    return text2k(DateAdjusterRuleToString(m_instance->floatPaymentDateAdjuster));
}
const char* MRateConvention::floatResetDateAdjuster() {
    return text2k(DateAdjusterRuleToString(m_instance->floatResetDateAdjuster));
}
// The stored value is cast to AveragingMethod to pick its name; toStruct spells the same field
// through fixingMethodName instead.
const char* MRateConvention::fixingMethod() {
    return text2k(AveragingMethodToString(static_cast<AveragingMethod>(m_instance->fixingMethod)));
}
// The tenor of the fixing index, not the payment frequency of the float leg.
const char* MRateConvention::floatTenor() { return text2k(m_instance->fixingIndexTenor.ToString()); }

// The handle is the address of the owned convention itself, so it shows later edits and must not
// be used after this object is gone.
void* MRateConvention::getHandler() { return handOutTracked<RateConvention>(m_registration, m_instance.get()); }

// ---------------------------------------------------------------- MVanillaSwapCurveData

namespace {

const char* const kSwapCurveDataWhere = "MVanillaSwapCurveData::MVanillaSwapCurveData";

// The strip with explicit leg settings: one swap per used maturity, both legs at the entry's
// frequency, then bumped by the entry's bump.
class LegSettingsSwapCurveData : public CurveData {
public:
    // The defaults matter for the tenor form, which replaces indexEstimation, lag and daysBackward
    // but leaves compounding, fixInAdvance and forward as they stand here. Form 1 overwrites all
    // six.
    struct Settings {
        Date reference;
        Date start;
        std::vector<int> frequencies;
        DayCounter fixedDayCounter;
        DayCounter floatDayCounter;
        DateAdjusterRule rule = ModifiedFollowing;
        bool indexEstimation = true;
        int lag = 1;
        Frequency compounding = NoFrequency;
        bool fixInAdvance = true;
        int daysBackward = 1;
        bool forward = false;
    };

    // Takes maturities as finished dates. The order counts: build walks m_quotes and reads the use
    // flags, maturities and frequencies at the same index, so it must come last, after the quotes
    // are set and the sizes are checked.
    LegSettingsSwapCurveData(const Settings& s, const std::vector<Date>& maturities,
                             const std::vector<double>& quotes, const std::vector<double>& bumps,
                             const std::vector<bool>& isUsed, const Calendar& calendar) {
        m_dayCounter = s.floatDayCounter;
        // The record settles on the reference date; the start date is used for the swaps alone.
        m_settlementDate = s.reference;
        m_maturityDates = maturities;
        m_calendar = calendar;
        m_rollRule = s.rule;
        setQuotes(quotes, bumps, isUsed);
        // One frequency is needed per maturity, unused ones included: three maturities with two
        // frequencies are refused even when the third is switched off, because the index is
        // shared.
        if (s.frequencies.size() != maturities.size()) KEZ_FAIL_IN(kSwapCurveDataWhere, "Data size must be equal!");
        normalise(maturities.size(), kSwapCurveDataWhere);
        build(s);
    }

    // Takes tenors and works out the dates itself; apart from that and the two flags below, it
    // runs the same steps as the date form.
    LegSettingsSwapCurveData(const Settings& s, const std::vector<Period>& tenors, const std::vector<double>& quotes,
                             const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                             const Calendar& calendar) {
        m_dayCounter = s.floatDayCounter;
        m_settlementDate = s.reference;
        m_tenors = tenors;
        m_calendar = calendar;
        m_rollRule = s.rule;
        m_endOfMonth = true;
        m_businessDays = false;
        setQuotes(quotes, bumps, isUsed);
        if (s.frequencies.size() != tenors.size()) KEZ_FAIL_IN(kSwapCurveDataWhere, "Data size must be equal!");
        normalise(tenors.size(), kSwapCurveDataWhere);
        // Tenors run from the start date, not the reference date, and are rolled by the chosen
        // rule on the record's calendar. This has to precede build, which reads m_maturityDates.
        m_maturityDates = DatesFromTenors(m_calendar, s.start, tenors, s.rule);
        build(s);
    }

private:
    // Makes the swaps. The same empty curve fills all four curve places, and one shared copy of
    // the calendar serves as fixing calendar for the whole strip.
    void build(const Settings& s) {
        const YieldCurve none;
        const boost::shared_ptr<Calendar> fixing = boost::make_shared<Calendar>(m_calendar);
        for (std::size_t i = 0; i < m_quotes.size(); ++i) {
            // Skipped entries make no swap, but i still advances. With use flags true, false, true
            // two swaps are kept, under the indices 0 and 2, so each stays tied to its own entry.
            if (!m_isUsed[i]) continue;
            const Frequency frequency = static_cast<Frequency>(s.frequencies[i]);
            // Both legs get the entry's frequency. The long argument list is purely positional,
            // and bool, int and double convert into one another silently, so two swapped arguments
            // can still compile; check any change against the VanillaSwap constructor.
            keep(CalibrationInstrumentPtr(new VanillaSwap(
                     s.reference, s.start, m_maturityDates[i], m_quotes[i], m_calendar, frequency, s.fixedDayCounter,
                     s.indexEstimation, frequency, s.floatDayCounter, none, none, none, none, fixing, -99.9, -99.9,
                     1, s.compounding, 1000000.0, "", s.lag, 0.0, ModifiedFollowing, ModifiedFollowing, false, false,
                     -1, s.fixInAdvance, s.daysBackward, 0, Calendar(), Calendar(), s.forward, 0, 0, false, false,
                     false, std::vector<double>(), 1.0)),
                 i);
        }
    }
};

// Returns a copy, so the caller no longer depends on the handle's owner afterwards. The result is
// dereferenced at once, which relies on NullHandle::Reject ruling out a null.
RateConvention swapsConventionOf(void* handle) {
    return *checkedCast<RateConvention>(handle, TypeSource::Registry, NullHandle::Reject,
                                        "MVanillaSwapCurveData::MVanillaSwapCurveData (convention)",
                                        "RateConvention*");
}

// The common end of the four convention constructors. The caller owns the returned record and puts
// it into m_data at once. fromDates decides how maturities is read: the constructors taking a
// convention name detect the form from the text, while those taking a convention object or handle
// pass true and so accept dates only.
CurveData* conventionRecord(const std::string& startDate, const RateConvention& convention, const char* maturities,
                            bool fromDates, const char* quotes, const char* spreads, const char* uses,
                            const Calendar& calendar) {
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(spreads);
    const std::vector<bool> used = arguments::flags(uses);
    const Date start(startDate);
    if (fromDates)
        return new VanillaSwapCurveData(start, arguments::dates(maturities), rates, convention, shifts, used,
                                        calendar);
    return new VanillaSwapCurveData(start, arguments::tenors(maturities, "maturities"), rates, convention, shifts,
                                    used, calendar);
}

} // namespace

MVanillaSwapCurveData::MVanillaSwapCurveData(int form, const std::string& referenceDate, const std::string& startDate,
                                             const char* maturities, const char* frequencies, const char* quotes,
                                             int fixedDayCount, int floatDayCount, const char* bumps,
                                             const char* uses, void* calendar, int adjusterRule,
                                             bool useIndexEstimation, int lagDays,
                                             unsigned long floatCompoundingFrequency, bool fixInAdvance,
                                             long fixDaysBackward, bool generateForward) {
    // Checked before any argument is parsed, so a wrong form is reported ahead of a bad date or
    // number.
    requireForm(form, "MVanillaSwapCurveData");
    LegSettingsSwapCurveData::Settings s;
    s.reference = Date(referenceDate);
    s.start = Date(startDate);
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    s.frequencies = arguments::integers(frequencies);
    const std::vector<bool> used = arguments::flags(uses);
    // The codes go to DayCounter unchanged, without the 10 to 11 step of the convention setters.
    s.fixedDayCounter = DayCounter(static_cast<std::int32_t>(fixedDayCount));
    s.floatDayCounter = DayCounter(static_cast<std::int32_t>(floatDayCount));
    s.rule = static_cast<DateAdjusterRule>(adjusterRule);
    const Calendar held = arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    // Form 1 reads maturities as dates and takes over the six settings below; the other form reads
    // tenors. Dates, frequencies, day counts, roll rule and calendar apply to both.
    if (form == 1) {
        s.indexEstimation = useIndexEstimation;
        s.lag = lagDays;
        s.compounding = static_cast<Frequency>(floatCompoundingFrequency);
        s.fixInAdvance = fixInAdvance;
        s.daysBackward = static_cast<int>(fixDaysBackward);
        s.forward = generateForward;
        m_data.reset(new LegSettingsSwapCurveData(s, arguments::dates(maturities), rates, shifts, used, held));
        // Without this return the tenor branch would go on to parse the same text and replace the
        // record.
        return;
    }
    // The tenor strip takes none of the form-1 settings: its swaps are plain curve-building swaps,
    // as the quote-built swap curve makes them.
    s.indexEstimation = false;
    // The defaults in Settings are 1 for both lag and daysBackward, so the zeros must be written
    // out. The caller's compounding, fixInAdvance and forward arguments have no effect in this
    // form.
    s.lag = 0;
    s.daysBackward = 0;
    m_data.reset(new LegSettingsSwapCurveData(s, arguments::tenors(maturities, "maturities"), rates, shifts, used,
                                              held));
}

// Builds the strip from a full set of leg terms. The first argument and the index estimation flag
// are unnamed and have no effect on the record.
MVanillaSwapCurveData::MVanillaSwapCurveData(int /*unused*/, const std::string& startDate, int swapStartLag,
                                             const char* maturities, void* calendar, int fixedPaymentDateAdjuster,
                                             int fixedResetDateAdjuster, const char* quotes, int fixedFrequency,
                                             int floatFrequency, int fixedDayCount, int floatDayCount,
                                             bool /*useIndexEstimation*/, const std::string& fixingIndexTenor,
                                             int fixingMethod, bool fixInAdvance, int fixDaysBackward, double margin,
                                             const char* spreads, const char* uses, int fixingDayCounter,
                                             bool floatCompounding, int floatCompoundingFrequency,
                                             bool fixedCompounding, int fixedCompoundingFrequency) {
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(spreads);
    const std::vector<bool> used = arguments::flags(uses);
    Calendar held = arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    const Date start(startDate);
    const DateAdjusterRule paymentRule = static_cast<DateAdjusterRule>(fixedPaymentDateAdjuster);
    std::vector<Date> dates;
    // Dates are taken as given, without the start lag or a roll.
    if (arguments::looksLikeDateArray(maturities)) {
        dates = arguments::dates(maturities);
    } else {
        // Tenors count from the spot date, swapStartLag business days after the start. With a
        // Monday start, a lag of 2 and no holidays, spot is Wednesday and a 1Y tenor runs from
        // that Wednesday, then rolls by the fixed payment rule.
        const Date spot = held.AddBusinessDays(start, swapStartLag);
        dates = CurveData::DatesFromTenors(held, spot, arguments::tenors(maturities, "maturities"), paymentRule);
    }
    // Both lists must be empty: maturities without quotes, or quotes without maturities, still go
    // to the full record below.
    if (dates.empty() && rates.empty()) {
        // An empty strip is a record without instruments, not a record the quote checks refuse.
        std::unique_ptr<CurveData> empty(new CurveData());
        empty->m_dayCounter = DayCounter(static_cast<std::int32_t>(floatDayCount));
        empty->m_settlementDate = start;
        empty->m_calendar = held;
        // The unique_ptr owns the record until its fields are set, so an exception on the way does
        // not leak it; release then passes ownership to m_data.
        m_data.reset(empty.release());
        return;
    }
    // The record gets the original start together with swapStartLag, not the spot date worked out
    // above. spreads arrives as shifts, one list for the strip, apart from margin, which is a
    // single number.
    m_data.reset(new VanillaSwapCurveData(
        start, swapStartLag, dates, held, paymentRule, static_cast<DateAdjusterRule>(fixedResetDateAdjuster), rates,
        static_cast<Frequency>(fixedFrequency), static_cast<Frequency>(floatFrequency),
        DayCounter(static_cast<std::int32_t>(fixedDayCount)), DayCounter(static_cast<std::int32_t>(floatDayCount)),
        Period(fixingIndexTenor), fixingMethod, fixInAdvance, fixDaysBackward, margin, shifts, used,
        DayCounter(static_cast<std::int32_t>(fixingDayCounter)), floatCompounding,
        static_cast<Frequency>(floatCompoundingFrequency), 1000000.0, fixedCompounding,
        static_cast<Frequency>(fixedCompoundingFrequency)));
}

// The convention is looked up by name through the RateConvention constructor, and the temporary
// lives until conventionRecord has returned. This overload takes a calendar object; the next one
// does the same with a calendar handle.
MVanillaSwapCurveData::MVanillaSwapCurveData(const std::string& startDate, const std::string& convention,
                                             const char* maturities, const char* quotes, const char* spreads,
                                             const char* uses, MCalendar* calendar) {
    const Calendar held = arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    m_data.reset(conventionRecord(startDate, RateConvention(convention), maturities,
                                  arguments::looksLikeDateArray(maturities), quotes, spreads, uses, held));
}

MVanillaSwapCurveData::MVanillaSwapCurveData(const std::string& startDate, const std::string& convention,
                                             const char* maturities, const char* quotes, const char* spreads,
                                             const char* uses, void* calendar) {
    const Calendar held = arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    m_data.reset(conventionRecord(startDate, RateConvention(convention), maturities,
                                  arguments::looksLikeDateArray(maturities), quotes, spreads, uses, held));
}

MVanillaSwapCurveData::MVanillaSwapCurveData(const std::string& startDate, MRateConvention* convention,
                                             const char* maturities, const char* quotes, const char* spreads,
                                             const char* uses, MCalendar* calendar) {
    // Must come first, since convention->convention() below dereferences the pointer.
    if (convention == nullptr) throw std::invalid_argument("MRateConvention pointer is null");
    const Calendar held = arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    m_data.reset(conventionRecord(startDate, convention->convention(), maturities, true, quotes, spreads, uses, held));
}

MVanillaSwapCurveData::MVanillaSwapCurveData(const std::string& startDate, void* convention, const char* maturities,
                                             const char* quotes, const char* spreads, const char* uses,
                                             void* calendar) {
    // Gives a null handle its own message before the lookup in swapsConventionOf, which would
    // reject it as well.
    if (convention == nullptr) throw std::invalid_argument("RateConvention handle is null");
    const RateConvention held = swapsConventionOf(convention);
    const Calendar calendarCopy =
        arguments::calendarOf(calendar, "MVanillaSwapCurveData::MVanillaSwapCurveData (calendar)");
    m_data.reset(conventionRecord(startDate, held, maturities, true, quotes, spreads, uses, calendarCopy));
}

void* MVanillaSwapCurveData::getHandler() { return m_data.handOut(); }

// Defined here, beside the builder whose record it takes.
void MCalibrationSet::addData(MVanillaSwapCurveData* data) {
    // A null pointer is ignored without an error, so nothing is queued for it.
    if (data != nullptr) queue(data->record());
}

} // namespace kez
