/*
 * Follows bond quotes from the record that turns them into bonds, through the calibration set, to
 * the curve fitted to those bonds and the spread curve laid over it. Each bond carries the dirty
 * price the fit must reach, so most curve checks reprice the bonds or compare with a discount
 * factor worked out by hand. The calibration set, its curve and the bumped rebuilds use the same
 * bond objects, which is why several tests check that quotes are restored after a bump. Curves can
 * also be given as arrays of zero rates, discount factors or par yields, and these answer from the
 * array they were given.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_curve_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::nothingThrown;
using kez_test::thrownAs;

namespace {

const Date kSettle(15, 1, 2025);
const DayCounter kAct365(DayCounter::Act365Fixed);

// The cast gives a null pointer for an instrument that is not a bond, so this suits records made
// of bonds alone.
std::vector<FixedRateBondPtr> bondsOf(const CurveData& record) {
    std::vector<FixedRateBondPtr> out;
    for (const auto& i : record.m_instruments)
        out.push_back(boost::dynamic_pointer_cast<FixedRateBond>(i));
    return out;
}

// Five annual bonds, one to five years, quoted by yield.
FixedRateBondCurveData fiveBonds(const std::vector<double>& bumps = {}) {
    std::vector<Date> maturities;
    for (int y = 1; y <= 5; ++y)
        maturities.push_back(Date(15, 1, 2025 + y));
    // The yields differ from the coupons, so the bonds are off par: 2 % quoted at 2.1 % is worth
    // less than 100, 3 % quoted at 2.9 % more. A fit that ignored the quotes would show.
    return FixedRateBondCurveData(kSettle, maturities, std::vector<int>(5, Annual), {0.02, 0.025, 0.03, 0.035, 0.04},
                                  {0.021, 0.026, 0.029, 0.034, 0.0385}, kAct365, true, bumps, {}, Calendar());
}

// The defaults fit pillar by pillar; passing true for the last argument asks for the global fit
// instead.
BondCurvePtr curveOf(const CalibrationSet& set, int variable = 1, int method = 2, bool global = false) {
    return boost::make_shared<BondCurve>(kSettle, set, variable, method, kAct365, global);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The quote record

TEST(FixedRateBondCurveData, CouponZeroBuildsNoBondAndShortFormPadsBumpsWithZero) {
    const FixedRateBondCurveData record(kSettle, {Date(15, 1, 2026), Date(15, 1, 2027), Date(15, 1, 2028)},
                                        {Annual, Annual, Annual}, {0.03, 0.0, 0.04}, {0.03, 0.03, 0.04}, kAct365,
                                        true, {0.001}, {true}, Calendar());
    // The short form fills missing bumps with zero, so the one bump given reaches the first entry
    // alone.
    EXPECT_EQ(record.m_bumps, (std::vector<double>{0.001, 0.0, 0.0}));
    // The entry with coupon 0 is skipped, so positions in the bond list no longer match positions
    // in the input: bonds[1] is the third entry.
    ASSERT_EQ(record.m_instruments.size(), 2u);
    const auto bonds = bondsOf(record);
    EXPECT_NEAR(bonds[0]->m_coupon, 0.031, 1e-15); // bumped
    EXPECT_NEAR(bonds[1]->m_coupon, 0.04, 1e-15);  // the third entry, unbumped
    // Yield quotes: the price the curve fits is the CHN dirty price at the (bumped) yield.
    FixedRateBond probe(*bonds[1]);
    // The price is worked out on a copy, which keeps the record's own bond out of the calculation.
    EXPECT_NEAR(bonds[1]->m_dirtyPriceForNewton, probe.dirtyPriceFromYieldCHN(0.04, true, 0, true), 1e-12);
    // The list that does not apply holds a single 0. Yield quotes fill m_quotes, unbumped, and
    // leave m_prices as {0}; price quotes do the reverse.
    EXPECT_EQ(record.m_prices, std::vector<double>{0.0});
    EXPECT_EQ(record.m_quotes, (std::vector<double>{0.03, 0.03, 0.04}));
}

TEST(FixedRateBondCurveData, PriceQuotesAreTheCalibrationPrices) {
    const FixedRateBondCurveData record(kSettle, {Date(15, 1, 2026), Date(15, 1, 2028)}, {Annual, Semiannual},
                                        {0.03, 0.04}, {99.5, 101.25}, kAct365, false, {}, {}, Calendar());
    EXPECT_EQ(record.m_quotes, std::vector<double>{0.0});
    EXPECT_EQ(record.m_prices, (std::vector<double>{99.5, 101.25}));
    const auto bonds = bondsOf(record);
    ASSERT_EQ(bonds.size(), 2u);
    // A price quote is taken as the dirty price as it stands, with no yield conversion.
    EXPECT_DOUBLE_EQ(bonds[0]->m_dirtyPriceForNewton, 99.5);
    EXPECT_DOUBLE_EQ(bonds[1]->m_dirtyPriceForNewton, 101.25);
}

TEST(FixedRateBondCurveData, LongFormBuildsChnBondsOnActActXtrAndPadsWithTheLastBump) {
    const FixedRateBondCurveData record(kSettle, {Date(15, 1, 2024), Date(15, 1, 2023)},
                                        {Date(15, 1, 2027), Date(15, 1, 2030)}, {INTEREST, INTEREST}, {100.0, 100.0},
                                        {Annual, Annual}, {0.03, 0.035}, {0.03, 0.035}, kAct365, true, {0.0005}, {},
                                        Calendar());
    // The record keeps the day counter it was given although its bonds do not use it.
    EXPECT_EQ(record.m_dayCounter, kAct365);
    // Here the last bump is repeated for the missing entries, unlike the short form, so one bump
    // moves both bonds.
    EXPECT_EQ(record.m_bumps, (std::vector<double>{0.0005, 0.0005}));
    for (const auto& bond : bondsOf(record))
        EXPECT_EQ(bond->m_dayCounter.convention(), DayCounter::ActActXTR);
}

TEST(FixedRateBondCurveData, BadListsRaiseTheRecordTexts) {
    const auto shortForm = [](std::vector<Date> maturities, std::vector<double> coupons, std::vector<bool> uses) {
        // Quotes are sized from the coupons and frequencies from the maturities, so a mismatch in
        // a call below is always between these two groups.
        const std::vector<double> quotes(coupons.size(), 0.03);
        FixedRateBondCurveData(kSettle, maturities, std::vector<int>(maturities.size(), Annual), coupons, quotes,
                               kAct365, true, {}, uses, Calendar());
    };
    EXPECT_EQ(errorMessage([&] { shortForm({Date(15, 1, 2026)}, {0.03, 0.04}, {}); }), "Data size must be equal!");
    // With empty lists the sizes agree with each other, so the refusal comes from the check on the
    // use flags.
    EXPECT_EQ(errorMessage([&] { shortForm({}, {}, {}); }), "is Uses must be true(1) or false(0)!");
    EXPECT_EQ(errorMessage([&] {
                  FixedRateBondCurveData(kSettle, {Date(15, 1, 2026)}, {Annual}, {0.03}, {0.03, 0.04}, kAct365, true,
                                         {}, {}, Calendar());
              }),
              "Data size must be equal!");
    // The long form checks the list of bond types too; it is the empty one here.
    EXPECT_EQ(errorMessage([&] {
                  FixedRateBondCurveData(kSettle, {Date(15, 1, 2024)}, {Date(15, 1, 2027)}, {}, {100.0}, {Annual},
                                         {0.03}, {0.03}, kAct365, true, {}, {}, Calendar());
              }),
              "Data size must be equal!");
    // Flags [true, false] for one bond refuse instead of silently dropping every bond.
    EXPECT_EQ(errorMessage([&] { shortForm({Date(15, 1, 2026)}, {0.03}, {true, false}); }), "Data size must be equal!");
    // Unused entries build nothing.
    const FixedRateBondCurveData none(kSettle, {Date(15, 1, 2026)}, {Annual}, {0.03}, {0.03}, kAct365, true, {},
                                      {false}, Calendar());
    EXPECT_TRUE(none.m_instruments.empty());
}

// ---------------------------------------------------------------------------------------------
// Bootstrapped bond curves

TEST(BondCurve, OneAnnualBondAtItsYieldGivesTheHandDiscountFactorAndParRate) {
    const FixedRateBondCurveData record(kSettle, {Date(15, 1, 2026)}, {Annual}, {0.03}, {0.03}, kAct365, true, {}, {},
                                        Calendar());
    const BondCurvePtr curve = curveOf(CalibrationSet({record}));
    // The bond pays 103 in a year and is worth 100 at a 3 % yield: DF = 100 / 103.
    EXPECT_NEAR(curve->DiscountFactor(Date(15, 1, 2026)), 100.0 / 103.0, 1e-10);
    // The annual par rate at one year is (1 - D) / D, and with D = 100 / 103 that is 0.03.
    EXPECT_NEAR(curve->ParRate(1.0), 0.03, 1e-10);
    EXPECT_EQ(curve->className(true), "GenericCurve");
    EXPECT_EQ(curve->className(false), "class kez::GenericCurve");
    // Clone must return a BondCurve and not a plain base curve, as callers cast the result back.
    EXPECT_TRUE(boost::dynamic_pointer_cast<BondCurve>(curve->Clone()));
    EXPECT_EQ(bareText([&] {
                  WrittenObjectList list;
                  curve->toMap(list, "");
              }),
              "Function not implemented for this class");
}

TEST(BondCurve, ABumpedYieldQuoteFitsACurveThatMuchHigher) {
    // Coupon and yield both 3.01 %: the bond is worth 100 and pays 103.01 in a year.
    const FixedRateBondCurveData record(kSettle, {Date(15, 1, 2026)}, {Annual}, {0.03}, {0.03}, kAct365, true,
                                        {0.0001}, {}, Calendar());
    const BondCurvePtr curve = curveOf(CalibrationSet({record}));
    EXPECT_NEAR(curve->DiscountFactor(Date(15, 1, 2026)), 100.0 / 103.01, 1e-10);
    EXPECT_NEAR(curve->ParRate(1.0), 0.0301, 1e-10);
}

TEST(BondCurve, PillarsAreBillsAndBondsOnlyAndABondWinsItsDate) {
    CalibrationSet set({fiveBonds()});
    // Matures on the same day as the first bond. Its 50 % rate is far from the bond yields, so it
    // could not go unnoticed in the fit if it replaced the bond.
    set.add(CalibrationInstrumentPtr(new Diro(kAct365, kSettle, Date(15, 1, 2026), 0.5)));
    // An overnight rate is not accepted as a pillar, so the count stays at the five bonds.
    set.add(CalibrationInstrumentPtr(new OvernightRate(kAct365, kSettle, Date(16, 1, 2025), 0.5)));
    const BondCurvePtr curve = curveOf(set);
    ASSERT_EQ(curve->PillarInstruments().size(), 5u);
    for (const auto& pillar : curve->PillarInstruments())
        EXPECT_EQ(pillar.second->className(false), "class kez::FixedRateBond");
    // The pillars are in date order, and a bond's label is its maturity in ISO form.
    EXPECT_EQ(curve->PillarInstruments().front().second->Label(), "2026-01-15");
}

// One way of building the curve: the two codes handed to the constructor and whether the fit is
// global.
struct Setting {
    int variable, method;
    bool global;
};

class BondCurveSettings : public ::testing::TestWithParam<Setting> {};

TEST_P(BondCurveSettings, FiveBondsAndABillPriceToTheirCalibrationPrices) {
    CalibrationSet set({fiveBonds()});
    set.add(CalibrationInstrumentPtr(new Diro(kAct365, kSettle, Date(15, 4, 2025), 0.02)));
    const BondCurvePtr curve = curveOf(set, GetParam().variable, GetParam().method, GetParam().global);
    // The bill matures in April 2025, before the first bond, so it adds a sixth pillar instead of
    // competing for a date.
    ASSERT_EQ(curve->PillarInstruments().size(), 6u);
    // Each bond is repriced on the finished curve and must return the price it was fitted to,
    // whichever variable and method the curve uses.
    for (const auto& bond : set.m_FixedRateBondObjects)
        EXPECT_NEAR(bond->Price(YieldCurvePtr(curve)), bond->m_dirtyPriceForNewton, 1e-8) << bond->Label();
    // The bill: 1 / (1 + 2 % x 90 / 365).
    EXPECT_NEAR(curve->DiscountFactor(Date(15, 4, 2025)), 1.0 / (1.0 + 0.02 * 90.0 / 365.0), 1e-9);
}

// The last setting repeats the first with the global fit, so both ways of solving are held to the
// same prices.
INSTANTIATE_TEST_SUITE_P(Variables, BondCurveSettings,
                         ::testing::Values(Setting{1, 2, false}, Setting{0, 2, false}, Setting{-1, 2, false},
                                           Setting{2, 4, false}, Setting{1, 6, false}, Setting{1, 2, true}));

TEST(BondCurve, RefusesSetsWithoutBondsAndForeignInstruments) {
    // Bills are valid pillars next to bonds, but a set holding nothing else is refused.
    CalibrationSet bills;
    bills.add(CalibrationInstrumentPtr(new Diro(kAct365, kSettle, Date(15, 4, 2025), 0.02)));
    EXPECT_EQ(errorMessage([&] { curveOf(bills); }), "The calibration set is not valid for a bond curve");

    // A bond of another class reaching the objective function.
    struct DiscountBond : FixedRateBond {
        using FixedRateBond::FixedRateBond;
        // The class derives from FixedRateBond and would pass a dynamic cast to it, yet the curve
        // refuses it. The overridden name is the one that appears in the message.
        std::string className(bool shortForm) const override {
            return shortForm ? "DiscountBond" : "class kez::DiscountBond";
        }
    };
    // Built from good bonds first, because the foreign one is to be met by the objective function
    // and not by the constructor.
    const BondCurvePtr curve = curveOf(CalibrationSet({fiveBonds()}));
    InstrumentsByDate pillars;
    pillars[Date(15, 1, 2026)] = CalibrationInstrumentPtr(
        new DiscountBond(boost::make_shared<Calendar>(), kSettle, Date(15, 1, 2026), Annual, 0.03, kAct365));
    curve->SetPillarInstruments(pillars);
    // The objective function is called directly here, with no bootstrap running, so the test sets
    // the solver's position itself.
    curve->m_currentInstrument = 0;
    curve->m_solvedIndex = 1;
    EXPECT_EQ(errorMessage([&] { curve->ObjectiveFunction(0.03); }), "Wrong instrument : class kez::DiscountBond");
}

TEST(BondCurve, BumpedCurvesMoveOnePillarEachAndAlwaysRestoreTheQuotes) {
    CalibrationSet set({fiveBonds()});
    const BondCurvePtr curve = curveOf(set);
    // The bonds are shared with the curve, so their coupons are noted before any bump to compare
    // with afterwards.
    std::vector<double> coupons;
    for (const auto& bond : set.m_FixedRateBondObjects)
        coupons.push_back(bond->m_coupon);

    // The 2040 date lies beyond the last maturity, so each of the five pillars gets a curve of its
    // own.
    const CurveMap bumped = curve->bumpedCurves(Date(15, 1, 2040), 0.0001, kSettle);
    ASSERT_EQ(bumped.size(), 5u);
    for (const auto& entry : bumped) {
        const auto b = boost::dynamic_pointer_cast<BondCurve>(entry.second);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->m_dayCounter, kAct365);
        // The key ends in the pillar's serial; the curve is lower there, and the same before it.
        const Date pillar(std::stoi(entry.first.substr(entry.first.rfind('-') + 1)));
        EXPECT_LT(b->DiscountFactor(pillar), curve->DiscountFactor(pillar)) << entry.first;
        // Pillars are a year apart and 366 days back is on or before the previous one, even from
        // January 2029, whose year includes a leap day. A bump to one pillar must leave that
        // earlier stretch unchanged.
        EXPECT_NEAR(b->DiscountFactor(pillar - 366), curve->DiscountFactor(pillar - 366), 1e-12) << entry.first;
    }
    // The prefix up to and including the second dash is 19 characters long; the serial number of
    // the pillar date follows it.
    EXPECT_EQ(bumped.begin()->first.substr(0, 19), "PV01-FixedRateBond-");

    // A bump no curve can fit: the rebuild fails, and the shared bonds keep their coupons.
    EXPECT_NE(errorMessage([&] { curve->bumpedCurves(Date(15, 1, 2040), -10.0, kSettle); }), nothingThrown);
    for (std::size_t i = 0; i < coupons.size(); ++i)
        EXPECT_NEAR(set.m_FixedRateBondObjects[i]->m_coupon, coupons[i], 1e-15);
    // The original curve must still fit the bonds, which shows that their calibration prices were
    // restored along with the coupons.
    for (const auto& bond : set.m_FixedRateBondObjects)
        EXPECT_NEAR(bond->Price(YieldCurvePtr(curve)), bond->m_dirtyPriceForNewton, 1e-8);

    // The flat bump and the re-bootstrap work on copies.
    const auto flat = boost::dynamic_pointer_cast<BondCurve>(curve->bumpedCurveFlat(0.0001, false, {}));
    EXPECT_LT(flat->DiscountFactor(Date(15, 1, 2028)), curve->DiscountFactor(Date(15, 1, 2028)));
    const auto again = boost::dynamic_pointer_cast<BondCurve>(curve->cloneRebootstrapCurve());
    // Rebuilding from unchanged quotes must land on the same curve.
    EXPECT_NEAR(again->DiscountFactor(Date(15, 1, 2028)), curve->DiscountFactor(Date(15, 1, 2028)), 1e-12);
    for (std::size_t i = 0; i < coupons.size(); ++i)
        EXPECT_NEAR(set.m_FixedRateBondObjects[i]->m_coupon, coupons[i], 1e-15);
}

TEST(BondCurve, CloneCurveAMonthOnKeepsZeroRatesAtEqualTimesToMaturity) {
    const BondCurvePtr curve = curveOf(CalibrationSet({fiveBonds()}));
    const Date later(15, 2, 2025);
    const BondCurve clone = curve->CloneCurve(later);
    EXPECT_EQ(clone.m_referenceDate, later);
    const DayCounter own(DayCounter::NONE);
    // The days run from before the first pillar to beyond the last: 1826 days is 15 January 2030,
    // the five-year pillar, and 2500 lies past it.
    for (int days : {10, 200, 365, 900, 1826, 2500}) {
        // Dates are counted from each curve's own reference date, so the comparison is at equal
        // time to maturity and not at equal dates.
        EXPECT_NEAR(clone.ZeroRate(later + days, own, true, Continuous),
                    curve->ZeroRate(kSettle + days, own, true, Continuous), 1e-12)
            << days;
    }
    // Shifting adds to the zero rates of every node.
    const BondCurve shifted = curve->ShiftedCurve(0.01);
    for (int days : {200, 900, 1826})
        EXPECT_NEAR(shifted.ZeroRate(kSettle + days, own, true, Continuous),
                    curve->ZeroRate(kSettle + days, own, true, Continuous) + 0.01, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Curves given as arrays

TEST(BondCurve, ArrayConstructorTexts) {
    const std::vector<double> times{0.5, 1.0, 2.0, 5.0};
    // Passes the three arrays in the constructor's order of zero rates, discount factors and par
    // yields, so each case shows which one is at fault.
    const auto build = [&](std::vector<double> t, std::vector<double> z, std::vector<double> d, std::vector<double> p) {
        BondCurve(kSettle, t, 1, 2, Calendar(), kAct365, z, d, p);
    };
    // Arrays holding nothing but zeros count as not given. That is decided before sizes are
    // compared, so the two-entry array is not reported as too short.
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { build(times, {0.0, 0.0}, {}, {0.0}); }),
              "BondCurve ctor: at least one of zeroRates, discountFactors or parYields must be non-zero");
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { build(times, {0.01, 0.02, 0.03}, {}, {}); }),
              "BondCurve ctor: size of zeroRates (3) must match timeToMaturities size (4)");
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { build(times, {0.01, 0.02, 0.03, 0.03}, {}, {0.02}); }),
              "BondCurve ctor: size of parYields (1) must match timeToMaturities size (4)");
    EXPECT_EQ(errorMessage([&] { build({}, {0.01}, {}, {}); }), "BondCurve ctor: timeToMaturities must not be empty");
    // An all-zero array of the wrong length is dropped, not refused.
    EXPECT_EQ(errorMessage([&] { build(times, {0.01, 0.02, 0.03, 0.03}, {0.0}, {}); }), nothingThrown);
    // NaN is a value given, not a zero: it is sized like one and reaches the answers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { build(times, {0.01, 0.02, 0.03, 0.03}, {nan}, {}); }),
              "BondCurve ctor: size of discountFactors (1) must match timeToMaturities size (4)");
    const BondCurve withNan(kSettle, times, 1, 2, Calendar(), kAct365, {0.01, nan, 0.03, 0.03}, {}, {});
    // 1.5 lies between the NaN at 1.0 and the value at 2.0, so interpolation must carry the NaN
    // into the discount factor.
    EXPECT_TRUE(std::isnan(withNan.DiscountFactor(1.5)));
    EXPECT_EQ(errorMessage([&] { BondCurve::buildCalibrationSetFromParYields(kSettle, {Date(15, 1, 2026)}, {}, kAct365,
                                                                             Calendar()); }),
              "Time to maturities and par yields must have the same size");
}

TEST(BondCurve, ZeroRatesAndParYieldsAnswerFromTheirOwnArrays) {
    const std::vector<double> times{1.0, 2.0, 3.0};
    // Both arrays are given and the par yields do not follow from the zero rates, so an answer
    // taken from the wrong array would be seen.
    const BondCurve curve(kSettle, times, 1, 2, Calendar(), kAct365, {0.02, 0.03, 0.04}, {}, {0.021, 0.031, 0.041});
    EXPECT_NEAR(curve.InterpolatedValue(1.5), 0.025, 1e-14);
    // Halfway between the par yields 0.031 and 0.041; the zero rates play no part.
    EXPECT_NEAR(curve.ParRate(2.5), 0.036, 1e-14);
    EXPECT_NEAR(curve.DiscountFactor(2.0), std::exp(-0.06), 1e-14);
}

TEST(BondCurve, DiscountFactorCurveAnswersFromItsFactorsAndParRatesFromThem) {
    const std::vector<double> times{0.0, 1.0, 2.0, 3.0};
    const std::vector<double> factors{1.0, 0.97, 0.935, 0.9};
    const BondCurve curve(kSettle, times, 1, 2, Calendar(), kAct365, {}, factors, {});
    // A time before the reference date gives a factor of exactly 1 instead of an extrapolated one.
    EXPECT_DOUBLE_EQ(curve.DiscountFactor(-0.5), 1.0);
    // Interpolation is linear in the factors themselves: (0.97 + 0.935) / 2 = 0.9525.
    EXPECT_NEAR(curve.DiscountFactor(1.5), 0.9525, 1e-14);
    // Coupons at 1 and 2, a last period of 0.5 at 2.5 (D = 0.9175).
    const double d25 = 0.9175;
    // The final stub pays half a coupon, so its factor is weighted by 0.5: 0.0825 / 2.36375, about
    // 3.49 %.
    EXPECT_NEAR(curve.ParRate(2.5), (1.0 - d25) / (0.97 + 0.935 + 0.5 * d25), 1e-13);
    EXPECT_NEAR(curve.ParRate(2.0), (1.0 - 0.935) / (0.97 + 0.935), 1e-13);
    // No pillar instruments: nothing to bump, nothing to rebuild.
    BondCurve copy(curve);
    // Bumping pillar by pillar gives an empty map when there are no instruments, while the two
    // rebuilding calls below throw.
    EXPECT_TRUE(copy.bumpedCurves(Date(15, 1, 2040), 0.0001, kSettle).empty());
    EXPECT_EQ(errorMessage([&] { copy.cloneRebootstrapCurve(); }), "The calibration set is not valid for a bond curve");
    EXPECT_EQ(errorMessage([&] { copy.bumpedCurveFlat(0.0001, false, {}); }),
              "The calibration set is not valid for a bond curve");
}

TEST(BondCurve, ParYieldCurveIsBootstrappedFromParBondsAndClonesWithItsDate) {
    const std::vector<double> times{1.0, 2.0, 3.0, 5.0};
    const std::vector<double> pars{0.02, 0.025, 0.03, 0.035};
    const BondCurve curve(kSettle, times, 1, 2, Calendar(), kAct365, {}, {}, pars);
    // Each par yield is turned into a bond, so this curve has pillars, unlike one given as
    // discount factors.
    ASSERT_EQ(curve.PillarInstruments().size(), 4u);
    // Each par bond prices to its par yield's price on the bootstrapped nodes.
    BondCurve plain(curve);
    // Clearing the flag makes ParRate work from the bootstrapped nodes; otherwise it would read
    // back the input array and prove nothing about the fit.
    plain.m_hasParYields = false;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(curve.ParRate(times[i]), pars[i], 1e-14);
        // The tolerance is two basis points: a par yield of 3.5 % may come back between 3.48 % and
        // 3.52 %.
        EXPECT_NEAR(plain.ParRate(times[i]), pars[i], 2e-4) << i;
    }
    const BondCurve clone = curve.CloneCurve(Date(15, 1, 2026));
    const BondCurve shifted = curve.ShiftedCurve(0.001);
    for (double t : {1.0, 2.5, 4.0}) {
        // The clone starts a year later but keeps its par yields by time to maturity, so equal
        // times give equal rates, also between nodes at 2.5 and 4.
        EXPECT_DOUBLE_EQ(clone.ParRate(t), curve.ParRate(t));
        EXPECT_NEAR(shifted.ParRate(t), curve.ParRate(t) + 0.001, 1e-14);
    }
}

TEST(BondCurve, TenorsAndDatedFactorsForms) {
    const BondCurve tenors(kSettle, std::vector<Period>{Period(1, Years), Period(2, Years)}, 1, 2, Calendar(), kAct365,
                           {0.02, 0.03}, {}, {});
    ASSERT_EQ(tenors.m_timeToMaturities.size(), 2u);
    // Tenors become times through the day counter: 15 January 2025 to 15 January 2027 is 730 days,
    // or 2.0 years.
    EXPECT_NEAR(tenors.m_timeToMaturities[1], 730.0 / 365.0, 1e-14);
    EXPECT_EQ(tenors.m_pillarTenors.size(), 2u);

    const BondCurve dated(kSettle, {kSettle, Date(15, 1, 2026)}, {1.0, 0.97}, 0, 2, 4);
    EXPECT_NEAR(dated.DiscountFactor(Date(15, 1, 2026)), 0.97, 1e-14);
    // The first factor belongs to the reference date itself, where 1.0 is the one value accepted.
    EXPECT_EQ(errorMessage([&] { BondCurve(kSettle, {kSettle}, {0.9}, 0, 2, 4); }),
              "First discount factor must equal 1.0.");
}

// ---------------------------------------------------------------------------------------------
// Bond spread curve

TEST(BondSpreadCurve, SpreadsAgainstEqualAndHigherBenchmarks) {
    const BondCurvePtr curve = curveOf(CalibrationSet({fiveBonds()}));
    // The same curve serves as benchmark and as bond curve, so both kinds of spread must vanish at
    // each date.
    const BondSpreadCurve same(*curve, kSettle, *curve);
    const std::vector<Date> dates{Date(15, 7, 2025), Date(15, 1, 2027), Date(15, 1, 2030)};
    for (double s : same.yieldSpreads(dates))
        EXPECT_NEAR(s, 0.0, 1e-10);
    for (double s : same.zeroSpreads(dates))
        EXPECT_NEAR(s, 0.0, 1e-10);
    EXPECT_TRUE(same.yieldSpreads({}).empty());

    const std::vector<double> times{0.5, 1.0, 3.0, 10.0};
    const YieldCurve benchmark(kSettle, {kSettle + 3650}, {0.03}, Continuous, 1, 2);
    const BondCurve above(kSettle, times, 1, 2, Calendar(), kAct365, {0.04, 0.04, 0.04, 0.04}, {}, {});
    BondSpreadCurve spread(benchmark, kSettle, above);
    // Spreads are in basis points: (0.04 - 0.03) x 10000 = 100, the same at each date since both
    // curves are flat.
    for (double s : spread.zeroSpreads(dates))
        EXPECT_NEAR(s, 100.0, 1e-9);
    // The rates are the bond curve's; a new benchmark moves the spreads only.
    const double rate = spread.ZeroRate(dates[1], DayCounter(DayCounter::NONE), true, Continuous);
    // The benchmark rises to 3.5 %, which halves the spread to 50, while the bond curve's own zero
    // rate must not move.
    spread.setBenchmarkCurve(YieldCurve(kSettle, {kSettle + 3650}, {0.035}, Continuous, 1, 2));
    EXPECT_NEAR(spread.zeroSpread(dates[1]), 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(spread.ZeroRate(dates[1], DayCounter(DayCounter::NONE), true, Continuous), rate);
    // A compounded zero rate needs a number of periods a year, which Once does not supply.
    EXPECT_EQ(errorMessage([&] { spread.ZeroRate(dates[1], DayCounter(DayCounter::NONE), true, Once); }),
              "Cannot compound zero rate with no frequency or frequency once");
}

TEST(BondSpreadCurve, FromACalibrationSetRegionsAndMissingDates) {
    const YieldCurve benchmark(kSettle, {kSettle + 3650}, {0.03}, Continuous, 1, 2);
    BondSpreadCurve curve(kSettle, CalibrationSet({fiveBonds()}), benchmark, 1, 2, kAct365, false);
    // Both members point to the same curve object, so a change made through one is seen through
    // the other.
    EXPECT_EQ(curve.m_calibratedBondCurve, curve.m_bondCurve);
    // The tolerance of zero asks for the identical number, as the par rate is the bond curve's
    // own.
    EXPECT_NEAR(curve.ParRate(Date(15, 1, 2026)), curve.m_bondCurve->ParRate(Date(15, 1, 2026)), 0.0);

    // A region that was not set reads as 0. Setting one twice replaces the value, so 2.5 is
    // returned and not 4.0.
    EXPECT_EQ(curve.getRegionAdjustment("EU"), 0.0);
    curve.setRegionAdjustment("EU", 1.5);
    curve.setRegionAdjustment("EU", 2.5);
    EXPECT_EQ(curve.getRegionAdjustment("EU"), 2.5);

    EXPECT_FALSE(curve.setReferenceDateIfMissing(Date()));
    // False means nothing was changed: the call above passes an empty date, and here both curves
    // already have a reference date.
    EXPECT_FALSE(curve.setReferenceDateIfMissing(kSettle + 5));
    curve.m_benchmarkCurve->m_referenceDate = Date();
    EXPECT_TRUE(curve.setReferenceDateIfMissing(kSettle + 5));
    // The benchmark alone lost its date, so it alone takes the new one; the bond curve stays at
    // settlement.
    EXPECT_EQ(curve.m_benchmarkCurve->m_referenceDate, kSettle + 5);
    EXPECT_EQ(curve.m_bondCurve->m_referenceDate, kSettle);
}

}  // namespace bond_curve_test
}  // namespace
