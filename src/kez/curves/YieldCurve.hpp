#pragma once

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kez/curves/DayFactorCache.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

class FXForwardPointsCurve;
class ParametricForm;
class ScenarioRateMove;

// An interest-rate curve: discount factors, zero, forward and par rates read from the pillar
// values of its curve variable. A built curve is only read; shifts and clones are new curves.
class YieldCurve : public virtual GenericCurve {
public:
    YieldCurve();
    YieldCurve(const YieldCurve& other);
    // The base of the derived curves, which fill their pillars themselves.
    YieldCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod);
    // Zero rates at dates; Once and NoFrequency mean simple rates, Continuous continuous ones.
    YieldCurve(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& zeroRates,
               Frequency compounding, int interpolatedVariable, int interpolationMethod);
    // Discount factors at dates.
    YieldCurve(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& discountFactors,
               int interpolatedVariable, int interpolationMethod);
    // Zero rates at tenors from the reference date on the calendar.
    YieldCurve(const Date& referenceDate, const std::vector<Period>& tenors, const std::vector<double>& zeroRates,
               Frequency compounding, int interpolatedVariable, int interpolationMethod, const Calendar& calendar,
               const DayCounter& dayCounter, const Date& valueDate);
    // The curve of one currency of an FX pair implied by covered interest parity from the other
    // currency's curve and the pair's forward points: F / S = DF_base / DF_term. isCCY2 true makes
    // the implied curve that of the pair's second (term) currency, the source curve being the base
    // currency's; false the reverse. The first form shares its inputs, the second copies them.
    YieldCurve(const boost::shared_ptr<FXForwardPointsCurve>& fxPoints, const boost::shared_ptr<YieldCurve>& source,
               bool isCCY2, const Calendar& calendar);
    YieldCurve(const FXForwardPointsCurve& fxPoints, const YieldCurve& source, bool isCCY2, const Calendar& calendar);
    YieldCurve& operator=(const YieldCurve&) = delete;
    ~YieldCurve() override;

    const std::type_info& GetTypeInfo() const override;
    ReportTable Report() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // The constructors' checks on the stored pillars, for a curve whose members were filled one by
    // one: strictly increasing dates and times, values that discount by positive factors, and
    // positive values under log-linear interpolation. Throws naming the pillar.
    void CheckPillars() const;

    virtual boost::shared_ptr<YieldCurve> Clone() const;
    virtual boost::shared_ptr<YieldCurve> CloneAsYieldCurve() const;
    virtual double DiscountFactor(double t1, double t2) const;
    virtual double DiscountFactor(const Date& date1, const Date& date2, const DayCounter& dayCounter) const;
    virtual double DiscountFactor(const Date& date1, const Date& date2) const;
    virtual double DiscountFactor(double t) const;
    virtual double DiscountFactor(const Date& date, const DayCounter& dayCounter) const;
    virtual double DiscountFactor(const Date& date) const;
    virtual double InterpolatedValue(double t) const;
    virtual double ZeroRate(const Date& date, const DayCounter& dayCounter, bool compounded, Frequency frequency) const;
    virtual double ZeroRate(const Date& date, const DayCounter& dayCounter) const;
    virtual double ParRate(double t) const;
    virtual double ParRate(const Date& date) const;
    virtual double GetZeroRateSpread() const;
    virtual void SetZeroRateSpread(double spread);

    // The interpolated pillar discount factor of a curve of discount factors at time t: linear
    // in its logarithm (flat forward) beyond the pillars where the interpolation would extrapolate
    // the factor linearly, and on the reference pillar's segment under linear-xy.
    double InterpolatedDiscountFactor(double t) const;
    double ForwardRate(const Date& date1, const Date& date2, const DayCounter& dayCounter, bool compounded,
                       Frequency frequency) const;
    // DiscountFactor(t) for t = m_dayCounter.YearFraction(m_referenceDate, date), which the caller
    // has computed: answered from the day cache where it serves the curve.
    double DiscountFactorAt(const Date& date, double t) const {
        double D, kept;
        return !m_dayFactors.suspended() && cachedFactor(date, D, kept) ? D : DiscountFactor(t);
    }
    // factors[i] = DiscountFactor(dates[i]) for each of the count dates, to the bit; a run of dates
    // on a plain curve consults the kept days with one look at the curve's state.
    void DiscountFactors(const Date* dates, std::size_t count, double* factors) const;
    std::vector<double> PillarDiscountFactors() const;
    std::vector<double> PillarZeroRates(bool skipReferencePillar) const;
    // The two below store the standard grid (and a default calendar) on first use.
    std::vector<Period> PillarTenors();
    std::vector<Period> StandardPillarTenors();
    std::pair<std::vector<Period>, std::vector<double>> GetPillars();

    // A parallel shift of the continuous zero rates (under the curve's day count) at every
    // pillar, stored back in the curve's own variable; the result keeps the curve's dates,
    // variable, method, day counter, calendar and label.
    YieldCurve BumpCurve(double shift) const;
    // The same curve held by a shared pointer, made with one copy of this curve.
    boost::shared_ptr<YieldCurve> BumpedCurve(double shift) const;
    // Continuous zero rates on the pillar tenors, one tenor shifted; the result interpolates the
    // curve's own variable and keeps its day counter and calendar.
    YieldCurve BumpPillars(const Period& tenor, double shift);

    // Configures the interpolator from the curve variable and method.
    void SetSpreadInterpolation();
    std::vector<Date> MaturityDates(const std::vector<Period>& tenors);

    // Non-owning pointer to this very curve; set for the derived (bootstrapped) curves and by the
    // copy constructor, which points it at the copy. It is handed to the instruments a bootstrap
    // prices and is never stored elsewhere.
    boost::shared_ptr<YieldCurve> m_selfPtr;
    bool m_isParametricCurve = false;
    boost::shared_ptr<ParametricForm> m_parametricForm;
    double m_ZeroRateSpread = 0.0;
    bool m_bIsBOD = false;
    bool m_isImpliedCurve = false;
    bool m_isCCY2 = false;
    boost::shared_ptr<YieldCurve> m_impliedBaseCurve;
    boost::shared_ptr<FXForwardPointsCurve> m_impliedFxPointsCurve;
    // A scenario's move of another curve (a ShockedYieldCurve's): when set, every factor and rate
    // comes from it. Copies share it, so a copy held as a plain YieldCurve reads the moved curve.
    boost::shared_ptr<const ScenarioRateMove> m_rateMove;

    // The day cache answers nothing while suspended: for a curve read once (a bumped copy asked a few
    // dozen dates), whose cache would only look for days it never holds.
    void suspendDayFactors(bool on) { m_dayFactors.suspend(on); }

