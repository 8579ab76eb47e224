#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/AsianOption.hpp"
#include "kez/engines/AsianPay.hpp"
#include "kez/engines/GpuKernels.hpp"
#include "kez/engines/GpuPricer.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace asian_option_test {

namespace {

using namespace kez;

// Constructor with year fractions: call/put, strike, vol, elapsed, T, Tdel, rd, rf, spot, average,
// fixings, done, average type, strike type, method.
AsianOption makeOption(int cp, double K, double vol, double elapsed, double T, double Tdel, double rd, double rf,
                       double S, double A, int n, int done, int avgType, int strikeType, int method,
                       int paths = 20000) {
    return AsianOption(cp, K, vol, elapsed, T, Tdel, rd, rf, S, A, n, done, avgType, strikeType, method, 1, 1.0, 10,
                       paths);
}

TEST(AsianOption, SettledFixedCallDiscountsAnnually) {
    // 5 / 1.05^0.5.
    AsianOption o = makeOption(0, 100.0, 0.2, 1.0, 0.5, 0.5, 0.05, 0.02, 100.0, 105.0, 12, 12, 0, 0, 1);
    EXPECT_NEAR(o.Price(1, false), 4.8795003647, 1e-9);
    EXPECT_NEAR(o.Price(1, false), 5.0 / std::sqrt(1.05), 1e-12);
    EXPECT_NEAR(o.MonteCarloPrice(0), 5.0 / std::sqrt(1.05), 1e-12);
}

TEST(AsianPay, FixingOffsetsReadTheSpotAndThePath) {
    const double levels[] = {101.0, 102.0, 99.0, 98.0, 103.0};
    // (100 + 102 + 103) / 3 - 100.
    const AsianPay fresh(100.0, true, 100.0, true, true, 0.0, {0, 2, 5}, 0);
    EXPECT_NEAR(fresh.PathValue(levels, 5), 1.6666666667, 1e-10);
    // The average 97 stands for 3 fixings: (3 * 97 + 102 + 103) / 5 - 98.
    const AsianPay seasoned(98.0, true, 100.0, true, true, 97.0, {2, 5}, 3);
    EXPECT_NEAR(seasoned.PathValue(levels, 5), 1.2, 1e-12);
    // An offset beyond the path reads its last level.
    const AsianPay beyond(100.0, true, 100.0, true, true, 0.0, {9}, 0);
    EXPECT_DOUBLE_EQ(beyond.PathValue(levels, 5), 3.0);
    // Floating strike put: average (101 + 99) / 2 = 100 against the final 103.
    const AsianPay floating(0.0, false, 100.0, false, true, 0.0, {1, 3}, 0);
    EXPECT_DOUBLE_EQ(floating.PathValue(levels, 5), 0.0);
    const AsianPay floatingCall(0.0, true, 100.0, false, true, 0.0, {1, 3}, 0);
    EXPECT_DOUBLE_EQ(floatingCall.PathValue(levels, 5), 3.0);
    // Geometric average of 100 and 102 * 103 ... sqrt(99 * 101) against 98.
    const AsianPay geometric(98.0, true, 100.0, true, false, 0.0, {1, 3}, 0);
    EXPECT_NEAR(geometric.PathValue(levels, 5), std::sqrt(101.0 * 99.0) - 98.0, 1e-12);
}

TEST(AsianOption, ContinuousGeometricCallAndPut) {
    // Put uses the put formula, carry rd - rf and discount rd.
    AsianOption call = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    AsianOption put = makeOption(1, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    EXPECT_NEAR(call.Price(11, false), 4.9857598272, 1e-9);
    EXPECT_NEAR(put.Price(11, false), 3.8694932717, 1e-9);
    // Put-call parity on the geometric average: C - P = e^{-rT} (E[G] - K).
    const double EG = 100.0 * std::exp((0.03 - 0.04 / 6.0) / 2.0);
    EXPECT_NEAR(call.Price(11, false) - put.Price(11, false), std::exp(-0.05) * (EG - 100.0), 1e-12);
    AsianOption arithmetic = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 0, 0, 11);
    EXPECT_THROW(arithmetic.Price(11, false), Error);
}

TEST(AsianOption, MomentMatchedAndMonteCarloAgree) {
    AsianOption o = makeOption(0, 100.0, 0.2, -1.0 / 12.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 0, 0, 13);
    const double tw = o.Price(13, false);
    EXPECT_NEAR(tw, 5.5123947619, 1e-9);
    EXPECT_NEAR(o.Price(12, false), tw, 0.3);
    EXPECT_NEAR(o.MonteCarloPrice(0), tw, 0.3);
    // The GPU kernel, emulated on the CPU, prices the same option within its float and sampling error.
    EXPECT_NEAR(o.MonteCarloPrice(3), tw, 0.3);
}

TEST(AsianOption, RepeatedPricesAreEqual) {
    AsianOption o = makeOption(1, 100.0, 0.25, -0.1, 0.5, 0.5, 0.03, 0.01, 100.0, 0.0, 6, 0, 0, 0, 12, 2000);
    EXPECT_EQ(o.MonteCarloPrice(0), o.MonteCarloPrice(0));
    EXPECT_EQ(o.MonteCarloPrice(1), o.MonteCarloPrice(1));
    EXPECT_EQ(o.MonteCarloPrice(3), o.MonteCarloPrice(3));
}

TEST(AsianOption, SeasonedMonteCarloWeightsTheAverage) {
    // Half the fixings done at 120 with zero volatility: the average is (6 * 120 + 6 * F_i) / 12.
    const double T = 0.5;
    AsianOption o = makeOption(0, 100.0, 1e-12, 0.5, T, T, 0.0, 0.0, 100.0, 120.0, 13, 7, 0, 0, 0, 500);
    // Fixings every 1/12 year; done 7 (0 ... 6), 6 to come, all at level 100.
    const double expected = (7.0 * 120.0 + 6.0 * 100.0) / 13.0 - 100.0;
    EXPECT_NEAR(o.MonteCarloPrice(0), expected, 1e-9);
    EXPECT_NEAR(o.MonteCarloPrice(3), expected, 1e-3);
}

TEST(AsianOption, Refusals) {
    EXPECT_THROW(makeOption(0, 100, 0.2, 0, 1, 1, 0.05, 0.02, 100, 0, 0, 0, 0, 0, 1), Error);
    EXPECT_THROW(makeOption(0, 100, 0.2, 0, 1, 1, 0.05, 0.02, 100, 0, 5, 6, 0, 0, 1), Error);
    EXPECT_THROW(makeOption(0, 100, 0.2, 0, 1, 1, 0.05, 0.02, 100, 0, 5, 2, 0, 0, 1), Error); // aveRate required
    AsianOption o = makeOption(0, 100, 0.2, -0.1, 1, 1, 0.05, 0.02, 100, 0, 12, 0, 0, 0, 1);
    for (int m : {0, 2, 3, 5, 9, 14, -1}) {
        try {
            o.Price(m, false);
            ADD_FAILURE() << "method " << m;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("unknown pricing method " + std::to_string(m)), std::string::npos);
        }
    }
    EXPECT_THROW(o.DeltaPrice("vega", 0.01, false), Error);
    if (!HasCudaDevice()) {
        EXPECT_THROW(o.MonteCarloPrice(2), Error);
    }
    // Constructor with dates refuses a single fixing.
    EXPECT_THROW(AsianOption(0, Date(45000), 100, 0, Date(45010), Date(45100), Date(45102), 100, 0.05, 0.02, 0.2,
                             Date(45000), 1, DayCounter(), 0, 0, 1, 1, 1.0, 10, 1000),
                 Error);
}

