#pragma once

#include <boost/make_shared.hpp>

#include <map>
#include <vector>

#include "kez/swaps/XCurrencySwap.hpp"
#include "swaps/LegFixtures.hpp"

namespace kez_test {

// Weekends-only calendars, quarterly periods from 2025-01-15 to 2027-01-15 (every quarter end a
// business day), valued on 2025-01-10 so that the exchange on the start date is discounted too.
const kez::Date kXccyRef = ymd(2025, 1, 10);
const kez::Date kXccyStart = ymd(2025, 1, 15);
const kez::Date kXccyEnd = ymd(2027, 1, 15);

inline std::vector<kez::Date> xccyQuarterEnds() {
    return {ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 7, 15), ymd(2025, 10, 15), ymd(2026, 1, 15),
            ymd(2026, 4, 15), ymd(2026, 7, 15), ymd(2026, 10, 15), ymd(2027, 1, 15)};
}

// A fixed template paying its coupon quarterly, Act/365F, on a flat curve of rate z.
inline kez::CurrencySwapLeg fixedTemplate(double coupon, double z, const kez::Date& ref = kXccyRef) {
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    return kez::CurrencySwapLeg(coupon, flatCurve(ref, z), kez::Calendar(), kez::Quarterly, kez::ModifiedFollowing,
                                dc, kez::Quarterly, kez::ModifiedFollowing, dc, false);
}

// A floating template on a 3M index fixed in advance without lag, Act/360 accruals, estimation
// curve ze and discount curve zd (both flat), an optional collateral curve and payment lag.
inline kez::CurrencySwapLeg floatingTemplate(double margin, double ze, double zd,
                                             const kez::FXForwardPointsCurvePtr& collateral = nullptr,
                                             bool collateralFlag = true, int paymentLag = 0,
                                             const kez::Date& ref = kXccyRef,
                                             const std::map<kez::Date, double>& pastFixings = {}) {
    const kez::DayCounter dc(kez::DayCounter::Act360);
    return kez::CurrencySwapLeg(margin, kez::Quarterly, kez::ModifiedFollowing, dc, kez::Calendar(), kez::Quarterly,
                                kez::ModifiedFollowing, dc, kez::Quarterly, kez::Period("3M"), kez::ModifiedFollowing,
                                flatCurve(ref, ze), flatCurve(ref, zd), kez::Calendar(), true, 0, false,
                                kez::AVG_COMPOUNDING, pastFixings, collateral, collateralFlag, paymentLag);
}

// FX forward points (scale 1, so the outright is spot + points) over a weekends-only calendar.
inline kez::FXForwardPointsCurve fxPoints(const kez::Date& ref, double spot) {
    const std::vector<kez::Period> tenors = {kez::Period("3M"), kez::Period("1Y"), kez::Period("2Y"),
                                             kez::Period("3Y")};
    return kez::FXForwardPointsCurve(ref, tenors, {0.004, 0.015, 0.03, 0.04}, spot, 2, kez::Calendar(), 1.0);
}

} // namespace kez_test
