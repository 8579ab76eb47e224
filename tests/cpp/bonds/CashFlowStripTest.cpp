#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include <cmath>

#include "CreditFixtures.hpp"
#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/marketdata/MXMarketTable.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cash_flow_strip_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using YieldCurvePtr = boost::shared_ptr<kez::YieldCurve>;

namespace {

const Date kRef(1, 7, 2025);

// A past flow, one on the valuation date and two later ones, on a flat continuous 3 % Act365Fixed curve.
CashFlowStrip strip() {
    CashFlowStrip s;
    s.Add(DatedAmount(kRef - 30, 7.0));
    s.Add(DatedAmount(kRef, 5.0));
    s.Add(DatedAmount(kRef + 365, 5.0));
    s.Add(DatedAmount(kRef + 730, 105.0));
    return s;
}

double discounted(double amount, int days) { return amount * std::exp(-0.03 * days / 365.0); }

} // namespace

TEST(CashFlowStrip, DiscountedValuation) {
    CashFlowStrip s = strip();
    auto curve = flatDiscount(kRef, 0.03);
    const double future = 5.0 + discounted(5.0, 365) + discounted(105.0, 730);
    EXPECT_NEAR(s.Price(curve, CreditCurvePtr()), future, 1e-12);
    // A new trade counts its past flows too, at the curve's factor between the two dates (the
    // curve reads times before its reference date as 0, so 1 here).
    s.SetAttribute("tradestatus", "NEW");
    EXPECT_NEAR(s.Price(curve, CreditCurvePtr()), future + 7.0 * curve->DiscountFactor(kRef, kRef - 30), 1e-12);
    s.SetAttribute("tradestatus", "");
    // The zero-rate shift reads the curve at 4 % without changing it.
    EXPECT_NEAR(s.Price(*curve, 0.01, nullptr), 5.0 + 5.0 * std::exp(-0.04) + 105.0 * std::exp(-0.08), 1e-12);
    EXPECT_DOUBLE_EQ(curve->GetZeroRateSpread(), 0.0);
    // Survival weights: a flat hazard h gives exp(-h t) at each date.
    auto credit = kez_test::flatCredit(kRef, 0.02, curve);
    EXPECT_NEAR(s.Price(curve, credit),
                5.0 + discounted(5.0, 365) * std::exp(-0.02) + discounted(105.0, 730) * std::exp(-0.04), 1e-10);
    EXPECT_DOUBLE_EQ(CashFlowStrip().Price(curve, CreditCurvePtr()), 0.0);
    EXPECT_EQ(bareText([&] { s.Price(YieldCurvePtr(), CreditCurvePtr()); }), "No yield curve to price cash flow strip.");
}

TEST(CashFlowStrip, CostOfCarryValuation) {
    CashFlowStrip s = strip();
    s.SetAttribute("typology", "OB");
    auto curve = flatDiscount(kRef, 0.03);
    // The first flow lies before the valuation date on an end-of-day curve: undiscounted, no carry taken.
    s.SetAttribute("costofcarryamount", "1.5");
    EXPECT_DOUBLE_EQ(s.Price(curve, CreditCurvePtr()), 7.0);
    curve->m_bIsBOD = true;
    EXPECT_DOUBLE_EQ(s.Price(curve, CreditCurvePtr()), 5.5);
    s.SetAttribute("costofcarryamount", "");
    EXPECT_DOUBLE_EQ(s.Price(curve, CreditCurvePtr()), 7.0);
    s.SetAttribute("costofcarryamount", "1.5x");
    EXPECT_THROW(s.Price(curve, CreditCurvePtr()), boost::bad_lexical_cast);
    CashFlowStrip empty;
    empty.SetAttribute("typology", "OB");
    EXPECT_EQ(errorMessage([&] { empty.Price(curve, CreditCurvePtr()); }), "Cash flow strip is empty");
}

