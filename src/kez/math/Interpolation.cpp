/*
 * Evaluates a curve, or a grid over two axes, at a given point and converts both to and from
 * property trees. A curve evaluation checks the nodes, picks the method that applies at the
 * abscissa, and then works between the neighbouring nodes or passes an outside point to the
 * extrapolation rule. Splines, line slopes and the interval search use tables built from the nodes
 * and held in a SplineCache, whose counted store is shared between copies. The clamped spline also
 * depends on the two end slopes, so these must be set before it is evaluated.
 */
#include "kez/math/Interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <cstddef>
#include <type_traits>

#include <boost/property_tree/ptree.hpp>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "kez/persistence/PtreeConversions.hpp"
#include "kez/persistence/ValueEncoding.hpp"

namespace kez {

namespace {

// The general template is left undefined, so an abscissa type without a text of its own fails to
// compile as soon as its name is needed.
template <typename XT>
struct InstanceName;
template <>
struct InstanceName<double> {
    static constexpr const char* text = "kez::Interpolation<double,double,double>";
};
template <>
struct InstanceName<int> {
    static constexpr const char* text = "kez::Interpolation<int,double,double>";
};

template <typename XT>
std::string qualified(const char* member) {
    return std::string(InstanceName<XT>::text) + "::" + member;
}

// Whole-number types have no such value, so for them the answer is settled at compile time and
// std::isnan is not instantiated.
template <typename T>
bool isNotANumber(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}

// The interval of x: the largest i with v[i] <= x for ascending nodes (a point on an interior node
// gets that node's interval), by bisection in either direction; with fewer than two nodes there is
// no interval, and 0 keeps every caller inside the nodes it checks.
template <typename T, typename V>
int locateIn(const std::vector<T>& v, V x) {
    const int n = static_cast<int>(v.size());
    if (n < 2) return 0;
    const bool ascending = v[n - 1] >= v[0];
    if (ascending) {
        // upper_bound gives the first node above x, and the interval starts one before it. For
        // nodes 1, 2, 4 and x = 2 it finds index 2, so the result is 1.
        if (x > v[0] && x < v[n - 1])
            return static_cast<int>(std::upper_bound(v.begin(), v.end(), x) - v.begin()) - 1;
        // Points at or beyond an end get the first or the last interval. The result is at most n -
        // 2, which lets callers with two or more nodes read the node at i + 1.
        return x <= v[0] ? 0 : n - 2;
    }
    // For descending nodes, lo stays at a node above x and hi at one not above it, with -1 and n
    // as imaginary ends. Nodes 4, 2, 1 and x = 2: mid = 1 moves hi to 1, mid = 0 moves lo to 0,
    // and the answer is 0.
    if (x < v[0] && x > v[n - 1]) {
        int lo = -1;
        int hi = n;
        while (hi - lo > 1) {
            const int mid = (lo + hi) >> 1;
            if (x >= v[mid])
                hi = mid;
            else
                lo = mid;
        }
        return lo;
    }
    return x >= v[0] ? 0 : n - 2;
}

// Sums the values, each times a product that is 1 at its own node and 0 at the others. The nodes
// must be distinct, since their differences are divisors. Nodes 0, 1, 2 with values 0, 1, 4 give 0
// - 3 + 12 = 9 at x = 3. The work grows with the square of the node count.
template <typename T, typename V>
double lagrangeThrough(const std::vector<T>& nodes, const V& values, double x) {
    const std::size_t n = nodes.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double term = static_cast<double>(values[i]);
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            term *= (x - static_cast<double>(nodes[j])) /
                    (static_cast<double>(nodes[i]) - static_cast<double>(nodes[j]));
        }
        sum += term;
    }
    return sum;
}

// These are thrown as const char*, so a handler for std::string or std::exception does not catch
// them.
constexpr const char* kEmptyData = "Interpolation: empty data";
constexpr const char* kDimensions = "Interpolation: Data dimensions don't match";
constexpr const char* kNotANumber = "Interpolation: the point to interpolate at is not a number";

} // namespace

