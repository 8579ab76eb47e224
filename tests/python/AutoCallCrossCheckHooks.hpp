#pragma once

// Entry points of kez_testhooks for the cross-checks of the autocallable products and of the
// average-rate option's payoff table (tests/crosscheck/test_autocall.py): plain numbers in.

#include <vector>

namespace kezhooks {

// Any autocallable type (1..6) on observations every 30 days over `days` days, one thread;
// extra is the lower (type 6) or outside (type 5) coupon.
double autocallTypePrice(int type, double spot, double knockIn, double knockOut, double knockOutCoupon,
                         double noTouchCoupon, double extraCoupon, double vol, double rate, double dividend, int days,
                         int paths);

// The payoff-table values (second row) of a bought fixed-strike option of face 1 built from Act/365
// dates (serial numbers): `fixings` equally spaced fixings from firstAverage to expiry, delivery on
// expiry, priced by `method`, table at tableDate over the given levels.
std::vector<double> asianPayoffTable(bool call, bool geometric, int method, double S, double average, double K,
                                     double rd, double rf, double sigma, int reference, int firstAverage, int expiry,
                                     int fixings, int tableDate, const std::vector<double>& levels);

} // namespace kezhooks
