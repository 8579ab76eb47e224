/*
 * Computes a pseudo-inverse from the eigenvectors of the smaller Gram matrix instead of a direct
 * singular value decomposition. PseudoInverse builds that matrix, has it replaced by its
 * eigenvectors, and combines these with A to get the other set of singular vectors. The
 * eigenvalues are the squared singular values of A. Matrices are vectors of rows whose width is
 * read from the first row, so all rows must have equal length.
 */
#include "kez/rateoptions/PseudoInverse.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <Eigen/Eigenvalues>

namespace kez {

namespace {

std::size_t columnsOf(const DenseMatrix& A) { return A.empty() ? 0 : A.front().size(); }

void transpose(const DenseMatrix& A, DenseMatrix& T) {
    const std::size_t m = A.size(), n = columnsOf(A);
    T.assign(n, std::vector<double>(m, 0.0));
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < n; ++j) T[j][i] = A[i][j];
}

} // namespace

// Transposing B lets the inner loop run along rows of both operands. The result is built aside and
// swapped in last, so C may be the same object as A or B.
void MatrixProduct(const DenseMatrix& A, const DenseMatrix& B, DenseMatrix& C) {
    if (columnsOf(A) != B.size()) throw "Dimensions don't match";
    DenseMatrix Bt;
    transpose(B, Bt);
    const std::size_t m = A.size(), q = Bt.size();
    DenseMatrix result(m, std::vector<double>(q, 0.0));
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < q; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < A[i].size(); ++k) s += A[i][k] * Bt[j][k];
            result[i][j] = s;
        }
    C.swap(result);
}

void GramMatrix(const DenseMatrix& A, DenseMatrix& G) {
    const std::size_t m = A.size(), n = columnsOf(A);
    DenseMatrix At;
    const DenseMatrix* X = &A;
    // A tall matrix gives AᵀA and any other gives AAᵀ, so a 5 by 2 input needs only a 2 by 2
    // eigenproblem. PseudoInverse branches on the same condition and must change together with
    // this one.
    if (m > n) {
        transpose(A, At);
        X = &At;
    }
    const std::size_t c = X->size();
    DenseMatrix result(c, std::vector<double>(c, 0.0));
    for (std::size_t i = 0; i < c; ++i)
        for (std::size_t j = 0; j < c; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < (*X)[i].size(); ++k) s += (*X)[i][k] * (*X)[j][k];
            result[i][j] = s;
        }
    G.swap(result);
}

void SortEigen(DenseMatrix& M, std::vector<double>& d) {
    const std::size_t c = d.size();
    // Writing i + 1 < c instead of i < c - 1 avoids unsigned wrap-around when there are no
    // eigenvalues.
    for (std::size_t i = 0; i + 1 < c; ++i) {
        std::size_t k = i;
        for (std::size_t j = i + 1; j < c; ++j)
            if (d[j] >= d[k]) k = j;
        if (k != i) {
            std::swap(d[k], d[i]);
            // Columns move with their eigenvalues, so column k still belongs to d[k].
            for (auto& row : M) std::swap(row[k], row[i]);
        }
    }
}

// M is both input and output: the symmetric matrix goes in and its eigenvectors come out as
// columns.
void SymmetricEigen(DenseMatrix& M, std::vector<double>& d) {
    const std::size_t c = M.size();
    Eigen::MatrixXd dense(c, c);
    for (std::size_t i = 0; i < c; ++i)
        for (std::size_t j = 0; j < c; ++j) dense(i, j) = M[i][j];
    // Only the lower triangle is read, as the reduction of a symmetric matrix would.
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(dense, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) throw "Too many iterations in eigen systems";
    const Eigen::MatrixXd& vectors = solver.eigenvectors();
    d.assign(c, 0.0);
    for (std::size_t k = 0; k < c; ++k) {
        d[k] = solver.eigenvalues()(static_cast<Eigen::Index>(k));
        for (std::size_t i = 0; i < c; ++i) M[i][k] = vectors(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k));
    }
    // Eigen returns the eigenvalues in increasing order; this puts the largest first.
    SortEigen(M, d);
}

void PseudoInverse(const DenseMatrix& A, DenseMatrix& P) {
    const std::size_t m = A.size(), n = columnsOf(A);
    DenseMatrix E;
    std::vector<double> lambda;
    GramMatrix(A, E);
    SymmetricEigen(E, lambda);
    const std::size_t c = lambda.size();
    std::vector<double> D(c, 0.0);
    // An eigenvalue of 4 gives 0.5. Those at or below the cutoff, meaning singular values up to
    // 1e-5, keep a factor of 0, so their directions drop out instead of dividing by almost zero.
    // Small negatives from rounding never reach the square root.
    for (std::size_t k = 0; k < c; ++k)
        if (lambda[k] > 1e-10) D[k] = 1.0 / std::sqrt(lambda[k]);

    // E scaled column-wise by D is E·D.
    DenseMatrix ED = E;
    for (auto& row : ED)
        for (std::size_t k = 0; k < c; ++k) row[k] *= D[k];

    DenseMatrix U, V, At, Ut, VD;
    // For a 2 by 3 input, E is 2 by 2, V is 3 by 2 and the result is 3 by 2.
    if (m <= n) {
        // E holds the left singular vectors: V = Aᵀ·U·D, P = (V·D)·Uᵀ.
        transpose(A, At);
        MatrixProduct(At, ED, V);
        transpose(E, Ut);
    } else {
        // E holds the right singular vectors: U = A·V·D, P = (V·D)·Uᵀ.
        V = E;
        MatrixProduct(A, ED, U);
        transpose(U, Ut);
    }
    VD = V;
    // This second scaling supplies the inverse singular values; the one in ED only normalised the
    // computed vectors. For the 1 by 1 matrix 2, the eigenvalue is 4, D is 0.5, V is 2 × 0.5 = 1
    // and the result is 0.5.
    for (auto& row : VD)
        for (std::size_t k = 0; k < c; ++k) row[k] *= D[k];
    MatrixProduct(VD, Ut, P);
}

} // namespace kez
