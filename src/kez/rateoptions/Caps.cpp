#include "kez/rateoptions/Caps.hpp"

#include <algorithm>
#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"
#include <stdexcept>

namespace kez {

// --- CapletFloorlet --------------------------------------------------------------------------------

CapletFloorlet::CapletFloorlet() = default;
CapletFloorlet::~CapletFloorlet() = default;
const std::type_info& CapletFloorlet::GetTypeInfo() const { return typeid(CapletFloorlet); }

CapletFloorlet::CapletFloorlet(int, const YieldCurve& curve, int type, double strike, double volatility,
                               const Date& start, const Date& end, bool inAdvance, bool priceVolatility, int dayCount,
                               double notional) {
    SetAll(boost::shared_ptr<YieldCurve>(new YieldCurve(curve)), type == 1 ? "C" : "F", strike, volatility, start,
           end, inAdvance, priceVolatility, DayCounter(dayCount), notional);
}

void CapletFloorlet::SetAll(const boost::shared_ptr<YieldCurve>& curve, const std::string& capFloor, double strike,
                            double volatility, const Date& start, const Date& end, bool inAdvance,
                            bool priceVolatility, const DayCounter& dayCounter, double notional) {
    m_pricingMethod = priceVolatility ? 2 : 1;
    m_usesLattice = false;
    m_dayCounter = dayCounter;
    if (capFloor == "C" || capFloor == "c") m_capFloorSign = 1.0;
    else if (capFloor == "F" || capFloor == "f") m_capFloorSign = -1.0;
    else throw " CapFloorChar must be C or F.";
    m_volatility = volatility;
    m_expiryDate = m_calcStartDate = m_rateStartDate = start;
    m_calcEndDate = m_rateEndDate = m_maturityDate = end;
    m_paymentDate = inAdvance ? start : end;
    if (end.SerialNumber() - start.SerialNumber() < 1) throw " Tenor must be positive.";
    m_inAdvance = inAdvance;
    m_strike = strike;
    m_notional = m_givenNotional = notional;
    setUpOnCurve(curve);
    m_kernelStrike = strike;
    // Also refuses a NaN strike, which would otherwise price silently to NaN.
    if (!(strike >= 0.0)) KEZ_FAIL_IN("CapletFloorlet::SetAll", "Strike must be positive.");
    // An infinite strike prices to NaN and every Greek to 0: no such caplet exists.
    if (!std::isfinite(strike)) KEZ_FAIL_IN("CapletFloorlet::SetAll", "Strike must be finite, not ", strike);
    if (!(volatility >= 0.0 && std::isfinite(volatility)))
        KEZ_FAIL_IN("CapletFloorlet::SetAll", "Volatility must be a non-negative number, not ", volatility);
    if (!std::isfinite(notional)) KEZ_FAIL_IN("CapletFloorlet::SetAll", "Notional must be finite, not ", notional);
    m_forwardBondPrice = 1.0 / (1.0 + m_accrual * m_forwardRate);
    m_strikeBondPrice = m_kernelBondStrike = 1.0 / (1.0 + m_accrual * strike);
    m_isFloor = m_capFloorSign > 0.0 ? 0 : 1;
}

void CapletFloorlet::setUpOnCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (!curve) throw " The caplet or floorlet isn't using a yield curve or lattice.";
    m_curve = curve;
    m_valueDate = curve->m_referenceDate;
    m_daysToExpiry = m_expiryDate.SerialNumber() - m_valueDate.SerialNumber();
    m_timeToExpiry = m_daysToExpiry / 365.0;
    if (m_daysToExpiry < 0) throw " Expiry must be non-negative.";
    m_accrual = m_dayCounter.YearFraction(m_calcStartDate, m_calcEndDate);
    // On the caplet's own day count, as its accrual is: F τ must be the curve's growth over the period.
    m_forwardRate = curve->ForwardRate(m_rateStartDate, m_rateEndDate, m_dayCounter, false, NoFrequency);
    m_forwardBondPrice = 1.0 / (1.0 + m_accrual * m_forwardRate);
    m_strikeBondPrice = 1.0 / (1.0 + m_accrual * m_strike);
    m_expiryDiscountFactor = curve->DiscountFactor(m_expiryDate);
    m_paymentDiscountFactor = curve->DiscountFactor(m_paymentDate);
    // The Black price is a value at the payment date, except that of a price-volatility caplet paid
    // in arrears: its bond option pays N (1 + tau K) (PK - P)+ at the period start, which is worth the
    // rate payoff at the end, so it is discounted from the start.
    m_valueDiscountFactor =
        (m_pricingMethod == 2 && !m_inAdvance) ? curve->DiscountFactor(m_calcStartDate) : m_paymentDiscountFactor;
    // Converted from the given notional, so that moving to another curve does not compound it.
    m_notional = m_givenNotional;
    if (m_inAdvance && m_pricingMethod == 1) m_notional *= m_strikeBondPrice;
    else if (!m_inAdvance && m_pricingMethod == 2) m_notional /= m_strikeBondPrice;
}

