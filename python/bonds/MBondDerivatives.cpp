/*
 * Gives Python a bond future and a callable bond, each a thin wrapper around one core object.
 * Overloads that take typed wrappers unwrap them with getHandler and then join the raw-handle
 * overloads in one private function: build for construction, value or onCurve for pricing. Handles
 * carry no static type, so they are checked against their recorded type before the core object
 * sees them. A constructor that returns early leaves the wrapper empty, and later queries then
 * answer 0.0 or null instead of raising.
 */
#include "bonds/MBondDerivatives.hpp"

#include <cctype>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "bonds/MBondBase.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

KEZ_TYPE_NAME(kez::BondFuture, "class kez::BondFuture")
KEZ_TYPE_NAME(kez::CallableBond, "class kez::CallableBond")

namespace kez {

namespace {

using bindinghelpers::calendarHandleOf;
using bindinghelpers::dashed;
using bindinghelpers::datesOf;
using bindinghelpers::numbersOf;
using bindinghelpers::text2k;

// The curve behind a pricing method's handle: recorded as YieldCurve, else the located error.
boost::shared_ptr<YieldCurve> pricingCurve(void* handle, const std::string& function) {
    // A void pointer says nothing about its type, so the record is consulted before the handle is
    // turned into a curve. The function name serves both as the error's location and as the start
    // of its text, as in "MBondFuture::Price: curve type error! ...".
    if (!recordedAs(handle, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, function, ": curve type error! Expected YieldCurve*");
    return curveFromHandle(handle, function.c_str(), false);
}

} // namespace

// ---------------------------------------------------------------- MBondFuture

MBondFuture::MBondFuture(MCalendar* calendar, const std::string& settlementDate, const std::string& tenor,
                         const std::string& contractMonth, double standardCoupon, int frequency, int dayCounter,
                         double contractSize) {
    // A null calendar is not an error here: the wrapper stays empty, and its prices read 0.0 and
    // its texts null.
    if (calendar == nullptr) return;
    build(calendarHandleOf(calendar), settlementDate, tenor, contractMonth, standardCoupon, frequency, dayCounter,
          contractSize);
}

MBondFuture::MBondFuture(void* calendar, const std::string& settlementDate, const std::string& tenor,
                         const std::string& contractMonth, double standardCoupon, int frequency, int dayCounter,
                         double contractSize) {
    // This test must come before build, which would otherwise go on to the type check instead of
    // leaving an empty wrapper.
    if (calendar == nullptr) return;
    build(calendar, settlementDate, tenor, contractMonth, standardCoupon, frequency, dayCounter, contractSize);
}

// Both constructors end here with a non-null calendar handle. The future receives the shared
// pointer made by cloneCalendarFromHandle, not the caller's handle. The texts are parsed into
// locals first, so a text that fails to parse raises before a future is created.
void MBondFuture::build(void* calendar, const std::string& settlementDate, const std::string& tenor,
                        const std::string& contractMonth, double standardCoupon, int frequency, int dayCounter,
                        double contractSize) {
    const char* const function = "MBondFuture::MBondFuture";
    if (!recordedAs(calendar, typeid(Calendar)))
        KEZ_FAIL_IN(function, "MBondFuture: calendar type error! Expected Calendar*");
    const boost::shared_ptr<Calendar> copy = cloneCalendarFromHandle(calendar, function);
    const Date settlement(settlementDate);
    const Period period(tenor);
    // The contract month goes through the same Date constructor as the settlement date, so it has
    // to be text that Date accepts.
    const Date month(contractMonth);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    m_future.reset(new BondFuture(copy, settlement, period, month, standardCoupon, frequency, counter, contractSize));
}

// The registration goes first, so that the handle is refused before the future is freed.
MBondFuture::~MBondFuture() { m_registration.reset(); }

// Shared path of FairValue and Price; fair selects the core call and method completes the name
// used in errors. The order of the tests matters to callers: a null curve gives 0.0 at once, but a
// handle of the wrong type raises even when the wrapper holds no future, because the type is
// checked before m_future.
double MBondFuture::value(void* curve, const char* method, bool fair) {
    if (curve == nullptr) return 0.0;
    const boost::shared_ptr<YieldCurve> held = pricingCurve(curve, std::string("MBondFuture::") + method);
    if (!m_future) return 0.0;
    return fair ? m_future->FairValue(held) : m_future->Price(held);
}

// The null test protects the getHandler call on the wrapper itself. Should getHandler return null,
// value turns that into 0.0 as well.
double MBondFuture::FairValue(MYieldCurve* curve, bool) {
    return curve == nullptr ? 0.0 : value(curve->getHandler(), "FairValue", true);
}
double MBondFuture::FairValue(void* curve, bool) { return value(curve, "FairValue", true); }
double MBondFuture::Price(MYieldCurve* curve, bool) {
    return curve == nullptr ? 0.0 : value(curve->getHandler(), "Price", false);
}
double MBondFuture::Price(void* curve, bool) { return value(curve, "Price", false); }

// Takes a comma-separated list of bond handles written as numbers. The bonds are collected first
// and passed to the future only after the last item has resolved, so a bad item raises and leaves
// the future's earlier list untouched. Null text does nothing, while empty or blank text passes on
// an empty list.
void MBondFuture::SetDeliverableBonds(const char* bondHandles) {
    if (!m_future || bondHandles == nullptr) return;
    std::vector<FixedRateBondPtr> bonds;
    const std::string text(bondHandles);
    std::size_t begin = 0;
    // Each pass moves begin one past the comma or one past the end of the text, which stops the
    // loop. For "16, 0x20" (8 characters) begin runs 0, 3, 9, and the items are "16" and " 0x20".
    // After a trailing comma begin equals the size, which substr still accepts and answers with an
    // empty item.
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(begin, end - begin);
        begin = end + 1;
        // Items of nothing but blanks and tabs are skipped, so "16,,32" gives two handles.
        const std::size_t first = item.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // Trims both ends: in " 0x20 " the first kept index is 1 and the last is 4, so the length
        // is 4 - 1 + 1 = 4.
        item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
        unsigned long long number = 0;
        try {
            // Base 0 lets the prefix choose the base: "32", "0x20" and "040" all give 32. A
            // decimal handle must therefore not be padded with leading zeros, which would make it
            // octal.
            number = std::stoull(item, nullptr, 0);
        } catch (const std::invalid_argument&) {
            // Thrown again with a fixed text, because the message of stoull's own exception
            // differs between standard libraries. The exception type stays the same.
            throw std::invalid_argument("invalid stoull argument");
        } catch (const std::out_of_range&) {
            throw std::out_of_range("stoull argument out of range");
        }
        // The number is the handle's pointer value; going through uintptr_t gives an integer of
        // pointer width for the cast.
        void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(number));
        // An empty result means the handle is not accepted as a fixed-rate bond, and this ends the
        // whole call. The shared pointers in the vector hold the bonds until the future has been
        // given the list.
        FixedRateBondPtr bond = MBondBase::sharedFromHandle(handle);
        if (!bond)
            KEZ_FAIL_IN("MBondFuture::SetDeliverableBonds",
                        "MBondFuture::SetDeliverableBonds: deliverable bond type error! Expected FixedRateBond*");
        bonds.push_back(bond);
    }
    m_future->SetDeliverableBonds(bonds);
}

