/*
 * Checks how an object store files shared objects under handles and catalogues, counts and
 * replaces them, finds them again and undoes a load, and how the class registry names, copies and
 * creates objects. Apart from the first test, each store test builds a store of its own, so the
 * tests do not depend on their order; the process-wide store is only read. A load goes through
 * StoreLoadedObject, which notes its change, and then either straight back through
 * RevertLoadedObject or by way of journalRegistration into nested LoadScopes. The registry is
 * shared by the whole process, so its tests make only registrations that are repeated or refused.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <thread>

#include "SuiteHelpers.hpp"
#include "TestObjects.hpp"
#include "kez/core/Error.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace object_store_test {

namespace {

using kez::ObjectStore;
using kez_test::Circle;
using kez_test::Leaf;
using kez_test::OtherLeaf;
using kez_test::Shape;

// Taken while the test program starts, before any test can touch the process store.
const std::vector<std::string> gCataloguesAtStart = kez::GlobalObjectStore->CatalogueNames();
const std::size_t gEntriesAtStart = kez::GlobalObjectStore->EntryCount();

using kez_test::errorOf;
using kez_test::leaf;

TEST(GlobalObjectStore, ExistsAtLoadWithOneUnnamedCatalogueAndNoEntry) {
    EXPECT_EQ(gCataloguesAtStart, std::vector<std::string>{""});
    EXPECT_EQ(gEntriesAtStart, 0u);
    ASSERT_TRUE(kez::GlobalObjectStore);
    EXPECT_EQ(kez::classNameText(*kez::GlobalObjectStore), "class kez::ObjectStore");
}

TEST(ObjectStore, RefusesToBeSaved) {
    ObjectStore store;
    kez::WrittenObjectList list;
    EXPECT_EQ(kez_test::bareText([&] { (void)store.toMap(list, ""); }), "Function not implemented for this class");
}

TEST(ObjectStore, UnknownHandleRaisesNotFoundFromGet) {
    ObjectStore store;
    const auto e = errorOf([&] { store.get<Shape>("x", ""); });
    EXPECT_EQ(e.message(), "Handle 'x' not found in object store'");
    // what() goes on after the message with the place of the error, so only its beginning is
    // compared; rfind with position 0 is a prefix test.
    EXPECT_EQ(std::string(e.what()).rfind("Handle 'x' not found in object store' (kez::ObjectStore::get: ", 0), 0u)
        << e.what();
    store.StoreObject("x", leaf(), "CAL");
    // The handle exists, but only in CAL. A catalogue name that fits nothing gives the same error
    // as a missing handle and does not fall back to the other catalogues.
    EXPECT_EQ(errorOf([&] { store.get<Leaf>("x", "NEVER"); }).message(), "Handle 'x' not found in object store'");
}

TEST(ObjectStore, StoringAgainUnderAHandleCountsAndReplaces) {
    ObjectStore store;
    const auto first = leaf(1), second = leaf(2);
    EXPECT_EQ(store.StoreObject("curveA", first, ""), "curveA:1");
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(store.StoreObject("curveA", second, ""), "curveA:2");
    EXPECT_EQ(first.use_count(), 1) << "the replaced object is let go of";
    EXPECT_EQ(store.get<Leaf>("curveA:1", ""), second) << "a count never selects an older object";
    EXPECT_EQ(store.StoreCount("curveA", ""), 2);
    EXPECT_EQ(store.EntryCount(), 1u);
}

TEST(ObjectStore, VersionedHandlesAreCutAndOtherColonsRefused) {
    ObjectStore store;
    // The incoming :7 is cut off, not carried on: the entry is new, so its count starts at 1 and
    // not at 8.
    EXPECT_EQ(store.StoreObject("curveA:7", leaf(), ""), "curveA:1");
    EXPECT_TRUE(store.get<Leaf>("curveA", ""));
    EXPECT_EQ(store.StoreObject("", leaf(), ""), ":1");
    EXPECT_EQ(store.StoreObject(":5", leaf(), ""), ":2");
    // "a:b" could be stored but never looked up again ("a:b" is looked up as "a"), and a load
    // would put it over an unrelated "a".
    for (const char* bad : {"a:b:c", "a:b:1", "EUR:3M", "x:", ":"}) {
        // Only a number may follow, after a single colon: 3M is not a number, x: has nothing after
        // the colon, and a:b:1 still holds a colon once its count is cut.
        const auto e = errorOf([&] { store.StoreObject(bad, leaf(), ""); });
        EXPECT_NE(e.message().find(std::string("Handle '") + bad + "'"), std::string::npos) << e.message();
    }
    EXPECT_EQ(store.EntryCount(), 2u);
    EXPECT_EQ(errorOf([&] { store.get<Leaf>("a:b", ""); }).message(), "Handle 'a' not found in object store'");
}

TEST(ObjectStore, NullObjectsAreNeverStored) {
    ObjectStore store;
    errorOf([&] { store.StoreObject("h", boost::shared_ptr<kez::ObjectInterface>(), ""); });
    EXPECT_EQ(store.EntryCount(), 0u);
    // The stale text shows that a failed search clears the handle it returns, so a caller can not
    // mistake an earlier answer for this one.
    std::string catalogue, handle = "stale";
    EXPECT_FALSE(store.FindHandle(boost::shared_ptr<Leaf>(), catalogue, handle));
    EXPECT_EQ(handle, "");
}

TEST(ObjectStore, CataloguesAreAppendedInOrderOfFirstUse) {
    ObjectStore store;
    store.StoreObject("a", leaf(), "MX_CALENDARS");
    store.StoreObject("b", leaf(), "MX_CALENDARS");
    store.StoreObject("c", leaf(), "");
    store.StoreObject("d", leaf(), "CURVES");
    EXPECT_EQ(store.CatalogueNames(), (std::vector<std::string>{"", "MX_CALENDARS", "CURVES"}));
    EXPECT_EQ(store.StoreCount("a", "MX_CALENDARS"), 1);
    EXPECT_EQ(store.StoreCount("c", ""), 1);
}

TEST(ObjectStore, GetStopsAtTheFirstCatalogueHoldingTheHandle) {
    ObjectStore store;
    const auto circle = boost::make_shared<Circle>();
    store.StoreObject("h", leaf(), "");
    store.StoreObject("h", circle, "C");
    // The unnamed catalogue is searched first and holds a Leaf under h. The search ends there with
    // a conversion error, although the Circle in C would have fitted.
    const auto e = errorOf([&] { store.get<Shape>("h", ""); });
    EXPECT_EQ(e.message(), "Cannot convert handle 'h' to object 'class kez_test::Shape'");
    EXPECT_EQ(store.get<Shape>("h", "C"), circle);
    EXPECT_EQ(store.get<kez::ObjectInterface>("h:3", "C").get(), static_cast<kez::ObjectInterface*>(circle.get()));
}

TEST(ObjectStore, FindHandleGivesFirstCatalogueAndSmallestBareHandle) {
    ObjectStore store;
    const auto shared = leaf();
    store.StoreObject("zeta", leaf(), "");
    store.StoreObject("b", shared, "X");
    store.StoreObject("b", shared, "");
    store.StoreObject("a", shared, "");
    // Brings the count of b to 2. The answers below still carry no count, and a wins over b by its
    // spelling although b was stored first.
    store.StoreObject("b", shared, "");
    std::string catalogue, handle;
    EXPECT_TRUE(store.FindHandle(shared, catalogue, handle));
    EXPECT_EQ(catalogue, "");
    EXPECT_EQ(handle, "a");
    // The catalogue argument works both ways: empty means search all and is filled with the place
    // found, while a name limits the search to it and is left as it is, even on failure.
    catalogue = "X";
    EXPECT_TRUE(store.FindHandle(shared, catalogue, handle));
    EXPECT_EQ(catalogue, "X");
    EXPECT_EQ(handle, "b");
    catalogue = "Y";
    EXPECT_FALSE(store.FindHandle(shared, catalogue, handle));
    EXPECT_EQ(catalogue, "Y");
    EXPECT_EQ(handle, "");
    // Identity, not value: an equal object is not the stored one.
    catalogue.clear();
    EXPECT_FALSE(store.FindHandle(leaf(), catalogue, handle));
}

TEST(ObjectStore, FindClassNameMatchesCataloguesByAPartOfTheirName) {
    ObjectStore store;
    store.StoreObject("h", leaf(), "MX_CALENDARS");
    store.StoreObject("h", boost::make_shared<Circle>(), "OTHER");
    EXPECT_EQ(store.FindClassName("h", "CAL"), "class kez_test::Leaf");
    EXPECT_EQ(store.FindClassName("h:9", "OTH"), "class kez_test::Circle");
    // An empty part fits every name, so the first catalogue that holds h decides. The two lines
    // below get an empty string for no match, not an error.
    EXPECT_EQ(store.FindClassName("h", ""), "class kez_test::Leaf");
    EXPECT_EQ(store.FindClassName("h", "NONE"), "");
    EXPECT_EQ(store.FindClassName("g", ""), "");
}

TEST(ObjectStore, LoadedObjectsMayNotReplaceAnotherClassAndRevertCleanly) {
    ObjectStore store;
    const auto original = leaf(1);
    store.StoreObject("h", original, "CAT");

    ObjectStore::LoadChange clash;
    // An entry may be replaced only by an object of its own class. The message has to name both
    // classes and the key being read, and the entry is left as it was.
    const auto e = errorOf([&] { store.StoreLoadedObject("h", boost::make_shared<OtherLeaf>(), "CAT", "ho_fi", clash); });
    EXPECT_NE(e.message().find("Type clash"), std::string::npos);
    EXPECT_NE(e.message().find("class kez_test::Leaf"), std::string::npos);
    EXPECT_NE(e.message().find("class kez_test::OtherLeaf"), std::string::npos);
    EXPECT_NE(e.message().find("ho_fi"), std::string::npos);
    EXPECT_EQ(store.get<Leaf>("h", "CAT"), original);

    // Same class: replaced, and put back when the read that follows fails.
    ObjectStore::LoadChange change;
    EXPECT_EQ(store.StoreLoadedObject("h", leaf(2), "CAT", "k", change), "h:2");
    // The count goes back from 2 to 1 together with the object, so a failed load leaves no trace
    // in later handles.
    store.RevertLoadedObject(change);
    EXPECT_EQ(store.get<Leaf>("h", "CAT"), original);
    EXPECT_EQ(store.StoreCount("h", "CAT"), 1);

    // A new entry in a new catalogue: both taken out again.
    ObjectStore::LoadChange fresh;
    store.StoreLoadedObject("n", leaf(), "NEW", "k", fresh);
    store.RevertLoadedObject(fresh);
    EXPECT_EQ(store.CatalogueNames(), (std::vector<std::string>{"", "CAT"}));
    EXPECT_EQ(store.EntryCount(), 1u);
}

TEST(ObjectStore, FindInLooksInTheCatalogueOfExactlyThatName) {
    ObjectStore store;
    const auto named = leaf(1);
    store.StoreObject("h", named, "MX_CALENDARS");
    // Here an empty name means the unnamed catalogue alone, not any, and MX_CAL is no match
    // although FindClassName would take such a part. A miss gives null and raises nothing.
    EXPECT_FALSE(store.FindIn("h", ""));
    EXPECT_FALSE(store.FindIn("h", "MX_CAL"));
    EXPECT_FALSE(store.FindIn("h", "NEVER"));
    EXPECT_EQ(store.FindIn("h:4", "MX_CALENDARS"), named);
    const auto unnamed = leaf(2);
    store.StoreObject("h", unnamed, "");
    EXPECT_EQ(store.FindIn("h", ""), unnamed);
    EXPECT_EQ(store.Find("h", ""), unnamed) << "Find searches every catalogue, the unnamed one first";
}

// Scopes nest: a committed inner scope hands its changes to the outer one, which puts all of them
// back when it fails; the outermost commit makes them final.
TEST(LoadScope, AFailedScopeUndoesItsCommittedInnerScopes) {
    ObjectStore store;
    const auto original = leaf(1, {1});
    store.StoreObject("kept", original, "CAT");
    // The entry already in the list marks what the outer scope must leave: on failure only what
    // was appended after it began is taken out.
    kez::WrittenObjectList list{{"before", ""}};
    {
        kez::LoadScope outer(&list);
        {
            kez::LoadScope inner(&list);
            ObjectStore::LoadChange change;
            store.StoreLoadedObject("new", leaf(2), "NEW", "k", change);
            // Passes the store change on to the open scope, which can then undo it.
            // assignLoadedState needs no such second call: the old state of the object comes back
            // below without one.
            kez::detail::journalRegistration(store, change);
            kez::detail::assignLoadedState(original, *leaf(3, {3}));
            list.emplace_back("new", "NEW");
            inner.commit();
        }
        EXPECT_EQ(original->m_value, 3);
        EXPECT_EQ(store.StoreCount("new", "NEW"), 1);
    } // fails: not committed
    EXPECT_EQ(original->m_value, 1);
    EXPECT_EQ(original->m_values, std::vector<double>{1});
    EXPECT_EQ(store.get<Leaf>("kept", "CAT"), original);
    EXPECT_EQ(store.StoreCount("new", "NEW"), 0);
    EXPECT_EQ(store.CatalogueNames(), (std::vector<std::string>{"", "CAT"}));
    EXPECT_EQ(list, (kez::WrittenObjectList{{"before", ""}}));

    {
        kez::LoadScope outer(&list);
        {
            kez::LoadScope inner(&list);
            kez::detail::assignLoadedState(original, *leaf(4));
            inner.commit();
        }
        outer.commit();
    }
    {
        kez::LoadScope later(&list);
    } // a later failing scope has nothing of the committed load to undo
    EXPECT_EQ(original->m_value, 4);
    // Without an open scope a change is final at once.
    ObjectStore::LoadChange change;
    store.StoreLoadedObject("loose", leaf(), "", "k", change);
    // With no scope open there is nothing to keep the change, so the unrelated scope that fails
    // next can not take the entry out.
    kez::detail::journalRegistration(store, change);
    {
        kez::LoadScope unrelated;
    }
    EXPECT_EQ(store.StoreCount("loose", ""), 1);
}

TEST(ObjectStore, ConcurrentStoresAndLookupsStayConsistent) {
    ObjectStore store;
    constexpr int kThreads = 4, kPerThread = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string catalogue = t % 2 ? "ODD" : "";
            for (int i = 0; i < kPerThread; ++i) {
                const std::string handle = "t" + std::to_string(t) + "_" + std::to_string(i);
                const auto object = leaf(i);
                store.StoreObject(handle, object, catalogue);
                // All threads write this handle, so it may already name another thread's object.
                // The checks therefore use the thread's own handle, and FindHandle, which can
                // still find the object under that one.
                store.StoreObject("shared", object, catalogue);
                if (store.get<Leaf>(handle, catalogue) != object) ++failures;
                std::string c, h;
                if (!store.FindHandle(object, c, h)) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // 4 times 200 own handles, and shared once in each of the two catalogues, make 802 entries.
    EXPECT_EQ(store.EntryCount(), static_cast<std::size_t>(kThreads * kPerThread + 2));
    // The two counts add up to 800, one for each store; a lost update would make the sum smaller.
    EXPECT_EQ(store.StoreCount("shared", "") + store.StoreCount("shared", "ODD"), kThreads * kPerThread);
}

TEST(ClassRegistry, NamesComeFromRegistrationOnly) {
    EXPECT_EQ(kez::classNameText(typeid(Leaf)), "class kez_test::Leaf");
    EXPECT_TRUE(kez::registerPersistentClass<Leaf>("kez_test::Leaf")) << "the same pair again is harmless";
    // A class keeps its first name and a name its first class; an empty name is refused too.
    // Refused calls return false and leave the registered name as it was.
    EXPECT_FALSE(kez::registerPersistentClass<Leaf>("kez_test::Renamed"));
    EXPECT_FALSE(kez::registerPersistentClass<OtherLeaf>("kez_test::Leaf"));
    EXPECT_FALSE(kez::registerPersistentClass<kez_test::Unregistered>(""));
    EXPECT_EQ(kez::classNameText(typeid(Leaf)), "class kez_test::Leaf");
    EXPECT_FALSE(kez::isPersistentClassRegistered(typeid(kez_test::Unregistered)));
    const auto e = errorOf([] { kez::classNameText(kez_test::Unregistered()); });
    EXPECT_NE(e.message().find("no registered class name"), std::string::npos);
}

TEST(ClassRegistry, CopiesStateBetweenObjectsOfOneAssignableClass) {
    const auto target = leaf(1, {1}), source = leaf(2, {2, 3});
    kez::assignPersistentObject(*target, *source);
    EXPECT_EQ(target->m_value, 2);
    EXPECT_EQ(target->m_values, (std::vector<double>{2, 3}));
    EXPECT_TRUE(kez::isPersistentClassAssignable(typeid(Leaf)));
    EXPECT_FALSE(kez::isPersistentClassAssignable(typeid(Shape))) << "abstract";
    EXPECT_FALSE(kez::isPersistentClassAssignable(typeid(ObjectStore))) << "not copyable";
    EXPECT_FALSE(kez::isPersistentClassAssignable(typeid(kez_test::Unregistered)));
    OtherLeaf other;
    // A Leaf can not take the state of an OtherLeaf, and the refusal leaves the target untouched:
    // its value is still the 2 copied above.
    EXPECT_NE(errorOf([&] { kez::assignPersistentObject(*target, other); }).message().find("can not take the state"),
              std::string::npos);
    EXPECT_EQ(target->m_value, 2);
}

TEST(ClassRegistry, CreatesObjectsByClassName) {
    EXPECT_EQ(kez::createPersistentObject("kez_test::Circle")->GetTypeInfo(), typeid(Circle));
    EXPECT_EQ(kez::createPersistentObject("class kez_test::Circle")->GetTypeInfo(), typeid(Circle));
    EXPECT_NE(errorOf([] { kez::createPersistentObject("kez_test::Nothing"); }).message().find("Unknown class"),
              std::string::npos);
    EXPECT_NE(errorOf([] { kez::createPersistentObject("kez_test::Shape"); }).message().find("can not be created"),
              std::string::npos);
}

} // namespace

}  // namespace object_store_test
}  // namespace
