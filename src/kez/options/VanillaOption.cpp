/*
 * Turns several kinds of input (explicit numbers, FX surfaces, equity surfaces, bid/ask surfaces)
 * into one set of option terms, and prices a European or American vanilla option from it by a
 * numbered method. Each public constructor starts from the Raw form and goes through an init
 * function that stores the terms, derives the times, settles the rates, builds the closed-form
 * kernel m_bsVanilla and finally calls SetupPDE. That order matters, since every step reads fields
 * set by the one before. Pricing runs through unitPrice, which picks the engine from method and
 * exercise style, and then scaled, which applies the position. The grid result is cached in the
 * object, so pricing can change its state.
 */
#include "kez/options/VanillaOption.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/engines/American.hpp"
#include "kez/engines/European.hpp"
#include "kez/engines/FdmLogVanillaEngine.hpp"
#include "kez/engines/LeastSquaresVanilla.hpp"
#include "kez/engines/LongstaffSchwartz.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/math/AmericanQuadraticApproximation.hpp"
#include "kez/math/Payoffs.hpp"
#include "kez/math/VanillaBarriers.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"

namespace kez {

namespace {

constexpr const char* kVanillaCtor = "kez::VanillaOption::VanillaOption";
constexpr const char* kPrice = "kez::VanillaOption::Price";
// One day as a year fraction, 1/365. It is the limit below which initEquity leaves rates
// unconverted and SetupPDE stops trusting the grid for an early-exercise premium.
constexpr double kVanillaOneDay = 0.0027397260273972603;

// Treats NaN, zero and negative numbers as not supplied, so the -1 marker counts as missing too.
// It suits spots, forwards and volatilities, but not rates, where zero and negative values are
// meaningful.
bool missing(double x) { return std::isnan(x) || x <= 0.0; }

} // namespace

// ---- construction ---------------------------------------------------------------------------------

VanillaOption::VanillaOption(Raw)
    : m_volInput(kNaN), m_bsVanilla(BSVanilla::Unset{}) {}

VanillaOption::~VanillaOption() = default;

// Stores the dates and conventions, then the terms. The init functions call it first because the
// spot date and year fractions are computed from the members set here.
void VanillaOption::storeCommon(int callPut, const Date& referenceDate, const Date& expiryDate,
                                const Date& deliveryDate, const Date& premiumDate, double strike,
                                const Calendar& calendar, const DayCounter& dayCounter, int exerciseStyle, int method,
                                int buySell, double faceValue, int numPaths) {
    m_referenceDate = referenceDate;
    m_expiryDate = expiryDate;
    m_deliveryDate = deliveryDate;
    m_premiumDate = premiumDate;
    m_calendar = calendar;
    m_dayCounter = dayCounter;
    storeTerms(callPut, strike, exerciseStyle, method, buySell, faceValue, numPaths);
}

void VanillaOption::storeTerms(int callPut, double strike, int exerciseStyle, int method, int buySell,
                               double faceValue, int numPaths) {
    m_callPut = callPut;
    m_strike = strike;
    m_exerciseStyle = exerciseStyle;
    m_method = method;
    m_buySell = buySell;
    m_faceValue = faceValue;
    m_numPaths = numPaths;
    // A grid belongs to the terms it was rolled back with. Dropping it makes the next grid price
    // build a new one, since unitPrice only tests whether the pointer is set.
    m_pdeEngine.reset();
}

// Requires reference <= expiry <= delivery; equal dates pass, so an option expiring or settling on
// the same day can be built. The caller supplies the expiry message because the FX and equity
// forms word it differently.
void VanillaOption::checkDates(const char* expiryText) const {
    if (m_expiryDate < m_referenceDate) KEZ_FAIL_IN(kVanillaCtor, expiryText);
    if (m_deliveryDate < m_expiryDate) KEZ_FAIL_IN(kVanillaCtor, "Settlement date must on or after expiry date!");
}

// Stops exercise styles above 1 at construction. The form with given times does not come through
// here, so requireCodes tests the style again when a price is asked for.
void VanillaOption::checkStyle() const {
    if (m_exerciseStyle > 1) KEZ_FAIL_IN(kVanillaCtor, "unknown option type(expiry nature)!");
}

// Replaces simple money-market rates by continuously compounded ones with the same growth to
// expiry: exp(r T) = 1 + rate x days / basis. For a rate of 0.05 over 360 days on a 360 basis with
// T = 360/365, growth is 1.05 and the kernel rate is ln(1.05) / 0.9863 = 0.0495. m_timeToExpiry
// and the engine rates must be set beforehand.
void VanillaOption::convertRates(std::int32_t days, double quoteBasis, double baseBasis) {
    // No days (or no time) leaves nothing to convert over: the rates stay as they are rather than
    // becoming 0/0.
    if (days <= 0 || !(m_timeToExpiry > 0.0)) {
        m_kernelAccRate = m_engineAccRate;
        m_kernelUndRate = m_engineUndRate;
        return;
    }
    const double growthD = 1.0 + m_engineAccRate * days / quoteBasis;
    const double growthF = 1.0 + m_engineUndRate * days / baseBasis;
    // The logarithm below needs positive growth. A rate of -1.2 over a full basis year gives 1 -
    // 1.2 = -0.2 and is refused here instead of becoming NaN in the kernel.
    if (growthD <= 0.0 || growthF <= 0.0)
        KEZ_FAIL_IN(kVanillaCtor, "money-market rates ", m_engineAccRate, " / ", m_engineUndRate,
                    " have no continuously compounded equivalent over ", days, " days");
    m_kernelAccRate = std::log(growthD) / m_timeToExpiry;
    m_kernelUndRate = std::log(growthF) / m_timeToExpiry;
}

// Reads the stored spot and premium dates, so the init functions set m_spotDate before calling it.
double VanillaOption::TimeToDelivery() const { return timeToDeliveryFrom(m_referenceDate, m_spotDate, m_premiumDate); }

// The same measure seen from another reference date. The spot date is worked out again from the
// calendar because m_spotDate belongs to the stored reference date; the option itself is not
// changed.
double VanillaOption::TimeToDeliveryOn(const Date& referenceDate, const Date& premiumDate) const {
    return timeToDeliveryFrom(referenceDate, m_calendar.ValueDate(referenceDate, true), premiumDate);
}

// Chooses the date from which delivery is measured: the premium date if it lies after the
// reference date, otherwise the spot date if delivery is later than that, otherwise the reference
// date. With the premium on day 2 and delivery on day 32 the result covers 30 days. With no later
// premium, spot on day 2 and delivery on day 1, it covers the one day from the reference date.
double VanillaOption::timeToDeliveryFrom(const Date& reference, const Date& spot, const Date& premium) const {
    if (premium > reference) return m_dayCounter.YearFraction(premium, m_deliveryDate);
    if (m_deliveryDate > spot) return m_dayCounter.YearFraction(spot, m_deliveryDate);
    if (m_deliveryDate > reference) return m_dayCounter.YearFraction(reference, m_deliveryDate);
    return 0.0;
}

// Shared path of the dated FX constructors. The rate source decides which input is derived: 2
// implies the base-currency rate from the forward, 3 implies the quote-currency rate, and other
// values keep both rates as given.
void VanillaOption::initDatedFx(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                                const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                                const Date& premiumDate, double forward, const Calendar& calendar,
                                const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                                double faceValue, int numPaths, double timeToExpiryOverride, int rateSource,
                                const std::string& pair) {
    storeCommon(callPut, referenceDate, expiryDate, deliveryDate, premiumDate, strike, calendar, dayCounter,
                exerciseStyle, method, buySell, faceValue, numPaths);
    m_spot = spot;
    m_forward = forward;
    m_vol = vol;
    m_accRate = accRate;
    m_undRate = undRate;
    m_rateSource = rateSource;
    m_pair = pair;
    // -1 marks a forward that was not supplied. Rate source 1 insists on one, so the failure comes
    // before any date or curve work.
    if (forward == -1.0 && rateSource == 1) KEZ_FAIL_IN(kVanillaCtor, "No input forward!");
    checkDates("Expiry date must after reference datel!");
    const std::string base = MUtilsText::baseCurrency(pair);
    const std::string quote = MUtilsText::quoteCurrency(pair);
    const Currency baseCcy(base);
    const Currency quoteCcy(quote);
    m_spotDate = m_calendar.ValueDate(m_referenceDate, true);
    m_timeToExpiry = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    // A same-day expiry gives a year fraction of exactly 0. A European option may then take the
    // caller's remaining time, so an override of 0.001 becomes T while a negative one becomes 0.
    // American options stay at 0, and an override is ignored when the dates already give time.
    if (m_timeToExpiry == 0.0 && m_exerciseStyle == 0) m_timeToExpiry = std::max(0.0, timeToExpiryOverride);
    m_timeToDelivery = TimeToDelivery();
    // Three levels of rates are kept. m_accRate and m_undRate stay as supplied, the engine rates
    // may have one side replaced by an implied rate below, and the kernel rates are the continuous
    // form that the pricing engines use.
    m_engineAccRate = m_accRate;
    m_engineUndRate = m_undRate;
    // Forward points span the spot date to delivery, so a rate is implied only when expiry lies
    // after the spot date.
    if (m_spotDate < m_expiryDate && (rateSource == 2 || rateSource == 3)) {
        const double factor = forwardPointsFactor(baseCcy, quoteCcy);
        // Forward minus spot in quoted points. With a factor of 10000, a forward of 1.1050 on a
        // spot of 1.1000 gives 50 points.
        const double points = (m_forward - m_spot) * factor;
        const double days = static_cast<double>(m_deliveryDate - m_spotDate);
        if (rateSource == 2)
            m_engineUndRate =
                FXForwardPointsCurve::ImpliedBaseRate(baseCcy, quoteCcy, points, m_spot, m_accRate, days, days, factor);
        else
            m_engineAccRate =
                FXForwardPointsCurve::ImpliedTermRate(baseCcy, quoteCcy, points, m_spot, m_undRate, days, days, factor);
    }
    checkStyle();
    // Method 0 declares the rates to be continuous already. They go to the kernel untouched, and
    // the method becomes 1 so that later pricing sees an ordinary closed-form request.
    if (m_method == 0) {
        m_kernelAccRate = m_engineAccRate;
        m_kernelUndRate = m_engineUndRate;
        m_method = 1;
    } else {
        // Each currency is converted on its own day basis, so two equal quoted rates can give
        // different kernel rates.
        convertRates(m_expiryDate - m_referenceDate, Currency::DayBasis(quoteCcy), Currency::DayBasis(baseCcy));
    }
    // The kernel is anchored on the supplied forward only if it is positive, the rate source is
    // not 1 and expiry lies after the spot date. Otherwise the kernel gets the spot and the two
    // rates without a forward.
    if (m_forward > 0.0 && m_rateSource != 1 && m_spotDate < m_expiryDate)
        m_bsVanilla = BSVanilla(m_forward, m_callPut, m_strike, m_vol, m_timeToExpiry, m_timeToDelivery,
                                m_kernelAccRate, m_kernelUndRate, m_spot);
    else
        m_bsVanilla = BSVanilla(m_callPut, m_strike, m_vol, m_timeToExpiry, m_timeToDelivery, m_kernelAccRate,
                                m_kernelUndRate, m_spot);
    // Comes last because the grid needs the kernel, its rates and both times. With false it does
    // nothing unless the chosen method is 6 or 7.
    SetupPDE(false);
}

// Path for explicit inputs without a currency pair, also used by the bid/ask equity surface. No
// rate is implied from the forward here, and both rates are converted on the same Act/360 period.
// withForward tells whether the forward or the spot is the market input.
void VanillaOption::initCalendarForm(int callPut, const Date& referenceDate, double spot, double forward,
                                     const Date& expiryDate, const Date& deliveryDate, double strike, double accRate,
                                     double undRate, double vol, const Date& premiumDate, const Calendar& calendar,
                                     const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                                     double faceValue, int numPaths, double timeToExpiryOverride, bool withForward) {
    storeCommon(callPut, referenceDate, expiryDate, deliveryDate, premiumDate, strike, calendar, dayCounter,
                exerciseStyle, method, buySell, faceValue, numPaths);
    m_spot = spot;
    m_forward = forward;
    m_vol = vol;
    m_accRate = accRate;
    m_undRate = undRate;
    m_engineAccRate = accRate;
    m_engineUndRate = undRate;
    checkDates("Expiry date must after reference datel!");
    checkStyle();
    m_spotDate = m_calendar.ValueDate(m_referenceDate, true);
    m_timeToExpiry = m_dayCounter.YearFraction(m_referenceDate, m_expiryDate);
    // As in the FX form, the override fills in only for a European option whose year fraction is
    // exactly 0, and a negative one counts as 0.
    if (m_timeToExpiry == 0.0 && m_exerciseStyle == 0) m_timeToExpiry = std::max(0.0, timeToExpiryOverride);
    m_timeToDelivery = TimeToDelivery();
    if (m_method == 0) {
        m_kernelAccRate = accRate;
        m_kernelUndRate = undRate;
        m_method = 1;
    } else if (m_timeToExpiry > 0.0 && m_expiryDate > m_referenceDate) {
        // Growth is measured on Act/360 and then spread over the option's own T. A rate of 0.04
        // over 180 days grows by 1.02; with T = 180/365 the kernel rate is ln(1.02) / 0.4932 =
        // 0.0402.
        const double tau = DayCounter(DayCounter::Act360).YearFraction(m_referenceDate, m_expiryDate);
        const double gd = 1.0 + accRate * tau;
        const double gf = 1.0 + undRate * tau;
        if (gd <= 0.0 || gf <= 0.0)
            KEZ_FAIL_IN(kVanillaCtor, "money-market rates ", accRate, " / ", undRate,
                        " have no continuously compounded equivalent");
        m_kernelAccRate = std::log(gd) / m_timeToExpiry;
        m_kernelUndRate = std::log(gf) / m_timeToExpiry;
    } else {
        // Without time to expiry there is nothing to divide by, so the rates pass through
        // unconverted.
        m_kernelAccRate = accRate;
        m_kernelUndRate = undRate;
    }
    if (withForward) {
        // The forward is not the spot: every method (the trees, grids and simulations start from a
        // spot) prices on the spot the kernel's forward implies, F e^(-(rd - rf) Td).
        m_spot = m_forward * std::exp(-(m_kernelAccRate - m_kernelUndRate) * m_timeToDelivery);
        m_bsVanilla = BSVanilla(m_forward, m_callPut, m_strike, m_vol, m_timeToExpiry, m_timeToDelivery,
                                m_kernelAccRate, m_kernelUndRate, m_spot);
    } else
        m_bsVanilla = BSVanilla(m_callPut, m_strike, m_vol, m_timeToExpiry, m_timeToDelivery, m_kernelAccRate,
                                m_kernelUndRate, m_spot);
    SetupPDE(false);
}

// The rates are taken as continuous and go to the kernel unconverted, and no dates are checked.
// Method 0 is not rewritten to 1 here: unitPrice accepts it for a European option, while an
// American option with time left refuses it.
void VanillaOption::initTimesGiven(int callPut, double strike, double vol, double T, double Tdel, double accRate,
                                   double undRate, double spot, double forward, int exerciseStyle, int method,
                                   int buySell, double faceValue, int numPaths) {
    // Only ever run on a fresh object, whose dates, calendar and day counter are still the defaults
    // this form keeps (a risk run builds a dozen of these per position).
    storeTerms(callPut, strike, exerciseStyle, method, buySell, faceValue, numPaths);
    m_spot = spot;
    // The forward is kept twice: exactly as passed, and as m_forward with anything not above 0
    // turned into -1, so later tests for a positive forward have one marker to deal with.
    m_forwardInput = forward;
    m_forward = forward > 0.0 ? forward : -1.0;
    m_vol = vol;
    m_timeToExpiry = T;
    m_timeToDelivery = Tdel;
    m_accRate = m_engineAccRate = m_kernelAccRate = accRate;
    m_undRate = m_engineUndRate = m_kernelUndRate = undRate;
    // A positive forward takes precedence, and the kernel then receives -1 in place of the spot.
    // m_spot keeps the caller's value, which engineSpot still prefers for the trees, grids and
    // simulations when it is positive.
    if (forward > 0.0)
        m_bsVanilla = BSVanilla(forward, callPut, strike, vol, T, Tdel, accRate, undRate, -1.0);
    else
        m_bsVanilla = BSVanilla(callPut, strike, vol, T, Tdel, accRate, undRate, spot);
    SetupPDE(false);
}

// Path of the one-sided equity surface. The spot, forward, volatility and risk-free rate are read
// from it, while the dividend comes from the caller. The volatility is looked up at the expiry
// date, the forward and rate at the delivery date.
void VanillaOption::initEquity(const VolSurface& surface, const Date& referenceDate, const Date& expiryDate,
                               const Date& deliveryDate, double strike, int callPut, const Date& premiumDate,
                               int buySell, double faceValue, double dividend, int exerciseStyle, int method) {
    // The calendar comes from the surface and must be stored before the spot date is computed. The
    // path count is fixed at 10000 because these constructors take none.
    storeCommon(callPut, referenceDate, expiryDate, deliveryDate, premiumDate, strike, surface.GetCalendar(),
                DayCounter(), exerciseStyle, method, buySell, faceValue, 10000);
    checkDates("Expiry date must after reference date!");
    m_spot = surface.GetSpot();
    m_forward = surface.GetForward(deliveryDate, true);
    m_vol = surface.GetVolatility(strike, expiryDate);
    m_accRate = surface.GetRiskFreeRate(deliveryDate, true);
    m_undRate = dividend;
    m_engineAccRate = m_accRate;
    m_engineUndRate = m_undRate;
    m_volSurface = boost::make_shared<VolSurface>(surface);
    m_spotDate = m_calendar.ValueDate(m_referenceDate, true);
    const DayCounter act365(DayCounter::Act365Fixed);
    // Expiry time is on Act/365 Fixed whatever the stored day counter is; TimeToDelivery below
    // goes through the stored one.
    m_timeToExpiry = act365.YearFraction(m_referenceDate, m_expiryDate);
    m_timeToDelivery = TimeToDelivery();
    // The conversion divides by T, so an expiry one day away or less keeps the quoted rates as
    // they are.
    if (m_timeToExpiry > kVanillaOneDay) {
        // Growth accrues from the spot date to delivery but is spread over the time to expiry,
        // because the kernel applies its rates with that T. A rate of 0.05 with both periods at
        // one year gives ln(1.05) = 0.0488.
        const double tau = act365.YearFraction(m_spotDate, m_deliveryDate);
        const double gd = 1.0 + m_accRate * tau;
        const double gf = 1.0 + m_undRate * tau;
        if (gd <= 0.0 || gf <= 0.0)
            KEZ_FAIL_IN(kVanillaCtor, "rates ", m_accRate, " / ", m_undRate, " have no continuously compounded equivalent");
        m_kernelAccRate = std::log(gd) / m_timeToExpiry;
        m_kernelUndRate = std::log(gf) / m_timeToExpiry;
    } else {
        m_kernelAccRate = m_accRate;
        m_kernelUndRate = m_undRate;
    }
    m_bsVanilla = BSVanilla(m_forward, m_callPut, m_strike, m_vol, m_timeToExpiry, m_timeToDelivery, m_kernelAccRate,
                            m_kernelUndRate, m_spot);
    SetupPDE(false);
}

// FX surface.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, double strike, const FXVolSurface& surface,
                             const Date& premiumDate, int buySell, double spot, double forward, double vol,
                             double /*accRate*/, double /*undRate*/, double /*ignored*/, const Calendar& calendar,
                             const DayCounter& dayCounter, int exerciseStyle, int method, double faceValue,
                             int numPaths)
    : VanillaOption(Raw{}) {
    // Positive caller values win over the surface, field by field. The two rate arguments are
    // unnamed and have no effect: rates come from the surface in every case.
    if (missing(spot)) spot = surface.m_spot;
    if (missing(forward)) forward = surface.GetForward(deliveryDate, true, false);
    // Keeps the volatility as the caller passed it, before any fallback, so m_volInput can tell a
    // supplied volatility from one read off the surface.
    const double volInput = vol;
    if (missing(vol)) vol = surface.GetVolatility(strike, expiryDate, 0.0);
    double rd, rf;
    // The two grid methods take the surface's curve rates; the other methods take its domestic and
    // foreign rates.
    if (method == 6 || method == 7) {
        rd = surface.GetCurveDomesticRate(deliveryDate, true);
        rf = surface.GetCurveForeignRate(deliveryDate, true);
    } else {
        rd = surface.GetDomesticRate(deliveryDate, true, false);
        rf = surface.GetForeignRate(deliveryDate, true, false);
    }
    auto copy = boost::make_shared<FXVolSurface>(surface);
    // The surface's own m_calculatedTarget serves as the rate source, so it decides whether
    // initDatedFx implies one of the rates. No time override is passed, which leaves a same-day
    // expiry at T = 0.
    initDatedFx(callPut, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, vol, premiumDate, forward,
                calendar, dayCounter, exerciseStyle, method, buySell, faceValue, numPaths, 0.0,
                surface.m_calculatedTarget, surface.m_pair);
    // Set after the init call, which stores only the resolved volatility.
    m_volInput = volInput;
    m_fxVolSurface = copy;
}

