/*
 * Checks and converts plain arguments into dates, calendars, surfaces and counts, and builds Asian
 * options, autocallables and target-redemption forwards from them. The autocallable wrappers bring
 * their differing parameter lists to one build call, which takes fixed values for terms a product
 * does not offer. The dated target-redemption forms keep a recipe of their terms, from which both
 * the held product and the trial products of an implied-value search are made. Most access to a
 * product goes through held, which raises on an empty wrapper, while the forward's Greeks give 0.0
 * there. Each Dispose drops the registration before the product.
 */
#include "options/MExotics.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/engines/AsianOption.hpp"
#include "kez/engines/AutoCall.hpp"
#include "kez/engines/AutoCallProducts.hpp"
#include "kez/engines/TargetRedemptionForward.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "options/HeldProduct.hpp"
#include "options/OptionArguments.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

KEZ_TYPE_NAME(kez::AsianOption, "class kez::AsianOption")
KEZ_TYPE_NAME(kez::AutoCall, "class kez::AutoCall")
KEZ_TYPE_NAME(kez::TargetRedemptionForward, "class kez::TargetRedemptionForward")
KEZ_TYPE_NAME(kez::PivotTargetRedemptionForward, "class kez::PivotTargetRedemptionForward")

namespace kez {

namespace {

using fxvolargs::need;

// For dates that must be given. The one optional date here, the previous settlement date, is read
// with fxvolargs::dateOf instead.
Date exoticsDateArg(const char* text, const std::string& cls, const char* name) {
    return fxvolargs::dateArg(text, cls.c_str(), name);
}

// A copy of the calendar behind a handle recorded as Calendar.
Calendar exoticsCalendarArg(void* handle, const std::string& cls, const char* name = "calendar") {
    const std::string function = cls + "::" + cls;
    // Null is refused before the registry is asked, so a forgotten calendar gets its own message
    // and is not reported as a wrong type.
    if (handle == nullptr) throw std::invalid_argument(cls + ": " + name + " is None");
    // The handle is an untyped pointer, so its recorded type has to be confirmed before the next
    // line treats it as a Calendar. Without this check a handle of another class would be read as
    // a calendar.
    requireRecorded(handle, typeid(Calendar), function.c_str(), cls + ": " + name + " type error! Expected Calendar*");
    return Calendar(*cloneCalendarFromHandle(handle, function.c_str()));
}

// A copy of the smile engine behind a handle recorded as VolatilitySurface (MVolatilitySurface.getHandler()).
VolatilitySurface exoticsSurfaceArg(void* handle, const std::string& cls, const char* name = "volSurface") {
    if (handle == nullptr) throw std::invalid_argument(cls + ": " + name + " is None");
    const VolatilitySurface* surface = resolveAs<VolatilitySurface>(handle);
    // resolveAs gives null when the handle does not resolve to a VolatilitySurface. As null
    // handles were refused above, this branch means a handle of the wrong kind.
    if (surface == nullptr)
        KEZ_FAIL_IN((cls + "::" + cls).c_str(), cls + ": " + name + " type error! Expected VolatilitySurface*");
    // Returned by value, so the product keeps its own surface object and does not hold on to the
    // caller's handle.
    return VolatilitySurface(*surface);
}

// The cast is reached only for the listed values, so no Frequency without a case here gets
// through: 12 is passed on, while 5 or 0 raises with the class and argument name in the message.
Frequency frequencyArg(int value, const std::string& cls, const char* name) {
    switch (value) {
    case 1: case 2: case 3: case 4: case 6: case 12: case 13: case 26: case 52: case 365:
        return static_cast<Frequency>(value);
    default:
        throw std::invalid_argument(cls + ": " + name + " " + std::to_string(value) +
                                    " is no observation frequency (1, 2, 3, 4, 6, 12, 13, 26, 52 or 365 a year)");
    }
}

// Both ends are accepted, so 0 and 6 pass and -1 or 7 raises. The range must be kept in step with
// DateAdjusterRule, because the cast itself checks nothing.
DateAdjusterRule ruleArg(int value, const std::string& cls, const char* name) {
    if (value < 0 || value > 6)
        throw std::invalid_argument(cls + ": " + name + " " + std::to_string(value) +
                                    " is no roll rule (0 Following to 6 LME)");
    return static_cast<DateAdjusterRule>(value);
}

// The shared way out for the observation, fixing and settlement schedules of the autocallables and
// forwards: dates to JSON, then into the text store of GlobHandler, whose pointer is returned.
const char* exoticsScheduleText(const Schedule& schedule) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecDateToJson(schedule.Dates()));
}

// Counts beyond these would leave a call working for hours or exhaust memory; they are refused.
constexpr int kMaxFixings = 100000;
constexpr int kMaxSteps = 100000;
constexpr int kMaxPaths = 50000000;

// Both bounds are allowed values. The lower one differs between callers: an Asian option of the
// long form may have 0 simulations, while the other products need at least 1.
void requireCount(int value, int lo, int hi, const std::string& cls, const char* name) {
    if (value < lo || value > hi)
        throw std::invalid_argument(cls + ": " + name + " " + std::to_string(value) + " is outside " +
                                    std::to_string(lo) + " to " + std::to_string(hi));
}

// One call covers all the numbers of a product, so the message names the class but not which
// argument was NaN.
void requireFinite(std::initializer_list<double> values, const std::string& cls) {
    for (double v : values)
        if (std::isnan(v)) throw std::invalid_argument(cls + ": a number argument is NaN");
}

} // namespace

// --- MAsianOption

MAsianOption::MAsianOption(int callPutType, const char* referenceDate, double spot, double aveRate,
                           const char* firstAverageDate, const char* expiryDate, const char* deliveryDate,
                           double strike, double number9, double accRate, double undRate, double vol,
                           const char* premiumDate, int fixingFrequency, const char* lastAverageDate, int setting16,
                           int averageType, int strikeType, int pricingMethod, int buySell, double faceValue,
                           int numSimulations, int numSteps, bool flag24, bool flag25, bool flag26, void* calendar,
                           int dayCount, int setting29) {
    static const std::string kCls = "MAsianOption";
    // The position terms and counts are checked before any date is parsed or handle read, so when
    // several arguments are bad the error about these comes first.
    optionargs::positionTerms(faceValue, buySell, kCls.c_str(), "faceValue");
    requireCount(numSteps, 0, kMaxSteps, kCls, "numSteps");
    requireCount(numSimulations, 0, kMaxPaths, kCls, "numSimulations");
    requireCount(setting29, 0, kMaxSteps, kCls, "setting29");
    const DayCounter counter(dayCount);
    const Calendar cal = exoticsCalendarArg(calendar, kCls);
    const Date reference = exoticsDateArg(referenceDate, kCls, "referenceDate");
    const Date first = exoticsDateArg(firstAverageDate, kCls, "firstAverageDate");
    const Date expiry = exoticsDateArg(expiryDate, kCls, "expiryDate");
    const Date delivery = exoticsDateArg(deliveryDate, kCls, "deliveryDate");
    const Date premium = exoticsDateArg(premiumDate, kCls, "premiumDate");
    const Date last = exoticsDateArg(lastAverageDate, kCls, "lastAverageDate");
    // numSimulations comes before numSteps in this core constructor and after it in the one used
    // by the shorter form below. Both are int, so the compiler would not notice if they were
    // exchanged.
    m_instance.reset(new AsianOption(
        callPutType, reference, spot, aveRate, first, expiry, delivery, strike, number9, accRate, undRate,
        optionargs::volatility(vol, kCls.c_str()), premium, fixingFrequency, last, setting16, averageType, strikeType,
        pricingMethod, buySell, faceValue, numSimulations, numSteps, flag24, flag25, flag26, cal, counter, setting29));
    // Set only once the core exists; Price without a method reads it.
    m_defaultMethod = pricingMethod;
}

