/*
 * Writes interpolations, matrices and vectors to property trees and reads them back, checking both
 * the layout of the tree and the restored object. The layout tests fix child names, their order
 * and the number text, because stored documents depend on them. Other tests damage a tree between
 * toPtree and fromPtree and check that reading refuses it and leaves the target as it was. The
 * last test covers the class names under which a reader creates these objects.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "kez/math/GMatrix.hpp"
#include "kez/math/GVector.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace math_persistence_test {

namespace {

using boost::property_tree::ptree;
using Interp = kez::Interpolation<double, double, double>;

// Lists the direct children only, in stored order. A property tree keeps insertion order, so
// comparing the list also catches reordered members.
std::vector<std::string> childKeys(const ptree& tree) {
    std::vector<std::string> keys;
    for (const auto& child : tree) keys.push_back(child.first);
    return keys;
}

TEST(InterpolationTree, LayoutAndRoundTrip) {
    kez::WrittenObjectList scratch;
    Interp interp({0.5, 1.0, 2.0}, {0.99, 0.97, 0.1}, kez::INTERP_LOGLINEAR, kez::EXTRAP_LINEAR);
    // 0.1 has no exact binary form, so it shows whether enough digits are written: 17 significant
    // digits bring any double back unchanged.
    interp.m_shortRate = 0.1;
    interp.m_rightDer = -2.0;
    interp.m_interpolationMethods[1.5] = kez::INTERP_CUBIC;
    interp.Z = {{1, 2}, {3, 4}, {5, 6}};
    // Set so that its absence from the keys and from the restored object proves something; an
    // empty vector would pass either way.
    interp.m_derivatives = {9.0};
    const ptree tree = interp.toPtree(scratch);
    EXPECT_EQ(childKeys(tree), (std::vector<std::string>{"m_shortRate", "m_leftDer", "m_rightDer", "m_X", "m_Y", "m_Z",
                                                          "m_method", "m_extrapolation", "m_interpolationMethods"}));
    EXPECT_EQ(tree.get<std::string>("m_shortRate"), "0.10000000000000001");
    EXPECT_EQ(tree.get<std::string>("m_method"), "loglinear");
    EXPECT_EQ(tree.get<std::string>("m_extrapolation"), "linear");
    // The range start is one child name, its point no path separator.
    EXPECT_EQ(tree.get_child("m_interpolationMethods").front().first, "1.5");
    EXPECT_EQ(tree.get_child("m_interpolationMethods").front().second.data(), "cubic");

    Interp back;
    back.fromPtree(tree, scratch);
    EXPECT_EQ(back.X, interp.X);
    EXPECT_EQ(back.Y, interp.Y);
    EXPECT_EQ(back.Z, interp.Z);
    EXPECT_EQ(back.m_shortRate, 0.1);
    EXPECT_EQ(back.m_rightDer, -2.0);
    EXPECT_EQ(back.m_method, kez::INTERP_LOGLINEAR);
    EXPECT_EQ(back.m_extrapolation, kez::EXTRAP_LINEAR);
    EXPECT_EQ(back.m_interpolationMethods.at(1.5), kez::INTERP_CUBIC);
    EXPECT_TRUE(back.m_derivatives.empty()); // not part of the form
}

TEST(InterpolationTree, EmptyNodesLeaveMethodsAlone) {
    kez::WrittenObjectList scratch;
    const ptree tree = Interp().toPtree(scratch);
    // A default object writes no m_method, m_extrapolation or m_interpolationMethods node, while
    // its empty m_X is still written.
    EXPECT_EQ(childKeys(tree), (std::vector<std::string>{"m_shortRate", "m_leftDer", "m_rightDer", "m_X", "m_Y", "m_Z"}));
    Interp target({1, 2}, {1, 2}, kez::INTERP_FLAT, kez::EXTRAP_NONE);
    target.m_interpolationMethods[3.0] = kez::INTERP_CUBIC;
    target.fromPtree(tree, scratch);
    // The two kinds of emptiness differ on reading: a node present but empty clears the target's
    // values, whereas a missing method node keeps what the target had.
    EXPECT_TRUE(target.X.empty());
    EXPECT_EQ(target.m_method, kez::INTERP_FLAT);
    EXPECT_EQ(target.m_extrapolation, kez::EXTRAP_NONE);
    EXPECT_EQ(target.m_interpolationMethods.size(), 1u);
}

TEST(InterpolationTree, RangeEntriesMergeIntoTheExistingMap) {
    kez::WrittenObjectList scratch;
    Interp source({1, 2}, {1, 2}, kez::INTERP_LINEAR, kez::EXTRAP_FLAT);
    source.m_interpolationMethods[1.0] = kez::INTERP_FLAT;
    Interp target;
    target.m_interpolationMethods[1.0] = kez::INTERP_CUBIC;
    target.m_interpolationMethods[5.0] = kez::INTERP_LAGRANGE;
    // Entries are merged by key: 1.0 is in both maps and takes the value read, 5.0 is only in the
    // target and survives.
    target.fromPtree(source.toPtree(scratch), scratch);
    EXPECT_EQ(target.m_interpolationMethods.at(1.0), kez::INTERP_FLAT);
    EXPECT_EQ(target.m_interpolationMethods.at(5.0), kez::INTERP_LAGRANGE);
}

TEST(InterpolationTree, FaultyDocumentsLeaveTheObjectWhole) {
    kez::WrittenObjectList scratch;
    Interp source({1, 2}, {1, 2}, kez::INTERP_LINEAR, kez::EXTRAP_FLAT);
    ptree badMethod = source.toPtree(scratch);
    // A name that matches no method. The error is thrown as a std::string, not as a class derived
    // from std::exception, so it has to be caught by that type.
    badMethod.put("m_method", "spline");
    Interp target({7, 8}, {7, 8}, kez::INTERP_FLAT, kez::EXTRAP_FLAT);
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { target.fromPtree(badMethod, scratch); }),
              "Interpolation method is an invalid enumeration: spline");
    // m_X precedes m_method in the tree, so the reader must not store the abscissae before the
    // method name has been accepted.
    EXPECT_EQ(target.X, (std::vector<double>{7, 8}));
    ptree missing = source.toPtree(scratch);
    // Unlike the method nodes, m_leftDer is required, and its absence surfaces as the property
    // tree's own path error.
    missing.erase("m_leftDer");
    EXPECT_THROW(target.fromPtree(missing, scratch), boost::property_tree::ptree_bad_path);
}

TEST(InterpolationTree, WholeNumberAbscissae) {
    kez::WrittenObjectList scratch;
    kez::Interpolation<int, double, double> interp({1, 30}, {0.1, 0.2}, kez::INTERP_LINEAR, kez::EXTRAP_FLAT);
    interp.m_interpolationMethods[7] = kez::INTERP_FLAT;
    kez::Interpolation<int, double, double> back;
    back.fromPtree(interp.toPtree(scratch), scratch);
    EXPECT_EQ(back.X, interp.X);
    EXPECT_EQ(back.m_interpolationMethods.at(7), kez::INTERP_FLAT);
    ptree fractional = interp.toPtree(scratch);
    // Overwrites the text of the first abscissa. An int abscissa must refuse "1.5" rather than cut
    // it down to 1.
    fractional.get_child("m_X").front().second.data() = "1.5";
    EXPECT_THROW(back.fromPtree(fractional, scratch), std::invalid_argument);
}

TEST(MatrixTree, LayoutAndRoundTrip) {
    kez::WrittenObjectList scratch;
    GMatrix m;
    m.fromVectors({{1, 2, 3}, {4, 5, 0.1}});
    m.m_rowLabels = {"a", "b"};
    // Replaces the 4 from fromVectors, so the round trip also covers a value written through
    // element access.
    m(1, 0) = 4.5;
    const ptree tree = m.toPtree(scratch);
    EXPECT_EQ(childKeys(tree), (std::vector<std::string>{"m_initialVal", "m_numDim", "m_pos", "m_switch", "m_dataPtr",
                                                          "m_dimSizes", "m_colLabels", "m_rowLabels"}));
    EXPECT_EQ(tree.get<std::string>("m_pos"), "3");
    // Elements are children named by index from 0, so "5" is the last of the 2 x 3 = 6 elements,
    // the 0.1.
    EXPECT_EQ(tree.get<std::string>("m_dataPtr.5"), "0.10000000000000001");
    GMatrix back;
    back.fromPtree(tree, scratch);
    EXPECT_EQ(back.rows(), 2u);
    EXPECT_EQ(back.cols(), 3u);
    EXPECT_EQ(static_cast<double>(back(1, 0)), 4.5);
    EXPECT_EQ(back.m_rowLabels, m.m_rowLabels);
    EXPECT_TRUE(back.m_colLabels.empty());
}

TEST(MatrixTree, ShapeMustDescribeTheElements) {
    kez::WrittenObjectList scratch;
    GMatrix m(2, 2);
    ptree tree = m.toPtree(scratch);
    // Leaves three elements for a 2 x 2 shape, which needs four.
    tree.get_child("m_dataPtr").pop_back();
    GMatrix target(1, 1);
    EXPECT_THROW(target.fromPtree(tree, scratch), std::string);
    // Still the 1 x 1 matrix from before the failed read.
    EXPECT_EQ(target.size(), 1u);
    ptree slot = m.toPtree(scratch);
    // The shape and elements agree this time; the value of m_switch alone must cause the refusal.
    slot.put("m_switch", "7");
    EXPECT_THROW(target.fromPtree(slot, scratch), std::string);
}

TEST(MatrixTree, VectorKeepsItsClass) {
    kez::WrittenObjectList scratch;
    GVector v;
    // With 'c' the two values form a column, giving the 2 x 1 shape checked after the round trip.
    v.fromVector({1, 2}, 'c');
    // The object must report its own class and not the type of a base, since the stored class name
    // decides what a reader creates.
    EXPECT_TRUE(v.GetTypeInfo() == typeid(GVector));
    GVector back;
    back.fromPtree(v.toPtree(scratch), scratch);
    EXPECT_EQ(back.rows(), 2u);
    EXPECT_EQ(back.cols(), 1u);
}

TEST(MathClassNames, RegisteredForTheReaders) {
    // The text carries the "class " prefix and has no spaces after the commas in the template
    // arguments; it must match exactly to be found again.
    EXPECT_EQ(kez::classNameText(typeid(Interp)), "class kez::Interpolation<double,double,double>");
    EXPECT_EQ(kez::classNameText(typeid(kez::Interpolation<int, double, double>)),
              "class kez::Interpolation<int,double,double>");
    EXPECT_EQ(kez::classNameText(GVector()), "class GVector");
    // The cast gives null both for a failed creation and for an object of another type, so one
    // check covers both. Names are accepted with or without the "class " prefix.
    EXPECT_TRUE(boost::dynamic_pointer_cast<Interp>(
        kez::createPersistentObject("kez::Interpolation<double,double,double>")));
    EXPECT_TRUE(boost::dynamic_pointer_cast<GVector>(kez::createPersistentObject("class GVector")));
    EXPECT_TRUE(boost::dynamic_pointer_cast<GMatrix>(kez::createPersistentObject("GMatrix")));
}

} // namespace

}  // namespace math_persistence_test
}  // namespace
