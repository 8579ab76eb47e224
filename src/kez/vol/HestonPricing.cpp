#include "kez/vol/HestonModel.hpp"

#include "kez/core/Error.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace kez {

namespace {

using Complex = std::complex<double>;

constexpr double kOneOverPi = 0.3183098861837907;
// Strikes below this fraction of the spot are priced by parity (see CarrMadanPrices).
constexpr double kDeepInTheMoney = 1e-4;

// The FFTW planner is not thread-safe and planning costs more than a transform of the sizes used
// here, so each size is planned once, under a lock, on scratch arrays from fftw_malloc; transforms
// run with fftw_execute_dft on other fftw_malloc arrays, which share that alignment. The cache is
// bounded: sizes beyond it are planned for the one call.
class PlanCache {
public:
    static PlanCache& instance() {
        // Never destroyed: transforms may still run while the process ends.
        static PlanCache* cache = new PlanCache;
        return *cache;
    }

    // A plan for n points, and whether the caller owns it (destroys it after use).
    std::pair<fftw_plan, bool> plan(int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_plans.find(n);
        if (found != m_plans.end()) return {found->second, false};
        fftw_complex* in = fftw_alloc_complex(static_cast<std::size_t>(n));
        fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n));
        if (in == nullptr || out == nullptr) {
            fftw_free(in);
            fftw_free(out);
            throw std::bad_alloc();
        }
        fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_free(in);
        fftw_free(out);
        if (p == nullptr) throw std::runtime_error("ForwardFFT: FFTW could not plan the transform");
        if (m_plans.size() >= kMaxSizes) return {p, true};
        m_plans.emplace(n, p);
        return {p, false};
    }

    // The planner and plan destruction share FFTW's global state with planning.
    void destroy(fftw_plan p) {
        std::lock_guard<std::mutex> lock(m_mutex);
        fftw_destroy_plan(p);
    }

private:
    static constexpr std::size_t kMaxSizes = 16;
    std::mutex m_mutex;
    std::map<int, fftw_plan> m_plans;
};

// Input and output arrays of one transform, aligned as FFTW planned them.
class FFTBuffers {
public:
    explicit FFTBuffers(std::size_t n)
        : m_in(fftw_alloc_complex(n)), m_out(fftw_alloc_complex(n)), m_n(n) {
        if (m_in == nullptr || m_out == nullptr) {
            fftw_free(m_in);
            fftw_free(m_out);
            throw std::bad_alloc();
        }
    }
    ~FFTBuffers() {
        fftw_free(m_in);
        fftw_free(m_out);
    }
    FFTBuffers(const FFTBuffers&) = delete;
    FFTBuffers& operator=(const FFTBuffers&) = delete;

    Complex* in() { return reinterpret_cast<Complex*>(m_in); }
    const Complex* out() const { return reinterpret_cast<const Complex*>(m_out); }

    void transform() {
        if (m_n == 0) return;
        auto [p, owned] = PlanCache::instance().plan(static_cast<int>(m_n));
        fftw_execute_dft(p, m_in, m_out);
        if (owned) PlanCache::instance().destroy(p);
    }

private:
    fftw_complex* m_in;
    fftw_complex* m_out;
    std::size_t m_n;
};

// Coefficients of the natural cubic spline through (x, y): value y_i + b_i t + c_i t^2 + d_i t^3 on
// piece i; b, c, d of the last node stay 0, so that beyond it the value is y_n.
struct SplineCoefficients {
    std::vector<double> b, c, d;
};

SplineCoefficients naturalSplineCoefficients(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t count = x.size();
    const std::size_t n = count - 1;
    SplineCoefficients s;
    s.b.assign(count, 0.0);
    s.c.assign(count, 0.0);
    s.d.assign(count, 0.0);
    if (n == 0) return s;
    std::vector<double> h(n), mu(count, 0.0), z(count, 0.0);
    for (std::size_t i = 0; i < n; ++i) h[i] = x[i + 1] - x[i];
    for (std::size_t i = 1; i < n; ++i) {
        const double a = 3.0 * (y[i + 1] - y[i]) / h[i] - 3.0 * (y[i] - y[i - 1]) / h[i - 1];
        const double l = 2.0 * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l;
        z[i] = (a - h[i - 1] * z[i - 1]) / l;
    }
    for (std::size_t k = n; k-- > 0;) {
        s.c[k] = z[k] - mu[k] * s.c[k + 1];
        s.b[k] = (y[k + 1] - y[k]) / h[k] - h[k] * (s.c[k + 1] + 2.0 * s.c[k]) / 3.0;
        s.d[k] = (s.c[k + 1] - s.c[k]) / (3.0 * h[k]);
    }
    return s;
}

double splineValue(const std::vector<double>& x, const std::vector<double>& y, const SplineCoefficients& s,
                   double point) {
    // The first node at or above the point (a NaN point finds the first node and gives NaN).
    const std::size_t m = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), point) - x.begin());
    const std::size_t piece = m == 0 ? 0 : (m < x.size() ? m - 1 : x.size() - 1);
    const double t = point - x[piece];
    return y[piece] + t * (s.b[piece] + t * (s.c[piece] + t * s.d[piece]));
}

