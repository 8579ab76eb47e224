#pragma once

#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

// Value at risk of a list of bond positions valued together, over principal-component curve
// scenarios: scenario k moves every bond's valuation curve with one set of draws (seed k + 1), the
// positions are repriced and added as amounts (a short position offsets a long one), and the
// losses against the positions' value on their unshocked scenario curves give the VaR at the
// configured level. Figures are in currency. Immutable after construction; calls may overlap.
class PortfolioBondVaRCalculator {
public:
    using PortfolioVaRConfig = metrics::PortfolioVaRConfig;

    // One horizon's outcome: the VaR, or NaN and the failure's text.
    struct HorizonResult {
        Period horizon;
        double value = 0.0;
        std::string error;
        bool failed() const { return !error.empty(); }
    };

    PortfolioBondVaRCalculator();
    // A confidence_level outside (0, 1] (NaN, 0, 99 meant as 99 %, 1.5, infinities; 1 is the
    // largest loss) or a negative num_simulations raises std::invalid_argument naming the setting.
    explicit PortfolioBondVaRCalculator(const PortfolioVaRConfig& config);
    PortfolioBondVaRCalculator(const PortfolioBondVaRCalculator&) = delete;
    PortfolioBondVaRCalculator& operator=(const PortfolioBondVaRCalculator&) = delete;

    const PortfolioVaRConfig& getConfig() const { return config_; }
    const BondVaRCalculator& scenarioCalculator() const { return *scenarios_; }

    // 0 for an empty list. Everything that can fail before a scenario (a null bond, a bond without
    // a valuation curve, the rate model, the PCA settings, the horizon) fails before any worker
    // starts; a failed repricing fails the call.
    double calculatePortfolioVaR(const BondAdapterList& bonds, const Date& valuationDate, const Period& horizon) const;
    // The configured horizons that could be computed; horizons that Period's order treats as equal
    // share the first one's key and take the last one's VaR.
    std::map<Period, double> calculatePortfolioVaRCurve(const BondAdapterList& bonds, const Date& valuationDate) const;
    // The entry point of the bond portfolio adapter: every horizon with its VaR or its failure, in
    // the order and with the merging of the curve form. The positions' current value and the
    // scenario plans are prepared once for all horizons.
    std::vector<HorizonResult> calculatePortfolioVaRByHorizon(const BondAdapterList& bonds,
                                                              const Date& valuationDate) const;
    std::vector<HorizonResult> calculatePortfolioVaRByHorizon(const BondAdapterList& bonds,
                                                              const Date& valuationDate,
                                                              const std::vector<Period>& horizons) const;

    // The same as PORTFOLIO_VAR records: "Portfolio VaR at <horizon>", bucket PORTFOLIO labelled by
    // the horizon; a failed horizon is NaN, ERROR_FALLBACK, with the failure's text as detail.
    std::vector<MetricResult> calculatePortfolioVaRRecords(const BondAdapterList& bonds,
                                                           const Date& valuationDate) const;
    static std::vector<MetricResult> toRecords(const std::vector<HorizonResult>& results);

    // The steps of one scenario, spelled out: each bond's scenario curve for scenario k (the same
    // draws for every bond), and the portfolio's value on given curves, one per bond.
    std::vector<boost::shared_ptr<YieldCurve>> generateScenarioCurves(const BondAdapterList& bonds,
                                                                      const Date& valuationDate,
                                                                      const Date& horizonDate,
                                                                      std::int32_t k) const;
    double calculatePortfolioValue(const BondAdapterList& bonds,
                                   const std::vector<boost::shared_ptr<YieldCurve>>& curves,
                                   const Date& horizonDate) const;

    // The loss quantile of the configured kind, floored at 0 (reorders the losses).
    static double lossQuantile(std::vector<double>& losses, double confidence);

private:
    // A horizon's run of the scenarios (a horizon date that cannot be found is its error), and its
    // VaR from the scenario values and the positions' base value.
    PortfolioBondScenarios::Simulation runAt(const Date& valuationDate, const Period& horizon) const;
    double varOf(double base, PortfolioBondScenarios::Simulation& run) const;

    PortfolioVaRConfig config_;
    std::unique_ptr<BondVaRCalculator> scenarios_;
};

} // namespace metrics
} // namespace kez
