/*
 * Calibrates spread curves to instruments whose quotes were computed from a known curve, then
 * checks that the solved curve returns to it and prices the instruments at zero. BasisMarket and
 * XccyMarket supply the inputs: set() builds and quotes the instruments, curve() solves on them
 * with one curve slot left empty, and pricing puts the solved curve into that slot. Test and curve
 * share the instrument objects, so a quote moved by one is seen by the other. On top of this come
 * bumps, clones, recalibration, refused inputs, solver slopes and the two stored forms.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "kez/curves/CrossCurrencySpreadCurve.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace spread_curve_test {

using namespace kez_test;
using kez::CalibrationSet;
using kez::CrossCurrencySpreadCurve;
using kez::SingleCurrencySpreadCurve;
using kez::YieldCurvePtr;

namespace {

// The market curves start on this day; BadSetUpsRaise shows that a curve starting on another day
// is refused. Swaps end on its anniversaries, so the pillars are easy to name in the checks.
const kez::Date kRef = ymd(2025, 1, 15);
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

// The rate z for which the discount factor is exp(-z * days / 365), so that results compare
// directly with the flat rates of the markets.
double continuousZero(const kez::YieldCurve& curve, const kez::Date& d) {
    return curve.ZeroRate(d, kAct365, true, kez::Continuous);
}

// Stricter than a tolerance on purpose: a quote restored by taking the bump off again can differ
// in its last bit, since (q + b) - b need not equal q in floating point. Only writing back the
// saved value passes.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A single-currency basis market: the term leg projected and both legs discounted at a flat
// `market` rate, the base leg projected at a flat `target` rate that the spread curve is to find.
// The swaps mature after 1 to `count` years and are quoted at their fair base margins.
struct BasisMarket {
    double market = 0.03;
    double target = 0.034;
    int count = 5;

    // Both curves are built from the two rates when the object is created, so the rates must be
    // declared above them. Changing market or target later does not move the curves; a test that
    // changes a rate has to replace the curve as well.
    YieldCurvePtr marketCurve = flatCurvePtr(kRef, market);
    YieldCurvePtr targetCurve = flatCurvePtr(kRef, target);

    // Each call makes new swaps, so quotes moved in one set do not reach another. It reads count
    // and the curves at the time of the call, so changes to them must come before it.
    boost::shared_ptr<CalibrationSet> set() const {
        auto set = boost::make_shared<CalibrationSet>();
        for (int y = 1; y <= count; ++y) {
            BasisTerms terms;
            terms.end = ymd(2025 + y, 1, 15);
            auto swap = boost::make_shared<kez::BasisSwap>(terms.build());
            swap->m_tenor = kez::Period(y, kez::Years);
            // Base projection comes first and takes the target curve; the other three slots take
            // the market curve. At this quote the swap is worth zero when the solved curve equals
            // the target.
            swap->Quote(swap->FairValue(targetCurve, marketCurve, marketCurve, marketCurve, 1.0));
            set->add(swap);
        }
        return set;
    }

    // An underlying curve is handed over only for variable 5, where the unknowns are spreads over
    // it. The first curve slot is empty because the result takes that place. For extrapolation, 0
    // means no spread outside the pillars and 1 the spread of the nearer end.
    boost::shared_ptr<SingleCurrencySpreadCurve> curve(const boost::shared_ptr<CalibrationSet>& instruments,
                                                       int variable, bool global, int extrapolation = 0) const {
        return boost::make_shared<SingleCurrencySpreadCurve>(
            kRef, instruments, variable == 5 ? marketCurve : YieldCurvePtr(), variable, 2, global, extrapolation,
            YieldCurvePtr(), marketCurve, marketCurve, marketCurve, 0);
    }

    // Must fill the slots in the same order as the quoting in set(), with solved where the target
    // was; otherwise a right curve would not price to zero.
    double price(kez::CalibrationInstrument& swap, const YieldCurvePtr& solved) const {
        return swap.Price(solved, marketCurve, marketCurve, marketCurve, 1.0);
    }
};

struct SolverCase {
    // 1 solves the curve's own rates, 2 its discount factors and 5 the spread over an underlying
    // curve.
    int variable;
    bool global;
};

class SingleCurrencySpread : public ::testing::TestWithParam<SolverCase> {};

} // namespace

TEST_P(SingleCurrencySpread, RepricesEveryBasisSwapAndRecoversTheCurve) {
    const BasisMarket market;
    const auto set = market.set();
    // Spreads held flat outside the pillars: the first year's forwards then carry the spread too.
    const int variable = GetParam().variable;
    const auto curve = market.curve(set, variable, GetParam().global, variable == 5 ? 1 : 0);
    const YieldCurvePtr solved = curve;
    // One pillar for each swap.
    ASSERT_EQ(curve->PillarInstruments().size(), 5u);
    for (const auto& swap : set->m_basisSwapObjects)
        EXPECT_NEAR(market.price(*swap, solved), 0.0, 1e-8 * 1e6) << swap->Label();
    // The quotes came from a flat curve, so the pillars find that curve again where the curve
    // interpolates rates (discount factors interpolated linearly are not flat in between).
    for (int y = 1; y <= 5 && variable != 2; ++y)
        EXPECT_NEAR(continuousZero(*curve, ymd(2025 + y, 1, 15)), market.target, 1e-9) << y;
    EXPECT_EQ(curve->className(false), "class kez::SingleCurrencySpreadCurve");
    // Only a spread curve reports an underlying curve; the other variables were built without one.
    EXPECT_EQ(bool(curve->UnderlyingCurve()), GetParam().variable == 5);
}

INSTANTIATE_TEST_SUITE_P(Solvers, SingleCurrencySpread,
                         ::testing::Values(SolverCase{1, false}, SolverCase{1, true}, SolverCase{5, false},
                                           SolverCase{5, true}, SolverCase{2, false}),
                         [](const auto& info) {
                             // Gives names such as Variable5Global. Both parts are needed, since
                             // variables 1 and 5 each run with both solvers.
                             return "Variable" + std::to_string(info.param.variable) +
                                    (info.param.global ? "Global" : "Local");
                         });

TEST(SingleCurrencySpreadCurve, FlatSpreadOverFlatRateGivesTheirSum) {
    // Negative rates too: a flat r and a base leg at r + s.
    for (const auto& [r, s] : {std::pair{0.03, 0.004}, std::pair{-0.005, 0.0015}}) {
        BasisMarket market;
        // The numbers and the curves are set together because the curves were already built from
        // the default rates.
        market.market = r;
        market.target = r + s;
        market.marketCurve = flatCurvePtr(kRef, r);
        market.targetCurve = flatCurvePtr(kRef, r + s);
        const auto set = market.set();
        // The same set is solved twice and only the extrapolation differs, so any gap between the
        // two curves outside the pillars comes from that choice.
        const auto none = market.curve(set, 5, false, 0);
        const auto flat = market.curve(set, 5, false, 1);
        for (const kez::Date& d : {ymd(2025, 4, 15), ymd(2026, 1, 15), ymd(2027, 7, 1), ymd(2030, 1, 15),
                                   ymd(2032, 1, 15)}) {
            EXPECT_NEAR(continuousZero(*flat, d), r + s, 1e-9) << d.ToISOString();
            // Takes the time in years of 365 days and returns the whole rate, underlying plus
            // spread, not the spread alone.
            EXPECT_NEAR(flat->InterpolatedValue((d - kRef) / 365.0), r + s, 1e-9);
        }
        // Outside the pillars without extrapolation: no spread at all.
        for (const kez::Date& d : {ymd(2025, 4, 15), ymd(2032, 1, 15)}) {
            // Both dates lie outside the pillars, which run from January 2026 to January 2030. The
            // result is the underlying rate itself with no solved spread in it, hence the tighter
            // tolerance.
            EXPECT_NEAR(continuousZero(*none, d), r, 1e-12) << d.ToISOString();
        }
    }
}

TEST(SingleCurrencySpreadCurve, FlatExtrapolationTakesTheNearerEndSpread) {
    // Quotes from a base curve whose rate climbs, so that the two end spreads differ.
    BasisMarket market;
    // The target rises from 3.2 % at one year to 3.6 % at five, against a market of 3 %. The end
    // spreads are thus near 0.2 % and 0.6 %, and their difference of about 0.4 % clears the 0.3 %
    // asked for below.
    market.targetCurve = boost::make_shared<kez::YieldCurve>(
        kRef, std::vector<kez::Date>{ymd(2026, 1, 15), ymd(2030, 1, 15)}, std::vector<double>{0.032, 0.036},
        kez::Continuous, 1, 2);
    // Set before market.set() below, which quotes the swaps from this curve; the day counter then
    // agrees with the one continuousZero uses.
    market.targetCurve->m_dayCounter = kAct365;
    const auto curve = market.curve(market.set(), 5, false, 1);
    const double firstSpread = continuousZero(*curve, ymd(2026, 1, 15)) - market.market;
    const double lastSpread = continuousZero(*curve, ymd(2030, 1, 15)) - market.market;
    EXPECT_GT(lastSpread - firstSpread, 0.003);
    // June 2025 comes before the first pillar and June 2034 after the last. Taking the wrong end
    // would miss by about 0.4 %.
    EXPECT_NEAR(continuousZero(*curve, ymd(2025, 6, 1)), market.market + firstSpread, 1e-12);
    EXPECT_NEAR(continuousZero(*curve, ymd(2034, 6, 1)), market.market + lastSpread, 1e-12);
}

TEST(SingleCurrencySpreadCurve, BumpedCurvesKeepEveryQuote) {
    const BasisMarket market;
    const auto set = market.set();
    const auto curve = market.curve(set, 1, false);
    // Saved before the first bump, as the reference for each later comparison and for putting a
    // quote back by hand.
    std::vector<double> quotes;
    for (const auto& swap : set->m_basisSwapObjects)
        quotes.push_back(swap->Quote());
    const auto keepsQuotes = [&] {
        for (std::size_t i = 0; i < quotes.size(); ++i)
            EXPECT_TRUE(sameBits(set->m_basisSwapObjects[i]->Quote(), quotes[i])) << i;
    };

    // First date on or before the reference date, last date before the first maturity: the first
    // instrument alone; a first date on a maturity starts after it.
    auto bumped = curve->bumpedCurves(ymd(2025, 6, 1), 0.0001, kRef);
    ASSERT_EQ(bumped.size(), 1u);
    // The key carries the tenor and the serial number of the maturity, so the map tells which
    // instrument was bumped.
    EXPECT_EQ(bumped.begin()->first, "BS01-BasisSwap-1Y-" + std::to_string(ymd(2026, 1, 15).SerialNumber()));
    keepsQuotes();
    // The first date is the maturity of the 2-year swap, which is therefore left out: the swaps of
    // 3, 4 and 5 years remain.
    bumped = curve->bumpedCurves(ymd(2040, 1, 1), 0.0001, ymd(2027, 1, 15));
    EXPECT_EQ(bumped.size(), 3u);
    keepsQuotes();
    // The bumped curve reprices the bumped quote.
    const YieldCurvePtr one = boost::dynamic_pointer_cast<kez::YieldCurve>(bumped.begin()->second);
    auto& swap = *set->m_basisSwapObjects[2];
    // The bumped curve was solved for a quote one basis point higher, while the swap itself is
    // back at its old quote. It has to be moved by the same amount for the price to vanish, and is
    // then reset from the saved value.
    swap.Bump(0.0001);
    EXPECT_NEAR(market.price(swap, one), 0.0, 1e-2);
    swap.Quote(quotes[2]);

    // A rebuild that fails leaves no quote bumped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A bump that is not a number makes the rebuild throw while a quote is changed. The check that
    // follows proves that the quote is put back on this path too; otherwise it would stay NaN and
    // spoil later solves on the set.
    EXPECT_NE(thrownText([&] { curve->bumpedCurves(ymd(2040, 1, 1), nan, kRef); }), nothingThrown);
    keepsQuotes();

    const auto flat = curve->bumpedCurveFlat(0.0001, false, {});
    keepsQuotes();
    const auto flatCurve = boost::dynamic_pointer_cast<kez::YieldCurve>(flat);
    // A base leg paying one basis point more projects one basis point less.
    EXPECT_NEAR(continuousZero(*flatCurve, ymd(2028, 1, 15)), continuousZero(*curve, ymd(2028, 1, 15)) - 1e-4, 2e-6);
}

TEST(SingleCurrencySpreadCurve, ClonesAndRebuilds) {
    const BasisMarket market;
    const auto set = market.set();
    const auto curve = market.curve(set, 1, true);
    const kez::Date d = ymd(2028, 3, 1);
    // A plain copy and one that solves again must both agree with the original. The functions
    // return a more general curve pointer, hence the cast before discounting.
    for (const auto& copy : {curve->cloneCurve(), curve->cloneRebootstrapCurve()})
        EXPECT_NEAR(boost::dynamic_pointer_cast<kez::YieldCurve>(copy)->DiscountFactor(d), curve->DiscountFactor(d),
                    1e-12);
    const auto deps = curve->GetSwapPricingYieldCurves();
    // The three filled slots all hold the same market curve, yet three entries come back, so equal
    // curves are not merged.
    EXPECT_EQ(deps.size(), 3u);

    const kez::BootstrappedCurvePtr none;
    // Null curves are enough here, because the maps are compared before any curve in them is used.
    // The first call fails on the number of entries, the second has equal sizes and fails on the
    // keys.
    const kez::CurveMap a{{"a", none}}, b{{"b", none}}, empty;
    EXPECT_EQ(errorMessage([&] { curve->RebuildCurvesForBumpedDependentCurves(a, a, empty, a, a); }),
              "The dependent curve maps differ in size (0 and 1)");
    EXPECT_EQ(errorMessage([&] { curve->RebuildCurveForBumpedDependentMDO(a, a, b, a); }),
              "The dependent curve maps differ in keys ('b' and 'a')");

    // Recalibrating on moved quotes reprices them; on the same quotes it keeps the curve.
    const double before = curve->DiscountFactor(d);
    // Solving again on unchanged quotes must not make the curve drift.
    curve->Recalibrate(false);
    EXPECT_NEAR(curve->DiscountFactor(d), before, 1e-12);
    // The curve holds these same swap objects, so it needs no new set, but it follows the moved
    // quotes only after Recalibrate.
    for (const auto& swap : set->m_basisSwapObjects)
        swap->Bump(0.0002);
    curve->Recalibrate(true);
    for (const auto& swap : set->m_basisSwapObjects)
        EXPECT_NEAR(market.price(*swap, curve), 0.0, 1e-8 * 1e6);
}

TEST(SingleCurrencySpreadCurve, BadSetUpsRaise) {
    const BasisMarket market;
    const auto set = market.set();
    const YieldCurvePtr m = market.marketCurve, none;
    // Each call below spoils one input and leaves the others usable, so the message shows which
    // check refused it. c0 to c3 are the curve slots in the constructor's order.
    const auto build = [&](const boost::shared_ptr<CalibrationSet>& s, int variable, const YieldCurvePtr& underlying,
                           const YieldCurvePtr& c0, const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                           const YieldCurvePtr& c3, const std::vector<double>& guesses) {
        // The object is dropped at once; only the checks made during construction matter.
        SingleCurrencySpreadCurve(kRef, s, underlying, variable, 2, false, 0, c0, c1, c2, c3, 0, guesses);
    };
    auto shortEnd = boost::make_shared<CalibrationSet>();
    // A set with a bill alone has no basis swap to solve a spread from.
    shortEnd->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct365, kRef, ymd(2025, 4, 15), 0.03)));
    EXPECT_EQ(errorMessage([&] { build(shortEnd, 1, none, none, m, m, m, {}); }),
              "The calibration set is not valid for a single currency basis curve");
    EXPECT_EQ(errorMessage([&] { build(set, 1, none, none, none, none, none, {}); }),
              "Can't build a basis curve without at least one curve dependency.");
    // Slot c1 next to the solved one is empty as well, so there is no partner that could serve as
    // the underlying curve. At the end of this test that slot is filled and the same variable
    // builds.
    EXPECT_EQ(errorMessage([&] { build(set, 5, none, none, none, m, m, {}); }),
              "Need to specify an underlying curve when interpolating on spread");
    // c0 and c2 are the projection slots of the two legs. With both empty the discount curves
    // alone are not enough.
    EXPECT_EQ(errorMessage([&] { build(set, 1, none, none, m, none, m, {}); }),
              "Need to enter at least one estimation curve when building a single currency basis curve.");
    // A single guess does not fit a set of five swaps.
    EXPECT_EQ(errorMessage([&] { build(set, 1, none, none, m, m, m, {0.03}); }), "Invalid first guesses for SCB");
    // The second curve starts one day after kRef.
    EXPECT_EQ(bareText([&] { build(set, 1, none, none, m, flatCurvePtr(ymd(2025, 1, 16), 0.03), m, {}); }),
              "Reference date must be the same for all the yield curves");
    // The modes are 0 for none and 1 for flat; other numbers are refused and not read as one of
    // them.
    EXPECT_EQ(errorMessage([&] {
                  SingleCurrencySpreadCurve(kRef, set, none, 1, 2, false, 2, none, m, m, m, 0);
              }),
              "Spread extrapolation method is an invalid enumeration: 2");
    // Without an underlying curve, variable 5 takes the partner of the first slot it plays.
    const SingleCurrencySpreadCurve partnered(kRef, set, none, 5, 2, false, 0, none, m, m, m, 0);
    EXPECT_EQ(partnered.m_underlyingCurve, m);
}

namespace {

// A cross-currency market: base leg projected at 3 %, term leg projected at 4 % and discounted at
// 3.5 %, FX 1.25; the curve solves the base discount curve, whose target is a flat 3.2 %.
struct XccyMarket {
    double target = 0.032;
    double fx = 1.25;
    YieldCurvePtr baseEstimation = flatCurvePtr(kRef, 0.03);
    YieldCurvePtr termEstimation = flatCurvePtr(kRef, 0.04);
    YieldCurvePtr termDiscount = flatCurvePtr(kRef, 0.035);
    // Built from target when the object is created, so target must stay declared above it.
    YieldCurvePtr targetCurve = flatCurvePtr(kRef, target);

    kez::CrossCurrencySwap swap(int years) const {
        const auto cal = boost::make_shared<kez::Calendar>();
        return kez::CrossCurrencySwap(kRef, kRef, ymd(2025 + years, 1, 15), cal, kAct365, 0.0, fx, kez::Quarterly,
                                      kez::Quarterly, cal, nullptr, nullptr, 1e6, 0, 0, 0, cal, cal, nullptr, 0, 0,
                                      -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing, kez::ModifiedFollowing,
                                      false, false, true, 0, 0, cal, cal, true, 0, 0, cal, cal, kAct365);
    }

    // Far points so that (S + P) / S = DF_base / DF_term from spot (the reference date).
    boost::shared_ptr<kez::FXForwardPoint> points(int months) const {
        const kez::Date end = kRef.Advance(months, kez::Months);
        const double t = (end - kRef) / 365.0;
        // The rate 0.035 repeats that of termDiscount, so the two have to change together or the
        // points no longer fit the market. For six months t is 181 / 365 = 0.496 and p = 1.25 *
        // (exp((0.035 - 0.032) * 0.496) - 1), about 0.00186.
        const double p = fx * (std::exp(-target * t) / std::exp(-0.035 * t) - 1.0);
        auto point = boost::make_shared<kez::FXForwardPoint>(kRef, kRef, kRef, end, 0.0, 0.0, 0.0, p, p, p, 1.0,
                                                              true, std::to_string(months) + "M");
        point->m_tenor = kez::Period(months, kez::Months);
        return point;
    }

    // The points end after 3, 6 and 9 months and the swaps start at one year, so no two
    // instruments share a pillar: together they give 3 + 4 = 7. Each call builds new instruments.
    boost::shared_ptr<CalibrationSet> set(bool withPoints, bool withSwaps) const {
        auto set = boost::make_shared<CalibrationSet>();
        if (withPoints)
            for (int m : {3, 6, 9})
                set->add(points(m));
        if (withSwaps)
            for (int y : {1, 2, 3, 5}) {
                auto s = boost::make_shared<kez::CrossCurrencySwap>(swap(y));
                s->m_tenor = kez::Period(y, kez::Years);
                // The target takes the base discount slot, so at this quote the swap is worth zero
                // once the solved curve equals the target.
                s->Quote(s->FairValue(baseEstimation, targetCurve, termEstimation, termDiscount, fx));
                set->add(s);
            }
        return set;
    }

    boost::shared_ptr<CrossCurrencySpreadCurve> curve(const boost::shared_ptr<CalibrationSet>& instruments,
                                                      bool global) const {
        // The empty slot between the base projection and term projection curves is base
        // discounting, which this curve solves.
        return boost::make_shared<CrossCurrencySpreadCurve>(kRef, instruments, YieldCurvePtr(), 1, 2, global, 0,
                                                            baseEstimation, YieldCurvePtr(), termEstimation,
                                                            termDiscount, fx);
    }
};

} // namespace

TEST(CrossCurrencySpreadCurve, RepricesSwapsAndForwardPoints) {
    const XccyMarket market;
    for (bool global : {false, true}) {
        SCOPED_TRACE(global);
        // Built anew in each pass, so the second solver does not work on instruments that the
        // first has already used.
        const auto set = market.set(true, true);
        const auto curve = market.curve(set, global);
        const YieldCurvePtr solved = curve;
        ASSERT_EQ(curve->PillarInstruments().size(), 7u);
        for (const auto& s : set->m_xccySwapObjects)
            EXPECT_NEAR(s->Price(market.baseEstimation, solved, market.termEstimation, market.termDiscount, market.fx,
                                 solved, market.termDiscount),
                        0.0, 1e-8 * 1e6)
                << s->Label();
        for (const auto& p : set->m_FXForwardPointObjects)
            EXPECT_NEAR(p->Price(market.baseEstimation, solved, market.termEstimation, market.termDiscount, market.fx),
                        0.0, 1e-8)
                << p->Label();
        for (const kez::Date& d : {ymd(2025, 4, 15), ymd(2026, 1, 15), ymd(2030, 1, 15)})
            EXPECT_NEAR(continuousZero(*curve, d), market.target, 1e-9) << d.ToISOString();
        // When no FX curves are given, the solved curve serves the base side and the term discount
        // curve the other.
        EXPECT_EQ(curve->FxBaseCurve(), solved);
        EXPECT_EQ(curve->FxTermCurve(), market.termDiscount);
    }
}

TEST(CrossCurrencySpreadCurve, ForwardPointsAloneAndBadSetUps) {
    const XccyMarket market;
    const auto points = market.set(true, false);
    const auto curve = market.curve(points, false);
    // This date is the six-month pillar, in the middle of the three points.
    EXPECT_NEAR(continuousZero(*curve, ymd(2025, 7, 15)), market.target, 1e-9);
    // FX points have no sensitivities, so the global solver falls back on its own slopes.
    EXPECT_TRUE(curve->InstrumentSensitivities(points->m_FXForwardPointObjects[0]).empty());
    const auto copy = boost::dynamic_pointer_cast<CrossCurrencySpreadCurve>(curve->cloneCurve());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_fx, market.fx);
    // The copy must use itself as the FX base curve. If it still pointed at the original, its FX
    // side would follow that curve's rates.
    EXPECT_EQ(copy->FxBaseCurve(), copy->m_selfPtr);
    // Unlike the single-currency curve, this one refuses to recalibrate in place.
    EXPECT_EQ(errorMessage([&] { curve->Recalibrate(true); }), "Not Implemented for this type of curve");

    const YieldCurvePtr none;
    const auto build = [&](const boost::shared_ptr<CalibrationSet>& s, double fx, const std::vector<double>& guesses) {
        CrossCurrencySpreadCurve(kRef, s, none, 1, 2, false, 0, market.baseEstimation, none, market.termEstimation,
                                 market.termDiscount, fx, none, none, guesses);
    };
    auto shortEnd = boost::make_shared<CalibrationSet>();
    shortEnd->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct365, kRef, ymd(2025, 4, 15), 0.03)));
    EXPECT_EQ(errorMessage([&] { build(shortEnd, 1.25, {}); }),
              "The calibration set is not valid for a cross currency basis curve");
    EXPECT_EQ(errorMessage([&] { build(points, 1.25, {0.03}); }), "Invalid first guesses XCB");
    // The FX factor has to be finite and above zero. rfind with position 0 returns 0 only if the
    // message starts with this text, so the rest of the message is left open.
    for (double fx : {0.0, -1.25, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(errorMessage([&] { build(points, fx, {}); }).rfind("CrossCurrencySpreadCurve: invalid FX factor", 0),
                  0u);
    auto today = boost::make_shared<CalibrationSet>();
    // The point ends on the reference date itself, which is already too early for a pillar: the
    // first one must lie after that day.
    today->add(boost::make_shared<kez::FXForwardPoint>(kRef, kRef, kRef - 10, kRef, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                                       1.0, true, "1W"));
    EXPECT_EQ(errorMessage([&] { build(today, 1.25, {}); }), "Reference date is after the first instrument's pillar date.");
}

// The analytic rows come from the swaps' own sensitivities mapped onto the pillars; they are the
// slopes of the objective to within the swaps' first-order approximation (about 1 % here), while
// a wrong role selector or pillar mapping would miss by far more or in sign.
TEST(SingleCurrencySpreadCurve, AnalyticSlopesMatchTheObjective) {
    const BasisMarket market;
    const auto curve = market.curve(market.set(), 1, true);
    std::vector<double> z;
    // Index 0 is skipped: the solver's unknowns start at 1, one for each pillar, as the size check
    // on the rows confirms.
    for (std::size_t i = 1; i < curve->m_variables.size(); ++i)
        z.push_back(curve->m_variables[i]);
    const auto rows = curve->ObjectiveFunctionDerivative(z);
    ASSERT_EQ(rows.size(), z.size());
    const std::vector<double> base = curve->ObjectiveFunction(z);
    // Central differences: each pillar j is moved by 1e-6 both ways, and the change in objective i
    // divided by 2e-6 is compared with row i, column j.
    for (std::size_t j = 0; j < z.size(); ++j) {
        std::vector<double> up = z, down = z;
        up[j] += 1e-6;
        down[j] -= 1e-6;
        const std::vector<double> fu = curve->ObjectiveFunction(up), fd = curve->ObjectiveFunction(down);
        for (std::size_t i = 0; i < z.size(); ++i)
            EXPECT_NEAR(rows[i][j], (fu[i] - fd[i]) / 2e-6, 0.02 * std::fabs(rows[i][j]) + 1.0)
                << i << "," << j;
    }
    curve->ObjectiveFunction(z);
}

TEST(SingleCurrencySpreadCurve, ShortRateAndShortEndPillars) {
    BasisMarket market;
    // Set before market.set(), which reads it.
    market.count = 1;
    const auto oneSwap = market.set();
    // One pillar alone, on spreads: the first pillar is a basis swap, so the short rate is its
    // quote plus the zero rate of the term projection curve (slot 2, the base one being solved).
    const auto single = market.curve(oneSwap, 5, false, 1);
    EXPECT_TRUE(single->haveFirstShortRateAlready);
    EXPECT_NEAR(single->m_shortRate, oneSwap->m_basisSwapObjects[0]->Quote() + market.market, 1e-15);
    EXPECT_NEAR(market.price(*oneSwap->m_basisSwapObjects[0], single), 0.0, 1e-8 * 1e6);

    // A bill in front: priced on the curve alone, and its quote is the short rate.
    auto withBill = market.set();
    // The bill matures in April 2025, ahead of the one-year swap, and so becomes the first pillar.
    withBill->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct365, kRef, ymd(2025, 4, 15), 0.0345)));
    const auto curve = market.curve(withBill, 1, false);
    // The flag is set only in the case above, where the short rate had to be derived from a swap
    // quote.
    EXPECT_FALSE(curve->haveFirstShortRateAlready);
    EXPECT_EQ(curve->m_shortRate, 0.0345);
    ASSERT_EQ(curve->PillarInstruments().size(), 2u);
    const YieldCurvePtr solved = curve;
    EXPECT_NEAR(withBill->m_diroObjects[0]->NPV(solved, solved, solved, solved, 1.0), 0.0, 1e-10);
    EXPECT_NEAR(market.price(*withBill->m_basisSwapObjects[0], solved), 0.0, 1e-8 * 1e6);
}

namespace {

// Discount factors of two curves at a ladder of dates, compared to 1e-12.
void expectSameDiscounting(const kez::YieldCurve& a, const kez::YieldCurve& b) {
    // The dates run from before the first pillar of the basis market to two years after its last,
    // so extrapolation is compared as well as interpolation.
    for (const kez::Date& d : {ymd(2025, 2, 3), ymd(2025, 7, 15), ymd(2026, 1, 15), ymd(2027, 6, 30), ymd(2029, 12, 31),
                               ymd(2032, 1, 15)})
        EXPECT_NEAR(a.DiscountFactor(d), b.DiscountFactor(d), 1e-12) << d.ToISOString();
}

// Writes the curve to a flat map and reads it into a default-built one. Reading needs the same
// prefix as writing, and each direction has its own object list, so the reader cannot lean on
// objects noted while writing.
template <typename Curve>
boost::shared_ptr<Curve> flatRoundTrip(const Curve& curve, const std::string& prefix) {
    kez::WrittenObjectList written, read;
    const kez::FlatMap map = curve.toMap(written, prefix);
    auto restored = boost::make_shared<Curve>();
    restored->fromMap(map, read, prefix);
    return restored;
}

// The same trip through a property tree, which takes no prefix.
template <typename Curve>
boost::shared_ptr<Curve> treeRoundTrip(const Curve& curve) {
    kez::WrittenObjectList written, read;
    const boost::property_tree::ptree tree = curve.toPtree(written);
    auto restored = boost::make_shared<Curve>();
    restored->fromPtree(tree, read);
    return restored;
}

} // namespace

TEST(SingleCurrencySpreadCurve, RoundTripsInBothFormsWithItsPillars) {
    const BasisMarket market;
    const auto set = market.set();
    for (int variable : {1, 5}) {
        SCOPED_TRACE(variable);
        const auto curve = market.curve(set, variable, true, variable == 5 ? 1 : 0);
        kez::WrittenObjectList written;
        const kez::FlatMap map = curve->toMap(written, "");
        for (const char* key : {"bc:m_firstDate", "bc:m_lastDate", "bc:m_spreadExtrapolation"})
            EXPECT_EQ(map.count(key), 1u) << key;
        // The mode is stored as a word, so the numbers 1 and 0 of the constructor appear as "flat"
        // and "none".
        EXPECT_EQ(map.at("bc:m_spreadExtrapolation"), std::vector<std::string>{variable == 5 ? "flat" : "none"});
        // The prefix "p" shows that keys are found again when the curve is stored under a name.
        for (const auto& restored : {flatRoundTrip(*curve, ""), flatRoundTrip(*curve, "p"), treeRoundTrip(*curve)}) {
            expectSameDiscounting(*curve, *restored);
            EXPECT_EQ(restored->PillarInstruments().size(), 5u);
            EXPECT_EQ(restored->m_firstDate, curve->m_firstDate);
            EXPECT_EQ(restored->m_lastDate, curve->m_lastDate);
            // Spreads give no rates by themselves, so the underlying curve has to be stored and
            // read back with them.
            if (variable == 5) {
                const auto underlying = boost::dynamic_pointer_cast<kez::YieldCurve>(restored->UnderlyingCurve());
                ASSERT_TRUE(underlying);
                expectSameDiscounting(*market.marketCurve, *underlying);
            }
            const YieldCurvePtr solved = restored;
            // These are the swaps read back, not those of set, so their terms and quotes must have
            // survived as well.
            for (const auto& swap : restored->m_instrumentsPortfolio->m_basisSwapObjects)
                EXPECT_NEAR(market.price(*swap, solved), 0.0, 1e-8 * 1e6) << swap->Label();
        }
    }
    // A curve without a calibration set cannot rebuild its pillars.
    const SingleCurrencySpreadCurve empty;
    kez::WrittenObjectList written, read;
    const kez::FlatMap map = empty.toMap(written, "");
    SingleCurrencySpreadCurve target;
    const std::string message = errorMessage([&] { target.fromMap(map, read, ""); });
    EXPECT_NE(message.find("single-currency spread curve"), std::string::npos) << message;
}

TEST(CrossCurrencySpreadCurve, RoundTripsInBothFormsWithItsMemberCurves) {
    const XccyMarket market;
    const auto set = market.set(true, true);
    // Here the curves are chosen to differ by role: the base projection curve is the underlying,
    // and the last two arguments name the FX curves instead of leaving them to the defaults. A
    // curve read back into the wrong role then shows up in the discount factors.
    const auto curve = boost::make_shared<CrossCurrencySpreadCurve>(
        kRef, set, market.baseEstimation, 5, 2, false, 1, market.baseEstimation, YieldCurvePtr(),
        market.termEstimation, market.termDiscount, market.fx, market.termEstimation, market.termDiscount);
    ASSERT_TRUE(curve->m_underlyingCurve);
    ASSERT_TRUE(curve->m_fxBaseYieldCurve);
    kez::WrittenObjectList written;
    const kez::FlatMap map = curve->toMap(written, "");
    EXPECT_EQ(map.count("xc:m_fx"), 1u);
    for (const auto& restored : {flatRoundTrip(*curve, ""), treeRoundTrip(*curve)}) {
        expectSameDiscounting(*curve, *restored);
        EXPECT_EQ(restored->PillarInstruments().size(), curve->PillarInstruments().size());
        EXPECT_EQ(restored->m_fx, market.fx);
        // UnderlyingCurve() and m_underlyingCurve are two different curves here: the first gives
        // the base projection curve passed in, the second the term discount curve. Both have to be
        // restored.
        ASSERT_TRUE(restored->UnderlyingCurve());
        ASSERT_TRUE(restored->m_underlyingCurve);
        expectSameDiscounting(*market.termDiscount, *restored->m_underlyingCurve);
        ASSERT_TRUE(restored->m_fxBaseYieldCurve);
        // The FX base curve given explicitly must come back, not the solved curve that serves when
        // none is given.
        expectSameDiscounting(*market.termEstimation, *restored->m_fxBaseYieldCurve);
        const auto base = boost::dynamic_pointer_cast<kez::YieldCurve>(restored->UnderlyingCurve());
        ASSERT_TRUE(base);
        expectSameDiscounting(*market.baseEstimation, *base);
    }
}

}  // namespace spread_curve_test
}  // namespace
