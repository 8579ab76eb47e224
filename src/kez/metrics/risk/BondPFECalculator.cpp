/*
 * Measures counterparty exposure of bonds and bond futures by revaluing them on simulated rate
 * curves at a future date. The single-horizon methods pick a curve, get one value per scenario
 * from scenarioValues and reduce them to a quantile (PFE) or a mean (EE) of the positive parts.
 * The curve methods repeat this over the configured horizons and leave out those that fail.
 * calculateBondCVA combines the expected exposures with default probabilities and discount
 * factors, and there a failure ends the whole calculation.
 */
#include "kez/metrics/risk/BondPFECalculator.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

// The result may hold fewer entries than there are horizons, or none, so callers must look a
// horizon up and not assume it is present.
template <class Point>
std::map<Period, double> bondPFECalculatorCurveForm(const std::vector<Period>& horizons, Point point) {
    std::map<Period, double> out;
    for (const Period& p : horizons) {
        // A repeated horizon is not simulated again once it has a value; one that failed before is
        // tried again.
        if (out.count(p)) continue;
        try {
            // The right side of the assignment is evaluated first (since C++17), so a point that
            // throws leaves no zero entry behind.
            out[p] = point(p);
        } catch (const std::exception&) {
            // A horizon that cannot be valued is left out; the others still are.
        }
    }
    return out;
}

} // namespace

BondPFECalculator::BondPFECalculator() : BondPFECalculator(PFEConfig()) {}

// Both members are built from the parameter and not from each other, so their order of declaration
// does not matter.
BondPFECalculator::BondPFECalculator(const PFEConfig& config)
    : config_(config), scenarios_(deriveBondVaRConfig(config)) {}

double BondPFECalculator::resolveConfidence(double confidence) const {
    return checkedConfidence(confidence, config_.confidence_level);
}

std::vector<double> BondPFECalculator::scenarioValues(const RateInstrument& position,
                                                      const boost::shared_ptr<YieldCurve>& curve,
                                                      const Date& valuationDate, const Period& horizon,
                                                      const char* preflightMessage) const {
    // One date is requested, so only the first entry of the result is used; it holds the values of
    // the scenarios at that date and is moved out to avoid a copy.
    const Date d = valuationDate.Advance(horizon.length(), horizon.units());
    auto sv = scenarios_.simulateValues(position, curve, valuationDate, {d}, preflightMessage);
    return std::move(sv.values.front());
}

double BondPFECalculator::exposureQuantile(const std::vector<double>& values, double confidence) {
    // Called for its check alone, and the result is dropped. The level serves as its own fallback,
    // because no configured level is at hand here.
    checkedConfidence(confidence, confidence);
    std::vector<double> e;
    e.reserve(values.size());
    // Negative values become 0 but stay in the sample. Removing them would shift the quantile
    // upwards.
    for (double v : values) e.push_back(std::max(v, 0.0));
    std::sort(e.begin(), e.end());
    const std::size_t m = e.size();
    if (m == 0) return 0.0;
    if (m == 1) return e[0];
    // Interpolates between neighbouring order statistics. Values -5, 10, 20, 30, 40 at 0.9 become
    // 0, 10, 20, 30, 40; t is 3.6, k is 3, f is 0.6, and the result is 0.4 * 30 + 0.6 * 40 = 36.
    const double t = static_cast<double>(m - 1) * confidence;
    const std::size_t k = static_cast<std::size_t>(std::floor(t));
    // At a confidence of 1, k is already the last index and e[k + 1] would lie past the end, so
    // the largest value is returned instead.
    if (k < m - 1) {
        const double f = t - static_cast<double>(k);
        return (1.0 - f) * e[k] + f * e[k + 1];
    }
    return e[m - 1];
}

double BondPFECalculator::expectedExposure(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    double sum = 0.0;
    // Each value is floored before summing, so losses do not offset gains: -10, 10, 20 and 30 give
    // 60 / 4 = 15, where a plain mean would give 12.5.
    for (double v : values) sum += std::max(v, 0.0);
    return sum / static_cast<double>(values.size());
}

double BondPFECalculator::cvaTerm(double defaultProbability, double recoveryRate, double ee, double discountFactor) {
    // Groups the factors as the sum in calculateBondCVA does; another grouping can change the last
    // digits.
    return ((defaultProbability * (1.0 - recoveryRate)) * ee) * discountFactor;
}

double BondPFECalculator::calculateBondPFE(const RateInstrument& bond, const Date& valuationDate,
                                           const Period& horizon, double confidence) const {
    const double c = resolveConfidence(confidence);
    const auto curve = bond.getCurveForRateScenarios();
    if (!curve) throw std::runtime_error("Benchmark and valuation curves not set for bond PFE");
    return exposureQuantile(
        scenarioValues(bond, curve, valuationDate, horizon,
                       "Bond PFE: PCA scenario preflight failed (use getCurveForRateScenarios / benchmark with "
                       "pillars): "),
        c);
}

