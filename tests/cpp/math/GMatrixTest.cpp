/*
 * These tests pin down how a multi-dimensional array of doubles stores, checks and hands out its
 * elements, and how the matrix and vector types built on it compute and convert. Small inputs go
 * in through nested vectors, raw pointers or size lists, and results come back as a flat list in
 * storage order, last index fastest, beside separate checks of the shape. Refusals are compared by
 * their exact text, so a changed message fails here. Several tests also check that a refused call
 * leaves its receiver unchanged and that an operand may be the receiver itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kez/math/GArray.hpp"
#include "kez/math/GMatrix.hpp"
#include "kez/math/GVector.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace g_matrix_test {

namespace {

using kez_test::bareText;
using kez_test::thrownAs;

// The constructor, reset and elementCount share this one text for a bad size, a bad count of
// dimensions and an overflowing product.
const std::string kBadSizes = "You got problems on the number of dimensions or the size for each dimension";

// Rows go through fromVectors, so its own rules apply here too: an empty list or rows of unequal
// length throw.
GMatrix fromRows(const std::vector<std::vector<double>>& rows) {
    GMatrix m;
    m.fromVectors(rows);
    return m;
}

// Copies the elements in storage order and drops the shape: a 2 by 3 and a 3 by 2 array may
// compare equal here, so tests that care about the shape check rows() and cols() as well.
std::vector<double> elements(const GArray<double>& a) {
    return std::vector<double>(a.data(), a.data() + a.size());
}

// The constructor takes the fill value, the number of dimensions and then that many sizes. Here 2
// * 3 * 4 = 24 elements, so index 23 is the last. With no dimensions the product is the empty one,
// 1, and the array holds a single element. A default-constructed array has no first dimension to
// report, and a line has a first but no second.
TEST(GArray, Construction) {
    GArray<double> a(1.5, 3, 2, 3, 4);
    EXPECT_EQ(a.numDim(), 3);
    EXPECT_EQ(a.size(), 24u);
    EXPECT_EQ(a.data()[23], 1.5);
    EXPECT_EQ(a.rows(), 2u);
    EXPECT_EQ(a.cols(), 3u);
    GArray<double> scalar(2.0, 0);
    EXPECT_EQ(scalar.size(), 1u);
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> e; (void)e.rows(); }), "No such dimension!");
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> e(0.0, 1, 4); (void)e.cols(); }), "No such dimension!");
}

TEST(GArray, SizeLimits) {
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> a(0.0, 2, 3, 0); }), kBadSizes);
    // 2000000000 is the first size refused: elementCount accepts 1999999999 below.
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> a(0.0, 1, 2000000000); }), kBadSizes);
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> a(0.0, 1, -1); }), kBadSizes);
    // The count of the sizes is checked without allocating anything.
    EXPECT_EQ(GArray<double>::elementCount({1999999999}), 1999999999u);
    // Three large sizes overflow 64 bits; the product is refused, not wrapped.
    EXPECT_EQ(thrownAs<std::string>([] { (void)GArray<double>::elementCount({1999999999, 1999999999, 1999999999}); }),
              kBadSizes);
    // Two such sizes multiply to about 4.0e18, which still fits 64 bits; the third takes the
    // product past them. The constructor must refuse this as elementCount does, or a wrapped
    // product would give a block far smaller than the shape claims.
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> a(0.0, 3, 1999999999, 1999999999, 1999999999); }), kBadSizes);
    // The number of dimensions must match the sizes given.
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> a(0.0, 3, 2, 2); }), kBadSizes);

    GArray<double> a(4.0, 1, 3);
    // The 5 is a valid size and the 0 after it is not, so a reset that applied sizes one at a time
    // would already have altered the array when it threw.
    EXPECT_EQ(thrownAs<std::string>([&] { a.reset(1.0, 2, 5, 0); }), kBadSizes);
    EXPECT_EQ(a.size(), 3u); // all sizes are checked before anything changes
    EXPECT_EQ(a.data()[0], 4.0);
}

TEST(GArray, ElementAccessAndCommaInitialisation) {
    GMatrix m(2, 3);
    m(1, 2) = 9.0;
    // Offset of (1, 2) in rows of three: 1 * 3 + 2 = 5. The access leaves this position in the
    // array, and comma initialisation goes on from it.
    EXPECT_EQ(m.pos(), 5u);
    EXPECT_EQ(m.data()[5], 9.0);
    // Element access returns a handle that can be assigned to, not a double, so the read is made
    // explicit with a cast.
    EXPECT_EQ(static_cast<double>(m(1, 2)), 9.0);
    EXPECT_EQ(thrownAs<std::string>([&] { m(2, 0) = 1.0; }), "Outside the boundary!");
    // Two indices on a three-dimensional array are refused with the same text as an index out of
    // range.
    EXPECT_EQ(thrownAs<std::string>([&] { GArray<double> c(0.0, 3, 2, 2, 2); c(0, 0) = 1.0; }),
              "Outside the boundary!");

    GArray<double> a(7.0, 2, 2, 2);
    // Assignment binds tighter than the comma, so 1.0 goes to (0, 0) and each comma then writes
    // the next element in storage order. The fourth element keeps its fill value 7.
    a(0, 0) = 1.0, 2.0, 3.0;
    EXPECT_EQ(elements(a), (std::vector<double>{1, 2, 3, 7}));
    // Continues where the last list stopped: 4.0 fills offset 3, the last one, and 5.0 has no
    // element left and is dropped without an exception.
    a, 4.0, 5.0;
    EXPECT_EQ(elements(a), (std::vector<double>{1, 2, 3, 4}));
}

TEST(GArray, ElementsOfOneArrayInOneExpression) {
    // Each access names its own element, even when one array is read twice in one expression.
    GMatrix m = fromRows({{1, 2}, {3, 4}});
    // 2 * 3 = 6. If both handles read through one shared position, the result would be 2 * 2 = 4
    // or 3 * 3 = 9.
    const double product = m(0, 1) * m(1, 0);
    EXPECT_EQ(product, 6.0);
    // A handle kept across a reshape names an element the array may no longer have.
    GMatrix big(3, 3);
    // With auto the variable is the handle itself, not the value, so the element is looked up
    // again at each later use. It names offset 8, and after the resize only offset 0 exists.
    auto corner = big(2, 2);
    big.resize(1, 1);
    EXPECT_EQ(thrownAs<std::string>([&] { (void)static_cast<double>(corner); }), "Outside the boundary!");
    EXPECT_EQ(thrownAs<std::string>([&] { corner = 1.0; }), "Outside the boundary!");
    // The refused write must not have landed on the one element that is left.
    EXPECT_EQ(big.data()[0], 0.0);
}

TEST(GArray, DifferenceAndSum) {
    GMatrix a = fromRows({{1, 2, 3}, {4, 5, 6}});
    GMatrix b = fromRows({{6, 5, 4}, {3, 2, 1}});
    EXPECT_EQ(elements(a - b), (std::vector<double>{-5, -3, -1, 1, 3, 5}));
    EXPECT_EQ(elements(a + b), (std::vector<double>{7, 7, 7, 7, 7, 7}));
    // Six elements like a, but 3 by 2 instead of 2 by 3: comparing only the element counts would
    // let this pair through.
    GMatrix c = fromRows({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(thrownAs<std::string>([&] { (void)(a - c); }),
              "The two QArrays are different in shape, operator - failed.");
    EXPECT_EQ(thrownAs<std::string>([&] { (void)(a + c); }),
              "The two QArrays are different in shape, operator + failed.");
    // No dimension on either side, yet one element against none: the shapes differ.
    const GArray<double> empty;
    const GArray<double> scalar(2.0, 0);
    EXPECT_EQ(thrownAs<std::string>([&] { (void)(scalar - empty); }),
              "The two QArrays are different in shape, operator - failed.");
    EXPECT_EQ(thrownAs<std::string>([&] { (void)(scalar + empty); }),
              "The two QArrays are different in shape, operator + failed.");
    EXPECT_EQ(elements(scalar + scalar), (std::vector<double>{4}));
}

TEST(GArray, NativeViews) {
    GArray<double> m(0.0, 2, 2, 3);
    m(1, 2) = 5.0;
    // The cast has to match the number of dimensions: double** for two, double*** for three. A
    // wrong one would compile and read pointers as numbers.
    auto** rows = static_cast<double**>(m.getNativePtr2Data());
    EXPECT_EQ(rows[1][2], 5.0);
    m.releaseNativePtr2Data();
    GArray<double> cube(0.0, 3, 2, 3, 4);
    // The offset of [1][2][3] in a 2 by 3 by 4 array: (3 * 1 + 2) * 4 + 3 = 23, the last element,
    // so a wrong stride at either level would miss it.
    cube.data()[(3 * 1 + 2) * 4 + 3] = 8.0;
    auto*** view = static_cast<double***>(cube.getNativePtr2Data());
    EXPECT_EQ(view[1][2][3], 8.0);
    // Reshaping while a view is kept must not leak or free it by the wrong shape.
    cube.reset(0.0, 1, 5);
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> h(0.0, 4, 1, 1, 1, 1); h.getNativePtr2Data(); }),
              "GArray<T>::getNativePtr2Data: only support up to cube.");
}

// Width 4 with one decimal turns 1.0 into " 1.0", and a tab follows each number. The first index
// heads each slice and the last two form its rows. A blank line closes each slice and one more
// closes the whole print.
TEST(GArray, PrintWritesSlicesOfHigherDimensions) {
    GArray<double> a(1.0, 3, 2, 2, 2);
    std::ostringstream out;
    a.print("cube", out, 4, 1);
    const std::string expectedRow = " 1.0\t 1.0\t\n";
    const std::string slice = expectedRow + expectedRow + "\n";
    EXPECT_EQ(out.str(), "\ncube\n\n<2,2,2> \n(0, :, :)\n" + slice + "(1, :, :)\n" + slice + "\n");
    EXPECT_EQ(thrownAs<std::string>([] { GArray<double> e; std::ostringstream o; e.print("e", o, 4, 1); }),
              "Print is failed because the array is empty!");
}

TEST(GArray, PrintOneDimensionAndScientificWidth) {
    GArray<double> line(0.25, 1, 2);
    std::ostringstream fixed;
    line.print("v", fixed, 6, 2);
    EXPECT_EQ(fixed.str(), "\nv\n\n<2> \n  0.25\t  0.25\t\n\n");
    std::ostringstream scientific;
    // With 83 as the width the numbers come out in scientific notation with six decimals: they are
    // not padded to 83 characters, and the 2 decimals asked for do not apply.
    line.print("v", scientific, 83, 2);
    EXPECT_EQ(scientific.str(), "\nv\n\n<2> \n2.500000e-01\t2.500000e-01\t\n\n");
}

// The view is built before the copies are made, so copying its pointer along would leave several
// arrays freeing the same memory when they go out of scope. Both the copy constructor and
// assignment are covered, and a write through b must not show in a.
TEST(GArray, CopiesDoNotShareTheNativeView) {
    GArray<double> a(1.0, 2, 2, 2);
    a.getNativePtr2Data();
    GArray<double> b(a);
    GArray<double> c;
    c = a;
    b.getNativePtr2Data();
    b.data()[0] = 3.0;
    EXPECT_EQ(a.data()[0], 1.0);
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c.initialVal(), 1.0);
}

TEST(GMatrix, ProductTransposeAndConformance) {
    GMatrix a = fromRows({{1, 2, 3}, {4, 5, 6}});
    GMatrix b = fromRows({{7, 8}, {9, 10}, {11, 12}});
    // The two-matrix constructor multiplies. The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    GMatrix p(a, b);
    EXPECT_EQ(p.rows(), 2u);
    EXPECT_EQ(p.cols(), 2u);
    EXPECT_EQ(elements(p), (std::vector<double>{58, 64, 139, 154}));
    // A GMatrix argument would pick the copy constructor; the transpose takes the array part.
    const GArray<double>& asArray = a;
    GMatrix t(asArray);
    EXPECT_EQ(t.rows(), 3u);
    EXPECT_EQ(elements(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    GMatrix sq = fromRows({{1, 2}, {3, 4}});
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix bad(a, sq); }),
              "GMatrix::multiple is failed because operants don't conform");
    GArray<double> line(1.0, 1, 3);
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix bad(line, sq); }),
              "GMatrix::multiple is only available for matrices!");
    // As the right operand a line is refused with the text cols() gives, although its single size
    // 3 matches the three columns of a.
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix bad(a, line); }), "No such dimension!");
    // A cube conforms by its first dimension but is no matrix to read elements from; the receiver
    // keeps its contents.
    GArray<double> cube(1.0, 3, 3, 2, 2);
    GMatrix receiver = fromRows({{5}});
    EXPECT_EQ(thrownAs<std::string>([&] { receiver.multiple(a, cube); }), "Outside the boundary!");
    EXPECT_EQ(elements(receiver), (std::vector<double>{5}));
    // Since line is declared as a GArray, this picks the transposing constructor.
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix bad(line); }), "Can only transpose a matrix");
}

TEST(GMatrix, OperandsMayBeTheReceiver) {
    GMatrix sq = fromRows({{1, 2}, {3, 4}});
    // The product must be finished before the receiver is overwritten. Written in place, the first
    // element would become 7 and the second would come out as 7 * 2 + 2 * 4 = 22 instead of 1 * 2
    // + 2 * 4 = 10.
    sq.multiple(sq, sq);
    EXPECT_EQ(elements(sq), (std::vector<double>{7, 10, 15, 22}));
    GMatrix r = fromRows({{1, 2, 3}});
    r.transpose(r);
    // A single row and its transpose have the same storage order, so only the row count shows that
    // the matrix was turned.
    EXPECT_EQ(r.rows(), 3u);
    EXPECT_EQ(elements(r), (std::vector<double>{1, 2, 3}));
}

TEST(GMatrix, InverseTimesMatrixIsIdentity) {
    GMatrix m = fromRows({{4, 7, 2}, {3, 6, 1}, {2, 5, 3}});
    // A number followed by a matrix constructs the inverse multiplied by that number; 1.0 gives
    // the plain inverse.
    GMatrix inv(1.0, m);
    GMatrix id(inv, m);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j) EXPECT_NEAR(static_cast<double>(id(i, j)), i == j ? 1.0 : 0.0, 1e-12);
    // det = 9; the inverse of [[4,7],[2,6]] is [[0.6,-0.7],[-0.2,0.4]], here scaled by 10.
    GMatrix two = fromRows({{4, 7}, {2, 6}});
    // The determinant is 4 * 6 - 7 * 2 = 10, so the factor 10 cancels the division and leaves
    // whole numbers.
    GMatrix scaled(10.0, two);
    const std::vector<double> expected{6, -7, -2, 4};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(scaled.data()[k], expected[k], 1e-12);
    two.inverse(two);
    EXPECT_NEAR(two.data()[0], 0.6, 1e-15);
}

TEST(GMatrix, InverseRefusals) {
    GMatrix zeroRow = fromRows({{1, 2}, {0, 0}});
    EXPECT_EQ(bareText([&] { GMatrix inv(1.0, zeroRow); }), "Singular matrix in LUdcmp");
    GMatrix rect = fromRows({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix inv(1.0, rect); }), "Inversion only works with square matrix!");
    GArray<double> line(1.0, 1, 3);
    EXPECT_EQ(thrownAs<std::string>([&] { GMatrix inv(1.0, line); }), "No such dimension!");
    // The receiver is left as it was.
    GMatrix target = fromRows({{5}});
    // The 1 by 1 target would have to be reshaped to take a 2 by 2 result, so the singular matrix
    // must be detected before the target is touched.
    EXPECT_ANY_THROW(target.inverse(zeroRow));
    EXPECT_EQ(target.data()[0], 5.0);
}

TEST(GMatrix, ConversionsAndLabels) {
    double r0[] = {1, 2};
    double r1[] = {3, 4};
    double* rows[] = {r0, r1};
    GMatrix m;
    m.fromDoublePointer(rows, 2, 2);
    EXPECT_EQ(elements(m), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(thrownAs<std::string>([&] { m.fromDoublePointer(nullptr, 2, 2); }),
              "Can't create a GMatrix from a NULL pointer!");

    double o0[2] = {};
    double o1[2] = {};
    double* out[] = {o0, o1};
    unsigned int nr = 0, nc = 0;
    m.toDoublePointer(out, nr, nc);
    EXPECT_EQ(nr, 2u);
    EXPECT_EQ(nc, 2u);
    EXPECT_EQ(o1[0], 3.0);
    // The first row is usable and only the second is null, so checking the outer pointer or the
    // first row alone would not be enough.
    double* missing[] = {o0, nullptr};
    EXPECT_EQ(thrownAs<std::string>([&] { m.toDoublePointer(missing, nr, nc); }),
              "toDoublePointer failure:\nPlease allocate proper memory for the double pointer matrix first.");

    EXPECT_EQ(thrownAs<std::string>([&] { m.fromVectors({}); }), "Can't create a GMatrix from an empty vector!");
    EXPECT_EQ(thrownAs<std::string>([&] { m.fromVectors({{1, 2}, {3}}); }),
              "Can't create a GMatrix from a jagged vector of vector matrix!");

    GMatrix labelled = fromRows({{1}});
    labelled.m_rowLabels = {"r"};
    GMatrix copy;
    copy = labelled;
    EXPECT_EQ(copy.m_rowLabels, labelled.m_rowLabels);
    GArray<double> line(1.0, 1, 3);
    // A line has one dimension, and assign does not choose between a row and a column for it.
    EXPECT_EQ(thrownAs<std::string>([&] { copy.assign(line); }),
              "The right hand GArray can't be converted into a GMatrix!");
    EXPECT_TRUE(copy.GetTypeInfo() == typeid(GMatrix));
}

// The letter 'c' makes a 3 by 1 column, while 'x' gives a 1 by 3 row instead of a refusal. A
// vector is therefore still a two-dimensional array, and rows() and cols() tell its orientation.
TEST(GVector, OrientationAndAssignment) {
    GVector column;
    column.fromVector({1, 2, 3}, 'c');
    EXPECT_EQ(column.rows(), 3u);
    EXPECT_EQ(column.cols(), 1u);
    GVector row;
    row.fromVector({1, 2, 3}, 'x');
    EXPECT_EQ(row.rows(), 1u);
    EXPECT_EQ(row.cols(), 3u);
    EXPECT_EQ(thrownAs<std::string>([&] { row.fromVector({}, 'c'); }), "Can't create a GVector from an empty vector!");

    GVector v;
    GArray<double> line(1.0, 1, 3);
    // Three elements in one dimension are not enough: assign asks for a second dimension, which a
    // line lacks. The 1 by 3 matrix below is accepted and stays a row.
    EXPECT_EQ(thrownAs<std::string>([&] { v.assign(line); }), "No such dimension!");
    GMatrix oneByThree = fromRows({{1, 2, 3}});
    v.assign(oneByThree);
    EXPECT_EQ(v.cols(), 3u);
    GMatrix square = fromRows({{1, 2}, {3, 4}});
    EXPECT_EQ(thrownAs<std::string>([&] { v.assign(square); }),
              "The right hand GArray can't be converted into a GVector!");
    // Assignment from a matrix has a check and a text of its own, apart from those of assign. It
    // needs one side of length 1, so 2 by 2 fails and 2 by 1 passes.
    EXPECT_EQ(thrownAs<std::string>([&] { v = square; }), "The right hand GMatrix has to be a in fact vector!");
    v = fromRows({{5}, {6}});
    EXPECT_EQ(v.rows(), 2u);
}

} // namespace

}  // namespace g_matrix_test
}  // namespace
