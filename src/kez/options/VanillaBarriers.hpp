#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kez/options/FXOptionBase.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class FXVolSurface;
class OptionBase;
class VolSurface;

// FX (or equity) barrier option: a European call or put with one barrier, two barriers or none,
// priced per unit by one of the option engines and scaled by the position.
//
// Barrier types: 1 none, 2 down-and-in, 3 down-and-out, 4 up-and-in, 5 up-and-out, 6 double
// knock-in, 7 double knock-out. Pricing methods: 1 closed form, 6 finite differences, 8 call-spread
// replication (refused), 9 and 11 Vanna-Volga (engine variants 4 and 5), 10 Monte Carlo.
//
// Methods 1, 9 and 11 are European barriers: the closed-form engines observe the barrier at expiry
// only. Methods 6 and 10 monitor the barrier along the path (every grid step, every daily fixing).
// Both are kept as they are; a discretely monitored trade (monitoring mode 1, method 1) prices the
// European engine at a barrier shifted away from the spot by beta sigma sqrt(T).
//
// Call/put 0 is a call, anything else a put. Buy/sell +1 or -1. Scaled prices are the cash-flow
// view buySell x (-unit price x notional): a bought option shows a negative price. The option keeps
// its own copy of every market input; Greeks reprice bumped copies and never change the option.
// One option is not safe for concurrent pricing (pricing replaces its engine and last prices).
class VanillaBarriers : public FXOptionBase {
public:
    // From explicit market numbers; the dates stay null.
    VanillaBarriers(int callPut, int barrierType, double strike, double barrier, double volatility, double T,
                    double Td, double rd, double rf, double spot, int buySell, double notional, double secondAmount,
                    int pricingMethod, int monitoringMode, double riskReversal, double butterfly, double beta,
                    bool shiftFlag, double lowerBarrier, int deltaType, bool premiumFlag, int atmType);
    // Full form: T and Td are year fractions of the day counter (reference to expiry, premium to
    // delivery). A null or 1901-01-01 premium date becomes one business day after the reference date.
    VanillaBarriers(int callPut, int barrierType, const Date& referenceDate, double spot, int buySell,
                    const Date& expiryDate, const Date& deliveryDate, double strike, double barrier, double rd,
                    double rf, double volatility, double notional, double secondAmount, int pricingMethod,
                    int monitoringMode, double lowerBarrier, double riskReversal, double butterfly, double beta,
                    bool shiftFlag, const Calendar& calendar, const DayCounter& dayCounter, const Date& premiumDate,
                    int count, int deltaType, bool premiumFlag, int atmType);
    // On an FX surface: spot, rates to delivery, the volatility at the strike (methods 9 and 11: the
    // ATM volatility and the 25-delta risk reversal and butterfly) and the smile conventions.
    VanillaBarriers(int callPut, int barrierType, int buySell, const Date& referenceDate, const Date& premiumDate,
                    const Date& expiryDate, const Date& deliveryDate, double strike, double barrier,
                    const FXVolSurface& surface, double notional, double secondAmount, int pricingMethod = 1,
                    int monitoringMode = 0);
    // On an option-quote surface; a forward curve turns into the implied carry.
    VanillaBarriers(int callPut, int barrierType, int buySell, const Date& referenceDate, const Date& premiumDate,
                    const Date& expiryDate, const Date& deliveryDate, double strike, double barrier,
                    const VolSurface& surface, double notional, double secondAmount, int pricingMethod, int monitoringMode,
                    int deltaType, bool premiumFlag, int atmType);
    VanillaBarriers(const VanillaBarriers&) = default;
    VanillaBarriers& operator=(const VanillaBarriers&) = default;
    ~VanillaBarriers() override;

    std::unique_ptr<VanillaBarriers> Clone() const { return std::make_unique<VanillaBarriers>(*this); }

    double GetStrike() const override { return m_strike; }
    double GetSpot() const override { return m_spot; }
    Date GetReferenceDate() const override { return m_referenceDate; }
    Date GetExpiryDate() const override { return m_expiryDate; }
    Date GetDeliveryDate() const override { return m_deliveryDate; }
    Date GetPremiumDate() const override { return m_premiumDate.IsNull() ? m_expiryDate : m_premiumDate; }
    int GetCallPutType() const override { return m_callPut; }
    int GetBuySell() const override { return m_buySell; }

    // Unit value by a pricing method; scaled applies the position when the notional is not negative.
    double Price(int method, bool scaled);
    double Price(bool scaled) override { return Price(m_pricingMethod, scaled); }
    double MarketValue(bool scaled) override;
    double DiscMarketValue(bool scaled) override;
    double PnL(bool scaled, double premium) override { return MarketValue(scaled) + premium; }
    double DiscPnL(bool scaled, double premium) override { return DiscMarketValue(scaled) + premium; }

