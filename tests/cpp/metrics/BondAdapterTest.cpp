/*
 * Checks a bond metrics adapter from outside: each test builds a small fixed rate bond and a flat
 * curve, feeds the adapter a yield, price, curve, snapshot or provider, and reads the result back
 * by metric. Expected numbers come mostly from closed formulas written out here, so a shared error
 * in the library's own pricing would not hide itself. Setters only store inputs that the next
 * calculate call reads, so records must be computed again after a change. Besides values, the
 * tests pin down provenance, exact error texts, and which inputs give NaN, an empty result or an
 * exception.
 */
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace BondAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::FixedRateBond;
using kez::YieldCurve;

// Issue and maturity share the same day and month, so a bond settled on kIssue stands exactly on a
// coupon date with five whole annual periods left and no accrued interest. That is what lets
// annualPrice use whole-number exponents.
const Date kIssue(15, 1, 2025);
const Date kMaturity(15, 1, 2030);

// The first constructor argument is the date the bond is valued from, not the start of its coupon
// period. With settle = 15 April 2025 the coupon period still begins on 15 January, which is how
// the tests get 90 accrued days. Each call returns a new bond, so a test may change one without
// touching another.
boost::shared_ptr<FixedRateBond> fiveYearBond(double coupon = 0.03, const Date& settle = kIssue, double face = 100.0) {
    auto bond = boost::make_shared<FixedRateBond>(settle, kMaturity, kez::Annual, coupon, kez::INTEREST, Date(), 100.0,
                                                  kez::DayCounter(kez::DayCounter::Act365Fixed));
    // Prices stay quoted per 100 whatever the face value; the face scales the amounts, such as PV
    // and coupon income.
    if (face != 100.0) bond->SetFaceValue(face);
    return bond;
}

