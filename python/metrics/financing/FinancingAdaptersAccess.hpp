#pragma once

// The financing adapters as Python builds them. Swaps on a price and bond total-return swaps come in
// as the shared-pointer objects of their wrappers (the adapter shares the swap); the lent bond by its
// wrapper's handle (shared). A stale or mistyped handle raises naming the argument.

#include <boost/shared_ptr.hpp>

#include <string>

namespace kez {

class BondTotalReturnSwapSharedPtr;
class Date;
class TotalReturnSwapSharedPtr;

namespace metrics {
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

// A date text; an empty or unreadable one raises ValueError naming the argument.
Date metricsFinancingDate(const std::string& text, const char* argument);

} // namespace kez
