#pragma once

#include "kez/time/Date.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kez {
namespace detail {

struct DayCache;

// The holidays of a calendar by centre code, never changed once made, with the business days that
// queries resolve from them. Calendar copies share one store; a change makes a new store, which
// starts with an empty cache and a new version, so nothing resolved from other holidays is seen.
struct HolidayStore {
    using Holder = std::map<std::string, std::vector<Date>>;

    explicit HolidayStore(Holder centres);
    ~HolidayStore();
    HolidayStore(const HolidayStore&) = delete;
    HolidayStore& operator=(const HolidayStore&) = delete;

    const Holder holder;
    // Unique to the store among every store of the process.
    const std::uint64_t version;

    // Readers find resolved entries without a lock; new ones are added under the mutex.
    mutable std::mutex cacheMutex;
    mutable std::atomic<DayCache*> cache{nullptr};
};

// A calendar's holiday store: reads like the map it holds, and any assignment installs a new store
// (copy on write), so that a copy of the calendar made before keeps what it had.
class SharedHolder {
public:
    using Holder = HolidayStore::Holder;
    using const_iterator = Holder::const_iterator;

    // The store of no centre at all, shared by every holder that starts empty.
    SharedHolder();
    SharedHolder(Holder centres);
    explicit SharedHolder(std::shared_ptr<const HolidayStore> store) : m_store(std::move(store)) {}

    SharedHolder& operator=(Holder centres);
    SharedHolder& operator=(std::initializer_list<Holder::value_type> centres) { return *this = Holder(centres); }

    const Holder& get() const { return m_store->holder; }
    operator const Holder&() const { return m_store->holder; }
    const HolidayStore& store() const { return *m_store; }

    // Equal holidays, whether shared or not.
    friend bool operator==(const SharedHolder& a, const SharedHolder& b) {
        return a.m_store == b.m_store || a.get() == b.get();
    }
    friend bool operator!=(const SharedHolder& a, const SharedHolder& b) { return !(a == b); }

    const std::vector<Date>& at(const std::string& code) const { return m_store->holder.at(code); }
    const_iterator find(const std::string& code) const { return m_store->holder.find(code); }
    std::size_t count(const std::string& code) const { return m_store->holder.count(code); }
    const_iterator begin() const { return m_store->holder.begin(); }
    const_iterator end() const { return m_store->holder.end(); }
    std::size_t size() const { return m_store->holder.size(); }
    bool empty() const { return m_store->holder.empty(); }

private:
    std::shared_ptr<const HolidayStore> m_store;
};

// An immutable list of dates shared by copies; assignment installs a new list.
class SharedDates {
public:
    using const_iterator = std::vector<Date>::const_iterator;

    SharedDates();
    SharedDates(std::vector<Date> dates);
    SharedDates& operator=(std::vector<Date> dates);

    const std::vector<Date>& get() const { return *m_dates; }
    operator const std::vector<Date>&() const { return *m_dates; }

    friend bool operator==(const SharedDates& a, const SharedDates& b) {
        return a.m_dates == b.m_dates || a.get() == b.get();
    }
    friend bool operator!=(const SharedDates& a, const SharedDates& b) { return !(a == b); }

    const_iterator begin() const { return m_dates->begin(); }
    const_iterator end() const { return m_dates->end(); }
    std::size_t size() const { return m_dates->size(); }
    bool empty() const { return m_dates->empty(); }

private:
    std::shared_ptr<const std::vector<Date>> m_dates;
};

} // namespace detail
} // namespace kez
