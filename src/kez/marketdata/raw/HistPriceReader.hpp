#pragma once

// Reading price-history CSV files for historical volatility: the build's reading of one
// instrument's rows up to a reference date, and the manager's scan that only summarises the
// instrument's dates (to place a fallback window). Both take the file that a price-data index entry
// names and refuse a name that resolves outside the base directory.

#include <cstddef>
#include <string>
#include <vector>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"

namespace kez::raw {

struct HistPriceRow {
    std::string instrument;
    std::string dateText;
    double price = 0.0;
    std::string compactDate; // yyyymmdd
};

struct HistPriceRows {
    std::vector<HistPriceRow> rows; // one per date (the last read), ascending by date
    std::size_t matchedLines = 0;   // lines of the instrument, usable or not
    std::size_t mergedRows = 0;     // rows dropped because a later row carried the same date
    std::size_t skippedPrices = 0;  // rows of the instrument whose price was missing or not finite
    std::string path;
};

struct HistScanSummary {
    std::string path;
    std::size_t matchingRows = 0;
    std::size_t rowsOnOrBefore = 0;
    std::string earliestMatch;
    std::string windowEnd; // the S-th earliest matching date when none lies on or before the request
};

// yyyymmdd from yyyymmdd, yyyy-mm-dd, yyyy/m/d, dd/mm/yyyy and m/dd/yyyy (day first when both
// readings fit); empty when the cell is no usable date. The strict form refuses eight characters
// holding a separator and trims any white space.
std::string toCompactDate(const std::string& text);
std::string toCompactDateStrict(const std::string& text);
// "600000.SH", "600000sh" and "600000" give one key; "USD/CNY", "usd cny" and "USDCNY" give one key.
std::string equityCodeKey(const std::string& code);
std::string fxPairKey(const std::string& code);
bool pathExists(const std::string& path);

// The price-history file of a price-data index entry under the base directory: "hist_file" (the
// scan also takes "current_file" when "hist_file" is not a text), joined with "/", or the name as
// written when only that exists. False with the failure text when no name is given or the file lies
// outside the base directory (a relative base is taken from the working directory).
bool resolveHistFile(const std::string& base, const Json& priceEntry, const std::string& productType, bool allowCurrent,
                     std::string& path, std::string& error);

// The instrument's rows dated on or before refYmd (yyyymmdd). Prices that are missing, "n/a",
// "nan" or "inf" are skipped; of two rows with one date the later one in the file is kept. False
// with the failure text when the file cannot be read or its header lacks a column.
bool readHistPriceRows(const std::string& base, const Json& priceEntry, const Json& priceRef,
                       const std::string& productType, const std::string& instrument, const std::string& refYmd,
                       HistPriceRows& out, std::string& error);

// The instrument's dates in the file that the entry names, summarised against the requested date.
bool scanHistPriceDates(const std::string& base, const Json& priceEntry, const std::string& productType,
                        const std::string& instrument, const std::string& requestedYmd, int sampleCount,
                        HistScanSummary* summary, std::string* error);

} // namespace kez::raw
