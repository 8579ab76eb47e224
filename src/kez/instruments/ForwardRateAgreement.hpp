/*
 * Holds the terms of one agreement as public members, next to the methods that price, bump and
 * store it. The constructors derive dates from each other once; changing a member afterwards
 * recomputes nothing, so dependent dates have to be changed together. Copies are independent
 * except for the calendar, which they share through its pointer.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

// A forward-rate agreement on a reference rate of a given tenor, labelled near-far (1m-4m).
class ForwardRateAgreement : public virtual CalibrationInstrument {
public:
    // Gives a default calendar and a zero rate and notional; fromMap or fromPtree can fill in the
    // rest.
    ForwardRateAgreement();
    // Bit 0 of endOfMonthFlags is the end-of-month flag.
    ForwardRateAgreement(const Date& settlement, const Date& calculationStart, const Date& calculationEnd,
                         const Period& rateTenor, const std::string& label, double mid,
                         const kez::DayCounter& dayCounter, boost::shared_ptr<Calendar> paymentCalendar,
                         int endOfMonthFlags, DateAdjusterRule rule, bool businessDays, bool upfrontPayment,
                         double notional);
    // Bit 1 of endOfMonthFlags is the end-of-month flag.
    ForwardRateAgreement(const Date& settlement, const std::string& label, double mid,
                         const kez::DayCounter& dayCounter, boost::shared_ptr<Calendar> paymentCalendar,
                         unsigned endOfMonthFlags, bool fromSettlement, DateAdjusterRule rule, bool businessDays,
                         bool upfrontPayment, double notional);
    ForwardRateAgreement(const ForwardRateAgreement& other);
    ForwardRateAgreement& operator=(const ForwardRateAgreement&) = default;
    ~ForwardRateAgreement() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    // (F - K) N tau P on the estimation and discount curves.
    double Price(const Curve& estimation, const Curve& discount) override;
    using PriceableObject::Price;
    // The implementation reads c1, c2 and selector only; c3, c4 and scale have no effect.
    std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale,
                                  int selector) override;
    void Bump(double size) override;
    double yield() override;
    Date EndDate() override;
    // Fails when neither of the first two flags is set; the term flags are not looked at.
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    std::string Label() override;
    double Quote() override;
    using CalibrationInstrument::Quote;
    std::vector<std::string> ValuationCurveKeys() override;

    // The fixed rate that Price subtracts from the forward; Bump adds to it.
    double m_mid = 0.0;
    double m_notional = 0.0;
    Date m_settlementDate;
    // The constructors set it to the calculation start for upfront payment and to the calculation
    // end otherwise.
    Date m_paymentDate;
    Date m_calculationStartDate;
    // End of the accrual period, from which Price takes tau.
    Date m_calculationEndDate;
    // End of the period over which the forward rate is read from the estimation curve.
    Date m_rateEndDate;
    Period m_rateTenor;
    bool m_isUpfrontPayment = false;
    // Both full constructors put a default calendar here when they are given none.
    boost::shared_ptr<Calendar> m_paymentCalendar;
    kez::DayCounter m_dayCounter;
    // Hides the m_label of CalibrationInstrument. The two are separate strings, and both are saved
    // and loaded.
    std::string m_label;
};

} // namespace kez
