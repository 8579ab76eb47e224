#pragma once

// Python-facing equity futures, commodity futures, equity holdings and fund holdings. Each owns its
// position through a shared pointer (shared with the total-return-swap underlyings built on it), and
// the position shares the curves it is given: a curve set from a Python curve object or its handle
// lives as long as the position holds it, whatever happens to the Python object.

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/bonds/TRSUnderlying.hpp"
#include "kez/core/TypeRegistry.hpp"

namespace kez {

class CommodityFuture;
class EquityFuture;
class EquitySpot;
class Fund;
class MCalendar;
class MYieldCurve;
class MForwardCurve;

class MEquityFuture {
public:
    MEquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                  double contractMultiplier, int direction, const std::string& referenceDate,
                  const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                  double tradePrice, double marketPrice, int pricingSource = 1, MCalendar* calendar = nullptr,
                  int dayCounter = 1);
    MEquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                  double contractMultiplier, int direction, const std::string& referenceDate,
                  const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                  double tradePrice, double marketPrice, int pricingSource, void* calendar, int dayCounter = 1);
    ~MEquityFuture();
    MEquityFuture(const MEquityFuture&) = delete;
    MEquityFuture& operator=(const MEquityFuture&) = delete;

    double Price();
    double FairValue();
    double Basis();
    double Delta();
    double Theta();
    double DV01_Discounting();
    double DV01_Dividend();
    double DV01_Funding();
    double getContractQuantity();
    double getContractMultiplier();
    double getNotional();
    int getDirection();
    std::string getUnderlying();
    std::string getContractSpec();
    std::string getReferenceDate();
    std::string getDeliveryDate();
    std::string getSettlementDate();
    double getSpotPrice();
    double getTradePrice();
    double getMarketPrice();
    void setSpotPrice(double price);
    void setMarketPrice(double price);
    void setDividendYield(double rate);
    void setFundingRate(double rate);
    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(void* curve);
    void setDividendCurve(MYieldCurve* curve);
    void setDividendCurve(void* curve);
    void setFundingCurve(MYieldCurve* curve);
    void setFundingCurve(void* curve);
    void setForwardCurve(void* curve);
    // The same on an MForwardCurve object (None changes nothing).
    void setForwardCurve(MForwardCurve* curve);
    void* getHandler();
    // Lets go of the position (getHandler then gives None); the other methods then raise.
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<EquityFuture>& position() const { return m_position; }
#endif

private:
    boost::shared_ptr<EquityFuture> m_position;
    TypeRegistry::Registration m_registration;
};

class MCommodityFuture {
public:
    MCommodityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                     double contractMultiplier, int direction, const std::string& referenceDate,
                     const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                     double tradePrice, double marketPrice, int pricingSource = 1, MCalendar* calendar = nullptr,
                     int dayCounter = 1);
    MCommodityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                     double contractMultiplier, int direction, const std::string& referenceDate,
                     const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                     double tradePrice, double marketPrice, int pricingSource, void* calendar, int dayCounter = 1);
    ~MCommodityFuture();
    MCommodityFuture(const MCommodityFuture&) = delete;
    MCommodityFuture& operator=(const MCommodityFuture&) = delete;

    double Price();
    double FairValue();
    double Basis();
    double Delta();
    double Theta();
    double DV01_Discounting();
    double DV01_ConvenienceYield();
    double getContractQuantity();
    double getContractMultiplier();
    double getNotional();
    int getDirection();
    std::string getUnderlying();
    std::string getContractSpec();
    std::string getReferenceDate();
    std::string getDeliveryDate();
    std::string getSettlementDate();
    double getSpotPrice();
    double getTradePrice();
    double getMarketPrice();
    void setSpotPrice(double price);
    void setMarketPrice(double price);
    void setConvenienceYield(double rate);
    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(void* curve);
    void setConvenienceYieldCurve(MYieldCurve* curve);
    void setConvenienceYieldCurve(void* curve);
    void setForwardCurve(void* curve);
    // The same on an MForwardCurve object (None changes nothing).
    void setForwardCurve(MForwardCurve* curve);
    void* getHandler();
    // Lets go of the position (getHandler then gives None); the other methods then raise.
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<CommodityFuture>& position() const { return m_position; }
#endif