MAsianOption::MAsianOption(int callPutType, const char* referenceDate, double spot, double aveRate,
                           const char* firstAverageDate, const char* expiryDate, const char* deliveryDate,
                           double strike, double accRate, double undRate, double vol, const char* lastAverageDate,
                           int numFixings, void* calendar, int dayCount, int averageType, int strikeType,
                           int pricingMethod, int buySell, double faceValue, int numSteps, int numSimulations) {
    static const std::string kCls = "MAsianOption";
    // A missing calendar or a day count of 0 does not raise here but leaves the wrapper empty, and
    // the remaining arguments are not looked at. The error appears later, when a method asks held
    // for the product.
    if (calendar == nullptr || dayCount == 0) return;
    optionargs::positionTerms(faceValue, buySell, kCls.c_str(), "faceValue");
    // At least two fixings are required here, whereas the longer form takes a fixing frequency and
    // has no such count to check.
    requireCount(numFixings, 2, kMaxFixings, kCls, "numFixings");
    requireCount(numSteps, 0, kMaxSteps, kCls, "numSteps");
    // Unlike the longer form, which accepts 0 simulations, this one needs at least 1.
    requireCount(numSimulations, 1, kMaxPaths, kCls, "numSimulations");
    const Calendar cal = exoticsCalendarArg(calendar, kCls);
    const DayCounter counter(dayCount);
    const Date reference = exoticsDateArg(referenceDate, kCls, "referenceDate");
    const Date first = exoticsDateArg(firstAverageDate, kCls, "firstAverageDate");
    const Date expiry = exoticsDateArg(expiryDate, kCls, "expiryDate");
    const Date delivery = exoticsDateArg(deliveryDate, kCls, "deliveryDate");
    const Date last = exoticsDateArg(lastAverageDate, kCls, "lastAverageDate");
    m_instance.reset(new AsianOption(callPutType, reference, spot, aveRate, first, expiry, delivery, strike, accRate,
                                     undRate, optionargs::volatility(vol, kCls.c_str()), last, numFixings, cal, counter,
                                     averageType, strikeType, pricingMethod, buySell, faceValue, numSteps,
                                     numSimulations));
    m_defaultMethod = pricingMethod;
}

MAsianOption::MAsianOption() = default;
MAsianOption::~MAsianOption() = default;

// The method name is passed along so that the error on an empty wrapper tells which call failed.
AsianOption& MAsianOption::held(const char* method) const {
    return wrappers::held(m_instance, "MAsianOption", method, "the object holds no product");
}

double MAsianOption::Price(int method, bool scaled) { return held("Price").Price(method, scaled); }
double MAsianOption::Price(bool scaled) { return held("Price").Price(m_defaultMethod, scaled); }

double MAsianOption::DiscMarketValue(bool scaled) { return held("DiscMarketValue").DiscMarketValue(scaled); }
double MAsianOption::MarketValue(bool scaled) { return held("MarketValue").MarketValue(scaled); }

// Market values come straight from the core, sign included, and only the premium is added here. An
// empty wrapper raises under the name MarketValue or DiscMarketValue, as held is called there.
double MAsianOption::PnL(bool scaled, double premium) { return MarketValue(scaled) + premium; }
double MAsianOption::DiscPnL(bool scaled, double premium) { return DiscMarketValue(scaled) + premium; }
double MAsianOption::MonteCarloPrice(int mode) { return held("MonteCarloPrice").MonteCarloPrice(mode); }
double MAsianOption::StrikeImpliedFromPrice(double price) {
    // The product is fetched before the price is tested, so an empty wrapper reports itself as
    // empty even when the price is NaN too. The tolerance 1e-10 is fixed and cannot be chosen by
    // the caller.
    AsianOption& o = held("StrikeImpliedFromPrice");
    if (std::isnan(price)) throw std::invalid_argument("MAsianOption::StrikeImpliedFromPrice: price is NaN");
    return o.StrikeImpliedFromPrice(price, 1e-10);
}
double MAsianOption::VolImpliedFromPrice(double price) {
    AsianOption& o = held("VolImpliedFromPrice");
    if (std::isnan(price)) throw std::invalid_argument("MAsianOption::VolImpliedFromPrice: price is NaN");
    return o.VolImpliedFromPrice(price, 1e-10);
}

double MAsianOption::Delta(bool a, bool b) { return held("Delta").Delta(a, b); }
double MAsianOption::ForwardDelta(bool a, bool b) { return held("ForwardDelta").ForwardDelta(a, b); }
double MAsianOption::Gamma(bool a, bool b) { return held("Gamma").Gamma(a, b); }
double MAsianOption::Vega(bool a, bool b) { return held("Vega").Vega(a, b); }
double MAsianOption::Theta(bool a, bool b) { return held("Theta").Theta(a, b); }
double MAsianOption::Rho(bool a, bool b) { return held("Rho").Rho(a, b); }
double MAsianOption::Phi(bool a, bool b) { return held("Phi").Phi(a, b); }
double MAsianOption::Vanna(bool a, bool b) { return held("Vanna").Vanna(a, b); }
double MAsianOption::Volga(bool a, bool b) { return held("Volga").Volga(a, b); }

