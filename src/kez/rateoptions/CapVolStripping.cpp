#include "kez/rateoptions/CapVolStripping.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/rateoptions/PseudoInverse.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

namespace {

const char* const kCtor = "kez::CapVolStripping::CapVolStripping";

bool yieldFamily(int code) { return code >= 0 && code <= 3; }

// The value of variable `code` for a caplet of yield volatility sigma.
double variableValue(int code, double sigma, double F, double T, double tau) {
    const double p = tau * sigma * F / (1.0 + F * tau);
    switch (code) {
    case 0: return sigma;
    case 1: return sigma * F;
    case 2: return sigma * F * T;
    case 3: return sigma * sigma * T;
    case 4: return p;
    case 5: return p * F;
    case 6: return p * F * T;
    default: return p * p * T;
    }
}

} // namespace

// --- GenericVolStripping --------------------------------------------------------------------------

GenericVolStripping::GenericVolStripping() : m_dayCounter(DayCounter::ActActISDA), m_timeDayCounter(DayCounter::ActActISDA) {}
GenericVolStripping::~GenericVolStripping() = default;
const std::type_info& GenericVolStripping::GetTypeInfo() const { return typeid(GenericVolStripping); }

void GenericVolStripping::SolveCapletVols(double, const std::vector<double>&, std::vector<double>&,
                                          std::vector<double>&) {
    throw "Not implemented for this class";
}

double GenericVolStripping::ToYieldVol(double v, double F, double T, double tau) const {
    const int c = m_interpolatedVariable;
    if (c < 0 || c > 7) return v;
    const double base = (c % 4 == 0) ? v : (c % 4 == 1) ? v / F : (c % 4 == 2) ? v / (F * T) : std::sqrt(v / T);
    return c <= 3 ? base : base * (1.0 + F * tau) / (F * tau);
}

double GenericVolStripping::ToPriceVol(double v, double F, double T, double tau) const {
    const int c = m_interpolatedVariable;
    if (c < 0 || c > 7) return v;
    const double base = (c % 4 == 0) ? v : (c % 4 == 1) ? v / F : (c % 4 == 2) ? v / (F * T) : std::sqrt(v / T);
    return c >= 4 ? base : tau * base * F / (1.0 + F * tau);
}

namespace {

struct CapletAt {
    double F, T, tau;
};

} // namespace

double GenericVolStripping::timeTo(const Date& date) const {
    return (date.SerialNumber() - m_referenceDate.SerialNumber()) / 365.0;
}

static CapletAt capletAt(const Date& date, const Date& reference, const Period& fixingLag, const Period& tenor,
                         const Calendar& calendar, const DayCounter& dc, const YieldCurve& forward) {
    const Date start = date + fixingLag;
    const Date end = calendar.AddPeriod(start, tenor, true, false);
    CapletAt c;
    c.F = forward.ForwardRate(start, end, dc, false, NoFrequency);
    c.T = (date.SerialNumber() - reference.SerialNumber()) / 365.0;
    c.tau = dc.YearFraction(start, end);
    return c;
}

double GenericVolStripping::ToYieldVolAtDate(double v, const Date& date) const {
    // A yield volatility (or an unknown code) reads back as itself: no caplet is needed.
    if (m_interpolatedVariable == YieldVol || m_interpolatedVariable < 0 || m_interpolatedVariable > 7) return v;
    const CapletAt c = capletAt(date, m_referenceDate, m_fixingLag, m_indexTenor, m_calendar, m_dayCounter, *m_forwardCurve);
    return ToYieldVol(v, c.F, c.T, c.tau);
}

double GenericVolStripping::ToPriceVolAtDate(double v, const Date& date) const {
    if (m_interpolatedVariable == PriceVol || m_interpolatedVariable < 0 || m_interpolatedVariable > 7) return v;
    const CapletAt c = capletAt(date, m_referenceDate, m_fixingLag, m_indexTenor, m_calendar, m_dayCounter, *m_forwardCurve);
    return ToPriceVol(v, c.F, c.T, c.tau);
}

