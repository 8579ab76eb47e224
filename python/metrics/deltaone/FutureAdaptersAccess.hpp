#pragma once

// Python forms of the equity and commodity future adapters' operations whose C++ arguments Python
// cannot hand over directly (curve handles, a market-data snapshot).

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kez/metrics/risk/PositionVaRCalculators.hpp"

namespace kez {

namespace metrics {
class CommodityFutureAdapter;
class EquityFutureAdapter;
}
namespace valuation {
class MarketDataSnapshot;
}

// Each curve setter takes a YieldCurve handle (getHandler()) or null; `where` names the method in
// the errors of a stale or foreign handle. Null passes a null curve to the adapter.
void metricsSetFutureYieldCurve(metrics::EquityFutureAdapter& adapter, int which, void* handle, const char* where);
void metricsSetFutureYieldCurve(metrics::CommodityFutureAdapter& adapter, int which, void* handle, const char* where);
// A ForwardCurve handle or null.
void metricsSetFutureForwardCurve(metrics::EquityFutureAdapter& adapter, void* handle, const char* where);
void metricsSetFutureForwardCurve(metrics::CommodityFutureAdapter& adapter, void* handle, const char* where);

// calculatePVWithSnapshot on a snapshot holding only the given commodity and spot prices and date.
double metricsCommodityFuturePVWithPrices(const metrics::CommodityFutureAdapter& adapter,
                                          const std::map<std::string, double>& commodityPrices,
                                          const std::map<std::string, double>& spotPrices,
                                          const std::string& valuationDate);

// The settings of the commodity VaR, ES and PFE simulations as Python sees them: the horizons as
// period texts ("1D", "10D", "1M"); the other fields as in CommodityVaRConfig.
struct CommodityVaRSettings {
    std::vector<std::string> horizons{"1D", "10D", "1M", "3M"};
    double confidence_level = 0.95;
    int num_simulations = 10000;
    double volatility = 0.2;
};

// Python's CommodityVaRCalculator and CommodityPFECalculator: one shared calculator each, so that a
// calculator handed to an adapter and the Python object are the same one. The settings are checked
// at construction (std::invalid_argument naming the field); dates and horizons are texts, checked
// at each call (std::invalid_argument naming `valuation_date` or `horizon`).
class CommodityVaRCalculatorBinding {
public:
    explicit CommodityVaRCalculatorBinding(const CommodityVaRSettings& settings);
    explicit CommodityVaRCalculatorBinding(std::shared_ptr<metrics::CommodityVaRCalculator> calculator)
        : m_calculator(std::move(calculator)) {}
    CommodityVaRSettings getConfig() const;
    double calculateVaR(const metrics::CommodityFutureAdapter* position, const std::string& valuationDate,
                        const std::string& horizon,
                        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateES(const metrics::CommodityFutureAdapter* position, const std::string& valuationDate,
                       const std::string& horizon,
                       double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateVaRCurve(const metrics::CommodityFutureAdapter* position,
                                                    const std::string& valuationDate) const;
    std::map<std::string, double> calculateESCurve(const metrics::CommodityFutureAdapter* position,
                                                   const std::string& valuationDate) const;
    const std::shared_ptr<metrics::CommodityVaRCalculator>& shared() const { return m_calculator; }

private:
    std::shared_ptr<metrics::CommodityVaRCalculator> m_calculator;
};

class CommodityPFECalculatorBinding {
public:
    explicit CommodityPFECalculatorBinding(const CommodityVaRSettings& settings);
    explicit CommodityPFECalculatorBinding(std::shared_ptr<metrics::CommodityPFECalculator> calculator)
        : m_calculator(std::move(calculator)) {}
    CommodityVaRSettings getConfig() const;
    double calculatePFE(const metrics::CommodityFutureAdapter* position, const std::string& valuationDate,
                        const std::string& horizon,
                        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculatePFECurve(const metrics::CommodityFutureAdapter* position,
                                                    const std::string& valuationDate) const;
    const std::shared_ptr<metrics::CommodityPFECalculator>& shared() const { return m_calculator; }

private:
    std::shared_ptr<metrics::CommodityPFECalculator> m_calculator;
};

// The commodity adapter's snapshot setters: the market-data snapshot is kept by pointer (the Python
// proxy keeps the snapshot alive); the horizon snapshots are copied, keyed as getHorizonSnapshotKeys
// names them.
void metricsSetCommodityFutureSnapshot(metrics::CommodityFutureAdapter& adapter,
                                       const valuation::MarketDataSnapshot* snapshot);
class ValuationSnapshotSet {
public:
    void add(const std::string& key, const valuation::MarketDataSnapshot& snapshot);
    bool empty() const { return m_snapshots->empty(); }
    const std::shared_ptr<std::map<std::string, std::shared_ptr<valuation::MarketDataSnapshot>>>& shared() const {
        return m_snapshots;
    }

private:
    std::shared_ptr<std::map<std::string, std::shared_ptr<valuation::MarketDataSnapshot>>> m_snapshots =
        std::make_shared<std::map<std::string, std::shared_ptr<valuation::MarketDataSnapshot>>>();
};
void metricsSetCommodityFutureBucketSnapshots(metrics::CommodityFutureAdapter& adapter,
                                              const ValuationSnapshotSet& snapshots);

} // namespace kez
