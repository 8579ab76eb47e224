// The bond adapter's one-day carry (coupon income, time decay, theoretical carry, convergence and
// the tax effects of a snapshot's tax rules) and its projected cash flows.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace kez {
namespace metrics {

namespace {

double bondCarryRate(double r) { return r > 1.0 ? r / 100.0 : r; }

} // namespace

// Every record is an amount per day. The horizon is one day (less when the bond matures first);
// amounts over the horizon are divided by its length in days, never by its length in years, which
// would state a year's worth as a day's.
std::vector<MetricResult> BondAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || hasMatured()) return out;
    requireCurveBeforeMaturity();
    const std::unique_ptr<Bond> work(bond_->clone());
    auto* F = dynamic_cast<FixedRateBond*>(work.get());
    if (F == nullptr) return out;

    const boost::shared_ptr<YieldCurve> K = getValuationCurve();
    const Date S = F->SettlementDate();
    const Date M = F->MaturityDate();
    Date h1 = S + 1;
    if (M < h1) h1 = M;
    const long n = static_cast<long>(h1 - S);
    const double days = n >= 1 ? static_cast<double>(n) : 1.0;
    const double f = days / 365.0;
    const double N = getNotional();
    const double c = F->m_coupon;
    // The return components settle copies of the bond on the horizon, and those copies have a face
    // of 100: they run on a copy of face 100 and are scaled to the position's face afterwards.
    // The position's sign goes with the scale: a short's carry is the long's with a minus sign.
    const std::unique_ptr<FixedRateBond> P(F->clone());
    P->SetFaceValue(100.0);
    const double sign = positionSign();
    const double a = N / 100.0 * sign;
    const std::string ccy = getCurrency();
    const std::string unit = "currency per day";
    const MetricRecordSpec spec = MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy);
    auto plain = [&](Metric metric, double value, const std::string& description) {
        return metrics::makeMetricResult(metric, value, description, unit, spec);
    };
    auto parRateToMaturity = [&]() { return bondCarryRate(K->ParRate(M)); };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);

    // 1. Coupon income, read by the carry and the taxes as well.
    FigureInput income([&] {
        double h = N * c / 365.0 * sign;
        if (h == 0.0) h = P->RCPaidInterest(h1) * a / days;
        return h;
    });
    figures.add(plain(Metric::COUPON_INCOME, nan, "Coupon Income"), [&] { return income(); });

    // 2. Time decay: the price's pull to par over the horizon, per day; none when it is not a number.
    // The convergence yield of the TIME_DECAY formula reads it too.
    FigureInput decay([&]() -> std::optional<double> {
        double k = 0.0;
        if (const auto* bondCurve = dynamic_cast<const BondCurve*>(K.get())) {
            const BondCurve copy(*bondCurve);
            k = P->RCConvergence(copy, h1);
        } else {
            k = P->RCConvergence(parRateToMaturity(), h1);
        }
        if (!std::isfinite(k)) return std::nullopt;
        return k * a / days;
    });
    const char* pullContext = "the pull to par could not be made";
    if (K)
        figures.add(plain(Metric::TIME_DECAY, nan, "Time Decay"), pullContext, [&]() -> FigureValue {
            if (!decay()) return FigureValue::absent("a pull to par that is not a number");
            return *decay();
        });

    // 3. Theoretical carry: coupon plus reinvestment less funding over the horizon, per day. One
    // month's par rate stands for an unset reinvestment or funding rate; when the curve cannot give
    // it, the carry built on it says so.
    const Date d1 = K ? rollForwardOneMonth(K.get()) : Date();
    const bool oneMonthRate = (reinvestment_rate_ == 0.0 || funding_rate_ == 0.0) && K && !d1.IsNull();
    const char* carryContext =
        oneMonthRate ? "the one-month par rate for reinvestment and funding could not be read" : nullptr;
    figures.add(plain(Metric::THEORETICAL_CARRY, nan, "Theoretical Carry"), carryContext, [&] {
        double q = reinvestment_rate_;
        double u = funding_rate_;
        if (oneMonthRate) {
            const double r = bondCarryRate(K->ParRate(d1));
            if (q == 0.0) q = std::isfinite(r) ? r : 0.0;
            if (u == 0.0) u = std::isfinite(r) ? r : 0.0;
        }
        const double R = P->RCReinvestReturn(h1, q) * a;
        double L = 0.0;
        if (u > 0.0 && K) L = P->DirtyPrice(parRateToMaturity()) * a * u * f;
        return (income() * days + R - L) / days;
    });

    // 4. Convergence: the yield gap over the dirty value when so configured, else the time decay
    // itself (a placeholder 0 when there is none).
    const bool yieldGap = convergence_formula_yield_gap_ && K;
    figures.add(plain(Metric::CONVERGENCE_YIELD, nan,
                      yieldGap ? "Convergence Yield (= (YTM - coupon) x dirtyMV x days/365)"
                               : "Convergence Yield (= TIME_DECAY / RCConvergence)"),
                yieldGap ? "the par rate to maturity could not be read" : pullContext, [&]() -> FigureValue {
                    if (yieldGap) {
                        const double r = parRateToMaturity();
                        const double value = (r - c) * P->DirtyPrice(r) * a / 365.0;
                        return std::isfinite(value) ? value : 0.0;
                    }
                    if (!K || (decay.ok() && !decay()))
                        return FigureValue(0.0, MetricProvenance::PLACEHOLDER,
                                           "no time decay (no curve or no horizon)");
                    // A pull to par that could not be made fails this figure as it fails the time decay.
                    return *decay();
                });

    // 5 to 9. Taxes from the rules of a snapshot; without a rule each is a placeholder 0.
    const valuation::MarketDataSnapshot* taxSnapshot = selectTaxRuleSnapshot(bucket_snapshots_);
    const valuation::TaxRule* rule = nullptr;
    if (taxSnapshot != nullptr) {
        const std::string key = instrument_id_.empty() ? getInstrumentId() : instrument_id_;
        rule = taxSnapshot->findTaxRule(key, getBondTaxCategory(), getInvestorType());
    }
    const std::string why = taxSnapshot == nullptr ? "no snapshot with tax rules" : "no tax rule applies";
    // The value change since opening per day held, read by the gains taxes and the after-tax return.
    FigureInput gain([&] {
        const ValueChangeSinceOpening change = computeValueChangeSinceOpening(
            F, work.get(), K, N, opening_yield_, opening_trade_price_, trade_date_);
        std::string end = valuation_date_;
        if (end.empty() && K) end = K->m_referenceDate.ToString("-");
        const int held = holdingDays(trade_date_, end, S);
        return change.change * sign / held;
    });
    auto tax = [&](Metric metric, const char* description, auto value) {
        figures.add(plain(metric, nan, description), [&]() -> FigureValue {
            if (rule == nullptr) return FigureValue(0.0, MetricProvenance::PLACEHOLDER, why);
            return value();
        });
    };
    tax(Metric::COUPON_VAT, "Coupon VAT (bond_tax_rates.csv)", [&] { return income() * rule->coupon_vat_rate; });
    tax(Metric::COUPON_INCOME_TAX, "Coupon Income Tax (bond_tax_rates.csv)",
        [&] { return income() * rule->coupon_income_tax_rate; });
    tax(Metric::CAPITAL_GAINS_VAT, "Capital Gains VAT (bond_tax_rates.csv)",
        [&] { return std::max(gain(), 0.0) * rule->capital_gains_vat_rate; });
    tax(Metric::CAPITAL_GAINS_INCOME_TAX, "Capital Gains Income Tax (bond_tax_rates.csv)",
        [&] { return std::max(gain(), 0.0) * rule->capital_gains_income_tax_rate; });
    tax(Metric::AFTER_TAX_TOTAL_RETURN, "After-Tax Total Return (bond_tax_rates.csv)", [&] {
        const double h = income(), g = gain(), up = std::max(g, 0.0);
        return g + h - h * rule->coupon_vat_rate - h * rule->coupon_income_tax_rate -
               up * rule->capital_gains_vat_rate - up * rule->capital_gains_income_tax_rate;
    });
    return out;
}