// The first maturity at which the moment E[S_T^p] of the Heston model is infinite (infinity when
// it never is): the time at which the Riccati equation B' = sigma^2 B^2 / 2 + (rho sigma p - kappa) B
// + p (p - 1) / 2, B(0) = 0, of the moment's variance coefficient blows up.
double momentExplosionTime(const std::vector<double>& parameters, double p) {
    const double kappa = parameters[0], sigma = parameters[2], rho = parameters[3];
    const double inf = std::numeric_limits<double>::infinity();
    const double a = 0.5 * sigma * sigma;
    const double b = rho * sigma * p - kappa;
    const double c = 0.5 * p * (p - 1.0);
    if (!(a > 0.0)) return inf;  // no vol-of-vol: the equation is linear (NaN parameters give NaN prices anyway)
    const double D = b * b - 4.0 * a * c;
    if (D < 0.0) {
        const double w = std::sqrt(-D);
        return 2.0 / w * (0.5 * 3.14159265358979323846 - std::atan(b / w));
    }
    if (b < 0.0) return inf;  // B settles at the smaller (positive) root
    if (D == 0.0) return 2.0 / b;
    const double w = std::sqrt(D);
    return std::log((b + w) / (b - w)) / w;
}

// E[integral of v over [0, T]] = theta T + (v0 - theta) (1 - exp(-kappa T)) / kappa.
double expectedTotalVariance(const std::vector<double>& parameters, double T) {
    const double kappa = parameters[0], theta = parameters[1], v0 = parameters[4] * parameters[4];
    const double decay = kappa > 0.0 ? -std::expm1(-kappa * T) / kappa : T;
    return theta * T + (v0 - theta) * decay;
}

// The integrand of Lewis's call formula on the contour Im z = -1/2, less the same integrand of the
// Black-Scholes model whose total variance is the Heston model's expected one (a control variate
// that takes the integrand's bulk away). On that contour z^2 + iz = u^2 + 1/4 is real and the
// moment E[S_T^(1/2)] is finite for every parameter set, so the integrand exists whatever the
// maturity. The characteristic function is written in the form whose logarithm never crosses its
// branch cut (g = (beta - d) / (beta + d), |g| < 1), with beta - d taken as -sigma^2 (u^2 + 1/4) /
// (beta + d) and the logarithm near 1 as log1p, so that a small vol-of-vol loses no digits.
struct LewisIntegrand {
    double kappa, theta, sigma, rho, v0, T, x, w;

    // The characteristic function of ln(S_T / F) at u - i/2.
    Complex phi(double u) const {
        const double q = u * u + 0.25;
        const double sigma2 = sigma * sigma;
        const Complex beta(kappa - 0.5 * rho * sigma, -rho * sigma * u);
        const Complex d = std::sqrt(beta * beta + sigma2 * q);
        const Complex bpd = beta + d;
        const Complex bmdOverSigma2 = -q / bpd;  // (beta - d) / sigma^2
        const Complex g = sigma2 * bmdOverSigma2 / bpd;
        const Complex E = std::exp(-d * T);
        // R - 1 = g (1 - E) / (1 - g), over sigma^2; ln R = log1p(R - 1).
        const Complex rm1OverSigma2 = bmdOverSigma2 / bpd * (1.0 - E) / (1.0 - g);
        const Complex rm1 = sigma2 * rm1OverSigma2;
        Complex logROverSigma2;
        if (std::abs(rm1) < 1e-8) {
            logROverSigma2 = rm1OverSigma2 * (1.0 - 0.5 * rm1);
        } else {
            const Complex logR(0.5 * std::log1p(2.0 * rm1.real() + std::norm(rm1)),
                               std::atan2(rm1.imag(), 1.0 + rm1.real()));
            logROverSigma2 = logR / sigma2;
        }
        const Complex C = kappa * theta * (bmdOverSigma2 * T - 2.0 * logROverSigma2);
        const Complex D = v0 * bmdOverSigma2 * (1.0 - E) / (1.0 - g * E);
        return std::exp(C + D);
    }

    double operator()(double u) const {
        const double q = u * u + 0.25;
        const Complex rotation(std::cos(u * x), std::sin(u * x));
        return (rotation * (phi(u) - std::exp(-0.5 * w * q))).real() / q;
    }
};

