// Scenario repricing of the financing and futures adapters (total-return swaps, repo, basis swap,
// bond future): each position under a scenario carrying its own market gives its base value, and
// under a one-input shock the product rebuilt by hand with that input; the shared products are
// left as they were, whatever the order of the scenarios or the number of threads.
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/metrics/rates/BasisSwapAdapter.hpp"

#include "bonds/CreditFixtures.hpp"
#include "metrics/RepricingThreadRuns.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace FinancingRepricingTest {

using namespace kez::metrics;
using kez::Date;
using CurvePtr = boost::shared_ptr<kez::YieldCurve>;

// Used as a bad input, once as an underlying price and once as a curve node. In both places the
// tests look for the offending id in the text of the exception.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Both kinds of total-return swap start here and the curves they are priced on are anchored here,
// so their hand values have no elapsed life behind them.
const Date kTrsStart(31, 1, 2025);
const Date kBasisRef(15, 1, 2025);
const Date kFutureToday(15, 1, 2025);

CurvePtr flatAt(const Date& ref, double r) { return kez_test::flatDiscount(ref, r); }

// ---------------------------------------------------------------- products, rebuilt on demand

// Monthly funding at FR007 + 10bp over three months on 1e6, initial price 100, Act/360.
boost::shared_ptr<kez::TotalReturnSwap> equityTrs(double currentPrice) {
    // A new swap on each call, so the price set on it cannot reach an adapter's swap. The hand
    // values depend on this: they price a swap the adapter under test has not touched.
    auto swap = boost::make_shared<kez::TotalReturnSwap>(kTrsStart, Date(30, 4, 2025), 1e6, "CNY", 100.0, "FR007",
                                                         0.001, 1, "1M", boost::make_shared<kez::Calendar>(),
                                                         kez::DayCounter(kez::DayCounter::Act360));
    swap->setCurrentPrice(currentPrice);
    return swap;
}

// 3 % semiannual bond return against 2 % funding on 1e8, initial clean 0.99 and accrued 0.01.
boost::shared_ptr<kez::BondTotalReturnSwap> bondTrs(double currentClean) {
    // Clean prices here are fractions of par, 0.99 at the start, while the scenarios quote the
    // same bond per 100. A case that shocks the price has to write both forms.
    auto swap = boost::make_shared<kez::BondTotalReturnSwap>(
        "240001.IB", 1e8, "CNY", kTrsStart, Date(31, 7, 2026), 0.99, 0.01, 0.03, 2, Date(31, 7, 2024),
        kez::DayCounter(kez::DayCounter::Act365Fixed), 0.02, 1, boost::make_shared<kez::Calendar>());
    swap->setCurrentCleanPrice(currentClean);
    return swap;
}

// Cash lent on a bond at 100 for a year at 2 %, valued 2025-02-03 (32 days accrued on Act/365F).
boost::shared_ptr<kez::RepurchaseProduct> repo() {
    // The bond handle is empty, so the expected values further down rest on the cash alone:
    // 2025-01-02 to 2026-01-02 is 365 days, a full year on Act/365F, and 1e6 x (1 + 0.02 x 1) =
    // 1.02e6 comes back at the end.
    return boost::make_shared<kez::RepurchaseProduct>(Date(3, 2, 2025), Date(2, 1, 2025), Date(2, 1, 2026), 0.02, 0.0,
                                                      kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, 0, 0.0,
                                                      kez::BondPtr(), 100.0, 0, kez::Calendar(), 0);
}

// Two years quarterly, the base leg paying a 25bp margin.
boost::shared_ptr<kez::BasisSwap> basisSwap() {
    kez_test::BasisTerms terms;
    terms.baseMargin = 0.0025;
    return boost::make_shared<kez::BasisSwap>(terms.build());
}

// A June 2025 10-year contract on three bonds, traded at 101.0, 10 contracts, tick value 50.
boost::shared_ptr<kez::BondFuture> bondFuture() {
    // The years count from 2025, so the three bonds mature on 15 January of 2034, 2035 and 2033,
    // with annual coupons of 2.5 %, 3.1 % and 2.8 %.
    auto bond = [](int years, double coupon) {
        return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kFutureToday,
                                                      Date(15, 1, 2025 + years), kez::Annual, coupon,
                                                      kez::DayCounter(kez::DayCounter::Act365Fixed));
    };
    auto f = boost::make_shared<kez::BondFuture>(boost::shared_ptr<kez::Calendar>(), kFutureToday, kez::Period("10Y"),
                                                 Date(1, 6, 2025), 0.03, 1,
                                                 kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6);
    f->SetDeliverableBonds({bond(9, 0.025), bond(10, 0.031), bond(8, 0.028)});
    // Attributes are passed as text. The traded price set here is the level from which the price
    // case below counts its ticks, and the tick value is the 50 in that formula; change one and
    // the hand values must follow.
    f->SetAttribute("fut_traded_price", "101.0");
    f->SetAttribute("fut_underlying_code", "T2406");
    f->SetAttribute("fut_tick_value", "50");
    return f;
}

