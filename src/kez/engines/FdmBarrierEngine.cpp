#include "kez/engines/FdmBarrierEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

namespace {

// The knock-out that a knock-in is the complement of.
int knockOutOf(int type) { return type == 2 ? 3 : type == 4 ? 5 : type == 6 ? 7 : type; }

// How far in the log of the spot the grid reaches beyond the spot, the strike and the barrier: five
// standard deviations, the drift and the lognormal's own drift sigma^2 T / 2 (a very volatile spot
// far above the strike still ends below it more often than not), within the range of doubles.
double barrierGridReach(double sigma, double T, double rd, double rf) {
    return std::min(5.0 * sigma * std::sqrt(T) + std::fabs(rd - rf) * T + 0.5 * sigma * sigma * T, 250.0);
}

// N + 1 nodes over [lower, upper], even in the log of the spot and gathered around the spot on the
// scale of its standard deviation (x = x_s + a sinh(c), c even): an even grid in the spot leaves a
// short or quiet option (sigma sqrt(T) of a few tenths of a percent) with a node or two between the
// spot and the barrier. A lower end of 0 keeps its node, the log grid starting where the spot
// can no longer reach from the spot or the strike in the life of the option (the value there is its
// limit, near-linear in the spot).
std::vector<double> barrierGridNodes(double lower, double upper, double spot, double K, double sigma, double T,
                                     double reach, int N) {
    const double spread = std::max(sigma * std::sqrt(T), 1e-4);
    double logLower = lower;
    int count = N;
    if (!(lower > 0.0)) {
        const double nearest = std::min({upper, K, spot > 0.0 ? spot : upper});
        logLower = std::min(nearest * std::exp(-std::max(reach, 5.0 * spread)), 0.5 * upper);
        count = N - 1;
    }
    const double a = std::log(logLower), b = std::log(upper);
    const double xs = std::min(std::max(spot > 0.0 ? std::log(spot) : a, a), b);
    const double alpha = 0.5 * spread;
    const double c1 = std::asinh((a - xs) / alpha), c2 = std::asinh((b - xs) / alpha);
    std::vector<double> nodes;
    nodes.reserve(static_cast<std::size_t>(N) + 1);
    if (!(lower > 0.0)) nodes.push_back(0.0);
    for (int i = 0; i <= count; ++i) {
        const double x = i == 0 ? a : i == count ? b : xs + alpha * std::sinh(c1 + (c2 - c1) * i / count);
        nodes.push_back(i == 0 ? logLower : i == count ? upper : std::exp(x));
    }
    return nodes;
}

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
    const int out = knockOutOf(type);
    const double reach = barrierGridReach(m_sigma, m_T, m_rd, m_rf);
    if (out == 1 || out == 3) {
        // An open upper end reaches beyond the spot, the strike and the barrier (barrierGridReach):
        // a nearer end, such as twice the strike, cuts off paths that come back and leaves a spot
        // above it outside the grid. An upper spot asked below a down barrier gives way to it too:
        // the option still has its value.
        const double far = std::max({m_spot, K, H}) * std::exp(reach);
        if (std::isfinite(far) && far > Smax) Smax = far;
    }
    if (!(Smin < Smax) || !std::isfinite(Smax)) throw std::runtime_error("Invalid domain, Smax <= Smin!");
    if (type == 2 || type == 4 || type == 6) {
        // The vanilla twin runs on its own domain [0, upper end].
        const double vanillaUpper = given ? u : 4.0;
        m_vanilla = std::make_unique<FdmBarrierEngine>(m_spot, K, 0.0, m_rd, m_rf, m_sigma, m_T, m_payoffType, 1,
                                                       m_N, m_M, m_theta, vanillaUpper);
    }
    m_Smin = Smin;
    m_dt = m_T / m_M;
    SetNodes(barrierGridNodes(Smin, Smax, m_spot, K, m_sigma, m_T, reach, m_N));
    for (std::size_t i = 0; i < m_grid.size(); ++i)
        m_payoff[i] = m_payoffType == 0 ? std::max(m_grid[i] - K, 0.0) : std::max(K - m_grid[i], 0.0);
    if (m_theta < 0.5) {
        // A scheme weighted below one half is stable only while (1 - 2 theta) dt sigma^2 S^2 / h^2
        // stays below 1 at every node; beyond that it blows up into numbers or NaN.
        double stiffest = 0.0;
        for (std::size_t i = 1; i + 1 < m_grid.size(); ++i)
            stiffest = std::max(stiffest, m_sigma * m_sigma * m_grid[i] * m_grid[i] /
                                              ((m_grid[i] - m_grid[i - 1]) * (m_grid[i + 1] - m_grid[i])));
        if ((1.0 - 2.0 * m_theta) * m_dt * stiffest > 1.0)
            throw std::runtime_error("FdmBarrierEngine: the scheme weight " + std::to_string(m_theta) +
                                     " is unstable on this grid; more time steps or a weight of at least 0.5 needed.");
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
    // The payoff's kink and the barrier's jump would ring under Crank-Nicolson: the first two steps
    // are implicit.
    thetaStep(m_stepCount < 2 && m_theta > 0.0 ? 1.0 : m_theta, V0, VN, true);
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
    // Neither a knock-out nor a knock-in is worth less than nothing: a value below 0 is the grid's
    // rounding where the option is all but worthless.
    const double value = m_vanilla ? m_vanilla->ValueAt(x) - koValue : koValue;
    return value < 0.0 ? 0.0 : value;
}

} // namespace kez
