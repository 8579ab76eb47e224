/*
 * Registers the test classes by name and converts them to and from two forms: a flat map of
 * prefixed keys to text lists, and a property tree. Each class with fields to save has a writer
 * and a reader per form, and the two must agree on keys, default prefix and order of members.
 * Objects held by pointer go through the kez helpers, which get the caller's WrittenObjectList
 * along with the member. In the flat form a missing key leaves a plain field as it was, while
 * several tree reads require their child.
 */
#include "TestObjects.hpp"

#include "kez/persistence/Persistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Leaf", kez_test::Leaf)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::OtherLeaf", kez_test::OtherLeaf)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Shape", kez_test::Shape)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Circle", kez_test::Circle)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Square", kez_test::Square)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Holder", kez_test::Holder)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::Node", kez_test::Node)
KEZ_REGISTER_PERSISTENT_CLASS("kez_test::CalendarOwner", kez_test::CalendarOwner)

namespace kez_test {

using boost::property_tree::ptree;
using kez::FlatMap;
using kez::WrittenObjectList;

namespace {

// Points into the map, so the result lasts only as long as that map entry. Null means the key is
// missing, which callers take as "keep the current value". A key with an empty list is not null,
// and the callers' at(0) then throws std::out_of_range.
const std::vector<std::string>* entry(const FlatMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

// --- Leaf ---

FlatMap Leaf::toMap(WrittenObjectList&, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "lf");
    FlatMap map;
    map[prefix + ":m_value"] = {kez::NumberToText(m_value)};
    // The key is written even when the vector is empty, so a reader can tell an empty vector from
    // a missing one, which would leave its values alone.
    map[prefix + ":m_values"] = kez::VectorToFlatList(m_values);
    return map;
}

void Leaf::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "lf");
    // Both fields are parsed into locals first. If m_value parses but m_values throws, the leaf
    // still has its old pair rather than a new value beside old values.
    double value = m_value;
    std::vector<double> values = m_values;
    if (const auto* e = entry(map, prefix + ":m_value")) value = kez::TextToNumber(e->at(0));
    if (const auto* e = entry(map, prefix + ":m_values")) values = kez::FlatListToVector<double>(*e);
    m_value = value;
    m_values = std::move(values);
}

ptree Leaf::toPtree(WrittenObjectList&) const {
    ptree tree;
    kez::PutNumber(tree, "m_value", m_value);
    tree.add_child("m_values", kez::VectorToPtree(m_values));
    return tree;
}

void Leaf::fromPtree(const ptree& tree, WrittenObjectList&) {
    const double value = kez::GetNumber(tree, "m_value");
    // get_child throws ptree_bad_path when m_values is missing, whereas fromMap keeps the old
    // vector. The members are assigned after this, so they are unchanged in that case.
    std::vector<double> values = kez::PtreeToVector<double>(tree.get_child("m_values"));
    m_value = value;
    m_values = std::move(values);
}

// --- OtherLeaf ---

FlatMap OtherLeaf::toMap(WrittenObjectList&, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "ol");
    return FlatMap{{prefix + ":m_x", {kez::NumberToText(m_x)}}};
}

void OtherLeaf::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "ol");
    // The text is converted before the assignment, so a conversion that throws leaves m_x alone.
    if (const auto* e = entry(map, prefix + ":m_x")) m_x = kez::TextToNumber(e->at(0));
}

ptree OtherLeaf::toPtree(WrittenObjectList&) const {
    ptree tree;
    kez::PutNumber(tree, "m_x", m_x);
    return tree;
}

void OtherLeaf::fromPtree(const ptree& tree, WrittenObjectList&) { m_x = kez::GetNumber(tree, "m_x"); }

// --- Circle ---

FlatMap Circle::toMap(WrittenObjectList&, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "ci");
    return FlatMap{{prefix + ":m_radius", {kez::NumberToText(m_radius)}}};
}

void Circle::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "ci");
    if (const auto* e = entry(map, prefix + ":m_radius")) m_radius = kez::TextToNumber(e->at(0));
}

ptree Circle::toPtree(WrittenObjectList&) const {
    ptree tree;
    kez::PutNumber(tree, "m_radius", m_radius);
    return tree;
}

void Circle::fromPtree(const ptree& tree, WrittenObjectList&) { m_radius = kez::GetNumber(tree, "m_radius"); }

// --- Holder ---

