#include "kez/time/Calendar.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/Logger.hpp"
#include "kez/time/MUtils.hpp"
#include "kez/time/CalendarReport.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/RollDates.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

namespace kez {

namespace {

const char* const AddedCentre = "Added";
const char* const NonUsdCentre = "NONUSD";
const char* const CentreSeparators = ",/|&-+.%$# ";

void sortUnique(std::vector<Date>& dates) {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
}

bool isWeekend(const Date& date) {
    const int w = date.Weekday();
    return w == 1 || w == 7;
}

// Splits keeping empty fields: adjacent delimiters give an empty field between them.
std::vector<std::string> splitFields(const std::string& line, const std::string& delimiters) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (delimiters.find(c) != std::string::npos) fields.emplace_back();
        else fields.back() += c;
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

// Third Wednesday of a month: the day from the weekday w (1 Sunday .. 7 Saturday) of its 1st.
Date thirdWednesday(int month, int year) {
    const int w = Date(1, month, year).Weekday();
    return Date(w <= 4 ? 19 - w : 26 - w, month, year);
}

// The quarterly IMM date strictly after the date.
Date nextImmDate(const Date& date) {
    Date from = date;
    for (;;) {
        const int month = ((from.Month() + 2) / 3) * 3;
        const Date candidate = thirdWednesday(month, from.Year());
        if (date < candidate) return candidate;
        from = candidate.Advance(1, Months);
    }
}

// The LME delivery date (third Wednesday of a month) on or after the date.
Date nextLmeDate(const Date& date) {
    const Date candidate = thirdWednesday(date.Month(), date.Year());
    if (!(candidate < date)) return candidate;
    const Date next = Date(1, date.Month(), date.Year()).Advance(1, Months);
    return thirdWednesday(next.Month(), next.Year());
}

bool isMonthLike(const Period& tenor) {
    return tenor.units() == Months || tenor.units() == Years || (tenor.units() == Days && tenor.length() >= 30);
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

// ----------------------------------------------------------------------------------------------
// Construction and filling

Calendar::Calendar() : m_calendarHolder{{AddedCentre, {}}} {}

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
    static const char* const directories[] = {".",     "..",            "../control", "../data", "../..",
                                              "../../control", "../../data", "../../..",   "../../../config"};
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
        const std::string dataDirectory = inBuildTree ? std::string(KEZ_SOURCE_DATA_DIR)
                                                      : joinPath(baseDirectory, KEZ_INSTALLED_DATA_FROM_LIBDIR);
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
    LoadHolidaysFromFile(file, ";", Date(), Date());
    logInfo("Holiday.txt loaded from: " + file);
    for (const auto& piece : MUtils::splitString(codes)) AddCentre(piece);
    RebuildNonUsd();
}

Calendar::Calendar(const Calendar& other)
    : ObjectInterface(other), m_calendarHolder(other.m_calendarHolder), m_nonUsdHolidays(other.m_nonUsdHolidays) {}

Calendar::Calendar(Calendar&& other) noexcept
    : ObjectInterface(other), m_calendarHolder(std::move(other.m_calendarHolder)),
      m_nonUsdHolidays(std::move(other.m_nonUsdHolidays)) {
    other.m_calendarHolder.clear();
    other.m_nonUsdHolidays.clear();
}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        m_calendarHolder = other.m_calendarHolder;
        m_nonUsdHolidays = other.m_nonUsdHolidays;
    }
    return *this;
}

Calendar& Calendar::operator=(Calendar&& other) noexcept {
    if (this != &other) {
        m_calendarHolder = std::move(other.m_calendarHolder);
        m_nonUsdHolidays = std::move(other.m_nonUsdHolidays);
        other.m_calendarHolder.clear();
        other.m_nonUsdHolidays.clear();
    }
    return *this;
}

Calendar::~Calendar() = default;

const std::type_info& Calendar::GetTypeInfo() const { return typeid(Calendar); }

ReportTable Calendar::Report() const { return CalendarReport(*this); }

boost::shared_ptr<Calendar> Calendar::Clone() const {
    boost::shared_ptr<Calendar> copy(new Calendar());
    copy->m_calendarHolder = m_calendarHolder;
    return copy;
}

void Calendar::Reset() {
    m_calendarHolder.clear();
    m_calendarHolder[AddedCentre];
}

