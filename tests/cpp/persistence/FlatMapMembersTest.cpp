#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <ostream>

#include "SuiteHelpers.hpp"
#include "TestObjects.hpp"
#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace flat_map_members_test {

namespace {

using kez::FlatMap;
using kez::GlobalObjectStore;
using kez_test::Circle;
using kez_test::Holder;
using kez_test::Leaf;
using kez_test::Node;
using kez_test::OtherLeaf;
using Texts = std::vector<std::string>;
using kez_test::keysOf;
using kez_test::leaf;
using kez_test::thrownText;

// Each test works in catalogues of its own in the process store.
std::string catalogueFor(const char* name) { return kez_test::testCatalogue("FM_", name); }

// A holder with a leaf inline (not stored), one stored leaf in two fields and as first item,
// an unstored second item and a circle as its shape.
struct SavedHolder {
    std::string catalogue;
    boost::shared_ptr<Leaf> stored;
    Holder holder;
};

SavedHolder makeHolder(const std::string& catalogue) {
    SavedHolder s;
    s.catalogue = catalogue;
    s.stored = leaf(2.5, {1, 0.1});
    GlobalObjectStore->StoreObject("H", s.stored, catalogue);
    s.holder.m_rate = 0.1;
    s.holder.m_inline = leaf(-1, {std::numeric_limits<double>::quiet_NaN()});
    s.holder.m_first = s.stored;
    s.holder.m_second = s.stored;
    s.holder.m_items = {s.stored, leaf(7)};
    auto circle = boost::make_shared<Circle>();
    circle->m_radius = 3;
    s.holder.m_shape = circle;
    return s;
}

TEST(FlatMapMembers, SharedStoredMemberIsWrittenOnceInFullThenByReference) {
    const auto s = makeHolder(catalogueFor("cat"));
    const FlatMap map = kez::saveToMap(s.holder);
    EXPECT_EQ(keysOf(map), (Texts{"ho:m_itemCount", "ho:m_rate", "ho:m_shapeClass", "ho_fi:m_value", "ho_fi:m_values",
                                  "ho_fi:objinterface", "ho_in:m_value", "ho_in:m_values", "ho_it0:byreference",
                                  "ho_it1:m_value", "ho_it1:m_values", "ho_se:byreference", "ho_sh:m_radius"}));
    EXPECT_EQ(map.at("ho:m_rate"), Texts{"0.10000000000000001"});
    EXPECT_EQ(map.at("ho_fi:objinterface"), (Texts{s.catalogue, "H"}));
    EXPECT_EQ(map.at("ho_se:byreference"), (Texts{s.catalogue, "H"}));
    EXPECT_EQ(map.at("ho_it0:byreference"), (Texts{s.catalogue, "H"}));
    EXPECT_EQ(map.at("ho_fi:m_values"), (Texts{"1", "0.10000000000000001"}));
    EXPECT_EQ(map.at("ho_in:m_values"), Texts{"nan"});
    EXPECT_EQ(map.at("ho:m_shapeClass"), Texts{"class kez_test::Circle"});
    EXPECT_EQ(map.at("ho:m_itemCount"), Texts{"2"});
}

TEST(FlatMapMembers, RoundTripRestoresValuesAndSharing) {
    const auto s = makeHolder(catalogueFor("cat"));
    const FlatMap map = kez::saveToMap(s.holder, "px");
    Holder back;
    kez::loadFromMap(back, map, "px");
    EXPECT_EQ(back.m_rate, 0.1);
    ASSERT_TRUE(back.m_inline && back.m_first && back.m_second && back.m_shape);
    EXPECT_EQ(back.m_inline->m_value, -1);
    ASSERT_EQ(back.m_inline->m_values.size(), 1u);
    EXPECT_TRUE(std::isnan(back.m_inline->m_values[0]));
    EXPECT_EQ(back.m_first->m_values, (std::vector<double>{1, 0.1}));
    EXPECT_EQ(back.m_first, back.m_second);
    ASSERT_EQ(back.m_items.size(), 2u);
    EXPECT_EQ(back.m_items[0], back.m_first);
    EXPECT_EQ(back.m_items[1]->m_value, 7);
    EXPECT_EQ(back.m_shape->GetTypeInfo(), typeid(Circle));
    EXPECT_EQ(back.m_shape->Size(), 3);
    // The object read in full is the one the store holds now, under its catalogue and handle.
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("H", s.catalogue), back.m_first);
    EXPECT_EQ(GlobalObjectStore->StoreCount("H", s.catalogue), 2);
    // Saving what was read gives the same map.
    EXPECT_EQ(kez::saveToMap(back, "px"), map);
}

