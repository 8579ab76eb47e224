#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "support/Expect.hpp"

namespace {

struct LocatedCase {
    const char* file;
    int line;
    const char* function;
    const char* message;
    const char* expected;
};

class ErrorLocated : public ::testing::TestWithParam<LocatedCase> {};

TEST_P(ErrorLocated, WhatHoldsMessageAndLocation) {
    const auto& c = GetParam();
    const kez::Error e(c.file, c.line, c.function, c.message);
    EXPECT_STREQ(e.what(), c.expected);
    EXPECT_EQ(e.message(), c.message);
    const kez::Error copy = e;
    EXPECT_STREQ(copy.what(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorLocated,
    ::testing::Values(
        LocatedCase{"/a/b/Date.cpp", 33, "kez::Date::Date", " Date (12) outside of range.",
                    " Date (12) outside of range. (kez::Date::Date: Date.cpp, l.33)"},
        LocatedCase{"C:\\a\\b\\Date.cpp", 33, "kez::Date::Date", "m", "m (kez::Date::Date: Date.cpp, l.33)"},
        LocatedCase{"C:\\a/b\\c/Mixed.cpp", 7, "f", "m", "m (f: Mixed.cpp, l.7)"},
        LocatedCase{"Plain.cpp", -4, "f", "m", "m (f: Plain.cpp, l.-4)"},
        LocatedCase{"", 1, "f", "m", "m (f: , l.1)"},
        LocatedCase{"x/Date.cpp", 33, "(unknown)", "m", "m (Date.cpp, l.33)"},
        LocatedCase{"x/Date.cpp", 33, "(Unknown)", "m", "m ((Unknown): Date.cpp, l.33)"},
        LocatedCase{"x/Date.cpp", 33, "(unknown) ", "m", "m ((unknown) : Date.cpp, l.33)"},
        LocatedCase{"x/E.cpp", 2, "f", "", " (f: E.cpp, l.2)"}));

struct Sample {
    Sample& operator++() { KEZ_FAIL("inc"); }
    int value(int) const { KEZ_FAIL("v=", 3, ' ', 1.5); }
    operator double() const { KEZ_FAIL("conv"); }
    static void stat() { KEZ_FAIL("s"); }
};

std::string thrownBy(const kez_test::Call& call) { return kez_test::thrownLocation(call); }

TEST(ErrorMacro, FillsQualifiedFunctionName) {
    EXPECT_NE(thrownBy([] { Sample s; ++s; }).find("::Sample::operator ++: ErrorTest.cpp, l."), std::string::npos);
    EXPECT_NE(thrownBy([] { Sample s; (void)s.value(1); }).find("v=3 1.5 ({anonymous}::Sample::value: "), std::string::npos);
    EXPECT_NE(thrownBy([] { Sample s; (void)static_cast<double>(s); }).find("::Sample::operator double: "),
              std::string::npos);
    EXPECT_NE(thrownBy([] { Sample::stat(); }).find("::Sample::stat: "), std::string::npos);
}

TEST(ErrorMacro, ParsesSignatures) {
    using kez::detail::qualifiedFunctionName;
    EXPECT_EQ(qualifiedFunctionName("kez::Date::Date(int, int, int)"), "kez::Date::Date");
    EXPECT_EQ(qualifiedFunctionName("static kez::Date kez::Date::Today()"), "kez::Date::Today");
    EXPECT_EQ(qualifiedFunctionName("kez::Date& kez::Date::operator=(int)"), "kez::Date::operator =");
    EXPECT_EQ(qualifiedFunctionName("double kez::f(const std::vector<int>&) [with T = int]"), "kez::f");
    EXPECT_EQ(qualifiedFunctionName("std::map<int, int> kez::g<std::pair<int, int> >::h() const"),
              "kez::g<std::pair<int, int> >::h");
}

} // namespace
