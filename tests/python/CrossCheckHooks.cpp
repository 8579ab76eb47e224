/*
 * Turns plain strings, numbers and vectors into kez dates, curves, instruments, volatility
 * surfaces and solvers, runs one calculation and hands back bare vectors or string-keyed maps. The
 * usual path is ISO text through datesOf, then curves or quotes, then the instrument, then its
 * figures. Objects are built afresh in a call and dropped at its end, so nothing carries over
 * between calls; the exception is a curve that comes in as an opaque handle. Vector results are
 * positional, so the order of push_back calls is part of the contract with the caller. Paired
 * input lists are matched by index.
 */
#include "CrossCheckHooks.hpp"

#include <cmath>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "CurveHandles.hpp"
#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/CreditDefaultSwapLegs.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/SmileFit.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/math/ModifiedSecant.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "kez/persistence/WrittenObjectList.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/HestonModel.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kezhooks {

namespace {

// Keeps the input order and gives one date per text, which is what lets callers pair the result by
// index with a list of rates or quotes. An empty list gives an empty list.
std::vector<kez::Date> datesOf(const std::vector<std::string>& texts) {
    std::vector<kez::Date> dates;
    dates.reserve(texts.size());
    for (const std::string& t : texts) dates.emplace_back(t);
    return dates;
}

// An overnight index swap filled through its flat-key-map reader, as a stored one is read.
kez::OvernightIndexSwapPtr overnightSwap(const kez::Date& start, const kez::Date& end, double rate, int periodMonths,
                                         const kez::DayCounter& dayCount, const kez::Calendar& calendar,
                                         const std::string& tenor) {
    // Both swap legs use this list: start, then the rolled dates, then end. With periodMonths 3
    // and an end one year after start, k = 1, 2, 3 add the dates at 3, 6 and 9 months, k = 4
    // reaches end and stops, and the list holds five dates.
    std::vector<std::string> dates{start.ToISOString()};
    // The loop leaves through the break; its condition tests periodMonths, not k. A period of zero
    // or less skips the body, so the swap has a single period from start to end.
    for (int k = 1; periodMonths > 0; ++k) {
        // The roll is counted from start, not from the previous date, so a shift over a holiday in
        // one period does not move the later ones.
        const kez::Date d = calendar.Adjust(start.Advance(k * periodMonths, kez::Months), kez::Following);
        // The test comes after the holiday adjustment, so a roll pushed onto or past end is
        // dropped and the dates stay strictly below end. The end date itself is then appended
        // once, as given and without adjustment.
        if (d >= end) break;
        dates.push_back(d.ToISOString());
    }
    dates.push_back(end.ToISOString());
    kez::FlatMap map;
    map["oi_s1:m_dates"] = dates;
    map["oi_s2:m_dates"] = dates;
    map["oi:m_settlementDate"] = {start.ToISOString()};
    map["oi:m_valueDate"] = {start.ToISOString()};
    map["oi:m_dayCount"] = {dayCount.ToString()};
    map["oi:m_tenor"] = {tenor};
    // A notional of one makes the leg prices taken from this swap in overnightCurveAndSwap amounts
    // per unit of notional.
    map["oi:m_notional"] = {kez::NumberToText(1.0)};
    map["oi:m_fixedRate"] = {kez::NumberToText(rate)};
    map["oi:m_currency"] = {"USD"};
    map["oi:m_adjusterRule"] = {"Following"};
    auto swap = boost::make_shared<kez::OvernightIndexSwap>();
    kez::WrittenObjectList list;
    // The map carries no calendar entry, so the calendar is set by hand afterwards. That
    // assignment writes into the object behind m_businessDayCalendar, which therefore has to exist
    // by then, and it copies the caller's calendar instead of sharing it.
    swap->fromMap(map, list, "");
    *swap->m_businessDayCalendar = calendar;
    return swap;
}

// The curve solved (tolerance 1e-12) from overnight index swaps starting on the reference date.
boost::shared_ptr<kez::OvernightRateCurve> overnightCurve(const kez::Date& reference,
                                                          const boost::shared_ptr<kez::Calendar>& calendar,
                                                          const kez::DayCounter& dayCount,
                                                          const std::vector<std::string>& oisEnds,
                                                          const std::vector<double>& oisRates, int periodMonths) {
    // The instruments are gathered in one set, because the curve constructor takes them together
    // and solves from the whole set.
    auto set = boost::make_shared<kez::CalibrationSet>();
    // oisEnds sets the number of instruments. A shorter oisRates throws std::out_of_range through
    // at(), and surplus rates are ignored. The tenor label comes from the position, not the
    // maturity: the first swap is labelled "1Y" even if it ends after six months.
    for (std::size_t i = 0; i < oisEnds.size(); ++i)
        set->add(overnightSwap(reference, kez::Date(oisEnds[i]), oisRates.at(i), periodMonths, dayCount, *calendar,
                               std::to_string(i + 1) + "Y"));
    // The empty lists and null curve pointers bring in no further market data, so the swaps in the
    // set are what the curve is solved from. The calendar pointer is shared with the caller,
    // whereas the swaps hold their own copies of it.
    return boost::make_shared<kez::OvernightRateCurve>(
        reference, set, 2, std::vector<int>{0}, 10, std::vector<kez::Date>(), std::vector<kez::Date>(),
        std::vector<double>(), std::vector<kez::Date>(), kez::YieldCurvePtr(), kez::YieldCurvePtr(),
        kez::YieldCurvePtr(), kez::YieldCurvePtr(), 1.0, kez::OvernightRateCurve::OverrideMap(),
        std::vector<kez::Date>(), calendar, dayCount, true, 0.0, 1e-12, false);
}

} // namespace

