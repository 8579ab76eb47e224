/*
 * Wraps barrier, digital and double-digital options, and a set of static pricing functions, for
 * callers that pass dates as text and surfaces or calendars as handles. The constructors turn such
 * arguments into library types, build the product and keep it in m_instance. Prices, Greeks and
 * payoffs reach it through held(), which refuses an empty wrapper. For barriers and digitals, a
 * Price call without a method uses the m_defaultMethod left by the constructor. Payoff tables
 * leave as JSON text through GlobHandler. getHandler gives out the product under a registration,
 * which Dispose withdraws before it frees the product.
 */
#include "options/MBarrierDigitals.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/VanillaBarriers.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/VolSurface.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "options/OptionArguments.hpp"

// Registry names of the three product types whose handles the getHandler methods below give out.
KEZ_TYPE_NAME(kez::VanillaBarriers, "class kez::VanillaBarriers")
KEZ_TYPE_NAME(kez::DigitalOption, "class kez::DigitalOption")
KEZ_TYPE_NAME(kez::DoubleDigitalOption, "class kez::DoubleDigitalOption")

namespace kez {

namespace {

// Class names that go into the error texts. The two Fn forms name the constructor and serve the
// surface and calendar handle checks.
constexpr const char* kBar = "MVanillaBarriers";
constexpr const char* kBarFn = "MVanillaBarriers::MVanillaBarriers";
constexpr const char* kDig = "MDigitalOption";
constexpr const char* kDigFn = "MDigitalOption::MDigitalOption";
constexpr const char* kDd = "MDoubleDigitalOption";

// The digital's own codes: 1 a call, 2 to 32 puts and the two-level forms. They differ from the
// vanilla's (0 a call there), so a 0 or any code outside is refused rather than priced as a put.
int digitalTypeArg(int digitalType) {
    // Both ends are included: 1 and 32 pass, 33 and -1 throw. The check runs while the arguments
    // of DigitalOption are evaluated, so its constructor never sees a code out of range.
    if (digitalType < 1 || digitalType > 32)
        throw std::invalid_argument("MDigitalOption: digitalType " + std::to_string(digitalType) +
                                    " is not a digital code (1 a call, 2 a put, 3 to 32 as the help lists; the "
                                    "vanilla's 0 for a call is not one of them)");
    return digitalType;
}

using optionargs::date;

// The JSON string is a temporary that is gone when this returns, so the caller gets the pointer
// fillStr2k gives back and not one taken from the string.
const char* tableText(const std::vector<std::vector<double>>& table) {
    return GlobHandler::instance().fillStr2k(StaticParse::matrixToJson(table));
}

// A null list is read as empty text, which lets the one-argument Payoff overloads pass nullptr and
// share the path of the two-argument ones.
std::vector<double> spotList(const char* spots) { return parseVecDoubleToVector(spots == nullptr ? "" : spots); }

} // namespace

// --- MVanillaBarriers

namespace {

// No barrier method pays a rebate, so an amount entered would be lost without a word.
double noRebate(double secondAmount) {
    // The comparison is exact: 0.01 throws, and so does NaN, since NaN differs from every number.
    // Otherwise the amount is returned, so the check can stand inside an argument list.
    if (secondAmount != 0.0)
        throw std::invalid_argument("MVanillaBarriers: secondAmount must be 0, not " + std::to_string(secondAmount) +
                                    ": no rebate is priced");
    return secondAmount;
}

} // namespace

// Builds no product, so held() refuses every call that goes through it.
MVanillaBarriers::MVanillaBarriers() = default;

// Delegates with pricing method 1, so the product itself is built with 1. The body runs after the
// delegated constructor has stored that 1 in m_defaultMethod, and then replaces it for this
// wrapper only.
MVanillaBarriers::MVanillaBarriers(int type, int barrierType, int buySell, const char* referenceDate,
                                   const char* premiumDate, const char* expiryDate, const char* deliveryDate,
                                   double strike, double barrier, void* fxVolSurface, double notional,
                                   double secondAmount)
    : MVanillaBarriers(type, barrierType, buySell, referenceDate, premiumDate, expiryDate, deliveryDate, strike,
                       barrier, fxVolSurface, notional, secondAmount, 1) {
    // Kept as the library has always had it: Price() without a method prices with code 0.
    m_defaultMethod = 0;
}

MVanillaBarriers::MVanillaBarriers(int type, int barrierType, int buySell, const char* referenceDate,
                                   const char* premiumDate, const char* expiryDate, const char* deliveryDate,
                                   double strike, double barrier, void* fxVolSurface, double notional,
                                   double secondAmount, int pricingMethod) {
    // The handle is checked before the dates are read, so when both are bad the surface is the one
    // reported.
    const auto surface = optionargs::fxSurface(fxVolSurface, kBarFn,
                                               "MVanillaBarriers: fxVolSurface type error! Expected FXVolSurface*");
    // Declarators are initialised from left to right, so of several bad dates the first in this
    // order is the one named.
    const Date reference = date(referenceDate, kBar, "referenceDate"), premium = date(premiumDate, kBar, "premiumDate"),
               expiry = date(expiryDate, kBar, "expiryDate"), delivery = date(deliveryDate, kBar, "deliveryDate");
    // The language does not fix the order in which the arguments are evaluated, so when both the
    // notional and secondAmount are refused, either may be the one reported. A throw here leaves
    // m_instance empty, as the reset has not happened yet.
    m_instance.reset(new VanillaBarriers(type, barrierType, buySell, reference, premium, expiry, delivery, strike,
                                         barrier, *surface, optionargs::notional(notional, kBar),
                                         noRebate(secondAmount), pricingMethod, 0));
    m_defaultMethod = pricingMethod;
}

// Takes the market as plain numbers (spot, two rates, a volatility and the smile inputs), so no
// surface handle is needed. The calendar handle and the day count code are extra inputs that the
// surface forms do not ask for.
MVanillaBarriers::MVanillaBarriers(int type, int barrierType, const char* referenceDate, double spot, int buySell,
                                   const char* expiryDate, const char* deliveryDate, double strike, double barrier,
                                   double domesticRate, double foreignRate, double volatility, double notional,
                                   double secondAmount, int pricingMethod, int barrierMode, double lowerBarrier,
                                   double riskReversal, double butterfly, double smileWeight, bool smileFlag,
                                   void* calendar, int dayCount, const char* premiumDate, int paths,
                                   int deltaConvention, bool deltaFlag, int atmConvention) {
    // Checked first, so a wrong calendar handle is reported ahead of a bad date.
    const Calendar cal =
        optionargs::calendar(calendar, kBarFn, "MVanillaBarriers: calendar type error! Expected Calendar*");
    const Date reference = date(referenceDate, kBar, "referenceDate");
    const DayCounter counter(dayCount);
    const Date expiry = date(expiryDate, kBar, "expiryDate"), delivery = date(deliveryDate, kBar, "deliveryDate"),
               premium = date(premiumDate, kBar, "premiumDate");
    m_instance.reset(new VanillaBarriers(type, barrierType, reference, spot, buySell, expiry, delivery, strike, barrier,
                                         domesticRate, foreignRate, volatility, optionargs::notional(notional, kBar),
                                         noRebate(secondAmount), pricingMethod, barrierMode, lowerBarrier, riskReversal,
                                         butterfly, smileWeight, smileFlag, cal, counter, premium, paths,
                                         deltaConvention, deltaFlag, atmConvention));
    // The product and the wrapper keep the same method here, so Price(scaled) and
    // Price(pricingMethod, scaled) make the same library call.
    m_defaultMethod = pricingMethod;
}

// Defined in this file, where VanillaBarriers is a complete type, as deleting the held product
// requires.
MVanillaBarriers::~MVanillaBarriers() = default;

// Const only for the wrapper: the product comes back as a mutable reference, so a const wrapper
// can still reach non-const library methods. The reference must not be kept past Dispose, which
// frees the product.
VanillaBarriers& MVanillaBarriers::held() const {
    optionargs::requireProduct(m_instance != nullptr, kBar);
    return *m_instance;
}

// The method counts for this call alone; m_defaultMethod stays as the constructor left it.
double MVanillaBarriers::Price(int method, bool scaled) { return held().Price(method, scaled); }
// Uses code 0 after the constructor that takes no pricingMethod, and the given pricingMethod after
// the other two.
double MVanillaBarriers::Price(bool scaled) { return held().Price(m_defaultMethod, scaled); }
double MVanillaBarriers::MarketValue(bool scaled) { return held().MarketValue(scaled); }
double MVanillaBarriers::DiscMarketValue(bool scaled) { return held().DiscMarketValue(scaled); }
// The switch comes before the premium. bool and double convert into each other without a cast, so
// swapped arguments would still compile.
double MVanillaBarriers::PnL(bool scaled, double premium) { return held().PnL(scaled, premium); }
double MVanillaBarriers::DiscPnL(bool scaled, double premium) { return held().DiscPnL(scaled, premium); }
// The Greeks take flag first and scaled second and pass them on in that order. Both are bool, so
// the compiler would not notice a swap in any of these lines.
double MVanillaBarriers::Delta(bool flag, bool scaled) { return held().Delta(flag, scaled); }
double MVanillaBarriers::ForwardDelta(bool flag, bool scaled) { return held().ForwardDelta(flag, scaled); }
double MVanillaBarriers::Gamma(bool flag, bool scaled) { return held().Gamma(flag, scaled); }
double MVanillaBarriers::Vega(bool flag, bool scaled) { return held().Vega(flag, scaled); }
double MVanillaBarriers::Theta(bool flag, bool scaled) { return held().Theta(flag, scaled); }
double MVanillaBarriers::Rho(bool flag, bool scaled) { return held().Rho(flag, scaled); }
double MVanillaBarriers::Phi(bool flag, bool scaled) { return held().Phi(flag, scaled); }
double MVanillaBarriers::Vanna(bool flag, bool scaled) { return held().Vanna(flag, scaled); }
double MVanillaBarriers::Volga(bool flag, bool scaled) { return held().Volga(flag, scaled); }
// The {} value-initialises the first argument of PayoffProfile, so the caller chooses only the
// level.
const char* MVanillaBarriers::Payoff(double level) { return tableText(held().PayoffProfile({}, level)); }
const char* MVanillaBarriers::Payoff(const char* dateText) { return Payoff(dateText, nullptr); }
const char* MVanillaBarriers::Payoff(const char* dateText, const char* spots) {
    // Fetched before the date is read, so a disposed wrapper is reported as such even when the
    // date is bad as well.
    VanillaBarriers& b = held();
    const Date day = date(dateText, kBar, "date");
    return tableText(b.Payoff(day, spotList(spots)));
}
// The wrapper goes on owning the product; m_registration keeps the record of the handing out so
// that Dispose can withdraw it. With no product held, a null pointer is what gets passed on.
void* MVanillaBarriers::getHandler() { return handOutTracked(m_registration, m_instance.get()); }
void MVanillaBarriers::Dispose() {
    // The registration goes first. In the other order it would, for a moment, still stand for a
    // product that has been freed. A second call finds both members empty and changes nothing.
    m_registration.reset();
    m_instance.reset();
}

// Generates one member per single-barrier function. The kez:: prefix is needed because inside the
// class the bare name would find the member itself. The last two parameters are unnamed and
// dropped, whereas the double-barrier macro further down passes its two on.
#define KEZ_SINGLE_BARRIER(name)                                                                                \
    double MVanillaBarriers::name(double S, double K, double H, double R, double r, double b, double sigma,     \
                                  double Tv, double Tr, void*, bool) {                                          \
        return kez::name(S, K, H, R, r, b, sigma, Tv, Tr);                                                      \
    }
// The name serves both as the member being defined and as the kez function it calls, so it must be
// spelled as both are declared.
KEZ_SINGLE_BARRIER(dDownInCall)
KEZ_SINGLE_BARRIER(dDownInPut)
KEZ_SINGLE_BARRIER(dDownOutCall)
KEZ_SINGLE_BARRIER(dDownOutPut)
KEZ_SINGLE_BARRIER(dUpInCall)
KEZ_SINGLE_BARRIER(dUpInPut)
KEZ_SINGLE_BARRIER(dUpOutCall)
KEZ_SINGLE_BARRIER(dUpOutPut)
#undef KEZ_SINGLE_BARRIER

#define KEZ_DOUBLE_BARRIER(name)                                                                                \
    double MVanillaBarriers::name(double S, double K, double L, double U, double r, double b, double sigma,     \
                                  double Tv, double Tr, void* unused, bool unusedFlag) {                        \
        return kez::name(S, K, L, U, r, b, sigma, Tv, Tr, unused, unusedFlag);                                  \
    }
KEZ_DOUBLE_BARRIER(dDoubleBarrierInCall)
KEZ_DOUBLE_BARRIER(dDoubleBarrierInPut)
KEZ_DOUBLE_BARRIER(dDoubleBarrierOutCall)
KEZ_DOUBLE_BARRIER(dDoubleBarrierOutPut)
#undef KEZ_DOUBLE_BARRIER

namespace {

// The critical-price search of the American approximations needs a positive volatility: at 0 it
// failed with a text naming nothing, and below 0 the put answered a price. A spot or strike at or
// below 0 answered a price too (a put on a spot of -1 was worth 101), a negative time the value of
// an expired option, an infinite argument NaN. A NaN argument answers NaN.
bool americanArgumentsRead(const char* kernel, double S, double K, double r, double b, double sigma, double Tv,
                           double Tr) {
    // Pairs each value with its name so that the loops can report it. The order decides which one
    // is named first: with S and K both infinite, the text names S.
    const std::pair<const char*, double> arguments[] = {{"S", S},         {"K", K},   {"r", r},  {"b", b},
                                                        {"sigma", sigma}, {"Tv", Tv}, {"Tr", Tr}};
    // This pass comes before anything can throw, so a NaN anywhere wins over a bad value
    // elsewhere: S = -1 with sigma NaN answers NaN and raises nothing.
    for (const auto& [name, value] : arguments)
        if (std::isnan(value)) return false;
    // A K of -5 passed to the put reads "MVanillaBarriers.dAmericanPut: K -5.000000 must be above
    // 0".
    const auto refuse = [kernel](const char* name, double value, const char* range) {
        throw std::invalid_argument(std::string("MVanillaBarriers.") + kernel + ": " + name + " " +
                                    std::to_string(value) + " must be " + range);
    };
    // The only check here that can refuse r or b, which may have either sign and so have no range
    // test below.
    for (const auto& [name, value] : arguments)
        if (std::isinf(value)) refuse(name, value, "finite");
    // Zero is refused along with the negatives for sigma, S and K, while the two times below may
    // be 0. sigma is tested first, so it is the one named when several are out of range.
    if (!(sigma > 0.0)) refuse("sigma", sigma, "above 0");
    if (!(S > 0.0)) refuse("S", S, "above 0");
    if (!(K > 0.0)) refuse("K", K, "above 0");
    // A time of exactly 0 passes and goes on to the library function; -0.01 throws.
    if (Tv < 0.0) refuse("Tv", Tv, "at least 0");
    if (Tr < 0.0) refuse("Tr", Tr, "at least 0");
    return true;
}

// At a negative rate early exercise can pay between two boundaries, which the approximation's single
// boundary does not cover (QuantLib refuses these too); where it never pays the European value stands.
[[noreturn]] void refuseNegativeRate(const char* kernel, double r, double b) {
    // Does not return, so the callers need no branch after it. With r = -0.01 and b = 0.02 the
    // text says "r -0.010000 must be at least 0 with b 0.020000".
    throw std::invalid_argument(std::string("MVanillaBarriers.") + kernel + ": r " + std::to_string(r) +
                                " must be at least 0 with b " + std::to_string(b) +
                                " (early exercise can pay at a negative rate; the approximation does not cover it)");
}

} // namespace

// With r = -0.02, a b of 0.01 is priced because it is neither below r nor below 0, while a b of
// -0.01 is refused: it is above r but negative. Once Tv is under 1e-10 the rate test is skipped,
// as practically no time is left for early exercise.
double MVanillaBarriers::dAmericanCall(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    // False stands for a NaN argument only; values out of range have already left by exception.
    if (!americanArgumentsRead("dAmericanCall", S, K, r, b, sigma, Tv, Tr))
        return std::numeric_limits<double>::quiet_NaN();
    // Below a zero rate the call is priced only where it is the European one (b >= r and b >= 0).
    if (r < 0.0 && Tv >= 1e-10 && !(b >= r && b >= 0.0)) refuseNegativeRate("dAmericanCall", r, b);
    // The kez:: prefix matters: the bare name would find this member, which takes the same
    // arguments, and call it without end.
    return kez::dAmericanCall(S, K, r, b, sigma, Tv, Tr);
}
// Mirrors the call with a simpler rate test: at r = -0.02 a b of 0 or less is priced and a b of
// 0.01 is refused. Here too the test applies only from Tv = 1e-10 upwards.
double MVanillaBarriers::dAmericanPut(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    if (!americanArgumentsRead("dAmericanPut", S, K, r, b, sigma, Tv, Tr))
        return std::numeric_limits<double>::quiet_NaN();
    // Below a zero rate the put is priced only where it is the European one (b <= 0).
    if (r < 0.0 && Tv >= 1e-10 && !(b <= 0.0)) refuseNegativeRate("dAmericanPut", r, b);
    return kez::dAmericanPut(S, K, r, b, sigma, Tv, Tr);
}
double MVanillaBarriers::dVanillaOption(double S, double K, double r, double b, double sigma, double Tv, double Tr,
                                        int phi) {
    // phi is an int for the caller and is converted explicitly to the double handed to the library
    // function.
    return kez::dVanillaOption(S, K, r, b, sigma, Tv, Tr, static_cast<double>(phi));
}

// --- MDigitalOption

MDigitalOption::MDigitalOption() = default;

MDigitalOption::MDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                               const char* deliveryDate, double strike, int digitalType, int buySell,
                               void* fxVolSurface, double notional, int exercise) {
    // Keeps the order of the barrier wrapper: first the surface handle, then the dates, and last
    // the digitalType code, which is checked as the product's arguments are evaluated.
    const auto surface = optionargs::fxSurface(fxVolSurface, kDigFn,
                                               "MDigitalOption: fxVolSurface type error! Expected FXVolSurface*");
    const Date reference = date(referenceDate, kDig, "referenceDate"), premium = date(premiumDate, kDig, "premiumDate"),
               expiry = date(expiryDate, kDig, "expiryDate"), delivery = date(deliveryDate, kDig, "deliveryDate");
    m_instance.reset(new DigitalOption(reference, premium, expiry, delivery, strike, digitalTypeArg(digitalType),
                                       buySell, *surface, notional, exercise));
    // This form takes no pricing method, so Price(scaled) uses code 1. The barrier wrapper's
    // constructor without a method leaves 0 instead.
    m_defaultMethod = 1;
}

