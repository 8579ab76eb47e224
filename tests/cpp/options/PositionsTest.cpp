#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/vol/ForwardCurve.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace positions_test {

using namespace kez;

namespace {

const Date kToday(15, 1, 2025);
const Date kDelivery(15, 7, 2025);
const Date kSettlement(17, 7, 2025);
const DayCounter kAct365(DayCounter::Act365Fixed);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

boost::shared_ptr<YieldCurve> flat(double r) {
    const std::vector<Date> pillars = {kToday + 3650};
    auto curve = boost::make_shared<YieldCurve>(kToday, pillars, std::vector<double>(1, r), Continuous, 1, 2);
    curve->m_dayCounter = kAct365;
    return curve;
}

EquityFuture equityFuture(int direction = 1, int source = 2, double market = 0.0) {
    return EquityFuture("000300", "IF2507", 10, 300, direction, kToday, kDelivery, kSettlement, 100.0, 100.5, market,
                        source, Calendar(), kAct365);
}

CommodityFuture commodityFuture(int direction = 1, int source = 2, double market = 0.0) {
    return CommodityFuture("CU", "CU2507", 4, 5, direction, kToday, kDelivery, kSettlement, 70000.0, 69000.0, market,
                           source, Calendar(), kAct365);
}

} // namespace

// 10 x 300 long, funding 3%, dividend 1%, 181 days to delivery and 183 to settlement (Act/365F):
// t = 181/365, F = 100 exp(0.02 t) = 100.9967152674, Price = 3000 (F - 100.5) = 1490.145802,
// Theta = 3000 x 0.02 x F / 365 = 16.602200, DV01_Funding = 1e-4 t F 3000 = 15.024991,
// DV01_Discounting = -Price x (183/365) x 1e-4 = -0.074711.
TEST(EquityFutureTest, CarryPriceAndSensitivities) {
    EquityFuture f = equityFuture();
    f.setFundingRate(0.03);
    f.setDividendYield(0.01);
    EXPECT_NEAR(f.FairValue(), 100.9967152674, 1e-10);
    EXPECT_NEAR(f.Price(), 1490.145802, 1e-6);
    EXPECT_NEAR(f.Theta(), 16.602200, 1e-6);
    EXPECT_NEAR(f.DV01_Dividend(), -15.024991, 1e-6);
    EXPECT_NEAR(f.DV01_Funding(), 15.024991, 1e-6);
    EXPECT_NEAR(f.DV01_Discounting(), -0.074711, 1e-6);
    EXPECT_DOUBLE_EQ(f.Delta(), 3000.0);
    EXPECT_DOUBLE_EQ(f.getNotional(), 3000.0);
    // No market price (0: not known): no basis either, rather than the fair value negated.
    EXPECT_TRUE(std::isnan(f.Basis()));
}

// Curves stand in for the stored rates; the discount curve discounts to settlement.
TEST(EquityFutureTest, CurvesReplaceTheStoredRates) {
    EquityFuture f = equityFuture();
    f.setFundingRate(0.5);
    f.setDividendYield(0.5);
    f.setFundingCurve(flat(0.03));
    f.setDividendCurve(flat(0.01));
    f.setDiscountCurve(flat(0.02));
    const double t = 181.0 / 365.0, ts = 183.0 / 365.0;
    const double F = 100.0 * std::exp(0.02 * t), D = std::exp(-0.02 * ts);
    EXPECT_NEAR(f.FairValue(), F, 1e-12);
    EXPECT_NEAR(f.Price(), 3000.0 * (F - 100.5) * D, 1e-8);
    EXPECT_NEAR(f.Theta(), 3000.0 * 0.02 * F * D / 365.0, 1e-10);
    EXPECT_NEAR(f.DV01_Discounting(), -3000.0 * (F - 100.5) * D * ts * 1e-4, 1e-12);
    EXPECT_NEAR(f.DV01_Funding(), 1e-4 * t * F * 3000.0 * D, 1e-12);
}

// The held curve is the caller's: changing it shows, and setting another one replaces it.
TEST(EquityFutureTest, CurvesAreSharedNotCopied) {
    EquityFuture f = equityFuture();
    auto funding = flat(0.03);
    f.setFundingCurve(funding);
    EXPECT_EQ(f.getFundingCurve().get(), funding.get());
    EXPECT_EQ(funding.use_count(), 2);
    EquityFuture copy = f;
    EXPECT_EQ(copy.getFundingCurve().get(), funding.get());
    auto other = flat(0.05);
    f.setFundingCurve(other);
    EXPECT_EQ(f.getFundingCurve().get(), other.get());
    EXPECT_EQ(funding.use_count(), 2);  // the copy still holds it
    EXPECT_NEAR(f.FairValue(), 100.0 * std::exp(0.05 * 181.0 / 365.0), 1e-12);
}

struct SourceCase {
    int source;
    bool forwardCurve;
    double expected;
};