// Bid/ask FX surface.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, double strike, const FXVolSurface2& surface, int quoteSide,
                             int buySell, const Date& premiumDate, double timeToExpiryOverride, double spot,
                             double forward, double vol, double accRate, double undRate, int exerciseStyle,
                             int method, double faceValue, int numPaths)
    : VanillaOption(Raw{}) {
    // Picks the bid or ask side of each input once from the trade direction and option type.
    // Values given by the caller then replace single entries.
    const VanillaSurfaceData data = getVolSurfaceData(surface, quoteSide, buySell, callPut, strike, expiryDate);
    // Only NaN or 0 is replaced here, so a spot of -1, which spotOrForward reads as no spot,
    // passes through and engineSpot falls back to the forward.
    if (std::isnan(spot) || spot == 0.0) spot = data.spot;
    if (missing(forward)) forward = data.forward;
    const double volInput = vol;
    if (missing(vol)) vol = data.vol;
    // Only NaN means not supplied for a rate; 0 and negative rates are kept as real inputs.
    if (std::isnan(accRate)) accRate = data.accRate;
    if (std::isnan(undRate)) undRate = data.undRate;
    Date premium = premiumDate;
    // A null premium date becomes the value date of the reference date, so that the time to
    // delivery starts there when that date is later than the reference date.
    if (premium == Date()) premium = surface.GetCalendar().ValueDate(referenceDate, true);
    auto copy = boost::make_shared<FXVolSurface2>(surface);
    initDatedFx(callPut, referenceDate, spot, expiryDate, deliveryDate, strike, accRate, undRate, vol, premium,
                forward, surface.GetCalendar(), DayCounter(DayCounter::Act365Fixed), exerciseStyle, method, buySell,
                faceValue, numPaths, timeToExpiryOverride, surface.m_calculatedTarget, surface.m_pair);
    m_volInput = volInput;
    m_fxVolSurface2 = copy;
    m_quoteSide = quoteSide;
}

