/*
 * Reads strikes written relative to the market, such as "5% OTM", "OTM5" or "25D", into a notation
 * and a number, and writes a strike as a percent distance from a reference level. Parsing
 * normalises the text once and then tries the at-the-money words, number before notation, notation
 * before number, and the D forms in that order; the first form that fits the whole text wins. Text
 * that fits none comes back as an empty notation with -1 rather than as an error, whereas the
 * formatting functions fail on input that is not finite.
 */
#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

namespace {

// The texts are read by hand rather than by regular expressions: the library's matcher recurses
// per character and a hostile text of many digits would exhaust the stack.
bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipBlanks(const std::string& s, std::size_t& i) {
    while (i < s.size() && isBlankChar(s[i])) ++i;
}

// Reads \d+(\.\d+)? from i; false when no digit stands there.
bool readMoneynessNumber(const std::string& s, std::size_t& i, std::string& number) {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
    // A dot counts only with a digit behind it: "5.OTM" reads as 5 and leaves ".OTM", which is no
    // notation, so the text is refused.
    if (i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
    }
    number = s.substr(start, i - start);
    return true;
}

bool isPercentNotation(const std::string& s) { return s == "OTM" || s == "ITM" || s == "OTMF" || s == "ITMF"; }

double readDouble(const std::string& number) { return number.empty() ? 0.0 : std::stod(number); }

std::string normalised(const std::string& text) {
    std::size_t first = 0, last = text.size();
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (first < last && trimmed(text[first])) ++first;
    while (last > first && trimmed(text[last - 1])) --last;
    std::string out = text.substr(first, last - first);
    // The cast to unsigned char matters because toupper is undefined for negative values, which
    // bytes outside ASCII can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

StrikeNotation ParseStrikeNotation(const std::string& text) {
    const std::string s = normalised(text);
    StrikeNotation result;
    if (s == "ATMF" || s == "ATMS" || s == "ATM" || s == "ATMD") {
        result.notation = s;
        result.number = 0.0;
        return result;
    }
    // number, blanks, optional %, blanks, notation
    {
        std::size_t i = 0;
        std::string number;
        if (readMoneynessNumber(s, i, number)) {
            skipBlanks(s, i);
            if (i < s.size() && s[i] == '%') ++i;
            skipBlanks(s, i);
            const std::string rest = s.substr(i);
            if (isPercentNotation(rest)) {
                result.notation = rest;
                result.number = readDouble(number);
                return result;
            }
        }
    }
    // notation, blanks, number, blanks, optional %
    for (const char* notation : {"OTMF", "ITMF", "OTM", "ITM"}) {
        const std::string n(notation);
        if (s.compare(0, n.size(), n) != 0) continue;
        std::size_t i = n.size();
        std::string number;
        skipBlanks(s, i);
        // A bare "OTMF" fails here under both OTMF and OTM, since neither name leaves a digit
        // behind it.
        if (!readMoneynessNumber(s, i, number)) continue;
        skipBlanks(s, i);
        if (i < s.size() && s[i] == '%') ++i;
        // Trailing characters refuse the match, so "OTM5X" is not read as 5.
        if (i != s.size()) continue;
        result.notation = n;
        result.number = readDouble(number);
        return result;
    }
    // one or two digits and D, or D and one or two digits
    const std::size_t len = s.size();
    // The length test limits the number to two whole digits: "25D" gives 25, while "125D" and
    // "2.5D" fall through.
    if ((len == 2 || len == 3) && s[len - 1] == 'D' && isDigit(s[0]) && (len == 2 || isDigit(s[1]))) {
        result.notation = "D";
        result.number = readDouble(s.substr(0, len - 1));
        return result;
    }
    if ((len == 2 || len == 3) && s[0] == 'D' && isDigit(s[1]) && (len == 2 || isDigit(s[2]))) {
        result.notation = "D";
        result.number = readDouble(s.substr(1));
        return result;
    }
    result.notation.clear();
    result.number = -1.0;
    return result;
}

std::string FormatMoneynessPercent(double distance, const std::string& suffix) {
    // Turns a fraction into percent with three decimals, halves rounded up: 0.123456 becomes
    // 12346.1, is cut to 12346 and gives 12.346.
    const double rounded = std::trunc(distance * 100000.0 + 0.5) / 1000.0;
    if (!std::isfinite(rounded))
        KEZ_FAIL("moneyness distance ", distance, " is not a finite number");
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // global locale is.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(3) << rounded << "%" << suffix;
    return out.str();
}

std::string DeltaStringFromStrike(double strike, int isPut, double reference) {
    // Written as a negated comparison so that a NaN reference is refused as well.
    if (!(reference > 0.0) || !std::isfinite(reference))
        KEZ_FAIL("reference level ", reference, " must be a positive finite number");
    if (!std::isfinite(strike)) KEZ_FAIL("strike ", strike, " is not a finite number");
    const double d = std::fabs((strike - reference) / reference);
    if (d <= 1e-5) return "ATM";
    // A put is out of the money below the reference and a call above it: strike 95 on 100 gives
    // "5.000%OTM" for a put and "5.000%ITM" for a call.
    const char* suffix = isPut ? (strike < reference ? "OTM" : "ITM") : (strike > reference ? "OTM" : "ITM");
    return FormatMoneynessPercent(d, suffix);
}

} // namespace kez