// Two nodes with the same rate make linear interpolation constant between them, and the 2030
// maturity lies inside that range. The rate is continuously compounded, so it is not the same
// number as an annual bond yield: 0.025 here is not a 2.5% yield.
boost::shared_ptr<YieldCurve> flatCurve(double rate, const Date& ref = kIssue) {
    return boost::make_shared<YieldCurve>(ref, std::vector<Date>{Date(15, 1, 2026), Date(15, 1, 2040)},
                                          std::vector<double>{rate, rate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Returns a pointer into the vector passed in, so it is valid only while that vector lives and is
// not reassigned. Calling it on a temporary is fine when the value is read within the same
// expression. Records of a single bucket are skipped, and a missing metric gives nullptr, which
// some tests check for.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && r.bucket_spec.isTotal()) return &r;
    return nullptr;
}

// The CHN price of an annual bond on a coupon date: discounted coupons and redemption, by hand.
double annualPrice(double coupon, double yield, int years) {
    double p = 0.0;
    for (int k = 1; k <= years; ++k)
        p += 100.0 * coupon / std::pow(1.0 + yield, k);
    return p + 100.0 / std::pow(1.0 + yield, years);
}

// Answers each lookup with whatever the test stored and ignores the identifiers. An optional left
// empty means the source has no data, so setting a single field decides which lookup can succeed.
struct FakeProvider : IPriceDataProvider {
    std::optional<PriceQuote> recent;
    std::optional<PriceQuote> quote;
    std::optional<double> price;
    // Mutable because the overridden lookups are const and still have to count.
    mutable int calls = 0;
    std::optional<double> getPrice(const std::string&, const std::string&, const std::string&) const override {
        ++calls;
        return price;
    }
    std::optional<PriceQuote> getQuote(const std::string&, const std::string&, const std::string&) const override {
        ++calls;
        return quote;
    }
    std::optional<PriceQuote> getRecentQuote(const std::string&, const std::string&, int) const override {
        ++calls;
        return recent;
    }
};

// ---------------------------------------------------------------- construction and settings

TEST(BondAdapter, ConstructionRefusesNullAndKeepsItsOwnCopy) {
    // A plain EXPECT_THROW would check the type alone; catching by hand also fixes the message,
    // which callers may see.
    try {
        BondAdapter a(boost::shared_ptr<kez::Bond>(), "B1");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "BondAdapter: bond parameter is null");
    }
    // A null pointer of the derived type converts to a null base pointer and has to be refused in
    // the same way.
    EXPECT_THROW(BondAdapter(boost::shared_ptr<FixedRateBond>(), "B1"), std::invalid_argument);

    // The adapter must hold a copy of the bond. If it shared the caller's object, raising the face
    // from 100 to 1000 below would multiply the second PV by ten.
    auto bond = fiveYearBond();
    BondAdapter adapter(bond, "B1", "T1");
    adapter.setMarketYieldFromTrade(0.025);
    const double before = find(adapter.calculateValuationMetrics(), Metric::PV)->value;
    bond->SetFaceValue(1000.0); // the caller's bond, not the adapter's
    EXPECT_EQ(find(adapter.calculateValuationMetrics(), Metric::PV)->value, before);

    EXPECT_EQ(adapter.getPricingMode(), BondAdapter::AUTO);
    EXPECT_EQ(adapter.getRecoveryRate(), 0.4);
    EXPECT_TRUE(std::isnan(adapter.getBondQuantity())); // not set: -1 is one unit short
    EXPECT_EQ(adapter.getMonteCarloConfig().simulation_count, 5000);
    EXPECT_EQ(adapter.getVaRConfidenceLevels(), (std::vector<double>{0.9, 0.95, 0.99}));
    EXPECT_EQ(adapter.getPreviousSpread(), -1.0);
    // A unit face of no size is refused and changes nothing.
    EXPECT_THROW(adapter.setBondQuantityForMetrics(10, 0), std::invalid_argument);
    // NaN compares unequal to everything, itself included, so the unset state has to be tested
    // with isnan.
    EXPECT_TRUE(std::isnan(adapter.getBondQuantity()));
    adapter.setBondQuantityForMetrics(10, 1000.0);
    EXPECT_EQ(adapter.getBondQuantity(), 10.0);
    EXPECT_EQ(adapter.getFaceValuePerUnit(), 1000.0);
    // Adding the same key twice replaces the value, so one entry remains and the later one wins.
    adapter.addClassification("bond_type", "A");
    adapter.addClassification("bond_type", "B");
    EXPECT_EQ(adapter.getAllClassifications().size(), 1u);
    EXPECT_EQ(adapter.getClassification("bond_type"), "B");
    EXPECT_EQ(adapter.getMaturityDate(), "2030-01-15");
    // With both identifiers given, the asset ID is the third constructor argument, not the second.
    EXPECT_EQ(adapter.getAssetID(), "T1");
}

struct ModeCase {
    const char* text;
    BondAdapter::PricingMode mode;
};
class BondAdapterPricingMode : public ::testing::TestWithParam<ModeCase> {};
// Text that matches no known name falls back to AUTO instead of failing. The leading blank in "
// MARKET" is enough to cause that, so a caller who needs MARKET has to pass the text without
// padding.
TEST_P(BondAdapterPricingMode, ParsesUpperCasedWithoutTrimming) {
    EXPECT_EQ(BondAdapter::parsePricingMode(GetParam().text), GetParam().mode);
}
INSTANTIATE_TEST_SUITE_P(Texts, BondAdapterPricingMode,
                         ::testing::Values(ModeCase{"market_only", BondAdapter::MARKET},
                                           ModeCase{"MarketOnly", BondAdapter::MARKET},
                                           ModeCase{"ModelOnly", BondAdapter::MODEL},
                                           ModeCase{"model", BondAdapter::MODEL},
                                           ModeCase{" MARKET", BondAdapter::AUTO},
                                           ModeCase{"", BondAdapter::AUTO}, ModeCase{"auto", BondAdapter::AUTO}));

// Takes a plain number, and one outside the known modes, such as 7, reads as AUTO, in line with
// the fallback of the parser.
TEST(BondAdapter, PricingModeNames) {
    EXPECT_EQ(BondAdapter::pricingModeToString(1), "MARKET");
    EXPECT_EQ(BondAdapter::pricingModeToString(2), "MODEL");
    EXPECT_EQ(BondAdapter::pricingModeToString(7), "AUTO");
}

// ---------------------------------------------------------------- valuation

TEST(BondAdapterValuation, MarketYieldPricesOnTheChnConvention) {
    // No quantity is set in this test, so the records describe a long position. On the coupon date
    // accrued interest is zero, which is why clean and dirty price share one expected value.
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setMarketYieldFromTrade(0.025);
    auto records = adapter.calculateValuationMetrics();
    const double expected = annualPrice(0.03, 0.025, 5);
    // Checks the helper itself against a fixed number first, so a mistake in annualPrice cannot
    // agree with the same mistake elsewhere.
    ASSERT_NEAR(expected, 102.32291424780972, 1e-10);
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, expected, 1e-8);
    EXPECT_NEAR(find(records, Metric::CLEAN_PRICE)->value, expected, 1e-8);
    // The YIELD record is a percentage while the setter takes a fraction: 0.025 goes in and 2.5
    // comes out.
    EXPECT_NEAR(find(records, Metric::YIELD)->value, 2.5, 1e-12);
    EXPECT_EQ(find(records, Metric::ACCRUED_INTEREST)->value, 0.0);
    EXPECT_EQ(find(records, Metric::DIRTY_PRICE)->provenance, MetricProvenance::NORMAL);

    // Ten basis points are 0.001, so the yield used becomes 0.025 + 0.001 = 0.026 and the price
    // falls from 102.32 to 101.85. The bump shows in the YIELD record as well.
    adapter.setYieldBumpBps(10);
    records = adapter.calculateValuationMetrics();
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, annualPrice(0.03, 0.026, 5), 1e-8);
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, 101.85299394479902, 1e-8);
    EXPECT_NEAR(find(records, Metric::YIELD)->value, 2.6, 1e-12);

    // A face of 1,000,000 is 10,000 units of 100. PV is therefore 10,000 x 102.3229 =
    // 1,023,229.14, while the dirty price remains per 100 and the unset quantity is reported as
    // 10,000.
    BondAdapter million(fiveYearBond(0.03, kIssue, 1e6), "B1");
    million.setMarketYieldFromTrade(0.025);
    records = million.calculateValuationMetrics();
    EXPECT_NEAR(find(records, Metric::PV)->value, 1023229.1424780972, 1e-4);
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, expected, 1e-8);
    EXPECT_NEAR(find(records, Metric::QUANTITY)->value, 10000.0, 0.0);
}

TEST(BondAdapterValuation, MarketPriceAddsAccruedAndTheQuantitySignsTheValue) {
    // Settled in mid-period so that clean and dirty price differ and the sign of the accrued
    // interest can be seen.
    BondAdapter adapter(fiveYearBond(0.03, Date(15, 4, 2025)), "B1");
    adapter.setMarketPrice(101.5);
    adapter.setBondQuantityForMetrics(-5, 100);
    const auto records = adapter.calculateValuationMetrics();
    const double accrued = find(records, Metric::ACCRUED_INTEREST)->value;
    // 90 days of the 365-day first period, the position short.
    EXPECT_NEAR(accrued, -3.0 * 90.0 / 365.0, 1e-9);
    // Prices keep their sign for a short position; accrued interest and PV turn negative. The
    // accrued record is about -0.7397, so the dirty price is 101.5 - (-0.7397) = 102.2397, and
    // adding the record as it stands would give the wrong price.
    EXPECT_EQ(find(records, Metric::CLEAN_PRICE)->value, 101.5);
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, 101.5 - accrued, 1e-9);
    EXPECT_LT(find(records, Metric::PV)->value, 0.0);
    EXPECT_EQ(find(records, Metric::QUANTITY)->value, -5.0);
    EXPECT_EQ(find(records, Metric::FAIR_VALUE)->value, 101.5);
}

