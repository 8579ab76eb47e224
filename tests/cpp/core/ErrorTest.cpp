/*
 * Checks how kez::Error composes its what() text from a message and a location, and how KEZ_FAIL
 * finds the name of the function it stands in. One table passes the parts to the constructor
 * directly, a second raises real failures from functions of many shapes, and a third gives
 * signature texts to the name reader without raising anything. The expected texts contain the
 * namespace, class and function names of the raising sites and the name ErrorTest.cpp, so renaming
 * any of these means changing the tables too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "kez/core/Error.hpp"
#include "support/Expect.hpp"

namespace {

// The first four fields go to the constructor in this order; expected is the complete what() text.
struct LocatedCase {
    const char* file;
    int line;
    const char* function;
    const char* message;
    const char* expected;
};

class ErrorLocated : public ::testing::TestWithParam<LocatedCase> {};

TEST_P(ErrorLocated, WhatHoldsMessageAndLocation) {
    const auto& c = GetParam();
    const kez::Error e(c.file, c.line, c.function, c.message);
    EXPECT_STREQ(e.what(), c.expected);
    // message() gives the text as it was passed in, without the location that what() appends.
    EXPECT_EQ(e.message(), c.message);
    // Exceptions are copied when they are caught by value, so a copy has to carry the composed
    // text too.
    const kez::Error copy = e;
    EXPECT_STREQ(copy.what(), c.expected);
}

// Both kinds of slash end a directory, so "C:\\a/b\\c/Mixed.cpp" leaves Mixed.cpp. The function is
// left out only for the exact text "(unknown)"; another case or a trailing blank makes it an
// ordinary name. An empty message still leaves the blank before the bracket.
INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorLocated,
    ::testing::Values(
        LocatedCase{"/a/b/Date.cpp", 33, "kez::Date::Date", " Date (12) outside of range.",
                    " Date (12) outside of range. (kez::Date::Date: Date.cpp, l.33)"},
        LocatedCase{"C:\\a\\b\\Date.cpp", 33, "kez::Date::Date", "m", "m (kez::Date::Date: Date.cpp, l.33)"},
        LocatedCase{"C:\\a/b\\c/Mixed.cpp", 7, "f", "m", "m (f: Mixed.cpp, l.7)"},
        LocatedCase{"Plain.cpp", -4, "f", "m", "m (f: Plain.cpp, l.-4)"},
        LocatedCase{"", 1, "f", "m", "m (f: , l.1)"},
        LocatedCase{"x/Date.cpp", 33, "(unknown)", "m", "m (Date.cpp, l.33)"},
        LocatedCase{"x/Date.cpp", 33, "(Unknown)", "m", "m ((Unknown): Date.cpp, l.33)"},
        LocatedCase{"x/Date.cpp", 33, "(unknown) ", "m", "m ((unknown) : Date.cpp, l.33)"},
        LocatedCase{"x/E.cpp", 2, "f", "", " (f: E.cpp, l.2)"}));

} // namespace

// --- Function names filled in by the macro -----------------------------------------------------

// Raising sites of every shape the macro meets, in a nested namespace (the names read back are
// written out in full in the table below).
namespace kez_error_test {
namespace inner {

// Each failing member raises from a signature of a different shape. The default constructor must
// not fail, since the table uses it to build the objects on which the other members are called.
struct Period {
    Period() = default;
    explicit Period(int) { KEZ_FAIL("ctor"); }
    // Destructors are noexcept unless declared otherwise, and an exception leaving one would then
    // end the program. The flag is needed as well: in other cases a Period is destroyed while a
    // member's exception is already under way, and a second throw would also call std::terminate.
    ~Period() noexcept(false) {
        if (m_failOnExit) KEZ_FAIL("dtor");
    }
    bool operator<(const Period&) const { KEZ_FAIL("less"); }
    bool operator<<(int) const { KEZ_FAIL("shift"); }
    int operator()(int) const { KEZ_FAIL("call"); }
    int operator[](std::size_t) const { KEZ_FAIL("index"); }
    Period& operator++() { KEZ_FAIL("inc"); }
    explicit operator double() const { KEZ_FAIL("conv"); }
    // Throws before any memory is obtained, so in the table's "delete new Period" neither the
    // constructor nor the delete is reached.
    static void* operator new(std::size_t) { KEZ_FAIL("new"); }
    static void operator delete(void* p) { ::operator delete(p); }
    // The macro joins its arguments into one message: these four give "v=3 1.5", which a test
    // below compares.
    int value(int) const { KEZ_FAIL("v=", 3, ' ', 1.5); }
    // The macro inside a lambda inside a member, and inside a lambda inside that lambda.
    void viaLambda() const {
        // Called on the spot. The expected name is that of the enclosing member, viaLambda, with
        // nothing of the lambda in it.
        [](int) { KEZ_FAIL("lambda"); }(1);
    }
    void viaNestedLambda() const {
        [] { [] { KEZ_FAIL("nested lambda"); }(); }();
    }
    // Takes an int and returns a pointer to a function from double to int. The name therefore
    // stands in the middle of the signature, with parts of the return type on both sides.
    static int (*pointerTo(int))(double) { KEZ_FAIL("function pointer"); }
    // A qualifier that the signature carries after the parameters; the failure is caught inside,
    // since it may not leave a noexcept function.
    std::string quiet() const noexcept {
        try {
            KEZ_FAIL("noexcept");
        } catch (const kez::Error& e) {
            // Hands the text out as the return value, so a test can still read the function name.
            return e.what();
        }
    }
    // Set only by the destructor case; the other cases rely on false.
    bool m_failOnExit = false;
};

template <typename T, int N>
struct Box {
    void put(T) const { KEZ_FAIL("put"); }
    // The member's own argument stays out of the expected name: convert('c') on Box<int, 1> is
    // named Box<int,1>::convert, without char.
    template <typename U>
    static U convert(U) { KEZ_FAIL("convert"); }
};

double free(double) { KEZ_FAIL("free"); }

} // namespace inner
} // namespace kez_error_test

namespace {

// Stands in an unnamed namespace to test how that part of a name is spelled.
struct Hidden {
    void run() const { KEZ_FAIL("hidden"); }
};

// what labels the row in reports, raise runs the failing code, and function is the full name
// expected in the location.
struct MacroCase {
    const char* what;
    std::function<void()> raise;
    const char* function;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of MacroCase.
void PrintTo(const MacroCase& c, std::ostream* os) { *os << c.what; }

class ErrorMacro : public ::testing::TestWithParam<MacroCase> {};

TEST_P(ErrorMacro, NamesTheRaisingFunction) {
    const std::string located = kez_test::errorWhat(GetParam().raise);
    // Stops at "l." and leaves out the line number, so that the raising sites can move within the
    // file.
    const std::string expected = std::string(" (") + GetParam().function + ": ErrorTest.cpp, l.";
    EXPECT_NE(located.find(expected), std::string::npos) << located;
}

using kez_error_test::inner::Box;
using kez_error_test::inner::Period;

// The names follow the reader's own spacing: a blank after operator, none after a comma between
// template arguments. In the destructor row the lambda only sets the flag, and the end of its
// scope raises.
INSTANTIATE_TEST_SUITE_P(
    Sites, ErrorMacro,
    ::testing::Values(
        MacroCase{"constructor", [] { Period p(1); }, "kez_error_test::inner::Period::Period"},
        MacroCase{"destructor", [] { Period p; p.m_failOnExit = true; }, "kez_error_test::inner::Period::~Period"},
        MacroCase{"operator<", [] { (void)(Period() < Period()); }, "kez_error_test::inner::Period::operator <"},
        MacroCase{"operator<<", [] { (void)(Period() << 1); }, "kez_error_test::inner::Period::operator <<"},
        MacroCase{"operator()", [] { (void)Period()(1); }, "kez_error_test::inner::Period::operator ()"},
        MacroCase{"operator[]", [] { (void)Period()[0]; }, "kez_error_test::inner::Period::operator []"},
        MacroCase{"operator++", [] { Period p; ++p; }, "kez_error_test::inner::Period::operator ++"},
        MacroCase{"conversion", [] { (void)static_cast<double>(Period()); },
                  "kez_error_test::inner::Period::operator double"},
        MacroCase{"operator new", [] { delete new Period; }, "kez_error_test::inner::Period::operator new"},
        MacroCase{"member", [] { (void)Period().value(1); }, "kez_error_test::inner::Period::value"},
        MacroCase{"lambda in a member", [] { Period().viaLambda(); }, "kez_error_test::inner::Period::viaLambda"},
        MacroCase{"lambda in a lambda", [] { Period().viaNestedLambda(); },
                  "kez_error_test::inner::Period::viaNestedLambda"},
        MacroCase{"returns a function pointer", [] { (void)Period::pointerTo(1); },
                  "kez_error_test::inner::Period::pointerTo"},
        MacroCase{"class template", [] { Box<std::pair<int, long>, 3>().put({}); },
                  "kez_error_test::inner::Box<std::pair<int,long int>,3>::put"},
        MacroCase{"member template", [] { (void)Box<int, 1>::convert('c'); },
                  "kez_error_test::inner::Box<int,1>::convert"},
        MacroCase{"free function", [] { (void)kez_error_test::inner::free(1); }, "kez_error_test::inner::free"},
        MacroCase{"anonymous namespace", [] { Hidden().run(); }, "`anonymous-namespace'::Hidden::run"}));

TEST(ErrorMacro, KeepsTheMessageAndNamesANoexceptMember) {
    // With start 0, rfind can match only at the very beginning, so this is a prefix test: it gives
    // 0 on a match and npos otherwise.
    EXPECT_NE(kez_test::errorWhat([] { (void)Period().value(1); })
                  .rfind("v=3 1.5 (kez_error_test::inner::Period::value: ErrorTest.cpp, l.", 0),
              std::string::npos);
    EXPECT_EQ(Period().quiet().rfind("noexcept (kez_error_test::inner::Period::quiet: ErrorTest.cpp, l.", 0), 0u);
}

// Signature texts as g++ writes them, including shapes no site above produces.
struct SignatureCase {
    const char* signature;
    const char* function;
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.signature; }

class FunctionName : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(FunctionName, IsReadFromTheSignature) {
    // Calls the reader with plain text, so a signature shape can be tried without code that
    // produces it.
    EXPECT_EQ(kez::detail::qualifiedFunctionName(GetParam().signature), GetParam().function);
}

// Return type, parameters and trailing qualifiers are dropped, even where the return type wraps
// around the name. A "[with T = int]" list fills in class arguments, so kez::B<T>::C::h becomes
// kez::B<int>::C::h, while arguments of the function itself fall away, as in kez::A::t<double>. A
// lambda is cut back to the function around it; with only a namespace around it, it stays as
// kez::<lambda>.
INSTANTIATE_TEST_SUITE_P(
    Signatures, FunctionName,
    ::testing::Values(
        SignatureCase{"kez::Date::Date(int, int, int)", "kez::Date::Date"},
        SignatureCase{"static kez::Date kez::Date::Today()", "kez::Date::Today"},
        SignatureCase{"kez::Date& kez::Date::operator=(int)", "kez::Date::operator ="},
        SignatureCase{"bool kez::Period::operator<(const kez::Period&) const", "kez::Period::operator <"},
        SignatureCase{"bool kez::Period::operator>(const kez::Period&) const", "kez::Period::operator >"},
        SignatureCase{"bool kez::Period::operator<=(const kez::Period&) const &", "kez::Period::operator <="},
        SignatureCase{"kez::Period* kez::Period::operator->()", "kez::Period::operator ->"},
        SignatureCase{"kez::Period& kez::Period::operator<<=(int)", "kez::Period::operator <<="},
        SignatureCase{"void kez::Period::operator,(int)", "kez::Period::operator ,"},
        SignatureCase{"std::ostream& kez::operator<<(std::ostream&, const kez::Date&)", "kez::operator <<"},
        SignatureCase{"bool kez::operator< <int>(const A&, int)", "kez::operator <"},
        SignatureCase{"static void* kez::Period::operator new [](std::size_t)", "kez::Period::operator new[]"},
        SignatureCase{"static void kez::Period::operator delete(void*)", "kez::Period::operator delete"},
        SignatureCase{"kez::A::operator kez::Fn() const", "kez::A::operator kez::Fn"},
        SignatureCase{"kez::X::operator std::function<void(int)>() const", "kez::X::operator std::function<void(int)>"},
        SignatureCase{"long double kez::operator\"\"_x(long double)", "kez::operator \"\"_x"},
        SignatureCase{"int (kez::Period::* kez::Period::mfp(int))(double)", "kez::Period::mfp"},
        SignatureCase{"void (* const& kez::Period::cref())(int)", "kez::Period::cref"},
        SignatureCase{"void (* kez::noexret())(int) noexcept", "kez::noexret"},
        SignatureCase{"const char* (* table())[3]", "table"},
        SignatureCase{"double kez::f(const std::vector<int>&) [with T = int]", "kez::f"},
        SignatureCase{"std::pair<T, int> kez::tf(T) [with T = int]", "kez::tf"},
        SignatureCase{"void kez::B<T>::C::h() [with T = int]", "kez::B<int>::C::h"},
        SignatureCase{"std::map<int, int> kez::g<std::pair<int, int> >::h() const", "kez::g<std::pair<int,int> >::h"},
        SignatureCase{"kez::A::t<double>(double)::<lambda(int)>::<lambda()>", "kez::A::t"},
        SignatureCase{"main()::<lambda(auto:1)> [with auto:1 = int]", "main"},
        SignatureCase{"kez::<lambda(int)>", "kez::<lambda>"},
        SignatureCase{"void main()::Local::f()", "main::Local::f"},
        SignatureCase{"decltype (x) kez::f()", "kez::f"},
        SignatureCase{"void {anonymous}::free1()", "`anonymous-namespace'::free1"},
        // Not a signature: kept as it stands.
        SignatureCase{"garbage", "garbage"}));

// "(unknown)" is also the text that makes kez::Error leave the function out of what(), so the two
// spellings must stay equal.
TEST(FunctionName, NullSignatureIsUnknown) { EXPECT_EQ(kez::detail::qualifiedFunctionName(nullptr), "(unknown)"); }

} // namespace