// Equity surface with dividend.
VanillaOption::VanillaOption(double strike, const VolSurface& surface, const Date& referenceDate,
                             const Date& expiryDate, const Date& deliveryDate, int callPut, const Date& premiumDate,
                             int buySell, double faceValue, double dividend, int exerciseStyle, int method)
    : VanillaOption(Raw{}) {
    // A surface without expiries has no volatility to read, so it is refused before initEquity
    // queries it.
    if (surface.ExpiryTimes().empty()) KEZ_FAIL_IN(kVanillaCtor, "VolSurface is Null!");
    // NaN asks for the surface's dividend; an explicit 0 is kept as no dividend.
    if (std::isnan(dividend)) dividend = surface.GetDividend();
    initEquity(surface, referenceDate, expiryDate, deliveryDate, strike, callPut, premiumDate, buySell, faceValue,
               dividend, exerciseStyle, method);
}

// Equity surface.
VanillaOption::VanillaOption(const VolSurface& surface, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, double strike, int callPut, const Date& premiumDate,
                             int buySell, double faceValue, int exerciseStyle, int method)
    : VanillaOption(Raw{}) {
    // Passes a dividend of 0. The surface's own dividend is used only by the constructor with a
    // dividend argument, when that is NaN.
    initEquity(surface, referenceDate, expiryDate, deliveryDate, strike, callPut, premiumDate, buySell, faceValue,
               0.0, exerciseStyle, method);
}

