/*
 * Prices barrier options with one level, or two for types 6 and 7, by closed form,
 * finite-difference grid or Monte Carlo, and derives their greeks by repricing. The constructors
 * store terms and market data, then run initialise, which accepts or refuses the method and
 * monitoring mode and either prices the closed form or moves the barrier. Price picks the engine
 * and passes its unit value to positionScale, which makes a bought position negative. The greeks
 * reprice bumped copies through DeltaPrice, so the object's own inputs stay put; Gamma asks the
 * closed-form engine directly where one applies.
 */
#include "kez/options/VanillaBarriers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/engines/BarrierMC.hpp"
#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/EuropeanBarrierVV.hpp"
#include "kez/engines/FdmBarrierEngine.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/options/OptionGreekBumps.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

namespace {

// Function name reported in errors by the constructors and, through its argument, by initialise.
constexpr const char* kBarriersConstructor = "kez::VanillaBarriers::VanillaBarriers";

// These two methods use the EuropeanBarrierVV engine, which needs the risk reversal and butterfly
// besides a volatility.
bool isVannaVolga(int method) { return method == 9 || method == 11; }

// Types 2 to 5 index the tables after subtracting 2, and any non-zero callPut means a put: type 3
// with callPut 1 gives index 1 of kPuts, "DOP". Other types, the two-level 6 and 7 among them,
// have no code and give a null pointer, so a caller must test before using the text.
const char* nameCodeOf(int barrierType, int callPut) {
    static const char* const kCalls[] = {"DIC", "DOC", "UIC", "UOC"};
    static const char* const kPuts[] = {"DIP", "DOP", "UIP", "UOP"};
    if (barrierType < 2 || barrierType > 5) return nullptr;
    return callPut == 0 ? kCalls[barrierType - 2] : kPuts[barrierType - 2];
}

} // namespace

// Takes ready year fractions, so no dates, calendar or day counter are set here. T runs the
// volatility and the option's life, Td the carry in the forward.
VanillaBarriers::VanillaBarriers(int callPut, int barrierType, double strike, double barrier, double volatility,
                                 double T, double Td, double rd, double rf, double spot, int buySell, double notional,
                                 double secondAmount, int pricingMethod, int monitoringMode, double riskReversal,
                                 double butterfly, double beta, bool shiftFlag, double lowerBarrier, int deltaType,
                                 bool premiumFlag, int atmType) {
    m_notional = notional;
    m_buySell = buySell;
    m_callPut = callPut;
    m_barrierType = barrierType;
    m_barrier = barrier;
    m_lowerBarrier = lowerBarrier;
    // The single barrier argument doubles as the upper level, which types 6 and 7 pair with
    // lowerBarrier.
    m_upperBarrier = barrier;
    m_secondAmount = secondAmount;
    m_T = T;
    m_Td = Td;
    m_spot = spot;
    // Carry runs over Td, not T: spot 100, rd 0.03, rf 0.01 and Td 0.5 give 100 x exp(0.01) =
    // 101.005.
    m_forward = spot * std::exp((rd - rf) * Td);
    m_volatility = volatility;
    m_strike = strike;
    m_rd = rd;
    m_rf = rf;
    m_beta = beta;
    m_shiftFlag = shiftFlag;
    m_pricingMethod = pricingMethod;
    m_deltaType = deltaType;
    m_premiumFlag = premiumFlag;
    m_atmType = atmType;
    m_monitoringMode = monitoringMode;
    m_riskReversal = riskReversal;
    m_butterfly = butterfly;
    // Must stay last: it reads the members set above and, in monitoring mode 0, prices with them
    // at once.
    initialise(kBarriersConstructor);
}

