/*
 * Moves the price and FX spot tables of a snapshot in place by the returns of one historical
 * scenario. The two shock functions turn valid returns into claims on table keys, and applyClaims
 * multiplies a claimed entry by the return's ratio, at most once per table and call, however many
 * returns or spellings reach it. Claims point into the caller's returns, which must stay unchanged
 * until the call ends. Fund quotes are scaled directly, outside the claims.
 * deriveFxSpotsFromForwardPoints overwrites spots and scales nothing, so its order against
 * shockFxSpots matters for a pair both touch.
 */
#include "kez/marketdata/ScenarioPriceShocks.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <unordered_set>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/SnapshotFieldReaders.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace kez::valuation {

namespace scenario_price_shocks {

using PriceTable = std::map<std::string, double>;

// The cast to unsigned char is required: std::isdigit is undefined for the negative values a plain
// char can hold. Empty text gives false.
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool allLetters(const std::string& text) {
    for (char c : text)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

std::string withoutSlashes(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '/') out.push_back(c);
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One return's claim on the keys of one table: its own candidates, and those of an alternate
// name (the index of a future, the root of a commodity contract) that it reaches only when no
// return of the scenario names the key as its own.
struct PriceClaim {
    // Not owned. applyClaims reads the ratio through it without a null test, so it must be set
    // before the claim is used.
    const SpotReturn* source = nullptr;
    std::vector<std::string> own;
    std::vector<std::string> alternate;
};

// Scales each key at most once: a key claimed as its own by some return takes the first such
// return only; a key reached only through alternate names takes the first of those.
void applyClaims(PriceTable& table, const std::vector<PriceClaim>& claims) {
    // The own keys of the whole scenario are gathered before anything is scaled. With a single
    // pass, an alternate name early in the list could take a key that a later return names as its
    // own.
    std::unordered_set<std::string> owned;
    for (const auto& claim : claims)
        for (const auto& key : claim.own)
            if (table.count(key) != 0) owned.insert(key);
    std::unordered_set<std::string> scaled;
    for (const auto& claim : claims) {
        for (const auto& key : claim.own) {
            const auto it = table.find(key);
            if (it == table.end() || !scaled.insert(key).second) continue;
            it->second *= claim.source->ratio;
        }
        // With CSI500 at 6000, an IC2506 return of 1.02 followed by an IC2509 return of 1.03 gives
        // 6120: the first future wins. If a return for CSI500 itself with ratio 0.99 stands
        // anywhere in the list, the result is 5940 and neither future touches the key.
        for (const auto& key : claim.alternate) {
            const auto it = table.find(key);
            if (it == table.end() || owned.count(key) != 0 || !scaled.insert(key).second) continue;
            it->second *= claim.source->ratio;
        }
    }
}

PriceClaim makeClaim(const SpotReturn& r, const std::string& alternate) {
    PriceClaim claim;
    claim.source = &r;
    claim.own = priceKeyCandidates(r.id);
    // Alternate candidates that are also own candidates are dropped, so a key stands in one list
    // of the claim and the ownership test stays clear.
    if (!alternate.empty() && alternate != r.id)
        for (const auto& key : priceKeyCandidates(alternate)) {
            bool seen = false;
            for (const auto& own : claim.own) seen = seen || own == key;
            if (!seen) claim.alternate.push_back(key);
        }
    return claim;
}

bool isPreciousMetal(const std::string& category) {
    return category == "PRECIOUSMETALSSPOT" || category == "PRECIOUSMETALSTD" || category == "PRECIOUSMETALSFUTURES" ||
           category == "SGE_SHAUSHAG" || category == "PRECIOUSMETALSOPTIONS";
}

} // namespace scenario_price_shocks

using namespace scenario_price_shocks;

// For "AB12.SH" the candidates are, in order, AB12.SH, FC_AB12.SH, AB12, FC_AB12, SHAB12 and
// FC_SHAB12. An empty code has none, so a return without an identifier claims nothing.
std::vector<std::string> priceKeyCandidates(const std::string& code) {
    std::vector<std::string> out;
    if (code.empty()) return out;
    appendUnique(out, code);
    appendUnique(out, code.compare(0, 3, "FC_") == 0 ? code.substr(3) : "FC_" + code);
    const auto dot = code.find('.');
    // A dot in first or last place does not split the code, because an empty base or suffix would
    // give keys such as "FC_" alone.
    if (dot != std::string::npos && dot > 0 && dot < code.size() - 1) {
        const std::string base = code.substr(0, dot);
        const std::string suffix = code.substr(dot + 1);
        appendUnique(out, base);
        appendUnique(out, "FC_" + base);
        appendUnique(out, suffix + base);
        appendUnique(out, "FC_" + suffix + base);
    } else if (code.size() == 6 && allDigits(code)) {
        // One exchange per code: the same six digits name different securities in Shanghai and
        // Shenzhen, so a return must not reach both.
        const char lead = code[0];
        // A first digit of 4, 7 or 8 gives no exchange, and the code then keeps just its plain and
        // "FC_" forms.
        const char* exchange = (lead == '5' || lead == '6' || lead == '9') ? ".SH"
                               : (lead >= '0' && lead <= '3')             ? ".SZ"
                                                                          : nullptr;
        if (exchange != nullptr) {
            appendUnique(out, code + exchange);
            appendUnique(out, "FC_" + code + exchange);
        }
    }
    return out;
}

std::string indexNameOfFuture(const std::string& code) {
    if (code.size() < 2) return std::string();
    const std::string prefix = upper(code.substr(0, 2));
    if (prefix == "IC") return "CSI500";
    if (prefix == "IM") return "CSI1000";
    if (prefix == "IH") return "SSE50";
    if (prefix == "IF") return "CSI300";
    return std::string();
}

// The cut falls after the last non-digit of the whole code, so "CU2505.SHF" comes back whole. A
// code made of digits alone also comes back whole.
std::string commodityRoot(const std::string& code) {
    if (code.empty()) return std::string();
    const std::string text = upper(code);
    const auto last = text.find_last_not_of("0123456789");
    if (last == std::string::npos) return text;
    return text.substr(0, last + 1);
}

bool isFixedFxPair(const std::string& pair) {
    static const std::unordered_set<std::string> fixed = {"USDCNY", "USDCNH", "EURCNY", "EURCNH",
                                                          "JPYCNY", "JPYCNH", "CNHTHB", "EURUSD"};
    return fixed.count(upper(withoutSlashes(pair))) != 0;
}

// Writes the pair as given and in its other form: "USDTHB" also sets "USD/THB", and the reverse.
// Writing the test as !(spot > 0.0) turns away NaN together with zero and negative spots.
void setFxSpot(MarketDataSnapshot& snapshot, const std::string& pair, double spot) {
    if (!(spot > 0.0) || !std::isfinite(spot) || pair.empty()) return;
    snapshot.fx_spots_[pair] = spot;
    if (pair.find('/') == std::string::npos) {
        if (pair.size() == 6 && allLetters(pair)) snapshot.fx_spots_[pair.substr(0, 3) + "/" + pair.substr(3)] = spot;
    } else {
        const std::string plain = withoutSlashes(pair);
        if (!plain.empty()) snapshot.fx_spots_[plain] = spot;
    }
}

// Claims are collected per table over the full list first, since applyClaims must see them
// together to settle who owns a key. Invalid returns and categories not named here change nothing.
void shockSpotPrices(MarketDataSnapshot& snapshot, const std::vector<SpotReturn>& returns) {
    std::vector<PriceClaim> equity, commodity, commoditySpot;
    for (const auto& r : returns) {
        if (!r.valid) continue;
        const std::string& category = r.category;
        if (category == "EQUITYSPOT" || category == "EQUITY" || category == "BONDFUTURE") {
            equity.push_back(makeClaim(r, std::string()));
        } else if (category == "EQUITYFUTURE") {
            equity.push_back(makeClaim(r, indexNameOfFuture(r.id)));
        } else if (category == "FUND") {
            // The quote is looked up by the exact identifier, without the other key forms. The
            // fund also claims its keys in the equity table below.
            const auto quote = snapshot.fund_quotes_.find(r.id);
            if (quote != snapshot.fund_quotes_.end() && quote->second.is_object() && quote->second.contains("price"))
                quote->second["price"] = quote->second["price"].get<double>() * r.ratio;
            equity.push_back(makeClaim(r, std::string()));
        } else if (category == "COMMODITYFUTURE" || category == "COMMODITY") {
            // The root lets a contract return such as "cu2505" move a price filed under "CU",
            // provided no return claims "CU" as its own.
            commodity.push_back(makeClaim(r, commodityRoot(r.id)));
        } else if (isPreciousMetal(category)) {
            // The two claims go to different tables, each scaled by its own applyClaims call, so
            // the metal's spot and commodity prices both move by the ratio.
            commoditySpot.push_back(makeClaim(r, std::string()));
            commodity.push_back(makeClaim(r, std::string()));
        }
    }
    applyClaims(snapshot.equity_prices_, equity);
    applyClaims(snapshot.commodity_prices_, commodity);
    applyClaims(snapshot.commodity_spot_prices_, commoditySpot);
}

// A return of 1.01 on "USDCNY" takes 7.20 to 7.272 under both "USDCNY" and "USD/CNY" where the
// table has them. Missing forms are not created.
void shockFxSpots(MarketDataSnapshot& snapshot, const std::vector<SpotReturn>& returns) {
    std::vector<PriceClaim> claims;
    for (const auto& r : returns) {
        if (!r.valid) continue;
        PriceClaim claim;
        claim.source = &r;
        claim.own = priceKeyCandidates(r.id);
        // The other written form of the pair is the same pair, so it is the return's own key.
        if (r.id.size() == 6 && r.id.find('/') == std::string::npos && allLetters(r.id))
            appendUnique(claim.own, r.id.substr(0, 3) + "/" + r.id.substr(3));
        else if (r.id.find('/') != std::string::npos)
            appendUnique(claim.own, withoutSlashes(r.id));
        claims.push_back(std::move(claim));
    }
    applyClaims(snapshot.fx_spots_, claims);
}

void deriveFxSpotsFromForwardPoints(MarketDataSnapshot& snapshot) {
    for (const auto& [key, entry] : snapshot.fx_forward_points_curves_) {
        if (!entry.is_object()) continue;
        const auto rate = entry.find("FXSpotRate");
        if (rate == entry.end() || !rate->is_number()) continue;
        const double spot = rate->get<double>();
        if (!(spot > 0.0) || !std::isfinite(spot)) continue;
        std::string pair;
        // "Pair" wins over "CurrencyPair", and the map key stands in when neither is a non-empty
        // text.
        if (entry.contains("Pair") && entry["Pair"].is_string())
            pair = entry["Pair"].get<std::string>();
        else if (entry.contains("CurrencyPair") && entry["CurrencyPair"].is_string())
            pair = entry["CurrencyPair"].get<std::string>();
        const std::string name = pair.empty() ? key : pair;
        if (!isFixedFxPair(name)) setFxSpot(snapshot, pair.empty() ? key : pair, spot);
    }
}

} // namespace kez::valuation
