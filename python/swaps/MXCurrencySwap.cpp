/*
 * Checks and converts plain arguments from Python into one kez::XCurrencySwap, then answers
 * queries by reading that swap. Constructors that return have set m_instance, so the query methods
 * dereference it without a test. Queries reach a leg in two ways: through the swap's own Leg
 * methods, with true for the base leg and false for the term leg, or through the file-local
 * helpers that read the priced leg directly. Past fixings are the one thing that changes after
 * construction: setting them rebuilds one leg and replaces it inside the swap, so later reads of
 * the priced leg see the new one.
 */
#include "swaps/MXCurrencySwap.hpp"

#include "swaps/MHistoricalRates.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

#include "kez/swaps/XCurrencySwap.hpp"
#include "Arguments.hpp"
#include "HandOut.hpp"
#include "curves/MFXCurves.hpp"
#include "swaps/LegViews.hpp"
#include "swaps/MCurrencySwapLeg.hpp"

namespace kez {

namespace {

// Shared by the two refusing constructors that take no curve; the text below serves the two that
// do.
const char* const kLegsOnly =
    "MXCurrencySwap void* constructor is disabled to prevent crash. Please use MCurrencySwapLeg* overload "
    "(type-safe) instead.";
const char* const kLegsAndCurveOnly = "MXCurrencySwap void* constructor is disabled to prevent crash. Please use "
                                      "MCurrencySwapLeg*/MFXForwardPointsCurve* overloads (type-safe) instead.";

// The label names the argument at fault, for example "MXCurrencySwap::MXCurrencySwap: startDate".
// The joined string is a temporary that lives to the end of the full expression, so its c_str()
// stays valid throughout the call to required.
Date xCurrencySwapDate(const char* text, const char* argument) {
    return Date(legviews::required(text, (std::string("MXCurrencySwap::MXCurrencySwap: ") + argument).c_str()));
}

// Any other value would leave one leg without a side.
int direction(int value) {
    // The check is exact: 0, 2 or -2 throws. The rule matters again when a leg is rebuilt, where
    // the term leg's side is found by flipping this value.
    if (value != -1 && value != 1)
        throw std::invalid_argument("MXCurrencySwap::MXCurrencySwap: direction must be -1 (base leg pays) or 1 "
                                    "(receives), not " +
                                    std::to_string(value));
    return value;
}

// The swap's two flags decide the principal exchanges; a leg built without them is refused rather
// than silently given them.
void exchangesAgree(const MCurrencySwapLeg* baseLeg, const MCurrencySwapLeg* termLeg, bool initialExchange,
                    bool finalExchange) {
    // With both flags false no principal moves, so legs built either way are accepted. One true
    // flag is enough to require principalExchange on both legs.
    if (!(initialExchange || finalExchange)) return;
    // The base leg is tested first, so when both legs lack principalExchange the message names
    // baseLeg.
    for (const MCurrencySwapLeg* leg : {baseLeg, termLeg})
        if (!leg->principalExchange())
            throw std::invalid_argument(std::string("MXCurrencySwap::MXCurrencySwap: the ") +
                                        (leg == baseLeg ? "baseLeg" : "termLeg") +
                                        " was built with principalExchange False, but initialExchange or "
                                        "finalExchange exchanges principal (the swap's flags decide; build the "
                                        "leg with principalExchange True or set both flags False)");
}

// The final exchange is converted at fxRate on every route; another rate would be read by some only.
double maturityRate(double maturityFxRate, double fxRate) {
    // The comparison is exact, with no tolerance. With fxRate 1.25, a maturityFxRate of 0 or 1.25
    // passes and 1.3 throws; so does a value that differs from fxRate only by rounding.
    if (maturityFxRate != 0.0 && maturityFxRate != fxRate)
        throw std::invalid_argument("MXCurrencySwap::MXCurrencySwap: maturityFxRate must be 0 or fxRate (" +
                                    std::to_string(fxRate) + "), not " + std::to_string(maturityFxRate) +
                                    ": the final exchange is converted at fxRate");
    // Zero is handed on as zero, not replaced by fxRate here.
    return maturityFxRate;
}

// Gives the curve held by the Python-facing object, for the two constructors that take forward
// points. The result is a reference into what the keeper holds, not a copy, so it is used only
// within the constructor call. The keeper is tested first because an empty one cannot be
// dereferenced; getHandler is then called for its effect alone, its result being dropped.
const FXForwardPointsCurve& pointsOf(MFXForwardPointsCurve* curve) {
    if (!curve->keeper()) throw std::invalid_argument("MFXForwardPointsCurve getHandler() returned null");
    curve->getHandler();
    return *curve->keeper();
}

// Picks the leg as currently priced, not the template it was built from. The reference is good
// only until setPastFixings replaces that leg, so fetch it afresh for each query and do not store
// it.
const CurrencySwapLeg& swapLeg(const XCurrencySwap& swap, bool isBase) {
    return isBase ? *swap.m_pricedBaseLeg : *swap.m_pricedTermLeg;
}

// Chooses the schedule whose accrued interest counts. A leg that is not full gives null, which
// legAccrued turns into 0.0; otherwise the isFloatingLeg flag decides between the floating and the
// fixed schedule.
const SwapLeg* countingLeg(const CurrencySwapLeg& leg) {
    if (!leg.isFullLeg) return nullptr;
    if (leg.isFloatingLeg) return leg.floatingLeg.get();
    return leg.fixedLeg.get();
}

// Each leg accrues in its own currency, and fxRate is term units per base unit, so base to term
// multiplies and term to base divides. With fxRate 1.25, an accrual of 100 on the base leg reads
// 125 in term currency, and 100 on the term leg reads 80 in base currency.
double legAccrued(const XCurrencySwap& swap, bool isBase, bool inTermCurrency) {
    const SwapLeg* leg = countingLeg(swapLeg(swap, isBase));
    // The pointer may still be null for a full leg whose schedule was not set, and that also
    // counts as 0.0.
    const double a = leg ? leg->m_accruedInterest : 0.0;
    if (isBase) return inTermCurrency ? a * swap.m_fxRate : a;
    return inTermCurrency ? a : a / swap.m_fxRate;
}

// This and the PV01 helper below ask the priced leg itself and apply no fxRate, which is why their
// public methods take no inTermCurrency argument.
double legDuration(const XCurrencySwap& swap, bool isBase) { return swapLeg(swap, isBase).Duration(); }

double legPV01(const XCurrencySwap& swap, bool isBase) { return swapLeg(swap, isBase).PV01(); }

bool legIsFloatingLeg(const XCurrencySwap& swap, bool isBase) { return swapLeg(swap, isBase).isFloatingLeg; }
bool legIsFullLeg(const XCurrencySwap& swap, bool isBase) { return swapLeg(swap, isBase).isFullLeg; }
// A constant for both legs, so BaseLegMDuration and TermLegMDuration return 0.0 whatever the swap
// holds.
double legMDuration(const XCurrencySwap&, bool) { return 0.0; }

} // namespace

// Form with a maturity FX rate and no roll date. The null test has to come first, because
// exchangesAgree and the leg() calls dereference both pointers.
MXCurrencySwap::MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate,
                               double notional, MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction_,
                               double fxRate, bool initialExchange, bool finalExchange, double maturityFxRate) {
    if (baseLeg == nullptr || termLeg == nullptr) throw std::invalid_argument("MCurrencySwapLeg pointer is null");
    exchangesAgree(baseLeg, termLeg, initialExchange, finalExchange);
    // The swap is complete before reset takes it, so an exception from a date, the direction, the
    // maturity rate or the swap's own constructor leaves nothing half built. These checks run
    // while the argument list is evaluated, and C++ does not fix that order: with two bad
    // arguments, either may be the one reported.
    m_instance.reset(new XCurrencySwap(
        xCurrencySwapDate(referenceDate, "referenceDate"), xCurrencySwapDate(startDate, "startDate"),
        xCurrencySwapDate(maturityDate, "maturityDate"), notional, baseLeg->leg(), termLeg->leg(),
        direction(direction_), fxRate, initialExchange, finalExchange, maturityRate(maturityFxRate, fxRate)));
}

