// The rate facades: vanilla and cross-currency swaps, which wrap a product Python built, and basis
// swaps, built from texts and numbers.

#include "metrics/rates/MRateFacades.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "bonds/MBondCurves.hpp"
#include "metrics/rates/MSwapRisk.hpp"
#include "swaps/MVanillaSwap.hpp"
#include "swaps/MXCurrencySwap.hpp"

namespace kez {

namespace {
namespace MRateFacades {

// Both vanilla constructors come through here. The wrapper overload turns a null wrapper into a
// null handle instead of calling getHandler() on it, so a missing wrapper and a missing handle
// raise the same message.
boost::shared_ptr<VanillaSwap> vanillaSwapOfHandle(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("VanillaSwap pointer is null");
    return swapFromHandle(handle, "MVanillaSwapAdapter (swap)");
}

boost::shared_ptr<XCurrencySwap> xccySwapOfWrapper(MXCurrencySwap* swap) {
    // The null test must stay first: || stops there, so sharedProduct() is not called on a null
    // wrapper. A wrapper with an empty product is refused with the same message, so the pointer
    // returned is never empty.
    if (swap == nullptr || !swap->sharedProduct()) throw std::invalid_argument("XCurrencySwap pointer is null");
    return swap->sharedProduct();
}

boost::shared_ptr<XCurrencySwap> xccySwapOfHandle(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("XCurrencySwap pointer is null");
    // Null here means the handle does not lead to a live XCurrencySwap. Without the test that
    // follows, the copy would dereference a null pointer.
    const XCurrencySwap* swap = resolveAs<XCurrencySwap>(handle);
    if (swap == nullptr)
        throw std::invalid_argument("MXCurrencySwapAdapter (swap): not a live XCurrencySwap handle");
    // The result owns a new object, unlike the one from xccySwapOfWrapper, which is the wrapper's
    // own shared product.
    return boost::make_shared<XCurrencySwap>(*swap);
}

} // namespace MRateFacades
} // namespace

// ---------------------------------------------------------------- vanilla swap

MVanillaSwapAdapter::MVanillaSwapAdapter(MVanillaSwap* swap, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::VanillaSwapAdapter>(
          MRateFacades::vanillaSwapOfHandle(swap == nullptr ? nullptr : swap->getHandler()),
          facade::textOf(instrumentId), facade::textOf(tradeId), std::string())) {}

// Neither vanilla constructor takes a portfolio key, so the core receives an empty string for it;
// the cross-currency and basis facades pass one through.
MVanillaSwapAdapter::MVanillaSwapAdapter(void* swap, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::VanillaSwapAdapter>(MRateFacades::vanillaSwapOfHandle(swap),
                                                                    facade::textOf(instrumentId),
                                                                    facade::textOf(tradeId), std::string())) {}

void MVanillaSwapAdapter::SetCreditCurve(MCreditCurve* curve) {
    m_core->SetCreditCurve(facade::creditCurveOf(curve).get());
}

void MVanillaSwapAdapter::SetRecoveryRate(double rate) { m_core->SetRecoveryRate(rate); }

// A null curve is passed on as null rather than refused, which leaves the missing-curve case to
// the core. Whatever keeper() returns lives until the end of the return statement, so the raw
// pointer taken from it holds for the whole call.
double MVanillaSwapAdapter::calculateCVA(MCreditCurve* curve, double recoveryRate) {
    return m_core->calculateCVA(curve == nullptr ? nullptr : curve->keeper().get(), recoveryRate);
}

// Takes the two credit figures directly, so no curve is involved; neither is range-checked here.
double MVanillaSwapAdapter::calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault) {
    return m_core->calculateCVAWithPDLGD(defaultProbability, lossGivenDefault);
}

void MVanillaSwapAdapter::setPFECalculator(MSwapPFECalculator* calculator) {
    // Returning early avoids a call through a null pointer and leaves a calculator set before in
    // place, so None cannot be used to clear it.
    if (calculator == nullptr) return;
    m_core->setPFECalculator(calculator->shared());
}

// ---------------------------------------------------------------- cross-currency swap

