/*
 * Feeds damaged day files and price histories to their readers and checks that these cope. Each
 * test takes valid seed texts, mutates them with a fixed-seed generator, writes them to a
 * directory of its own and loads them with a new store. The day test then checks the return value,
 * the wording of the messages and, once all rounds are done, the anomaly log they share. The price
 * test reads each file twice, through the store and through a snapshot, and wants finite prices
 * from both.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/PriceHistory.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

// Seeded mutations of valid day files and price histories: the readers may refuse them (with their
// messages) but must not crash, hang or write an anomaly line that does not parse. The AddressSanitizer
// build runs 20,000 day files and 10,000 CSV files; the normal build a few hundred.
namespace {
namespace history_fuzz_test {

namespace fs = std::filesystem;
using nlohmann::json;

// Unset gives 300. Anything below one is raised to one, and text that is no number reads as zero,
// so it too leaves one file to run.
int historyFuzzCount() {
    const char* env = std::getenv("KEZ_HISTORY_FUZZ_COUNT");
    return env != nullptr ? std::max(1, std::atoi(env)) : 300;
}

std::vector<std::string> dayCorpus() {
    const json day = {
        {"YieldCurve",
         {{{"curve_id", "CNY_SWAP"}, {"Tenors", {"1Y", "2Y", "5Y"}}, {"ZeroRates", {0.02, 0.021, 0.025}},
           {"referenceDate", "2024-01-02"}, {"aliases", {"CNY_FR007"}}}}},
        {"SwapCurve", {{{"curve_id", "USD_SOFR"}, {"Times", {0.25, 1, 2.5}}, {"Yields", {0.05, 0.048, 0.045}}}}},
        {"BondCurve",
         {{{"curve_id", "CGB"},
           {"CalibrationSet", {{"VanillaSwapCurveData", {{"Tenors", {"1Y", "10Y"}}, {"Yields", {0.018, 0.023}}}}}}}}},
        {"CreditCurve", {{{"curve_id", "AAA"}, {"Tenors", {"1Y", "5Y"}}, {"Spreads", {50, 80}}}}},
        {"ForwardCurve", {{{"curve_id", "AU"}, {"ExpiryDates", {"2024-06", "2024-12"}}, {"Prices", {480, 490}}}}},
        {"FXVolSurface",
         {{{"curve_id", "USDCNY_VOL"}, {"Tenors", {"1M", "3M"}}, {"DeltaStrings", {"25P", "ATM", "25C"}},
           {"Volatilities", {{0.05, 0.045, 0.05}, {0.055, 0.05, 0.056}}}, {"ReferenceDate", "2024-01-02"}}}},
        {"FXForwardPointsCurve", {{{"curve_id", "USDCNY_FWD"}, {"Pair", "USD/CNY"}, {"FXSpotRate", 7.1}}}},
        {"VolSurface", {{"curve_id", "HS300_VOL"}}}};
    // The shifted day moves one rate from 0.02 to 0.09 and one volatility from 0.05 to 0.5, so
    // that a pair with an unshifted day shows a large move. Its volatility rows are also uneven,
    // two values and one.
    json shifted = day;
    shifted["YieldCurve"][0]["ZeroRates"] = {0.09, 0.021, 0.025};
    shifted["FXVolSurface"][0]["Volatilities"] = {{0.5, 0.045}, {0.055}};
    return {day.dump(), day.dump(2), shifted.dump()};
}

// The three seeds differ in column names, column order and date style. The second also has a
// byte-order mark and CRLF line ends, the third a "nan" price and a day-first date.
std::vector<std::string> csvCorpus() {
    return {"code,date,close,volume,dividend_yield\n600000.SH,2024-01-02,10.5,1,0.02\n600000.SH,2024-01-03,10.7,1,0.02\n",
            "\xEF\xBB\xBFticker,valuation_date,price\r\nEURUSD,2024/1/2,1.1\r\nEURUSD,1/3/2024,1.2\r\n",
            "instrument_code,close_price,date\nAU,480,20240102\nAU,nan,20240103\nAU,490,15/1/2024\n"};
}

std::string mutate(const std::string& text, std::mt19937& rng) {
    static const char* const pieces[] = {"\"",  "{",   "}",     "[",   "]",    ",",   ":",   "nan", "-1e999",
                                         "\\u", "\0",  "\xff",  "\r",  "\n",   "null", "true", "0",   "\"curve_id\"",
                                         "/",   "-",   "99999", "1e308", "\"Tenors\":[1]", "\xEF\xBB\xBF"};
    std::string out = text;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the length, which is right for an insertion at the end; the
        // overwrite below therefore tests it again.
        const std::size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
        switch (rng() % 5) {
        case 0:
            if (!out.empty() && at < out.size()) out[at] = static_cast<char>(rng() % 256);
            break;
        case 1: {
            const char* piece = pieces[rng() % (sizeof pieces / sizeof *pieces)];
            // As a C string the "\0" piece is empty and would insert nothing, so the zero byte is
            // built explicitly.
            out.insert(at, piece[0] == '\0' ? std::string(1, '\0') : std::string(piece));
            break;
        }
        case 2:
            // The count is capped at what is left after the position: at the very end nothing is
            // erased.
            out.erase(at, std::min<std::size_t>(out.size() - std::min(at, out.size()), 1 + rng() % 16));
            break;
        case 3:
            out = out.substr(0, at);  // truncated
            break;
        default: {
            const std::size_t from = out.empty() ? 0 : rng() % out.size();
            // substr returns a copy, so the text can be inserted into itself. This repeats a run
            // of up to 40 characters, such as part of a row or a key.
            out.insert(at, out.substr(from, 1 + rng() % 40));
            break;
        }
        }
    }
    return out;
}

struct FuzzDir {
    fs::path path;
    // The process id keeps two runs of the suite (say, two sanitizer builds) out of each other's way.
    explicit FuzzDir(const std::string& name)
        : path(fs::temp_directory_path() / ("kez_history_fuzz_" + name + "_" + std::to_string(::getpid()))) {
        // Process ids are reused, so a directory left by an earlier run may already stand here and
        // would mix its files with the new ones.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~FuzzDir() {
        std::error_code ec;
        // The overload with an error code does not throw, as a destructor must not. Cleanup here
        // also covers a test that returns early from an ASSERT.
        fs::remove_all(path, ec);
    }
};

TEST(HistoryFuzz, MutatedDayFilesAreReportedNeverFatal) {
    std::mt19937 rng(84u);
    const std::vector<std::string> corpus = dayCorpus();
    const int files = historyFuzzCount();
    FuzzDir dir("days");
    const char* const days[] = {"20240102", "20240103", "20240104", "20240105"};
    const fs::path log = dir.path / "anomalies.jsonl";
    // A round writes four days, so the count is rounded up: 300 files take 75 rounds, 10 files
    // take 3 rounds and write 12.
    for (int written = 0; written < files; written += 4) {
        for (const char* day : days) {
            const std::string& seed = corpus[rng() % corpus.size()];
            // Now and then an untouched file, so that pairs get compared.
            const std::string text = rng() % 4 == 0 ? seed : mutate(seed, rng);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the store loads it. Each round overwrites the same four names.
            std::ofstream(dir.path / (std::string("KEZ_MARKET_DATA_") + day + ".json"), std::ios::binary) << text;
        }
        kez::HistoricalRiskFactorStore store;
        store.root_dir = dir.path.string();
        store.anomaly_log_path = log.string();
        store.forward_fill = rng() % 2 == 0;
        store.filter_by_calendar = false;
        if (rng() % 3 == 0) store.currencies = {"CNY"};
        const int horizon = 1 + static_cast<int>(rng() % 2);
        bool loaded = false;
        ASSERT_NO_THROW(loaded = store.load("2024-01-01", "2024-01-31", horizon));
        // The return value has to say exactly whether there are deltas; damaged files that leave
        // no usable pair give false, not an exception.
        EXPECT_EQ(loaded, !store.deltas.empty());
        for (const std::string& message : store.messages) {
            // rfind with position 0 is a prefix test: it matches only at the start of the message.
            const bool known = message.rfind("Failed to load historical snapshot ", 0) == 0 ||
                               message.rfind("Failed to process pair (", 0) == 0 ||
                               message.rfind("Forward-filled missing ", 0) == 0;
            EXPECT_TRUE(known) << message;
        }
    }
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions turned off a bad line gives a discarded value, so the failure can print
        // the line itself.
        const json parsed = json::parse(line, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << line;
        // The JSON library prints a non-finite double as null, which is not a number and would
        // fail here.
        EXPECT_TRUE(parsed["value"].is_number()) << line;
    }
}

TEST(HistoryFuzz, MutatedPriceHistoriesAreReadOrSkipped) {
    std::mt19937 rng(8484u);
    const std::vector<std::string> corpus = csvCorpus();
    const int files = std::max(1, historyFuzzCount() / 2);
    FuzzDir dir("csv");
    const fs::path file = dir.path / "EQUITY_SPOT_PRICES_HIST.csv";
    for (int i = 0; i < files; ++i) {
        std::ofstream(file, std::ios::binary) << mutate(corpus[rng() % corpus.size()], rng);
        // A new store for each file, or prices of an earlier file would still be in the history
        // and hide what this one gave.
        kez::HistoricalRiskFactorStore store;
        ASSERT_NO_THROW(kez::valuation::readPriceHistoryFile(store, file.string(), "EQUITYSPOT", "2000-01-01",
                                                             "2024-12-31"));
        for (const auto& [date, prices] : store.price_history["EQUITYSPOT"])
            for (const auto& [code, price] : prices) EXPECT_TRUE(std::isfinite(price)) << code << " " << date;
        kez::valuation::MarketDataSnapshot snapshot;
        snapshot.price_history_dir_ = dir.path.string();
        double close = 0.0;
        ASSERT_NO_THROW(close = snapshot.getClosePrice("600000.SH", "2024-01-03"));
        // Two of the three seeds never quote 600000.SH, so the result must be finite even when
        // there is no price to find.
        EXPECT_TRUE(std::isfinite(close));
        ASSERT_NO_THROW(snapshot.getDividendPerUnit("600000.SH", "2024-01-01", "2024-01-31"));
        for (const auto& [code, history] : snapshot.close_price_history_)
            for (const auto& [date, price] : history) EXPECT_TRUE(std::isfinite(price)) << code << " " << date;
    }
}

}  // namespace history_fuzz_test
}  // namespace
