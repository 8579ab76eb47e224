#include "kez/rateoptions/ShiftedSabr.hpp"

#include "kez/rateoptions/SabrCalibration.hpp"

namespace kez {

double shiftedSabrVol(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                      bool normal) {
    return sabrVolatility(K, F, T, alpha, rho, nu, beta, shift, normal);
}

double sabrFitObjective(unsigned dimension, const double* x, double* gradient, void* data) {
    return sabrCalibrationObjective(dimension, x, gradient, data);
}

} // namespace kez
