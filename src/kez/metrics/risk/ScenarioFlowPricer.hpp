#pragma once

#include "kez/bonds/DiscountedFlows.hpp"

#include <cstddef>
#include <limits>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

class RateInstrument;

// The pillars of one rate scenario's curve in the shape the VaR scenarios build (simple zero rates
// at the plan's pillars, linear between them, flat beyond, no spread), with the segment slopes as
// the curve's interpolation computes them: what a position's discounting on that curve reads,
// without the curve object.
class ScenarioPillars {
public:
    // Takes the pillar times of the unshocked scenario curve, whose pillar rates are `rates` (the
    // curve adds the reference date's pillar itself). False when the curve is not of that shape.
    bool reset(const YieldCurve& unshocked, const std::vector<double>& rates);
    // One scenario's pillar rates; false when one of them gives no positive discount factor at
    // its pillar (the curve refuses such rates: its constructor has to say so).
    bool load(const std::vector<double>& rates);
    // The same with the slopes of the given segments only (the others keep what they held): for a
    // single position, whose flows read a few segments (ScenarioFlowPricer::segments).
    bool load(const std::vector<double>& rates, const std::vector<std::size_t>& segments);
    // The pillars of `shape` (reset on an unshocked curve) with one scenario's rates, as a copy of
    // it loaded with them would hold.
    bool load(const ScenarioPillars& shape, const std::vector<double>& rates);

    std::size_t size() const { return x_.size(); }
    double time(std::size_t i) const { return x_[i]; }
    const double* times() const { return x_.data(); }
    // Whether the times strictly increase, as a curve's pillars do: a time's segment can then be
    // found by bisection.
    bool ascending() const { return ascending_; }
    double value(std::size_t i) const { return y_[i]; }
    double slope(std::size_t i) const { return slope_[i]; }

private:
    bool loadValues(const std::vector<double>& rates);

    std::vector<double> x_, y_, slope_;
    std::size_t offset_ = 0; // 1 when the curve's first pillar is the reference date it added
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
    // A time on the curve and where it falls among the pillars.
    struct Point {
        double t = 0.0;
        double dx = 0.0; // t less the segment's first pillar time
        std::size_t segment = 0;
        int side = 0; // -1 at or before the first pillar, 1 at or after the last, 0 between
    };
    // How a flow's factor from the reference date reads the two discount factors; fixed by the
    // times alone, so it is found once per position.
    enum class Between : unsigned char { Same, Later, Earlier };
    Point point(const ScenarioPillars& pillars, double t) const;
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
