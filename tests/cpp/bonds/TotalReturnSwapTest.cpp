#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace total_return_swap_test {

using namespace kez;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using kez_test::nothingThrown;
using kez_test::thrownAs;
using kez_test::thrownText;

namespace {

const Date kStart(31, 1, 2025);
const DayCounter kAct360(DayCounter::Act360);
const boost::shared_ptr<YieldCurve> kNoCurve;

// Continuous discount factor of a flat Act365Fixed rate over whole days.
double df(double r, int days) { return std::exp(-r * days / 365.0); }

// ---------------------------------------------------------------------------------------------
// Total-return swap

TotalReturnSwap trs(const Date& start = kStart, const Date& maturity = Date(30, 4, 2025),
                    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>(),
                    const std::string& tenor = "1M", double initialPrice = 100.0, int direction = 1,
                    double spread = 0.0, double notional = 1e6) {
    return TotalReturnSwap(start, maturity, notional, "CNY", initialPrice, "FR007", spread, direction, tenor, calendar,
                           kAct360);
}

// ---------------------------------------------------------------------------------------------
// Bond total-return swap: 4 % semiannual, coupons on the last day of January and July, funded
// at 3 % on the initial full price 0.99.

BondTotalReturnSwap bondTrs(double fundingRate = 0.03, int frequency = 2, const Date& anchor = Date(31, 7, 2024),
                            const Date& start = kStart, const Date& maturity = Date(31, 7, 2025),
                            int direction = 1, double notional = 1e6) {
    return BondTotalReturnSwap("240001.IB", notional, "CNY", start, maturity, 0.99, 0.0, 0.04, frequency, anchor,
                               kAct360, fundingRate, direction, boost::make_shared<Calendar>());
}

} // namespace

