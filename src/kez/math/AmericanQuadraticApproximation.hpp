#pragma once

namespace kez {

// American call (phi = 1) or put (phi = -1) on an asset with a continuous yield q, by the Ju-Zhong
// refinement of the Barone-Adesi-Whaley quadratic approximation, per unit of the underlying. The
// critical price is searched from S with the given tolerance and iteration limit; `unused` is not
// read. A put with r <= 0 and a call with q <= 0 are never exercised early and get the European
// value. The critical price
// must meet its exercise condition: one that does not raises Error naming the option.
double AmericanQuadraticApproximation(double S, double K, double r, double q, double sigma, double T, int phi,
                                      int iterationLimit, double tolerance, double unused = 0.0);

} // namespace kez