// Gauss-Kronrod 15-point rule with its embedded 7-point Gauss rule on [a, b]: the Kronrod value
// and |Kronrod - Gauss| as its error estimate.
template <class F>
std::pair<double, double> gaussKronrod15(const F& f, double a, double b) {
    static const double xk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                 0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                 0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                 0.207784955007898467600689403773245, 0.0};
    static const double wk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                 0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                 0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                 0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
    static const double wg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                 0.381830050505118944950369775488975, 0.417959183673469387755102040816327};
    const double c = 0.5 * (a + b), h = 0.5 * (b - a);
    const double fc = f(c);
    double kronrod = wk[7] * fc, gauss = wg[3] * fc;
    for (int j = 0; j < 7; ++j) {
        const double sum = f(c - h * xk[j]) + f(c + h * xk[j]);
        kronrod += wk[j] * sum;
        if (j % 2 == 1) gauss += wg[j / 2] * sum;
    }
    return {kronrod * h, std::fabs(kronrod - gauss) * h};
}

// One call or put per unit spot by Lewis's formula (forward F = exp((r - q) T), strike K per unit
// spot): per unit forward, c = N(d1) - k N(d2) - sqrt(k) / pi * integral over u > 0 of
// Re(exp(i u x) (phi(u - i/2) - phi_Black(u - i/2))) / (u^2 + 1/4), k = K / F, x = -ln k, for the
// Black-Scholes control variate of the model's expected total variance w. With no variance at
// all (T = 0, or v0 = theta = 0) the price is the discounted intrinsic value of the forward. The integral runs over doubling panels
// until the tail past the last one, bounded by (|phi| + phi_Black) / U and for an oscillating
// integrand by that over |x| U, is negligible, then bisects the panel with the largest
// Gauss-Kronrod error estimate. A price whose integral cannot be settled to 1e-9 of the forward
// within the budget is NaN: this pricer answers where the transform grid could not, and must not
// answer with a number it has not settled either.
double lewisPrice(const std::vector<double>& parameters, double K, double T, double r, double q, bool put) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double kappa = parameters[0], theta = parameters[1], sigma = parameters[2], rho = parameters[3];
    const double v0 = parameters[4] * parameters[4];
    if (!(kappa >= 0.0 && theta >= 0.0 && sigma > 0.0 && std::fabs(rho) < 1.0 && v0 >= 0.0) ||
        !std::isfinite(kappa) || !std::isfinite(theta) || !std::isfinite(sigma) || !std::isfinite(v0) ||
        !std::isfinite(K) || !(T >= 0.0) || !std::isfinite(T) || !std::isfinite(r) || !std::isfinite(q))
        return nan;
    const double forward = std::exp((r - q) * T);
    const double discount = std::exp(-r * T);
    if (!(forward > 0.0) || !std::isfinite(forward) || !(discount > 0.0) || !std::isfinite(discount)) return nan;
    // Far below the spot the put is worthless to double precision, as on the transform grid.
    if (K < kDeepInTheMoney) return put ? 0.0 : discount * (forward - K);
    const double k = K / forward;
    const double x = -std::log(k);
    const double w = expectedTotalVariance(parameters, T);
    if (w == 0.0) return discount * std::max(put ? K - forward : forward - K, 0.0);
    if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(x)) return nan;
    const LewisIntegrand f{kappa, theta, sigma, rho, v0, T, x, w};

    const double scale = std::sqrt(k) / 3.14159265358979323846;
    const double target = 1e-10 / scale, accepted = 1e-9 / scale;
    struct Panel {
        double a, b, value, error;
        bool operator<(const Panel& other) const { return error < other.error; }
    };
    std::vector<Panel> heap;
    double value = 0.0, error = 0.0;
    auto add = [&](double a, double b) {
        const std::pair<double, double> r15 = gaussKronrod15(f, a, b);
        heap.push_back({a, b, r15.first, r15.second});
        std::push_heap(heap.begin(), heap.end());
        value += r15.first;
        error += r15.second;
    };
    // Panels from 0 double in width from the scale of the control variate's decay, but never span
    // more than one period of exp(i u x): a rule that sees an oscillation only between its nodes can
    // misjudge its own error (a call 120 deviations out of the money came out 4e-7 of the forward).
    constexpr std::size_t kMaxPanels = 40000;
    const double period = 2.0 * 3.14159265358979323846 / std::fabs(x);
    double width = std::min(std::min(std::max(1.0 / std::sqrt(w), 0.1), 1e6), period);
    double upper = 0.0, tail = std::numeric_limits<double>::infinity();
    while (heap.size() < kMaxPanels / 2) {
        const double next = upper + width;
        add(upper, next);
        // |phi| need not fall monotonically: the larger of two points of the last panel.
        const double amplitude = std::max(std::abs(f.phi(next)), std::abs(f.phi(0.5 * (upper + next)))) +
                                 std::exp(-0.5 * w * (next * next + 0.25));
        upper = next;
        tail = amplitude / upper * std::min(1.0, 2.0 / (std::fabs(x) * upper));
        if (tail < 0.1 * target) break;
        width = std::min(2.0 * width, period);
    }
    if (!(tail <= 0.5 * accepted)) return nan;
    while (error + tail > target && heap.size() < kMaxPanels) {
        std::pop_heap(heap.begin(), heap.end());
        const Panel worst = heap.back();
        heap.pop_back();
        value -= worst.value;
        error -= worst.error;
        const double middle = 0.5 * (worst.a + worst.b);
        add(worst.a, middle);
        add(middle, worst.b);
    }
    // The running error drifts by rounding; the settled figure is the sum over the final panels.
    error = 0.0;
    value = 0.0;
    for (const Panel& panel : heap) {
        value += panel.value;
        error += panel.error;
    }
    if (!(error + tail <= accepted) || !std::isfinite(value)) return nan;

    const double sd = std::sqrt(w);
    const double d1 = (x + 0.5 * w) / sd, d2 = d1 - sd;
    const double blackCall = 0.5 * std::erfc(-d1 / std::sqrt(2.0)) - k * 0.5 * std::erfc(-d2 / std::sqrt(2.0));
    const double call = blackCall - scale * value;
    // Bounds of a call per unit forward, allowing the integral's settled error.
    if (!(call >= std::max(1.0 - k, 0.0) - 1e-8 && call <= 1.0 + 1e-8)) return nan;
    const double undiscounted = put ? call - (1.0 - k) : call;
    return discount * forward * std::max(undiscounted, 0.0);
}