// One calculator object yields the six figures, so price and sensitivities rest on identical
// inputs. The arguments are neighbouring doubles that the compiler cannot tell apart, and this
// order (K first, S last, rd before rf) differs from that of bsImpliedVolatility.
std::map<std::string, double> bsVanilla(int type, double K, double sigma, double T, double Td, double rd, double rf,
                                        double S) {
    const kez::BSVanilla calc(type, K, sigma, T, Td, rd, rf, S);
    return {{"price", calc.Price()}, {"delta", calc.Delta(true)}, {"gamma", calc.Gamma()},
            {"vega", calc.Vega()},   {"theta", calc.Theta()},     {"rho", calc.Rho()}};
}

// Here S comes before T, and rf before rd, the reverse of bsVanilla. Swapping two of these doubles
// still compiles and gives a plausible but different number, so check the order when copying a
// call from one to the other.
double bsImpliedVolatility(int type, double S, double T, double Td, double K, double rf, double rd, double price,
                           double upper, double tolerance, int iterationLimit) {
    return kez::BSVanilla::VolImpliedFromPrice(type, S, T, Td, K, rf, rd, price, upper, tolerance, iterationLimit);
}

// Evaluates the formula strike by strike and keeps the order of strikes. This route has a shift
// and a normal flag, which the "SABR" kind of smileVolatilities does not take, so the two are
// separate library functions.
std::vector<double> sabrVolatilities(const std::vector<double>& strikes, double forward, double expiry, double alpha,
                                     double rho, double nu, double beta, double shift, bool normal) {
    std::vector<double> vols;
    for (double k : strikes) vols.push_back(kez::sabrVolatility(k, forward, expiry, alpha, rho, nu, beta, shift, normal));
    return vols;
}

// The series is loaded once and that one object answers the whole list of query dates. dates and
// quotes belong together by position; the integer choices for model, return type and interpolation
// are passed on unchecked.
std::vector<double> historicalVolatilities(const std::string& referenceDate, const std::vector<std::string>& dates,
                                           const std::vector<double>& quotes, int sampleNum, int model,
                                           int returnType, double annualFactor, double lambda,
                                           int interpolationMethod, int dayCounter,
                                           const std::vector<std::string>& queryDates) {
    const kez::HistVols vols("crosscheck", kez::Date(referenceDate), datesOf(dates), quotes, sampleNum, model,
                             returnType, annualFactor, lambda, interpolationMethod, kez::DayCounter(dayCounter));
    return vols.GetVols(datesOf(queryDates));
}

// Prices and yields go in opposite directions here: "dirty" and "clean" are computed from yield,
// while "yield" is solved from dirtyPrice. The two inputs need not agree. To test a round trip,
// pass the "dirty" figure of one call as dirtyPrice of the next and compare the "yield" with the
// original input.
std::map<std::string, double> fixedRateBondFigures(const std::string& settlement, const std::string& maturity,
                                                   int frequency, double coupon, int dayCounter, double yield,
                                                   double dirtyPrice, void* curveHandle) {
    // The calendar is default-constructed and gets no holidays here. The frequency is a plain cast
    // without a range check, so the caller has to pass an integer that is a value of
    // kez::Frequency.
    kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                            static_cast<kez::Frequency>(frequency), coupon, kez::DayCounter(dayCounter));
    std::map<std::string, double> out{{"accrued", bond.AccruedInterest()},
                                      {"dirty", bond.DirtyPrice(yield)},
                                      {"clean", bond.CleanPrice(yield)},
                                      {"yield", bond.Yield(dirtyPrice)}};
    // The curve is optional. With a null handle the key "curve price" is absent from the map
    // rather than zero, so callers should test for the key before reading it.
    if (curveHandle) {
        const boost::shared_ptr<kez::YieldCurve> curve = kez::curveFromHandle(curveHandle, "fixedRateBondFigures", false);
        out["curve price"] = bond.Price(curve);
    }
    return out;
}

// The curve is a required input here, as the handle goes straight to curveFromHandle without the
// null test that fixedRateBondFigures makes. The bond is built with the same arguments as there,
// so figures from both hooks describe the same bond.
double fixedRateBondZSpread(const std::string& settlement, const std::string& maturity, int frequency, double coupon,
                            int dayCounter, double yield, void* curveHandle) {
    kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                            static_cast<kez::Frequency>(frequency), coupon, kez::DayCounter(dayCounter));
    return bond.ZSpread(yield, kez::curveFromHandle(curveHandle, "fixedRateBondZSpread", false));
}

// Uses the bond constructor that takes an issue date and no calendar, and the CHN family of
// methods throughout. Only "yield" depends on dirtyPrice, and "accrued" takes neither input; the
// other five figures follow from yield.
std::map<std::string, double> chnBondFigures(const std::string& settlement, const std::string& maturity,
                                             const std::string& issue, int frequency, double coupon, int dayCounter,
                                             double yield, double dirtyPrice) {
    kez::FixedRateBond bond(kez::Date(settlement), kez::Date(maturity), static_cast<kez::Frequency>(frequency), coupon,
                            kez::INTEREST, kez::Date(issue), 100.0, kez::DayCounter(dayCounter));
    return {{"accrued", bond.AccruedInterestCHN()},
            {"dirty", bond.dirtyPriceFromYieldCHN(yield, true, 0, true)},
            {"yield", bond.YieldFromDirtyPriceCHN(dirtyPrice, true)},
            {"duration", bond.DurationCHN(yield)},
            {"modified duration", bond.MDurationCHN(yield)},
            {"convexity", bond.ConvexityCHN(yield)},
            {"pvbp", bond.PVBPCHN(yield)}};
}

