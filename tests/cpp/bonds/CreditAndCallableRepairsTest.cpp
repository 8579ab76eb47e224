// Credit curves, CDS legs and the callable bond's tree: each row is a case that once answered
// wrongly, with the figure it gave and the figure an independent computation gives.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bonds/CreditFixtures.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace credit_and_callable_repairs_test {

using namespace kez;
using namespace kez_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

// Fee leg of a swap traded 2024-01-10, maturing 2029-06-20, 100 bp on 1e7 (Act360), on a flat 2 %
// hazard and a flat 3 % continuous curve, both dated on the valuation day. Its first accrual period
// (2025-03-20 to 2025-06-19, paid 06-20) may end before the grid starts. The accrual on default is
// the fee leg less its premium part, sum over periods p of
//     rate_p * integral over (max(end_{p-1}, s0), end_p] of (t - start_p)/365 h exp(-(r + h) t/365) dt/365
// with rate_p = N s alpha_p / ((end_p - start_p)/365): integrated by Simpson's rule, 2000 pieces per
// period, in a separate script from the dates alone.
TEST(CreditDefaultSwapLegsRepair, AccrualOnDefaultSkipsPeriodsOverBeforeTheGrid) {
    struct Row {
        Date valuation;
        double before, expected;
    };
    const Row rows[] = {
        {Date(18, 6, 2025), 910.718, 910.7182909}, // the first period still runs one day
        {Date(19, 6, 2025), 16261.4, 909.4503497}, // it ends on the grid's first date
        {Date(20, 6, 2025), 16262.3, 909.5826334}, // it ended the day before, paid today
        {Date(23, 6, 2025), 909.887, 909.8872721}, // the period is no longer in the leg
    };
    const DayCounter act360(DayCounter::Act360);
    for (const Row& row : rows) {
        const auto disc = flatDiscount(row.valuation, 0.03);
        const auto credit = flatCredit(row.valuation, 0.02, disc);
        const auto swap = cds(Date(10, 1, 2024), Date(20, 6, 2029), row.valuation, 0.01, 1);
        const CreditDefaultSwapFeeLeg& leg = *swap->m_feeLeg;
        const std::vector<Date>& starts = leg.m_accrualStartSchedule.Dates();
        const std::vector<Date>& ends = leg.m_accrualEndSchedule.Dates();
        const std::vector<Date>& pays = leg.m_paymentSchedule.Dates();
        // N s alpha_i Q(end_i) DF(pay_i), alpha_i Act360 from start_i to the day after end_i.
        double premium = 0.0;
        for (std::size_t i = 0; i < pays.size(); ++i)
            premium += 1e7 * 0.01 * act360.YearFraction(starts[i], ends[i] + 1) *
                       credit->NoDefaultProbability(ends[i]) * disc->DiscountFactor(pays[i]);
        const double accrued = leg.ExactPV(credit, disc) - premium;
        EXPECT_NEAR(accrued, row.expected, 1e-4) << row.valuation.ToISOString() << " (was " << row.before << ")";
    }
}

// One five-year swap to 2030-06-20, 300 bp, recovery 0.4, flat 3 %: the day the first accrual end
// fell on the grid's start, the hazard jumped to 0.05812. The peer's midpoint engine, flat hazard,
// dated 2025-03-17 (where its schedule is ours), solves 0.050471.
TEST(CreditCurveRepair, HazardAroundTheFirstAccrualEnd) {
    struct Row {
        Date reference;
        double before;
    };
    const Row rows[] = {{Date(17, 3, 2025), 0.05053}, {Date(18, 3, 2025), 0.05812}, {Date(19, 3, 2025), 0.05053}};
    for (const Row& row : rows) {
        const auto disc = flatDiscount(row.reference, 0.03);
        const CreditCurve curve(row.reference, setOf({cds(row.reference, Date(20, 6, 2030), row.reference, 0.03, 1)}),
                                disc, 3, 2);
        EXPECT_NEAR(curve.m_hazardRates[0] / 0.050471, 1.0, 2e-3)
            << row.reference.ToISOString() << " (was " << row.before << ")";
    }
}

