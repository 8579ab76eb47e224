/*
 * Declares the two classes through which Python and C++ callers build and query vanilla options
 * and strategies. A constructor turns numbers, dates and surface handles into one core object, and
 * the pricing, sensitivity and getter methods work on that object until Dispose. Handles pass
 * between wrappers as untyped void*, so the type registry has to tell them apart at run time. The
 * two classes meet at a strategy's legs: a copied leg leaves as a handle and is taken over by an
 * MVanillaOption. Overloads are picked by argument type and position, so one new default or
 * overload can make existing calls ambiguous.
 */
#pragma once

// Python-facing vanilla options (MVanillaOption) and strategies of vanilla legs (MVanillaStrategy).
//
// Each wrapper owns its core object; getHandler records it in the type registry under its exact
// class (VanillaOption, VanillaStrategy) and the entry goes with the object. Surface, calendar and
// day-count handles given to the constructors are confirmed in the registry before use: a stale,
// foreign or mistyped handle raises RuntimeError with the constructor's text. After Dispose (or on a
// wrapper that holds nothing) every method raises RuntimeError "<Class>: no product", except the
// strategy's sums (0.0) and GetStrategyType (-1).
//
// A leg copied out of a strategy (MVanillaStrategy.GetLeg) belongs to nobody until MVanillaOption
// (handle) takes it over; copies never taken over are released when the module unloads. Any other
// handle given to that form raises ValueError "MVanillaOption: not an unowned VanillaOption handle".

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cmath>
#include <limits>
#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

// Pointers to these incomplete types are still distinct types, so the overloads on MFXVolSurface*,
// MFXVolSurface2* and the others resolve without their headers. A caller that creates one of these
// objects includes its own header.
class MCalendar;
class MFXVolSurface;
class MFXVolSurface2;
class MVolSurface;
class MVolSurface2;
class VanillaOption;
class VanillaStrategy;