// The result holds one discount factor per query date, then the fixed leg price, then the floating
// leg price. With three query dates it has five entries, the legs at index 3 and 4; with none, the
// legs are at 0 and 1.
std::vector<double> overnightCurveAndSwap(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                          int dayCounter, const std::vector<std::string>& oisEnds,
                                          const std::vector<double>& oisRates, int periodMonths,
                                          const std::vector<std::string>& queryDates, const std::string& swapStart,
                                          const std::string& swapEnd, double swapRate,
                                          const std::vector<std::string>& fixingDates,
                                          const std::vector<double>& fixingRates) {
    const kez::Date reference(referenceDate);
    auto calendar = boost::make_shared<kez::Calendar>();
    // Holidays have to be in place before the curve and the swap are built. overnightSwap rolls
    // its dates on this calendar and then copies it, so a holiday added later would reach neither
    // those dates nor the copies.
    calendar->AddHolidays(datesOf(holidays));
    const kez::DayCounter dayCount(dayCounter);
    const auto curve = overnightCurve(reference, calendar, dayCount, oisEnds, oisRates, periodMonths);
    std::vector<double> out;
    for (const kez::Date& d : datesOf(queryDates)) out.push_back(curve->DiscountFactor(d));
    // The swap is built by the same helper as the curve's instruments, with the same period, day
    // count and calendar. A swap that starts on the reference date with a calibration end and rate
    // therefore repeats that instrument, and its two legs should then nearly cancel in value.
    const auto swap = overnightSwap(kez::Date(swapStart), kez::Date(swapEnd), swapRate, periodMonths, dayCount,
                                    *calendar, "1Y");
    // A seasoned swap is valued from the reference date.
    if (swap->m_settlementDate < reference) swap->m_settlementDate = reference;
    // Moving the settlement date leaves the schedule alone: its dates still begin at swapStart.
    // For a seasoned swap part of the current period thus lies before the reference date, where
    // rates come from fixings and not from the curve.
    swap->m_priceWithHistoricalFixings = true;
    const std::vector<kez::Date> fixings = datesOf(fixingDates);
    // A date given twice keeps its last rate. Too few rates throw std::out_of_range; surplus rates
    // are ignored.
    for (std::size_t i = 0; i < fixings.size(); ++i) swap->m_historicalFixings[fixings[i]] = fixingRates.at(i);
    const kez::YieldCurve& c = *curve;
    out.push_back(swap->FixedLegPrice(c));
    // FloatLegPrice takes two curves. Passing the same one twice gives a single-curve valuation,
    // consistent with how the curve was solved without any outside curve.
    out.push_back(swap->FloatLegPrice(c, c));
    return out;
}

// As in the other bond hooks, "yield" is solved from dirtyPrice while "dirty" and "duration"
// follow from yield. The curve handle is required, since "curve price" is computed
// unconditionally.
std::map<std::string, double> amortisingBondFigures(const std::string& settlement, const std::string& maturity,
                                                    const std::string& issue, int frequency, double coupon,
                                                    const std::vector<std::string>& principalDates,
                                                    const std::vector<double>& fractions, double yield,
                                                    double dirtyPrice, void* curveHandle) {
    std::vector<kez::PrincipalEntry> principal;
    const std::vector<kez::Date> dates = datesOf(principalDates);
    // Pairs a principal date with its fraction. The fractions are passed on as given, with no
    // check here on their sum or on the order of the dates.
    for (std::size_t i = 0; i < dates.size(); ++i) principal.push_back({dates[i], fractions.at(i)});
    // The day count is fixed to Act365Fixed, whereas the fixed rate bond hooks let the caller
    // choose it. The empty braces after principal stand for a list argument that this hook leaves
    // empty.
    kez::AmortizingBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                             kez::Date(issue), static_cast<kez::Frequency>(frequency), coupon,
                             kez::DayCounter(kez::DayCounter::Act365Fixed), 100.0, principal, {}, 0, 0, true, false,
                             false, false, kez::Actual);
    std::map<std::string, double> out{{"dirty", bond.dirtyPriceFromYieldCHN(yield, true, 0, true)},
                                      {"accrued", bond.AccruedInterestCHN()},
                                      {"yield", bond.YieldFromDirtyPriceCHN(dirtyPrice, true)},
                                      {"duration", bond.DurationCHN(yield)},
                                      {"curve price", bond.Price(kez::curveFromHandle(curveHandle,
                                                                                      "amortisingBondFigures", false))}};
    const std::vector<double> payments = bond.Payments();
    // Payments are numbered from zero in the bond's own order. The map sorts its keys as text, so
    // "payment 10" comes before "payment 2"; look payments up by key instead of relying on
    // iteration order.
    for (std::size_t i = 0; i < payments.size(); ++i) out["payment " + std::to_string(i)] = payments[i];
    return out;
}

// The result holds the fee leg value, the contingent leg value, then one no-default probability
// per query date. The legs stay separate and no net value is formed, so a difference can be traced
// to one side of the swap.
std::vector<double> creditDefaultSwapFigures(const std::string& valuationDate, const std::string& tradeDate,
                                             const std::string& maturityDate, double spread, double recovery,
                                             double notional, double rate, const std::vector<std::string>& quoteEnds,
                                             const std::vector<double>& quoteSpreads,
                                             const std::vector<std::string>& queryDates) {
    const kez::Date valuation(valuationDate);
    // The discount curve has a single pillar 30000 days out, about 82 years, holding the one rate
    // under continuous compounding. Ordinary maturities fall before it, so they are discounted at
    // the same flat rate.
    auto discount = boost::make_shared<kez::YieldCurve>(valuation, std::vector<kez::Date>{valuation + 30000},
                                                        std::vector<double>{rate}, kez::Continuous, 2, 4);
    // The day counter is replaced before the credit curve is built, because that solve discounts
    // with this curve. Changing it afterwards would leave the credit curve fitted to other
    // discount factors than those used for the legs.
    discount->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    const auto calendar = boost::make_shared<kez::Calendar>();
    const kez::DayCounter act360(kez::DayCounter::Act360);
    auto set = boost::make_shared<kez::CalibrationSet>();
    const std::vector<kez::Date> ends = datesOf(quoteEnds);
    // The quoted swaps are dated on the valuation date with a fixed notional of 1e7, whereas the
    // swap being valued has its own trade date, spread and notional. The recovery, calendar,
    // Act360 day count and period setting are shared by both, so calibration and valuation follow
    // the same conventions.
    for (std::size_t i = 0; i < ends.size(); ++i)
        set->add(boost::make_shared<kez::CreditDefaultSwap>(1e7, valuation, ends[i], valuation, quoteSpreads.at(i),
                                                            recovery, calendar, act360, 1, "quote"));
    const auto credit = boost::make_shared<kez::CreditCurve>(valuation, set, discount, 4, 4);
    const kez::CreditDefaultSwap swap(notional, kez::Date(tradeDate), kez::Date(maturityDate), valuation, spread,
                                      recovery, calendar, act360, 1, "test");
    // The two legs receive the same credit and discount curves that came out of the calibration.
    // If the valued swap matches a quoted one in dates and spread, the legs should be close to
    // equal in size.
    std::vector<double> out{swap.m_feeLeg->ExactPV(credit, discount), swap.m_contingentLeg->ExactPV(credit, discount)};
    for (const kez::Date& d : datesOf(queryDates)) out.push_back(credit->NoDefaultProbability(d));
    return out;
}