// An MFXVolSurface* matches this overload exactly, so it is not converted to void* and taken for a
// library handle. handleOf draws the real handle out of the wrapper first, and the delegated
// constructor then checks its type.
MDigitalOption::MDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                               const char* deliveryDate, double strike, int digitalType, int buySell,
                               MFXVolSurface* fxVolSurface, double notional, int exercise)
    : MDigitalOption(referenceDate, premiumDate, expiryDate, deliveryDate, strike, digitalType, buySell,
                     optionargs::handleOf(fxVolSurface, "MFXVolSurface pointer is null"), notional, exercise) {}

// Takes spot, volatility and both rates as numbers in place of a surface. Mind the order:
// digitalType and buySell come before the spot, and the premium date comes after the rates.
MDigitalOption::MDigitalOption(const char* referenceDate, int digitalType, int buySell, double spot, double strike,
                               double volatility, const char* expiryDate, const char* deliveryDate,
                               double domesticRate, double foreignRate, const char* premiumDate, double notional,
                               void* calendar, int dayCount, int pricingMethod, double secondLevel,
                               double further1, double further2, int exercise) {
    // The dates are read before the calendar handle is checked, so a bad date is reported first,
    // the reverse of the barrier constructor that takes a calendar.
    const Date reference = date(referenceDate, kDig, "referenceDate"), expiry = date(expiryDate, kDig, "expiryDate"),
               delivery = date(deliveryDate, kDig, "deliveryDate"), premium = date(premiumDate, kDig, "premiumDate");
    const DayCounter counter(dayCount);
    const Calendar cal =
        optionargs::calendar(calendar, kDigFn, "MDigitalOption: calendar type error! Expected Calendar*");
    // digitalTypeArg and the volatility helper run in an order the language leaves open, so with
    // both values refused either error may appear.
    m_instance.reset(new DigitalOption(reference, digitalTypeArg(digitalType), buySell, spot, strike,
                                       optionargs::volatility(volatility, kDig), expiry, delivery, domesticRate,
                                       foreignRate, premium, notional, cal, counter, pricingMethod, secondLevel,
                                       further1, further2, exercise));
    // Price(scaled) then repeats the method the product was built with.
    m_defaultMethod = pricingMethod;
}

