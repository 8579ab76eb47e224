/*
 * Turns Python-side arguments into one Black76Swaption and forwards the pricing calls to it. The
 * constructors follow two routes: those given curves end in curveForm, those without end in
 * buildShort, and the wrapper-object forms first exchange each object for its handle. On both
 * routes a handle is confirmed against the type registry before an object is fetched through it,
 * and the fetched objects then go to the core constructor. The registration made when the handle
 * is handed out is dropped before the swaption is destroyed.
 */
#include "rateoptions/MBlack76Swaption.hpp"

#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "curves/MCurves.hpp"
#include "rateoptions/RateOptionHandles.hpp"
#include "swaps/MVanillaSwap.hpp"

namespace kez {

namespace {

// The located errors name the constructor as users see it.
const char* const kBlack76SwaptionConstructor = "MBlack76Swaption::MBlack76Swaption";

// Shared by both routes, so a wrong swap handle gives the same message everywhere; function is the
// constructor name the error is located at.
void requireSwap(void* swap, const char* function) {
    requireRecorded(swap, typeid(VanillaSwap), function,
                    "MBlack76Swaption: underlyingSwap type error! Expected VanillaSwap*");
}

// Returns a raw pointer that the caller must own at once; both callers put it straight into
// m_instance. If a step throws, no swaption has been created and the shared pointers release what
// was fetched.
Black76Swaption* curveForm(void* underlyingSwap, const std::string& expiryDate, double volatility,
                           const std::string& settlementDate, int unused, int payReceive, double strike,
                           int pricingSwitch, double notional, void* estimationCurve, void* discountingCurve) {
    requireSwap(underlyingSwap, kBlack76SwaptionConstructor);
    // Swap curves are recorded under their base class YieldCurve, so this check accepts other
    // yield curves too. The narrower demand for a SwapCurve is met by the casts further down.
    requireRecorded(estimationCurve, typeid(YieldCurve), kBlack76SwaptionConstructor,
                    "MBlack76Swaption: estimationCurve type error! Expected YieldCurve* or SwapCurve*");
    requireRecorded(discountingCurve, typeid(YieldCurve), kBlack76SwaptionConstructor,
                    "MBlack76Swaption: discountingCurve type error! Expected YieldCurve* or SwapCurve*");
    const boost::shared_ptr<YieldCurve> estimation =
        curveFromHandle(estimationCurve, "MBlack76Swaption::MBlack76Swaption (estimationCurve)", false);
    const boost::shared_ptr<YieldCurve> discounting =
        curveFromHandle(discountingCurve, "MBlack76Swaption::MBlack76Swaption (discountingCurve)", false);
    // dynamic_cast answers null for a yield curve that is not a SwapCurve, and both results are
    // tested together. One swap curve and one plain yield curve are therefore refused just like
    // two plain ones.
    const SwapCurve* estimationSwap = dynamic_cast<const SwapCurve*>(estimation.get());
    const SwapCurve* discountingSwap = dynamic_cast<const SwapCurve*>(discounting.get());
    if (estimationSwap == nullptr || discountingSwap == nullptr)
        KEZ_FAIL_IN(kBlack76SwaptionConstructor,
                    "MBlack76Swaption: estimationCurve and discountingCurve must be SwapCurve*");
    const Date settlement(settlementDate), expiry(expiryDate);
    const boost::shared_ptr<VanillaSwap> swap =
        swapFromHandle(underlyingSwap, "MBlack76Swaption::MBlack76Swaption (underlyingSwap)");
    // The two cast pointers borrow from the shared pointers above, which let go on return, so the
    // swaption has to work from its own copies of the swap and curves.
    return new Black76Swaption(*swap, expiry, volatility, settlement, unused, payReceive, strike, pricingSwitch,
                               notional, *estimationSwap, *discountingSwap);
}

// Gives the two failures separate messages: a missing wrapper object, and a wrapper whose
// getHandler answers null. The type of the handle is not tested here; requireSwap does that later.
void* swapHandle(MVanillaSwap* swap) {
    if (swap == nullptr) throw std::invalid_argument("MVanillaSwap pointer is null");
    void* const handle = swap->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MVanillaSwap getHandler() returned null");
    return handle;
}

} // namespace

MBlack76Swaption::MBlack76Swaption(MVanillaSwap* underlyingSwap, const std::string& expiryDate, double volatility,
                                   const std::string& settlementDate, int unused, int payReceive, double strike,
                                   int pricingSwitch, double notional, MSwapCurve* estimationCurve,
                                   MSwapCurve* discountingCurve) {
    // All three objects are tested before any getHandler call, since calling it through a null
    // pointer would be undefined. This also means a missing curve is reported before a handle is
    // asked for.
    if (underlyingSwap == nullptr) throw std::invalid_argument("MVanillaSwap pointer is null");
    if (estimationCurve == nullptr || discountingCurve == nullptr)
        throw std::invalid_argument("MSwapCurve pointer is null");
    void* const swap = swapHandle(underlyingSwap);
    // The estimation curve is resolved before the discounting curve, and each has its own message,
    // so the error tells the user which of the two gave no handle.
    void* const estimation = estimationCurve->getHandler();
    if (estimation == nullptr) throw std::invalid_argument("MSwapCurve (estimation) getHandler() returned null");
    void* const discounting = discountingCurve->getHandler();
    if (discounting == nullptr) throw std::invalid_argument("MSwapCurve (discounting) getHandler() returned null");
    m_instance.reset(curveForm(swap, expiryDate, volatility, settlementDate, unused, payReceive, strike,
                               pricingSwitch, notional, estimation, discounting));
}

// Needs no null tests of its own, because the handles go unchanged to curveForm, where requireSwap
// and requireRecorded look at them first.
MBlack76Swaption::MBlack76Swaption(void* underlyingSwap, const std::string& expiryDate, double volatility,
                                   const std::string& settlementDate, int unused, int payReceive, double strike,
                                   int pricingSwitch, double notional, void* estimationCurve,
                                   void* discountingCurve) {
    m_instance.reset(curveForm(underlyingSwap, expiryDate, volatility, settlementDate, unused, payReceive, strike,
                               pricingSwitch, notional, estimationCurve, discountingCurve));
}

// The argument order differs from the curve forms: volatilityGiven and payReceive come before the
// settlement date here. As bool and int convert to each other silently, a swapped pair would still
// compile.
MBlack76Swaption::MBlack76Swaption(MVanillaSwap* underlyingSwap, const std::string& expiryDate, double volatility,
                                   bool volatilityGiven, int payReceive, const std::string& settlementDate,
                                   int pricingSwitch) {
    buildShort(swapHandle(underlyingSwap), expiryDate, volatility, volatilityGiven, payReceive, settlementDate,
               pricingSwitch, kBlack76SwaptionConstructor);
}

MBlack76Swaption::MBlack76Swaption(void* underlyingSwap, const std::string& expiryDate, double volatility,
                                   bool volatilityGiven, int payReceive, const std::string& settlementDate,
                                   int pricingSwitch) {
    buildShort(underlyingSwap, expiryDate, volatility, volatilityGiven, payReceive, settlementDate, pricingSwitch,
               kBlack76SwaptionConstructor);
}

// Does for the short forms what curveForm does for the others, but stores the result in m_instance
// itself. The strike, notional and curves are not passed, which selects the core constructor that
// works without them.
void MBlack76Swaption::buildShort(void* underlyingSwap, const std::string& expiryDate, double volatility,
                                  bool volatilityGiven, int payReceive, const std::string& settlementDate,
                                  int pricingSwitch, const char* function) {
    // Must stay ahead of swapFromHandle, so that a handle of another type is refused under the
    // constructor's name before a swap is fetched through it.
    requireSwap(underlyingSwap, function);
    const Date settlement(settlementDate), expiry(expiryDate);
    const boost::shared_ptr<VanillaSwap> swap =
        swapFromHandle(underlyingSwap, "MBlack76Swaption::MBlack76Swaption (underlyingSwap)");
    m_instance.reset(
        new Black76Swaption(*swap, expiry, volatility, volatilityGiven, payReceive, settlement, pricingSwitch));
}

// Withdraws the recorded handle while the swaption still exists, so the registry never lists a
// destroyed object. The destructor sits here because deleting through m_instance needs the full
// Black76Swaption type, which the header only declares.
MBlack76Swaption::~MBlack76Swaption() { m_registration.reset(); }

// The forwarders use m_instance without a test: every constructor either fills it or throws, and
// the class cannot be copied.
double MBlack76Swaption::Price() { return m_instance->Price(); }
double MBlack76Swaption::NPV() { return m_instance->NPV(); }
double MBlack76Swaption::PV01() { return m_instance->PV01(); }
double MBlack76Swaption::DV01() { return m_instance->DV01(); }
double MBlack76Swaption::Delta() { return m_instance->Delta(); }
double MBlack76Swaption::Gamma() { return m_instance->Gamma(); }
double MBlack76Swaption::Vega() { return m_instance->Vega(); }
double MBlack76Swaption::Vanna() { return m_instance->Vanna(); }
double MBlack76Swaption::Vomma() { return m_instance->Vomma(); }
double MBlack76Swaption::Theta() { return m_instance->Theta(); }

// The handle is the address of the swaption in m_instance, so it is good only while this object
// lives, and the caller must not free it.
void* MBlack76Swaption::getHandler() { return handOutTracked<Black76Swaption>(m_registration, m_instance.get()); }

MBlack76Swaption* MBlack76Swaption::getInstance() { return this; }

} // namespace kez
