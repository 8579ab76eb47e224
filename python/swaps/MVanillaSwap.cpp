/*
 * Builds swaps from text dates, codes and curve, calendar and convention handles, then answers
 * questions about the swap's value, legs, carry and roll. The handle constructors check that each
 * handle is recorded under its expected type before reading it, copy or share what lies behind it,
 * and give the new swap to keepSwap, whose shared pointer becomes m_swap. Constructors taking
 * wrapper objects only extract the handles and go through a handle constructor. m_swap is the one
 * piece of state: wrappers made from another wrapper or from a swap handle share the same swap.
 * Most methods reach it through held(), which throws when there is none, and some must call NPV()
 * first so that the legs carry values before they are read.
 */
#include "swaps/MVanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "swaps/LegViews.hpp"
#include "swaps/MSwaps.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace {

using bindinghelpers::slashed;

// The handle checks in the constructors pass this one name as the place of failure, so it should
// stay in step with the class name.
const char* const kVanillaSwapConstructor = "MVanillaSwap::MVanillaSwap";

using legviews::curveOf;
using legviews::requireJsonArray;

// Joins the three parts into one message: "MVanillaSwap", "calendar" and "Calendar*" give
// "MVanillaSwap: calendar type error! Expected Calendar*". The carry and roll checks pass the full
// method name as owner, so their message names the call that failed.
std::string typeError(const char* owner, const char* argument, const char* expected) {
    return std::string(owner) + ": " + argument + " type error! Expected " + expected;
}

// Returns a Calendar by value, copied out of a clone that is released when the function returns.
// The full and schedule forms use this one because they hold their calendars as plain locals; the
// convention forms keep the shared clone from calendarClone instead.
Calendar vanillaSwapCalendarCopy(void* handle) {
    return Calendar(*cloneCalendarFromHandle(handle, "MVanillaSwap::MVanillaSwap (calendar)"));
}

// Hands back the clone itself, so ConventionInputs can own it through a shared pointer without a
// second copy.
boost::shared_ptr<Calendar> calendarClone(void* handle) {
    return cloneCalendarFromHandle(handle, "MVanillaSwap::MVanillaSwap (calendar)");
}

// The curve of a handle as the swap reads it: a plain YieldCurve itself (the swap copies what it
// keeps), any other kind as its YieldCurve part, as a copy of that type would hold it.
boost::shared_ptr<const YieldCurve> plainCurveOf(void* handle, const char* where) {
    // The shared pointer keeps the curve alive while the caller works with it, which matters on
    // the path below that returns the curve itself and not a copy.
    boost::shared_ptr<YieldCurve> curve = curveFromHandle(handle, where, false);
    // The typeid test asks for the exact class. A dynamic_cast would also accept a derived curve
    // and let it through whole, and then the swap would see its overrides instead of the plain
    // YieldCurve part.
    if (typeid(*curve) == typeid(YieldCurve)) return curve;
    // The cast to the base selects YieldCurve's copy constructor, so only the base part is copied
    // and the new object behaves as a plain YieldCurve.
    return boost::make_shared<const YieldCurve>(static_cast<const YieldCurve&>(*curve));
}

// Past fixings: date i fixes at rate i; a date given twice keeps its later rate.
std::map<Date, double> pastFixings(const char* datesText, const char* ratesText) {
    // The rates are read before the dates, and both lists stay in input order because they are
    // paired by position further down.
    const std::vector<double> rates = arguments::numbers(ratesText);
    std::vector<Date> dates;
    // Null or empty text means no past fixings: the date list stays empty and so does the table,
    // even when rates were given. Other text must pass the JSON array check before it is parsed.
    if (datesText != nullptr && datesText[0] != '\0') {
        requireJsonArray(datesText, "MVanillaSwap::MVanillaSwap: pastFixingDates");
        StaticParse::parseVecExcelDate(dates, datesText);
    }
    // Each date needs a rate, or the loop below would read past the end of rates. Three dates with
    // two rates throw with "holds 2 rates for 3 pastFixingDates". Surplus rates are accepted and
    // ignored: two dates with three rates use the first two.
    if (rates.size() < dates.size())
        throw std::invalid_argument("MVanillaSwap::MVanillaSwap: pastFixingRates holds " +
                                    std::to_string(rates.size()) + " rates for " + std::to_string(dates.size()) +
                                    " pastFixingDates");
    // The map orders the fixings by date whatever the input order was. Assigning through the index
    // operator is what lets a later duplicate win; insert() would keep the earlier rate. For one
    // date listed twice with rates 0.02 and 0.03, the table holds 0.03.
    std::map<Date, double> table;
    for (std::size_t i = 0; i < dates.size(); ++i) table[dates[i]] = rates[i];
    return table;
}

// The values of a convention form once its handles have passed their checks.
struct ConventionInputs {
    // The convention is held by value, so a frequency override changes only this copy. The
    // calendar and curves are held by shared pointer: the constructors dereference them while
    // building the swap, so this struct has to outlive that call, which it does as a local of the
    // constructor.
    RateConvention convention;
    boost::shared_ptr<Calendar> calendar;
    boost::shared_ptr<const YieldCurve> fixedDiscount;
    boost::shared_ptr<const YieldCurve> floatEstimation;
    boost::shared_ptr<const YieldCurve> floatDiscount;
    std::map<Date, double> fixings;
};

// The fixed leg's side. Any other number would scale the fixed leg (7 receives it seven times) or
// drop it (0), which is no swap.
void checkDirection(int direction) {
    // A wrong direction is reported after bad handles and bad fixings, because the constructors
    // call this once their inputs are gathered and just before they build the swap.
    if (direction != 1 && direction != -1)
        throw std::invalid_argument("MVanillaSwap::MVanillaSwap: direction must be -1 (pay fixed) or 1 (receive "
                                    "fixed), got " + std::to_string(direction));
}

// requireRecorded with the message written only for a handle that fails.
void requireArgument(void* handle, const std::type_info& type, const char* argument, const char* expected) {
    if (!recordedAs(handle, type))
        requireRecorded(handle, type, kVanillaSwapConstructor, typeError("MVanillaSwap", argument, expected));
}

