/*
 * Values a cash-or-nothing digital and its greeks, either in closed form or as a narrow spread of
 * two vanillas. Each method picks its route from m_method: the closed form works from d2, while
 * the other route goes through spread, which calls vanilla at K - eps and K + eps. Diffusion runs
 * over m_T and discounting over m_Td, so the two times must not be interchanged. Where a method
 * has no route for the code, it ends in DIGITAL_FAIL.
 */
#include "kez/engines/DigitalOptionBS.hpp"

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

double digitalBsCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double pdf(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

} // namespace

// The function name is joined to the prefix by literal concatenation, so it must be a string
// literal. Non-void methods end with this macro and rely on it not returning.
#define DIGITAL_FAIL(function, text) KEZ_FAIL_IN("kez::DigitalOptionBS::" function, text)

// A forward of exactly 0 is replaced: S = 100, rd = 0.05, rf = 0.02 and Td = 1 give 100 e^0.03,
// about 103.05.
DigitalOptionBS::DigitalOptionBS(double S, double K, double rd, double rf, double sigma, double T, double Td,
                                 double F, int digitalType, int pricingMethod, double eps)
    : OptionBase(S, rd, rf, sigma, T, Td, F == 0.0 ? S * std::exp((rd - rf) * Td) : F, pricingMethod),
      m_digitalType(digitalType), m_eps(eps) {
    m_strike = K;
    // The two codes run opposite ways: digital type 1, the call, becomes option type 0. isCall
    // reads the digital type, so do not mix them.
    m_optionType = digitalType == 1 ? 0 : 1;
}

std::unique_ptr<OptionBase> DigitalOptionBS::Clone() const { return std::make_unique<DigitalOptionBS>(*this); }

double DigitalOptionBS::vanilla(Form form, bool call, double k, double sigma) const {
    const double S = m_spot, T = m_T, Td = m_Td;
    const double Dd = std::exp(-m_rd * Td), Df = std::exp(-m_rf * Td);
    // At expiry sd would be 0 and d1 undefined, so price and delta fall back to the exercise value
    // and its slope, and the other forms to 0.
    if (T <= 0.0) {
        if (form == Form::Price) return call ? std::max(S - k, 0.0) : std::max(k - S, 0.0);
        if (form == Form::Delta) return call ? (S > k ? 1.0 : 0.0) : (S < k ? -1.0 : 0.0);
        return 0.0;
    }
    const double sd = sigma * std::sqrt(T);
    // With S = k, equal rates, sigma = 0.2 and T = 1, sd is 0.2, d1 is 0.1 and d2 is -0.1.
    const double d1 = (std::log(S / k) + (m_rd - m_rf + 0.5 * sigma * sigma) * T) / sd;
    const double d2 = d1 - sd;
    switch (form) {
    case Form::Price:
        return call ? S * Df * digitalBsCdf(d1) - k * Dd * digitalBsCdf(d2) : k * Dd * digitalBsCdf(-d2) - S * Df * digitalBsCdf(-d1);
    case Form::Delta: return call ? Df * digitalBsCdf(d1) : -Df * digitalBsCdf(-d1);
    // Gamma and vega ignore the call flag, because call and put differ by an amount linear in S
    // and free of sigma.
    case Form::Gamma: return Df * pdf(d1) / (S * sd);
    case Form::Vega: return S * Df * pdf(d1) * std::sqrt(T);
    case Form::Theta: {
        // Minus the change of the price as the expiry (through d1, d2) and the delivery (through
        // the discount factors) both lengthen; with T = Td it is the textbook theta.
        const double dd1 = (m_rd - m_rf + 0.5 * sigma * sigma) / (sigma * std::sqrt(T)) - d1 / (2.0 * T);
        const double dd2 = (m_rd - m_rf - 0.5 * sigma * sigma) / (sigma * std::sqrt(T)) - d2 / (2.0 * T);
        const double byExpiry = S * Df * pdf(d1) * dd1 - k * Dd * pdf(d2) * dd2;
        const double byDelivery = call ? m_rd * k * Dd * digitalBsCdf(d2) - m_rf * S * Df * digitalBsCdf(d1)
                                       : m_rf * S * Df * digitalBsCdf(-d1) - m_rd * k * Dd * digitalBsCdf(-d2);
        return -(byExpiry + byDelivery);
    }
    // When T = Td the contributions through d1 and d2 cancel, which leaves only the derivative of
    // the discount factor here and in Phi.
    case Form::Rho: return call ? k * Td * Dd * digitalBsCdf(d2) : -k * Td * Dd * digitalBsCdf(-d2);
    case Form::Phi: return call ? -Td * S * Df * digitalBsCdf(d1) : Td * S * Df * digitalBsCdf(-d1);
    }
    return 0.0;
}