// Same checks as the form above, with rollDate as a fourth date that goes through the same
// conversion. A rule added to one of the four working constructors has to be repeated in the
// others, since they share only the helpers.
MXCurrencySwap::MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate,
                               const char* rollDate, double notional, MCurrencySwapLeg* baseLeg,
                               MCurrencySwapLeg* termLeg, int direction_, double fxRate, bool initialExchange,
                               bool finalExchange, double maturityFxRate) {
    if (baseLeg == nullptr || termLeg == nullptr) throw std::invalid_argument("MCurrencySwapLeg pointer is null");
    exchangesAgree(baseLeg, termLeg, initialExchange, finalExchange);
    m_instance.reset(
        new XCurrencySwap(xCurrencySwapDate(referenceDate, "referenceDate"), xCurrencySwapDate(startDate, "startDate"),
                          xCurrencySwapDate(maturityDate, "maturityDate"), xCurrencySwapDate(rollDate, "rollDate"),
                          notional, baseLeg->leg(), termLeg->leg(), direction(direction_), fxRate, initialExchange,
                          finalExchange, maturityRate(maturityFxRate, fxRate)));
}

// Form with a forward points curve. It takes no maturityFxRate, so maturityRate is not called, and
// the curve pointer joins the null test because pointsOf dereferences it.
MXCurrencySwap::MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate,
                               double notional, MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction_,
                               double fxRate, MFXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange,
                               bool finalExchange) {
    if (baseLeg == nullptr || termLeg == nullptr || fxForwardPointsCurve == nullptr)
        throw std::invalid_argument("M type pointer is null");
    exchangesAgree(baseLeg, termLeg, initialExchange, finalExchange);
    m_instance.reset(new XCurrencySwap(
        xCurrencySwapDate(referenceDate, "referenceDate"), xCurrencySwapDate(startDate, "startDate"),
        xCurrencySwapDate(maturityDate, "maturityDate"), notional, baseLeg->leg(), termLeg->leg(),
        direction(direction_), fxRate, pointsOf(fxForwardPointsCurve), initialExchange, finalExchange));
}

