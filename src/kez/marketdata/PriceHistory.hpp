#pragma once

#include <string>
#include <vector>

namespace kez {
class HistoricalRiskFactorStore;
} // namespace kez

namespace kez::valuation {

// Largest price-history file either reader takes; a longer one is skipped whole.
constexpr unsigned long long kPriceHistoryMaxFileBytes = 512ull << 20;

// The five files the valuation snapshot reads, in reading order.
const std::vector<std::string>& valuationPriceHistoryFiles();

// Adds one "<ASSET CLASS>_PRICES_HIST.csv" file to the store's price_history under `category`,
// finding the date, code and price columns by header name (any case) and keeping rows whose
// normalised date lies in [start, end] (text order). Never raises for bad data: an unopenable or
// oversized file, a header without the columns, short lines and unreadable prices only reduce what
// is stored. Non-finite prices are skipped and rows that replace an earlier row of the same code
// and date are counted; both are reported in the store's price_history_messages.
void readPriceHistoryFile(HistoricalRiskFactorStore& store, const std::string& path, const std::string& category,
                          const std::string& start, const std::string& end);

// Pieces between commas, each without leading and trailing blanks and tabs (carriage returns
// stay); a trailing comma gives no empty last piece and an empty line no piece.
std::vector<std::string> splitCsvLine(const std::string& line);
// Removes blanks and tabs at both ends.
std::string trimBlanks(const std::string& text);
// YYYY-MM-DD from the forms of the history files: YYYY-MM-DD, YYYYMMDD, and three parts cut at
// "/" or "-" in year-first, month-first or day-first order; anything else comes back trimmed.
std::string normalizeHistoryDate(const std::string& text);
std::string normalizeThreePartDate(const std::vector<std::string>& parts, const std::string& text);

// The decimal number at the start of the text (leading white space allowed, the rest ignored);
// false for no number, one out of the range of a double, or a non-finite one ("nan", "inf").
// `nonFinite` tells the last case apart.
bool readLeadingNumber(const std::string& text, double& value, bool* nonFinite = nullptr);

} // namespace kez::valuation
