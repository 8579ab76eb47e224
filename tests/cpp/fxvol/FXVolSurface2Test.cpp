// The bid/ask FX volatility surface: construction, volatilities by strike and by quote, the spread
// cache, strikes, rates and forwards, strike-notation texts, the cross, and concurrent queries.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Frequency.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_vol_surface2_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::FXForwardPointsCurve2;
using kez::FXVolSurface2;
using kez::Period;
using kez::XMatrix;
using kez::YieldCurve2;
using kez_test::errorMessage;
using kez_test::thrownText;

// Wednesday 15 January 2025, no centres: spot Friday 17 January; 3M expires 15 April, 1Y expires
// Thursday 15 January 2026 and delivers Monday 19 January 2026.
const Date kRef(15, 1, 2025);
const Date kExpiry(15, 1, 2026);
// One year after the spot date is Saturday 17 January 2026, so delivery rolls to Monday 19
// January, 367 days after spot.
const Date kDelivery(19, 1, 2026);
const Date kNotGiven("1901-01-01");

std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// The vectors of four rates must match the four years in the list, since a curve pair refuses
// sides and dates of unequal size.
YieldCurve2 flatPair(double bid, double ask) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve2(kRef, dates, std::vector<double>(4, bid), std::vector<double>(4, ask), kez::Continuous, 1, 2,
                       Date());
}

// USD/CNY spots 7.095/7.105, points -1810/-1790 at every pillar.
FXForwardPointsCurve2 cnyPoints() {
    // Points equal at every pillar give one outright per side for the dates beyond 1M: 7.095 -
    // 0.181 = 6.914 bid and 7.105 - 0.179 = 6.926 ask, with 6.92 between them. Many expected
    // numbers below rest on these.
    const auto t = tenors({"1M", "3M", "6M", "1Y", "2Y"});
    return FXForwardPointsCurve2(kRef, 7.095, std::vector<double>(t.size(), -1810.0), 7.105,
                                 std::vector<double>(t.size(), -1790.0), t, 2, Calendar(), "USD/CNY", 10000, 4);
}

// The order has to match the rows of marketQuotes, since labels and quotes are joined by position.
const std::vector<std::string> kLabels{"ATM", "25RR", "25BF", "10RR", "10BF"};

