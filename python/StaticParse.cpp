/*
 * Converts between C texts holding JSON and C++ vectors, matrices and maps, in both directions.
 * Most readers start in one of two ways: strictArray raises an error quoting the input when it is
 * not a JSON array, while parseLenient gives null for unreadable text and its callers then return
 * false. The append helpers walk cJSON's sibling lists and convert child by child. Writing goes
 * through writeList and writeObject on a stream, except for vectors of doubles, which are
 * formatted straight into a string.
 */
#include "StaticParse.hpp"

#include <charconv>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "GlobHandler.hpp"
#include "StaticParseDetail.hpp"
#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {
namespace StaticParse {
namespace detail {

// These codes appear in error messages and are what kindName switches on, so the two functions
// must change together.
int kindCode(const cJSON* item) noexcept {
    // The low byte holds the kind; cJSON keeps flags about ownership in the bits above it, which
    // would otherwise make a known kind miss its case.
    switch (item->type & 0xFF) {
    case cJSON_False: return 0;
    case cJSON_True: return 1;
    case cJSON_NULL: return 2;
    case cJSON_Number: return 3;
    case cJSON_String: return 4;
    case cJSON_Array: return 5;
    case cJSON_Object: return 6;
    default: return -1;
    }
}

// The 0.0 for other kinds is not reached through appendChildNumbers, which refuses them before it
// converts.
double numberValue(const cJSON* item) noexcept { return cJSON_IsNumber(item) ? item->valuedouble : 0.0; }

// A JSON true counts as 1; false, null, texts and nested values count as 0. Numbers lose their
// fraction towards zero, so 2.7 gives 2 and -2.7 gives -2.
int intValue(const cJSON* item) noexcept {
    if (cJSON_IsTrue(item)) return 1;
    if (!cJSON_IsNumber(item)) return 0;
    const double v = item->valuedouble;
    // Converting NaN or a value outside the range of int is undefined behaviour, so NaN becomes 0
    // and large values stop at the limits: 1e300 gives the largest int.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

JsonPtr parseLenient(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    const char* end = nullptr;
    // The last argument lets text follow the value, so "[1,2] x" reads as [1,2]. The result may
    // also be a number, a text or an object, and callers that need one kind must test for it.
    return JsonPtr(cJSON_ParseWithOpts(text, &end, 0));
}

JsonPtr strictArray(const char* text, const char* name) {
    // Takes ownership of the raw tree. The result is null for a null or empty text, which the
    // append helpers treat as no items; any other text that is not an array raises an error.
    return JsonPtr(validateAndParseJsonArray(text, name));
}

void writeJsonChar(std::ostream& out, char c) {
    switch (c) {
    case '"': out << "\\\""; return;
    case '\\': out << "\\\\"; return;
    case '\b': out << "\\b"; return;
    case '\f': out << "\\f"; return;
    case '\n': out << "\\n"; return;
    case '\r': out << "\\r"; return;
    case '\t': out << "\\t"; return;
    default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
        out << escaped;
    } else {
        out << c;
    }
}

// Runs of characters that need no escape go out in one write: a character at a time through the
// stream's sentry cost most of a long date or text list.
void writeJsonString(std::ostream& out, const std::string& text) {
    out << '"';
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && *p != '"' && *p != '\\') continue;
        // Flushes the plain characters gathered so far, then the escaped one, and starts a new run
        // behind it. For a"b this writes a, then the escaped quote, and leaves b to the write
        // after the loop.
        out.write(run, p - run);
        writeJsonChar(out, *p);
        run = p + 1;
    }
    out.write(run, end - run);
    out << '"';
}

} // namespace detail

using namespace detail;

