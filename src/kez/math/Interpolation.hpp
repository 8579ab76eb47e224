#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/ObjectInterface.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/math/TrackedVector.hpp"

namespace kez {

// The hot evaluation helpers below are defined in this header so that callers reach them without
// a call; in a shared library built with default visibility the compiler would otherwise be free
// to call them through the procedure linkage table.
#ifndef KEZ_HOT_INLINE
#if defined(__GNUC__)
#define KEZ_HOT_INLINE inline __attribute__((always_inline))
#else
#define KEZ_HOT_INLINE inline
#endif
#endif

namespace detail {

// The bits of a double, so that a NaN compares equal to itself.
inline std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The spline tables of one interpolator, one per end condition (natural; clamped with the
// interpolator's end slopes), each built once for the nodes, values and slopes it was made from
// and replaced when they change. The tables live in a store that copies of the interpolator share
// until they differ: a copy starts with the store of what it copied, a table built by any of them
// serves all whose points it was built for (the key names contents, not objects), and one that
// finds a table of other points in a shared store moves to a store of its own first. Readers find
// a current table without a lock; a stale or missing one is made under the locks. A table replaced
// in a store used by one interpolator alone is kept until the next replacement, as is a store
// left: a replacement means the points changed, which no reader may overlap, so by then nobody
// can still hold what was before.
class SplineCache {
public:
    // Search tables hold the nodes and their index only, for the methods without a table.
    // Linear tables hold the nodes, values and slopes of one set of points, for linear evaluation.
    enum Kind { Natural = 0, Clamped = 1, Search = 2, Linear = 3 };
    struct Key {
        std::uint64_t xVersion, yVersion, leftBits, rightBits;
        KEZ_HOT_INLINE bool operator==(const Key& other) const {
            return xVersion == other.xVersion && yVersion == other.yVersion && leftBits == other.leftBits &&
                   rightBits == other.rightBits;
        }
    };

    // Nodes (and for a spline its values and second derivatives), with the key they were made
    // for and an index that finds the interval of a point in a comparison or two. The table keeps
    // its own copies, so an evaluation reads one consistent set of points. What a read inside the
    // nodes needs comes first, so that it shares a cache line with the key.
    struct Table {
        Key key;
        // x[0] and x[n-1] with two nodes or more, else NaN: the open range of the kept reads
        // (NaN too for a spline with an interval it refuses, so that those reads check it).
        double lo = std::numeric_limits<double>::quiet_NaN();
        double hi = std::numeric_limits<double>::quiet_NaN();
        double origin = 0.0;
        double scale = 0.0;
        std::size_t buckets = 1;
        // The nodes are so close to even steps that the step a point falls in on the even grid
        // from x[0] to x[n-1] is its interval or a neighbour (checked node by node when built),
        // so that two comparisons read side by side find it, with no index to read first.
        bool even = false;
        // No bucket holds more than one interior node, so that a point needs one comparison and
        // no branch: a search loop whose trip count changes from point to point mispredicts about
        // as often as it runs, which costs more than the rest of an evaluation.
        bool single = false;
        // Some interval is narrower than 1e-10, which a spline evaluation refuses.
        bool narrow = true;
        std::vector<double> x, y, y2;
        // Linear tables: slope[i] = (y[i+1] - y[i]) / (x[i+1] - x[i]), the quotient the linear
        // formula forms first, so that an evaluation from it has the formula's bits.
        std::vector<double> slope;
        // Spline tables: the cubic of interval i in powers of (v - x[i]), four coefficients from
        // poly[4 i], so that a point inside the nodes costs no division. It agrees with the
        // evaluation from second derivatives to rounding, not to the bit.
        std::vector<double> poly;
        void buildPolynomials();
        // first[b]: how many interior nodes lie in a bucket before b (unused for even nodes).
        std::vector<std::uint32_t> first;

        void buildIndex();
        // The index of another table of the same nodes, or a fresh one without it.
        void indexLike(const Table* sameNodes);

        // For x[0] <= v <= x[n-1]: the i in [0, n-2] with as many interior nodes at or below v
        // as i, which for ascending nodes is the interval [x[i], x[i+1]] that bisection finds
        // (a point on an interior node falls in the interval to its right).
        KEZ_HOT_INLINE std::size_t interval(double v) const {
            // Through a signed integer, which one instruction converts to: the position is
            // small and not negative.
            std::size_t b = static_cast<std::size_t>(static_cast<std::int64_t>((v - origin) * scale));
            if (b >= buckets) b = buckets - 1;
            const double* xs = x.data();
            if (even) return b - static_cast<std::size_t>(xs[b] > v) + static_cast<std::size_t>(xs[b + 1] <= v);
            if (single) {
                // What the loop below finds, in one comparison and no branch.
                const std::uint32_t* f = first.data() + b;
                return f[0] + static_cast<std::size_t>((f[1] > f[0]) & (xs[f[0] + 1] <= v));
            }
            const std::size_t from = first[b] + 1;
            const std::size_t to = first[b + 1] + 1;
            if (to - from > 8)
                return static_cast<std::size_t>(std::upper_bound(xs + from, xs + to, v) - xs) - 1;
            std::size_t j = from;
            while (j < to && xs[j] <= v) ++j;
            return j - 1;
        }

        // The spline of interpolate1d3Spline on the kept points: outside the nodes term for term,
        // inside from the kept polynomials.
        double evaluate(double xv, const char* badIntervalText) const {
            const std::size_t n = x.size();
            if (!(xv >= x[0] && xv <= x[n - 1])) return evaluateSpline(x, y, y2, xv, badIntervalText);
            return evaluateInside(xv, badIntervalText);
        }

        // The same for x[0] <= xv <= x[n-1].
        KEZ_HOT_INLINE double evaluateInside(double xv, const char* badIntervalText) const {
            if (narrow) {
                const std::size_t i = interval(xv);
                if (std::fabs(x[i + 1] - x[i]) < 1e-10) throw badIntervalText;
            }
            return evaluateWide(xv);
        }

        // The same where no interval is too narrow.
        KEZ_HOT_INLINE double evaluateWide(double xv) const {
            const std::size_t i = interval(xv);
            const double* c = poly.data() + 4 * i;
            const double d = xv - x[i];
            return c[0] + d * (c[1] + d * (c[2] + d * c[3]));
        }

        // Linear interpolation from a linear table, for x[0] <= xv <= x[n-1].
        KEZ_HOT_INLINE double linearInside(double xv) const {
            const std::size_t i = interval(xv);
            return y[i] + slope[i] * (xv - x[i]);
        }

        // The record of the interval of x[0] < v < x[n-1], as interval() finds it. On even nodes
        // a point's step is its interval but within rounding of a node, so the record of the step
        // is read at once and a branch that is nearly always predicted moves to a neighbour: the
        // reads of the record then need not wait for the comparisons with its ends.
        template <std::size_t Stride>
        KEZ_HOT_INLINE const double* record(double v) const {
            if (even) {
                std::size_t b = static_cast<std::size_t>(static_cast<std::int64_t>((v - origin) * scale));
                if (b >= buckets) b = buckets - 1;
                const double* r = records.data() + Stride * b;
                if (r[0] > v) return r - Stride;
                if (r[1] <= v) return r + Stride;
                return r;
            }
            return records.data() + Stride * interval(v);
        }

        // linearInside and evaluateWide from the records, term for term.
        KEZ_HOT_INLINE double linearRecord(double v) const {
            const double* r = record<4>(v);
            return r[2] + r[3] * (v - r[0]);
        }
        KEZ_HOT_INLINE double splineRecord(double v) const {
            const double* r = record<6>(v);
            const double d = v - r[0];
            return r[2] + d * (r[3] + d * (r[4] + d * r[5]));
        }

        // Per interval i, side by side, what a read inside it needs: x[i] and x[i+1], then
        // y[i] and slope[i] (linear tables) or the four coefficients from poly[4 i] (splines), so
        // that a read touches one record and no table of pointers. Built with the slopes or the
        // polynomials; empty in search tables.
        std::vector<double> records;
        void buildRecords();
    };

    // The tables of one or more interpolators with equal points, and how many hold it.
    struct Store {
        std::atomic<const Table*> current[4] = {nullptr, nullptr, nullptr, nullptr};
        const Table* previous[4] = {nullptr, nullptr, nullptr, nullptr};
        std::atomic<std::uint32_t> holders{1};
        // Evaluations without a linear table, counted over the interpolators that hold the store.
        std::atomic<std::uint64_t> linearSeen{~std::uint64_t{0}};
        std::atomic<std::uint32_t> linearUses{0};
        std::mutex mutex;
        ~Store();
    };

    SplineCache();
    SplineCache(const SplineCache& other);
    SplineCache& operator=(const SplineCache& other);
    ~SplineCache();

    // The table of the kind in the store when it is current for the key, else null; never builds.
    const Table* find(Kind kind, const Key& key) const {
        const Table* table = m_store.load(std::memory_order_acquire)->current[kind].load(std::memory_order_acquire);
        return table != nullptr && table->key == key ? table : nullptr;
    }

    // The natural spline or linear table this cache last used, when it is still the one of the
    // nodes and values with these stamps (the end-slope bits of their keys are always 0), else
    // null. The pointer sits on the cache itself: a read that finds its table current costs one
    // load and one comparison of the stamps, not the walk through store and table.
    // Stamps of 0 (a change not yet stamped) find no table.
    KEZ_HOT_INLINE const Table* kept(Kind kind, std::uint64_t xVersion, std::uint64_t yVersion) const {
        const Table* table = m_kept[kind].load(std::memory_order_acquire);
        return table != nullptr && table->key.xVersion == xVersion && table->key.yVersion == yVersion ? table : nullptr;
    }

    // Counts an evaluation of points without their linear table and says whether enough of them
    // met the same points for a table to be worth building. A curve being solved changes its
    // values between a few evaluations, and a table for each would cost more than it saves; a
    // built curve is read many times over. The count is a hint: racing readers may lose updates.
    bool worthLinearTable(const Key& key) const {
        Store& store = *m_store.load(std::memory_order_acquire);
        const std::uint64_t seen = key.xVersion * 0x9E3779B97F4A7C15ull ^ key.yVersion;
        if (store.linearSeen.load(std::memory_order_relaxed) != seen) {
            store.linearSeen.store(seen, std::memory_order_relaxed);
            store.linearUses.store(1, std::memory_order_relaxed);
            return false;
        }
        return store.linearUses.fetch_add(1, std::memory_order_relaxed) + 1 >= kLinearTableAfter;
    }
    static constexpr std::uint32_t kLinearTableAfter = 16;

    // The table for the key, made by `build` (returning a new table) when the current one is
    // missing or stale.
    template <typename Build>
    KEZ_HOT_INLINE const Table& get(Kind kind, const Key& key, const Build& build) const {
        const Table* table = m_kept[kind].load(std::memory_order_acquire);
        if (table != nullptr && table->key == key) return *table;
        return rebuild(kind, key, build);
    }

private:
    template <typename Build>
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    const Table& rebuild(Kind kind, const Key& key, const Build& build) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        Store* store = m_store.load(std::memory_order_acquire);
        std::unique_lock<std::mutex> storeLock(store->mutex);
        const Table* table = store->current[kind].load(std::memory_order_acquire);
        if (table != nullptr && table->key == key) {
            // Built by a copy sharing the store, or kept before a change that has been undone.
            m_kept[kind].store(table, std::memory_order_release);
            return *table;
        }
        std::unique_ptr<Table> fresh = build();
        fresh->key = key;
        if (table != nullptr && store->holders.load(std::memory_order_acquire) > 1) {
            // Another interpolator may still be reading the table of other points: this one
            // moves to a store of its own, keeping the one it leaves until it next moves. The
            // kept tables of the other kinds lie in the store left, and are let go with it.
            storeLock.unlock();
            Store* own = new Store();
            own->current[kind].store(fresh.get(), std::memory_order_relaxed);
            release(m_leftStore);
            m_leftStore = store;
            m_store.store(own, std::memory_order_release);
            for (auto& kept : m_kept) kept.store(nullptr, std::memory_order_relaxed);
            m_kept[kind].store(fresh.get(), std::memory_order_release);
            return *fresh.release();
        }
        // The table being replaced may still be read by a thread that found it just before; the
        // one replaced before it was made stale by a change of the points since, which no reader
        // overlaps. A store shared with others had no table of the kind, so that nothing is
        // replaced; one that is replaced lies in a store this cache alone holds, which no other
        // cache keeps tables of.
        delete store->previous[kind];
        store->previous[kind] = table;
        store->current[kind].store(fresh.get(), std::memory_order_release);
        m_kept[kind].store(fresh.get(), std::memory_order_release);
        return *fresh.release();
    }
    static void release(Store* store);
    // Copies the kept tables of another cache whose store this one has just taken (under the
    // other's lock, which every change of them holds).
    void keepFrom(const SplineCache& other);

    mutable std::atomic<Store*> m_store;
    // The tables this cache last found or built, one per kind, each in the current store or null
    // (changed only under m_mutex; a move to another store clears them), so that a table kept
    // here lives at least as long as the store is held.
    mutable std::atomic<const Table*> m_kept[4] = {nullptr, nullptr, nullptr, nullptr};
    mutable Store* m_leftStore = nullptr;
    // Guards the choice of store (and copies taken from it); taken before a store's own lock.
    mutable std::mutex m_mutex;
};

} // namespace detail

// One-dimensional interpolation over sorted nodes, with a method per range of the abscissa and a
// rule for points outside the nodes; the double instance also reads a two-dimensional grid.
// Curves and surfaces read and set the members directly; the nodes and values count their changes
// (TrackedVector), so that the spline methods build their table once per set of points rather than
// on every evaluation. Evaluation never changes what the object answers, and one interpolator may
// be evaluated from several threads at once; any change, a write to one node included, needs the
// object to itself.
template <typename XT, typename YT, typename ZT>
class Interpolation : public ObjectInterface {
public:
    TrackedVector<XT> X;
    TrackedVector<YT> Y;
    std::vector<std::vector<ZT>> Z;
    // Slopes at the nodes, read only by the cubic extrapolation; nothing in the class fills them.
    std::vector<double> m_derivatives;
    InterpolationMethod m_method;
    std::map<XT, InterpolationMethod> m_interpolationMethods;
    ExtrapolationMethod m_extrapolation;
    double m_shortRate = 0.0;
    double m_leftDer = 0.0;
    double m_rightDer = 0.0;

