#pragma once

#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace kez {

class YieldCurve;

namespace metrics {

// One row of the simplified attribution of a position or an aggregate.
struct SimplifiedAttributionResult {
    std::string instrument_id;
    ProductType product_type = ProductType::CASH_RATES;
    double price_change_pnl = 0.0;
    double volatility_change_pnl = 0.0;
    double time_carry_pnl = 0.0;
    double transaction_cost_pnl = 0.0;
    double total_pnl = 0.0;
    double residual_pnl = 0.0; // the part of the total the other components do not explain
    std::map<std::string, double> price_breakdown;
    std::map<std::string, double> volatility_breakdown;
    std::map<std::string, double> time_carry_breakdown;
    double market_value = 0.0;
    double weight = 0.0;
    double return_rate = 0.0;
    double contribution_pnl = 0.0;
    std::string currency = kDefaultCurrency;
    std::string description;
};

// The bond market at one date for the Campisi attribution; the curve is shared with the copies.
struct CampisiMarketDataSnapshot {
    std::string snapshot_date;
    boost::shared_ptr<YieldCurve> benchmark_curve;
    std::map<std::string, double> key_rate_yields;
    std::map<std::string, double> credit_spreads;
};

// The equity market at one date for the Brinson and factor attribution.
struct EquityMarketSnapshot {
    std::string snapshot_date;
    double market_return = 0.0;
    std::map<std::string, double> sector_returns;
    std::map<std::string, double> style_factor_returns;
    std::map<std::string, double> benchmark_sector_weights;
    std::map<std::string, double> benchmark_sector_returns;
};

// The option market at one date for the option attribution.
struct OptionMarketSnapshot {
    std::string snapshot_date;
    std::map<std::string, double> underlying_prices;
    std::map<std::string, double> implied_volatilities;
    double risk_free_rate = 0.0;
};

} // namespace metrics
} // namespace kez
