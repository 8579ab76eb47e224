/*
 * Writes small market-data day files into a temporary directory, runs the store's load over a date
 * range, and checks the deltas, counters, messages and anomaly lines it leaves behind. DayDir owns
 * the directory and storeAt points a store and its log into it, so input and output are deleted
 * together. Other tests leave out load and give JSON snapshots straight to compareSnapshots, or
 * call writeAnomaly alone. Files and price histories have to be in place before the call that
 * reads them. The holiday table is shared by the whole process, and one test empties it on
 * purpose.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/PriceHistory.hpp"
#include "kez/time/HolidayTable.hpp"

namespace {
namespace historical_store_test {

namespace fs = std::filesystem;
using nlohmann::json;
using kez::HistoricalRiskFactorStore;

// The path depends only on the name, so each test needs a name of its own: a second DayDir with
// the same name wipes the first one's files. Pass it by reference, because the destructor of a
// copy would delete the directory while the original is still in use.
struct DayDir {
    fs::path path;
    explicit DayDir(const std::string& name) : path(fs::temp_directory_path() / ("kez_history_" + name)) {
        // Clears what an aborted earlier run may have left; a stale day file would add a date to
        // the series and shift the pairs.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~DayDir() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // "2024-01-02" -> KEZ_MARKET_DATA_20240102.json (or the name given).
    void day(const std::string& date, const json& document, std::string name = "") const {
        // A json object holds a key only once and dumps as well-formed text, so broken or
        // duplicate-key documents have to go through raw instead.
        raw(date, document.dump(), std::move(name));
    }
    void raw(const std::string& date, const std::string& text, std::string name = "") const {
        // The date is cut by position: characters 0-3, 5-6 and 8-9, so it must be laid out as
        // YYYY-MM-DD. When a name is given the date is not used at all.
        if (name.empty())
            name = "KEZ_MARKET_DATA_" + date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + ".json";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a load can read it. Writing to a name that exists replaces its content.
        std::ofstream(path / name, std::ios::binary) << text;
    }
    // A log that does not exist gives an empty list, not an error, so callers check the size
    // before they index.
    std::vector<json> anomalies(const fs::path& log) const {
        std::vector<json> lines;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) lines.push_back(json::parse(line));  // every line must parse
        return lines;
    }
};

// Tenors and rates belong together by index, and nothing here checks that the two lists have the
// same length. The reference date may be empty.
json rateCurve(const std::string& id, const std::vector<std::string>& tenors, const std::vector<double>& rates,
               const std::string& reference) {
    return {{"curve_id", id}, {"Tenors", tenors}, {"ZeroRates", rates}, {"referenceDate", reference}};
}

// Everything not set here keeps the store's default, which the tests rely on: the CNY calendar,
// forward filling and the coverage minimum. The store holds only path text, so the DayDir must
// stay alive while the store is used.
HistoricalRiskFactorStore storeAt(const DayDir& dir) {
    HistoricalRiskFactorStore store;
    store.root_dir = dir.path.string();
    store.anomaly_log_path = (dir.path / "anomalies.jsonl").string();
    return store;
}

// Business days 2024-01-02..05 and 08 with a Saturday file between; the 5Y rate jumps by 0.06
// between the first and the third date.
TEST(HistoricalRiskFactorStore, HorizonTwoOverAWeek) {
    DayDir dir("week");
    const std::vector<std::string> wide = {"1Y", "2Y", "5Y", "10Y"};
    // This day has a 3Y and no 10Y, so 5Y sits at index 3 here and at index 2 in the later files.
    // Only matching by label gives 0.081 - 0.021 = 0.06 for it; matching by position would compare
    // 0.081 with the 3Y rate.
    dir.day("2024-01-02", {{"YieldCurve", {rateCurve("CNY_SWAP", {"1Y", "2Y", "3Y", "5Y"}, {0.01, 0.015, 0.018, 0.021},
                                                     "2024-01-02")}}});
    dir.day("2024-01-03", {{"YieldCurve", {rateCurve("CNY_SWAP", wide, {0.01, 0.015, 0.05, 0.03}, "2024-01-03")}}});
    dir.day("2024-01-04", {{"YieldCurve", {rateCurve("CNY_SWAP", wide, {0.01, 0.015, 0.081, 0.03}, "2024-01-04")}}});
    dir.day("2024-01-05", {{"YieldCurve", {rateCurve("CNY_SWAP", wide, {0.01, 0.015, 0.081, 0.03}, "2024-01-05")}}});
    // The rates of 9 are deliberately absurd: if the Saturday slipped through the filter, its
    // pairs would show up as huge changes.
    dir.day("2024-01-06", {{"YieldCurve", {rateCurve("CNY_SWAP", wide, {9, 9, 9, 9}, "2024-01-06")}}});
    dir.day("2024-01-08", {{"YieldCurve", {rateCurve("CNY_SWAP", wide, {0.01, 0.015, 0.081, 0.03}, "2024-01-08")}}});
    HistoricalRiskFactorStore store = storeAt(dir);
    ASSERT_TRUE(store.load("2024-01-02", "2024-01-08", 2));
    ASSERT_FALSE(store.messages.empty());
    EXPECT_EQ(store.messages.front(), "Filtered non-business days by calendar CNY: removed=1");
    // Five business days remain after the Saturday is dropped, and a horizon of 2 leaves 5 - 2 = 3
    // pairs.
    EXPECT_EQ(store.expected_returns, 3);
    ASSERT_EQ(store.deltas.size(), 3u);
    // The horizon counts dates left in the series, not calendar days: two steps back from Monday
    // the 8th is Thursday the 4th.
    const std::pair<const char*, const char*> pairs[] = {
        {"2024-01-04", "2024-01-02"}, {"2024-01-05", "2024-01-03"}, {"2024-01-08", "2024-01-04"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(store.deltas[i].current_date, pairs[i].first);
        EXPECT_EQ(store.deltas[i].previous_date, pairs[i].second);
    }
    // Three of the four tenors (1Y, 2Y, 5Y) exist on both dates, hence a coverage of 0.75 and
    // three points. The unmatched 3Y and 10Y yield no point.
    const kez::CurveDelta& first = store.deltas[0].rate_curves.at(0);
    EXPECT_TRUE(first.valid);
    EXPECT_DOUBLE_EQ(first.coverage, 0.75);
    ASSERT_EQ(first.points.size(), 3u);
    EXPECT_EQ(first.points[2].label, "5Y");
    EXPECT_NEAR(first.points[2].change, 0.06, 1e-15);
    EXPECT_EQ(store.pairs_processed, 3);
    EXPECT_EQ(store.curves_compared, 3);
    const auto lines = dir.anomalies(store.anomaly_log_path);
    // Only the first pair is logged. The second pair moves 5Y by 0.081 - 0.05 = 0.031, which is
    // not treated as an anomaly, and the third does not move at all.
    ASSERT_EQ(lines.size(), 1u);
    // The line is read again as plain text because a parsed json object sorts its keys; only the
    // raw text can pin the member order and the way the number is printed.
    std::ifstream in(store.anomaly_log_path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, R"({"date":"2024-01-04","curve_id":"CNY_SWAP","reason":"yield_delta_anomaly[5Y]","value":0.06})");
}

// The anomaly log is appended to where the caller names it, but never through a link planted under
// that name, nor into a FIFO (which would block the load).
TEST(HistoricalRiskFactorStore, AnomalyLogRefusesALinkOrAFifoUnderItsName) {
    DayDir dir("anomaly_link");
    std::ofstream(dir.path / "outside.jsonl") << "keep\n";
    fs::create_symlink(dir.path / "outside.jsonl", dir.path / "anomalies.jsonl");
    HistoricalRiskFactorStore store = storeAt(dir);
    // The store must neither write through the link nor replace it: the target keeps its single
    // line and the link is still a link afterwards.
    store.writeAnomaly("2024-01-04", "C", "r", 0.5);
    std::ifstream outside(dir.path / "outside.jsonl");
    std::string text((std::istreambuf_iterator<char>(outside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep\n");
    EXPECT_TRUE(fs::is_symlink(dir.path / "anomalies.jsonl"));
    // Opening a FIFO for writing normally waits for a reader, and there is none here. A regression
    // would therefore show as a hanging test, and the return of the next writeAnomaly call is
    // itself the check.
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    store.anomaly_log_path = (dir.path / "fifo").string();
    store.writeAnomaly("2024-01-04", "C", "r", 0.5);
    // A plain name is appended to.
    store.anomaly_log_path = (dir.path / "plain.jsonl").string();
    store.writeAnomaly("2024-01-04", "C", "r", 0.5);
    // The second call must extend the file; if each call truncated it, only one line would be
    // left.
    store.writeAnomaly("2024-01-05", "C", "r", 0.25);
    EXPECT_EQ(dir.anomalies(store.anomaly_log_path).size(), 2u);
}

// A horizon below 1 once read before the first date (negative) or reported success with nothing
// compared (0); both are refused now, and the previous results stay.
TEST(HistoricalRiskFactorStore, HorizonBelowOneIsRefused) {
    DayDir dir("horizon");
    for (const char* d : {"2024-01-02", "2024-01-03", "2024-01-04"})
        dir.day(d, {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.01}, d)}}});
    HistoricalRiskFactorStore store = storeAt(dir);
    ASSERT_TRUE(store.load("2024-01-01", "2024-01-31", 1));
    ASSERT_EQ(store.deltas.size(), 2u);
    for (int horizon : {0, -1, -5}) {
        // The try block lets the message be compared as well as the type. If load returns
        // normally, ADD_FAILURE marks the test as failed but the loop goes on to the next horizon.
        try {
            store.load("2024-01-01", "2024-01-31", horizon);
            ADD_FAILURE() << "horizon " << horizon << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "horizon must be at least 1");
        }
        // Three dates at horizon 1 gave two deltas in the first load. They must survive the
        // refusal, so the horizon has to be checked before load resets any result.
        EXPECT_EQ(store.deltas.size(), 2u);
        EXPECT_EQ(store.pairs_processed, 2);
    }
}

// The calendar filter once used whatever holiday tables the process happened to hold: with none
// loaded, 1 May 2024 (a Wednesday, a CNY holiday) stayed in the series.
TEST(HistoricalRiskFactorStore, HolidayTablesAreLoadedBeforeTheFilter) {
    DayDir dir("holidays");
    for (const char* d : {"2024-04-30", "2024-05-01", "2024-05-06"})
        dir.day(d, {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.01}, d)}}});
    // Emptying the process-wide table removes whatever earlier tests loaded, so the result does
    // not depend on test order and load has to fetch the holidays itself.
    kez::HolidayTable::instance().clear();
    HistoricalRiskFactorStore store = storeAt(dir);
    ASSERT_TRUE(store.load("2024-01-01", "2024-12-31", 1));
    // With 1 May removed, 30 April and 6 May become neighbours, so one pair remains of the three
    // files.
    ASSERT_EQ(store.deltas.size(), 1u);
    EXPECT_EQ(store.deltas[0].previous_date, "2024-04-30");
    EXPECT_EQ(store.deltas[0].current_date, "2024-05-06");
    EXPECT_EQ(store.messages.at(0), "Filtered non-business days by calendar CNY: removed=1");

    // For an unknown centre the load still succeeds. 1 May now stays, giving three dates and two
    // deltas, and the single message shows that the list starts afresh with each load.
    store.calendar_code = "XQQ";
    ASSERT_TRUE(store.load("2024-01-01", "2024-12-31", 1));
    EXPECT_EQ(store.deltas.size(), 2u);
    ASSERT_EQ(store.messages.size(), 1u);
    EXPECT_EQ(store.messages[0], "Calendar centre XQQ not found in the holiday file: only weekends are removed");
}

// Files listed under an upper-case extension or a suffixed name were opened under the canonical
// name, which does not exist on a case-sensitive file system.
TEST(HistoricalRiskFactorStore, FilesAreOpenedByTheListedName) {
    DayDir dir("names");
    dir.day("2024-01-02", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.01}, "")}}}, "KEZ_MARKET_DATA_20240102.JSON");
    dir.day("2024-01-03", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.02}, "")}}}, "KEZ_MARKET_DATA_20240103_v2.json");
    dir.day("2024-01-04", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.04}, "")}}});
    // A lower-case prefix and a .txt extension are not listed as day files, unlike the upper-case
    // extension and the suffix above. They are passed over without a message, so three dates and
    // two deltas remain.
    dir.day("2024-01-05", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.05}, "")}}}, "kez_market_data_20240105.json");
    dir.day("2024-01-05", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.05}, "")}}}, "KEZ_MARKET_DATA_20240105.txt");
    HistoricalRiskFactorStore store = storeAt(dir);
    ASSERT_TRUE(store.load("2024-01-02", "2024-01-05", 1));
    // The streamed front() is evaluated only if the expectation fails, which means the list has an
    // element; on success it never touches the empty vector.
    EXPECT_TRUE(store.messages.empty()) << store.messages.front();
    ASSERT_EQ(store.deltas.size(), 2u);
    EXPECT_NEAR(store.deltas[0].rate_curves.at(0).points.at(0).change, 0.01, 1e-15);
    EXPECT_NEAR(store.deltas[1].rate_curves.at(0).points.at(0).change, 0.02, 1e-15);
}

// strtod reads "nan": the NaN ratio reached the deltas and "value":nan broke the anomaly line.
TEST(HistoricalRiskFactorStore, NonFinitePricesLeaveNoRatioAndLinesParse) {
    DayDir dir("nanprices");
    // Empty objects put the two dates into the series without any curve, so the deltas carry price
    // returns alone.
    for (const char* d : {"2024-01-02", "2024-01-03"}) dir.day(d, json::object());
    const fs::path csv = dir.path / "EQUITY_SPOT_PRICES_HIST.csv";
    // The last id holds a byte that is not valid UTF-8 and a quote. Written unchanged into the
    // log, either would make the line unparseable. The close of 1e308 gives a ratio that is
    // extreme but still finite.
    std::ofstream(csv) << "code,date,price\nA,2024-01-02,10\nA,2024-01-03,nan\nB,2024-01-02,1\nB,2024-01-03,100\n"
                          "C,2024-01-02,1\nC,2024-01-03,1e308\n\xff\"q,2024-01-02,1\n\xff\"q,2024-01-03,50\n";
    HistoricalRiskFactorStore store = storeAt(dir);
    // The prices must be read into the store before load, since load turns them into returns for
    // each date pair.
    kez::valuation::readPriceHistoryFile(store, csv.string(), "EQUITYSPOT", "2000-01-01", "2024-12-31");
    ASSERT_TRUE(store.load("2024-01-02", "2024-01-03", 1));
    // A's unreadable close of the later day is a day without a price: the earlier close carries over
    // (a ratio of 1, the fill named), as a day file's missing curve does.
    const auto& returns = store.deltas.at(0).spot_returns;
    ASSERT_EQ(returns.size(), 4u);
    EXPECT_EQ(returns[0].id, "A");
    EXPECT_EQ(returns[0].ratio, 1.0);
    EXPECT_EQ(store.deltas[0].filled_prices, std::vector<std::string>{"A on 2024-01-03 from 2024-01-02"});
    EXPECT_EQ(returns[1].id, "B");
    EXPECT_EQ(returns[2].id, "C");
    // The ratios 100, 1e308 and 50 count as anomalies; A's carried-over ratio of 1 does not.
    EXPECT_EQ(store.spot_anomalies, 3);
    EXPECT_EQ(store.non_finite_prices, 1);
    EXPECT_EQ(store.messages.back(), "non-finite prices skipped: 1 in " + csv.string());
    const auto lines = dir.anomalies(store.anomaly_log_path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["curve_id"], "B");
    EXPECT_DOUBLE_EQ(lines[0]["value"].get<double>(), 100.0);
    EXPECT_DOUBLE_EQ(lines[1]["value"].get<double>(), 1e308);
}

// Two kinds of failure are told apart. A file that cannot be read drops its date, so the
// neighbours pair up across it: 2 January with 10 January. A file that parses but holds a bad
// curve keeps its date, and so spoils both pairs it belongs to.
TEST(HistoricalRiskFactorStore, BadDayFilesAndPairsAreReportedAndSkipped) {
    DayDir dir("baddays");
    const json good = {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.01}, "")}}};
    // The brackets balance, so the text is well-formed JSON and only its nesting depth can be the
    // reason for refusal.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::pair<const char*, std::string> bad[] = {
        {"2024-01-03", good.dump().substr(0, 20)},                 // truncated
        {"2024-01-04", "[1,2,3]"},                                 // not an object
        {"2024-01-05", R"({"YieldCurve":[],"YieldCurve":[]})"},    // duplicate key
        {"2024-01-08", "{\"x\":" + deep + "}"},                    // too deep
        {"2024-01-09", "not json"}};
    dir.day("2024-01-02", good);
    for (const auto& [date, text] : bad) dir.raw(date, text);
    dir.day("2024-01-10", good);
    dir.day("2024-01-11", {{"YieldCurve", {{{"curve_id", 7}}}}});                     // non-text id
    dir.day("2024-01-12", {{"YieldCurve", {{{"curve_id", "C"}, {"Tenors", {1}}, {"ZeroRates", {0.1}}}}}});
    dir.day("2024-01-15", good);
    // Sparse: the size alone refuses it.
    dir.raw("2024-01-16", "");
    fs::resize_file(dir.path / "KEZ_MARKET_DATA_20240116.json", (512ull << 20) + 1);
    dir.day("2024-01-17", {{"YieldCurve", {rateCurve("C", {"1Y"}, {0.02}, "")}}});
    HistoricalRiskFactorStore store = storeAt(dir);
    // Filling reports messages of its own, and the message list below is compared as a whole.
    store.forward_fill = false;
    ASSERT_TRUE(store.load("2024-01-01", "2024-01-31", 1));
    std::vector<std::string> prefixes;
    // Only the part before the first colon is compared, which leaves the parser's wording out of
    // the test. A message without a colon is kept whole, because substr accepts npos as a length.
    for (const std::string& m : store.messages) prefixes.push_back(m.substr(0, m.find(':')));
    EXPECT_EQ(prefixes, (std::vector<std::string>{
                            "Failed to load historical snapshot 2024-01-03", "Failed to load historical snapshot 2024-01-04",
                            "Failed to load historical snapshot 2024-01-05", "Failed to load historical snapshot 2024-01-08",
                            "Failed to load historical snapshot 2024-01-09", "Failed to load historical snapshot 2024-01-16",
                            // The non-text id fails while indexing the earlier date of the next pair too.
                            "Failed to process pair (2024-01-10, 2024-01-11)", "Failed to process pair (2024-01-11, 2024-01-12)",
                            "Failed to process pair (2024-01-12, 2024-01-15)"}))
        << ::testing::PrintToString(store.messages);
    EXPECT_NE(store.messages[2].find("duplicate object key \"YieldCurve\""), std::string::npos);
    // Counted from the listed dates before any file fails: 12 - 1 = 11. Six dates survive reading,
    // making five pairs, of which three fail and two give deltas.
    EXPECT_EQ(store.expected_returns, 11);  // twelve listed dates
    ASSERT_EQ(store.deltas.size(), 2u);  // (01-02, 01-10) and (01-15, 01-17)
    EXPECT_EQ(store.deltas[0].previous_date, "2024-01-02");
    EXPECT_EQ(store.deltas[1].current_date, "2024-01-17");
}

// A fill becomes the source for the next one. B is quoted only on the 2nd, yet the 4th is filled
// from the 3rd with an age of 1 day, not 2. The limit therefore applies to each gap between files,
// not to the time since the last real quote.
TEST(HistoricalRiskFactorStore, ForwardFillBridgesShortGapsOnly) {
    DayDir dir("fill");
    const json a = rateCurve("A", {"1Y"}, {0.01}, ""), b = rateCurve("B", {"1Y"}, {0.02}, "");
    dir.day("2024-01-02", {{"YieldCurve", {a, b}}});
    dir.day("2024-01-03", {{"YieldCurve", {a}}});
    dir.day("2024-01-04", {{"YieldCurve", {a}}});
    dir.day("2024-01-12", {{"YieldCurve", {a}}});  // 8 days after the last fill of B
    HistoricalRiskFactorStore store = storeAt(dir);
    store.filter_by_calendar = false;
    ASSERT_TRUE(store.load("2024-01-01", "2024-01-31", 1));
    EXPECT_EQ(store.curves_filled, 2);
    EXPECT_EQ(store.dates_filled, 2);
    EXPECT_EQ(store.messages, (std::vector<std::string>{
                                  "Forward-filled missing YieldCurve/B for 2024-01-03 from 2024-01-02 (stale_days=1)",
                                  "Forward-filled missing YieldCurve/B for 2024-01-04 from 2024-01-03 (stale_days=1)"}));
    ASSERT_EQ(store.deltas.size(), 3u);
    EXPECT_EQ(store.deltas[0].rate_curves.size(), 2u);
    // The filled curve is a copy of the previous day's, so it compares as valid with a change of
    // zero.
    EXPECT_DOUBLE_EQ(store.deltas[0].rate_curves[1].points.at(0).change, 0.0);
    // B is missing on the 12th and too old to fill, so the last pair compares A alone and B leaves
    // no empty record.
    EXPECT_EQ(store.deltas[2].rate_curves.size(), 1u);
    // A negative limit turns the age check off, so the 8-day gap is bridged as well and the fills
    // rise from 2 to 3.
    store.max_stale_days = -1;
    ASSERT_TRUE(store.load("2024-01-01", "2024-01-31", 1));
    EXPECT_EQ(store.curves_filled, 3);
    EXPECT_EQ(store.messages.back(), "Forward-filled missing YieldCurve/B for 2024-01-12 from 2024-01-04 (stale_days=8)");
}

TEST(HistoricalRiskFactorStore, SectionRules) {
    HistoricalRiskFactorStore store;
    store.anomaly_log_path.clear();
    // Times labels, calibration-set arrays, swap curves reported as yield curves.
    const json previous = {
        {"SwapCurve", {{{"curve_id", "S"}, {"Times", {0.25, 1, 2.5, true}}, {"Yields", {0.01, 0.02, 0.03}}}}},
        {"BondCurve",
         {{{"curve_id", "B"},
           {"CalibrationSet", {{"VanillaSwapCurveData", {{"Tenors", {"1Y", "2Y"}}, {"Yields", {0.01, 0.02}}}}}}}}},
        {"CreditCurve", {{{"curve_id", "K"}, {"Tenors", {"1Y", "5Y"}}, {"Spreads", {100, 200}}}}},
        {"ForwardCurve", {{{"curve_id", "F"}, {"ExpiryDates", {"2024-03", "2024-06"}}, {"Prices", {0, 50}}}}},
        {"FXVolSurface",
         {{{"curve_id", "V"}, {"Tenors", {"1M", "3M"}}, {"DeltaStrings", {"25P", "ATM"}},
           {"Volatilities", {{0.1, 0.2}, {0.3, 0.4}}}}}},
        {"FXForwardPointsCurve",
         {{{"curve_id", "P1"}, {"Pair", "eur/usd"}, {"FXSpotRate", 1.0}},
          {{"curve_id", "P2"}, {"CurrencyPair", "USDCNY"}, {"FXSpotRate", 1.0}},
          {{"curve_id", "P3"}, {"Pair", "GBPUSD"}, {"FXSpotRate", 0}}}}};
    const json current = {
        {"SwapCurve", {{{"curve_id", "S"}, {"Times", {"0.25", 1.0, 2.5}}, {"ZeroRates", {0.02, 0.02, 0.03}}}}},
        {"BondCurve",
         {{{"curve_id", "B"},
           {"CalibrationSet", {{"VanillaSwapCurveData", {{"Tenors", {"1Y", "2Y"}}, {"Yields", {0.02, 0.02}}}}}}}}},
        {"CreditCurve", {{{"curve_id", "K"}, {"Tenors", {"1Y", "5Y"}}, {"Spreads", {2100, 2199}}}}},
        {"ForwardCurve", {{{"curve_id", "F"}, {"ExpiryDates", {"2024-03", "2024-06"}}, {"UnderlyingRates", {7, 60}}}}},
        {"FXVolSurface",
         {{{"curve_id", "V"}, {"Tenors", {"3M", "6M"}}, {"DeltaStrings", {"ATM", "25C"}},
           {"Volatilities", {{0.45, 0.5}, {0.1, 0.1}}}}}},
        {"FXForwardPointsCurve",
         {{{"curve_id", "P1"}, {"Pair", "eur/usd"}, {"FXSpotRate", 1.1}},
          {{"curve_id", "P2"}, {"CurrencyPair", "USDCNY"}, {"FXSpotRate", 6.0}},
          {{"curve_id", "P3"}, {"Pair", "GBPUSD"}, {"FXSpotRate", 1.2}}}}};
    const kez::RiskFactorDelta delta = store.compareSnapshots(current, previous, "2024-01-03", "2024-01-02");
    ASSERT_EQ(delta.rate_curves.size(), 2u);
    EXPECT_EQ(delta.rate_curves[0].type, "YieldCurve");
    // Numeric labels are turned into short text before matching, so 1 meets 1.0 as "1" and the
    // number 0.25 meets the string "0.25". The entry without a rate gives no point.
    ASSERT_EQ(delta.rate_curves[0].points.size(), 3u);
    EXPECT_EQ(delta.rate_curves[0].points[0].label, "0.25");
    EXPECT_EQ(delta.rate_curves[0].points[1].label, "1");
    EXPECT_EQ(delta.rate_curves[0].points[2].label, "2.5");
    EXPECT_NEAR(delta.rate_curves[0].points[0].change, 0.01, 1e-15);
    EXPECT_NEAR(delta.rate_curves[1].points[0].change, 0.01, 1e-15);
    ASSERT_EQ(delta.credit_curves.at(0).points.size(), 2u);
    ASSERT_EQ(delta.forward_curves.at(0).points.size(), 2u);
    // A previous price of 0 allows no division, so the ratio falls back to 1.0, meaning no move,
    // even though the price went from 0 to 7.
    EXPECT_DOUBLE_EQ(delta.forward_curves[0].points[0].change, 1.0);  // previous price 0
    EXPECT_DOUBLE_EQ(delta.forward_curves[0].points[1].change, 60.0 / 50.0);
    const kez::CurveDelta& vol = delta.fx_vol_surfaces.at(0);
    // One of two tenors is shared, and one of two deltas, giving 0.5; counting cells would give 1
    // of 4. The shared cell is row 0, column 0 now and row 1, column 1 before, hence 0.45 - 0.4.
    EXPECT_DOUBLE_EQ(vol.coverage, 0.5);
    ASSERT_EQ(vol.vol_points.size(), 1u);  // 3M row, ATM column only
    EXPECT_EQ(vol.vol_points[0].tenor, "3M");
    EXPECT_EQ(vol.vol_points[0].delta_label, "ATM");
    EXPECT_NEAR(vol.vol_points[0].change, 0.45 - 0.4, 1e-15);
    // P3 has a previous spot of 0 and gets no record at all. P2's ratio of 6 is kept but marked
    // invalid, so a reader of this list has to check the flag.
    ASSERT_EQ(delta.fx_spot_returns.size(), 2u);
    EXPECT_EQ(delta.fx_spot_returns[0].id, "EURUSD");
    EXPECT_NEAR(delta.fx_spot_returns[0].ratio, 1.1, 1e-15);
    EXPECT_TRUE(delta.fx_spot_returns[0].valid);
    EXPECT_EQ(delta.fx_spot_returns[1].id, "USDCNY");
    EXPECT_FALSE(delta.fx_spot_returns[1].valid);
    // Two rate curves, one credit, one forward and one volatility surface make five; FX spot
    // returns are not counted as curves.
    EXPECT_EQ(delta.valid_curves, 5);

    // Coverage below the minimum: rejected, no points.
    const json lowPrev = {{"YieldCurve", {rateCurve("C", {"1Y", "3Y", "7Y", "20Y"}, {1, 1, 1, 1}, "")}}};
    const json lowCur = {{"YieldCurve", {rateCurve("C", {"1Y", "2Y", "5Y", "10Y"}, {1, 1, 1, 1}, "")}}};
    const kez::RiskFactorDelta low = store.compareSnapshots(lowCur, lowPrev, "b", "a");
    // A rejected curve stays in the list with its coverage but without points, so the size of the
    // list says nothing about how many curves are usable.
    EXPECT_FALSE(low.rate_curves.at(0).valid);
    EXPECT_DOUBLE_EQ(low.rate_curves[0].coverage, 0.25);
    EXPECT_TRUE(low.rate_curves[0].points.empty());
    EXPECT_EQ(low.rejected_curves, 1);

    // The rate-curve filter: the id, then the alias members; bond curves are never filtered.
    store.currencies = {"USD"};
    EXPECT_TRUE(store.matchesCurveFilter({{"curve_id", "USD_SOFR"}}));
    EXPECT_FALSE(store.matchesCurveFilter({{"curve_id", "usd_sofr"}}));
    EXPECT_TRUE(store.matchesCurveFilter({{"curve_id", "X1"}, {"aliases", {"EUR_ESTR", "USD_OIS"}}}));
    EXPECT_TRUE(store.matchesCurveFilter({{"curve_id", "X1"}, {"synonyms", "USD_X"}}));
    EXPECT_FALSE(store.matchesCurveFilter({{"curve_id", "X1"}, {"alias", {1, 2}}}));
}

TEST(HistoricalRiskFactorStore, PriceHistoryFxPairsYieldToTheDayFiles) {
    HistoricalRiskFactorStore store;
    store.price_history["FX"]["2024-01-02"] = {{"EUR/USD", 1.0}, {"JPY/CNY", 0.05}};
    store.price_history["FX"]["2024-01-03"] = {{"EUR/USD", 10.0}, {"JPY/CNY", 0.051}};
    const json previous = {{"FXForwardPointsCurve", {{{"curve_id", "E"}, {"Pair", "EURUSD"}, {"FXSpotRate", 1.0}}}}};
    const json current = {{"FXForwardPointsCurve", {{{"curve_id", "E"}, {"Pair", "EURUSD"}, {"FXSpotRate", 1.1}}}}};
    kez::RiskFactorDelta delta = store.compareSnapshots(current, previous, "2024-01-03", "2024-01-02");
    // This has to follow compareSnapshots, because it checks the pairs already in the delta.
    // EUR/USD equals the day file's EURUSD once the slash is ignored, so its ratio is dropped;
    // JPY/CNY is new and is added under its own spelling.
    store.addPriceHistoryReturns(delta);
    ASSERT_EQ(delta.fx_spot_returns.size(), 2u);
    EXPECT_EQ(delta.fx_spot_returns[0].id, "EURUSD");
    EXPECT_EQ(delta.fx_spot_returns[1].id, "JPY/CNY");
    EXPECT_EQ(delta.spot_anomaly_count, 1);  // the dropped EUR/USD ratio of 10 still counts
}

// Years of daily deltas repeat the same few labels and ids: each text is held once per load and
// shared by every record that names it, so the deltas' memory is their numbers, not copies of "5Y".
TEST(HistoricalRiskFactorStore, DeltaRecordsShareTheirTexts) {
    DayDir dir("shared_texts");
    const std::vector<std::string> tenors = {"1Y", "2Y", "5Y"};
    const std::vector<std::string> days = {"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"};
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The rates rise by 0.001 a day, from 0.010 to 0.013, so the dates differ in numbers while
        // their labels repeat.
        const double r = 0.01 + 0.001 * static_cast<double>(i);
        dir.day(days[i], {{"YieldCurve", {rateCurve("CNY_SWAP", tenors, {r, r, r}, days[i]),
                                          rateCurve("USD_SOFR", tenors, {r, r, r}, days[i])}},
                          {"FXVolSurface", {{{"curve_id", "USDCNY_VOL"}, {"Tenors", {"1M", "3M"}},
                                             {"DeltaStrings", {"25P", "ATM"}},
                                             {"Volatilities", {{0.1 + r, 0.1}, {0.11, 0.12 - r}}},
                                             {"ReferenceDate", days[i]}}}}});
    }
    HistoricalRiskFactorStore store = storeAt(dir);
    ASSERT_TRUE(store.load("2024-01-02", "2024-01-05", 1));
    ASSERT_EQ(store.deltas.size(), 3u);
    // Equal text would not prove sharing, so addresses are compared. This works only while the
    // argument binds to the stored string itself; a conversion would yield the address of a
    // temporary.
    auto address = [](const std::string& text) { return static_cast<const void*>(&text); };
    // The first and last deltas have no date in common, so an equal address shows that a text is
    // shared across the whole load and not just between neighbouring pairs.
    const kez::RiskFactorDelta& a = store.deltas.front();
    const kez::RiskFactorDelta& b = store.deltas.back();
    ASSERT_EQ(a.rate_curves.size(), 2u);
    ASSERT_EQ(b.rate_curves.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        const kez::CurveDelta &x = a.rate_curves[c], &y = b.rate_curves[c];
        EXPECT_EQ(x.curve_id, y.curve_id);
        EXPECT_EQ(address(x.curve_id), address(y.curve_id));
        EXPECT_EQ(address(x.type), address(y.type));
        ASSERT_EQ(x.points.size(), 3u);
        ASSERT_EQ(y.points.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(x.points[k].label, tenors[k]);
            EXPECT_EQ(address(x.points[k].label), address(y.points[k].label));
            // Within one date, the two curves' "5Y" is the same text too.
            EXPECT_EQ(address(x.points[k].label), address(a.rate_curves[1 - c].points[k].label));
        }
    }
    ASSERT_EQ(a.fx_vol_surfaces.size(), 1u);
    const auto& va = a.fx_vol_surfaces[0].vol_points;
    const auto& vb = b.fx_vol_surfaces[0].vol_points;
    // Two tenors by two deltas give four points, stored tenor by tenor: index 1 is 1M/ATM and
    // index 3 is 3M/ATM. The first is a constant 0.1, so it changes by 0; the second is 0.12 - r
    // and falls by 0.001 a day.
    ASSERT_EQ(va.size(), 4u);
    ASSERT_EQ(vb.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(address(va[k].tenor), address(vb[k].tenor));
        EXPECT_EQ(address(va[k].delta_label), address(vb[k].delta_label));
    }
    EXPECT_EQ(va[1].tenor, "1M");
    EXPECT_EQ(va[1].delta_label, "ATM");
    EXPECT_NEAR(va[1].change, 0.0, 1e-15);
    EXPECT_NEAR(vb[3].change, -0.001, 1e-15);
}

}  // namespace historical_store_test
}  // namespace
