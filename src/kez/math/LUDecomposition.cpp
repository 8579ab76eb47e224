/*
 * Factors a square matrix in place into a unit lower triangle, kept below the diagonal, and an
 * upper triangle on and above it, then solves linear systems by forward and back substitution. The
 * class and the free functions share the pivoting helpers but record row order differently: the
 * class stores the swap made at each step, LUDecomp the final order. Solving needs the overwritten
 * rows and the matching record, both unchanged since the decomposition.
 */
#include "kez/math/LUDecomposition.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace kez {

namespace {
// Every routine needs at least one row, and row pointers to index.
void checkMatrix(double** a, int n, const char* text) {
    if (n < 1 || a == nullptr) throw text;
    for (int i = 0; i < n; ++i)
        if (a[i] == nullptr) throw text;
}

// The implicit-pivoting scale of each row, 1 / its largest magnitude; `singular` for a zero row.
std::vector<double> rowScales(double** a, int n, const char* singular) {
    std::vector<double> scale(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        // A row {2, -8} gets scale 1/8. Scales are taken once, before elimination starts changing
        // the rows.
        for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
        if (big == 0.0) throw singular;
        scale[i] = 1.0 / big;
    }
    return scale;
}

// The row from k down with the largest scaled magnitude in column k, swapped into row k (its
// scale moving with it); `singular` when none is positive. A NaN entry never compares greater,
// so a column of NaNs is refused too.
int pivotIntoRow(double** a, int n, int k, std::vector<double>& scale, const char* singular) {
    double big = 0.0;
    int pivot = k;
    for (int i = k; i < n; ++i) {
        // Rows {1, 100} and {1, 1} score 0.01 and 1 in column 0, so the second is chosen although
        // the entries are equal. On a tie the upper row stays.
        const double temp = scale[i] * std::fabs(a[i][k]);
        if (temp > big) {
            big = temp;
            pivot = i;
        }
    }
    if (!(big > 0.0)) throw singular;
    if (pivot != k) {
        // The whole row moves, including the multipliers left of column k, so the lower triangle
        // follows the row order.
        for (int j = 0; j < n; ++j) std::swap(a[pivot][j], a[k][j]);
        // scale[k] can keep its old value because later steps look only at rows below k.
        scale[pivot] = scale[k];
    }
    return pivot;
}
} // namespace

LUdcmp::LUdcmp(double** a, int n, std::vector<int>& indx) : m_n(n), m_a(a), m_d(1.0) {
    checkMatrix(a, n, "LUdcmp: the matrix needs at least one row");
    std::vector<double> scale = rowScales(a, n, "Singular matrix in LUdcmp");
    m_indx.assign(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        const int imax = pivotIntoRow(a, n, k, scale, "Singular matrix in LUdcmp");
        if (imax != k) m_d = -m_d;
        m_indx[k] = imax;
        for (int i = k + 1; i < n; ++i) {
            // With rows {4, 3} and {2, 5} the multiplier 0.5 replaces the 2, and the 5 becomes 5 -
            // 0.5 * 3 = 3.5.
            const double temp = a[i][k] /= a[k][k];
            for (int j = k + 1; j < n; ++j) a[i][j] -= temp * a[k][j];
        }
    }
    // Set only once every step has succeeded: a singular matrix leaves the caller's vector as it
    // was, though the rows may already be changed.
    indx = m_indx;
}

void LUdcmp::solve(const std::vector<double>& b, std::vector<double>& x) const {
    const std::size_t n = static_cast<std::size_t>(m_n);
    if (b.size() != n || x.size() != n) throw "LUdcmp::solve bad sizes";
    x = b;
    // One-based position of the first nonzero entry, 0 while none is found. For a permuted {0, 0,
    // 5, 1} it becomes 3, so the last row starts its sum at j = 2.
    int ii = 0;
    for (int i = 0; i < m_n; ++i) {
        const int ip = m_indx[i];
        double sum = x[ip];
        // Replays the interchange of step i, in the order the decomposition made them.
        x[ip] = x[i];
        if (ii != 0) {
            for (int j = ii - 1; j < i; ++j) sum -= m_a[i][j] * x[j];
        } else if (sum != 0.0) {
            ii = i + 1;
        }
        x[i] = sum;
    }
    for (int i = m_n - 1; i >= 0; --i) {
        double sum = x[i];
        for (int j = i + 1; j < m_n; ++j) sum -= m_a[i][j] * x[j];
        x[i] = sum / m_a[i][i];
    }
}

void LUdcmp::solve(double** B, double** X) const {
    if (B == nullptr || X == nullptr) throw "LUdcmp::solve bad sizes";
    for (int i = 0; i < m_n; ++i)
        if (B[i] == nullptr || X[i] == nullptr) throw "LUdcmp::solve bad sizes";
    std::vector<double> column(static_cast<std::size_t>(m_n));
    std::vector<double> solution(static_cast<std::size_t>(m_n));
    for (int c = 0; c < m_n; ++c) {
        // Column c of B is copied out before column c of X is written, so B and X may be the same
        // matrix.
        for (int r = 0; r < m_n; ++r) column[r] = B[r][c];
        solve(column, solution);
        for (int r = 0; r < m_n; ++r) X[r][c] = solution[r];
    }
}

double LUDecomp(double** a, int n, std::vector<int>& perm) {
    checkMatrix(a, n, "LUDecomp: the matrix needs at least one row");
    perm.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) perm[i] = i;
    std::vector<double> scale = rowScales(a, n, "Singular matrix in LUDecomp");
    double d = 1.0;
    for (int k = 0; k < n; ++k) {
        const int p = pivotIntoRow(a, n, k, scale, "Singular matrix in LUDecomp");
        if (p != k) {
            std::swap(perm[k], perm[p]);
            d = -d;
        }
        for (int i = k + 1; i < n; ++i) {
            // A zero multiplier is already in place and would subtract nothing.
            if (a[i][k] == 0.0) continue;
            a[i][k] /= a[k][k];
            for (int j = k + 1; j < n; ++j) a[i][j] -= a[i][k] * a[k][j];
        }
    }
    return d;
}

void LUSolve(int n, const std::vector<int>& perm, std::vector<double>& x, double** a, const std::vector<double>& b) {
    checkMatrix(a, n, "LUSolve: the matrix needs at least one row");
    const std::size_t size = static_cast<std::size_t>(n);
    // The permutation indexes b, so it must be one of the n rows.
    if (perm.size() != size || b.size() != size) throw "LUSolve: bad sizes";
    for (int p : perm)
        if (p < 0 || p >= n) throw "LUSolve: bad sizes";
    x.resize(size);
    // perm {2, 0, 1} gives x = {b[2], b[0], b[1]}. x must not be the same vector as b, which is
    // still being read.
    for (int i = 0; i < n; ++i) x[i] = b[perm[i]];
    for (int j = 1; j < n; ++j) {
        double sum = x[j];
        for (int k = 0; k < j; ++k) sum -= a[j][k] * x[k];
        x[j] = sum;
    }
    // The last unknown has no terms to subtract; with n = 1 this division is the whole back
    // substitution.
    x[n - 1] /= a[n - 1][n - 1];
    for (int i = n - 2; i >= 0; --i) {
        double sum = x[i];
        for (int k = i + 1; k < n; ++k) sum -= a[i][k] * x[k];
        x[i] = sum / a[i][i];
    }
}

} // namespace kez
