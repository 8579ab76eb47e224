/*
 * Values European options on a swap with the Black-76 formula: the forward swap rate and the
 * strike go through the formula and the result is multiplied by the fixed leg's annuity. Forms
 * that take curves return a price per unit of notional, and the forms without arguments run on the
 * kept curves and scale by the notional. The surface forms switch a flag on, store a smile
 * volatility in the object and then call the plain forms, which read whichever volatility is
 * active. That makes pricing a mutating operation: the flag, the stored volatility and the swap's
 * computed rates are shared state, so one object must not be priced from two threads at once. Risk
 * figures are finite differences of these same prices.
 */
#include "kez/rateoptions/Swaption.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/curves/PV01Set.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

const char* const kNoVolatility = "no volatility provided";

// Sets a flag for the length of a scope, and clears it on every way out.
class FlagScope {
public:
    // The destructor clears the flag rather than restoring its earlier value. Where two scopes on
    // one flag are nested, the end of the inner one therefore switches the flag off for the outer
    // one too.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope. Here it is a member of the swaption
    // being priced.
    bool& m_flag;
};

// Restores a value when the scope ends, so that shifted volatilities come back exactly.
class RestoreScope {
public:
    // Saves the value on construction, so the scope must be opened before the first shift. Undoing
    // a shift by subtraction could leave a rounding residue, and an exception from a price would
    // skip it altogether.
    explicit RestoreScope(double& value) : m_value(value), m_saved(value) {}
    ~RestoreScope() { m_value = m_saved; }
    RestoreScope(const RestoreScope&) = delete;
    RestoreScope& operator=(const RestoreScope&) = delete;

private:
    double& m_value;
    double m_saved;
};

// A curve without dates stands for "not given" in the constructor below, which then keeps the
// swap's own curve.
bool hasPillars(const YieldCurve& curve) { return !curve.m_dates.empty(); }

} // namespace

// --- Surfaces ----------------------------------------------------------------------------------------

SwaptionVolSurface::~SwaptionVolSurface() = default;

// The cube is shared, not copied. It is checked once here, and GetSmileVolatility relies on that
// when it dereferences the pointer.
SwaptionCubeVolSurface::SwaptionCubeVolSurface(const std::string& name, boost::shared_ptr<const SwaptionCube> cube,
                                               double scale)
    : m_name(name), m_cube(std::move(cube)), m_scale(scale) {
    if (!m_cube) KEZ_FAIL("A cube surface needs a cube");
}

// Answers for one surface name only. The output vector and the unnamed arguments, among them the
// interpolation, are ignored: the cube alone decides the volatility.
double SwaptionCubeVolSurface::GetSmileVolatility(const std::string& surfaceName, const std::string& swapTenor,
                                                  const std::string& optionExpiry, std::vector<double>&,
                                                  double strike, int relative, const std::string&, const std::string&,
                                                  const std::string&, int, int, int, const std::string&) const {
    if (surfaceName != m_name) KEZ_FAIL("Error: vol surface not found in current collecton");
    Period tenor;
    Date expiry;
    try {
        tenor = Period(swapTenor);
        expiry = Date(optionExpiry);
        // The result is dropped. The call stands inside the try so that a tenor it fails on ends
        // in the same message as an unreadable tenor or date.
        tenor.ToMonths();
    } catch (...) {
        KEZ_FAIL("Error: swap tenor and/or option expiry not valid");
    }
    // With relative set, the strike is an offset from the cube's own at-the-money strike: an
    // offset of -0.005 against an at-the-money strike of 0.03 reads the smile at 0.025.
    const double K = relative ? m_cube->atmStrike(expiry, tenor) + strike : strike;
    return m_scale * m_cube->getVol(K, expiry, tenor);
}

// --- Black76Swaption -----------------------------------------------------------------------------------

Black76Swaption::Black76Swaption() = default;

