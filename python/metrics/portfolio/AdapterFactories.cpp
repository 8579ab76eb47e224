#include "metrics/portfolio/AdapterFactories.hpp"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "bonds/MBondDerivatives.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "bonds/MFunding.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "metrics/deltaone/FundAdapterAccess.hpp"
#include "options/MBarrierDigitals.hpp"
#include "options/MFXSwaps.hpp"
#include "options/MPositions.hpp"
#include "options/MVanillaOptions.hpp"
#include "structured/MStructuredDerivativeProduct.hpp"
#include "swaps/MVanillaSwap.hpp"
#include "swaps/MXCurrencySwap.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/MVolSurface.hpp"

namespace kez {

namespace {
namespace AdapterFactoriesBook {

// The products handed out by the underlying functions: by token, the address, its class and a weak
// reference to the wrapper's owner; by address and class, the token issued last. Entries whose
// owner is gone are swept once the table has doubled since the last sweep, so it stays bounded by
// the products alive.
struct Handed {
    const void* address = nullptr;
    const std::type_info* type = nullptr;
    boost::weak_ptr<void> owner;
};

// Tokens of our own carry the registry's mark and the next bit, so they never meet a registry handle
// (the fixed-rate bond and vanilla swap tokens are registry handles) nor an address.
constexpr std::uintptr_t kOwnMark =
    TypeRegistry::kTokenMark | (std::uintptr_t(1) << (sizeof(std::uintptr_t) * 8 - 2));

struct Book {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Handed> byToken;
    std::map<std::pair<const void*, std::type_index>, std::uintptr_t> byAddress;
    std::uintptr_t lastToken = 0;
    std::size_t sweepAt = 64;

    static Book& instance() {
        // Never destroyed: wrappers may still go while the process exits.
        static Book* const book = new Book;
        return *book;
    }