private:
    boost::shared_ptr<CommodityFuture> m_position;
    TypeRegistry::Registration m_registration;
};

class MEquitySpot {
public:
    MEquitySpot(const std::string& code, double notional, int direction, const std::string& referenceDate,
                double spotPrice, double tradePrice = 0.0, MCalendar* calendar = nullptr, int dayCounter = 1);
    MEquitySpot(const std::string& code, double notional, int direction, const std::string& referenceDate,
                double spotPrice, double tradePrice, void* calendar, int dayCounter = 1);
    ~MEquitySpot();
    MEquitySpot(const MEquitySpot&) = delete;
    MEquitySpot& operator=(const MEquitySpot&) = delete;

    double Price();
    double FairValue();
    double Delta();
    double DV01_Dividend();
    double DV01_Funding();
    double DV01_Discounting();
    double getNotional();
    double getSpotPrice();
    double getTradePrice();
    int getDirection();
    std::string getUnderlying();
    std::string getReferenceDate();
    bool isStock();
    bool isIndex();
    void setSpotPrice(double price);
    void setDividendYield(double rate);
    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(void* curve);
    void setDividendCurve(MYieldCurve* curve);
    void setDividendCurve(void* curve);
    void setFundingCurve(MYieldCurve* curve);
    void setFundingCurve(void* curve);
    void* getHandler();
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<EquitySpot>& position() const { return m_position; }
#endif

private:
    boost::shared_ptr<EquitySpot> m_position;
    TypeRegistry::Registration m_registration;
};

// Dispose lets go of the fund at once; the getters then answer 0, 0.0, False or None, and the
// valuations and setters raise ValueError.
class MFund {
public:
    MFund(const std::string& fundCode, int fundType, double notional, int direction, const std::string& referenceDate,
          double nav, double tradePrice = 0.0, double marketPrice = 0.0, int pricingMethod = 1,
          MCalendar* calendar = nullptr, int dayCounter = 1);
    MFund(const std::string& fundCode, int fundType, double notional, int direction, const std::string& referenceDate,
          double nav, double tradePrice, double marketPrice, int pricingMethod, void* calendar, int dayCounter = 1);
    ~MFund();
    MFund(const MFund&) = delete;
    MFund& operator=(const MFund&) = delete;

    double Price();
    double FairValue();
    double Delta();
    double DV01_Discounting();
    double getNotional();
    double getNAV();
    double getTradePrice();
    double getMarketPrice();
    int getDirection();
    int getFundType();
    int getPricingMethod();
    bool isETF();
    bool isMutualFund();
    const char* getFundCode();
    const char* getReferenceDate();
    void setNAV(double nav);
    void setMarketPrice(double price);
    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(void* curve);
    void* getHandler();
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<Fund>& position() const { return m_position; }
#endif

private:
    Fund& held(const char* method) const;

    boost::shared_ptr<Fund> m_position;
    TypeRegistry::Registration m_registration;
};

// The price and identifier a total-return swap reads of an equity holding, a fund or a commodity
// future. It shares the position with the Python object it was built from, so it reads the prices
// as they are set later and never outlives what it reads.
class MTRSUnderlyingWrapper : public ITRSUnderlying {
public:
    explicit MTRSUnderlyingWrapper(MEquitySpot* underlying);
    explicit MTRSUnderlyingWrapper(MFund* underlying);
    explicit MTRSUnderlyingWrapper(MCommodityFuture* underlying);

    double getCurrentPrice() const override;
    std::string getUnderlyingId() const override;
    // 0 equity spot, 1 fund, 2 commodity future; -1 when built on None.
    int getKind() const { return m_kind; }

private:
    boost::shared_ptr<const EquitySpot> m_spot;
    boost::shared_ptr<const Fund> m_fund;
    boost::shared_ptr<const CommodityFuture> m_future;
    int m_kind = -1;
    std::string m_id;
};

} // namespace kez
