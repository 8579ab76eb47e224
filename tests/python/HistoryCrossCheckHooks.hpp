#pragma once

// Cross-check hook of the historical risk-factor store: one load over a directory of day files,
// with the given settings and price histories, its results handed back as one JSON text.

#include <string>
#include <vector>

// priceFiles holds "path|category" texts, read in order with the start "2000-01-01" and `end`.
// The result: {"ok", "deltas": [...], "expected_returns", the counters, "messages"}; each delta
// holds its dates, the four curve lists (id, type, valid, coverage, points, vol points), the spot
// and FX returns and its counters.
std::string historyStoreLoad(const std::string& root, const std::string& start, const std::string& end, int horizon,
                             bool forwardFill, int maxStaleDays, bool filterByCalendar, const std::string& calendarCode,
                             const std::vector<std::string>& priceFiles, const std::string& anomalyLog);
