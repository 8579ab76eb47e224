#pragma once

#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/time/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// Drops the holding-window price change (metric PRICE_CHANGE_PNL, TOTAL bucket without a label,
// description exactly "Price Change PnL") so that a direct attribution does not report it next to
// the unified record derived from it; everything else keeps its order.
void removeTotalPriceChangePnL(std::vector<MetricResult>& records);

// Moves the records of `more` to the end of `out` (a metric record is too heavy to copy in bulk).
void appendRecords(std::vector<MetricResult>& out, std::vector<MetricResult>&& more);

// The date a text names (any layout Date reads), or none when it names none: the date parser's
// own failures (bare texts) do not leave.
std::optional<Date> readDateText(const std::string& text);

// A version number, unique in the process, that an adapter takes each time it is given a snapshot
// map: the nearest-snapshot answers of one map are never served for another (or a refreshed) one,
// even when a freed map's address comes back.
std::uint64_t nextSnapshotMapVersion();

// How many nearest-snapshot searches (walks over a whole map) this thread has made.
std::uint64_t nearestSnapshotSearchCount();

namespace nearest_snapshot_detail {
struct Answer {
    bool found = false;
    std::string key;
};
const Answer* cached(const void* map, std::uint64_t version, std::size_t size, const std::string& tradeDate);
const Answer& store(const void* map, std::uint64_t version, std::size_t size, const std::string& tradeDate,
                    Answer answer);
void countSearch();
} // namespace nearest_snapshot_detail

// The key of the snapshot dated nearest to the trade date and at most three calendar days from it
// (the first key in map order among equals); none when no snapshot qualifies. Snapshots that are
// empty, undated or dated in a text that does not parse take no part. The answer is kept per thread
// under (map identity, map version, map size, trade date text), so a map is walked once for all the
// horizons, calls and adapters that share it; the cache is bounded and needs no lock.
template <class Map, class DateText>
std::optional<std::string> nearestSnapshotKey(const Map& map, std::uint64_t version, const std::string& tradeDateText,
                                              const Date& tradeDate, DateText dateText) {
    namespace d = nearest_snapshot_detail;
    const d::Answer* answer = d::cached(&map, version, map.size(), tradeDateText);
    if (!answer) {
        d::countSearch();
        d::Answer found;
        std::int64_t best = std::numeric_limits<std::int32_t>::max();
        for (const auto& entry : map) {
            if (!entry.second) continue;
            const std::string& text = dateText(*entry.second);
            if (text.empty()) continue;
            const std::optional<Date> date = readDateText(text);
            if (!date) continue;
            const std::int64_t days = std::llabs(static_cast<std::int64_t>(date->SerialNumber()) -
                                                 static_cast<std::int64_t>(tradeDate.SerialNumber()));
            if (days <= 3 && days < best) {
                best = days;
                found.found = true;
                found.key = entry.first;
            }
        }
        answer = &d::store(&map, version, map.size(), tradeDateText, std::move(found));
    }
    if (!answer->found) return std::nullopt;
    return answer->key;
}

} // namespace metrics
} // namespace kez
