#include "kez/time/Calendar.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/Logger.hpp"
#include "kez/time/MUtils.hpp"
#include "kez/time/CalendarReport.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/RollDates.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace kez {

namespace {

const char* const AddedCentre = "Added";
const char* const NonUsdCentre = "NONUSD";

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

bool isMonthLike(std::int32_t length, TimeUnit unit) {
    return unit == Months || unit == Years || (unit == Days && length >= 30);
}

bool isMonthLike(const Period& tenor) { return isMonthLike(tenor.length(), tenor.units()); }

// The range errors of stepping a date past either end of the valid range, raised by the step itself.
[[noreturn]] void stepPastLastDate() {
    Date last(Date::MaxSerial);
    ++last;
    throw "unreachable"; // the step above throws
}

[[noreturn]] void stepPastFirstDate() {
    Date first(Date::MinSerial);
    --first;
    throw "unreachable";
}

// The separators of centre codes, ",/|&-+.%$#" and blank, as one jump rather than a loop over a
// text: every code text of every query goes through here.
bool isCentreSeparator(char c) {
    switch (c) {
    case ',': case '/': case '|': case '&': case '-': case '+': case '.': case '%': case '$': case '#': case ' ':
        return true;
    default:
        return false;
    }
}

// "Added" and "NONUSD", told apart by length before their letters.
bool isPseudoCentre(const std::string& code) {
    return (code.size() == 5 && code.compare(AddedCentre) == 0) ||
           (code.size() == 6 && code.compare(NonUsdCentre) == 0);
}

// Calls f(code) for each code of a centre-code text in order: upper-cased (ASCII letters only, as
// the classic locale does), cut at the separators, empty pieces dropped, "ADDED" read as the
// pseudo-centre "Added". One buffer serves every piece, so short codes cost no allocation.
template <typename F>
void forEachCentreCode(const std::string& text, F&& f) {
    std::string code;
    const auto flush = [&] {
        if (code.empty()) return;
        if (code == "ADDED") f(std::string(AddedCentre));
        else f(code);
        code.clear();
    };
    for (char c : text) {
        if (isCentreSeparator(c)) flush();
        else code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    flush();
}

// What the FX date rules ask of a centre-code text, found in one pass that builds no string: the
// pieces are those forEachCentreCode gives, compared without regard to ASCII case.
struct CentreCodeFacts {
    int count = 0;           // codes named
    bool firstIsUsd = false; // the first code named is "USD"
    bool oneDaySpot = false; // "CAD", "RUB" or "TRY" is named
};

bool pieceIs(const char* piece, std::size_t length, const char* code) {
    for (std::size_t i = 0; i < length; ++i) {
        if (code[i] == '\0') return false;
        const char c = piece[i];
        if (((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c) != code[i]) return false;
    }
    return code[length] == '\0';
}

CentreCodeFacts centreCodeFacts(const std::string& text) {
    CentreCodeFacts facts;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (isCentreSeparator(data[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < size && !isCentreSeparator(data[end])) ++end;
        const char* piece = data + i;
        const std::size_t length = end - i;
        if (facts.count == 0) facts.firstIsUsd = pieceIs(piece, length, "USD");
        ++facts.count;
        if (pieceIs(piece, length, "CAD") || pieceIs(piece, length, "RUB") || pieceIs(piece, length, "TRY"))
            facts.oneDaySpot = true;
        i = end;
    }
    return facts;
}

bool isCode(const std::string& key, const char (&code)[4]) {
    return key.size() == 3 && key[0] == code[0] && key[1] == code[1] && key[2] == code[2];
}

// What the FX date rules ask of the centres held, in one pass over them that builds no string.
struct HeldCentreFacts {
    int count = 0;                          // centres held, the pseudo-centres left out
    bool oneDaySpot = false;                // "CAD", "RUB" or "TRY" is held
    const std::vector<Date>* usd = nullptr; // the "USD" list when it is held
};

HeldCentreFacts heldCentreFacts(const std::map<std::string, std::vector<Date>>& holder) {
    HeldCentreFacts facts;
    for (const auto& entry : holder) {
        const std::string& key = entry.first;
        if (isCode(key, "USD")) facts.usd = &entry.second;
        else if (isCode(key, "CAD") || isCode(key, "RUB") || isCode(key, "TRY")) facts.oneDaySpot = true;
        if (!isPseudoCentre(key)) ++facts.count;
    }
    return facts;
}

bool namesAnyCentre(const std::string& text) {
    for (char c : text)
        if (!isCentreSeparator(c)) return true;
    return false;
}

} // namespace

namespace detail {

// One bit per serial day number up to the end of the valid range: the business days of a set of
// centres, or the month ends. The null date and the serials before the range are never in a set,
// so 0 can stand for "none" in the searches below.
struct DaySet {
    static constexpr std::int32_t Words = Date::MaxSerial / 64 + 1;
    std::array<std::uint64_t, Words> bits;

    bool test(std::int32_t serial) const { return (bits[serial >> 6] >> (serial & 63)) & 1u; }

    static std::uint64_t upTo(std::int32_t bit) { return bit == 63 ? ~0ull : (1ull << (bit + 1)) - 1; }

    // The first business day in [from, to], or 0.
    std::int32_t firstIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        std::int32_t w = from >> 6;
        const std::int32_t lastWord = to >> 6;
        std::uint64_t word = bits[w] & (~0ull << (from & 63));
        for (;;) {
            if (w == lastWord) word &= upTo(to & 63);
            if (word != 0) return (w << 6) + __builtin_ctzll(word);
            if (w == lastWord) return 0;
            word = bits[++w];
        }
    }

    // The last business day in [from, to], or 0.
    std::int32_t lastIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        std::int32_t w = to >> 6;
        const std::int32_t firstWord = from >> 6;
        std::uint64_t word = bits[w] & upTo(to & 63);
        for (;;) {
            if (w == firstWord) word &= ~0ull << (from & 63);
            if (word != 0) return (w << 6) + 63 - __builtin_clzll(word);
            if (w == firstWord) return 0;
            word = bits[--w];
        }
    }

    // The number of business days in [from, to].
    std::int64_t countIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        const std::int32_t firstWord = from >> 6;
        const std::int32_t lastWord = to >> 6;
        std::int64_t count = 0;
        for (std::int32_t w = firstWord; w <= lastWord; ++w) {
            std::uint64_t word = bits[w];
            if (w == firstWord) word &= ~0ull << (from & 63);
            if (w == lastWord) word &= upTo(to & 63);
            count += __builtin_popcountll(word);
        }
        return count;
    }

    // The n-th business day after `from` (n >= 1), or 0 when the range ends first.
    std::int32_t nthAfter(std::int32_t from, std::int64_t n) const {
        const std::int32_t position = from + 1;
        if (position > Date::MaxSerial) return 0;
        // The next business day, the commonest step, needs no counting (a call on this target).
        if (n == 1) return firstIn(position, Date::MaxSerial);
        std::int32_t w = position >> 6;
        std::uint64_t word = bits[w] & (~0ull << (position & 63));
        for (;;) {
            const std::int64_t here = __builtin_popcountll(word);
            if (here >= n) {
                for (std::int64_t i = 1; i < n; ++i) word &= word - 1;
                return (w << 6) + __builtin_ctzll(word);
            }
            n -= here;
            if (++w >= Words) return 0;
            word = bits[w];
        }
    }

    // The n-th business day before `from` (n >= 1), or 0 when the range ends first.
    std::int32_t nthBefore(std::int32_t from, std::int64_t n) const {
        const std::int32_t position = from - 1;
        if (position < Date::MinSerial) return 0;
        std::int32_t w = position >> 6;
        std::uint64_t word = bits[w] & upTo(position & 63);
        for (;;) {
            const std::int64_t here = __builtin_popcountll(word);
            if (here >= n) {
                for (std::int64_t i = 1; i < n; ++i) word &= ~(1ull << (63 - __builtin_clzll(word)));
                return (w << 6) + 63 - __builtin_clzll(word);
            }
            n -= here;
            if (w == 0) return 0;
            word = bits[--w];
        }
    }

    // Monday to Friday over the valid range: the start of every set.
    static const DaySet& weekdays() {
        static const DaySet all = [] {
            DaySet days;
            days.bits.fill(0);
            for (std::int32_t serial = Date::MinSerial; serial <= Date::MaxSerial; ++serial) {
                const std::int32_t w = serial % 7; // 0 Saturday, 1 Sunday
                if (w != 0 && w != 1) days.bits[serial >> 6] |= 1ull << (serial & 63);
            }
            return days;
        }();
        return all;
    }
};

// The business days resolved for the code texts the calendars sharing one holiday store were asked
// about. Entries are never changed or removed while the cache lives, so a reader that has found one
// may use it without a lock; the cache goes with its store, which no query outlives.
struct DayCache {
    struct Text {
        std::string text;
        std::shared_ptr<const DaySet> days;
    };
    // Bounds: a text beyond them is resolved afresh at every query (correct, only slower).
    static constexpr std::size_t MaxTexts = 32;
    static constexpr std::size_t MaxSets = 16;