// The swap is copied, so later changes to the caller's object do not reach the option through it.
// The unnamed int argument is not used.
Black76Swaption::Black76Swaption(const VanillaSwap& swap, const Date& expiryDate, double volatility,
                                 const Date& settlementDate, int, int payReceive, double strike, int curveOption,
                                 double notional, const SwapCurve& estimationCurve, const SwapCurve& discountingCurve)
    : m_swap(boost::make_shared<VanillaSwap>(swap)), m_payReceive(payReceive), m_volatility(volatility),
      m_hasVolatility(true), m_notional(notional), m_expiryDate(expiryDate), m_settlementDate(settlementDate),
      m_curveOption(curveOption) {
    // A NaN strike means "use the swap's fixed rate". The comparison has to be isnan, since NaN
    // equals nothing, itself included.
    m_strike = std::isnan(strike) ? m_swap->m_fixedRate : strike;
    // Must run before the two blocks below: it fills all four curves from the swap, and a given
    // curve with pillars then replaces its pair. Reversing the order would discard the caller's
    // curves.
    takeSwapCurves();
    if (hasPillars(estimationCurve)) {
        m_fixedEstimationCurve = boost::make_shared<SwapCurve>(estimationCurve);
        m_floatEstimationCurve = boost::make_shared<SwapCurve>(estimationCurve);
    }
    if (hasPillars(discountingCurve)) {
        m_fixedDiscountCurve = boost::make_shared<SwapCurve>(discountingCurve);
        m_floatDiscountCurve = boost::make_shared<SwapCurve>(discountingCurve);
    }
    // Strict: settlement on the expiry date itself is refused.
    if (!(settlementDate.SerialNumber() < expiryDate.SerialNumber()))
        KEZ_FAIL_IN("kez::Black76Swaption::Black76Swaption", "Settlement date must before expiry date!");
    requireVolatility();
}

// Here the strike is the swap's fixed rate and the curves are the swap's own. With hasVolatility
// false the number is stored unchecked, and pricing then needs a surface.
Black76Swaption::Black76Swaption(const VanillaSwap& swap, const Date& expiryDate, double volatility,
                                 bool hasVolatility, int payReceive, const Date& settlementDate, int curveOption)
    : m_swap(boost::make_shared<VanillaSwap>(swap)), m_payReceive(payReceive), m_strike(swap.m_fixedRate),
      m_volatility(volatility), m_hasVolatility(hasVolatility), m_expiryDate(expiryDate),
      m_settlementDate(settlementDate), m_curveOption(curveOption) {
    takeSwapCurves();
    requireVolatility();
}

// Checks the expiry against the swap's start as well as the volatility, so both constructors call
// it last, once the members are set. Expiry on the start date itself passes, and a null date on
// either side skips that comparison.
void Black76Swaption::requireVolatility() const {
    // Written as a negated range so that NaN, for which every comparison is false, is refused
    // along with negative and infinite values.
    if (m_hasVolatility && !(m_volatility >= 0.0 && std::isfinite(m_volatility)))
        KEZ_FAIL_IN("kez::Black76Swaption::Black76Swaption", "The volatility ", m_volatility,
                    " is not a volatility: it must be a finite number at or above zero");
    // The option delivers the swap at its start: an expiry after it would price a swap already
    // running as if whole.
    if (m_swap && !m_swap->m_startDate.IsNull() && !m_expiryDate.IsNull() && m_expiryDate > m_swap->m_startDate)
        throw std::invalid_argument("Black76Swaption: expiryDate " + m_expiryDate.ToString("-") +
                                    " is after the start of the swap it delivers, " +
                                    m_swap->m_startDate.ToString("-"));
}

// The swap has one estimation curve, the floating one, and it fills both estimation slots. m_swap
// is dereferenced unchecked, so it must be set first, as the constructors' initialiser lists do.
void Black76Swaption::takeSwapCurves() {
    m_fixedEstimationCurve = m_floatEstimationCurve = m_swap->m_floatingEstimationCurve;
    m_fixedDiscountCurve = m_swap->m_fixedDiscountCurve;
    m_floatDiscountCurve = m_swap->m_floatingDiscountCurve;
}

