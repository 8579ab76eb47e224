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
// writes them. Each reads the inputs made once and appends its records; a section that fails leaves
// its stand-ins, flagged with the reason the call gives them.
class BondAttributionMeasures {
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
    static std::vector<MetricResult> withoutFixedRateView(const Inputs& in) {
        const BondAdapter& a = in.adapter;
        std::vector<MetricResult> out;
        const char* why = "no fixed-rate view of the bond";
        out.push_back(bondAttributionRecord(Metric::DAILY_PNL, 0.0, "Daily PNL", a.getCurrency(), BucketSpec(), ""));
        out.push_back(bondAttributionRecord(Metric::DISCOUNTED_PNL, 0.0, "Discounted Daily PNL", a.getCurrency(),
                                            BucketSpec(), ""));
        out.push_back(a.makeRateMetricResult(Metric::MTM_PNL, 0.0, "Mark-to-market PnL", "currency"));
        out.push_back(a.makeRateMetricResult(Metric::MTM_PNL_DC, 0.0, "Discounted Mark-to-market PnL", "currency"));
        for (MetricResult& r : out)
            setProvenance(r, MetricProvenance::PLACEHOLDER, why);
        realizedPnl(in, out);
        return out;
    }

    // The daily curve P&L, or the placeholders that say a previous curve is needed.
    static void dailyCurvePnl(const Inputs& in, std::vector<MetricResult>& out) {
        const BondAdapter& a = in.adapter;
        if (a.previous_curve_) {
            Figures(out).add(bondAttributionRecord(Metric::CURVE_PNL, std::numeric_limits<double>::quiet_NaN(),
                                                   "Curve PNL (DAILY)", in.ccy,
                                                   bondAttributionHorizon(kBondAttributionDaily), "RATES"),
                             "the daily curve move could not be valued",
                             [&] { return bondAttributionMarketMove(*in.F, *a.previous_curve_, *in.K, in.S); });
            return;
        }
        for (const auto& row : {std::make_pair(Metric::DAILY_PNL, "Daily PNL (requires previous curve)"),
                                std::make_pair(Metric::DISCOUNTED_PNL, "Discounted Daily PNL")}) {
            MetricResult r = metrics::makeMetricResult(row.first, 0.0, row.second, "currency",
                                                       MetricRecordSpec().currency(in.ccy).measureCurrency(in.ccy));
            setProvenance(r, MetricProvenance::PLACEHOLDER, "requires the previous curve");
            out.push_back(r);
        }
    }

    // Income over the next day, as an amount per day of the position.
    static void interestIncome(const Inputs& in, std::vector<MetricResult>& out) {
        const BondAdapter& a = in.adapter;
        Date h = in.S + 1;
        if (in.M < h) h = in.M;
        const long n = static_cast<long>(h - in.S);
        const double days = n > 0 ? static_cast<double>(n) : 1.0;
        const double paid = bondAttributionFinite(in.F->RCPaidInterest(h), "interest paid") * a.getNotional() / 100.0;
        out.push_back(a.makeRateMetricResult(Metric::INTEREST_INCOME, paid / days,
                                             "Interest income (approx daily, FICC)", "currency"));
        out.push_back(a.makeRateMetricResult(Metric::CAPITAL_GAIN_PNL, 0.0,
                                             "Capital gain PnL (see MTM_PNL - INTEREST_INCOME)", "currency",
                                             MetricProvenance::PLACEHOLDER, "read as MTM_PNL - INTEREST_INCOME"));
        out.push_back(a.makeRateMetricResult(Metric::PREMIUM_DISCOUNT_AMORTIZATION, 0.0,
                                             "Premium/discount amortization (approx; requires EIR inputs)", "currency",
                                             MetricProvenance::PLACEHOLDER, "requires EIR inputs"));
    }

    static void realizedPnl(const Inputs& in, std::vector<MetricResult>& out) {
        out.push_back(in.adapter.makeRateMetricResult(Metric::RPNL, in.realized, "Realized PnL", "currency"));
    }

