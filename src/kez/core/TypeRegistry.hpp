#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace kez {

// The readable name of a class, as handle errors show it ("class kez::YieldCurve"). Every class whose
// objects are handed out as handles declares it once, at global scope after the class:
//     KEZ_TYPE_NAME(kez::YieldCurve, "class kez::YieldCurve")
template <class T>
struct TypeName;

#define KEZ_TYPE_NAME(Type, text)                                                                  \
    namespace kez {                                                                                \
    template <>                                                                                    \
    struct TypeName<Type> {                                                                        \
        static constexpr const char* value = text;                                                 \
    };                                                                                             \
    }

// The readable name recorded for a type by a registration under it; for a type never registered,
// "class " followed by the compiler's demangled name.
std::string readableTypeName(const std::type_info& type);

// Remembers, for every object handed out to Python, the exact class under which it was handed out,
// so that a handle coming back is confirmed before it is used as a typed pointer. Owns nothing: an
// entry goes only through unregisterObject, which the owner of a handed-out object calls when the
// object goes (the wrappers through a Registration, the core classes from their destructors).
//
// A handle is not the object's address but a token the registry issues for one registration of it:
// the same token for as long as the address stays registered (so handing an object out twice gives
// one handle), and a new one once the address has been unregistered and is registered again. An
// address is reused as soon as its object is freed, so a stale address would name whatever object
// lives there next; a stale token names nothing. Tokens carry the top bit, which no user-space
// address has, so a token is never mistaken for an address nor read as one.
class TypeRegistry {
public:
    using Handle = std::uintptr_t;
    static constexpr Handle kTokenMark = Handle(1) << (sizeof(Handle) * 8 - 1);

    // Removes its address from the registry when it goes; movable, not copyable.
    class Registration {
    public:
        Registration() noexcept = default;
        Registration(const void* address, Handle handle) noexcept
            : m_address(address), m_handle(handle), m_active(true) {}
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

        // Unregisters now (if still held) and holds nothing afterwards.
        void reset() noexcept;
        const void* address() const noexcept { return m_address; }
        // The handle the registration issued (as handOut gives it).
        Handle handle() const noexcept { return m_handle; }

    private:
        const void* m_address = nullptr;
        Handle m_handle = 0;
        bool m_active = false;
    };

    // The process-wide registry, created on first use.
    static TypeRegistry& instance();

    // Records the address with type T, replacing whatever type was recorded for it, and returns its
    // handle (kept while the address stays registered, new after it was unregistered).
    template <class T>
    Handle registerObject(const T* address) {
        return registerEntry(address, entryFor<T>());
    }

    // Records the address with type T and hands back a token that removes it again.
    template <class T>
    [[nodiscard]] Registration track(const T* address) {
        const Handle handle = registerObject<T>(address);
        return Registration(address, handle);
    }

    // --- what the owner of an object asks, by its address

    // The type recorded for the address, or nullptr.
    const std::type_info* lookup(const void* address) const;

    template <class T>
    bool isRegisteredAs(const void* address) const {
        const std::type_info* type = lookup(address);
        return type != nullptr && *type == typeid(T);
    }

    // The handle of a registered address; 0 when the address is not registered.
    Handle handleOf(const void* address) const;

    // Removes the entry of the address; an absent address changes nothing. Its handle goes stale.
    void unregisterObject(const void* address);

    // The number of registered addresses.
    std::size_t size() const;

    // --- what a caller given a handle asks

    // What the checked casts need of a registered object: its type, and the means to read the type
    // of the object there without knowing that type statically.
    struct Entry {
        const std::type_info* type = nullptr;
        const char* name = nullptr;
        const std::type_info& (*dynamicType)(const void*) = nullptr;
        const void* (*completeObject)(const void*) = nullptr;
    };

    // One lookup under the mutex: the address and entry of a live handle; false for a stale,
    // unknown or null handle.
    bool resolve(Handle handle, const void*& address, Entry& entry) const;

    // The address a handle was issued for while that address has not been registered again since:
    // for the owner registry, whose entries outlive registrations. nullptr otherwise. Only a bounded
    // number of stale handles is remembered; older ones read as unknown.
    const void* issuedAddress(Handle handle) const;

    // Records the readable name of a type (done once for every type registered).
    static void recordTypeName(const std::type_info& type, const char* name);