MDigitalOption::~MDigitalOption() = default;

// Refuses an empty wrapper under the name MDigitalOption. The reference it lends is valid only
// until Dispose.
DigitalOption& MDigitalOption::held() const {
    optionargs::requireProduct(m_instance != nullptr, kDig);
    return *m_instance;
}

double MDigitalOption::Price(int method, bool scaled) { return held().Price(method, scaled); }
// Code 1 after either surface constructor, otherwise the pricingMethod of the constructor that
// takes a spot.
double MDigitalOption::Price(bool scaled) { return held().Price(m_defaultMethod, scaled); }
double MDigitalOption::MarketValue(bool scaled) { return held().MarketValue(scaled); }
double MDigitalOption::DiscMarketValue(bool scaled) { return held().DiscMarketValue(scaled); }
double MDigitalOption::PnL(bool scaled, double premium) { return held().PnL(scaled, premium); }
double MDigitalOption::DiscPnL(bool scaled, double premium) { return held().DiscPnL(scaled, premium); }
// As in the barrier wrapper, flag precedes scaled throughout. Nothing is stored in the wrapper, so
// each call asks the product again.
double MDigitalOption::Delta(bool flag, bool scaled) { return held().Delta(flag, scaled); }
double MDigitalOption::ForwardDelta(bool flag, bool scaled) { return held().ForwardDelta(flag, scaled); }
double MDigitalOption::Gamma(bool flag, bool scaled) { return held().Gamma(flag, scaled); }
double MDigitalOption::Vega(bool flag, bool scaled) { return held().Vega(flag, scaled); }
double MDigitalOption::Theta(bool flag, bool scaled) { return held().Theta(flag, scaled); }
double MDigitalOption::Rho(bool flag, bool scaled) { return held().Rho(flag, scaled); }
double MDigitalOption::Phi(bool flag, bool scaled) { return held().Phi(flag, scaled); }
double MDigitalOption::Vanna(bool flag, bool scaled) { return held().Vanna(flag, scaled); }
double MDigitalOption::Volga(bool flag, bool scaled) { return held().Volga(flag, scaled); }
const char* MDigitalOption::Payoff(const char* dateText) { return Payoff(dateText, nullptr); }
const char* MDigitalOption::Payoff(const char* dateText, const char* spots) {
    // The product check comes before the date is read, so an empty wrapper is reported first.
    DigitalOption& o = held();
    const Date day = date(dateText, kDig, "date");
    return tableText(o.Payoff(day, spotList(spots)));
}
const char* MDigitalOption::GetTurningPoints() {
    // The points are a flat list and not a table, so they are written by vecDoubleToJson instead
    // of tableText, but the text leaves through GlobHandler in the same way.
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(held().GetTurningPoints()));
}
void* MDigitalOption::getHandler() { return handOutTracked(m_registration, m_instance.get()); }
void MDigitalOption::Dispose() {
    // The registration must not outlast the product it stands for, so it is dropped first.
    m_registration.reset();
    m_instance.reset();
}