MXCurrencySwapAdapter::MXCurrencySwapAdapter(MXCurrencySwap* swap, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(boost::make_shared<metrics::XCurrencySwapAdapter>(
          MRateFacades::xccySwapOfWrapper(swap), facade::textOf(instrumentId), facade::textOf(tradeId),
          facade::textOf(portfolioKey))) {}

// Since this overload copies, a change made to the handle's swap object afterwards is not made to
// the adapter's own; with the wrapper overload both sides hold the same object.
MXCurrencySwapAdapter::MXCurrencySwapAdapter(void* swap, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(boost::make_shared<metrics::XCurrencySwapAdapter>(
          MRateFacades::xccySwapOfHandle(swap), facade::textOf(instrumentId), facade::textOf(tradeId),
          facade::textOf(portfolioKey))) {}

void MXCurrencySwapAdapter::SetCreditCurve(MCreditCurve* curve) {
    m_core->SetCreditCurve(facade::creditCurveOf(curve).get());
}

void MXCurrencySwapAdapter::SetRecoveryRate(double rate) { m_core->SetRecoveryRate(rate); }

void MXCurrencySwapAdapter::setPFECalculator(MXCCYPFECalculator* calculator) {
    // As in the vanilla facade, None leaves the earlier calculator set.
    if (calculator == nullptr) return;
    m_core->setPFECalculator(calculator->shared());
}

void MXCurrencySwapAdapter::setResultTermCurrency(bool flag) { m_core->setResultTermCurrency(flag); }

namespace {
namespace MRateFacadesBasis {

// A date text; the empty text gives the null date.
Date dateOf(const std::string& text) { return Date(text); }

// A fixing value that counts as none.
constexpr double kNoFixing = -99.9;

// None takes the default; any text, the empty one included, is read by the day-count table as every
// reader reads it, and one the table does not hold is refused naming the argument.
DayCounter basisDayCounter(const char* text) {
    // Only a null pointer gets the default. An empty string goes on to the DayCounter constructor,
    // unlike the frequency texts, which are read through textOr.
    if (text == nullptr) return DayCounter(DayCounter::Act365Fixed);
    try {
        return DayCounter(std::string(text));
    } catch (const std::exception& e) {
        // Rethrown so that the Python caller sees which argument failed. If the table refuses
        // "X/1", the message starts "MBasisSwapAdapter: dayCount 'X/1' is not a day count the
        // library knows", followed by the library's own text in brackets.
        throw std::invalid_argument(std::string("MBasisSwapAdapter: dayCount '") + text +
                                    "' is not a day count the library knows (" + e.what() + ")");
    }
}

} // namespace MRateFacadesBasis
} // namespace

// ---------------------------------------------------------------- basis swap

MBasisSwapAdapter::MBasisSwapAdapter(const char* referenceDate, const char* startDate, const char* endDate,
                                     double notional, double baseLegMargin, double termLegMargin,
                                     const char* instrumentId, const char* tradeId, const char* portfolioKey,
                                     const char* currency, const char* dayCount, const char* baseLegFrequency,
                                     const char* termLegFrequency, MCalendar* calendar)
    : AdapterFacade(boost::shared_ptr<metrics::BasisSwapAdapter>()) {
    // The base class starts with an empty core because the product needs several parsed values
    // first. The arguments are read one statement at a time, so with several bad texts the first
    // one in this order is the one reported: a bad day count, for instance, comes before a bad
    // date.
    const std::string currencyText = facade::currencyOf(currency);
    // One day count serves both legs: it is passed to BasisSwap twice, once after each leg's
    // frequency.
    const DayCounter dayCounter = MRateFacadesBasis::basisDayCounter(dayCount);
    // The two legs have separate frequencies, so "Monthly" for one and nothing for the other
    // leaves the second at Quarterly.
    const Frequency baseFrequency = stringToFrequency(facade::textOr(baseLegFrequency, "Quarterly"));
    const Frequency termFrequency = stringToFrequency(facade::textOr(termLegFrequency, "Quarterly"));
    // The same calendar pointer fills five arguments of the BasisSwap constructor. The one slot
    // given an empty pointer is the second calendar, so take care with positions when editing that
    // long argument list.
    const boost::shared_ptr<Calendar> paymentCalendar = facade::calendarOf(calendar);
    const Date reference = MRateFacadesBasis::dateOf(facade::textOf(referenceDate));
    const Date start = MRateFacadesBasis::dateOf(facade::textOf(startDate));
    const Date end = MRateFacadesBasis::dateOf(facade::textOf(endDate));
    // No second calendar: the payment calendar serves both legs. Fixings in advance, without lags.
    const boost::shared_ptr<BasisSwap> swap = boost::make_shared<BasisSwap>(
        reference, start, end, baseLegMargin, paymentCalendar, baseFrequency, dayCounter, termFrequency, dayCounter,
        boost::shared_ptr<Calendar>(), 0, 1, notional, MRateFacadesBasis::kNoFixing, MRateFacadesBasis::kNoFixing,
        MRateFacadesBasis::kNoFixing, MRateFacadesBasis::kNoFixing, ModifiedFollowing, ModifiedFollowing, false, false,
        termLegMargin, true, 0, 0, paymentCalendar, paymentCalendar, true, 0, 0, paymentCalendar, paymentCalendar, 0,
        0);
    // The core is set only here, as the last step. An exception from any step above leaves the
    // constructor, so no facade with an empty core reaches a caller, and the other methods can use
    // m_core without testing it.
    m_core = boost::make_shared<metrics::BasisSwapAdapter>(swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                                           facade::textOf(portfolioKey), currencyText);
}

} // namespace kez
