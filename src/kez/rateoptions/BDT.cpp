#include "kez/rateoptions/BDT.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include <nlopt.h>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

constexpr double kPenalty = 1e12;
// The par-to-zero conversion's reach, in years.
constexpr int kMaxYears = 100;
// How far an imperfect fit may grow the lattice beyond the request.
constexpr int kMaxGrowth = 50;
constexpr double kUpProbability = 0.5;

// The step of a time on a lattice of n steps of dt: nearest, ties to even, at most n. Times far
// outside the lattice land on -1 or n, so that no cast overflows.
int stepOf(double t, double dt, int n) {
    const double step = std::nearbyint(t / dt);
    if (!(step < n)) return n;
    if (step < -1.0) return -1;
    return static_cast<int>(step);
}

// Values at the grid maturities from pillars (t[0] = 0 holds the value at time 0), linear in
// value x maturity between pillars and flat beyond the last.
void interpolateYields(const std::vector<double>& t, const std::vector<double>& y, const std::vector<double>& grid,
                       std::vector<double>& out) {
    out.assign(grid.size(), 0.0);
    std::size_t next = 0;
    for (std::size_t p = 1; p < t.size(); ++p) {
        const double t0 = t[p - 1], y0 = y[p - 1], tp = t[p], yp = y[p];
        for (; next < grid.size() && grid[next] <= tp; ++next) {
            const double g = (yp * tp - y0 * t0) / (tp - t0);
            out[next] = (y0 * t0 + (grid[next] - t0) * g) / grid[next];
        }
    }
    for (; next < grid.size(); ++next) out[next] = y.back();
}

// The same walk on variance x maturity squared against maturity squared.
void interpolateVols(const std::vector<double>& t, const std::vector<double>& v, const std::vector<double>& grid,
                     std::vector<double>& out) {
    out.assign(grid.size(), 0.0);
    std::size_t next = 0;
    for (std::size_t p = 1; p < t.size(); ++p) {
        const double t0 = t[p - 1], tp = t[p];
        const double w0 = v[p - 1] * v[p - 1] * t0 * t0, wp = v[p] * v[p] * tp * tp;
        for (; next < grid.size() && grid[next] <= tp; ++next) {
            const double T = grid[next];
            out[next] = std::sqrt(w0 + (T * T - t0 * t0) * (wp - w0) / (tp * tp - t0 * t0)) / T;
        }
    }
    for (; next < grid.size(); ++next) out[next] = v.back();
}

// One par yield turned into the zero yield of n half-years, given the running sum of the zero
// discount factors before it (which it extends).
double parToZero(double par, int n, double& sum) {
    const double D = (1.0 - par / 2.0 * sum) / (1.0 + par / 2.0);
    sum += D;
    return 2.0 * (std::pow(D, -1.0 / n) - 1.0);
}

std::vector<double> curveTimes(double maturity, int latticePoints) {
    const int n = std::max(2, latticePoints);
    std::vector<double> times(n);
    for (int i = 1; i <= n; ++i) times[i - 1] = i * maturity / n;
    return times;
}

std::vector<double> curveYields(const YieldCurve& curve, double maturity, int latticePoints) {
    std::vector<double> yields = curveTimes(maturity, latticePoints);
    for (double& y : yields) y = 100.0 * curve.InterpolatedValue(y);
    return yields;
}

// The short-rate volatility the curve form assumes, from its first yield (a fraction).
double curveVolatility(const YieldCurve& curve, double maturity, int latticePoints) {
    const double y1 = curve.InterpolatedValue(maturity / std::max(2, latticePoints));
    double s = y1 > 0.1 ? y1 / 2.0 : y1 > 0.05 ? y1 : 0.15;
    return std::min(0.3, std::max(0.05, s));
}

struct Nlopt {
    nlopt_opt opt;
    Nlopt() : opt(nlopt_create(NLOPT_LN_NELDERMEAD, 2)) {}
    ~Nlopt() {
        if (opt) nlopt_destroy(opt);
    }
    Nlopt(const Nlopt&) = delete;
    Nlopt& operator=(const Nlopt&) = delete;
};

struct FitStep {
    BDT* model;
    int step;
};

} // namespace

