/*
 * Builds the loan, FRA and repo adapters from opaque product handles and hands back the product of
 * an FRA adapter as a handle. The three constructors take the same path: copiedProduct turns the
 * handle into a private shared copy, and the new adapter receives that copy together with the
 * caller's identifiers. Nothing is cached here, so two adapters made from one handle hold two
 * separate products.
 */
#include "metrics/financing/MoneyMarketAdaptersAccess.hpp"

#include "BindingHelpers.hpp"

#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

KEZ_TYPE_NAME(kez::ForwardRateAgreement, "class kez::ForwardRateAgreement")

namespace kez {

namespace {
namespace MoneyMarketAdaptersAccess {

// A copy of the object behind a live handle recorded as exactly T; null raises the adapter's own
// ValueError text.
template <class T>
boost::shared_ptr<T> copiedProduct(void* handle, const char* argument, const char* expected, const char* nullText) {
    if (handle == nullptr) throw std::invalid_argument(nullText);
    // The exact class match matters because the copy is made as a T: a derived object accepted
    // here would lose its derived part. Later changes to the caller's product do not reach the
    // copy.
    return boost::make_shared<T>(*bindinghelpers::resolveExactHandle<T>(handle, argument, expected));
}

} // namespace MoneyMarketAdaptersAccess
} // namespace

metrics::LoanAndDeposAdapter* metricsNewLoanAndDeposAdapter(void* loan, const std::string& instrumentId,
                                                            const std::string& tradeId,
                                                            const std::string& portfolioKey,
                                                            const std::string& currency) {
    // The caller owns the returned adapter. If the handle is refused, the exception leaves the
    // new-expression and no adapter is left behind.
    return new metrics::LoanAndDeposAdapter(
        MoneyMarketAdaptersAccess::copiedProduct<LoanAndDepos>(loan, "LoanAndDeposAdapter (loan_and_depos)",
                                                               "LoanAndDepos",
                                                               "LoanAndDeposAdapter: loan_and_depos parameter is null"),
        instrumentId, tradeId, portfolioKey, currency);
}

metrics::FRAAdapter* metricsNewFRAAdapter(void* fra, double notional, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey,
                                          const std::string& currency) {
    return new metrics::FRAAdapter(
        MoneyMarketAdaptersAccess::copiedProduct<ForwardRateAgreement>(fra, "FRAAdapter (fra)", "ForwardRateAgreement",
                                                                       "FRAAdapter: fra parameter is null"),
        notional, instrumentId, tradeId, portfolioKey, currency);
}

void* metricsFRAAdapterHandler(const metrics::FRAAdapter& adapter) {
    // Only the raw address goes to handOut, so the handle carries no share of ownership. It names
    // the product the adapter holds, which is the copy and not the object whose handle was given
    // to metricsNewFRAAdapter.
    return reinterpret_cast<void*>(handOut<ForwardRateAgreement>(adapter.getHandler().get()));
}

metrics::RepoAdapter* metricsNewRepoAdapter(void* repo, const std::string& instrumentId, const std::string& tradeId,
                                            const std::string& portfolioKey) {
    // Unlike the other two, this adapter takes no currency argument.
    return new metrics::RepoAdapter(
        MoneyMarketAdaptersAccess::copiedProduct<RepurchaseProduct>(repo, "RepoAdapter (repo)", "RepurchaseProduct",
                                                                    "RepoAdapter: repo parameter is null"),
        instrumentId, tradeId, portfolioKey);
}

} // namespace kez
