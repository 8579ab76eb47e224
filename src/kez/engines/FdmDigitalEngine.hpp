#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// European or American cash-or-nothing digital (pays 1) on the theta scheme over [0, multiple K].
// A grid node exactly on the strike pays one half, the payoff's average across its jump.
class FdmDigitalEngine : public FdmEngineBase {
public:
    // payoffType 0 call (pays above K), otherwise put; exerciseType 1 American. The time steps are
    // the whole part of stepsPerYear * T.
    FdmDigitalEngine(double K, double rd, double rf, double sigma, double T, int payoffType, int exerciseType, int N,
                     int stepsPerYear, double upperSpotMultiple, double theta, double spot);

    std::unique_ptr<OptionBase> Clone() const override;
    void Step() override;
    double ExerciseBoundaryValue() override;

    // The digital's value at the spot on a grid fitted to the option: Crank-Nicolson in log spot
    // (two implicit half steps first to damp the payoff's jump), the strike on a node (paying one
    // half), nodes of a fiftieth of sigma sqrt(T) over eight standard deviations beyond the spot,
    // the strike and the forward, and at least 200 time steps. Accurate to about 1e-4 from 1 % to
    // 150 % volatility and a day to ten years, where the fixed grid above is not. Expired
    // (T <= 0): 1 strictly in the money, else 0. A spot of 0 stays at 0.
    static double FittedGridValue(double K, double rd, double rf, double sigma, double T, int payoffType,
                                  int exerciseType, double spot);
};

// Range digital between L and H on a grid spanning exactly [L, H]: type 1 pays the payout as soon
// as either level is touched, type 2 pays it at expiry when the spot stayed strictly inside.
class FdmDoubleDigitalEngine : public FdmEngineBase {
public:
    FdmDoubleDigitalEngine(double L, double H, double rd, double rf, double sigma, double T, double payout,
                           int digitalType, int exerciseType, int N, int M, double theta, double spot);

    std::unique_ptr<OptionBase> Clone() const override;
    void RollBack() override;
    void Step() override;
    double ExerciseBoundaryValue() override { return 0.5 * (m_L + m_H); }
    double ValueAt(double x) const;

private:
    double m_L;
    double m_H;
    double m_payout;
    int m_digitalType;
};

} // namespace kez