BDT::BDT(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
         double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
         const std::vector<double>& yieldTimes, const std::vector<double>& yields,
         const std::vector<double>& volatilities, int parYields, int volatilityMethod, double shortRate,
         double shortRateVolatility, double minimumLocalVolatility, double weightage, double spreadAboveYieldCurve,
         int latticePoints, double treeSpread, const std::vector<bool>& outputs,
         const std::vector<double>& couponTimes)
    : m_couponRate(couponRate), m_couponFrequency(couponFrequency), m_bondMaturity(bondMaturity),
      m_optionType(optionType), m_embeddedOptions(embeddedOptions), m_redemptionValue(redemptionValue),
      m_strikes(strikes), m_exerciseTimes(exerciseTimes), m_yieldTimes(yieldTimes), m_yields(yields),
      m_volatilities(volatilities), m_couponTimes(couponTimes), m_parYields(parYields),
      m_volatilityMethod(volatilityMethod),
      m_shortRate(shortRate), m_shortRateVolatility(shortRateVolatility),
      m_minimumLocalVolatility(minimumLocalVolatility), m_weightage(weightage),
      m_spreadAboveYieldCurve(spreadAboveYieldCurve), m_requestedLatticePoints(latticePoints),
      m_latticePoints(std::max(2, latticePoints)) {
    if (outputs.empty())
        KEZ_FAIL("Ouputs option size(7): silence(global), data, yldcrv, lattice_yldcve, diagnostics, lattice, "
                 "results!");
    for (std::size_t i = 0; i < 7; ++i) m_outputs[i] = i < outputs.size() ? outputs[i] : true;
    if (!m_strikes.empty()) m_currentStrike = m_strikes[0];
    setTreeSpread(treeSpread);
}

BDT::BDT(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
         double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
         const YieldCurve& curve, double minimumLocalVolatility, double weightage, double spreadAboveYieldCurve,
         int latticePoints, double treeSpread, const std::vector<bool>& outputs,
         const std::vector<double>& couponTimes)
    : BDT(couponRate, couponFrequency, bondMaturity, optionType, embeddedOptions, redemptionValue, strikes,
          exerciseTimes, curveTimes(bondMaturity, latticePoints), curveYields(curve, bondMaturity, latticePoints),
          std::vector<double>(std::max(2, latticePoints), 100.0 * curveVolatility(curve, bondMaturity, latticePoints)),
          0, 0, 100.0 * curve.InterpolatedValue(bondMaturity / std::max(2, latticePoints)),
          100.0 * curveVolatility(curve, bondMaturity, latticePoints), minimumLocalVolatility, weightage,
          spreadAboveYieldCurve, latticePoints, treeSpread, outputs, couponTimes) {}

bool BDT::on(Output which) const { return !m_outputs[Silence] && m_outputs[which]; }

void BDT::setTreeSpread(double spread) {
    if (m_latticePoints <= 0 || !(m_bondMaturity > 0.0) || m_yieldTimes.empty())
        throw "BDT::setTreeSpread: Invalid initialization values! N, BondMat, or NoYields is invalid.";
    m_treeSpread = spread;
    if (m_exerciseTimes.empty()) throw "BDT::setTreeSpread: m_exerciseTimes is empty! Cannot access m_exerciseTimes[0].";
    if (m_fitted) {
        if (on(Data)) printInputData();
    } else {
        fit();
    }
    value();
    if (on(Data)) {
        printLatticeStep(0, m_rates[0].data(), m_bond[0].data(), m_option[0].data(), m_marks[0].data());
        std::fflush(stdout);
    }
}

