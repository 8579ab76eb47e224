/*
 * Checks the registry that hands out opaque handles for object addresses, and checkedCast, which
 * turns a handle back into a typed pointer or throws. A cast first resolves the handle to a live
 * record; it then compares the target with the type recorded at registration, or with the type the
 * object itself reports. All tests share one process-wide registry, so each removes what it
 * registers, by a token's destructor or by an explicit call. Most expectations compare whole
 * messages, so their wording is part of what is tested.
 */
#include "kez/core/TypeRegistry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Expect.hpp"

// Small stand-ins for the handed-out classes: polymorphic, derived, non-polymorphic, reached through
// a virtual base, and a base that is not the first subobject.
namespace regtest {
struct Curve {
    virtual ~Curve() = default;
    // Lets a test tell two curves apart that lived at the same address.
    double level = 0.0;
};
struct DerivedCurve : Curve {};
struct Spread {
    virtual ~Spread() = default;
};
// Without a virtual function, typeid on a reference to it gives just the static type, so the
// object cannot report a type of its own.
struct Plain {
    int points = 0;
};
struct SurfaceBase {
    virtual ~SurfaceBase() = default;
};
// A static_cast cannot go from a virtual base down to the derived class, so this covers a layout
// where that route is closed.
struct Surface : virtual SurfaceBase {
    int strikes = 0;
};
struct Tagged {
    virtual ~Tagged() = default;
    // Read back through a recovered MultiCurve pointer; a pointer left at the Curve part would not
    // find 7 here.
    int tag = 7;
};
// Tagged comes first so that the Curve part lies at an offset: a Curve pointer to the object then
// differs from the address of the whole. Swapping the bases would defeat the test that relies on
// this.
struct MultiCurve : Tagged, Curve {};
// Deliberately has no KEZ_TYPE_NAME line below, so its readable name has to come from the type
// itself.
struct Unnamed {
    virtual ~Unnamed() = default;
};
} // namespace regtest

// Messages show these literals and not the C++ declaration: Curve is declared as a struct but
// appears as "class regtest::Curve". The expected texts below depend on them.
KEZ_TYPE_NAME(regtest::Curve, "class regtest::Curve")
KEZ_TYPE_NAME(regtest::DerivedCurve, "class regtest::DerivedCurve")
KEZ_TYPE_NAME(regtest::Spread, "class regtest::Spread")
KEZ_TYPE_NAME(regtest::Plain, "struct regtest::Plain")
KEZ_TYPE_NAME(regtest::Surface, "struct regtest::Surface")
KEZ_TYPE_NAME(regtest::MultiCurve, "class regtest::MultiCurve")

