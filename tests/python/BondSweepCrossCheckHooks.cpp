/*
 * Builds one fixed-rate bond with an ex-coupon period and returns its main figures by name.
 */
#include "BondSweepCrossCheckHooks.hpp"

#include <boost/make_shared.hpp>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/time/Calendar.hpp"

namespace kezhooks {

std::map<std::string, double> exCouponBondFigures(const std::string& settlement, const std::string& maturity,
                                                  int frequency, double coupon, int dayCounter, int exInterestDays,
                                                  double yield, double dirtyPrice) {
    // The frequency is cast unchecked from an int, so the caller must pass a valid code of the
    // enumeration.
    kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                            static_cast<kez::Frequency>(frequency), coupon, kez::DayCounter(dayCounter),
                            exInterestDays, 100.0, kez::Date(), kez::Date(), "", nullptr, nullptr, nullptr, nullptr,
                            nullptr, kez::Date(), kez::Date(), kez::Date(), true, false, false, false, kez::Actual);
    // Yield starts from dirtyPrice while the price and duration entries start from yield. Passing
    // a "dirty" result back as dirtyPrice therefore tests the round trip.
    return {{"accrued", bond.AccruedInterest()},
            {"dirty", bond.DirtyPrice(yield)},
            {"clean", bond.CleanPrice(yield)},
            {"yield", bond.Yield(dirtyPrice)},
            {"oad", bond.ClosedFormDuration(yield)}};
}

} // namespace kezhooks
