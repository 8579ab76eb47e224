#pragma once

// The fund and wealth-management adapters as Python holds them. Python's FundAdapter object owns
// one share of a shared adapter, so that a WMProductAdapter built over it keeps the adapter alive
// after the Python object is gone.

#include <boost/shared_ptr.hpp>

#include <string>

namespace kez {

class YieldCurve;
class Date;

namespace metrics {
class FundAdapter;
class WMProductAdapter;
} // namespace metrics

// A new adapter over a copy of the fund behind the handle (MFund getHandler()). A null handle
// raises ValueError "FundAdapter: fund parameter is null"; a stale handle or a handle of another
// class raises TypeError naming the argument.
metrics::FundAdapter* metricsNewFundAdapter(void* fund, const std::string& instrumentId, const std::string& tradeId,
                                            const std::string& portfolioKey);
// Drops the share of one Python owner; the adapter goes with its last holder.
void metricsReleaseFundAdapter(metrics::FundAdapter* adapter);
// One more Python owner of an adapter handed out by metricsNewFundAdapter.
metrics::FundAdapter* metricsAddFundAdapterOwner(const boost::shared_ptr<metrics::FundAdapter>& adapter);

// Raises ValueError "WMProductAdapter: fund_adapter parameter is null" for None.
metrics::WMProductAdapter* metricsNewWMProductAdapter(metrics::FundAdapter* fundAdapter);

// The curve behind a handle, or an empty one for None; `where` names the method and argument.
boost::shared_ptr<YieldCurve> metricsFundCurveFromHandle(void* handle, const char* where);
// A date text as the adapters' setters read it; an empty text is the null date, an unreadable one
// raises ValueError naming `where`.
Date metricsFundDateFromText(const std::string& text, const char* where);

} // namespace kez