double GenericVolStripping::interpolatedAt(const Date& date, double strike) const {
    if (strike >= 1.0) strike = (100.0 - strike) * 0.01; // a futures-style price
    return m_gridInterpolator.Interpolate(timeTo(date), strike);
}

double GenericVolStripping::atmAt(const Date& date) const { return m_atmInterpolator.Interpolate(timeTo(date)); }

double GenericVolStripping::YieldVolAtTandK(const Date& date, double strike) const {
    return ToYieldVolAtDate(interpolatedAt(date, strike), date);
}
double GenericVolStripping::PriceVolAtTandK(const Date& date, double strike) const {
    return ToPriceVolAtDate(interpolatedAt(date, strike), date);
}
double GenericVolStripping::YieldATMVolAtT(const Date& date) const { return ToYieldVolAtDate(atmAt(date), date); }
double GenericVolStripping::PriceATMVolAtT(const Date& date) const { return ToPriceVolAtDate(atmAt(date), date); }

double GenericVolStripping::SpreadAtTAndK(const Date& date, double strike) const {
    return YieldVolAtTandK(date, strike) - YieldATMVolAtT(date);
}

void GenericVolStripping::buildQueryGrids() {
    const auto method = static_cast<InterpolationMethod>(m_interpolationMethod);
    const std::size_t v = static_cast<std::size_t>(m_interpolatedVariable);
    m_gridInterpolator.m_method = method;
    m_gridInterpolator.m_extrapolation = EXTRAP_LINEAR;
    m_gridInterpolator.X = m_expiryTimes;
    m_gridInterpolator.Y = m_strikes;
    m_gridInterpolator.Z = m_capletVols[v];
    m_atmInterpolator = Interpolation<double, double, double>(m_expiryTimes, m_atmVols[v], method, EXTRAP_LINEAR);
    if (method == INTERP_CLAMPEDCUBIC && !m_atmVols[v].empty()) m_atmInterpolator.autoSetBoundaryDerivatives();
}

// --- ETOVolStripping -------------------------------------------------------------------------------

const std::type_info& ETOVolStripping::GetTypeInfo() const { return typeid(ETOVolStripping); }
void ETOVolStripping::ComputeATMVols() {}

// --- CapVolStripping -------------------------------------------------------------------------------

const std::type_info& CapVolStripping::GetTypeInfo() const { return typeid(CapVolStripping); }

int CapVolStripping::capletCountOf(const Period& term) const {
    if (m_indexTenor != Period(7, Days))
        return static_cast<int>(term.ToMonths() / m_indexTenor.ToMonths());
    // Weekly caplets: the periods of an unadjusted weekly schedule over the term.
    const Schedule weekly(m_spotDate, term, Weekly, Calendar(m_calendar), Actual, false, false, true, false, false,
                          false, Date(), false);
    return static_cast<int>(weekly.Size()) - 1;
}

