// A calendar's holiday files: finding the file, reading it into the process table, the
// constructor from centre codes that loads it, and the export.

#include "kez/time/Calendar.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/Logger.hpp"
#include "kez/core/RegularFile.hpp"
#include "kez/time/CalendarDetail.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/MUtils.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace kez {

using namespace calendar_detail;

namespace {

// Splits keeping empty fields: adjacent delimiters give an empty field between them.
std::vector<std::string> splitFields(const std::string& line, const std::string& delimiters) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (delimiters.find(c) != std::string::npos)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool isBlankLine(const std::string& line) { return MUtils::trim(line).empty(); }

long long modificationTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return static_cast<long long>(status.st_mtime);
}

std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    std::string result = ec ? path : absolute.lexically_normal().string();
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Only a regular file (or a link to one) can be a holiday file. A directory opens as a stream on
// this platform but reads as nothing; opening a FIFO blocks until a writer comes, and a device such
// as /dev/zero yields a first line that never ends.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool opensForReading(const std::string& path) {
    if (!isRegularFile(path)) return false;
    std::ifstream in(path);
    return in.is_open();
}

// Far above any holiday table (the sample one is under 100 KiB), and low enough that a stray huge
// file is refused before it is read.
constexpr std::uintmax_t kMaxHolidayFileBytes = std::uintmax_t{64} << 20;

// Why a path cannot be read as a holiday file, in words that say what the path is and where the
// holidays can come from instead. "File cannot be found!" leads only where no file is there, or one
// is that cannot be opened; a path that is something else says what it is.
[[noreturn]] void refuseHolidayPath(const char* where, const std::string& path) {
    static const std::string hint = " (the one-argument form MCalendar(\"USD\") reads the installed holiday file, "
                                    "and the environment variable KEZ_HOLIDAYS_PATH names another)";
    if (path.empty()) KEZ_FAIL_IN(where, "File cannot be found! No holiday file path was given (path '')", hint);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::unknown:
        KEZ_FAIL_IN(where, "File cannot be found! No holiday file at '", path, "'", hint);
    case std::filesystem::file_type::directory:
        KEZ_FAIL_IN(where, "Not a holiday file: '", path, "' is a folder", hint);
    case std::filesystem::file_type::regular:
        if (std::filesystem::file_size(path, ec) > kMaxHolidayFileBytes && !ec)
            KEZ_FAIL_IN(where, "file too large: '", path, "' holds more than ", kMaxHolidayFileBytes >> 20,
                        " MiB, far beyond a holiday table");
        KEZ_FAIL_IN(where, "File cannot be found! '", path, "' cannot be opened for reading", hint);
    default:
        KEZ_FAIL_IN(where, "Not a holiday file: '", path,
                    "' is not a regular file (a FIFO, a socket or a device), and is not read", hint);
    }
}

} // namespace

std::string joinPath(const std::string& directory, const std::string& relative) {
    if (directory.empty()) return relative;
    if (relative.empty()) return directory;
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    const bool dirEnds = isSeparator(directory.back());
    const bool relStarts = isSeparator(relative.front());
    if (dirEnds && relStarts) return directory + relative.substr(1);
    if (dirEnds || relStarts) return directory + relative;
    return directory + "/" + relative;
}

namespace {

// Reads a holiday file into the process table (unless the table holds it already) and returns the
// table that holds its content, whatever other threads load afterwards.
HolidayTable::Snapshot loadHolidayTable(const std::string& path, const std::string& delimiters, const Date& startDate,
                                        const Date& endDate);

} // namespace

std::string Calendar::FindHolidayFile(const std::string& baseDirectory) {
    std::vector<std::string> tried;
    const char* env = std::getenv("KEZ_HOLIDAYS_PATH");
    if (env != nullptr && env[0] != '\0') {
        const std::string value(env);
        // An absolute path names the file itself; a relative one is taken from the base directory.
        const std::string candidate = value.front() == '/' ? value : joinPath(baseDirectory, value);
        tried.push_back(candidate);
        if (opensForReading(candidate)) return candidate;
        logWarn("KEZ_HOLIDAYS_PATH names '" + candidate + "', which cannot be read; searching next to the module");
    }
    static const char* const directories[] = {
        ".", "..", "../control", "../data", "../..", "../../control", "../../data", "../../..", "../../../config"};
    for (const char* directory : directories) {
        const std::string candidate = joinPath(joinPath(baseDirectory, directory), "Holidays.txt");
        tried.push_back(candidate);
        if (opensForReading(candidate)) return candidate;
    }
#if defined(KEZ_BUILD_LIBRARY_DIR) && defined(KEZ_SOURCE_DATA_DIR) && defined(KEZ_INSTALLED_DATA_FROM_LIBDIR)
    {
        // The list above covers a build folder inside the source tree only; the build fixes one
        // last place: its source sample for the library of the build tree (wherever the build
        // folder is), the installed data folder beside an installed library.
        std::error_code ec;
        const bool inBuildTree =
            !baseDirectory.empty() && std::filesystem::equivalent(baseDirectory, KEZ_BUILD_LIBRARY_DIR, ec);
        const std::string dataDirectory =
            inBuildTree ? std::string(KEZ_SOURCE_DATA_DIR) : joinPath(baseDirectory, KEZ_INSTALLED_DATA_FROM_LIBDIR);
        const std::string candidate = joinPath(dataDirectory, "Holidays.txt");
        tried.push_back(candidate);
        if (opensForReading(candidate)) return candidate;
    }
#endif
    std::string message = "Holiday.txt not found. Base=" + baseDirectory + "\nTried paths:\n";
    for (const auto& path : tried) message += "  - " + path + "\n";
    logError(message);
    KEZ_FAIL_IN("kez::Calendar::Calendar", message);
}

