/*
 * Pairs two single surfaces, one built from bid quotes and one from ask quotes, and answers each
 * query for the bid, the ask or their combination. The constructors check the quote lists, build
 * both surfaces from the matching side of the curves and keep copies of the two-sided curves. A
 * query turns its side text into a QuoteSide; bid and ask go to one surface, and the remaining
 * case averages or merges the two. m_forwardType decides where forwards come from: 2 asks the
 * single surfaces, 3 reads the two-sided forward curve directly.
 */
#include "kez/vol/VolSurface2.hpp"

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/MUtils.hpp"

namespace kez {

namespace {

// Location name handed to KEZ_FAIL_IN, because the checks run in a free helper shared by the three
// constructors rather than in a constructor itself.
constexpr const char* kVolSurface2Constructor = "kez::VolSurface2::VolSurface2";

// Bid and ask quotes share one expiry list, so entry i of that list dates both the i-th bid quote
// and the i-th ask quote. Three expiries with three bid strikes but two ask strikes therefore
// fail. Premiums and implied volatilities are not measured here.
void checkSides(std::size_t expiries, const std::vector<double>& bidStrikes, const std::vector<double>& askStrikes,
                const std::vector<int>& bidTypes, const std::vector<int>& askTypes) {
    if (bidStrikes.size() != expiries || askStrikes.size() != expiries)
        KEZ_FAIL_IN(kVolSurface2Constructor, "Expiry Dates size not same with Strikes!");
    if (bidTypes.size() != expiries || askTypes.size() != expiries)
        KEZ_FAIL_IN(kVolSurface2Constructor, "Expiry Dates size not same with OptionTypes!");
}

} // namespace

// Equity form. Forward type 2 makes GetForward ask the single surfaces, which is why each receives
// its own spot and its own side of the rate curve, while the dividend is common to both.
VolSurface2::VolSurface2(const Date& referenceDate, double bidSpot, double askSpot, std::vector<Date> expiryDates,
                         std::vector<double> bidStrikes, std::vector<int> bidOptionTypes,
                         std::vector<double> bidPremiums, std::vector<double> askStrikes,
                         std::vector<int> askOptionTypes, std::vector<double> askPremiums,
                         const YieldCurve2& riskFreeRateCurve2, double dividend, int smileInterp,
                         const Calendar& calendar, int dateAdjusterRule, std::vector<double> bidImpVols,
                         std::vector<double> askImpVols, const Date& spotDate, int miniStrikeSize, bool usingImpVols)
    : m_forwardType(2), m_smileInterp(smileInterp), m_referenceDate(referenceDate), m_bidSpot(bidSpot),
      m_askSpot(askSpot), m_spotDate(spotDate), m_miniStrikeSize(miniStrikeSize), m_calendar(calendar),
      m_dateAdjusterRule(dateAdjusterRule), m_hasRiskFreeRateCurve(true), m_dividend(dividend) {
    // Runs before either surface is built, so mismatched lists are reported for the pair and not
    // from inside one side.
    checkSides(expiryDates.size(), bidStrikes, askStrikes, bidOptionTypes, askOptionTypes);
    m_bidVolSurface = VolSurface(referenceDate, bidSpot, expiryDates, bidOptionTypes, bidStrikes, bidPremiums,
                                 riskFreeRateCurve2.GetCurve("BID"), dividend, smileInterp, calendar,
                                 dateAdjusterRule, spotDate, bidImpVols, miniStrikeSize, usingImpVols);
    m_askVolSurface = VolSurface(referenceDate, askSpot, expiryDates, askOptionTypes, askStrikes, askPremiums,
                                 riskFreeRateCurve2.GetCurve("ASK"), dividend, smileInterp, calendar,
                                 dateAdjusterRule, spotDate, askImpVols, miniStrikeSize, usingImpVols);
    // The object holds its own YieldCurve2 and keeps no reference to the argument. The single
    // surfaces got only one side each, so GetRiskFreeRate needs this one to serve any side.
    m_riskFreeRateCurve2.reset(new YieldCurve2(riskFreeRateCurve2));
}

// Commodity form with one flat rate for both sides. No rate curve is stored, so GetRiskFreeRate
// returns the flat rate, and forward type 3 sends GetForward and StrikeFromString to
// m_forwardCurve2. The spots and the dividend are not set here.
VolSurface2::VolSurface2(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<double> bidStrikes,
                         std::vector<int> bidOptionTypes, std::vector<double> bidPremiums,
                         std::vector<double> askStrikes, std::vector<int> askOptionTypes,
                         std::vector<double> askPremiums, double riskFreeRate, const ForwardCurve2& forwardCurve2,
                         int smileInterp, const Calendar& calendar, int dateAdjusterRule,
                         std::vector<double> bidImpVols, std::vector<double> askImpVols, const Date& spotDate,
                         int miniStrikeSize, bool usingImpVols)
    : m_forwardType(3), m_smileInterp(smileInterp), m_referenceDate(referenceDate), m_spotDate(spotDate),
      m_miniStrikeSize(miniStrikeSize), m_calendar(calendar), m_dateAdjusterRule(dateAdjusterRule),
      m_hasRiskFreeRateCurve(false), m_riskFreeRate(riskFreeRate) {
    checkSides(expiryDates.size(), bidStrikes, askStrikes, bidOptionTypes, askOptionTypes);
    m_bidVolSurface = VolSurface(referenceDate, expiryDates, bidOptionTypes, bidStrikes, bidPremiums, riskFreeRate,
                                 forwardCurve2.GetCurve("BID"), smileInterp, calendar, dateAdjusterRule, spotDate,
                                 bidImpVols, miniStrikeSize, usingImpVols);
    m_askVolSurface = VolSurface(referenceDate, expiryDates, askOptionTypes, askStrikes, askPremiums, riskFreeRate,
                                 forwardCurve2.GetCurve("ASK"), smileInterp, calendar, dateAdjusterRule, spotDate,
                                 askImpVols, miniStrikeSize, usingImpVols);
    m_forwardCurve2.reset(new ForwardCurve2(forwardCurve2));
}

// Combined form: rates and forwards both come from two-sided curves. Forward type 3 requires
// m_forwardCurve2 to be set, since it is dereferenced without a null test.
VolSurface2::VolSurface2(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<double> bidStrikes,
                         std::vector<int> bidOptionTypes, std::vector<double> bidPremiums,
                         std::vector<double> askStrikes, std::vector<int> askOptionTypes,
                         std::vector<double> askPremiums, const YieldCurve2& riskFreeRateCurve2,
                         const ForwardCurve2& forwardCurve2, int smileInterp, const Calendar& calendar,
                         int dateAdjusterRule, std::vector<double> bidImpVols, std::vector<double> askImpVols,
                         const Date& spotDate, int miniStrikeSize, bool usingImpVols)
    : m_forwardType(3), m_smileInterp(smileInterp), m_referenceDate(referenceDate), m_spotDate(spotDate),
      m_miniStrikeSize(miniStrikeSize), m_calendar(calendar), m_dateAdjusterRule(dateAdjusterRule),
      m_hasRiskFreeRateCurve(true) {
    checkSides(expiryDates.size(), bidStrikes, askStrikes, bidOptionTypes, askOptionTypes);
    m_bidVolSurface = VolSurface(referenceDate, expiryDates, bidOptionTypes, bidStrikes, bidPremiums,
                                 riskFreeRateCurve2.GetCurve("BID"), forwardCurve2.GetCurve("BID"), smileInterp,
                                 calendar, dateAdjusterRule, spotDate, bidImpVols, miniStrikeSize, usingImpVols);
    m_askVolSurface = VolSurface(referenceDate, expiryDates, askOptionTypes, askStrikes, askPremiums,
                                 riskFreeRateCurve2.GetCurve("ASK"), forwardCurve2.GetCurve("ASK"), smileInterp,
                                 calendar, dateAdjusterRule, spotDate, askImpVols, miniStrikeSize, usingImpVols);
    m_riskFreeRateCurve2.reset(new YieldCurve2(riskFreeRateCurve2));
    m_forwardCurve2.reset(new ForwardCurve2(forwardCurve2));
}

VolSurface2::~VolSurface2() = default;

// Moves a date on or before the reference date to the day after it, so lookups always lie at least
// one day ahead. With a reference of 10 March, both 1 March and 10 March become 11 March, while 12
// March stays.
Date VolSurface2::adjusted(const Date& date) const { return date <= m_referenceDate ? m_referenceDate + 1 : date; }

// Only the ask side selects the ask surface; every other accepted side, the combined one included,
// gets the bid surface. The reference points into this object and lives no longer than it does.
const VolSurface& VolSurface2::GetSurface(const std::string& side) const {
    return detail::quoteSideOf(side) == detail::QuoteSide::Ask ? m_askVolSurface : m_bidVolSurface;
}

// Reads one or both smiles at the strike and floors the result at 0.00001. Any method other than 2
// fails before a smile is touched.
double VolSurface2::GetVolatility(double strike, const Date& date, const std::string& side, int method,
                                  double number) const {
    const Date d = adjusted(date);
    if (method != 2) KEZ_FAIL("support strike interp only!");
    // The third number does not enter; the sides' values are taken before the single surface's
    // sign check, since this surface floors them below.
    static_cast<void>(number);
    double v;
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        v = m_bidVolSurface.volatilityBeforeCheck(strike, d);
        break;
    case detail::QuoteSide::Ask:
        v = m_askVolSurface.volatilityBeforeCheck(strike, d);
        break;
    default:
        // The average is taken before the floor, so a negative side still pulls the result down:
        // -0.02 and 0.10 give 0.04, where flooring each side first would give about 0.05.
        v = (m_bidVolSurface.volatilityBeforeCheck(strike, d) + m_askVolSurface.volatilityBeforeCheck(strike, d)) /
            2.0;
    }
    // NaN compares false with everything, so without this line the floor below would turn a failed
    // calculation into a plausible 0.00001.
    if (std::isnan(v)) return v;
    return v > 0.0 ? v : 0.00001;
}

