#pragma once

// What a call throws, read as text, for tests that compare failures by their words.
//
// `thrownAs<Kinds...>(call, nothing)` runs the call and reads what it throws as the first of the
// listed kinds that matches: a bare text (const char*) or a std::string as it stands, a kez::Error
// by its message (without the place), any other std::exception by what(); `Located` reads a
// kez::Error with its place, and `AnyOther` takes whatever is left as "<other>". Anything that no
// listed kind takes propagates, so the test fails on it. A call that returns gives `nothing`.
// The named helpers below are the combinations the suites use; each keeps the kinds it accepts
// and the text it gives for "nothing thrown", which some assertions compare against.

#include <exception>
#include <functional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "kez/core/Error.hpp"

namespace kez_test {

// A kez::Error read by what(): the message with the function, file and line that raised it.
struct Located {};

// Whatever an earlier kind did not take.
struct AnyOther {};

namespace detail {

inline std::string textOf(const char* text) { return text; }
inline std::string textOf(const std::string& text) { return text; }
inline std::string textOf(const kez::Error& e) { return e.message(); }
inline std::string textOf(const std::exception& e) { return e.what(); }

template <typename Kind, typename... More>
std::string readAs(const std::exception_ptr& thrown) {
    if constexpr (std::is_same_v<Kind, AnyOther>) {
        return "<other>";
    } else {
        using Caught = std::conditional_t<std::is_same_v<Kind, Located>, kez::Error, Kind>;
        try {
            std::rethrow_exception(thrown);
        } catch (const Caught& e) {
            if constexpr (std::is_same_v<Kind, Located>) return e.what();
            else return textOf(e);
        } catch (...) {
            if constexpr (sizeof...(More) == 0) throw;
        }
        if constexpr (sizeof...(More) > 0) return readAs<More...>(thrown);
        else return {}; // not reached: the last kind rethrows what it does not take
    }
}

} // namespace detail

template <typename... Kinds, typename F>
std::string thrownAs(F&& call, const std::string& nothing) {
    static_assert(sizeof...(Kinds) > 0, "name at least one kind to catch");
    try {
        call();
    } catch (...) {
        return detail::readAs<Kinds...>(std::current_exception());
    }
    return nothing;
}

using Call = std::function<void()>;

// A bare text; "<nothing thrown>" when the call returns.
inline std::string plainText(const Call& call) { return thrownAs<const char*>(call, "<nothing thrown>"); }

// A bare text; "" when the call returns.
inline std::string bare(const Call& call) { return thrownAs<const char*>(call, ""); }

// A bare text, "<other>" for anything else; "" when the call returns.
inline std::string bareText(const Call& call) { return thrownAs<const char*, AnyOther>(call, ""); }

// A kez::Error's message; "" when the call returns.
inline std::string located(const Call& call) { return thrownAs<kez::Error>(call, ""); }

// A kez::Error's message; "<nothing thrown>" when the call returns.
inline std::string errorText(const Call& call) { return thrownAs<kez::Error>(call, "<nothing thrown>"); }

// A kez::Error's message, "<other>" for anything else; "" when the call returns.
inline std::string errorMessage(const Call& call) { return thrownAs<kez::Error, AnyOther>(call, ""); }

// A kez::Error with its place; "" when the call returns.
inline std::string thrownLocation(const Call& call) { return thrownAs<Located>(call, ""); }

// A bare text or a kez::Error's message; "no exception" when the call returns.
inline std::string thrownText(const Call& call) { return thrownAs<const char*, kez::Error>(call, "no exception"); }

// A located failure as its two texts: the message and what() with the place.
struct Failure {
    std::string message;
    std::string where;
};

// The kez::Error a call throws, as a Failure; a bare text as its message, when `bareToo`;
// {"<other>", ""} for anything else and {"", ""} when the call returns.
inline Failure failureOf(const Call& call, bool bareToo) {
    try {
        call();
    } catch (const kez::Error& e) {
        return {e.message(), e.what()};
    } catch (const char* text) {
        if (!bareToo) return {"<other>", ""};
        return {text, ""};
    } catch (...) {
        return {"<other>", ""};
    }
    return {"", ""};
}

// The kez::Error a call throws; a test failure and an empty Error when it throws none.
inline kez::Error errorOf(const Call& call) {
    try {
        call();
    } catch (const kez::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no kez::Error";
    return kez::Error("", 0, "(unknown)", "");
}

} // namespace kez_test