// "Not set" was once the quantity -1, so one unit short was valued long; 0 and NaN were long too.
TEST(BondAdapterValuation, EverySignedQuantityIsAPositionAndNoneOtherIsTaken) {
    // An adapter without a quantity gives the reference value for a long position; the signed
    // cases below are compared with it.
    BondAdapter unset(fiveYearBond(0.03, kIssue), "B1");
    unset.setMarketYieldFromTrade(0.025);
    const double longPv = find(unset.calculateValuationMetrics(), Metric::PV)->value;
    ASSERT_GT(longPv, 0.0);
    // The sign of the quantity decides the sign of PV, but its size does not scale PV: 1 and 7.5
    // both give longPv, since the amount comes from the bond's face value. The tiny -1e-9 shows
    // that there is no tolerance band around zero.
    for (double q : {-1.0, -2.0, -1e-9, 1.0, 7.5}) {
        BondAdapter adapter(fiveYearBond(0.03, kIssue), "B1");
        adapter.setMarketYieldFromTrade(0.025);
        adapter.setBondQuantityForMetrics(q, 100.0);
        const auto records = adapter.calculateValuationMetrics();
        // Exact equality is intended: changing sides may flip the sign and nothing else.
        EXPECT_EQ(find(records, Metric::PV)->value, q < 0.0 ? -longPv : longPv) << q;
        EXPECT_EQ(find(records, Metric::QUANTITY)->value, q) << q;
    }
    // Zero has no side, negative zero included, and a non-finite quantity is no position, so all
    // five must be refused.
    for (double q : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        BondAdapter adapter(fiveYearBond(0.03, kIssue), "B1");
        EXPECT_THROW(
            {
                try {
                    // The inner try looks at the message and then rethrows, so that the outer
                    // EXPECT_THROW still sees the exception and checks its type. Without the
                    // rethrow the outer check would report that nothing was thrown.
                    adapter.setBondQuantityForMetrics(q, 100.0);
                } catch (const std::invalid_argument& e) {
                    EXPECT_NE(std::string(e.what()).find("quantity"), std::string::npos) << e.what();
                    throw;
                }
            },
            std::invalid_argument)
            << q;
        // The refused value must not be stored, not even in part: the adapter stays in its unset
        // state.
        EXPECT_TRUE(std::isnan(adapter.getBondQuantity())) << q;
    }
}

// A clean price is a CHN dirty price less the CHN accrued; the general-convention accrued was once
// added to it, so the yield solved from the dirty price no longer gave back the clean price (the
// QuantLib cross-check found it on semiannual bonds between coupon dates).
TEST(BondAdapterValuation, MarketPriceUsesTheAccruedOfItsConvention) {
    // Semiannual periods are of unequal length, which tells the conventions apart: 1.5 x 90/181 is
    // 0.7459, while 3 x 90/365 would be 0.7397. On the annual bond, whose first period has 365
    // days, the two would coincide.
    auto bond = boost::make_shared<FixedRateBond>(Date(15, 4, 2025), kMaturity, kez::Semiannual, 0.03, kez::INTEREST,
                                                  Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
    BondAdapter adapter(bond, "B1");
    adapter.setMarketPrice(99.0);
    const auto records = adapter.calculateValuationMetrics();
    // 90 of the 181 days from 15 January to 15 July, of a 1.5 coupon.
    const double accrued = 1.5 * 90.0 / 181.0;
    EXPECT_NEAR(find(records, Metric::ACCRUED_INTEREST)->value, accrued, 1e-12);
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, 99.0 + accrued, 1e-12);
    // Closes the loop: the yield is solved from the dirty price, and pricing the caller's
    // identical bond at that yield must return the clean price that went in. It does so only if
    // the same accrued amount is used in both directions.
    const double y = find(records, Metric::YIELD)->value / 100.0;
    EXPECT_NEAR(bond->CleanPriceFromYieldCHN(y, true, 0), 99.0, 1e-7);
}

// The date is expected as one number, year x 10000 + month x 100 + day, so 15 March 2024 is 2024 x
// 10000 + 300 + 15 = 20240315.
struct TradeDateCase {
    const char* text;
    double number; // NaN: no record
};
class BondAdapterTradeDate : public ::testing::TestWithParam<TradeDateCase> {};
// A date written with slashes once gave its year alone (2024): the separators other than "-"
// stopped the number reading.
TEST_P(BondAdapterTradeDate, ReadsTheDateWhateverItsSeparator) {
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setMarketYieldFromTrade(0.025);
    adapter.setTradeDates(GetParam().text, "2025-01-15");
    const auto records = adapter.calculateValuationMetrics();
    const MetricResult* r = find(records, Metric::TRADE_DATE);
    // Unreadable text must leave the record out altogether; a record holding 0 or NaN would look
    // like a date to whoever reads it.
    if (std::isnan(GetParam().number)) {
        EXPECT_EQ(r, nullptr);
    } else {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, GetParam().number);
        // The date number is carried as it is in both value fields; a currency conversion applied
        // to it would turn it into nonsense.
        EXPECT_EQ(r->value_measure_ccy, GetParam().number);
    }
}
INSTANTIATE_TEST_SUITE_P(Texts, BondAdapterTradeDate,
                         ::testing::Values(TradeDateCase{"2024/03/15", 20240315.0},
                                           TradeDateCase{"2024-03-15", 20240315.0},
                                           TradeDateCase{"15/03/2024", 20240315.0},
                                           TradeDateCase{"not a date", std::numeric_limits<double>::quiet_NaN()}));

