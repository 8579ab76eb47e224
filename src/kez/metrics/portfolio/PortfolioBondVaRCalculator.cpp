/*
 * Turns simulated values of a bond list into one loss quantile per horizon. Each horizon becomes a
 * Simulation from runAt, the PortfolioBondScenarios constructor works through all of them on one
 * set-up, and varOf turns a run's values into losses and takes the quantile. A horizon's own
 * failure travels inside its run and surfaces in varOf, while a set-up failure concerns every
 * horizon at once. The curve and record forms are both derived from the by-horizon results, and
 * the last two methods spell out a single scenario apart from that path.
 */
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/Figures.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

PortfolioBondVaRCalculator::PortfolioBondVaRCalculator() : PortfolioBondVaRCalculator(PortfolioVaRConfig()) {}

PortfolioBondVaRCalculator::PortfolioBondVaRCalculator(const PortfolioVaRConfig& config) : config_(config) {
    // Checked first, so that the scenario calculator is only ever derived from settings that
    // passed.
    checkPortfolioRiskSettings(config_.confidence_level, config_.num_simulations, "PortfolioVaRConfig");
    scenarios_.reset(new BondVaRCalculator(deriveBondVaRConfig(config_)));
}

double PortfolioBondVaRCalculator::lossQuantile(std::vector<double>& losses, double confidence) {
    // The floor applies when even the quantile loss is a gain: losses of -5, -3 and -1 at 0.95
    // interpolate at position 1.9 to -1.2, which is returned as 0.
    return std::max(0.0, portfolioSampleQuantile(losses, confidence));
}

PortfolioBondScenarios::Simulation PortfolioBondVaRCalculator::runAt(const Date& valuationDate,
                                                                     const Period& horizon) const {
    PortfolioBondScenarios::Simulation run;
    run.n = config_.num_simulations;
    run.valuationDate = valuationDate;
    run.combine = PortfolioBondScenarios::Combine::Sum;
    // An exception here is stored, not thrown, so one horizon that cannot be dated does not stop
    // the others; varOf raises it again later.
    try {
        run.horizonDate = valuationDate.Advance(horizon.length(), horizon.units());
    } catch (...) {
        run.error = std::current_exception();
    }
    return run;
}

// Overwrites the run's values with losses and then reorders them, so call it once per run: a
// second call would turn the losses back into values. With a base of 100, a scenario value of 97
// becomes a loss of 3 and one of 104 a loss of -4.
double PortfolioBondVaRCalculator::varOf(double base, PortfolioBondScenarios::Simulation& run) const {
    if (run.error) std::rethrow_exception(run.error);
    std::vector<double>& losses = run.values;
    for (double& v : losses) v = base - v;
    return lossQuantile(losses, config_.confidence_level);
}

double PortfolioBondVaRCalculator::calculatePortfolioVaR(const BondAdapterList& bonds, const Date& valuationDate,
                                                         const Period& horizon) const {
    // Returns before the horizon is advanced, so with an empty list even a horizon that cannot be
    // dated gives 0.
    if (bonds.empty()) return 0.0;
    // The set-up's failures come first, then the horizon's: the order of set-up then scenarios.
    std::vector<PortfolioBondScenarios::Simulation> runs(1, runAt(valuationDate, horizon));
    // The constructor fills runs, so runs[0] is only meaningful after this line. The object itself
    // is needed afterwards just for baseValue, which survives the release of the set-up.
    const PortfolioBondScenarios scenarios(*scenarios_, bonds, runs);
    return varOf(scenarios.baseValue(), runs[0]);
}

std::vector<PortfolioBondVaRCalculator::HorizonResult>
PortfolioBondVaRCalculator::calculatePortfolioVaRByHorizon(const BondAdapterList& bonds,
                                                           const Date& valuationDate) const {
    return calculatePortfolioVaRByHorizon(bonds, valuationDate, config_.horizons);
}

