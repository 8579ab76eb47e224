#pragma once

#include <string>
#include <vector>

namespace kez {

// What a cross-currency product priced on a curve set asks of it besides curves: whether a
// currency pair ("EUR-USD") is quoted, and the values of a field for a list of market names.
// A curve set that can answer implements this next to MarketCurveSet.
class CurrencyPairQuotes {
public:
    virtual ~CurrencyPairQuotes() = default;
    virtual bool HasCurrencyPair(const std::string& pair) = 0;
    virtual std::vector<double> MarketValues(const std::vector<std::string>& names, const std::string& field) = 0;
};

} // namespace kez
