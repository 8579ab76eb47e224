// The bond adapter's P&L attribution: the daily explain against the previous day's curve, the P&L
// of the named horizons against their snapshots, the per-window split of P&L into curve, coupon,
// convergence, roll-down, convexity and residual, the holding-period P&L and the curve P&L between
// two given curves.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

const char* const kBondAttributionDaily = "DAILY";

// A window of the per-window decomposition: the P&L from the window's start to the settlement date.
struct BondAttributionWindow {
    std::string label;
    boost::shared_ptr<YieldCurve> start_curve;
    std::string start_date_text; // empty for the daily window: the start curve's date stands
};

BucketSpec bondAttributionHorizon(const std::string& label) { return BucketSpec("BY_HORIZON", "HORIZON", label); }

// A number that is not finite is a failed step, never a figure.
double bondAttributionFinite(double value, const char* what) {
    if (!std::isfinite(value)) throw std::runtime_error(std::string("BondAdapter attribution: ") + what + " is not finite");
    return value;
}

bool bondAttributionSameBucket(const MetricResult& r, const BucketSpec& bucket) {
    if (bucket.bucket_schema == "TOTAL") return r.bucket_spec.bucket_schema == "TOTAL";
    return r.bucket_spec.bucket_schema == bucket.bucket_schema && r.bucket_spec.bucket_value == bucket.bucket_value;
}

// A currency record built field by field (the records that the builders would give another
// bucket or risk class). The measure currency is the record's own, so that aggregation in the
// measure currency sees the value.
MetricResult bondAttributionRecord(Metric metric, double value, const std::string& description,
                                   const std::string& currency, const BucketSpec& bucket,
                                   const std::string& riskClass) {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.currency = currency;
    r.unit_code = UnitCode::CCY;
    r.unit_raw = "currency";
    r.description = description;
    r.bucket_spec = bucket;
    r.risk_class = riskClass;
    r.measure_currency = currency;
    r.value_measure_ccy = value;
    return r;
}

// The first record of the metric in the bucket takes the value (and becomes a computed figure);
// without one, a new record is appended.
void bondAttributionUpsert(std::vector<MetricResult>& records, Metric metric, const BucketSpec& bucket, double value,
                           const std::string& description, const std::string& currency) {
    for (MetricResult& r : records) {
        if (r.metric_ != metric || !bondAttributionSameBucket(r, bucket)) continue;
        r.value = value;
        r.value_measure_ccy = value;
        r.unit_code = UnitCode::CCY;
        r.unit_raw = "currency";
        r.provenance = MetricProvenance::NORMAL;
        r.provenance_detail.clear();
        return;
    }
    records.push_back(bondAttributionRecord(metric, value, description, currency, bucket, "RATES"));
}

const MetricResult* bondAttributionDailyWindow(const std::vector<MetricResult>& records) {
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::WINDOW_PNL && r.bucket_spec.bucket_schema == "BY_HORIZON" &&
            r.bucket_spec.bucket_type == "HORIZON" && r.bucket_spec.bucket_value == kBondAttributionDaily)
            return &r;
    return nullptr;
}

// The price change per 100 of face from curve A to curve B with the bond settled at `at`: on the
// curves themselves when both are bond curves, else at their par rates to maturity.
double bondAttributionMarketMove(FixedRateBond& bond, const YieldCurve& from, const YieldCurve& to, const Date& at) {
    if (dynamic_cast<const BondCurve*>(&from) != nullptr && dynamic_cast<const BondCurve*>(&to) != nullptr)
        return bondAttributionFinite(bond.RCMarketMove(from, to, at), "market move");
    const Date m = bond.MaturityDate();
    return bondAttributionFinite(bond.RCMarketMove(from.ParRate(m), to.ParRate(m), at), "market move");
}

// The bond's return components settle copies of face 100: a private copy of that face.
std::unique_ptr<FixedRateBond> bondAttributionPer100(const Bond& bond) {
    std::unique_ptr<Bond> copy(bond.clone());
    auto* fixed = dynamic_cast<FixedRateBond*>(copy.get());
    if (fixed == nullptr) return nullptr;
    copy.release();
    std::unique_ptr<FixedRateBond> out(fixed);
    if (out->FaceValue() != 100.0) out->SetFaceValue(100.0);
    return out;
}

} // namespace

// The sections of the daily and horizon attribution, in the order calculateAttributionMetrics
// writes them. Each reads the inputs made once and writes its figures, each declared once: a figure
// that cannot be made stands in for itself, flagged with the reason its section gives.
class BondAttributionFigures {
public:
    struct Inputs {
        explicit Inputs(const BondAdapter& a) : adapter(a) {}
        const BondAdapter& adapter;
        boost::shared_ptr<YieldCurve> K; // the valuation curve
        std::string ccy;
        double realized = 0.0;
        std::unique_ptr<FixedRateBond> F; // the bond per 100 of face; none without a fixed-rate view
        Date S, M;
    };

