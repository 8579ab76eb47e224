// Scenario repricing of the rate adapters and the shared repricing helpers: market-data look-ups by
// id, the bond's quote and curve paths, the swaps' per-currency curves, the valuation base, and
// concurrent repricing of one adapter.
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "metrics/RepricingThreadRuns.hpp"
#include "swaps/SwapFixtures.hpp"
#include "swaps/XccyFixtures.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace UnifiedRepricingTest {

using namespace kez::metrics;
using kez::Date;
using kez::FixedRateBond;
using kez::Period;
using kez::YieldCurve;
using CurvePtr = boost::shared_ptr<YieldCurve>;

// A quiet NaN that the tests plant in curve nodes, price entries, FX spots and provider answers.
// It compares unequal to everything, itself included, so those tests look for an error or a known
// fallback value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The arguments run day, month, year, so this is 2 January 2025. The bond, most of the swaps and
// the default curve all start from it.
const Date kRef(2, 1, 2025);

// Turns the outcome of a call into text. A call that throws nothing yields the empty string, so
// comparing with a message, or searching for a key in it, also fails when the expected error never
// came.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // The text is copied into the returned string while the exception is still alive, since
        // the pointer from what() must not outlive it.
        return e.what();
    } catch (...) {
        return "(not a standard exception)";
    }
    return "";
}