// Shared first half of the four handle-based convention constructors. They differ only in how the
// swap's end and roll are given, so whatever concerns the convention, calendar, curves or fixings
// belongs here and reaches all four.
ConventionInputs conventionInputs(void* rateConvention, void* calendar, void* fixedDiscountCurve,
                                  void* floatEstimationCurve, void* floatDiscountCurve, int fixedFrequency,
                                  int floatFrequency, const char* pastFixingDates, const char* pastFixingRates) {
    // All five handles are checked before any of them is read. A void pointer carries no type, so
    // reading one under the wrong type would be undefined behaviour; the check against the
    // recorded type has to come first. The order here also decides which argument is named when
    // several are wrong.
    requireArgument(rateConvention, typeid(RateConvention), "rateConvention", "RateConvention*");
    requireArgument(calendar, typeid(Calendar), "calendar", "Calendar*");
    requireArgument(fixedDiscountCurve, typeid(YieldCurve), "fixedDiscountCurve", "YieldCurve*");
    requireArgument(floatEstimationCurve, typeid(YieldCurve), "floatEstimationCurve", "YieldCurve*");
    requireArgument(floatDiscountCurve, typeid(YieldCurve), "floatDiscountCurve", "YieldCurve*");
    // Parsed before the clones and copies are made, so unusable fixing text fails before that work
    // is done.
    std::map<Date, double> fixings = pastFixings(pastFixingDates, pastFixingRates);
    // The braces fill the members in the order ConventionInputs declares them. The three curve
    // members share one type, so reordering them in the struct without reordering these lines
    // would still compile and would swap the curves' roles.
    ConventionInputs in{legviews::conventionOf(rateConvention, "MVanillaSwap::MVanillaSwap (rateConvention)"),
                        calendarClone(calendar),
                        plainCurveOf(fixedDiscountCurve, "MVanillaSwap::MVanillaSwap (fixedDiscountCurve)"),
                        plainCurveOf(floatEstimationCurve, "MVanillaSwap::MVanillaSwap (floatEstimationCurve)"),
                        plainCurveOf(floatDiscountCurve, "MVanillaSwap::MVanillaSwap (floatDiscountCurve)"),
                        std::move(fixings)};
    // The value -1 means that the convention's own frequency stays. Any other number is cast to
    // Frequency and replaces it for this swap only, so passing 4 for the fixed leg and -1 for the
    // floating leg overrides the fixed frequency and leaves the floating one as the convention has
    // it.
    if (fixedFrequency != -1) in.convention.fixedFrequency = static_cast<Frequency>(fixedFrequency);
    if (floatFrequency != -1) in.convention.floatFrequency = static_cast<Frequency>(floatFrequency);
    return in;
}

// The handles behind one set of wrapper arguments. The fields are void pointers, so passing them
// to a constructor selects the handle overload; with the wrapper types the call would resolve to
// the same constructor again.
struct TypedHandles {
    void* convention;
    void* calendar;
    void* fixedDiscount;
    void* floatEstimation;
    void* floatDiscount;
};

// Reads the handles out of the wrapper objects without taking ownership, so the wrappers must stay
// alive until the swap has been built from them.
TypedHandles typedHandles(MRateConvention* rateConvention, MCalendar* calendar, MSwapCurve* fixedDiscountCurve,
                          MSwapCurve* floatEstimationCurve, MSwapCurve* floatDiscountCurve) {
    // The null test covers all five wrappers before the first getHandler() call, since calling a
    // method through a null pointer is undefined. The message is common to the five and does not
    // say which one was null.
    if (rateConvention == nullptr || calendar == nullptr || fixedDiscountCurve == nullptr ||
        floatEstimationCurve == nullptr || floatDiscountCurve == nullptr)
        throw std::invalid_argument("M type pointer is null");
    return TypedHandles{rateConvention->getHandler(), calendar->getHandler(), fixedDiscountCurve->getHandler(),
                        floatEstimationCurve->getHandler(), floatDiscountCurve->getHandler()};
}

} // namespace

// ---------------------------------------------------------------- convention forms

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate,
                           const std::string& maturityDate, const std::string& rollDate, int direction,
                           void* rateConvention, void* calendar, double coupon, double notional, int fixedFrequency,
                           int floatFrequency, void* fixedDiscountCurve, void* floatEstimationCurve,
                           void* floatDiscountCurve, const char* pastFixingDates, const char* pastFixingRates) {
    // Form with a maturity date and a roll date. The handles come through conventionInputs, and
    // the swap is built from the dereferenced members while the local still owns them.
    ConventionInputs in = conventionInputs(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve,
                                           floatDiscountCurve, fixedFrequency, floatFrequency, pastFixingDates,
                                           pastFixingRates);
    checkDirection(direction);
    // Maturity and roll are both turned into Date objects, which picks the matching VanillaSwap
    // constructor. The texts themselves are all strings, so the Date or Period written here is the
    // only thing that tells the compiler how the end of the swap is given.
    m_swap = keepSwap(new VanillaSwap(Date(referenceDate), Date(startDate), Date(maturityDate), Date(rollDate),
                                      direction, in.convention, coupon, notional, *in.fixedDiscount,
                                      *in.floatEstimation, *in.floatDiscount, *in.calendar, in.fixings));
}

// Wrapper counterpart of the form above. It offers no frequency overrides and no past fixings, so
// the convention decides both frequencies.
MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate,
                           const std::string& maturityDate, const std::string& rollDate, int direction,
                           MRateConvention* rateConvention, MCalendar* calendar, double coupon, double notional,
                           MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve,
                           MSwapCurve* floatDiscountCurve) {
    // Held in a local so that the null checks run once, before any handle is used as an argument
    // below.
    const TypedHandles h =
        typedHandles(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve);
    // A temporary built through the handle overload does all the checking and construction. The
    // two -1 values keep the convention's frequencies, and the two empty texts mean no past
    // fixings.
    MVanillaSwap built(referenceDate, startDate, maturityDate, rollDate, direction, h.convention, h.calendar, coupon,
                       notional, -1, -1, h.fixedDiscount, h.floatEstimation, h.floatDiscount, "", "");
    // Takes a share of the temporary's swap. The temporary ends with this constructor, but the
    // swap lives on through this pointer and is not copied.
    m_swap = built.m_swap;
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate,
                           const std::string& maturityDate, int direction, void* rateConvention, void* calendar,
                           double coupon, double notional, int fixedFrequency, int floatFrequency,
                           void* fixedDiscountCurve, void* floatEstimationCurve, void* floatDiscountCurve,
                           const char* pastFixingDates, const char* pastFixingRates) {
    // Form with a maturity date and no roll date. The inputs are prepared as in the first form,
    // and the shorter VanillaSwap constructor is used, so no substitute roll date is made up here.
    ConventionInputs in = conventionInputs(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve,
                                           floatDiscountCurve, fixedFrequency, floatFrequency, pastFixingDates,
                                           pastFixingRates);
    checkDirection(direction);
    m_swap = keepSwap(new VanillaSwap(Date(referenceDate), Date(startDate), Date(maturityDate), direction,
                                      in.convention, coupon, notional, *in.fixedDiscount, *in.floatEstimation,
                                      *in.floatDiscount, *in.calendar, in.fixings));
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate,
                           const std::string& maturityDate, int direction, MRateConvention* rateConvention,
                           MCalendar* calendar, double coupon, double notional, MSwapCurve* fixedDiscountCurve,
                           MSwapCurve* floatEstimationCurve, MSwapCurve* floatDiscountCurve) {
    // Works as the first wrapper form does, only without a roll date to pass on.
    const TypedHandles h =
        typedHandles(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve);
    MVanillaSwap built(referenceDate, startDate, maturityDate, direction, h.convention, h.calendar, coupon, notional,
                       -1, -1, h.fixedDiscount, h.floatEstimation, h.floatDiscount, "", "");
    m_swap = built.m_swap;
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                           const std::string& rollDate, int direction, void* rateConvention, double coupon,
                           double notional, int fixedFrequency, int floatFrequency, void* fixedDiscountCurve,
                           void* floatEstimationCurve, void* floatDiscountCurve, void* calendar, bool spotStart,
                           const char* pastFixingDates, const char* pastFixingRates) {
    // Form with a tenor and a roll date. A tenor text and a maturity text are both strings, so the
    // overloads are told apart by the calendar: the maturity forms take it right after the
    // convention, the tenor forms after the curves. Moving it would make the two signatures
    // collide or resolve differently.
    ConventionInputs in = conventionInputs(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve,
                                           floatDiscountCurve, fixedFrequency, floatFrequency, pastFixingDates,
                                           pastFixingRates);
    checkDirection(direction);
    // The tenor becomes a Period, so the maturity is left for VanillaSwap to work out. spotStart
    // goes along with it, a setting which the maturity-date forms do not have.
    m_swap = keepSwap(new VanillaSwap(Date(referenceDate), Date(startDate), Period(tenor), Date(rollDate), direction,
                                      in.convention, coupon, notional, *in.fixedDiscount, *in.floatEstimation,
                                      *in.floatDiscount, *in.calendar, spotStart, in.fixings));
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                           const std::string& rollDate, int direction, MRateConvention* rateConvention,
                           double coupon, double notional, MSwapCurve* fixedDiscountCurve,
                           MSwapCurve* floatEstimationCurve, MSwapCurve* floatDiscountCurve, MCalendar* calendar,
                           bool spotStart) {
    // The calendar comes last in the wrapper signature too, but typedHandles takes it second. The
    // order must be mapped by hand here and again in the call below, where h.calendar follows the
    // curves.
    const TypedHandles h =
        typedHandles(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve);
    MVanillaSwap built(referenceDate, startDate, tenor, rollDate, direction, h.convention, coupon, notional, -1, -1,
                       h.fixedDiscount, h.floatEstimation, h.floatDiscount, h.calendar, spotStart, "", "");
    m_swap = built.m_swap;
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                           int direction, void* rateConvention, double coupon, double notional, int fixedFrequency,
                           int floatFrequency, void* fixedDiscountCurve, void* floatEstimationCurve,
                           void* floatDiscountCurve, void* calendar, bool spotStart, const char* pastFixingDates,
                           const char* pastFixingRates) {
    // Form with a tenor and no roll date; otherwise prepared and checked exactly as the form with
    // one.
    ConventionInputs in = conventionInputs(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve,
                                           floatDiscountCurve, fixedFrequency, floatFrequency, pastFixingDates,
                                           pastFixingRates);
    checkDirection(direction);
    m_swap = keepSwap(new VanillaSwap(Date(referenceDate), Date(startDate), Period(tenor), direction, in.convention,
                                      coupon, notional, *in.fixedDiscount, *in.floatEstimation, *in.floatDiscount,
                                      *in.calendar, spotStart, in.fixings));
}

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                           int direction, MRateConvention* rateConvention, double coupon, double notional,
                           MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve,
                           MSwapCurve* floatDiscountCurve, MCalendar* calendar, bool spotStart) {
    // Same route as the other wrapper forms: extract handles, build a temporary with the
    // convention's frequencies and no past fixings, then share its swap.
    const TypedHandles h =
        typedHandles(rateConvention, calendar, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve);
    MVanillaSwap built(referenceDate, startDate, tenor, direction, h.convention, coupon, notional, -1, -1,
                       h.fixedDiscount, h.floatEstimation, h.floatDiscount, h.calendar, spotStart, "", "");
    m_swap = built.m_swap;
}

