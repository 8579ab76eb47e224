// A chain of 255 swap curves, each pricing its swaps on the next, in the flat key map: the writer
// merges each member's entries into its owner's few (small into large, so a save costs what it
// writes; 255 levels took 14 s before, and bench_persistence times the rows), every level is
// written, and the chain reads back whole.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "kez/curves/SwapCurve.hpp"
#include "kez/persistence/Persistence.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace flat_writer_depth_test {

namespace {

using namespace kez;

boost::shared_ptr<SwapCurve> chain(int depth) {
    boost::shared_ptr<SwapCurve> next;
    for (int level = 0; level < depth; ++level) {
        auto curve = boost::make_shared<SwapCurve>();
        curve->m_referenceDate = Date(15, 1, 2025);
        curve->m_isCurveBootstrapped = {false, false, false, false};
        curve->m_yieldCurvesForSwapPricing = {next, nullptr, nullptr, nullptr};
        curve->m_pillarLabels = {std::to_string(level)};
        curve->m_pillarDates = {Date(15, 1, 2026)};
        next = curve;
    }
    return next;
}

TEST(FlatWriterDepth, TwoHundredFiftyFiveNestedCurvesAreWrittenAndReadWhole) {
    const int depth = 255;
    const FlatMap map = saveToMap(*chain(depth));
    std::string prefix = "sc";
    for (int level = depth - 1; level > 0; --level) {
        ASSERT_EQ(map.count(prefix + ":m_pillarLabels"), 1u) << level;
        EXPECT_EQ(map.at(prefix + ":m_pillarLabels"), std::vector<std::string>{std::to_string(level)});
        prefix += "_tc_y1";
    }
    EXPECT_EQ(map.at(prefix + ":m_pillarLabels"), std::vector<std::string>{"0"});

    SwapCurve restored;
    loadFromMap(restored, map);
    int levels = 1;
    const YieldCurve* at = &restored;
    while (const auto* curve = dynamic_cast<const SwapCurve*>(at)) {
        if (curve->m_yieldCurvesForSwapPricing.empty() || !curve->m_yieldCurvesForSwapPricing.front()) break;
        at = curve->m_yieldCurvesForSwapPricing.front().get();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(saveToMap(restored), map);
}

} // namespace

}  // namespace flat_writer_depth_test
}  // namespace
