#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "kez/math/NormalDistribution.hpp"

namespace kez {

// Closed-form calculator of European vanilla options under Garman-Kohlhagen: Black-Scholes with a
// domestic (pricing-currency) and a foreign continuously compounded rate. T is the expiry time that
// scales the volatility; Td the delivery time over which both rates discount and to which the
// forward runs. Construction computes what a price needs once (discount factors, d1, d2 and their
// distribution values); the densities are computed by the Greeks that use them.
//
// Option type 0 is a call; any other value is a put. A calculator is a plain value; one thread uses
// an object at a time, since the Greeks fill caches (the densities, dd1/dsigma). The class-level operations build
// temporary calculators and are reentrant.
class BSVanilla {
public:
    // From spot: F = S * DFf / DFd. S = 0 is accepted; S < 0 throws the text " Spot must be positive.".
    BSVanilla(int type, double K, double sigma, double T, double Td, double rd, double rf, double S);

    // From a forward, used as given. S = -1 stands for "not known" and is replaced by an annually
    // compounded spot over the expiry time, F / ((1 + rd) / (1 + rf))^T.
    // The forward form takes part in overload resolution only for a floating-point first argument,
    // so that a call written with an integer strike, BSVanilla(0, 100, 0.2, ...), is not ambiguous.
    template <typename Forward, typename = std::enable_if_t<std::is_floating_point<Forward>::value>>
    BSVanilla(Forward F, int type, double K, double sigma, double T, double Td, double rd, double rf,
              double S = -1)
        : BSVanilla(ForwardTag{}, static_cast<double>(F), type, K, sigma, T, Td, rd, rf, S) {}

    // An empty calculator for holders that assign a real one before any use: it computes nothing,
    // and its figures mean nothing.
    struct Unset {};
    explicit BSVanilla(Unset) noexcept {}

    // Stores the inputs and both discount factors; sigma < 1e-10 raises Error.
    void SetBasicParameters(int type, double K, double sigma, double T, double Td, double rd, double rf);

    double Price() const;
    double Delta(bool plain) const;
    double ForwardDelta(bool plain) const;
    double Gamma() const;
    double Vega() const;   // per unit of volatility (1.0 = 100%)
    double Theta() const;  // per calendar day
    double Rho() const;    // per unit of domestic rate
    double Phi() const;    // foreign-rate term with a positive sign; the option applies sign and scale
    double Vanna() const;
    double DvegaDspot() const;
    double Volga() const;
    double DvegaDvol() const;
    double Dd1Dvol() const;
    double VegaDigital() const;
    double VegaIDDigital() const;

    double Spot() const { return m_S; }
    double Forward() const { return m_F; }

    // --- Operations without calculator state -------------------------------------------------

    // Discounted Black price on a forward; the rate after r does not enter. S = -1 means S = F.
    static double ForwardOptionPrice(double K, double F, int type, double sigma, double T, double Td, double r,
                                     double unusedRate, double S = -1);
    static double UndiscountedOptionPrice(int type, double K, double F, double sigma, double T);
    static double FutureOptPrice(int type, double K, double F, double r, double sigma, double T);

    // Delta of a strike. Failures (bad volatility, negative spot) raise their exception.
    static double DeltaImpliedFromStrike(int type, double K, double sigma, double T, double Td, double rf,
                                         double rd, double S, bool plain);
    // Delta of a strike from an explicit forward (F = 0: from S and the rates). Convention 0 spot,
    // any other forward.
    static double DeltaForStrike(int type, double K, double sigma, double T, double Td, double rf, double rd,
                                 double S, double F, int deltaConvention, bool premiumAdjusted);
    // Strike of a delta by Newton-Raphson. A failed search throws " Newton-Raphson failed.", or
    // returns -1 when returnMinusOneOnFailure is set.
    static double StrikeImpliedFromDelta(int type, double delta, double sigma, double T, double Td, double rf,
                                         double rd, double S, double F, double initialStrike, bool plain,
                                         bool returnMinusOneOnFailure = false);
    // Strike of a delta from a spot; refVol is accepted for the callers' sake and does not enter.
    static double StrikeFromDelta(double delta, double S, double rd, double rf, double sigma, double T2, double T,
                                  int type, int deltaConvention, bool premiumAdjusted, bool atmForward,
                                  double refVol);
    // Strike of a delta from a forward; refVol does not enter.
    static double strikeFromDelta(double delta, double F, double rd, double rf, double sigma, double T, double T2,
                                  int type, int deltaConvention, bool premiumAdjusted, bool atmForward,
                                  double refVol, double S);
    // Strike that reproduces a price; `unusedFlag` does not enter.
    static double ImpliedStrike(int type, double price, double sigma, double T, double Td, double rd, double rf,
                                double S, bool unusedFlag, double initialStrike = 0.0, double tolerance = 1e-10,
                                int iterationLimit = 100);

    // Implied volatilities by bisection between 1.1 * volLimit and 5 (or 20).
    static double VolImpliedFromForwardPrice(double K, double F, int type, double T, double Td, double r,
                                             double unusedRate, double price, double volLimit);
    static double VolImpliedFromForwardPrice(int type, double K, double F, double T, double price,
                                             double volLimit);
    static double VolImpliedFromFutureOptPrice(int type, double K, double F, double r, double T, double price,
                                               double volLimit);
    // Implied volatility of a spot price in [1e-10, max(1, upper)]: Newton steps kept inside the
    // bracket, bisection where a step would leave it; the first trial is the bracket's midpoint and
    // the answer reproduces the price to the tolerance, as the bisection's does.
    static double VolImpliedFromPrice(int type, double S, double T, double Td, double K, double rf, double rd,
                                      double price, double upper, double tolerance, int iterationLimit);

private:
    struct ForwardTag {};
    BSVanilla(ForwardTag, double F, int type, double K, double sigma, double T, double Td, double rd, double rf,
              double S);
    void computeTerms();
    // Fills the distribution values at w d1 and w d2 and the density at d1.
    void distributionValues(double w, double d1, double d2, double F, double K);
    bool expired() const { return m_T < 1e-10; }
    double expiredDelta() const;
    double dd1dsigma() const;
    // The densities are computed by the first Greek that needs them (a price needs neither) and
    // kept, like the dd1/dsigma cache; NaN stands for "not yet".
    double nd1() const {
        if (std::isnan(m_nd1)) m_nd1 = normalPdf(m_d1);
        return m_nd1;
    }
    double nd2() const {
        if (std::isnan(m_nd2)) m_nd2 = normalPdf(m_d2);
        return m_nd2;
    }

    int m_type = 0;
    double m_w = 1.0;
    double m_sigma = 0.0;
    double m_sigma2 = 0.0;
    double m_Td = 0.0;
    double m_T = 0.0;
    double m_d1 = 0.0;
    double m_d2 = 0.0;
    mutable double m_dd1dsigma = 0.0; // 0 = not yet computed
    double m_rd = 0.0;
    double m_rf = 0.0;
    double m_F = 0.0;
    double m_S = 0.0;
    double m_DFd = 1.0;
    double m_DFf = 1.0;
    double m_sqrtT = 0.0;
    double m_Nwd1 = 0.0;
    double m_Nwd2 = 0.0;
    mutable double m_nd1 = std::numeric_limits<double>::quiet_NaN();
    mutable double m_nd2 = std::numeric_limits<double>::quiet_NaN();
    double m_sigmaSqrtT = 0.0;
    double m_K = 0.0;
};

} // namespace kez
