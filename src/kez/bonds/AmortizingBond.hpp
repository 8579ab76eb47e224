#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/bonds/FixedRateBond.hpp"

namespace kez {

// A fraction of the face value repaid on a date (0.25 repays a quarter).
struct PrincipalEntry {
    Date date;
    double fraction = 0.0;
};

// The annual coupon rate in force from a date on.
struct CouponReset {
    Date date;
    double rate = 0.0;
};

// A fixed-rate bond that repays its principal in instalments on coupon dates and may reset its
// coupon rate: each coupon is paid on the principal outstanding at the start of its period (or on
// the full face), each instalment is a flow of its own, and the redemption is what is left.
class AmortizingBond : public FixedRateBond {
public:
    AmortizingBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity, const Date& issueDate,
                   Frequency frequency, double coupon, const kez::DayCounter& dayCounter, double faceValue,
                   const std::vector<PrincipalEntry>& principalSchedule, const std::vector<CouponReset>& couponSchedule,
                   int interestOnFullFace, int exInterestDays, bool endToEnd, bool scheduleFlag1, bool scheduleFlag2,
                   bool applyDayCount, DateAdjusterRule rollRule);
    AmortizingBond(const AmortizingBond& other);
    AmortizingBond& operator=(const AmortizingBond&) = delete;
    ~AmortizingBond() override;

    std::string className(bool shortForm) const override;
    AmortizingBond* clone() const override;

    // Pricing from a yield, on the amortising flows.
    double dirtyPriceFromYield(double yield, bool periodic, int lagDays, bool simpleLastPeriod) override;
    double cleanPriceFromYield(double yield, bool periodic, int lagDays) override;
    double DurationCHN(double yield) override;
    double PVBPCHN(double yield) override;
    double AccruedInterestCHN() override;
    double dirtyPriceFromYieldCHN(double yield, bool periodic, int lagDays, bool simpleLastPeriod) override;
    double Yield(double dirtyPrice) override;
    std::vector<double> yieldDiscountFactorsPerPeriod(double yield, int lagDays);

    // Terms that change: every one rebuilds the amortising flows and forgets the caches.
    void SetFaceValue(double value) override;
    void Quote(double value) override;
    using FixedRateBond::Quote;
    void Bump(double shift) override;

    std::vector<double> Payments() override;
    std::vector<double> InterestPayments();
    std::vector<double> PrincipalPayments();
    double CouponRateOn(const Date& date) const;
    double RemainingPrincipalFactor(const Date& date) const;
    double RemainingPrincipal(const Date& date) const;
    // The principal paid on a date: the redemption on the last payment date, else an instalment.
    double PrincipalOn(const Date& date) const;
    const std::vector<PrincipalEntry>& PrincipalSchedule() const { return m_principalSchedule; }
    const std::vector<CouponReset>& CouponSchedule() const { return m_couponSchedule; }

    void ValidateAmortizingInputs() const;
    // The bond as it would be settled on another date, built and validated anew.
    AmortizingBond ToAmortizingBond(const Date& settlement, double faceValue) const;

    // Stored forms: the flat map holds the fixed-rate part only (the fixed-rate writer serves);
    // the property tree is refused both ways.
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    std::vector<PrincipalEntry> m_principalSchedule;
    std::vector<CouponReset> m_couponSchedule;
    int m_interestOnFullFace = 0;
    CashFlowStrip m_principalCashFlows;
    std::vector<double> m_interestPayments;
    std::vector<double> m_principalPayments;
    bool m_scheduleFlag1 = false;
    bool m_scheduleFlag2 = false;
    DateAdjusterRule m_rollRule = Actual;

    // The instalments are discounted besides the coupons and redemption: no plain flows.
    bool PlainDiscountedFlows(const Date&, DiscountedFlows& flows) const override {
        flows = DiscountedFlows();
        return false;
    }

protected:
    double extraFlowsValue(const YieldCurve& curve, double shift, const CreditCurve* creditCurve) const override;
    std::vector<double> nominalFlows() const override { return chnFlows(); }

private:
    void buildAmortizingFlows();
    // The instalments after settlement and before the last payment date, from the principal schedule.
    void buildPrincipalFlows();
    void dropAmortizingCaches();
    // Per remaining period, the CHN flow: the nominal coupon on the outstanding principal and the
    // principal paid on its payment date.
    std::vector<double> chnFlows() const;
};

using AmortizingBondPtr = boost::shared_ptr<AmortizingBond>;

} // namespace kez
