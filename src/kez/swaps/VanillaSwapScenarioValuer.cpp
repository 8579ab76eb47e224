#include "kez/swaps/VanillaSwapScenarioValuer.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/LegPricingPlan.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

namespace kez {

namespace {

// The closeness under which the floating plan takes a payment row's time for the settlement's.
constexpr double kValuerSameTime = 1e-10;

} // namespace

VanillaSwapScenarioValuer::~VanillaSwapScenarioValuer() = default;

std::unique_ptr<VanillaSwapScenarioValuer> VanillaSwapScenarioValuer::make(const VanillaSwap& swap,
                                                                           const boost::shared_ptr<YieldCurve>& base,
                                                                           const std::vector<double>& knots) {
    if (!base || knots.empty()) return nullptr;
    std::unique_ptr<VanillaSwapScenarioValuer> v(new VanillaSwapScenarioValuer());
    v->m_swap.reset(swap.Clone());
    if (!v->m_swap) return nullptr;
    VanillaSwap& s = *v->m_swap;
    // The legs and plans are built on the first curve the copy is valued on; their dates and
    // amounts do not depend on the curve's factors, so the unshocked curve builds the ones every
    // scenario curve would.
    const boost::shared_ptr<YieldCurve> flat =
        boost::make_shared<ShockedYieldCurve>(base, knots, std::vector<double>(knots.size(), 0.0));
    try {
        s.NPV(flat, flat, flat);
    } catch (...) {
        return nullptr;
    }
    if (!s.m_rebuildLegsOnCurves || !s.m_pricingFixedLeg || !s.m_pricingFloatingLeg || !s.m_pricingFixedPlan ||
        !s.m_pricingFloatingPlan || !s.m_pricingFloatingPlan->covers(*flat, *flat) ||
        (s.m_bValueAtRefDate && !s.m_SettlementDate.IsNull()))
        return nullptr;
    const FloatingLegPlan& floating = *s.m_pricingFloatingPlan;
    const FixedLegPlan& fixed = *s.m_pricingFixedPlan;
    const FloatingLeg& leg = *s.m_pricingFloatingLeg;

    // The numbers a scenario curve works out for a date (ScenarioRateMove::Factor): the base
    // factor, its inverse, the Act/360 time from the reference date and its place among the knots.
    struct Point {
        double base, inverse, t;
        ShockedYieldCurve::Place place;
    };
    std::vector<Point> points;
    v->m_knots = knots;
    v->m_reference = flat->m_referenceDate;
    bool ascending = true;
    for (std::size_t k = 0; k + 1 < knots.size(); ++k) ascending = ascending && knots[k] < knots[k + 1];
    std::map<Date, std::size_t> index;
    const auto point = [&](const Date& d) {
        const auto found = index.emplace(d, points.size());
        if (found.second) {
            Point p;
            p.base = base->DiscountFactor(d);
            p.inverse = 1.0 / p.base;
            p.t = (d - v->m_reference) / 360.0;
            p.place = ShockedYieldCurve::PlaceOf(knots.data(), knots.size(), ascending, p.t);
            points.push_back(p);
        }
        return found.first->second;
    };
    for (const Date& d : floating.chain().dates()) v->m_chain.push_back(point(d));
    for (const Date& d : fixed.dates().dates()) v->m_fixed.push_back(point(d));

    // The floating plan's discounting on a curve it reads by date (the scenario curve's day count
    // is Act/360): each row's factor over the settlement date's, 1 at the settlement's own time.
    const DayCounter& dc = flat->m_dayCounter;
    const Date& T = v->m_reference;
    const Date S = leg.m_settlementDate.IsNull() ? T : leg.m_settlementDate;
    const double tS = dc.YearFraction(T, S);
    if (tS > 0.0) {
        v->m_settlementMoves = true;
        v->m_settlement = point(S);
    }
    const std::vector<Date>& pay = floating.payments().dates();
    v->m_paidOut = pay.empty() || pay.back() < T;
    for (const Date& d : pay) {
        const double ti = dc.YearFraction(T, d);
        if (std::fabs(ti - tS) <= kValuerSameTime) {
            v->m_rowKinds.push_back(Row::One);
            v->m_rows.push_back(0);
        } else if (ti <= 0.0) {
            v->m_rowKinds.push_back(Row::Unit);
            v->m_rows.push_back(0);
        } else {
            v->m_rowKinds.push_back(Row::Moved);
            v->m_rows.push_back(point(d));
        }
    }

    // The points in their four runs, each run in the order the dates were first read.
    const auto run = [](const Point& p) { return !(p.t > 0.0) ? 0 : p.place.side < 0 ? 1 : p.place.side == 0 ? 2 : 3; };
    std::vector<std::size_t> moved(points.size());
    std::size_t next = 0;
    for (int r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (run(points[i]) != r) continue;
            moved[i] = next++;
            const Point& p = points[i];
            v->m_base.push_back(p.base);
            v->m_inverse.push_back(p.inverse);
            v->m_time.push_back(p.t);
            v->m_segment.push_back(p.place.segment);
            v->m_dx.push_back(p.place.dx);
        }
        if (r == 0) v->m_fixedPoints = next;
        if (r == 1) v->m_leftEnd = next;
        if (r == 2) v->m_innerEnd = next;
    }
    for (std::size_t& i : v->m_chain) i = moved[i];
    for (std::size_t& i : v->m_fixed) i = moved[i];
    for (std::size_t k = 0; k < v->m_rows.size(); ++k)
        if (v->m_rowKinds[k] == Row::Moved) v->m_rows[k] = moved[v->m_rows[k]];
    if (v->m_settlementMoves) v->m_settlement = moved[v->m_settlement];
    // The chain's dates are read first and lie in time order, so they are usually the first
    // points as they stand; a row over a settlement factor of 1 reads its date's factor, or 1
    // from a slot after the points.
    v->m_chainDirect = true;
    for (std::size_t i = 0; i < v->m_chain.size(); ++i) v->m_chainDirect = v->m_chainDirect && v->m_chain[i] == i;
    for (std::size_t k = 0; k < v->m_rows.size(); ++k)
        if (v->m_rowKinds[k] != Row::Moved) v->m_rows[k] = points.size();
    v->m_slopes.assign(knots.size(), 0.0);
    v->m_factors.assign(points.size() + 1, 1.0);
    v->m_shocks.assign(points.size(), 0.0);
    v->m_chainFactors.assign(v->m_chain.size(), 0.0);
    v->m_fixedFactors.assign(v->m_fixed.size(), 0.0);
    v->m_rowFactors.assign(pay.size(), 0.0);
    v->m_rates.assign(floating.periodCount(), 0.0);
    return v;
}

