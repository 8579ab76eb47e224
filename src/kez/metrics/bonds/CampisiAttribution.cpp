// The Campisi decomposition of a bond portfolio's return against a benchmark. Every per-bond figure
// goes through one memo per position, so a bond's metric lists, prices and durations are asked for
// once per call however many steps read them, and a figure that failed fails again from the memo
// instead of being recomputed.
#include "kez/metrics/bonds/CampisiAttribution.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"
#include "kez/time/Period.hpp"

#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

std::vector<MetricResult>
CampisiAttributionCalculator::calculateBondAttribution(const boost::shared_ptr<BondAdapter>& bond,
                                                       const CampisiMarketDataSnapshot&,
                                                       const CampisiMarketDataSnapshot&,
                                                       const boost::shared_ptr<YieldCurve>&) {
    if (!bond) return {};
    return bond->calculateCampisiAttribution();
}

SimplifiedAttributionResult CampisiAttributionCalculator::summarizeToSimpleFramework(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    return UnifiedAttributionCalculator::summarizeToSimpleFramework(records, ProductType::CASH_RATES, instrumentId);
}

std::vector<double> placeDurationOnKeyTenors(double D, const std::vector<std::string>& keyTenors) {
    const int n = static_cast<int>(keyTenors.size());
    std::vector<double> entries(keyTenors.size(), 0.0);
    if (!(D > 0.0) || n == 0) return entries;
    std::vector<double> t(keyTenors.size());
    for (int i = 0; i < n; ++i) t[i] = tenorToYears(keyTenors[i]);
    int lo = -1, hi = -1;
    for (int i = 0; i < n; ++i) {
        if (t[i] <= D) lo = i;
        if (hi < 0 && t[i] >= D) hi = i;
    }
    if (lo < 0) lo = hi < 0 ? 0 : hi;
    if (hi < 0) hi = lo;
    if (lo == hi) {
        entries[lo] = D;
        return entries;
    }
    const double tL = t[lo], tH = t[hi];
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
            done_ = true;
            try {
                value_ = compute();
                ok_ = true;
            } catch (...) { // with the bond base's "not implemented" answers, which are bare texts
                error_ = currentExceptionText();
            }
        }
        if (ok_) value = value_;
        else error = error_;
        return ok_;
    }

    // A figure the caller already holds.
    void set(const T& value) {
        done_ = ok_ = true;
        value_ = value;
    }

private:
    bool done_ = false;
    bool ok_ = false;
    T value_{};
    std::string error_;
};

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
            fixed = dynamic_cast<FixedRateBond*>(bond.get());
        }
    }

    const BondPosition& position;
    YieldCurvePtr start, end;
    boost::shared_ptr<Bond> bond;
    FixedRateBond* fixed = nullptr;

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
    void add(const std::string& step, const CampisiBondFigures& f, const std::string& error) {
        std::string& d = detail_[step];
        d += (d.empty() ? "" : "; ") + f.name() + " (" + error + ")";
    }
    void mark(std::vector<MetricResult>& records, std::initializer_list<std::pair<const char*, std::set<Metric>>> steps) const {
        std::string all;
        for (const auto& s : steps) {
            auto it = detail_.find(s.first);
            if (it == detail_.end()) continue;
            const std::string text = std::string(s.first) + " leaves out " + it->second;
            all += (all.empty() ? "" : " | ") + text;
            for (MetricResult& r : records)
                if (s.second.count(r.metric_)) appendDetail(r, text);
        }
        if (all.empty()) return;
        for (MetricResult& r : records)
            if (r.metric_ == Metric::RESIDUAL_EFFECT) appendDetail(r, all);
    }

private:
    static void appendDetail(MetricResult& r, const std::string& text) {
        const std::string detail = r.provenance_detail.empty() ? text : r.provenance_detail + " | " + text;
        setProvenance(r, MetricProvenance::DEGRADED, detail);
    }
    std::map<std::string, std::string> detail_;
};

// Changes of the benchmark par rate per key tenor (text, change), left out when the tenor or the
// evaluation fails.
std::vector<std::pair<std::string, double>> campisiTenorChanges(const YieldCurvePtr& s0, const YieldCurvePtr& s1,
                                                                const std::vector<std::string>& keyTenors) {
    std::vector<std::pair<std::string, double>> changes;
    if (!s0 || !s1) return changes;
    const Date d0 = s0->m_referenceDate;
    for (const std::string& tenor : keyTenors) {
        // A tenor that cannot be read or priced is an error naming it, never a rate change left out.
        const Period p(tenor);
        const Date d = d0.Advance(p.length(), p.units());
        changes.emplace_back(tenor, s1->ParRate(d) - s0->ParRate(d));
    }
    return changes;
}