void BDT::checkInputs() const {
    for (double t : m_exerciseTimes)
        if (!std::isfinite(t)) KEZ_FAIL_IN("kez::BDT::setTreeSpread", "option exercise times must be finite");
    if (m_strikes.size() < m_exerciseTimes.size())
        KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Option strike size should be equal with exercise date!");
    for (std::size_t k = 0; k < m_exerciseTimes.size(); ++k) {
        // A NaN strike is never worth exercising against, which would price the bond as straight.
        if (!std::isfinite(m_strikes[k]))
            KEZ_FAIL_IN("kez::BDT::setTreeSpread", "option strike ", k, " is not a number (", m_strikes[k], ")");
        // The lattice starts at time 0: an earlier exercise would silently never happen.
        if (m_exerciseTimes[k] < 0.0)
            KEZ_FAIL_IN("kez::BDT::setTreeSpread", "option exercise time ", m_exerciseTimes[k],
                        " is before the valuation (time 0)");
    }
    if (m_yields.size() != m_yieldTimes.size() ||
        (m_volatilityMethod != 0 && m_volatilities.size() != m_yieldTimes.size()))
        KEZ_FAIL_IN("kez::BDT::setTreeSpread", "yields and volatilities need one value per yield time");
    // A lognormal lattice holds no zero or negative rate: say so, rather than let the fit grow the
    // lattice until it gives up.
    for (std::size_t p = 0; p < m_yields.size(); ++p)
        if (!(m_yields[p] > 0.0) || !std::isfinite(m_yields[p]))
            KEZ_FAIL_IN("kez::BDT::setTreeSpread", "BDT rates must be positive: yield ", m_yields[p], "% at ",
                        m_yieldTimes[p], " years");
    if (!std::isfinite(m_shortRate))
        KEZ_FAIL_IN("kez::BDT::setTreeSpread", "BDT rates must be positive: short rate ", m_shortRate, "%");
    // Inputs the lattice cannot value raise with the text that names them.
    const double expiry = m_exerciseTimes[0];
    // Exercise may begin at expiry, so "Bond Matures before Option Begins" never comes first.
    if (expiry > m_bondMaturity) KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Bond Matures before Option Expires");
    if (m_couponRate != 0.0 && m_couponFrequency < 1)
        KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Coupon Frequency Must be Positive for Coupon Bond");
    if (m_bondMaturity > kMaxYears)
        KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Par Bond to Zero Conversion Can Handle Only ", kMaxYears, " Years");
}

void BDT::layExerciseSteps() {
    const int n = m_latticePoints;
    m_exerciseSteps.clear();
    m_exerciseAt.assign(n + 1, -1);
    m_expiryStep = stepOf(m_exerciseTimes[0], m_dt, n);
    m_firstExerciseStep = m_expiryStep;
    for (std::size_t k = 0; k < m_exerciseTimes.size(); ++k) {
        const int step = stepOf(m_exerciseTimes[k], m_dt, n);
        m_exerciseSteps.push_back(step);
        if (step >= 0 && m_exerciseAt[step] < 0) m_exerciseAt[step] = static_cast<int>(k);
    }
}

void BDT::fit() {
    for (;;) {
        const int n = m_latticePoints;
        try {
            m_targetYields.assign(n + 1, 0.0);
            m_targetVols.assign(n + 1, 0.0);
            m_topRates.assign(n + 1, 0.0);
            m_ratios.assign(n + 1, 0.0);
            m_cashFlows.assign(n + 1, 0.0);
            for (auto* q : {&m_qUp, &m_qDown, &m_qUpNext, &m_qDownNext}) q->assign(n + 2, 0.0);
            for (int r = 0; r < 2; ++r) {
                m_bond[r].assign(n + 1, 0.0);
                m_option[r].assign(n + 1, 0.0);
                m_rates[r].assign(n + 1, 0.0);
                m_marks[r].assign(n + 1, ' ');
            }
        } catch (const std::bad_alloc&) {
            KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Out of Memory");
        }
        m_dt = m_bondMaturity / n;
        m_sqrtDt = std::sqrt(m_dt);
        checkInputs();
        layExerciseSteps();
        if (on(Data)) printInputData();
        prepareCurves();
        fitLattice();
        layCashFlows();
        if (m_fitNotPerfect) ++m_latticePoints;
        if (!(m_fitNotPerfect && m_latticePoints - m_requestedLatticePoints <= kMaxGrowth)) break;
    }
    if (m_latticePoints - m_requestedLatticePoints > kMaxGrowth)
        throw "ZeroRates/Vols regression error! check input yield curve & vol method!";
    m_fitted = true;
}

