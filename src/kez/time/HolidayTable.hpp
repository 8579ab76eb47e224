#pragma once

#include "kez/time/Date.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kez {

// The one process-wide table of holidays read from the holiday file, keyed by upper-case centre
// code, with the key (canonical path, modification time) of the file it holds. Every access goes
// through the holiday mutex; calendars copy the centres they need out of it. A loaded table is
// never changed: a new load replaces it whole, so a snapshot taken under the mutex keeps the
// content of one file however other threads load meanwhile.
class HolidayTable {
public:
    using Table = std::map<std::string, std::vector<Date>>;
    using Snapshot = std::shared_ptr<const Table>;

    static HolidayTable& instance();

    // Copies the centre's list into `out`; false (and `out` untouched) when the table lacks it.
    bool copyCentre(const std::string& code, std::vector<Date>& out);
    bool hasCentre(const std::string& code);
    std::size_t centreCount();

    // The table when it holds the file of this key, else null; tested and taken under one lock.
    Snapshot snapshotIfHolds(const std::string& canonicalPath, long long modificationTime);
    // Installs a completely read table under its key, unless an equal key was installed meanwhile;
    // returns the table now held for the key.
    Snapshot install(const std::string& canonicalPath, long long modificationTime, Table table);

    // Forgets the table and its key (tests, and callers that want a fresh read).
    void clear();

    // Bumped by every install that replaces the table and by every clear, never by a read: a
    // value equal to one taken before means the table has not changed since, so a cache of
    // something copied out of it can be tested with one load instead of a lock and a key compare.
    std::uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    HolidayTable();
    bool holdsLocked(const std::string& canonicalPath, long long modificationTime) const;

    std::mutex m_mutex;
    Snapshot m_table;
    std::string m_path;
    long long m_time = 0;
    std::atomic<std::uint64_t> m_generation{1};
};

} // namespace kez