MetricResult makeCampisiRecord(Metric metric, double value, const std::string& description) {
    return makePortfolioMetricResult(
        metric, value, description, "fraction",
        MetricRecordSpec().currency(kDefaultCurrency).riskClass("RATES").measureCurrency(kDefaultCurrency));
}

// The 18 records in their reporting order, from the figures in that order.
std::vector<MetricResult> makeCampisiRecords(const std::vector<double>& values) {
    static const std::pair<Metric, const char*> rows[] = {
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
    std::vector<MetricResult> out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out.push_back(makeCampisiRecord(rows[i].first, values[i], rows[i].second));
    return out;
}

} // namespace

namespace {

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
    if (!std::isfinite(M)) {
        std::vector<MetricResult> out = makeCampisiRecords(std::vector<double>(18, 0.0));
        for (MetricResult& r : out)
            setProvenance(r, MetricProvenance::ERROR_FALLBACK, "the positions' total market value is not finite");
        return out;
    }

    const YieldCurvePtr S0 = start.benchmark_curve, S1 = end.benchmark_curve;
    const bool curves = S0 && S1;
    const std::size_t n = keyTenors.size();
    std::vector<CampisiBondFigures> figures;
    figures.reserve(positions.size());
    for (const BondPosition& p : positions) figures.emplace_back(p, S0, S1);
    if (dirtyPrices) {
        if (dirtyPrices->size() != positions.size())
            throw std::invalid_argument("Campisi attribution: dirtyPrices needs one entry per position");
        for (std::size_t i = 0; i < figures.size(); ++i) figures[i].dirtyPrice.set((*dirtyPrices)[i]);
    }
    CampisiSkips skips;

    const auto weight = [M](const CampisiBondFigures& f) { return f.position.market_value / M; };
    const auto durationStart = [](CampisiBondFigures& f, double& v, std::string& e) {
        return f.durationStart.get([&f] { return f.fixed->MDuration(f.start); }, v, e);
    };
    const auto priceStart = [](CampisiBondFigures& f, double& v, std::string& e) {
        return f.priceStart.get([&f] { return f.bond->Price(f.start); }, v, e);
    };
    const auto priceEnd = [](CampisiBondFigures& f, double& v, std::string& e) {
        return f.priceEnd.get([&f] { return f.bond->Price(f.end); }, v, e);
    };
    // Coupon income over the market value; 0 without a record or when the carry list fails.
    const auto couponReturn = [](CampisiBondFigures& f) {
        double income = 0.0;
        std::string ignored;
        const bool ok = f.couponIncome.get(
            [&f] {
                const std::vector<MetricResult> carry = f.position.adapter->calculateCarryMetrics();
                const MetricResult* r = campisiFirstRecord(carry, Metric::COUPON_INCOME, true, false);
                return r ? r->value : 0.0;
            },
            income, ignored);
        return ok && f.position.market_value > 1e-14 ? income / f.position.market_value : 0.0;
    };
    const auto ownCampisi = [](CampisiBondFigures& f, std::pair<double, double>& v, std::string& e) {
        return f.ownCreditAndCarry.get(
            [&f] {
                const std::vector<MetricResult> own = f.position.adapter->calculateCampisiAttribution();
                const MetricResult* credit =
                    campisiFirstRecord(own, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, true, false);
                const MetricResult* carry = campisiFirstRecord(own, Metric::CARRY_EFFECT_PORTFOLIO, true, true);
                return std::make_pair(credit ? credit->value : 0.0, carry ? carry->value : 0.0);
            },
            v, e);
    };

    const std::vector<std::pair<std::string, double>> tenorChanges = campisiTenorChanges(S0, S1, keyTenors);
    double dy = 0.0;
    if (!tenorChanges.empty()) {
        for (const auto& c : tenorChanges) dy += c.second;
        dy /= static_cast<double>(tenorChanges.size());
    }

    // Benchmark: the caller's, or a treasury proxy carrying the portfolio's duration on S0.
    std::vector<BondBenchmarkPosition> B = benchmark;
    if (B.empty() && curves) {
        double D = 0.0;
        if (M > 0.0) {
            for (CampisiBondFigures& f : figures) {
                if (!f.fixed) continue;
                double md = 0.0;
                std::string error;
                if (durationStart(f, md, error)) D += weight(f) * md;
                else skips.add("benchmark proxy duration", f, error);
            }
        }
        BondBenchmarkPosition proxy;
        proxy.name = "SYNTH_TREASURY_PROXY";
        proxy.weight = 1.0;
        proxy.duration = D;
        proxy.spread_duration = 0.0;
        proxy.return_rate = -D * dy;
        proxy.key_rate_durations = placeDurationOnKeyTenors(D, keyTenors);
        B.push_back(proxy);
    }