    // texts[i] is written before count is raised past i, and never again.
    std::array<const Text*, MaxTexts> texts{};
    std::atomic<std::size_t> count{0};
    // Distinct sets of centres (keyed by their codes), shared by texts that name the same centres;
    // guarded by the store's cache mutex.
    std::vector<std::pair<std::string, std::shared_ptr<const DaySet>>> sets;

    DayCache() = default;
    DayCache(const DayCache&) = delete;
    DayCache& operator=(const DayCache&) = delete;
    ~DayCache() {
        for (std::size_t i = 0, n = count.load(std::memory_order_relaxed); i < n; ++i) delete texts[i];
    }

    const DaySet* find(const std::string& text) const {
        const std::size_t n = count.load(std::memory_order_acquire);
        const std::size_t size = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& held = texts[i]->text;
            // Most texts are a few letters: told apart by length and first letter without a call.
            if (held.size() == size && (size == 0 || (held[0] == text[0] && held.compare(text) == 0)))
                return texts[i]->days.get();
        }
        return nullptr;
    }
};

} // namespace detail

namespace {

using detail::DaySet;
using detail::DayCache;

// The last day of every month of the valid range, so that month ends are found without taking
// dates apart into year, month and day (and without the day after 2199-12-31).
const DaySet& monthEnds() {
    static const DaySet ends = [] {
        DaySet days;
        days.bits.fill(0);
        for (std::int32_t year = 1901; year <= 2199; ++year)
            for (std::int32_t month = 1; month <= 12; ++month) {
                const std::int32_t serial = Date(1, month, year).EndOfMonth().SerialNumber();
                days.bits[serial >> 6] |= 1ull << (serial & 63);
            }
        return days;
    }();
    return ends;
}

bool isMonthEnd(const Date& date) { return monthEnds().test(date.SerialNumber()); }

// Serials of the last and the first day of the month of a valid date.
std::int32_t monthEndOf(std::int32_t serial) { return monthEnds().firstIn(serial, Date::MaxSerial); }
std::int32_t monthStartOf(std::int32_t serial) {
    const std::int32_t previousEnd = monthEnds().lastIn(Date::MinSerial, serial - 1);
    return previousEnd == 0 ? Date::MinSerial : previousEnd + 1;
}

std::uint64_t nextStoreVersion() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The stores every calendar starts from: no centre at all, and the empty "Added" entry alone.
// Shared, so that making an empty calendar allocates nothing; one set per thread, because every
// copy and every release of a calendar counts its holders, and threads that make and drop curves
// by the thousand would otherwise all count on the same few words.
const std::shared_ptr<const detail::HolidayStore>& emptyStore() {
    static thread_local const auto store =
        std::make_shared<const detail::HolidayStore>(detail::HolidayStore::Holder());
    return store;
}

const std::shared_ptr<const detail::HolidayStore>& addedOnlyStore() {
    static thread_local const auto store =
        std::make_shared<const detail::HolidayStore>(detail::HolidayStore::Holder{{AddedCentre, {}}});
    return store;
}

const std::shared_ptr<const std::vector<Date>>& noDates() {
    static thread_local const auto dates = std::make_shared<const std::vector<Date>>();
    return dates;
}

} // namespace

