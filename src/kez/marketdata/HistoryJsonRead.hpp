#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kez::valuation::history_json {

// Typed reads that refuse what the library's own conversions would quietly accept (a boolean
// read as a number), raising the library's own type error so callers see one kind of failure.
inline double historyJsonNumber(const nlohmann::json& value) {
    if (!value.is_number())
        throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(),
                                                 &value);
    return value.get<double>();
}

inline const std::string& historyJsonText(const nlohmann::json& value) {
    if (!value.is_string())
        throw nlohmann::json::type_error::create(302, std::string("type must be string, but is ") + value.type_name(),
                                                 &value);
    return value.get_ref<const std::string&>();
}

} // namespace kez::valuation::history_json