// The curve form with an explicit roll date; the checks and their order match the form without
// one.
MXCurrencySwap::MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate,
                               const char* rollDate, double notional, MCurrencySwapLeg* baseLeg,
                               MCurrencySwapLeg* termLeg, int direction_, double fxRate,
                               MFXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange, bool finalExchange) {
    if (baseLeg == nullptr || termLeg == nullptr || fxForwardPointsCurve == nullptr)
        throw std::invalid_argument("M type pointer is null");
    exchangesAgree(baseLeg, termLeg, initialExchange, finalExchange);
    m_instance.reset(
        new XCurrencySwap(xCurrencySwapDate(referenceDate, "referenceDate"), xCurrencySwapDate(startDate, "startDate"),
                          xCurrencySwapDate(maturityDate, "maturityDate"), xCurrencySwapDate(rollDate, "rollDate"),
                          notional, baseLeg->leg(), termLeg->leg(), direction(direction_), fxRate,
                          pointsOf(fxForwardPointsCurve), initialExchange, finalExchange));
}

// void* does not convert implicitly to MCurrencySwapLeg*, so a pair of bare leg handles can match
// only these refusing overloads. They throw without reading an argument, so a handle is never cast
// to a leg type.
MXCurrencySwap::MXCurrencySwap(const char*, const char*, const char*, double, void*, void*, int, double, bool, bool,
                               double) {
    throw std::invalid_argument(kLegsOnly);
}

MXCurrencySwap::MXCurrencySwap(const char*, const char*, const char*, const char*, double, void*, void*, int, double,
                               bool, bool, double) {
    throw std::invalid_argument(kLegsOnly);
}

MXCurrencySwap::MXCurrencySwap(const char*, const char*, const char*, double, void*, void*, int, double, void*, bool,
                               bool) {
    throw std::invalid_argument(kLegsAndCurveOnly);
}

MXCurrencySwap::MXCurrencySwap(const char*, const char*, const char*, const char*, double, void*, void*, int, double,
                               void*, bool, bool) {
    throw std::invalid_argument(kLegsAndCurveOnly);
}

