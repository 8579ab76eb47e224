#pragma once

#include "kez/bonds/DiscountedFlows.hpp"

#include <cstddef>
#include <limits>
#include <vector>

namespace kez {

class ShockedYieldCurve;
class YieldCurve;

namespace metrics {

class RateInstrument;

// The shock of one rate scenario as its curve (ShockedYieldCurve) holds it: the moves at the key
// tenors' knot times, linear between them and flat beyond, with the segment slopes as the curve
// computes them: what a position's discounting on that curve reads, without the curve object.
class ScenarioPillars {
public:
    // Takes the knot times of the unshocked scenario curve, whose shocks are `shocks`. False when
    // the curve is not a shocked curve of that many knots.
    bool reset(const YieldCurve& unshocked, const std::vector<double>& shocks);
    // One scenario's shocks. Every shock has a curve: a factor that is not positive is met only where
    // a flow reads it (the flow pricer then leaves the scenario to the curve, which names the date).
    bool load(const std::vector<double>& shocks);
    // The same with the slopes of the given segments only (the others keep what they held): for a
    // single position, whose flows read a few segments (ScenarioFlowPricer::segments).
    bool load(const std::vector<double>& shocks, const std::vector<std::size_t>& segments);
    // The knots of `shape` (reset on an unshocked curve) with one scenario's shocks, as a copy of
    // it loaded with them would hold.
    bool load(const ScenarioPillars& shape, const std::vector<double>& shocks);

    std::size_t size() const { return x_.size(); }
    double time(std::size_t i) const { return x_[i]; }
    const double* times() const { return x_.data(); }
    // Whether the times strictly increase: a time's segment can then be found by bisection.
    bool ascending() const { return ascending_; }
    double value(std::size_t i) const { return y_[i]; }
    double slope(std::size_t i) const { return slope_[i]; }
    const double* values() const { return y_.data(); }
    const double* slopes() const { return slope_.data(); }

private:
    std::vector<double> x_, y_, slope_;
    bool ascending_ = false;
};

// A position's curve price on the scenario curves of one set of pillars, from the discounted flows
// its curve price is (RateInstrument::discountedFlowsOnCurve), term for term as the curve and the
// product compute it. Empty where the position's price is anything else.
class ScenarioFlowPricer {
public:
    ScenarioFlowPricer() = default;
    // The unshocked curve and its pillars (reset on it); usable() only when the price on the
    // unshocked curve agrees with the position's own price on it (ownPrice, when the caller has
    // it: calculatePriceWithCurve on that curve).
    ScenarioFlowPricer(const RateInstrument& position, YieldCurve& unshocked, const ScenarioPillars& pillars,
                       double ownPrice = std::numeric_limits<double>::quiet_NaN());

    bool usable() const { return usable_; }
    // The price on the curve of the pillars loaded; NaN where the curve itself has to answer (a
    // discount factor that is not positive, a price that is not a usable number: the position's
    // own fallbacks then apply).
    double price(const ScenarioPillars& pillars) const;
    // The pillar segments whose slopes price reads, ascending.
    const std::vector<std::size_t>& segments() const { return segments_; }

private:
    friend class ScenarioHorizonPricer;
    // A time on the curve, the inverse of the base curve's factor there, and where it falls among
    // the knots.
    struct Point {
        double t = 0.0;
        double inverseBase = 1.0;
        double dx = 0.0; // t less the segment's first knot time
        std::size_t segment = 0;
        int side = 0; // -1 at or before the first knot, 1 at or after the last, 0 between
    };
    // How a flow's factor from the reference date reads the two discount factors; fixed by the
    // times alone, so it is found once per position.
    enum class Between : unsigned char { Same, Later, Earlier };
    Point point(const ScenarioPillars& pillars, const ShockedYieldCurve& curve, double t) const;
    double factor(const ScenarioPillars& pillars, const Point& p) const;
    double factorBetween(const ScenarioPillars& pillars, const Point& a, const Point& b) const;
    static Between between(const Point& a, const Point& b);

    std::vector<Point> points_;
    std::vector<Between> between_; // of each flow's point from the reference date's
    std::vector<double> amounts_;
    std::vector<std::size_t> segments_;
    Point reference_, settlement_, exDate_;
    double exAmount_ = 0.0;
    double shift_ = 0.0;
    bool exCoupon_ = false;
    bool usable_ = false;
};

} // namespace metrics
} // namespace kez
