/*
 * Checks the raw market-data store at three levels: JSON entries handed straight to
 * RawMarketDataLoader, quality rules and tenor ordering called on their own, and day files on disk
 * served by RawMarketDataManager. The disk tests write small files into a temporary Folder, open a
 * manager on it and ask for curves or prices by identifier and date. Expected figures are mostly
 * worked by hand, so they don't lean on the code under test. Built swap curves sit in a cache
 * shared by the whole process, so the swap curve tests clear it before they begin. Bad input is
 * expected to end in null, an error text or std::invalid_argument, depending on the call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/marketdata/raw/TenorOrdering.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace raw_market_store_test {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::RawMarketDataLoader;
using kez::RawMarketDataManager;
using kez::raw::Json;
using kez::raw::RawCurveKind;

// A fresh directory per test, removed at the end.
class Folder {
public:
    // The process id in the path keeps test processes running side by side apart. Within one
    // process the name must be unique among live folders: two with the same name would share a
    // directory, and the first to be destroyed would delete it for both.
    explicit Folder(const std::string& name)
        : m_path(fs::temp_directory_path() / ("kez_raw_" + name + "_" + std::to_string(::getpid()))) {
        // Clears what an earlier run with the same process id may have left behind, since a stray
        // day file would change listings and lookups.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~Folder() {
        // The overload taking an error code reports failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code e;
        fs::remove_all(m_path, e);
    }
    std::string path() const { return m_path.string(); }
    // Creates or replaces a file. The name may hold subdirectories, as in "prices/EQ.csv", so the
    // parent is created first. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk before the method returns.
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((m_path / name).parent_path());
        std::ofstream(m_path / name, std::ios::binary) << text;
    }

private:
    fs::path m_path;
};

// The date is eight digits without separators, so "20250102" gives KEZ_MARKET_DATA_20250102.json.
std::string dayFile(const std::string& ymd) { return "KEZ_MARKET_DATA_" + ymd + ".json"; }

// Both pillars carry the same rate, so a date between them has that rate too and the expected
// discount factor needs no interpolation. Two pillars are used because the default rules refuse an
// entry with only one.
Json flatEntry(const std::string& id, double rate) {
    return Json{{"curve_id", id},
                {"referenceDate", "2025-01-02"},
                {"Tenors", {"6M", "1Y"}},
                {"ZeroRates", {rate, rate}}};
}

// Figures of the flat 3% curve on Act/365F from 2025-01-02, worked by hand:
// 2025-07-02 is 181 days, 2025-10-02 is 273 days.
const double kT181 = 181.0 / 365.0;
const double kT273 = 273.0 / 365.0;

TEST(RawLoader, ZeroCurveFormsMatchHandFigures) {
    RawMarketDataLoader loader;
    // Without an InterpolatedVariable the zero rate is a simple one: 0.03 * 181 / 365 = 0.014877,
    // and 1 / 1.014877 = 0.985341.
    const auto simple = loader.buildYieldCurve(flatEntry("CNY_FLAT", 0.03));
    ASSERT_TRUE(simple);
    EXPECT_NEAR(simple->DiscountFactor(Date("2025-07-02")), 1.0 / (1.0 + 0.03 * kT181), 1e-12);
    // The literal repeats the formula's result as a fixed number, so a slip in the day-count
    // constant would show as well as one in the curve.
    EXPECT_NEAR(simple->DiscountFactor(Date("2025-07-02")), 0.985341360041, 1e-12);
    EXPECT_NEAR(simple->DiscountFactor(Date("2025-10-02")), 0.978054074332, 1e-12);
    Json annual = flatEntry("CNY_FLAT", 0.03);
    // This value switches the same rates to annual compounding, 1.03 to the power -T. At 181 days
    // the two forms differ by about 1e-4, far above the 1e-12 tolerance, so one can't pass for the
    // other.
    annual["InterpolatedVariable"] = "ZERORATES";
    const auto compounded = loader.buildYieldCurve(annual);
    ASSERT_TRUE(compounded);
    EXPECT_NEAR(compounded->DiscountFactor(Date("2025-07-02")), std::pow(1.03, -kT181), 1e-12);
    EXPECT_NEAR(compounded->DiscountFactor(Date("2025-07-02")), 0.985448977845, 1e-12);
    EXPECT_NEAR(compounded->DiscountFactor(Date("2025-10-02")), 0.978134234363, 1e-12);

    // Here pillars are year fractions rather than tenors, and the date is written with slashes.
    // 273 days is 0.748 years, between the pillars at 0.5 and 1.0, and the rate compounds
    // annually.
    const Json bond = {{"SettlementDate", "2025/01/02"}, {"Times", {0.5, 1.0, 2.0}}, {"ZeroRates", {0.03, 0.03, 0.03}}};
    const auto bondCurve = loader.buildBondCurve(bond);
    ASSERT_TRUE(bondCurve);
    EXPECT_NEAR(bondCurve->DiscountFactor(Date("2025-10-02")), std::pow(1.03, -kT273), 1e-12);
}

TEST(RawLoader, DerivedSideOfBidAskEntry) {
    Folder folder("derived");
    // The YieldCurve entries hold no tenors or rates of their own. They name a SourceCurve, which
    // is found in the YieldCurve2 section of the same day file, so these requests have to go
    // through the manager and not the loader alone.
    const Json day = {
        {"YieldCurve2",
         {{{"curve_id", "CNY_BA"},
           {"ReferenceDate", "20250102"},
           {"Tenors", {"6M", "1Y"}},
           {"BidZeroRates", {0.02, 0.02}},
           {"AskZeroRates", {0.04, 0.04}}}}},
        {"YieldCurve",
         {{{"curve_id", "CNY_MID"}, {"Construction", "MidFrom2"}, {"SourceCurve", "CNY_BA"}},
          {{"curve_id", "CNY_BID"}, {"construction", "from2"}, {"side", "bid"}, {"SourceCurve", "CNY_BA"}},
          {{"curve_id", "CNY_ODD"}, {"Construction", "from2"}, {"Side", "LEFT"}, {"SourceCurve", "CNY_BA"}}}}};
    folder.write(dayFile("20250102"), day.dump());
    RawMarketDataManager manager(folder.path());
    const Date date("2025-01-02");
    const auto mid = manager.getYieldCurve("CNY_MID", date);
    ASSERT_TRUE(mid);
    // The mid of 2% and 4% is 3%, hence the same figure as the flat 3% curve with simple interest.
    EXPECT_NEAR(mid->DiscountFactor(Date("2025-07-02")), 0.985341360041, 1e-12);
    const auto bid = manager.getYieldCurve("CNY_BID", date);
    ASSERT_TRUE(bid);
    // The CNY_BID entry spells "construction" and "side" in lower case, unlike its neighbours;
    // getting the 2% figure shows that both spellings are read.
    EXPECT_NEAR(bid->DiscountFactor(Date("2025-07-02")), 1.0 / (1.0 + 0.02 * kT181), 1e-12);
    EXPECT_NEAR(bid->DiscountFactor(Date("2025-07-02")), 0.990179588736, 1e-12);
    // Not a valid side: an ordinary entry without tenors.
    EXPECT_FALSE(manager.getYieldCurve("CNY_ODD", date));
    EXPECT_TRUE(manager.getYieldCurve2("CNY_BA", date));
}

TEST(RawQualityGate, RepairsOrderTextAndPillars) {
    RawMarketDataLoader loader;
    // The entry has two defects that the default rules repair: tenors out of order and a rate
    // given as text. Repaired, it reads 3M 0.01, 6M 0.02, 1Y 0.03; each rate has to move with its
    // tenor.
    Json entry = {{"curve_id", "G"},
                  {"referenceDate", "2025-01-02"},
                  {"Tenors", {"1Y", "3M", "6M"}},
                  {"ZeroRates", {0.03, "0.01", 0.02}}};
    const auto curve = loader.buildYieldCurve(entry);
    ASSERT_TRUE(curve);
    // The curve's pillars are its calendar's value dates: spot 2025-01-06 (two business days), 3M
    // 2025-04-07 and 6M 2025-07-07 (both rolled off a Sunday). 2025-05-20 lies 43 of 91 days along.
    const double r = 0.01 + 0.01 * 43.0 / 91.0;
    // The rate is linear between the 3M and 6M pillars, r = 0.01 + 0.01 * 43 / 91 = 0.014725.
    // Discounting counts from the reference date and not from spot: 2025-01-02 to 2025-05-20 is
    // 138 days.
    EXPECT_NEAR(curve->DiscountFactor(Date("2025-05-20")), 1.0 / (1.0 + r * 138.0 / 365.0), 1e-12);
    EXPECT_NEAR(curve->DiscountFactor(Date("2025-05-20")), 0.994463459793, 1e-12);
    // A value date given as the reference date is the curve's spot date only: the pillars still
    // run from the calendar's value dates, so the figure stands (pillars dated 2025-04-02 and
    // 2025-07-02 would give 0.994258058684 instead).
    Json valued = entry;
    valued["valueDate"] = "2025-01-02";
    const auto spotGiven = loader.buildYieldCurve(valued);
    ASSERT_TRUE(spotGiven);
    EXPECT_NEAR(spotGiven->DiscountFactor(Date("2025-05-20")), 0.994463459793, 1e-12);

    // The next cases find the edge of the pillar count: one pillar is refused by default, two are
    // enough, and the same two are refused once the rules ask for three.
    Json one = entry;
    one["Tenors"] = {"1Y"};
    one["ZeroRates"] = {0.03};
    EXPECT_FALSE(loader.buildYieldCurve(one));

    Json two = entry;
    two["Tenors"] = {"6M", "1Y"};
    two["ZeroRates"] = {0.02, 0.03};
    EXPECT_TRUE(loader.buildYieldCurve(two));
    kez::raw::QualityRules strict;
    strict.min_pillars_1d = 3;
    // New rules apply to later builds on the same loader, so the entry accepted just above is now
    // turned down.
    loader.setQualityRules(strict);
    EXPECT_FALSE(loader.buildYieldCurve(two));
}

TEST(RawQualityGate, ConvexitiesFollowTheirFutures) {
    // The futures block is given out of order: each convexity must stay with its future through the
    // reordering and the merge of the duplicated 9M. A quote that is no number refuses the entry.
    Json entry = {{"curve_id", "F"},
                  {"SettlementDate", "2025-01-02"},
                  {"CalibrationSet",
                   {{"DiroFutureCurveData",
                     {{"Tenors", {"9M", "3M", "1Y", "6M", "9M"}},
                      {"Yields", {97.0, 98.0, "{x}", 97.5, 96.9}},
                      {"convexities", {0.3, 0.1, 0.4, 0.2, 0.35}}}}}}};
    const kez::raw::QualityRules rules;
    // Refused for the "{x}" at index 2. The kind is passed as an integer, so the enumerator has to
    // be cast.
    EXPECT_FALSE(rules.checkEntry(entry, static_cast<int>(RawCurveKind::SwapCurve), "F").accepted());
    entry["CalibrationSet"]["DiroFutureCurveData"]["Yields"][2] = 96.5;
    const auto result = rules.checkEntry(entry, static_cast<int>(RawCurveKind::SwapCurve), "F");
    ASSERT_TRUE(result.accepted());
    const Json& block = result.entry["CalibrationSet"]["DiroFutureCurveData"];
    // The duplicated 9M comes as 97.0 with convexity 0.3 and later as 96.9 with 0.35. The later
    // pair wins as a whole; taking the yield from one and the convexity from the other would
    // misprice the future. 1Y carries the 96.5 patched in above.
    EXPECT_EQ(block["Tenors"], Json({"3M", "6M", "9M", "1Y"}));
    EXPECT_EQ(block["Yields"], Json({98.0, 97.5, 96.9, 96.5}));
    EXPECT_EQ(block["convexities"], Json({0.1, 0.2, 0.35, 0.4}));
}

TEST(RawTenorOrder, OneOrderWhateverTheInputOrder) {
    // Close tenors (within 7 days) go by their dated maturities, far ones by day counts; mixed in one
    // list the comparisons must still form one order, so every input order sorts alike.
    const kez::raw::TenorDateContext context{"2025-01-31", "", 7};
    // The list mixes days, weeks and months around one and two months, where the two ways of
    // comparing meet. An inconsistent comparison would also break std::sort, which requires a
    // strict weak ordering and has undefined behaviour without one.
    std::vector<std::string> tenors = {"1M", "4W", "30D", "29D", "5W", "33D", "2M", "9W", "61D"};
    std::sort(tenors.begin(), tenors.end());
    std::vector<std::string> first;
    // A fixed seed makes a failing shuffle come back on the next run.
    std::mt19937 random(7);
    for (int k = 0; k < 200; ++k) {
        std::vector<std::string> shuffled = tenors;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Only the order of the tenors is under test; the zeros just give the call one value for
        // each tenor.
        std::vector<double> values(shuffled.size(), 0.0);
        kez::raw::reorderByMaturity(shuffled, values, context);
        // The first result becomes the reference that the other 199 shuffles must reproduce.
        if (first.empty()) first = shuffled;
        ASSERT_EQ(shuffled, first) << "input order changed the result";
    }
    // Dated maturities are non-decreasing along the result.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_LE(kez::raw::tenorMaturityDate(first[i - 1], context)->SerialNumber(),
                  kez::raw::tenorMaturityDate(first[i], context)->SerialNumber())
            << first[i - 1] << " before " << first[i];
}

// The deposit block is the same in each entry and quoted in percent, while the swap block comes
// from the caller in either unit. Tenors and yields are matched by position, so the two vectors
// need equal lengths.
Json swapEntry(const std::string& id, const std::vector<std::string>& tenors, const std::vector<double>& yields) {
    return Json{{"curve_id", id},
                {"SettlementDate", "2025-01-02"},
                {"DayCounter", "Act365Fixed"},
                {"CalibrationSet",
                 {{"DiroCurveData", {{"Tenors", {"3M", "6M"}}, {"Yields", {1.8, 1.9}}}},
                  {"VanillaSwapCurveData", {{"Tenors", tenors}, {"Yields", yields}}}}}};
}

TEST(RawSwapCurve, QuotesReadPerBlockAndCacheFollowsContent) {
    // The cache outlives a test and a loader; without this, a curve built earlier in the process
    // could answer for one built here.
    kez::clearSwapCurveCaches();
    RawMarketDataLoader loader;
    // The unit is decided for a block as a whole. 0.8 stands beside 2.5 and 2.9, so it is read as
    // 0.8%, the same as 0.008 in S_B. S_B also mixes decimal swaps with percent deposits, which
    // works only if each block is judged separately.
    const auto a = loader.buildSwapCurve(swapEntry("S_A", {"5Y", "1Y", "2Y"}, {2.9, 0.8, 2.5}));
    const auto b = loader.buildSwapCurve(swapEntry("S_B", {"1Y", "2Y", "5Y"}, {0.008, 0.025, 0.029}));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    for (const char* d : {"2025-04-02", "2025-09-30", "2026-01-02", "2027-01-04", "2029-06-15", "2030-01-02"})
        EXPECT_NEAR(a->DiscountFactor(Date(d)), b->DiscountFactor(Date(d)), 1e-12) << d;
    // The same entry again is the cached curve; a patched one with the same id and date is new.
    EXPECT_EQ(loader.buildSwapCurve(swapEntry("S_A", {"5Y", "1Y", "2Y"}, {2.9, 0.8, 2.5})), a);
    // Only the 5Y quote moves, from 2.9 to 3.4, while the identifier and date stay. A cache keyed
    // on those two alone would hand back the old curve.
    const auto patched = loader.buildSwapCurve(swapEntry("S_A", {"5Y", "1Y", "2Y"}, {3.4, 0.8, 2.5}));
    ASSERT_TRUE(patched);
    EXPECT_NE(patched, a);
    // Half a percent over five years lowers the discount factor by roughly 0.02, so a margin of
    // 1e-3 tells a real rebuild from rounding noise.
    EXPECT_LT(patched->DiscountFactor(Date("2030-01-02")), a->DiscountFactor(Date("2030-01-02")) - 1e-3);
}

TEST(RawSwapCurve, RepeatedRequestFollowsRulesAndInPlacePatches) {
    // A repeated request skips the gate: it must still see a patch made in place to the very object
    // it saw before, and a quote whose kind alone changed.
    kez::clearSwapCurveCaches();
    RawMarketDataLoader loader;
    // The last yield is a placeholder: a vector of doubles can't hold text, so the quote is
    // replaced by a string in the next step.
    Json entry = swapEntry("S_R", {"1Y", "2Y", "3Y"}, {2.0, 2.5, 0.0});
    entry["CalibrationSet"]["VanillaSwapCurveData"]["Yields"][2] = "2.8"; // read as 2.8 by the default rules
    const auto first = loader.buildSwapCurve(entry);
    ASSERT_TRUE(first);
    EXPECT_EQ(loader.buildSwapCurve(entry), first);
    // A second loader gets the very same curve, which shows that the cache belongs to the process
    // and not to a loader.
    RawMarketDataLoader other;
    EXPECT_EQ(other.buildSwapCurve(entry), first);

    // 2 written as an integer is another raw entry with the same repaired content: the same curve.
    Json integral = entry;
    integral["CalibrationSet"]["VanillaSwapCurveData"]["Yields"][0] = 2;
    EXPECT_EQ(loader.buildSwapCurve(integral), first);

    // Changes the object in place, so its address is the one already seen twice. Recognising a
    // repeated request by address alone would return the stale curve.
    entry["CalibrationSet"]["VanillaSwapCurveData"]["Yields"][0] = 2.4;
    const auto patched = loader.buildSwapCurve(entry);
    ASSERT_TRUE(patched);
    EXPECT_NE(patched, first);
    EXPECT_GT(patched->DiscountFactor(Date("2026-01-05")), 0.0);
    // The 1Y quote rose from 2.0 to 2.4, which lowers the one-year discount factor by about 0.004,
    // clear of the 1e-3 margin.
    EXPECT_LT(patched->DiscountFactor(Date("2026-01-05")), first->DiscountFactor(Date("2026-01-05")) - 1e-3);
}

TEST(RawSwapCurve, DecimalBlockWithLargeRateWarns) {
    kez::clearSwapCurveCaches();
    RawMarketDataLoader loader;
    // Google Test allows one stderr capture at a time, so each start has to be matched by a
    // GetCapturedStderr before the next.
    testing::internal::CaptureStderr();
    // 0.30 and 0.31 are taken as 30% and 31%. The loader says so and doesn't switch the block to
    // percent. Only the message is checked; whether a curve results is left open.
    const auto curve = loader.buildSwapCurve(swapEntry("S_W", {"1Y", "2Y"}, {0.30, 0.31}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[WARN][RawMarketDataLoader::buildSwapCurve] S_W: VanillaSwapCurveData quotes read as decimals"),
              std::string::npos)
        << err;
    (void)curve;
}

TEST(RawSwapCurve, BadEntriesGiveNullAndAreNotCached) {
    kez::clearSwapCurveCaches();
    RawMarketDataLoader loader;
    Json bad = swapEntry("S_X", {"1Y", "2Y"}, {2.0, 2.5});
    // The quotes are good, so the refusal comes from this setting alone, given as a number.
    bad["useGlobalSolver"] = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loader.buildSwapCurve(bad));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[ERROR][RawMarketDataLoader::buildSwapCurve]"), std::string::npos);
    // The cache was emptied at the start, so a size of zero proves that the failed build left no
    // entry, not even a null one that later requests would hit.
    EXPECT_EQ(kez::swapCurveCacheSize(), 0u);
    // "2Q" is not a known tenor. The entry is refused as a whole instead of being built from the
    // 1Y quote that remains.
    Json unknownTenor = swapEntry("S_Y", {"1Y", "2Q"}, {2.0, 2.5});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loader.buildSwapCurve(unknownTenor));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(kez::swapCurveCacheSize(), 0u);
}

TEST(RawManager, ListsEveryLoadableDateOnce) {
    Folder folder("listing");
    const std::string good = Json{{"YieldCurve", {flatEntry("C", 0.03)}}}.dump();
    folder.write(dayFile("20250102"), good);
    // This name and the next are accepted: the extension may be in upper case, and text may follow
    // the date.
    folder.write("KEZ_MARKET_DATA_20250101.JSON", good);
    folder.write("KEZ_MARKET_DATA_20250103_v2.json", good);
    // From here four files must stay unlisted: a lower-case prefix, a date of seven digits, a
    // month 13, and a file in a subdirectory, which is not searched.
    folder.write("kez_market_data_20250104.json", good);
    folder.write("KEZ_MARKET_DATA_2025010.json", good);
    folder.write("KEZ_MARKET_DATA_20251301.json", good);
    folder.write("sub/" + dayFile("20250105"), good);
    folder.write("KEZ_MARKET_DATA_20250102_old.json", good); // a second file for a listed date
    RawMarketDataManager manager(folder.path());
    std::vector<std::string> listed;
    for (const Date& d : manager.getAvailableDates()) listed.push_back(d.ToISOString());
    EXPECT_EQ(listed, (std::vector<std::string>{"2025-01-01", "2025-01-02", "2025-01-03"}));
    // Listing a date promises that it loads, also when its file name differs from the plain form,
    // as for 2025-01-01 and 2025-01-03.
    for (const char* d : {"2025-01-01", "2025-01-02", "2025-01-03"}) {
        std::string error;
        EXPECT_TRUE(manager.loadDailyIndex(Date(d), &error)) << d << ": " << error;
        EXPECT_TRUE(manager.getYieldCurve("C", Date(d))) << d;
    }
    std::string error;
    // The lower-case file for this date exists but doesn't count, and the error names the path in
    // its standard form.
    EXPECT_FALSE(manager.loadDailyIndex(Date("2025-01-04"), &error));
    EXPECT_EQ(error, "cannot open " + folder.path() + "/" + dayFile("20250104"));
}

TEST(RawManager, SetRootIsAllOrNothing) {
    Folder good("root_good");
    Folder bad("root_bad");
    good.write(dayFile("20250102"), Json{{"YieldCurve", {flatEntry("C", 0.03)}}}.dump());
    good.write("market_data_quality.yaml", "defaults:\n  min_pillars_1d: 2\n");
    // "three" is not a number, so this root must be refused while its rules are read. It also
    // holds no day file, so a manager that moved there would have no curve C to load.
    bad.write("market_data_quality.yaml", "defaults:\n  min_pillars_1d: three\n");
    RawMarketDataManager manager(good.path());
    ASSERT_TRUE(manager.getYieldCurve("C", Date("2025-01-02")));
    try {
        manager.setRoot(bad.path());
        FAIL() << "a bad rules file must raise";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(bad.path() + "/market_data_quality.yaml"), std::string::npos) << what;
        EXPECT_NE(what.find("defaults.min_pillars_1d"), std::string::npos) << what;
    }
    // The manager and its loader each report a root. Both must still give the old one, or day
    // files and rules would come from different folders.
    EXPECT_EQ(manager.root(), good.path());
    EXPECT_EQ(manager.loader().dataRoot(), good.path());
    EXPECT_TRUE(manager.getYieldCurve("C", Date("2025-01-02")));
}

struct RulesCase {
    // Used in the folder name and as the suffix of the test name, so it has to be unique and made
    // of letters, digits and underscores.
    const char* name;
    const char* file;
    const char* text;
    const char* key; // empty: loads
};

class RawRulesFiles : public testing::TestWithParam<RulesCase> {};

TEST_P(RawRulesFiles, LoadOrRaiseNamingTheKey) {
    const RulesCase& c = GetParam();
    Folder folder(std::string("rules_") + c.name);
    folder.write(c.file, c.text);
    RawMarketDataLoader loader;
    kez::raw::QualityRules before;
    // 9 is a marker that appears in none of the files: finding it again after a refusal proves
    // that the old rules were left whole, with nothing half loaded.
    before.min_pillars_1d = 9;
    loader.setQualityRules(before);
    if (std::string(c.key).empty()) {
        EXPECT_NO_THROW(loader.loadQualityConfig(folder.path()));
        return;
    }
    try {
        loader.loadQualityConfig(folder.path());
        FAIL() << "expected a refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        // The message must name the file as well as the key, so that a user can find the setting
        // to correct.
        EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
    EXPECT_EQ(loader.qualityRules().min_pillars_1d, 9);
}

// The good cases also fix what is tolerated: a trailing YAML comment, "yes" for a flag, 2.7 for a
// whole number, and an empty list in place of the sections object. The bad ones expect the full
// dotted path to the key, or the parser's reason when the text can't be read at all. A repeated
// JSON key is refused, not settled by taking the last one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawRulesFiles,
    testing::Values(
        RulesCase{"yaml_good", "market_data_quality.yaml",
                  "defaults:\n  min_pillars_1d: 3 # three\n  dedupe_tenor: keep_first\nsections:\n  YieldCurve:\n"
                  "    require_positive_spot: yes\n",
                  ""},
        RulesCase{"yaml_letters", "market_data_quality.yaml", "defaults:\n  min_pillars_1d: abc\n",
                  "defaults.min_pillars_1d"},
        RulesCase{"yaml_syntax", "market_data_quality.yaml", "defaults: [\n", "not readable as YAML"},
        RulesCase{"yaml_nested", "market_data_quality.yaml", "sections:\n  YieldCurve:\n    min_pillars_1d: [1]\n",
                  "sections.YieldCurve.min_pillars_1d"},
        RulesCase{"json_good", "market_data_quality.json", R"({"defaults":{"min_pillars_1d":2.7},"sections":[]})", ""},
        RulesCase{"json_type", "market_data_quality.json", R"({"defaults":{"dedupe_tenor":1}})",
                  "defaults.dedupe_tenor"},
        RulesCase{"json_dup", "market_data_quality.json", R"({"defaults":{},"defaults":{}})", "duplicate object key"}),
    [](const testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

TEST(RawManager, PricesStayUnderTheRoot) {
    Folder folder("prices");
    Folder outside("prices_outside");
    // The second row carries a time after its date; a request for 2025-01-03 must still match it.
    const std::string csv = "instrument_code,valuation_date,close\nX1,20250102,10.5\nX1,20250103 15:00,10.7\n";
    folder.write("prices/EQ.csv", csv);
    // The outside file holds the same rows, so a path that was followed would yield 10.5. Null
    // therefore means the file was refused, not that the instrument was missing.
    outside.write("x.csv", csv);
    // By its name the link lies under the root, and only resolving it shows that the target is
    // elsewhere. Comparing path text would let it through.
    fs::create_symlink(outside.path() + "/x.csv", folder.path() + "/prices/link.csv");
    const Json day = {{"price_data_index",
                       {{"EQUITY", {{"current_file", "prices/EQ.csv"}}},
                        {"UP", {{"current_file", "../x.csv"}}},
                        {"ABS", {{"current_file", outside.path() + "/x.csv"}}},
                        {"LINK", {{"hist_file", "prices/link.csv"}}}}}};
    folder.write(dayFile("20250102"), day.dump());
    folder.write(dayFile("20250103"), day.dump());
    RawMarketDataManager manager(folder.path());
    EXPECT_EQ(manager.getPrice("X1", "EQUITY", Date("2025-01-02")), 10.5);
    // Blanks around the instrument code are ignored, and an empty type still finds the price,
    // although the index also lists files that are refused.
    EXPECT_EQ(manager.getPrice(" X1 ", "", Date("2025-01-03")), 10.7);
    for (const char* type : {"UP", "ABS", "LINK"}) {
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.getPrice("X1", type, Date("2025-01-02"), &error)) << type;
        testing::internal::GetCapturedStderr();
        // rfind with position 0 tests whether the text starts with the prefix; the path after it
        // differs from case to case.
        EXPECT_EQ(error.rfind("price file outside the market-data root: ", 0), 0u) << type << ": " << error;
    }
}

TEST(RawManager, IndexCacheKeepsTheRecentDays) {
    Folder folder("lru");
    std::vector<Date> days;
    // The bound is inclusive, so there is one day more than the cache holds. That is just enough
    // to push out the first.
    for (int i = 0; i <= static_cast<int>(RawMarketDataManager::kIndexCacheDays); ++i) {
        const Date d = Date("2025-01-01").Advance(i, kez::Days);
        days.push_back(d);
        folder.write(dayFile(kez::raw::dateKey(d)), Json{{"YieldCurve", {flatEntry("C", 0.03)}}}.dump());
    }
    RawMarketDataManager manager(folder.path());
    ASSERT_TRUE(manager.getYieldCurve("C", days[0]));
    // Changed on disk: a cached day does not see it, an evicted one does.
    folder.write(dayFile(kez::raw::dateKey(days[0])), Json{{"YieldCurve", {flatEntry("D", 0.03)}}}.dump());
    folder.write(dayFile(kez::raw::dateKey(days[1])), Json{{"YieldCurve", {flatEntry("D", 0.03)}}}.dump());
    // Still C although the file now says D: the answer comes from the index held in memory, not
    // from disk.
    EXPECT_TRUE(manager.getYieldCurve("C", days[0]));
    // Loads the other kIndexCacheDays days, which fill the cache and evict day 0, by now the one
    // used longest ago.
    for (std::size_t i = 1; i < days.size(); ++i) ASSERT_TRUE(manager.loadDailyIndex(days[i]));
    // Day 0 is read again from disk, so C is gone and D, written above, appears.
    EXPECT_FALSE(manager.getYieldCurve("C", days[0]));
    EXPECT_TRUE(manager.getYieldCurve("D", days[0]));
}

struct BadDay {
    // Also becomes part of the folder name and the test name, so it must be unique and free of
    // punctuation.
    const char* name;
    const char* text;
    const char* reason; // part of the load error; empty: loads, but the getter gives null
};

class RawBadDays : public testing::TestWithParam<BadDay> {};

TEST_P(RawBadDays, NothingCrashesNothingCached) {
    const BadDay& c = GetParam();
    Folder folder(std::string("bad_") + c.name);
    folder.write(dayFile("20250102"), c.text);
    RawMarketDataManager manager(folder.path());
    std::string error;
    // The load comes first and the getter follows on the same manager, so the null below also
    // shows that a failed load left no index for later requests to use.
    const auto index = manager.loadDailyIndex(Date("2025-01-02"), &error);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.getYieldCurve("C", Date("2025-01-02")));
    testing::internal::GetCapturedStderr();
    if (std::string(c.reason).empty()) {
        EXPECT_TRUE(index) << error;
    } else {
        EXPECT_FALSE(index);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The first five texts fail while the file is parsed: cut off, not JSON, two documents, a repeated
// key, nesting too deep. The last four are valid JSON, so the day loads and only the curve is
// null: a date given as a number, a rate "NaN", the tenor "2Q", and a section that is a bare
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawBadDays,
    testing::Values(BadDay{"truncated", R"({"YieldCurve":[{"curve_id":"C")", "JSON parse error"},
                    BadDay{"notjson", "hello", "JSON parse error"},
                    BadDay{"trailing", R"({} {})", "JSON parse error"},
                    BadDay{"duplicate", R"({"YieldCurve":[{"curve_id":"C","Tenors":[],"Tenors":[]}]})",
                           "duplicate object key \"Tenors\""},
                    BadDay{"deep", "{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]"
                                   "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
                           "nested deeper"},
                    BadDay{"wrongkind", R"({"YieldCurve":[{"curve_id":"C","referenceDate":20250102,"Tenors":["1Y","2Y"],"ZeroRates":[0.01,0.02]}]})", ""},
                    BadDay{"nantext", R"({"YieldCurve":[{"curve_id":"C","referenceDate":"2025-01-02","Tenors":["1Y","2Y"],"ZeroRates":["NaN",0.02]}]})", ""},
                    BadDay{"unknowntenor", R"({"YieldCurve":[{"curve_id":"C","referenceDate":"2025-01-02","Tenors":["1Y","2Q"],"ZeroRates":[0.01,0.02]}]})", ""},
                    BadDay{"section", R"({"YieldCurve":5})", ""}),
    [](const testing::TestParamInfo<BadDay>& info) { return std::string(info.param.name); });

TEST(RawManager, FileTooLargeIsRefused) {
    Folder folder("large");
    const std::string path = folder.path() + "/" + dayFile("20250102");
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(path).close();
    fs::resize_file(path, kez::raw::kMaxRawFileBytes + 1); // sparse: no disk is used
    RawMarketDataManager manager(folder.path());
    std::string error;
    // The file is one byte over the limit and holds no JSON. Getting the size message and not a
    // parse error shows that the size is checked before the content is parsed.
    EXPECT_FALSE(manager.loadDailyIndex(Date("2025-01-02"), &error));
    EXPECT_EQ(error, "file too large: " + path);
}

TEST(RawIndex, IdentifiersAliasesAndBadIds) {
    // The YieldCurve section is an array and SwapCurve a single object; both forms are accepted.
    // The second entry has an alias but no curve_id, and the last repeats the identifier A.
    const Json doc = {{"YieldCurve",
                       {{{"curve_id", "A"}, {"aliases", {"A1", "A2"}}},
                        {{"alias", "B"}},
                        {{"curve_id", 5}},
                        {{"curve_id", "C"}},
                        {{"curve_id", "A"}, {"x", 1}}}},
                      {"SwapCurve", {{"curve_id", "S"}, {"synonyms", {1, "S2"}}}}};
    const kez::raw::RawMarketDataIndex index(doc, "");
    EXPECT_EQ(index.getCurveJson("A2", RawCurveKind::YieldCurve)["curve_id"], "A");
    // Only the second entry named A has "x", so its absence shows that the first entry wins over a
    // later duplicate.
    EXPECT_FALSE(index.getCurveJson("A", RawCurveKind::YieldCurve).contains("x"));
    EXPECT_TRUE(index.hasCurve("B", RawCurveKind::YieldCurve));
    // With no curve_id, the alias serves as the curve's identifier.
    EXPECT_EQ(index.resolveCurve("B")->curveId, "B");
    // An entry whose curve_id is not a text answers to no identifier and is passed over, said by
    // name (the walk used to raise the JSON library's bare type error for every identifier).
    EXPECT_TRUE(index.hasCurve("C", RawCurveKind::YieldCurve));
    EXPECT_FALSE(index.hasCurve("nothing", RawCurveKind::YieldCurve));
    // Entries are counted from zero, so entry 2 is the third in the array.
    EXPECT_EQ(index.passedOverEntry(RawCurveKind::YieldCurve),
              "YieldCurve entry 2 has a curve_id that is not a text (5, a JSON number) and was passed over");
    EXPECT_EQ(index.passedOverEntry(RawCurveKind::SwapCurve), "");
    // The number 1 among the synonyms is skipped without spoiling S2 beside it.
    EXPECT_TRUE(index.hasCurve("S2", RawCurveKind::SwapCurve));
    EXPECT_FALSE(index.hasCurve("", RawCurveKind::SwapCurve));
    // Identifiers are case-sensitive: "s" does not find "S".
    EXPECT_FALSE(index.hasCurve("s", RawCurveKind::SwapCurve));
}

// Mutations of valid day files and rules files: whatever the bytes, the store answers with a curve,
// null or a refusal, never a crash or a hang. KEZ_RAW_FUZZ_COUNT sets the number of day files (a
// quarter as many rules files).
TEST(RawMarketFuzz, MutatedFilesNeverCrash) {
    const char* count = std::getenv("KEZ_RAW_FUZZ_COUNT");
    // atoi gives 0 for text that is no number, so the lower bound of 1 keeps a mistyped setting
    // from running no files at all.
    const int files = count != nullptr ? std::max(1, std::atoi(count)) : 200;
    const std::vector<std::string> corpus = {
        Json{{"YieldCurve", {flatEntry("C", 0.03)}},
             {"YieldCurve2",
              {{{"curve_id", "C"}, {"ReferenceDate", "20250102"}, {"Tenors", {"6M", "1Y"}},
                {"BidZeroRates", {0.02, 0.02}}, {"AskZeroRates", {0.03, 0.03}}}}},
             {"BondCurve", {{{"curve_id", "C"}, {"SettlementDate", "2025/01/02"}, {"Times", {0.5, 1.0}},
                             {"ZeroRates", {0.03, 0.03}}}}},
             {"SwapCurve", {swapEntry("C", {"1Y", "2Y"}, {2.0, 2.5})}}}
            .dump(),
        R"({"YieldCurve":[{"curve_id":"C","Construction":"BidFrom2","SourceCurve":"Z"}],"YieldCurve2":{"curve_id":"Z","ReferenceDate":"2025-01-02","Tenors":["1Y","3M","1Y"],"BidZeroRates":[0.01,"0.02",null],"AskZeroRates":[0.02,0.03,0.04]}})"};
    const std::vector<std::string> rules = {"defaults:\n  min_pillars_1d: 2\n  dedupe_tenor: error\nsections:\n  YieldCurve:\n    reorder_tenors: ignore\n",
                                            R"({"defaults":{"string_number":"error"},"sections":{"SwapCurve":{"min_pillars_1d":3}}})"};
    Folder folder("fuzz");
    // The seed is fixed, so a crash comes back when the same build is run again with the same
    // count.
    std::mt19937 random(20250102);
    // Takes its text by value, so the corpus stays intact, and makes one to four edits: overwrite
    // a byte, erase up to 8, copy a piece of up to 16 to another place, or insert a JSON
    // character. Erasing may empty the text, and the loop then stops, since random() % text.size()
    // would divide by zero.
    const auto mutate = [&random](std::string text) {
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 8); break;
            case 2: text.insert(at, text.substr(random() % text.size(), 1 + random() % 16)); break;
            // The literal has 11 characters and the modulus must match its length; a larger one
            // could pick the terminating null or read past it.
            default: text.insert(at, 1, "{}[]\",:0.-e"[random() % 11]); break;
            }
        }
        return text;
    };
    testing::internal::CaptureStderr();
    for (int i = 0; i < files; ++i) {
        folder.write(dayFile("20250102"), mutate(corpus[random() % corpus.size()]));
        // A rules file stays in place for four day files. If it is refused, the constructor below
        // throws for each of the four and their day files are not read.
        if (i % 4 == 0) {
            const std::size_t which = random() % rules.size();
            // Both names are removed, because the new file may be of the other kind and the
            // earlier one would otherwise stay beside it. Removing a file that doesn't exist is
            // not an error.
            fs::remove(folder.path() + "/market_data_quality.yaml");
            fs::remove(folder.path() + "/market_data_quality.json");
            folder.write(which == 0 ? "market_data_quality.yaml" : "market_data_quality.json", mutate(rules[which]));
        }
        try {
            // A new manager is needed in each round: the date is always the same, so a kept one
            // would answer from its cached index and never read the new bytes.
            RawMarketDataManager manager(folder.path());
            const Date d("2025-01-02");
            for (const char* id : {"C", "Z"}) {
                // The inner try keeps an exception for "C" from skipping "Z". Only the outer
                // handler is narrow, so a constructor that raises something other than
                // invalid_argument fails the test.
                try {
                    manager.getYieldCurve(id, d);
                    manager.getYieldCurve2(id, d);
                    manager.getBondCurve(id, d);
                    manager.getSwapCurve(id, d);
                } catch (const std::exception&) {
                    // A non-text curve_id reaching a search raises, as documented.
                }
            }
        } catch (const std::invalid_argument&) {
            // A mutated rules file is refused.
        }
    }
    testing::internal::GetCapturedStderr();
    // Drops the curves built from mutated entries, so that tests run later in this process start
    // without them.
    kez::clearSwapCurveCaches();
}

} // namespace

} // namespace raw_market_store_test
} // namespace