std::vector<std::vector<CashFlow>> BondAdapter::calculateCashflows(bool discount) const {
    std::vector<std::vector<CashFlow>> result;
    if (!bond_) return result;
    {
        // The schedule queries fill the bond's caches: ask a private copy.
        const std::unique_ptr<Bond> work(bond_->clone());
        const std::vector<Date> dates = work->PaymentDates().Dates();
        const std::vector<double> amounts = work->Payments();
        if (dates.empty() || amounts.empty() || dates.size() != amounts.size()) return result;
        const std::size_t count = dates.size();
        const Date S = work->SettlementDate();
        const Date M = work->MaturityDate();
        const double N = getNotional();
        const std::string ccy = getCurrency();

        std::vector<double> interest, principal;
        bool amortizing = false;
        if (auto* amort = dynamic_cast<AmortizingBond*>(work.get())) {
            interest = amort->InterestPayments();
            principal = amort->PrincipalPayments();
            amortizing = interest.size() == count && principal.size() == count;
        }
        // A flow the curve cannot discount is an error, never a flow at its face amount.
        const bool zero = work->CouponFrequency() == Once;
        std::vector<double> factors;
        if (discount && valuation_curve_) {
            for (const Date& d : dates) factors.push_back(valuation_curve_->DiscountFactor(S, d));
            if (factors.size() != amounts.size()) factors.clear();
        }
        auto factorAt = [&](std::size_t i, const Date& d) {
            if (i < factors.size()) return factors[i];
            if (!discount || !valuation_curve_) return 1.0;
            return valuation_curve_->DiscountFactor(S, d);
        };

        std::vector<CashFlow> flows;
        auto add = [&](const Date& d, double amount, const char* type, double df, bool conditional) {
            CashFlow cf;
            cf.payment_date = d.ToString("-");
            cf.amount = amount;
            cf.currency = ccy;
            cf.flow_type = type;
            cf.discount_factor = df;
            cf.present_value = amount * df;
            cf.is_probabilistic = conditional;
            cf.certainty_status = conditional ? "CONDITIONAL" : "CONFIRMED";
            flows.push_back(cf);
        };
        for (std::size_t i = 0; i < count; ++i) {
            const Date& d = dates[i];
            const double df = factorAt(i, d);
            if (amortizing) {
                // Any amount is a flow, however small the face: a cut-off in currency would drop
                // the coupons of a bond of face 1.
                if (interest[i] > 0.0) add(d, interest[i], "COUPON", df, false);
                if (principal[i] > 0.0) add(d, principal[i], "PRINCIPAL", df, false);
                continue;
            }
            // The last payment redeems the bond even when its date was rolled off the maturity date.
            const bool atMaturity = d == M || i + 1 == count;
            if (!atMaturity) {
                add(d, amounts[i], "COUPON", df, false);
            } else if (zero) {
                add(d, amounts[i], "PRINCIPAL", df, false);
            } else {
                const double e = amounts[i] - N;
                double redemption = N;
                if (e < 0.0) redemption = amounts[i];
                else if (e > 0.0)
                    add(d, e, "COUPON", df, false);
                if (redemption > 0.0) add(d, redemption, "PRINCIPAL", df, false);
            }
        }
        for (std::size_t j = 0; j < exercise_dates_.size(); ++j) {
            const Date& e = exercise_dates_[j];
            if (!(S < e && e < M)) continue;
            const double p = j < exercise_prices_.size() && exercise_prices_[j] > 0.0 ? exercise_prices_[j] : 100.0;
            const double df = discount && valuation_curve_ ? valuation_curve_->DiscountFactor(S, e) : 1.0;
            add(e, p * N / 100.0, "EXERCISE", df, true);
        }
        if (!flows.empty()) result.push_back(std::move(flows));
    }
    return result;
}

} // namespace metrics
} // namespace kez
