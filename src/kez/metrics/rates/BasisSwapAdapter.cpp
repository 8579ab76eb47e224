#include "kez/metrics/rates/BasisSwapAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/swaps/BasisSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

boost::shared_ptr<YieldCurve> basisSwapAdapterCopy(const YieldCurve* curve) {
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

boost::shared_ptr<YieldCurve> basisSwapAdapterShift(const boost::shared_ptr<YieldCurve>& curve, double shift) {
    return boost::make_shared<YieldCurve>(curve->BumpCurve(shift));
}

} // namespace

BasisSwapAdapter::BasisSwapAdapter(const boost::shared_ptr<BasisSwap>& basisSwap, const std::string& instrumentId,
                                   const std::string& tradeId, const std::string& portfolioKey,
                                   const std::string& currency)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey),
      basis_swap_(basisSwap), currency_(currency.empty() ? kDefaultCurrency : currency) {
    if (!basis_swap_) throw std::invalid_argument("BasisSwapAdapter: basis_swap parameter is null");
}

MetricResult BasisSwapAdapter::makeMetric(Metric metric, double value, const std::string& description,
                                          const std::string& unit) const {
    MetricResult record = makeRateMetricResult(metric, value, description, unit);
    if (std::isnan(value))
        setProvenance(record, MetricProvenance::ERROR_FALLBACK, "an input of the swap or its curves is NaN");
    return record;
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
void BasisSwapAdapter::SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = basisSwapAdapterCopy(curve); }

bool BasisSwapAdapter::hasCurves() const {
    return basis_swap_ && base_leg_estimation_curve_ && base_leg_discount_curve_ && term_leg_estimation_curve_ &&
           term_leg_discount_curve_;
}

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

boost::shared_ptr<YieldCurve> BasisSwapAdapter::getValuationCurve() const {
    if (term_leg_discount_curve_) return term_leg_discount_curve_;
    if (base_leg_discount_curve_) return base_leg_discount_curve_;
    if (term_leg_estimation_curve_) return term_leg_estimation_curve_;
    return base_leg_estimation_curve_;
}

double BasisSwapAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!basis_swap_ || !curve) return 0.0;
    const CurvePtr held(curve, [](YieldCurve*) {});
    return npv(held, held, held, held);
}

