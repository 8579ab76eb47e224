#pragma once

// Python-facing bond futures and callable bonds. Each keeps what it is given: the future holds its
// own copy of the calendar and shares its deliverable bonds; the callable bond copies its bond and
// benchmark curve and shares its spread curve. A None calendar (future) or None bond, curve or
// volatility list (callable bond, object form) gives an empty wrapper: numbers 0.0, texts None.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class BondFuture;
class CallableBond;
class MBondBase;
class MBondCurve;
class MBondSpreadCurve;
class MCalendar;
class MYieldCurve;

class MBondFuture {
public:
    MBondFuture(MCalendar* calendar, const std::string& settlementDate, const std::string& tenor,
                const std::string& contractMonth, double standardCoupon = 0.03, int frequency = 1,
                int dayCounter = 1, double contractSize = 10000000.0);
    MBondFuture(void* calendar, const std::string& settlementDate, const std::string& tenor,
                const std::string& contractMonth, double standardCoupon = 0.03, int frequency = 1,
                int dayCounter = 1, double contractSize = 10000000.0);
    ~MBondFuture();
    MBondFuture(const MBondFuture&) = delete;
    MBondFuture& operator=(const MBondFuture&) = delete;

    double FairValue(MYieldCurve* curve, bool flag = false);
    double FairValue(void* curve, bool flag = false);
    double Price(MYieldCurve* curve, bool flag = false);
    double Price(void* curve, bool flag = false);
    // Bond handles (getHandler of MFixedRateBond or MBond) as numbers separated by ",".
    void SetDeliverableBonds(const char* bondHandles);
    const char* ContractCode();
    double ContractSize();
    double StandardCoupon();
    const char* Tenor();
    const char* DeliveryDate();
    const char* LastTradingDate();
    // The future's handle, recorded as BondFuture while this object lives; None when empty.
    void* getHandler();
    MBondFuture* getInstance();

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<BondFuture>& sharedProduct() const { return m_future; }
#endif

private:
    void build(void* calendar, const std::string& settlementDate, const std::string& tenor,
               const std::string& contractMonth, double standardCoupon, int frequency, int dayCounter,
               double contractSize);
    double value(void* curve, const char* method, bool fair);

    boost::shared_ptr<BondFuture> m_future;
    TypeRegistry::Registration m_registration;
};

class MCallableBond {
public:
    MCallableBond(const std::string& valuationDate, MBondBase* underlyingBond, int optionType,
                  const char* exerciseDates, const char* exercisePrices, MYieldCurve* benchmarkCurve,
                  const char* volDates, const char* irVols);
    MCallableBond(const std::string& valuationDate, void* underlyingBond, int optionType, const char* exerciseDates,
                  const char* exercisePrices, void* benchmarkCurve, const char* volDates, const char* irVols);
    MCallableBond(const std::string& valuationDate, MBondBase* underlyingBond, int optionType,
                  const char* exerciseDates, const char* exercisePrices, MYieldCurve* benchmarkCurve,
                  const char* volDates, const char* irVols, MBondSpreadCurve* spreadCurve);
    MCallableBond(const std::string& valuationDate, void* underlyingBond, int optionType, const char* exerciseDates,
                  const char* exercisePrices, void* benchmarkCurve, const char* volDates, const char* irVols,
                  void* spreadCurve);
    ~MCallableBond();
    MCallableBond(const MCallableBond&) = delete;
    MCallableBond& operator=(const MCallableBond&) = delete;

    double Price(MYieldCurve* curve, bool flag = false);
    double Price(void* curve, bool flag = false);
    double FairValue(MYieldCurve* curve, bool flag = false);
    double FairValue(void* curve, bool flag = false);
    double GSpread(double yield, MYieldCurve* curve, bool flag = false);
    double GSpread(double yield, void* curve, bool flag = false);
    double ZSpread(double yield, MYieldCurve* curve, bool flag = false);
    double ZSpread(double yield, void* curve, bool flag = false);
    double CouponRate();
    const char* CouponType();
    const char* GetRefDate();
    const char* MaturityDate();
    double TimeToMaturity();
    const char* PaymentDates();
    const char* Payments();
    const char* NextCouponDate();
    const char* PreviousCouponDate();
    const char* FrtbGirrDeltas(MBondCurve* bondCurve, double scale = 1.0, bool parametric = false);
    const char* FrtbGirrDeltas(void* bondCurve, double scale = 1.0, bool parametric = false);
    const char* KeyRateDuration(MBondCurve* bondCurve, const char* keyTenors, bool mode = true,
                                bool parametric = false);
    const char* KeyRateDuration(void* bondCurve, const char* keyTenors, bool mode = true, bool parametric = false);
    double FrtbGirrCurvature(MBondCurve* bondCurve, bool mode = true, double scale = 1.0, bool parametric = false);
    double FrtbGirrCurvature(void* bondCurve, bool mode = true, double scale = 1.0, bool parametric = false);
    double FrtbFxDelta(double yield, double fxRate);
    // The bond's handle, recorded as CallableBond while this object lives; None when empty.
    void* getHandler();
    MCallableBond* getInstance();

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<CallableBond>& sharedProduct() const { return m_bond; }
#endif

private:
    void build(const std::string& valuationDate, void* bond, int optionType, const char* exerciseDates,
               const char* exercisePrices, void* benchmark, const char* volDates, const char* irVols,
               void* spreadCurve, bool withSpread);
    double onCurve(void* curve, const char* method, int what, double yield);

    boost::shared_ptr<CallableBond> m_bond;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
