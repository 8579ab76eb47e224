#pragma once

// The financing adapters as Python builds and feeds them. Swaps on a price and bond total-return
// swaps come in as the shared-pointer objects of their wrappers (the adapter shares the swap); the
// lent bond by its wrapper's handle (shared); the basis swap by handle (copied, its wrapper owning
// its own swap alone). Curves come in by handle: a stale or mistyped handle raises naming the
// argument.

#include <boost/shared_ptr.hpp>

#include <string>

namespace kez {

class BondTotalReturnSwapSharedPtr;
class Date;
class TotalReturnSwapSharedPtr;
class YieldCurve;

namespace metrics {
class BasisSwapAdapter;
class BondLendingAdapter;
class BondTRSAdapter;
class TRSAdapter;
} // namespace metrics

metrics::TRSAdapter* metricsNewTRSAdapter(const TotalReturnSwapSharedPtr& trs, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey);
metrics::BondTRSAdapter* metricsNewBondTRSAdapter(const BondTotalReturnSwapSharedPtr& bondTrs,
                                                  const std::string& instrumentId, const std::string& tradeId,
                                                  const std::string& portfolioKey);
// Dates as texts ("2025-01-02" and the other forms Date reads).
metrics::BondLendingAdapter* metricsNewBondLendingAdapter(void* bond, const std::string& startDate,
                                                          const std::string& endDate, double notional,
                                                          double lendingFeeRate, double lendingPrice,
                                                          const std::string& instrumentId, const std::string& tradeId,
                                                          const std::string& portfolioKey, const std::string& currency);
metrics::BasisSwapAdapter* metricsNewBasisSwapAdapter(void* basisSwap, const std::string& instrumentId,
                                                      const std::string& tradeId, const std::string& portfolioKey,
                                                      const std::string& currency);

// The curve behind a live handle, held for as long as the result is; empty for a null handle.
// `argument` names the method and argument ("TRSAdapter.setDiscountCurve (curve)").
boost::shared_ptr<YieldCurve> metricsFinancingCurve(void* handle, const char* argument);
// A date text; an empty or unreadable one raises ValueError naming the argument.
Date metricsFinancingDate(const std::string& text, const char* argument);

} // namespace kez
