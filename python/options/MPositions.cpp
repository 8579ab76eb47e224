/*
 * Implements the Python-facing wrappers for equity futures, commodity futures, equity holdings and
 * funds, plus the adapter through which a total-return swap reads them. Constructors turn a
 * calendar handle, date texts and integer codes into core objects, then build one position held by
 * shared pointer; valuations, getters and setters mostly forward to it. Curves arrive as wrapper
 * objects or raw handles, and both routes end in the handle overload, where the recorded type is
 * checked. Handing out a handle involves a registration that must be reset before the position is
 * released. The swap adapter shares the position itself, so it outlives a disposed wrapper.
 */
#include "options/MPositions.hpp"

#include <boost/make_shared.hpp>

#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "curves/MCurves.hpp"
#include "options/HeldProduct.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"
#include "vol/MForwardCurves.hpp"

// These are the four position types that the getHandler methods below pass to handOutTracked. The
// lines stand outside namespace kez, so each type is spelled with its full name.
KEZ_TYPE_NAME(kez::EquityFuture, "class kez::EquityFuture")
KEZ_TYPE_NAME(kez::CommodityFuture, "class kez::CommodityFuture")
KEZ_TYPE_NAME(kez::EquitySpot, "class kez::EquitySpot")
KEZ_TYPE_NAME(kez::Fund, "class kez::Fund")

namespace kez {

namespace {

using bindinghelpers::calendarHandleOf;

// A copy of the calendar behind the handle (one without centres for None); a handle that is not
// a live Calendar raises "<Class>: calendar type error! Expected Calendar*".
Calendar positionsCalendarOf(void* handle, const char* className) {
    // Null is a valid input meaning no calendar was given, so it must be dealt with before the
    // type check, which would otherwise judge it as a handle.
    if (handle == nullptr) return Calendar();
    // A constructor carries the name of its class, so the class name is doubled: "MFund" gives
    // "MFund::MFund" as the place reported in an error.
    const std::string function = std::string(className) + "::" + className;
    if (!recordedAs(handle, typeid(Calendar)))
        KEZ_FAIL_IN(function, className, ": calendar type error! Expected Calendar*");
    // The result is a copy by value, so a position never depends on the Python calendar staying
    // alive after its constructor returns. The check above comes first so that a wrong handle gets
    // the message naming the wrapper class.
    return *cloneCalendarFromHandle(handle, function.c_str());
}

// The shared curve behind a YieldCurve handle; empty for a null handle.
boost::shared_ptr<YieldCurve> positionsYieldCurveOf(void* handle, const char* className, const char* method) {
    // The empty pointer is not an error here. The curve setters in this file test for null before
    // calling, so for them this branch is a second guard and an unset curve never replaces one
    // already set.
    if (handle == nullptr) return boost::shared_ptr<YieldCurve>();
    const std::string function = std::string(className) + "::" + method;
    // A handle is an untyped pointer, so the recorded type is compared before anything treats it
    // as a YieldCurve. Passing a calendar handle to MFund's setDiscountCurve, for instance, fails
    // with a text starting "MFund::setDiscountCurve".
    if (!recordedAs(handle, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, function, ": curve type error! Expected YieldCurve*");
    return curveFromHandle(handle, function.c_str(), false);
}

// The position a future wrapper holds; after Dispose every method raises instead of reading it.
template <class Position>
Position* positionsHeld(const boost::shared_ptr<Position>& position, const char* className) {
    // The constructors always fill the pointer, so it is empty only after Dispose. The exception
    // is a runtime_error, whereas MFund::held raises invalid_argument; callers that catch by type
    // must keep the two apart.
    if (!position) throw std::runtime_error(std::string(className) + ": the position was disposed");
    // The raw pointer carries no ownership. It is meant for use within the calling statement,
    // while the wrapper's own shared pointer keeps the position alive.
    return position.get();
}

// The return type matters as much as the value: being void*, it makes a call such as
// setDiscountCurve(positionsHandleOf(curve)) pick the handle overload instead of calling the
// wrapper-object overload again without end. A null wrapper becomes a null handle, which the
// setters ignore.
void* positionsHandleOf(MYieldCurve* curve) { return curve == nullptr ? nullptr : curve->getHandler(); }
void* positionsHandleOf(MForwardCurve* curve) { return curve == nullptr ? nullptr : curve->getHandler(); }

// A forward curve handed out by handle has no shared owner to join: the position keeps a copy, so
// that nothing it holds can dangle.
boost::shared_ptr<ForwardCurve> forwardCurveOf(void* handle, const char* className) {
    if (handle == nullptr) return boost::shared_ptr<ForwardCurve>();
    // Unlike the yield-curve path, the lookup and the type check are one step here: a null result
    // means that the handle does not stand for a ForwardCurve, and the error text is built only
    // then.
    const ForwardCurve* curve = resolveAs<ForwardCurve>(handle);
    if (curve == nullptr) {
        const std::string function = std::string(className) + "::setForwardCurve";
        KEZ_FAIL_IN(function, function, ": curve type error! Expected ForwardCurve*");
    }
    // The position gets an object of its own, so replacing the curve on the Python side has no
    // effect until setForwardCurve is called again.
    return boost::make_shared<ForwardCurve>(*curve);
}

// Serial number 0 marks a date that was not set, and it is reported as an empty string instead of
// being formatted. The separator is a parameter because the futures and equity getters use "-"
// while the fund getter uses "/".
std::string positionsDateText(const Date& date, const char* separator) {
    return date.SerialNumber() == 0 ? std::string() : date.ToString(separator);
}

// The direction, fund type and pricing method codes: the first value as given, any other the second.
int code(int value, int first, int other) { return value == first ? first : other; }

} // namespace

// ---------------------------------------------------------------- MEquityFuture

MEquityFuture::MEquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                             double contractMultiplier, int direction, const std::string& referenceDate,
                             const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                             double tradePrice, double marketPrice, int pricingSource, MCalendar* calendar,
                             int dayCounter)
    : MEquityFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction, referenceDate,
                    deliveryDate, settlementDate, spotPrice, tradePrice, marketPrice, pricingSource,
                    calendarHandleOf(calendar), dayCounter) {}

