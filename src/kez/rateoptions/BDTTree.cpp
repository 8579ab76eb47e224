/*
 * Prepares bond and option terms for the BDT lattice model and then inverts the model, finding the
 * node spread that reproduces a given price. Dated inputs become year fractions from the valuation
 * date, rates held as fractions become percent, and the checks run before the model is built. The
 * prices kept at construction belong to a zero tree spread. Later queries bisect on the spread and
 * take finite differences from valuations at the spread found and a bump either side of it. All of
 * them move the one shared model, so its current values are those of the last spread tried, and
 * spreads and revaluations are cached to avoid repeating the work.
 */
#include "kez/rateoptions/BDTTree.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

// This cap applies to the requested step count only, and both ways of building the model check it.
constexpr int kMaxLatticePoints = 200;
// Spreads are searched between minus and plus this bound, as fractions, so 0.9 means 90 percentage
// points on every node rate.
constexpr double kSpreadBound = 0.9;
// This marker lies outside the searched interval, so it cannot be mistaken for a spread that was
// found. It is passed on unchanged, which makes an exact comparison with it valid.
constexpr double kNoRoot = -1.0;

// A NaN would break the ordering of the caches' keys; it answers NaN, uncached.
bool notANumber(double a, double b = 0.0) { return std::isnan(a) || std::isnan(b); }

std::vector<double> yearFractions(const DayCounter& dayCounter, const Date& from, const std::vector<Date>& dates) {
    std::vector<double> times;
    times.reserve(dates.size());
    for (const Date& d : dates) times.push_back(dayCounter.YearFraction(from, d));
    return times;
}

// The vector is taken by value, so the caller's member keeps its fractions while the model
// receives percent: 0.05 is passed on as 5.
std::vector<double> percent(std::vector<double> values) {
    for (double& v : values) v *= 100.0;
    return values;
}

// The checks the dated forms share: one strike per date, a frequency with a period.
// An exercise date before the valuation date would fall off the lattice unseen.
void checkExerciseDates(const std::vector<Date>& exerciseDates, const Date& valueDate) {
    // A date equal to the valuation date is accepted and becomes an exercise at time zero.
    for (const Date& d : exerciseDates)
        if (d < valueDate)
            KEZ_FAIL_IN("kez::BDTTree::BDTTree", "option exercise date ", d.ToISOString(),
                        " is before the valuation date ", valueDate.ToISOString());
}

void checkDatedOption(const std::vector<double>& strikes, const std::vector<Date>& exerciseDates,
                      int couponFrequency) {
    if (strikes.size() != exerciseDates.size())
        KEZ_FAIL_IN("kez::BDTTree::BDTTree", "Option strike size should be equal with exercise date!");
    // The frequency is judged by the period it converts to, so any value whose period has no
    // positive length is refused here, before coupon dates are laid.
    if (Period(static_cast<Frequency>(couponFrequency)).length() < 1)
        KEZ_FAIL_IN("kez::BDTTree::BDTTree", "Coupon frequency must be greater or equal than zero.");
}

// The coupon times of a bond on the same axis as its exercise dates: regular periods counted back
// from maturity, as dates, so that day counts and leap days treat coupons and exercises alike.
// A frequency without a period of its own leaves them to the model (empty).
std::vector<double> couponTimes(const DayCounter& dayCounter, const Date& valueDate, const Date& maturityDate,
                                int couponFrequency) {
    std::vector<double> times;
    const auto frequency = static_cast<Frequency>(couponFrequency);
    if (frequency == NoFrequency || frequency == Once || frequency <= 0) return times;
    const Period period(frequency);
    if (period.length() < 1) return times;
    // When a bond matures on the last day of a month, its coupons stay on month ends. A semiannual
    // bond maturing on 30 June steps back to 30 December, which is then moved to 31 December.
    const bool monthEnds = (period.units() == Months || period.units() == Years) && maturityDate.IsEndOfMonth();
    for (std::int32_t k = 0;; ++k) {
        // Each date is counted from maturity and not from the date before it, so a day cut short
        // by a short month does not carry over to earlier coupons. k = 0 puts the maturity itself
        // in the list.
        Date d = maturityDate.Advance(-k * period.length(), period.units());
        if (monthEnds) d = d.EndOfMonth();
        // The comparison is strict: a coupon dated on the valuation date is left out, and the loop
        // ends there.
        if (!(d > valueDate)) break;
        times.push_back(dayCounter.YearFraction(valueDate, d));
    }
    // The dates were gathered from the latest to the earliest; reversing them puts the times in
    // ascending order.
    std::reverse(times.begin(), times.end());
    return times;
}

} // namespace

