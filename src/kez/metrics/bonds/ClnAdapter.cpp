/*
 * Values a bond position and a swap side by side and turns the sum into valuation, risk, credit
 * and attribution records. bondValue and cdsPrice do the pricing; the calculate methods choose the
 * curves, hand lambdas to Figures and return what it gathers. Curves must be set first, because
 * valuation, risk and attribution return no records without a credit curve and a discount curve
 * for each part, and attribution also needs both previous curves. The curves are private clones,
 * but the swap is shared with the caller and is briefly changed while CS01 is measured.
 */
#include "kez/metrics/bonds/ClnAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace cln_adapter {

// Passes a null through as an empty pointer, so the curve setters that use it also serve to clear
// a curve.
boost::shared_ptr<YieldCurve> cloneOrNull(const YieldCurve* curve) {
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

// A flat 1bp rebuild of a bootstrapped curve, as a yield curve; null when the curve is not
// bootstrapped or the rebuild gives nothing.
boost::shared_ptr<YieldCurve> rebuiltFlat(const boost::shared_ptr<YieldCurve>& curve) {
    // The cast also gives null for a null pointer, so a caller needs no check of its own before
    // asking for a rebuild.
    const auto bootstrapped = boost::dynamic_pointer_cast<BootstrappedCurve>(curve);
    if (!bootstrapped) return boost::shared_ptr<YieldCurve>();
    return boost::dynamic_pointer_cast<YieldCurve>(bootstrapped->bumpedCurveFlat(0.0001, false, {}));
}

} // namespace cln_adapter

// Both pointers are checked here because the other methods dereference them without a test. They
// are kept shared, not cloned: what the caller later does to the bond or swap shows in the next
// figures.
ClnAdapter::ClnAdapter(const boost::shared_ptr<FixedRateBond>& bond, const boost::shared_ptr<CreditDefaultSwap>& cds,
                       const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey)
    : AdapterIds(instrumentId, tradeId, portfolioKey), bond_(bond), cds_(cds) {
    if (!bond_) throw std::invalid_argument("ClnAdapter: bond parameter is null");
    if (!cds_) throw std::invalid_argument("ClnAdapter: cds parameter is null");
}

// The adapter keeps its own clone, so the caller's curve may be destroyed after the call. Clearing
// it with null leaves valuation, risk, credit risk and attribution without records and
// calculatePriceWithCurve with NaN.
void ClnAdapter::setCreditCurve(const CreditCurve* c) { credit_curve_ = c ? c->Clone() : boost::shared_ptr<CreditCurve>(); }
void ClnAdapter::setPrevCreditCurve(const CreditCurve* c) {
    prev_credit_curve_ = c ? c->Clone() : boost::shared_ptr<CreditCurve>();
}
// This general curve stands in for the issuer or swap curve when either is not set, and
// calculateCashflows reads it directly, so without it there are no cash flows even if the other
// two are set.
void ClnAdapter::setYieldCurve(const YieldCurve* c) { yield_curve_ = cln_adapter::cloneOrNull(c); }
void ClnAdapter::setSwapCurve(const YieldCurve* c) { swap_curve_ = cln_adapter::cloneOrNull(c); }
void ClnAdapter::setIssuerCurve(const YieldCurve* c) { issuer_curve_ = cln_adapter::cloneOrNull(c); }
void ClnAdapter::setPrevYieldCurve(const YieldCurve* c) { prev_yield_curve_ = cln_adapter::cloneOrNull(c); }

// The bond's maturity is reported here; the default probability and the settlement flow run to the
// swap's own maturity date.
std::string ClnAdapter::getMaturityDate() const { return bond_->MaturityDate().ToString("-"); }

// Currency comes from getCurrency, so a currency set to an empty string still gives a record in
// the default one.
MetricResult ClnAdapter::makeMetric(Metric metric, double value, const std::string& description,
                                    const std::string& unit) const {
    MetricResult r(metric, value, getCurrency(), parseUnitCode(unit));
    r.description = description;
    return r;
}