// Continuous zero rates, linear, Act/365F: the curve QuantLib's FlatForward(ref, r, Actual365Fixed,
// Continuous) is.
CurvePtr flat(double rate, const Date& ref = kRef) {
    // Two nodes carry the same rate, so linear interpolation between 1Y and 40Y returns that rate
    // at every date. Each call builds a new curve, which lets a test damage the nodes of one curve
    // without touching another.
    return boost::make_shared<YieldCurve>(ref, std::vector<Period>{Period("1Y"), Period("40Y")},
                                          std::vector<double>{rate, rate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR, kez::Calendar(),
                                          kez::DayCounter(kez::DayCounter::Act365Fixed), Date());
}

// 3 % annual, issued 2024-06-15, maturing 2029-06-15, Act/Act ISDA, settled 2025-01-02, face 1e6.
boost::shared_ptr<FixedRateBond> doneWhenBond() {
    // Each call gives an independent bond, so a test can price a second one for its expected value
    // without going through the adapter's own.
    auto bond = boost::make_shared<FixedRateBond>(kRef, Date(15, 6, 2029), kez::Annual, 0.03, kez::INTEREST,
                                                  Date(15, 6, 2024), 100.0,
                                                  kez::DayCounter(kez::DayCounter::ActActISDA));
    // With a face of 1e6, a price per 100 is worth 1e4 times as much in money: 98.0 becomes
    // 980000.
    bond->SetFaceValue(1e6);
    return bond;
}

// Stands in for a price source. Only getRecentQuote can answer; the other two look-ups come back
// empty, so a market value seen in a test must have come through the recent-quote path. Only the
// call counter is atomic. The recorded strings and window are plain fields, so one provider must
// not be shared by threads.
struct Provider : IPriceDataProvider {
    // Empty means that no quote exists. In a quote, the second field tells a price (false) from a
    // yield (true).
    std::optional<PriceQuote> answer;
    mutable std::atomic<int> calls{0};
    mutable std::string lastKey, lastDate;
    mutable int lastWindow = 0;
    std::optional<double> getPrice(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getQuote(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getRecentQuote(const std::string& key, const std::string& date,
                                             int window) const override {
        // The request is recorded before the answer is given, so a test can check which key was
        // asked for even when the answer is empty. The fields are mutable because the interface
        // method is const.
        ++calls;
        lastKey = key;
        lastDate = date;
        lastWindow = window;
        return answer;
    }
};

// ---------------------------------------------------------------- shared helpers

TEST(RepricingSupport, IdentityAnswers) {
    // The trade id wins, and the instrument id is used only when the trade id is empty.
    EXPECT_EQ(repricingAssetId("", "INS"), "INS");
    EXPECT_EQ(repricingAssetId("T1", "INS"), "T1");
    RepricingClassifications c{{"Sector", "B"}};
    EXPECT_EQ(repricingClassification(c, "Sector"), "B");
    // Labels are matched with their case, and an unknown label gives an empty string rather than
    // an error.
    EXPECT_EQ(repricingClassification(c, "sector"), "");
    // Netting needs both a named netting set and the last argument, which behaves as true when
    // left out. The two lines below remove one condition each.
    EXPECT_TRUE(repricingInfo("P", "C", "NS1", c).is_netting_enabled);
    EXPECT_FALSE(repricingInfo("P", "C", "", c).is_netting_enabled);
    EXPECT_FALSE(repricingInfo("P", "C", "NS1", c, false).is_netting_enabled);
    const AssetMultiDimensionalInfo info = repricingInfo("P", "C", "NS1", c);
    EXPECT_EQ(info.portfolio_key, "P");
    EXPECT_EQ(info.counterparty_id, "C");
    EXPECT_EQ(info.classifications, c);
    // An empty currency counts as CNY, which the curve look-ups below rely on as well.
    EXPECT_EQ(repricingSwapCurveId(""), "CNY_SWAP");
    EXPECT_EQ(repricingSwapCurveId("USD"), "USD_SWAP");
}

TEST(RepricingSupport, SwapCurveOfTheCurrencyOnly) {
    UnifiedMarketScenario s;
    const CurvePtr eur = flat(0.01), aud = flat(0.02), cny = flat(0.03), fr = flat(0.04);
    s.yield_curves = {{"AUD_SWAP", aud}, {"EUR_SWAP", eur}};
    // Another currency's curve, first key or not, is never a CNY or USD position's curve.
    EXPECT_FALSE(repricingSwapCurve(s, "CNY"));
    EXPECT_FALSE(repricingSwapCurve(s, ""));
    EXPECT_FALSE(repricingSwapCurve(s, "USD"));
    EXPECT_EQ(repricingSwapCurve(s, "EUR"), eur);
    // The FR007 curve alone is not enough: the plain look-up still finds nothing, and only a third
    // argument of true allows it to stand in for CNY_SWAP.
    s.yield_curves["CNY_SWAP_FR007"] = fr;
    EXPECT_FALSE(repricingSwapCurve(s, "CNY"));
    // Receives the key that was really used, so a caller can tell the fallback curve from the main
    // one.
    std::string used;
    EXPECT_EQ(repricingSwapCurve(s, "CNY", true, &used), fr);
    EXPECT_EQ(used, "CNY_SWAP_FR007");
    EXPECT_FALSE(repricingSwapCurve(s, "USD", true)); // the fixing curve is CNY's alone
    s.yield_curves["CNY_SWAP"] = CurvePtr();          // an entry holding no curve is missing
    // The null CNY_SWAP entry does not block the search, which moves on to the FR007 curve just as
    // if the key were absent.
    EXPECT_EQ(repricingSwapCurve(s, "", true), fr);
    s.yield_curves["CNY_SWAP"] = cny;
    // With both curves present CNY_SWAP wins, even though the fallback is allowed.
    EXPECT_EQ(repricingSwapCurve(s, "", true, &used), cny);
    EXPECT_EQ(used, "CNY_SWAP");
}

TEST(RepricingSupport, NonFiniteMarketDataNamesTheKey) {
    UnifiedMarketScenario s;
    CurvePtr bad = flat(0.02);
    // Only the last node is damaged, so a check that looked at the first node alone would miss it.
    // The bond test damages the first node instead, and the two together cover both ends.
    bad->m_variables.back() = kNaN;
    s.yield_curves["USD_SWAP"] = bad;
    // The quotes around the key are part of the search, so the message has to name the entry
    // itself and not merely contain similar text.
    EXPECT_NE(errorOf([&] { repricingSwapCurve(s, "USD"); }).find("'USD_SWAP'"), std::string::npos);
    EXPECT_THROW(repricingScenarioCurve(s, "USD_SWAP"), std::invalid_argument);
    // Infinity is refused just like NaN: the rule is that a number must be finite.
    s.bond_clean_prices["B1"] = std::numeric_limits<double>::infinity();
    EXPECT_NE(errorOf([&] { repricingScenarioNumber(s.bond_clean_prices, "bond_clean_prices", "B1"); })
                  .find("bond_clean_prices entry 'B1'"),
              std::string::npos);
    // A missing entry is no error at this level. It gives an empty result, and the caller decides
    // whether to fall back or fail, while an entry with an unusable number throws.
    EXPECT_FALSE(repricingScenarioNumber(s.bond_clean_prices, "bond_clean_prices", "B2"));
}

TEST(RepricingSupport, FxRateDirectOrInverse) {
    UnifiedMarketScenario s;
    EXPECT_FALSE(repricingScenarioFxRate(s, "USD", "CNY"));
    // A currency against itself is 1.0 even with no FX entry in the scenario.
    EXPECT_EQ(*repricingScenarioFxRate(s, "USD", "USD"), 1.0);
    s.fx_spots["CNYUSD"] = 0.125;
    // Only CNYUSD is present, so USD to CNY is its inverse: 1 / 0.125 = 8.
    EXPECT_DOUBLE_EQ(*repricingScenarioFxRate(s, "USD", "CNY"), 8.0);
    s.fx_spots["USDCNY"] = 7.25;
    // Once the direct pair exists it is used as it stands: the answer is 7.25 and no longer the
    // 8.0 that the inverse entry would give.
    EXPECT_DOUBLE_EQ(*repricingScenarioFxRate(s, "USD", "CNY"), 7.25);
    s.fx_spots["USDCNY"] = kNaN;
    // CNYUSD still holds a usable 0.125, yet the look-up does not turn to it. An unusable direct
    // entry is an error that names the pair.
    EXPECT_NE(errorOf([&] { repricingScenarioFxRate(s, "USD", "CNY"); }).find("'USDCNY'"), std::string::npos);
    s.fx_spots["USDCNY"] = 0.0;
    // Zero is finite but is no exchange rate, so it is refused too.
    EXPECT_THROW(repricingScenarioFxRate(s, "USD", "CNY"), std::invalid_argument);
}

// One row of the guard test: what the callable throws, how the guard is told to wrap it, and the
// full text that must come out.
struct WrapCase {
    RepricingWrap wrap;
    int thrown; // 0 std::string, 1 C string, 2 null C string, 3 int, 4 std::logic_error
    // Compared as a whole string, so the prefix, the trade id and the punctuation are all fixed by
    // the test.
    const char* expected;
};
class RepricingGuardText : public ::testing::TestWithParam<WrapCase> {};
// Runs the guard around a callable that always throws. Standard exceptions come through with their
// own text. Anything else is turned into a standard exception naming the adapter and the trade,
// which errorOf shows by never returning its non-standard marker.
TEST_P(RepricingGuardText, WrapsOnlyNonStandardExceptions) {
    const WrapCase c = GetParam();
    const std::string text = errorOf([&] {
        // The return type is written out because each branch throws: with no return statement the
        // lambda would be deduced as returning void, while the guard wraps a pricing call that
        // yields a double.
        repricingGuard("VanillaSwapAdapter", "T9", c.wrap, [&]() -> double {
            switch (c.thrown) {
            case 0: throw std::string("bad leg");
            case 1: throw "Error: vanilla swap could not be priced";
            // The cast gives the null the same pointer type as the literal in case 1. The expected
            // text stops after the colon, so a null has to be read as empty text and never passed
            // on as a string.
            case 2: throw static_cast<const char*>(nullptr);
            case 3: throw 42;
            default: throw std::logic_error("own text");
            }
        });
    });
    EXPECT_EQ(text, c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Texts, RepricingGuardText,
    ::testing::Values(
        WrapCase{RepricingWrap::Detailed, 0, "VanillaSwapAdapter::reprice string exception (trade_id=T9): bad leg"},
        WrapCase{RepricingWrap::Detailed, 1,
                 "VanillaSwapAdapter::reprice c-string exception (trade_id=T9): Error: vanilla swap could not be priced"},
        WrapCase{RepricingWrap::Detailed, 2, "VanillaSwapAdapter::reprice c-string exception (trade_id=T9): "},
        WrapCase{RepricingWrap::Detailed, 3, "VanillaSwapAdapter::reprice unknown exception (trade_id=T9)"},
        WrapCase{RepricingWrap::Opaque, 1, "VanillaSwapAdapter::reprice unknown exception (trade_id=T9)"},
        WrapCase{RepricingWrap::Opaque, 4, "own text"}));

// ---------------------------------------------------------------- bond

// QuantLib 1.44: FixedRateBond(0, 1e6, annual schedule 2024-06-15..2029-06-15, [0.03], Act/Act ISMA over
// the schedule: the CHN bond pays 3 % of its face every year, whatever the days of the year),
// DiscountingBondEngine on FlatForward(2025-01-02, r, Actual365Fixed, Continuous).
struct BondCurveCase {
    // One flat continuous rate for the whole curve, with the reference price that belongs to it.
    // The price is dirty and quoted per 100 of face.
    double rate;
    double dirty100;
};
class BondRepriceOnCurve : public ::testing::TestWithParam<BondCurveCase> {};
TEST_P(BondRepriceOnCurve, MatchesQuantLibDirtyPrice) {
    BondAdapter adapter(doneWhenBond(), "B1", "T1");
    // No converter is given, only the key under which the bond looks for its curve in the
    // scenario.
    adapter.setMarketDataConverter(nullptr, "CNY_BOND");
    UnifiedMarketScenario s;
    s.yield_curves["CNY_BOND"] = flat(GetParam().rate);
    const double v = adapter.reprice(s);
    // Dividing by 1e4 brings the value of a 1e6 face back to a price per 100. The tolerance is
    // relative: 1e-8 of about 103 allows roughly 1e-6 per 100, or about 0.01 on the whole
    // position.
    EXPECT_NEAR(v / 1e4, GetParam().dirty100, 1e-8 * GetParam().dirty100);
}
INSTANTIATE_TEST_SUITE_P(DoneWhen, BondRepriceOnCurve,
                         ::testing::Values(BondCurveCase{0.026, 103.1531597578106},
                                           BondCurveCase{0.025, 103.58441812865084}));

// Checks which scenario curve the bond picks, in what order, and which key the error names. The
// expected values come from calculatePriceWithCurve on the same adapter, so the choice of curve is
// what is tested here; the price level is tested against the reference figures above.
TEST(BondReprice, CurveCandidatesAndMissingEntries) {
    BondAdapter adapter(doneWhenBond(), "B1");
    UnifiedMarketScenario s;
    const CurvePtr fr = flat(0.02), corp = flat(0.03), bond = flat(0.025);
    // No key, no spread curve: CNY_SWAP, then CNY_SWAP_FR007; an empty CNY_SWAP entry is missing.
    s.yield_curves = {{"CNY_SWAP", CurvePtr()}, {"AAA", corp}};
    // The AAA curve is valid but is not a candidate, so the bond reports an error instead of
    // pricing on whatever curve happens to be there.
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }), "BondAdapter: yield curve not found in scenario: CNY_SWAP");
    s.yield_curves["CNY_SWAP_FR007"] = fr;
    EXPECT_DOUBLE_EQ(adapter.reprice(s), adapter.calculatePriceWithCurve(fr.get()));
    adapter.setMarketDataConverter(nullptr, "CNY_BOND");
    s.yield_curves = {{"CNY_BOND", bond}, {"CNY_BOND_CORP", corp}};
    // With the key CNY_BOND the CNY_BOND_CORP entry is taken before the entry of that very name.
    // The two rates differ (3 % and 2.5 %), so the wrong choice would show.
    EXPECT_DOUBLE_EQ(adapter.reprice(s), adapter.calculatePriceWithCurve(corp.get()));
    adapter.setMarketDataConverter(nullptr, "CNY_ZERO");
    // The configured key CNY_ZERO is absent here, and assigning a new map has removed the earlier
    // entries, so CNY_BOND_TREASURY is the only curve left to fall back on.
    s.yield_curves = {{"CNY_BOND_TREASURY", bond}};
    EXPECT_DOUBLE_EQ(adapter.reprice(s), adapter.calculatePriceWithCurve(bond.get()));
    s.yield_curves = {{"CNY_ZERO", CurvePtr()}};
    // When nothing is found the error names the configured key, not the last candidate tried.
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }), "BondAdapter: yield curve not found in scenario: CNY_ZERO");
    CurvePtr bad = flat(0.02);
    // A damaged curve is not treated as missing: the search does not go on to another candidate
    // but stops with an error that names this one.
    bad->m_variables.front() = kNaN;
    s.yield_curves = {{"CNY_ZERO", bad}};
    EXPECT_NE(errorOf([&] { adapter.reprice(s); }).find("'CNY_ZERO'"), std::string::npos);
}