// Treats each start and end pair as a separate one-period leg and reports the rate that the leg
// computes for it. The result has one rate per entry of starts; a shorter ends list throws
// std::out_of_range.
std::vector<double> overnightLinkedRates(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                         int dayCounter, const std::vector<std::string>& oisEnds,
                                         const std::vector<double>& oisRates, const std::vector<std::string>& starts,
                                         const std::vector<std::string>& ends, bool compounding, double margin,
                                         const std::vector<std::string>& fixingDates,
                                         const std::vector<double>& fixingRates) {
    const kez::Date reference(referenceDate);
    auto calendar = boost::make_shared<kez::Calendar>();
    calendar->AddHolidays(datesOf(holidays));
    const kez::DayCounter dayCount(dayCounter);
    // The calibration swaps pay every 12 months. An instrument ending two years after the
    // reference date thus gets three schedule dates: the start, the 12-month roll and the end.
    const kez::YieldCurvePtr curve = overnightCurve(reference, calendar, dayCount, oisEnds, oisRates, 12);
    // Fixings are collected once and handed to each leg. As this is a map, a repeated date keeps
    // the last rate, and the order in which fixings are supplied does not matter.
    std::map<kez::Date, double> fixings;
    const std::vector<kez::Date> fixingDays = datesOf(fixingDates);
    for (std::size_t i = 0; i < fixingDays.size(); ++i) fixings[fixingDays[i]] = fixingRates.at(i);
    std::vector<double> rates;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Two face amounts are given, matching the two dates of the schedule below.
        const std::vector<double> faces(2, 1e6);
        const kez::FloatingLeg floating(
            reference, kez::Schedule(std::vector<kez::Date>{kez::Date(starts[i]), kez::Date(ends.at(i))}), 1, faces,
            dayCount, {margin}, false, calendar, {kez::Period("1W")}, 0, -99.0, -99.0, false, 0, 0, {}, -1, false,
            true, 0, 0, nullptr, nullptr, false, false, kez::COMP_NONE, kez::STUB_NONE, kez::STUBRATE_CLOSEST,
            kez::Following, false, false, kez::NoFrequency, dayCount);
        // The floating leg supplies the schedule, margin and conventions, and the overnight leg
        // adds the compounding choice and the fixings to them.
        kez::OvernightRateLinkedLeg leg(floating, compounding, 0, fixings);
        // Price is called for its side effect, since m_computedRates is read right after it and
        // the returned value is dropped. The same curve fills both curve arguments. The leg has
        // one period, so its rate is at index 0, and at() throws if the list is empty.
        leg.Price(curve, curve);
        rates.push_back(leg.m_computedRates.at(0));
    }
    return rates;
}

// The settings are default-constructed, so the caller cannot tune the Carr-Madan transform from
// outside. The parameter and contract vectors go through in the given order, with no length check
// at this level.
std::vector<double> hestonPrices(const std::vector<double>& parameters, const std::vector<double>& strikes,
                                 const std::vector<double>& maturities, const std::vector<double>& underlyings,
                                 const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
                                 int assetClass, const std::vector<int>& optionTypes) {
    kez::CarrMadanSettings settings;
    return kez::HestonModel::HestonPrices(parameters, strikes, maturities, underlyings, domesticRates, foreignRates,
                                          assetClass, optionTypes, settings);
}

// The parameter list p is positional and its needed length depends on kind: four entries for
// "SABR", five for "SVI". Fewer throw std::out_of_range and further ones are ignored. kind is
// looked at once per strike, so an empty strike list returns an empty result whatever kind says.
std::vector<double> smileVolatilities(const std::string& kind, const std::vector<double>& strikes, double forward,
                                      double T, const std::vector<double>& p) {
    std::vector<double> vols;
    for (double k : strikes) {
        if (kind == "SABR") vols.push_back(kez::SABRFormula(k, forward, T, p.at(0), p.at(1), p.at(2), p.at(3)));
        else if (kind == "SVI") vols.push_back(kez::SVIFormula(k, forward, T, p.at(0), p.at(1), p.at(2), p.at(3), p.at(4)));
        else throw std::invalid_argument("unknown smile kind " + kind);
    }
    return vols;
}

// The counterpart of smileVolatilities: it takes volatilities and a starting guess and returns
// what the library fit gives. T stands before forward here, the other way round from
// smileVolatilities. kind is checked before any work, whatever the lists contain.
std::vector<double> smileFit(const std::string& kind, double T, double forward, const std::vector<double>& strikes,
                             const std::vector<double>& vols, const std::vector<double>& guess) {
    if (kind == "SABR") return kez::SABRFit(T, forward, strikes, vols, guess);
    if (kind == "SVI") return kez::SVIFit(T, forward, strikes, vols, guess);
    throw std::invalid_argument("unknown smile kind " + kind);
}