    // None without a bond or a valuation curve: there is nothing to attribute.
    static std::unique_ptr<Inputs> inputs(const BondAdapter& a) {
        auto in = std::make_unique<Inputs>(a);
        in->K = a.getValuationCurve();
        if (!a.bond_ || !in->K) return nullptr;
        in->ccy = a.getCurrency();
        in->realized = a.trade_state_.initialized ? a.trade_state_.realized_pnl : 0.0;
        in->F = bondAttributionPer100(*a.bond_);
        if (in->F) {
            in->S = in->F->SettlementDate();
            in->M = in->F->MaturityDate();
        }
        return in;
    }

    // No fixed-rate view: nothing here can be computed, and the zeros say so.
    static void withoutFixedRateView(const Inputs& in, Figures& figures) {
        const BondAdapter& a = in.adapter;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const auto zero = [] {
            return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "no fixed-rate view of the bond");
        };
        figures.add(bondAttributionRecord(Metric::DAILY_PNL, nan, "Daily PNL", a.getCurrency(), BucketSpec(), ""),
                    zero);
        figures.add(bondAttributionRecord(Metric::DISCOUNTED_PNL, nan, "Discounted Daily PNL", a.getCurrency(),
                                          BucketSpec(), ""),
                    zero);
        figures.add(a.makeRateMetricResult(Metric::MTM_PNL, nan, "Mark-to-market PnL", "currency"), zero);
        figures.add(a.makeRateMetricResult(Metric::MTM_PNL_DC, nan, "Discounted Mark-to-market PnL", "currency"), zero);
        realizedPnl(in, figures);
    }

    // The daily curve P&L, or the placeholders that say a previous curve is needed.
    static void dailyCurvePnl(const Inputs& in, Figures& figures) {
        const BondAdapter& a = in.adapter;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (a.previous_curve_) {
            figures.add(bondAttributionRecord(Metric::CURVE_PNL, nan, "Curve PNL (DAILY)", in.ccy,
                                              bondAttributionHorizon(kBondAttributionDaily), "RATES"),
                        "the daily curve move could not be valued",
                        [&] { return bondAttributionMarketMove(*in.F, *a.previous_curve_, *in.K, in.S); });
            return;
        }
        const auto placeholder = [] {
            return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "requires the previous curve");
        };
        for (const auto& row : {std::make_pair(Metric::DAILY_PNL, "Daily PNL (requires previous curve)"),
                                std::make_pair(Metric::DISCOUNTED_PNL, "Discounted Daily PNL")})
            figures.add(metrics::makeMetricResult(row.first, nan, row.second, "currency",
                                                  MetricRecordSpec().currency(in.ccy).measureCurrency(in.ccy)),
                        placeholder);
    }

    // Income over the next day, as an amount per day of the position, and the placeholders that read
    // against it (none without the income).
    static void interestIncome(const Inputs& in, Figures& figures) {
        const BondAdapter& a = in.adapter;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        FigureInput income([&] {
            Date h = in.S + 1;
            if (in.M < h) h = in.M;
            const long n = static_cast<long>(h - in.S);
            const double days = n > 0 ? static_cast<double>(n) : 1.0;
            return bondAttributionFinite(in.F->RCPaidInterest(h), "interest paid") * a.getNotional() / 100.0 / days;
        });
        figures.add(
            a.makeRateMetricResult(Metric::INTEREST_INCOME, nan, "Interest income (approx daily, FICC)", "currency"),
            "the interest paid over the next day could not be read", [&] { return income(); });
        if (!income.ok()) return;
        figures.add(
            a.makeRateMetricResult(Metric::CAPITAL_GAIN_PNL, nan, "Capital gain PnL (see MTM_PNL - INTEREST_INCOME)",
                                   "currency"),
            [] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "read as MTM_PNL - INTEREST_INCOME"); });
        figures.add(a.makeRateMetricResult(Metric::PREMIUM_DISCOUNT_AMORTIZATION, nan,
                                           "Premium/discount amortization (approx; requires EIR inputs)", "currency"),
                    [] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "requires EIR inputs"); });
    }

    static void realizedPnl(const Inputs& in, Figures& figures) {
        figures.add(in.adapter.makeRateMetricResult(Metric::RPNL, std::numeric_limits<double>::quiet_NaN(),
                                                    "Realized PnL", "currency"),
                    [&in] { return in.realized; });
    }

    // The Campisi split of one horizon against its snapshot's benchmark and total curves; when the
    // spread bond curve cannot be built the valuation key's curve stands in and the figures say why.
    static void horizonCampisi(const Inputs& in, const std::pair<std::string, std::string>& horizon, Figures& figures) {
        const BondAdapter& a = in.adapter;
        const std::string context = "the Campisi attribution of the horizon " + horizon.first + " failed";
        a.writeCampisiAttributionForHorizon(figures, context.c_str(), false, horizon.first, [&] {
            BondCampisiStart start;
            const auto it = a.bucket_snapshots_->find(horizon.second);
            if (it == a.bucket_snapshots_->end() || !it->second) return start;
            const valuation::MarketDataSnapshot& snapshot = *it->second;
            start.benchmark = a.market_data_converter_->createYieldCurve(snapshot, a.benchmark_curve_key_);
            if (!start.benchmark) return start;
            const std::string spreadKey = a.getClassification("spread_curve_key");
            std::string underlyingKey = a.getClassification("underlying_curve_key");
            if (underlyingKey.empty()) underlyingKey = a.benchmark_curve_key_;
            if (!spreadKey.empty()) {
                try {
                    start.total = a.snapshotSpreadBondCurve(snapshot, spreadKey, underlyingKey);
                } catch (...) {
                    // The valuation key's curve stands in; the figures say why.
                    start.total.reset();
                    start.why = "the spread bond curve could not be built, the valuation curve stands in: " +
                                currentExceptionText();
                }
            }
            if (!start.total && !a.valuation_curve_key_.empty())
                start.total = a.market_data_converter_->createYieldCurve(snapshot, a.valuation_curve_key_);
            return start;
        });
    }

    // The P&L of each horizon with a snapshot against it, from the base price; then, for a horizon
    // valued, its price change and its curve move.
    static void horizonPnl(const Inputs& in, Figures& figures) {
        const BondAdapter& a = in.adapter;
        // On the position's own face, as the snapshot PV it is compared with (DirtyPrice only reads
        // the bond).
        FigureInput base([&] { return bondAttributionFinite(a.bond_->DirtyPrice(in.K->ParRate(in.M)), "base price"); });
        for (const auto& horizon : a.getHorizonSnapshotKeys()) {
            const auto it = a.bucket_snapshots_->find(horizon.second);
            if (it == a.bucket_snapshots_->end()) continue;
            const std::string& label = horizon.first;
            struct Valued {
                boost::shared_ptr<valuation::MarketDataSnapshot> resolved;
                double pnl = 0.0;
            };
            FigureInput valued([&] {
                Valued v;
                const double b = base();
                v.resolved = a.resolveHorizonSnapshot(it->second);
                if (v.resolved)
                    v.pnl = bondAttributionFinite(b - a.calculatePVWithSnapshot(*v.resolved), "horizon P&L");
                return v;
            });
            const std::string context = base.ok() ? "the horizon " + label + " could not be valued"
                                                  : std::string("the base price of the horizon P&L could not be made");
            figures.add(horizonRecord(in, Metric::HORIZON_PNL, "PnL (", label), context.c_str(), [&]() -> FigureValue {
                if (!valued().resolved) return FigureValue::absent("the horizon's snapshot does not resolve");
                return valued().pnl;
            });
            if (!valued.ok() || !valued().resolved) continue;
            figures.add(horizonRecord(in, Metric::PRICE_CHANGE_PNL, "Price Change PnL (", label),
                        [&] { return valued().pnl; });
            const std::string curveContext = "the curve move of the horizon " + label + " could not be valued";
            figures.add(
                horizonRecord(in, Metric::CURVE_PNL, "Curve PNL (", label), curveContext.c_str(), [&]() -> FigureValue {
                    const boost::shared_ptr<YieldCurve> curve = a.createYieldCurveFromSnapshot(*valued().resolved);
                    if (!curve) return FigureValue::absent("the horizon's snapshot gives no curve");
                    return bondAttributionMarketMove(*in.F, *curve, *in.K, in.S);
                });
        }
    }

