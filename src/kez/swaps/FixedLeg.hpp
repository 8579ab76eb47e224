#pragma once

#include <map>
#include <vector>

#include "kez/swaps/SwapLeg.hpp"

namespace kez {

// The leg that pays a fixed coupon, or a rate per period given by the caller, on a notional that
// may amortise and may be exchanged at the start and the end.
class FixedLeg : public SwapLeg {
public:
    // Discount risk of the leg's own coupons (risk type 1), without principal exchanges.
    std::map<Date, double> dNPVdZ(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve,
                                  bool notionalExchange, int riskType, bool useReferenceDate);
    FixedLeg();
    FixedLeg(const FixedLeg& other);
    // Builds the dates, accrual vectors, notionals, cash-flow and payment rows and the interest
    // accrued to the reference date. A null roll date means the start date; per-period rates,
    // when given, replace the coupon period by period.
    FixedLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
             int payReceiveType, double notional, double coupon, const YieldCurve& discountCurve,
             const Calendar& calendar, Frequency paymentFrequency, DateAdjusterRule paymentAdjusterRule,
             const DayCounter& dayCounter, Frequency accrualFrequency, DateAdjusterRule accrualAdjusterRule,
             const DayCounter& accrualDayCounter, int paymentType, const std::vector<Date>& customPaymentDates,
             const std::vector<double>& periodRates, const std::vector<double>& amortizationAmounts,
             bool endOfMonth, bool longStub, bool forwardGeneration, bool adjustFirstDate, bool adjustLastDate,
             int exchangePrincipal, double balloonAmount, int balloonIsRatio, const Date& firstAmortizationDate,
             int amortizationType);
    // A ready schedule with its face values and rates; priced with a curve passed in.
    FixedLeg(const Date& settlementDate, const Schedule& schedule, int payReceiveType,
             const std::vector<double>& faceValues, const DayCounter& dayCounter, const std::vector<double>& rates,
             int paymentType, bool notionalExchange, bool hasInitialExchange, bool hasFinalExchange);
    ~FixedLeg() override;

    const std::type_info& GetTypeInfo() const override;

    // Persistence (LegPersistence.cpp); default flat prefix "fi".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // Change of the row present values for a 1 % parallel move of the discount curve, from a
    // central difference of +-1 bp on legs rebuilt from the stored terms.
    double DV01() override;
    double PVBP(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve) override;
    // The leg's dates, rates and face values by label.
    ReportTable Report() const override;
    // Lattice pricing: deposit the coupons (the last with its principal) on the lattice's nodes
    // and roll them back to today.
    double LatticePrice(const boost::shared_ptr<SRLattice>& lattice) override;
    void PlaceLatticeCashFlows(const boost::shared_ptr<SRLattice>& lattice);
    void ShiftRates(double shift) override;
    void SetRates(double rate) override;
    double PeriodAmount(const Date& date) override;

    // The value on the discount curve from the leg's own rates, periods paid by the curve date
    // left out; the rates used stay in the leg.
    double Price(const YieldCurvePtr& discountCurve);
    // The same value with the period rates and flows worked out in `rates` and `spreadFlows`: the
    // leg is only read.
    double Price(const YieldCurvePtr& discountCurve, std::vector<double>& rates,
                 std::vector<double>& spreadFlows) const;
    using PriceableObject::Price;
    // The same on the second curve; the others and the FX rate are not used.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double fx) override;
    // The value of a rate of 1 in every period, without principal.
    double UnitRateValue(const YieldCurvePtr& discountCurve);

    double m_coupon = 0.0;
};

using FixedLegPtr = boost::shared_ptr<FixedLeg>;

} // namespace kez
