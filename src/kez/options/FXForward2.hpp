#pragma once

#include <cstdint>
#include <string>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// An FX forward on a bid/ask forward-points curve and a discount curve, both copied at construction.
// The quote side selects the outright: side 1 with a buyer or -1 with a seller is "matching" and
// values against the ask outright (the mirror position against the bid); every other pair values
// against the bid outright (the mirror against the ask).
class FXForward2 {
public:
    FXForward2(double strike, const FXForwardPointsCurve2& pointsCurve, const YieldCurve& discountCurve,
               const Date& deliveryDate, std::int32_t buySell = 1, double faceValue = 1.0,
               std::int32_t quoteSide = -1);

    // (F - strike) x buySell x s, s the face value when scaled, else 1.
    double MarketValue(bool scaled) const;
    // MarketValue x the discount factor to delivery.
    double PV(bool scaled) const;
    // The mirror position (sign and side reversed), discounted.
    double Price(bool scaled) const;
    // buySell; scaled: x face value, and with inSpot also x the mid spot.
    double Delta(bool inSpot, bool scaled) const;
    // The held curve's outright at delivery: "BID", "ASK", any other text the mid.
    double Forward(const std::string& side) const;

    double FaceValue() const { return m_faceValue; }
    std::int32_t BuySell() const { return m_buySell; }
    double MidSpot() const { return m_midSpot; }
    const Date& DeliveryDate() const { return m_deliveryDate; }
    double Strike() const { return m_strike; }
    double BidOutright() const { return m_bidOutright; }
    double AskOutright() const { return m_askOutright; }
    double DiscountFactor() const { return m_discountFactor; }
    std::int32_t QuoteSide() const { return m_quoteSide; }

private:
    bool matching() const { return (m_quoteSide == 1 && m_buySell == 1) || (m_quoteSide == -1 && m_buySell == -1); }
    double units(bool scaled) const { return scaled ? m_faceValue : 1.0; }

    double m_faceValue;
    std::int32_t m_buySell;
    double m_midSpot;
    Date m_deliveryDate;
    double m_strike;
    double m_bidOutright;
    double m_askOutright;
    double m_discountFactor;
    FXForwardPointsCurve2 m_pointsCurve;
    YieldCurve m_discountCurve;
    std::int32_t m_quoteSide;
};

} // namespace kez