namespace {

const char* const kExpectedFormat =
    "Expected JSON array format (e.g., [\"2025/01/15\",\"2025/02/15\"] or [1.0,2.0,3.0]), but got: \"";

std::string functionName(const char* name) { return std::string("StaticParse::") + name; }

// Streams that write numbers do so in the "C" locale whatever the process's global locale is.
std::ostringstream numberStream() {
    std::ostringstream out;
    // A grouping locale would write 1000 as 1,000, which reads back as two array items, and a
    // decimal comma would split a fraction the same way.
    out.imbue(std::locale::classic());
    return out;
}

// Notation comes from the stream: the matrix and cube writers set six fixed decimals, so 1.5 goes
// out as 1.500000, while the map writers keep the default notation and give 1.5. Infinity and NaN
// have no JSON form.
void writeNumber(std::ostream& out, double value) {
    if (std::isfinite(value)) out << value;
    else out << "null";
}

// A JSON array of the items, each written by `writeItem`.
template <typename Items, typename WriteItem>
void writeList(std::ostream& out, const Items& items, WriteItem writeItem) {
    out << '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) out << ',';
        first = false;
        writeItem(item);
    }
    out << ']';
}

// A JSON object of the map's entries, the key written as a JSON string of `keyText(key)`.
template <typename Map, typename KeyText, typename WriteValue>
void writeObject(std::ostream& out, const Map& map, KeyText keyText, WriteValue writeValue) {
    out << '{';
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out << ',';
        first = false;
        writeJsonString(out, keyText(key));
        out << ':';
        writeValue(value);
    }
    out << '}';
}

// One row of numbers in the stream's current notation; non-finite values are no JSON numbers and become null.
void writeRow(std::ostream& out, const std::vector<double>& row) {
    writeList(out, row, [&out](double value) { writeNumber(out, value); });
}

// Returns a reference to its argument, so the result must be used within the same full expression.
// appendChildTexts passes a temporary, and push_back copies the text before that temporary goes.
const std::string& asIs(const std::string& text) { return text; }
std::string isoText(const Date& date) { return date.ToISOString(); }

// The readers that take each child's text refuse other kinds rather than read them as the
// null date or an empty tenor, which would give a plausible but wrong list. `what`, when given,
// names the expected content in the message.
const char* childText(const cJSON* item, const char* name, int index, const char* what) {
    if (!cJSON_IsString(item) || item->valuestring == nullptr) {
        const std::string expected = what ? std::string(" (") + what + ")" : std::string();
        KEZ_FAIL_IN(functionName(name), name, ": Array item at index ", index, " must be a string", expected,
                    ", but got type: ", kindCode(item), " for parameter '", name, "'");
    }
    return item->valuestring;
}

// Appends `read(child)` for every child of `parent`; nothing for a null parent.
template <typename T, typename Read>
void appendChildren(std::vector<T>& out, const cJSON* parent, Read read) {
    // Array items and object members are linked in the same way, so a lenient reader that is given
    // an object takes the values of its members. A number or text at the root has no children and
    // adds nothing.
    for (const cJSON* item = parent ? parent->child : nullptr; item != nullptr; item = item->next)
        out.push_back(read(item));
}

// The same for readers whose children must be texts, read by `make(text)`.
template <typename T, typename Make>
void appendChildTexts(std::vector<T>& out, const cJSON* parent, const char* name, const char* what, Make make) {
    // The index counts from zero and serves only the error message. Items are appended as they are
    // read, so those before a refused one stay in `out` when the error is raised.
    int index = 0;
    for (const cJSON* item = parent ? parent->child : nullptr; item != nullptr; item = item->next, ++index)
        out.push_back(make(std::string(childText(item, name, index, what))));
}

// The same for the strict number readers: a text, flag, null or nested value is refused rather
// than read as 0 ("1.5" would otherwise silently become a zero rate).
template <typename T, typename Convert>
void appendChildNumbers(std::vector<T>& out, const cJSON* parent, const char* name, Convert convert) {
    int index = 0;
    for (const cJSON* item = parent ? parent->child : nullptr; item != nullptr; item = item->next, ++index) {
        if (!cJSON_IsNumber(item))
            KEZ_FAIL_IN(functionName(name), name, ": Array item at index ", index, " must be a number",
                        ", but got type: ", kindCode(item), " for parameter '", name, "'");
        out.push_back(convert(item));
    }
}

Date staticParseDateOf(const std::string& text) { return Date(text); }

bool appendDates(std::vector<Date>& out, const char* text, const char* name) {
    // The temporary that owns the tree lives to the end of the full expression, so the raw pointer
    // stays valid for the whole call. Taking get() in a statement of its own would leave it
    // dangling.
    appendChildTexts(out, strictArray(text, name).get(), name, "date", staticParseDateOf);
    return true;
}

