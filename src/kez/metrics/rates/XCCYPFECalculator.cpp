/*
 * Measures the risk of a cross-currency swap by revaluing it under simulated curves and FX rates
 * at a future horizon. Single-horizon figures start from simulate, which returns one unshocked
 * value and a vector of scenario values; helpers in swapexposure reduce these to a number. VaR and
 * ES need both parts, while PFE and EE read the scenario values alone. Curve variants repeat the
 * single-horizon method over the configured horizons, and CVA weights the EE profile by default
 * probability and discount factor. Draws are seeded by scenario index, so repeated calls with the
 * same inputs see the same scenarios.
 */
#include "kez/metrics/rates/XCCYPFECalculator.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"

#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

namespace {

double xccyPFECalculatorRate(const boost::shared_ptr<YieldCurve>& curve, double T) {
    // The negated comparison also catches a NaN T. A leg without a discount curve gets a flat 3%
    // rate instead of an error.
    if (!curve || !(T > 0.0)) return 0.03;
    return curve->InterpolatedValue(T);
}

} // namespace

XCCYPFECalculator::XCCYPFECalculator() : XCCYPFECalculator(PFEConfig()) {}

XCCYPFECalculator::XCCYPFECalculator(const PFEConfig& config) : config_(config), generator_(config, config.rate_model) {
    // The returned level is dropped; the call is made for its exception on a bad configured level.
    checkedConfidence(config_.confidence_level, config_.confidence_level, "confidence_level");
    if (config_.num_simulations < 0)
        throw std::invalid_argument("XCCYPFECalculator: num_simulations must not be negative, got " +
                                    std::to_string(config_.num_simulations));
    // Written as a negated >= because every comparison with NaN is false, so NaN is rejected along
    // with negative values.
    if (!(config_.fx_volatility >= 0.0))
        throw std::invalid_argument("XCCYPFECalculator: fx_volatility must be a non-negative number");
}

// With spot 1.10, sigma 0.10, T 1, rates 0.05 and 0.03 and z 0, the exponent is 0.02 - 0.005 =
// 0.015 and the result is about 1.1166. A zero draw therefore still moves the rate by its drift.
double XCCYPFECalculator::scenarioFx(double spot, double sigma, double T, double rBase, double rTerm, double z) {
    if (!(T > 0.0)) return spot;
    return spot * std::exp(z * sigma * std::sqrt(T) + (rBase - rTerm - 0.5 * sigma * sigma) * T);
}

double XCCYPFECalculator::scenarioNormal(int scenario) {
    // INT_MAX is refused because the seed below is scenario + 1, which would overflow a signed
    // int.
    if (scenario < 0 || scenario == INT_MAX)
        throw std::runtime_error("Simulation index out of range: " + std::to_string(scenario));
    // A fresh generator per call leaves no state between scenarios, so the number depends on the
    // index alone, whichever worker asks and in whatever order.
    NormalRandomGenerator rng(scenario + 1);
    return rng.next(0.0, 1.0);
}

