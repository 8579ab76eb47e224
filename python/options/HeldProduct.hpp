#pragma once

// The check the Python-facing option and position wrappers make before they read what they hold.

#include <stdexcept>
#include <string>

namespace kez {
namespace wrappers {

// The object behind a wrapper's pointer; an Exception (RuntimeError by default) "<cls>::<method>:
// <missing>" when the pointer is empty (never built, or disposed).
template <class Exception = std::runtime_error, class Pointer>
auto& held(const Pointer& instance, const std::string& cls, const char* method, const char* missing) {
    if (!instance) throw Exception(cls + "::" + method + ": " + missing);
    return *instance;
}

} // namespace wrappers
} // namespace kez
