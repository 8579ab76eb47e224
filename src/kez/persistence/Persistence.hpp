#pragma once

// The persistence framework in one include, and the entry points of one whole save or load.
//
// A persistable class overrides the four ObjectInterface operations and registers its class
// name once in its source file:
//
//     KEZ_REGISTER_PERSISTENT_CLASS("kez::SwapCurve", kez::SwapCurve)
//
//     FlatMap SwapCurve::toMap(WrittenObjectList& list, std::string prefix) const {
//         prefix = effectivePrefix(prefix, "sc");
//         FlatMap map;
//         map[prefix + ":m_rate"] = {NumberToText(m_rate)};
//         mergeFlatMap(map, saveMemberObjectToMap(m_calendar, list, prefix + "_ca"));
//         return map;
//     }
//
// and reads the same keys back with loadMemberObjectFromMap; the property-tree forms use
// PutNumber/GetNumber, the container conversions and addMemberObjectToPtree/
// readMemberObjectFromPtree. The entry points below start one save or load with a fresh list of
// written objects, which every nested call shares (WrittenObjectList.hpp). A load through them is
// one LoadScope: when it fails, the store and the stored objects are as they were before it.
// Calling an object's fromMap/fromPtree directly, each member read is undone as a whole instead;
// code that starts a load that way opens a LoadScope around it to undo the load as a whole.

#include <boost/property_tree/ptree.hpp>

#include <string>

#include "kez/core/ObjectInterface.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "kez/persistence/FlatMapMembers.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "kez/persistence/PtreeConversions.hpp"
#include "kez/persistence/PtreeMembers.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "kez/persistence/WrittenObjectList.hpp"

namespace kez {

// One save: the object's toMap with a fresh list and the prefix ("" for the class's default).
FlatMap saveToMap(const ObjectInterface& object, const std::string& prefix = "");
// One load into the object (normally default-constructed) from the map.
void loadFromMap(ObjectInterface& object, const FlatMap& map, const std::string& prefix = "");

boost::property_tree::ptree saveToPtree(const ObjectInterface& object);
void loadFromPtree(ObjectInterface& object, const boost::property_tree::ptree& tree);

} // namespace kez