bool VanillaSwapScenarioValuer::value(const std::vector<double>& shockList, double& value) {
    const VanillaSwap& s = *m_swap;
    const std::size_t n = m_knots.size();
    if (shockList.size() != n) return false;
    const double* shocks = shockList.data();
    const double* x = m_knots.data();
    // ScenarioRateMove's slopes and its reading of a date's factor, step for step: the base
    // factor where every shock is 0 or the date is not after the reference date, else
    // 1 / (1 / base + s t) with s the shock at the date (ShockedYieldCurve::ShockAt).
    bool zero = true;
    for (std::size_t k = 0; k < n; ++k) zero = zero && shocks[k] == 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) m_slopes[k] = (shocks[k + 1] - shocks[k]) / (x[k + 1] - x[k]);
    const std::size_t all = m_base.size();
    if (zero) {
        std::copy(m_base.begin(), m_base.end(), m_factors.begin());
    } else {
        std::copy(m_base.begin(), m_base.begin() + static_cast<std::ptrdiff_t>(m_fixedPoints), m_factors.begin());
        double* const d = m_shocks.data();
        for (std::size_t i = m_fixedPoints; i < m_leftEnd; ++i) d[i] = shocks[0];
        for (std::size_t i = m_leftEnd; i < m_innerEnd; ++i)
            d[i] = shocks[m_segment[i]] + m_slopes[m_segment[i]] * m_dx[i];
        for (std::size_t i = m_innerEnd; i < all; ++i) d[i] = shocks[n - 1];
        // Two dates at a time where the machine divides pairs, each lane the arithmetic of one.
        double* const f = m_factors.data();
        std::size_t i = m_fixedPoints;
#if defined(__GNUC__)
        typedef double Pair __attribute__((vector_size(16)));
        for (; i + 2 <= all; i += 2) {
            Pair inverse, shock, t;
            std::memcpy(&inverse, m_inverse.data() + i, sizeof inverse);
            std::memcpy(&shock, d + i, sizeof shock);
            std::memcpy(&t, m_time.data() + i, sizeof t);
            const Pair denominator = inverse + shock * t;
            if (!(denominator[0] > 0.0 && denominator[1] > 0.0)) return false;
            const Pair factor = 1.0 / denominator;
            std::memcpy(f + i, &factor, sizeof factor);
        }
#endif
        for (; i < all; ++i) {
            const double denominator = ShockedYieldCurve::Denominator(m_inverse[i], d[i], m_time[i]);
            if (!(denominator > 0.0)) return false;
            f[i] = 1.0 / denominator;
        }
    }
    if (!m_chainDirect)
        for (std::size_t i = 0; i < m_chain.size(); ++i) m_chainFactors[i] = m_factors[m_chain[i]];
    for (std::size_t i = 0; i < m_fixed.size(); ++i) m_fixedFactors[i] = m_factors[m_fixed[i]];

    const FloatingLegPlan& floating = *s.m_pricingFloatingPlan;
    const FloatingLeg& leg = *s.m_pricingFloatingLeg;
    double floatValue = 0.0;
    floating.projectRates(leg, m_chainDirect ? m_factors.data() : m_chainFactors.data(), m_rates.data());
    if (!m_paidOut) {
        if (m_settlementMoves) {
            const double dfS = m_factors[m_settlement];
            for (std::size_t i = 0; i < m_rowKinds.size(); ++i) {
                switch (m_rowKinds[i]) {
                case Row::One: m_rowFactors[i] = 1.0; break;
                case Row::Unit: m_rowFactors[i] = 1.0 / dfS; break;
                case Row::Moved: m_rowFactors[i] = m_factors[m_rows[i]] / dfS; break;
                }
            }
        } else {
            // Over a settlement factor of 1 (the reference date's) a factor is itself.
            for (std::size_t i = 0; i < m_rows.size(); ++i) m_rowFactors[i] = m_factors[m_rows[i]];
        }
        floatValue = floating.presentValue(leg, m_reference, m_rates.data(), m_rowFactors.data());
    }
    const double fixedValue = s.m_pricingFixedPlan->valueOn(m_fixedFactors.data());
    value = fixedValue + floatValue;
    return true;
}

} // namespace kez
