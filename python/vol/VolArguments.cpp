#include "vol/VolArguments.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"

namespace kez {
namespace volargs {

namespace {

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    return p;
}

// Walks "[item, item, ...]" calling read(p) for each item, which returns the end of the item or
// null to give up. False when the text is not of that plain form.
template <class Read>
bool walkArray(const char* text, Read&& read) {
    const char* p = skipBlanks(text);
    if (*p != '[') return false;
    p = skipBlanks(p + 1);
    if (*p == ']') return *skipBlanks(p + 1) == '\0';
    while (true) {
        p = read(p);
        if (p == nullptr) return false;
        p = skipBlanks(p);
        if (*p == ',') {
            p = skipBlanks(p + 1);
            continue;
        }
        if (*p != ']') return false;
        return *skipBlanks(p + 1) == '\0';
    }
}

bool volArgumentsIsDigit(char c) { return c >= '0' && c <= '9'; }

bool plainNumbers(const char* text, std::vector<double>& out) {
    return walkArray(text, [&out](const char* p) -> const char* {
        // JSON numbers only: no "inf", "nan", leading "+" or "." for the slow reader to judge.
        if (!(volArgumentsIsDigit(*p) || (*p == '-' && volArgumentsIsDigit(p[1])))) return nullptr;
        const char* end = p;
        while (volArgumentsIsDigit(*end) || *end == '.' || *end == '-' || *end == '+' || *end == 'e' || *end == 'E')
            ++end;
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return nullptr;
        out.push_back(value);
        return end;
    });
}

bool plainCodes(const char* text, std::vector<int>& out) {
    return walkArray(text, [&out](const char* p) -> const char* {
        if ((*p != '0' && *p != '1') || volArgumentsIsDigit(p[1]) || p[1] == '.' || p[1] == 'e' || p[1] == 'E')
            return nullptr;
        out.push_back(*p - '0');
        return p + 1;
    });
}

int digits(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (!volArgumentsIsDigit(p[i])) return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

bool plainDates(const char* text, std::vector<Date>& out) {
    return walkArray(text, [&out](const char* p) -> const char* {
        // "YYYY-MM-DD" or "YYYY/MM/DD" of a valid day in the dates' range.
        // Each byte is looked at only once those before it are known not to end the text.
        if (*p != '"') return nullptr;
        const int year = digits(p + 1, 4);
        const char sep = year < 0 ? '\0' : p[5];
        if (sep != '-' && sep != '/') return nullptr;
        const int month = digits(p + 6, 2);
        if (month < 0 || p[8] != sep) return nullptr;
        const int day = digits(p + 9, 2);
        if (day < 0 || p[11] != '"') return nullptr;
        if (year < 1901 || year > 2199 || month < 1 || month > 12 || day < 1 ||
            day > Date::monthLength(month, Date::isLeapYear(year)))
            return nullptr;
        out.emplace_back(day, month, year);
        return p + 12;
    });
}

} // namespace

std::vector<double> numbers(const char* text, const char* cls, const char* name) {
    fxvolargs::need(text, cls, name);
    std::vector<double> out;
    if (plainNumbers(text, out)) return out;
    return StaticParse::char2VecDouble(text);
}

std::vector<int> callPut(const char* text, const char* cls, const char* name) {
    fxvolargs::need(text, cls, name);
    std::vector<int> out;
    if (plainCodes(text, out)) return out;
    return StaticParse::char2VecCallPutType(text);
}

std::vector<Date> dates(const char* text, const char* cls, const char* name) {
    fxvolargs::need(text, cls, name);
    std::vector<Date> out;
    if (plainDates(text, out)) return out;
    return StaticParse::char2VecDate(text);
}

} // namespace volargs
} // namespace kez
