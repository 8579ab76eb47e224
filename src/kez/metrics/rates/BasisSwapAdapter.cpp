/*
 * Computes valuation, risk, attribution, credit exposure and cash flows of one basis swap. The
 * swap is valued on four curve roles, an estimation and a discount curve for each leg, which the
 * setters store as clones. The metric calculations return an empty list until the four roles are
 * set; attribution also needs at least one previous curve. Figures are declared as records first
 * and filled through callbacks, so that one failing figure does not cost the others. The cash
 * flows manage with fewer curves and raise on failure.
 */
#include "kez/metrics/rates/BasisSwapAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/swaps/BasisSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

// The caller keeps ownership of the curve it passes, since the adapter stores a clone. Passing
// null clears the role, after which hasCurves is false if the role is one of today's four.
boost::shared_ptr<YieldCurve> basisSwapAdapterCopy(const YieldCurve* curve) {
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

// Builds a new curve, so the stored one stays in place for the other valuations. The curve must
// not be null, which the caller ensures through hasCurves.
boost::shared_ptr<YieldCurve> basisSwapAdapterShift(const boost::shared_ptr<YieldCurve>& curve, double shift) {
    return boost::make_shared<YieldCurve>(curve->BumpCurve(shift));
}

// Two copies of one curve: the same reference date and the same discount factors over the swap's
// life. A curve that cannot answer is left to the figure, which reports its failure.
bool basisSwapAdapterSameCurve(const YieldCurve& a, const YieldCurve& b, const Date& end) {
    if (&a == &b) return true;
    const Date ref = a.m_referenceDate;
    if (!(ref == b.m_referenceDate)) return false;
    // An end date on or before the reference date would give no positive span, so at least one day
    // is compared.
    const int days = std::max(1, static_cast<int>(end - ref));
    try {
        // The dates are spread evenly up to the end: with 3650 days the offsets are 456, 912 and
        // so on to 3650. The multiplication comes before the integer division, so short spans do
        // not collapse to 0 and the last date is the end itself.
        for (int k = 1; k <= 8; ++k) {
            const Date d = ref + static_cast<std::int32_t>(days * k / 8);
            if (std::fabs(a.DiscountFactor(d) - b.DiscountFactor(d)) > 1e-14) return false;
        }
    } catch (...) {
        return true;
    }
    return true;
}

constexpr const char* kValuationContext = "BasisSwapAdapter::calculateValuationMetrics";

// A figure's value; NaN (an input of the swap or its curves is NaN) is no result and goes out
// flagged.
FigureValue basisSwapKnown(double value) { return nanAsFailure(value, "an input of the swap or its curves is NaN"); }

} // namespace

BasisSwapAdapter::BasisSwapAdapter(const boost::shared_ptr<BasisSwap>& basisSwap, const std::string& instrumentId,
                                   const std::string& tradeId, const std::string& portfolioKey,
                                   const std::string& currency)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey),
      basis_swap_(basisSwap), currency_(currency.empty() ? kDefaultCurrency : currency) {
    // Refusing a null swap here lets the figure callbacks below use the swap without a test of
    // their own.
    if (!basis_swap_) throw std::invalid_argument("BasisSwapAdapter: basis_swap parameter is null");
}

// The value starts as NaN because the record is made before its figure is known, and an unfilled
// record must not pass for a zero.
MetricResult BasisSwapAdapter::declared(Metric metric, const char* description, const char* unit) const {
    return makeRateMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, unit);
}

