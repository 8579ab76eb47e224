// The Campisi decomposition of a bond portfolio's return against a benchmark. Every per-bond figure
// goes through one memo per position, so a bond's metric lists, prices and durations are asked for
// once per call however many steps read them, and a figure that failed fails again from the memo
// instead of being recomputed.
#include "kez/metrics/bonds/CampisiAttribution.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"
#include "kez/time/Period.hpp"

#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

// The two snapshots and the curve go unused: the result is the adapter's own attribution, built
// from whatever the adapter already holds. A null adapter gives an empty list rather than an
// error.
std::vector<MetricResult>
CampisiAttributionCalculator::calculateBondAttribution(const boost::shared_ptr<BondAdapter>& bond,
                                                       const CampisiMarketDataSnapshot&,
                                                       const CampisiMarketDataSnapshot&,
                                                       const boost::shared_ptr<YieldCurve>&) {
    if (!bond) return {};
    return bond->calculateCampisiAttribution();
}

// Passes the records on with the product type fixed to CASH_RATES, so only records of cash bonds
// belong here.
SimplifiedAttributionResult CampisiAttributionCalculator::summarizeToSimpleFramework(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    return UnifiedAttributionCalculator::summarizeToSimpleFramework(records, ProductType::CASH_RATES, instrumentId);
}

// Splits a duration between the two key tenors around it so that the entries add up to D and their
// weighted average tenor is D as well. With D = 4 and tenors of 2 and 5 years, the entries are
// (5-4)*4/3 = 1.333 and (4-2)*4/3 = 2.667. They sum to 4, and (2*1.333 + 5*2.667)/4 = 4. The
// result has one entry per key tenor, in the caller's order.
std::vector<double> placeDurationOnKeyTenors(double D, const std::vector<std::string>& keyTenors) {
    const int n = static_cast<int>(keyTenors.size());
    std::vector<double> entries(keyTenors.size(), 0.0);
    // Written as a negated comparison so that a NaN duration also ends here, along with zero and
    // negative ones, and gives all zeros.
    if (!(D > 0.0) || n == 0) return entries;
    std::vector<double> t(keyTenors.size());
    for (int i = 0; i < n; ++i) t[i] = tenorToYears(keyTenors[i]);
    int lo = -1, hi = -1;
    // lo ends as the last tenor at or below D and hi as the first at or above it. They are
    // neighbours around D when the tenors come in ascending order, which this loop relies on and
    // does not check.
    for (int i = 0; i < n; ++i) {
        if (t[i] <= D) lo = i;
        if (hi < 0 && t[i] >= D) hi = i;
    }
    // Outside the tenor range one side stays -1 and is folded onto the other, so the whole
    // duration lands on the nearest end. With tenors of 2 and 5 years, D = 0.5 gives {0.5, 0} and
    // D = 8 gives {0, 8}. A D exactly on a tenor takes the same path, since lo and hi already
    // agree.
    if (lo < 0) lo = hi < 0 ? 0 : hi;
    if (hi < 0) hi = lo;
    if (lo == hi) {
        entries[lo] = D;
        return entries;
    }
    const double tL = t[lo], tH = t[hi];
    // Two entries of equal length, such as 12M and 1Y, can leave lo and hi on different indices
    // with no distance between them. The check avoids dividing by zero, and the duration goes to
    // one entry.
    if (tH - tL > 1e-10) {
        entries[lo] = (tH - D) * D / (tH - tL);
        entries[hi] = (D - tL) * D / (tH - tL);
    } else {
        entries[lo] = D;
    }
    return entries;
}

namespace {

// A figure computed on first use; a failure is kept and reported again on every later use.
template <class T>
class CampisiMemo {
public:
    // True with the value when the figure is (or was) computed; false with the reason otherwise.
    bool get(const std::function<T()>& compute, T& value, std::string& error) {
        if (!done_) {
            // Set before compute runs, so a throw still counts as the one attempt and the next
            // call answers from the kept error.
            done_ = true;
            try {
                value_ = compute();
                ok_ = true;
            } catch (...) { // with the bond base's "not implemented" answers, which are bare texts
                error_ = currentExceptionText();
            }
        }
        // Only one of the two outputs is written: on failure value keeps what the caller put
        // there, on success error is left alone.
        if (ok_) value = value_;
        else error = error_;
        return ok_;
    }

