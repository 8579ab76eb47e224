/*
 * Builds an FXOptionsAdapter from an untyped option handle. The registry turns the handle into an
 * address and a recorded type, that type selects the cast to FXOptionBase, and the adapter's
 * constructor receives a pointer that does not own the option. The option therefore has to stay
 * alive until the constructor returns. The result comes straight from new, so the caller has to
 * take ownership of it.
 */
#include "metrics/options/FXOptionsAdapterAccess.hpp"

#include "BindingHelpers.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <typeinfo>

namespace kez {

namespace {
namespace FXOptionsAdapterAccess {

const char* const kWhere = "FXOptionsAdapter::FXOptionsAdapter";

// The adapter copies the product at once, so the caller's object is only borrowed here.
template <class T>
boost::shared_ptr<FXOptionBase> borrowed(const void* address) {
    // The cast goes to T first because a void pointer carries no type; the step from T to
    // FXOptionBase can then adjust the address if the base does not sit at the start of T. The
    // empty deleter leaves the option to its owner.
    return boost::shared_ptr<FXOptionBase>(static_cast<T*>(const_cast<void*>(address)), [](FXOptionBase*) {});
}

} // namespace FXOptionsAdapterAccess
} // namespace

metrics::FXOptionsAdapter* metricsNewFXOptionsAdapter(void* option, const std::string& instrumentId,
                                                      const std::string& tradeId, const std::string& portfolioKey) {
    using namespace FXOptionsAdapterAccess;
    using bindinghelpers::HandleTypeError;
    if (option == nullptr) throw std::invalid_argument("FXOptionsAdapter: option is null");
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    // The address and entry are read only after resolve has returned true.
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(option), address, entry))
        throw HandleTypeError(__FILE__, __LINE__, kWhere,
                              "FXOptionsAdapter: option: not a live handle; expected an FXOptionBase handle "
                              "(VanillaOption, DigitalOption, VanillaBarriers or DoubleDigitalOption)");
    boost::shared_ptr<FXOptionBase> product;
    const std::type_info& type = *entry.type;
    // The typeid comparison is exact: a class derived from VanillaOption and registered under its
    // own type would end in the error branch.
    if (type == typeid(VanillaOption)) product = borrowed<VanillaOption>(address);
    else if (type == typeid(DigitalOption)) product = borrowed<DigitalOption>(address);
    else if (type == typeid(VanillaBarriers)) product = borrowed<VanillaBarriers>(address);
    else if (type == typeid(DoubleDigitalOption)) product = borrowed<DoubleDigitalOption>(address);
    else
        throw HandleTypeError(__FILE__, __LINE__, kWhere,
                              std::string("FXOptionsAdapter: option: expected an FXOptionBase handle (VanillaOption, "
                                          "DigitalOption, VanillaBarriers or DoubleDigitalOption), got ") +
                                  (entry.name ? entry.name : type.name()));
    return new metrics::FXOptionsAdapter(product, instrumentId, tradeId, portfolioKey);
}

} // namespace kez
