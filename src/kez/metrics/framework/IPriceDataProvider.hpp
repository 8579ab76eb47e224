#pragma once

#include <optional>
#include <string>

namespace kez {
namespace metrics {

// A quote of a price source: a price, or a yield when the flag says so.
struct PriceQuote {
    double value = 0.0;
    bool is_yield = false;
};

// The price source a host program hands to the adapters that hold no price of their own. The
// library implements none; a provider is shared with the adapters that use it.
class IPriceDataProvider {
public:
    virtual ~IPriceDataProvider() = default;
    virtual std::optional<double> getPrice(const std::string& code, const std::string& productType,
                                           const std::string& date) const = 0;
    virtual std::optional<PriceQuote> getQuote(const std::string& code, const std::string& productType,
                                               const std::string& date) const = 0;
    virtual std::optional<PriceQuote> getRecentQuote(const std::string& code, const std::string& date,
                                                     int window) const = 0;
};

} // namespace metrics
} // namespace kez
