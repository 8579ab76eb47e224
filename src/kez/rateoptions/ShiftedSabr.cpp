#include "kez/rateoptions/ShiftedSabr.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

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
    // A NaN forward, strike or time answers NaN; the domain of the expansion is checked as QuantLib
    // checks it, as the formula would otherwise answer NaN for a strike below the shift.
    if (std::isnan(K) || std::isnan(F) || std::isnan(T) || std::isnan(nu) || std::isnan(shift))
        return std::numeric_limits<double>::quiet_NaN();
    const std::pair<const char*, double> finiteArguments[] = {{"K", K},   {"F", F},         {"T", T},
                                                              {"nu", nu}, {"alpha", alpha}, {"shift", shift}};
    for (const auto& [name, value] : finiteArguments)
        if (std::isinf(value)) refuse(name, value, "finite");
    if (T < 0.0) refuse("T", T, "at least 0");
    // A vol of vol is a size: the expansion still answers a number for a negative one, which QuantLib
    // refuses.
    if (nu < 0.0) refuse("nu", nu, "at least 0");
    // Both volatilities come from the Black price at the shifted strike and forward, which needs both
    // above 0 whatever the backbone.
    if (!(K + shift > 0.0)) refuse("K + shift", K + shift, "above 0");
    if (!(F + shift > 0.0)) refuse("F + shift", F + shift, "above 0");
    return sabrVolatility(K, F, T, alpha, rho, nu, beta, shift, normal);
}

double sabrFitObjective(unsigned dimension, const double* x, double* gradient, void* data) {
    return sabrCalibrationObjective(dimension, x, gradient, data);
}

} // namespace kez
