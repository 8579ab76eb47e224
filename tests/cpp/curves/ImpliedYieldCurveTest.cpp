// Yield curves implied from another currency's curve and the pair's forward points by covered
// interest parity, F / S = DF_base / DF_term.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace implied_yield_curve_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::FXForwardPointsCurve;
using kez::Period;
using kez::YieldCurve;
using kez_test::errorMessage;

// Wednesday 15 January 2025. In 2025 ActActISDA and Act/365 count time alike, so the yield
// curves and the points curve agree on the time of every date used here.
const Date kRef(15, 1, 2025);
const Date kOneYear(15, 1, 2026); // t = 1

// USD/CNY spot 7 with points flat at the one pillar: F / S is the same at every time.
boost::shared_ptr<FXForwardPointsCurve> flatPoints(double points) {
    return boost::make_shared<FXForwardPointsCurve>(kRef, std::vector<Period>{Period("1Y")},
                                                    std::vector<double>{points}, 7.0, 2, Calendar(), 0.0);
}

// Discount factor 0.95 at one year, linear in the discount factor.
boost::shared_ptr<YieldCurve> dfCurve() {
    return boost::make_shared<YieldCurve>(kRef, std::vector<Date>{kOneYear}, std::vector<double>{0.95}, 2, 2);
}

boost::shared_ptr<YieldCurve> flatContinuous(double rate, int variable) {
    const std::vector<Date> dates = {kRef + 30, kRef + 91, kRef + 182, kOneYear, Date(15, 1, 2030)};
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous,
                                          variable, 2);
}

TEST(ImpliedYieldCurve, DirectionOfTheSecondCurrencyFlag) {
    // Points -500 at scale 10000: F = 7 - 0.05 = 6.95.
    // isCCY2 true: the implied curve is the term currency's (CNY) from the base (USD) curve,
    //   DF_CNY = DF_USD x S / F = 0.95 x 7 / 6.95 = 0.956834532...
    // isCCY2 false: the implied curve is the base currency's from the term curve,
    //   DF_USD = DF_CNY x F / S = 0.95 x 6.95 / 7 = 0.943214285...
    const YieldCurve cny(flatPoints(-500.0), dfCurve(), true, Calendar());
    const YieldCurve usd(flatPoints(-500.0), dfCurve(), false, Calendar());
    EXPECT_NEAR(cny.DiscountFactor(kOneYear), 0.95 * 7.0 / 6.95, 1e-12);
    EXPECT_NEAR(usd.DiscountFactor(kOneYear), 0.95 * 6.95 / 7.0, 1e-12);
    // The stored variable is the continuous zero rate.
    EXPECT_EQ(cny.m_interpolatedVariable, 1);
    EXPECT_NEAR(cny.InterpolatedValue(1.0), -std::log(0.95 * 7.0 / 6.95), 1e-12);
    EXPECT_NEAR(cny.ZeroRate(kOneYear, kez::DayCounter(kez::DayCounter::NONE)), -std::log(0.95 * 7.0 / 6.95), 1e-12);
    // Half a year out the source reads 1 - 0.05 x 0.5 (linear in the discount factor).
    const Date half = kRef + 182;
    const double t = 182.0 / 365.0;
    EXPECT_NEAR(cny.DiscountFactor(half), (1.0 - 0.05 * t) * 7.0 / 6.95, 1e-12);
    // At and before the reference date.
    EXPECT_EQ(cny.InterpolatedValue(0.0), 0.0);
    EXPECT_EQ(cny.DiscountFactor(kRef), 1.0);
}

TEST(ImpliedYieldCurve, ZeroPointsReproduceTheSourceDiscountFactors) {
    for (int variable : {0, 1, 2}) {
        for (double rate : {0.04, -0.005}) {
            const auto source = flatContinuous(rate, variable);
            for (bool isCCY2 : {false, true}) {
                const YieldCurve implied(flatPoints(0.0), source, isCCY2, Calendar());
                for (const Date& d : {kRef + 1, kRef + 45, kOneYear, Date(20, 3, 2027), Date(15, 1, 2045)})
                    EXPECT_NEAR(implied.DiscountFactor(d), source->DiscountFactor(d), 1e-13)
                        << variable << " " << rate << " " << isCCY2 << " " << d;
            }
        }
    }
}

TEST(ImpliedYieldCurve, PointsImpliedFromTwoCurvesGiveBackTheOtherCurve) {
    const auto usd = flatContinuous(0.045, 1);
    const auto cny = flatContinuous(0.018, 0);
    const auto points = boost::make_shared<FXForwardPointsCurve>(kRef, 7.1, *cny, *usd, Calendar(), 10000.0);
    const YieldCurve impliedCny(points, usd, true, Calendar());
    const YieldCurve impliedUsd(points, cny, false, Calendar());
    for (const Date& d : {kRef + 10, kRef + 91, kRef + 300, Date(1, 7, 2028)}) {
        EXPECT_NEAR(impliedCny.DiscountFactor(d), cny->DiscountFactor(d), 1e-13) << d;
        EXPECT_NEAR(impliedUsd.DiscountFactor(d), usd->DiscountFactor(d), 1e-13) << d;
    }
}

TEST(ImpliedYieldCurve, ReferenceDatesAndMissingInputs) {
    const auto source = dfCurve();
    EXPECT_EQ(errorMessage([&] { YieldCurve(boost::shared_ptr<FXForwardPointsCurve>(), source, true, Calendar()); }),
              "FXForwardPointsCurve and YieldCurve shared_ptr must be non-null");
    EXPECT_EQ(errorMessage([&] { YieldCurve(flatPoints(0.0), boost::shared_ptr<YieldCurve>(), true, Calendar()); }),
              "FXForwardPointsCurve and YieldCurve shared_ptr must be non-null");
    const auto shifted = [](int days) {
        return boost::make_shared<FXForwardPointsCurve>(kRef + days, std::vector<Period>{Period("1Y")},
                                                        std::vector<double>{0.0}, 7.0, 2, Calendar(), 0.0);
    };
    EXPECT_NO_THROW(YieldCurve(shifted(1), source, true, Calendar()));
    EXPECT_NO_THROW(YieldCurve(shifted(-1), source, true, Calendar()));
    EXPECT_EQ(kez_test::thrownAs<std::invalid_argument>([&] { YieldCurve(shifted(2), source, true, Calendar()); }),
              "two curves' reference date not same! yieldCurve=2025-01-15 fxForwardPointsCurve=2025-01-17");
    EXPECT_EQ(errorMessage([&] { YieldCurve(*shifted(1), *source, true, Calendar()); }),
              "two curves' reference date not same!");
}

TEST(ImpliedYieldCurve, SharedInputsAreSharedAndValueInputsCopied) {
    const auto points = flatPoints(-500.0);
    const auto source = dfCurve();
    const YieldCurve shared(points, source, true, Calendar());
    const YieldCurve copied(*points, *source, true, Calendar());
    // Doubling the spot halves the points' share of the outright: F / S = 1 - 0.05 / 14.
    points->m_FXSpotRates["MID"] = 14.0;
    EXPECT_NEAR(shared.DiscountFactor(kOneYear), 0.95 / (1.0 - 0.05 / 14.0), 1e-12);
    EXPECT_NEAR(copied.DiscountFactor(kOneYear), 0.95 * 7.0 / 6.95, 1e-12);
}

} // namespace

}  // namespace implied_yield_curve_test
}  // namespace