    template <class T>
    static Entry entryFor() {
        static_assert(!std::is_pointer<T>::value, "register the pointee type");
        // Once per type, so that messages about objects of T can name it.
        static const bool named = (recordTypeName(typeid(T), TypeName<T>::value), true);
        (void)named;
        Entry entry;
        entry.type = &typeid(T);
        entry.name = TypeName<T>::value;
        entry.dynamicType = &dynamicTypeOf<T>;
        entry.completeObject = &completeObjectOf<T>;
        return entry;
    }

private:
    TypeRegistry() = default;
    Handle registerEntry(const void* address, const Entry& entry);

    template <class T>
    static const std::type_info& dynamicTypeOf(const void* address) {
        if constexpr (std::is_polymorphic<T>::value) return typeid(*static_cast<const T*>(address));
        else return typeid(T);
    }

    template <class T>
    static const void* completeObjectOf(const void* address) {
        if constexpr (std::is_polymorphic<T>::value) return dynamic_cast<const void*>(static_cast<const T*>(address));
        else return address;
    }

    struct Live {
        const void* address;
        Entry entry;
    };
    struct Issued {
        Handle handle;
        bool live;
    };

    mutable std::mutex m_mutex;
    Handle m_lastToken = 0;
    // Live handles, the one map a handle coming back is looked up in.
    std::unordered_map<Handle, Live> m_live;
    // The last handle issued for each address, live or not (bounded by m_stale for the latter).
    std::unordered_map<const void*, Issued> m_issued;
    // Stale handles in issue order, with the address they were issued for.
    std::map<Handle, const void*> m_stale;
};

// Where a checked cast takes the type of a handle from.
enum class TypeSource {
    Registry,    // the type recorded in the registry for the address
    DynamicType  // the run-time type of the object at the address
};

// Whether a null handle is refused or handed back as a null pointer.
enum class NullHandle { Reject, PassThrough };

namespace detail {
// Resolves a non-null handle for the registry form; returns the address or throws.
const void* confirmRegistered(const void* handle, const std::type_info& target, const char* targetName,
                              const char* where, const char* expected);
// Resolves a non-null handle for the dynamic-type form; returns the complete object's address or throws.
const void* confirmDynamicType(const void* handle, const std::type_info& target, const char* targetName,
                               const char* where, const char* expected);
[[noreturn]] void rejectNull(const char* where, const char* expected);
} // namespace detail

// Turns a handle into a pointer to exactly T, or throws: std::invalid_argument for a refused null handle,
// std::runtime_error for every other refusal. `where` names the calling method and argument
// ("MYieldCurve2::MYieldCurve2 (yieldCurve2)"); `expected`, when given, names the expected type as the
// caller wants it shown. Either form resolves the handle in the registry first, so a stale, foreign or
// arbitrary value is reported, never dereferenced.
template <class T>
T* checkedCast(const void* handle, TypeSource source, NullHandle nullPolicy, const char* where,
               const char* expected = nullptr) {
    if (handle == nullptr) {
        if (nullPolicy == NullHandle::PassThrough) return nullptr;
        detail::rejectNull(where, expected);
    }
    if (source == TypeSource::Registry) {
        return static_cast<T*>(const_cast<void*>(
            detail::confirmRegistered(handle, typeid(T), TypeName<T>::value, where, expected)));
    }
    // The object's dynamic type is exactly T, so the complete object at this address is the T.
    return static_cast<T*>(const_cast<void*>(
        detail::confirmDynamicType(handle, typeid(T), TypeName<T>::value, where, expected)));
}

template <class T>
T* checkedCast(const void* handle, TypeSource source, NullHandle nullPolicy, const std::string& where,
               const char* expected = nullptr) {
    return checkedCast<T>(handle, source, nullPolicy, where.c_str(), expected);
}

// The same for a handle passed as an integer.
template <class T, class Where>
T* checkedCast(std::uintptr_t handle, TypeSource source, NullHandle nullPolicy, const Where& where,
               const char* expected = nullptr) {
    return checkedCast<T>(reinterpret_cast<const void*>(handle), source, nullPolicy, where, expected);
}

// Registers the object under T and returns its handle: what a Python-facing class's getHandler
// does. Handing the same object out again gives the same handle.
template <class T>
std::uintptr_t handOut(const T* object) {
    return TypeRegistry::instance().registerObject<T>(object);
}

} // namespace kez
