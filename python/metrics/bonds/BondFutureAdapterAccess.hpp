#pragma once

// The bond future adapter as Python builds and feeds it: the contract and the deliverable bonds by
// the handles of their wrappers (getHandler()), whose class the type registry confirms before
// anything is read through them. A handle that is no longer live, or of another class, raises
// TypeError naming the argument; a null contract raises ValueError.

#include <string>
#include <vector>

namespace kez {

class FixedRateBond;

namespace metrics {
class BondFutureAdapter;
} // namespace metrics

// The contract behind the handle (an MBondFuture's) is copied by the adapter.
metrics::BondFutureAdapter* metricsNewBondFutureAdapter(void* bondFuture, const std::string& instrumentId,
                                                        const std::string& tradeId, int productType);

// The bonds behind live FixedRateBond handles (nulls kept as nulls, which the adapter skips).
// `argument` names the method and argument.
std::vector<const FixedRateBond*> metricsFixedRateBondArguments(const std::vector<void*>& handles,
                                                                const char* argument);
const FixedRateBond* metricsFixedRateBondArgument(void* handle, const char* argument);

} // namespace kez
