/*
 * Solves for the strike with a given delta, then evaluates the delta at that strike on the same
 * option, so a caller can compare it with the target.
 */
#include "OptionsAuditCrossCheckHooks.hpp"

#include "kez/options/VanillaOption.hpp"

namespace kezhooks {

std::map<std::string, double> vanillaStrikeFromDelta(int callPut, double vol, double T, double S, double rd,
                                                     double rf, double target, bool forwardDelta, bool plain,
                                                     double tolerance) {
    const kez::VanillaOption o(callPut, S, vol, T, T, rd, rf, S, 0, 1, 1, 1.0, 10000);
    const double K = forwardDelta ? o.StrikeImpliedFromForwardDelta(target, plain, false, tolerance)
                                  : o.StrikeImpliedFromDelta(target, plain, false, tolerance);
    // Uses the same spot or forward choice and the same plain flag as the solve; otherwise the two
    // deltas would not be comparable.
    const double delta = forwardDelta ? o.ForwardDeltaAtStrike(plain, false, K) : o.DeltaAtStrike(plain, false, K);
    return {{"strike", K}, {"delta", delta}};
}

} // namespace kezhooks