// Bid/ask equity surface.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, double strike, const VolSurface2& surface,
                             const Date& premiumDate, int exerciseStyle, int method, int quoteSide, int buySell,
                             double faceValue, int numPaths, double timeToExpiryOverride)
    : VanillaOption(Raw{}) {
    const VanillaSurfaceData data = getVolSurfaceData(surface, quoteSide, buySell, callPut, strike, expiryDate);
    double forward = data.forward;
    // A positive spot is the market input and the forward is marked absent with -1, so the kernel
    // derives its own from the spot and rates.
    if (data.spot > 0.0) {
        initCalendarForm(callPut, referenceDate, data.spot, -1.0, expiryDate, deliveryDate, strike, data.accRate,
                         data.undRate, data.vol, premiumDate, surface.GetCalendar(), surface.GetDayCounter(),
                         exerciseStyle, method, buySell, faceValue, numPaths, timeToExpiryOverride, false);
    } else {
        if (forward == 0.0) {
            const double T = surface.GetDayCounter().YearFraction(referenceDate, expiryDate);
            forward = data.spot * std::exp((data.accRate - data.undRate) * T);
        }
        // The forward fills the spot argument as well. That is only a placeholder, because with
        // the last argument true initCalendarForm overwrites m_spot with the spot implied by the
        // forward.
        initCalendarForm(callPut, referenceDate, forward, forward, expiryDate, deliveryDate, strike, data.accRate,
                         data.undRate, data.vol, premiumDate, surface.GetCalendar(), surface.GetDayCounter(),
                         exerciseStyle, method, buySell, faceValue, numPaths, timeToExpiryOverride, true);
    }
    m_quoteSide = quoteSide;
}

