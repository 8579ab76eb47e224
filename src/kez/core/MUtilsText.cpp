/*
 * Text routines for splitting, normalising and printing codes, pairs and numbers. One private
 * strip does the trimming for both trimBlanks and trim, which differ only in the characters they
 * remove. The pair methods share pairText, which checks the shape and hands back the trimmed text,
 * so base and quote are cut from exactly the text that was checked. Only checkNoDuplicates
 * rewrites its caller's argument.
 */
#include "kez/core/MUtilsText.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/tokenizer.hpp>

#include <iomanip>
#include <locale>
#include <set>
#include <sstream>

namespace kez {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string strip(const std::string& text, const char* set) {
    const auto first = text.find_first_not_of(set);
    // Empty text, or text made up only of characters in set, ends here; past this line some
    // character is kept, so find_last_not_of must succeed. For "  ab " the positions are 2 and 3,
    // giving a length of 2.
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

bool allLetters(const std::string& text) {
    for (char c : text)
        if (!isAsciiLetter(c)) return false;
    return true;
}

// The pair text without its surrounding blanks when it is a pair, else nothing.
bool pairText(const std::string& text, std::string& trimmed) {
    trimmed = trimBlanks(text);
    if (trimmed.size() == 6) return allLetters(trimmed);
    if (trimmed.size() == 7) {
        // The first slash decides where the text is split: "EUR/USD" passes, while a second slash
        // or a digit fails the letter test.
        const auto slash = trimmed.find('/');
        if (slash == std::string::npos) return false;
        return allLetters(trimmed.substr(0, slash)) && allLetters(trimmed.substr(slash + 1));
    }
    return false;
}

} // namespace

// The classic locale maps A-Z and a-z and nothing else; written out, since asking the locale for
// every character cost more than the rest of a tenor's or a currency's parse.
std::string toLower(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string toUpper(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string trimBlanks(const std::string& text) { return strip(text, " "); }

std::vector<std::string> splitByAny(const std::string& text, const std::string& delimiters) {
    using Separator = boost::char_separator<char>;
    const Separator separator(delimiters.c_str());
    const boost::tokenizer<Separator> tokens(text, separator);
    return std::vector<std::string>(tokens.begin(), tokens.end());
}

std::string MUtilsText::toLower(const std::string& text) { return kez::toLower(text); }

std::string MUtilsText::trim(const std::string& text) { return strip(text, " \t\r\n"); }

std::vector<std::string> MUtilsText::splitAndTrim(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> result;
    std::string piece;
    auto flush = [&]() {
        std::string t = trim(piece);
        if (!t.empty()) result.push_back(std::move(t));
        piece.clear();
    };
    for (char c : text) {
        if (delimiters.find(c) != std::string::npos) flush();
        else piece += c;
    }
    // The last piece has no delimiter after it, so it needs its own flush. " A ,,B" gives "A" and
    // "B", since flush drops pieces that trim to nothing.
    flush();
    return result;
}

std::vector<std::string> MUtilsText::splitString(const std::string& text) {
    if (text.empty()) return {};
    static const std::string delimiters = "/|,;";
    // Delimiters take precedence over the six-character rule: "AB/CDE" is six characters long but
    // splits into "AB" and "CDE".
    if (text.find_first_of(delimiters) != std::string::npos) return splitAndTrim(text, delimiters);
    if (text.size() == 6) return {text.substr(0, 3), text.substr(3)};
    std::string t = trim(text);
    if (t.empty()) return {};
    return {t};
}

std::string MUtilsText::removeChar(const std::string& text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char x : text)
        if (x != c) result += x;
    return result;
}

std::string MUtilsText::replaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
    // An empty search text would match everywhere; leave the text as it is.
    if (search.empty()) return text;
    return boost::algorithm::replace_all_copy(text, search, replacement);
}

void MUtilsText::checkNoDuplicates(std::vector<std::string>& texts) {
    // Normalising first makes " usd" and "USD" coincide, and the caller's list stays normalised
    // even when the check throws.
    for (auto& t : texts) t = toUpper(trim(t));
    const std::set<std::string> distinct(texts.begin(), texts.end());
    if (distinct.size() < texts.size()) throw "Error: Duplicate strings exist in the vector.";
}

std::string MUtilsText::joinValues(const std::vector<double>& values) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out << ',';
        // The default stream precision keeps six significant digits, so 1234567 comes out as
        // "1.23457e+06".
        out << values[i];
    }
    return out.str();
}

std::string MUtilsText::formatFixed2(double value, char suffix) {
    std::ostringstream out;
    // Fixes the decimal point and prevents digit grouping, whatever the global locale: 1234.5 with
    // 'M' gives "1234.50M".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value << suffix;
    return out.str();
}

bool MUtilsText::isCurrencyPair(const std::string& text) {
    std::string t;
    return pairText(text, t);
}

std::string MUtilsText::baseCurrency(const std::string& text) {
    std::string t;
    if (!pairText(text, t)) return std::string();
    const auto slash = t.find('/');
    // Case is kept: " eur/usd " gives "eur", and "EURUSD", having no slash, is cut after three
    // letters.
    return slash != std::string::npos ? t.substr(0, slash) : t.substr(0, 3);
}

std::string MUtilsText::quoteCurrency(const std::string& text) {
    std::string t;
    if (!pairText(text, t)) return std::string();
    const auto slash = t.find('/');
    return slash != std::string::npos ? t.substr(slash + 1) : t.substr(3);
}

} // namespace kez