void BDT::prepareCurves() {
    m_r0 = m_shortRate / 100.0;
    m_sigma0 = m_shortRateVolatility / 100.0;
    m_minVol = m_minimumLocalVolatility / 100.0;
    m_spreadAbove = m_spreadAboveYieldCurve / 100.0;
    const bool method0 = m_volatilityMethod == 0;

    // Pillars with the value at time 0 in front.
    std::vector<double> t{0.0}, y{m_r0}, v{m_sigma0};
    for (std::size_t p = 0; p < m_yieldTimes.size(); ++p) {
        t.push_back(m_yieldTimes[p]);
        y.push_back(m_yields[p] / 100.0);
        v.push_back(method0 ? 0.0 : m_volatilities[p] / 100.0);
    }

    const int halfYears = static_cast<int>(2.0 * m_bondMaturity + 1.0);
    std::vector<double> grid(halfYears + 1);
    for (int c = 0; c <= halfYears; ++c) grid[c] = (c + 1) * 0.5;
    interpolateYields(t, y, grid, m_halfYearYields);
    if (method0) m_halfYearVols.assign(grid.size(), 0.0);
    else interpolateVols(t, v, grid, m_halfYearVols);

    const bool parYields = m_parYields != 0, parVols = m_volatilityMethod == 2;
    if (parYields || parVols) {
        double sum = 0.0, sumDown = 0.0, sumUp = 0.0;
        const double root52 = std::sqrt(52.0);
        for (int c = 0; c <= halfYears; ++c) {
            const int n = c + 1;
            double par;
            if (parYields) {
                par = m_halfYearYields[c];
                m_halfYearYields[c] = parToZero(par, n, sum);
            } else {
                const double D = std::pow(1.0 + m_halfYearYields[c] / 2.0, -n);
                sum += D;
                par = 2.0 * (1.0 - D) / sum;
            }
            if (parVols) {
                const double e = std::exp(2.0 * m_halfYearVols[c] / root52);
                const double parDown = 2.0 * par / (1.0 + e), parUp = e * parDown;
                const double zeroDown = parToZero(parDown, n, sumDown), zeroUp = parToZero(parUp, n, sumUp);
                m_halfYearVols[c] = 0.5 * root52 * std::log(zeroUp / zeroDown);
            }
        }
        // The converted half-year points replace the pillars from half a year on. Merging when
        // only the volatilities are par keeps their conversion, which the fit would otherwise
        // lose by reading par volatilities as zero-yield ones.
        std::vector<double> mt{0.0}, my{m_r0}, mv{m_sigma0};
        for (std::size_t p = 1; p < t.size(); ++p)
            if (t[p] < 0.5) {
                mt.push_back(t[p]);
                my.push_back(y[p]);
                mv.push_back(v[p]);
            }
        for (int c = 0; c <= halfYears; ++c) {
            mt.push_back(grid[c]);
            my.push_back(m_halfYearYields[c]);
            mv.push_back(m_halfYearVols[c]);
        }
        t.swap(mt);
        y.swap(my);
        v.swap(mv);
    }
    if (on(YieldCurveReport)) printYieldCurve();

    const int n = m_latticePoints;
    std::vector<double> lattice(n + 1);
    for (int c = 0; c <= n; ++c) lattice[c] = (c + 1) * m_dt;
    interpolateYields(t, y, lattice, m_targetYields);
    if (method0) m_targetVols.assign(n + 1, 0.0);
    else interpolateVols(t, v, lattice, m_targetVols);
}

namespace {

// Whether 2 (s^e - 1), e < 0, is surely positive and so moderate that the log of the ratio of two
// such values is finite, without raising s to e: s^e >= 1 + (1 - s)|e| > 1 + 1e-12 and
// s^e <= exp((1 - s)|e| / s) < exp(500). A false answer only means "work it out".
bool surelyModerateYield(double s, double e) {
    const double a = -e, gap = 1.0 - s;
    return s < 1.0 && gap * a > 1e-12 && gap * a < 500.0 * s;
}

// One pass over the nodes of step i: their discounts, the state prices of step i + 1 (stored only
// with Keep) and their sums; with Check, whether every rate is finite with a positive discount
// base. Node j of the next step takes half of what nodes j - 1 and j send it; the rates fall by
// 1/k per node. The state prices are kept halved (qu and qd hold half of each), which saves the
// halving of every sum: scaling by a half is exact, so the figures are those of discounting
// whole state prices and halving the sums, to the last bit.
template <bool Keep, bool Check>
bool statePass(int i, double r, double kInverse, double dt, const double* qu, const double* qd, double* nu,
               double* nd, double& sumUp, double& sumDown) {
    bool usable = true;
    double rate = r, fromUp = 0.0, fromDown = 0.0;
    for (int j = 0; j <= i; ++j, rate *= kInverse) {
        const double base = 1.0 + rate * dt;
        if (Check) usable &= std::isfinite(rate) & (base > 0.0);
        const double disc = 1.0 / base;
        const double up = qu[j] * disc, down = qd[j] * disc;
        const double nextUp = fromUp + up, nextDown = fromDown + down;
        if (Keep) {
            nu[j] = kUpProbability * nextUp;
            nd[j] = kUpProbability * nextDown;
        }
        sumUp += nextUp;
        sumDown += nextDown;
        fromUp = up;
        fromDown = down;
    }
    const double lastUp = fromUp, lastDown = fromDown;
    if (Keep) {
        nu[i + 1] = kUpProbability * lastUp;
        nd[i + 1] = kUpProbability * lastDown;
    }
    sumUp += lastUp;
    sumDown += lastDown;
    return usable;
}

} // namespace