double MAsianOption::GetAccRate() { return held("GetAccRate").AccRate(); }
double MAsianOption::GetUndRate() { return held("GetUndRate").UndRate(); }
double MAsianOption::GetAveRate() { return held("GetAveRate").AveRate(); }
double MAsianOption::GetSpot() { return held("GetSpot").Spot(); }
double MAsianOption::GetStrike() { return held("GetStrike").Strike(); }
double MAsianOption::GetVol() { return held("GetVol").Volatility(); }
double MAsianOption::GetFaceValue() { return held("GetFaceValue").FaceValue(); }
int MAsianOption::GetBuySell() { return held("GetBuySell").BuySell(); }
int MAsianOption::GetCallPutType() { return held("GetCallPutType").CallPutType(); }
int MAsianOption::GetNumFixings() { return held("GetNumFixings").NumFixings(); }
int MAsianOption::GetNumFixDone() { return held("GetNumFixDone").NumFixDone(); }
double MAsianOption::GetTimeToExpiry() { return held("GetTimeToExpiry").TimeToExpiry(); }
double MAsianOption::GetTimeToDelivery() { return held("GetTimeToDelivery").TimeToDelivery(); }
// Returns the same figure as GetTimeToDelivery; no separate settlement time is read from the core.
double MAsianOption::GetTimeToSettlement() { return held("GetTimeToSettlement").TimeToDelivery(); }
// Equals spot * exp((AccRate - UndRate) * T), with T the time to expiry and not to delivery. For a
// spot of 100, rates of 0.05 and 0.02 and one year this is 100 * exp(0.03) = 103.05. It is worked
// out here from the core's terms rather than asked from the core.
double MAsianOption::GetForward() {
    const AsianOption& o = held("GetForward");
    return o.Spot() * std::exp(-o.UndRate() * o.TimeToExpiry()) / std::exp(-o.AccRate() * o.TimeToExpiry());
}
const char* MAsianOption::GetReferenceDate() { return fxvolargs::dashed(held("GetReferenceDate").ReferenceDate()); }
const char* MAsianOption::GetExpiryDate() { return fxvolargs::dashed(held("GetExpiryDate").ExpiryDate()); }
const char* MAsianOption::GetSettlementDate() { return fxvolargs::dashed(held("GetSettlementDate").SettlementDate()); }
const char* MAsianOption::GetDeliveryDate() { return fxvolargs::dashed(held("GetDeliveryDate").DeliveryDate()); }
const char* MAsianOption::GetFixingSchedule() {
    return GlobHandler::instance().fillStr10k(StaticParse::vecDateToJson(held("GetFixingSchedule").FixingSchedule().Dates()));
}
// Hands on an empty JSON list, so the core's Payoff receives no spot levels from the caller.
const char* MAsianOption::Payoff(const char* date) { return Payoff(date, "[]"); }
const char* MAsianOption::Payoff(const char* date, const char* spots) {
    AsianOption& o = held("Payoff");
    // The spots are parsed before the date, so a malformed list is reported ahead of a bad date.
    // The vector is moved into the core call and must not be used after it.
    std::vector<double> levels = fxvolargs::numbers(spots, "MAsianOption", "spots");
    const Date day = exoticsDateArg(date, "MAsianOption", "date");
    return GlobHandler::instance().fillStr2k(StaticParse::matrixToJson(o.Payoff(day, std::move(levels))));
}

// Needs no option: the dates are worked out from two dates, a frequency and a calendar alone, so a
// schedule can be looked at before a product is built.
const char* MAsianSchedule::GetAsianFixingDates(const char* first, const char* second, int frequency,
                                                void* calendar) {
    static const std::string kCls = "MAsianSchedule";
    const Calendar cal = exoticsCalendarArg(calendar, kCls);
    const Date from = exoticsDateArg(first, kCls, "first");
    const Date to = exoticsDateArg(second, kCls, "second");
    return GlobHandler::instance().fillStr10k(StaticParse::vecDateToJson(AsianFixingDates(from, to, frequency, cal)));
}

void* MAsianOption::getHandler() { return handOutTracked<AsianOption>(m_registration, m_instance.get()); }

void MAsianOption::Dispose() {
    // Order matters: the registry entry is given up while the product still exists, so a lookup
    // cannot meet a freed address in between.
    m_registration.reset();
    m_instance.reset();
}

// --- the autocallable family

struct MAutoCall::Terms {
    const char* valuationDate;
    const char* expiryDate;
    double observationPrice;
    int buySell;
    double knockInPrice;
    int knockInFrequency;
    const char* firstKnockInDate;
    double knockInLeverage;
    double knockOutPrice;
    double knockOutCoupon;
    int knockOutFrequency;
    const char* firstKnockOutDate;
    double noTouchCoupon;
    double vol;
    double accRate;
    double dividend;
    int productCode;
    double faceValue;
    void* calendar;
    int scheduleConvention;
    bool scheduleFlag;
    bool flag1;
    bool flag2;
    int dayCount;
    int numSimulations;
    double extraLevel;
};

void MAutoCall::build(const Terms& t, const char* cls) {
    // Set first, because the checks below name the class in their messages and held uses it later.
    // This way an error from shared code carries the name of the wrapper that was constructed.
    m_class = cls;
    requireFinite({t.observationPrice, t.knockInPrice, t.knockInLeverage, t.knockOutPrice, t.knockOutCoupon,
                   t.noTouchCoupon, t.vol, t.accRate, t.dividend, t.faceValue, t.extraLevel},
                  m_class);
    // Written as a negated comparison so that NaN would fail it as well. A volatility of exactly 0
    // is accepted.
    if (!(t.vol >= 0.0)) throw std::invalid_argument(m_class + ": vol must not be negative");
    requireCount(t.numSimulations, 1, kMaxPaths, m_class, "numSimulations");
    const DayCounter counter(t.dayCount);
    // The calendar and dates are converted into locals first, so m_instance is assigned only after
    // these have been accepted.
    const Calendar calendar = exoticsCalendarArg(t.calendar, m_class);
    const Date valuation = exoticsDateArg(t.valuationDate, m_class, "valuationDate");
    const Date expiry = exoticsDateArg(t.expiryDate, m_class, "expiryDate");
    const Date firstIn = exoticsDateArg(t.firstKnockInDate, m_class, "firstKnockInObservationDate");
    const Date firstOut = exoticsDateArg(t.firstKnockOutDate, m_class, "firstKnockOutObservationDate");
    // Each product of the family becomes a plain AutoCall; what sets them apart is productCode and
    // the values placed in the shared slots. The two frequencies and the roll rule are checked
    // inside the argument list, so if more than one is bad, which error comes first is not fixed.
    m_instance.reset(new AutoCall(
        valuation, expiry, t.observationPrice, t.buySell, t.knockInPrice,
        frequencyArg(t.knockInFrequency, m_class, "knockInObservationFrequency"), firstIn, t.knockInLeverage,
        t.knockOutPrice, t.knockOutCoupon, frequencyArg(t.knockOutFrequency, m_class, "knockOutObservationFrequency"),
        firstOut, t.noTouchCoupon, t.vol, t.accRate, t.dividend, t.productCode, t.faceValue, calendar,
        ruleArg(t.scheduleConvention, m_class, "scheduleConvention"), t.scheduleFlag, t.flag1, t.flag2, counter,
        t.numSimulations, t.extraLevel));
}

