#pragma once

// The readers through which the snapshot converter takes scalars, dates, conventions and pillar
// arrays out of a snapshot entry. An entry may carry one datum under several member names and in
// several JSON types; each reader states the names it accepts in order of precedence, its default,
// and whether a member of the wrong type is passed over or raises the JSON library's type error.
// Readers never change the entry they read.

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kez {
class Calendar;
class Date;
class DayCounter;
class YieldCurve;
} // namespace kez

namespace kez::valuation {

// "type" lower-cased; empty when absent or not a text.
std::string readCurveType(const nlohmann::json& entry);
// The first of the names that holds a non-empty text; empty when none does.
std::string firstStringField(const nlohmann::json& entry, std::initializer_list<const char*> names);
// "calendar" (a non-text raises), else "Calendar", else "China.IB", split into centre codes.
Calendar readCalendar(const nlohmann::json& entry);
// "SettlementDate" (text or integer), "referenceDate", "reference_date", else the fallback; the
// null date when all are empty. Eight digits read as YYYYMMDD.
Date readReferenceDate(const nlohmann::json& entry, const std::string& fallback);
DayCounter readDayCounter(const nlohmann::json& entry);
// -1 for zero rates (the default), else the curve-variable code of the text.
int readInterpolatedVariable(const nlohmann::json& entry);
int readInterpolationMethod(const nlohmann::json& entry);

// "YYYYMMDD" to "YYYY-MM-DD"; any other text unchanged.
std::string isoDateFromDigits(const std::string& text);
// The decimal digits of the text when there are exactly eight of them; else the text unchanged.
std::string digitsOnlyDate(const std::string& text);

struct SnapshotPillars {
    std::vector<double> times;
    std::vector<std::string> tenors;
    std::vector<double> zeroRates;
    std::vector<double> discountFactors;
    std::vector<double> parYields;
};
bool hasCalibrationSet(const nlohmann::json& entry);
// Exactly one value list is kept: zero rates, else par yields, else discount factors.
bool readTimePillars(const nlohmann::json& entry, SnapshotPillars& pillars);
bool readTenorPillars(const nlohmann::json& entry, SnapshotPillars& pillars);
bool hasTimePillars(const nlohmann::json& entry);
bool hasTenorPillars(const nlohmann::json& entry);
std::vector<double> readNumberArray(const nlohmann::json& entry, std::size_t count,
                                    std::initializer_list<const char*> names);
// Adds the section's "Tenors"/"Yields" quotes to the map as decimals. Quotes are in percent when
// alwaysPercent is set or when any quote of the section exceeds 1: one decision per section, so a
// percent section with a quote below 1 is not left a hundred times too large.
void collectQuotePillars(const nlohmann::json& calibrationSet, const char* section, bool alwaysPercent,
                         std::map<std::string, double>& pillars);

void stampSettlementDate(nlohmann::json& entry, const std::string& valuationDate);
void exportSection(nlohmann::json& document, const char* section, const std::map<std::string, nlohmann::json>& entries);
void appendUnique(std::vector<std::string>& list, const std::string& text);
// Sets the reference and value dates of a curve that has none.
void fillReferenceDate(YieldCurve& curve, const std::string& text);

} // namespace kez::valuation
