#include "kez/engines/FdmDigitalEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

constexpr double kMaxSteps = 1e7;

int digitalSteps(double strike, double T, int stepsPerYear) {
    if (!(strike > 0.0) || !std::isfinite(strike)) KEZ_FAIL("strike must be positive and finite, not ", strike);
    if (!std::isfinite(T)) KEZ_FAIL("time to expiry must be finite, not ", T);
    const double M = std::trunc(static_cast<double>(stepsPerYear) * T);
    if (M > kMaxSteps) KEZ_FAIL("more than ", kMaxSteps, " time steps asked (", stepsPerYear, " a year over ", T, " years)");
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
            if (M > kMaxSteps)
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
        m_payoff[i] = S == K ? 0.5 : (in ? 1.0 : 0.0);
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