TEST(BondAdapterValuation, MarketModeWithoutAnyPriceFailsWithTheExactText) {
    // The adapter is given no dates, which is why the expected message shows the valuation date as
    // (unknown).
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setPricingMode(BondAdapter::MARKET);
    adapter.SetBenchmarkCurve(flatCurve(0.02)); // a curve does not serve MARKET mode
    try {
        adapter.calculateValuationMetrics();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BondAdapter[MARKET]: no market price/yield available for instrument=B1 "
                               "valuation_date=(unknown) pricing_mode=MARKET");
    }
}

TEST(BondAdapterValuation, FallbackSourcesMarkTheirRecordsDegraded) {
    // A curve price stands in for a market price.
    BondAdapter onCurve(fiveYearBond(), "B1");
    // In the default AUTO mode a curve may supply the price, unlike in MARKET mode, but the
    // records that rest on it have to say so through their provenance.
    onCurve.setValuationCurve(flatCurve(0.025));
    auto records = onCurve.calculateValuationMetrics();
    const MetricResult* dirty = find(records, Metric::DIRTY_PRICE);
    EXPECT_EQ(dirty->provenance, MetricProvenance::DEGRADED);
    EXPECT_NE(dirty->provenance_detail.find("valuation curve"), std::string::npos);
    EXPECT_EQ(find(records, Metric::PV)->provenance, MetricProvenance::DEGRADED);
    // Accrued interest follows from the bond's terms and its date, not from the price source, so
    // the fallback does not degrade it.
    EXPECT_EQ(find(records, Metric::ACCRUED_INTEREST)->provenance, MetricProvenance::NORMAL);
    // The CHN yield of the curve price reprices it.
    const double y = find(records, Metric::YIELD)->value / 100.0;
    EXPECT_NEAR(annualPrice(0.03, y, 5), dirty->value, 1e-7);

    // Nothing at all: the model price at yield 0, said so.
    BondAdapter bare(fiveYearBond(), "B1");
    // Reassigning records ends the life of the vector that dirty points into; dirty must not be
    // read after this line.
    records = bare.calculateValuationMetrics();
    // The assumed yield of 0 is not reported as if it were a result: the YIELD record is missing,
    // and the detail text of the price tells of the assumption.
    EXPECT_EQ(find(records, Metric::YIELD), nullptr);
    EXPECT_NE(find(records, Metric::DIRTY_PRICE)->provenance_detail.find("yield 0"), std::string::npos);

    // A provider's recent yield quote above 1 is a percentage, and a market source.
    FakeProvider provider;
    // The quote of 2.5 is read as 2.5%, that is 0.025, so the expected price is the same 102.3229
    // as for a yield set by hand.
    provider.recent = PriceQuote{2.5, true};
    BondAdapter quoted(fiveYearBond(), "CIB-240001-IB");
    quoted.setTradeDates("", "2025-01-15");
    quoted.setPriceDataProvider(&provider);
    records = quoted.calculateValuationMetrics();
    EXPECT_NEAR(find(records, Metric::DIRTY_PRICE)->value, annualPrice(0.03, 0.025, 5), 1e-8);
    EXPECT_EQ(find(records, Metric::DIRTY_PRICE)->provenance, MetricProvenance::NORMAL);
}

// Each row spoils one field with NaN or infinity, so a failure points to the input that slipped
// through.
struct BadInputCase {
    const char* name;
    double yield;
    double price;
    double bump;
};
class BondAdapterBadInput : public ::testing::TestWithParam<BadInputCase> {};
// A usable curve is set on purpose: a bad input must not be passed over in favour of the curve
// fallback. The two entry points report the failure differently, calculateValuationMetrics by
// throwing and computeBatchAlignedPv by returning NaN.
TEST_P(BondAdapterBadInput, NonFiniteInputsAreErrorsNotNumbers) {
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setValuationCurve(flatCurve(0.02));
    adapter.setMarketYieldFromTrade(GetParam().yield);
    adapter.setMarketPrice(GetParam().price);
    adapter.setYieldBumpBps(GetParam().bump);
    EXPECT_THROW(adapter.calculateValuationMetrics(), std::invalid_argument) << GetParam().name;
    EXPECT_TRUE(std::isnan(adapter.computeBatchAlignedPv()));
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Inputs, BondAdapterBadInput,
                         ::testing::Values(BadInputCase{"yield", kNaN, 0.0, 0.0},
                                           BadInputCase{"price", 0.0, kNaN, 0.0},
                                           BadInputCase{"bump", 0.025, 0.0, kNaN},
                                           BadInputCase{"infinite price", 0.0,
                                                        std::numeric_limits<double>::infinity(), 0.0}));