namespace {

using namespace regtest;
using kez::checkedCast;
using kez::NullHandle;
using kez::TypeRegistry;
using kez::TypeSource;

// The same object in every test. An entry left behind for a local variable could be met again by a
// later test whose variable lands on that address.
TypeRegistry& registry() { return TypeRegistry::instance(); }

// Checked casts put this text into their messages unchanged, as the place where the handle was
// passed.
const std::string kWhere = "MYieldCurve2::MYieldCurve2 (yieldCurve2)";
// What a refusal tells a caller to pass instead: the Python class that holds a handle of the type.
std::string hintFor(const std::string& name) {
    // Applies when the cast was given an expected name, such as YieldCurve, which yields
    // MYieldCurve.getHandler(). Without such a name the hint is worded differently, as the stale
    // handle test further down spells out.
    return ". Pass M" + name + ".getHandler() (or the M" + name +
           " object itself where the form takes one); a handle of another class, a JSON text or a raw address is no " +
           name;
}

TEST(TypeRegistry, IsOneInstance) {
    TypeRegistry* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes a slot of its own, and the slots are read after the joins, so the test
    // itself has no data race.
    for (auto& s : seen) threads.emplace_back([&s] { s = &TypeRegistry::instance(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &registry());
}

// The template argument decides the recorded type, not the object. A second registration of the
// address replaces the type but keeps the handle, so a handle already given out changes its
// meaning with it.
TEST(TypeRegistry, RecordsTheTypeNamedAtRegistrationAndOverwrites) {
    DerivedCurve derived;
    const Curve* asBase = &derived;
    const auto handle = registry().registerObject<Curve>(asBase);
    // A fatal check, because the next line dereferences the result.
    ASSERT_NE(registry().lookup(asBase), nullptr);
    EXPECT_EQ(*registry().lookup(asBase), typeid(Curve)); // not the object's own DerivedCurve
    EXPECT_TRUE(registry().isRegisteredAs<Curve>(asBase));
    EXPECT_FALSE(registry().isRegisteredAs<DerivedCurve>(asBase));

    // One address recorded first as one type and then as another keeps the second, under one handle.
    EXPECT_EQ(registry().registerObject<Spread>(reinterpret_cast<const Spread*>(asBase)), handle);
    EXPECT_EQ(*registry().lookup(asBase), typeid(Spread));
    // The cast to the first type now fails although the object is still a Curve: with
    // TypeSource::Registry the record alone counts.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<Curve>(handle, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere + ": expected class regtest::Curve, registered as class regtest::Spread");

    registry().unregisterObject(asBase);
    EXPECT_EQ(registry().lookup(asBase), nullptr);
    EXPECT_NO_THROW(registry().unregisterObject(asBase)); // twice
    int neverRegistered = 0;
    // An unknown address must neither throw nor disturb other entries, hence the comparison of
    // sizes.
    const std::size_t before = registry().size();
    EXPECT_NO_THROW(registry().unregisterObject(&neverRegistered));
    EXPECT_EQ(registry().size(), before);
}

TEST(TypeRegistry, RegistrationTokenRemovesTheEntryWhenItGoes) {
    auto curve = std::make_unique<Curve>();
    {
        // Declared in the wider scope so that it outlives the token it takes over.
        TypeRegistry::Registration outer;
        {
            TypeRegistry::Registration token = registry().track<Curve>(curve.get());
            EXPECT_TRUE(registry().isRegisteredAs<Curve>(curve.get()));
            EXPECT_EQ(token.handle(), registry().handleOf(curve.get()));
            // Ownership of the entry moves to outer; the inner token's destructor, run at the
            // closing brace, must then do nothing.
            outer = std::move(token);
        }
        EXPECT_TRUE(registry().isRegisteredAs<Curve>(curve.get())) << "a moved-from token must not unregister";
    }
    // outer has gone and taken the entry with it. For an address without an entry, lookup gives
    // null and handleOf gives 0.
    EXPECT_EQ(registry().lookup(curve.get()), nullptr);
    EXPECT_EQ(registry().handleOf(curve.get()), 0u);
    // handOut returns a bare handle without a token, so the entry stays until the explicit
    // unregisterObject at the end.
    const std::uintptr_t handle = kez::handOut<Curve>(curve.get());
    EXPECT_EQ(checkedCast<Curve>(handle, TypeSource::Registry, NullHandle::Reject, kWhere), curve.get());
    EXPECT_EQ(kez::handOut<Curve>(curve.get()), handle) << "handing an object out twice gives one handle";
    registry().unregisterObject(curve.get());
}

// The fault handles guard against: an address is reused as soon as its object is freed, and a
// handle of the freed object must not lead to the next object there.
TEST(TypeRegistry, HandlesOfAnEarlierObjectNeverReachALaterOneAtTheSameAddress) {
    // Placement new into one buffer makes the address reuse certain; with the heap it would depend
    // on the allocator.
    alignas(Curve) unsigned char storage[sizeof(Curve)];
    auto* first = new (storage) Curve;
    first->level = 1.0;
    const auto stale = registry().registerObject<Curve>(first);
    registry().unregisterObject(first);
    first->~Curve();

    auto* second = new (storage) Curve;
    second->level = 2.0;
    const auto fresh = registry().registerObject<Curve>(second);
    // Confirms the premise: without equal addresses the checks below would prove nothing.
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(checkedCast<Curve>(fresh, TypeSource::Registry, NullHandle::Reject, kWhere)->level, 2.0);
    // Both sources must refuse the stale handle. If it were resolved by address alone, either
    // would accept it, since the new object is also a Curve registered as Curve.
    for (TypeSource source : {TypeSource::Registry, TypeSource::DynamicType}) {
        const std::string message = kez_test::thrownAs<std::runtime_error>([&] {
            checkedCast<Curve>(stale, source, NullHandle::Reject, kWhere, "YieldCurve");
        });
        EXPECT_NE(message.find("pointer not registered in TypeRegistry"), std::string::npos) << message;
    }
    // Registering the second object at the address also makes the registry forget which address
    // the stale handle stood for.
    EXPECT_EQ(registry().issuedAddress(stale), nullptr);
    EXPECT_EQ(registry().issuedAddress(fresh), storage);
    // The entry goes before the object does, so no live handle leads to a destroyed curve.
    registry().unregisterObject(second);
    second->~Curve();
}

TEST(TypeRegistry, HandlesAreNeverAddresses) {
    Curve curve;
    auto token = registry().track<Curve>(&curve);
    EXPECT_NE(token.handle(), reinterpret_cast<std::uintptr_t>(&curve));
    // Each handle tested here carries the mark bit, so it is also never 0, the value handleOf
    // returns for unknown addresses.
    EXPECT_NE(token.handle() & TypeRegistry::kTokenMark, 0u);
    // The object's own address is no handle.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>(
                  [&] { checkedCast<Curve>(&curve, TypeSource::Registry, NullHandle::Reject, kWhere, "YieldCurve"); }),
              "Invalid handler in " + kWhere + ": pointer not registered in TypeRegistry (expected YieldCurve)" +
                  hintFor("YieldCurve"));
}

// The owner registry outlives registrations: a stale handle still names its address until another
// object is registered there, and only a bounded number of stale handles is remembered.
TEST(TypeRegistry, IssuedAddressOfStaleHandlesIsBounded) {
    Curve curve;
    const auto handle = registry().registerObject<Curve>(&curve);
    registry().unregisterObject(&curve);
    EXPECT_EQ(registry().issuedAddress(handle), &curve);
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    // resolve accepts live handles alone, while issuedAddress above still answers for one whose
    // object has been unregistered.
    EXPECT_FALSE(registry().resolve(handle, address, entry));

    // All 5000 curves exist at once and the vector does not grow, so their addresses are distinct
    // and differ from that of curve. The old handle is therefore forgotten because of the number
    // of later ones, not because its address was registered again.
    std::vector<Curve> others(5000);
    for (auto& other : others) {
        registry().registerObject<Curve>(&other);
        registry().unregisterObject(&other);
    }
    EXPECT_EQ(registry().issuedAddress(handle), nullptr);
    // The registration inside the expectation is a real one and needs the unregisterObject below.
    EXPECT_NE(registry().issuedAddress(registry().registerObject<Curve>(&curve)), nullptr);
    registry().unregisterObject(&curve);
}

TEST(CheckedCastRegistry, AcceptsExactlyTheRegisteredType) {
    Curve curve;
    DerivedCurve derived;
    auto a = registry().track<Curve>(&curve);
    auto b = registry().track<DerivedCurve>(&derived);
    EXPECT_EQ(checkedCast<Curve>(a.handle(), TypeSource::Registry, NullHandle::Reject, kWhere), &curve);
    // The pointer overload takes the pointer's bits as a handle and does not treat them as the
    // object's address.
    EXPECT_EQ(checkedCast<Curve>(reinterpret_cast<const void*>(a.handle()), TypeSource::Registry, NullHandle::Reject,
                                 kWhere),
              &curve);
    // A registered derived class does not match its base, nor the reverse.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<Curve>(b.handle(), TypeSource::Registry, NullHandle::Reject, kWhere, "YieldCurve");
              }),
              "Type mismatch in " + kWhere + ": expected YieldCurve, registered as class regtest::DerivedCurve");
    // The opposite direction: a base is not accepted as its derived class. With no expected name
    // given, the message falls back to the declared literal.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<DerivedCurve>(a.handle(), TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere +
                  ": expected class regtest::DerivedCurve, registered as class regtest::Curve");
}

