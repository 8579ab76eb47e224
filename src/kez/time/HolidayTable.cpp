#include "kez/time/HolidayTable.hpp"

namespace kez {

HolidayTable& HolidayTable::instance() {
    static HolidayTable table;
    return table;
}

bool HolidayTable::copyCentre(const std::string& code, std::vector<Date>& out) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_table.find(code);
    if (it == m_table.end()) return false;
    out = it->second;
    return true;
}

bool HolidayTable::hasCentre(const std::string& code) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_table.count(code) != 0;
}

std::size_t HolidayTable::centreCount() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_table.size();
}

bool HolidayTable::holdsLocked(const std::string& canonicalPath, long long modificationTime) const {
    return canonicalPath == m_path && modificationTime != 0 && modificationTime == m_time && !m_table.empty();
}

bool HolidayTable::holds(const std::string& canonicalPath, long long modificationTime) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return holdsLocked(canonicalPath, modificationTime);
}

void HolidayTable::install(const std::string& canonicalPath, long long modificationTime, Table table) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (holdsLocked(canonicalPath, modificationTime)) return;
    m_table.swap(table);
    m_path = canonicalPath;
    m_time = modificationTime;
}

void HolidayTable::clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_table.clear();
    m_path.clear();
    m_time = 0;
}

} // namespace kez