// ---------------------------------------------------------------- full form

namespace {

// Null or empty text gives an empty list, which stands for no custom dates. Unlike the past fixing
// dates, this text goes to the parser without the JSON array check.
std::vector<Date> legDates(const char* text) {
    std::vector<Date> dates;
    if (text != nullptr && text[0] != '\0') StaticParse::parseVecExcelDate(dates, text);
    return dates;
}

// n dates bound n - 1 periods: with principal exchanged (kinds below 2) a rate list as long as the
// date list carries one rate too many at its front.
void trimRates(int exchangeKind, const std::vector<Date>& dates, std::vector<double>& rates) {
    // Five dates bound four periods, so with exchange kind 0 or 1 and five rates the first is
    // dropped and rates two to five remain. Four rates are left alone, as are five when the kind
    // is 2 or more. The test for empty dates matters when both lists are empty: their sizes are
    // equal, and erasing from an empty vector is undefined.
    if (exchangeKind < 2 && !dates.empty() && rates.size() == dates.size()) rates.erase(rates.begin());
}

} // namespace

// Takes each leg setting on its own instead of through a convention. The work runs in a fixed
// order: check handles, check the compounding codes, parse the lists, convert texts and codes to
// library types, copy calendars and curves, and only then build the swap. A failure at any step
// leaves no swap behind.
MVanillaSwap::MVanillaSwap(
    const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
    const std::string& rollDate, int direction, double notional, double coupon, double margin, void* paymentCalendar,
    void* fixedDiscountCurve, int fixedPaymentFrequency, int fixedPaymentDateAdjuster, int fixedPaymentDayCount,
    int fixedResetFrequency, int fixedResetDateAdjuster, int fixedResetDayCount, int floatPaymentFrequency,
    int floatPaymentDateAdjuster, int floatPaymentDayCount, int floatResetFrequency, int floatResetDateAdjuster,
    int floatResetDayCount, int fixingFrequency, const std::string& fixingIndexTenor, int fixingDateAdjuster,
    void* floatEstimationCurve, void* floatDiscountCurve, void* fixingCalendar, bool fixInAdvance,
    int fixDaysBackward, int fixingMethod, const char* pastFixingDates, const char* pastFixingRates,
    int fixedExchangeType, double fixedBalloon, int fixedBalloonIsRatio, const std::string& fixedFirstAmortisationDate,
    int fixedAmortisationType, int floatingExchangeType, double floatingBalloon, int floatingBalloonIsRatio,
    const std::string& floatingFirstAmortisationDate, int floatingAmortisationType,
    const char* fixedCustomPaymentDates, const char* fixedInputResetRates, const char* fixedAmortisationAmounts,
    const char* floatingCustomPaymentDates, const char* floatingInputResetRates,
    const char* floatingAmortisationAmounts, bool fixedEndOfMonth, bool fixedLongStub, bool fixedForward,
    bool fixedAdjustFirst, bool fixedAdjustLast, bool floatingEndOfMonth, bool floatingLongStub, bool floatingForward,
    bool floatingAdjustFirst, bool floatingAdjustLast, int fixedPaymentLag, int floatPaymentLag,
    bool fixedCompounding, int fixedCompoundingFrequency, bool forwardRateCompounding,
    int forwardRateCompoundingFrequency, int fixingDayCounter) {
    // The five handles are checked before anything behind them is read, payment calendar first.
    // The fixing calendar has its own handle, and callers with a single calendar have to pass it
    // for both.
    requireRecorded(paymentCalendar, typeid(Calendar), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "paymentCalendar", "Calendar*"));
    requireRecorded(fixedDiscountCurve, typeid(YieldCurve), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "fixedDiscountCurve", "YieldCurve*"));
    requireRecorded(floatEstimationCurve, typeid(YieldCurve), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "floatEstimationCurve", "YieldCurve*"));
    requireRecorded(floatDiscountCurve, typeid(YieldCurve), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "floatDiscountCurve", "YieldCurve*"));
    requireRecorded(fixingCalendar, typeid(Calendar), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "fixingCalendar", "Calendar*"));
    // Only these two compounding codes go through the listed-value check. The remaining frequency,
    // adjuster and day count codes are converted by the lambdas below as they come.
    legviews::listedCompoundingFrequency(fixedCompoundingFrequency, "MVanillaSwap", "fixedCompoundingFrequency");
    legviews::listedCompoundingFrequency(forwardRateCompoundingFrequency, "MVanillaSwap",
                                         "forwardRateCompoundingFrequency");
    // The rate lists are deliberately not const, because trimRates may shorten them; the date and
    // amount lists are used as parsed.
    const std::map<Date, double> fixings = pastFixings(pastFixingDates, pastFixingRates);
    const std::vector<Date> fixedDates = legDates(fixedCustomPaymentDates);
    std::vector<double> fixedRates = arguments::numbers(fixedInputResetRates);
    const std::vector<double> fixedAmounts = arguments::numbers(fixedAmortisationAmounts);
    const std::vector<Date> floatingDates = legDates(floatingCustomPaymentDates);
    std::vector<double> floatingRates = arguments::numbers(floatingInputResetRates);
    const std::vector<double> floatingAmounts = arguments::numbers(floatingAmortisationAmounts);
    // Must run after both lists of a leg are parsed, since it compares their lengths, and before
    // the swap is built. Each leg is trimmed by its own exchange kind, so one leg may lose its
    // front rate while the other keeps it.
    trimRates(fixedExchangeType, fixedDates, fixedRates);
    trimRates(floatingExchangeType, floatingDates, floatingRates);
    // Short converters from the integer codes of the Python side to library types. They keep the
    // long argument list below readable and put each cast in one place.
    const auto counter = [](int code) { return DayCounter(static_cast<std::int32_t>(code)); };
    const auto rule = [](int code) { return static_cast<DateAdjusterRule>(code); };
    const auto frequency = [](int code) { return static_cast<Frequency>(code); };
    const Date reference(referenceDate), start(startDate), maturity(maturityDate), roll(rollDate);
    const Date fixedAmortisation(fixedFirstAmortisationDate), floatingAmortisation(floatingFirstAmortisationDate);
    const Period indexTenor(fixingIndexTenor);
    // These calendars and curves are local values that last until the constructor returns, so the
    // references given to VanillaSwap stay valid while it is being built.
    const Calendar payment = vanillaSwapCalendarCopy(paymentCalendar);
    const Calendar fixing = vanillaSwapCalendarCopy(fixingCalendar);
    const YieldCurve fixedDiscount = curveOf(fixedDiscountCurve, "MVanillaSwap::MVanillaSwap (fixedDiscountCurve)");
    const YieldCurve floatEstimation =
        curveOf(floatEstimationCurve, "MVanillaSwap::MVanillaSwap (floatEstimationCurve)");
    const YieldCurve floatDiscount = curveOf(floatDiscountCurve, "MVanillaSwap::MVanillaSwap (floatDiscountCurve)");
    checkDirection(direction);
    // The arguments follow this constructor's own parameter order, with the two past fixing texts
    // merged into one map. Long runs of them are plain int or bool, such as the five stub and
    // adjustment flags per leg, so two swapped neighbours still compile and quietly change the
    // swap. Compare position by position when adding or moving one.
    m_swap = keepSwap(new VanillaSwap(
        reference, start, maturity, roll, direction, notional, coupon, margin, payment, fixedDiscount,
        frequency(fixedPaymentFrequency), rule(fixedPaymentDateAdjuster), counter(fixedPaymentDayCount),
        frequency(fixedResetFrequency), rule(fixedResetDateAdjuster), counter(fixedResetDayCount),
        frequency(floatPaymentFrequency), rule(floatPaymentDateAdjuster), counter(floatPaymentDayCount),
        frequency(floatResetFrequency), rule(floatResetDateAdjuster), counter(floatResetDayCount),
        frequency(fixingFrequency), indexTenor, rule(fixingDateAdjuster), floatEstimation, floatDiscount, fixing,
        fixInAdvance, fixDaysBackward, fixingMethod, fixings, fixedExchangeType, fixedBalloon, fixedBalloonIsRatio,
        fixedAmortisation, fixedAmortisationType, floatingExchangeType, floatingBalloon, floatingBalloonIsRatio,
        floatingAmortisation, floatingAmortisationType, fixedDates, fixedRates, fixedAmounts, floatingDates,
        floatingRates, floatingAmounts, fixedEndOfMonth, fixedLongStub, fixedForward, fixedAdjustFirst, fixedAdjustLast,
        floatingEndOfMonth, floatingLongStub, floatingForward, floatingAdjustFirst, floatingAdjustLast, fixedPaymentLag,
        floatPaymentLag, fixedCompounding, frequency(fixedCompoundingFrequency), forwardRateCompounding,
        frequency(forwardRateCompoundingFrequency), counter(fixingDayCounter)));
}