// Derives T and Td from dates. The calendar and day counter have to be stored before the premium
// date and the year fractions are worked out from them.
VanillaBarriers::VanillaBarriers(int callPut, int barrierType, const Date& referenceDate, double spot, int buySell,
                                 const Date& expiryDate, const Date& deliveryDate, double strike, double barrier,
                                 double rd, double rf, double volatility, double notional, double secondAmount,
                                 int pricingMethod, int monitoringMode, double lowerBarrier, double riskReversal,
                                 double butterfly, double beta, bool shiftFlag, const Calendar& calendar,
                                 const DayCounter& dayCounter, const Date& premiumDate, int count, int deltaType,
                                 bool premiumFlag, int atmType) {
    m_referenceDate = referenceDate;
    m_expiryDate = expiryDate;
    m_deliveryDate = deliveryDate;
    m_calendar = calendar;
    m_dayCounter = dayCounter;
    m_premiumDate = premiumDate;
    // A null date or 1901-01-01 stands for no premium date and is replaced by one business day
    // after the reference date.
    if (m_premiumDate.IsNull() || m_premiumDate == Date(1, 1, 1901))
        m_premiumDate = m_calendar.AddBusinessDays(m_referenceDate, 1);
    // Tested after the default is filled in, so a defaulted premium date can fail as well. Equal
    // dates pass and give a Td of 0.
    if (m_deliveryDate < m_premiumDate) KEZ_FAIL_IN(kBarriersConstructor, "Premium date should not later than settlement date!");
    m_T = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    // The two periods have different starts: T counts from the reference date to expiry, Td from
    // the premium date to delivery.
    m_Td = m_dayCounter.YearFraction(m_premiumDate, m_deliveryDate);
    m_notional = notional;
    m_buySell = buySell;
    m_callPut = callPut;
    m_barrierType = barrierType;
    m_barrier = barrier;
    m_lowerBarrier = lowerBarrier;
    m_upperBarrier = barrier;
    m_secondAmount = secondAmount;
    m_spot = spot;
    m_forward = spot * std::exp((rd - rf) * m_Td);
    m_volatility = volatility;
    m_strike = strike;
    m_rd = rd;
    m_rf = rf;
    m_beta = beta;
    m_shiftFlag = shiftFlag;
    m_pricingMethod = pricingMethod;
    m_count = count;
    m_deltaType = deltaType;
    m_premiumFlag = premiumFlag;
    m_atmType = atmType;
    m_monitoringMode = monitoringMode;
    m_riskReversal = riskReversal;
    m_butterfly = butterfly;
    initialise(kBarriersConstructor);
}

// Reads the market data off the surface and delegates. Methods 9 and 11 take the at-the-money
// volatility with the 25RR and 25BF quotes; other methods take the volatility at the strike and
// zeros for both quotes. Rates are read at the delivery date, volatilities at expiry. The lower
// barrier is passed as 0.
VanillaBarriers::VanillaBarriers(int callPut, int barrierType, int buySell, const Date& referenceDate,
                                 const Date& premiumDate, const Date& expiryDate, const Date& deliveryDate,
                                 double strike, double barrier, const FXVolSurface& surface, double notional,
                                 double secondAmount, int pricingMethod, int monitoringMode)
    : VanillaBarriers(
          callPut, barrierType, referenceDate, surface.m_spot, buySell, expiryDate, deliveryDate, strike, barrier,
          surface.GetDomesticRate(deliveryDate, false, false), surface.GetForeignRate(deliveryDate, false, false),
          isVannaVolga(pricingMethod) ? surface.GetATMVol(expiryDate) : surface.GetVolatility(strike, expiryDate, 0.0),
          notional, secondAmount, pricingMethod, monitoringMode, 0.0,
          isVannaVolga(pricingMethod) ? surface.GetVolatility("25RR", expiryDate, 0.0) : 0.0,
          isVannaVolga(pricingMethod) ? surface.GetVolatility("25BF", expiryDate, 0.0) : 0.0, 0.5826, true,
          surface.m_calendar, surface.m_dayCounter, premiumDate, 10000, surface.findClosestDeltaType(expiryDate),
          surface.m_premiumAdjusted, surface.findClosestATMVolType(expiryDate)) {}