TEST(FlatMapMembers, ADirectCallSharesItsListWithEveryNestedCall) {
    const auto s = makeHolder(catalogueFor("cat"));
    kez::WrittenObjectList list;
    const FlatMap map = s.holder.toMap(list, "");
    EXPECT_EQ(list, (kez::WrittenObjectList{{"H", s.catalogue}}));
    EXPECT_EQ(map, kez::saveToMap(s.holder));
    EXPECT_EQ(map.count("ho_se:byreference"), 1u);
    EXPECT_EQ(map.count("ho_se:m_value"), 0u);
    // A second save with the same list writes the object by reference only.
    const FlatMap again = s.holder.toMap(list, "");
    EXPECT_EQ(again.count("ho_fi:byreference"), 1u);
    EXPECT_EQ(again.count("ho_fi:m_value"), 0u);
    EXPECT_EQ(list.size(), 1u);
    kez::WrittenObjectList readList;
    Holder back;
    back.fromMap(map, readList, "");
    EXPECT_EQ(readList, (kez::WrittenObjectList{{"H", s.catalogue}}));
    EXPECT_EQ(back.m_second, back.m_first);
    EXPECT_EQ(back.m_second->m_values, s.stored->m_values);
}

TEST(FlatMapMembers, ListGainsThePairAtTheInlineMarkerOnly) {
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(1);
    GlobalObjectStore->StoreObject("L", stored, cat);
    kez::WrittenObjectList list;
    bool already = true;
    auto first = kez::saveObjectToMap(stored, list, already, "k1");
    EXPECT_FALSE(already);
    EXPECT_EQ(first, (FlatMap{{"k1:objinterface", {cat, "L"}}}));
    EXPECT_EQ(list, (kez::WrittenObjectList{{"L", cat}}));
    auto second = kez::saveObjectToMap(stored, list, already, "k2");
    EXPECT_TRUE(already);
    EXPECT_EQ(second, (FlatMap{{"k2:byreference", {cat, "L"}}}));
    EXPECT_EQ(list.size(), 1u);
    // Not stored: no marker, list unchanged; null: nothing at all.
    EXPECT_TRUE(kez::saveObjectToMap(leaf(2), list, already, "k3").empty());
    EXPECT_FALSE(already);
    EXPECT_TRUE(kez::saveMemberObjectToMap(boost::shared_ptr<Leaf>(), list, "k4").empty());
    EXPECT_EQ(list.size(), 1u);
}

TEST(FlatMapMembers, ByReferenceMarkerDecidesAndResolvesThroughTheStore) {
    kez::WrittenObjectList scratch;
    const std::string cat = catalogueFor("cat");
    const auto stored = leaf(5);
    GlobalObjectStore->StoreObject("R", stored, cat);
    const FlatMap map{{"k:byreference", {cat, "R", "extra"}}, {"k:objinterface", {cat, "R"}}, {"k:m_value", {"9"}}};
    boost::shared_ptr<Leaf> member = leaf(0);
    EXPECT_TRUE(kez::loadMemberObjectFromMap(member, map, scratch, "k"));
    EXPECT_EQ(member, stored);
    EXPECT_EQ(stored->m_value, 5) << "the inline marker and entries are ignored";
    // An empty catalogue searches every catalogue.
    boost::shared_ptr<Leaf> any;
    kez::loadMemberObjectFromMap(any, FlatMap{{"k:byreference", {"", "R"}}}, scratch, "k");
    EXPECT_EQ(any, stored);
}

