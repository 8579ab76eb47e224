#pragma once

// The class names that the object store reports and that the property tree records, with a
// creator per class for the readers that make an object from the class a document names.
//
// The names are registered by each class, never taken from the platform's run-time type names
// (which differ between compilers): a persistable class adds one line to its source file,
//
//     KEZ_REGISTER_PERSISTENT_CLASS("kez::Calendar", kez::Calendar)
//
// which records the class name text "class kez::Calendar" for the type and, when the type is
// default-constructible and not abstract, a creator; when it is copy-assignable, an assigner,
// through which a property-tree load gives a stored object the state it read aside. Abstract
// bases that the store is asked for (such as kez::YieldCurve) are registered the same way and
// simply get neither.

#include <boost/shared_ptr.hpp>
#include <boost/make_shared.hpp>

#include <string>
#include <type_traits>
#include <typeinfo>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

using PersistentObjectCreator = boost::shared_ptr<ObjectInterface> (*)();
// Copies the state of `source` into `target`, two objects of the registered class.
using PersistentObjectAssigner = void (*)(ObjectInterface& target, const ObjectInterface& source);

// Records "class <qualifiedName>" for the type, with its creator and assigner (either may be
// null). Returns false and changes nothing when the type is already registered under another name
// or the name is taken by another type; registering the same pair twice is harmless. Never
// throws: it runs while the library loads.
bool registerPersistentClass(const std::type_info& type, const std::string& qualifiedName,
                             PersistentObjectCreator creator, PersistentObjectAssigner assigner = nullptr) noexcept;

// "class kez::X" for a registered type. An unregistered type raises Error naming it.
std::string classNameText(const std::type_info& type);

// The class name text of an object's run-time class, as its GetTypeInfo reports it.
std::string classNameText(const ObjectInterface& object);

bool isPersistentClassRegistered(const std::type_info& type) noexcept;

// A new default object of the class that `className` names: "kez::X" or "class kez::X".
// Error when no class of that name is registered or it has no creator.
boost::shared_ptr<ObjectInterface> createPersistentObject(const std::string& className);

// A new default object of the registered type. Error when the type is not registered or has no
// creator.
boost::shared_ptr<ObjectInterface> createPersistentObject(const std::type_info& type);

// Whether objects of the registered type can take another's state (assignPersistentObject).
bool isPersistentClassAssignable(const std::type_info& type) noexcept;

// Gives `target` the state of `source` through its class's copy assignment. Error when the two
// are of different classes or the class has no assigner.
void assignPersistentObject(ObjectInterface& target, const ObjectInterface& source);

namespace detail {

template <typename T>
boost::shared_ptr<ObjectInterface> createDefault() {
    return boost::make_shared<T>();
}

template <typename T>
constexpr PersistentObjectCreator creatorOf() {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return &createDefault<T>;
    else
        return nullptr;
}

template <typename T>
void assignCopy(ObjectInterface& target, const ObjectInterface& source) {
    dynamic_cast<T&>(target) = dynamic_cast<const T&>(source);
}

template <typename T>
constexpr PersistentObjectAssigner assignerOf() {
    if constexpr (std::is_copy_assignable_v<T> && !std::is_abstract_v<T>)
        return &assignCopy<T>;
    else
        return nullptr;
}

// The class name for error messages: the registered text, else a readable form of the type.
std::string describeClass(const std::type_info& type);

template <typename T>
struct PersistentClassRegistrar {
    explicit PersistentClassRegistrar(const char* qualifiedName) noexcept {
        registerPersistentClass(typeid(T), qualifiedName, creatorOf<T>(), assignerOf<T>());
    }
};

} // namespace detail

template <typename T>
bool registerPersistentClass(const std::string& qualifiedName) noexcept {
    static_assert(std::is_base_of_v<ObjectInterface, T>, "persistent classes derive from ObjectInterface");
    return registerPersistentClass(typeid(T), qualifiedName, detail::creatorOf<T>(), detail::assignerOf<T>());
}

} // namespace kez

#define KEZ_PERSISTENCE_CAT2(a, b) a##b
#define KEZ_PERSISTENCE_CAT(a, b) KEZ_PERSISTENCE_CAT2(a, b)

// One line per persistable class, at namespace scope of its source file. The type comes last so
// that template arguments with commas need no extra parentheses.
#define KEZ_REGISTER_PERSISTENT_CLASS(qualifiedName, ...)                                              \
    namespace {                                                                                         \
    const ::kez::detail::PersistentClassRegistrar<__VA_ARGS__> KEZ_PERSISTENCE_CAT(kezPersistentClass_, \
                                                                                    __COUNTER__)(qualifiedName); \
    }
