#pragma once

#include "kez/time/Date.hpp"

namespace kez {

// The interface through which strategies, risk adapters and the Python-facing classes use an FX or
// equity option without knowing its kind. It holds no data; every operation is the product's.
//
// Flags:
// - scale: multiply by the notional and the position sign (a bought option's price is a negative
//   premium amount, -buySell * notional * unit price).
// - plain: the plain delta when true, the premium-adjusted delta (delta - price / spot) when false.
// - timesSpot / timesForward: the result per unit of spot (forward) is multiplied back by the
//   spot-or-forward (forward), giving an amount in the domestic currency.
// - perUnit (vanna, volga): when false the result is divided by the spot.
class FXOptionBase {
public:
    virtual ~FXOptionBase() = default;

    virtual double GetStrike() const = 0;
    virtual double GetSpot() const = 0;
    virtual Date GetReferenceDate() const = 0;
    virtual Date GetExpiryDate() const = 0;
    virtual Date GetDeliveryDate() const = 0;
    virtual Date GetPremiumDate() const = 0;
    // 0 call, 1 put.
    virtual int GetCallPutType() const = 0;
    virtual int GetBuySell() const = 0;

    // The price by the option's own method.
    virtual double Price(bool scale) = 0;
    // -Price / domestic discount factor to delivery.
    virtual double MarketValue(bool scale) = 0;
    // -Price.
    virtual double DiscMarketValue(bool scale) = 0;

    virtual double Delta(bool plain, bool scale) = 0;
    virtual double ForwardDelta(bool plain, bool scale) = 0;
    virtual double Gamma(bool timesSpot, bool scale) = 0;
    virtual double Vega(bool timesForward, bool scale) = 0;
    virtual double Theta(bool timesSpot, bool scale) = 0;
    virtual double Rho(bool timesSpot, bool scale) = 0;
    virtual double Phi(bool timesSpot, bool scale) = 0;
    virtual double Vanna(bool perUnit, bool scale) = 0;
    virtual double Volga(bool perUnit, bool scale) = 0;

    // MarketValue(scale) + premium.
    virtual double PnL(bool scale, double premium) = 0;
    // DiscMarketValue(scale) + premium.
    virtual double DiscPnL(bool scale, double premium) = 0;
};

} // namespace kez
