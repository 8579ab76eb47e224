/*
 * Solves the Black-Scholes equation backward from expiry on a grid of spots with a theta scheme,
 * and reads prices off the result by spline. RollBack drives the virtual Step once per time step;
 * a derived Step chooses the end values and calls thetaStep, which gets its matrix from factorise
 * and overwrites m_solution. Gamma and the exercise boundary are then taken from that solution.
 * Terminal values must be in m_solution before the first step, and Price is meaningful only after
 * the last one.
 */
#include "kez/engines/FdmEngineBase.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {

namespace {

// Forward elimination and back substitution of the Thomas algorithm, in place over `rhs`;
// `upper` receives the eliminated coefficients c'.
void thomas(const double* lower, const double* diagonal, double* upper, double* rhs, std::size_t n) {
    if (n == 0) return;
    // The last row has no right neighbour, so its upper coefficient is dropped, here for a single
    // row and in the loop for more.
    upper[0] = n > 1 ? upper[0] / diagonal[0] : 0.0;
    rhs[0] = rhs[0] / diagonal[0];
    for (std::size_t k = 1; k < n; ++k) {
        const double m = diagonal[k] - lower[k] * upper[k - 1];
        upper[k] = k + 1 < n ? upper[k] / m : 0.0;
        rhs[k] = (rhs[k] - lower[k] * rhs[k - 1]) / m;
    }
    for (std::size_t k = n - 1; k-- > 0;) rhs[k] -= upper[k] * rhs[k + 1];
}

} // namespace

double InterpolateGrid(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                       const std::string& method) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return 0.0;
    if (n == 1) return ys[0];
    // NaN fails both range tests below, so it has to leave here.
    if (x != x) return x;
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    // A grid that is not ascending (NaN nodes from undefined inputs) has no cell for x.
    const auto cell = std::lower_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), x);
    if (cell == xs.begin() || cell == xs.begin() + static_cast<std::ptrdiff_t>(n) || !(xs[n - 1] > xs[0]))
        return std::numeric_limits<double>::quiet_NaN();
    // lower_bound finds the first node not below x, so an x on a node belongs to the cell on its
    // left: in 0, 1, 2, 3 an x of 2 gives d = 1 and is read at that cell's right end.
    const std::size_t d = static_cast<std::size_t>(cell - xs.begin()) - 1;
    if (method == "linear") {
        const double t = (x - xs[d]) / (xs[d + 1] - xs[d]);
        return t * ys[d + 1] + (1.0 - t) * ys[d];
    }
    if (method != "cubic") throw std::invalid_argument("Only 'linear' and 'cubic' interpolation implemented.");
    if (n < 4) throw std::invalid_argument("Cubic interpolation requires at least 4 points.");

    // Natural spline: the forward sweep over every point, then back substitution down to d only.
    std::vector<double> work(2 * n, 0.0);
    // Both halves start as zeros, and mu[0] = z[0] = 0 is the natural condition at the left end:
    // no curvature there.
    double* mu = work.data();
    double* z = work.data() + n;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double h0 = xs[k] - xs[k - 1];
        const double h1 = xs[k + 1] - xs[k];
        const double alpha = 3.0 / h1 * (ys[k + 1] - ys[k]) - 3.0 / h0 * (ys[k] - ys[k - 1]);
        const double l = 2.0 * (xs[k + 1] - xs[k - 1]) - h0 * mu[k - 1];
        mu[k] = h1 / l;
        z[k] = (alpha - h0 * z[k - 1]) / l;
    }
    double cNext = 0.0; // c_(n-1)
    double c = 0.0;
    // The test comes before the decrement, so k runs from n - 2 down to d. With n = 5 and d = 2
    // the passes are k = 3, which fills cNext, and k = 2, which leaves c; in the last cell cNext
    // stays at the 0 of the right end.
    for (std::size_t k = n - 1; k-- > d;) {
        c = z[k] - mu[k] * cNext;
        if (k > d) cNext = c;
    }
    // Now c = c_d and cNext = c_(d+1).
    const double h = xs[d + 1] - xs[d];
    const double b = (ys[d + 1] - ys[d]) / h - h * (cNext + 2.0 * c) / 3.0;
    const double e = (cNext - c) / (3.0 * h);
    const double u = x - xs[d];
    return ys[d] + b * u + c * u * u + e * u * u * u;
}