protected:
    // Stores pillar values from rates and loads the interpolator (the common tail of the
    // constructors from zero rates); the dates and rates already hold the reference pillar.
    void loadZeroRates(std::vector<Date> dates, std::vector<double> rates, bool continuous);
    void setSelf();
    // Rebuilds the pillar values of this curve in its own variable from continuous zero rates
    // at its dates (the bumping operations).
    // The shift of BumpCurve, applied to this curve's own pillars.
    void shiftPillarsInPlace(double shift);
    static YieldCurve fromContinuousRates(const YieldCurve& source, const std::vector<Date>& dates,
                                          const std::vector<double>& rates);
    // The exact type whose dated queries the day cache may answer, or null when none: a class
    // that answers them by other state than the interpolated pillars (a fit, another curve)
    // returns null, and a class deriving from it answers for itself.
    virtual const std::type_info* dayFactorType() const;
    // Whether the dated answers come from the interpolated pillars and the members in the day
    // cache's key alone (no fit, no other curve; methods and extrapolations that read nothing else).
    bool answersFromPillars() const {
        return !m_isParametricCurve && !m_isImpliedCurve && !m_rateMove &&
               m_interpolation.m_interpolationMethods.empty() && static_cast<int>(m_interpolation.m_extrapolation) <= 2;
    }
    // Keeps the dated answers of the curve as it is now, to be read through a window (below);
    // false when the day cache does not serve the curve.
    bool keepDayFactorsOfThisState();
    // The curve differs from the state kept above only at times in [lo, hi] until the window is
    // closed; dated answers outside it come from that state.
    void openDayFactorWindow(double lo, double hi) { m_dayFactors.openWindow(lo, hi); }
    void closeDayFactorWindow() { m_dayFactors.closeWindow(); }
    // Dated answers from the day cache raise *reach to their time until called with null.
    void recordDayFactorReachInto(double* reach) { m_dayFactors.recordReachInto(reach); }

private:
    // The discount factor and year fraction at a date in the curve's own day count, from the day
    // cache; false when the cache does not serve this curve or date.
    bool cachedFactor(const Date& date, double& discountFactor, double& time) const;
    detail::DayFactorCache::Key dayFactorKey(const std::type_info* type) const;

    detail::DayFactorCache m_dayFactors;
};

using YieldCurvePtr = boost::shared_ptr<YieldCurve>;

// Year fractions from a start date to the start date plus each tenor (unadjusted).
class TenorTimes {
public:
    TenorTimes(std::vector<Period> tenors, boost::shared_ptr<Calendar> calendar, const Date& start,
               const DayCounter& dayCounter);
    std::vector<double> operator()() const;

private:
    std::vector<Period> m_tenors;
    boost::shared_ptr<Calendar> m_calendar;
    Date m_start;
    DayCounter m_dayCounter;
};

} // namespace kez
