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

// FX digital: a payment that depends on the spot ending above or below a level, or on touches of
// one or two levels, by digital type (1 to 32, handed to the engines unchanged; types 1 and 2 are
// calls, the others puts for the engines' side flag).
//
// Engine kinds: 1 closed form, 8 call-spread replication (the second parameter is the spread's
// half-width), 9 Vanna-Volga, 6 finite differences, 10 Monte Carlo; any other kind is refused with
// "unsupported pricing method <m>". Monitoring mode 1 prices kinds 1, 8 and 9 on the grid with early
// exercise and takes the larger of that and the closed form.
//
// Scaled prices are -notional x buySell x unit price. Greeks: with monitoring mode 0 and kind 1, 8
// or 9 the closed-form engine's own; otherwise bumped copies of kind 1 (DeltaPrice, the unit price),
// so that every Delta has the sign of the price's derivative. Theta is the change over one day per
// unit of spot. One option is not safe for concurrent use (Price records the last price).
class DigitalOption : public FXOptionBase {
public:
    // On an FX surface: spot, rates to delivery, the volatility at the level; engine kind 1.
    DigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate, const Date& deliveryDate,
                  double level, int digitalType, int buySell, const FXVolSurface& surface, double notional,
                  int monitoringMode);
    // Full form. A null or 1901-01-01 premium date becomes the reference date; T runs from the
    // reference date to expiry, Td from the later of the reference and premium dates to delivery.
    DigitalOption(const Date& referenceDate, int digitalType, int buySell, double spot, double level,
                  double volatility, const Date& expiryDate, const Date& deliveryDate, double rd, double rf,
                  const Date& premiumDate, double notional, const Calendar& calendar, const DayCounter& dayCounter,
                  int engineKind, double secondParameter, double riskReversal, double butterfly, int monitoringMode);
    // From numbers (null dates).
    DigitalOption(int digitalType, double T, double Td, int buySell, double spot, double level, double volatility,
                  double rd, double rf, double notional, int engineKind, double secondParameter, double riskReversal,
                  double butterfly, int monitoringMode);
    DigitalOption(const DigitalOption&) = default;
    DigitalOption& operator=(const DigitalOption&) = default;
    ~DigitalOption() override;

    double GetStrike() const override { return m_level; }
    double GetSpot() const override { return m_spot; }
    Date GetReferenceDate() const override { return m_referenceDate; }
    Date GetExpiryDate() const override { return m_expiryDate; }
    Date GetDeliveryDate() const override { return m_deliveryDate; }
    Date GetPremiumDate() const override { return m_premiumDate; }
    int GetCallPutType() const override { return sideFlag() ? 1 : 0; }
    int GetBuySell() const override { return m_buySell; }

    double Price(int method, bool scaled);
    double Price(bool scaled) override { return Price(m_engineKind, scaled); }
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

    // The price (unit, or scaled) of a kind-1 copy with one input moved: "spot", "forward" (the
    // spot too: the forward follows it), "volatility", "rd", "rf", "t" (T and Td) or
    // "spot_Volatility" (spot by x, volatility by volBump).
    double DeltaPrice(const std::string& field, double x, bool scaled, double volBump = 0.0) const;

    // The levels where the payoff turns: the level (types 1 to 4), the second parameter (5 to 16),
    // both (17 to 32).
    std::vector<double> GetTurningPoints() const;
    // Two columns (levels, reference price - price of the option revalued from the date at the
    // level), rounded to 4 decimals.
    std::vector<std::vector<double>> Payoff(Date date, std::vector<double> spots);

    int DigitalType() const { return m_digitalType; }
    int EngineKind() const { return m_engineKind; }
    int MonitoringMode() const { return m_monitoringMode; }
    double Level() const { return m_level; }
    double Volatility() const { return m_volatility; }
    double DomesticRate() const { return m_rd; }
    double ForeignRate() const { return m_rf; }
    double TimeToExpiry() const { return m_T; }
    double TimeToDelivery() const { return m_Td; }
    double Notional() const { return m_notional; }
    double SecondParameter() const { return m_secondParameter; }
    double RiskReversal() const { return m_riskReversal; }
    double Butterfly() const { return m_butterfly; }
    double LastPrice() const { return m_lastPrice; }

private:
    void build(const char* function);
    // Which side pays, as the closed-form engines read the type (1 above the level, every other type
    // below): the grid and the simulation take the same side, so that one option has one value by
    // every method (type 2, the put, once went to them as a call).
    bool sideFlag() const { return m_digitalType != 1; }
    bool engineGreeks() const;
    double finiteDifferenceValue() const;
    double scaleGreek(double value, bool position, bool notional) const;

    Date m_referenceDate;
    std::int32_t m_digitalType = 1;
    std::int32_t m_buySell = 1;
    double m_spot = 0.0;
    double m_level = 0.0;
    double m_volatility = 0.0;
    Date m_expiryDate;
    Date m_deliveryDate;
    double m_rd = 0.0;
    double m_rf = 0.0;
    Date m_premiumDate;
    double m_notional = 0.0;
    std::int32_t m_engineKind = 1;
    std::int32_t m_monitoringMode = 0;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_secondParameter = 0.0;
    double m_T = 0.0;
    double m_Td = 0.0;
    double m_riskReversal = 0.0;
    double m_butterfly = 0.0;
    double m_forward = 0.0;
    double m_lastPrice = 0.0;
    bool m_priced = false;
    std::shared_ptr<OptionBase> m_engine;
};

} // namespace kez
