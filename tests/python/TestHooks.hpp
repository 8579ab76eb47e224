#pragma once

// Entry points of the test-only module kez_testhooks: they reach the binding support code that the
// Python-facing classes use internally, and throw each kind of exception that the boundary maps.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kezhooks {

// Throws the exception named by kind ("cstr", "string", "invalid_argument", "out_of_range",
// "runtime_error", "logic_error", "bad_alloc", "error", "int") with the text where it has one.
void throwKind(const std::string& kind, const std::string& text);
// A returned C text built from raw bytes, to see undecodable messages survive the boundary.
void throwBytes(const std::string& hexBytes);

std::vector<int> char2VecCallPutType(const char* text);
std::vector<double> char2VecDouble(const char* text);
std::vector<double> parseVecDouble(std::vector<double> start, const char* text);
std::vector<int> parseVecInt(std::vector<int> start, const char* text);
std::vector<std::string> parseVecString(std::vector<std::string> start, const char* text);
std::vector<int> parseVecEnum(const char* text);
std::vector<double> parseVecDoubleToVector(const char* text);
// validateAndParseJsonArray: true for an array, false for a null or empty text; errors pass through.
bool validateArray(const char* text, const char* name);

std::pair<bool, std::vector<int>> tryParseVecInt(std::vector<int> start, const char* text);
std::pair<bool, std::vector<int>> parseVecBool(std::vector<int> start, const char* text);
std::pair<bool, std::vector<std::vector<double>>> parseMatrixDouble(std::vector<std::vector<double>> start,
                                                                  const char* text);
std::pair<bool, std::map<std::string, double>> tryParseStringMap(std::map<std::string, double> start,
                                                                 const char* text);
std::pair<bool, std::map<std::string, std::string>> tryParseTextMap(std::map<std::string, std::string> start,
                                                                    const char* text);
std::string replaceBareWords(const std::string& text);

// Date readers and writers, with dates shown as "YYYY-MM-DD" texts (the null date as "").
std::vector<std::string> char2VecDate(const char* text);
std::vector<std::string> parseVecDate(std::vector<std::string> start, const char* text);
int char2Date(const char* text);
std::pair<bool, std::vector<int>> parseVecSerialDate(std::vector<int> start, const char* text);
std::pair<bool, std::vector<std::string>> parseVecExcelDate(const char* text);
std::pair<bool, std::vector<std::string>> tryParseVecPeriod(const char* text);
std::pair<bool, std::vector<std::vector<std::string>>> parseMatrixDate(const char* text);
std::pair<bool, std::map<std::string, double>> tryParseDateMap(const char* text);
std::string vecDateToJson(const std::vector<std::string>& dates);
std::string dateValueMapToJson(const std::map<std::string, double>& values);
std::string dateTextMapToJson(const std::map<std::string, std::string>& values);

std::string vecDoubleToJson(const std::vector<double>& values);
std::string vecDoubleToText(const std::vector<double>& values);
std::string vecIntToJson(const std::vector<int>& values);
std::string matrixToJson(const std::vector<std::vector<double>>& matrix);
std::string cubeToJson(const std::vector<std::vector<std::vector<double>>>& cube);
std::string vecStringToJson(const std::vector<std::string>& values);
std::string vecCharToJson(const std::string& bytes);
std::string mapToJson(const std::map<std::string, double>& values);
std::string textMapToJson(const std::map<std::string, std::string>& values);

// Returned-text rings: slot addresses as integers, and the text at such an address.
std::uint64_t fillStr2k(const std::string& text);
std::uint64_t fillStr10k(const std::string& text);
std::uint64_t nextSlot2k();
std::uint64_t nextSlot10k();
std::string slotText(std::uint64_t address);
// Two threads take `count` slots of each ring at the same time; true when no address is shared.
bool threadsShareNoSlot(int count);

// Calendar cloning from handles: the clone is kept here so that it outlives the calendar it came from.
void cloneCalendar(void* handle, const char* caller);
int lastCloneHolidayCount(const std::string& code);
std::string lastCloneFXOExpiryDate(const std::string& deliveryDate, const std::string& codes);
// One thread takes jniMutex twice; another thread gets it only after both releases.
bool jniMutexIsRecursive();

// The address a handle was issued for (0 when the registry no longer knows it): what Python cannot
// see, to show that a later object took the address of an earlier one.
std::uint64_t issuedAddress(void* handle);

} // namespace kezhooks

namespace kezhooks {

// The fair fixed rate of every vanilla swap a swap curve was bootstrapped on, priced on that
// curve; the curve is given by its handle (as MSwapCurve.getHandler returns it).
std::vector<double> calibrationSwapFairRates(void* curveHandle);
// The number of instruments a swap curve was bootstrapped on.
int calibrationInstrumentCount(void* curveHandle);
// Discount factors at the query dates of a swap curve built here, in C++, from par swaps: one swap
// per start date with both legs at the given frequency, on the calendar behind the handle, as the
// quote-taking MSwapCurve constructor describes them.
std::vector<double> cppSwapCurveDiscountFactors(const std::string& referenceDate,
                                                const std::vector<std::string>& startDates,
                                                const std::vector<std::string>& endDates,
                                                const std::vector<double>& rates, int frequency, int fixedDayCounter,
                                                int floatDayCounter, int dayCounter, int interpolatedVariable,
                                                int interpolationMethod, void* calendarHandle,
                                                const std::vector<std::string>& queryDates);

} // namespace kezhooks

namespace kezhooks {

// Rate-option objects that C++ code hands to Python without an owner, for the wrappers to take
// over: a one-year quarterly 3% cap from 2025-04-15 on the curve and stripping behind the handles,
// and a default caplet (all its dates null).
void* unownedCapFloor(void* curveHandle, void* strippingHandle);
void* unownedCaplet();
// The number of objects waiting for an owner, and their release (what unloading the module does).
int unownedObjectCount();
void releaseUnownedObjects();

} // namespace kezhooks