// The map readers take one object, or an array whose elements `takeElement` reads; anything
// else is no map.
template <typename TakeObject, typename TakeElement>
bool readObjectOrArray(const char* text, TakeObject takeObject, TakeElement takeElement) {
    // Returns false for unreadable text and for a root that is neither an object nor an array.
    // True only says that the root had a usable shape: members or elements that the callbacks skip
    // are not reported.
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    if (cJSON_IsObject(root.get())) {
        takeObject(root.get());
        return true;
    }
    if (!cJSON_IsArray(root.get())) return false;
    for (const cJSON* element = root->child; element != nullptr; element = element->next) takeElement(element);
    return true;
}

bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string quoted(const char* text) {
    if (text == nullptr) return std::string();
    const std::size_t length = std::strlen(text);
    if (length <= kQuotedBytes) return std::string(text, length);
    // text[cut] is the first byte left out. When it is the second byte of a two-byte character,
    // the loop steps back once to the lead byte, and the whole character is dropped.
    std::size_t cut = kQuotedBytes;
    // Back up over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text, cut) + "...";
}

// The caller owns the returned tree and must free it, as strictArray does by wrapping it. Null
// means that the text was null or empty, which is not an error here.
cJSON* validateAndParseJsonArray(const char* text, const char* parameterName) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    const std::string name = parameterName ? parameterName : "";
    const char* end = nullptr;
    JsonPtr root(cJSON_ParseWithOpts(text, &end, 0));
    if (!root) {
        // When a parse fails, cJSON leaves `end` at the place where it stopped, and the message
        // quotes the text from there on. Without such a position the message suggests a
        // comma-separated list instead.
        if (end == nullptr)
            KEZ_FAIL_IN(functionName("validateAndParseJsonArray"), "Invalid JSON format for parameter '", name,
                        "'. ", kExpectedFormat, quoted(text),
                        "\". JSON parse failed (possibly comma-separated string instead of JSON array).");
        KEZ_FAIL_IN(functionName("validateAndParseJsonArray"), "Invalid JSON format for parameter '", name, "'. ",
                    kExpectedFormat, quoted(text), "\". JSON parse error at: ", quoted(end));
    }
    // Catches lists without brackets too: "1.0,2.0" parses as the number 1.0 with the rest
    // ignored, and is refused here as "other".
    if (!cJSON_IsArray(root.get())) {
        const char* kind = cJSON_IsObject(root.get()) ? "object" : "other";
        root.reset();
        KEZ_FAIL_IN(functionName("validateAndParseJsonArray"), "Parameter '", name,
                    "' must be a JSON array, but got JSON type: ", kind, ". Input: \"", quoted(text), "\"");
    }
    // Gives up ownership only after the last check, so on each error path above the tree is freed
    // by its holder.
    return root.release();
}

// Reads option types as 0 for a call and 1 for a put, from texts or numbers. A null or empty input
// gives an empty vector; an unknown code raises an error that names its index.
std::vector<int> char2VecCallPutType(const char* text) {
    static const char* const name = "char2VecCallPutType";
    std::vector<int> out;
    JsonPtr array = strictArray(text, name);
    if (!array) return out;
    int index = 0;
    for (const cJSON* item = array->child; item != nullptr; item = item->next, ++index) {
        if (cJSON_IsString(item)) {
            const std::string original = item->valuestring ? item->valuestring : "";
            std::size_t first = 0, last = original.size();
            while (first < last && std::isspace(static_cast<unsigned char>(original[first]))) ++first;
            while (last > first && std::isspace(static_cast<unsigned char>(original[last - 1]))) --last;
            // Blanks around the code and its case do not matter: " put " is trimmed to "put",
            // raised to "PUT" and stored as 1. The message for an unknown code quotes the text as
            // it was given.
            std::string code = original.substr(first, last - first);
            for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (code == "CALL" || code == "C" || code == "0") {
                out.push_back(0);
            } else if (code == "PUT" || code == "P" || code == "1") {
                out.push_back(1);
            } else {
                // Frees the tree before the error is raised. `item` points into that tree and must
                // not be used from here on, which is why the message is built from the copy in
                // `original`.
                array.reset();
                KEZ_FAIL_IN(functionName(name), name, ": Invalid OptionType string '", quoted(original),
                            "' at index ",
                            index, ". Expected 'CALL'/'PUT'/'C'/'P' or integer 0/1.");
            }
        } else {
            const int value = intValue(item);
            if (value != 0 && value != 1) {
                array.reset();
                KEZ_FAIL_IN(functionName(name), name, ": Invalid OptionType int ", value, " at index ", index,
                            ". Expected 0(CALL) or 1(PUT).");
            }
            out.push_back(value);
        }
    }
    return out;
}

