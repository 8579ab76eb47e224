/*
 * Declares an inflation swap with a single exchange at maturity, adding a fixing date and a year
 * fraction to the terms held by its base class. Pricing overrides come in pairs, with and without
 * a third curve, and both members of a pair give the same result.
 */
#pragma once

#include "kez/swaps/InflationSwap.hpp"

namespace kez {

// One compounded fixed amount, (1 + rate)^tau - 1, against the index growth over the whole term.
class ZeroCouponInflationSwap : public InflationSwap {
public:
    ZeroCouponInflationSwap();
    ZeroCouponInflationSwap(const Period& tenor, const Date& discountDate, const Date& effectiveDate,
                            const Date& terminationDate, double swapRate, double baseIndex,
                            const kez::DayCounter& fixedLegDayCount, const kez::DayCounter& inflationLegDayCount,
                            const Date& fixingDate, double yearFraction);
    ZeroCouponInflationSwap(const ZeroCouponInflationSwap& other);
    ZeroCouponInflationSwap& operator=(const ZeroCouponInflationSwap&) = default;
    ~ZeroCouponInflationSwap() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    boost::shared_ptr<CalibrationInstrument> clone() override;

    Date FixingDate() override;
    using InflationSwap::InflationNPV;
    using InflationSwap::InflationFairRate;
    // The third curve is ignored. Overriding these names here would hide the base class's other
    // overloads, hence the using declarations.
    double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve, YieldCurvePtr unused) override;
    double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) override;
    double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve, YieldCurvePtr unused) override;
    double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) override;

    Date m_fixingDate;
    // The compounding exponent, in years; it stays 0 after default construction, a value the full
    // constructor refuses.
    double m_yearFraction = 0.0;
};

} // namespace kez
