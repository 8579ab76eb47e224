/*
 * Prices money-market instruments that accrue a simple rate between two dates, and supplies the
 * value and zero-rate sensitivities a curve fit needs. The constructors check the dates, store
 * them as a two-date schedule and reduce the quote to the decimal rate m_yield. NPV, dNPVdZ, Bump
 * and Quote then work on that one rate, so a future has to turn its price into a rate on
 * construction. The derived types differ mainly in how they set the rate and in Price, where a
 * future can also read position data from text attributes.
 */
#include "kez/instruments/ShortEndInstrument.hpp"

#include <cstdlib>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/Rounding.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// Hands the maturity back unchanged; the constructors call it for its failure alone, before they
// build the schedule.
Date checkedMaturity(const Date& settlement, const Date& maturity) {
    // A null settlement would pass the order check and accrue from serial day 0.
    if (settlement.IsNull())
        KEZ_FAIL_IN("ShortEndInstrument::ShortEndInstrument", "Short end instrument settlement date must be set.");
    // Equal dates are refused too, since the period would have no days to accrue over.
    if (maturity <= settlement)
        KEZ_FAIL_IN("ShortEndInstrument::ShortEndInstrument",
                    " Short end instrument maturity date must be after settlement date.");
    return maturity;
}

// The leading number of an attribute text; 0 when it holds none.
double attributeNumber(const PriceableObject& object, const char* key) {
    const std::string text = object.GetAttribute(key);
    // strtod stops at the first character that is not part of a number, so "12.5 lots" gives 12.5.
    // A stored "0" and a text without a number both give 0, which the callers take as not set.
    return std::strtod(text.c_str(), nullptr);
}

// The year is counted from 2000 without padding: a start in 2025 ends the label with " 25", one in
// 2005 with " 5".
std::string futuresLabel(const Date& start, bool upper) {
    std::string month = monthAbbreviation(start.Month());
    if (upper) month = toUpper(month);
    return month + " " + std::to_string(start.Year() - 2000);
}

} // namespace

ShortEndInstrument::ShortEndInstrument() = default;

ShortEndInstrument::ShortEndInstrument(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity)
    : m_dayCounter(dayCounter) {
    checkedMaturity(settlement, maturity);
    m_schedule = Schedule(std::vector<Date>{settlement, maturity});
    // The tenor is the plain count of days, so 1 March to 31 March is 30 days and the label
    // follows from that.
    m_tenor = Period(maturity - settlement, Days);
    m_label = m_tenor.text();
}

ShortEndInstrument::ShortEndInstrument(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor,
                                       Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays)
    : m_dayCounter(dayCounter) {
    const Date maturity = calendar.AdvanceAdjusted(settlement, tenor, rule, endOfMonth, businessDays);
    // The check runs on the adjusted date, because a zero tenor or a backward roll can land on or
    // before settlement.
    checkedMaturity(settlement, maturity);
    m_schedule = Schedule(std::vector<Date>{settlement, maturity});
    // The label keeps the tenor as it was given, whereas the two-date constructor labels by day
    // count.
    m_label = tenor.text();
}

// The virtual bases are named here because the most derived class constructs them; left out, they
// would be default-constructed and their data lost in the copy.
ShortEndInstrument::ShortEndInstrument(const ShortEndInstrument& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), m_schedule(other.m_schedule),
      m_dayCounter(other.m_dayCounter), m_yield(other.m_yield), m_notional(other.m_notional), m_label(other.m_label) {}

ShortEndInstrument::~ShortEndInstrument() = default;

const std::type_info& ShortEndInstrument::GetTypeInfo() const { return typeid(*this); }

std::string ShortEndInstrument::className(bool shortForm) const {
    return shortForm ? "ShortEndInstrument" : "class kez::ShortEndInstrument";
}

double ShortEndInstrument::AccrualFraction() const {
    // The checked at() throws if the schedule lacks its two dates, instead of reading beyond its
    // end.
    return m_dayCounter.YearFraction(m_schedule.Dates().at(0), m_schedule.Dates().at(1));
}

