#pragma once

// The JSON methods of the Python-facing curve and surface classes: toJson, fromJson and the
// template forms, one implementation for every class. Failures of a read are reported as
// std::runtime_error "JSON deserialization failed: <reason>".

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <string>

namespace kez {
namespace python_json {

[[noreturn]] void rethrowAsDeserializationFailure();
// The text of the core object written with its JSON form.
template <typename Core>
std::string write(const Core* core);
// A new core object read from the text (into a default object, or into a copy of the template).
template <typename Core>
boost::shared_ptr<Core> read(const std::string& text);
template <typename Core>
boost::shared_ptr<Core> readOnto(const std::string& text, const Core* templateObject);

inline void requireTemplate(const void* templateWrapper) {
    if (templateWrapper == nullptr) throw std::runtime_error("Template object is required for deserialization");
}

} // namespace python_json
} // namespace kez