MAutoCall::MAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                     double knockInPrice, int knockInObservationFrequency, const char* firstKnockInObservationDate,
                     double knockInLeverage, double knockOutPrice, double knockOutCoupon,
                     int knockOutObservationFrequency, const char* firstKnockOutObservationDate, double noTouchCoupon,
                     double vol, double accRate, double dividend, int productCode, double faceValue, void* calendar,
                     int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
                     int numSimulations) {
    // Only this general form takes the code from the caller, so only here must it be checked. The
    // named wrappers below pass a constant: 1 for MSnowBall up to 6 for MTrippleRanges.
    if (productCode < 1 || productCode > 6)
        throw std::invalid_argument("MAutoCall: product code " + std::to_string(productCode) +
                                    " is none of 1 snowball, 2 phenix, 3 barrier autocall, 4 Tovrel autocall, "
                                    "5 double ranges, 6 triple ranges");
    // The closing 0.0 is extraLevel, for which this form has no parameter. It is 0.0 for most of
    // the family; only the two range products supply a value.
    build({valuationDate, expiryDate, observationPrice, buySell, knockInPrice, knockInObservationFrequency,
           firstKnockInObservationDate, knockInLeverage, knockOutPrice, knockOutCoupon, knockOutObservationFrequency,
           firstKnockOutObservationDate, noTouchCoupon, vol, accRate, dividend, productCode, faceValue, calendar,
           scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations, 0.0},
          "MAutoCall");
}

MAutoCall::MAutoCall() = default;
MAutoCall::~MAutoCall() = default;

AutoCall& MAutoCall::held(const char* method) const {
    return wrappers::held(m_instance, m_class, method, "the object holds no product");
}

double MAutoCall::price(int mode) { return held("price").Price(mode); }
// Delta, Gamma, Rho and Vega hand the core a fixed 0.001, while Theta takes no argument. Changing
// one of these values changes the reported Greek for every product of the family.
double MAutoCall::Delta() { return held("Delta").Delta(0.001); }
double MAutoCall::Gamma() { return held("Gamma").Gamma(0.001); }
double MAutoCall::Rho() { return held("Rho").Rho(0.001); }
double MAutoCall::Vega() { return held("Vega").Vega(0.001); }
double MAutoCall::Theta() { return held("Theta").Theta(); }
const char* MAutoCall::KnockInObservationSchedule() {
    return exoticsScheduleText(held("KnockInObservationSchedule").KnockInObservationSchedule());
}
const char* MAutoCall::KnockOutObservationSchedule() {
    return exoticsScheduleText(held("KnockOutObservationSchedule").KnockOutObservationSchedule());
}
namespace {

// Refuses infinities as well as NaN, so a search does not start towards a price it cannot reach.
// The value is returned so that the check can stand inside the solver call.
double priceArg(double price, const std::string& cls, const char* method) {
    if (!std::isfinite(price))
        throw std::invalid_argument(cls + "::" + method + ": price must be a finite number");
    return price;
}

} // namespace

// Solves for the value in the knockInPrice slot. The range products keep their lower level there,
// which is why their lower-level solvers come here too. The method name is the public one, so
// errors show the call the user made.
double MAutoCall::impliedKnockIn(double price, double tolerance, const char* method) {
    AutoCall& a = held(method);
    return a.ImpliedKnockInPriceFromPrice(priceArg(price, m_class, method), tolerance);
}
double MAutoCall::impliedKnockOut(double price, double tolerance, bool ownForm, const char* method) {
    AutoCall& a = held(method);
    priceArg(price, m_class, method);
    // Naming AutoCall:: in the call switches off virtual dispatch, so with ownForm false an
    // override in a derived core is passed over. With ownForm true the call goes through the
    // object's own class.
    return ownForm ? a.ImpliedKnockOutPriceFromPrice(price, tolerance) : a.AutoCall::ImpliedKnockOutPriceFromPrice(price, tolerance);
}
double MAutoCall::impliedNoTouch(double price, double tolerance, const char* method) {
    AutoCall& a = held(method);
    return a.ImpliedNoTouchCouponFromPrice(priceArg(price, m_class, method), tolerance);
}
// Solves for the knockOutCoupon slot, which holds the contingent coupon of MPhenix and
// MTovrelAutoCall and the fixed coupon of MBarrierAutoCall. These three use the AutoCall form, and
// MSnowBall uses its own.
double MAutoCall::impliedKnockOutCoupon(double price, double tolerance, bool ownForm, const char* method) {
    AutoCall& a = held(method);
    priceArg(price, m_class, method);
    return ownForm ? a.ImpliedKnockOutCouponFromPrice(price, tolerance)
                   : a.AutoCall::ImpliedKnockOutCouponFromPrice(price, tolerance);
}
double MAutoCall::ImpliedKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice");
}

double MSnowBall::ImpliedKnockInPriceFromPrice(double price) { return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice"); }
double MSnowBall::ImpliedKnockOutPriceFromPrice(double price) {
    return impliedKnockOut(price, 5e-5, true, "ImpliedKnockOutPriceFromPrice");
}
double MSnowBall::ImpliedNoTouchCouponFromPrice(double price) {
    return impliedNoTouch(price, 5e-9, "ImpliedNoTouchCouponFromPrice");
}
double MSnowBall::ImpliedKnockOutCouponFromPrice(double price) {
    return impliedKnockOutCoupon(price, 5e-9, true, "ImpliedKnockOutCouponFromPrice");
}
double MPhenix::ImpliedKnockInPriceFromPrice(double price) { return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice"); }
double MPhenix::ImpliedKnockOutPriceFromPrice(double price) {
    return impliedKnockOut(price, 5e-5, true, "ImpliedKnockOutPriceFromPrice");
}
// The phenix coupon is passed to build as knock-out coupon, so the knock-out coupon solver is the
// one that finds it.
double MPhenix::ImpliedContingentCouponFromPrice(double price) {
    return impliedKnockOutCoupon(price, 5e-9, false, "ImpliedContingentCouponFromPrice");
}
double MBarrierAutoCall::ImpliedKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice");
}
double MBarrierAutoCall::ImpliedKnockOutPriceFromPrice(double price) {
    return impliedKnockOut(price, 5e-5, true, "ImpliedKnockOutPriceFromPrice");
}
double MBarrierAutoCall::ImpliedFixedCouponFromPrice(double price) {
    return impliedKnockOutCoupon(price, 5e-9, false, "ImpliedFixedCouponFromPrice");
}
double MTovrelAutoCall::ImpliedKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice");
}
double MTovrelAutoCall::ImpliedContingentCouponFromPrice(double price) {
    return impliedKnockOutCoupon(price, 5e-9, false, "ImpliedContingentCouponFromPrice");
}
double MDoubleRanges::ImpliedKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-6, "ImpliedKnockInPriceFromPrice");
}
// Solves for the same slot as ImpliedKnockInPriceFromPrice above, as lowerLevel is stored as the
// knock-in price; only the tolerance differs, 5e-9 against 5e-6.
double MDoubleRanges::ImpliedLowerKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-9, "ImpliedLowerKnockInPriceFromPrice");
}
double MDoubleRanges::ImpliedNoTouchCouponFromPrice(double price) {
    return impliedNoTouch(price, 5e-9, "ImpliedNoTouchCouponFromPrice");
}
double MTrippleRanges::ImpliedLowerKnockInPriceFromPrice(double price) {
    return impliedKnockIn(price, 5e-9, "ImpliedLowerKnockInPriceFromPrice");
}
// Goes to the knock-out solver although the name says knock-in, because the constructor stores
// upperLevel in the knockOutPrice slot.
double MTrippleRanges::ImpliedUpperKnockInPriceFromPrice(double price) {
    return impliedKnockOut(price, 5e-5, false, "ImpliedUpperKnockInPriceFromPrice");
}
double MTrippleRanges::ImpliedNoTouchCouponFromPrice(double price) {
    return impliedNoTouch(price, 5e-9, "ImpliedNoTouchCouponFromPrice");
}

