#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "curves/CurveFixtures.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace pillar_order_test {

using namespace kez;
using kez_test::ymd;

namespace {

const Date kRef = ymd(2025, 1, 15);

// Each row is a curve whose pillars are out of order or repeated: before the check the first row
// answered 4% at its own 5% pillar (2030-01-15), interpolating over a time axis that runs backwards.
struct BadPillars {
    const char* name;
    std::function<void()> build;
    const char* offending; // the first date not after its predecessor; empty where a calendar places it
};

TEST(PillarOrder, UnsortedOrRepeatedPillarsAreRefusedNamingTheFirstOffendingDate) {
    const BadPillars rows[] = {
        {"zero rates, unsorted",
         [] {
             YieldCurve(kRef, {ymd(2026, 1, 15), ymd(2030, 1, 15), ymd(2027, 1, 15)}, {0.03, 0.05, 0.04},
                        Continuous, 1, 2);
         },
         "2027-01-15"},
        {"zero rates, repeated",
         [] {
             YieldCurve(kRef, {ymd(2026, 1, 15), ymd(2026, 1, 15), ymd(2027, 1, 15)}, {0.03, 0.05, 0.04},
                        Continuous, 1, 2);
         },
         "2026-01-15"},
        {"discount factors, unsorted",
         [] {
             YieldCurve(kRef, {kRef, ymd(2027, 1, 15), ymd(2026, 1, 15)}, {1.0, 0.92, 0.96}, 2, 2);
         },
         "2026-01-15"},
        {"tenors, unsorted",
         [] {
             YieldCurve(kRef, {Period("1Y"), Period("6M"), Period("2Y")}, {0.03, 0.05, 0.04}, Continuous, 1, 2,
                        Calendar(), DayCounter(DayCounter::Act365Fixed), Date());
         },
         ""},
    };
    for (const BadPillars& row : rows) {
        const std::string message = kez_test::errorMessage(row.build);
        const std::string named = *row.offending ? std::string("pillar date ") + row.offending : "pillar date ";
        EXPECT_NE(message.find(named), std::string::npos) << row.name << ": " << message;
        EXPECT_NE(message.find(" is not after the pillar before it"), std::string::npos) << row.name << ": " << message;
    }
}

TEST(PillarOrder, SortedPillarsAnswerTheirOwnRates) {
    // Continuous zero rates are stored as given, so each pillar returns its input rate.
    const YieldCurve curve(kRef, {ymd(2026, 1, 15), ymd(2027, 1, 15), ymd(2030, 1, 15)}, {0.03, 0.04, 0.05},
                           Continuous, 1, 2);
    EXPECT_NEAR(curve.InterpolatedValue(curve.m_times[3]), 0.05, 1e-15);
    EXPECT_NEAR(curve.InterpolatedValue(curve.m_times[2]), 0.04, 1e-15);
}

} // namespace

}  // namespace pillar_order_test
}  // namespace