FlatMap Holder::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "ho");
    FlatMap map;
    map[prefix + ":m_rate"] = {kez::NumberToText(m_rate)};
    // Each member gets its own suffix so that the leaves' equal field names cannot collide: under
    // "ho" the three are saved with "ho_in", "ho_fi" and "ho_se". All calls share one list, which
    // matters because m_first and m_second may be the same leaf. fromMap visits the members in
    // this same order.
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_inline, list, prefix + "_in"));
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_first, list, prefix + "_fi"));
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_second, list, prefix + "_se"));
    // Written for an empty collection too: a count of 0 empties the reader's items, while no count
    // keeps them. With two items the count is 2 and the prefixes end in "_it0" and "_it1".
    map[prefix + ":m_itemCount"] = {kez::SizeToText(m_items.size())};
    for (std::size_t i = 0; i < m_items.size(); ++i)
        kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_items[i], list, prefix + "_it" + std::to_string(i)));
    // Shape is abstract, so the reader needs the concrete class name to create an object before
    // loading its fields. A null shape writes no m_shapeClass, and a reader then keeps the shape
    // it has.
    if (m_shape) {
        map[prefix + ":m_shapeClass"] = {kez::classNameText(*m_shape)};
        kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_shape, list, prefix + "_sh"));
    }
    return map;
}

void Holder::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "ho");
    double rate = m_rate;
    // These copy the pointers, not the objects behind them. Reading works on the locals, so if a
    // later entry throws, the holder's own pointers and item vector have not been replaced.
    auto inlined = m_inline, first = m_first, second = m_second;
    auto items = m_items;
    auto shape = m_shape;
    if (const auto* e = entry(map, prefix + ":m_rate")) rate = kez::TextToNumber(e->at(0));
    kez::loadMemberObjectFromMap(inlined, map, list, prefix + "_in");
    kez::loadMemberObjectFromMap(first, map, list, prefix + "_fi");
    kez::loadMemberObjectFromMap(second, map, list, prefix + "_se");
    if (const auto* e = entry(map, prefix + ":m_itemCount")) {
        // The count is parsed before the local items are cleared, and the vector then grows one
        // loaded leaf at a time instead of being sized from the count.
        const std::uint64_t n = kez::TextToSize(e->at(0));
        items.clear();
        for (std::uint64_t i = 0; i < n; ++i)
            items.push_back(kez::loadNewObjectFromMap<Leaf>(map, list, prefix + "_it" + std::to_string(i)));
    }
    if (const auto* e = entry(map, prefix + ":m_shapeClass")) {
        // ObjectInterface is a virtual base of Shape, so a static cast could not go down to it.
        // The dynamic cast yields null when the named class is not a Shape, as with
        // "kez_test::Leaf".
        shape = boost::dynamic_pointer_cast<Shape>(kez::createPersistentObject(e->at(0)));
        kez::loadMemberObjectFromMap(shape, map, list, prefix + "_sh");
    }
    // Everything that can throw is done by now. A double assignment and moves of shared pointers
    // and a vector cannot fail, so the fields change together or not at all.
    m_rate = rate;
    m_inline = std::move(inlined);
    m_first = std::move(first);
    m_second = std::move(second);
    m_items = std::move(items);
    m_shape = std::move(shape);
}

ptree Holder::toPtree(WrittenObjectList& list) const {
    ptree tree;
    kez::PutNumber(tree, "m_rate", m_rate);
    kez::addMemberObjectToPtree(tree, "m_inline", m_inline, list);
    kez::addMemberObjectToPtree(tree, "m_first", m_first, list);
    kez::addMemberObjectToPtree(tree, "m_second", m_second, list);
    kez::addMemberCollectionToPtree(tree, "m_items", m_items, list);
    // No separate class entry is added here, unlike m_shapeClass in toMap; fromPtree leaves
    // finding the concrete class to loadPolymorphicMemberFromPtree.
    kez::addMemberObjectToPtree(tree, "m_shape", m_shape, list);
    return tree;
}

