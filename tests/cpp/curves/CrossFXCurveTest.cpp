// Cross forward-points curves built from two pair legs sharing one currency.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cross_fx_curve_test {

namespace {

using kez::Calendar;
using kez::CrossOptions;
using kez::Currency;
using kez::Date;
using kez::FXForwardPointsCurve;
using kez::Period;
using kez_test::errorMessage;

// Wednesday 15 January 2025; on a weekends-only calendar spot is the 17th, 1M 17 February
// (33 days), 3M 17 April (92 days), 6M 17 July (183 days).
const Date kRef(15, 1, 2025);

std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

// A calendar with a centre of no holidays: kept as given by the cross constructor.
Calendar weekendsOnly() {
    Calendar c;
    c.SetHolidays("ZZZ", {});
    return c;
}

FXForwardPointsCurve leg(const char* pair, double spot, std::initializer_list<const char*> t, std::vector<double> p,
                         const Date& ref = kRef, double factor = 0.0) {
    return FXForwardPointsCurve(ref, tenors(t), p, spot, 2, weekendsOnly(), pair, factor);
}

// EUR/USD 1.10 with 20 and 60 points at 1M and 3M; USD/JPY 150 with -50 and -300 at 1M and 6M.
FXForwardPointsCurve eurUsd() { return leg("EUR/USD", 1.10, {"1M", "3M"}, {20.0, 60.0}); }
FXForwardPointsCurve usdJpy() { return leg("USD/JPY", 150.0, {"1M", "6M"}, {-50.0, -300.0}); }

FXForwardPointsCurve cross(const FXForwardPointsCurve& a, const FXForwardPointsCurve& b, const std::string& pair = "",
                           double spot = 0.0, const CrossOptions& options = CrossOptions()) {
    return FXForwardPointsCurve(a, b, weekendsOnly(), Date(), pair, 0.0, spot, options);
}

TEST(CrossFXCurve, EurJpyFromEurUsdAndUsdJpy) {
    const FXForwardPointsCurve c = cross(eurUsd(), usdJpy());
    EXPECT_EQ(c.m_constructionKind, kez::FXForwardPointsKindCross);
    EXPECT_EQ(c.m_pair, "EUR/JPY");
    EXPECT_EQ(c.m_baseCurrency, Currency(Currency::EUR));
    EXPECT_EQ(c.m_termCurrency, Currency(Currency::JPY));
    EXPECT_DOUBLE_EQ(c.GetSpot("MID"), 165.0); // 1.10 x 150
    EXPECT_DOUBLE_EQ(c.m_scaleFactor, 100.0);
    ASSERT_EQ(c.m_tenors.size(), 3u);
    EXPECT_EQ(c.m_tenors[0].text(), "1M");
    EXPECT_EQ(c.m_tenors[1].text(), "3M");
    EXPECT_EQ(c.m_tenors[2].text(), "6M");
    // USD/JPY at 3M lies 59 of the 150 days from 1M to 6M; EUR/USD stays at its 3M points at 6M.
    const double jpy3M = 150.0 + (-50.0 - 250.0 * 59.0 / 150.0) / 100.0;
    const double expected[] = {(1.1020 * 149.5 - 165.0) * 100.0, (1.1060 * jpy3M - 165.0) * 100.0,
                               (1.1060 * 147.0 - 165.0) * 100.0};
    const Date dates[] = {Date(17, 2, 2025), Date(17, 4, 2025), Date(17, 7, 2025)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c.m_variables[i], expected[i], 1e-9) << i;
        EXPECT_NEAR(c.FXForwardOutright(dates[i], "MID"), 165.0 + expected[i] / 100.0, 1e-11) << i;
    }
}

