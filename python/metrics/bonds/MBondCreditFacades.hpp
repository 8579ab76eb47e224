#pragma once

// The Python metric-adapter classes of bonds, bond forwards, bond futures, CDS and credit-linked
// notes: each owns its core adapter (AdapterFacade) and keeps alive whatever that adapter reads by
// address.
//
// Products given as wrappers are shared with the wrapper where the wrapper shares them (swaps,
// fixed-rate bonds); products given as handles (getHandler() of a live wrapper) are confirmed in the
// type registry and shared the same way. Where the core adapter copies what it is given (bonds of the
// bond adapter, the bond-future contract, curves of the bond, forward, future and credit adapters)
// nothing more needs keeping.

#include <boost/shared_ptr.hpp>

#include <vector>

#include "metrics/framework/MAdapterFacade.hpp"

namespace kez {

class MBond;
class MBondFuture;
class MBondSpreadCurve;
class MCallableBond;
class MCreditDefaultSwap;
class MFixedRateBond;

namespace metrics {
class BondAdapter;
class BondForwardAdapter;
class BondFutureAdapter;
class CdsAdapter;
class ClnAdapter;
struct CdsScheduleRow;
} // namespace metrics

// ---------------------------------------------------------------- bonds

class MBondAdapter : public AdapterFacade<metrics::BondAdapter> {
public:
    // productType: a ProductType code (1, FRN, by default).
    MBondAdapter(MBond* bond, const char* instrumentId = nullptr, const char* tradeId = nullptr, int productType = 1);
    MBondAdapter(MFixedRateBond* bond, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                 int productType = 1);
    MBondAdapter(MCallableBond* bond, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                 int productType = 1);

    void SetBenchmarkCurve(MYieldCurve* curve);
    void SetBenchmarkCurve(MSwapCurve* curve);
    void SetBenchmarkCurve(MBondCurve* curve);
    void SetSwapCurve(MYieldCurve* curve);
    void SetSwapCurve(MSwapCurve* curve);
    void SetSwapCurve(MBondCurve* curve);
    void SetPreviousCurve(MYieldCurve* curve);
    void SetPreviousCurve(MSwapCurve* curve);
    void SetPreviousCurve(MBondCurve* curve);
    void setValuationCurve(MYieldCurve* curve);
    void setValuationCurve(MSwapCurve* curve);
    void setValuationCurve(MBondCurve* curve);
    void SetCreditCurve(MCreditCurve* curve);
    void SetSpreadCurve(MBondSpreadCurve* curve);

    void setCurrency(const char* currency);
    void SetFundingRate(double rate);
    void SetRecoveryRate(double rate);
    void SetReinvestmentRate(double rate);
    void setMarketPrice(double price);
    void setMarketYieldFromTrade(double yield);
    void setOpeningTradePrice(double price);
    void setOpeningYield(double yield);

    void addClassification(const char* key, const char* value);
    const char* getClassification(const char* key);

    std::vector<metrics::MetricResult> calculateCampisiAttribution();
    // horizon: a period text ("10D", "1M"); confidence a fraction.
    double calculateVaR(const char* horizon, double confidence = 0.95);
    double calculateES(const char* horizon, double confidence = 0.95);
    double calculatePFE(const char* horizon, double confidence = 0.95);

