#include "metrics/framework/RecordStorage.hpp"

#include "kez/metrics/framework/MetricResult.hpp"

#include <new>

namespace kez {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Storage reused at once would hide a record used after it was freed.
constexpr int kRecordStorageKept = 0;
#else
constexpr int kRecordStorageKept = 64;
#endif
constexpr std::size_t kRecordStorageSize = sizeof(metrics::MetricResult);

// Zero-initialised and trivially destructible, so readable in a thread until its very end: a record
// freed after the drain below goes straight back to operator delete.
struct RecordStorageSlots {
    void* slot[kRecordStorageKept > 0 ? kRecordStorageKept : 1];
    int count;
    bool draining;
    bool drained;
};

thread_local RecordStorageSlots recordStorageSlots;

// A thread that kept storage gives it back when it ends.
struct RecordStorageDrain {
    ~RecordStorageDrain() {
        RecordStorageSlots& s = recordStorageSlots;
        s.drained = true;
        while (s.count > 0) ::operator delete(s.slot[--s.count], kRecordStorageSize);
    }
};

} // namespace

void* takeRecordStorage() {
    RecordStorageSlots& s = recordStorageSlots;
    if (s.count > 0) return s.slot[--s.count];
    return ::operator new(kRecordStorageSize);
}

void giveRecordStorage(void* storage) noexcept {
    RecordStorageSlots& s = recordStorageSlots;
    if (s.drained || s.count >= kRecordStorageKept) return ::operator delete(storage, kRecordStorageSize);
    if (!s.draining) {
        static thread_local const RecordStorageDrain drain;
        (void)drain;
        s.draining = true;
    }
    s.slot[s.count++] = storage;
}

} // namespace kez
