/*
 * Supplies fallback bodies for the bond interface: apart from the constructors, the destructor and
 * one small duration formula, each method throws. A concrete bond overrides what it supports, and
 * calling anything else through a Bond reference ends here at run time, not at compile time.
 */
#include "kez/bonds/Bond.hpp"

namespace kez {

Bond::Bond() = default;
Bond::Bond(const Bond& other) = default;
Bond::~Bond() = default;

// Percentage price fall, positive when the price drops: a change of -4 on a price of 80 gives 4 /
// 0.8 = 5. The price must not be zero.
double Bond::PriceChangeDuration(double priceChange, double price) { return -priceChange / (price / 100.0); }

// Here and below the thrown object is a string literal, so a handler has to catch const char*; one
// for std::exception does not see it.
void Bond::ZeroRateSpread(double) { throw "ZeroRateSpread for Bond subclass not implemented"; }
Schedule Bond::PaymentSchedule() { throw "not implemented here"; }
Schedule Bond::PaymentDates() { throw "PaymentDates() not implemented for this bond type"; }
std::vector<double> Bond::Payments() { throw "Payments() not implemented for this bond type"; }
std::vector<double> Bond::DiscountFactors() { throw "DiscountFactors() not implemented for this bond type"; }
double Bond::Price(const YieldCurvePtr&) { throw "Price(YieldCurve) not implemented for this bond type"; }
double Bond::Duration(const YieldCurvePtr&) { throw "Duration(YieldCurve) not implemented for this bond type"; }
double Bond::MDuration(const YieldCurvePtr&) { throw "MDuration(YieldCurve) not implemented for this bond type"; }
Date Bond::MaturityDate() { throw "MaturityDate() not implemented for this bond type"; }
Date Bond::SettlementDate() { throw "SettlementDate() not implemented for this bond type"; }
double Bond::FaceValue() { throw "FaceValue() not implemented for this bond type"; }
std::string Bond::Currency() { throw "Currency() not implemented for this bond type"; }
double Bond::DirtyPrice(double) { throw "DirtyPrice(yield) not implemented for this bond type"; }
double Bond::CleanPrice(double) { throw "CleanPrice(yield) not implemented for this bond type"; }
// ABSTranche, for one, overrides DirtyPrice and CleanPrice but not this, so asking a tranche for
// its yield throws.
double Bond::Yield(double) { throw "Yield(dirtyPrice) not implemented for this bond type"; }
double Bond::DiscountedPV(const YieldCurvePtr&) { throw "DiscountedPV(curve) not implemented for this bond type"; }
double Bond::ZSpread(double, const YieldCurvePtr&) { throw "ZSpread(yield, curve) not implemented for this bond type"; }
double Bond::GSpread(double, const YieldCurvePtr&) { throw "GSpread(yield, curve) not implemented for this bond type"; }
double Bond::ISpread(double, const YieldCurvePtr&) {
    throw "ISpread(yield, swapCurve) not implemented for this bond type";
}
double Bond::EffectiveDuration(const YieldCurvePtr&, double) {
    throw "EffectiveDuration(yieldCurve, bumpSize) not implemented for this bond type";
}
// Overloaded on the curve type, like the version at the end. Overriding just one overload in a
// subclass hides the others from callers using that subclass, unless a using declaration brings
// them back, as AmortizingBond does for Quote. The same holds for OAS and OAD.
double Bond::CS01(const YieldCurvePtr&, double) {
    throw "CS01(spreadCurve, bumpSize) not implemented for this bond type";
}
double Bond::OAS(double, const YieldCurvePtr&, double, int) { throw "OAS(yield, curve) not implemented for this bond type"; }
double Bond::OAS(double, double, int) { throw "OAS() not implemented for this bond type"; }
double Bond::ASwapSpread(const YieldCurvePtr&, const YieldCurvePtr&, int, int) {
    throw "ASwapSpread() not implemented for this bond type";
}
double Bond::OAD(double, const YieldCurvePtr&, double, double, int) {
    throw "OAD(yield, curve) not implemented for this bond type";
}
double Bond::OAD(double, double, double, int) { throw "OAD() not implemented for this bond type"; }
double Bond::DefaultProbability(const CreditCurvePtr&) { throw "DefaultProbability() not implemented for this bond type"; }
double Bond::ExpectedLoss(const CreditCurvePtr&, double) { throw "ExpectedLoss() not implemented for this bond type"; }
double Bond::JumpToDefault(const CreditCurvePtr&, double) { throw "JumpToDefault() not implemented for this bond type"; }
double Bond::CS01(const boost::shared_ptr<BondSpreadCurve>&, double) {
    throw "CS01(spreadCurve, bumpSize) not implemented for this bond type";
}

} // namespace kez