// Follows one bond in MARKET mode through its sources: the provider's quote, then
// bond_clean_prices, then either an error or the curve. The scenario is changed step by step, so
// the order of the checks matters.
TEST(BondReprice, MarketModeQuotesAndErrors) {
    BondAdapter adapter(doneWhenBond(), "B1", "T1");
    Provider provider;
    provider.answer = PriceQuote{98.0, false};
    adapter.setPriceDataProvider(&provider);
    adapter.setPricingMode(BondAdapter::MARKET);
    UnifiedMarketScenario s;
    s.scenario_date = "2025-01-10";
    s.yield_curves["CNY_SWAP"] = flat(0.026);
    // The quote of 98 per 100 is taken as the whole value, 98 x 1e6 / 100, with no accrued
    // interest added. The curve in the scenario plays no part.
    EXPECT_DOUBLE_EQ(adapter.reprice(s), 980000.0);
    EXPECT_EQ(provider.lastKey, "B1");
    EXPECT_EQ(provider.lastDate, "2025-01-10");
    EXPECT_EQ(provider.lastWindow, 30);
    // An "Underlying" classification replaces the instrument id as the look-up key. From here on
    // the provider, the clean-price table and the error text all use 240001.IB.
    adapter.addClassification("Underlying", "240001.IB");
    adapter.reprice(s);
    EXPECT_EQ(provider.lastKey, "240001.IB");

    // No quote anywhere: the MARKET error; a clean price per 100 of bond_clean_prices otherwise,
    // plus the accrued 3 % x 1e6 x (200/366 + 1/365) (Act/Act ISDA from 2024-06-15).
    provider.answer.reset();
    // CNY_SWAP is still in the scenario, so this also shows that MARKET mode does not quietly move
    // to the curve when no quote exists.
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }),
              "BondAdapter[MARKET]: historical price not found for instrument=240001.IB on/before "
              "scenario_date=2025-01-10");
    s.bond_clean_prices["240001.IB"] = 99.5;
    EXPECT_NEAR(adapter.reprice(s), 995000.0 + 30000.0 * (200.0 / 366.0 + 1.0 / 365.0), 1e-6);
    // Pins the amount as a literal, so that a slip in the formula above cannot hide: 995000 +
    // 16393.4426 + 82.1918 = 1011475.6344.
    EXPECT_NEAR(adapter.reprice(s), 1011475.6344, 1e-4);
    // An unusable clean price is an error naming its key, unlike an absent one, which leads to the
    // message for a missing historical price.
    s.bond_clean_prices["240001.IB"] = kNaN;
    EXPECT_NE(errorOf([&] { adapter.reprice(s); }).find("'240001.IB'"), std::string::npos);
    // The bad entry has to go first, or the next checks would meet it instead of the provider's
    // answer.
    s.bond_clean_prices.clear();

    // A provider answering NaN has no price: the MARKET error, never a value.
    provider.answer = PriceQuote{kNaN, false};
    // Finding the text at position 0 means that the message starts with it; the rest of the
    // message is left open.
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }).rfind("BondAdapter[MARKET]: historical price not found", 0), 0u);
    // A negative quote is no quote the bond converts: the curve prices, as under AUTO.
    provider.answer = PriceQuote{-1.0, false};
    EXPECT_DOUBLE_EQ(adapter.reprice(s), adapter.calculatePriceWithCurve(s.yield_curves["CNY_SWAP"].get()));
    // An empty scenario date goes straight to the curve.
    provider.answer = PriceQuote{98.0, false};
    // The provider could answer 98 again, which would give 980000. Without a date that quote is
    // not used, even in MARKET mode.
    s.scenario_date.clear();
    EXPECT_DOUBLE_EQ(adapter.reprice(s), adapter.calculatePriceWithCurve(s.yield_curves["CNY_SWAP"].get()));
}

