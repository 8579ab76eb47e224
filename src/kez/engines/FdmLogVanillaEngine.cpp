#include "kez/engines/FdmLogVanillaEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"

namespace kez {

namespace {

// Standard deviations of the log spot that the grid reaches beyond the spot's mean and the strike.
constexpr double kReach = 5.0;
// The smallest spread the grid is sized for: a volatility of 0 still needs a grid around the strike.
constexpr double kSmallestSpread = 1e-4;
// Time steps that start implicitly (each as two half steps) before Crank-Nicolson takes over.
constexpr int kImplicitStart = 2;

struct Layout {
    double lo = kNaN, dx = kNaN;
    int steps = 0;
};

Layout layout(double strike, double rd, double rf, double sigma, double T, double spot, int N) {
    if (!(strike > 0.0) || !std::isfinite(strike)) KEZ_FAIL("strike must be positive and finite, not ", strike);
    if (!(spot > 0.0) || !std::isfinite(spot)) KEZ_FAIL("spot must be positive and finite, not ", spot);
    if (!(T > 0.0) || !std::isfinite(T)) KEZ_FAIL("time to expiry must be positive and finite, not ", T);
    if (N < 2) KEZ_FAIL("a log-spot grid needs at least 2 space steps, not ", N);
    Layout g;
    g.steps = N;
    // Today the spot sits at the log forward; its paths drift down by sigma^2 / 2 a year in y.
    // The equation reads sigma^2 only: a negative volatility spreads as its size does.
    const double spread = std::max(std::fabs(sigma) * std::sqrt(T), kSmallestSpread);
    const double forward = std::log(spot) + (rd - rf) * T;
    const double mean = forward - 0.5 * sigma * sigma * T;
    const double yK = std::log(strike);
    const double lo = std::min({mean, forward, yK}) - kReach * spread;
    const double hi = std::max({mean, forward, yK}) + kReach * spread;
    const double dx = (hi - lo) / N;
    // Volatility or rates that are not numbers: NaN values.
    if (std::isnan(dx) || std::isnan(lo) || std::isnan(hi)) return g;
    if (!std::isfinite(dx) || !(dx > 0.0) || hi > 700.0 || lo < -700.0)
        KEZ_FAIL("the grid in the log of the spot would span [", lo, ", ", hi, "] for volatility ", sigma,
                 ", rates ", rd, " / ", rf, " and ", T, " years: beyond the range of doubles");
    // The strike on a node: the grid starts a whole number of steps below it and reaches hi.
    const double below = std::ceil((yK - lo) / dx - 1e-9);
    g.lo = yK - below * dx;
    g.dx = dx;
    g.steps = std::max(2, static_cast<int>(std::ceil((hi - g.lo) / dx - 1e-9)));
    return g;
}

// Where the carry moves the forward by more than the volatility spreads it over the life, an
// American option's exercise boundary sweeps across the spot's distribution within few steps, and
// the value's error in the step grows with the square of that ratio: an at-the-money call at 1 %
// volatility (r 2 %, q 5 %, 120 days) was 1.3 % low on 120 steps, 0.03 % on 1,920. Such grids take
// 4 x ratio^2 times the steps (at most 16 times); at the usual volatilities the ratio is below a half.
int timeSteps(double T, int M, double rd, double rf, double sigma, int exerciseType) {
    if (M > 0) return M;
    if (!(T > 0.0) || !std::isfinite(T)) return 1;
    const double steps = std::min(1500.0, std::max(100.0, std::ceil(365.0 * T)));
    if (exerciseType != 1) return static_cast<int>(steps);
    const double ratio = std::fabs(rd - rf) * std::sqrt(T) / std::max(std::fabs(sigma), kSmallestSpread);
    const double factor = std::isfinite(ratio) ? std::min(16.0, std::max(1.0, std::ceil(4.0 * ratio * ratio))) : 1.0;
    return static_cast<int>(steps * factor);
}

} // namespace

FdmLogVanillaEngine::FdmLogVanillaEngine(double strike, double rd, double rf, double sigma, double T, int payoffType,
                                         int exerciseType, double spot, int N, int M)
    : FdmEngineBase(0.0, strike, rd, rf, sigma, T, layout(strike, rd, rf, sigma, T, spot, N).steps,
                    timeSteps(T, M, rd, rf, sigma, exerciseType), payoffType, exerciseType, 0.5, spot) {
    const Layout g = layout(strike, rd, rf, sigma, T, spot, N);
    m_drift = rd - rf;
    m_dS = g.dx;
    const std::size_t nodes = static_cast<std::size_t>(m_N) + 1;
    m_y.resize(nodes);
    m_expY.resize(nodes);
    for (std::size_t i = 0; i < nodes; ++i) {
        m_y[i] = g.lo + static_cast<double>(i) * g.dx;
        m_expY[i] = std::exp(m_y[i]);
    }
    m_upperSpot = m_expY.back();
    setLevel(0.0);
    m_solution = m_payoff;
}

std::unique_ptr<OptionBase> FdmLogVanillaEngine::Clone() const { return std::make_unique<FdmLogVanillaEngine>(*this); }

void FdmLogVanillaEngine::setLevel(double tau) {
    // Spots of the nodes at this time to expiry, and their exercise values.
    const double scale = std::exp(-m_drift * tau);
    const double K = m_strike;
    for (std::size_t i = 0; i < m_y.size(); ++i) {
        const double S = m_expY[i] * scale;
        m_grid[i] = S;
        m_payoff[i] = m_payoffType == 0 ? std::max(S - K, 0.0) : std::max(K - S, 0.0);
    }
}

double FdmLogVanillaEngine::lowerValue(double S, double tau) const {
    if (m_payoffType == 0) return 0.0;
    const double european = m_strike * std::exp(-m_rd * tau) - S * std::exp(-m_rf * tau);
    return m_exerciseType == 1 ? std::max(european, m_strike - S) : european;
}

double FdmLogVanillaEngine::upperValue(double S, double tau) const {
    if (m_payoffType != 0) return 0.0;
    const double european = S * std::exp(-m_rf * tau) - m_strike * std::exp(-m_rd * tau);
    return m_exerciseType == 1 ? std::max(european, S - m_strike) : european;
}

void FdmLogVanillaEngine::solve(double theta, double dt, double tauNew) {
    const std::size_t n = m_y.size();
    const std::size_t rows = n - 2;
    // dW/dtau = a (W_yy - W_y) - rd W, a = sigma^2 / 2. The second difference is scaled by
    // (h / 2) coth(h / 2) so that the discrete operator, like the true one, leaves e^y and constants
    // alone: the far ends of a call and a put (S - K, K - S) then only discount, however wide the
    // grid, and both off-diagonals stay positive (no oscillation) for any step.
    const double h = m_dS;
    const double a = 0.5 * m_sigma * m_sigma;
    const double fit = h < 1e-4 ? 1.0 + h * h / 12.0 : 0.5 * h / std::tanh(0.5 * h);
    const double lowerCoefficient = a * fit / (h * h) + a / (2.0 * h);
    const double upperCoefficient = a * fit / (h * h) - a / (2.0 * h);
    const double diagonalCoefficient = 2.0 * a * fit / (h * h) + m_rd;
    const double lower = -theta * dt * lowerCoefficient;
    const double upper = -theta * dt * upperCoefficient;
    const double diagonal = 1.0 + theta * dt * diagonalCoefficient;
    const double e = (1.0 - theta) * dt;
    const double scale = std::exp(-m_drift * tauNew);
    const double V0 = lowerValue(m_expY.front() * scale, tauNew);
    const double VN = upperValue(m_expY.back() * scale, tauNew);
    std::vector<double>& V = m_solution;
    // The elimination of the constant tridiagonal matrix (diagonally dominant: no pivoting needed),
    // kept for each of the two step kinds.
    Elimination& f = m_elimination[theta == 1.0 ? 0 : 1];
    if (!(f.theta == theta && f.dt == dt && f.a == a && f.rows == rows)) {
        f.theta = theta;
        f.dt = dt;
        f.a = a;
        f.rows = rows;
        f.c.resize(rows);
        f.inversePivot.resize(rows);
        double m = diagonal;
        for (std::size_t k = 0; k < rows; ++k) {
            if (k > 0) m = diagonal - lower * f.c[k - 1];
            f.inversePivot[k] = 1.0 / m;
            f.c[k] = upper / m;
        }
    }
    m_work.resize(rows);
    double* d = m_work.data();
    const double* c = f.c.data();
    const double* inv = f.inversePivot.data();
    for (std::size_t k = 0; k < rows; ++k) {
        const std::size_t i = k + 1;
        d[k] = V[i] + e * (lowerCoefficient * V[i - 1] - diagonalCoefficient * V[i] + upperCoefficient * V[i + 1]);
    }
    d[0] -= lower * V0;
    d[rows - 1] -= upper * VN;
    d[0] *= inv[0];
    for (std::size_t k = 1; k < rows; ++k) d[k] = (d[k] - lower * d[k - 1]) * inv[k];
    for (std::size_t k = rows - 1; k-- > 0;) d[k] -= c[k] * d[k + 1];
    for (std::size_t k = 0; k < rows; ++k) V[k + 1] = d[k];
    V.front() = V0;
    V.back() = VN;
}

void FdmLogVanillaEngine::Step() {
    const double tauNew = std::min((m_stepCount + 1) * m_dt, m_T);
    if (m_stepCount < kImplicitStart) {
        solve(1.0, 0.5 * m_dt, tauNew - 0.5 * m_dt);
        solve(1.0, 0.5 * m_dt, tauNew);
    } else {
        solve(0.5, m_dt, tauNew);
    }
    ++m_stepCount;
}

double FdmLogVanillaEngine::ExerciseBoundaryValue() {
    if (m_exerciseType != 1) return -1.0;
    return earlyExerciseBoundary();
}

void FdmLogVanillaEngine::RollBack() {
    m_stepCount = 0;
    setLevel(0.0);
    m_solution = m_payoff;
    const bool american = m_exerciseType == 1;
    for (int i = 0; i < m_M; ++i) {
        Step();
        if (american) {
            setLevel(std::min((i + 1) * m_dt, m_T));
            for (std::size_t j = 0; j < m_solution.size(); ++j) m_solution[j] = std::max(m_solution[j], m_payoff[j]);
        }
        m_exerciseBoundary[static_cast<std::size_t>(i) + 1] = ExerciseBoundaryValue();
    }
    setLevel(m_T);
    // Second differences in the spot over today's (uneven) nodes.
    unevenGamma();
}

double FdmLogVanillaEngine::ValueAt(double spot) const {
    if (std::isnan(spot)) return spot;
    if (!(spot >= m_grid.front() && spot <= m_grid.back())) return kNaN;
    const double y = std::log(spot) + m_drift * m_T;
    const double value = InterpolateGrid(m_y, m_solution, std::min(std::max(y, m_y.front()), m_y.back()), "cubic");
    if (m_exerciseType != 1 || std::isnan(value)) return value;
    // Between nodes of the exercise region the spline of S - K over log nodes dips below it by
    // rounding-sized amounts; an American value never lies below its exercise.
    return std::max(value, m_payoffType == 0 ? spot - m_strike : m_strike - spot);
}

double FdmLogVanillaEngine::Price() { return ValueAt(m_spot); }

} // namespace kez