void BasisSwapAdapter::setBaseLegEstimationCurve(const YieldCurve* curve) {
    base_leg_estimation_curve_ = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setBaseLegDiscountCurve(const YieldCurve* curve) {
    base_leg_discount_curve_ = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setTermLegEstimationCurve(const YieldCurve* curve) {
    term_leg_estimation_curve_ = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setTermLegDiscountCurve(const YieldCurve* curve) {
    term_leg_discount_curve_ = basisSwapAdapterCopy(curve);
}
// This curve is the fallback for each role without a previous curve of its own; attribution
// refuses it when today's roles differ.
void BasisSwapAdapter::SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = basisSwapAdapterCopy(curve); }
// The slots run base estimation, base discount, term estimation, term discount. The setters, the
// names in kRoleSetters and the arguments of npv must keep this same order.
void BasisSwapAdapter::setPreviousBaseLegEstimationCurve(const YieldCurve* curve) {
    previous_role_curves_[0] = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setPreviousBaseLegDiscountCurve(const YieldCurve* curve) {
    previous_role_curves_[1] = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setPreviousTermLegEstimationCurve(const YieldCurve* curve) {
    previous_role_curves_[2] = basisSwapAdapterCopy(curve);
}
void BasisSwapAdapter::setPreviousTermLegDiscountCurve(const YieldCurve* curve) {
    previous_role_curves_[3] = basisSwapAdapterCopy(curve);
}

bool BasisSwapAdapter::hasCurves() const {
    return basis_swap_ && base_leg_estimation_curve_ && base_leg_discount_curve_ && term_leg_estimation_curve_ &&
           term_leg_discount_curve_;
}

// The four arguments share one type, so the compiler does not catch a swapped pair; the order must
// match that of Price.
double BasisSwapAdapter::npv(const CurvePtr& baseEstimation, const CurvePtr& baseDiscount,
                             const CurvePtr& termEstimation, const CurvePtr& termDiscount) const {
    return basis_swap_->Price(baseEstimation, baseDiscount, termEstimation, termDiscount);
}

double BasisSwapAdapter::npv() const {
    return npv(base_leg_estimation_curve_, base_leg_discount_curve_, term_leg_estimation_curve_,
               term_leg_discount_curve_);
}

// A swap whose notional or maturity cannot be read raises: 0 or an empty date would pass for an
// answer.
double BasisSwapAdapter::getNotional() const { return basis_swap_ ? std::fabs(basis_swap_->Notional()) : 0.0; }

std::string BasisSwapAdapter::getMaturityDate() const {
    return basis_swap_ ? basis_swap_->EndDate().ToString("-") : std::string();
}

// Discount curves are preferred to estimation curves, and within each kind the term leg comes
// first. The result is null when no curve is set.
boost::shared_ptr<YieldCurve> BasisSwapAdapter::getValuationCurve() const {
    if (term_leg_discount_curve_) return term_leg_discount_curve_;
    if (base_leg_discount_curve_) return base_leg_discount_curve_;
    if (term_leg_estimation_curve_) return term_leg_estimation_curve_;
    return base_leg_estimation_curve_;
}

// Values the swap with the one curve in all four roles, whatever curves are stored. A null curve
// gives 0.
double BasisSwapAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!basis_swap_ || !curve) return 0.0;
    // The empty deleter keeps the shared pointer from freeing a curve that the caller owns. That
    // curve must stay alive until the call returns.
    const CurvePtr held(curve, [](YieldCurve*) {});
    return npv(held, held, held, held);
}

std::vector<MetricResult> BasisSwapAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    // Each figure that cannot be computed keeps its record, flagged with the failure, and the
    // others still come.
    Figures figures(out);
    // Wraps a plain number so that a NaN goes out as a flagged failure. Figures that may also be
    // absent call figures.add directly.
    const auto figure = [&figures](MetricResult record, auto&& value) {
        figures.add(std::move(record), kValuationContext, [&]() -> FigureValue { return basisSwapKnown(value()); });
    };
    const auto leg = [this](const char* description, const char* name) {
        MetricResult r = declared(Metric::PV, description, "currency");
        r.leg = name;
        return r;
    };
    // PV and NPV read the same input, so the two records carry the same number.
    FigureInput value([this] { return npv(); });
    figure(declared(Metric::PV, "Present Value", "currency"), [&] { return value(); });
    figure(declared(Metric::NPV, "Net Present Value", "currency"), [&] { return value(); });
    // The leg name keeps the two leg values from merging with each other or with the swap's total,
    // which are PV records too.
    figure(leg("Base Leg PV", "BASE"),
           [&] { return basis_swap_->BaseLegPrice(base_leg_estimation_curve_, base_leg_discount_curve_); });
    figure(leg("Term Leg PV", "TERM"),
           [&] { return basis_swap_->TermLegPrice(term_leg_estimation_curve_, term_leg_discount_curve_); });
    FigureInput notional([this] { return getNotional(); });
    figure(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency"),
           [&] { return notional(); });
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional)", "currency"), kValuationContext, [&]() -> FigureValue {
        const double N = notional();
        // A zero notional makes the quantity absent, while the weight record above still reports
        // 0. NaN is not equal to 0, so it passes this test and goes out flagged.
        if (N == 0.0) return FigureValue::absent("a swap without notional holds no quantity");
        return basisSwapKnown(std::fabs(N));
    });
    // A trade price of 0 or less gives no record, as does one that was not set.
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        figure(declared(Metric::TRADE_PRICE, "Trade Price (Agreed Spread %)", "percent"),
               [this] { return trade_state_.trade_price; });
    MetricResult price = declared(Metric::MARKET_PRICE, "Market Price (Base-Leg Margin %)", "percent");
    price.unit_code = UnitCode::PCT;
    price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    figures.add(std::move(price), kValuationContext, [this]() -> FigureValue {
        // Only the first margin of the base leg is read, even when later periods have others. A
        // missing leg or an empty margin list leaves 0, which ends as absent.
        double margin = 0.0;
        if (basis_swap_->m_baseLeg && !basis_swap_->m_baseLeg->m_margins.empty())
            margin = basis_swap_->m_baseLeg->m_margins.front();
        // Margins are fractions and the record is in percent: 0.0025 becomes 0.25.
        const double m = 100.0 * margin;
        // NaN is no zero margin: it goes out flagged.
        if (std::fabs(m) <= 1e-12) return FigureValue::absent("a zero margin is no market price");
        return basisSwapKnown(m);
    });
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    Figures figures(out);
    figures.add(
        declared(Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp"),
        "BasisSwapAdapter::calculateRiskMetrics", [this]() -> FigureValue {
            // Each role is shifted by itself while the other three stay put, and the four effects
            // are added. This takes eight valuations, and an exception in any of them fails the
            // whole figure.
            const CurvePtr be = base_leg_estimation_curve_, bd = base_leg_discount_curve_;
            const CurvePtr te = term_leg_estimation_curve_, td = term_leg_discount_curve_;
            double dv01 = 0.0;
            {
                const CurvePtr up = basisSwapAdapterShift(be, 0.0001), down = basisSwapAdapterShift(be, -0.0001);
                // Up and down lie two basis points apart, so half the difference is the effect of
                // one: values of 1040 and 960 give 40.
                dv01 += (npv(up, bd, te, td) - npv(down, bd, te, td)) * 0.5;
            }
            {
                const CurvePtr up = basisSwapAdapterShift(bd, 0.0001), down = basisSwapAdapterShift(bd, -0.0001);
                dv01 += (npv(be, up, te, td) - npv(be, down, te, td)) * 0.5;
            }
            {
                const CurvePtr up = basisSwapAdapterShift(te, 0.0001), down = basisSwapAdapterShift(te, -0.0001);
                dv01 += (npv(be, bd, up, td) - npv(be, bd, down, td)) * 0.5;
            }
            {
                const CurvePtr up = basisSwapAdapterShift(td, 0.0001), down = basisSwapAdapterShift(td, -0.0001);
                dv01 += (npv(be, bd, te, up) - npv(be, bd, te, down)) * 0.5;
            }
            return basisSwapKnown(dv01);
        });
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateAttributionMetrics() const {
    static const char* const kRoleSetters[4] = {"setPreviousBaseLegEstimationCurve", "setPreviousBaseLegDiscountCurve",
                                                "setPreviousTermLegEstimationCurve", "setPreviousTermLegDiscountCurve"};
    std::vector<MetricResult> out;
    const bool anyRole = std::any_of(std::begin(previous_role_curves_), std::end(previous_role_curves_),
                                     [](const CurvePtr& c) { return static_cast<bool>(c); });
    // Without any previous curve there is nothing to compare with, so the list is empty and no
    // failure is reported.
    if (!hasCurves() || (!previous_curve_ && !anyRole)) return out;
    CurvePtr previous[4];
    std::string missing;
    bool sharedFillsARole = false;
    for (int k = 0; k < 4; ++k) {
        // A role's own previous curve wins over the shared one. A role is missing only when it has
        // neither, so the shared curve leaves none missing.
        previous[k] = previous_role_curves_[k] ? previous_role_curves_[k] : previous_curve_;
        if (!previous_role_curves_[k] && previous_curve_) sharedFillsARole = true;
        if (!previous[k]) missing += std::string(missing.empty() ? "" : ", ") + kRoleSetters[k];
    }
    // One previous curve stands for yesterday's market only where today's four roles are one curve:
    // on legs of different curves it would value yesterday's base leg on the term leg's curve (or
    // the reverse), and the P&L would be a basis value, not a change.
    if (sharedFillsARole) {
        // The base estimation curve is the yardstick for the other three. The check runs as soon
        // as the shared curve fills a single role, and a mismatch raises from the method instead
        // of giving a flagged record.
        const CurvePtr roles[3] = {base_leg_discount_curve_, term_leg_estimation_curve_, term_leg_discount_curve_};
        for (const CurvePtr& role : roles)
            if (!basisSwapAdapterSameCurve(*base_leg_estimation_curve_, *role, basis_swap_->EndDate()))
                throw std::invalid_argument(
                    "BasisSwapAdapter::calculateAttributionMetrics: SetPreviousCurve gives one previous curve, but "
                    "the swap's legs are valued on different curves; DAILY_PNL would not be the change of its PV "
                    "(give each role its previous curve: setPreviousBaseLegEstimationCurve, "
                    "setPreviousBaseLegDiscountCurve, setPreviousTermLegEstimationCurve, "
                    "setPreviousTermLegDiscountCurve)");
    }
    Figures figures(out);
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL", "currency"), "BasisSwapAdapter::calculateAttributionMetrics",
                [this, &previous, &missing]() -> FigureValue {
                    // With only the previous base estimation curve set, the record holds NaN and
                    // its text names the three other setters. A partial set of curves is thus
                    // visible to the reader, unlike having none.
                    if (!missing.empty())
                        return FigureValue(std::numeric_limits<double>::quiet_NaN(), MetricProvenance::PLACEHOLDER,
                                           "no previous curve for a role of the swap: " + missing + " not set");
                    // The same swap is valued on both sets of curves, so the difference comes from
                    // the curves: 1200 today against 1150 before gives 50.
                    return basisSwapKnown(npv() - npv(previous[0], previous[1], previous[2], previous[3]));
                });
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    Figures figures(out);
    figures.add(declared(Metric::DFE, "Default Exposure", "currency"), "BasisSwapAdapter::calculateCreditRiskMetrics",
                [this]() -> FigureValue {
                    const double value = npv();
                    // Exposure is the positive part of the value: 300 stays 300 and -300 becomes
                    // 0. NaN is passed on explicitly so that it does not depend on the argument
                    // order of std::max.
                    return basisSwapKnown(std::isnan(value) ? value : std::max(value, 0.0));
                });
    return out;
}

