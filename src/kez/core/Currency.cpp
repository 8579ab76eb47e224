/*
 * Turns currency texts into code numbers and answers the market conventions that hang on those
 * numbers: day basis, forward-points factor and quote decimals. A text is tried against the listed
 * codes first and then against the ISO table, whose remaining currencies share the code OTHER and
 * are told apart by their letters. The convention lookups work on the code, so they depend on a
 * listed currency having been resolved to its own number. The tables are constant, and lookups
 * change no shared state.
 */
#include "kez/core/Currency.hpp"

#include "kez/core/MUtilsText.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kez {

// findIsoCurrency searches this by halving, so a new row must go in at its alphabetical place. The
// size is part of the type, here and in the header: with too few rows the array would end in blank
// entries that break the order.
const std::array<IsoCurrency, 184> IsoCurrencyTable = {{
    {"AED", 784, 2}, {"AFN", 971, 2}, {"ALL", 8, 2}, {"AMD", 51, 2}, {"AOA", 973, 2}, {"ARS", 32, 2},
    {"AUD", 36, 2}, {"AWG", 533, 2}, {"AZN", 944, 2}, {"BAM", 977, 2}, {"BBD", 52, 2}, {"BDT", 50, 2},
    {"BGN", 975, 2}, {"BHD", 48, 3}, {"BIF", 108, 0}, {"BMD", 60, 2}, {"BND", 96, 2}, {"BOB", 68, 2},
    {"BOV", 984, 2}, {"BRL", 986, 2}, {"BSD", 44, 2}, {"BTN", 64, 2}, {"BWP", 72, 2}, {"BYN", 933, 2},
    {"BZD", 84, 2}, {"CAD", 124, 2}, {"CDF", 976, 2}, {"CHE", 947, 2}, {"CHF", 756, 2}, {"CHW", 948, 2},
    {"CLF", 990, 4}, {"CLP", 152, 0}, {"CNH", 0, 2}, {"CNY", 156, 2}, {"COP", 170, 2}, {"COU", 970, 2},
    {"CRC", 188, 2}, {"CUP", 192, 2}, {"CVE", 132, 2}, {"CZK", 203, 2}, {"DJF", 262, 0}, {"DKK", 208, 2},
    {"DOP", 214, 2}, {"DZD", 12, 2}, {"EGP", 818, 2}, {"ERN", 232, 2}, {"ETB", 230, 2}, {"EUR", 978, 2},
    {"FJD", 242, 2}, {"FKP", 238, 2}, {"GBP", 826, 2}, {"GEL", 981, 2}, {"GHS", 936, 2}, {"GIP", 292, 2},
    {"GMD", 270, 2}, {"GNF", 324, 0}, {"GTQ", 320, 2}, {"GYD", 328, 2}, {"HKD", 344, 2}, {"HNL", 340, 2},
    {"HRK", 191, 2}, {"HTG", 332, 2}, {"HUF", 348, 2}, {"IDR", 360, 2}, {"ILS", 376, 2}, {"INR", 356, 2},
    {"IQD", 368, 3}, {"IRR", 364, 2}, {"ISK", 352, 0}, {"JMD", 388, 2}, {"JOD", 400, 3}, {"JPY", 392, 0},
    {"KES", 404, 2}, {"KGS", 417, 2}, {"KHR", 116, 2}, {"KMF", 174, 0}, {"KPW", 408, 2}, {"KRW", 410, 0},
    {"KWD", 414, 3}, {"KYD", 136, 2}, {"KZT", 398, 2}, {"LAK", 418, 2}, {"LBP", 422, 2}, {"LKR", 144, 2},
    {"LRD", 430, 2}, {"LSL", 426, 2}, {"LTL", 440, 2}, {"LVL", 428, 2}, {"LYD", 434, 3}, {"MAD", 504, 2},
    {"MDL", 498, 2}, {"MGA", 969, 2}, {"MKD", 807, 2}, {"MMK", 104, 2}, {"MNT", 496, 2}, {"MOP", 446, 2},
    {"MRU", 929, 2}, {"MUR", 480, 2}, {"MVR", 462, 2}, {"MWK", 454, 2}, {"MXN", 484, 2}, {"MXV", 979, 2},
    {"MYR", 458, 2}, {"MZN", 943, 2}, {"NAD", 516, 2}, {"NGN", 566, 2}, {"NIO", 558, 2}, {"NOK", 578, 2},
    {"NPR", 524, 2}, {"NZD", 554, 2}, {"OMR", 512, 3}, {"PAB", 590, 2}, {"PEN", 604, 2}, {"PGK", 598, 2},
    {"PHP", 608, 2}, {"PKR", 586, 2}, {"PLN", 985, 2}, {"PYG", 600, 0}, {"QAR", 634, 2}, {"RON", 946, 2},
    {"RSD", 941, 2}, {"RUB", 643, 2}, {"RWF", 646, 0}, {"SAR", 682, 2}, {"SBD", 90, 2}, {"SCR", 690, 2},
    {"SDG", 938, 2}, {"SEK", 752, 2}, {"SGD", 702, 2}, {"SHP", 654, 2}, {"SLE", 925, 2}, {"SOS", 706, 2},
    {"SRD", 968, 2}, {"SSP", 728, 2}, {"STN", 930, 2}, {"SVC", 222, 2}, {"SYP", 760, 2}, {"SZL", 748, 2},
    {"THB", 764, 2}, {"TJS", 972, 2}, {"TMT", 934, 2}, {"TND", 788, 3}, {"TOP", 776, 2}, {"TRY", 949, 2},
    {"TTD", 780, 2}, {"TWD", 901, 2}, {"TZS", 834, 2}, {"UAH", 980, 2}, {"UGX", 800, 0}, {"USD", 840, 2},
    {"USN", 997, 2}, {"UYI", 940, 0}, {"UYU", 858, 2}, {"UYW", 927, 4}, {"UZS", 860, 2}, {"VED", 926, 2},
    {"VEF", 937, 2}, {"VES", 928, 2}, {"VND", 704, 0}, {"VUV", 548, 0}, {"WST", 882, 2}, {"XAD", 396, 2},
    {"XAF", 950, 0}, {"XAG", 961, -1}, {"XAU", 959, -1}, {"XBA", 955, -1}, {"XBB", 956, -1}, {"XBC", 957, -1},
    {"XBD", 958, -1}, {"XCD", 951, 2}, {"XCG", 532, 2}, {"XDR", 960, -1}, {"XOF", 952, 0}, {"XPD", 964, -1},
    {"XPF", 953, 0}, {"XPT", 962, -1}, {"XSU", 994, -1}, {"XTS", 963, -1}, {"XUA", 965, -1}, {"XXX", 999, -1},
    {"YER", 886, 2}, {"ZAR", 710, 2}, {"ZMW", 967, 2}, {"ZWG", 924, 2}
}};

