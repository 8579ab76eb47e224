#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCall.hpp"
#include "kez/engines/AutoCallProducts.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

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
    EXPECT_THROW(AutoCall(100, 1, 85.0, monthly(3), 1.0, 105.0, 0.2, monthly(3), 0.1, -0.2, 0.03, 0.0, 1, 1.0, 100, 10),
                 Error);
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

// The products on a flat path (no volatility, rate = dividend = 0.03, spot 100), valuation
// 2025-01-15, expiry a year later, monthly observations: value by hand, position sign -1, face 1e6.
struct ProductCase {
    int type;
    double unitValue; // discounted value per unit of notional
};

const Date kValuation(45672);
const Date kExpiry(45672 + 365);
const double kDf = std::exp(-0.03);

std::unique_ptr<AutoCall> product(int type) {
    const Calendar plain;
    const DayCounter dc(6);
    const auto F = DateAdjusterRule::Following;
    switch (type) {
    case 1:
        return std::make_unique<SnowBall>(kValuation, kExpiry, 100.0, 1, 85.0, Monthly, kValuation, 1.0, 105.0, 0.2,
                                          Monthly, kValuation, 0.10, 0.0, 0.03, 0.03, 1e6, plain, F, false, false,
                                          false, dc, 50);
    case 2:
        return std::make_unique<Phenix>(kValuation, kExpiry, 100.0, 1, 85.0, Monthly, kValuation, 1.0, 105.0, 0.02,
                                        0.0, 0.03, 0.03, 1e6, plain, F, false, false, false, dc, 50);
    case 3:
        return std::make_unique<BarrierAutoCall>(kValuation, kExpiry, 100.0, 1, 85.0, Monthly, kValuation, 105.0, 0.06,
                                                 0.0, 0.03, 0.03, 1e6, plain, F, false, false, false, dc, 50);
    case 4:
        return std::make_unique<TovrelAutoCall>(kValuation, kExpiry, 100.0, 1, 85.0, Monthly, kValuation, 0.08, 0.0,
                                                0.03, 0.03, 1e6, plain, F, false, false, false, dc, 50);
    case 5:
        return std::make_unique<DoubleRanges>(kValuation, kExpiry, 100.0, 1, 105.0, 95.0, 0.05, 0.01, 0.0, 0.03, 0.03,
                                              1e6, plain, F, false, false, false, dc, 50);
    default:
        // Upper bound 99 lies below the flat path: the upper coupon.
        return std::make_unique<TrippleRanges>(kValuation, kExpiry, 100.0, 1, 99.0, 95.0, 0.04, 0.07, 0.01, 0.0, 0.03,
                                               0.03, 1e6, plain, F, false, false, false, dc, 50);
    }
}

class AutoCallProducts : public ::testing::TestWithParam<ProductCase> {};