private:
    // A NaN currency record of the horizon: the declaration of a figure of it.
    static MetricResult horizonRecord(const Inputs& in, Metric metric, const std::string& lead,
                                      const std::string& label) {
        return bondAttributionRecord(metric, std::numeric_limits<double>::quiet_NaN(), lead + label + ")", in.ccy,
                                     bondAttributionHorizon(label), "RATES");
    }
};

namespace {

// The unified parts close on the daily P&L: the residual takes what the price change, time/carry
// and transaction cost leave of it; without a daily P&L none of them is a figure.
void bondAttributionCloseUnified(std::vector<MetricResult>& out) {
    const auto unified = [](const MetricResult& r) {
        const Metric m = r.metric_;
        return (m == Metric::PRICE_CHANGE_PNL || m == Metric::TIME_CARRY_PNL || m == Metric::TRANSACTION_COST_PNL ||
                m == Metric::RESIDUAL_PNL) &&
               r.bucket_spec.bucket_schema == "TOTAL" && r.bucket_spec.bucket_value.empty() &&
               r.description.find("Unified Attribution") != std::string::npos;
    };
    const MetricResult* daily = nullptr;
    for (const MetricResult& r : out)
        if (r.metric_ == Metric::DAILY_PNL && r.bucket_spec.bucket_schema == "TOTAL") {
            daily = &r;
            break;
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (daily == nullptr || !std::isfinite(daily->value)) {
        const MetricProvenance p = daily != nullptr && daily->provenance != MetricProvenance::NORMAL
                                       ? daily->provenance
                                       : MetricProvenance::ERROR_FALLBACK;
        const std::string why =
            "no daily P&L to split" +
            (daily != nullptr && !daily->provenance_detail.empty() ? ": " + daily->provenance_detail : std::string());
        for (MetricResult& r : out)
            if (unified(r)) {
                r.value = r.value_measure_ccy = nan;
                setProvenance(r, p, why);
            }
        return;
    }
    double parts = 0.0;
    std::string missing;
    MetricResult* residual = nullptr;
    for (MetricResult& r : out) {
        if (!unified(r)) continue;
        if (r.metric_ == Metric::RESIDUAL_PNL) {
            residual = &r;
            continue;
        }
        if (std::isfinite(r.value))
            parts += r.value;
        else
            missing += (missing.empty() ? "" : ", ") + r.metric_name;
    }
    if (residual == nullptr) return;
    if (!missing.empty()) {
        setProvenance(*residual, MetricProvenance::ERROR_FALLBACK, "the parts it closes are not figures: " + missing);
        return;
    }
    residual->value = residual->value_measure_ccy = daily->value - parts;
    residual->provenance = MetricProvenance::NORMAL;
    residual->provenance_detail.clear();
}

// The post-processors on the whole list: the windows' decomposition, the daily and DAILY horizon
// totals taken from the DAILY window, then only the records of complete windows in their buckets.
void bondAttributionSettleWindows(const BondAdapter& adapter, std::vector<MetricResult>& out) {
    adapter.appendWindowedPnlResidual(out);
    adapter.syncDailyPnlFromWindowPnl(out);
    adapter.syncHorizonPnlFromWindowPnl(out);
    adapter.eraseIncompleteWindowSchemeA(out);
    bondAttributionCloseUnified(out);
    // Daily figures belong in the total bucket and window totals in a horizon: drop the others.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const MetricResult& r) {
                                 const Metric m = r.metric_;
                                 const BucketSpec& b = r.bucket_spec;
                                 if ((m == Metric::DAILY_PNL || m == Metric::DISCOUNTED_PNL || m == Metric::MTM_PNL ||
                                      m == Metric::MTM_PNL_DC) &&
                                     b.bucket_schema == "BY_HORIZON" && !b.bucket_value.empty())
                                     return true;
                                 return (m == Metric::WINDOW_PNL || m == Metric::HORIZON_PNL) &&
                                        b.bucket_schema == "TOTAL" && b.bucket_value.empty();
                             }),
              out.end());
}

} // namespace