// Settlement in June 2030 lies after the January maturity. A yield is supplied so that the empty
// result can be put down to the maturity and not to a missing price; it is an empty list, not an
// exception.
TEST(BondAdapterValuation, MaturedBondGivesNoRecords) {
    auto bond = boost::make_shared<FixedRateBond>(Date(15, 6, 2030), kMaturity, kez::Annual, 0.03, kez::INTEREST,
                                                  Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
    BondAdapter adapter(bond, "B1");
    adapter.setMarketYieldFromTrade(0.025);
    EXPECT_TRUE(adapter.calculateValuationMetrics().empty());
    EXPECT_TRUE(adapter.calculateCarryMetrics().empty());
}

// ---------------------------------------------------------------- pricing on a curve

TEST(BondAdapterPricing, PriceWithCurveDiscountsTheFlows) {
    // The short form on a calendar without holidays: its flows are paid on the coupon dates.
    BondAdapter adapter(boost::make_shared<FixedRateBond>(boost::make_shared<kez::Calendar>(), kIssue, kMaturity,
                                                          kez::Annual, 0.03,
                                                          kez::DayCounter(kez::DayCounter::Act365Fixed)),
                        "B1");
    auto curve = flatCurve(0.03);
    // The flows discounted by hand with the curve's own factors.
    double expected = 0.0;
    // The flow for k falls on 15 January of 2025 + k; the fifth, in 2030, carries the redemption
    // with its coupon, hence 103.
    for (int k = 1; k <= 5; ++k)
        expected += (k == 5 ? 103.0 : 3.0) * curve->DiscountFactor(kIssue, Date(15, 1, 2025 + k));
    EXPECT_NEAR(adapter.calculatePriceWithCurve(curve.get()), expected, 1e-9);
    // A null curve yields NaN instead of an exception, so callers must test the result before
    // adding it up.
    EXPECT_TRUE(std::isnan(adapter.calculatePriceWithCurve(nullptr)));
}

// The curve price runs on the VaR workers while other metric calls read the same adapter: the
// yield solves of the valuation once wrote their target into the adapter's bond.
TEST(BondAdapterPricing, ManyThreadsAgreeBitForBitWithOne) {
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setValuationCurve(flatCurve(0.025));
    adapter.SetBenchmarkCurve(flatCurve(0.02));
    std::vector<boost::shared_ptr<YieldCurve>> curves;
    // Eight distinct rates, from 0.01 to 0.038, give eight distinct prices, so a result mixed up
    // between calls would show.
    for (int i = 0; i < 8; ++i)
        curves.push_back(flatCurve(0.01 + 0.004 * i));
    // The reference values are computed on one thread before any other starts; they are only read
    // afterwards.
    std::vector<double> single;
    for (const auto& c : curves)
        single.push_back(adapter.calculatePriceWithCurve(c.get()));
    const double pv = adapter.computeBatchAlignedPv();

    // Sized in full before the threads start. Each thread then writes only to its own element, so
    // the outer vectors do not move and the test needs no lock of its own.
    std::vector<std::vector<double>> seen(8);
    std::vector<double> pvs(8, 0.0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes, and ends, while the
    // threads run; everything else is captured by reference and outlives the joins.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const auto& c : curves)
                    seen[t].push_back(adapter.calculatePriceWithCurve(c.get()));
            pvs[t] = adapter.computeBatchAlignedPv();
        });
    // All threads are joined before any result is read. The checks then run on the main thread
    // alone.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t) {
        // 20 rounds over 8 curves make 160 calls. Since each round goes through the curves in
        // order, call i used curve i % 8: call 9, for example, is compared with curve 1.
        ASSERT_EQ(seen[t].size(), 160u);
        for (std::size_t i = 0; i < seen[t].size(); ++i)
            ASSERT_EQ(seen[t][i], single[i % 8]) << "thread " << t << " call " << i;
        EXPECT_EQ(pvs[t], pv);
    }
}

// ---------------------------------------------------------------- curves, horizons, classifications

TEST(BondAdapterCurves, CurveChoicesFollowTheirOrder) {
    BondAdapter adapter(fiveYearBond(), "B1");
    EXPECT_FALSE(adapter.getValuationCurve());
    // With no valuation curve set, the benchmark stands in for it. The comparisons are of
    // pointers, so they ask for the very same curve object and not for one with equal rates.
    adapter.SetBenchmarkCurve(flatCurve(0.02));
    EXPECT_EQ(adapter.getValuationCurve(), adapter.getBenchmarkCurve());
    EXPECT_EQ(adapter.getCurveForRateScenarios(), adapter.getBenchmarkCurve());
    adapter.setValuationCurve(flatCurve(0.03));
    EXPECT_NE(adapter.getValuationCurve(), adapter.getBenchmarkCurve());
    EXPECT_EQ(adapter.getCurveForKeyRateRisk(), adapter.getValuationCurve());
    // Passing null removes the benchmark, after which rate scenarios fall back on the valuation
    // curve.
    adapter.SetBenchmarkCurve(nullptr);
    EXPECT_EQ(adapter.getCurveForRateScenarios(), adapter.getValuationCurve());

    const auto tenors = adapter.getDefaultKrdTenors();
    // Stops the test on a wrong count, since front and back on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(tenors.size(), 19u);
    EXPECT_EQ(tenors.front(), "O/N");
    EXPECT_EQ(tenors.back(), "30Y");
    // Every default tenor has to be readable as a Period, the special form "O/N" included.
    for (const std::string& t : tenors)
        EXPECT_NO_THROW(kez::Period p(t)) << t;
}

TEST(BondAdapterCurves, HorizonKeysDefaultAndSet) {
    BondAdapter adapter(fiveYearBond(), "B1");
    auto keys = adapter.getHorizonSnapshotKeys();
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys.front().first, "DAILY");
    EXPECT_EQ(keys.back().second, "SINCE_TRADE");
    // An empty list does not mean no horizons: the six defaults remain in force. A list with
    // entries replaces them, and each name then serves as both parts of its pair.
    adapter.setAttributionHorizons({});
    EXPECT_EQ(adapter.getHorizonSnapshotKeys().size(), 6u);
    adapter.setAttributionHorizons({"1W", "1M"});
    keys = adapter.getHorizonSnapshotKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], std::make_pair(std::string("1M"), std::string("1M")));
}

