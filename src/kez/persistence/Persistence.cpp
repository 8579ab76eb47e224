/*
 * Runs one whole save or load: each function starts a fresh WrittenObjectList that the nested
 * calls share, and the two loads commit their LoadScope last, so an exception from fromMap or
 * fromPtree leaves before the commit.
 */
#include "kez/persistence/Persistence.hpp"

namespace kez {

FlatMap saveToMap(const ObjectInterface& object, const std::string& prefix) {
    WrittenObjectList list;
    return object.toMap(list, prefix);
}

void loadFromMap(ObjectInterface& object, const FlatMap& map, const std::string& prefix) {
    WrittenObjectList list;
    LoadScope load(&list);
    object.fromMap(map, list, prefix);
    load.commit();
}

boost::property_tree::ptree saveToPtree(const ObjectInterface& object) {
    WrittenObjectList list;
    return object.toPtree(list);
}

void loadFromPtree(ObjectInterface& object, const boost::property_tree::ptree& tree) {
    WrittenObjectList list;
    LoadScope load(&list);
    object.fromPtree(tree, list);
    load.commit();
}

} // namespace kez
