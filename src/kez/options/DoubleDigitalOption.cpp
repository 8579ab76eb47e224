/*
 * Values a product on two barrier levels from a closed form, optionally raised to a
 * finite-difference value, and derives its greeks by repricing. The constructors reduce dates and
 * market data to spot, volatility, two rates and two times, and pricing reads only those stored
 * numbers. Price applies the buy/sell sign, the market values undo it, and every greek differences
 * signed prices of altered copies, so greeks carry the sign of Price.
 */
#include "kez/options/DoubleDigitalOption.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

namespace {

// The helpers below fail under the constructor's name, so a caller sees where the bad input
// entered.
constexpr const char* kDoubleDigitalConstructor = "kez::DoubleDigitalOption::DoubleDigitalOption";

void checkLevels(double L, double H) {
    // Written as a negated comparison so that a NaN level is refused too, along with equal levels
    // such as 1.10 and 1.10.
    if (!(L < H)) KEZ_FAIL_IN(kDoubleDigitalConstructor, "Low barrier must be less than high barrier");
}

// Equal dates pass: expiry on the reference date and delivery on expiry are both allowed. Only the
// two surface constructors call this.
void checkDates(const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate) {
    if (expiryDate < referenceDate) KEZ_FAIL_IN(kDoubleDigitalConstructor, "Expiry date must be on or after reference date");
    if (deliveryDate < expiryDate) KEZ_FAIL_IN(kDoubleDigitalConstructor, "Delivery date must be on or after expiry date");
}

// Both a null date and 1 January 1901 count as "no premium date"; Td then starts at the reference
// date.
Date premiumOrReference(const Date& premiumDate, const Date& referenceDate) {
    return premiumDate.IsNull() || premiumDate == Date(1, 1, 1901) ? referenceDate : premiumDate;
}

} // namespace

DoubleDigitalOption::DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                                         const Date& deliveryDate, double L, double H, int touchType, int buySell,
                                         double spot, double volatility, double rd, double rf, double payout,
                                         double lowerPayout, double upperPayout, int exerciseStyle)
    : m_referenceDate(referenceDate), m_premiumDate(premiumOrReference(premiumDate, referenceDate)),
      m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_L(L), m_H(H), m_payout(payout),
      m_lowerPayout(lowerPayout), m_upperPayout(upperPayout), m_touchType(touchType), m_exerciseStyle(exerciseStyle),
      m_buySell(buySell), m_spot(spot), m_volatility(volatility), m_rd(rd), m_rf(rf) {
    checkLevels(L, H);
    setTimes();
}

DoubleDigitalOption::DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                                         const Date& deliveryDate, double L, double H, int touchType, int buySell,
                                         const FXVolSurface& surface, double payout, double lowerPayout,
                                         double upperPayout, int exerciseStyle)
    : m_referenceDate(referenceDate), m_premiumDate(premiumOrReference(premiumDate, referenceDate)),
      m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_L(L), m_H(H), m_payout(payout),
      m_lowerPayout(lowerPayout), m_upperPayout(upperPayout), m_touchType(touchType), m_exerciseStyle(exerciseStyle),
      m_buySell(buySell) {
    checkLevels(L, H);
    checkDates(referenceDate, expiryDate, deliveryDate);
    m_spot = surface.m_spot;
    // One volatility serves both levels, read at their midpoint: 1.05 and 1.15 give the volatility
    // at 1.10.
    m_volatility = surface.GetVolatility(0.5 * (L + H), expiryDate, surface.GetForward(deliveryDate, true, false),
                                         std::map<std::string, double>());
    m_rd = surface.GetDomesticRate(deliveryDate, true, false);
    m_rf = surface.GetForeignRate(deliveryDate, true, false);
    m_calendar = surface.m_calendar;
    setTimes();
}