// Approximates the strike derivative of a vanilla, so eps must not be 0. At expiry with K = 100
// and eps = 0.5, a call at S = 105 gives (5.5 - 4.5) / 1 = 1, and at S = 100 it gives 0.5: the
// step becomes a ramp of width 2 eps.
double DigitalOptionBS::spread(Form form, double sigma) const {
    const double K = m_strike, e = m_eps;
    if (isCall()) return (vanilla(form, true, K - e, sigma) - vanilla(form, true, K + e, sigma)) / (2.0 * e);
    // The legs swap for the put because its value rises with the strike; this keeps the replicated
    // price positive.
    return (vanilla(form, false, K + e, sigma) - vanilla(form, false, K - e, sigma)) / (2.0 * e);
}

double DigitalOptionBS::Price() {
    const double DF = std::exp(-m_rd * m_Td);
    if (m_method == 0 || m_method == 6) {
        // Returns before the division by sd; a NaN spot is passed on instead of being hidden
        // behind a 0.
        if (m_T <= 0.0) return std::isnan(m_spot) ? m_spot : 0.0;
        const double sd = m_sigma * std::sqrt(m_T);
        const double d2 = (std::log(m_spot / m_strike) + (m_rd - m_rf - 0.5 * m_sigma * m_sigma) * m_T) / sd;
        // N(d2) is the risk-neutral chance of ending above K and N(-d2) that of ending below, so
        // call and put add up to DF.
        return DF * digitalBsCdf(isCall() ? d2 : -d2);
    }
    if (m_method == 3) {
        // The call spread replicates the call; the put is its complement.
        const double e = m_eps, K = m_strike;
        const double D = (vanilla(Form::Price, true, K - e, m_sigma) - vanilla(Form::Price, true, K + e, m_sigma)) /
                         (2.0 * e);
        return isCall() ? D : DF - D;
    }
    DIGITAL_FAIL("Price", "Unknown pricing method for DigitalOptionBS!");
}

// Declares the locals shared by the closed-form branches, so it can be used once per scope and
// needs m_T and m_sigma above 0. The casts to void silence warnings in branches that leave some of
// them unused.
#define DIGITAL_D12                                                                                   \
    const double sd = m_sigma * std::sqrt(m_T);                                                       \
    const double d2 = (std::log(m_spot / m_strike) + (m_rd - m_rf - 0.5 * m_sigma * m_sigma) * m_T) / sd; \
    const double d1 = d2 + sd;                                                                        \
    const double DF = std::exp(-m_rd * m_Td);                                                         \
    const double sign = isCall() ? 1.0 : -1.0;                                                        \
    (void)d1;                                                                                         \
    (void)DF;                                                                                         \
    (void)sign

double DigitalOptionBS::calculateBSDelta(bool raw) {
    // The greeks divide by sd, which vanishes with T. With T in years the cutoff is about half a
    // minute.
    if (m_T <= 1e-6) return 0.0;
    double delta;
    if (m_method == 0) {
        DIGITAL_D12;
        // Follows from dd2/dS = 1 / (S sd). For S = K = 100, zero rates, sigma = 0.2 and T = 1, d2
        // is -0.1 and the call delta about 0.397 / 20 = 0.0198.
        delta = sign * DF * pdf(d2) / (m_spot * sd);
    } else {
        delta = spread(Form::Delta, m_sigma);
    }
    // Takes off the premium expressed in units of the underlying. In the same example the price is
    // about 0.460, so the delta falls by 0.0046 to about 0.0152.
    if (!raw) delta -= Price() / m_spot;
    return delta;
}

double DigitalOptionBS::calculateBSForwardDelta(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    if (m_method == 0) {
        const double sd = m_sigma * std::sqrt(m_T);
        const double F = m_forward;
        // Equals d2 when T = Td and the forward is the default one, since log F then already holds
        // the rate drift.
        const double dt = (std::log(F / m_strike) - 0.5 * m_sigma * m_sigma * m_T) / sd;
        const double DF = std::exp(-m_rd * m_Td);
        const double w = raw ? 1.0 : 1.0 / F;
        return (isCall() ? 1.0 : -1.0) * DF * pdf(dt) / (m_sigma * F * std::sqrt(m_T)) * w;
    }
    if (m_method == 3) return calculateBSDelta(raw) * std::exp(m_rf * m_Td);
    DIGITAL_FAIL("calculateBSForwardDelta", "unknow pricing method for DigitalOptinBS!");
}

double DigitalOptionBS::calculateBSGamma(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    const double S = m_spot;
    if (m_method == 0) {
        DIGITAL_D12;
        // In the last bracket, d2 / sd comes from the slope of the density and 1 from the factor 1
        // / S in delta. At S = 100 the scaling is 100 when raw and 1 otherwise.
        return -sign * DF * pdf(d2) / (S * S * sd) * (d2 / sd + 1.0) * (raw ? S * S : S) / 100.0;
    }
    if (m_method == 3) return spread(Form::Gamma, m_sigma) * S * (raw ? S : 1.0) / 100.0;
    DIGITAL_FAIL("calculateBSGamma", "unknow pricing method for DigitalOptinBS!");
}