// Uses the provider's call counter to show not only the value but also whether the provider was
// consulted on the way to it.
TEST(BondReprice, ModelAndAutoModesAskTheProviderOnlyWhenMarketFirst) {
    BondAdapter adapter(doneWhenBond(), "B1");
    Provider provider;
    provider.answer = PriceQuote{98.0, false};
    adapter.setPriceDataProvider(&provider);
    UnifiedMarketScenario s;
    s.scenario_date = "2025-01-10";
    s.yield_curves["CNY_SWAP"] = flat(0.026);
    const double onCurve = adapter.calculatePriceWithCurve(s.yield_curves["CNY_SWAP"].get());
    adapter.setPricingMode(BondAdapter::MODEL);
    // A positive market price would make AUTO ask the provider. MODEL ignores it, so the count
    // stays at zero.
    adapter.setMarketPrice(101.5);
    EXPECT_DOUBLE_EQ(adapter.reprice(s), onCurve);
    EXPECT_EQ(provider.calls.load(), 0);
    // Text that names no mode is read as AUTO instead of being refused.
    adapter.setPricingMode(BondAdapter::parsePricingMode("no such mode")); // AUTO
    // Under AUTO a market price of zero counts as none, so the curve prices the bond and the
    // provider is left alone.
    adapter.setMarketPrice(0.0);
    EXPECT_DOUBLE_EQ(adapter.reprice(s), onCurve);
    EXPECT_EQ(provider.calls.load(), 0);
    adapter.setMarketPrice(101.5);
    // The positive market price only opens the market path. The value comes from the provider's 98
    // and not from the 101.5, which would have given 1015000.
    EXPECT_DOUBLE_EQ(adapter.reprice(s), 980000.0);
    EXPECT_EQ(provider.calls.load(), 1);
    // A yield quote is a CHN dirty price at that yield.
    provider.answer = PriceQuote{0.026, true};
    // A second, identical bond supplies the expected value, so that calculation depends on no
    // state left in the adapter's bond.
    auto copy = doneWhenBond();
    EXPECT_NEAR(adapter.reprice(s), copy->dirtyPriceFromYieldCHN(0.026, true, 0, true), 1e-9);
}

TEST(BondReprice, ValuationBaseIsTheBatchPv) {
    BondAdapter adapter(doneWhenBond(), "B1");
    adapter.setValuationCurve(flat(0.026));
    UnifiedMarketScenario s;
    s.is_var_valuation_base = true;
    // A decoy: if the base flag were ignored, the bond would be priced at 5 % instead of on its
    // own 2.6 % valuation curve.
    s.yield_curves["CNY_SWAP"] = flat(0.05);
    const double base = adapter.computeBatchAlignedPv();
    // Stops the test here if there is no usable base value, because every check below compares
    // with it.
    ASSERT_TRUE(std::isfinite(base));
    EXPECT_DOUBLE_EQ(adapter.reprice(s), base);
    // A scenario carrying the adapter's own curve gives the same value without the flag.
    UnifiedMarketScenario own;
    own.yield_curves["CNY_SWAP"] = flat(0.026);
    // The curve is a separate object with the same rate and the pricing takes the ordinary
    // scenario path, so equality holds within a relative 1e-10 rather than bit for bit.
    EXPECT_NEAR(adapter.reprice(own), base, 1e-10 * std::fabs(base));
    // An adapter with neither a market price nor a valuation curve has nothing to value. The base
    // valuation must then fail with its own prefix followed by the inner MARKET message, and not
    // return a NaN that could pass into later sums.
    EXPECT_EQ(errorOf([] {
                  BondAdapter a(doneWhenBond(), "B1");
                  a.setPricingMode(BondAdapter::MARKET);
                  UnifiedMarketScenario base;
                  base.is_var_valuation_base = true;
                  a.reprice(base);
              }),
              "BondAdapter: base valuation gave no PV (instrument=B1): BondAdapter[MARKET]: no market price/yield "
              "available for instrument=B1 valuation_date=(unknown) pricing_mode=MARKET");
}

// ---------------------------------------------------------------- swaps