class EquityFutureSourceTest : public ::testing::TestWithParam<SourceCase> {};

// Source 1 reads the quote, 3 the forward curve when set; every other source carries the spot.
TEST_P(EquityFutureSourceTest, FairValueBySource) {
    const SourceCase c = GetParam();
    EquityFuture f = equityFuture(1, c.source, 101.25);
    f.setFundingRate(0.03);
    if (c.forwardCurve)
        f.setForwardCurve(boost::make_shared<ForwardCurve>(kToday, std::vector<Date>{kToday + 90, kToday + 270},
                                                           std::vector<double>{102.0, 104.0}, 2));
    EXPECT_NEAR(f.FairValue(), c.expected, 1e-10);
    EXPECT_NEAR(f.Basis(), 101.25 - c.expected, 1e-10);
}

// Linear in days between the forward pillars: 102 + 2 x (181 - 90) / 180.
INSTANTIATE_TEST_SUITE_P(Sources, EquityFutureSourceTest,
                         ::testing::Values(SourceCase{1, false, 101.25}, SourceCase{1, true, 101.25},
                                           SourceCase{2, true, 100.0 * std::exp(0.03 * 181.0 / 365.0)},
                                           SourceCase{3, false, 100.0 * std::exp(0.03 * 181.0 / 365.0)},
                                           SourceCase{3, true, 102.0 + 2.0 * 91.0 / 180.0},
                                           SourceCase{0, false, 100.0 * std::exp(0.03 * 181.0 / 365.0)}));

// Source 1 without curves: the quote less the trade price on the notional, no basis, no carry.
TEST(EquityFutureTest, MarketSourceWithoutCurves) {
    const EquityFuture f = equityFuture(1, 1, 101.0);
    EXPECT_DOUBLE_EQ(f.Price(), 3000.0 * 0.5);
    EXPECT_DOUBLE_EQ(f.Basis(), 0.0);
    EXPECT_DOUBLE_EQ(f.Theta(), 0.0);
}

class DirectionTest : public ::testing::TestWithParam<int> {};

