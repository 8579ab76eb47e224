/*
 * Builds a CrossCurrencySpreadCurve from texts and curve handles, then answers discount factors,
 * zero rates and spreads from it. The calibrating constructors check their inputs, turn each end
 * date or pillar into one instrument of a CalibrationSet, and hand that set to the new curve with
 * the estimation or discount curves its kind of quote needs. The two adopting constructors take an
 * existing curve through adopt instead. Overloads taking wrapper objects only convert them to
 * handles and delegate, so all checking sits in the handle forms. Queries share m_curve, a plain
 * pointer that m_keeper keeps alive, and count from m_referenceDate, which every path must
 * therefore set.
 */
#include "curves/MXccyBasisCurve.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "kez/curves/CrossCurrencySpreadCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "BindingHelpers.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/CurveCalibrationSwaps.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"

namespace kez {

using bindinghelpers::HandleTypeError;

namespace {

// The keeper of a curve argument given by handle: shared with its other holders, so the basis
// curve keeps it alive.
boost::shared_ptr<YieldCurve> xccyCheckedCurve(void* handle, const char* name) {
    // Null is tested before the type so that a missing curve raises an error naming the argument,
    // apart from the error for a wrong type.
    if (handle == nullptr)
        throw std::invalid_argument(std::string("MXccyBasisCurve: ") + name + " must be non-null");
    // A void* carries no type of its own, so the recorded type is checked before the handle is
    // read as a YieldCurve. Without this test a handle of some other class would be reinterpreted
    // as a curve.
    if (!recordedAs(handle, typeid(YieldCurve)))
        throw HandleTypeError(__FILE__, __LINE__, "`anonymous-namespace'::xccyCheckedCurve",
                              std::string("MXccyBasisCurve: ") + name +
                                  " type error (expect kez::YieldCurve, pass getHandler())");
    return curveFromHandle(handle, "MXccyBasisCurve::MXccyBasisCurve", false);
}

// A null wrapper becomes a null handle, which leaves it to xccyCheckedCurve to raise with the
// argument's name. The void* result also makes the delegating constructors pick the handle
// overloads rather than themselves.
void* xccyHandleOf(MYieldCurve* curve) { return curve == nullptr ? nullptr : curve->getHandler(); }

Date xccyDateOf(const std::string& text) { return Date(text); }

// None is passed to the parser as an empty text, because building a std::string from a null
// pointer is undefined.
std::vector<Date> xccyDatesOf(const char* text) {
    std::vector<Date> dates;
    StaticParse::parseVecDate(dates, text == nullptr ? "" : text);
    return dates;
}

// Rejects NaN and infinite entries before they can reach the solver as quotes. The error gives the
// zero-based position, so an infinite second spread is reported as basisSpreads[1].
std::vector<double> xccyNumbersOf(const char* text, const char* name) {
    std::vector<double> values;
    StaticParse::parseVecDouble(values, text == nullptr ? "" : text);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            throw std::invalid_argument(std::string("MXccyBasisCurve: ") + name + "[" + std::to_string(i) +
                                        "] is not a finite number");
    return values;
}

void xccyRequirePositiveSpot(double fxSpot) {
    // The negated comparison also catches NaN, for which every comparison is false. The finiteness
    // test is still needed for infinity, which is above 0 and would turn into an FX rate of 0 in
    // the swap form.
    if (!(fxSpot > 0.0) || !std::isfinite(fxSpot))
        throw std::invalid_argument("MXccyBasisCurve: fxSpot must be positive");
}

// The single quote fills all six points arguments, so the instrument carries no difference between
// them, and spotDate fills two date arguments in a row. With a scaleFactor of 10000, points of 25
// stand for 0.0025 in the rate.
CalibrationInstrumentPtr makeXccyForwardPoint(const Date& referenceDate, const Date& spotDate, const Date& endDate,
                                              double points, double scaleFactor, const std::string& label) {
    return boost::make_shared<FXForwardPoint>(referenceDate, spotDate, spotDate, endDate, points, points, points,
                                              points, points, points, scaleFactor, true, label);
}

// Looks at the last letter only: "3M" and "1y" pass, while "SN" and the empty text do not. The
// empty test must come first, since back() on an empty string is undefined.
bool xccyIsTenorText(const std::string& label) {
    if (label.empty()) return false;
    switch (label.back()) {
    case 'd': case 'D': case 'w': case 'W': case 'm': case 'M': case 'y': case 'Y': return true;
    default: return false;
    }
}

} // namespace

std::string xccyTenorLabel(const Date& start, const Date& end) {
    const long days = static_cast<long>(end.SerialNumber()) - static_cast<long>(start.SerialNumber());
    const long months = std::lround(static_cast<double>(days) * 12.0 / 365.25);
    if (months > 0) return months % 12 == 0 ? std::to_string(months / 12) + "Y" : std::to_string(months) + "M";
    return std::to_string(days > 1 ? days : 1) + "D";
}

MXccyBasisCurve::MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                                 const char* basisSpreads, void* baseEstCurve, void* termEstCurve,
                                 void* termDiscountCurve, void* underlyingCurve, double fxSpot,
                                 int interpolatedVariable, int interpolationMethod, bool useGlobalSolver) {
    // The curves are checked in argument order before any text is parsed, so with several bad
    // inputs the first bad curve is the one reported.
    const auto baseEstimation = xccyCheckedCurve(baseEstCurve, "baseEstCurve");
    const auto termEstimation = xccyCheckedCurve(termEstCurve, "termEstCurve");
    const auto termDiscount = xccyCheckedCurve(termDiscountCurve, "termDiscountCurve");
    const auto underlying = xccyCheckedCurve(underlyingCurve, "underlyingCurve");
    const Date reference = xccyDateOf(referenceDate), spot = xccyDateOf(spotDate);
    const std::vector<Date> ends = xccyDatesOf(endDates);
    const std::vector<double> spreads = xccyNumbersOf(basisSpreads, "basisSpreads");
    // Dates and spreads are paired by position, so the lists must have equal length; the loop
    // below indexes both with one counter and relies on this.
    if (ends.empty() || ends.size() != spreads.size())
        throw std::invalid_argument("MXccyBasisCurve: endDates/basisSpreads size mismatch or empty");
    xccyRequirePositiveSpot(fxSpot);
    // The division comes after the spot check, which rules out dividing by zero. A fxSpot of 8
    // gives 0.125, and the same rate goes into each swap and into the curve, keeping the two
    // consistent.
    const double fxRate = 1.0 / fxSpot;
    auto set = boost::make_shared<CalibrationSet>();
    for (std::size_t i = 0; i < ends.size(); ++i) set->add(makeXccyCalibrationSwap(spot, ends[i], spreads[i], fxRate));
    // An empty pointer marks a curve this kind of quote does not supply: here the slot between the
    // base and term estimation curves, which the forward-point forms fill with the base discount
    // curve.
    const YieldCurvePtr none;
    m_keeper = keepCurve(new CrossCurrencySpreadCurve(reference, set, underlying, interpolatedVariable,
                                                      interpolationMethod, useGlobalSolver, 0, baseEstimation, none,
                                                      termEstimation, termDiscount, fxRate));
    // The cast needs no run-time check because the object was created as this type just above.
    // m_curve does not own it and stays valid only as long as m_keeper holds it.
    m_curve = static_cast<CrossCurrencySpreadCurve*>(m_keeper.get());
    m_underlying = underlying;
    m_referenceDate = reference;
    m_referenceDateText = referenceDate;
    m_spotDateText = spotDate;
    // The spot is stored as given, not as the inverse used in the curve, so GetFXSpot returns the
    // caller's number.
    m_fxSpot = fxSpot;
}