// ---------------------------------------------------------------- schedule forms

MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& endDate,
                           double fixedRate, void* paymentCalendar, int fixedFrequency, int fixedDayCounter,
                           bool indexEstimation, int floatFrequency, int floatDayCounter,
                           void* fixedLegEstimationdCurve, void* fixedLegDiscountCurve,
                           void* floatingLegEstimationdCurve, void* floatingLegDiscountCurve, void* floatingCalendar,
                           double firstFixing, double secondFixing, int eomRule, int compoundingFrequency,
                           double notional, const std::string& csa, int lag, double margin, int fixedRule,
                           int floatingRule, bool fixedLastOpenday, bool floatingLastOpenday, int direction,
                           bool fixingInAdvance, int daysBackward, int daysForward, bool forwardGeneration,
                           int fixedPaymentType, int floatingPaymentType) {
    // Three arguments get a plain null test with a message of their own ahead of the type checks.
    // The other three curves have none here and go straight to the recorded-type check.
    if (paymentCalendar == nullptr) throw std::invalid_argument("MVanillaSwap::MVanillaSwap: paymentCalendar is null");
    if (floatingCalendar == nullptr)
        throw std::invalid_argument("MVanillaSwap::MVanillaSwap: floatingCalendar is null");
    if (fixedLegEstimationdCurve == nullptr)
        throw std::invalid_argument("MVanillaSwap::MVanillaSwap: fixedLegEstimationdCurve is null");
    requireRecorded(paymentCalendar, typeid(Calendar), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "paymentCalendar", "Calendar*"));
    requireRecorded(floatingCalendar, typeid(Calendar), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "floatingCalendar", "Calendar*"));
    // Names and handles are parallel arrays: entry i of one describes entry i of the other, in the
    // order fixed estimation, fixed discount, floating estimation, floating discount. A change to
    // one needs the same change to the other, or errors will name the wrong curve.
    const char* const curveNames[] = {"fixedLegEstimationdCurve", "fixedLegDiscountCurve",
                                      "floatingLegEstimationdCurve", "floatingLegDiscountCurve"};
    void* const curves[] = {fixedLegEstimationdCurve, fixedLegDiscountCurve, floatingLegEstimationdCurve,
                            floatingLegDiscountCurve};
    // All four curves are checked before the first is copied further down, so no unchecked handle
    // is ever read as a curve.
    for (int i = 0; i < 4; ++i)
        requireRecorded(curves[i], typeid(YieldCurve), kVanillaSwapConstructor,
                        typeError("MVanillaSwap", curveNames[i], "YieldCurve*"));
    const Date reference(referenceDate), start(startDate), end(endDate);
    const DayCounter fixedCounter(static_cast<std::int32_t>(fixedDayCounter));
    const DayCounter floatCounter(static_cast<std::int32_t>(floatDayCounter));
    const Calendar payment = vanillaSwapCalendarCopy(paymentCalendar);
    // VanillaSwap takes the payment calendar as a value and the floating calendar through a shared
    // pointer, hence the extra wrapping of the second copy.
    const boost::shared_ptr<Calendar> floating =
        boost::make_shared<Calendar>(vanillaSwapCalendarCopy(floatingCalendar));
    // c1 to c4 repeat the order of the curves array, and the constructor call below relies on that
    // same order.
    const YieldCurve c1 = curveOf(curves[0], "MVanillaSwap::MVanillaSwap (fixedLegEstimationdCurve)");
    const YieldCurve c2 = curveOf(curves[1], "MVanillaSwap::MVanillaSwap (fixedLegDiscountCurve)");
    const YieldCurve c3 = curveOf(curves[2], "MVanillaSwap::MVanillaSwap (floatingLegEstimationdCurve)");
    const YieldCurve c4 = curveOf(curves[3], "MVanillaSwap::MVanillaSwap (floatingLegDiscountCurve)");
    checkDirection(direction);
    // Several arguments have no counterpart in this form's signature and are fixed here: two
    // default calendars after daysForward, and at the end three false flags, an empty list of
    // numbers and 1.0. The short form below passes the same values in those places.
    m_swap = keepSwap(new VanillaSwap(
        reference, start, end, fixedRate, payment, static_cast<Frequency>(fixedFrequency), fixedCounter,
        indexEstimation, static_cast<Frequency>(floatFrequency), floatCounter, c1, c2, c3, c4, floating, firstFixing,
        secondFixing, eomRule, static_cast<Frequency>(compoundingFrequency), notional, csa, lag, margin,
        static_cast<DateAdjusterRule>(fixedRule), static_cast<DateAdjusterRule>(floatingRule), fixedLastOpenday,
        floatingLastOpenday, direction, fixingInAdvance, daysBackward, daysForward, Calendar(), Calendar(),
        forwardGeneration, fixedPaymentType, floatingPaymentType, false, false, false, std::vector<double>(), 1.0));
}