    // Portfolio return.
    double Rp = 0.0;
    if (M > 0.0 && curves) {
        for (CampisiBondFigures& f : figures) {
            if (!f.position.adapter || !f.bond) continue;
            double c = 0.0, P0 = 0.0, P1 = 0.0;
            std::string error;
            const bool valued = f.dirtyPrice.get(
                [&f] {
                    const std::vector<MetricResult> v = f.position.adapter->calculateValuationMetrics();
                    const MetricResult* r = campisiFirstRecord(v, Metric::DIRTY_PRICE, false, false);
                    return r ? r->value : 0.0;
                },
                c, error);
            if (!valued) {
                skips.add("portfolio return", f, error);
                continue;
            }
            const double u = f.position.adapter->getPreviousDirtyPrice();
            double r = 0.0;
            if (u > 0.0 && c > 0.0) {
                r = (c - u) / u;
            } else {
                if (!priceStart(f, P0, error) || !priceEnd(f, P1, error)) {
                    skips.add("portfolio return", f, error);
                    continue;
                }
                if (std::fabs(P0) < 1e-14) continue;
                r = (P1 - P0) / P0 + couponReturn(f);
            }
            Rp += weight(f) * r;
        }
    }

    double Rb = 0.0;
    for (const BondBenchmarkPosition& b : B) Rb += b.weight * b.return_rate;
    const double excess = Rp - Rb;

    // Rate level.
    double Dp = 0.0;
    if (M > 0.0) {
        for (CampisiBondFigures& f : figures) {
            if (!f.fixed) continue;
            const YieldCurvePtr own = f.position.adapter->getValuationCurve();
            if (!own) continue;
            double md = 0.0;
            std::string error;
            if (f.durationOwn.get([&f, &own] { return f.fixed->MDuration(own); }, md, error)) Dp += weight(f) * md;
            else skips.add("rate level", f, error);
        }
    }
    double Db = 0.0;
    for (const BondBenchmarkPosition& b : B) Db += b.weight * b.duration;
    const double rateP = -Dp * dy, rateB = -Db * dy, rateX = rateP - rateB;

