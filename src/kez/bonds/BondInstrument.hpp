#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class FixedRateBond;

// What the amortised-cost policy needs to know of an instrument.
class IFinancialInstrument {
public:
    virtual ~IFinancialInstrument() = default;
    virtual Date MaturityDate() const = 0;
    virtual std::vector<Date> PaymentDates() const = 0;
    // Minus what the instrument pays on the date (0 on a date without a payment).
    virtual double CashFlowOn(const Date& date) const = 0;
    virtual kez::DayCounter DayCounter() const = 0;
    // Coupon income accrued from one date to the other.
    virtual double AccrualIncome(const Date& from, const Date& to) const = 0;
    virtual int AccruedDays() const = 0;
    virtual double YieldFromCleanPrice(const Date& date, double cleanPrice) const = 0;
    // The year fraction from one date to the other by the instrument's day count.
    virtual double YearFraction(const Date& from, const Date& to) const {
        return DayCounter().YearFraction(from, to, Date(), NoFrequency);
    }
};

// A fixed-rate or amortising bond seen as an IFinancialInstrument. The bond is shared, not copied:
// give it a private copy when it must not change.
class BondInstrument : public IFinancialInstrument {
public:
    explicit BondInstrument(const boost::shared_ptr<FixedRateBond>& bond);

    Date MaturityDate() const override;
    std::vector<Date> PaymentDates() const override;
    double CashFlowOn(const Date& date) const override;
    kez::DayCounter DayCounter() const override;
    // On the bond's coupon periods where the day count needs a reference period.
    double YearFraction(const Date& from, const Date& to) const override;
    double AccrualIncome(const Date& from, const Date& to) const override;
    int AccruedDays() const override;
    double YieldFromCleanPrice(const Date& date, double cleanPrice) const override;

    // The rule the income is defined by: the CHN accrued interest of the bond re-settled on each
    // day and the next, its rises summed and a restart counted from zero. Two bonds per day.
    double AccrualIncomeDayByDay(const Date& from, const Date& to) const;

    boost::shared_ptr<FixedRateBond> m_bond;
    double m_bondFaceValue = 0.0;

private:
    // The CHN accrued interest of the bond as if settled on the date.
    double accruedOn(const Date& date) const;
};

} // namespace kez
