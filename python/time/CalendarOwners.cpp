#include "time/CalendarOwners.hpp"

#include <boost/weak_ptr.hpp>

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/core/TypeRegistry.hpp"
#include "kez/time/Calendar.hpp"

namespace kez {

namespace {

struct OwnerRegistry {
    std::mutex mutex;
    std::unordered_map<const void*, boost::weak_ptr<Calendar>> owners;
};

OwnerRegistry& owners() {
    // Never destroyed: MCalendar destructors may still unregister while the process exits.
    static OwnerRegistry* const registry = new OwnerRegistry;
    return *registry;
}

} // namespace

std::recursive_mutex& jniMutex() {
    static std::recursive_mutex* const mutex = new std::recursive_mutex;
    return *mutex;
}

void registerOwner(Calendar* address, const boost::shared_ptr<Calendar>& owner) {
    if (address == nullptr || !owner) return;
    OwnerRegistry& r = owners();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.owners[address] = owner;
}

void forgetOwner(const Calendar* address) {
    if (address == nullptr) return;
    OwnerRegistry& r = owners();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.owners.erase(address);
}

namespace {

const void* issuedAddress(void* handle) {
    return TypeRegistry::instance().issuedAddress(reinterpret_cast<TypeRegistry::Handle>(handle));
}

} // namespace

void unregisterOwner(void* handle) {
    if (handle == nullptr) return;
    const void* address = issuedAddress(handle);
    if (address == nullptr) return;
    OwnerRegistry& r = owners();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.owners.erase(address);
}

boost::shared_ptr<Calendar> lockOwner(void* handle) {
    if (handle == nullptr) return {};
    const void* address = issuedAddress(handle);
    if (address == nullptr) return {};
    boost::shared_ptr<Calendar> owner;
    {
        OwnerRegistry& r = owners();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.owners.find(address);
        if (it == r.owners.end()) return {};
        owner = it->second.lock();
    }
    // A calendar made at the same address after the handle's own went registers itself before it
    // registers its owner; if that happened meanwhile, the owner found may be the newcomer's.
    if (!owner || issuedAddress(handle) != address) return {};
    return owner;
}

boost::shared_ptr<Calendar> cloneCalendarFromHandle(void* handle, const char* caller) {
    const std::string where = caller ? caller : "";
    if (handle == nullptr) throw std::invalid_argument("Null calendar handler passed to " + where);
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    boost::shared_ptr<Calendar> owner = lockOwner(handle);
    if (!owner)
        throw std::runtime_error("Stale or unregistered calendar handler in " + where +
                                 ". Keep MCalendar alive until curve construction completes; use "
                                 "MCalendar.getHandler(), not JSON {\"handler\":{}}.");
    boost::shared_ptr<Calendar> clone = owner->Clone();
    if (!clone) throw std::runtime_error("Calendar::Clone returned null");
    // Clone copies the holiday lists but not the non-USD union that FX expiry dates read; without
    // it the clone would answer differently from the calendar it was taken from.
    clone->RebuildNonUsd();
    return clone;
}

} // namespace kez
