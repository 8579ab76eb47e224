#include "kez/engines/FdmDigitalEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

constexpr double kDigitalMaxSteps = 1e7;

int digitalSteps(double strike, double T, int stepsPerYear) {
    if (!(strike > 0.0) || !std::isfinite(strike)) KEZ_FAIL("strike must be positive and finite, not ", strike);
    if (!std::isfinite(T)) KEZ_FAIL("time to expiry must be finite, not ", T);
    const double M = std::trunc(static_cast<double>(stepsPerYear) * T);
    if (M > kDigitalMaxSteps) KEZ_FAIL("more than ", kDigitalMaxSteps, " time steps asked (", stepsPerYear, " a year over ", T, " years)");
    return static_cast<int>(M);
}

} // namespace

FdmDigitalEngine::FdmDigitalEngine(double K, double rd, double rf, double sigma, double T, int payoffType,
                                   int exerciseType, int N, int stepsPerYear, double upperSpotMultiple, double theta,
                                   double spot)
    : FdmEngineBase(upperSpotMultiple * K, K, rd, rf, sigma, T, N, digitalSteps(K, T, stepsPerYear), payoffType,
                    exerciseType, theta, spot) {
    if (!(sigma > 0.0) || !std::isfinite(sigma)) KEZ_FAIL("volatility must be positive and finite, not ", sigma);
    m_upperSpot = upperSpotMultiple * K;
    if (!(m_upperSpot > 0.0) || !std::isfinite(m_upperSpot))
        KEZ_FAIL("upper spot multiple must be positive and finite, not ", upperSpotMultiple);
    m_dS = m_upperSpot / N;
    if (theta < 1e-4) {
        const double bound = 0.9 * m_dS * m_dS / (sigma * sigma * m_upperSpot * m_upperSpot);
        double M = m_M;
        for (int k = 1; !(T / M <= bound); ++k) {
            M *= k;
            if (M > kDigitalMaxSteps)
                throw std::runtime_error("Explicit scheme: more than 10000000 time steps needed for stability.");
        }
        m_M = static_cast<int>(M);
        m_exerciseBoundary.resize(static_cast<std::size_t>(m_M) + 1, -1.0);
    }
    m_dt = T / m_M;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        const double S = static_cast<double>(i) * m_dS;
        m_grid[i] = S;
        const bool in = payoffType == 0 ? S > K : S < K;
        // Early exercise pays at the strike in full: a spot that touches it is paid.
        m_payoff[i] = S == K ? (exerciseType == 1 ? 1.0 : 0.5) : (in ? 1.0 : 0.0);
    }
    m_solution = m_payoff;
}

std::unique_ptr<OptionBase> FdmDigitalEngine::Clone() const { return std::make_unique<FdmDigitalEngine>(*this); }

void FdmDigitalEngine::Step() {
    const double tau = std::max(m_T - (m_stepCount + 1) * m_dt, 0.0);
    const double D = std::exp(-m_rd * tau);
    if (m_payoffType == 0)
        thetaStep(m_theta, 0.0, D, true);
    else
        thetaStep(m_theta, D, 0.0, true);
    if (m_exerciseType == 1)
        for (std::size_t j = 0; j < m_solution.size(); ++j) m_solution[j] = std::max(m_solution[j], m_payoff[j]);
}

double FdmDigitalEngine::ExerciseBoundaryValue() {
    if (m_exerciseType != 1) return m_strike;
    return earlyExerciseBoundary();
}

