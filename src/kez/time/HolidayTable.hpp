#pragma once

#include "kez/time/Date.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kez {

// The one process-wide table of holidays read from the holiday file, keyed by upper-case centre
// code, with the key (canonical path, modification time) of the file it holds. Every access goes
// through the holiday mutex; calendars copy the centres they need out of it.
class HolidayTable {
public:
    using Table = std::map<std::string, std::vector<Date>>;

    static HolidayTable& instance();

    // Copies the centre's list into `out`; false (and `out` untouched) when the table lacks it.
    bool copyCentre(const std::string& code, std::vector<Date>& out);
    bool hasCentre(const std::string& code);
    std::size_t centreCount();

    // True when the table holds the file of this key (a time of 0 never matches).
    bool holds(const std::string& canonicalPath, long long modificationTime);
    // Installs a completely read table under its key, unless an equal key was installed meanwhile.
    void install(const std::string& canonicalPath, long long modificationTime, Table table);

    // Forgets the table and its key (tests, and callers that want a fresh read).
    void clear();

private:
    HolidayTable() = default;
    bool holdsLocked(const std::string& canonicalPath, long long modificationTime) const;

    std::mutex m_mutex;
    Table m_table;
    std::string m_path;
    long long m_time = 0;
};

} // namespace kez
