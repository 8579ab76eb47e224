#include "kez/metrics/financing/BondTRSAdapter.hpp"

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace kez {
namespace metrics {

BondTRSAdapter::BondTRSAdapter(const boost::shared_ptr<BondTotalReturnSwap>& bondTrs, const std::string& instrumentId,
                               const std::string& tradeId, const std::string& portfolioKey)
    : SwapAdapter(bondTrs, "BondTRSAdapter", "bondTrs", instrumentId, tradeId, portfolioKey) {}

MetricResult BondTRSAdapter::makeMetric(Metric metric, double value, const std::string& description,
                                        const std::string& unit) const {
    MetricResult record = trs::makeSwapRecord(*this, metric, value, description, unit);
    record.unit_code = UnitCode::CCY;
    return record;
}

double BondTRSAdapter::price(const boost::shared_ptr<YieldCurve>& curve) const { return swap_->Price(curve); }

double BondTRSAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!swap_ || !curve) return 0.0;
    return price(boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {}));
}

void BondTRSAdapter::setValuationDate(const Date& date) {
    valuation_date_ = date;
    if (swap_) swap_->setValuationDate(date);
}

void BondTRSAdapter::setContractFixedRate(double rate) {
    if (std::isnan(rate)) throw std::invalid_argument("BondTRSAdapter.setContractFixedRate: rate is NaN");
    contract_fixed_rate_ = rate;
}

std::vector<MetricResult> BondTRSAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_) return out;
    try {
        const double E = price(discount_curve_);
        const double N = getNotional();
        out.push_back(makeMetric(Metric::NPV, E, "Net Present Value", "currency"));
        out.push_back(makeMetric(Metric::PV, E, "Present Value", "currency"));
        out.push_back(makeMetric(Metric::MARKET_VALUE, E, "Market Value", "currency"));
        if (N != 0.0)
            out.push_back(makeMetric(Metric::IMPLIED_PRICE, E / N * 100.0,
                                     "Implied Price (PV/FaceValue\xC3\x97" "100, per 100 par)", "price_per_100"));
        if (N > 0.0) {
            out.push_back(makeMetric(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Face Value)", "currency"));
            out.push_back(makeMetric(Metric::QUANTITY, N, "Quantity (Notional)", "currency"));
        }
        // The swap's value above already went through the full price: a failure here ends the list.
        const double full = swap_->CurrentFullPrice();
        if (full > 0.0)
            out.push_back(makeMetric(Metric::MARKET_PRICE, 100.0 * full, "Market Price (Bond Full Price, per 100 par)",
                                     "price_per_100"));
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(makeMetric(Metric::TRADE_PRICE, trade_state_.trade_price, "Trade Price (Entry Price)",
                                     "currency"));
        out.push_back(makeMetric(Metric::COST_BASIS, 0.0, "Cost Basis (Bond TRS zero-cost, inception NPV=0)",
                                 "currency"));
        out.push_back(makeMetric(Metric::MTM_PNL, E, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"));
        trs::appendFundingRates(*this, contract_fixed_rate_.value_or(swap_->m_fundingRate),
                                swap_->MarketParRate(discount_curve_), out);
    } catch (...) {
        // The records built so far stand; the lead record closing the list says it was cut.
        appendFlagged(out, makeMetric(Metric::NPV, trs::kFailedFigure, "Net Present Value", "currency"),
                      "the valuation list ended at a failure");
    }
    return out;
}

std::vector<MetricResult> BondTRSAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_) return out;
    try {
        out.push_back(trs::rateBumpDv01(
            *this, *discount_curve_, [this](const boost::shared_ptr<YieldCurve>& c) { return price(c); },
            "Rate Sensitivity (DV01)"));
    } catch (...) {
        // The price sensitivity below does not depend on this one.
        appendFlagged(out, trs::dv01Record(*this, trs::kFailedFigure, "Rate Sensitivity (DV01)"),
                      "the discount-curve bump failed");
    }
    try {
        // The bumps go to a copy: the caller's swap keeps its clean price whatever happens here.
        BondTotalReturnSwap bumped(*swap_);
        const double C = swap_->m_currentCleanPrice;
        bumped.setCurrentCleanPrice(C + 0.01);
        const double p1 = bumped.Price(discount_curve_);
        bumped.setCurrentCleanPrice(C - 0.01);
        const double p2 = bumped.Price(discount_curve_);
        out.push_back(makeMetric(Metric::DELTA, (p1 - p2) / 0.02, "Bond Clean Price Sensitivity (per 1pt move)",
                                 "currency"));
    } catch (...) {
        appendFlagged(
            out,
            makeMetric(Metric::DELTA, trs::kFailedFigure, "Bond Clean Price Sensitivity (per 1pt move)", "currency"),
            "the clean price bump failed");
    }
    return out;
}

