#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCall.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace auto_call_test {

namespace {

using namespace kez;

std::vector<int> monthly(int months) {
    std::vector<int> d;
    for (int m = 1; m <= months; ++m) d.push_back(m * 365 / 12);
    return d;
}

// A flat path: drift rate - dividend 0 and no volatility.
AutoCall flatSnowball(int paths = 100, double vol = 0.0) {
    return AutoCall(100.0, 1, 85.0, monthly(12), 1.0, 105.0, 0.2, monthly(12), 0.10, vol, 0.03, 0.03, 1, 1e6, 365,
                    paths);
}

double noTouchPrice(int D, double r) { return -1e6 * 0.1 * std::exp(-r * D / 365.0) * D / 365.0; }

TEST(AutoCall, FlatPathNoTouchAndGreeks) {
    AutoCall o = flatSnowball();
    EXPECT_NEAR(o.Price(0), -97044.553355, 1e-6);
    EXPECT_NEAR(o.Price(1), -97044.553355, 1e-6);
    EXPECT_NEAR(o.Price(3), -97044.553355, 0.1);
    // Theta: valuation a day later against a day earlier, per day.
    EXPECT_NEAR(o.Theta(0), (noTouchPrice(364, 0.03) - noTouchPrice(366, 0.03)) / (2.0 / 365.0), 1e-6);
    // Rho: the drift moves with the rate, but the path stays between the barriers.
    const double h = 1e-3;
    EXPECT_NEAR(o.Rho(h, 0), (noTouchPrice(365, 0.03 + h) - noTouchPrice(365, 0.03 - h)) / (2 * h), 1e-6);
    EXPECT_NEAR(o.Delta(0.001, 0), 0.0, 1e-9);
    EXPECT_NEAR(o.Price(0), -97044.553355, 1e-6);
}

TEST(AutoCall, RepeatedPricesAreEqualAndGreeksLeaveThePrice) {
    AutoCall o = flatSnowball(3000, 0.25);
    const double p0 = o.Price(0), p1 = o.Price(1);
    EXPECT_EQ(o.Price(0), p0);
    EXPECT_EQ(o.Price(1), p1);
    EXPECT_TRUE(std::isfinite(o.Vega(0.001, 0)));
    EXPECT_TRUE(std::isfinite(o.Gamma(0.5, 0)));
    EXPECT_EQ(o.Price(0), p0);
    // The emulated GPU kernel and the CPU run one rule: close within sampling error.
    EXPECT_NEAR(o.Price(3), p0, 0.05 * 1e6);
}

TEST(AutoCall, Refusals) {
    const char* text = "spot, stike, konckin out price and leverage should greater than zero!";
    for (double bad : {0.0, -1.0, std::nan("")}) {
        try {
            AutoCall(bad, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.01, 1, 1.0, 100, 10);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos);
        }
    }
    // A zero dividend is an ordinary market.
    EXPECT_NO_THROW(AutoCall(100, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.0, 1, 1.0, 100, 10));
    EXPECT_THROW(AutoCall(100, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.0, 7, 1.0, 100, 10),
                 Error);
    EXPECT_THROW(AutoCall(100, 1, 85.0, {0, 30}, 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.0, 1, 1.0, 100, 10),
                 Error);
    AutoCall o(100, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.0, 1, 1.0, 100, 10);
    if (!HasCudaDevice()) {
        EXPECT_THROW(o.Price(2), Error);
    }
    AutoCall none(100, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, 0.2, 0.03, 0.0, 1, 1.0, 100, 0);
    EXPECT_THROW(none.Price(0), Error);
}

// Date form: valuation 2025-01-15, expiry one year later, monthly observations from the valuation
// date on a plain calendar.
AutoCall datedSnowball(const Date& valuation = Date(45672), Frequency frequency = Monthly) {
    return AutoCall(valuation, Date(45672 + 365), 100.0, 1, 85.0, frequency, Date(45672), 1.0, 105.0, 0.2, frequency,
                    Date(45672), 0.10, 0.0, 0.03, 0.03, 1, 1e6, Calendar(), DateAdjusterRule::Following, false, false,
                    false, DayCounter(6), 100);
}

TEST(AutoCall, DateFormSchedulesAndFlatPathPrice) {
    const AutoCall o = datedSnowball();
    const std::vector<Date> out = o.KnockOutObservationSchedule().Dates();
    // The start date itself is on the valuation date, hence past: twelve monthly dates remain.
    ASSERT_EQ(out.size(), 12U);
    EXPECT_GT(out.front(), Date(45672));
    EXPECT_LE(out.back(), Date(45672 + 365 + 3));
    for (std::size_t j = 1; j < out.size(); ++j) EXPECT_GT(out[j], out[j - 1]);
    EXPECT_EQ(o.KnockInObservationSchedule().Dates(), out);
    EXPECT_EQ(o.DaysToExpiry(), 365);
    // Flat path, never knocked: the no-touch coupon 1e6 x 0.10 x exp(-0.03), position sign -1.
    EXPECT_NEAR(o.Price(0), -1e6 * 0.10 * std::exp(-0.03), 1e-6);
    EXPECT_NEAR(o.Price(0), -97044.553355, 1e-6);
}

TEST(AutoCall, DateFormRefusals) {
    const auto message = [](const auto& build) {
        try {
            build();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message([] { datedSnowball(Date(45672 + 365)); }).find("Has matured. Valuation Date: "),
              std::string::npos);
    EXPECT_NE(message([] { datedSnowball(Date(45672), NoFrequency); }).find("Frequency must be greater than zero."),
              std::string::npos);
    AutoCall days(100.0, 1, 85.0, monthly(12), 1.0, 105.0, 0.2, monthly(12), 0.10, 0.0, 0.03, 0.03, 1, 1e6, 365, 10);
    EXPECT_NE(message([&] { (void)days.KnockInObservationSchedule(); }).find("Schedule not generated!"),
              std::string::npos);
    EXPECT_NE(message([&] { (void)days.KnockOutObservationSchedule(); }).find("Schedule not generated!"),
              std::string::npos);
}

} // namespace

}  // namespace auto_call_test
}  // namespace