// Short schedule form for a swap described by its dates, fixed rate, frequencies and day counts,
// with no curves supplied. It calls the same VanillaSwap constructor as the long form and fills in
// everything else with constants.
MVanillaSwap::MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& endDate,
                           double fixedRate, void* paymentCalendar, int fixedFrequency, int fixedDayCounter,
                           bool indexEstimation, int floatFrequency, int floatDayCounter) {
    requireRecorded(paymentCalendar, typeid(Calendar), kVanillaSwapConstructor,
                    typeError("MVanillaSwap", "paymentCalendar", "Calendar*"));
    const Date reference(referenceDate), start(startDate), end(endDate);
    const DayCounter fixedCounter(static_cast<std::int32_t>(fixedDayCounter));
    const DayCounter floatCounter(static_cast<std::int32_t>(floatDayCounter));
    const Calendar payment = vanillaSwapCalendarCopy(paymentCalendar);
    // One default-constructed curve serves all four curve places, so this swap is built without
    // market data from the caller.
    const YieldCurve none;
    // The constants stand in the positions of the long form's parameters. Among them are a
    // notional of 1000000, zero margin and lag, ModifiedFollowing on both legs, fixing in advance,
    // and direction -1, which is pay fixed. A caller who needs another value for one of these has
    // to use the long form.
    m_swap = keepSwap(new VanillaSwap(
        reference, start, end, fixedRate, payment, static_cast<Frequency>(fixedFrequency), fixedCounter,
        indexEstimation, static_cast<Frequency>(floatFrequency), floatCounter, none, none, none, none,
        boost::make_shared<Calendar>(), -99.9, -99.9, 1, static_cast<Frequency>(0), 1000000.0, "", 0, 0.0,
        ModifiedFollowing, ModifiedFollowing, false, false, -1, true, 0, 0, Calendar(), Calendar(), false, 0, 0,
        false, false, false, std::vector<double>(), 1.0));
}

// ---------------------------------------------------------------- shared forms

MVanillaSwap::MVanillaSwap(void* swap) {
    // Only a swap some holder still keeps can be shared; anything else is a bad argument.
    try {
        // On success this wrapper becomes one more owner of the existing swap, so changes made
        // through any holder are seen by all.
        m_swap = swapFromHandle(swap, "MVanillaSwap::MVanillaSwap (swap)");
    } catch (const std::runtime_error& e) {
        // Keeps the text and changes only the type, so callers see the same kind of error as for
        // other bad arguments. Exceptions that do not derive from std::runtime_error pass through
        // unchanged.
        throw std::invalid_argument(e.what());
    }
}

// Shares the other wrapper's swap and does not copy it; Clone is the way to a separate one. If the
// other wrapper holds no swap, this one is created just as empty, and the error appears at the
// first call that needs the swap.
MVanillaSwap::MVanillaSwap(MVanillaSwap* other) {
    if (other == nullptr) throw std::invalid_argument("MVanillaSwap pointer is null");
    m_swap = other->m_swap;
}

// Single gate to the swap, which puts the caller's method name in the error. It is const yet
// returns a mutable reference, because a const shared pointer does not make the object it points
// to const. Valuing methods depend on that, as NPV() may be called only on a non-const swap.
VanillaSwap& MVanillaSwap::held(const char* method) const {
    if (!m_swap) throw std::runtime_error(std::string("MVanillaSwap::") + method + ": m_instance is null");
    return *m_swap;
}

// ---------------------------------------------------------------- valuation

double MVanillaSwap::NPV() { return held("NPV").NPV(); }

// Returns a wrapper around a new swap made for the two dates, leaving this wrapper's swap in
// place. The caller owns the returned object.
MVanillaSwap* MVanillaSwap::Clone(const std::string& firstDate, const std::string& secondDate) {
    const VanillaSwap& swap = held("Clone");
    const Date second(secondDate);
    const Date first(firstDate);
    // The local pointer must live until the wrapper below has been built. That constructor accepts
    // only a handle whose swap some holder still keeps, and until it has taken its share this is
    // the holder.
    const boost::shared_ptr<VanillaSwap> keeper = keepSwap(new VanillaSwap(swap.CloneWithDates(first, second)));
    return new MVanillaSwap(handOutSwap(keeper));
}

// A plain multiple of the swap's present value: an NPV of 25000 and a factor of 0.01 give 250.
double MVanillaSwap::FrtbFxDelta(double factor) { return held("FrtbFxDelta").NPV() * factor; }

double MVanillaSwap::MarketValue() {
    VanillaSwap& swap = held("MarketValue");
    // Called for its effect, with the result dropped: the legs' market values are read from the
    // leg objects, which hold values once the swap has been valued.
    swap.NPV();
    return swap.m_fixedLeg->MarketValue() + swap.m_floatingLeg->MarketValue();
}

double MVanillaSwap::Premium() {
    VanillaSwap& swap = held("Premium");
    // As in MarketValue, the swap is valued first and the figure read afterwards; the two calls
    // must stay in this order.
    swap.NPV();
    return swap.Premium();
}