void requireSameLength(std::size_t n, std::size_t other) {
    if (other != n) KEZ_FAIL_IN("kez::HestonModel::HestonPrices", "Input calibration data size not equal!");
}

} // namespace

CarrMadanSettings HestonModel::BuildCarrMadanSettings(int N, double alpha, double gridSpace, bool simpsonIntegrand) {
    if (N < 1 || N > (1 << 22))
        throw std::invalid_argument("BuildCarrMadanSettings: the number of points must lie in 1 to 4194304");
    if (!(gridSpace > 0.0) || !std::isfinite(gridSpace))
        throw std::invalid_argument("BuildCarrMadanSettings: the grid spacing must be positive and finite");
    if (!(alpha > 0.0) || !std::isfinite(alpha))
        throw std::invalid_argument("BuildCarrMadanSettings: the damping exponent must be positive and finite");
    CarrMadanSettings s;
    const double pi = 3.14159265358979323846;
    s.N = N;
    s.alpha = alpha;
    s.gridSpace = gridSpace;
    s.logStrikeSpacing = 2.0 * pi / N / gridSpace;
    s.halfWidth = s.logStrikeSpacing * N * 0.5;
    const std::size_t n = static_cast<std::size_t>(N);
    s.logStrikes.resize(n);
    s.frequencies.resize(n);
    s.shiftedFrequencies.resize(n);
    s.denominators.resize(n);
    s.weightedPhases.resize(n);
    s.strikes.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double k = static_cast<double>(j) * s.logStrikeSpacing - s.halfWidth;
        const double v = static_cast<double>(j) * gridSpace;
        s.logStrikes[j] = k;
        s.frequencies[j] = v;
        s.shiftedFrequencies[j] = Complex(v, -(alpha + 1.0));
        s.denominators[j] = Complex(alpha * alpha + alpha - v * v, (2.0 * alpha + 1.0) * v);
        Complex phase = gridSpace * std::exp(Complex(0.0, s.halfWidth * v));
        if (simpsonIntegrand) {
            // Weights 1/3, 4/3, 2/3, 4/3, ... counting the points from m = 1.
            const std::size_t m = j + 1;
            phase *= m == 1 ? 1.0 / 3.0 : (m % 2 == 0 ? 4.0 / 3.0 : 2.0 / 3.0);
        }
        s.weightedPhases[j] = phase;
        s.strikes[j] = std::exp(k);
    }
    return s;
}

namespace {

// d, g and beta - d of one frequency; the precomputed and the on-demand terms share it, so that both
// give the same prices to the last bit.
// The principal square root. The radicand's parts stay far from overflow on any grid of a
// calibration, so the modulus needs none of hypot's rescaling, which cost as much as the rest of
// a term.
inline Complex principalSqrt(const Complex& z) {
    const double a = z.real(), b = z.imag();
    const double t = std::sqrt(0.5 * (std::sqrt(a * a + b * b) + std::fabs(a)));
    if (!(t > 0.0)) return t == 0.0 ? Complex(0.0, b) : std::sqrt(z);
    if (!std::isfinite(t)) return std::sqrt(z);
    return a >= 0.0 ? Complex(t, 0.5 * b / t) : Complex(0.5 * std::fabs(b) / t, std::copysign(t, b));
}

inline void characteristicTerm(const Complex& u, double kappa, double rhoSigma, double sigma2, Complex& d, Complex& g,
                               Complex& betaMinusD) {
    const Complex i(0.0, 1.0);
    const Complex beta = kappa - rhoSigma * i * u;
    d = principalSqrt(beta * beta + sigma2 * (u * u + i * u));
    g = (beta - d) / (beta + d);
    betaMinusD = beta - d;
}

} // namespace