std::vector<MetricResult> BasisSwapAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    // Each figure that cannot be computed keeps its record, flagged with the failure, and the
    // others still come.
    const std::string context = "BasisSwapAdapter::calculateValuationMetrics";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto row = [this](Metric metric, const char* description, const char* leg) {
        return [this, metric, description, leg](double v) {
            MetricResult r = makeMetric(metric, v, description, "currency");
            r.leg = leg;
            return r;
        };
    };
    {
        double value = nan;
        bool priced = true;
        try {
            value = npv();
        } catch (...) {
            appendFlagged(out, makeMetric(Metric::PV, nan, "Present Value", "currency"), context);
            appendFlagged(out, makeMetric(Metric::NPV, nan, "Net Present Value", "currency"), context);
            priced = false;
        }
        if (priced) {
            out.push_back(makeMetric(Metric::PV, value, "Present Value", "currency"));
            out.push_back(makeMetric(Metric::NPV, value, "Net Present Value", "currency"));
        }
    }
    appendOrFlag(out, context, row(Metric::PV, "Base Leg PV", "BASE"),
                 [&] { return basis_swap_->BaseLegPrice(base_leg_estimation_curve_, base_leg_discount_curve_); });
    appendOrFlag(out, context, row(Metric::PV, "Term Leg PV", "TERM"),
                 [&] { return basis_swap_->TermLegPrice(term_leg_estimation_curve_, term_leg_discount_curve_); });
    {
        double N = nan;
        bool known = true;
        try {
            N = getNotional();
        } catch (...) {
            appendFlagged(out, makeMetric(Metric::AGGREGATION_WEIGHT, nan, "Aggregation Weight (Notional)", "currency"),
                          context);
            appendFlagged(out, makeMetric(Metric::QUANTITY, nan, "Quantity (Notional)", "currency"), context);
            known = false;
        }
        if (known) {
            out.push_back(makeMetric(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Notional)", "currency"));
            if (N != 0.0) out.push_back(makeMetric(Metric::QUANTITY, std::fabs(N), "Quantity (Notional)", "currency"));
        }
    }
    {
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(makeMetric(Metric::TRADE_PRICE, trade_state_.trade_price, "Trade Price (Agreed Spread %)",
                                     "percent"));
        double margin = 0.0;
        if (basis_swap_->m_baseLeg && !basis_swap_->m_baseLeg->m_margins.empty())
            margin = basis_swap_->m_baseLeg->m_margins.front();
        const double m = 100.0 * margin;
        // NaN is no zero margin: it goes out flagged.
        if (!(std::fabs(m) <= 1e-12)) {
            MetricResult price = makeMetric(Metric::MARKET_PRICE, m, "Market Price (Base-Leg Margin %)", "percent");
            price.unit_code = UnitCode::PCT;
            price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
            out.push_back(price);
        }
    }
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    appendOrFlag(
        out, "BasisSwapAdapter::calculateRiskMetrics",
        [this](double v) { return makeMetric(Metric::DV01, v, "DV01 (1bp parallel shift)", "currency per 1bp"); },
        [this] {
            const CurvePtr be = base_leg_estimation_curve_, bd = base_leg_discount_curve_;
            const CurvePtr te = term_leg_estimation_curve_, td = term_leg_discount_curve_;
            double dv01 = 0.0;
            {
                const CurvePtr up = basisSwapAdapterShift(be, 0.0001), down = basisSwapAdapterShift(be, -0.0001);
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
            return dv01;
        });
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves() || !previous_curve_) return out;
    appendOrFlag(
        out, "BasisSwapAdapter::calculateAttributionMetrics",
        [this](double v) { return makeMetric(Metric::DAILY_PNL, v, "Daily PnL", "currency"); },
        [this] { return npv() - npv(previous_curve_, previous_curve_, previous_curve_, previous_curve_); });
    return out;
}

std::vector<MetricResult> BasisSwapAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!hasCurves()) return out;
    appendOrFlag(
        out, "BasisSwapAdapter::calculateCreditRiskMetrics",
        [this](double v) { return makeMetric(Metric::DFE, v, "Default Exposure", "currency"); },
        [this] {
            const double value = npv();
            return std::isnan(value) ? value : std::max(value, 0.0);
        });
    return out;
}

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
        const Date v = cb->m_referenceDate;
        std::vector<CashFlow> net, base, term;
        auto flow = [&](const Date& d, double amount, const char* type, const YieldCurve& curve, const Date& from) {
            double df = discount ? curve.DiscountFactor(from, d) : 1.0;
            // A flow on or before the valuation date is no longer to be paid.
            if (!(d.SerialNumber() > v.SerialNumber())) df = 0.0;
            return CashFlow(d.ToString("-"), amount, currency_, type, df, df * amount, false, "CONFIRMED");
        };
        for (const auto& row : table.rows) {
            if (row.size() < 3 || row[0].first == "CashFlows") continue;
            const Date d(static_cast<std::int32_t>(row[0].second));
            const double b = row[1].second, t = row[2].second;
            base.push_back(flow(d, b, "BASE", *cb, v));
            term.push_back(flow(d, t, "TERM", *ct, v));
            net.push_back(flow(d, t - b, "FLOATING", *cn, cn->m_referenceDate));
        }
        if (net.empty() && hasCurves()) {
            const double e = npv();
            const Date d = basis_swap_->EndDate();
            const double f = discount ? cn->DiscountFactor(cn->m_referenceDate, d) : 1.0;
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
