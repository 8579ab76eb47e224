#pragma once

#include "kez/core/HostDevice.hpp"

// Expiry values of the vanilla and digital payoffs. They run inside device kernels as well, so
// they avoid the standard library and never throw. A NaN input comes back as NaN rather than as a
// plausible 0, so that a broken market input cannot turn into a clean-looking price.

namespace kez {

KEZ_HOST_DEVICE inline double CallPayoff(double value, double strike) {
    const double d = value - strike;
    return d < 0.0 ? 0.0 : d;
}

KEZ_HOST_DEVICE inline double PutPayoff(double value, double strike) {
    const double d = strike - value;
    return d < 0.0 ? 0.0 : d;
}

KEZ_HOST_DEVICE inline double DigitalPayoffAbove(double value, double level, double amount) {
    if (value != value || level != level) return value + level;
    return value >= level ? amount : 0.0;
}

KEZ_HOST_DEVICE inline double DigitalPayoffBelow(double value, double level, double amount) {
    if (value != value || level != level) return value + level;
    return value <= level ? amount : 0.0;
}

} // namespace kez
