// Overnight discount factors across the rate range (negative, zero, ordinary and very high
// overnight rates) and the horizon range (one day to fifty years), against the daily compounding
// of the rate over business-day steps written out here.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <ostream>

#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_region_test {

using namespace kez;
using namespace kez_test;

namespace {

bool weekend(const Date& d) { return d.Weekday() == 1 || d.Weekday() == 7; }

// ∏ 1 / (1 + r d / 365) over the weekday-to-weekday steps from a to b (a and b business days).
double dailyCompounded(double r, const Date& a, const Date& b) {
    long double df = 1.0L;
    Date d = a;
    while (d < b) {
        Date next = d + 1;
        while (weekend(next)) next = next + 1;
        const double days = static_cast<double>(next.SerialNumber() - d.SerialNumber());
        df /= 1.0L + static_cast<long double>(r) * days / 365.0L;
        d = next;
    }
    return static_cast<double>(df);
}

Date businessDay(Date d) {
    while (weekend(d)) d = d + 1;
    return d;
}

struct OvernightRegion {
    const char* name;
    double rate;
    int fromDays; // start of the interval, days after the reference date
    int days;     // length of the interval
};

std::ostream& operator<<(std::ostream& os, const OvernightRegion& r) { return os << r.name; }

class OvernightRegionTest : public ::testing::TestWithParam<OvernightRegion> {};

TEST_P(OvernightRegionTest, DiscountFactorIsTheDailyCompoundedRate) {
    const OvernightRegion& r = GetParam();
    const auto curve = flatCurve(r.rate, boost::make_shared<Calendar>());
    const Date a = businessDay(referenceDate() + static_cast<std::int64_t>(r.fromDays));
    const Date b = businessDay(a + static_cast<std::int64_t>(r.days));
    const double expected = dailyCompounded(r.rate, a, b);
    const double df = curve->DiscountFactor(a, b);
    ASSERT_TRUE(std::isfinite(df)) << df;
    EXPECT_NEAR(df, expected, 1e-11 * expected);
    // The discount factor from the reference date chains through a.
    EXPECT_NEAR(curve->DiscountFactor(b), curve->DiscountFactor(a) * df, 1e-11 * expected);
    // Direction: positive rates discount, negative ones accrete.
    if (r.rate > 0.0) {
        EXPECT_LT(df, 1.0);
    } else if (r.rate < 0.0) {
        EXPECT_GT(df, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, OvernightRegionTest,
    ::testing::Values(OvernightRegion{"ordinaryOneDay", 0.04, 0, 1}, OvernightRegion{"ordinaryYear", 0.04, 30, 365},
                      OvernightRegion{"negativeWeek", -0.0075, 3, 7},
                      OvernightRegion{"negativeFiveYears", -0.0075, 100, 5 * 365},
                      OvernightRegion{"deeplyNegativeFiftyYears", -0.02, 0, 50 * 365},
                      OvernightRegion{"zero", 0.0, 10, 3650}, OvernightRegion{"tiny", 1e-8, 10, 3650},
                      OvernightRegion{"highFiftyYears", 0.15, 0, 50 * 365},
                      OvernightRegion{"farOneDay", 0.03, 60 * 365, 1}));

TEST(OvernightRegionLimits, CurveInTheLastYearOfTheRangeDiscountsToItsLastDay) {
    const auto calendar = boost::make_shared<Calendar>();
    const Date reference = businessDay(Date(1, 12, 2199));
    auto set = boost::make_shared<CalibrationSet>();
    set->add(boost::make_shared<OvernightRate>(DayCounter(DayCounter::Act365Fixed), reference,
                                               businessDay(reference + 1), -0.004));
    CurveSettings settings;
    settings.dayCount = DayCounter(DayCounter::Act365Fixed);
    const auto curve = makeCurve(reference, set, calendar, settings);
    const Date last(31, 12, 2199);
    ASSERT_FALSE(weekend(last));
    EXPECT_NEAR(curve->DiscountFactor(last), dailyCompounded(-0.004, reference, last), 1e-13);
    EXPECT_GT(curve->DiscountFactor(last), 1.0);
}

// One-period overnight index swaps on a flat overnight curve: the fair rate is the daily
// compounded growth over the swap on the fixed leg's Act/360, and at that rate the swap is worth 0.
struct OisRegion {
    const char* name;
    double rate;
    int days;
};

std::ostream& operator<<(std::ostream& os, const OisRegion& r) { return os << r.name; }

class OisRegionTest : public ::testing::TestWithParam<OisRegion> {};

TEST_P(OisRegionTest, FairRateIsTheCompoundedGrowth) {
    const OisRegion& r = GetParam();
    const auto calendar = boost::make_shared<Calendar>();
    const auto curve = flatCurve(r.rate, calendar);
    const YieldCurvePtr c = curve->m_selfPtr;
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = businessDay(referenceDate() + static_cast<std::int64_t>(r.days));
    terms.periodMonths = 0;
    terms.rate = 0.0;
    const auto swap = makeOis(terms, *calendar);
    const double tau = (terms.end - terms.start) / 360.0;
    const double fair = (1.0 / dailyCompounded(r.rate, terms.start, terms.end) - 1.0) / tau;
    const double f = swap->FairValue(c, c, c, c, 1.0);
    ASSERT_TRUE(std::isfinite(f)) << f;
    EXPECT_NEAR(f, fair, 1e-10 * std::max(1.0, std::fabs(fair)));
    swap->m_fixedRate = fair;
    EXPECT_NEAR(swap->NPV(c, c, c, c, 1.0), 0.0, 1e-9 * terms.notional);
}

INSTANTIATE_TEST_SUITE_P(Regions, OisRegionTest,
                         ::testing::Values(OisRegion{"week", 0.04, 7}, OisRegion{"negativeYear", -0.0075, 365},
                                           OisRegion{"negativeThirtyYears", -0.005, 30 * 365},
                                           OisRegion{"zeroFiveYears", 0.0, 5 * 365},
                                           OisRegion{"highTenYears", 0.2, 10 * 365}));

TEST(OvernightRegionLimits, NanTimesGiveNanAndTimesBeyondTheDatesRaise) {
    const auto curve = flatCurve(-0.01, boost::make_shared<Calendar>());
    EXPECT_TRUE(std::isnan(curve->DiscountFactor(std::nan(""))));
    EXPECT_TRUE(std::isnan(curve->DiscountFactor(0.5, std::nan(""))));
    EXPECT_TRUE(std::isnan(curve->OvernightRate(std::nan(""))));
    for (double t : {1e300, -HUGE_VAL, HUGE_VAL})
        EXPECT_NE(kez_test::errorMessage([&] { curve->DiscountFactor(t); }).find("lies outside the date range"),
                  std::string::npos)
            << t;
    // Times on either side of the reference date stay daily compounded.
    EXPECT_NEAR(curve->DiscountFactor(Date(31, 12, 2199)), dailyCompounded(-0.01, Date(3, 1, 2025), Date(31, 12, 2199)) *
                                                               curve->DiscountFactor(Date(3, 1, 2025)),
                1e-9);
}

// Ladders of overnight index swaps out to thirty years at negative, zero and high fixed rates,
// solved on each interpolated variable: every swap reprices to nothing at its own rate.
struct LadderRegion {
    const char* name;
    double rate;
    int variable; // 10 overnight rates, 1 continuous rates, 2 discount factors
};

std::ostream& operator<<(std::ostream& os, const LadderRegion& r) { return os << r.name; }

class OisLadderRegion : public ::testing::TestWithParam<LadderRegion> {};

TEST_P(OisLadderRegion, EverySwapReprices) {
    const LadderRegion& r = GetParam();
    const auto calendar = boost::make_shared<Calendar>();
    auto set = boost::make_shared<CalibrationSet>();
    Date last;
    for (const char* tenor : {"1M", "6M", "1Y", "2Y", "5Y", "10Y", "20Y", "30Y"}) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar->Adjust(calendar->Advance(terms.start, Period(tenor), false, false), Following);
        terms.rate = r.rate;
        terms.tenor = tenor;
        set->add(makeOis(terms, *calendar));
        last = terms.end;
    }
    CurveSettings settings;
    settings.variable = r.variable;
    if (r.variable != 10) settings.interpolation = {2};
    const auto curve = makeCurve(referenceDate(), set, calendar, settings);
    const YieldCurvePtr c = curve->m_selfPtr;
    for (const auto& swap : set->m_overnightIndexSwaps) {
        const double npv = swap->NPV(c, c, c, c, 1.0);
        ASSERT_TRUE(std::isfinite(npv));
        EXPECT_NEAR(npv, 0.0, 1e-6 * swap->m_notional) << swap->Label();
        EXPECT_NEAR(swap->FairValue(c, c, c, c, 1.0), r.rate, 1e-10) << swap->Label();
    }
    const double df30 = curve->DiscountFactor(last);
    if (r.rate < 0.0) {
        EXPECT_GT(df30, 1.0);
    } else if (r.rate > 0.0) {
        EXPECT_LT(df30, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, OisLadderRegion,
                         ::testing::Values(LadderRegion{"negativeOvernight", -0.006, 10},
                                           LadderRegion{"negativeContinuous", -0.006, 1},
                                           LadderRegion{"negativeDiscountFactors", -0.006, 2},
                                           LadderRegion{"zero", 0.0, 10}, LadderRegion{"high", 0.25, 10},
                                           LadderRegion{"highContinuous", 0.25, 1}));

} // namespace

}  // namespace overnight_region_test
}  // namespace