void Holder::fromPtree(const ptree& tree, WrittenObjectList& list) {
    const double rate = kez::GetNumber(tree, "m_rate");
    auto inlined = m_inline, first = m_first, second = m_second;
    auto shape = m_shape;
    kez::readMemberObjectFromPtree(inlined, tree, "m_inline", list, false);
    kez::readMemberObjectFromPtree(first, tree, "m_first", list, false);
    kez::readMemberObjectFromPtree(second, tree, "m_second", list, false);
    // The items come wholly from the tree, with no fallback to the current m_items, unlike fromMap
    // without a count.
    auto items = kez::readMemberCollectionFromPtree<Leaf>(tree, "m_items", list);
    // Without an m_shape child the local still holds the current shape, which is then put back
    // unchanged.
    if (const auto node = tree.get_child_optional("m_shape"))
        kez::loadPolymorphicMemberFromPtree(shape, *node, list, "m_shape");
    m_rate = rate;
    m_inline = std::move(inlined);
    m_first = std::move(first);
    m_second = std::move(second);
    m_items = std::move(items);
    m_shape = std::move(shape);
}

// --- Node ---

FlatMap Node::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "nd");
    FlatMap map;
    map[prefix + ":m_label"] = {m_label};
    // The next node is saved under a longer prefix, "nd_nx" below "nd", so its label and weight do
    // not overwrite this node's. The list has to be passed on because the chain may lead back
    // here.
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_next, list, prefix + "_nx"));
    // A weight of 0 or -0.0 leaves no entry, while NaN compares unequal to 0 and is written. A
    // reader that finds no entry keeps its weight, which is 0 in a fresh node.
    if (m_weight != 0) map[prefix + ":m_weight"] = {kez::NumberToText(m_weight)};
    return map;
}

void Node::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "nd");
    // Fields are set as they are read, not gathered in locals as in Holder. If the weight throws,
    // the label has already changed and the next node has already been read.
    if (const auto* e = entry(map, prefix + ":m_label")) m_label = e->at(0);
    kez::loadMemberObjectFromMap(m_next, map, list, prefix + "_nx");
    if (const auto* e = entry(map, prefix + ":m_weight")) m_weight = kez::TextToNumber(e->at(0));
}

ptree Node::toPtree(WrittenObjectList& list) const {
    ptree tree;
    tree.put("m_label", m_label);
    kez::addMemberObjectToPtree(tree, "m_next", m_next, list);
    if (m_weight != 0) kez::PutNumber(tree, "m_weight", m_weight);
    return tree;
}

void Node::fromPtree(const ptree& tree, WrittenObjectList& list) {
    // A missing label throws here, before any field has changed.
    m_label = tree.get_child("m_label").data();
    kez::readMemberObjectFromPtree(m_next, tree, "m_next", list, false);
    if (tree.get_child_optional("m_weight")) m_weight = kez::GetNumber(tree, "m_weight");
}

// --- CalendarOwner ---

FlatMap CalendarOwner::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = kez::effectivePrefix(prefix, "co");
    FlatMap map;
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_paymentCalendar, list, prefix + "_ca"));
    kez::mergeFlatMap(map, kez::saveMemberObjectToMap(m_fixingCalendar, list, prefix + "_fc"));
    // The schedule is held by value, so its own toMap is called directly instead of the helper for
    // pointer members. Its prefix, "co_sh" by default, must match the one in fromMap.
    kez::mergeFlatMap(map, m_schedule.toMap(list, prefix + "_sh"));
    return map;
}

void CalendarOwner::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = kez::effectivePrefix(prefix, "co");
    kez::loadMemberObjectFromMap(m_paymentCalendar, map, list, prefix + "_ca");
    kez::loadMemberObjectFromMap(m_fixingCalendar, map, list, prefix + "_fc");
    m_schedule.fromMap(map, list, prefix + "_sh");
}

ptree CalendarOwner::toPtree(WrittenObjectList& list) const {
    ptree tree;
    kez::addMemberObjectToPtree(tree, "m_paymentCalendar", m_paymentCalendar, list);
    kez::addMemberObjectToPtree(tree, "m_fixingCalendar", m_fixingCalendar, list);
    tree.add_child("m_schedule", m_schedule.toPtree(list));
    return tree;
}

void CalendarOwner::fromPtree(const ptree& tree, WrittenObjectList& list) {
    kez::readMemberObjectFromPtree(m_paymentCalendar, tree, "m_paymentCalendar", list, false);
    kez::readMemberObjectFromPtree(m_fixingCalendar, tree, "m_fixingCalendar", list, false);
    // The schedule child is required: get_child throws without it, and both calendars have been
    // read by then.
    m_schedule.fromPtree(tree.get_child("m_schedule"), list);
}

} // namespace kez_test
