#pragma once

// What the persistence suites of the bond area share: the two stored forms and a reload through
// either of them.

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <string>
#include <vector>

#include "kez/persistence/Persistence.hpp"

namespace kez_test {

enum class Form { Map, Tree };
inline const char* formName(Form form) { return form == Form::Map ? "Map" : "Tree"; }

// Loads `target` from what `original` saves in `form`.
template <typename T>
void reload(T& target, const T& original, Form form) {
    if (form == Form::Map)
        kez::loadFromMap(target, kez::saveToMap(original));
    else
        kez::loadFromPtree(target, kez::saveToPtree(original));
}

template <typename T>
boost::shared_ptr<T> roundTrip(const T& original, Form form) {
    auto restored = boost::make_shared<T>();
    reload(*restored, original, form);
    return restored;
}

// The names of a node's children, in order.
inline std::vector<std::string> namesOf(const boost::property_tree::ptree& node) {
    std::vector<std::string> names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

} // namespace kez_test