namespace {

// Thrown as a bare const char*, so a handler for std::exception does not catch it.
constexpr const char* kNotRecognised = "Error: Ccy String does not exist";

// Texts of codes 0 to 80, indexed by code.
constexpr const char* kListedTexts[] = {
    "AED", "ARS", "AUD", "BGN", "BHD", "BRL", "CAD", "CHF", "CLP", "CNH", "CNY", "COP", "CZK", "DKK",
    "EGP", "EUR", "FJD", "GBP", "HKD", "HRK", "HUF", "IDR", "ILS", "INR", "ISK", "JOD", "JPY", "KES",
    "KHR", "KRW", "KWD", "KZT", "LBP", "LKR", "LTL", "LVL", "MUR", "MXN", "MYR", "NCN", "NIR", "NIN",
    "NKR", "NMY", "NOK", "NPH", "NTH", "NTW", "NVN", "NZD", "OMR", "PEN", "PGK", "PHP", "PKR", "PLN",
    "QAR", "RON", "RUB", "SAR", "SBD", "SEK", "SGD", "THB", "TND", "TOP", "TRY", "TWD", "UAH", "USD",
    "VEF", "VND", "VUV", "WST", "XOF", "XPF", "ZAR", "XXB", "XXT", "XAU", "XAG"};
// The compiler counts the texts, so adding a code to the enum without its text, or the reverse,
// stops the build. The order of the two lists is not checked and has to be kept by hand.
static_assert(sizeof(kListedTexts) / sizeof(kListedTexts[0]) == Currency::OTHER, "one text per listed code");

// listedCode compares exactly three bytes of each text: a shorter one would be read past its end,
// and a longer one would match on its first letters alone.
constexpr bool currencyListedTextsAreThreeLetters() {
    for (const char* text : kListedTexts)
        if (std::char_traits<char>::length(text) != 3) return false;
    return true;
}
static_assert(currencyListedTextsAreThreeLetters(), "listed texts are three-letter codes");

// Currency codes are ASCII; the "C" locale changes a-z only.
std::string upperCased(const std::string& text) { return toUpper(text); }

// Listed code of an upper-case text, or -1.
std::int32_t listedCode(const std::string& upper) {
    // Every listed text has three letters (checked below): other lengths need no comparison.
    if (upper.size() == 3)
        for (std::int32_t code = 0; code < Currency::OTHER; ++code)
            if (std::memcmp(upper.data(), kListedTexts[code], 3) == 0) return code;
    // Older feeds write gold as "AUX" or "AUY".
    if (upper == "AUX" || upper == "AUY") return Currency::XAU;
    // Callers must test for >= 0, because 0 is itself a valid code (AED).
    return -1;
}

// The pair is ordered: USD against JPY has 100, while JPY against USD has 1000000.
struct PairFactor {
    Currency::Code base;
    Currency::Code term;
    double factor;
};

using C = Currency;
// Searched from the top with the first match winning, so a second row for the same pair would have
// no effect. A forward 0.25 above spot in USD/JPY is 0.25 * 100 = 25 points.
constexpr PairFactor kPairFactors[] = {
    {C::USD, C::ARS, 1}, {C::USD, C::BRL, 1}, {C::USD, C::CLP, 1}, {C::USD, C::COP, 1}, {C::USD, C::IDR, 1},
    {C::USD, C::NIR, 1}, {C::USD, C::NPH, 1}, {C::USD, C::NTW, 1}, {C::USD, C::NVN, 1}, {C::USD, C::PEN, 1},
    {C::USD, C::PHP, 1}, {C::USD, C::TWD, 1}, {C::USD, C::VND, 1},

    {C::ARS, C::COP, 100}, {C::AUD, C::CLP, 100}, {C::AUD, C::COP, 100}, {C::AUD, C::IDR, 100},
    {C::AUD, C::JPY, 100}, {C::AUD, C::KZT, 100}, {C::AUD, C::THB, 100}, {C::AUD, C::TWD, 100},
    {C::CHF, C::JPY, 100}, {C::EUR, C::JPY, 100}, {C::GBP, C::JPY, 100}, {C::HKD, C::JPY, 100},
    {C::HKD, C::TWD, 100}, {C::NOK, C::JPY, 100}, {C::PGK, C::USD, 100}, {C::SEK, C::JPY, 100},
    {C::TRY, C::TRY, 100}, {C::USD, C::HUF, 100}, {C::USD, C::INR, 100}, {C::USD, C::ISK, 100},
    {C::USD, C::JPY, 100}, {C::USD, C::KRW, 100}, {C::USD, C::KZT, 100}, {C::USD, C::NIN, 100},
    {C::USD, C::NKR, 100}, {C::USD, C::NTH, 100}, {C::USD, C::PGK, 100}, {C::USD, C::PKR, 100},
    {C::USD, C::THB, 100}, {C::ZAR, C::BGN, 100}, {C::XAU, C::XAU, 100}, {C::XAG, C::XAG, 100},

    {C::TRY, C::USD, 1000}, {C::USD, C::CZK, 1000}, {C::USD, C::VUV, 1000},

    {C::CZK, C::USD, 100000}, {C::USD, C::BHD, 100000}, {C::USD, C::JOD, 100000}, {C::USD, C::KWD, 100000},
    {C::USD, C::OMR, 100000},

    {C::BGN, C::ZAR, 1000000}, {C::CLP, C::AUD, 1000000}, {C::CLP, C::USD, 1000000}, {C::COP, C::ARS, 1000000},
    {C::COP, C::AUD, 1000000}, {C::HUF, C::USD, 1000000}, {C::IDR, C::AUD, 1000000}, {C::ISK, C::USD, 1000000},
    {C::JPY, C::AUD, 1000000}, {C::JPY, C::CHF, 1000000}, {C::JPY, C::CNH, 1000000}, {C::JPY, C::CNY, 1000000},
    {C::JPY, C::GBP, 1000000}, {C::JPY, C::HKD, 1000000}, {C::JPY, C::NOK, 1000000}, {C::JPY, C::SEK, 1000000},
    {C::JPY, C::USD, 1000000}, {C::KRW, C::USD, 1000000}, {C::KZT, C::AUD, 1000000}, {C::NKR, C::USD, 1000000},
    {C::NTH, C::USD, 1000000}, {C::NTW, C::USD, 1000000}, {C::THB, C::AUD, 1000000}, {C::THB, C::USD, 1000000},
    {C::TWD, C::AUD, 1000000}, {C::TWD, C::HKD, 1000000}, {C::TWD, C::USD, 1000000}};

// A forward 0.0012 above spot in a pair without its own row is 12 points.
constexpr double kDefaultPairFactor = 10000;

// Currencies whose money-market basis is 365 days; every other one (OTHER included) uses 360.
constexpr Currency::Code kBasis365[] = {
    C::AUD, C::CAD, C::CNH, C::CNY, C::EGP, C::FJD, C::GBP, C::HKD, C::ILS, C::INR, C::JOD, C::KHR, C::KRW,
    C::KWD, C::KZT, C::LKR, C::MYR, C::NCN, C::NIN, C::NKR, C::NMY, C::NTH, C::NTW, C::NZD, C::OMR, C::PGK,
    C::PKR, C::PLN, C::SBD, C::SGD, C::THB, C::TOP, C::TWD, C::UAH, C::WST, C::ZAR, C::XXB, C::XXT};

// The same list by code, so that the parity formulas of every forward read it in one step.
constexpr std::array<bool, Currency::OTHER + 1> kIsBasis365 = [] {
    // The braces start the table at false, which is what gives unlisted codes the 360 basis. There
    // is a slot for OTHER but none for NOTSET, so BasisListIndex has to reject that code before
    // indexing.
    std::array<bool, Currency::OTHER + 1> table{};
    for (Currency::Code c : kBasis365) table[static_cast<std::size_t>(c)] = true;
    return table;
}();

} // namespace