double MVanillaSwap::Accrued() {
    // Adds the accrued interest stored on the legs. No NPV() call comes first here, so the result
    // is what the legs hold at the time of the call.
    VanillaSwap& swap = held("Accrued");
    return swap.m_fixedLeg->m_accruedInterest + swap.m_floatingLeg->m_accruedInterest;
}

double MVanillaSwap::Annuity() {
    // The leg figures are added with whatever sign each leg returns. Nothing is negated here, so
    // any offset between paid and received legs must already be in those signs; PVBP below works
    // the same way.
    VanillaSwap& swap = held("Annuity");
    return swap.FixedLegAnnuity() + swap.FloatingLegAnnuity();
}

double MVanillaSwap::PVBP() {
    VanillaSwap& swap = held("PVBP");
    return swap.FixedLegPVBP() + swap.FloatingLegPVBP();
}

double MVanillaSwap::PV01() { return held("PV01").PV01(); }
double MVanillaSwap::DV01() { return held("DV01").DV01(); }
double MVanillaSwap::Duration() { return held("Duration").Duration(); }
double MVanillaSwap::MDuration() { return held("MDuration").MDuration(); }
double MVanillaSwap::MarketParRate() { return held("MarketParRate").MarketParRate(); }

double MVanillaSwap::CalculateSwapRateFromNPV(double target) {
    return held("CalculateSwapRateFromNPV").CalculateSwapRateFromNPV(target);
}

double MVanillaSwap::CalculateFloatingMarginFromNPV(double target) {
    return held("CalculateFloatingMarginFromNPV").CalculateFloatingMarginFromNPV(target);
}

double MVanillaSwap::PNL(const std::string& firstDate, const std::string& secondDate) {
    VanillaSwap& swap = held("PNL");
    const Date second(secondDate);
    const Date first(firstDate);
    return swap.PNL(first, second);
}

// Total of the payments of both legs without discounting. Fixed payments of -3 and -3 with
// floating payments of 2 and 2.5 give -1.5. With no swap held, the error names one of the two leg
// methods and not CF.
double MVanillaSwap::CF() { return FixedLegCumCF() + FloatingLegCumCF(); }

double MVanillaSwap::ValuationDayCF() {
    VanillaSwap& swap = held("ValuationDayCF");
    double sum = 0.0;
    // Dates and amounts are matched by position, and the loop stops at the shorter list so neither
    // is read past its end. Amounts 10, 20 and 30 where only the second date equals the reference
    // date add 20; several matches on one leg are all added.
    const auto add = [&sum, &swap](const std::vector<Date>& dates, const std::vector<double>& amounts) {
        for (std::size_t i = 0; i < dates.size() && i < amounts.size(); ++i)
            if (dates[i] == swap.m_referenceDate) sum += amounts[i];
    };
    add(swap.FixedLegPaymentDates(), swap.FixedLegPayments());
    add(swap.FloatingLegPaymentDates(), swap.FloatingLegPayments());
    return sum;
}

const char* MVanillaSwap::FrtbGirrDeltas(double scale) {
    return StaticParse::vecDoubleToText(held("FrtbGirrDeltas").FrtbGirrDeltas(scale));
}

// These three date getters return a null pointer when no swap is held, where the methods using
// held() throw. Callers can therefore use them to ask without handling an exception.
const char* MVanillaSwap::GetStartDate() { return m_swap ? slashed(m_swap->StartDate()) : nullptr; }
const char* MVanillaSwap::GetEndDate() { return m_swap ? slashed(m_swap->EndDate()) : nullptr; }
const char* MVanillaSwap::GetReferenceDate() { return m_swap ? slashed(m_swap->m_referenceDate) : nullptr; }

// ---------------------------------------------------------------- carry and roll

namespace {

// The checked copies of the curves of one call.
struct Curves4 {
    // The order is estimation then discount curve of the base leg, followed by the same pair for
    // the term leg. fourCurves fills the fields and carryOrRoll passes them on in this order, so
    // both depend on it.
    YieldCurve c1, c2, c3, c4;
};

// Null is tested first to give a clear message, then the recorded type, and only then is the
// handle read. The result is a copy, so the calculation works on its own curve object.
YieldCurve oneCurve(void* handle, const char* method) {
    if (handle == nullptr) throw std::invalid_argument(std::string(method) + ": yieldCurve is null");
    requireRecorded(handle, typeid(YieldCurve), method, std::string(method) + ": yieldCurve type error! Expected YieldCurve*");
    return curveOf(handle, method);
}

// Refuses both a missing wrapper and a wrapper without a handle, so the handle overloads never get
// a null pointer by this route.
void* wrapperHandle(MYieldCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve getHandler() returned null");
    return handle;
}

Curves4 fourCurves(void* e1, void* d1, void* e2, void* d2, const char* method) {
    // One message covers all four null cases and does not say which curve is missing; the type
    // check below does name the curve.
    if (e1 == nullptr || d1 == nullptr || e2 == nullptr || d2 == nullptr)
        throw std::invalid_argument(std::string(method) + ": one or more curves are null");
    const char* const names[] = {"estimationCurveBaseLeg", "discountingCurveBaseLeg", "estimationCurveTermLeg",
                                 "discountingCurveTermLeg"};
    void* const handles[] = {e1, d1, e2, d2};
    // The whole set is checked before any copy is made. names and handles must keep the same order
    // for the message to point at the right argument.
    for (int i = 0; i < 4; ++i)
        requireRecorded(handles[i], typeid(YieldCurve), method, typeError(method, names[i], "YieldCurve*"));
    return Curves4{curveOf(e1, method), curveOf(d1, method), curveOf(e2, method), curveOf(d2, method)};
}

// Horizon is a Period when the caller gave a tenor and a Date when it gave a date. The template
// lets both reach the matching Carry or Roll overload of the swap through one piece of code.
template <class Horizon>
double carryOrRoll(VanillaSwap& swap, bool carry, const Horizon& horizon, const YieldCurve& curve) {
    return carry ? swap.Carry(horizon, curve) : swap.Roll(horizon, curve);
}

// Overload for four curves; the type of the last argument decides between this one and the
// single-curve version above.
template <class Horizon>
double carryOrRoll(VanillaSwap& swap, bool carry, const Horizon& horizon, const Curves4& c) {
    return carry ? swap.Carry(horizon, c.c1, c.c2, c.c3, c.c4) : swap.Roll(horizon, c.c1, c.c2, c.c3, c.c4);
}

} // namespace