CapVolStripping::CapVolStripping(const Date& referenceDate, const Period& spotLag, const Period& fixingLag,
                                 const Period& indexTenor, const std::vector<double>& strikes,
                                 const std::vector<Period>& capTerms, const VolMatrix& quotes,
                                 const YieldCurve& forwardCurve, const YieldCurve& discountCurve,
                                 const Calendar& calendar, const DayCounter& dayCounter, int payInAdvance,
                                 int quotationType, int interpolatedVariable, int interpolationMethod,
                                 int strippingMethod, const ETOVolStripping& etoStripping, unsigned int etoCount) {
    m_referenceDate = referenceDate;
    m_fixingLag = fixingLag;
    m_indexTenor = indexTenor;
    m_forwardCurve.reset(new YieldCurve(forwardCurve));
    m_discountCurve.reset(new YieldCurve(discountCurve));
    m_dayCounter = dayCounter;
    m_timeDayCounter = DayCounter(DayCounter::Act365Fixed);
    m_calendar = calendar;
    m_quotationType = quotationType;
    m_interpolatedVariable = interpolatedVariable;
    m_interpolationMethod = interpolationMethod;
    m_strikes = strikes;
    m_spotLag = spotLag;
    m_etoStripping.reset(new ETOVolStripping(etoStripping));
    m_etoCount = static_cast<int>(etoCount);
    m_payInAdvance = payInAdvance;
    m_strippingMethod = strippingMethod;
    m_capTerms = capTerms;

    if (quotationType != ParYieldVolatility && quotationType != PercentagePremium)
        KEZ_FAIL_IN(kCtor, "Quotation Type only support Par Yield Volatility or Percentage Premium!");
    if (strikes.size() <= 2 && capTerms.size() <= 2) KEZ_FAIL_IN(kCtor, "strikes or cap terms size must > 2!");
    if (quotes.size() <= 2) KEZ_FAIL_IN(kCtor, "Market Quote Size (strikes) must > 2");
    if (quotes.front().size() <= 2) KEZ_FAIL_IN(kCtor, "Market Quote Size (CapTermSize) must > 2");
    // Every row is read for every term: the whole table must have the stated shape.
    bool shaped = quotes.size() == strikes.size();
    for (const auto& row : quotes) shaped = shaped && row.size() == capTerms.size();
    if (!shaped) KEZ_FAIL_IN(kCtor, "Market Quotes size must be CapTermSize x StrikeSize!");
    if (strikes.empty()) KEZ_FAIL_IN(kCtor, "At least one strike is needed: at-the-money quotes are not supported");
    if (interpolatedVariable < 0 || interpolatedVariable > 7)
        KEZ_FAIL_IN(kCtor, "Interpolated variable must be between 0 and 7");
    if (m_etoCount > static_cast<int>(m_etoStripping->ExpiryDates().size()))
        KEZ_FAIL_IN(kCtor, "Exchange-traded option count exceeds the expiries of the exchange-traded stripping");
    if (quotationType == PercentagePremium && strippingMethod == StripByBootstrapMethod)
        KEZ_FAIL_IN(kCtor, "The bootstrap strips par volatility quotes only, not premiums");
    // The fixing dates step back by the lag's length: the one length that has no negative cannot be stepped.
    if (fixingLag.length() == std::numeric_limits<int>::min())
        KEZ_FAIL_IN(kCtor, "The fixing lag is out of range");

    m_spotDate = m_calendar.AddBusinessDays(m_referenceDate, m_spotLag.length());

    // Each term's count bounds the caplets it reads, so the schedule spans the longest term.
    m_termCounts.clear();
    int n = 0;
    for (const Period& term : m_capTerms) {
        const int k = capletCountOf(term);
        if (k < 1) KEZ_FAIL_IN(kCtor, "Cap term ", term.ToString(), " is shorter than one caplet");
        m_termCounts.push_back(k);
        n = std::max(n, k);
    }
    m_capletCount = n;
    const std::size_t un = static_cast<std::size_t>(n), ns = m_strikes.size(), nt = m_capTerms.size();
    for (auto& m : m_capletVols) m.assign(un, std::vector<double>(ns, 0.0));
    m_fixingDates.resize(un);
    m_startDates.resize(un);
    m_endDates.resize(un);
    m_expiryTimes.resize(un);
    m_accruals.resize(un);
    m_forwards.resize(un);
    m_bondForwards.resize(un);
    m_paymentDiscounts.resize(un);
    m_fixingDiscounts.resize(un);
    for (std::size_t i = 0; i < un; ++i) {
        const Date unadjusted = m_spotDate + Period(static_cast<std::int32_t>(i) * m_indexTenor.length(), m_indexTenor.units());
        m_startDates[i] = m_calendar.Adjust(unadjusted, ModifiedFollowing);
        m_endDates[i] = m_calendar.AddPeriod(m_startDates[i], m_indexTenor, true, false);
        m_fixingDates[i] = m_calendar.AddBusinessDays(m_startDates[i], -m_fixingLag.length());
        m_expiryTimes[i] = timeTo(m_fixingDates[i]);
        m_accruals[i] = m_dayCounter.YearFraction(m_startDates[i], m_endDates[i]);
        m_forwards[i] = m_forwardCurve->ForwardRate(m_startDates[i], m_endDates[i], m_dayCounter, false, NoFrequency);
        m_bondForwards[i] = 1.0 / (1.0 + m_forwards[i] * m_accruals[i]);
        m_paymentDiscounts[i] = m_discountCurve->DiscountFactor(m_payInAdvance ? m_startDates[i] : m_endDates[i]);
        m_fixingDiscounts[i] = m_discountCurve->DiscountFactor(m_fixingDates[i]);
    }
    m_termDates.resize(nt);
    m_termTimes.resize(nt);
    for (std::size_t j = 0; j < nt; ++j) {
        const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
        m_termDates[j] = m_fixingDates[L];
        m_termTimes[j] = m_expiryTimes[L];
    }

    for (auto& m : m_termQuotes) m.assign(ns, std::vector<double>(nt, 0.0));
    m_premiums.assign(ns, std::vector<double>(nt, 0.0));
    for (std::size_t s = 0; s < ns; ++s)
        for (std::size_t j = 0; j < nt; ++j) {
            if (quotationType == PercentagePremium) {
                m_premiums[s][j] = quotes[s][j];
                continue;
            }
            const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
            for (int v = 0; v < 8; ++v)
                m_termQuotes[static_cast<std::size_t>(v)][s][j] =
                    variableValue(v, quotes[s][j], m_forwards[L], m_expiryTimes[L], m_accruals[L]);
        }

    if (m_strippingMethod == StripByNewtonMethod) StripByNewton();
    else if (m_strippingMethod == StripByBootstrapMethod) StripByBootstrap();
    else throw "Wrong stripping method";

    if (n > 1) ComputeATMVols();
    buildQueryGrids();
    m_forwardInterpolator = Interpolation<double, double, double>(m_expiryTimes, m_forwards,
                                                                  static_cast<InterpolationMethod>(m_interpolationMethod),
                                                                  EXTRAP_LINEAR);
    if (m_interpolationMethod == INTERP_CLAMPEDCUBIC && n > 1) m_forwardInterpolator.autoSetBoundaryDerivatives();
}