TEST(FlatMapMembers, BadMarkersFailAndLeaveMemberStoreAndListAlone) {
    const std::string cat = catalogueFor("cat");
    GlobalObjectStore->StoreObject("O", boost::make_shared<OtherLeaf>(), cat);
    const auto before = leaf(1);
    struct Case {
        FlatMap map;
        std::string error;
    };
    const std::vector<Case> cases{
        {{{"k:byreference", {cat}}}, "invalid vector subscript"},
        {{{"k:objinterface", {}}}, "invalid vector subscript"},
        {{{"k:byreference", {cat, "nope"}}}, "Handle 'nope' not found in object store'"},
        {{{"k:byreference", {cat, "O"}}}, "Cannot convert handle 'O' to object 'class kez_test::Leaf'"},
        {{{"k:byreference", {cat, "O:1"}}}, "The marker of member 'k' names the handle 'O:1'"},
    };
    for (const auto& c : cases) {
        kez::WrittenObjectList list;
        auto member = before;
        const std::string text = thrownText([&] { kez::loadMemberObjectFromMap(member, c.map, list, "k"); });
        EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
        EXPECT_EQ(member, before);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(GlobalObjectStore->StoreCount("O", cat), 1);
}

TEST(FlatMapMembers, InlineMarkerRegistersUnderItsCatalogueBeforeReading) {
    const std::string cat = catalogueFor("new");
    kez::WrittenObjectList list;
    boost::shared_ptr<Leaf> member;
    const FlatMap map{{"k:objinterface", {cat, "N"}}, {"k:m_value", {"4"}}};
    EXPECT_TRUE(kez::loadMemberObjectFromMap(member, map, list, "k"));
    EXPECT_EQ(member->m_value, 4);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("N", cat), member);
    EXPECT_EQ(list, (kez::WrittenObjectList{{"N", cat}}));
    const auto names = GlobalObjectStore->CatalogueNames();
    EXPECT_NE(std::find(names.begin(), names.end(), cat), names.end());
}

TEST(FlatMapMembers, FailedInlineReadLeavesNothingHalfRead) {
    kez::WrittenObjectList scratch;
    const std::string cat = catalogueFor("cat");
    const auto original = leaf(1, {1});
    GlobalObjectStore->StoreObject("F", original, cat);
    auto member = original;
    const FlatMap map{{"k:objinterface", {cat, "F"}}, {"k:m_value", {"2"}}, {"k:m_values", {"1", "x"}}};
    EXPECT_THROW(kez::loadMemberObjectFromMap(member, map, scratch, "k"), boost::bad_lexical_cast);
    EXPECT_EQ(member, original);
    EXPECT_EQ(original->m_value, 1);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("F", cat), original);
    EXPECT_EQ(GlobalObjectStore->StoreCount("F", cat), 1);
    // A handle that was new is taken out of the store again.
    const FlatMap fresh{{"k:objinterface", {cat, "G"}}, {"k:m_value", {"bad"}}};
    boost::shared_ptr<Leaf> none;
    EXPECT_THROW(kez::loadMemberObjectFromMap(none, fresh, scratch, "k"), boost::bad_lexical_cast);
    EXPECT_FALSE(none);
    EXPECT_EQ(GlobalObjectStore->StoreCount("G", cat), 0);
}

TEST(FlatMapMembers, LoadMayNotReplaceAStoredObjectOfAnotherClass) {
    kez::WrittenObjectList scratch;
    const std::string cat = catalogueFor("cat");
    const auto other = boost::make_shared<OtherLeaf>();
    GlobalObjectStore->StoreObject("T", other, cat);
    boost::shared_ptr<Leaf> member;
    const FlatMap map{{"k:objinterface", {cat, "T"}}, {"k:m_value", {"2"}}};
    const std::string text = thrownText([&] { kez::loadMemberObjectFromMap(member, map, scratch, "k"); });
    EXPECT_EQ(text.rfind("Type clash in object store", 0), 0u) << text;
    EXPECT_NE(text.find("member 'k'"), std::string::npos);
    EXPECT_EQ(GlobalObjectStore->get<OtherLeaf>("T", cat), other);
}