// Uses the volatility at the strike whatever the method, with risk reversal and butterfly at 0.
// The dividend serves as the foreign rate, unless the surface has a forward curve, when 0 is
// passed.
VanillaBarriers::VanillaBarriers(int callPut, int barrierType, int buySell, const Date& referenceDate,
                                 const Date& premiumDate, const Date& expiryDate, const Date& deliveryDate,
                                 double strike, double barrier, const VolSurface& surface, double notional,
                                 double secondAmount, int pricingMethod, int monitoringMode, int deltaType,
                                 bool premiumFlag, int atmType)
    : VanillaBarriers(callPut, barrierType, referenceDate, surface.GetSpot(), buySell, expiryDate, deliveryDate,
                      strike, barrier, surface.GetRiskFreeRate(deliveryDate, true),
                      surface.HasForwardCurve() ? 0.0 : surface.GetDividend(),
                      surface.GetVolatility(strike, expiryDate, 0.0), notional, secondAmount, pricingMethod,
                      monitoringMode, 0.0, 0.0, 0.0, 0.5826, true, Calendar(), DayCounter(), premiumDate, 10000,
                      deltaType, premiumFlag, atmType) {
    // Solves F = S x exp((rd - rf) x t) for rf: F 102, S 100, rd 0.03 and t 1 give 0.03 - 0.0198 =
    // 0.0102. The logarithm needs a positive spot and the division a t that is not almost zero;
    // otherwise rf stays 0.
    if (surface.HasForwardCurve() && m_spot > 0.0) {
        const double t = DayCounter(1).YearFraction(m_referenceDate, m_expiryDate);
        if (t > 1e-10) m_rf = m_rd - std::log(surface.GetForward(m_deliveryDate, true) / m_spot) / t;
    }
}

VanillaBarriers::~VanillaBarriers() = default;

// Decides at construction whether the stored method and monitoring mode go together. Mode 0 takes
// methods 1, 9 and 11, mode 1 takes method 1, and other pairs throw.
void VanillaBarriers::initialise(const char* function) {
    const int method = m_pricingMethod;
    if ((method == 1 || isVannaVolga(method)) && m_monitoringMode == 0) {
        m_closedForm = makeClosedForm();
        m_lastClosedFormPrice = m_closedForm->Price();
        return;
    }
    // No engine is built in this mode; the first closed-form Price call builds it from the barrier
    // as moved here.
    if (method == 1 && m_monitoringMode == 1) {
        m_nameCode = nameCodeOf(m_barrierType, m_callPut);
        // The move is written into the members once. Copies made for bumps do not run this again,
        // so a volatility bump reprices against the same level instead of shifting it a second
        // time.
        if (m_shiftFlag) {
            // The negated test also catches NaN. A beta of 0.01 or less, or above 1, falls back to
            // 0.5826.
            if (!(m_beta > 0.01 && m_beta <= 1.0)) m_beta = 0.5826;
            const double shift = m_beta * m_volatility * std::sqrt(m_T);
            // Down types move their barrier lower, the others higher, and a pair of levels is
            // widened on both sides. With a shift of 0.05 a barrier of 100 becomes 95.12 for types
            // 2 and 3, and 105.13 otherwise.
            if (m_barrierType == 2 || m_barrierType == 3) {
                m_barrier *= std::exp(-shift);
            } else {
                m_barrier *= std::exp(shift);
                m_upperBarrier *= std::exp(shift);
                m_lowerBarrier *= std::exp(-shift);
            }
        }
        return;
    }
    // Methods 6 and 10 end here too when given as the stored pricing method; the grid and the
    // simulation are reached through the method argument of Price.
    KEZ_FAIL_IN(function, "PricingMethod not supported for VanillaBarrier!");
}