HestonCharacteristicTerms HestonModel::PrecomputeCharacteristic(const Parameters& parameters,
                                                               const std::vector<Complex>& shiftedFrequencies) {
    if (parameters.size() < 5) KEZ_FAIL("Heston Parameter size should be 5!");
    const double kappa = parameters[0], theta = parameters[1], sigma = parameters[2], rho = parameters[3];
    const double s0 = parameters[4];
    HestonCharacteristicTerms terms;
    const std::size_t n = shiftedFrequencies.size();
    terms.d.resize(n);
    terms.g.resize(n);
    terms.betaMinusD.resize(n);
    const double sigma2 = sigma * sigma;
    for (std::size_t j = 0; j < n; ++j)
        characteristicTerm(shiftedFrequencies[j], kappa, rho * sigma, sigma2, terms.d[j], terms.g[j],
                           terms.betaMinusD[j]);
    terms.kappaThetaOverSigma2 = theta * kappa / sigma2;
    terms.v0OverSigma2 = s0 * s0 / sigma2;
    return terms;
}

namespace {

// phi_j of the log price at T for frequency u_j, in the form that keeps the logarithm principal.
inline Complex characteristicValue(const Complex& u, double T, double drift, const HestonCharacteristicTerms& terms,
                                   std::size_t j) {
    const Complex& d = terms.d[j];
    const Complex& g = terms.g[j];
    const Complex& bmd = terms.betaMinusD[j];
    const Complex E = std::exp(-d * T);
    const Complex oneMinusGE = 1.0 - g * E;
    const Complex R = oneMinusGE / (1.0 - g);
    // ln|R| as half the log of its squared modulus: hypot's care for overflow is not needed for
    // moduli near 1, and it costs as much as the rest of the point.
    const Complex L(0.5 * std::log(std::norm(R)), std::atan2(R.imag(), R.real()));
    const Complex D = terms.v0OverSigma2 * bmd * (1.0 - E) / oneMinusGE;
    const Complex iu(-u.imag(), u.real());
    return std::exp(iu * drift + terms.kappaThetaOverSigma2 * (bmd * T - 2.0 * L) + D);
}

} // namespace

std::vector<Complex> HestonModel::CharacteristicFunction(const std::vector<Complex>& shiftedFrequencies, double T,
                                                         double r, double q, const HestonCharacteristicTerms& terms) {
    const std::size_t n = shiftedFrequencies.size();
    if (terms.d.size() < n || terms.g.size() < n || terms.betaMinusD.size() < n)
        throw std::invalid_argument("CharacteristicFunction: the terms were built for fewer frequencies");
    std::vector<Complex> phi(n);
    const double drift = terms.logSpot + (r - q) * T;
    for (std::size_t j = 0; j < n; ++j) phi[j] = characteristicValue(shiftedFrequencies[j], T, drift, terms, j);
    return phi;
}

namespace {

// A node's pull on a natural spline's curvature falls by a factor 2 - sqrt(3) per node, so near a
// strike the spline through every point of the grid and the one through this many points on each
// side of it agree to rounding (0.27^64 of the curvature at the window's ends).
constexpr std::size_t kSplineReach = 64;
// Terms are worked out this many frequencies at a time as the integrand reaches up the grid.
constexpr std::size_t kTermChunk = 128;

// The precomputed terms of the whole grid.
struct ReadyTerms {
    const HestonCharacteristicTerms& terms;
    void need(std::size_t) {}
};

// The terms of one parameter vector on one grid, worked out only as far up the grid as the
// expiries' integrands reach: past the negligible tail of the shortest expiry no term is used, and
// that tail is most of the grid.
class OnDemandTerms {
public:
    OnDemandTerms(const std::vector<double>& parameters, const std::vector<Complex>& shiftedFrequencies)
        : m_frequencies(shiftedFrequencies), m_kappa(parameters[0]), m_rhoSigma(parameters[3] * parameters[2]),
          m_sigma2(parameters[2] * parameters[2]) {
        terms.d.reserve(shiftedFrequencies.size());
        terms.g.reserve(shiftedFrequencies.size());
        terms.betaMinusD.reserve(shiftedFrequencies.size());
        terms.kappaThetaOverSigma2 = parameters[1] * parameters[0] / m_sigma2;
        terms.v0OverSigma2 = parameters[4] * parameters[4] / m_sigma2;
    }

    void need(std::size_t j) {
        if (j < terms.d.size()) return;
        const std::size_t end = std::min(m_frequencies.size(), std::max(j + 1, terms.d.size() + kTermChunk));
        const std::size_t begin = terms.d.size();
        terms.d.resize(end);
        terms.g.resize(end);
        terms.betaMinusD.resize(end);
        for (std::size_t k = begin; k < end; ++k)
            characteristicTerm(m_frequencies[k], m_kappa, m_rhoSigma, m_sigma2, terms.d[k], terms.g[k],
                               terms.betaMinusD[k]);
    }

