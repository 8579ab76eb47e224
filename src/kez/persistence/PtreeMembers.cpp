/*
 * Holds the parts of reading and writing member nodes that need no template: finding the
 * stored-object reference in a node, cutting the class text and raising the errors. The header's
 * readers call treeReference first, and its answer decides whether the store is consulted at all.
 * The fail functions do not return, so their callers go on without a further check.
 */
#include "kez/persistence/PtreeMembers.hpp"

#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {
namespace detail {

std::string treeClassText(const std::string& classNameText) {
    // The length is checked first so that the exception text does not depend on the library's
    // substr. "class kez::SwapCurve" gives "kez::SwapCurve"; exactly six characters give an empty
    // text.
    if (classNameText.size() < 6) throw std::out_of_range("invalid string position");
    return classNameText.substr(6);
}

bool treeReference(const boost::property_tree::ptree& node, std::string& catalogue, std::string& handle,
                   const std::string& key) {
    const auto handleNode = node.find("handle");
    const auto catalogueNode = node.find("catalogue");
    // A node with only one of the two counts as having no reference, and both output strings stay
    // as they were.
    if (handleNode == node.not_found() || catalogueNode == node.not_found()) return false;
    handle = handleNode->second.data();
    catalogue = catalogueNode->second.data();
    // The load list joins handle and store count with ":", so a handle containing one would make
    // its entries ambiguous.
    if (handle.find(':') != std::string::npos)
        KEZ_FAIL_IN("kez::loadObjectFromPtree", "The node of member '", key, "' names the handle '", handle,
                    "', which can not be a stored handle: a stored handle holds no ':'");
    return true;
}

void failTreeTypeClash(const std::string& key, const std::string& handle, const std::string& catalogue,
                       const std::type_info& held, const std::type_info& expected) {
    KEZ_FAIL_IN("kez::loadObjectFromPtree", "Type clash in object store: handle '", handle, "' of catalogue '",
                catalogue, "' holds an object of ", describeClass(held), ", which member '", key,
                "' can not take as an object of ", describeClass(expected));
}

void failMissingStoredObject(const std::string& key, const std::string& handle, const std::string& catalogue) {
    KEZ_FAIL_IN("kez::loadObjectFromPtree", "Member '", key, "' refers to handle '", handle, "' of catalogue '",
                catalogue, "', which the object store does not hold, and the document does not hold its members");
}

void failEmptyMemberNode(const std::string& key) {
    KEZ_FAIL_IN("kez::loadObjectFromPtree", "The node of member '", key,
                "' holds neither a stored object's catalogue and handle nor members");
}

void failEmptyCollectionElement(const std::string& field, std::size_t index) {
    KEZ_FAIL_IN("kez::saveObjectToPtree", "Element ", index, " of '", field,
                "' is empty; a collection of member objects can not hold an empty element");
}

void failEmptyTreeMember(const std::string& key) {
    KEZ_FAIL_IN("kez::saveObjectToPtree", "Member '", key, "' is empty and can not be written");
}

// Reached when the store holds nothing under the reference and the caller's slot is null, which
// leaves no object to register.
void failEmptyTreeSlot(const std::string& handle) {
    KEZ_FAIL_IN("kez::loadObjectFromPtree", "The object to store under handle '", handle, "' is empty");
}

} // namespace detail
} // namespace kez
