// The bond adapter under a market scenario: a quote for the scenario date when the pricing mode
// asks for one, else the bond's value on the scenario's curve of its market-data id.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// The scenario curve ids tried for the first required id, in order.
const std::vector<std::string>& bondRepriceCandidates(const std::string& id, std::vector<std::string>& own) {
    static const std::vector<std::string> zero{"CNY_ZERO", "CNY_BOND", "CNY_BOND_TREASURY"};
    static const std::vector<std::string> bond{"CNY_BOND_TREASURY", "CNY_BOND_POLICY", "CNY_BOND_LOCALGOV",
                                               "CNY_BOND_CORP",     "CNY_BOND_CB",     "CNY_BOND_TIER2",
                                               "CNY_BOND_ABS",      "CNY_BOND"};
    static const std::vector<std::string> swap{"CNY_SWAP", "CNY_SWAP_FR007"};
    if (id == "CNY_ZERO") return zero;
    if (id == "CNY_BOND") return bond;
    if (id == "CNY_SWAP") return swap;
    own.assign(1, id);
    return own;
}

// The fixed-rate bond a quote converts on: the bond itself, or a callable bond's underlying.
FixedRateBond* bondRepriceQuotedBond(Bond* bond) {
    if (auto* frb = dynamic_cast<FixedRateBond*>(bond)) return frb;
    if (auto* callable = dynamic_cast<CallableBond*>(bond)) return callable->m_underlyingBond.get();
    return nullptr;
}

// Interest accrued at settlement at the coupon rate over the day-count fraction since the last
// coupon date: the accrual of a coupon whose amount is rate x face x year fraction, so that a clean
// price plus this accrual is the dirty value that the curve path discounts.
double bondRepriceAccrued(const FixedRateBond& bond) {
    if (bond.m_settlement >= bond.m_maturity) return 0.0;
    const Date start = bond.m_prevCpnDate.IsNull() ? bond.m_unadjustedPrevCpnDate : bond.m_prevCpnDate;
    if (start.IsNull() || !(start < bond.m_settlement)) return 0.0;
    return bond.m_faceValue * bond.m_coupon * bond.yearsBetween(start, bond.m_settlement);
}

// The bond's last coupon and principal are paid on its settlement day.
bool bondRepriceRedeemsToday(Bond& bond) { return bond.SettlementDate() == bond.MaturityDate(); }

} // namespace

bool BondAdapter::valueFromMarketQuote(double quote, QuoteKind kind, double& out) const {
    if (!std::isfinite(quote) || !(quote > 0.0)) return false;
    FixedRateBond* frb = bondRepriceQuotedBond(bond_.get());
    if (frb == nullptr) return false;
    // Settled on its maturity day, the bond has paid its last flows that day: any market is worth 0
    // of it, as its valuation says.
    if (bondRepriceRedeemsToday(*bond_)) {
        out = 0.0;
        return true;
    }
    // A quote that the bond cannot convert is an error of the repricing, never a silent switch to the curve.
    {
        double value = 0.0;
        switch (kind) {
        case QuoteKind::Yield: value = frb->dirtyPriceFromYieldCHN(quote, true, 0, true); break;
        case QuoteKind::DirtyPer100: value = quote / 100.0 * frb->FaceValue(); break;
        case QuoteKind::CleanPer100: value = quote / 100.0 * frb->FaceValue() + bondRepriceAccrued(*frb); break;
        }
        if (std::isfinite(value)) {
            out = value;
            return true;
        }
    }
    return false;
}

double BondAdapter::priceOnScenarioCurve(const boost::shared_ptr<YieldCurve>& curve, const std::string& id) const {
    if (bondRepriceRedeemsToday(*bond_)) return 0.0;
    double value = std::numeric_limits<double>::quiet_NaN();
    if (auto* frb = dynamic_cast<FixedRateBond*>(bond_.get())) {
        // Pricing a fixed-rate bond on a curve only reads it, except that an indexed bond with its
        // report switched on records its fixings: that one prices on a private copy.
        if (frb->m_indexationToObjectReport && !frb->m_indexations.empty()) {
            std::unique_ptr<FixedRateBond> copy(frb->clone());
            value = copy->Price(*curve);
        } else {
            value = frb->Price(*curve);
        }
    } else {
        value = bond_->Price(curve);
    }
    if (!std::isfinite(value))
        throw std::runtime_error("BondAdapter: price on scenario curve " + id + " is not a finite number (instrument=" +
                                 instrument_id_ + ")");
    return value;
}

double BondAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!bond_) throw std::runtime_error("BondAdapter: bond is null");
    if (scenario.is_var_valuation_base) {
        std::string failure;
        const double base = computeBatchAlignedPv(failure);
        // A base that could not be valued is no base: a P&L against NaN or 0 would be wrong. The
        // error keeps the valuation's own reason (which curve, which date).
        if (!std::isfinite(base))
            throw std::runtime_error("BondAdapter: base valuation gave no PV (instrument=" + instrument_id_ + ")" +
                                     (failure.empty() ? std::string() : ": " + failure));
        return base;
    }

    const bool marketFirst =
        pricing_mode_ == MARKET || (pricing_mode_ == AUTO && (market_yield_set_ || market_price_ > 0.0));
    std::string key = getClassification("Underlying");
    if (key.empty()) key = instrument_id_;
    if (marketFirst && !scenario.scenario_date.empty() && !key.empty()) {
        std::optional<PriceQuote> quote;
        if (price_data_provider_ != nullptr) quote = price_data_provider_->getRecentQuote(key, scenario.scenario_date, 30);
        // A provider answer that is not a number is no answer: never a value, and under MARKET the
        // missing-price error below.
        if (quote && !std::isfinite(quote->value)) quote.reset();
        if (quote) {
            double value = 0.0;
            if (valueFromMarketQuote(quote->value, quote->is_yield ? QuoteKind::Yield : QuoteKind::DirtyPer100, value))
                return value;
        } else {
            const std::optional<double> clean = repricingScenarioNumber(scenario.bond_clean_prices, "bond_clean_prices", key);
            if (clean) {
                double value = 0.0;
                if (valueFromMarketQuote(*clean, QuoteKind::CleanPer100, value)) return value;
            } else if (pricing_mode_ == MARKET) {
                throw std::runtime_error("BondAdapter[MARKET]: historical price not found for instrument=" + key +
                                         " on/before scenario_date=" + scenario.scenario_date);
            }
        }
    }

    const std::vector<std::string> ids = getRequiredMarketDataIDs();
    if (ids.empty()) throw std::runtime_error("BondAdapter: no required market data IDs");
    std::vector<std::string> own;
    for (const std::string& id : bondRepriceCandidates(ids.front(), own)) {
        // An entry that holds no curve counts as missing.
        const boost::shared_ptr<YieldCurve>& curve = repricingScenarioCurve(scenario, id);
        if (curve) return priceOnScenarioCurve(curve, id);
    }
    throw std::runtime_error("BondAdapter: yield curve not found in scenario: " + ids.front());
}

std::vector<std::string> BondAdapter::getRequiredMarketDataIDs() const {
    if (!valuation_curve_key_.empty()) return {valuation_curve_key_};
    const std::string currency = getCurrency().empty() ? std::string(kDefaultCurrency) : getCurrency();
    return {currency + (bond_spread_curve_ ? "_BOND" : "_SWAP")};
}

} // namespace metrics
} // namespace kez
