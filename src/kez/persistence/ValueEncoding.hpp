#pragma once

// Texts of single values and of containers in the flat key map. Every persisted number goes
// through these functions, so that both persistence forms print the same text for a value and
// read back every text they print (non-finite numbers included).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

// A list of named numbers in which names may repeat.
using NamedNumberList = std::vector<std::pair<std::string, double>>;
using NamedNumberListMap = std::map<std::string, NamedNumberList>;
using NamedNumberListMapMap = std::map<std::string, NamedNumberListMap>;

// --- Scalars -------------------------------------------------------------------------------

// 17 significant digits in general notation ("%.*g"), "nan"/"-nan" by the sign bit, "inf"/"-inf".
std::string NumberToText(double value);

// Strict reading: the whole text is one number (no blanks), or an optionally signed "nan",
// "nan(...)", "inf" or "infinity" in any case. Failure: boost::bad_lexical_cast.
double TextToNumber(const std::string& text);

// The key of a number-keyed map: TextToNumber, refusing NaN (which has no place in an ordered
// map) with std::invalid_argument.
double NumberKey(const std::string& text);

// The C library's lenient reading (atof in the "C" locale): the longest leading number, 0 when
// the text does not start with one. Never fails.
double TextToNumberLenient(const std::string& text);

// Decimal, "-" before a negative value; strict reading within the 32-bit signed range.
// Failure: boost::bad_lexical_cast.
std::string IntegerToText(std::int32_t value);
std::int32_t TextToInteger(const std::string& text);

// Decimal digits only (no sign); strict reading within 64 bits. Failure: boost::bad_lexical_cast.
std::string SizeToText(std::uint64_t value);
std::uint64_t TextToSize(const std::string& text);

// Flat key map booleans: "Y" or "N"; read as true exactly when the first text is "Y".
std::string BooleanToFlatText(bool value);
bool FlatListToBoolean(const std::vector<std::string>& list);

// --- Containers in one flat key map entry ----------------------------------------------------
// A vector lists its elements; a map or a named-number list gives each key followed by its value;
// a nested container (a row of a matrix, the inner container of a map entry) is preceded by its
// element count in decimal. Numbers are read strictly. A malformed list (a missing value, a count
// that is not a number or exceeds the texts that follow) raises std::invalid_argument naming the
// position; a bad number raises boost::bad_lexical_cast.

std::vector<std::string> VectorToFlatList(const std::vector<double>& values);
std::vector<std::string> VectorToFlatList(const std::vector<std::string>& values);
std::vector<std::string> VectorToFlatList(const std::vector<bool>& values); // "Y"/"N" per element
std::vector<std::string> MatrixToFlatList(const std::vector<std::vector<double>>& rows);
std::vector<std::string> MapToFlatList(const std::map<std::string, double>& map);
std::vector<std::string> MapToFlatList(const std::map<std::string, std::string>& map);
std::vector<std::string> MapToFlatList(const std::map<double, std::string>& map);
std::vector<std::string> MapToFlatList(const NamedNumberList& list);
std::vector<std::string> MapToFlatList(const NamedNumberListMap& map);
std::vector<std::string> MapToFlatList(const NamedNumberListMapMap& map);
std::vector<std::string> MapToFlatList(const std::map<std::string, std::vector<std::string>>& map);

// The result type selects the reader: FlatListToVector<double>(list), FlatListToMap<NamedNumberList>(list).
template <typename T>
std::vector<T> FlatListToVector(const std::vector<std::string>& list);
template <>
std::vector<double> FlatListToVector<double>(const std::vector<std::string>& list);
template <>
std::vector<std::string> FlatListToVector<std::string>(const std::vector<std::string>& list);
template <>
std::vector<bool> FlatListToVector<bool>(const std::vector<std::string>& list);

std::vector<std::vector<double>> FlatListToMatrix(const std::vector<std::string>& list);

template <typename M>
M FlatListToMap(const std::vector<std::string>& list);
template <>
std::map<std::string, double> FlatListToMap<std::map<std::string, double>>(const std::vector<std::string>& list);
template <>
std::map<std::string, std::string> FlatListToMap<std::map<std::string, std::string>>(
    const std::vector<std::string>& list);
template <>
std::map<double, std::string> FlatListToMap<std::map<double, std::string>>(const std::vector<std::string>& list);
template <>
NamedNumberList FlatListToMap<NamedNumberList>(const std::vector<std::string>& list);
template <>
NamedNumberListMap FlatListToMap<NamedNumberListMap>(const std::vector<std::string>& list);
template <>
NamedNumberListMapMap FlatListToMap<NamedNumberListMapMap>(const std::vector<std::string>& list);
template <>
std::map<std::string, std::vector<std::string>> FlatListToMap<std::map<std::string, std::vector<std::string>>>(
    const std::vector<std::string>& list);

} // namespace kez
