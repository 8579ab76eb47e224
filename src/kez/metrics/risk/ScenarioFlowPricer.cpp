#include "kez/metrics/risk/ScenarioFlowPricer.hpp"

#include "kez/bonds/ShiftedDiscounting.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/DayCounter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

namespace kez {
namespace metrics {

bool ScenarioPillars::reset(const YieldCurve& unshocked, const std::vector<double>& rates) {
    x_.clear();
    const CurveInterpolation& ip = unshocked.m_interpolation;
    const std::size_t n = ip.X.size();
    if (typeid(unshocked) != typeid(YieldCurve) || unshocked.m_isParametricCurve || unshocked.m_isImpliedCurve ||
        unshocked.m_ZeroRateSpread != 0.0 || unshocked.m_interpolatedVariable != 0 ||
        static_cast<int>(ip.m_method) != INTERP_LINEAR || static_cast<int>(ip.m_extrapolation) != EXTRAP_FLAT ||
        !ip.m_interpolationMethods.empty() || n < 2 || ip.Y.size() != n || rates.empty() || n < rates.size() ||
        n - rates.size() > 1)
        return false;
    const std::size_t offset = n - rates.size();
    // The curve's values must be the rates themselves (simple rates are their own variable).
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (!(ip.Y[i + offset] == rates[i])) return false;
    if (offset == 1 && !(ip.Y[0] == rates[0])) return false;
    offset_ = offset;
    x_.assign(ip.X.begin(), ip.X.end());
    ascending_ = true;
    for (std::size_t i = 0; i + 1 < n; ++i) ascending_ = ascending_ && x_[i] < x_[i + 1];
    y_.assign(n, 0.0);
    slope_.assign(n, 0.0);
    if (!load(rates)) {
        x_.clear();
        return false;
    }
    return true;
}

bool ScenarioPillars::loadValues(const std::vector<double>& rates) {
    const std::size_t n = x_.size();
    if (n == 0 || rates.size() + offset_ != n) return false;
    bool ok = true;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const double r = rates[i], t = x_[i + offset_];
        y_[i + offset_] = r;
        if (t != 0.0 && !(1.0 + r * t > 0.0)) ok = false;
    }
    if (offset_ == 1) y_[0] = rates[0];
    return ok;
}

bool ScenarioPillars::load(const std::vector<double>& rates) {
    if (x_.empty() || rates.size() + offset_ != x_.size()) return false;
    const bool ok = loadValues(rates);
    for (std::size_t i = 0; i + 1 < x_.size(); ++i) slope_[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    return ok;
}

bool ScenarioPillars::load(const ScenarioPillars& shape, const std::vector<double>& rates) {
    // Every value and every slope but the last (which no point reads, and reset leaves 0) is
    // written by the load: only the times and their layout are copied.
    x_ = shape.x_;
    offset_ = shape.offset_;
    ascending_ = shape.ascending_;
    y_.resize(x_.size());
    slope_.resize(x_.size());
    if (!slope_.empty()) slope_.back() = 0.0;
    return load(rates);
}

bool ScenarioPillars::load(const std::vector<double>& rates, const std::vector<std::size_t>& segments) {
    if (x_.empty() || rates.size() + offset_ != x_.size()) return false;
    const bool ok = loadValues(rates);
    for (std::size_t i : segments)
        if (i + 1 < x_.size()) slope_[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    return ok;
}

ScenarioFlowPricer::Point ScenarioFlowPricer::point(const ScenarioPillars& pillars, double t) const {
    Point p;
    p.t = t;
    const std::size_t n = pillars.size();
    const double first = pillars.time(0), last = pillars.time(n - 1);
    if (t > first && t < last) {
        // The last segment whose first pillar is at or before t (of the first n - 1).
        std::size_t i = 0;
        if (pillars.ascending()) {
            const double* x = pillars.times();
            i = static_cast<std::size_t>(std::upper_bound(x + 1, x + n - 1, t) - (x + 1));
        } else {
            while (i + 2 < n && pillars.time(i + 1) <= t) ++i;
        }
        p.segment = i;
        p.dx = t - pillars.time(i);
    } else {
        p.side = t <= first ? -1 : 1;
    }
    return p;
}

double ScenarioFlowPricer::factor(const ScenarioPillars& pillars, const Point& p) const {
    if (p.t <= 0.0) return 1.0;
    const double c = p.side < 0   ? pillars.value(0)
                     : p.side > 0 ? pillars.value(pillars.size() - 1)
                                  : pillars.value(p.segment) + pillars.slope(p.segment) * p.dx;
    const double d = shift_ == 0.0 ? 1.0 + c * p.t : 1.0 + (c + shift_) * p.t;
    return d > 0.0 ? 1.0 / d : std::numeric_limits<double>::quiet_NaN();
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
    if (pillars.size() == 0 || !position.discountedFlowsOnCurve(unshocked.m_referenceDate, flows) ||
        flows.dates.size() != flows.amounts.size())
        return;
    const Date& reference = unshocked.m_referenceDate;
    const DayCounter& dayCounter = unshocked.m_dayCounter;
    auto at = [&](const Date& d) { return point(pillars, dayCounter.YearFraction(reference, d)); };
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
    usable_ = true;
    const double mine = price(pillars);
    usable_ = std::isfinite(own) && std::isfinite(mine) && std::fabs(mine - own) <= 1e-12 * std::fabs(own);
}

double ScenarioFlowPricer::price(const ScenarioPillars& pillars) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!usable_) return nan;
    // Each flow's factor from the reference date, term for term as factorBetween gives it, with the
    // reference date's factor found once (a quotient by exactly 1 is its dividend) and factor()
    // written out so that the loop keeps it inline.
    const double last = pillars.value(pillars.size() - 1), first = pillars.value(0), shift = shift_;
    auto at = [&](const Point& p) {
        if (p.t <= 0.0) return 1.0;
        const double c = p.side < 0   ? first
                         : p.side > 0 ? last
                                      : pillars.value(p.segment) + pillars.slope(p.segment) * p.dx;
        const double d = shift == 0.0 ? 1.0 + c * p.t : 1.0 + (c + shift) * p.t;
        return d > 0.0 ? 1.0 / d : nan;
    };
    const double atReference = at(reference_);
    double sum = 0.0;
    for (std::size_t f = 0; f < points_.size(); ++f) {
        double between = 1.0;
        if (between_[f] == Between::Later) {
            const double later = at(points_[f]);
            between = atReference == 1.0 ? later : later / atReference;
        } else if (between_[f] == Between::Earlier) {
            between = atReference / at(points_[f]);
        }
        sum += amounts_[f] * between;
    }
    const double atSettlement = at(settlement_);
    double value = atSettlement == 1.0 ? sum : sum / atSettlement;
    if (exCoupon_) value -= factorBetween(pillars, settlement_, exDate_) * exAmount_;
    return std::isfinite(value) && std::fabs(value) > 1e-10 ? value : nan;
}

} // namespace metrics
} // namespace kez