std::vector<MetricResult> BondAdapter::calculateUnifiedAttributionMetrics() const {
    std::vector<MetricResult> out;
    for (MetricResult& r : calculateAttributionMetrics())
        if ((r.metric_ == Metric::PRICE_CHANGE_PNL || r.metric_ == Metric::TIME_CARRY_PNL ||
             r.metric_ == Metric::TRANSACTION_COST_PNL || r.metric_ == Metric::RESIDUAL_PNL) &&
            r.bucket_spec.bucket_schema == "TOTAL" && r.bucket_spec.bucket_value.empty() &&
            r.description.find("Unified Attribution") != std::string::npos)
            out.push_back(std::move(r));
    return out;
}

std::vector<MetricResult> BondAdapter::calculateAttributionMetrics() const {
    using A = BondAttributionFigures;
    const std::unique_ptr<A::Inputs> in = A::inputs(*this);
    if (!in) return {};
    std::vector<MetricResult> out;
    Figures figures(out);
    if (!in->F) {
        A::withoutFixedRateView(*in, figures);
        return out;
    }
    A::dailyCurvePnl(*in, figures);
    A::interestIncome(*in, figures);
    // The realized P&L, as the unified attribution below, is never left out: its failure is the call's.
    A::realizedPnl(*in, figures);
    // Campisi against the previous day (its price change, time/carry and transaction cost are the
    // unified attribution's, listed once below), then against each horizon's benchmark and total
    // curves.
    if (previous_benchmark_curve_) {
        writeCampisiAttribution(figures, "the Campisi attribution against the previous day failed", false);
        if (bucket_snapshots_ && !bucket_snapshots_->empty() && market_data_converter_ && !benchmark_curve_key_.empty())
            for (const auto& horizon : getHorizonSnapshotKeys()) A::horizonCampisi(*in, horizon, figures);
    }
    if (bucket_snapshots_ && !bucket_snapshots_->empty()) A::horizonPnl(*in, figures);
    addUnifiedAttribution(figures);
    // The windows' post-processors work on the whole list, after every figure is made.
    bondAttributionSettleWindows(*this, out);
    return out;
}

