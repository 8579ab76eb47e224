#pragma once

// The scenario record lives below the metric area because the snapshot converter, which fills
// it, sits there; the metric area's header of the same name includes this one.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace kez {

class YieldCurve;
class FXVolSurface;
class VolSurface;
class CreditCurve;

namespace metrics {

// One complete market state for full repricing, keyed by market-data identifier (exact, case and
// blanks included). The market objects are shared, not cloned: a copy of the scenario sees a later
// change to a curve object, while entries added to one copy stay out of the other.
struct UnifiedMarketScenario {
    std::map<std::string, boost::shared_ptr<YieldCurve>> yield_curves;
    std::map<std::string, double> fx_spots;
    std::map<std::string, boost::shared_ptr<FXVolSurface>> fx_vol_surfaces;
    std::map<std::string, double> equity_prices;
    std::map<std::string, boost::shared_ptr<VolSurface>> equity_vol_surfaces;
    std::map<std::string, double> commodity_prices;
    std::map<std::string, boost::shared_ptr<CreditCurve>> credit_curves;
    std::map<std::string, double> fund_prices;
    std::map<std::string, double> bond_clean_prices;
    std::int32_t scenario_id = 0;
    double probability_weight = 1.0;
    bool is_var_valuation_base = false;
    std::string scenario_date;
};

} // namespace metrics
} // namespace kez