// The copy gets its own VanillaSwap, because pricing writes into the swap, while the curves stay
// shared by pointer. The surface flag starts off whatever its state in the source, so the copy
// reads its own volatility until a surface form is called on it.
Black76Swaption::Black76Swaption(const Black76Swaption& other)
    : ObjectInterface(other), PriceableObject(other), m_swap(other.m_swap ? boost::make_shared<VanillaSwap>(*other.m_swap) : other.m_swap),
      m_payReceive(other.m_payReceive), m_strike(other.m_strike), m_volatility(other.m_volatility),
      m_useSurfaceVolatility(false), m_hasVolatility(other.m_hasVolatility),
      m_surfaceVolatility(other.m_surfaceVolatility), m_notional(other.m_notional), m_expiryDate(other.m_expiryDate),
      m_settlementDate(other.m_settlementDate), m_curveOption(other.m_curveOption),
      m_fixedEstimationCurve(other.m_fixedEstimationCurve), m_fixedDiscountCurve(other.m_fixedDiscountCurve),
      m_floatEstimationCurve(other.m_floatEstimationCurve), m_floatDiscountCurve(other.m_floatDiscountCurve) {}

Black76Swaption::~Black76Swaption() = default;

const std::type_info& Black76Swaption::GetTypeInfo() const { return typeid(Black76Swaption); }

std::string Black76Swaption::className(bool shortForm) const {
    return shortForm ? "Black76Swaption" : "class kez::Black76Swaption";
}

// Returns a reference on purpose: Vega and Vomma shift the volatility in place, and the Price
// calls that follow read the shifted value through this same method.
double& Black76Swaption::activeVolatility(const char* /*function*/) {
    if (m_useSurfaceVolatility) return m_surfaceVolatility;
    // Throws a bare const char*, which a handler for std::exception does not catch.
    if (!m_hasVolatility) throw kNoVolatility;
    return m_volatility;
}

// The par rate of the underlying swap. Without payment lags the swap computes it itself; with a
// lag on either leg it is rebuilt here as floating value over fixed value per unit of rate.
double Black76Swaption::ForwardRate(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4) {
    if (!m_swap || !m_swap->m_fixedLeg || !m_swap->m_floatingLeg) KEZ_FAIL("The swaption has no underlying swap");
    VanillaSwap& swap = *m_swap;
    if (swap.m_fixedPaymentLag == 0 && swap.m_floatPaymentLag == 0)
        return swap.MultiCurveSingleCcyFairValue(c1, c2, c3, c4, DIRECT_PROJECTION);
    // c1 is not tested because the lagged calculation never uses it.
    if (!c2 || !c3 || !c4) KEZ_FAIL("A swaption is priced on four curves; one is missing");
    // A swap that pays its periods a lag after their dates values them there: its par rate is the
    // ratio of its legs' values with every period discounted at its payment date.
    FloatingLeg& floating = *swap.m_floatingLeg;
    // Must come before m_computedRates is read, since this call projects the rates on the given
    // curves.
    floating.Price(c3, c4, DIRECT_PROJECTION);
    // A copy, so that the spreads added below do not pile up in the leg itself.
    std::vector<double> rates = floating.m_computedRates;
    for (std::size_t k = 0; k < rates.size() && k < floating.m_multiCurveSpreadAdjFlows.size(); ++k)
        rates[k] += floating.m_multiCurveSpreadAdjFlows[k] / floating.m_calcPeriodYearFractions.at(k);
    // Turns each adjustment flow into a rate by dividing by its period's year fraction: a flow of
    // 0.0005 over 0.25 years adds 0.002. The call to at() throws if a fraction is missing for a
    // rate.
    const std::vector<double> tau = swap.FixedLegAccrYearFrac();
    // Rates of 1.0 give the fixed leg's value per unit of rate. Each leg is weighted with its own
    // face values, so scaling both legs' faces alike leaves the ratio unchanged.
    const double unit = laggedValue(swap.FixedLegPaymentDates(), tau, std::vector<double>(tau.size(), 1.0),
                                    swap.m_fixedLeg->m_faceValues, *c2);
    const double value = laggedValue(swap.FloatingLegPaymentDates(), floating.m_calcPeriodYearFractions, rates,
                                     floating.m_faceValues, *c4);
    // Guards the division below. The negated form also stops a NaN value, which a plain "less
    // than" test would let through.
    if (!(std::fabs(unit) > 1e-12))
        KEZ_FAIL_IN("kez::Black76Swaption::ForwardRate", "The fixed leg has no value per unit of rate: no forward");
    return value / unit;
}

