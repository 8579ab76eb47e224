/*
 * Computes a high quantile of simulated bond exposure for each horizon and netting set, and turns
 * the outcomes into metric records. Bonds are split into groups once, then each horizon and group
 * goes through pfe, which simulates one total per scenario and takes the quantile of those totals.
 * The settings and the generator are held by the object and read by each run, so netting sets and
 * the netting switch must be set before calculating.
 */
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"

#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/Figures.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// The scenario generator of the PFE: the bond VaR defaults with the caller's PCA block.
BondVaRConfig portfolioBondPFEGenerator(const PCAConfig& pca) {
    BondVaRConfig config;
    static_cast<PCAConfig&>(config) = pca;
    config.rate_model = 1;
    // Not the number of scenarios behind a figure: pfe hands num_simulations_ to simulate.
    config.num_simulations = 1;
    return config;
}

} // namespace

PortfolioBondPFECalculator::PortfolioBondPFECalculator() : PortfolioBondPFECalculator(PCAConfig(), 0.95, 10000) {}

PortfolioBondPFECalculator::PortfolioBondPFECalculator(const PCAConfig& pca, double confidenceLevel,
                                                       std::int32_t numSimulations)
    : confidence_level_(confidenceLevel), num_simulations_(numSimulations),
      scenarios_(portfolioBondPFEGenerator(pca)) {
    // Zero simulations pass this check; simulate then returns no totals and the PFE is 0.
    checkPortfolioRiskSettings(confidenceLevel, numSimulations, "PortfolioBondPFECalculator");
}

std::map<std::string, BondAdapterList> PortfolioBondPFECalculator::groupByNettingSet(const BondAdapterList& bonds) const {
    // The qualifier is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function.
    return metrics::groupByNettingSet(netting_sets_, bonds);
}

double PortfolioBondPFECalculator::exposureQuantile(std::vector<double>& totals, double confidence) {
    // Interpolates at position (n - 1) * confidence of the sorted totals: for 0, 0, 10, 20, 40 at
    // 0.9 the position is 3.6, giving 0.4 * 20 + 0.6 * 40 = 32.
    return portfolioSampleQuantile(totals, confidence);
}

double PortfolioBondPFECalculator::pfe(const BondAdapterList& group, const Date& valuationDate,
                                       const Date& horizonDate, bool netted) const {
    if (group.empty()) return 0.0;
    // The set-up prices every bond on its unshocked curve, and is repeated for each horizon and
    // group.
    const PortfolioBondScenarios scenarios(scenarios_, group);
    // Amounts of 100 and -60 in one scenario give 40 netted and 100 gross.
    std::vector<double> totals =
        scenarios.simulate(num_simulations_, valuationDate, horizonDate,
                           netted ? PortfolioBondScenarios::Combine::NettedExposure
                                  : PortfolioBondScenarios::Combine::GrossExposure);
    return exposureQuantile(totals, confidence_level_);
}

double PortfolioBondPFECalculator::calculateNettingSetPFE(const BondAdapterList& group, const Date& valuationDate,
                                                          const Date& horizonDate) const {
    return pfe(group, valuationDate, horizonDate, true);
}

double PortfolioBondPFECalculator::calculateGroupPFE(const BondAdapterList& group, const std::string& nettingSetId,
                                                     const Date& valuationDate, const Date& horizonDate) const {
    // The id alone decides: a group called "DEFAULT" is gross even with netting on.
    return pfe(group, valuationDate, horizonDate, netting_enabled_ && nettingSetId != "DEFAULT");
}

std::vector<PortfolioBondPFECalculator::HorizonResult>
PortfolioBondPFECalculator::calculatePFEByHorizon(const BondAdapterList& bonds, const Date& valuationDate,
                                                  const std::vector<Period>& horizons) const {
    std::map<std::string, BondAdapterList> groups;
    // Grouping sits outside the try below, so a failure here ends the whole call. With netting off
    // an empty book still yields a "DEFAULT" result of 0 per horizon.
    if (netting_enabled_) groups = groupByNettingSet(bonds);
    else groups["DEFAULT"] = bonds;
    std::vector<HorizonResult> out;
    for (const Period& horizon : horizons) {
        for (const auto& group : groups) {
            HorizonResult r;
            r.horizon = horizon;
            r.netting_set = group.first;
            try {
                // Advanced inside the try, so a horizon that cannot be applied fails its own
                // results and the other horizons still run.
                const Date horizonDate = valuationDate.Advance(horizon.length(), horizon.units());
                r.value = calculateGroupPFE(group.second, group.first, valuationDate, horizonDate);
            } catch (const std::exception& e) {
                r.error = e.what();
                r.value = std::numeric_limits<double>::quiet_NaN();
            }
            out.push_back(r);
        }
    }
    return out;
}

std::vector<MetricResult> PortfolioBondPFECalculator::toRecords(const std::vector<HorizonResult>& results) {
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.reserve(results.size());
    for (const HorizonResult& r : results) {
        const std::string horizon = r.horizon.text();
        figures.add(portfolioRiskRecord(Metric::PORTFOLIO_PFE,
                                        "Portfolio PFE at " + horizon + " (Netting Set: " + r.netting_set + ")",
                                        horizon + "|" + r.netting_set),
                    [&r] { return portfolioRiskValue(r.value, r.error); });
    }
    return out;
}

std::vector<MetricResult> PortfolioBondPFECalculator::calculatePFERecords(const BondAdapterList& bonds,
                                                                          const Date& valuationDate,
                                                                          const std::vector<Period>& horizons) const {
    std::vector<MetricResult> records = toRecords(calculatePFEByHorizon(bonds, valuationDate, horizons));
    // With several currencies no currency is set; normal records become DEGRADED, while failed
    // ones keep their provenance and have the note appended to their error text.
    stampPortfolioCurrency(records, bonds);
    return records;
}

} // namespace metrics
} // namespace kez
