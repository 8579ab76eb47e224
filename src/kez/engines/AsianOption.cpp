/*
 * Prices Asian options with discrete fixings by closed forms, a binomial tree or Monte Carlo, and
 * derives sensitivities, a payoff table and implied strike or volatility by rebuilding the option
 * and pricing it again. The constructors reduce dates to year fractions, a count of fixings done
 * and the day offsets of those to come, and the pricing reads these. Price checks the method and
 * applies position sign and size, while unitPrice deals with settled and nearly expired options
 * before it picks a formula. Sensitivities and implied values build their copies from raw times
 * and then carry m_fixingDays over, because that constructor would space the fixings evenly.
 */
#include "kez/engines/AsianOption.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/engines/AsianPay.hpp"
#include "kez/engines/Asian.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/math/AsianClosedForms.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

// Turns day counts into years, and is also the time to expiry under which an option is priced at
// its intrinsic value.
constexpr double kAsianDay = 1.0 / 365.0;
// Fixed so that a repricing with a bumped input starts from the same seed: differences between two
// Monte Carlo prices then reflect the bump rather than fresh noise, and the implied searches see a
// repeatable function.
constexpr std::uint32_t kAsianSeed = 1835156588U;
constexpr const char* kConstructor = "kez::AsianOption::AsianOption";

// Geometric Brownian motion sampled on the days a payoff reads: the k-th growth of a path is the
// exact log-normal factor over the k-th gap (in days, one normal draw), the gaps repeating path after
// path, so that a path batch walks as many levels as there are sampled days.
class SampledGBM {
public:
    // Needs at least one gap, as NextGrowth indexes the tables without a test; MonteCarloPrice
    // samples the last day in any case. Gaps of 30 and 31 days give one factor for days 0 to 30
    // and one for days 30 to 61.
    SampledGBM(double drift, double volatility, const std::vector<int>& gaps, std::uint32_t seed) {
        for (int gap : gaps) {
            const double dt = gap * kAsianDay;
            m_growth.push_back(std::exp((drift - volatility * volatility / 2.0) * dt));
            m_vol.push_back(volatility * std::sqrt(dt));
        }
        m_generator.Seed(seed);
    }
    void Reseed(std::uint32_t seed) {
        m_generator.Seed(seed);
        // Without this a reseeded stream would begin in the middle of a path and use the wrong
        // gap.
        m_next = 0;
    }
    double NextGrowth() {
        // One call per sampled day, in order: the index is the sole link between a draw and its
        // gap, so a skipped or extra call would shift all later paths.
        const std::size_t k = m_next;
        if (++m_next == m_growth.size()) m_next = 0;
        return m_growth[k] * std::exp(m_vol[k] * m_generator.Next());
    }

private:
    std::vector<double> m_growth, m_vol;
    std::size_t m_next = 0;
    NormalPolarGenerator m_generator;
};

// Continuously sampled geometric average: log G is normal with variance sigma^2 T / 3 and mean
// growth (b - sigma^2 / 6) / 2; the fixed strike is a Black formula on G, the floating strike an
// exchange of S_T against G. Carry b, discount r.
double continuousGeometric(bool call, bool fixedStrike, double S, double K, double r, double b, double sigma,
                           double T) {
    // Serves both strike types. For the floating strike the variance of log(S_T / G) is sigma^2 (T
    // + T / 3 - 2 T / 2), again sigma^2 T / 3. With sigma = 0.3 and T = 1, v is about 0.173.
    const double v = sigma * std::sqrt(T / 3.0);
    const double FG = S * std::exp((b - sigma * sigma / 6.0) / 2.0 * T);
    const double df = std::exp(-r * T);
    // With a floating strike the forward of the spot is the asset and the average moves into the
    // strike's place.
    const double F1 = fixedStrike ? FG : S * std::exp(b * T);
    const double F2 = fixedStrike ? K : FG;
    const double d1 = (std::log(F1 / F2) + v * v / 2.0) / v;
    const double d2 = d1 - v;
    return call ? df * (F1 * normalCdf(d1) - F2 * normalCdf(d2)) : df * (F2 * normalCdf(-d2) - F1 * normalCdf(-d1));
}

// The largest price residual an implied strike or volatility may leave: a sign change of the price
// elsewhere (a jump, NaN) is no root.
double impliedResidual(double target, double faceValue) {
    // Scaled prices are position amounts: a target of 0 on a large notional is still priced to the
    // solver's tolerance times the notional's slope, not to an absolute 1e-6.
    return 1e-6 * std::fmax(1.0, std::fmax(std::fabs(target), std::fabs(faceValue)));
}

} // namespace

