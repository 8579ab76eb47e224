#pragma once
// The Python faces of the portfolio bond VaR and netting-set PFE calculators: dates and horizons as
// texts, bonds as lists of BondAdapter objects, horizon maps keyed by their tenor texts.
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kez {

class MPortfolioBondVaRCalculator {
public:
    MPortfolioBondVaRCalculator();
    explicit MPortfolioBondVaRCalculator(const metrics::PortfolioVaRConfig& config);

    metrics::PortfolioVaRConfig getConfig() const { return m_calc->getConfig(); }
    double calculatePortfolioVaR(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                                 const std::string& valuationDate, const std::string& horizon) const;
    std::map<std::string, double>
    calculatePortfolioVaRCurve(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                               const std::string& valuationDate) const;
    // Horizon text, VaR (NaN on failure) and failure text per horizon, flattened in threes.
    std::vector<std::string>
    portfolioVaRByHorizonFlat(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                              const std::string& valuationDate) const;
    std::vector<metrics::MetricResult>
    calculatePortfolioVaRRecords(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                                 const std::string& valuationDate) const;
    // A handle of the scenario curve with every draw at zero for bonds valued on the given curve
    // (a YieldCurve handle): the curve whose values losses are measured from.
    void* unshockedScenarioCurve(void* curve) const;

#ifndef SWIG
    // The calculator for a portfolio object that shares it.
    const std::shared_ptr<metrics::PortfolioBondVaRCalculator>& shared() const { return m_calc; }
#endif

private:
    std::shared_ptr<metrics::PortfolioBondVaRCalculator> m_calc;
};

class MPortfolioBondPFECalculator {
public:
    MPortfolioBondPFECalculator();
    // The PCA block, confidence_level and num_simulations of the configuration.
    explicit MPortfolioBondPFECalculator(const metrics::PortfolioVaRConfig& config);

    bool isNettingEnabled() const { return m_calc->isNettingEnabled(); }
    void setNettingEnabled(bool on) { m_calc->setNettingEnabled(on); }
    // Replaces the instrument ids of one netting set.
    void setNettingSet(const std::string& nettingSetId, const std::vector<std::string>& instrumentIds);
    std::vector<std::string> getNettingSetIds() const;
    std::vector<std::string> getNettingSet(const std::string& nettingSetId) const;
    double getConfidenceLevel() const { return m_calc->getConfidenceLevel(); }
    int getNumSimulations() const { return m_calc->getNumSimulations(); }

    double calculateNettingSetPFE(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                                  const std::string& valuationDate, const std::string& horizonDate) const;
    double calculateGroupPFE(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                             const std::string& nettingSetId, const std::string& valuationDate,
                             const std::string& horizonDate) const;
    std::vector<metrics::MetricResult>
    calculatePFERecords(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                        const std::string& valuationDate, const std::vector<std::string>& horizons) const;
    // Netting-set id and position index, flattened in pairs, in id order then list order.
    std::vector<std::string>
    groupByNettingSetFlat(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds) const;

#ifndef SWIG
    const std::shared_ptr<metrics::PortfolioBondPFECalculator>& shared() const { return m_calc; }
#endif

private:
    std::shared_ptr<metrics::PortfolioBondPFECalculator> m_calc;
};

} // namespace kez
