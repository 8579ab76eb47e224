/*
 * Builds the Python-facing option adapters and passes their calls on to the core adapter in
 * m_core. Each constructor does its work in the base initializer: a wrapper is reduced to its bare
 * product, the product is lent through a pointer that does not own it, the identifiers pass
 * through facade::textOf, and the finished core goes to AdapterFacade. The product must therefore
 * stay alive until the constructor returns. Text results go back through returnText.
 */
#include "metrics/options/MFXOptionFacades.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "options/MBarrierDigitals.hpp"
#include "options/MVanillaOptions.hpp"
#include "structured/MStructuredDerivativeProduct.hpp"

namespace kez {

namespace {

// An option for an adapter that copies it while it is built: lent for the constructor only.
template <class Base, class Product>
boost::shared_ptr<Base> fxOptionFacadeLentOption(Product* option, const char* nullMessage) {
    // None and a wrapper that holds no product both arrive here as null, so the two cases raise
    // the same message.
    if (option == nullptr) throw std::invalid_argument(nullMessage);
    return facade::unowned<Base>(option);
}

// Reduces a wrapper to its bare product, so that the wrapper constructors can share the code of
// the bare-product ones. It does not throw for null itself but leaves that to
// fxOptionFacadeLentOption, which knows the message to use.
template <class Wrapper>
auto fxOptionFacadeHeldOption(Wrapper* wrapper) {
    // The shared pointer is not kept, so the raw pointer relies on the wrapper holding on to its
    // product until the core is built.
    return wrapper != nullptr ? wrapper->sharedProduct().get() : nullptr;
}

// These texts reach the caller in std::invalid_argument and are quoted in the header, so a change
// here has to be made there too.
const char* const kFxOptionFacadeVanillaNull = "VanillaOption pointer is null";
const char* const kFxOptionFacadeDigitalNull = "DigitalOption pointer is null";
const char* const kFxOptionFacadeDoubleDigitalNull = "DoubleDigitalOption pointer is null";
const char* const kFxOptionFacadeBarriersNull = "VanillaBarriers pointer is null";
const char* const kFxOptionFacadeStructuredNull = "StructuredDerivativeProduct pointer is null";

// Takes the option as its base class, so one function serves all the product types of
// MFXOptionsAdapter. The null check has already run by then, in fxOptionFacadeLentOption, while
// the argument was being prepared.
boost::shared_ptr<metrics::FXOptionsAdapter> fxOptionFacadeOptionsCore(const boost::shared_ptr<FXOptionBase>& option,
                                                                       const char* instrumentId, const char* tradeId,
                                                                       const char* portfolioKey) {
    return boost::shared_ptr<metrics::FXOptionsAdapter>(new metrics::FXOptionsAdapter(
        option, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
}

// Core is EquityOptionAdapter or CommodityOptionAdapter. Both are built from the same arguments in
// the same order: option, underlying, instrument, trade, portfolio. All the identifiers have the
// same type, so swapping two of them would still compile.
template <class Core>
boost::shared_ptr<Core> fxOptionFacadeVanillaCore(VanillaOption* option, const char* underlyingId,
                                                  const char* instrumentId, const char* tradeId,
                                                  const char* portfolioKey) {
    // The null check runs while the arguments are evaluated, so a null option throws before Core's
    // constructor is entered.
    return boost::shared_ptr<Core>(new Core(fxOptionFacadeLentOption<VanillaOption>(option, kFxOptionFacadeVanillaNull),
                                            facade::textOf(underlyingId), facade::textOf(instrumentId),
                                            facade::textOf(tradeId), facade::textOf(portfolioKey)));
}

// Null can arrive here only from a wrapper whose product() is null, because both facade
// constructors refuse a null argument of their own beforehand. The asset class comes in as a plain
// int and is converted to the enum here.
boost::shared_ptr<metrics::StructuredDerivativeProductAdapter> fxOptionFacadeStructuredCore(
    StructuredDerivativeProduct* product, int assetClass, const char* underlyingId, const char* instrumentId,
    const char* tradeId, const char* portfolioKey) {
    // A null product goes on as an empty pointer, for the adapter's own refusal.
    boost::shared_ptr<StructuredDerivativeProduct> lent;
    if (product != nullptr) lent = facade::unowned(product);
    return boost::shared_ptr<metrics::StructuredDerivativeProductAdapter>(new metrics::StructuredDerivativeProductAdapter(
        lent, static_cast<AssetClass>(assetClass), facade::textOf(underlyingId), facade::textOf(instrumentId),
        facade::textOf(tradeId), facade::textOf(portfolioKey)));
}

} // namespace

// ---- MFXOptionsAdapter ----

#define KEZ_FX_OPTIONS_FACADE_FORMS(WRAPPER, PRODUCT, MESSAGE)                                                       \
    MFXOptionsAdapter::MFXOptionsAdapter(WRAPPER* option, const char* instrumentId, const char* tradeId,             \
                                         const char* portfolioKey)                                                   \
        : AdapterFacade(fxOptionFacadeOptionsCore(                                                                   \
              fxOptionFacadeLentOption<FXOptionBase>(fxOptionFacadeHeldOption(option), MESSAGE), instrumentId,       \
              tradeId, portfolioKey)) {}                                                                             \
    MFXOptionsAdapter::MFXOptionsAdapter(PRODUCT* option, const char* instrumentId, const char* tradeId,             \
                                         const char* portfolioKey)                                                   \
        : AdapterFacade(fxOptionFacadeOptionsCore(fxOptionFacadeLentOption<FXOptionBase>(option, MESSAGE),          \
                                                  instrumentId, tradeId, portfolioKey)) {}

// Each use defines two constructors, one for the wrapper and one for the bare product. This one
// gives MFXOptionsAdapter(MVanillaOption*, ...) and MFXOptionsAdapter(VanillaOption*, ...), which
// differ only in the fxOptionFacadeHeldOption step. A further product needs a line here and the
// two matching declarations in the class.
KEZ_FX_OPTIONS_FACADE_FORMS(MVanillaOption, VanillaOption, kFxOptionFacadeVanillaNull)
KEZ_FX_OPTIONS_FACADE_FORMS(MDigitalOption, DigitalOption, kFxOptionFacadeDigitalNull)
KEZ_FX_OPTIONS_FACADE_FORMS(MDoubleDigitalOption, DoubleDigitalOption, kFxOptionFacadeDoubleDigitalNull)
KEZ_FX_OPTIONS_FACADE_FORMS(MVanillaBarriers, VanillaBarriers, kFxOptionFacadeBarriersNull)
#undef KEZ_FX_OPTIONS_FACADE_FORMS

const char* MFXOptionsAdapter::getExpiryDate() { return returnText(m_core->getExpiryDate()); }
// Asks the core for the expiry, so the maturity name that the forward and NDF classes use works
// for options too.
const char* MFXOptionsAdapter::getMaturityDate() { return returnText(m_core->getExpiryDate()); }
double MFXOptionsAdapter::getStrike() { return m_core->getStrike(); }
double MFXOptionsAdapter::getUnderlyingPrice() { return m_core->getUnderlyingPrice(); }
// The parameter has no name because it is never read: None and a real curve have the same effect,
// and m_core stays as it was.
void MFXOptionsAdapter::setValuationCurve(MYieldCurve*) {}
// With a void pointer that is never read, the kind of object passed makes no difference either.
void MFXOptionsAdapter::setVolatilitySurface(void*) {}

// ---- MEquityOptionAdapter ----

MEquityOptionAdapter::MEquityOptionAdapter(MVanillaOption* option, const char* underlyingId, const char* instrumentId,
                                           const char* tradeId, const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeVanillaCore<metrics::EquityOptionAdapter>(
          fxOptionFacadeHeldOption(option), underlyingId, instrumentId, tradeId, portfolioKey)) {}

// The product is already bare, so the fxOptionFacadeHeldOption step is left out; the null check in
// fxOptionFacadeVanillaCore still applies and gives the same message as the wrapper form.
MEquityOptionAdapter::MEquityOptionAdapter(VanillaOption* option, const char* underlyingId, const char* instrumentId,
                                           const char* tradeId, const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeVanillaCore<metrics::EquityOptionAdapter>(option, underlyingId, instrumentId,
                                                                            tradeId, portfolioKey)) {}

// The core has the date under its expiry name; returnText turns it into the const char pointer
// that Python receives.
const char* MEquityOptionAdapter::getMaturityDate() { return returnText(m_core->getExpiryDate()); }

// ---- MCommodityOptionAdapter ----

MCommodityOptionAdapter::MCommodityOptionAdapter(MVanillaOption* option, const char* underlyingId,
                                                 const char* instrumentId, const char* tradeId,
                                                 const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeVanillaCore<metrics::CommodityOptionAdapter>(
          fxOptionFacadeHeldOption(option), underlyingId, instrumentId, tradeId, portfolioKey)) {}

// Follows the same path as the equity constructor, with CommodityOptionAdapter as the Core type,
// so a change to fxOptionFacadeVanillaCore affects both classes.
MCommodityOptionAdapter::MCommodityOptionAdapter(VanillaOption* option, const char* underlyingId,
                                                 const char* instrumentId, const char* tradeId,
                                                 const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeVanillaCore<metrics::CommodityOptionAdapter>(option, underlyingId, instrumentId,
                                                                               tradeId, portfolioKey)) {}

const char* MCommodityOptionAdapter::getMaturityDate() { return returnText(m_core->getExpiryDate()); }

// The dimension goes through the same text conversion here as in getClassification, so a value is
// looked up under the text it was stored with. Keep the two conversions alike.
void MCommodityOptionAdapter::addClassification(const char* dimension, const char* value) {
    m_core->addClassification(facade::textOf(dimension), facade::textOf(value));
}

const char* MCommodityOptionAdapter::getClassification(const char* dimension) {
    // The result goes through returnText because the characters behind a const char pointer have
    // to outlive this call.
    return returnText(m_core->getClassification(facade::textOf(dimension)));
}

// This reaches only the core adapter, which works on its own copy of the option, so the Python
// option keeps its own market data.
void MCommodityOptionAdapter::setSpotPrice(double spot) { m_core->setSpotPrice(spot); }

// The results come back by value, so the caller's vector is independent of the adapter and of
// later calls.
std::vector<metrics::MetricResult> MCommodityOptionAdapter::calculateConvenienceYieldDV01() {
    return m_core->calculateConvenienceYieldDV01();
}

// Passed on to the core rather than answered with an empty vector here, so the core alone decides
// the result.
std::vector<metrics::MetricResult> MCommodityOptionAdapter::calculateBasisSensitivity() {
    return m_core->calculateBasisSensitivity();
}

// ---- MStructuredDerivativeProductAdapter ----

MStructuredDerivativeProductAdapter::MStructuredDerivativeProductAdapter(MStructuredDerivativeProduct* product,
                                                                         int assetClass, const char* underlyingId,
                                                                         const char* instrumentId, const char* tradeId,
                                                                         const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeStructuredCore(
          product != nullptr ? product->product()
                             : throw std::invalid_argument(kFxOptionFacadeStructuredNull),
          assetClass, underlyingId, instrumentId, tradeId, portfolioKey)) {}

// A throw expression may stand as one branch of the conditional, which then has the type of the
// other branch. A null product thus stops here, before fxOptionFacadeStructuredCore is called. The
// wrapper form applies the same test to the wrapper only, not to the product inside it.
MStructuredDerivativeProductAdapter::MStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product,
                                                                         int assetClass, const char* underlyingId,
                                                                         const char* instrumentId, const char* tradeId,
                                                                         const char* portfolioKey)
    : AdapterFacade(fxOptionFacadeStructuredCore(
          product != nullptr ? product : throw std::invalid_argument(kFxOptionFacadeStructuredNull), assetClass,
          underlyingId, instrumentId, tradeId, portfolioKey)) {}

const char* MStructuredDerivativeProductAdapter::getMaturityDate() { return returnText(m_core->getExpiryDate()); }

} // namespace kez