double CapVolStripping::BlackPrice(double F, double K, double sigma, const Date& fixingDate, int sign) const {
    const double T = timeTo(fixingDate);
    const double sT = sigma * std::sqrt(T);
    // A fixed caplet (or no volatility) is worth its intrinsic value, not 0 / 0.
    if (!(sT > 0.0)) return std::isnan(sT) ? sT : std::max(sign * (F - K), 0.0);
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2.0) / sT;
    const double d2 = d1 - sT;
    return sign * F * normalCdf(sign * d1) - sign * K * normalCdf(sign * d2);
}

double CapVolStripping::BlackVega(double F, double K, double sigma, const Date& fixingDate) const {
    const double T = timeTo(fixingDate);
    const double sT = sigma * std::sqrt(T);
    if (!(sT > 0.0)) return std::isnan(sT) ? sT : 0.0;
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2.0) / sT;
    return normalPdf(d1) * F * std::sqrt(T);
}

double CapVolStripping::capPrice(std::size_t term, double K, const std::vector<double>& vols, bool priceForm) const {
    double sum = 0.0;
    const std::size_t k = static_cast<std::size_t>(m_termCounts[term]);
    for (std::size_t i = 0; i < k; ++i) {
        const double b = priceForm ? BlackPrice(m_bondForwards[i], m_bondStrikes[i], vols[i], m_fixingDates[i], 1)
                                   : BlackPrice(m_forwards[i], K, vols[i], m_fixingDates[i], 1);
        sum += m_paymentDiscounts[i] * m_accruals[i] * b;
    }
    return sum;
}

