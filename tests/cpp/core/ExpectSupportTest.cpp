#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace expect_support_test {

namespace {

using kez_test::ErrorWhat;
using kez_test::nothingThrown;
using kez_test::thrownAs;

void throwError() { throw kez::Error("dir/Here.cpp", 7, "kez::f", "m"); }
void throwBare() { throw "bare"; }
void throwString() { throw std::string("s"); }
void throwRange() { throw std::out_of_range("r"); }
void throwNumber() { throw 3; }
void returns() {}

const char* const kWhat = "m (kez::f: Here.cpp, l.7)";

// The suites' failure checks are only as good as these readers: each reads its kinds, and what it
// does not take must reach the test rather than pass for a text.
TEST(ExpectSupport, EachReaderReadsItsKinds) {
    EXPECT_EQ(kez_test::errorMessage(throwError), "m");
    EXPECT_EQ(kez_test::errorWhat(throwError), kWhat);
    EXPECT_EQ(kez_test::bareText(throwBare), "bare");
    EXPECT_EQ(kez_test::exceptionWhat(throwRange), "r");
    EXPECT_EQ(kez_test::exceptionWhat(throwError), kWhat);
    EXPECT_EQ(kez_test::thrownText(throwBare), "bare");
    EXPECT_EQ(kez_test::thrownText(throwString), "s");
    EXPECT_EQ(kez_test::thrownText(throwError), "m");
    EXPECT_EQ(kez_test::thrownText(throwRange), "r");
    const kez::Error e = kez_test::errorOf(throwError);
    EXPECT_EQ(e.message(), "m");
    EXPECT_EQ(std::string(e.what()), kWhat);
}

TEST(ExpectSupport, EachReaderLetsOtherKindsThrough) {
    EXPECT_THROW(kez_test::errorMessage(throwBare), const char*);
    EXPECT_THROW(kez_test::errorMessage(throwRange), std::out_of_range);
    EXPECT_THROW(kez_test::errorWhat(throwRange), std::out_of_range);
    EXPECT_THROW(kez_test::errorWhat(throwString), std::string);
    EXPECT_THROW(kez_test::bareText(throwString), std::string);
    EXPECT_THROW(kez_test::bareText(throwError), kez::Error);
    EXPECT_THROW(kez_test::exceptionWhat(throwBare), const char*);
    EXPECT_THROW(kez_test::exceptionWhat(throwString), std::string);
    EXPECT_THROW(kez_test::thrownText(throwNumber), int);
    EXPECT_THROW(kez_test::errorOf(throwBare), const char*);
    EXPECT_THROW(kez_test::errorOf(throwRange), std::out_of_range);
}

TEST(ExpectSupport, NothingThrownReadsTheSameForEveryReader) {
    EXPECT_EQ(nothingThrown, "<nothing thrown>");
    EXPECT_EQ(kez_test::errorMessage(returns), nothingThrown);
    EXPECT_EQ(kez_test::errorWhat(returns), nothingThrown);
    EXPECT_EQ(kez_test::bareText(returns), nothingThrown);
    EXPECT_EQ(kez_test::exceptionWhat(returns), nothingThrown);
    EXPECT_EQ(kez_test::thrownText(returns), nothingThrown);
    EXPECT_EQ((thrownAs<std::string, kez::Error>(returns)), nothingThrown);
}

TEST(ExpectSupport, ErrorOfReportsACallThatThrowsNothing) {
    kez::Error e("", 0, "", "");
    EXPECT_NONFATAL_FAILURE(e = kez_test::errorOf(returns), "no kez::Error thrown");
    EXPECT_EQ(e.message(), nothingThrown);
}

// The generic reader tries the kinds in the order listed: a kez::Error listed before
// std::exception reads by its message, after it by what().
TEST(ExpectSupport, ThrownAsTriesKindsInOrder) {
    EXPECT_EQ((thrownAs<kez::Error, std::exception>(throwError)), "m");
    EXPECT_EQ((thrownAs<std::exception, kez::Error>(throwError)), kWhat);
    EXPECT_EQ((thrownAs<ErrorWhat, std::exception>(throwError)), kWhat);
    EXPECT_EQ((thrownAs<kez::Error, std::string>(throwString)), "s");
    EXPECT_EQ(thrownAs<std::string>(throwString), "s");
    EXPECT_THROW((thrownAs<kez::Error, std::string>(throwBare)), const char*);
    EXPECT_THROW(thrownAs<std::invalid_argument>(throwRange), std::out_of_range);
}

} // namespace

}  // namespace expect_support_test
}  // namespace
