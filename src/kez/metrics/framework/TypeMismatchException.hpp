#pragma once

#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

// An adapter given a product of a class it does not accept. The actual type is written as the
// platform names classes ("class kez::FixedRateBond"), a literal per class.
class TypeMismatchException : public std::runtime_error {
public:
    TypeMismatchException(const std::string& expected, const std::string& actual, const std::string& context)
        : std::runtime_error("Type mismatch in " + context + ": Expected " + expected + ", but got " + actual) {}
};

} // namespace metrics
} // namespace kez
