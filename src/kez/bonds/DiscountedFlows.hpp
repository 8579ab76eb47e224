#pragma once

#include "kez/time/Date.hpp"

#include <vector>

namespace kez {

// A curve value that is a plain sum of discounted flows, written out for a caller that values the
// same flows on many curves of one reference date and day count (the curves of rate scenarios) and
// reads the dates once. With DF the curve's discount factors, its zero rates shifted by `shift`:
//   value = sum_f amounts[f] DF(reference, dates[f]) / DF(settlement)
//           - (exCoupon ? DF(settlement, exDate) exAmount : 0).
struct DiscountedFlows {
    std::vector<Date> dates;
    std::vector<double> amounts;
    Date settlement;
    double shift = 0.0;
    bool exCoupon = false;
    Date exDate;
    double exAmount = 0.0;
};

} // namespace kez
