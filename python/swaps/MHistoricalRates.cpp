/*
 * Turns two texts into a map from date to rate, prints it, and lends it to other code by handle.
 * Each text is read on its own, as an array or as comma-separated pieces, and the constructor then
 * pairs the results by position. A handle points at the table inside the object, and
 * historicalRatesOf leads back to that same map, so the object must outlive the use of either.
 */
#include "swaps/MHistoricalRates.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BindingHelpers.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"

namespace kez {

namespace {

// The pieces of a comma-separated text, leading blanks, tabs and line ends dropped, empty pieces
// left out.
std::vector<std::string> historicalRatesPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the end of the text closes the piece, and start then passes
        // text.size() and ends the loop. In "a,,b" the middle piece starts on its own closing
        // comma, so first equals comma and nothing is pushed.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::size_t first = text.find_first_not_of(" \t\r\n", start);
        if (first != std::string::npos && first < comma) pieces.push_back(text.substr(first, comma - first));
        start = comma + 1;
    }
    return pieces;
}

std::vector<Date> historicalRatesDates(const std::string& text) {
    std::vector<Date> dates;
    if (!text.empty() && (text[0] == '[' || text[0] == '{')) StaticParse::parseVecDate(dates, text.c_str());
    // A bracketed text that yielded no date is tried once more as a comma-separated list.
    if (!dates.empty() || text.empty()) return dates;
    for (const std::string& piece : historicalRatesPieces(text)) {
        try {
            dates.push_back(Date(piece));
        } catch (...) {
            // An unreadable piece of the list form is left out.
        }
    }
    return dates;
}

std::vector<double> historicalRatesValues(const std::string& text) {
    std::vector<double> rates;
    if (!text.empty() && text[0] == '[') StaticParse::parseVecDouble(rates, text.c_str());
    if (!rates.empty() || text.empty()) return rates;
    for (const std::string& piece : historicalRatesPieces(text)) {
        char* end = nullptr;
        // strtod stops at the first character that fits no number, so "0.05 x" gives 0.05. When it
        // reads nothing, end stays at the start and the piece is dropped.
        const double value = std::strtod(piece.c_str(), &end);
        if (end != piece.c_str()) rates.push_back(value);
    }
    return rates;
}

} // namespace

MHistoricalRates::MHistoricalRates(const char* dates, const char* rates) {
    if (dates == nullptr || rates == nullptr) return;
    const std::vector<Date> d = historicalRatesDates(dates);
    const std::vector<double> r = historicalRatesValues(rates);
    for (std::size_t i = 0; i < d.size() && i < r.size(); ++i) m_table.rates[d[i]] = r[i];
}

std::string MHistoricalRates::toString() const {
    std::string text = "{";
    char number[32];
    for (const auto& entry : m_table.rates) {
        if (text.size() > 1) text += ',';
        text += '"';
        // A null date keeps its entry, under an empty key.
        if (!entry.first.IsNull()) text += entry.first.ToISOString();
        text += "\":";
        std::snprintf(number, sizeof number, "%g", entry.second);
        text += number;
    }
    return text + "}";
}

void* MHistoricalRates::getHandler() { return handOutTracked<HistoricalRatesTable>(m_registration, &m_table); }

const std::map<Date, double>* historicalRatesOf(void* handle, const char* where) {
    if (handle == nullptr) return nullptr;
    const HistoricalRatesTable* table = resolveAs<HistoricalRatesTable>(handle);
    if (table == nullptr)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, where,
                                              std::string(where) +
                                                  ": the handle is no live MHistoricalRates table (pass getHandler())");
    return &table->rates;
}

} // namespace kez
