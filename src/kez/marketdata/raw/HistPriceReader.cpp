/*
 * Reads historical price CSV files in two ways: one collects an instrument's rows up to a
 * reference date, the other summarises the dates that have a price. Both resolve the file to a
 * path inside the data directory, cut it into lines, find the columns by heading and reduce dates
 * to eight digits, YYYYMMDD. In that form plain string comparison is date order, which the
 * cut-offs and the sorting rely on. Unusable rows are skipped, while a failure of the file or its
 * header returns false with a message.
 */
#include "kez/marketdata/raw/HistPriceReader.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "kez/core/RegularFile.hpp"
#include "kez/marketdata/PriceHistory.hpp"

namespace kez::raw {

namespace {

bool histReaderIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string histReaderTrimSpace(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && histReaderIsSpace(text[begin])) ++begin;
    while (end > begin && histReaderIsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Removes the listed characters from both ends, repeatedly.
std::string histReaderStrip(const std::string& text, const char* characters) {
    std::size_t begin = 0, end = text.size();
    const auto listed = [characters](char c) {
        for (const char* p = characters; *p != '\0'; ++p)
            if (*p == c) return true;
        return false;
    };
    while (begin < end && listed(text[begin])) ++begin;
    while (end > begin && listed(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Every comma separates cells; a comma at the end of the line adds no empty cell.
std::vector<std::string> histReaderCells(const std::string& line) {
    // Empty cells between commas are kept so that positions still agree with the header: a,,b,
    // gives a, an empty cell and b.
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return cells;
}

// Reads a leading integer as strtol does and ignores what follows, so "5 10:00" gives 5 and a
// slashed date followed by a time still parses. The INT bounds keep the range the same where long
// is wider. On failure value is left alone.
bool histReaderInt(const std::string& text, long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = parsed;
    return true;
}

// Empty text would pass, but histReaderFromDigits gets pieces of fixed length cut from text whose
// size was checked.
bool histReaderAllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Real calendar days only: a retained row must become a Date, so 2024-02-30 is refused here rather
// than failing the whole build later.
std::string histReaderFormat(long year, long month, long day) {
    // Years run from 1901 to 2199, which keeps the result at eight characters. An empty string
    // means refusal, and the readers recognise it by its size.
    if (year <= 1900 || year >= 2200 || month < 1 || month > 12 || day < 1) return {};
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years but 2100 is not, so 29 February 2100 comes back empty.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const long last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last) return {};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04ld%02ld%02ld", year, month, day);
    return buffer;
}

// Digits are checked before atol, which would accept signs and blanks: "2024-1 -05" has the right
// length and hyphens but is refused here.
std::string histReaderFromDigits(const std::string& y, const std::string& m, const std::string& d) {
    if (!histReaderAllDigits(y) || !histReaderAllDigits(m) || !histReaderAllDigits(d)) return {};
    return histReaderFormat(std::atol(y.c_str()), std::atol(m.c_str()), std::atol(d.c_str()));
}

// Tries eight digits, then YYYY-MM-DD, then three parts around slashes. Strict trims all
// whitespace instead of blanks and tabs, and takes eight-character text as digits or nothing, so
// "2024/3/5" is refused there but gives 20240305 otherwise.
std::string histReaderCompact(const std::string& cell, bool strict) {
    const std::string text = strict ? histReaderTrimSpace(cell) : histReaderStrip(cell, " \t");
    const bool hasSeparator = text.find_first_of("/-") != std::string::npos;
    if (text.size() == 8 && !hasSeparator) return histReaderFromDigits(text.substr(0, 4), text.substr(4, 2), text.substr(6, 2));
    if (text.size() == 8 && strict) return {};
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        return histReaderFromDigits(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2));
    const std::size_t first = text.find('/');
    const std::size_t last = text.rfind('/');
    // Two slashes are needed; a single one is found by both searches, which makes first equal
    // last.
    if (first == std::string::npos || first == last) return {};
    const std::string a = text.substr(0, first), b = text.substr(first + 1, last - first - 1), c = text.substr(last + 1);
    long x = 0, y = 0, z = 0;
    if (!histReaderInt(a, x) || !histReaderInt(b, y) || !histReaderInt(c, z)) return {};
    if (a.size() == 4) return histReaderFormat(x, y, z);
    // With the year at the end, the day is read first unless the numbers rule it out: 25/03/2024
    // and 03/25/2024 both give 20240325, while 03/04/2024, which fits both orders, becomes
    // 20240403.
    if (c.size() == 4) return x <= 12 && y > 12 ? histReaderFormat(z, x, y) : histReaderFormat(z, y, x);
    return {};
}

bool histReaderUpperSuffix(const std::string& two) {
    std::string up = two;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up == "SZ" || up == "SH" || up == "BJ";
}

// Positions in the header row; one left unset means that its heading was not found, and both
// readers then give up.
struct HistCsvColumns {
    std::optional<std::size_t> instrument, date, price;
};

HistCsvColumns histReaderColumns(const std::vector<std::string>& header, const std::string& instrumentColumn,
                                 const std::string& dateColumn, const std::string& priceColumn) {
    HistCsvColumns columns;
    // A cell takes the first role it matches, and a repeated heading moves the column to its last
    // occurrence. The heading "price" is accepted only while "close" is the name wanted.
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& cell = header[i];
        if (cell == instrumentColumn) columns.instrument = i;
        else if (cell == dateColumn) columns.date = i;
        else if (cell == priceColumn) columns.price = i;
        else if (priceColumn == "close" && cell == "price") columns.price = i;
    }
    return columns;
}

// Lines cut at "\n", "\r\n" or a lone "\r"; the first loses a UTF-8 byte-order mark.
class HistLineReader {
public:
    explicit HistLineReader(std::istream& in) : m_in(in) {}
    // getline cuts at "\n", and each carriage return inside that piece cuts it again, so one read
    // can give several lines. They wait in m_pending and leave one per call; the stream is read
    // again when none are left.
    bool next(std::string& line) {
        while (m_pending.empty()) {
            std::string raw;
            if (!std::getline(m_in, raw)) return false;
            if (m_first) {
                m_first = false;
                // Left in place, the mark would stick to the first heading, and that column would
                // not be found by name.
                if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
            }
            std::size_t start = 0;
            for (;;) {
                const std::size_t cr = raw.find('\r', start);
                if (cr == std::string::npos) {
                    m_pending.push_back(raw.substr(start));
                    break;
                }
                m_pending.push_back(raw.substr(start, cr - start));
                start = cr + 1;
                // A carriage return at the very end adds no empty line: "a\rb\r" gives a and b.
                if (start == raw.size()) break;
            }
            // Reversed so that pop_back hands the lines out in file order.
            std::reverse(m_pending.begin(), m_pending.end());
        }
        line = std::move(m_pending.back());
        m_pending.pop_back();
        return true;
    }

private:
    std::istream& m_in;
    std::vector<std::string> m_pending;
    bool m_first = true;
};

bool histReaderOpen(const std::string& path, RegularFileStream& in, std::string& error, const std::string& openFailure) {
    const RegularFileRead outcome = in.open(path, kMaxRawFileBytes);
    if (outcome == RegularFileRead::OpenFailed) {
        error = openFailure;
        return false;
    }
    if (outcome != RegularFileRead::Ok) {
        error = "HistVol: " + regularFileReadMessage(outcome, path);
        return false;
    }
    return true;
}

} // namespace

std::string toCompactDate(const std::string& text) { return histReaderCompact(text, false); }
std::string toCompactDateStrict(const std::string& text) { return histReaderCompact(text, true); }

std::string equityCodeKey(const std::string& code) {
    // The dotted form must end in a dot and two letters, as in "600000.SH", which gives "600000".
    // Without a dot the code must be longer than seven characters, so "600000SH" is cut while a
    // short code that happens to end in SH stays whole.
    if (code.size() > 3) {
        const std::size_t dot = code.rfind('.');
        if (dot != std::string::npos && code.size() - dot == 3 && histReaderUpperSuffix(code.substr(dot + 1)))
            return code.substr(0, dot);
    }
    if (code.size() > 7 && histReaderUpperSuffix(code.substr(code.size() - 2))) return code.substr(0, code.size() - 2);
    return code;
}

// "USD/CNY", "usd cny" and "USDCNY" all share the key USDCNY.
std::string fxPairKey(const std::string& code) {
    std::string key;
    for (const char c : code) {
        if (c == '/' || c == '\\' || histReaderIsSpace(c)) continue;
        key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return key;
}

bool pathExists(const std::string& path) {
    if (path.empty()) return false;
    // The error_code overload does not throw on a file system error; a path that cannot be
    // examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

bool resolveHistFile(const std::string& base, const Json& priceEntry, const std::string& productType, bool allowCurrent,
                     std::string& path, std::string& error) {
    std::string name;
    // With allowCurrent, current_file is used only when hist_file is missing or is no string.
    if (allowCurrent) {
        const auto hist = priceEntry.find("hist_file");
        const auto current = priceEntry.find("current_file");
        if (hist != priceEntry.end() && hist->is_string()) name = hist->get<std::string>();
        else if (current != priceEntry.end() && current->is_string()) name = current->get<std::string>();
    } else {
        name = priceEntry.value("hist_file", std::string());
    }
    if (name.empty()) {
        error = "HistVol: hist_file empty in price_data_index for product_type=" + productType;
        return false;
    }
    path = joinRelativePath(base, name);
    // The name by itself is used when it exists and the joined path does not. This choice comes
    // before the directory check, so both forms are held to the same limit.
    if (!pathExists(path) && pathExists(name)) path = name;
    // The snapshot names its price files; it must not reach files elsewhere on the machine.
    const std::optional<std::string> inside = pathInsideRoot(base.empty() ? std::string(".") : base, path);
    if (!inside) {
        error = "HistVol: price file outside the data directory: " + path + " (base_path=" + (base.empty() ? "." : base) + ")";
        return false;
    }
    return true;
}

bool readHistPriceRows(const std::string& base, const Json& priceEntry, const Json& priceRef,
                       const std::string& productType, const std::string& instrument, const std::string& refYmd,
                       HistPriceRows& out, std::string& error) {
    out = HistPriceRows();
    std::string path;
    if (!resolveHistFile(base, priceEntry, productType, false, path, error)) return false;
    out.path = path;
    const std::string instrumentColumn = priceRef.value("instrument_column", std::string("instrument_code"));
    const std::string dateColumn = priceRef.value("date_column", std::string("valuation_date"));
    std::string priceColumn = priceRef.value("price_column", std::string("close"));
    // A priceRef name other than "close" stands. "close", given or by default, yields to the
    // price_column of the index entry if that has one.
    if (priceColumn == "close") {
        const std::string fromIndex = priceEntry.value("price_column", std::string());
        if (!fromIndex.empty()) priceColumn = fromIndex;
    }
    RegularFileStream in;
    if (!histReaderOpen(path, in, error,
                        "HistVol: cannot open hist CSV at " + path + " (base_path=" + (base.empty() ? "." : base) + ")"))
        return false;
    HistLineReader lines(in);
    std::string line;
    if (!lines.next(line) || histReaderTrimSpace(line).empty()) {
        error = "HistVol: empty header line in " + path;
        return false;
    }
    std::vector<std::string> header = histReaderCells(line);
    for (std::string& cell : header) cell = histReaderStrip(histReaderTrimSpace(cell), "\" ");
    const HistCsvColumns columns = histReaderColumns(header, instrumentColumn, dateColumn, priceColumn);
    if (!columns.instrument || !columns.date || !columns.price) {
        error = "HistVol: CSV column names do not match instrument_column/date_column/price_column (see " + path + ")";
        return false;
    }
    // Rows that do not reach the rightmost needed column are skipped, which keeps the cell lookups
    // in the loop in range: with columns 0, 1 and 5 a row needs six cells.
    const std::size_t widest = std::max({*columns.instrument, *columns.date, *columns.price});
    const std::string wantedEquity = equityCodeKey(instrument);
    const std::string wantedPair = fxPairKey(instrument);
    std::map<std::string, HistPriceRow> byDate;
    while (lines.next(line)) {
        if (line.empty()) continue;
        const std::vector<std::string> cells = histReaderCells(line);
        if (cells.size() <= widest) continue;
        const std::string code = histReaderTrimSpace(histReaderStrip(cells[*columns.instrument], "\""));
        bool match = false;
        // Equity codes match with or without their exchange suffix, and FX pairs whatever their
        // case and slash; other products need the exact code.
        if (productType == "EQUITYSPOT") match = equityCodeKey(code) == wantedEquity;
        else if (productType == "FXSPOT") match = fxPairKey(code) == wantedPair;
        else match = code == instrument;
        if (!match) continue;
        // Counted before the date and price are examined, so it can exceed the number of rows
        // kept.
        ++out.matchedLines;
        const std::string dateText = histReaderTrimSpace(histReaderStrip(cells[*columns.date], "\" "));
        const std::string compact = toCompactDate(dateText);
        if (compact.size() != 8) continue;
        double price = 0.0;
        bool nonFinite = false;
        if (!valuation::readLeadingNumber(histReaderTrimSpace(cells[*columns.price]), price, &nonFinite)) {
            ++out.skippedPrices;
            continue;
        }
        // Needs refYmd as YYYYMMDD too; a row on the reference date itself is kept.
        if (compact > refYmd) continue;
        HistPriceRow row{code, dateText, price, compact};
        // The last line for a date replaces earlier ones, and mergedRows counts the replacements:
        // three usable lines for one day leave one row and add 2.
        const auto placed = byDate.insert_or_assign(compact, std::move(row));
        if (!placed.second) ++out.mergedRows;
    }
    out.rows.reserve(byDate.size());
    // The map is ordered by compact date, so the rows come out oldest first.
    for (auto& item : byDate) out.rows.push_back(std::move(item.second));
    return true;
}

bool scanHistPriceDates(const std::string& base, const Json& priceEntry, const std::string& productType,
                        const std::string& instrument, const std::string& requestedYmd, int sampleCount,
                        HistScanSummary* summary, std::string* error) {
    // Both output pointers may be null; the local summary then takes the writes.
    HistScanSummary local;
    HistScanSummary& s = summary != nullptr ? *summary : local;
    s = HistScanSummary();
    const auto fail = [error](const std::string& text) {
        if (error != nullptr) *error = text;
        return false;
    };
    try {
        std::string path, failure;
        if (!resolveHistFile(base, priceEntry, productType, true, path, failure)) return fail(failure);
        s.path = path;
        RegularFileStream in;
        if (!histReaderOpen(path, in, failure, "HistVol: cannot open hist CSV at " + path)) return fail(failure);
        const std::string dateColumn = priceEntry.value("date_column", std::string("valuation_date"));
        const std::string priceColumn = priceEntry.value("price_column", std::string("close"));
        const std::string instrumentColumn = priceEntry.value("instrument_column", std::string("instrument_code"));
        HistLineReader lines(in);
        std::string line;
        if (!lines.next(line)) return fail("HistVol: empty header line in " + path);
        std::vector<std::string> header = histReaderCells(line);
        for (std::string& cell : header) cell = histReaderTrimSpace(cell);
        const HistCsvColumns columns = histReaderColumns(header, instrumentColumn, dateColumn, priceColumn);
        if (!columns.instrument || !columns.date || !columns.price)
            return fail("HistVol: CSV column names do not match instrument_column/date_column/price_column (see " + path + ")");
        const std::size_t widest = std::max({*columns.instrument, *columns.date, *columns.price});
        const bool equity = productType == "EQUITYSPOT";
        const std::string wanted = equity ? equityCodeKey(histReaderTrimSpace(instrument)) : histReaderTrimSpace(instrument);
        std::vector<std::string> matching, onOrBefore;
        while (lines.next(line)) {
            if (line.empty()) continue;
            const std::vector<std::string> cells = histReaderCells(line);
            if (cells.size() <= widest) continue;
            std::string code = histReaderTrimSpace(cells[*columns.instrument]);
            if (equity) code = equityCodeKey(code);
            if (code != wanted) continue;
            const std::string compact = toCompactDateStrict(cells[*columns.date]);
            if (compact.size() != 8) continue;
            double price = 0.0;
            if (!valuation::readLeadingNumber(histReaderTrimSpace(cells[*columns.price]), price)) continue;
            matching.push_back(compact);
            if (compact <= requestedYmd) onOrBefore.push_back(compact);
        }
        // One date is one observation, as the build keeps it.
        for (auto* list : {&matching, &onOrBefore}) {
            // unique removes only neighbouring duplicates, so the sort must come first. It also
            // puts the earliest date in front, which the summary below relies on.
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        s.matchingRows = matching.size();
        s.rowsOnOrBefore = onOrBefore.size();
        if (!matching.empty()) s.earliestMatch = matching.front();
        // When no date lies on or before the requested one, this gives the date by which
        // sampleCount observations exist: 3 samples from 20240102, 20240103, 20240104 and 20240105
        // give 20240104. The tests on sampleCount and on the size keep the index in range.
        if (onOrBefore.empty() && sampleCount > 0 && matching.size() >= static_cast<std::size_t>(sampleCount))
            s.windowEnd = matching[static_cast<std::size_t>(sampleCount) - 1];
        return true;
    } catch (const std::exception& e) {
        return fail(std::string("HistVol: ") + e.what());
    }
}

} // namespace kez::raw