const char* MBondFuture::ContractCode() { return m_future ? text2k(m_future->ContractCode()) : nullptr; }
double MBondFuture::ContractSize() { return m_future ? m_future->ContractSize() : 0.0; }
double MBondFuture::StandardCoupon() { return m_future ? m_future->StandardCoupon() : 0.0; }
const char* MBondFuture::Tenor() { return m_future ? text2k(m_future->m_tenor.ToString()) : nullptr; }
const char* MBondFuture::DeliveryDate() { return m_future ? dashed(m_future->DeliveryDate()) : nullptr; }
const char* MBondFuture::LastTradingDate() { return m_future ? dashed(m_future->LastTradingDate()) : nullptr; }
// Passes on the raw pointer while the future stays owned by this wrapper, so Python has to keep
// the wrapper for as long as it uses the handle.
void* MBondFuture::getHandler() { return handOutTracked<BondFuture>(m_registration, m_future.get()); }
MBondFuture* MBondFuture::getInstance() { return this; }

// ---------------------------------------------------------------- MCallableBond

MCallableBond::MCallableBond(const std::string& valuationDate, MBondBase* underlyingBond, int optionType,
                             const char* exerciseDates, const char* exercisePrices, MYieldCurve* benchmarkCurve,
                             const char* volDates, const char* irVols) {
    // Null arguments leave an empty bond here, whereas the raw-handle constructor raises for the
    // same nulls. The exercise lists are not part of this test and go on to the parsers in build
    // as they are.
    if (underlyingBond == nullptr || benchmarkCurve == nullptr || volDates == nullptr || irVols == nullptr) return;
    void* bond = underlyingBond->getHandler();
    void* benchmark = benchmarkCurve->getHandler();
    // A wrapper can exist and still have no handle to give; that also leaves this bond empty
    // instead of reaching the null errors in build.
    if (bond == nullptr || benchmark == nullptr) return;
    build(valuationDate, bond, optionType, exerciseDates, exercisePrices, benchmark, volDates, irVols, nullptr,
          false);
}

