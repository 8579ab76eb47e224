/*
 * Values a currency forward and reports its sensitivities and payoff profile. The constructors
 * settle the times, given directly or derived from dates, and end with setForward, which stores
 * m_forward from the spot and two rates or takes the market forward. Price discounts the gap
 * between forward and strike, and MarketValue and DiscMarketValue build on a price. Payoff works
 * from its own pair of rates, which equal the ordinary ones unless one was implied from forward
 * points. Rates compound continuously.
 */
#include "kez/instruments/FXForward.hpp"

#include <algorithm>
#include <cmath>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"

namespace kez {

namespace {

// Half-width of the central differences in Phi and Rho, as an absolute rate: 0.05 is moved to
// 0.049 and 0.051.
constexpr double kRateBump = 0.001;

// Any code but 1 counts as -1 here, while Price, Delta, Phi and Rho multiply by the code itself;
// the two ways agree for 1 and -1.
double signOf(std::int32_t buySell) { return buySell == 1 ? 1.0 : -1.0; }

} // namespace

FXForward::FXForward(double strike, double spot, double accountingRate, double underlyingRate, double marketForward,
                     double timeToExpiry, double timeToDelivery, std::int32_t forwardType, std::int32_t buySell,
                     double faceValue)
    : m_faceValue(faceValue), m_buySell(buySell), m_timeToExpiry(timeToExpiry), m_timeToDelivery(timeToDelivery),
      m_spot(spot), m_strike(strike), m_accountingRate(accountingRate), m_underlyingRate(underlyingRate),
      m_marketForward(marketForward), m_payoffAccountingRate(accountingRate), m_payoffUnderlyingRate(underlyingRate),
      m_forwardType(forwardType) {
    setForward();
}

FXForward::FXForward(double strike, double spot, double accountingRate, double underlyingRate, double marketForward,
                     const Date& referenceDate, const Date& expiryDate, const Date& settlementDate,
                     const Calendar& calendar, const DayCounter& dayCounter, std::int32_t forwardType,
                     std::int32_t buySell, double faceValue)
    : m_faceValue(faceValue), m_buySell(buySell), m_referenceDate(referenceDate), m_expiryDate(expiryDate),
      m_settlementDate(settlementDate), m_calendar(calendar), m_dayCounter(dayCounter), m_spot(spot),
      m_strike(strike), m_accountingRate(accountingRate), m_underlyingRate(underlyingRate),
      m_marketForward(marketForward), m_payoffAccountingRate(accountingRate), m_payoffUnderlyingRate(underlyingRate),
      m_forwardType(forwardType) {
    m_timeToExpiry = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    m_timeToDelivery = m_dayCounter.YearFraction(m_referenceDate, m_settlementDate);
    setForward();
}

// The mode does two jobs: 1 selects the model forward and any other value the market forward,
// while 2 and 3 also choose which payoff rate is implied. m_accountingRate and m_underlyingRate
// stay as given, so Phi and Rho do not feel the implied rate.
FXForward::FXForward(const Date& referenceDate, const Date& spotDate, const Date& expiryDate,
                     const Date& settlementDate, double strike, double spot, double accountingRate,
                     double underlyingRate, double marketForward, const DayCounter& dayCounter, std::int32_t buySell,
                     double faceValue, std::int32_t forwardMode, const std::string& pair)
    : m_faceValue(faceValue), m_buySell(buySell), m_referenceDate(referenceDate), m_spotDate(spotDate),
      m_expiryDate(expiryDate), m_settlementDate(settlementDate), m_dayCounter(dayCounter), m_spot(spot),
      m_strike(strike), m_accountingRate(accountingRate), m_underlyingRate(underlyingRate),
      m_marketForward(marketForward), m_payoffAccountingRate(accountingRate), m_payoffUnderlyingRate(underlyingRate),
      m_forwardType(forwardMode == 1 ? ModelForward : MarketForward), m_rateMode(forwardMode) {
    m_timeToExpiry = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    m_timeToDelivery = m_dayCounter.YearFraction(m_referenceDate, m_settlementDate);
    const Currency base(MUtilsText::baseCurrency(pair));
    const Currency term(MUtilsText::quoteCurrency(pair));
    if (forwardMode == 2 || forwardMode == 3) {
        const double factor = forwardPointsFactor(base, term);
        // With spot 1.1000, market forward 1.1050 and a factor of 10000 this gives 50 points. They
        // span the calendar days from spot date to settlement, not from the reference date.
        const double points = (m_marketForward - m_spot) * factor;
        const double days = static_cast<double>(m_settlementDate.SerialNumber() - m_spotDate.SerialNumber());
        if (forwardMode == 2)
            m_payoffUnderlyingRate = FXForwardPointsCurve::ImpliedBaseRate(base, term, points, m_spot,
                                                                           m_accountingRate, days, days, factor);
        else
            m_payoffAccountingRate = FXForwardPointsCurve::ImpliedTermRate(base, term, points, m_spot,
                                                                           m_underlyingRate, days, days, factor);
    }
    setForward();
}

// Needs m_timeToExpiry, so the constructors call it last. Spot 100, accounting rate 0.05,
// underlying rate 0.02 and one year give 100 * exp(0.03) = 103.05. The result is stored: a later
// change of an input needs another call.
void FXForward::setForward() {
    if (m_forwardType == ModelForward)
        m_forward = m_spot * std::exp(-m_underlyingRate * m_timeToExpiry) / std::exp(-m_accountingRate * m_timeToExpiry);
    else
        m_forward = m_marketForward;
}

double FXForward::Price(std::int32_t source, bool notional) const {
    const double c = notional ? m_faceValue : 1.0;
    const double D = std::exp(-m_accountingRate * m_timeToExpiry);
    double F;
    if (source == MarketForward) {
        // The negated comparison refuses NaN as well as zero and negative forwards; a test for <=
        // 0 would let NaN through.
        if (!(m_marketForward > 0.0)) KEZ_FAIL_IN("kez::FXForward::Price", "no market forward price!");
        F = m_marketForward;
    } else {
        // Any finite rate discounts: a zero or negative rate is a market fact, not a missing one.
        if (!std::isfinite(m_accountingRate)) KEZ_FAIL_IN("kez::FXForward::Price", "no ccy intereest rate!");
        F = m_forward;
    }
    // The leading minus makes a bought forward negative when the forward lies above the strike:
    // code 1, forward 103, strike 100, rate 0.05 and one year give -3 * 0.9512 = -2.85 per unit.
    return -static_cast<double>(m_buySell) * c * (F - m_strike) * D;
}

// Reverses the sign of the price and compounds it at the accounting rate over m_timeToDelivery.
double FXForward::MarketValue(bool notional) const {
    return -Price(notional) / std::exp(-m_accountingRate * m_timeToDelivery);
}

// With both dates set, t is the same year fraction the constructors put in m_timeToDelivery, so
// the two factors cancel and the price with its sign reversed remains. Without them t is 0 and the
// market value comes back unchanged.
double FXForward::DiscMarketValue(bool notional) const {
    const double t = m_referenceDate.IsNull() || m_settlementDate.IsNull()
                         ? 0.0
                         : m_dayCounter.YearFraction(m_referenceDate, m_settlementDate);
    return MarketValue(notional) * std::exp(-m_accountingRate * t);
}

// Without the notional, inSpot has no effect. Code -1, face value 1,000,000 and spot 1.1 give
// -1,000,000, or -1,100,000 in spot terms.
double FXForward::Delta(bool inSpot, bool notional) const {
    double delta = static_cast<double>(m_buySell);
    if (!notional) return delta;
    delta *= m_faceValue;
    return inSpot ? delta * m_spot : delta;
}

// A market forward does not depend on the rates, hence 0. The model forward falls as the
// underlying rate rises, so the minus makes the result positive for code 1, about T times the
// forward, per 1.00 of rate. Here inSpot applies with or without the notional.
double FXForward::Phi(bool inSpot, bool notional) const {
    if (m_forwardType == MarketForward) return 0.0;
    const double s = notional ? m_faceValue : 1.0;
    const double T = m_timeToExpiry;
    auto F = [&](double r) { return m_spot * std::exp(-r * T) / std::exp(-m_accountingRate * T); };
    const double phi = -(F(m_underlyingRate + kRateBump) - F(m_underlyingRate - kRateBump)) / (2.0 * kRateBump) * s *
                       static_cast<double>(m_buySell);
    return inSpot ? m_spot * phi : phi;
}

// Mirrors Phi with the accounting rate moved instead; the model forward rises with that rate, so
// the result has the opposite sign and, but for rounding, the same size.
double FXForward::Rho(bool inSpot, bool notional) const {
    if (m_forwardType == MarketForward) return 0.0;
    const double s = notional ? m_faceValue : 1.0;
    const double T = m_timeToExpiry;
    auto G = [&](double r) { return m_spot * std::exp(-m_underlyingRate * T) / std::exp(-r * T); };
    const double rho = -(G(m_accountingRate + kRateBump) - G(m_accountingRate - kRateBump)) / (2.0 * kRateBump) * s *
                       static_cast<double>(m_buySell);
    return inSpot ? m_spot * rho : rho;
}

std::vector<std::vector<double>> FXForward::Payoff(const Date& date, std::vector<double> levels) const {
    const Rounder rounder(Rounder::NEAREST, 6);
    const double K = m_strike;
    if (levels.empty()) {
        if (!std::isfinite(K)) KEZ_FAIL("the payoff levels of a strike of ", K, " are not numbers");
        // A strike of 100 gives 100 levels from 70 to 130, about 0.606 apart. For a very small or
        // negative strike the floor of 0.01 can exceed the upper end; the levels then run
        // downwards until the sort below.
        const double low = std::max(0.01, 0.7 * K), high = 1.3 * K;
        levels.resize(100);
        for (int i = 0; i < 100; ++i) levels[i] = rounder.Round(low + i * (high - low) / 99.0);
    }
    // Sorting needs a strict order: a NaN among the levels would break it.
    for (double x : levels)
        if (std::isnan(x)) KEZ_FAIL("a payoff spot level is not a number");
    std::sort(levels.begin(), levels.end());

    const double sign = signOf(m_buySell) * m_faceValue;
    // Both ends count: the reference date and the expiry date themselves are discounted. A null
    // date, or one outside that span, gives the plain payoff.
    const bool discounted = !date.IsNull() && date.SerialNumber() <= m_expiryDate.SerialNumber() &&
                            date.SerialNumber() >= m_referenceDate.SerialNumber();
    double tau = 0.0, D = 1.0, growth = 1.0;
    if (discounted) {
        // The time runs to settlement, not expiry, so a payoff on the expiry date is still
        // discounted when settlement comes later.
        tau = m_dayCounter.YearFraction(date, m_settlementDate);
        D = std::exp(-m_payoffAccountingRate * tau);
        growth = std::exp(-m_payoffUnderlyingRate * tau) / D;
    }
    std::vector<double> values(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double x = levels[i];
        double v;
        // Only mode 2 treats the level as a spot and grows it to settlement; the other modes
        // compare it with the strike directly. Level and strike 100, payoff rates 0.05 and 0.02
        // and one year give (103.05 - 100) * 0.9512 = 2.90 in mode 2, and 0 otherwise.
        if (!discounted)
            v = (x - K) * sign;
        else if (m_rateMode == 2)
            v = (x * growth - K) * sign * D;
        else
            v = sign * (x - K) * D;
        values[i] = rounder.Round(v);
    }
    return {levels, values};
}

// A spot date that was given wins; otherwise the calendar derives one from the reference date,
// which must then be set.
Date FXForward::SpotDate() const {
    if (!m_spotDate.IsNull()) return m_spotDate;
    if (m_referenceDate.IsNull()) KEZ_FAIL("a forward without a reference date has no spot date");
    return m_calendar.ValueDate(m_referenceDate, true);
}

} // namespace kez
