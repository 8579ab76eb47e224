#include "kez/structured/ScriptTextPreparation.hpp"

#include "kez/script/ScriptParser.hpp"
#include "kez/structured/DefinitionText.hpp"
#include "kez/structured/ProductTradeData.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace kez {

namespace {
namespace script_text_preparation {

bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isScriptDigit(char c) { return c >= '0' && c <= '9'; }
// The white space of ECMAScript's \s within ASCII.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces the needle where the character before it is no identifier character (nor "@" when
// noAtBefore) and, when checkAfter, the character after it is none either.
void replaceStandalone(std::string& text, const std::string& needle, const std::string& replacement,
                       bool noAtBefore, bool checkAfter) {
    if (needle.empty()) return;
    std::size_t at = text.find(needle);
    while (at != std::string::npos) {
        const bool beforeOk = at == 0 || (!isIdentifierCharacter(text[at - 1]) && !(noAtBefore && text[at - 1] == '@'));
        const std::size_t end = at + needle.size();
        const bool afterOk = !checkAfter || end >= text.size() || !isIdentifierCharacter(text[end]);
        if (beforeOk && afterOk) {
            text.replace(at, needle.size(), replacement);
            at = text.find(needle, at + replacement.size());
        } else {
            at = text.find(needle, at + 1);
        }
    }
}

// "name \s* = \s* digits", non-overlapping from the left, as the definitions of a script.
std::map<std::string, std::string> scanDefinitions(const std::string& text) {
    std::map<std::string, std::string> definitions;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isIdentifierStart(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && isIdentifierCharacter(text[j])) ++j;
        std::size_t k = j;
        while (k < n && isSpace(text[k])) ++k;
        if (k < n && text[k] == '=') {
            ++k;
            while (k < n && isSpace(text[k])) ++k;
            const std::size_t digits = k;
            while (k < n && isScriptDigit(text[k])) ++k;
            if (k > digits) {
                definitions[text.substr(i, j - i)] = text.substr(digits, k - digits);
                i = k;
                continue;
            }
        }
        // A start inside the same identifier would end at the same place and fail the same way.
        i = j;
    }
    return definitions;
}

struct CallMatch {
    std::size_t begin = 0, end = 0;
    std::string first, second;
};

bool isFirstArgumentStop(char c) { return c == ',' || c == ')'; }
bool isSecondArgumentStop(char c) { return c == ')'; }
bool isNotSpace(char c) { return !isSpace(c); }

// The first position at or after a given one whose character passes the test (the text's size
// when none does). A query that lies between the last query and its answer has the same answer,
// so a run of queries that moves forward reads each character once: unclosed calls inside one
// another then cost a pass over the text, not a pass per call.
class ForwardFinder {
public:
    ForwardFinder(const std::string& text, bool (*test)(char)) : m_text(text), m_test(test) {}
    std::size_t next(std::size_t from) {
        if (m_known && from >= m_from && from <= m_answer) return m_answer;
        std::size_t i = from;
        while (i < m_text.size() && !m_test(m_text[i])) ++i;
        m_known = true;
        m_from = from;
        m_answer = i;
        return i;
    }

private:
    const std::string& m_text;
    bool (*m_test)(char);
    bool m_known = false;
    std::size_t m_from = 0, m_answer = 0;
};

// The finders of one pass over a text: the first and the second argument each have their own,
// since each kind of query moves forward through the pass.
struct CallFinders {
    explicit CallFinders(const std::string& text)
        : firstBlanks(text, isNotSpace), firstStop(text, isFirstArgumentStop), secondBlanks(text, isNotSpace),
          secondStop(text, isSecondArgumentStop) {}
    ForwardFinder firstBlanks, firstStop, secondBlanks, secondStop;
};

// "name \s* ( \s* [^,)]+ \s* , \s* [^)]+ \s* )" with the name in any letter case, at position at.
bool matchCallAt(const std::string& text, std::size_t at, const std::string& lowerName, CallFinders& finders,
                 CallMatch& match) {
    const std::size_t n = text.size();
    if (n - at < lowerName.size()) return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i)
        if (lowerChar(text[at + i]) != lowerName[i]) return false;
    std::size_t i = at + lowerName.size();
    while (i < n && isSpace(text[i])) ++i;
    if (i >= n || text[i] != '(') return false;
    ++i;
    // One argument: blanks skipped in front, then everything up to the stop characters; when only
    // blanks stand there, the last of them is the argument (as the pattern's backtracking gives).
    // The argument's bounds are kept; its text is copied only once the whole call matches.
    const auto argument = [&](std::size_t& pos, ForwardFinder& blanks, ForwardFinder& stop, std::size_t& from) {
        const std::size_t blanksFrom = pos;
        pos = blanks.next(pos);
        from = pos;
        pos = stop.next(pos);
        if (pos == from) {
            if (from == blanksFrom) return false;
            from -= 1;
        }
        return pos < n;
    };
    std::size_t firstFrom = 0, secondFrom = 0;
    if (!argument(i, finders.firstBlanks, finders.firstStop, firstFrom) || text[i] != ',') return false;
    const std::size_t firstEnd = i;
    ++i;
    if (!argument(i, finders.secondBlanks, finders.secondStop, secondFrom)) return false;
    match.first = text.substr(firstFrom, firstEnd - firstFrom);
    match.second = text.substr(secondFrom, i - secondFrom);
    match.begin = at;
    match.end = i + 1;
    return true;
}

