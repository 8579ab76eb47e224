/*
 * Holds one value of a type chosen at run time behind a small virtual interface, so that cells of
 * different types can share a container. Construction wraps the value in a typed holder, copying
 * goes through the holder's clone, and reading back asks for the exact type.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace kez {

// One report cell: a double, a 32-bit int, a 64-bit unsigned, a text or a Date.
// Copying clones the held value.
class Any {
public:
    class placeholder {
    public:
        virtual ~placeholder() = default;
        virtual const std::type_info& type() const = 0;
        // Returns a new object that the caller owns; the copy constructor hands it straight to a
        // unique_ptr.
        virtual placeholder* clone() const = 0;
    };

    template <typename T>
    class holder final : public placeholder {
    public:
        explicit holder(const T& v) : held(v) {}
        const std::type_info& type() const override { return typeid(T); }
        placeholder* clone() const override { return new holder(held); }
        T held;
    };

    Any() = default;
    // The condition leaves Any arguments to the copy and move constructors instead of wrapping one
    // Any in another.
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
    Any(const T& value) : m_content(new holder<Stored<T>>(Stored<T>(value))) {}
    // String literals land here and are held as std::string, so they are read with
    // get<std::string>(). A null pointer becomes an empty text, and empty() is still false.
    Any(const char* text) : m_content(new holder<std::string>(std::string(text ? text : ""))) {}
    Any(const Any& other) : m_content(other.m_content ? other.m_content->clone() : nullptr) {}
    Any(Any&& other) noexcept = default;
    // Taking the argument by value makes the copy before anything changes, so self-assignment
    // works and a failed copy leaves this object intact.
    Any& operator=(Any other) noexcept {
        m_content.swap(other.m_content);
        return *this;
    }
    ~Any() = default;

    bool empty() const { return !m_content; }
    const std::type_info& type() const { return m_content ? m_content->type() : typeid(void); }

    // The held value when it is of type T, else null.
    template <typename T>
    const T* get() const {
        // The match is exact, with no conversion: a held 32-bit int is not found by get<double>().
        // The check is also what makes the static_cast below valid.
        if (!m_content || m_content->type() != typeid(T)) return nullptr;
        return &static_cast<const holder<T>*>(m_content.get())->held;
    }

private:
    template <typename T>
    using Stored = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string>, std::string, std::decay_t<T>>;
    std::unique_ptr<placeholder> m_content;
};

} // namespace kez