    HestonCharacteristicTerms terms;

private:
    const std::vector<Complex>& m_frequencies;
    double m_kappa, m_rhoSigma, m_sigma2;
};

// Prices of one expiry from the transform of its damped call (see CarrMadanPrices).
template <class Terms>
std::vector<double> transformPrices(const std::vector<double>& strikes, double T, double S, double r, double q,
                                    const std::vector<std::int32_t>& optionTypes, const CarrMadanSettings& settings,
                                    Terms& source) {
    const std::size_t n = settings.shiftedFrequencies.size();
    FFTBuffers buffers(n);
    Complex* x = buffers.in();
    const double discount = std::exp(-r * T);
    const HestonCharacteristicTerms& terms = source.terms;
    const double drift = terms.logSpot + (r - q) * T;
    // The damped integrand decays with the frequency; once it has stayed below 1e-20 of its peak for
    // a run of points, the rest of the grid adds less than the transform's rounding and is left at
    // zero. A calibration prices thousands of times, and most of the grid's points lie in that tail.
    double peak = 0.0;
    std::size_t quiet = 0;
    std::size_t j = 0;
    for (; j < n; ++j) {
        source.need(j);
        const Complex phi = characteristicValue(settings.shiftedFrequencies[j], T, drift, terms, j);
        x[j] = discount * phi / settings.denominators[j] * settings.weightedPhases[j];
        const double size = std::abs(x[j].real()) + std::abs(x[j].imag());
        if (!(size <= peak)) {
            peak = size;
            quiet = 0;
        } else if (size < 1e-20 * peak && ++quiet >= 64) {
            ++j;
            break;
        } else if (!(size < 1e-20 * peak)) {
            quiet = 0;
        }
    }
    for (; j < n; ++j) x[j] = 0.0;
    buffers.transform();
    const Complex* X = buffers.out();

    // Calls on the grid only around the strikes that are read off the spline.
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (double K : strikes)
        if (K >= kDeepInTheMoney * S && std::isfinite(K)) {
            lowest = std::min(lowest, K);
            highest = std::max(highest, K);
        }
    std::size_t from = 0, to = std::min<std::size_t>(n, 2);
    if (lowest <= highest) {
        const auto first = settings.strikes.begin();
        const std::size_t low = static_cast<std::size_t>(std::lower_bound(first, settings.strikes.end(), lowest) - first);
        const std::size_t high =
            static_cast<std::size_t>(std::lower_bound(first, settings.strikes.end(), highest) - first);
        from = low > kSplineReach ? low - kSplineReach : 0;
        to = std::min(n, high + kSplineReach + 1);
    }
    const std::vector<double> nodes(settings.strikes.begin() + static_cast<std::ptrdiff_t>(from),
                                    settings.strikes.begin() + static_cast<std::ptrdiff_t>(to));
    std::vector<double> calls(to - from);
    for (std::size_t m = from; m < to; ++m)
        calls[m - from] = std::exp(-settings.alpha * settings.logStrikes[m]) * kOneOverPi * X[m].real();

    const SplineCoefficients spline = naturalSplineCoefficients(nodes, calls);
    std::vector<double> prices(strikes.size());
    // Put-call parity with the spot (for futures its discounted equivalent), whose forward is
    // S exp((r - q) T) in every asset class: C - P = S exp(-q T) - K exp(-r T).
    const double carriedSpot = S * std::exp(-q * T);
    for (std::size_t k = 0; k < strikes.size(); ++k) {
        // Far below the spot the grid's wing carries only noise (exp(-alpha k) amplifies the
        // transform's rounding by up to 1e8): there the put is worthless to double precision and the
        // call is its parity value.
        const double call = strikes[k] < kDeepInTheMoney * S ? carriedSpot - strikes[k] * discount
                                                               : splineValue(nodes, calls, spline, strikes[k]);
        // A call outside its no-arbitrage bounds is no price: NaN, not a number that looks like one.
        // One within the grid's rounding of them is put on them, so that no price comes out
        // negative (puts of -2e-9 of the spot once did) or below its intrinsic value.
        const double intrinsic = std::max(carriedSpot - strikes[k] * discount, 0.0);
        const bool bounded = call >= intrinsic - 1e-6 * S && call <= carriedSpot + 1e-6 * S;
        const double settled = std::min(std::max(call, intrinsic), carriedSpot);
        prices[k] = !bounded ? std::numeric_limits<double>::quiet_NaN()
                    : optionTypes[k] == 1 ? std::max(settled + strikes[k] * discount - carriedSpot, 0.0)
                                          : settled;
    }
    return prices;
}

} // namespace

std::vector<double> HestonModel::CarrMadanPrices(const std::vector<double>& strikes, double T, double S, double r,
                                                 double q, const std::vector<std::int32_t>& optionTypes,
                                                 std::int32_t /*assetClass*/, const CarrMadanSettings& settings,
                                                 const HestonCharacteristicTerms& terms) {
    if (!settings.built()) throw std::invalid_argument("CarrMadanPrices: the Fourier settings are not built");
    if (optionTypes.size() != strikes.size())
        KEZ_FAIL_IN("kez::HestonModel::CarrMadanPrices", "Input calibration data size not equal!");
    const std::size_t n = settings.shiftedFrequencies.size();
    if (terms.d.size() != n || terms.g.size() != n || terms.betaMinusD.size() != n)
        throw std::invalid_argument("CarrMadanPrices: the characteristic terms do not match the settings");
    ReadyTerms source{terms};
    return transformPrices(strikes, T, S, r, q, optionTypes, settings, source);
}

