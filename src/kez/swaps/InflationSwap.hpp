/*
 * Defines the common base of the inflation swaps: contract terms, the calibration interface over
 * them, and helpers for valuation. A subclass supplies the three-curve NPV and fair rate, which
 * are pure virtual. In doing so it can check its curves with RequireCurves and then read index
 * levels through IndexAt.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "kez/curves/InflationCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/time/Calendar.hpp"

namespace kez {

// A swap of a fixed rate against the growth of an inflation index, valued per unit notional on
// an index curve and a discount curve. The fixed rate is the quote.
class InflationSwap : public CalibrationInstrument {
public:
    InflationSwap();
    InflationSwap(const Period& tenor, const Date& discountDate, const Date& effectiveDate,
                  const Date& terminationDate, double swapRate, double baseIndex, const Calendar& swapCalendar,
                  const kez::DayCounter& fixedLegDayCount, const kez::DayCounter& inflationLegDayCount);
    InflationSwap(const InflationSwap& other);
    InflationSwap& operator=(const InflationSwap&) = default;
    ~InflationSwap() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    using PriceableObject::Price;
    // Overriding one signature would hide the inherited Price overloads; the using-declaration
    // above keeps them callable on this class.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;

    double MarketRate() override;
    void Bump(double size) override;
    // Within the class the plain name DayCounter means this method, so the type has to be written
    // kez::DayCounter here and in the members below.
    kez::DayCounter DayCounter() override;
    Date StartDate() override;
    Date EndDate() override;
    Period Tenor() override;
    std::string Label() override;
    Date FixingDate() override;

    virtual double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve, YieldCurvePtr unused) = 0;
    // Throws unless overridden, and does not forward to the three-curve form. A subclass that
    // declares just one of the two overloads hides the other from calls made through its own type.
    virtual double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve);
    virtual double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve,
                                     YieldCurvePtr unused) = 0;
    virtual double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve);

    Date m_discountDate;
    Date m_effectiveDate;
    Date m_terminationDate;
    // The quote itself: MarketRate returns it and Bump changes it in place, so a value computed
    // from it earlier goes stale after a bump.
    double m_swapRate = 0.0;
    double m_baseIndex = 0.0;
    Calendar m_swapCalendar;
    kez::DayCounter m_fixedLegDayCount;
    kez::DayCounter m_inflationLegDayCount;

protected:
    // The index for a flow at the date: the level at its observation date.
    static double IndexAt(const InflationCurve& curve, const Date& date) {
        // Pass the flow's own date: one already turned into an observation date would be mapped a
        // second time.
        return curve.IndexLevel(curve.IndexObservationDate(date));
    }
    // Meant to run before either pointer is dereferenced; it throws on the first empty one.
    static void RequireCurves(const InflationCurvePtr& indexCurve, const YieldCurvePtr& discountCurve,
                              const char* function);
};

using InflationSwapPtr = boost::shared_ptr<InflationSwap>;

} // namespace kez