// Lists the fixing dates from first to last at the given frequency, adjusted to the calendar. The
// result can be empty, which the constructor that calls it turns into an Error.
std::vector<Date> AsianFixingDates(const Date& first, const Date& last, int frequency, const Calendar& calendar) {
    if (first.IsNull() || last.IsNull())
        KEZ_FAIL_IN("kez::AsianFixingDates", "the averaging period needs a first and a last date");
    const Frequency f = longToFrequency(frequency);
    Date anchor;
    // Weekly runs are anchored on the first day from `first` on whose Weekday() is 6, monthly runs
    // on the end of the first month; for other frequencies the anchor stays default-constructed.
    if (f == Weekly) {
        anchor = first;
        while (anchor.Weekday() != 6) ++anchor;
    } else if (f == Monthly) {
        anchor = first.EndOfMonth();
    }
    // Following moves a holiday forward, which can carry a date past `last`; the trimming loop
    // below removes such dates.
    const Schedule schedule(first, last, f, calendar, DateAdjusterRule::Following, f == Monthly, false, true, true,
                            true, true, anchor, true);
    std::vector<Date> dates = schedule.Dates();
    // Monthly runs drop their leading date, and so do weekly runs whose start is not itself the
    // anchor day. A weekly run that starts on the anchor day keeps it.
    if (!dates.empty() && (f == Monthly || (f == Weekly && anchor != first))) dates.erase(dates.begin());
    while (!dates.empty() && dates.back() > last) dates.pop_back();
    return dates;
}

// Passes a default Calendar on to the next constructor, which does the checks and the set-up.
AsianOption::AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate,
                         const Date& firstAverageDate, const Date& expiryDate, const Date& deliveryDate, double strike,
                         double accRate, double undRate, double vol, const Date& premiumDate, int numFixings,
                         const DayCounter& dayCounter, int averageType, int strikeType, int method, int buySell,
                         double faceValue, int numSteps, int numSimulations)
    : AsianOption(callPutType, referenceDate, spot, aveRate, firstAverageDate, expiryDate, deliveryDate, strike,
                  accRate, undRate, vol, premiumDate, numFixings, Calendar(), dayCounter, averageType, strikeType,
                  method, buySell, faceValue, numSteps, numSimulations) {}

// Builds the option from dates and a number of evenly spaced fixings, the first on
// firstAverageDate and the last on expiry, and works out from the reference date how many are
// done.
AsianOption::AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate,
                         const Date& firstAverageDate, const Date& expiryDate, const Date& deliveryDate, double strike,
                         double accRate, double undRate, double vol, const Date& premiumDate, int numFixings,
                         const Calendar& calendar, const DayCounter& dayCounter, int averageType, int strikeType,
                         int method, int buySell, double faceValue, int numSteps, int numSimulations)
    : m_faceValue(faceValue), m_buySell(buySell), m_referenceDate(referenceDate), m_firstAverageDate(firstAverageDate),
      m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_premiumDate(premiumDate), m_calendar(calendar),
      m_dayCounter(dayCounter), m_callPutType(callPutType), m_spot(spot), m_aveRate(aveRate),
      m_strike(strike), m_accRate(accRate), m_undRate(undRate), m_vol(vol), m_averageType(averageType),
      m_strikeType(strikeType), m_method(method), m_numSteps(numSteps), m_numSimulations(numSimulations),
      m_numFixings(numFixings) {
    // One fixing leaves the spacing (T + elapsed) / (n - 1) undefined.
    if (numFixings < 2) KEZ_FAIL_IN(kConstructor, "check numFixing & numFixDone!");
    checkTerms();
    m_timeToExpiry = dayCounter.YearFraction(referenceDate, expiryDate);
    // Discounting from delivery stops at the premium date when that is later than the reference
    // date, so a later premium date shortens the discounting time.
    const Date& from = premiumDate > referenceDate ? premiumDate : referenceDate;
    m_timeToDelivery = dayCounter.YearFraction(from, deliveryDate);
    m_elapsedTime = dayCounter.YearFraction(firstAverageDate, referenceDate);
    // Spacing in years between fixings. With 0.25 elapsed, 0.75 to expiry and 5 fixings it is 1 /
    // 4 = 0.25.
    const double w = (m_elapsedTime + m_timeToExpiry) / (m_numFixings - 1);
    if (firstAverageDate > referenceDate) {
        m_numFixDone = 0;
    } else {
        // Written as a negation so that a NaN average is refused along with zero and negative
        // ones.
        if (!(m_aveRate > 0.0)) KEZ_FAIL_IN(kConstructor, "aveRate required!");
        // Continuing those numbers, k = 0.25 / 0.25 = 1 and the fixings done are 2, at the start
        // and at 0.25: the + 1 counts the first one. A fixing on the reference date is therefore
        // done. With no spacing at all, k = n - 1 marks all fixings as done.
        const double k = w > 0.0 ? std::trunc(m_elapsedTime / w) : m_numFixings - 1.0;
        m_numFixDone = static_cast<int>(std::fmin(k + 1.0, static_cast<double>(m_numFixings)));
    }
    // Comes last because it reads the times and the count of fixings done.
    setFixingDays();
}