std::vector<double> HestonModel::HestonPrices(const Parameters& parameters, const std::vector<double>& strikes,
                                              const std::vector<double>& maturities,
                                              const std::vector<double>& underlyings, const std::vector<double>& r,
                                              const std::vector<double>& q, std::int32_t assetClass,
                                              const std::vector<std::int32_t>& optionTypes,
                                              CarrMadanSettings& settings) {
    const std::size_t n = strikes.size();
    requireSameLength(n, maturities.size());
    requireSameLength(n, underlyings.size());
    requireSameLength(n, r.size());
    requireSameLength(n, q.size());
    requireSameLength(n, optionTypes.size());
    if (parameters.size() < 5) KEZ_FAIL("Heston Parameter size should be 5!");
    if (n == 0) return {};
    if (!settings.built()) settings = BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    OnDemandTerms terms(parameters, settings.shiftedFrequencies);

    std::vector<double> distinct;
    distinct.reserve(n);
    for (double T : maturities)
        if (T == T) distinct.push_back(T);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    const double explosion = momentExplosionTime(parameters, settings.alpha + 1.0);
    CarrMadanSettings lightSettings;
    std::unique_ptr<OnDemandTerms> lightTerms;
    std::vector<double> prices(n, 0.0);
    std::vector<double> expiryStrikes;
    std::vector<std::int32_t> expiryTypes;
    std::vector<std::size_t> positions;
    expiryStrikes.reserve(n);
    expiryTypes.reserve(n);
    positions.reserve(n);
    // A NaN maturity equals nothing, not even itself: those quotes are priced NaN.
    bool anyUnmatched = false;
    for (std::size_t i = 0; i < n; ++i) anyUnmatched = anyUnmatched || !(maturities[i] == maturities[i]);
    for (double T : distinct) {
        expiryStrikes.clear();
        expiryTypes.clear();
        positions.clear();
        double rT = 0.0, qT = 0.0, sT = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (maturities[i] != T) continue;
            expiryStrikes.push_back(strikes[i]);
            expiryTypes.push_back(optionTypes[i]);
            positions.push_back(i);
            if (rT == 0.0 && qT == 0.0 && sT == 0.0) {
                rT = r[i];
                qT = q[i];
                sT = assetClass == 3 ? std::exp(-(r[i] - q[i]) * maturities[i]) * underlyings[i] : underlyings[i];
            }
        }
        // Approaching the maturity at which the damped call's moment E[S_T^(alpha + 1)] becomes
        // infinite, the damped integrand grows without bound and the grid's prices drift off (5% of
        // the price at 80% of that maturity, then noise such as negative puts). Such an expiry takes
        // a lighter damping (half, a quarter, ... of the given one) whose moment stays finite to
        // twice the expiry; none left (or no spot, or an expiry in the past): nothing to price.
        const CarrMadanSettings* used = &settings;
        OnDemandTerms* usedTerms = &terms;
        if (T >= 0.5 * explosion) {
            used = nullptr;
            for (int halvings = 1; halvings <= 5 && !used; ++halvings) {
                const double lighter = settings.alpha / static_cast<double>(1 << halvings);
                if (!(T < 0.5 * momentExplosionTime(parameters, lighter + 1.0))) continue;
                if (!(lightSettings.built() && lightSettings.alpha == lighter)) {
                    const bool simpson = std::abs(settings.weightedPhases[0]) < 0.5 * settings.gridSpace;
                    lightSettings = BuildCarrMadanSettings(static_cast<int>(settings.N), lighter, settings.gridSpace,
                                                           simpson);
                    lightTerms = std::make_unique<OnDemandTerms>(parameters, lightSettings.shiftedFrequencies);
                }
                used = &lightSettings;
                usedTerms = lightTerms.get();
            }
        }
        if (!(sT > 0.0) || T < 0.0) {
            for (std::size_t pos : positions) prices[pos] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        // Prices are homogeneous in spot and strike: pricing at a unit spot keeps the strikes near
        // the middle of the log-strike grid, where it is accurate, whatever the units of the quotes.
        for (double& K : expiryStrikes) K /= sT;
        // A log-price distribution narrower than ten log-strike steps of the grid is read off the
        // spline with errors of its whole width (a 4-day put at 2% volatility came out twice its
        // value): such expiries go to Lewis's formula too.
        const double expectedVariance = expectedTotalVariance(parameters, T);
        if (!used || !(expectedVariance >= 100.0 * settings.logStrikeSpacing * settings.logStrikeSpacing)) {
            // No damping keeps the transform's moment finite, or the grid is too coarse: each quote
            // by Lewis's formula.
            for (std::size_t k = 0; k < positions.size(); ++k)
                prices[positions[k]] = sT * lewisPrice(parameters, expiryStrikes[k], T, rT, qT, expiryTypes[k] == 1);
            continue;
        }
        std::vector<double> expiryPrices =
            transformPrices(expiryStrikes, T, 1.0, rT, qT, expiryTypes, *used, *usedTerms);
        // A total variance past 0.3, an expiry past a quarter of the moment's explosion time, or a
        // lighter damping near it, may leave the log-strike window or the grid's resolution. The transform's answer does not depend on the
        // damping when the grid holds it: half the damping again must agree to 1e-7 of the spot, or
        // the grid cannot price this expiry (a looser test let 5e-5 of the spot through).
        const double variance = std::max(parameters[1], parameters[4] * parameters[4]) * T;
        if (used == &lightSettings || !(variance < 0.3) || !(T < 0.25 * explosion)) {
            const CarrMadanSettings check = BuildCarrMadanSettings(
                static_cast<int>(settings.N), 0.5 * used->alpha, settings.gridSpace,
                std::abs(settings.weightedPhases[0]) < 0.5 * settings.gridSpace);
            OnDemandTerms checkTerms(parameters, check.shiftedFrequencies);
            const std::vector<double> other =
                transformPrices(expiryStrikes, T, 1.0, rT, qT, expiryTypes, check, checkTerms);
            for (std::size_t k = 0; k < expiryPrices.size(); ++k)
                if (!(std::fabs(expiryPrices[k] - other[k]) <= 1e-7))
                    expiryPrices[k] = std::numeric_limits<double>::quiet_NaN();
        }
        // What the grid could not settle goes to Lewis's formula, which settles it or stays NaN.
        for (std::size_t k = 0; k < expiryPrices.size(); ++k)
            if (std::isnan(expiryPrices[k]))
                expiryPrices[k] = lewisPrice(parameters, expiryStrikes[k], T, rT, qT, expiryTypes[k] == 1);
        for (std::size_t k = 0; k < positions.size(); ++k) prices[positions[k]] = sT * expiryPrices[k];
    }
    if (anyUnmatched)
        for (std::size_t i = 0; i < n; ++i)
            if (!(maturities[i] == maturities[i])) prices[i] = std::numeric_limits<double>::quiet_NaN();
    return prices;
}

