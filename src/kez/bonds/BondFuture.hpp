#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class YieldCurve;

// What the choice of the cheapest deliverable reads of one bond: its clean price per 100 settled at
// delivery (at its par yield on the curve), its conversion factor and its maturity. A bond whose
// figures could not be made carries a NaN clean price and is no candidate.
struct DeliverableQuote {
    double clean = 0.0;
    double factor = 0.0;
    Date maturity;
};

// The index of the cheapest deliverable: the lowest gross basis clean - factor x F, taken against
// one futures price F for every bond (the quote when it is above 0, else the lowest clean / factor
// of the basket, the price the cheapest bond sets), so that the choice is the basket's as a set and
// not of the order it was given in. Equal bases go to the earlier maturity, then the lower clean
// price. -1 when no bond has a price and a positive factor.
int cheapestDeliverable(const std::vector<DeliverableQuote>& basket, double quote);

// A futures contract on a basket of deliverable government bonds: its exchange dates, the
// conversion factor of each deliverable, the cheapest deliverable and the theoretical futures
// price on a curve, and the value of a position read from the contract's attributes
// ("fut_contracts", "fut_traded_price", "fut_open_price", "fut_tick_value"). The deliverables are
// shared with the caller; pricing asks them for prices, so a future is used by one thread at a time.
class BondFuture : public PriceableObject {
public:
    using CalendarPtr = boost::shared_ptr<Calendar>;
    using Curve = boost::shared_ptr<YieldCurve>;

    BondFuture() = default;
    // Nothing is checked; the delivery and last trading dates follow from the contract month and,
    // when there is one, the calendar's "CNY" business days.
    BondFuture(const CalendarPtr& calendar, const Date& settlementDate, const Period& tenor, const Date& contractMonth,
               double standardCoupon, int frequency, const kez::DayCounter& dayCounter, double contractSize);
    ~BondFuture() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // Both stored forms; a read changes the object only when it succeeded as a whole.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The position value on the first curve; the others are not read.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    using PriceableObject::Price;
    // Only the discount curve key ("yc_basedisc", second of six) is set.
    std::vector<std::string> ValuationCurveKeys() override;
    std::vector<std::string> CurveKeys() { return ValuationCurveKeys(); }

    void SetDeliverableBonds(const std::vector<FixedRateBondPtr>& bonds) { m_deliverableBonds = bonds; }
    std::vector<FixedRateBondPtr> GetDeliverableBonds() const { return m_deliverableBonds; }
    std::string ContractCode() const;
    Date DeliveryDate() const { return m_deliveryDate; }
    Date LastTradingDate() const { return m_lastTradingDate; }
    double ContractSize() const { return m_contractSize; }
    double StandardCoupon() const { return m_standardCoupon; }
    double TickSize() const { return m_tickSize; }

    // The bond's clean price per unit of face at the standard coupon (3 % when that is not
    // positive), settled at the date (the delivery date for the null date); 0 for a null bond.
    double ConversionFactor(const FixedRateBondPtr& bond, const Date& date) const;
    // The deliverable with the lowest gross basis at delivery on the curve's par yields against the
    // "fut_market_price" quote, else against the lowest price over factor (cheapestDeliverable),
    // the very object of the basket; null without deliverables or curve, or when none can be priced.
    FixedRateBondPtr CheapestToDeliver(const Curve& curve, const Date& date) const;
    // The theoretical futures price: 100 for an empty basket; raises when no deliverable can be
    // priced on the curve, rather than answer a price nobody computed.
    double FairValue(const Curve& curve) const;
    // The money value of one tick; the price is not read.
    double TickValue(double price = 0.0) const;
    // The position's value against its reference price; the fair value itself when tick value,
    // tick size or contract count is 0.
    double Price(const Curve& curve);
    // The same for a given futures price; 0 when tick value, tick size or contract count is 0.
    double MarkToMarket(double price) const;

    // Members (the m_ names are also the stored keys).
    CalendarPtr m_calendar;
    Date m_settlementDate;
    Period m_tenor;
    Date m_contractMonth;
    double m_standardCoupon = 0.0;
    int m_frequency = 0;
    kez::DayCounter m_dayCounter;
    double m_contractSize = 0.0;
    Date m_deliveryDate;
    Date m_lastTradingDate;
    std::vector<FixedRateBondPtr> m_deliverableBonds;
    double m_tickSize = 0.005;
    double m_notionalPerContract = 0.0;

private:
    // (value - reference) / tick x tick value x contracts, or `otherwise` when a factor is 0.
    double positionValue(double value, double otherwise) const;
};

using BondFuturePtr = boost::shared_ptr<BondFuture>;

} // namespace kez
