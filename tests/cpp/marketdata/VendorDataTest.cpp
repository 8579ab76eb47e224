/*
 * Checks the vendor tables and the calculations that read them: table lookups, linked curve
 * quotes, settlement and maturity dates, swaption volatilities, the SABR formula with its fit
 * objective, and the market table. A fixture builds a small market in memory whose calendars,
 * currencies, generators and curves hold each other through shared pointers, so a row added in one
 * place is seen by the objects that refer to it. Table readers remember a current table, which an
 * empty name refers to, and several tests select it on purpose. A seeded random run then mixes odd
 * texts into the lookups and accepts either a value or an exception.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/marketdata/MXMarketEnvironment.hpp"
#include "kez/marketdata/vendor/MXIRVolSurface.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/marketdata/vendor/MXYldCurves.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/rateoptions/ShiftedSabr.hpp"

using namespace kez;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A reader has one column list for its tables. It is set by the first call only, which is why
// later calls may pass an empty list; each row must still have as many cells as that list.
void fill(MXTableReader& r, const std::vector<std::string>& columns, const std::string& table, const Rows& rows) {
    if (r.Columns().empty()) r.SetColumns(columns);
    r.AddRows(table, rows);
}

// The order is binding, since rateRow fills its cells by position: seven fields of the instrument,
// then two links of four fields each.
const std::vector<std::string> kRateColumns = {"Tenor",        "Matry Date",   "Mkt BidRate", "Mkt AskRate",
                                               "Cnv BidSpread", "Cnv AskSpread", "Linked Flag", "Link Cncy 1",
                                               "Link Type 1",  "Link Gen 1",   "Link Tenor 1", "Link Cncy 2",
                                               "Link Type 2",  "Link Gen 2",   "Link Tenor 2"};

std::vector<std::string> rateRow(const std::string& tenor, const std::string& maturity, const std::string& bid,
                                 const std::string& ask, const std::string& flag = "",
                                 const std::vector<std::string>& link = {"", "", "", "", "", "", "", ""}) {
    // The two spread cells stay empty, so a quote rests on bid, ask and links alone.
    std::vector<std::string> row = {tenor, maturity, bid, ask, "", "", flag};
    // A link list must have eight cells to bring the row to fifteen; a row of another length is
    // refused by the reader.
    row.insert(row.end(), link.begin(), link.end());
    return row;
}

// Two currencies with their calendars and conventions, a swap and a DF-swap generator, a deposit
// curve, a futures curve with a linked instrument, an FX spot table and a small swaption grid.
struct VendorFixture {
    // Members are built in the order they are declared. The currencies take the calendars and the
    // generators take both, so moving a line would pass on a pointer that is not set yet.
    boost::shared_ptr<MXCalendarSet> calendars = boost::make_shared<MXCalendarSet>();
    boost::shared_ptr<MXCurrencySet> currencies = boost::make_shared<MXCurrencySet>(calendars);
    boost::shared_ptr<MXGeneratorSet> generators = boost::make_shared<MXGeneratorSet>(calendars, currencies);
    boost::shared_ptr<MXYldCurves> curves = boost::make_shared<MXYldCurves>();
    MXIRVolSurface surface;

    VendorFixture() {
        fill(calendars->calendars, {"Centre"}, "NYC", {{"XNY"}});
        fill(calendars->calendars, {"Centre"}, "TGT", {{"XTG"}});
        const std::vector<std::string> conv = {"Relative Shift Flag", "Relative Shifter", "Calendar Check", "Calendar",
                                               "Adjustment Amount",   "Adjustment Unit",  "Date Convention", "End to End"};
        // A lag of two business days. Currencies and generators refer to conventions by table
        // name, so a settle lag reads 2BD and not a number.
        fill(calendars->conventions, conv, "2BD", {{"", "", "", "", "2", "BD", "", "1"}});
        fill(calendars->conventions, conv, "MF", {{"", "", "", "", "", "", "Modified Following", "0"}});
        // The three cells are names of tables filled above: a calendar, a lag and a date
        // convention.
        fill(currencies->currencies, {"Payment Calendar", "Settle Lag", "Date Convention"}, "USD",
             {{"NYC", "2BD", "MF"}});
        fill(currencies->currencies, {}, "EUR", {{"TGT", "2BD", "MF"}});
        fill(currencies->fxPairs, {"Forward Calendar", "Settle Lag", "Payment Calendar"}, "EUR-USD",
             {{"TGT", "2BD", "TGT"}});
        const std::vector<std::string> gen = {"Payment Calendar", "Payment Calendar1", "Settle Lag1", "Date Adjuster",
                                              "Frequency1", "Frequency2", "Day Counter1", "Day Counter2", "Currency1",
                                              "Currency2", "Date Convention1", "Date Convention2"};
        fill(generators->generators, gen, "USD IRS!SWAP",
             {{"NYC", "NYC", "2BD", "", "6M", "3M", "Act360", "Act360", "USD", "USD", "MF", "MF"}});
        // Has no settle lag, unlike the swap generator above; the settlement test depends on this
        // difference.
        fill(generators->generators, {}, "USD DF!DFSWAP",
             {{"NYC", "NYC", "", "", "3M", "3M", "Act360", "Act360", "USD", "USD", "MF", "MF"}});
        // Links a type to the end of the table name: USD IRS with type SWAP is found as USD
        // IRS!SWAP.
        generators->typeSuffixes = {{"SWAP", "!SWAP"}, {"DFSWAP", "!DFSWAP"}};

        curves->referenceDate = Date(15, 1, 2025);
        curves->calendarSet = calendars;
        curves->currencySet = currencies;
        curves->generatorSet = generators;
        curves->rateCurves = boost::make_shared<MXTableReader>();
        // The 3M row has a bid and no ask, for the test of one-sided quotes.
        fill(*curves->rateCurves, kRateColumns, "USD!DEPOSIT", {rateRow("1M", "", "4.10", "4.20"), rateRow("3M", "", "1.25", "")});
        // B carries its own quote of 9 but is linked to A and C, so a result near 9 would show
        // that the links were ignored.
        fill(*curves->rateCurves, {}, "USD!LONG FUT.!FUT",
             {rateRow("A", "2026-01-01", "0.01", "0.01"),
              rateRow("B", "2026-01-21", "9", "9", "2",
                      {"USD", "LONG FUT.", "FUT", "A", "USD", "LONG FUT.", "FUT", "C"}),
              rateRow("C", "2026-02-10", "0.02", "0.02")});
        curves->fxSpots = boost::make_shared<MXTableReader>();
        fill(*curves->fxSpots, {"Mkt BidRate", "Mkt AskRate"}, "EUR!USD", {{"1.08", "1.10"}});

        // The surface uses the same generators and curves as the rest of the fixture, so both work
        // from one set of calendars and one reference date.
        surface.generatorSet = generators;
        surface.curveSet = curves;
        surface.referenceDate = curves->referenceDate;
        const std::vector<std::string> atm = {"Option Expiry", "Swap Tenor", "Put Bid", "Put Ask", "Call Bid", "Call Ask"};
        // The four sides of a row are equal, so the choice of put, call, bid or ask cannot change
        // a result; only the expiry does.
        fill(surface.atmTable, atm, "USD SWPT",
             {{"1Y", "5Y", "20", "20", "20", "20"}, {"2Y", "5Y", "30", "30", "30", "30"}});
        // Volatilities here are amounts on top of the at-the-money level: a strike spread of 1 at
        // 1Y gives 20 + 1 = 21. The 2Y expiry has no smile rows.
        fill(surface.smileTable, {"Option Expiry", "Swap Tenor", "Strike Spread", "Put Bid", "Put Ask", "Call Bid", "Call Ask"},
             "USD SWPT",
             {{"1Y", "5Y", "-1", "2", "2", "2", "2"},
              {"1Y", "5Y", "0", "0", "0", "0", "0"},
              {"1Y", "5Y", "1", "1", "1", "1", "1"}});
        surface.AddSurface("USD SWPT", {"", "USD IRS", "SWAP", "", "", "NYC"});
        surface.AddGridPoint("USD SWPT", "1Y", "5Y", 3.0);
        surface.AddGridPoint("USD SWPT", "2Y", "5Y", 3.2);
    }
};

} // namespace

TEST(VendorTableReader, FindTablesMatchesBySuffixOrContainmentAndClearsTheCursor) {
    MXTableReader r;
    r.SetColumns({"X"});
    for (const char* t : {"EUR USD", "USD", "USD IRS", "USD-USD"}) r.AddRow(t, {t});
    const std::vector<std::string> all = {"EUR USD", "USD", "USD IRS", "USD-USD"};
    // Without a percent sign a pattern matches the whole name or its last word after a blank, so
    // USD finds EUR USD but not USD-USD. With a percent sign on either side it matches anywhere in
    // the name.
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {{"USD", {"EUR USD", "USD"}}, {"USD%", all}, {"%USD", all}, {"", all}, {"%", all}, {"GBP", {}}};
    for (const auto& c : cases) {
        // Selected anew for each pattern, since otherwise the check for a cleared current table
        // would pass from the second case on without proving anything.
        ASSERT_TRUE(r.SelectTable("USD"));
        EXPECT_EQ(r.FindTables(c.pattern), c.expected) << c.pattern;
        EXPECT_EQ(r.CurrentTable(), "") << c.pattern;
    }
}

TEST(VendorTableReader, RowNumbersClampAndEmptyNamesReadTheCurrentTable) {
    MXTableReader r;
    r.SetColumns({"A", "B"});
    r.AddRows("T", {{"1", "x"}, {"2", "y"}, {"3", "z"}});
    // Rows count from 1. Numbers outside the table are moved to the nearest row, so 0 reads row 1
    // and 7 reads row 3.
    EXPECT_EQ(r.GetValue("A", 0, "T"), "1");
    EXPECT_EQ(r.GetValue("A", 1, ""), "1");
    EXPECT_EQ(r.GetValue("A", 7, ""), "3");
    // Selecting an empty name fails but keeps the current table, as the next read shows.
    EXPECT_FALSE(r.SelectTable(""));
    EXPECT_EQ(r.GetValue("B", 2, ""), "y");
    // Selecting an unknown name fails too, but it also clears the current table, so a read with an
    // empty name then finds nothing.
    EXPECT_FALSE(r.SelectTable("absent"));
    EXPECT_EQ(r.GetValue("B", 2, ""), "");
    EXPECT_EQ(r.GetValue("nope", 1, "T"), "");
    EXPECT_EQ(r.GetColumn("B", "T"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(VendorTableReader, FillRefusesBadRowsWholeAndNamesTableAndRow) {
    MXTableReader r;
    r.SetColumns({"Tenor", "Mkt BidRate"});
    r.AddRow("USD!DEPOSIT", {"1M", "1"});
    try {
        // The first of the two rows is good and the second is a cell short. The whole call must be
        // undone, or a caller who repeats it after a correction would add 3M twice.
        r.AddRows("USD!DEPOSIT", {{"3M", "2"}, {"6M"}});
        FAIL() << "short row accepted";
    } catch (const Error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("USD!DEPOSIT"), std::string::npos) << text;
        // The number counts within the table and not within the call: 1M is row 1, 3M would be row
        // 2 and 6M row 3.
        EXPECT_NE(text.find("row 3"), std::string::npos) << text;
    }
    EXPECT_EQ(r.GetColumn("Tenor", "USD!DEPOSIT").size(), 1u); // nothing half-added
    // The table would be new, so a refused first row must not leave an empty table behind.
    EXPECT_THROW(r.AddRow("X", {"1", "2", "3"}), Error);
    EXPECT_FALSE(r.HasTable("X"));
    EXPECT_THROW(r.AddTable("USD!DEPOSIT"), Error);
    EXPECT_THROW(r.AddRow("USD!DEPOSIT", {"9M", "nan"}), Error);
    EXPECT_EQ(r.GetColumn("Tenor", "USD!DEPOSIT").size(), 1u);
}

// Every quote the C library reads as NaN or as an infinity is refused alike, naming the column.
class VendorNonFiniteQuote : public ::testing::TestWithParam<const char*> {};
// Texts such as 1e999 look like ordinary numbers and become infinite only on conversion, so the
// check has to look at the converted value.
TEST_P(VendorNonFiniteQuote, IsRefusedNamingTheColumn) {
    MXTableReader r;
    r.SetColumns({"Tenor", "Mkt BidRate"});
    try {
        r.AddRow("USD!DEPOSIT", {"9M", GetParam()});
        FAIL() << "quote " << GetParam() << " accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("column 'Mkt BidRate'"), std::string::npos) << e.what();
    }
    // The refused row was the first for this table, so the table must not exist afterwards.
    EXPECT_FALSE(r.HasTable("USD!DEPOSIT"));
}
INSTANTIATE_TEST_SUITE_P(Quotes, VendorNonFiniteQuote,
                         ::testing::Values("nan", "inf", "-inf", "Infinity", "1e999", "-1e400"));

TEST(VendorCurves, DfSwapMaturitiesGoToTheNextTwentiethOfAQuarterMonth) {
    VendorFixture f;
    // Start dates one month before the rolled dates; 21 June 2025 is a Saturday (rolls to the 23rd).
    const struct {
        Date start;
        Date expected;
    } cases[] = {{Date(21, 5, 2025), Date(20, 9, 2025)},
                 {Date(20, 5, 2025), Date(20, 6, 2025)},
                 {Date(21, 11, 2025), Date(20, 3, 2026)}};
    // 21 May plus one month rolls to 23 June, which is past 20 June, so the next date is 20
    // September, kept although it is a Saturday. 20 May lands on 20 June itself and stays there.
    // 21 November goes past 20 December and on to March of the next year.
    for (const auto& c : cases)
        EXPECT_EQ(f.curves->InstrumentMaturityDate("USD!DFSWAP!USD DF", "1M", c.start).ToString("-"),
                  c.expected.ToString("-"));
}

TEST(VendorCurves, OneSidedQuoteIsThatSideAndLinksInterpolateByMaturity) {
    VendorFixture f;
    // Element 2 of the result is the quote for the side asked for. With no ask recorded, the mid
    // is the bid alone and not half of it.
    const std::vector<double> oneSided = f.curves->GetInstrumentQuote("USD!DEPOSIT", "3M", "mid");
    EXPECT_DOUBLE_EQ(oneSided[2], 1.25);
    EXPECT_DOUBLE_EQ(f.curves->GetInstrumentQuote("USD!DEPOSIT", "3M", "bid")[2], 1.25);
    // A missing side is NaN, so it cannot be mistaken for a quote of zero.
    EXPECT_TRUE(std::isnan(f.curves->GetInstrumentQuote("USD!DEPOSIT", "3M", "ask")[2]));
    EXPECT_DOUBLE_EQ(f.curves->GetInstrumentQuote("USD!DEPOSIT", "1M", "mid")[2], 4.15);
    // B matures 20 days after A and 20 days before C: half-way between 0.01 and 0.02.
    EXPECT_NEAR(f.curves->GetInstrumentQuote("USD!LONG FUT.!FUT", "B", "mid")[2], 0.015, 1e-15);
    // The same instrument by its full key, table and tenor joined by an exclamation mark. An empty
    // side gives the mid here.
    EXPECT_NEAR(f.curves->GetQuotes({"USD!LONG FUT.!FUT!B"}, "")[0], 0.015, 1e-15);
}

TEST(VendorCurves, LinkCycleIsRefusedNamingIt) {
    VendorFixture f;
    // P links to Q and Q back to P, so following the links without a record of those already
    // visited would never end.
    fill(*f.curves->rateCurves, {}, "USD!LONG FUT.!LOOP",
         {rateRow("P", "2026-01-01", "1", "1", "1", {"USD", "LONG FUT.", "LOOP", "Q", "", "", "", ""}),
          rateRow("Q", "2026-02-01", "1", "1", "1", {"USD", "LONG FUT.", "LOOP", "P", "", "", "", ""})});
    try {
        f.curves->GetInstrumentQuote("USD!LONG FUT.!LOOP", "P", "mid");
        FAIL() << "cycle followed";
    } catch (const Error& e) {
        // The message has to show the path in the order it was followed, so that the rows at fault
        // can be found in the table.
        EXPECT_NE(std::string(e.what()).find("USD!LONG FUT.!LOOP!P -> USD!LONG FUT.!LOOP!Q"), std::string::npos)
            << e.what();
    }
}

TEST(VendorCurves, BarePairReadsItsSpotAndEmptyListIsRefused) {
    VendorFixture f;
    // The pair is written with a hyphen but its spot is kept in the table EUR!USD; the mid of 1.08
    // and 1.10 is 1.09.
    EXPECT_DOUBLE_EQ(f.curves->GetQuotes({"EUR-USD"}, "SPOT")[0], 1.09);
    // A pair without a spot gives 0 and no error, so a caller has to treat 0 as no quote.
    EXPECT_DOUBLE_EQ(f.curves->GetQuotes({"USD-XXX"}, "SPOT")[0], 0.0);
    EXPECT_THROW(f.curves->GetQuotes({}, "mid"), std::runtime_error);
}

TEST(VendorCurves, SettlementDateKeysCarryTheResolvedTable) {
    VendorFixture f;
    MXGeneratorSet& g = *f.generators;
    // Two business days from this Friday skip the weekend and count Monday the 20th, which gives
    // Tuesday the 21st.
    const Date friday(17, 1, 2025);
    // Comes first so that a date for the swap generator is already known when the current table
    // changes below.
    EXPECT_EQ(g.SettlementDate(friday, "USD IRS", "SWAP"), Date(21, 1, 2025));
    // The current table now is another generator without a settle lag: an empty name must not
    // answer the swap generator's cached date.
    ASSERT_TRUE(g.generators.SelectTable("USD DF!DFSWAP"));
    EXPECT_EQ(g.SettlementDate(friday, "", ""), friday);
    // Going back shows that the answer without a lag was not kept under the empty name either.
    ASSERT_TRUE(g.generators.SelectTable("USD IRS!SWAP"));
    EXPECT_EQ(g.SettlementDate(friday, "", ""), Date(21, 1, 2025));
    // Currency spot dates likewise.
    EXPECT_EQ(f.currencies->CurrencySpotDate("USD", friday), Date(21, 1, 2025));
    ASSERT_TRUE(f.currencies->currencies.SelectTable("EUR"));
    // The empty second cell means no settle lag, so the spot date of this currency is the trade
    // date itself.
    f.currencies->currencies.AddRow("EUR2", {"TGT", "", "MF"});
    ASSERT_TRUE(f.currencies->currencies.SelectTable("EUR2"));
    EXPECT_EQ(f.currencies->CurrencySpotDate("", friday), friday);
}

TEST(VendorVolSurface, CornersInterpolateLinearlyOrInVarianceAndHoldFlatBelowTheFirstExpiry) {
    VendorFixture f;
    MXIRVolSurface& s = f.surface;
    std::vector<double> corners;
    // The tenor comes before the expiry here, the reverse of the column order in the quote tables.
    // At a strike spread of 0 the smile adds nothing to the 20 at the money.
    EXPECT_EQ(s.GetSmileVolatility("USD SWPT", "5Y", "1Y", corners, 0.0, true, "LINEAR", "put", "mid", false,
                                   false, false, ""),
              20.0);
    ASSERT_EQ(s.attributes.count("USD SWPT"), 1u);
    const auto& expiries = s.expiryMap.at("USD SWPT");
    ASSERT_EQ(expiries.size(), 2u);
    // The keys are in ascending order, so the first is the 1Y expiry and the last the 2Y one.
    const double e1 = expiries.begin()->first, e2 = expiries.rbegin()->first;
    const double t = s.tenorGrid.at("USD SWPT").at(e1).begin()->first;
    const double mid = 0.5 * (e1 + e2);
    // Emptied before each lookup, so no corner of an earlier one can remain in the list.
    corners.clear();
    // Half-way between the expiries the linear rule gives (20 + 30) / 2 = 25.
    EXPECT_NEAR(s.GetATMVolatility("USD SWPT", t, mid, corners, "put", "mid", false, ""), 25.0, 1e-12);
    corners.clear();
    // 100 sqrt((0.2^2 + 0.3^2) / 2)
    EXPECT_NEAR(s.GetATMVolatility("USD SWPT", t, mid, corners, "put", "mid", true, ""), 25.49509757, 1e-7);
    corners.clear();
    // Well before the first expiry the volatility stays at 20; carrying the slope between 1Y and
    // 2Y backwards would give less.
    EXPECT_NEAR(s.GetATMVolatility("USD SWPT", t, e1 / 12.0, corners, "put", "mid", false, ""), 20.0, 1e-12);
    // The swaption's view: a date expiry, decimals in and out.
    std::vector<double> out;
    const SwaptionVolSurface& view = s;
    // Through this interface a strike spread of 0.01 stands for the 1 of the smile table, and the
    // 21 comes back as 0.21. The expiry date is one year after the reference date.
    EXPECT_NEAR(view.GetSmileVolatility("USD SWPT", "5Y", "2026-01-15", out, 0.01, 1, "LINEAR", "put", "mid", 0, 0,
                                        0, ""),
                0.21, 1e-12);
    EXPECT_THROW(view.GetSmileVolatility("NONE", "5Y", "1Y", out, 0.0, 1, "", "put", "mid", 0, 0, 0, ""), Error);
}

TEST(VendorSabr, ShiftedVolatilityAndFitObjectiveMatchHandValues) {
    EXPECT_NEAR(shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, false), 0.1266253, 1e-7);
    EXPECT_NEAR(shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, true), 0.0041017, 1e-7);
    // With a shift of 0 the shifted formula has to agree exactly with the plain one, so the two
    // are compared without a tolerance.
    EXPECT_EQ(shiftedSabrVol(0.02, 0.03, 1.5, 0.03, 0.1, 0.5, 0.6, 0.0, false),
              sabrLognormalVol(0.02, 0.03, 1.5, 0.03, 0.1, 0.5, 0.6));
    SabrFitData d;
    // Must agree with the length of the five lists below, each of which holds one entry.
    d.n = 1;
    d.strikes = {0.03};
    d.marketVols = {0.20};
    d.forward = 0.03;
    d.expiry = 1.0;
    d.beta = 0.5;
    d.weights = {1.0};
    d.volLower = {0.19};
    d.volUpper = {0.2005};
    const double x[3] = {0.035, 0.0, 0.3};
    const double base = sabrFitObjective(3, x, nullptr, &d);
    // The model volatility is about 0.2037 against a market value of 0.20, and the squared gap
    // with weight 1 is about 1.35e-5. It also lies above the upper limit of 0.2005.
    EXPECT_NEAR(base, 1.349894e-5, 1e-11);
    d.penalty = 10.0;
    EXPECT_NEAR(sabrFitObjective(3, x, nullptr, &d), 10.0 * base, 1e-15);
    d.penalty = 0.5;
    // The wider limit puts the model value of about 0.2037 inside the band, and a penalty of 0.5
    // is expected to halve the result.
    d.volUpper = {0.21};
    EXPECT_NEAR(sabrFitObjective(3, x, nullptr, &d), 0.5 * base, 1e-15);
    // A market volatility this close to zero counts as no quote, and the point adds nothing to the
    // sum.
    d.marketVols = {5e-7};
    EXPECT_EQ(sabrFitObjective(3, x, nullptr, &d), 0.0);
}

// Lookups over the fixture with random rows and texts added: every call gives an error or a
// value, never a crash (the AddressSanitizer build raises the count with KEZ_VENDOR_FUZZ_COUNT).
TEST(VendorData, SeededRandomLookupsNeverCrash) {
    const char* env = std::getenv("KEZ_VENDOR_FUZZ_COUNT");
    const int count = env ? std::atoi(env) : 400;
    // The fixed seed repeats the same number sequence on each run, so a failure can be reproduced
    // with the same build. Compilers may evaluate several picks in one argument list in different
    // orders.
    std::mt19937 rng(85);
    const std::vector<std::string> texts = {"", "1M", "3M", "5Y", "O/N", "T/N", "S/N", "OD", "#1", "2025-06-21",
                                            "x", "0", "1", "2", "-3", "USD", "EUR", "1M-4M", "ALL", "99999999"};
    const std::vector<std::string> curvesNames = {"USD!DEPOSIT", "USD!LONG FUT.!FUT", "USD!DFSWAP!USD DF",
                                                  "USD!SWAP!USD IRS", "EUR-USD", "USD-CNY!FWD POINT", "", "!!!",
                                                  "USD!SHORT FUT.!F LCH", "USD!FRA.GEN!G", "USD!DEP.GEN.!USD IRS"};
    // The list must not be empty, because its size is the divisor. The text is returned as a copy,
    // so it outlives a list written directly into the call.
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    // One fixture serves the whole run, so added rows pile up and later lookups meet odd dates,
    // flags and links left by earlier rounds.
    VendorFixture f;
    int errors = 0, values = 0;
    for (int i = 0; i < count; ++i) {
        try {
            if (rng() % 4 == 0) {
                // Given the full width on purpose, so a row can be refused only for what its cells
                // hold.
                std::vector<std::string> row(kRateColumns.size());
                for (auto& cell : row) cell = pick(texts);
                // Stands inside the try block because a refused row is a valid outcome. The round
                // then counts as an error and its lookup is skipped.
                f.curves->rateCurves->AddRow(pick(curvesNames), row);
            }
            switch (rng() % 6) {
            case 0: f.curves->GetInstrumentQuote(pick(curvesNames), pick(texts), pick({"mid", "bid", "man", "ask", "sprd bid"})); break;
            case 1: f.curves->GetQuotes({pick(curvesNames) + "!" + pick(texts)}, pick(texts)); break;
            case 2: f.curves->InstrumentMaturityDate(pick(curvesNames), pick(texts), Date(15, 1, 2025)); break;
            case 3: {
                std::vector<double> c;
                f.surface.GetSmileVolatility("USD SWPT", pick(texts), pick(texts), c, 0.1, rng() % 2 == 0,
                                             pick({"", "LINEAR", "CUBIC", "bad"}), "put", "mid", rng() % 2 == 0, false,
                                             false, pick({"", "S1"}));
                break;
            }
            case 4: f.generators->ResolveCurveName(pick(texts), pick(texts), pick(texts), pick(texts),
                                                   pick({"DISCOUNTS", "FORWARDS", ""}), "", "", ""); break;
            default: f.curves->BuildGenericVanillaSwap(pick({"USD IRS", "", "NONE"}), Date(15, 1, 2025), pick(texts), true);
            }
            ++values;
        } catch (const std::exception&) {
            ++errors;
        } catch (const char*) {
            ++errors; // plain texts of the numeric kernels
        } catch (const std::string&) {
            ++errors;
        }
    }
    // Each finished round adds one to exactly one of the two counters. The stronger check is
    // reaching this line at all, since an exception of another type would leave the loop and fail
    // the test.
    EXPECT_EQ(values + errors, count);
}

TEST(VendorMarketTable, FillOperationsRefuseBadRowsAndDuplicates) {
    MXMarketTable table;
    table.SetColumns({"Curve Object", "Calibration Object"});
    table.AddRow("SET1", "USD OIS", {"h1", "c1"});
    // One value for two columns. The refused row must leave no trace, which the last lookup on
    // this table confirms.
    EXPECT_THROW(table.AddRow("SET1", "USD 3M", {"h2"}), Error);
    // A second row under the same pair of names is refused and does not replace the first, so h1
    // is still read below.
    EXPECT_THROW(table.AddRow("SET1", "USD OIS", {"h3", "c3"}), Error);
    EXPECT_EQ(table.GetValue("Curve Object", "SET1", "USD OIS"), "h1");
    // Empty names still find a row, here the only one in the table.
    EXPECT_EQ(table.GetValue("Calibration Object", "", ""), "c1");
    // This table answers n/a for an unknown column or row, whereas the table reader gives an empty
    // text, so the two need different checks.
    EXPECT_EQ(table.GetValue("Nope", "", ""), "n/a");
    EXPECT_EQ(table.GetValue("Curve Object", "SET1", "USD 3M"), "n/a");
    MXMarketEnvironment env;
    env.AddEntries("e.CurveSet", {{"SET1", ""}});
    // An empty list is refused, and the entry stored before it stays in place.
    EXPECT_THROW(env.AddEntries("e.CurveSet", {}), Error);
    EXPECT_EQ(env.GetEntries("e.CurveSet").front().first, "SET1");
    // An unknown name gives one pair of empty texts and not an empty list, so a caller may read
    // the first entry but must test whether it is blank.
    const auto absent = env.GetEntries("none");
    ASSERT_EQ(absent.size(), 1u);
    EXPECT_EQ(absent.front(), std::make_pair(std::string(), std::string()));
}
