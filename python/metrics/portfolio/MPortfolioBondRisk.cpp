/*
 * Turns the texts and bond lists that Python passes into arguments for the core bond VaR and PFE
 * calculators, and turns their answers back into numbers, strings and records. Both classes create
 * one core calculator in the constructor and forward the calculations to it. Date and horizon
 * texts go through mBondRiskDate and mBondRiskPeriod, which also receive the Python argument name.
 * Netting sets are kept in the core PFE calculator, so a set must be stored before a call that is
 * meant to group by it.
 */
#include "metrics/portfolio/MPortfolioBondRisk.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "CurveHandles.hpp"
#include "metrics/risk/MBondRisk.hpp"

#include <cstdio>
#include <map>
#include <string>

namespace kez {

MPortfolioBondVaRCalculator::MPortfolioBondVaRCalculator()
    : m_calc(std::make_shared<metrics::PortfolioBondVaRCalculator>()) {}

MPortfolioBondVaRCalculator::MPortfolioBondVaRCalculator(const metrics::PortfolioVaRConfig& config)
    : m_calc(std::make_shared<metrics::PortfolioBondVaRCalculator>(config)) {}

double MPortfolioBondVaRCalculator::calculatePortfolioVaR(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds, const std::string& valuationDate,
    const std::string& horizon) const {
    return m_calc->calculatePortfolioVaR(bonds, mBondRiskDate(valuationDate, "valuation_date"),
                                         mBondRiskPeriod(horizon, "horizon"));
}

std::map<std::string, double> MPortfolioBondVaRCalculator::calculatePortfolioVaRCurve(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds, const std::string& valuationDate) const {
    // The result is ordered by text, not by length of horizon: "10Y" comes before "1M", which
    // comes before "2Y". Two horizons with the same text would share one entry, and the later
    // value would stay.
    std::map<std::string, double> out;
    for (const auto& e : m_calc->calculatePortfolioVaRCurve(bonds, mBondRiskDate(valuationDate, "valuation_date")))
        out[e.first.text()] = e.second;
    return out;
}

std::vector<std::string> MPortfolioBondVaRCalculator::portfolioVaRByHorizonFlat(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds, const std::string& valuationDate) const {
    std::vector<std::string> out;
    for (const auto& r : m_calc->calculatePortfolioVaRByHorizon(bonds, mBondRiskDate(valuationDate, "valuation_date"))) {
        // Seventeen significant digits let a double survive the trip through text unchanged, so
        // 0.1 is written as 0.10000000000000001. The longest such text, with sign, point and
        // exponent, is 24 characters and fits the buffer with its terminator.
        char value[40];
        std::snprintf(value, sizeof value, "%.17g", r.value);
        // The order of these three pushes is the format: row k starts at element 3k, so the VaR of
        // the second horizon is element 4.
        out.push_back(r.horizon.text());
        out.push_back(value);
        out.push_back(r.error);
    }
    return out;
}

std::vector<metrics::MetricResult> MPortfolioBondVaRCalculator::calculatePortfolioVaRRecords(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds, const std::string& valuationDate) const {
    return m_calc->calculatePortfolioVaRRecords(bonds, mBondRiskDate(valuationDate, "valuation_date"));
}

void* MPortfolioBondVaRCalculator::unshockedScenarioCurve(void* curve) const {
    const auto base =
        curveFromHandle(curve, "PortfolioBondVaRCalculator.unshockedScenarioCurve (expects a YieldCurve handle)", false);
    // Handed out to nobody: the handle object's lease keeps the curve alive.
    return handOutOrphan(m_calc->scenarioCalculator().generateUnshockedScenario(base));
}

MPortfolioBondPFECalculator::MPortfolioBondPFECalculator()
    : m_calc(std::make_shared<metrics::PortfolioBondPFECalculator>()) {}

// The cast passes on the PCAConfig part of the configuration; beyond it only the two scalars reach
// the PFE calculator, and other VaR settings have no effect here.
MPortfolioBondPFECalculator::MPortfolioBondPFECalculator(const metrics::PortfolioVaRConfig& config)
    : m_calc(std::make_shared<metrics::PortfolioBondPFECalculator>(
          static_cast<const metrics::PCAConfig&>(config), config.confidence_level, config.num_simulations)) {}

void MPortfolioBondPFECalculator::setNettingSet(const std::string& nettingSetId,
                                                const std::vector<std::string>& instrumentIds) {
    // Works on a copy of the whole table and stores it back, so the other sets survive. An empty
    // id list keeps the set with no members; it does not remove the id.
    metrics::NettingSetTable sets = m_calc->getNettingSets();
    sets[nettingSetId] = instrumentIds;
    m_calc->setNettingSets(sets);
}

std::vector<std::string> MPortfolioBondPFECalculator::getNettingSetIds() const {
    std::vector<std::string> out;
    for (const auto& e : m_calc->getNettingSets()) out.push_back(e.first);
    return out;
}

std::vector<std::string> MPortfolioBondPFECalculator::getNettingSet(const std::string& nettingSetId) const {
    const auto& sets = m_calc->getNettingSets();
    const auto it = sets.find(nettingSetId);
    // An unknown id and a set without members both give an empty list; getNettingSetIds tells them
    // apart.
    return it == sets.end() ? std::vector<std::string>() : it->second;
}

double MPortfolioBondPFECalculator::calculateNettingSetPFE(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds, const std::string& valuationDate,
    const std::string& horizonDate) const {
    return m_calc->calculateNettingSetPFE(bonds, mBondRiskDate(valuationDate, "valuation_date"),
                                          mBondRiskDate(horizonDate, "horizon_date"));
}

double MPortfolioBondPFECalculator::calculateGroupPFE(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                                                      const std::string& nettingSetId,
                                                      const std::string& valuationDate,
                                                      const std::string& horizonDate) const {
    return m_calc->calculateGroupPFE(bonds, nettingSetId, mBondRiskDate(valuationDate, "valuation_date"),
                                     mBondRiskDate(horizonDate, "horizon_date"));
}

std::vector<metrics::MetricResult>
MPortfolioBondPFECalculator::calculatePFERecords(const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds,
                                                 const std::string& valuationDate,
                                                 const std::vector<std::string>& horizons) const {
    std::vector<Period> periods;
    // Keeps the caller's order and any repeats.
    for (const std::string& h : horizons) periods.push_back(mBondRiskPeriod(h, "horizons"));
    return m_calc->calculatePFERecords(bonds, mBondRiskDate(valuationDate, "valuation_date"), periods);
}

namespace {

// A position seen by the netting split as its list index and instrument id.
struct MPortfolioBondRiskIndexed {
    std::size_t index;
    // Held by value because getInstrumentId returns a reference to it.
    std::string id;
    const std::string& getInstrumentId() const { return id; }
};

} // namespace

std::vector<std::string> MPortfolioBondPFECalculator::groupByNettingSetFlat(
    const std::vector<boost::shared_ptr<metrics::BondAdapter>>& bonds) const {
    std::vector<MPortfolioBondRiskIndexed> indexed;
    indexed.reserve(bonds.size());
    // A null bond still takes a slot, with an empty id, so each index matches the caller's list.
    for (std::size_t i = 0; i < bonds.size(); ++i)
        indexed.push_back({i, bonds[i] ? bonds[i]->getInstrumentId() : std::string()});
    // These pointers refer to elements of indexed, so they are taken only once it is full; growing
    // it later could leave them dangling.
    std::vector<const MPortfolioBondRiskIndexed*> positions;
    for (const auto& p : indexed) positions.push_back(&p);
    std::vector<std::string> out;
    for (const auto& group : metrics::groupByNettingSet(m_calc->getNettingSets(), positions))
        for (const MPortfolioBondRiskIndexed* p : group.second) {
            // If positions 0 and 2 fall in set "A", the output holds "A", "0", "A", "2". Only the
            // index leaves the function, since the position objects die with it.
            out.push_back(group.first);
            out.push_back(std::to_string(p->index));
        }
    return out;
}

} // namespace kez
