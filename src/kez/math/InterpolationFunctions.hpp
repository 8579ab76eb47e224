#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kez {

// Cubic-spline set-up. On input the first and last entries of y2 are end markers: below 1e-10 in
// absolute value asks for a natural end, anything else for a clamped end with the given slope.
// With secantEnds set, both ends take the slope of their end interval instead. On output y2 holds
// the second derivative at every node. Failures are thrown as plain texts.
void interpolate1d3Spline(const std::vector<double>& x, const std::vector<double>& y, double leftSlope,
                          double rightSlope, std::vector<double>& y2, bool secantEnds);

// Spline value at xv from the table made by the set-up; linear continuation outside the nodes.
double interpolate1d3Spline(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& y2, double xv);

// Piecewise-linear value at xv; flat outside the nodes unless extrapolate is set.
double interpolate1d(const std::vector<double>& x, const std::vector<double>& y, double xv, bool extrapolate);

// A quoted rate over `days` on a `basis`-day year as a continuously compounded rate on 365 days.
// compounding: -1 continuous, 0 simple, otherwise periods per year (simple below one year).
double toContinuousRate(double rate, int days, int basis, int compounding);

// The same spline over caller-owned arrays of n nodes, for callers that keep their rows on the stack
// and must not allocate per call: `work` holds at least n - 1 doubles. Sizes are the caller's to check
// (n at least 2); the arithmetic is the vector form's, so both give the same bits.
void interpolate1d3Spline(const double* x, const double* y, std::size_t n, double leftSlope, double rightSlope,
                          double* y2, bool secantEnds, double* work);
inline double interpolate1d3Spline(const double* x, const double* y, const double* y2, std::size_t n, double xv);

namespace detail {
// The spline evaluation with the text to throw for a degenerate bracketing interval, so that the
// interpolator can report its own name.
double evaluateSpline(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& y2,
                      double xv, const char* badIntervalText);

// The evaluation over raw arrays, inline because queries call it in their inner loops.
inline double evaluateSpline(const double* x, const double* y, const double* y2, std::size_t n, double xv,
                             const char* badIntervalText) {
    if (xv < x[0]) {
        const double h = x[1] - x[0];
        return ((y[1] - y[0]) / h - (y2[1] * 0.5 + y2[0]) * h / 3.0) * (xv - x[0]) + y[0];
    }
    if (xv > x[n - 1]) {
        const double h = x[n - 1] - x[n - 2];
        return ((y2[n - 2] * 0.5 + y2[n - 1]) * h / 3.0 + (y[n - 1] - y[n - 2]) / h) * (xv - x[n - 1]) + y[n - 1];
    }
    // The first interior node above xv closes the interval (the last node when there is none), so
    // a point on an interior node falls in the interval to its right; a forward scan beats a binary
    // search on short rows and finds the same node.
    std::size_t hi = 1;
    if (n <= 16) {
        while (hi < n - 1 && !(xv < x[hi])) ++hi;
    } else {
        hi = static_cast<std::size_t>(std::upper_bound(x + 1, x + n - 1, xv) - x);
    }
    const std::size_t lo = hi - 1;
    const double h = x[hi] - x[lo];
    if (std::fabs(h) < 1e-10) throw badIntervalText;
    const double a = (x[hi] - xv) / h;
    const double b = (xv - x[lo]) / h;
    return ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0 + (b * y[hi] + a * y[lo]);
}
} // namespace detail

inline double interpolate1d3Spline(const double* x, const double* y, const double* y2, std::size_t n, double xv) {
    return detail::evaluateSpline(x, y, y2, n, xv, "interpolate1d3Spline: Bad X array");
}

} // namespace kez
