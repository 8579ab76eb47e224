/*
 * Supplies swap conventions by name from two tables: a constant one expanded from compact integer
 * rows on first use, and one that callers fill at run time under a lock. A lookup tries the
 * run-time table first, then resolves an alias and tries the built-in one, so a registered
 * convention can hide a built-in of the same name. Results are copied out, which lets callers keep
 * or edit them without touching the tables. The throwing and fallback lookups both go through the
 * same find helper, and toStruct flattens a convention into plain codes and text.
 */
#include "kez/swaps/RateConvention.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

namespace kez {

namespace {

// One built-in convention: key, index name, index tenor, calendar centre ("" for none), then the
// numeric fields in this order: swapStartLag; the four date adjusters (fixed pay, fixed reset,
// float pay, float reset); fixed and float frequency; fixed day count, payment and reset day
// count; the same for float; fixing day counter; fixed, float and forward-rate compounding with
// their frequencies; fixing method; fix in advance; fix days backward; fixing frequency; fixing
// date adjuster; fixed and float payment lag; use index estimation.
struct BuiltInRow {
    // The lookup name, which must be unique among the rows. It is not stored in the convention
    // itself, so rows such as SOFR and SOFR-ZC differ by key while sharing an index name.
    const char* key;
    const char* index;
    const char* tenor;
    const char* centre;
    // Read by position in fromRow, so a value inserted in the middle shifts the meaning of those
    // after it. A row with too few values still compiles and is filled up with zeros.
    int v[28];
};

// In the FR007 row, v[0] = 1 becomes swapStartLag, v[5] and v[6] = 4 the two leg frequencies,
// v[14] = 0 turns fixedCompounding off, and v[16] = 1 with v[17] = 52 turns floatCompounding on
// with frequency code 52.
const BuiltInRow kBuiltIn[] = {
    {"FR007", "FR007", "7D", "CNY", {1, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1, 1, 0, 4, 1, 52, 1, 52, 1, 1, 1, 52, 2, 0, 0, 1}},
    {"LPR1Y", "LPR", "1Y", "CNY", {1, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1, 1, 0, 4, 0, 4, 0, 4, 2, 1, 1, 1, 2, 0, 0, 1}},
    {"SHIBOR3M", "SHIBOR", "3M", "CNY", {1, 2, 2, 2, 2, 4, 4, 1, 1, 1, 0, 0, 0, 0, 0, 4, 0, 4, 0, 4, 2, 1, 1, 4, 2, 0, 0, 1}},
    {"SHIBORON", "SHIBOR", "1D", "CNY", {0, 2, 2, 2, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 365, 1, 365, 1, 0, 0, 365, 2, 0, 0, 1}},
    {"FDR001", "FDR001", "1D", "", {0, 2, 0, 2, 0, 0, 0, 1, -1, -1, 0, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 1, -1, 0, -1, -1, 1}},
    {"SOFR", "SOFR", "1D", "USD", {2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 365, 1, 365, 1, 0, 0, 365, 0, 2, 2, 0}},
    {"EFFR", "EFFR", "1D", "USD", {2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 365, 1, 365, 1, 0, 0, 365, 2, 2, 2, 0}},
    {"ESTR", "ESTR", "1D", "EUR", {2, 2, 0, 2, 0, 1, 1, 0, -1, -1, 0, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 1, 1, 0}},
    {"TONA", "TONA", "1D", "", {2, 2, 0, 2, 0, 1, 1, 1, -1, -1, 1, -1, -1, 1, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 2, 2, 0}},
    {"SONIA", "SONIA", "1D", "", {1, 2, 0, 2, 0, 4, 4, 1, -1, -1, 1, -1, -1, 1, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 1, 1, 0}},
    {"SARON", "SARON", "1D", "", {2, 2, 0, 2, 0, 1, 1, 0, -1, -1, 0, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 2, 2, 0}},
    {"SOFR-ZC", "SOFR", "1D", "USD", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 365, 1, 365, 1, 0, 0, 365, 0, 2, 2, 0}},
    {"USDLIBOR3M_OIS", "LIBOR", "3M", "USD", {2, 2, 2, 2, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0, 4, 2, 1, 2, 4, 2, 0, 0, 1}},
    {"LIBOR_OIS", "LIBOR", "3M", "USD", {2, 2, 2, 2, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0, 4, 2, 1, 2, 4, 2, 0, 0, 1}},
    {"ESTR-ZC", "ESTR", "1D", "", {2, 2, 0, 2, 0, 0, 0, 0, -1, -1, 0, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, -1, 0, -1, -1, 0}},
    {"TONA-ZC", "TONA", "1D", "", {2, 2, 0, 2, 0, 0, 0, 1, -1, -1, 1, -1, -1, 1, 1, 366, 1, 366, 1, -1, 1, 0, 0, -1, 0, -1, -1, 0}},
    {"SONIA-ZC", "SONIA", "1D", "", {1, 2, 0, 2, 0, 0, 0, 1, -1, -1, 1, -1, -1, 1, 1, 366, 1, 366, 1, -1, 1, 0, 0, -1, 0, -1, -1, 0}},
    {"SARON-ZC", "SARON", "1D", "", {2, 2, 0, 2, 0, 0, 0, 0, -1, -1, 0, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, -1, 0, -1, -1, 0}},
    {"CDI", "CDI", "1D", "BRL", {1, 0, 0, 0, 0, 0, 0, 13, 13, 13, 13, 13, 13, 13, 0, 0, 1, 365, 1, 365, 1, 0, 0, 365, 0, 1, 1, 0}},
    {"KOFR", "KOFR", "1D", "KRW", {1, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1, 1, 0, 4, 1, 365, 1, 365, 1, 0, 0, 365, 2, 2, 2, 0}},
    {"MYOR", "MYOR", "1D", "MYR", {0, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1, 1, 0, 4, 1, 365, 1, 365, 1, 0, 0, 365, 2, 0, 0, 0}},
    {"ORR", "ORR", "1D", "PHP", {0, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1, 1, 0, 4, 1, 365, 1, 365, 1, 0, 0, 365, 2, 0, 0, 0}},
    {"RUONIA", "RUONIA", "1D", "RUB", {0, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 365, 1, 365, 1, 0, 0, 365, 2, 2, 2, 0}},
    {"HONIA", "HONIA", "1D", "", {2, 2, 0, 2, 0, 4, 4, 1, -1, -1, 1, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 2, 2, 0}},
    {"HIBOR", "HIBOR", "3M", "HKD", {0, 2, 5, 2, 5, 4, 4, 1, -1, -1, 1, -1, -1, 1, 0, 4, 0, 4, 1, -1, 1, 1, 0, -1, 5, -1, -1, 1}},
    {"HIBOR1M", "HIBOR", "1M", "HKD", {0, 2, 5, 2, 5, 4, 4, 1, -1, -1, 1, -1, -1, 1, 0, 4, 0, 4, 1, -1, 1, 1, 0, -1, 5, -1, -1, 1}},
    {"HIBOR3M", "HIBOR", "3M", "HKD", {0, 2, 5, 2, 5, 4, 4, 1, -1, -1, 1, -1, -1, 1, 0, 4, 0, 4, 1, -1, 1, 1, 0, -1, 5, -1, -1, 1}},
    {"OHONIX", "OHONIX", "1D", "HKD", {1, 0, 5, 0, 5, 1, 1, 1, -1, -1, 1, -1, -1, 0, 1, 366, 1, 366, 1, -1, 1, 0, 0, 365, 0, 1, 1, 0}},
};

using Table = std::unordered_map<std::string, RateConvention>;

// Sets the fields one by one over a default convention. A field added to RateConvention but not
// here would silently keep its class default in the built-in conventions.
RateConvention fromRow(const BuiltInRow& row, const Calendar& calendar) {
    const int* v = row.v;
    // The casts do not check their input: a code with no matching enumerator is carried along as
    // it stands, so the row must hold the right number.
    const auto rule = [](int x) { return static_cast<DateAdjusterRule>(x); };
    const auto freq = [](int x) { return static_cast<Frequency>(x); };
    RateConvention c;
    c.swapStartLag = v[0];
    c.paymentCalendar = calendar;
    c.fixedPaymentDateAdjuster = rule(v[1]);
    c.fixedResetDateAdjuster = rule(v[2]);
    c.floatPaymentDateAdjuster = rule(v[3]);
    c.floatResetDateAdjuster = rule(v[4]);
    c.fixedFrequency = freq(v[5]);
    c.floatFrequency = freq(v[6]);
    c.fixedDayCount = DayCounter(v[7]);
    c.fixedPaymentDayCount = DayCounter(v[8]);
    c.fixedResetDayCount = DayCounter(v[9]);
    c.floatDayCount = DayCounter(v[10]);
    c.floatPaymentDayCount = DayCounter(v[11]);
    c.floatResetDayCount = DayCounter(v[12]);
    c.fixingDayCounter = DayCounter(v[13]);
    // Flags are stored as integers; zero is false and any other value is true.
    c.fixedCompounding = v[14] != 0;
    c.fixedCompoundingFrequency = freq(v[15]);
    c.floatCompounding = v[16] != 0;
    c.floatCompoundingFrequency = freq(v[17]);
    c.forwardRateCompounding = v[18] != 0;
    c.forwardRateCompoundingFrequency = freq(v[19]);
    c.fixingMethod = v[20];
    c.fixInAdvance = v[21] != 0;
    c.fixDaysBackward = v[22];
    c.fixingFrequency = freq(v[23]);
    c.fixingDateAdjuster = rule(v[24]);
    c.fixedPaymentLag = v[25];
    c.floatPaymentLag = v[26];
    c.useIndexEstimation = v[27] != 0;
    c.fixingIndexName = row.index;
    c.fixingIndexTenor = Period(std::string(row.tenor));
    c.marginBps = 0.0;
    // With no name set, getName falls back to the index name: the USDLIBOR3M_OIS convention
    // reports "LIBOR", not its key.
    c.name.clear();
    return c;
}

// Made by the first caller (others wait); a failure, such as a missing holiday file, leaves it
// to be made again by the next lookup.
const Table& builtInTable() {
    static const Table table = [] {
        std::map<std::string, Calendar> calendars; // one load of the holiday file per centre
        Table t;
        // Rows with the same centre share one calendar object as their source; the four CNY rows
        // trigger a single load. An empty centre gets a default Calendar and names no holiday
        // file.
        for (const BuiltInRow& row : kBuiltIn) {
            auto it = calendars.find(row.centre);
            if (it == calendars.end())
                it = calendars.emplace(row.centre, row.centre[0] ? Calendar(std::string(row.centre)) : Calendar())
                         .first;
            // emplace keeps the first entry, so a second row with the same key would be dropped
            // without an error.
            t.emplace(row.key, fromRow(row, it->second));
        }
        return t;
    }();
    return table;
}

// Consulted for the built-in table alone. A custom convention registered as "ORR" is therefore not
// found through "PHIORR", which still leads to the built-in row.
const std::unordered_map<std::string, std::string>& conventionAliases() {
    static const std::unordered_map<std::string, std::string> aliases{{"PHIORR", "ORR"}};
    return aliases;
}

// The mutex guards entries: lookups take it shared and so can run side by side, while registering
// and updating take it exclusively.
struct CustomTable {
    std::shared_mutex mutex;
    Table entries;
};

// A function-local static is built on first use, so registration also works from another file's
// static initialiser, whatever the order of initialisation.
CustomTable& customTable() {
    static CustomTable table;
    return table;
}

bool findCustom(const std::string& name, RateConvention& out) {
    CustomTable& custom = customTable();
    std::shared_lock<std::shared_mutex> lock(custom.mutex);
    const auto it = custom.entries.find(name);
    if (it == custom.entries.end()) return false;
    // Copied while the lock is held; a pointer or reference handed out instead could be read while
    // updateRegistered overwrites the entry. On a miss, out is left unchanged.
    out = it->second;
    return true;
}

// Takes no lock, because the aliases and the built-in table are constant once made. An alias is
// followed one step, so its target must be a real key.
bool findBuiltIn(const std::string& name, RateConvention& out) {
    const auto& aliases = conventionAliases();
    const auto alias = aliases.find(name);
    const std::string& resolved = alias == aliases.end() ? name : alias->second;
    const Table& table = builtInTable();
    const auto it = table.find(resolved);
    if (it == table.end()) return false;
    out = it->second;
    return true;
}

// Because of the short circuit, a custom hit does not build the built-in table, and so succeeds
// even when a holiday file cannot be loaded.
bool find(const std::string& name, RateConvention& out) { return findCustom(name, out) || findBuiltIn(name, out); }

} // namespace

