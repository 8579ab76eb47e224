#pragma once

// Text, date, path and key-reading helpers shared by the raw market-data manager, its index, the
// quality checks and the curve builders, and the strict reader of raw JSON files.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez::raw {

using Json = nlohmann::json;

enum RawLogLevel : int { kRawLogDebug = 0, kRawLogInfo = 1, kRawLogWarn = 2, kRawLogError = 3 };

// Bounds of what the raw readers accept: a daily file or snapshot, a rules file, and how deep
// objects and arrays may nest.
constexpr std::uintmax_t kMaxRawFileBytes = std::uintmax_t{512} << 20;
constexpr std::uintmax_t kMaxRulesFileBytes = std::uintmax_t{1} << 20;
constexpr int kMaxRawJsonDepth = 64;

std::string trimText(const std::string& text);
// "yyyy/mm/dd" for an eight-character text (whatever its characters), else the text unchanged.
std::string toSlashedDate(const std::string& text);
// The date's yyyymmdd text; empty for the null date.
std::string dateKey(const Date& date);
// The file under the directory; an absolute name ("/...", "\\...", "X:...") is returned as it is.
std::string joinDataPath(const std::string& directory, const std::string& name);
// The directory and the name joined with "/" (absolute names are not recognised).
std::string joinRelativePath(const std::string& directory, const std::string& name);

// An entry's date text: none for an empty text; eight characters read as yyyymmdd; otherwise the
// date parser's forms (its plain-text refusals propagate).
std::optional<Date> readEntryDate(const std::string& text);
// The same read from a view: "YYYY-MM-DD" with a year from 1900 is read at its fixed places,
// every other text as readEntryDate reads it.
std::optional<Date> readEntryDateView(std::string_view text);
// The centre codes a calendar key stands for ("China.IB" -> "CNY", "USDCNH" -> "USD/CNH").
std::string calendarCodesFromKey(const std::string& key);
// The calendar of a key; calendars of one key share their holiday data.
Calendar calendarFromKey(const std::string& key);
// The same calendar, held for this thread: valid until this thread's next call of either.
const Calendar& calendarRefFromKey(std::string_view key);
// The day count of a text, by the library's one table; an empty or unknown text (and a code
// number written as text) raises std::invalid_argument naming it and the accepted names.
DayCounter parseDayCounter(const std::string& text);
// The day count an entry names under key: the fallback when the key is absent; any value that is
// not a known day-count text (null, a number, an empty or unknown text) is refused as above.
DayCounter readDayCounter(const Json& entry, const char* key, const char* fallback);
// The same for a member already looked up (null when absent).
DayCounter readDayCounter(const Json* member, const char* fallback);
// The numbers of a list member (none when absent): a number written as text reads as its twin
// written with the number; anything else (null, another text, a non-list member) raises
// std::invalid_argument naming the field, the position and the value.
std::vector<double> readNumberList(const Json* member, const char* field);
std::vector<double> readNumberList(const Json& entry, const char* field);
int parseInterpolationMethod(std::string_view text);
int parseInterpolatedVariable(const std::string& text);
std::string normaliseToken(const std::string& text);
int readCompoundingFrequency(const Json& entry, const std::string& key, int defaultCode);

std::string firstStringValue(const Json& entry, std::initializer_list<const char*> keys);
std::optional<std::string> firstNonEmptyString(const Json& entry, std::initializer_list<const char*> keys);
std::optional<std::string> derivedSourceId(const Json& entry);
std::optional<std::string> derivedSide(const Json& entry);
bool isDerivedBidAskEntry(const Json& entry);

// One line "[LEVEL][tag] message" on standard error, flushed.
void logMessage(int level, const std::string& tag, const std::string& message);
// The ERROR line of a build that threw: tag "RawMarketDataLoader::<builder>".
// The line's text is also kept for the calling thread until takeLastBuildFailure.
void logBuildFailure(const std::string& builder, const std::exception* error);
// "RawMarketDataLoader::<builder>: <reason>" of the calling thread's last logged build failure
// since the last call, or the empty text; clears it.
std::string takeLastBuildFailure();

// Parses a whole JSON text strictly: no comments or trailing content, no object holding a key
// twice ("duplicate object key \"k\""), no nesting deeper than kMaxRawJsonDepth.
Json parseStrictJson(const std::string& text);
// The bytes of a file. False when it cannot be opened; throws std::runtime_error "file too large:
// <path>" above the limit and "not a regular file: <path>" for a FIFO, device or folder.
bool readWholeFile(const std::string& path, std::uintmax_t limit, std::string& out);
// The file's path with symbolic links resolved when it lies under the root (resolved alike), else
// none. A root that does not exist contains nothing.
std::optional<std::string> pathInsideRoot(const std::string& root, const std::string& path);

} // namespace kez::raw