namespace detail {

HolidayStore::HolidayStore(Holder centres) : holder(std::move(centres)), version(nextStoreVersion()) {}

HolidayStore::~HolidayStore() { delete cache.load(std::memory_order_acquire); }

SharedHolder::SharedHolder() : m_store(emptyStore()) {}

SharedHolder::SharedHolder(Holder centres) : m_store(std::make_shared<const HolidayStore>(std::move(centres))) {}

SharedHolder& SharedHolder::operator=(Holder centres) {
    m_store = std::make_shared<const HolidayStore>(std::move(centres));
    return *this;
}

SharedDates::SharedDates() : m_dates(noDates()) {}

SharedDates::SharedDates(std::vector<Date> dates)
    : m_dates(dates.empty() ? noDates() : std::make_shared<const std::vector<Date>>(std::move(dates))) {}

SharedDates& SharedDates::operator=(std::vector<Date> dates) {
    m_dates = dates.empty() ? noDates() : std::make_shared<const std::vector<Date>>(std::move(dates));
    return *this;
}

} // namespace detail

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
HolidayTable::Snapshot loadHolidayTable(const std::string& path, const std::string& delimiters,
                                        const Date& startDate, const Date& endDate);

} // namespace

// ----------------------------------------------------------------------------------------------
// Construction and filling

