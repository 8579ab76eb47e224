#pragma once

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A position that can be repriced under a full market scenario and classified for aggregation.
class IUnifiedRepricing {
public:
    virtual ~IUnifiedRepricing() = default;

    // The position's value under the scenario.
    virtual double reprice(const UnifiedMarketScenario& scenario) const = 0;
    // The market-data identifiers the position reads from a scenario.
    virtual std::vector<std::string> getRequiredMarketDataIDs() const = 0;
    virtual AssetMultiDimensionalInfo getMultiDimensionalInfo() const = 0;
    virtual std::string getAssetID() const = 0;
    virtual std::string getPortfolioKey() const = 0;
    virtual std::string getClassification(const std::string& dimension) const = 0;
    virtual std::map<std::string, std::string> getAllClassifications() const = 0;
    virtual ProductType getProductType() const = 0;
    virtual void setCounterpartyID(const std::string& id) = 0;
    virtual std::string getCounterpartyID() const = 0;
    virtual void setNettingSetID(const std::string& id) = 0;
    virtual std::string getNettingSetID() const = 0;
    // The classification "RepricingCurrency" unless the adapter knows better.
    virtual std::string getRepricingCurrency() const { return getClassification("RepricingCurrency"); }

protected:
    IUnifiedRepricing() = default;
    IUnifiedRepricing(const IUnifiedRepricing&) = default;
    IUnifiedRepricing& operator=(const IUnifiedRepricing&) = default;
};

} // namespace metrics
} // namespace kez