    void sweep() {
        for (auto it = byToken.begin(); it != byToken.end();) {
            if (it->second.owner.expired()) {
                const auto key = std::make_pair(it->second.address, std::type_index(*it->second.type));
                const auto at = byAddress.find(key);
                if (at != byAddress.end() && at->second == it->first) byAddress.erase(at);
                it = byToken.erase(it);
            } else {
                ++it;
            }
        }
        sweepAt = std::max<std::size_t>(64, 2 * byToken.size());
    }
};

// Remembers the owner of a product handed out and returns its token: `registryHandle` when given,
// else the token issued before for the same owner, else a new one.
template <class T>
std::uintptr_t remember(const boost::shared_ptr<T>& owner, std::uintptr_t registryHandle) {
    Book& b = Book::instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.byToken.size() >= b.sweepAt) b.sweep();
    const auto key = std::make_pair(static_cast<const void*>(owner.get()), std::type_index(typeid(T)));
    const auto at = b.byAddress.find(key);
    if (registryHandle == 0 && at != b.byAddress.end()) {
        const auto it = b.byToken.find(at->second);
        if (it != b.byToken.end()) {
            const boost::shared_ptr<void> held = it->second.owner.lock();
            // The same owner (not a later product at a reused address).
            if (held && !held.owner_before(owner) && !owner.owner_before(held)) return at->second;
        }
    }
    const std::uintptr_t token = registryHandle != 0 ? registryHandle : (kOwnMark | ++b.lastToken);
    Handed& entry = b.byToken[token];
    entry.address = owner.get();
    entry.type = &typeid(T);
    entry.owner = boost::shared_ptr<void>(owner);
    b.byAddress[key] = token;
    return token;
}

// The live owner remembered for a product address, as a holder of that product; empty when the
// address was never handed out or its owner is gone.
template <class T>
boost::shared_ptr<T> ownerOf(T* product) {
    Book& b = Book::instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    const auto at = b.byAddress.find(std::make_pair(static_cast<const void*>(product), std::type_index(typeid(T))));
    if (at == b.byAddress.end()) return {};
    const auto it = b.byToken.find(at->second);
    if (it == b.byToken.end()) return {};
    const boost::shared_ptr<void> held = it->second.owner.lock();
    if (!held) return {};
    return boost::shared_ptr<T>(held, product);
}

// A product address as the adapters take it: sharing its owner when one is remembered, else
// without ownership (the caller keeps the product alive).
template <class T>
boost::shared_ptr<T> holderOf(T* product) {
    boost::shared_ptr<T> owner = ownerOf(product);
    if (owner) return owner;
    return boost::shared_ptr<T>(product, [](T*) {});
}

// The product behind a token from Python, held for the adapter; the token must have been handed
// out for a T whose owner still lives.
template <class T>
boost::shared_ptr<T> resolveToken(T* token, const char* function, const char* product) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(token);
    Book& b = Book::instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    const auto it = b.byToken.find(value);
    if (it == b.byToken.end() || *it->second.type != typeid(T))
        throw std::runtime_error(std::string(function) + ": the " + product +
                                 " pointer was not handed out by GetUnderlying" + product + " or its product is gone");
    const boost::shared_ptr<void> held = it->second.owner.lock();
    if (!held)
        throw std::runtime_error(std::string(function) + ": the " + product +
                                 " pointer is stale: its product is gone");
    return boost::shared_ptr<T>(held, static_cast<T*>(const_cast<void*>(it->second.address)));
}

void requireProduct(const void* product, const char* message) {
    if (product == nullptr) throw std::invalid_argument(message);
}

// Refuses an address that does not hold a live object of the expected class: one the registry
// records as another class, or one whose run-time type cannot be read.
template <class T>
void guardProduct(const T* product, const char* expected, const char* context, const char* factory) {
    try {
        try {
            const std::type_info* recorded = TypeRegistry::instance().lookup(product);
            if (recorded != nullptr && *recorded != typeid(T) && !ownerOf(const_cast<T*>(product)))
                throw std::runtime_error("recorded as another class");
            (void)typeid(*product);
        } catch (const metrics::TypeMismatchException&) {
            throw;
        } catch (...) {
            throw metrics::TypeMismatchException(expected, "unknown type", context);
        }
    } catch (const metrics::TypeMismatchException& e) {
        throw std::runtime_error(std::string("Type mismatch in ") + factory + ": " + e.what());
    }
}

// Python holds the adapters it is given as FundAdapter objects do: as one share of a shared adapter.
metrics::FundAdapter* toPython(const boost::shared_ptr<metrics::FundAdapter>& adapter) {
    return metricsAddFundAdapterOwner(adapter);
}

template <class Wrapper, class Product>
Product* handOutOwn(Wrapper* wrapper, const boost::shared_ptr<Product>& owner) {
    if (wrapper == nullptr || !owner) return nullptr;
    return reinterpret_cast<Product*>(remember(owner, 0));
}

} // namespace AdapterFactoriesBook
} // namespace


// ---------------------------------------------------------------- library factories

