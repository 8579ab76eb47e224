#include "kez/engines/FdmSingleCumulativeEngine.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kez {

FdmSingleCumulativeEngine::FdmSingleCumulativeEngine(double upperSpot, double notional, double level, double amount,
                                                     int timeSteps, double rd, double rf, double sigma, double T,
                                                     int spaceSteps, int payoffType, int exerciseType)
    : FdmEngineBase(upperSpot, 0.0, rd, rf, sigma, T, spaceSteps, timeSteps, payoffType, exerciseType, 1.0, 0.0),
      m_notional(notional), m_level(level), m_amount(amount), m_fixings(timeSteps) {
    m_exerciseBoundary[0] = ExerciseBoundaryValue();
}

std::unique_ptr<OptionBase> FdmSingleCumulativeEngine::Clone() const {
    return std::make_unique<FdmSingleCumulativeEngine>(*this);
}

namespace cumulativegrid {

double CellShareAbove(double S, double dS, double level) {
    // The node stands for the cell [S - dS/2, S + dS/2]: the share of it above the level, so that a
    // level between two nodes moves the value smoothly instead of by whole nodes.
    const double lo = S - 0.5 * dS, hi = S + 0.5 * dS;
    if (level <= lo) return 1.0;
    if (level >= hi) return 0.0;
    return (hi - level) / dS;
}

double CellShareAboveIn(double lo, double hi, double level) {
    if (level <= lo) return 1.0;
    if (level >= hi) return 0.0;
    return (hi - level) / (hi - lo);
}

std::vector<double> LogNodes(double spot, double lowLevel, double highLevel, double sigma, double T, int fixings,
                             double rd, double rf, int minimum) {
    std::vector<double> nodes;
    if (!(spot > 0.0) || !(lowLevel > 0.0) || !(highLevel > 0.0) || !(sigma > 0.0) || !(T > 0.0) || fixings < 1)
        return nodes;
    const double spread = sigma * std::sqrt(T) + std::fabs(rd - rf) * T;
    const double lo = std::log(std::min(spot, lowLevel)) - 5.0 * spread;
    const double hi = std::log(std::max(spot, highLevel)) + 5.0 * spread;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo < -700.0 || hi > 700.0) return nodes;
    // The step depends on neither the spot nor the rates, and the nodes keep their places about the
    // higher level: a bumped spot or rate moves no node near the spot, so that bumped greeks see
    // the product rather than a moved grid.
    // 0.07 of the spread over one fixing interval resolves the first fixings' digitals to 0.2 % (a
    // quarter erred by 1 %); with many fixings 0.007 of the whole spread does.
    double dx = std::min(sigma * std::sqrt(T) * std::max(0.07 / std::sqrt(static_cast<double>(fixings)), 0.007), 0.01);
    const double anchor = std::log(highLevel);
    double below = std::ceil((anchor - lo) / dx), above = std::ceil((hi - anchor) / dx);
    if (!(below + above <= 6400.0)) {
        dx = (hi - lo) / 6400.0;
        below = std::ceil((anchor - lo) / dx);
        above = std::ceil((hi - anchor) / dx);
    }
    while (below + above < std::max(minimum, 2)) {
        below += 1.0;
        above += 1.0;
    }
    const int n = static_cast<int>(below + above);
    nodes.resize(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) nodes[static_cast<std::size_t>(i)] = std::exp(anchor + (i - below) * dx);
    return nodes;
}

FittedGrid FitGrid(double upperSpot, int minimum, double spot, double highestLevel, double sigma, double T,
                   int fixings, double rd, double rf) {
    FittedGrid grid{upperSpot, minimum};
    if (!(sigma > 0.0) || !(T > 0.0) || fixings < 1 || !std::isfinite(sigma * T)) return grid;
    // Far enough above for the paths that go up and come back (four standard deviations and the
    // drift, at most a thousand times the spot or level).
    const double reach = std::min(4.0 * sigma * std::sqrt(T) + std::fabs(rd - rf) * T, std::log(1000.0));
    grid.upper = std::max(upperSpot, std::max(spot, highestLevel) * std::exp(reach));
    // Nodes of a quarter of the spot's spread over one fixing interval, so that the first fixings,
    // whose spread is narrowest, are resolved too, and of at most 1 % of the spot.
    const double scale = spot > 0.0 ? spot : highestLevel;
    const double spacing = std::min(0.25 * sigma * std::sqrt(T / fixings), 0.01) * scale;
    double wanted = spacing > 0.0 ? std::ceil(grid.upper / spacing) : static_cast<double>(minimum);
    // Doublings of the minimum, so that the small moves of a bumped greek keep the same count.
    int steps = std::max(minimum, 2);
    while (steps < wanted && steps < 6400) steps *= 2;
    grid.steps = steps;
    return grid;
}

} // namespace cumulativegrid

void FdmSingleCumulativeEngine::RollBack() {
    const double accrual = m_amount * m_notional;
    std::vector<double> share(m_grid.size());
    for (std::size_t i = 0; i < m_grid.size(); ++i)
        share[i] = m_uniformGrid ? cumulativegrid::CellShareAbove(m_grid[i], m_dS, m_level)
                                 : cumulativegrid::CellShareAboveIn(CellLow(i), CellHigh(i), m_level);
    for (int a = m_M; a >= 1; --a) {
        const double x = std::exp(-m_rd * (m_T - a * m_dt));
        for (std::size_t i = 0; i < m_grid.size(); ++i) m_solution[i] += share[i] * accrual * x;
        Step();
    }
}

void FdmSingleCumulativeEngine::Step() {
    // The top node stands for spots far above the level, where the accrued value only discounts:
    // dV/dt = rd V over the step.
    if (!m_dampedSteps) {
        thetaStep(0.5, 0.0, m_solution.back() * std::exp(-m_rd * m_dt), false);
        return;
    }
    const double dt = m_dt;
    cumulativegrid::DampedSubsteps(m_M, dt, m_sigma, DiffusionScale(), [this](double theta, double h) {
        m_dt = h;
        thetaStep(theta, 0.0, m_solution.back() * std::exp(-m_rd * m_dt), false);
    });
    m_dt = dt;
}

double FdmSingleCumulativeEngine::ExerciseBoundaryValue() {
    if (m_payoffType == 0) {
        for (double S : m_grid)
            if (S >= m_level) return S;
        return -1.0;
    }
    if (m_payoffType == 1) {
        for (std::size_t i = m_grid.size(); i-- > 0;)
            if (m_grid[i] <= m_level) return m_grid[i];
        return -1.0;
    }
    return -1.0;
}

} // namespace kez