double VolSurface2::GetSpot(const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        return m_bidSpot;
    case detail::QuoteSide::Ask:
        return m_askSpot;
    default:
        return (m_bidSpot + m_askSpot) / 2.0;
    }
}

// The date is first moved past the reference date and then, unless it already is a value date,
// converted to one.
double VolSurface2::GetForward(const Date& date, bool isValueDate, const std::string& side) const {
    Date d = adjusted(date);
    if (!isValueDate) d = m_calendar.ValueDate(d, true, "");
    // With a two-sided forward curve the side is resolved by the curve itself, and the single
    // surfaces' GetForward with its fallback to spot is not used.
    if (m_forwardType == 3) return m_forwardCurve2->ForwardRate(d, side);
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        // Passes true because the conversion to a value date was done above; false would apply it
        // a second time.
        return m_bidVolSurface.GetForward(d, true);
    case detail::QuoteSide::Ask:
        return m_askVolSurface.GetForward(d, true);
    default:
        return (m_bidVolSurface.GetForward(d, true) + m_askVolSurface.GetForward(d, true)) / 2.0;
    }
}

// Without a rate curve the flat rate holds for every date and side, and neither argument is looked
// at.
double VolSurface2::GetRiskFreeRate(const Date& date, bool isValueDate, const std::string& side) const {
    if (!m_hasRiskFreeRateCurve || !m_riskFreeRateCurve2) return m_riskFreeRate;
    Date d = adjusted(date);
    if (!isValueDate) d = m_calendar.ValueDate(d, true, "");
    return m_riskFreeRateCurve2->ZeroRate(d, side);
}