boost::shared_ptr<kez::VanillaSwap> payer(const CurvePtr& curve) {
    // The same curve fills all three curve roles, and the swap starts on the reference date with
    // no past fixings. Its value therefore depends on that one curve until a test replaces a role.
    return boost::make_shared<kez::VanillaSwap>(kRef, kRef, Date(2, 1, 2030), -1, kez_test::plainConvention(), 0.02,
                                                1e6, *curve, *curve, *curve, kez::Calendar(),
                                                std::map<Date, double>{});
}

double npvOn(const kez::VanillaSwap& swap, const CurvePtr& a, const CurvePtr& b, const CurvePtr& c) {
    // Prices a clone, because the swap handed in often belongs to an adapter that is tested in the
    // same statement. The middle curve argument is the one that the tests below swap for the
    // scenario's.
    boost::shared_ptr<kez::VanillaSwap> copy(swap.Clone());
    return copy->NPV(a, b, c);
}

TEST(SwapReprice, CnySwapNeverTakesAnotherCurrencysCurve) {
    const CurvePtr own = flat(0.025);
    VanillaSwapAdapter adapter(payer(own), "S1", "T1");
    UnifiedMarketScenario s;
    // Both curves are far from the swap's 2.5 %, and neither belongs to its currency. Using either
    // one would return a number where an error is expected.
    s.yield_curves = {{"AUD_SWAP", flat(0.09)}, {"EUR_SWAP", flat(0.07)}};
    // A scenario without the swap's own currency curve is an error naming it: the swap's own
    // curves standing in would give every scenario the base value, a loss of 0.
    const char* const missing = "VanillaSwapAdapter: yield curve not found in scenario: CNY_SWAP";
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }), missing);
    EXPECT_EQ(errorOf([&] { adapter.reprice(UnifiedMarketScenario()); }), missing);
    UnifiedMarketScenario base, ownMarket;
    base.is_var_valuation_base = true;
    ownMarket.yield_curves["CNY_SWAP"] = own;
    // Feeding the swap its own curve through the scenario must reproduce the base value. This ties
    // the two paths together; the allowance of 1e-4 is 1e-10 of the notional.
    EXPECT_NEAR(adapter.reprice(ownMarket), adapter.reprice(base), 1e-10 * 1e6);

    auto bare = payer(own);
    // Takes away the swap's own estimation curve as well, to show that the error about the
    // scenario does not depend on what the swap holds.
    bare->m_floatingEstimationCurve.reset();
    VanillaSwapAdapter noCurve(bare, "S2", "T2");
    EXPECT_EQ(errorOf([&] { noCurve.reprice(s); }), missing);
}

TEST(SwapReprice, ScenarioCurveReplacesTheEstimationCurveOfItsCurrency) {
    const CurvePtr own = flat(0.025);
    VanillaSwapAdapter adapter(payer(own), "S1", "T1");
    // The trade currency decides which key is read. Without this call the adapter looks for
    // CNY_SWAP, as the other swap tests show.
    adapter.setTradeCurrency("USD");
    const CurvePtr usd = flat(0.031), cny = flat(0.02);
    UnifiedMarketScenario s;
    s.yield_curves = {{"CNY_SWAP", cny}, {"USD_SWAP", usd}};
    // Only the middle curve changes to the USD one; the outer two remain the swap's own. The CNY
    // curve in the scenario must leave no trace in the value.
    EXPECT_NEAR(adapter.reprice(s), npvOn(*adapter.getSwap(), own, usd, own), 1e-9);
    // A USD swap does not fall back to the CNY curve, nor to its own curves.
    s.yield_curves.erase("USD_SWAP");
    EXPECT_EQ(errorOf([&] { adapter.reprice(s); }), "VanillaSwapAdapter: yield curve not found in scenario: USD_SWAP");
    // The list of required data names only the curve of the trade currency, so whoever builds
    // scenarios from it supplies exactly the key that reprice looks up.
    EXPECT_EQ(adapter.getRequiredMarketDataIDs(), std::vector<std::string>{"USD_SWAP"});
    // Missing discount curves: the scenario curve in all three roles.
    auto oneCurve = payer(own);
    // A single missing discount curve is enough to switch the rule: all three roles then take the
    // scenario curve, even though the swap still holds its own estimation curve.
    oneCurve->m_floatingDiscountCurve.reset();
    VanillaSwapAdapter partial(oneCurve, "S3");
    s.yield_curves = {{"CNY_SWAP", cny}};
    EXPECT_NEAR(partial.reprice(s), npvOn(*oneCurve, cny, cny, cny), 1e-9);
}

// The adapter reprices on copies of the swap that it keeps between calls; whatever the order of the
// scenarios, every value is that of a fresh copy priced on the scenario's curve alone.
TEST(SwapReprice, KeptCopiesPriceLikeFreshOnesInAnyOrder) {
    const CurvePtr own = flat(0.025);
    // Both fixing dates lie before the valuation date of 2 January 2025, so those rates are known
    // and must not move with the scenario curve.
    const std::map<Date, double> fixings{{Date(15, 7, 2024), 0.021}, {Date(15, 10, 2024), 0.022}};
    const std::vector<boost::shared_ptr<kez::VanillaSwap>> swaps{
        payer(own),
        // seasoned, its current period fixed in the past
        boost::make_shared<kez::VanillaSwap>(kRef, Date(15, 7, 2024), Date(15, 7, 2029), 1, kez_test::plainConvention(),
                                             0.03, 1e6, *own, *own, *own, kez::Calendar(), fixings),
        // seasoned without fixings: the past rates come from the curves
        boost::make_shared<kez::VanillaSwap>(kRef, Date(15, 7, 2024), Date(15, 7, 2029), -1,
                                             kez_test::plainConvention(), 0.03, 1e6, *own, *own, *own,
                                             kez::Calendar(), std::map<Date, double>{}),
        // forward starting
        boost::make_shared<kez::VanillaSwap>(kRef, Date(2, 7, 2025), Date(2, 7, 2030), -1,
                                             kez_test::plainConvention(), 0.025, 1e6, *own, *own, *own,
                                             kez::Calendar(), std::map<Date, double>{})};
    // The set mixes negative, zero and high rates with 0.025, the rate of the swap's own curve, to
    // bring out anything carried over from one scenario to the next.
    const std::vector<double> rates{0.031, -0.004, 0.012, 0.025, 0.07, 0.0};
    for (std::size_t k = 0; k < swaps.size(); ++k) {
        VanillaSwapAdapter adapter(swaps[k], "S");
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < rates.size(); ++i) {
                // The second pass runs backwards, so each rate follows a different one than
                // before. At the turn 0.0 is priced twice running, on two separate curve objects.
                const double r = rates[pass == 0 ? i : rates.size() - 1 - i];
                UnifiedMarketScenario s;
                s.yield_curves["CNY_SWAP"] = flat(r);
                // Exact equality on purpose: a kept copy must give the very bits of a fresh clone,
                // and a tolerance could hide a small remnant of the scenario before.
                EXPECT_EQ(adapter.reprice(s), npvOn(*swaps[k], own, s.yield_curves["CNY_SWAP"], own))
                    << "swap " << k << " rate " << r;
            }
    }
}

