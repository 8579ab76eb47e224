#include "kez/metrics/risk/ScenarioHorizonPricer.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace kez {
namespace metrics {

namespace {

// A slope is surely finite when the rise is at most this and the run at least kScenarioHorizonRun.
constexpr double kScenarioHorizonRise = 1e300;
constexpr double kScenarioHorizonRun = 1e-3;

// Scenarios side by side, two or four to a register. Each lane's operations are the scalar ones,
// rounded alike (no contraction into fused multiply-adds: no target here enables them).
typedef double ScenarioHorizonLane2 __attribute__((vector_size(16)));
typedef long long ScenarioHorizonMask2 __attribute__((vector_size(16)));
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KEZ_SCENARIO_HORIZON_WIDE 1
typedef double ScenarioHorizonLane4 __attribute__((vector_size(32)));
typedef long long ScenarioHorizonMask4 __attribute__((vector_size(32)));
#endif

} // namespace

// The pricing of a block, written once for each register width. Helpers take and give their
// vectors by reference, so that the wide form inlines them without a vector passed by value.
struct ScenarioHorizonKernel {
    using P = ScenarioHorizonPricer;

    template <class Lane, class Mask>
    static inline __attribute__((always_inline)) void factor(const P& p, const P::Factor& f, const Lane* y,
                                                             const Lane* slope, Mask& ok, Lane& out) {
        if (f.one) {
            out = Lane{} + 1.0;
            return;
        }
        Lane c;
        if (f.side < 0)
            c = y[0];
        else if (f.side > 0)
            c = y[p.pillars_ - 1];
        else if (f.onPillar)
            c = y[f.segment];
        else
            c = y[f.segment] + slope[f.segment] * f.dx;
        const Lane d = p.shift_ == 0.0 ? 1.0 + c * f.t : 1.0 + (c + p.shift_) * f.t;
        ok &= d > 0.0;
        out = 1.0 / d;
    }

