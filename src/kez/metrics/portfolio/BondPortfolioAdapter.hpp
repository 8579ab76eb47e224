#pragma once

#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/CampisiAttribution.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"

#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

using BondPositions = std::vector<boost::shared_ptr<BondAdapter>>;

// Where a bond portfolio takes its portfolio VaR: the horizons to report and the VaR of the bonds
// at one horizon from a valuation date. A failure is an exception; it becomes that horizon's
// ERROR_FALLBACK record. Empty functions switch portfolio VaR off.
struct BondPortfolioVaRSource {
    std::function<std::vector<Period>()> horizons;
    std::function<double(const BondPositions&, const Date&, const Period&)> valueAtRisk;
};

// Where a bond portfolio takes its portfolio PFE: whether bonds are netted by netting set, the
// netting sets of the bonds, and the PFE of one group between a valuation and a horizon date.
// Empty functions switch portfolio PFE off.
struct BondPortfolioPFESource {
    std::function<bool()> nettingEnabled;
    std::function<std::map<std::string, BondPositions>(const BondPositions&)> groupByNettingSet;
    std::function<double(const BondPositions&, const std::string&, const Date&, const Date&)> groupPFE;
};

// A portfolio of bond positions. A bond added without a portfolio key takes this portfolio's key;
// weights are the notional and the dirty market value. Risk adds portfolio VaR by horizon and PFE
// by horizon and netting set when their sources are set.
class BondPortfolioAdapter : public PortfolioAdapterBase<BondPortfolioAdapter, BondAdapter> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null bond is ignored.
    void addBond(const boost::shared_ptr<BondAdapter>& bond) { adoptMember(bond); }
    void addBonds(const BondPositions& bonds) { adoptMembers(bonds); }
    BondPositions getBonds() const { return members(); }
    std::size_t getBondCount() const { return members().size(); }
#ifndef SWIG
    // A bond the book cannot value is in none of its figures: its risk would weigh a position
    // whose value the book does not hold.
    bool riskNeedsValuation() const { return true; }
    // The book's PV @DISCOUNTED_PV adds the members that give one: DEGRADED, naming the others, when
    // some do not (a member valued without a curve).
    void completeRollUp(PortfolioOperation operation, std::vector<MetricResult>& records,
                        MemberMetricCache& cache) const;
#endif

    // The roll-up of the bonds' risk, then PORTFOLIO_VAR records by horizon (as of today), then
    // PORTFOLIO_PFE records for 1M, 3M, 6M and 1Y by netting set. A horizon or netting set whose
    // figure fails gives a NaN ERROR_FALLBACK record with the error as detail.
    std::vector<MetricResult> calculateRiskMetrics() const;

    // The Campisi attribution of the bonds against a synthetic treasury proxy: each bond's market
    // value is its dirty price per 100 times its notional. Member failures pass to the caller.
    std::vector<MetricResult> calculateCampisiAttribution(const CampisiMarketDataSnapshot& start,
                                                          const CampisiMarketDataSnapshot& end,
                                                          const std::vector<std::string>& keyTenors) const;
    // The bonds as the Campisi attribution sees them, in order, and each one's dirty price per 100
    // (the first DIRTY_PRICE of its valuation, 0 without one) appended to dirtyPrices.
    std::vector<BondPosition> buildCampisiPositions(std::vector<double>& dirtyPrices) const;

    void setPortfolioVaRSource(BondPortfolioVaRSource source) { var_source_ = std::move(source); }
    void setPortfolioPFESource(BondPortfolioPFESource source) { pfe_source_ = std::move(source); }

    // Any calculator with getConfig().horizons and calculatePortfolioVaR(bonds, date, horizon);
    // shared by the adapter. An empty pointer switches portfolio VaR off.
    template <class Calculator>
    void setPortfolioVaRCalculator(std::shared_ptr<Calculator> calculator) {
        if (!calculator) {
            var_source_ = BondPortfolioVaRSource();
            return;
        }
        var_source_.horizons = [calculator] { return calculator->getConfig().horizons; };
        var_source_.valueAtRisk = [calculator](const BondPositions& bonds, const Date& date, const Period& horizon) {
            return calculator->calculatePortfolioVaR(bonds, date, horizon);
        };
    }

    // The netting-set PFE calculator, shared by the adapter: its netting switch and sets, and the
    // PFE of each group (netted within a netting set). An empty pointer switches portfolio PFE off.
    void setPortfolioPFECalculator(std::shared_ptr<PortfolioBondPFECalculator> calculator) {
        if (!calculator) {
            pfe_source_ = BondPortfolioPFESource();
            return;
        }
        pfe_source_.nettingEnabled = [calculator] { return calculator->isNettingEnabled(); };
        pfe_source_.groupByNettingSet = [calculator](const BondPositions& bonds) {
            return calculator->groupByNettingSet(bonds);
        };
        pfe_source_.groupPFE = [calculator](const BondPositions& bonds, const std::string& nettingSet,
                                            const Date& valuation, const Date& horizon) {
            return calculator->calculateGroupPFE(bonds, nettingSet, valuation, horizon);
        };
    }

private:
    friend class PortfolioAdapterBase<BondPortfolioAdapter, BondAdapter>;
    // A bond book's yield, spreads, durations and convexity are those of its market value: each
    // member weighs |PV| (the dirty price times the position), long or short.
    static constexpr bool kAveragesByMarketValue = true;
    double marketWeight(const BondAdapter& bond, MemberMetricCache& cache) const;

    void appendPortfolioVaR(std::vector<MetricResult>& records) const;
    void appendPortfolioPFE(std::vector<MetricResult>& records) const;

    BondPortfolioVaRSource var_source_;
    BondPortfolioPFESource pfe_source_;
};

} // namespace metrics
} // namespace kez
