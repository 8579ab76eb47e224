#include "kez/metrics/options/OptionAdapterSupport.hpp"

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

boost::shared_ptr<FXOptionBase> copyListedOption(const FXOptionBase& option) {
    if (auto p = dynamic_cast<const VanillaOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new VanillaOption(*p));
    if (auto p = dynamic_cast<const DigitalOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new DigitalOption(*p));
    if (auto p = dynamic_cast<const VanillaBarriers*>(&option))
        return boost::shared_ptr<FXOptionBase>(new VanillaBarriers(*p));
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new DoubleDigitalOption(*p));
    return boost::shared_ptr<FXOptionBase>();
}

boost::shared_ptr<FXOptionBase> copyHeldOption(const FXOptionBase& option, const std::string& adapter) {
    boost::shared_ptr<FXOptionBase> copy = copyListedOption(option);
    if (!copy) throw std::runtime_error(adapter + ": Unsupported FXOptionBase derived type");
    return copy;
}

double heldOptionNotional(const FXOptionBase& option) {
    if (auto p = dynamic_cast<const VanillaOption*>(&option)) return p->GetFaceValue();
    if (auto p = dynamic_cast<const VanillaBarriers*>(&option)) return p->Notional();
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(&option)) return p->Payout();
    if (auto p = dynamic_cast<const DigitalOption*>(&option)) return std::fabs(p->Notional());
    return 0.0;
}

OptionRepricingPoint heldOptionPoint(const FXOptionBase& option) {
    OptionRepricingPoint in;
    in.spot = option.GetSpot();
    if (auto p = dynamic_cast<const VanillaOption*>(&option)) {
        in.volatility = p->GetVol();
        in.rate = p->GetKernelAccRate();
        in.yield = p->GetKernelUndRate();
    } else if (auto p = dynamic_cast<const DigitalOption*>(&option)) {
        in.volatility = p->Volatility();
        in.rate = p->DomesticRate();
        in.yield = p->ForeignRate();
    } else if (auto p = dynamic_cast<const VanillaBarriers*>(&option)) {
        in.volatility = p->Volatility();
        in.rate = p->DomesticRate();
        in.yield = p->ForeignRate();
    } else if (auto p = dynamic_cast<const DoubleDigitalOption*>(&option)) {
        in.volatility = p->Volatility();
        in.rate = p->DomesticRate();
        in.yield = p->ForeignRate();
    }
    return in;
}

std::unique_ptr<FXOptionBase> recreateOptionAt(const FXOptionBase& held, const OptionRepricingPoint& in,
                                               const std::string& adapter) {
    const int buySell = held.GetBuySell();
    if (auto p = dynamic_cast<const VanillaOption*>(&held)) {
        return std::unique_ptr<FXOptionBase>(new VanillaOption(
            p->GetCallPutType(), p->GetStrike(), in.volatility, p->GetTimeToExpiry(), p->GetTimeToDelivery(), in.rate,
            in.yield, in.spot, p->GetExerciseStyle(), p->GetMethod(), buySell, p->GetFaceValue(), p->GetNumPaths()));
    }
    if (auto p = dynamic_cast<const DigitalOption*>(&held)) {
        return std::unique_ptr<FXOptionBase>(new DigitalOption(
            p->DigitalType(), p->TimeToExpiry(), p->TimeToDelivery(), buySell, in.spot, p->Level(), in.volatility,
            in.rate, in.yield, p->Notional(), p->EngineKind(), p->SecondParameter(), p->RiskReversal(),
            p->Butterfly(), p->MonitoringMode()));
    }
    if (auto p = dynamic_cast<const VanillaBarriers*>(&held)) {
        return std::unique_ptr<FXOptionBase>(new VanillaBarriers(
            p->GetCallPutType(), p->BarrierType(), p->GetStrike(), p->Barrier(), in.volatility, p->TimeToExpiry(),
            p->TimeToDelivery(), in.rate, in.yield, in.spot, buySell, p->Notional(), p->SecondAmount(),
            p->PricingMethod(), p->MonitoringMode(), p->RiskReversal(), p->Butterfly(), p->Beta(), p->ShiftFlag(),
            p->LowerBarrier(), p->DeltaType(), p->PremiumFlag(), p->AtmType()));
    }
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(&held)) {
        return std::unique_ptr<FXOptionBase>(new DoubleDigitalOption(
            p->GetReferenceDate(), p->GetPremiumDate(), p->GetExpiryDate(), p->GetDeliveryDate(), p->LowBarrier(),
            p->HighBarrier(), p->TouchType(), buySell, in.spot, in.volatility, in.rate, in.yield, p->Payout(),
            p->LowerPayout(), p->UpperPayout(), p->GetExerciseStyle()));
    }
    throw std::runtime_error(adapter + ": Unsupported FXOptionBase derived type");
}

