#pragma once

#include <cstdint>
#include <string>

#include "kez/options/FXInstrument.hpp"

namespace kez {
class FXForwardPointsCurve;
class FXForwardPointsCurve2;
class YieldCurve;
} // namespace kez

namespace Experimental {

// An outright FX forward: buys (buy/sell 1) or sells the face value of the first currency at the
// strike on the delivery date.
class FXForward : public FXInstrument {
public:
    // From quotes: forward = points / scale + spot; discount factor exp(-rd t).
    FXForward(double spot, double forwardPoints, double strike, const kez::Date& referenceDate,
              const kez::Date& deliveryDate, std::int32_t buySell, double faceValue, const kez::Calendar& calendar,
              const kez::DayCounter& dayCounter, double domesticRate, double foreignRate,
              const std::string& currencyPair);
    // From a bid/ask points curve: a buyer takes the ask side, a seller the bid side. Rates are the
    // curves' continuous zero rates to the delivery date; the discount factor is the domestic
    // curve's.
    FXForward(const kez::FXForwardPointsCurve2& pointsCurve, double strike, const kez::Date& referenceDate,
              const kez::Date& deliveryDate, std::int32_t buySell, double faceValue, const kez::Calendar& calendar,
              const kez::DayCounter& dayCounter, const kez::YieldCurve& domesticCurve,
              const kez::YieldCurve& foreignCurve, const std::string& currencyPair);
    // From a points curve (mid spot and mid outright), rates and discount factor as above.
    FXForward(const kez::FXForwardPointsCurve& pointsCurve, double strike, const kez::Date& referenceDate,
              const kez::Date& deliveryDate, std::int32_t buySell, double faceValue, const kez::Calendar& calendar,
              const kez::DayCounter& dayCounter, const kez::YieldCurve& domesticCurve,
              const kez::YieldCurve& foreignCurve, const std::string& currencyPair);
    ~FXForward() override;

    // The forward, whatever the flag.
    double Price(bool flag) const override;
    // (F - K) s N.
    double MarketValue(bool notional) const override;
    double DiscMarketValue(bool notional) const override;
    double PnL(bool notional, double premium) const override;
    double DiscPnL(bool notional, double premium) const override;
    double Delta(bool plain, bool notional) const override;
    // (F - K) (-rd) s / 365 N.
    double Theta(bool flag, bool notional) const override;
    // Domestic: -t DiscMarketValue / 100; foreign: 0 (the forward is fixed by the points).
    double Rho(bool foreign, bool notional) const override;
    double Phi(bool foreign, bool notional) const override;
    double ForwardDelta(bool plain, bool notional) const override;

    double GetForward() const { return m_forward; }
    double GetStrike() const { return m_strike; }

private:
    double m_forward = 0.0;
    double m_strike = 0.0;
};

} // namespace Experimental
