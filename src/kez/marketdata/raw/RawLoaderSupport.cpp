/*
 * Turns loosely typed members of raw market-data JSON into dates, day counts, calendars, numbers
 * and convention codes, and reads the files behind them. readWholeFile and parseStrictJson supply
 * bytes and document; the member readers work on single entries and share trimText and
 * normaliseToken. Day counts and number lists raise on a value they cannot read, while codes and
 * optional texts fall back to a default or to none. State outlives a call in the calendar table,
 * each thread's last calendar and each thread's last build failure.
 */
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/core/RegularFile.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace kez::raw {

namespace {

// The cast matters: a char may be negative, as bytes of UTF-8 text often are, and the ctype
// functions are undefined for such values. The case helpers below cast likewise.
bool rawSupportIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string rawSupportUpper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string rawSupportLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string trimText(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && rawSupportIsSpace(text[begin])) ++begin;
    while (end > begin && rawSupportIsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string toSlashedDate(const std::string& text) {
    if (text.size() != 8) return text;
    return text.substr(0, 4) + "/" + text.substr(4, 2) + "/" + text.substr(6, 2);
}

// Month and day are padded to two digits, so 5 March 2024 gives "20240305" and keys of four-digit
// years sort as text in date order.
std::string dateKey(const Date& date) {
    if (date.SerialNumber() == 0) return {};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d%02d%02d", static_cast<int>(date.Year()), static_cast<int>(date.Month()),
                  static_cast<int>(date.DayOfMonth()));
    return buffer;
}

std::string joinDataPath(const std::string& directory, const std::string& name) {
    if (name.empty()) return directory;
    // Tested before the directory is looked at, so an absolute name wins over it; the colon alone
    // marks a drive, as in "C:file".
    if ((name.size() > 1 && name[1] == ':') || name[0] == '\\' || name[0] == '/') return name;
    if (directory.empty()) return name;
    const char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
    return directory + "/" + name;
}

// An absolute name goes below the directory like any other: "/data" and "/x.csv" give
// "/data//x.csv". RawMarketDataIndex::readClassification relies on pathInsideRoot to check the
// result.
std::string joinRelativePath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (name.empty()) return directory;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::optional<Date> readEntryDate(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return Date(toSlashedDate(text));
}

std::optional<Date> readEntryDateView(std::string_view text) {
    // The date parser reads these fields the same way for a year from 1900.
    const auto digit = [text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The length is tested first, so the fixed positions exist when read. "2024-03-15" gives
    // 2*1000 + 0*100 + 2*10 + 4 = 2024 and the call Date(15, 3, 2024), day first.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
        digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto at = [text](std::size_t i) { return static_cast<std::int32_t>(text[i] - '0'); };
        const std::int32_t year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
        if (year >= 1900) return Date(at(8) * 10 + at(9), at(5) * 10 + at(6), year);
    }
    return readEntryDate(std::string(text));
}

// Any six-character key is split as a pair, whatever its letters: "EURUSD" gives "EUR/USD". An
// empty key stands for "CNY".
std::string calendarCodesFromKey(const std::string& key) {
    if (key.empty() || key == "China.IB" || key == "China" || key == "CNY" || key == "China.SSE") return "CNY";
    if (key == "UnitedStates" || key == "US") return "USD";
    if (key.size() == 6) return key.substr(0, 3) + "/" + key.substr(3, 3);
    return key;
}

void failMemberText(const Json& value) {
    // The JSON library's own type error, as a copying read of the member gives it.
    (void)value.get<std::string>();
    // Reached only if the value is a text after all; a function declared noreturn must not run off
    // its end.
    throw std::logic_error("a member read as a text is not one");
}

const Calendar& calendarRefFromKey(std::string_view keyView) {
    // Built once per centre-code text: a copy shares the holiday data, while reading the process
    // table for every entry would cost more than the curve. Bounded: emptied when full. Entries in
    // a row mostly name one centre: the key last answered on this thread is answered again without
    // the lock and the table (the same calendar the table gave for it).
    struct Last {
        std::string key;
        std::optional<Calendar> calendar;
    };
    thread_local Last last;
    // The calendar is tested too because last.key starts out empty: an empty key on a fresh thread
    // would otherwise match and dereference an empty optional.
    if (last.calendar && keyView == last.key) return *last.calendar;
    static std::mutex mutex;
    static std::map<std::string, Calendar> calendars;
    const std::string key(keyView);
    const std::string codes = calendarCodesFromKey(key);
    const auto remember = [&key](const Calendar& calendar) -> const Calendar& {
        // The caller gets a reference to this thread's own copy, not to the table's element, so a
        // clear() by another thread cannot leave it dangling.
        last.calendar = calendar;
        last.key = key;
        return *last.calendar;
    };
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = calendars.find(codes);
        if (it != calendars.end()) return remember(it->second);
    }
    // Built outside the lock, so other threads need not wait for it. Two threads may build the
    // same codes at once; emplace keeps the first, and the other thread answers with its own.
    Calendar calendar(codes);
    std::lock_guard<std::mutex> lock(mutex);
    if (calendars.size() >= 64) calendars.clear();
    calendars.emplace(codes, calendar);
    return remember(calendar);
}

Calendar calendarFromKey(const std::string& key) { return calendarRefFromKey(key); }

// A day-count text of a day file is read with the library's own table (the DayCounter text
// constructor's, any letter case, blanks, tabs and line ends trimmed). An empty text names no day
// count, and a text the table does not hold is refused: read as some other day count it would move
// every factor. The coupon-period conventions and ActActAFB (whose year fraction the library does
// not compute) are refused too: every year fraction of a curve on them would fail later with a
// less telling text.
DayCounter parseDayCounter(const std::string& text) {
    // A blank text or a code number names no text.
    if (text.find_first_not_of(" \t\r\n0123456789-") != std::string::npos) {
        // The character set above has digits and the minus sign but no slash, so "30/360" goes on
        // to the table while "360" is refused without asking it.
        try {
            const DayCounter counter(text);
            // A break leaves only the switch and so ends at the throw below, as the catch does;
            // the default branch alone returns a counter.
            switch (counter.convention()) {
            case DayCounter::ActActICMA:
            case DayCounter::Act365L:
            case DayCounter::ActActICMAComplement:
            case DayCounter::ActActAFB:
            case DayCounter::NONE: break;
            default: return counter;
            }
        } catch (const std::exception&) {
            // Refused below, with the names a file may use.
        }
    }
    throw std::invalid_argument(
        "DayCounter '" + text +
        "' is not a day count the library knows; accepted (any letter case): Act360 (ACT/360, Actual/360, A360), "
        "Act365Fixed (ACT/365, ACT/365F, Actual/365 (Fixed), A365F), ActActISDA (ActAct, ACT/ACT, Actual/Actual, "
        "ACT/ACT ISDA), Thirty360 (30E/360, Eurobond Basis), ThirtyE360ISDA (30E/360 ISDA, and 30/360 as stored "
        "files use it), ThirtyEPlus360, ThirtyU360 (Bond Basis, 360/360), Act365Leap "
        "(NL/365), ActActXTR, Act252, Act360Inclusive, Act365Inclusive");
}

// The fallback goes through the same parser and can raise too. A value that is not a text is
// parsed as its JSON dump, so the error message shows it.
DayCounter readDayCounter(const Json* member, const char* fallback) {
    if (member == nullptr) return parseDayCounter(fallback);
    if (!member->is_string()) return parseDayCounter(member->dump());
    return parseDayCounter(member->get_ref<const std::string&>());
}

DayCounter readDayCounter(const Json& entry, const char* key, const char* fallback) {
    const auto it = entry.is_object() ? entry.find(key) : entry.end();
    return readDayCounter(entry.is_object() && it != entry.end() ? &*it : nullptr, fallback);
}

std::vector<double> readNumberList(const Json* member, const char* field) {
    std::vector<double> numbers;
    if (member == nullptr) return numbers;
    const auto shown = [](const Json& value) {
        const std::string text = value.dump();
        return text.size() > 40 ? text.substr(0, 40) + "..." : text;
    };
    if (!member->is_array())
        throw std::invalid_argument(std::string("bad field '") + field + "': " + shown(*member) +
                                    " is not a list of numbers");
    numbers.reserve(member->size());
    for (std::size_t i = 0; i < member->size(); ++i) {
        const Json& value = (*member)[i];
        if (value.is_number()) {
            numbers.push_back(value.get<double>());
            continue;
        }
        if (value.is_string()) {
            const std::string text = trimText(value.get_ref<const std::string&>());
            char* end = nullptr;
            // strtod sets errno on a range error but never clears it, so a value left by an
            // earlier call must go first.
            errno = 0;
            const double number = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
            // The whole trimmed text must be consumed: "1.5" passes, "1.5%" does not. "1e999" is
            // caught by ERANGE; "inf" and "nan", which strtod accepts, by isfinite.
            if (!text.empty() && end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(number)) {
                numbers.push_back(number);
                continue;
            }
        }
        // One bad element refuses the whole list. Positions count from 0 here, while badTenorText
        // counts from 1.
        throw std::invalid_argument(std::string("bad field '") + field + "': element " + std::to_string(i) + " is " +
                                    shown(value) + ", not a number");
    }
    return numbers;
}

std::vector<double> readNumberList(const Json& entry, const char* field) {
    const auto it = entry.is_object() ? entry.find(field) : entry.end();
    return readNumberList(entry.is_object() && it != entry.end() ? &*it : nullptr, field);
}

// The match is case-sensitive, so "CubicSpline" gives 2, as an unknown or empty text does.
int parseInterpolationMethod(std::string_view text) {
    if (text == "LOGLINEARINTERPOLATION") return 4;
    if (text == "CUBICSPLINE") return 6;
    return 2;
}

int parseInterpolatedVariable(const std::string& text) {
    if (text == "CONTINUOUSRATES") return 1;
    if (text == "ZERORATES" || text == "ZERO_RATE") return -1;
    return 0;
}

std::string normaliseToken(const std::string& text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int readCompoundingFrequency(const Json& entry, const std::string& key, int defaultCode) {
    if (!entry.is_object()) return defaultCode;
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return defaultCode;
    // An integer is taken as the code itself, not matched against the list below: 3 gives 3, while
    // the text "3" gives the default.
    if (it->is_number_integer()) return static_cast<int>(it->get<std::int64_t>());
    if (!it->is_string()) return defaultCode;
    const std::string& text = it->get_ref<const std::string&>();
    // Must come before normaliseToken, which would strip the minus sign and turn "-1" into "1",
    // the annual code.
    if (text == "-1") return -1;
    const std::string token = normaliseToken(text);
    if (token == "NOFREQUENCY" || token == "NONE") return -1;
    if (token == "ONCE" || token == "0") return 0;
    if (token == "ANNUAL" || token == "ANNUALLY" || token == "1") return 1;
    if (token == "SEMIANNUAL" || token == "SEMIANNUALLY" || token == "2") return 2;
    if (token == "QUARTERLY" || token == "4") return 4;
    if (token == "MONTHLY" || token == "12") return 12;
    if (token == "CONTINUOUS") return 366;
    return defaultCode;
}

// The first key holding a text decides, even a blank one: with " " and then "x" the result is
// empty, where firstNonEmptyString goes on to "x".
std::string firstStringValue(const Json& entry, std::initializer_list<const char*> keys) {
    if (!entry.is_object()) return {};
    for (const char* key : keys) {
        const auto it = entry.find(key);
        if (it != entry.end() && it->is_string()) return trimText(it->get_ref<const std::string&>());
    }
    return {};
}

std::optional<std::string> firstNonEmptyString(const Json& entry, std::initializer_list<const char*> keys) {
    if (!entry.is_object()) return std::nullopt;
    for (const char* key : keys) {
        const auto it = entry.find(key);
        if (it == entry.end() || !it->is_string()) continue;
        std::string text = trimText(it->get_ref<const std::string&>());
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

std::optional<std::string> derivedSourceId(const Json& entry) {
    return firstNonEmptyString(entry,
                               {"SourceCurve", "source_curve", "BidAskCurve", "YieldCurve2", "FXForwardPointsCurve2"});
}

// Side is read only for "midfrom2" and "from2": "From2" with Side "bid" gives "BID", while
// "askFrom2" gives "ASK" whatever Side says. A missing or blank Side means "MID"; an unknown one
// such as "LAST" gives none, so the entry does not count as derived.
std::optional<std::string> derivedSide(const Json& entry) {
    const std::optional<std::string> construction = firstNonEmptyString(entry, {"Construction", "construction"});
    if (!construction) return std::nullopt;
    const std::string how = rawSupportLower(*construction);
    if (how == "midfrom2" || how == "from2") {
        const std::optional<std::string> side = firstNonEmptyString(entry, {"Side", "side"});
        const std::string upper = side ? rawSupportUpper(*side) : std::string("MID");
        if (upper == "BID" || upper == "ASK" || upper == "MID") return upper;
        return std::nullopt;
    }
    if (how == "bidfrom2") return std::string("BID");
    if (how == "askfrom2") return std::string("ASK");
    return std::nullopt;
}

bool isDerivedBidAskEntry(const Json& entry) { return derivedSide(entry) && derivedSourceId(entry); }

void logMessage(int level, const std::string& tag, const std::string& message) {
    const char* name = level == kRawLogDebug ? "DEBUG" : level == kRawLogWarn ? "WARN" : level == kRawLogError ? "ERROR" : "INFO";
    std::cerr << "[" << name << "][" << tag << "] " << message << std::endl;
}

namespace {
// Per thread: a build runs on the caller's thread, which asks for the reason right after.
thread_local std::string tLastBuildFailure;
} // namespace

void logBuildFailure(const std::string& builder, const std::exception* error) {
    const std::string tag = "RawMarketDataLoader::" + builder;
    const char* reason = error != nullptr ? error->what() : "unknown exception";
    logMessage(kRawLogError, tag, reason);
    tLastBuildFailure = tag + ": " + reason;
}

std::string takeLastBuildFailure() {
    std::string reason;
    reason.swap(tLastBuildFailure);
    return reason;
}

Json parseStrictJson(const std::string& text) {
    // One key set per open container; arrays carry an empty one so that the stack follows nesting.
    std::vector<std::unordered_set<std::string>> open;
    const Json::parser_callback_t check = [&open](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // The depth counts the containers already open, 0 for the outermost, so 64 nested
            // levels pass and the 65th raises before its contents are read.
            if (depth >= kMaxRawJsonDepth)
                throw std::runtime_error("JSON nested deeper than " + std::to_string(kMaxRawJsonDepth) + " levels");
            open.emplace_back();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!open.empty()) open.pop_back();
            break;
        case Json::parse_event_t::key:
            // insert gives false for a name this object already holds; without the check the
            // library would accept the text and keep only one of the values. Nested and sibling
            // objects have their own sets, so they may reuse a name.
            if (!open.empty() && parsed.is_string() && !open.back().insert(parsed.get<std::string>()).second)
                throw std::runtime_error("duplicate object key \"" + parsed.get<std::string>() + "\"");
            break;
        default:
            break;
        }
        // Keeps the parsed value; false would drop it from the document.
        return true;
    };
    // The last two arguments make syntax errors throw and comments count as errors.
    return Json::parse(text, check, true, false);
}

bool readWholeFile(const std::string& path, std::uintmax_t limit, std::string& out) {
    const RegularFileRead outcome = readRegularFile(path, limit, out);
    if (outcome == RegularFileRead::Ok) return true;
    // The one failure told by the return value, so callers can tell a file that does not open from
    // one that is refused.
    if (outcome == RegularFileRead::OpenFailed) return false;
    throw std::runtime_error(regularFileReadMessage(outcome, path));
}

std::optional<std::string> pathInsideRoot(const std::string& root, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // canonical needs an existing path, so a missing root ends in none; weakly_canonical below
    // also takes a file that does not exist.
    const fs::path base = fs::canonical(fs::path(root.empty() ? "." : root), error);
    if (error) return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
    if (error) return std::nullopt;
    auto b = base.begin();
    auto r = resolved.begin();
    // Whole components are compared, not characters: root "/data/raw" holds "/data/raw/a.csv" but
    // not "/data/rawold/a.csv". "/data/raw/../a.csv" has by now become "/data/a.csv" and fails at
    // "raw".
    for (; b != base.end(); ++b, ++r)
        if (r == resolved.end() || *r != *b) return std::nullopt;
    return resolved.string();
}

} // namespace kez::raw