    // The Campisi split of one horizon against its snapshot's benchmark and total curves; why the
    // valuation key's curve stood in for the spread bond curve goes to `standIn`.
    static void horizonCampisi(const Inputs& in, const std::pair<std::string, std::string>& horizon,
                               std::vector<MetricResult>& out, std::string& standIn) {
        const BondAdapter& a = in.adapter;
        const auto it = a.bucket_snapshots_->find(horizon.second);
        if (it == a.bucket_snapshots_->end() || !it->second) return;
        const valuation::MarketDataSnapshot& snapshot = *it->second;
        const boost::shared_ptr<YieldCurve> benchmark =
            a.market_data_converter_->createYieldCurve(snapshot, a.benchmark_curve_key_);
        if (!benchmark) return;
        const std::string spreadKey = a.getClassification("spread_curve_key");
        std::string underlyingKey = a.getClassification("underlying_curve_key");
        if (underlyingKey.empty()) underlyingKey = a.benchmark_curve_key_;
        boost::shared_ptr<YieldCurve> total;
        if (!spreadKey.empty()) {
            try {
                total = a.snapshotSpreadBondCurve(snapshot, spreadKey, underlyingKey);
            } catch (...) {
                // The valuation key's curve stands in; the records say why.
                total.reset();
                standIn = "the spread bond curve could not be built, the valuation curve stands in: " +
                          currentExceptionText();
            }
        }
        if (!total && !a.valuation_curve_key_.empty())
            total = a.market_data_converter_->createYieldCurve(snapshot, a.valuation_curve_key_);
        appendRecords(out, a.calculateCampisiAttributionForHorizon(benchmark, total, horizon.first));
    }

    // The P&L of each horizon against its snapshot, from the base price (the horizons' own list).
    static void horizonPnl(const Inputs& in, std::vector<MetricResult>& out) {
        const BondAdapter& a = in.adapter;
        // On the position's own face, as the snapshot PV it is compared with (DirtyPrice only reads
        // the bond).
        const double base = bondAttributionFinite(a.bond_->DirtyPrice(in.K->ParRate(in.M)), "base price");
        Figures figures(out);
        for (const auto& horizon : a.getHorizonSnapshotKeys()) {
            const std::string context = "the horizon " + horizon.first + " could not be valued";
            figures.records(std::vector<MetricResult>{horizonRecord(in, Metric::HORIZON_PNL, "PnL (", horizon.first)},
                            context.c_str(), [&] {
                                std::vector<MetricResult> o;
                                onePnl(in, base, horizon.first, horizon.second, o);
                                return o;
                            });
        }
    }

    // No base price: every horizon with a snapshot says it could not be valued.
    static std::vector<MetricResult> horizonPnlStandIns(const Inputs& in) {
        std::vector<MetricResult> out;
        for (const auto& horizon : in.adapter.getHorizonSnapshotKeys())
            if (in.adapter.bucket_snapshots_->count(horizon.second))
                out.push_back(horizonRecord(in, Metric::HORIZON_PNL, "PnL (", horizon.first));
        return out;
    }

    // A NaN currency record of the horizon, the stand-in of a figure of it.
    static MetricResult horizonRecord(const Inputs& in, Metric metric, const std::string& lead,
                                      const std::string& label) {
        return bondAttributionRecord(metric, std::numeric_limits<double>::quiet_NaN(), lead + label + ")", in.ccy,
                                     bondAttributionHorizon(label), "RATES");
    }

private:
    static void onePnl(const Inputs& in, double base, const std::string& label, const std::string& key,
                       std::vector<MetricResult>& out) {
        const BondAdapter& a = in.adapter;
        const auto it = a.bucket_snapshots_->find(key);
        if (it == a.bucket_snapshots_->end()) return;
        const boost::shared_ptr<valuation::MarketDataSnapshot> resolved = a.resolveHorizonSnapshot(it->second);
        if (!resolved) return;
        const double pnl = bondAttributionFinite(base - a.calculatePVWithSnapshot(*resolved), "horizon P&L");
        const BucketSpec bucket = bondAttributionHorizon(label);
        out.push_back(bondAttributionRecord(Metric::HORIZON_PNL, pnl, "PnL (" + label + ")", in.ccy, bucket, "RATES"));
        out.push_back(bondAttributionRecord(Metric::PRICE_CHANGE_PNL, pnl, "Price Change PnL (" + label + ")", in.ccy,
                                            bucket, "RATES"));
        const std::string context = "the curve move of the horizon " + label + " could not be valued";
        Figures(out).records(std::vector<MetricResult>{horizonRecord(in, Metric::CURVE_PNL, "Curve PNL (", label)},
                             context.c_str(), [&] {
                                 std::vector<MetricResult> o;
                                 const boost::shared_ptr<YieldCurve> curve = a.createYieldCurveFromSnapshot(*resolved);
                                 if (!curve) return o;
                                 const double move = bondAttributionMarketMove(*in.F, *curve, *in.K, in.S);
                                 o.push_back(bondAttributionRecord(Metric::CURVE_PNL, move, "Curve PNL (" + label + ")",
                                                                   in.ccy, bucket, "RATES"));
                                 return o;
                             });
    }
};

