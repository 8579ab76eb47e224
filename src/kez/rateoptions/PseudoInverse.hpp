#pragma once

// Dense helpers of the cap-stripping Newton solver: a matrix is a vector of rows of equal length.
// Results go to output arguments, which are cleared first. Failures are bare texts, as the solver
// that calls them reports them.

#include <vector>

namespace kez {

using DenseMatrix = std::vector<std::vector<double>>;

// C = A·B; an inner-dimension mismatch throws "Dimensions don't match".
void MatrixProduct(const DenseMatrix& A, const DenseMatrix& B, DenseMatrix& C);
// The smaller Gram matrix: A·Aᵀ when A has no more rows than columns, else Aᵀ·A.
void GramMatrix(const DenseMatrix& A, DenseMatrix& G);
// M (symmetric) is replaced by its unit eigenvectors, one per column; d gets the eigenvalues in
// descending order, column k belonging to d[k]. Failure to converge throws
// "Too many iterations in eigen systems".
void SymmetricEigen(DenseMatrix& M, std::vector<double>& d);
// Descending order of d, columns of M moved alike; among equal values the later one comes first.
void SortEigen(DenseMatrix& M, std::vector<double>& d);
// Moore-Penrose pseudo-inverse (n × m) of A (m × n), eigenvalues of the Gram matrix at or below
// 1e-10 dropped.
void PseudoInverse(const DenseMatrix& A, DenseMatrix& P);

} // namespace kez