namespace {

// The function that rootOf hands to a solver. The solver gets a pointer to the object and to
// value, so the evaluations it makes are counted in the very object that rootOf reads afterwards.
struct RootFunction {
    std::string kind;
    // The meaning depends on kind. For "polynomial" these are coefficients from the constant term
    // upwards, of any length; otherwise the first four entries are read as F, sigma, T and phi.
    std::vector<double> c;
    // The default value lets rootOf initialise the struct with kind and c alone and still start
    // counting from zero.
    int calls = 0;
    double value(double x) {
        ++calls;
        if (kind == "polynomial") {
            // Horner's scheme, from the highest coefficient down. For c = {1, 2, 3} and x = 2, y
            // goes 3, then 3*2+2 = 8, then 8*2+1 = 17, which equals 1 + 2*2 + 3*4. Testing i
            // before the decrement keeps the unsigned index from being used after it wraps, and an
            // empty c gives 0.
            double y = 0.0;
            for (std::size_t i = c.size(); i-- > 0;) y = y * x + c[i];
            return y;
        }
        // Any kind other than "polynomial" lands here, which is why rootOf checks the name first.
        // The formula needs F and x of the same sign and nonzero sigma and T, as it takes log(F /
        // x) and divides by s.
        const double F = c.at(0), sigma = c.at(1), T = c.at(2), phi = c.at(3);
        const double s = sigma * std::sqrt(T);
        const double d1 = (std::log(F / x) + 0.5 * s * s) / s;
        // 0.5 * erfc(-z / sqrt(2)) is the standard normal distribution function at z, so this is
        // phi * N(phi * d1), a forward delta with phi = 1 for a call and -1 for a put. With F = x
        // = 100, sigma = 0.2 and T = 1, d1 is 0.1: the call gives about 0.540 and the put about
        // -0.460. Using erfc keeps precision for very small deltas.
        return phi * 0.5 * std::erfc(-phi * d1 / std::sqrt(2.0));
    }
};

} // namespace

// Finds x where the chosen function equals target, and returns the root followed by the number of
// function evaluations. The count makes it possible to compare how a solver gets to the root, not
// just where it ends.
std::vector<double> rootOf(const std::string& method, const std::string& kind, const std::vector<double>& c,
                           double target, double lower, double upper, double accuracy, int maxIterations) {
    // Without this check a misspelt kind would be evaluated as a delta, since value treats any
    // name but "polynomial" that way.
    if (kind != "polynomial" && kind != "delta") throw std::invalid_argument("unknown function kind " + kind);
    RootFunction f{kind, c};
    // Left unset because the two solver branches assign it and the remaining branch throws.
    double root;
    if (method == "bisection") {
        // The solver works on f through a pointer, so f has to outlive it. The bounds, the domain
        // flag, the accuracy and the iteration limit are plain members and must be set before
        // Solve runs.
        kez::Bisection<RootFunction> b(&f, &RootFunction::value);
        b.m_lowerBound = lower;
        b.m_upperBound = upper;
        b.m_domainSet = true;
        b.m_accuracy = accuracy;
        b.m_maxIterations = maxIterations;
        root = b.Solve(target);
    } else if (method == "secant") {
        // This solver is given a lower bound without an upper one. For the "delta" kind a positive
        // lower bound matters, because log(F / x) is undefined at zero and, with a positive F,
        // below it.
        kez::ModifiedSecant<RootFunction> s(&f, &RootFunction::value);
        s.m_lowerBound = lower;
        s.m_domainSet = true;
        s.m_accuracy = accuracy;
        s.m_maxIterations = maxIterations;
        s.m_relativeStep = 0.01;
        root = s.Solve(target);
    } else {
        throw std::invalid_argument("unknown method " + method);
    }
    // The count is cast to double so that it fits in the same vector as the root.
    return {root, static_cast<double>(f.calls)};
}

// Gives one row per query date: forward, forward point, domestic rate, foreign rate. The domestic
// rate precedes the foreign one in a row, while the input lists come the other way round.
std::vector<std::vector<double>> fxSurfaceForwardsAndRates(
    const std::string& referenceDate, double spot, const std::string& pair, const std::vector<std::string>& pillarDates,
    const std::vector<double>& foreignRates, const std::vector<double>& domesticRates,
    const std::vector<std::string>& pointTenors, const std::vector<double>& points, int calculatedTarget,
    const std::vector<std::string>& queryDates) {
    const kez::Date ref(referenceDate);
    const std::vector<kez::Date> pillars = datesOf(pillarDates);
    // Both curves stand on the same pillar dates, so foreignRates and domesticRates each need one
    // rate per entry of pillarDates.
    const kez::YieldCurve foreign(ref, pillars, foreignRates, kez::Continuous, 1, 2);
    const kez::YieldCurve domestic(ref, pillars, domesticRates, kez::Continuous, 1, 2);
    std::vector<kez::Period> tenors;
    for (const std::string& t : pointTenors) tenors.emplace_back(t);
    const kez::FXForwardPointsCurve fwd(ref, tenors, points, spot, 2, kez::Calendar(), pair, 0.0);
    // The surface needs volatility quotes to be built, but none of the returned figures is a
    // volatility. These are fixed values for a single one-year pillar, one inner list per label in
    // the order ATM, 25RR, 25BF.
    const kez::XMatrix quotes(std::vector<std::vector<double>>{{0.1}, {0.01}, {0.002}});
    const kez::FXVolSurface surface(ref, spot, {kez::Period("1Y")}, {"ATM", "25RR", "25BF"}, quotes, foreign,
                                    domestic, kez::Calendar(), 0, 0, 2, fwd, false, false, kez::Date(),
                                    calculatedTarget, pair, 2);
    std::vector<std::vector<double>> out;
    for (const kez::Date& d : datesOf(queryDates))
        out.push_back({surface.GetForward(d, true, false), surface.GetForwardPoint(d, true, false),
                       surface.GetDomesticRate(d, true, false), surface.GetForeignRate(d, true, false)});
    return out;
}