boost::shared_ptr<kez::XCurrencySwap> xccy(double fx = 7.1) {
    using namespace kez_test;
    // Builds a new swap for each call, so the expected values in the cross-currency test are
    // worked out on swaps that the adapter has never touched.
    return boost::make_shared<kez::XCurrencySwap>(kXccyRef, kXccyStart, kXccyEnd, 1e6,
                                                  floatingTemplate(0.0, 0.03, 0.03),
                                                  floatingTemplate(0.001, 0.02, 0.02), 1, fx, true, true, 0.0);
}

TEST(SwapReprice, CrossCurrencyLegsTakeTheirOwnCurrencysCurveAndTheScenarioFx) {
    XCurrencySwapAdapter adapter(xccy(), "X1", "T1");
    // Tells the adapter that the base leg is in USD and the term leg in CNY. These hints decide
    // which leg each scenario curve goes to and which FX pair is read.
    adapter.setScheduleCurrencyHints("", "USD", "CNY");
    // The replacement curves start on the swap's own reference date, not on kRef, so that they fit
    // its schedule.
    const CurvePtr usd = kez_test::flatCurve(kez_test::kXccyRef, 0.035).Clone();
    const CurvePtr cny = kez_test::flatCurve(kez_test::kXccyRef, 0.018).Clone();
    // Keeps the adapter's own four curves before any repricing. The checks below replace them one
    // by one and need the untouched ones for the other roles.
    const CurvePtr be = adapter.getBaseLegEstimationCurve(), bd = adapter.getBaseLegDiscountCurve();
    const CurvePtr te = adapter.getTermLegEstimationCurve(), td = adapter.getTermLegDiscountCurve();
    const double ownNpv = xccy()->NPV(true);

    UnifiedMarketScenario ownMarket;
    ownMarket.yield_curves = {{"USD_SWAP", be}, {"CNY_SWAP", te}};
    // Only the inverse pair is given, so the adapter has to arrive at 1 / (1 / 7.1) = 7.1, the
    // rate the swap was built with, and so at its own value.
    ownMarket.fx_spots["CNYUSD"] = 1.0 / 7.1;
    EXPECT_NEAR(adapter.reprice(ownMarket), ownNpv, 1e-10 * 1e6);

    UnifiedMarketScenario s;
    s.yield_curves = {{"AUD_SWAP", flat(0.09)}};
    // With no curve for either leg and no FX entry, this adapter keeps its own market and returns
    // the base value. The single-currency swap above raises an error in the same situation.
    EXPECT_NEAR(adapter.reprice(s), ownNpv, 1e-9);
    s.yield_curves["USD_SWAP"] = usd;
    // The USD curve replaces the estimation curve of the base leg only. The discount curve stays
    // the swap's own, so the value moves through the projected payments and not through
    // discounting.
    EXPECT_NEAR(adapter.reprice(s), xccy()->NPVWithCurves(usd, bd, te, td, 7.1, true), 1e-9);
    s.yield_curves["CNY_SWAP"] = cny;
    EXPECT_NEAR(adapter.reprice(s), xccy()->NPVWithCurves(usd, bd, cny, td, 7.1, true), 1e-9);
    s.fx_spots["USDCNY"] = 7.3;
    const double shocked = xccy()->NPVWithCurves(usd, bd, cny, td, 7.3, true);
    EXPECT_NEAR(adapter.reprice(s), shocked, 1e-9);
    // Makes sure that the move from 7.1 to 7.3 is visible in the value. Otherwise the check above
    // would also pass with an FX rate that was never applied.
    EXPECT_GT(std::fabs(shocked - xccy()->NPVWithCurves(usd, bd, cny, td, 7.1, true)), 1.0);
    // The FX rate alone moves the value too.
    s.yield_curves.clear();
    EXPECT_NEAR(adapter.reprice(s), xccy()->NPVWithCurves(be, bd, te, td, 7.3, true), 1e-9);
    // The shocked 7.3 is still in the scenario, but the base flag overrides it and the swap
    // returns to its own curves and rate.
    s.is_var_valuation_base = true;
    EXPECT_NEAR(adapter.reprice(s), ownNpv, 1e-9);
    // The comparison is between whole vectors, so the order counts as well: both curve keys first,
    // then the FX pair.
    EXPECT_EQ(adapter.getRequiredMarketDataIDs(), (std::vector<std::string>{"CNY_SWAP", "USD_SWAP", "USDCNY"}));
}

// ---------------------------------------------------------------- price-driven adapters

// One adapter, the scenario carrying its own market, and one-input shocks with the value rebuilt
// by hand (quantity x price, or contracts x multiplier x price move).
struct PriceShockCase {
    // Label shown in the trace when a check in the shared loop fails.
    const char* name;
    std::function<std::unique_ptr<IUnifiedRepricing>()> make;
    // Writes one price into the map and under the key that this adapter reads, which keeps the
    // loop free of any knowledge of the asset class.
    std::function<void(UnifiedMarketScenario&, double)> setPrice;
    // The price at which the position was built. Put into a scenario, it must give back the base
    // value.
    double ownPrice;
    // Rebuilds the value from the price alone, independently of the adapter.
    std::function<double(double)> byHand;
};