    // A figure the caller already holds.
    void set(const T& value) {
        // Marks the figure as computed, so a later get returns this value and never runs its
        // compute function. It has to be called before the first get to have that effect on every
        // reader.
        done_ = ok_ = true;
        value_ = value;
    }

private:
    bool done_ = false;
    bool ok_ = false;
    // Value-initialised, so T needs a default constructor; the content means nothing until ok_ is
    // true.
    T value_{};
    std::string error_;
};

// Returns a pointer into records, or null when nothing matches, so the caller must keep the vector
// in a named variable while it uses the result. totalOnly passes over records that carry a bucket
// value; last keeps scanning and returns the final match instead of the first.
const MetricResult* campisiFirstRecord(const std::vector<MetricResult>& records, Metric metric, bool totalOnly,
                                       bool last) {
    const MetricResult* found = nullptr;
    for (const MetricResult& r : records) {
        if (r.metric_ != metric) continue;
        if (totalOnly && !r.bucket_spec.bucket_value.empty()) continue;
        found = &r;
        if (!last) break;
    }
    return found;
}

// One position's per-bond figures for one call.
struct CampisiBondFigures {
    CampisiBondFigures(const BondPosition& p, const YieldCurvePtr& s0, const YieldCurvePtr& s1)
        : position(p), start(s0), end(s1) {
        if (p.adapter) {
            bond = p.adapter->getBond();
            // Stays null for a bond of another type and for a missing bond. A non-null fixed
            // therefore implies that bond and position.adapter are set too, which the steps rely
            // on when they check fixed alone.
            fixed = dynamic_cast<FixedRateBond*>(bond.get());
        }
    }

    // A reference into the caller's positions, which must outlive this object.
    const BondPosition& position;
    YieldCurvePtr start, end;
    boost::shared_ptr<Bond> bond;
    // Borrowed from bond, which keeps the object alive.
    FixedRateBond* fixed = nullptr;

    // durationStart is taken on the start benchmark curve and durationOwn on the adapter's
    // valuation curve. They are separate memos because the two curves can give different durations
    // for the same bond.
    CampisiMemo<double> durationStart, durationOwn, priceStart, priceEnd, dirtyPrice, couponIncome;
    CampisiMemo<std::pair<double, double>> ownCreditAndCarry;
    CampisiMemo<std::map<std::string, double>> keyRateDurations;

