/*
 * Defines the adapter's constructor and queries for a build without the smile engine. It defines
 * the same members as VolatilitySurfaceAdapter.cpp, so a program can link only one of the two
 * sources.
 */
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"

#include "kez/core/Error.hpp"

namespace kez {

// The smile engine is not part of this build yet: the engine form refuses clearly.
VolatilitySurfaceAdapter::VolatilitySurfaceAdapter(const Date&, double, const std::vector<Period>&,
                                                   const std::vector<std::string>&, const XMatrix& volatilities,
                                                   const YieldCurve&, const YieldCurve&, const Calendar&,
                                                   std::int32_t, std::int32_t, std::int32_t,
                                                   const FXForwardPointsCurve&, bool, bool, const Date&,
                                                   std::int32_t, std::int32_t)
    : m_volatilities(volatilities) {
    // Raising here means that no adapter is ever completed, so callers meet the error at
    // construction and not at their first query.
    KEZ_FAIL("VolatilitySurfaceAdapter: the smile engine is not available in this build");
}

// The zeros below are not market values: they only complete the class for the linker.
double VolatilitySurfaceAdapter::GetVolatility(double, const Date&, std::int32_t) const { return 0.0; }
double VolatilitySurfaceAdapter::DomesticRate(const Date&, bool) const { return 0.0; }
double VolatilitySurfaceAdapter::ForeignRate(const Date&, bool) const { return 0.0; }
double VolatilitySurfaceAdapter::Forward(const Date&, bool) const { return 0.0; }
double VolatilitySurfaceAdapter::ATMVol(const Date&) const { return 0.0; }

} // namespace kez
