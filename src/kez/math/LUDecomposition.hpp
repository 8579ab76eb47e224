#pragma once

#include <vector>

namespace kez {

// Crout LU decomposition with implicit partial pivoting, working in place on the caller's n row
// pointers of n doubles. Used by the matrix inverse. Failures are thrown as plain texts.
class LUdcmp {
public:
    // Decomposes `a` in place and fills indx (n entries) with the row interchanged at each step.
    LUdcmp(double** a, int n, std::vector<int>& indx);

    // Solves A x = b for one right-hand side of n entries.
    void solve(const std::vector<double>& b, std::vector<double>& x) const;
    // Solves for the n columns of the n-by-n matrix B, writing the solutions as the columns of X.
    void solve(double** B, double** X) const;

    // +1 or -1, the sign of the row permutation.
    double d() const { return m_d; }
    int size() const { return m_n; }
    const std::vector<int>& indx() const { return m_indx; }

private:
    int m_n;
    double** m_a;
    // Kept by value so that the solver does not depend on the lifetime of the caller's vector.
    std::vector<int> m_indx;
    double m_d;
};

// LU decomposition with implicit partial pivoting, in place; perm[i] is the index, in the matrix as
// given, of the row now in row i. Returns the permutation sign.
double LUDecomp(double** a, int n, std::vector<int>& perm);

// Solves A x = b with a matrix decomposed by LUDecomp; x must hold n entries.
void LUSolve(int n, const std::vector<int>& perm, std::vector<double>& x, double** a, const std::vector<double>& b);

} // namespace kez