    // Lanes w = 0 .. W - 1 price draws[from + w] (lanes past count repeat draws[from]); prices of
    // horizon j go to prices[stride j + from + w]. Returns the clean lanes, bit w for lane w.
    template <class Lane, class Mask>
    static inline __attribute__((always_inline)) unsigned block(const P& p, const std::vector<double>* draws, int from,
                                                                int count, double* prices, int stride) {
        constexpr int W = static_cast<int>(sizeof(Lane) / sizeof(double));
        const std::size_t m = p.components_, l = p.tenors_, off = p.offset_;
        Lane loadings[P::kMaxLoadings], y[P::kMaxTenors + 1], slope[P::kMaxTenors + 1];
        // PcaRateScenarios::scenarioRatesAtHorizons: a component's move at a tenor before the
        // horizon's scaling.
        const double* d[W];
        for (int w = 0; w < W; ++w) d[w] = draws[from + (w < count ? w : 0)].data();
        for (std::size_t k = 0; k < m; ++k) {
            // Built in registers: lanes stored one by one and read back as a vector stall the load.
            Lane z;
            if constexpr (W == 4)
                z = Lane{d[0][k], d[1][k], d[2][k], d[3][k]};
            else
                z = Lane{d[0][k], d[1][k]};
            const double* v = p.vectors_.data() + k * l;
            for (std::size_t i = 0; i < l; ++i) loadings[k * l + i] = v[i] * z;
        }
        const unsigned char same = P::kSame, later = P::kLater;
        // Draws no larger than the bound keep every pillar's rate where the checks pass: only the
        // rates the price reads are then needed.
        double largest = 0.0;
        for (int w = 0; w < count; ++w)
            for (std::size_t k = 0; k < m; ++k) largest = std::max(largest, std::fabs(draws[from + w][k]));
        const bool bounded = largest <= p.drawBound_;
        Mask clean = ~Mask{};
        for (std::size_t j = 0; j < p.roots_.size(); ++j) {
            const double root = p.roots_[j];
            Mask ok = ~Mask{};
            // The pillar values as ScenarioPillars::load holds them: the reference date's pillar,
            // when the curve adds one, takes the first rate.
            auto rateAt = [&](std::size_t i) {
                Lane s = Lane{} + 0.0;
                for (std::size_t k = 0; k < m; ++k) s += loadings[k * l + i] * root;
                y[i + off] = s + p.base_[i];
            };
            if (bounded) {
                for (std::size_t i : p.read_) rateAt(i);
            } else {
                for (std::size_t i = 0; i < l; ++i) rateAt(i);
            }
            if (off == 1) y[0] = y[1];
            if (!bounded) {
                // 1 + r t > 0 exactly when the rounded r t exceeds -1.
                for (std::size_t c = 0; c < p.checked_.size(); ++c)
                    ok &= y[p.checked_[c] + off] * p.checkedTimes_[c] > -1.0;
                for (std::size_t s : p.finiteRises_) {
                    const Lane rise = y[s + 1] - y[s];
                    ok &= (rise <= kScenarioHorizonRise) & (rise >= -kScenarioHorizonRise);
                }
            }
            for (std::size_t s : p.slopes_) slope[s] = (y[s + 1] - y[s]) / p.spacing_[s];
            for (std::size_t s : p.finiteSlopes_) ok &= (slope[s] <= DBL_MAX) & (slope[s] >= -DBL_MAX);

            // ScenarioFlowPricer::price; a quotient by exactly 1 is its dividend.
            Lane atReference, at, value = Lane{} + 0.0;
            factor(p, p.reference_, y, slope, ok, atReference);
            for (std::size_t f = 0; f < p.flows_.size(); ++f) {
                const unsigned char between = p.between_[f];
                if (between == same) {
                    value += p.amounts_[f] * (Lane{} + 1.0);
                    continue;
                }
                factor(p, p.flows_[f], y, slope, ok, at);
                if (between == later)
                    value += p.amounts_[f] * (p.reference_.one ? at : at / atReference);
                else
                    value += p.amounts_[f] * (atReference / at);
            }
            if (!p.settlement_.one) {
                factor(p, p.settlement_, y, slope, ok, at);
                value = value / at;
            }
            if (p.exCoupon_) {
                Lane between = Lane{} + 1.0;
                if (p.exBetween_ != same) {
                    Lane atSettlement, atEx;
                    factor(p, p.settlement_, y, slope, ok, atSettlement);
                    factor(p, p.exDate_, y, slope, ok, atEx);
                    between = p.exBetween_ == later ? atEx / atSettlement : atSettlement / atEx;
                }
                value -= between * p.exAmount_;
            }
            clean &= ok & (value <= DBL_MAX) & (value >= -DBL_MAX) & ((value > 1e-10) | (value < -1e-10));
            for (int w = 0; w < W; ++w)
                prices[static_cast<std::size_t>(stride) * j + static_cast<std::size_t>(from + w)] = value[w];
        }
        unsigned priced = 0u;
        for (int w = 0; w < W && w < count; ++w)
            if (clean[w]) priced |= 1u << w;
        return priced;
    }

    static unsigned narrow(const P& p, const std::vector<double>* draws, int count, double* prices) {
        unsigned priced = 0u;
        for (int from = 0; from < count; from += 2)
            priced |= block<ScenarioHorizonLane2, ScenarioHorizonMask2>(p, draws, from, count - from, prices, P::kLanes)
                      << from;
        return priced;
    }

#ifdef KEZ_SCENARIO_HORIZON_WIDE
    __attribute__((target("avx2"))) static unsigned wide(const P& p, const std::vector<double>* draws, int count,
                                                         double* prices) {
        return block<ScenarioHorizonLane4, ScenarioHorizonMask4>(p, draws, 0, count, prices, P::kLanes);
    }
#endif