// Recorded as AutoCall for each wrapper that uses this method, because build creates exactly that
// class whatever the product code.
void* MAutoCall::getHandler() { return handOutTracked<AutoCall>(m_registration, m_instance.get()); }
void MAutoCall::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

MSnowBall::MSnowBall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                     double knockInPrice, int knockInObservationFrequency, const char* firstKnockInObservationDate,
                     double knockInLeverage, double knockOutPrice, double knockOutCoupon,
                     int knockOutObservationFrequency, const char* firstKnockOutObservationDate, double noTouchCoupon,
                     double vol, double accRate, double dividend, double faceValue, void* calendar,
                     int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
                     int numSimulations) {
    build({valuationDate, expiryDate, observationPrice, buySell, knockInPrice, knockInObservationFrequency,
           firstKnockInObservationDate, knockInLeverage, knockOutPrice, knockOutCoupon, knockOutObservationFrequency,
           firstKnockOutObservationDate, noTouchCoupon, vol, accRate, dividend, 1, faceValue, calendar,
           scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations, 0.0},
          "MSnowBall");
}

MPhenix::MPhenix(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                 double knockInPrice, int observationFrequency, const char* firstObservationDate,
                 double knockInLeverage, double knockOutPrice, double coupon, double vol, double accRate,
                 double dividend, double faceValue, void* calendar, int scheduleConvention, bool scheduleFlag,
                 bool flag1, bool flag2, int dayCount, int numSimulations) {
    // The phenix has one observation calendar and one coupon, so frequency and first date are
    // given twice, for knock-in and knock-out, and the coupon fills both the knock-out and the
    // no-touch slot.
    build({valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
           firstObservationDate, knockInLeverage, knockOutPrice, coupon, observationFrequency, firstObservationDate,
           coupon, vol, accRate, dividend, 2, faceValue, calendar, scheduleConvention, scheduleFlag, flag1, flag2,
           dayCount, numSimulations, 0.0},
          "MPhenix");
}

const char* MPhenix::ObservationSchedule() {
    // Reading the knock-out schedule is enough, since the constructor gives both schedules the
    // same frequency and first date.
    return exoticsScheduleText(held("ObservationSchedule").KnockOutObservationSchedule());
}

MBarrierAutoCall::MBarrierAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice,
                                   int buySell, double knockInPrice, int observationFrequency,
                                   const char* firstObservationDate, double knockOutPrice, double coupon, double vol,
                                   double accRate, double dividend, double faceValue, void* calendar,
                                   int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
                                   int numSimulations) {
    // There is no leverage parameter, so the knock-in leverage is fixed at 1.0. As with the
    // phenix, a single observation series and a single coupon each fill two slots.
    build({valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
           firstObservationDate, 1.0, knockOutPrice, coupon, observationFrequency, firstObservationDate, coupon, vol,
           accRate, dividend, 3, faceValue, calendar, scheduleConvention, scheduleFlag, flag1, flag2, dayCount,
           numSimulations, 0.0},
          "MBarrierAutoCall");
}

const char* MBarrierAutoCall::ObservationSchedule() {
    return exoticsScheduleText(held("ObservationSchedule").KnockOutObservationSchedule());
}

MTovrelAutoCall::MTovrelAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice,
                                 int buySell, double knockInPrice, int observationFrequency,
                                 const char* firstObservationDate, double coupon, double vol, double accRate,
                                 double dividend, double faceValue, void* calendar, int scheduleConvention,
                                 bool scheduleFlag, bool flag1, bool flag2, int dayCount, int numSimulations) {
    // This product takes no knock-out price, so that slot is filled with 9999999.0, and the
    // no-touch coupon is set to 0.0. The coupon sits in the knock-out coupon slot, where
    // ImpliedContingentCouponFromPrice looks for it.
    build({valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
           firstObservationDate, 1.0, 9999999.0, coupon, observationFrequency, firstObservationDate, 0.0, vol,
           accRate, dividend, 4, faceValue, calendar, scheduleConvention, scheduleFlag, flag1, flag2, dayCount,
           numSimulations, 0.0},
          "MTovrelAutoCall");
}

const char* MTovrelAutoCall::ObservationSchedule() {
    return exoticsScheduleText(held("ObservationSchedule").KnockOutObservationSchedule());
}

MDoubleRanges::MDoubleRanges(const char* valuationDate, const char* expiryDate, double observationPrice,
                             int buySell, double upperLevel, double lowerLevel, double noTouchCoupon,
                             double rangeCoupon, double vol, double accRate, double dividend, double faceValue,
                             void* calendar, int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2,
                             int dayCount, int numSimulations) {
    // The range is mapped onto the barrier slots: lowerLevel as knock-in price and upperLevel as
    // knock-out price, both observed 365 times a year from the valuation date. rangeCoupon is
    // passed twice, as knock-out coupon and as the last field, extraLevel. The parameter list has
    // the upper level first, whereas the slots have the lower one first.
    build({valuationDate, expiryDate, observationPrice, buySell, lowerLevel, 365, valuationDate, 1.0, upperLevel,
           rangeCoupon, 365, valuationDate, noTouchCoupon, vol, accRate, dividend, 5, faceValue, calendar,
           scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations, rangeCoupon},
          "MDoubleRanges");
}