void BDT::modelYieldAndVol(int i, double r, double k, double& yield, double& vol, bool keepStatePrices,
                           bool needVol) {
    yield = kNaN;
    vol = kNaN;
    const double dt = m_dt;
    const double kInverse = 1.0 / k;
    const double* qu = m_qUp.data();
    const double* qd = m_qDown.data();
    double* nu = m_qUpNext.data();
    double* nd = m_qDownNext.data();
    double sumUp = 0.0, sumDown = 0.0;
    bool usable;
    // Rates that shrink from a finite top rate stay finite, and their discount bases grow from the
    // top node's: that node alone tells whether the lattice is usable.
    if (kInverse >= 0.0 && kInverse <= 1.0 && std::isfinite(r)) {
        usable = 1.0 + r * dt > 0.0;
        if (keepStatePrices) statePass<true, false>(i, r, kInverse, dt, qu, qd, nu, nd, sumUp, sumDown);
        else statePass<false, false>(i, r, kInverse, dt, qu, qd, nu, nd, sumUp, sumDown);
    } else {
        usable = keepStatePrices ? statePass<true, true>(i, r, kInverse, dt, qu, qd, nu, nd, sumUp, sumDown)
                                 : statePass<false, true>(i, r, kInverse, dt, qu, qd, nu, nd, sumUp, sumDown);
    }
    if (!usable) return;
    if (!(sumUp > 0.0) || !(sumDown > 0.0) || !std::isfinite(sumUp) || !std::isfinite(sumDown)) return;
    const double e = -1.0 / (2.0 * i * dt);
    const double price = 0.5 * (sumUp + sumDown) * m_rootDiscount;
    // A caller that reads no volatility needs the two subtree yields only to know that they are
    // positive and their log ratio finite; that is mostly plain without the two powers.
    if (!needVol && surelyModerateYield(sumUp, e) && surelyModerateYield(sumDown, e)) {
        const double y = 2.0 * (std::pow(price, -1.0 / ((2.0 * i + 2.0) * dt)) - 1.0);
        if (!std::isfinite(y)) return;
        yield = y;
        vol = 0.0;
        return;
    }
    const double yUp = 2.0 * (std::pow(sumUp, e) - 1.0);
    const double yDown = 2.0 * (std::pow(sumDown, e) - 1.0);
    if (!(yUp > 0.0) || !(yDown > 0.0)) return;
    const double y = 2.0 * (std::pow(price, -1.0 / ((2.0 * i + 2.0) * dt)) - 1.0);
    const double v = std::log(yUp / yDown) / (2.0 * m_sqrtDt);
    if (!std::isfinite(y) || !std::isfinite(v)) return;
    yield = y;
    vol = needVol ? v : 0.0;
}

double BDT::objective(int i, double r, double k) {
    if (!std::isfinite(r) || !std::isfinite(k) || !(k > 0.0) || !(m_dt > 0.0)) return kPenalty;
    double y, v;
    // Under method 0 the fit matches the local volatility, not the model's yield volatility.
    modelYieldAndVol(i, r, k, y, v, false, m_volatilityMethod != 0);
    const double localVol = std::log(k) / (2.0 * m_sqrtDt);
    const double w = std::sqrt(m_weightage);
    if (!std::isfinite(y) || !std::isfinite(v) || !std::isfinite(localVol) || !std::isfinite(w) || w == 0.0)
        return kPenalty;
    const double ey = (y - m_targetYields[i]) * w;
    const double ev = m_volatilityMethod == 0 ? (localVol - m_sigma0) / w : (v - m_targetVols[i]) / w;
    if (!std::isfinite(ey) || !std::isfinite(ev)) return kPenalty;
    return std::sqrt(ey * ey + ev * ev);
}

double BDT::nloptObjective(unsigned n, const double* x, double*, void* data) {
    const FitStep& fit = *static_cast<const FitStep*>(data);
    if (n < 2) return kPenalty;
    return fit.model->objective(fit.step, x[0], x[1]);
}