// Quote columns (3M, 1Y) of the one-sided test surface with its ATM shifted.
XMatrix marketQuotes(double atmShift) {
    // The shift moves the ATM row alone. Risk reversals and flies are equal on both sides, so
    // every put and call volatility built from them moves by the same amount as the ATM. Bid at
    // -0.001 and ask at +0.001 thus give a spread of 0.002 for all deltas.
    return XMatrix(std::vector<std::vector<double>>{
        {0.095 + atmShift, 0.10 + atmShift}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
}

// The target picks which quantity is solved from the others: 2 the foreign rates, 3 the domestic
// rates, and other values the forward points. The inputs stay the same, so tests can compare the
// three on one market.
FXVolSurface2 marketSurface(std::int32_t target = 2) {
    return FXVolSurface2(kRef, tenors({"3M", "1Y"}), kLabels, marketQuotes(-0.001), marketQuotes(0.001), cnyPoints(),
                         flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), target, 0, Calendar(), 0, 0, false, false,
                         kNotGiven, "USD/CNY", 2);
}

// ---- construction ------------------------------------------------------------------------------

TEST(FXVolSurface2Build, SideRowsFromRiskReversalsAndFlies) {
    const XMatrix bid(std::vector<std::vector<double>>{{0.10, 0.11}, {0.01, 0.02}, {0.004, 0.005}});
    const XMatrix ask(std::vector<std::vector<double>>{{0.102, 0.112}, {0.01, 0.02}, {0.004, 0.005}});
    const FXVolSurface2 s(kRef, tenors({"3M", "1Y"}), {"ATM", "25RR", "25BF"}, bid, ask, cnyPoints(),
                          flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0, false, false,
                          kNotGiven, "USD/CNY", 2);
    // 25P = ATM + BF - RR/2, 25C = ATM + BF + RR/2.
    const std::vector<std::vector<double>> bidRows{{0.099, 0.105}, {0.10, 0.11}, {0.109, 0.125}};
    // The rows come back from put to call whatever the label order: 25P, ATM, 25C. For the 3M bid
    // that is 0.10 + 0.004 - 0.005 = 0.099, then 0.10, then 0.109.
    const auto bids = s.GetVolatilities("BID"), asks = s.GetVolatilities("ask"), mids = s.GetVolatilities("MID");
    ASSERT_EQ(bids.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_NEAR(bids[r][c], bidRows[r][c], 1e-12);
            EXPECT_NEAR(asks[r][c], bidRows[r][c] + 0.002, 1e-12);
            EXPECT_NEAR(mids[r][c], bidRows[r][c] + 0.001, 1e-12);
        }
    // The spread between the sides is interpolated in time per delta row, so there must be one
    // interpolation for each row.
    EXPECT_EQ(s.m_spreadInterpolations.size(), s.GetDeltaStrings().size());
    EXPECT_EQ(s.GetSpotDate(), Date(17, 1, 2025));
    // Expiry days count from the reference date and not from spot: 90 to 15 April 2025 and 365 to
    // 15 January 2026.
    EXPECT_EQ(s.m_expiryDays, (std::vector<std::int32_t>{kez::Date(15, 4, 2025) - kRef, kExpiry - kRef}));
    EXPECT_EQ(s.GetTypeName(), "FXVolSurface2");
}

TEST(FXVolSurface2Build, Refusals) {
    const XMatrix two(std::vector<std::vector<double>>{{0.10, 0.11}, {0.01, 0.02}});
    const XMatrix three(std::vector<std::vector<double>>{{0.10, 0.11}, {0.01, 0.02}, {0.004, 0.005}});
    // Varies the labels, the two quote matrices and the target and keeps the rest valid, so a
    // refusal can only come from what the case changed.
    auto build = [&](std::vector<std::string> labels, const XMatrix& bid, const XMatrix& ask, int target) {
        FXVolSurface2(kRef, tenors({"3M", "1Y"}), labels, bid, ask, cnyPoints(), flatPair(0.044, 0.046),
                      flatPair(0.0195, 0.0205), target, 0, Calendar(), 0, 0, false, false, kNotGiven, "USD/CNY", 2);
    };
    EXPECT_EQ(errorMessage([&] { build({"ATM", "25RR", "25BF"}, two, two, 2); }),
              "DeltaStrings/Tenors/Volatilities size not match!");
    // Two labels fit the two bid rows, so the labels pass and the ask with its three rows is what
    // fails.
    EXPECT_EQ(errorMessage([&] { build({"ATM", "25RR"}, two, three, 2); }), "BID/ASK vols size should be same!");
    // Here the rows fit the labels, but two columns of quotes meet a single tenor.
    EXPECT_EQ(errorMessage([&] {
                  FXVolSurface2(kRef, tenors({"3M"}), {"ATM", "25RR"}, two, two, cnyPoints(), flatPair(0.044, 0.046),
                                flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0, false, false, kNotGiven, "USD/CNY",
                                2);
              }),
              "DeltaStrings/Tenors/Volatilities size not match!");
    // Targets other than 2 and 3 imply the points from the two curve pairs.
    for (int target : {0, 1, 7}) EXPECT_NO_THROW(build({"ATM", "25RR", "25BF"}, three, three, target)) << target;
}

// ---- volatilities and the spread cache ---------------------------------------------------------

TEST(FXVolSurface2Volatility, ByStrikeAroundTheMidSurface) {
    const FXVolSurface2 s = marketSurface();
    // A forward of 0.0 means that none is given, and the surface takes its own for the expiry.
    const double mid = s.GetVolatility(7.00, kExpiry, "mid", 0.0);
    EXPECT_NEAR(mid, 0.1010509989, 1e-9);
    // The mid comes straight from the mid surface and needs no spread, so the cache is still
    // empty.
    EXPECT_EQ(s.SpreadCacheSize(), 0u);
    // Every row's spread is 0.002, so the sides are the mid -/+ 0.001 at any strike.
    EXPECT_NEAR(s.GetVolatility(7.00, kExpiry, "BID", 0.0), mid - 0.001, 1e-12);
    EXPECT_NEAR(s.GetVolatility(7.00, kExpiry, "ASK", 0.0), mid + 0.001, 1e-12);
    // A side that is none of the three is refused as the quote-label form refuses it, not taken
    // for the ask.
    for (const char* side : {"OFFER", "XYZ", "", "B", "ASK "})
        EXPECT_THROW(s.GetVolatility(7.00, kExpiry, side, 0.0), kez::Error) << side;
    // Bid and ask use the same spread at opposite signs, so both queries share one entry. The
    // refused sides have added none.
    EXPECT_EQ(s.SpreadCacheSize(), 1u);
    // Forwards that print alike with six decimals share the entry.
    s.GetVolatility(7.0, kExpiry, "BID", 6.9234561);
    s.GetVolatility(7.0, kExpiry, "BID", 6.9234564);
    EXPECT_EQ(s.SpreadCacheSize(), 2u);
    // An expiry on or before the reference date answers for the day after.
    EXPECT_DOUBLE_EQ(s.GetVolatility(7.0, kRef, "BID", 6.9), s.GetVolatility(7.0, kRef + 1, "BID", 6.9));
    // A copy starts with the entries and fills its own.
    const FXVolSurface2 copy(s);
    // Compared with the original's size and not with a number, because the queries just above may
    // have added entries of their own.
    EXPECT_EQ(copy.SpreadCacheSize(), s.SpreadCacheSize());
    // A forward not seen before adds an entry to the copy; the original must stay as it was, so
    // the two do not share storage.
    copy.GetVolatility(7.0, kExpiry, "BID", 6.5);
    EXPECT_EQ(copy.SpreadCacheSize(), s.SpreadCacheSize() + 1);
}

TEST(FXVolSurface2Volatility, FloorOfTheSidesAndNaN) {
    // A wide spread at the puts only: far below the lowest pillar strike the flat spread end
    // exceeds twice the mid volatility there.
    const XMatrix bid(std::vector<std::vector<double>>{{0.001, 0.001}, {0.10, 0.10}, {0.10, 0.10}});
    // The 25P row runs from 0.001 to 0.40, a mid of 0.2005 and a spread of 0.399, while the other
    // rows are 0.002 wide. Half of 0.399 is the 0.1995 checked below.
    const XMatrix ask(std::vector<std::vector<double>>{{0.40, 0.40}, {0.102, 0.102}, {0.102, 0.102}});
    const FXVolSurface2 s(kRef, tenors({"3M", "1Y"}), {"25P", "ATM", "25C"}, bid, ask, cnyPoints(),
                          flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0, false, false,
                          kNotGiven, "USD/CNY", 2);
    const double K = s.StrikeFromDeltaString("25P", kExpiry, "MID");
    const double mid = s.GetVolatility(K, kExpiry, "MID", 0.0);
    // At the 25P strike the spread is 0.399: the bid would be 0.2005 - 0.1995 > 0.
    EXPECT_NEAR(s.GetVolatility(K, kExpiry, "BID", 0.0), mid - 0.1995, 1e-6);
    EXPECT_NEAR(s.GetVolatility(K, kExpiry, "ASK", 0.0), mid + 0.1995, 1e-6);
    const double nan = std::nan("");
    const double v = s.GetVolatility(nan, kExpiry, "MID", 0.0);
    EXPECT_TRUE(std::isnan(v) || v > 0.0);
    // NaN has to survive the floor on the sides. A comparison with NaN is false, so a floor taken
    // in the wrong order would return the floor itself and hide the bad strike behind a plausible
    // volatility.
    EXPECT_TRUE(std::isnan(s.GetVolatility(nan, kExpiry, "BID", 0.0)));
    EXPECT_TRUE(std::isnan(s.GetVolatility(nan, kExpiry, "ASK", 0.0)));
    // An empty surface refuses rather than reading curves it does not have.
    const FXVolSurface2 empty;
    // Any exception will do; the check is that a default-built surface does not return a number.
    EXPECT_NE(thrownText([&] { empty.GetForeignRate(kExpiry, false, "BID", false); }), kez_test::nothingThrown);
    EXPECT_NE(thrownText([&] { empty.GetVolatility(7.0, kExpiry, "BID", 0.0); }), kez_test::nothingThrown);
    // A text of this length is answered as unrecognised, with an empty kind, and must neither
    // throw nor exhaust the stack.
    EXPECT_EQ(FXVolSurface2::ParseStrikeNotation(std::string(100000, '1') + "OTM").first, "");
}

TEST(FXVolSurface2Volatility, SideOverridesAreAveragedForTheMid) {
    const FXVolSurface2 s = marketSurface();
    // Both sides given: their mean; one side given: its mean with the other side's own quote.
    EXPECT_DOUBLE_EQ(s.GetVolatility(6.8, kExpiry, "MID", 0.0, {{"25RR", 0.01}}, {{"25RR", 0.03}}),
                     s.m_midSurface->GetVolatility(6.8, kExpiry, s.GetForward(kExpiry, false, "MID", false),
                                                   {{"25RR", 0.02}}));
    // Only the ask is overridden, so the bid side keeps its own 1Y quote of 0.099 and the mid sees
    // (0.099 + 0.12) / 2 = 0.1095.
    EXPECT_DOUBLE_EQ(s.GetVolatility(6.8, kExpiry, "MID", 0.0, {}, {{"ATM", 0.12}}),
                     s.m_midSurface->GetVolatility(6.8, kExpiry, s.GetForward(kExpiry, false, "MID", false),
                                                   {{"ATM", (0.099 + 0.12) / 2}}));
}

TEST(FXVolSurface2Volatility, BoundedCacheKeepsAnswers) {
    const FXVolSurface2 s = marketSurface();
    const double first = s.GetVolatility(7.0, kExpiry, "BID", 6.90);
    // These are 300 forwards that differ in the third decimal, and so 300 separate keys, more than
    // the cache holds. The one at i = 100 prints as 6.900000 and meets the entry made above.
    for (int i = 0; i < 300; ++i) s.GetVolatility(7.0, kExpiry, "ASK", 6.80 + 0.001 * i);
    EXPECT_EQ(s.SpreadCacheSize(), 256u);
    // Whether or not the first entry was dropped meanwhile, the answer must be the same: the bound
    // may cost time but must not change a result.
    EXPECT_DOUBLE_EQ(s.GetVolatility(7.0, kExpiry, "BID", 6.90), first);
}

TEST(FXVolSurface2Volatility, ByQuoteAndAtm) {
    const FXVolSurface2 s = marketSurface();
    // The tolerance is wider than for strike queries at 1e-12.
    EXPECT_NEAR(s.GetVolatility("ATM", kExpiry, "BID", 0.0), 0.099, 1e-7);
    EXPECT_NEAR(s.GetVolatility("ATM", kExpiry, "ASK", 0.0), 0.101, 1e-7);
    EXPECT_NEAR(s.GetVolatility("25RR", kExpiry, "mid", 0.0), 0.02, 1e-7);
    EXPECT_EQ(errorMessage([&] { s.GetVolatility("ATM", kExpiry, "OFFER", 0.0); }), "BidMidAsk error!");
    const double atm = s.GetATMVol(kExpiry, "MID");
    EXPECT_NEAR(atm, 0.10, 1e-9);
    EXPECT_NEAR(s.GetATMVol(kExpiry, "BID"), atm - 0.001, 1e-12);
    // This query takes a side it does not know as the ask, whereas GetVolatility refuses one.
    EXPECT_NEAR(s.GetATMVol(kExpiry, "X"), atm + 0.001, 1e-12);
    const XMatrix rows(std::vector<std::vector<double>>{{0.095, 0.10}, {0.11, 0.12}});
    // Quotes with a put and a call row but no ATM can be built into a surface; only asking for its
    // ATM volatility fails.
    const FXVolSurface2 noAtm(kRef, tenors({"3M", "1Y"}), {"25P", "25C"}, rows, rows, cnyPoints(),
                              flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0, false, false,
                              kNotGiven, "USD/CNY", 2);
    // The mid surface refuses first; either way no number comes out.
    EXPECT_NE(thrownText([&] { noAtm.GetATMVol(kExpiry, "BID"); }), kez_test::nothingThrown);
}

// ---- strikes, rates and forwards ---------------------------------------------------------------

TEST(FXVolSurface2Market, StrikesRatesAndForwards) {
    const FXVolSurface2 s = marketSurface();
    // Half the outright spread: ((7.105 - 0.179) - (7.095 - 0.181)) / 2 = 0.006.
    // The strike search meets its target to about 1e-9 in strike.
    EXPECT_NEAR(s.StrikeFromDeltaString("25P", kExpiry, "BID"), 6.5365561828, 1e-8);
    // The sides of a strike lie half the outright spread either side of the mid strike, so the
    // difference holds to rounding although the strike itself comes from a search.
    EXPECT_NEAR(s.StrikeFromDeltaString("25P", kExpiry, "ASK") - s.StrikeFromDeltaString("25P", kExpiry, "MID"),
                0.006, 1e-12);
    // Foreign bid from the ask quotes: ((1 + 0.0205 x 367/365) x 7.105 / 6.926 - 1) x 360 / 367.
    EXPECT_NEAR(s.GetForeignRate(kDelivery, true, "BID", false), 0.0460934293, 1e-10);
    EXPECT_NEAR(s.GetForeignRate(kDelivery, true, "BID", false),
                ((1 + 0.0205 * 367 / 365.0) * 7.105 / 6.926 - 1) * 360 / 367.0, 2e-10);
    // The flag tells how the date is meant: true for a delivery date, false for an expiry that
    // first has to be carried to its delivery. Expiry 15 January and delivery 19 January 2026
    // therefore name the same forward.
    EXPECT_NEAR(s.GetForward(kDelivery, true, "BID", false), 6.914, 1e-12);
    EXPECT_NEAR(s.GetForward(kExpiry, false, "ask", false), 6.926, 1e-12);
    EXPECT_NEAR(s.GetForwardPoint(kDelivery, true, "MID", true), -1800.0, 1e-9);
    EXPECT_EQ(s.GetSpotBidAsk(), std::make_pair(7.095, 7.105));
    // With target 2 the domestic pair is an input, so its rate comes back unchanged.
    EXPECT_NEAR(s.GetDomesticRate(kDelivery, true, "ASK", false), 0.0205, 1e-12);
    EXPECT_EQ(s.GetForwards("BID").size(), 2u);
    EXPECT_EQ(s.GetStrikes().size(), 2u);
    // The first times run from the reference date to expiry, the second from spot to delivery,
    // both over 365 days. Volatility uses the former and rates the latter, so mixing them up would
    // show as 365 against 367.
    EXPECT_NEAR(s.GetTimes().first[1], 365 / 365.0, 1e-15);
    EXPECT_NEAR(s.GetTimes().second[1], 367 / 365.0, 1e-15);
    // The surface of a side carries the spot of that side and not the mid.
    EXPECT_DOUBLE_EQ(s.SideSurface("BID").m_spot, 7.095);
}

TEST(FXVolSurface2Market, ImpliedDomesticAndPoints) {
    const FXVolSurface2 term = marketSurface(3);
    // Domestic rates of a side from that side's quotes, Act/365 on the term side.
    const double t = 367.0;
    // The bid takes the foreign bid, the bid outright 6.914 and the bid spot 7.095. The foreign
    // rate accrues on 360 days and the domestic one on 365, so the result is converted with 365 /
    // t.
    EXPECT_NEAR(term.GetDomesticRate(kDelivery, true, "BID", false),
                ((1 + 0.044 * t / 360) * 6.914 / 7.095 - 1) * 365 / t, 1e-9);
    const FXVolSurface2 fwd = marketSurface(1);
    // The reference date rolls onto the spot date: no days, no points.
    EXPECT_DOUBLE_EQ(fwd.GetForwardPoint(kRef, false, "BID", false), 0.0);
    const auto curve = fwd.ForwardPointsCurve("MID");
    // Tenors that fall on one date must have been merged, since interpolation cannot work across
    // an interval of length zero.
    for (std::size_t i = 1; i < curve.m_dates.size(); ++i) EXPECT_LT(curve.m_dates[i - 1], curve.m_dates[i]);
}

// ---- strike-notation texts ---------------------------------------------------------------------

struct NotationCase {
    // An unrecognised text is reported by an empty kind together with the number -1; parsing does
    // not throw for it.
    const char* text;
    const char* kind;
    double number;
};

class StrikeNotation : public ::testing::TestWithParam<NotationCase> {};

TEST_P(StrikeNotation, Parses) {
    // The comparison of kinds is by content, as the left side is a std::string; two bare char
    // pointers would compare by address.
    const NotationCase c = GetParam();
    const auto parsed = FXVolSurface2::ParseStrikeNotation(c.text);
    EXPECT_EQ(parsed.first, c.kind);
    EXPECT_DOUBLE_EQ(parsed.second, c.number);
}

// The accepted forms cover upper and lower case, blanks and tabs around the word, an optional
// percent sign and the number on either side. A delta needs its D and has to stay below 100, so
// "100D" and "25P" are turned down.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrikeNotation,
    ::testing::Values(NotationCase{"5% otm", "OTM", 5}, NotationCase{"5 OTM", "OTM", 5},
                      NotationCase{"OTM 5%", "OTM", 5}, NotationCase{"otm5", "OTM", 5},
                      NotationCase{" atmf\t", "ATMF", 0}, NotationCase{"ITMF 2.5", "ITMF", 2.5},
                      NotationCase{"25D", "D", 25}, NotationCase{"25.5D", "D", 25.5}, NotationCase{"D25D", "D", 25},
                      NotationCase{"100D", "", -1}, NotationCase{"25P", "", -1}, NotationCase{"ATM FWD", "", -1}));