RateConvention::RateConvention() = default;

// Replaces the defaults with the whole stored convention, including its name field, which may be
// empty or differ from conventionName.
RateConvention::RateConvention(const std::string& conventionName) { *this = FindByName(conventionName); }

std::string RateConvention::getName() const { return name.empty() ? fixingIndexName : name; }

// Copies field by field, so a field added to both types must be added here too, or the record
// would show its own default. Enumerations convert implicitly to their integer codes.
RateConventionStruct RateConvention::toStruct() const {
    RateConventionStruct s;
    s.swapStartLag = swapStartLag;
    s.fixedPaymentDateAdjuster = fixedPaymentDateAdjuster;
    s.fixedResetDateAdjuster = fixedResetDateAdjuster;
    s.floatPaymentDateAdjuster = floatPaymentDateAdjuster;
    s.floatResetDateAdjuster = floatResetDateAdjuster;
    s.fixedFrequency = fixedFrequency;
    s.fixedDayCount = fixedDayCount.convention();
    s.fixedPaymentDayCount = fixedPaymentDayCount.convention();
    s.fixedResetDayCount = fixedResetDayCount.convention();
    s.fixedCompounding = fixedCompounding;
    s.fixedCompoundingFrequency = fixedCompoundingFrequency;
    s.fixedPaymentLag = fixedPaymentLag;
    s.floatFrequency = floatFrequency;
    s.floatDayCount = floatDayCount.convention();
    s.floatPaymentDayCount = floatPaymentDayCount.convention();
    s.floatResetDayCount = floatResetDayCount.convention();
    s.floatCompounding = floatCompounding;
    s.floatCompoundingFrequency = floatCompoundingFrequency;
    s.forwardRateCompounding = forwardRateCompounding;
    s.forwardRateCompoundingFrequency = forwardRateCompoundingFrequency;
    s.floatPaymentLag = floatPaymentLag;
    s.fixingIndexName = fixingIndexName;
    s.fixingIndexTenor = fixingIndexTenor.text();
    s.fixingFrequency = fixingFrequency;
    s.fixingDateAdjuster = fixingDateAdjuster;
    s.fixingDayCounter = fixingDayCounter.convention();
    s.fixingMethod = fixingMethod;
    s.fixInAdvance = fixInAdvance;
    s.fixDaysBackward = fixDaysBackward;
    s.marginBps = marginBps;
    s.useIndexEstimation = useIndexEstimation;
    return s;
}

