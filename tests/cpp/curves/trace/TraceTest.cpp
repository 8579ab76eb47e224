/*
 * Builds swap curves from short ladders of bills with debug tracing switched on, captures what the
 * build writes to stderr and checks the lines as text. A build helper does the capture and splits
 * the text, and the tests then compare whole lines or count those with a given prefix. The pillar
 * count and the global flag decide which lines appear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "curves/CurveFixtures.hpp"

using namespace kez;
using kez_test::ymd;

namespace {

// Switched on before any test can read the switch.
const bool kSwitchedOn = [] { return ::setenv("KEZ_SWAPCURVE_DEBUG", "1", 1) == 0; }();

// Empty text gives an empty vector and a final newline adds no blank line, so the exact line
// counts below hold.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the line; the bool adds 0
    // or 1.
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

std::vector<std::string> traceOfBuild(int bills, bool global) {
    const Date ref = ymd(2025, 1, 15);
    // The hand values for two bills (quotes 0.02 and 0.0205, 30 and 60 days) depend on these
    // arguments, so change both together.
    const auto set = kez_test::ladder(ref, bills, 30, 0.02, 0.0005);
    ::testing::internal::CaptureStderr();
    const SwapCurve curve(ref, set, 1, 2, DayCounter(DayCounter::ActActISDA), global);
    return linesOf(::testing::internal::GetCapturedStderr());
}

TEST(Trace, SwitchIsOn) {
    ASSERT_TRUE(kSwitchedOn);
    EXPECT_TRUE(swapCurveDebugEnabled());
}

// IN and OUT lines for any size: guesses are the quotes, solutions the continuous zero rates
// -ln(1 / (1 + y d / 360)) / t of the two bills.
TEST(Trace, GlobalBootstrapInAndOut) {
    const std::vector<std::string> lines = traceOfBuild(2, true);
    ASSERT_EQ(lines.size(), 2u);
    std::ostringstream date;
    date << ymd(2025, 1, 15);
    // For the first bill this is ln(1.0016667) / 0.0821918, about 0.02026. Both sides are compared
    // as printed text, here at the stream's default six significant digits.
    const double z0 = std::log(1.0 + 0.02 * 30.0 / 360.0) / (30.0 / 365.0);
    const double z1 = std::log(1.0 + 0.0205 * 60.0 / 360.0) / (60.0 / 365.0);
    std::ostringstream in, out;
    in << "[KEZEFFRDBG] GlobalBootstrap IN refDate=" << date.str() << " nInstr=2 firstGuesses n=2 g0=" << 0.02
       << " gN=" << 0.0205;
    out << "[KEZEFFRDBG] GlobalBootstrap OUT refDate=" << date.str() << " solved n=2 z0=" << z0 << " zN=" << z1;
    EXPECT_EQ(lines[0], in.str());
    EXPECT_EQ(lines[1], out.str());
    // The sequential solve writes nothing.
    EXPECT_TRUE(traceOfBuild(2, false).empty());
}

// The per-iteration and objective lines appear only for 18 (or, for the solver, 16) pillars.
TEST(Trace, DetailOnlyForEighteenPillars) {
    const std::vector<std::string> eighteen = traceOfBuild(18, true);
    EXPECT_GT(countStarting(eighteen, "[KEZEFFRDBG] solve n=18 iter=0 "), 0u);
    EXPECT_GT(countStarting(eighteen, "[KEZEFFRDBG] ObjFn n=18 NPV0="), 0u);
    EXPECT_EQ(countStarting(eighteen, "[KEZEFFRDBG] ObjFnLoop first cls=class kez::Diro Start="),
              countStarting(eighteen, "[KEZEFFRDBG] ObjFnLoop first NPV0="));
    EXPECT_EQ(countStarting(eighteen, "[KEZEFFRDBG] GlobalBootstrap OUT "), 1u);
    EXPECT_NE(eighteen.back().find(" full="), std::string::npos);

    const std::vector<std::string> seventeen = traceOfBuild(17, true);
    EXPECT_EQ(seventeen.size(), 2u);
    EXPECT_EQ(seventeen[0].find("gfull="), std::string::npos);

    // At 16 pillars the solver lines appear without the objective ones, so the two kinds have
    // separate conditions.
    const std::vector<std::string> sixteen = traceOfBuild(16, true);
    EXPECT_GT(countStarting(sixteen, "[KEZEFFRDBG] solve n=16 "), 0u);
    EXPECT_EQ(countStarting(sixteen, "[KEZEFFRDBG] ObjFn"), 0u);
}

TEST(Trace, MitigationsOff) {
    ::setenv("KEZ_BOOTSTRAP_MITIGATE", "0", 1);
    // The variable is removed before the assertions, since a failing ASSERT returns at once and
    // would leave it set for later tests.
    const std::vector<std::string> lines = traceOfBuild(2, true);
    ::unsetenv("KEZ_BOOTSTRAP_MITIGATE");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "[KEZEFFRDBG] GlobalBootstrap mitigations OFF (KEZ_BOOTSTRAP_MITIGATE=0)");
}

} // namespace
