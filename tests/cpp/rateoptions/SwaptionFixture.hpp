#pragma once

// The market and the swap that the swaption suites price on, with the forward rate and annuity
// worked out by hand: twenty deposits out to ten years and a five-year swap starting 2026-01-19.

#include <cmath>
#include <cstdint>
#include <vector>

#include <boost/make_shared.hpp>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/Swaption.hpp"

namespace swaption_fixture {

using kez::Date;
using kez::Period;

const Date kRef("2025-01-15");
const Date kExpiry("2026-01-15");
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

inline double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

inline double black76(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

// Twenty deposits every six months out to ten years, rates rising from 2.5 %.
inline kez::SwapCurve depositCurve() {
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int i = 1; i <= 20; ++i)
        set->add(boost::make_shared<kez::Diro>(kAct365, kRef, kRef + static_cast<std::int64_t>(182 * i),
                                               0.025 + 0.0004 * i));
    return kez::SwapCurve(kRef, set, 1, 2, kAct365, false);
}

inline bool isWeekend(const Date& d) { return d.Weekday() == 1 || d.Weekday() == 7; }

inline Date modifiedFollowing(const Date& d) {
    Date a = d;
    while (isWeekend(a)) a = a + 1;
    if (a.Month() == d.Month()) return a;
    a = d;
    while (isWeekend(a)) a = a - 1;
    return a;
}

// Five years from 2026-01-19: annual Act/365F fixed against quarterly floating.
const Date kStart("2026-01-19");

inline kez::VanillaSwap swapOn(const kez::YieldCurve& c) {
    const kez::Calendar cal;
    return kez::VanillaSwap(kRef, kStart, kStart + Period(5, kez::Years), 0.02, cal, kez::Annual, kAct365, false,
                            kez::Quarterly, kAct365, c, c, c, c, boost::make_shared<kez::Calendar>(cal), -99.9, -99.9,
                            1, kez::Once, 100.0, "", 2, 0.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false,
                            false, -1, true, 0, 4, cal, cal, false, 0, 0, false, false, false, std::vector<double>(),
                            1.0);
}

// The swap pays each period two business days after it ends: its start lag is its payment lag.
inline Date paidAfter(const Date& end) {
    Date a = end;
    for (int k = 0; k < 2;) {
        a = a + 1;
        if (!isWeekend(a)) ++k;
    }
    return a;
}

// By hand on one curve: the annuity Σ τ DF over the annual payment dates, and the forward rate
// of a floating leg whose quarterly periods pay the curve's growth DF(s)/DF(e) - 1 (its index is
// quoted continuously compounded, which pays the same growth) over that annuity.
struct Forward {
    double F, A;
};

inline Forward byHand(const kez::YieldCurve& c) {
    double floating = 0.0, A = 0.0;
    Date previous = kStart, yearStart = kStart;
    for (int m = 3; m <= 60; m += 3) {
        const Date end = modifiedFollowing(kStart + Period(m, kez::Months));
        floating += c.DiscountFactor(paidAfter(end)) * (c.DiscountFactor(previous) / c.DiscountFactor(end) - 1.0);
        if (m % 12 == 0) {
            A += kAct365.YearFraction(yearStart, end) * c.DiscountFactor(paidAfter(end));
            yearStart = end;
        }
        previous = end;
    }
    return {floating / A, A};
}

} // namespace swaption_fixture
