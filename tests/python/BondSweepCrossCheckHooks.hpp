#pragma once

#include <map>
#include <string>

// Entry points of kez_testhooks for the whole-range cross-checks of the fixed-rate bond
// (tests/crosscheck/test_bonds_sweep.py).

namespace kezhooks {

// The general bond (unadjusted schedule on an empty calendar, face 100, Act/Act ICMA when
// dayCounter is 7) traded ex-coupon when the next coupon is at most exInterestDays calendar days
// away: "accrued", "dirty" and "clean" from the yield, "yield" from the dirty price given, and
// "oad", the closed-form modified duration at the yield.
std::map<std::string, double> exCouponBondFigures(const std::string& settlement, const std::string& maturity,
                                                  int frequency, double coupon, int dayCounter, int exInterestDays,
                                                  double yield, double dirtyPrice);

} // namespace kezhooks