std::vector<Date> char2VecDate(const char* text) {
    std::vector<Date> out;
    appendDates(out, text, "char2VecDate");
    return out;
}

// Appends to `out` without clearing it, and returns true whenever it returns at all, since bad
// input raises an error.
bool parseVecDate(std::vector<Date>& out, const char* text) { return appendDates(out, text, "parseVecDate"); }

std::vector<Date> makeVecDate(const char* text) {
    std::vector<Date> out;
    parseVecDate(out, text);
    return out;
}

namespace {

const char* kindName(const cJSON* item) {
    switch (kindCode(item)) {
    case 0:
    case 1: return "a JSON flag";
    case 2: return "JSON null";
    case 3: return "a JSON number";
    case 4: return "a JSON text";
    case 5: return "a JSON array";
    case 6: return "a JSON object";
    default: return "an unknown JSON value";
    }
}

} // namespace

// Works in two passes: the first checks the shape of every row and element, the second converts.
// An empty row stays as an empty vector, so the row positions match those of the input.
std::vector<std::vector<Date>> char2MatrixDate(const char* text, const char* where) {
    std::vector<std::vector<Date>> rows;
    if (text == nullptr || text[0] == '\0') return rows;
    // This always throws, so the code after a call may rely on the condition that was tested; the
    // uses of root below depend on that.
    const auto refuse = [&](const std::string& detail) {
        throw std::invalid_argument(std::string(where ? where : "") +
                                    ": expected a JSON array of date arrays, one per centre code (e.g. "
                                    "[[\"2025/01/01\",\"2025/12/25\"],[\"2025/05/01\"]]), but got: \"" +
                                    quoted(text) + "\"" + detail);
    };
    const char* end = nullptr;
    JsonPtr root(cJSON_ParseWithOpts(text, &end, 0));
    if (!root) refuse(end ? ". JSON parse error at: " + quoted(end) : std::string(". JSON parse failed."));
    if (!cJSON_IsArray(root.get())) refuse(std::string(" (") + kindName(root.get()) + ")");
    // Checked whole before anything is read, so that no date is parsed from a refused text.
    int index = 0;
    for (const cJSON* row = root->child; row != nullptr; row = row->next, ++index) {
        if (!cJSON_IsArray(row))
            refuse(" (item " + std::to_string(index) + " is " + kindName(row) + ", not an array of dates)");
        // Both positions count from zero: in [["2025/01/01"],["2025/05/01",7]] the number is
        // reported as item 1, element 1.
        int column = 0;
        for (const cJSON* item = row->child; item != nullptr; item = item->next, ++column)
            if (!cJSON_IsString(item) || item->valuestring == nullptr)
                refuse(" (item " + std::to_string(index) + ", element " + std::to_string(column) + " is " +
                       kindName(item) + ", not a date text)");
    }
    rows.reserve(static_cast<std::size_t>(cJSON_GetArraySize(root.get())));
    for (const cJSON* row = root->child; row != nullptr; row = row->next) {
        std::vector<Date> dates;
        // The first pass has established that each element is a text with a value, so valuestring
        // needs no check here.
        for (const cJSON* item = row->child; item != nullptr; item = item->next)
            dates.emplace_back(std::string(item->valuestring));
        rows.push_back(std::move(dates));
    }
    return rows;
}

// A null text is read as an empty one, because constructing a std::string from a null pointer is
// undefined.
int char2Date(const char* text) { return Date(std::string(text ? text : "")).SerialNumber(); }