// The overload taking an MCalendar object delegates here, so conversion and checks exist once. The
// position is created last: if the calendar handle is refused, the constructor throws before any
// position exists, and no handle has been registered yet.
MEquityFuture::MEquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                             double contractMultiplier, int direction, const std::string& referenceDate,
                             const std::string& deliveryDate, const std::string& settlementDate, double spotPrice,
                             double tradePrice, double marketPrice, int pricingSource, void* calendar,
                             int dayCounter) {
    const Calendar held = positionsCalendarOf(calendar, "MEquityFuture");
    const Date reference(referenceDate), delivery(deliveryDate), settlement(settlementDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // The direction is normalised before it reaches the position: 1 stays 1, and any other value,
    // such as 0, 2 or -1, becomes -1. The pricing source, in contrast, is passed through as given.
    m_position = boost::make_shared<EquityFuture>(underlying, contractSpec, contractQuantity, contractMultiplier,
                                                  code(direction, 1, -1), reference, delivery, settlement, spotPrice,
                                                  tradePrice, marketPrice, pricingSource, held, counter);
}

// The registration goes first, so that the handle is refused before the position may be freed.
MEquityFuture::~MEquityFuture() { m_registration.reset(); }

// From here on each call goes through positionsHeld, which turns use after Dispose into an
// exception naming the class instead of a null dereference. A new forwarding method needs the same
// guard.
double MEquityFuture::Price() { return positionsHeld(m_position, "MEquityFuture")->Price(); }
double MEquityFuture::FairValue() { return positionsHeld(m_position, "MEquityFuture")->FairValue(); }
double MEquityFuture::Basis() { return positionsHeld(m_position, "MEquityFuture")->Basis(); }
double MEquityFuture::Delta() { return positionsHeld(m_position, "MEquityFuture")->Delta(); }
double MEquityFuture::Theta() { return positionsHeld(m_position, "MEquityFuture")->Theta(); }
double MEquityFuture::DV01_Discounting() { return positionsHeld(m_position, "MEquityFuture")->DV01_Discounting(); }
double MEquityFuture::DV01_Dividend() { return positionsHeld(m_position, "MEquityFuture")->DV01_Dividend(); }
double MEquityFuture::DV01_Funding() { return positionsHeld(m_position, "MEquityFuture")->DV01_Funding(); }
double MEquityFuture::getContractQuantity() { return positionsHeld(m_position, "MEquityFuture")->getContractQuantity(); }
double MEquityFuture::getContractMultiplier() { return positionsHeld(m_position, "MEquityFuture")->getContractMultiplier(); }
double MEquityFuture::getNotional() { return positionsHeld(m_position, "MEquityFuture")->getNotional(); }
int MEquityFuture::getDirection() { return positionsHeld(m_position, "MEquityFuture")->getDirection(); }
std::string MEquityFuture::getUnderlying() { return positionsHeld(m_position, "MEquityFuture")->getUnderlying(); }
std::string MEquityFuture::getContractSpec() { return positionsHeld(m_position, "MEquityFuture")->getContractSpec(); }
// The three date getters go through positionsDateText, so Python receives an empty string for an
// unset date and a text separated by "-" otherwise.
std::string MEquityFuture::getReferenceDate() { return positionsDateText(positionsHeld(m_position, "MEquityFuture")->getReferenceDate(), "-"); }
std::string MEquityFuture::getDeliveryDate() { return positionsDateText(positionsHeld(m_position, "MEquityFuture")->getDeliveryDate(), "-"); }
std::string MEquityFuture::getSettlementDate() { return positionsDateText(positionsHeld(m_position, "MEquityFuture")->getSettlementDate(), "-"); }
double MEquityFuture::getSpotPrice() { return positionsHeld(m_position, "MEquityFuture")->getSpotPrice(); }
double MEquityFuture::getTradePrice() { return positionsHeld(m_position, "MEquityFuture")->getTradePrice(); }
double MEquityFuture::getMarketPrice() { return positionsHeld(m_position, "MEquityFuture")->getMarketPrice(); }
void MEquityFuture::setSpotPrice(double price) { positionsHeld(m_position, "MEquityFuture")->setSpotPrice(price); }
void MEquityFuture::setMarketPrice(double price) { positionsHeld(m_position, "MEquityFuture")->setMarketPrice(price); }
void MEquityFuture::setDividendYield(double rate) { positionsHeld(m_position, "MEquityFuture")->setDividendYield(rate); }
void MEquityFuture::setFundingRate(double rate) { positionsHeld(m_position, "MEquityFuture")->setFundingRate(rate); }
// The wrapper object is only used to obtain its handle; the checks and the assignment are in the
// handle overload below, so a change of rule belongs there.
void MEquityFuture::setDiscountCurve(MYieldCurve* curve) { setDiscountCurve(positionsHandleOf(curve)); }
void MEquityFuture::setDiscountCurve(void* curve) {
    // Null leaves the present curve in place, so a curve can be replaced through this method but
    // not cleared. The test comes before positionsHeld, so a null argument returns without looking
    // at the position at all.
    if (curve != nullptr)
        positionsHeld(m_position, "MEquityFuture")->setDiscountCurve(positionsYieldCurveOf(curve, "MEquityFuture", "setDiscountCurve"));
}
void MEquityFuture::setDividendCurve(MYieldCurve* curve) { setDividendCurve(positionsHandleOf(curve)); }
void MEquityFuture::setDividendCurve(void* curve) {
    if (curve != nullptr)
        positionsHeld(m_position, "MEquityFuture")->setDividendCurve(positionsYieldCurveOf(curve, "MEquityFuture", "setDividendCurve"));
}
void MEquityFuture::setFundingCurve(MYieldCurve* curve) { setFundingCurve(positionsHandleOf(curve)); }
void MEquityFuture::setFundingCurve(void* curve) {
    if (curve != nullptr) positionsHeld(m_position, "MEquityFuture")->setFundingCurve(positionsYieldCurveOf(curve, "MEquityFuture", "setFundingCurve"));
}
void MEquityFuture::setForwardCurve(MForwardCurve* curve) { setForwardCurve(positionsHandleOf(curve)); }
void MEquityFuture::setForwardCurve(void* curve) {
    // The forward curve is copied by forwardCurveOf, while the yield curves set above are shared.
    if (curve != nullptr) positionsHeld(m_position, "MEquityFuture")->setForwardCurve(forwardCurveOf(curve, "MEquityFuture"));
}
// The pointer is passed without ownership, so a handle does not keep the position alive.
// m_registration goes along with it because resetting that member is how Dispose and the
// destructor withdraw the handle.
void* MEquityFuture::getHandler() { return handOutTracked<EquityFuture>(m_registration, m_position.get()); }
void MEquityFuture::Dispose() {
    // The order is needed: with the position released first, the handle would for a moment still
    // be accepted although its object may already be gone. Calling Dispose twice is harmless, as
    // resetting an empty pointer does nothing.
    m_registration.reset();
    m_position.reset();
}

// ---------------------------------------------------------------- MCommodityFuture

MCommodityFuture::MCommodityFuture(const std::string& underlying, const std::string& contractSpec,
                                   double contractQuantity, double contractMultiplier, int direction,
                                   const std::string& referenceDate, const std::string& deliveryDate,
                                   const std::string& settlementDate, double spotPrice, double tradePrice,
                                   double marketPrice, int pricingSource, MCalendar* calendar, int dayCounter)
    : MCommodityFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction, referenceDate,
                       deliveryDate, settlementDate, spotPrice, tradePrice, marketPrice, pricingSource,
                       calendarHandleOf(calendar), dayCounter) {}

