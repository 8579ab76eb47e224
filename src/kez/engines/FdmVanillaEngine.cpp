#include "kez/engines/FdmVanillaEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

constexpr double kMaxSteps = 1e7;

// The whole part of stepsPerYear * T, checked before it becomes an int.
int initialSteps(double strike, double T, int stepsPerYear) {
    if (!(strike > 0.0) || !std::isfinite(strike)) KEZ_FAIL("strike must be positive and finite, not ", strike);
    if (!std::isfinite(T)) KEZ_FAIL("time to expiry must be finite, not ", T);
    const double M = std::trunc(static_cast<double>(stepsPerYear) * T);
    if (M > kMaxSteps) KEZ_FAIL("more than ", kMaxSteps, " time steps asked (", stepsPerYear, " a year over ", T, " years)");
    return static_cast<int>(M);
}

double upperSpot(double strike, double multiple) { return multiple < 1e-12 ? 2.0 * strike : multiple * strike; }

} // namespace

FdmVanillaEngine::FdmVanillaEngine(double strike, double rd, double rf, double sigma, double T, int payoffType,
                                   int exerciseType, int N, int stepsPerYear, double upperSpotMultiple,
                                   double theta, double spot)
    : FdmEngineBase(upperSpotMultiple, strike, rd, rf, sigma, T, N, initialSteps(strike, T, stepsPerYear),
                    payoffType, exerciseType, theta, spot) {
    m_upperSpot = upperSpot(strike, upperSpotMultiple);
    if (!std::isfinite(m_upperSpot)) KEZ_FAIL("upper spot multiple must be finite, not ", upperSpotMultiple);
    // The grid reaches three standard deviations of the log spot (and the drift) above the larger of
    // the spot and the strike: a put's far end holds 0 and a call's the forward intrinsic value, which
    // truncate a volatile option's value on a grid stopping at 2K, and a spot beyond the grid would
    // read its flat end.
    const double spread = sigma * std::sqrt(std::max(T, 0.0));
    const double reach = std::max(spot, strike) * std::exp(3.0 * spread + std::max(0.0, (rd - rf) * T));
    if (spot > 0.0 && std::isfinite(reach) && reach > m_upperSpot) m_upperSpot = reach;
    m_dS = m_upperSpot / N;
    // Nodes coarser than a quarter of the standard deviation by expiry of the spot, or of a spot at
    // the strike, err by per cents and more (a spot or a strike in the first cells reads little but
    // the boundary): refused rather than answered.
    const double scale = std::min(spot, strike) * spread;
    if (spot > 0.0 && std::isfinite(spot) && !std::isnan(spread) && !(m_dS <= 0.25 * scale))
        KEZ_FAIL("the grid of ", N, " steps up to ", m_upperSpot, " has steps of ", m_dS,
                 ", more than a quarter of the standard deviation by expiry of the spot or strike (", scale,
                 "): more space steps are needed");
    if (theta < 1e-4) {
        const double bound = 0.9 * m_dS * m_dS / (sigma * sigma * m_upperSpot * m_upperSpot);
        double M = m_M;
        for (int k = 1; !(T / M <= bound); ++k) {
            M *= k;
            if (M > kMaxSteps)
                throw std::runtime_error("Explicit scheme: more than 10000000 time steps needed for stability.");
        }
        m_M = static_cast<int>(M);
    }
    m_dt = T / m_M;
    const std::size_t nodes = static_cast<std::size_t>(N) + 1;
    for (std::size_t i = 0; i < nodes; ++i) {
        m_grid[i] = static_cast<double>(i) * m_dS;
        m_payoff[i] = payoffType == 0 ? std::max(m_grid[i] - strike, 0.0) : std::max(strike - m_grid[i], 0.0);
    }
    m_solution = m_payoff;
    m_exerciseBoundary.resize(static_cast<std::size_t>(m_M) + 1, -1.0);
}

std::unique_ptr<OptionBase> FdmVanillaEngine::Clone() const { return std::make_unique<FdmVanillaEngine>(*this); }

void FdmVanillaEngine::Step() {
    // The boundary values of the new level discount over its time to expiry: a European put worth
    // its strike at expiry is worth the strike discounted over T today.
    const double tau = std::min((m_stepCount + 1) * m_dt, m_T);
    const double K = m_strike;
    // An American option is worth at least its exercise there, and at least the European value
    // (a put at a negative rate: the discounted strike exceeds the strike).
    const bool american = m_exerciseType == 1;
    if (m_payoffType == 0) {
        const double forward = m_upperSpot * std::exp(-m_rf * tau) - K * std::exp(-m_rd * tau);
        const double VN = std::max({forward, american ? m_upperSpot - K : 0.0, 0.0});
        thetaStep(m_theta, 0.0, VN, true);
    } else {
        const double discounted = K * std::exp(-m_rd * tau);
        const double V0 = american ? std::max(K, discounted) : discounted;
        thetaStep(m_theta, V0, 0.0, true);
    }
}

double FdmVanillaEngine::Price() {
    // A spot off the grid would read the grid's flat end as a price.
    if (!(m_spot >= m_grid.front() && m_spot <= m_grid.back())) return std::numeric_limits<double>::quiet_NaN();
    return FdmEngineBase::Price();
}

double FdmVanillaEngine::ExerciseBoundaryValue() {
    if (m_exerciseType != 1) return -1.0;
    return earlyExerciseBoundary();
}

} // namespace kez