// Three swaps (1, 3 and 5 years to June, 100/200/300 bp) rebuilt on every day of a quarter, under
// both conventions: no pillar's hazard leaves its neighbours' mean by more than 1 %.
TEST(CreditCurveRepair, AQuarterOfDailyCurvesMovesSmoothly) {
    for (int convention : {0, 1}) {
        std::vector<Date> days;
        std::vector<std::vector<double>> hazards;
        for (Date d(1, 3, 2025); d <= Date(31, 5, 2025); ++d) {
            const CreditCurve curve(d,
                                    setOf({cds(d, Date(20, 6, 2026), d, 0.01, convention),
                                           cds(d, Date(20, 6, 2028), d, 0.02, convention),
                                           cds(d, Date(20, 6, 2030), d, 0.03, convention)}),
                                    flatDiscount(d, 0.03), 3, 2);
            days.push_back(d);
            hazards.push_back(curve.m_hazardRates);
        }
        for (std::size_t i = 1; i + 1 < hazards.size(); ++i)
            for (std::size_t p = 0; p < 3; ++p) {
                const double mean = 0.5 * (hazards[i - 1][p] + hazards[i + 1][p]);
                EXPECT_LT(std::fabs(hazards[i][p] / mean - 1.0), 0.01)
                    << "convention " << convention << ", " << days[i].ToISOString() << ", pillar " << p;
            }
    }
}