double FdmDigitalEngine::FittedGridValue(double K, double rd, double rf, double sigma, double T, int payoffType,
                                         int exerciseType, double spot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(K) || std::isnan(rd) || std::isnan(rf) || std::isnan(sigma) || std::isnan(T) || std::isnan(spot))
        return nan;
    if (!(K > 0.0) || !std::isfinite(K)) KEZ_FAIL("strike must be positive and finite, not ", K);
    if (!(sigma > 0.0) || !std::isfinite(sigma)) KEZ_FAIL("volatility must be positive and finite, not ", sigma);
    if (!std::isfinite(T)) KEZ_FAIL("time to expiry must be finite, not ", T);
    if (!std::isfinite(rd) || !std::isfinite(rf)) KEZ_FAIL("rates must be finite, not ", rd, " and ", rf);
    if (!(spot >= 0.0) || !std::isfinite(spot)) KEZ_FAIL("spot must be non-negative and finite, not ", spot);
    const bool call = payoffType == 0;
    const bool american = exerciseType == 1;
    if (T <= 0.0) return (call ? spot > K : spot < K) ? 1.0 : 0.0;
    // At a spot of 0 the spot stays there: the put is paid for certain, the call never.
    if (spot == 0.0) return call ? 0.0 : (american ? 1.0 : std::exp(-rd * T));
    if (american && (call ? spot >= K : spot <= K)) return 1.0;

    const double s = sigma * std::sqrt(T);
    const double nu = rd - rf - 0.5 * sigma * sigma;
    const double x0 = std::log(spot / K);
    const double lo = std::min({0.0, x0, x0 + nu * T}) - 8.0 * s;
    const double hi = std::max({0.0, x0, x0 + nu * T}) + 8.0 * s;
    constexpr double kMaxNodes = 400000.0;
    // Where the drift outruns the volatility the value falls off a touched strike over a layer of
    // sigma^2 / (2 |nu|) only, a fraction of sigma sqrt(T): read across a node there it was 0.013
    // high. The nodes are no coarser than a tenth of that layer.
    const double layer = std::fabs(nu) > 0.0 ? 0.05 * sigma * sigma / std::fabs(nu) : s;
    const double dx = std::max(std::min(s / 50.0, layer), (hi - lo) / kMaxNodes);
    const std::size_t below = static_cast<std::size_t>(std::ceil(-lo / dx));
    const std::size_t n = below + static_cast<std::size_t>(std::ceil(hi / dx)) + 1; // nodes; the strike is node `below`
    const int steps = std::max(200, static_cast<int>(std::ceil(100.0 * T)));
    const double dt = T / steps;

    std::vector<double> xs(n), V(n), payoff(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = (static_cast<double>(i) - static_cast<double>(below)) * dx;
        // The strike's node pays one half at expiry, the payoff's average across its jump; with early
        // exercise it pays in full (a spot on the strike is paid now, as above).
        payoff[i] = i == below ? (american ? 1.0 : 0.5) : ((call ? i > below : i < below) ? 1.0 : 0.0);
    }
    V = payoff;
    // L V = 1/2 sigma^2 V_xx + nu V_x - rd V on the uniform log grid.
    const double A = 0.5 * sigma * sigma / (dx * dx);
    const double B = nu / (2.0 * dx);
    const double opLower = A - B, opDiagonal = 2.0 * A + rd, opUpper = A + B;
    std::vector<double> rhs(n), cPrime(n);
    // With early exercise and a rate not below 0 the digital is paid as soon as the spot touches the
    // strike (1 now is worth no less than 1 later): the strike's node is a boundary held at 1 and the
    // equation lives on the other side of it only. Projecting onto the payoff after each step instead
    // would observe the touch at the steps alone, a few percent low near the strike. Below 0 the
    // holder may wait beyond the strike: the value is the larger of the projected grid and of the
    // paid-at-touch one (a strategy open to the holder, and both only ever low).
    const auto run = [&](bool touch) {
        V = payoff;
        double elapsed = 0.0;
        const std::size_t first = touch && !call ? below : 0, last = touch && call ? below : n - 1;
        const auto step = [&](double h, double theta) {
            elapsed += h;
            const double far = american ? 1.0 : std::exp(-rd * elapsed);
            const double V0 = first > 0 ? 1.0 : call ? 0.0 : far, VN = last < n - 1 ? 1.0 : call ? far : 0.0;
            const double im = theta * h, ex = (1.0 - theta) * h;
            const std::size_t rows = last - first - 1;
            if (rows == 0) return;
            for (std::size_t k = 0; k < rows; ++k) {
                const std::size_t i = first + k + 1;
                rhs[k] = V[i] + ex * (opLower * V[i - 1] - opDiagonal * V[i] + opUpper * V[i + 1]);
            }
            rhs[0] += im * opLower * V0;
            rhs[rows - 1] += im * opUpper * VN;
            const double lower = -im * opLower, diagonal = 1.0 + im * opDiagonal, upper = -im * opUpper;
            cPrime[0] = upper / diagonal;
            rhs[0] /= diagonal;
            for (std::size_t k = 1; k < rows; ++k) {
                const double m = diagonal - lower * cPrime[k - 1];
                cPrime[k] = upper / m;
                rhs[k] = (rhs[k] - lower * rhs[k - 1]) / m;
            }
            for (std::size_t k = rows - 1; k-- > 0;) rhs[k] -= cPrime[k] * rhs[k + 1];
            for (std::size_t k = 0; k < rows; ++k) V[first + k + 1] = rhs[k];
            V[first] = V0;
            V[last] = VN;
            if (american)
                for (std::size_t i = 0; i < n; ++i) V[i] = std::max(V[i], payoff[i]);
        };
        // Two time steps as four implicit half steps, then Crank-Nicolson.
        for (int k = 0; k < 4; ++k) step(0.5 * dt, 1.0);
        for (int k = 2; k < steps; ++k) step(dt, 0.5);
        // The touched side is flat at 1 and the value kinks at the strike: a spline through the kink
        // would ring, straight lines do not.
        // A spline over the jump may dip a hair below 0 where the digital is all but worthless.
        return std::max(InterpolateGrid(xs, V, x0, touch ? "linear" : "cubic"), 0.0);
    };
    if (!american) return run(false);
    return rd >= 0.0 ? run(true) : std::max(run(true), run(false));
}