double CapVolStripping::CapImpliedVol(double premium, double K, const Date& maturity) const {
    const double Ts = timeTo(m_spotDate);
    double sigma = std::sqrt(2.0 * std::fabs(std::log(m_forwards[0] / K)) / Ts);
    // At the money, or with no spot lag, the start above is 0 or infinite; start from 20 % instead.
    if (!std::isfinite(sigma) || sigma <= 0.0) sigma = 0.2;
    const auto priceAndVega = [&](double s, double& price, double& vega) {
        price = vega = 0.0;
        for (std::size_t i = 0; i < m_fixingDates.size() && m_fixingDates[i] <= maturity; ++i) {
            price += m_paymentDiscounts[i] * m_accruals[i] * BlackPrice(m_forwards[i], K, s, m_fixingDates[i], 1);
            vega += m_paymentDiscounts[i] * m_accruals[i] * BlackVega(m_forwards[i], K, s, m_fixingDates[i]);
        }
    };
    double price, vega;
    priceAndVega(sigma, price, vega);
    // The price rises with the volatility, so a bracket of the root is kept: a Newton step that
    // leaves it (the start above lies far out for strikes away from the first forward, where
    // plain Newton overshoots to a negative volatility) is replaced by the bracket's midpoint.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    int updates = 0;
    while (!(std::fabs(price - premium) <= 1e-15)) {
        if (updates == 1000 || !std::isfinite(price)) throw "Cannot get implied vol";
        if (price > premium) hi = std::min(hi, sigma);
        else lo = std::max(lo, sigma);
        double next = vega > 0.0 ? sigma - (price - premium) / vega : std::numeric_limits<double>::quiet_NaN();
        if (!(next > lo && next < hi)) next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * sigma;
        if (next == sigma) break; // the bracket has closed to one double
        sigma = next;
        ++updates;
        priceAndVega(sigma, price, vega);
    }
    return sigma;
}

double CapVolStripping::CapletImpliedVol(double price, double F, double K, const Date& fixingDate, int sign) const {
    const double T = timeTo(fixingDate);
    double sigma = std::sqrt(2.0 * std::fabs(std::log(F / K)) / T);
    if (!std::isfinite(sigma) || sigma <= 0.0) sigma = 0.2;
    double h = BlackPrice(F, K, sigma, fixingDate, sign);
    if ((h - price) * (h - price) <= 1e-15) return sigma;
    for (int k = 0; k < 1000; ++k) {
        const double vega = BlackVega(F, K, sigma, fixingDate);
        if (!(std::fabs(vega) >= 1e-15)) return -1.0;
        sigma -= (h - price) / vega;
        h = BlackPrice(F, K, sigma, fixingDate, sign);
        if ((h - price) * (h - price) <= 1e-15) return sigma;
    }
    return -1.0;
}

void CapVolStripping::storeColumn(std::size_t s, std::size_t i, double sigma) {
    for (int v = 0; v < 8; ++v)
        m_capletVols[static_cast<std::size_t>(v)][i][s] =
            variableValue(v, sigma, m_forwards[i], m_expiryTimes[i], m_accruals[i]);
}