// Explicit with forward and pair.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                             const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                             const Date& premiumDate, double forward, const Calendar& calendar,
                             const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                             double faceValue, int numPaths, double timeToExpiryOverride, int rateSource,
                             const std::string& pair)
    : VanillaOption(Raw{}) {
    initDatedFx(callPut, referenceDate, spot, expiryDate, deliveryDate, strike, accRate, undRate, vol, premiumDate,
                forward, calendar, dayCounter, exerciseStyle, method, buySell, faceValue, numPaths,
                timeToExpiryOverride, rateSource, pair);
}

// Explicit with calendar.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                             const Date& premiumDate, double forward, const Calendar& calendar,
                             const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                             double faceValue, int numPaths, double timeToExpiryOverride)
    : VanillaOption(Raw{}) {
    // There is no spot argument in this form, so the forward is passed in both places and
    // initCalendarForm replaces the spot by the implied one once the kernel rates are known.
    initCalendarForm(callPut, referenceDate, forward, forward, expiryDate, deliveryDate, strike, accRate, undRate,
                     vol, premiumDate, calendar, dayCounter, exerciseStyle, method, buySell, faceValue, numPaths,
                     timeToExpiryOverride, true);
}

// Explicit with calendar, no forward.
VanillaOption::VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                             const Date& deliveryDate, double strike, double accRate, double undRate, double vol,
                             const Date& premiumDate, const Calendar& calendar, const DayCounter& dayCounter,
                             int exerciseStyle, int method, int buySell, double faceValue, int numPaths,
                             double timeToExpiryOverride)
    : VanillaOption(Raw{}) {
    // -1 marks the forward as absent, so the kernel is built on the spot and normalisingForward
    // answers with the kernel's forward.
    initCalendarForm(callPut, referenceDate, spot, -1.0, expiryDate, deliveryDate, strike, accRate, undRate, vol,
                     premiumDate, calendar, dayCounter, exerciseStyle, method, buySell, faceValue, numPaths,
                     timeToExpiryOverride, false);
}

// Times given, with forward.
VanillaOption::VanillaOption(int callPut, double strike, double vol, double timeToExpiry, double timeToDelivery,
                             double accRate, double undRate, double spot, double forward, int exerciseStyle,
                             int method, int buySell, double faceValue, int numPaths)
    : VanillaOption(Raw{}) {
    initTimesGiven(callPut, strike, vol, timeToExpiry, timeToDelivery, accRate, undRate, spot, forward,
                   exerciseStyle, method, buySell, faceValue, numPaths);
}

// Times given, no forward.
VanillaOption::VanillaOption(int callPut, double strike, double vol, double timeToExpiry, double timeToDelivery,
                             double accRate, double undRate, double spot, int exerciseStyle, int method,
                             int buySell, double faceValue, int numPaths)
    : VanillaOption(Raw{}) {
    // Same path as the form with a forward; -1 sends initTimesGiven to the branch that builds the
    // kernel on the spot.
    initTimesGiven(callPut, strike, vol, timeToExpiry, timeToDelivery, accRate, undRate, spot, -1.0, exerciseStyle,
                   method, buySell, faceValue, numPaths);
}