std::vector<Date> VolSurface2::ExpiryDates(const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        return m_bidVolSurface.ExpiryDates();
    case detail::QuoteSide::Ask:
        return m_askVolSurface.ExpiryDates();
    default:
        return MUtils::mergeDates(m_bidVolSurface.ExpiryDates(), m_askVolSurface.ExpiryDates());
    }
}

// Actual days over 365 from the reference date, so an expiry 73 days ahead gives 0.2. Entries
// match ExpiryDates(side) one to one.
std::vector<double> VolSurface2::ExpiryTimes(const std::string& side) const {
    const DayCounter dayCounter(DayCounter::Act365Fixed);
    std::vector<double> out;
    for (const Date& d : ExpiryDates(side)) out.push_back(dayCounter.YearFraction(m_referenceDate, d));
    return out;
}

std::vector<double> VolSurface2::Strikes(const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        return m_bidVolSurface.Strikes();
    case detail::QuoteSide::Ask:
        return m_askVolSurface.Strikes();
    default:
        return MUtils::mergeDoubles(m_bidVolSurface.Strikes(), m_askVolSurface.Strikes());
    }
}

std::vector<std::vector<double>> VolSurface2::Volatilities(const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        // Empty lists select this side's own expiries and strikes, so the bid and ask grids may
        // differ in shape.
        return m_bidVolSurface.Volatilities({}, {});
    case detail::QuoteSide::Ask:
        return m_askVolSurface.Volatilities({}, {});
    default: {
        // Both surfaces are evaluated on the same merged dates and strikes, so that each cell of
        // one grid matches the same cell of the other when averaged. Their own default grids need
        // not line up.
        const std::vector<Date> dates = ExpiryDates(side);
        const std::vector<double> strikes = Strikes(side);
        return MUtils::averageGrids(m_bidVolSurface.Volatilities(dates, strikes),
                                    m_askVolSurface.Volatilities(dates, strikes));
    }
    }
}

