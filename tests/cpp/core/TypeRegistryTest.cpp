#include "kez/core/TypeRegistry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Small stand-ins for the handed-out classes: polymorphic, derived, non-polymorphic, reached through
// a virtual base, and a base that is not the first subobject.
namespace regtest {
struct Curve {
    virtual ~Curve() = default;
    double level = 0.0;
};
struct DerivedCurve : Curve {};
struct Spread {
    virtual ~Spread() = default;
};
struct Plain {
    int points = 0;
};
struct SurfaceBase {
    virtual ~SurfaceBase() = default;
};
struct Surface : virtual SurfaceBase {
    int strikes = 0;
};
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};
struct MultiCurve : Tagged, Curve {};
struct Unnamed {
    virtual ~Unnamed() = default;
};
} // namespace regtest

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

TypeRegistry& registry() { return TypeRegistry::instance(); }

template <class E, class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

const std::string kWhere = "MYieldCurve2::MYieldCurve2 (yieldCurve2)";
const std::string kHint = ". Use MCalendar.getHandler(); do not pass JSON {\"handler\":{}} or raw addresses.";

TEST(TypeRegistry, IsOneInstance) {
    TypeRegistry* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &TypeRegistry::instance(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &registry());
}

TEST(TypeRegistry, RecordsTheTypeNamedAtRegistrationAndOverwrites) {
    DerivedCurve derived;
    const Curve* asBase = &derived;
    registry().registerObject<Curve>(asBase);
    ASSERT_NE(registry().lookup(asBase), nullptr);
    EXPECT_EQ(*registry().lookup(asBase), typeid(Curve)); // not the object's own DerivedCurve
    EXPECT_TRUE(registry().isRegisteredAs<Curve>(asBase));
    EXPECT_FALSE(registry().isRegisteredAs<DerivedCurve>(asBase));

    // One address recorded first as one type and then as another keeps the second.
    registry().registerObject<Spread>(reinterpret_cast<const Spread*>(asBase));
    EXPECT_EQ(*registry().lookup(asBase), typeid(Spread));
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(asBase, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere + ": expected class regtest::Curve, registered as class regtest::Spread");

    registry().unregisterObject(asBase);
    EXPECT_EQ(registry().lookup(asBase), nullptr);
    EXPECT_NO_THROW(registry().unregisterObject(asBase)); // twice
    int neverRegistered = 0;
    const std::size_t before = registry().size();
    EXPECT_NO_THROW(registry().unregisterObject(&neverRegistered));
    EXPECT_EQ(registry().size(), before);
}

TEST(TypeRegistry, RegistrationTokenRemovesTheEntryWhenItGoes) {
    auto curve = std::make_unique<Curve>();
    {
        TypeRegistry::Registration outer;
        {
            TypeRegistry::Registration token = registry().track<Curve>(curve.get());
            EXPECT_TRUE(registry().isRegisteredAs<Curve>(curve.get()));
            outer = std::move(token);
        }
        EXPECT_TRUE(registry().isRegisteredAs<Curve>(curve.get())) << "a moved-from token must not unregister";
    }
    EXPECT_EQ(registry().lookup(curve.get()), nullptr);
    EXPECT_EQ(kez::handOut<Curve>(curve.get()), reinterpret_cast<std::uintptr_t>(curve.get()));
    EXPECT_TRUE(registry().isRegisteredAs<Curve>(curve.get()));
    registry().unregisterObject(curve.get());
}

TEST(CheckedCastRegistry, AcceptsExactlyTheRegisteredType) {
    Curve curve;
    DerivedCurve derived;
    auto a = registry().track<Curve>(&curve);
    auto b = registry().track<DerivedCurve>(&derived);
    EXPECT_EQ(checkedCast<Curve>(&curve, TypeSource::Registry, NullHandle::Reject, kWhere), &curve);
    EXPECT_EQ(checkedCast<Curve>(reinterpret_cast<std::uintptr_t>(&curve), TypeSource::Registry, NullHandle::Reject,
                                 kWhere),
              &curve);
    // A registered derived class does not match its base, nor the reverse.
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(&derived, TypeSource::Registry, NullHandle::Reject, kWhere, "YieldCurve");
              }),
              "Type mismatch in " + kWhere + ": expected YieldCurve, registered as class regtest::DerivedCurve");
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<DerivedCurve>(&curve, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere + ": expected class regtest::DerivedCurve, registered as class regtest::Curve");
}

TEST(CheckedCastRegistry, RefusesNullForeignAndStaleHandles) {
    // A registered null address never makes a null handle acceptable.
    registry().registerObject<Curve>(nullptr);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::Registry, NullHandle::Reject, kWhere, "YieldCurve2");
              }),
              "Null pointer passed to " + kWhere + " (expected type: YieldCurve2)");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Null pointer passed to " + kWhere);
    registry().unregisterObject(nullptr);

    const std::uintptr_t foreign = 0x1234560;
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(foreign, TypeSource::Registry, NullHandle::Reject, kWhere, "Calendar");
              }),
              "Invalid handler in " + kWhere + ": pointer not registered in TypeRegistry (expected Calendar)" + kHint);

    auto stale = std::make_unique<Curve>();
    const void* address = stale.get();
    {
        auto token = registry().track<Curve>(stale.get());
    }
    stale.reset();
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(address, TypeSource::Registry, NullHandle::Reject, kWhere);
              }),
              "Invalid handler in " + kWhere +
                  ": pointer not registered in TypeRegistry (expected class regtest::Curve)" + kHint);
}

