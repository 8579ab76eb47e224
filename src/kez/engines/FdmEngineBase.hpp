#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kez/engines/OptionBase.hpp"

namespace kez {

// Interpolation over two equally long vectors, xs ascending: "linear" or "cubic" (the natural cubic
// spline through every point, built afresh on each call). Outside [xs front, xs back] the end value,
// whatever the method; no points give 0, one point its value. Inside, "cubic" with fewer than 4
// points throws std::invalid_argument "Cubic interpolation requires at least 4 points." and another
// method name "Only 'linear' and 'cubic' interpolation implemented.".
double InterpolateGrid(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                       const std::string& method);

// Thomas algorithm, no pivoting: lower[0] and upper[n-1] are not read. The result has the length of
// the diagonal.
std::vector<double> SolveTridiagonal(const std::vector<double>& lower, const std::vector<double>& diagonal,
                                     const std::vector<double>& upper, const std::vector<double>& rhs);

// Base of the finite-difference engines: the one-factor Black-Scholes equation rolled back in time
// on a uniform spot grid of N + 1 nodes and M time steps. RollBack drives the steps that the derived
// engine supplies; Price is the rolled-back solution interpolated at the spot by a natural cubic
// spline (Price does not roll back: it answers the last rolled-back solution, and so do its clones,
// which makes the by-name Theta, Rho, Phi, Vanna, Volga and raw Vega 0 on these engines).
//
// Every engine refuses N < 2 (std::runtime_error "N must be >= 2.") and M < 1 ("M must be >= 1."),
// and grids of more than 10^7 space or time steps.
class FdmEngineBase : public OptionBase {
public:
    // payoffType 0 call, otherwise put (the cumulative engines read it as the side of their level);
    // exerciseType 1 American, otherwise European; theta the scheme weight (0 explicit, 0.5
    // Crank-Nicolson, 1 implicit). The option's forward is 0 and the method code 2.
    FdmEngineBase(double upperSpot, double strike, double rd, double rf, double sigma, double T, int N, int M,
                  int payoffType, int exerciseType, double theta, double spot);

    double Price() override;

    // Rolls the solution back from expiry to today; a second call continues from the rolled-back
    // solution.
    virtual void RollBack();
    virtual void Step() = 0;
    virtual double ExerciseBoundaryValue() = 0;

    double InterpolatedValue(double x) const;
    // Replaces the uniform grid by the given nodes (ascending, at least 3, the first not negative):
    // N becomes their count - 1, SpotStep their mean step, the solution, payoff and gamma zeros.
    // The operator then takes its differences over each node's own neighbours. Throws
    // std::invalid_argument for nodes that are not so.
    void SetNodes(const std::vector<double>& nodes);
    bool UniformGrid() const { return m_uniformGrid; }
    // The largest S / dS over the nodes (N on a uniform grid): how far the diffusion spreads over
    // one node in a step, sigma^2 scale^2 dt / 2.
    double DiffusionScale() const { return m_uniformGrid ? static_cast<double>(m_N) : m_diffusionScale; }
    // The cell a node stands for: half way to either neighbour (the end nodes' cells end at them).
    double CellLow(std::size_t i) const { return i == 0 ? m_grid[0] - (m_uniformGrid ? 0.5 * m_dS : 0.0) : 0.5 * (m_grid[i - 1] + m_grid[i]); }
    double CellHigh(std::size_t i) const {
        return i + 1 >= m_grid.size() ? m_grid.back() + (m_uniformGrid ? 0.5 * m_dS : 0.0) : 0.5 * (m_grid[i] + m_grid[i + 1]);
    }
    // M + 1 pairs (T - i dt, boundary element i), from expiry to today; -1 where there is none.
    std::vector<std::pair<double, double>> ExerciseBoundary() const;
    // Today's critical spot after a RollBack (the last boundary element).
    double CriticalSpot() const { return m_exerciseBoundary.back(); }
    void ComputeGamma();

    int SpaceSteps() const { return m_N; }
    int TimeSteps() const { return m_M; }
    double UpperSpot() const { return m_upperSpot; }
    double SpotStep() const { return m_dS; }
    double TimeStep() const { return m_dt; }
    const std::vector<double>& Grid() const { return m_grid; }
    const std::vector<double>& Solution() const { return m_solution; }
    const std::vector<double>& PayoffValues() const { return m_payoff; }
    const std::vector<double>& GammaValues() const { return m_gamma; }

protected:
    // Second differences in the spot over the current nodes, even or not, into the gamma values.
    void unevenGamma();
    // The theta-scheme step of the Black-Scholes operator from the current solution: fills the
    // interior V_1 ... V_(N-1) given the new end values V0 and VN (entering the implicit part with
    // weight theta); the lower end enters the implicit part only when lowerImplicit is set.
    void thetaStep(double theta, double V0, double VN, bool lowerImplicit);
    // The spot where the rolled-back solution first rises above the payoff, read from the far
    // side of an early-exercise grid and placed between nodes by linear interpolation.
    double earlyExerciseBoundary() const;
    // Checks the grid sizes against the limits above.
    static void checkSizes(int N, int M);

    double m_upperSpot;
    int m_N;
    int m_M;
    double m_dS;
    double m_dt;
    int m_payoffType;
    int m_exerciseType;
    double m_theta;
    std::vector<double> m_gamma;
    std::vector<double> m_grid;
    std::vector<double> m_solution;
    std::vector<double> m_payoff;
    std::vector<double> m_exerciseBoundary;
    int m_stepCount = 0;
    bool m_uniformGrid = true;
    double m_diffusionScale = 0.0;

private:
    // The operator's coefficients per interior node and the elimination of the implicit system,
    // which stay the same from step to step: worked out again only when an input they depend on
    // differs from the one they were made for.
    struct Factorisation {
        double theta = 0.0, dt = 0.0, rd = 0.0, rf = 0.0, sigma = 0.0, dS = 0.0;
        std::size_t rows = 0;
        bool valid = false;
    };
    void factorise(double theta);

    Factorisation m_factorised;
    std::vector<double> m_opLower, m_opDiagonal, m_opUpper; // (L V)_i = lower V_(i-1) - diagonal V_i + upper V_(i+1)
    std::vector<double> m_lower;                           // implicit sub-diagonal
    std::vector<double> m_inversePivot;                    // 1 / m_k of the elimination
    std::vector<double> m_eliminated;                      // c'_k of the elimination
    std::vector<double> m_rhs;
};

} // namespace kez
