#include "kez/curves/DayFactorCache.hpp"

#include <initializer_list>
#include <memory>

namespace kez {

namespace detail {

DayFactorCache::Store::~Store() {
    delete current.load(std::memory_order_relaxed);
    delete previous;
    if (chunks != nullptr) {
        for (std::size_t i = 0; i < kChunkCount; ++i) delete chunks[i].load(std::memory_order_relaxed);
        delete[] chunks;
    }
}

void DayFactorCache::release(Store* store) {
    if (store != nullptr && store->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete store;
}

DayFactorCache::DayFactorCache() : m_store(new Store()) {}

// A copy holds the store of what it copied (taken under that one's lock, so that it is not being
// left at the time); the rest (window, reach, suspension, the query count) starts afresh.
DayFactorCache::DayFactorCache(const DayFactorCache& other) {
    const std::lock_guard<std::mutex> lock(other.m_mutex);
    Store* store = other.m_store.load(std::memory_order_acquire);
    store->holders.fetch_add(1, std::memory_order_relaxed);
    m_store.store(store, std::memory_order_relaxed);
}

DayFactorCache::~DayFactorCache() {
    release(m_store.load(std::memory_order_relaxed));
    release(m_leftStore);
}

const DayFactorCache::State* DayFactorCache::stateFor(const Key& key, bool now) const {
    std::uint64_t seen = 0xcbf29ce484222325ull;
    for (const std::uint64_t part :
         {key.xVersion, key.yVersion, key.spreadBits, key.leftBits, key.rightBits, key.shortRateBits,
          static_cast<std::uint64_t>(key.reference), static_cast<std::uint64_t>(key.dayCounter),
          static_cast<std::uint64_t>(key.variable), static_cast<std::uint64_t>(key.method),
          static_cast<std::uint64_t>(key.extrapolation), static_cast<std::uint64_t>(key.type->hash_code())})
        seen = (seen ^ part) * 0x100000001b3ull;
    if (!now) {
        Store& counted = *m_store.load(std::memory_order_acquire);
        if (counted.seen.load(std::memory_order_relaxed) != seen) {
            counted.seen.store(seen, std::memory_order_relaxed);
            counted.uses.store(1, std::memory_order_relaxed);
            return nullptr;
        }
        if (counted.uses.fetch_add(1, std::memory_order_relaxed) + 1 < kStateAfter) return nullptr;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    Store* store = m_store.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> storeLock(store->mutex);
    const State* current = store->current.load(std::memory_order_acquire);
    if (current != nullptr && current->key == key) return current;
    if (current != nullptr && store->holders.load(std::memory_order_acquire) > 1) {
        // Another curve may still be reading the state of another key: this one moves to a store
        // of its own, keeping the one it leaves until it next moves.
        storeLock.unlock();
        std::unique_ptr<Store> own(new Store());
        storeLock = std::unique_lock<std::mutex>(own->mutex);
        release(m_leftStore);
        m_leftStore = store;
        store = own.release();
        m_store.store(store, std::memory_order_release);
        current = nullptr;
    }
    if (store->chunks == nullptr) {
        store->chunks = new std::atomic<Chunk*>[kChunkCount];
        for (std::size_t i = 0; i < kChunkCount; ++i) store->chunks[i].store(nullptr, std::memory_order_relaxed);
    }
    if (++store->generation == 0) {
        // After 2^32 states the numbers come round again: the days kept so far are forgotten
        // (a new state means the curve changed, so no reader is among them; a store shared with
        // another curve gets no second state).
        for (std::size_t i = 0; i < kChunkCount; ++i)
            if (Chunk* chunk = store->chunks[i].load(std::memory_order_relaxed))
                for (auto& g : chunk->generation) g.store(0, std::memory_order_relaxed);
        store->generation = 1;
    }
    std::unique_ptr<State> fresh(new State{key, store->generation, store->chunks});
    delete store->previous;
    store->previous = current;
    store->current.store(fresh.get(), std::memory_order_release);
    return fresh.release();
}

void DayFactorCache::store(const State& state, std::int32_t serial, double factor, double time) const {
    std::atomic<Chunk*>& slot = state.chunks[static_cast<std::size_t>(serial >> kChunkShift)];
    Chunk* chunk = slot.load(std::memory_order_acquire);
    if (chunk == nullptr) {
        // Value-initialised: every day starts at generation 0.
        std::unique_ptr<Chunk> fresh(new Chunk());
        if (slot.compare_exchange_strong(chunk, fresh.get(), std::memory_order_acq_rel)) chunk = fresh.release();
    }
    const std::size_t day = static_cast<std::size_t>(serial & (kChunkDays - 1));
    chunk->factor[day].store(bitsOf(factor), std::memory_order_relaxed);
    chunk->time[day].store(bitsOf(time), std::memory_order_relaxed);
    chunk->generation[day].store(state.generation, std::memory_order_release);
}

} // namespace detail

} // namespace kez