// Chooses bid or ask for every input from three codes, and refuses other codes because the
// comparisons below would silently put them on some side. The date passed in is used for all the
// dated lookups.
VanillaSurfaceData VanillaOption::getVolSurfaceData(const FXVolSurface2& surface, int side, int buySell,
                                                    int callPut, double strike, const Date& date) {
    if ((side != 1 && side != -1) || (buySell != 1 && buySell != -1) || (callPut != 0 && callPut != 1))
        KEZ_FAIL_IN("kez::VanillaOption::getVolSurfaceData", "unknow side");
    // The product of quote side and direction gives the row. With side -1 and buySell +1 the
    // product is -1, the ask row: a call then reads spot, forward and domestic rate at ASK,
    // volatility at ASK and the foreign rate at BID. A put on the same row reads spot at BID and
    // the foreign rate at ASK, since it gains when the spot falls, while its volatility stays at
    // ASK.
    const bool bidRow = side * buySell == 1;
    const bool call = callPut == 0;
    // Rows of the quote-side table: spot/forward/points, volatility, domestic rate, foreign rate.
    const char* spotSide = bidRow == call ? "BID" : "ASK";
    const char* volSide = bidRow ? "BID" : "ASK";
    const char* foreignSide = bidRow == call ? "ASK" : "BID";
    VanillaSurfaceData d;
    d.spot = surface.GetSpot(spotSide);
    d.forward = surface.GetForward(date, false, spotSide, false);
    d.forwardPoints = surface.GetForwardPoint(date, false, spotSide, false);
    d.vol = surface.GetVolatility(strike, date, volSide, 0.0);
    d.accRate = surface.GetDomesticRate(date, false, spotSide, false);
    d.undRate = surface.GetForeignRate(date, false, foreignSide, false);
    return d;
}

// Equity counterpart with the same side logic: spot, forward and risk-free rate follow the option
// type, volatility follows the row only.
VanillaSurfaceData VanillaOption::getVolSurfaceData(const VolSurface2& surface, int side, int buySell, int callPut,
                                                    double strike, const Date& date) {
    if ((side != 1 && side != -1) || (buySell != 1 && buySell != -1) || (callPut != 0 && callPut != 1))
        KEZ_FAIL_IN("kez::VanillaOption::getVolSurfaceData", "unknow side");
    const bool bidRow = side * buySell == 1;
    const bool call = callPut == 0;
    const char* spotSide = bidRow == call ? "BID" : "ASK";
    const char* volSide = bidRow ? "BID" : "ASK";
    VanillaSurfaceData d;
    d.spot = surface.GetSpot(spotSide);
    d.forward = surface.GetForward(date, false, spotSide);
    // This surface supplies no forward points; NaN keeps the field from being read as zero points.
    d.forwardPoints = kNaN;
    d.vol = surface.GetVolatility(strike, date, volSide, 2, 0.0);
    d.accRate = surface.GetRiskFreeRate(date, false, spotSide);
    // The dividend has no bid and ask, so calls and puts on either side share one value.
    d.undRate = surface.GetDividend();
    return d;
}

// Fills m_pdePrice (the plain grid value) and m_pdeAmericanPrice (the value after the
// early-exercise checks) together with the flags on how the American value was reached. It runs
// for methods 6 and 7, or for any method when forced, which is how unitPrice builds a grid on
// demand. Where no grid can be built the engine pointer is null or left alone and the prices are
// set directly.
void VanillaOption::SetupPDE(bool force) {
    if (!(m_method == 6 || m_method == 7 || force)) return;
    const double S = engineSpot();
    // Written as a negation so that a NaN time also lands here instead of reaching the grid.
    if (!(m_timeToExpiry >= 1e-10)) {
        // No time left (or none known): there is no grid to roll back, and the value is the
        // kernel's expiry value.
        m_pdePrice = m_pdeAmericanPrice = m_bsVanilla.Price();
        m_americanAsEuropean = m_exerciseStyle != 0;
        return;
    }
    // The European kernel value is the yardstick below: an American grid value not above it
    // carries no early-exercise premium.
    const double e = m_bsVanilla.Price();
    if (!(S > 0.0) || !std::isfinite(S) || !(m_strike > 0.0) || !std::isfinite(m_strike)) {
        // No grid in the log of the spot: a spot of 0 stays there (a put is worth its discounted
        // strike, exercised at once when that is more); anything else has no value.
        m_pdeEngine.reset();
        // At a spot of 0 the call payoff is 0 and the put payoff is the full strike. For an
        // American put with strike 100 and a kernel value of 95, the result is 100.
        const double exercise = m_callPut != 0 ? PutPayoff(S, m_strike) : CallPayoff(S, m_strike);
        m_pdePrice = S == 0.0 && m_strike >= 0.0 && std::isfinite(m_strike)
                         ? (m_exerciseStyle != 0 ? std::max(e, exercise) : e)
                         : kNaN;
        m_pdeAmericanPrice = m_pdePrice;
        m_americanAsEuropean = m_exerciseStyle != 0;
        return;
    }
    // The grid in the log of the spot follows the spot's distribution and the strike whatever their
    // distance (a grid uniform in the spot left a far spot in its first cell).
    auto engine = boost::make_shared<FdmLogVanillaEngine>(m_strike, m_kernelAccRate, m_kernelUndRate, m_vol,
                                                          m_timeToExpiry, m_callPut != 0 ? 1 : 0,
                                                          m_exerciseStyle != 0 ? 1 : 0, S);
    // The values at the reference date exist only after the roll back, so ValueAt must follow it.
    engine->RollBack();
    m_pdeEngine = engine;
    m_pdePrice = engine->ValueAt(S);
    // A European option has no early exercise, so both stored prices agree and the exercise flags
    // are left alone.
    if (m_exerciseStyle == 0) {
        m_pdeAmericanPrice = m_pdePrice;
        return;
    }
    m_americanAsEuropean = false;
    m_exercisedAtOnce = false;
    // A critical spot far from the strike (beyond strike / 1.75 for a put, 1.75 strike for a call)
    // is where long-dated, volatile options exercise: it is no reason to drop the early-exercise
    // premium that the grid found. Only a grid value that does not exceed the European one is.
    if (m_timeToExpiry <= kVanillaOneDay || e >= m_pdePrice) {
        // The grid found no usable premium, so the American value falls back to the European one,
        // floored at immediate exercise. m_pdePrice keeps the raw grid value.
        m_americanAsEuropean = true;
        // Never below the immediate exercise: a deep put at a positive rate is worth its intrinsic
        // value, more than the European one, on its last day too.
        const double exercise = m_callPut != 0 ? PutPayoff(S, m_strike) : CallPayoff(S, m_strike);
        // NaN is tested first because std::max would return e or the payoff depending on argument
        // order. For a put with strike 100, spot 50 and a European value of 49.9, the price is 50
        // and m_exercisedAtOnce becomes true.
        m_pdeAmericanPrice = std::isnan(e) ? e : std::max(e, exercise);
        m_exercisedAtOnce = !std::isnan(e) && exercise > e;
    } else {
        m_pdeAmericanPrice = m_pdePrice;
    }
}

