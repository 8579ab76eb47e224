#pragma once

#include "kez/curves/YieldCurve.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace kez {

class ScenarioBaseFactors;

// A base curve moved by a simple Act/360 rate shock s(t) that is given at a few knots and is linear
// in time between them (flat before the first and after the last): with DF the base curve's factor
// at a date d days after its reference date and tau = d / 360,
//   DF_shocked = 1 / (1 / DF + s tau),
// that is the base curve's own simple rate plus the shock. The move is defined at every date, so a
// zero shock gives back the base curve wherever it is read, not only at the knots.
class ScenarioRateMove {
public:
    // knots: Act/360 times of the shock's key dates, not decreasing; shocks: the move at each knot.
    // With `kept`, the base factors of the dates are read from it (found there once for every
    // scenario of the same base curve and knots); it is used by the thread that reads the move.
    ScenarioRateMove(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                     const std::vector<double>& shocks,
                     const boost::shared_ptr<ScenarioBaseFactors>& kept = boost::shared_ptr<ScenarioBaseFactors>());

    const boost::shared_ptr<YieldCurve>& base() const { return m_base; }
    const std::vector<double>& knots() const { return m_knots; }
    const std::vector<double>& shocks() const { return m_shocks; }

    // The base curve's factor at Act/360 time t from the reference date: the factor of that date
    // where t falls on a day, else the base curve's factor at its own time between the two days.
    double BaseFactor(double t) const;
    // The moved factor at Act/360 time t, at a date, and at a date read in a day count.
    double Factor(double t) const;
    double Factor(const Date& date) const;
    double Factor(const Date& date, const DayCounter& dayCounter) const;

private:
    double moved(double base, double t) const;
    // moved(base, t) with 1 / base and the place of t among the knots (ShockedYieldCurve::PlaceOf)
    // given.
    double moved(double base, double inverseBase, double t, int side, std::size_t segment, double dx) const;

    boost::shared_ptr<YieldCurve> m_base;
    boost::shared_ptr<ScenarioBaseFactors> m_kept;
    Date m_referenceDate;
    std::vector<double> m_knots, m_shocks, m_slopes;
    bool m_ascending = true;
    bool m_zero = true; // every shock is 0: the base curve's answers as they are
};

// The curve of a ScenarioRateMove. Its times are Act/360 from the base curve's reference date, and
// it quotes simple rates (variable 0), so a rate spread added to it is a simple Act/360 spread. The
// move is held by the YieldCurve part, so a pricer that keeps a copy of the curve as a plain
// YieldCurve reads the moved curve too.
class ShockedYieldCurve : public YieldCurve {
public:
    ShockedYieldCurve(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                      const std::vector<double>& shocks,
                      const boost::shared_ptr<ScenarioBaseFactors>& kept = boost::shared_ptr<ScenarioBaseFactors>());
    ShockedYieldCurve(const ShockedYieldCurve& other);
    ~ShockedYieldCurve() override;

    const boost::shared_ptr<YieldCurve>& base() const { return m_rateMove->base(); }
    const std::vector<double>& knots() const { return m_rateMove->knots(); }
    const std::vector<double>& shocks() const { return m_rateMove->shocks(); }
    double BaseFactor(double t) const { return m_rateMove->BaseFactor(t); }

    // Where time t falls among n knots x: side -1 at or before the first, 1 at or after the last,
    // else 0 with segment k (the last whose start is at or before t) and dx = t - x[k].
    struct Place {
        int side = 0;
        std::size_t segment = 0;
        double dx = 0.0;
    };
    static Place PlaceOf(const double* x, std::size_t n, bool ascending, double t);
    // The shock at a place from the knot values v and segment slopes (v[k+1] - v[k]) / (x[k+1] - x[k]).
    static double ShockAt(const double* v, const double* slope, std::size_t n, const Place& p) {
        return p.side < 0 ? v[0] : p.side > 0 ? v[n - 1] : v[p.segment] + slope[p.segment] * p.dx;
    }
    // The shocked factor's denominator from the inverse of the base factor; one that is not
    // positive gives no factor.
    static double Denominator(double inverseBase, double shock, double t) { return inverseBase + shock * t; }
    // The simple Act/360 rate of a factor at time t, as InterpolatedValue gives it.
    static double SimpleRate(double factor, double t) { return (1.0 / factor - 1.0) / t; }

    boost::shared_ptr<YieldCurve> Clone() const override;
    boost::shared_ptr<YieldCurve> CloneAsYieldCurve() const override;
};

// The base curve's factors at the dates the scenario curves of one base curve and set of knots
// read, each found once with its Act/360 time from the reference date and its place among the
// knots: they do not change from scenario to scenario. Filled as the dates are first read, so one
// thread uses it (a worker's own scenario curves).
class ScenarioBaseFactors {
public:
    ScenarioBaseFactors(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots);

    struct Entry {
        double base = 0.0;    // the base curve's factor at the date
        double inverse = 0.0; // 1 / base
        double t = 0.0;       // (date - reference) / 360
        ShockedYieldCurve::Place place;
    };
    // The entry of the date d days after the reference date; null for a day outside the kept range.
    const Entry* at(const Date& date);
    bool serves(const YieldCurve* base, const std::vector<double>& knots) const {
        return base == m_base.get() && knots == m_knots;
    }

private:
    boost::shared_ptr<YieldCurve> m_base;
    Date m_reference;
    std::vector<double> m_knots;
    bool m_ascending = true;
    std::vector<std::int32_t> m_index; // by day from the reference date: the entry, or -1
    std::vector<Entry> m_entries;
};

} // namespace kez