void BDT::fitLattice() {
    const int n = m_latticePoints;
    const double dt = m_dt, sqrtDt = m_sqrtDt;
    const bool method0 = m_volatilityMethod == 0;
    // The volatility that bounds the local volatilities: the short rate's under method 0.
    const double sigma0 = method0 ? m_sigma0 : m_targetVols[0];
    m_topRates[0] = (std::pow(1.0 + m_targetYields[0] / 2.0, 2.0 * dt) - 1.0) / dt;
    m_ratios[0] = std::exp(2.0 * sigma0 * sqrtDt);
    m_rootDiscount = 1.0 / (1.0 + m_topRates[0] * dt);
    std::fill(m_qUp.begin(), m_qUp.end(), 0.0);
    std::fill(m_qDown.begin(), m_qDown.end(), 0.0);
    m_qUp[0] = kUpProbability;
    m_qDown[1] = kUpProbability;
    m_sumYieldError = m_sumVolError = m_maxYieldError = m_maxVolError = 0.0;

    if (on(Diagnostics)) std::printf("Yield and Volatility Curve Diagnostics\n");
    Nlopt optimiser;
    if (!optimiser.opt) KEZ_FAIL_IN("kez::BDT::setTreeSpread", "Out of Memory");
    FitStep step{this, 0};
    nlopt_set_min_objective(optimiser.opt, &BDT::nloptObjective, &step);
    const double xtol[2] = {0.0001, dt};
    nlopt_set_xtol_abs(optimiser.opt, xtol);
    const double kUpper = std::exp(4.0 * sigma0 * sqrtDt);
    const double kLower = std::exp(2.0 * m_minVol * sqrtDt);
    for (int i = 1; i < n; ++i) {
        step.step = i;
        const double lower[2] = {0.00001, kLower};
        const double upper[2] = {20.0 * m_topRates[i - 1] * kUpper, kUpper};
        nlopt_set_lower_bounds(optimiser.opt, lower);
        nlopt_set_upper_bounds(optimiser.opt, upper);
        double x[2] = {m_topRates[i - 1] * std::sqrt(m_ratios[i - 1]), m_ratios[i - 1]};
        // The search refuses a start outside its bounds; the nearest point inside stands in.
        for (int d = 0; d < 2; ++d) x[d] = std::min(upper[d], std::max(lower[d], x[d]));
        double minimum = kPenalty;
        const nlopt_result result = nlopt_optimize(optimiser.opt, x, &minimum);
        // A step the search left without a point would carry NaN rates through every later step.
        if (!std::isfinite(x[0]) || !std::isfinite(x[1]))
            KEZ_FAIL_IN("kez::BDT::setTreeSpread", "the tree fit of step ", i, " ended without a finite point (rate ",
                        x[0], ", ratio ", x[1], ")");
        m_topRates[i] = x[0];
        m_ratios[i] = x[1];
        double y, v;
        modelYieldAndVol(i, x[0], x[1], y, v, true, true);
        m_qUp.swap(m_qUpNext);
        m_qDown.swap(m_qDownNext);
        const double localVol = std::log(x[1]) / (2.0 * sqrtDt);
        double yieldError = std::fabs(m_targetYields[i] - y);
        double volError = method0 ? std::fabs(localVol - m_sigma0) : std::fabs(m_targetVols[i] - v);
        // A step without a model value counts as missed by everything.
        if (std::isnan(yieldError)) yieldError = std::numeric_limits<double>::infinity();
        if (std::isnan(volError)) volError = std::numeric_limits<double>::infinity();
        m_sumYieldError += yieldError;
        m_sumVolError += volError;
        m_maxYieldError = std::max(m_maxYieldError, yieldError);
        m_maxVolError = std::max(m_maxVolError, volError);
        if (on(Diagnostics)) {
            if (result > 4)
                std::printf("nlopt failed\nt = %10.6f  YieldError  = %10.3f%%  VolatError = %10.3f%%\n", i * dt,
                            100.0 * yieldError, 100.0 * volError);
            if (minimum > 0.0001)
                std::printf("t = %10.6f  YieldError  = %10.3f%%  VolatError = %10.3f%%\n%14s  YldEnvelope = "
                            "%10.3f%%  LocalVolat = %10.3f%%\n%14s  Bounds: [%.3f%%, %.3f%%] and [%.3f%%, %.3f%%]\n",
                            i * dt, 100.0 * yieldError, 100.0 * volError, "", 100.0 * x[0], 100.0 * localVol, "",
                            0.001, 100.0 * upper[0], 100.0 * m_minVol, 200.0 * sigma0);
        }
        m_targetYields[i] = y;
        m_targetVols[i] = v;
    }
    if (on(Diagnostics)) std::fflush(stdout);
    m_fitNotPerfect = !(100.0 * m_maxYieldError <= 0.01 && 100.0 * m_maxVolError <= 0.01);
    if (on(Data) && (on(Diagnostics) || m_fitNotPerfect)) printFitSummary();
    if (on(LatticeYieldCurve)) printLatticeYieldCurve();
}

