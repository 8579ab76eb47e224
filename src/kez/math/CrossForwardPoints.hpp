#pragma once

#include <cstdint>
#include <utility>

namespace kez {

// The (bid, ask) forward points of a cross pair from the spots and points of its two legs, each a
// (bid, ask) pair. Outright_i = spot_i + points_i / factor_i; the cross of the outrights and of the
// spots is taken with bid and ask kept apart so that the bid is the lower side:
//   invertFirst false, multiplySecond true:  bid1 bid2,        ask1 ask2
//   invertFirst false, multiplySecond false: bid1 / ask2,      ask1 / bid2
//   invertFirst true,  multiplySecond true:  bid2 / ask1,      ask2 / bid1
//   invertFirst true,  multiplySecond false: 1 / (ask1 ask2),  1 / (bid1 bid2)
// and the cross points are (cross outright - cross spot) x resultFactor on each side. The three
// unnamed integers are not read. A leg factor of 0 raises an Error. The result is written to
// `result` and returned.
std::pair<double, double>& CrossForwardPoints(std::pair<double, double>& result, const std::pair<double, double>& spot1,
                                              const std::pair<double, double>& spot2,
                                              const std::pair<double, double>& points1,
                                              const std::pair<double, double>& points2, bool invertFirst,
                                              bool multiplySecond, std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t factor1, std::int32_t factor2, std::int32_t resultFactor);

} // namespace kez