Calendar::Calendar() : m_calendarHolder(addedOnlyStore()) {}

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
    if (!opensForReading(file)) KEZ_FAIL_IN("kez::Calendar::LoadHolidaysFromFile", "File cannot be found!");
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

// Copies share the holidays and the business days resolved from them.
Calendar::Calendar(const Calendar& other) = default;

// A calendar moved from holds no centre.
Calendar::Calendar(Calendar&& other) noexcept
    : ObjectInterface(other), m_calendarHolder(std::move(other.m_calendarHolder)),
      m_nonUsdHolidays(std::move(other.m_nonUsdHolidays)) {
    other.m_calendarHolder = detail::SharedHolder(emptyStore());
    other.m_nonUsdHolidays = detail::SharedDates();
}

Calendar& Calendar::operator=(const Calendar& other) = default;

Calendar& Calendar::operator=(Calendar&& other) noexcept {
    if (this != &other) {
        m_calendarHolder = std::move(other.m_calendarHolder);
        m_nonUsdHolidays = std::move(other.m_nonUsdHolidays);
        other.m_calendarHolder = detail::SharedHolder(emptyStore());
        other.m_nonUsdHolidays = detail::SharedDates();
    }
    return *this;
}

Calendar::~Calendar() = default;

void Calendar::HolidaysChanged() { m_calendarHolder = Holder(m_calendarHolder.get()); }

const std::type_info& Calendar::GetTypeInfo() const { return typeid(Calendar); }

ReportTable Calendar::Report() const { return CalendarReport(*this); }

boost::shared_ptr<Calendar> Calendar::Clone() const {
    boost::shared_ptr<Calendar> copy(new Calendar());
    copy->m_calendarHolder = m_calendarHolder;
    return copy;
}

void Calendar::Reset() { m_calendarHolder = detail::SharedHolder(addedOnlyStore()); }

std::vector<std::string> Calendar::SplitCentreCodes(const std::string& text) {
    std::vector<std::string> codes;
    forEachCentreCode(text, [&](const std::string& code) { codes.push_back(code); });
    return codes;
}

// Every change works on a copy of the holder and installs it whole: copies of the calendar keep
// the holidays they were made with.
void Calendar::AddCentre(const std::string& code) {
    Holder holder = m_calendarHolder.get();
    forEachCentreCode(code, [&](const std::string& c) {
        auto& list = holder[c];
        HolidayTable::instance().copyCentre(c, list);
        std::sort(list.begin(), list.end());
    });
    m_calendarHolder = std::move(holder);
}

bool Calendar::addToCentres(Holder& holder, const std::string& code, const std::vector<Date>& dates) {
    const auto codes = SplitCentreCodes(code);
    if (codes.empty()) KEZ_FAIL_IN("kez::Calendar::SetHolidays", "No financial center code given for the holidays");
    bool rebuild = false;
    for (const auto& c : codes) {
        auto& list = holder[c];
        list.insert(list.end(), dates.begin(), dates.end());
        sortUnique(list);
        if (c != "USD" && c != NonUsdCentre) rebuild = true;
    }
    return rebuild;
}

void Calendar::SetHolidays(const std::string& code, const std::vector<Date>& dates) {
    Holder holder = m_calendarHolder.get();
    if (addToCentres(holder, code, dates)) rebuildNonUsd(holder);
    m_calendarHolder = std::move(holder);
}

// The union only grows as centres gain holidays, so one rebuild after the last centre gives what a
// rebuild after each would; a failure part-way still leaves the centres already set, and their union.
void Calendar::SetHolidays(const std::vector<std::pair<std::string, std::vector<Date>>>& centres) {
    Holder holder = m_calendarHolder.get();
    bool rebuild = false;
    try {
        for (const auto& [code, dates] : centres)
            if (addToCentres(holder, code, dates)) rebuild = true;
    } catch (...) {
        if (rebuild) rebuildNonUsd(holder);
        m_calendarHolder = std::move(holder);
        throw;
    }
    if (rebuild) rebuildNonUsd(holder);
    m_calendarHolder = std::move(holder);
}