// The swap's own payment dates (after its lag), one per period: recomputing them here let the
// swaption's annuity and forward drift from the swap's annuity and par rate.
double Black76Swaption::laggedValue(const std::vector<Date>& paid, const std::vector<double>& tau,
                                    const std::vector<double>& rates, const std::vector<double>& faces,
                                    const YieldCurve& curve) const {
    // Only payments strictly after the curve's reference date count. A face of 1, a rate of 0.03,
    // a year fraction of 0.5 and a discount factor of 0.98 add 0.0147.
    const Date& today = curve.m_referenceDate;
    double sum = 0.0;
    for (std::size_t k = 0; k < rates.size() && k < tau.size() && k < paid.size(); ++k) {
        // A period without a face value counts as zero instead of reading past the end of the
        // list.
        const double face = k < faces.size() ? faces[k] : 0.0;
        if (today < paid[k]) sum += face * rates[k] * tau[k] * curve.DiscountFactor(paid[k]);
    }
    return sum;
}

// The value of receiving a rate of 1 on a face of 1 over the fixed leg's periods. Leaving the
// leg's face values out keeps the price per unit of notional, which positionScale supplies later.
double Black76Swaption::Annuity(const Curve& discountCurve) const {
    if (!m_swap || !m_swap->m_fixedLeg) KEZ_FAIL("The swaption has no underlying swap");
    if (!discountCurve) KEZ_FAIL("No curve to discount the swaption's annuity on");
    VanillaSwap& swap = *m_swap;
    if (swap.m_fixedPaymentLag != 0) {
        const std::vector<double> tau = swap.FixedLegAccrYearFrac(), ones(tau.size(), 1.0);
        return laggedValue(swap.FixedLegPaymentDates(), tau, ones, ones, *discountCurve);
    }
    const FixedLeg& leg = *swap.m_fixedLeg;
    const std::vector<double>& tau = leg.m_calcPeriodYearFractions;
    const std::vector<Date>& pay = leg.m_paymentSchedule.Dates();
    // Period k is paid at schedule date k + 1 in arrears and at date k otherwise. Five periods in
    // arrears thus need six dates, and the loop's second bound stops it where the schedule is
    // shorter.
    const std::size_t shift = leg.m_paymentType == IN_ARREARS ? 1 : 0;
    const Date& today = discountCurve->m_referenceDate;
    double A = 0.0;
    for (std::size_t k = 0; k < tau.size() && k + shift < pay.size(); ++k)
        if (!(pay[k + shift] < today)) A += tau[k] * discountCurve->DiscountFactor(pay[k + shift]);
    return A;
}

// The shared core of every pricing form. It takes the valuation date from c1 and the annuity from
// c2, while all four curves go into the forward.
double Black76Swaption::Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4) {
    if (!c1 || !c2 || !c3 || !c4) KEZ_FAIL("A swaption is priced on four curves; one is missing");
    // -1 is the payer, a call on the swap rate (w = 1). Any other indicator is priced as a
    // receiver here; the position forms refuse values other than -1 and 1 in positionScale.
    const int w = m_payReceive == -1 ? 1 : -1;
    // Read before any curve work, so a missing volatility fails at once. The value is taken afresh
    // on each call, which is how the shifts made by Vega and Vomma take effect.
    const double sigma = activeVolatility("kez::Black76Swaption::Price");
    const double F = ForwardRate(c1, c2, c3, c4);
    const Date& today = c1->m_referenceDate;
    if (m_expiryDate < today)
        KEZ_FAIL("The swaption expires on ", m_expiryDate.ToString("-"), ", before the valuation date ",
                 today.ToString("-"));
    // Calendar days over 365. Expiry on the valuation date gives T = 0, which the exercise-value
    // branch below handles.
    const double T = (m_expiryDate.SerialNumber() - today.SerialNumber()) / 365.0;
    // A lognormal swap rate lives above zero: a forward or a strike at or below zero (or not a
    // number) is outside the model, where the formula gives NaN or a negative price.
    if (!std::isfinite(F)) KEZ_FAIL_IN("kez::Black76Swaption::Price", "The forward swap rate ", F, " is not a rate");
    if (!(F > 0.0))
        KEZ_FAIL_IN("kez::Black76Swaption::Price", "The forward swap rate ", F,
                    " is not above zero: a Black-76 (lognormal) swaption has no price there");
    if (!std::isfinite(m_strike)) KEZ_FAIL_IN("kez::Black76Swaption::Price", "The strike ", m_strike, " is not a rate");
    if (!(m_strike > 0.0))
        KEZ_FAIL_IN("kez::Black76Swaption::Price", "The strike ", m_strike,
                    " is not above zero: a Black-76 (lognormal) swaption has no price there");
    if (std::isnan(sigma)) KEZ_FAIL_IN("kez::Black76Swaption::Price", "The volatility is not a number");
    // At expiry, or without volatility, the option is worth its exercise value; the formula
    // would give 0 / 0 there at the money.
    if (sigma * std::sqrt(T) == 0.0) return std::max(w * (F - m_strike), 0.0) * Annuity(c2);
    // The formula's price is undiscounted, so the annuity does all the discounting. In the branch
    // above, a payer with forward 0.03, strike 0.025 and annuity 4.5 is worth 0.005 * 4.5 =
    // 0.0225.
    return BlackFormula(F, m_strike, sigma, T, w) * Annuity(c2);
}

