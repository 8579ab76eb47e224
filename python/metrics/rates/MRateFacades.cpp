// The rate and financing facades that wrap a product Python built: vanilla and cross-currency
// swaps, repos, loans and deposits. The built-product facades are in MRateFacadesBuilt.cpp.

#include "metrics/rates/MRateFacades.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "MBondCurves.hpp"
#include "MFunding.hpp"
#include "MVanillaSwap.hpp"
#include "MXCurrencySwap.hpp"
#include "metrics/rates/MSwapRisk.hpp"

namespace kez {

namespace {
namespace MRateFacades {

boost::shared_ptr<VanillaSwap> vanillaSwapOfHandle(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("VanillaSwap pointer is null");
    return swapFromHandle(handle, "MVanillaSwapAdapter (swap)");
}

boost::shared_ptr<XCurrencySwap> xccySwapOfWrapper(MXCurrencySwap* swap) {
    if (swap == nullptr || !swap->sharedProduct()) throw std::invalid_argument("XCurrencySwap pointer is null");
    return swap->sharedProduct();
}

boost::shared_ptr<XCurrencySwap> xccySwapOfHandle(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("XCurrencySwap pointer is null");
    const XCurrencySwap* swap = resolveAs<XCurrencySwap>(handle);
    if (swap == nullptr)
        throw std::invalid_argument("MXCurrencySwapAdapter (swap): not a live XCurrencySwap handle");
    return boost::make_shared<XCurrencySwap>(*swap);
}

} // namespace MRateFacades
} // namespace

// ---------------------------------------------------------------- vanilla swap

MVanillaSwapAdapter::MVanillaSwapAdapter(MVanillaSwap* swap, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::VanillaSwapAdapter>(
          MRateFacades::vanillaSwapOfHandle(swap == nullptr ? nullptr : swap->getHandler()),
          facade::textOf(instrumentId), facade::textOf(tradeId), std::string())) {}

MVanillaSwapAdapter::MVanillaSwapAdapter(void* swap, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::VanillaSwapAdapter>(MRateFacades::vanillaSwapOfHandle(swap),
                                                                    facade::textOf(instrumentId),
                                                                    facade::textOf(tradeId), std::string())) {}

void MVanillaSwapAdapter::SetCreditCurve(MCreditCurve* curve) {
    m_core->SetCreditCurve(facade::creditCurveOf(curve).get());
}

void MVanillaSwapAdapter::SetRecoveryRate(double rate) { m_core->SetRecoveryRate(rate); }

double MVanillaSwapAdapter::calculateCVA(MCreditCurve* curve, double recoveryRate) {
    return m_core->calculateCVA(curve == nullptr ? nullptr : curve->keeper().get(), recoveryRate);
}

double MVanillaSwapAdapter::calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault) {
    return m_core->calculateCVAWithPDLGD(defaultProbability, lossGivenDefault);
}

void MVanillaSwapAdapter::setPFECalculator(MSwapPFECalculator* calculator) {
    if (calculator == nullptr) return;
    m_core->setPFECalculator(calculator->shared());
}

// ---------------------------------------------------------------- cross-currency swap

MXCurrencySwapAdapter::MXCurrencySwapAdapter(MXCurrencySwap* swap, const char* instrumentId, const char* tradeId,
                                             const char* portfolioKey)
    : AdapterFacade(boost::make_shared<metrics::XCurrencySwapAdapter>(
          MRateFacades::xccySwapOfWrapper(swap), facade::textOf(instrumentId), facade::textOf(tradeId),
          facade::textOf(portfolioKey))) {}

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
    if (calculator == nullptr) return;
    m_core->setPFECalculator(calculator->shared());
}

void MXCurrencySwapAdapter::setResultTermCurrency(bool flag) { m_core->setResultTermCurrency(flag); }

// ---------------------------------------------------------------- repo

namespace {
namespace MRateFacades {

boost::shared_ptr<RepurchaseProduct> repoOfWrapper(MRepurchaseProduct* repo) {
    if (repo == nullptr) throw std::invalid_argument("MRepurchaseProduct pointer is null");
    if (!repo->sharedProduct()) throw std::invalid_argument("MRepurchaseProduct::getHandler() returned null pointer");
    return repo->sharedProduct();
}

boost::shared_ptr<LoanAndDepos> loanOfWrapper(MLoanAndDepos* loan) {
    if (loan == nullptr) throw std::invalid_argument("MLoanAndDepos pointer is null");
    if (!loan->sharedProduct()) throw std::invalid_argument("MLoanAndDepos::getHandler() returned null pointer");
    return loan->sharedProduct();
}

} // namespace MRateFacades
} // namespace

MRepoAdapter::MRepoAdapter(MRepurchaseProduct* repo, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::RepoAdapter>(MRateFacades::repoOfWrapper(repo),
                                                             facade::textOf(instrumentId), facade::textOf(tradeId),
                                                             std::string())) {}

void MRepoAdapter::SetPreviousRepoRate(double rate) { m_core->SetPreviousRepoRate(rate); }

// ---------------------------------------------------------------- loan and deposit

MLoanAndDeposAdapter::MLoanAndDeposAdapter(MLoanAndDepos* loanAndDepos, const char* instrumentId,
                                           const char* tradeId, const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::make_shared<metrics::LoanAndDeposAdapter>(
          MRateFacades::loanOfWrapper(loanAndDepos), facade::textOf(instrumentId), facade::textOf(tradeId),
          facade::textOf(portfolioKey), currency == nullptr ? std::string("CNY") : std::string(currency))) {}

} // namespace kez