// Builds the option from a fixing frequency, with the dates taken from AsianFixingDates instead of
// even spacing. Fewer than 2560 simulations are raised to 2560 here, which the other constructors
// do not do, and the unnamed int is ignored.
AsianOption::AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate,
                         const Date& firstAverageDate, const Date& expiryDate, const Date& deliveryDate, double strike,
                         double extraRate, double accRate, double undRate, double vol, const Date& premiumDate,
                         int fixingFrequency, const Date& lastAverageDate, int, int averageType, int strikeType,
                         int method, int buySell, double faceValue, int numSimulations, int scheduleMode, bool flag1,
                         bool flag2, bool flag3, const Calendar& calendar, const DayCounter& dayCounter, int numSteps)
    : m_faceValue(faceValue), m_buySell(buySell), m_referenceDate(referenceDate), m_firstAverageDate(firstAverageDate),
      m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_premiumDate(premiumDate), m_calendar(calendar),
      m_dayCounter(dayCounter), m_extraRate(extraRate), m_fixingFrequency(fixingFrequency),
      m_scheduleMode(scheduleMode), m_flags{flag1, flag2, flag3}, m_callPutType(callPutType), m_spot(spot),
      m_aveRate(aveRate), m_strike(strike), m_accRate(accRate), m_undRate(undRate), m_vol(vol),
      m_averageType(averageType), m_strikeType(strikeType), m_method(method), m_numSteps(numSteps),
      m_numSimulations(numSimulations < 2560 ? 2560 : numSimulations), m_numFixings(0) {
    checkTerms();
    // The date 19010101 marks a last average date that was not given; expiry then takes its place.
    m_lastAverageDate = lastAverageDate == Date("19010101") ? expiryDate : lastAverageDate;
    if (!(m_lastAverageDate > m_firstAverageDate))
        KEZ_FAIL_IN(kConstructor, "Last average date must greater first average date!");
    m_timeToExpiry = dayCounter.YearFraction(referenceDate, expiryDate);
    const Date& from = premiumDate > referenceDate ? premiumDate : referenceDate;
    m_timeToDelivery = dayCounter.YearFraction(from, deliveryDate);
    m_fixingSchedule = Schedule(AsianFixingDates(m_firstAverageDate, m_lastAverageDate, fixingFrequency, calendar));
    const std::vector<Date>& dates = m_fixingSchedule.Dates();
    if (dates.empty()) KEZ_FAIL_IN(kConstructor, "Number of fixing dates must be greater than zero !");
    m_numFixings = static_cast<int>(dates.size());
    // A date on the reference date itself counts as done, as in the constructor with evenly spaced
    // fixings.
    m_numFixDone = 0;
    for (const Date& d : dates)
        if (d <= referenceDate) ++m_numFixDone;
    // Done fixings without their average would be priced as if they were not there.
    if (m_numFixDone > 0 && !(m_aveRate > 0.0)) KEZ_FAIL_IN(kConstructor, "aveRate required!");
    // Offsets come from the schedule's own dates, so they need not be evenly spaced. Fixings at
    // time zero or earlier are left out, being part of aveRate already.
    for (double t : datesToTimes(dates, referenceDate, false))
        if (t > 0.0) m_fixingDays.push_back(static_cast<int>(std::trunc(t * 365.0)));
    m_elapsedTime = dayCounter.YearFraction(m_firstAverageDate, referenceDate);
}

// Builds the option from year fractions, without dates, which is what the bumped copies use. The
// reference date is not set here, and Payoff refuses an option whose reference date is null.
AsianOption::AsianOption(int callPutType, double strike, double vol, double elapsedTime, double timeToExpiry,
                         double timeToDelivery, double accRate, double undRate, double spot, double aveRate,
                         int numFixings, int numFixDone, int averageType, int strikeType, int method, int buySell,
                         double faceValue, int numSteps, int numSimulations)
    : m_faceValue(faceValue), m_buySell(buySell), m_callPutType(callPutType), m_elapsedTime(elapsedTime),
      m_timeToExpiry(timeToExpiry), m_timeToDelivery(timeToDelivery), m_spot(spot), m_aveRate(aveRate),
      m_strike(strike), m_accRate(accRate), m_undRate(undRate), m_vol(vol), m_averageType(averageType),
      m_strikeType(strikeType), m_method(method), m_numSteps(numSteps), m_numSimulations(numSimulations),
      m_numFixings(numFixings), m_numFixDone(numFixDone) {
    // Unlike the constructors from dates, this one accepts a single fixing given as a count, and
    // as many done as there are in total, which makes the option a settled one.
    if (numFixings <= 0 || numFixDone < 0 || numFixDone > numFixings)
        KEZ_FAIL_IN(kConstructor, "check numFixing & numFixDone!");
    checkTerms();
    if (m_numFixDone > 0 && !(m_aveRate > 0.0)) KEZ_FAIL_IN(kConstructor, "aveRate required!");
    setFixingDays();
}