// The last argument is ignored; the result is that of the four-curve form.
double Black76Swaption::Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    return Price(c1, c2, c3, c4);
}

// The tenor as the surface expects it, in text. A swap that carries no positive tenor length gets
// one measured from its dates.
std::string Black76Swaption::tenorText() const {
    const Period p = m_swap->m_tenor;
    if (p.length() > 0) return p.ToString();
    // Built from dates: whole years where they are, else months.
    const std::vector<Date>& dates = m_swap->m_fixedLeg->m_paymentSchedule.Dates();
    if (dates.empty()) KEZ_FAIL("The swaption's swap has no schedule to take a tenor from");
    const Date start = dates.front();
    // The unadjusted end is preferred, as the last schedule date may have been moved.
    const Date end = m_swap->m_UnadjustedEndDate.IsNull() ? dates.back() : m_swap->m_UnadjustedEndDate;
    // Rounds days to the nearest month of 30.4375 days, which absorbs leap days and small date
    // shifts: 1826 days give 60 months and "5Y", 548 days give 18 months and "18M".
    const int months = static_cast<int>(std::lround((end.SerialNumber() - start.SerialNumber()) / (365.25 / 12.0)));
    return months % 12 == 0 ? std::to_string(months / 12) + "Y" : std::to_string(months) + "M";
}

// Asks for the strike as an offset from the forward (relative = 1), so the surface places it
// around its own at-the-money level. With strike 0.035 and forward 0.03 the offset is 0.005; a
// cube whose at-the-money strike is 0.031 then reads 0.036.
double Black76Swaption::smileVolatility(const Surface& surface, const std::string& surfaceName,
                                        const std::string& interpolation, double forward) {
    if (!surface) KEZ_FAIL("No volatility surface given");
    std::vector<double> output;
    return surface->GetSmileVolatility(surfaceName, tenorText(), m_expiryDate.ToString("-"), output,
                                       m_strike - forward, 1, interpolation, "put", "mid", 1, 0, 0, "");
}

double Black76Swaption::Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                              const Surface& surface, const std::string& surfaceName,
                              const std::string& interpolation) {
    // The scope also clears the flag when a step below throws, so a later plain Price cannot pick
    // up a leftover surface volatility.
    FlagScope surfaceOn(m_useSurfaceVolatility);
    const double Fc = ForwardRate(c1, c2, c3, c4);
    // Must be stored before Price runs, since Price reads it through activeVolatility.
    m_surfaceVolatility = smileVolatility(surface, surfaceName, interpolation, Fc);
    return Price(c1, c2, c3, c4);
}

// The price change for one volatility point (0.01), from a central difference. At 0.20 it is half
// of price(0.21) minus price(0.19). At 0.004 the lower side stops at 0 and the difference is
// scaled by 0.01 / 0.014.
double Black76Swaption::Vega(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4) {
    double& sigma = activeVolatility("kez::Black76Swaption::Vega");
    // sigma refers to the live member, so the scope brings back the unshifted value even if one of
    // the two prices throws.
    RestoreScope restore(sigma);
    const double base = sigma;
    // Below one point the lower volatility would be negative, where Black's formula gives minus
    // the other side's price: the difference then starts at zero volatility, scaled to one point.
    const double lower = std::max(base - 0.01, 0.0);
    sigma = base + 0.01;
    const double up = Price(c1, c2, c3, c4);
    sigma = lower;
    const double down = Price(c1, c2, c3, c4);
    return lower == base - 0.01 ? (up - down) * 0.5 : (up - down) * 0.01 / (base + 0.01 - lower);
}

