#pragma once

// The money-market and repo adapters as Python builds them: products by the handles of their
// wrappers (getHandler()), confirmed in the type registry and copied, so that releasing the Python
// product never leaves an adapter pointing at nothing. A null product raises ValueError with the
// adapter's text; a handle that is not live, or of another class, raises TypeError naming it.

#include <string>

namespace kez {

namespace metrics {
class FRAAdapter;
class LoanAndDeposAdapter;
class RepoAdapter;
} // namespace metrics

metrics::LoanAndDeposAdapter* metricsNewLoanAndDeposAdapter(void* loan, const std::string& instrumentId,
                                                            const std::string& tradeId,
                                                            const std::string& portfolioKey,
                                                            const std::string& currency);
metrics::FRAAdapter* metricsNewFRAAdapter(void* fra, double notional, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey,
                                          const std::string& currency);
// The handle of the adapter's FRA, recorded as ForwardRateAgreement until the adapter goes.
void* metricsFRAAdapterHandler(const metrics::FRAAdapter& adapter);
metrics::RepoAdapter* metricsNewRepoAdapter(void* repo, const std::string& instrumentId, const std::string& tradeId,
                                            const std::string& portfolioKey);

} // namespace kez