double ClnAdapter::effectiveNotional() const {
    // The notional as given, sign included; the bond's face value when none is given.
    return notional_ != 0.0 ? notional_ : bond_->FaceValue();
}

// The bond's price is turned into a fraction of face and scaled to the position: with face 100,
// price 98 and notional 5,000,000 the value is 4,900,000. A face value that is not positive is
// replaced by 100 as the divisor, which avoids dividing by zero. A negative notional turns the
// sign.
double ClnAdapter::bondValue(const boost::shared_ptr<YieldCurve>& curve) const {
    const double F = bond_->FaceValue();
    const double P = bond_->Price(curve);
    return effectiveNotional() * P / (F > 0.0 ? F : 100.0);
}

// The swap's price is added as the swap gives it; the position notional scales the bond value
// only.
double ClnAdapter::cdsPrice(const boost::shared_ptr<CreditCurve>& credit,
                            const boost::shared_ptr<YieldCurve>& curve) const {
    return cds_->Price(credit, curve);
}

std::vector<MetricResult> ClnAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    const auto b = bondCurve();
    const auto c = cdsCurve();
    // An empty list, not a list of failed records, is the answer when a curve is absent.
    if (!credit_curve_ || !b || !c) return out;
    const double N = effectiveNotional();
    // The note's value, bond and swap together, read by every figure of the position's value.
    FigureInput value([&] { return bondValue(b) + cdsPrice(credit_curve_, c); });
    Figures figures(out);
    // Each record is declared with NaN and gets its number from the lambda passed beside it, so a
    // declaration alone never looks like a real zero.
    const auto declared = [this](Metric metric, const char* description) {
        return makeMetric(metric, std::numeric_limits<double>::quiet_NaN(), description, "currency");
    };
    figures.add(declared(Metric::PV, "CLN Present Value (Bond + CDS)"), [&] { return value(); });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value"), [&] { return value(); });
    figures.add(declared(Metric::NPV, "Net Present Value"), [&] { return value(); });
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional)"), [N] { return N; });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)"), [N] { return N; });
    figures.add(declared(Metric::COST_BASIS, "Cost Basis (issue par / notional)"), [N] { return N; });
    // Cost is par, that is the notional itself: a value of 985,000 on a notional of 1,000,000
    // gives a P&L of -15,000.
    figures.add(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (=PV-COST_BASIS)"), [&] { return value() - N; });
    figures.add(declared(Metric::MTM_PNL, "Mark-to-Market PnL (=PV-COST_BASIS)"), [&] { return value() - N; });
    // The swap's own figure is what the buyer owes; the record takes the CDS adapter's sign, the
    // premium receiver's accrued positive, so the two adapters agree on one swap.
    const double accrued = -cds_->m_accruedPremium;
    // An accrued premium of zero, or within rounding of it, adds no record, so readers must accept
    // that ACCRUED_INTEREST can be absent.
    if (std::fabs(accrued) > 1e-12)
        figures.add(declared(Metric::ACCRUED_INTEREST, "Accrued Premium (CDS component)"),
                    [accrued] { return accrued; });
    return out;
}

double ClnAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!credit_curve_ || !curve) return nan;
    // The pricing helpers take shared pointers while the caller keeps ownership of the raw one, so
    // a clone is priced. Issuer and swap curves are left aside here: both parts use the given
    // curve.
    const boost::shared_ptr<YieldCurve> c = curve->Clone();
    return bondValue(c) + cdsPrice(credit_curve_, c);
}

