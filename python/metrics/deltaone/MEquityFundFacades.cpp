#include "metrics/deltaone/MEquityFundFacades.hpp"

#include "BindingHelpers.hpp"
#include "options/MPositions.hpp"

#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace kez {

namespace {
namespace MEquityFundFacades {

// The product a wrapper holds, shared with it; null for None or an empty wrapper.
template <class Product, class Wrapper>
boost::shared_ptr<Product> productOfWrapper(Wrapper* wrapper) {
    return wrapper == nullptr ? boost::shared_ptr<Product>() : wrapper->position();
}

// The product behind a handle (getHandler() of its wrapper). The core adapter copies it at once, so
// it is only borrowed for the construction; a handle of another class raises TypeError.
template <class Product>
boost::shared_ptr<Product> productOfHandle(void* handle, const char* argument, const char* expected) {
    if (handle == nullptr) return {};
    const Product* product = bindinghelpers::resolveExactHandle<Product>(handle, argument, expected);
    return facade::unowned(const_cast<Product*>(product));
}

template <class Product>
const boost::shared_ptr<Product>& checkedProduct(const boost::shared_ptr<Product>& product, const char* message) {
    if (!product) throw std::invalid_argument(message);
    return product;
}

const char* const kEquitySpotNull = "EquitySpot pointer is null";
const char* const kEquityFutureNull = "EquityFuture pointer is null";
const char* const kFundNull = "Fund pointer is null";
const char* const kCommodityFutureNull = "CommodityFuture pointer is null";

} // namespace MEquityFundFacades
} // namespace

// ---------------------------------------------------------------- MEquitySpotAdapter

MEquitySpotAdapter::MEquitySpotAdapter(MEquitySpot* spot, const char* instrumentId, const char* tradeId,
                                       const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = checkedProduct(productOfWrapper<EquitySpot>(spot), kEquitySpotNull);
    m_core = boost::shared_ptr<metrics::EquitySpotAdapter>(new metrics::EquitySpotAdapter(
        product, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
    keep("product", product);
}

MEquitySpotAdapter::MEquitySpotAdapter(void* spot, const char* instrumentId, const char* tradeId,
                                       const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = productOfHandle<EquitySpot>(spot, "MEquitySpotAdapter (spot)", "EquitySpot");
    m_core = boost::shared_ptr<metrics::EquitySpotAdapter>(new metrics::EquitySpotAdapter(
        checkedProduct(product, kEquitySpotNull), facade::textOf(instrumentId), facade::textOf(tradeId),
        facade::textOf(portfolioKey)));
}

double MEquitySpotAdapter::calculateVaR(const char*, double) {
    throw std::runtime_error("EquitySpotAdapter::calculateVaR not implemented. Please implement calculateVaR in "
                             "EquitySpotAdapter or use EquityVaRCalculator directly.");
}

double MEquitySpotAdapter::calculateES(const char*, double) {
    throw std::runtime_error("EquitySpotAdapter::calculateES not implemented. Please implement calculateES in "
                             "EquitySpotAdapter or use EquityVaRCalculator directly.");
}

double MEquitySpotAdapter::calculatePFE(const char*, double) {
    throw std::runtime_error("EquitySpotAdapter::calculatePFE not implemented. Please implement calculatePFE in "
                             "EquitySpotAdapter or use EquityPFECalculator directly.");
}

// ---------------------------------------------------------------- MEquityFutureAdapter

MEquityFutureAdapter::MEquityFutureAdapter(MEquityFuture* future, const char* instrumentId, const char* tradeId,
                                           const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = checkedProduct(productOfWrapper<EquityFuture>(future), kEquityFutureNull);
    m_core = boost::shared_ptr<metrics::EquityFutureAdapter>(new metrics::EquityFutureAdapter(
        product, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
    keep("product", product);
}

MEquityFutureAdapter::MEquityFutureAdapter(void* future, const char* instrumentId, const char* tradeId,
                                           const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = productOfHandle<EquityFuture>(future, "MEquityFutureAdapter (future)", "EquityFuture");
    m_core = boost::shared_ptr<metrics::EquityFutureAdapter>(new metrics::EquityFutureAdapter(
        checkedProduct(product, kEquityFutureNull), facade::textOf(instrumentId), facade::textOf(tradeId),
        facade::textOf(portfolioKey)));
}

// ---------------------------------------------------------------- MFundAdapter

MFundAdapter::MFundAdapter(MFund* fund, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = checkedProduct(productOfWrapper<Fund>(fund), kFundNull);
    m_core = boost::shared_ptr<metrics::FundAdapter>(new metrics::FundAdapter(
        product, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
    keep("product", product);
}

MFundAdapter::MFundAdapter(void* fund, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = productOfHandle<Fund>(fund, "MFundAdapter (fund)", "Fund");
    m_core = boost::shared_ptr<metrics::FundAdapter>(
        new metrics::FundAdapter(checkedProduct(product, kFundNull), facade::textOf(instrumentId),
                                 facade::textOf(tradeId), facade::textOf(portfolioKey)));
}

// ---------------------------------------------------------------- MCommodityFutureAdapter

MCommodityFutureAdapter::MCommodityFutureAdapter(MCommodityFuture* future, const char* instrumentId,
                                                 const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    using namespace MEquityFundFacades;
    const auto product = checkedProduct(productOfWrapper<CommodityFuture>(future), kCommodityFutureNull);
    m_core = boost::shared_ptr<metrics::CommodityFutureAdapter>(new metrics::CommodityFutureAdapter(
        product, facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey)));
    keep("product", product);
}

// ---------------------------------------------------------------- MWMProductAdapter

MWMProductAdapter::MWMProductAdapter(MFundAdapter* fundAdapter) : AdapterFacade(nullptr) {
    if (fundAdapter == nullptr) throw std::invalid_argument("MWMProductAdapter: fund_adapter parameter is null");
    // Shared, with what the MFundAdapter keeps alive for it: the product stays valid after the
    // MFundAdapter is dropped.
    boost::shared_ptr<metrics::FundAdapter> shared = fundAdapter->sharedCore();
    if (!shared) throw std::invalid_argument("MWMProductAdapter: fund_adapter getHandler() returned null");
    m_core = boost::make_shared<metrics::WMProductAdapter>(shared);
}

} // namespace kez
