#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_calibration_swap_test {

using namespace kez;
using kez_test::ymd;

namespace {

const Date kTrade = ymd(2025, 1, 15);
const std::vector<Period> kTenors{Period("1Y"), Period("2Y"), Period("5Y"), Period("10Y")};
const std::vector<double> kQuotes{0.043, 0.041, 0.0395, 0.0405};

// The par rate of a daily-compounded overnight swap paying without lag telescopes to
// (P(start) - P(end)) / sum tau_i P(e_i), tau Act/360 over the fixed periods.
double telescopedParRate(const YieldCurve& curve, const VanillaSwap& swap) {
    const SwapLeg& fixed = *swap.m_fixedLeg;
    const DayCounter act360(DayCounter::Act360);
    double annuity = 0.0;
    for (std::size_t i = 0; i < fixed.m_accrualEndDates.size(); ++i)
        annuity += act360.YearFraction(fixed.m_accrualStartDates[i], fixed.m_accrualEndDates[i]) *
                   curve.DiscountFactor(fixed.m_accrualEndDates[i]);
    return (curve.DiscountFactor(fixed.m_accrualStartDates.front()) -
            curve.DiscountFactor(fixed.m_accrualEndDates.back())) /
           annuity;
}

// A curve bootstrapped on SOFR swaps quoted by tenor. Its calibration swaps used to reset once a
// year on the overnight index, so the curve repriced them at their quotes while daily compounding
// on it gave 9.5 bp more at 1Y and 8.0 bp more at 5Y (4.3954 % and 4.0301 % for 4.30 % and 3.95 %).
TEST(OvernightCalibrationSwaps, CurveAgreesWithDailyCompoundingAtEveryQuote) {
    const RateConvention sofr("SOFR");
    const VanillaSwapCurveData record(kTrade, kTenors, kQuotes, sofr, {}, {}, sofr.paymentCalendar);
    auto set = boost::make_shared<CalibrationSet>();
    for (const auto& swap : record.m_instruments)
        set->add(swap);
    const auto curve = boost::make_shared<SwapCurve>(kTrade, set, 1, 2, DayCounter(DayCounter::Act365Fixed), true);
    ASSERT_EQ(set->m_vanillaSwapObjects.size(), kQuotes.size());

    RateConvention noLag = sofr;
    noLag.fixedPaymentLag = noLag.floatPaymentLag = 0;
    for (std::size_t i = 0; i < kQuotes.size(); ++i) {
        const VanillaSwap& calibration = *set->m_vanillaSwapObjects[i];
        // The legs compound a one-day forward over a weekend's three days, which keeps them within
        // a third of a basis point of the exact telescoped rate.
        EXPECT_NEAR(telescopedParRate(*curve, calibration), kQuotes[i], 0.4e-4) << i;

        // Built by tenor on the same terms but without the payment lag: the quote itself.
        VanillaSwap unlagged(kTrade, kTrade, kTenors[i], 1, noLag, kQuotes[i], 1e6, *curve, *curve, *curve,
                             sofr.paymentCalendar, true, {});
        EXPECT_NEAR(unlagged.MarketParRate(), kQuotes[i], 1e-8) << i;
        // With the convention's two-day payment lag, which the calibration swaps do not carry,
        // the par rate moves by a fraction of a basis point only.
        VanillaSwap lagged(kTrade, kTrade, kTenors[i], 1, sofr, kQuotes[i], 1e6, *curve, *curve, *curve,
                           sofr.paymentCalendar, true, {});
        EXPECT_NEAR(lagged.MarketParRate(), kQuotes[i], 0.2e-4) << i;
    }
}

} // namespace

}  // namespace overnight_calibration_swap_test
}  // namespace