TEST(FlatMapMembers, UnmarkedInlineMemberIsReadFromItsEntries) {
    Holder holder;
    holder.m_inline = leaf(3, {4, 5});
    const FlatMap map = kez::saveToMap(holder);
    EXPECT_EQ(map.count("ho_in:objinterface"), 0u);
    Holder back;
    back.m_inline = leaf(0);
    const auto previous = back.m_inline;
    kez::loadFromMap(back, map);
    EXPECT_NE(back.m_inline, previous) << "read into a fresh object";
    EXPECT_EQ(back.m_inline->m_value, 3);
    EXPECT_EQ(back.m_inline->m_values, (std::vector<double>{4, 5}));
    // A member the map holds nothing for stays as it was.
    EXPECT_FALSE(back.m_first);
}

TEST(FlatMapMembers, NewObjectsNeedEntriesAndEmptyMembersNeedAClass) {
    kez::WrittenObjectList scratch;
    const std::string text = thrownText([&] { kez::loadNewObjectFromMap<Leaf>(FlatMap{{"other:m_value", {"1"}}}, scratch, "k"); });
    EXPECT_EQ(text, "The flat key map holds no entry for member 'k'");
    const auto made = kez::loadNewObjectFromMap<Leaf>(FlatMap{{"k:m_value", {"6"}}}, scratch, "k");
    EXPECT_EQ(made->m_value, 6);

    // The owner's own object is what the marker-level reader stores: a null one is refused.
    boost::shared_ptr<Leaf> empty;
    const FlatMap inlined{{"k:objinterface", {catalogueFor("cat"), "E"}}};
    EXPECT_EQ(thrownText([&] { kez::loadObjectFromMap(empty, inlined, scratch, "k"); }),
              "The flat key map holds member 'k' inline, but the member to read it into is empty");
    EXPECT_EQ(GlobalObjectStore->StoreCount("E", catalogueFor("cat")), 0);
    // An empty member of an abstract declared type has no class to make.
    boost::shared_ptr<kez_test::Shape> shape;
    EXPECT_NE(thrownText([&] { kez::loadMemberObjectFromMap(shape, FlatMap{{"k:m_radius", {"1"}}}, scratch, "k"); })
                  .find("Member 'k' is empty"),
              std::string::npos);
}

TEST(FlatMapMembers, MarkerLevelReaderStoresTheOwnersObject) {
    const std::string cat = catalogueFor("cat");
    auto member = leaf(0);
    kez::WrittenObjectList list;
    const FlatMap map{{"k:objinterface", {cat, "M"}}, {"k:m_value", {"8"}}};
    EXPECT_TRUE(kez::loadObjectFromMap(member, map, list, "k"));
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("M", cat), member);
    EXPECT_EQ(list, (kez::WrittenObjectList{{"M", cat}}));
    EXPECT_FALSE(kez::loadObjectFromMap(member, FlatMap{}, list, "k"));
}

TEST(FlatMapMembers, CyclesThroughStoredObjectsAreWrittenByReference) {
    const std::string cat = catalogueFor("cat");
    auto a = boost::make_shared<Node>(), b = boost::make_shared<Node>();
    a->m_label = "a";
    b->m_label = "b";
    a->m_next = b;
    b->m_next = a;
    GlobalObjectStore->StoreObject("A", a, cat);
    GlobalObjectStore->StoreObject("B", b, cat);
    Node top;
    top.m_label = "top";
    top.m_next = a;
    const FlatMap map = kez::saveToMap(top);
    EXPECT_EQ(keysOf(map), (Texts{"nd:m_label", "nd_nx:m_label", "nd_nx:objinterface", "nd_nx_nx:m_label",
                                  "nd_nx_nx:objinterface", "nd_nx_nx_nx:byreference"}));
    Node back;
    kez::loadFromMap(back, map);
    ASSERT_TRUE(back.m_next && back.m_next->m_next);
    EXPECT_EQ(back.m_next->m_label, "a");
    EXPECT_EQ(back.m_next->m_next->m_label, "b");
    EXPECT_EQ(back.m_next->m_next->m_next, back.m_next);
    back.m_next->m_next->m_next.reset(); // break the cycles so that the objects can go
    a->m_next.reset();

    // The same cycle without the store has no end: refused, naming the member.
    auto c = boost::make_shared<Node>(), d = boost::make_shared<Node>();
    c->m_next = d;
    d->m_next = c;
    Node loose;
    loose.m_next = c;
    EXPECT_EQ(thrownText([&] { kez::saveToMap(loose); }).rfind("Member 'nd_nx_nx_nx' refers back", 0), 0u);
    c->m_next.reset();
}

