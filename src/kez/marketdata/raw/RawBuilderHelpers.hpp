#pragma once

// Readers of entry members shared by the FX-points, volatility and local-volatility builders.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"

namespace kez::raw {

// The tenor text to parse: leading letters other than O, T, S are dropped ("P1M" -> "1M",
// "FX3M" -> "3M"); overnight forms ("ON", "T/N", "TOM", ...) and texts starting with a digit stay.
std::string normalizeTenorText(const std::string& text);
// The first key holding a JSON boolean sets the flag (true returned); other types are passed over.
bool readBoolByKeys(const Json& entry, std::initializer_list<const char*> keys, bool& flag);

struct CrossDirections {
    bool leg1Direct = true;
    bool leg2Direct = true;
};
// Leg 1 is direct when the cross's first currency is its second currency, indirect when it is its
// first; leg 2 likewise with the cross's second currency. None when a text is empty or a currency
// is not a leg's.
std::optional<CrossDirections> deriveCrossDirections(const std::string& pair1, const std::string& pair2,
                                                     const std::string& cross);

// "call" 0, "put" 1 in any case; any other text raises std::invalid_argument naming it.
int parseOptionType(const std::string& text);
// "SVI" 1, anything else 2 (cubic spline).
int parseSmileInterpolation(const std::string& text);
// 1 delta-neutral, 2 at-the-money forward, 3 at-the-money spot; texts by their tokens.
int parseAtmVolType(const Json& value, int defaultCode);
// "FXForward" 1, "CCY2" 3, anything else 2; any case.
int parseCalculatedTarget(const std::string& text);
// The value of the first key held with a non-null value; null pointer when none.
const Json* firstPresentValue(const Json& entry, std::initializer_list<const char*> keys);
// Booleans, integers (non-zero true) and the texts TRUE/YES/Y/1, FALSE/NO/N/0; else the default.
bool readFlag(const Json& entry, std::initializer_list<const char*> keys, bool defaultValue);
int readDeltaType(const Json& entry, int defaultCode);
// The numbers of the first of the two keys that holds an array; other elements passed over.
std::vector<double> readWingRatios(const Json& entry, const char* first, const char* second);
// A finite JSON number, or a text holding exactly one finite decimal number (the quality gate's
// reading of a quote); none otherwise.
std::optional<double> readQuoteNumber(const Json& value);

} // namespace kez::raw