TEST(StrikeNotationTexts, StrikesOfTextsAndTextsOfStrikes) {
    const FXVolSurface2 s = marketSurface();
    // The flag 1 means a put, which is in the money above the reference: 7.0 x 1.1 = 7.7. For the
    // call, 7.0 x 0.9 = 6.3.
    EXPECT_NEAR(s.StrikeFromString("10% ITM", "BID", 1, kExpiry, 7.0, 0.0), 7.7, 1e-12);
    EXPECT_NEAR(s.StrikeFromString("10% ITM", "BID", 0, kExpiry, 7.0, 0.0), 6.3, 1e-12);
    // A spot or forward passed as 0.0 is looked up from the side asked for, here the ask spot
    // 7.105. A positive one is used as given, as the 6.95 in the next check.
    EXPECT_NEAR(s.StrikeFromString("ATMS", "ASK", 0, kExpiry, 0.0, 0.0), 7.105, 1e-12);
    EXPECT_NEAR(s.StrikeFromString("atm", "BID", 0, kExpiry, 0.0, 6.95), 6.95, 1e-12);
    EXPECT_NEAR(s.StrikeFromString("ATMF", "BID", 0, kExpiry, 0.0, 0.0), 6.914, 1e-12);
    // F exp(-sigma^2 T / 2) with the bid forward 6.914 and the bid ATM volatility, T = 1.
    EXPECT_NEAR(s.StrikeFromString("ATMD", "BID", 0, kExpiry, 0.0, 0.0), 6.8802008271, 1e-9);
    const double atm = s.GetATMVol(kExpiry, "BID");
    EXPECT_NEAR(s.StrikeFromString("ATMD", "BID", 0, kExpiry, 0.0, 0.0), 6.914 * std::exp(-0.5 * atm * atm), 1e-12);
    // A bare delta carries no option type, so the put flag adds the P, and the number is printed
    // with six decimals to form the label.
    EXPECT_DOUBLE_EQ(s.StrikeFromString("25D", "BID", 1, kExpiry, 0.0, 0.0),
                     s.StrikeFromDeltaString("25.000000DP", kExpiry, "BID"));
    // A text that fits no notation gives the strike -1, which cannot be a real strike; a caller
    // has to test for it.
    EXPECT_DOUBLE_EQ(s.StrikeFromString("ATMX", "BID", 1, kExpiry, 0.0, 0.0), -1.0);
    // 7.35 / 7 - 1 = 5%, out of the money for a call and in the money for a put. The third
    // argument says that the reference is a forward and adds the F.
    EXPECT_EQ(s.DeltaStringFromStrike(7.35, 0, false, 7), "5.000%OTM");
    EXPECT_EQ(s.DeltaStringFromStrike(6.65, 1, true, 7), "5.000%OTMF");
    EXPECT_EQ(s.DeltaStringFromStrike(7.35, 1, false, 7), "5.000%ITM");
    // The strike is off the reference by about 1.4e-8 in relative terms, which counts as at the
    // money; an exact comparison would print a text of 0.000%.
    EXPECT_EQ(s.DeltaStringFromStrike(7.0000001, 0, true, 7), "ATMF");
    // The moneyness divides by the reference level, so zero has to be refused.
    EXPECT_EQ(errorMessage([&] { s.DeltaStringFromStrike(7.0, 0, true, 0.0); }),
              "DeltaStringFromStrike: reference level must be positive");
    // 400 digits still parse as a notation but exceed the largest double, about 1.8e308, so the
    // conversion error reaches the caller.
    EXPECT_EQ(thrownText([&] { s.StrikeFromString(std::string(400, '9') + " OTM", "BID", 0, kExpiry, 7, 7); }),
              "stod argument out of range");
}