MTrippleRanges::MTrippleRanges(const char* valuationDate, const char* expiryDate, double observationPrice,
                               int buySell, double upperLevel, double lowerLevel, double noTouchCoupon,
                               double rangeCoupon, double extraLevel, double vol, double accRate, double dividend,
                               double faceValue, void* calendar, int scheduleConvention, bool scheduleFlag,
                               bool flag1, bool flag2, int dayCount, int numSimulations) {
    // Same mapping as for MDoubleRanges, but with product code 6 and with extraLevel taken from
    // its own parameter instead of repeating rangeCoupon.
    build({valuationDate, expiryDate, observationPrice, buySell, lowerLevel, 365, valuationDate, 1.0, upperLevel,
           rangeCoupon, 365, valuationDate, noTouchCoupon, vol, accRate, dividend, 6, faceValue, calendar,
           scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations, extraLevel},
          "MTrippleRanges");
}

// --- target-redemption forwards

namespace {

// Used by the array form only, which has no parameter for a simulation count. The dated forms take
// the count from the caller.
constexpr int kTarfSimulations = 3200;

std::vector<double> arrayArg(const char* text, const char* name) {
    return fxvolargs::numbers(text, "MTargetRedemptionForward", name);
}

// The terms of a record, read and confirmed in the order the record form takes them.
struct TarfTerms {
    // The field order matters, as tarfTerms fills the struct by position before it overwrites the
    // fields one by one.
    DayCounter counter;
    Date first, prev, expiry, reference;
    VolatilitySurface surface;
    Calendar calendar;
    Frequency frequency;
};

} // namespace

// Holds its own dates, calendar and surface instead of the caller's text and handles, so trial
// products can be made long after the constructor has returned. It is kept as shared const and
// make is const, so a search cannot change the terms of the held product.
struct MTargetRedemptionForward::Recipe {
    Date reference, expiry, prev, first;
    Frequency frequency;
    double spot, strike, target, leverage;
    int buySell, payoffStyle;
    double faceValue, bonusAmount;
    Calendar calendar;
    VolatilitySurface surface;
    int dateAdjuster;
    bool endToEnd, longStub, endStub;
    DayCounter counter;
    bool applyDayCount;
    int numSimulation;
    bool pivotForm;
    double highStrike, pivot, lowStrike;

    // kind 0: trial strike x; 1: trial target x; 2: trial half-width x around the pivot.
    std::unique_ptr<TargetRedemptionForward> make(int kind, double x) const {
        // The pivot form ignores kind 0, as it has no single strike to try, and it does not pass
        // on bonusAmount. A kind that matches nothing, such as -1, gives the product with its
        // stored terms.
        if (pivotForm) {
            const double w = kind == 2 ? x : 0.0;
            // For kind 2 the strikes lie evenly around the pivot: with a pivot of 7.0 and x = 0.2
            // they are 7.2 and 6.8. For other kinds the stored highStrike and lowStrike are used,
            // which need not be symmetric.
            return std::unique_ptr<TargetRedemptionForward>(new PivotTargetRedemptionForward(
                reference, expiry, frequency, spot, kind == 2 ? pivot + w : highStrike, pivot,
                kind == 2 ? pivot - w : lowStrike, kind == 1 ? x : target, leverage, buySell, payoffStyle, faceValue,
                calendar, surface, prev, first, dateAdjuster, endToEnd, longStub, endStub, counter, applyDayCount,
                numSimulation));
        }
        // Only one term is replaced per call. With kind 0 the target stays as stored, and with
        // kind 1 the strike does, so each search moves along one variable.
        return std::unique_ptr<TargetRedemptionForward>(new TargetRedemptionForward(
            reference, expiry, frequency, spot, kind == 0 ? x : strike, kind == 1 ? x : target, leverage, buySell,
            payoffStyle, faceValue, bonusAmount, calendar, surface, prev, first, dateAdjuster, endToEnd, longStub,
            endStub, counter, applyDayCount, numSimulation));
    }
};

namespace {

TarfTerms tarfTerms(const TarfArgs& a, const std::string& cls) {
    // Apart from the day counter these are placeholders, Once included; each is overwritten below.
    // Reading them one after another keeps it fixed which bad argument is reported first.
    TarfTerms t{DayCounter(a.dayCounter), Date(), Date(), Date(), Date(), VolatilitySurface(), Calendar(), Once};
    t.first = exoticsDateArg(a.firstSettlementDate.c_str(), cls, "firstSettlementDate");
    // An empty previous settlement date is none: the deal has not settled yet.
    t.prev = fxvolargs::dateOf(a.prevSettlementDate.c_str(), cls.c_str(), "prevSettlementDate");
    t.expiry = exoticsDateArg(a.expiryDate.c_str(), cls, "expiryDate");
    t.reference = exoticsDateArg(a.referenceDate.c_str(), cls, "referenceDate");
    t.surface = exoticsSurfaceArg(a.volSurface, cls);
    t.calendar = exoticsCalendarArg(a.calendar, cls);
    t.frequency = frequencyArg(a.frequency, cls, "frequency");
    // The count is only checked here; TarfTerms does not carry it, and the constructors take it
    // from the record again.
    requireCount(a.numSimulation, 1, kMaxPaths, cls, "numSimulation");
    return t;
}

} // namespace

MTargetRedemptionForward::MTargetRedemptionForward(double spot, double strike, double target, double leverage,
                                                   int buySell, const char* expirys, const char* settlements,
                                                   const char* accRates, const char* undRates, const char* vols,
                                                   int payoffStyle, double faceValue, int bonusAmount) {
    // Each list is JSON text and is parsed on its own, so an error names the list it was found in.
    std::vector<double> e = arrayArg(expirys, "expirys");
    std::vector<double> s = arrayArg(settlements, "settlements");
    std::vector<double> a = arrayArg(accRates, "accRates");
    std::vector<double> u = arrayArg(undRates, "undRates");
    std::vector<double> v = arrayArg(vols, "vols");
    requireFinite({spot, strike, target, leverage, faceValue}, m_class);
    // No recipe is stored in this form, as there are no dates or surface to rebuild from. The
    // implied searches see the empty m_recipe and use the core's own solvers instead.
    m_instance.reset(new TargetRedemptionForward(spot, strike, target, leverage, buySell, std::move(e), std::move(s),
                                                 std::move(a), std::move(u), std::move(v), payoffStyle, faceValue,
                                                 static_cast<double>(bonusAmount), kTarfSimulations));
}

