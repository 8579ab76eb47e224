#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/math/BSVanilla.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class FXVolSurface;
class FXVolSurface2;
class VolSurface;
class VolSurface2;
class FdmLogVanillaEngine;

// The market inputs an option reads from a bid/ask surface for one quote side.
struct VanillaSurfaceData {
    double spot;
    double forward;
    double forwardPoints;
    double vol;
    double accRate;
    double undRate; // foreign rate, or the dividend yield of an equity surface
};

// European or American call or put on an FX rate, an equity or a commodity.
//
// Construction gathers spot, forward, rates and volatility (from a surface or given), works out the
// spot date and the year fractions, converts the money-market rates into the continuously
// compounded rates of the closed-form kernel and, for the PDE methods, solves the PDE once. Every
// pricing method prices at those kernel rates (drift rd - rf, discount rd); GetAccRate and
// GetUndRate answer the engine rates (the market rates, one of them implied from the forward points
// when the surface says so), GetInputAccRate / GetInputUndRate the rates as read or given.
//
// Codes: callPut 0 call, 1 put. exerciseStyle 0 European, 1 American, 2 Bermudan (refused by
// pricing). Pricing methods: 0 and 1 closed form (American 1: Barone-Adesi-Whaley, never below the
// European value; 2 the same for American options), 3 Ju-Zhong quadratic approximation (American),
// 4 binomial tree of 100 steps, 6 PDE price, 7 PDE price with the early-exercise check, 10 Monte
// Carlo (American: least squares), 12 least squares (American), 13 least squares on constant
// volatility (American). A code without a result raises Error "unsupported pricing method <m>".
// buySell +1 bought, -1 sold; faceValue the notional. Scaled results are signed amounts of the
// position: Price(scale) = -buySell * faceValue * unit price.
//
// An option never changes after construction (except the PDE it may build on demand); the Greeks
// and implied quantities price modified copies. One option is priced from one thread at a time.
class VanillaOption : public FXOptionBase {
public:
    // ---- surface-based constructors -------------------------------------------------------------
    // FX surface. Spot, forward (to delivery) and vol that are NaN or not positive are read from the
    // surface (the vol at the strike and expiry); the rates are always the surface's (accRate,
    // undRate and `ignored` do not enter). Rate source and pair come from the surface.
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  double strike, const FXVolSurface& surface, const Date& premiumDate, int buySell, double spot,
                  double forward, double vol, double accRate, double undRate, double ignored,
                  const Calendar& calendar, const DayCounter& dayCounter, int exerciseStyle, int method,
                  double faceValue, int numPaths);
    // The same with a strike notation ("ATMF", "ATMF+10PIP", "25D", "10% OTM", ...).
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  const std::string& strikeText, const FXVolSurface& surface, const Date& premiumDate, int buySell,
                  double spot, double forward, double vol, double accRate, double undRate, double ignored,
                  const Calendar& calendar, const DayCounter& dayCounter, int exerciseStyle, int method,
                  double faceValue, int numPaths);

    // Bid/ask FX surface; quoteSide and buySell (+1 or -1) choose the sides (see getVolSurfaceData).
    // Spot NaN or 0, forward and vol NaN or not positive, rates NaN: from the surface. Day counter
    // Act/365F; a null premium date becomes the spot date.
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  double strike, const FXVolSurface2& surface, int quoteSide, int buySell, const Date& premiumDate,
                  double timeToExpiryOverride, double spot, double forward, double vol, double accRate,
                  double undRate, int exerciseStyle, int method, double faceValue, int numPaths);
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  const std::string& strikeText, const FXVolSurface2& surface, int quoteSide, int buySell,
                  const Date& premiumDate, double timeToExpiryOverride, double spot, double forward, double vol,
                  double accRate, double undRate, int exerciseStyle, int method, double faceValue, int numPaths);

    // Equity surface with a dividend yield (NaN: the surface's).
    VanillaOption(double strike, const VolSurface& surface, const Date& referenceDate, const Date& expiryDate,
                  const Date& deliveryDate, int callPut, const Date& premiumDate, int buySell, double faceValue,
                  double dividend, int exerciseStyle, int method);
    // Equity surface without dividend.
    VanillaOption(const VolSurface& surface, const Date& referenceDate, const Date& expiryDate,
                  const Date& deliveryDate, double strike, int callPut, const Date& premiumDate, int buySell,
                  double faceValue, int exerciseStyle, int method);
    // Bid/ask equity surface (the surface is not kept).
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  double strike, const VolSurface2& surface, const Date& premiumDate, int exerciseStyle, int method,
                  int quoteSide, int buySell, double faceValue, int numPaths, double timeToExpiryOverride);

    // ---- explicit-input constructors ------------------------------------------------------------
    // With forward and pair ("USD/CNY" or "USDCNY": base, then quote currency). rateSource 0 points
    // and curves, 1 curves only, 2 foreign rate implied from the points, 3 domestic rate implied.
    VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                  const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                  const Date& premiumDate, double forward, const Calendar& calendar, const DayCounter& dayCounter,
                  int exerciseStyle, int method, int buySell, double faceValue, int numPaths,
                  double timeToExpiryOverride, int rateSource, const std::string& pair);
    VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                  const Date& deliveryDate, const std::string& strikeText, double accRate, double undRate,
                  double vol, const Date& premiumDate, double forward, const Calendar& calendar,
                  const DayCounter& dayCounter, int exerciseStyle, int method, int buySell, double faceValue,
                  int numPaths, double timeToExpiryOverride, int rateSource, const std::string& pair);
    // With calendar and a forward: the spot is the one the forward implies, F e^(-(rd - rf) Td).
    VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                  double strike, double accRate, double undRate, double vol, const Date& premiumDate,
                  double forward, const Calendar& calendar, const DayCounter& dayCounter, int exerciseStyle,
                  int method, int buySell, double faceValue, int numPaths, double timeToExpiryOverride);
    // With calendar, no forward (the kernel's forward follows from spot and rates).
    VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                  const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                  const Date& premiumDate, const Calendar& calendar, const DayCounter& dayCounter,
                  int exerciseStyle, int method, int buySell, double faceValue, int numPaths,
                  double timeToExpiryOverride);
    // Times given: rates continuously compounded and used as given; no dates. A positive forward is
    // the kernel's forward.
    VanillaOption(int callPut, double strike, double vol, double timeToExpiry, double timeToDelivery,
                  double accRate, double undRate, double spot, double forward, int exerciseStyle, int method,
                  int buySell, double faceValue, int numPaths);
    VanillaOption(int callPut, double strike, double vol, double timeToExpiry, double timeToDelivery,
                  double accRate, double undRate, double spot, int exerciseStyle, int method, int buySell,
                  double faceValue, int numPaths);

    VanillaOption(const VanillaOption&) = default;
    VanillaOption& operator=(const VanillaOption&) = default;
    ~VanillaOption() override;

    // ---- FXOptionBase ---------------------------------------------------------------------------
    double GetStrike() const override { return m_strike; }
    double GetSpot() const override { return m_spot; }
    Date GetReferenceDate() const override { return m_referenceDate; }
    Date GetExpiryDate() const override { return m_expiryDate; }
    Date GetDeliveryDate() const override { return m_deliveryDate; }
    Date GetPremiumDate() const override { return m_premiumDate; }
    int GetCallPutType() const override { return m_callPut; }
    int GetBuySell() const override { return m_buySell; }
    double Price(bool scale) override { return Price(m_method, scale); }
    double MarketValue(bool scale) override;
    double DiscMarketValue(bool scale) override { return -Price(m_method, scale); }
    double Delta(bool plain, bool scale) override { return Delta(plain, m_method, scale); }
    double ForwardDelta(bool plain, bool scale) override { return ForwardDelta(plain, scale, m_method, true); }
    double Gamma(bool timesSpot, bool scale) override;
    double Vega(bool timesForward, bool scale) override;
    double Theta(bool timesSpot, bool scale) override;
    double Rho(bool timesSpot, bool scale) override { return Rho(timesSpot, m_method, scale, true); }
    double Phi(bool timesSpot, bool scale) override { return Phi(timesSpot, m_method, scale, true); }
    double Vanna(bool perUnit, bool scale) override { return Vanna(perUnit, scale, m_method, true); }
    double Volga(bool perUnit, bool scale) override { return Volga(perUnit, scale, m_method, true); }
    double PnL(bool scale, double premium) override { return MarketValue(scale) + premium; }
    double DiscPnL(bool scale, double premium) override { return DiscMarketValue(scale) + premium; }

    // ---- pricing --------------------------------------------------------------------------------
    // Price by a method code (see the class comment).
    double Price(int method, bool scale);
    // Spot levels (sorted) and the profit or loss at each against today's price, rounded to 6
    // decimals; no levels: 31 levels from strike / 1.03 up to 1.034 strike, and the strike.
    std::pair<std::vector<double>, std::vector<double>> Payoff(const Date& valuationDate,
                                                               std::vector<double> levels, int method);
    // Exercise boundary by date (American: from the PDE); the expiry date maps to the strike.
    std::map<Date, double> AmericanExerciseBoundaries();

    // ---- Greeks (the method argument is not read: copies price with the option's own method) ----
    // Price of a copy with one input shifted: "spot", "forward", "volatility", "rd", "rf", "t",
    // "spot_Volatility" (y shifts the volatility).
    double DeltaPrice(const std::string& fieldName, double x, bool scale, int method, double y = 0.0) const;
    // The plain delta of such a copy.
    double GammaPrice(const std::string& fieldName, double x, bool scale, int method, double y = 0.0) const;
    double Delta(bool plain, int method, bool scale);
    double ForwardDelta(bool plain, bool scale, int method, bool closedFormAllowed);
    // Gamma per 1% move, times the spot-or-forward / 100.
    double GammaWithMethod(int method, bool scale);
    // Vega per vol point, per unit of forward.
    double VegaWithMethod(int method, bool scale);
    // One calendar day, per unit of spot.
    double Theta(int method, bool scale, bool closedFormAllowed);
    double Rho(bool timesSpot, int method, bool scale, bool closedFormAllowed);
    double Phi(bool timesSpot, int method, bool scale, bool closedFormAllowed);
    double Vanna(bool perUnit, bool scale, int method, bool closedFormAllowed);
    double Volga(bool perUnit, bool scale, int method, bool closedFormAllowed);
    double DvegaDspot();
    double DvegaDvol();
    double VegaDigital();
    double VegaIDDigital();
    double CashDelta(bool scale);
    double CashGamma(bool scale);
    // The scaled delta of a copy at another strike.
    double DeltaImpliedFromStrike(double strike, bool plain) const;

    // Market strike notation: kind "ATMF" with the signed pips of "ATMF+10PIP"; "ATMF", "ATMS", "ATM",
    // "ATMD" with 0; "OTM", "ITM", "OTMF", "ITMF" with the percentage; "D" with the delta in percent.
    // A text that is no notation (or longer than 64 characters) gives ("", -1). A number out of the
    // range of a double in the percentage and delta forms throws std::out_of_range
    // "stod argument out of range".
    static std::pair<std::string, double> ParseStrikeNotation(const std::string& text);

    // ---- implied strikes and volatility ---------------------------------------------------------
    // Strike of a notation, -1 when the text is no notation; spot and forward not above 0 take the
    // option's own.
    static double StrikeFromNotation(const VanillaOption& option, const std::string& text,
                                     const std::string& sideText, double spot, double forward);
    double DeltaAtStrike(bool plain, bool scale, double strike) const;
    double ForwardDeltaAtStrike(bool plain, bool scale, double strike) const;
    double StrikeImpliedFromDelta(double target, bool plain, bool scale, double tolerance) const;
    double StrikeImpliedFromForwardDelta(double target, bool plain, bool scale, double tolerance) const;
    // Scaled price of a copy at the strike (options on an FX or bid/ask FX surface only).
    double FuncFor_StrikeImpliedFromPrice(double strike) const;
    double StrikeImpliedFromPrice(double premium, bool scaled, double tolerance) const;
    // Scaled price of a copy with that volatility.
    double PriceAtVol(double vol) const;
    // The volatility in [1e-6, 2] of a scaled price.
    double VolImpliedFromPrice(double price, double tolerance) const;

    // ---- helpers of construction ----------------------------------------------------------------
    // The time the forward and the discounting run: from the premium date while it is after the
    // reference date, else from the spot date (from the reference date when delivery comes first); 0
    // once delivered.
    double TimeToDelivery() const;
    // The same time on another reference date with the premium date given, by the option's calendar
    // (its spot date from that date) and day counter: what an option of these terms valued that day
    // runs its forward and discounting over.
    double TimeToDeliveryOn(const Date& referenceDate, const Date& premiumDate) const;
    void SetupPDE(bool force);
    static VanillaSurfaceData getVolSurfaceData(const FXVolSurface2& surface, int side, int buySell, int callPut,
                                                double strike, const Date& date);
    static VanillaSurfaceData getVolSurfaceData(const VolSurface2& surface, int side, int buySell, int callPut,
                                                double strike, const Date& date);

    // ---- accessors ------------------------------------------------------------------------------
    Date GetSpotDate() const { return m_spotDate; }
    double GetForward() const { return m_forward; }
    double GetForwardInput() const { return m_forwardInput; }
    // The kernel's forward (from spot and the kernel rates when none was given).
    double GetKernelForward() const { return m_bsVanilla.Forward(); }
    double GetVol() const { return m_vol; }
    double GetVolInput() const { return m_volInput; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetFaceValue() const { return m_faceValue; }
    double GetAccRate() const { return m_engineAccRate; }
    double GetUndRate() const { return m_engineUndRate; }
    double GetInputAccRate() const { return m_accRate; }
    double GetInputUndRate() const { return m_undRate; }
    double GetKernelAccRate() const { return m_kernelAccRate; }
    double GetKernelUndRate() const { return m_kernelUndRate; }
    int GetExerciseStyle() const { return m_exerciseStyle; }
    int GetMethod() const { return m_method; }
    int GetNumPaths() const { return m_numPaths; }
    int GetRateSource() const { return m_rateSource; }
    int GetQuoteSide() const { return m_quoteSide; }
    const std::string& GetPair() const { return m_pair; }
    const Calendar& GetCalendar() const { return m_calendar; }
    const DayCounter& GetDayCounter() const { return m_dayCounter; }
    bool IsAmericanAsEuropean() const { return m_americanAsEuropean; }
    // Method 7's price is the immediate exercise (more than the European value it fell back to).
    bool IsExercisedAtOnce() const { return m_americanAsEuropean && m_exercisedAtOnce; }
    double GetPdePrice() const { return m_pdePrice; }
    double GetPdeAmericanPrice() const { return m_pdeAmericanPrice; }
    const boost::shared_ptr<FXVolSurface>& GetFXVolSurface() const { return m_fxVolSurface; }
    const boost::shared_ptr<FXVolSurface2>& GetFXVolSurface2() const { return m_fxVolSurface2; }
    const boost::shared_ptr<VolSurface>& GetVolSurface() const { return m_volSurface; }
    const boost::shared_ptr<FdmLogVanillaEngine>& GetPdeEngine() const { return m_pdeEngine; }
    const BSVanilla& Kernel() const { return m_bsVanilla; }

private:
    struct Raw {};
    // Fields at their defaults; the public constructors fill them.
    explicit VanillaOption(Raw);

    // Shared steps of the dated constructors.
    void initDatedFx(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                     const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                     const Date& premiumDate, double forward, const Calendar& calendar, const DayCounter& dayCounter,
                     int exerciseStyle, int method, int buySell, double faceValue, int numPaths,
                     double timeToExpiryOverride, int rateSource, const std::string& pair);
    void initCalendarForm(int callPut, const Date& referenceDate, double spot, double forward,
                          const Date& expiryDate, const Date& deliveryDate, double strike, double accRate,
                          double undRate, double vol, const Date& premiumDate, const Calendar& calendar,
                          const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                          double faceValue, int numPaths, double timeToExpiryOverride, bool withForward);
    void initTimesGiven(int callPut, double strike, double vol, double T, double Tdel, double accRate,
                        double undRate, double spot, double forward, int exerciseStyle, int method, int buySell,
                        double faceValue, int numPaths);
    void initEquity(const VolSurface& surface, const Date& referenceDate, const Date& expiryDate,
                    const Date& deliveryDate, double strike, int callPut, const Date& premiumDate, int buySell,
                    double faceValue, double dividend, int exerciseStyle, int method);
    void checkDates(const char* expiryText) const;
    void checkStyle() const;
    double timeToDeliveryFrom(const Date& reference, const Date& spot, const Date& premium) const;
    // Money-market rates to the kernel's continuous rates over `days` on the day bases given.
    void convertRates(std::int32_t days, double quoteBasis, double baseBasis);
    void storeCommon(int callPut, const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                     const Date& premiumDate, double strike, const Calendar& calendar, const DayCounter& dayCounter,
                     int exerciseStyle, int method, int buySell, double faceValue, int numPaths);
    void storeTerms(int callPut, double strike, int exerciseStyle, int method, int buySell, double faceValue,
                    int numPaths);

    double unitPrice(int method);
    double scaled(double unit, bool scale) const;
    // Spot, or the forward when there is no spot.
    double spotOrForward() const;
    // The stored forward when positive, else the kernel's.
    double normalisingForward() const;
    // The spot the trees, grids and simulations start from.
    double engineSpot() const;
    // Whether method 7 shows the immediate exercise, the grid solved first if it was not yet.
    bool exercisedAtOnce();
    // Clone with the given inputs by the times-given constructors.
    VanillaOption timesGivenClone(double K, double S, double F, double sigma, double T, double Tdel, double rd,
                                  double rf, bool withForward) const;
    // Clone at another strike (same surface when there is one).
    VanillaOption strikeClone(double K) const;
    void requireCodes() const;

    // Fixed-flag functions of the root finder.
    double deltaAtStrikePlain(double K) const { return DeltaAtStrike(true, false, K); }
    double deltaAtStrikePlainScaled(double K) const { return DeltaAtStrike(true, true, K); }
    double deltaAtStrikeAdjusted(double K) const { return DeltaAtStrike(false, false, K); }
    double deltaAtStrikeAdjustedScaled(double K) const { return DeltaAtStrike(false, true, K); }
    double forwardDeltaAtStrikePlain(double K) const { return ForwardDeltaAtStrike(true, false, K); }
    double forwardDeltaAtStrikePlainScaled(double K) const { return ForwardDeltaAtStrike(true, true, K); }
    double forwardDeltaAtStrikeAdjusted(double K) const { return ForwardDeltaAtStrike(false, false, K); }
    double forwardDeltaAtStrikeAdjustedScaled(double K) const { return ForwardDeltaAtStrike(false, true, K); }

    double m_faceValue = 0.0;
    std::int32_t m_buySell = 1;
    std::int32_t m_quoteSide = 0;
    std::int32_t m_callPut = 0;
    Date m_referenceDate;
    Date m_spotDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_premiumDate;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_timeToExpiry = 0.0;
    double m_timeToDelivery = 0.0;
    double m_spot = -1.0;
    double m_forward = -1.0;
    double m_forwardInput = -1.0;
    double m_strike = 0.0;
    double m_accRate = 0.0;
    double m_undRate = 0.0;
    double m_vol = 0.0;
    double m_volInput;
    bool m_americanAsEuropean = false;
    bool m_exercisedAtOnce = false;
    boost::shared_ptr<FXVolSurface> m_fxVolSurface;
    boost::shared_ptr<FXVolSurface2> m_fxVolSurface2;
    boost::shared_ptr<VolSurface> m_volSurface;
    std::int32_t m_exerciseStyle = 0;
    std::int32_t m_method = 1;
    BSVanilla m_bsVanilla;
    std::int32_t m_numPaths = 10000;
    std::int32_t m_rateSource = 1;
    double m_engineAccRate = 0.0;
    double m_engineUndRate = 0.0;
    // The continuously compounded rates of the kernel, which every pricing method uses.
    double m_kernelAccRate = 0.0;
    double m_kernelUndRate = 0.0;
    std::string m_pair;
    boost::shared_ptr<FdmLogVanillaEngine> m_pdeEngine;
    double m_pdePrice = 0.0;
    double m_pdeAmericanPrice = 0.0;
};

} // namespace kez