    static unsigned price(const P& p, const std::vector<double>* draws, int count, double* prices) {
#ifdef KEZ_SCENARIO_HORIZON_WIDE
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) return wide(p, draws, count, prices);
#endif
        return narrow(p, draws, count, prices);
    }
};

ScenarioHorizonPricer::Factor ScenarioHorizonPricer::factorOf(double t, int side, std::size_t segment, double dx) {
    Factor f;
    f.t = t;
    f.dx = dx;
    f.side = side;
    f.segment = segment;
    f.one = t <= 0.0;
    f.onPillar = side == 0 && dx == 0.0;
    return f;
}

unsigned char ScenarioHorizonPricer::betweenOf(ScenarioFlowPricer::Between b) {
    switch (b) {
    case ScenarioFlowPricer::Between::Same: return kSame;
    case ScenarioFlowPricer::Between::Later: return kLater;
    default: return kEarlier;
    }
}

ScenarioHorizonPricer::ScenarioHorizonPricer(const PcaRateScenarios& scenarios,
                                             const PcaRateScenarios::ScenarioPlan& plan,
                                             const std::vector<double>& roots, const ScenarioPillars& pillars,
                                             const ScenarioFlowPricer& pricer) {
    const PCAConfig& pca = scenarios.pca();
    components_ = pca.pc_volatilities.size();
    tenors_ = plan.base.size();
    pillars_ = pillars.size();
    if (!pricer.usable() || components_ == 0 || tenors_ == 0 || pca.pc_vectors.size() < components_ ||
        components_ * tenors_ > kMaxLoadings || pillars_ > kMaxTenors + 1 || pillars_ < tenors_ ||
        pillars_ - tenors_ > 1)
        return;
    offset_ = pillars_ - tenors_;
    for (std::size_t k = 0; k < components_; ++k) {
        if (pca.pc_vectors[k].size() < tenors_) return;
        vectors_.insert(vectors_.end(), pca.pc_vectors[k].begin(), pca.pc_vectors[k].begin() + tenors_);
    }
    base_ = plan.base;
    roots_ = roots;
    for (std::size_t i = 0; i < pillars_; ++i) times_.push_back(pillars.time(i));
    spacing_.assign(pillars_, 0.0);
    for (std::size_t i = 0; i + 1 < pillars_; ++i) spacing_[i] = times_[i + 1] - times_[i];
    for (std::size_t i = 0; i < tenors_; ++i)
        if (times_[i + offset_] != 0.0) {
            checked_.push_back(i);
            checkedTimes_.push_back(times_[i + offset_]);
        }

    auto of = [&](const ScenarioFlowPricer::Point& p) { return factorOf(p.t, p.side, p.segment, p.dx); };
    reference_ = of(pricer.reference_);
    settlement_ = of(pricer.settlement_);
    exCoupon_ = pricer.exCoupon_;
    if (exCoupon_) {
        exDate_ = of(pricer.exDate_);
        exBetween_ = betweenOf(ScenarioFlowPricer::between(pricer.settlement_, pricer.exDate_));
    }
    exAmount_ = pricer.exAmount_;
    shift_ = pricer.shift_;
    amounts_ = pricer.amounts_;
    for (std::size_t f = 0; f < pricer.points_.size(); ++f) {
        flows_.push_back(of(pricer.points_[f]));
        between_.push_back(betweenOf(pricer.between_[f]));
    }

    // The factors a price reads, and through them the slopes it needs.
    std::vector<const Factor*> read = {&reference_, &settlement_};
    if (exCoupon_ && exBetween_ != kSame) read.push_back(&exDate_);
    for (std::size_t f = 0; f < flows_.size(); ++f)
        if (between_[f] != kSame) read.push_back(&flows_[f]);
    for (const Factor* f : read)
        if (!f->one && f->side == 0 && f->segment + 1 >= pillars_) return;
    for (const Factor* f : read)
        if (!f->one && f->side == 0 && !f->onPillar) slopes_.push_back(f->segment);
    std::sort(slopes_.begin(), slopes_.end());
    slopes_.erase(std::unique(slopes_.begin(), slopes_.end()), slopes_.end());
    std::vector<std::size_t> onPillar;
    for (const Factor* f : read)
        if (!f->one && f->onPillar) onPillar.push_back(f->segment);
    std::sort(onPillar.begin(), onPillar.end());
    onPillar.erase(std::unique(onPillar.begin(), onPillar.end()), onPillar.end());
    // A slope computed anyway, or of a short run, is checked as computed; the others by their rise.
    for (std::size_t s : onPillar) {
        if (!(spacing_[s] >= kScenarioHorizonRun) && !std::binary_search(slopes_.begin(), slopes_.end(), s))
            slopes_.insert(std::lower_bound(slopes_.begin(), slopes_.end(), s), s);
        (std::binary_search(slopes_.begin(), slopes_.end(), s) ? finiteSlopes_ : finiteRises_).push_back(s);
    }
    // The rates a price reads (tenor indices): the ends of each slope it computes, the pillar of
    // each flow on one, the first and last pillars.
    std::vector<std::size_t> pillarsRead;
    for (std::size_t s : slopes_) pillarsRead.insert(pillarsRead.end(), {s, s + 1});
    for (const Factor* f : read)
        if (!f->one) pillarsRead.push_back(f->side < 0 ? 0 : f->side > 0 ? pillars_ - 1 : f->segment);
    for (std::size_t q : pillarsRead) read_.push_back(q < offset_ ? 0 : q - offset_);
    std::sort(read_.begin(), read_.end());
    read_.erase(std::unique(read_.begin(), read_.end()), read_.end());
    // The largest draw for which no pillar's rate can fail its check, nor a rise be too large: the
    // moves at tenor i are at most root |z| sum_k |v_ki| (with a few roundings), kept within half
    // the room base_i + 1 / t_i, so that r t stays above -1 by half of 1 + base_i t_i (required to
    // be at least 1e-9, far above the roundings). 0 where the bound cannot be had.
    drawBound_ = 0.0;
    double bound = std::numeric_limits<double>::infinity(), largestRoot = 0.0;
    for (double r : roots_) {
        if (!(std::isfinite(r) && r >= 0.0)) bound = -1.0;
        largestRoot = std::max(largestRoot, r);
    }
    for (std::size_t i = 0; i < tenors_ && bound > 0.0; ++i) {
        const double b = base_[i], t = times_[i + offset_];
        double v = 0.0;
        for (std::size_t k = 0; k < components_; ++k) v += std::fabs(vectors_[k * tenors_ + i]);
        if (!(std::isfinite(b) && std::fabs(b) < 1e290 && std::isfinite(v) && t >= 0.0)) {
            bound = -1.0;
            break;
        }
        if (t == 0.0 || v == 0.0) {
            if (t > 0.0 && !(1.0 + b * t >= 1e-9)) bound = -1.0;
            continue;
        }
        const double room = b + 1.0 / t;
        if (!(room * t >= 1e-9 && room < 1e290)) {
            bound = -1.0;
            break;
        }
        if (largestRoot > 0.0) bound = std::min(bound, 0.5 * room / (largestRoot * v));
    }
    if (bound > 0.0) drawBound_ = std::min(bound, 1e100);
    usable_ = true;
}

unsigned ScenarioHorizonPricer::priceBlock(const std::vector<double>* draws, int count, double* prices) const {
    if (!usable_ || count < 1 || count > kLanes) return 0u;
    for (int w = 0; w < count; ++w)
        if (draws[w].size() != components_) return 0u;
    return ScenarioHorizonKernel::price(*this, draws, count, prices);
}

} // namespace metrics
} // namespace kez
#undef KEZ_SCENARIO_HORIZON_WIDE