void Calendar::AddHolidays(const std::vector<Date>& dates) {
    Holder holder = m_calendarHolder.get();
    auto& list = holder[AddedCentre];
    list.insert(list.end(), dates.begin(), dates.end());
    std::sort(list.begin(), list.end());
    m_calendarHolder = std::move(holder);
}

void Calendar::RebuildNonUsd() {
    Holder holder = m_calendarHolder.get();
    rebuildNonUsd(holder);
    m_calendarHolder = std::move(holder);
}

void Calendar::rebuildNonUsd(Holder& holder) {
    std::vector<Date> all;
    for (const auto& [code, list] : holder)
        if (code != "USD") all.insert(all.end(), list.begin(), list.end());
    sortUnique(all);
    holder[NonUsdCentre] = all;
    m_nonUsdHolidays = std::move(all);
}

std::vector<Date> Calendar::Dates(const std::string& code) const {
    const auto codes = SplitCentreCodes(code);
    if (codes.empty()) KEZ_FAIL("Can't find the fincancial center code '", code, "' in the calendar");
    std::vector<Date> dates;
    // A centre named again adds nothing new: a long text repeating one code must not copy its
    // holidays once per repetition.
    std::vector<const std::vector<Date>*> taken;
    for (const auto& c : codes) {
        const auto it = m_calendarHolder.find(c);
        if (it == m_calendarHolder.end())
            KEZ_FAIL("Can't find the fincancial center code '", codes.size() == 1 ? code : c, "' in the calendar");
        if (codes.size() == 1) return it->second;
        if (std::find(taken.begin(), taken.end(), &it->second) != taken.end()) continue;
        taken.push_back(&it->second);
        dates.insert(dates.end(), it->second.begin(), it->second.end());
    }
    // Several centres: their holidays together.
    sortUnique(dates);
    return dates;
}

std::vector<std::string> Calendar::CentreCodes(const Holder& holder) const {
    const Holder& source = holder.empty() ? m_calendarHolder.get() : holder;
    std::vector<std::string> codes;
    codes.reserve(source.size());
    for (const auto& entry : source) codes.push_back(entry.first);
    return codes;
}

int Calendar::CentreCount() const {
    int count = 0;
    for (const auto& entry : m_calendarHolder)
        if (!isPseudoCentre(entry.first)) ++count;
    return count;
}

bool Calendar::hasNoCentre() const {
    for (const auto& entry : m_calendarHolder)
        if (!entry.first.empty() && entry.first != AddedCentre && entry.first != NonUsdCentre) return false;
    return true;
}

bool Calendar::IsHolidayOf(const std::string& code, const Date& date) const {
    bool holiday = false;
    forEachCentreCode(code, [&](const std::string& c) {
        if (holiday) return;
        const auto it = m_calendarHolder.find(c);
        holiday = it != m_calendarHolder.end() && std::binary_search(it->second.begin(), it->second.end(), date);
    });
    return holiday;
}

Calendar::Holder Calendar::SelectCentres(const std::string& text) const {
    if (!namesAnyCentre(text)) return m_calendarHolder.get();
    Holder selected;
    forEachCentreCode(text, [&](const std::string& code) {
        const auto it = m_calendarHolder.find(code);
        selected[code] = it == m_calendarHolder.end() ? std::vector<Date>() : it->second;
    });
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
    loadHolidayTable(path, delimiters, startDate, endDate);
}

