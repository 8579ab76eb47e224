#pragma once

// Python-facing bond total-return swaps and credit default swaps. Each holds its swap through a shared
// pointer and its own copy of the calendar (a calendar without centres for None).

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class BondTotalReturnSwap;
class CreditDefaultSwap;
class TotalReturnSwap;
class MYieldCurve;

// What the shared-pointer getters of the swap wrappers hand out: one more holder of the swap, for
// the risk adapters that take their product by shared pointer. The swap lives while any holder
// does, whatever happens to the wrapper.
class TotalReturnSwapSharedPtr {
public:
    TotalReturnSwapSharedPtr() = default;
#ifndef SWIG
    explicit TotalReturnSwapSharedPtr(const boost::shared_ptr<TotalReturnSwap>& swap) : m_swap(swap) {}
    const boost::shared_ptr<TotalReturnSwap>& get() const { return m_swap; }
#endif
    // True when it holds no swap.
    bool empty() const { return !m_swap; }
    // The number of holders of the swap (0 when empty).
    long use_count() const { return m_swap.use_count(); }

private:
    boost::shared_ptr<TotalReturnSwap> m_swap;
};

class BondTotalReturnSwapSharedPtr {
public:
    BondTotalReturnSwapSharedPtr() = default;
#ifndef SWIG
    explicit BondTotalReturnSwapSharedPtr(const boost::shared_ptr<BondTotalReturnSwap>& swap) : m_swap(swap) {}
    const boost::shared_ptr<BondTotalReturnSwap>& get() const { return m_swap; }
#endif
    bool empty() const { return !m_swap; }
    long use_count() const { return m_swap.use_count(); }

private:
    boost::shared_ptr<BondTotalReturnSwap> m_swap;
};

class CreditDefaultSwapSharedPtr {
public:
    CreditDefaultSwapSharedPtr() = default;
#ifndef SWIG
    explicit CreditDefaultSwapSharedPtr(const boost::shared_ptr<CreditDefaultSwap>& swap) : m_swap(swap) {}
    const boost::shared_ptr<CreditDefaultSwap>& get() const { return m_swap; }
#endif
    bool empty() const { return !m_swap; }
    long use_count() const { return m_swap.use_count(); }

private:
    boost::shared_ptr<CreditDefaultSwap> m_swap;
};

class MBondTRS {
public:
    MBondTRS(const char* bondCode, double notional, const char* currency, const char* startDate,
             const char* maturityDate, double initialCleanPrice, double initialAccruedInterest, double couponRate,
             int couponFrequency, const char* couponStartDate, int dayCounter, double fundingRate, int direction,
             void* calendar);
    ~MBondTRS();
    MBondTRS(const MBondTRS&) = delete;
    MBondTRS& operator=(const MBondTRS&) = delete;

    double Price(MYieldCurve* discountCurve);
    double Price(void* discountCurve);
    double MarketParRate(MYieldCurve* discountCurve);
    double MarketParRate(void* discountCurve);
    double getImpliedPrice(MYieldCurve* discountCurve);
    double getImpliedPrice(void* discountCurve);
    double getCurrentFullPrice();
    double getInitialFullPrice();
    double getInitialPremium();
    const char* getCouponCashflowsJson();
    void setCurrentCleanPrice(double price);
    void setValuationDate(const char* date);
    // The swap's handle, recorded as BondTotalReturnSwap while this object lives.
    void* getHandler();
    MBondTRS* getInstance();
    // One more holder of the swap, for the risk adapters.
    BondTotalReturnSwapSharedPtr getBondTrsSharedPtr() const { return BondTotalReturnSwapSharedPtr(m_swap); }
#ifndef SWIG
    // A shared owner of the swap behind a live BondTotalReturnSwap handle (getHandler() of a living
    // wrapper); empty for any other handle.
    static boost::shared_ptr<BondTotalReturnSwap> sharedFromHandle(void* handle);
#endif

private:
    double onCurve(void* curve, const char* method, int what);

    boost::shared_ptr<BondTotalReturnSwap> m_swap;
    TypeRegistry::Registration m_registration;
};

// A total-return swap on a price (an equity, a fund or a commodity future), funded at a floating index
// plus a spread or at a fixed rate. The form with an underlying position (thirteen arguments) is
// written in Python over this one: it reads the position's price once and keeps no reference to it.
class MTotalReturnSwap {
public:
    MTotalReturnSwap(const char* startDate, const char* endDate, double notional, const char* currency,
                     double initialPrice, const char* fundingIndex, double spread, int direction,
                     const char* fundingPeriod, void* calendar, int dayCounter);
    ~MTotalReturnSwap();
    MTotalReturnSwap(const MTotalReturnSwap&) = delete;
    MTotalReturnSwap& operator=(const MTotalReturnSwap&) = delete;

    double Price(MYieldCurve* discountCurve, MYieldCurve* fundingCurve);
    double Price(void* discountCurve, void* fundingCurve);
    double MarketParRate(MYieldCurve* discountCurve, MYieldCurve* fundingCurve);
    double MarketParRate(void* discountCurve, void* fundingCurve);
    double getImpliedPrice(MYieldCurve* discountCurve, MYieldCurve* fundingCurve);
    double getImpliedPrice(void* discountCurve, void* fundingCurve);
    void setCurrentPrice(double price);
    void setFundingLegType(int type, double rate);
    void setCurrentPeriodFixing(double rate);
    double CurrentPeriodFixing();
    // The swap's handle, recorded as TotalReturnSwap while this object lives.
    void* getHandler();
    MTotalReturnSwap* getInstance();
    TotalReturnSwapSharedPtr getTrsSharedPtr() const { return TotalReturnSwapSharedPtr(m_swap); }
#ifndef SWIG
    // A shared owner of the swap behind a live TotalReturnSwap handle; empty for any other handle.
    static boost::shared_ptr<TotalReturnSwap> sharedFromHandle(void* handle);
#endif

private:
    double onCurves(void* discountCurve, void* fundingCurve, const char* method, int what);

    boost::shared_ptr<TotalReturnSwap> m_swap;
    TypeRegistry::Registration m_registration;
};

class MCreditDefaultSwap {
public:
    MCreditDefaultSwap(double notional, const char* tradeDate, const char* maturityDate, const char* valuationDate,
                       double spread, double recoveryRate, void* calendar, int dayCounter = 1, int convention = 1,
                       const char* name = "");
    ~MCreditDefaultSwap();
    MCreditDefaultSwap(const MCreditDefaultSwap&) = delete;
    MCreditDefaultSwap& operator=(const MCreditDefaultSwap&) = delete;

    // The swap's handle, recorded as CreditDefaultSwap while this object lives.
    void* getHandler();
    MCreditDefaultSwap* getInstance();
    CreditDefaultSwapSharedPtr getCdsSharedPtr() const { return CreditDefaultSwapSharedPtr(m_swap); }
#ifndef SWIG
    // A shared owner of the swap behind a live CreditDefaultSwap handle; empty for any other handle.
    static boost::shared_ptr<CreditDefaultSwap> sharedFromHandle(void* handle);
#endif

private:
    boost::shared_ptr<CreditDefaultSwap> m_swap;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
