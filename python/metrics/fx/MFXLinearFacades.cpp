// The FX forward, swap and NDF facades: the adapter shares the wrapper's product, or works on a copy of
// a bare product.

#include "metrics/fx/MFXLinearFacades.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "curves/MFXCurves.hpp"
#include "options/MFXSwaps.hpp"

namespace kez {

namespace {

// The product a forward wrapper holds, shared with it; none (None, or a wrapper holding nothing)
// raises the null message.
template <class Wrapper>
auto fxLinearFacadeSharedProduct(Wrapper* wrapper, const char* nullMessage) {
    std::decay_t<decltype(wrapper->sharedProduct())> product;
    if (wrapper != nullptr) product = wrapper->sharedProduct();
    if (!product) throw std::invalid_argument(nullMessage);
    return product;
}

// A bare product of unknown owner: the adapter writes curves into the product it holds and keeps it
// for its whole life, so it gets a copy of its own.
template <class Product>
boost::shared_ptr<Product> fxLinearFacadeCopiedProduct(Product* product, const char* nullMessage) {
    if (product == nullptr) throw std::invalid_argument(nullMessage);
    return boost::make_shared<Product>(*product);
}

const char* const kFxLinearFacadeOutrightNull = "FXForwardOutright pointer is null";
const char* const kFxLinearFacadeSwapNull = "FXSwap pointer is null";
const char* const kFxLinearFacadeNdfNull = "FXNDF pointer is null";

template <class Core, class Product>
boost::shared_ptr<Core> fxLinearFacadeLinearCore(const boost::shared_ptr<Product>& product, const char* instrumentId,
                                                 const char* tradeId, const char* portfolioKey) {
    return boost::shared_ptr<Core>(
        new Core(product, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
}

// The forward-points curve of a wrapper for the forward adapters: None raises; a wrapper holding no
// curve gives an empty pointer (which clears the adapter's). The handle is taken as everywhere a
// curve is handed on, which records the curve in the type registry.
boost::shared_ptr<FXForwardPointsCurve> fxLinearFacadePoints(MFXForwardPointsCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MFXForwardPointsCurve pointer is null");
    curve->getHandler();
    return curve->keeper();
}

} // namespace

// ---- MFXForwardSwapAdapter ----

MFXForwardSwapAdapter::MFXForwardSwapAdapter(MFXForwardOutright* forward, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXForwardSwapAdapter>(
          fxLinearFacadeSharedProduct(forward, kFxLinearFacadeOutrightNull), instrumentId, tradeId, portfolioKey)) {}

MFXForwardSwapAdapter::MFXForwardSwapAdapter(FXForwardOutright* forward, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXForwardSwapAdapter>(
          fxLinearFacadeCopiedProduct(forward, kFxLinearFacadeOutrightNull), instrumentId, tradeId, portfolioKey)) {}

MFXForwardSwapAdapter::MFXForwardSwapAdapter(MFXSwap* swap, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXForwardSwapAdapter>(
          fxLinearFacadeSharedProduct(swap, kFxLinearFacadeSwapNull), instrumentId, tradeId, portfolioKey)) {}

MFXForwardSwapAdapter::MFXForwardSwapAdapter(FXSwap* swap, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXForwardSwapAdapter>(
          fxLinearFacadeCopiedProduct(swap, kFxLinearFacadeSwapNull), instrumentId, tradeId, portfolioKey)) {}

// The curve goes on with its owner: the adapter writes it into the product, which its wrapper may
// keep after this facade has gone.
void MFXForwardSwapAdapter::setDiscountCurve(MYieldCurve* curve) {
    m_core->setDiscountCurve(facade::strictCurve(curve).owner);
}
void MFXForwardSwapAdapter::setDiscountCurve(MSwapCurve* curve) {
    m_core->setDiscountCurve(facade::strictCurve(curve).owner);
}
void MFXForwardSwapAdapter::setDiscountCurve(MBondCurve* curve) {
    m_core->setDiscountCurve(facade::strictCurve(curve).owner);
}

void MFXForwardSwapAdapter::setForwardPointsCurve(MFXForwardPointsCurve* curve) {
    m_core->setForwardPointsCurve(fxLinearFacadePoints(curve));
}

void MFXForwardSwapAdapter::setPreviousState(double previousSpot, double previousPv) {
    m_core->setPreviousState(previousSpot, previousPv);
}

const char* MFXForwardSwapAdapter::getMaturityDate() { return returnText(std::string()); }

void MFXForwardSwapAdapter::setPortfolioKey(const char*) {}

// ---- MFXNDFAdapter ----

MFXNDFAdapter::MFXNDFAdapter(MFXNDF* ndf, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXNDFAdapter>(
          fxLinearFacadeSharedProduct(ndf, kFxLinearFacadeNdfNull), instrumentId, tradeId, portfolioKey)) {}

MFXNDFAdapter::MFXNDFAdapter(FXNDF* ndf, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(fxLinearFacadeLinearCore<metrics::FXNDFAdapter>(
          fxLinearFacadeCopiedProduct(ndf, kFxLinearFacadeNdfNull), instrumentId, tradeId, portfolioKey)) {}

void MFXNDFAdapter::setDiscountCurve(MYieldCurve* curve) { m_core->setDiscountCurve(facade::strictCurve(curve).owner); }
void MFXNDFAdapter::setDiscountCurve(MSwapCurve* curve) { m_core->setDiscountCurve(facade::strictCurve(curve).owner); }
void MFXNDFAdapter::setDiscountCurve(MBondCurve* curve) { m_core->setDiscountCurve(facade::strictCurve(curve).owner); }

void MFXNDFAdapter::setForwardPointsCurve(MFXForwardPointsCurve* curve) {
    m_core->setForwardPointsCurve(fxLinearFacadePoints(curve));
}

void MFXNDFAdapter::setPreviousState(double previousSpot, double previousPv) {
    m_core->setPreviousState(previousSpot, previousPv);
}

void MFXNDFAdapter::setFxRate(double rate) { m_core->setFxRate(rate); }

const char* MFXNDFAdapter::getMaturityDate() { return returnText(std::string()); }

void MFXNDFAdapter::setPortfolioKey(const char*) {}

} // namespace kez
