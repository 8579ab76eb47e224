/*
 * Builds small in-memory market data snapshots and checks what a MarketDataConverter makes of
 * them: resolved keys, yield, credit, spread and forward curves, a whole scenario and an exported
 * document. Two small helpers supply the curve entries and the dated snapshot that the tests start
 * from. Sharing is checked by comparing the returned pointers, so an equal curve built a second
 * time would fail. Tests that need a converter make their own, because it remembers built curves,
 * failed keys and the last error text between calls. Free functions that read single fields are
 * called directly, without a converter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/SnapshotFieldReaders.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace {
namespace snapshot_converter_test {

using nlohmann::json;
using kez::valuation::MarketDataConverter;
using kez::valuation::MarketDataSnapshot;

// Tenors and rates are paired by position and their lengths are not compared here, so callers pass
// one rate per tenor.
json tenorEntry(const std::vector<std::string>& tenors, const std::vector<double>& rates) {
    return {{"Tenors", tenors}, {"ZeroRates", rates}};
}

// Sets the valuation date alone; each test then adds just the sections it needs. Entries without a
// date of their own take this one as their reference date.
MarketDataSnapshot snapshotOn(const std::string& date) {
    MarketDataSnapshot snapshot;
    snapshot.valuation_date_ = date;
    return snapshot;
}

// Resolution is static and works on the snapshot alone, so the same request can give another
// answer once an entry is added.
TEST(SnapshotConverterKeys, ResolvesAliasesAndPairForms) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    snapshot.yield_curves_["CNY_BOND_TREASURY"] = tenorEntry({"1Y"}, {0.02});
    // No entry is called CNY_ZERO yet, so the answer comes from the built-in table. CNY_SWAP on
    // the next line is not in the snapshot and comes back unchanged.
    EXPECT_EQ(MarketDataConverter::resolveCurveKey(snapshot, "CNY_ZERO"), "CNY_BOND_TREASURY");
    EXPECT_EQ(MarketDataConverter::resolveCurveKey(snapshot, "CNY_SWAP"), "CNY_SWAP");
    // An entry naming the key beats the built-in table, and the first such entry in key order wins.
    snapshot.yield_curves_["B_CURVE"] = {{"aliases", {"CNY_ZERO"}}};
    // Added after B_CURVE but sorted before it, which separates key order from insertion order.
    // The numeric curve_id must not stop the alias beside it from being read.
    snapshot.yield_curves_["A_CURVE"] = {{"alias", "CNY_ZERO"}, {"curve_id", 7}};
    EXPECT_EQ(MarketDataConverter::resolveCurveKey(snapshot, "CNY_ZERO"), "A_CURVE");
    EXPECT_EQ(MarketDataConverter::resolveCurveKey(snapshot, ""), "");

    using V = std::vector<std::string>;
    // The order of candidates matters: the text as given comes first, then the pair without its
    // suffix, then the slashed form.
    EXPECT_EQ(kez::valuation::fxPairKeyCandidates("USDCNY_FWD"), (V{"USDCNY_FWD", "USDCNY", "USD/CNY"}));
    EXPECT_EQ(kez::valuation::fxPairKeyCandidates("USD/CNY"), (V{"USD/CNY", "USDCNY"}));
    EXPECT_EQ(kez::valuation::fxPairKeyCandidates("USDCNY"), (V{"USDCNY", "USD/CNY"}));
    // Six characters are not enough to be split into a pair: the digit leaves the text as its own
    // single candidate.
    EXPECT_EQ(kez::valuation::fxPairKeyCandidates("USD1NY"), (V{"USD1NY"}));
    EXPECT_TRUE(kez::valuation::fxPairKeyCandidates("").empty());
}

// Curve identity here is content plus valuation date, not the key under which the entry is stored.
TEST(SnapshotConverterYield, SharesOneCurvePerContentAndDate) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    snapshot.yield_curves_["A"] = tenorEntry({"1Y", "2Y"}, {0.02, 0.025});
    // A copy of the same entry under a second key, so both requests must return one pointer.
    snapshot.yield_curves_["B"] = snapshot.yield_curves_["A"];
    MarketDataConverter converter;
    const auto a = converter.createYieldCurve(snapshot, "A");
    ASSERT_TRUE(a) << converter.lastError();
    EXPECT_EQ(a, converter.createYieldCurve(snapshot, "B"));
    EXPECT_EQ(a->m_referenceDate, kez::Date("2024-03-15"));

    // The entry takes its reference date from the valuation date: on another date it is another
    // curve, not the one built first.
    MarketDataSnapshot later = snapshot;
    // Nothing but the date changes in the copy, so a cache keyed by content alone would hand back
    // the curve of 15 March.
    later.valuation_date_ = "2024-03-18";
    const auto b = converter.createYieldCurve(later, "A");
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->m_referenceDate, kez::Date("2024-03-18"));
    // The depth must be back at zero once a build returns; a leftover count would bring later
    // builds closer to the recursion limit.
    EXPECT_EQ(kez::valuation::currentCurveBuildDepth(), 0);
}

// Two implied curves name each other as anchor, so neither can ever be resolved. The request must
// come back with a null curve and an error text instead of recursing without end.
TEST(SnapshotConverterYield, CycleOfImpliedCurvesEndsAtTheDepthGuard) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    snapshot.fx_forward_points_curves_["USD/CNY"] = {
        {"Pair", "USD/CNY"}, {"FXSpotRate", 7.1}, {"ScaleFactor", 10000}, {"Tenors", {"1M", "3M"}},
        {"ForwardPoints", {-100.0, -300.0}}, {"m_referenceDate", "2024-03-15"}};
    // CNY_IMPLIED needs USD_IMPLIED, and the next entry needs CNY_IMPLIED again, which closes the
    // loop.
    snapshot.yield_curves_["CNY_IMPLIED"] = {
        {"curve_id", "CNY_IMPLIED"}, {"fx_forward_points_curve", "USD/CNY"}, {"yield_curve", "USD_IMPLIED"},
        {"isCCY2", true}};
    snapshot.yield_curves_["USD_IMPLIED"] = {
        {"curve_id", "USD_IMPLIED"}, {"fx_forward_points_curve", "USD/CNY"}, {"yield_curve", "CNY_IMPLIED"},
        {"isCCY2", false}};
    MarketDataConverter converter;
    EXPECT_FALSE(converter.createYieldCurve(snapshot, "CNY_IMPLIED"));
    const std::string error = converter.lastError();
    const std::string tail = "createYieldCurve: recursion depth exceeded (possible circular curve reference); key=";
    ASSERT_GT(error.size(), tail.size()) << error;
    // Searching from the end finds the innermost message, so whatever follows it is just the key
    // at which the recursion stopped.
    const std::size_t at = error.rfind(tail);
    ASSERT_NE(at, std::string::npos) << error.substr(0, 300);
    // The recursion text closes the chain of anchor failures.
    const std::string key = error.substr(at + tail.size());
    // Which of the two keys comes last depends on whether the depth limit is odd or even, so the
    // test accepts both.
    EXPECT_TRUE(key == "CNY_IMPLIED" || key == "USD_IMPLIED") << key;
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test: the outermost failure must be the unresolved anchor.
    EXPECT_EQ(error.rfind("Implied YieldCurve: anchor YieldCurve not resolved: ", 0), 0u);
    EXPECT_EQ(converter.failedYieldKeys().size(), 2u);
    EXPECT_EQ(kez::valuation::currentCurveBuildDepth(), 0);
    // A failed key is not built again: the second request leaves the text alone.
    converter.setLastError("kept");
    EXPECT_FALSE(converter.createYieldCurve(snapshot, "CNY_IMPLIED"));
    EXPECT_EQ(converter.lastError(), "kept");
}

// The pillar fallback decides percent or decimal once per section: a percent section whose short
// quote is below 1 must not keep that quote a hundred times too large.
TEST(SnapshotConverterFields, PercentQuotesAreDecidedPerSection) {
    // The first section mixes 0.9 with 2.5 and 2.6. Judged alone, 0.9 could pass for a decimal;
    // judged with its section it is a percent and becomes 0.009. The swap section holds only small
    // values and stays as it is.
    const json set = {{"DiroCurveData", {{"Tenors", {"1M", "3M", "6M"}}, {"Yields", {0.9, 2.5, 2.6}}}},
                      {"VanillaSwapCurveData", {{"Tenors", {"1Y", "2Y"}}, {"Yields", {0.021, 0.022}}}},
                      {"OvernightRateCurveData", {{"Tenors", {"1D"}}, {"Yields", {0.5}}}}};
    // The three calls add to one map. Their tenors do not overlap, so no section can hide the
    // result of another.
    std::map<std::string, double> pillars;
    kez::valuation::collectQuotePillars(set, "DiroCurveData", false, pillars);
    kez::valuation::collectQuotePillars(set, "VanillaSwapCurveData", false, pillars);
    kez::valuation::collectQuotePillars(set, "OvernightRateCurveData", true, pillars);
    EXPECT_DOUBLE_EQ(pillars.at("1M"), 0.009);
    EXPECT_DOUBLE_EQ(pillars.at("3M"), 0.025);
    EXPECT_DOUBLE_EQ(pillars.at("1Y"), 0.021);
    // This section is the one read with the flag set to true: its lone 0.5 comes out as 0.005,
    // although no larger quote stands beside it.
    EXPECT_DOUBLE_EQ(pillars.at("1D"), 0.005);
}

TEST(SnapshotConverterFields, ReadersTakeTheSpecifiedMembers) {
    using kez::valuation::isoDateFromDigits;
    EXPECT_EQ(isoDateFromDigits("20240315"), "2024-03-15");
    // One character that is not a digit is enough for the text to be returned untouched instead of
    // being cut into a date.
    EXPECT_EQ(isoDateFromDigits("2024031a"), "2024031a");
    EXPECT_EQ(kez::valuation::digitsOnlyDate("2024-03-15"), "20240315");
    EXPECT_EQ(kez::valuation::readReferenceDate(json{{"SettlementDate", 20240315}}, ""), kez::Date("2024-03-15"));
    // A fractional number is no date, so SettlementDate is passed over and the next member,
    // referenceDate, is used.
    EXPECT_EQ(kez::valuation::readReferenceDate(json{{"SettlementDate", 1.5}, {"referenceDate", "20240316"}}, ""),
              kez::Date("2024-03-16"));
    // No date member and an empty second argument give a null date, not an exception, so callers
    // have to check for it.
    EXPECT_TRUE(kez::valuation::readReferenceDate(json::object(), "").IsNull());
    EXPECT_EQ(kez::valuation::readInterpolatedVariable(json{{"InterpolatedVariable", "Zero Rates"}}), -1);
    // Read as the day files read it: a number, an empty text or a code written as text is refused by name.
    for (const json& bad : {json(3), json(""), json("  \t"), json("3"), json("NL/360")}) {
        // Only std::invalid_argument counts as a refusal; an exception of another type escapes the
        // loop and fails the test. ADD_FAILURE does not stop the test, so the remaining values are
        // still tried.
        try {
            kez::valuation::readDayCounter(json{{"DayCounter", bad}});
            ADD_FAILURE() << bad.dump() << " was read";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("DayCounter '"), std::string::npos) << e.what();
        }
    }
    // The trailing tab is trimmed before the name is looked up.
    EXPECT_EQ(kez::valuation::readDayCounter(json{{"DayCounter", "Bond Basis\t"}}).convention(),
              kez::DayCounter::ThirtyU360);
    kez::valuation::SnapshotPillars pillars;
    // One tenor against two zero rates does not fit, so that column is not used; the single
    // discount factor fits and is enough for the read to succeed.
    ASSERT_TRUE(kez::valuation::readTenorPillars(
        json{{"Tenors", {"1Y"}}, {"ZeroRates", {1, 2}}, {"DiscountFactors", {0.98}}}, pillars));
    EXPECT_EQ(pillars.discountFactors, std::vector<double>{0.98});
    // The lengths agree here, but the first tenor is a number and not text, which rules out the
    // whole set.
    EXPECT_FALSE(kez::valuation::hasTenorPillars(json{{"Tenors", {1, "2Y"}}, {"ZeroRates", {1, 2}}}));
}

// Follows a credit curve through its discount curve: ISSUER names CNY_FLAT, which is resolved from
// the same snapshot.
TEST(SnapshotConverterCredit, HazardFromSpreadsAndOneCurvePerDate) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    snapshot.yield_curves_["CNY_FLAT"] = {{"Tenors", {"1Y", "5Y", "10Y"}},
                                          {"ZeroRates", {0.03, 0.03, 0.03}},
                                          {"InterpolatedVariable", "CONTINUOUSZERORATES"}};
    // Spreads are quoted in basis points, so 100.0 means 0.01 a year.
    snapshot.credit_curves_["ISSUER"] = {
        {"yield_curve", "CNY_FLAT"}, {"Tenors", {"1Y", "3Y", "5Y"}}, {"Spreads", {100.0, 100.0, 100.0}}};
    MarketDataConverter converter;
    const auto curve = converter.createCreditCurve(snapshot, "ISSUER");
    ASSERT_TRUE(curve) << converter.lastError();
    // Recovery defaults to 0.4: hazard about s / (1 - R) = 0.01 / 0.6, so PD(5Y) = 1 - exp(-5 / 60).
    const double pd = curve->DefaultProbability(kez::Date("2029-03-15"));
    EXPECT_NEAR(pd, 1.0 - std::exp(-5.0 / 60.0), 1e-3);
    // The same value written out, 1 - exp(-0.08333) = 0.07996, so a slip in the formula above
    // cannot pass unseen.
    EXPECT_NEAR(pd, 0.0800, 1e-3);
    EXPECT_EQ(converter.createCreditCurve(snapshot, "ISSUER"), curve);
    MarketDataSnapshot later = snapshot;
    later.valuation_date_ = "2024-03-18";
    const auto other = converter.createCreditCurve(later, "ISSUER");
    ASSERT_TRUE(other) << converter.lastError();
    EXPECT_NE(other, curve);
    EXPECT_EQ(other->m_referenceDate, kez::Date("2024-03-18"));
}

// One snapshot covers the price rules together: each usable price appears under its alternative
// key forms, and values that are not finite are left out.
TEST(SnapshotConverterScenario, PricesKeyFormsAndUnusableValues) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    const double inf = std::numeric_limits<double>::infinity();
    snapshot.fx_spots_ = {{"EURUSD", 1.08}, {"USD/CNY", 7.1}, {"JPYCNYX", 0.05}, {"BAD", inf}};
    // A fund quote may be an array or an object. In both forms the method selects the market price
    // 1.3 over the 1.2.
    snapshot.fund_quotes_["F1"] = json::array({1.2, 1.3, "MARKET_PRICE"});
    snapshot.fund_quotes_["F2"] = {{"nav", 1.2}, {"market_price", 1.3}, {"method", "marketprice"}};
    snapshot.fund_quotes_["F3"] = {{"nav", 1.2}};
    snapshot.equity_prices_ = {{"000300.SH", 3500.0}, {"FC_000016.SH", 2400.0}, {"INF", inf}, {"NAN", std::nan("")}};
    snapshot.bond_clean_prices_ = {{"B1", inf}, {"B2", 99.5}};
    snapshot.commodity_spot_prices_ = {{"AU_SPOT", 480.0}, {"_SPOT", 1.0}};
    snapshot.yield_curves_["A"] = tenorEntry({"1Y"}, {0.02});
    // B has its own pillar but carries A as its curve_id; the scenario must hold one and the same
    // curve object under both keys.
    snapshot.yield_curves_["B"] = {{"curve_id", "A"}, {"Tenors", {"2Y"}}, {"ZeroRates", {0.03}}};
    MarketDataConverter converter;
    const auto scenario = converter.toUnifiedMarketScenario(snapshot);
    EXPECT_EQ(scenario.fx_spots.at("EUR/USD"), 1.08);
    EXPECT_EQ(scenario.fx_spots.at("USDCNY"), 7.1);
    EXPECT_EQ(scenario.fx_spots.count("BAD"), 0u);
    // EURUSD and USD/CNY give two keys each, JPYCNYX is no pair and gives one, and BAD is dropped:
    // 2 + 2 + 1 = 5.
    EXPECT_EQ(scenario.fx_spots.size(), 5u);
    EXPECT_EQ(scenario.equity_prices.at("F1"), 1.3);
    EXPECT_EQ(scenario.equity_prices.at("FC_F2"), 1.3);
    // With neither a market price nor a method, the fund gets no equity price; its nav is not used
    // in its place.
    EXPECT_EQ(scenario.equity_prices.count("F3"), 0u);
    // The FC_ prefix works both ways: it is added to a plain key and removed from a prefixed one.
    EXPECT_EQ(scenario.equity_prices.at("FC_000300.SH"), 3500.0);
    EXPECT_EQ(scenario.equity_prices.at("000016.SH"), 2400.0);
    EXPECT_EQ(scenario.equity_prices.count("INF"), 0u);
    EXPECT_EQ(scenario.equity_prices.count("FC_NAN"), 0u);
    EXPECT_EQ(scenario.bond_clean_prices.count("B1"), 0u);
    EXPECT_EQ(scenario.commodity_prices.at("AU"), 480.0);
    // AU_SPOT also yields AU, while _SPOT would leave an empty name and so stays alone: three
    // keys.
    EXPECT_EQ(scenario.commodity_prices.size(), 3u);
    ASSERT_TRUE(scenario.yield_curves.at("A"));
    EXPECT_EQ(scenario.yield_curves.at("B"), scenario.yield_curves.at("A"));
    EXPECT_EQ(scenario.scenario_id, 0);
    EXPECT_EQ(scenario.probability_weight, 1.0);
}

// Spread and equity objects read their dates from the valuation date too: each date has its own.
TEST(SnapshotConverterDates, SpreadAndEquityObjectsPerValuationDate) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    snapshot.yield_curves_["CNY_SWAP"] = tenorEntry({"1Y", "5Y"}, {0.02, 0.025});
    snapshot.bond_spread_curves_["SPREAD"] = {{"region_adjustments", {{"NORTH", 0.001}}}};
    // The entry states its own reference date, yet the later snapshot must still get a separate
    // forward curve.
    snapshot.forward_curves_["IDX"] = {{"ReferenceDate", "2024-03-15"},
                                       {"ExpiryDates", {"2024-06-21", "2024-09-20"}},
                                       {"UnderlyingRates", {3500.0, 3520.0}}};
    MarketDataConverter converter;
    const auto spread = converter.getBondSpreadCurveCached(snapshot, "SPREAD", "CNY_SWAP");
    ASSERT_TRUE(spread) << converter.lastError();
    EXPECT_EQ(converter.getBondSpreadCurveCached(snapshot, "SPREAD", "CNY_SWAP"), spread);
    const auto forward = converter.createEquityForwardCurve(snapshot, "IDX");
    ASSERT_TRUE(forward) << converter.lastError();
    EXPECT_EQ(converter.createEquityForwardCurve(snapshot, "IDX"), forward);
    MarketDataSnapshot later = snapshot;
    later.valuation_date_ = "2024-03-18";
    const auto laterSpread = converter.getBondSpreadCurveCached(later, "SPREAD", "CNY_SWAP");
    ASSERT_TRUE(laterSpread);
    EXPECT_NE(laterSpread, spread);
    // The benchmark inside the spread curve has to move with the date as well; a new wrapper
    // around the old benchmark would pass the pointer check above.
    EXPECT_EQ(laterSpread->m_benchmarkCurve->m_referenceDate, kez::Date("2024-03-18"));
    EXPECT_NE(converter.createEquityForwardCurve(later, "IDX"), forward);
    // An unknown spread key gives a null pointer, not an exception.
    EXPECT_FALSE(converter.getBondSpreadCurveCached(snapshot, "NONE", "CNY_SWAP"));
}

TEST(SnapshotConverterThreads, EachKeyBuildsOnceAndIsShared) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    // The first rate differs for each key, from 0.010 to 0.017. With equal content the curves
    // could be shared across keys and the build count would fall below eight.
    for (int k = 0; k < 8; ++k)
        snapshot.yield_curves_["C" + std::to_string(k)] = tenorEntry({"1Y", "5Y"}, {0.01 + 0.001 * k, 0.02});
    MarketDataConverter converter;
    // Sized before the threads start, and each thread appends only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<boost::shared_ptr<kez::YieldCurve>>> seen(8);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing it. Thread t starts
    // at key Ct, so the threads meet at the same keys in different orders.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 8; ++k) seen[t].push_back(converter.createYieldCurve(snapshot, "C" + std::to_string((k + t) % 8)));
        });
    // All threads must be finished before their results are read below.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 8; ++k) {
            ASSERT_TRUE(seen[t][k]);
            // Undoes the shifted start: thread 3 at step 6 asked for C1, which thread 0 stored at
            // index 1.
            EXPECT_EQ(seen[t][k], seen[0][(k + t) % 8]);
        }
    EXPECT_TRUE(converter.failedYieldKeys().empty());
    // Waiting callers take the curve of the one thread that built it: one build per key.
    EXPECT_EQ(converter.yieldCurveBuildCount(), 8u);
}

TEST(SnapshotConverterExport, NineSectionsAndCurveIds) {
    MarketDataSnapshot snapshot = snapshotOn("2024-03-15");
    // A curve_id that is not text is replaced by the map key on export, while the text OTHER below
    // is kept even though it differs from its key B.
    snapshot.yield_curves_["A"] = {{"curve_id", 5}};
    snapshot.yield_curves_["B"] = {{"curve_id", "OTHER"}};
    // Being const, the document cannot gain a key through operator[], so each section read below
    // must already have been written, LocalVol included, though it is empty.
    const json document = MarketDataConverter::exportSnapshotDocument(snapshot);
    EXPECT_EQ(document.size(), 9u);
    EXPECT_EQ(document["SwapCurve"], document["YieldCurve"]);
    EXPECT_EQ(document["YieldCurve"][0]["curve_id"], "A");
    EXPECT_EQ(document["YieldCurve"][1]["curve_id"], "OTHER");
    EXPECT_TRUE(document["LocalVol"].empty());
}

// Mutated snapshots through the whole dispatch: no crash, no exception except the JSON library's
// type errors of the unguarded price step.
TEST(SnapshotConverterFuzz, MutatedSnapshotsNeverCrash) {
    const char* countText = std::getenv("KEZ_SNAPSHOT_FUZZ_COUNT");
    // Text that is not a number makes atoi return 0; no round would run then, and the final check
    // on built would fail.
    const int count = countText != nullptr ? std::atoi(countText) : 200;
    // The fixed seed and plain remainders, instead of library distributions, give the same edits
    // on each run, so a failing round can be repeated.
    std::mt19937 rng(20240315);
    const std::vector<json> values = {json(), json(1), json(-1.5), json("x"), json("20240315"), json::array(),
                                      json::object(), json(true), json({1, "a"}), json({{"k", 1}})};
    const json seed = {
        {"YieldCurve",
         {{{"curve_id", "A"}, {"Tenors", {"1Y", "2Y"}}, {"ZeroRates", {0.02, 0.021}}},
          {{"curve_id", "B"}, {"Times", {0.5, 1.0}}, {"ZeroRates", {0.02, 0.021}}, {"type", "swap"}},
          {{"curve_id", "C"}, {"fx_forward_points_curve", "USD/CNY"}, {"yield_curve", "A"}, {"isCCY2", true}},
          {{"curve_id", "D"}, {"CalibrationSet", {{"DiroCurveData", {{"Tenors", {"3M"}}, {"Yields", {2.5}}}}}}}}},
        {"CreditCurve", {{{"curve_id", "K"}, {"yield_curve", "A"}, {"Tenors", {"1Y"}}, {"Spreads", {80.0}}}}},
        {"FXVolSurface", {{{"curve_id", "V"}, {"Spot", 7.1}, {"Tenors", {"1M"}}}}},
        {"VolSurface", {{{"curve_id", "E"}}}}};
    int built = 0;
    for (int i = 0; i < count; ++i) {
        json document = seed;
        // One to three attempts; some are skipped below, so a round may also run on the unchanged
        // seed.
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const char* sections[] = {"YieldCurve", "CreditCurve", "FXVolSurface", "VolSurface"};
            json& section = document[sections[rng() % 4]];
            json& entry = section[rng() % section.size()];
            if (!entry.is_object() || entry.empty()) continue;
            auto it = entry.begin();
            std::advance(it, static_cast<long>(rng() % entry.size()));
            // The curve_id must stay text because it becomes the map key when the snapshot is
            // filled. This also means the lone VolSurface entry is never altered.
            if (it.key() == "curve_id") continue;
            it.value() = values[rng() % values.size()];
        }
        // Rounds alternate between the dashed and the digits-only date, so both forms go through
        // the whole conversion.
        MarketDataSnapshot snapshot = snapshotOn(i % 2 == 0 ? "2024-03-15" : "20240318");
        for (const auto& entry : document["YieldCurve"]) snapshot.yield_curves_[entry["curve_id"]] = entry;
        for (const auto& entry : document["CreditCurve"]) snapshot.credit_curves_[entry["curve_id"]] = entry;
        for (const auto& entry : document["FXVolSurface"]) snapshot.fx_vol_surfaces_[entry["curve_id"]] = entry;
        for (const auto& entry : document["VolSurface"]) snapshot.vol_surfaces_[entry["curve_id"]] = entry;
        // A fresh converter per round keeps cached curves and remembered failures from one
        // mutation out of the next.
        MarketDataConverter converter;
        const auto scenario = converter.toUnifiedMarketScenario(snapshot);
        built += static_cast<int>(scenario.yield_curves.size());
        ASSERT_EQ(kez::valuation::currentCurveBuildDepth(), 0);
    }
    // Guards against an empty success: if no round put a yield curve into its scenario, the
    // absence of crashes would prove little.
    EXPECT_GT(built, 0);
}

} // namespace snapshot_converter_test
} // namespace
