/*
 * Builds the equity, commodity, Asian and structured-product adapters from untyped handles, and
 * turns optional curve and surface handles into raw pointers. A product handle is matched to its
 * class first and then lent to the adapter's constructor through a pointer that does not own the
 * product. The builders return objects made with new, which the caller has to own. The curve and
 * surface pointers, by contrast, are borrowed and must not be deleted.
 */
#include "metrics/options/OptionAdaptersAccess.hpp"

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "vol/VolHandles.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/engines/AsianOption.hpp"
#include "kez/metrics/options/AsianOptionAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/vol/VolSurface.hpp"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <typeinfo>

namespace kez {

namespace {
namespace OptionAdaptersAccess {

// The adapters copy the product at once, so the caller's object is only borrowed here.
template <class T>
boost::shared_ptr<FXOptionBase> borrowedOption(const void* address) {
    // T must be the exact class found in the registry, since nothing checks a static_cast from
    // void. Going through T lets the compiler find the FXOptionBase part at its proper address.
    return boost::shared_ptr<FXOptionBase>(static_cast<T*>(const_cast<void*>(address)), [](FXOptionBase*) {});
}

// Checks an option handle for the equity and commodity builders and lends out the option behind
// it. The adapter name serves for the messages and the location: "EquityOptionAdapter" gives
// "EquityOptionAdapter::EquityOptionAdapter". A null handle raises std::invalid_argument, while a
// dead handle or a wrong class raises HandleTypeError.
boost::shared_ptr<FXOptionBase> optionFromHandle(void* option, const std::string& adapter, bool vanillaOnly) {
    const std::string where = adapter + "::" + adapter;
    if (option == nullptr) throw std::invalid_argument(adapter + ": option parameter is null");
    // Chosen once, so that both type errors below name the classes that this call really accepts.
    const char* expected = vanillaOnly ? "a VanillaOption handle"
                                       : "an FXOptionBase handle (VanillaOption, DigitalOption, VanillaBarriers or "
                                         "DoubleDigitalOption)";
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(option), address, entry))
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, where.c_str(),
                                              adapter + ": option: not a live handle; expected " + expected);
    const std::type_info& type = *entry.type;
    // A vanilla option is accepted whatever the flag says. With vanillaOnly set, a DigitalOption
    // handle skips the block below and ends in the final throw, which asks for "a VanillaOption
    // handle" and names the class it got.
    if (type == typeid(VanillaOption)) return borrowedOption<VanillaOption>(address);
    if (!vanillaOnly) {
        if (type == typeid(DigitalOption)) return borrowedOption<DigitalOption>(address);
        if (type == typeid(VanillaBarriers)) return borrowedOption<VanillaBarriers>(address);
        if (type == typeid(DoubleDigitalOption)) return borrowedOption<DoubleDigitalOption>(address);
    }
    // The registered name is preferred; type.name() stands in when the entry has none, because a
    // null pointer must not be added to the string.
    throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, where.c_str(),
                                          adapter + ": option: expected " + expected + ", got " +
                                              (entry.name ? entry.name : type.name()));
}

} // namespace OptionAdaptersAccess
} // namespace

// The vanillaOnly flag decides which handles pass: false admits all four option classes, true only
// VanillaOption. The facade class MEquityOptionAdapter has constructors for vanilla options only.
metrics::EquityOptionAdapter* metricsNewEquityOptionAdapter(void* option, const std::string& underlyingId,
                                                            const std::string& instrumentId,
                                                            const std::string& tradeId,
                                                            const std::string& portfolioKey, bool vanillaOnly) {
    return new metrics::EquityOptionAdapter(
        OptionAdaptersAccess::optionFromHandle(option, "EquityOptionAdapter", vanillaOnly), underlyingId,
        instrumentId, tradeId, portfolioKey);
}

