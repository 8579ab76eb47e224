#pragma once

#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// Potential future exposure of bond positions grouped by netting set, over the portfolio bond
// VaR's scenarios (scenario k: one set of draws, seed k + 1, for every bond). Within a netting set
// the positions offset one another: a scenario's exposure is max(0, sum of the position amounts);
// positions without a netting agreement (netting off, or the "DEFAULT" group of unlisted bonds)
// each count max(0, amount). Figures are in currency.
class PortfolioBondPFECalculator {
public:
    // One horizon's and netting set's outcome: the PFE, or NaN and the failure's text.
    struct HorizonResult {
        Period horizon;
        std::string netting_set;
        double value = 0.0;
        std::string error;
        bool failed() const { return !error.empty(); }
    };

    // Netting off, no netting sets, the default PCA model, level 0.95, 10000 scenarios.
    PortfolioBondPFECalculator();
    // A level outside (0, 1] (NaN, 0, 99 meant as 99 %, infinities) or a negative count raises
    // std::invalid_argument naming it.
    PortfolioBondPFECalculator(const PCAConfig& pca, double confidenceLevel, std::int32_t numSimulations);

    bool isNettingEnabled() const { return netting_enabled_; }
    void setNettingEnabled(bool on) { netting_enabled_ = on; }
    const NettingSetTable& getNettingSets() const { return netting_sets_; }
    void setNettingSets(const NettingSetTable& sets) { netting_sets_ = sets; }
    void addToNettingSet(const std::string& nettingSetId, const std::string& instrumentId) {
        netting_sets_[nettingSetId].push_back(instrumentId);
    }
    double getConfidenceLevel() const { return confidence_level_; }
    std::int32_t getNumSimulations() const { return num_simulations_; }
    const BondVaRCalculator& scenarioCalculator() const { return scenarios_; }

    std::map<std::string, BondAdapterList> groupByNettingSet(const BondAdapterList& bonds) const;
    // The PFE of one netting set: the positions offset one another. 0 for an empty group. A null
    // bond or one without a valuation curve fails before any worker starts.
    double calculateNettingSetPFE(const BondAdapterList& group, const Date& valuationDate,
                                  const Date& horizonDate) const;
    // The PFE of a group named by the netting split: netted when netting is on and the group is a
    // netting set, gross (each position floored at 0) for "DEFAULT" or with netting off.
    double calculateGroupPFE(const BondAdapterList& group, const std::string& nettingSetId,
                             const Date& valuationDate, const Date& horizonDate) const;
    // The entry point of the bond portfolio adapter: per horizon in the given order, netting off:
    // one "DEFAULT" result for all bonds; netting on: one result per netting set that holds a bond,
    // in ascending id order. A failure becomes that result's NaN and text.
    std::vector<HorizonResult> calculatePFEByHorizon(const BondAdapterList& bonds, const Date& valuationDate,
                                                     const std::vector<Period>& horizons) const;

    // The same as PORTFOLIO_PFE records: "Portfolio PFE at <horizon> (Netting Set: <id>)", bucket
    // PORTFOLIO labelled "<horizon>|<id>"; a failure is NaN, ERROR_FALLBACK, with its text as detail.
    std::vector<MetricResult> calculatePFERecords(const BondAdapterList& bonds, const Date& valuationDate,
                                                  const std::vector<Period>& horizons) const;
    static std::vector<MetricResult> toRecords(const std::vector<HorizonResult>& results);

    // The exposure quantile of per-scenario totals (reorders them); 0 without totals.
    static double exposureQuantile(std::vector<double>& totals, double confidence);

private:
    double pfe(const BondAdapterList& group, const Date& valuationDate, const Date& horizonDate, bool netted) const;

    NettingSetTable netting_sets_;
    bool netting_enabled_ = false;
    double confidence_level_ = 0.95;
    std::int32_t num_simulations_ = 10000;
    BondVaRCalculator scenarios_;
};

} // namespace metrics
} // namespace kez
