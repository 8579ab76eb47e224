/*
 * Prices a position on shocked curves from its discounted flows, with no curve object per
 * scenario. The pillars are reset on an unshocked curve, then loaded with one scenario's shocks at
 * a time, which replaces values and slopes but keeps the knots. The flow pricer's constructor
 * turns dates into points (time, inverse base factor, knot segment), and price combines those
 * points with the shocks the pillars hold at that moment. Points store segment indices, so price
 * needs pillars with the knots the constructor was given. NaN tells the caller that this route has
 * no answer.
 */
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"

#include "kez/bonds/ShiftedDiscounting.hpp"
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/DayCounter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

namespace kez {
namespace metrics {

// The knots are cleared before the checks, so after a failed reset size() is 0 and the loads that
// take no shape return false.
bool ScenarioPillars::reset(const YieldCurve& unshocked, const std::vector<double>& shocks) {
    x_.clear();
    const auto* curve = dynamic_cast<const ShockedYieldCurve*>(&unshocked);
    if (curve == nullptr || curve->knots().empty() || curve->knots().size() != shocks.size()) return false;
    x_ = curve->knots();
    ascending_ = true;
    for (std::size_t i = 0; i + 1 < x_.size(); ++i) ascending_ = ascending_ && x_[i] < x_[i + 1];
    y_.assign(x_.size(), 0.0);
    slope_.assign(x_.size(), 0.0);
    return load(shocks);
}

bool ScenarioPillars::load(const std::vector<double>& shocks) {
    if (x_.empty() || shocks.size() != x_.size()) return false;
    std::copy(shocks.begin(), shocks.end(), y_.begin());
    for (std::size_t i = 0; i + 1 < x_.size(); ++i) slope_[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    return true;
}

bool ScenarioPillars::load(const ScenarioPillars& shape, const std::vector<double>& shocks) {
    // Every value and every slope but the last (which no point reads, and reset leaves 0) is
    // written by the load: only the times and their layout are copied.
    x_ = shape.x_;
    ascending_ = shape.ascending_;
    y_.resize(x_.size());
    slope_.resize(x_.size());
    if (!slope_.empty()) slope_.back() = 0.0;
    return load(shocks);
}

// Slopes outside the given segments still belong to an earlier scenario, so pillars loaded this
// way suit only a pricer whose segments() are all in the list.
bool ScenarioPillars::load(const std::vector<double>& shocks, const std::vector<std::size_t>& segments) {
    if (x_.empty() || shocks.size() != x_.size()) return false;
    std::copy(shocks.begin(), shocks.end(), y_.begin());
    for (std::size_t i : segments)
        if (i + 1 < x_.size()) slope_[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    return true;
}

// Nothing stored here depends on the shocks, which is why one point serves every scenario on the
// same knots. For t <= 0 the inverse base factor stays 1 and the base curve is not asked.
ScenarioFlowPricer::Point ScenarioFlowPricer::point(const ScenarioPillars& pillars, const ShockedYieldCurve& curve,
                                                    double t) const {
    Point p;
    p.t = t;
    if (t > 0.0) p.inverseBase = 1.0 / curve.BaseFactor(t);
    const ShockedYieldCurve::Place place =
        ShockedYieldCurve::PlaceOf(pillars.times(), pillars.size(), pillars.ascending(), t);
    p.side = place.side;
    p.segment = place.segment;
    p.dx = place.dx;
    return p;
}

double ScenarioFlowPricer::factor(const ScenarioPillars& pillars, const Point& p) const {
    if (p.t <= 0.0) return 1.0;
    ShockedYieldCurve::Place place;
    place.side = p.side;
    place.segment = p.segment;
    place.dx = p.dx;
    const double s = ShockedYieldCurve::ShockAt(pillars.values(), pillars.slopes(), pillars.size(), place);
    const double d = ShockedYieldCurve::Denominator(p.inverseBase, s, p.t);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Written as a negation so that a NaN denominator is caught too; d <= 0.0 would let it
    // through.
    if (!(d > 0.0)) return nan;
    if (shift_ == 0.0) return 1.0 / d;
    // ShiftedDiscounting on the curve: its simple rate plus the shift.
    const double e = 1.0 + (ShockedYieldCurve::SimpleRate(1.0 / d, p.t) + shift_) * p.t;
    return e > 0.0 ? 1.0 / e : nan;
}

ScenarioFlowPricer::Between ScenarioFlowPricer::between(const Point& a, const Point& b) {
    if (std::fabs(a.t - b.t) <= ShiftedDiscounting::kSameTime) return Between::Same;
    return b.t > a.t ? Between::Later : Between::Earlier;
}

double ScenarioFlowPricer::factorBetween(const ScenarioPillars& pillars, const Point& a, const Point& b) const {
    switch (between(a, b)) {
    case Between::Same: return 1.0;
    case Between::Later: return factor(pillars, b) / factor(pillars, a);
    default: return factor(pillars, a) / factor(pillars, b);
    }
}

ScenarioFlowPricer::ScenarioFlowPricer(const RateInstrument& position, YieldCurve& unshocked,
                                       const ScenarioPillars& pillars, double ownPrice) {
    DiscountedFlows flows;
    const auto* shocked = dynamic_cast<const ShockedYieldCurve*>(&unshocked);
    if (shocked == nullptr || pillars.size() == 0 ||
        !position.discountedFlowsOnCurve(unshocked.m_referenceDate, flows) ||
        flows.dates.size() != flows.amounts.size())
        return;
    const Date& reference = unshocked.m_referenceDate;
    const DayCounter& dayCounter = unshocked.m_dayCounter;
    auto at = [&](const Date& d) { return point(pillars, *shocked, dayCounter.YearFraction(reference, d)); };
    reference_ = at(reference);
    points_.reserve(flows.dates.size());
    for (const Date& d : flows.dates) points_.push_back(at(d));
    between_.reserve(points_.size());
    for (const Point& p : points_) between_.push_back(between(reference_, p));
    amounts_ = std::move(flows.amounts);
    settlement_ = at(flows.settlement);
    exCoupon_ = flows.exCoupon;
    if (exCoupon_) exDate_ = at(flows.exDate);
    exAmount_ = flows.exAmount;
    shift_ = flows.shift;
    segments_.reserve(points_.size() + 3);
    // A slope matters only between knots. Beyond them the shock is flat, and at t <= 0 the factor
    // is 1 without reading the pillars.
    auto reads = [&](const Point& p) {
        if (p.t > 0.0 && p.side == 0) segments_.push_back(p.segment);
    };
    reads(reference_);
    reads(settlement_);
    if (exCoupon_) reads(exDate_);
    for (const Point& p : points_) reads(p);
    std::sort(segments_.begin(), segments_.end());
    segments_.erase(std::unique(segments_.begin(), segments_.end()), segments_.end());
    // The flows must give the position's own price on the unshocked curve, or they are not what
    // that price reads.
    const double own = std::isnan(ownPrice) ? position.calculatePriceWithCurve(&unshocked) : ownPrice;
    // price returns NaN while usable_ is false, so the flag is raised for this one trial and then
    // set to the outcome. The pillars must still hold the unshocked curve's shocks here. The
    // tolerance is relative: an own price of 100 allows a difference of 1e-10.
    usable_ = true;
    const double mine = price(pillars);
    usable_ = std::isfinite(own) && std::isfinite(mine) && std::fabs(mine - own) <= 1e-12 * std::fabs(own);
}

double ScenarioFlowPricer::price(const ScenarioPillars& pillars) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!usable_) return nan;
    // Each flow's factor from the reference date, term for term as factorBetween gives it, with the
    // reference date's factor found once (a quotient by exactly 1 is its dividend).
    const double atReference = factor(pillars, reference_);
    double sum = 0.0;
    for (std::size_t f = 0; f < points_.size(); ++f) {
        double between = 1.0;
        if (between_[f] == Between::Later) {
            const double later = factor(pillars, points_[f]);
            between = atReference == 1.0 ? later : later / atReference;
        } else if (between_[f] == Between::Earlier) {
            between = atReference / factor(pillars, points_[f]);
        }
        sum += amounts_[f] * between;
    }
    const double atSettlement = factor(pillars, settlement_);
    // The sum is worth its value at the reference date; dividing by the settlement factor carries
    // it to settlement, so 98 with a factor of 0.98 becomes 100. The ex-coupon amount is taken off
    // afterwards because it is discounted from the ex date to settlement directly.
    double value = atSettlement == 1.0 ? sum : sum / atSettlement;
    if (exCoupon_) value -= factorBetween(pillars, settlement_, exDate_) * exAmount_;
    return std::isfinite(value) && std::fabs(value) > 1e-10 ? value : nan;
}

} // namespace metrics
} // namespace kez