DoubleDigitalOption::DoubleDigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                                         const Date& deliveryDate, double L, double H, int touchType, int buySell,
                                         const VolSurface& surface, double payout, double lowerPayout,
                                         double upperPayout, int exerciseStyle)
    : m_referenceDate(referenceDate), m_premiumDate(premiumOrReference(premiumDate, referenceDate)),
      m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_L(L), m_H(H), m_payout(payout),
      m_lowerPayout(lowerPayout), m_upperPayout(upperPayout), m_touchType(touchType), m_exerciseStyle(exerciseStyle),
      m_buySell(buySell) {
    checkLevels(L, H);
    checkDates(referenceDate, expiryDate, deliveryDate);
    // Has to precede the rate branch below, which divides by m_T.
    setTimes();
    m_spot = surface.GetSpot();
    m_volatility = surface.GetVolatility(0.5 * (L + H), expiryDate, 0.0);
    m_rd = surface.GetRiskFreeRate(deliveryDate, true);
    if (!surface.HasForwardCurve()) {
        m_rf = surface.GetDividend();
    } else if (m_spot > 0.0 && m_T > 1e-10) {
        // Solves forward = spot x exp((rd - rf) T) for rf. With spot 100, forward 102, T = 1 and
        // rd = 0.05, rf is 0.05 - 0.0198 = 0.0302. The guard keeps a zero spot or a zero time out
        // of the division.
        m_rf = m_rd - std::log(surface.GetForward(deliveryDate, true) / m_spot) / m_T;
    } else {
        m_rf = 0.0;
    }
    m_calendar = surface.GetCalendar();
}

DoubleDigitalOption::~DoubleDigitalOption() = default;

// Times are computed once and stored. Pricing never goes back to the dates, which is what lets
// Theta shorten the times of a copy directly.
void DoubleDigitalOption::setTimes() {
    m_T = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    m_Td = m_dayCounter.YearFraction(m_premiumDate, m_deliveryDate);
}

double DoubleDigitalOption::ClosedFormValue() const {
    const double b = m_rd - m_rf;
    // The barriers are watched up to expiry under the carry of that window; settling later only
    // discounts the amount at the domestic rate over the remaining days, so a delivery lag never
    // changes the chance of a touch.
    const double lagDiscount = std::exp(-m_rd * (m_Td - m_T));
    if (m_touchType == 1) {
        // Each side falls back on its own: payout 10, lower 0 and upper 5 pay 10 at the lower
        // level and 5 at the upper.
        const double lower = m_lowerPayout == 0.0 ? m_payout : m_lowerPayout;
        const double upper = m_upperPayout == 0.0 ? m_payout : m_upperPayout;
        // T is passed for both times, leaving the days after expiry to lagDiscount alone; passing
        // Td here as well would discount the lag twice.
        return DoubleOneTouch(m_spot, m_L, m_H, lower, upper, m_rd, b, m_volatility, m_T, m_T) * lagDiscount;
    }
    return DoubleNoTouch(m_spot, m_L, m_H, m_payout, m_rd, b, m_volatility, m_T, m_T) * lagDiscount;
}

double DoubleDigitalOption::Price(bool) {
    double price = ClosedFormValue();
    if (m_exerciseStyle == 1) {
        FdmDoubleDigitalEngine engine(m_L, m_H, m_rd, m_rf, m_volatility, m_T, m_payout, m_touchType == 1 ? 1 : 2, 1,
                                      200, 200, 0.5, m_spot);
        engine.RollBack();
        // The larger value is chosen while both are unsigned. After the sign flip below, max would
        // pick the smaller value for a bought option.
        price = std::max(engine.ValueAt(m_spot), price);
    }
    return m_buySell == 1 ? -price : price;
}

// Negating Price makes a bought option positive again, and the division compounds it to delivery:
// a value of 0.30 with rd = 0.05 and Td = 1 becomes about 0.3154.
double DoubleDigitalOption::MarketValue(bool scaled) { return -Price(scaled) / std::exp(-m_rd * m_Td); }

double DoubleDigitalOption::DiscMarketValue(bool scaled) { return -Price(scaled); }

namespace {

// The price of a copy changed by `change`; the option itself is never touched.
template <typename Change>
double bumped(const DoubleDigitalOption& option, Change change) {
    // The copy keeps the exercise style, so with style 1 each bump also rolls back a grid of its
    // own.
    DoubleDigitalOption copy(option);
    change(copy);
    return copy.Price(false);
}

} // namespace

