#pragma once

// The elements of a day-file entry, checked before a builder reads them, so that every reader
// refuses a bad one in the same words: the field, the element (tenor, quote label, expiry and
// strike, or position) and the value.

#include <cstddef>
#include <string>
#include <string_view>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"

namespace kez::raw {

// Raises std::invalid_argument "bad field '<field>': ..." for the first element of the kind's
// lists that its builder cannot read: a reference, settlement, spot or value date that is no date
// (the empty text only for a spot or value date, which reads as the reference date), a tenor that
// is no period, a quote label or option type that is no text, an expiry that is no date, a quote
// that is no number (a decimal text is a number).
// Absent members and members of another type are left to the builder.
void refuseBadEntryElements(RawCurveKind kind, const Json& entry);

// "the rate at position 3 of 5 is null", for a list whose elements have no tenor to name them.
std::string badListElementText(std::string_view field, std::size_t i, std::size_t count, const Json& value);

} // namespace kez::raw
