#include <gtest/gtest.h>

#include <algorithm>

#include "kez/core/GlobalConstants.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace global_constants_test {

TEST(GlobalConstants, ForwardTenorGrid) {
    const auto& g = kez::kForwardTenorGrid;
    ASSERT_EQ(g.size(), 16u);
    EXPECT_EQ(g.front(), 0.0);
    EXPECT_EQ(g.back(), 8.0);
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
    EXPECT_EQ(g[1], 0.0027397260273972603);  // the double nearest 1/365
    EXPECT_EQ(g[4], 1.0 / 12.0);
}

TEST(GlobalConstants, FixedTexts) {
    EXPECT_EQ(kez::kDefaultDateOrder, "MDY");
    EXPECT_EQ(kez::kBuildConfiguration, "Release");
    EXPECT_EQ(kez::kObjectKindNames[0], "Basic");
    EXPECT_EQ(kez::kObjectKindNames[3], "RuvObjectStore");
    EXPECT_EQ(kez::kDateErrorMarkers[1], "#Invalid Date");
}

}  // namespace global_constants_test
}  // namespace
