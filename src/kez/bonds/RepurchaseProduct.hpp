#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/bonds/Bond.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A repurchase agreement on a bond, or a related cash financing: cash against the bond on the
// start date, returned with repo interest on the end date. Every figure but the price is fixed at
// construction; the price on a curve is the cash still to be exchanged after the curve's date,
// discounted on it (see Price).
//
// Kinds: 0 and 3 direction +1, 1 and 2 direction -1, on the bond's dirty value; 2 and 3 less the
// bond's coupons inside the term grown at the repo rate to the end; 4 (+1) and 5 (-1) on the face
// amount, with accrual, interest and end cash negated. Haircut methods: 1 an amount off the base
// (by direction), 2 the cash as a percentage of the base, 3 a percentage added, 4 the base grossed
// up by a percentage; any other applies none.
class RepurchaseProduct : public PriceableObject {
public:
    using Curve = boost::shared_ptr<YieldCurve>;

    // The calendar is used during construction only. Raises "Repo type must be 0 to 5" for any
    // other kind; the last argument is not used.
    RepurchaseProduct(const Date& valueDate, const Date& startDate, const Date& endDate, double repoRate,
                      double coupon, const kez::DayCounter& dayCounter, double currentCapital, int haircutMethod,
                      double haircut, const BondPtr& bond, double underlyingDirty, int repoType,
                      const Calendar& paymentCalendar, int unused = 0);
    RepurchaseProduct(const RepurchaseProduct& other) = default;
    ~RepurchaseProduct() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // A member-by-member copy that shares the bond.
    boost::shared_ptr<RepurchaseProduct> clone() const;

    // The value on the curve at its reference date, signed by the direction s (-1 for kinds 1, 2 and
    // 5): s x end cash x DF(end) once the start cash has changed hands (from the start date on),
    // s x (end cash x DF(end) - start cash x DF(start)) before; 0 after the end date. A null curve
    // gives NPV(), the start cash plus accrual.
    double Price(const Curve& curve) const;
    double CurveValue(const YieldCurve& curve) const;
    // -1 for kinds 1, 2 and 5, +1 otherwise: the sign of the holder's value.
    double ValueSign() const { return m_repoType == 1 || m_repoType == 2 || m_repoType == 5 ? -1.0 : 1.0; }
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    using PriceableObject::Price;

    double StartNominal() const { return m_startNominal; }
    double EndNominal() const { return m_endNominal; }
    double Accrual() const { return m_accrual; }
    double Interest() const { return m_interest; }
    // The product's value on its own data, start cash plus accrual, as Price gives it.
    double NPV() const { return m_npv; }
    double RepoRate() const { return m_repoRate; }
    double Coupon() const { return m_coupon; }
    double CurrentCapital() const { return m_currentCapital; }
    double UnderlyingDirty() const { return m_underlyingDirty; }
    Date ValueDate() const { return m_valueDate; }
    Date StartDate() const { return m_startDate; }
    Date EndDate() const { return m_endDate; }
    int RepoType() const { return m_repoType; }
    double Direction() const { return m_direction; }
    const BondPtr& UnderlyingBond() const { return m_bond; }

    // Members (the m_ names are also the stored keys).
    int m_repoType = 0;
    Date m_valueDate;
    Date m_startDate;
    Date m_endDate;
    Date m_adjustedEndDate;
    Date m_adjustedValueDate;
    double m_repoRate = 0.0;
    kez::DayCounter m_dayCounter;
    double m_startNominal = 0.0;
    double m_endNominal = 0.0;
    double m_accrual = 0.0;
    double m_interest = 0.0;
    double m_coupon = 0.0;
    double m_currentCapital = 0.0;
    double m_npv = 0.0;
    BondPtr m_bond;
    double m_underlyingDirty = 0.0;
    int m_haircutMethod = 0;
    double m_haircut = 0.0;
    double m_direction = 1.0;

private:
    // The bond's coupons paid in (start, end], each grown at the repo rate to the adjusted end.
    double reinvestedCoupons() const;
};

using RepurchaseProductPtr = boost::shared_ptr<RepurchaseProduct>;

} // namespace kez