void BDT::layCashFlows() {
    const int n = m_latticePoints;
    std::fill(m_cashFlows.begin(), m_cashFlows.end(), 0.0);
    m_exerciseCumCoupon.assign(m_exerciseTimes.size(), 0);
    if (m_couponRate == 0.0 || !(m_bondMaturity > 0.0)) return;
    const double coupon = m_couponRate / m_couponFrequency;
    std::vector<double> times;
    if (!m_couponTimes.empty()) {
        for (double t : m_couponTimes)
            if (t > 0.0 && t <= m_bondMaturity) times.push_back(t);
    } else {
        // Coupon times counted back from maturity; each is computed afresh rather than by
        // repeated subtraction, whose rounding could leave a phantom coupon just above time 0.
        const double tiny = 1e-12 * std::max(1.0, m_bondMaturity);
        for (int k = 0;; ++k) {
            const double t = m_bondMaturity - static_cast<double>(k) / m_couponFrequency;
            if (!(t > tiny)) break;
            times.push_back(t);
        }
    }
    for (double t : times) {
        const int step = stepOf(t, m_dt, n);
        m_cashFlows[step] += coupon;
        // A step holds a coupon and an exercise in date order: an exercise dated before the coupon
        // takes the bond with it, one on or after the coupon date without it.
        for (std::size_t k = 0; k < m_exerciseTimes.size(); ++k)
            if (m_exerciseSteps[k] == step && m_exerciseTimes[k] < t) m_exerciseCumCoupon[k] = 1;
    }
}

double BDT::exerciseValue(double bond, double strike) const {
    switch (m_optionType) {
    case 0:
    case 3: return -std::max(strike - bond, 0.0);
    case 1: return std::max(bond - strike, 0.0);
    case 2: return std::max(strike - bond, 0.0) - std::max(bond - strike, 0.0);
    default: return 0.0;
    }
}