TEST(TotalReturnSwap, MonthlyFundingFromClippedMonthEnds) {
    TotalReturnSwap swap = trs();
    swap.setFundingLegType(1, 0.03);
    EXPECT_EQ(swap.PaymentDates(),
              (std::vector<Date>{Date(28, 2, 2025), Date(28, 3, 2025), Date(28, 4, 2025), Date(30, 4, 2025)}));
    EXPECT_EQ(swap.PerformanceDates(), swap.PaymentDates());
    EXPECT_EQ(swap.FundingStartDates(),
              (std::vector<Date>{kStart, Date(28, 2, 2025), Date(28, 3, 2025), Date(28, 4, 2025)}));
    const std::vector<double> funding = swap.FundingLegCashFlows(flatDiscount(kStart, 0.02));
    const double expected[] = {-2333.33, -2333.33, -2583.33, -166.67};
    ASSERT_EQ(funding.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(funding[i], expected[i], 0.005) << i;
    EXPECT_NEAR(funding[2], -0.03 * 1e6 * 31.0 / 360.0, 1e-9);
    // A fixed leg still gives no flows without a forecast curve.
    EXPECT_TRUE(swap.FundingLegCashFlows(kNoCurve).empty());
    EXPECT_EQ(swap.PerformanceCashFlows(), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
    swap.setCurrentPrice(104.0);
    EXPECT_EQ(swap.PerformanceCashFlows(), (std::vector<double>{0.0, 0.0, 0.0, 40000.0}));
}

TEST(TotalReturnSwap, HolidayPaymentsRollButTheNextPeriodStartsUnrolled) {
    auto calendar = boost::make_shared<Calendar>();
    calendar->SetHolidays("CNY", {Date(28, 2, 2025)});
    const TotalReturnSwap swap = trs(kStart, Date(30, 4, 2025), calendar);
    EXPECT_EQ(swap.PaymentDates()[0], Date(3, 3, 2025));
    EXPECT_EQ(swap.FundingStartDates()[1], Date(28, 2, 2025));
    // Start on or after maturity: one period, paid on the maturity unrolled.
    for (const Date& start : {Date(30, 4, 2025), Date(2, 5, 2025)}) {
        const TotalReturnSwap late = trs(start, Date(30, 4, 2025));
        EXPECT_EQ(late.PaymentDates(), std::vector<Date>{Date(30, 4, 2025)});
        EXPECT_EQ(late.FundingStartDates(), std::vector<Date>{start});
    }
}

TEST(TotalReturnSwap, PriceAgainstHandValuesAndItsParRate) {
    // Discounting at 2 %, forecasting at 3 %, both flat continuous Act365Fixed: a period's forward
    // rate times its Act360 fraction is exp(3 % x days / 365) - 1.
    const auto discount = flatDiscount(kStart, 0.02), forecast = flatDiscount(kStart, 0.03);
    const int ends[] = {28, 56, 87, 89};
    const int lengths[] = {28, 28, 31, 2};
    for (int direction : {1, -1}) {
        TotalReturnSwap swap = trs(kStart, Date(30, 4, 2025), boost::make_shared<Calendar>(), "1M", 100.0, direction,
                                   0.001);
        swap.setCurrentPrice(105.0);
        double expected = 0.05 * 1e6 * direction * df(0.02, 89);
        for (int i = 0; i < 4; ++i)
            expected -= 1e6 * direction * (std::exp(0.03 * lengths[i] / 365.0) - 1.0 + 0.001 * lengths[i] / 360.0) *
                        df(0.02, ends[i]);
        EXPECT_NEAR(swap.Price(discount, forecast), expected, 1e-6) << direction;
        EXPECT_NEAR(swap.getImpliedPrice(discount, forecast), expected / 1e6, 1e-12);
        // Funded at its par rate the swap is worth nothing, whatever the forecast curve.
        const double par = swap.MarketParRate(discount, kNoCurve);
        swap.setFundingLegType(1, par);
        EXPECT_NEAR(swap.Price(discount, forecast), 0.0, 1e-8 * 1e6);
        // A type other than 1 floats again.
        swap.setFundingLegType(2, par);
        EXPECT_NEAR(swap.Price(discount, forecast), expected, 1e-6);
    }
    // From a later curve date only the payments after it count.
    TotalReturnSwap swap = trs();
    swap.setFundingLegType(1, 0.03);
    const auto later = flatDiscount(Date(1, 4, 2025), 0.02);
    const double expected = -0.03 * 1e6 * (31.0 / 360.0 * df(0.02, 27) + 2.0 / 360.0 * df(0.02, 29));
    EXPECT_NEAR(swap.Price(later, later), expected, 1e-8);
}

TEST(TotalReturnSwap, DegenerateSwapsAreWorthNothing) {
    const auto curve = flatDiscount(kStart, 0.02);
    // Without a calendar there are no periods.
    TotalReturnSwap none = trs(kStart, Date(30, 4, 2025), nullptr);
    none.setCurrentPrice(110.0);
    EXPECT_TRUE(none.PaymentDates().empty());
    EXPECT_EQ(none.Price(curve, curve), 0.0);
    EXPECT_EQ(none.MarketParRate(curve, curve), 0.0);
    EXPECT_TRUE(none.FundingLegCashFlows(curve).empty());
    EXPECT_TRUE(none.PerformanceCashFlows().empty());
    // Initial price 0.
    TotalReturnSwap free = trs(kStart, Date(30, 4, 2025), boost::make_shared<Calendar>(), "1M", 0.0);
    free.setCurrentPrice(5.0);
    EXPECT_EQ(free.Price(curve, curve), 0.0);
    EXPECT_EQ(free.MarketParRate(curve, curve), 0.0);
    EXPECT_EQ(free.PerformanceCashFlows().back(), 0.0);
    // A missing curve, or no notional.
    TotalReturnSwap swap = trs();
    EXPECT_EQ(swap.Price(curve, kNoCurve), 0.0);
    EXPECT_EQ(swap.Price(kNoCurve, curve), 0.0);
    EXPECT_EQ(swap.MarketParRate(kNoCurve, curve), 0.0);
    TotalReturnSwap empty = trs(kStart, Date(30, 4, 2025), boost::make_shared<Calendar>(), "1M", 100.0, 1, 0.0, 0.0);
    EXPECT_EQ(empty.getImpliedPrice(kNoCurve, kNoCurve), 0.0);
    EXPECT_EQ(empty.MarketParRate(curve, curve), 0.0);
    // NaN prices carry through.
    swap.setCurrentPrice(std::nan(""));
    EXPECT_TRUE(std::isnan(swap.Price(curve, curve)));
}

TEST(TotalReturnSwap, FundingTenorsThatAreNoPeriodsOrDoNotMove) {
    for (const char* tenor : {"abc", "", "1Q"})
        EXPECT_NE(thrownText([&] { trs(kStart, Date(30, 4, 2025), boost::make_shared<Calendar>(), tenor); }),
                  nothingThrown)
            << tenor;
    for (const char* tenor : {"0D", "-1M"})
        EXPECT_NE(errorMessage([&] { trs(kStart, Date(30, 4, 2025), boost::make_shared<Calendar>(), tenor); })
                      .find("must be a positive period"),
                  std::string::npos)
            << tenor;
    // Over the whole date range, the step past the last valid date ends at the maturity.
    const TotalReturnSwap whole = trs(Date(1, 1, 1901), Date(31, 12, 2199), boost::make_shared<Calendar>(), "1Y");
    ASSERT_EQ(whole.PaymentDates().size(), 299u);
    EXPECT_EQ(whole.FundingStartDates().back(), Date(1, 1, 2199));
    EXPECT_EQ(whole.PaymentDates().back(), Date(31, 12, 2199));
}

// ---------------------------------------------------------------------------------------------

TEST(BondTotalReturnSwap, CouponAndFundingSchedules) {
    BondTotalReturnSwap swap = bondTrs();
    // The coupon on the start date belongs to the seller: the first one inside is July's.
    EXPECT_EQ(swap.CouponDates(), std::vector<Date>{Date(31, 7, 2025)});
    // Funding steps three months from the previous (clipped) date: 30 April, 30 July, then maturity.
    EXPECT_EQ(swap.FundingStartDates(), (std::vector<Date>{kStart, Date(30, 4, 2025), Date(30, 7, 2025)}));
    EXPECT_EQ(swap.FundingEndDates(), (std::vector<Date>{Date(30, 4, 2025), Date(30, 7, 2025), Date(31, 7, 2025)}));

    struct Case {
        int frequency;
        std::vector<Date> dates;
    };
    const Date anchor(15, 1, 2025), start(20, 1, 2025), maturity(20, 7, 2025);
    const Case cases[] = {
        {26, {Date(15, 2, 2025), Date(15, 3, 2025), Date(15, 4, 2025), Date(15, 5, 2025), Date(15, 6, 2025),
              Date(15, 7, 2025), maturity}},
        {365, {Date(15, 2, 2025), Date(15, 3, 2025), Date(15, 4, 2025), Date(15, 5, 2025), Date(15, 6, 2025),
               Date(15, 7, 2025), maturity}},
        {5, {Date(15, 3, 2025), Date(15, 5, 2025), Date(15, 7, 2025), maturity}},
        {2, {Date(15, 7, 2025), maturity}},
        {1, {maturity}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bondTrs(0.03, c.frequency, anchor, start, maturity).CouponDates(), c.dates) << c.frequency;
    // A coupon anchor on the start date is stepped over.
    EXPECT_EQ(bondTrs(0.03, 2, kStart).CouponDates(), std::vector<Date>{Date(31, 7, 2025)});
    // A maturity before the start: the maturity alone, and one funding period.
    const BondTotalReturnSwap backwards = bondTrs(0.03, 2, Date(31, 7, 2024), kStart, Date(10, 1, 2025));
    EXPECT_EQ(backwards.CouponDates(), std::vector<Date>{Date(10, 1, 2025)});
    EXPECT_EQ(backwards.FundingStartDates(), std::vector<Date>{kStart});
    EXPECT_EQ(backwards.FundingEndDates(), std::vector<Date>{Date(10, 1, 2025)});
}

TEST(BondTotalReturnSwap, BadFrequenciesAndNullCurves) {
    for (int frequency : {0, -1})
        EXPECT_EQ(thrownAs<std::invalid_argument>([&] { bondTrs(0.03, frequency); }),
                  "BondTotalReturnSwap::buildCouponSchedule: invalid coupon frequency")
            << frequency;
    const BondTotalReturnSwap swap = bondTrs();
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { swap.Price(kNoCurve); }),
              "BondTotalReturnSwap::Price: discountCurve is null");
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { swap.getImpliedPrice(kNoCurve); }),
              "BondTotalReturnSwap::Price: discountCurve is null");
    EXPECT_EQ(swap.MarketParRate(kNoCurve), 0.0);
    const BondTotalReturnSwap empty = bondTrs(0.03, 2, Date(31, 7, 2024), kStart, Date(31, 7, 2025), 1, 0.0);
    EXPECT_EQ(empty.getImpliedPrice(kNoCurve), 0.0);
    EXPECT_EQ(empty.MarketParRate(flatDiscount(kStart, 0.02)), 0.0);
    // Dates past the valid range are the date's own error.
    EXPECT_NE(thrownText([] { bondTrs(0.03, 2, Date(31, 7, 2024), kStart, Date(31, 12, 2199)); }), nothingThrown);
}