std::vector<std::string> Calendar::SplitCentreCodes(const std::string& text) {
    auto codes = splitByAny(toUpper(text), CentreSeparators);
    for (auto& code : codes)
        if (code == "ADDED") code = AddedCentre;
    return codes;
}

void Calendar::AddCentre(const std::string& code) {
    for (const auto& c : SplitCentreCodes(code)) {
        auto& list = m_calendarHolder[c];
        HolidayTable::instance().copyCentre(c, list);
        std::sort(list.begin(), list.end());
    }
}

bool Calendar::addToCentres(const std::string& code, const std::vector<Date>& dates) {
    const auto codes = SplitCentreCodes(code);
    if (codes.empty()) KEZ_FAIL_IN("kez::Calendar::SetHolidays", "No financial center code given for the holidays");
    bool rebuild = false;
    for (const auto& c : codes) {
        auto& list = m_calendarHolder[c];
        list.insert(list.end(), dates.begin(), dates.end());
        sortUnique(list);
        if (c != "USD" && c != NonUsdCentre) rebuild = true;
    }
    return rebuild;
}

void Calendar::SetHolidays(const std::string& code, const std::vector<Date>& dates) {
    if (addToCentres(code, dates)) RebuildNonUsd();
}

// The union only grows as centres gain holidays, so one rebuild after the last centre gives what a
// rebuild after each would; a failure part-way still leaves the union of the centres already set.
void Calendar::SetHolidays(const std::vector<std::pair<std::string, std::vector<Date>>>& centres) {
    bool rebuild = false;
    try {
        for (const auto& [code, dates] : centres)
            if (addToCentres(code, dates)) rebuild = true;
    } catch (...) {
        if (rebuild) RebuildNonUsd();
        throw;
    }
    if (rebuild) RebuildNonUsd();
}

void Calendar::AddHolidays(const std::vector<Date>& dates) {
    auto& list = m_calendarHolder[AddedCentre];
    list.insert(list.end(), dates.begin(), dates.end());
    std::sort(list.begin(), list.end());
}

void Calendar::RebuildNonUsd() {
    std::vector<Date> all;
    for (const auto& [code, list] : m_calendarHolder)
        if (code != "USD") all.insert(all.end(), list.begin(), list.end());
    sortUnique(all);
    m_nonUsdHolidays = all;
    m_calendarHolder[NonUsdCentre] = std::move(all);
}

std::vector<Date> Calendar::Dates(const std::string& code) const {
    const auto codes = SplitCentreCodes(code);
    if (codes.empty()) KEZ_FAIL("Can't find the fincancial center code '", code, "' in the calendar");
    std::vector<Date> dates;
    // A centre named again adds nothing new: a long text repeating one code must not copy its
    // holidays once per repetition.
    std::set<const std::vector<Date>*> taken;
    for (const auto& c : codes) {
        const auto it = m_calendarHolder.find(c);
        if (it == m_calendarHolder.end())
            KEZ_FAIL("Can't find the fincancial center code '", codes.size() == 1 ? code : c, "' in the calendar");
        if (codes.size() == 1) return it->second;
        if (taken.insert(&it->second).second) dates.insert(dates.end(), it->second.begin(), it->second.end());
    }
    // Several centres: their holidays together.
    sortUnique(dates);
    return dates;
}

std::vector<std::string> Calendar::CentreCodes(const Holder& holder) const {
    const Holder& source = holder.empty() ? m_calendarHolder : holder;
    std::vector<std::string> codes;
    codes.reserve(source.size());
    for (const auto& entry : source) codes.push_back(entry.first);
    return codes;
}

int Calendar::CentreCount() const {
    int count = 0;
    for (const auto& entry : m_calendarHolder)
        if (entry.first != AddedCentre && entry.first != NonUsdCentre) ++count;
    return count;
}

bool Calendar::hasNoCentre() const {
    for (const auto& entry : m_calendarHolder)
        if (!entry.first.empty() && entry.first != AddedCentre && entry.first != NonUsdCentre) return false;
    return true;
}

bool Calendar::IsHolidayOf(const std::string& code, const Date& date) const {
    for (const auto& c : SplitCentreCodes(code)) {
        const auto it = m_calendarHolder.find(c);
        if (it != m_calendarHolder.end() && std::binary_search(it->second.begin(), it->second.end(), date))
            return true;
    }
    return false;
}

Calendar::Holder Calendar::SelectCentres(const std::string& text) {
    const auto codes = SplitCentreCodes(text);
    if (codes.empty()) return m_calendarHolder;
    Holder selected;
    for (const auto& code : codes) selected[code] = m_calendarHolder[code];
    return selected;
}

