#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The per-trade state every position adapter carries.
struct TradeState {
    bool initialized = false; // set through Instrument::setTradeState
    bool has_trade_price = false;
    double trade_price = 0.0;
    bool has_trade_pv = false;
    double trade_pv = 0.0;
    double trade_notional = 0.0;
    double realized_pnl = 0.0;
    double realized_pnl_discounted = 0.0;
    std::string trade_date;
    double coupon_rate = 0.0;
    std::string issue_date;
};

// The per-trade VaR settings every position adapter carries.
struct TradeVaRConfig {
    std::string method = "Parametric";
    double confidence_level = 0.99;
    std::vector<double> confidence_levels; // when empty, confidence_level alone applies
    std::string horizon = "1D";
    std::int32_t lookback_days = 250;
    std::int32_t mc_paths = 10000;
    std::int32_t mc_seed = 42;
    double historical_vol_lookback = 0.0;
    bool initialized = false; // set through Instrument::setTradeVaRConfig

    std::vector<double> effectiveConfidenceLevels() const {
        return confidence_levels.empty() ? std::vector<double>{confidence_level} : confidence_levels;
    }
};

} // namespace metrics
} // namespace kez
