#include "kez/marketdata/MarketDataConverter.hpp"

namespace kez::valuation {

MarketDataConverter::MarketDataConverter() = default;

bool MarketDataConverter::empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yieldCurveCache.empty() && m_failedYieldKeys.empty() && m_creditCurveCache.empty() &&
           m_bondSpreadCurveCache.empty() && m_fxForwardPointsCache.empty() && m_fxVolSurfaceCache.empty() &&
           m_equityVolSurfaceCache.empty() && m_equityForwardCurveCache.empty();
}

std::string MarketDataConverter::lastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void MarketDataConverter::setLastError(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = text;
}

} // namespace kez::valuation
