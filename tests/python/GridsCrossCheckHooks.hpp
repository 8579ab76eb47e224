#pragma once

// Entry points of kez_testhooks for the cross-checks of the grid engines as the products drive them
// (tests/crosscheck/test_barrier_digital.py): plain numbers in, one value out.

namespace kezhooks {

// The barrier product's grid (method 6): 800 space steps, 365 implicit time steps and the upper spot
// argument 2.0; barrier codes 2 down-in, 3 down-out, 4 up-in, 5 up-out; T = Td.
double barrierProductGrid(bool call, double S, double K, double rd, double rf, double sigma, double T, double H,
                          int barrierType);

} // namespace kezhooks
