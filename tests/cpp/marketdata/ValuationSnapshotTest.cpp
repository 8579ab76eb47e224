/*
 * Fills the public tables of a market data snapshot by hand and checks what its lookups answer for
 * fees, reference data, dates, dividends and prices. Price histories are covered on two routes:
 * the CSV loader that runs on the first price lookup, and a reader that fills a risk factor store
 * file by file. Tests that need CSV files or a log keep them in a temporary folder of their own.
 * Where warnings are checked, the snapshot gives up its logger before the log is read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kez/core/Logger.hpp"
#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/PriceHistory.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace {
namespace valuation_snapshot_test {

namespace fs = std::filesystem;
using kez::valuation::FeeRule;
using kez::valuation::MarketDataSnapshot;

// A fresh folder below the system's temporary folder, removed with the object.
struct TempDir {
    // The destructor deletes this folder, and a copy of the object would delete the same one, so
    // the tests keep each object as a plain local.
    fs::path path;
    // The name must differ between tests that can run at the same time: two objects with one name
    // share a folder, and the second constructor would empty it under the first.
    explicit TempDir(const std::string& name) : path(fs::temp_directory_path() / ("kez_valuation_" + name)) {
        // Clears what an aborted run left behind, so a log or CSV from then cannot enter the
        // counts of this run.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The overload with an error code reports a failed delete through it, since a filesystem
        // exception leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        // Binary mode keeps line ends and a byte order mark exactly as given. The unnamed stream
        // is destroyed at the end of the statement, so the file is closed before its path is
        // returned.
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

// A file that cannot be opened gives an empty text, so a missing log shows up as a failed
// expectation and not as an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The defaults describe a plain rule on notional. A maximum of 0 means no cap: FlatWithMin below
// has minimum 10 and maximum 0 and still expects 10.
FeeRule rule(const std::string& kind, const std::string& side, double rate, double minFee = 0, double maxFee = 0,
             const std::string& basis = "") {
    FeeRule r;
    r.kind = kind;
    r.side = side;
    r.rate = rate;
    r.min_fee = minFee;
    r.max_fee = maxFee;
    r.basis = basis;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Fees

struct FeeCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<FeeRule> rules;
    double quantity, price;
    double expected;
};

// Needs no body: it only ties the FeeCase parameter to the test, and each case gets a fresh
// snapshot inside the test itself.
class ValuationFeeTable : public ::testing::TestWithParam<FeeCase> {};

TEST_P(ValuationFeeTable, TransactionFee) {
    const FeeCase& c = GetParam();
    MarketDataSnapshot snapshot;
    // The rules are stored under the same code and product type that the call asks for, so no
    // wildcard entry plays a part in these cases.
    snapshot.fee_rules_[{"600000.SH", "EQUITYSPOT"}] = c.rules;
    // In FlatWithMinAndMax the rate 5 is raised to 10 and then cut to 8. Quantity gives 0.5 x 100
    // = 50 and ignores the price 123, Notional gives 0.001 x 100 x 20 = 2, and Markup gives 100 x
    // 1.1 = 110.
    EXPECT_DOUBLE_EQ(snapshot.getFee("600000.SH", "EQUITYSPOT", c.quantity, c.price, "BUY"), c.expected);
}

// Hand figures: FLAT charges the rate whatever the size, the minimum applies before the maximum;
// QUANTITY charges per unit; the markup multiplies a positive fee by 1 + rate.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValuationFeeTable,
    ::testing::Values(
        FeeCase{"FlatWithMin", {rule("TRANSACTION", "BOTH", 5, 10, 0, "FLAT")}, 1000, 7, 10.0},
        FeeCase{"FlatWithMinAndMax", {rule("TRANSACTION", "BOTH", 5, 10, 8, "FLAT")}, 1, 1, 8.0},
        FeeCase{"Quantity", {rule("TRANSACTION", "BOTH", 0.5, 0, 0, "QUANTITY")}, 100, 123.0, 50.0},
        FeeCase{"Notional", {rule("TRANSACTION", "BUY", 0.001)}, 100, 20, 2.0},
        FeeCase{"Markup",
                {rule("TRANSACTION", "BOTH", 100, 0, 0, "FLAT"), rule("BROKER_MARKUP", "BOTH", 0.1)},
                1, 1, 110.0},
        FeeCase{"MarkupZeroRate",
                {rule("TRANSACTION", "BOTH", 100, 0, 0, "FLAT"), rule("BROKER_MARKUP", "BOTH", 0.0)},
                1, 1, 100.0},
        FeeCase{"MarkupNeverOnZero", {rule("TRANSACTION", "BOTH", 0, 0, 0, "FLAT"), rule("BROKER_MARKUP", "BOTH", 0.5)},
                1, 1, 0.0},
        // The requested side beats an earlier BOTH rule of the same list.
        FeeCase{"SideBeatsEarlierBoth",
                {rule("TRANSACTION", "BOTH", 1, 0, 0, "FLAT"), rule("TRANSACTION", "BUY", 2, 0, 0, "FLAT")}, 1, 1, 2.0}),
    [](const ::testing::TestParamInfo<FeeCase>& info) { return std::string(info.param.name); });

TEST(ValuationFees, PropertiesCapBeforeTheyFloorAndRatesFallBack) {
    MarketDataSnapshot snapshot;
    // The cap is set below the floor on purpose, because only then does the order show: cap before
    // floor ends at 20, while the order used for fee rules, floor before cap, would end at 5.
    snapshot.instrument_properties_["F1"] = {{"transaction_fee_rate", 0.001}, {"max_fee", 5}, {"min_fee", 20}};
    // 0.001 x 1000 = 1, capped at 5 (still 1), then floored at 20.
    EXPECT_DOUBLE_EQ(snapshot.getFee("F1", "FUND", 1000, 1, "BUY"), 20.0);
    // With neither limit recorded the plain product stands: 0.001 x 300 x 10 = 3.
    snapshot.instrument_properties_["F2"] = {{"transaction_fee_rate", 0.001}};
    EXPECT_DOUBLE_EQ(snapshot.getFee("F2", "FUND", 300, 10, "BUY"), 3.0);
    // Only the transaction rate is recorded. Redemption and subscription fall back to it, while
    // custody does not and answers 0.
    snapshot.instrument_properties_["F3"] = {{"transaction_fee_rate", 0.005}};
    EXPECT_DOUBLE_EQ(snapshot.getRedemptionFeeRate("F3"), 0.005);
    EXPECT_DOUBLE_EQ(snapshot.getSubscriptionFeeRate("F3"), 0.005);
    EXPECT_DOUBLE_EQ(snapshot.getCustodyFeeRate("F3"), 0.0);
    EXPECT_DOUBLE_EQ(snapshot.getRedemptionFeeRate("NONE"), 0.0);
    // Properties are JSON values and are not converted: a rate given as text raises the JSON type
    // error to the caller, and below a boolean does the same instead of counting as 1.
    snapshot.instrument_properties_["BAD"] = {{"transaction_fee_rate", "0.1"}};
    EXPECT_THROW(snapshot.getFee("BAD", "FUND", 1, 1, "BUY"), nlohmann::json::type_error);
    snapshot.instrument_properties_["BOOL"] = {{"custody_fee_rate", true}};
    EXPECT_THROW(snapshot.getCustodyFeeRate("BOOL"), nlohmann::json::type_error);
}

TEST(ValuationFees, WildcardOrderAndTheRateServices) {
    MarketDataSnapshot snapshot;
    // Three entries from general to specific. Each carries a different rate, so the answer tells
    // which entry was used.
    snapshot.fee_rules_[{"*", "*"}] = {rule("TRANSACTION", "BOTH", 1, 0, 0, "FLAT")};
    snapshot.fee_rules_[{"F", "FUND"}] = {rule("TRANSACTION", "SELL", 2, 0, 0, "FLAT"),
                                          rule("MANAGEMENT", "BOTH", 0.015)};
    // Holds no transaction rule, so it cannot end the search for a fee. Its management rate 0.02
    // is there to lose against the 0.015 above.
    snapshot.fee_rules_[{"F", "*"}] = {rule("MANAGEMENT", "BOTH", 0.02), rule("CUSTODY", "BOTH", -0.1)};
    // BUY finds nothing usable under (F, FUND) and falls back to the wildcard entry.
    EXPECT_DOUBLE_EQ(snapshot.getFee("F", "FUND", 1, 1, "BUY"), 1.0);
    // Here the side matches under (F, FUND), so the search stops before the wildcard entry with
    // its fee of 1.
    EXPECT_DOUBLE_EQ(snapshot.getFee("F", "FUND", 1, 1, "SELL"), 2.0);
    // Without a product type an entry under a specific type beats the instrument's "*" entry.
    EXPECT_DOUBLE_EQ(snapshot.getManagementFeeRate("F"), 0.015);
    // A rule's rate comes back unchanged, even negative.
    EXPECT_DOUBLE_EQ(snapshot.getCustodyFeeRate("F"), -0.1);
}

TEST(ValuationFees, MissingRuleWarnsOncePerCallAndNaNStaysNaN) {
    TempDir dir("fee_warn");
    const fs::path log = dir.path / "warn.log";
    MarketDataSnapshot snapshot;
    snapshot.logger_ = std::make_shared<kez::Logger>(kez::loglevel::warn, false, log.string());
    // The same call is made twice because the warning must come each time; a logger that reported
    // a missing rule only once would leave a count of 1.
    EXPECT_DOUBLE_EQ(snapshot.getFee("X", "FUND", 1, 1, "BUY"), 0.0);
    EXPECT_DOUBLE_EQ(snapshot.getFee("X", "FUND", 1, 1, "BUY"), 0.0);
    // From here a wildcard rule answers for X as well, so the next call adds no third warning.
    snapshot.fee_rules_[{"*", "*"}] = {rule("TRANSACTION", "BOTH", 0.001)};
    // A NaN quantity must come out as NaN; turned into 0 by a comparison, it would look like a
    // trade without a fee.
    EXPECT_TRUE(std::isnan(snapshot.getFee("X", "FUND", std::nan(""), 1, "BUY")));
    // The log is read only after the snapshot has let go of its logger, so that lines still held
    // in a buffer can reach the file.
    snapshot.logger_.reset();
    const std::string text = readFile(log);
    // Compared byte for byte, so a change to the wording, the punctuation or the encoding of the
    // message breaks the count.
    const std::string expected = "getFee: 未找到 X/FUND 的费率，返回 0.0";
    std::size_t count = 0;
    for (std::size_t at = text.find(expected); at != std::string::npos; at = text.find(expected, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << text;
}

// ---------------------------------------------------------------------------------------------
// Reference data and dates

TEST(ValuationReferenceData, DatesIndexCodesUnitsTaxAndNav) {
    // Slashed dates are read month first, so this is 2 January and not 1 February.
    const auto date = kez::valuation::parseDateText("01/02/2024");
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(kez::valuation::formatIsoDate(*date), "2024-01-02");
    // Month 13 fails the slashed reading; the date-text constructor reads it day first.
    const auto dayFirst = kez::valuation::parseDateText("13/02/2024");
    ASSERT_TRUE(dayFirst.has_value());
    EXPECT_EQ(kez::valuation::formatIsoDate(*dayFirst), "2024-02-13");
    EXPECT_EQ(kez::valuation::formatIsoDate(*kez::valuation::parseDateText("20240105")), "2024-01-05");
    EXPECT_FALSE(kez::valuation::parseDateText("").has_value());
    EXPECT_FALSE(kez::valuation::parseDateText("not a date").has_value());
    EXPECT_EQ(kez::valuation::expandCompactDate("20240105"), "2024-01-05");
    // One character that is not a digit leaves the whole text as it was, with no hyphens put in.
    EXPECT_EQ(kez::valuation::expandCompactDate("2024010x"), "2024010x");

    MarketDataSnapshot s;
    // The alias table has not been touched yet, so this answer comes from built-in names. A code
    // that is not translated comes back as it was given.
    EXPECT_EQ(s.resolveIndexCode("CSI300"), "000300");
    EXPECT_EQ(s.resolveIndexCode("CBI7_10Y_POLICY"), "CBI7_10Y_POLICY");
    EXPECT_EQ(s.resolveIndexCode("UNKNOWN"), "UNKNOWN");
    // An empty alias counts as none and the built-in code still answers; the non-empty alias set
    // further down takes its place.
    s.index_code_aliases_["CSI300"] = "";
    EXPECT_EQ(s.resolveIndexCode("CSI300"), "000300");
    s.index_code_aliases_["CSI300"] = "399300";
    EXPECT_EQ(s.resolveIndexCode("CSI300"), "399300");

    // Units are kept per product. The lookup ignores case and drops the contract month, so if2406
    // finds IF, and a product without an entry gives an empty text.
    s.contract_units_["IF"] = "300 CNY per point";
    EXPECT_EQ(s.getContractUnit("if2406"), "300 CNY per point");
    EXPECT_EQ(s.getContractUnit("IF"), "300 CNY per point");
    EXPECT_EQ(s.getContractUnit("IC"), "");

    // The sources are added from weakest to strongest: the code itself, then the map by code, then
    // the benchmark record. Each new one must override the one before.
    s.self_benchmark_ = true;
    EXPECT_EQ(s.getBenchmarkIndex("510300"), "510300");
    EXPECT_EQ(s.getBenchmarkIndex(""), "");
    s.benchmark_by_code_["510300"] = "000300";
    EXPECT_EQ(s.getBenchmarkIndex("510300"), "000300");
    s.benchmark_records_["510300"].benchmark_index = "000905";
    EXPECT_EQ(s.getBenchmarkIndex("510300"), "000905");

    // No match gives a null pointer, so a caller has to check before reading a rate.
    EXPECT_EQ(s.findTaxRule("*", "ALL", "GENERAL"), nullptr);
    s.tax_rules_ = {{"*", "ALL", "GENERAL", 0.01, 0.02, 0.03, 0.04}, {"BOND", "BANK", "GENERAL", 0.1, 0.2, 0.3, 0.4}};
    const kez::valuation::TaxRule* tax = s.findTaxRule("BOND", "BANK", "");
    ASSERT_NE(tax, nullptr);
    EXPECT_DOUBLE_EQ(tax->coupon_vat_rate, 0.1);  // score 1110 against 11
    // The BOND row is for BANK only, so it drops out for FUND and the wildcard row answers.
    EXPECT_DOUBLE_EQ(s.findTaxRule("BOND", "FUND", "")->coupon_vat_rate, 0.01);

    // Stored in lower case and asked for in upper case, so the match must ignore case on the side
    // of the table too.
    s.accumulated_navs_["abc"] = 1.5;
    EXPECT_EQ(s.getAccumulatedNav("ABC").value_or(-1), 1.5);
    EXPECT_FALSE(s.getAccumulatedNav("XYZ").has_value());
}

TEST(ValuationReferenceData, FundingRates) {
    TempDir dir("funding_warn");
    const fs::path log = dir.path / "warn.log";
    MarketDataSnapshot s;
    s.logger_ = std::make_shared<kez::Logger>(kez::loglevel::warn, false, log.string());
    EXPECT_DOUBLE_EQ(s.getFundingRate("2024-02-15"), 0.0);
    // Keys in ISO form sort as text in the same order as the dates they stand for, which lets the
    // latest rate on or before a day be found by key order.
    s.funding_rates_cache_ = {{"2024-01-02", 0.018}, {"2024-03-01", 0.021}};
    EXPECT_DOUBLE_EQ(s.getFundingRate("2024-02-15"), 0.018);
    // No rate exists yet on this day, so the answer is 0; the first later rate is not carried
    // back.
    EXPECT_DOUBLE_EQ(s.getFundingRate("2023-12-31"), 0.0);
    EXPECT_DOUBLE_EQ(s.getFundingRate("2024-03-01"), 0.021);
    EXPECT_DOUBLE_EQ(s.getFundingRate("bad"), 0.0);
    // Rows the owner adds after the first lookup are seen.
    s.funding_rates_cache_["2024-02-01"] = 0.019;
    EXPECT_DOUBLE_EQ(s.getFundingRate("2024-02-15"), 0.019);
    s.logger_.reset();
    const std::string text = readFile(log);
    EXPECT_NE(text.find("getFundingRate: funding_rates_cache_ 为空（可能 funding_rates.csv 未加载），返回 0.0"),
              std::string::npos);
    EXPECT_NE(text.find("getFundingRate: 无法解析日期 bad，返回 0.0"), std::string::npos);
    EXPECT_EQ(text.find("2023-12-31"), std::string::npos);  // no warning for a date before every key
}

// ---------------------------------------------------------------------------------------------
// Price histories and lookups

TEST(ValuationPriceLookups, DividendsEventsAndYieldAccrual) {
    MarketDataSnapshot s;
    s.dividends_["600000.SH"] = {{"2024-03-01", 0.2}, {"2024-06-01", 0.3}};
    // Recorded dividends count after the start date and up to the end date. The one of 1 March is
    // left out here, and starting a day earlier adds it: 0.2 + 0.3 = 0.5.
    EXPECT_DOUBLE_EQ(s.getDividendPerUnit("600000.SH", "2024-03-01", "2024-06-01"), 0.3);
    EXPECT_DOUBLE_EQ(s.getDividendPerUnit("600000.SH", "2024-02-29", "2024-06-01"), 0.5);

    // A second snapshot without recorded dividends, so the amount has to be accrued from yields
    // and closing prices.
    MarketDataSnapshot y;
    for (const char* d : {"2024-01-02", "2024-01-03", "2024-01-04"}) {
        y.close_price_history_["600001"][d] = 10.0;
        y.dividend_yield_history_["600001"][d] = 0.0365;
        y.trading_dates_.insert(d);
    }
    // 3 x 0.0365 x 10 / 365.
    EXPECT_NEAR(y.getDividendPerUnit("600001", "2024-01-02", "2024-01-04"), 0.003, 1e-15);
    EXPECT_NEAR(y.getYieldDividendOnDate("600001", "2024-01-03", 365), 0.001, 1e-15);
    y.close_price_history_["600001"]["2024-01-05"] = 10.0;
    y.dividend_yield_history_["600001"]["2024-01-05"] = 0.0365;
    // Not a trading date: nothing accrues, whatever is recorded.
    EXPECT_DOUBLE_EQ(y.getYieldDividendOnDate("600001", "2024-01-05", 365), 0.0);
    // A day count of 0 gives 0 and no division takes place.
    EXPECT_DOUBLE_EQ(y.getYieldDividendOnDate("600001", "2024-01-03", 0), 0.0);
}

TEST(ValuationPriceLookups, CodeVariantsDatesAndSigns) {
    MarketDataSnapshot s;
    s.close_price_history_["600000.SH"] = {{"2024-01-04", 10.5}, {"2024-01-08", 11.0}};
    // Two things are bridged at once: the code is stored with a dot, and 6 January has no row, so
    // the close of 4 January answers.
    EXPECT_DOUBLE_EQ(s.getClosePrice("600000SH", "2024-01-06"), 10.5);
    EXPECT_DOUBLE_EQ(s.getClosePrice("600000.SH", "2024-01-03"), 0.0);
    s.close_price_history_["Z"] = {{"2024-01-04", 5.0}, {"2024-01-05", 0.0}};
    EXPECT_DOUBLE_EQ(s.getClosePrice("Z", "2024-01-06"), 0.0);  // the zero of the latest date
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("Z", "2024-01-05"), 0.0);
    // The lookup for one date reads just that day, so the zero on the 5th has no effect on the
    // 4th.
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("Z", "2024-01-04"), 5.0);
    // The key is written with slashes, yet the ISO and the compact form both find it, so keys are
    // matched as dates and not as text.
    s.close_price_history_["K"] = {{"2024/01/05", 7.0}};
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("K", "2024-01-05"), 7.0);
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("K", "20240105"), 7.0);
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("K", ""), 0.0);
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("", "2024-01-05"), 0.0);

    // The order of candidates is the order of preference: the code as given, its alias, then the
    // six digits with each exchange suffix.
    s.code_aliases_["000001"] = "000001.XSHE";
    EXPECT_EQ(s.codeCandidates("000001"),
              (std::vector<std::string>{"000001", "000001.XSHE", "000001SZ", "000001SH"}));
    // Also six characters long but not all digits, so no exchange suffix is tried.
    s.code_aliases_["ABC123"] = "ABC";
    EXPECT_EQ(s.codeCandidates("ABC123"), (std::vector<std::string>{"ABC123", "ABC"}));
    EXPECT_EQ(kez::valuation::priceCodeVariants("600000.SH"), (std::vector<std::string>{"600000.SH", "600000SH"}));
    // A bare suffix has no code in front of it and must not be split into an empty code.
    EXPECT_EQ(kez::valuation::priceCodeVariants("SH"), (std::vector<std::string>{"SH"}));

    // A negative yield counts as missing: the lookup by latest date steps back to 0.02, and the
    // one for that day gives 0. A closing price of zero, by contrast, is taken as it is.
    s.dividend_yield_history_["Y"] = {{"2024-01-02", 0.02}, {"2024-01-03", -1.0}};
    EXPECT_DOUBLE_EQ(s.getDividendYield("Y", "2024-01-05"), 0.02);
    EXPECT_DOUBLE_EQ(s.getDividendYieldOnDate("Y", "2024-01-03"), 0.0);
}

// The series are indexed on first use; rows the owner adds later must still be found.
TEST(ValuationPriceLookups, RowsAddedAfterTheFirstLookupAreSeen) {
    MarketDataSnapshot s;
    s.close_price_history_["A"] = {{"2024-01-04", 1.0}};
    EXPECT_DOUBLE_EQ(s.getClosePrice("A", "2024-01-10"), 1.0);
    // Adds a row to a series that is already indexed, and the next line adds a whole new series.
    // Both must be noticed without a refresh.
    s.close_price_history_["A"]["2024-01-09"] = 2.0;
    s.close_price_history_["B"]["2024-01-09"] = 3.0;
    EXPECT_DOUBLE_EQ(s.getClosePrice("A", "2024-01-10"), 2.0);
    EXPECT_DOUBLE_EQ(s.getClosePrice("B", "2024-01-10"), 3.0);
    s.close_price_history_["A"]["2024-01-09"] = 4.0;  // overwritten in place: refresh the index
    s.refreshIndex();
    EXPECT_DOUBLE_EQ(s.getClosePrice("A", "2024-01-10"), 4.0);
    // A copy reads its own tables.
    MarketDataSnapshot copy = s;
    // The copy was made after the index of the source was built. Changing only the copy shows that
    // neither object reads through to the tables of the other.
    copy.close_price_history_["A"]["2024-01-09"] = 5.0;
    EXPECT_DOUBLE_EQ(copy.getClosePrice("A", "2024-01-10"), 5.0);
    EXPECT_DOUBLE_EQ(s.getClosePrice("A", "2024-01-10"), 4.0);
}

TEST(ValuationPriceHistories, SnapshotLoaderReadsByPosition) {
    TempDir dir("snapshot_loader");
    // The file begins with a blank line before the header. Fields count by place: code, date,
    // close, one that is not checked here, and yield.
    dir.write("EQUITY_SPOT_PRICES_HIST.csv",
              "\ncode,date,close,volume,dividend_yield\n"
              "600000, 2024-01-05 ,10.5,999,0.02\n"
              "600001,2024-01-05,12.5abc,1,0\n"
              "600002,2024-01-05,abc,1,0.01\n"
              "600003,2024-01-05,nan,1,0.01\n"
              "600004,2024-01-05,inf\n"
              "600005,2024-01-08,1e999\n"
              "short,line\n"
              "600006,2024/01/09,3.0,1,-0.5\r\n");
    // The fifth field holds 0.5, but no yield may be stored for a fund, as checked further down.
    dir.write("FUND_PRICES_HIST.csv", "code,date,price,x,y\n510300,2024-01-05,4.2,1,0.5\n");
    dir.write("FX_SPOT_PRICES_HIST.csv", "pair,date,rate\n");
    MarketDataSnapshot s;
    // Must be set before the first lookup, because that lookup reads the files.
    s.price_history_dir_ = dir.path.string();
    // The first lookup loads.
    EXPECT_DOUBLE_EQ(s.getClosePriceOnDate("600000", "2024-01-05"), 10.5);
    EXPECT_TRUE(s.price_history_loaded_);
    EXPECT_DOUBLE_EQ(s.close_price_history_.at("600000").at("2024-01-05"), 10.5);
    EXPECT_DOUBLE_EQ(s.dividend_yield_history_.at("600000").at("2024-01-05"), 0.02);
    // The leading number of 12.5abc is used and the rest dropped, while abc has no leading number
    // and loses its row.
    EXPECT_DOUBLE_EQ(s.close_price_history_.at("600001").at("2024-01-05"), 12.5);
    // A yield of 0 is not stored although the price of the same row is. The negative yield of
    // 600006 is treated likewise.
    EXPECT_EQ(s.dividend_yield_history_.count("600001"), 0u);
    EXPECT_EQ(s.close_price_history_.count("600002"), 0u);
    EXPECT_EQ(s.close_price_history_.count("600003"), 0u);  // "nan" is no price
    EXPECT_EQ(s.close_price_history_.count("600004"), 0u);
    EXPECT_EQ(s.close_price_history_.count("600005"), 0u);
    // Price keys keep the date as the file writes it, whereas the set of trading dates holds it in
    // ISO form.
    EXPECT_DOUBLE_EQ(s.close_price_history_.at("600006").at("2024/01/09"), 3.0);
    EXPECT_EQ(s.dividend_yield_history_.count("600006"), 0u);
    // 8 January is missing because its only row has a price that overflows, and a row without a
    // usable price adds no trading date.
    EXPECT_EQ(s.trading_dates_, (std::set<std::string>{"2024-01-05", "2024-01-09"}));
    EXPECT_DOUBLE_EQ(s.close_price_history_.at("510300").at("2024-01-05"), 4.2);
    EXPECT_EQ(s.dividend_yield_history_.count("510300"), 0u);
    EXPECT_EQ(s.getTradingDates("2024-01-01", "2024-01-31"), (std::vector<std::string>{"2024-01-05", "2024-01-09"}));
}

TEST(ValuationPriceHistories, SplitAndNormalise) {
    using kez::valuation::splitCsvLine;
    EXPECT_EQ(splitCsvLine(""), std::vector<std::string>{});
    // Spaces and tabs are trimmed but the carriage return stays on the last field, so a caller has
    // to deal with it.
    EXPECT_EQ(splitCsvLine("a, b ,\tc\r"), (std::vector<std::string>{"a", "b", "c\r"}));
    // An empty field between commas is kept, but a comma at the end adds none, so a row can be
    // shorter than its header.
    EXPECT_EQ(splitCsvLine("a,,b,"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(kez::valuation::trimBlanks(" \t x \t"), "x");
    // Each pair is input and expected result. 15/1/2024 cannot be month first and is read day
    // first, while 5-1-2024 is read month first as 1 May. A text that gives no valid date comes
    // back unchanged, including a number too large to convert.
    const std::pair<const char*, const char*> dates[] = {
        {"2024/1/5", "2024-01-05"}, {"1/5/2024", "2024-01-05"}, {"20240105", "2024-01-05"},
        {"15/1/2024", "2024-01-15"}, {"24-01-05", "24-01-05"},   {" 2024-01-05\r\n", "2024-01-05"},
        {"", ""},                    {"2024/13/40", "2024/13/40"}, {"5-1-2024", "2024-05-01"},
        {"x/1/2024", "x/1/2024"},    {"1/2/3/4", "1/2/3/4"},     {"99999999999/1/2024", "99999999999/1/2024"}};
    for (const auto& [in, out] : dates) EXPECT_EQ(kez::valuation::normalizeHistoryDate(in), out) << in;
}

TEST(ValuationPriceHistories, StoreReaderColumnsRangeAndFaults) {
    TempDir dir("store_reader");
    // The header starts with a byte order mark, mixes upper and lower case, has a blank before a
    // comma and puts the price before the date, so columns must be found by cleaned name.
    const std::string a = dir.write("A.csv",
                                    "\xEF\xBB\xBFInstrument_Code , Close,Date\r\n"
                                    "X,10,2024/1/5\r\n"
                                    "X,11,1999-12-31\n"
                                    "Y,nan,2024-01-05\n"
                                    "Z,inf,2024-01-05\n"
                                    "W,12\n"
                                    "X,12,20240105\n");
    const std::string b = dir.write("B.csv", "ticker,close_price,valuation_date,price\nT,1,2024-01-05,2\n");
    // Without a price column nothing can be stored, and not even an empty BOND entry may appear.
    const std::string none = dir.write("C.csv", "code,date\nT,2024-01-05\n");
    kez::HistoricalRiskFactorStore store;
    kez::valuation::readPriceHistoryFile(store, a, "EQUITYSPOT", "2000-01-01", "2024-12-31");
    kez::valuation::readPriceHistoryFile(store, b, "FUND", "2000-01-01", "2024-12-31");
    kez::valuation::readPriceHistoryFile(store, none, "BOND", "2000-01-01", "2024-12-31");
    // A file that does not exist adds nothing and raises nothing.
    kez::valuation::readPriceHistoryFile(store, (dir.path / "missing.csv").string(), "X", "2000-01-01", "2024-12-31");
    const auto& equity = store.price_history.at("EQUITYSPOT");
    // The row of 1999 lies before the start of the range, which leaves one date.
    EXPECT_EQ(equity.size(), 1u);
    // Only X is left: Y and Z have no finite price, and the row of W ends before its date.
    EXPECT_EQ(equity.at("2024-01-05").size(), 1u);
    EXPECT_DOUBLE_EQ(equity.at("2024-01-05").at("X"), 12.0);  // the later row wins
    EXPECT_DOUBLE_EQ(store.price_history.at("FUND").at("2024-01-05").at("T"), 2.0);  // the last price column
    EXPECT_EQ(store.price_history.count("BOND"), 0u);
    EXPECT_EQ(store.non_finite_prices, 2);
    // 2024/1/5 and 20240105 become the same day, so the second row of X repeats the first.
    EXPECT_EQ(store.duplicate_price_rows, 1);
    EXPECT_EQ(store.price_history_messages,
              (std::vector<std::string>{"duplicate price rows: 1 in " + a, "non-finite prices skipped: 2 in " + a}));
}

}  // namespace valuation_snapshot_test
}  // namespace
