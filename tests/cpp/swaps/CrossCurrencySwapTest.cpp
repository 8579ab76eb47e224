#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cross_currency_swap_test {

using namespace kez_test;
using kez::CrossCurrencySwap;
using kez::YieldCurvePtr;

namespace {

const kez::Date kStart = ymd(2025, 1, 15);

// A two-year quarterly swap from 2025-01-15 on weekends-only calendars: 1m base notional at FX
// 1.25, Act/365F on both legs, fixing in advance without lag.
struct XccyTerms {
    kez::Date settlement = kStart;
    kez::Date start = kStart;
    kez::Date end = ymd(2027, 1, 15);
    double margin = 0.0;
    double fx = 1.25;
    int resettable = 0;
    int daysBackward = 0;
    int daysForward = 0;
    boost::shared_ptr<kez::Calendar> external;
    bool termCalendar = true;

    CrossCurrencySwap build() const {
        const auto cal = boost::make_shared<kez::Calendar>();
        const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
        return CrossCurrencySwap(settlement, start, end, cal, dc, margin, fx, kez::Quarterly, kez::Quarterly,
                                 termCalendar ? cal : nullptr, nullptr, nullptr, 1e6, resettable, daysBackward,
                                 daysForward, cal, cal, external, 0, 0, -100.0, -100.0, -100.0, -100.0,
                                 kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, true, 0, 0, cal, cal,
                                 true, 0, 0, cal, cal, dc);
    }
};

// PV per unit notional of a floating leg with both exchanges, valued at its start: pay out the
// notional, receive coupons N (e^(z_e days/365) - 1) (the estimation curve's growth over each
// period, whatever the index's compounding) and the notional back, discounted on a flat curve z_d.
double exchangedLegValue(double ze, double zd, const std::vector<kez::Date>& d) {
    double v = -1.0 + flatDf(zd, d.front(), d.back());
    for (std::size_t i = 1; i < d.size(); ++i)
        v += std::expm1(ze * (d[i] - d[i - 1]) / 365.0) * flatDf(zd, d.front(), d[i]);
    return v;
}

TEST(CrossCurrencySwapPrice, TermLegInBaseCurrencyAndFairMargin) {
    const YieldCurvePtr base = flatCurvePtr(kStart, 0.03);
    const YieldCurvePtr termEst = flatCurvePtr(kStart, 0.04);
    const YieldCurvePtr termDisc = flatCurvePtr(kStart, 0.035);
    XccyTerms terms;
    CrossCurrencySwap swap = terms.build();
    // On one curve at the swap's own FX rate the two legs mirror each other.
    EXPECT_NEAR(swap.Price(base, base, base, base, 1.25), 0.0, 1e-6);
    // The term leg (1.25m receiving) on its own curves, brought to base currency at spot 1.3,
    // plus the paying base leg (on one curve it telescopes to par).
    const std::vector<kez::Date> q = plainQuarterEnds();
    const double expected =
        1.25e6 * exchangedLegValue(0.04, 0.035, q) / 1.3 - 1e6 * exchangedLegValue(0.03, 0.03, q);
    EXPECT_NEAR(swap.Price(base, base, termEst, termDisc, 1.3), expected, 1e-6);

    const double fair = swap.FairValue(base, base, termEst, termDisc, 1.3);
    terms.margin = fair;
    CrossCurrencySwap atFair = terms.build();
    EXPECT_NEAR(atFair.Price(base, base, termEst, termDisc, 1.3), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(atFair.Quote(), fair);
}

// Mode 1 resets on the term payment dates: N_i = N_0 DF_b(S, r_i) / DF_t(S, r_i) inside, the
// last notional repeats the one before it.
TEST(CrossCurrencySwapReset, NotionalsFollowTheFxCurves) {
    XccyTerms terms;
    terms.resettable = 1;
    CrossCurrencySwap swap = terms.build();
    const YieldCurvePtr fb = flatCurvePtr(kStart, 0.03);
    const YieldCurvePtr ft = flatCurvePtr(kStart, 0.01);
    const std::vector<kez::Date> q = plainQuarterEnds();
    ASSERT_EQ(swap.m_resetSchedule.Dates(), q);
    const std::vector<double> n = swap.ResetNotionals(fb, ft);
    ASSERT_EQ(n.size(), q.size());
    EXPECT_DOUBLE_EQ(n[0], 1.25e6);
    for (std::size_t i = 1; i + 1 < q.size(); ++i)
        EXPECT_NEAR(n[i], 1.25e6 * std::exp(-0.02 * (q[i] - kStart) / 365.0), 1e-6) << i;
    EXPECT_DOUBLE_EQ(n.back(), n[n.size() - 2]);
    // The leg is untouched until the swap is priced; pricing keeps the reset notionals.
    EXPECT_DOUBLE_EQ(swap.m_termLeg->m_faceValues[3], 1.25e6);
    swap.Price(fb, fb, ft, ft, 1.25, fb, ft);
    EXPECT_NEAR(swap.m_termLeg->m_faceValues[3], n[3], 1e-9);

    // Settled after every reset date: nothing moves.
    terms.settlement = ymd(2027, 6, 1);
    CrossCurrencySwap late = terms.build();
    for (double v : late.ResetNotionals(fb, ft)) EXPECT_DOUBLE_EQ(v, 1.25e6);

    // Not resettable: no reset notionals, and pricing needs no settlement date.
    XccyTerms plain;
    plain.settlement = kez::Date();
    EXPECT_TRUE(plain.build().ResetNotionals(fb, ft).empty());
    EXPECT_EQ(thrownText([&] { plain.build().Price(fb, fb, fb, fb, 1.25); }), nothingThrown);
    plain.resettable = 1;
    EXPECT_EQ(errorMessage([&] { plain.build().Price(fb, fb, fb, fb, 1.25); }), "Invalid settlement date");
}

// The backward lag is stepped by its negation, which the smallest int lacks: refused, not wrapped.
TEST(CrossCurrencySwapReset, RefusesADaysBackwardWithoutANegation) {
    XccyTerms terms;
    terms.resettable = 2;
    terms.daysBackward = std::numeric_limits<int>::min();
    EXPECT_NE(kez_test::errorMessage([&] { terms.build(); }).find("out of range"), std::string::npos);
}

TEST(CrossCurrencySwapReset, ShiftedDatesLandOnExternalBusinessDays) {
    XccyTerms terms;
    terms.resettable = 2;
    terms.external = boost::make_shared<kez::Calendar>();
    terms.external->AddHolidays({ymd(2025, 7, 15)});
    CrossCurrencySwap swap = terms.build();
    const std::vector<kez::Date>& r = swap.m_resetSchedule.Dates();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[2], ymd(2025, 7, 16));
    EXPECT_EQ(r[1], ymd(2025, 4, 15));
    // Two business days back, one forward.
    terms.daysBackward = 2;
    terms.daysForward = 1;
    terms.external.reset();
    EXPECT_EQ(terms.build().m_resetSchedule.Dates()[1], ymd(2025, 4, 14));
}

class FakeMarket : public kez::MarketCurveSet, public kez::CurrencyPairQuotes {
public:
    std::map<std::string, YieldCurvePtr> curves;
    std::map<std::string, double> spots;
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> GetEntries(const std::string&) override { return {{"", ""}}; }
    YieldCurvePtr GetCurve(const std::string& key) override {
        asked.push_back(key);
        auto it = curves.find(key);
        if (it == curves.end()) throw std::runtime_error("no curve " + key);
        return it->second;
    }
    bool HasCurrencyPair(const std::string& pair) override { return spots.count(pair) > 0; }
    std::vector<double> MarketValues(const std::vector<std::string>& names, const std::string& field) override {
        if (field != "SPOT") return {};
        auto it = spots.find(names.at(0));
        return {it == spots.end() ? 0.0 : it->second};
    }
};

TEST(CrossCurrencySwapCurveSet, ReversedPairAndDiscountCurvesAsFxCurves) {
    auto market = boost::make_shared<FakeMarket>();
    market->spots["USD-CNY"] = 7.0;
    market->curves["B"] = flatCurvePtr(kStart, 0.03);
    market->curves["T"] = flatCurvePtr(kStart, 0.02);
    XccyTerms terms;
    terms.resettable = 1;
    CrossCurrencySwap swap = terms.build();
    swap.SetAttribute("currency", "CNY");
    swap.SetAttribute("othercurrency", "USD");
    EXPECT_DOUBLE_EQ(CrossCurrencySwap::SpotFromQuotes("CNY", "USD", *market), 1.0 / 7.0);
    EXPECT_EQ(thrownText([&] { swap.Price(market); }),
              "Error: Not all required valuation curves have been set for basis swap object");
    EXPECT_TRUE(market->asked.empty());
    swap.SetAttribute("yc_baseest", "B");
    swap.SetAttribute("yc_basedisc", "B");
    swap.SetAttribute("yc_termest", "T");
    swap.SetAttribute("yc_termdisc", "T");
    const double v = swap.Price(market);
    EXPECT_EQ(market->asked, (std::vector<std::string>{"B", "B", "T", "T", "B", "T"}));
    CrossCurrencySwap direct = terms.build();
    const YieldCurvePtr b = market->curves["B"], t = market->curves["T"];
    EXPECT_NEAR(v, direct.Price(b, b, t, t, 1.0 / 7.0, b, t), 1e-9);
    // An unquoted pair is answered with 0: no silent infinity.
    swap.SetAttribute("othercurrency", "JPY");
    EXPECT_NE(errorMessage([&] { swap.Price(market); }).find("No usable FX spot"), std::string::npos);
}

TEST(CrossCurrencySwapConstruction, CalendarsQuoteAndAnswers) {
    XccyTerms terms;
    terms.termCalendar = false;
    CrossCurrencySwap swap = terms.build();
    const std::vector<std::string> centres = swap.m_termpaymentCalendar->CentreCodes();
    EXPECT_NE(std::find(centres.begin(), centres.end(), "NYB"), centres.end());
    EXPECT_EQ(swap.m_termfloatingCalendar, swap.m_termpaymentCalendar);
    EXPECT_EQ(swap.RiskType(), "XS01");
    EXPECT_EQ(swap.className(false), "class kez::CrossCurrencySwap");
    EXPECT_DOUBLE_EQ(swap.Quote(), 0.0);
    swap.m_baseLeg->m_margins[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(swap.Quote()));
    EXPECT_EQ(swap.m_termLeg->m_faceValues.front(), 1.25e6);
    EXPECT_EQ(swap.m_baseLeg->m_payReceiveType, -1);
    EXPECT_EQ(swap.LastRelevantDate(false, true, false, false), ymd(2027, 1, 15));
    EXPECT_EQ(errorMessage([&] { swap.LastRelevantDate(false, false, false, false); }),
              "Can't retreive a last relevant date for Xccy basis swap if no curve is being bootstrapped.");
    EXPECT_EQ(errorMessage([&] { swap.NextPayment(3, kStart); }), "Leg Index is invalid, must be 0 or 1.");
    std::unique_ptr<CrossCurrencySwap> clone(swap.Clone());
    clone->Quote(0.002);
    EXPECT_TRUE(std::isnan(swap.m_baseLeg->m_margins[0]));
    EXPECT_EQ(thrownText([&] { swap.Currency(); }), thrownText([&] { kez::CalibrationInstrument().Currency(); }));
}

TEST(CrossCurrencySwapCashFlows, LegsInTheirOwnCurrenciesWithResetNotionals) {
    XccyTerms terms;
    terms.resettable = 1;
    CrossCurrencySwap swap = terms.build();
    swap.SetAttribute("currency", "EUR");
    swap.SetAttribute("othercurrency", "USD");
    const YieldCurvePtr fb = flatCurvePtr(kStart, 0.03);
    const YieldCurvePtr ft = flatCurvePtr(kStart, 0.01);
    const kez::CashFlowTable t = swap.CashFlows(fb, ft, fb, ft);
    ASSERT_EQ(t.rows.size(), 10u);
    EXPECT_EQ(t.rows[0][1].first, "EUR_BASE");
    EXPECT_EQ(t.rows[0][2].first, "USD_TERM");
    // The leg keeps its notionals: cash flows work on a copy.
    EXPECT_DOUBLE_EQ(swap.m_termLeg->m_faceValues[4], 1.25e6);
    // Both legs exchange their notionals at the start.
    EXPECT_NEAR(std::fabs(t.rows[1][1].second), 1e6, 1e-6);
    EXPECT_NEAR(std::fabs(t.rows[1][2].second), 1.25e6, 1e-6);
}

} // namespace