// Isolates interpolation of at-the-money volatility in time. Spot is 1, both rate curves are zero
// and the forward points are zero, so the forward stays at 1 and market data adds no effect of its
// own.
std::vector<double> fxSurfaceAtmVolatilities(const std::string& referenceDate, const std::vector<std::string>& expiries,
                                             const std::vector<double>& atmVols,
                                             const std::vector<std::string>& queryDates) {
    const kez::Date ref(referenceDate);
    const std::vector<kez::Date> dates = datesOf(expiries);
    // One column for the single "ATM" label, with a row per expiry, so atmVols has to be as long
    // as expiries. The strike matrix below has the same shape, with 1.0 throughout, equal to the
    // forward.
    std::vector<std::vector<double>> column{atmVols};
    std::vector<std::vector<double>> strikes{std::vector<double>(atmVols.size(), 1.0)};
    const kez::YieldCurve flat(ref, {ref + 3650}, {0.0}, kez::Continuous, 1, 2);
    const kez::FXForwardPointsCurve fwd(ref, {kez::Period("1Y")}, {0.0}, 1.0, 2, kez::Calendar(), "EUR/USD", 0.0);
    const kez::FXVolSurface surface(ref, 1.0, dates, {"ATM"}, kez::XMatrix(strikes), kez::XMatrix(column), flat, flat,
                                    kez::Calendar(), 0, 1, 2, fwd, false, true, kez::Date(), 1, "EUR/USD");
    std::vector<double> out;
    for (const kez::Date& d : datesOf(queryDates)) out.push_back(surface.GetATMVol(d));
    return out;
}

// Interpolates over whole day numbers, with linear extrapolation outside the given days. method is
// cast to the enum unchecked, so it must be one of its values.
std::vector<double> daySplineValues(const std::vector<int>& days, const std::vector<double>& values, int method,
                                    double leftSlope, double rightSlope, const std::vector<int>& queryDays) {
    kez::Interpolation<int, double, double> spline(days, values, static_cast<kez::InterpolationMethod>(method),
                                                   kez::EXTRAP_LINEAR);
    // The end slopes are assigned after construction and before the first Interpolate call, so
    // that they are in place when a value is computed.
    spline.m_leftDer = leftSlope;
    spline.m_rightDer = rightSlope;
    std::vector<double> out;
    for (int x : queryDays) out.push_back(spline.Interpolate(x));
    return out;
}

// The result holds one strike per label, one volatility per entry of strikes, two year fractions,
// the outright forward, then five smile values. With two labels and three strikes that makes 13
// entries: strikes at 0 and 1, volatilities at 2 to 4, year fractions at 5 and 6, the forward at 7
// and the smile at 8 to 12.
std::vector<double> fxSurfaceLookups(const std::string& referenceDate, double spot, double points, double foreignRate,
                                     double domesticRate, const std::vector<double>& quotes, int deltaType,
                                     bool premiumAdjusted, bool atmForward, int smileInterp,
                                     const std::string& expiry, const std::vector<std::string>& labels,
                                     const std::vector<double>& strikes) {
    const kez::Date ref(referenceDate);
    std::vector<kez::Date> dates;
    // The same rate is put on pillars out to 30 years, so the curves made from these dates are
    // flat over that range.
    for (int years : {1, 2, 5, 10, 30}) dates.push_back(ref.Advance(years, kez::Years));
    // Captures ref and dates by reference, so dates must be complete before the first call and
    // must not change between the two calls that build the foreign and domestic curves.
    const auto flatCurve = [&](double rate) {
        return kez::YieldCurve(ref, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
    };
    std::vector<kez::Period> pointTenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) pointTenors.emplace_back(t);
    const kez::FXForwardPointsCurve curve(ref, pointTenors, std::vector<double>(pointTenors.size(), points), spot, 2,
                                          kez::Calendar(), "USD/CNY", 10000.0);
    // The loop below reads quotes with the unchecked operator[], so the size has to be settled
    // first.
    if (quotes.size() != 10) throw std::invalid_argument("fxSurfaceLookups: ten quotes, five per pillar");
    std::vector<std::vector<double>> columns(5, std::vector<double>(2));
    // Quotes arrive pillar by pillar, while the matrix wants one column per quote kind. Column 0
    // takes quotes[0] and quotes[5], the ATM values for 3M and 1Y; column 1 takes quotes[1] and
    // quotes[6], the 25RR values.
    for (std::size_t q = 0; q < 5; ++q) columns[q] = {quotes[q], quotes[5 + q]};
    const kez::FXVolSurface surface(ref, spot, {kez::Period("3M"), kez::Period("1Y")},
                                    {"ATM", "25RR", "25BF", "10RR", "10BF"}, kez::XMatrix(columns),
                                    flatCurve(foreignRate), flatCurve(domesticRate), kez::Calendar(), 0, deltaType,
                                    smileInterp, curve, premiumAdjusted, atmForward, kez::Date(), 1, "USD/CNY", 2);
    const kez::Date e(expiry);
    std::vector<double> out;
    for (const std::string& label : labels) out.push_back(surface.GetStrike(label, e, 0.0));
    for (double k : strikes) out.push_back(surface.GetVolatility(k, e, 0.0));
    const kez::Date delivery = kez::Calendar().ValueDate(e, true, "");
    // Two different time spans follow: reference date to expiry, then the surface's spot date to
    // delivery. The first is the option's life, the second the span over which the money is
    // settled, and they can differ by a few days.
    out.push_back(kez::DayCounter(kez::DayCounter::Act365Fixed).YearFraction(ref, e));
    out.push_back(kez::DayCounter(kez::DayCounter::Act365Fixed).YearFraction(surface.m_spotDate, delivery));
    out.push_back(curve.FXForwardOutright(delivery, "MID"));
    const std::map<std::string, double> smile = surface.SmileParametersAt(e);
    // The keys are listed by hand to fix the output order. Iterating over the map would give text
    // order instead, with "10BF" first and "ATM" last. at() throws if a quote is missing.
    for (const char* quote : {"ATM", "25RR", "25BF", "10RR", "10BF"}) out.push_back(smile.at(quote));
    return out;
}