TEST(CashFlowStrip, FxFactorsFollowTheBaseCurrency) {
    CashFlowStrip s = strip();
    auto curve = flatDiscount(kRef, 0.03);
    // Zero points: every outright is the spot 7; a USD-based curve is inverted as curve 1, not as curve 2.
    auto usdCny = boost::make_shared<FXForwardPointsCurve>(kRef, std::vector<Period>{Period("1Y"), Period("5Y")},
                                                           std::vector<double>{0.0, 0.0}, 7.0, 2, Calendar(),
                                                           "USD/CNY", 10000.0);
    const double plain = s.Price(curve, CreditCurvePtr());
    EXPECT_NEAR(s.PriceFX(curve, boost::shared_ptr<FXForwardPointsCurve>(), boost::shared_ptr<FXForwardPointsCurve>()),
                plain, 1e-12);
    EXPECT_NEAR(s.PriceFX(curve, usdCny, boost::shared_ptr<FXForwardPointsCurve>()), plain / 7.0, 1e-12);
    EXPECT_NEAR(s.PriceFX(curve, boost::shared_ptr<FXForwardPointsCurve>(), usdCny), plain * 7.0, 1e-10);
    EXPECT_DOUBLE_EQ(s.PriceFX(YieldCurvePtr(), usdCny, usdCny), 0.0);
}

TEST(CashFlowStrip, CurvesFromAMarketTable) {
    CashFlowStrip s = strip();
    auto curve = flatDiscount(kRef, 0.03);
    const std::string handle = GlobalObjectStore->StoreObject("STRIPDISC", curve, "striptest");
    auto table = boost::make_shared<MXMarketTable>();
    table->catalogue = "striptest";
    table->columnNames = {"Curve Object"};
    table->entries["e.CurveSet"] = {{"EOD", ""}};
    table->sections["EOD"]["CNY-DISC"] = {handle};
    EXPECT_EQ(table->GetCurve("CNY-DISC"), curve);
    EXPECT_FALSE(table->GetFXForwardPointsCurve("CNY-DISC"));
    EXPECT_FALSE(table->GetCurve("NOWHERE"));
    EXPECT_EQ(table->GetEntries("e.Other"), (std::vector<std::pair<std::string, std::string>>{{"e.Other", ""}}));

    EXPECT_DOUBLE_EQ(s.Price(table), 0.0);
    s.SetAttribute("yc_basedisc", "CNY-DISC");
    EXPECT_DOUBLE_EQ(s.Price(table), s.Price(curve, CreditCurvePtr()));
    s.SetAttribute("yc_basedisc", "NOWHERE");
    EXPECT_EQ(bareText([&] { s.Price(table); }), "No yield curve to price cash flow strip.");
    s.SetAttribute("yc_basedisc", "CNY-DISC");
    s.SetAttribute("yc_termdisc", "NOWHERE");
    EXPECT_DOUBLE_EQ(s.Price(table), s.Price(curve, CreditCurvePtr()));
}

TEST(CashFlowStrip, TableKeysAndNames) {
    CashFlowStrip s = strip();
    s.SetAttribute("currency", "CNY");
    s.SetAttribute("fx_fwdcsa", "CSA");
    const CashFlowTable table = s.CashFlows();
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.rows[0][1].first, "CNY_FIXED");
    EXPECT_EQ(table.rows[2][0].second, kRef.SerialNumber());
    EXPECT_EQ(table.rows[4][1].second, 105.0);
    EXPECT_EQ(s.CurveKeys(), (std::vector<std::string>{"", "", "", "", "", "CSA"}));
    EXPECT_EQ(s.className(true), "CashFlowStrip");
    EXPECT_EQ(s.className(false), "class kez::CashFlowStrip");
    CashFlowStrip moved(std::move(s));
    EXPECT_EQ(moved.Size(), 4u);
    EXPECT_EQ(moved.GetAttribute("currency"), "CNY");
    moved.Clear();
    EXPECT_TRUE(moved.Empty());
}

}  // namespace cash_flow_strip_test
}  // namespace