// The lists come in the order net, base, term. The net list is present even when empty, while the
// leg lists are added only when they hold flows.
std::vector<std::vector<CashFlow>> BasisSwapAdapter::calculateCashflows(bool discount) const {
    std::vector<std::vector<CashFlow>> result;
    if (!basis_swap_ || !base_leg_estimation_curve_ || !term_leg_estimation_curve_) return result;
    // Flows come as a whole or not at all: a failure raises rather than passing for a swap without flows.
    {
        const CashFlowTable table = basis_swap_->CashFlows(base_leg_estimation_curve_, term_leg_estimation_curve_);
        const CurvePtr cb = base_leg_discount_curve_ ? base_leg_discount_curve_ : base_leg_estimation_curve_;
        const CurvePtr ct = term_leg_discount_curve_ ? term_leg_discount_curve_ : term_leg_estimation_curve_;
        const CurvePtr cn = term_leg_discount_curve_ ? term_leg_discount_curve_ : base_leg_discount_curve_;
        if (!cn) return result;
        // The base leg's curve sets the valuation date for both legs, and the cut-off below uses
        // it for the net flows as well. The net flows are discounted from their own curve's
        // reference date.
        const Date v = cb->m_referenceDate;
        std::vector<CashFlow> net, base, term;
        auto flow = [&](const Date& d, double amount, const char* type, const YieldCurve& curve, const Date& from) {
            double df = discount ? curve.DiscountFactor(from, d) : 1.0;
            // A flow on or before the valuation date is no longer to be paid.
            if (!(d.SerialNumber() > v.SerialNumber())) df = 0.0;
            return CashFlow(d.ToString("-"), amount, currency_, type, df, df * amount, false, "CONFIRMED");
        };
        for (const auto& row : table.rows) {
            // A usable row holds the date serial, the base amount and the term amount, in that
            // order. Shorter rows and the one labelled "CashFlows" carry no flow.
            if (row.size() < 3 || row[0].first == "CashFlows") continue;
            const Date d(static_cast<std::int32_t>(row[0].second));
            const double b = row[1].second, t = row[2].second;
            base.push_back(flow(d, b, "BASE", *cb, v));
            term.push_back(flow(d, t, "TERM", *ct, v));
            // The net is seen from the side that receives the term leg: term 120 and base 100 give
            // 20.
            net.push_back(flow(d, t - b, "FLOATING", *cn, cn->m_referenceDate));
        }
        // When the table yields no flows, the swap's whole value is shown as one flow on the end
        // date. This needs the four curves, since it calls npv.
        if (net.empty() && hasCurves()) {
            const double e = npv();
            const Date d = basis_swap_->EndDate();
            const double f = discount ? cn->DiscountFactor(cn->m_referenceDate, d) : 1.0;
            // The amount is scaled up so that discounting returns the value: 980 at factor 0.98
            // gives 1000. A factor near 0 would blow up the division, so the value is then used as
            // it is.
            const double amount = discount && f > 1e-12 ? e / f : e;
            net.emplace_back(d.ToString("-"), amount, currency_, "FLOATING", f, e, false, "CONFIRMED");
        }
        result.push_back(net);
        if (!base.empty()) result.push_back(base);
        if (!term.empty()) result.push_back(term);
    }
    return result;
}

} // namespace metrics
} // namespace kez
