/*
 * Reports a bond total return swap as metric records, cash flows and scenario prices, leaving the
 * valuation itself to the swap object. Full values go through price, while the clean-price
 * sensitivity and a scenario with its own bond price work on a copy, because the swap is shared
 * with the caller. Valuation and risk need a discount curve, and the daily PnL also needs a
 * previous value; without them those lists are empty. Carry reads only the swap's terms. Repricing
 * differs from the metric lists in that it throws when the swap or a curve is missing.
 */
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

// The unit code is set to currency after the shared helper has built the record, whatever the unit
// text says, so figures declared as "price_per_100" carry the currency code too.
MetricResult BondTRSAdapter::declared(Metric metric, const std::string& description, const std::string& unit) const {
    MetricResult record = trs::declaredSwapRecord(*this, metric, description, unit);
    record.unit_code = UnitCode::CCY;
    return record;
}

double BondTRSAdapter::price(const boost::shared_ptr<YieldCurve>& curve) const { return swap_->Price(curve); }

// The pointer is wrapped with an empty deleter, so the caller still owns the curve and must keep
// it alive during the call. A missing swap or curve gives 0, but a failure inside the swap's
// pricing is passed on.
double BondTRSAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!swap_ || !curve) return 0.0;
    return price(boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {}));
}

// The date is also written into the shared swap, so everyone holding that swap sees the change.
// The swap's own date is the one calculateCashflows uses to drop past flows and to discount from.
void BondTRSAdapter::setValuationDate(const Date& date) {
    valuation_date_ = date;
    if (swap_) swap_->setValuationDate(date);
}

// Once set, this rate takes the place of the swap's funding rate in the funding figures. A stored
// NaN would count as set and hide the usable rate, so it is refused here.
void BondTRSAdapter::setContractFixedRate(double rate) {
    if (std::isnan(rate)) throw std::invalid_argument("BondTRSAdapter.setContractFixedRate: rate is NaN");
    contract_fixed_rate_ = rate;
}

std::vector<MetricResult> BondTRSAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_) return out;
    const double N = getNotional();
    Figures figures(out);
    figures.reserve(13);
    FigureInput E([&] { return price(discount_curve_); });
    const char* const unvalued = "the swap could not be valued";
    auto value = [&] { return E(); };
    trs::swapFigure(figures, declared(Metric::NPV, "Net Present Value", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::PV, "Present Value", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::MARKET_VALUE, "Market Value", "currency"), unvalued, value);
    // Value per 100 of notional: 12,500 on 1,000,000 gives 1.25; a zero notional is left out
    // because it is the divisor. The description literal is split before 100 because a hex escape
    // takes in all hex digits that follow, and those digits would become part of it.
    if (N != 0.0)
        trs::swapFigure(figures,
                        declared(Metric::IMPLIED_PRICE,
                                 "Implied Price (PV/FaceValue\xC3\x97"
                                 "100, per 100 par)",
                                 "price_per_100"),
                        unvalued, [&] { return E() / N * 100.0; });
    // Stricter than the test above: a negative notional still has an implied price, but gives no
    // weight or quantity.
    if (N > 0.0) {
        trs::swapFigure(figures, declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Face Value)", "currency"),
                        nullptr, [N] { return N; });
        trs::swapFigure(figures, declared(Metric::QUANTITY, "Quantity (Notional)", "currency"), nullptr,
                        [N] { return N; });
    }
    trs::swapFigure(figures,
                    declared(Metric::MARKET_PRICE, "Market Price (Bond Full Price, per 100 par)", "price_per_100"),
                    "the bond gave no full price", [&]() -> FigureValue {
                        // The full price is a fraction of par, so 1.0234 is reported as 102.34.
                        // The negated test also sends a NaN price to the absent branch.
                        const double full = swap_->CurrentFullPrice();
                        if (!(full > 0.0)) return FigureValue::absent("no full price above zero");
                        return 100.0 * full;
                    });
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        trs::swapFigure(figures, declared(Metric::TRADE_PRICE, "Trade Price (Entry Price)", "currency"), nullptr,
                        [this] { return trade_state_.trade_price; });
    // The cost basis is fixed at zero, which is why the mark-to-market PnL below can reuse the net
    // present value without a subtraction.
    trs::swapFigure(figures,
                    declared(Metric::COST_BASIS, "Cost Basis (Bond TRS zero-cost, inception NPV=0)", "currency"),
                    nullptr, [] { return 0.0; });
    trs::swapFigure(figures, declared(Metric::MTM_PNL, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"), unvalued,
                    value);
    // The contract rate falls back to the swap's funding rate until setContractFixedRate has been
    // called.
    trs::fundingRateFigures(*this, figures, contract_fixed_rate_.value_or(swap_->m_fundingRate),
                            [&] { return swap_->MarketParRate(discount_curve_); });
    return out;
}