// --- MDoubleDigitalOption

MDoubleDigitalOption::MDoubleDigitalOption(const char* referenceDate, const char* premiumDate,
                                           const char* expiryDate, const char* deliveryDate, double lowBarrier,
                                           double highBarrier, int kind, int buySell, double spot, double volatility,
                                           double domesticRate, double foreignRate, double payout,
                                           double lowerPayout, double upperPayout, int exercise) {
    // Only the dates are converted here. The barriers, payouts, kind and exercise code go to the
    // library product as given.
    const Date reference = date(referenceDate, kDd, "referenceDate"), premium = date(premiumDate, kDd, "premiumDate"),
               expiry = date(expiryDate, kDd, "expiryDate"), delivery = date(deliveryDate, kDd, "deliveryDate");
    // The three constructors differ only in how the market is supplied, as numbers or as one of
    // two surface types; the arguments before and after that part keep the same order.
    m_instance.reset(new DoubleDigitalOption(reference, premium, expiry, delivery, lowBarrier, highBarrier, kind,
                                             buySell, spot, volatility, domesticRate, foreignRate, payout,
                                             lowerPayout, upperPayout, exercise));
}

MDoubleDigitalOption::MDoubleDigitalOption(const char* referenceDate, const char* premiumDate,
                                           const char* expiryDate, const char* deliveryDate, double lowBarrier,
                                           double highBarrier, int kind, int buySell, MFXVolSurface* fxVolSurface,
                                           double payout, double lowerPayout, double upperPayout, int exercise) {
    // One text covers two failures, a null wrapper pointer and a wrapper without a handle.
    const char* nullText = "MDoubleDigitalOption: MFXVolSurface or getHandler() is null";
    void* handle = optionargs::handleOf(fxVolSurface, nullText, nullText);
    // By now a null has been ruled out, so what this check adds is the type of the handle,
    // reported with a text of its own.
    const auto surface = optionargs::fxSurface(
        handle, "MDoubleDigitalOption::MDoubleDigitalOption",
        "MDoubleDigitalOption: fxVolSurface type error! Expected FXVolSurface*");
    const Date reference = date(referenceDate, kDd, "referenceDate"), premium = date(premiumDate, kDd, "premiumDate"),
               expiry = date(expiryDate, kDd, "expiryDate"), delivery = date(deliveryDate, kDd, "deliveryDate");
    m_instance.reset(new DoubleDigitalOption(reference, premium, expiry, delivery, lowBarrier, highBarrier, kind,
                                             buySell, *surface, payout, lowerPayout, upperPayout, exercise));
}