namespace {

double checkedRange(double L, double H, int N, int M) {
    if (!(L < H)) throw std::runtime_error("FdmDoubleDigitalEngine: L must be < H");
    if (N < 2) throw std::runtime_error("FdmDoubleDigitalEngine: N must be >= 2");
    if (M < 1) throw std::runtime_error("FdmDoubleDigitalEngine: M must be >= 1");
    return H - L;
}

} // namespace

FdmDoubleDigitalEngine::FdmDoubleDigitalEngine(double L, double H, double rd, double rf, double sigma, double T,
                                               double payout, int digitalType, int exerciseType, int N, int M,
                                               double theta, double spot)
    : FdmEngineBase(checkedRange(L, H, N, M), 0.5 * (L + H), rd, rf, sigma, T, N, M, 0, exerciseType, theta, spot),
      m_L(L), m_H(H), m_payout(payout), m_digitalType(digitalType) {
    if (!std::isfinite(L) || !std::isfinite(H)) throw std::runtime_error("FdmDoubleDigitalEngine: levels must be finite");
    m_upperSpot = H;
    m_dS = (H - L) / N;
    m_dt = T / M;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        m_grid[i] = L + static_cast<double>(i) * m_dS;
        m_payoff[i] = digitalType == 2 && m_grid[i] > L && m_grid[i] < H ? payout : 0.0;
    }
    m_solution = m_payoff;
}

std::unique_ptr<OptionBase> FdmDoubleDigitalEngine::Clone() const {
    return std::make_unique<FdmDoubleDigitalEngine>(*this);
}

void FdmDoubleDigitalEngine::Step() {
    const double h = m_digitalType == 2 ? 0.0 : m_payout;
    thetaStep(m_theta, h, h, true);
    if (m_exerciseType == 1)
        for (double& v : m_solution) v = std::max(v, 0.0);
}

void FdmDoubleDigitalEngine::RollBack() {
    m_stepCount = 0;
    for (int i = 0; i < m_M; ++i) {
        Step();
        if (m_exerciseType == 1) {
            for (std::size_t j = 0; j < m_solution.size(); ++j)
                m_solution[j] = m_digitalType == 2 ? std::max(m_solution[j], 0.0)
                                                   : std::max(m_solution[j], m_payoff[j]);
        }
        ComputeGamma();
        m_exerciseBoundary[static_cast<std::size_t>(i) + 1] = ExerciseBoundaryValue();
    }
}

double FdmDoubleDigitalEngine::ValueAt(double x) const {
    if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x <= m_L || x >= m_H) {
        if (m_digitalType == 2) return 0.0;
        if (m_digitalType == 1) return m_payout;
    }
    return InterpolatedValue(x);
}

} // namespace kez
