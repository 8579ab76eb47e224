#pragma once

// What a call throws, read as text, for tests that compare failures by their words.
//
// Every reader runs the call and returns the text of what it throws when that is of a kind the
// reader takes; anything else propagates, so the test fails on a failure of the wrong kind. A call
// that returns gives `nothingThrown` ("<nothing thrown>"), whatever the reader.
//
//   errorMessage(call)   a kez::Error's message, without the place that raised it
//   errorWhat(call)      a kez::Error's what(): the message with the function, file and line
//   bareText(call)       a bare text (a thrown const char*)
//   exceptionWhat(call)  any std::exception's what() (a kez::Error's with its place)
//   thrownText(call)     any failure that carries a text: a bare text or a std::string as it
//                        stands, a kez::Error's message, any other std::exception's what()
//   thrownAs<Kinds...>(call)  the first of the listed kinds that matches, each read as above;
//                        kez_test::ErrorWhat as a kind reads a kez::Error by what()
//   errorOf(call)        the kez::Error itself, for tests that read both of its texts

#include <exception>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "kez/core/Error.hpp"

namespace kez_test {

// The text of a call that throws nothing.
inline const std::string nothingThrown = "<nothing thrown>";

// As a kind for thrownAs: a kez::Error read by what(), with its place.
struct ErrorWhat {};

namespace detail {

inline std::string textOf(const char* text) { return text; }
inline std::string textOf(const std::string& text) { return text; }
inline std::string textOf(const kez::Error& e) { return e.message(); }
inline std::string textOf(const std::exception& e) { return e.what(); }

template <typename Kind, typename... More>
std::string readAs(const std::exception_ptr& thrown) {
    using Caught = std::conditional_t<std::is_same_v<Kind, ErrorWhat>, kez::Error, Kind>;
    try {
        std::rethrow_exception(thrown);
    } catch (const Caught& e) {
        if constexpr (std::is_same_v<Kind, ErrorWhat>) return e.what();
        else return textOf(e);
    } catch (...) {
        if constexpr (sizeof...(More) == 0) throw;
    }
    if constexpr (sizeof...(More) > 0) return readAs<More...>(thrown);
    else return {}; // not reached: the last kind rethrows what it does not take
}

} // namespace detail

template <typename... Kinds, typename F>
std::string thrownAs(F&& call) {
    static_assert(sizeof...(Kinds) > 0, "name at least one kind to catch");
    try {
        call();
    } catch (...) {
        return detail::readAs<Kinds...>(std::current_exception());
    }
    return nothingThrown;
}

template <typename F>
std::string errorMessage(F&& call) { return thrownAs<kez::Error>(call); }

template <typename F>
std::string errorWhat(F&& call) { return thrownAs<ErrorWhat>(call); }

template <typename F>
std::string bareText(F&& call) { return thrownAs<const char*>(call); }

template <typename F>
std::string exceptionWhat(F&& call) { return thrownAs<std::exception>(call); }

template <typename F>
std::string thrownText(F&& call) { return thrownAs<const char*, std::string, kez::Error, std::exception>(call); }

// The kez::Error a call throws. A call that throws none adds a test failure and gives an Error
// whose message is `nothingThrown`; other kinds propagate.
template <typename F>
kez::Error errorOf(F&& call) {
    try {
        call();
    } catch (const kez::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no kez::Error thrown";
    return kez::Error("", 0, "", nothingThrown);
}

} // namespace kez_test