std::vector<MetricResult> BondAdapter::calculateAttributionForHorizon(const std::string& label,
                                                                      const boost::shared_ptr<YieldCurve>& startCurve,
                                                                      const boost::shared_ptr<YieldCurve>& endCurve) const {
    std::vector<MetricResult> out;
    if (!startCurve || !endCurve || !bond_ || !valuation_curve_) return out;
    Figures(out).optional(
        bondAttributionRecord(Metric::CURVE_PNL, std::numeric_limits<double>::quiet_NaN(), "Curve PNL (" + label + ")",
                              getCurrency(), bondAttributionHorizon(label), "RATES"),
        "the attribution between two curves is one record or none: unreadable curves give none", [&]() -> FigureValue {
            const std::unique_ptr<FixedRateBond> F = bondAttributionPer100(*bond_);
            if (!F) return FigureValue::absent("no fixed-rate view of the bond");
            return bondAttributionMarketMove(*F, *startCurve, *endCurve, F->SettlementDate());
        });
    return out;
}

std::vector<MetricResult> BondAdapter::calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                         const std::string& endDate) const {
    std::vector<MetricResult> out;
    if (startDate.empty() || endDate.empty() || !previous_curve_ || !valuation_curve_ || !bond_) return out;
    const BucketSpec bucket = bondAttributionHorizon("SINCE_TRADE");
    const auto declared = [&](Metric metric, const char* description) {
        MetricResult r =
            makeRateMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, "currency");
        r.bucket_spec = bucket;
        return r;
    };
    // The horizon and price-change records share one value: a failure leaves the horizon's stand-in.
    FigureInput change([&] {
        const std::unique_ptr<Bond> work(bond_->clone());
        const double a = work->Price(previous_curve_);
        const double b = work->Price(valuation_curve_);
        return bondAttributionFinite(b - a, "holding-period price change");
    });
    Figures figures(out);
    figures.add(declared(Metric::HORIZON_PNL, "Horizon PnL (SINCE_TRADE)"),
                "the holding-period price change could not be made", [&] { return change(); });
    if (change.ok())
        figures.add(declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL (SINCE_TRADE)"), [&] { return change(); });
    return out;
}

namespace {

// One window's parts, signed by position, in currency.
struct BondWindowParts {
    double curve, coupon, convergence, roll, convexity, residual, total;
};

// Writes a window's records, flagging the split's terms when the yield moved too far for a
// second-order split, and every part that used a stand-in.
void writeWindowRecords(std::vector<MetricResult>& records, const std::string& label, const BondWindowParts& p,
                        bool split, double dy, const std::string& standIns, const std::string& ccy) {
    const double curve = p.curve, coupon = p.coupon, convergence = p.convergence, roll = p.roll,
                 convexityEffect = p.convexity, residual = p.residual, total = p.total;
    const std::string& w_label = label;
    const BucketSpec bucket = bondAttributionHorizon(w_label);
    const std::string tag = " (" + w_label + ")";
    bondAttributionUpsert(records, Metric::CURVE_PNL, bucket, curve, "Curve PnL" + tag, ccy);
    bondAttributionUpsert(records, Metric::COUPON_INCOME, bucket, coupon, "Coupon Income" + tag, ccy);
    bondAttributionUpsert(records, Metric::CONVERGENCE_YIELD, bucket, convergence, "Convergence Yield" + tag, ccy);
    bondAttributionUpsert(records, Metric::ROLL_DOWN, bucket, roll, "Roll Down" + tag, ccy);
    bondAttributionUpsert(records, Metric::CONVEXITY_EFFECT, bucket, convexityEffect, "Convexity Effect" + tag, ccy);
    bondAttributionUpsert(records, Metric::RESIDUAL_PNL, bucket, residual, "Residual PnL" + tag, ccy);
    bondAttributionUpsert(records, Metric::WINDOW_PNL, bucket, total, "Window Total PnL" + tag, ccy);
    if (!split)
        for (MetricResult& r : records)
            if (bondAttributionSameBucket(r, bucket) &&
                (r.metric_ == Metric::CURVE_PNL || r.metric_ == Metric::CONVEXITY_EFFECT ||
                 r.metric_ == Metric::RESIDUAL_PNL))
                setProvenance(
                    r, MetricProvenance::ERROR_FALLBACK,
                    detail::concat("the yield moved by ", dy, " over the window, too far for a second-order split"));
    if (!standIns.empty())
        for (MetricResult& r : records)
            if (bondAttributionSameBucket(r, bucket) && r.provenance == MetricProvenance::NORMAL &&
                (r.metric_ == Metric::CURVE_PNL || r.metric_ == Metric::COUPON_INCOME ||
                 r.metric_ == Metric::CONVERGENCE_YIELD || r.metric_ == Metric::ROLL_DOWN ||
                 r.metric_ == Metric::CONVEXITY_EFFECT || r.metric_ == Metric::RESIDUAL_PNL ||
                 r.metric_ == Metric::WINDOW_PNL))
                setProvenance(r, MetricProvenance::DEGRADED, "stand-ins after failures: " + standIns);
}

} // namespace

