#include "kez/time/HolidayTable.hpp"

namespace kez {

HolidayTable::HolidayTable() : m_table(std::make_shared<const Table>()) {}

HolidayTable& HolidayTable::instance() {
    static HolidayTable table;
    return table;
}

bool HolidayTable::copyCentre(const std::string& code, std::vector<Date>& out) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_table->find(code);
    if (it == m_table->end()) return false;
    out = it->second;
    return true;
}

bool HolidayTable::hasCentre(const std::string& code) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_table->count(code) != 0;
}

std::size_t HolidayTable::centreCount() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_table->size();
}

bool HolidayTable::holdsLocked(const std::string& canonicalPath, long long modificationTime) const {
    return canonicalPath == m_path && modificationTime != 0 && modificationTime == m_time && !m_table->empty();
}

HolidayTable::Snapshot HolidayTable::snapshotIfHolds(const std::string& canonicalPath, long long modificationTime) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return holdsLocked(canonicalPath, modificationTime) ? m_table : nullptr;
}

HolidayTable::Snapshot HolidayTable::install(const std::string& canonicalPath, long long modificationTime,
                                             Table table) {
    auto fresh = std::make_shared<const Table>(std::move(table));
    Snapshot replaced; // freed after the lock is released, not while other threads wait for it
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (holdsLocked(canonicalPath, modificationTime)) return m_table;
        replaced = std::move(m_table);
        m_table = fresh;
        m_path = canonicalPath;
        m_time = modificationTime;
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    return fresh;
}

void HolidayTable::clear() {
    Snapshot replaced = std::make_shared<const Table>();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_table.swap(replaced);
    m_path.clear();
    m_time = 0;
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace kez