// One forward per entry of ExpiryDates(side), in the same order. Expiries are passed as not yet
// being value dates, so GetForward converts each one.
std::vector<double> VolSurface2::ForwardRates(const std::string& side) const {
    std::vector<double> out;
    for (const Date& d : ExpiryDates(side)) out.push_back(GetForward(d, false, side));
    return out;
}

double VolSurface2::StrikeFromString(const std::string& text, const std::string& side, int isPut, const Date& date,
                                     double reference) const {
    const StrikeNotation parsed = ParseStrikeNotation(text);
    // Base level for the percentages: a positive reference wins, then the forward for type 3,
    // otherwise the spot. It is a lambda so that a notation returning -1 reads no curve; the date
    // matters only for type 3.
    auto level = [&]() -> double {
        if (reference > 0.0) return reference;
        if (m_forwardType == 3) return m_forwardCurve2->ForwardRate(date, side);
        return GetSpot(side);
    };
    if (parsed.notation == "ATM" || parsed.notation == "ATMS") return level();
    const double n = parsed.number;
    // In the money means a strike above the level for a put and below it for a call. At level 200,
    // 'ITM 5' gives 210 for a put and 190 for a call; OTM mirrors this, so '10% OTM' gives 180 and
    // 220.
    if (parsed.notation == "ITM") return isPut ? level() * (1.0 + n / 100.0) : level() * (1.0 - n / 100.0);
    if (parsed.notation == "OTM") return isPut ? level() * (1.0 - n / 100.0) : level() * (1.0 + n / 100.0);
    // Other notations, such as the 'D' of '25D', and texts that match no form end here.
    return -1.0;
}

std::string VolSurface2::DeltaStringFromStrike(double strike, int isPut, double reference) const {
    // The kez:: qualifier is needed: an unqualified call would find this member, which takes the
    // same arguments, and recurse without end.
    return kez::DeltaStringFromStrike(strike, isPut, reference);
}

} // namespace kez
