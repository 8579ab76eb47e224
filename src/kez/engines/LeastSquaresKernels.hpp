#pragma once

#include <cmath>

#include "kez/core/HostDevice.hpp"

// The per-step logic of the Longstaff-Schwartz pricer shared by the device kernels, the emulated
// device path and the tests: the payoffs, the regression record built from the moments of the
// in-the-money prices, the projection of one path onto the regression, and the cash-flow rule.
// Double precision throughout.

namespace kez {

// Fewer in-the-money paths than this leave a step unregressed: its cash flows are only discounted.
constexpr int kLsmcMinInTheMoney = 4;
// Entries reserved per time step for its regression record; the first 12 are used.
constexpr int kLsmcRecordSize = 16;

struct PayoffCall {
    double K;
    KEZ_HOST_DEVICE double operator()(double S) const { return S > K ? S - K : 0.0; }
    KEZ_HOST_DEVICE bool InTheMoney(double S) const { return S > K; }
};

struct PayoffPut {
    double K;
    KEZ_HOST_DEVICE double operator()(double S) const { return S < K ? K - S : 0.0; }
    KEZ_HOST_DEVICE bool InTheMoney(double S) const { return S < K; }
};

// Count and power sums of the in-the-money prices of one step.
struct LsmcMoments {
    double n = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    double s4 = 0.0;

    KEZ_HOST_DEVICE void Add(double S) {
        const double S2 = S * S;
        n += 1.0;
        s1 += S;
        s2 += S2;
        s3 += S2 * S;
        s4 += S2 * S2;
    }
};

// Fills record[0..11]: R (R00, R01, R02, R11, R12, R22), the upper-triangular factor with
// non-negative diagonal of the design matrix A with rows (1, S, S^2), and the lower-triangular
// entries of R M ((0,0), (1,0), (2,0), (1,1), (2,1), (2,2)), M the pseudo-inverse of R^T R.
// R is built from the moments alone (R^T R = A^T A); a column whose remainder vanishes gets a zero
// diagonal and row, as a skipped Householder reflection leaves it. For an invertible R, R M is
// R^{-T}, formed by triangular inversion; otherwise M comes from a cyclic Jacobi diagonalisation of
// R^T R with the reciprocals of eigenvalues below 1e-12 taken as 0.
KEZ_HOST_DEVICE inline void LsmcRegressionRecord(const LsmcMoments& m, double* record) {
    double R[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    const double G[3][3] = {{m.n, m.s1, m.s2}, {m.s1, m.s2, m.s3}, {m.s2, m.s3, m.s4}};
    R[0][0] = sqrt(m.n);
    if (R[0][0] > 0.0) {
        R[0][1] = m.s1 / R[0][0];
        R[0][2] = m.s2 / R[0][0];
    }
    // The remainders carry the cancellation of the moments: a remainder at rounding level of its
    // column's norm means the column lies in the span of the ones before it.
    const double d1 = G[1][1] - R[0][1] * R[0][1];
    if (d1 > 1e-13 * G[1][1] && d1 > 0.0) {
        R[1][1] = sqrt(d1);
        R[1][2] = (G[1][2] - R[0][1] * R[0][2]) / R[1][1];
    }
    const double d2 = G[2][2] - R[0][2] * R[0][2] - R[1][2] * R[1][2];
    if (d2 > 1e-13 * G[2][2] && d2 > 0.0) R[2][2] = sqrt(d2);

    double RM[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    if (R[0][0] > 0.0 && R[1][1] > 0.0 && R[2][2] > 0.0) {
        // Inverse of the upper-triangular R, then its transpose.
        double I[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
        I[0][0] = 1.0 / R[0][0];
        I[1][1] = 1.0 / R[1][1];
        I[2][2] = 1.0 / R[2][2];
        I[0][1] = -R[0][1] * I[1][1] / R[0][0];
        I[1][2] = -R[1][2] * I[2][2] / R[1][1];
        I[0][2] = -(R[0][1] * I[1][2] + R[0][2] * I[2][2]) / R[0][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j) RM[i][j] = I[j][i];
    } else {
        double a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k) sum += R[k][i] * R[k][j];
                a[i][j] = sum;
            }
        double V[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (int sweep = 0; sweep < 16; ++sweep) {
            if (sqrt(2.0 * (a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2])) < 1e-12) break;
            for (int k = 0; k < 3; ++k) {
                const int p = pairs[k][0];
                const int q = pairs[k][1];
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta < 0.0 ? -1.0 : 1.0) / (fabs(theta) + sqrt(theta * theta + 1.0));
                const double c = 1.0 / sqrt(t * t + 1.0);
                const double s = t * c;
                for (int r = 0; r < 3; ++r) { // a <- a J
                    const double arp = a[r][p];
                    const double arq = a[r][q];
                    a[r][p] = c * arp - s * arq;
                    a[r][q] = s * arp + c * arq;
                }
                for (int r = 0; r < 3; ++r) { // a <- J^T a
                    const double apr = a[p][r];
                    const double aqr = a[q][r];
                    a[p][r] = c * apr - s * aqr;
                    a[q][r] = s * apr + c * aqr;
                }
                for (int r = 0; r < 3; ++r) {
                    const double vrp = V[r][p];
                    const double vrq = V[r][q];
                    V[r][p] = c * vrp - s * vrq;
                    V[r][q] = s * vrp + c * vrq;
                }
            }
        }
        double M[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
        for (int k = 0; k < 3; ++k) {
            const double inv = fabs(a[k][k]) < 1e-12 ? 0.0 : 1.0 / a[k][k];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) M[i][j] += V[i][k] * inv * V[j][k];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k) sum += R[i][k] * M[k][j];
                RM[i][j] = sum;
            }
    }
    record[0] = R[0][0];
    record[1] = R[0][1];
    record[2] = R[0][2];
    record[3] = R[1][1];
    record[4] = R[1][2];
    record[5] = R[2][2];
    record[6] = RM[0][0];
    record[7] = RM[1][0];
    record[8] = RM[2][0];
    record[9] = RM[1][1];
    record[10] = RM[2][1];
    record[11] = RM[2][2];
}

// The weights w = (R M)^T q of one price S, q the row of A R^{-1}: summed as w y over the
// in-the-money paths they give beta = M A^T y.
KEZ_HOST_DEVICE inline void LsmcProjection(const double* record, double S, double* w) {
    const double r0 = record[0] == 0.0 ? 0.0 : 1.0 / record[0];
    const double r1 = record[3] == 0.0 ? 0.0 : 1.0 / record[3];
    const double r2 = record[5] == 0.0 ? 0.0 : 1.0 / record[5];
    const double q0 = r0;
    const double q1 = (S - record[1] * r0) * r1;
    const double q2 = (S * S - record[2] * r0 - record[4] * q1) * r2;
    w[0] = record[6] * q0 + record[7] * q1 + record[8] * q2;
    w[1] = record[9] * q1 + record[10] * q2;
    w[2] = record[11] * q2;
}

// The cash flow of one path after a step at price S: exercise when the payoff exceeds 1e-8 and
// the discounted regression estimate; otherwise the discounted cash flow.
template <class Payoff>
KEZ_HOST_DEVICE inline double LsmcUpdateCashflow(const Payoff& payoff, const double* beta, double disc, double S,
                                                 double cashflow) {
    const double value = payoff(S);
    const double continuation = (beta[0] + beta[1] * S + beta[2] * S * S) * disc;
    if (value <= 1e-8 || value <= continuation) return cashflow * disc;
    return value;
}

} // namespace kez
