/*
 * Pins down what kez::ObjectInterface does for a class that overrides almost nothing, and how the
 * value holder kez::Any stores and copies. Two small subclasses serve as subjects, one relying on
 * the defaults and one supplying its own report. The static assertions make a change of the flat
 * map type fail at build time.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace object_interface_test {

namespace {

// Overrides nothing but GetTypeInfo, so the report, attach and persistence calls in the tests
// reach the inherited behaviour.
class Plain : public kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Plain); }
};

class Reported : public Plain {
public:
    kez::ReportTable Report() const override { return {{"1 - Dates", {kez::Any(1.5), kez::Any("x")}}}; }
};

TEST(ObjectInterface, DefaultReportsHaveOneEmptyColumn) {
    const Plain p;
    // The size is asserted before begin() is dereferenced, which would be undefined on an empty
    // report.
    const auto report = p.GetReport();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report.begin()->first, "Report Not Implemented");
    EXPECT_TRUE(report.begin()->second.empty());

    const auto sub = p.SubReport("anything");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub.begin()->first, "Sub Report Not Implemented");

    for (const auto& aux : {p.AuxReport1(), p.AuxReport2(), p.AuxReport3()}) {
        ASSERT_EQ(aux.size(), 1u);
        EXPECT_EQ(aux.begin()->first, "Report Not Implemented");
    }
}

// The call goes through a base reference, so GetReport must reach the overridden Report. The
// auxiliary views do not fall back on that override.
TEST(ObjectInterface, GetReportDispatchesToMostDerivedButAuxViewsKeepDefault) {
    const Reported r;
    const kez::ObjectInterface& base = r;
    const auto report = base.GetReport();
    ASSERT_EQ(report.count("1 - Dates"), 1u);
    EXPECT_EQ(report.at("1 - Dates").size(), 2u);
    EXPECT_EQ(base.AuxReport1().begin()->first, "Report Not Implemented");
}

TEST(ObjectInterface, AttachObjectRefusesAndKeepsUseCount) {
    Plain p;
    auto other = boost::make_shared<Plain>();
    // A refused object must not be retained: a stored copy of the pointer would raise the count by
    // one.
    const auto before = other.use_count();
    EXPECT_FALSE(p.AttachObject(other));
    EXPECT_EQ(other.use_count(), before);
}

// The persistence forms name the flat key map FlatKeyMap; FlatMap is the same type.
static_assert(std::is_same_v<kez::FlatKeyMap, std::map<std::string, std::vector<std::string>>>);
static_assert(std::is_same_v<kez::FlatKeyMap, kez::FlatMap>);

TEST(ObjectInterface, PersistenceDefaultsRefuseWithFixedText) {
    Plain p;
    kez::WrittenObjectList refs{{"h", "cat"}};
    kez::FlatMap map{{"gc:m_x", {"1"}}};
    // Takes any callable, so the four persistence calls share one check of the exact error text.
    const auto expectRefusal = [](auto&& call) {
        EXPECT_EQ(kez_test::bareText(call), "Function not implemented for this class");
    };
    expectRefusal([&] { (void)p.toMap(refs, "gc"); });
    expectRefusal([&] { p.fromMap(map, refs, "gc"); });
    expectRefusal([&] { (void)p.toPtree(refs); });
    expectRefusal([&] { p.fromPtree(boost::property_tree::ptree(), refs); });
    // The refused calls must leave the caller's map and reference list at their one entry each.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(refs.size(), 1u);
}

TEST(Any, HoldsEachValueTypeAndCopiesDeeply) {
    // The integer types are spelled out because the stored type is the one asked for later: get
    // returns a pointer, and it is null when another type is held, with no conversion from double
    // to int32_t.
    const kez::Any d(2.5), i(int32_t{-3}), u(uint64_t{7}), s(std::string("abc")), e;
    EXPECT_EQ(*d.get<double>(), 2.5);
    EXPECT_EQ(*i.get<int32_t>(), -3);
    EXPECT_EQ(*u.get<uint64_t>(), 7u);
    EXPECT_EQ(*s.get<std::string>(), "abc");
    EXPECT_EQ(d.get<int32_t>(), nullptr);
    EXPECT_TRUE(e.empty());

    kez::Any copy = s;
    // Assigning to the copy replaces only its own value; shared storage would change the text in s
    // as well.
    copy = kez::Any("changed");
    EXPECT_EQ(*s.get<std::string>(), "abc");
    EXPECT_EQ(*copy.get<std::string>(), "changed");
}

} // namespace

}  // namespace object_interface_test
}  // namespace