MXccyBasisCurve::MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                                 const char* basisSpreads, MYieldCurve* baseEstCurve, MYieldCurve* termEstCurve,
                                 MYieldCurve* termDiscountCurve, MYieldCurve* underlyingCurve, double fxSpot,
                                 int interpolatedVariable, int interpolationMethod, bool useGlobalSolver)
    : MXccyBasisCurve(referenceDate, spotDate, endDates, basisSpreads, xccyHandleOf(baseEstCurve),
                      xccyHandleOf(termEstCurve), xccyHandleOf(termDiscountCurve), xccyHandleOf(underlyingCurve),
                      fxSpot, interpolatedVariable, interpolationMethod, useGlobalSolver) {}

MXccyBasisCurve::MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                                 const char* forwardPoints, void* baseDiscountCurve, void* underlyingCurve,
                                 double fxSpot, double scaleFactor, int interpolatedVariable, int interpolationMethod,
                                 bool useGlobalSolver) {
    const auto baseDiscount = xccyCheckedCurve(baseDiscountCurve, "baseDiscountCurve");
    const auto underlying = xccyCheckedCurve(underlyingCurve, "underlyingCurve");
    const Date reference = xccyDateOf(referenceDate), spot = xccyDateOf(spotDate);
    const std::vector<Date> ends = xccyDatesOf(endDates);
    const std::vector<double> points = xccyNumbersOf(forwardPoints, "forwardPoints");
    if (ends.empty() || ends.size() != points.size())
        throw std::invalid_argument("MXccyBasisCurve: endDates/forwardPoints size mismatch or empty");
    xccyRequirePositiveSpot(fxSpot);
    // Points are quoted in units of 1 / scaleFactor, so zero, negative, NaN and infinite factors
    // are refused. Unlike the form that reads a forward-points curve, this one has no default for
    // 0.
    if (!(scaleFactor > 0.0) || !std::isfinite(scaleFactor))
        throw std::invalid_argument("MXccyBasisCurve: scaleFactor must be positive");
    auto set = boost::make_shared<CalibrationSet>();
    // Every instrument starts at the spot date, and its label is derived from the distance between
    // spot and end date because the caller gives no tenor texts.
    for (std::size_t i = 0; i < ends.size(); ++i)
        set->add(makeXccyForwardPoint(reference, spot, ends[i], points[i], scaleFactor, xccyTenorLabel(spot, ends[i])));
    const YieldCurvePtr none;
    // The FX value passed last is fxSpot itself, whereas the swap form passes its inverse. Only
    // the base discount curve is supplied; both estimation slots and the term discount slot stay
    // empty.
    m_keeper = keepCurve(new CrossCurrencySpreadCurve(reference, set, underlying, interpolatedVariable,
                                                      interpolationMethod, useGlobalSolver, 0, none, baseDiscount,
                                                      none, none, fxSpot));
    m_curve = static_cast<CrossCurrencySpreadCurve*>(m_keeper.get());
    m_underlying = underlying;
    m_referenceDate = reference;
    m_referenceDateText = referenceDate;
    m_spotDateText = spotDate;
    m_fxSpot = fxSpot;
}