// The registration is dropped before m_instance lets go of the swap, so the handle is no longer on
// record by the time the swap can be freed. Reverse member destruction would give the same order
// as the members are declared now; the explicit call keeps it if they are rearranged. The swap
// itself lives on if a holder obtained through shared() still has a share.
MXCurrencySwap::~MXCurrencySwap() { m_registration.reset(); }

double MXCurrencySwap::Accrued(bool inTermCurrency) { return m_instance->Accrued(inTermCurrency); }
// Read from the priced base leg directly, so no conversion at fxRate takes place.
double MXCurrencySwap::Annuity() { return swapLeg(*m_instance, true).Annuity(); }
double MXCurrencySwap::AnnuityBp(bool termLeg, bool inTermCurrency) {
    return m_instance->AnnuityBp(termLeg, inTermCurrency);
}
// Makes the same call as AnnuityBp, so the two agree for equal arguments.
double MXCurrencySwap::PVBP(bool termLeg, bool inTermCurrency) {
    return m_instance->AnnuityBp(termLeg, inTermCurrency);
}
double MXCurrencySwap::DV01(bool inTermCurrency) { return m_instance->DV01(inTermCurrency); }
double MXCurrencySwap::DV01Bp(bool inTermCurrency) { return m_instance->LegPV01(inTermCurrency); }
double MXCurrencySwap::Duration() { return m_instance->Duration(); }
double MXCurrencySwap::MDuration() { return m_instance->MDuration(); }
double MXCurrencySwap::MarketValue(bool inTermCurrency) { return m_instance->MarketValue(inTermCurrency); }
double MXCurrencySwap::NPV(bool inTermCurrency) { return m_instance->NPV(inTermCurrency); }
double MXCurrencySwap::PV01() { return m_instance->PV01(); }
double MXCurrencySwap::ParCoupon(bool baseLeg, bool zeroOtherLeg) {
    return m_instance->ParCoupon(baseLeg, zeroOtherLeg);
}
double MXCurrencySwap::ParSpread(bool baseLeg, bool zeroOtherLeg) {
    return m_instance->ParSpread(baseLeg, zeroOtherLeg);
}
double MXCurrencySwap::Premium(bool inTermCurrency) { return m_instance->Premium(inTermCurrency); }
double MXCurrencySwap::PNL(const char*, const char*) { return 0.0; }
double MXCurrencySwap::SumDelta() { return 0.0; }