BDTData::BDTData(const std::vector<Date>& dates, const std::vector<double>& rates, const std::vector<double>& vols,
                 int yieldType, int volMethod)
    : dates(dates), rates(rates), vols(vols), yieldType(yieldType), volMethod(volMethod) {
    // Rates and volatilities are matched to dates by position, so all three must have the same
    // length. This holds for every volatility method, including the one that reads no
    // volatilities.
    if (dates.size() != rates.size() || dates.size() != vols.size())
        KEZ_FAIL("date, rate, and date size should be equal!");
}

// This form takes times already in years and passes no coupon times, so the model counts whole
// coupon periods back from maturity.
BDTTree::BDTTree(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
                 double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
                 const std::vector<double>& yieldTimes, const std::vector<double>& yields,
                 const std::vector<double>& volatilities, int parYields, int volatilityMethod, double shortRate,
                 double shortRateVolatility, double minimumLocalVolatility, double weightage,
                 double spreadAboveYieldCurve, int latticePoints, const std::vector<bool>& outputs)
    : m_couponRate(couponRate), m_couponFrequency(couponFrequency), m_bondMaturity(bondMaturity),
      m_optionType(optionType), m_embeddedOptions(embeddedOptions), m_redemptionValue(redemptionValue),
      m_strikes(strikes), m_exerciseTimes(exerciseTimes), m_yieldTimes(yieldTimes), m_yields(yields),
      m_volatilities(volatilities), m_parYields(parYields), m_volatilityMethod(volatilityMethod),
      m_shortRate(shortRate), m_shortRateVolatility(shortRateVolatility),
      m_minimumLocalVolatility(minimumLocalVolatility), m_weightage(weightage),
      m_spreadAboveYieldCurve(spreadAboveYieldCurve), m_latticePoints(latticePoints) {
    build(outputs);
}

// The dated form measures maturity, exercises, curve points and coupons with one day counter from
// one valuation date, so they share an axis. The members are filled before build(), which reads
// them all.
BDTTree::BDTTree(double couponRate, int couponFrequency, const Date& valueDate, const Date& maturityDate,
                 int optionType, bool embeddedOptions, double redemptionValue, const std::vector<double>& strikes,
                 const std::vector<Date>& exerciseDates, const BDTData& data, double shortRate,
                 double shortRateVolatility, double minimumLocalVolatility, double weightage,
                 double spreadAboveYieldCurve, int latticePoints, const DayCounter& dayCounter,
                 const std::vector<bool>& outputs)
    : m_couponRate(couponRate), m_couponFrequency(couponFrequency), m_optionType(optionType),
      m_embeddedOptions(embeddedOptions), m_redemptionValue(redemptionValue), m_strikes(strikes),
      m_yields(data.rates), m_volatilities(data.vols), m_parYields(data.yieldType),
      m_volatilityMethod(data.volMethod), m_shortRate(shortRate), m_shortRateVolatility(shortRateVolatility),
      m_minimumLocalVolatility(minimumLocalVolatility), m_weightage(weightage),
      m_spreadAboveYieldCurve(spreadAboveYieldCurve), m_latticePoints(latticePoints) {
    checkDatedOption(strikes, exerciseDates, couponFrequency);
    m_bondMaturity = dayCounter.YearFraction(valueDate, maturityDate);
    m_exerciseTimes = yearFractions(dayCounter, valueDate, exerciseDates);
    m_yieldTimes = yearFractions(dayCounter, valueDate, data.dates);
    // The largest time is searched for because the order is only checked later, in build(). The
    // empty test must come first, as there would be no element to dereference. An exercise on the
    // maturity date itself passes.
    if (!m_exerciseTimes.empty() && m_bondMaturity < *std::max_element(m_exerciseTimes.begin(), m_exerciseTimes.end()))
        KEZ_FAIL_IN("kez::BDTTree::BDTTree", "Bond Matures before Option Expires");
    checkExerciseDates(exerciseDates, valueDate);
    m_couponTimes = couponTimes(dayCounter, valueDate, maturityDate, couponFrequency);
    build(outputs);
}

