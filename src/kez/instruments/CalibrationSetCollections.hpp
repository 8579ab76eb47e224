#pragma once

// The element routines of a calibration set's typed collections, shared by the set and by the
// classes above this area that register the persistence of their collections with it.
//
//   flat key map  "<prefix>:<collection>" = [count], elements under "<prefix><suffix><k>", k from 1
//   tree          <collection>.<i> = member node of element i, i from 0

#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"

namespace kez {
namespace calibration_set_collections {

template <typename T>
void writeCollection(FlatMap& map, const std::string& prefix, const char* name, const char* suffix,
                     const std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) {
    if (items.empty()) return;
    map[prefix + ":" + name] = {IntegerToText(static_cast<std::int32_t>(items.size()))};
    for (std::size_t k = 1; k <= items.size(); ++k) {
        if (!items[k - 1]) KEZ_FAIL("Calibration set collection ", name, " holds an empty element at ", k - 1);
        mergeFlatMap(map, saveMemberObjectToMap(items[k - 1], list, prefix + suffix + std::to_string(k)));
    }
}

// The elements named by the count entry, read aside; each must be present in the map, so a count
// larger than the document makes the read fail at the first missing element instead of
// allocating. False, `items` untouched, when the map does not name the collection.
template <typename T>
bool readCollection(const FlatMap& map, const std::string& prefix, const char* name, const char* suffix,
                    std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) {
    using namespace persistence_reading;
    const std::string key = prefix + ":" + name;
    const auto* texts = findEntry(map, key);
    if (!texts) return false;
    const std::int32_t count = flatInteger(firstText(*texts, key), key);
    std::vector<boost::shared_ptr<T>> read;
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::string element = prefix + suffix + std::to_string(k);
        boost::shared_ptr<T> item;
        if (!loadMemberObjectFromMap(item, map, list, element))
            KEZ_FAIL("Calibration set collection ", key, " counts ", count, " elements but the map holds no element ",
                     element);
        read.push_back(std::move(item));
    }
    items = std::move(read);
    return true;
}

template <typename T>
void writeCollectionTree(boost::property_tree::ptree& tree, const char* name,
                         const std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) {
    addMemberCollectionToPtree(tree, name, items, list);
}

// A collection the tree does not name keeps its instruments; one it names is replaced.
template <typename T>
void readCollectionTree(const boost::property_tree::ptree& tree, const char* name,
                        std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) {
    if (!tree.get_child_optional(persistence_reading::exact(name))) return;
    items = readMemberCollectionFromPtree<T>(tree, name, list);
}

} // namespace calibration_set_collections
} // namespace kez
