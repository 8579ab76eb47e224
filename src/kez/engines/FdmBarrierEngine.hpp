#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// European single- or double-barrier call or put on the theta scheme, the barrier observed
// continuously. The grid stops at the barrier, where a knock-out is worth 0; the other end holds the
// vanilla engine's boundary value. Domain: with u > 0 the upper end is u K, otherwise 4K (down-and-out:
// 4K + H); down-and-out starts at H; up-and-out spans [0, H] (or [0, u K] when u K < H); the double
// knock-out spans [L, U]. A knock-in (types 2, 4, 6) is the vanilla (type 1, same upper spot) minus
// its knock-out, both rolled back together. M is the number of time steps.
class FdmBarrierEngine : public FdmEngineBase {
public:
    FdmBarrierEngine(double S, double K, double H, double rd, double rf, double sigma, double T, int payoffType,
                     int barrierType, int N, int M, double theta, double upperSpot);
    // Double barrier (types 6 and 7) at lower < upper, else std::invalid_argument.
    FdmBarrierEngine(double S, double K, double lower, double upper, double rd, double rf, double sigma, double T,
                     int payoffType, int barrierType, int N, int M, double theta, double upperSpot);
    FdmBarrierEngine(const FdmBarrierEngine& other);

    std::unique_ptr<OptionBase> Clone() const override;
    void RollBack() override;
    void Step() override;
    double ExerciseBoundaryValue() override { return 0.0; }
    // The option's value at x after RollBack: linear between grid nodes, 0 where knocked out.
    double ValueAt(double x) const;
    double Price() override { return ValueAt(m_spot); }

    double LowerEnd() const { return m_Smin; }

private:
    void build(double upperSpot);

    double m_H;
    int m_barrierType;
    double m_Smin;
    double m_L;
    double m_U;
    std::unique_ptr<FdmBarrierEngine> m_vanilla; // knock-in types only
};

} // namespace kez