// Like fxSurfaceLookups, but with pillars chosen by the caller and with smile interpolation 0 and
// the atmForward flag off. The result holds one figure per label, two year fractions, the outright
// forward, then one year fraction per pillar; two labels and three tenors give eight entries.
std::vector<double> fxSurfaceQuoteLookups(const std::string& referenceDate, double spot, double points,
                                          double foreignRate, double domesticRate,
                                          const std::vector<std::string>& tenors, const std::vector<double>& quotes,
                                          int deltaType, bool premiumAdjusted, const std::string& expiry,
                                          const std::vector<std::string>& labels) {
    const kez::Date ref(referenceDate);
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10, 30}) dates.push_back(ref.Advance(years, kez::Years));
    const auto flatCurve = [&](double rate) {
        return kez::YieldCurve(ref, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
    };
    std::vector<kez::Period> pointTenors;
    // The points run out to 10Y here, against 2Y in fxSurfaceLookups, as the caller's pillars may
    // be longer. The value is the same at each tenor.
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y", "5Y", "10Y"}) pointTenors.emplace_back(t);
    const kez::FXForwardPointsCurve curve(ref, pointTenors, std::vector<double>(pointTenors.size(), points), spot, 2,
                                          kez::Calendar(), "USD/CNY", 10000.0);
    if (quotes.size() != 5 * tenors.size())
        throw std::invalid_argument("fxSurfaceQuoteLookups: five quotes per pillar");
    std::vector<kez::Period> pillars;
    for (const std::string& t : tenors) pillars.emplace_back(t);
    std::vector<std::vector<double>> columns(5, std::vector<double>(tenors.size()));
    // Regroups the pillar-by-pillar quotes into one column per quote kind. For p = 1 and q = 2 it
    // reads quotes[7], the 25BF value of the second pillar.
    for (std::size_t q = 0; q < 5; ++q)
        for (std::size_t p = 0; p < tenors.size(); ++p) columns[q][p] = quotes[5 * p + q];
    const kez::FXVolSurface surface(ref, spot, pillars, {"ATM", "25RR", "25BF", "10RR", "10BF"},
                                    kez::XMatrix(columns), flatCurve(foreignRate), flatCurve(domesticRate),
                                    kez::Calendar(), 0, deltaType, 0, curve, premiumAdjusted, false, kez::Date(), 1,
                                    "USD/CNY", 2);
    const kez::Date e(expiry);
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    std::vector<double> out;
    // A label decides what kind of number is returned: one containing "RR" or "BF" yields a
    // volatility, since a spread has no single strike, and any other yields a strike. A caller
    // mixing both has to know which entry is which.
    for (const std::string& label : labels)
        out.push_back(label.find("RR") != std::string::npos || label.find("BF") != std::string::npos
                          ? surface.GetVolatility(label, e, 0.0)
                          : surface.GetStrike(label, e, 0.0));
    const kez::Date delivery = kez::Calendar().ValueDate(e, true, "");
    out.push_back(act365.YearFraction(ref, e));
    out.push_back(act365.YearFraction(surface.m_spotDate, delivery));
    out.push_back(curve.FXForwardOutright(delivery, "MID"));
    // Ends with one year fraction per pillar in the order of tenors, measured from the reference
    // date to the second date of the returned pair. This shows where on the time axis a pillar
    // falls, next to the query expiry above.
    for (const kez::Period& tenor : pillars)
        out.push_back(act365.YearFraction(
            ref, kez::Calendar().FXODeliveryExpiryDates(ref, tenor, surface.m_spotDate, "").second));
    return out;
}

} // namespace kezhooks

#include "kez/fxvol/FlySolver.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"

namespace kezhooks {

// Builds the surface from per-expiry lists matched by index and returns its inner nodes as well as
// query results, so a difference can be traced to the node where it begins. Note that the
// butterflies come before the risk reversals in the arguments, and rd before rf.
std::map<std::string, double> smileEngineFigures(const std::string& referenceDate, const std::string& spotDate,
                                                 double spot, bool putMinusCall, bool plainDeltas, int surfaceType,
                                                 int timeInterpolation, const std::vector<std::string>& expiries,
                                                 const std::vector<std::string>& deliveries,
                                                 const std::vector<double>& atmVols, const std::vector<double>& fly25,
                                                 const std::vector<double>& fly10, const std::vector<double>& rr25,
                                                 const std::vector<double>& rr10, const std::vector<double>& rd,
                                                 const std::vector<double>& rf, int deltaType, int atmType,
                                                 const std::string& queryDate, const std::vector<double>& queryStrikes,
                                                 const std::vector<double>& queryTimes, int butterflyType) {
    // This engine works with integer day serials instead of kez::Date, so the dates are converted
    // once at the boundary.
    std::vector<std::int32_t> expirySerials, deliverySerials;
    for (const kez::Date& d : datesOf(expiries)) expirySerials.push_back(d.SerialNumber());
    for (const kez::Date& d : datesOf(deliveries)) deliverySerials.push_back(d.SerialNumber());
    // The number of expiries also sizes the type lists below: the single delta, ATM and butterfly
    // types are repeated n times, so the expiries share one convention.
    const std::size_t n = expirySerials.size();
    const kez::VolatilitySurface v(kez::Date(referenceDate).SerialNumber(), kez::Date(spotDate).SerialNumber(), spot,
                                   putMinusCall, plainDeltas, 2, surfaceType, timeInterpolation, expirySerials,
                                   deliverySerials, atmVols, fly25, fly10, rr25, rr10, rd, rf,
                                   std::vector<std::int32_t>(n, deltaType), std::vector<std::int32_t>(n, atmType),
                                   std::vector<std::int32_t>(n, butterflyType), {}, {}, {}, {});
    std::map<std::string, double> out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        out["atm strike " + k] = v.atmStrikes()[i];
        out["atm delta " + k] = v.atmDeltas()[i];
        out["forward " + k] = v.forwards()[i];
        // The number of smile points comes from the strike axis and may differ by expiry. Deltas
        // and volatilities are read with the same indices and without a bounds check, so the three
        // tables must have the same shape.
        for (std::size_t j = 0; j < v.strikeAxis()[i].size(); ++j) {
            // The first number is the expiry and the second the point on its smile: "vol 0 2" is
            // the third point of the first expiry.
            const std::string kj = k + " " + std::to_string(j);
            out["strike " + kj] = v.strikeAxis()[i][j];
            out["delta " + kj] = v.deltaAxis()[i][j];
            out["vol " + kj] = v.smileValues()[i][j];
        }
    }
    const std::int32_t query = kez::Date(queryDate).SerialNumber();
    // The queries share one date and vary by strike; the key holds the position in queryStrikes,
    // not the strike itself.
    for (std::size_t q = 0; q < queryStrikes.size(); ++q)
        out["vol at " + std::to_string(q)] = v.GetVolatility(queryStrikes[q], query, 2);
    // Forwards are asked for by time, not by date. "forward at 0" is the first query time, while
    // "forward 0" above is the forward of the first expiry.
    for (std::size_t q = 0; q < queryTimes.size(); ++q) out["forward at " + std::to_string(q)] = v.GetForward(queryTimes[q]);
    return out;
}