// Builds a fresh engine from the current members and changes nothing here. Types 6 and 7 pass both
// levels, other types m_barrier alone.
std::shared_ptr<OptionBase> VanillaBarriers::makeClosedForm() const {
    // Distinguishes method 11 from method 9 inside the EuropeanBarrierVV engine; the
    // EuropeanBarrierBS calls do not use it.
    const int variant = m_pricingMethod == 11 ? 5 : 4;
    if (m_barrierType == 6 || m_barrierType == 7) {
        if (isVannaVolga(m_pricingMethod))
            return std::make_shared<EuropeanBarrierVV>(m_spot, m_strike, m_rd, m_rf, m_volatility, m_T, m_Td,
                                                       m_lowerBarrier, m_upperBarrier, m_barrierType, m_callPut,
                                                       m_riskReversal, m_butterfly, m_forward, variant, m_deltaType,
                                                       m_premiumFlag, m_atmType);
        return std::make_shared<EuropeanBarrierBS>(m_spot, m_strike, m_rd, m_rf, m_volatility, m_T, m_Td,
                                                   m_lowerBarrier, m_upperBarrier, m_barrierType, m_callPut, m_forward,
                                                   0);
    }
    if (isVannaVolga(m_pricingMethod))
        return std::make_shared<EuropeanBarrierVV>(m_spot, m_strike, m_rd, m_rf, m_volatility, m_T, m_Td, m_barrier,
                                                   m_barrierType, m_callPut, m_riskReversal, m_butterfly, m_forward,
                                                   variant, m_deltaType, m_premiumFlag, m_atmType);
    return std::make_shared<EuropeanBarrierBS>(m_spot, m_strike, m_rd, m_rf, m_volatility, m_T, m_Td, m_barrier,
                                               m_barrierType, m_callPut, m_forward, 0);
}

// Rebuilds the engine on each call because an existing one was made from earlier inputs. A bumped
// copy starts out sharing its source's engine pointer, and replacing the pointer leaves the
// source's engine alone.
double VanillaBarriers::closedFormPrice() {
    m_closedForm = makeClosedForm();
    m_lastClosedFormPrice = m_closedForm->Price();
    return m_lastClosedFormPrice;
}

// Has to match the condition under which initialise builds a closed-form engine; Gamma relies on
// it to choose between that engine and bumping.
bool VanillaBarriers::closedFormGreeks() const {
    return (m_pricingMethod == 1 || isVannaVolga(m_pricingMethod)) && m_monitoringMode == 0;
}

// Turns a unit price into a signed position value: unit 0.02, notional 1,000,000 and buySell 1
// give -20,000, and buySell -1 gives 20,000. Unscaled calls, a negative notional or a buySell
// below -2 return the unit price unchanged.
double VanillaBarriers::positionScale(double unit, bool scaled) const {
    // A NaN notional is no position: NaN, not the unit price a negative one stands for.
    if (scaled && std::isnan(m_notional)) return std::numeric_limits<double>::quiet_NaN();
    if (scaled && m_notional >= 0.0 && m_buySell >= -2) return m_buySell * (-unit * m_notional);
    return unit;
}