// Carries a date and nothing else, so a test adds just the curves or tax rules it is about.
boost::shared_ptr<kez::valuation::MarketDataSnapshot> snapshotOn(const std::string& date) {
    auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    s->valuation_date_ = date;
    return s;
}

TEST(BondAdapterCurves, HorizonSnapshotPicksTheClosestBucketOfItsOwnMap) {
    BondAdapter first(fiveYearBond(), "B1");
    // With a trade date of 15 March, the snapshot of the 14th is one day away and that of the 15th
    // matches, so MTD is chosen. The replacement happens for a requested snapshot older than the
    // trade (1 March); one from after it (20 March) is returned unchanged.
    first.setTradeDates("2024-03-15", "");
    auto mapA = boost::make_shared<BondAdapter::SnapshotMap>();
    auto daily = snapshotOn("2024-03-14");
    auto mtd = snapshotOn("2024-03-15");
    (*mapA)["DAILY"] = daily;
    (*mapA)["MTD"] = mtd;
    first.setBucketSnapshots(mapA);
    const auto old = snapshotOn("2024-03-01");
    EXPECT_EQ(first.resolveHorizonSnapshot(old), mtd);
    const auto later = snapshotOn("2024-03-20");
    EXPECT_EQ(first.resolveHorizonSnapshot(later), later);

    // Another adapter on the same thread, same trade date, a different map of the same size: it
    // once received the first adapter's snapshot from the memo.
    BondAdapter second(fiveYearBond(), "B2");
    second.setTradeDates("2024-03-15", "");
    auto mapB = boost::make_shared<BondAdapter::SnapshotMap>();
    auto own = snapshotOn("2024-03-16");
    (*mapB)["DAILY"] = own;
    (*mapB)["QTD"] = snapshotOn("2023-12-31");
    second.setBucketSnapshots(mapB);
    // In the second map the 16th is one day from the trade date and 31 December is 75 days away.
    // Asking the first adapter again afterwards checks that neither answer has displaced the
    // other.
    EXPECT_EQ(second.resolveHorizonSnapshot(old), own);
    EXPECT_EQ(first.resolveHorizonSnapshot(old), mtd);

    // Without a trade date there is nothing to measure against, and the requested snapshot comes
    // back as it is.
    BondAdapter noTrade(fiveYearBond(), "B3");
    EXPECT_EQ(noTrade.resolveHorizonSnapshot(old), old);
}

TEST(BondAdapterCurves, SnapshotCurvesComeFromTheConverter) {
    kez::valuation::MarketDataSnapshot snapshot;
    snapshot.valuation_date_ = "2025-01-15";
    // The curves are far apart, at 2% and 4%, so the price reveals which one was used.
    snapshot.yield_curves_["A"] = {{"Tenors", {"1Y", "10Y"}}, {"ZeroRates", {0.02, 0.02}}};
    snapshot.yield_curves_["B"] = {{"Tenors", {"1Y", "10Y"}}, {"ZeroRates", {0.04, 0.04}}};
    auto bond = fiveYearBond();
    BondAdapter adapter(bond, "B1");
    EXPECT_TRUE(std::isnan(adapter.calculatePVWithSnapshot(snapshot))); // no converter, no curve
    EXPECT_FALSE(adapter.createYieldCurveFromSnapshot(snapshot));

    auto converter = boost::make_shared<kez::valuation::MarketDataConverter>();
    adapter.setMarketDataConverter(converter, "B");
    const auto b = adapter.createYieldCurveFromSnapshot(snapshot);
    ASSERT_TRUE(b);
    // Shared pointers compare by address, so this holds only if the converter hands out the same
    // curve object again for the same snapshot and key.
    EXPECT_EQ(b, converter->createYieldCurve(snapshot, "B"));
    // The snapshot value is the bond's dirty price at the curve's par rate to maturity, not a
    // discounting of each flow as in calculatePriceWithCurve.
    EXPECT_NEAR(adapter.calculatePVWithSnapshot(snapshot), bond->DirtyPrice(b->ParRate(kMaturity)), 1e-12);

    // A key the snapshot lacks falls back on its smallest identifier.
    adapter.setMarketDataConverter(converter, "MISSING");
    const auto a = converter->createYieldCurve(snapshot, "A");
    EXPECT_EQ(adapter.createYieldCurveFromSnapshot(snapshot), a);
    EXPECT_NEAR(adapter.calculatePVWithSnapshot(snapshot), bond->DirtyPrice(a->ParRate(kMaturity)), 1e-12);
    // An independent check of direction: curve A at 2% must give a higher price than curve B at
    // 4%.
    EXPECT_GT(adapter.calculatePVWithSnapshot(snapshot), bond->DirtyPrice(b->ParRate(kMaturity)));

    // Having a converter is not enough; a snapshot without curves still gives NaN and an empty
    // pointer.
    kez::valuation::MarketDataSnapshot empty;
    EXPECT_TRUE(std::isnan(adapter.calculatePVWithSnapshot(empty)));
    EXPECT_FALSE(adapter.createYieldCurveFromSnapshot(empty));
}