void BondAdapter::appendWindowedPnlResidual(std::vector<MetricResult>& records) const {
    if (!bond_) return;
    const boost::shared_ptr<YieldCurve> K = getValuationCurve();
    if (!K) return;
    std::unique_ptr<Bond> work(bond_->clone());
    auto* F = dynamic_cast<FixedRateBond*>(work.get());
    if (F == nullptr) return;
    const Date S = F->SettlementDate();
    const Date M = F->MaturityDate();
    if (!(S < M)) return;
    const std::string ccy = getCurrency();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The reads every window needs, and the windows of the snapshots: a record says when one fails
    // (a stand-in of the window total), and only then.
    Figures figures(records);
    double yCur = 0.0, q = 1.0;
    bool current = false;
    figures.add(bondAttributionRecord(Metric::WINDOW_PNL, nan, "Window Total PnL", ccy, BucketSpec(), "RATES"),
                "the windowed P&L has no current par rate", [&] {
                    yCur = bondAttributionFinite(K->ParRate(M), "current par rate");
                    const double face = F->FaceValue();
                    q = face > 0.0 ? face / 100.0 : 1.0;
                    current = true;
                    return FigureValue::absent("the current par rate was read");
                });
    if (!current) return;

    std::vector<BondAttributionWindow> windows;
    if (previous_curve_) windows.push_back({kBondAttributionDaily, previous_curve_, std::string()});
    if (bucket_snapshots_ && !bucket_snapshots_->empty())
        figures.add(bondAttributionRecord(Metric::WINDOW_PNL, nan, "Window Total PnL", ccy, BucketSpec(), "RATES"),
                    "the windows of the horizon snapshots could not be read", [&] {
                        for (const auto& horizon : getHorizonSnapshotKeys()) {
                            if (horizon.first == kBondAttributionDaily) continue;
                            const auto it = bucket_snapshots_->find(horizon.second);
                            if (it == bucket_snapshots_->end() || !it->second) continue;
                            const boost::shared_ptr<valuation::MarketDataSnapshot> resolved =
                                resolveHorizonSnapshot(it->second);
                            if (!resolved) continue;
                            const boost::shared_ptr<YieldCurve> curve = createYieldCurveFromSnapshot(*resolved);
                            if (curve) windows.push_back({horizon.first, curve, resolved->valuation_date_});
                        }
                        return FigureValue::absent("the windows were read");
                    });

    const double c = F->m_coupon;
    for (const BondAttributionWindow& w : windows) {
        try {
            Date t0;
            if (!w.start_date_text.empty()) {
                const std::optional<Date> d = readDateText(w.start_date_text);
                if (d) t0 = *d;
            }
            if (t0.IsNull()) t0 = w.start_curve->m_referenceDate;
            const bool daily = w.label == kBondAttributionDaily;
            // The daily window's total is the daily P&L on the curves, which a previous curve of
            // the settlement date has too; a horizon starts before the settlement.
            if (t0.IsNull() || S < t0 || (!daily && !(t0 < S))) continue;
            const double y0 = bondAttributionFinite(w.start_curve->ParRate(M), "start par rate");
            const long n = static_cast<long>(M - S);
            if (n < 1) continue;
            // The window's stand-ins for a figure that failed; its records then say which.
            std::string standIns;
            auto orElse = [&](auto figure, auto standIn, const char* what) {
                try {
                    return figure();
                } catch (...) {
                    standIns += (standIns.empty() ? "" : "; ") + std::string(what) + ": " + currentExceptionText();
                    return standIn();
                }
            };
            // The start curve's rate for the bond's remaining life: the yield it rolls down to.
            double yRoll = y0;
            {
                const double r = orElse([&] { return w.start_curve->ParRate(t0 + static_cast<std::int32_t>(n)); },
                                        [&] { return y0; }, "roll-down rate (the start rate stands in)");
                if (std::isfinite(r)) yRoll = r;
            }
            const boost::shared_ptr<FixedRateBond> B0 = reanchorBondAtDate(F, t0, 100.0);
            if (!B0) continue;
            const boost::shared_ptr<FixedRateBond> B1 = reanchorBondAtDate(B0, S, 100.0);
            if (!B1) continue;
            const double P0 = B0->DirtyPrice(y0);
            const double P10 = B1->DirtyPrice(y0);
            const double P1roll = B1->DirtyPrice(yRoll);
            const double P1cur = B1->DirtyPrice(yCur);
            const double I =
                t0 < S ? orElse([&] { return B0->ActualPaidInterest(t0, S); }, [&] { return B0->RCPaidInterest(S); },
                                "interest paid (the coupon schedule's stands in)")
                       : 0.0;
            const double A0 = orElse([&] { return B0->AccruedInterest(); }, [] { return 0.0; }, "accrued at the start");
            const double A1 = orElse([&] { return B1->AccruedInterest(); }, [] { return 0.0; }, "accrued at the end");
            const double C0 =
                orElse([&] { return B0->CleanPrice(y0); }, [&] { return P0 - A0; }, "clean price at the start");
            const double C1 =
                orElse([&] { return B1->CleanPrice(y0); }, [&] { return P10 - A1; }, "clean price at the end");
            double conv = C1 - C0;
            const long d = static_cast<long>(S - t0);
            if (convergence_formula_yield_gap_ && d > 0)
                conv = ((y0 - c) * (P0 * q) * (static_cast<double>(d) / 365.0)) / q;
            const double dy = yCur - yRoll;
            // A second-order split of the price change holds for a yield move well inside 100 %; past
            // that (a start curve of thousands of percent) its convexity term runs to 1e46 and the
            // curve P&L to minus that, so the two and the residual are no figures.
            const bool split = std::fabs(dy) < 1.0;
            const double k = orElse([&] { return B1->ConvexityCHN(yCur); }, [] { return 0.0; }, "convexity");
            const double convexity = split ? k * 0.5 * dy * dy * P1cur : std::numeric_limits<double>::quiet_NaN();

            // Signed by position, as the PV: a short's parts are the long's negated.
            const double qs = q * positionSign();
            const double curve = (P1cur - P1roll - convexity) * qs;
            const double coupon = (A1 - A0 + I) * qs;
            const double convergence = conv * qs;
            const double roll = (P1roll - P10) * qs;
            const double convexityEffect = convexity * qs;
            // The daily window closes on the daily P&L (the change of the PV), its yield split's gap
            // in the residual; a horizon's total is its yield move.
            const double total = daily ? dailyPnlOnCurves() : (P1cur - P0 + I) * qs;
            const double residual = total - ((((coupon + curve) + convergence) + roll) + convexityEffect);
            for (double v : {coupon, convergence, roll, total}) bondAttributionFinite(v, "window component");
            if (split)
                for (double v : {curve, convexityEffect, residual}) bondAttributionFinite(v, "window component");

            writeWindowRecords(records, w.label, {curve, coupon, convergence, roll, convexityEffect, residual, total},
                               split, dy, standIns, ccy);
        } catch (...) {
            // A window that cannot be decomposed is skipped and the next one goes on; its horizon then
            // counts as incomplete (a NaN window record would be synced into the daily P&L as a number).
        }
    }
}