void CapVolStripping::StripByNewton() {
    m_etoExpiryDates = m_etoStripping->ExpiryDates();
    const std::size_t n = static_cast<std::size_t>(m_capletCount), nt = m_capTerms.size();
    const bool yield = yieldFamily(m_interpolatedVariable);
    const std::size_t var = static_cast<std::size_t>(m_interpolatedVariable);
    m_bondStrikes.assign(n, 0.0);
    std::vector<double> parYield(nt), parPrice(nt), marketYield(nt), marketPrice(nt), modelYield(nt), modelPrice(nt);
    std::vector<double> termValues(nt), sigma(n), sigmaP(n), flat(n);
    for (std::size_t s = 0; s < m_strikes.size(); ++s) {
        const double K = m_strikes[s];
        for (std::size_t i = 0; i < n; ++i) m_bondStrikes[i] = 1.0 / (1.0 + K * m_accruals[i]);
        for (std::size_t j = 0; j < nt; ++j) {
            const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
            const double sj = m_quotationType == ParYieldVolatility ? m_termQuotes[0][s][j]
                                                                     : CapImpliedVol(m_premiums[s][j], K, m_termDates[j]);
            parYield[j] = sj;
            parPrice[j] = variableValue(4, sj, m_forwards[L], m_expiryTimes[L], m_accruals[L]);
            termValues[j] = variableValue(m_interpolatedVariable, sj, m_forwards[L], m_expiryTimes[L], m_accruals[L]);
            std::fill(flat.begin(), flat.end(), sj);
            marketYield[j] = capPrice(j, K, flat, false);
            std::fill(flat.begin(), flat.end(), parPrice[j]);
            marketPrice[j] = capPrice(j, K, flat, true);
        }
        Interpolation<double, double, double> term(m_termTimes, termValues,
                                                   static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
        if (m_interpolationMethod == INTERP_CLAMPEDCUBIC) term.autoSetBoundaryDerivatives();
        for (std::size_t i = 0; i < n; ++i) {
            const double F = m_forwards[i], tau = m_accruals[i], T = m_expiryTimes[i];
            if (m_fixingDates[i] > m_termDates[0]) {
                const double v = term.Interpolate(T);
                if (yield) {
                    sigma[i] = ToYieldVol(v, F, T, tau);
                    sigmaP[i] = tau * sigma[i] * F / (1.0 + F * tau);
                } else {
                    sigmaP[i] = ToPriceVol(v, F, T, tau);
                    sigma[i] = sigmaP[i] * (1.0 + F * tau) / (F * tau);
                }
            } else {
                sigma[i] = parYield[0];
                sigmaP[i] = parPrice[0];
            }
        }
        for (std::size_t j = 0; j < nt; ++j) {
            modelYield[j] = capPrice(j, K, sigma, false);
            modelPrice[j] = capPrice(j, K, sigmaP, true);
        }
        if (yield) SolveCapletVols(K, marketYield, modelYield, sigma);
        else SolveCapletVols(K, marketPrice, modelPrice, sigmaP);

        for (std::size_t i = 0; i < n; ++i) {
            if (yield) {
                storeColumn(s, i, sigma[i]);
            } else {
                const double F = m_forwards[i], T = m_expiryTimes[i], p = sigmaP[i];
                m_capletVols[4][i][s] = p;
                m_capletVols[5][i][s] = p * F;
                m_capletVols[6][i][s] = p * F * T;
                m_capletVols[7][i][s] = p * p * T;
            }
        }
        (void)var;
    }
}

void CapVolStripping::SolveCapletVols(double strike, const std::vector<double>& marketPrices,
                                      std::vector<double>& modelPrices, std::vector<double>& vols) {
    const double K = strike;
    const bool yield = yieldFamily(m_interpolatedVariable);
    const std::size_t n = vols.size(), nt = marketPrices.size();
    const double tolerance = std::fabs(m_forwards[0] - K) < 0.5 * m_forwards[0] ? 1e-5 : 1e-3;
    std::vector<double> r(nt);
    const auto error = [&] {
        double e = 0.0;
        for (std::size_t j = 0; j < nt; ++j) {
            r[j] = modelPrices[j] - marketPrices[j];
            e += r[j] * r[j];
        }
        return std::sqrt(e);
    };
    double err = error();
    int updates = 0;
    DenseMatrix J(nt, std::vector<double>(n, 0.0)), A;
    // A NaN error compares false with the tolerance: it is a failure, not convergence.
    while (err > tolerance || std::isnan(err)) {
        if (updates == 100 || std::isnan(err)) throw "Newton doesn't converge";
        for (std::size_t j = 0; j < nt; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                if (m_fixingDates[i] <= m_termDates[j]) {
                    const double vega = yield ? BlackVega(m_forwards[i], K, vols[i], m_fixingDates[i])
                                              : BlackVega(m_bondForwards[i], m_bondStrikes[i], vols[i], m_fixingDates[i]);
                    J[j][i] = m_fixingDiscounts[i] * m_accruals[i] * vega;
                } else {
                    J[j][i] = 0.0;
                }
            }
        PseudoInverse(J, A);
        for (int i = 0; i < m_etoCount && static_cast<std::size_t>(i) < A.size(); ++i)
            std::fill(A[static_cast<std::size_t>(i)].begin(), A[static_cast<std::size_t>(i)].end(), 0.0);
        if (A.empty() || A.front().size() != r.size()) throw "Dimensions don't match";
        for (std::size_t i = 0; i < n; ++i) {
            double step = 0.0;
            for (std::size_t j = 0; j < nt; ++j) step += A[i][j] * r[j];
            vols[i] -= step;
        }
        ++updates;
        for (std::size_t j = 0; j < nt; ++j) modelPrices[j] = capPrice(j, K, vols, !yield);
        err = error();
    }
}

void CapVolStripping::StripByBootstrap() {
    const std::size_t n = static_cast<std::size_t>(m_capletCount);
    const std::size_t var = static_cast<std::size_t>(m_interpolatedVariable);
    m_bondStrikes.assign(n, 0.0);
    for (std::size_t a = 0; a < m_strikes.size(); ++a) {
        const double K = m_strikes[a];
        for (std::size_t i = 0; i < n; ++i) m_bondStrikes[i] = 1.0 / (1.0 + K * m_accruals[i]);
        Interpolation<double, double, double> term(m_termTimes, m_termQuotes[var][a],
                                                   static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
        if (m_interpolationMethod == INTERP_CLAMPEDCUBIC) term.autoSetBoundaryDerivatives();
        const double firstQuote = m_termQuotes[0][a][0];
        double S = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double F = m_forwards[i], T = m_expiryTimes[i], tau = m_accruals[i];
            double sigma;
            if (T > m_termTimes[0]) {
                const double p = m_fixingDates[i] > m_termDates[0] ? ToYieldVol(term.Interpolate(T), F, T, tau) : firstQuote;
                double C = 0.0;
                for (std::size_t j = 0; j <= i; ++j) C += BlackPrice(m_forwards[j], K, p, m_fixingDates[j], 1);
                sigma = CapletImpliedVol(C - S, F, K, m_fixingDates[i], 1);
                if (sigma == -1.0) sigma = i > 0 ? m_capletVols[0][i - 1][a] : firstQuote;
            } else {
                sigma = firstQuote;
            }
            storeColumn(a, i, sigma);
            S += BlackPrice(F, K, sigma, m_fixingDates[i], 1);
        }
    }
}

void CapVolStripping::ComputeATMVols() {
    const std::size_t n = static_cast<std::size_t>(m_capletCount);
    const std::size_t var = static_cast<std::size_t>(m_interpolatedVariable);
    for (auto& v : m_atmVols) v.assign(n, 0.0);
    Interpolation<double, double, double> smile(m_strikes, m_capletVols[var][0],
                                                static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
    for (std::size_t i = 0; i < n; ++i) {
        smile.setPoints(m_strikes, m_capletVols[var][i]);
        const double F = m_forwards[i], T = m_expiryTimes[i], tau = m_accruals[i];
        const double v = smile.Interpolate(F);
        const double y = ToYieldVol(v, F, T, tau), p = ToPriceVol(v, F, T, tau);
        const double values[8] = {y, y * F, y * F * T, y * y * T, p, p * F, p * F * T, p * p * T};
        for (std::size_t c = 0; c < 8; ++c) m_atmVols[c][i] = values[c];
    }
}

double CapVolStripping::ATMRate(const Date& date) const { return m_forwardInterpolator.Interpolate(timeTo(date)); }

double CapVolStripping::FairSwapRate(const Date& valueDate, const Date& startDate, const Date& endDate) const {
    // The swap pays at the index frequency, so a tenor that does not divide the year rounds the
    // payments to the next coarser standard frequency; the floating leg still fixes on the index.
    const Frequency frequency =
        m_indexTenor == Period("7D") ? Weekly
                                     : longToFrequency(static_cast<std::int32_t>(12.0 / m_indexTenor.ToMonths()));
    const Schedule schedule(startDate, endDate, frequency, Calendar(), Actual, false, false, false, false, true, true,
                            Date(), false);
    const boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>(m_calendar);
    VanillaSwap swap(valueDate, schedule, 0.05, calendar, m_dayCounter, true, frequency, m_dayCounter, 0, Once,
                     1000000.0, "", 0, 0.0, false, -1, true, 0, 0, calendar, calendar, 0, 0);
    return swap.FairValue(m_discountCurve, m_discountCurve, m_forwardCurve, m_discountCurve);
}

} // namespace kez