// ---- cross -------------------------------------------------------------------------------------

struct CrossVolCase {
    // The sign s is +1 when both flags are equal and -1 when they differ, since inverting one leg
    // turns round its correlation with the other.
    double rho;
    bool firstInverted, secondInverted;
    double expected;
};

class CrossVolatilities : public ::testing::TestWithParam<CrossVolCase> {};

// Legs 0.10 and 0.08: sqrt(0.0164 - 2 s rho 0.008).
TEST_P(CrossVolatilities, SignedCorrelation) {
    // With 0.6 and equal flags the variance is 0.0164 - 0.0096 = 0.0068, a volatility of 0.08246.
    // With one leg inverted it is 0.0164 + 0.0096 = 0.026, or 0.16125.
    const CrossVolCase c = GetParam();
    EXPECT_NEAR(FXVolSurface2::CrossVolatility(0.10, 0.08, c.rho, c.firstInverted, c.secondInverted), c.expected,
                1e-10);
}

INSTANTIATE_TEST_SUITE_P(Legs, CrossVolatilities,
                         ::testing::Values(CrossVolCase{0.6, false, false, 0.0824621125},
                                           CrossVolCase{0.6, true, true, 0.0824621125},
                                           CrossVolCase{-0.6, false, false, 0.1612451550},
                                           CrossVolCase{0.6, true, false, 0.1612451550},
                                           CrossVolCase{0.6, false, true, 0.1612451550}));

