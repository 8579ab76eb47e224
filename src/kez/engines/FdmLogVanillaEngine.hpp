#pragma once

#include <memory>
#include <vector>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// European or American vanilla call or put on a grid uniform in y = ln S + (rd - rf) tau, the log of
// the forward to expiry, tau the time to expiry. In y the Black-Scholes equation reads dV/dtau =
// sigma^2 / 2 (V_yy - V_y) - rd V: its drift no longer depends on the rates, so the grid follows the
// spot wherever the rates take it, and the far ends (S e^(-rf tau), K e^(-rd tau) in y) only
// discount, which keeps the time steps accurate for volatile long-dated options. The grid spans
// today's log forward, the mean log spot at expiry and the strike's log, five standard deviations
// sigma sqrt(T) beyond, with the strike on a node. Crank-Nicolson steps after two implicit ones made
// of half steps, which damp the payoff's kink. Each end holds the asymptotic value of its level (the
// discounted forward intrinsic value, for an American option at least the intrinsic value), the
// other end 0.
//
// After RollBack, Grid() holds today's spot of every node (not uniform), SpotStep() the step in y,
// and the value at a spot is ValueAt (interpolation in the log of the spot); a spot outside the grid
// has none (NaN), which cannot happen for the engine's own spot.
class FdmLogVanillaEngine : public FdmEngineBase {
public:
    // payoffType 0 call, otherwise put; exerciseType 1 American, otherwise European. N space steps
    // (at least 2), M time steps (0: chosen from T, 365 a year within [100, 1500]). A strike or spot
    // that is not positive and finite, or a time to expiry that is not positive and finite, raise
    // Error, and so do inputs whose grid would reach beyond e^(+-700); a volatility or rate that is
    // not a number gives NaN values.
    FdmLogVanillaEngine(double strike, double rd, double rf, double sigma, double T, int payoffType,
                        int exerciseType, double spot, int N = 800, int M = 0);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;
    void RollBack() override;
    void Step() override;
    double ExerciseBoundaryValue() override;

    // The rolled-back value at a spot: natural cubic spline over the nodes' logs; NaN outside the grid.
    double ValueAt(double spot) const;
    const std::vector<double>& LogNodes() const { return m_y; }

private:
    void solve(double theta, double dt, double tauNew);
    void setLevel(double tau);
    double lowerValue(double S, double tau) const;
    double upperValue(double S, double tau) const;

    std::vector<double> m_y;       // y nodes
    std::vector<double> m_expY;    // e^(y_i)
    double m_drift = 0.0;          // rd - rf
    std::vector<double> m_work;    // right-hand side
    struct Elimination {
        double theta = -1.0, dt = 0.0, a = 0.0;
        std::size_t rows = 0;
        std::vector<double> c, inversePivot;
    };
    Elimination m_elimination[2]; // implicit half steps, Crank-Nicolson steps
};

} // namespace kez