TEST(AsianOption, DatesGiveFixingsDone) {
    // First average date 100 days back, 5 fixings over 100 + 265 days (Act/365 spacing 91.25 days).
    const DayCounter dc("ACT/365");
    AsianOption o(0, Date(45000), 100.0, 101.0, Date(44900), Date(45265), Date(45267), 100.0, 0.05, 0.02, 0.2,
                  Date(45000), 5, dc, 0, 0, 1, 1, 1.0, 10, 1000);
    EXPECT_EQ(o.NumFixDone(), 2);
    ASSERT_EQ(o.FixingDays().size(), 3u);
    EXPECT_EQ(o.FixingDays().back(), 265);
    EXPECT_THROW(AsianOption(0, Date(45000), 100.0, 0.0, Date(44900), Date(45265), Date(45267), 100.0, 0.05, 0.02,
                             0.2, Date(45000), 5, dc, 0, 0, 1, 1, 1.0, 10, 1000),
                 Error);
}

TEST(AsianOption, GreeksAgainstClosedFormDifferencesAndLeaveThePrice) {
    AsianOption o = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    const double p0 = o.Price(11, false);
    // Vega: dP/dsigma per 1%.
    const double h = 1e-4;
    auto price = [](double S, double vol, double rd, double T) {
        AsianOption c = makeOption(0, 100.0, vol, -0.0, T, T, rd, 0.02, S, 0.0, 12, 0, 1, 0, 11);
        return c.Price(11, false);
    };
    EXPECT_NEAR(o.Vega(true, false), (price(100, 0.2 + h, 0.05, 1) - price(100, 0.2 - h, 0.05, 1)) / (2 * h) / 100,
                1e-6);
    EXPECT_NEAR(o.Delta(true, false), (price(100 + h, 0.2, 0.05, 1) - price(100 - h, 0.2, 0.05, 1)) / (2 * h), 1e-5);
    EXPECT_NEAR(o.Rho(true, false), (price(100, 0.2, 0.05 + h, 1) - price(100, 0.2, 0.05 - h, 1)) / (2 * h) / 100,
                1e-6);
    // Theta: one day's change per day.
    EXPECT_NEAR(o.Theta(true, false), (price(100, 0.2, 0.05, 1 - 1.0 / 365) - p0), 1e-9);
    EXPECT_EQ(o.Price(11, false), p0);
    // A zero rate still bumps.
    AsianOption z = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.0, 0.0, 100.0, 0.0, 12, 0, 1, 0, 11);
    EXPECT_TRUE(std::isfinite(z.Rho(true, false)));
    EXPECT_TRUE(std::isfinite(z.Phi(true, false)));
    EXPECT_LT(z.Rho(true, false), 0.0 + 1e9);
}

