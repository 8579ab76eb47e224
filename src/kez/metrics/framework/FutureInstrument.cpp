/*
 * Records the trade of a futures-like position and decides which transaction cost it bears and how
 * that cost reads as P&L. In a (buy, sell) pair 0 means not given, so each resolver takes the
 * first positive source in its order.
 */
#include "kez/metrics/framework/FutureInstrument.hpp"

#include <cmath>

namespace kez {
namespace metrics {

void FutureInstrument::setTradeInfo(double tradePrice, double tradePv) {
    // Works on a copy, so a getNotional() that throws leaves the recorded trade unchanged.
    TradeState state = trade_state_;
    state.initialized = true;
    state.has_trade_price = true;
    state.trade_price = tradePrice;
    if (!std::isnan(tradePv)) {
        state.has_trade_pv = true;
        state.trade_pv = tradePv;
    }
    state.trade_notional = getNotional();
    trade_state_ = state;
}

std::pair<double, double> makeTransactionCostPair(double buyCost, double sellCost) {
    return {buyCost > 0.0 ? buyCost : 0.0, sellCost > 0.0 ? sellCost : 0.0};
}

double resolveTransactionCost(const std::pair<double, double>& costs, bool isLong,
                              const std::function<double()>& feeCallback) {
    // A long position without a buy cost falls through to the sell cost: (0, 3) gives 3 for either
    // side.
    if (isLong && costs.first > 0.0) return costs.first;
    if (costs.second > 0.0) return costs.second;
    if (feeCallback) {
        const double fee = feeCallback();
        if (fee > 0.0) return fee;
    }
    return 0.0;
}

double resolveStartTransactionCost(const std::pair<double, double>& costs, bool isLong, double resolved) {
    if (!isLong) return 0.0;
    if (costs.first > 0.0) return costs.first;
    if (costs.second > 0.0) return costs.second;
    return resolved > 0.0 ? resolved : 0.0;
}

double transactionCostPnl(double cost) {
    if (std::isnan(cost)) return cost;
    return cost > 0.0 ? -cost : 0.0;
}

} // namespace metrics
} // namespace kez