// The pricing code tests these fields for one value and takes the other branch for the rest, so a
// stray 2 would be priced as something else if it got past here.
void AsianOption::checkTerms() const {
    if (m_callPutType != 0 && m_callPutType != 1)
        KEZ_FAIL_IN(kConstructor, "call/put type must be 0 (call) or 1 (put), not ", m_callPutType);
    if (m_averageType != 0 && m_averageType != 1)
        KEZ_FAIL_IN(kConstructor, "average type must be 0 (arithmetic) or 1 (geometric), not ", m_averageType);
    if (m_strikeType != 0 && m_strikeType != 1)
        KEZ_FAIL_IN(kConstructor, "strike type must be 0 (fixed) or 1 (floating), not ", m_strikeType);
}

void AsianOption::setFixingDays() {
    m_fixingDays.clear();
    // Handled apart because the spacing below would divide by zero.
    if (m_numFixings < 2) {
        // A single fixing to come falls on expiry.
        if (m_numFixDone == 0) m_fixingDays.push_back(static_cast<int>(std::trunc(m_timeToExpiry * 365.0)));
        return;
    }
    // With 5 fixings, 2 done, 0.25 elapsed and 0.75 to expiry, w is 0.25 and the times to come are
    // 0.25, 0.5 and 0.75, stored as days 91, 182 and 273.
    const double w = (m_elapsedTime + m_timeToExpiry) / (m_numFixings - 1);
    for (int i = m_numFixDone; i < m_numFixings; ++i) {
        const double t = i * w - m_elapsedTime;
        const double d = std::trunc(t * 365.0);
        // NaN or absurd times are kept out of the integer conversion; pricing then yields NaN.
        m_fixingDays.push_back(d > 0.0 && d < 1e8 ? static_cast<int>(d) : 0);
    }
}

double AsianOption::Forward() const {
    return m_spot * std::exp(-m_undRate * m_timeToExpiry) / std::exp(-m_accRate * m_timeToExpiry);
}

// Value once all fixings are done and the average is a known number. A fixed strike then has a
// known payoff that is merely discounted; a floating strike is still open, as an option on the
// spot struck at the average.
double AsianOption::settledValue() const {
    if (m_strikeType == 0) {
        const double df = 1.0 / std::pow(1.0 + m_accRate, m_timeToDelivery);
        const double d = m_callPutType == 0 ? m_aveRate - m_strike : m_strike - m_aveRate;
        // std::fmax(NaN, 0) returns 0, so a NaN is passed through by hand instead of ending up as
        // a worthless option.
        return (d != d ? d : std::fmax(d, 0.0)) * df;
    }
    return BlackScholesApprox(m_spot, m_aveRate, m_accRate, m_undRate, m_vol, m_timeToExpiry,
                              m_callPutType == 0 ? 1 : -1);
}

// Undiscounted payoff at today's spot and average, used when less than a day is left. NaN is kept
// for the same reason as in settledValue.
double AsianOption::intrinsicValue() const {
    const double underlying = m_strikeType == 0 ? m_aveRate : m_spot;
    const double strike = m_strikeType == 0 ? m_strike : m_aveRate;
    const double d = m_callPutType == 0 ? underlying - strike : strike - underlying;
    return d != d ? d : std::fmax(d, 0.0);
}

// The scaled price is signed as cash, against the position: buySell 1, face value 100 and a unit
// value of 2.5 give -250. A negative face value or a buySell under -2 switches the scaling off and
// the unit value comes back.
double AsianOption::Price(int method, bool scaled) {
    if (method != 1 && method != 4 && (method < 10 || method > 13)) KEZ_FAIL("unknown pricing method ", method);
    const double value = unitPrice(method);
    if (scaled && m_faceValue >= 0.0 && m_buySell >= -2) return -static_cast<double>(m_buySell) * m_faceValue * value;
    return value;
}