TEST_P(AutoCallProducts, FlatPathPricesByHand) {
    const ProductCase c = GetParam();
    const std::unique_ptr<AutoCall> note = product(c.type);
    EXPECT_EQ(note->ProductType(), c.type);
    EXPECT_NEAR(note->Price(0), -1e6 * c.unitValue, 1e-6);
    EXPECT_NEAR(note->Price(1), -1e6 * c.unitValue, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AutoCallProducts,
    ::testing::Values(ProductCase{1, kDf * 0.10},              // no-touch coupon for the year
                      ProductCase{2, kDf * 12 * 0.02},         // twelve observations above 85
                      ProductCase{3, kDf * 0.06},              // the fixed coupon at expiry
                      ProductCase{4, kDf * 0.08},              // the coupon for the year
                      ProductCase{5, kDf * 0.05},              // inside the range
                      ProductCase{6, kDf * 0.07}));            // above the upper bound

TEST(AutoCallProducts, TermsMapOntoTheNote) {
    const std::unique_ptr<AutoCall> phenix = product(2);
    EXPECT_EQ(phenix->KnockInObservationSchedule().Dates(), phenix->KnockOutObservationSchedule().Dates());
    EXPECT_EQ(phenix->KnockOutCoupon(), 0.02);
    EXPECT_EQ(phenix->NoTouchCoupon(), 0.02);
    const std::unique_ptr<AutoCall> barrier = product(3);
    EXPECT_EQ(barrier->KnockInLeverage(), 1.0);
    const std::unique_ptr<AutoCall> tovrel = product(4);
    EXPECT_EQ(tovrel->KnockOutPrice(), 9999999.0);
    EXPECT_EQ(tovrel->NoTouchCoupon(), 0.0);
    const std::unique_ptr<AutoCall> ranges = product(5);
    EXPECT_EQ(ranges->KnockInPrice(), 95.0);
    EXPECT_EQ(ranges->KnockOutPrice(), 105.0);
    EXPECT_EQ(ranges->KnockOutCoupon(), 0.01);
    EXPECT_EQ(ranges->ExtraCoupon(), 0.01);
    EXPECT_EQ(ranges->NoTouchCoupon(), 0.05);
    // Daily observations from the valuation date: every business day after it up to expiry
    // (52 weeks and a day of the weekend calendar).
    EXPECT_EQ(ranges->KnockInDays().size(), 261u);
    EXPECT_EQ(ranges->KnockInDays().front(), 1);
    EXPECT_EQ(ranges->KnockInDays(), ranges->KnockOutDays());
    const std::unique_ptr<AutoCall> triple = product(6);
    EXPECT_EQ(triple->KnockOutCoupon(), 0.07);
    EXPECT_EQ(triple->NoTouchCoupon(), 0.04);
    EXPECT_EQ(triple->ExtraCoupon(), 0.01);
}

TEST(AutoCallProducts, TermsTextAndTraceStayOffStandardOutput) {
    testing::internal::CaptureStdout();
    const std::unique_ptr<AutoCall> snowball = product(1);
    snowball->Price(0);
    snowball->Price(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string text = snowball->TermsText();
    EXPECT_EQ(text.rfind("\nDEBUG Snowball: \n   valuationDate15/01/2025\n      expiryDate15/01/2026\n"
                         "observationPrice100\n         buySell1\n    knockInPrice85\n"
                         "knockInObservationFrequency12\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n   noTouchCoupon0.1\n             vol0\n         accRate0.03\n        dividend0.03\n"
                        "       faceValue1e+06\n"),
              std::string::npos)
        << text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(AutoCallProducts, SnowballTraceWritesOneLinePerPath) {
    std::unique_ptr<AutoCall> snowball = product(1);
    std::ostringstream trace;
    snowball->SetTraceStream(&trace);
    snowball->Price(0);
    const std::vector<std::string> one = lines(trace.str());
    ASSERT_EQ(one.size(), 50u);
    // Flat path at 100 for 365 days, no event: value 0.1 exp(-0.03) = 0.0970...
    EXPECT_EQ(one.front(), "Spot,100.00, 100.00, 0.00, 0.00, 100.00, 100.00, 100.00,No,100.00,365,0.10");
    trace.str("");
    snowball->Price(1);
    const int workers = mc::WorkerCount(50);
    EXPECT_EQ(lines(trace.str()).size(), static_cast<std::size_t>(workers * (50 / workers)));
    for (const std::string& line : lines(trace.str())) EXPECT_EQ(line, one.front());
    // Only snowballs trace.
    std::unique_ptr<AutoCall> phenix = product(2);
    trace.str("");
    phenix->SetTraceStream(&trace);
    phenix->Price(0);
    EXPECT_EQ(trace.str(), "");
}

TEST(AutoCallProducts, ThetaMovesTheValuationByBusinessDays) {
    const std::unique_ptr<AutoCall> snowball = product(1);
    const Calendar plain;
    const Date later = plain.AddBusinessDays(kValuation, 1), earlier = plain.AddBusinessDays(kValuation, -1);
    const int up = kExpiry.SerialNumber() - later.SerialNumber(), down = kExpiry.SerialNumber() - earlier.SerialNumber();
    EXPECT_NEAR(snowball->Theta(0), (noTouchPrice(up, 0.03) - noTouchPrice(down, 0.03)) / ((down - up) / 365.0), 1e-6);
    // Valued the business day before expiry, the later valuation falls on expiry and is refused.
    const Date last = plain.AddBusinessDays(kExpiry, -1);
    const SnowBall late(last, kExpiry, 100.0, 1, 85.0, Daily, last, 1.0, 105.0, 0.2, Daily, last, 0.10, 0.0, 0.03, 0.03,
                        1e6, plain, DateAdjusterRule::Following, false, false, false, DayCounter(6), 10);
    try {
        late.Theta(0);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Has matured. Valuation Date: "), std::string::npos) << e.what();
    }
}

// A snowball with volatility: the implied terms give back the term the target was priced with.
AutoCall noisySnowball(double knockIn = 85.0, double knockOut = 105.0, double koCoupon = 0.2, double noTouch = 0.1) {
    return AutoCall(100.0, 1, knockIn, monthly(12), 1.0, knockOut, koCoupon, monthly(12), noTouch, 0.25, 0.03, 0.01,
                    1, 1e6, 365, 400);
}

TEST(AutoCallImplied, CouponsComeBack) {
    const AutoCall o = noisySnowball();
    EXPECT_NEAR(o.ImpliedKnockOutCouponFromPrice(noisySnowball(85, 105, 0.15).Price(0), 5e-9, 0), 0.15, 1e-7);
    EXPECT_NEAR(o.ImpliedNoTouchCouponFromPrice(noisySnowball(85, 105, 0.2, 0.3).Price(0), 5e-9, 0), 0.3, 1e-7);
    // A fair note (price 0) on a notional of 1e6: the residual is judged against the notional.
    const double fair = o.ImpliedKnockOutCouponFromPrice(0.0, 5e-9, 0);
    EXPECT_NEAR(noisySnowball(85, 105, fair).Price(0), 0.0, 1.0);
}

TEST(AutoCallImplied, BarriersRepriceToTheTarget) {
    const AutoCall o = noisySnowball();
    // Two paths' largest jumps: a path moves from the coupon (at most 0.2 a year, one year) to a
    // loss of at most the notional, 2 x (1 + 0.2) per unit; face 1e6 over 400 paths.
    const double jump = 2.0 * 2.0 * (1.0 + 0.2) * 1e6 / 400.0;
    const double kiTarget = noisySnowball(80.0).Price(0);
    const double ki = o.ImpliedKnockInPriceFromPrice(kiTarget, 5e-6, 0);
    EXPECT_NEAR(noisySnowball(ki).Price(0), kiTarget, jump);
    EXPECT_NEAR(ki, 80.0, 2.0);
    const double koTarget = noisySnowball(85.0, 110.0).Price(0);
    const double ko = o.ImpliedKnockOutPriceFromPrice(koTarget, 5e-5, 0);
    EXPECT_NEAR(noisySnowball(85.0, ko).Price(0), koTarget, jump);
    EXPECT_NEAR(ko, 110.0, 2.0);
}

TEST(AutoCallImplied, FailuresRaise) {
    const AutoCall o = noisySnowball();
    // No coupon in the bracket reaches this price.
    EXPECT_THROW(o.ImpliedKnockOutCouponFromPrice(-1e9, 5e-9, 0), const char*);
    EXPECT_THROW(o.ImpliedKnockOutCouponFromPrice(std::nan(""), 5e-9, 0), Error);
    // Without volatility every path is the same: the price jumps over the target at the barrier
    // 100 (below it the note pays its no-touch coupon, above it knocks in with no loss).
    const AutoCall flat = flatSnowball(2000);
    try {
        flat.ImpliedKnockInPriceFromPrice(-50000.0, 5e-6, 0);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("implied knock-in price"), std::string::npos) << e.what();
    }
    try {
        flat.ImpliedKnockOutPriceFromPrice(-1e9, 5e-5, 0);
        ADD_FAILURE();
    } catch (const char* text) {
        EXPECT_STREQ(text, "ModifiedSecant: not find root!");
    }
}

} // namespace

}  // namespace auto_call_test
}  // namespace