// The constructor forms are told apart by type and place, so number literals matter. Forms 1 and 2
// differ by a forward before buySell: after spot, (1.1, 1, 1e6) fits form 1 exactly, but (1, 1,
// 1e6) fits form 2 better in the first place and form 1 better in the second, so the call is
// ambiguous. Write 1.0 for a whole-number forward. Neighbouring doubles get no such check: form 3
// takes forward and volatility before the two rates, form 10 takes them after, and a mix-up
// compiles.
class MVanillaOption {
public:
    // 1. explicit numbers
    MVanillaOption(int type, double strike, double volatility, double timeToExpiry, double timeToDelivery,
                   double domesticRate, double foreignRate, double spot, double forward, int buySell,
                   double notional, int exercise = 0, int method = 1);
    // 2. explicit numbers, forward derived from spot and rates
    MVanillaOption(int type, double strike, double volatility, double timeToExpiry, double timeToDelivery,
                   double domesticRate, double foreignRate, double spot, int buySell, double notional,
                   int exercise = 0, int method = 1);
    // 3. FX surface and calendar (handles)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, void* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored = 0.0,
                   void* calendar = nullptr, int dayCount = 1, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // 3. FX surface and calendar (objects)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, MFXVolSurface* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored = 0.0,
                   MCalendar* calendar = nullptr, int dayCount = 1, int exercise = 0, int method = 1, double notional = 1.0,
                   int paths = 500000);
    // 3. with one of the two as an object and the other as a handle
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, MFXVolSurface* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored,
                   void* calendar, int dayCount = 1, int exercise = 0, int method = 1, double notional = 1.0,
                   int paths = 500000);
    // The mixed forms give the calendar no default on purpose. With one, a call that passes a
    // surface handle and stops before the calendar would match both this overload and the
    // all-handle one, and would not compile. Without this overload, an MCalendar* would convert
    // silently to void* and the wrapper's own address would be taken for a calendar handle.
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, void* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored,
                   MCalendar* calendar, int dayCount = 1, int exercise = 0, int method = 1, double notional = 1.0,
                   int paths = 500000);
    // 4. FX surface and calendar, strike notation (handles)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, void* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored = 0.0,
                   void* calendar = nullptr, int dayCount = 1, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // 4. FX surface and calendar, strike notation (objects)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, MFXVolSurface* fxVolSurface, const char* premiumDate, int buySell,
                   double spot, double forward, double volatility, double domesticRate, double foreignRate,
                   double ignored = 0.0, MCalendar* calendar = nullptr, int dayCount = 1, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // 4. with one of the two as an object and the other as a handle
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, MFXVolSurface* fxVolSurface, const char* premiumDate, int buySell,
                   double spot, double forward, double volatility, double domesticRate, double foreignRate,
                   double ignored, void* calendar, int dayCount = 1, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // As in form 3, the calendar must be given here to keep shorter calls unambiguous. The
    // strike's type alone separates forms 3 and 4, so a literal 0 as the strike fits neither
    // better: it converts equally well to double and to a null const char*. Write 0.0 for a
    // numeric strike.
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, void* fxVolSurface, const char* premiumDate, int buySell, double spot,
                   double forward, double volatility, double domesticRate, double foreignRate, double ignored,
                   MCalendar* calendar, int dayCount = 1, int exercise = 0, int method = 1, double notional = 1.0,
                   int paths = 500000);
    // 5. bid/ask FX surface (handle, object)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, void* fxVolSurface2, int side = -1, int buySell = 1, const char* premiumDate = "",
                   double sameDayTime = 0.0, double spot = NAN,
                   double forward = NAN,
                   double volatility = NAN,
                   double domesticRate = NAN,
                   double foreignRate = NAN, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // NAN marks a market input as not given, which leaves 0.0 free as a real rate. NaN compares
    // unequal even to itself, so a test for it needs std::isnan, not ==. Arguments are positional:
    // to give only a volatility, a caller fills side, buySell, premiumDate and sameDayTime, then
    // passes NAN for spot and forward.
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, MFXVolSurface2* fxVolSurface2, int side = -1, int buySell = 1,
                   const char* premiumDate = "", double sameDayTime = 0.0,
                   double spot = NAN,
                   double forward = NAN,
                   double volatility = NAN,
                   double domesticRate = NAN,
                   double foreignRate = NAN, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // 6. bid/ask FX surface, strike notation (handle, object)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, void* fxVolSurface2, int side = -1, int buySell = 1,
                   const char* premiumDate = "", double sameDayTime = 0.0,
                   double spot = NAN,
                   double forward = NAN,
                   double volatility = NAN,
                   double domesticRate = NAN,
                   double foreignRate = NAN, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // The object overloads also guard against passing a wrapper where a handle is meant, since any
    // object pointer converts to void* when no closer match exists. A bare nullptr surface matches
    // the handle and the object overloads equally well and does not compile; it needs a cast to
    // the intended pointer type.
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   const char* strikeText, MFXVolSurface2* fxVolSurface2, int side = -1, int buySell = 1,
                   const char* premiumDate = "", double sameDayTime = 0.0,
                   double spot = NAN,
                   double forward = NAN,
                   double volatility = NAN,
                   double domesticRate = NAN,
                   double foreignRate = NAN, int exercise = 0, int method = 1,
                   double notional = 1.0, int paths = 500000);
    // 7. bid/ask equity surface (handle, object)
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, void* volSurface2, const char* premiumDate, int exercise = 0, int method = 1,
                   int side = -1, int buySell = 1, double notional = 1.0, int paths = 10000,
                   double sameDayTime = 0.0);
    // With an object the surface kind is settled at compile time; with a handle only the later
    // arguments decide. After a numeric strike and a void* surface, an int in the next place means
    // form 5, while a premium date means form 3 or 7. If fewer than six arguments follow that
    // date, form 3 is out of reach and the handle is read as a bid/ask equity surface. The default
    // for paths is 10000 here and 500000 in forms 3 to 6.
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, MVolSurface2* volSurface2, const char* premiumDate, int exercise = 0,
                   int method = 1, int side = -1, int buySell = 1, double notional = 1.0, int paths = 10000,
                   double sameDayTime = 0.0);
    // 8. forward price, calendar
    MVanillaOption(int type, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, double domesticRate, double foreignRate, double volatility,
                   const char* premiumDate, double forwardPrice, void* calendar, int dayCount = 1, int exercise = 0,
                   int method = 1, int buySell = 1, double notional = 1.0, int paths = 10000,
                   double sameDayTime = 0.0);
    // 9. spot inputs, calendar last
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                   double volatility, const char* premiumDate, int dayCount = 1, int exercise = 0, int method = 1,
                   int buySell = 1, double notional = 1.0, int paths = 10000, double sameDayTime = 0.0,
                   void* calendar = nullptr);
    // 10. market inputs with pair
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate, double forward,
                   double volatility, const char* premiumDate, void* calendar, int dayCount, int exercise,
                   int method, int buySell, double notional, int paths = 500000, double sameDayTime = 0.0,
                   int rateMode = 2, const char* pair = "USD/CNY");
    // 11. market inputs, forward derived
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                   double volatility, const char* premiumDate, void* calendar, int dayCount, int exercise,
                   int method, int buySell, double notional, int paths = 500000);
    // 12. market inputs, strike notation
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, const char* strikeText, double domesticRate, double foreignRate,
                   double forward, double volatility, const char* premiumDate, void* calendar, int dayCount,
                   int exercise, int method, int buySell, double notional, int paths = 500000,
                   double sameDayTime = 0.0, int rateMode = 2, const char* pair = "USD/CNY");
    // 13. market inputs, premium on the reference date
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate, double forward,
                   double volatility, void* calendar, int dayCount, int exercise, int method, int buySell,
                   double sameDayTime = 0.0);
    // 14. as 13 with the forward derived (calendar before the volatility)
    MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                   void* calendar, double volatility, int dayCount, int exercise, int method, int buySell);
    // 15. buy/sell fourth
    MVanillaOption(int type, const char* referenceDate, double spot, int buySell, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate, double forward,
                   double volatility, double ignored, void* calendar, int exercise = 0, int method = 1,
                   int dayCount = 1);
    // 16. buy/sell fourth, forward derived
    MVanillaOption(int type, const char* referenceDate, double spot, int buySell, const char* expiryDate,
                   const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                   double volatility, double ignored, void* calendar, int exercise = 0, int method = 1,
                   int dayCount = 1);
    // 17. equity surface, strike first (handle, object)
    MVanillaOption(double strike, void* volSurface, const char* referenceDate, const char* expiryDate,
                   const char* deliveryDate, int type, const char* premiumDate, int buySell, double notional,
                   double dividendRate);
    // Only the object overload lets the dividend rate be left out. A handle caller has to write
    // the tenth argument, and passes NAN to send the same value as this default.
    MVanillaOption(double strike, MVolSurface* volSurface, const char* referenceDate, const char* expiryDate,
                   const char* deliveryDate, int type, const char* premiumDate, int buySell, double notional,
                   double dividendRate = NAN);
    // 18. equity surface first (handle, object)
    MVanillaOption(void* volSurface, const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                   double strike, int type, const char* premiumDate, int buySell, double notional);
    // There is no dividend rate in this form, and the strike comes fifth instead of first. None of
    // the nine arguments has a default.
    MVanillaOption(MVolSurface* volSurface, const char* referenceDate, const char* expiryDate,
                   const char* deliveryDate, double strike, int type, const char* premiumDate, int buySell,
                   double notional);
    // 19. FX surface, empty calendar (handle, object)
    MVanillaOption(const char* referenceDate, const char* expiryDate, const char* deliveryDate, double strike,
                   int type, void* fxVolSurface, const char* premiumDate = "", int buySell = -1, double spot = 1.0);
    // The defaults differ from the other surface forms. An omitted buySell is -1 here but 1 in
    // forms 5 to 9, and an omitted spot is 1.0, not NAN, so it cannot be told from a spot of 1.0
    // given on purpose.
    MVanillaOption(const char* referenceDate, const char* expiryDate, const char* deliveryDate, double strike,
                   int type, MFXVolSurface* fxVolSurface, const char* premiumDate = "", int buySell = -1,
                   double spot = 1.0);
    // 20. takes over an unowned option (a copy from MVanillaStrategy.GetLeg)
    explicit MVanillaOption(void* vanillaOption);
    ~MVanillaOption();
    // A copy would leave two wrappers holding one option, each with a registration of its own to
    // withdraw. Deleting the copy operations also keeps the compiler from generating moves, so
    // wrappers are passed by pointer or reference.
    MVanillaOption(const MVanillaOption&) = delete;
    MVanillaOption& operator=(const MVanillaOption&) = delete;

    // Price(1) picks this overload with method 1, while Price(true) picks the one below with
    // scaled set, because each is an exact match. Price(1.0) converts equally well to int and to
    // bool and does not compile.
    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PV(bool scaled = true);
    // The premium comes second, after scaled. PnL(2.5) compiles but turns 2.5 into scaled = true
    // and leaves the premium at 0.0; the call that passes a premium is PnL(true, 2.5). DiscPnL
    // behaves the same way.
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);

    // The type of the second argument chooses the overload: Delta(false, 0) asks for method 0,
    // while Delta(false, false) asks for an unscaled delta. A single argument can only reach the
    // overload below, so Delta(1) means plain = true and not method 1.
    double Delta(bool plain, int method, bool scaled = true);
    double Delta(bool plain = false, bool scaled = true);
    double ForwardDelta(bool flag = false, bool scaled = true);
    // Unlike Delta, a lone int is a method here: Gamma(1) selects method 1 and Gamma(true) sets
    // flag. With two arguments only the overload below fits, so Gamma(1, true) reads the 1 as flag
    // = true. Vega and Theta follow the same pattern.
    double Gamma(int method);
    double Gamma(bool flag = false, bool scaled = true);
    double Vega(int method);
    double Vega(bool flag = false, bool scaled = true);
    double Theta(int method);
    double Theta(bool flag = false, bool scaled = true);
    // The method is the second argument, as in Delta, so Rho(1) sets flag and Rho(false, 1)
    // selects method 1.
    double Rho(bool flag, int method);
    double Rho(bool flag = false, bool scaled = true);
    // Phi, Vanna and Volga have no form that takes a method. An int still compiles, but it becomes
    // flag: Phi(2) is the same call as Phi(true).
    double Phi(bool flag = false, bool scaled = true);
    double Vanna(bool flag = false, bool scaled = true);
    double Volga(bool flag = false, bool scaled = true);

    double DvegaDspot();
    double DvegaDvol();
    double DvegaDvol2();
    double Dd1Dvol();
    double VegaDigital();
    double VegaIDDigital();

    double StrikeImpliedFromPrice(double price, bool flag = true);
    // The defaults are the reverse of Delta's: plain is true and scaled false here, while Delta()
    // runs with plain false and scaled true. Feeding the result of Delta() into this method with
    // defaults on both sides therefore mixes conventions. Pass both flags explicitly on each side,
    // for example Delta(true, false) and then plain = true, scaled = false here.
    double StrikeImpliedFromDelta(double delta, bool plain = true, bool scaled = false);
    double StrikeImpliedFromForwardDelta(double delta, bool plain = true, bool scaled = false);
    double VolImpliedFromPrice(double price);
    double DeltaImpliedFromStrike(double strike);

    double GetAccRate();
    double GetUndRate();
    int GetBuySell();
    int GetCallPutType();
    double GetFaceValue();
    double GetSpot();
    double GetStrike();
    double GetVol();
    double GetForward();
    double GetTimeToExpiry();
    double GetTimeToDelivery();
    double GetTimeToSettlement();
    // The const char* type carries neither ownership nor lifetime. C++ callers that keep a date
    // beyond the next call or past Dispose copy it into a string of their own.
    const char* GetExpiryDate();
    const char* GetDeliveryDate();
    const char* GetSettlementDate();
    const char* GetReferenceDate();
    const char* GetPremiumDate();

    const char* Payoff(const char* date);
    const char* Payoff(const char* date, const char* spots);
    const char* AmericanExerciseBoundaries();

    // A void* has lost its static type, and it can only be cast back to the exact class it came
    // from. This is why the registry entry names the exact class and why receivers look it up
    // before they cast.
    void* getHandler();
    // Returns the wrapper, not the core option, and passes on no ownership. It must not be used
    // where a handle is expected: it would convert to void* without a warning, yet it is not the
    // address of a VanillaOption.
    MVanillaOption* getInstance() { return this; }
    // The wrapper itself stays alive after this call. Whoever copied sharedProduct() beforehand is
    // an owner too, so the option is destroyed only when the last such copy goes.
    void Dispose();