XCCYPFECalculator::Simulation XCCYPFECalculator::simulate(const XCurrencySwapAdapter& swap, const Date& v,
                                                          const Period& horizon, bool flag) const {
    const auto baseEst = swap.getBaseLegEstimationCurve();
    const auto termEst = swap.getTermLegEstimationCurve();
    if (!baseEst || !termEst) throw std::runtime_error("Base or term leg curve not set for XCCY swap");
    const Date h = v.Advance(horizon.length(), horizon.units());
    const double spot = swap.getFxRate();
    const double T = (h - v) / 365.0;
    // Discount curves serve only the FX drift here; pricing below uses the scenario curves. If
    // both are missing, the two fallback rates cancel and the drift is just -sigma²/2.
    const double rBase = xccyPFECalculatorRate(swap.getBaseLegDiscountCurve(), T);
    const double rTerm = xccyPFECalculatorRate(swap.getTermLegDiscountCurve(), T);
    const double sigma = config_.fx_volatility;

    Simulation sim;
    {
        const auto b0 = generator_.generateUnshockedScenario(baseEst);
        const auto t0 = generator_.generateUnshockedScenario(termEst);
        generator_.generateYieldCurveScenario(baseEst, v, h, 0); // horizon and model checks before any worker
        // Each leg's curve is passed twice, once for estimation and once for discounting. The FX
        // rate includes the drift to the horizon, so losses measured from this base leave that
        // drift out.
        sim.base = swap.calculateNPVWithCurves(b0, b0, t0, t0, scenarioFx(spot, sigma, T, rBase, rTerm, 0.0), flag);
        if (std::isnan(sim.base)) throw std::runtime_error("XCCY swap value on the unshocked scenario is NaN");
    }
    // The outer lambda is a factory that builds a pricer with its own curves and buffers; the
    // pricer it returns then values scenarios by index.
    sim.values = swapexposure::runScenarios(config_.num_simulations, [&]() -> swapexposure::ScenarioPricer {
        // Each worker reads its own copies of the leg curves: their look-up caches are not shared.
        const boost::shared_ptr<YieldCurve> baseLocal = baseEst->Clone(), termLocal = termEst->Clone();
        // The legs' draw-free scenario parts once per worker, each scenario's draws once for both
        // legs: the same curves as scenario by scenario. The checks before the workers made both
        // plans once (the unshocked scenarios), so making them here cannot fail anew.
        using Plan = PcaRateScenarios::ScenarioPlan;
        const auto basePlan = std::make_shared<const Plan>(generator_.scenarioPlan(baseLocal));
        const auto termPlan = std::make_shared<const Plan>(generator_.scenarioPlan(termLocal));
        // Plans are captured by value because the factory's locals are gone once it returns;
        // anything else local to it must be captured the same way. The reference captures reach
        // only simulate's own variables and this object. The draws and rates vectors are buffers
        // reused between scenarios, hence mutable.
        return [&, basePlan, termPlan, root = PcaRateScenarios::horizonRoot(v, h), draws = std::vector<double>(),
                rates = std::vector<double>()](int i) mutable {
            double value;
            try {
                // Must run before both scenarioCurve calls: the legs share these draws, which
                // keeps their rate moves tied together within a scenario.
                generator_.scenarioDraws(i, draws);
                const auto b = generator_.scenarioCurve(*basePlan, draws, root, rates);
                const auto t = generator_.scenarioCurve(*termPlan, draws, root, rates);
                const double fx = scenarioFx(spot, sigma, T, rBase, rTerm, scenarioNormal(i));
                value = swap.calculateNPVWithCurves(b, b, t, t, fx, flag);
            } catch (const std::exception& e) {
                throw std::runtime_error("XCCY scenario " + std::to_string(i) + ": " + e.what());
            }
            // Tested outside the try block, so this message does not get the scenario prefix a
            // second time.
            if (std::isnan(value))
                throw std::runtime_error("XCCY scenario " + std::to_string(i) +
                                         ": value is NaN (check the leg curves' rates)");
            return value;
        };
    });
    return sim;
}

double XCCYPFECalculator::calculateXCCYVaR(const XCurrencySwapAdapter& swap, const Date& v, const Period& horizon,
                                           double confidence, bool flag) const {
    // Resolved before simulating, so an invalid confidence fails without paying for the scenarios.
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    const Simulation sim = simulate(swap, v, horizon, flag);
    // The losses are prepared for the tail at c, so both calls have to receive the same level.
    return swapexposure::valueAtRisk(swapexposure::tailSortedLosses(sim.base, sim.values, c), c);
}

double XCCYPFECalculator::calculateXCCYES(const XCurrencySwapAdapter& swap, const Date& v, const Period& horizon,
                                          double confidence, bool flag) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    const Simulation sim = simulate(swap, v, horizon, flag);
    return swapexposure::expectedShortfall(swapexposure::tailSortedLosses(sim.base, sim.values, c), c);
}

