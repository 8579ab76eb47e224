/*
 * Builds the leg of a currency swap that Python holds, turning handles, texts and integer codes
 * into the typed arguments of a CurrencySwapLeg. Small helpers in the unnamed namespaces do the
 * conversions and attach the argument's name to the labels used in errors. Each constructor
 * records principalExchange, resolves its curves, calendars and fixings into locals, and only then
 * creates the leg in m_instance, so a failed conversion leaves no leg behind. The views read that
 * leg and turn its columns into JSON text. getHandler hands out the leg's address through
 * m_registration, which the destructor resets before the leg is destroyed.
 */
#include "swaps/MCurrencySwapLeg.hpp"

#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/swaps/CurrencySwapLeg.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "curves/MFXCurves.hpp"
#include "swaps/LegViews.hpp"

namespace kez {

namespace {

const char* const kCurrencySwapLegConstructor = "MCurrencySwapLeg::MCurrencySwapLeg";

// Gives one label form for handle errors: where("discountCurve") yields
// "MCurrencySwapLeg::MCurrencySwapLeg (discountCurve)".
std::string where(const char* argument) { return std::string(kCurrencySwapLegConstructor) + " (" + argument + ")"; }

// The label is a temporary string whose c_str() stays valid until the full expression ends, so it
// covers the call to curveOf but must not be kept beyond it. The calendar helpers below rely on
// the same lifetime.
YieldCurve curve(void* handle, const char* argument) { return legviews::curveOf(handle, where(argument).c_str()); }

Calendar calendar(void* handle, const char* argument) { return arguments::calendarOf(handle, where(argument).c_str()); }

// For the forms where a calendar may be left out: it goes through calendarOrEmpty, where
// calendar() above goes through calendarOf. The distinct name also lets constructors with a
// parameter called calendar reach it, since that parameter hides the function calendar().
Calendar swapLegCalendarOrDefault(void* handle, const char* argument) {
    return arguments::calendarOrEmpty(handle, where(argument).c_str());
}

RateConvention convention(void* handle) {
    // The registry is asked before the handle is used as a convention, so a handle recorded under
    // another type stops here with a message naming the expected type.
    if (!recordedAs(handle, typeid(RateConvention)))
        KEZ_FAIL_IN(kCurrencySwapLegConstructor, "MCurrencySwapLeg: convention type error! Expected RateConvention*");
    return legviews::conventionOf(handle, "MCurrencySwapLeg::MCurrencySwapLeg (convention)");
}

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here. The leg therefore cannot tell a null convention name from an empty one.
std::string name(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The text passes through legviews::required before Date parses it, with a label naming the
// argument, such as "MCurrencySwapLeg::MCurrencySwapLeg: startDate".
Date swapLegDate(const char* text, const char* argument) {
    return Date(legviews::required(text, (std::string(kCurrencySwapLegConstructor) + ": " + argument).c_str()));
}

// Used by the two floating forms that spell out their terms; the convention forms take no index
// tenor.
Period tenor(const char* text) {
    return Period(std::string(legviews::required(text, "MCurrencySwapLeg::MCurrencySwapLeg: indexTenor")));
}

// These three helpers take Python's integers as the library's own numeric codes, with no mapping
// table between them. Renumbering an enumerator in the library would therefore change the meaning
// of existing Python calls.
DayCounter counter(int code) { return DayCounter(static_cast<std::int32_t>(code)); }
DateAdjusterRule rule(int code) { return static_cast<DateAdjusterRule>(code); }
Frequency frequencyOf(int code) { return static_cast<Frequency>(code); }

// Descriptions and built floating legs: two JSON arrays of dates and rates, or with no dates a
// JSON object of date-rate pairs.
std::map<Date, double> termFixings(const char* dates, const char* rates) {
    // The null test must come before dates[0] is read. Dates ["2025-01-02"] with rates [0.021]
    // take the paired branch, while dates "" with rates {"2025-01-02": 0.021} fall through to the
    // map, where the rates text carries both dates and values.
    if (dates != nullptr && dates[0] != '\0')
        return legviews::pairedFixings(dates, rates, "MCurrencySwapLeg::MCurrencySwapLeg: fixingDates");
    return legviews::fixingMap(rates, "MCurrencySwapLeg::MCurrencySwapLeg (fixingRates)");
}

// The arguments both floating forms read, in the order they are checked.
struct FloatingInputs {
    std::map<Date, double> fixings;
    Calendar payment;
    Calendar fixing;
    YieldCurve estimation;
    YieldCurve discount;
};

FloatingInputs floatingInputs(const char* fixingDates, const char* fixingRates, void* paymentCalendar,
                              void* fixingCalendar, void* estimationCurve, void* discountCurve) {
    // Braced initialisers are evaluated left to right, unlike the arguments of an ordinary call,
    // and this is what fixes the order of the checks. If paymentCalendar and discountCurve are
    // both bad, the calendar is the one reported. Members and initialisers must be reordered
    // together.
    return FloatingInputs{termFixings(fixingDates, fixingRates), calendar(paymentCalendar, "paymentCalendar"),
                          calendar(fixingCalendar, "fixingCalendar"), curve(estimationCurve, "estimationCurve"),
                          curve(discountCurve, "discountCurve")};
}

// Convention forms go straight to the paired reading, whatever the dates text holds. Unlike
// termFixings, there is no switch to a JSON object of date-rate pairs when the dates are empty.
std::map<Date, double> conventionFixings(const char* dates, const char* rates) {
    return legviews::pairedFixings(dates, rates, "MCurrencySwapLeg::MCurrencySwapLeg: fixingDates");
}

// The collateral curve is shared, so that it lives as long as the leg and the swaps built from it.
boost::shared_ptr<FXForwardPointsCurve> collateral(void* handle) {
    return pointsFromHandle(handle, where("collateralCurve").c_str(), true);
}

// Overload for callers holding the Python wrapper instead of a raw handle. A null wrapper means no
// collateral curve and gives an empty pointer, but a wrapper that holds no curve is an error.
// Otherwise the returned shared_ptr adds an owner, so the curve outlives the wrapper if the leg
// still needs it.
boost::shared_ptr<FXForwardPointsCurve> collateral(MFXForwardPointsCurve* curve) {
    if (curve == nullptr) return {};
    if (!curve->keeper()) throw std::invalid_argument("CollateralFxForwardPointsCurve resolved to null pointer");
    return curve->keeper();
}

} // namespace

// ---------------------------------------------------------------- fixed

MCurrencySwapLeg::MCurrencySwapLeg(double coupon, const char* conventionName, void* discountCurve, void* calendar,
                                   int frequency, bool principalExchange) {
    // principalExchange() answers from this copy and does not ask the leg. A constructor that
    // omitted the assignment would report the member's default, true, whatever the caller passed.
    m_principalExchange = principalExchange;
    // Handles are resolved in separate statements because the order of evaluation inside the
    // constructor call below is unspecified. Here a bad discountCurve is reported before a bad
    // calendar.
    const YieldCurve discount = curve(discountCurve, "discountCurve");
    const Calendar payment = swapLegCalendarOrDefault(calendar, "calendar");
    // The frequency goes on as a plain int, not through frequencyOf, because -1 is a legal value
    // here and stands for the convention's own frequency.
    m_instance.reset(
        new CurrencySwapLeg(coupon, name(conventionName), discount, payment, frequency, principalExchange));
}

MCurrencySwapLeg::MCurrencySwapLeg(double coupon, void* rateConvention, void* discountCurve, void* calendar,
                                   int frequency, bool principalExchange) {
    m_principalExchange = principalExchange;
    // The convention is checked first, so a wrong convention handle is reported ahead of a wrong
    // curve or calendar. The parameter is called rateConvention because the name convention would
    // hide this helper.
    const RateConvention c = convention(rateConvention);
    const YieldCurve discount = curve(discountCurve, "discountCurve");
    const Calendar payment = swapLegCalendarOrDefault(calendar, "calendar");
    m_instance.reset(new CurrencySwapLeg(coupon, c, discount, payment, frequency, principalExchange));
}

MCurrencySwapLeg::MCurrencySwapLeg(double coupon, void* discountCurve, void* paymentCalendar, int paymentFrequency,
                                   int paymentDateRule, int paymentDayCount, int resetFrequency, int resetDateRule,
                                   int resetDayCount, bool principalExchange) {
    m_principalExchange = principalExchange;
    const YieldCurve discount = curve(discountCurve, "discountCurve");
    // This form uses calendar() and not the calendarOrEmpty route of the two forms above. The
    // parameter is named paymentCalendar so that it does not hide the function, while the error
    // label keeps the name calendar that the header declares.
    const Calendar payment = calendar(paymentCalendar, "calendar");
    m_instance.reset(new CurrencySwapLeg(coupon, discount, payment, frequencyOf(paymentFrequency),
                                         rule(paymentDateRule), counter(paymentDayCount), frequencyOf(resetFrequency),
                                         rule(resetDateRule), counter(resetDayCount), principalExchange));
}

MCurrencySwapLeg::MCurrencySwapLeg(const char* referenceDate, const char* startDate, const char* maturityDate,
                                   const char* rollDate, int direction, double notional, double coupon,
                                   void* estimationCurve, void* discountCurve, void* paymentCalendar,
                                   int paymentFrequency, int paymentDateRule, int paymentDayCount, int resetFrequency,
                                   int resetDateRule, int resetDayCount, bool principalExchange) {
    m_principalExchange = principalExchange;
    const YieldCurve estimation = curve(estimationCurve, "estimationCurve");
    const YieldCurve discount = curve(discountCurve, "discountCurve");
    const Calendar payment = calendar(paymentCalendar, "calendar");
    // The dates are converted only after the curves and the calendar have been accepted. The
    // single principalExchange fills the last two arguments, so the start and end exchanges are
    // switched together: true gives both, false neither.
    m_instance.reset(new CurrencySwapLeg(swapLegDate(referenceDate, "referenceDate"),
                                         swapLegDate(startDate, "startDate"), swapLegDate(maturityDate, "maturityDate"),
                                         swapLegDate(rollDate, "rollDate"), direction, notional, coupon, estimation,
                                         discount, payment, frequencyOf(paymentFrequency), rule(paymentDateRule),
                                         counter(paymentDayCount), frequencyOf(resetFrequency), rule(resetDateRule),
                                         counter(resetDayCount), principalExchange, principalExchange));
}

// ---------------------------------------------------------------- floating

MCurrencySwapLeg::MCurrencySwapLeg(double margin, int paymentFrequency, int paymentDateRule, int paymentDayCount,
                                   void* paymentCalendar, int resetFrequency, int resetDateRule, int resetDayCount,
                                   int fixingFrequency, const char* indexTenor, int fixingDateRule,
                                   void* estimationCurve, void* discountCurve, void* fixingCalendar, bool fixInAdvance,
                                   int fixDaysBackward, int fixingMethod, const char* fixingDates,
                                   const char* fixingRates, bool principalExchange) {
    m_principalExchange = principalExchange;
    const FloatingInputs in = floatingInputs(fixingDates, fixingRates, paymentCalendar, fixingCalendar,
                                             estimationCurve, discountCurve);
    // This form has no collateral argument, so it passes an empty points curve. Here
    // principalExchange stands before the averaging method and the fixings, whereas the dated form
    // below passes it last and twice; the two argument lists cannot be copied from one to the
    // other.
    m_instance.reset(new CurrencySwapLeg(
        margin, frequencyOf(paymentFrequency), rule(paymentDateRule), counter(paymentDayCount), in.payment,
        frequencyOf(resetFrequency), rule(resetDateRule), counter(resetDayCount), frequencyOf(fixingFrequency),
        tenor(indexTenor), rule(fixingDateRule), in.estimation, in.discount, in.fixing, fixInAdvance, fixDaysBackward,
        principalExchange, static_cast<AveragingMethod>(fixingMethod), in.fixings,
        boost::shared_ptr<FXForwardPointsCurve>(), true, 0));
}

MCurrencySwapLeg::MCurrencySwapLeg(const char* referenceDate, const char* startDate, const char* maturityDate,
                                   const char* rollDate, int direction, double notional, double margin,
                                   int paymentFrequency, int paymentDateRule, int paymentDayCount,
                                   void* paymentCalendar, int resetFrequency, int resetDateRule, int resetDayCount,
                                   int fixingFrequency, const char* indexTenor, int fixingDateRule,
                                   void* estimationCurve, void* discountCurve, void* fixingCalendar, bool fixInAdvance,
                                   int fixDaysBackward, int fixingMethod, const char* fixingDates,
                                   const char* fixingRates, bool principalExchange) {
    m_principalExchange = principalExchange;
    // Fixings, calendars and curves are checked here, ahead of the four dates and the index tenor,
    // which are converted in the call below.
    const FloatingInputs in = floatingInputs(fixingDates, fixingRates, paymentCalendar, fixingCalendar,
                                             estimationCurve, discountCurve);
    m_instance.reset(new CurrencySwapLeg(
        swapLegDate(referenceDate, "referenceDate"), swapLegDate(startDate, "startDate"),
        swapLegDate(maturityDate, "maturityDate"), swapLegDate(rollDate, "rollDate"), direction, notional, margin,
        frequencyOf(paymentFrequency), rule(paymentDateRule), counter(paymentDayCount), in.payment,
        frequencyOf(resetFrequency), rule(resetDateRule), counter(resetDayCount), frequencyOf(fixingFrequency),
        tenor(indexTenor), rule(fixingDateRule), in.estimation, in.discount, in.fixing, fixInAdvance, fixDaysBackward,
        static_cast<AveragingMethod>(fixingMethod), in.fixings, principalExchange, principalExchange));
}

namespace {

struct ConventionLegInputs {
    YieldCurve estimation;
    YieldCurve discount;
    Calendar fixing;
    // Ends as a copy of the fixing calendar when the caller gives no payment calendar.
    Calendar payment;
    std::map<Date, double> fixings;
};

ConventionLegInputs conventionLegInputs(void* estimationCurve, void* discountCurve, void* fixingCalendar,
                                        void* paymentCalendar, const char* fixingDates, const char* fixingRates) {
    // The braces again fix the order of checks: estimation curve, discount curve, fixing calendar,
    // fixings. The payment calendar starts as an empty placeholder because its default depends on
    // the fixing calendar, which has to be resolved first.
    ConventionLegInputs in{curve(estimationCurve, "estimationCurve"), curve(discountCurve, "discountCurve"),
                           swapLegCalendarOrDefault(fixingCalendar, "fixingCalendar"), Calendar(),
                           conventionFixings(fixingDates, fixingRates)};
    // A null payment calendar copies whatever the fixing calendar resolved to, so setting only
    // fixingCalendar governs both uses. A payment calendar that is given goes through calendar(),
    // and being resolved last, its error appears only once the other inputs have passed.
    in.payment = paymentCalendar == nullptr ? Calendar(in.fixing) : calendar(paymentCalendar, "paymentCalendar");
    return in;
}

} // namespace

MCurrencySwapLeg::MCurrencySwapLeg(const char* conventionName, void* estimationCurve, void* discountCurve,
                                   void* fixingCalendar, const char* fixingDates, const char* fixingRates,
                                   int frequency, double spread, bool principalExchange, void* collateralCurve,
                                   bool secondFlag, void* paymentCalendar) {
    m_principalExchange = principalExchange;
    const ConventionLegInputs in =
        conventionLegInputs(estimationCurve, discountCurve, fixingCalendar, paymentCalendar, fixingDates, fixingRates);
    // The static type of collateralCurve picks the collateral overload: a void* is looked up as a
    // handle, while the twin constructor below takes the curve from its wrapper. The twins are
    // otherwise the same, so a change to one belongs in the other too.
    const boost::shared_ptr<FXForwardPointsCurve> points = collateral(collateralCurve);
    m_instance.reset(new CurrencySwapLeg(name(conventionName), in.estimation, in.discount, in.fixing, in.fixings,
                                         frequency, spread, principalExchange, points, secondFlag, in.payment));
}

MCurrencySwapLeg::MCurrencySwapLeg(const char* conventionName, void* estimationCurve, void* discountCurve,
                                   void* fixingCalendar, const char* fixingDates, const char* fixingRates,
                                   int frequency, double spread, bool principalExchange,
                                   MFXForwardPointsCurve* collateralCurve, bool secondFlag, void* paymentCalendar) {
    m_principalExchange = principalExchange;
    const ConventionLegInputs in =
        conventionLegInputs(estimationCurve, discountCurve, fixingCalendar, paymentCalendar, fixingDates, fixingRates);
    // Throws std::invalid_argument when the wrapper holds no curve, before any leg is created.
    const boost::shared_ptr<FXForwardPointsCurve> points = collateral(collateralCurve);
    m_instance.reset(new CurrencySwapLeg(name(conventionName), in.estimation, in.discount, in.fixing, in.fixings,
                                         frequency, spread, principalExchange, points, secondFlag, in.payment));
}

MCurrencySwapLeg::MCurrencySwapLeg(void* rateConvention, void* estimationCurve, void* discountCurve,
                                   void* fixingCalendar, const char* fixingDates, const char* fixingRates,
                                   int frequency, double spread, bool principalExchange, void* collateralCurve,
                                   bool secondFlag, void* paymentCalendar) {
    m_principalExchange = principalExchange;
    // From here on this form matches the named one, with the resolved convention in place of the
    // text. The order of checks is convention, curves, fixing calendar, fixings, payment calendar,
    // collateral.
    const RateConvention c = convention(rateConvention);
    const ConventionLegInputs in =
        conventionLegInputs(estimationCurve, discountCurve, fixingCalendar, paymentCalendar, fixingDates, fixingRates);
    const boost::shared_ptr<FXForwardPointsCurve> points = collateral(collateralCurve);
    m_instance.reset(new CurrencySwapLeg(c, in.estimation, in.discount, in.fixing, in.fixings, frequency, spread,
                                         principalExchange, points, secondFlag, in.payment));
}

MCurrencySwapLeg::MCurrencySwapLeg(void* rateConvention, void* estimationCurve, void* discountCurve,
                                   void* fixingCalendar, const char* fixingDates, const char* fixingRates,
                                   int frequency, double spread, bool principalExchange,
                                   MFXForwardPointsCurve* collateralCurve, bool secondFlag, void* paymentCalendar) {
    m_principalExchange = principalExchange;
    const RateConvention c = convention(rateConvention);
    const ConventionLegInputs in =
        conventionLegInputs(estimationCurve, discountCurve, fixingCalendar, paymentCalendar, fixingDates, fixingRates);
    // The local shared_ptr keeps the curve alive while the leg is being built.
    const boost::shared_ptr<FXForwardPointsCurve> points = collateral(collateralCurve);
    m_instance.reset(new CurrencySwapLeg(c, in.estimation, in.discount, in.fixing, in.fixings, frequency, spread,
                                         principalExchange, points, secondFlag, in.payment));
}

// The registration is dropped while the leg still exists, so the registry never lists an address
// whose leg has been freed; m_instance is destroyed after this body. The destructor is defined
// here because the header only forward-declares CurrencySwapLeg, and unique_ptr needs the complete
// type to delete it.
MCurrencySwapLeg::~MCurrencySwapLeg() { m_registration.reset(); }

// ---------------------------------------------------------------- views

const char* MCurrencySwapLeg::AccrDays() { return legviews::column(m_instance->AccrDays()); }
// The views use m_instance without a null check, which holds because each constructor either fills
// it or throws. A new constructor has to keep that rule.
const char* MCurrencySwapLeg::AccrEndDates() { return legviews::column(m_instance->AccrEndDates()); }
const char* MCurrencySwapLeg::AccrRates() { return legviews::column(m_instance->AccrRates()); }
const char* MCurrencySwapLeg::AccrStartDates() { return legviews::column(m_instance->AccrStartDates()); }
const char* MCurrencySwapLeg::AccrYearFrac() { return legviews::column(m_instance->AccrYearFrac()); }
const char* MCurrencySwapLeg::CFs() { return legviews::column(m_instance->CFs()); }
const char* MCurrencySwapLeg::CumPVs() { return legviews::column(m_instance->CumPVs()); }
const char* MCurrencySwapLeg::DiscountFactors() { return legviews::column(m_instance->DiscountFactors()); }
const char* MCurrencySwapLeg::PVs() { return legviews::column(m_instance->PVs()); }
const char* MCurrencySwapLeg::PaymentDateYearFracs() { return legviews::column(m_instance->PaymentDateYearFracs()); }
const char* MCurrencySwapLeg::PaymentDates() { return legviews::column(m_instance->PaymentDates()); }
const char* MCurrencySwapLeg::Payments() { return legviews::column(m_instance->Payments()); }
const char* MCurrencySwapLeg::QuoteDates() { return legviews::column(m_instance->QuoteDates()); }
const char* MCurrencySwapLeg::QuoteRates() { return legviews::column(m_instance->QuoteRates()); }
const char* MCurrencySwapLeg::QuoteTypes() { return legviews::column(m_instance->QuoteTypes()); }
const char* MCurrencySwapLeg::QuoteValueDates() { return legviews::column(m_instance->QuoteValueDates()); }
const char* MCurrencySwapLeg::ResetDates() { return legviews::column(m_instance->ResetDates()); }
const char* MCurrencySwapLeg::ResetDays() { return legviews::column(m_instance->ResetDays()); }
const char* MCurrencySwapLeg::ResetEndDates() { return legviews::column(m_instance->ResetEndDates()); }
const char* MCurrencySwapLeg::ResetRates() { return legviews::column(m_instance->ResetRates()); }
const char* MCurrencySwapLeg::ResetStartDates() { return legviews::column(m_instance->ResetStartDates()); }
const char* MCurrencySwapLeg::ResetYearFrac() { return legviews::column(m_instance->ResetYearFrac()); }
// The figures are passed on without scaling, so units and signs are those CurrencySwapLeg uses.
double MCurrencySwapLeg::Annuity() { return m_instance->Annuity(); }
double MCurrencySwapLeg::CumCF() { return m_instance->CumCF(); }
double MCurrencySwapLeg::CumPV() { return m_instance->CumPV(); }
double MCurrencySwapLeg::MarketValue() { return m_instance->MarketValue(); }
double MCurrencySwapLeg::NPV() { return m_instance->NPV(); }
double MCurrencySwapLeg::Premium() { return m_instance->Premium(); }
double MCurrencySwapLeg::PV01() { return m_instance->PV01(); }
double MCurrencySwapLeg::Duration() { return m_instance->Duration(); }
double MCurrencySwapLeg::MDuration() { return m_instance->MDuration(); }
bool MCurrencySwapLeg::isFloatingLeg() { return m_instance->IsFloatingLeg(); }
bool MCurrencySwapLeg::isFullLeg() { return m_instance->IsFullLeg(); }

// The pointer is borrowed: m_instance keeps ownership, so the handle must not be used after this
// object is gone. No constructor touches m_registration; it is passed here so that the record is
// tied to this wrapper's lifetime.
void* MCurrencySwapLeg::getHandler() { return handOutTracked<CurrencySwapLeg>(m_registration, m_instance.get()); }

// Returns the wrapper itself, not the leg behind it, and passes no ownership. Code that expects a
// registered CurrencySwapLeg handle needs getHandler instead.
MCurrencySwapLeg* MCurrencySwapLeg::getInstance() { return this; }

} // namespace kez