TEST(FXVolSurface2Cross, CommonRowsTenorsAndDates) {
    const FXVolSurface2 leg = marketSurface();
    const FXVolSurface2 cross(kRef, leg, leg, 0.6, false, true, Calendar(), 0, 2, 0, false, FXForwardPointsCurve2(), 0,
                              false, false, kNotGiven, true, 0, 0, 10000, 4);
    // Both legs are the same surface, so no row may be lost when the common rows are picked. The
    // assertion is fatal because rows[2] is read next.
    ASSERT_EQ(cross.GetDeltaStrings().size(), leg.GetDeltaStrings().size());
    const auto legRows = leg.GetVolatilities("BID");
    const auto rows = cross.GetVolatilities("BID");
    // A product of a leg with itself: 2 sigma^2 (1 + rho) under the mend.
    EXPECT_NEAR(rows[2][1], legRows[2][1] * std::sqrt(2 * 1.6), 1e-9);
    // The cross is asked for 8 days after the reference date of its legs, and volatilities quoted
    // from another day cannot be combined.
    EXPECT_EQ(errorMessage([&] {
                  FXVolSurface2(kRef + 8, leg, leg, 0.6, false, false, Calendar(), 0, 2, 0, false,
                                FXForwardPointsCurve2(), 0, false, false, kNotGiven, true, 0, 0, 10000, 4);
              }),
              "Reference Date of two surface not same!");
}