namespace detail {

// Stamps only need to be unique: each thread takes them from a block of its own, so that threads
// building curves side by side do not all count on one word.
std::uint64_t freshTrackedStamp() {
    constexpr std::uint64_t kBlock = 1024;
    static std::atomic<std::uint64_t> next{1};
    thread_local std::uint64_t current = 0, end = 0;
    // Both counters start at 0, so a thread's first call fetches a block. The first block covers 1
    // to 1024 and the next begins at 1025. Relaxed ordering is enough because the stamps need to
    // differ, not to be ordered between threads.
    if (current == end) {
        current = next.fetch_add(kBlock, std::memory_order_relaxed);
        end = current + kBlock;
    }
    return current++;
}

// The store owns the current and the previous table of each kind. It is destroyed by its last
// holder, when no other thread can still be changing the pointers, so relaxed loads suffice.
SplineCache::Store::~Store() {
    for (int kind = 0; kind < 4; ++kind) {
        delete current[kind].load(std::memory_order_relaxed);
        delete previous[kind];
    }
}

// The holder whose decrement finds a count of 1 was the last and deletes the store.
// Acquire-release ordering makes the other holders' earlier writes visible before the deletion. A
// null pointer is accepted because m_leftStore may be null.
void SplineCache::release(Store* store) {
    if (store != nullptr && store->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete store;
}

SplineCache::SplineCache() : m_store(new Store()) {}

// The kept pointers do not own their tables; the store does. This must therefore run only when
// this cache holds the same store as the other. Acquire and release ensure that whoever sees a
// pointer also sees the finished table behind it.
void SplineCache::keepFrom(const SplineCache& other) {
    for (int kind = 0; kind < 4; ++kind)
        m_kept[kind].store(other.m_kept[kind].load(std::memory_order_acquire), std::memory_order_release);
}

// A copy holds the store of what it copied (taken under that one's lock, so that it is not being
// left at the time), and keeps the same tables of it.
SplineCache::SplineCache(const SplineCache& other) {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    Store* store = other.m_store.load(std::memory_order_acquire);
    // Relaxed ordering is enough: the source still holds the store under its lock, so the count
    // cannot fall to zero meanwhile.
    store->holders.fetch_add(1, std::memory_order_relaxed);
    m_store.store(store, std::memory_order_relaxed);
    keepFrom(other);
}

// Only where the owner has the object to itself.
SplineCache& SplineCache::operator=(const SplineCache& other) {
    if (this == &other) return *this;
    std::lock_guard<std::mutex> lock(other.m_mutex);
    Store* store = other.m_store.load(std::memory_order_acquire);
    store->holders.fetch_add(1, std::memory_order_relaxed);
    release(m_store.load(std::memory_order_relaxed));
    release(m_leftStore);
    // The pointer is cleared because the destructor releases it too, and a second release would
    // give up a hold that belongs to another cache.
    m_leftStore = nullptr;
    m_store.store(store, std::memory_order_release);
    keepFrom(other);
    return *this;
}

SplineCache::~SplineCache() {
    release(m_store.load(std::memory_order_relaxed));
    release(m_leftStore);
}

// Prepares the search for the interval of a point: a plain step formula where the nodes are even
// enough, otherwise a table of buckets in first. At least one node is required, as x[0] is read
// unconditionally.
void SplineCache::Table::buildIndex() {
    const std::size_t n = x.size();
    narrow = false;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!(std::fabs(x[i + 1] - x[i]) >= 1e-10)) narrow = true;
    if (n >= 2) {
        lo = x[0];
        hi = x[n - 1];
    }
    origin = x[0];
    // Even steps: a point's step b, computed as interval() computes it, is monotone in the point,
    // so a point between x[k] and x[k+1] gets a step between those of the two nodes; when every
    // node k has step k - 1 or k, that is k - 1, k or k + 1, which the two comparisons settle.
    // Only strictly ascending nodes, for which the interval is the one bisection finds.
    if (n >= 2) {
        even = true;
        buckets = n - 1;
        // This is the number of steps per unit of x. Nodes 0, 0.5, 1 give 2 / 1 = 2, so the point
        // 0.6 has position 1.2 and falls in step 1.
        scale = static_cast<double>(buckets) / (x[n - 1] - x[0]);
        if (!(scale > 0.0 && scale < std::numeric_limits<double>::infinity())) even = false;
        for (std::size_t k = 1; even && k < n; ++k) {
            if (!(x[k - 1] < x[k])) {
                even = false;
                break;
            }
            std::size_t b = static_cast<std::size_t>(static_cast<std::int64_t>((x[k] - origin) * scale));
            // The last node lands on step n - 1, one past the end, and is pulled back to n - 2,
            // which the test below still accepts.
            if (b >= buckets) b = buckets - 1;
            // For nodes 0, 1, 2, 10 the scale is 0.3, and the node at index 2 has position 0.6,
            // step 0. That is two behind its index, so the even form is given up.
            even = b <= k && b + 1 >= k;
        }
        if (even) return;
    }
    // Two buckets per interval, and more (up to a bounded index) while some bucket holds two
    // interior nodes, which uneven nodes need for the search without a loop.
    const std::size_t most = std::max<std::size_t>(2 * (n - 1), 1024);
    // The count starts at two buckets per interval and doubles until no bucket holds two interior
    // nodes or the next doubling would exceed the limit. Four nodes start with 6 buckets and can
    // reach 768, since 1536 is over 1024.
    for (std::size_t count = 2 * (n - 1);; count *= 2) {
        buckets = count;
        scale = static_cast<double>(buckets) / (x[n - 1] - x[0]);
        // Coinciding or descending end nodes give no usable scale. A single bucket with scale 0
        // then takes all interior nodes, and the loop ends after this pass.
        if (!(scale > 0.0 && scale < std::numeric_limits<double>::infinity())) {
            buckets = 1;
            scale = 0.0;
        }
        // The bucket of a node is computed as the bucket of a point, so that a node in an earlier
        // bucket than a point is below it and one in a later bucket above it.
        first.assign(buckets + 1, 0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double position = (x[i] - origin) * scale;
            std::size_t b = position > 0.0 ? static_cast<std::size_t>(position) : 0;
            if (b >= buckets) b = buckets - 1;
            ++first[b + 1];
        }
        single = n >= 2;
        for (std::size_t b = 0; b < buckets; ++b) single = single && first[b + 1] <= 1;
        // Running sums turn the counts into starts: first[b] becomes the number of interior nodes
        // in buckets before b. Nodes 0, 1, 2, 10 with 6 buckets have scale 0.6, which puts node 1
        // in bucket 0 and node 2 in bucket 1, giving 0, 1, 2, 2, 2, 2, 2.
        for (std::size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
        if (single || buckets == 1 || count * 2 > most) break;
    }
}

// Copies the search index of a table over the same abscissae, or builds one when none is given.
// Equality of the nodes is the caller's duty, as it is not compared here. A field added to
// buildIndex has to be copied here as well.
void SplineCache::Table::indexLike(const Table* sameNodes) {
    if (sameNodes == nullptr) {
        buildIndex();
        return;
    }
    narrow = sameNodes->narrow;
    lo = sameNodes->lo;
    hi = sameNodes->hi;
    even = sameNodes->even;
    origin = sameNodes->origin;
    scale = sameNodes->scale;
    buckets = sameNodes->buckets;
    first = sameNodes->first;
    single = sameNodes->single;
}

// Rewrites the spline on an interval as c0 + c1 * t + c2 * t^2 + c3 * t^3 with t = x - x[i]. It
// needs finished second derivatives in y2. For h = 1, values 0 and 1 and second derivatives 2 and
// 2, c1 = 1 - 6 / 6 = 0, c2 = 1 and c3 = 0, which is t^2.
void SplineCache::Table::buildPolynomials() {
    const std::size_t n = x.size();
    poly.assign(n < 2 ? 0 : 4 * (n - 1), 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        double* c = poly.data() + 4 * i;
        c[0] = y[i];
        c[1] = (y[i + 1] - y[i]) / h - h * (2.0 * y2[i] + y2[i + 1]) / 6.0;
        c[2] = 0.5 * y2[i];
        c[3] = (y2[i + 1] - y2[i]) / (6.0 * h);
    }
}

// Places what one interval needs side by side: its two nodes, then either value and slope (stride
// 4) or four cubic coefficients (stride 6). A filled slope selects the linear form, so slope or
// poly must be complete before this runs. In the linear form, interval 2 starts at index 8.
void SplineCache::Table::buildRecords() {
    const std::size_t intervals = x.size() < 2 ? 0 : x.size() - 1;
    const bool linear = !slope.empty();
    const std::size_t stride = linear ? 4 : 6;
    records.assign(stride * intervals, 0.0);
    for (std::size_t i = 0; i < intervals; ++i) {
        double* r = records.data() + stride * i;
        r[0] = x[i];
        r[1] = x[i + 1];
        if (linear) {
            r[2] = y[i];
            r[3] = slope[i];
        } else {
            std::copy(poly.begin() + 4 * i, poly.begin() + 4 * (i + 1), r + 2);
        }
    }
}

} // namespace detail


// The defaults are method 2, a straight line between nodes, and extrapolation 1, which holds the
// end values.
template <typename XT, typename YT, typename ZT>
Interpolation<XT, YT, ZT>::Interpolation()
    : m_method(static_cast<InterpolationMethod>(2)), m_extrapolation(static_cast<ExtrapolationMethod>(1)) {}

// Lengths are not compared here; a mismatch shows at evaluation. The end slopes are not derived
// either, so a user of method 8 calls autoSetBoundaryDerivatives afterwards.
template <typename XT, typename YT, typename ZT>
Interpolation<XT, YT, ZT>::Interpolation(const std::vector<XT>& x, const std::vector<YT>& y,
                                         InterpolationMethod method, ExtrapolationMethod extrapolation)
    : X(x), Y(y), m_method(method), m_extrapolation(extrapolation) {}

template <typename XT, typename YT, typename ZT>
Interpolation<XT, YT, ZT>::~Interpolation() = default;

template <typename XT, typename YT, typename ZT>
const std::type_info& Interpolation<XT, YT, ZT>::GetTypeInfo() const {
    return typeid(Interpolation<XT, YT, ZT>);
}

template <typename XT, typename YT, typename ZT>
void Interpolation<XT, YT, ZT>::setPoints(const std::vector<XT>& x, const std::vector<YT>& y) {
    X = x;
    Y = y;
    // The end slopes belong to the previous points, so the clamped method has to renew them
    // whenever the points change.
    if (static_cast<int>(m_method) == 8) autoSetBoundaryDerivatives();
}

// Chooses end slopes by the extrapolation rule: the end secants for rule 2, a three-point estimate
// for rule 4 and zero for the others, where a held end value is flat. The nodes and the rule must
// therefore be in place before the call.
template <typename XT, typename YT, typename ZT>
void Interpolation<XT, YT, ZT>::autoSetBoundaryDerivatives() {
    static_assert(std::is_arithmetic_v<XT> && std::is_arithmetic_v<YT>,
                  "boundary derivatives need numeric abscissae and values");
    const std::size_t n = X.size();
    const std::size_t m = Y.size();
    switch (static_cast<int>(m_extrapolation)) {
    case 2: {
        if (n < 2 || m < 2) {
            m_leftDer = 0.0;
            m_rightDer = 0.0;
            return;
        }
        const double hl = static_cast<double>(X[1]) - static_cast<double>(X[0]);
        const double hr = static_cast<double>(X[n - 1]) - static_cast<double>(X[n - 2]);
        // Rule 2 treats coinciding end nodes as an error, whereas rule 4 answers a very small step
        // with slope 0.
        if (hl == 0.0 || hr == 0.0)
            KEZ_FAIL_IN(qualified<XT>("autoSetBoundaryDerivatives"), "Invalid interpolation X vector");
        m_leftDer = (static_cast<double>(Y[1]) - static_cast<double>(Y[0])) / hl;
        m_rightDer = (static_cast<double>(Y[m - 1]) - static_cast<double>(Y[m - 2])) / hr;
        return;
    }
    case 4: {
        if (n >= 3 && m >= 3) {
            const double h = static_cast<double>(X[1]) - static_cast<double>(X[0]);
            // The one-sided three-point slope, exact for a parabola on evenly spaced nodes. Values
            // 0, 1, 4 with h = 1 give (4 - 0 - 4) / 2 = 0, the slope of x^2 at 0.
            m_leftDer = std::fabs(2.0 * h) < 1e-8 ? 0.0 : (4.0 * Y[1] - 3.0 * Y[0] - Y[2]) / (2.0 * h);
            const double hr = static_cast<double>(X[n - 1]) - static_cast<double>(X[n - 2]);
            m_rightDer =
                std::fabs(2.0 * hr) < 1e-8 ? 0.0 : (3.0 * Y[m - 1] - 4.0 * Y[m - 2] + Y[m - 3]) / (2.0 * hr);
        } else if (n >= 2 && m >= 2) {
            const double h = static_cast<double>(X[1]) - static_cast<double>(X[0]);
            m_leftDer = std::fabs(h) < 1e-8 ? 0.0 : (Y[1] - Y[0]) / h;
            const double hr = static_cast<double>(X[n - 1]) - static_cast<double>(X[n - 2]);
            m_rightDer = std::fabs(hr) < 1e-8 ? 0.0 : (Y[m - 1] - Y[m - 2]) / hr;
        } else {
            m_leftDer = 0.0;
            m_rightDer = 0.0;
        }
        return;
    }
    default:
        m_leftDer = 0.0;
        m_rightDer = 0.0;
    }
}

template <typename XT, typename YT, typename ZT>
int Interpolation<XT, YT, ZT>::methodAt(XT x) const {
    // The entry with the largest abscissa not above x decides.
    auto it = m_interpolationMethods.upper_bound(x);
    // With entries at 1 and 5, x = 3 takes the entry at 1, while x = 0.5 lies below both and falls
    // back to m_method.
    if (it == m_interpolationMethods.begin()) return static_cast<int>(m_method);
    return static_cast<int>(std::prev(it)->second);
}

template <typename XT, typename YT, typename ZT>
int Interpolation<XT, YT, ZT>::locate(XT x) const {
    return locateIn(X.values(), x);
}

template <typename XT, typename YT, typename ZT>
int Interpolation<XT, YT, ZT>::locateSecond(YT y) const {
    return locateIn(Y.values(), y);
}

// Handles ascending nodes in three steps: points strictly inside, points on an end node, and
// points outside. Methods 5 to 8 leave early because they need more than the two neighbouring
// nodes.
template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::interpolateAnywhere(XT x) const {
    const std::size_t n = X.size();
    if (n == 0 || Y.empty()) throw kEmptyData;
    if (n != Y.size()) throw kDimensions;
    // A NaN point compares neither below nor above the nodes and would pass for the last node.
    if (isNotANumber(x)) throw kNotANumber;

    const int method = methodAt(x);
    const XT* xs = X.data();

    if (x > xs[0] && x < xs[n - 1]) {
        if (method == 6) return splineTable(false).evaluate(static_cast<double>(x), "interpolate1d3Spline: Bad X array");
        if (method == 8) return cubicInterpolation(x, true, m_leftDer, m_rightDer, false);
        if (method == 5) return lagrange(x);
        if (method == 7) return ffq(x);
        // Inside the nodes the ends are in order; the interval is the one locate would find.
        const std::size_t i = searchTable().interval(static_cast<double>(x));
        const YT* ys = Y.data();
        const double xd = static_cast<double>(x);
        const double x0 = static_cast<double>(xs[i]);
        const double x1 = static_cast<double>(xs[i + 1]);
        switch (method) {
        case 0:
            return ys[i];
        case 1:
            // The comparison is strict, so a point exactly halfway takes the left node's value.
            return std::fabs(xd - x1) < std::fabs(xd - x0) ? ys[i + 1] : ys[i];
        case 2:
            return ys[i] + (ys[i + 1] - ys[i]) / (x1 - x0) * (xd - x0);
        case 3:
            // Interpolates x * y on a straight line and divides by x, so x must not be 0. Between
            // (1, 2) and (3, 4) at x = 2: (12 - 2) / 2 * 1 + 2 = 7, and 7 / 2 = 3.5.
            return ((x1 * ys[i + 1] - x0 * ys[i]) / (x1 - x0) * (xd - x0) + x0 * ys[i]) / xd;
        case 4:
            // A straight line in the logarithm, which needs positive values. Halfway between
            // values 1 and 4 it gives 2.
            return std::exp((std::log(ys[i + 1]) - std::log(ys[i])) / (x1 - x0) * (xd - x0) + std::log(ys[i]));
        default:
            throw "Wrong method";
        }
    }

    // A point on an end node gets the stored value itself, so no rounding enters and an
    // extrapolation rule that throws is not reached.
    if (!(x < xs[0]) && !(x > xs[n - 1])) return x == xs[0] ? Y[0] : Y[n - 1];

    // Method 7 has its own continuation on both sides, so m_extrapolation is not consulted for it.
    if (method == 7) return ffq(x);
    return extrapolate(x);
}

template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::extrapolate(XT x) const {
    const std::size_t n = X.size();
    const double xd = static_cast<double>(x);
    switch (static_cast<int>(m_extrapolation)) {
    case 0:
        throw "Extrapolation not possible";
    case 1:
        return x < X[0] ? Y[0] : Y[n - 1];
    // Extends the outermost segment. With (1, 10) and (2, 12) as the last nodes, x = 4 gives 2 *
    // (4 - 2) + 12 = 16. A single value has no slope and is returned as it is.
    case 2: {
        if (Y.size() == 1) return Y[0];
        if (x < X[0]) {
            const double x0 = static_cast<double>(X[0]);
            return (Y[1] - Y[0]) / (static_cast<double>(X[1]) - x0) * (xd - x0) + Y[0];
        }
        const double xl = static_cast<double>(X[n - 1]);
        return (Y[n - 2] - Y[n - 1]) / (static_cast<double>(X[n - 2]) - xl) * (xd - xl) + Y[n - 1];
    }
    case 4:
        return cubicExtrapolation(x);
    default:
        throw "Wrong extrapolation method";
    }
}

template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::cubicExtrapolation(XT x) const {
    const std::size_t n = X.size();
    if (Y.size() <= 1 || n <= 1) return Y[0];
    const double xd = static_cast<double>(x);
    const std::size_t nd = m_derivatives.size();

    const bool below = x < X[0];
    const double h = below ? static_cast<double>(X[1]) - static_cast<double>(X[0])
                           : static_cast<double>(X[n - 1]) - static_cast<double>(X[n - 2]);
    const double yNear = below ? Y[0] : Y[n - 1];
    // With an end interval this short the divisions by h below would be meaningless, so the
    // nearest value is held.
    if (std::fabs(h) < 1e-8) return yNear;

    // The secant stands in where m_derivatives has no entry. If both slopes are the secant, the
    // numerators of c3 and c2 vanish, and what remains is the straight line through the two end
    // nodes.
    const double secant = below ? (Y[1] - Y[0]) / h : (Y[n - 1] - Y[n - 2]) / h;
    double sEnd = 0.0;   // slope at the end node
    double sInner = 0.0; // slope at the node next to it
    if (below) {
        sEnd = nd != 0 ? m_derivatives[0] : secant;
        sInner = nd >= 2 ? m_derivatives[1] : secant;
    } else {
        sEnd = nd != 0 ? m_derivatives[nd - 1] : secant;
        sInner = nd >= 2 ? m_derivatives[nd - 2] : secant;
    }
    const double g = h * h * h - h * 1.5 * h;
    double c3 = 0.0;
    double c2 = 0.0;
    if (below) {
        c3 = std::fabs(g) < 1e-8 ? 0.0 : (Y[1] - (h * sEnd + Y[0]) - (sInner - sEnd) * 0.5 * h) / g;
        c2 = std::fabs(2.0 * h) < 1e-8 ? 0.0 : (sInner - sEnd - c3 * 3.0 * h) / (2.0 * h);
        const double t = xd - static_cast<double>(X[0]);
        return t * c3 * t * t + (t * sEnd + Y[0] + t * c2 * t);
    }
    c3 = std::fabs(g) < 1e-8 ? 0.0 : (Y[n - 1] - (h * sInner + Y[n - 2]) - (sEnd - sInner) * 0.5 * h) / g;
    c2 = std::fabs(2.0 * h) < 1e-8 ? 0.0 : (sEnd - sInner - c3 * 3.0 * h) / (2.0 * h);
    const double t = xd - static_cast<double>(X[n - 1]);
    return t * c3 * t * t + (t * sEnd + Y[n - 1] + t * c2 * t);
}

template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::lagrange(XT x) const {
    return lagrangeThrough(X.values(), Y, static_cast<double>(x));
}

// Interpolates L, the negative logarithm of the values, piecewise and returns exp(-l), so the
// values must be positive. Each branch sets l from nearby nodes, and the first two intervals also
// use the short rate unless the tail branch takes over.
template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::ffq(XT x) const {
    const int n = static_cast<int>(X.size());
    // The first segment reads x1 and x2 and the tail x[n-3].
    if (n < 3) throw "Interpolation: the ffq method needs at least three nodes";
    auto xa = [this](int k) { return static_cast<double>(X[k]); };
    auto L = [this](int k) { return -std::log(static_cast<double>(Y[k])); };
    const double xd = static_cast<double>(x);
    // A negative short rate counts as 0.
    const double s = m_shortRate >= 0.0 ? m_shortRate / 365.0 : 0.0;

    int j = 0;
    // j is the last node not above x, or 0 for anything below the second node, including points
    // before the first. For nodes 1, 2, 3, 4, x = 2.5 gives j = 1.
    if (!(xd < xa(1))) {
        j = 1;
        while (j + 1 < n && xa(j + 1) <= xd) ++j;
    }

    double l = 0.0;
    // The last interval uses the parabola through the last three nodes, with weights wA, wB and 1
    // - wA - wB. Taking j >= n - 2 here also guarantees that the final branch can read node j + 2.
    if (xd > xa(n - 1) || j >= n - 2) {
        const double z = std::min(xd, xa(n - 1));
        const double wA = (z - xa(n - 2)) * (z - xa(n - 1)) / ((xa(n - 1) - xa(n - 3)) * (xa(n - 2) - xa(n - 3)));
        const double wB = (z - xa(n - 3)) * -(z - xa(n - 1)) / ((xa(n - 1) - xa(n - 2)) * (xa(n - 2) - xa(n - 3)));
        l = wB * L(n - 2) + wA * L(n - 3) + (1.0 - wA - wB) * L(n - 1);
        // Past the last node z is held there, so l equals L(n - 1) and then grows in proportion to
        // x. With the last node at 10 and L = 0.5, x = 20 gives l = 1.
        if (xd > xa(n - 1)) l *= xd / xa(n - 1);
    } else if (j == 0) {
        // This piece runs from x = 0, where a = 0 makes l = 0 and the result 1, to the second
        // node, where a = 1 makes F = 0 and the factor 3 - 8 + 6 = 1 leaves L(1). The value of the
        // first node is not read.
        const double a = xd / xa(1);
        const double U = 365.0 * xa(1);
        const double W = 365.0 * xa(2);
        const double F = -(U * U / (W * W - U * U)) * a * a * (1.0 - a) * (5.0 - 3.0 * a);
        l = L(1) * ((3.0 * a * a - 8.0 * a + 6.0) * a * a - F) +
            (W * U / (W + U)) * s * a * (1.0 - a) * (3.0 * a * a - 5.0 * a + 1.0 + U / W) + L(2) * F;
    } else {
        const double h = xa(j + 1) - xa(j);
        const double hP = xa(j) - xa(j - 1);
        const double hN = xa(j + 2) - xa(j + 1);
        const double t = (xd - xa(j)) / h;
        const double u = 1.0 - t;
        const double alpha = 1.0 / (h / hP + 1.0);
        const double beta = 1.0 / (h / hN + 1.0);
        const double rho = alpha * (h / hP) * (h / hP);
        const double tau = beta * (h / hN) * (h / hN);
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double E = -t3 * u * (3.0 - 2.0 * t) * tau;
        // The second interval uses the short rate in the place where later intervals use node j -
        // 1. At t = 0, J is 1 and l = L(1); at t = 1, u = 0 makes J and E zero and l = L(2), so
        // the pieces join.
        if (j == 1) {
            const double gamma = 1.0 / ((h * 0.5) / hP + 1.0);
            const double J = (t3 * (3.0 - 2.0 * t) * beta - t * (2.0 * t + 1.0) * u * u * gamma +
                              (2.0 * t2 - 4.0 * t3 + 2.0 * t + 1.0) * u) *
                             u;
            l = u * u * u * t * (2.0 * t + 1.0) * (s * h * 365.0 * (1.0 - gamma)) + J * L(1) +
                (1.0 - E - J) * L(2) + E * L(3);
        } else {
            // K, M, E and the remainder are weights that sum to 1. At t = 0 the first three vanish
            // and L(j) is left; at t = 1, M = 4 - 10 + 6 + 1 = 1 picks L(j + 1), which keeps the
            // curve continuous across nodes.
            const double K = -t * u * u * u * (2.0 * t + 1.0) * rho;
            const double M = t3 * u * (3.0 - 2.0 * t) * (tau - beta) + u * u * u * t * (2.0 * t + 1.0) * alpha +
                             (4.0 * t3 - 10.0 * t2 + 6.0 * t + 1.0) * t2;
            l = K * L(j - 1) + (1.0 - E - M - K) * L(j) + M * L(j + 1) + E * L(j + 2);
        }
    }
    return std::exp(-l);
}

template <typename XT, typename YT, typename ZT>
std::unique_ptr<detail::SplineCache::Table> Interpolation<XT, YT, ZT>::buildSpline(bool clamped) const {
    auto table = std::make_unique<detail::SplineCache::Table>();
    table->x.assign(X.begin(), X.end());
    table->y.assign(Y.begin(), Y.end());
    const std::size_t n = table->x.size();
    table->y2.assign(n, 0.0);
    // On entry the end entries of y2 act as marks, 1 for a clamped end and 0 for a natural one.
    // The solver replaces them with the second derivatives that buildPolynomials reads.
    if (clamped && n > 0) {
        table->y2[0] = 1.0;
        table->y2[n - 1] = 1.0;
    }
    // The slopes enter only at clamped ends; natural ends ignore them.
    interpolate1d3Spline(table->x, table->y, m_leftDer, m_rightDer, table->y2, false);
    // The order matters: the polynomials need the solved y2, and the records copy the polynomials.
    table->buildPolynomials();
    table->buildRecords();
    // Values change more often than nodes (a bumped or shifted curve): the index of the nodes
    // serves them all.
    table->indexLike(keptSearchTable());
    // Comparisons with NaN are false, so no point passes a range test against lo and hi when some
    // interval is too narrow. This has to follow indexLike, which sets both bounds.
    if (table->narrow) table->lo = table->hi = std::numeric_limits<double>::quiet_NaN();
    return table;
}

// The table holds nodes and index but no values, so it depends on the abscissae alone and stays
// usable when just the values change.
template <typename XT, typename YT, typename ZT>
std::unique_ptr<detail::SplineCache::Table> Interpolation<XT, YT, ZT>::buildSearch() const {
    auto table = std::make_unique<detail::SplineCache::Table>();
    table->x.assign(X.begin(), X.end());
    table->buildIndex();
    return table;
}

template <typename XT, typename YT, typename ZT>
std::unique_ptr<detail::SplineCache::Table> Interpolation<XT, YT, ZT>::buildLinear() const {
    auto table = std::make_unique<detail::SplineCache::Table>();
    table->x.assign(X.begin(), X.end());
    table->y.assign(Y.begin(), Y.end());
    const std::size_t n = table->x.size();
    // A slope list that is not empty is what tells buildRecords to use the linear layout, so it is
    // filled before that call. The last entry belongs to no interval and stays 0.
    table->slope.assign(n, 0.0);
    // Term for term the quotient of the linear formula in Interpolate and interpolateAnywhere.
    for (std::size_t i = 0; i + 1 < n; ++i)
        table->slope[i] = (table->y[i + 1] - table->y[i]) / (table->x[i + 1] - table->x[i]);
    table->buildRecords();
    table->indexLike(keptSearchTable());
    return table;
}

// Evaluates the straight-line method, with or without a slope table. The key must describe the
// present points, since it decides which table is found.
template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::linearWithoutTable(double xd, const detail::SplineCache::Key& key) const {
    // A table already made for these points (by a copy sharing them, or before this object
    // kept one) serves at once; otherwise one is made once the points have been read often.
    if (m_splines.find(detail::SplineCache::Linear, key) != nullptr || m_splines.worthLinearTable(key)) {
        const detail::SplineCache::Table& table =
            m_splines.get(detail::SplineCache::Linear, key, [&] { return buildLinear(); });
        const std::size_t i = table.interval(xd);
        return table.y[i] + table.slope[i] * (xd - table.x[i]);
    }
    // Same operations in the same order as with the table, so the result does not shift when a
    // table takes over.
    const std::size_t i = searchTable().interval(xd);
    const XT* xs = X.data();
    const YT* ys = Y.data();
    const double x0 = static_cast<double>(xs[i]);
    return ys[i] + (ys[i + 1] - ys[i]) / (static_cast<double>(xs[i + 1]) - x0) * (xd - x0);
}

template <typename XT, typename YT, typename ZT>
YT Interpolation<XT, YT, ZT>::cubicInterpolation(XT x, bool clamped, double leftSlope, double rightSlope,
                                                 bool secantEnds) const {
    if (X.size() != Y.size()) throw "cubicInterpolation: vectors must be the same size";
    const double xd = static_cast<double>(x);
    // The kept tables serve the two end conditions the interpolator itself uses: natural ends
    // (where the slopes do not enter) and clamped ends at its own slopes. Any other is solved here.
    if (!secantEnds && (!clamped || (detail::bitsOf(leftSlope) == detail::bitsOf(m_leftDer) && detail::bitsOf(rightSlope) == detail::bitsOf(m_rightDer)))) {
        return splineTable(clamped).evaluate(xd, "cubicInterpolation: Bad X array");
    }
    // This path solves the whole spline for one point and keeps nothing, so repeated calls with
    // foreign slopes repeat the full cost.
    const std::size_t n = X.size();
    std::vector<double> y2(n, 0.0);
    if (clamped && n > 0) {
        y2[0] = 1.0;
        y2[n - 1] = 1.0;
    }
    const std::vector<double> xs(X.begin(), X.end());
    const std::vector<double> ys(Y.begin(), Y.end());
    interpolate1d3Spline(xs, ys, leftSlope, rightSlope, y2, secantEnds);
    return detail::evaluateSpline(xs, ys, y2, xd, "cubicInterpolation: Bad X array");
}

// This overload fails on any call; Interpolate reaches it for method 6.
template <typename XT, typename YT, typename ZT>
ZT Interpolation<XT, YT, ZT>::cubicInterpolation(XT, YT) const {
    KEZ_FAIL_IN(qualified<XT>("cubicInterpolation"), "2D Cubic interpolation not available");
}

template <typename XT, typename YT, typename ZT>
ZT Interpolation<XT, YT, ZT>::Interpolate(XT x, YT y) const {
    if (X.empty() || Y.empty() || Z.empty() || Z[0].empty()) throw kEmptyData;
    if (Z.size() != X.size() || Z[0].size() != Y.size()) throw kDimensions;
    // Every row is read at the second-axis indices, so a short later row would be read past its end.
    for (const auto& row : Z)
        if (row.size() != Y.size()) throw kDimensions;
    // Each cell needs a neighbour on both axes.
    if (X.size() < 2 || Y.size() < 2) throw "Interpolation: a grid needs at least two nodes on each axis";
    if (isNotANumber(x) || isNotANumber(y)) throw kNotANumber;

    const int method = methodAt(x);
    const std::size_t n = X.size();
    const std::size_t m = Y.size();
    // Both indices stop one before the last node, so i + 1 and j + 1 exist. A point outside the
    // grid gets an edge cell, and m_extrapolation plays no part here.
    const std::size_t i = static_cast<std::size_t>(locate(x));
    const std::size_t j = static_cast<std::size_t>(locateSecond(y));
    const double xd = static_cast<double>(x);
    const double yd = static_cast<double>(y);

    switch (method) {
    case 0:
        // Because locate stops at n - 2, a point at or past the last node needs the extra 1 to
        // reach the last row, and likewise for the columns.
        return Z[i + (x >= X[n - 1] ? 1 : 0)][j + (y >= Y[m - 1] ? 1 : 0)];
    case 1: {
        const std::size_t ii =
            std::fabs(xd - static_cast<double>(X[i + 1])) < std::fabs(xd - static_cast<double>(X[i])) ? i + 1 : i;
        const std::size_t jj =
            std::fabs(yd - static_cast<double>(Y[j + 1])) < std::fabs(yd - static_cast<double>(Y[j])) ? j + 1 : j;
        return Z[ii][jj];
    }
    case 2: {
        // u and v are the fractions of the way across the cell; at u = v = 0.5 the four corners
        // count a quarter each. Outside the grid they leave the range 0 to 1, and the formula
        // extends the edge cell.
        const double u = (xd - static_cast<double>(X[i])) / (static_cast<double>(X[i + 1]) - static_cast<double>(X[i]));
        const double v = (yd - static_cast<double>(Y[j])) / (static_cast<double>(Y[j + 1]) - static_cast<double>(Y[j]));
        return u * (1 - v) * Z[i + 1][j] + (1 - v) * (1 - u) * Z[i][j] + v * u * Z[i + 1][j + 1] +
               v * (1 - u) * Z[i][j + 1];
    }
    case 5: {
        // First runs along x once per column, which leaves one value per second-axis node, then
        // once along y through those values.
        std::vector<double> atX(m);
        std::vector<double> column(n);
        for (std::size_t k = 0; k < m; ++k) {
            for (std::size_t r = 0; r < n; ++r) column[r] = static_cast<double>(Z[r][k]);
            atX[k] = lagrangeThrough(X.values(), column, xd);
        }
        return lagrangeThrough(Y.values(), atX, yd);
    }
    case 3:
    case 4:
    case 8:
        throw "Interpolation: Methods not implemented in 2D";
    case 6:
        return cubicInterpolation(x, y);
    default:
        throw "Wrong method";
    }
}

namespace {

using boost::property_tree::ptree;

// Children are appended by name, so that a key holding a point stays one child.
void appendInterpChild(ptree& tree, const std::string& key, ptree child) {
    tree.push_back(std::make_pair(key, std::move(child)));
}

void appendInterpText(ptree& tree, const std::string& key, const std::string& text) {
    appendInterpChild(tree, key, ptree(text));
}

// The first of the keys present: stored curves name the node lists "m_X", "m_Y", "m_Z", older
// documents "X", "Y", "Z".
const ptree& childOf(const ptree& tree, const char* key, const char* alternative) {
    // With '\0' as the separator the whole key is one name; the default separator would split a
    // key at its points into a path.
    if (auto found = tree.get_child_optional(ptree::path_type(key, '\0'))) return *found;
    if (auto found = tree.get_child_optional(ptree::path_type(alternative, '\0'))) return *found;
    // Reached when neither name is present: this lookup throws, and the error names the first key.
    return tree.get_child(ptree::path_type(key, '\0'));
}

template <typename T>
T fromTreeNumber(double value, const char* what) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("Interpolation::fromPtree: ") + what + " " + NumberToText(value) +
                                    " is not a finite number");
    if constexpr (std::is_same_v<T, double>) {
        return value;
    } else {
        // Whole-number abscissae must come back exactly.
        if (!(value >= static_cast<double>(std::numeric_limits<T>::min()) &&
              value <= static_cast<double>(std::numeric_limits<T>::max()) && value == std::floor(value)))
            throw std::invalid_argument(std::string("Interpolation::fromPtree: ") + what + " " + NumberToText(value) +
                                        " is not a whole number");
        return static_cast<T>(value);
    }
}

} // namespace

