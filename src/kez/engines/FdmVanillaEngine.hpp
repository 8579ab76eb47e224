#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// European or American vanilla call or put on the theta scheme. The grid runs from 0 to Smax, the
// upper spot multiple times K (2K when the multiple is 0), raised where needed to three standard
// deviations of the log spot and the drift above the larger of spot and strike, in N steps; a grid
// whose step exceeds a quarter of min(S, K) sigma sqrt(T) is refused (Error),
// and a spot off the grid prices to NaN. The time steps are the whole
// part of stepsPerYear * T. An explicit scheme (theta < 1e-4) multiplies the step count by 1, 2, 3,
// ... in turn until it is stable (dt <= 0.9 dS^2 / (sigma^2 Smax^2)), and refuses to go beyond 10^7
// steps. The lower end of a put holds the discounted strike (European; American: at least the
// strike), the upper end of a call the discounted forward intrinsic value (American: at least the
// intrinsic value).
class FdmVanillaEngine : public FdmEngineBase {
public:
    // payoffType 0 call, otherwise put; exerciseType 1 American, otherwise European. A strike that
    // is not positive and finite, or a time to expiry or step count that is not finite, raise Error.
    FdmVanillaEngine(double strike, double rd, double rf, double sigma, double T, int payoffType, int exerciseType,
                     int N, int stepsPerYear, double upperSpotMultiple, double theta, double spot);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;
    void Step() override;
    double ExerciseBoundaryValue() override;
};

} // namespace kez