// ---- concurrent queries ------------------------------------------------------------------------

TEST(FXVolSurface2Threads, EightThreadsAgreeWithOne) {
    const FXVolSurface2 shared = marketSurface();
    // The reference answers come from a separate surface, so that the cache of the shared one is
    // still empty when the threads start and they compete to fill it.
    const FXVolSurface2 alone = marketSurface();
    const std::vector<double> strikes{6.5, 6.8, 7.0, 7.2};
    const std::vector<Date> expiries{Date(1, 3, 2025), Date(15, 6, 2025), kExpiry};
    const std::vector<double> forwards{0.0, 6.90, 6.95};
    std::vector<double> expected;
    for (const Date& e : expiries)
        for (double f : forwards)
            for (double k : strikes)
                for (const char* side : {"BID", "ASK"}) expected.push_back(alone.GetVolatility(k, e, side, f));
    constexpr int kThreads = 8;
    // Each thread writes to its own slot, and the outer vectors are sized before any thread
    // starts, so the results need no lock and no slot moves.
    std::vector<std::vector<double>> seen(kThreads);
    std::vector<std::exception_ptr> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                // The first round mostly fills the cache and the later ones mostly read it, so
                // both paths run side by side. Clearing the slot keeps one round of answers, the
                // last.
                for (int round = 0; round < 3; ++round) {
                    seen[t].clear();
                    for (const Date& e : expiries)
                        for (double f : forwards)
                            for (double k : strikes)
                                for (const char* side : {"BID", "ASK"})
                                    seen[t].push_back(shared.GetVolatility(k, e, side, f));
                    seen[t].push_back(shared.GetVolatility("ATM", kExpiry, "MID", 0.0));
                }
            } catch (...) {
                // An exception leaving the thread function would end the whole program, so it is
                // stored and reported after the join.
                errors[t] = std::current_exception();
            }
        });
    // The joins must come before the slots are read: they make the writes of the threads visible
    // here.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_FALSE(errors[t]) << t;
        // The strike queries give 3 x 3 x 4 x 2 = 72 answers, and the ATM query at the end of the
        // round adds one more.
        ASSERT_EQ(seen[t].size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(seen[t][i], expected[i]) << t << " " << i;
    }
    // Strikes and sides share the entry of their expiry and forward, so 3 x 3 = 9 remain however
    // the threads interleave. More would mean that a race stored a key twice.
    EXPECT_EQ(shared.SpreadCacheSize(), expiries.size() * forwards.size());
}

} // namespace

}  // namespace fx_vol_surface2_test
}  // namespace
