#pragma once

#include <map>
#include <string>

// Entry points of kez_testhooks for the cross-checks of the vanilla option's solvers
// (tests/crosscheck/test_vanilla_american_edges.py): an option built from times (T = Tdel),
// continuous rates as given, notional 1, bought, European, closed form.

namespace kezhooks {

// The strike whose delta is `target` ("spot" or "forward" delta, plain or premium-adjusted), with
// the delta of an option at that strike ("strike", "delta"); a solver failure raises.
std::map<std::string, double> vanillaStrikeFromDelta(int callPut, double vol, double T, double S, double rd,
                                                     double rf, double target, bool forwardDelta, bool plain,
                                                     double tolerance);

} // namespace kezhooks