MXccyBasisCurve::MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                                 const char* forwardPoints, MYieldCurve* baseDiscountCurve,
                                 MYieldCurve* underlyingCurve, double fxSpot, double scaleFactor,
                                 int interpolatedVariable, int interpolationMethod, bool useGlobalSolver)
    : MXccyBasisCurve(referenceDate, spotDate, endDates, forwardPoints, xccyHandleOf(baseDiscountCurve),
                      xccyHandleOf(underlyingCurve), fxSpot, scaleFactor, interpolatedVariable, interpolationMethod,
                      useGlobalSolver) {}

MXccyBasisCurve::MXccyBasisCurve(void* fxForwardPointsCurve, void* baseDiscountCurve, void* underlyingCurve,
                                 int interpolatedVariable, int interpolationMethod, bool useGlobalSolver) {
    if (fxForwardPointsCurve == nullptr)
        throw std::invalid_argument("MXccyBasisCurve: fxForwardPointsCurve must be non-null");
    // This handle must be recorded as FXForwardPointsCurve; a yield-curve handle is refused here,
    // before pointsFromHandle reads it.
    if (!recordedAs(fxForwardPointsCurve, typeid(FXForwardPointsCurve)))
        throw HandleTypeError(__FILE__, __LINE__, "MXccyBasisCurve::MXccyBasisCurve",
                              "MXccyBasisCurve: fxForwardPointsCurve type error (expect kez::FXForwardPointsCurve, "
                              "pass getHandler())");
    const auto pointsCurve = pointsFromHandle(fxForwardPointsCurve, "MXccyBasisCurve::MXccyBasisCurve", false);
    const auto baseDiscount = xccyCheckedCurve(baseDiscountCurve, "baseDiscountCurve");
    const auto underlying = xccyCheckedCurve(underlyingCurve, "underlyingCurve");
    const FXForwardPointsCurve& fp = *pointsCurve;
    const Date reference = fp.m_referenceDate, spot = fp.m_spotDate;
    // A scale factor that is not above 0 counts as 1, so the points are then taken as plain rate
    // differences.
    const double scale = fp.m_scaleFactor > 0.0 ? fp.m_scaleFactor : 1.0;
    const double mid = fp.GetSpot("MID");
    // The calendar is dereferenced in the loop below, so its absence must raise first.
    if (!fp.m_calendar) throw std::invalid_argument("MXccyBasisCurve: FXFP curve has no Calendar");
    if (fp.m_tenors.empty()) throw std::invalid_argument("MXccyBasisCurve: FXFP curve has no tenors");
    xccyRequirePositiveSpot(mid);
    auto set = boost::make_shared<CalibrationSet>();
    for (std::size_t i = 0; i < fp.m_tenors.size(); ++i) {
        // The pillar date is worked out again from the tenor on the curve's own calendar, counted
        // from the reference date and not from spot.
        const Date valueDate = fp.m_calendar->ValueDate(reference, fp.m_tenors[i], "", true);
        // Pillars on or before spot are dropped, since each instrument runs from spot to its value
        // date and would otherwise have no positive length.
        if (!(valueDate > spot)) continue;
        const double points = fp.FXForwardPoints(valueDate, "MID");
        // The labels may be fewer than the tenors, so the index is tested before use; a missing or
        // empty label falls back to the tenor's own text.
        std::string label = i < fp.m_labels.size() && !fp.m_labels[i].empty() ? fp.m_labels[i] : fp.m_tenors[i].text();
        // A label that does not end in a tenor unit is replaced by one computed from the dates:
        // "SN" with a value date one day after spot becomes "1D".
        if (!xccyIsTenorText(label)) label = xccyTenorLabel(spot, valueDate);
        set->add(makeXccyForwardPoint(reference, spot, valueDate, points, scale, label));
    }
    // The tenor list can be non-empty and still leave nothing to calibrate to, when every pillar
    // was skipped above.
    if (set->InstrumentCount() == 0)
        throw std::invalid_argument("MXccyBasisCurve: FXFP curve has no pillar dates after spot date");
    const YieldCurvePtr none;
    m_keeper = keepCurve(new CrossCurrencySpreadCurve(reference, set, underlying, interpolatedVariable,
                                                      interpolationMethod, useGlobalSolver, 0, none, baseDiscount,
                                                      none, none, mid));
    m_curve = static_cast<CrossCurrencySpreadCurve*>(m_keeper.get());
    m_underlying = underlying;
    m_referenceDate = reference;
    // No date texts were passed in, so they are written from the curve's dates with slashes; the
    // forms taking texts keep the caller's spelling unchanged.
    m_referenceDateText = reference.Format("YYYY/MM/DD");
    m_spotDateText = spot.Format("YYYY/MM/DD");
    m_fxSpot = mid;
}