Calendar::Calendar(const std::string& codes) {
    const std::string file = FindHolidayFile(MUtils::getModuleDirectory());
    if (!opensForReading(file)) refuseHolidayPath("kez::Calendar::LoadHolidaysFromFile", file);
    // The centres are copied from the very table this load left, not from whatever the process
    // table holds by then: another thread may load another file in between.
    const HolidayTable::Snapshot table = loadHolidayTable(file, ";", Date(), Date());
    logInfo("Holiday.txt loaded from: " + file);
    Holder holder;
    for (const auto& piece : MUtils::splitString(codes)) {
        forEachCentreCode(piece, [&](const std::string& code) {
            auto& list = holder[code];
            const auto it = table->find(code);
            if (it != table->end()) list = it->second;
            std::sort(list.begin(), list.end());
        });
    }
    rebuildNonUsd(holder);
    m_calendarHolder = std::move(holder);
}

// ----------------------------------------------------------------------------------------------
// Holiday files

void Calendar::LoadHolidaysFromFile(const std::string& path, const std::string& delimiters, const Date& startDate,
                                    const Date& endDate) const {
    if (!opensForReading(path)) refuseHolidayPath("kez::Calendar::LoadHolidaysFromFile", path);
    LoadMurexHolidays(path, delimiters, startDate, endDate);
}

void Calendar::LoadMurexHolidays(const std::string& path, const std::string& delimiters, const Date& startDate,
                                 const Date& endDate) {
    loadHolidayTable(path, delimiters, startDate, endDate);
}

namespace {

HolidayTable::Snapshot loadHolidayTable(const std::string& path, const std::string& delimiters, const Date& startDate,
                                        const Date& endDate) {
    const char* const where = "kez::Calendar::LoadMurexHolidays";
    if (path.empty()) KEZ_FAIL_IN(where, "No holiday file provided");
    const std::string canonical = canonicalPath(path);
    const long long time = modificationTime(path);
    auto& shared = HolidayTable::instance();
    if (auto held = shared.snapshotIfHolds(canonical, time)) return held;

    // Anything but a regular file reads as a file that did not open; the file is read whole under a
    // bound, opened without blocking.
    RegularFileStream in;
    const RegularFileRead outcome = in.open(path, kMaxHolidayFileBytes);
    if (outcome == RegularFileRead::TooLarge)
        KEZ_FAIL_IN(where, "file too large: '", path, "' holds more than ", kMaxHolidayFileBytes >> 20,
                    " MiB, far beyond a holiday table");
    std::string header;
    if (outcome == RegularFileRead::Ok) std::getline(in, header);
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (header.empty()) KEZ_FAIL_IN(where, "Holiday file provided is empty");

    const Date start = startDate.IsNull() ? Date(1, 1, 2000) : startDate;
    const Date end = endDate.IsNull() ? Date(31, 12, 2060) : endDate;
    const int startYear = start.Year();
    const int endYear = end.Year();

    std::size_t codeColumn = 0, dateColumn = 1, flagColumn = 2;
    {
        const auto names = splitFields(header, delimiters);
        std::size_t code = names.size(), date = names.size(), flag = names.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string name = MUtils::trim(names[i]);
            if (name == "CALENDAR_C")
                code = i;
            else if (name == "HOLIDAY_D")
                date = i;
            else if (name == "GLOBAL_F")
                flag = i;
        }
        if (code < names.size() && date < names.size()) {
            codeColumn = code;
            dateColumn = date;
        }
        if (flag < names.size()) flagColumn = flag;
    }

    // Read into a fresh table: a file that fails part-way leaves the loaded one as it was.
    HolidayTable::Table table;
    std::string line;
    bool recurring = false;
    for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (isBlankLine(line)) continue;
        const auto malformed = [&](const std::string& reason) {
            KEZ_FAIL_IN(where, "Malformed line ", lineNumber, " of holiday file '", path, "': ", reason);
        };
        const auto fields = splitFields(line, delimiters);
        if (fields.size() <= std::max(codeColumn, dateColumn)) malformed("missing centre code or date");
        const auto codes = Calendar::SplitCentreCodes(MUtils::trim(fields[codeColumn]));
        if (codes.empty()) malformed("empty centre code");
        Date date;
        try {
            date = Date(fields[dateColumn]);
        } catch (const char* text) {
            malformed(text);
        } catch (const Error& e) {
            malformed(e.message());
        }
        if (date.IsNull()) malformed("empty date");
        if (flagColumn < fields.size()) recurring = MUtils::trim(fields[flagColumn]) == "1";

        std::vector<Date> dates;
        if (recurring) {
            const int day = date.DayOfMonth();
            const int month = date.Month();
            for (int year = startYear; year <= endYear; ++year) {
                // A recurring 29 February exists only in leap years.
                if (month == 2 && day == 29 && !Date::isLeapYear(year)) continue;
                dates.emplace_back(day, month, year);
            }
        } else if (!(date < start) && !(end < date)) {
            dates.push_back(date);
        }
        for (const auto& code : codes) {
            auto& list = table[code];
            list.insert(list.end(), dates.begin(), dates.end());
        }
    }
    if (in.bad()) KEZ_FAIL_IN(where, "Reading the holiday file '", path, "' failed");
    return shared.install(canonical, time, std::move(table));
}

} // namespace

std::string Calendar::ExportHolidays(bool includeAll) const {
    std::ostringstream out;
    out << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n";
    for (const auto& [code, list] : m_calendarHolder) {
        if (!includeAll && (code == NonUsdCentre || (code == AddedCentre && list.empty()))) continue;
        for (const auto& date : list) out << std::left << std::setw(10) << code << ';' << date.ToISOString() << ";0\n";
    }
    return out.str();
}

} // namespace kez
