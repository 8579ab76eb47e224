#pragma once

#include "kez/metrics/framework/Figures.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace kez {

class FXOptionBase;
class YieldCurve;

namespace metrics {

struct UnifiedMarketScenario;

struct OptionGreeks;

// The dates of a held option, kept beside it: a vanilla option re-created from a surface prices on
// year fractions and carries none of its own.
struct HeldOptionDates {
    Date reference;
    Date expiry;
    Date delivery;
    Date premium;
};

// The market inputs at which the equity and commodity option adapters re-create a held option:
// underlying price, volatility, continuously compounded discount rate and underlying yield
// (dividend or convenience yield).
struct OptionRepricingPoint {
    double spot = 0.0;
    double volatility = 0.0;
    double rate = 0.0;
    double yield = 0.0;
};

// A copy of a vanilla, digital, barrier or double-digital option; null for any other kind.
boost::shared_ptr<FXOptionBase> copyListedOption(const FXOptionBase& option);

// The adapter's own copy of a vanilla, digital, barrier or double-digital option; any other kind
// throws std::runtime_error "<adapter>: Unsupported FXOptionBase derived type".
boost::shared_ptr<FXOptionBase> copyHeldOption(const FXOptionBase& option, const std::string& adapter);

// The notional the product holds (a digital's in absolute value); 0 for another kind.
double heldOptionNotional(const FXOptionBase& option);

// A new product with the held option's terms, times, exercise style, pricing method, path count and
// barrier and payout settings, at the given point. Base and scenario values of an adapter both
// come from here, so an unchanged market gives the base value exactly.
std::unique_ptr<FXOptionBase> recreateOptionAt(const FXOptionBase& held, const OptionRepricingPoint& point,
                                               const std::string& adapter);

// The held option's own inputs (what recreateOptionAt at an unchanged market takes).
OptionRepricingPoint heldOptionPoint(const FXOptionBase& option);

// The position's Greeks per unit of each market input, for the Greeks P&L explain (which multiplies
// them by the moves of spot, volatility, rate and time): delta dV/dS, gamma d2V/dS2, vega dV/dsigma,
// rho dV/dr (central differences of the re-created option) and theta dV/dt per year (the product's
// one-day theta x 365), with price the discounted market value V. NaN rho when the product refuses it.
// A vanilla splits its theta: theta_delivery is -dV/dTd per year of its time to delivery alone (a
// central difference of the re-created option, 0 at expiry, where theta is 0); the other kinds leave
// it NaN.
OptionGreeks perUnitOptionGreeks(FXOptionBase& held, const std::string& adapter);

// Years from the snapshot date of a previous state to the reference date: one day (1/365) when the
// state names no date, 0 for the same day or a later one; an unreadable date raises naming it.
double yearsSinceOptionSnapshot(const std::string& snapshotDate, const Date& reference, const std::string& adapter);

// The snapshot date of a previous state; an unreadable text raises std::invalid_argument naming it.
Date optionSnapshotDate(const std::string& snapshotDate, const std::string& adapter);

// True when the scenario holds at least one volatility surface (a null entry holds none).
bool scenarioCarriesSurfaces(const UnifiedMarketScenario& scenario);

// The curve's continuously compounded zero rate to the date on its own day counter.
double continuousZeroRate(const YieldCurve& curve, const Date& date);

// A figure's value as the option adapters give it: `value`, or, when it is not a finite number
// (NaN or infinite), the failure "<what> is not a finite number" (ERROR_FALLBACK, NaN), so that no
// such value passes for a result.
FigureValue finiteOptionFigure(double value, std::string_view what);

// "YYYY-MM-DD"; "" for a date outside the valid serial range 367 to 109574 (the null date too).
std::string optionDateText(const Date& date);

} // namespace metrics
} // namespace kez