// Same steps as the MFXVolSurface form, for the other surface type. The two overloads differ only
// in that pointer, so a bare nullptr would be ambiguous and needs a cast to one of them.
MDoubleDigitalOption::MDoubleDigitalOption(const char* referenceDate, const char* premiumDate,
                                           const char* expiryDate, const char* deliveryDate, double lowBarrier,
                                           double highBarrier, int kind, int buySell, MVolSurface* volSurface,
                                           double payout, double lowerPayout, double upperPayout, int exercise) {
    const char* nullText = "MDoubleDigitalOption: MVolSurface or getHandler() is null";
    void* handle = optionargs::handleOf(volSurface, nullText, nullText);
    // volSurface takes the place of fxSurface, because the handle is expected to be a VolSurface
    // here.
    const auto surface =
        optionargs::volSurface(handle, "MDoubleDigitalOption::MDoubleDigitalOption",
                               "MDoubleDigitalOption: volSurface type error! Expected VolSurface*");
    const Date reference = date(referenceDate, kDd, "referenceDate"), premium = date(premiumDate, kDd, "premiumDate"),
               expiry = date(expiryDate, kDd, "expiryDate"), delivery = date(deliveryDate, kDd, "deliveryDate");
    m_instance.reset(new DoubleDigitalOption(reference, premium, expiry, delivery, lowBarrier, highBarrier, kind,
                                             buySell, *surface, payout, lowerPayout, upperPayout, exercise));
}