// ---- pricing ----------------------------------------------------------------------------------------

double VanillaOption::spotOrForward() const { return m_spot == -1.0 ? m_forward : m_spot; }

// The stored forward when positive, otherwise the one the kernel derived from the spot and rates.
double VanillaOption::normalisingForward() const { return m_forward > 0.0 ? m_forward : m_bsVanilla.Forward(); }

// The starting spot for trees, grids and simulations. A positive spot is used directly; without
// one, a positive forward is carried back over the time to delivery. A forward of 1.10 with rd -
// rf = 0.02 and Tdel = 0.5 gives 1.10 x exp(-0.01) = 1.0891. With neither, the stored spot is
// returned and callers must cope with a value that is not positive.
double VanillaOption::engineSpot() const {
    if (m_spot > 0.0 || !(m_forward > 0.0)) return m_spot;
    return m_forward * std::exp(-(m_kernelAccRate - m_kernelUndRate) * m_timeToDelivery);
}

// Runs at the start of each pricing because construction does not check the call/put code and not
// every form checks the exercise style. The branches in unitPrice rely on both being 0 or 1.
void VanillaOption::requireCodes() const {
    if (m_callPut != 0 && m_callPut != 1) KEZ_FAIL_IN(kPrice, "unsupported call/put type ", m_callPut);
    if (m_exerciseStyle == 2) KEZ_FAIL_IN(kPrice, "Not support BERMUDAN!");
    if (m_exerciseStyle != 0 && m_exerciseStyle != 1)
        KEZ_FAIL_IN(kPrice, "unsupported exercise style ", m_exerciseStyle);
}

double VanillaOption::scaled(double unit, bool scale) const {
    // A NaN face value is no position: NaN, not the unit price a negative one stands for.
    if (scale && std::isnan(m_faceValue)) return std::numeric_limits<double>::quiet_NaN();
    // The cash-flow view: a bought option (+1) with a unit price of 0.02 on a face value of
    // 1,000,000 gives -20,000, and a sold one (-1) gives +20,000. A negative face value falls
    // through to the unit price.
    if (scale && m_faceValue >= 0.0 && m_buySell >= -2) return m_buySell * (-unit * m_faceValue);
    return unit;
}

// The method applies to this call only and m_method stays as it is. The call is not const because
// a grid method may build and keep its grid.
double VanillaOption::Price(int method, bool scale) { return scaled(unitPrice(method), scale); }

namespace {

// Simulations whose size would exhaust the machine's memory or time are refused up front: at most
// 1e8 paths, 1e10 path steps, and 2e8 stored levels for the least-squares regressions.
void checkSimulation(int method, int paths, double steps, bool stored) {
    // Multiplied as doubles, since the product of paths and steps can exceed an int. At least one
    // step is counted, so an expiry within a day still costs one step per path.
    const double work = static_cast<double>(paths) * std::max(steps, 1.0);
    if (paths < 1 || paths > 100000000)
        KEZ_FAIL_IN(kPrice, "pricing method ", method, " needs a path count from 1 to 100000000, not ", paths);
    // The negated test also refuses a NaN amount of work. 1,000,000 paths of 365 steps make
    // 3.65e8, which passes the 1e10 limit but not the 2e8 limit for stored levels.
    if (!(work <= (stored ? 2e8 : 1e10))) {
        const double shown = std::max(steps, 1.0);
        // The step count is printed as an integer only where it fits a long long; converting a
        // larger double would be undefined, so the second message gives the years instead.
        if (shown < 9e18)
            KEZ_FAIL_IN(kPrice, "pricing method ", method, ": ", paths, " paths of ", static_cast<long long>(shown),
                        " steps are more than one pricing can simulate");
        KEZ_FAIL_IN(kPrice, "pricing method ", method, ": the time to expiry ", steps / 365.0,
                    " years is more than one pricing can simulate");
    }
}

// The 100-step tree's up probability (exp((rd - rf) dt) - down) / (up - down) leaves [0, 1] where the
// drift over a step exceeds the volatility's move (low volatility, long expiry, rates far apart):
// the lattice then weights its nodes by negative numbers and answers anything, so it is refused.
void checkTreeProbability(double p, double rd, double rf, double sigma, double T) {
    // The negated range test refuses a NaN probability as well.
    if (!(p >= 0.0 && p <= 1.0))
        KEZ_FAIL_IN(kPrice, "the 100-step tree has no probability in [0, 1] (", p, ") for volatility ", sigma,
                    ", rates ", rd, " / ", rf, " and ", T, " years to expiry");
}

} // namespace