TEST(CheckedCastRegistry, RefusesNullForeignAndStaleHandles) {
    // A registered null address never makes a null handle acceptable, nor its own handle a null pointer.
    const auto nullHandle = registry().registerObject<Curve>(nullptr);
    // PassThrough concerns a null handle. This handle is not null, only the address behind it is,
    // so the cast throws instead of returning null.
    EXPECT_THROW(checkedCast<Curve>(nullHandle, TypeSource::Registry, NullHandle::PassThrough, kWhere),
                 std::runtime_error);
    // Null handles raise std::invalid_argument, while unknown handles and wrong types raise
    // std::runtime_error; callers can tell the two apart by type.
    EXPECT_EQ(kez_test::thrownAs<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::Registry, NullHandle::Reject, kWhere, "YieldCurve2");
              }),
              "Null pointer passed to " + kWhere + " (expected type: YieldCurve2)");
    EXPECT_EQ(kez_test::thrownAs<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Null pointer passed to " + kWhere);
    // The null address has an entry like any other and would otherwise stay in the shared
    // registry.
    registry().unregisterObject(nullptr);

    const std::uintptr_t foreign = 0x1234560;
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>(
                  [&] { checkedCast<Curve>(foreign, TypeSource::Registry, NullHandle::Reject, kWhere, "Calendar"); }),
              "Invalid handler in " + kWhere + ": pointer not registered in TypeRegistry (expected Calendar)" +
                  hintFor("Calendar"));

    auto stale = std::make_unique<Curve>();
    std::uintptr_t handle = 0;
    {
        auto token = registry().track<Curve>(stale.get());
        handle = token.handle();
    }
    // The token has already unregistered the curve when it is freed here; the handle that is left
    // is just a number.
    stale.reset();
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>(
                  [&] { checkedCast<Curve>(handle, TypeSource::Registry, NullHandle::Reject, kWhere); }),
              "Invalid handler in " + kWhere +
                  ": pointer not registered in TypeRegistry (expected class regtest::Curve)" +
                  ". Pass that class's getHandler() (or its object where the form takes one); a handle of another "
                  "class, a JSON text or a raw address is no class regtest::Curve");
}