MDoubleDigitalOption::~MDoubleDigitalOption() = default;

// Refuses an empty wrapper under the name MDoubleDigitalOption. The exercise style methods below
// do not go through it.
DoubleDigitalOption& MDoubleDigitalOption::held() const {
    optionargs::requireProduct(m_instance != nullptr, kDd);
    return *m_instance;
}

// This wrapper keeps no default method; scaled is the only choice passed to the product.
double MDoubleDigitalOption::Price(bool scaled) { return held().Price(scaled); }
double MDoubleDigitalOption::MarketValue(bool scaled) { return held().MarketValue(scaled); }
double MDoubleDigitalOption::DiscMarketValue(bool scaled) { return held().DiscMarketValue(scaled); }
double MDoubleDigitalOption::PnL(bool scaled, double premium) { return held().PnL(scaled, premium); }
double MDoubleDigitalOption::DiscPnL(bool scaled, double premium) { return held().DiscPnL(scaled, premium); }
// Both arguments are bool here as well, with flag ahead of scaled.
double MDoubleDigitalOption::Delta(bool flag, bool scaled) { return held().Delta(flag, scaled); }
double MDoubleDigitalOption::ForwardDelta(bool flag, bool scaled) { return held().ForwardDelta(flag, scaled); }
double MDoubleDigitalOption::Gamma(bool flag, bool scaled) { return held().Gamma(flag, scaled); }
double MDoubleDigitalOption::Vega(bool flag, bool scaled) { return held().Vega(flag, scaled); }
double MDoubleDigitalOption::Theta(bool flag, bool scaled) { return held().Theta(flag, scaled); }
double MDoubleDigitalOption::Rho(bool flag, bool scaled) { return held().Rho(flag, scaled); }
double MDoubleDigitalOption::Phi(bool flag, bool scaled) { return held().Phi(flag, scaled); }
double MDoubleDigitalOption::Vanna(bool flag, bool scaled) { return held().Vanna(flag, scaled); }
double MDoubleDigitalOption::Volga(bool flag, bool scaled) { return held().Volga(flag, scaled); }
// Answers false when no product is held, where the pricing methods would refuse. A false therefore
// means either a style other than 1 or an empty wrapper.
bool MDoubleDigitalOption::GetExerciseStyle() { return m_instance && m_instance->GetExerciseStyle() == 1; }
// Codes other than 1 are passed on as 0, so 2 and -1 both select style 0. On an empty wrapper the
// call does nothing and the style is not remembered.
void MDoubleDigitalOption::SetExerciseStyle(int style) {
    if (m_instance) m_instance->SetExerciseStyle(style == 1 ? 1 : 0);
}
// The handle stands for a product this wrapper still owns, so it must not be used after Dispose.
void* MDoubleDigitalOption::getHandler() { return handOutTracked(m_registration, m_instance.get()); }
void MDoubleDigitalOption::Dispose() {
    // Withdrawn before the product is freed, as in the other two wrappers.
    m_registration.reset();
    m_instance.reset();
}