struct TaxCategoryCase {
    const char* bondType;
    ProductType product;
    const char* category;
};
class BondAdapterTaxCategory : public ::testing::TestWithParam<TaxCategoryCase> {};
TEST_P(BondAdapterTaxCategory, MapsBondTypeThenProductType) {
    BondAdapter adapter(fiveYearBond(), "B1", "", GetParam().product);
    // Tests the first character, so an empty text adds no classification and leaves the decision
    // to the product type.
    if (*GetParam().bondType) adapter.addClassification("bond_type", GetParam().bondType);
    EXPECT_EQ(adapter.getBondTaxCategory(), GetParam().category);
}
// A recognised bond type outranks the product: "municipal" gives LOCAL_GOV although CASH_RATES
// alone gives TREASURY. "abs" is decided by the product, so it is CREDIT under CORPORATE_CREDIT
// and ALL under FUND.
INSTANTIATE_TEST_SUITE_P(Types, BondAdapterTaxCategory,
                         ::testing::Values(TaxCategoryCase{"govt", ProductType::CASH_RATES, "TREASURY"},
                                           TaxCategoryCase{"Policy_Bank", ProductType::CASH_RATES, "POLICY"},
                                           TaxCategoryCase{"municipal", ProductType::CASH_RATES, "LOCAL_GOV"},
                                           TaxCategoryCase{"convertible", ProductType::CASH_RATES, "CONVERT"},
                                           TaxCategoryCase{"abs", ProductType::CORPORATE_CREDIT, "CREDIT"},
                                           TaxCategoryCase{"", ProductType::CASH_RATES, "TREASURY"},
                                           TaxCategoryCase{"abs", ProductType::FUND, "ALL"}));

TEST(BondAdapterCurves, InvestorTypeAndTaxSnapshot) {
    BondAdapter adapter(fiveYearBond(), "B1");
    EXPECT_EQ(adapter.getInvestorType(), "GENERAL");
    adapter.addClassification("InvestorType", "bank");
    EXPECT_EQ(adapter.getInvestorType(), "BANK");

    auto map = boost::make_shared<BondAdapter::SnapshotMap>();
    // The result is a plain pointer to a snapshot owned by the map, so it must not be used after
    // the map has let go of it. An empty map gives nullptr.
    EXPECT_EQ(adapter.selectTaxRuleSnapshot(map), nullptr);
    auto plain = snapshotOn("2025-01-15");
    auto ruled = snapshotOn("2025-01-15");
    ruled->tax_rules_.push_back({"*", "ALL", "GENERAL", 0.06, 0.25, 0.06, 0.25});
    (*map)["BASE"] = plain;
    EXPECT_EQ(adapter.selectTaxRuleSnapshot(map), plain.get());
    (*map)["ZZZ"] = ruled;
    // A snapshot that has tax rules is preferred to one without, even though its key sorts later;
    // without any rules the plain snapshot is still returned.
    EXPECT_EQ(adapter.selectTaxRuleSnapshot(map), ruled.get());
}

// ---------------------------------------------------------------- carry

TEST(BondAdapterCarry, CouponIncomeIsADayOfCouponAndTaxesArePlaceholdersWithoutRules) {
    BondAdapter adapter(fiveYearBond(0.03, kIssue, 1e6), "B1");
    const auto records = adapter.calculateCarryMetrics();
    const MetricResult* income = find(records, Metric::COUPON_INCOME);
    ASSERT_NE(income, nullptr);
    // One day of a 3% coupon on 1,000,000: 30,000 / 365 = 82.19.
    EXPECT_NEAR(income->value, 1e6 * 0.03 / 365.0, 1e-12);
    EXPECT_NEAR(income->value, 82.1917808219178, 1e-10);
    EXPECT_EQ(income->unit(), "currency per day");
    EXPECT_EQ(income->unit_code, kez::metrics::UnitCode::CCY_PER_DAY);
    EXPECT_EQ(find(records, Metric::TIME_DECAY), nullptr); // no curve
    // Without rules the tax records are still present with value 0, and PLACEHOLDER is what tells
    // them from a tax that really came to zero.
    for (Metric m : {Metric::COUPON_VAT, Metric::COUPON_INCOME_TAX, Metric::CAPITAL_GAINS_VAT,
                     Metric::CAPITAL_GAINS_INCOME_TAX, Metric::AFTER_TAX_TOTAL_RETURN}) {
        const MetricResult* r = find(records, m);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, 0.0);
        EXPECT_EQ(r->provenance, MetricProvenance::PLACEHOLDER);
    }
    // No funding and no curve: the carry is the coupon income (nothing paid to reinvest in a day).
    EXPECT_NEAR(find(records, Metric::THEORETICAL_CARRY)->value, income->value, 1e-12);
}

// The time decay and the funding cost are amounts over one day; they were once divided by the
// day's length in years (1/365), reporting a year's worth as a day's.
TEST(BondAdapterCarry, TimeDecayAndFundingAreOneDayAmounts) {
    // A date between coupons gives a fractional first period, and the curve below takes the same
    // reference date so that both are valued from one day.
    const Date settle(15, 4, 2025);
    BondAdapter adapter(fiveYearBond(0.03, settle, 1e6), "B1");
    auto curve = flatCurve(0.025, settle);
    adapter.setValuationCurve(curve);
    adapter.SetFundingRate(0.02);
    adapter.SetReinvestmentRate(0.01);
    const auto records = adapter.calculateCarryMetrics();

    // By hand: the CHN dirty price at the curve's par rate y, on the settlement day and on the next.
    const double y = curve->ParRate(kMaturity);
    // From 15 April 2025 to the next coupon there are 275 days, so w = 275/365 = 0.7534, and
    // 274/365 one day later. The five coupons of 30,000 are discounted over w to w + 4 years, and
    // the redemption over w + 4.
    auto chn = [&](const Date& s) {
        const double w = static_cast<double>(Date(15, 1, 2026) - s) / 365.0; // the period has 365 days
        double p = 0.0;
        for (int k = 0; k < 5; ++k)
            p += 30000.0 / std::pow(1.0 + y, w + k);
        return p + 1e6 / std::pow(1.0 + y, w + 4);
    };
    // The yield is held fixed, so the difference comes solely from every flow being one day
    // closer.
    const double oneDay = chn(settle + 1) - chn(settle);
    ASSERT_GT(oneDay, 0.0);
    EXPECT_NEAR(find(records, Metric::TIME_DECAY)->value, oneDay, 1e-6);
    EXPECT_NEAR(find(records, Metric::CONVERGENCE_YIELD)->value, oneDay, 1e-6);

    // Coupon of the day, nothing reinvested (no coupon is paid that day), one day's funding of
    // the dirty value at y (general convention).
    const double dirty = fiveYearBond(0.03, settle, 1e6)->DirtyPrice(y);
    // Funding is charged on the dirty value, not the face: at 2%, each 1,000,000 of it costs
    // 1,000,000 x 0.02 / 365 = 54.79 a day, set against a coupon of 82.19.
    const double expected = 1e6 * 0.03 / 365.0 - dirty * 0.02 / 365.0;
    EXPECT_NEAR(find(records, Metric::THEORETICAL_CARRY)->value, expected, 1e-9);
}