TEST(BondTotalReturnSwap, PriceAgainstHandValuesAndItsParRate) {
    const auto curve = flatDiscount(kStart, 0.02);
    for (int direction : {1, -1}) {
        BondTotalReturnSwap swap = bondTrs(0.03, 2, Date(31, 7, 2024), kStart, Date(31, 7, 2025), direction);
        swap.setCurrentCleanPrice(1.01);
        // On its coupon date the bond has accrued nothing.
        EXPECT_DOUBLE_EQ(swap.CurrentFullPrice(), 1.01);
        // July's coupon and the price gain after 181 days, against funding on 0.99 over 89, 91
        // and 1 days paid after 89, 180 and 181 days.
        const double expected =
            direction * 1e6 *
            ((0.02 + 0.02) * df(0.02, 181) -
             0.99 * 0.03 * (89.0 / 360.0 * df(0.02, 89) + 91.0 / 360.0 * df(0.02, 180) + 1.0 / 360.0 * df(0.02, 181)));
        EXPECT_NEAR(swap.Price(curve), expected, 1e-6) << direction;
        EXPECT_NEAR(swap.getImpliedPrice(curve), expected / 1e6 * 100.0, 1e-10);
        const auto coupons = swap.CouponCashflows();
        ASSERT_EQ(coupons.size(), 1u);
        EXPECT_DOUBLE_EQ(coupons[0].second, 0.02 * 1e6 * direction);
        const auto funding = swap.FundingCashflows();
        ASSERT_EQ(funding.size(), 3u);
        EXPECT_NEAR(funding[1].second, -0.99 * 1e6 * 0.03 * 91.0 / 360.0 * direction, 1e-9);
    }
    // Later, with the price moved: funded at its par rate the swap is worth nothing.
    const Date later(15, 4, 2025);
    const auto laterCurve = flatDiscount(later, -0.005);
    BondTotalReturnSwap probe = bondTrs();
    probe.setValuationDate(later);
    probe.setCurrentCleanPrice(1.003);
    const double par = probe.MarketParRate(laterCurve);
    BondTotalReturnSwap funded = bondTrs(par);
    funded.setValuationDate(later);
    funded.setCurrentCleanPrice(1.003);
    EXPECT_NEAR(funded.Price(laterCurve), 0.0, 1e-8 * 1e6);
    EXPECT_EQ(funded.FundingCashflows().size(), 3u);
}