#ifndef SWIG
    // The held option (C++ callers: benchmarks, the strategy).
    VanillaOption& held(const char* method) const;
#endif

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<VanillaOption>& sharedProduct() const { return m_instance; }
#endif

private:
    // The option must have no other owner when it comes in as a raw pointer. A boost::shared_ptr
    // made from a raw pointer starts its own count, so a second owner of the same pointer would
    // delete it again.
    void adopt(VanillaOption* option, int method);
    // Shared because C++ code may hold the option longer than the wrapper does. sharedProduct()
    // returns a reference to this very member, so a caller who wants a share must copy it; a kept
    // reference follows whatever happens to the wrapper. boost::shared_ptr stores its deleter when
    // it is created, so the incomplete VanillaOption is enough here.
    boost::shared_ptr<VanillaOption> m_instance;
    // Starts at 1, the same value the constructors use where they default their method argument.
    // Forms 17 to 20 have no method parameter.
    int m_defaultMethod = 1;
    // Keep this member last. Members are destroyed in reverse order of declaration, so the
    // registration goes before m_instance lets go of the option, and the registry does not list an
    // address that has already been freed.
    TypeRegistry::Registration m_registration;
};

// Sole owner of its strategy, in contrast to the shared option above; legs go out only as copies.
// The constructors have no object overloads, so an MFXVolSurface* would slip through as void*:
// pass the result of getHandler(). As void* says nothing about the surface kind, the handle's
// place does. It comes third or later in S1 to S4, and first or second in S5 to S8.
class MVanillaStrategy {
public:
    // S1 to S4 on an FX surface handle (MFXVolSurface.getHandler()), S5 to S8 on a bid/ask one
    // (MFXVolSurface2.getHandler()); the four trailing numbers default to NaN (read from the surface).
    MVanillaStrategy(int strategyType, const char* strategy, const char* referenceDate, const char* expiryDate,
                     void* fxVolSurface, double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // S2 is S1 without the leading strategyType. The optional third number is forward points,
    // where the option's constructors take a forward.
    MVanillaStrategy(const char* strategy, const char* referenceDate, const char* expiryDate, void* fxVolSurface,
                     double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // A tenor replaces the expiry date and follows the handle. That place is what separates S3
    // from S1: after three strings the handle comes fifth there, after two it comes fourth here.
    MVanillaStrategy(int strategyType, const char* strategy, const char* referenceDate, void* fxVolSurface,
                     const char* tenor, double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // S4 and S7 both take three strings and a handle, so only the handle's place, third here and
    // second there, decides which kind of surface is expected.
    MVanillaStrategy(const char* strategy, const char* referenceDate, void* fxVolSurface, const char* tenor,
                     double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // The handle moves to the front to mark a bid/ask surface. Putting it back in the S1 position
    // would give both constructors the same signature.
    MVanillaStrategy(void* fxVolSurface2, int strategyType, const char* strategy, const char* referenceDate,
                     const char* expiryDate, double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    MVanillaStrategy(void* fxVolSurface2, const char* strategy, const char* referenceDate, const char* expiryDate,
                     double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // With a bid/ask surface the tenor leads and the handle follows. If the handle came first,
    // this form would have the same parameter types as S6, and the tenor could not be told from an
    // expiry date.
    MVanillaStrategy(const char* tenor, void* fxVolSurface2, const char* strategy, const char* referenceDate,
                     double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    MVanillaStrategy(const char* tenor, void* fxVolSurface2, int strategyType, const char* strategy,
                     const char* referenceDate, double spot = NAN,
                     double forwardPoints = NAN,
                     double volatility = NAN,
                     double wingVolatility = NAN);
    // Has to be defined where VanillaStrategy is a complete type. An implicit destructor would be
    // generated in each file that includes this header, and std::unique_ptr refuses to delete an
    // incomplete type.
    ~MVanillaStrategy();
    MVanillaStrategy(const MVanillaStrategy&) = delete;
    MVanillaStrategy& operator=(const MVanillaStrategy&) = delete;

    // The first flag defaults to true here and to false in the option's Delta, so Delta() on a
    // strategy and Delta() on one of its legs do not use the same setting. Pass the flags
    // explicitly when comparing the two.
    double Delta(bool flag = true, bool scaled = true);
    double ForwardDelta(bool flag = true, bool scaled = true);
    // From here to Volga both flags are required, unlike in the option class, and no overload
    // takes a method: an int in first place becomes flag.
    double Gamma(bool flag, bool scaled);
    double Vega(bool flag, bool scaled);
    double Theta(bool flag, bool scaled);
    double Rho(bool flag, bool scaled);
    double Phi(bool flag, bool scaled);
    double Vanna(bool flag, bool scaled);
    double Volga(bool flag, bool scaled);
    double Price();
    double Volatility();
    // A sum of 0.0 can come from legs that cancel out as well as from a strategy that was disposed
    // of. The -1 returned here is the sign to check for.
    int GetStrategyType();
    double GetSpot();
    double GetForward();
    double GetFwdPoints();
    const char* GetReferenceDate();
    const char* GetExpiryDate();
    const char* GetDeliveryDate();
    const char* GetDeltaString();
    const char* GetLegNames();
    // A copy of the named leg's option, owned by nobody until MVanillaOption(handle) takes it over.
    void* GetLeg(const char* name);

    // This handle stands for the whole strategy and is not accepted by MVanillaOption(handle). For
    // a single leg, use GetLeg.
    void* getHandler();
    MVanillaStrategy* getInstance() { return this; }
    // Leg copies obtained earlier are separate objects and are not released with the strategy.
    void Dispose();

private:
    // Returns a const reference, so wrapper methods can read the strategy through it but not
    // change it. The option's counterpart hands out a non-const one.
    const VanillaStrategy& held(const char* method) const;
    std::unique_ptr<VanillaStrategy> m_instance;
    // Declared after m_instance so that it is destroyed first and the registry entry is gone
    // before the strategy is deleted.
    TypeRegistry::Registration m_registration;
};

#ifndef SWIG
// The number of leg copies waiting for an owner, and their release (run when the module unloads).
std::size_t unownedVanillaOptionCount();
// After this call a handle from GetLeg that was not taken over is stale and must not be used. Each
// GetLeg copy counts as one until an MVanillaOption takes it: three copies with one taken over
// leave two to release. Options already taken over belong to their wrappers and are not touched.
void releaseUnownedVanillaOptions();
#endif

} // namespace kez