double AsianOption::unitPrice(int method) {
    // Tested before the time to expiry, so a settled option under a day from expiry is still
    // valued by settledValue, with its discounting or its open spot.
    if (m_numFixings == m_numFixDone) return settledValue();
    if (m_timeToExpiry < kAsianDay) return intrinsicValue();
    const int phi = m_callPutType == 0 ? 1 : -1;
    const bool fixed = m_strikeType == 0;
    const double T = m_timeToExpiry;
    // Spacing of the fixings. A single fixing has no spacing of its own, so it falls back on the
    // frequency, where 12 gives 1 / 12, and without a frequency on the whole averaging time.
    const double D = m_numFixings >= 2 ? (T + m_elapsedTime) / (m_numFixings - 1)
                     : m_fixingFrequency != 0 ? std::fabs(1.0 / m_fixingFrequency)
                                              : T + m_elapsedTime;
    const double remaining = m_numFixDone >= 1 ? m_numFixings - m_numFixDone : m_numFixings;
    // Time to the next fixing. With 2 done, D = 0.25 and 0.25 elapsed it is 2 * 0.25 - 0.25 =
    // 0.25; with none done it is the time to the first one.
    const double t0 = m_numFixDone >= 1 ? m_numFixDone * D - m_elapsedTime : -m_elapsedTime;
    const double b = m_accRate - m_undRate;
    switch (method) {
    case 1:
        if (m_averageType == 1)
            return fixed ? GeometricAsianFixedStrike(phi, m_numFixings, m_numFixDone, D, m_spot, T, m_accRate,
                                                     m_undRate, m_vol, m_strike, m_aveRate)
                         : GeometricAsianFloatingStrike(phi, m_numFixings, m_numFixDone, D, m_spot, T, m_accRate,
                                                        m_undRate, m_vol, m_aveRate);
        return fixed ? ArithmeticAsianFixedStrike(phi, m_numFixings, m_numFixDone, D, m_spot, T, m_accRate, m_undRate,
                                                  m_vol, m_strike, m_aveRate)
                     : ArithmeticAsianFloatingStrike(phi, m_numFixings, m_numFixDone, D, m_spot, T, m_accRate,
                                                     m_undRate, m_vol, m_aveRate);
    // The tree averages the spots after its own m_numSteps steps, so the step count, held to 20 by
    // the tree, sets the averaging points here and not the fixing days.
    case 4: {
        if (phi == 1)
            return AsianCall(m_accRate, m_strike, T, m_vol, m_spot, m_undRate, fixed, m_averageType == 0, m_numSteps)
                .PriceAsianOptionWithBinomialTree();
        return AsianPut(m_accRate, m_strike, T, m_vol, m_spot, m_undRate, fixed, m_averageType == 0, m_numSteps)
            .PriceAsianOptionWithBinomialTree();
    }
    // Mode -1 may go to the GPU where that is allowed and present, while method 12 below keeps to
    // the processor's workers with mode 1.
    case 10:
        return MonteCarloPrice(-1);
    case 11:
        if (m_averageType != 1) KEZ_FAIL("WILMOT only support Geometric method!");
        return continuousGeometric(phi == 1, fixed, m_spot, m_strike, m_accRate, b, m_vol, T);
    case 12:
        return MonteCarloPrice(1);
    // Price lets just method 13 get this far: moment matching, with the fixings done entering
    // through aveRate and their count.
    default:
        if (fixed)
            return phi == 1 ? AsianCallMomentMatched(m_spot, m_aveRate, m_numFixDone, m_strike, m_accRate, b, m_vol,
                                                     t0, remaining, b, m_vol, T, T)
                            : AsianPutMomentMatched(m_spot, m_aveRate, m_numFixDone, m_strike, m_accRate, b, m_vol,
                                                    t0, remaining, b, m_vol, T, T);
        return phi == 1 ? AsianFloatingCallMomentMatched(m_spot, m_aveRate, m_numFixDone, m_accRate, b, m_vol, t0,
                                                         remaining, b, m_vol, T, T)
                        : AsianFloatingPutMomentMatched(m_spot, m_aveRate, m_numFixDone, m_accRate, b, m_vol, t0,
                                                        remaining, b, m_vol, T, T);
    }
}