TEST(CheckedCastDynamic, NullHandlesFollowThePolicy) {
    EXPECT_EQ(checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::PassThrough, kWhere, "YieldCurve"),
              nullptr);
    // An empty place text is no obstacle, as passing null through builds no message.
    EXPECT_EQ(checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::PassThrough, ""), nullptr);
    EXPECT_EQ(kez_test::thrownAs<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::Reject, kWhere, "YieldCurve");
              }),
              "Null pointer passed to " + kWhere + " (expected type: YieldCurve)");
}

TEST(CheckedCastDynamic, ReadsTheObjectsOwnType) {
    DerivedCurve derived;
    auto token = registry().track<Curve>(&derived); // handed out as its base, as curve wrappers do
    // The record says Curve, yet the cast to DerivedCurve succeeds, because DynamicType asks the
    // object. With TypeSource::Registry the same handle would be refused for this target.
    EXPECT_EQ(checkedCast<DerivedCurve>(token.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere),
              &derived);
    // A class derived from the target is refused; the message ends with its readable name.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  // The match is exact here too, and PassThrough does not soften it: the policy
                  // matters for null handles alone.
                  checkedCast<Curve>(token.handle(), TypeSource::DynamicType, NullHandle::PassThrough, kWhere);
              }),
              "Type mismatch in " + kWhere + ": Expected class regtest::Curve, but got class regtest::DerivedCurve");

    // The handle is that of a base that is not the first subobject: the result is the whole object.
    MultiCurve multi;
    // The implicit conversion moves the pointer to the Curve part, so the registered address is
    // not that of the whole object.
    const Curve* curvePart = &multi;
    ASSERT_NE(static_cast<const void*>(curvePart), static_cast<const void*>(&multi));
    auto multiToken = registry().track<Curve>(curvePart);
    MultiCurve* whole =
        checkedCast<MultiCurve>(multiToken.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere);
    // Fatal, since reading tag through a wrongly adjusted pointer would be undefined behaviour.
    ASSERT_EQ(whole, &multi);
    EXPECT_EQ(whole->tag, 7);
}

TEST(CheckedCastDynamic, NamesOfTypesComeFromTheirDeclaredLiteral) {
    Surface surface;
    Unnamed unnamed;
    auto a = registry().track<Surface>(&surface);
    EXPECT_EQ(checkedCast<Surface>(a.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere), &surface);
    // Surface is unrelated to Curve. The text differs from that of the registry check: "Expected
    // ..., but got ..." here, "expected ..., registered as ..." there.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<Curve>(a.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere + ": Expected class regtest::Curve, but got struct regtest::Surface");
    // Without a literal of its own a type is shown by its demangled name.
    EXPECT_EQ(kez::readableTypeName(typeid(unnamed)), "class regtest::Unnamed");
}