// Recoveries and maturities no hazard rate reprices are refused by name; a recovery of 0.99 needs
// a hazard near s / (1 - R) = 1, which the bracketed search reaches, and the swap reprices.
TEST(CreditCurveRepair, RecoveriesAndMaturitiesOutOfRange) {
    const Date ref(17, 1, 2025);
    const auto disc = flatDiscount(ref, 0.03);
    const auto build = [&](double recovery, const Date& maturity = Date(20, 3, 2030)) {
        return boost::make_shared<CreditCurve>(ref, setOf({cds(ref, maturity, ref, 0.01, 1, recovery)}), disc, 3, 2);
    };
    struct Refusal {
        double recovery;
        const char* message;
    };
    const Refusal refusals[] = {
        {1.2, "CDS 'test': recovery rate must lie in [0, 1]: 1.2"}, // gave a negative hazard
        {-0.1, "CDS 'test': recovery rate must lie in [0, 1]: -0.1"},
        {kNaN, "CDS 'test': recovery rate must lie in [0, 1]: nan"},
        {1.0, "CreditCurve: CDS 0 'test' has recovery rate 1, outside [0, 1)"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(errorMessage([&] { build(r.recovery); }), r.message) << r.recovery;

    const auto steep = build(0.99); // failed with "Newton: can not calibrate"
    const auto swap = steep->m_instrumentsPortfolio->CreditDefaultSwap(0);
    EXPECT_LE(std::fabs(swap->Price(steep, disc) + swap->m_accruedPremium), 1e-8 * swap->m_notional);
    EXPECT_NEAR(steep->m_hazardRates[0], 1.0, 0.05);

    // A swap ending on the reference date was left unrepriced without a word.
    const Date imm(20, 3, 2025);
    const auto immDisc = flatDiscount(imm, 0.03);
    EXPECT_EQ(errorMessage([&] { CreditCurve(imm, setOf({cds(imm, imm, imm, 0.01, 1)}), immDisc, 3, 2); }),
              "CreditCurve: CDS 0 'test' matures on 2025-03-20, not after its step-in day 2025-03-21 (reference "
              "date 2025-03-20): it protects nothing");
    // Nor one ending on its step-in day: it owes a quarter's premium for no protection, and the
    // solver drove survival to 4e-6 the day after the reference date.
    const Date eve(19, 3, 2025);
    const auto eveDisc = flatDiscount(eve, 0.03);
    EXPECT_EQ(errorMessage([&] { CreditCurve(eve, setOf({cds(eve, imm, eve, 0.01, 1)}), eveDisc, 3, 2); }),
              "CreditCurve: CDS 0 'test' matures on 2025-03-20, not after its step-in day 2025-03-20 (reference "
              "date 2025-03-19): it protects nothing");

    EXPECT_EQ(errorMessage([&] { CreditCurve(ref, {{"1Y", kNaN}}, disc, 0.4, 3, 2, nullptr, 0, 1); }),
              "CFETS credit curve: spread of tenor 1Y must be a number of basis points >= 0: nan");
    EXPECT_EQ(errorMessage([&] { CreditCurve(ref, {{"1Y", 100.0}}, disc, 1.0, 3, 2, nullptr, 0, 1); }),
              "CFETS credit curve: recovery rate 1 is outside [0, 1)");
}

namespace {

YieldCurvePtr flatCurve(const Date& ref, double r) {
    auto curve = boost::make_shared<YieldCurve>(ref, std::vector<Date>{ref + 20000}, std::vector<double>{r},
                                                Continuous, 1, 2);
    curve->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

const DayCounter kAct365(DayCounter::Act365Fixed);

} // namespace

// Valued 2024-02-23, semiannual 3.22 % to 2031-02-23, one call at 102.89 (dirty), flat 2.28 %
// continuous, volatility 0.1 %: nearly deterministic, so the call is worth the forward bond less the
// strike, with the 2026-08-23 coupon before a call on or after that date and not before an earlier
// one. Expected: the peer's tree engine on a near-zero-volatility short-rate model (2000 steps,
// unadjusted schedule). The lattice here has 200 steps of 12.8 days: a call moves by up to half a
// step, which moves the discounted strike by 102.89 x 2.28 % x 6.4 / 365 = 0.041.
TEST(CallableBondRepair, ACallOnOrAfterACouponDateIsExercisedWithoutIt) {
    const Date value(23, 2, 2024), maturity(23, 2, 2031);
    const FixedRateBond bond(boost::make_shared<Calendar>(), value, maturity, Semiannual, 0.0322, kAct365);
    const YieldCurvePtr curve = flatCurve(value, 0.0228);
    struct Row {
        Date call;
        double before, expected;
    };
    const Row rows[] = {
        {Date(20, 8, 2026), 2.527, 2.4890}, {Date(22, 8, 2026), 2.527, 2.5012}, // before the coupon: with it
        {Date(23, 8, 2026), 2.527, 0.9989}, {Date(24, 8, 2026), 2.527, 1.0050}, // on and after: without it
        {Date(26, 8, 2026), 1.084, 1.0171},
    };
    for (const Row& row : rows) {
        const CallableBond callable(value, bond, 1, {row.call}, {102.89}, 0, *curve, {maturity}, {0.001});
        EXPECT_NEAR(callable.m_tree->OptionPrice(), row.expected, 0.06)
            << row.call.ToISOString() << " (was " << row.before << ")";
    }
}

// With a call never worth exercising the tree values the bond as its curve does, within the
// lattice fit's tolerance of 0.01 percentage points of yield (at most maturity x 1e-4 of the price).
// The tree once read continuous zero rates as semiannual yields and priced above the curve.
TEST(CallableBondRepair, WithoutAUsefulCallTheTreeValuesTheBondOnItsCurve) {
    const Date value(15, 1, 2025);
    struct Row {
        int years;
        double coupon;
        std::vector<double> rates; // continuous, at 1, 3, 7 and 30 years
        double before;
    };
    const Row rows[] = {
        {10, 0.064, {0.064, 0.064, 0.064, 0.064}, 0.746},
        {5, 0.03, {0.03, 0.03, 0.03, 0.03}, 0.103},
        {10, 0.04, {0.02, 0.028, 0.036, 0.045}, kNaN}, // a rising curve, volatilities given at maturity only
    };
    for (const Row& row : rows) {
        const Date maturity = value.Advance(row.years, Years);
        const std::vector<Date> pillars{value + 365, value + 1096, value + 2557, value + 10957};
        auto curve = boost::make_shared<YieldCurve>(value, pillars, row.rates, Continuous, 1, 2);
        curve->m_dayCounter = kAct365;
        FixedRateBond bond(boost::make_shared<Calendar>(), value, maturity, Semiannual, row.coupon, kAct365);
        const CallableBond callable(value, bond, 1, {maturity}, {1e6}, 0, *curve, {maturity}, {0.15});
        const double onCurve = bond.Price(curve);
        EXPECT_NEAR(callable.m_tree->Price(), onCurve, 1e-4 * row.years * onCurve)
            << row.years << "y (was " << row.before << " above)";
        EXPECT_EQ(callable.m_tree->OptionPrice(), 0.0);
    }
}

// Inputs the tree cannot value raise naming them: a NaN strike priced the bond as straight, an
// exercise date before the valuation date vanished, and rates that are not positive grew the
// lattice until it reported a regression error.
TEST(CallableBondRepair, BadInputsRaiseNamingThem) {
    const Date value(15, 1, 2025), maturity(15, 1, 2030);
    const FixedRateBond bond(boost::make_shared<Calendar>(), value, maturity, Annual, 0.04, kAct365);
    const YieldCurvePtr curve = flatCurve(value, 0.03);
    const std::vector<Date> volDates{maturity};
    const std::vector<double> vols{0.15};
    EXPECT_EQ(errorMessage([&] {
                  CallableBond(value, bond, 1, {Date(15, 1, 2027)}, {kNaN}, 0, *curve, volDates, vols);
              }),
              "CallableBond strike 0 (exercise date 2027-01-15) is not a number: nan");
    EXPECT_EQ(errorMessage([&] {
                  CallableBond(value, bond, 1, {Date(15, 1, 2027)}, {kNaN}, 1, *curve, volDates, vols);
              }),
              "CallableBond strike 0 (exercise date 2027-01-15) is not a number: nan");
    EXPECT_EQ(errorMessage([&] {
                  CallableBond(value, bond, 1, {value - 1, Date(15, 1, 2027)}, {100.0, 100.0}, 0, *curve, volDates,
                               vols);
              }),
              "CallableBond exercise date 2025-01-14 is before the valuation date 2025-01-15");
    EXPECT_EQ(errorMessage([&] {
                  CallableBond(value, bond, 1, {Date(15, 1, 2027)}, {100.0}, 0, *curve, volDates, {kNaN});
              }),
              "CallableBond volatility 0 (2030-01-15) must be a number >= 0: nan");
    for (double r : {0.0, -0.01, kNaN}) {
        const std::string text = errorMessage([&] {
            CallableBond(value, bond, 1, {Date(15, 1, 2027)}, {100.0}, 0, *flatCurve(value, r), volDates, vols);
        });
        EXPECT_TRUE(startsWith(text, "BDT rates must be positive: yield ")) << r << ": " << text;
    }
    // The dated tree names the date itself.
    const BDTData data({maturity}, {0.03}, {0.15}, 0, 1);
    EXPECT_EQ(errorMessage([&] {
                  BDTTree(0.04, 1, value, maturity, 1, false, 100.0, {100.0}, {value - 1}, data, 0.03, 0.15, 0.0, 1.0,
                          0.0, 50, kAct365, {true});
              }),
              "option exercise date 2025-01-14 is before the valuation date 2025-01-15");
    EXPECT_EQ(errorMessage([&] {
                  BDTTree(0.04, 1, 5.0, 1, false, 100.0, {kNaN}, {2.0}, {1.0, 5.0}, {0.03, 0.03}, {0.15, 0.15}, 0, 0,
                          0.03, 0.15, 0.0, 1.0, 0.0, 50, {true});
              }),
              "option strike 0 is not a number (nan)");
}

}  // namespace credit_and_callable_repairs_test
}  // namespace