// In the base-leg methods the literal true selects the leg, and the term-leg methods further down
// repeat them with false. Change the two sets together, or the legs will report differently.
const char* MXCurrencySwap::BaseLegAccrDays() { return legviews::column(m_instance->LegAccrDays(true)); }
const char* MXCurrencySwap::BaseLegAccrEndDates() { return legviews::column(m_instance->LegAccrEndDates(true)); }
const char* MXCurrencySwap::BaseLegAccrRates() { return legviews::column(m_instance->LegAccrRates(true)); }
const char* MXCurrencySwap::BaseLegAccrStartDates() { return legviews::column(m_instance->LegAccrStartDates(true)); }
const char* MXCurrencySwap::BaseLegAccrYearFrac() { return legviews::column(m_instance->LegAccrYearFrac(true)); }
// Computed by the local helper from the priced leg's accrued interest, not by a method of the
// swap.
double MXCurrencySwap::BaseLegAccrued(bool inTermCurrency) { return legAccrued(*m_instance, true, inTermCurrency); }
double MXCurrencySwap::BaseLegAnnuity(bool inTermCurrency) { return m_instance->LegAnnuity(true, inTermCurrency); }
const char* MXCurrencySwap::BaseLegCFs(bool inTermCurrency) {
    return legviews::column(m_instance->LegCFs(true, inTermCurrency));
}
double MXCurrencySwap::BaseLegCumCF(bool inTermCurrency) { return m_instance->LegCumCF(true, inTermCurrency); }
// The cumulated present value as a single figure is the leg's market value, so this equals
// BaseLegMarketValue for the same currency; BaseLegCumPVs gives the column.
double MXCurrencySwap::BaseLegCumPV(bool inTermCurrency) { return m_instance->LegMarketValue(true, inTermCurrency); }
const char* MXCurrencySwap::BaseLegCumPVs(bool inTermCurrency) {
    return legviews::column(m_instance->LegCumPVs(true, inTermCurrency));
}
const char* MXCurrencySwap::BaseLegDiscountAdjustmentFactors() {
    return legviews::column(m_instance->LegAdjustmentFactors(true));
}
const char* MXCurrencySwap::BaseLegDiscountFactors() {
    return legviews::column(m_instance->LegDiscountFactorVector(true));
}
const char* MXCurrencySwap::BaseLegDiscountFactorsUnadjusted() {
    return legviews::column(m_instance->LegDiscountFactorsUnadjusted(true));
}
double MXCurrencySwap::BaseLegDuration() { return legDuration(*m_instance, true); }
const char* MXCurrencySwap::BaseLegFxRates(bool inTermCurrency) {
    return legviews::column(m_instance->LegFxRates(true, inTermCurrency));
}
const char* MXCurrencySwap::BaseLegInterestPayments(bool inTermCurrency) {
    return legviews::column(m_instance->LegInterestPayments(true, inTermCurrency));
}
bool MXCurrencySwap::BaseLegIsFloatingLeg() { return legIsFloatingLeg(*m_instance, true); }
bool MXCurrencySwap::BaseLegIsFullLeg() { return legIsFullLeg(*m_instance, true); }
double MXCurrencySwap::BaseLegMDuration() { return legMDuration(*m_instance, true); }
double MXCurrencySwap::BaseLegMarketValue(bool inTermCurrency) {
    return m_instance->LegMarketValue(true, inTermCurrency);
}
double MXCurrencySwap::BaseLegNPV(bool inTermCurrency) { return m_instance->LegNPV(true, inTermCurrency); }
const char* MXCurrencySwap::BaseLegNotionals() { return legviews::column(m_instance->LegNotionals(true)); }
double MXCurrencySwap::BaseLegPV01() { return legPV01(*m_instance, true); }
const char* MXCurrencySwap::BaseLegPVs(bool inTermCurrency) {
    return legviews::column(m_instance->LegPVs(true, inTermCurrency));
}
const char* MXCurrencySwap::BaseLegPaymentDateYearFracs() {
    return legviews::column(m_instance->LegPaymentDateYearFracs(true));
}
const char* MXCurrencySwap::BaseLegPaymentDates() { return legviews::column(m_instance->LegPaymentDates(true)); }
const char* MXCurrencySwap::BaseLegPayments(bool inTermCurrency) {
    return legviews::column(m_instance->LegPayments(true, inTermCurrency));
}
double MXCurrencySwap::BaseLegPremium(bool inTermCurrency) { return m_instance->LegPremium(true, inTermCurrency); }
// The quote and reset columns come straight from the priced leg, so after SetPastFixingsBaseLeg
// they are read from the rebuilt leg.
const char* MXCurrencySwap::BaseLegQuoteDates() { return legviews::column(swapLeg(*m_instance, true).QuoteDates()); }
const char* MXCurrencySwap::BaseLegQuoteRates() { return legviews::column(swapLeg(*m_instance, true).QuoteRates()); }
const char* MXCurrencySwap::BaseLegQuoteTypes() { return legviews::column(swapLeg(*m_instance, true).QuoteTypes()); }
const char* MXCurrencySwap::BaseLegQuoteValueDates() {
    return legviews::column(swapLeg(*m_instance, true).QuoteValueDates());
}
const char* MXCurrencySwap::BaseLegResetDates() { return legviews::column(swapLeg(*m_instance, true).ResetDates()); }
const char* MXCurrencySwap::BaseLegResetDays() { return legviews::column(swapLeg(*m_instance, true).ResetDays()); }
const char* MXCurrencySwap::BaseLegResetEndDates() {
    return legviews::column(swapLeg(*m_instance, true).ResetEndDates());
}
const char* MXCurrencySwap::BaseLegResetRates() { return legviews::column(swapLeg(*m_instance, true).ResetRates()); }
const char* MXCurrencySwap::BaseLegResetStartDates() {
    return legviews::column(swapLeg(*m_instance, true).ResetStartDates());
}
const char* MXCurrencySwap::BaseLegResetYearFrac() {
    return legviews::column(swapLeg(*m_instance, true).ResetYearFrac());
}
const char* MXCurrencySwap::TermLegAccrDays() { return legviews::column(m_instance->LegAccrDays(false)); }
const char* MXCurrencySwap::TermLegAccrEndDates() { return legviews::column(m_instance->LegAccrEndDates(false)); }
const char* MXCurrencySwap::TermLegAccrRates() { return legviews::column(m_instance->LegAccrRates(false)); }
const char* MXCurrencySwap::TermLegAccrStartDates() { return legviews::column(m_instance->LegAccrStartDates(false)); }
const char* MXCurrencySwap::TermLegAccrYearFrac() { return legviews::column(m_instance->LegAccrYearFrac(false)); }
// Here the term currency is the leg's own, so true returns the accrual unchanged and false divides
// it by fxRate.
double MXCurrencySwap::TermLegAccrued(bool inTermCurrency) { return legAccrued(*m_instance, false, inTermCurrency); }
double MXCurrencySwap::TermLegAnnuity(bool inTermCurrency) { return m_instance->LegAnnuity(false, inTermCurrency); }
const char* MXCurrencySwap::TermLegCFs(bool inTermCurrency) {
    return legviews::column(m_instance->LegCFs(false, inTermCurrency));
}
double MXCurrencySwap::TermLegCumCF(bool inTermCurrency) { return m_instance->LegCumCF(false, inTermCurrency); }
// Equals TermLegMarketValue for the same currency, as on the base leg.
double MXCurrencySwap::TermLegCumPV(bool inTermCurrency) { return m_instance->LegMarketValue(false, inTermCurrency); }
const char* MXCurrencySwap::TermLegCumPVs(bool inTermCurrency) {
    return legviews::column(m_instance->LegCumPVs(false, inTermCurrency));
}
const char* MXCurrencySwap::TermLegDiscountAdjustmentFactors() {
    return legviews::column(m_instance->LegAdjustmentFactors(false));
}
const char* MXCurrencySwap::TermLegDiscountFactors() {
    return legviews::column(m_instance->LegDiscountFactorVector(false));
}
const char* MXCurrencySwap::TermLegDiscountFactorsUnadjusted() {
    return legviews::column(m_instance->LegDiscountFactorsUnadjusted(false));
}
double MXCurrencySwap::TermLegDuration() { return legDuration(*m_instance, false); }
const char* MXCurrencySwap::TermLegFxRates(bool inTermCurrency) {
    return legviews::column(m_instance->LegFxRates(false, inTermCurrency));
}
const char* MXCurrencySwap::TermLegInterestPayments(bool inTermCurrency) {
    return legviews::column(m_instance->LegInterestPayments(false, inTermCurrency));
}
bool MXCurrencySwap::TermLegIsFloatingLeg() { return legIsFloatingLeg(*m_instance, false); }
bool MXCurrencySwap::TermLegIsFullLeg() { return legIsFullLeg(*m_instance, false); }
double MXCurrencySwap::TermLegMDuration() { return legMDuration(*m_instance, false); }
double MXCurrencySwap::TermLegMarketValue(bool inTermCurrency) {
    return m_instance->LegMarketValue(false, inTermCurrency);
}
double MXCurrencySwap::TermLegNPV(bool inTermCurrency) { return m_instance->LegNPV(false, inTermCurrency); }
const char* MXCurrencySwap::TermLegNotionals() { return legviews::column(m_instance->LegNotionals(false)); }
double MXCurrencySwap::TermLegPV01() { return legPV01(*m_instance, false); }
const char* MXCurrencySwap::TermLegPVs(bool inTermCurrency) {
    return legviews::column(m_instance->LegPVs(false, inTermCurrency));
}
const char* MXCurrencySwap::TermLegPaymentDateYearFracs() {
    return legviews::column(m_instance->LegPaymentDateYearFracs(false));
}
const char* MXCurrencySwap::TermLegPaymentDates() { return legviews::column(m_instance->LegPaymentDates(false)); }
const char* MXCurrencySwap::TermLegPayments(bool inTermCurrency) {
    return legviews::column(m_instance->LegPayments(false, inTermCurrency));
}
double MXCurrencySwap::TermLegPremium(bool inTermCurrency) { return m_instance->LegPremium(false, inTermCurrency); }
// Read from the priced term leg, so these columns follow SetPastFixingsTermLeg.
const char* MXCurrencySwap::TermLegQuoteDates() { return legviews::column(swapLeg(*m_instance, false).QuoteDates()); }
const char* MXCurrencySwap::TermLegQuoteRates() { return legviews::column(swapLeg(*m_instance, false).QuoteRates()); }
const char* MXCurrencySwap::TermLegQuoteTypes() { return legviews::column(swapLeg(*m_instance, false).QuoteTypes()); }
const char* MXCurrencySwap::TermLegQuoteValueDates() {
    return legviews::column(swapLeg(*m_instance, false).QuoteValueDates());
}
const char* MXCurrencySwap::TermLegResetDates() { return legviews::column(swapLeg(*m_instance, false).ResetDates()); }
const char* MXCurrencySwap::TermLegResetDays() { return legviews::column(swapLeg(*m_instance, false).ResetDays()); }
const char* MXCurrencySwap::TermLegResetEndDates() {
    return legviews::column(swapLeg(*m_instance, false).ResetEndDates());
}
const char* MXCurrencySwap::TermLegResetRates() { return legviews::column(swapLeg(*m_instance, false).ResetRates()); }
const char* MXCurrencySwap::TermLegResetStartDates() {
    return legviews::column(swapLeg(*m_instance, false).ResetStartDates());
}
const char* MXCurrencySwap::TermLegResetYearFrac() {
    return legviews::column(swapLeg(*m_instance, false).ResetYearFrac());
}

