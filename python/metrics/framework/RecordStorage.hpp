#pragma once

// The storage of the result records that Python owns, kept per thread for the next call's records.
// A call hands out a dozen or more records of some nine hundred bytes each and they die together:
// more than the allocator keeps at hand for one size, so most of them went through its slow path
// twice per call. The storage is what operator new gives for one record, so a record made or freed
// by any other route (a plain new or delete) is as sound as one that went through here.

namespace kez {

// Room for one MetricResult; throws std::bad_alloc.
void* takeRecordStorage();
// Gives back room from takeRecordStorage or from operator new for one MetricResult.
void giveRecordStorage(void* storage) noexcept;

} // namespace kez