BDTTree::BDTTree(const Date& valueDate, double couponRate, int couponFrequency, const Date& maturityDate,
                 int optionType, bool embeddedOptions, double redemptionValue, const std::vector<double>& strikes,
                 const std::vector<Date>& exerciseDates, const YieldCurve& curve, double minimumLocalVolatility,
                 double weightage, double spreadAboveYieldCurve, int latticePoints, const DayCounter& dayCounter,
                 int i1, int i2, double x1, double x2, int i3, const std::vector<bool>& outputs)
    : m_couponRate(couponRate), m_couponFrequency(couponFrequency), m_optionType(optionType),
      m_embeddedOptions(embeddedOptions), m_redemptionValue(redemptionValue), m_strikes(strikes),
      m_minimumLocalVolatility(minimumLocalVolatility), m_weightage(weightage),
      m_spreadAboveYieldCurve(spreadAboveYieldCurve), m_latticePoints(latticePoints), m_i1(i1), m_i2(i2), m_x1(x1),
      m_x2(x2), m_i3(i3) {
    checkDatedOption(strikes, exerciseDates, couponFrequency);
    m_bondMaturity = dayCounter.YearFraction(valueDate, maturityDate);
    m_exerciseTimes = yearFractions(dayCounter, valueDate, exerciseDates);
    // The model is built from this object's own clone, not from the caller's curve.
    m_curve = curve.Clone();
    checkExerciseDates(exerciseDates, valueDate);
    m_couponTimes = couponTimes(dayCounter, valueDate, maturityDate, couponFrequency);
    // This form does not go through build(), so it checks the exercise order itself. Equal dates
    // pass.
    for (std::size_t i = 1; i < exerciseDates.size(); ++i)
        if (exerciseDates[i].SerialNumber() < exerciseDates[i - 1].SerialNumber())
            throw "option exercise time not sorted!";
    if (latticePoints > kMaxLatticePoints) KEZ_FAIL_IN("kez::BDTTree::BDTTree", "latticePoints must <=200!");
    m_model = boost::make_shared<BDT>(100.0 * couponRate, couponFrequency, m_bondMaturity, optionType,
                                      embeddedOptions, redemptionValue, strikes, m_exerciseTimes, *m_curve,
                                      100.0 * minimumLocalVolatility, weightage, spreadAboveYieldCurve, latticePoints,
                                      0.0, outputs, m_couponTimes);
    m_price = m_model->Price();
    m_optionPrice = m_model->OptionPrice();
    m_optionFreePrice = m_model->OptionFreePrice();
}

// The first two forms end here. Their times must ascend, with equal neighbours and empty lists
// allowed, before the model is made.
void BDTTree::build(const std::vector<bool>& outputs) {
    if (!std::is_sorted(m_exerciseTimes.begin(), m_exerciseTimes.end())) throw "option exercise time not sorted!";
    if (!std::is_sorted(m_yieldTimes.begin(), m_yieldTimes.end())) throw "yield date time not sorted!";
    if (m_latticePoints > kMaxLatticePoints) KEZ_FAIL_IN("kez::BDTTree::BDTTree", "latticePoints must <=200!");
    if (m_couponFrequency <= 0)
        KEZ_FAIL_IN("kez::BDTTree::BDTTree", "Coupon frequency must be greater or equal than zero.");
    // Coupon, yields, volatilities, short rate and minimum volatility are scaled from fractions to
    // percent. The spread above the curve and the weightage go through unscaled, so that spread
    // must already be in percent. The 0.0 is the starting tree spread.
    m_model = boost::make_shared<BDT>(
        100.0 * m_couponRate, m_couponFrequency, m_bondMaturity, m_optionType, m_embeddedOptions, m_redemptionValue,
        m_strikes, m_exerciseTimes, m_yieldTimes, percent(m_yields), percent(m_volatilities), m_parYields,
        m_volatilityMethod, 100.0 * m_shortRate, 100.0 * m_shortRateVolatility, 100.0 * m_minimumLocalVolatility,
        m_weightage, m_spreadAboveYieldCurve, m_latticePoints, 0.0, outputs, m_couponTimes);
    // The prices are copied now because later searches move the model to other spreads; the copies
    // keep the values at zero spread.
    m_price = m_model->Price();
    m_optionPrice = m_model->OptionPrice();
    m_optionFreePrice = m_model->OptionFreePrice();
}

// Each call revalues the bond and option on the fitted lattice and leaves the model at this
// spread. OptionFree reads the straight bond; the other type reads the straight bond minus the
// option value.
double BDTTree::quantity(double spread, RootType type) {
    m_model->setTreeSpread(spread);
    return type == OptionFree ? m_model->OptionFreePrice() : m_model->Price();
}

double BDTTree::rootSearch(double target, RootType type, double tolerance, int maxIterations) {
    const double fLow = quantity(-kSpreadBound, type) - target;
    const double fHigh = quantity(kSpreadBound, type) - target;
    // Errors of the same sign at both ends mean the target is not bracketed, so the marker is
    // returned instead of starting a search.
    if (fLow * fHigh > 0.0) return kNoRoot;
    double a = -kSpreadBound, b = kSpreadBound, fa = fLow;
    for (int i = 1;; ++i) {
        const double m = (a + b) / 2.0;
        const double e = quantity(m, type) - target;
        // A sign change between a and the midpoint puts the root in the left half; otherwise a
        // moves up and takes the midpoint's error. If the price falls as the spread rises and the
        // target is below the price at zero spread, the midpoints start 0, then 0.45.
        if (e * fa < 0.0) {
            b = m;
        } else {
            a = m;
            fa = e;
        }
        // The limit is tested before the tolerance, so midpoint maxIterations + 1 throws even if
        // it would have been close enough. The tolerance is in price units, not in spread.
        if (i > maxIterations) throw "bisection method: max number interation reached!";
        if (std::fabs(e) < tolerance) return m;
    }
}

