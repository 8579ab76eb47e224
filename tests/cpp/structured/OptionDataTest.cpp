/*
 * Checks how OptionData is built from a set of option quotes: bid and ask filled in from the mid,
 * rates read from curves when none is passed, and the messages of refused inputs. Quotes supplies
 * valid input and make passes it on with a fixed reference date and a spot of 100, so that a test
 * changes only what it is about. Calibration runs inside the constructor, so its results and its
 * errors are there as soon as make returns or throws.
 */
#include "kez/structured/OptionData.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
namespace OptionDataTest {

using kez::Date;
using kez::OptionData;
using kez::YieldCurve;
using kez::YieldCurve2;

const Date kRef(15, 1, 2025);
// Passed as a rate, NaN means "not given". Zero cannot serve for that, as it is a valid rate and
// is passed as one below.
const double kNone = std::numeric_limits<double>::quiet_NaN();

// The put comes from the call by put-call parity, C - S + K e^-rT. S is not discounted because
// there is no dividend.
double optionDataBs(double K, double T, bool call) {
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double S = 100, r = 0.02, s = 0.2 * std::sqrt(T);
    const double d1 = (std::log(S / K) + r * T) / s + 0.5 * s, d2 = d1 - s;
    const double c = S * N(d1) - K * std::exp(-r * T) * N(d2);
    return call ? c : c - S + K * std::exp(-r * T);
}

// Nine quotes near Black-Scholes prices at 20% volatility (rate 2%, no dividend); the first mid,
// of the three-month 105 call, is set to 2.04.
struct Quotes {
    // Entry i of each vector describes the same quote, with expiries in the outer loop and strikes
    // in the inner one: index 0 is 91 days at 105, index 7 is 365 days at 100. The vectors must
    // keep equal lengths, or the constructor refuses them.
    std::vector<Date> expiries;
    std::vector<double> strikes;
    std::vector<std::int32_t> types;
    std::vector<double> mids;
    Quotes() {
        for (int days : {91, 182, 365})
            for (double K : {105.0, 100.0, 90.0}) {
                expiries.push_back(kRef + days);
                strikes.push_back(K);
                // Type 1 is a put and 0 a call; the test on K must agree with the one that prices
                // the mid on the next line.
                types.push_back(K < 100 ? 1 : 0);
                mids.push_back(optionDataBs(K, days / 365.0, K >= 100));
            }
        mids[0] = 2.04;
    }
};

// Empty bid and ask vectors ask the constructor to derive both from the mid.
OptionData make(const Quotes& q, const YieldCurve& rf, const YieldCurve& und, double r, double u,
                std::vector<double> bid = {}, std::vector<double> ask = {}) {
    return OptionData(kRef, 0, 100, q.expiries, q.strikes, q.types, q.mids, std::move(bid), std::move(ask), rf, und,
                      YieldCurve2(), YieldCurve2(), r, u, 6);
}

TEST(OptionDataTest, EmptyBidAndAskComeFromTheMid) {
    Quotes q;
    const OptionData d = make(q, YieldCurve(), YieldCurve(), 0.02, 0.0);
    // The spread is a factor of 1.02 each way: 2.04 / 1.02 = 2.0 and 2.04 * 1.02 = 2.0808.
    EXPECT_NEAR(d.GetBidPremiums()[0], 2.0, 1e-14);
    EXPECT_NEAR(d.GetAskPremiums()[0], 2.0808, 1e-14);
    EXPECT_EQ(d.GetCalibratedParams().size() >= 5, true);
    EXPECT_EQ(d.GetName().size(), 14u);
    EXPECT_EQ(d.GetTraceFileName(), d.GetReportDirectory() + "/" + d.GetName() + "_heston.md");
}

TEST(OptionDataTest, CurvesGiveTheZeroRatesAtTheLastListedExpiry) {
    Quotes q;
    // The last listed expiry is earlier than the second: its rate is the one kept.
    q.expiries.back() = kRef + 182;
    // The swap separates "last in the list" from "latest date": the curve gives 1% at 182 days and
    // 3% at 365, so taking the wrong one is plain to see.
    q.expiries[7] = kRef + 365;
    const YieldCurve rf(kRef, {kRef + 182, kRef + 365}, {0.01, 0.03}, kez::Continuous, 1, 2);
    const YieldCurve und(kRef, {kRef + 182, kRef + 365}, {0.005, 0.015}, kez::Continuous, 1, 2);
    const OptionData d = make(q, rf, und, kNone, kNone);
    EXPECT_NEAR(d.GetRiskFreeRate(), rf.ZeroRate(kRef + 182, kez::DayCounter(-1), true, kez::Continuous), 1e-15);
    EXPECT_NEAR(d.GetUnderlyingRate(), und.ZeroRate(kRef + 182, kez::DayCounter(-1), true, kez::Continuous),
                1e-15);
    // The flags tell whether a rate was passed in, not whether one is held: they stay false
    // although the getters return the curve's rates.
    EXPECT_FALSE(d.HasRiskFreeRate());
    EXPECT_FALSE(d.HasUnderlyingRate());
}

TEST(OptionDataTest, RefusedInputs) {
    Quotes q;
    const YieldCurve curve(kRef, {kRef + 365}, {0.01}, kez::Continuous, 1, 2);
    Quotes sizes;
    sizes.expiries.pop_back();
    struct Row {
        const char* message;
        std::function<void()> call;
    };
    // The calls are stored here and run in the loop below. The last row passes a risk-free rate
    // but no risk-free curve and leaves the underlying rate to its curve; that is refused in
    // Calibration, which the final check confirms.
    const Row rows[] = {
        {"OptionData.spot not valid!",
         [&] {
             OptionData(kRef, 0, kNone, q.expiries, q.strikes, q.types, q.mids, {}, {}, YieldCurve(), YieldCurve(),
                        YieldCurve2(), YieldCurve2(), 0.02, 0.0, 6);
         }},
        {"mid premiums size not same with strikes or option types or expiryDates!",
         [&] { make(sizes, YieldCurve(), YieldCurve(), 0.02, 0.0); }},
        {"no riskfree rate!", [&] { make(q, YieldCurve(), YieldCurve(), kNone, 0.0); }},
        {"no underlying rate!", [&] { make(q, curve, YieldCurve(), kNone, kNone); }},
        {"no riskfree rate or cuve!", [&] { make(q, YieldCurve(), curve, 0.02, kNone); }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(kez_test::errorMessage(row.call), row.message);
    const kez::Error e = kez_test::errorOf([&] { make(q, YieldCurve(), curve, 0.02, kNone); });
    EXPECT_NE(std::string(e.what()).find("kez::OptionData::Calibration"), std::string::npos);
}

} // namespace OptionDataTest
} // namespace