namespace {

// The records from `first` on that are still NORMAL, DEGRADED with the stand-in named in `why`.
void bondAttributionDegradeFrom(std::vector<MetricResult>& out, std::size_t first, const std::string& why) {
    if (why.empty()) return;
    for (std::size_t i = first; i < out.size(); ++i)
        if (out[i].provenance == MetricProvenance::NORMAL) setProvenance(out[i], MetricProvenance::DEGRADED, why);
}

// The post-processors on the whole list: the windows' decomposition, the daily and DAILY horizon
// totals taken from the DAILY window, then only the records of complete windows in their buckets.
void bondAttributionSettleWindows(const BondAdapter& adapter, std::vector<MetricResult>& out) {
    adapter.appendWindowedPnlResidual(out);
    adapter.syncDailyPnlFromWindowPnl(out);
    adapter.syncHorizonPnlFromWindowPnl(out);
    adapter.eraseIncompleteWindowSchemeA(out);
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

namespace {

// The Campisi list without its own price change, time/carry and transaction cost totals: the
// attribution list takes those from the unified attribution, so that each is listed once.
std::vector<MetricResult> campisiWithoutUnifiedTerms(const BondAdapter& adapter) {
    std::vector<MetricResult> records = adapter.calculateCampisiAttribution();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const MetricResult& r) {
                                     return r.bucket_spec.bucket_value.empty() &&
                                            (r.metric_ == Metric::PRICE_CHANGE_PNL ||
                                             r.metric_ == Metric::TIME_CARRY_PNL ||
                                             r.metric_ == Metric::TRANSACTION_COST_PNL);
                                 }),
                  records.end());
    return records;
}

} // namespace

