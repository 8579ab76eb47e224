#pragma once

// The Python-facing fixed-rate bond (MBondBase's methods under the name MFixedRateBond, and the
// IFRS 9 accounting methods) and the amortising bond derived from it.

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/time/Date.hpp"
#include "bonds/MBondBase.hpp"

namespace kez {

class AmortizingBond;
class MCalendar;

class MFixedRateBond : public MBondBase {
public:
    // Short forms: face 100, no ex-coupon days, no rounding, unadjusted dates (roll rule Actual). A
    // calendar None gives an object without a bond.
    MFixedRateBond(MCalendar* calendar, const std::string& settlementDate, const std::string& maturityDate,
                   int frequency, double coupon, int dayCounter);
    MFixedRateBond(void* calendar, const std::string& settlementDate, const std::string& maturityDate, int frequency,
                   double coupon, int dayCounter);
    // Full forms: rounders are MRounder handles, None for no rounding; empty date texts are null dates.
    MFixedRateBond(MCalendar* calendar, const std::string& settlementDate, const std::string& maturityDate,
                   int frequency, double coupon, int dayCounter, int exInterestDays, double faceValue,
                   const std::string& prevCpnDate, const std::string& lastCpnDate, const char* issuer,
                   void* dirtyPriceRounder, void* cleanPriceRounder, void* accruedInterestRounder,
                   void* cashFlowsRounder, void* redemptionRounder, const std::string& issueDate,
                   const std::string& firstCouponDate, const std::string& nextCallDate, bool endToEnd,
                   bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule);
    MFixedRateBond(void* calendar, const std::string& settlementDate, const std::string& maturityDate, int frequency,
                   double coupon, int dayCounter, int exInterestDays, double faceValue,
                   const std::string& prevCpnDate, const std::string& lastCpnDate, const char* issuer,
                   void* dirtyPriceRounder, void* cleanPriceRounder, void* accruedInterestRounder,
                   void* cashFlowsRounder, void* redemptionRounder, const std::string& issueDate,
                   const std::string& firstCouponDate, const std::string& nextCallDate, bool endToEnd,
                   bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule);
    // The CHN bond of MBond.
    MFixedRateBond(const std::string& settlementDate, const std::string& maturityDate, int frequency,
                   double couponRate, int bondType, const std::string& issueDate, double issuePrice, int dayCounter);
    ~MFixedRateBond();

    // IFRS 9 accounting (classification as AC), per 100 of face value.
    double BondAcctAmCost(const std::string& startDate, const std::string& endDate, double price);
    double BondAcctEIR(const std::string& startDate, const std::string& endDate, double price);
    // Accounting under the classification text (FVTPL, FVOCI, AC or their Chinese labels).
    double BondAcctAccountingPnl(const char* classification, const std::string& startDate,
                                 const std::string& endDate, double purchasePrice, double previousCleanPrice,
                                 double cleanPrice, double positionFace, double dailyCouponAccrual,
                                 double realizedPnl);
    double BondAcctPandlImpact(const char* classification, const std::string& startDate, const std::string& endDate,
                               double purchasePrice, double previousCleanPrice, double cleanPrice,
                               double positionFace, double dailyCouponAccrual, double realizedPnl);
    double BondAcctOciImpact(const char* classification, const std::string& startDate, const std::string& endDate,
                             double purchasePrice, double previousCleanPrice, double cleanPrice, double positionFace,
                             double dailyCouponAccrual, double realizedPnl);

protected:
    MFixedRateBond();

#ifndef SWIG
private:
    void build(void* calendar, const std::string& settlementDate, const std::string& maturityDate, int frequency,
               double coupon, int dayCounter, int exInterestDays, double faceValue, const std::string& prevCpnDate,
               const std::string& lastCpnDate, const char* issuer, void* const (&rounders)[5],
               const std::string& issueDate, const std::string& firstCouponDate, const std::string& nextCallDate,
               bool endToEnd, bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule);
#endif
};

class MAmortizingBond : public MFixedRateBond {
public:
    // Schedules are texts "date:fraction" separated by ";" or "|"; the principal fractions are of the
    // face value, the coupon schedule's numbers the rates in force from their dates. interestOnFullFace
    // 1 pays coupons on the full face value, anything else on the outstanding principal.
    MAmortizingBond(const std::string& settlementDate, const std::string& maturityDate, const std::string& issueDate,
                    int frequency, double coupon, int dayCounter, double faceValue, const char* principalSchedule,
                    const char* couponSchedule = "", int interestOnFullFace = 0);
    ~MAmortizingBond();

    double CouponRateOn(const std::string& date);
    const char* CouponSchedule();
    const char* PrincipalSchedule();
    const char* InterestPayments();
    const char* PrincipalPayments();
    double RemainingPrincipalFactor(const std::string& date);
    double RemainingPrincipal(const std::string& date);

private:
    AmortizingBond& amortizing() const;
};

#ifndef SWIG
// The CHN bond of the eight-argument constructors; `function` names the constructor in errors.
boost::shared_ptr<FixedRateBond> chnBond(const char* function, const std::string& settlementDate,
                                         const std::string& maturityDate, int frequency, double couponRate,
                                         int bondType, const std::string& issueDate, double issuePrice,
                                         int dayCounter);
// Reads a schedule text: tokens "date:number" separated by ";" or "|", blanks dropped anywhere;
// tokens without a number in (0, 1] or with an unreadable date are skipped.
std::vector<std::pair<Date, double>> parseAmortizationSchedule(const char* text);
#endif

} // namespace kez