TEST(FlatMapMembers, MembersReportTheirEntries) {
    const FlatMap map{{"gc_ca:m_x", {"1"}}, {"gc_cs_vs0:m_y", {"2"}}, {"gc_cb:m_z", {"3"}}};
    EXPECT_TRUE(kez::hasMemberEntries(map, "gc_ca"));
    EXPECT_TRUE(kez::hasMemberEntries(map, "gc_cs"));
    EXPECT_FALSE(kez::hasMemberEntries(map, "gc_c"));
    EXPECT_FALSE(kez::hasMemberEntries(map, "gc_cd"));
    FlatMap into{{"a", {"1"}}};
    kez::mergeFlatMap(into, FlatMap{{"a", {"2"}}, {"b", {"3"}}});
    EXPECT_EQ(into, (FlatMap{{"a", {"1"}}, {"b", {"3"}}}));
    EXPECT_EQ(kez::effectivePrefix("", "gc"), "gc");
    EXPECT_EQ(kez::effectivePrefix("x", "gc"), "x");
}

} // namespace

namespace {

TEST(FlatMapMembers, DeepNestingInADocumentIsRefused) {
    // A chain of unstored nodes 300 deep: each level one more "_nx".
    FlatMap map;
    std::string key = "nd";
    for (int i = 0; i < 300; ++i) {
        map[key + ":m_label"] = {std::to_string(i)};
        key += "_nx";
    }
    kez_test::Node top;
    EXPECT_NE(thrownText([&] { kez::loadFromMap(top, map); }).find("nested deeper than 256"), std::string::npos);
    EXPECT_FALSE(top.m_next);
    // A chain within the limit reads.
    FlatMap shallow{{"nd:m_label", {"0"}}, {"nd_nx:m_label", {"1"}}, {"nd_nx_nx:m_label", {"2"}}};
    kez::loadFromMap(top, shallow);
    EXPECT_EQ(top.m_next->m_next->m_label, "2");
}

} // namespace