DateAdjusterRule Calendar::stringToDateAdjusterRule(const std::string& text) {
    return kez::stringToDateAdjusterRule(text);
}

// ----------------------------------------------------------------------------------------------
// Holiday files

void Calendar::LoadHolidaysFromFile(const std::string& path, const std::string& delimiters, const Date& startDate,
                                    const Date& endDate) const {
    if (!opensForReading(path)) KEZ_FAIL("File cannot be found!");
    LoadMurexHolidays(path, delimiters, startDate, endDate);
}

void Calendar::LoadMurexHolidays(const std::string& path, const std::string& delimiters, const Date& startDate,
                                 const Date& endDate) {
    const char* const where = "kez::Calendar::LoadMurexHolidays";
    if (path.empty()) KEZ_FAIL_IN(where, "No holiday file provided");
    const std::string canonical = canonicalPath(path);
    const long long time = modificationTime(path);
    auto& shared = HolidayTable::instance();
    if (shared.holds(canonical, time)) return;

    // Anything but a regular file reads as a file that did not open.
    std::ifstream in;
    if (isRegularFile(path)) in.open(path, std::ios::binary);
    std::string header;
    if (in.is_open()) std::getline(in, header);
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
            if (name == "CALENDAR_C") code = i;
            else if (name == "HOLIDAY_D") date = i;
            else if (name == "GLOBAL_F") flag = i;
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
        const auto codes = SplitCentreCodes(MUtils::trim(fields[codeColumn]));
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
    shared.install(canonical, time, std::move(table));
}

std::string Calendar::ExportHolidays(bool includeAll) const {
    std::ostringstream out;
    out << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n";
    for (const auto& [code, list] : m_calendarHolder) {
        if (!includeAll && (code == NonUsdCentre || (code == AddedCentre && list.empty()))) continue;
        for (const auto& date : list) out << std::left << std::setw(10) << code << ';' << date.ToISOString() << ";0\n";
    }
    return out.str();
}

// ----------------------------------------------------------------------------------------------
// Business-day arithmetic

Calendar::Lists Calendar::resolve(const std::string& codes) {
    Lists lists;
    const auto named = SplitCentreCodes(codes);
    if (named.empty()) {
        lists.reserve(m_calendarHolder.size());
        for (const auto& entry : m_calendarHolder) lists.push_back(&entry.second);
    } else {
        // Each centre's list is searched once however often the text names it: every day stepped
        // over is tested against every list, so repetitions would multiply the work.
        std::set<const std::vector<Date>*> taken;
        for (const auto& code : named) {
            const auto* list = &m_calendarHolder[code];
            if (taken.insert(list).second) lists.push_back(list);
        }
    }
    return lists;
}

std::vector<std::string> Calendar::namedCentres(const std::string& codes) {
    resolve(codes); // adds the named centres the calendar lacks
    const auto named = SplitCentreCodes(codes);
    return named.empty() ? CentreCodes() : named;
}

bool Calendar::isBusinessDay(const Date& date, const Lists& lists) {
    if (date.IsNull() || isWeekend(date)) return false;
    for (const auto* list : lists)
        if (std::binary_search(list->begin(), list->end(), date)) return false;
    return true;
}

bool Calendar::IsBusinessDay(const Date& date, const std::string& codes) { return isBusinessDay(date, resolve(codes)); }

Date Calendar::adjust(const Date& date, DateAdjusterRule rule, const Lists& lists) {
    if (date.IsNull()) throw "Can't adjust a null date";
    switch (rule) {
    case Actual:
        return date;
    case Following:
    case ModifiedFollowing: {
        Date d = date;
        while (!isBusinessDay(d, lists)) ++d;
        if (rule == ModifiedFollowing && d.Month() != date.Month()) return adjust(date, Preceding, lists);
        return d;
    }
    case Preceding:
    case ModifiedPreceding: {
        Date d = date;
        while (!isBusinessDay(d, lists)) --d;
        if (rule == ModifiedPreceding && d.Month() != date.Month()) return adjust(date, Following, lists);
        return d;
    }
    case IMM:
        return nextImmDate(date);
    case LME:
        return nextLmeDate(date);
    }
    throw "Unknown adjusting rule";
}

