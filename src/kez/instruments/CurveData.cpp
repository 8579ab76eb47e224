/*
 * Turns parallel lists of market quotes into bumped calibration instruments, one for each entry
 * whose use flag is set. The derived constructors share one path: store the inputs, call
 * setQuotes, then normalise, and last loop over the quotes, building an instrument and passing it
 * to keep with its entry number. The order matters, since normalise measures the stored quotes,
 * and the loop and keep rely on the lengths it has settled. The finished instruments collect in
 * m_instruments, while quotes, bumps and flags stay in the record at full length.
 */
#include "kez/instruments/CurveData.hpp"

#include <cctype>

#include "kez/core/Error.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"

namespace kez {

CurveData::CurveData() = default;
CurveData::CurveData(const CurveData& other) = default;
CurveData& CurveData::operator=(const CurveData& other) = default;
CurveData::~CurveData() = default;

void CurveData::setQuotes(const std::vector<double>& quotes, const std::vector<double>& bumps,
                          const std::vector<bool>& isUsed) {
    m_quotes = quotes;
    m_bumps = bumps;
    m_isUsed = isUsed;
}

// The number of quotes is the reference length and does not change here; once the call returns,
// m_bumps, m_isUsed and the caller's list of dates, tenors or labels all match it. It runs before
// the building loop, so an error raised here comes before any instrument exists.
void CurveData::normalise(std::size_t entries, const char* function) {
    const std::size_t n = m_quotes.size();
    // Three quotes with no bumps get 0, 0, 0; with bumps 0.01, 0.02 they get 0.01, 0.02, 0.02. A
    // single bump thus applies to every entry, and a list longer than the quotes loses its tail.
    if (m_bumps.empty())
        m_bumps.assign(n, 0.0);
    else if (m_bumps.size() != n)
        m_bumps.resize(n, m_bumps.back());
    // One flag stands for every entry; a list of any other length than the quotes is a mistake
    // (copies of its last flag could silently drop every instrument).
    if (m_isUsed.empty())
        m_isUsed.assign(n, true);
    else if (m_isUsed.size() == 1)
        m_isUsed.assign(n, m_isUsed.front());
    else if (m_isUsed.size() != n)
        KEZ_FAIL_IN(function, "Data size must be equal!");
    // The flags can fit the quotes while the dates or tenors do not: four tenors against three
    // quotes end here.
    if (entries != n) KEZ_FAIL_IN(function, "Data size must be equal!");
    // A missing flag list was filled above, so the flags can be empty here only when there are no
    // quotes; a record without quotes does not get past this line.
    if (m_isUsed.empty()) KEZ_FAIL_IN(function, "is Uses must be true(1) or false(0)!");
}

// The entry is the position among the quotes, not in m_instruments, where unused entries leave no
// gap. With flags true, false, true the second instrument kept comes from entry 2 and takes
// m_bumps[2].
void CurveData::keep(const CalibrationInstrumentPtr& instrument, std::size_t entry) {
    instrument->Bump(m_bumps[entry]);
    m_instruments.push_back(instrument);
}

// Result i belongs to tenor i, and each tenor counts from the same start, not from the date before
// it. No tenors give an empty result.
std::vector<Date> CurveData::DatesFromTenors(Calendar& calendar, const Date& start, const std::vector<Period>& tenors,
                                             DateAdjusterRule rule) {
    std::vector<Date> dates;
    dates.reserve(tenors.size());
    for (const Period& tenor : tenors)
        dates.push_back(calendar.AddPeriod(start, tenor, rule, false, false, ""));
    return dates;
}

// A label without an X, or one that already has a hyphen, comes back only cleaned, so a normalised
// label passes through unchanged. Otherwise the first X splits it: "3 x 6m" is cleaned to "3X6M"
// and becomes "3M-6M".
std::string CurveData::NormalizeFRALabel(const std::string& label) {
    std::string text;
    // The casts to unsigned char are needed because isspace and toupper are undefined for negative
    // values, which a plain char outside ASCII can hold. Upper-casing here lets the one search
    // below find both x and X.
    for (char c : label)
        if (!std::isspace(static_cast<unsigned char>(c)))
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t x = text.find('X');
    if (text.empty() || x == std::string::npos || text.find('-') != std::string::npos) return text;
    std::string left = text.substr(0, x);
    std::string right = text.substr(x + 1);
    // Only a trailing digit calls for a unit, so "6M" or "1Y" stays as it is, and an empty side
    // stays empty.
    const auto withMonths = [](std::string& part) {
        if (!part.empty() && std::isdigit(static_cast<unsigned char>(part.back()))) part += 'M';
    };
    withMonths(left);
    withMonths(right);
    return left + "-" + right;
}

// Maturities given as dates need no calendar work, so m_tenors, m_calendar and the roll settings
// keep their defaults. Errors carry the same name as in the tenor form, so the message does not
// tell which of the two raised it.
DiroCurveData::DiroCurveData(const kez::DayCounter& dayCounter, const Date& settlement,
                             const std::vector<Date>& maturities, const std::vector<double>& yields,
                             const std::vector<double>& bumps, const std::vector<bool>& isUsed) {
    m_dayCounter = dayCounter;
    m_settlementDate = settlement;
    m_maturityDates = maturities;
    setQuotes(yields, bumps, isUsed);
    normalise(maturities.size(), "DiroCurveData::DiroCurveData");
    // One index is valid for the quotes, bumps, flags and maturities, as normalise has made them
    // equally long.
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(new Diro(dayCounter, settlement, maturities[i], m_quotes[i])), i);
}

