/*
 * Supports snapshot-based attribution with record list helpers, tolerant date reading and the
 * per-thread cache behind nearestSnapshotKey. That template asks cached first and, on a miss,
 * counts a search, walks the map and hands the result to store. Entries are never invalidated: a
 * refreshed map takes a new version, so its old answers stop matching and are overwritten in time.
 */
#include "kez/metrics/framework/SnapshotAttribution.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace snapshot_attribution {

struct Entry {
    // Only compared, never dereferenced, so an entry may outlive its map.
    const void* map = nullptr;
    std::uint64_t version = 0;
    std::size_t size = 0;
    std::string tradeDate;
    nearest_snapshot_detail::Answer answer;
};

// A few maps are live on a thread at a time; the oldest entry makes room for a new one.
constexpr std::size_t kCapacity = 32;

struct Cache {
    std::vector<Entry> entries;
    // The slot to overwrite next, which holds the oldest entry once the cache is full; it stays 0
    // until then.
    std::size_t next = 0;
    std::uint64_t searches = 0;
};

Cache& threadCache() {
    thread_local Cache cache;
    return cache;
}

std::atomic<std::uint64_t>& versionCounter() {
    static std::atomic<std::uint64_t> counter{0};
    return counter;
}

} // namespace snapshot_attribution
} // namespace

void removeTotalPriceChangePnL(std::vector<MetricResult>& records) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const MetricResult& r) {
                                     return r.metric_ == Metric::PRICE_CHANGE_PNL &&
                                            r.bucket_spec.bucket_schema == "TOTAL" &&
                                            r.bucket_spec.bucket_value.empty() && r.description == "Price Change PnL";
                                 }),
                  records.end());
}

void appendRecords(std::vector<MetricResult>& out, std::vector<MetricResult>&& more) {
    // Takes over the whole buffer only when `out` has too little room reserved; otherwise the
    // reserved storage is kept and the records are moved in one by one.
    if (out.empty() && out.capacity() < more.size()) {
        out = std::move(more);
        return;
    }
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::optional<Date> readDateText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        return Date(text);
    } catch (const char*) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The atomic increment gives each caller a different number, starting at 1, so an entry's default
// version 0 is never handed out.
std::uint64_t nextSnapshotMapVersion() { return ++snapshot_attribution::versionCounter(); }

std::uint64_t nearestSnapshotSearchCount() { return snapshot_attribution::threadCache().searches; }

namespace nearest_snapshot_detail {

const Answer* cached(const void* map, std::uint64_t version, std::size_t size, const std::string& tradeDate) {
    // A hit points into the cache itself, so it must be read before this thread stores again,
    // which may overwrite that entry.
    for (const snapshot_attribution::Entry& e : snapshot_attribution::threadCache().entries)
        if (e.map == map && e.version == version && e.size == size && e.tradeDate == tradeDate) return &e.answer;
    return nullptr;
}

const Answer& store(const void* map, std::uint64_t version, std::size_t size, const std::string& tradeDate,
                    Answer answer) {
    snapshot_attribution::Cache& cache = snapshot_attribution::threadCache();
    snapshot_attribution::Entry entry{map, version, size, tradeDate, std::move(answer)};
    // Reserving the full capacity once means later additions never move the entries already
    // stored.
    if (cache.entries.capacity() < snapshot_attribution::kCapacity)
        cache.entries.reserve(snapshot_attribution::kCapacity);
    if (cache.entries.size() < snapshot_attribution::kCapacity) {
        cache.entries.push_back(std::move(entry));
        return cache.entries.back().answer;
    }
    // store does not look for an equal key; callers come here only after cached has missed.
    snapshot_attribution::Entry& slot = cache.entries[cache.next];
    cache.next = (cache.next + 1) % snapshot_attribution::kCapacity;
    slot = std::move(entry);
    return slot.answer;
}

void countSearch() { ++snapshot_attribution::threadCache().searches; }

} // namespace nearest_snapshot_detail

} // namespace metrics
} // namespace kez