std::vector<double> char2VecDouble(const char* text) {
    std::vector<double> out;
    appendChildNumbers(out, strictArray(text, "char2VecDouble").get(), "char2VecDouble", numberValue);
    return out;
}

bool parseVecDouble(std::vector<double>& out, const char* text) {
    appendChildNumbers(out, strictArray(text, "parseVecDouble").get(), "parseVecDouble", numberValue);
    return true;
}

// Only JSON numbers are accepted, but fractions are cut off and large values limited by intValue
// rather than refused: [1.9,-3] adds 1 and -3.
bool parseVecInt(std::vector<int>& out, const char* text) {
    appendChildNumbers(out, strictArray(text, "parseVecInt").get(), "parseVecInt", intValue);
    return true;
}

bool parseVecString(std::vector<std::string>& out, const char* text) {
    appendChildTexts(out, strictArray(text, "parseVecString").get(), "parseVecString", nullptr, asIs);
    return true;
}

// Unlike parseVecInt, this converts whatever children it finds: [1,"2",true,null] adds 1, 0, 1 and
// 0. It returns false, adding nothing, when the text is null, empty or unreadable.
bool tryParseVecInt(std::vector<int>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    appendChildren(out, root.get(), intValue);
    return true;
}

// A number is true when its whole part is not zero, so 0.5 gives false. Texts give false whatever
// they say, "true" included.
bool parseVecBool(std::vector<bool>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    appendChildren(out, root.get(), [](const cJSON* item) { return intValue(item) != 0; });
    return true;
}

// Unreadable text returns false, but a child that is not a text still raises an error, so callers
// must be ready for both.
bool parseVecSerialDate(std::vector<int>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    appendChildTexts(out, root.get(), "parseVecSerialDate", "date",
                     [](const std::string& date) { return Date(date).SerialNumber(); });
    return true;
}

bool parseVecExcelDate(std::vector<Date>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    for (const cJSON* item = root->child; item != nullptr; item = item->next) {
        // Numbers are taken as Excel day counts, without their fraction, and texts as written
        // dates; both may stand in one array. Other kinds add a default Date, which keeps the
        // positions in step with the input.
        if (cJSON_IsNumber(item)) out.push_back(MUtils::fromExcelDate(intValue(item)));
        else if (cJSON_IsString(item)) out.emplace_back(std::string(item->valuestring ? item->valuestring : ""));
        else out.emplace_back();
    }
    return true;
}

bool tryParseVecPeriod(std::vector<Period>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    appendChildTexts(out, root.get(), "tryParseVecPeriod", "period",
                     [](const std::string& tenor) { return Period(tenor); });
    return true;
}

bool parseMatrixDate(std::vector<std::vector<Date>>& out, const char* text) {
    JsonPtr root = parseLenient(text);
    if (!root) return false;
    // The rows are not checked for being arrays: a number or text in place of a row has no
    // children and adds an empty row. Rows finished before an error stay in `out`.
    for (const cJSON* row = root->child; row != nullptr; row = row->next) {
        std::vector<Date> dates;
        appendChildTexts(dates, row, "parseMatrixDate", "date", staticParseDateOf);
        out.push_back(std::move(dates));
    }
    return true;
}

bool tryParseDateMap(std::map<Date, double>& out, const char* text) {
    // Members whose value is not a number are skipped without a report. A date that occurs twice
    // keeps its last value.
    auto take = [&out](const cJSON* member) {
        if (cJSON_IsNumber(member) && member->string) out[Date(std::string(member->string))] = member->valuedouble;
    };
    return readObjectOrArray(
        text,
        [&take](const cJSON* object) {
            for (const cJSON* m = object->child; m != nullptr; m = m->next) take(m);
        },
        [&take](const cJSON* element) {
            // An array element adds its first member only, so each entry needs an object of its
            // own, as in [{"2025/01/15":1.0},{"2025/02/15":2.0}].
            if (cJSON_IsObject(element) && element->child) take(element->child);
        });
}