// Leaves m_maturityDates empty: the tenors go to the instruments together with the calendar, rule
// and flags, and no date is worked out here.
DiroCurveData::DiroCurveData(const kez::DayCounter& dayCounter, const Date& settlement,
                             const std::vector<Period>& tenors, const std::vector<double>& yields,
                             const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                             const Calendar& calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays) {
    m_dayCounter = dayCounter;
    m_settlementDate = settlement;
    m_tenors = tenors;
    setQuotes(yields, bumps, isUsed);
    m_calendar = calendar;
    m_rollRule = rule;
    m_endOfMonth = endOfMonth;
    m_businessDays = businessDays;
    normalise(tenors.size(), "DiroCurveData::DiroCurveData");
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(new Diro(dayCounter, settlement, tenors[i], m_quotes[i], m_calendar, rule,
                                                   endOfMonth, businessDays)),
                 i);
}

// Each future brings its own start date, so m_settlementDate is not set. The quotes are prices
// here, and each convexity is handed over beside its price, not applied to it.
DiroFutureCurveData::DiroFutureCurveData(const kez::DayCounter& dayCounter, const std::vector<Date>& startDates,
                                         const std::vector<Date>& endDates, const std::vector<double>& prices,
                                         const std::vector<double>& convexities, const std::vector<double>& bumps,
                                         const std::vector<bool>& isUsed)
    : m_startDates(startDates), m_convexities(convexities) {
    m_dayCounter = dayCounter;
    m_maturityDates = endDates;
    setQuotes(prices, bumps, isUsed);
    normalise(endDates.size(), "DiroFutureCurveData::DiroFutureCurveData");
    // Only the end dates were compared with the quotes by normalise. Start dates or convexities
    // that are too few would be read past their end in the loop; longer lists pass and their
    // surplus is ignored.
    if (m_startDates.size() < m_quotes.size() || m_convexities.size() < m_quotes.size())
        KEZ_FAIL_IN("DiroFutureCurveData::DiroFutureCurveData", "Data size must be equal!");
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(
                     new DiroFuture(dayCounter, m_startDates[i], endDates[i], m_quotes[i], m_convexities[i])),
                 i);
}

