#pragma once

#include <memory>

#include "kez/engines/OptionBase.hpp"

namespace kez {

// Barrier codes shared by the barrier engines: 1 none, 2 down-and-in, 3 down-and-out, 4 up-and-in,
// 5 up-and-out, 6 double knock-in, 7 double knock-out.
//
// European barrier call or put under Black-Scholes with the barrier observed at expiry only: each
// knock-out is the discounted vanilla payoff over the terminal spots that survive, each knock-in
// the vanilla minus its knock-out. Greeks by name (OptionBase).
class EuropeanBarrierBS : public OptionBase {
public:
    // Double barrier: type 6 or 7 and lower < upper, else std::invalid_argument. forward 0 stands for
    // S e^((rd - rf) Td).
    EuropeanBarrierBS(double S, double K, double rd, double rf, double sigma, double T, double Td, double lower,
                      double upper, int barrierType, int putFlag, double forward, int method);
    // Single barrier at H (also the lower and upper level).
    EuropeanBarrierBS(double S, double K, double rd, double rf, double sigma, double T, double Td, double H,
                      int barrierType, int putFlag, double forward, int method);

    std::unique_ptr<OptionBase> Clone() const override;
    // Throws std::invalid_argument "volatility must be positive" for sigma <= 0 (or NaN) and
    // std::runtime_error for a barrier code outside 1 to 7.
    double Price() override;

    double Barrier() const { return m_H; }
    double LowerBarrier() const { return m_L; }
    double UpperBarrier() const { return m_U; }
    int BarrierType() const { return m_barrierType; }

private:
    double m_H;
    double m_L;
    double m_U;
    int m_barrierType;
    int m_putFlag;
};

} // namespace kez
