#pragma once

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "kez/core/ObjectInterface.hpp"
#include "kez/core/Rounder.hpp"

namespace kez {

// Persistence forms of a rule. The tree has the children "m_direction" and "m_precision"; the map
// has the keys prefix + ":m_direction" and prefix + ":m_precision", each one decimal text, under the
// prefix "rd" when the given one is empty.
boost::property_tree::ptree RounderToPtree(const Rounder& rounder);
// Adds (or replaces) the rule's two entries in the map and returns it.
FlatMap& RounderToMap(const Rounder& rounder, FlatMap& map, std::string prefix);
// A missing child or a text that is no integer raises the property tree's error; the direction may
// then be read and the precision not.
void RounderFromPtree(Rounder& rounder, const boost::property_tree::ptree& tree);
// Reads each key that is present the way atol does (leading blanks and a sign, digits up to the
// first other character, 0 without digits, saturating at the 32-bit limits); an absent key leaves
// its member as it was, a key with an empty list throws std::out_of_range.
void RounderFromMap(Rounder& rounder, const FlatMap& map, std::string prefix);

} // namespace kez
