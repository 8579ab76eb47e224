#pragma once

#include "kez/time/Date.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <typeinfo>

namespace kez {

namespace detail {

// The discount factor and year fraction of each day a curve was asked about, so that a dated query
// met again reads them rather than interpolating and exponentiating anew. The days are kept for one
// state of the curve at a time (the key: everything its dated answers are read from), under a
// generation number; any change to the curve (a bump, a spread, new pillar values) makes a new
// state with a new generation, and days of an older generation count as missing. Readers find the
// state and the days without a lock and fill days with atomic stores of the value every reader
// computes alike; a new state is made under the mutex. The replaced state is kept until the next
// replacement, since a replacement means the curve changed, which no query may overlap. The states
// and their days live in a store that copies of the curve share until they differ: a copy starts
// with the store of what it copied, days kept by any of them serve all of the same key (the key
// names contents, not objects), and one whose key differs from the state of a shared store moves
// to a store of its own first, keeping the one it left until it next moves. Memory: one chunk per
// 256 days asked about, kept with the store.
class DayFactorCache {
public:
    struct Key {
        std::uint64_t xVersion, yVersion, spreadBits, leftBits, rightBits, shortRateBits;
        std::int32_t reference, dayCounter, variable, method, extrapolation;
        // The class whose dated answers are kept.
        const std::type_info* type;
        bool operator==(const Key& o) const {
            return type == o.type && xVersion == o.xVersion && yVersion == o.yVersion && spreadBits == o.spreadBits &&
                   leftBits == o.leftBits && rightBits == o.rightBits && shortRateBits == o.shortRateBits &&
                   reference == o.reference && dayCounter == o.dayCounter && variable == o.variable &&
                   method == o.method && extrapolation == o.extrapolation;
        }
    };
    struct Chunk;
    struct State {
        Key key;
        std::uint32_t generation;
        // The chunks of the store the state belongs to.
        std::atomic<Chunk*>* chunks;
    };
    // The states of one or more curves with equal keys, their days, and how many curves hold it.
    struct Store {
        std::atomic<const State*> current{nullptr};
        const State* previous = nullptr;
        std::uint32_t generation = 0;
        // Chunks by serial / 256, made when first needed; the index itself with the first state.
        std::atomic<Chunk*>* chunks = nullptr;
        std::atomic<std::uint32_t> holders{1};
        // Queries of the key not yet served, by a hash of the key, counted over the curves that
        // hold the store; a hint only: racing readers may lose counts, and two keys may share a
        // hash.
        std::atomic<std::uint64_t> seen{~std::uint64_t{0}};
        std::atomic<std::uint32_t> uses{0};
        std::mutex mutex;
        Store() = default;
        Store(const Store&) = delete;
        Store& operator=(const Store&) = delete;
        ~Store();
    };

    DayFactorCache();
    DayFactorCache(const DayFactorCache& other);
    DayFactorCache& operator=(const DayFactorCache&) = delete;
    ~DayFactorCache();

    // The current state when it was made for the key, else null.
    const State* find(const Key& key) const {
        const State* state = current();
        return state != nullptr && state->key == key ? state : nullptr;
    }
    // The state for the key, made when the current one is for another and enough queries met the
    // key (a curve being solved changes between a few queries each, and a copy made for one
    // calculation may be read a few times only); null until then.
    const State* stateFor(const Key& key, bool now = false) const;
    // While a window is open, the curve differs from the state that is current only at times
    // inside [lo, hi] (a solver moving one pillar): days outside it are read and kept under that
    // state, days inside are computed afresh. Opened and closed by the curve's owner alone.
    // While suspended, nothing is read or kept (a curve being solved changes between a few
    // queries each); set by the curve's owner alone.
    void suspend(bool on) { m_suspended = on; }
    bool suspended() const { return m_suspended; }
    void openWindow(double lo, double hi) {
        m_windowOpen = true;
        m_windowLo = lo;
        m_windowHi = hi;
    }
    void closeWindow() { m_windowOpen = false; }
    bool windowOpen() const { return m_windowOpen; }
    bool outsideWindow(double t) const { return t < m_windowLo || t > m_windowHi; }
    const State* current() const {
        return m_store.load(std::memory_order_acquire)->current.load(std::memory_order_acquire);
    }
    // While set, every time answered from the cache raises *reach to it (the owner tracking how
    // far a calculation reads the curve); set and cleared by the owner alone.
    void recordReachInto(double* reach) { m_reach = reach; }
    void noteReach(double t) const {
        if (m_reach != nullptr && t > *m_reach) *m_reach = t;
    }
    // Read on every dated query of a kept day: inline, below.
    bool lookup(const State& state, std::int32_t serial, double& factor, double& time) const;
    void store(const State& state, std::int32_t serial, double factor, double time) const;

private:
    static constexpr std::uint32_t kStateAfter = 64;
    static constexpr std::int32_t kChunkShift = 8;
    static constexpr std::int32_t kChunkDays = 1 << kChunkShift;
    static constexpr std::size_t kChunkCount = (static_cast<std::size_t>(Date::MaxSerial) >> kChunkShift) + 1;
    static std::uint64_t bitsOf(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    static double valueOf(std::uint64_t bits) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static void release(Store* store);
    mutable std::atomic<Store*> m_store;
    mutable Store* m_leftStore = nullptr;
    double* m_reach = nullptr;
    bool m_suspended = false;
    bool m_windowOpen = false;
    double m_windowLo = 0.0, m_windowHi = 0.0;
    // Guards the choice of store (and copies taken from it); taken before a store's own lock.
    mutable std::mutex m_mutex;
};

// A day holds a value of the state whose generation it carries; generation 0 is never current.
struct DayFactorCache::Chunk {
    std::atomic<std::uint32_t> generation[kChunkDays];
    std::atomic<std::uint64_t> factor[kChunkDays];
    std::atomic<std::uint64_t> time[kChunkDays];
};

inline bool DayFactorCache::lookup(const State& state, std::int32_t serial, double& factor, double& time) const {
    const Chunk* chunk = state.chunks[static_cast<std::size_t>(serial >> kChunkShift)].load(std::memory_order_acquire);
    if (chunk == nullptr) return false;
    const std::size_t day = static_cast<std::size_t>(serial & (kChunkDays - 1));
    if (chunk->generation[day].load(std::memory_order_acquire) != state.generation) return false;
    factor = valueOf(chunk->factor[day].load(std::memory_order_relaxed));
    time = valueOf(chunk->time[day].load(std::memory_order_relaxed));
    return true;
}

} // namespace detail

} // namespace kez