TEST(CheckedCastDynamic, NullHandlesFollowThePolicy) {
    EXPECT_EQ(checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::PassThrough, kWhere, "YieldCurve"),
              nullptr);
    EXPECT_EQ(checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::PassThrough, ""), nullptr);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] {
                  checkedCast<Curve>(nullptr, TypeSource::DynamicType, NullHandle::Reject, kWhere, "YieldCurve");
              }),
              "Null pointer passed to " + kWhere + " (expected type: YieldCurve)");
}

TEST(CheckedCastDynamic, ReadsTheObjectsOwnType) {
    DerivedCurve derived;
    auto token = registry().track<Curve>(&derived); // handed out as its base, as curve wrappers do
    EXPECT_EQ(checkedCast<DerivedCurve>(static_cast<Curve*>(&derived), TypeSource::DynamicType, NullHandle::Reject,
                                        kWhere),
              &derived);
    // A class derived from the target is refused; the message ends with its readable name.
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(static_cast<Curve*>(&derived), TypeSource::DynamicType, NullHandle::PassThrough,
                                     kWhere);
              }),
              "Type mismatch in " + kWhere + ": Expected class regtest::Curve, but got class regtest::DerivedCurve");

    // The handle is the address of a base that is not the first subobject: the result is the whole object.
    MultiCurve multi;
    const Curve* curvePart = &multi;
    ASSERT_NE(static_cast<const void*>(curvePart), static_cast<const void*>(&multi));
    auto multiToken = registry().track<Curve>(curvePart);
    MultiCurve* whole = checkedCast<MultiCurve>(curvePart, TypeSource::DynamicType, NullHandle::Reject, kWhere);
    ASSERT_EQ(whole, &multi);
    EXPECT_EQ(whole->tag, 7);
}

TEST(CheckedCastDynamic, NamesOfTypesComeFromTheirDeclaredLiteral) {
    Surface surface;
    Unnamed unnamed;
    auto a = registry().track<Surface>(&surface);
    EXPECT_EQ(checkedCast<Surface>(&surface, TypeSource::DynamicType, NullHandle::Reject, kWhere), &surface);
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(&surface, TypeSource::DynamicType, NullHandle::Reject, kWhere);
              }),
              "Type mismatch in " + kWhere + ": Expected class regtest::Curve, but got struct regtest::Surface");
    // Without a literal of its own a type is shown by its demangled name.
    EXPECT_EQ(kez::readableTypeName(typeid(unnamed)), "class regtest::Unnamed");
}

TEST(CheckedCastDynamic, NonPolymorphicTypesAreConfirmedByTheirRecord) {
    Plain plain;
    auto token = registry().track<Plain>(&plain);
    EXPECT_EQ(checkedCast<Plain>(&plain, TypeSource::DynamicType, NullHandle::Reject, kWhere), &plain);
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(&plain, TypeSource::DynamicType, NullHandle::Reject, kWhere, "YieldCurve2");
              }),
              "Type mismatch in " + kWhere + ": Expected YieldCurve2, but got struct regtest::Plain");
}

TEST(CheckedCastDynamic, UnknownAddressesAreReportedNotRead) {
    auto stale = std::make_unique<Curve>();
    const void* address = stale.get();
    {
        auto token = registry().track<Curve>(stale.get());
    }
    stale.reset();
    const std::string unknown = "Type check failed in " + kWhere +
                                ": Cannot determine object type (expected: unknown type). pointer not registered in "
                                "TypeRegistry";
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(address, TypeSource::DynamicType, NullHandle::PassThrough, kWhere);
              }),
              unknown);
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  checkedCast<Curve>(std::uintptr_t{0x10}, TypeSource::DynamicType, NullHandle::Reject, kWhere,
                                     "YieldCurve");
              }),
              "Type check failed in " + kWhere +
                  ": Cannot determine object type (expected: YieldCurve). pointer not registered in TypeRegistry");
}

TEST(TypeRegistry, ConcurrentRegistrationsLookupsAndCasts) {
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    const std::size_t before = registry().size();
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&failures, t] {
            std::vector<std::unique_ptr<Curve>> curves;
            for (int i = 0; i < 16; ++i) curves.push_back(t % 2 ? std::make_unique<DerivedCurve>() : std::make_unique<Curve>());
            for (int r = 0; r < rounds; ++r) {
                Curve* c = curves[r % curves.size()].get();
                auto token = registry().track<Curve>(c);
                if (checkedCast<Curve>(c, TypeSource::Registry, NullHandle::Reject, "w") != c) ++failures;
                try {
                    Curve* d = checkedCast<Curve>(c, TypeSource::DynamicType, NullHandle::Reject, "w");
                    if (t % 2 == 1 || d != c) ++failures;
                } catch (const std::runtime_error&) {
                    if (t % 2 == 0) ++failures;
                }
                if (!registry().isRegisteredAs<Curve>(c)) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(registry().size(), before);
}

} // namespace
