#pragma once

#include <cstdint>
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

// Remembers, for every address handed out as a handle, the exact class under which it was handed out,
// so that a handle coming back is confirmed before it is used as a typed pointer. Owns nothing: an entry
// goes only through unregisterObject, which the owner of a handed-out object calls when the object
// goes (the wrappers through a Registration, the core classes from their destructors).
class TypeRegistry {
public:
    // Removes its address from the registry when it goes; movable, not copyable.
    class Registration {
    public:
        Registration() noexcept = default;
        explicit Registration(const void* address) noexcept : m_address(address), m_active(true) {}
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

        // Unregisters now (if still held) and holds nothing afterwards.
        void reset() noexcept;
        const void* address() const noexcept { return m_address; }

    private:
        const void* m_address = nullptr;
        bool m_active = false;
    };

    // The process-wide registry, created on first use.
    static TypeRegistry& instance();

    // Records the address with type T, replacing whatever was recorded for it.
    template <class T>
    void registerObject(const T* address) {
        registerEntry(address, entryFor<T>());
    }

    // Records the address with type T and hands back a token that removes it again.
    template <class T>
    [[nodiscard]] Registration track(const T* address) {
        registerObject<T>(address);
        return Registration(address);
    }

    // The type recorded for the address, or nullptr.
    const std::type_info* lookup(const void* address) const;

    template <class T>
    bool isRegisteredAs(const void* address) const {
        const std::type_info* type = lookup(address);
        return type != nullptr && *type == typeid(T);
    }

    // Removes the entry of the address; an absent address changes nothing.
    void unregisterObject(const void* address);

    // The number of recorded addresses.
    std::size_t size() const;

    // What the checked casts need of a recorded address: its type, and the means to read the type of
    // the object there without knowing that type statically.
    struct Entry {
        const std::type_info* type = nullptr;
        const char* name = nullptr;
        const std::type_info& (*dynamicType)(const void*) = nullptr;
        const void* (*completeObject)(const void*) = nullptr;
    };

    // One lookup under the mutex; false when the address is absent.
    bool find(const void* address, Entry& entry) const;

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
    void registerEntry(const void* address, const Entry& entry);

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

    mutable std::mutex m_mutex;
    std::unordered_map<const void*, Entry> m_entries;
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
                              const std::string& where, const char* expected);
// Resolves a non-null handle for the dynamic-type form; returns the complete object's address or throws.
const void* confirmDynamicType(const void* handle, const std::type_info& target, const char* targetName,
                               const std::string& where, const char* expected);
[[noreturn]] void rejectNull(const std::string& where, const char* expected);
} // namespace detail

// Turns a handle into a pointer to exactly T, or throws: std::invalid_argument for a refused null handle,
// std::runtime_error for every other refusal. `where` names the calling method and argument
// ("MYieldCurve2::MYieldCurve2 (yieldCurve2)"); `expected`, when given, names the expected type as the
// caller wants it shown. Either form confirms the address in the registry first, so a stale, foreign or
// arbitrary address is reported, never dereferenced.
template <class T>
T* checkedCast(const void* handle, TypeSource source, NullHandle nullPolicy, const std::string& where,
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

// The same for a handle passed as an integer.
template <class T>
T* checkedCast(std::uintptr_t handle, TypeSource source, NullHandle nullPolicy, const std::string& where,
               const char* expected = nullptr) {
    return checkedCast<T>(reinterpret_cast<const void*>(handle), source, nullPolicy, where, expected);
}

// Registers the object under T and returns its address as a handle: what a Python-facing class's
// getHandler does. Registering again is harmless.
template <class T>
std::uintptr_t handOut(const T* object) {
    TypeRegistry::instance().registerObject<T>(object);
    return reinterpret_cast<std::uintptr_t>(object);
}

} // namespace kez
