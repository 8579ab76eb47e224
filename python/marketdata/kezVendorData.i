// Python classes of the market-data layer.
// The SABR volatility of a shifted forward and strike, as the vendor swaption smiles use it.

%{
#include "kez/rateoptions/ShiftedSabr.hpp"
%}

%feature("docstring") kez::shiftedSabrVol
"shiftedSabrVol(K, F, T, alpha, rho, nu, beta, shift, normal) -> float

Hagan's SABR volatility at strike K + shift and forward F + shift (decimals, 0.03 for 3 %), expiry T
in years. normal False gives the lognormal (Black) volatility, a decimal; normal True gives the
normal (Bachelier) volatility, in rate units, whose undiscounted option price at the shifted forward
and strike equals the Black price, far into the wings too (where that price is below any double,
the inversion runs on its logarithm). alpha at or below 0, rho outside (-1, 1) or beta outside
[0, 1], K + shift or F + shift at or below 0, T below 0 or an infinite argument raise ValueError naming
it (as QuantLib's checks refuse them); a NaN strike, forward, time, nu or shift answers NaN; nu is floored at
1e-10.";

namespace kez {
double shiftedSabrVol(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                      bool normal);
}
