/*
 * Checks kez::splitTokens against a hand-written token list and then against a regular expression
 * that serves as the reference on 10000 random texts. regexTokens upper-cases its matches so that
 * both results compare directly, and characters outside the pattern simply drop out.
 */
#include "kez/script/ScriptParser.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// The token pattern of the language, read with the standard regular expressions: the oracle the
// hand-written scanner must agree with.
std::vector<std::string> regexTokens(const std::string& text) {
    // Alternatives are tried from left to right, so ">=" has to stand before [<>=], or it would
    // come out as two tokens.
    static const std::regex pattern(R"([\w.]+|[/-]|,|;|:|[\(\)\+\*\^]|!=|>=|<=|[<>=])");
    std::vector<std::string> tokens;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        std::string token = it->str();
        for (char& c : token)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        tokens.push_back(token);
    }
    return tokens;
}

TEST(ScriptTokenizer, SplitsOperatorsWordsAndComparators) {
    EXPECT_EQ(kez::splitTokens("if x1.5_b>=2&!3 != y<=-(z)^2;0.5:1,a<>b==c"),
              (std::vector<std::string>{"IF", "X1.5_B", ">=", "2", "3", "!=", "Y", "<=", "-", "(", "Z",
                                        ")", "^", "2", ";", "0.5", ":", "1", ",", "A", "<", ">", "B",
                                        "=", "=", "C"}));
    // The count 6 takes in the literal's closing NUL; without a count the leading NUL would give
    // an empty string.
    EXPECT_TRUE(kez::splitTokens(std::string("\0\x80\xff !", 6)).empty());
}

TEST(ScriptTokenizer, AgreesWithTheRegularExpressionOnRandomTexts) {
    const std::string alphabet = std::string("aZ09_.+-*/^(),;:!<>=&# \t\n") + "\xc3\xa9" + std::string(1, '\0');
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 2047);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 10000; ++i) {
        // Every tenth text runs up to 2047 characters, the others up to 63.
        std::string text(length(rng) % (i % 10 == 0 ? 2048 : 64), ' ');
        for (char& c : text)
            c = alphabet[pick(rng)];
        ASSERT_EQ(kez::splitTokens(text), regexTokens(text)) << text;
    }
}

} // namespace