double BDTTree::OptionAdjustSpread(double price, double tolerance, int maxIterations) {
    if (notANumber(price)) return kNaN;
    // Rounding to eight decimals lets prices that differ only by floating-point noise share an
    // entry: 101.123456789 is stored as 101.12345679. The search itself uses the unrounded price.
    const double key = std::round(price * 1e8) / 1e8;
    const auto found = m_spreads.find(key);
    if (found != m_spreads.end()) return found->second;
    const double spread = rootSearch(price, OptionFree, tolerance, maxIterations);
    // The no-root marker is cached like any spread, so a price out of reach is not searched twice.
    // A search that throws stores nothing.
    m_spreads.emplace(key, spread);
    return spread;
}

double BDTTree::BinaryTreeDiscountSpread(double price, double tolerance, int maxIterations) {
    if (notANumber(price)) return kNaN;
    return rootSearch(price, NetOfOption, tolerance, maxIterations);
}

// The sensitivities get their spread here with a fixed price tolerance of 1e-6 and 100 iterations.
// The operation name appears in the failure, so the caller passes its own.
double BDTTree::spreadFor(double price, const char* operation) {
    const double spread = OptionAdjustSpread(price, 1e-6, 100);
    // Valuing the tree at the no-root marker would answer a number for a price no spread gives.
    if (spread == kNoRoot)
        KEZ_FAIL_IN(std::string("kez::BDTTree::") + operation, "no tree spread in [-0.9, 0.9] gives the price ",
                    price);
    return spread;
}

BDTTree::Revaluation& BDTTree::revalue(double price, double bump, const char* operation) {
    // The lookup creates an empty entry when there is none. If spreadFor then fails, valued stays
    // false and a later call with the same key tries again.
    Revaluation& r = m_revaluations[{price, bump}];
    if (!r.valued) {
        const double spread = spreadFor(price, operation);
        // The spread is solved on the option-free price, while the three values stored are
        // Price(), net of the option. Each must be read before the next setTreeSpread overwrites
        // it, and the model is left at spread - bump.
        m_model->setTreeSpread(spread);
        const double base = m_model->Price();
        m_model->setTreeSpread(spread + bump);
        const double up = m_model->Price();
        m_model->setTreeSpread(spread - bump);
        r.down = m_model->Price();
        r.base = base;
        r.up = up;
        r.valued = true;
    }
    return r;
}

double BDTTree::Duration(double price, double bump, double, int) {
    if (notANumber(price, bump)) return kNaN;
    Revaluation& r = revalue(price, bump, "Duration");
    if (!r.hasDuration) {
        // This is a central difference relative to the base value. With base 100, down 100.05, up
        // 99.95 and bump 0.0001 it gives 0.10 / 0.02 = 5.
        r.duration = (r.down - r.up) / (2.0 * r.base * bump);
        r.hasDuration = true;
    }
    return r.duration;
}

double BDTTree::Convexity(double price, double bump, double, int) {
    if (notANumber(price, bump)) return kNaN;
    // After Duration with the same price and bump, this finds the stored valuations and does not
    // touch the model.
    Revaluation& r = revalue(price, bump, "Convexity");
    if (!r.hasConvexity) {
        r.convexity = (r.up + r.down - 2.0 * r.base) / (2.0 * r.base * bump * bump);
        r.hasConvexity = true;
    }
    return r.convexity;
}

double BDTTree::PVBP(double price, double bump, double tolerance, int maxIterations) {
    if (notANumber(price, bump)) return kNaN;
    Revaluation& r = revalue(price, bump, "PVBP");
    if (!r.hasPVBP) {
        // Both calls find the entry that r refers to, already valued, so no further valuation is
        // made. The duration term is negative for a positive duration and bump: 5 * 0.0001 * 100
        // contributes -0.05.
        const double D = Duration(price, bump, tolerance, maxIterations);
        const double C = Convexity(price, bump, tolerance, maxIterations);
        r.pvbp = (0.5 * C * bump * bump - D * bump) * r.base;
        r.hasPVBP = true;
    }
    return r.pvbp;
}

double BDTTree::DV01(double price, double bump, double notional, double tolerance, int maxIterations) {
    if (notANumber(price, bump)) return kNaN;
    // The result is not needed, but the call makes an unreachable price fail under the name DV01
    // and not PVBP. The spread stays cached for the revaluation that follows.
    spreadFor(price, "DV01");
    // PVBP is treated as a change per 100 of notional: -0.05 on a notional of 1,000,000 becomes
    // -500.
    return PVBP(price, bump, tolerance, maxIterations) * (notional / 100.0);
}

} // namespace kez