Date Calendar::Adjust(const Date& date, DateAdjusterRule rule, const std::string& codes) {
    return adjust(date, rule, resolve(codes));
}

Date Calendar::addBusinessDays(const Date& date, int n, const Lists& lists) {
    Date d = date;
    if (n > 0) {
        for (int count = 0; count < n;)
            if (isBusinessDay(++d, lists)) ++count;
    } else if (n < 0) {
        for (long long count = 0; count > static_cast<long long>(n);)
            if (isBusinessDay(--d, lists)) --count;
    }
    return d;
}

Date Calendar::AddBusinessDays(const Date& date, int n, const std::string& codes) {
    return addBusinessDays(date, n, resolve(codes));
}

int Calendar::BusinessDaysBetween(const Date& start, const Date& end, const std::string& codes) {
    const Lists lists = resolve(codes);
    if (!isBusinessDay(start, lists)) throw "Input 1: Start Date is not a business day";
    if (!isBusinessDay(end, lists)) throw "Input 2: End Date is not a business day";
    if (end < start) throw "End date must be on or after start date";
    int count = 0;
    for (Date d = start; d < end; ++count) d = addBusinessDays(d, 1, lists);
    return count;
}

bool Calendar::isLastBusinessDayOfMonth(const Date& date, const Lists& lists) {
    if (!isBusinessDay(date, lists)) return false;
    // The next business day is found over every centre of the calendar, not only the named ones.
    return addBusinessDays(date, 1, resolve("")).Month() != date.Month();
}

bool Calendar::IsLastBusinessDayOfMonth(const Date& date, const std::string& codes) {
    return isLastBusinessDayOfMonth(date, resolve(codes));
}

Date Calendar::Advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                       const std::string& codes) {
    const Lists lists = resolve(codes);
    Date r = date.Advance(tenor.length(), tenor.units());
    if (!endOfMonth || !isMonthLike(tenor)) return r;
    if (businessEndOfMonth && isLastBusinessDayOfMonth(date, lists)) {
        r = adjust(r, ModifiedFollowing, lists);
        while (!isLastBusinessDayOfMonth(r, lists)) ++r;
    } else if (!businessEndOfMonth && date.IsEndOfMonth() && !r.IsEndOfMonth()) {
        r = r.EndOfMonth();
    }
    return r;
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                         bool businessEndOfMonth, const std::string& codes) {
    return Adjust(Advance(date, tenor, endOfMonth, businessEndOfMonth, codes), rule, codes);
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth) {
    const Date r = Advance(date, tenor, endOfMonth, businessEndOfMonth, "");
    return Adjust(r, isMonthLike(tenor) ? ModifiedFollowing : Following, "");
}

Date Calendar::AdvanceAdjusted(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                               bool businessEndOfMonth) {
    const Date x = Advance(date, tenor, endOfMonth, businessEndOfMonth, "");
    const Date result = Adjust(x, rule, "");
    return date < result ? result : Adjust(x, Following, "");
}

// ----------------------------------------------------------------------------------------------
// Futures and commodity roll dates

Date Calendar::NextFutureRollDate(const std::string& market, const Date& date) {
    return kez::NextFutureRollDate(*this, market, date);
}

Date Calendar::NextCommodityDeliveryDate(const std::string& market, const Date& date) {
    return kez::NextCommodityDeliveryDate(market, date);
}

Date Calendar::MonthEnd(const Date& date) { return kez::MonthEnd(date); }

Date Calendar::NextFriday(const Date& date) { return kez::NextFriday(date); }

// ----------------------------------------------------------------------------------------------
// FX dates

Date Calendar::ValueDate(const Date& date, bool forward, const std::string& codes) {
    const auto named = namedCentres(codes);
    const int s = forward ? 1 : -1;
    int lag = 2 * s;
    for (const char* oneDay : {"CAD", "RUB", "TRY"})
        if (std::find(named.begin(), named.end(), oneDay) != named.end() && CentreCount() == 2) lag = s;

    Date d1 = date + s;
    while (isWeekend(d1)) d1 = d1 + s;

    const auto& usd = m_calendarHolder["USD"];
    if (lag == s) return AddBusinessDays(date, lag, codes);
    if (!std::binary_search(usd.begin(), usd.end(), d1)) {
        const auto explicitCodes = SplitCentreCodes(codes);
        const bool onlyUsd = explicitCodes.size() == 1 && explicitCodes.front() == "USD";
        if (!explicitCodes.empty() && !onlyUsd && CentreCount() == 2)
            return AddBusinessDays(date, lag, codes + "/USD");
        return AddBusinessDays(date, lag, "");
    }
    // The first day is a US holiday: count the days on the non-US centres only.
    return AddBusinessDays(date, lag, NonUsdCentre);
}

