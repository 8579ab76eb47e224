#pragma once

#include "kez/metrics/framework/Instrument.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace kez {

class ForwardCurve;
class YieldCurve;

namespace metrics {

// The adapter of a futures-like position (funds, equity and commodity futures, equity spot): one
// quantity of one priced thing. The concrete adapters fill the pure operations.
class FutureInstrument : public Instrument {
public:
    ~FutureInstrument() override = default;

    virtual std::string getUnderlying() const = 0;
    virtual std::string getContractSpec() const = 0;
    virtual double getNotional() const = 0;
    // 1 long; every other value short.
    virtual int getDirection() const = 0;
    virtual std::string getDeliveryDate() const = 0;
    virtual std::string getSettlementDate() const = 0;
    virtual double getSpotPrice() const = 0;
    virtual double getTradePrice() const = 0;
    virtual double getMarketPrice() const = 0;
    virtual double calculateFairValue() const = 0;
    virtual double calculateBasis() const = 0;
    virtual void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) = 0;
    virtual void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) = 0;
    virtual void setSpotPrice(double price) = 0;
    virtual void setMarketPrice(double price) = 0;
    virtual void setPreviousState(double price, double spot = 0.0, double basis = 0.0) = 0;
    // Records the trade: price always, PV only when it is not NaN (a NaN keeps the PV recorded
    // before), and the notional as it stands now.
    virtual void setTradeInfo(double tradePrice, double tradePv = std::numeric_limits<double>::quiet_NaN());
    virtual double getTimeToDelivery() const { return 0.0; }
    virtual double getTimeToSettlement() const { return 0.0; }
    virtual double getConvenienceYield() const { return 0.0; }
    virtual double getCarryCost() const { return 0.0; }
};

// The two explicit transaction costs of a position, each kept only when positive.
std::pair<double, double> makeTransactionCostPair(double buyCost, double sellCost);
// The cost of the position's trade: the buy cost for a long position, else the sell cost, else
// the fee the callback computes (when there is one), else 0.
double resolveTransactionCost(const std::pair<double, double>& costs, bool isLong,
                              const std::function<double()>& feeCallback);
// The cost paid when the holding started: nothing for a short position.
double resolveStartTransactionCost(const std::pair<double, double>& costs, bool isLong, double resolved);
// A cost as P&L: -c for a positive cost, else 0 (NaN stays NaN).
double transactionCostPnl(double cost);

} // namespace metrics
} // namespace kez