template <typename XT, typename YT, typename ZT>
boost::property_tree::ptree Interpolation<XT, YT, ZT>::toPtree(WrittenObjectList&) const {
    ptree tree;
    appendInterpText(tree, "m_shortRate", NumberToText(m_shortRate));
    appendInterpText(tree, "m_leftDer", NumberToText(m_leftDer));
    appendInterpText(tree, "m_rightDer", NumberToText(m_rightDer));
    appendInterpChild(tree, "m_X", VectorToPtree(std::vector<double>(X.begin(), X.end())));
    appendInterpChild(tree, "m_Y", VectorToPtree(std::vector<double>(Y.begin(), Y.end())));
    std::vector<std::vector<double>> grid;
    grid.reserve(Z.size());
    for (const auto& row : Z) grid.emplace_back(row.begin(), row.end());
    appendInterpChild(tree, "m_Z", MatrixToPtree(grid));
    // The method settings are written only when both lists hold something. fromPtree expects them
    // under the same condition, so the two must change together.
    if (!X.empty() && !Y.empty()) {
        appendInterpText(tree, "m_method", InterpolationMethodToString(m_method));
        appendInterpText(tree, "m_extrapolation", ExtrapolationMethodToString(m_extrapolation));
        std::map<double, std::string> methods;
        for (const auto& [from, method] : m_interpolationMethods)
            methods[static_cast<double>(from)] = InterpolationMethodToString(method);
        appendInterpChild(tree, "m_interpolationMethods", MapToPtree(methods));
    }
    return tree;
}

