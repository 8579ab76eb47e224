#pragma once

#include <cstdint>
#include <string>

#include "kez/options/FXInstrument.hpp"

namespace kez {
class FXForwardPointsCurve;
class YieldCurve;
} // namespace kez

namespace Experimental {

// A near and a far exchange of the face value in opposite directions: buy/sell 1 buys the first
// currency on the far date (and sells it on the near date). The delivery date of the base is the
// near date.
class FXSwap : public FXInstrument {
public:
    // Strikes: swap rate + near (far) points / scale. Rates are the curves' continuous zero rates
    // to the near date; the discount factors are the domestic curve's to each date.
    FXSwap(const kez::FXForwardPointsCurve& pointsCurve, double swapRate, double nearPoints,
           const kez::Date& referenceDate, const kez::Date& farDate, const kez::Date& nearDate, std::int32_t buySell,
           double faceValue, const kez::Calendar& calendar, const kez::DayCounter& dayCounter,
           const kez::YieldCurve& domesticCurve, const kez::YieldCurve& foreignCurve, const std::string& currencyPair,
           double farPoints);
    ~FXSwap() override;

    // Market swap points, near minus far, times the scale.
    double Price(bool flag) const override;
    double MarketValue(bool notional) const override;
    double DiscMarketValue(bool notional) const override;
    double PnL(bool notional, double premium) const override;
    double DiscPnL(bool notional, double premium) const override;
    double Delta(bool plain, bool notional) const override;
    double Theta(bool flag, bool notional) const override;
    // Domestic: -(t_far DMV_far + t_near DMV_near) / 100 over the living legs; foreign: 0.
    double Rho(bool foreign, bool notional) const override;
    double Phi(bool foreign, bool notional) const override;
    double ForwardDelta(bool plain, bool notional) const override;

    double GetNearForward() const { return m_nearForward; }
    double GetFarForward() const { return m_farForward; }
    const kez::Date& GetFarDate() const { return m_farDate; }
    double GetNearStrike() const { return m_nearStrike; }
    double GetFarStrike() const { return m_farStrike; }
    double GetFarTimeToDelivery() const { return m_farTimeToDelivery; }
    double GetFarDiscountFactor() const { return m_farDiscountFactor; }

private:
    double m_nearForward = 0.0;
    double m_farForward = 0.0;
    kez::Date m_farDate;
    double m_nearStrike = 0.0;
    double m_farStrike = 0.0;
    double m_farTimeToDelivery = 0.0;
    double m_farDiscountFactor = 1.0;
};

} // namespace Experimental