double Black76Swaption::Vega(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                             const Surface& surface, const std::string& surfaceName,
                             const std::string& interpolation) {
    FlagScope surfaceOn(m_useSurfaceVolatility);
    const double Fc = ForwardRate(c1, c2, c3, c4);
    // The smile is read once, at the unshifted forward. The plain Vega then moves this stored
    // number up and down without asking the surface again.
    m_surfaceVolatility = smileVolatility(surface, surfaceName, interpolation, Fc);
    return Vega(c1, c2, c3, c4);
}

// The change in Vega when the volatility moves by the given points. The factor in front keeps the
// sign for a downward move: points = 1 gives f - g, points = -1 gives g - f.
double Black76Swaption::Vomma(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, int points) {
    // Vega puts the volatility back before it returns, so the shift below starts from the original
    // level.
    const double g = Vega(c1, c2, c3, c4);
    double& sigma = activeVolatility("kez::Black76Swaption::Vomma");
    RestoreScope restore(sigma);
    sigma += points * 0.01;
    const double f = Vega(c1, c2, c3, c4);
    return points * (f - g);
}

double Black76Swaption::Vomma(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                              const Surface& surface, const std::string& surfaceName,
                              const std::string& interpolation, int points) {
    FlagScope surfaceOn(m_useSurfaceVolatility);
    const double Fc = ForwardRate(c1, c2, c3, c4);
    m_surfaceVolatility = smileVolatility(surface, surfaceName, interpolation, Fc);
    // The plain forms called from here leave the flag alone, so both Vega calls inside see the
    // surface volatility.
    return Vomma(c1, c2, c3, c4, points);
}

std::vector<double> Black76Swaption::PV01(const PV01_Set& set) {
    // Makes this form run on the swaption's own volatility.
    m_useSurfaceVolatility = false;
    // A curve without a partner in the other list is left out.
    const std::size_t n = std::min(set.m_bumpedUpCurves.size(), set.m_bumpedDownCurves.size());
    std::vector<double> result(n, 0.0);
    double b = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = priceOn(set.m_bumpedDownCurves[i]);
        const double u = priceOn(set.m_bumpedUpCurves[i]);
        // With cumulative bumps each curve holds the earlier bumps too, so the running sum b is
        // taken off to isolate one bucket. Half differences of 3, 5 and 9 become 3, 2 and 4.
        const double v = (u - d) * 0.5 - b;
        // Results are stored in reverse order of the set's curves: the first curve pair fills the
        // last entry.
        result[n - 1 - i] = v;
        if (set.m_cumulativeBumps) b += v;
    }
    return result;
}

// Unlike the form above, this one reads the smile again at each bumped forward, so the result
// includes the change of volatility along the smile.
std::vector<double> Black76Swaption::PV01(const PV01_Set& set, const Surface& surface,
                                          const std::string& surfaceName, const std::string& interpolation) {
    const std::size_t n = std::min(set.m_bumpedUpCurves.size(), set.m_bumpedDownCurves.size());
    std::vector<double> result(n, 0.0);
    double b = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Curve& dn = set.m_bumpedDownCurves[i];
        const Curve& up = set.m_bumpedUpCurves[i];
        const double d = Price(dn, dn, dn, dn, surface, surfaceName, interpolation);
        const double u = Price(up, up, up, up, surface, surfaceName, interpolation);
        const double v = (u - d) * 0.5 - b;
        result[n - 1 - i] = v;
        if (set.m_cumulativeBumps) b += v;
    }
    return result;
}