std::vector<PriceShockCase> priceShockCases() {
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    return {
        {"equity spot",
         [act365] {
             // 1000 shares at a current price of 10 are worth 10000. The 8.0 in the same call does
             // not enter the value.
             return std::make_unique<EquitySpotAdapter>(
                 boost::make_shared<kez::EquitySpot>("600000", 1000.0, 1, kRef, 10.0, 8.0, kez::Calendar(), act365));
         },
         [](UnifiedMarketScenario& s, double p) { s.equity_prices["600000"] = p; }, 10.0,
         [](double p) { return 1000.0 * p; }},
        {"fund",
         [act365] {
             // The value is units times price: 1000 x 1.25 = 1250.
             return std::make_unique<FundAdapter>(boost::make_shared<kez::Fund>("510300", 1, 1000.0, 1, kRef, 1.25, 0.0,
                                                                                0.0, 1, kez::Calendar(), act365));
         },
         [](UnifiedMarketScenario& s, double p) { s.fund_prices["510300"] = p; }, 1.25,
         [](double p) { return 1000.0 * p; }},
        {"equity future at the market",
         [act365] {
             // The value is a price move and not a full price: 1 contract x 300 x (4050 - 4000) =
             // 15000. A price 20 % lower gives 300 x (3240 - 4000) = -228000.
             return std::make_unique<EquityFutureAdapter>(
                 boost::make_shared<kez::EquityFuture>("000300", "IF2503", 1, 300, 1, kRef, Date(21, 3, 2025),
                                                       Date(21, 3, 2025), 4000.0, 4000.0, 4050.0, 1, kez::Calendar(),
                                                       act365),
                 "IF2503", "T1");
         },
         [](UnifiedMarketScenario& s, double p) { s.equity_prices["000300"] = p; }, 4050.0,
         [](double p) { return 300.0 * (p - 4000.0); }},
        {"commodity future at the market",
         [act365] {
             // The move is measured from 69000 and not from 70000: 4 contracts x 5 x (70500 -
             // 69000) = 30000.
             return std::make_unique<CommodityFutureAdapter>(
                 boost::make_shared<kez::CommodityFuture>("CU", "CU2503", 4, 5, 1, kRef, Date(21, 3, 2025),
                                                          Date(21, 3, 2025), 70000.0, 69000.0, 70500.0, 1,
                                                          kez::Calendar(), act365),
                 "CU2503", "T1");
         },
         [](UnifiedMarketScenario& s, double p) { s.commodity_prices["CU"] = p; }, 70500.0,
         [](double p) { return 4.0 * 5.0 * (p - 69000.0); }},
    };
}

// Runs every price-driven adapter through the same three rules: its own price gives the base
// value, a shocked price gives the hand-made value, and a NaN price is an error.
TEST(RepricingHarness, OwnMarketGivesTheBaseAndPriceShocksTheHandValue) {
    for (const PriceShockCase& c : priceShockCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<IUnifiedRepricing> a = c.make();
        UnifiedMarketScenario base;
        base.is_var_valuation_base = true;
        const double baseValue = a->reprice(base);
        UnifiedMarketScenario own;
        c.setPrice(own, c.ownPrice);
        // The tolerance is relative but never below 1e-10, so it stays meaningful when a value is
        // close to zero.
        EXPECT_NEAR(a->reprice(own), baseValue, 1e-10 * std::max(1.0, std::fabs(baseValue)));
        // Small and large moves in both directions. The futures change sign among them, which the
        // spot and fund values cannot do.
        for (double shock : {-0.2, -0.01, 0.003, 0.15}) {
            UnifiedMarketScenario s;
            const double p = c.ownPrice * (1.0 + shock);
            c.setPrice(s, p);
            const double expected = c.byHand(p);
            EXPECT_NEAR(a->reprice(s), expected, 1e-10 * std::max(1.0, std::fabs(expected))) << shock;
        }
        UnifiedMarketScenario bad;
        c.setPrice(bad, kNaN);
        // A bad price must stop the valuation with an exception, as a NaN result could otherwise
        // slip unnoticed into a risk figure.
        EXPECT_THROW(a->reprice(bad), std::invalid_argument);
    }
}

// ---------------------------------------------------------------- concurrency

TEST(RepricingThreads, OneAdapterManyScenariosAgreeWithOneThread) {
    BondAdapter bond(doneWhenBond(), "B1");
    const CurvePtr own = flat(0.025);
    VanillaSwapAdapter swap(payer(own), "S1");
    XCurrencySwapAdapter cross(xccy(), "X1");
    cross.setScheduleCurrencyHints("", "USD", "CNY");
    // The list only borrows the adapters, which live on this stack frame and must outlast the
    // threaded run below.
    std::vector<const IUnifiedRepricing*> positions{&bond, &swap, &cross};

    std::vector<UnifiedMarketScenario> scenarios(24);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        // The rates run from 1.0 % to 3.3 % and the FX rates from 7.00 to 7.23, so a thread that
        // picked up a neighbour's scenario would produce a different number.
        const double r = 0.01 + 0.001 * static_cast<double>(i);
        scenarios[i].yield_curves = {{"CNY_SWAP", flat(r)}, {"USD_SWAP", kez_test::flatCurve(kez_test::kXccyRef, r).Clone()}};
        scenarios[i].fx_spots["USDCNY"] = 7.0 + 0.01 * static_cast<double>(i);
        // Scenarios 0, 7, 14 and 21 ask for the base value, which mixes that path with ordinary
        // repricing while the threads run.
        scenarios[i].is_var_valuation_base = i % 7 == 0;
    }
    std::vector<double> expected;
    // The expected values are laid out position by position: the value of position p in scenario s
    // sits at p x 24 + s, 72 in all. The threaded run must use the same layout for the comparison
    // to hold.
    for (const IUnifiedRepricing* p : positions)
        for (const UnifiedMarketScenario& s : scenarios) expected.push_back(p->reprice(s));

    const kez_test::RepricingThreadRun run = kez_test::repriceOnThreads(positions, scenarios, 8);
    EXPECT_EQ(run.failures, 0);
    // Bit-for-bit equality, since the same adapter and scenario must not depend on which thread
    // did the work or in what order.
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(run.values[k], expected[k]) << k;
}

