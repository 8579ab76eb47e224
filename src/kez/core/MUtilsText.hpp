#pragma once

#include <string>
#include <vector>

namespace kez {

// Byte-string helpers shared by the vocabulary parsers. Case mapping follows the "C" locale,
// so results never depend on the process locale.
std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);
// Removes leading and trailing " " only; tabs and line ends stay.
std::string trimBlanks(const std::string& text);
// Maximal runs of non-delimiter characters, empty pieces dropped, pieces untrimmed.
std::vector<std::string> splitByAny(const std::string& text, const std::string& delimiters);

class MUtilsText {
public:
    static std::string toLower(const std::string& text);
    // Removes leading and trailing characters of " \t\r\n".
    static std::string trim(const std::string& text);
    static std::vector<std::string> splitAndTrim(const std::string& text, const std::string& delimiters);
    // Reads a list of currency or centre codes: "A/B|C,D;E", a six-letter pair "USDCNY", or one code.
    static std::vector<std::string> splitString(const std::string& text);
    static std::string removeChar(const std::string& text, char c);
    static std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement);
    // Normalises the list in place (trimmed, upper-cased), then throws the plain text
    // "Error: Duplicate strings exist in the vector." when two entries coincide.
    static void checkNoDuplicates(std::vector<std::string>& texts);
    static std::string joinValues(const std::vector<double>& values);
    static std::string formatFixed2(double value, char suffix);
    static bool isCurrencyPair(const std::string& text);
    static std::string baseCurrency(const std::string& text);
    static std::string quoteCurrency(const std::string& text);
};

} // namespace kez
