// A calendar's centres: naming, adding and reading their holidays, and the business days of a
// code text, resolved once per holiday store and text.

#include "kez/time/Calendar.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/CalendarDetail.hpp"
#include "kez/time/HolidayTable.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kez {

using namespace calendar_detail;

namespace {

void sortUniqueHolidays(std::vector<Date>& dates) {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
}

using detail::DayCache;
using detail::DaySet;

} // namespace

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
        sortUniqueHolidays(list);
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
    sortUniqueHolidays(all);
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
    sortUniqueHolidays(dates);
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

bool Calendar::namesCentre(const std::string& codes, const char* centre) const {
    if (!namesAnyCentre(codes)) return m_calendarHolder.count(centre) != 0;
    bool named = false;
    forEachCentreCode(codes, [&](const std::string& code) { named = named || code == centre; });
    return named;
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

} // namespace kez