// Returns the unit value, before sign and face value. Modes 2 and 3, which unitPrice does not
// pass, ask for the GPU and its emulation. The two early exits are repeated from unitPrice so that
// a direct call gets them too.
double AsianOption::MonteCarloPrice(int mode) {
    if (m_numFixings == m_numFixDone) return settledValue();
    if (m_timeToExpiry < kAsianDay) return intrinsicValue();
    const double steps = std::trunc(m_timeToExpiry * 365.0);
    // The negated test also catches a NaN time, which must not reach the conversion to int.
    if (!(steps <= mc::kMaxSteps)) KEZ_FAIL("time to expiry too long for a daily Monte Carlo: ", m_timeToExpiry);
    const int m = static_cast<int>(steps);
    const double df = std::exp(-m_accRate * m_timeToDelivery);
    // Guards the copy into record.fixingOffsets below; a longer list of fixings is simulated on
    // the processor.
    const bool fitsGpu = !m_fixingDays.empty() && static_cast<int>(m_fixingDays.size()) <= kGpuMaxDays;
    if (mode == 2 && !HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
    const bool gpu =
        fitsGpu && (mode == 2 || mode == 3 || (mode == -1 && mc::DefaultModeMayUseGpu() && HasCudaDevice()));
    if (gpu) {
        AsianGpuParams record{};
        record.isCall = m_callPutType == 0;
        record.strike = static_cast<float>(m_strike);
        record.fixedStrike = m_strikeType == 0;
        record.arithmetic = m_averageType == 0;
        record.averageSoFar = m_numFixDone >= 1 ? static_cast<float>(m_aveRate) : 0.0f;
        record.fixingCount = static_cast<int>(m_fixingDays.size());
        // The record takes the raw day offsets, whereas the processor path below turns them into
        // places among the sampled days.
        for (int i = 0; i < record.fixingCount; ++i) record.fixingOffsets[i] = m_fixingDays[static_cast<std::size_t>(i)];
        record.hasAverageSoFar = m_numFixDone > 0;
        record.numFixDone = m_numFixDone;
        const cmc::GBM_GPU gbm{static_cast<float>(std::exp((m_accRate - m_undRate - 0.5 * m_vol * m_vol) / 365.0)),
                               static_cast<float>(m_vol * 0.05234239225902137)};
        return PriceAsianOnGpu(m_deviceAccumulator, m_numSimulations, record, gbm, df, m_spot, m,
                               mode == 3 ? GpuBackend::Emulated : GpuBackend::Device);
    }
    // The payoff reads the levels of its fixing days (the last day for those beyond it) and, with a
    // floating strike, of the last day: only those days are simulated, each from the one before by
    // an exact log-normal step, and the payoff reads them by their place among the sampled days.
    std::vector<int> sampled{m};
    for (int d : m_fixingDays)
        if (d > 0) sampled.push_back(std::min(d, m));
    std::sort(sampled.begin(), sampled.end());
    sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
    // The gaps drive the simulator and the places drive the payoff. Both come from the same sorted
    // list and have to stay in step with it.
    std::vector<int> gaps, places;
    for (std::size_t i = 0; i < sampled.size(); ++i) gaps.push_back(sampled[i] - (i == 0 ? 0 : sampled[i - 1]));
    // Places count from 1, so that the first sampled day cannot be confused with an entry of 0,
    // which is handed on unchanged and has no simulated level.
    for (int d : m_fixingDays)
        places.push_back(d <= 0 ? d
                                : static_cast<int>(std::lower_bound(sampled.begin(), sampled.end(), std::min(d, m)) -
                                                   sampled.begin()) + 1);
    const int levels = static_cast<int>(sampled.size());
    const AsianPay payoff(m_strike, m_callPutType == 0, m_spot, m_strikeType == 0, m_averageType == 0,
                          m_numFixDone >= 1 ? m_aveRate : 0.0, places, m_numFixDone);
    // Declared const although drawing changes its state, so a runner has to draw from a copy of
    // its own.
    const SampledGBM simulator(m_accRate - m_undRate, m_vol, gaps, kAsianSeed);
    // Mode 2 arrives here when the fixings do not fit the GPU record; mode 3 in that case falls
    // through to the single thread.
    if (mode == -1 || mode == 1 || mode == 2)
        return mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, m_numSimulations), m_numSimulations, payoff,
                                          simulator, kAsianSeed, df, m_spot, levels);
    return mc::RunMonteCarloOnOneThread(m_numSimulations, payoff, simulator, df, m_spot, levels);
}

// Returns the full price with one input moved by h, not a difference of prices. The second bump h2
// is read for spot_Volatility alone, where it moves the volatility.
double AsianOption::DeltaPrice(const char* field, double h, bool scaled, double h2) const {
    // A null field becomes the empty name and ends in the same Error as an unknown one.
    const std::string name = field ? field : "";
    double spot = m_spot, ave = m_aveRate, vol = m_vol, rd = m_accRate, rf = m_undRate, T = m_timeToExpiry,
           Td = m_timeToDelivery;
    if (name == "spot") {
        // A spot bump moves the running average by the same amount, whereas the "forward" field
        // moves the spot and leaves the average alone.
        spot += h;
        ave += h;
    } else if (name == "forward") {
        spot += h;
    } else if (name == "volatility") {
        vol += h;
    } else if (name == "rd") {
        rd += h;
    } else if (name == "rf") {
        rf += h;
    } else if (name == "t") {
        // Expiry and delivery shift together, which keeps the lag between them.
        T += h;
        Td += h;
    } else if (name == "spot_Volatility") {
        spot += h;
        ave += h;
        vol += h2;
    } else {
        KEZ_FAIL("not supported fieldName!");
    }
    // A copy with no fixing done keeps its average at zero, as the option had it.
    if (m_numFixDone == 0) ave = m_aveRate;
    AsianOption copy(m_callPutType, m_strike, vol, m_elapsedTime, T, Td, rd, rf, spot, ave, m_numFixings, m_numFixDone,
                     m_averageType, m_strikeType, m_method, m_buySell, m_faceValue, m_numSteps, m_numSimulations);
    // Has to precede Price: the constructor has just filled in evenly spaced days, and a bumped
    // price on other days than the original's would mix a change of schedule into the sensitivity.
    copy.m_fixingDays = m_fixingDays;
    return copy.Price(m_method, scaled);
}