// Prices with the method passed in, which may differ from the stored one. The grid and the
// simulation work from the current members, including a barrier moved by initialise.
double VanillaBarriers::Price(int method, bool scaled) {
    const bool isDouble = m_barrierType == 6 || m_barrierType == 7;
    double unit;
    if (method == 8) KEZ_FAIL_IN("kez::VanillaBarriers::Price", "BSREPLICATE not supported for VanillaBarrier!");
    // NaN in, NaN out: the grid and the simulation would otherwise read a NaN level as never touched.
    if ((method == 6 || method == 10) &&
        (std::isnan(m_spot) || std::isnan(m_strike) || std::isnan(m_barrier) || std::isnan(m_lowerBarrier) ||
         std::isnan(m_upperBarrier) || std::isnan(m_volatility) || std::isnan(m_rd) || std::isnan(m_rf) ||
         std::isnan(m_T))) {
        unit = std::numeric_limits<double>::quiet_NaN();
    } else if (method == 6) {
        // A double barrier goes to the grid with both of its levels, never as one barrier.
        std::unique_ptr<FdmBarrierEngine> engine =
            isDouble ? std::make_unique<FdmBarrierEngine>(m_spot, m_strike, m_lowerBarrier, m_upperBarrier, m_rd,
                                                          m_rf, m_volatility, m_T, m_callPut != 0 ? 1 : 0,
                                                          m_barrierType, 800, 365, 1.0, 2.0)
                     : std::make_unique<FdmBarrierEngine>(m_spot, m_strike, m_barrier, m_rd, m_rf, m_volatility, m_T,
                                                          m_callPut != 0 ? 1 : 0, m_barrierType, 800, 365, 1.0, 2.0);
        // The grid has to be rolled back to today before a value is read at the spot.
        engine->RollBack();
        unit = engine->ValueAt(m_spot);
        m_lastFdmPrice = unit;
    } else if (method == 8) {
        KEZ_FAIL_IN("kez::VanillaBarriers::Price", "BSREPLICATE not supported for VanillaBarrier!");
    } else if (method == 10) {
        // Daily fixings over the life of the option.
        const double days = std::ceil(365.0 * m_T);
        // A T of minus a day or more gives a negative count and returns NaN here, without going
        // through positionScale.
        if (!(days >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
        // Bounding the count at 36,500 also keeps the conversion to int below within range.
        if (days > 365.0 * 100.0)
            KEZ_FAIL_IN("kez::VanillaBarriers::Price", "Monte Carlo barrier: time to expiry ", m_T,
                        " is beyond 100 years");
        // Part days round up, so T 0.25 gives 91.25 and then 92 steps. At T 0 the count is 0 and
        // one step is used.
        const int steps = std::max(1, static_cast<int>(days));
        std::unique_ptr<BarrierMC> engine =
            isDouble ? std::make_unique<BarrierMC>(m_spot, m_lowerBarrier, m_upperBarrier, m_strike, m_callPut,
                                                   m_barrierType, m_rd, m_rf, m_volatility, m_T, steps, 10000)
                     : std::make_unique<BarrierMC>(m_spot, m_barrier, m_strike, m_callPut, m_barrierType, m_rd, m_rf,
                                                   m_volatility, m_T, steps, 10000);
        unit = engine->Price();
    } else {
        // Reached by any method other than 6, 8 and 10. The engine is then chosen by
        // m_pricingMethod, not by the argument.
        unit = closedFormPrice();
    }
    return positionScale(unit, scaled);
}

// Flips the sign of the position value, so a bought option counts as positive, and carries it to
// the delivery date: a price of -20,000 with rd 0.05 and Td 1 becomes 21,025. DiscMarketValue is
// the same amount without the carry.
double VanillaBarriers::MarketValue(bool scaled) { return -Price(scaled) / std::exp(-m_rd * m_Td); }

double VanillaBarriers::DiscMarketValue(bool scaled) { return -Price(scaled); }

// Returns the full price after the bump, not the difference, so a bump of 0 gives the current
// price. Work is done on a copy. At T 0 it returns 0 before looking at the field name; otherwise
// an unknown name throws. volBump matters for "spot_Volatility" alone.
double VanillaBarriers::DeltaPrice(const std::string& field, double x, bool scaled, double volBump) const {
    if (m_T == 0.0) return 0.0;
    VanillaBarriers copy(*this);
    if (field == "spot") {
        // Spot and forward move by the same absolute amount, so the gap between them is kept.
        copy.m_spot += x;
        copy.m_forward += x;
    } else if (field == "forward") {
        copy.m_forward += x;
    } else if (field == "volatility") {
        copy.m_volatility += x;
    } else if (field == "rd") {
        copy.m_rd += x;
    } else if (field == "rf") {
        copy.m_rf += x;
    } else if (field == "t") {
        copy.m_T += x;
        copy.m_Td += x;
    } else if (field == "spot_Volatility") {
        copy.m_spot += x;
        copy.m_forward += x;
        copy.m_volatility += volBump;
    } else {
        KEZ_FAIL_IN("kez::VanillaBarriers::DeltaPrice", "not supported fieldName!");
    }
    return copy.Price(scaled);
}

// Central difference of absolute prices. The absolute value removes the position sign that
// positionScale put in, and buySell restores the direction at the end; the notional is already
// inside the scaled prices.
double VanillaBarriers::Delta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double h = greeks::spotBump(m_spot, 1e-4);
    double delta = (std::fabs(DeltaPrice("spot", h, position)) - std::fabs(DeltaPrice("spot", -h, position))) / (2.0 * h);
    // Without ccy the premium is taken off in units of the spot: delta 0.5, price 2 and spot 100
    // give 0.5 - 0.02 = 0.48.
    if (!ccy) delta -= std::fabs(DeltaPrice("spot", 0.0, position)) / m_spot;
    return position ? delta * m_buySell : delta;
}

// Grows the spot delta at the foreign rate over T: delta 0.5, rf 0.02 and T 1 give 0.5101.
double VanillaBarriers::ForwardDelta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    return Delta(ccy, position) * std::exp(m_rf * m_T);
}

