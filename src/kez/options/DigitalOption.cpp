/*
 * Prices a digital option and its greeks from an engine object, a finite-difference grid or a
 * Monte Carlo run. Every constructor ends in build, which derives the forward and creates the
 * engine. Price picks the pricer on each call from its method argument and the monitoring mode, so
 * the method may differ from the kind the engine was built for. The greeks read the engine when
 * engineGreeks holds and otherwise difference DeltaPrice, which reprices a bumped copy and leaves
 * this object alone. Price also records its last result, which Payoff may take as its reference.
 */
#include "kez/options/DigitalOption.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/engines/DigitalMC.hpp"
#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/DigitalOptionVV.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/options/OptionGreekBumps.hpp"

namespace kez {

namespace {

constexpr const char* kDigitalConstructor = "kez::DigitalOption::DigitalOption";

// Price answers these kinds from m_engine when the monitoring mode is not 1.
bool isClosedFormKind(int kind) { return kind == 1 || kind == 8 || kind == 9; }
// Kind 6 goes to the grid and kind 10 to the simulation; build and Price refuse a kind outside
// these five.
bool isSupportedKind(int kind) { return isClosedFormKind(kind) || kind == 6 || kind == 10; }

} // namespace

// Reads the volatility at the level and expiry and both rates at the delivery date, then delegates
// with engine kind 1 and zeros for the second parameter, risk reversal and butterfly.
DigitalOption::DigitalOption(const Date& referenceDate, const Date& premiumDate, const Date& expiryDate,
                             const Date& deliveryDate, double level, int digitalType, int buySell,
                             const FXVolSurface& surface, double notional, int monitoringMode)
    : DigitalOption(referenceDate, digitalType, buySell, surface.m_spot, level,
                    surface.GetVolatility(level, expiryDate, 0.0), expiryDate, deliveryDate,
                    surface.GetDomesticRate(deliveryDate, false, false),
                    surface.GetForeignRate(deliveryDate, false, false), premiumDate, notional, surface.m_calendar,
                    surface.m_dayCounter, 1, 0.0, 0.0, 0.0, monitoringMode) {}

DigitalOption::DigitalOption(const Date& referenceDate, int digitalType, int buySell, double spot, double level,
                             double volatility, const Date& expiryDate, const Date& deliveryDate, double rd, double rf,
                             const Date& premiumDate, double notional, const Calendar& calendar,
                             const DayCounter& dayCounter, int engineKind, double secondParameter,
                             double riskReversal, double butterfly, int monitoringMode)
    : m_referenceDate(referenceDate), m_digitalType(digitalType), m_buySell(buySell), m_spot(spot), m_level(level),
      m_volatility(volatility), m_expiryDate(expiryDate), m_deliveryDate(deliveryDate), m_rd(rd), m_rf(rf),
      m_premiumDate(premiumDate), m_notional(notional), m_engineKind(engineKind), m_monitoringMode(monitoringMode),
      m_calendar(calendar), m_dayCounter(dayCounter), m_secondParameter(secondParameter),
      m_riskReversal(riskReversal), m_butterfly(butterfly) {
    // A null date or 1901-01-01 stands for no premium date. It must be replaced before the start
    // date of Td is chosen below.
    if (m_premiumDate.IsNull() || m_premiumDate == Date(1, 1, 1901)) m_premiumDate = m_referenceDate;
    m_T = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    // T runs from the reference date, but Td from the later of reference and premium date: a
    // premium date two days after the reference date takes two days off Td and none off T.
    const Date start = m_referenceDate < m_premiumDate ? m_premiumDate : m_referenceDate;
    m_Td = m_dayCounter.YearFraction(start, m_deliveryDate);
    // Runs last because build reads m_T and m_Td.
    build(kDigitalConstructor);
}

// Takes T and Td as given and sets no dates. DeltaPrice relies on this form, since it can move
// time by a fraction without needing a calendar date for it.
DigitalOption::DigitalOption(int digitalType, double T, double Td, int buySell, double spot, double level,
                             double volatility, double rd, double rf, double notional, int engineKind,
                             double secondParameter, double riskReversal, double butterfly, int monitoringMode)
    : m_digitalType(digitalType), m_buySell(buySell), m_spot(spot), m_level(level), m_volatility(volatility),
      m_rd(rd), m_rf(rf), m_notional(notional), m_engineKind(engineKind), m_monitoringMode(monitoringMode),
      m_secondParameter(secondParameter), m_T(T), m_Td(Td), m_riskReversal(riskReversal), m_butterfly(butterfly) {
    build(kDigitalConstructor);
}

DigitalOption::~DigitalOption() = default;

// Expects all inputs and both times to be set. The engine receives them here, once, so a changed
// input calls for a new object, which is how DeltaPrice and Payoff work.
void DigitalOption::build(const char* function) {
    if (!isSupportedKind(m_engineKind)) KEZ_FAIL_IN(function, "unsupported pricing method ", m_engineKind);
    // Grows over Td, not T: spot 100, rd 0.05, rf 0.02 and Td 1 give 100 x exp(0.03), about
    // 103.05.
    m_forward = m_spot * std::exp((m_rd - m_rf) * m_Td);
    if (m_engineKind == 9) {
        m_engine = std::make_shared<DigitalOptionVV>(m_spot, m_level, m_rd, m_rf, m_volatility, m_T, m_Td, m_forward,
                                                     m_digitalType, m_riskReversal, m_butterfly);
        return;
    }
    // A call spread of no width is the digital itself: its limit, the closed form, stands in for a
    // 0/0 replication.
    const bool replicate = m_engineKind != 1 && !(m_secondParameter <= 0.0);
    // Kind 8 with a second parameter of 0.5 passes 3, with 0 it passes 0, and kind 1 passes 0
    // whatever the parameter. Kinds 6 and 10 get an engine too, as the grid value may be compared
    // with it.
    m_engine = std::make_shared<DigitalOptionBS>(m_spot, m_level, m_rd, m_rf, m_volatility, m_T, m_Td, m_forward,
                                                 m_digitalType, replicate ? 3 : 0, m_secondParameter);
}

double DigitalOption::finiteDifferenceValue() const {
    // The grid fitted to the option: the fixed 100 nodes over [0, 5K] are too coarse when sigma
    // sqrt(T) is small against the node spacing (errors of 0.1 and more).
    double value = FdmDigitalEngine::FittedGridValue(m_level, m_rd, m_rf, m_volatility, m_T, sideFlag() ? 1 : 0,
                                                     m_monitoringMode == 1 ? 1 : 0, m_spot);
    // In monitoring mode 1 the engine's price is a lower bound: a grid value of 0.412 against an
    // engine price of 0.415 returns 0.415. If the engine gives NaN, std::max keeps its first
    // argument, the grid value.
    if (m_monitoringMode == 1 && m_engine) value = std::max(value, m_engine->Price());
    return value;
}

double DigitalOption::Price(int method, bool scaled) {
    // Checked separately from m_engineKind, because the caller may ask for a method other than the
    // one the option was built with.
    if (!isSupportedKind(method)) KEZ_FAIL_IN("kez::DigitalOption::Price", "unsupported pricing method ", method);
    double value;
    // NaN in, NaN out: the grid and the simulation would otherwise read a NaN level as never reached.
    if (std::isnan(m_spot) || std::isnan(m_level) || std::isnan(m_volatility) || std::isnan(m_rd) ||
        std::isnan(m_rf) || std::isnan(m_T) || std::isnan(m_Td)) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (m_monitoringMode == 1 && isClosedFormKind(method)) {
        // In monitoring mode 1 the methods 1, 8 and 9 take the same route as method 6, so all four
        // return the same value.
        value = finiteDifferenceValue();
    } else if (isClosedFormKind(method)) {
        value = m_engine->Price();
    } else if (method == 6) {
        value = finiteDifferenceValue();
    } else {
        // One step per started day of a 252-day year: T = 0.5 gives 126 steps and T = 0.001 gives
        // ceil(0.252) = 1. T = 0 gives 0, which the std::max below raises to 1.
        const double days = std::ceil(252.0 * m_T);
        // T = -0.01 gives ceil(-2.52) = -2 and leaves here with NaN, before scaling and without
        // touching the recorded last price.
        if (!(days >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
        // Caps the run at 25200 steps and keeps the cast to int below in range; an infinite T also
        // fails here.
        if (days > 252.0 * 100.0)
            KEZ_FAIL_IN("kez::DigitalOption::Price", "Monte Carlo digital: time to expiry ", m_T,
                        " is beyond 100 years");
        DigitalMC engine(m_spot, m_level, sideFlag() ? 1 : 0, m_rd, m_rf, m_volatility, m_T,
                         std::max(1, static_cast<int>(days)), 10000);
        value = engine.Price();
    }
    // The scaled price is signed as a cash flow: buySell 1, notional 1000 and a unit value of 0.4
    // give -400, and buySell -1 gives 400.
    if (scaled) value = -m_notional * m_buySell * value;
    m_lastPrice = value;
    m_priced = true;
    return value;
}

// Turns the sign of the price and compounds it at the domestic rate over Td: a price of -400 with
// rd 0.05 and Td 1 becomes 400 x exp(0.05), about 420.51.
double DigitalOption::MarketValue(bool scaled) { return -Price(scaled) / std::exp(-m_rd * m_Td); }

double DigitalOption::DiscMarketValue(bool scaled) { return -Price(scaled); }

// Reprices a temporary option with one input moved, or two for the joint name. The copy is built
// with kind 1 and priced with method 1, whatever this option's kind, so the result is a kind 1
// price in monitoring mode 0 and a grid value in mode 1. A bump of 0 gives the middle point of a
// difference from the same pricer as its outer points.
double DigitalOption::DeltaPrice(const std::string& field, double x, bool scaled, double volBump) const {
    double spot = m_spot, vol = m_volatility, rd = m_rd, rf = m_rf, T = m_T, Td = m_Td;
    if (field == "spot" || field == "forward") {
        spot += x;
    } else if (field == "volatility") {
        vol += x;
    } else if (field == "rd") {
        rd += x;
    } else if (field == "rf") {
        rf += x;
    } else if (field == "t") {
        // Both times move together, which keeps the gap between expiry and delivery.
        T += x;
        Td += x;
    } else if (field == "spot_Volatility") {
        spot += x;
        vol += volBump;
    } else {
        KEZ_FAIL_IN("kez::DigitalOption::DeltaPrice", "not supported fieldName!");
    }
    DigitalOption copy(m_digitalType, T, Td, m_buySell, spot, m_level, vol, rd, rf, m_notional, 1, m_secondParameter,
                       m_riskReversal, m_butterfly, m_monitoringMode);
    return copy.Price(1, scaled);
}

// Kinds 6 and 10, and any monitoring mode other than 0, fall back to bump and reprice.
bool DigitalOption::engineGreeks() const { return m_monitoringMode == 0 && isClosedFormKind(m_engineKind); }

// Unlike the scaled price, this keeps the sign of buySell: 0.02 with buySell -1 and notional 1000
// gives -20, or -0.02 without the notional. The notional flag has no effect when position is
// false.
double DigitalOption::scaleGreek(double value, bool position, bool notional) const {
    if (!position) return value;
    return notional ? value * m_buySell * m_notional : value * m_buySell;
}

double DigitalOption::Delta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    if (engineGreeks()) return scaleGreek(m_engine->Delta(ccy), position, false);
    const double h = greeks::spotBump(m_spot, 1e-4);
    double delta = (DeltaPrice("spot", h, false) - DeltaPrice("spot", -h, false)) / (2.0 * h);
    // With ccy clear the price per unit of spot comes off: a delta of 0.03, a price of 0.4 and a
    // spot of 100 give 0.03 - 0.004 = 0.026.
    if (!ccy) delta -= DeltaPrice("spot", 0.0, false) / m_spot;
    // Delta leaves the notional out in both branches, while ForwardDelta, Gamma and Vega include
    // it.
    return scaleGreek(delta, position, false);
}

double DigitalOption::ForwardDelta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double delta;
    if (engineGreeks()) {
        delta = m_engine->ForwardDelta(true);
    } else {
        const double h = greeks::spotBump(m_spot, 1e-3);
        delta = (std::fabs(DeltaPrice("forward", h, false)) - std::fabs(DeltaPrice("forward", -h, false))) / (2.0 * h);
        if (!ccy) delta -= std::fabs(DeltaPrice("forward", 0.0, false)) / m_spot;
    }
    delta = scaleGreek(delta, position, true);
    return ccy ? delta : delta / m_spot;
}

double DigitalOption::Gamma(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    if (engineGreeks()) return scaleGreek(m_engine->Gamma(ccy), position, true);
    const double g = greeks::spotBump(m_spot, 1e-3);
    const double up = DeltaPrice("spot", g, false), mid = DeltaPrice("spot", 0.0, false),
                 down = DeltaPrice("spot", -g, false);
    // The second difference is scaled by spot squared over 100: 0.0002 at spot 100 gives 0.02, and
    // the ccy flag multiplies by the spot once more, to 2.
    double gamma = (up - 2.0 * mid + down) / (g * g) / 100.0 * m_spot * m_spot;
    if (ccy) gamma *= m_spot;
    return scaleGreek(gamma, position, true);
}

double DigitalOption::Vega(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double vega;
    if (engineGreeks()) {
        vega = m_engine->Vega(true);
    } else {
        const double e = greeks::relativeBump(m_volatility, 0.01);
        vega = (std::fabs(DeltaPrice("volatility", e, false)) - std::fabs(DeltaPrice("volatility", -e, false))) /
               (2.0 * e) / std::exp(m_rf * m_Td) / m_spot / 100.0;
    }
    vega = scaleGreek(vega, position, true);
    // The divisor equals the forward that build computes, so the flag-clear figure is per unit of
    // forward, where Volga and Vanna divide by the spot.
    return ccy ? vega : vega / (m_spot * std::exp((m_rd - m_rf) * m_Td));
}

double DigitalOption::Volga(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double volga;
    if (engineGreeks()) {
        volga = m_engine->Volga(true);
    } else {
        const double e = greeks::relativeBump(m_volatility, 0.01);
        volga = (std::fabs(DeltaPrice("volatility", e, false)) - 2.0 * std::fabs(DeltaPrice("volatility", 0.0, false)) +
                 std::fabs(DeltaPrice("volatility", -e, false))) / (e * e) / m_spot / 100.0;
    }
    volga = scaleGreek(volga, position, true);
    return ccy ? volga : volga / m_spot;
}

double DigitalOption::Rho(bool ccy, bool position) {
    // In the bumped branch ccy selects the rate that moves, domestic when set and foreign when
    // clear; in the engine branch it only decides the division by spot.
    if (m_T == 0.0) return 0.0;
    if (engineGreeks()) {
        const double rho = scaleGreek(m_engine->Rho(true), position, true);
        return ccy ? rho : rho / m_spot;
    }
    if (ccy) {
        const double e = greeks::relativeBump(m_rd, 0.01);
        const double rho = (std::fabs(DeltaPrice("rd", e, false)) - std::fabs(DeltaPrice("rd", -e, false))) / (2.0 * e) /
                           100.0;
        return scaleGreek(rho, position, false);
    }
    // The flag-clear Rho moves the foreign rate, by a share of the foreign rate.
    const double e = greeks::relativeBump(m_rf, 0.01);
    // The down move comes first, so a price that rises with the foreign rate gives a negative
    // figure.
    const double rho = (std::fabs(DeltaPrice("rf", -e, false)) - std::fabs(DeltaPrice("rf", e, false))) / (2.0 * e) /
                       m_spot / 100.0;
    return scaleGreek(rho, position, false) / m_spot;
}

double DigitalOption::Phi(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double phi;
    if (engineGreeks()) {
        phi = m_engine->Phi(true);
    } else {
        const double e = greeks::relativeBump(m_rf, 0.01);
        phi = (std::fabs(DeltaPrice("rf", -e, false)) - std::fabs(DeltaPrice("rf", e, false))) / (2.0 * e) / m_spot /
              100.0;
    }
    // Written out because scaleGreek has no minus. The bumped phi is the down price less the up
    // price, and the minus turns that back for a position with buySell 1.
    if (position) phi *= -static_cast<double>(m_buySell) * m_notional;
    return ccy ? phi : phi / m_spot;
}

double DigitalOption::Theta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double theta;
    if (engineGreeks()) {
        theta = m_engine->Theta(true);
    } else {
        const double s = greeks::thetaShift(m_T);
        // The difference is not divided by the shift, so this is the price change over the whole
        // shift, per unit of spot.
        theta = (std::fabs(DeltaPrice("t", s, false)) - std::fabs(DeltaPrice("t", 0.0, false))) / m_spot;
    }
    theta = scaleGreek(theta, position, true);
    return ccy ? theta : theta / m_spot;
}