MCallableBond::MCallableBond(const std::string& valuationDate, void* underlyingBond, int optionType,
                             const char* exerciseDates, const char* exercisePrices, void* benchmarkCurve,
                             const char* volDates, const char* irVols) {
    // Nothing is filtered beforehand, so a null bond, benchmark or volatility list raises in
    // build.
    build(valuationDate, underlyingBond, optionType, exerciseDates, exercisePrices, benchmarkCurve, volDates, irVols,
          nullptr, false);
}

MCallableBond::MCallableBond(const std::string& valuationDate, MBondBase* underlyingBond, int optionType,
                             const char* exerciseDates, const char* exercisePrices, MYieldCurve* benchmarkCurve,
                             const char* volDates, const char* irVols, MBondSpreadCurve* spreadCurve) {
    // With this overload the spread curve is required: a null one leaves the bond empty and does
    // not fall back to pricing without a spread.
    if (underlyingBond == nullptr || benchmarkCurve == nullptr || spreadCurve == nullptr || volDates == nullptr ||
        irVols == nullptr)
        return;
    void* bond = underlyingBond->getHandler();
    void* benchmark = benchmarkCurve->getHandler();
    void* spread = spreadCurve->getHandler();
    if (bond == nullptr || benchmark == nullptr || spread == nullptr) return;
    build(valuationDate, bond, optionType, exerciseDates, exercisePrices, benchmark, volDates, irVols, spread, true);
}

MCallableBond::MCallableBond(const std::string& valuationDate, void* underlyingBond, int optionType,
                             const char* exerciseDates, const char* exercisePrices, void* benchmarkCurve,
                             const char* volDates, const char* irVols, void* spreadCurve) {
    build(valuationDate, underlyingBond, optionType, exerciseDates, exercisePrices, benchmarkCurve, volDates, irVols,
          spreadCurve, true);
}

