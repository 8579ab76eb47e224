/*
 * Drives the raw market data store from real files: tests write JSON snapshots and price files
 * into a temporary folder, load them, apply patches and check the curves, volatilities, messages
 * and impact lists that come back. The rule tested most is all or nothing: a refused load or patch
 * must leave the served snapshot as it was and report why. A load has to come before a patch,
 * because a patch needs a snapshot to merge into. Curve tests use flat curves, so one discount
 * factor tells which version is being served. The dependency registry and the price row reader are
 * also called directly, and the closing tests run readers against a patcher and feed in text
 * mutated from fixed seeds.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/CurveDependencyRegistry.hpp"
#include "kez/marketdata/raw/HistPriceReader.hpp"
#include "kez/marketdata/raw/MarketDataSnapshotStore.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/time/DayCounter.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace snapshot_store_test {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::MarketDataSnapshotStore;
using kez::raw::CurveRef;
using kez::raw::Json;
using kez::raw::RawCurveKind;

// Owns one directory under the system's temporary path for the length of a test. The process id in
// the name keeps parallel test processes apart; inside one process, two objects alive at once need
// different names, because both the constructor and the destructor delete the whole directory.
class Folder {
public:
    explicit Folder(const std::string& name)
        : m_path(fs::temp_directory_path() / ("kez_snap_" + name + "_" + std::to_string(::getpid()))) {
        // Clears what an earlier process with the same id may have left behind, so a test starts
        // from an empty directory.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~Folder() {
        // The overload taking an error_code reports failure without throwing; a filesystem
        // exception leaving a destructor would end the program.
        std::error_code e;
        fs::remove_all(m_path, e);
    }
    std::string path() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Creates missing parent directories, so "prices/eq.csv" works as a name, and overwrites an
    // existing file. Returns the full path, ready to hand to a load call.
    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories((m_path / name).parent_path());
        // Binary mode keeps CR, LF and byte-order marks exactly as given, which the CSV tests
        // depend on. The temporary stream closes at the end of this statement, so the text is on
        // file before the path is returned.
        std::ofstream(m_path / name, std::ios::binary) << text;
        return file(name);
    }

private:
    fs::path m_path;
};

// Both tenors carry the same rate, so a test can tell from a single discount factor which rate,
// and so which load or patch, a curve was built from.
Json flatEntry(const std::string& id, double rate) {
    return Json{{"curve_id", id}, {"referenceDate", "2025-01-02"}, {"Tenors", {"6M", "1Y"}}, {"ZeroRates", {rate, rate}}};
}

// 2025-07-02 lies 181 days after 2025-01-02: the simple-rate discount factor 1 / (1 + r 181/365).
double flatDf(double rate) { return 1.0 / (1.0 + rate * 181.0 / 365.0); }

// Turns references into texts such as "YieldCurve:B", which compare and print well in a failed
// expectation. The order is kept, so comparisons against this list also fix the order of the
// impact.
std::vector<std::string> refs(const std::vector<CurveRef>& list) {
    std::vector<std::string> out;
    for (const CurveRef& r : list) out.push_back(kez::raw::curveNodeKey(r));
    return out;
}

// An entry can be patched under one of its aliases. A is stored with alias B, so a patch entry
// with id B replaces A's entry instead of being appended beside it.
TEST(SnapshotStore, PatchByAliasBadPatchAndEmptyFile) {
    Folder f("alias");
    Json a = flatEntry("A", 0.03);
    a["aliases"] = {"B"};
    const std::string path = f.write("snap.json", Json{{"YieldCurve", {a}}}.dump());
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(path)) << store.lastError();
    ASSERT_TRUE(store.getYieldCurve("A"));
    ASSERT_TRUE(store.applyUpdateFromJsonString(Json{{"YieldCurve", {flatEntry("B", 0.05)}}}.dump()));
    // The replacement is whole: the new entry has id B and no aliases, so nothing answers to A any
    // more.
    EXPECT_FALSE(store.getYieldCurve("A"));
    const auto b = store.getYieldCurve("B");
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->DiscountFactor(Date("2025-07-02")), flatDf(0.05), 1e-12);
    // The impact carries the id used by the patch, B, and not the id the entry had before.
    EXPECT_EQ(refs(store.lastUpdateImpact().updated), std::vector<std::string>{"YieldCurve:B"});

    const Json before = store.document();
    std::string error;
    // The text 5 is valid JSON, so it gets past the parser and is refused by the merge step, whose
    // prefix the message must start with. Calling rfind with position 0 is a starts-with test.
    EXPECT_FALSE(store.applyUpdateFromJsonString("5", &error));
    EXPECT_EQ(error.rfind("MarketDataSnapshotStore::applyUpdate: ", 0), 0u) << error;
    EXPECT_EQ(store.lastError(), error);
    EXPECT_EQ(store.document(), before);

    // An empty object parses and has the right type but holds nothing to serve, so the load is
    // refused with its own message.
    const std::string empty = f.write("empty.json", "{}");
    EXPECT_FALSE(store.loadFromFile(empty));
    EXPECT_EQ(store.lastError(), "MarketDataSnapshotStore: empty merged JSON");
    // The previous snapshot stays served.
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.document(), before);
    EXPECT_TRUE(store.getYieldCurve("B"));
}

// Every rejected load or patch leaves the store exactly as it was; only lastError changes and names
// the failure (and, for files, the file).
struct BadInput {
    // Becomes part of the temporary folder's name and the suffix of the test's name, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    // Only a pointer is held, so the text must outlive the test run: a literal or an object of
    // static duration.
    const char* text;
    // Selects the entry point: true sends the file to applyUpdateFromFile, false to loadFromFile.
    bool asPatch;
    const char* expected; // part of the message
};

class SnapshotStoreBadInput : public ::testing::TestWithParam<BadInput> {};

// Runs one bad file against a store that has already taken a load and a patch, then compares
// everything the store exposes with copies taken before the attempt.
TEST_P(SnapshotStoreBadInput, RejectedAndStoreUnchanged) {
    const BadInput& c = GetParam();
    Folder f(std::string("bad_") + c.name);
    const std::string good = f.write("snap.json", Json{{"YieldCurve", {flatEntry("Y", 0.03)}}, {"version", 1}}.dump());
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(good));
    // The patch gives the store non-empty patch ids and a non-empty impact; without it, a failure
    // that wrongly cleared them would go unnoticed.
    ASSERT_TRUE(store.applyUpdateFromJsonString(Json{{"YieldCurve", {flatEntry("Z", 0.04)}}}.dump()));
    const Json document = store.document();
    const auto ids = store.lastPatchCurveIds();
    const auto impact = refs(store.lastUpdateImpact().updated);
    const std::string bad = f.write("bad.json", c.text);
    std::string error;
    const bool ok = c.asPatch ? store.applyUpdateFromFile(bad, &error) : store.loadFromFile(bad, &error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << "names the file: " << error;
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.document(), document);
    EXPECT_EQ(store.lastPatchCurveIds(), ids);
    EXPECT_EQ(refs(store.lastUpdateImpact().updated), impact);
    // Z exists only through the patch, so getting it at 4% shows that the patched state is still
    // served and not merely the file first loaded.
    const auto z = store.getYieldCurve("Z");
    ASSERT_TRUE(z);
    EXPECT_NEAR(z->DiscountFactor(Date("2025-07-02")), flatDf(0.04), 1e-12);
}

// Builds an object nested 80 levels deep, {"a":{"a": ... 1}}. It is well-formed, so only a limit
// on depth can refuse it.
std::string deepText() {
    std::string text;
    for (int i = 0; i < 80; ++i) text += "{\"a\":";
    text += "1";
    for (int i = 0; i < 80; ++i) text += "}";
    return text;
}
// Kept at namespace scope because the cases below store its c_str(); the pointer of a temporary
// string would dangle by the time the tests run.
const std::string kDeep = deepText();

// The inputs fail at different stages: text that does not parse, text that parses but breaks a
// rule such as unique keys, and well-formed JSON of the wrong shape. Rows named patch_ take the
// patch route, where several of the same faults must be caught as well.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SnapshotStoreBadInput,
    ::testing::Values(
        BadInput{"truncated", "{\"YieldCurve\": [", false, "loadFromFile"},
        BadInput{"invalid", "{YieldCurve: 1}", false, "parse error"},
        BadInput{"array", "[1, 2]", false, "not an object"}, BadInput{"number", "42", false, "not an object"},
        BadInput{"duplicate", "{\"a\": 1, \"a\": 2}", false, "duplicate object key"},
        BadInput{"nan", "{\"a\": NaN}", false, "parse error"},
        BadInput{"infinity", "{\"a\": Infinity}", false, "parse error"}, BadInput{"deep", kDeep.c_str(), false, "deep"},
        BadInput{"numeric_id", "{\"YieldCurve\": [{\"curve_id\": 5}]}", false, "curve_id 5 must be a text"},
        BadInput{"section_number", "{\"YieldCurve\": 5}", false, "must be an array"},
        BadInput{"entry_text", "{\"YieldCurve\": [\"Y\"]}", false, "must be an object"},
        BadInput{"date_number", "{\"valuation_date\": 20250102}", false, "must be a date text"},
        BadInput{"patch_truncated", "{\"YieldCurve\": [", true, "applyUpdateFromFile"},
        BadInput{"patch_duplicate", "{\"a\": 1, \"a\": 2}", true, "duplicate object key"},
        BadInput{"patch_nan", "[NaN]", true, "parse error"}, BadInput{"patch_deep", kDeep.c_str(), true, "deep"},
        BadInput{"patch_number", "5", true, "MarketDataSnapshotStore::applyUpdate: "},
        BadInput{"patch_section_object", "{\"YieldCurve\": {\"curve_id\": \"Z\"}}", true, "must be an array"},
        BadInput{"patch_index_array", "{\"price_data_index\": []}", true, "must be an object"},
        BadInput{"patch_numeric_id", "{\"YieldCurve\": [{\"curve_id\": 5}]}", true, "curve_id 5 must be a text"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The size limit holds for loads and for patches, and a refusal leaves the loaded curve in place.
TEST(SnapshotStore, FilesOverTheLimitAreRefused) {
    Folder f("large");
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", Json{{"YieldCurve", {flatEntry("Y", 0.03)}}}.dump())));
    const std::string large = f.write("large.json", "{}");
    // One byte past the limit tests the boundary itself. The added bytes read as zeros, so the
    // message checked below must speak of the size and not of a parse error.
    fs::resize_file(large, kez::raw::kMaxRawFileBytes + 1); // sparse: no disk is written
    std::string error;
    EXPECT_FALSE(store.loadFromFile(large, &error));
    EXPECT_NE(error.find("file too large"), std::string::npos) << error;
    EXPECT_FALSE(store.applyUpdateFromFile(large, &error));
    EXPECT_NE(error.find("file too large"), std::string::npos) << error;
    EXPECT_TRUE(store.getYieldCurve("Y"));
}

TEST(SnapshotStore, FailedPatchLeavesIndexAndRegistryAsTheyWere) {
    // A patch whose appended entry carries a numeric "curve_id" fails in the registry; the store
    // must keep serving (and computing impacts from) the document before it.
    Folder f("failedpatch");
    const std::string path = f.write(
        "snap.json", Json{{"YieldCurve", {flatEntry("Y", 0.03)}},
                          {"CreditCurve", {{{"curve_id", "C"}, {"discount_curve", "Y"}}}}}.dump());
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(path));
    const Json before = store.document();
    // The text is sound JSON and the section is an array, so the failure comes only once the id is
    // examined, after the patch has been accepted as a document.
    EXPECT_FALSE(store.applyUpdateFromJsonString(R"({"YieldCurve": [{"curve_id": 7, "Tenors": []}]})"));
    EXPECT_NE(store.lastError().find("curve_id 7 must be a text"), std::string::npos) << store.lastError();
    EXPECT_EQ(store.document(), before);
    EXPECT_TRUE(store.getYieldCurve("Y"));
    // A good patch after the failed one shows that the dependency data is still usable: C names Y
    // as its discount curve, so changing Y must report C as affected.
    ASSERT_TRUE(store.applyUpdateFromJsonString(Json{{"YieldCurve", {flatEntry("Y", 0.04)}}}.dump()));
    EXPECT_EQ(refs(store.lastUpdateImpact().affected), std::vector<std::string>{"CreditCurve:C"});
    // Success clears the error text, so a message left from the refused patch cannot be mistaken
    // for a new one.
    EXPECT_EQ(store.lastError(), "");
}

// Covers how a patch merges: curve sections go entry by entry and match on id, while
// price_data_index is replaced as a whole.
TEST(SnapshotStore, MergeRulesReservedKeysAndPatchIds) {
    Folder f("merge");
    const std::string path = f.write(
        "snap.json", Json{{"SwapCurve", {{{"curve_id", "S"}, {"x", 1}, {"y", 2}}}},
                          {"price_data_index", {{"EQ", {{"hist_file", "a.csv"}}}}},
                          {"valuation_date", "20250102"}}.dump());
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(path));
    // S exists already and is replaced, T comes twice so the second must win over the first, and
    // the entry without an id can match nothing and is appended. From one stored entry and four
    // patch entries, three remain.
    const Json patch = {{"SwapCurve", {{{"curve_id", "S"}, {"x", 3}}, {{"curve_id", "T"}}, {{"curve_id", "T"}, {"z", 1}}, {{"no_id", 1}}}},
                        {"Custom", {{{"curve_id", "Q"}}}},
                        {"price_data_index", {{"FX", {{"hist_file", "b.csv"}}}}},
                        {"_metadata", {{"source", "feed"}}},
                        {"version", 2}};
    ASSERT_TRUE(store.applyUpdate(patch)) << store.lastError();
    const Json doc = store.document();
    // The old member y is gone, since members of the old and the new entry are not mixed.
    EXPECT_EQ(doc["SwapCurve"][0], Json({{"curve_id", "S"}, {"x", 3}})); // replaced whole
    EXPECT_EQ(doc["SwapCurve"][1], Json({{"curve_id", "T"}, {"z", 1}})); // second T replaced the first
    EXPECT_EQ(doc["SwapCurve"][2], Json({{"no_id", 1}}));
    EXPECT_EQ(doc["SwapCurve"].size(), 3u);
    // The patch brings only FX, and EQ disappears with the old index. A feed that patches this key
    // therefore has to send the complete index.
    EXPECT_FALSE(doc["price_data_index"].contains("EQ"));
    EXPECT_EQ(doc["_metadata"]["source"], "feed");
    EXPECT_EQ(doc["version"], 2);
    // T is listed once although the patch holds it twice. Q is absent here, though it appears
    // among the patch ids below, because its section "Custom" is not a curve kind the impact can
    // name.
    EXPECT_EQ(refs(store.lastUpdateImpact().updated), (std::vector<std::string>{"SwapCurve:S", "SwapCurve:T"}));
    EXPECT_TRUE(store.lastUpdateImpact().beyondSections);
    auto ids = store.lastPatchCurveIds();
    // Sorted first because the order of the patch ids is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"Q", "S", "T"}));
    // The data directory comes from the loaded file's location and is not changed by a patch made
    // in memory. Relative price files are found from there.
    EXPECT_EQ(store.dataDirectory(), f.path());
}

// A store with nothing loaded refuses patches, even an empty one, and its getters return an empty
// result instead of failing.
TEST(SnapshotStore, ApplyBeforeLoadAndDataDirectoryForms) {
    MarketDataSnapshotStore store;
    EXPECT_FALSE(store.applyUpdateFromJsonString("{}"));
    EXPECT_EQ(store.lastError(), "MarketDataSnapshotStore::applyUpdate: no snapshot loaded");
    // The failed open must leave the store unloaded, and the message repeats the path just as it
    // was passed in.
    EXPECT_FALSE(store.loadFromFile("no/such/file.json"));
    EXPECT_EQ(store.lastError(), "cannot open file: no/such/file.json");
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(store.getYieldCurve("A"));
    EXPECT_FALSE(store.getFXVolSurface2("A"));
}

// The impact of a patch through the union of the builders' input keys and the registry's table.
TEST(CurveRegistry, ImpactFollowsEveryInputKey) {
    Folder f("impact");
    // A chain hangs from Y: F names Y, V names F and L names V, each under a different key, while
    // C names Y directly. A patch to Y must therefore reach L through three steps.
    Json doc = {{"YieldCurve", {flatEntry("Y", 0.03)}},
                {"CreditCurve", {{{"curve_id", "C"}, {"discount_curve", "Y"}}}},
                {"FXForwardPointsCurve", {{{"curve_id", "F"}, {"SourceCurve", "Y"}}}},
                {"FXVolSurface", {{{"curve_id", "V"}, {"fx_forward_points_curve", "F"}}}},
                {"LocalVol", {{{"curve_id", "L"}, {"fx_vol_surface", "V"}}}}};
    const Json patch = {{"YieldCurve", {flatEntry("Y", 0.04)}}};
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("a.json", doc.dump())));
    ASSERT_TRUE(store.applyUpdate(patch));
    // Y itself is not listed, as it is the updated curve and not a dependent. The expected order
    // is alphabetical by key, which here also puts inputs before the curves built on them.
    EXPECT_EQ(refs(store.lastUpdateImpact().affected),
              (std::vector<std::string>{"CreditCurve:C", "FXForwardPointsCurve:F", "FXVolSurface:V", "LocalVol:L"}));
    // Two more direct dependents of Y under further keys. The reload puts Y back to its old rate,
    // so the same patch can be applied again.
    doc["VolSurface"] = {{{"curve_id", "S"}, {"risk_free_rate_curve", "Y"}}};
    doc["BondSpreadCurve"] = {{{"curve_id", "B"}, {"spread_adjusted_curve", "Y"}}};
    ASSERT_TRUE(store.loadFromFile(f.write("b.json", doc.dump())));
    ASSERT_TRUE(store.applyUpdate(patch));
    EXPECT_EQ(refs(store.lastUpdateImpact().affected),
              (std::vector<std::string>{"BondSpreadCurve:B", "CreditCurve:C", "FXForwardPointsCurve:F", "FXVolSurface:V",
                                        "LocalVol:L", "VolSurface:S"}));
}

// Each key a builder reads to find an input makes the entry a dependent of that input.
struct InputKey {
    // Section that holds the dependent entry, and the member in that entry that names its input.
    const char* section;
    const char* member;
};
class CurveRegistryInputKeys : public ::testing::TestWithParam<InputKey> {};

// Builds the index and registry straight from a document, with no store or file, so a failure
// points at the key table and not at loading or merging.
TEST_P(CurveRegistryInputKeys, BuilderKeyMakesADependent) {
    const InputKey& k = GetParam();
    Json doc = {{"YieldCurve", {flatEntry("Y", 0.03)}}};
    // For "YieldCurve" the entry joins Y in the existing array; for other sections the lookup
    // creates a null value, which push_back turns into an array.
    doc[k.section].push_back({{"curve_id", "D"}, {k.member, "Y"}});
    kez::raw::RawMarketDataIndex index(doc, "");
    kez::raw::CurveDependencyRegistry registry;
    registry.rebuild(doc, index);
    // The argument lists the curves that changed and the result holds only their dependents, so D
    // must be the sole entry.
    const auto impact = registry.computeImpact({{RawCurveKind::YieldCurve, "Y"}});
    EXPECT_EQ(refs(impact.affected), std::vector<std::string>{std::string(k.section) + ":D"});
}

// Some kinds accept more than one key for an input: YieldCurve entries may use "yield_curve" or
// "YieldCurve". LocalVol also depends on a rate curve directly, beside the surface used in the
// test above.
INSTANTIATE_TEST_SUITE_P(Keys, CurveRegistryInputKeys,
                         ::testing::Values(InputKey{"BondSpreadCurve", "spread_adjusted_curve"},
                                           InputKey{"VolSurface", "risk_free_rate_curve"},
                                           InputKey{"LocalVol", "risk_free_rate_curve"},
                                           InputKey{"YieldCurve", "yield_curve"},
                                           InputKey{"YieldCurve", "YieldCurve"},
                                           InputKey{"CreditCurve", "yield_curve"},
                                           InputKey{"FXVolSurface", "domestic_rate_curve"}));

// P and Q name each other and S names itself. The walk over dependents has to end on such loops
// and must not list an updated curve as affected.
TEST(CurveRegistry, CyclesSelfReferencesAndUpdatedDependents) {
    const Json doc = {{"YieldCurve",
                       {{{"curve_id", "P"}, {"SourceCurve", "Q"}},
                        {{"curve_id", "Q"}, {"SourceCurve", "P"}},
                        {{"curve_id", "S"}, {"SourceCurve", "S"}}}}};
    kez::raw::RawMarketDataIndex index(doc, "");
    kez::raw::CurveDependencyRegistry registry;
    registry.rebuild(doc, index);
    // From P the walk reaches Q and then comes back to P, which is dropped because it is in the
    // updated set.
    EXPECT_EQ(refs(registry.computeImpact({{RawCurveKind::YieldCurve, "P"}}).affected),
              std::vector<std::string>{"YieldCurve:Q"});
    EXPECT_TRUE(registry.computeImpact({{RawCurveKind::YieldCurve, "S"}}).affected.empty());
    // With both curves of the loop updated, each dependent is itself an updated curve, so nothing
    // remains to report.
    EXPECT_TRUE(registry.computeImpact({{RawCurveKind::YieldCurve, "P"}, {RawCurveKind::YieldCurve, "Q"}}).affected.empty());
}

// --- Historical volatility from price files ---------------------------------------------------

// 31 closes from 100 with log returns alternating +0.01 and -0.01, one a day from 2024-12-01.
std::string alternatingCsv(const std::string& code, int count, const std::string& extraRows = "") {
    // The header names the columns in the order in which the rows below are written.
    std::string text = "instrument_code,valuation_date,price\n";
    double price = 100.0;
    Date day("2024-12-01");
    for (int i = 0; i < count; ++i) {
        // Odd rows go up and even rows come down, so prices swing between 100 and about 101.005.
        // An even number of consecutive returns then has a mean of zero, which makes the expected
        // deviation easy to work out by hand.
        if (i > 0) price *= std::exp(i % 2 == 1 ? 0.01 : -0.01);
        char line[96];
        // 17 significant digits bring back the same double when read, so the file adds no rounding
        // to the returns. The buffer suits short codes; a long one would be cut and lose its line
        // end.
        std::snprintf(line, sizeof line, "%s,%s,%.17g\n", code.c_str(), day.ToISOString().c_str(), price);
        text += line;
        day = Date(day.SerialNumber() + 1);
    }
    // Extra rows are added as they are, so the caller supplies the line ends.
    return text + extraRows;
}

// The price file is named relative to the snapshot, so tests write "prices/eq.csv" into the folder
// that holds the snapshot file. Only the product type "EQ" is indexed.
Json histSnapshot(const std::string& valuationDate) {
    return Json{{"valuation_date", valuationDate},
                {"price_data_index", {{"EQ", {{"hist_file", "prices/eq.csv"}}}}}};
}

TEST(SnapshotHistVol, CloseToCloseEqualsDirectEstimator) {
    Folder f("histvol");
    f.write("prices/eq.csv", alternatingCsv("X", 31));
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", histSnapshot("20241231").dump())));
    std::string message;
    // Asks for 21 samples of the 31 available. The file's last row, 30 days after 2024-12-01,
    // falls on the valuation date 2024-12-31.
    const auto vols = store.getHistVolFromPriceData("EQ", "X", Date(), 21, "CLOSE_TO_CLOSE", "LOG_RETURN", 252.0, &message);
    ASSERT_TRUE(vols) << message;
    // 20 returns of +-0.01 with mean 0: sample deviation 0.01 sqrt(20/19), times sqrt(252).
    EXPECT_NEAR(vols->GetVol(Date("2024-12-31")), 0.01 * std::sqrt(20.0 / 19.0) * std::sqrt(252.0), 1e-10);
    // The same value as a plain number, so a slip in the formula above cannot hide an error in the
    // result. Later tests compare with this number too.
    EXPECT_NEAR(vols->GetVol(Date("2024-12-31")), 0.1628690142, 1e-10);
    // A clean run leaves the message empty; a result with something to report comes back together
    // with a note, as the next test shows.
    EXPECT_EQ(message, "");
}

TEST(SnapshotHistVol, TwoRowsAndDuplicatesAndDayFirstReference) {
    Folder f("histvol2");
    MarketDataSnapshotStore store;
    // Two prices give a single return, from which no sample deviation can be formed, so the
    // request must fail with a message.
    f.write("prices/eq.csv", alternatingCsv("X", 2));
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", histSnapshot("20241231").dump())));
    std::string message;
    EXPECT_FALSE(store.getHistVolFromPriceData("EQ", "X", Date(), 21, "", "", 252.0, &message));
    EXPECT_EQ(message.rfind("HistVol: HistVols: need at least 3 price observations for historical volatility", 0), 0u)
        << message;

    // A repeated date is one observation (the last row read); the merge is noted.
    const std::string base = alternatingCsv("X", 31);
    // The text ends in a line feed, so the search starts before that one to find the line feed
    // that precedes the last row.
    const std::string lastRow = base.substr(base.rfind('\n', base.size() - 2) + 1);
    // Puts a second row for 2024-12-31, priced 55, ahead of the regular rows. In
    // "X,2024-12-31,..." the first comma is at index 1, and 1 + 12 = 13 characters keep the code,
    // the date and the second comma. The store is not reloaded, so this also relies on the price
    // file being read at each request.
    f.write("prices/eq.csv", "instrument_code,valuation_date,price\n" + lastRow.substr(0, lastRow.find(',') + 12) + "55.0\n" +
                                 base.substr(base.find('\n') + 1));
    const auto merged = store.getHistVolFromPriceData("EQ", "X", Date(), 21, "CLOSE_TO_CLOSE", "", 252.0, &message);
    ASSERT_TRUE(merged) << message;
    // The regular row is read later and wins, so the volatility is the same as without the 55.
    EXPECT_NEAR(merged->GetVol(Date("2024-12-31")), 0.1628690142, 1e-10);
    EXPECT_NE(message.find("1 rows merged"), std::string::npos) << message;

    // Rows of 2025 must not enter a volatility dated 31-12-2024; 02/01/2025 (day first) keeps 2024.
    f.write("prices/eq.csv", alternatingCsv("X", 31, "X,2025-01-01,500\nX,2025-01-02,50\n"));
    // This form goes through a HistVol entry: getHistVol finds it by curve_id and price_data_ref
    // leads to the indexed file. The prices 500 and 50 added above would change the result widely
    // if either row were let in.
    const Json entry = {{"curve_id", "X"},
                        {"label", "X"},
                        {"ReferenceDate", "31-12-2024"},
                        {"SampleNum", 21},
                        {"price_data_ref", {{"product_type", "EQ"}, {"instrument_code", "X"}}}};
    Json doc = histSnapshot("20241231");
    doc["HistVol"] = {entry};
    ASSERT_TRUE(store.loadFromFile(f.write("snap2.json", doc.dump())));
    const auto dayFirst = store.getHistVol("X", &message);
    ASSERT_TRUE(dayFirst) << message;
    EXPECT_NEAR(dayFirst->GetVol(Date("2024-12-31")), 0.1628690142, 1e-10);
    Json later = entry;
    // Read as 2 January 2025, the date admits both added rows, so the last date kept moves to
    // 2025-01-02.
    later["ReferenceDate"] = "02/01/2025";
    later["curve_id"] = "Y";
    doc["HistVol"] = {later};
    ASSERT_TRUE(store.loadFromFile(f.write("snap3.json", doc.dump())));
    const auto kept = store.getHistVol("Y", &message);
    ASSERT_TRUE(kept) << message;
    EXPECT_EQ(kept->Dates().back(), Date("2025-01-02"));
}

// "SampleNum" 0, -5, a float beyond the int range and 100 all keep every one of 31 rows.
TEST(SnapshotHistVol, SampleCountsOutOfRangeKeepEveryRow) {
    Folder f("histsample");
    f.write("prices/eq.csv", alternatingCsv("X", 31));
    Json doc = histSnapshot("20241231");
    // The counts 0 and -5 name no usable window, 1e300 cannot be converted to an int, and 100
    // exceeds the rows on file. The printed count goes into the id, which keeps the four entries
    // distinct.
    for (const Json& count : {Json(0), Json(-5), Json(1e300), Json(100)})
        doc["HistVol"].push_back({{"curve_id", "S" + count.dump()},
                                  {"ReferenceDate", "20241231"},
                                  {"SampleNum", count},
                                  {"price_data_ref", {{"product_type", "EQ"}, {"instrument_code", "X"}}}});
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", doc.dump())));
    // 30 returns, 15 of +0.01 and 15 of -0.01 (mean 0): deviation 0.01 sqrt(30/29).
    const double expected = 0.01 * std::sqrt(30.0 / 29.0) * std::sqrt(252.0);
    for (const Json& entry : doc["HistVol"]) {
        std::string message;
        const auto vols = store.getHistVol(entry["curve_id"].get<std::string>(), &message);
        ASSERT_TRUE(vols) << entry["curve_id"] << " " << message;
        // 31 dates means nothing was cut off; a window of 21 would show up both here and in the
        // deviation, which would then hold 20/19 in place of 30/29.
        EXPECT_EQ(vols->Dates().size(), 31u);
        EXPECT_NEAR(vols->GetVol(Date("2024-12-31")), expected, 1e-10) << entry["curve_id"];
    }
}

// The CSV forms a price file may take: byte-order mark, CR or CRLF line ends, quoted header,
// prices that are no finite number (skipped and counted), and every date layout.
TEST(SnapshotHistVol, CsvFormsReadAlike) {
    Folder f("histcsv");
    // The six consecutive days 16 to 21 December 2024 in different layouts. In the slash forms
    // that start with day or month, one number is above 12, so there is only one way to read them.
    std::vector<std::string> dates = {"2024-12-16", "20241217", "2024/12/18", "19/12/2024", "12/20/2024", "21/12/2024"};
    std::vector<double> prices = {100, 101, 99.5, 100.5, 102, 101};
    std::string plain = "instrument_code,valuation_date,price\n";
    // A byte-order mark, quoted names, blanks around the second name and a lone CR as line end
    // must all be seen through before the columns can be found.
    std::string odd = "\xEF\xBB\xBF\"instrument_code\", \"valuation_date\" ,price\r";
    for (std::size_t i = 0; i < dates.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "X,2024-12-%02d,%.6f\n", 16 + static_cast<int>(i), prices[i]);
        plain += line;
        std::snprintf(line, sizeof line, "X,%s,%.6f\r\n", dates[i].c_str(), prices[i]);
        odd += line;
        // Each good row is followed by a row of the same date with an unusable price: n/a for rows
        // 0 and 3, nan for 1 and 4, inf for 2 and 5. The line ends vary as well, between CRLF, CR
        // and LF.
        odd += "X," + dates[i] + (i % 3 == 0 ? ",n/a\r\n" : i % 3 == 1 ? ",nan\r" : ",inf\n");
    }
    f.write("plain.csv", plain);
    f.write("odd.csv", odd);
    const Json ref = {{"product_type", "EQ"}, {"instrument_code", "X"}, {"price_column", "price"}};
    kez::raw::HistPriceRows a, b;
    std::string error;
    ASSERT_TRUE(kez::raw::readHistPriceRows(f.path(), {{"hist_file", "plain.csv"}}, ref, "EQ", "X", "20241231", a, error)) << error;
    ASSERT_TRUE(kez::raw::readHistPriceRows(f.path(), {{"hist_file", "odd.csv"}}, ref, "EQ", "X", "20241231", b, error)) << error;
    ASSERT_EQ(a.rows.size(), 6u);
    ASSERT_EQ(b.rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(a.rows[i].compactDate, b.rows[i].compactDate);
        // Exact equality is right here, since both files print the price with the same six
        // decimals and so hold the same digits.
        EXPECT_EQ(a.rows[i].price, b.rows[i].price);
    }
    EXPECT_EQ(b.skippedPrices, 6u);
    // The bad rows share their dates with good ones, yet no merge is counted: they are dropped
    // before duplicates are looked for.
    EXPECT_EQ(b.mergedRows, 0u);
}

// A date cell as found in a file and its expected eight-digit form; an empty result means the cell
// is not accepted as a date.
struct CompactCase {
    const char* cell;
    const char* expected;
};
class HistCompactDate : public ::testing::TestWithParam<CompactCase> {};
TEST_P(HistCompactDate, Forms) { EXPECT_EQ(kez::raw::toCompactDate(GetParam().cell), GetParam().expected); }
// Slash dates are read day first, so 05/04/2024 is 5 April; only when that is impossible, as with
// 19 as a month in 12/19/2024, does the month come first. Layout alone is not enough: 2024-02-30
// fits the pattern but is no day in the calendar, and 1899/12/31 is refused although it is one.
INSTANTIATE_TEST_SUITE_P(Cells, HistCompactDate,
                         ::testing::Values(CompactCase{"2024-12-19", "20241219"}, CompactCase{"20241219", "20241219"},
                                           CompactCase{"2024/12/19", "20241219"}, CompactCase{"19/12/2024", "20241219"},
                                           CompactCase{"12/19/2024", "20241219"}, CompactCase{"05/04/2024", "20240405"},
                                           CompactCase{"5/4/2024", "20240405"}, CompactCase{"12/13", ""},
                                           CompactCase{"2024/13/01", ""}, CompactCase{"1899/12/31", ""},
                                           CompactCase{"2024-02-30", ""}, CompactCase{"2024-ab-01", ""}));

// Price files are accepted only below the snapshot's directory, whether the index names them by an
// absolute path or climbs out with "..".
TEST(SnapshotHistVol, PriceFilesStayUnderTheSnapshotDirectory) {
    Folder outside("histout");
    // The file exists and holds good rows, so a refusal can come only from its location and not
    // from a missing file or bad content.
    outside.write("secret.csv", alternatingCsv("X", 31));
    Folder f("histin");
    Json doc = histSnapshot("20241231");
    doc["price_data_index"]["EQ"]["hist_file"] = outside.file("secret.csv");
    // Both folders lie side by side in the temporary directory, so one step up and down again
    // reaches the other one.
    doc["price_data_index"]["UP"] = {{"hist_file", "../" + fs::path(outside.path()).filename().string() + "/secret.csv"}};
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", doc.dump())));
    std::string message;
    for (const char* product : {"EQ", "UP"}) {
        EXPECT_FALSE(store.getHistVolFromPriceData(product, "X", Date(), 21, "", "", 252.0, &message));
        EXPECT_EQ(message.rfind("HistVol: price file outside the data directory: ", 0), 0u) << message;
    }
}

// By default a request uses no price dated after it; the optional window mode instead falls
// forward to the first rows on file.
TEST(ManagerHistVol, FirstAvailableWindowAndSlashJoin) {
    Folder f("histmgr");
    // 200 daily rows from 2025-02-01; the request is dated 2025-01-02, before all of them.
    std::string csv = "instrument_code,valuation_date,price\n";
    Date day("2025-02-01");
    for (int i = 0; i < 200; ++i) {
        csv += "X," + day.ToISOString() + "," + std::to_string(100.0 + (i % 2 ? 1.0 : -1.0)) + "\n";
        day = Date(day.SerialNumber() + 1);
    }
    f.write("prices/eq.csv", csv);
    // The manager is given a root directory instead of a file, so the snapshot's name carries the
    // date that the requests below ask for.
    f.write("KEZ_MARKET_DATA_20250102.json", histSnapshot("20250102").dump());
    kez::RawMarketDataManager manager(f.path());
    std::string message, effective;
    // All 200 lines match the instrument but none is dated by 2025-01-02. The message gives both
    // counts, which tells a wrong code from a wrong date.
    EXPECT_FALSE(manager.getHistVolFromPriceData("EQ", "X", Date("2025-01-02"), 20, "", "", 252.0, &message));
    EXPECT_EQ(message.rfind("HistVol: no price rows after date filter (refYmd=20250102, instMatchLines=200, rows=0 file=", 0), 0u)
        << message;
    // The blanks around the mode word are deliberate: they must not stop it from being recognised.
    const auto vols = manager.getHistVolFromPriceData("EQ", "X", Date("2025-01-02"), 20, "", "", 252.0, &message,
                                                      "  use_first_available_window ", &effective);
    ASSERT_TRUE(vols) << message;
    // Twenty daily rows from 2025-02-01 end on 2025-02-20, and that last day is reported as the
    // effective date, so the caller can see it differs from the one asked for.
    EXPECT_EQ(effective, "20250220");
    EXPECT_EQ(vols->Dates().size(), 20u);
    EXPECT_EQ(vols->Dates().back(), Date("2025-02-20"));
    EXPECT_NE(message.find("rows_total=200"), std::string::npos) << message;
    // The scan found the file under the root joined with "/".
    EXPECT_NE(message.find(f.path() + "/prices/eq.csv"), std::string::npos) << message;
}

// --- Concurrency --------------------------------------------------------------------------------

// Eight threads read curves while one patches: every read sees one whole snapshot (a curve of one of
// the patched rates, never a torn one), and the counts add up.
TEST(SnapshotStoreThreads, GettersAgainstOnePatcher) {
    // The folder and the store are declared before the threads start and outlive the join, which
    // the reference captures below depend on.
    Folder f("threads");
    Json doc = {{"YieldCurve", Json::array()}};
    for (int i = 0; i < 10; ++i) doc["YieldCurve"].push_back(flatEntry("C" + std::to_string(i), 0.01));
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", doc.dump())));
    constexpr int kPatches = 60;
    constexpr int kReadsPerThread = 300;
    // Eight threads write these counters, so they have to be atomic.
    std::atomic<int> reads{0}, bad{0};
    std::vector<std::thread> readers;
    // The thread number is captured by value, because the loop goes on changing it while earlier
    // threads already run. It also offsets the curve each thread starts with, which spreads the
    // reads over the ten ids.
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; i < kReadsPerThread; ++i) {
                const auto curve = store.getYieldCurve("C" + std::to_string((t + i) % 10));
                // No patch removes a curve, so a missing one is an error. It is left out of the
                // read count, which then also falls short of the total checked at the end.
                if (!curve) {
                    ++bad;
                    continue;
                }
                const double df = curve->DiscountFactor(Date("2025-07-02"));
                // The rate is 0.01 + k/1000 for some patch k.
                const double rate = (1.0 / df - 1.0) * 365.0 / 181.0;
                const double k = (rate - 0.01) * 1000.0;
                // The value k must be whole, up to rounding, and lie between 0, the file as
                // loaded, and 60, the last patch; anything else is a rate that was never
                // published.
                if (std::fabs(k - std::round(k)) > 1e-6 || k < -1e-9 || k > kPatches + 1e-9) ++bad;
                ++reads;
            }
        });
    for (int k = 1; k <= kPatches; ++k) {
        Json patch = {{"YieldCurve", Json::array()}};
        for (int i = 0; i < 10; ++i) patch["YieldCurve"].push_back(flatEntry("C" + std::to_string(i), 0.01 + k / 1000.0));
        ASSERT_TRUE(store.applyUpdate(patch)) << store.lastError();
        // This thread is the only one that patches, so the impact read here belongs to the patch
        // just applied.
        ASSERT_EQ(store.lastUpdateImpact().updated.size(), 10u);
    }
    // The counters are final only once all readers have ended.
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(reads.load(), 8 * kReadsPerThread);
    EXPECT_EQ(bad.load(), 0);
    const auto last = store.getYieldCurve("C3");
    ASSERT_TRUE(last);
    // After the 60th patch the rate is 0.01 + 0.060 = 0.07, so no later state can have been lost
    // or overwritten by an older one.
    EXPECT_NEAR(last->DiscountFactor(Date("2025-07-02")), flatDf(0.01 + kPatches / 1000.0), 1e-12);
}

// --- Mutation fuzz --------------------------------------------------------------------------------

int fuzzCount(const char* name, int fallback) {
    // An environment variable can lengthen a run without a rebuild. Text that is not a number
    // counts as 0, and the tests below then fail, since they require some mutated inputs to have
    // been seen.
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

// Applies one to four random edits to its own copy of the text. The generator comes in by
// reference, so successive calls continue one sequence; the standard fixes the output of mt19937,
// so a seed gives the same inputs on each run.
std::string mutate(std::string text, std::mt19937& rng) {
    // Characters that matter to JSON and CSV: brackets, quotes, digits, signs, the letters of
    // true, false and null, and the bytes of a byte-order mark. They reach deeper into the readers
    // than arbitrary bytes would. The index below leaves out the closing zero byte.
    static const char kBytes[] = "{}[]\",:0123456789.-eEnultrfas \\\n\xEF\xBB\xBF";
    const int edits = 1 + static_cast<int>(rng() % 4);
    // An edit can empty the text, and taking a remainder by its size would then divide by zero, so
    // the loop stops there.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 4) {
        case 0: text.erase(at, 1 + rng() % 8); break;
        case 1: text.insert(at, 1, kBytes[rng() % (sizeof kBytes - 1)]); break;
        case 2: text[at] = kBytes[rng() % (sizeof kBytes - 1)]; break;
        // Cuts the text off at a random place, as an interrupted write would.
        default: text = text.substr(0, at); break;
        }
    }
    return text;
}

TEST(SnapshotStoreFuzz, RejectedSnapshotsAndPatchesChangeNothing) {
    const int count = fuzzCount("KEZ_SNAPSHOT_FUZZ_COUNT", 200);
    Folder f("fuzz");
    Json base = {{"YieldCurve", {flatEntry("Y", 0.03), flatEntry("Z", 0.02)}},
                 {"CreditCurve", {{{"curve_id", "C"}, {"discount_curve", "Y"}}}},
                 {"valuation_date", "20250102"}};
    const std::string good = f.write("good.json", base.dump());
    const std::string baseText = base.dump();
    const std::string patchText = Json{{"YieldCurve", {flatEntry("Y", 0.05)}}, {"version", 3}}.dump();
    std::mt19937 rng(20250102);
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(good));
    int rejected = 0;
    for (int i = 0; i < count; ++i) {
        const Json before = store.document();
        const auto ids = store.lastPatchCurveIds();
        // Even rounds load a mutated snapshot file and odd rounds apply a mutated patch, so both
        // routes share one store and its history.
        const bool patch = i % 2 == 1;
        const std::string text = mutate(patch ? patchText : baseText, rng);
        const bool ok = patch ? store.applyUpdateFromJsonString(text) : store.loadFromFile(f.write("m.json", text));
        // A mutation may well leave valid input, for instance when it changes a digit in a rate,
        // so acceptance is not a failure.
        if (ok) {
            EXPECT_EQ(store.lastError(), "");
            // An accepted load has replaced the snapshot, so the good file is put back at once.
            // Accepted patches may pile up, and are reset only in rounds 1, 11, 21 and so on,
            // which lets later inputs meet documents that have been patched several times.
            if (!patch || i % 10 == 1) {
                ASSERT_TRUE(store.loadFromFile(good));
            }
            continue;
        }
        ++rejected;
        EXPECT_FALSE(store.lastError().empty());
        // Stops at the first difference and prints the mutated text, which is what is needed to
        // repeat the case.
        ASSERT_EQ(store.document(), before) << text;
        ASSERT_EQ(store.lastPatchCurveIds(), ids);
        ASSERT_TRUE(store.isLoaded());
        (void)store.getYieldCurve("Y");
    }
    // Guards the test itself: with 200 rounds, more than 50 must be refused, or the checks on
    // rejection have hardly run.
    EXPECT_GT(rejected, count / 4);
}

TEST(SnapshotStoreFuzz, MutatedPriceFilesNeverCrash) {
    const int count = fuzzCount("KEZ_SNAPSHOT_CSV_FUZZ_COUNT", 100);
    Folder f("csvfuzz");
    MarketDataSnapshotStore store;
    ASSERT_TRUE(store.loadFromFile(f.write("snap.json", histSnapshot("20241231").dump())));
    // The base text already holds a bad date and a bad price, so the paths that skip rows are in
    // use even before a mutation hits.
    const std::string csv = alternatingCsv("X", 31, "X,n/a,1\nX,2024-12-05,inf\n");
    std::mt19937 rng(31);
    int built = 0;
    for (int i = 0; i < count; ++i) {
        // Overwrites the one file the index names; the store picks it up at the next request
        // without a reload.
        f.write("prices/eq.csv", mutate(csv, rng));
        std::string message;
        const auto vols = store.getHistVolFromPriceData("EQ", "X", Date(), 21, "", "", 252.0, &message);
        if (vols) {
            ++built;
            // Whatever rows survive the mutation, a volatility that is returned has to be a finite
            // number; otherwise the request must fail with a message starting with "HistVol".
            EXPECT_TRUE(std::isfinite(vols->GetVol(Date("2024-12-31"))));
        } else {
            EXPECT_EQ(message.rfind("HistVol", 0), 0u) << message;
        }
    }
    // At least one mutated file must still give a result, or the finite check above never ran.
    EXPECT_GT(built, 0);
}

} // namespace

} // namespace snapshot_store_test
} // namespace