// Generates the eight public overloads of one method. Tenor and date are both strings, so position
// separates them: a string before the curves is a tenor and becomes a Period, a string after them
// is a date. Overloads taking MYieldCurve pointers only extract handles and call the overload with
// the same layout. The handle versions look for a swap first, then check and copy the curves, then
// calculate, so a missing swap is reported ahead of a bad curve.
#define KEZ_CARRY_ROLL(Name, isCarry)                                                                               \
    double MVanillaSwap::Name(const std::string& tenor, void* yieldCurve) {                                         \
        VanillaSwap& swap = held(#Name);                                                                            \
        const YieldCurve curve = oneCurve(yieldCurve, "MVanillaSwap::" #Name);                                     \
        return carryOrRoll(swap, isCarry, Period(tenor), curve);                                                    \
    }                                                                                                               \
    double MVanillaSwap::Name(const std::string& tenor, MYieldCurve* yieldCurve) {                                  \
        return Name(tenor, wrapperHandle(yieldCurve));                                                              \
    }                                                                                                               \
    double MVanillaSwap::Name(void* yieldCurve, const std::string& date) {                                          \
        VanillaSwap& swap = held(#Name);                                                                            \
        const YieldCurve curve = oneCurve(yieldCurve, "MVanillaSwap::" #Name);                                     \
        return carryOrRoll(swap, isCarry, Date(date), curve);                                                       \
    }                                                                                                               \
    double MVanillaSwap::Name(MYieldCurve* yieldCurve, const std::string& date) {                                   \
        return Name(wrapperHandle(yieldCurve), date);                                                               \
    }                                                                                                               \
    double MVanillaSwap::Name(const std::string& tenor, void* e1, void* d1, void* e2, void* d2) {                   \
        VanillaSwap& swap = held(#Name);                                                                            \
        const Curves4 curves = fourCurves(e1, d1, e2, d2, "MVanillaSwap::" #Name);                                 \
        return carryOrRoll(swap, isCarry, Period(tenor), curves);                                                   \
    }                                                                                                               \
    double MVanillaSwap::Name(const std::string& tenor, MYieldCurve* e1, MYieldCurve* d1, MYieldCurve* e2,          \
                              MYieldCurve* d2) {                                                                    \
        return Name(tenor, wrapperHandle(e1), wrapperHandle(d1), wrapperHandle(e2), wrapperHandle(d2));             \
    }                                                                                                               \
    double MVanillaSwap::Name(void* e1, void* d1, void* e2, void* d2, const std::string& date) {                    \
        VanillaSwap& swap = held(#Name);                                                                            \
        const Curves4 curves = fourCurves(e1, d1, e2, d2, "MVanillaSwap::" #Name);                                 \
        return carryOrRoll(swap, isCarry, Date(date), curves);                                                      \
    }                                                                                                               \
    double MVanillaSwap::Name(MYieldCurve* e1, MYieldCurve* d1, MYieldCurve* e2, MYieldCurve* d2,                   \
                              const std::string& date) {                                                            \
        return Name(wrapperHandle(e1), wrapperHandle(d1), wrapperHandle(e2), wrapperHandle(d2), date);              \
    }

// The flag selects the calculation and the name supplies both the method and its error texts. The
// two must agree, since the compiler would accept Carry with false and return roll figures under
// the name Carry.
KEZ_CARRY_ROLL(Carry, true)
KEZ_CARRY_ROLL(Roll, false)

#undef KEZ_CARRY_ROLL

// ---------------------------------------------------------------- leg views

namespace {

using legviews::column;

// An empty list gives 0.0, so a leg without payments adds nothing to a total.
double sumOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double value : values) sum += value;
    return sum;
}

// The leg's market value, once the swap has valued its legs.
double legMarketValue(VanillaSwap& swap, const SwapLeg& leg) {
    // Valuing the whole swap comes first because the leg's own figure is only filled in by that
    // step. The NPV result itself is not needed.
    swap.NPV();
    return leg.MarketValue();
}

// The leg's premium (its period present values) in percent of the swap's notional.
double legPremium(VanillaSwap& swap, const SwapLeg& leg) {
    // Needs the valuation first for the same reason as legMarketValue. A leg premium of 12500 on a
    // notional of 1000000 then gives 12500 * 100 / 1000000 = 1.25.
    swap.NPV();
    return leg.Premium() * 100.0 / swap.m_notional;
}

} // namespace

// The views that both legs answer alike, defined once for the two: those the swap itself answers
// per leg (VanillaSwap::FixedLeg<View> and FloatingLeg<View>), written through `convert` (empty for
// a number), and those read off the leg object (`leg` in `read`).
#define KEZ_SWAP_LEG_VIEW(Type, View, convert)                                                                      \
    Type MVanillaSwap::FixedLeg##View() { return convert(held("FixedLeg" #View).FixedLeg##View()); }                \
    Type MVanillaSwap::FloatingLeg##View() { return convert(held("FloatingLeg" #View).FloatingLeg##View()); }

// The read argument is an expression pasted into both methods, where it may use the names swap and
// leg. That lets one line serve both legs: leg refers to m_fixedLeg in the first method and
// m_floatingLeg in the second. held() runs before the leg is dereferenced, so a missing swap ends
// in its error.
#define KEZ_LEG_OBJECT_VIEW(Type, View, read)                                                                       \
    Type MVanillaSwap::FixedLeg##View() {                                                                           \
        VanillaSwap& swap = held("FixedLeg" #View);                                                                 \
        auto& leg = *swap.m_fixedLeg;                                                                               \
        return read;                                                                                                \
    }                                                                                                               \
    Type MVanillaSwap::FloatingLeg##View() {                                                                        \
        VanillaSwap& swap = held("FloatingLeg" #View);                                                              \
        auto& leg = *swap.m_floatingLeg;                                                                            \
        return read;                                                                                                \
    }

// Each line defines two methods, one per leg, and both must be declared in the class and exist on
// VanillaSwap under the same names. Text views go through column. Number views leave the last
// argument empty, so Annuity expands to return (held("FixedLegAnnuity").FixedLegAnnuity()). In the
// leg object list that follows, MarketValue and Premium value the swap first through their
// helpers, while the views of stored fields read them as they are.
KEZ_SWAP_LEG_VIEW(const char*, AccrDays, column)
KEZ_SWAP_LEG_VIEW(const char*, AccrEndDates, column)
KEZ_SWAP_LEG_VIEW(const char*, AccrRates, column)
KEZ_SWAP_LEG_VIEW(const char*, AccrStartDates, column)
KEZ_SWAP_LEG_VIEW(const char*, AccrYearFrac, column)
KEZ_SWAP_LEG_VIEW(const char*, CFDates, column)
KEZ_SWAP_LEG_VIEW(const char*, CFTypes, column)
KEZ_SWAP_LEG_VIEW(const char*, CFs, column)
KEZ_SWAP_LEG_VIEW(const char*, CumPVs, column)
KEZ_SWAP_LEG_VIEW(const char*, DiscountFactors, column)
KEZ_SWAP_LEG_VIEW(const char*, PVs, column)
KEZ_SWAP_LEG_VIEW(const char*, PaymentDateYearFracs, column)
KEZ_SWAP_LEG_VIEW(const char*, PaymentDates, column)
KEZ_SWAP_LEG_VIEW(const char*, Payments, column)
KEZ_SWAP_LEG_VIEW(double, Annuity, )
KEZ_SWAP_LEG_VIEW(double, DV01, )
KEZ_SWAP_LEG_VIEW(double, Duration, )
KEZ_SWAP_LEG_VIEW(double, MDuration, )
KEZ_SWAP_LEG_VIEW(double, NPV, )
KEZ_SWAP_LEG_VIEW(double, PVBP, )

KEZ_LEG_OBJECT_VIEW(double, Accrued, leg.m_accruedInterest)
KEZ_LEG_OBJECT_VIEW(double, MarketValue, legMarketValue(swap, leg))
KEZ_LEG_OBJECT_VIEW(double, PV01, leg.DV01())
KEZ_LEG_OBJECT_VIEW(double, Premium, legPremium(swap, leg))
KEZ_LEG_OBJECT_VIEW(bool, HasInitialExchange, leg.m_hasInitialExchange)
KEZ_LEG_OBJECT_VIEW(const char*, Notionals, column(leg.m_faceValues))
KEZ_LEG_OBJECT_VIEW(const char*, AmortAmounts, column(leg.m_amortizationAmounts))
KEZ_LEG_OBJECT_VIEW(const char*, ResidualAmounts, column(leg.m_residualNotionals))

#undef KEZ_LEG_OBJECT_VIEW
#undef KEZ_SWAP_LEG_VIEW

const char* MVanillaSwap::FixedLegResetDates() {
    // The reset columns are fields of the swap itself, with separate names per leg, so neither
    // macro fits and they are written out one by one. They are returned as stored, with no
    // valuation beforehand.
    VanillaSwap& swap = held("FixedLegResetDates");
    return column(swap.m_fixedResetDates);
}

const char* MVanillaSwap::FixedLegResetDays() {
    VanillaSwap& swap = held("FixedLegResetDays");
    return column(swap.m_fixedResetDays);
}

const char* MVanillaSwap::FixedLegResetEndDates() {
    VanillaSwap& swap = held("FixedLegResetEndDates");
    return column(swap.m_fixedResetEndDates);
}

const char* MVanillaSwap::FixedLegResetRates() {
    VanillaSwap& swap = held("FixedLegResetRates");
    return column(swap.m_fixedResetRates);
}

const char* MVanillaSwap::FixedLegResetStartDates() {
    VanillaSwap& swap = held("FixedLegResetStartDates");
    return column(swap.m_fixedResetStartDates);
}

const char* MVanillaSwap::FixedLegResetYearFrac() {
    VanillaSwap& swap = held("FixedLegResetYearFrac");
    return column(swap.m_fixedResetYearFracs);
}

double MVanillaSwap::FixedLegCumCF() {
    // Plain sum of the leg's payments, not discounted. CF adds this to the floating leg's figure.
    VanillaSwap& swap = held("FixedLegCumCF");
    return sumOf(swap.FixedLegPayments());
}

double MVanillaSwap::FixedLegCumPV() {
    // A single number, the leg's present value as given by FixedLegNPV; the per-period column is
    // the separate CumPVs view.
    VanillaSwap& swap = held("FixedLegCumPV");
    return swap.FixedLegNPV();
}

const char* MVanillaSwap::FloatingLegResetDates() {
    // Counterpart of the fixed leg's reset columns, read from the swap's own floating fields.
    VanillaSwap& swap = held("FloatingLegResetDates");
    return column(swap.m_floatingResetDates);
}

const char* MVanillaSwap::FloatingLegResetDays() {
    VanillaSwap& swap = held("FloatingLegResetDays");
    return column(swap.m_floatingResetDays);
}

const char* MVanillaSwap::FloatingLegResetEndDates() {
    VanillaSwap& swap = held("FloatingLegResetEndDates");
    return column(swap.m_floatingResetEndDates);
}

const char* MVanillaSwap::FloatingLegResetRates() {
    VanillaSwap& swap = held("FloatingLegResetRates");
    return column(swap.m_floatingResetRates);
}

const char* MVanillaSwap::FloatingLegResetStartDates() {
    VanillaSwap& swap = held("FloatingLegResetStartDates");
    return column(swap.m_floatingResetStartDates);
}

const char* MVanillaSwap::FloatingLegResetYearFrac() {
    VanillaSwap& swap = held("FloatingLegResetYearFrac");
    return column(swap.m_floatingResetYearFracs);
}

const char* MVanillaSwap::FloatingLegQuoteDates() {
    // The quote columns exist for the floating leg only, so there is no fixed counterpart to keep
    // in step. Like the reset columns, they are read as the swap stores them.
    VanillaSwap& swap = held("FloatingLegQuoteDates");
    return column(swap.m_floatingQuoteDates);
}

const char* MVanillaSwap::FloatingLegQuoteRates() {
    VanillaSwap& swap = held("FloatingLegQuoteRates");
    return column(swap.m_floatingQuoteRates);
}

const char* MVanillaSwap::FloatingLegQuoteTypes() {
    VanillaSwap& swap = held("FloatingLegQuoteTypes");
    return column(swap.m_floatingQuoteTypes);
}

const char* MVanillaSwap::FloatingLegQuoteValueDates() {
    VanillaSwap& swap = held("FloatingLegQuoteValueDates");
    return column(swap.m_floatingQuoteValueDates);
}

double MVanillaSwap::FloatingLegCumCF() {
    // The same undiscounted sum as for the fixed leg, taken over the floating payments.
    VanillaSwap& swap = held("FloatingLegCumCF");
    return sumOf(swap.FloatingLegPayments());
}

double MVanillaSwap::FloatingLegCumPV() {
    VanillaSwap& swap = held("FloatingLegCumPV");
    return swap.FloatingLegNPV();
}

bool MVanillaSwap::FloatingLegFixInAdvance() { return held("FloatingLegFixInAdvance").m_fixInAdvance; }

const char* MVanillaSwap::FixedLegInterestPayments() {
    VanillaSwap& swap = held("FixedLegInterestPayments");
    // The leg is asked for its interest payments only after the swap has been valued; the floating
    // version below follows the same order.
    swap.NPV();
    return column(swap.m_fixedLeg->InterestPayments());
}
const char* MVanillaSwap::FloatingLegInterestPayments() {
    VanillaSwap& swap = held("FloatingLegInterestPayments");
    swap.NPV();
    return column(swap.m_floatingLeg->InterestPayments());
}

// Asks the floating leg for the reset rate of one start date, using the fixings given in the call
// and the chosen averaging method.
double MVanillaSwap::FloatingLegCalResetRate(const std::string& date, const char* fixingDates,
                                             const char* fixingRates, int fixingMethod) {
    VanillaSwap& swap = held("FloatingLegCalResetRate");
    const Date start(date);
    std::vector<Date> dates;
    // Null or empty text leaves the date list empty, and other text must be a JSON array, as for
    // the constructors' past fixings.
    if (fixingDates != nullptr && fixingDates[0] != '\0') {
        requireJsonArray(fixingDates, "MVanillaSwap::FloatingLegCalResetRate: fixingDates");
        StaticParse::parseVecExcelDate(dates, fixingDates);
    }
    // Dates and rates are handed over as two lists. They are not folded into a date map as
    // pastFixings does, so repeated dates are not merged at this point.
    const std::vector<double> rates = arguments::numbers(fixingRates);
    return swap.m_floatingLeg->CalResetRate(start, dates, rates, static_cast<AveragingMethod>(fixingMethod));
}

// Goes through handOutSwap without the held() check, so an empty wrapper does not raise the usual
// missing-swap error here. The handle can be given to the constructor that takes a swap handle,
// which is how Clone builds its result.
void* MVanillaSwap::getHandler() { return handOutSwap(m_swap); }

// Returns this same object and not a new one, so the caller gains no ownership and must not delete
// it separately.
MVanillaSwap* MVanillaSwap::getInstance() { return this; }

} // namespace kez