// A swap adapter keeps what it works out once (its base value, its warmed copy): eight threads that
// meet a fresh adapter at once agree with a twin valued on one thread.
TEST(RepricingThreads, AFreshSwapAdapterWarmsOnceUnderEightThreads) {
    const CurvePtr own = flat(0.025);
    const auto swap = payer(own);
    std::vector<UnifiedMarketScenario> scenarios(16);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i].yield_curves["CNY_SWAP"] = flat(0.015 + 0.001 * static_cast<double>(i));
        // Every fourth scenario, beginning with the first, wants the base value, so early callers
        // can need both things that the adapter keeps.
        scenarios[i].is_var_valuation_base = i % 4 == 0;
    }
    VanillaSwapAdapter twin(swap, "S1");
    std::vector<double> expected;
    for (const UnifiedMarketScenario& s : scenarios) expected.push_back(twin.reprice(s));
    // What is kept is worked out only once per adapter, so each round needs a new one to bring the
    // threads back to the cold start.
    for (int round = 0; round < 4; ++round) {
        VanillaSwapAdapter fresh(swap, "S1");
        const std::vector<const IUnifiedRepricing*> positions{&fresh};
        const kez_test::RepricingThreadRun run = kez_test::repriceOnThreads(positions, scenarios, 8);
        EXPECT_EQ(run.failures, 0);
        // With a single position the values come in scenario order, so the two vectors can be
        // compared whole, length included.
        EXPECT_EQ(run.values, expected);
    }
}

// ---------------------------------------------------------------- identity of each adapter

// The bond keeps a netting flag of its own that nothing sets; the swaps net exactly when a netting
// set is named. The trade id stands for the position, the instrument id when there is none.
struct IdentityCase {
    // Becomes the suffix of the test name, for which GoogleTest accepts only letters, digits and
    // underscores.
    const char* adapter;
    std::function<std::unique_ptr<IUnifiedRepricing>()> make;
    // What the netting flag must be once a netting set has been named; before that it is false for
    // every adapter.
    bool nettingWhenNamed;
};

// Takes the concrete adapter type, adds the classification that the test expects, and hands
// ownership on as a pointer to the interface.
template <class Adapter>
std::unique_ptr<IUnifiedRepricing> classified(std::unique_ptr<Adapter> adapter) {
    adapter->addClassification("Desk", "RATES");
    return adapter;
}

class AdapterIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(AdapterIdentity, IdsClassificationsAndNettingRule) {
    const std::unique_ptr<IUnifiedRepricing> a = GetParam().make();
    // The rows below give an empty trade id or none at all, so the instrument id has to answer.
    EXPECT_EQ(a->getAssetID(), "I1");
    EXPECT_EQ(a->getClassification("Desk"), "RATES");
    EXPECT_EQ(a->getClassification("Book"), "");
    a->setCounterpartyID("C1");
    // Naming a counterparty alone must not switch netting on, not even for the adapters that net
    // by rule.
    EXPECT_FALSE(a->getMultiDimensionalInfo().is_netting_enabled);
    a->setNettingSetID("NS1");
    const AssetMultiDimensionalInfo info = a->getMultiDimensionalInfo();
    EXPECT_EQ(info.portfolio_key, "P1");
    EXPECT_EQ(info.counterparty_id, "C1");
    EXPECT_EQ(info.netting_set_id, "NS1");
    // The set's name is reported for every adapter, but only some let it turn the flag on.
    EXPECT_EQ(info.is_netting_enabled, GetParam().nettingWhenNamed);
    EXPECT_EQ(info.classifications, (std::map<std::string, std::string>{{"Desk", "RATES"}}));
    EXPECT_EQ(a->getAllClassifications(), info.classifications);
}

INSTANTIATE_TEST_SUITE_P(
    EachRule, AdapterIdentity,
    ::testing::Values(
        IdentityCase{"Bond",
                     [] {
                         auto b = std::make_unique<BondAdapter>(doneWhenBond(), "I1");
                         // This constructor call passes no portfolio key, so it is set afterwards.
                         // The swap, equity, fund and future rows pass it as the fourth argument.
                         b->setPortfolioKey("P1");
                         return classified(std::move(b));
                     },
                     false},
        IdentityCase{
            "VanillaSwap",
            [] { return classified(std::make_unique<VanillaSwapAdapter>(payer(flat(0.025)), "I1", "", "P1")); }, true},
        IdentityCase{"CrossCurrencySwap",
                     [] {
                         auto x = std::make_unique<XCurrencySwapAdapter>(xccy(), "I1");
                         // The portfolio key is set here before ownership passes to the interface
                         // pointer.
                         x->setPortfolioKey("P1");
                         return classified(std::move(x));
                     },
                     true},
        // The equity spot and the fund keep a flag of their own
        // that nothing sets; the futures net once a set is named.
        IdentityCase{"EquitySpot",
                     [] {
                         return classified(std::make_unique<EquitySpotAdapter>(
                             boost::make_shared<kez::EquitySpot>("600000", 1000.0, 1, kRef, 10.0, 8.0, kez::Calendar(),
                                                                 kez::DayCounter(kez::DayCounter::Act365Fixed)),
                             "I1", "", "P1"));
                     },
                     false},
        IdentityCase{"Fund",
                     [] {
                         return classified(std::make_unique<FundAdapter>(
                             boost::make_shared<kez::Fund>("510300", 1, 1000.0, 1, kRef, 1.25, 0.0, 0.0, 1,
                                                           kez::Calendar(),
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed)),
                             "I1", "", "P1"));
                     },
                     false},
        IdentityCase{"EquityFuture",
                     [] {
                         return classified(std::make_unique<EquityFutureAdapter>(
                             boost::make_shared<kez::EquityFuture>(
                                 "000300", "IF2503", 1, 300, 1, kRef, Date(21, 3, 2025), Date(21, 3, 2025), 4000.0,
                                 4000.0, 4050.0, 1, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed)),
                             "I1", "", "P1"));
                     },
                     true},
        IdentityCase{"CommodityFuture",
                     [] {
                         return classified(std::make_unique<CommodityFutureAdapter>(
                             boost::make_shared<kez::CommodityFuture>(
                                 "CU", "CU2503", 4, 5, 1, kRef, Date(21, 3, 2025), Date(21, 3, 2025), 70000.0, 69000.0,
                                 70500.0, 1, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed)),
                             "I1", "", "P1"));
                     },
                     true}),
    [](const ::testing::TestParamInfo<IdentityCase>& i) { return std::string(i.param.adapter); });

} // namespace UnifiedRepricingTest
} // namespace
