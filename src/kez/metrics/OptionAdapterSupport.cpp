/*
 * Lets an adapter handle four concrete option classes through a base reference, finding the class
 * by dynamic_cast. heldOptionPoint reads the market inputs an option carries now; a caller can
 * change some of them and pass the result to recreateOptionAt, which builds a new option from
 * those inputs and the held option's own terms. Copying and re-creation throw for another class,
 * while the notional and point readers fall back to defaults. A further option class therefore
 * needs a branch in each of these four functions. Two small helpers read a curve's zero rate and
 * write a date as text.
 */
#include "kez/metrics/OptionAdapterSupport.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

// The copy and re-creation recipes follow FXOptionsAdapter's (kept there for that adapter alone).

boost::shared_ptr<FXOptionBase> copyHeldOption(const FXOptionBase& option, const std::string& adapter) {
    // The cast also accepts a class derived from VanillaOption, but the copy is then a plain
    // VanillaOption without the derived part. The same holds for the branches below.
    if (auto p = dynamic_cast<const VanillaOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new VanillaOption(*p));
    if (auto p = dynamic_cast<const DigitalOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new DigitalOption(*p));
    if (auto p = dynamic_cast<const VanillaBarriers*>(&option))
        return boost::shared_ptr<FXOptionBase>(new VanillaBarriers(*p));
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(&option))
        return boost::shared_ptr<FXOptionBase>(new DoubleDigitalOption(*p));
    // The adapter's name leads the message, since several adapters can share this function.
    throw std::runtime_error(adapter + ": Unsupported FXOptionBase derived type");
}

double heldOptionNotional(const FXOptionBase& option) {
    if (auto p = dynamic_cast<const VanillaOption*>(&option)) return p->GetFaceValue();
    if (auto p = dynamic_cast<const VanillaBarriers*>(&option)) return p->Notional();
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(&option)) return p->Payout();
    // The one amount whose sign is dropped: a digital notional of -100 is reported as 100, while
    // the other classes return their figure as stored.
    if (auto p = dynamic_cast<const DigitalOption*>(&option)) return std::fabs(p->Notional());
    return 0.0;
}

OptionRepricingPoint heldOptionPoint(const FXOptionBase& option) {
    OptionRepricingPoint in;
    // The spot comes from the base class, so it is filled for an option of any class. A class that
    // no branch below knows gets nothing else from the option and raises no error here.
    in.spot = option.GetSpot();
    if (auto p = dynamic_cast<const VanillaOption*>(&option)) {
        // The pairing of getters with rate and yield must match the constructor positions in
        // recreateOptionAt. If the two disagree, re-creating an option at its own unchanged point
        // would give a different option.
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
    // Only spot, volatility, rate and yield come from the point; the direction and the terms come
    // from the held option, which stays unchanged. The new option belongs to the caller.
    const int buySell = held.GetBuySell();
    if (auto p = dynamic_cast<const VanillaOption*>(&held)) {
        return std::unique_ptr<FXOptionBase>(new VanillaOption(
            p->GetCallPutType(), p->GetStrike(), in.volatility, p->GetTimeToExpiry(), p->GetTimeToDelivery(), in.rate,
            in.yield, in.spot, p->GetExerciseStyle(), p->GetMethod(), buySell, p->GetFaceValue(), p->GetNumPaths()));
    }
    if (auto p = dynamic_cast<const DigitalOption*>(&held)) {
        // Each class has its own argument order: here the spot precedes the volatility and the
        // rates, while for the vanilla option it follows them. These are all plain numbers, so a
        // swapped pair would still compile.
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

double continuousZeroRate(const YieldCurve& curve, const Date& date) {
    return curve.ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
}

std::string optionDateText(const Date& date) {
    const std::int32_t serial = date.SerialNumber();
    // Both ends are allowed: serials 367 and 109574 are written as ISO text, while 366 and 109575
    // give an empty string instead of a date.
    if (serial < 367 || serial > 109574) return std::string();
    return date.ToISOString();
}

} // namespace metrics
} // namespace kez
