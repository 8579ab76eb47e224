#pragma once

#include "kez/core/Error.hpp"

namespace kez {

// A price that no volatility reproduces: outside what volatilities reach, or not bracketed by the
// search interval. Callers that may drop such a quote catch this type alone; bad arguments and a
// search that fails to converge stay plain errors.
class NoImpliedVolatility : public Error {
public:
    using Error::Error;
};

} // namespace kez

#define KEZ_FAIL_NO_VOLATILITY(...)                                                                \
    throw ::kez::NoImpliedVolatility(__FILE__, __LINE__,                                           \
                                     ::kez::detail::qualifiedFunctionName(__PRETTY_FUNCTION__),    \
                                     ::kez::detail::concat(__VA_ARGS__))

#define KEZ_FAIL_NO_VOLATILITY_IN(function, ...)                                                   \
    throw ::kez::NoImpliedVolatility(__FILE__, __LINE__, (function), ::kez::detail::concat(__VA_ARGS__))