namespace metrics {

boost::shared_ptr<BondAdapter> CreateBondAdapter(FixedRateBond* bond, const std::string& instrumentId,
                                                 const std::string& tradeId, ProductType productType) {
    AdapterFactoriesBook::requireProduct(bond, "FixedRateBond pointer is null");
    AdapterFactoriesBook::guardProduct(bond, "class kez::FixedRateBond", "CreateBondAdapter(FixedRateBond*)", "CreateBondAdapter");
    const boost::shared_ptr<Bond> base = AdapterFactoriesBook::holderOf(bond);
    return boost::shared_ptr<BondAdapter>(new BondAdapter(base, instrumentId, tradeId, productType));
}

boost::shared_ptr<BondAdapter> CreateBondAdapter(CallableBond* bond, const std::string& instrumentId,
                                                 const std::string& tradeId, ProductType productType) {
    AdapterFactoriesBook::requireProduct(bond, "CallableBond pointer is null");
    const boost::shared_ptr<Bond> base = AdapterFactoriesBook::holderOf(bond);
    return boost::shared_ptr<BondAdapter>(new BondAdapter(base, instrumentId, tradeId, productType));
}

boost::shared_ptr<BondFutureAdapter> CreateBondFutureAdapter(BondFuture* future, const std::string& instrumentId,
                                                             const std::string& tradeId, ProductType productType) {
    AdapterFactoriesBook::requireProduct(future, "BondFuture pointer is null");
    return boost::shared_ptr<BondFutureAdapter>(
        new BondFutureAdapter(AdapterFactoriesBook::holderOf(future), instrumentId, tradeId, productType));
}

boost::shared_ptr<CommodityFutureAdapter> CreateCommodityFutureAdapter(CommodityFuture* future,
                                                                       const std::string& instrumentId,
                                                                       const std::string& tradeId,
                                                                       const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(future, "CommodityFuture pointer is null");
    return boost::shared_ptr<CommodityFutureAdapter>(
        new CommodityFutureAdapter(AdapterFactoriesBook::holderOf(future), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<CommodityOptionAdapter> CreateCommodityOptionAdapter(VanillaOption* option,
                                                                       const std::string& underlyingId,
                                                                       const std::string& instrumentId,
                                                                       const std::string& tradeId,
                                                                       const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, "VanillaOption pointer is null");
    return boost::shared_ptr<CommodityOptionAdapter>(
        new CommodityOptionAdapter(AdapterFactoriesBook::holderOf(option), underlyingId, instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<EquityFutureAdapter> CreateEquityFutureAdapter(EquityFuture* future,
                                                                 const std::string& instrumentId,
                                                                 const std::string& tradeId,
                                                                 const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(future, "EquityFuture pointer is null");
    return boost::shared_ptr<EquityFutureAdapter>(
        new EquityFutureAdapter(AdapterFactoriesBook::holderOf(future), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<EquityOptionAdapter> CreateEquityOptionAdapter(VanillaOption* option,
                                                                 const std::string& underlyingId,
                                                                 const std::string& instrumentId,
                                                                 const std::string& tradeId,
                                                                 const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, "VanillaOption pointer is null");
    return boost::shared_ptr<EquityOptionAdapter>(
        new EquityOptionAdapter(AdapterFactoriesBook::holderOf(option), underlyingId, instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<EquitySpotAdapter> CreateEquitySpotAdapter(EquitySpot* spot, const std::string& instrumentId,
                                                             const std::string& tradeId,
                                                             const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(spot, "EquitySpot pointer is null");
    return boost::shared_ptr<EquitySpotAdapter>(
        new EquitySpotAdapter(AdapterFactoriesBook::holderOf(spot), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<FXForwardSwapAdapter> CreateFXForwardSwapAdapter(FXForwardOutright* forward,
                                                                   const std::string& instrumentId,
                                                                   const std::string& tradeId,
                                                                   const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(forward, "FXForwardOutright pointer is null");
    return boost::shared_ptr<FXForwardSwapAdapter>(
        new FXForwardSwapAdapter(AdapterFactoriesBook::holderOf(forward), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<FXForwardSwapAdapter> CreateFXForwardSwapAdapter(FXSwap* swap, const std::string& instrumentId,
                                                                   const std::string& tradeId,
                                                                   const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(swap, "FXSwap pointer is null");
    return boost::shared_ptr<FXForwardSwapAdapter>(
        new FXForwardSwapAdapter(AdapterFactoriesBook::holderOf(swap), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<FXNDFAdapter> CreateFXNDFAdapter(FXNDF* ndf, const std::string& instrumentId,
                                                   const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(ndf, "FXNDF pointer is null");
    return boost::shared_ptr<FXNDFAdapter>(new FXNDFAdapter(AdapterFactoriesBook::holderOf(ndf), instrumentId, tradeId, portfolioKey));
}

namespace {
template <class Option>
boost::shared_ptr<FXOptionsAdapter> adapterFactoriesFxOptions(Option* option, const char* nullMessage,
                                                     const std::string& instrumentId, const std::string& tradeId,
                                                     const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, nullMessage);
    const boost::shared_ptr<FXOptionBase> base = AdapterFactoriesBook::holderOf(option);
    return boost::shared_ptr<FXOptionsAdapter>(new FXOptionsAdapter(base, instrumentId, tradeId, portfolioKey));
}
} // namespace

boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(DigitalOption* option, const std::string& instrumentId,
                                                           const std::string& tradeId,
                                                           const std::string& portfolioKey) {
    return adapterFactoriesFxOptions(option, "DigitalOption pointer is null", instrumentId, tradeId, portfolioKey);
}

boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(DoubleDigitalOption* option,
                                                           const std::string& instrumentId,
                                                           const std::string& tradeId,
                                                           const std::string& portfolioKey) {
    return adapterFactoriesFxOptions(option, "DoubleDigitalOption pointer is null", instrumentId, tradeId, portfolioKey);
}

boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(VanillaOption* option, const std::string& instrumentId,
                                                           const std::string& tradeId,
                                                           const std::string& portfolioKey) {
    return adapterFactoriesFxOptions(option, "VanillaOption pointer is null", instrumentId, tradeId, portfolioKey);
}

boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(VanillaBarriers* option,
                                                           const std::string& instrumentId,
                                                           const std::string& tradeId,
                                                           const std::string& portfolioKey) {
    return adapterFactoriesFxOptions(option, "VanillaBarriers pointer is null", instrumentId, tradeId, portfolioKey);
}

boost::shared_ptr<FundAdapter> CreateFundAdapter(Fund* fund, const std::string& instrumentId,
                                                 const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(fund, "Fund pointer is null");
    return boost::shared_ptr<FundAdapter>(new FundAdapter(AdapterFactoriesBook::holderOf(fund), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<RepoAdapter> CreateRepoAdapter(RepurchaseProduct* repo, const std::string& instrumentId,
                                                 const std::string& tradeId) {
    AdapterFactoriesBook::requireProduct(repo, "RepurchaseProduct pointer is null");
    AdapterFactoriesBook::guardProduct(repo, "class kez::RepurchaseProduct", "CreateRepoAdapter(RepurchaseProduct*)", "CreateRepoAdapter");
    return boost::shared_ptr<RepoAdapter>(new RepoAdapter(AdapterFactoriesBook::holderOf(repo), instrumentId, tradeId, ""));
}

boost::shared_ptr<StructuredDerivativeProductAdapter>
CreateStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product, int assetClass,
                                         const std::string& underlyingId, const std::string& instrumentId,
                                         const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(product, "StructuredDerivativeProduct pointer is null");
    return boost::shared_ptr<StructuredDerivativeProductAdapter>(new StructuredDerivativeProductAdapter(
        AdapterFactoriesBook::holderOf(product), static_cast<AssetClass>(assetClass), underlyingId, instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<VanillaSwapAdapter> CreateVanillaSwapAdapter(VanillaSwap* swap, const std::string& instrumentId,
                                                               const std::string& tradeId) {
    AdapterFactoriesBook::requireProduct(swap, "VanillaSwap pointer is null");
    return boost::shared_ptr<VanillaSwapAdapter>(new VanillaSwapAdapter(AdapterFactoriesBook::holderOf(swap), instrumentId, tradeId, ""));
}

boost::shared_ptr<XCurrencySwapAdapter> CreateXCurrencySwapAdapter(XCurrencySwap* swap,
                                                                   const std::string& instrumentId,
                                                                   const std::string& tradeId,
                                                                   const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(swap, "XCurrencySwap pointer is null");
    return boost::shared_ptr<XCurrencySwapAdapter>(
        new XCurrencySwapAdapter(AdapterFactoriesBook::holderOf(swap), instrumentId, tradeId, portfolioKey));
}

boost::shared_ptr<OptionInstrument> CastFXOptionsAdapterToOptionInstrument(
    const boost::shared_ptr<FXOptionsAdapter>& adapter) {
    return adapter;
}

} // namespace metrics

// ---------------------------------------------------------------- underlying products (library)

namespace {
namespace AdapterFactoriesBook {

// Remembers the wrapper's owner and returns the product's address.
template <class Product>
Product* rememberedAddress(const void* wrapper, const boost::shared_ptr<Product>& owner) {
    if (wrapper == nullptr || !owner) return nullptr;
    AdapterFactoriesBook::remember(owner, 0);
    return owner.get();
}

} // namespace AdapterFactoriesBook
} // namespace

BondFuture* GetUnderlyingBondFuture(MBondFuture* w) { return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr); }
CallableBond* GetUnderlyingCallableBond(MCallableBond* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
CommodityFuture* GetUnderlyingCommodityFuture(MCommodityFuture* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->position() : nullptr);
}
DigitalOption* GetUnderlyingDigitalOption(MDigitalOption* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
DoubleDigitalOption* GetUnderlyingDoubleDigitalOption(MDoubleDigitalOption* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
EquityFuture* GetUnderlyingEquityFuture(MEquityFuture* w) { return AdapterFactoriesBook::rememberedAddress(w, w ? w->position() : nullptr); }
FXForwardOutright* GetUnderlyingFXForwardOutright(MFXForwardOutright* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
FXNDF* GetUnderlyingFXNDF(MFXNDF* w) { return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr); }
FXSwap* GetUnderlyingFXSwap(MFXSwap* w) { return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr); }
Fund* GetUnderlyingFund(MFund* w) { return AdapterFactoriesBook::rememberedAddress(w, w ? w->position() : nullptr); }
RepurchaseProduct* GetUnderlyingRepurchaseProduct(MRepurchaseProduct* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
StructuredDerivativeProduct* GetUnderlyingStructuredDerivativeProduct(MStructuredDerivativeProduct* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
VanillaBarriers* GetUnderlyingVanillaBarriers(MVanillaBarriers* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}
VanillaOption* GetUnderlyingVanillaOption(MVanillaOption* w) {
    return AdapterFactoriesBook::rememberedAddress(w, w ? w->sharedProduct() : nullptr);
}

FixedRateBond* GetUnderlyingFixedRateBond(MFixedRateBond* w) {
    if (w == nullptr || !w->shared()) return nullptr;
    // The wrapper's handle records the bond as FixedRateBond until the wrapper lets it go.
    AdapterFactoriesBook::remember(w->shared(), reinterpret_cast<std::uintptr_t>(w->getHandler()));
    return w->shared().get();
}

VanillaSwap* GetUnderlyingVanillaSwap(MVanillaSwap* w) {
    if (w == nullptr || !w->sharedProduct()) return nullptr;
    AdapterFactoriesBook::remember(w->sharedProduct(), reinterpret_cast<std::uintptr_t>(w->getHandler()));
    return w->sharedProduct().get();
}

// ---------------------------------------------------------------- what Python calls

namespace adapterfactories {

BondFuture* GetUnderlyingBondFuture(MBondFuture* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr); }
CallableBond* GetUnderlyingCallableBond(MCallableBond* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr); }
CommodityFuture* GetUnderlyingCommodityFuture(MCommodityFuture* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->position() : nullptr);
}
DigitalOption* GetUnderlyingDigitalOption(MDigitalOption* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
DoubleDigitalOption* GetUnderlyingDoubleDigitalOption(MDoubleDigitalOption* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
EquityFuture* GetUnderlyingEquityFuture(MEquityFuture* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->position() : nullptr); }
FXForwardOutright* GetUnderlyingFXForwardOutright(MFXForwardOutright* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
FXNDF* GetUnderlyingFXNDF(MFXNDF* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr); }
FXSwap* GetUnderlyingFXSwap(MFXSwap* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr); }
Fund* GetUnderlyingFund(MFund* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->position() : nullptr); }
RepurchaseProduct* GetUnderlyingRepurchaseProduct(MRepurchaseProduct* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
StructuredDerivativeProduct* GetUnderlyingStructuredDerivativeProduct(MStructuredDerivativeProduct* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
VanillaBarriers* GetUnderlyingVanillaBarriers(MVanillaBarriers* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
VanillaOption* GetUnderlyingVanillaOption(MVanillaOption* w) {
    return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr);
}
EquitySpot* underlyingEquitySpot(MEquitySpot* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->position() : nullptr); }
XCurrencySwap* underlyingXCurrencySwap(MXCurrencySwap* w) { return AdapterFactoriesBook::handOutOwn(w, w ? w->sharedProduct() : nullptr); }

FixedRateBond* GetUnderlyingFixedRateBond(MFixedRateBond* w) {
    if (w == nullptr || !w->shared()) return nullptr;
    return reinterpret_cast<FixedRateBond*>(AdapterFactoriesBook::remember(w->shared(), reinterpret_cast<std::uintptr_t>(w->getHandler())));
}

VanillaSwap* GetUnderlyingVanillaSwap(MVanillaSwap* w) {
    if (w == nullptr || !w->sharedProduct()) return nullptr;
    return reinterpret_cast<VanillaSwap*>(
        AdapterFactoriesBook::remember(w->sharedProduct(), reinterpret_cast<std::uintptr_t>(w->getHandler())));
}

metrics::BondAdapter* CreateBondAdapter(FixedRateBond* bond, const std::string& instrumentId,
                                        const std::string& tradeId, metrics::ProductType productType) {
    AdapterFactoriesBook::requireProduct(bond, "FixedRateBond pointer is null");
    const boost::shared_ptr<Bond> base = AdapterFactoriesBook::resolveToken(bond, "CreateBondAdapter", "FixedRateBond");
    return new metrics::BondAdapter(base, instrumentId, tradeId, productType);
}

metrics::BondAdapter* CreateBondAdapter(CallableBond* bond, const std::string& instrumentId,
                                        const std::string& tradeId, metrics::ProductType productType) {
    AdapterFactoriesBook::requireProduct(bond, "CallableBond pointer is null");
    const boost::shared_ptr<Bond> base = AdapterFactoriesBook::resolveToken(bond, "CreateBondAdapter", "CallableBond");
    return new metrics::BondAdapter(base, instrumentId, tradeId, productType);
}

metrics::BondFutureAdapter* CreateBondFutureAdapter(BondFuture* future, const std::string& instrumentId,
                                                    const std::string& tradeId, metrics::ProductType productType) {
    AdapterFactoriesBook::requireProduct(future, "BondFuture pointer is null");
    return new metrics::BondFutureAdapter(AdapterFactoriesBook::resolveToken(future, "CreateBondFutureAdapter", "BondFuture"), instrumentId,
                                          tradeId, productType);
}

metrics::CommodityFutureAdapter* CreateCommodityFutureAdapter(CommodityFuture* future,
                                                              const std::string& instrumentId,
                                                              const std::string& tradeId,
                                                              const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(future, "CommodityFuture pointer is null");
    return new metrics::CommodityFutureAdapter(
        AdapterFactoriesBook::resolveToken(future, "CreateCommodityFutureAdapter", "CommodityFuture"), instrumentId, tradeId, portfolioKey);
}

metrics::CommodityOptionAdapter* CreateCommodityOptionAdapter(VanillaOption* option, const std::string& underlyingId,
                                                              const std::string& instrumentId,
                                                              const std::string& tradeId,
                                                              const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, "VanillaOption pointer is null");
    return new metrics::CommodityOptionAdapter(AdapterFactoriesBook::resolveToken(option, "CreateCommodityOptionAdapter", "VanillaOption"),
                                               underlyingId, instrumentId, tradeId, portfolioKey);
}

metrics::EquityFutureAdapter* CreateEquityFutureAdapter(EquityFuture* future, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(future, "EquityFuture pointer is null");
    return new metrics::EquityFutureAdapter(AdapterFactoriesBook::resolveToken(future, "CreateEquityFutureAdapter", "EquityFuture"),
                                            instrumentId, tradeId, portfolioKey);
}

metrics::EquityOptionAdapter* CreateEquityOptionAdapter(VanillaOption* option, const std::string& underlyingId,
                                                        const std::string& instrumentId, const std::string& tradeId,
                                                        const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, "VanillaOption pointer is null");
    return new metrics::EquityOptionAdapter(AdapterFactoriesBook::resolveToken(option, "CreateEquityOptionAdapter", "VanillaOption"),
                                            underlyingId, instrumentId, tradeId, portfolioKey);
}

metrics::EquitySpotAdapter* CreateEquitySpotAdapter(EquitySpot* spot, const std::string& instrumentId,
                                                    const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(spot, "EquitySpot pointer is null");
    return new metrics::EquitySpotAdapter(AdapterFactoriesBook::resolveToken(spot, "CreateEquitySpotAdapter", "EquitySpot"), instrumentId,
                                          tradeId, portfolioKey);
}

metrics::FXForwardSwapAdapter* CreateFXForwardSwapAdapter(FXForwardOutright* forward, const std::string& instrumentId,
                                                          const std::string& tradeId,
                                                          const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(forward, "FXForwardOutright pointer is null");
    return new metrics::FXForwardSwapAdapter(
        AdapterFactoriesBook::resolveToken(forward, "CreateFXForwardSwapAdapter", "FXForwardOutright"), instrumentId, tradeId, portfolioKey);
}

metrics::FXForwardSwapAdapter* CreateFXForwardSwapAdapter(FXSwap* swap, const std::string& instrumentId,
                                                          const std::string& tradeId,
                                                          const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(swap, "FXSwap pointer is null");
    return new metrics::FXForwardSwapAdapter(AdapterFactoriesBook::resolveToken(swap, "CreateFXForwardSwapAdapter", "FXSwap"), instrumentId,
                                             tradeId, portfolioKey);
}

metrics::FXNDFAdapter* CreateFXNDFAdapter(FXNDF* ndf, const std::string& instrumentId, const std::string& tradeId,
                                          const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(ndf, "FXNDF pointer is null");
    return new metrics::FXNDFAdapter(AdapterFactoriesBook::resolveToken(ndf, "CreateFXNDFAdapter", "FXNDF"), instrumentId, tradeId,
                                     portfolioKey);
}

namespace {
template <class Option>
metrics::FXOptionsAdapter* adapterFactoriesNewFxOptions(Option* option, const char* product, const std::string& instrumentId,
                                               const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(option, (std::string(product) + " pointer is null").c_str());
    const boost::shared_ptr<FXOptionBase> base = AdapterFactoriesBook::resolveToken(option, "CreateFXOptionsAdapter", product);
    return new metrics::FXOptionsAdapter(base, instrumentId, tradeId, portfolioKey);
}
} // namespace

metrics::FXOptionsAdapter* CreateFXOptionsAdapter(DigitalOption* option, const std::string& instrumentId,
                                                  const std::string& tradeId, const std::string& portfolioKey) {
    return adapterFactoriesNewFxOptions(option, "DigitalOption", instrumentId, tradeId, portfolioKey);
}

metrics::FXOptionsAdapter* CreateFXOptionsAdapter(DoubleDigitalOption* option, const std::string& instrumentId,
                                                  const std::string& tradeId, const std::string& portfolioKey) {
    return adapterFactoriesNewFxOptions(option, "DoubleDigitalOption", instrumentId, tradeId, portfolioKey);
}

metrics::FXOptionsAdapter* CreateFXOptionsAdapter(VanillaOption* option, const std::string& instrumentId,
                                                  const std::string& tradeId, const std::string& portfolioKey) {
    return adapterFactoriesNewFxOptions(option, "VanillaOption", instrumentId, tradeId, portfolioKey);
}

metrics::FXOptionsAdapter* CreateFXOptionsAdapter(VanillaBarriers* option, const std::string& instrumentId,
                                                  const std::string& tradeId, const std::string& portfolioKey) {
    return adapterFactoriesNewFxOptions(option, "VanillaBarriers", instrumentId, tradeId, portfolioKey);
}

metrics::FundAdapter* CreateFundAdapter(Fund* fund, const std::string& instrumentId, const std::string& tradeId,
                                        const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(fund, "Fund pointer is null");
    return AdapterFactoriesBook::toPython(boost::make_shared<metrics::FundAdapter>(AdapterFactoriesBook::resolveToken(fund, "CreateFundAdapter", "Fund"),
                                                             instrumentId, tradeId, portfolioKey));
}

metrics::RepoAdapter* CreateRepoAdapter(RepurchaseProduct* repo, const std::string& instrumentId,
                                        const std::string& tradeId) {
    AdapterFactoriesBook::requireProduct(repo, "RepurchaseProduct pointer is null");
    return new metrics::RepoAdapter(AdapterFactoriesBook::resolveToken(repo, "CreateRepoAdapter", "RepurchaseProduct"), instrumentId,
                                    tradeId, "");
}

metrics::StructuredDerivativeProductAdapter*
CreateStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product, int assetClass,
                                         const std::string& underlyingId, const std::string& instrumentId,
                                         const std::string& tradeId, const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(product, "StructuredDerivativeProduct pointer is null");
    return new metrics::StructuredDerivativeProductAdapter(
        AdapterFactoriesBook::resolveToken(product, "CreateStructuredDerivativeProductAdapter", "StructuredDerivativeProduct"),
        static_cast<AssetClass>(assetClass), underlyingId, instrumentId, tradeId, portfolioKey);
}

metrics::VanillaSwapAdapter* CreateVanillaSwapAdapter(VanillaSwap* swap, const std::string& instrumentId,
                                                      const std::string& tradeId) {
    AdapterFactoriesBook::requireProduct(swap, "VanillaSwap pointer is null");
    return new metrics::VanillaSwapAdapter(AdapterFactoriesBook::resolveToken(swap, "CreateVanillaSwapAdapter", "VanillaSwap"), instrumentId,
                                           tradeId, "");
}

metrics::XCurrencySwapAdapter* CreateXCurrencySwapAdapter(XCurrencySwap* swap, const std::string& instrumentId,
                                                          const std::string& tradeId,
                                                          const std::string& portfolioKey) {
    AdapterFactoriesBook::requireProduct(swap, "XCurrencySwap pointer is null");
    return new metrics::XCurrencySwapAdapter(AdapterFactoriesBook::resolveToken(swap, "CreateXCurrencySwapAdapter", "XCurrencySwap"),
                                             instrumentId, tradeId, portfolioKey);
}

metrics::OptionInstrument* CastFXOptionsAdapterToOptionInstrument(metrics::FXOptionsAdapter* adapter) {
    return adapter;
}

} // namespace adapterfactories
} // namespace kez

namespace kez {

namespace {
namespace AdapterFactoriesBook {
void* recordedHandle(const void* object) {
    if (object == nullptr) return nullptr;
    return reinterpret_cast<void*>(TypeRegistry::instance().handleOf(object));
}
} // namespace AdapterFactoriesBook
} // namespace

void* GetRawPointerFromFXVolSurfaceSharedPtr(FXVolSurfaceSharedPtr* surface) {
    return surface == nullptr ? nullptr : AdapterFactoriesBook::recordedHandle(surface->get().get());
}

void* GetRawPointerFromForwardCurveSharedPtr(ForwardCurveSharedPtr* curve) {
    return curve == nullptr ? nullptr : AdapterFactoriesBook::recordedHandle(curve->get().get());
}

void* GetRawPointerFromVolSurfaceSharedPtr(VolSurfaceSharedPtr* surface) {
    return surface == nullptr ? nullptr : AdapterFactoriesBook::recordedHandle(surface->get().get());
}

} // namespace kez