const IsoCurrency* findIsoCurrency(const std::string& text) {
    const std::string key = upperCased(text.substr(0, 3));
    // The comparisons below read three bytes of the key, so a shorter one has to leave here.
    if (key.size() < 3) return nullptr;
    const auto row = std::lower_bound(IsoCurrencyTable.begin(), IsoCurrencyTable.end(), key,
                                      [](const IsoCurrency& r, const std::string& k) {
                                          return std::memcmp(r.code, k.data(), 3) < 0;
                                      });
    // lower_bound gives the first row not below the key, which need not be equal to it: "ABC"
    // lands on AED and is refused here.
    if (row == IsoCurrencyTable.end() || std::memcmp(row->code, key.data(), 3) != 0) return nullptr;
    // Points into the constant table, so the row stays valid for the life of the program and the
    // caller must not free it.
    return &*row;
}

// A currency text names one currency with one set of conventions: blanks around it are dropped,
// a listed code is matched on the upper-cased text ("gbp" is GBP), and a longer text is read by
// its first three letters like an ISO code, which then resolves to the listed code when it is one
// ("usdx" and "GBPUSD" are USD and GBP with their own day basis and forward-points factors, equal
// to Currency("USD") and Currency("GBP")). Only ISO codes outside the list give OTHER, so a
// currency that prints as a listed code always carries that code's conventions.
std::int32_t stringToCurrencyCode(const std::string& text, bool& found) {
    found = true;
    const std::string trimmed = MUtilsText::trim(text);
    // The whole text is tried before its first three letters, which lets the gold aliases "AUX"
    // and "AUY" through although the ISO table has no such rows.
    const std::int32_t listed = listedCode(upperCased(trimmed));
    if (listed >= 0) return listed;
    // Matched in capitals only, and found stays true: Currency("NOTSET") yields the unset currency
    // without throwing.
    if (trimmed == "NOTSET") return Currency::NOTSET;
    // Reading by the first three letters needs an ISO row, so the listed codes without one, such
    // as NTH, are recognised only when they are the whole text.
    if (const IsoCurrency* row = findIsoCurrency(trimmed)) {
        const std::int32_t rowListed = listedCode(row->code);
        return rowListed >= 0 ? rowListed : Currency::OTHER;
    }
    found = false;
    return Currency::NOTSET;
}