void CapletFloorlet::BuildKernel() {
    // A caplet without volatility is its payoff on today's forward: the kernel's expired form,
    // which gives the intrinsic value and the limits of the Greeks.
    const bool noVolatility = m_volatility == 0.0;
    const double sigma = noVolatility ? 1.0 : m_volatility, T = noVolatility ? 0.0 : m_timeToExpiry;
    // The price-volatility caplet pays max(0, PK - PF): a put on the forward bond price (a
    // floorlet a call), so that its value tends to its payoff at expiry.
    if (m_pricingMethod == 2)
        m_kernel.emplace(m_isFloor ? 0 : 1, m_kernelBondStrike, sigma, T, T, 0.0, 0.0, m_forwardBondPrice);
    else
        m_kernel.emplace(m_isFloor, m_kernelStrike, sigma, T, T, 0.0, 0.0, m_forwardRate);
}

const BSVanilla& CapletFloorlet::kernel() {
    BuildKernel();
    return *m_kernel;
}

double CapletFloorlet::Price() {
    const BSVanilla& k = kernel();
    const bool rate = m_pricingMethod == 1;
    double value;
    if (m_daysToExpiry != 0)
        value = rate ? m_notional * m_accrual * k.Price() : m_notional * k.Price();
    else
        value = rate ? m_notional * m_accrual * std::max(0.0, m_capFloorSign * (m_forwardRate - m_kernelStrike))
                     : m_notional * std::max(0.0, m_capFloorSign * (m_kernelBondStrike - m_forwardBondPrice));
    value *= m_valueDiscountFactor;
    m_value = value;
    return value;
}

double CapletFloorlet::ForwardPrice(int) {
    throw " Can't calculate forward caplet/floorlet price with this price method.";
}

double CapletFloorlet::FwdDelta() {
    const double d = kernel().Delta(true);
    m_lastFwdDelta = m_pricingMethod == 2 ? d * m_notional : d * m_forwardBondPrice;
    return m_lastFwdDelta;
}
double CapletFloorlet::SpotDelta() { return FwdDelta() * m_valueDiscountFactor; }

double CapletFloorlet::FwdDeltaBumped() {
    const double base = Price();
    const double F = m_forwardRate;
    m_forwardRate = F + 0.0001;
    double bumped;
    try {
        bumped = Price();
    } catch (...) {
        m_forwardRate = F;
        throw;
    }
    m_forwardRate = F;
    Price();
    // A forward Greek: the bump of the undiscounted value.
    return (bumped - base) / (m_accrual * m_valueDiscountFactor);
}

double CapletFloorlet::FwdNotionalDelta() {
    const double d = kernel().Delta(true);
    m_lastNotionalDelta = m_pricingMethod == 2 ? d * m_notional : d * m_forwardBondPrice * m_notional;
    return m_lastNotionalDelta;
}
double CapletFloorlet::SpotNotionalDelta() { return FwdNotionalDelta() * m_valueDiscountFactor; }