std::vector<double> SolveTridiagonal(const std::vector<double>& lower, const std::vector<double>& diagonal,
                                     const std::vector<double>& upper, const std::vector<double>& rhs) {
    const std::size_t n = diagonal.size();
    if (lower.size() < n || upper.size() < n || rhs.size() < n)
        throw std::invalid_argument("SolveTridiagonal: every row needs a lower, upper and right-hand side value.");
    // Copied because the elimination overwrites both. The first lower and the last upper value
    // have no effect on the result but must be present.
    std::vector<double> c(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<double> x(rhs.begin(), rhs.begin() + static_cast<std::ptrdiff_t>(n));
    thomas(lower.data(), diagonal.data(), c.data(), x.data(), n);
    return x;
}

void FdmEngineBase::checkSizes(int N, int M) {
    // Two intervals leave one inner node, the least the step can solve for, and the gamma at the
    // upper end reads three nodes.
    if (N < 2) throw std::runtime_error("N must be >= 2.");
    if (M < 1) throw std::runtime_error("M must be >= 1.");
    // Beyond these a grid would take gigabytes or hours: refused rather than run out of memory.
    if (N > 10000000) throw std::runtime_error("N must be <= 10000000.");
    if (M > 10000000) throw std::runtime_error("M must be <= 10000000.");
}

FdmEngineBase::FdmEngineBase(double upperSpot, double strike, double rd, double rf, double sigma, double T, int N,
                             int M, int payoffType, int exerciseType, double theta, double spot)
    : OptionBase(spot, rd, rf, sigma, T, T, 0.0, 2), m_upperSpot(upperSpot), m_N(N), m_M(M),
      m_dS(upperSpot / N), m_dt(T / M), m_payoffType(payoffType), m_exerciseType(exerciseType), m_theta(theta) {
    // The initialisers have already divided by N and M, which in floating point does not trap on
    // 0; what matters is that the check precedes the allocations, where a negative N would turn
    // into a huge size.
    checkSizes(N, M);
    m_strike = strike;
    const std::size_t nodes = static_cast<std::size_t>(N) + 1;
    m_gamma.assign(nodes, 0.0);
    m_grid.assign(nodes, 0.0);
    m_solution.assign(nodes, 0.0);
    m_payoff.assign(nodes, 0.0);
    for (std::size_t i = 0; i < nodes; ++i) m_grid[i] = static_cast<double>(i) * m_dS;
    // Entry i belongs to the state after i steps; -1 marks entries not written yet.
    m_exerciseBoundary.assign(static_cast<std::size_t>(M) + 1, -1.0);
}

double FdmEngineBase::earlyExerciseBoundary() const {
    // Differences up to this size count as rounding, so such a node is taken as exercised.
    const double tol = m_strike * 1e-8;
    const std::vector<double>& V = m_solution;
    const std::vector<double>& P = m_payoff;
    const std::vector<double>& S = m_grid;
    const auto d = [&](std::size_t j) { return V[j] - P[j]; };
    const std::size_t N = static_cast<std::size_t>(m_N);
    if (m_payoffType == 0) {
        // A call is exercised at high spots, so the scan comes down from node N - 1 to the first
        // node still worth holding. Node N is left out because its value is imposed.
        for (std::size_t j = N; j-- > 0;) {
            if (V[j] > P[j] + tol) {
                if (j == N - 1) return S[N - 1];
                // Linear zero of value minus payoff between the held node and the next: with 0.3
                // at 110 and -0.1 at 120 it lies at 110 + 0.75 * 10 = 117.5.
                return S[j] + d(j) / (d(j) - d(j + 1) + 1e-12) * (S[j + 1] - S[j]);
            }
        }
        return S[N];
    }
    // The put mirrors this: exercise lies at low spots, so the scan goes up.
    for (std::size_t j = 0; j <= N; ++j) {
        if (V[j] > P[j] + tol) {
            if (j == 0) return S[0];
            return S[j - 1] + d(j - 1) / (d(j - 1) - d(j) + 1e-12) * (S[j] - S[j - 1]);
        }
    }
    return S[0];
}

double FdmEngineBase::Price() {
    // An infinite spot would read the grid's flat extrapolation as a price.
    if (std::isinf(m_spot)) return std::numeric_limits<double>::quiet_NaN();
    return InterpolatedValue(m_spot);
}

// The spline needs four nodes, hence N of at least 3 for a spot strictly inside the grid.
double FdmEngineBase::InterpolatedValue(double x) const { return InterpolateGrid(m_grid, m_solution, x, "cubic"); }

void FdmEngineBase::RollBack() {
    // A derived Step may derive its time to expiry from this counter, so it restarts with the
    // roll-back. The solution itself is not reset.
    m_stepCount = 0;
    for (int i = 0; i < m_M; ++i) {
        Step();
        // The floor comes before gamma and the boundary, since both read the exercised values.
        if (m_exerciseType == 1)
            for (std::size_t j = 0; j < m_solution.size(); ++j) m_solution[j] = std::max(m_solution[j], m_payoff[j]);
        ComputeGamma();
        m_exerciseBoundary[static_cast<std::size_t>(i) + 1] = ExerciseBoundaryValue();
    }
}

std::vector<std::pair<double, double>> FdmEngineBase::ExerciseBoundary() const {
    std::vector<std::pair<double, double>> result;
    result.reserve(m_exerciseBoundary.size());
    // Times run downwards from expiry: with T = 1 and four steps they are 1, 0.75, 0.5, 0.25 and
    // 0.
    for (std::size_t i = 0; i < m_exerciseBoundary.size(); ++i)
        result.emplace_back(m_T - static_cast<double>(i) * m_dt, m_exerciseBoundary[i]);
    return result;
}

// Replaces the even grid by the given nodes. Solution and payoff come back as zeros, so the caller
// has to fill in the terminal values afterwards. Every check runs before the first assignment, so
// a refused grid leaves the engine as it was.
void FdmEngineBase::SetNodes(const std::vector<double>& nodes) {
    if (nodes.size() < 3 || !(nodes.front() >= 0.0) || !std::isfinite(nodes.back()))
        throw std::invalid_argument("SetNodes: at least 3 finite nodes from 0 up are needed.");
    for (std::size_t i = 1; i < nodes.size(); ++i)
        if (!(nodes[i] > nodes[i - 1])) throw std::invalid_argument("SetNodes: the nodes must ascend.");
    // The cap keeps a huge count from wrapping in the cast to int while staying above the limit,
    // so it is still refused.
    checkSizes(static_cast<int>(std::min<std::size_t>(nodes.size() - 1, 20000000)), m_M);
    m_grid = nodes;
    m_N = static_cast<int>(nodes.size() - 1);
    m_upperSpot = nodes.back();
    m_dS = (nodes.back() - nodes.front()) / m_N;
    m_solution.assign(nodes.size(), 0.0);
    m_payoff.assign(nodes.size(), 0.0);
    m_gamma.assign(nodes.size(), 0.0);
    m_uniformGrid = false;
    // The factorisation's key holds the node count and mean spacing but not the nodes, so another
    // grid with equal ends and count would pass for the old one.
    m_factorised.valid = false;
    m_diffusionScale = 0.0;
    // Largest ratio of spot to its narrower neighbouring gap: nodes 0, 90, 95, 105 give 90 / 5 =
    // 18 and 95 / 5 = 19, so 19.
    for (std::size_t i = 1; i + 1 < nodes.size(); ++i)
        m_diffusionScale = std::max(m_diffusionScale, nodes[i] / std::min(nodes[i] - nodes[i - 1], nodes[i + 1] - nodes[i]));
}

void FdmEngineBase::unevenGamma() {
    const std::vector<double>& S = m_grid;
    const std::vector<double>& V = m_solution;
    const std::size_t N = static_cast<std::size_t>(m_N);
    for (std::size_t j = 1; j < N; ++j) {
        const double hm = S[j] - S[j - 1], hp = S[j + 1] - S[j];
        // Exact for a parabola on uneven gaps: V = S^2 at 0, 1, 3 gives 2 * (9 - 3 + 0) / 6 = 2.
        // With equal gaps it becomes the usual central difference.
        m_gamma[j] = 2.0 * (hm * V[j + 1] - (hm + hp) * V[j] + hp * V[j - 1]) / (hm * hp * (hm + hp));
    }
    m_gamma[0] = m_gamma[1];
    m_gamma[N] = m_gamma[N - 1];
}

void FdmEngineBase::ComputeGamma() {
    const std::vector<double>& V = m_solution;
    if (!m_uniformGrid) {
        unevenGamma();
        return;
    }
    const double dS2 = m_dS * m_dS;
    const std::size_t N = static_cast<std::size_t>(m_N);
    for (std::size_t j = 1; j < N; ++j) m_gamma[j] = (V[j + 1] - 2.0 * V[j] + V[j - 1]) / dS2;
    m_gamma[0] = (V[1] - V[0]) / dS2;
    // No node lies beyond the last one, so it repeats the difference of node N - 1.
    m_gamma[N] = (V[N] - 2.0 * V[N - 1] + V[N - 2]) / dS2;
}

void FdmEngineBase::factorise(double theta) {
    const std::size_t rows = static_cast<std::size_t>(m_N) - 1;
    // Everything the matrix depends on besides the nodes. Equal keys reuse the elimination, so
    // steps of constant length pay for it once; a changed theta or m_dt rebuilds it.
    const Factorisation key{theta, m_dt, m_rd, m_rf, m_sigma, m_dS, rows, true};
    const Factorisation& f = m_factorised;
    if (f.valid && f.theta == key.theta && f.dt == key.dt && f.rd == key.rd && f.rf == key.rf &&
        f.sigma == key.sigma && f.dS == key.dS && f.rows == key.rows)
        return;
    m_opLower.resize(rows);
    m_opDiagonal.resize(rows);
    m_opUpper.resize(rows);
    m_lower.resize(rows);
    m_inversePivot.resize(rows);
    m_eliminated.resize(rows);
    m_rhs.resize(rows);
    const double implicitWeight = theta * m_dt;
    const double halfVar = 0.5 * m_sigma * m_sigma / (m_dS * m_dS);
    const double drift = (m_rd - m_rf) / (2.0 * m_dS);
    // Row k stands for node k + 1. The diagonal is stored with its sign turned and subtracted
    // later. With sigma 0.2, S = 100, dS = 1, rd = 0.05 and rf = 0.02 the row is 198.5, 400.05,
    // 201.5; lower plus upper minus diagonal is -rd, so a constant value only discounts.
    for (std::size_t k = 0; k < rows && m_uniformGrid; ++k) {
        const double S = m_grid[k + 1];
        const double a = halfVar * S * S;
        const double b = drift * S;
        m_opLower[k] = a - b;
        m_opDiagonal[k] = 2.0 * a + m_rd;
        m_opUpper[k] = a + b;
    }
    // Uneven nodes: the three-point differences over each node's own neighbours.
    for (std::size_t k = 0; k < rows && !m_uniformGrid; ++k) {
        const double S = m_grid[k + 1];
        const double hm = S - m_grid[k], hp = m_grid[k + 2] - S;
        const double var = m_sigma * m_sigma * S * S;
        const double mu = (m_rd - m_rf) * S;
        m_opLower[k] = (var - mu * hp) / (hm * (hm + hp));
        m_opUpper[k] = (var + mu * hm) / (hp * (hm + hp));
        m_opDiagonal[k] = (var - mu * (hp - hm)) / (hm * hp) + m_rd;
    }
    // Forward elimination of the Thomas algorithm, without pivoting.
    for (std::size_t k = 0; k < rows; ++k) {
        const double lower = -implicitWeight * m_opLower[k];
        const double diagonal = 1.0 + implicitWeight * m_opDiagonal[k];
        const double upper = -implicitWeight * m_opUpper[k];
        const double pivot = k == 0 ? diagonal : diagonal - lower * m_eliminated[k - 1];
        m_lower[k] = lower;
        m_inversePivot[k] = 1.0 / pivot;
        // The last row's upper neighbour is the known end value, which thetaStep moves to the
        // right-hand side.
        m_eliminated[k] = k + 1 < rows ? upper / pivot : 0.0;
    }
    m_factorised = key;
}

// Moves the solution back by m_dt: theta 1 is fully implicit, 0.5 Crank-Nicolson, 0 explicit. V0
// and VN are the end values at the new time, while the explicit part still reads the old ones from
// the solution.
void FdmEngineBase::thetaStep(double theta, double V0, double VN, bool lowerImplicit) {
    factorise(theta);
    const std::size_t rows = static_cast<std::size_t>(m_N) - 1;
    const std::vector<double>& V = m_solution;
    const double implicitWeight = theta * m_dt;
    const double explicitWeight = (1.0 - theta) * m_dt;
    for (std::size_t k = 0; k < rows; ++k) {
        const double LV = m_opLower[k] * V[k] - m_opDiagonal[k] * V[k + 1] + m_opUpper[k] * V[k + 2];
        m_rhs[k] = V[k + 1] + explicitWeight * LV;
    }
    m_rhs[rows - 1] += implicitWeight * m_opUpper[rows - 1] * VN;
    // Without the flag V0 is still stored at the end but does not enter the first row.
    if (lowerImplicit) m_rhs[0] += implicitWeight * m_opLower[0] * V0;
    // Forward and back substitution with the kept elimination, straight into the solution.
    double previous = m_rhs[0] * m_inversePivot[0];
    m_rhs[0] = previous;
    for (std::size_t k = 1; k < rows; ++k) {
        previous = (m_rhs[k] - m_lower[k] * previous) * m_inversePivot[k];
        m_rhs[k] = previous;
    }
    double next = m_rhs[rows - 1];
    // V refers to m_solution, so overwriting may begin only now that the right-hand side is
    // complete.
    m_solution[rows] = next;
    for (std::size_t k = rows - 1; k-- > 0;) {
        next = m_rhs[k] - m_eliminated[k] * next;
        m_solution[k + 1] = next;
    }
    m_solution[0] = V0;
    m_solution[rows + 1] = VN;
    // Raised last, so a Step that reads the counter before calling here sees the number of steps
    // already done, 0 at first.
    ++m_stepCount;
}

} // namespace kez
