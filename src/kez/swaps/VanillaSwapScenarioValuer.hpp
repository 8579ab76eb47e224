#pragma once

// A vanilla swap valued on the scenario curves of one base curve, ShockedYieldCurve(base, knots,
// shocks) in each of its three roles, for many shocks. The swap's own valuation on such a curve
// builds the curve object and asks it each date's factor by date or by time; every one of those
// answers is the base factor of the date moved by the shock at the date, so the valuer finds each
// date's base factor, its inverse, its time and its place among the knots once, and per scenario
// works out only the moved factors and the legs' arithmetic, on the legs' own pricing plans.

#include "kez/curves/ShockedYieldCurve.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace kez {

class VanillaSwap;
class YieldCurve;

class VanillaSwapScenarioValuer {
public:
    // Null where the swap's valuation on such curves takes a path the valuer does not repeat
    // (legs not rebuilt on the curves, a floating leg its plan does not cover, a value carried to
    // a settlement date), or fails on the unshocked curve: the caller then values on the curves.
    static std::unique_ptr<VanillaSwapScenarioValuer>
    make(const VanillaSwap& swap, const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots);
    ~VanillaSwapScenarioValuer();

    // The NPV on ShockedYieldCurve(base, knots, shocks) in every role, to the bit, in `value`.
    // False, with `value` untouched, where the shocks are not one per knot or a date's moved
    // factor is not positive (or not a number): valued on that curve the swap then gives its own
    // answer or error. One thread at a time: the valuer keeps its scratch space.
    bool value(const std::vector<double>& shocks, double& value);

private:
    VanillaSwapScenarioValuer() = default;

    // How a floating payment row is discounted: 1, 1 over the settlement factor, or its date's
    // factor over the settlement factor.
    enum class Row { One, Unit, Moved };

    boost::shared_ptr<VanillaSwap> m_swap; // the warmed copy whose plans are read
    std::vector<double> m_knots;
    // The dates the valuation reads, in four runs: those at or before the reference date (their
    // base factor stands), those at or before the first knot, those between knots, those at or
    // after the last. Of each: the base factor, its inverse, the Act/360 time from the reference
    // date and, between knots, the segment and the time into it.
    std::size_t m_fixedPoints = 0, m_leftEnd = 0, m_innerEnd = 0;
    std::vector<double> m_base, m_inverse, m_time, m_dx;
    std::vector<std::size_t> m_segment;
    // The points of the chain's dates, of the fixed leg's and of the floating payment rows (the
    // slot after the points, which holds 1, for a row that reads no date when the settlement
    // factor is 1).
    std::vector<std::size_t> m_chain, m_fixed, m_rows;
    std::vector<Row> m_rowKinds;
    std::size_t m_settlement = 0; // the point of the settlement date, when m_settlementMoves
    bool m_settlementMoves = false;
    bool m_chainDirect = false; // the chain's dates are the first points, in order
    bool m_paidOut = false;
    Date m_reference;
    // Scratch of one valuation.
    std::vector<double> m_slopes, m_shocks, m_factors, m_chainFactors, m_fixedFactors, m_rowFactors, m_rates;
};

} // namespace kez