// Unlike the other greeks it works on unit prices, so the notional has to be multiplied in at the
// end along with buySell.
double VanillaBarriers::Gamma(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    double gamma;
    if (closedFormGreeks()) {
        std::shared_ptr<OptionBase> engine = makeClosedForm();
        gamma = engine->Gamma(ccy);
    } else {
        const double g = greeks::spotBump(m_spot, 1e-3);
        const double up = DeltaPrice("spot", g, false), mid = DeltaPrice("spot", 0.0, false),
                     down = DeltaPrice("spot", -g, false);
        // Second difference times spot / 100, the change in delta for a one percent spot move.
        // Prices 1.21, 1.00 and 0.81 with g 0.1 give 0.02 / 0.01 = 2, and at spot 100 the result
        // is again 2.
        gamma = (up - 2.0 * mid + down) / (g * g) / 100.0 * m_spot;
        if (ccy) gamma *= m_spot;
    }
    return position ? gamma * m_buySell * m_notional : gamma;
}

// Central difference divided by 100, so the figure is per volatility point of 0.01. Without ccy it
// is divided by the forward, where Volga, Rho, Phi, Theta and Vanna divide by the spot.
double VanillaBarriers::Vega(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double e = greeks::relativeBump(m_volatility, 0.01);
    double vega = (std::fabs(DeltaPrice("volatility", e, position)) -
                   std::fabs(DeltaPrice("volatility", -e, position))) / (2.0 * e) / 100.0;
    if (!ccy) vega /= m_forward;
    return position ? vega * m_buySell : vega;
}

// Second difference in volatility. The single division by 100 makes it the change in the raw, per
// 1.00, vega for one volatility point.
double VanillaBarriers::Volga(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double e = greeks::relativeBump(m_volatility, 0.01);
    double volga = (std::fabs(DeltaPrice("volatility", e, position)) -
                    2.0 * std::fabs(DeltaPrice("volatility", 0.0, position)) +
                    std::fabs(DeltaPrice("volatility", -e, position))) / (e * e) / 100.0;
    if (!ccy) volga /= m_spot;
    return position ? volga * m_buySell : volga;
}

// Per percentage point of the domestic rate, with the sign handled as in Delta.
double VanillaBarriers::Rho(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double e = greeks::relativeBump(m_rd, 0.01);
    double rho = (std::fabs(DeltaPrice("rd", e, position)) - std::fabs(DeltaPrice("rd", -e, position))) / (2.0 * e) /
                 100.0;
    if (!ccy) rho /= m_spot;
    return position ? rho * m_buySell : rho;
}

