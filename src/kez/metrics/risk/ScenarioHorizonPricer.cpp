/*
 * Prices up to four scenarios at once on every horizon of a run, using vector registers. The
 * constructor copies the flow pricer's points into compact factors, flattens the component vectors
 * and works out which slopes are needed; priceBlock checks the draws and hands them to the kernel,
 * which picks a register width at run time. A block turns draws into tenor loadings once, then for
 * each horizon builds shocks, slopes, factors and a price per lane. The order of the arithmetic is
 * part of the contract, since regrouping a product or a sum could change the last bits.
 */
#include "kez/metrics/risk/ScenarioHorizonPricer.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace kez {
namespace metrics {

namespace {

// Scenarios side by side, two or four to a register. Each lane's operations are the scalar ones,
// rounded alike (no contraction into fused multiply-adds: no target here enables them).
typedef double ScenarioHorizonLane2 __attribute__((vector_size(16)));
// Comparing two double vectors gives a vector of 64-bit integers, -1 in a lane where the test
// holds and 0 where it fails, so masks of this type combine with & and |.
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

    // A lane whose denominator is not positive, or is NaN, loses its bit in ok, while the division
    // still runs for all lanes; a vector cannot leave early for one scenario. The onPillar branch
    // must not read slope, because the constructor lists no slope for such a factor and the entry
    // may be unset.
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
            c = y[p.tenors_ - 1];
        else if (f.onPillar)
            c = y[f.segment];
        else
            c = y[f.segment] + slope[f.segment] * f.dx;
        // ShockedYieldCurve::Denominator.
        const Lane d = f.inverseBase + c * f.t;
        ok &= d > 0.0;
        out = 1.0 / d;
    }

    // Lanes w = 0 .. W - 1 price draws[from + w] (lanes past count repeat draws[from]); prices of
    // horizon j go to prices[stride j + from + w]. Returns the clean lanes, bit w for lane w.
    template <class Lane, class Mask>
    static inline __attribute__((always_inline)) unsigned block(const P& p, const std::vector<double>* draws, int from,
                                                                int count, double* prices, int stride) {
        constexpr int W = static_cast<int>(sizeof(Lane) / sizeof(double));
        const std::size_t m = p.components_, l = p.tenors_;
        Lane loadings[P::kMaxLoadings], y[P::kMaxTenors], slope[P::kMaxTenors];
        // PcaRateScenarios::scenarioShocksAtHorizons: a component's move at a tenor before the
        // horizon's scaling.
        const double* d[W];
        // A short block fills its spare lanes with the first draw, so that they read valid memory.
        // The final loop stops at count and does not report them.
        for (int w = 0; w < W; ++w) d[w] = draws[from + (w < count ? w : 0)].data();
        for (std::size_t k = 0; k < m; ++k) {
            // Built in registers: lanes stored one by one and read back as a vector stall the load.
            Lane z;
            if constexpr (W == 4)
                z = Lane{d[0][k], d[1][k], d[2][k], d[3][k]};
            else
                z = Lane{d[0][k], d[1][k]};
            const double* v = p.vectors_.data() + k * l;
            // This product is shared by all horizons and is scaled by the root only later. Keeping
            // the grouping (v * z) * root preserves the rounding.
            for (std::size_t i = 0; i < l; ++i) loadings[k * l + i] = v[i] * z;
        }
        const unsigned char same = P::kSame, later = P::kLater;
        // clean gathers the result of all horizons while ok starts afresh for each. A scenario
        // that fails at one horizon is therefore reported as not priced at any of them.
        Mask clean = ~Mask{};
        for (std::size_t j = 0; j < p.roots_.size(); ++j) {
            const double root = p.roots_[j];
            Mask ok = ~Mask{};
            for (std::size_t i = 0; i < l; ++i) {
                Lane s = Lane{} + 0.0;
                for (std::size_t k = 0; k < m; ++k) s += loadings[k * l + i] * root;
                y[i] = s;
            }
            // Only the listed segments are filled; the rest of slope stays unset, and no factor
            // read below touches it.
            for (std::size_t s : p.slopes_) slope[s] = (y[s + 1] - y[s]) / p.spacing_[s];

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
            // The same test as isfinite and fabs(value) > 1e-10, spelled as comparisons that work
            // lane by lane. NaN fails each comparison, and an infinity fails one of the two
            // bounds.
            clean &= ok & (value <= DBL_MAX) & (value >= -DBL_MAX) & ((value > 1e-10) | (value < -1e-10));
            // All W lanes are stored, spare ones included, so prices needs room for kLanes entries
            // per horizon even when count is smaller.
            for (int w = 0; w < W; ++w)
                prices[static_cast<std::size_t>(stride) * j + static_cast<std::size_t>(from + w)] = value[w];
        }
        unsigned priced = 0u;
        for (int w = 0; w < W && w < count; ++w)
            if (clean[w]) priced |= 1u << w;
        return priced;
    }