double BondAdapter::dailyPnlOnCurves() const {
    if (!bond_) throw std::runtime_error("BondAdapter daily P&L: no bond");
    if (!previous_curve_) throw std::runtime_error("BondAdapter daily P&L: requires the previous curve");
    const double today = bondAttributionFinite(currentPresentValue(), "today's PV");
    const std::unique_ptr<Bond> work = workingCopy();
    const Date S = work->SettlementDate();
    const Date t0 = previous_curve_->m_referenceDate;
    if (t0.IsNull()) throw std::runtime_error("BondAdapter daily P&L: the previous curve has no reference date");
    if (S < t0)
        throw std::runtime_error("BondAdapter daily P&L: the previous curve (SetPreviousCurve) is dated " +
                                 t0.ToISOString() + ", after the settlement date " + S.ToISOString());
    const double s = positionSign();
    // Today's bond on the previous curve is its value at the settlement date; yesterday's bond also
    // holds the flows paid up to the settlement, which today's P&L receives as cash.
    const double atSettlement =
        std::fabs(bondAttributionFinite(calculatePriceWithCurve(previous_curve_.get()), "price on the previous curve"));
    double previous = atSettlement, paid = 0.0;
    if (t0 < S) {
        auto* F = dynamic_cast<FixedRateBond*>(work.get());
        if (F == nullptr)
            throw std::runtime_error("BondAdapter daily P&L: a bond without a fixed-rate view is valued on a previous "
                                     "curve of its settlement date only");
        const boost::shared_ptr<FixedRateBond> B0 = reanchorBondAtDate(F, t0, 100.0);
        if (!B0 || !(B0->FaceValue() > 0.0))
            throw std::runtime_error(
                "BondAdapter daily P&L: the bond could not be settled on the previous curve's date");
        const double scale = F->FaceValue() / B0->FaceValue();
        double paidValue = 0.0;
        for (std::size_t i = 0; i < B0->m_interestCashFlows.Size(); ++i) {
            const DatedAmount& f = B0->m_interestCashFlows[i];
            if (!(t0 < f.GetDate() && f.GetDate() <= S)) continue;
            const double amount = f.GetAmount() * scale;
            paid += amount;
            paidValue += amount * previous_curve_->DiscountFactor(t0, f.GetDate());
        }
        previous = atSettlement * previous_curve_->DiscountFactor(t0, S) + paidValue;
    }
    return bondAttributionFinite(today + s * paid - s * previous, "daily P&L");
}

