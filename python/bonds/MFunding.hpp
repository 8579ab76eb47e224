#pragma once

// Python-facing repos and loans/deposits. Each keeps what it was given: the repo shares its bond
// (and builds on a copy of its calendar), the loan holds its own copy of the calendar, so releasing
// the Python objects passed in never leaves them dangling. A None calendar or bond gives an empty
// wrapper, whose numbers are 0.0 and texts None.

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class LoanAndDepos;
class MBondBase;
class MCalendar;
class MYieldCurve;
class RepurchaseProduct;

// A curve argument of the loan's valuation methods, as the binding reads it: an MYieldCurve,
// MSwapCurve, MBondCurve or MParametricCurve object, a YieldCurve handle, or None.
struct LoanCurveArgument {
    enum Kind { NoCurve, YieldCurveObject, SwapCurveObject, BondCurveObject, ParametricCurveObject, Handle };
    Kind kind = NoCurve;
    void* object = nullptr;
};

class MRepurchaseProduct {
public:
    MRepurchaseProduct(const std::string& valueDate, const std::string& startDate, const std::string& endDate,
                       double repoRate, double coupon, int dayCounter, double currentCapital, int startValueRule,
                       double startValueParameter, MBondBase* underlyingSecurity, double underlyingDirty,
                       int repoType, MCalendar* paymentCalendar, int unused);
    MRepurchaseProduct(const std::string& valueDate, const std::string& startDate, const std::string& endDate,
                       double repoRate, double coupon, int dayCounter, double currentCapital, int startValueRule,
                       double startValueParameter, void* underlyingSecurity, double underlyingDirty, int repoType,
                       void* paymentCalendar, int unused);
    ~MRepurchaseProduct();
    MRepurchaseProduct(const MRepurchaseProduct&) = delete;
    MRepurchaseProduct& operator=(const MRepurchaseProduct&) = delete;

    const char* ValueDate();
    const char* StartDate();
    const char* EndDate();
    double RepoRate();
    double Coupon();
    double CurrentCapital();
    double UnderlyingDirty();
    double StartNominal();
    double EndNominal();
    double Accrual();
    double Interest();
    double NPV();
    double Price(MYieldCurve* curve, bool flag = false);
    double Price(void* curve, bool flag = false);
    // The product's handle, recorded as RepurchaseProduct while this object lives; None when empty.
    void* getHandler();
    MRepurchaseProduct* getInstance();

#ifndef SWIG
    // The repo, for holders that share it with this object (the metric adapters); empty when none.
    const boost::shared_ptr<RepurchaseProduct>& shared() const { return m_repo; }
#endif

private:
    void build(const std::string& valueDate, const std::string& startDate, const std::string& endDate,
               double repoRate, double coupon, int dayCounter, double currentCapital, int startValueRule,
               double startValueParameter, void* bondHandle, double underlyingDirty, int repoType,
               void* calendarHandle, int unused);

    boost::shared_ptr<RepurchaseProduct> m_repo;
    TypeRegistry::Registration m_registration;
};

class MLoanAndDepos {
public:
    MLoanAndDepos(const std::string& valueDate, const std::string& settlementDate, const std::string& startDate,
                  const std::string& endDate, double rateOrMargin, double notional, bool isLoan, bool isFloatingRate,
                  int dayCounter, int frequency, bool scheduleFlag, MCalendar* calendar, const char* fixingPeriods,
                  double fixingRate = 0.0);
    MLoanAndDepos(const std::string& valueDate, const std::string& settlementDate, const std::string& startDate,
                  const std::string& endDate, double rateOrMargin, double notional, bool isLoan, bool isFloatingRate,
                  int dayCounter, int frequency, bool scheduleFlag, void* calendar, const char* fixingPeriods,
                  double fixingRate = 0.0);
    ~MLoanAndDepos();
    MLoanAndDepos(const MLoanAndDepos&) = delete;
    MLoanAndDepos& operator=(const MLoanAndDepos&) = delete;

    double NPV(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve);
    double Price(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve);
    const char* Cashflows(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve);
    double Notional();
    const char* EndDate();
    const char* GetNextCouponDate();
    const char* GetPreviousCouponDate();
    // The loan's handle, recorded as LoanAndDepos while this object lives; None when empty.
    void* getHandler();
    MLoanAndDepos* getInstance();

#ifndef SWIG
    // The loan or deposit, for holders that share it with this object; empty when none.
    const boost::shared_ptr<LoanAndDepos>& shared() const { return m_loan; }
#endif

private:
    void build(const std::string& valueDate, const std::string& settlementDate, const std::string& startDate,
               const std::string& endDate, double rateOrMargin, double notional, bool isLoan, bool isFloatingRate,
               int dayCounter, int frequency, bool scheduleFlag, void* calendarHandle, const char* fixingPeriods,
               double fixingRate);

    boost::shared_ptr<LoanAndDepos> m_loan;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
