#pragma once
// What Python hands the bond adapter: bonds and curves as registry handles.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include <string>
#include <vector>

namespace kez {

// A new adapter over a copy of the bond behind the handle (a FixedRateBond, AmortizingBond or
// CallableBond handle). A null handle raises std::invalid_argument "BondAdapter: bond parameter is
// null"; the handle of a curve or of any other class raises TypeMismatchException naming it.
metrics::BondAdapter* bondAdapterFromHandle(void* bond, const std::string& instrumentId, const std::string& tradeId,
                                            int productType);
// A YieldCurve handle to its curve (None gives an empty curve), for the curve setters.
boost::shared_ptr<YieldCurve> bondAdapterCurve(void* handle, const char* where, bool nullAllowed = true);
boost::shared_ptr<BondSpreadCurve> bondAdapterSpreadCurve(void* handle, const char* where);
boost::shared_ptr<CreditCurve> bondAdapterCreditCurve(void* handle, const char* where);
// Date texts to dates, naming the argument of a text that is no date.
std::vector<Date> bondAdapterDates(const std::vector<std::string>& texts, const char* where);

} // namespace kez