// Makes number arrays with words such as NaN or Infinity readable as JSON: [1e5,-Infinity,NaN]
// becomes [1e5,null,null]. The words true and false become null as well. Quoted texts are copied
// unchanged.
std::string replaceBareWords(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inText = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            inText = !inText;
            out += text[i];
            continue;
        }
        if (inText) {
            out += text[i];
            // Copies the escaped character together with its backslash, so that an escaped quote
            // does not end the text.
            if (c == '\\' && i + 1 < n) out += text[++i];
            continue;
        }
        // The exponent of a number: a digit or point before it, digits (after an optional sign) behind.
        if ((c == 'e' || c == 'E') && i > 0 && (isDigit(text[i - 1]) || text[i - 1] == '.')) {
            // For 1e-5, j moves past the sign to the 5, "e-" is copied, and i is set so that the
            // loop goes on with the 5. If no digit follows, the e is treated as the start of a
            // word.
            std::size_t j = i + 1;
            if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
            if (j < n && isDigit(text[j])) {
                out.append(text, i, j - i);
                i = j - 1;
                continue;
            }
        }
        // A sign belongs to the bare word behind it (-Infinity), which becomes null as a whole.
        if ((c == '-' || c == '+') && i + 1 < n && isWordStart(text[i + 1])) continue;
        if (isWordStart(c)) {
            // Letters glued to a number (1.5abc) are no JSON either way; only whole words are replaced.
            std::size_t j = i + 1;
            while (j < n && isWordByte(text[j])) ++j;
            out += "null";
            // The loop adds one, so scanning resumes at the first byte behind the word.
            i = j - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool parseMatrixDouble(std::vector<std::vector<double>>& out, const char* text) {
    if (text == nullptr) return false;
    const std::string cleaned = replaceBareWords(text);
    JsonPtr root = parseLenient(cleaned.c_str());
    if (!root || !cJSON_IsArray(root.get())) return false;
    // The output is cleared only once the text has proved to be an array, so a false return leaves
    // the caller's matrix as it was. On success the old content is replaced, not extended.
    out.clear();
    out.reserve(static_cast<std::size_t>(cJSON_GetArraySize(root.get())));
    for (const cJSON* row = root->child; row != nullptr; row = row->next) {
        // Rows that are not arrays are dropped and the later ones move up: [[1],5,[2]] gives two
        // rows.
        if (!cJSON_IsArray(row)) continue;
        std::vector<double> values;
        values.reserve(static_cast<std::size_t>(cJSON_GetArraySize(row)));
        // Items that are not numbers become NaN and keep their column. This is also how the nulls
        // from replaceBareWords arrive, so [[1,NaN]] gives a row of 1 and NaN.
        for (const cJSON* item = row->child; item != nullptr; item = item->next)
            values.push_back(cJSON_IsNumber(item) ? item->valuedouble : std::numeric_limits<double>::quiet_NaN());
        out.push_back(std::move(values));
    }
    return true;
}

// Accepts {"a":1}, [{"a":1},{"b":2}] and pairs such as [["a",1],["b",2]], also mixed within one
// array. Entries of another shape are skipped, and a repeated key keeps its last value.
bool tryParseStringMap(std::map<std::string, double>& out, const char* text) {
    auto takeNumbers = [&out](const cJSON* object) {
        for (const cJSON* m = object->child; m != nullptr; m = m->next)
            if (cJSON_IsNumber(m) && m->string) out[m->string] = m->valuedouble;
    };
    return readObjectOrArray(text, takeNumbers, [&](const cJSON* element) {
        if (cJSON_IsObject(element)) {
            takeNumbers(element);
        } else if (cJSON_IsArray(element)) {
            const cJSON* key = element->child;
            const cJSON* value = key ? key->next : nullptr;
            // The cJSON kind tests are false for a null pointer, so empty and one-item arrays are
            // skipped here without a check of their own. Items after the second are ignored.
            if (cJSON_IsString(key) && cJSON_IsNumber(value) && key->valuestring)
                out[key->valuestring] = value->valuedouble;
        }
    });
}

bool tryParseTextMap(std::map<std::string, std::string>& out, const char* text) {
    auto takeTexts = [&out](const cJSON* object) {
        for (const cJSON* m = object->child; m != nullptr; m = m->next)
            if (cJSON_IsString(m) && m->string && m->valuestring) out[m->string] = m->valuestring;
    };
    return readObjectOrArray(text, takeTexts, [&takeTexts](const cJSON* element) {
        if (cJSON_IsObject(element)) takeTexts(element);
    });
}

std::string vecDoubleToJson(const std::vector<double>& values) {
    // The text of a stream in fixed notation with 17 decimals, written without one: columns of
    // numbers are returned in bulk, and the stream cost most of a column's time.
    std::string out;
    // 24 bytes cover a sign, four digits before the point, the point, 17 decimals and a comma;
    // longer numbers only make the string grow.
    out.reserve(2 + values.size() * 24);
    out += '[';
    // The largest double has 309 digits before the point; with sign, point and 17 decimals that
    // makes 328 characters, so the conversion cannot run out of room.
    char digits[400];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        if (!std::isfinite(values[i])) {
            out += "null";
            continue;
        }
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, values[i], std::chars_format::fixed, 17);
        out.append(digits, written.ptr);
    }
    out += ']';
    return out;
}