TEST(BondTotalReturnSwap, AccruedInterestRunsFromTheBondsLastCoupon) {
    // 74 of the 181 days from 31 January to 31 July have run on 15 April, whether the anchor is
    // the coupon before the start or one several years back.
    for (const Date& anchor : {Date(31, 7, 2024), Date(31, 1, 2020)}) {
        BondTotalReturnSwap swap = bondTrs(0.03, 2, anchor);
        swap.setValuationDate(Date(15, 4, 2025));
        EXPECT_NEAR(swap.CurrentFullPrice(), 0.99 + 74.0 / 181.0 * 0.02, 1e-14) << anchor;
    }
    // An anchor after the start is the first coupon date; nothing has accrued before it.
    BondTotalReturnSwap early = bondTrs(0.03, 2, Date(31, 3, 2025));
    EXPECT_EQ(early.CouponDates().front(), Date(31, 3, 2025));
    EXPECT_DOUBLE_EQ(early.CurrentFullPrice(), 0.99);
    // On maturity and after: no coupon or funding left, the price return still counts.
    const auto curve = flatDiscount(Date(31, 7, 2025), 0.02);
    for (const Date& valuation : {Date(31, 7, 2025), Date(15, 8, 2025)}) {
        BondTotalReturnSwap swap = bondTrs();
        swap.setValuationDate(valuation);
        swap.setCurrentCleanPrice(1.0);
        EXPECT_TRUE(swap.CouponCashflows().empty());
        EXPECT_TRUE(swap.FundingCashflows().empty());
        EXPECT_EQ(swap.MarketParRate(curve), 0.0);
        EXPECT_NEAR(swap.Price(curve),
                    (swap.CurrentFullPrice() - 0.99) * 1e6 * curve->DiscountFactor(valuation, Date(31, 7, 2025)),
                    1e-9);
    }
}

}  // namespace total_return_swap_test
}  // namespace