// Common end of the four constructors. Null checks come first, then type checks, then parsing, so
// the first failure in that order decides which error the caller sees.
void MCallableBond::build(const std::string& valuationDate, void* bond, int optionType, const char* exerciseDates,
                          const char* exercisePrices, void* benchmark, const char* volDates, const char* irVols,
                          void* spreadCurve, bool withSpread) {
    const char* const function = "MCallableBond::MCallableBond";
    if (bond == nullptr) KEZ_FAIL_IN(function, "MCallableBond: underlyingBond cannot be NULL");
    if (benchmark == nullptr) KEZ_FAIL_IN(function, "MCallableBond: benchmarkCurve cannot be NULL");
    // withSpread tells a caller who asked for no spread curve from one who passed a null one; only
    // the latter is an error.
    if (withSpread && spreadCurve == nullptr) KEZ_FAIL_IN(function, "MCallableBond: spreadCurve cannot be NULL");
    if (volDates == nullptr) KEZ_FAIL_IN(function, "MCallableBond: volDates cannot be NULL");
    if (irVols == nullptr) KEZ_FAIL_IN(function, "MCallableBond: irVols cannot be NULL");
    const FixedRateBond* underlying = resolveAs<FixedRateBond>(bond);
    if (underlying == nullptr) KEZ_FAIL_IN(function, "MCallableBond: underlyingBond type error! Expected FixedRateBond*");
    // The record names the base class, so the handle of a bond curve, which is handed out as
    // YieldCurve, passes this test too.
    if (!recordedAs(benchmark, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, withSpread ? "MCallableBond: benchmarkCurve type error! Expected YieldCurve*"
                                         : "MCallableBond: benchmarkCurve type error! Expected YieldCurve* (can be "
                                           "SwapCurve* or BondCurve*)");
    boost::shared_ptr<BondSpreadCurve> spread;
    if (withSpread) {
        if (!recordedAs(spreadCurve, typeid(BondSpreadCurve)))
            KEZ_FAIL_IN(function, "MCallableBond: spreadCurve type error! Expected BondSpreadCurve*");
        spread = spreadCurveFromHandle(spreadCurve, function, false);
    }
    // The constructor below takes the curve by reference, so this shared pointer has to stay in
    // scope until that call is done.
    const boost::shared_ptr<YieldCurve> curve = curveFromHandle(benchmark, function, false);
    const std::vector<Date> exercise = datesOf(exerciseDates);
    const std::vector<double> strikes = numbersOf(exercisePrices);
    const std::vector<Date> volatilityDates = datesOf(volDates);
    const std::vector<double> volatilities = numbersOf(irVols);
    const Date valuation(valuationDate);
    if (withSpread)
        m_bond.reset(new CallableBond(valuation, *underlying, optionType, exercise, strikes, 0, *curve,
                                      volatilityDates, volatilities, spread));
    else
        m_bond.reset(new CallableBond(valuation, *underlying, optionType, exercise, strikes, 0, *curve,
                                      volatilityDates, volatilities));
}

// The registration goes first, so that the handle is refused before the bond is freed.
MCallableBond::~MCallableBond() { m_registration.reset(); }

// what: 0 price, 1 G-spread, 2 Z-spread.
double MCallableBond::onCurve(void* curve, const char* method, int what, double yield) {
    if (curve == nullptr) return 0.0;
    const boost::shared_ptr<YieldCurve> held = pricingCurve(curve, std::string("MCallableBond::") + method);
    if (!m_bond) return 0.0;
    switch (what) {
    case 1:
        return m_bond->GSpread(yield, held);
    case 2:
        return m_bond->ZSpread(yield, held);
    default: {
        // The core values the bond in its face; this price is per 100 of it.
        const double F = m_bond->FaceValue();
        // With a face of 1000 and a core value of 1025 this returns 1025 * 100 / 1000 = 102.5. A
        // face of zero or below would make the scale meaningless, so the core value is then
        // returned unscaled.
        return m_bond->Price(held) * (F > 0.0 ? 100.0 / F : 1.0);
    }
    }
}

double MCallableBond::Price(MYieldCurve* curve, bool) {
    return curve == nullptr ? 0.0 : onCurve(curve->getHandler(), "Price", 0, 0.0);
}
double MCallableBond::Price(void* curve, bool) { return onCurve(curve, "Price", 0, 0.0); }
// Fair value and price are the same number for this class, unlike MBondFuture, which has a core
// call for each. Errors raised through here therefore name MCallableBond::Price.
double MCallableBond::FairValue(MYieldCurve* curve, bool flag) { return Price(curve, flag); }
double MCallableBond::FairValue(void* curve, bool flag) { return Price(curve, flag); }
// The yield is passed to the core unchanged and the spread comes back in the core's own unit,
// without the per-100 scaling that the price gets.
double MCallableBond::GSpread(double yield, MYieldCurve* curve, bool) {
    return curve == nullptr ? 0.0 : onCurve(curve->getHandler(), "GSpread", 1, yield);
}
double MCallableBond::GSpread(double yield, void* curve, bool) { return onCurve(curve, "GSpread", 1, yield); }
double MCallableBond::ZSpread(double yield, MYieldCurve* curve, bool) {
    return curve == nullptr ? 0.0 : onCurve(curve->getHandler(), "ZSpread", 2, yield);
}
double MCallableBond::ZSpread(double yield, void* curve, bool) { return onCurve(curve, "ZSpread", 2, yield); }

double MCallableBond::CouponRate() { return m_bond ? m_bond->m_underlyingBond->m_coupon : 0.0; }
const char* MCallableBond::CouponType() { return m_bond ? text2k("CALLABLE") : nullptr; }
// Reports the core bond's settlement date, the same date from which TimeToMaturity counts.
const char* MCallableBond::GetRefDate() { return m_bond ? dashed(m_bond->SettlementDate()) : nullptr; }
const char* MCallableBond::MaturityDate() { return m_bond ? dashed(m_bond->MaturityDate()) : nullptr; }
double MCallableBond::TimeToMaturity() {
    // Calendar days over a fixed 365, with no leap-year adjustment: 730 days give 2.0 and 1826
    // days give about 5.0027. The divisor is a floating-point number, so part years are kept.
    return m_bond ? (m_bond->MaturityDate() - m_bond->SettlementDate()) / 365.0 : 0.0;
}
const char* MCallableBond::PaymentDates() { return m_bond ? text2k("") : nullptr; }
const char* MCallableBond::Payments() { return m_bond ? text2k("") : nullptr; }
const char* MCallableBond::NextCouponDate() { return m_bond ? text2k("") : nullptr; }
const char* MCallableBond::PreviousCouponDate() { return m_bond ? text2k("") : nullptr; }
const char* MCallableBond::FrtbGirrDeltas(MBondCurve* bondCurve, double, bool) {
    return m_bond && bondCurve != nullptr ? text2k("") : nullptr;
}
const char* MCallableBond::FrtbGirrDeltas(void* bondCurve, double, bool) {
    return m_bond && bondCurve != nullptr ? text2k("") : nullptr;
}
const char* MCallableBond::KeyRateDuration(MBondCurve* bondCurve, const char*, bool, bool) {
    return m_bond && bondCurve != nullptr ? text2k("") : nullptr;
}
const char* MCallableBond::KeyRateDuration(void* bondCurve, const char*, bool, bool) {
    return m_bond && bondCurve != nullptr ? text2k("") : nullptr;
}
double MCallableBond::FrtbGirrCurvature(MBondCurve*, bool, double, bool) { return 0.0; }
double MCallableBond::FrtbGirrCurvature(void*, bool, double, bool) { return 0.0; }
double MCallableBond::FrtbFxDelta(double, double) { return 0.0; }
// As with the future, the handle does not own the bond and is of use only while this wrapper
// lives.
void* MCallableBond::getHandler() { return handOutTracked<CallableBond>(m_registration, m_bond.get()); }
MCallableBond* MCallableBond::getInstance() { return this; }

} // namespace kez