    std::string name() const {
        const std::string id = position.adapter ? position.adapter->getInstrumentId() : std::string();
        return id.empty() ? "(unnamed bond)" : id;
    }
};

// The positions each step left out, named in the DEGRADED detail of that step's records.
class CampisiSkips {
public:
    // Collects one text per step, with entries parted by semicolons, as in "A (reason); B
    // (reason)". The step name must match a name in the steps() table exactly, since detail()
    // looks the texts up by those names.
    void add(const std::string& step, const CampisiBondFigures& f, const std::string& error) {
        std::string& d = detail_[step];
        d += (d.empty() ? "" : "; ") + f.name() + " (" + error + ")";
    }
    // What the records of `metric` say was left out: each step that left a position out and makes
    // that figure names them, in the steps' order; the residual, made of every figure, names them all.
    std::string detail(Metric metric) const {
        std::string out;
        if (detail_.empty()) return out;
        for (const auto& s : steps()) {
            if (metric != Metric::RESIDUAL_EFFECT && !s.second.count(metric)) continue;
            const auto it = detail_.find(s.first);
            if (it == detail_.end()) continue;
            // A figure touched by two steps reads like "benchmark proxy duration leaves out A
            // (reason) | portfolio return leaves out B (reason)".
            out += (out.empty() ? "" : " | ") + std::string(s.first) + " leaves out " + it->second;
        }
        return out;
    }

private:
    // The steps that may leave a position out, with the figures each makes.
    static const std::vector<std::pair<const char*, std::set<Metric>>>& steps() {
        using M_ = Metric;
        // Ties each step name to the metrics its omissions affect. A proxy duration that misses a
        // bond changes the benchmark's rate, shape, carry and return, and through them the excess
        // figures, so its row is the longest. A step that starts calling add() needs a row here
        // for its omissions to be reported.
        static const std::vector<std::pair<const char*, std::set<Metric>>> table = {
            {"benchmark proxy duration",
             {M_::RATE_LEVEL_EFFECT_BENCHMARK, M_::RATE_LEVEL_EFFECT_EXCESS, M_::CURVE_SHAPE_EFFECT_BENCHMARK,
              M_::CURVE_SHAPE_EFFECT_EXCESS, M_::CARRY_EFFECT_BENCHMARK, M_::CARRY_EFFECT_EXCESS, M_::BENCHMARK_RETURN,
              M_::EXCESS_RETURN}},
            {"portfolio return", {M_::PORTFOLIO_RETURN, M_::EXCESS_RETURN}},
            {"rate level", {M_::RATE_LEVEL_EFFECT_PORTFOLIO, M_::RATE_LEVEL_EFFECT_EXCESS}},
            {"curve shape", {M_::CURVE_SHAPE_EFFECT_PORTFOLIO, M_::CURVE_SHAPE_EFFECT_EXCESS}},
            {"credit spread", {M_::CREDIT_SPREAD_EFFECT_PORTFOLIO, M_::CREDIT_SPREAD_EFFECT_EXCESS}},
            {"carry", {M_::CARRY_EFFECT_PORTFOLIO, M_::CARRY_EFFECT_EXCESS}},
            {"selection and allocation", {M_::SELECTION_EFFECT, M_::ALLOCATION_EFFECT}},
        };
        return table;
    }
    // Keyed by step name and so sorted alphabetically; the reporting order comes from steps()
    // instead.
    std::map<std::string, std::string> detail_;
};

// Changes of the benchmark par rate per key tenor (text, change), left out when the tenor or the
// evaluation fails.
std::vector<std::pair<std::string, double>> campisiTenorChanges(const YieldCurvePtr& s0, const YieldCurvePtr& s1,
                                                                const std::vector<std::string>& keyTenors) {
    std::vector<std::pair<std::string, double>> changes;
    if (!s0 || !s1) return changes;
    // Both curves are read at the same maturity date, counted from the start curve's reference
    // date. The change is thus for one fixed date, not for a tenor that rolls forward with the end
    // curve.
    const Date d0 = s0->m_referenceDate;
    for (const std::string& tenor : keyTenors) {
        // A tenor that cannot be read or priced is an error naming it, never a rate change left out.
        const Period p(tenor);
        const Date d = d0.Advance(p.length(), p.units());
        changes.emplace_back(tenor, s1->ParRate(d) - s0->ParRate(d));
    }
    return changes;
}

// Values are fractions, so 0.01 means one percent. The measure currency and the record currency
// are both the default currency.
MetricResult makeCampisiRecord(Metric metric, double value, const std::string& description) {
    return makePortfolioMetricResult(
        metric, value, description, "fraction",
        MetricRecordSpec().currency(kDefaultCurrency).riskClass("RATES").measureCurrency(kDefaultCurrency));
}

// The 18 records in their reporting order.
const std::pair<Metric, const char*> kCampisiRows[] = {
    {Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect (Portfolio)"},
    {Metric::RATE_LEVEL_EFFECT_BENCHMARK, "Rate Level Effect (Benchmark)"},
    {Metric::RATE_LEVEL_EFFECT_EXCESS, "Rate Level Effect (Excess)"},
    {Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect (Portfolio)"},
    {Metric::CURVE_SHAPE_EFFECT_BENCHMARK, "Curve Shape Effect (Benchmark)"},
    {Metric::CURVE_SHAPE_EFFECT_EXCESS, "Curve Shape Effect (Excess)"},
    {Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "Credit Spread Effect (Portfolio)"},
    {Metric::CREDIT_SPREAD_EFFECT_BENCHMARK, "Credit Spread Effect (Benchmark)"},
    {Metric::CREDIT_SPREAD_EFFECT_EXCESS, "Credit Spread Effect (Excess)"},
    {Metric::CARRY_EFFECT_PORTFOLIO, "Carry Effect (Portfolio)"},
    {Metric::CARRY_EFFECT_BENCHMARK, "Carry Effect (Benchmark)"},
    {Metric::CARRY_EFFECT_EXCESS, "Carry Effect (Excess)"},
    {Metric::SELECTION_EFFECT, "Selection Effect"},
    {Metric::ALLOCATION_EFFECT, "Allocation Effect"},
    {Metric::RESIDUAL_EFFECT, "Residual Effect"},
    {Metric::PORTFOLIO_RETURN, "Portfolio Return"},
    {Metric::BENCHMARK_RETURN, "Benchmark Return"},
    {Metric::EXCESS_RETURN, "Excess Return"},
};

// Rows `first` on of the 18, each a figure with its value from `values`, DEGRADED with the
// positions the steps that made it left out.
void campisiFigures(Figures& figures, const CampisiSkips& skips, const std::vector<double>& values, std::size_t first) {
    // The values must follow the row order of kCampisiRows from first on. The five steps pass 0,
    // 3, 6, 12 and 14 with 3, 3, 6, 2 and 4 values, which covers the 18 rows without gap or
    // overlap; adding a row means shifting the later offsets.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Metric metric = kCampisiRows[first + i].first;
        const double value = values[i];
        // The record starts with NaN and the function supplies the figure. That function refers to
        // this loop's locals, so it is valid only during this iteration. It also reads the skips,
        // so a step must have recorded its omissions before it calls campisiFigures.
        figures.add(makeCampisiRecord(metric, std::numeric_limits<double>::quiet_NaN(), kCampisiRows[first + i].second),
                    [&]() -> FigureValue {
                        const std::string left = skips.detail(metric);
                        if (left.empty()) return value;
                        return FigureValue::degraded(value, left);
                    });
    }
}

} // namespace

namespace {

// M must not be zero. The weights of all positions add up to 1, and a position with a negative
// value has a negative weight when M is positive.
double campisiWeight(const CampisiBondFigures& f, double M) { return f.position.market_value / M; }

// Needs a non-null f.fixed, which callers check first. The proxy benchmark and the selection step
// share this memo.
bool campisiDurationStart(CampisiBondFigures& f, double& v, std::string& e) {
    return f.durationStart.get([&f] { return f.fixed->MDuration(f.start); }, v, e);
}

// Needs a non-null f.bond. The return step and the selection step share the start and end prices.
bool campisiPriceStart(CampisiBondFigures& f, double& v, std::string& e) {
    return f.priceStart.get([&f] { return f.bond->Price(f.start); }, v, e);
}

bool campisiPriceEnd(CampisiBondFigures& f, double& v, std::string& e) {
    return f.priceEnd.get([&f] { return f.bond->Price(f.end); }, v, e);
}

// Coupon income over the market value; 0 without a record or when the carry list fails.
double campisiCouponReturn(CampisiBondFigures& f) {
    // A failed carry list counts as no income and is not named among the skips, because the reason
    // is dropped here and the caller sees only a number.
    double income = 0.0;
    std::string ignored;
    const bool ok = f.couponIncome.get(
        [&f] {
            const std::vector<MetricResult> carry = f.position.adapter->calculateCarryMetrics();
            const MetricResult* r = campisiFirstRecord(carry, Metric::COUPON_INCOME, true, false);
            return r ? r->value : 0.0;
        },
        income, ignored);
    // A zero, tiny or negative market value gives a coupon return of 0 rather than a division by
    // it.
    return ok && f.position.market_value > 1e-14 ? income / f.position.market_value : 0.0;
}

// The bond's own credit spread and carry effects, from its own Campisi split.
bool campisiOwnCreditAndCarry(CampisiBondFigures& f, std::pair<double, double>& v, std::string& e) {
    return f.ownCreditAndCarry.get(
        [&f] {
            const std::vector<MetricResult> own = f.position.adapter->calculateCampisiAttribution();
            // A missing record counts as a zero effect, not as a failure. Credit takes the first
            // unbucketed record and carry the last, so the order of the adapter's list matters
            // when it holds several of the same metric.
            const MetricResult* credit = campisiFirstRecord(own, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, true, false);
            const MetricResult* carry = campisiFirstRecord(own, Metric::CARRY_EFFECT_PORTFOLIO, true, true);
            return std::make_pair(credit ? credit->value : 0.0, carry ? carry->value : 0.0);
        },
        v, e);
}

// What every step of the portfolio split reads, made once: the positions' figures, the benchmark
// (with its proxy), the benchmark's average move and the two returns.
struct CampisiPortfolio {
    // Members are initialised in their declaration order, not in the order of this list: curves
    // reads S0 and S1, so it must stay declared after them. The constructor only sets up the
    // inputs; tenorChanges, dy and the returns are filled in by campisiPortfolio.
    CampisiPortfolio(const std::vector<BondPosition>& positions, const std::vector<BondBenchmarkPosition>& benchmark,
                     const CampisiMarketDataSnapshot& s, const CampisiMarketDataSnapshot& e,
                     const std::vector<std::string>& tenors, double total)
        : start(s), end(e), keyTenors(tenors), M(total), S0(s.benchmark_curve), S1(e.benchmark_curve), curves(S0 && S1),
          n(tenors.size()), B(benchmark) {
        figures.reserve(positions.size());
        for (const BondPosition& p : positions) figures.emplace_back(p, S0, S1);
    }