// Follows the same steps as the equity future: calendar copied, dates and day counter built,
// position created last. The equity version's dividend and funding inputs have their counterpart
// here in the convenience yield.
MCommodityFuture::MCommodityFuture(const std::string& underlying, const std::string& contractSpec,
                                   double contractQuantity, double contractMultiplier, int direction,
                                   const std::string& referenceDate, const std::string& deliveryDate,
                                   const std::string& settlementDate, double spotPrice, double tradePrice,
                                   double marketPrice, int pricingSource, void* calendar, int dayCounter) {
    const Calendar held = positionsCalendarOf(calendar, "MCommodityFuture");
    const Date reference(referenceDate), delivery(deliveryDate), settlement(settlementDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // The direction is folded to 1 or -1 here too, so an input of 0 is stored as -1 and not as a
    // flat position.
    m_position = boost::make_shared<CommodityFuture>(underlying, contractSpec, contractQuantity, contractMultiplier,
                                                     code(direction, 1, -1), reference, delivery, settlement,
                                                     spotPrice, tradePrice, marketPrice, pricingSource, held,
                                                     counter);
}

// Other owners may keep the position alive, since an MTRSUnderlyingWrapper shares it. The handle
// is withdrawn all the same, because it belongs to this wrapper and not to the position.
MCommodityFuture::~MCommodityFuture() { m_registration.reset(); }

double MCommodityFuture::Price() { return positionsHeld(m_position, "MCommodityFuture")->Price(); }
double MCommodityFuture::FairValue() { return positionsHeld(m_position, "MCommodityFuture")->FairValue(); }
double MCommodityFuture::Basis() { return positionsHeld(m_position, "MCommodityFuture")->Basis(); }
double MCommodityFuture::Delta() { return positionsHeld(m_position, "MCommodityFuture")->Delta(); }
double MCommodityFuture::Theta() { return positionsHeld(m_position, "MCommodityFuture")->Theta(); }
double MCommodityFuture::DV01_Discounting() { return positionsHeld(m_position, "MCommodityFuture")->DV01_Discounting(); }
double MCommodityFuture::DV01_ConvenienceYield() { return positionsHeld(m_position, "MCommodityFuture")->DV01_ConvenienceYield(); }
double MCommodityFuture::getContractQuantity() { return positionsHeld(m_position, "MCommodityFuture")->getContractQuantity(); }
double MCommodityFuture::getContractMultiplier() { return positionsHeld(m_position, "MCommodityFuture")->getContractMultiplier(); }
double MCommodityFuture::getNotional() { return positionsHeld(m_position, "MCommodityFuture")->getNotional(); }
int MCommodityFuture::getDirection() { return positionsHeld(m_position, "MCommodityFuture")->getDirection(); }
std::string MCommodityFuture::getUnderlying() { return positionsHeld(m_position, "MCommodityFuture")->getUnderlying(); }
std::string MCommodityFuture::getContractSpec() { return positionsHeld(m_position, "MCommodityFuture")->getContractSpec(); }
std::string MCommodityFuture::getReferenceDate() { return positionsDateText(positionsHeld(m_position, "MCommodityFuture")->getReferenceDate(), "-"); }
std::string MCommodityFuture::getDeliveryDate() { return positionsDateText(positionsHeld(m_position, "MCommodityFuture")->getDeliveryDate(), "-"); }
std::string MCommodityFuture::getSettlementDate() { return positionsDateText(positionsHeld(m_position, "MCommodityFuture")->getSettlementDate(), "-"); }
double MCommodityFuture::getSpotPrice() { return positionsHeld(m_position, "MCommodityFuture")->getSpotPrice(); }
double MCommodityFuture::getTradePrice() { return positionsHeld(m_position, "MCommodityFuture")->getTradePrice(); }
double MCommodityFuture::getMarketPrice() { return positionsHeld(m_position, "MCommodityFuture")->getMarketPrice(); }
void MCommodityFuture::setSpotPrice(double price) { positionsHeld(m_position, "MCommodityFuture")->setSpotPrice(price); }
// The change is made on the shared position, so a swap underlying built on this future sees it at
// once. A price above zero set here takes precedence over the spot price in
// MTRSUnderlyingWrapper::getCurrentPrice.
void MCommodityFuture::setMarketPrice(double price) { positionsHeld(m_position, "MCommodityFuture")->setMarketPrice(price); }
void MCommodityFuture::setConvenienceYield(double rate) { positionsHeld(m_position, "MCommodityFuture")->setConvenienceYield(rate); }
void MCommodityFuture::setDiscountCurve(MYieldCurve* curve) { setDiscountCurve(positionsHandleOf(curve)); }
void MCommodityFuture::setDiscountCurve(void* curve) {
    if (curve != nullptr)
        positionsHeld(m_position, "MCommodityFuture")->setDiscountCurve(positionsYieldCurveOf(curve, "MCommodityFuture", "setDiscountCurve"));
}
void MCommodityFuture::setConvenienceYieldCurve(MYieldCurve* curve) {
    setConvenienceYieldCurve(positionsHandleOf(curve));
}
// The same rule as for the discount curve: null keeps the current curve, and a handle recorded as
// another type raises an error that names this method.
void MCommodityFuture::setConvenienceYieldCurve(void* curve) {
    if (curve != nullptr)
        positionsHeld(m_position, "MCommodityFuture")->setConvenienceYieldCurve(
            positionsYieldCurveOf(curve, "MCommodityFuture", "setConvenienceYieldCurve"));
}
void MCommodityFuture::setForwardCurve(MForwardCurve* curve) { setForwardCurve(positionsHandleOf(curve)); }
void MCommodityFuture::setForwardCurve(void* curve) {
    if (curve != nullptr) positionsHeld(m_position, "MCommodityFuture")->setForwardCurve(forwardCurveOf(curve, "MCommodityFuture"));
}
void* MCommodityFuture::getHandler() { return handOutTracked<CommodityFuture>(m_registration, m_position.get()); }
void MCommodityFuture::Dispose() {
    // Only this wrapper's share is dropped. A swap underlying built earlier goes on reading the
    // position, while one built after this call finds position() empty and takes nothing from it.
    m_registration.reset();
    m_position.reset();
}

// ---------------------------------------------------------------- MEquitySpot

MEquitySpot::MEquitySpot(const std::string& code, double notional, int direction, const std::string& referenceDate,
                         double spotPrice, double tradePrice, MCalendar* calendar, int dayCounter)
    : MEquitySpot(code, notional, direction, referenceDate, spotPrice, tradePrice, calendarHandleOf(calendar),
                  dayCounter) {}

// The first parameter is named underlying here, though the declaration calls it code: inside this
// body the name code must still mean the helper function that normalises the direction, and a
// parameter of that name would hide it.
MEquitySpot::MEquitySpot(const std::string& underlying, double notional, int direction,
                         const std::string& referenceDate, double spotPrice, double tradePrice, void* calendar,
                         int dayCounter) {
    const Calendar held = positionsCalendarOf(calendar, "MEquitySpot");
    const Date reference(referenceDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    m_position = boost::make_shared<EquitySpot>(underlying, notional, code(direction, 1, -1), reference, spotPrice,
                                                tradePrice, held, counter);
}

MEquitySpot::~MEquitySpot() { m_registration.reset(); }

// An equity holding has no separate price calculation: Price and FairValue return the same number.
// The pointer is used without a check in this class because the constructor always fills it and
// Dispose leaves it in place. If Dispose ever releases the position, every method from here to
// getHandler needs a guard like positionsHeld.
double MEquitySpot::Price() { return m_position->FairValue(); }
double MEquitySpot::FairValue() { return m_position->FairValue(); }
double MEquitySpot::Delta() { return m_position->Delta(); }
double MEquitySpot::DV01_Dividend() { return m_position->DV01_Dividend(); }
double MEquitySpot::DV01_Funding() { return m_position->DV01_Funding(); }
// A constant that does not consult the position, so setting a discount curve leaves it at 0.0.
double MEquitySpot::DV01_Discounting() { return 0.0; }
double MEquitySpot::getNotional() { return m_position->getNotional(); }
double MEquitySpot::getSpotPrice() { return m_position->getSpotPrice(); }
double MEquitySpot::getTradePrice() { return m_position->getTradePrice(); }
int MEquitySpot::getDirection() { return m_position->getDirection(); }
std::string MEquitySpot::getUnderlying() { return m_position->getUnderlying(); }
std::string MEquitySpot::getReferenceDate() { return positionsDateText(m_position->getReferenceDate(), "-"); }
bool MEquitySpot::isStock() { return m_position->isStock(); }
bool MEquitySpot::isIndex() { return m_position->isIndex(); }
// An MTRSUnderlyingWrapper built on this holding returns the spot price as its current price, so a
// value set here reaches the swap without rebuilding anything.
void MEquitySpot::setSpotPrice(double price) { m_position->setSpotPrice(price); }
void MEquitySpot::setDividendYield(double rate) { m_position->setDividendYield(rate); }
void MEquitySpot::setDiscountCurve(MYieldCurve* curve) { setDiscountCurve(positionsHandleOf(curve)); }
void MEquitySpot::setDiscountCurve(void* curve) {
    // Null again means no change. The shared curve is kept by the position, so the Python curve
    // object may be deleted afterwards.
    if (curve != nullptr) m_position->setDiscountCurve(positionsYieldCurveOf(curve, "MEquitySpot", "setDiscountCurve"));
}
void MEquitySpot::setDividendCurve(MYieldCurve* curve) { setDividendCurve(positionsHandleOf(curve)); }
void MEquitySpot::setDividendCurve(void* curve) {
    if (curve != nullptr) m_position->setDividendCurve(positionsYieldCurveOf(curve, "MEquitySpot", "setDividendCurve"));
}
void MEquitySpot::setFundingCurve(MYieldCurve* curve) { setFundingCurve(positionsHandleOf(curve)); }
void MEquitySpot::setFundingCurve(void* curve) {
    if (curve != nullptr) m_position->setFundingCurve(positionsYieldCurveOf(curve, "MEquitySpot", "setFundingCurve"));
}
void* MEquitySpot::getHandler() { return handOutTracked<EquitySpot>(m_registration, m_position.get()); }
// Does nothing, unlike the other three wrappers: the position and any handle stay usable until the
// destructor runs.
void MEquitySpot::Dispose() {}

// ---------------------------------------------------------------- MFund

MFund::MFund(const std::string& fundCode, int fundType, double notional, int direction,
             const std::string& referenceDate, double nav, double tradePrice, double marketPrice, int pricingMethod,
             MCalendar* calendar, int dayCounter)
    : MFund(fundCode, fundType, notional, direction, referenceDate, nav, tradePrice, marketPrice, pricingMethod,
            calendarHandleOf(calendar), dayCounter) {}

// Here too the calendar overload delegates to the handle overload, and the fund is created only
// after the calendar, date and day counter have been built.
MFund::MFund(const std::string& fundCode, int fundType, double notional, int direction,
             const std::string& referenceDate, double nav, double tradePrice, double marketPrice, int pricingMethod,
             void* calendar, int dayCounter) {
    // The local variable hides the member function held inside this constructor. That does no
    // harm, since the fund does not exist yet and nothing here needs the check.
    const Calendar held = positionsCalendarOf(calendar, "MFund");
    const Date reference(referenceDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // Both the fund type and the pricing method are folded to two values: 1 stays 1, and anything
    // else, such as 0 or 3, becomes 2. Direction is handed over unchanged, so a value of 5 reaches
    // Fund as 5, where the other wrappers would turn it into -1.
    m_position = boost::make_shared<Fund>(fundCode, code(fundType, 1, 2), notional, direction, reference, nav,
                                          tradePrice, marketPrice, code(pricingMethod, 1, 2), held, counter);
}

MFund::~MFund() { m_registration.reset(); }

// Used by the valuations and setters that need a live fund. It takes the method name so that the
// error can say which call was made; the string must be updated when a method is renamed.
Fund& MFund::held(const char* method) const {
    return wrappers::held<std::invalid_argument>(m_position, "MFund", method, "the fund was disposed");
}

double MFund::Price() { return held("Price").Price(); }
double MFund::FairValue() { return held("FairValue").FairValue(); }
double MFund::Delta() { return held("Delta").Delta(); }
// A constant, independent of the fund and of its discount curve.
double MFund::DV01_Discounting() { return 0.0; }
// This getter and those below answer with a neutral value after Dispose instead of raising. For
// amounts, 0.0 is therefore ambiguous: it may be the real figure or a disposed fund.
double MFund::getNotional() { return m_position ? m_position->getNotional() : 0.0; }
double MFund::getNAV() { return m_position ? m_position->getNAV() : 0.0; }
double MFund::getTradePrice() { return m_position ? m_position->getTradePrice() : 0.0; }
double MFund::getMarketPrice() { return m_position ? m_position->getMarketPrice() : 0.0; }
int MFund::getDirection() { return m_position ? m_position->getDirection() : 0; }
// The constructor only passes 1 or 2 for the fund type and the pricing method, so a 0 from either
// getter points to a disposed fund.
int MFund::getFundType() { return m_position ? m_position->getFundType() : 0; }
int MFund::getPricingMethod() { return m_position ? m_position->getPricingMethod() : 0; }
// The pointer test must come first: && stops there after Dispose, and the answer is false without
// a dereference. Both isETF and isMutualFund are then false, so one must not be taken as the
// negation of the other.
bool MFund::isETF() { return m_position && m_position->isETF(); }
bool MFund::isMutualFund() { return m_position && m_position->isMutualFund(); }

// The first 15 characters, as fund codes have always been reported.
const char* MFund::getFundCode() {
    // A null pointer reaches Python as None, which keeps a disposed fund distinct from one whose
    // code is an empty string.
    if (!m_position) return nullptr;
    // The shortened string is a temporary that dies at the end of this statement, so its
    // characters are handed to GlobHandler and the pointer returned is the one it gives back. A
    // code of 15 characters or fewer is unchanged; with 18, the last three are dropped.
    return GlobHandler::instance().fillStr2k(m_position->getFundCode().substr(0, 15));
}

const char* MFund::getReferenceDate() {
    if (!m_position) return nullptr;
    // An unset date gives an empty text, not null, so callers can tell it from a disposed fund.
    // This getter separates with "/", unlike the other wrappers.
    return GlobHandler::instance().fillStr2k(positionsDateText(m_position->getReferenceDate(), "/").substr(0, 15));
}

// Changes the net asset value only through setNAV. A swap underlying reads getMarketPrice and not
// getNAV, so the market price has its own setter below.
void MFund::setNAV(double nav) { held("setNAV").setNAV(nav); }
void MFund::setMarketPrice(double price) { held("setMarketPrice").setMarketPrice(price); }
void MFund::setDiscountCurve(MYieldCurve* curve) { setDiscountCurve(positionsHandleOf(curve)); }
void MFund::setDiscountCurve(void* curve) {
    // The fund is fetched before the null test, so a disposed fund raises even when the curve is
    // null. The futures test the curve first and return quietly in that case.
    Fund& fund = held("setDiscountCurve");
    if (curve != nullptr) fund.setDiscountCurve(positionsYieldCurveOf(curve, "MFund", "setDiscountCurve"));
}
void* MFund::getHandler() { return handOutTracked<Fund>(m_registration, m_position.get()); }
void MFund::Dispose() {
    // The handle is withdrawn before the fund may be freed, as in the futures. After this, held
    // raises and the plain getters switch to their neutral answers.
    m_registration.reset();
    m_position.reset();
}

// ---------------------------------------------------------------- MTRSUnderlyingWrapper

MTRSUnderlyingWrapper::MTRSUnderlyingWrapper(MEquitySpot* underlying) : m_kind(0) {
    // Covers both a missing wrapper and one whose position was disposed. The identifier then stays
    // empty, no position is shared, and getCurrentPrice returns 0.0.
    if (underlying == nullptr || !underlying->position()) return;
    // Copying the shared pointer, not the wrapper's address, is what lets the Python object be
    // disposed or deleted without affecting the swap.
    m_spot = underlying->position();
    m_id = m_spot->getUnderlying();
}

MTRSUnderlyingWrapper::MTRSUnderlyingWrapper(MFund* underlying) : m_kind(1) {
    if (underlying == nullptr || !underlying->position()) return;
    m_fund = underlying->position();
    // The full fund code is taken from the position itself, so it is not cut to 15 characters as
    // in MFund::getFundCode.
    m_id = m_fund->getFundCode();
}

MTRSUnderlyingWrapper::MTRSUnderlyingWrapper(MCommodityFuture* underlying) : m_kind(2) {
    if (underlying == nullptr || !underlying->position()) return;
    m_future = underlying->position();
    // The contract is part of the identifier so that two contracts on one underlying differ:
    // underlying "CU" with contract "2406" gives "CU_2406". It is built once here and does not
    // follow later changes, whereas prices are read afresh.
    m_id = m_future->getUnderlying() + "_" + m_future->getContractSpec();
}

double MTRSUnderlyingWrapper::getCurrentPrice() const {
    // Each constructor fills at most its own pointer, so no more than one of these tests succeeds
    // and their order does not affect the result.
    if (m_spot) return m_spot->getSpotPrice();
    if (m_fund) return m_fund->getMarketPrice();
    // The market price is used when it is above zero, otherwise the spot price: market 72.0 and
    // spot 71.5 give 72.0, while market 0.0 gives 71.5. Because the test is a negated <=, a NaN
    // market price is returned as NaN and does not fall back to spot; rewriting it as > 0.0 would
    // change that.
    if (m_future) return !(m_future->getMarketPrice() <= 0.0) ? m_future->getMarketPrice() : m_future->getSpotPrice();
    // Reached only when no position was taken over, so a swap built on an empty underlying reads a
    // price of zero and gets no exception.
    return 0.0;
}

std::string MTRSUnderlyingWrapper::getUnderlyingId() const { return m_id; }

} // namespace kez
