#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kez {

// A row of the ISO 4217 table: alphabetic code (three letters and a closing zero), numeric code,
// and minor units (-1 where the standard gives none).
struct IsoCurrency {
    char code[4];
    std::int32_t numeric;
    std::int32_t minorUnits;
};

// Sorted by alphabetic code in byte order, for binary search. Besides the current ISO codes it
// keeps the offshore "CNH" and the withdrawn codes still found in stored data.
extern const std::array<IsoCurrency, 184> IsoCurrencyTable;

// The row whose code equals the first three characters of the text, upper-cased; nullptr when
// there is none (an empty or shorter text finds nothing).
const IsoCurrency* findIsoCurrency(const std::string& text);

// A currency: a code number from the library's fixed list, or OTHER with the three-letter code
// of any other ISO currency kept in isoText. A plain value, copied freely.
class Currency {
public:
    // The numbers are compared and switched on throughout the library and stored in files.
    enum Code : std::int32_t {
        AED, ARS, AUD, BGN, BHD, BRL, CAD, CHF, CLP, CNH, CNY, COP, CZK, DKK, EGP, EUR, FJD,
        GBP, HKD, HRK, HUF, IDR, ILS, INR, ISK, JOD, JPY, KES, KHR, KRW, KWD, KZT, LBP, LKR,
        LTL, LVL, MUR, MXN, MYR, NCN, NIR, NIN, NKR, NMY, NOK, NPH, NTH, NTW, NVN, NZD, OMR,
        PEN, PGK, PHP, PKR, PLN, QAR, RON, RUB, SAR, SBD, SEK, SGD, THB, TND, TOP, TRY, TWD,
        UAH, USD, VEF, VND, VUV, WST, XOF, XPF, ZAR, XXB, XXT, XAU, XAG,
        OTHER = 81,
        NOTSET = 82
    };

    // The unset currency.
    Currency() = default;
    explicit Currency(Code listed) : code(listed) {}
    // Recognises a text as stringToCurrencyCode does; throws the bare text
    // "Error: Ccy String does not exist" otherwise.
    explicit Currency(const char* text);
    explicit Currency(const std::string& text);

    // Three letters; "NOTSET" for the unset currency and "XXX" for a code outside the list.
    std::string ToString() const;

    // Money-market day basis, 360 or 365. The unset currency (or a code outside the list) throws
    // the bare text "Error: Ccy String does not exist in BasisList".
    std::int32_t BasisListIndex() const;
    static std::int32_t DayBasis(const Currency& currency) { return currency.BasisListIndex(); }

    std::int32_t code = NOTSET;
    // For OTHER only: the upper-cased three letters and a zero; otherwise the first byte is zero.
    char isoText[4] = {0, 0, 0, 0};
};

// Same code, and for OTHER the same three letters.
bool operator==(const Currency& a, const Currency& b);
bool operator!=(const Currency& a, const Currency& b);
// By code, then by the letters of OTHER; lets currencies key ordered containers.
bool operator<(const Currency& a, const Currency& b);

// Code number of a currency text. Blanks around the text are dropped and letter case does not
// matter for the listed codes: "gbp" and "GBP " are GBP with GBP's conventions. A longer text is
// read by its first three letters: "usdx" is USD, "madx" is OTHER with the letters "MAD". Only an
// ISO code outside the list gives OTHER. "found" is false only when the text is not recognised,
// in which case the result is NOTSET.
std::int32_t stringToCurrencyCode(const std::string& text, bool& found);

// Forward points are (forward - spot) times this factor; 10000 unless the ordered pair
// (base, term) is one with its own convention.
double forwardPointsFactor(const Currency& base, const Currency& term);
// Throws like Currency(text) on a text that is not recognised.
double forwardPointsFactor(const std::string& base, const std::string& term);

// Whether pairs with this currency quote to two decimals (currencies without minor units).
bool quotesToTwoDecimals(const Currency& currency);
// Default number of decimals of a pair's quotes: 2 or 4.
std::int32_t pairQuoteDecimals(const Currency& base, const Currency& term);

} // namespace kez