// Bumped copies reach the members through these friends of the translation unit.
struct DoubleDigitalBump {
    // The struct stands outside the unnamed namespace because the header befriends
    // kez::DoubleDigitalBump; inside it would be a different type without access.
    static double& spot(DoubleDigitalOption& o) { return o.m_spot; }
    static double& vol(DoubleDigitalOption& o) { return o.m_volatility; }
    static double& rd(DoubleDigitalOption& o) { return o.m_rd; }
    static double& rf(DoubleDigitalOption& o) { return o.m_rf; }
    static double& T(DoubleDigitalOption& o) { return o.m_T; }
    static double& Td(DoubleDigitalOption& o) { return o.m_Td; }
};

double DoubleDigitalOption::Delta(bool, bool) {
    const double S = m_spot;
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::spot(o) = S * 1.0001; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::spot(o) = S * 0.9999; });
    // The shift is relative to spot: at 1.10 the prices are taken at 1.10011 and 1.09989 and
    // divided by 0.00022. The spot must not be zero.
    return (up - down) / (2.0 * S * 1e-4);
}

double DoubleDigitalOption::ForwardDelta(bool ccy, bool position) { return Delta(ccy, position); }

double DoubleDigitalOption::Gamma(bool, bool) {
    const double S = m_spot;
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::spot(o) = S * 1.0001; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::spot(o) = S * 0.9999; });
    const double mid = Price(false);
    // The divisor is the squared shift, (S x 1e-4)^2. The middle price comes from Price as well,
    // so all three terms share sign and method.
    return (up - 2.0 * mid + down) / (S * S * 1e-8);
}

double DoubleDigitalOption::Vega(bool, bool) {
    const double v = m_volatility;
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::vol(o) = v + 1e-4; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::vol(o) = v - 1e-4; });
    // Per unit of volatility, so a one-point move (0.01) is worth a hundredth of this. The
    // volatility must exceed 1e-4 for the lower bump to stay positive.
    return (up - down) / 2e-4;
}

double DoubleDigitalOption::Volga(bool, bool) {
    const double v = m_volatility;
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::vol(o) = v + 1e-4; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::vol(o) = v - 1e-4; });
    const double mid = Price(false);
    return (up - 2.0 * mid + down) / 1e-8;
}

double DoubleDigitalOption::Rho(bool, bool) {
    const double r = m_rd;
    // Moving rd with rf fixed changes both the carry and the discounting.
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::rd(o) = r + 1e-4; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::rd(o) = r - 1e-4; });
    return (up - down) / 2e-4;
}

double DoubleDigitalOption::Phi(bool, bool) {
    const double r = m_rf;
    // In the closed form rf enters only through the carry, so discounting stays put here.
    const double up = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::rf(o) = r + 1e-4; });
    const double down = bumped(*this, [&](DoubleDigitalOption& o) { DoubleDigitalBump::rf(o) = r - 1e-4; });
    return (up - down) / 2e-4;
}

double DoubleDigitalOption::Theta(bool, bool) {
    constexpr double kDay = 0.0027397260273972603;
    const double T = m_T, Td = m_Td;
    const double later = bumped(*this, [&](DoubleDigitalOption& o) {
        // Both times lose one day (1/365), which keeps the settlement lag unchanged; the floor
        // stops an option with less than a day left from reaching zero or negative time.
        DoubleDigitalBump::T(o) = std::max(T - kDay, 1e-10);
        DoubleDigitalBump::Td(o) = std::max(Td - kDay, 1e-10);
    });
    return later - Price(false);
}

double DoubleDigitalOption::Vanna(bool, bool) {
    const double S = m_spot, v = m_volatility;
    const auto at = [&](double spotFactor, double volShift) {
        return bumped(*this, [&](DoubleDigitalOption& o) {
            DoubleDigitalBump::spot(o) = S * spotFactor;
            DoubleDigitalBump::vol(o) = v + volShift;
        });
    };
    // Cross difference over four corners; the divisor is (2 x S x 1e-4) x (2 x 1e-4), or 4.4e-8 at
    // spot 1.10.
    return (at(1.0001, 1e-4) - at(1.0001, -1e-4) - at(0.9999, 1e-4) + at(0.9999, -1e-4)) / (4.0 * S * 1e-4 * 1e-4);
}

} // namespace kez