RateConvention RateConvention::FindByName(const std::string& conventionName) {
    RateConvention out;
    if (!find(conventionName, out)) throw std::invalid_argument("Unknown RateConvention: " + conventionName);
    return out;
}

// A failed first lookup is not an error, but an unknown fallback name throws from FindByName. The
// fallback goes through the same search order, so a custom "SOFR" would be used before the
// built-in one.
RateConvention RateConvention::FindByNameOrFallback(const std::string& conventionName, const std::string& fallback,
                                                    bool* usedFallback) {
    RateConvention out;
    if (find(conventionName, out)) {
        if (usedFallback) *usedFallback = false;
        return out;
    }
    // Set before the second lookup, so the flag is already true if that lookup throws.
    if (usedFallback) *usedFallback = true;
    return FindByName(fallback.empty() ? std::string("SOFR") : fallback);
}

void RateConvention::registerCustom(const std::string& conventionName, const RateConvention& convention) {
    CustomTable& custom = customTable();
    std::unique_lock<std::shared_mutex> lock(custom.mutex);
    // Inserts or replaces without complaint, and a built-in name is accepted and then hidden from
    // later lookups. The convention's own name field is stored as given, not set to
    // conventionName.
    custom.entries[conventionName] = convention;
}

// Finding and overwriting happen under one exclusive lock, so no other thread sees a half-written
// entry. A built-in name throws unless it has been registered as custom first.
void RateConvention::updateRegistered(const std::string& conventionName, const RateConvention& convention) {
    CustomTable& custom = customTable();
    std::unique_lock<std::shared_mutex> lock(custom.mutex);
    const auto it = custom.entries.find(conventionName);
    if (it == custom.entries.end())
        throw std::invalid_argument("RateConvention::updateRegistered: '" + conventionName +
                                    "' is not a custom convention (only custom conventions can be updated)");
    it->second = convention;
}

// Lists built-in keys in the unspecified order of the hash table, without aliases or custom names.
// The call may build the table, so it can fail as a first lookup can.
std::vector<std::string> RateConvention::predefinedNames() {
    std::vector<std::string> names;
    for (const auto& entry : builtInTable()) names.push_back(entry.first);
    return names;
}

} // namespace kez