std::vector<MetricResult> BondTRSAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_) return out;
    Figures figures(out);
    figures.reserve(2);
    trs::dv01Figure(
        *this, figures, *discount_curve_, [this](const boost::shared_ptr<YieldCurve>& c) { return price(c); },
        "Rate Sensitivity (DV01)");
    trs::swapFigure(figures, declared(Metric::DELTA, "Bond Clean Price Sensitivity (per 1pt move)", "currency"),
                    "the clean price bump failed", [&] {
                        // The bumps go to a copy: the caller's swap keeps its clean price whatever
                        // happens here.
                        BondTotalReturnSwap bumped(*swap_);
                        const double C = swap_->m_currentCleanPrice;
                        bumped.setCurrentCleanPrice(C + 0.01);
                        const double p1 = bumped.Price(discount_curve_);
                        // Both bumps are set from the saved price C, so the second replaces the
                        // first and does not add to it.
                        bumped.setCurrentCleanPrice(C - 0.01);
                        const double p2 = bumped.Price(discount_curve_);
                        return (p1 - p2) / 0.02;
                    });
    return out;
}

// Today's value minus the stored previous one: 15,200 after 14,000 gives 1,200. With no previous
// value the list is empty, because a PnL of 0 would claim that nothing moved.
std::vector<MetricResult> BondTRSAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !prev_pv_) return out;
    Figures figures(out);
    trs::swapFigure(figures, declared(Metric::DAILY_PNL, "Daily P&L (Total Return - Funding)", "currency"),
                    "the day's value failed", [&] { return price(discount_curve_) - *prev_pv_; });
    return out;
}

std::vector<MetricResult> BondTRSAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    Figures figures(out);
    trs::swapFigure(figures,
                    declared(Metric::CARRY_PNL, "Net Daily Carry (Coupon Income - Funding Cost, Bond TRS)", "currency"),
                    "the carry could not be computed", [&] {
                        const BondTotalReturnSwap& s = *swap_;
                        const double N = getNotional();
                        const double direction = s.m_direction;
                        // One calendar day of coupon on the notional, less one day of funding on
                        // the amount paid at the initial full price. With a notional of 1,000,000,
                        // a coupon of 0.0365, funding of 0.0292, an initial price of 1.0 and
                        // direction 1, this is 100 - 80 = 20; direction -1 turns it into -20.
                        return N * s.m_couponRate / 365.0 * direction -
                               s.InitialFullPrice() * N * s.m_fundingRate / 365.0 * direction;
                    });
    return out;
}

// Flows dated on or before the swap's valuation date are dropped. Discount factors run from that
// date whenever a discount curve is set, and are 1.0 otherwise.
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
    // The price move to date, placed at maturity as if the bond stayed at its current price: from
    // 1.00 to 1.02 on 1,000,000 is 20,000 for direction 1. Amounts within 1e-8 of zero are treated
    // as no flow.
    const double capital = (s.CurrentFullPrice() - s.InitialFullPrice()) * getNotional() * s.m_direction;
    if (std::fabs(capital) > 1e-8 && s.m_maturityDate > v) returnLeg.push_back(flow(s.m_maturityDate, capital, "CAPITAL"));
    for (const auto& c : s.CouponCashflows())
        if (c.first > v) returnLeg.push_back(flow(c.first, c.second, "COUPON"));
    std::vector<CashFlow> fundingLeg;
    for (const auto& f : s.FundingCashflows())
        if (f.first > v) fundingLeg.push_back(flow(f.first, f.second, "FUNDING"));
    // Empty legs are not added, so the first leg can be the funding leg. Callers should tell legs
    // apart by flow type, not by position.
    if (!returnLeg.empty()) legs.push_back(returnLeg);
    if (!fundingLeg.empty()) legs.push_back(fundingLeg);
    return legs;
}

double BondTRSAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!swap_) throw std::runtime_error("BondTRSAdapter: bond_trs is null");
    // The base case returns before any scenario curve or price is read.
    if (scenario.is_var_valuation_base) return basePV();
    boost::shared_ptr<YieldCurve> curve;
    const auto& curves = scenario.yield_curves;
    // The curve is chosen in a fixed order: CNH_SWAP, then CNY_SWAP, then the first entry of the
    // scenario's curves, whatever its key. The adapter's own discount curve is used only when this
    // yields none, and having no curve at all is an error, not a value of 0.
    auto found = curves.find("CNH_SWAP");
    if (found == curves.end()) found = curves.find("CNY_SWAP");
    if (found == curves.end() && !curves.empty()) found = curves.begin();
    // A curve or a price holding NaN or an infinity is refused, naming its key.
    if (found != curves.end()) curve = repricingScenarioCurve(scenario, found->first);
    if (!curve) curve = discount_curve_;
    if (!curve) throw std::runtime_error("BondTRSAdapter: no yield curves available in scenario for reprice");
    const std::optional<double> quoted =
        repricingScenarioNumber(scenario.bond_clean_prices, "bond_clean_prices", swap_->m_bondCode);
    // Scenario prices are per 100 while the swap takes a fraction of par, so 101.5 becomes 1.015.
    // A missing, zero or negative quote leaves the swap on its current clean price, and only the
    // curve moves.
    if (quoted && *quoted > 0.0) {
        // The scenario's price is the scenario's alone: a copy carries it, the shared swap does not.
        BondTotalReturnSwap moved(*swap_);
        moved.setCurrentCleanPrice(*quoted / 100.0);
        return moved.Price(curve);
    }
    return price(curve);
}

// These are the keys reprice looks up by name, so the two must change together.
std::vector<std::string> BondTRSAdapter::getRequiredMarketDataIDs() const {
    std::vector<std::string> ids{"CNH_SWAP", "CNY_SWAP"};
    if (swap_) ids.push_back(swap_->m_bondCode);
    return ids;
}

} // namespace metrics
} // namespace kez