namespace {
// The single place where the solver is set up, so that residuals and solution come from
// identically built solvers. The fourth constructor argument is fixed to false and is not open to
// the caller.
kez::FlySolver flySolver(const std::string& referenceDate, const std::string& spotDate, double spot, bool plainDeltas,
                         int surfaceType, const std::string& expiry, const std::string& delivery, double atmVol,
                         double rr25, double rr10, double rd, double rf, int deltaType, int atmType,
                         double marketFly25, double marketFly10) {
    kez::FlySolver solver(kez::Date(referenceDate).SerialNumber(), kez::Date(spotDate).SerialNumber(), spot, false,
                          plainDeltas, 2, surfaceType, kez::Date(expiry).SerialNumber(),
                          kez::Date(delivery).SerialNumber(), atmVol, rr25, rr10, rd, rf, deltaType, atmType, {});
    // The market butterflies are set before the solver is handed out, because the hooks below go
    // straight on to solving against them.
    solver.SetMarketFlySpreads(marketFly25, marketFly10);
    return solver;
}
} // namespace

// Evaluates the solver at a trial pair picked by the caller, in the order 25 then 10 as for the
// market pair. This exposes a step inside the solve, so a mismatch in flySolverSolve can be
// narrowed down to the equations or to the iteration.
std::vector<double> flySolverResiduals(const std::string& referenceDate, const std::string& spotDate, double spot,
                                       bool plainDeltas, int surfaceType, const std::string& expiry,
                                       const std::string& delivery, double atmVol, double rr25, double rr10,
                                       double rd, double rf, int deltaType, int atmType, double marketFly25,
                                       double marketFly10, double trialFly25, double trialFly10) {
    kez::FlySolver solver = flySolver(referenceDate, spotDate, spot, plainDeltas, surfaceType, expiry, delivery,
                                      atmVol, rr25, rr10, rd, rf, deltaType, atmType, marketFly25, marketFly10);
    return solver.SolveTheoreticalFlySpreads({trialFly25, trialFly10});
}

// Takes the same inputs as flySolverResiduals without the trial pair, since the solver finds the
// butterflies itself. It builds a new solver, so earlier residual calls have no influence on the
// result.
std::vector<double> flySolverSolve(const std::string& referenceDate, const std::string& spotDate, double spot,
                                   bool plainDeltas, int surfaceType, const std::string& expiry,
                                   const std::string& delivery, double atmVol, double rr25, double rr10, double rd,
                                   double rf, int deltaType, int atmType, double marketFly25, double marketFly10) {
    kez::FlySolver solver = flySolver(referenceDate, spotDate, spot, plainDeltas, surfaceType, expiry, delivery,
                                      atmVol, rr25, rr10, rd, rf, deltaType, atmType, marketFly25, marketFly10);
    return solver.SolveAndCheck();
}

} // namespace kezhooks

#include "kez/math/LevenbergMarquardt.hpp"

namespace kezhooks {

namespace {
// The model p0 * exp(p1 * t) + p2 that the fit is run on. It holds the times and takes the
// parameters per call, so the fitter can try new parameters without knowing about times.
struct ExponentialModel {
    std::vector<double> times;
    std::vector<double> values(const std::vector<double>& p) {
        std::vector<double> out;
        out.reserve(times.size());
        // Gives one value per time in the order of times, to line up with the observations. For p
        // = {2, -1, 0.5} the value is 2.5 at t = 0 and falls towards 0.5 as t grows. Fewer than
        // three parameters throw std::out_of_range, unless times is empty.
        for (double t : times) out.push_back(p.at(0) * std::exp(p.at(1) * t) + p.at(2));
        return out;
    }
};
} // namespace

// Fits the exponential model by one of two library routines, and returns the solver's vector with
// the status appended as the last entry. start needs at least three values, in the order p0, p1,
// p2.
std::vector<double> levenbergMarquardtExponentialFit(const std::vector<double>& times,
                                                     const std::vector<double>& values,
                                                     const std::vector<double>& start, bool broyden) {
    ExponentialModel model{times};
    boost::shared_ptr<kez::LevenbergMarquardtSettings> settings(new kez::LevenbergMarquardtSettings());
    // The settings are filled before the fitter is built with them. Both tolerances are tight, so
    // that results can be compared to many digits, and the iteration limit ends a run that does
    // not get there.
    settings->m_gradientTolerance = 1e-12;
    settings->m_stepTolerance = 1e-12;
    settings->m_initialDamping = 1e-3;
    settings->m_maxIterations = 500;
    // A bound this far down has no practical effect, so the fit is in effect unconstrained from
    // below.
    settings->m_minimumParameters = {-1e300};
    kez::LevenbergMarquardt<ExponentialModel> lm(values, model, &ExponentialModel::values, settings);
    // The flag chooses how derivatives are obtained. Broyden's method updates the Jacobian from
    // step to step, while the other routine builds it from finite differences, which costs more
    // model evaluations per step.
    std::vector<double> out = broyden ? lm.lmBroydenSolve(start, true) : lm.lmFiniteDiffSolveAlt(start);
    // The status is read after the solve has run, and is stored as a double to share the vector
    // with the parameters.
    out.push_back(lm.m_status);
    return out;
}

} // namespace kezhooks
