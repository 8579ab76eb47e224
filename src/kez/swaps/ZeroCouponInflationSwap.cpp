/*
 * Prices a swap that settles once, at the termination date, by setting a compounded fixed rate
 * against the growth of an index read from an inflation curve. The constructor rejects a base
 * index or year fraction that the pricing could not divide by, and the pricing methods then
 * combine those stored terms with the curves passed on each call. The three-curve overloads
 * forward to the two-curve ones, so the formulas exist once. A static initialiser registers the
 * calibration row for this type.
 */
#include "kez/swaps/ZeroCouponInflationSwap.hpp"

#include <boost/make_shared.hpp>

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/swaps/InflationSwapRows.hpp"

namespace kez {

ZeroCouponInflationSwap::ZeroCouponInflationSwap() = default;

// The base class receives a default Calendar, which carries no holidays.
ZeroCouponInflationSwap::ZeroCouponInflationSwap(const Period& tenor, const Date& discountDate,
                                                 const Date& effectiveDate, const Date& terminationDate,
                                                 double swapRate, double baseIndex,
                                                 const kez::DayCounter& fixedLegDayCount,
                                                 const kez::DayCounter& inflationLegDayCount, const Date& fixingDate,
                                                 double yearFraction)
    : InflationSwap(tenor, discountDate, effectiveDate, terminationDate, swapRate, baseIndex, Calendar(),
                    fixedLegDayCount, inflationLegDayCount),
      m_fixingDate(fixingDate), m_yearFraction(yearFraction) {
    // Written as a negated conjunction so that NaN fails as well as zero, negatives and
    // infinities; the index growth divides by this value.
    if (!(std::isfinite(baseIndex) && baseIndex > 0.0))
        KEZ_FAIL("ZeroCouponInflationSwap: invalid base index ", baseIndex);
    // The fair rate takes the root 1 / yearFraction, so zero must not get through.
    if (!(std::isfinite(yearFraction) && yearFraction > 0.0))
        KEZ_FAIL("ZeroCouponInflationSwap: invalid year fraction ", yearFraction);
}

ZeroCouponInflationSwap::ZeroCouponInflationSwap(const ZeroCouponInflationSwap& other) = default;

ZeroCouponInflationSwap::~ZeroCouponInflationSwap() = default;

const std::type_info& ZeroCouponInflationSwap::GetTypeInfo() const { return typeid(*this); }

std::string ZeroCouponInflationSwap::className(bool shortForm) const {
    return shortForm ? "ZeroCouponInflationSwap" : "class kez::ZeroCouponInflationSwap";
}

boost::shared_ptr<CalibrationInstrument> ZeroCouponInflationSwap::clone() {
    return boost::make_shared<ZeroCouponInflationSwap>(*this);
}

Date ZeroCouponInflationSwap::FixingDate() { return m_fixingDate; }

double ZeroCouponInflationSwap::InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve,
                                             YieldCurvePtr) {
    return InflationNPV(indexCurve, discountCurve);
}

double ZeroCouponInflationSwap::InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve,
                                                  YieldCurvePtr) {
    return InflationFairRate(indexCurve, discountCurve);
}

double ZeroCouponInflationSwap::InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) {
    RequireCurves(indexCurve, discountCurve, "ZeroCouponInflationSwap::InflationNPV");
    const double growth = IndexAt(*indexCurve, m_terminationDate) / m_baseIndex;
    const double df = discountCurve->DiscountFactor(m_discountDate, m_terminationDate);
    // Per unit of notional and positive when the fixed side is worth more. With base index 100,
    // projected index 110.25, two years and a 4% rate, the bracket is 0.0816 - 0.1025 = -0.0209,
    // before discounting.
    return df * ((std::pow(1.0 + m_swapRate, m_yearFraction) - 1.0) - (growth - 1.0));
}

double ZeroCouponInflationSwap::InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) {
    RequireCurves(indexCurve, discountCurve, "ZeroCouponInflationSwap::InflationFairRate");
    // Solves the NPV for zero; the discount factor cancels, so no discounting appears. An index
    // going from 100 to 110.25 over two years gives 1.1025^0.5 - 1 = 5%.
    return std::pow(IndexAt(*indexCurve, m_terminationDate) / m_baseIndex, 1.0 / m_yearFraction) - 1.0;
}

namespace {

// The constant exists so that the lambda runs during static initialisation.
const bool kRowRegistered = [] {
    CalibrationSet::RegisterZeroCouponInflationSwapRow(inflation_swap::CalibrationRow<ZeroCouponInflationSwap>());
    return true;
}();

} // namespace

} // namespace kez