std::string trimArgument(const std::string& text) {
    const auto strip = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    std::size_t first = 0, last = text.size();
    while (first < last && strip(text[first])) ++first;
    while (last > first && strip(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Rewrites every call of one counting function; matches are found in the text as it stood.
template <class Count>
std::string replaceCounts(const std::string& text, const std::string& displayName, const ProductTradeData& trade,
                          const std::map<std::string, std::string>& definitions, Count count) {
    const std::string lowerName = [&] {
        std::string s = displayName;
        for (char& c : s) c = lowerChar(c);
        return s;
    }();
    const auto resolve = [&](const std::string& argument) {
        Date date = trade.resolveDateToken(argument);
        if (date.IsNull()) {
            const auto it = definitions.find(argument);
            if (it != definitions.end() && !it->second.empty()) date = trade.resolveDateToken(it->second);
        }
        return date;
    };
    std::string out;
    std::size_t copied = 0, replaced = 0;
    CallFinders finders(text);
    CallMatch match;
    for (std::size_t at = 0; at < text.size();) {
        if (lowerChar(text[at]) != lowerName[0] || !matchCallAt(text, at, lowerName, finders, match)) {
            ++at;
            continue;
        }
        if (++replaced > 1000)
            throw std::runtime_error("Too many " + displayName + " expressions in one event");
        const std::string a1 = trimArgument(match.first), a2 = trimArgument(match.second);
        const Date d1 = resolve(a1), d2 = resolve(a2);
        if (d1.IsNull() || d2.IsNull())
            throw std::runtime_error("Cannot parse " + displayName + " arguments: date1=" + a1 +
                                     (d1.IsNull() ? " (invalid)" : "") + ", date2=" + a2 +
                                     (d2.IsNull() ? " (invalid)" : ""));
        out.append(text, copied, match.begin - copied);
        out += std::to_string(count(d1, d2));
        copied = at = match.end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

} // namespace script_text_preparation
} // namespace

void replaceAllInPlace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string replacedCopy(std::string text, const std::string& from, const std::string& to) {
    replaceAllInPlace(text, from, to);
    return text;
}

std::string scriptNumberText(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
    return std::string(buffer, result.ptr);
}

const std::string& checkedScriptText(const std::string& name, const std::string& value) {
    using namespace script_text_preparation;
    bool ok = false;
    if (!value.empty() && isIdentifierStart(value[0])) {
        // A name is one the parser reads as a variable; the field-name rule's reserved words (a
        // letters-and-digits name that isValidFieldName refuses) and the texts of non-finite
        // numbers are refused with it.
        std::string lower;
        bool alphanumeric = true;
        for (const char c : value) {
            lower += lowerChar(c);
            alphanumeric = alphanumeric && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        }
        ok = isScriptVariableName(value) && !(alphanumeric && !isValidFieldName(value)) && lower != "nan" &&
             lower != "inf" && lower != "infinity";
    } else if (!value.empty()) {
        double number = 0.0;
        const char* first = value.data() + ((value[0] == '-' || value[0] == '+') ? 1 : 0);
        const char* last = value.data() + value.size();
        const auto result = std::from_chars(first, last, number, std::chars_format::fixed | std::chars_format::scientific);
        const bool startsAsNumber = first != last && (isScriptDigit(*first) || *first == '.');
        ok = startsAsNumber && result.ec == std::errc() && result.ptr == last && std::isfinite(number);
    }
    if (!ok) throw std::runtime_error("Text field '" + name + "' cannot be written into a payoff script");
    return value;
}

std::string substituteFieldPlaceholders(const std::string& script, const ProductTradeData& trade) {
    std::string text = script;
    if (text.find('@') == std::string::npos) return text;
    const std::string notional = scriptNumberText(trade.notional);
    replaceAllInPlace(text, "@Notional", notional);
    replaceAllInPlace(text, "@notional", notional);
    for (const auto& [name, value] : trade.barriers.table("LowerBarrier", "Barrier", "UpperBarrier", false))
        replaceAllInPlace(text, "@" + name, scriptNumberText(value));
    for (const auto& [name, value] : trade.strikes.table("LowerStrike", "Strike", "UpperStrike", false))
        replaceAllInPlace(text, "@" + name, scriptNumberText(value));
    for (const auto& [name, value] : trade.yields.table("LowYield", "Yield", "HighYield", true))
        replaceAllInPlace(text, "@" + name, scriptNumberText(value));
    if (!std::isnan(trade.participationRate)) {
        const std::string rate = scriptNumberText(trade.participationRate);
        replaceAllInPlace(text, "@ParticipationRate", rate);
        replaceAllInPlace(text, "@ParticipateRate", rate);
        replaceAllInPlace(text, "@participationRate", rate);
    }
    for (const auto& [name, value] : trade.texts) {
        const std::string placeholder = "@" + name;
        if (text.find(placeholder) == std::string::npos) continue;
        replaceAllInPlace(text, placeholder, checkedScriptText(name, value));
    }
    return text;
}

std::string preprocessDateExpressions(const std::string& script, const Date& eventDate,
                                      const ProductTradeData& trade) {
    using namespace script_text_preparation;
    std::string text = script;
    if (!eventDate.IsNull()) {
        const std::string today = std::to_string(eventDate.SerialNumber());
        replaceStandalone(text, "currentDate()", today, false, false);
        replaceStandalone(text, "CurrentDate()", today, false, false);
    }
    const std::pair<const char*, const Date*> named[] = {
        {"ReferenceDate", &trade.referenceDate}, {"referenceDate", &trade.referenceDate},
        {"StartDate", &trade.startDate},         {"startDate", &trade.startDate},
        {"EndDate", &trade.endDate},             {"endDate", &trade.endDate},
        {"ExpiryDate", &trade.expiryDate},       {"expiryDate", &trade.expiryDate},
        {"PremiumDate", &trade.premiumDate},     {"premiumDate", &trade.premiumDate}};
    for (const auto& [name, date] : named) {
        if (date->IsNull()) continue;
        const std::string serial = std::to_string(date->SerialNumber());
        replaceStandalone(text, std::string("@") + name, serial, false, true);
        replaceStandalone(text, name, serial, true, true);
    }
    // A trade's own date names are replaced in their "@name" form only: bare, a lower-cased name
    // such as "strike" would rewrite the script's own variables.
    for (const auto& [name, date] : trade.dates)
        if (!date.IsNull() && !name.empty())
            replaceStandalone(text, "@" + name, std::to_string(date.SerialNumber()), false, true);
    const auto definitions = scanDefinitions(text);
    text = replaceCounts(text, "monthsBetween", trade, definitions, [](const Date& a, const Date& b) {
        return 12 * (b.Year() - a.Year()) + (b.Month() - a.Month());
    });
    text = replaceCounts(text, "daysBetween", trade, definitions,
                         [](const Date& a, const Date& b) { return b.SerialNumber() - a.SerialNumber(); });
    // Elapsed time runs from the start date, or from the reference date when the trade has none.
    std::string elapsed = "0.0";
    if (!trade.referenceDate.IsNull() && !eventDate.IsNull()) {
        const Date from = trade.startDate.IsNull() ? trade.referenceDate : trade.startDate;
        elapsed = scriptNumberText(trade.dayCounter.YearFraction(from, eventDate));
    }
    replaceStandalone(text, "t()", elapsed, false, false);
    replaceStandalone(text, "T()", elapsed, false, false);
    return text;
}

} // namespace kez