Date Calendar::ValueDate(const Date& date, const Period& tenor, const std::string& codes, bool tenorEnd) {
    const Date spot = ValueDate(date, true, codes);
    std::string t = tenor.text();
    // Slash forms name the same tenors as their short forms.
    if (t == "O/N") t = "ON";
    else if (t == "T/N") t = "TN";
    else if (t == "S/N") t = "SN";
    else if (t == "S/W") t = "SW";
    const Period oneDay(1, Days);
    if (t == "ON") return tenorEnd ? AddPeriod(date, tenor, Following, false, false, "") : date;
    if (t == "TODAY") return date;
    if (t == "TOM") return tenorEnd ? AddPeriod(date, tenor, Following, false, false, "") : date;
    if (t == "TN") {
        const Date x = AddPeriod(date, oneDay, Following, false, false, "");
        return tenorEnd ? AddPeriod(x, tenor, Following, false, false, "") : x;
    }
    const char last = t.empty() ? '\0' : t.back();
    if (t == "SN" || t == "SW" || t == "1W" || t == "2W" || t == "3W" || t == "4W" || last == 'D' || last == 'd' ||
        last == 'W' || last == 'w')
        return tenorEnd ? AddPeriod(spot, tenor, Following, false, false, "") : spot;
    return tenorEnd ? AddPeriod(spot, tenor, ModifiedFollowing, true, false, "") : spot;
}

Date Calendar::FXODeliveryDate(const Date& date, const std::string& /*codes*/) { return ValueDate(date, true, ""); }

Date Calendar::FXOExpiryDate(const Date& deliveryDate, const std::string& codes) {
    const auto named = namedCentres(codes);
    const auto has = [&](const char* code) { return std::find(named.begin(), named.end(), code) != named.end(); };
    if (has("CNY")) {
        const Date dayBefore = deliveryDate - 1;
        if (std::binary_search(m_nonUsdHolidays.begin(), m_nonUsdHolidays.end(), dayBefore))
            return AddBusinessDays(deliveryDate, -2, NonUsdCentre);
        return AddBusinessDays(deliveryDate, -2, "CNY");
    }
    const int lag = has("CAD") || has("RUB") || has("TRY") ? -1 : -2;
    return AddBusinessDays(deliveryDate, lag, codes);
}

std::pair<Date, Date> Calendar::FXODeliveryExpiryDates(const Date& referenceDate, const Period& tenor,
                                                       const Date& spotDate, const std::string& /*codes*/) {
    const Date spot = spotDate.IsNull() ? ValueDate(referenceDate, true, "") : spotDate;
    if (spot < referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    std::string t = tenor.text();
    if (t == "T/N") t = "TN";
    else if (t == "S/N") t = "SN";
    else if (t == "S/W") t = "SW";
    Date delivery, expiry;
    if (t == "TN") {
        expiry = AddPeriod(referenceDate, Period(2, Days), Following, false, false, "");
        delivery = ValueDate(expiry, true, "");
    } else if (t == "SN") {
        delivery = AddPeriod(spot, Period(1, Days), Following, false, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else if (tenor.units() == Days && tenor.length() == 1) {
        expiry = AddPeriod(referenceDate, tenor, Following, false, false, "");
        delivery = ValueDate(expiry, true, "");
    } else if (t == "SW" || tenor.units() == Weeks) {
        delivery = AddPeriod(spot, tenor, Following, false, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else if (tenor.units() == Months || tenor.units() == Years) {
        delivery = AddPeriod(spot, tenor, ModifiedFollowing, true, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else {
        expiry = referenceDate + static_cast<std::int64_t>(tenor.length());
        while (isWeekend(expiry)) ++expiry;
        // Stepping back off Chinese holidays must not leave the expiry on a weekend either.
        while (IsHolidayOf("CNY", expiry) || isWeekend(expiry)) --expiry;
        delivery = ValueDate(expiry, true, "");
    }
    return {delivery, expiry};
}

Date Calendar::FXODeliveryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                        const std::string& codes) {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).first;
}

Date Calendar::FXOExpiryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                      const std::string& codes) {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).second;
}

} // namespace kez