TEST(CrossFXCurve, DirectionsFromThePairsAndTheCrossText) {
    const FXForwardPointsCurve gbpUsd = leg("GBP/USD", 1.25, {"1M"}, {10.0});
    const FXForwardPointsCurve usdCny = leg("USD/CNY", 7.2, {"1M"}, {-100.0});
    using Combine = double (*)(double, double);
    const Combine multiply = [](double x1, double x2) { return x1 * x2; };
    const Combine inverseMultiply = [](double x1, double x2) { return 1.0 / (x1 * x2); };
    const Combine divide = [](double x1, double x2) { return x1 / x2; };
    const Combine inverseDivide = [](double x1, double x2) { return x2 / x1; };
    struct Case {
        FXForwardPointsCurve a, b;
        std::string text;
        std::string pair;
        Combine combine;
    };
    const Case cases[] = {
        {eurUsd(), usdJpy(), "JPY/EUR", "JPY/EUR", inverseMultiply},
        {eurUsd(), usdJpy(), "EURJPY", "EURJPY", multiply}, // the caller's spelling is kept
        {usdJpy(), eurUsd(), "", "EUR/JPY", multiply},      // A1 = B2
        {eurUsd(), gbpUsd, "", "EUR/GBP", divide},          // B1 = B2
        {usdJpy(), usdCny, "", "CNY/JPY", divide},          // A1 = A2
        {usdJpy(), usdCny, "JPY/CNY", "JPY/CNY", inverseDivide},
    };
    const Date d(17, 2, 2025);
    for (const Case& k : cases) {
        const FXForwardPointsCurve c = cross(k.a, k.b, k.text);
        EXPECT_EQ(c.m_pair, k.pair);
        EXPECT_NEAR(c.GetSpot("MID"), k.combine(k.a.GetSpot("MID"), k.b.GetSpot("MID")), 1e-14) << k.pair;
        // At the first shared pillar the cross outright combines the legs' outrights the same way.
        const double o1 = k.a.FXForwardOutright(d, "MID"), o2 = k.b.FXForwardOutright(d, "MID");
        EXPECT_NEAR(c.FXForwardOutright(d, "MID"), k.combine(o1, o2), 1e-12) << k.pair;
    }
    EXPECT_DOUBLE_EQ(cross(eurUsd(), usdJpy(), "JPY/EUR").GetSpot("MID"), 1.0 / 165.0);
    EXPECT_DOUBLE_EQ(cross(eurUsd(), gbpUsd).GetSpot("MID"), 1.10 / 1.25);
}

TEST(CrossFXCurve, DirectFlags) {
    const FXForwardPointsCurve usdCny = leg("USD/CNY", 7.2, {"1M"}, {-100.0});
    CrossOptions both;
    both.IsCur1Direct = {true, true};
    both.IsCur2Direct = {true, true};
    // USD/CNY and USD/JPY both quoted pivot/currency: CNY/JPY = USDJPY / USDCNY.
    const FXForwardPointsCurve c = cross(usdCny, usdJpy(), "", 0.0, both);
    EXPECT_EQ(c.m_pair, "CNY/JPY");
    EXPECT_DOUBLE_EQ(c.GetSpot("MID"), 150.0 / 7.2);
    EXPECT_EQ(errorMessage([&] { cross(usdCny, usdJpy(), "GBP/JPY", 0.0, both); }),
              "Cross pair GBP/JPY is incompatible with cross direction CNY/JPY");
    EXPECT_EQ(errorMessage([&] { cross(usdCny, usdCny, "", 0.0, both); }),
              "Cross direct flags collapse base and term currency: USD/CNY, USD/CNY");
    EXPECT_EQ(errorMessage([&] { cross(eurUsd(), usdJpy(), "", 0.0, both); }),
              "Cross legs do not share the pivot currency for the given direct flags: EUR/USD, USD/JPY");
    // A flag for one leg only is not used: the pairs decide.
    CrossOptions one;
    one.IsCur1Direct = {true, true};
    EXPECT_EQ(cross(eurUsd(), usdJpy(), "", 0.0, one).m_pair, "EUR/JPY");
}

TEST(CrossFXCurve, GivenSpotMovesTheCurveButNotThePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Date d(17, 2, 2025);
    const double crossOutright = 1.1020 * 149.5;
    EXPECT_DOUBLE_EQ(cross(eurUsd(), usdJpy(), "", 0.0).GetSpot("MID"), 165.0);
    EXPECT_DOUBLE_EQ(cross(eurUsd(), usdJpy(), "", nan).GetSpot("MID"), 165.0);
    const FXForwardPointsCurve given = cross(eurUsd(), usdJpy(), "", 160.0);
    EXPECT_DOUBLE_EQ(given.GetSpot("BID"), 160.0);
    EXPECT_NEAR(given.FXForwardOutright(d, "MID"), 160.0 + (crossOutright - 165.0), 1e-11);
    CrossOptions fromLegs;
    fromLegs.CrossFXSpot = {true, true};
    EXPECT_DOUBLE_EQ(cross(eurUsd(), usdJpy(), "", 160.0, fromLegs).GetSpot("MID"), 165.0);
}