namespace {

// Unset FX keys fall back to the discount curves, as for the price, instead of resolving an empty
// key to the curve the set looked up last; unnamed altogether, no FX curve is resolved.
TEST(CrossCurrencySwapCurveSet, CashFlowsFallBackToTheDiscountCurves) {
    auto market = boost::make_shared<FakeMarket>();
    market->curves["B"] = flatCurvePtr(kStart, 0.03);
    market->curves["T"] = flatCurvePtr(kStart, 0.02);
    market->curves["BD"] = flatCurvePtr(kStart, 0.025);
    market->curves["TD"] = flatCurvePtr(kStart, 0.005);
    XccyTerms terms;
    terms.resettable = 1;
    CrossCurrencySwap swap = terms.build();
    swap.SetAttribute("yc_baseest", "B");
    swap.SetAttribute("yc_termest", "T");
    swap.SetAttribute("yc_basedisc", "BD");
    swap.SetAttribute("yc_termdisc", "TD");
    const kez::CashFlowTable viaSet = swap.CashFlows(market);
    EXPECT_EQ(market->asked, (std::vector<std::string>{"B", "T", "BD", "TD"}));
    const kez::CashFlowTable direct =
        terms.build().CashFlows(market->curves["B"], market->curves["T"], market->curves["BD"], market->curves["TD"]);
    ASSERT_EQ(viaSet.rows.size(), direct.rows.size());
    for (std::size_t r = 1; r < direct.rows.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(viaSet.rows[r][c].second, direct.rows[r][c].second);

    XccyTerms plain;
    CrossCurrencySwap unreset = plain.build();
    unreset.SetAttribute("yc_baseest", "B");
    unreset.SetAttribute("yc_termest", "T");
    market->asked.clear();
    EXPECT_EQ(unreset.CashFlows(market).rows.size(), 10u);
    EXPECT_EQ(market->asked, (std::vector<std::string>{"B", "T"}));
}

} // namespace

namespace {

// The cross-currency priceable base carries its text through copies; the swap answers for itself.
TEST(CrossCurrencySwapConstruction, IsACrossCurrencyPriceableObject) {
    CrossCurrencySwap swap = XccyTerms().build();
    kez::CrossCurrencyPriceableObject& base = swap;
    base.m_crossCurrencyText = "carried";
    std::unique_ptr<CrossCurrencySwap> clone(swap.Clone());
    EXPECT_EQ(clone->m_crossCurrencyText, "carried");
    EXPECT_EQ(base.className(true), "CrossCurrencySwap");
    EXPECT_EQ(kez::CrossCurrencyPriceableObject().className(false), "class kez::CrossCurrencyPriceableObject");
    EXPECT_TRUE(kez::CrossCurrencyPriceableObject().GetTypeInfo() == typeid(kez::CrossCurrencyPriceableObject));
}

} // namespace

}  // namespace cross_currency_swap_test
}  // namespace