// Only the second curve is read, and the result is per unit of notional. It is zero when the curve
// agrees with the quote: with DF(s) = 1, a rate of 0.04 and an accrual of 0.25, that needs DF(e) =
// 1 / 1.01.
double ShortEndInstrument::NPV(const Curve&, const Curve& c2, const Curve&, const Curve&, double) {
    const Date& s = m_schedule.Dates().at(0);
    const Date& e = m_schedule.Dates().at(1);
    return -c2->DiscountFactor(s) + c2->DiscountFactor(e) * (1.0 + m_yield * AccrualFraction());
}

// Differentiates NPV by the continuously compounded zero rate at each date, taking DF = exp(-z t)
// with t in days over 365. The signs are therefore opposite to those in NPV. The constructors keep
// the two dates distinct, so the second entry cannot overwrite the first.
std::map<Date, double> ShortEndInstrument::dNPVdZ(const Curve&, const Curve& c2, const Curve&, const Curve&, double,
                                                  int) {
    const Date& s = m_schedule.Dates().at(0);
    const Date& e = m_schedule.Dates().at(1);
    const Date& r = c2->m_referenceDate;
    std::map<Date, double> out;
    out[s] = static_cast<double>(s - r) / 365.0 * c2->DiscountFactor(s);
    out[e] = -static_cast<double>(e - r) / 365.0 * c2->DiscountFactor(e) * (1.0 + m_yield * AccrualFraction());
    return out;
}

// The size is a decimal rate, so one basis point is 0.0001.
void ShortEndInstrument::Bump(double size) { m_yield += size; }
kez::DayCounter ShortEndInstrument::DayCounter() { return m_dayCounter; }
double ShortEndInstrument::yield() { return m_yield; }
Date ShortEndInstrument::StartDate() { return m_schedule.Dates().at(0); }
Date ShortEndInstrument::EndDate() { return m_schedule.Dates().at(1); }
Period ShortEndInstrument::Tenor() { return m_tenor; }
std::string ShortEndInstrument::Label() { return m_label; }
// Takes a decimal rate for the derived types as well; for a future this is the rate after
// convexity, not a price such as 95.5.
void ShortEndInstrument::Quote(double quote) { m_yield = quote; }
double ShortEndInstrument::Quote() { return m_yield; }

Diro::Diro() = default;
Diro::Diro(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity, double yield)
    : ShortEndInstrument(dayCounter, settlement, maturity) {
    m_yield = yield;
}
Diro::Diro(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor, double yield,
           Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays)
    : ShortEndInstrument(dayCounter, settlement, tenor, std::move(calendar), rule, endOfMonth, businessDays) {
    m_yield = yield;
}
Diro::Diro(const Diro& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), ShortEndInstrument(other) {}
Diro::~Diro() = default;
const std::type_info& Diro::GetTypeInfo() const { return typeid(*this); }
std::string Diro::className(bool shortForm) const { return shortForm ? "Diro" : "class kez::Diro"; }
// Price per unit of face value: 0.04 over an accrual of 0.25 gives 1 / 1.01, about 0.9901.
double Diro::Price(const Curve&, const Curve&, const Curve&, const Curve&, double) {
    return 1.0 / (1.0 + m_yield * AccrualFraction());
}

OvernightRate::OvernightRate() = default;
OvernightRate::OvernightRate(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity,
                             double yield)
    : ShortEndInstrument(dayCounter, settlement, maturity) {
    m_yield = yield;
}
OvernightRate::OvernightRate(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor,
                             double yield, Calendar calendar)
    : ShortEndInstrument(dayCounter, settlement, tenor, std::move(calendar), ModifiedFollowing, true, false) {
    m_yield = yield;
}
OvernightRate::OvernightRate(const OvernightRate& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), ShortEndInstrument(other) {}
OvernightRate::~OvernightRate() = default;
const std::type_info& OvernightRate::GetTypeInfo() const { return typeid(*this); }
std::string OvernightRate::className(bool shortForm) const {
    return shortForm ? "OvernightRate" : "class kez::OvernightRate";
}

