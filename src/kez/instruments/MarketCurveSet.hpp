#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kez {

class YieldCurve;

// What a product priced without explicit curves asks of the market it is handed: the curve a
// valuation-curve key names. The market-data import implements it; products see only this.
class MarketCurveSet {
public:
    virtual ~MarketCurveSet();
    // The entries registered under the key; one pair of two empty texts when the key is absent.
    virtual std::vector<std::pair<std::string, std::string>> GetEntries(const std::string& key) = 0;
    // Never null: a key that cannot be resolved raises.
    virtual boost::shared_ptr<YieldCurve> GetCurve(const std::string& key) = 0;
};

using MarketCurveSetPtr = boost::shared_ptr<MarketCurveSet>;

} // namespace kez