TEST(AsianOption, ImpliedStrikeAndVolatility) {
    AsianOption o = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    // Position price carries -buySell.
    const double target = o.Price(11, true);
    AsianOption k = makeOption(0, 90.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    EXPECT_NEAR(k.StrikeImpliedFromPrice(target, 1e-10), 100.0, 1e-6);
    AsianOption v = makeOption(0, 100.0, 0.3, -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    EXPECT_NEAR(v.VolImpliedFromPrice(target, 1e-10), 0.2, 1e-8);
}

TEST(AsianOption, NaNGivesNaN) {
    AsianOption o = makeOption(0, 100.0, std::nan(""), -0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0.0, 12, 0, 1, 0, 11);
    EXPECT_TRUE(std::isnan(o.Price(11, false)));
    AsianOption m = makeOption(0, 100.0, 0.2, -0.0, 1.0, 1.0, 0.05, 0.02, std::nan(""), 0.0, 12, 0, 0, 0, 12, 100);
    EXPECT_TRUE(std::isnan(m.MonteCarloPrice(0)));
}

TEST(AsianGpuRecord, LongListsAreRefusedByTheKernelEntry) {
    static AsianGpuParams record{};
    record.fixingCount = kGpuMaxDays + 1;
    DeviceAccumulator acc;
    EXPECT_THROW(PriceAsianOnGpu(acc, 10, record, cmc::GBM_GPU{1.0f, 0.01f}, 1.0, 100.0, 10, GpuBackend::Emulated),
                 Error);
}

std::vector<Date> fridays(const char* first, int count) {
    std::vector<Date> out;
    Date d(first);
    for (int i = 0; i < count; ++i, d += 7) out.push_back(d);
    return out;
}

TEST(AsianFixingDates, WeeklyFallOnFridaysAndMonthlyAtMonthEnds) {
    const Calendar plain;
    // 2025-01-17 is a Friday: kept as the first fixing.
    EXPECT_EQ(AsianFixingDates(Date("2025-01-17"), Date("2025-02-14"), 52, plain), fridays("2025-01-17", 5));
    // From a Wednesday the schedule's first date is dropped; the fixings are the Fridays.
    EXPECT_EQ(AsianFixingDates(Date("2025-01-15"), Date("2025-02-14"), 52, plain), fridays("2025-01-17", 5));
    // A last date off the weekly grid ends the schedule; nothing lies after it.
    std::vector<Date> stub = fridays("2025-01-17", 4);
    stub.push_back(Date("2025-02-13"));
    EXPECT_EQ(AsianFixingDates(Date("2025-01-17"), Date("2025-02-13"), 52, plain), stub);
    // Month ends from January to April (2025-02-28, 03-31 and 04-30 are weekdays).
    const std::vector<Date> monthEnds{Date("2025-01-31"), Date("2025-02-28"), Date("2025-03-31"), Date("2025-04-30")};
    EXPECT_EQ(AsianFixingDates(Date("2025-01-15"), Date("2025-04-30"), 12, plain), monthEnds);
    EXPECT_THROW(AsianFixingDates(Date("2025-01-15"), Date("2025-04-30"), 7, plain), Error);
    for (int f : {52, 12, 4}) {
        EXPECT_THROW(AsianFixingDates(Date(), Date(), f, plain), Error) << f;
        EXPECT_THROW(AsianFixingDates(Date("2025-04-30"), Date("2025-01-15"), f, plain), Error) << f;
    }
}

// Schedule form: weekly fixings from Friday 2025-01-17, reference Wednesday 2025-01-29 (two fixings
// done), expiry and delivery 2025-02-14.
AsianOption scheduled(const Date& last, int paths = 100, double average = 101.0) {
    return AsianOption(0, Date("2025-01-29"), 100.0, average, Date("2025-01-17"), Date("2025-02-14"),
                       Date("2025-02-14"), 100.0, 0.0, 0.05, 0.02, 0.2, Date("2025-01-29"), 52, last, 0, 0, 0, 13, 1,
                       1.0, paths, 2, false, false, false, Calendar(), DayCounter(DayCounter::Act365Fixed), 10);
}

TEST(AsianOption, ScheduleFormCountsFixingsFromTheDates) {
    const AsianOption o = scheduled(Date("19010101"));
    // The averaging ends on expiry: Fridays 17, 24, 31 Jan, 7, 14 Feb; 17 and 24 Jan are done.
    EXPECT_EQ(o.FixingSchedule().Dates(), fridays("2025-01-17", 5));
    EXPECT_EQ(o.NumFixings(), 5);
    EXPECT_EQ(o.NumFixDone(), 2);
    EXPECT_EQ(o.FixingDays(), (std::vector<int>{2, 9, 16}));
    EXPECT_NEAR(o.ElapsedTime(), 12.0 / 365.0, 1e-15);
    EXPECT_NEAR(o.TimeToExpiry(), 16.0 / 365.0, 1e-15);
    EXPECT_EQ(o.SettlementDate(), Date("2025-02-14"));
    // An earlier last average date shortens the schedule.
    EXPECT_EQ(scheduled(Date("2025-02-07")).NumFixings(), 4);
    const auto text = [](const auto& build) {
        try {
            build();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(text([] { scheduled(Date("2025-01-17")); }).find("Last average date must greater first average date!"),
              std::string::npos);
    // Done fixings need their average.
    EXPECT_NE(text([] { scheduled(Date("19010101"), 100, 0.0); }).find("aveRate required!"), std::string::npos);
}

TEST(AsianOption, ScheduleFormKeepsAtLeast2560Paths) {
    // Monte Carlo of 100 paths and of 2560 paths agree exactly: the option runs 2560.
    AsianOption few = scheduled(Date("19010101"), 100);
    AsianOption many = scheduled(Date("19010101"), 2560);
    EXPECT_EQ(few.MonteCarloPrice(0), many.MonteCarloPrice(0));
}

TEST(AsianOption, PayoffTableAtTheLastFixing) {
    // Five monthly-spaced fixings from 2025-01-15 to expiry 2025-05-15, delivery two days later;
    // bought (buySell 1), face 1000. At expiry every fixing is done: the rebuilt option is worth
    // max(x - K, 0) discounted annually over the two days to delivery, position sign -1.
    const DayCounter dc(DayCounter::Act365Fixed);
    AsianOption o(0, Date("2025-01-15"), 100.0, 0.0, Date("2025-01-20"), Date("2025-05-15"), Date("2025-05-17"), 100.0,
                  0.05, 0.02, 0.2, Date("2025-01-15"), 5, Calendar(), dc, 0, 0, 13, 1, 1000.0, 10, 1000);
    const std::vector<std::vector<double>> table = o.Payoff(Date("2025-05-15"), {});
    ASSERT_EQ(table.size(), 2u);
    ASSERT_EQ(table[0].size(), 31u);
    EXPECT_NEAR(table[0].front(), 97.087379, 1e-12);
    // 30 steps of (1.034 K - K / 1.03) / 30 from K / 1.03, the last at step 29, and K + 1e-6.
    EXPECT_NEAR(table[0].back(), 103.189579, 1e-12);
    EXPECT_NEAR(table[0][3], 97.718641, 1e-12);
    EXPECT_EQ(std::count(table[0].begin(), table[0].end(), 100.000001), 1);
    for (std::size_t i = 1; i < table[0].size(); ++i) EXPECT_LE(table[0][i - 1], table[0][i]);
    const double df = 1.0 / std::pow(1.05, 2.0 / 365.0);
    const double belowStrike = table[1].front();
    for (std::size_t i = 0; i < table[0].size(); ++i) {
        const double x = table[0][i];
        EXPECT_NEAR(table[1][i] - belowStrike, 1000.0 * std::fmax(x - 100.0, 0.0) * df, 2e-6) << x;
    }
    // Given levels are sorted; at the reference date and spot the table reads 0.
    const std::vector<std::vector<double>> own = o.Payoff(Date("2025-01-15"), {104.0, 100.0});
    EXPECT_EQ(own[0], (std::vector<double>{100.0, 104.0}));
    EXPECT_NEAR(own[1][0], 0.0, 1e-6);
    AsianOption years(0, 100, 0.2, 0.0, 1, 1, 0.05, 0.02, 100, 0, 12, 0, 0, 0, 13, 1, 1.0, 10, 100);
    EXPECT_THROW(years.Payoff(Date("2025-01-15"), {}), Error);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_THROW(o.Payoff(Date("2025-01-15"), {bad}), Error);
}

} // namespace

}  // namespace asian_option_test
}  // namespace
