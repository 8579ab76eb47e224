/*
 * Checks how objects with shared-pointer members are saved to property trees and loaded back
 * through the global object store. Saving writes an object's class and members, adds catalogue and
 * handle if the store holds it, and leaves the members out once the same document has them.
 * Loading goes the other way: it resolves references, gives saved state to objects already stored
 * and registers those that are not. A WrittenObjectList travels through each save or load and
 * records the stored objects met so far. The later tests make loads fail, some of them halfway,
 * and check that the store and its objects are as they were before.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "SuiteHelpers.hpp"
#include "TestObjects.hpp"
#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace ptree_members_test {

namespace {

using boost::property_tree::ptree;
using kez::GlobalObjectStore;
using kez_test::Circle;
using kez_test::Holder;
using kez_test::Leaf;
using kez_test::Node;
using kez_test::OtherLeaf;
using kez_test::Shape;
using Texts = std::vector<std::string>;
using kez_test::leaf;
using kez_test::namesOf;
using kez_test::thrownText;

// The object store is global and no test here empties it, so catalogue names go through this
// helper instead of being plain literals.
std::string catalogueFor(const char* name) { return kez_test::testCatalogue("PT_", name); }

using kez_test::fromJson;
using kez_test::toJson;

// The given leaf appears three times, as m_first, m_second and the first item, so one holder shows
// both the full node and the short references that follow it. m_inline and the second item are
// fresh leaves that are not stored. The helper does not store the given leaf itself: a caller who
// wants references must do so before saving.
Holder makeHolder(const boost::shared_ptr<Leaf>& stored) {
    Holder h;
    h.m_rate = 0.1;
    h.m_inline = leaf(-1, {-std::numeric_limits<double>::infinity()});
    h.m_first = stored;
    h.m_second = stored;
    h.m_items = {stored, leaf(7)};
    auto circle = boost::make_shared<Circle>();
    circle->m_radius = 3;
    h.m_shape = circle;
    return h;
}

// A member path with a "." appends under the first node of its leading part, as add_child does,
// and collections add their elements under one collection node.
TEST(PtreeMembers, DottedPathsAndCollectionsShareTheirParentNode) {
    // One list serves every call, as in a real save. None of these leaves is in the store, so each
    // is written in full, and the expected nodes can be made with the same list.
    kez::WrittenObjectList list;
    ptree tree;
    kez::addMemberObjectToPtree(tree, "group.first", boost::make_shared<Leaf>(1.0, std::vector<double>{}), list);
    kez::addMemberObjectToPtree(tree, "group.second", boost::make_shared<Leaf>(2.0, std::vector<double>{}), list);
    kez::addMemberCollectionToPtree(tree, "items", std::vector<boost::shared_ptr<Leaf>>{boost::make_shared<Leaf>(3.0, std::vector<double>{}),
                                                                                        boost::make_shared<Leaf>(4.0, std::vector<double>{})},
                                    list);
    // Two children, not four: "group" and "items" are each created once and then reused. A second
    // "group" node would hide its contents from path lookups, which follow the first match.
    ASSERT_EQ(tree.size(), 2u);
    ptree expected;
    expected.add_child("group.first", kez::saveMemberObjectToPtree(boost::make_shared<Leaf>(1.0, std::vector<double>{}), list, "x"));
    expected.add_child("group.second", kez::saveMemberObjectToPtree(boost::make_shared<Leaf>(2.0, std::vector<double>{}), list, "x"));
    expected.add_child("items.0", kez::saveMemberObjectToPtree(boost::make_shared<Leaf>(3.0, std::vector<double>{}), list, "x"));
    expected.add_child("items.1", kez::saveMemberObjectToPtree(boost::make_shared<Leaf>(4.0, std::vector<double>{}), list, "x"));
    // Tree equality compares names, texts and order at every depth, so the order of the add_child
    // calls above matters.
    EXPECT_EQ(tree, expected);
}

TEST(PtreeMembers, NodesTakeTheirThreeShapes) {
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(2.5, {1, 0.1});
    // Storing must come before saving, because the writer takes catalogue and handle from the
    // store. Without this line every occurrence of the leaf would lack its reference.
    GlobalObjectStore->StoreObject("H", stored, cat);
    const ptree tree = kez::saveToPtree(makeHolder(stored));

    // The order of the names matters beyond looks: members are written in this order, which makes
    // m_first the full occurrence and m_second and m_items.0 the references to it.
    EXPECT_EQ(namesOf(tree), (Texts{"m_rate", "m_inline", "m_first", "m_second", "m_items", "m_shape"}));
    EXPECT_EQ(tree.get<std::string>("m_rate"), "0.10000000000000001");
    // Not stored: class and members.
    EXPECT_EQ(namesOf(tree.get_child("m_inline")), (Texts{"class", "members"}));
    EXPECT_EQ(tree.get<std::string>("m_inline.class"), "kez_test::Leaf");
    EXPECT_EQ(tree.get<std::string>("m_inline.members.m_values.0"), "-inf");
    // Stored, first occurrence: reference, class and members.
    EXPECT_EQ(namesOf(tree.get_child("m_first")), (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(tree.get<std::string>("m_first.catalogue"), cat);
    EXPECT_EQ(tree.get<std::string>("m_first.handle"), "H");
    EXPECT_EQ(namesOf(tree.get_child("m_first.members")), (Texts{"m_value", "m_values"}));
    EXPECT_EQ(tree.get<std::string>("m_first.members.m_values.1"), "0.10000000000000001");
    // Stored, later occurrences: reference and class only.
    EXPECT_EQ(namesOf(tree.get_child("m_second")), (Texts{"catalogue", "handle", "class"}));
    EXPECT_EQ(namesOf(tree.get_child("m_items")), (Texts{"0", "1"}));
    EXPECT_EQ(namesOf(tree.get_child("m_items.0")), (Texts{"catalogue", "handle", "class"}));
    EXPECT_EQ(namesOf(tree.get_child("m_items.1")), (Texts{"class", "members"}));
    // A field of a base type names the object's own class.
    EXPECT_EQ(tree.get<std::string>("m_shape.class"), "kez_test::Circle");
}

TEST(PtreeMembers, RoundTripThroughJsonRestoresValuesAndSharing) {
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(2.5, {1, 0.1});
    GlobalObjectStore->StoreObject("H", stored, cat);
    // The trip through JSON text shows that nothing depends on what only the tree in memory holds.
    // Numbers travel as texts, so -inf and all seventeen digits survive.
    const ptree tree = fromJson(toJson(kez::saveToPtree(makeHolder(stored))));

    Holder back;
    kez::loadFromPtree(back, tree);
    EXPECT_EQ(back.m_rate, 0.1);
    EXPECT_EQ(back.m_inline->m_values, (std::vector<double>{-std::numeric_limits<double>::infinity()}));
    EXPECT_EQ(back.m_first->m_values, (std::vector<double>{1, 0.1}));
    // This compares pointers, not values: two equal copies would fail. The store still holds the
    // leaf under H, so all three places must lead to that one object.
    EXPECT_EQ(back.m_first, back.m_second);
    ASSERT_EQ(back.m_items.size(), 2u);
    EXPECT_EQ(back.m_items[0], back.m_first);
    EXPECT_EQ(back.m_items[1]->m_value, 7);
    EXPECT_EQ(back.m_shape->Size(), 3);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("H", cat), back.m_first);
    // Saving the loaded holder must give the same tree again, including which occurrence is full
    // and which are references.
    EXPECT_EQ(kez::saveToPtree(back), tree);
}

TEST(PtreeMembers, LoadStoresObjectsTheStoreDoesNotHoldAndListsTheirCountedHandles) {
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(1);
    // Written while a store held the calendar-like leaf under H ...
    GlobalObjectStore->StoreObject("H", stored, cat);
    Holder h;
    h.m_first = stored;
    h.m_second = stored;
    ptree tree = kez::saveToPtree(h);
    // ... and read where the store holds nothing under that handle (another catalogue name).
    const std::string other = catalogueFor("other");
    // Both nodes have to be moved. m_second is only a reference, so if it kept the old catalogue
    // it would find the original leaf there and the two members would no longer share one object.
    tree.put("m_first.catalogue", other);
    tree.put("m_second.catalogue", other);

    kez::WrittenObjectList list;
    Holder back;
    // fromPtree is called directly because the test wants to see the list, which loadFromPtree
    // does not hand out.
    back.fromPtree(tree, list);
    // The first store under a handle counts 1, so the entry reads "H:1". Two members name the
    // object, but it was registered once and is listed once.
    EXPECT_EQ(list, (kez::WrittenObjectList{{"H:1", other}}));
    EXPECT_EQ(back.m_first, back.m_second);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("H", other), back.m_first);
}

TEST(PtreeMembers, AStoredObjectTakesTheSavedStateInPlace) {
    kez::WrittenObjectList scratch;
    const std::string cat = catalogueFor("cat");
    const auto saved = leaf(1, {2});
    GlobalObjectStore->StoreObject("H", saved, cat);
    Holder h;
    h.m_first = saved;
    h.m_second = saved;
    const ptree tree = kez::saveToPtree(h);

    // By the time of the load the store holds another object under H, which others hold too.
    const auto present = leaf(99);
    // Storing a second object under H replaces the first and raises the count to 2. The document
    // still describes the first leaf, with value 1, while the store now holds the one with 99.
    GlobalObjectStore->StoreObject("H", present, cat);
    Holder outside;
    outside.m_first = present;
    Holder back;
    kez::loadFromPtree(back, tree);
    // The load fills the object that is already present instead of putting a new one in its place.
    // Its value goes from 99 to 1, and everyone else who holds it, such as the outside holder,
    // sees the new state.
    EXPECT_EQ(back.m_first, present);
    EXPECT_EQ(back.m_second, present);
    EXPECT_EQ(present->m_value, 1);
    EXPECT_EQ(present->m_values, std::vector<double>{2});
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("H", cat), present);
    EXPECT_EQ(GlobalObjectStore->StoreCount("H", cat), 2) << "updated, not stored again";
    // The outside holder and the loaded one share the object, so one save writes it in full once.
    Holder both;
    both.m_first = outside.m_first;
    both.m_second = back.m_first;
    const ptree again = kez::saveToPtree(both);
    EXPECT_EQ(namesOf(again.get_child("m_second")), (Texts{"catalogue", "handle", "class"}));
    EXPECT_EQ(kez::saveToPtree(back), tree);

    // A node without members shares whatever the store holds.
    ptree reference;
    reference.put("catalogue", cat);
    reference.put("handle", "H");
    reference.put("class", "kez_test::Leaf");
    boost::shared_ptr<Leaf> slot;
    kez::loadMemberObjectFromPtree(slot, reference, scratch, "m_first");
    EXPECT_EQ(slot, present);
}

// "catalogue" names where the writer found the object: "" is the unnamed catalogue, not any.
TEST(PtreeMembers, ANodeLooksItsHandleUpInItsOwnCatalogue) {
    const std::string cat = catalogueFor("cat");
    // The unnamed catalogue is one place for everybody, so here the handle itself must be
    // distinctive as well as the catalogue.
    const std::string handle = catalogueFor("EUR");
    const auto other = boost::make_shared<OtherLeaf>();
    // The same handle is taken in another catalogue by an object of a different class. A lookup
    // that searched all catalogues would run into it and report a type clash instead of
    // registering a new leaf.
    GlobalObjectStore->StoreObject(handle, other, cat);
    ptree node;
    node.put("catalogue", "");
    node.put("handle", handle);
    node.put("class", "kez_test::Leaf");
    // An empty JSON string becomes a node without children, which reads as an empty vector.
    node.add_child("members", fromJson(R"({"m_value":"4","m_values":""})"));

    kez::WrittenObjectList list;
    boost::shared_ptr<Leaf> slot;
    kez::loadMemberObjectFromPtree(slot, node, list, "m_first");
    EXPECT_EQ(slot->m_value, 4);
    EXPECT_EQ(GlobalObjectStore->StoreCount(handle, ""), 1);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>(handle, ""), slot);
    EXPECT_EQ(GlobalObjectStore->get<OtherLeaf>(handle, cat), other);
    // The flat key map reads the same document the same way.
    kez::WrittenObjectList mapList;
    boost::shared_ptr<Leaf> member;
    // In the flat map the pair of catalogue and handle sits under "k:objinterface" and the members
    // under the same prefix, so "k:m_value" plays the part of members.m_value in the tree.
    kez::loadMemberObjectFromMap(member, kez::FlatMap{{"k:objinterface", {"", handle}}, {"k:m_value", {"5"}}}, mapList,
                                 "k");
    EXPECT_EQ(GlobalObjectStore->get<Leaf>(handle, ""), member);

    // A clash is reported with the catalogue that holds the other object.
    node.put("catalogue", cat);
    // This load is meant to fail on the class, so it starts with a list that knows nothing of the
    // leaf read above under the same handle.
    kez::WrittenObjectList clashList;
    EXPECT_EQ(thrownText([&] { kez::loadMemberObjectFromPtree(slot, node, clashList, "m_first"); }),
              "Type clash in object store: handle '" + handle + "' of catalogue '" + cat +
                  "' holds an object of class kez_test::OtherLeaf, which member 'm_first' can not take as an object "
                  "of class kez_test::Leaf");
    // A reference alone resolves in its catalogue only.
    ptree reference;
    reference.put("catalogue", "");
    reference.put("handle", catalogueFor("ONLY"));
    GlobalObjectStore->StoreObject(catalogueFor("ONLY"), leaf(), cat);
    // rfind(text, 0) looks for the text at position 0 only, so a result of 0 means "starts with".
    // The leaf stored under the same handle in the other catalogue must not be picked up.
    EXPECT_EQ(thrownText([&] { kez::loadMemberObjectFromPtree(slot, reference, clashList, "m_first"); })
                  .rfind("Member 'm_first' refers to handle '" + catalogueFor("ONLY") + "' of catalogue ''", 0),
              0u);
}

// Read twice in full, a stored object would take the second copy's state over the first, or be
// replaced by it, and the objects read in between would keep the other one.
TEST(PtreeMembers, AnObjectHeldInFullTwiceInOneDocumentIsRefused) {
    const std::string cat = catalogueFor("cat");
    // Builds a node with both a reference and members, the form a document should have only once
    // per stored object. The value tells the two copies apart: 2 in the first and 3 in the second.
    auto fullNode = [&](const std::string& handle, const char* value) {
        ptree n;
        n.put("catalogue", cat);
        n.put("handle", handle);
        n.put("class", "kez_test::Leaf");
        n.put("members.m_value", value);
        n.add_child("members.m_values", ptree());
        return n;
    };
    // Once where the store holds the object (read aside, then given to it), once where it does not
    // (registered, then read).
    const auto original = leaf(1);
    GlobalObjectStore->StoreObject("D", original, cat);
    for (const std::string handle : {"D", "N"}) {
        ptree tree;
        // m_rate is a required child; without it the load would stop there and never reach the two
        // leaves.
        tree.put("m_rate", "0");
        tree.add_child("m_first", fullNode(handle, "2"));
        tree.add_child("m_second", fullNode(handle, "3"));
        Holder back;
        EXPECT_EQ(thrownText([&] { kez::loadFromPtree(back, tree); }),
                  "Member 'm_second' holds the object of handle '" + handle + "' of catalogue '" + cat +
                      "' in full, which this load has already read in full; a document holds each stored object "
                      "in full once");
        // The first copy had been read without error by the time the second was refused, yet the
        // holder must come out empty.
        EXPECT_FALSE(back.m_first);
    }
    // For D, the store keeps the original leaf with its value 1, neither the 2 nor the 3 from the
    // document, and a count of 1 shows that nothing was stored over it. For N, the object
    // registered along the way must be gone again.
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("D", cat), original);
    EXPECT_EQ(GlobalObjectStore->StoreCount("D", cat), 1);
    EXPECT_EQ(original->m_value, 1);
    EXPECT_EQ(GlobalObjectStore->StoreCount("N", cat), 0);
}

TEST(PtreeMembers, AHandleWithoutCatalogueIsNoReference) {
    kez::WrittenObjectList scratch;
    ptree node;
    node.put("handle", "H");
    node.put("class", "kez_test::Leaf");
    // toPtree gives the members alone, without class or reference, so the surrounding node is put
    // together by hand.
    node.add_child("members", leaf(4)->toPtree(scratch));
    boost::shared_ptr<Leaf> slot;
    // Without a catalogue there is no single place to look for H, so the number of entries in the
    // whole store is compared instead of one handle's count.
    const std::size_t entries = GlobalObjectStore->EntryCount();
    kez::loadMemberObjectFromPtree(slot, node, scratch, "m_first");
    EXPECT_EQ(slot->m_value, 4);
    EXPECT_EQ(GlobalObjectStore->EntryCount(), entries);
}

TEST(PtreeMembers, BadNodesFailNamingTheMemberAndChangeNothing) {
    const std::string cat = catalogueFor("cat");
    const auto other = boost::make_shared<OtherLeaf>();
    GlobalObjectStore->StoreObject("O", other, cat);
    const auto stored = leaf(5, {6});
    GlobalObjectStore->StoreObject("S", stored, cat);

    // Makes a node with a reference, with or without members. The value is passed as text so that
    // a case can put in something that is not a number.
    auto node = [&](const char* handle, bool members, const std::string& value = "1") {
        ptree n;
        n.put("catalogue", cat);
        n.put("handle", handle);
        n.put("class", "kez_test::Leaf");
        if (members) {
            ptree m;
            m.put("m_value", value);
            m.add_child("m_values", ptree());
            n.add_child("members", m);
        }
        return n;
    };
    ptree bare;
    bare.put("class", "kez_test::Leaf");
    struct Case {
        ptree node;
        std::string error;
    };
    // The cases cover a reference that leads nowhere, a handle held by another class (with and
    // without members), new state that can not be read for a stored and for a new object, a handle
    // in the counted form "a:1", and a node with a class but neither reference nor members.
    // "nan(1)" is a spelling that the C library's strtod accepts and the tree reader must refuse.
    const std::vector<Case> cases{
        {node("missing", false), "Member 'k' refers to handle 'missing' of catalogue '" + cat + "'"},
        {node("O", true), "Type clash in object store: handle 'O' of catalogue '" + cat + "'"},
        {node("O", false), "Type clash in object store: handle 'O' of catalogue '" + cat + "'"},
        // A stored object whose new state fails to read keeps its state.
        {node("S", true, "x"), "conversion of data to type \"double\" failed"},
        {node("a:1", true), "The node of member 'k' names the handle 'a:1'"},
        {node("new", true, "x"), "conversion of data to type \"double\" failed"},
        {node("new", true, "nan(1)"), "conversion of data to type \"double\" failed"},
        {bare, "The node of member 'k' holds neither"},
    };
    // The slot starts with a leaf in it, so the loop can tell a slot left alone from one that was
    // cleared or overwritten.
    const auto before = leaf(1);
    for (const auto& c : cases) {
        // Each case gets a new list and slot, but the store is shared by all of them. The second
        // "new" case would meet the leftovers of the first if a failed read were not taken out.
        kez::WrittenObjectList list;
        auto slot = before;
        const std::string text = thrownText([&] { kez::loadMemberObjectFromPtree(slot, c.node, list, "k"); });
        EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
        EXPECT_EQ(slot, before);
    }
    EXPECT_EQ(GlobalObjectStore->get<OtherLeaf>("O", cat), other);
    EXPECT_EQ(GlobalObjectStore->StoreCount("new", cat), 0) << "the failed read was taken out of the store";
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("S", cat), stored);
    // The unreadable "x" was meant for this leaf. It keeps 5 and {6}, so the new state may reach a
    // stored object only after all of it has been read.
    EXPECT_EQ(stored->m_value, 5);
    EXPECT_EQ(stored->m_values, std::vector<double>{6});
}

TEST(PtreeMembers, MissingRequiredChildrenRaiseNoSuchNode) {
    kez::WrittenObjectList scratch;
    ptree tree;
    kez::PutNumber(tree, "m_rate", 1);
    boost::shared_ptr<Leaf> slot;
    EXPECT_EQ(thrownText([&] { kez::readMemberObjectFromPtree(slot, tree, "m_calendar", scratch); }),
              "No such node (m_calendar)");
    // The last argument makes the child optional: a missing one then returns false instead of
    // throwing.
    EXPECT_FALSE(kez::readMemberObjectFromPtree(slot, tree, "m_calendar", scratch, false));
    Holder h;
    // m_rate is the first child the holder asks for, so an empty tree fails on that name.
    EXPECT_EQ(thrownText([&] { kez::loadFromPtree(h, ptree()); }), "No such node (m_rate)");
    ptree members;
    members.put("class", "kez_test::Leaf");
    members.add_child("members", ptree());
    // The message names the child relative to the members node, m_value, and not the outer member
    // "k".
    EXPECT_EQ(thrownText([&] { kez::loadMemberObjectFromPtree(slot, members, scratch, "k"); }),
              "No such node (m_value)");
}

TEST(PtreeMembers, PolymorphicMembersAreMadeFromTheirClass) {
    kez::WrittenObjectList scratch;
    // The members are the same for every class name. In the failing calls below the class must
    // therefore be refused by its name, before m_radius comes into play.
    auto shapeNode = [](const std::string& cls) {
        ptree n;
        n.put("class", cls);
        ptree m;
        kez::PutNumber(m, "m_radius", 5);
        n.add_child("members", m);
        return n;
    };
    boost::shared_ptr<Shape> shape;
    kez::loadPolymorphicMemberFromPtree(shape, shapeNode("kez_test::Circle"), scratch, "m_shape");
    EXPECT_EQ(shape->GetTypeInfo(), typeid(Circle));
    EXPECT_EQ(shape->Size(), 5);
    // Leaf is a class the loader can make, but it is no Shape; the next call names one it does not
    // know at all. The two failures carry different messages.
    EXPECT_EQ(thrownText([&] { kez::loadPolymorphicMemberFromPtree(shape, shapeNode("kez_test::Leaf"), scratch, "m_shape"); }),
              "Member 'm_shape' names kez_test::Leaf, which is not a class kez_test::Shape");
    EXPECT_EQ(thrownText([&] { kez::loadPolymorphicMemberFromPtree(shape, shapeNode("kez::Nothing"), scratch, "m_shape"); })
                  .rfind("Unknown class 'kez::Nothing'", 0),
              0u);
    // Both failed loads leave the circle from the first one in place.
    EXPECT_EQ(shape->Size(), 5);
}

TEST(PtreeMembers, ClassTextOfAnEmptyPointerIsTheDeclaredType) {
    kez::WrittenObjectList scratch;
    // Set to true beforehand so that the check below proves the call writes false, rather than
    // leaving the flag alone.
    bool written = true;
    const ptree node = kez::saveObjectToPtree(boost::shared_ptr<Shape>(), scratch, written);
    EXPECT_FALSE(written);
    EXPECT_EQ(namesOf(node), Texts{"class"});
    // A null pointer has no object whose class could be asked, so the declared type of the pointer
    // is written.
    EXPECT_EQ(node.get<std::string>("class"), "kez_test::Shape");
    // A type text this short raises an exception instead of giving an empty class name.
    EXPECT_EQ(thrownText([] { kez::detail::treeClassText("clas"); }), "invalid string position");
    // A null member writes nothing; a null element of a collection is refused.
    ptree tree;
    kez::addMemberObjectToPtree(tree, "m_calendar", boost::shared_ptr<Leaf>(), scratch);
    EXPECT_TRUE(tree.empty());
    // The message counts elements from 0, so the null behind leaf(1) is element 1.
    EXPECT_EQ(thrownText([&] {
                  kez::addMemberCollectionToPtree(tree, "m_items", std::vector<boost::shared_ptr<Leaf>>{leaf(1), nullptr},
                                                  scratch);
              }),
              "Element 1 of 'm_items' is empty; a collection of member objects can not hold an empty element");
}

TEST(PtreeMembers, MarkerLevelRoutinesFollowTheTwoDirections) {
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(1);
    GlobalObjectStore->StoreObject("S", stored, cat);
    kez::WrittenObjectList list;
    bool written = true;
    // saveObjectToPtree writes only the head of a node. A false flag tells the caller that the
    // members still have to be added; on the second call the list already knows the object, the
    // flag is true and the list does not grow.
    ptree first = kez::saveObjectToPtree(stored, list, written);
    EXPECT_FALSE(written);
    EXPECT_EQ(namesOf(first), (Texts{"catalogue", "handle", "class"}));
    EXPECT_EQ(list, (kez::WrittenObjectList{{"S", cat}}));
    kez::saveObjectToPtree(stored, list, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(list.size(), 1u);

    // Reading: the store's object is shared; "members" tells the caller to read.
    boost::shared_ptr<Leaf> slot = leaf(0);
    // A false result means there is nothing left to read: the node has no members, and the slot's
    // own leaf has been replaced by the stored one.
    EXPECT_FALSE(kez::loadObjectFromPtree(slot, first, list));
    EXPECT_EQ(slot, stored);
    // The same node now names T, which the store does not hold. With a members child present, the
    // caller's own leaf is registered under T and the result true asks the caller to read the
    // members into it. This happens before the read so that nodes further inside can already refer
    // to T.
    first.put("handle", "T");
    auto own = leaf(2);
    first.add_child("members", ptree());
    EXPECT_TRUE(kez::loadObjectFromPtree(own, first, list));
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("T", cat), own);
    EXPECT_EQ(list.back(), (std::pair<std::string, std::string>{"T:1", cat}));
}

TEST(PtreeMembers, CyclesThroughStoredObjectsAreRestored) {
    const std::string cat = catalogueFor("cat");
    auto a = boost::make_shared<Node>(), b = boost::make_shared<Node>();
    a->m_label = "a";
    b->m_label = "b";
    a->m_next = b;
    b->m_next = a;
    // Both nodes must be stored, since only stored objects can be written as references, and the
    // reference is what ends the walk round the cycle.
    GlobalObjectStore->StoreObject("A", a, cat);
    GlobalObjectStore->StoreObject("B", b, cat);
    Node top;
    top.m_label = "top";
    top.m_next = a;
    const ptree tree = kez::saveToPtree(top);
    // Top holds A in full, A holds B in full, and B's next node is A again, which now shrinks to a
    // reference.
    EXPECT_EQ(namesOf(tree.get_child("m_next.members.m_next.members.m_next")), (Texts{"catalogue", "handle", "class"}));
    Node back;
    kez::loadFromPtree(back, tree);
    EXPECT_EQ(back.m_next->m_next->m_next, back.m_next);
    EXPECT_EQ(back.m_next->m_next->m_label, "b");
    // Shared pointers in a ring keep each other alive, so one link has to be cut before the test
    // ends. The same is done for the chain built above.
    back.m_next->m_next->m_next.reset();
    a->m_next.reset();
}

// A chain top -> A -> B -> A, A and B stored; A's weight is written after its next node.
ptree chainTree(const std::string& catalogue, boost::shared_ptr<Node>& a, boost::shared_ptr<Node>& b) {
    // The nodes go back to the caller through the two reference parameters, for checking their
    // state later and for cutting the ring, which would otherwise never be freed.
    a = boost::make_shared<Node>();
    b = boost::make_shared<Node>();
    a->m_label = "a";
    b->m_label = "b";
    a->m_weight = 1;
    a->m_next = b;
    b->m_next = a;
    GlobalObjectStore->StoreObject("A", a, catalogue);
    GlobalObjectStore->StoreObject("B", b, catalogue);
    Node top;
    top.m_label = "top";
    top.m_next = a;
    return kez::saveToPtree(top);
}

// One way to fail a load: where the error sits, whether the stored objects already exist, and
// which entry point is used.
struct UndoCase {
    const char* name;
    bool storeHolds;    // the store holds A and B where the document names them
    const char* badPath; // the value that fails the load
    bool wholeLoad;     // through loadFromPtree, else a direct fromPtree call
};

// GoogleTest finds this function by argument type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class FailedTreeLoad : public ::testing::TestWithParam<UndoCase> {};

// A's read fails after B has been read inside it with A as its next node. Nothing it registered
// stays in the store, and the stored objects it had given new state get their old state back.
TEST_P(FailedTreeLoad, PutsBackTheStoreAndTheStoredObjects) {
    const UndoCase& c = GetParam();
    const std::string cat = catalogueFor("cat");
    boost::shared_ptr<Node> a, b;
    ptree tree = chainTree(cat, a, b);
    std::string where = cat;
    if (!c.storeHolds) {
        where = catalogueFor("elsewhere");
        for (const char* path : {"m_next", "m_next.members.m_next", "m_next.members.m_next.members.m_next"})
            tree.put(std::string(path) + ".catalogue", where);
    }
    // B's saved label differs from the one it has in memory. Without the change, a B that was
    // restored could not be told from a B that was never touched.
    tree.put("m_next.members.m_next.members.m_label", "b2");
    // The weight is read after the next node, so by the time "x" fails, everything beneath that
    // node has already been read and registered or updated.
    tree.put(c.badPath, "x");

    Node back;
    kez::WrittenObjectList list;
    if (c.wholeLoad)
        EXPECT_EQ(thrownText([&] { kez::loadFromPtree(back, tree); }), "conversion of data to type \"double\" failed");
    else
        EXPECT_EQ(thrownText([&] { back.fromPtree(tree, list); }), "conversion of data to type \"double\" failed");
    // This checks the direct call, where the list belongs to the caller and must lose the entries
    // made before the failure. loadFromPtree is not given this list.
    EXPECT_TRUE(list.empty());
    if (c.storeHolds) {
        // Where the store held the nodes, it must still hold the very same objects, with label "b"
        // rather than "b2" and B still pointing back to A.
        EXPECT_EQ(GlobalObjectStore->get<Node>("A", cat), a);
        EXPECT_EQ(GlobalObjectStore->get<Node>("B", cat), b);
        EXPECT_EQ(b->m_label, "b");
        EXPECT_EQ(b->m_next, a);
        EXPECT_EQ(a->m_weight, 1);
    } else {
        // Where it did not, the handles must be unknown again in the other catalogue, as if the
        // load had never begun.
        EXPECT_EQ(GlobalObjectStore->StoreCount("A", where), 0);
        EXPECT_EQ(GlobalObjectStore->StoreCount("B", where), 0);
    }
    // Break the cycles so that the objects can go: the stored chain's, and that of a chain a node
    // had read in full before its own failure.
    if (back.m_next) back.m_next->m_next.reset();
    a->m_next.reset();
}

// A failure inside A is tried through both entry points. A failure in the top node's own weight,
// which comes after A and B have been read completely, is tried through loadFromPtree. Each
// combination runs once with the nodes in the store and once without.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedTreeLoad,
    ::testing::Values(UndoCase{"member_direct_new", false, "m_next.members.m_weight", false},
                      UndoCase{"member_direct_held", true, "m_next.members.m_weight", false},
                      UndoCase{"member_whole_new", false, "m_next.members.m_weight", true},
                      UndoCase{"member_whole_held", true, "m_next.members.m_weight", true},
                      UndoCase{"root_whole_new", false, "m_weight", true},
                      UndoCase{"root_whole_held", true, "m_weight", true}));

} // namespace

}  // namespace ptree_members_test
}  // namespace