TEST(CrossFXCurve, LegsAndPairsThatCannotCross) {
    struct Case {
        FXForwardPointsCurve a, b;
        std::string text;
        std::string message;
    };
    const FXForwardPointsCurve points(kRef, tenors({"1M"}), {1.0}, 7.0, 2, weekendsOnly(), 0.0);
    const FXForwardPointsCurve jpyUsd = leg("JPY/USD", 0.0066, {"1M"}, {1.0});
    const Case cases[] = {
        {points, usdJpy(), "", "Cross leg must use pair constructor: leg1"},
        {eurUsd(), FXForwardPointsCurve(), "", "Cross leg must use pair constructor: leg2"},
        {eurUsd(), leg("", 150.0, {"1M"}, {1.0}, kRef, 100.0), "", "Cross leg missing pair metadata: leg2"},
        {leg("EUR/USD", 1.1, {}, {}), usdJpy(), "", "Cross leg has no tenors: leg1"},
        {leg("EUR/USD", 0.0, {"1M"}, {1.0}), usdJpy(), "", "Cross leg spot must be positive: leg1"},
        {usdJpy(), jpyUsd, "", "Legs must share exactly one currency to cross: USD/JPY, JPY/USD"},
        {usdJpy(), usdJpy(), "", "Legs must share exactly one currency to cross: USD/JPY, USD/JPY"},
        {eurUsd(), leg("GBP/JPY", 190.0, {"1M"}, {1.0}), "", "Legs must share exactly one currency to cross: EUR/USD, GBP/JPY"},
        {eurUsd(), usdJpy(), "JPY/GBP", "Cross pair JPY/GBP is incompatible with legs EUR/USD and USD/JPY"},
        {eurUsd(), usdJpy(), "EUR-JPY", "Invalid cross pair: EUR-JPY"},
        {leg("ABC/USD", 2.0, {"1M"}, {1.0}, kRef, 10000.0), leg("USD/XYZ", 3.0, {"1M"}, {1.0}, kRef, 10000.0), "",
         "Unknown currency pair requires explicit ScaleFactor: ABC/XYZ"},
        {eurUsd(), leg("USD/JPY", 150.0, {"1M"}, {1.0}, kRef + 1), "", "Cross legs must have the same reference date."},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorMessage([&] { cross(k.a, k.b, k.text); }), k.message);
    // An explicit date must also be leg 1's.
    const FXForwardPointsCurve early = leg("EUR/USD", 1.1, {"1M"}, {1.0}, kRef - 1);
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(early, usdJpy(), weekendsOnly(), kRef, "", 0.0, 0.0); }),
              "Explicit reference date must match leg reference dates.");
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(eurUsd(), usdJpy(), weekendsOnly(), kRef + 1, "", 0.0, 0.0); }),
              "Cross legs must have the same reference date.");
}

TEST(CrossFXCurve, CalendarWithoutCentresTakesThePairsHolidays) {
    Calendar loaded("USD"); // reads the sample holiday file into the process table
    // Thursday 9 January 2025; Monday the 13th is a Japanese holiday, so EUR/JPY spot is the 14th.
    const Date ref(9, 1, 2025);
    const FXForwardPointsCurve a = leg("EUR/USD", 1.10, {"1M"}, {20.0}, ref);
    const FXForwardPointsCurve b = leg("USD/JPY", 150.0, {"1M"}, {-50.0}, ref);
    const FXForwardPointsCurve c(a, b, Calendar(), Date(), "", 0.0, 0.0);
    EXPECT_TRUE(c.m_calendar->IsHolidayOf("JPY", Date(13, 1, 2025)));
    EXPECT_TRUE(c.m_calendar->IsHolidayOf("EUR", Date(18, 4, 2025)));
    EXPECT_EQ(c.m_spotDate, Date(14, 1, 2025));
    // A calendar with a centre is used as given.
    const FXForwardPointsCurve kept(a, b, weekendsOnly(), Date(), "", 0.0, 0.0);
    EXPECT_EQ(kept.m_spotDate, Date(13, 1, 2025));
}

} // namespace

}  // namespace cross_fx_curve_test
}  // namespace
