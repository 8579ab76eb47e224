/*
 * Exercises kez::XMatrix from its constructors to its arithmetic, along with the kez operators on
 * plain vector<double>. Text is parsed with commas between columns and semicolons between rows,
 * and the result is read back through column() and at(). Malformed text, one case per parameter,
 * must raise std::invalid_argument with an exact message, which thrownAs hands back as a string to
 * compare. The tests share no state, since each builds its own matrices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/math/XMatrix.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace x_matrix_test {

namespace {

using kez::XMatrix;
using Vec = std::vector<double>;
using kez_test::thrownAs;

TEST(XMatrix, ReadsRowsIntoColumns) {
    // A trailing semicolon adds no third row, and blanks around a number are ignored: all three
    // spellings give the columns {1, 3} and {2, 4}.
    for (const char* text : {"1,2;3,4", "1,2;3,4;", " 1 , 2;3,4 "}) {
        const XMatrix m{std::string(text)};
        ASSERT_EQ(m.rows(), 2u) << text;
        ASSERT_EQ(m.cols(), 2u) << text;
        EXPECT_EQ(m.column(0), (Vec{1, 3})) << text;
        EXPECT_EQ(m.column(1), (Vec{2, 4})) << text;
        EXPECT_EQ(m.at(1, 0), 3.0);
    }
    // Signs and exponents are read too: -0.5e-2 becomes -0.005 and 1e3 becomes 1000.
    const XMatrix single{std::string("-0.5e-2, 1e3 ,7")};
    EXPECT_EQ(single.rows(), 1u);
    EXPECT_EQ(single.column(0), (Vec{-0.005}));
    EXPECT_EQ(single.at(0, 1), 1000.0);
}

struct BadText {
    const char* text;
    const char* message;
};

class XMatrixRefusals : public ::testing::TestWithParam<BadText> {};

TEST_P(XMatrixRefusals, RaiseInsteadOfAnEmptyOrZeroMatrix) {
    const auto& c = GetParam();
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { XMatrix m{std::string(c.text)}; }), c.message) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XMatrixRefusals,
    ::testing::Values(
        BadText{"", "string XMatrix constructor error: empty string!"},
        BadText{"1,2;3", "string XMatrix constructor error: all rows must have the same number of columns!"},
        BadText{"1,2;;3,4", "string XMatrix constructor error: all rows must have the same number of columns!"},
        // A piece that is not a number once used to read as 0.
        BadText{" 0.5 ,x", "string XMatrix constructor error: 'x' in row 0, column 1 is not a number!"},
        BadText{"1,2;3,4%", "string XMatrix constructor error: '4%' in row 1, column 1 is not a number!"},
        BadText{"1, ,2", "string XMatrix constructor error: ' ' in row 0, column 1 is not a number!"}));

TEST(XMatrix, OtherConstructorsAndSize) {
    const XMatrix zeros(3, 4);
    EXPECT_EQ(zeros.size(), 12u);
    EXPECT_EQ(zeros.at(2, 3), 0.0);
    // The first column fixes the row count at 2, so the 5 in the longer second column is dropped.
    // A column shorter than the first, as {3} below, is refused instead.
    const XMatrix fromColumns(std::vector<Vec>{{1, 2}, {3, 4, 5}});
    EXPECT_EQ(fromColumns.rows(), 2u);
    EXPECT_EQ(fromColumns.column(1), (Vec{3, 4}));
    EXPECT_NE(thrownAs<std::invalid_argument>([] { XMatrix m(std::vector<Vec>{}); }), "<nothing thrown>");
    EXPECT_NE(thrownAs<std::invalid_argument>([] { XMatrix m(std::vector<Vec>{{1, 2}, {3}}); }), "<nothing thrown>");
    // Rows run from 0 to 2, so row 3 is the first one out of range.
    EXPECT_THROW((void)zeros.at(3, 0), std::out_of_range);
}

TEST(XMatrix, VectorOperators) {
    using namespace kez;
    const Vec a{1, 2, 3};
    const Vec b{4, 5, 6};
    // Vec is a std::vector, so argument-dependent lookup searches std and not kez. Without the
    // using directive above, these operator expressions would not find the kez overloads.
    EXPECT_EQ(a * 2.0, (Vec{2, 4, 6}));
    EXPECT_EQ(2.0 * a, (Vec{2, 4, 6}));
    EXPECT_EQ(b / 2.0, (Vec{2, 2.5, 3}));
    EXPECT_EQ(b - a, (Vec{3, 3, 3}));
    EXPECT_EQ(a + b, (Vec{5, 7, 9}));
    EXPECT_EQ(thrownAs<std::invalid_argument>([] { (void)kez::operator-(Vec{1, 2}, Vec{1, 2, 3}); }),
              "vector<double> - error: incompatible vector sizes!");
    EXPECT_EQ(thrownAs<std::invalid_argument>([] { (void)kez::operator+(Vec{1, 2}, Vec{1, 2, 3}); }),
              "vector<double> + error: incompatible vector sizes!");
}

TEST(XMatrix, MatrixOperators) {
    const XMatrix a{std::string("1,2,3;4,5,6")};
    const XMatrix b{std::string("6,5,4;3,2,1")};
    const XMatrix sum = a + b;
    const XMatrix difference = a - b;
    const XMatrix scaled = a * 0.5;
    EXPECT_EQ(sum.column(2), (Vec{7, 7}));
    EXPECT_EQ(difference.column(0), (Vec{-5, 1}));
    EXPECT_EQ(scaled.column(1), (Vec{1, 2.5}));
    const XMatrix c{std::string("1,2;3,4;5,6")};
    // Both matrices hold six elements, so comparing size() alone would let this pair through; rows
    // and columns must each match.
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { (void)(a + c); }),
              "XMatrix operator+ error, XMatrix size mismatch\n  XMatrix 1 is 2 x 3,  XMatrix 2 is 3 x 2");
    EXPECT_EQ(thrownAs<std::invalid_argument>([&] { (void)(a - c); }),
              "XMatrix operator- error, XMatrix size mismatch\n  XMatrix 1 is 2 x 3,  XMatrix 2 is 3 x 2");
}

} // namespace

}  // namespace x_matrix_test
}  // namespace