double CapletFloorlet::FwdVega() {
    const double v = kernel().Vega();
    m_lastFwdVega = m_pricingMethod == 2 ? v * m_forwardBondPrice * m_accrual : v * m_accrual;
    return m_lastFwdVega;
}
double CapletFloorlet::SpotVega() { return FwdVega() * m_valueDiscountFactor; }
double CapletFloorlet::FwdNotionalVega() {
    const double v = kernel().Vega();
    return m_pricingMethod == 2 ? v * m_notional * m_accrual : v * m_forwardBondPrice * m_notional * m_accrual;
}
double CapletFloorlet::SpotNotionalVega() { return FwdNotionalVega() * m_valueDiscountFactor; }
double CapletFloorlet::KernelVega() { return m_lastKernelVega = kernel().Vega(); }
double CapletFloorlet::KernelAssetDigitalVega() { return m_lastAssetDigitalVega = kernel().VegaIDDigital(); }
double CapletFloorlet::FwdVegaDigitalAnalytical() {
    const double v = kernel().VegaDigital();
    m_lastDigitalVega = m_pricingMethod == 2 ? v * m_forwardBondPrice * m_accrual : v * m_accrual;
    return m_lastDigitalVega;
}

namespace {

// Runs f with *member moved by shift and puts it back whatever happens.
template <typename F>
double capShifted(double& member, double shift, F&& f) {
    const double kept = member;
    member = kept + shift;
    try {
        const double r = f();
        member = kept;
        return r;
    } catch (...) {
        member = kept;
        throw;
    }
}

} // namespace

double CapletFloorlet::VegaBumped() {
    const double base = Price();
    const double bumped = capShifted(m_volatility, 0.01, [&] { return Price(); });
    Price();
    return bumped - base;
}
double CapletFloorlet::VegaPercent() { return VegaBumped() / m_notional * 100.0; }
double CapletFloorlet::VommaBumped() {
    const double base = VegaPercent();
    return capShifted(m_volatility, 0.01, [&] { return VegaPercent(); }) - base;
}
double CapletFloorlet::KernelDvegaDvol() { return m_lastDvegaDvol = kernel().DvegaDvol(); }
double CapletFloorlet::KernelDd1Dvol() { return m_lastDd1Dvol = kernel().Dd1Dvol(); }

double CapletFloorlet::FwdGamma() {
    const double g = kernel().Gamma();
    m_lastFwdGamma = m_pricingMethod == 2 ? g : g * m_forwardBondPrice;
    return m_lastFwdGamma;
}
double CapletFloorlet::SpotGamma() { return FwdGamma() * m_valueDiscountFactor; }
double CapletFloorlet::FwdGammaCurrent() {
    if (!m_kernel) BuildKernel();
    const double g = m_kernel->Gamma();
    m_lastGamma2 = m_pricingMethod == 2 ? g : g * m_forwardBondPrice;
    return m_lastGamma2;
}
double CapletFloorlet::SpotGammaCurrent() { return FwdGammaCurrent() * m_valueDiscountFactor; }

// The forward value's one-day theta (the volatility's time shortened by a day); SpotThetaBumped is
// the same move of the discounted price.
double CapletFloorlet::ThetaBumped() { return SpotThetaBumped() / m_valueDiscountFactor; }
double CapletFloorlet::SpotThetaBumped() {
    const double base = Price();
    const double bumped = capShifted(m_timeToExpiry, -1.0 / 365.0, [&] { return Price(); });
    Price();
    return bumped - base;
}

void CapletFloorlet::ResetYC(const boost::shared_ptr<YieldCurve>& curve, bool flag) {
    if (flag) {
        if (m_lattice)
            KEZ_FAIL_IN("CapletFloorlet::ResetYC", "Lattice pricing not yet re-implemented. Can't reset yield curve.");
        if (!m_curve) throw " The caplet or floorlet isn't using a yield curve or lattice, so can't re-set yield curve.";
    } else if (!m_curve && !m_lattice) {
        throw " The caplet or floorlet isn't using a yield curve or lattice, so can't re-set yield curve.";
    }
    setUpOnCurve(curve);
}