// For each curve pair, the change in the half difference of prices when the smile volatility is
// raised by the given points.
std::vector<double> Black76Swaption::Vanna(const PV01_Set& set, const Surface& surface,
                                           const std::string& surfaceName, const std::string& interpolation,
                                           int points) {
    const std::size_t n = std::min(set.m_bumpedUpCurves.size(), set.m_bumpedDownCurves.size());
    std::vector<double> result(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Curve& up = set.m_bumpedUpCurves[i];
        const Curve& dn = set.m_bumpedDownCurves[i];
        // Has to be finished before the scope below opens: the surface form of Price clears the
        // flag as it returns, which would switch the shifted volatility off.
        const double base = (Price(up, up, up, up, surface, surfaceName, interpolation) -
                             Price(dn, dn, dn, dn, surface, surfaceName, interpolation)) *
                            0.5;
        FlagScope surfaceOn(m_useSurfaceVolatility);
        const double Fu = ForwardRate(up, up, up, up);
        // Each side takes the smile at its own bumped forward, as the base does, so only the added
        // points separate the two half differences. The shifted value must be stored before the
        // priceOn that uses it.
        m_surfaceVolatility = points * 0.01 + smileVolatility(surface, surfaceName, interpolation, Fu);
        const double Pu = priceOn(up);
        const double Fd = ForwardRate(dn, dn, dn, dn);
        m_surfaceVolatility = points * 0.01 + smileVolatility(surface, surfaceName, interpolation, Fd);
        const double Pd = priceOn(dn);
        result[n - 1 - i] = ((Pu - Pd) * 0.5 - base) * points;
    }
    m_useSurfaceVolatility = false;
    return result;
}

// The change in Vega from the unbumped curve to each bumped one, in reverse order of the set. With
// direction -1 the sign is turned, giving m minus the Vega on the down curve.
std::vector<double> Black76Swaption::dVegadS(const Curve& curve, const PV01_Set& set, const Surface& surface,
                                             const std::string& surfaceName, const std::string& interpolation,
                                             int direction) {
    const double m = Vega(curve, curve, curve, curve, surface, surfaceName, interpolation);
    const std::size_t n = std::min(set.m_bumpedUpCurves.size(), set.m_bumpedDownCurves.size());
    std::vector<double> result(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Curve& c = direction == 1 ? set.m_bumpedUpCurves[i] : set.m_bumpedDownCurves[i];
        result[n - 1 - i] = (Vega(c, c, c, c, surface, surfaceName, interpolation) - m) * direction;
    }
    return result;
}

// --- On the kept curves ----------------------------------------------------------------------------------

void Black76Swaption::requireCurves(const char* function) const {
    if (!m_fixedEstimationCurve || !m_fixedDiscountCurve || !m_floatEstimationCurve || !m_floatDiscountCurve)
        KEZ_FAIL_IN(function, "The swaption keeps no curves to value it on: give it curves, or use the forms "
                              "that take them");
}

// Called first by the position forms, so a bad indicator or a missing curve fails before anything
// is priced.
double Black76Swaption::positionScale(const char* function) const {
    // A position is long the payer (-1) or the receiver (1); other indicators have no side.
    if (m_payReceive != -1 && m_payReceive != 1)
        KEZ_FAIL_IN(function, "The pay/receive indicator must be -1 (payer) or 1 (receiver), not ", m_payReceive);
    requireCurves(function);
    // The indicator picks the option (a payer is a call on the swap rate, a receiver a put), whose
    // Black price is already that option's premium: the holder's value is the notional times it,
    // and a negative notional is the sold position.
    return m_notional;
}

// The kept curve is held through a base type, and a curve taken over from the swap need not be a
// SwapCurve, so the cast is checked.
boost::shared_ptr<SwapCurve> Black76Swaption::estimationSwapCurve(const char* function) const {
    requireCurves(function);
    const boost::shared_ptr<SwapCurve> curve = boost::dynamic_pointer_cast<SwapCurve>(m_floatEstimationCurve);
    if (!curve) KEZ_FAIL_IN(function, "Estimate Floating Curve is not a SwapCurve");
    return curve;
}

// Per unit of notional; NPV is the scaled figure.
double Black76Swaption::Price() {
    requireCurves("kez::Black76Swaption::Price");
    return Price(m_fixedEstimationCurve, m_fixedDiscountCurve, m_floatEstimationCurve, m_floatDiscountCurve);
}