namespace {

// The value moves with the time to delivery through the forward and the discounting alone; theta
// counts a time that runs down, so the part is -dV/dTd. One-sided where the time is shorter than the
// step.
double deliveryTheta(const VanillaOption& held, const OptionRepricingPoint& at) {
    const double T = held.GetTimeToExpiry();
    if (T == 0.0) return 0.0;
    const double Td = held.GetTimeToDelivery();
    auto value = [&](double td) {
        return VanillaOption(held.GetCallPutType(), held.GetStrike(), at.volatility, T, td, at.rate, at.yield, at.spot,
                             held.GetExerciseStyle(), held.GetMethod(), held.GetBuySell(), held.GetFaceValue(),
                             held.GetNumPaths())
            .DiscMarketValue(true);
    };
    const double h = 1e-4;
    if (Td > h) return (value(Td - h) - value(Td + h)) / (2.0 * h);
    return (value(Td) - value(Td + h)) / h;
}

} // namespace

OptionGreeks perUnitOptionGreeks(FXOptionBase& held, const std::string& adapter) {
    OptionGreeks g;
    const OptionRepricingPoint base = heldOptionPoint(held);
    auto at = [&](double dS, double dVol, double dRate) {
        OptionRepricingPoint p = base;
        p.spot += dS;
        p.volatility += dVol;
        p.rate += dRate;
        return recreateOptionAt(held, p, adapter)->DiscMarketValue(true);
    };
    // Delta on the smaller relative step (its truncation grows with the step squared), gamma on the
    // larger one (its rounding grows with the inverse step squared).
    const double hd = base.spot * 1e-5, h = base.spot * 1e-4, v = 1e-4, r = 1e-4;
    const double p0 = at(0, 0, 0);
    g.price = held.DiscMarketValue(true);
    if (base.spot > 0.0) {
        g.delta = (at(hd, 0, 0) - at(-hd, 0, 0)) / (2.0 * hd);
        g.gamma = (at(h, 0, 0) - 2.0 * p0 + at(-h, 0, 0)) / (h * h);
    } else {
        g.delta = g.gamma = std::numeric_limits<double>::quiet_NaN();
    }
    g.vega = (at(0, v, 0) - at(0, -v, 0)) / (2.0 * v);
    try {
        g.rho = (at(0, 0, r) - at(0, 0, -r)) / (2.0 * r);
    } catch (const std::exception&) {
        g.rho = std::numeric_limits<double>::quiet_NaN();
    }
    g.theta = held.Theta(true, true) * 365.0;
    if (const auto* vanilla = dynamic_cast<const VanillaOption*>(&held))
        g.theta_delivery = deliveryTheta(*vanilla, base);
    return g;
}

double yearsSinceOptionSnapshot(const std::string& snapshotDate, const Date& reference, const std::string& adapter) {
    if (snapshotDate.empty()) return 1.0 / 365.0;
    const std::int32_t serial = optionSnapshotDate(snapshotDate, adapter).SerialNumber();
    const double days = static_cast<double>(reference.SerialNumber()) - serial;
    return days > 0.0 ? days / 365.0 : 0.0;
}

Date optionSnapshotDate(const std::string& snapshotDate, const std::string& adapter) {
    try {
        return Date(snapshotDate);
    } catch (const std::exception& e) {
        throw std::invalid_argument(adapter + ": previous state snapshot_date '" + snapshotDate +
                                    "' is not a date (" + e.what() + ")");
    }
}

bool scenarioCarriesSurfaces(const UnifiedMarketScenario& scenario) {
    for (const auto& entry : scenario.equity_vol_surfaces)
        if (entry.second) return true;
    return false;
}

double continuousZeroRate(const YieldCurve& curve, const Date& date) {
    return curve.ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
}

FigureValue finiteOptionFigure(double value, std::string_view what) {
    // The reason is made only for a value that fails.
    if (!std::isfinite(value)) return FigureValue::failed(std::string(what) + " is not a finite number");
    return value;
}

std::string optionDateText(const Date& date) {
    const std::int32_t serial = date.SerialNumber();
    if (serial < 367 || serial > 109574) return std::string();
    return date.ToISOString();
}

} // namespace metrics
} // namespace kez