// A null pointer is read as an empty text, which is not recognised and therefore throws.
Currency::Currency(const char* text) : Currency(std::string(text ? text : "")) {}

Currency::Currency(const std::string& text) {
    bool found = false;
    code = stringToCurrencyCode(text, found);
    if (!found) throw kNotRecognised;
    if (code == OTHER) {
        // Trimmed and cut the same way as in the lookup, so these are the letters that matched a
        // row: " madx" stores "MAD". A match guarantees three letters, which with the closing zero
        // fill isoText exactly.
        const std::string letters = upperCased(MUtilsText::trim(text).substr(0, 3));
        std::memcpy(isoText, letters.data(), letters.size());
        isoText[letters.size()] = '\0';
    }
}

std::string Currency::ToString() const {
    if (code >= 0 && code < OTHER) return kListedTexts[code];
    if (code == NOTSET) return "NOTSET";
    // isoText is a public field, so the length is bounded at three in case its closing zero has
    // been overwritten. An OTHER built from the code alone has no letters and prints as "XXX".
    if (code == OTHER && isoText[0] != '\0') return std::string(isoText, strnlen(isoText, 3));
    return "XXX";
}

std::int32_t Currency::BasisListIndex() const {
    // NOTSET is 82, one past the table's last index, so this check also guards the array access.
    if (code < 0 || code > OTHER) throw "Error: Ccy String does not exist in BasisList";
    return kIsBasis365[static_cast<std::size_t>(code)] ? 365 : 360;
}

