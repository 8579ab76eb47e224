/*
 * Forwards metric, cash-flow and identity requests to the fund adapter handed to the constructor,
 * so the figures and identifiers returned are the fund adapter's own and nothing is computed here.
 * The product type is the one answer the wrapper gives itself. The fund adapter is shared, not
 * copied: a change made to it through another pointer shows in the wrapper's next answer.
 */
#include "kez/metrics/deltaone/WMProductAdapter.hpp"

#include <stdexcept>

namespace kez {
namespace metrics {

// Refusing null here fails at the point of wiring, rather than later as empty metric lists that
// look like a product with nothing to report.
WMProductAdapter::WMProductAdapter(const boost::shared_ptr<FundAdapter>& fundAdapter) : m_fundAdapter(fundAdapter) {
    if (!m_fundAdapter) throw std::invalid_argument("WMProductAdapter: fund_adapter parameter is null");
}

std::vector<MetricResult> WMProductAdapter::calculateValuationMetrics() const {
    return m_fundAdapter ? m_fundAdapter->calculateValuationMetrics() : std::vector<MetricResult>();
}
std::vector<MetricResult> WMProductAdapter::calculateRiskMetrics() const {
    return m_fundAdapter ? m_fundAdapter->calculateRiskMetrics() : std::vector<MetricResult>();
}
std::vector<MetricResult> WMProductAdapter::calculateAttributionMetrics() const {
    return m_fundAdapter ? m_fundAdapter->calculateAttributionMetrics() : std::vector<MetricResult>();
}
std::vector<MetricResult> WMProductAdapter::calculateCarryMetrics() const {
    return m_fundAdapter ? m_fundAdapter->calculateCarryMetrics() : std::vector<MetricResult>();
}
std::vector<MetricResult> WMProductAdapter::calculateCreditRiskMetrics() const {
    return m_fundAdapter ? m_fundAdapter->calculateCreditRiskMetrics() : std::vector<MetricResult>();
}
// The flag is passed on as given, so its meaning is the fund adapter's.
std::vector<std::vector<CashFlow>> WMProductAdapter::calculateCashflows(bool option) const {
    return m_fundAdapter ? m_fundAdapter->calculateCashflows(option) : std::vector<std::vector<CashFlow>>();
}
std::string WMProductAdapter::getInstrumentId() const {
    return m_fundAdapter ? m_fundAdapter->getInstrumentId() : std::string();
}
std::string WMProductAdapter::getTradeId() const { return m_fundAdapter ? m_fundAdapter->getTradeId() : std::string(); }
std::string WMProductAdapter::getPortfolioKey() const {
    return m_fundAdapter ? m_fundAdapter->getPortfolioKey() : std::string();
}

} // namespace metrics
} // namespace kez
