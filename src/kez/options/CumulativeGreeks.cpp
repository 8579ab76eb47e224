#include "kez/options/CumulativeGreeks.hpp"

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {
namespace cumulative {

int fixingCount(double T) {
    const double days = 365.0 * T;
    if (days >= static_cast<double>(kMaxFixings) + 1.0)
        KEZ_FAIL("a time to expiry of ", T, " years has more daily fixings than the ", kMaxFixings,
                 " a cumulative product counts");
    // T of a whole number of days under Act/365 gives 365 T a hair below that number (12 / 365 x 365
    // is 11.999...): it counts as the whole day rather than losing a fixing.
    const double whole = std::floor(days + 1e-7);
    if (whole <= 0.0) return 0;
    return static_cast<int>(whole);
}

Date startDate(const Date& referenceDate, const Date& valuationDate) {
    return valuationDate.SerialNumber() > referenceDate.SerialNumber() ? valuationDate : referenceDate;
}

bool applyBump(const std::string& name, const char* jointName, double bump, double extra, double& S, double& sigma,
               double& rd, double& rf, double& T, double& Td) {
    if (name == "spot" || name == "forward")
        S += bump;
    else if (name == "volatility")
        sigma += bump;
    else if (name == "rd")
        rd += bump;
    else if (name == "rf")
        rf += bump;
    else if (name == "t") {
        T += bump;
        Td += bump;
        if (T < 0.0) T = 0.0;
        if (Td < 0.0) Td = 0.0;
    } else if (name == jointName) {
        sigma += extra;
        S += bump;
    } else
        return false;
    return true;
}

} // namespace cumulative
} // namespace kez