// The object cannot report its type, so even with DynamicType the type named at registration
// decides, both for the match and for the name in the message.
TEST(CheckedCastDynamic, NonPolymorphicTypesAreConfirmedByTheirRecord) {
    Plain plain;
    auto token = registry().track<Plain>(&plain);
    EXPECT_EQ(checkedCast<Plain>(token.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere), &plain);
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<Curve>(token.handle(), TypeSource::DynamicType, NullHandle::Reject, kWhere,
                                     "YieldCurve2");
              }),
              "Type mismatch in " + kWhere + ": Expected YieldCurve2, but got struct regtest::Plain");
}

TEST(CheckedCastDynamic, UnknownHandlesAreReportedNotRead) {
    auto stale = std::make_unique<Curve>();
    std::uintptr_t handle = 0;
    {
        auto token = registry().track<Curve>(stale.get());
        handle = token.handle();
    }
    stale.reset();
    // Without an expected name this message says "unknown type" and does not fall back to the
    // literal of the target, unlike the registry check.
    const std::string unknown = "Type check failed in " + kWhere +
                                ": Cannot determine object type (expected: unknown type). pointer not registered in "
                                "TypeRegistry";
    // The curve is already freed, so the refusal has to come from the registry's records; asking
    // the object for its type would read released memory.
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  checkedCast<Curve>(handle, TypeSource::DynamicType, NullHandle::PassThrough, kWhere);
              }),
              unknown);
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([&] {
                  // A small number that was never issued as a handle. Taken for an address and
                  // read, it would normally crash the test.
                  checkedCast<Curve>(std::uintptr_t{0x10}, TypeSource::DynamicType, NullHandle::Reject, kWhere,
                                     "YieldCurve");
              }),
              "Type check failed in " + kWhere +
                  ": Cannot determine object type (expected: YieldCurve). pointer not registered in TypeRegistry");
}

// Eight threads register, cast and unregister their own curves in the shared registry. No two
// threads share an object, so each can predict its results exactly whatever the others do.
TEST(TypeRegistry, ConcurrentRegistrationsLookupsAndCasts) {
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    const std::size_t before = registry().size();
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; failures is shared by
        // reference and outlives the threads, which are joined below.
        workers.emplace_back([&failures, t] {
            std::vector<std::unique_ptr<Curve>> curves;
            // Odd threads hold DerivedCurve objects and even ones plain Curve objects, all
            // registered as Curve. This decides below whether the dynamic cast must throw.
            for (int i = 0; i < 16; ++i) curves.push_back(t % 2 ? std::make_unique<DerivedCurve>() : std::make_unique<Curve>());
            // Starting at 0 lets the first comparison pass, since a handle has its mark bit set.
            std::vector<std::uintptr_t> last(curves.size(), 0);
            for (int r = 0; r < rounds; ++r) {
                // 2000 rounds over 16 curves register each curve 125 times; curve 0, for example,
                // comes up in rounds 0, 16, 32 and so on.
                const std::size_t i = static_cast<std::size_t>(r) % curves.size();
                Curve* c = curves[i].get();
                // The token dies at the end of the round, so the curve is unregistered before its
                // next turn and must then get a different handle.
                auto token = registry().track<Curve>(c);
                const std::uintptr_t h = token.handle();
                if (h == last[i]) ++failures; // registered again after an unregistration: a new handle
                last[i] = h;
                if (checkedCast<Curve>(h, TypeSource::Registry, NullHandle::Reject, "w") != c) ++failures;
                try {
                    Curve* d = checkedCast<Curve>(h, TypeSource::DynamicType, NullHandle::Reject, "w");
                    // Reaching this line is itself a failure in an odd thread, whose DerivedCurve
                    // should have been refused as Curve.
                    if (t % 2 == 1 || d != c) ++failures;
                } catch (const std::runtime_error&) {
                    // The mirror case: a throw is right for odd threads and a failure for even
                    // ones.
                    if (t % 2 == 0) ++failures;
                }
                if (!registry().isRegisteredAs<Curve>(c)) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    // Every token has gone by now, so the registry must be back at its earlier size; a lost or
    // leftover entry would show here.
    EXPECT_EQ(registry().size(), before);
}

} // namespace