std::vector<PortfolioBondVaRCalculator::HorizonResult>
PortfolioBondVaRCalculator::calculatePortfolioVaRByHorizon(const BondAdapterList& bonds, const Date& valuationDate,
                                                           const std::vector<Period>& horizons) const {
    std::vector<PortfolioBondScenarios::Simulation> runs;
    runs.reserve(horizons.size());
    // Keeps runs[h] matched to horizons[h], which the loop below relies on. Repeated horizons each
    // get their own run and are merged only afterwards.
    for (const Period& horizon : horizons) runs.push_back(runAt(valuationDate, horizon));
    std::unique_ptr<PortfolioBondScenarios> scenarios;
    std::string setupError;
    if (!bonds.empty()) {
        try {
            scenarios.reset(new PortfolioBondScenarios(*scenarios_, bonds, runs));
        } catch (const std::exception& e) {
            // Kept as text because the same failure is reported for every horizon.
            setupError = e.what();
        }
    }
    // The map puts the results in Period order, whatever the order of the input.
    std::map<Period, HorizonResult> merged;
    for (std::size_t h = 0; h < horizons.size(); ++h) {
        const Period& horizon = horizons[h];
        HorizonResult r;
        r.horizon = horizon;
        if (!setupError.empty()) {
            // With an empty bond list neither branch is taken, so each horizon keeps the value 0
            // and no error.
            r.error = setupError;
        } else if (scenarios) {
            try {
                r.value = varOf(scenarios->baseValue(), runs[h]);
            } catch (const std::exception& e) {
                r.error = e.what();
            }
        }
        // When varOf throws, the value is still its initial 0, which would read as a horizon
        // without risk; NaN rules that out.
        if (r.failed()) r.value = std::numeric_limits<double>::quiet_NaN();
        auto it = merged.find(horizon);
        if (it == merged.end()) {
            merged.emplace(horizon, r);
        } else {
            // A map key cannot change once inserted, so the label is taken from it to keep key and
            // result in agreement. The later result replaces the earlier one even when the later
            // one failed.
            r.horizon = it->first;
            it->second = r;
        }
    }
    std::vector<HorizonResult> out;
    out.reserve(merged.size());
    for (const auto& e : merged) out.push_back(e.second);
    return out;
}

std::map<Period, double> PortfolioBondVaRCalculator::calculatePortfolioVaRCurve(const BondAdapterList& bonds,
                                                                               const Date& valuationDate) const {
    std::map<Period, double> out;
    // A failed horizon is left out, so callers must treat a missing key as having no figure, not
    // as zero. The horizons are already distinct here, so emplace drops none.
    for (const HorizonResult& r : calculatePortfolioVaRByHorizon(bonds, valuationDate))
        if (!r.failed()) out.emplace(r.horizon, r.value);
    return out;
}

std::vector<MetricResult> PortfolioBondVaRCalculator::toRecords(const std::vector<HorizonResult>& results) {
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.reserve(results.size());
    // The callable refers to an element of results, not to a loop copy, so it stays valid for the
    // whole function.
    for (const HorizonResult& r : results)
        figures.add(
            portfolioRiskRecord(Metric::PORTFOLIO_VAR, "Portfolio VaR at " + r.horizon.text(), r.horizon.text()),
            [&r] { return portfolioRiskValue(r.value, r.error); });
    return out;
}

std::vector<MetricResult> PortfolioBondVaRCalculator::calculatePortfolioVaRRecords(const BondAdapterList& bonds,
                                                                                   const Date& valuationDate) const {
    std::vector<MetricResult> records = toRecords(calculatePortfolioVaRByHorizon(bonds, valuationDate));
    // Done as a separate step because toRecords sees only the results and has no bonds to read a
    // currency from.
    stampPortfolioCurrency(records, bonds);
    return records;
}

std::vector<boost::shared_ptr<YieldCurve>>
PortfolioBondVaRCalculator::generateScenarioCurves(const BondAdapterList& bonds, const Date& valuationDate,
                                                   const Date& horizonDate, std::int32_t k) const {
    std::vector<boost::shared_ptr<YieldCurve>> curves;
    curves.reserve(bonds.size());
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        if (!bonds[i]) throw std::runtime_error("Null bond at index " + std::to_string(i));
        const boost::shared_ptr<YieldCurve> base = bonds[i]->getValuationCurve();
        if (!base) throw std::runtime_error("Valuation curve not set for bond " + std::to_string(i));
        // Every bond gets the same k and therefore the same draws; varying it would break the
        // correlation between positions. Curve i belongs to bond i, the pairing
        // calculatePortfolioValue expects.
        curves.push_back(scenarios_->generateYieldCurveScenario(base, valuationDate, horizonDate, k));
    }
    return curves;
}

double PortfolioBondVaRCalculator::calculatePortfolioValue(const BondAdapterList& bonds,
                                                           const std::vector<boost::shared_ptr<YieldCurve>>& curves,
                                                           const Date& horizonDate) const {
    // The loop indexes curves by bond, so a shorter list would be read past its end.
    if (curves.size() != bonds.size()) throw std::runtime_error("Bonds and scenario curves size mismatch");
    double total = 0.0;
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        if (!bonds[i]) throw std::runtime_error("Null bond at index " + std::to_string(i));
        const double price = scenarios_->calculateBondValuePublic(*bonds[i], curves[i], horizonDate);
        // A single NaN or infinity would spoil the whole sum without showing which bond caused it.
        if (!std::isfinite(price))
            throw std::runtime_error("Bond " + std::to_string(i) + " has no value on its scenario curve");
        total += price; // calculateBondValuePublic carries the position's sign
    }
    return total;
}

} // namespace metrics
} // namespace kez
