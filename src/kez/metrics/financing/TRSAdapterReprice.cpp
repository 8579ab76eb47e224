#include "kez/metrics/financing/TRSAdapter.hpp"

#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// A price that is not positive counts as no price: the swap then keeps the one it holds.
double trsAdapterRepricePositive(const std::optional<double>& price) { return price && *price > 0.0 ? *price : 0.0; }

// The entry of `id`, and only when `id` has no entry at all the entry of its "FC_" form.
double trsAdapterRepriceWithContractForm(const std::map<std::string, double>& table, const char* name,
                                         const std::string& id) {
    std::optional<double> price = repricingScenarioNumber(table, name, id);
    if (!price) price = repricingScenarioNumber(table, name, "FC_" + id);
    return trsAdapterRepricePositive(price);
}

} // namespace

double TRSAdapter::lookupUnderlyingPrice(const UnifiedMarketScenario& scenario, const std::string& id,
                                         const std::string& type) {
    if (id.empty()) return 0.0;
    std::string kind = type;
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
    if (kind == "EQUITYSPOT" || kind == "EQUITY")
        return trsAdapterRepriceWithContractForm(scenario.equity_prices, "equity_prices", id);
    if (kind == "COMMODITYFUTURE" || kind == "COMMODITY")
        return trsAdapterRepriceWithContractForm(scenario.commodity_prices, "commodity_prices", id);
    if (kind == "FUND") {
        const double nav = trsAdapterRepricePositive(repricingScenarioNumber(scenario.fund_prices, "fund_prices", id));
        if (nav > 0.0) return nav;
        return trsAdapterRepricePositive(repricingScenarioNumber(scenario.equity_prices, "equity_prices", id));
    }
    return 0.0;
}

double TRSAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!swap_) throw std::runtime_error("TRSAdapter: trs is null");
    if (scenario.is_var_valuation_base) return basePV();
    // One scenario curve serves as both the discount and the funding curve.
    const boost::shared_ptr<YieldCurve>& curve = repricingSwapCurve(scenario, currency_);
    if (!curve && !(discount_curve_ && funding_curve_))
        throw std::runtime_error("TRSAdapter: no yield curves in scenario for reprice");
    const boost::shared_ptr<YieldCurve>& discount = curve ? curve : discount_curve_;
    const boost::shared_ptr<YieldCurve>& funding = curve ? curve : funding_curve_;
    const double price = lookupUnderlyingPrice(scenario, underlying_id_, underlying_type_);
    if (!(price > 0.0)) return swap_->Price(discount, funding);
    // The scenario's price belongs to this scenario only: a copy carries it, the shared swap keeps
    // its own (later scenarios and the base value would otherwise depend on the order of the runs).
    TotalReturnSwap moved(*swap_);
    moved.setCurrentPrice(price);
    return moved.Price(discount, funding);
}

std::vector<std::string> TRSAdapter::getRequiredMarketDataIDs() const {
    std::vector<std::string> ids{repricingSwapCurveId(currency_)};
    if (!underlying_id_.empty()) ids.push_back(underlying_id_);
    return ids;
}

} // namespace metrics
} // namespace kez