double BondPFECalculator::calculateBondFuturePFE(const RateInstrument& future, const Date& valuationDate,
                                                 const Period& horizon, double confidence) const {
    const double c = resolveConfidence(confidence);
    // A future is simulated from its valuation curve, whereas a bond uses the curve it names for
    // rate scenarios. No preflight message is passed here.
    const auto curve = future.getValuationCurve();
    if (!curve) throw std::runtime_error("Valuation curve not set for bond future");
    return exposureQuantile(scenarioValues(future, curve, valuationDate, horizon, nullptr), c);
}

double BondPFECalculator::calculateBondEE(const RateInstrument& bond, const Date& valuationDate,
                                          const Period& horizon) const {
    const auto curve = bond.getCurveForRateScenarios();
    if (!curve) throw std::runtime_error("Benchmark and valuation curves not set for bond EE");
    return expectedExposure(scenarioValues(
        bond, curve, valuationDate, horizon,
        "Bond EE: PCA scenario preflight failed (use benchmark curve with rate pillars): "));
}

std::map<Period, double> BondPFECalculator::calculateBondPFECurve(const RateInstrument& bond,
                                                                  const Date& valuationDate,
                                                                  double confidence) const {
    // Resolved before the loop, because an exception thrown inside it would be swallowed at each
    // horizon and end as an empty map instead of reaching the caller.
    const double c = resolveConfidence(confidence);
    return bondPFECalculatorCurveForm(config_.horizons, [&](const Period& p) {
        return calculateBondPFE(bond, valuationDate, p, c);
    });
}

std::map<Period, double> BondPFECalculator::calculateBondFuturePFECurve(const RateInstrument& future,
                                                                        const Date& valuationDate,
                                                                        double confidence) const {
    const double c = resolveConfidence(confidence);
    return bondPFECalculatorCurveForm(config_.horizons, [&](const Period& p) {
        return calculateBondFuturePFE(future, valuationDate, p, c);
    });
}

std::map<Period, double> BondPFECalculator::calculateBondEECurve(const RateInstrument& bond,
                                                                 const Date& valuationDate) const {
    // A bond without a scenario curve fails at each horizon, so the result is an empty map and not
    // an exception.
    return bondPFECalculatorCurveForm(config_.horizons,
                                      [&](const Period& p) { return calculateBondEE(bond, valuationDate, p); });
}

double BondPFECalculator::calculateBondCVA(const RateInstrument& bond, const Date& valuationDate,
                                           const boost::shared_ptr<CreditCurve>& creditCurve, double recoveryRate,
                                           const CVAConfig& config) const {
    if (!creditCurve) return 0.0;
    const auto disc = bond.getValuationCurve();
    if (!disc) throw std::runtime_error("Valuation curve not set for bond (required for CVA discounting)");
    // Written as a negated range test so that NaN is rejected too.
    if (!(recoveryRate >= 0.0 && recoveryRate <= 1.0))
        throw std::runtime_error("CVA recovery rate must lie in [0, 1], got " + std::to_string(recoveryRate));
    // Marginal default probabilities need the grid in date order; a repeated date adds nothing.
    std::vector<std::pair<Date, Period>> grid;
    for (const Period& p : config.time_grid.empty() ? config_.horizons : config.time_grid)
        grid.emplace_back(valuationDate.Advance(p.length(), p.units()), p);
    // unique below compares only neighbours, so equal dates must be adjacent. The stable sort
    // keeps their listed order: of 12M and 1Y falling on one date, the one listed first stays.
    std::stable_sort(grid.begin(), grid.end(),
                     [](const std::pair<Date, Period>& a, const std::pair<Date, Period>& b) {
                         return a.first.SerialNumber() < b.first.SerialNumber();
                     });
    grid.erase(std::unique(grid.begin(), grid.end(),
                           [](const std::pair<Date, Period>& a, const std::pair<Date, Period>& b) {
                               return a.first.SerialNumber() == b.first.SerialNumber();
                           }),
               grid.end());
    if (grid.empty()) return 0.0;

    const double lgd = 1.0 - recoveryRate;
    Date prev = valuationDate;
    double cva = 0.0;
    for (const auto& point : grid) {
        const Date& d = point.first;
        // A failed exposure or discount factor fails the CVA: a guessed 0 or 1 would misstate it.
        const double ee = calculateBondEE(bond, valuationDate, point.second);
        // This is the default probability between the previous grid date and this one, not since
        // the valuation date. A grid date not after the previous one adds 0.
        const double pd = prev.SerialNumber() < d.SerialNumber() ? creditCurve->DefaultProbability(prev, d) : 0.0;
        const double df = disc->DiscountFactor(valuationDate, d);
        if (std::isnan(pd) || std::isnan(df))
            throw std::runtime_error("CVA: NaN default probability or discount factor at " + point.second.text());
        // The exposure at the end of the interval stands for the whole interval. A probability of
        // 0.02, a loss of 0.6, an exposure of 1,000 and a factor of 0.95 add 11.4.
        cva += ((pd * lgd) * ee) * df;
        // Makes the intervals adjoin; without this step each term would count the earlier default
        // probability again.
        prev = d;
    }
    return cva;
}

} // namespace metrics
} // namespace kez