// ---------------------------------------------------------------- the harness table

struct Shock {
    std::string name;
    UnifiedMarketScenario scenario;
    // Computed without the adapter, from a product built afresh with the shocked input or from a
    // closed formula, so that an error in the adapter cannot appear on both sides of the
    // comparison.
    double byHand;
};

// Holds recipes instead of finished objects. The harness test and the thread test each call make
// for adapters of their own, so what one test does to an adapter does not carry over to the other.
struct HarnessCase {
    const char* name;
    std::function<std::shared_ptr<IUnifiedRepricing>()> make;
    // Restates the market that make gives the adapter. The two have to be changed together: the
    // test demands the same value from this scenario as from the base request.
    std::function<UnifiedMarketScenario()> ownMarket;
    std::function<std::vector<Shock>()> shocks;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as a dump of the struct's bytes instead of its name.
void PrintTo(const HarnessCase& c, std::ostream* os) { *os << c.name; }

// Fills the curve table and leaves the price tables empty. The map is moved but its pointers are
// shared, so a scenario and an adapter can hold the very same curve object.
UnifiedMarketScenario curves(std::map<std::string, CurvePtr> yc) {
    UnifiedMarketScenario s;
    s.yield_curves = std::move(yc);
    return s;
}

// The equity TRS on one curve in both roles, as a scenario gives it.
const CurvePtr kTrsCurve = flatAt(kTrsStart, 0.025);
// The basis swap's base and term estimation curves are one curve (the scenario's CNY_SWAP); its own
// discount curves stay.
const CurvePtr kBasisEstimation = flatAt(kBasisRef, 0.020);
// The discount curves sit at rates other than the 2 % estimation curve, so a value that wrongly
// discounts on the scenario's curve differs from the hand value.
const CurvePtr kBasisBaseDiscount = flatAt(kBasisRef, 0.025);
const CurvePtr kBasisTermDiscount = flatAt(kBasisRef, 0.024);
const CurvePtr kFutureCurve = flatAt(kFutureToday, 0.02);

// The outer lambdas capture nothing and read the curves defined above, so the list can be built
// repeatedly. The suite below builds it for its parameters and the thread test builds it again for
// its positions.
std::vector<HarnessCase> harnessCases() {
    return {
        {"equity TRS",
         [] {
             auto a = std::make_shared<TRSAdapter>(equityTrs(105.0), "TRS1", "T1");
             a->setDiscountCurve(kTrsCurve);
             a->setFundingCurve(kTrsCurve);
             a->setUnderlyingInfo("600000", "equityspot");
             // Taken last, when both curves, the price and the underlying are in place, because
             // the snapshot answers later base requests. A capture before the curves were set
             // would have nothing to price on.
             a->captureBasePV();
             return a;
         },
         [] {
             UnifiedMarketScenario s = curves({{"CNY_SWAP", kTrsCurve}});
             s.equity_prices["600000"] = 105.0;
             return s;
         },
         [] {
             std::vector<Shock> out;
             const CurvePtr up = flatAt(kTrsStart, 0.031);
             // One scenario curve fills both the discount and the funding role, hence the same
             // curve twice in the hand value. The scenario names no price, so the swap stays at
             // its own 105.
             out.push_back({"curve", curves({{"CNY_SWAP", up}}), equityTrs(105.0)->Price(up, up)});
             // One price below the initial 100, one just under the swap's own 105 and one well
             // above it, so both a falling and a rising return are priced, as well as a small
             // move.
             for (double p : {80.0, 104.9, 131.0}) {
                 UnifiedMarketScenario s = curves({{"CNY_SWAP", kTrsCurve}});
                 s.equity_prices["600000"] = p;
                 out.push_back({"price " + std::to_string(p), s, equityTrs(p)->Price(kTrsCurve, kTrsCurve)});
             }
             // Only an id without an entry of its own is looked up in its contract form.
             UnifiedMarketScenario fc = curves({{"CNY_SWAP", kTrsCurve}});
             fc.equity_prices["FC_600000"] = 98.0;
             out.push_back({"contract form", fc, equityTrs(98.0)->Price(kTrsCurve, kTrsCurve)});
             // The table now holds 600000 at 0.0 beside FC_600000 at 98.0. The plain id has an
             // entry, so the contract form is not consulted, and zero does not count as a price:
             // the expected value is at 105, not 98. The previous shock holds its own copy of the
             // scenario and does not see this change.
             fc.equity_prices["600000"] = 0.0;
             out.push_back({"zero entry keeps the price", fc, equityTrs(105.0)->Price(kTrsCurve, kTrsCurve)});
             return out;
         }},
        {"bond TRS",
         [] {
             // No PV is captured here, unlike in the equity case, so the base value has to come
             // from the discount curve and the clean price the swap carries.
             auto a = std::make_shared<BondTRSAdapter>(bondTrs(0.99), "BTRS1", "T1");
             a->setDiscountCurve(kTrsCurve);
             return a;
         },
         [] {
             UnifiedMarketScenario s = curves({{"CNY_SWAP", kTrsCurve}});
             // Quoted per 100: 99.0 stands for the 0.99 the swap was built with. Writing 0.99 here
             // would be a price of about one hundredth of that and the base comparison would fail.
             s.bond_clean_prices["240001.IB"] = 99.0;
             return s;
         },
         [] {
             std::vector<Shock> out;
             const CurvePtr up = flatAt(kTrsStart, 0.028);
             out.push_back({"curve", curves({{"CNY_SWAP", up}}), bondTrs(0.99)->Price(up)});
             UnifiedMarketScenario s = curves({{"CNY_SWAP", kTrsCurve}});
             // 97.25 per 100 is 0.9725 as a fraction, which is what the hand-built swap is given
             // on the next line.
             s.bond_clean_prices["240001.IB"] = 97.25;
             out.push_back({"clean price", s, bondTrs(0.9725)->Price(kTrsCurve)});
             return out;
         }},
        {"repo",
         [] {
             auto a = std::make_shared<RepoAdapter>(repo(), "R1", "T1");
             a->setValuationCurve(flatAt(Date(3, 2, 2025), 0.02).get());
             return a;
         },
         [] {
             return curves({{"CNY_SWAP", flatAt(Date(3, 2, 2025), 0.02)}});
         },
         [] {
             // The end cash, 1e6 with a year of 2 %, on each curve's discount factor to the end date.
             const auto onCurve = [](double rate) {
                 return 1.02e6 * flatAt(Date(3, 2, 2025), rate)->DiscountFactor(Date(2, 1, 2026));
             };
             // The second scenario is empty, without a curve or a price. It is expected to fall
             // back on the valuation curve the adapter was given at 2 %, which is why its hand
             // value uses that rate.
             return std::vector<Shock>{
                 {"curve", curves({{"CNY_SWAP", flatAt(Date(3, 2, 2025), 0.035)}}), onCurve(0.035)},
                 {"valuation curve", UnifiedMarketScenario(), onCurve(0.02)}};
         }},
        {"basis swap",
         [] {
             auto a = std::make_shared<BasisSwapAdapter>(basisSwap(), "BS1", "T1");
             a->setBaseLegEstimationCurve(kBasisEstimation.get());
             a->setBaseLegDiscountCurve(kBasisBaseDiscount.get());
             a->setTermLegEstimationCurve(kBasisEstimation.get());
             a->setTermLegDiscountCurve(kBasisTermDiscount.get());
             return a;
         },
         [] {
             return curves({{"CNY_SWAP", kBasisEstimation}});
         },
         [] {
             const CurvePtr up = flatAt(kBasisRef, 0.027);
             // Price takes base estimation, base discount, term estimation and term discount in
             // that order, so the shocked curve goes in first and third place and the two discount
             // curves keep theirs.
             return std::vector<Shock>{
                 {"curve", curves({{"CNY_SWAP", up}}),
                  basisSwap()->Price(up, kBasisBaseDiscount, up, kBasisTermDiscount)},
                 // Another currency's curves are no curves of this swap: its own four price it.
                 {"other currencies", curves({{"AUD_SWAP", up}, {"EUR_SWAP", up}}),
                  basisSwap()->Price(kBasisEstimation, kBasisBaseDiscount, kBasisEstimation, kBasisTermDiscount)}};
         }},
        {"bond future on curves",
         [] {
             auto a = std::make_shared<BondFutureAdapter>(bondFuture(), "T2406");
             // The contract count reaches the adapter through this call, since bondFuture leaves
             // it unset. The hand-built future in the shock needs the same 10 as an attribute, or
             // its value would be for another position size.
             a->applyFutureContractsQuantity(10);
             a->setValuationCurve(kFutureCurve.get());
             return a;
         },
         [] {
             return curves({{"CNY_SWAP", kFutureCurve}});
         },
         [] {
             const CurvePtr up = flatAt(kFutureToday, 0.023);
             kez::BondFuture rebuilt(*bondFuture());
             rebuilt.SetAttribute("fut_contracts", "10");
             // The hand value is priced on a clone, so it works on a different curve object from
             // the one the scenario hands to the adapter.
             return std::vector<Shock>{{"curve", curves({{"CNY_SWAP", up}}), rebuilt.Price(up->Clone())}};
         }},
        {"bond future at a price",
         [] {
             auto f = bondFuture();
             // With a market price set, the case needs no curve. By the tick formula below, 101.5
             // lies (101.5 - 101.0) / 0.005 = 100 ticks above the traded price, which is 100 x 50
             // x 10 = 50,000.
             f->SetAttribute("fut_market_price", "101.5");
             auto a = std::make_shared<BondFutureAdapter>(f, "T2406");
             a->applyFutureContractsQuantity(10);
             return a;
         },
         [] {
             UnifiedMarketScenario s;
             s.equity_prices["FC_T2406"] = 101.5;
             return s;
         },
         [] {
             std::vector<Shock> out;
             // A loss, a single tick and a larger gain: 99.0 is -400 ticks or -200,000, 101.005 is
             // one tick or 500, and 102.25 is 250 ticks or 125,000.
             for (double p : {99.0, 101.005, 102.25}) {
                 UnifiedMarketScenario s;
                 s.equity_prices["FC_T2406"] = p;
                 // Ticks of 0.005 from the traded 101.0, 50 a tick, 10 contracts.
                 out.push_back({"price " + std::to_string(p), s, (p - 101.0) / 0.005 * 50.0 * 10.0});
             }
             return out;
         }},
    };
}

class RepricingHarnessRows : public ::testing::TestWithParam<HarnessCase> {};

// The order of the calls is part of the test. The base is read first, then the adapter goes
// through its own market and the shocks, and the base is read again, so state left behind by a
// scenario would show in the last comparison.
TEST_P(RepricingHarnessRows, OwnMarketGivesTheBaseAndOneInputShocksTheHandValue) {
    const HarnessCase& c = GetParam();
    const std::shared_ptr<IUnifiedRepricing> a = c.make();
    UnifiedMarketScenario base;
    // The flag alone asks for the base value; the scenario carries no curve and no price.
    base.is_var_valuation_base = true;
    const double baseValue = a->reprice(base);
    // The tolerances scale with the size of the value, so an infinite base would make the next one
    // infinite and accept a wrong result. Stopping here prevents that.
    ASSERT_TRUE(std::isfinite(baseValue));
    // Relative for values above 1 and absolute below: a value of 50,000 may be off by 5e-6, a
    // value of 0.2 by 1e-10.
    EXPECT_NEAR(a->reprice(c.ownMarket()), baseValue, 1e-10 * std::max(1.0, std::fabs(baseValue)));
    for (const Shock& s : c.shocks())
        EXPECT_NEAR(a->reprice(s.scenario), s.byHand, 1e-10 * std::max(1.0, std::fabs(s.byHand))) << s.name;
    // The base is still the base after every shock.
    EXPECT_EQ(a->reprice(base), baseValue);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RepricingHarnessRows, ::testing::ValuesIn(harnessCases()),
                         [](const ::testing::TestParamInfo<HarnessCase>& info) {
                             // GoogleTest wants letters, digits and underscores in a parameter
                             // name, so the blanks are replaced: "bond future at a price" becomes
                             // bond_future_at_a_price.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// ---------------------------------------------------------------- total-return swap

struct Trs {
    // One swap shared by the adapters this struct hands out. Its own price of 1.0 is far from the
    // scenario prices, so a write into it by a repricing would be easy to see.
    boost::shared_ptr<kez::TotalReturnSwap> swap = equityTrs(1.0);
    std::shared_ptr<TRSAdapter> adapter(const std::string& type = "FUND") const {
        auto a = std::make_shared<TRSAdapter>(swap, "TRS1", "T1");
        a->setDiscountCurve(kTrsCurve);
        // Funding at 2 % against discounting at 2.5 %. A value from the adapter's own pair can
        // therefore be told from one where CNY_SWAP fills both roles.
        a->setFundingCurve(flatAt(kTrsStart, 0.02));
        a->setUnderlyingInfo("F1", type);
        return a;
    }
};

TEST(TRSReprice, ScenarioPriceStaysOutOfTheSharedSwap) {
    const Trs t;
    const auto a = t.adapter();
    UnifiedMarketScenario scenario = curves({{"CNY_SWAP", kTrsCurve}});
    scenario.fund_prices["F1"] = 1.25;
    EXPECT_NEAR(a->reprice(scenario), equityTrs(1.25)->Price(kTrsCurve, kTrsCurve), 1e-9);
    // Compared exactly, because the scenario's 1.25 must not be written into the swap even for a
    // moment that outlasts the call: other adapters may share it.
    EXPECT_EQ(t.swap->CurrentPrice(), 1.0);

    // Without a capture the base is the swap on its own curves at its own price, whichever
    // scenario ran before.
    UnifiedMarketScenario base;
    base.is_var_valuation_base = true;
    const double expectedBase = equityTrs(1.0)->Price(kTrsCurve, flatAt(kTrsStart, 0.02));
    UnifiedMarketScenario other = scenario;
    other.fund_prices["F1"] = 0.8;
    for (const UnifiedMarketScenario* first : {&scenario, &other}) {
        const auto fresh = t.adapter();
        // The result is dropped on purpose. The call is there for what it might leave behind, a
        // price of 1.25 in one round and 0.8 in the other, before the base is asked for.
        fresh->reprice(*first);
        EXPECT_NEAR(fresh->reprice(base), expectedBase, 1e-9);
    }
}

struct UnderlyingCase {
    const char* type;
    // The scenario's three price tables, copied in as they stand. A table left empty in a case
    // means the scenario offers nothing there.
    std::map<std::string, double> equity, fund, commodity;
    double used; // the price the swap is valued at; 1.0 is its own
};

class TRSUnderlyingLookup : public ::testing::TestWithParam<UnderlyingCase> {};

TEST_P(TRSUnderlyingLookup, PriceByTypeAndTable) {
    const UnderlyingCase& c = GetParam();
    const Trs t;
    const auto a = t.adapter(c.type);
    UnifiedMarketScenario s = curves({{"CNY_SWAP", kTrsCurve}});
    s.equity_prices = c.equity;
    s.fund_prices = c.fund;
    s.commodity_prices = c.commodity;
    EXPECT_NEAR(a->reprice(s), equityTrs(c.used)->Price(kTrsCurve, kTrsCurve), 1e-9);
}

// The rows fix the lookup order. A fund reads its own table first and moves to the equity table
// when the entry is zero, so 0.0 and 1.25 give 1.25, but it does not take FC_F1 from there. An
// equity or commodity type reads its own table under F1, then under FC_F1. A present but negative
// F1 blocks FC_F1 and keeps the swap's 1.0, as do a bond type and an empty one. Letter case does
// not matter.
INSTANTIATE_TEST_SUITE_P(
    Types, TRSUnderlyingLookup,
    ::testing::Values(UnderlyingCase{"fund", {{"F1", 1.25}}, {{"F1", 0.0}}, {}, 1.25},
                      UnderlyingCase{"FUND", {{"F1", 1.25}}, {{"F1", 1.30}}, {}, 1.30},
                      UnderlyingCase{"Fund", {{"FC_F1", 1.25}}, {}, {}, 1.0},
                      UnderlyingCase{"EQUITY", {{"FC_F1", 1.4}}, {}, {}, 1.4},
                      UnderlyingCase{"EquitySpot", {{"F1", -2.0}, {"FC_F1", 1.4}}, {}, {}, 1.0},
                      UnderlyingCase{"COMMODITYFUTURE", {{"F1", 9.0}}, {}, {{"F1", 1.1}}, 1.1},
                      UnderlyingCase{"commodity", {}, {}, {{"FC_F1", 1.2}}, 1.2},
                      UnderlyingCase{"BOND", {{"F1", 9.0}}, {{"F1", 9.0}}, {{"F1", 9.0}}, 1.0},
                      UnderlyingCase{"", {{"F1", 9.0}}, {}, {}, 1.0}));

TEST(TRSReprice, CurvesErrorsAndIds) {
    const Trs t;
    const auto a = t.adapter("EQUITY");
    const CurvePtr funding = flatAt(kTrsStart, 0.02);
    // No curve of the swap's currency: its own two curves, the scenario's price applied.
    UnifiedMarketScenario usdOnly = curves({{"AAA", flatAt(kTrsStart, 0.05)}, {"USD_SWAP", flatAt(kTrsStart, 0.05)}});
    usdOnly.equity_prices["F1"] = 1.1;
    EXPECT_NEAR(a->reprice(usdOnly), equityTrs(1.1)->Price(kTrsCurve, funding), 1e-9);
    // An adapter on the same swap with no curves and no underlying, to reach the two error texts.
    // The scenario given to it holds curves, but none in the swap's currency, so that counts as
    // having none.
    TRSAdapter bare(t.swap, "TRS2");
    EXPECT_EQ(kez_test::thrownText([&] { bare.reprice(usdOnly); }),
              "TRSAdapter: no yield curves in scenario for reprice");
    UnifiedMarketScenario base;
    base.is_var_valuation_base = true;
    EXPECT_EQ(kez_test::thrownText([&] { bare.reprice(base); }), "TRSAdapter: no batch base PV snapshot for reprice");
    // A captured PV stands for the base even after the curves are gone.
    a->captureBasePV();
    const double captured = a->reprice(base);
    // Takes the discount curve away after the capture. The exact equality that follows shows that
    // the base comes from the snapshot and is not priced again.
    a->setDiscountCurve(CurvePtr());
    EXPECT_EQ(a->reprice(base), captured);
    UnifiedMarketScenario nan = curves({{"CNY_SWAP", kTrsCurve}});
    nan.equity_prices["F1"] = kNaN;
    EXPECT_NE(kez_test::thrownText([&] { a->reprice(nan); }).find("'F1'"), std::string::npos);
    // The curve comes first and the underlying second; the adapter without an underlying asks for
    // the curve alone.
    EXPECT_EQ(a->getRequiredMarketDataIDs(), (std::vector<std::string>{"CNY_SWAP", "F1"}));
    EXPECT_EQ(bare.getRequiredMarketDataIDs(), (std::vector<std::string>{"CNY_SWAP"}));
    // Empty until the classification is set, although the swap itself is in CNY: the currency is
    // not derived from the product.
    EXPECT_EQ(a->getRepricingCurrency(), "");
    a->addClassification("RepricingCurrency", "CNY");
    EXPECT_EQ(a->getRepricingCurrency(), "CNY");
}

// ---------------------------------------------------------------- basis swap

struct Basis {
    boost::shared_ptr<kez::BasisSwap> swap = basisSwap();
    // Four different rates, so that a swap of two curves or a reuse of one in the wrong place
    // changes the value.
    const CurvePtr be = flatAt(kBasisRef, 0.020), bd = flatAt(kBasisRef, 0.025);
    const CurvePtr te = flatAt(kBasisRef, 0.022), td = flatAt(kBasisRef, 0.024);
    // The setters get raw pointers to curves this struct owns, and the tests keep the struct alive
    // for as long as the adapter they take from it. Passing false leaves the term discount curve
    // unset for the tests of missing curves.
    BasisSwapAdapter adapter(bool termDiscount = true, const std::string& currency = "") const {
        BasisSwapAdapter a(swap, "BS1", "T1", "P1", currency);
        a.setBaseLegEstimationCurve(be.get());
        a.setBaseLegDiscountCurve(bd.get());
        a.setTermLegEstimationCurve(te.get());
        if (termDiscount) a.setTermLegDiscountCurve(td.get());
        return a;
    }
};

TEST(BasisSwapReprice, EachLegReadsTheCurveOfItsOwnIndex) {
    Basis b;
    // These two attributes name the scenario curve of each leg. Once they are set, the legs stop
    // reading the shared CNY_SWAP curve.
    b.swap->SetAttribute("yc_baseest", "CNY_SHIBOR3M");
    b.swap->SetAttribute("yc_termest", "CNY_FR007");
    const BasisSwapAdapter a = b.adapter();
    // The CNY_SWAP curve at 5 % is there to be ignored. If either leg picked it up, the value
    // would be far from the hand value at 3.1 % and 1.8 %.
    const CurvePtr shibor = flatAt(kBasisRef, 0.031), repo = flatAt(kBasisRef, 0.018), swap = flatAt(kBasisRef, 0.05);
    EXPECT_NEAR(a.reprice(curves({{"CNY_FR007", repo}, {"CNY_SHIBOR3M", shibor}, {"CNY_SWAP", swap}})),
                basisSwap()->Price(shibor, b.bd, repo, b.td), 1e-9);
    // A leg whose index curve the scenario lacks stays on its own; it never takes the other leg's.
    EXPECT_NEAR(a.reprice(curves({{"CNY_FR007", repo}, {"CNY_SWAP", swap}})), basisSwap()->Price(b.be, b.bd, repo, b.td),
                1e-9);
    EXPECT_EQ(a.getRequiredMarketDataIDs(), (std::vector<std::string>{"CNY_SHIBOR3M", "CNY_FR007"}));
}

TEST(BasisSwapReprice, MissingCurvesAndTheirTexts) {
    const Basis b;
    const CurvePtr s = flatAt(kBasisRef, 0.03);
    // The scenario curve stands in for the term-leg discount curve the adapter lacks.
    const BasisSwapAdapter three = b.adapter(false);
    EXPECT_NEAR(three.reprice(curves({{"CNY_SWAP", s}})), basisSwap()->Price(s, b.bd, s, s), 1e-9);
    UnifiedMarketScenario base;
    base.is_var_valuation_base = true;
    // The base has no scenario curve to fill the gap, so three curves out of four are an error
    // here, while the scenario repricing above went through.
    EXPECT_EQ(kez_test::thrownText([&] { three.reprice(base); }),
              "BasisSwapAdapter: 4 curves not set for valuation base");
    EXPECT_EQ(kez_test::thrownText([&] { three.reprice(curves({{"AAA", s}})); }),
              "BasisSwapAdapter: curves unavailable for scenario reprice (trade_id=T1)");
    // A USD swap reads USD_SWAP only.
    const BasisSwapAdapter usd = b.adapter(true, "USD");
    EXPECT_NEAR(usd.reprice(curves({{"CNY_SWAP", s}})), basisSwap()->Price(b.be, b.bd, b.te, b.td), 1e-9);
    // With both currencies present, the CNY curve at 4 % must leave no trace; the estimation
    // curves come from USD_SWAP at 3 % and the discount curves stay the adapter's own.
    EXPECT_NEAR(usd.reprice(curves({{"CNY_SWAP", flatAt(kBasisRef, 0.04)}, {"USD_SWAP", s}})),
                basisSwap()->Price(s, b.bd, s, b.td), 1e-9);
    EXPECT_EQ(usd.getRequiredMarketDataIDs(), std::vector<std::string>{"USD_SWAP"});
    EXPECT_EQ(usd.getRepricingCurrency(), "");
    // The curve is copied before its first node is spoiled, so the curve s behind the other
    // scenarios stays intact.
    UnifiedMarketScenario bad = curves({{"USD_SWAP", boost::make_shared<kez::YieldCurve>(*s)}});
    bad.yield_curves["USD_SWAP"]->m_variables[0] = kNaN;
    EXPECT_NE(kez_test::thrownText([&] { usd.reprice(bad); }).find("USD_SWAP"), std::string::npos);
}

// The adapter shares its swap with the caller: a change made between two repricings shows in the
// second, through the swap's own setter or straight on its leg.
TEST(BasisSwapReprice, SeesTheCallersChangesToTheSharedSwap) {
    const Basis b;
    const BasisSwapAdapter a = b.adapter();
    const CurvePtr s = flatAt(kBasisRef, 0.03);
    const UnifiedMarketScenario scenario = curves({{"CNY_SWAP", s}});
    UnifiedMarketScenario base;
    base.is_var_valuation_base = true;
    // Builds a fresh swap with the wanted margin for each hand value, because the shared one is
    // being changed step by step.
    auto withMargin = [](double margin) {
        kez_test::BasisTerms terms;
        terms.baseMargin = margin;
        return kez::BasisSwap(terms.build());
    };
    EXPECT_NEAR(a.reprice(scenario), withMargin(0.0025).Price(s, b.bd, s, b.td), 1e-9);
    EXPECT_NEAR(a.reprice(base), withMargin(0.0025).Price(b.be, b.bd, b.te, b.td), 1e-9);

    // Sets the base-leg margin to 35bp in place of 25bp. The adapter is not told, so it must read
    // the swap again at the next repricing and not reuse figures from the first.
    b.swap->Quote(0.0035);
    const double at35 = withMargin(0.0035).Price(s, b.bd, s, b.td);
    EXPECT_NEAR(a.reprice(scenario), at35, 1e-9);
    EXPECT_NEAR(a.reprice(base), withMargin(0.0035).Price(b.be, b.bd, b.te, b.td), 1e-9);

    // Changes the leg directly and not through the swap, adding 10bp to the 35bp already quoted,
    // which makes 45bp. An adapter that watched only the swap's own setter would miss it.
    b.swap->m_baseLeg->ShiftRates(0.0010);
    EXPECT_NEAR(a.reprice(scenario), withMargin(0.0045).Price(s, b.bd, s, b.td), 1e-9);
    // 10bp more paid on 1e6 over two years moves the value by about 2,000.
    EXPECT_NEAR(a.reprice(scenario) - at35, -2000.0, 100.0);
}

// Repricing only reads the swap: the caller's own pricing, which writes the legs, may run beside it.
TEST(BasisSwapReprice, RunsBesideTheSwapsOwnPricing) {
    const Basis b;
    const BasisSwapAdapter a = b.adapter();
    std::vector<UnifiedMarketScenario> scenarios;
    for (int i = 0; i < 12; ++i) scenarios.push_back(curves({{"CNY_SWAP", flatAt(kBasisRef, 0.02 + 0.001 * i)}}));
    std::vector<double> expected;
    // The expected values are computed before the writer thread starts, so they are free of any
    // interplay with it.
    for (const UnifiedMarketScenario& s : scenarios) expected.push_back(a.reprice(s));
    std::atomic<bool> done{false};
    double own = 0.0;
    std::thread writer([&] {
        // At least one pricing, even when the repricing threads finish first on a loaded machine.
        do {
            own = b.swap->Price(b.be, b.bd, b.te, b.td);
        } while (!done.load());
    });
    const std::vector<const BasisSwapAdapter*> positions{&a};
    const kez_test::RepricingThreadRun run = kez_test::repriceOnThreads(positions, scenarios, 6, 20);
    // Set before the join, since the writer loops until it sees the flag and the join would
    // otherwise wait forever. The writer's result is read after the join, which is why a plain
    // double is enough for it.
    done = true;
    writer.join();
    EXPECT_EQ(run.failures, 0);
    // Exact equality, without a tolerance: one value read from a half-written leg would be enough
    // to fail.
    EXPECT_EQ(run.values, expected);
    EXPECT_NEAR(own, basisSwap()->Price(b.be, b.bd, b.te, b.td), 1e-9);
}

// ---------------------------------------------------------------- repo

TEST(RepoReprice, CurveOrValuationCurveOrError) {
    RepoAdapter bare(repo(), "R1");
    EXPECT_EQ(kez_test::thrownText([&] { bare.reprice(curves({{"AAA", flatAt(kTrsStart, 0.02)}})); }),
              "RepoAdapter: no yield curve in scenario for reprice");
    // The end cash, 1e6 with a year of 2 %, on the scenario curve's discount factor to the end date.
    const auto scenarioCurve = flatAt(kTrsStart, 0.02);
    const double byHand = 1.02e6 * scenarioCurve->DiscountFactor(Date(2, 1, 2026));
    EXPECT_NEAR(bare.reprice(curves({{"CNY_SWAP", scenarioCurve}})), byHand, 1e-6);
    UnifiedMarketScenario base;
    base.is_var_valuation_base = true;
    // The earlier scenario supplied a curve for its own call only. Without a valuation curve the
    // base still cannot be priced.
    EXPECT_THROW(bare.reprice(base), std::runtime_error);
    EXPECT_EQ(bare.getRequiredMarketDataIDs(), std::vector<std::string>{"CNY_SWAP"});
    EXPECT_EQ(bare.getRepricingCurrency(), "");
    bare.setNettingSetID("NS1");
    bare.addClassification("Sector", "A");
    // A second value under the same name replaces the first, so one classification remains and it
    // reads B.
    bare.addClassification("Sector", "B");
    const AssetMultiDimensionalInfo info = bare.getMultiDimensionalInfo();
    EXPECT_TRUE(info.is_netting_enabled);
    EXPECT_EQ(info.classifications.size(), 1u);
    EXPECT_EQ(bare.getClassification("Sector"), "B");
    EXPECT_EQ(bare.getAssetID(), "R1");
}

// ---------------------------------------------------------------- threads

TEST(FinancingRepricingThreads, EightThreadsAgreeWithOneUnderDifferentScenarios) {
    std::vector<std::shared_ptr<IUnifiedRepricing>> positions;
    for (const HarnessCase& c : harnessCases()) positions.push_back(c.make());
    std::vector<UnifiedMarketScenario> scenarios(16);
    // The sixteen scenarios differ in rate, from 1.5 % to 3.0 %, and in prices, so a value that
    // leaks from one thread into another shows up as a mismatch.
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const double r = 0.015 + 0.001 * static_cast<double>(i);
        UnifiedMarketScenario& s = scenarios[i];
        s.yield_curves["CNY_SWAP"] = flatAt(kTrsStart, r);
        s.equity_prices["600000"] = 95.0 + static_cast<double>(i);
        s.bond_clean_prices["240001.IB"] = 98.0 + 0.1 * static_cast<double>(i);
        // Scenarios 0, 3, 6, 9, 12 and 15 quote the future, the others do not. The threads
        // therefore switch between the priced and the unpriced path on the same adapter.
        if (i % 3 == 0) s.equity_prices["FC_T2406"] = 100.0 + 0.05 * static_cast<double>(i);
        // Scenarios 0, 5, 10 and 15 ask for the base, mixed in with the shocked ones, so base and
        // scenario requests meet on the same adapter.
        s.is_var_valuation_base = i % 5 == 0;
    }
    // Filled position by position and, within a position, scenario by scenario. The comparison by
    // index below relies on the threaded run returning its values in this layout.
    std::vector<double> expected;
    for (const auto& p : positions)
        for (const UnifiedMarketScenario& s : scenarios) expected.push_back(p->reprice(s));
    const kez_test::RepricingThreadRun run = kez_test::repriceOnThreads(positions, scenarios, 8, 20);
    EXPECT_EQ(run.failures, 0);
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(run.values[k], expected[k]) << k;
}

} // namespace FinancingRepricingTest
} // namespace