TEST(BondAdapterCarry, TaxRulesOfASnapshotTaxTheCoupon) {
    BondAdapter adapter(fiveYearBond(0.03, kIssue, 1e6), "B1");
    auto map = boost::make_shared<BondAdapter::SnapshotMap>();
    auto snapshot = snapshotOn("2025-01-15");
    // The first two rates are the ones this test sees applied to the coupon, 6% VAT and 25% income
    // tax; the other two are zero.
    snapshot->tax_rules_.push_back({"*", "ALL", "GENERAL", 0.06, 0.25, 0.0, 0.0});
    (*map)["DAILY"] = snapshot;
    adapter.setBucketSnapshots(map);
    const auto records = adapter.calculateCarryMetrics();
    // Both taxes are taken on the full coupon, not one after the other: from 82.19 a day, VAT is
    // 4.93 and income tax 20.55, which leaves 69%, or 56.71.
    const double h = 1e6 * 0.03 / 365.0;
    EXPECT_NEAR(find(records, Metric::COUPON_VAT)->value, h * 0.06, 1e-12);
    EXPECT_NEAR(find(records, Metric::COUPON_INCOME_TAX)->value, h * 0.25, 1e-12);
    EXPECT_EQ(find(records, Metric::COUPON_VAT)->provenance, MetricProvenance::NORMAL);
    EXPECT_NEAR(find(records, Metric::AFTER_TAX_TOTAL_RETURN)->value, h * (1.0 - 0.31), 1e-9);
}

// ---------------------------------------------------------------- cash flows

TEST(BondAdapterCashflows, CouponsThenTheRedemptionSplit) {
    BondAdapter adapter(fiveYearBond(), "B1");
    // The date of 1 January 2025 lies before settlement and is dropped together with its price of
    // 99, so prices must stay paired with their dates. The price of -1 becomes 100.
    adapter.setExerciseSchedule({Date(15, 1, 2028), Date(1, 1, 2025), Date(15, 7, 2029)}, {101.0, 99.0, -1.0});
    const auto legs = adapter.calculateCashflows(false);
    ASSERT_EQ(legs.size(), 1u);
    const auto& flows = legs[0];
    // Four coupons, the last coupon, the principal and two exercise dates make eight. The exercise
    // flows follow the principal although their dates are earlier, so the list as a whole is not
    // in date order.
    ASSERT_EQ(flows.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(flows[i].flow_type, "COUPON");
        EXPECT_NEAR(flows[i].amount, 3.0, 1e-12);
    }
    // The final payment of 103 is reported as two flows, a coupon of 3 and a principal of 100.
    EXPECT_EQ(flows[4].flow_type, "COUPON");
    EXPECT_NEAR(flows[4].amount, 3.0, 1e-9);
    EXPECT_EQ(flows[5].flow_type, "PRINCIPAL");
    EXPECT_NEAR(flows[5].amount, 100.0, 1e-9);
    EXPECT_EQ(flows[5].payment_date, "2030-01-15");
    // Called with false, the flows are not discounted: the factor is exactly 1 and the present
    // value equals the amount.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(flows[i].discount_factor, 1.0);
        EXPECT_EQ(flows[i].present_value, flows[i].amount);
        EXPECT_EQ(flows[i].certainty_status, "CONFIRMED");
        EXPECT_FALSE(flows[i].is_probabilistic);
    }
    // Exercise dates inside the life only; a non-positive price reads as 100.
    EXPECT_EQ(flows[6].flow_type, "EXERCISE");
    EXPECT_EQ(flows[6].amount, 101.0);
    EXPECT_EQ(flows[6].certainty_status, "CONDITIONAL");
    EXPECT_TRUE(flows[6].is_probabilistic);
    EXPECT_EQ(flows[7].amount, 100.0);

    const auto curve = flatCurve(0.03);
    adapter.setValuationCurve(curve);
    // The first leg is copied out of the temporary result, so it stays valid after this statement.
    const auto discounted = adapter.calculateCashflows(true)[0];
    EXPECT_EQ(discounted[5].discount_factor, curve->DiscountFactor(kIssue, kMaturity));
    // At 3% continuous over five years the factor is about exp(-0.15) = 0.861; the bound catches a
    // factor left at 1 without relying on the curve's own answer.
    EXPECT_LT(discounted[5].discount_factor, 0.87);
    EXPECT_NEAR(discounted[5].present_value, 100.0 * discounted[5].discount_factor, 1e-12);
}

} // namespace BondAdapterTest
} // namespace
