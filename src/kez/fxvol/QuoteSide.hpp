#pragma once

#include <cstdint>
#include <string>

namespace kez {

// A market side read once from its text: "BID" and "ASK" after upper-casing, "MID" exactly, and
// everything else (each query says what that means).
enum class QuoteSide : std::int8_t { Bid, Ask, Mid, Other };

QuoteSide parseQuoteSide(const std::string& text);

} // namespace kez