double DigitalOption::Vanna(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double vanna;
    if (engineGreeks()) {
        vanna = m_engine->Vanna(true);
    } else {
        const double x = 1e-5, v = 1e-5;
        // Mixed difference over four corners: moves in the same direction count plus and opposite
        // moves minus, so the effects of spot alone and volatility alone cancel.
        vanna = (std::fabs(DeltaPrice("spot_Volatility", x, false, v)) -
                 std::fabs(DeltaPrice("spot_Volatility", x, false, -v)) -
                 std::fabs(DeltaPrice("spot_Volatility", -x, false, v)) +
                 std::fabs(DeltaPrice("spot_Volatility", -x, false, -v))) / (4.0 * x * v) / 100.0;
    }
    vanna = scaleGreek(vanna, position, true);
    return ccy ? vanna : vanna / m_spot;
}

// Gives the spots at which the payoff changes, one or two by type, and raises an error outside 1
// to 32. The result is therefore never empty, which Payoff needs for its average.
std::vector<double> DigitalOption::GetTurningPoints() const {
    const int type = m_digitalType;
    if (type >= 1 && type <= 4) return {m_level};
    if (type >= 5 && type <= 16) return {m_secondParameter};
    if (type >= 17 && type <= 32) return {m_level, m_secondParameter};
    KEZ_FAIL_IN("kez::DigitalOption::GetTurningPoints", "Not supported digital type!");
}