double Black76Swaption::NPV() {
    const double scale = positionScale("kez::Black76Swaption::NPV");
    return scale * Price();
}

// Down minus up, so a position that gains when rates fall has a positive DV01. Delta is the same
// difference with the opposite sign, divided by the full bump width of 0.0002.
double Black76Swaption::DV01() {
    const double scale = positionScale("kez::Black76Swaption::DV01");
    const Curve up = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(0.0001));
    const Curve down = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(-0.0001));
    return (priceOn(down) - priceOn(up)) * 0.5 * scale;
}

double Black76Swaption::Delta() {
    const double scale = positionScale("kez::Black76Swaption::Delta");
    const Curve up = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(0.0001));
    const Curve down = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(-0.0001));
    return (priceOn(up) - priceOn(down)) / 0.0002 * scale;
}

double Black76Swaption::Gamma() {
    const double scale = positionScale("kez::Black76Swaption::Gamma");
    const Curve up = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(0.0001));
    const Curve down = boost::make_shared<YieldCurve>(m_floatEstimationCurve->BumpCurve(-0.0001));
    // The centre uses priceOn on the unbumped curve, as the two sides do. Dividing by 0.0001
    // squared magnifies any mismatch: a centre price off by 1e-6 would move the result by 200.
    return (priceOn(up) - 2.0 * priceOn(m_floatEstimationCurve) + priceOn(down)) / 1e-8 * scale;
}

double Black76Swaption::PV01() {
    const double scale = positionScale("kez::Black76Swaption::PV01");
    const PV01_Set set(estimationSwapCurve("kez::Black76Swaption::PV01"), {0.0, 0.0001}, false);
    double sum = 0.0;
    // Adds the buckets into one total, so their reversed order does not matter.
    for (double v : PV01(set)) sum += v;
    return sum * scale;
}

// One day's change in value: the price on the rolled curve minus the price on today's. The expiry
// date stays put while the reference date moves on.
double Black76Swaption::ThetaPerDay() {
    const double scale = positionScale("kez::Black76Swaption::ThetaPerDay");
    const boost::shared_ptr<SwapCurve> c3 = estimationSwapCurve("kez::Black76Swaption::ThetaPerDay");
    return (priceOn(RollCurveOneDay(*c3)) - priceOn(m_floatEstimationCurve)) * scale;
}

double Black76Swaption::Theta() { return ThetaPerDay(); }

double Black76Swaption::Vega() {
    const double scale = positionScale("kez::Black76Swaption::Vega");
    return Vega(m_fixedEstimationCurve, m_fixedDiscountCurve, m_floatEstimationCurve, m_floatDiscountCurve) * scale;
}

double Black76Swaption::Vomma() {
    const double scale = positionScale("kez::Black76Swaption::Vomma");
    return Vomma(m_fixedEstimationCurve, m_fixedDiscountCurve, m_floatEstimationCurve, m_floatDiscountCurve, 1) *
           scale;
}

double Black76Swaption::Vanna() {
    KEZ_FAIL_IN("kez::Black76Swaption::Vanna",
                "Vanna needs a volatility surface and a curve set: use the per-instrument form");
}

// Moves the curve to the next day by dividing the remaining discount factors by the one for that
// day, which leaves the forward rates between later pillars unchanged. With E = 0.9999, a factor
// of 0.95 becomes about 0.950095.
YieldCurvePtr Black76Swaption::RollCurveOneDay(const YieldCurve& curve) {
    const Date next = curve.m_referenceDate + 1;
    const double E = curve.DiscountFactor(next);
    const std::vector<double> D = curve.PillarDiscountFactors();
    std::vector<Date> dates{next};
    std::vector<double> factors{1.0};
    // Starts at 1 because the new first pillar, with factor 1, takes the place of the old one.
    // Pillars on or before the new date are dropped, which also keeps that date from appearing
    // twice.
    for (std::size_t i = 1; i < curve.m_dates.size() && i < D.size(); ++i)
        if (next < curve.m_dates[i]) {
            dates.push_back(curve.m_dates[i]);
            factors.push_back(D[i] / E);
        }
    return boost::make_shared<YieldCurve>(next, dates, factors, curve.m_interpolatedVariable,
                                          curve.m_interpolationMethod);
}

} // namespace kez
