/*
 * Holds the terms shared by inflation swaps and answers the calibration questions from them,
 * leaving valuation to subclasses. The full constructor rejects unusable dates and rates before an
 * object exists. After that, the fixed rate is the state that calibration reads through MarketRate
 * and shifts through Bump. Pricing calls that do not apply at this level throw.
 */
#include "kez/swaps/InflationSwap.hpp"

#include <boost/property_tree/ptree.hpp>

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

// Runs none of the checks below: the rate and base index start at zero and the terms must be
// filled in afterwards.
InflationSwap::InflationSwap() = default;

InflationSwap::InflationSwap(const Period& tenor, const Date& discountDate, const Date& effectiveDate,
                             const Date& terminationDate, double swapRate, double baseIndex,
                             const Calendar& swapCalendar, const kez::DayCounter& fixedLegDayCount,
                             const kez::DayCounter& inflationLegDayCount)
    : m_discountDate(discountDate), m_effectiveDate(effectiveDate), m_terminationDate(terminationDate),
      m_swapRate(swapRate), m_baseIndex(baseIndex), m_swapCalendar(swapCalendar),
      m_fixedLegDayCount(fixedLegDayCount), m_inflationLegDayCount(inflationLegDayCount) {
    // Assigned in the body because the tenor is an inherited member, which the initialiser list
    // cannot name.
    m_tenor = tenor;
    if (discountDate.IsNull()) KEZ_FAIL("InflationSwap: the discount date is null");
    if (effectiveDate.IsNull() || terminationDate.IsNull())
        KEZ_FAIL("InflationSwap: the effective and termination dates must be given");
    // Equal dates fail too, so the swap spans at least one day.
    if (!(effectiveDate < terminationDate))
        KEZ_FAIL("InflationSwap: the termination date must lie after the effective date");
    // Stops NaN and infinities; zero and negative rates pass.
    if (!std::isfinite(swapRate)) KEZ_FAIL("InflationSwap: invalid swap rate ", swapRate);
}

InflationSwap::InflationSwap(const InflationSwap& other) = default;

InflationSwap::~InflationSwap() = default;

// Dereferencing this yields the dynamic type, so a subclass reports itself without overriding.
const std::type_info& InflationSwap::GetTypeInfo() const { return typeid(*this); }

std::string InflationSwap::className(bool shortForm) const {
    return shortForm ? "InflationSwap" : "class kez::InflationSwap";
}

boost::property_tree::ptree InflationSwap::toPtree(WrittenObjectList& list) const {
    return ObjectInterface::toPtree(list);
}

void InflationSwap::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) {
    ObjectInterface::fromPtree(tree, list);
}

// Throws a string literal, which a handler for std::exception does not catch; it takes one for
// const char*.
double InflationSwap::Price(const Curve&, const Curve&, const Curve&, const Curve&, double) {
    throw "Not working here";
}

double InflationSwap::MarketRate() { return m_swapRate; }
// Adds an absolute amount to the stored quote: 0.025 bumped by 0.0001 becomes 0.0251. Successive
// bumps accumulate.
void InflationSwap::Bump(double size) { m_swapRate += size; }
kez::DayCounter InflationSwap::DayCounter() { return m_fixedLegDayCount; }
Date InflationSwap::StartDate() { return m_effectiveDate; }
Date InflationSwap::EndDate() { return m_terminationDate; }
Period InflationSwap::Tenor() { return m_tenor; }
std::string InflationSwap::Label() { return Identifier(); }
Date InflationSwap::FixingDate() { throw "Not implementing there"; }

double InflationSwap::InflationNPV(InflationCurvePtr, YieldCurvePtr) { throw "Not working here"; }
double InflationSwap::InflationFairRate(InflationCurvePtr, YieldCurvePtr) { throw "Not working here"; }

// The caller passes its own name so that the error points there. With both curves empty, the index
// curve is the one reported.
void InflationSwap::RequireCurves(const InflationCurvePtr& indexCurve, const YieldCurvePtr& discountCurve,
                                  const char* function) {
    if (!indexCurve) KEZ_FAIL_IN(function, "The index curve is empty");
    if (!discountCurve) KEZ_FAIL_IN(function, "The discount curve is empty");
}

} // namespace kez
