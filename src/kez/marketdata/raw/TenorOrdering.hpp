#pragma once

// Maturity order and merging of the tenor lists of raw entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"

namespace kez::raw {

// Tenors whose day counts are this close are ordered by their maturity dates.
constexpr std::int32_t kDefaultTenorToleranceDays = 7;

struct TenorDateContext {
    std::string referenceDate; // trimmed "ReferenceDate", else "referenceDate"; may be empty
    std::string calendar;      // trimmed "calendar"; may be empty
    std::int32_t toleranceDays = kDefaultTenorToleranceDays;
};

TenorDateContext readTenorDateContext(const Json& entry);
// "ON" 1, "TN" 2, "SN" 3, "SW" 7; else <digits><D|W|M|Y> as days with 30-day months and 365-day years.
std::optional<std::int32_t> approxTenorDays(const std::string& tenor);
std::optional<std::int32_t> approxTenorDaysView(std::string_view tenor);
// One of the pairs 4W/1M, 12M/1Y, 24M/2Y, 36M/3Y, 30D/1M, 52W/1Y, in either order.
bool equivalentTenorPair(const std::string& a, const std::string& b);
// The value date the context's calendar gives for its reference date and the tenor; none without a
// readable reference date. Errors of the calendar and the period propagate.
std::optional<Date> tenorMaturityDate(const std::string& tenor, const TenorDateContext& context);

// The positions of the tenors in maturity order, as a stable sort on keys computed once per tenor:
// tenors with a day count first, by maturity date where the context dates them and two tenors are
// close (within the tolerance) or equivalent, else by day count, then by day count and position;
// tenors without a day count last, in their given order.
std::vector<std::size_t> maturityOrder(const std::vector<std::string>& tenors, const TenorDateContext& context);

// True when the order above leaves the tenors where they stand and no two texts are alike, told
// from the day counts alone: every tenor has one, each exceeds the one before by more than the
// tolerance, and no two form an equivalent pair. False when it cannot be told so; the order must
// then be computed.
bool plainlyInMaturityOrder(const std::vector<std::string_view>& tenors, std::int32_t toleranceDays);
// A tenor text of the common form, digits without a leading zero and a unit letter of either
// case, read as its length and unit (TimeUnit: days 0 to years 3); unit -1 for any other text.
struct TenorParts {
    std::int32_t length;
    std::int32_t unit;
};
// The same for `count` texts from `tenors`; with `parts`, the texts read so far are also left there,
// position by position (all of them when true is returned).
bool plainlyInMaturityOrder(const std::string_view* tenors, std::size_t count, std::int32_t toleranceDays,
                            TenorParts* parts = nullptr);

// For duplicated texts (exact comparison): the source position of each kept element, every text
// once at its first position taking the value of its last occurrence. Empty when nothing is
// merged (no duplicate, or code 2 "error" which leaves duplicates in place).
std::vector<std::size_t> dedupePlan(const std::vector<std::string>& tenors, std::int32_t dedupeCode);

// Rearranges a list by source positions.
template <class T>
std::vector<T> pickPositions(const std::vector<T>& values, const std::vector<std::size_t>& positions) {
    std::vector<T> out;
    out.reserve(positions.size());
    for (std::size_t p : positions) out.push_back(values[p]);
    return out;
}

// In place; true when anything moved. Lists of different lengths or under two elements stay.
template <class T>
bool reorderByMaturity(std::vector<std::string>& tenors, std::vector<T>& values, const TenorDateContext& context) {
    if (tenors.size() != values.size() || tenors.size() < 2) return false;
    const std::vector<std::size_t> order = maturityOrder(tenors, context);
    bool moved = false;
    for (std::size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
    if (!moved) return false;
    tenors = pickPositions(tenors, order);
    values = pickPositions(values, order);
    return true;
}

// In place; true when anything changed.
bool dedupeTenors(std::vector<std::string>& tenors, std::vector<double>& values, std::int32_t dedupeCode);

} // namespace kez::raw
