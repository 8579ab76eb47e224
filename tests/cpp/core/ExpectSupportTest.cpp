#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "support/Expect.hpp"

namespace {

using kez_test::AnyOther;
using kez_test::Located;
using kez_test::thrownAs;

void throwError() { throw kez::Error("dir/Here.cpp", 7, "kez::f", "m"); }

// The suites' failure checks are only as good as these readers: the kinds are tried in the order
// listed, and what no kind takes must reach the test rather than pass for a text.
TEST(ExpectSupport, ReadsKindsInOrderAndLetsTheRestThrough) {
    EXPECT_EQ(thrownAs<const char*>([] {}, "none"), "none");
    EXPECT_EQ(thrownAs<const char*>([] { throw "bare"; }, ""), "bare");
    EXPECT_EQ(thrownAs<std::string>([] { throw std::string("s"); }, ""), "s");
    EXPECT_EQ((thrownAs<kez::Error, std::exception>(throwError, "")), "m");
    EXPECT_EQ((thrownAs<std::exception, kez::Error>(throwError, "")), "m (kez::f: Here.cpp, l.7)");
    EXPECT_EQ(thrownAs<Located>(throwError, ""), "m (kez::f: Here.cpp, l.7)");
    EXPECT_EQ((thrownAs<const char*, AnyOther>([] { throw 3; }, "")), "<other>");
    EXPECT_THROW(thrownAs<const char*>(throwError, ""), kez::Error);
    EXPECT_THROW((thrownAs<kez::Error, std::string>([] { throw "bare"; }, "")), const char*);
    EXPECT_THROW(thrownAs<std::invalid_argument>([] { throw std::out_of_range("r"); }, ""), std::out_of_range);
}

TEST(ExpectSupport, FailureOfTakesBareTextsOnlyWhenAsked) {
    const auto bare = [] { throw "bare"; };
    EXPECT_EQ(kez_test::failureOf(bare, true).message, "bare");
    EXPECT_EQ(kez_test::failureOf(bare, false).message, "<other>");
    const kez_test::Failure located = kez_test::failureOf(throwError, false);
    EXPECT_EQ(located.message, "m");
    EXPECT_EQ(located.where, "m (kez::f: Here.cpp, l.7)");
    EXPECT_EQ(kez_test::failureOf([] {}, true).message, "");
}

} // namespace