// The pointer belongs to the calling thread's ring of 16 slots and must not be freed. Copy the
// text before later calls bring the ring back to the same slot.
const char* vecDoubleToText(const std::vector<double>& values) {
    return GlobHandler::instance().fillStr2k(vecDoubleToJson(values));
}

std::string vecIntToJson(const std::vector<int>& values) {
    auto out = numberStream();
    writeList(out, values, [&out](int value) { out << value; });
    return out.str();
}

std::string matrixToJson(const std::vector<std::vector<double>>& matrix) {
    auto out = numberStream();
    out << std::fixed << std::setprecision(6);
    writeList(out, matrix, [&out](const std::vector<double>& row) { writeRow(out, row); });
    return out.str();
}

std::string cubeToJson(const std::vector<std::vector<std::vector<double>>>& cube) {
    auto out = numberStream();
    out << std::fixed << std::setprecision(6);
    writeList(out, cube, [&out](const std::vector<std::vector<double>>& matrix) {
        writeList(out, matrix, [&out](const std::vector<double>& row) { writeRow(out, row); });
    });
    return out.str();
}

std::string vecStringToJson(const std::vector<std::string>& values) {
    std::ostringstream out;
    writeList(out, values, [&out](const std::string& value) { writeJsonString(out, value); });
    return out.str();
}

// Each char becomes a text of one character, so the values a and b are written as ["a","b"].
std::string vecCharToJson(const std::vector<char>& values) {
    std::ostringstream out;
    writeList(out, values, [&out](char value) {
        out << '"';
        writeJsonChar(out, value);
        out << '"';
    });
    return out.str();
}

std::string vecDateToJson(const std::vector<Date>& values) {
    std::ostringstream out;
    // Dates in a list are written with "/" as the separator, while the date maps below use
    // ToISOString for their keys; readers of either text depend on its form.
    writeList(out, values, [&out](const Date& date) { writeJsonString(out, date.ToString("/")); });
    return out.str();
}

std::string mapToJson(const std::map<std::string, double>& values) {
    auto out = numberStream();
    // std::map iterates in key order, so equal maps give equal texts.
    writeObject(out, values, asIs, [&out](double value) { writeNumber(out, value); });
    return out.str();
}

std::string textMapToJson(const std::map<std::string, std::string>& values) {
    std::ostringstream out;
    writeObject(out, values, asIs, [&out](const std::string& value) { writeJsonString(out, value); });
    return out.str();
}

std::string dateValueMapToJson(const std::map<Date, double>& values) {
    auto out = numberStream();
    writeObject(out, values, isoText, [&out](double value) { writeNumber(out, value); });
    return out.str();
}

std::string dateTextMapToJson(const std::map<Date, std::string>& values) {
    std::ostringstream out;
    writeObject(out, values, isoText, [&out](const std::string& value) { writeJsonString(out, value); });
    return out.str();
}

} // namespace StaticParse

// Returns a new vector, empty for a null or empty text; the errors of parseVecDouble reach the
// caller.
std::vector<double> parseVecDoubleToVector(const char* text) {
    std::vector<double> out;
    StaticParse::parseVecDouble(out, text);
    return out;
}

} // namespace kez
