#include "kez/rateoptions/ShiftedSabr.hpp"

#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"

namespace kez {

double shiftedSabrVol(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                      bool normal) {
    // Outside these ranges Hagan's expansion has no meaning (the square root of 1 - rho^2, a
    // backbone above lognormal) yet still returns a number; a floored alpha would hide a zero vol.
    const auto refuse = [](const char* name, double value, const char* range) {
        throw std::invalid_argument(detail::concat("shiftedSabrVol: ", name, " ", value, " must be ", range));
    };
    if (!(alpha > 0.0)) refuse("alpha", alpha, "above 0");
    if (!(rho > -1.0 && rho < 1.0)) refuse("rho", rho, "inside (-1, 1)");
    if (!(beta >= 0.0 && beta <= 1.0)) refuse("beta", beta, "inside [0, 1]");
    return sabrVolatility(K, F, T, alpha, rho, nu, beta, shift, normal);
}

double sabrFitObjective(unsigned dimension, const double* x, double* gradient, void* data) {
    return sabrCalibrationObjective(dimension, x, gradient, data);
}

} // namespace kez
