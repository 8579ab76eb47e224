#pragma once

// Lists, matrices and small maps cross the Python boundary as JSON texts. The strict readers
// (char2Vec*, parseVec*) raise for text that is no JSON array or for an element of the wrong kind;
// the lenient readers (try*, the matrix, map and flag readers) return false instead.
//
// cJSON's own header is kept out of here: callers only see texts and standard containers.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct cJSON;

namespace kez {

class Date;
class Period;

namespace StaticParse {

// How much of an argument's text an error message quotes: the first kQuotedBytes bytes, then "..."
// where the text was cut (at a UTF-8 character boundary), so that a megabyte of malformed input
// still gives a readable message. A null text gives the empty text.
constexpr std::size_t kQuotedBytes = 200;
std::string quoted(const char* text);
inline std::string quoted(const std::string& text) { return quoted(text.c_str()); }

// ----- strict readers (a null or empty text is an empty list) -----

// The parsed array, which the caller releases with cJSON_Delete; null for a null or empty text.
cJSON* validateAndParseJsonArray(const char* text, const char* parameterName);

// Call/put codes: 0 call, 1 put; texts "CALL"/"C"/"0" and "PUT"/"P"/"1" in any case.
std::vector<int> char2VecCallPutType(const char* text);
std::vector<Date> char2VecDate(const char* text);
std::vector<double> char2VecDouble(const char* text);

bool parseVecDate(std::vector<Date>& out, const char* text);
bool parseVecDouble(std::vector<double>& out, const char* text);
bool parseVecInt(std::vector<int>& out, const char* text);
bool parseVecString(std::vector<std::string>& out, const char* text);

std::vector<Date> makeVecDate(const char* text);

// Enumeration codes read one by one from the integers of the array.
template <typename Enum>
std::vector<Enum> parseVecEnum(const char* text) {
    std::vector<int> codes;
    parseVecInt(codes, text);
    std::vector<Enum> out;
    out.reserve(codes.size());
    for (int code : codes) out.push_back(static_cast<Enum>(code));
    return out;
}

// Rows of dates, one per centre: a JSON array whose every element is an array of date texts. A
// null or empty text gives no rows. Text that is no JSON, no array, or an array holding anything but
// arrays of texts raises std::invalid_argument beginning with `where` (the method and argument, as
// "MCalendar::MCalendar (data)"); a date the parser refuses raises the parser's error.
std::vector<std::vector<Date>> char2MatrixDate(const char* text, const char* where);

// Serial number of the date in the text; 0 (the null date) for an empty text.
int char2Date(const char* text);

// ----- lenient readers (false, output untouched, when the text is null or no JSON) -----

bool tryParseVecInt(std::vector<int>& out, const char* text);
bool parseVecBool(std::vector<bool>& out, const char* text);
bool parseVecSerialDate(std::vector<int>& out, const char* text);
bool parseVecExcelDate(std::vector<Date>& out, const char* text);
bool tryParseVecPeriod(std::vector<Period>& out, const char* text);
bool parseMatrixDate(std::vector<std::vector<Date>>& out, const char* text);
bool parseMatrixDouble(std::vector<std::vector<double>>& out, const char* text);
bool tryParseDateMap(std::map<Date, double>& out, const char* text);
bool tryParseStringMap(std::map<std::string, double>& out, const char* text);
bool tryParseTextMap(std::map<std::string, std::string>& out, const char* text);

// Rewrites every bare word outside quoted texts (NaN, Infinity, None, true, ...) as null so that
// the matrix reader sees them as missing values. Exponents of numbers (1e-05) are left alone, and
// a sign in front of a bare word (-Infinity) goes with the word.
std::string replaceBareWords(const std::string& text);

// ----- writers: compact JSON; texts escaped as JSON requires, non-finite numbers as null -----

std::string vecDoubleToJson(const std::vector<double>& values);
// vecDoubleToJson's text in the calling thread's next 8 KiB returned-text slot.
const char* vecDoubleToText(const std::vector<double>& values);
std::string vecIntToJson(const std::vector<int>& values);
std::string matrixToJson(const std::vector<std::vector<double>>& matrix);
std::string cubeToJson(const std::vector<std::vector<std::vector<double>>>& cube);
std::string vecStringToJson(const std::vector<std::string>& values);
std::string vecCharToJson(const std::vector<char>& values);
std::string vecDateToJson(const std::vector<Date>& values);
std::string mapToJson(const std::map<std::string, double>& values);
std::string textMapToJson(const std::map<std::string, std::string>& values);
std::string dateValueMapToJson(const std::map<Date, double>& values);
std::string dateTextMapToJson(const std::map<Date, std::string>& values);

} // namespace StaticParse

// Doubles of a JSON array (as StaticParse::parseVecDouble) in a new vector.
std::vector<double> parseVecDoubleToVector(const char* text);

} // namespace kez