    Interpolation();
    Interpolation(const std::vector<XT>& x, const std::vector<YT>& y, InterpolationMethod method,
                  ExtrapolationMethod extrapolation);
    Interpolation(const Interpolation&) = default;
    Interpolation& operator=(const Interpolation&) = default;
    ~Interpolation() override;

    const std::type_info& GetTypeInfo() const override;
    // The property-tree form; the flat key map keeps the refusing defaults.
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The flat key map form that curves nest under their own keys ("<prefix>:m_X", ...; an empty
    // prefix means "ip"). Defined for the double instance only.
    FlatMap toFlatMap(WrittenObjectList& list, std::string prefix) const;
    void fromFlatMap(const FlatMap& map, WrittenObjectList& list, std::string prefix);

    void setPoints(const std::vector<XT>& x, const std::vector<YT>& y);
    void autoSetBoundaryDerivatives();

    // Inlined into the caller: the common case is a few loads and one comparison, and a call
    // into the shared library (frame and all) would cost as much again.
    KEZ_HOT_INLINE YT Interpolate(XT x) const {
        // The common case first: one method, linear or natural cubic, whose table this object
        // keeps for the current stamps, and a point inside the nodes. A table is only made for
        // as many values as nodes, so its stamps stand for those checks too.
        if (m_interpolationMethods.empty()) {
            const int method = static_cast<int>(m_method);
            const double xd = static_cast<double>(x);
            if (method == 6) {
                const detail::SplineCache::Table* table =
                    m_splines.kept(detail::SplineCache::Natural, X.stampIfTaken(), Y.stampIfTaken());
                if (table != nullptr && xd > table->lo && xd < table->hi) return table->splineRecord(xd);
            } else if (method == 2) {
                const detail::SplineCache::Table* table =
                    m_splines.kept(detail::SplineCache::Linear, X.stampIfTaken(), Y.stampIfTaken());
                if (table != nullptr && xd > table->lo && xd < table->hi) return table->linearRecord(xd);
            }
        }
        // Then the same without a kept table, and flat extrapolation, without the checks they
        // cannot fail. Everything else, failures included, goes the long way.
        const std::size_t n = X.size();
        if (n >= 2 && n == Y.size() && m_interpolationMethods.empty()) {
            const XT* xs = X.data();
            if (x > xs[0] && x < xs[n - 1]) {
                const int method = static_cast<int>(m_method);
                const double xd = static_cast<double>(x);
                if (method == 6) return splineTable(false).evaluateInside(xd, "interpolate1d3Spline: Bad X array");
                if (method == 2)
                    return linearWithoutTable(xd, detail::SplineCache::Key{X.version(), Y.version(), 0, 0});
            } else if (static_cast<int>(m_extrapolation) == 1 && static_cast<int>(m_method) != 7 && x == x) {
                // Flat beyond the nodes, as interpolateAnywhere answers a point that is a number.
                if (!(x < xs[0]) && !(x > xs[n - 1])) return x == xs[0] ? Y[0] : Y[n - 1];
                return x < xs[0] ? Y[0] : Y[n - 1];
            }
        }
        return interpolateAnywhere(x);
    }
    ZT Interpolate(XT x, YT y) const;

    YT cubicInterpolation(XT x, bool clamped, double leftSlope, double rightSlope, bool secantEnds) const;
    ZT cubicInterpolation(XT x, YT y) const;

    int locate(XT x) const;
    int locateSecond(YT y) const;

private:
    int methodAt(XT x) const;
    YT extrapolate(XT x) const;
    YT cubicExtrapolation(XT x) const;
    YT ffq(XT x) const;
    YT lagrange(XT x) const;
    // The kept natural or clamped spline of the current points (defined here so that evaluations
    // reach a current table without a call).
    KEZ_HOT_INLINE const detail::SplineCache::Table& splineTable(bool clamped) const {
        const detail::SplineCache::Key key{X.version(), Y.version(), clamped ? detail::bitsOf(m_leftDer) : 0,
                                           clamped ? detail::bitsOf(m_rightDer) : 0};
        return m_splines.get(clamped ? detail::SplineCache::Clamped : detail::SplineCache::Natural, key,
                             [&] { return buildSpline(clamped); });
    }
    std::unique_ptr<detail::SplineCache::Table> buildSpline(bool clamped) const;
    // The kept index of the current nodes.
    KEZ_HOT_INLINE const detail::SplineCache::Table& searchTable() const {
        return m_splines.get(detail::SplineCache::Search, detail::SplineCache::Key{X.version(), 0, 0, 0},
                             [&] { return buildSearch(); });
    }
    std::unique_ptr<detail::SplineCache::Table> buildSearch() const;
    // The kept search table of the current nodes, if one was built; never builds.
    const detail::SplineCache::Table* keptSearchTable() const {
        return m_splines.find(detail::SplineCache::Search, detail::SplineCache::Key{X.version(), 0, 0, 0});
    }
    std::unique_ptr<detail::SplineCache::Table> buildLinear() const;
    // Linear interpolation at an interior point before the slopes are kept (out of line, so that
    // the evaluations that find them stay short).
    YT linearWithoutTable(double xd, const detail::SplineCache::Key& key) const;
    YT interpolateAnywhere(XT x) const;

    detail::SplineCache m_splines;
};

extern template class Interpolation<double, double, double>;
extern template class Interpolation<int, double, double>;

} // namespace kez
