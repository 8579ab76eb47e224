/*
 * Loads historical prices from CSV files into two different stores. readPriceHistoryFile finds its
 * columns by header name and fills a HistoricalRiskFactorStore by category, date and code, within
 * a date range. MarketDataSnapshot reads a list of files with fixed columns and fills maps by code
 * and then date, plus trading dates and dividend yields from one of the files. Both skip rows they
 * cannot use, count the non-finite ones and report them in one message per file. The text helpers
 * for cutting, trimming, numbers and dates are shared or serve one of the two paths.
 */
#include "kez/marketdata/PriceHistory.hpp"

#include "kez/core/RegularFile.hpp"

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kez::valuation {

namespace {

// The two ends have separate character sets, as callers strip a carriage return only at the end of
// a field. Text made up of leading characters alone gives an empty result. Since strchr also
// matches the terminator, NUL bytes at the end are stripped as well.
std::string priceHistoryStrip(const std::string& text, const char* leading, const char* trailing) {
    const std::size_t begin = text.find_first_not_of(leading);
    if (begin == std::string::npos) return {};
    std::size_t end = text.size();
    while (end > begin && std::strchr(trailing, text[end - 1]) != nullptr) --end;
    return text.substr(begin, end - begin);
}

// Pieces as std::getline cuts them: a trailing separator adds no empty piece.
std::vector<std::string> priceHistoryCut(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "a,b," gives a and b, ",a" gives an empty piece and a, and empty text gives no pieces.
    while (start < text.size()) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

// Every separator cuts, so n separators give n + 1 pieces.
std::vector<std::string> priceHistoryCutAll(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "a,b," gives a, b and an empty piece, and empty text gives one empty piece. An empty last
    // column therefore keeps its place when rows are matched against the header.
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Reads the leading integer and ignores what follows, so "05 00:00" gives 5. The result is held to
// the int range even where long is wider, and value is untouched on failure.
bool priceHistoryReadInt(const std::string& text, long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise be taken
    // for a failure here.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = parsed;
    return true;
}

} // namespace

// Quotes have no special meaning, so a comma inside them still cuts. A trailing comma adds no
// field, which callers must allow for when they count fields.
std::vector<std::string> splitCsvLine(const std::string& line) {
    std::vector<std::string> fields = priceHistoryCut(line, ',');
    for (std::string& field : fields) field = trimBlanks(field);
    return fields;
}

// Strips spaces and tabs only. A carriage return at the end of a line stays on the last field,
// where readLeadingNumber stops in front of it.
std::string trimBlanks(const std::string& text) { return priceHistoryStrip(text, " \t", " \t"); }

// Accepts trailing text, so "101.5 USD" gives 101.5. The nonFinite flag is cleared on each call
// and set only for text that spells out nan or an infinity; a number out of range, such as 1e999,
// fails without it. On failure value keeps what it had.
bool readLeadingNumber(const std::string& text, double& value, bool* nonFinite) {
    if (nonFinite) *nonFinite = false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    if (!std::isfinite(parsed)) {
        if (nonFinite) *nonFinite = true;
        return false;
    }
    value = parsed;
    return true;
}

// Returns yyyy-mm-dd, or the given text unchanged when the parts do not form a date. A first part
// above 100 is the year; otherwise the last part must be above 100, so two-digit years are not
// interpreted.
std::string normalizeThreePartDate(const std::vector<std::string>& parts, const std::string& text) {
    if (parts.size() != 3) return text;
    long p[3];
    for (int i = 0; i < 3; ++i)
        if (!priceHistoryReadInt(parts[static_cast<std::size_t>(i)], p[i])) return text;
    long year = 0, month = 0, day = 0;
    if (p[0] > 100) {
        year = p[0];
        month = p[1];
        day = p[2];
    } else if (p[2] <= 100) {
        return text;
    } else {
        year = p[2];
        // Month first is preferred whenever it is possible: 5/6/2024 gives 2024-05-06. Day first
        // is used when the first part cannot be a month and the second can: 25/12/2024 gives
        // 2024-12-25. With 13/14/2024 the month becomes 13 and the range check below returns the
        // text as it was.
        if (p[0] < 13 || p[1] < 1 || p[1] > 12) {
            month = p[0];
            day = p[1];
        } else {
            day = p[0];
            month = p[1];
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2200) return text;
    char buffer[32];
    // Zero padding makes the order of the texts the order of the dates, which the range test in
    // readPriceHistoryFile relies on.
    std::snprintf(buffer, sizeof buffer, "%04ld-%02ld-%02ld", year, month, day);
    return buffer;
}

std::string normalizeHistoryDate(const std::string& text) {
    const std::string trimmed = priceHistoryStrip(text, " \t\r\n", " \t\r\n");
    if (trimmed.empty()) return {};
    // Recognised by its shape alone; the digits are not looked at.
    if (trimmed.size() == 10 && trimmed[4] == '-' && trimmed[7] == '-') return trimmed;
    // Eight characters without separators are cut as yyyymmdd, so 20240105 gives 2024-01-05. The
    // separator test keeps 1/5/2024, also eight characters long, for the split below.
    if (trimmed.size() == 8 && trimmed.find_first_of("/-") == std::string::npos)
        return trimmed.substr(0, 4) + "-" + trimmed.substr(4, 2) + "-" + trimmed.substr(6, 2);
    for (char separator : {'/', '-'}) {
        const std::vector<std::string> parts = priceHistoryCut(trimmed, separator);
        if (parts.size() == 3) return normalizeThreePartDate(parts, trimmed);
    }
    return trimmed;
}

void readPriceHistoryFile(HistoricalRiskFactorStore& store, const std::string& path, const std::string& category,
                          const std::string& start, const std::string& end) {
    RegularFileStream in;
    const RegularFileRead outcome = in.open(path, kPriceHistoryMaxFileBytes);
    if (outcome == RegularFileRead::TooLarge) {
        store.price_history_messages.push_back("price history file too large (over 512 MiB): " + path);
        return;
    }
    if (outcome == RegularFileRead::NotRegular) {
        store.price_history_messages.push_back("price history " + regularFileReadMessage(outcome, path));
        return;
    }
    if (outcome != RegularFileRead::Ok) return;
    std::string line;
    if (!std::getline(in, line)) return;
    long dateColumn = -1, codeColumn = -1, priceColumn = -1;
    const std::vector<std::string> header = priceHistoryCutAll(line, ',');
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string name = header[i];
        // A UTF-8 byte order mark is three bytes starting with 0xEF; left in place it would keep
        // the first column name from matching.
        if (!name.empty() && static_cast<unsigned char>(name[0]) == 0xEF) name = name.size() > 3 ? name.substr(3) : "";
        name = priceHistoryStrip(name, " \r", " \r");
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const long column = static_cast<long>(i);
        // There is no early exit, so if several columns match, the rightmost is taken: with
        // date,code,price,close the prices come from close.
        if (name == "date" || name == "valuation_date") dateColumn = column;
        if (name == "instrument_code" || name == "code" || name == "ticker") codeColumn = column;
        if (name == "price" || name == "close" || name == "close_price") priceColumn = column;
    }
    if (dateColumn < 0 || codeColumn < 0 || priceColumn < 0) return;
    // With columns 0, 1 and 4 a row needs at least 5 fields; shorter rows are skipped, which keeps
    // the indexing below in range.
    const std::size_t needed = static_cast<std::size_t>(std::max({dateColumn, codeColumn, priceColumn})) + 1;
    // Creates the category if it is new, hence the erase after the loop when nothing was stored.
    // Prices from earlier files of the same category stay and are added to.
    auto& byDate = store.price_history[category];
    std::int32_t duplicates = 0, nonFiniteRows = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields = priceHistoryCutAll(line, ',');
        if (fields.size() < needed) continue;
        for (std::string& field : fields) field = priceHistoryStrip(field, " \t", " \r");
        const std::string date = normalizeHistoryDate(fields[static_cast<std::size_t>(dateColumn)]);
        // A comparison of texts with both ends included, so start and end must be in yyyy-mm-dd
        // form. A date that could not be normalised is compared as it stands.
        if (date < start || date > end) continue;
        const std::string& code = fields[static_cast<std::size_t>(codeColumn)];
        if (code.empty()) continue;
        double price = 0.0;
        bool nonFinite = false;
        if (!readLeadingNumber(fields[static_cast<std::size_t>(priceColumn)], price, &nonFinite)) {
            if (nonFinite) ++nonFiniteRows;
            continue;
        }
        auto& prices = byDate[date];
        // Finds a pair of date and code already stored, whether by an earlier row or by an earlier
        // file of the same category, so both kinds count as duplicates.
        const auto [slot, inserted] = prices.emplace(code, price);
        if (!inserted) {
            // The later row wins, as the files are written in time order of their corrections.
            slot->second = price;
            ++duplicates;
        }
    }
    if (byDate.empty()) store.price_history.erase(category);
    if (duplicates > 0) {
        store.duplicate_price_rows += duplicates;
        store.price_history_messages.push_back("duplicate price rows: " + std::to_string(duplicates) + " in " + path);
    }
    if (nonFiniteRows > 0) {
        store.non_finite_prices += nonFiniteRows;
        store.price_history_messages.push_back("non-finite prices skipped: " + std::to_string(nonFiniteRows) + " in " +
                                               path);
    }
}

void MarketDataSnapshot::loadPriceHistories(const std::string& dir) {
    loadPriceHistoryFiles(dir, valuationPriceHistoryFiles());
}

void MarketDataSnapshot::loadPriceHistoryFiles(const std::string& dir, const std::vector<std::string>& files) {
    // Drops m_index before the histories change; readPriceHistoryFiles does not do this itself.
    m_index.reset();
    readPriceHistoryFiles(dir, files);
}

void MarketDataSnapshot::readPriceHistoryFiles(const std::string& dir, const std::vector<std::string>& files) {
    namespace fs = std::filesystem;
    price_history_dir_ = dir;
    close_price_history_.clear();
    dividend_yield_history_.clear();
    trading_dates_.clear();
    // Stays false until the last file is done, so an exception on the way leaves the histories
    // marked as not loaded.
    price_history_loaded_ = false;
    for (const std::string& name : files) {
        const fs::path path = fs::path(dir) / name;
        std::error_code ec;
        const bool exists = fs::exists(path, ec);
        // A file that does not exist is simply skipped, while any other error in looking it up
        // stops the whole load.
        if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", path, ec);
        if (!exists) continue;
        RegularFileStream in;
        const RegularFileRead outcome = in.open(path.string(), kPriceHistoryMaxFileBytes);
        if (outcome == RegularFileRead::TooLarge) {
            warn("loadPriceHistoryFiles: skipped " + path.string() + " (over 512 MiB)");
            continue;
        }
        if (outcome == RegularFileRead::NotRegular) {
            warn("loadPriceHistoryFiles: skipped " + path.string() + " (not a regular file)");
            continue;
        }
        if (outcome != RegularFileRead::Ok) continue;
        const bool equitySpot = name == "EQUITY_SPOT_PRICES_HIST.csv";
        bool header = true;
        long nonFiniteRows = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            // The first non-empty line is dropped unread, because columns are fixed: code, date,
            // value and, in fifth place, the dividend yield.
            if (header) {
                header = false;
                continue;
            }
            const std::vector<std::string> fields = splitCsvLine(line);
            if (fields.size() < 3) continue;
            const std::string code = trimBlanks(fields[0]);
            const std::string date = trimBlanks(fields[1]);
            const std::string valueText = trimBlanks(fields[2]);
            if (code.empty() || date.empty() || valueText.empty()) continue;
            double value = 0.0;
            bool nonFinite = false;
            if (!readLeadingNumber(valueText, value, &nonFinite)) {
                if (nonFinite) ++nonFiniteRows;
                continue;
            }
            // The date is kept as the file spells it, whereas trading_dates_ below takes the ISO
            // form. A later row or file silently replaces an earlier value for the same code and
            // date.
            close_price_history_[code][date] = value;
            if (!equitySpot) continue;
            if (const auto parsed = parseDateText(date)) trading_dates_.insert(formatIsoDate(*parsed));
            // The price is already stored by now, so a row without a usable yield still counts as
            // a price and a trading date.
            if (fields.size() < 5) continue;
            const std::string yieldText = trimBlanks(fields[4]);
            if (yieldText.empty()) continue;
            double yield = 0.0;
            if (!readLeadingNumber(yieldText, yield, &nonFinite)) {
                if (nonFinite) ++nonFiniteRows;
                continue;
            }
            // Zero and negative yields leave no entry, so they look the same as an absent yield.
            if (yield > 0) dividend_yield_history_[code][date] = yield;
        }
        if (nonFiniteRows > 0)
            warn("loadPriceHistoryFiles: skipped " + std::to_string(nonFiniteRows) + " non-finite values in " +
                 path.string());
    }
    price_history_loaded_ = true;
}

} // namespace kez::valuation