double HestonModel::PricingError(const Parameters& parameters, const std::vector<double>& strikes,
                                 const std::vector<double>& maturities, const std::vector<double>& underlyings,
                                 const std::vector<double>& r, const std::vector<double>& q, std::int32_t assetClass,
                                 const std::vector<std::int32_t>& optionTypes, CarrMadanSettings& settings,
                                 const std::vector<double>& marketPremiums, const std::vector<double>& weights) {
    const std::vector<double> prices =
        HestonPrices(parameters, strikes, maturities, underlyings, r, q, assetClass, optionTypes, settings);
    if (marketPremiums.size() != prices.size() || weights.size() != prices.size())
        KEZ_FAIL("Input calibration data size not equal!");
    double error = 0.0;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const double diff = prices[i] - marketPremiums[i];
        error += weights[i] * diff * diff;
    }
    return error;
}

std::vector<Complex> HestonModel::ForwardFFT(const std::vector<Complex>& input, int n) {
    if (n == -1) n = static_cast<int>(std::min<std::size_t>(input.size(), 0x7fffffff));
    if (n < 0 || static_cast<std::size_t>(n) != input.size())
        throw std::invalid_argument("ForwardFFT: the length must be the input's length or -1");
    if (n == 0) return {};
    FFTBuffers buffers(static_cast<std::size_t>(n));
    std::copy(input.begin(), input.end(), buffers.in());
    buffers.transform();
    return std::vector<Complex>(buffers.out(), buffers.out() + n);
}

std::vector<double> HestonModel::NaturalCubicSpline(const std::vector<double>& x, const std::vector<double>& y,
                                                    const std::vector<double>& points) {
    if (x.empty() || y.empty() || x.size() != y.size()) return {};
    for (std::size_t i = 1; i < x.size(); ++i)
        if (!(x[i] > x[i - 1])) throw std::invalid_argument("NaturalCubicSpline: the nodes must increase strictly");
    const SplineCoefficients spline = naturalSplineCoefficients(x, y);
    std::vector<double> values(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) values[k] = splineValue(x, y, spline, points[k]);
    return values;
}

double FellerConstraint(unsigned n, const double* x, double* gradient, void* /*data*/) {
    if (n < 3) return std::numeric_limits<double>::quiet_NaN();
    if (gradient != nullptr) {
        gradient[0] = -2.0 * x[1];
        gradient[1] = -2.0 * x[0];
        gradient[2] = 2.0 * x[2];
        for (unsigned i = 3; i < n; ++i) gradient[i] = 0.0;
    }
    return x[2] * x[2] - 2.0 * x[0] * x[1];
}

} // namespace kez
