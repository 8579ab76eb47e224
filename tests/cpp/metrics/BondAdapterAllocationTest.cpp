// The curve price of a bond position runs once per scenario on every VaR worker: it must not
// allocate. The replaced operator new counts the allocations of the calling thread while a counter
// is armed; everything else of the test program allocates as usual.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
namespace BondAdapterAllocationTest {
thread_local bool armed = false;
thread_local long allocations = 0;
} // namespace BondAdapterAllocationTest
} // namespace

void* operator new(std::size_t size) {
    if (BondAdapterAllocationTest::armed) ++BondAdapterAllocationTest::allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The whole unaligned family is replaced, so that no block is made by one allocator and released by
// another (the sanitizers' own operators stand in for any form left out).
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (BondAdapterAllocationTest::armed) ++BondAdapterAllocationTest::allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
namespace BondAdapterAllocationTest {

TEST(BondAdapterAllocation, PriceWithCurveAllocatesNothing) {
    using kez::Date;
    auto bond = boost::make_shared<kez::FixedRateBond>(Date(15, 1, 2025), Date(15, 1, 2035), kez::Annual, 0.03,
                                                       kez::INTEREST, Date(), 100.0,
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    kez::metrics::BondAdapter adapter(bond, "B1");
    auto curve = boost::make_shared<kez::YieldCurve>(Date(15, 1, 2025),
                                                     std::vector<Date>{Date(15, 1, 2026), Date(15, 1, 2040)},
                                                     std::vector<double>{0.025, 0.03}, kez::Continuous,
                                                     kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    // The curve fills its discount-factor cache on the first calls; that is the curve's own store.
    double warm = 0.0;
    for (int i = 0; i < 300; ++i)
        warm = adapter.calculatePriceWithCurve(curve.get());
    ASSERT_TRUE(warm > 90.0 && warm < 110.0);
    allocations = 0;
    armed = true;
    int differing = 0;
    for (int i = 0; i < 100; ++i)
        if (adapter.calculatePriceWithCurve(curve.get()) != warm) ++differing;
    armed = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(differing, 0);
}

} // namespace BondAdapterAllocationTest
} // namespace
