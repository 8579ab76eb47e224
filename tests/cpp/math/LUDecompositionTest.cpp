/*
 * Checks two LU interfaces, the LUdcmp class and the LUDecomp/LUSolve function pair, on small
 * systems whose answers can be worked out by hand. Both take the matrix as row pointers, which
 * RowMatrix supplies from rows it owns. A test factors first, then solves with the same matrix and
 * the permutation vector filled by the factoring. Refusals are compared as text through bareText,
 * whose result "<nothing thrown>" stands for a call that went through.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kez/math/LUDecomposition.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace lu_decomposition_test {

namespace {

using kez_test::bareText;

// Owns rows and hands out the row pointers the routines take.
struct RowMatrix {
    // The pointers lead into the buffers of the rows, so they are collected after the move into
    // place, and no row may be resized afterwards. Writes made through get() show up in rows,
    // which the tests read back.
    explicit RowMatrix(std::vector<std::vector<double>> r) : rows(std::move(r)) {
        for (auto& row : rows) ptrs.push_back(row.data());
    }
    double** get() { return ptrs.data(); }
    std::vector<std::vector<double>> rows;
    std::vector<double*> ptrs;
};

// 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3 has the solution (2, 3, -1).
const std::vector<std::vector<double>> kSystem{{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}};
const std::vector<double> kRhs{8, -11, -3};
const std::vector<double> kSolution{2, 3, -1};

TEST(LUdcmp, SolvesAKnownThreeByThreeSystem) {
    RowMatrix a(kSystem);
    std::vector<int> indx;
    kez::LUdcmp lu(a.get(), 3, indx);
    std::vector<double> x(3);
    lu.solve(kRhs, x);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], kSolution[i], 1e-12);
}

TEST(LUdcmp, MatrixFormSolvesEachColumn) {
    RowMatrix a(kSystem);
    std::vector<int> indx;
    kez::LUdcmp lu(a.get(), 3, indx);
    // Columns: the right-hand side and twice it.
    RowMatrix b({{8, 16, 0}, {-11, -22, 0}, {-3, -6, 0}});
    RowMatrix x({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    // The matrix form takes b and x as 3 x 3 row pointers and solves column by column, so x must
    // already have its full size.
    lu.solve(b.get(), x.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x.rows[i][0], kSolution[i], 1e-12);
        EXPECT_NEAR(x.rows[i][1], 2 * kSolution[i], 1e-12);
        // A zero right-hand side stays zero through both substitutions, so this column can be
        // compared exactly.
        EXPECT_EQ(x.rows[i][2], 0.0);
    }
}

TEST(LUdcmp, PivotsOnTheLargerScaledEntry) {
    // Scaled pivots: row 0 gives 1/10, row 1 gives 1.
    RowMatrix a({{1, 10}, {2, 1}});
    std::vector<int> indx;
    kez::LUdcmp lu(a.get(), 2, indx);
    // Row 1 wins the first pivot although its second entry is small: 2/2 = 1 against 1/10 = 0.1.
    EXPECT_EQ(indx[0], 1);
    // One row interchange flips the sign of the determinant, hence -1.
    EXPECT_EQ(lu.d(), -1.0);
}

TEST(LUdcmp, OneByOne) {
    RowMatrix a(std::vector<std::vector<double>>{{4.0}});
    std::vector<int> indx;
    kez::LUdcmp lu(a.get(), 1, indx);
    EXPECT_EQ(lu.d(), 1.0);
    // With a single element there is nothing to eliminate, so the factored matrix still holds 4,
    // and 2/4 = 0.5 is exact.
    EXPECT_EQ(a.rows[0][0], 4.0);
    std::vector<double> x(1);
    lu.solve({2.0}, x);
    EXPECT_EQ(x[0], 0.5);
}

TEST(LUdcmp, Refusals) {
    RowMatrix zeroRow({{1, 2}, {0, 0}});
    std::vector<int> indx;
    EXPECT_EQ(bareText([&] { kez::LUdcmp(zeroRow.get(), 2, indx); }), "Singular matrix in LUdcmp");
    // No row is zero here, so the failure shows only during elimination: 4 - 2 * 2 leaves an exact
    // zero pivot.
    RowMatrix dependent({{1, 2}, {2, 4}});
    EXPECT_EQ(bareText([&] { kez::LUdcmp(dependent.get(), 2, indx); }), "Singular matrix in LUdcmp");
    RowMatrix a(kSystem);
    kez::LUdcmp lu(a.get(), 3, indx);
    std::vector<double> x(3);
    // Two right-hand side values for a system of order 3; the next check shortens the solution
    // vector instead.
    EXPECT_EQ(bareText([&] { lu.solve({1, 2}, x); }), "LUdcmp::solve bad sizes");
    std::vector<double> shortX(2);
    EXPECT_EQ(bareText([&] { lu.solve(kRhs, shortX); }), "LUdcmp::solve bad sizes");
    // Order 0 must be refused, but the wording is left open.
    EXPECT_NE(bareText([&] { kez::LUdcmp(a.get(), 0, indx); }), "<nothing thrown>");
}

TEST(LUDecomp, SolvesAKnownThreeByThreeSystem) {
    RowMatrix a(kSystem);
    std::vector<int> perm;
    kez::LUDecomp(a.get(), 3, perm);
    std::vector<double> x;
    kez::LUSolve(3, perm, x, a.get(), kRhs);
    // x went in empty, so LUSolve has to size it; the assertion ends the test before the loop
    // could index a shorter vector.
    ASSERT_EQ(x.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], kSolution[i], 1e-12);
}

TEST(LUDecomp, PermutationAndSign) {
    RowMatrix a({{1, 10}, {2, 1}});
    std::vector<int> perm;
    EXPECT_EQ(kez::LUDecomp(a.get(), 2, perm), -1.0);
    // perm is the resulting row order: original row 1 first, then row 0.
    EXPECT_EQ(perm, (std::vector<int>{1, 0}));
}

TEST(LUDecomp, Refusals) {
    RowMatrix zeroRow({{0, 0}, {1, 2}});
    std::vector<int> perm;
    EXPECT_EQ(bareText([&] { kez::LUDecomp(zeroRow.get(), 2, perm); }), "Singular matrix in LUDecomp");
    RowMatrix a({{2, 0}, {0, 2}});
    kez::LUDecomp(a.get(), 2, perm);
    std::vector<double> x;
    // A right-hand side shorter than the matrix would be read past its end.
    EXPECT_NE(bareText([&] { kez::LUSolve(2, perm, x, a.get(), {1.0}); }), "<nothing thrown>");
}

} // namespace

}  // namespace lu_decomposition_test
}  // namespace
