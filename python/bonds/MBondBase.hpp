#pragma once

// The one implementation behind the Python-facing fixed-rate bonds MBond and MFixedRateBond (and so
// MAmortizingBond): CHN yield conventions, terms and dates, amortised cost, curve pricing and risk,
// and return contribution. The two classes differ only in the name their messages carry.
//
// The bond is shared (a tranche built on it co-owns it); its handle (getHandler) is recorded as
// FixedRateBond while the wrapper lives. A wrapper built with calendar None holds no bond: every
// method then raises std::invalid_argument "<Class>: object holds no bond".
//
// Curve arguments come as the typed object or as a handle. Handles are checked in the type registry
// (YieldCurve, or ParametricCurve under the parametric flag); a null handle raises
// std::invalid_argument "<Class>::<method>: <arg> is null", a stale, foreign or mistyped one the
// Error "<Class>::<method>: <arg> type error! Expected <Type>*". Dates are texts.

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class FixedRateBond;
class MBondCurve;
class MYieldCurve;

class MBondBase {
public:
    MBondBase(const MBondBase&) = delete;
    MBondBase& operator=(const MBondBase&) = delete;

    // ----- CHN conventions; yields decimal, prices per 100 of face value
    double AccruedDaysCHN();
    double AccruedInterestCHN();
    double PriceCHN(double yield);
    double ConvexityCHN(double yield);
    double CleanPriceFromYieldCHN(double yield, bool periodic, int lagDays);
    double YieldFromDirtyPriceCHN(double dirtyPrice, bool periodic);
    double YieldFromCleanPriceCHN(double cleanPrice, bool periodic);
    double DirtyPriceFromYieldCHN(double yield, bool periodic);
    double DurationCHN(double yield);
    double MDurationCHN(double yield);
    double PVBPCHN(double yield);

    // ----- terms and dates
    double CouponRate();
    const char* CouponType();
    const char* GetRefDate();
    const char* MaturityDate();
    const char* PreviousCouponDate();
    const char* NextCouponDate();
    double ActualPaidInterest(const std::string& startDate, const std::string& endDate);
    double TimeToMaturity();
    const char* PaymentDates();
    const char* Payments();

    // ----- amortised cost (per 100 of face value)
    double AmCost(const std::string& startDate, const std::string& endDate, double price);
    double AmERInstIncome(const std::string& startDate, const std::string& endDate, double price);
    double AmAccuredIncome(const std::string& startDate, const std::string& endDate, double price);
    double AmCashflow(const std::string& startDate, const std::string& endDate, double price);
    double AmEIR(const std::string& startDate, const std::string& endDate, double price);

    // ----- pricing and risk on curves
    double FairValue(MYieldCurve* curve, bool parametric = false);
    double FairValue(void* curve, bool parametric = false);
    double Price(MYieldCurve* curve, bool parametric = false);
    double Price(void* curve, bool parametric = false);
    double ForwardPrice(double yield, const std::string& forwardDate, MYieldCurve* discountCurve,
                        bool parametric = false);
    double ForwardPrice(double yield, const std::string& forwardDate, void* discountCurve, bool parametric = false);
    double GSpread(double yield, MYieldCurve* curve, bool parametric = false);
    double GSpread(double yield, void* curve, bool parametric = false);
    double ZSpread(double yield, MYieldCurve* curve, bool parametric = false);
    double ZSpread(double yield, void* curve, bool parametric = false);
    const char* KeyRateDuration(MBondCurve* bondCurve, const char* keyTenors, bool mode = true,
                                bool parametric = false);
    const char* KeyRateDuration(void* bondCurve, const char* keyTenors, bool mode = true, bool parametric = false);
    const char* FrtbGirrDeltas(MBondCurve* bondCurve, double scale = 1.0, bool parametric = false);
    const char* FrtbGirrDeltas(void* bondCurve, double scale = 1.0, bool parametric = false);
    double FrtbGirrCurvature(MBondCurve* bondCurve, bool mode = true, double scale = 1.0, bool parametric = false);
    double FrtbGirrCurvature(void* bondCurve, bool mode = true, double scale = 1.0, bool parametric = false);
    double FrtbFxDelta(double yield, double fxRate);

    // ----- return contribution up to a horizon date
    double RCConvergence(double yield, const std::string& horizon);
    double RCConvergence(MBondCurve* bondCurve, const std::string& horizon);
    double RCConvergence(void* bondCurve, const std::string& horizon);
    double RCMarketMove(double yield0, double yield1, const std::string& horizon);
    double RCMarketMove(MBondCurve* bondCurve, MBondCurve* movedBondCurve, const std::string& horizon);
    double RCMarketMove(void* bondCurve, void* movedBondCurve, const std::string& horizon);
    double RCPaidInterest(const std::string& horizon);
    double RCReinvestReturn(const std::string& horizon, double rate);
    double RCRiddingReturn(MBondCurve* bondCurve, MBondCurve* movedBondCurve, const std::string& horizon);
    double RCRiddingReturn(void* bondCurve, void* movedBondCurve, const std::string& horizon);
    double RCRolldown(double yield0, double yield1, const std::string& horizon);
    double RCRolldown(MBondCurve* bondCurve, const std::string& horizon);
    double RCRolldown(void* bondCurve, const std::string& horizon);

    // The bond's handle, recorded as FixedRateBond; None when the object holds no bond.
    void* getHandler();

#ifndef SWIG
    // The held bond, shared; empty when the object holds no bond.
    const boost::shared_ptr<FixedRateBond>& shared() const { return m_bond; }
    // A shared owner of the bond behind a live handle recorded as FixedRateBond (handed out by a
    // bond object's getHandler); empty for any other handle.
    static boost::shared_ptr<FixedRateBond> sharedFromHandle(void* handle);
#endif

protected:
    explicit MBondBase(const char* className) : m_className(className) {}
    ~MBondBase();

    FixedRateBond& bond() const;
    const char* className() const { return m_className; }

    boost::shared_ptr<FixedRateBond> m_bond;

private:
    std::string where(const char* method) const;
    // 100 / face: the factor from the core bond's units (its face) to a price per 100; refuses a face
    // that is not above 0, naming faceValue.
    double per100() const;
    bool redeemsToday() const;

    const char* m_className;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