bool operator==(const Currency& a, const Currency& b) {
    if (a.code != b.code) return false;
    // The letters count for OTHER alone; between listed codes whatever isoText holds is ignored.
    return a.code != Currency::OTHER || std::strncmp(a.isoText, b.isoText, 3) == 0;
}

bool operator!=(const Currency& a, const Currency& b) { return !(a == b); }

bool operator<(const Currency& a, const Currency& b) {
    if (a.code != b.code) return a.code < b.code;
    // Uses the same fields as operator==, so two currencies are equal exactly when neither sorts
    // before the other, as ordered containers require.
    return a.code == Currency::OTHER && std::strncmp(a.isoText, b.isoText, 3) < 0;
}

double forwardPointsFactor(const Currency& base, const Currency& term) {
    // Compares code numbers only. No row names OTHER, so a pair with an unlisted currency gets the
    // default factor.
    for (const PairFactor& pair : kPairFactors)
        if (pair.base == base.code && pair.term == term.code) return pair.factor;
    return kDefaultPairFactor;
}

double forwardPointsFactor(const std::string& base, const std::string& term) {
    return forwardPointsFactor(Currency(base), Currency(term));
}

bool quotesToTwoDecimals(const Currency& currency) {
    switch (currency.code) {
    case Currency::JPY:
    case Currency::NTH:
    case Currency::THB:
        return true;
    case Currency::OTHER: {
        // An OTHER without letters is looked up as "XXX", whose minor units are -1, so it does not
        // count as quoting to two decimals.
        const std::string letters =
            currency.isoText[0] != '\0' ? std::string(currency.isoText, strnlen(currency.isoText, 3)) : "XXX";
        const IsoCurrency* row = findIsoCurrency(letters);
        // Exactly 0 is required: UGX qualifies, while XPD, marked -1 because the standard gives no
        // minor units, does not.
        return row != nullptr && row->minorUnits == 0;
    }
    default:
        return false;
    }
}

std::int32_t pairQuoteDecimals(const Currency& base, const Currency& term) {
    // One such currency on either side is enough: USD/JPY and USD/UGX give 2, EUR/USD gives 4.
    return quotesToTwoDecimals(base) || quotesToTwoDecimals(term) ? 2 : 4;
}

} // namespace kez
