// The whole snapshot as one market state (the converter's scenario dispatch).

#include "kez/marketdata/MarketDataConverter.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <exception>

#include "kez/core/Logger.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez::valuation {

namespace market_data_converter_scenario {

// A price the adapters can use: finite and above 0. Infinity is refused like NaN: a scenario
// holding it would price every position on it at infinity instead of failing.
bool usablePrice(double value) { return std::isfinite(value) && value > 0.0; }

std::string counterpartCode(const std::string& code) {
    if (code.size() >= 4 && code.compare(0, 3, "FC_") == 0) return code.substr(3);
    return "FC_" + code;
}

std::string upperAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The fund's price: the market price when its method says so, else the NAV; none for an entry of
// no known form.
bool fundEntryPrice(const nlohmann::json& entry, double& price) {
    if (entry.is_object()) {
        if (entry.contains("nav") && entry.contains("market_price")) {
            const std::string method = upperAscii(entry.value("method", std::string("NAV")));
            price = (method == "MARKET_PRICE" || method == "MARKETPRICE") ? entry["market_price"].get<double>()
                                                                           : entry["nav"].get<double>();
            return true;
        }
        if (entry.contains("price")) {
            price = entry["price"].get<double>();
            return true;
        }
        return false;
    }
    if (entry.is_array() && !entry.empty()) {
        if (entry.size() >= 3 && entry[1].is_number()) {
            const std::string method = upperAscii(entry[2].is_string() ? entry[2].get<std::string>() : "NAV");
            price = (method == "MARKET_PRICE" || method == "MARKETPRICE") ? entry[1].get<double>()
                                                                           : entry[0].get<double>();
        } else {
            price = entry[0].get<double>();
        }
        return true;
    }
    if (entry.is_number()) {
        price = entry.get<double>();
        return true;
    }
    return false;
}

} // namespace market_data_converter_scenario

using namespace market_data_converter_scenario;

metrics::UnifiedMarketScenario MarketDataConverter::toUnifiedMarketScenario(const MarketDataSnapshot& snapshot) {
    return toUnifiedMarketScenario(snapshot, nullptr);
}

metrics::UnifiedMarketScenario MarketDataConverter::toUnifiedMarketScenario(
    const MarketDataSnapshot& snapshot, const std::unordered_set<std::string>* fxVolSurfaceFilter) {
    metrics::UnifiedMarketScenario scenario;
    scenario.scenario_id = 0;
    scenario.probability_weight = 1.0;

    // Identical entries share one curve through the converter's content-keyed cache.
    for (const auto& item : snapshot.yield_curves_) {
        try {
            if (auto curve = createYieldCurve(snapshot, item.first)) scenario.yield_curves[item.first] = curve;
        } catch (const std::exception& e) {
            // An entry that does not build is left out of the scenario, and the log names it: a
            // position that needs it finds no such market object.
            logWarn("scenario from snapshot: the yield curve '" + item.first + "' is left out: " + e.what());
        }
    }
    for (auto& [id, curve] : scenario.yield_curves) {
        const auto entry = snapshot.yield_curves_.find(id);
        if (entry == snapshot.yield_curves_.end() || !entry->second.is_object()) continue;
        std::string target;
        try {
            target = entry->second.value("curve_id", std::string());
        } catch (const std::exception&) {
            continue;
        }
        if (target.empty() || target == id) continue;
        const auto other = scenario.yield_curves.find(target);
        if (other != scenario.yield_curves.end() && other->second) curve = other->second;
    }
    for (const auto& item : snapshot.credit_curves_) {
        try {
            if (auto curve = createCreditCurve(snapshot, item.first)) scenario.credit_curves[item.first] = curve;
        } catch (const std::exception& e) {
            // An entry that does not build is left out of the scenario, and the log names it: a
            // position that needs it finds no such market object.
            logWarn("scenario from snapshot: the credit curve '" + item.first + "' is left out: " + e.what());
        }
    }
    for (const auto& item : snapshot.fx_vol_surfaces_) {
        if (fxVolSurfaceFilter != nullptr && fxVolSurfaceFilter->count(item.first) == 0) continue;
        try {
            if (auto surface = createFXVolSurface(snapshot, item.first)) scenario.fx_vol_surfaces[item.first] = surface;
        } catch (const std::exception& e) {
            // An entry that does not build is left out of the scenario, and the log names it: a
            // position that needs it finds no such market object.
            logWarn("scenario from snapshot: the FX volatility surface '" + item.first + "' is left out: " + e.what());
        }
    }
    for (const auto& item : snapshot.vol_surfaces_) {
        try {
            if (auto surface = createEquityVolSurface(snapshot, item.first))
                scenario.equity_vol_surfaces[item.first] = surface;
        } catch (const std::exception& e) {
            // An entry that does not build is left out of the scenario, and the log names it: a
            // position that needs it finds no such market object.
            logWarn("scenario from snapshot: the equity volatility surface '" + item.first +
                    "' is left out: " + e.what());
        }
    }
    for (const auto& [code, price] : snapshot.equity_prices_) {
        if (!usablePrice(price)) continue;
        scenario.equity_prices[code] = price;
        scenario.equity_prices[counterpartCode(code)] = price;
    }
    for (const auto& [code, entry] : snapshot.fund_quotes_) {
        double price = 0.0;
        if (!fundEntryPrice(entry, price) || !usablePrice(price)) continue;
        scenario.equity_prices[code] = price;
        scenario.equity_prices["FC_" + code] = price;
    }
    for (const auto& [pair, rate] : snapshot.fx_spots_) {
        if (!usablePrice(rate)) continue;
        scenario.fx_spots[pair] = rate;
        if (pair.find('/') != std::string::npos) {
            std::string plain;
            for (char c : pair)
                if (c != '/') plain.push_back(c);
            scenario.fx_spots[plain] = rate;
        } else if (pair.size() == 6) {
            scenario.fx_spots[pair.substr(0, 3) + "/" + pair.substr(3)] = rate;
        }
    }
    if (scenario.equity_prices.empty() && !snapshot.forward_curves_.empty()) {
        const Date date(snapshot.valuation_date_);
        for (const auto& item : snapshot.forward_curves_) {
            double level = 0.0;
            try {
                const auto curve = createEquityForwardCurve(snapshot, item.first);
                if (!curve) continue;
                level = curve->ForwardRate(date);
            } catch (const std::exception&) {
                continue;
            }
            if (!usablePrice(level)) continue;
            scenario.equity_prices[item.first] = level;
            scenario.equity_prices[counterpartCode(item.first)] = level;
        }
    }
    for (const auto& [code, price] : snapshot.commodity_spot_prices_) {
        if (!usablePrice(price)) continue;
        scenario.commodity_prices[code] = price;
        if (code.size() >= 6 && code.compare(code.size() - 5, 5, "_SPOT") == 0)
            scenario.commodity_prices[code.substr(0, code.size() - 5)] = price;
    }
    for (const auto& [code, price] : snapshot.commodity_prices_) {
        if (!usablePrice(price)) continue;
        scenario.commodity_prices[code] = price;
        scenario.commodity_prices["FC_" + code] = price;
    }
    for (const auto& [code, price] : snapshot.bond_clean_prices_)
        if (usablePrice(price)) scenario.bond_clean_prices[code] = price;
    return scenario;
}

} // namespace kez::valuation
