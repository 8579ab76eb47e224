/*
 * Fits a cubic spline by solving a tridiagonal system for its second derivatives, evaluates
 * splines and straight lines between nodes, and converts quoted rates to continuous ones. A caller
 * runs the set-up first, which turns the end markers in y2 into the solution, then passes the same
 * x, y and y2 to the evaluation for as many points as it needs. The vector forms check sizes and
 * hand raw pointers to the array forms.
 */
#include "kez/math/InterpolationFunctions.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kez {

namespace {
constexpr const char* kSplineSizes = "interpolate1d3Spline: vectors must be the same size";
// Fewer than two nodes leave no interval to fit; answering anyway would read past the nodes.
constexpr const char* kSplineTooFew = "interpolate1d3Spline: at least two nodes are required";
} // namespace

void interpolate1d3Spline(const std::vector<double>& x, const std::vector<double>& y, double leftSlope,
                          double rightSlope, std::vector<double>& y2, bool secantEnds) {
    const std::size_t n = x.size();
    if (n != y.size()) throw kSplineSizes;
    // Must come before the allocation below: with no nodes, n - 1 would wrap to a huge unsigned
    // size.
    if (n < 2) throw kSplineTooFew;
    // The caller's table carries the end markers in and the result out, so it must match the nodes.
    if (y2.size() != n) throw kSplineSizes;
    std::vector<double> u(n - 1);
    interpolate1d3Spline(x.data(), y.data(), n, leftSlope, rightSlope, y2.data(), secantEnds, u.data());
}

// Forward sweep, then back substitution. Until the last loop y2[i] holds a factor and u[i] a
// constant, such that the solution at i is factor * solution at i + 1 + constant. For x = 0, 1, 2
// and y = 0, 1, 0 with natural ends, i = 1 gives sig 0.5, p 2, factor -0.25 and u[1] = -3, and y2
// ends as 0, -3, 0.
void interpolate1d3Spline(const double* x, const double* y, std::size_t n, double leftSlope, double rightSlope,
                          double* y2, bool secantEnds, double* u) {
    if (std::fabs(y2[0]) < 1e-10) {
        u[0] = 0.0;
        // A secant end is a clamped end whose slope equals the interval's own quotient, so its
        // constant is 0 under either marker.
        y2[0] = secantEnds ? -0.5 : 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = secantEnds ? 0.0 : (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - leftSlope);
    }

    const double h = x[n - 1] - x[n - 2];
    double qn = 0.0;
    double un = 0.0;
    if (std::fabs(y2[n - 1]) < 1e-10) {
        qn = secantEnds ? 0.5 : 0.0;
        un = 0.0;
    } else {
        qn = 0.5;
        un = secantEnds ? 0.0 : (3.0 / h) * (rightSlope - (y[n - 1] - y[n - 2]) / h);
    }

    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }

    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    // Runs from n - 2 down to 0, since each step needs the finished y2[k + 1].
    for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

namespace detail {

double evaluateSpline(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& y2,
                      double xv, const char* badIntervalText) {
    const std::size_t n = x.size();
    if (n != y.size()) throw kSplineSizes;
    if (n < 2) throw kSplineTooFew;
    if (y2.size() != n) throw kSplineSizes;
    return evaluateSpline(x.data(), y.data(), y2.data(), n, xv, badIntervalText);
}

} // namespace detail

double interpolate1d3Spline(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& y2, double xv) {
    return detail::evaluateSpline(x, y, y2, xv, "interpolate1d3Spline: Bad X array");
}

double interpolate1d(const std::vector<double>& x, const std::vector<double>& y, double xv, bool extrapolate) {
    const std::size_t n = x.size();
    if (n < 2) {
        if (n == 1 && xv == x[0]) {
            if (y.empty()) throw "interpolate1d: vectors must be the same size";
            return y[0];
        }
        throw "interpolate1d: less than two elements in the array";
    }
    if (n != y.size()) throw "interpolate1d: vectors must be the same size";

    if (xv <= x[0]) {
        if (!extrapolate) return y[0];
        return (y[1] - y[0]) * (xv - x[0]) / (x[1] - x[0]) + y[0];
    }
    if (xv >= x[n - 1]) {
        if (!extrapolate) return y[n - 1];
        return (y[n - 1] - y[n - 2]) * (xv - x[n - 2]) / (x[n - 1] - x[n - 2]) + y[n - 2];
    }
    // The first node above xv; none only for a NaN point, since x[0] < xv < x[n-1] here.
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), xv) - x.begin());
    if (i == 0 || i >= n) throw "interpolate1d: Invalid Data";
    return (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (xv - x[i - 1]) + y[i - 1];
}

double toContinuousRate(double rate, int days, int basis, int compounding) {
    double d = static_cast<double>(days);
    // Zero or negative days become a tiny positive term, since the last line divides by d.
    if (d < 1e-10) d = 1e-6;
    if (compounding == -1) return rate;
    double df = 1.0 / (d * rate / basis + 1.0);
    // For 365 days at 0.05 on basis 365 with compounding 2, df is 1.025^-2, about 0.9518, and the
    // result about 0.04939.
    if (compounding != 0 && d >= 365.0) df = std::pow(1.0 + rate / compounding, -(compounding * d) / basis);
    return -std::log(df) * 365.0 / d;
}

} // namespace kez