    // Curve shape: the tenor changes beyond the parallel move, on key-rate durations.
    std::vector<double> Kp(n, 0.0), Kb(n, 0.0);
    if (M > 0.0) {
        for (CampisiBondFigures& f : figures) {
            if (!f.position.adapter) continue;
            std::map<std::string, double> krd;
            std::string error;
            const bool ok = f.keyRateDurations.get(
                [&f] {
                    std::map<std::string, double> m;
                    for (const MetricResult& r : f.position.adapter->calculateKRDMetrics())
                        if (!r.bucket_spec.bucket_value.empty()) m[r.bucket_spec.bucket_value] = r.value;
                    return m;
                },
                krd, error);
            if (!ok) {
                skips.add("curve shape", f, error);
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                auto it = krd.find(keyTenors[i]);
                if (it != krd.end()) Kp[i] += weight(f) * it->second;
            }
        }
    }
    for (const BondBenchmarkPosition& b : B)
        for (std::size_t i = 0; i < n && i < b.key_rate_durations.size(); ++i)
            Kb[i] += b.weight * b.key_rate_durations[i];
    const std::map<std::string, double> delta(tenorChanges.begin(), tenorChanges.end());
    double shapeP = 0.0, shapeB = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        auto it = delta.find(keyTenors[i]);
        if (it == delta.end()) continue;
        const double e = it->second - dy;
        shapeP -= e * Kp[i];
        shapeB -= e * Kb[i];
    }
    const double shapeX = shapeP - shapeB;

    // Credit spread and carry from each bond's own decomposition.
    double creditP = 0.0, carryP = 0.0;
    if (M > 0.0) {
        for (CampisiBondFigures& f : figures) {
            if (!f.position.adapter) continue;
            std::pair<double, double> own;
            std::string error;
            if (ownCampisi(f, own, error)) {
                creditP += weight(f) * own.first;
                carryP += weight(f) * own.second;
            } else {
                skips.add("credit spread", f, error);
                skips.add("carry", f, error);
            }
        }
    }
    std::map<std::string, double> spreadChanges;
    for (const auto& s : start.credit_spreads) {
        auto it = end.credit_spreads.find(s.first);
        if (it != end.credit_spreads.end()) spreadChanges[s.first] = it->second - s.second;
    }
    double spreadSum = 0.0, spreadWeight = 0.0;
    for (const CampisiBondFigures& f : figures) {
        auto it = spreadChanges.find(f.position.bucket_key);
        if (it == spreadChanges.end()) continue;
        spreadSum += weight(f) * it->second;
        spreadWeight += weight(f);
    }
    const double sBar = spreadWeight > 0.0 ? spreadSum / spreadWeight : spreadSum;
    double SDb = 0.0;
    for (const BondBenchmarkPosition& b : B) SDb += b.weight * b.spread_duration;
    const double creditB = -SDb * sBar, creditX = creditP - creditB;

    double carryB = 0.0;
    if (curves && Db > 1e-14) {
        const double T = static_cast<double>(S1->m_referenceDate - S0->m_referenceDate) / 365.25;
        if (T > 1e-10) {
            const int years = static_cast<int>(Db + 0.5);
            carryB = S0->ParRate(S0->m_referenceDate + Period(years, Years)) * T;
        }
    }
    const double carryX = carryP - carryB;

    // Selection and allocation over equally weighted buckets, each benchmarked by its own duration.
    double selection = 0.0, allocation = 0.0;
    if (curves && M > 0.0) {
        struct Bucket {
            double value = 0.0, returns = 0.0, duration = 0.0;
        };
        std::map<std::string, Bucket> buckets;
        for (CampisiBondFigures& f : figures) {
            if (!f.fixed) continue;
            double P0 = 0.0, P1 = 0.0, md = 0.0;
            std::string error;
            if (!priceStart(f, P0, error) || !priceEnd(f, P1, error)) {
                skips.add("selection and allocation", f, error);
                continue;
            }
            if (std::fabs(P0) < 1e-14) continue;
            const double priceReturn = (P1 - P0) / P0;
            const double coupon = couponReturn(f);
            if (!durationStart(f, md, error)) {
                skips.add("selection and allocation", f, error);
                continue;
            }
            Bucket& b = buckets[f.position.bucket_key.empty() ? "UNKNOWN" : f.position.bucket_key];
            const double mv = f.position.market_value;
            b.value += mv;
            b.returns += (coupon + priceReturn) * mv;
            b.duration += md * mv;
        }
        if (!buckets.empty()) {
            const double wb = 1.0 / static_cast<double>(buckets.size());
            double RB = 0.0;
            std::map<std::string, double> benchReturn;
            for (const auto& b : buckets) {
                const double rb = b.second.value > 0.0 ? -(b.second.duration / b.second.value) * dy : 0.0;
                benchReturn[b.first] = rb;
                RB += rb * wb;
            }
            for (const auto& b : buckets) {
                const double wp = b.second.value / M;
                const double rp = b.second.value > 0.0 ? b.second.returns / b.second.value : 0.0;
                const double rb = benchReturn[b.first];
                selection += (rp - rb) * wb;
                allocation += (wp - wb) * (rb - RB);
            }
        }
    }

    const double residual = excess - (rateX + shapeX + creditX + carryX + selection + allocation);

    std::vector<MetricResult> out =
        makeCampisiRecords({rateP, rateB, rateX, shapeP, shapeB, shapeX, creditP, creditB, creditX, carryP, carryB,
                            carryX, selection, allocation, residual, Rp, Rb, excess});
    using M_ = Metric;
    skips.mark(out, {
                        {"benchmark proxy duration",
                         {M_::RATE_LEVEL_EFFECT_BENCHMARK, M_::RATE_LEVEL_EFFECT_EXCESS,
                          M_::CURVE_SHAPE_EFFECT_BENCHMARK, M_::CURVE_SHAPE_EFFECT_EXCESS,
                          M_::CARRY_EFFECT_BENCHMARK, M_::CARRY_EFFECT_EXCESS, M_::BENCHMARK_RETURN,
                          M_::EXCESS_RETURN}},
                        {"portfolio return", {M_::PORTFOLIO_RETURN, M_::EXCESS_RETURN}},
                        {"rate level", {M_::RATE_LEVEL_EFFECT_PORTFOLIO, M_::RATE_LEVEL_EFFECT_EXCESS}},
                        {"curve shape", {M_::CURVE_SHAPE_EFFECT_PORTFOLIO, M_::CURVE_SHAPE_EFFECT_EXCESS}},
                        {"credit spread", {M_::CREDIT_SPREAD_EFFECT_PORTFOLIO, M_::CREDIT_SPREAD_EFFECT_EXCESS}},
                        {"carry", {M_::CARRY_EFFECT_PORTFOLIO, M_::CARRY_EFFECT_EXCESS}},
                        {"selection and allocation", {M_::SELECTION_EFFECT, M_::ALLOCATION_EFFECT}},
                    });
    return out;
}

} // namespace

std::vector<MetricResult> calculateCampisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                               const std::vector<BondBenchmarkPosition>& benchmark,
                                                               const CampisiMarketDataSnapshot& start,
                                                               const CampisiMarketDataSnapshot& end,
                                                               const std::vector<std::string>& keyTenors) {
    return campisiPortfolioAttribution(positions, benchmark, start, end, keyTenors, nullptr);
}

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
