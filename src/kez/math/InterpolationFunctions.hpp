#pragma once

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

namespace detail {
// The spline evaluation with the text to throw for a degenerate bracketing interval, so that the
// interpolator can report its own name.
double evaluateSpline(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& y2,
                      double xv, const char* badIntervalText);
} // namespace detail

} // namespace kez
