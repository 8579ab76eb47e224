/*
 * Converts a Rounder to and from two text forms, a property tree and a flat map of text lists. In
 * both, the direction travels as the decimal text of its enum value, beside the precision. The map
 * writer and reader derive keys through the same prefix helper, so they agree when given the same
 * prefix.
 */
#include "kez/persistence/RounderPersistence.hpp"

#include "kez/core/LeadingInteger.hpp"
#include "kez/persistence/PtreeConversions.hpp"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <utility>

namespace kez {

namespace {

std::string rounderPrefix(std::string prefix) { return prefix.empty() ? std::string("rd") : prefix; }

} // namespace

boost::property_tree::ptree RounderToPtree(const Rounder& rounder) {
    boost::property_tree::ptree tree;
    // The enumerator's number is what gets stored, so renumbering Rounder::Direction would change
    // the meaning of data already written.
    tree.put("m_direction", std::to_string(static_cast<std::int32_t>(rounder.m_direction)));
    tree.put("m_precision", std::to_string(rounder.m_precision));
    return tree;
}

FlatMap& RounderToMap(const Rounder& rounder, FlatMap& map, std::string prefix) {
    prefix = rounderPrefix(std::move(prefix));
    map[prefix + ":m_direction"] = {std::to_string(static_cast<std::int32_t>(rounder.m_direction))};
    map[prefix + ":m_precision"] = {std::to_string(rounder.m_precision)};
    return map;
}

void RounderFromPtree(Rounder& rounder, const boost::property_tree::ptree& tree) {
    // Read as every tree integer is, so a bad text fails with "conversion of data to type \"int\"
    // failed" (the tree's own translator would name the compiler's mangled type).
    rounder.m_direction = static_cast<Rounder::Direction>(GetInteger(tree, "m_direction"));
    rounder.m_precision = GetInteger(tree, "m_precision");
}

void RounderFromMap(Rounder& rounder, const FlatMap& map, std::string prefix) {
    prefix = rounderPrefix(std::move(prefix));
    // The two keys are looked up independently; the direction may already be assigned when an
    // empty precision list throws.
    const auto direction = map.find(prefix + ":m_direction");
    if (direction != map.end())
        rounder.m_direction = static_cast<Rounder::Direction>(detail::readLeadingInteger(direction->second.at(0)));
    const auto precision = map.find(prefix + ":m_precision");
    if (precision != map.end()) rounder.m_precision = detail::readLeadingInteger(precision->second.at(0));
}

} // namespace kez
