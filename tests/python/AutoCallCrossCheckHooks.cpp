/*
 * Builds an autocallable note or an average-rate option from plain numbers and returns its price
 * or one row of its payoff table, keeping nothing between calls.
 */
#include "AutoCallCrossCheckHooks.hpp"

#include "kez/engines/AsianOption.hpp"
#include "kez/engines/AutoCall.hpp"
#include "kez/time/Calendar.hpp"

namespace kezhooks {

double autocallTypePrice(int type, double spot, double knockIn, double knockOut, double knockOutCoupon,
                         double noTouchCoupon, double extraCoupon, double vol, double rate, double dividend, int days,
                         int paths) {
    std::vector<int> observations;
    // With days = 365 the last observation falls on day 360, five days before the end. The same
    // list serves for both observation arguments of the note.
    for (int d = 30; d <= days; d += 30) observations.push_back(d);
    const kez::AutoCall note(spot, 1, knockIn, observations, 1.0, knockOut, knockOutCoupon, observations,
                             noTouchCoupon, vol, rate, dividend, type, 1.0, days, paths, extraCoupon);
    return note.Price(0);
}

std::vector<double> asianPayoffTable(bool call, bool geometric, int method, double S, double average, double K,
                                     double rd, double rf, double sigma, int reference, int firstAverage, int expiry,
                                     int fixings, int tableDate, const std::vector<double>& levels) {
    // The reference serial number fills two date arguments and expiry fills two more, so delivery
    // coincides with expiry. The path count is fixed at 1000 here, not taken from the caller.
    kez::AsianOption option(call ? 0 : 1, kez::Date(reference), S, average, kez::Date(firstAverage),
                            kez::Date(expiry), kez::Date(expiry), K, rd, rf, sigma, kez::Date(reference), fixings,
                            kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed), geometric ? 1 : 0, 0,
                            method, 1, 1.0, 10, 1000);
    return option.Payoff(kez::Date(tableDate), levels)[1];
}

} // namespace kezhooks
