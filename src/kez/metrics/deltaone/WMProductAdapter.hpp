#pragma once

#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/framework/Instrument.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A wealth-management product reported as its own product type, everything computed by a shared
// fund adapter.
class WMProductAdapter : public Instrument {
public:
    // Throws std::invalid_argument "WMProductAdapter: fund_adapter parameter is null".
    explicit WMProductAdapter(const boost::shared_ptr<FundAdapter>& fundAdapter);

    ProductType getProductType() const override { return ProductType::WM_PRODUCT; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;
    std::string getInstrumentId() const override;
    std::string getTradeId() const override;
    std::string getPortfolioKey() const override;

    const boost::shared_ptr<FundAdapter>& getFundAdapter() const { return m_fundAdapter; }

private:
    boost::shared_ptr<FundAdapter> m_fundAdapter;
};

} // namespace metrics
} // namespace kez
