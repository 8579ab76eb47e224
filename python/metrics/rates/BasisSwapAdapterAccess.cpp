/*
 * Builds a basis swap adapter from an untyped Python handle: a null handle is refused first, then
 * one that does not resolve to a BasisSwap, and the swap that passes is copied.
 */
#include "metrics/rates/BasisSwapAdapterAccess.hpp"

#include "BindingHelpers.hpp"
#include "HandOut.hpp"

#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/swaps/BasisSwap.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

namespace kez {

metrics::BasisSwapAdapter* metricsNewBasisSwapAdapter(void* basisSwap, const std::string& instrumentId,
                                                      const std::string& tradeId, const std::string& portfolioKey,
                                                      const std::string& currency) {
    if (basisSwap == nullptr) throw std::invalid_argument("BasisSwapAdapter: basis_swap parameter is null");
    const BasisSwap* swap = resolveAs<BasisSwap>(basisSwap);
    if (swap == nullptr)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "BasisSwapAdapter (basis_swap)",
                                              "BasisSwapAdapter (basis_swap): expected a live BasisSwap handle");
    // The adapter gets its own BasisSwap object, made by the copy constructor. The result is a raw
    // pointer from new, so the caller must take ownership of it.
    return new metrics::BasisSwapAdapter(boost::make_shared<BasisSwap>(*swap), instrumentId, tradeId, portfolioKey,
                                         currency);
}

} // namespace kez