double DigitalOptionBS::calculateBSVega(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    const double w = raw ? 1.0 : 1.0 / m_forward;
    if (m_method == 0) {
        DIGITAL_D12;
        // Uses dd2/dsigma = -d1 / sigma, hence d1 in a formula otherwise built on d2. The call's
        // vega turns negative once d1 is positive.
        return -sign * DF * pdf(d2) * d1 / m_sigma * w / 100.0;
    }
    if (m_method == 3) return spread(Form::Vega, m_sigma) * w / 100.0;
    DIGITAL_FAIL("calculateBSVega", "unknown pricing method for DigitalOptionBS!");
}

double DigitalOptionBS::calculateBSTheta(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    if (m_method == 0) {
        DIGITAL_D12;
        const double w = raw ? 1.0 : 1.0 / m_spot;
        // C is the change of the price DF N(+-d2) as the expiry lengthens: -rd DF N(+-d2) from the
        // discounting, +-DF n(d2) dd2/dT from d2, with dd2/dT = mu / (sigma sqrt(T)) - d2 / (2T).
        const double mu = m_rd - m_rf - 0.5 * m_sigma * m_sigma;
        // This is the negative of the call's d2 term, so the call subtracts it and the put adds
        // it.
        const double decay = -DF * pdf(d2) * (mu / sd - d2 / (2.0 * m_T));
        const double C = isCall() ? -m_rd * DF * digitalBsCdf(d2) - decay : decay - m_rd * DF * digitalBsCdf(-d2);
        // The digital's own decay per day: -dV/dT / 365, with no spot scaling (which would make the
        // figure depend on the spot's level and not on the price's change).
        return -C * w / 365.0;
    }
    if (m_method == 3) return spread(Form::Theta, m_sigma) / m_spot / 365.0;
    DIGITAL_FAIL("calculateBSTheta", "unknow pricing method for DigitalOptinBS!");
}

double DigitalOptionBS::calculateBSRho(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    const double w = raw ? 1.0 : 1.0 / m_spot;
    if (m_method == 0) {
        DIGITAL_D12;
        // The first term is the gain through d2, as dd2/drd = sqrt(T) / sigma; the second is the
        // loss from heavier discounting.
        const double E = DF * pdf(d2) * std::sqrt(m_T) / m_sigma - m_T * DF * digitalBsCdf(d2);
        // The put is DF less the call, so its rho is -T DF less the call's.
        return (isCall() ? E : -m_T * DF - E) * w / 100.0;
    }
    if (m_method == 3) return spread(Form::Rho, m_sigma) * w;
    DIGITAL_FAIL("calculateBSRho", "unknow pricing method for DigitalOptinBS!");
}

double DigitalOptionBS::calculateBSPhi(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    const double w = raw ? 1.0 : 1.0 / m_spot;
    if (m_method == 0) {
        DIGITAL_D12;
        // The foreign rate moves the price DF N(+-d2) through d2 only: dd2/drf = -sqrt(T) / sigma.
        const double G = -DF * pdf(d2) * std::sqrt(m_T) / m_sigma;
        // A higher foreign rate lowers the drift, so what the call loses the put gains.
        return (isCall() ? G : -G) * w / 100.0;
    }
    if (m_method == 3) return spread(Form::Phi, m_sigma) * w;
    DIGITAL_FAIL("calculateBSPhi", "unknown pricing method for DigitalOptionBS!");
}

double DigitalOptionBS::calculateBSVanna(bool raw) {
    if (m_T <= 0.0) return 0.0;
    const double w = raw ? 1.0 : 1.0 / m_spot;
    if (m_method == 0) {
        DIGITAL_D12;
        // This is S times the sigma derivative of the unadjusted delta: d1 d2 comes from the shift
        // of d2, and -1 from the factor 1 / sigma.
        return sign * DF * pdf(d2) * (d1 * d2 - 1.0) / (m_sigma * m_sigma * std::sqrt(m_T)) / 100.0 * w;
    }
    // Mixed difference of the spread delta over sigma +- 1e-4, times S like the closed form's
    // scaling so that both methods answer in the same units.
    const double h = 1e-4;
    // Both legs need a positive volatility, so sigma must exceed h.
    const double up = spread(Form::Delta, m_sigma + h), down = spread(Form::Delta, m_sigma - h);
    return (up - down) / (2.0 * h) * m_spot * w / 100.0;
}

double DigitalOptionBS::calculateBSVolga(bool raw) {
    if (m_T <= 1e-6) return 0.0;
    const double w = raw ? 1.0 : 1.0 / m_spot;
    if (m_method == 0) {
        DIGITAL_D12;
        // As d2 = d1 - sd, the bracket equals d1 + d2 - d1 d1 d2. With d1 = 0.1, d2 = -0.1 and sd
        // = 0.2 both forms give 0.001.
        return sign * DF * pdf(d2) * ((2.0 - d1 * d2) * d1 - sd) / (m_sigma * m_sigma) / 100.0 * w;
    }
    const double h = 1e-4;
    // Central second difference; the literal 1e-8 is h squared, so the two must change together.
    return (spread(Form::Price, m_sigma + h) - 2.0 * spread(Form::Price, m_sigma) + spread(Form::Price, m_sigma - h)) /
           1e-8 * w;
}

#undef DIGITAL_D12
#undef DIGITAL_FAIL

} // namespace kez
