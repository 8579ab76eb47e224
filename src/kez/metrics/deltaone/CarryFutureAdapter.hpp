#pragma once

#include "kez/metrics/deltaone/PositionIdentity.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/framework/Horizons.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kez {

class EquityFuture;
class CommodityFuture;
class ForwardCurve;
class Period;

namespace metrics {

// A copy of a forward curve with every level multiplied by `factor`: a scenario's move of the
// underlying carried to its forwards.
boost::shared_ptr<ForwardCurve> scaledForwardCurve(const ForwardCurve& curve, double factor);

// What the equity and commodity future adapters share: their own copy of the future, the trade
// identifiers, the previous state, the classifications and every accessor whose body does not
// depend on the kind of future. Product is EquityFuture or CommodityFuture. Netting applies once the
// position names its netting set.
template <class Product>
class CarryFutureAdapter : public PositionRepriceable<FutureInstrument> {
public:
    ~CarryFutureAdapter() override;

    // FutureInstrument
    std::string getUnderlying() const override;
    std::string getContractSpec() const override;
    double getNotional() const override;
    // 1 long; every other value short.
    int getDirection() const override;
    // "YYYY-MM-DD".
    std::string getDeliveryDate() const override;
    std::string getSettlementDate() const override;
    double getSpotPrice() const override;
    double getTradePrice() const override;
    double getMarketPrice() const override;
    double calculateFairValue() const override;
    double calculateBasis() const override;
    // NaN, infinite or negative raises std::invalid_argument naming `price`.
    void setSpotPrice(double price) override;
    void setMarketPrice(double price) override;
    // price is the future's previous price, from which DAILY_PNL is measured; 0 leaves the older
    // form in force (each adapter's own slot, see its DAILY_PNL). A NaN, infinite or negative price
    // raises std::invalid_argument naming `price`.
    void setPreviousState(double price, double spot = 0.0, double basis = 0.0) override;
    // Act/365 Fixed years from the reference date.
    double getTimeToDelivery() const override;
    double getTimeToSettlement() const override;
    double getContractQuantity() const;
    double getContractMultiplier() const;

    // IUnifiedRepricing (reprice and getProductType are the adapter's own)
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    void setBuyDate(const std::string& date) { m_buyDate = date; }
    // Each cost is kept when positive, else 0 (NaN included).
    void setCsvTransactionCosts(double buyCost, double sellCost);

    // The settlement of the position value on the settlement date; the flag is not read.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool flag = false) const override;

    // The adapter's own copy of the future (never null).
    const boost::shared_ptr<Product>& product() const { return m_product; }

protected:
    // Copies the given future (curves shared with it); `className` names the adapter in the errors.
    CarryFutureAdapter(const boost::shared_ptr<Product>& future, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey, const char* className);

    double sign() const { return getDirection() == 1 ? 1.0 : -1.0; }
    // What the position's figures scale by: contracts, multiplier, direction sign and market price
    // (NaN when the quote is 0, not known).
    struct PositionScale {
        double quantity;
        double multiplier;
        double sign;
        double market;
    };
    PositionScale positionScale() const {
        return {getContractQuantity(), getContractMultiplier(), sign(), knownPrice(getMarketPrice())};
    }
    static double knownPrice(double price) { return price > 0.0 ? price : std::numeric_limits<double>::quiet_NaN(); }
    // The prices of 0 (not known), by name; empty when both are known.
    std::string unknownPrices() const;
    // The reason a figure left NaN by a price of 0 (not known) carries; empty when both are known.
    std::string unknownPricesReason() const;
    // A figure's value as the position gives it: a NaN read from a price that is not known says
    // which price (`unknownReason`, from unknownPricesReason()); any other value is the body's.
    static FigureValue readingPrices(FigureValue value, const std::string& unknownReason) {
        if (!unknownReason.empty() && std::isnan(value.value) && value.provenance == MetricProvenance::NORMAL)
            return FigureValue::fallback(value.value, unknownReason);
        return value;
    }
    // The currency of the future's amounts: its calendar's (CNY for the default calendar, or a
    // calendar of several currencies).
    std::string futureCurrency() const;
    // A record of the position: futureCurrency(), the kind's risk class, a total bucket with the label (a
    // sub-metric), the risk factor "<EQ|CM>:SPOT:<underlying>" except for PV, MARKET_VALUE and NPV.
    MetricResult makeFutureMetric(Metric metric, double value, const std::string& description,
                                  const std::string& unit, const std::string& label = std::string()) const;
    // A DV01 record (per 1bp) of the curve behind `label`: its risk factor and an absolute
    // one-basis-point bump of `bumpTarget`.
    MetricResult makeFutureDV01(double value, const std::string& description, const std::string& label,
                                const std::string& riskFactor, const char* bumpTarget) const;
    // A DV01 figure of the position: the record makeFutureDV01 makes of the curve, and the product's
    // figure of it.
    struct FutureDV01 {
        const char* description;
        const char* label;
        std::string riskFactor;
        const char* bumpTarget;
        double (Product::*value)() const;
    };
    // The sensitivities of the position in their order: DELTA (`deltaScale` times the product's
    // delta) and GAMMA and VEGA (0: a future has neither) with the kind's spot bump, the kind's DV01
    // figures, THETA.
    void addFutureSensitivities(Figures& figures, const std::string& unknownReason, double deltaScale,
                                const std::string& deltaDescription, const BumpSpec& spotBump,
                                const std::vector<FutureDV01>& dv01s) const;
    // The TRADE_PRICE figure of a positive price; else 0 flagged with the logged line that names the
    // trade and what was `missing`.
    void addTradePrice(Figures& figures, double price, const char* className, const std::string& missing) const;
    // One day of carry (the product's Theta, already a one-day figure); without a previous state 0,
    // flagged with the logged line.
    void addDailyCarry(Figures& figures, const std::string& unknownReason) const;
    // The position value of a copy of the future whose underlying trades at `price`: the copy's
    // market quote and carry-model spot, and its forward curve moved in proportion.
    double priceAtUnderlying(double price) const;
    // The scenario's price of the position, looked up under the exact key, then "FC_" + key; the
    // key is the underlying code, or the instrument id without one. Nothing when neither is there.
    // Throws std::invalid_argument naming the key for a NaN or infinite price.
    std::optional<double> scenarioPrice(const std::map<std::string, double>& prices, const std::string& key,
                                        const char* className) const;
    // "[<level>][<class>] <text>" on the standard error stream, flushed; returns the line. The
    // nested attribution run behind the unified records repeats the outer run, so it writes nothing.
    std::string logLine(const char* level, const char* className, const std::string& text) const;
    void checkedPrice(double price, const char* setter) const;

    const char* m_className;
    boost::shared_ptr<Product> m_product;
    double m_prevState1 = 0.0;
    double m_prevState2 = 0.0;
    double m_prevState3 = 0.0;
    bool m_hasPrevState = false;
    std::string m_buyDate;
    double m_csvTransactionCost1 = 0.0;
    double m_csvTransactionCost2 = 0.0;
};

extern template class CarryFutureAdapter<EquityFuture>;
extern template class CarryFutureAdapter<CommodityFuture>;

} // namespace metrics
} // namespace kez
