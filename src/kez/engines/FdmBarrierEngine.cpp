#include "kez/engines/FdmBarrierEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {

namespace {

// The knock-out that a knock-in is the complement of.
int knockOutOf(int type) { return type == 2 ? 3 : type == 4 ? 5 : type == 6 ? 7 : type; }

} // namespace

FdmBarrierEngine::FdmBarrierEngine(double S, double K, double H, double rd, double rf, double sigma, double T,
                                   int payoffType, int barrierType, int N, int M, double theta, double upperSpot)
    : FdmEngineBase(upperSpot, K, rd, rf, sigma, T, N, M, payoffType, 0, theta, S), m_H(H),
      m_barrierType(barrierType), m_Smin(0.0), m_L(H), m_U(H) {
    if (barrierType == 6 || barrierType == 7)
        throw std::invalid_argument("FdmBarrierEngine: a double barrier needs the lower and upper level.");
    build(upperSpot);
}

FdmBarrierEngine::FdmBarrierEngine(double S, double K, double lower, double upper, double rd, double rf,
                                   double sigma, double T, int payoffType, int barrierType, int N, int M,
                                   double theta, double upperSpot)
    : FdmEngineBase(upperSpot, K, rd, rf, sigma, T, N, M, payoffType, 0, theta, S), m_H(0.0),
      m_barrierType(barrierType), m_Smin(0.0), m_L(lower), m_U(upper) {
    if (barrierType != 6 && barrierType != 7)
        throw std::invalid_argument(
            "For double barrier, barrierType must be DOUBLE_KNOCK_IN or DOUBLE_KNOCK_OUT.");
    if (!(lower < upper)) throw std::invalid_argument("For double barrier, barrierLow must be less than barrierUp.");
    build(upperSpot);
}

FdmBarrierEngine::FdmBarrierEngine(const FdmBarrierEngine& other)
    : FdmEngineBase(other), m_H(other.m_H), m_barrierType(other.m_barrierType), m_Smin(other.m_Smin),
      m_L(other.m_L), m_U(other.m_U),
      m_vanilla(other.m_vanilla ? std::make_unique<FdmBarrierEngine>(*other.m_vanilla) : nullptr) {}

void FdmBarrierEngine::build(double u) {
    const double K = m_strike;
    if (!(K > 0.0) || !std::isfinite(K)) throw std::invalid_argument("FdmBarrierEngine: strike must be positive.");
    if (!(m_sigma > 0.0) || !std::isfinite(m_sigma))
        throw std::invalid_argument("FdmBarrierEngine: volatility must be positive.");
    if (!(m_T > 0.0) || !std::isfinite(m_T))
        throw std::invalid_argument("FdmBarrierEngine: time to expiry must be positive.");
    const int type = m_barrierType;
    if (type < 1 || type > 7) throw std::runtime_error("Unsupported barrier type");
    const bool given = u > 0.0;
    const double H = m_H;
    double Smin = 0.0, Smax = given ? u * K : 4.0 * K;
    switch (knockOutOf(type)) {
    case 3:
        Smin = H;
        if (!given) Smax = 4.0 * K + H;
        break;
    case 5:
        // The up-and-out grid ends at its barrier, whatever upper spot was asked: a lower end
        // would knock the option out below the barrier.
        Smax = H;
        break;
    case 7:
        Smin = m_L;
        Smax = m_U;
        break;
    default: break;
    }
    if (!(Smin < Smax) || !std::isfinite(Smax)) throw std::runtime_error("Invalid domain, Smax <= Smin!");
    const int out = knockOutOf(type);
    if (out == 1 || out == 3) {
        // An open upper end reaches beyond the spot, the strike and the barrier by five standard
        // deviations and the drift (at most 20 times them): a nearer end, such as twice the strike,
        // cuts off paths that come back and leaves a spot above it outside the grid. The node
        // count grows with the domain so that the spacing is never coarser than the one asked.
        const double reach = std::min(5.0 * m_sigma * std::sqrt(m_T) + std::fabs(m_rd - m_rf) * m_T, std::log(20.0));
        const double far = std::max({m_spot, K, H}) * std::exp(reach);
        if (std::isfinite(far) && far > Smax) {
            const double scale = (far - Smin) / (Smax - Smin);
            const double nodes = std::min(std::ceil(m_N * scale), 8.0 * m_N);
            m_N = static_cast<int>(std::max(nodes, static_cast<double>(m_N)));
            checkSizes(m_N, m_M);
            Smax = far;
            const std::size_t count = static_cast<std::size_t>(m_N) + 1;
            m_grid.assign(count, 0.0);
            m_payoff.assign(count, 0.0);
            m_solution.assign(count, 0.0);
            m_gamma.assign(count, 0.0);
        }
    }
    if (type == 2 || type == 4 || type == 6) {
        // The vanilla twin runs on its own domain [0, upper end].
        const double vanillaUpper = given ? u : 4.0;
        m_vanilla = std::make_unique<FdmBarrierEngine>(m_spot, K, 0.0, m_rd, m_rf, m_sigma, m_T, m_payoffType, 1,
                                                       m_N, m_M, m_theta, vanillaUpper);
    }
    m_Smin = Smin;
    m_upperSpot = Smax;
    m_dS = (Smax - Smin) / m_N;
    m_dt = m_T / m_M;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        m_grid[i] = Smin + static_cast<double>(i) * m_dS;
        m_payoff[i] = m_payoffType == 0 ? std::max(m_grid[i] - K, 0.0) : std::max(K - m_grid[i], 0.0);
    }
    // A knocked-out end is worth nothing, at expiry too.
    if (out == 3 || out == 7) m_payoff.front() = 0.0;
    if (out == 5 || out == 7) m_payoff.back() = 0.0;
    m_solution = m_payoff;
}

std::unique_ptr<OptionBase> FdmBarrierEngine::Clone() const { return std::make_unique<FdmBarrierEngine>(*this); }

void FdmBarrierEngine::RollBack() {
    FdmEngineBase::RollBack();
    if (m_vanilla) m_vanilla->RollBack();
}

void FdmBarrierEngine::Step() {
    const double tau = std::min((m_stepCount + 1) * m_dt, m_T);
    const double K = m_strike;
    const int out = knockOutOf(m_barrierType);
    const bool call = m_payoffType == 0;
    double V0 = 0.0, VN = 0.0;
    if (out == 1 || out == 5) V0 = call ? 0.0 : K * std::exp(-m_rd * tau);
    if (out == 1 || out == 3)
        VN = call ? std::max(m_upperSpot * std::exp(-m_rf * tau) - K * std::exp(-m_rd * tau), 0.0) : 0.0;
    thetaStep(m_theta, V0, VN, true);
}

double FdmBarrierEngine::ValueAt(double x) const {
    if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    const int type = m_barrierType;
    const int out = knockOutOf(type);
    bool knocked = false;
    if (out == 3) knocked = x <= m_H;
    if (out == 5) knocked = x >= m_H;
    if (out == 7) knocked = x <= m_L || x >= m_U;
    double koValue = 0.0;
    if (!knocked) koValue = InterpolateGrid(m_grid, m_solution, x, "linear");
    if (!m_vanilla) return koValue;
    return m_vanilla->ValueAt(x) - koValue;
}

} // namespace kez