void BDT::value() {
    const int n = m_latticePoints;
    const double dt = m_dt;
    const double p = kUpProbability;
    const bool embedded = m_embeddedOptions;
    const bool showLattice = on(Lattice);
    const double* cf = m_cashFlows.data();

    // Step n: the redemption, with the option's payoff when it may be exercised there.
    {
        double* bond = m_bond[n & 1].data();
        double* option = m_option[n & 1].data();
        double* rates = m_rates[n & 1].data();
        char* marks = m_marks[n & 1].data();
        const int at = m_exerciseAt[n];
        if (at >= 0) m_currentStrike = m_strikes[at];
        const double redemption = m_redemptionValue + (at >= 0 && m_exerciseCumCoupon[at] ? cf[n] : 0.0);
        const double payoff = embedded ? m_redemptionValue
                              : at >= 0 ? exerciseValue(redemption, m_strikes[at])
                                        : 0.0;
        for (int j = 0; j <= n; ++j) {
            bond[j] = m_redemptionValue;
            option[j] = payoff;
            rates[j] = 0.0;
            marks[j] = ' ';
        }
        if (n == 2) {
            // A two-step lattice: the sensitivities of an expiry at step 2 read the last step.
            m_row2[0].assign(option, option + 3);
            m_row2[1].assign(bond, bond + 3);
            m_row2[2].assign(rates, rates + 3);
        }
        if (showLattice) {
            std::printf("%25s L a t t i c e\n\n", "");
            printLatticeStep(n, rates, bond, option, marks);
        }
    }

    for (int s = n - 1; s >= 0; --s) {
        const double* nextBond = m_bond[(s + 1) & 1].data();
        const double* nextOption = m_option[(s + 1) & 1].data();
        double* bond = m_bond[s & 1].data();
        double* option = m_option[s & 1].data();
        double* rates = m_rates[s & 1].data();
        char* marks = m_marks[s & 1].data();
        const int at = m_exerciseAt[s];
        if (at >= 0) m_currentStrike = m_strikes[at];
        if (s == 3) m_optionStep4Node2 = nextOption[2];
        const bool exercise = !embedded && s >= m_firstExerciseStep && at >= 0;
        const double attached = exercise && m_exerciseCumCoupon[at] ? cf[s] : 0.0;
        const double flow = cf[s + 1];
        const double kInverse = 1.0 / m_ratios[s];
        double rate = m_topRates[s];
        for (int j = 0; j <= s; ++j, rate *= kInverse) rates[j] = rate + m_treeSpread;
        if (showLattice) {
            std::printf("step %i: snew =(O) %f", s, m_topRates[s]);
            for (int j = 1; j <= s; ++j) std::printf(",(O) %f", rates[j] - m_treeSpread);
            for (int j = 0; j <= s; ++j) std::printf(",(N) %f", rates[j]);
            std::printf("\nstep %i: bnew = ", s);
        }
        double continuation = 0.0;
        for (int j = 0; j <= s; ++j) {
            const double discount = 1.0 / (1.0 + (rates[j] + m_spreadAbove) * dt);
            bond[j] = (p * nextBond[j] + (1.0 - p) * nextBond[j + 1] + flow) * discount;
            continuation = (p * nextOption[j] + (1.0 - p) * nextOption[j + 1] + (embedded ? flow : 0.0)) * discount;
            double v = continuation;
            char mark = ' ';
            if (exercise) {
                // The holder exercises only when it pays: calls at the larger, puts (valued
                // negative) at the smaller of exercise and continuation.
                const double e = exerciseValue(bond[j] + attached, m_currentStrike);
                const bool take = m_optionType == 1                        ? e > continuation
                                  : m_optionType == 0 || m_optionType == 3 ? e < continuation
                                                                           : true;
                if (take) {
                    v = e;
                    mark = 'E';
                }
            }
            option[j] = v;
            marks[j] = mark;
            if (showLattice) std::printf("%f,", bond[j]);
        }
        if (showLattice) {
            if (exercise)
                std::printf("\n!Option on this level, option type=%i, expiry time=%f, strike=%f", m_optionType,
                            m_exerciseTimes[at], m_currentStrike);
            std::printf("\n%8s %10s %11s %9s %9s %9s %9s\n", "snew(O)", "snew(N)", "bnew", "flows", "vnew", "liveval",
                        "nodechar");
            for (int j = 0; j <= s; ++j)
                std::printf("%6.6f  %6.6f  %6.6f  %6.6f  %6.6f  %6.6f  %9c\n", rates[j] - m_treeSpread, rates[j],
                            bond[j], flow, option[j], continuation, marks[j]);
            printLatticeStep(s, rates, bond, option, marks);
        }
        if (s == 1 || s == 2) {
            std::vector<double>* row = s == 1 ? m_row1 : m_row2;
            row[0].assign(option, option + s + 1);
            row[1].assign(bond, bond + s + 1);
            row[2].assign(rates, rates + s + 1);
        }
    }
    if (showLattice) {
        printLatticeStep(0, m_rates[0].data(), m_bond[0].data(), m_option[0].data(), m_marks[0].data());
        std::fflush(stdout);
    }

    const double root = m_option[0][0];
    const double straight = m_bond[0][0];
    // The cash flow of step 0 is paid before the bond is valued: it belongs to neither value.
    m_optionFreePrice = straight;
    m_optionPrice = root;
    m_price = straight - root;

    Sensitivities& z = m_sens;
    z = Sensitivities();
    z.count = embedded ? 0 : m_expiryStep;
    z.value = root + cf[0];
    z.straight = cf[0] + straight;
    const double V = z.value;
    if (z.count >= 1) {
        const std::vector<double>*r = m_row1;
        if (!embedded) z.delta = (r[0][0] - r[0][1]) / (r[1][0] - r[1][1]);
        z.duration = -(r[0][0] - r[0][1]) / V / (r[2][0] - r[2][1]);
    }
    if (z.count >= 2) {
        const std::vector<double>* r = m_row2;
        if (!embedded) {
            z.delta2 = (r[0][0] - r[0][2]) / (r[1][0] - r[1][2]);
            z.gamma = ((r[0][0] - r[0][1]) / (r[1][0] - r[1][1]) - (r[0][1] - r[0][2]) / (r[1][1] - r[1][2])) /
                      (0.5 * (r[1][0] - r[1][2]));
        }
        z.duration2 = -(r[0][0] - r[0][2]) / V / (r[2][0] - r[2][2]);
        z.theta = (cf[2] + r[0][1] - V) / (2.0 * dt);
    }
    if (z.count >= 4) z.theta2 = (cf[4] + m_optionStep4Node2 - root) / (4.0 * dt);
    if (on(Results)) printValuation();
}

} // namespace kez