// Only 1 is long.
TEST_P(DirectionTest, OnlyOneIsLong) {
    const int direction = GetParam();
    const double s = direction == 1 ? 1.0 : -1.0;
    const EquityFuture ef = equityFuture(direction, 1, 101.0);
    EXPECT_DOUBLE_EQ(ef.Price(), s * 1500.0);
    EXPECT_EQ(ef.getDirection(), direction == 1 ? 1 : -1);
    const CommodityFuture cf = commodityFuture(direction, 1, 69500.0);
    EXPECT_DOUBLE_EQ(cf.Price(), s * 20.0 * 500.0);
    const EquitySpot spot("600519", 100, direction, kToday, 1500.0, 0.0, Calendar(), kAct365);
    EXPECT_DOUBLE_EQ(spot.FairValue(), s * 150000.0);
    // A fund takes the two codes it lists, 1 long and -1 short; any other is refused.
    if (direction == 1 || direction == -1) {
        const Fund fund("510300", 1, 1000, direction, kToday, 1.1, 0.0, 0.0, 1, Calendar(), kAct365);
        EXPECT_DOUBLE_EQ(fund.Delta(), s * 1000.0);
    } else {
        EXPECT_THROW(Fund("510300", 1, 1000, direction, kToday, 1.1, 0.0, 0.0, 1, Calendar(), kAct365),
                     std::invalid_argument);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, DirectionTest, ::testing::Values(1, 0, -1, 2));

// Commodity carry: the discount curve's rate to delivery less the convenience yield.
TEST(CommodityFutureTest, CarryAndSensitivities) {
    CommodityFuture f = commodityFuture();
    f.setConvenienceYield(0.01);
    const double t = 181.0 / 365.0, ts = 183.0 / 365.0;
    // No discount curve: rate 0, no discounting.
    EXPECT_NEAR(f.FairValue(), 70000.0 * std::exp(-0.01 * t), 1e-9);
    f.setDiscountCurve(flat(0.04));
    const double F = 70000.0 * std::exp(0.03 * t), D = std::exp(-0.04 * ts);
    EXPECT_NEAR(f.FairValue(), F, 1e-9);
    EXPECT_NEAR(f.Price(), 20.0 * (F - 69000.0) * D, 1e-7);
    EXPECT_NEAR(f.Theta(), 20.0 * 0.03 * F * D / 365.0, 1e-9);
    EXPECT_NEAR(f.DV01_ConvenienceYield(), -1e-4 * t * F * 20.0 * D, 1e-9);
    EXPECT_NEAR(f.DV01_Discounting(), -f.Price() * ts * 1e-4, 1e-9);
    f.setConvenienceYieldCurve(flat(0.04));
    EXPECT_NEAR(f.FairValue(), 70000.0, 1e-8);
}

struct CodeCase {
    const char* code;
    bool stock;
};

class StockCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(StockCodeTest, SixDecimalDigitsAreAStock) {
    const EquitySpot spot(GetParam().code, 1, 1, kToday, 10.0, 0.0, Calendar(), kAct365);
    EXPECT_EQ(spot.isStock(), GetParam().stock);
    EXPECT_EQ(spot.isIndex(), !GetParam().stock);
}

INSTANTIATE_TEST_SUITE_P(Codes, StockCodeTest,
                         ::testing::Values(CodeCase{"600519", true}, CodeCase{"000001", true},
                                           CodeCase{"00700", false}, CodeCase{"0000001", false},
                                           CodeCase{"60000A", false}, CodeCase{"", false},
                                           CodeCase{"60051\xd9", false}, CodeCase{"000300.SH", false}));

TEST(EquitySpotTest, ValueAndBasisPointSensitivities) {
    EquitySpot spot("600519", 200, 1, kToday, 1500.0, 1400.0, Calendar(), kAct365);
    EXPECT_DOUBLE_EQ(spot.Price(), 300000.0);
    EXPECT_DOUBLE_EQ(spot.Delta(), 200.0);
    EXPECT_DOUBLE_EQ(spot.DV01_Dividend(), -30.0);
    EXPECT_DOUBLE_EQ(spot.DV01_Funding(), 30.0);
    EXPECT_DOUBLE_EQ(spot.DV01_Discounting(), 0.0);
    spot.setSpotPrice(1600.0);
    EXPECT_DOUBLE_EQ(spot.FairValue(), 320000.0);
}

struct FundCase {
    int method;
    double market;
    double trade;
    double fairValue;
    double price;
};

class FundTest : public ::testing::TestWithParam<FundCase> {};

// 1000 units, NAV 1.1, long.
TEST_P(FundTest, FairValueAndPrice) {
    const FundCase c = GetParam();
    const Fund fund("510300", 1, 1000, 1, kToday, 1.1, c.trade, c.market, c.method, Calendar(), kAct365);
    if (std::isnan(c.fairValue))
        EXPECT_TRUE(std::isnan(fund.FairValue()));
    else
        EXPECT_NEAR(fund.FairValue(), c.fairValue, 1e-12);
    if (std::isnan(c.price))
        EXPECT_TRUE(std::isnan(fund.Price()));
    else
        EXPECT_NEAR(fund.Price(), c.price, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, FundTest,
    ::testing::Values(FundCase{1, 1.2, 1.0, 1.1, 100.0},        // NAV; profit over the trade price
                      FundCase{2, 1.2, 1.0, 1.2, 200.0},        // market price
                      FundCase{2, 0.0, 0.0, 1.1, 1100.0},       // no market price: NAV; no trade price: value
                      FundCase{2, -1.0, 0.0, 1.1, 1100.0},      //
                      FundCase{2, kNaN, 0.0, kNaN, kNaN},       // a NaN quote is not taken for "none"
                      FundCase{1, 0.0, kNaN, 1.1, kNaN}));      // nor a NaN trade price

TEST(FundTest, CodesAndSetters) {
    Fund fund("161725", 2, 500, -1, kToday, 1.5, 0.0, 0.0, 2, Calendar(), kAct365);
    EXPECT_TRUE(fund.isMutualFund());
    EXPECT_FALSE(fund.isETF());
    EXPECT_EQ(fund.getPricingMethod(), 2);
    EXPECT_DOUBLE_EQ(fund.Price(), -750.0);
    fund.setMarketPrice(1.6);
    EXPECT_DOUBLE_EQ(fund.FairValue(), 1.6);
    fund.setNAV(2.0);
    EXPECT_DOUBLE_EQ(fund.FairValue(), 1.6);
    EXPECT_DOUBLE_EQ(fund.DV01_Discounting(), 0.0);
}

// NaN in gives NaN out.
TEST(PositionsTest, NaNReachesTheResult) {
    EquityFuture f = equityFuture();
    f.setFundingRate(kNaN);
    EXPECT_TRUE(std::isnan(f.FairValue()));
    EXPECT_TRUE(std::isnan(f.Price()));
    EXPECT_TRUE(std::isnan(f.DV01_Funding()));
    // A NaN price never gets in; a price of 0 is one not known, and so is what it feeds.
    EXPECT_THROW(equityFuture(1, 1, kNaN), std::invalid_argument);
    CommodityFuture c = commodityFuture();
    EXPECT_THROW(c.setSpotPrice(kNaN), std::invalid_argument);
    EXPECT_DOUBLE_EQ(c.getSpotPrice(), 70000.0);
    c.setSpotPrice(0.0);
    EXPECT_TRUE(std::isnan(c.Price()));
    EXPECT_TRUE(std::isnan(c.Theta()));
    EquityFuture q = equityFuture(1, 1, 0.0);
    EXPECT_TRUE(std::isnan(q.Basis()));
    EXPECT_TRUE(std::isnan(q.Price()));
}

}  // namespace positions_test
}  // namespace