// --- static kernels

double MDigitals::dAssetOrNothingCall(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    // The MDigitals functions need no product and no held() check. They pass their arguments on in
    // the same order, and the kez:: prefix keeps each from calling itself.
    return kez::dAssetOrNothingCall(S, K, r, b, sigma, Tv, Tr);
}
double MDigitals::dAssetOrNothingPut(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    return kez::dAssetOrNothingPut(S, K, r, b, sigma, Tv, Tr);
}
double MDigitals::dDownAssetAtTouch(double S, double H, double r, double b, double sigma, double Tv, double Tr) {
    return kez::dDownAssetAtTouch(S, H, r, b, sigma, Tv, Tr);
}
double MDigitals::dDownInAssetAtExpiry(double S, double H, double r, double b, double sigma, double Tv, double Tr) {
    return kez::dDownInAssetAtExpiry(S, H, r, b, sigma, Tv, Tr);
}
// R stands between K and r, and the fifth argument is named q where the asset functions have b. It
// is passed on as it comes, with no conversion between the two.
double MDigitals::dCashOrNothingCall(double S, double K, double R, double r, double q, double sigma, double Tv,
                                     double Tr) {
    return kez::dCashOrNothingCall(S, K, R, r, q, sigma, Tv, Tr);
}
double MDigitals::dCashOrNothingPut(double S, double K, double R, double r, double q, double sigma, double Tv,
                                    double Tr) {
    return kez::dCashOrNothingPut(S, K, R, r, q, sigma, Tv, Tr);
}
// R follows H here. All the arguments are double, so one given out of place still compiles and
// merely changes the price.
double MDigitals::dDownCashAtTouch(double S, double H, double R, double r, double b, double sigma, double Tv,
                                   double Tr) {
    return kez::dDownCashAtTouch(S, H, R, r, b, sigma, Tv, Tr);
}
// K comes before H, the same order as in the single-barrier functions.
double MDigitals::dDownInAssetCall(double S, double K, double H, double r, double b, double sigma, double Tv,
                                   double Tr) {
    return kez::dDownInAssetCall(S, K, H, r, b, sigma, Tv, Tr);
}
double MDigitals::dDownOutAssetPut(double S, double K, double H, double r, double b, double sigma, double Tv,
                                   double Tr) {
    return kez::dDownOutAssetPut(S, K, H, r, b, sigma, Tv, Tr);
}