    // The previous day's valuation and benchmark curves (one curve class for both) and prices.
    void setPreviousMarketData(MYieldCurve* valuationCurve, MYieldCurve* benchmarkCurve, double price1 = 0.0,
                               double price2 = 0.0);
    void setPreviousMarketData(MSwapCurve* valuationCurve, MSwapCurve* benchmarkCurve, double price1 = 0.0,
                               double price2 = 0.0);
    void setPreviousMarketData(MBondCurve* valuationCurve, MBondCurve* benchmarkCurve, double price1 = 0.0,
                               double price2 = 0.0);
    // The previous day's benchmark, spread and (optional) credit curves and prices.
    void setPreviousMarketData(MYieldCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                               MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(MSwapCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                               MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(MBondCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                               MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
};

// A forward on a fixed-rate bond that the facade builds from plain terms.
class MBondForwardAdapter : public AdapterFacade<metrics::BondForwardAdapter> {
public:
    // Dates are texts; couponFrequency a Frequency code; an issue price or notional not above 0 (or
    // NaN) becomes 100.0 or 1000000.0; currency None is "CNY"; day counter None or "" is
    // "Act365Fixed". The calendar is checked and takes no part.
    MBondForwardAdapter(const char* issueDate, const char* maturityDate, double coupon, int couponFrequency,
                        double issuePrice, const char* forwardDate, double notional, const char* instrumentId = nullptr,
                        const char* tradeId = nullptr, const char* portfolioKey = nullptr,
                        const char* currency = nullptr, const char* dayCounter = nullptr,
                        MCalendar* calendar = nullptr);

    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(MSwapCurve* curve);
    void setDiscountCurve(MBondCurve* curve);
    // Kept in the interface; a bond forward has no previous-day curve.
    void SetPreviousCurve(MYieldCurve* curve);
    void SetPreviousCurve(MSwapCurve* curve);
    void SetPreviousCurve(MBondCurve* curve);
};

class MBondFutureAdapter : public AdapterFacade<metrics::BondFutureAdapter> {
public:
    // productType: a ProductType code (2 by default).
    MBondFutureAdapter(MBondFuture* future, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                       int productType = 2);
    // A BondFuture handle (MBondFuture.getHandler()).
    MBondFutureAdapter(void* future, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                       int productType = 2);

    void setValuationCurve(MYieldCurve* curve);
    // Kept in the interface; the key stays as the core adapter has it.
    void setPortfolioKey(const char* key);
};

// ---------------------------------------------------------------- credit

// Curve setters of both: None does nothing, a wrapper without a curve raises, the curve is copied.
class MCdsAdapter : public AdapterFacade<metrics::CdsAdapter> {
public:
    MCdsAdapter(MCreditDefaultSwap* cds, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                const char* portfolioKey = nullptr);
    // A CreditDefaultSwap handle (MCreditDefaultSwap.getHandler()).
    MCdsAdapter(void* cds, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                const char* portfolioKey = nullptr);

    void setYieldCurve(MYieldCurve* curve);
    void setYieldCurve(MSwapCurve* curve);
    void setYieldCurve(MBondCurve* curve);
    void setPrevYieldCurve(MYieldCurve* curve);
    void setPrevYieldCurve(MSwapCurve* curve);
    void setPrevYieldCurve(MBondCurve* curve);
    void setCreditCurve(MCreditCurve* curve);
    void setPrevCreditCurve(MCreditCurve* curve);
    void setNotional(double notional);
    void setCurrency(const char* currency);
    void setCreditCurveKey(const char* key);
    void setDiscountCurveKey(const char* key);
    std::vector<metrics::CdsScheduleRow> calculateCdsSchedule();
};

class MClnAdapter : public AdapterFacade<metrics::ClnAdapter> {
public:
    MClnAdapter(MFixedRateBond* bond, MCreditDefaultSwap* cds, const char* instrumentId = nullptr,
                const char* tradeId = nullptr, const char* portfolioKey = nullptr);
    // A FixedRateBond handle and a CreditDefaultSwap handle.
    MClnAdapter(void* bond, void* cds, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                const char* portfolioKey = nullptr);

    void setYieldCurve(MYieldCurve* curve);
    void setYieldCurve(MSwapCurve* curve);
    void setYieldCurve(MBondCurve* curve);
    void setPrevYieldCurve(MYieldCurve* curve);
    void setPrevYieldCurve(MSwapCurve* curve);
    void setPrevYieldCurve(MBondCurve* curve);
    void setCreditCurve(MCreditCurve* curve);
    void setPrevCreditCurve(MCreditCurve* curve);
    void setNotional(double notional);
    void setCurrency(const char* currency);
};

} // namespace kez
