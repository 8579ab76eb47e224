#pragma once

#include <string>

namespace kez {

// What a total-return swap asks of the position it is written on: the price now and an identifier
// for market data. Implemented over the equity, fund and commodity positions of higher layers.
class ITRSUnderlying {
public:
    virtual ~ITRSUnderlying() = default;
    virtual double getCurrentPrice() const = 0;
    virtual std::string getUnderlyingId() const = 0;
};

} // namespace kez