template <typename XT, typename YT, typename ZT>
void Interpolation<XT, YT, ZT>::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList&) {
    // Everything is read before anything is replaced, so a faulty document leaves the object whole.
    const double shortRate = GetNumber(tree, "m_shortRate");
    const double leftDer = GetNumber(tree, "m_leftDer");
    const double rightDer = GetNumber(tree, "m_rightDer");
    for (const double v : {shortRate, leftDer, rightDer})
        if (!std::isfinite(v))
            throw std::invalid_argument("Interpolation::fromPtree: a slope or short rate " + NumberToText(v) +
                                        " is not a finite number");

    std::vector<XT> x;
    for (double v : PtreeToVector<double>(childOf(tree, "X", "m_X")))
        x.push_back(fromTreeNumber<XT>(v, "m_X abscissa"));
    std::vector<YT> y;
    for (double v : PtreeToVector<double>(childOf(tree, "Y", "m_Y"))) y.push_back(fromTreeNumber<YT>(v, "m_Y value"));
    std::vector<std::vector<ZT>> z;
    for (const auto& row : PtreeToMatrix(childOf(tree, "Z", "m_Z"))) {
        z.emplace_back();
        for (double v : row) z.back().push_back(fromTreeNumber<ZT>(v, "m_Z grid value"));
    }

    // In a grid, X and Y run along different axes and may differ in length; without one they are
    // pairs and must match.
    if (z.empty() && x.size() != y.size())
        throw std::invalid_argument("Interpolation::fromPtree: m_X has " + std::to_string(x.size()) +
                                    " nodes but m_Y " + std::to_string(y.size()) + " values");

    // The settings start from the object's own, which stay in force when the document has no
    // points and therefore no settings to read.
    InterpolationMethod method = m_method;
    ExtrapolationMethod extrapolation = m_extrapolation;
    std::map<XT, InterpolationMethod> methods = m_interpolationMethods;
    if (!x.empty() && !y.empty()) {
        method = stringToInterpolationMethod(tree.get_child(ptree::path_type("m_method", '\0')).data());
        extrapolation = stringToExtrapolationMethod(tree.get_child(ptree::path_type("m_extrapolation", '\0')).data());
        const ptree& ranges = tree.get_child(ptree::path_type("m_interpolationMethods", '\0'));
        for (const auto& [key, child] : ranges)
            methods[fromTreeNumber<XT>(NumberKey(key), "range start")] = stringToInterpolationMethod(child.data());
    }

    m_shortRate = shortRate;
    m_leftDer = leftDer;
    m_rightDer = rightDer;
    X = std::move(x);
    Y = std::move(y);
    Z = std::move(z);
    m_method = method;
    m_extrapolation = extrapolation;
    m_interpolationMethods = std::move(methods);
}

// The member templates are defined here and not in the header, so these two lines provide the code
// others link against. Another abscissa type needs a line here and a text in InstanceName.
template class Interpolation<double, double, double>;
template class Interpolation<int, double, double>;

} // namespace kez

// The registered names are the same texts that InstanceName puts into error messages.
KEZ_REGISTER_PERSISTENT_CLASS("kez::Interpolation<double,double,double>", kez::Interpolation<double, double, double>)
KEZ_REGISTER_PERSISTENT_CLASS("kez::Interpolation<int,double,double>", kez::Interpolation<int, double, double>)
