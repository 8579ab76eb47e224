#pragma once

// Set-up and read-out helpers shared by the persistence suites.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "TestObjects.hpp"
#include "kez/core/ObjectInterface.hpp"

namespace kez_test {

// A catalogue of the running test's own in the process store: "<suite tag><test name>_<name>".
inline std::string testCatalogue(const char* suiteTag, const char* name) {
    return std::string(suiteTag) + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

inline boost::shared_ptr<Leaf> leaf(double v = 0, std::vector<double> values = {}) {
    return boost::make_shared<Leaf>(v, std::move(values));
}

// The keys of a flat map, in its order.
inline std::vector<std::string> keysOf(const kez::FlatMap& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// The names of a node's children, in stored order.
inline std::vector<std::string> namesOf(const boost::property_tree::ptree& node) {
    std::vector<std::string> names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// A tree as one line of JSON, and back.
inline std::string toJson(const boost::property_tree::ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, false);
    return out.str();
}

inline boost::property_tree::ptree fromJson(const std::string& text) {
    std::istringstream in(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

} // namespace kez_test