MXccyBasisCurve::MXccyBasisCurve(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* baseDiscountCurve,
                                 MYieldCurve* underlyingCurve, int interpolatedVariable, int interpolationMethod,
                                 bool useGlobalSolver)
    : MXccyBasisCurve(fxForwardPointsCurve == nullptr ? nullptr : fxForwardPointsCurve->getHandler(),
                      xccyHandleOf(baseDiscountCurve), xccyHandleOf(underlyingCurve), interpolatedVariable,
                      interpolationMethod, useGlobalSolver) {}

// The handle is recorded under the base type YieldCurve, so passing this check does not yet prove
// a basis curve; adopt makes that second test.
MXccyBasisCurve::MXccyBasisCurve(void* curve) {
    if (curve == nullptr) throw std::invalid_argument("MXccyBasisCurve: curve must be non-null");
    if (!recordedAs(curve, typeid(YieldCurve)))
        throw HandleTypeError(__FILE__, __LINE__, "MXccyBasisCurve::MXccyBasisCurve",
                              "MXccyBasisCurve: curve type error (expect kez::YieldCurve of a "
                              "kez::CrossCurrencySpreadCurve, pass getHandler())");
    adopt(curveFromHandle(curve, "MXccyBasisCurve::MXccyBasisCurve (curve)", false), "MXccyBasisCurve::MXccyBasisCurve");
}