std::vector<MetricResult> BondAdapter::calculateAttributionMetrics() const {
    using A = BondAttributionMeasures;
    const std::unique_ptr<A::Inputs> in = A::inputs(*this);
    if (!in) return {};
    if (!in->F) return A::withoutFixedRateView(*in);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MetricResult> out;
    Figures figures(out);
    A::dailyCurvePnl(*in, out);
    // The interest income and the placeholders beside it; its stand-in alone when it cannot be read.
    figures.records(std::vector<MetricResult>{makeRateMetricResult(Metric::INTEREST_INCOME, nan,
                                                                   "Interest income (approx daily, FICC)", "currency")},
                    "the interest paid over the next day could not be read", [&in] {
                        std::vector<MetricResult> o;
                        A::interestIncome(*in, o);
                        return o;
                    });
    // The realized P&L, as the unified attribution below, is never left out: its failure is the call's.
    A::realizedPnl(*in, out);
    // Campisi against the previous day, then against each horizon's benchmark and total curves.
    if (previous_benchmark_curve_) {
        const MetricResult level =
            rateRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, nan, "Rate Level Effect (Bond)", "fraction");
        figures.records(std::vector<MetricResult>{level}, "the Campisi attribution against the previous day failed",
                        [this] { return campisiWithoutUnifiedTerms(*this); });
        if (bucket_snapshots_ && !bucket_snapshots_->empty() && market_data_converter_ && !benchmark_curve_key_.empty())
            for (const auto& horizon : getHorizonSnapshotKeys()) {
                MetricResult standIn = level;
                standIn.bucket_spec = bondAttributionHorizon(horizon.first);
                const std::string context = "the Campisi attribution of the horizon " + horizon.first + " failed";
                figures.records(std::vector<MetricResult>{std::move(standIn)}, context.c_str(), [&] {
                    std::vector<MetricResult> o;
                    std::string why;
                    A::horizonCampisi(*in, horizon, o, why);
                    bondAttributionDegradeFrom(o, 0, why);
                    return o;
                });
            }
    }
    if (bucket_snapshots_ && !bucket_snapshots_->empty())
        figures.records([&in] { return A::horizonPnlStandIns(*in); },
                        "the base price of the horizon P&L could not be made",
                        [&in] {
                            std::vector<MetricResult> o;
                            A::horizonPnl(*in, o);
                            return o;
                        });
    appendRecords(out, calculateUnifiedAttributionMetrics());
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
    MetricResult standIn = makeRateMetricResult(Metric::HORIZON_PNL, std::numeric_limits<double>::quiet_NaN(),
                                                "Horizon PnL (SINCE_TRADE)", "currency");
    standIn.bucket_spec = bucket;
    // The horizon and price-change records share one value: a failure leaves the horizon's stand-in.
    Figures(out).records(
        std::vector<MetricResult>{std::move(standIn)}, "the holding-period price change could not be made", [&] {
            const std::unique_ptr<Bond> work(bond_->clone());
            const double a = work->Price(previous_curve_);
            const double b = work->Price(valuation_curve_);
            const double change = bondAttributionFinite(b - a, "holding-period price change");
            std::vector<MetricResult> o;
            o.push_back(makeRateMetricResult(Metric::HORIZON_PNL, change, "Horizon PnL (SINCE_TRADE)", "currency"));
            o.back().bucket_spec = bucket;
            o.push_back(
                makeRateMetricResult(Metric::PRICE_CHANGE_PNL, change, "Price Change PnL (SINCE_TRADE)", "currency"));
            o.back().bucket_spec = bucket;
            return o;
        });
    return out;
}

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
            if (t0.IsNull() || !(t0 < S)) continue;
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
                orElse([&] { return B0->ActualPaidInterest(t0, S); }, [&] { return B0->RCPaidInterest(S); },
                       "interest paid (the coupon schedule's stands in)");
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

            const double curve = (P1cur - P1roll - convexity) * q;
            const double coupon = (A1 - A0 + I) * q;
            const double convergence = conv * q;
            const double roll = (P1roll - P10) * q;
            const double convexityEffect = convexity * q;
            const double total = (P1cur - P0 + I) * q;
            const double residual = total - ((((coupon + curve) + convergence) + roll) + convexityEffect);
            for (double v : {coupon, convergence, roll, total}) bondAttributionFinite(v, "window component");
            if (split)
                for (double v : {curve, convexityEffect, residual}) bondAttributionFinite(v, "window component");

            const BucketSpec bucket = bondAttributionHorizon(w.label);
            const std::string tag = " (" + w.label + ")";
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
                        setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                      detail::concat("the yield moved by ", dy,
                                                     " over the window, too far for a second-order split"));
            if (!standIns.empty())
                for (MetricResult& r : records)
                    if (bondAttributionSameBucket(r, bucket) && r.provenance == MetricProvenance::NORMAL &&
                        (r.metric_ == Metric::CURVE_PNL || r.metric_ == Metric::COUPON_INCOME ||
                         r.metric_ == Metric::CONVERGENCE_YIELD || r.metric_ == Metric::ROLL_DOWN ||
                         r.metric_ == Metric::CONVEXITY_EFFECT || r.metric_ == Metric::RESIDUAL_PNL ||
                         r.metric_ == Metric::WINDOW_PNL))
                        setProvenance(r, MetricProvenance::DEGRADED, "stand-ins after failures: " + standIns);
        } catch (...) {
            // A window that cannot be decomposed is skipped and the next one goes on; its horizon then
            // counts as incomplete (a NaN window record would be synced into the daily P&L as a number).
        }
    }
}

void BondAdapter::syncDailyPnlFromWindowPnl(std::vector<MetricResult>& records) const {
    const MetricResult* window = bondAttributionDailyWindow(records);
    if (window == nullptr) return;
    const double w = window->value;
    const std::string ccy = getCurrency();
    bondAttributionUpsert(records, Metric::DAILY_PNL, BucketSpec(), w, "Daily PNL", ccy);
    const boost::shared_ptr<YieldCurve> K = getValuationCurve();
    if (!K || !bond_) return;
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