// Uses the same handle check as the equity builder; only the adapter name in the messages and the
// class being built differ.
metrics::CommodityOptionAdapter* metricsNewCommodityOptionAdapter(void* option, const std::string& underlyingId,
                                                                  const std::string& instrumentId,
                                                                  const std::string& tradeId,
                                                                  const std::string& portfolioKey, bool vanillaOnly) {
    return new metrics::CommodityOptionAdapter(
        OptionAdaptersAccess::optionFromHandle(option, "CommodityOptionAdapter", vanillaOnly), underlyingId,
        instrumentId, tradeId, portfolioKey);
}

metrics::AsianOptionAdapter* metricsNewAsianOptionAdapter(void* option, const std::string& instrumentId,
                                                          const std::string& tradeId,
                                                          const std::string& portfolioKey,
                                                          const std::string& currencyPair) {
    // Stays empty for a null handle, which is passed on to the adapter's constructor instead of
    // being refused here as in the other builders.
    boost::shared_ptr<AsianOption> shared;
    if (option != nullptr) {
        const AsianOption* address = resolveAs<AsianOption>(option);
        // A null from resolveAs carries no detail about the handle, so this message names the
        // expected class but not, as optionFromHandle does, the one received.
        if (address == nullptr)
            throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "AsianOptionAdapter::AsianOptionAdapter",
                                                  "AsianOptionAdapter: option: expected an AsianOption handle "
                                                  "(MAsianOption.getHandler())");
        // The const_cast is needed because the adapter takes a pointer to a non-const AsianOption.
        // The empty deleter keeps the adapter from destroying an object that it does not own.
        shared = boost::shared_ptr<AsianOption>(const_cast<AsianOption*>(address), [](AsianOption*) {});
    }
    return new metrics::AsianOptionAdapter(shared, instrumentId, tradeId, portfolioKey, currencyPair);
}

metrics::StructuredDerivativeProductAdapter* metricsNewStructuredDerivativeProductAdapter(
    void* product, int assetClass, const std::string& underlyingId, const std::string& instrumentId,
    const std::string& tradeId, const std::string& portfolioKey) {
    // Null is tested before resolveAs so that it raises std::invalid_argument; after the lookup it
    // would look like a handle of the wrong class and raise HandleTypeError.
    if (product == nullptr)
        throw std::invalid_argument("StructuredDerivativeProductAdapter: product parameter is null");
    const StructuredDerivativeProduct* address = resolveAs<StructuredDerivativeProduct>(product);
    if (address == nullptr)
        throw bindinghelpers::HandleTypeError(
            __FILE__, __LINE__, "StructuredDerivativeProductAdapter::StructuredDerivativeProductAdapter",
            "StructuredDerivativeProductAdapter: product: expected a StructuredDerivativeProduct handle "
            "(MStructuredDerivativeProduct.getHandler())");
    // The adapter copies the product; the borrowed pointer is not kept.
    boost::shared_ptr<StructuredDerivativeProduct> borrowed(const_cast<StructuredDerivativeProduct*>(address),
                                                            [](StructuredDerivativeProduct*) {});
    return new metrics::StructuredDerivativeProductAdapter(borrowed, static_cast<AssetClass>(assetClass),
                                                           underlyingId, instrumentId, tradeId, portfolioKey);
}

// Null means that no curve was given and is returned as such. Any other result is borrowed: the
// shared pointer ends with this call, so the curve lives on only through its other owners, and the
// caller should use the pointer while they exist.
const YieldCurve* metricsOptionCurveArg(void* handle, const char* where) {
    if (handle == nullptr) return nullptr;
    // Null has been dealt with above, so the flag is false here, where metricsFxCurveFromHandle
    // passes true.
    return curveFromHandle(handle, where, false).get();
}

// Follows the same rules as metricsOptionCurveArg: null stays null, and the surface returned is
// not kept alive by the pointer.
const VolSurface* metricsOptionSurfaceArg(void* handle, const char* where) {
    if (handle == nullptr) return nullptr;
    return volSurfaceFromHandle(handle, where).get();
}

} // namespace kez