namespace {

// Fixings reach a built leg only through the terms it is built from, so the leg is built again on
// them, as the swap built it.
void setPastFixings(XCurrencySwap& swap, bool isBase, const std::map<Date, double>& fixings, int lag, void* calendar,
                    const char* where) {
    boost::shared_ptr<Calendar> moved;
    // The calendar handle is resolved before the early return below, so it is looked at even when
    // there is nothing to set. The copy is held locally, and the caller's calendar is not needed
    // after this call.
    if (calendar != nullptr) moved = boost::make_shared<Calendar>(arguments::calendarOf(calendar, where));
    const CurrencySwapLeg& built = swapLeg(swap, isBase);
    // Nothing is rebuilt for an empty table, a fixed leg or a leg that is not full. The last test
    // guards the floatingLeg dereference further down.
    if (fixings.empty() || !built.isFullLeg || !built.isFloatingLeg || !built.floatingLeg) return;
    CurrencySwapLeg& terms = isBase ? swap.m_baseLegTemplate : swap.m_termLegTemplate;
    // Starts from the fixings set earlier, so calls add up: a new rate replaces an old one for the
    // same date, and other dates keep theirs. An empty table therefore does not clear anything.
    std::map<Date, double> merged = terms.floatingTerms.pastFixings;
    // Without a lag each entry is stored under its own date, whether or not the leg fixes on it,
    // and the calendar plays no part.
    if (lag == 0) {
        for (const auto& fixing : fixings)
            merged[fixing.first] = fixing.second;
    } else {
        const Calendar& shift = moved ? *moved : built.floatingTerms.fixingCalendar;
        // With a lag the table is searched by the moved date but the rate is stored under the
        // leg's own fixing date. With lag 1 and a fixing date of Tuesday 2025-03-04, the rate
        // listed for Wednesday 2025-03-05, if that is a business day, is stored under 2025-03-04.
        // Dates with no match keep what they had, and table entries that match no fixing date are
        // ignored.
        for (const Date& f : built.floatingLeg->m_resetFixingDates) {
            const auto it = fixings.find(shift.AddBusinessDays(f, lag));
            if (it != fixings.end()) merged[f] = it->second;
        }
    }
    const bool term = !isBase;
    // The new fixings go into a copy of the terms, so if BuildLeg throws, the swap still has its
    // old template and its old priced leg.
    CurrencySwapLeg candidate(terms);
    candidate.floatingTerms.pastFixings = merged;
    // The arguments must match the leg's place in the swap. The term leg has the notional
    // converted at fxRate, the opposite side and its own discount curve: with notional 1,000,000,
    // fxRate 1.25 and the base leg paying (-1), it is rebuilt on 1,250,000 with side 1. The base
    // leg takes the notional and side as they are.
    CurrencySwapLegPtr rebuilt = XCurrencySwap::BuildLeg(
        swap.m_referenceDate, swap.m_startDate, swap.m_maturityDate, swap.m_rollDate,
        term ? swap.m_notional * swap.m_fxRate : swap.m_notional,
        term ? (swap.m_payReceive == -1 ? 1 : -1) : swap.m_payReceive, candidate, swap.m_initialExchange,
        swap.m_finalExchange, term ? swap.m_termAdjustedDiscountCurve : swap.m_baseAdjustedDiscountCurve);
    // Reached only once the new leg exists. Template and priced leg are updated together, so the
    // next call merges onto the fixings this leg was built with. The reference named built must
    // not be used after the assignment that follows, as the old leg may be gone.
    terms.floatingTerms.pastFixings.swap(merged);
    (term ? swap.m_pricedTermLeg : swap.m_pricedBaseLeg) = rebuilt;
}

} // namespace