namespace {

HolidayTable::Snapshot loadHolidayTable(const std::string& path, const std::string& delimiters,
                                        const Date& startDate, const Date& endDate) {
    const char* const where = "kez::Calendar::LoadMurexHolidays";
    if (path.empty()) KEZ_FAIL_IN(where, "No holiday file provided");
    const std::string canonical = canonicalPath(path);
    const long long time = modificationTime(path);
    auto& shared = HolidayTable::instance();
    if (auto held = shared.snapshotIfHolds(canonical, time)) return held;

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

// ----------------------------------------------------------------------------------------------
// Business days of a code text

Calendar::Resolved Calendar::resolve(const std::string& codes) const {
    const detail::HolidayStore& store = m_calendarHolder.store();
    if (const DayCache* cache = store.cache.load(std::memory_order_acquire))
        if (const DaySet* days = cache->find(codes)) return Resolved{days, nullptr};
    return resolveAndCache(store, codes);
}

Calendar::Resolved Calendar::resolveAndCache(const detail::HolidayStore& store, const std::string& codes) const {
    const std::lock_guard<std::mutex> lock(store.cacheMutex);
    DayCache* cache = store.cache.load(std::memory_order_acquire);
    if (cache == nullptr) {
        cache = new DayCache();
        store.cache.store(cache, std::memory_order_release);
    }
    // Another thread may have resolved the text meanwhile.
    if (const DaySet* days = cache->find(codes)) return Resolved{days, nullptr};

    // The centres the text names that the calendar holds, in key order; a centre it lacks has no
    // holidays and adds nothing. No centre named means every centre.
    const Holder& holder = store.holder;
    std::vector<Holder::const_iterator> centres;
    if (!namesAnyCentre(codes)) {
        for (auto it = holder.begin(); it != holder.end(); ++it) centres.push_back(it);
    } else {
        forEachCentreCode(codes, [&](const std::string& code) {
            const auto it = holder.find(code);
            if (it != holder.end()) centres.push_back(it);
        });
        std::sort(centres.begin(), centres.end(), [](auto a, auto b) { return a->first < b->first; });
        centres.erase(std::unique(centres.begin(), centres.end()), centres.end());
    }
    std::string key;
    for (const auto& it : centres) key.append(std::to_string(it->first.size())).append(":").append(it->first);

    // Texts that name the same centres ("USD/GBP", "gbp,usd") share one set of days.
    std::shared_ptr<const DaySet> days;
    for (const auto& set : cache->sets)
        if (set.first == key) days = set.second;
    if (!days) {
        auto fresh = std::make_shared<DaySet>(DaySet::weekdays());
        for (const auto& it : centres)
            for (const Date& holiday : it->second) {
                const std::int32_t serial = holiday.SerialNumber();
                if (serial >= Date::MinSerial && serial <= Date::MaxSerial)
                    fresh->bits[serial >> 6] &= ~(1ull << (serial & 63));
            }
        days = std::move(fresh);
        if (cache->sets.size() < DayCache::MaxSets) cache->sets.emplace_back(std::move(key), days);
    }
    const std::size_t n = cache->count.load(std::memory_order_relaxed);
    if (n == DayCache::MaxTexts) return Resolved{days.get(), days};
    cache->texts[n] = new DayCache::Text{codes, days};
    cache->count.store(n + 1, std::memory_order_release);
    return Resolved{days.get(), nullptr};
}

// ----------------------------------------------------------------------------------------------
// Business-day arithmetic

namespace {

bool isBusinessDay(const Date& date, const DaySet& days) { return days.test(date.SerialNumber()); }

Date adjustBy(const Date& date, DateAdjusterRule rule, const DaySet& days) {
    if (date.IsNull()) throw "Can't adjust a null date";
    const std::int32_t serial = date.SerialNumber();
    switch (rule) {
    case Actual:
        return date;
    case Following: {
        const std::int32_t found = days.firstIn(serial, Date::MaxSerial);
        if (found == 0) stepPastLastDate();
        return Date(found);
    }
    case ModifiedFollowing: {
        if (days.test(serial)) return date;
        // Searched only up to the month's end: beyond it the preceding day is taken anyway.
        const std::int32_t found = days.firstIn(serial, monthEndOf(serial));
        return found != 0 ? Date(found) : adjustBy(date, Preceding, days);
    }
    case Preceding: {
        const std::int32_t found = days.lastIn(Date::MinSerial, serial);
        if (found == 0) stepPastFirstDate();
        return Date(found);
    }
    case ModifiedPreceding: {
        if (days.test(serial)) return date;
        const std::int32_t found = days.lastIn(monthStartOf(serial), serial);
        return found != 0 ? Date(found) : adjustBy(date, Following, days);
    }
    case IMM:
        return nextImmDate(date);
    case LME:
        return nextLmeDate(date);
    }
    throw "Unknown adjusting rule";
}

// The date itself is never tested; every business day after (or before) it counts.
Date addBusinessDaysBy(const Date& date, std::int64_t n, const DaySet& days) {
    if (n == 0) return date;
    if (date.IsNull()) {
        // The first step from the null date leaves the valid range; that step raises its error.
        Date d = date;
        if (n > 0) ++d;
        else --d;
    }
    if (n > 0) {
        const std::int32_t found = days.nthAfter(date.SerialNumber(), n);
        if (found == 0) stepPastLastDate();
        return Date(found);
    }
    const std::int32_t found = days.nthBefore(date.SerialNumber(), -n);
    if (found == 0) stepPastFirstDate();
    return Date(found);
}

// The next business day is found over every centre of the calendar (`all`), not only the named
// ones; none left in the month is the same as one in a later month.
bool isLastBusinessDayOfMonthBy(const Date& date, const DaySet& named, const DaySet& all) {
    if (!isBusinessDay(date, named)) return false;
    const std::int32_t serial = date.SerialNumber();
    return all.firstIn(serial + 1, monthEndOf(serial)) == 0;
}

} // namespace

bool Calendar::namesCentre(const std::string& codes, const char* centre) const {
    if (!namesAnyCentre(codes)) return m_calendarHolder.count(centre) != 0;
    bool named = false;
    forEachCentreCode(codes, [&](const std::string& code) { named = named || code == centre; });
    return named;
}

bool Calendar::IsBusinessDay(const Date& date, const std::string& codes) const {
    return isBusinessDay(date, *resolve(codes));
}

Date Calendar::Adjust(const Date& date, DateAdjusterRule rule, const std::string& codes) const {
    return adjustBy(date, rule, *resolve(codes));
}

void Calendar::Adjust(Date* first, Date* last, DateAdjusterRule rule, const std::string& codes) const {
    if (first == last) return;
    const Resolved resolved = resolve(codes);
    const DaySet& days = *resolved;
    for (; first != last; ++first) *first = adjustBy(*first, rule, days);
}

Date Calendar::AddBusinessDays(const Date& date, int n, const std::string& codes) const {
    return addBusinessDaysBy(date, n, *resolve(codes));
}

void Calendar::BusinessDaysIn(const Date& from, const Date& to, std::vector<Date>& days,
                              const std::string& codes) const {
    days.clear();
    const std::int32_t lo = std::max(from.SerialNumber(), Date::MinSerial);
    const std::int32_t hi = std::min(to.SerialNumber(), Date::MaxSerial);
    if (lo > hi) return;
    const Resolved resolved = resolve(codes);
    const DaySet& set = *resolved;
    // Word by word, each business day taken off its word with one bit scan.
    const std::int32_t lastWord = hi >> 6;
    for (std::int32_t w = lo >> 6; w <= lastWord; ++w) {
        std::uint64_t word = set.bits[w];
        if (w == lo >> 6) word &= ~0ull << (lo & 63);
        if (w == lastWord) word &= DaySet::upTo(hi & 63);
        for (; word != 0; word &= word - 1) days.push_back(Date((w << 6) + __builtin_ctzll(word)));
    }
}

int Calendar::BusinessDaysBetween(const Date& start, const Date& end, const std::string& codes) const {
    const Resolved resolved = resolve(codes);
    const DaySet& days = *resolved;
    if (!isBusinessDay(start, days)) throw "Input 1: Start Date is not a business day";
    if (!isBusinessDay(end, days)) throw "Input 2: End Date is not a business day";
    if (end < start) throw "End date must be on or after start date";
    // Each step to the next business day counts one: the business days after the start up to the end.
    return static_cast<int>(days.countIn(start.SerialNumber() + 1, end.SerialNumber()));
}

bool Calendar::IsLastBusinessDayOfMonth(const Date& date, const std::string& codes) const {
    return isLastBusinessDayOfMonthBy(date, *resolve(codes), *resolve(""));
}

Date Calendar::advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                       const DaySet& named) const {
    return advance(date, tenor.length(), tenor.units(), endOfMonth, businessEndOfMonth, named);
}

Date Calendar::advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth, bool businessEndOfMonth,
                       const DaySet& named) const {
    Date r = date.Advance(length, unit);
    if (!endOfMonth || !isMonthLike(length, unit)) return r;
    if (businessEndOfMonth) {
        const Resolved resolved = resolve("");
        const DaySet& all = *resolved;
        if (isLastBusinessDayOfMonthBy(date, named, all)) {
            r = adjustBy(r, ModifiedFollowing, named);
            while (!isLastBusinessDayOfMonthBy(r, named, all)) ++r;
        }
    } else if (isMonthEnd(date) && !isMonthEnd(r)) {
        r = Date(monthEndOf(r.SerialNumber()));
    }
    return r;
}

