/*
 * Checks the pricing, labels, dates and refusal messages of bills, overnight deposits, futures and
 * FRAs, along with the attribute handling they inherit. Expected values are worked out in the
 * tests from discount factors of flat curves and compared with what the instruments return. Each
 * test builds its own instruments around one reference date, so no state passes between tests and
 * they can run in any order. Message texts are compared in full, including leading blanks and odd
 * spellings, so rewording one in the library breaks a test here.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>

#include "kez/core/Rounding.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CrossCurrencyPriceableObject.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace instrument_test {

using namespace kez;
using kez_test::errorMessage;
using kez_test::bareText;

namespace {

// Lets dates be written year first. Date itself takes day, month, year, so the arguments are
// turned round here.
Date ymd(int y, int m, int d) { return Date(d, m, y); }
const DayCounter kAct360(DayCounter::Act360);
const Date kRef = ymd(2025, 1, 15);

// A flat continuous curve: DF(d) = exp(-r t), t in ActActISDA years.
boost::shared_ptr<YieldCurve> flat(double r) {
    // One pillar in 2060 lies beyond every date the tests use, so the same rate applies
    // throughout. In 2025, not a leap year, t is simply days / 365, which the sensitivity checks
    // rely on.
    return boost::make_shared<YieldCurve>(kRef, std::vector<Date>{ymd(2060, 1, 15)}, std::vector<double>{r}, Continuous,
                                          1, 2);
}

// A bare instrument: every operation but two keeps its refusing default.
class Bare : public CalibrationInstrument {
public:
    // Only the type query is supplied, so calls reach the base class versions whose messages are
    // tested below.
    const std::type_info& GetTypeInfo() const override { return typeid(*this); }
};

TEST(PriceableObject, AttributesAndCsaKey) {
    Diro diro;
    diro.SetAttribute("YC_BaseDisc", "EUR-OIS");
    EXPECT_EQ(diro.GetAttribute("yc_basedisc"), "EUR-OIS");
    EXPECT_EQ(diro.GetAttribute("YC_BASEDISC"), "EUR-OIS");
    // Letter case is ignored in attribute names but blanks are not: the trailing one makes this
    // another name, and an unknown name gives an empty text and no error.
    EXPECT_EQ(diro.GetAttribute("yc_basedisc "), "");
    // The copy must have attributes of its own. If both shared one table, the change made through
    // the copy would show in the original.
    Diro copy(diro);
    copy.SetAttribute("yc_basedisc", "other");
    EXPECT_EQ(diro.GetAttribute("yc_basedisc"), "EUR-OIS");

    // Here, unlike in attribute names, surrounding blanks are trimmed. A match also has a side
    // effect: it stores the curve key from the list.
    EXPECT_TRUE(diro.IsCsaKey("  CSA ", {"USD-SOFR"}));
    EXPECT_EQ(diro.m_csaCurveKey, "USD-SOFR");
    // "csa" matches, but with no key in the list the result is false. Neither this call nor the
    // unmatched "csb" clears the key stored earlier.
    EXPECT_FALSE(diro.IsCsaKey("csa", {}));
    EXPECT_FALSE(diro.IsCsaKey("csb", {"x"}));
    EXPECT_EQ(diro.m_csaCurveKey, "USD-SOFR");
    EXPECT_FALSE(diro.SetParameter("notionals", std::vector<double>{1.0}, 0));
}

// The cross-currency base has no stored form of its own; only its products write one.
TEST(CrossCurrencyPriceableObject, RefusesPersistenceOnItsOwn) {
    // All four directions, writing and reading in both forms, must refuse with the same text, even
    // when the input is empty.
    CrossCurrencyPriceableObject bare;
    WrittenObjectList list;
    const std::string text = "Function not implemented for this class";
    EXPECT_EQ(kez_test::thrownText([&] { (void)bare.toMap(list, "x"); }), text);
    EXPECT_EQ(kez_test::thrownText([&] { bare.fromMap({}, list, "x"); }), text);
    EXPECT_EQ(kez_test::thrownText([&] { (void)bare.toPtree(list); }), text);
    EXPECT_EQ(kez_test::thrownText([&] { bare.fromPtree({}, list); }), text);
}

TEST(CalibrationInstrument, DefaultsRefuseWithTheirTexts) {
    Bare bare;
    const auto curve = flat(0.01);
    // The name is that of the library class, although the object is a Bare, so className does not
    // follow the dynamic type. Passing false gives the long form with "class" and the namespace.
    EXPECT_EQ(bare.className(true), "CalibrationInstrument");
    EXPECT_EQ(bare.className(false), "class kez::CalibrationInstrument");
    EXPECT_EQ(bare.RiskType(), "PV01");
    EXPECT_EQ(bare.Identifier(), "0D");
    EXPECT_EQ(bareText([&] { bare.NPV(curve, curve, curve, curve, 1.0); }),
              "NPV function not yet implemented for this class");
    EXPECT_EQ(bareText([&] { bare.dNPVdZ(curve, curve, curve, curve, 1.0, 0); }),
              "dNPVdZ function not yet implemented for this class");
    EXPECT_EQ(bareText([&] { bare.Bump(1.0); }), "Bump() not yet implemented for this class");
    EXPECT_EQ(bareText([&] { bare.LastRelevantDate(true, true, true, true); }),
              "LastRelevantDate() not yet implemented for this class");
    EXPECT_EQ(bareText([&] { bare.clone(); }), "Cloning is not implemented for this instrument");
    EXPECT_EQ(bareText([&] { bare.Price(curve, curve, curve, curve, 1.0); }),
              "Price(...) Not Implemented for this class");
    EXPECT_EQ(bareText([&] { bare.CashFlows(); }), "CashFlows(...) Not Implemented for this class");
    EXPECT_EQ(bareText([&] { bare.ValuationCurveKeys(); }), "Function Not Implemented for this class");
    EXPECT_EQ(bareText([&] { bare.PV01(PriceableObject::Shared()); }), "PV01 not implemented for this object");
    bare.m_risktype = "BS01";
    EXPECT_EQ(bare.RiskType(), "BS01");
}

// A 90-day bill at 2 % under Act/360: tau = 0.25, price 1 / 1.005, NPV -DF(s) + 1.005 DF(e).
TEST(ShortEndInstruments, BillPricing) {
    Diro diro(kAct360, kRef, kRef + 90, 0.02);
    const auto curve = flat(0.03);
    // The price comes from the bill's own yield of 2 % and ignores the curve, which stands at 3 %.
    EXPECT_DOUBLE_EQ(diro.Price(curve, curve, curve, curve, 1.0), 1.0 / 1.005);
    const double dfs = curve->DiscountFactor(kRef), dfe = curve->DiscountFactor(kRef + 90);
    EXPECT_NEAR(diro.NPV(curve, curve, curve, curve, 1.0), -dfs + 1.005 * dfe, 1e-15);
    // Derivatives by zero rate, keyed by date. The start falls on the curve's reference date,
    // where t = 0, so its entry is 0 but still present. The end gives -(90/365) * 0.99263 * 1.005,
    // about -0.246.
    const auto sens = diro.dNPVdZ(curve, curve, curve, curve, 1.0, 7);
    ASSERT_EQ(sens.size(), 2u);
    EXPECT_DOUBLE_EQ(sens.at(kRef), 0.0);
    EXPECT_NEAR(sens.at(kRef + 90), -90.0 / 365.0 * dfe * 1.005, 1e-15);
    EXPECT_EQ(diro.Label(), "90D");
    EXPECT_EQ(diro.Identifier(), "90D");
    EXPECT_EQ(diro.className(false), "class kez::Diro");
    // Bumps add to the yield, so equal and opposite ones cancel up to rounding, hence the
    // comparison with a small tolerance.
    diro.Bump(0.001);
    diro.Bump(-0.001);
    EXPECT_DOUBLE_EQ(diro.Quote(), 0.02);
    diro.Quote(0.05);
    EXPECT_DOUBLE_EQ(diro.yield(), 0.05);

    // Maturity must be strictly later, so equal dates are refused too. A null settlement date is
    // reported by its own message, although a maturity is given.
    EXPECT_EQ(errorMessage([] { Diro(kAct360, kRef, kRef, 0.01); }),
              " Short end instrument maturity date must be after settlement date.");
    EXPECT_EQ(errorMessage([] { Diro(kAct360, Date(), kRef, 0.01); }),
              "Short end instrument settlement date must be set.");
    EXPECT_EQ(errorMessage([] { OvernightRate(kAct360, kRef, kRef - 1, 0.01); }),
              " Short end instrument maturity date must be after settlement date.");
    // An overnight deposit has no price of its own.
    OvernightRate on(kAct360, kRef, kRef + 1, 0.01);
    EXPECT_EQ(bareText([&] { on.Price(curve, curve, curve, curve, 1.0); }),
              "Price(...) Not Implemented for this class");
}

TEST(ShortEndInstruments, TenorForms) {
    const Diro diro(kAct360, ymd(2025, 1, 31), Period("1M"), 0.02, Calendar(), ModifiedFollowing, false, false);
    // Built from a tenor, the label is the tenor while the identifier is "0D". Built from two
    // dates, as in BillPricing, both give the day count, "90D".
    EXPECT_EQ(const_cast<Diro&>(diro).Label(), "1M");
    EXPECT_EQ(const_cast<Diro&>(diro).Identifier(), "0D");
    // One month after 31 January has no matching day, so the end falls on the last day of
    // February, a Friday that needs no further adjustment.
    EXPECT_EQ(const_cast<Diro&>(diro).EndDate(), ymd(2025, 2, 28));
    OvernightRate on(kAct360, ymd(2025, 1, 17), Period("1D"), 0.01, Calendar());
    EXPECT_EQ(on.EndDate(), ymd(2025, 1, 20)); // Friday to Monday
}

TEST(ShortEndInstruments, FutureQuotesAndLabels) {
    const DiroFuture price(kAct360, ymd(2025, 3, 19), ymd(2025, 6, 18), 97.5, 0.0);
    // A quote of 97.5 is taken as a price: (100 - 97.5) / 100 = 0.025. The 0.03 below is taken as
    // a rate already.
    EXPECT_DOUBLE_EQ(price.m_yield, 0.025);
    // The convexity adjustment comes off the futures rate: the forward the curve reprices.
    const DiroFuture rate(kAct360, ymd(2009, 9, 16), ymd(2009, 12, 16), 0.03, 0.001);
    EXPECT_DOUBLE_EQ(rate.m_yield, 0.03 - 0.001);
    // Month and year come from the start date, and the year has no leading zero: 2009 gives "9".
    // The tenor constructor further down writes the month in capitals.
    EXPECT_EQ(rate.m_label, "Sep 9");
    EXPECT_EQ(price.m_label, "Mar 25");
    const DiroFuture tenor(kAct360, ymd(2025, 3, 19), Period("3M"), 97.5, Calendar(), ModifiedFollowing, false, false,
                           0.0);
    EXPECT_EQ(tenor.m_label, "MAR 25");
    DiroFuture keyed(price);
    keyed.SetAttribute("yc_basedisc", "EUR");
    // Six slots in fixed order, empty where no attribute is set. "yc_basedisc" fills the second,
    // and the FRA test shows "yc_termdisc" in the fourth.
    EXPECT_EQ(keyed.ValuationCurveKeys(), (std::vector<std::string>{"", "EUR", "", "", "", ""}));
}

TEST(ShortEndInstruments, FuturePrice) {
    const Date s = ymd(2025, 3, 19), e = ymd(2025, 6, 18);
    DiroFuture future(kAct360, s, e, 97.5, 0.0);
    const auto curve = flat(0.02);
    // With no contract attributes set, Price returns the quote and the curve plays no part.
    EXPECT_DOUBLE_EQ(future.Price(curve, curve, curve, curve, 1.0), 97.5);
    // Model price from the simple forward: P = (1 - fwd) * 100.
    const double fwd = (curve->DiscountFactor(s) / curve->DiscountFactor(e) - 1.0) / (91.0 / 360.0);
    const double model = (1.0 - fwd) * 100.0;
    future.SetAttribute("fut_tick_size", "0.01");
    future.SetAttribute("fut_tick_value", "25");
    future.SetAttribute("fut_contracts", "10");
    future.SetAttribute("fut_open_price", "97.40");
    // With the attributes set, Price gives profit and loss: model price less open price, in ticks,
    // times tick value and contracts. Here the model price is about 98.0225, so 0.6225 / 0.01 =
    // 62.25 ticks, times 25 and 10 is about 15,562.
    EXPECT_NEAR(future.Price(curve, curve, curve, curve, 1.0), (model - 97.40) / 0.01 * 25.0 * 10.0, 1e-9);
    // Without a tick value: the rounded price change of one basis point on a 90-day face of 1e6.
    const double up = roundHalfAway(1e6 / (1.0 + (100.0 - 97.5 - 0.01) * 90.0 / 36500.0), 2);
    const double down = roundHalfAway(1e6 / (1.0 + (100.0 - 97.5) * 90.0 / 36500.0), 2);
    DiroFuture derived(kAct360, s, e, 97.5, 0.0);
    EXPECT_DOUBLE_EQ(derived.TickValue(97.5), up - down);
    // The size is a divisor in the formula above, so zero and negative values have to be refused.
    future.SetAttribute("fut_tick_size", "-1");
    EXPECT_EQ(bareText([&] { future.Price(curve, curve, curve, curve, 1.0); }),
              "Tick Size should be greater than zero!");
}

// No holidays are added, so date shifts in the FRA tests come from weekends alone.
boost::shared_ptr<Calendar> plainCalendar() { return boost::make_shared<Calendar>(); }

TEST(ForwardRateAgreement, LabelForm) {
    ForwardRateAgreement fra(kRef, "1M-4M", 0.03, kAct360, plainCalendar(), 0u, false, ModifiedFollowing, false, false,
                             1e6);
    EXPECT_EQ(fra.Label(), "1Mx4M");
    // The tenor is the difference of the two label periods, 4M - 1M.
    EXPECT_EQ(fra.m_rateTenor, Period("3M"));
    EXPECT_EQ(fra.m_calculationStartDate, ymd(2025, 2, 17)); // 15 Feb is a Saturday
    // The end is counted from the adjusted start: 17 February plus 3 months is 17 May, moved to
    // Monday 19 May. Counted from kRef it would be 15 May, a Thursday.
    EXPECT_EQ(fra.m_calculationEndDate, ymd(2025, 5, 19));   // 17 May is a Saturday
    EXPECT_EQ(fra.EndDate(), fra.m_calculationEndDate);
    // The first flag alone selects the rate end date, and the second selects the payment date. The
    // last two flags do not count for an FRA, so setting only those raises.
    EXPECT_EQ(fra.LastRelevantDate(true, false, false, false), fra.m_rateEndDate);
    EXPECT_EQ(fra.LastRelevantDate(false, true, true, true), fra.m_paymentDate);
    EXPECT_EQ(errorMessage([&] { fra.LastRelevantDate(false, false, true, true); }),
              "Can't retreive a last relevant date for a FRA if no curve is being bootstrapped.");
    // No dash, three parts, and an empty part in the middle are all refused as malformed.
    for (const char* bad : {"1m4m", "1m-4m-7m", "1m--4m"})
        EXPECT_EQ(errorMessage([&] {
                      ForwardRateAgreement(kRef, bad, 0.03, kAct360, plainCalendar(), 0u, false, Following, false,
                                           false, 1.0);
                  }),
                  "Need a label of the form 1m-4m for FRA instruments");
    EXPECT_EQ(errorMessage([&] {
                  // The form is right, but weeks and months cannot be subtracted to give a rate
                  // tenor, so a different message appears.
                  ForwardRateAgreement(kRef, "1m-4w", 0.03, kAct360, plainCalendar(), 0u, false, Following, false,
                                       false, 1.0);
              }),
              "Can only add 2 periods with the same unit");
}

// Value (F - K) N tau P, with F the simple forward to the rate end and P the discount factor
// from settlement to payment; paid upfront it is discounted once more by 1 / (1 + tau F).
TEST(ForwardRateAgreement, PriceAndSensitivities) {
    // Two different rates, so swapping the estimation and discount curves would change the result.
    const auto est = flat(0.03), disc = flat(0.02);
    const Date start = ymd(2025, 4, 15), end = ymd(2025, 7, 15);
    for (bool upfront : {false, true}) {
        ForwardRateAgreement fra(kRef, start, end, Period("3M"), "3m-6m", 0.025, kAct360, plainCalendar(), 0, Following,
                                 false, upfront, 1e6);
        EXPECT_EQ(fra.m_rateEndDate, end);
        EXPECT_EQ(fra.m_paymentDate, upfront ? start : end);
        const double tau = 91.0 / 360.0;
        const double F = (est->DiscountFactor(start) / est->DiscountFactor(end) - 1.0) / tau;
        const double P = disc->DiscountFactor(kRef, fra.m_paymentDate);
        // Paid at the end: F is about 0.0297, so (0.0297 - 0.025) * 1e6 * 91/360 * 0.99013 is
        // about 1,176.
        const double expected = (F - 0.025) * 1e6 * tau * P / (upfront ? 1.0 + tau * F : 1.0);
        EXPECT_NEAR(fra.Price(est, disc), expected, 1e-8);
        EXPECT_NEAR(fra.Price(est, disc, disc, disc, 1.0), expected, 1e-8);
        // The last argument picks the curve to differentiate by: 0 gives two dates, as checked
        // below, 1 gives one, and 2 gives none because the FRA does not depend on that curve.
        EXPECT_EQ(fra.dNPVdZ(est, disc, disc, disc, 1.0, 1).size(), 1u);
        EXPECT_TRUE(fra.dNPVdZ(est, disc, disc, disc, 1.0, 2).empty());
        EXPECT_EQ(bareText([&] { fra.NPV(est, est, est, est, 1.0); }),
                  "NPV function not yet implemented for this class");
    }
    ForwardRateAgreement fra(kRef, start, end, Period("3M"), "3m-6m", 0.025, kAct360, plainCalendar(), 0, Following,
                             false, false, 1e6);
    const auto sens = fra.dNPVdZ(est, disc, disc, disc, 1.0, 0);
    ASSERT_EQ(sens.size(), 2u);
    const double tau = 91.0 / 360.0;
    const double F = (est->DiscountFactor(start) / est->DiscountFactor(end) - 1.0) / tau;
    // Fixed terms drop out of the derivative by the estimation curve. What remains is DF(start) /
    // DF(end) = 1 + tau F, scaled by discounting and notional, about 997,565.
    const double f = (1.0 + tau * F) * disc->DiscountFactor(end) * 1e6;
    EXPECT_NEAR(sens.at(end), (end - kRef) / 365.0 * f, 1e-6);
    // kRef - start is negative, -90 days: a higher rate at the start lowers the forward, while one
    // at the end raises it. The two entries are about -246,000 and 494,700.
    EXPECT_NEAR(sens.at(start), (kRef - start) / 365.0 * f, 1e-6);
    fra.SetAttribute("yc_termdisc", "T");
    EXPECT_EQ(fra.ValuationCurveKeys(), (std::vector<std::string>{"", "", "", "T", "", ""}));
}

} // namespace

}  // namespace instrument_test
}  // namespace