// Gives the price per unit before any position is applied. The early exits come first, from expiry
// day through NaN times to no time left, so the engines below see a T of at least 1e-10. After
// that, European and American options have separate method tables, and the same number can mean
// different engines.
double VanillaOption::unitPrice(int method) {
    requireCodes();
    const double e = m_bsVanilla.Price();
    const double S = engineSpot();
    const bool call = m_callPut == 0;
    // On or after the expiry day the value is the payoff. Methods 1 and 2 go on, because a
    // European option may carry a remaining time from the override. Options built from given times
    // have null dates and skip this test.
    if (m_expiryDate != Date() && m_referenceDate != Date() && m_expiryDate - m_referenceDate < 1 && method != 1 &&
        method != 2)
        return call ? CallPayoff(S, m_strike) : PutPayoff(S, m_strike);
    const double rd = m_kernelAccRate;
    const double rf = m_kernelUndRate;
    const double T = m_timeToExpiry;
    // Methods that discount over T rather than Tdel still answer NaN for a NaN delivery time.
    if (std::isnan(T) || std::isnan(m_timeToDelivery)) return kNaN;
    // No time left: every method's value is the payoff (the lattices and grids have no step).
    if (T < 1e-10) return call ? CallPayoff(S, m_strike) : PutPayoff(S, m_strike);
    // For a European option, 0 and 1 both return the kernel value computed above.
    if (m_exerciseStyle == 0) {
        switch (method) {
        case 0:
        case 1:
            return e;
        case 2:
        case 5:
            KEZ_FAIL_IN(kPrice, "not support Trinominal or BAW!");
        case 4:
            if (call) {
                const EuropeanCall tree(rd, m_strike, T, m_vol, S, rf, 100);
                // The lattice is checked after it is built but before it is priced, since its
                // probability is only known once the tree has its step size.
                checkTreeProbability(tree.Lattice().p, rd, rf, m_vol, T);
                return tree.PriceEuropeanOptionWithBinomialTree();
            } else {
                const EuropeanPut tree(rd, m_strike, T, m_vol, S, rf, 100);
                checkTreeProbability(tree.Lattice().p, rd, rf, m_vol, T);
                return tree.PriceEuropeanOptionWithBinomialTree();
            }
        case 6:
        case 7:
            // A grid is built only if none is cached, so repeated grid prices reuse the first roll
            // back.
            if (!m_pdeEngine) SetupPDE(true);
            return m_pdePrice;
        case 10:
            // Work is counted with one step per whole day: T = 0.5 gives floor(182.5) = 182 steps
            // for each path.
            checkSimulation(method, m_numPaths, std::floor(365.0 * T), false);
            if (call) return EuropeanCall(rd, m_strike, T, m_vol, S, rf, 100).PriceEuropeanOptionWithMonteCarlo(m_numPaths, -1);
            return EuropeanPut(rd, m_strike, T, m_vol, S, rf, 100).PriceEuropeanOptionWithMonteCarlo(m_numPaths, -1);
        default:
            KEZ_FAIL_IN(kPrice, "unsupported pricing method ", method);
        }
    }
    // An American option is worth at least its immediate exercise: the approximations below answer
    // less where their early-exercise premium has no form (a put at a rate not above 0 on an asset
    // drifting up, a call at a negative rate on an asset without yield).
    const double intrinsic = call ? CallPayoff(S, m_strike) : PutPayoff(S, m_strike);
    switch (method) {
    case 1:
    case 2: {
        // The approximation takes the cost of carry rd - rf, not the foreign rate itself, and uses
        // both the time to expiry and the time to delivery.
        const double baw = call ? dAmericanCall(S, m_strike, rd, rd - rf, m_vol, T, m_timeToDelivery)
                                : dAmericanPut(S, m_strike, rd, rd - rf, m_vol, T, m_timeToDelivery);
        // NaN has to be caught before the maximum, whose comparisons are false for NaN and could
        // hide it behind a normal number.
        if (std::isnan(baw) || std::isnan(e) || std::isnan(intrinsic)) return kNaN;
        return std::max({baw, std::fabs(e), intrinsic});
    }
    case 3: {
        // Priced on a strike of 100 and scaled back (the value is homogeneous in spot and strike):
        // the critical-price search works to absolute tolerances that suit strikes near 100 only.
        const double unit = m_strike / 100.0;
        const double ju =
            unit * AmericanQuadraticApproximation(S / unit, 100.0, rd, rf, m_vol, T, call ? 1 : -1, 5000, 1e-5, 0.01);
        if (std::isnan(ju) || std::isnan(intrinsic)) return kNaN;
        return std::max(ju, intrinsic);
    }
    case 4:
        if (call) {
            const AmericanCall tree(rd, m_strike, T, m_vol, S, rf, 100);
            checkTreeProbability(tree.Lattice().p, rd, rf, m_vol, T);
            return tree.PriceAmericanOptionWithBinomialTree();
        } else {
            const AmericanPut tree(rd, m_strike, T, m_vol, S, rf, 100);
            checkTreeProbability(tree.Lattice().p, rd, rf, m_vol, T);
            return tree.PriceAmericanOptionWithBinomialTree();
        }
    case 5:
        KEZ_FAIL_IN(kPrice, call ? "not support Trinominal!" : "not support Trinominal or BAW!");
    case 6:
        // Method 6 returns the raw grid value; method 7 below returns the one SetupPDE has floored
        // and compared with the European price.
        if (!m_pdeEngine) SetupPDE(true);
        return m_pdePrice;
    case 7:
        if (!m_pdeEngine) SetupPDE(true);
        return m_pdeAmericanPrice;
    case 10:
    case 12:
        // This check must come first: it caps the path count at 1e8, which keeps the integer
        // product in the next check from overflowing.
        checkSimulation(method, m_numPaths, std::floor(365.0 * T), false);
        // The regression's stored paths are counted in blocks of 1024 per thousand, with a minimum
        // of 5000: 10,000 paths count as 10,240 and 500 paths as 5,120. With 365 steps, 10,240
        // paths store about 3.7 million levels, well below the limit.
        checkSimulation(method, (std::max(m_numPaths, 5000) / 1000) * 1024, std::floor(365.0 * T), true);
        return PriceAmericanLSMC(-1, m_numPaths, !call, m_strike, T, S, rd, rd - rf, m_vol, false);
    case 13:
        // The negated test refuses a NaN volatility along with zero and negative ones.
        if (!(m_vol > 0.0)) KEZ_FAIL_IN(kPrice, "No vol/localVol input for LSMC!");
        // This simulation always uses 500 steps whatever the expiry, so the 2e8 limit allows at
        // most 400,000 paths.
        checkSimulation(method, m_numPaths, 500.0, true);
        return LsmcAmericanConstantVol(S, m_strike, rd, rf, m_vol, T, 500, m_numPaths, call ? "call" : "put");
    default:
        KEZ_FAIL_IN(kPrice, "unsupported pricing method ", method);
    }
}

// Reverses the sign of the price and compounds it to delivery at m_accRate, the rate as supplied
// and not the kernel rate. A scaled price of -20,000 with a rate of 0.04 and Tdel = 0.5 gives
// 20,000 / exp(-0.02) = 20,404.
double VanillaOption::MarketValue(bool scale) {
    return -Price(m_method, scale) / std::exp(-m_accRate * m_timeToDelivery);
}

} // namespace kez