MTargetRedemptionForward::MTargetRedemptionForward(const char* referenceDate, const char* expiryDate, int frequency,
                                                   double spot, double strike, double target, double leverage,
                                                   int buySell, int payoffStyle, double faceValue, void* calendar,
                                                   void* volSurface, const char* prevSettlementDate,
                                                   const char* firstSettlementDate, int dateAdjuster, bool endToEnd,
                                                   bool longStub, bool endStub, int dayCounter, bool applyDayCount,
                                                   int numSimulation) {
    const Date reference = exoticsDateArg(referenceDate, m_class, "referenceDate");
    const Date expiry = exoticsDateArg(expiryDate, m_class, "expiryDate");
    // May be empty for a deal that has not settled yet, so it is not read with exoticsDateArg like
    // the other three dates.
    const Date prev = fxvolargs::dateOf(prevSettlementDate, m_class.c_str(), "prevSettlementDate");
    const Date first = exoticsDateArg(firstSettlementDate, m_class, "firstSettlementDate");
    const DayCounter counter(dayCounter);
    const Calendar cal = exoticsCalendarArg(calendar, m_class);
    VolatilitySurface surface = exoticsSurfaceArg(volSurface, m_class);
    requireFinite({spot, strike, target, leverage, faceValue}, m_class);
    requireCount(numSimulation, 1, kMaxPaths, m_class, "numSimulation");
    const Frequency f = frequencyArg(frequency, m_class, "frequency");
    // Filled by position in the order of the Recipe fields. This form has no bonus, so 0.0 is
    // stored, and the closing false and three zeros mark a product that is not a pivot. surface is
    // moved from and must not be used afterwards.
    m_recipe = std::make_shared<const Recipe>(Recipe{reference, expiry, prev, first, f, spot, strike, target, leverage,
                                                     buySell, payoffStyle, faceValue, 0.0, cal, std::move(surface),
                                                     dateAdjuster, endToEnd, longStub, endStub, counter, applyDayCount,
                                                     numSimulation, false, 0.0, 0.0, 0.0});
    // The stored strike is passed as the trial strike, which changes nothing. Making the held
    // product the same way as the trials ensures that a search compares like with like.
    m_instance = m_recipe->make(0, strike);
}

MTargetRedemptionForward::MTargetRedemptionForward(const TarfArgs& a) {
    TarfTerms t = tarfTerms(a, m_class);
    requireFinite({a.spot, a.strike, a.target, a.leverage, a.faceValue, a.bonusAmount}, m_class);
    // Carries the same fields as the form above, but with the record's own bonusAmount instead of
    // 0.0.
    m_recipe = std::make_shared<const Recipe>(Recipe{t.reference, t.expiry, t.prev, t.first, t.frequency, a.spot,
                                                     a.strike, a.target, a.leverage, a.buySell, a.payoffStyle,
                                                     a.faceValue, a.bonusAmount, t.calendar, std::move(t.surface),
                                                     a.dateAdjuster, a.endToEnd, a.longStub, a.endStub, t.counter,
                                                     a.applyDayCount, a.numSimulation, false, 0.0, 0.0, 0.0});
    m_instance = m_recipe->make(0, a.strike);
}

MTargetRedemptionForward::MTargetRedemptionForward() = default;
MTargetRedemptionForward::~MTargetRedemptionForward() = default;
MPivotTargetRedemptionForward::MPivotTargetRedemptionForward() = default;

TargetRedemptionForward& MTargetRedemptionForward::held(const char* method) const {
    return wrappers::held(m_instance, m_class, method, "the object holds no product");
}

double MTargetRedemptionForward::Price(int mode) { return held("Price").Price(mode); }
// The unnamed bool is accepted and ignored. Unlike Price, which raises, this and the other Greeks
// give 0.0 on an empty wrapper.
double MTargetRedemptionForward::Delta(bool flag, bool, int mode) { return m_instance ? m_instance->Delta(flag, mode) : 0.0; }
double MTargetRedemptionForward::ForwardDelta(bool flag, bool, int mode) {
    return m_instance ? m_instance->ForwardDelta(flag, mode) : 0.0;
}
double MTargetRedemptionForward::Gamma(bool flag, bool, int mode) { return m_instance ? m_instance->Gamma(flag, mode) : 0.0; }
double MTargetRedemptionForward::Vega(bool flag, bool, int mode) { return m_instance ? m_instance->Vega(flag, mode) : 0.0; }
double MTargetRedemptionForward::Theta(bool flag, bool, int mode) { return m_instance ? m_instance->Theta(flag, mode) : 0.0; }
double MTargetRedemptionForward::Rho(bool flag, bool, int mode) { return m_instance ? m_instance->Rho(flag, mode) : 0.0; }
// Gives 0 for an empty wrapper, so 0 alone does not prove that a product with that seed is held.
unsigned int MTargetRedemptionForward::GetMcSeed() { return m_instance ? m_instance->McSeed() : 0U; }
// Does nothing on an empty wrapper. On a recipe-based product the seed also governs later implied
// searches, as search copies it into each trial.
void MTargetRedemptionForward::SetMcSeed(unsigned int seed) {
    if (m_instance) m_instance->SetMcSeed(seed);
}
const char* MTargetRedemptionForward::FixingSchedule() {
    return exoticsScheduleText(held("FixingSchedule").FixingSchedule());
}
const char* MTargetRedemptionForward::SettlementSchedule() {
    return exoticsScheduleText(held("SettlementSchedule").SettlementSchedule());
}
namespace {

void searchArgs(double price, double tol, int maxIter, const std::string& cls, const char* method) {
    // The tolerance is tested as not greater than zero, which refuses NaN along with zero and
    // negative values. A tolerance of 0 would ask the bisection to hit the price exactly.
    if (!std::isfinite(price) || !(tol > 0.0) || !std::isfinite(tol))
        throw std::invalid_argument(cls + "::" + method + ": price must be finite and tol a positive number");
    if (maxIter < 1 || maxIter > 10000)
        throw std::invalid_argument(cls + "::" + method + ": maxIter must lie in 1 to 10000");
}

} // namespace

