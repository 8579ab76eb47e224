#pragma once

#include <cmath>

namespace kez {
namespace script_ops {

// The scalar operations of the payoff language. Constant folding and every evaluator take them
// from here, so that a folded constant is the value the script would have computed on a path.

inline double add(double a, double b) { return a + b; }
inline double subtract(double a, double b) { return a - b; }
inline double multiply(double a, double b) { return a * b; }
inline double divide(double a, double b) { return a / b; }
inline double power(double a, double b) { return std::pow(a, b); }
inline double log(double x) { return std::log(x); }
inline double sqrt(double x) { return std::sqrt(x); }
// Flips the sign bit, so that 0 gives -0 and a NaN keeps its payload.
inline double negate(double x) { return -x; }

// MAX and MIN combine their arguments from the left: a later value replaces the running result
// only when strictly larger (smaller), so ties and NaN keep the value already held.
inline double maxStep(double running, double next) { return next > running ? next : running; }
inline double minStep(double running, double next) { return running > next ? next : running; }

// SMOOTH(x, above, below, width): which values it needs, and the straight line between them.
enum class SmoothCase { Below, Above, Blend };
inline SmoothCase smoothCase(double x, double halfWidth) {
    if (x < -halfWidth)
        return SmoothCase::Below;
    if (x > halfWidth)
        return SmoothCase::Above;
    return SmoothCase::Blend;
}
inline double smoothBlend(double x, double halfWidth, double above, double below) {
    return below + (above - below) * 0.5 / halfWidth * (halfWidth + x);
}
inline double smooth(double x, double above, double below, double width) {
    const double h = width * 0.5;
    switch (smoothCase(x, h)) {
    case SmoothCase::Below:
        return below;
    case SmoothCase::Above:
        return above;
    case SmoothCase::Blend:
        break;
    }
    return smoothBlend(x, h, above, below);
}

} // namespace script_ops
} // namespace kez
