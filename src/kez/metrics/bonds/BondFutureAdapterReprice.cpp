#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace bond_future_adapter_reprice {

// The contract's codes, each once: the underlying code (or the fee lookup code), the instrument id,
// the contract code; then the "FC_" form of each that lacks it.
std::vector<std::string> contractCodes(const BondFuture& future, const std::string& instrumentId) {
    std::vector<std::string> codes;
    std::string underlying = future.GetAttribute("fut_underlying_code");
    if (underlying.empty()) underlying = future.GetAttribute("fut_fee_lookup_code");
    auto add = [&codes](const std::string& code) {
        if (code.empty()) return;
        for (const std::string& c : codes)
            if (c == code) return;
        codes.push_back(code);
    };
    add(underlying);
    add(instrumentId);
    add(future.ContractCode());
    const std::size_t plain = codes.size();
    for (std::size_t i = 0; i < plain; ++i)
        if (codes[i].compare(0, 3, "FC_") != 0) add("FC_" + codes[i]);
    return codes;
}

} // namespace bond_future_adapter_reprice

// Every path answers the same signed position value against the traded price: the scenario
// price as tick P&L, the curves through calculatePriceWithCurve (the product's tick size, as the
// valuation base), so that scenario minus base is the position's P&L.
double BondFutureAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    using namespace bond_future_adapter_reprice;
    if (!bondFuture_) throw std::runtime_error("BondFutureAdapter: bondFuture is null");
    if (scenario.is_var_valuation_base) {
        if (valuation_curve_) return calculatePriceWithCurve(valuation_curve_.get());
        double P = marketQuote();
        if (!(P > 0.0)) P = getTradePrice();
        return P > 0.0 ? positionValueAt(P) : 0.0;
    }

    const std::vector<std::string> codes = contractCodes(*bondFuture_, instrument_id_);
    for (const std::string& code : codes) {
        const auto it = scenario.equity_prices.find(code);
        if (it == scenario.equity_prices.end()) continue;
        if (std::isnan(it->second) || std::isinf(it->second))
            throw std::invalid_argument("BondFutureAdapter: scenario price of '" + code + "' is not finite");
        if (!(it->second > 0.0)) continue;
        const std::string contract = codes.front();
        if (!(getTradePrice() > 0.0))
            throw std::runtime_error("BondFutureAdapter: contract " + contract +
                                     " has no traded price (fut_traded_price / fut_open_price) to turn the scenario "
                                     "price into a position value");
        if (getContractCount() == 0.0)
            throw std::runtime_error("BondFutureAdapter: contract " + contract +
                                     " has no contract count (fut_contracts is 0) to turn the scenario price into a "
                                     "position value");
        const double tickValue = bondFuture_->TickValue(it->second);
        if (!(tickValue > 0.0))
            throw std::runtime_error("BondFutureAdapter: contract " + contract + " has no positive tick value");
        return tickPnL(it->second, getTradePrice());
    }

    const std::string ccy = getCurrency().empty() ? std::string(kDefaultCurrency) : getCurrency();
    // The first of these ids that the scenario has, else its first entry, is the scenario's curve;
    // an entry that holds no curve ends the search all the same, and the valuation curve stands in.
    const auto& curves = scenario.yield_curves;
    auto found = curves.end();
    for (const std::string& key : {ccy + "_SWAP", std::string("CNY_SWAP"), std::string("CNY_SWAP_FR007")}) {
        found = curves.find(key);
        if (found != curves.end()) break;
    }
    if (found == curves.end()) found = curves.begin();
    const YieldCurve* curve = found != curves.end() ? found->second.get() : nullptr;
    if (!curve) curve = valuation_curve_.get();
    if (!curve) throw std::runtime_error("BondFutureAdapter: no yield curve in scenario for reprice");
    return calculatePriceWithCurve(const_cast<YieldCurve*>(curve));
}

std::vector<std::string> BondFutureAdapter::getRequiredMarketDataIDs() const {
    return {repricingSwapCurveId(getCurrency())};
}

} // namespace metrics
} // namespace kez