Date Calendar::Advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                       const std::string& codes) const {
    return advance(date, tenor, endOfMonth, businessEndOfMonth, *resolve(codes));
}

Date Calendar::Advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth,
                       bool businessEndOfMonth) const {
    const Resolved resolved = resolve(std::string());
    return advance(date, length, unit, endOfMonth, businessEndOfMonth, *resolved);
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                         bool businessEndOfMonth, const std::string& codes) const {
    const Resolved resolved = resolve(codes);
    const DaySet& named = *resolved;
    return adjustBy(advance(date, tenor, endOfMonth, businessEndOfMonth, named), rule, named);
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth) const {
    const Resolved resolved = resolve("");
    const DaySet& all = *resolved;
    const Date r = advance(date, tenor, endOfMonth, businessEndOfMonth, all);
    return adjustBy(r, isMonthLike(tenor) ? ModifiedFollowing : Following, all);
}

Date Calendar::AdvanceAdjusted(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                               bool businessEndOfMonth) const {
    const Resolved resolved = resolve("");
    const DaySet& all = *resolved;
    const Date x = advance(date, tenor, endOfMonth, businessEndOfMonth, all);
    const Date result = adjustBy(x, rule, all);
    return date < result ? result : adjustBy(x, Following, all);
}

// ----------------------------------------------------------------------------------------------
// Futures and commodity roll dates