double XCCYPFECalculator::calculateXCCYPFE(const XCurrencySwapAdapter& swap, const Date& v, const Period& horizon,
                                           double confidence, bool flag) const {
    return swapexposure::potentialFutureExposure(
        simulate(swap, v, horizon, flag).values,
        swapexposure::resolveConfidence(confidence, config_.confidence_level));
}

double XCCYPFECalculator::calculateXCCYEE(const XCurrencySwapAdapter& swap, const Date& v, const Period& horizon,
                                          bool flag) const {
    return swapexposure::expectedExposure(simulate(swap, v, horizon, flag).values);
}

std::map<Period, double> XCCYPFECalculator::calculateXCCYVaRCurve(const XCurrencySwapAdapter& swap, const Date& v,
                                                                  double confidence, bool flag) const {
    // Resolved once, up front, so a bad level fails here and not inside a horizon. The resolved
    // level passes unchanged through the second resolution in calculateXCCYVaR. Each horizon runs
    // a full simulation: 10 horizons with 1,000 scenarios mean 10,000 scenario pricings.
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return calculateXCCYVaR(swap, v, p, c, flag); });
}

std::map<Period, double> XCCYPFECalculator::calculateXCCYESCurve(const XCurrencySwapAdapter& swap, const Date& v,
                                                                 double confidence, bool flag) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return calculateXCCYES(swap, v, p, c, flag); });
}

std::map<Period, double> XCCYPFECalculator::calculateXCCYPFECurve(const XCurrencySwapAdapter& swap, const Date& v,
                                                                  double confidence, bool flag) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return calculateXCCYPFE(swap, v, p, c, flag); });
}

std::map<Period, double> XCCYPFECalculator::calculateXCCYEECurve(const XCurrencySwapAdapter& swap, const Date& v,
                                                                 bool flag) const {
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return calculateXCCYEE(swap, v, p, flag); });
}

double XCCYPFECalculator::calculateXCCYCVA(const XCurrencySwapAdapter& swap, const Date& v,
                                           const boost::shared_ptr<CreditCurve>& creditCurve, double recoveryRate,
                                           bool flag) const {
    // Comes before every other check, so without a credit curve nothing is validated or simulated.
    if (!creditCurve) return 0.0;
    auto disc = swap.getTermLegDiscountCurve();
    if (!disc) disc = swap.getTermLegEstimationCurve();
    if (!disc) throw std::runtime_error("Discount curve not set for XCCY swap (required for CVA discounting)");
    // Checked ahead of the profile, which is the expensive step.
    if (std::isnan(recoveryRate)) throw std::invalid_argument("calculateXCCYCVA: recovery rate is NaN");
    const double lgd = 1.0 - recoveryRate;
    const std::map<Period, double> profile = calculateXCCYEECurve(swap, v, flag);
    Date prev = v;
    double cva = 0.0;
    // Walks the configured list, not the map, since prev must follow the configured order. The
    // periods join up without overlap only if the horizons ascend.
    for (const Period& p : config_.horizons) {
        const Date d = v.Advance(p.length(), p.units());
        const auto it = profile.find(p);
        // A horizon missing from the profile is simulated again so that its failure is reported.
        const double ee = it != profile.end() ? it->second : calculateXCCYEE(swap, v, p, flag);
        // A horizon repeating the previous date has an empty period and adds nothing.
        const double pd = prev < d ? creditCurve->DefaultProbability(prev, d) : 0.0;
        const double df = disc->DiscountFactor(v, d);
        if (std::isnan(pd) || std::isnan(df))
            throw std::runtime_error("XCCY CVA: NaN default probability or discount factor at " + p.text());
        // Exposure and discounting are taken at the period's end. A default probability of 0.02,
        // recovery 0.4, EE 1,000,000 and discount factor 0.95 add 0.02 * 0.6 * 1,000,000 * 0.95 =
        // 11,400.
        cva += pd * lgd * ee * df;
        prev = d;
    }
    return cva;
}

} // namespace metrics
} // namespace kez