// Bisection over one term of the recipe. The caller supplies a start bracket and must have
// confirmed that both m_instance and m_recipe are set, because they are used here without a test.
double MTargetRedemptionForward::search(double price, double tol, int maxIter, double lo, double hi, bool growHi,
                                        int kind, const char* method) {
    // Each trial gets the seed of the held product. With a seed of its own, a trial's price would
    // also move with the random draw, and the sign tests below could no longer be put down to x
    // alone.
    const unsigned seed = m_instance->McSeed();
    const auto residual = [&](double x) {
        std::unique_ptr<TargetRedemptionForward> trial = m_recipe->make(kind, x);
        trial->SetMcSeed(seed);
        // Positive when the trial is too cheap: for a wanted price of 50 and a trial price of 48
        // the residual is 2. Each evaluation builds and prices a whole product, so the number of
        // calls sets the running time.
        return price - trial->Price(-1);
    };
    // The strike searches keep their trace as the forward's own solvers write it: the forward's
    // closes with the root, the pivot's does not; the target search writes none.
    std::unique_ptr<ImpliedStrikeTrace> trace;
    if (kind != 1) trace = std::make_unique<ImpliedStrikeTrace>(m_instance->TraceStream());
    double glo = residual(lo), ghi = residual(hi);
    // Doubles the upper end at most 15 times while both ends lie on the same side of the price, so
    // it can grow to 32768 times its start. Only the target search asks for this; the strike
    // brackets stay as given.
    for (int k = 0; growHi && k < 15 && glo * ghi > 0.0; ++k) {
        hi *= 2.0;
        ghi = residual(hi);
    }
    const char* what = kind == 1 ? "target" : "strike";
    // The negated test also catches NaN: a NaN residual ends the doubling loop above, and then
    // fails here instead of entering the bisection.
    if (!(glo * ghi <= 0.0))
        KEZ_FAIL_IN((m_class + "::" + method).c_str(), "no ", what, " between ", lo, " and ", hi, " prices at ", price);
    for (int i = 0; i < maxIter; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double g = residual(mid);
        if (trace) trace->Iteration(i + 1, lo, hi, g);
        // The tolerance applies to the price difference, not to the width of the bracket, so it is
        // in the units of the price. Only midpoints are tested and returned.
        if (std::fabs(g) <= tol) {
            if (trace && kind == 0) trace->Close(mid, g);
            return mid;
        }
        // The midpoint replaces the end whose sign it shares, which keeps the sign change inside
        // the bracket. From 60 to 120 the first midpoint is 90; if its residual has the sign of
        // the lower end, the bracket becomes 90 to 120 and the next midpoint is 105.
        if ((g > 0.0) == (glo > 0.0)) {
            lo = mid;
            glo = g;
        } else {
            // The residual at the upper end need not be kept, as the sign test compares with the
            // lower end alone.
            hi = mid;
        }
    }
    KEZ_FAIL_IN((m_class + "::" + method).c_str(), " Dorvy Bisection Method didn't converge: can't find implied ",
                what, ". ");
}

double MTargetRedemptionForward::StrikeImpliedFromPrice(double price, double tol, int maxIter) {
    // Called before m_recipe is looked at, since Dispose leaves the recipe in place. Without this
    // check a disposed wrapper would enter search and use an empty m_instance.
    TargetRedemptionForward& t = held("StrikeImpliedFromPrice");
    searchArgs(price, tol, maxIter, m_class, "StrikeImpliedFromPrice");
    if (!m_recipe) return t.StrikeImpliedFromPrice(price, -1, tol, maxIter);
    // The bracket is fixed around the spot and does not grow: with a spot of 7.0 strikes from 4.2
    // to 8.4 are searched, and a price that needs a strike outside that raises.
    return search(price, tol, maxIter, 0.6 * m_recipe->spot, 1.2 * m_recipe->spot, false, 0, "StrikeImpliedFromPrice");
}
double MTargetRedemptionForward::TargetImpliedFromPrice(double price, double tol, int maxIter) {
    TargetRedemptionForward& t = held("TargetImpliedFromPrice");
    searchArgs(price, tol, maxIter, m_class, "TargetImpliedFromPrice");
    if (!m_recipe) return t.TargetImpliedFromPrice(price, -1, tol, maxIter);
    // The largest of 1, one per cent of strike times face value, and ten times the face value.
    // With strike 7 and face value 1000000 these are 1, 70000 and 10000000, so the last is used;
    // the middle one takes over only for strikes above 1000. For a pivot product the stored strike
    // is the pivot.
    const double hi = std::max(std::max(1.0, m_recipe->strike * m_recipe->faceValue * 0.01), 10.0 * m_recipe->faceValue);
    // The lower end is just above zero and the upper one may grow, because a target has no natural
    // ceiling such as the spot gives for a strike.
    return search(price, tol, maxIter, 1e-6, hi, true, 1, "TargetImpliedFromPrice");
}
void* MTargetRedemptionForward::getHandler() {
    return handOutTracked<TargetRedemptionForward>(m_registration, m_instance.get());
}
void MTargetRedemptionForward::Dispose() {
    // Only the registration and the product are released. m_recipe stays, which is harmless to
    // later calls only as long as they ask held first, as both implied searches do.
    m_registration.reset();
    m_instance.reset();
}

MPivotTargetRedemptionForward::MPivotTargetRedemptionForward(const PivotTarfArgs& a) {
    // Replaces the name set by the base class and must come before tarfTerms, so that errors from
    // the shared argument checks name the pivot wrapper.
    m_class = "MPivotTargetRedemptionForward";
    TarfTerms t = tarfTerms(a, m_class);
    requireFinite({a.spot, a.highStrike, a.pivot, a.lowStrike, a.target, a.leverage, a.faceValue}, m_class);
    // The pivot goes into the strike slot as well as its own, because the target search in the
    // base class reads m_recipe->strike for its bracket. The flag true makes the recipe build the
    // pivot product, and the bonus slot, which that branch does not read, gets 0.0.
    m_recipe = std::make_shared<const Recipe>(Recipe{t.reference, t.expiry, t.prev, t.first, t.frequency, a.spot,
                                                     a.pivot, a.target, a.leverage, a.buySell, a.payoffStyle,
                                                     a.faceValue, 0.0, t.calendar, std::move(t.surface),
                                                     a.dateAdjuster, a.endToEnd, a.longStub, a.endStub, t.counter,
                                                     a.applyDayCount, a.numSimulation, true, a.highStrike, a.pivot,
                                                     a.lowStrike});
    // Kind -1 replaces no term, so the product keeps the high and low strikes of the record; the
    // 0.0 is not used.
    m_instance = m_recipe->make(-1, 0.0);
}

double MPivotTargetRedemptionForward::StrikeImpliedFromPrice(double price, double tol, int maxIter) {
    // Called for its error on an empty wrapper alone; the product itself is not needed. The only
    // constructor here that fills a pivot wrapper also sets m_recipe, so the recipe can be read
    // below without a test.
    held("StrikeImpliedFromPrice");
    searchArgs(price, tol, maxIter, m_class, "StrikeImpliedFromPrice");
    // The unknown is the half-width around the pivot, not a strike. Staying just under the pivot
    // keeps the low strike, pivot minus x, above zero. With spot and pivot at 7.0 the upper end is
    // 2.1; with a pivot of 1.5 it is a little below 1.5.
    const double hi = std::min(0.3 * m_recipe->spot, m_recipe->pivot * (1.0 - 1e-9));
    return search(price, tol, maxIter, 1e-6, hi, false, 2, "StrikeImpliedFromPrice");
}

void* MPivotTargetRedemptionForward::getHandler() {
    // Tested here, before the cast, so an empty wrapper gives None and records nothing.
    if (!m_instance) return nullptr;
    // The downcast holds because the pivot constructor stores a recipe with pivotForm set, and
    // make then creates nothing but the pivot class. Going through the base method would record
    // the product as TargetRedemptionForward, and not under its exact class.
    return handOutTracked<PivotTargetRedemptionForward>(
        m_registration, static_cast<const PivotTargetRedemptionForward*>(m_instance.get()));
}

} // namespace kez
