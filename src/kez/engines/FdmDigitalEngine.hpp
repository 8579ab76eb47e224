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