// Drops the sign that scaling gives the price, so the sensitivities difference plain magnitudes
// and bring the position's direction back by multiplying with buySell.
double AsianOption::absPrice(const char* field, double h, bool b, double h2) const {
    return std::fabs(DeltaPrice(field, h, b, h2));
}

// Central difference with a bump of spot / 10000, so 0.01 at spot 100. With a false, the price per
// unit of spot is taken off, giving a delta net of the premium; b asks for the scaled position.
double AsianOption::Delta(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double h = m_spot / 10000.0;
    double v = (absPrice("spot", h, b) - absPrice("spot", -h, b)) / (2.0 * h);
    if (!a) v -= absPrice("spot", 0.0, b) / m_spot;
    return b ? v * m_buySell : v;
}

// Growing the spot delta at undRate to expiry removes the discounting at that rate.
double AsianOption::ForwardDelta(bool a, bool b) const {
    return Delta(a, b) * std::exp(m_undRate * m_timeToExpiry);
}

double AsianOption::Gamma(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    // Ten times the bump of Delta. A second difference is divided by h squared, so rounding noise
    // in the prices weighs far more than in a first difference.
    const double h = m_spot / 1000.0;
    double g = (absPrice("spot", h, b) - 2.0 * absPrice("spot", 0.0, b) + absPrice("spot", -h, b)) / (h * h) / 100.0;
    if (b) g *= m_buySell;
    // The division by 100 above makes spot * g the change in delta for a spot move of 1%; with a
    // true it is multiplied by the spot once more.
    return a ? m_spot * m_spot * g : m_spot * g;
}

double AsianOption::Vega(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    // At a volatility of 0.20 the bump is 0.002. The final division by 100 turns the slope into
    // the change for one volatility point, 0.01.
    const double h = m_vol / 100.0;
    double v = (absPrice("volatility", h, b) - absPrice("volatility", -h, b)) / (2.0 * h) / 100.0;
    if (b) v *= m_buySell;
    return a ? v : v / m_spot;
}

// Curvature in the volatility from three prices, with the same relative bump as Vega. With a false
// the result is per unit of spot.
double AsianOption::Volga(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double h = m_vol / 100.0;
    double v = (absPrice("volatility", h, b) - 2.0 * absPrice("volatility", 0.0, b) + absPrice("volatility", -h, b)) /
               (h * h) / 100.0;
    if (b) v *= m_buySell;
    return a ? v : v / m_spot;
}

double AsianOption::Vanna(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double e = 1e-5;
    // Cross difference over the four corners of spot and volatility moved by e either way. The
    // divisor is 4 e e for e = 1e-5 written out as a number, so it has to change along with e.
    double v = (absPrice("spot_Volatility", e, b, e) - absPrice("spot_Volatility", e, b, -e) -
                absPrice("spot_Volatility", -e, b, e) + absPrice("spot_Volatility", -e, b, -e)) /
               4.0000000000000007e-10 / 100.0;
    if (b) v *= m_buySell;
    return a ? v : v / m_spot;
}

double AsianOption::Rho(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    // A zero rate would give a zero bump.
    const double h = m_accRate == 0.0 ? 1e-4 : std::fabs(m_accRate) / 100.0;
    double v = (absPrice("rd", h, b) - absPrice("rd", -h, b)) / (2.0 * h) / 100.0;
    if (b) v *= m_buySell;
    return a ? v : v / m_spot;
}

double AsianOption::Phi(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double h = m_undRate == 0.0 ? 1e-4 : std::fabs(m_undRate) / 100.0;
    // The downward bump comes first here, and buySell enters with a minus below. In the scaled
    // figure the two signs cancel, so neither can be changed alone.
    double v = (absPrice("rf", -h, b) - absPrice("rf", h, b)) / (2.0 * h) / 100.0;
    if (b) v *= -static_cast<double>(m_buySell);
    return a ? v : v / m_spot;
}

double AsianOption::Theta(bool a, bool b) const {
    if (m_timeToExpiry == 0.0) return 0.0;
    // Negative, because time passing brings expiry nearer. Under a day from expiry, with fixings
    // still open, both prices are the intrinsic value and the result is 0.
    const double h = m_timeToExpiry < kAsianDay ? -0.0027297260273972603 : -kAsianDay;
    // One day's change per day: the difference over the bump itself, not over two days.
    double v = (absPrice("t", h, b) - absPrice("t", 0.0, b)) / std::fabs(h) / 365.0;
    if (b) v *= m_buySell;
    return a ? v : v / m_spot;
}