// The text is parsed before the leg is examined, so this happens for a fixed leg too. The same
// label is passed on for the fixings and for the calendar.
void MXCurrencySwap::SetPastFixingsBaseLeg(const char* fixings, int lag, void* calendar) {
    const char* where = "MXCurrencySwap::SetPastFixingsBaseLeg (fixings)";
    setPastFixings(*m_instance, true, legviews::fixingMap(fixings, where), lag, calendar, where);
}

void MXCurrencySwap::SetPastFixingsTermLeg(const char* fixings, int lag, void* calendar) {
    const char* where = "MXCurrencySwap::SetPastFixingsTermLeg (fixings)";
    setPastFixings(*m_instance, false, legviews::fixingMap(fixings, where), lag, calendar, where);
}

// A null table returns at once, before the calendar handle is looked at. The rates are copied into
// the leg's terms, so later changes to the table do not reach the swap until it is set again.
void MXCurrencySwap::SetPastFixingsBaseLeg(MHistoricalRates* fixings, int lag, void* calendar) {
    if (fixings != nullptr)
        setPastFixings(*m_instance, true, fixings->table(), lag, calendar, "MXCurrencySwap::SetPastFixingsBaseLeg (fixings)");
}

void MXCurrencySwap::SetPastFixingsTermLeg(MHistoricalRates* fixings, int lag, void* calendar) {
    if (fixings != nullptr)
        setPastFixings(*m_instance, false, fixings->table(), lag, calendar, "MXCurrencySwap::SetPastFixingsTermLeg (fixings)");
}

// Handle form: historicalRatesOf turns the handle into a table, and a null result leaves the swap
// as it was.
void MXCurrencySwap::SetPastFixingsBaseLeg(void* fixings, int lag, void* calendar) {
    const char* where = "MXCurrencySwap::SetPastFixingsBaseLeg (fixings)";
    if (const auto* table = historicalRatesOf(fixings, where)) setPastFixings(*m_instance, true, *table, lag, calendar, where);
}

void MXCurrencySwap::SetPastFixingsTermLeg(void* fixings, int lag, void* calendar) {
    const char* where = "MXCurrencySwap::SetPastFixingsTermLeg (fixings)";
    if (const auto* table = historicalRatesOf(fixings, where)) setPastFixings(*m_instance, false, *table, lag, calendar, where);
}

// Passes a raw pointer, which takes no share in the swap; code that must keep the swap alive uses
// shared() instead.
void* MXCurrencySwap::getHandler() { return handOutTracked<XCurrencySwap>(m_registration, m_instance.get()); }

// Returns this object itself, not a copy, so the pointer is valid only as long as the object is.
MXCurrencySwap* MXCurrencySwap::getInstance() { return this; }

} // namespace kez