std::vector<std::vector<CashFlow>> ClnAdapter::calculateCashflows(bool discount) const {
    if (!yield_curve_) return {};
    try {
        // The bond's whole value is shown as one flow on the swap's valuation date, not as its
        // separate coupons and redemption.
        const Date V0 = cds_->m_valuationDate;
        CashFlow bond;
        bond.payment_date = V0.ToString("-");
        bond.amount = bondValue(yield_curve_);
        bond.currency = currency_;
        bond.flow_type = "BOND";
        // With the flag off the factor is 1, so present value equals amount.
        bond.discount_factor = discount ? yield_curve_->DiscountFactor(V0) : 1.0;
        bond.present_value = bond.amount * bond.discount_factor;
        bond.certainty_status = "CONFIRMED";
        std::vector<CashFlow> credit;
        CashFlow premium;
        premium.payment_date = V0.ToString("-");
        premium.amount = -cds_->m_accruedPremium;
        premium.currency = currency_;
        premium.flow_type = "PREMIUM";
        premium.present_value = premium.amount;
        premium.certainty_status = "CONFIRMED";
        credit.push_back(premium);
        if (credit_curve_) {
            CashFlow settlement;
            settlement.payment_date = cds_->m_maturityDate.ToString("-");
            // Expected payout is probability times loss share times notional: 0.05 with recovery
            // 0.4 on 1,000,000 gives 30,000.
            settlement.amount = credit_curve_->DefaultProbability(cds_->m_maturityDate) *
                                (1.0 - cds_->m_recoveryRate) * effectiveNotional();
            settlement.currency = currency_;
            settlement.flow_type = "SETTLEMENT";
            settlement.present_value = settlement.amount;
            settlement.is_probabilistic = true;
            settlement.certainty_status = "PROBABILISTIC";
            credit.push_back(settlement);
        }
        // The bond leg comes first and the credit leg second. A standard exception in either drops
        // both, so a caller never gets half of the note.
        return {{bond}, credit};
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<MetricResult> ClnAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    const auto b = bondCurve();
    const auto c = cdsCurve();
    if (!credit_curve_ || !b || !c) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    figures.add(makeMetric(Metric::CS01, nan, "Credit spread sensitivity 1bp", "currency per 1bp"), [&] {
        // Only the swap is priced, since bondValue takes no credit input and would cancel out of
        // the difference.
        const double S0 = cdsPrice(credit_curve_, c);
        // The swap is shared with the caller: its spread goes back down whatever the pricing does.
        double S1;
        cds_->Bump(0.0001);
        try {
            S1 = cdsPrice(credit_curve_, c);
        } catch (...) {
            cds_->Bump(-0.0001);
            // The exception goes on after the spread is restored, so a failed pricing does not
            // turn into a number.
            throw;
        }
        cds_->Bump(-0.0001);
        return S1 - S0;
    });
    figures.add(makeMetric(Metric::DV01, nan, "Interest rate sensitivity 1bp", "currency per 1bp"),
                [&] { return dv01(b, c); });
    return out;
}

// DV01 on the curves rebuilt one basis point up from their quotes, else by a central difference of
// the curves bumped up and down.
double ClnAdapter::dv01(const boost::shared_ptr<YieldCurve>& b, const boost::shared_ptr<YieldCurve>& c) const {
    // The base value is subtracted only on the rebuilt path; the central difference further down
    // does not use it.
    const double V0 = bondValue(b) + cdsPrice(credit_curve_, c);
    try {
        if (const auto bumpedCds = cln_adapter::rebuiltFlat(c)) {
            boost::shared_ptr<YieldCurve> bumpedBond = bumpedCds;
            if (issuer_curve_) {
                try {
                    if (const auto rebuilt = cln_adapter::rebuiltFlat(issuer_curve_)) bumpedBond = rebuilt;
                } catch (const std::exception&) {
                    // An issuer curve that cannot be rebuilt from its quotes moves with the swap's curve.
                }
            }
            // This is a one-sided move, value after 1bp up less value now, so a note that loses
            // value when rates rise has a negative DV01. The pricing sits inside the outer try, so
            // a standard exception here also leads to the bumped curves below.
            return bondValue(bumpedBond) + cdsPrice(credit_curve_, bumpedCds) - V0;
        }
    } catch (const std::exception&) {
        // A curve that cannot be rebuilt from its quotes is bumped in place below.
    }
    const auto up = boost::make_shared<YieldCurve>(c->BumpCurve(0.0001));
    const auto down = boost::make_shared<YieldCurve>(c->BumpCurve(-0.0001));
    boost::shared_ptr<YieldCurve> bondUp = up, bondDown = down;
    if (issuer_curve_) {
        try {
            bondUp = boost::make_shared<YieldCurve>(issuer_curve_->BumpCurve(0.0001));
            bondDown = boost::make_shared<YieldCurve>(issuer_curve_->BumpCurve(-0.0001));
        } catch (const std::exception&) {
            // Both are reset together, because the upward bump may have succeeded before the
            // downward one threw. A mixed pair would measure the gap between two curves instead of
            // a 2bp move of one.
            bondUp = up;
            bondDown = down;
        }
    }
    const double vUp = bondValue(bondUp) + cdsPrice(credit_curve_, up);
    const double vDown = bondValue(bondDown) + cdsPrice(credit_curve_, down);
    // Half of the 2bp move gives the figure per 1bp: 999,550 up and 1,000,452 down give -451, the
    // same sign as on the rebuilt path.
    return 0.5 * (vUp - vDown);
}

std::vector<MetricResult> ClnAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    // No discount curve is needed, as neither figure is discounted.
    if (!credit_curve_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    figures.family({makeMetric(Metric::DEFAULT_PROBABILITY, nan, "Default probability to maturity", "probability"),
                    makeMetric(Metric::EXPECTED_LOSS, nan, "Expected loss", "currency")},
                   [&] {
                       const double P = credit_curve_->DefaultProbability(cds_->m_maturityDate);
                       // The values follow the order of the records declared above. A probability
                       // of 0.08 with recovery 0.4 on 1,000,000 gives an expected loss of 48,000;
                       // a negative notional makes it negative.
                       return std::vector<double>{P, (1.0 - cds_->m_recoveryRate) * effectiveNotional() * P};
                   });
    return out;
}

std::vector<MetricResult> ClnAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    const auto b = bondCurve();
    const auto c = cdsCurve();
    if (!credit_curve_ || !b || !c || !prev_credit_curve_ || !prev_yield_curve_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    // The day's move in two steps, rates then credit: the five records of one split.
    figures.family({makeMetric(Metric::ATTRIBUTION_CARRY, nan, "Carry PnL", "currency"),
                    makeMetric(Metric::ATTRIBUTION_RATES, nan, "Rates PnL", "currency"),
                    makeMetric(Metric::ATTRIBUTION_CREDIT, nan, "Credit PnL", "currency"),
                    makeMetric(Metric::ATTRIBUTION_TOTAL, nan, "Total PnL", "currency"),
                    makeMetric(Metric::ATTRIBUTION_RESIDUAL, nan, "Residual", "currency")},
                   [&] {
                       const double vPrev =
                           bondValue(prev_yield_curve_) + cdsPrice(prev_credit_curve_, prev_yield_curve_);
                       // The middle value has today's discount curves but yesterday's credit
                       // curve, so each step changes one kind of input. With 100, 98 and 99 for
                       // previous, middle and current, rates are -2, credit is +1 and the total is
                       // -1.
                       const double vMid = bondValue(b) + cdsPrice(prev_credit_curve_, c);
                       const double vCur = bondValue(b) + cdsPrice(credit_curve_, c);
                       const double carry = vPrev - vPrev, rates = vMid - vPrev, credit = vCur - vMid,
                                    total = vCur - vPrev;
                       // The order must match the five records declared above. The steps share the
                       // middle value, so the residual is zero apart from rounding.
                       return std::vector<double>{carry, rates, credit, total, total - (rates + carry + credit)};
                   });
    return out;
}

} // namespace metrics
} // namespace kez
