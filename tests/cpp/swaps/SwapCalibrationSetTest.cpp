/*
 * Fills one calibration set with two basis swaps and a cross-currency swap, then checks its
 * counts, its two maturity maps and its clone. The steps share that set, so the sizes and dates
 * expected later follow from the three swaps added at the start.
 */
#include <gtest/gtest.h>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_calibration_set_test {

using namespace kez_test;

namespace {

// Returns an owning raw pointer, so the caller must wrap it at once, as the test does with a
// shared_ptr. The 0.001 passed here is the quote expected back from the clone.
kez::CrossCurrencySwap* xccy(const kez::Date& end) {
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    return new kez::CrossCurrencySwap(ymd(2025, 1, 15), ymd(2025, 1, 15), end, cal, dc, 0.001, 1.1, kez::Quarterly,
                                      kez::Quarterly, cal, nullptr, nullptr, 1e6, 0, 0, 0, cal, cal, nullptr, 0, 0,
                                      -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing,
                                      kez::ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0, cal,
                                      cal, dc);
}

// Both swaps are filed by class, reach the pillar maps of their curves and are deep-copied by clone.
TEST(SwapCalibrationSet, BasisAndCrossCurrencyRows) {
    kez::CalibrationSet set;
    BasisTerms terms;
    terms.baseMargin = 0.002;
    auto basis = boost::make_shared<kez::BasisSwap>(terms.build());
    // Changed only after the first swap is built, so the two differ in end date alone and both
    // carry the 0.002 margin.
    terms.end = ymd(2026, 1, 15);
    auto shorter = boost::make_shared<kez::BasisSwap>(terms.build());
    auto cross = boost::shared_ptr<kez::CrossCurrencySwap>(xccy(ymd(2028, 1, 18)));
    set.add(basis);
    set.add(shorter);
    set.add(cross);
    EXPECT_EQ(set.InstrumentCount(), 3u);
    EXPECT_TRUE(set.HasSingleCurrencySpreadInstruments());
    EXPECT_TRUE(set.HasCrossCurrencySwaps());
    EXPECT_EQ(set.GetAllInstruments().size(), 3u);

    // Term-discount flag: the last term payment dates.
    const kez::InstrumentsByDate spread = set.InstrumentsByMaturitySpread(0, false, false, false, true);
    // Fatal on mismatch, because begin and rbegin below must not be dereferenced on an empty map.
    ASSERT_EQ(spread.size(), 2u);
    EXPECT_EQ(spread.begin()->first, ymd(2026, 1, 15));
    EXPECT_EQ(spread.rbegin()->second, basis);
    const kez::InstrumentsByDate xs = set.InstrumentsByMaturity(true, true, true, true);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(xs.begin()->first, ymd(2028, 1, 18));

    const kez::CalibrationSetPtr copy = set.clone();
    ASSERT_EQ(copy->m_basisSwapObjects.size(), 2u);
    ASSERT_EQ(copy->m_xccySwapObjects.size(), 1u);
    EXPECT_NE(copy->m_basisSwapObjects[0]->m_baseLeg, basis->m_baseLeg);
    // Requoting the copy to 0.01 must leave the source at 0.002; a shared swap would show 0.01
    // there.
    copy->m_basisSwapObjects[0]->Quote(0.01);
    EXPECT_DOUBLE_EQ(basis->Quote(), 0.002);
    EXPECT_DOUBLE_EQ(copy->m_xccySwapObjects[0]->Quote(), 0.001);
}

} // namespace

}  // namespace swap_calibration_set_test
}  // namespace