// --- CapFloor --------------------------------------------------------------------------------------

CapFloor::CapFloor(int type, const Date&, const Date& start, const Date& maturity, int frequency, double strike,
                   int paymentType, bool priceVolatility, const YieldCurve& curve, const CapVolStripping& stripping,
                   int, const DayCounter& dayCounter, double notional, const Calendar& calendar) {
    build(type, start, maturity, frequency, strike, paymentType, priceVolatility, curve, stripping, dayCounter,
          notional, calendar);
}

CapFloor::CapFloor(int type, const Date& anchor, const Date& start, const Period& tenor, int frequency, double strike,
                   int paymentType, bool priceVolatility, const YieldCurve& curve, const CapVolStripping& stripping,
                   int, const DayCounter& dayCounter, double notional, const Calendar& calendar) {
    build(type, start, calendar.Adjust(anchor + tenor, ModifiedFollowing), frequency, strike, paymentType,
          priceVolatility, curve, stripping, dayCounter, notional, calendar);
}

void CapFloor::build(int type, const Date& start, const Date& maturity, int frequency, double strike,
                     int paymentType, bool priceVolatility, const YieldCurve& curve,
                     const CapVolStripping& stripping, const DayCounter& dayCounter, double notional,
                     const Calendar& calendar) {
    const char* const where = "CapFloor::CapFloor";
    if (type != 0 && type != 1) KEZ_FAIL_IN(where, "IR Capfloor Type must be CAP or FLOOR!");
    const std::string letter = type == 1 ? "C" : "F";
    const Schedule schedule(start, maturity, static_cast<Frequency>(frequency), calendar, ModifiedFollowing, true,
                            false, true, false, true, true, Date(), false);
    const std::vector<Date>& dates = schedule.Dates();
    if (dates.empty()) throw std::out_of_range("invalid vector subscript");
    const int n = static_cast<int>(dates.size()) - 1;
    if (frequency != 1 && frequency != 2 && frequency != 4 && frequency != 12)
        KEZ_FAIL_IN(where, "Cap frequency must be 1, 2, 4 or 12");
    // A non-finite strike or notional would be read off the stripping and priced to NaN.
    if (!std::isfinite(strike)) KEZ_FAIL_IN(where, "Strike must be finite, not ", strike);
    if (!std::isfinite(notional)) KEZ_FAIL_IN(where, "Notional must be finite, not ", notional);
    // Each caplet's volatility is the stripping's at the caplet's own expiry, its period start, in
    // the units its kernel takes: a price-volatility caplet runs Black on the forward bond price,
    // where a yield volatility (some hundred times larger) would price the cap above its notional.
    m_capletVols.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i) {
        const Date& expiry = dates[static_cast<std::size_t>(i)];
        m_capletVols[static_cast<std::size_t>(i)] =
            priceVolatility ? stripping.PriceVolAtTandK(expiry, strike) : stripping.YieldVolAtTandK(expiry, strike);
    }
    if (paymentType != 0 && paymentType != 1) KEZ_FAIL_IN(where, "PaymentType must be: InAdvance or InArrears!");
    const boost::shared_ptr<YieldCurve> shared(new YieldCurve(curve));
    if (n < 1) throw " Must have at least one caplet/floorlet in cap or floor.";

    // The caplets run over the schedule's own periods, so they end on its maturity.
    m_dates = dates;
    m_numCaplets = n;
    m_capletsFloorlets.assign(static_cast<std::size_t>(m_numCaplets), CapletFloorlet());
    Clear();
    for (std::size_t i = 0; i < m_capletsFloorlets.size(); ++i) {
        m_capletsFloorlets[i].SetAll(shared, letter, strike, m_capletVols[i], m_dates[i], m_dates[i + 1],
                                     paymentType == 1, priceVolatility, dayCounter, notional);
        Add(&m_capletsFloorlets[i]);
    }
    SettleLatticeMode();
}

} // namespace kez
