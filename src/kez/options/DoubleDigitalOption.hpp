#pragma once

#include <cstdint>

#include "kez/options/FXOptionBase.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class FXVolSurface;
class VolSurface;

// Range product on two levels L < H: the double one-touch (touch type 1) pays the lower or upper
// payout when the spot first touches L or H (a payout of exactly 0 stands for the payout); the
// double no-touch (any other type) pays the payout at delivery when neither was touched. Closed
// form; the early-exercise style (1) also rolls back a finite-difference grid and takes the larger.
// Buy/sell 1 shows the price negative (the cash-flow view of a bought option).
//
// Times are Act365Fixed: T from the reference date to expiry, Td from the premium date to delivery.
// The levels are watched over T under the carry rd - rf; the amount is discounted at rd over Td, so
// the one-touch's amount, valued at the touch, is discounted further over the lag Td - T.
// Greeks bump the option's own inputs by fixed amounts, reprice and restore them (both flags are
// accepted and not read; Theta is the change over one day), so one option must not be priced or
// bumped from two threads at once.
class DoubleDigitalOption : public FXOptionBase {
public:
    // Checks L < H only.
    DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                        const Date& deliveryDate, double L, double H, int touchType, int buySell, double spot,
                        double volatility, double rd, double rf, double payout, double lowerPayout, double upperPayout,
                        int exerciseStyle);
    // On an FX surface: the volatility at (L + H) / 2 for the expiry, the rates to delivery.
    DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                        const Date& deliveryDate, double L, double H, int touchType, int buySell,
                        const FXVolSurface& surface, double payout, double lowerPayout, double upperPayout,
                        int exerciseStyle);
    // On an option-quote surface; a forward curve gives the implied carry.
    DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                        const Date& deliveryDate, double L, double H, int touchType, int buySell,
                        const VolSurface& surface, double payout, double lowerPayout, double upperPayout,
                        int exerciseStyle);
    DoubleDigitalOption(const DoubleDigitalOption&) = default;
    DoubleDigitalOption& operator=(const DoubleDigitalOption&) = default;
    ~DoubleDigitalOption() override;

    double GetStrike() const override { return 0.5 * (m_L + m_H); }
    double GetSpot() const override { return m_spot; }
    Date GetReferenceDate() const override { return m_referenceDate; }
    Date GetExpiryDate() const override { return m_expiryDate; }
    Date GetDeliveryDate() const override { return m_deliveryDate; }
    Date GetPremiumDate() const override { return m_premiumDate; }
    int GetCallPutType() const override { return 0; }
    int GetBuySell() const override { return m_buySell; }

    double Price(bool scaled) override;
    double MarketValue(bool scaled) override;
    double DiscMarketValue(bool scaled) override;
    double PnL(bool scaled, double premium) override { return MarketValue(scaled) + premium; }
    double DiscPnL(bool scaled, double premium) override { return DiscMarketValue(scaled) + premium; }

    double Delta(bool ccy, bool position) override;
    double ForwardDelta(bool ccy, bool position) override;
    double Gamma(bool ccy, bool position) override;
    double Vega(bool ccy, bool position) override;
    double Theta(bool ccy, bool position) override;
    double Rho(bool ccy, bool position) override;
    double Phi(bool ccy, bool position) override;
    double Vanna(bool ccy, bool position) override;
    double Volga(bool ccy, bool position) override;

    // The closed-form value alone (unsigned).
    double ClosedFormValue() const;
    int GetExerciseStyle() const { return m_exerciseStyle; }
    void SetExerciseStyle(int style) { m_exerciseStyle = style; }
    double LowBarrier() const { return m_L; }
    double HighBarrier() const { return m_H; }
    double Volatility() const { return m_volatility; }
    double DomesticRate() const { return m_rd; }
    double ForeignRate() const { return m_rf; }
    double TimeToExpiry() const { return m_T; }
    double TimeToDelivery() const { return m_Td; }
    int TouchType() const { return m_touchType; }
    double Payout() const { return m_payout; }
    double LowerPayout() const { return m_lowerPayout; }
    double UpperPayout() const { return m_upperPayout; }

private:
    friend struct DoubleDigitalBump;
    void setTimes();

    Date m_referenceDate;
    Date m_premiumDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    double m_L = 0.0;
    double m_H = 0.0;
    double m_payout = 0.0;
    double m_lowerPayout = 0.0;
    double m_upperPayout = 0.0;
    std::int32_t m_touchType = 1;
    std::int32_t m_exerciseStyle = 0;
    std::int32_t m_buySell = 1;
    double m_spot = 0.0;
    double m_volatility = 0.0;
    double m_rd = 0.0;
    double m_rf = 0.0;
    double m_T = 0.0;
    double m_Td = 0.0;
    Calendar m_calendar;
    DayCounter m_dayCounter{1};
};

} // namespace kez