// Tabulates the gain of the position if the option were valued on `date` at each level. Returns
// two rows of equal length, the sorted levels and the gains.
std::vector<std::vector<double>> AsianOption::Payoff(const Date& date, std::vector<double> levels) {
    if (m_referenceDate.IsNull())
        KEZ_FAIL("the payoff table needs an option built from dates (reference, average, expiry, delivery)");
    const Rounder round(Rounder::NEAREST, 6);
    if (levels.empty()) {
        // For a strike of 100 the levels run from about 97.087 in steps of about 0.2104 to about
        // 103.19. The point just above the strike is added after the loop, which makes 31.
        const double low = m_strike * 0.970873786407767;
        const double step = (1.034 * m_strike - low) / 30.0;
        for (int i = 0; i < 30; ++i) levels.push_back(low + i * step);
        levels.push_back(m_strike + 1e-6);
        for (double& x : levels) x = round.Round(x);
    }
    // A level is the spot and the average of the rebuilt option.
    for (double x : levels)
        if (!(x > 0.0) || std::isinf(x)) KEZ_FAIL("payoff table levels must be finite and > 0, not ", x);
    // Puts the added strike point in its place and fixes the order that both returned rows share.
    std::sort(levels.begin(), levels.end());
    const double now = Price(m_method, true);
    std::vector<double> values;
    values.reserve(levels.size());
    for (double x : levels) {
        // Takes `date` as the reference date, so the times and the number of fixings done are
        // worked out afresh for that day.
        AsianOption at(m_callPutType, date, x, x, m_firstAverageDate, m_expiryDate, m_deliveryDate, m_strike, m_accRate,
                       m_undRate, m_vol, m_premiumDate, m_numFixings, m_calendar, m_dayCounter, m_averageType,
                       m_strikeType, m_method, m_buySell, m_faceValue, m_numSteps, m_numSimulations);
        // Scaled prices carry the sign of cash, hence today's minus the later one: a bought option
        // going from 2.5 to 4 on a face value of 100 gives -250 + 400 = 150.
        values.push_back(round.Round(now - at.Price(at.m_method, true)));
    }
    return {levels, values};
}

// The minus undoes the one in Price when scaled, so a bought option shows as a positive amount.
double AsianOption::DiscMarketValue(bool scaled) { return -Price(m_method, scaled); }

// Dividing by the discount factor carries the amount forward to the delivery date.
double AsianOption::MarketValue(bool scaled) {
    return -Price(m_method, scaled) / std::exp(-m_accRate * m_timeToDelivery);
}

// Bisects on the strike until the scaled price meets the target. The target must therefore carry
// the sign and size of Price(method, true): a bought option worth 2.5 on a face value of 100 is
// sought with -250.
double AsianOption::StrikeImpliedFromPrice(double target, double tolerance) const {
    struct Search {
        const AsianOption* o;
        double Evaluate(double K) {
            AsianOption copy(o->m_callPutType, K, o->m_vol, o->m_elapsedTime, o->m_timeToExpiry, o->m_timeToDelivery,
                             o->m_accRate, o->m_undRate, o->m_spot, o->m_aveRate, o->m_numFixings, o->m_numFixDone,
                             o->m_averageType, o->m_strikeType, o->m_method, o->m_buySell, o->m_faceValue,
                             o->m_numSteps, o->m_numSimulations);
            // Keeps the trial options on this option's own fixing days, as in DeltaPrice.
            copy.m_fixingDays = o->m_fixingDays;
            return copy.Price(o->m_method, true);
        }
    } search{this};
    Bisection<Search> solver(&search, &Search::Evaluate);
    solver.m_lowerBound = 1e-6;
    // Strikes above twice the spot lie outside the bracket.
    solver.m_upperBound = 2.0 * m_spot;
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    // A face value of 1,000,000 with a target of 0 allows a residual of 1, which is 1e-6 per unit.
    solver.m_valueAccuracy = impliedResidual(target, m_faceValue);
    return solver.Solve(target);
}

// The same search over the volatility, with the strike held. The target again has to be signed and
// scaled like Price(method, true).
double AsianOption::VolImpliedFromPrice(double target, double tolerance) const {
    struct Search {
        const AsianOption* o;
        double Evaluate(double v) {
            AsianOption copy(o->m_callPutType, o->m_strike, v, o->m_elapsedTime, o->m_timeToExpiry,
                             o->m_timeToDelivery, o->m_accRate, o->m_undRate, o->m_spot, o->m_aveRate, o->m_numFixings,
                             o->m_numFixDone, o->m_averageType, o->m_strikeType, o->m_method, o->m_buySell,
                             o->m_faceValue, o->m_numSteps, o->m_numSimulations);
            copy.m_fixingDays = o->m_fixingDays;
            return copy.Price(o->m_method, true);
        }
    } search{this};
    Bisection<Search> solver(&search, &Search::Evaluate);
    // The bracket runs from 0.1% to 95% volatility, so a target that needs a volatility outside it
    // has no root here.
    solver.m_lowerBound = 0.001;
    solver.m_upperBound = 0.95;
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    solver.m_valueAccuracy = impliedResidual(target, m_faceValue);
    return solver.Solve(target);
}

} // namespace kez
