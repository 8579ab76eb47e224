#pragma once

// The CDS and credit-linked note adapters as Python builds and feeds them: products and curves by
// the handles of their wrappers (getHandler()), whose class the type registry confirms before
// anything is read through them. A handle that is no longer live, or of another class, raises
// TypeError naming the argument; a null product raises ValueError.

#include <boost/shared_ptr.hpp>

#include <string>

namespace kez {

class Calendar;
class CreditCurve;
class YieldCurve;

namespace metrics {
class CdsAdapter;
class ClnAdapter;
} // namespace metrics

// The swap behind the handle is copied: a later change of the Python product does not reach the
// adapter. Null: std::invalid_argument "CdsAdapter: cds parameter is null".
metrics::CdsAdapter* metricsNewCdsAdapter(void* cds, const std::string& instrumentId, const std::string& tradeId,
                                          const std::string& portfolioKey);
// The bond is shared with its wrapper (an amortising bond stays one); the swap is copied.
metrics::ClnAdapter* metricsNewClnAdapter(void* bond, void* cds, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey);

// The curve behind a live handle, or null for a null handle (which clears the adapter's slot).
// `argument` names the method and argument ("CdsAdapter.setCreditCurve (curve)").
const CreditCurve* metricsCreditCurveArgument(void* handle, const char* argument);
const YieldCurve* metricsYieldCurveArgument(void* handle, const char* argument);

// A copy of the calendar behind a live handle; null for a null handle (the default calendar).
boost::shared_ptr<Calendar> metricsCalendarArgument(void* handle, const char* argument);

} // namespace kez
