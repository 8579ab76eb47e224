#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class FXVolSurface;
class FXVolSurface2;
class VanillaOption;

// One option of a strategy: the option, its buy/sell code (-1 or +1) and its name.
struct StrategyLeg {
    boost::shared_ptr<VanillaOption> option;
    int buySell = 0;
    std::string name;
};

// Market-quoted FX option strategy built from European legs of notional 1 on one FX surface:
// type 0 at-the-money straddle ("ATM", "ATMF", "ATMS", "ATMD"), 1 risk reversal ("25RR"),
// 2 butterfly ("25BF"), 3 strangle ("25STR" or "25STD"). Wing legs take the delta notation ("25D",
// a forward delta), at-the-money legs the forward; a NaN spot, points or volatility lets each leg
// read the surface. Legs and their signs: type 0 "ATM Call" -1, "ATM Put" -1 (the call's strike);
// type 1 "<D> Call" -1, "<D> Put" +1; type 2 wings -1 at the second volatility, ATM legs +1 at the
// first; type 3 both wings -1. Price and Greeks are the sums of the legs' scaled values.
class VanillaStrategy {
public:
    // Notation forms.
    VanillaStrategy(const std::string& notation, const Date& referenceDate, const Date& expiryDate,
                    const FXVolSurface2& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(const std::string& notation, const Date& referenceDate, const Date& expiryDate,
                    const FXVolSurface& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(const Period& tenor, const std::string& notation, const Date& referenceDate,
                    const FXVolSurface2& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(const Period& tenor, const std::string& notation, const Date& referenceDate,
                    const FXVolSurface& surface, double spot, double forwardPoints, double vol, double wingVol);
    // Type and delta text ("25D") forms.
    VanillaStrategy(const Period& tenor, int type, const std::string& deltaString, const Date& referenceDate,
                    const FXVolSurface2& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(const Period& tenor, int type, const std::string& deltaString, const Date& referenceDate,
                    const FXVolSurface& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(int type, const std::string& deltaString, const Date& referenceDate, const Date& expiryDate,
                    const FXVolSurface2& surface, double spot, double forwardPoints, double vol, double wingVol);
    VanillaStrategy(int type, const std::string& deltaString, const Date& referenceDate, const Date& expiryDate,
                    const FXVolSurface& surface, double spot, double forwardPoints, double vol, double wingVol);

    double Price() const;
    double Delta(bool plain, bool scale) const;
    double ForwardDelta(bool plain, bool scale) const;
    double Gamma(bool timesSpot, bool scale) const;
    double Vega(bool timesForward, bool scale) const;
    double Theta(bool timesSpot, bool scale) const;
    double Rho(bool timesSpot, bool scale) const;
    double Phi(bool timesSpot, bool scale) const;
    double Vanna(bool perUnit, bool scale) const;
    double Volga(bool perUnit, bool scale) const;
    // The quoted volatility: straddle and strangle the mean of the two legs, risk reversal
    // sigma_call - sigma_put, butterfly (sigma_wing call + sigma_wing put) / 2 - sigma_ATM.
    double Volatility() const;

    // A copy of the named leg; std::out_of_range for a name the strategy does not hold.
    VanillaOption GetLeg(const std::string& name) const;
    // Sorted, each once.
    std::vector<std::string> GetLegNames() const;
    const std::vector<StrategyLeg>& Legs() const { return m_legs; }

    int GetStrategyType() const { return m_strategyType; }
    const std::string& GetStrategy() const { return m_strategy; }
    const std::string& GetDeltaString() const { return m_deltaString; }
    Date GetReferenceDate() const { return m_referenceDate; }
    Date GetExpiryDate() const { return m_expiryDate; }
    Date GetDeliveryDate() const { return m_deliveryDate; }
    double GetSpot() const { return m_spot; }
    double GetForward() const { return m_forward; }
    double GetFwdPoints() const { return m_fwdPoints; }
    double GetWingVol() const { return m_wingVol; }

private:
    void construct(const Date& referenceDate, const Date& expiryDate, const FXVolSurface2* surface2,
                   const FXVolSurface* surface, double spot, double forwardPoints, double vol, double wingVol);
    void parseNotation(const std::string& notation);
    void InitializeFromDelta();
    double pointsScale() const;
    boost::shared_ptr<VanillaOption> stdOption(int callPut, const std::string& strikeText, int buySell,
                                               double notional, double strike, double vol) const;
    template <class Leg>
    double sum(Leg leg) const;

    std::string m_strategy;
    std::string m_deltaString;
    int m_strategyType = 0;
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    boost::shared_ptr<FXVolSurface2> m_fxVolSurface2;
    boost::shared_ptr<FXVolSurface> m_fxVolSurface;
    std::vector<StrategyLeg> m_legs;
    double m_spot = 0.0;
    double m_forward = 0.0;
    double m_fwdPoints = 0.0;
    double m_vol = 0.0;
    double m_wingVol = 0.0;
};

} // namespace kez
