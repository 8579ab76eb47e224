/*
 * Builds financing adapters on the heap and returns them as raw pointers; nothing here deletes
 * them. The two swap builders unwrap the shared-pointer object they are given and pass the three
 * texts on unchanged. The bond lending builder first turns an untyped handle into a shared bond,
 * then reads its two dates through metricsFinancingDate. Its checks throw before the adapter is
 * constructed, so a failed call returns no half-built object.
 */
#include "metrics/financing/FinancingAdaptersAccess.hpp"

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "bonds/MBondBase.hpp"
#include "bonds/MSwapProducts.hpp"

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/time/Date.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

namespace kez {

metrics::TRSAdapter* metricsNewTRSAdapter(const TotalReturnSwapSharedPtr& trs, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey) {
    return new metrics::TRSAdapter(trs.get(), instrumentId, tradeId, portfolioKey);
}

metrics::BondTRSAdapter* metricsNewBondTRSAdapter(const BondTotalReturnSwapSharedPtr& bondTrs,
                                                  const std::string& instrumentId, const std::string& tradeId,
                                                  const std::string& portfolioKey) {
    return new metrics::BondTRSAdapter(bondTrs.get(), instrumentId, tradeId, portfolioKey);
}

metrics::BondLendingAdapter* metricsNewBondLendingAdapter(void* bond, const std::string& startDate,
                                                          const std::string& endDate, double notional,
                                                          double lendingFeeRate, double lendingPrice,
                                                          const std::string& instrumentId, const std::string& tradeId,
                                                          const std::string& portfolioKey,
                                                          const std::string& currency) {
    if (bond == nullptr) throw std::invalid_argument("BondLendingAdapter: bond parameter is null");
    // A void pointer carries no type, so the handle has to resolve as a FixedRateBond before it is
    // used as one.
    if (resolveAs<FixedRateBond>(bond) == nullptr)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "BondLendingAdapter (bond)",
                                              "BondLendingAdapter (bond): expected a live FixedRateBond handle");
    const boost::shared_ptr<FixedRateBond> shared = MBondBase::sharedFromHandle(bond);
    // Resolving the type does not give ownership; an empty pointer here means there is no bond to
    // share, and the adapter must not be built on it.
    if (!shared)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "BondLendingAdapter (bond)",
                                              "BondLendingAdapter (bond): the bond behind the handle is gone");
    // If both dates are bad, either may be the one named, because C++ leaves the evaluation order
    // of these arguments open.
    return new metrics::BondLendingAdapter(shared, metricsFinancingDate(startDate, "BondLendingAdapter (start_date)"),
                                           metricsFinancingDate(endDate, "BondLendingAdapter (end_date)"), notional,
                                           lendingFeeRate, lendingPrice, instrumentId, tradeId, portfolioKey, currency);
}

Date metricsFinancingDate(const std::string& text, const char* argument) {
    // Declared outside the try so that the null-date check below can see it.
    Date date;
    try {
        date = Date(text);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(argument) + ": cannot read the date \"" + text + "\": " + e.what());
    } catch (...) {
        throw std::invalid_argument(std::string(argument) + ": cannot read the date \"" + text + "\"");
    }
    // This check stays outside the try: thrown inside, its message would be caught and rewrapped
    // as an unreadable date. It catches texts that Date accepts but turns into the null date, such
    // as the empty one.
    if (date == Date()) throw std::invalid_argument(std::string(argument) + ": a date is required");
    return date;
}

} // namespace kez