    // With count 3 the first pass gives bits 0 and 1; the second has one scenario left, and its
    // bit 0 is shifted by from = 2 to become bit 2.
    static unsigned narrow(const P& p, const std::vector<double>* draws, int count, double* prices) {
        unsigned priced = 0u;
        for (int from = 0; from < count; from += 2)
            priced |= block<ScenarioHorizonLane2, ScenarioHorizonMask2>(p, draws, from, count - from, prices, P::kLanes)
                      << from;
        return priced;
    }

#ifdef KEZ_SCENARIO_HORIZON_WIDE
    // The target attribute allows AVX2 instructions in this function alone, and block is forced
    // inline so that it is compiled under the same setting. The processor must have been asked
    // before this is called.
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

ScenarioHorizonPricer::Factor ScenarioHorizonPricer::factorOf(const ScenarioFlowPricer::Point& p) {
    Factor f;
    f.t = p.t;
    f.dx = p.dx;
    f.inverseBase = p.inverseBase;
    f.side = p.side;
    f.segment = p.segment;
    // Mirrors the flow pricer's early return for t <= 0, so the kernel need not look at the time
    // again.
    f.one = p.t <= 0.0;
    f.onPillar = p.side == 0 && p.dx == 0.0;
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
    tenors_ = plan.knots.size();
    // A rate spread on the flows is priced by the flow pricer alone.
    if (!pricer.usable() || pricer.shift_ != 0.0 || components_ == 0 || tenors_ == 0 ||
        pca.pc_vectors.size() < components_ || components_ * tenors_ > kMaxLoadings || tenors_ > kMaxTenors ||
        pillars.size() != tenors_)
        return;
    // Rows are laid end to end and cut to tenors_ entries: with 10 tenors, component 2 at tenor 4
    // sits at index 24. Any return from this constructor before its end leaves usable_ false.
    for (std::size_t k = 0; k < components_; ++k) {
        if (pca.pc_vectors[k].size() < tenors_) return;
        vectors_.insert(vectors_.end(), pca.pc_vectors[k].begin(), pca.pc_vectors[k].begin() + tenors_);
    }
    roots_ = roots;
    spacing_.assign(tenors_, 0.0);
    for (std::size_t i = 0; i + 1 < tenors_; ++i) spacing_[i] = pillars.time(i + 1) - pillars.time(i);

    reference_ = factorOf(pricer.reference_);
    settlement_ = factorOf(pricer.settlement_);
    exCoupon_ = pricer.exCoupon_;
    if (exCoupon_) {
        exDate_ = factorOf(pricer.exDate_);
        // Measured from settlement, unlike the flows' entries, which are measured from the
        // reference date.
        exBetween_ = betweenOf(ScenarioFlowPricer::between(pricer.settlement_, pricer.exDate_));
    }
    exAmount_ = pricer.exAmount_;
    amounts_ = pricer.amounts_;
    for (std::size_t f = 0; f < pricer.points_.size(); ++f) {
        flows_.push_back(factorOf(pricer.points_[f]));
        between_.push_back(betweenOf(pricer.between_[f]));
    }

    // The factors a price reads, and through them the slopes it needs.
    std::vector<const Factor*> read = {&reference_, &settlement_};
    if (exCoupon_ && exBetween_ != kSame) read.push_back(&exDate_);
    // Pointers into flows_ are taken only now that it has its final size; growing it afterwards
    // could move the elements.
    for (std::size_t f = 0; f < flows_.size(); ++f)
        if (between_[f] != kSame) read.push_back(&flows_[f]);
    // Interpolation reads the knot after the segment's first one, so a segment without a right
    // neighbour makes the position unusable here.
    for (const Factor* f : read)
        if (!f->one && f->side == 0 && f->segment + 1 >= tenors_) return;
    for (const Factor* f : read)
        if (!f->one && f->side == 0 && !f->onPillar) slopes_.push_back(f->segment);
    std::sort(slopes_.begin(), slopes_.end());
    slopes_.erase(std::unique(slopes_.begin(), slopes_.end()), slopes_.end());
    usable_ = true;
}

// A return of 0 means that no scenario was priced, for refused arguments as well as failed lanes.
// The draw sizes are checked because the kernel reads components_ numbers from each draw without a
// bound of its own.
unsigned ScenarioHorizonPricer::priceBlock(const std::vector<double>* draws, int count, double* prices) const {
    if (!usable_ || count < 1 || count > kLanes) return 0u;
    for (int w = 0; w < count; ++w)
        if (draws[w].size() != components_) return 0u;
    return ScenarioHorizonKernel::price(*this, draws, count, prices);
}

} // namespace metrics
} // namespace kez
#undef KEZ_SCENARIO_HORIZON_WIDE