// The difference runs down minus up, so the plain figure is positive when the price falls as rf
// rises. The minus on buySell turns it back for a position: prices 2.01 and 1.99 with e 0.001 give
// 0.1 plain, and a bought position of notional 1 gives -0.1.
double VanillaBarriers::Phi(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double e = greeks::relativeBump(m_rf, 0.01);
    double phi = (std::fabs(DeltaPrice("rf", -e, position)) - std::fabs(DeltaPrice("rf", e, position))) / (2.0 * e) /
                 100.0;
    if (!ccy) phi /= m_spot;
    return position ? phi * -static_cast<double>(m_buySell) : phi;
}

// One-sided difference that is not divided by the shift, so it is the price change over that whole
// shift. The bump moves T and Td together.
double VanillaBarriers::Theta(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double s = greeks::thetaShift(m_T);
    double theta = std::fabs(DeltaPrice("t", s, position)) - std::fabs(DeltaPrice("t", 0.0, position));
    if (!ccy) theta /= m_spot;
    return position ? theta * m_buySell : theta;
}

// Cross difference over the four corners of a spot and volatility bump, divided by 4xv for the
// mixed derivative and by 100 for one volatility point. A price equal to spot times volatility
// would give 1 / 100 = 0.01.
double VanillaBarriers::Vanna(bool ccy, bool position) {
    if (m_T == 0.0) return 0.0;
    const double x = 1e-5, v = 1e-5;
    double vanna = (std::fabs(DeltaPrice("spot_Volatility", x, position, v)) -
                    std::fabs(DeltaPrice("spot_Volatility", x, position, -v)) -
                    std::fabs(DeltaPrice("spot_Volatility", -x, position, v)) +
                    std::fabs(DeltaPrice("spot_Volatility", -x, position, -v))) / (4.0 * x * v) / 100.0;
    if (!ccy) vanna /= m_spot;
    return position ? vanna * m_buySell : vanna;
}

// Profit of the position at each spot with time t left, measured against today's price. Spots come
// by value, so the caller's list is not changed, and the result is two parallel rows: the sorted
// spots and their values.
std::vector<std::vector<double>> VanillaBarriers::PayoffProfile(std::vector<double> spots, double t) {
    const Rounder rounder(Rounder::NEAREST, 4);
    const double K = m_strike;
    if (spots.empty()) {
        // The default range starts at K / 1.02 and takes 30 steps towards 1.02 K without reaching
        // it: K 100 gives 98.0392 up to 101.868.
        const double low = K * 0.9803921568627451;
        const double step = (1.02 * K - low) / 30.0;
        for (int i = 0; i < 30; ++i) spots.push_back(rounder.Round(low + i * step));
    }
    // The strike and the points just either side of the barrier are added so that the kink and the
    // jump show up. They go in unrounded, since four decimals would merge points 1e-8 apart, and
    // before the sort. The result is four points longer than the input.
    spots.push_back(K);
    spots.push_back(m_barrier);
    spots.push_back(m_barrier + 1e-8);
    spots.push_back(m_barrier - 1e-8);
    std::sort(spots.begin(), spots.end());
    const double reference = Price(true);
    std::vector<double> values;
    values.reserve(spots.size());
    for (double level : spots) {
        VanillaBarriers copy(*this);
        copy.m_T = t;
        copy.m_Td = t;
        copy.m_spot = level;
        // Both prices are negative for a bought position, so the subtraction gives payoff less
        // premium: -20,000 - (-50,000) = 30,000.
        values.push_back(rounder.Round(reference - copy.Price(true)));
    }
    return {spots, values};
}

// Converts the date to the time left until expiry and leaves the rest to PayoffProfile; an empty
// spot list selects its default range.
std::vector<std::vector<double>> VanillaBarriers::Payoff(const Date& date, const std::vector<double>& spots) {
    // A date past expiry values the profile at expiry rather than at a negative time.
    const Date from = m_expiryDate < date ? m_expiryDate : date;
    return PayoffProfile(spots, m_dayCounter.YearFraction(from, m_expiryDate));
}

} // namespace kez