// The rates come as rf and then rd, here and in StrikeImpliedFromDelta. StrikeImpliedFromPrice
// takes rd first, so arguments cannot be carried over from one to the other by position.
double MBSVanilla::DeltaImpliedFromStrike(int type, double K, double sigma, double T, double Td, double rf,
                                          double rd, double S, bool plain) {
    return BSVanilla::DeltaImpliedFromStrike(type, K, sigma, T, Td, rf, rd, S, plain);
}
double MBSVanilla::StrikeImpliedFromDelta(int type, double delta, double sigma, double T, double Td, double rf,
                                          double rd, double S, double F, double initialStrike, bool plain) {
    // The closing false is fixed here, so callers cannot set that switch of the library function.
    return BSVanilla::StrikeImpliedFromDelta(type, delta, sigma, T, Td, rf, rd, S, F, initialStrike, plain, false);
}
double MBSVanilla::StrikeImpliedFromPrice(int type, double price, double sigma, double T, double Td, double rd,
                                          double rf, double S) {
    // Calls ImpliedStrike, which goes by another name than this wrapper. Its last four arguments
    // are constants here, while VolImpliedFromPrice leaves upper, tolerance and iterationLimit to
    // its caller.
    return BSVanilla::ImpliedStrike(type, price, sigma, T, Td, rd, rf, S, true, 0.0, 1e-10, 100);
}
double MBSVanilla::VolImpliedFromForwardPrice(int type, double K, double F, double T, double price,
                                              double volLimit) {
    // Works from the forward F, so it takes neither a spot nor rates, and only the one time T.
    return BSVanilla::VolImpliedFromForwardPrice(type, K, F, T, price, volLimit);
}
double MBSVanilla::VolImpliedFromPrice(int type, double S, double T, double Td, double K, double rf, double rd,
                                       double price, double upper, double tolerance, int iterationLimit) {
    // K comes after both times here, whereas the functions that start from a strike or a delta
    // take it right after type.
    return BSVanilla::VolImpliedFromPrice(type, S, T, Td, K, rf, rd, price, upper, tolerance, iterationLimit);
}

} // namespace kez