namespace {
// Values below 1 pass through as rates, negative ones included; others are prices. Both 0.045 and
// 95.5 give 0.045.
double futuresRate(double price) { return price < 1.0 ? price : (100.0 - price) / 100.0; }
} // namespace

DiroFuture::DiroFuture() = default;
DiroFuture::DiroFuture(const kez::DayCounter& dayCounter, const Date& start, const Date& end, double price,
                       double convexity)
    : ShortEndInstrument(dayCounter, start, end), m_convexity(convexity) {
    // The curve reprices the forward: the futures rate less its convexity adjustment.
    m_yield = futuresRate(price) - convexity;
    // Replaces the day-count label that the base constructor set.
    m_label = futuresLabel(start, false);
}
DiroFuture::DiroFuture(const kez::DayCounter& dayCounter, const Date& start, const Period& tenor, double price,
                       Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays, double convexity)
    : ShortEndInstrument(dayCounter, start, tenor, std::move(calendar), rule, endOfMonth, businessDays),
      m_convexity(convexity) {
    // A price of 95.5 with a convexity of 0.0005 gives 0.045 - 0.0005 = 0.0445.
    m_yield = futuresRate(price) - convexity;
    m_label = futuresLabel(start, true);
}
DiroFuture::DiroFuture(const DiroFuture& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), ShortEndInstrument(other),
      m_lastTradingDate(other.m_lastTradingDate), m_convexity(other.m_convexity) {}
DiroFuture::~DiroFuture() = default;
const std::type_info& DiroFuture::GetTypeInfo() const { return typeid(*this); }
std::string DiroFuture::className(bool shortForm) const { return shortForm ? "DiroFuture" : "class kez::DiroFuture"; }

std::vector<std::string> DiroFuture::ValuationCurveKeys() { return {"", GetAttribute("yc_basedisc"), "", "", "", ""}; }

// Returns the attribute when it is set. Otherwise it takes the change in value of a 1,000,000
// face, 90-day bill when the price rises by 0.01. At a model price of 95 the yields are 4.99 and 5
// percent, giving 987845.44 - 987821.38 = 24.06. Each leg is rounded to cents before the
// subtraction.
double DiroFuture::TickValue(double modelPrice) const {
    const double given = attributeNumber(*this, "fut_tick_value");
    if (given != 0.0) return given;
    const double up = 1000000.0 / (1.0 + (100.0 - modelPrice - 0.01) * 90.0 / 36500.0);
    const double down = 1000000.0 / (1.0 + (100.0 - modelPrice) * 90.0 / 36500.0);
    return roundHalfAway(up, 2) - roundHalfAway(down, 2);
}

// The first curve is dereferenced before the branch, so it is required even when the result is the
// price from m_yield. With a model price of 95.10, a traded price of 95.00, a tick size of 0.01, a
// tick value of 24 and 10 contracts, the profit is 10 ticks * 24 * 10 = 2400.
double DiroFuture::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) {
    const Date& s = m_schedule.Dates().at(0);
    const Date& e = m_schedule.Dates().at(1);
    const double fwd = c0->ForwardRate(s, e, m_dayCounter, false, NoFrequency);
    const double model = (1.0 - fwd) * 100.0;
    const double tickValue = TickValue(model);
    const double tickSize = attributeNumber(*this, "fut_tick_size");
    const double contracts = attributeNumber(*this, "fut_contracts");
    double traded = attributeNumber(*this, "fut_traded_price");
    // The open price stands in when no traded price is set.
    if (traded == 0.0) traded = attributeNumber(*this, "fut_open_price");
    if (tickValue != 0.0 && tickSize != 0.0 && contracts != 0.0) {
        // Negative sizes reach this test as well as tiny ones. The thrown value is a string
        // literal, so a handler must catch const char*.
        if (tickSize < 1e-8) throw "Tick Size should be greater than zero!";
        return (model - traded) / tickSize * tickValue * contracts;
    }
    return (1.0 - m_yield) * 100.0;
}

} // namespace kez