DiroFutureCurveData::DiroFutureCurveData(const kez::DayCounter& dayCounter, const std::vector<Date>& startDates,
                                         const std::vector<Period>& tenors, const std::vector<double>& prices,
                                         const std::vector<double>& convexities, const std::vector<double>& bumps,
                                         const std::vector<bool>& isUsed, const Calendar& calendar,
                                         DateAdjusterRule rule, bool endOfMonth, bool businessDays)
    : m_startDates(startDates), m_convexities(convexities) {
    m_dayCounter = dayCounter;
    m_tenors = tenors;
    setQuotes(prices, bumps, isUsed);
    m_calendar = calendar;
    m_rollRule = rule;
    m_endOfMonth = endOfMonth;
    m_businessDays = businessDays;
    // Convexities are filled in like bumps, whereas the form with end dates refuses a short list:
    // none means 0 for every future, and 0.1, 0.2 against four prices become 0.1, 0.2, 0.2, 0.2.
    const std::size_t n = m_quotes.size();
    if (m_convexities.empty())
        m_convexities.assign(n, 0.0);
    else if (m_convexities.size() != n)
        m_convexities.resize(n, m_convexities.back());
    normalise(tenors.size(), "DiroFutureCurveData::DiroFutureCurveData");
    // Start dates are not filled in: each used entry reads its own, so a short list stops here.
    if (m_startDates.size() < n) KEZ_FAIL_IN("DiroFutureCurveData::DiroFutureCurveData", "Data size must be equal!");
    for (std::size_t i = 0; i < n; ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(new DiroFuture(dayCounter, m_startDates[i], tenors[i], m_quotes[i],
                                                         m_calendar, rule, endOfMonth, businessDays, m_convexities[i])),
                 i);
}

OvernightRateCurveData::OvernightRateCurveData(const kez::DayCounter& dayCounter, const Date& settlement,
                                               const std::vector<Date>& maturities, const std::vector<double>& rates,
                                               const std::vector<double>& bumps, const std::vector<bool>& isUsed) {
    m_dayCounter = dayCounter;
    m_settlementDate = settlement;
    m_maturityDates = maturities;
    setQuotes(rates, bumps, isUsed);
    normalise(maturities.size(), "OvernightRateCurveData::OvernightRateCurveData");
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(new OvernightRate(dayCounter, settlement, maturities[i], m_quotes[i])), i);
}

// No roll rule, end-of-month or business-day setting is taken, so m_rollRule stays 0 and both
// flags false; the calendar is the one convention handed to the instruments.
OvernightRateCurveData::OvernightRateCurveData(const kez::DayCounter& dayCounter, const Date& settlement,
                                               const std::vector<Period>& tenors, const std::vector<double>& rates,
                                               const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                                               const Calendar& calendar) {
    m_dayCounter = dayCounter;
    m_settlementDate = settlement;
    m_tenors = tenors;
    setQuotes(rates, bumps, isUsed);
    m_calendar = calendar;
    normalise(tenors.size(), "OvernightRateCurveData::OvernightRateCurveData");
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(
                CalibrationInstrumentPtr(new OvernightRate(dayCounter, settlement, tenors[i], m_quotes[i], m_calendar)),
                i);
}

// Labels take the place of dates and tenors, whose lists stay empty. m_labels keeps the texts as
// given; only the instruments see the normalised form. The end-of-month flags, fromSettlement,
// upfrontPayment and notional also go to the instruments alone and are not kept in the record.
FRACurveData::FRACurveData(const Date& settlement, const std::vector<std::string>& labels,
                           const std::vector<double>& rates, const kez::DayCounter& dayCounter,
                           const std::vector<double>& bumps, const std::vector<bool>& isUsed, const Calendar& calendar,
                           unsigned endOfMonthFlags, bool fromSettlement, DateAdjusterRule rule, bool businessDays,
                           bool upfrontPayment, double notional)
    : m_labels(labels) {
    m_dayCounter = dayCounter;
    m_settlementDate = settlement;
    setQuotes(rates, bumps, isUsed);
    m_calendar = calendar;
    m_rollRule = rule;
    m_businessDays = businessDays;
    normalise(labels.size(), "FRACurveData::FRACurveData");
    // One copy of the calendar is shared by all the instruments. It is separate from m_calendar,
    // so assigning to that field later does not reach them.
    boost::shared_ptr<Calendar> shared(new Calendar(calendar));
    for (std::size_t i = 0; i < m_quotes.size(); ++i)
        if (m_isUsed[i])
            keep(CalibrationInstrumentPtr(new ForwardRateAgreement(
                     settlement, NormalizeFRALabel(labels[i]), m_quotes[i], dayCounter, shared, endOfMonthFlags,
                     fromSettlement, rule, businessDays, upfrontPayment, notional)),
                 i);
}

} // namespace kez