void BondAdapter::syncDailyPnlFromWindowPnl(std::vector<MetricResult>& records) const {
    if (!previous_curve_ || !bond_) return;
    const std::string ccy = getCurrency();
    std::string why;
    double w = std::numeric_limits<double>::quiet_NaN();
    try {
        w = dailyPnlOnCurves();
    } catch (...) {
        why = currentExceptionText();
    }
    bondAttributionUpsert(records, Metric::DAILY_PNL, BucketSpec(), w, "Daily PNL", ccy);
    const auto flagged = [&](Metric metric, const std::string& detail) {
        for (MetricResult& r : records)
            if (r.metric_ == metric && r.bucket_spec.bucket_schema == "TOTAL") {
                setProvenance(r, MetricProvenance::ERROR_FALLBACK, detail);
                break;
            }
    };
    if (!why.empty()) {
        flagged(Metric::DAILY_PNL, why);
        bondAttributionUpsert(records, Metric::DISCOUNTED_PNL, BucketSpec(), w, "Discounted Daily PNL", ccy);
        flagged(Metric::DISCOUNTED_PNL, why);
        return;
    }
    const boost::shared_ptr<YieldCurve> K = getValuationCurve();
    if (!K) return;
    // Discounted to the curve's date; a discount that cannot be made is an error record, never the
    // undiscounted figure or a zero.
    std::vector<MetricResult> made;
    Figures(made).add(bondAttributionRecord(Metric::DISCOUNTED_PNL, std::numeric_limits<double>::quiet_NaN(),
                                            "Discounted Daily PNL", ccy, BucketSpec(), "RATES"),
                      "discounting failed", [&]() -> FigureValue {
                          if (w == 0.0) return w;
                          const Date S = bond_->SettlementDate();
                          const double t = std::max(0.0, static_cast<double>(S - K->m_referenceDate) / 365.0);
                          if (!(t > 0.0)) return w;
                          const double r = K->ParRate(S);
                          const double factor = std::exp(-r * t);
                          if (!std::isfinite(r) || !std::isfinite(factor) || !std::isfinite(w * factor))
                              return FigureValue::failed("discount factor to the curve date is not finite");
                          return w * factor;
                      });
    const MetricResult& discounted = made.front();
    bondAttributionUpsert(records, Metric::DISCOUNTED_PNL, BucketSpec(), discounted.value, "Discounted Daily PNL", ccy);
    if (discounted.provenance != MetricProvenance::NORMAL) {
        for (MetricResult& r : records)
            if (r.metric_ == Metric::DISCOUNTED_PNL && r.bucket_spec.bucket_schema == "TOTAL") {
                setProvenance(r, discounted.provenance, discounted.provenance_detail);
                break;
            }
    }
}

void BondAdapter::syncHorizonPnlFromWindowPnl(std::vector<MetricResult>& records) const {
    const MetricResult* window = bondAttributionDailyWindow(records);
    if (window == nullptr) return;
    const double w = window->value;
    const std::string ccy = getCurrency();
    const BucketSpec bucket = bondAttributionHorizon(kBondAttributionDaily);
    bondAttributionUpsert(records, Metric::HORIZON_PNL, bucket, w, "PnL (DAILY)", ccy);
    bondAttributionUpsert(records, Metric::PRICE_CHANGE_PNL, bucket, w, "Price Change PnL (DAILY)", ccy);
}

void BondAdapter::eraseIncompleteWindowSchemeA(std::vector<MetricResult>& records) const {
    std::vector<std::string> complete;
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::WINDOW_PNL && r.bucket_spec.bucket_schema == "BY_HORIZON")
            complete.push_back(r.bucket_spec.bucket_value);
    const auto isComponent = [](Metric m) {
        return m == Metric::ROLL_DOWN || m == Metric::CURVE_PNL || m == Metric::COUPON_INCOME ||
               m == Metric::PRICE_CHANGE_PNL || m == Metric::RESIDUAL_PNL || m == Metric::CONVEXITY_EFFECT ||
               m == Metric::CONVERGENCE_YIELD;
    };
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const MetricResult& r) {
                                     if (r.bucket_spec.bucket_schema != "BY_HORIZON" || !isComponent(r.metric_))
                                         return false;
                                     return std::find(complete.begin(), complete.end(), r.bucket_spec.bucket_value) ==
                                            complete.end();
                                 }),
                  records.end());
}

} // namespace metrics
} // namespace kez
