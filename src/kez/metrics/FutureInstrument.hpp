/*
 * Extends Instrument with the price, basis and curve operations that futures-like positions share,
 * so callers can feed market data and read contract terms without knowing the concrete adapter. It
 * holds no state of its own: whatever the setters receive lives in the implementing class.
 */
#pragma once

#include "kez/metrics/Instrument.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <string>

namespace kez {

// A declaration is enough because the curve appears only inside boost::shared_ptr parameters.
class YieldCurve;

namespace metrics {

// The adapter of a futures-like position (funds, equity and commodity futures, equity spot); the
// operations are filled by the concrete adapters.
class FutureInstrument : public Instrument {
public:
    ~FutureInstrument() override = default;

    virtual std::string getUnderlying() const = 0;
    virtual std::string getContractSpec() const = 0;
    virtual double getNotional() const = 0;
    virtual std::string getDirection() const = 0;
    virtual std::string getDeliveryDate() const = 0;
    virtual std::string getSettlementDate() const = 0;
    virtual double getSpotPrice() const = 0;
    virtual double getTradePrice() const = 0;
    virtual double getMarketPrice() const = 0;
    virtual double calculateFairValue() const = 0;
    virtual double calculateBasis() const = 0;
    virtual void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) = 0;
    virtual void setForwardCurve(const boost::shared_ptr<YieldCurve>& curve) = 0;
    virtual void setSpotPrice(double price) = 0;
    virtual void setMarketPrice(double price) = 0;
    virtual void setPreviousState(double price, double spot = 0.0, double basis = 0.0) = 0;
    // The NaN default lets an implementation tell an omitted trade spot from a real 0. Calls
    // through this base use the defaults written here, even if an override declares others.
    virtual void setTradeInfo(double tradePrice, double tradeSpot = std::numeric_limits<double>::quiet_NaN()) = 0;
    virtual double getConvenienceYield() const { return 0.0; }
    virtual double getCarryCost() const { return 0.0; }
};

} // namespace metrics
} // namespace kez