std::vector<MetricResult> BondTRSAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !prev_pv_) return out;
    try {
        out.push_back(makeMetric(Metric::DAILY_PNL, price(discount_curve_) - *prev_pv_,
                                 "Daily P&L (Total Return - Funding)", "currency"));
    } catch (...) {
        appendFlagged(
            out, makeMetric(Metric::DAILY_PNL, trs::kFailedFigure, "Daily P&L (Total Return - Funding)", "currency"),
            "the day's value failed");
    }
    return out;
}

std::vector<MetricResult> BondTRSAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const BondTotalReturnSwap& s = *swap_;
    const double N = getNotional();
    const double direction = s.m_direction;
    const double carry = N * s.m_couponRate / 365.0 * direction -
                         s.InitialFullPrice() * N * s.m_fundingRate / 365.0 * direction;
    out.push_back(makeMetric(Metric::CARRY_PNL, carry, "Net Daily Carry (Coupon Income - Funding Cost, Bond TRS)",
                             "currency"));
    return out;
}

std::vector<std::vector<CashFlow>> BondTRSAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!swap_) return legs;
    const BondTotalReturnSwap& s = *swap_;
    const Date v = s.m_valuationDate;
    auto flow = [&](const Date& date, double amount, const char* type) {
        const double df = discount_curve_ ? discount_curve_->DiscountFactor(v, date) : 1.0;
        return CashFlow(date.ToISOString(), amount, currency_, type, df, df * amount, false, "ESTIMATED");
    };
    std::vector<CashFlow> returnLeg;
    const double capital = (s.CurrentFullPrice() - s.InitialFullPrice()) * getNotional() * s.m_direction;
    if (std::fabs(capital) > 1e-8 && s.m_maturityDate > v) returnLeg.push_back(flow(s.m_maturityDate, capital, "CAPITAL"));
    for (const auto& c : s.CouponCashflows())
        if (c.first > v) returnLeg.push_back(flow(c.first, c.second, "COUPON"));
    std::vector<CashFlow> fundingLeg;
    for (const auto& f : s.FundingCashflows())
        if (f.first > v) fundingLeg.push_back(flow(f.first, f.second, "FUNDING"));
    if (!returnLeg.empty()) legs.push_back(returnLeg);
    if (!fundingLeg.empty()) legs.push_back(fundingLeg);
    return legs;
}

double BondTRSAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!swap_) throw std::runtime_error("BondTRSAdapter: bond_trs is null");
    if (scenario.is_var_valuation_base) return basePV();
    boost::shared_ptr<YieldCurve> curve;
    const auto& curves = scenario.yield_curves;
    auto found = curves.find("CNH_SWAP");
    if (found == curves.end()) found = curves.find("CNY_SWAP");
    if (found == curves.end() && !curves.empty()) found = curves.begin();
    // A curve or a price holding NaN or an infinity is refused, naming its key.
    if (found != curves.end()) curve = repricingScenarioCurve(scenario, found->first);
    if (!curve) curve = discount_curve_;
    if (!curve) throw std::runtime_error("BondTRSAdapter: no yield curves available in scenario for reprice");
    const std::optional<double> quoted =
        repricingScenarioNumber(scenario.bond_clean_prices, "bond_clean_prices", swap_->m_bondCode);
    if (quoted && *quoted > 0.0) {
        // The scenario's price is the scenario's alone: a copy carries it, the shared swap does not.
        BondTotalReturnSwap moved(*swap_);
        moved.setCurrentCleanPrice(*quoted / 100.0);
        return moved.Price(curve);
    }
    return price(curve);
}

std::vector<std::string> BondTRSAdapter::getRequiredMarketDataIDs() const {
    std::vector<std::string> ids{"CNH_SWAP", "CNY_SWAP"};
    if (swap_) ids.push_back(swap_->m_bondCode);
    return ids;
}

} // namespace metrics
} // namespace kez