    // The snapshots and the tenors are held by reference and must outlive this object.
    const CampisiMarketDataSnapshot& start;
    const CampisiMarketDataSnapshot& end;
    const std::vector<std::string>& keyTenors;
    double M;
    YieldCurvePtr S0, S1;
    // True only when both snapshots have a benchmark curve. Without it there is no proxy, no
    // curve-based return, no benchmark carry and no selection or allocation.
    bool curves;
    std::size_t n;
    std::vector<CampisiBondFigures> figures;
    CampisiSkips skips;
    std::vector<std::pair<std::string, double>> tenorChanges;
    // The plain average of the tenor changes, taken as the parallel move; it stays 0 when there
    // are no changes.
    double dy = 0.0;
    // A copy, since the proxy may be appended to it without touching the caller's benchmark.
    std::vector<BondBenchmarkPosition> B;
    double Rp = 0.0, Rb = 0.0, excess = 0.0, Db = 0.0;
};

// The excess effects as the steps make them, for the residual.
struct CampisiExcess {
    // Each step writes its own fields, and the residual step reads all six, so it must run last; a
    // field not yet written would count as a zero effect.
    double rate = 0.0, shape = 0.0, credit = 0.0, carry = 0.0, selection = 0.0, allocation = 0.0;
};

// Benchmark: the caller's, or a treasury proxy carrying the portfolio's duration on S0.
void campisiBenchmark(CampisiPortfolio& in) {
    // A benchmark from the caller is used as it stands. With neither a benchmark nor both curves,
    // B stays empty and the sums over it are 0.
    if (!in.B.empty() || !in.curves) return;
    double D = 0.0;
    if (in.M > 0.0) {
        for (CampisiBondFigures& f : in.figures) {
            // Only fixed-rate bonds add duration, while the weights still divide by the value of
            // all positions. With half the value in fixed-rate bonds of duration 6, D is 3.
            if (!f.fixed) continue;
            double md = 0.0;
            std::string error;
            if (campisiDurationStart(f, md, error))
                D += campisiWeight(f, in.M) * md;
            else
                in.skips.add("benchmark proxy duration", f, error);
        }
    }
    BondBenchmarkPosition proxy;
    proxy.name = "SYNTH_TREASURY_PROXY";
    proxy.weight = 1.0;
    proxy.duration = D;
    proxy.spread_duration = 0.0;
    // Needs dy, so the tenor changes must be averaged before this runs. With D = 5 and dy = 0.002
    // the proxy returns -0.01. Its spread duration of 0 keeps the benchmark credit effect at 0.
    proxy.return_rate = -D * in.dy;
    proxy.key_rate_durations = placeDurationOnKeyTenors(D, in.keyTenors);
    in.B.push_back(proxy);
}

// Sums weight times return per bond. An observed price pair is preferred, and pricing on the two
// benchmark curves is the fallback. The sum is 0 without both curves, even if observed prices
// exist.
double campisiPortfolioReturn(CampisiPortfolio& in) {
    double Rp = 0.0;
    if (!(in.M > 0.0 && in.curves)) return Rp;
    for (CampisiBondFigures& f : in.figures) {
        if (!f.position.adapter || !f.bond) continue;
        double c = 0.0, P0 = 0.0, P1 = 0.0;
        std::string error;
        // Prices given by the caller were put into this memo beforehand, in which case the
        // valuation metrics are not requested. A missing record gives 0, which leads to the
        // fallback below.
        const bool valued = f.dirtyPrice.get(
            [&f] {
                const std::vector<MetricResult> v = f.position.adapter->calculateValuationMetrics();
                const MetricResult* r = campisiFirstRecord(v, Metric::DIRTY_PRICE, false, false);
                return r ? r->value : 0.0;
            },
            c, error);
        if (!valued) {
            in.skips.add("portfolio return", f, error);
            continue;
        }
        const double u = f.position.adapter->getPreviousDirtyPrice();
        double r = 0.0;
        // With a previous price of 98 and a current one of 99.47 the return is 1.47/98 = 0.015.
        // The coupon is not added on this branch.
        if (u > 0.0 && c > 0.0) {
            r = (c - u) / u;
        } else {
            if (!campisiPriceStart(f, P0, error) || !campisiPriceEnd(f, P1, error)) {
                in.skips.add("portfolio return", f, error);
                continue;
            }
            // A start price of practically zero cannot serve as a divisor, so the bond adds
            // nothing to the return.
            if (std::fabs(P0) < 1e-14) continue;
            // Prices on the curves need the coupon added separately: 100 to 101 with a coupon
            // return of 0.01 gives 0.02.
            r = (P1 - P0) / P0 + campisiCouponReturn(f);
        }
        Rp += campisiWeight(f, in.M) * r;
    }
    return Rp;
}

// The inputs, in the order the split has always read the bonds (a bond's figure is asked for once).
std::unique_ptr<CampisiPortfolio>
campisiPortfolio(const std::vector<BondPosition>& positions, const std::vector<BondBenchmarkPosition>& benchmark,
                 const CampisiMarketDataSnapshot& start, const CampisiMarketDataSnapshot& end,
                 const std::vector<std::string>& keyTenors, const std::vector<double>* dirtyPrices, double M) {
    auto in = std::make_unique<CampisiPortfolio>(positions, benchmark, start, end, keyTenors, M);
    if (dirtyPrices) {
        // Checked before the loop below indexes the prices by position; a mismatch is thrown to
        // the caller and no records are returned.
        if (dirtyPrices->size() != positions.size())
            throw std::invalid_argument("Campisi attribution: dirtyPrices needs one entry per position");
        // A given price of zero or less still counts as known, but sends the bond to the
        // curve-based return.
        for (std::size_t i = 0; i < in->figures.size(); ++i) in->figures[i].dirtyPrice.set((*dirtyPrices)[i]);
    }
    // Runs outside any memo, so an exception for one tenor ends the whole attribution instead of
    // becoming a skip.
    in->tenorChanges = campisiTenorChanges(in->S0, in->S1, keyTenors);
    if (!in->tenorChanges.empty()) {
        // Every tenor counts the same whatever its length: changes of 0.001, 0.002 and 0.006 give
        // dy = 0.003.
        for (const auto& c : in->tenorChanges) in->dy += c.second;
        in->dy /= static_cast<double>(in->tenorChanges.size());
    }
    // The order from here on matters: the proxy needs dy, and Rb and Db need the proxy already in
    // B.
    campisiBenchmark(*in);
    in->Rp = campisiPortfolioReturn(*in);
    for (const BondBenchmarkPosition& b : in->B) in->Rb += b.weight * b.return_rate;
    in->excess = in->Rp - in->Rb;
    // Benchmark weights are used as given and are not rescaled to add up to 1.
    for (const BondBenchmarkPosition& b : in->B) in->Db += b.weight * b.duration;
    return in;
}

// The effect of the parallel move, minus duration times dy, for each side. With Dp = 6, Db = 5 and
// dy = 0.001 the portfolio has -0.006, the benchmark -0.005 and the excess is -0.001.
void campisiRateLevel(CampisiPortfolio& in, CampisiExcess& x, Figures& out) {
    double Dp = 0.0;
    if (in.M > 0.0) {
        for (CampisiBondFigures& f : in.figures) {
            if (!f.fixed) continue;
            const YieldCurvePtr own = f.position.adapter->getValuationCurve();
            // A bond without a valuation curve adds no duration here and is not named as a skip.
            if (!own) continue;
            double md = 0.0;
            std::string error;
            if (f.durationOwn.get([&f, &own] { return f.fixed->MDuration(own); }, md, error))
                Dp += campisiWeight(f, in.M) * md;
            else
                in.skips.add("rate level", f, error);
        }
    }
    const double rateP = -Dp * in.dy, rateB = -in.Db * in.dy;
    x.rate = rateP - rateB;
    campisiFigures(out, in.skips, {rateP, rateB, x.rate}, 0);
}

// The tenor changes beyond the parallel move, on key-rate durations.
void campisiCurveShape(CampisiPortfolio& in, CampisiExcess& x, Figures& out) {
    const std::size_t n = in.n;
    // Both vectors run parallel to keyTenors, one entry per tenor.
    std::vector<double> Kp(n, 0.0), Kb(n, 0.0);
    if (in.M > 0.0) {
        for (CampisiBondFigures& f : in.figures) {
            if (!f.position.adapter) continue;
            std::map<std::string, double> krd;
            std::string error;
            const bool ok = f.keyRateDurations.get(
                [&f] {
                    std::map<std::string, double> m;
                    // Records without a bucket value are passed over, so a total is not mistaken
                    // for a tenor. If a bucket appears twice, the later record wins.
                    for (const MetricResult& r : f.position.adapter->calculateKRDMetrics())
                        if (!r.bucket_spec.bucket_value.empty()) m[r.bucket_spec.bucket_value] = r.value;
                    return m;
                },
                krd, error);
            if (!ok) {
                in.skips.add("curve shape", f, error);
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                // Matched by exact text: a bucket counts only when it is spelled like the key
                // tenor, so "12M" does not meet "1Y".
                auto it = krd.find(in.keyTenors[i]);
                if (it != krd.end()) Kp[i] += campisiWeight(f, in.M) * it->second;
            }
        }
    }
    // Benchmark durations are matched by index, not by name, so they must follow the order of
    // keyTenors. A shorter list counts as zero for the rest, and entries beyond the tenors are
    // ignored.
    for (const BondBenchmarkPosition& b : in.B)
        for (std::size_t i = 0; i < n && i < b.key_rate_durations.size(); ++i)
            Kb[i] += b.weight * b.key_rate_durations[i];
    const std::map<std::string, double> delta(in.tenorChanges.begin(), in.tenorChanges.end());
    double shapeP = 0.0, shapeB = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        auto it = delta.find(in.keyTenors[i]);
        if (it == delta.end()) continue;
        // What is left of the tenor's change after the parallel move. With changes of 0.001 and
        // 0.003, dy is 0.002 and the rest is -0.001 and 0.001; durations of 2 and 3 then give
        // 0.002 - 0.003 = -0.001.
        const double e = it->second - in.dy;
        shapeP -= e * Kp[i];
        shapeB -= e * Kb[i];
    }
    x.shape = shapeP - shapeB;
    campisiFigures(out, in.skips, {shapeP, shapeB, x.shape}, 3);
}

// Credit spread and carry from each bond's own decomposition; the benchmark's credit effect on the
// spread changes of the positions' buckets, its carry the start curve's rate over the period.
void campisiCreditAndCarry(CampisiPortfolio& in, CampisiExcess& x, Figures& out) {
    double creditP = 0.0, carryP = 0.0;
    if (in.M > 0.0) {
        for (CampisiBondFigures& f : in.figures) {
            if (!f.position.adapter) continue;
            std::pair<double, double> own;
            std::string error;
            if (campisiOwnCreditAndCarry(f, own, error)) {
                creditP += campisiWeight(f, in.M) * own.first;
                carryP += campisiWeight(f, in.M) * own.second;
            } else {
                // One failed decomposition costs the bond both effects, so it is named under both
                // steps.
                in.skips.add("credit spread", f, error);
                in.skips.add("carry", f, error);
            }
        }
    }
    std::map<std::string, double> spreadChanges;
    for (const auto& s : in.start.credit_spreads) {
        auto it = in.end.credit_spreads.find(s.first);
        // A bucket found in only one snapshot has no change and is left out.
        if (it != in.end.credit_spreads.end()) spreadChanges[s.first] = it->second - s.second;
    }
    double spreadSum = 0.0, spreadWeight = 0.0;
    for (const CampisiBondFigures& f : in.figures) {
        auto it = spreadChanges.find(f.position.bucket_key);
        if (it == spreadChanges.end()) continue;
        spreadSum += campisiWeight(f, in.M) * it->second;
        spreadWeight += campisiWeight(f, in.M);
    }
    // The average change over the positions whose bucket has one. Weights of 0.6 and 0.2 with
    // changes of 0.001 and 0.002 sum to 0.001, and dividing by 0.8 gives 0.00125. If the covered
    // weight is zero or negative, the sum is used undivided.
    const double sBar = spreadWeight > 0.0 ? spreadSum / spreadWeight : spreadSum;
    double SDb = 0.0;
    for (const BondBenchmarkPosition& b : in.B) SDb += b.weight * b.spread_duration;
    const double creditB = -SDb * sBar;
    x.credit = creditP - creditB;
    double carryB = 0.0;
    if (in.curves && in.Db > 1e-14) {
        // The period is the distance between the two curves' reference dates, in years; if the end
        // date is not later than the start, the benchmark carry stays 0.
        const double T = static_cast<double>(in.S1->m_referenceDate - in.S0->m_referenceDate) / 365.25;
        if (T > 1e-10) {
            // Rounds the benchmark duration to whole years to choose the par rate's maturity: 4.6
            // gives 5. A par rate of 0.04 over a quarter of a year then gives a carry of 0.01.
            const int years = static_cast<int>(in.Db + 0.5);
            carryB = in.S0->ParRate(in.S0->m_referenceDate + Period(years, Years)) * T;
        }
    }
    x.carry = carryP - carryB;
    campisiFigures(out, in.skips, {creditP, creditB, x.credit, carryP, carryB, x.carry}, 6);
}

// Selection and allocation over equally weighted buckets, each benchmarked by its own duration.
void campisiSelectionAndAllocation(CampisiPortfolio& in, CampisiExcess& x, Figures& out) {
    struct Bucket {
        double value = 0.0, returns = 0.0, duration = 0.0;
    };
    std::map<std::string, Bucket> buckets;
    for (CampisiBondFigures& f : in.figures) {
        if (!in.curves || !(in.M > 0.0)) break; // no buckets, no selection nor allocation
        if (!f.fixed) continue;
        double P0 = 0.0, P1 = 0.0, md = 0.0;
        std::string error;
        // Reuses prices made for the portfolio return; a bond valued there from observed prices is
        // priced on the curves here for the first time.
        if (!campisiPriceStart(f, P0, error) || !campisiPriceEnd(f, P1, error)) {
            in.skips.add("selection and allocation", f, error);
            continue;
        }
        if (std::fabs(P0) < 1e-14) continue;
        const double priceReturn = (P1 - P0) / P0;
        const double coupon = campisiCouponReturn(f);
        if (!campisiDurationStart(f, md, error)) {
            in.skips.add("selection and allocation", f, error);
            continue;
        }
        // The key is replaced only for grouping: all positions without one share a single bucket.
        Bucket& b = buckets[f.position.bucket_key.empty() ? "UNKNOWN" : f.position.bucket_key];
        const double mv = f.position.market_value;
        b.value += mv;
        // Sums are weighted by market value and divided by the bucket's value below, which gives
        // the bucket's average return and duration.
        b.returns += (coupon + priceReturn) * mv;
        b.duration += md * mv;
    }
    if (!buckets.empty()) {
        // Each bucket gets the same benchmark weight, so four buckets have 0.25 each, however
        // large they are.
        const double wb = 1.0 / static_cast<double>(buckets.size());
        double RB = 0.0;
        std::map<std::string, double> benchReturn;
        // A separate first pass, because the allocation below compares each bucket with RB, which
        // is complete only after all buckets are in.
        for (const auto& b : buckets) {
            const double rb = b.second.value > 0.0 ? -(b.second.duration / b.second.value) * in.dy : 0.0;
            benchReturn[b.first] = rb;
            RB += rb * wb;
        }
        for (const auto& b : buckets) {
            // Divided by the full M, so the bucket weights add up to less than 1 when bonds of
            // positive value were left out.
            const double wp = b.second.value / in.M;
            const double rp = b.second.value > 0.0 ? b.second.returns / b.second.value : 0.0;
            const double rb = benchReturn[b.first];
            // With two buckets, rp = 0.01 and rb = -0.002 add 0.012*0.5 = 0.006 to selection. A
            // portfolio weight of 0.7 against 0.5, with rb 0.001 above RB, adds 0.0002 to
            // allocation.
            x.selection += (rp - rb) * wb;
            x.allocation += (wp - wb) * (rb - RB);
        }
    }
    campisiFigures(out, in.skips, {x.selection, x.allocation}, 12);
}

void campisiResidualAndReturns(CampisiPortfolio& in, CampisiExcess& x, Figures& out) {
    // Whatever the six effects do not explain, so that effects and residual add up to the excess
    // return. An excess of 0.004 with effects of 0.0035 leaves 0.0005.
    const double residual = in.excess - (x.rate + x.shape + x.credit + x.carry + x.selection + x.allocation);
    campisiFigures(out, in.skips, {residual, in.Rp, in.Rb, in.excess}, 14);
}

// A failure of any step is the caller's: the bonds' own failures are already the skips.
std::vector<MetricResult> campisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                      const std::vector<BondBenchmarkPosition>& benchmark,
                                                      const CampisiMarketDataSnapshot& start,
                                                      const CampisiMarketDataSnapshot& end,
                                                      const std::vector<std::string>& keyTenors,
                                                      const std::vector<double>* dirtyPrices) {
    if (positions.empty()) return {};
    double M = 0.0;
    for (const BondPosition& p : positions) M += p.market_value;
    // Weights are shares of M: with no total value there is no portfolio to split.
    if (M == 0.0) return {};
    std::vector<MetricResult> out;
    Figures figures(out);
    // Reached by a NaN as well, since NaN does not equal 0. All 18 records are still returned,
    // each marked as failed, so the caller gets the full set of rows.
    if (!std::isfinite(M)) {
        for (const auto& row : kCampisiRows)
            figures.add(makeCampisiRecord(row.first, std::numeric_limits<double>::quiet_NaN(), row.second),
                        [] { return FigureValue::failed("the positions' total market value is not finite"); });
        return out;
    }
    const std::unique_ptr<CampisiPortfolio> in =
        campisiPortfolio(positions, benchmark, start, end, keyTenors, dirtyPrices, M);
    CampisiExcess x;
    figures.reserve(18);
    // The call order fixes the order of the records in out, and the residual must come last
    // because it reads what the other steps left in x.
    campisiRateLevel(*in, x, figures);
    campisiCurveShape(*in, x, figures);
    campisiCreditAndCarry(*in, x, figures);
    campisiSelectionAndAllocation(*in, x, figures);
    campisiResidualAndReturns(*in, x, figures);
    return out;
}

} // namespace

// Without given prices, each bond's dirty price is asked from its adapter's valuation metrics.
std::vector<MetricResult> calculateCampisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                               const std::vector<BondBenchmarkPosition>& benchmark,
                                                               const CampisiMarketDataSnapshot& start,
                                                               const CampisiMarketDataSnapshot& end,
                                                               const std::vector<std::string>& keyTenors) {
    return campisiPortfolioAttribution(positions, benchmark, start, end, keyTenors, nullptr);
}

// Takes one dirty price per position, in the order of positions. A different count throws
// std::invalid_argument, unless the call already ended on empty positions or a zero or non-finite
// total value.
std::vector<MetricResult> calculateCampisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                               const std::vector<BondBenchmarkPosition>& benchmark,
                                                               const CampisiMarketDataSnapshot& start,
                                                               const CampisiMarketDataSnapshot& end,
                                                               const std::vector<std::string>& keyTenors,
                                                               const std::vector<double>& dirtyPrices) {
    return campisiPortfolioAttribution(positions, benchmark, start, end, keyTenors, &dirtyPrices);
}

} // namespace metrics
} // namespace kez