std::vector<std::vector<double>> DigitalOption::Payoff(Date date, std::vector<double> spots) {
    // A date past expiry is pulled back to it, so the copies below never get a negative T.
    if (m_expiryDate < date) date = m_expiryDate;
    const Rounder rounder(Rounder::NEAREST, 4);
    const std::vector<double> points = GetTurningPoints();
    const double a = m_T * m_volatility + 1.0;
    double m = 0.0;
    for (double p : points) m += p;
    m /= static_cast<double>(points.size());
    if (spots.empty()) {
        // Thirty spots from m / a up to, but not including, m x a: turning point 100, T = 1 and
        // volatility 0.25 give a = 1.25, so 80, 81.5 and on to 123.5.
        for (int i = 0; i < 30; ++i) spots.push_back(rounder.Round(m / a + i * (m * a - m / a) / 30.0));
    }
    for (double p : points) {
        // Three points around each turning point show both sides of the jump. They are not
        // rounded, as four decimals would merge them, and they join a caller's own spots too, so
        // the result is longer than the input and may repeat a spot.
        spots.push_back(p - 1e-8);
        spots.push_back(p);
        spots.push_back(p + 1e-8);
    }
    std::sort(spots.begin(), spots.end());
    const double reference = (!m_priced || m_lastPrice < 1e-6) ? Price(true) : m_lastPrice;
    std::vector<double> values;
    values.reserve(spots.size());
    for (double level : spots) {
        DigitalOption copy(date, m_digitalType, m_buySell, level, m_level, m_volatility, m_expiryDate, m_deliveryDate,
                           m_rd, m_rf, m_premiumDate, m_notional, m_calendar, m_dayCounter, m_engineKind,
                           m_secondParameter, m_riskReversal, m_butterfly, m_monitoringMode);
        // Profit against the reference: a reference of -400 and a later scaled price of -1000 give
        // 600.
        values.push_back(rounder.Round(reference - copy.Price(m_engineKind, true)));
    }
    return {spots, values};
}

} // namespace kez