MXccyBasisCurve::MXccyBasisCurve(const YieldCurveSharedPtr& curve) {
    if (curve.empty()) throw std::invalid_argument("MXccyBasisCurve: curve must be non-null");
    adopt(keepCurve(curve.get()), "MXccyBasisCurve::MXccyBasisCurve");
}

// Every check comes before the first assignment, and dynamic_cast refuses a yield curve of another
// class. Only the keeper, the typed pointer and the reference date are set. The underlying curve,
// the date texts and the spot keep their initial values, so on an adopted curve Spread raises and
// GetFXSpot returns 0.
void MXccyBasisCurve::adopt(const boost::shared_ptr<YieldCurve>& keeper, const char* where) {
    auto* basis = dynamic_cast<CrossCurrencySpreadCurve*>(keeper.get());
    if (basis == nullptr)
        throw HandleTypeError(__FILE__, __LINE__, where,
                              "MXccyBasisCurve: curve type error (expect kez::CrossCurrencySpreadCurve)");
    m_keeper = keeper;
    m_curve = basis;
    // Queries count from the curve's own reference date: an adopted curve comes without a date text.
    m_referenceDate = basis->m_referenceDate;
}

double MXccyBasisCurve::DiscountFactor(const std::string& date) {
    if (m_curve == nullptr) throw std::runtime_error("MXccyBasisCurve: null instance");
    return m_curve->DiscountFactor(m_referenceDate, Date(date));
}

// Discounts between the two given dates, without using m_referenceDate.
double MXccyBasisCurve::DiscountFactor2(const std::string& date1, const std::string& date2) {
    if (m_curve == nullptr) throw std::runtime_error("MXccyBasisCurve: null instance");
    return m_curve->DiscountFactor(Date(date1), Date(date2));
}

// With a day counter of 0 or above the curve computes the rate itself. A negative one selects
// Act/Act ISDA and derives the continuous rate from the discount factor since m_referenceDate: a
// factor of 0.97 over 2 years gives -ln(0.97) / 2, about 0.0152.
double MXccyBasisCurve::zeroRateOn(const YieldCurve& curve, const Date& date, int dayCounter) const {
    if (dayCounter >= 0) return curve.ZeroRate(date, DayCounter(dayCounter), true, Continuous);
    const DayCounter actAct(DayCounter::ActActISDA);
    const double t = actAct.YearFraction(m_referenceDate, date, Date(), NoFrequency);
    // At the reference date the rate over no time is the curve's own short-end answer.
    if (t == 0.0) return curve.ZeroRate(date, actAct, true, Continuous);
    return -std::log(curve.DiscountFactor(m_referenceDate, date)) / t;
}

double MXccyBasisCurve::ZeroRate(const std::string& date, int dayCounter) {
    if (m_curve == nullptr) throw std::runtime_error("MXccyBasisCurve: null instance");
    return zeroRateOn(*m_curve, Date(date), dayCounter);
}

// Both rates go through zeroRateOn with the same date and day counter. With the default day
// counter the two discount factors are also measured from this object's reference date and divided
// by the same time, even if the underlying curve has another reference date.
double MXccyBasisCurve::Spread(const std::string& date, int dayCounter) {
    if (m_curve == nullptr || !m_underlying) throw std::runtime_error("MXccyBasisCurve: null instance or underlying");
    const Date d(date);
    return zeroRateOn(*m_curve, d, dayCounter) - zeroRateOn(*m_underlying, d, dayCounter);
}

double MXccyBasisCurve::GetFXSpot() { return m_fxSpot; }

const char* MXccyBasisCurve::GetRefDate() { return bindinghelpers::text2k(m_referenceDateText); }

const char* MXccyBasisCurve::GetSpotDate() { return bindinghelpers::text2k(m_spotDateText); }

void* MXccyBasisCurve::getHandler() { return handOutCurve(m_keeper); }

MXccyBasisCurve* MXccyBasisCurve::getInstance() { return this; }

} // namespace kez