namespace {

// --- Whole loads ------------------------------------------------------------------------------

// top -> A -> B -> A: A and B stored, so A and B are written inline and B's way back to A by
// reference. A's weight is written after its next node.
FlatMap chainMap(const std::string& catalogue, boost::shared_ptr<Node>& a, boost::shared_ptr<Node>& b) {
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
    return kez::saveToMap(top);
}

struct UndoCase {
    const char* name;
    bool storeHolds;   // the store holds A and B where the document names them
    const char* badKey; // the entry that fails the load
    bool wholeLoad;    // through loadFromMap, else a direct fromMap call
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class FailedFlatMapLoad : public ::testing::TestWithParam<UndoCase> {};

// A's read fails after B has been read inside it and has taken A (half read) as its next node:
// nothing of it may stay in the store. A load through loadFromMap is undone as a whole, also when
// the failure comes after its members were read.
TEST_P(FailedFlatMapLoad, TakesOutEverythingItRegistered) {
    const UndoCase& c = GetParam();
    const std::string cat = catalogueFor("cat");
    boost::shared_ptr<Node> a, b;
    FlatMap map = chainMap(cat, a, b);
    std::string where = cat;
    if (!c.storeHolds) {
        where = catalogueFor("elsewhere");
        for (const char* marker : {"nd_nx:objinterface", "nd_nx_nx:objinterface", "nd_nx_nx_nx:byreference"})
            map.at(marker).at(0) = where;
    }
    map[c.badKey] = {"x"};

    Node back;
    kez::WrittenObjectList list;
    if (c.wholeLoad)
        EXPECT_THROW(kez::loadFromMap(back, map), boost::bad_lexical_cast);
    else
        EXPECT_THROW(back.fromMap(map, list, ""), boost::bad_lexical_cast);
    // A node keeps what it read before its own failure; a failed member read leaves it nothing.
    if (std::string(c.badKey) != "nd:m_weight") {
        EXPECT_FALSE(back.m_next);
    }
    EXPECT_TRUE(list.empty());
    if (c.storeHolds) {
        EXPECT_EQ(GlobalObjectStore->get<Node>("A", cat), a);
        EXPECT_EQ(GlobalObjectStore->get<Node>("B", cat), b);
        EXPECT_EQ(GlobalObjectStore->StoreCount("B", cat), 1);
    } else {
        EXPECT_EQ(GlobalObjectStore->StoreCount("A", where), 0);
        EXPECT_EQ(GlobalObjectStore->StoreCount("B", where), 0);
    }
    // Break the cycles so that the objects can go: the stored chain's, and that of a chain a node
    // had read in full before its own failure.
    if (back.m_next) back.m_next->m_next.reset();
    a->m_next.reset(); // break the cycle so that the objects can go
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFlatMapLoad,
    ::testing::Values(UndoCase{"member_direct_new", false, "nd_nx:m_weight", false},
                      UndoCase{"member_direct_held", true, "nd_nx:m_weight", false},
                      UndoCase{"member_whole_new", false, "nd_nx:m_weight", true},
                      UndoCase{"member_whole_held", true, "nd_nx:m_weight", true},
                      UndoCase{"root_whole_new", false, "nd:m_weight", true},
                      UndoCase{"root_whole_held", true, "nd:m_weight", true}));

// Read twice in full, a stored object would be replaced by the second copy while the first stays
// with the members read before, and the graph could not be written again.
TEST(FlatMapMembers, AnObjectHeldInlineTwiceInOneDocumentIsRefused) {
    const std::string cat = catalogueFor("cat");
    const auto original = leaf(1);
    GlobalObjectStore->StoreObject("D", original, cat);
    const FlatMap map{{"ho:m_rate", {"0"}},
                      {"ho_fi:objinterface", {cat, "D"}},
                      {"ho_fi:m_value", {"2"}},
                      {"ho_se:objinterface", {cat, "D"}},
                      {"ho_se:m_value", {"3"}}};
    Holder back;
    const std::string text = thrownText([&] { kez::loadFromMap(back, map); });
    EXPECT_EQ(text, "Member 'ho_se' holds the object of handle 'D' of catalogue '" + cat +
                        "' in full, which this load has already read in full; a document holds each stored object "
                        "in full once");
    EXPECT_FALSE(back.m_first);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("D", cat), original);
    EXPECT_EQ(GlobalObjectStore->StoreCount("D", cat), 1);
    EXPECT_EQ(original->m_value, 1);

    // The marker-level reader refuses the second inline marker of one load too.
    kez::WrittenObjectList list;
    auto first = leaf(0), second = leaf(0);
    EXPECT_TRUE(kez::loadObjectFromMap(first, map, list, "ho_fi"));
    EXPECT_NE(thrownText([&] { kez::loadObjectFromMap(second, map, list, "ho_se"); }).find("already read in full"),
              std::string::npos);
    EXPECT_EQ(GlobalObjectStore->get<Leaf>("D", cat), first);
    // In another load the same marker reads again.
    kez::WrittenObjectList another;
    EXPECT_TRUE(kez::loadObjectFromMap(second, map, another, "ho_se"));
}

} // namespace

}  // namespace flat_map_members_test
}  // namespace