Date Calendar::NextFutureRollDate(const std::string& market, const Date& date) const {
    return kez::NextFutureRollDate(*this, market, date);
}

Date Calendar::NextCommodityDeliveryDate(const std::string& market, const Date& date) {
    return kez::NextCommodityDeliveryDate(market, date);
}

Date Calendar::MonthEnd(const Date& date) { return kez::MonthEnd(date); }

Date Calendar::NextFriday(const Date& date) { return kez::NextFriday(date); }

// ----------------------------------------------------------------------------------------------
// FX dates

Date Calendar::ValueDate(const Date& date, bool forward, const std::string& codes) const {
    const int s = forward ? 1 : -1;
    // The code text is read once, without splitting it into strings: this runs for every FX date.
    const CentreCodeFacts facts = centreCodeFacts(codes);
    const HeldCentreFacts held = heldCentreFacts(m_calendarHolder.get());
    const bool namesCentres = facts.count > 0;
    const bool twoCentres = held.count == 2;
    int lag = 2 * s;
    // A text naming no centre names every centre held.
    if (twoCentres && (namesCentres ? facts.oneDaySpot : held.oneDaySpot)) lag = s;

    Date d1 = date + s;
    while (isWeekend(d1)) d1 = d1 + s;

    // A one-day spot must be a US business day as well: the dollar leg settles in New York. A
    // calendar without "USD" takes nothing from it.
    if (lag == s) return AddBusinessDays(date, lag, namesCentres ? codes + "/USD" : codes);
    // A calendar without "USD" has no US holidays; it is not given an empty entry for them.
    if (held.usd == nullptr || !std::binary_search(held.usd->begin(), held.usd->end(), d1)) {
        const bool onlyUsd = facts.count == 1 && facts.firstIsUsd;
        if (namesCentres && !onlyUsd && twoCentres) return AddBusinessDays(date, lag, codes + "/USD");
        return AddBusinessDays(date, lag, "");
    }
    // The first day is a US holiday: count the days on the non-US centres only.
    return AddBusinessDays(date, lag, NonUsdCentre);
}

Date Calendar::ValueDate(const Date& date, const Period& tenor, const std::string& codes, bool tenorEnd) const {
    const Date spot = ValueDate(date, true, codes);
    // Compared as a view: each test is a length check first, and the tenor's text is not copied.
    std::string_view t = tenor.text();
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

Date Calendar::FXODeliveryDate(const Date& date, const std::string& /*codes*/) const {
    return ValueDate(date, true, "");
}

Date Calendar::FXOExpiryDate(const Date& deliveryDate, const std::string& codes) const {
    if (namesCentre(codes, "CNY")) {
        const Date dayBefore = deliveryDate - 1;
        if (std::binary_search(m_nonUsdHolidays.begin(), m_nonUsdHolidays.end(), dayBefore))
            return AddBusinessDays(deliveryDate, -2, NonUsdCentre);
        return AddBusinessDays(deliveryDate, -2, "CNY");
    }
    const int lag = namesCentre(codes, "CAD") || namesCentre(codes, "RUB") || namesCentre(codes, "TRY") ? -1 : -2;
    return AddBusinessDays(deliveryDate, lag, codes);
}

std::pair<Date, Date> Calendar::FXODeliveryExpiryDates(const Date& referenceDate, const Period& tenor,
                                                       const Date& spotDate, const std::string& /*codes*/) const {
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
                                        const std::string& codes) const {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).first;
}

Date Calendar::FXOExpiryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                      const std::string& codes) const {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).second;
}

} // namespace kez
