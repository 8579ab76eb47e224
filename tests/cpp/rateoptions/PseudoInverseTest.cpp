/*
 * Checks the pseudo-inverse and the matrix routines beside it against defining properties and
 * small results worked by hand. Small local versions of product and transpose rebuild the
 * identities, so those checks do not lean on the library's own MatrixProduct. expectNear then
 * compares shape and entries, with a tolerance of 0 where the arithmetic is exact.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/PseudoInverse.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace pseudo_inverse_test {

using kez::DenseMatrix;

namespace {

// Needs at least one row in B and as many columns in A as B has rows; neither is checked here.
DenseMatrix product(const DenseMatrix& A, const DenseMatrix& B) {
    DenseMatrix C(A.size(), std::vector<double>(B[0].size(), 0.0));
    for (std::size_t i = 0; i < A.size(); ++i)
        for (std::size_t j = 0; j < B[0].size(); ++j)
            for (std::size_t k = 0; k < B.size(); ++k) C[i][j] += A[i][k] * B[k][j];
    return C;
}

DenseMatrix transposed(const DenseMatrix& A) {
    DenseMatrix T(A[0].size(), std::vector<double>(A.size()));
    for (std::size_t i = 0; i < A.size(); ++i)
        for (std::size_t j = 0; j < A[0].size(); ++j) T[j][i] = A[i][j];
    return T;
}

// The size assertions come before the indexing they protect. A failed one leaves only this helper,
// and the calling test carries on. A NaN entry fails at any tolerance.
void expectNear(const DenseMatrix& X, const DenseMatrix& Y, double tol) {
    ASSERT_EQ(X.size(), Y.size());
    for (std::size_t i = 0; i < X.size(); ++i) {
        ASSERT_EQ(X[i].size(), Y[i].size());
        for (std::size_t j = 0; j < X[i].size(); ++j) EXPECT_NEAR(X[i][j], Y[i][j], tol) << i << "," << j;
    }
}

} // namespace

// The four Penrose conditions fix the pseudo-inverse uniquely, so meeting them is the check.
class PseudoInverseCases : public ::testing::TestWithParam<DenseMatrix> {};

TEST_P(PseudoInverseCases, MeetsThePenroseConditions) {
    const DenseMatrix A = GetParam();
    DenseMatrix P;
    kez::PseudoInverse(A, P);
    // The result has the transposed shape, columns by rows. This is asserted first because the
    // products below index by it.
    ASSERT_EQ(P.size(), A[0].size());
    ASSERT_EQ(P[0].size(), A.size());
    expectNear(product(product(A, P), A), A, 1e-9);
    expectNear(product(product(P, A), P), P, 1e-9);
    const DenseMatrix AP = product(A, P), PA = product(P, A);
    expectNear(AP, transposed(AP), 1e-9);
    expectNear(PA, transposed(PA), 1e-9);
}

// The matrix with equal rows has rank 2, so its 3 by 3 A·Aᵀ is singular and a plain inverse of it
// would not do.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PseudoInverseCases,
    ::testing::Values(DenseMatrix{{1.0, 2.0, 2.0}},                                     // one row
                      DenseMatrix{{1.0, 0.0}, {1.0, 1.0}, {0.0, 2.0}},                   // tall, full rank
                      DenseMatrix{{0.3, 0.2, 0.0, 0.0}, {0.3, 0.2, 0.0, 0.0}, {0.3, 0.2, 0.1, 0.4}}, // equal rows
                      DenseMatrix{{2.0, -1.0, 0.5}, {-1.0, 3.0, 1.0}, {0.5, 1.0, 4.0}}));

TEST(PseudoInverse, HandWorkedShapes) {
    // One row: Aᵀ / (A·Aᵀ) with A·Aᵀ = 9.
    DenseMatrix P;
    kez::PseudoInverse({{1.0, 2.0, 2.0}}, P);
    expectNear(P, {{1.0 / 9}, {2.0 / 9}, {2.0 / 9}}, 1e-14);
    // Tall of full rank: (AᵀA)⁻¹Aᵀ; AᵀA = [[2,1],[1,5]], inverse [[5,-1],[-1,2]]/9.
    kez::PseudoInverse({{1.0, 0.0}, {1.0, 1.0}, {0.0, 2.0}}, P);
    expectNear(P, {{5.0 / 9, 4.0 / 9, -2.0 / 9}, {-1.0 / 9, 1.0 / 9, 4.0 / 9}}, 1e-13);
    // A singular value whose square is below 1e-10 is dropped rather than inverted.
    kez::PseudoInverse({{4.0, 0.0}, {0.0, 1e-7}}, P);
    // 1e-7 squared is 1e-14, under the cut; inverting it would put 1e7 in the corner. P still held
    // the 2 by 3 result of the call before, so the shape check also shows that the output is
    // resized.
    expectNear(P, {{0.25, 0.0}, {0.0, 0.0}}, 1e-14);
}

// SymmetricEigen overwrites M with the eigenvectors, one per column, so M0 keeps the input for the
// check. The upper block [[2,1],[1,2]] has eigenvalues 3 and 1, and the lone 5 must move to the
// front.
TEST(SymmetricEigen, DescendingUnitVectorsThatDiagonalise) {
    const DenseMatrix M0{{2.0, 1.0, 0.0}, {1.0, 2.0, 0.0}, {0.0, 0.0, 5.0}};
    DenseMatrix M = M0;
    std::vector<double> d;
    kez::SymmetricEigen(M, d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_NEAR(d[0], 5.0, 1e-12);
    EXPECT_NEAR(d[1], 3.0, 1e-12);
    EXPECT_NEAR(d[2], 1.0, 1e-12);
    for (std::size_t k = 0; k < 3; ++k) {
        double norm = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            double mv = 0.0;
            for (std::size_t j = 0; j < 3; ++j) mv += M0[i][j] * M[j][k];
            EXPECT_NEAR(mv, d[k] * M[i][k], 1e-12);
            norm += M[i][k] * M[i][k];
        }
        // A zero column would also satisfy M0 v = d v, so the length is checked separately.
        EXPECT_NEAR(norm, 1.0, 1e-12);
    }
    // An eigenvector's sign is arbitrary, hence fabs.
    EXPECT_NEAR(std::fabs(M[0][1]), std::sqrt(0.5), 1e-12); // (1, 1)/√2 belongs to 3
}

// Columns travel with their values: the 2 at index 2 comes first, then the 2 at index 1, then the
// 1. Starting from the identity, each result column shows which one it was.
TEST(SymmetricEigen, SortPutsTheLaterOfEqualValuesFirst) {
    DenseMatrix M{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    std::vector<double> d{1.0, 2.0, 2.0};
    kez::SortEigen(M, d);
    EXPECT_EQ(d, (std::vector<double>{2.0, 2.0, 1.0}));
    expectNear(M, {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}}, 0.0);
}

TEST(MatrixRoutines, ProductAndGramShapesAndRefusal) {
    DenseMatrix C;
    kez::MatrixProduct({{1.0, 2.0}}, {{3.0}, {4.0}}, C);
    expectNear(C, {{11.0}}, 0.0);
    // One row by two columns cannot multiply the same shape: 2 columns meet 1 row.
    EXPECT_EQ(kez_test::bareText([] {
                  DenseMatrix out;
                  kez::MatrixProduct({{1.0, 2.0}}, {{1.0, 2.0}}, out);
              }),
              "Dimensions don't match");
    DenseMatrix G;
    // The Gram matrix is built on the shorter side, so both shapes give the single entry 1 + 4 + 9
    // = 14 instead of a 3 by 3 matrix.
    kez::GramMatrix({{1.0, 2.0, 3.0}}, G); // wide: A·Aᵀ
    expectNear(G, {{14.0}}, 0.0);
    kez::GramMatrix({{1.0}, {2.0}, {3.0}}, G); // tall: Aᵀ·A
    expectNear(G, {{14.0}}, 0.0);
}

// NaN makes ordered comparisons false, so a loop waiting for convergence might not end. Either
// outcome is accepted, but finite numbers are not.
TEST(PseudoInverse, NaNGivesNaNOrTheEigenFailureNotAHang) {
    const double nan = std::nan("");
    DenseMatrix P;
    const std::string thrown = kez_test::bareText([&] { kez::PseudoInverse({{1.0, nan}, {0.5, 2.0}}, P); });
    if (thrown == kez_test::nothingThrown) {
        // One NaN entry is enough; an empty P would fail.
        bool anyNaN = false;
        for (const auto& row : P)
            for (double v : row) anyNaN = anyNaN || std::isnan(v);
        EXPECT_TRUE(anyNaN);
    } else {
        EXPECT_EQ(thrown, "Too many iterations in eigen systems");
    }
}

}  // namespace pseudo_inverse_test
}  // namespace