    // First flag set: domestic units; clear: per unit of spot (Delta premium-adjusted, Vega per
    // unit of forward). Second flag: position-scaled prices, times buy/sell. Theta is the change
    // over one day. Every Greek is 0 at T = 0.
    double Delta(bool ccy, bool position) override;
    double ForwardDelta(bool ccy, bool position) override;
    double Gamma(bool ccy, bool position) override;
    double Vega(bool ccy, bool position) override;
    double Theta(bool ccy, bool position) override;
    double Rho(bool ccy, bool position) override;
    double Phi(bool ccy, bool position) override;
    double Vanna(bool ccy, bool position) override;
    double Volga(bool ccy, bool position) override;

    // The price of a copy with one input moved: "spot", "forward", "volatility", "rd", "rf", "t"
    // (T and Td) or "spot_Volatility" (spot by x, volatility by volBump). 0 when T is 0.
    double DeltaPrice(const std::string& field, double x, bool scaled, double volBump = 0.0) const;

    // Two columns (spot levels, reference price - price at the level with T = Td = t), rounded to 4
    // decimals. No levels given: 30 levels from K/1.02 to 1.02 K; the strike and the barrier (and
    // the barrier +- 1e-8) are always added.
    std::vector<std::vector<double>> PayoffProfile(std::vector<double> spots, double t);
    // The profile at the year fraction from the date to expiry (a date after expiry: at expiry).
    std::vector<std::vector<double>> Payoff(const Date& date, const std::vector<double>& spots);

    int BarrierType() const { return m_barrierType; }
    double Barrier() const { return m_barrier; }
    double LowerBarrier() const { return m_lowerBarrier; }
    double UpperBarrier() const { return m_upperBarrier; }
    double Volatility() const { return m_volatility; }
    double DomesticRate() const { return m_rd; }
    double ForeignRate() const { return m_rf; }
    double Forward() const { return m_forward; }
    double TimeToExpiry() const { return m_T; }
    double TimeToDelivery() const { return m_Td; }
    double Notional() const { return m_notional; }
    double SecondAmount() const { return m_secondAmount; }
    double Beta() const { return m_beta; }
    int PricingMethod() const { return m_pricingMethod; }
    int MonitoringMode() const { return m_monitoringMode; }
    // "DOC", "UIP", ... for a discretely monitored single barrier, else empty.
    std::string NameCode() const { return m_nameCode ? m_nameCode : ""; }
    double LastClosedFormPrice() const { return m_lastClosedFormPrice; }
    double LastFiniteDifferencePrice() const { return m_lastFdmPrice; }
    double RiskReversal() const { return m_riskReversal; }
    double Butterfly() const { return m_butterfly; }
    bool ShiftFlag() const { return m_shiftFlag; }
    int DeltaType() const { return m_deltaType; }
    bool PremiumFlag() const { return m_premiumFlag; }
    int AtmType() const { return m_atmType; }

private:
    VanillaBarriers() = default;
    void initialise(const char* function);
    std::shared_ptr<OptionBase> makeClosedForm() const;
    bool closedFormGreeks() const;
    double closedFormPrice();
    double positionScale(double unit, bool scaled) const;

    double m_notional = 0.0;
    std::int32_t m_buySell = 1;
    std::int32_t m_callPut = 0;
    const char* m_nameCode = nullptr;
    std::int32_t m_barrierType = 1;
    double m_barrier = 0.0;
    double m_lowerBarrier = 0.0;
    double m_upperBarrier = 0.0;
    double m_secondAmount = 0.0;
    double m_T = 0.0;
    double m_Td = 0.0;
    double m_spot = 0.0;
    double m_forward = 0.0;
    double m_volatility = 0.0;
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_premiumDate;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_strike = 0.0;
    double m_rd = 0.0;
    double m_rf = 0.0;
    double m_beta = 0.5826;
    bool m_shiftFlag = true;
    std::int32_t m_pricingMethod = 1;
    std::int32_t m_count = 10000;
    std::int32_t m_deltaType = 0;
    bool m_premiumFlag = false;
    std::int32_t m_atmType = 0;
    std::shared_ptr<OptionBase> m_closedForm;
    std::int32_t m_monitoringMode = 0;
    double m_riskReversal = 0.0;
    double m_butterfly = 0.0;
    double m_lastFdmPrice = 0.0;
    double m_lastClosedFormPrice = 0.0;
};

} // namespace kez
