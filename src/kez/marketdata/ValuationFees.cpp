/*
 * Works out transaction fees and looks up standing fee rates for an instrument, from two sources
 * in order: the rule table fee_rules_, then the instrument's entry in instrument_properties_.
 * findFeeRule does the table search for both uses. getFee turns the rule or property into an
 * amount, applies limits and then a broker markup, while the four rate getters share
 * valuationFeeRate and return a bare rate.
 */
#include "kez/marketdata/ValuationSnapshot.hpp"

#include "kez/marketdata/HistoryJsonRead.hpp"

#include <algorithm>

namespace kez::valuation {

namespace {

using ValuationFeeKey = std::pair<std::string, std::string>;
using ValuationFeeTable = std::map<ValuationFeeKey, std::vector<FeeRule>>;

// A rule of the requested side wins over an earlier "BOTH" rule of the same list.
const FeeRule* valuationFeePick(const std::vector<FeeRule>& rules, const std::string& kind, const std::string& side) {
    // The first match in list order wins within each pass. The returned pointer refers into the
    // list, so it must not outlive a change to the fee table.
    for (const FeeRule& rule : rules)
        if (rule.kind == kind && rule.side == side) return &rule;
    for (const FeeRule& rule : rules)
        if (rule.kind == kind && rule.side == "BOTH") return &rule;
    return nullptr;
}

// A numeric member of an instrument's properties, 0.0 when the entry is no object or lacks it.
double valuationFeeProperty(const nlohmann::json* properties, const char* name, bool* present = nullptr) {
    // Cleared before the early returns, so the caller can tell a missing member from one that is
    // stored as 0.
    if (present) *present = false;
    if (properties == nullptr || !properties->is_object()) return 0.0;
    const auto it = properties->find(name);
    if (it == properties->end()) return 0.0;
    if (present) *present = true;
    return history_json::historyJsonNumber(*it);
}

} // namespace

const FeeRule* MarketDataSnapshot::findFeeRule(const std::string& code, const std::string& product_type,
                                               const std::string& kind, const std::string& side) const {
    if (fee_rules_.empty()) return nullptr;
    const bool specificCode = !code.empty() && code != "*";
    const bool specificType = !product_type.empty() && product_type != "*";
    if (specificType) {
        std::vector<ValuationFeeKey> keys;
        // Keys run from most to least specific, the instrument's code outranking the product type:
        // (code, type), (code, "*"), ("*", type), ("*", "*").
        if (specificCode) {
            keys.emplace_back(code, product_type);
            keys.emplace_back(code, "*");
        }
        keys.emplace_back("*", product_type);
        keys.emplace_back("*", "*");
        for (const ValuationFeeKey& key : keys) {
            const auto entry = fee_rules_.find(key);
            if (entry == fee_rules_.end()) continue;
            // An entry without a rule of this kind and side does not stop the search. A "BOTH"
            // rule under an earlier key does, even if a later key has one for the exact side.
            if (const FeeRule* rule = valuationFeePick(entry->second, kind, side)) return rule;
        }
        return nullptr;
    }
    // Without a product type any entry of the instrument may serve; one under a specific type is
    // preferred to its "*" entry, and both to the wildcard code.
    const FeeRule* found[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const auto& [key, rules] : fee_rules_) {
        const bool ownCode = specificCode && key.first == code;
        if (!ownCode && key.first != "*") continue;
        const FeeRule* rule = valuationFeePick(rules, kind, side);
        if (rule == nullptr) continue;
        // Slots are numbered by preference. For code "X1", the key ("X1", "BOND") falls in 0,
        // ("X1", "*") in 1, ("*", "BOND") in 2 and ("*", "*") in 3. Within a slot the first rule
        // met is kept.
        const int slot = (ownCode ? 0 : 2) + (key.second == "*" ? 1 : 0);
        if (found[slot] == nullptr) found[slot] = rule;
    }
    for (const FeeRule* rule : found)
        if (rule != nullptr) return rule;
    return nullptr;
}

double MarketDataSnapshot::getFee(const std::string& code, const std::string& product_type, double quantity,
                                  double price, const std::string& side) const {
    const double notional = quantity * price;
    const FeeRule* rule = findFeeRule(code, product_type, "TRANSACTION", side);
    bool haveFee = false;
    double fee = 0.0;
    if (rule != nullptr) {
        haveFee = true;
        // Any basis other than "FLAT" or "QUANTITY" is charged on the notional.
        if (rule->basis == "FLAT")
            fee = rule->rate;
        else if (rule->basis == "QUANTITY")
            fee = rule->rate * quantity;
        else
            fee = rule->rate * notional;
        // Floor before cap, so the cap wins if the two conflict; a limit of zero or less means
        // none. At rate 0.0003, quantity 1000 and price 10 the fee is 3, and a min_fee of 5 lifts
        // it to 5. The fee must stay the first argument of std::max and std::min, since they
        // return the first when a comparison with NaN is false, which carries a NaN through to the
        // end.
        if (rule->min_fee > 0) fee = std::max(fee, rule->min_fee);
        if (rule->max_fee > 0) fee = std::min(fee, rule->max_fee);
    } else {
        const auto entry = instrument_properties_.find(code);
        const nlohmann::json* properties = entry == instrument_properties_.end() ? nullptr : &entry->second;
        const double rate = valuationFeeProperty(properties, "transaction_fee_rate");
        // A missing or non-positive rate leaves haveFee false, and the limits in the properties
        // are then not looked at.
        if (rate > 0) {
            haveFee = true;
            fee = notional * rate;
            // The properties cap before they floor, unlike a rule.
            const double maxFee = valuationFeeProperty(properties, "max_fee");
            if (maxFee > 0) fee = std::min(fee, maxFee);
            const double minFee = valuationFeeProperty(properties, "min_fee");
            if (minFee > 0) fee = std::max(fee, minFee);
        }
    }
    // The markup comes after the limits, so it can carry the fee past max_fee: 5 with a markup
    // rate of 0.1 gives 5.5. NaN fails this test too and is caught further down.
    if (haveFee && fee > 0) {
        const FeeRule* markup = findFeeRule(code, product_type, "BROKER_MARKUP", side);
        if (markup != nullptr && markup->rate != 0) fee *= 1 + markup->rate;
        return fee;
    }
    if (rule == nullptr) warn("getFee: 未找到 " + code + "/" + product_type + " 的费率，返回 0.0");
    // A NaN fee (NaN quantity or price) is no fee of zero.
    if (fee != fee) return fee;
    return 0.0;
}

namespace {

double valuationFeeRate(const MarketDataSnapshot& snapshot, const std::string& code, const char* kind,
                        const char* side, const char* property, bool fallBackToTransaction) {
    // The empty product type selects the search across types, so a rule filed under one specific
    // type can serve here. The rate is returned as stored, without regard to the rule's basis or
    // limits.
    if (const FeeRule* rule = snapshot.findFeeRule(code, "", kind, side)) return rule->rate;
    const auto entry = snapshot.instrument_properties_.find(code);
    if (entry == snapshot.instrument_properties_.end()) return 0.0;
    bool present = false;
    const double value = valuationFeeProperty(&entry->second, property, &present);
    // A property stored as 0 is an answer and stays 0; only a missing one falls back to the
    // transaction rate.
    if (present || !fallBackToTransaction) return value;
    return valuationFeeProperty(&entry->second, "transaction_fee_rate");
}

} // namespace

double MarketDataSnapshot::getCustodyFeeRate(const std::string& code) const {
    // With "BOTH" as the side, a custody rule filed under "BUY" or "SELL" is not matched.
    return valuationFeeRate(*this, code, "CUSTODY", "BOTH", "custody_fee_rate", false);
}

double MarketDataSnapshot::getManagementFeeRate(const std::string& code) const {
    return valuationFeeRate(*this, code, "MANAGEMENT", "BOTH", "management_fee_rate", false);
}

double MarketDataSnapshot::getSubscriptionFeeRate(const std::string& code) const {
    // The search order is a "BUY" rule, a "BOTH" rule in the same list, the instrument's own
    // subscription rate, then its transaction rate.
    return valuationFeeRate(*this, code, "SUBSCRIPTION", "BUY", "subscription_fee_rate", true);
}

double MarketDataSnapshot::getRedemptionFeeRate(const std::string& code) const {
    return valuationFeeRate(*this, code, "REDEMPTION", "SELL", "redemption_fee_rate", true);
}

} // namespace kez::valuation
