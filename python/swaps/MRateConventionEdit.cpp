// Editing, export and registration of rate conventions from Python.

#include <cstdio>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kez/swaps/RateConvention.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "swaps/LegViews.hpp"
#include "swaps/MSwaps.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

// Spells a roll rule for toStruct. Any code outside 0 to 4, negative ones included, reads
// "Actual", so the text cannot tell such codes apart; toStructJson writes the number itself.
std::string rollRuleName(std::int32_t rule) {
    switch (rule) {
    case 0:
        return "Following";
    case 1:
        return "Preceding";
    case 2:
        return "ModifiedFollowing";
    case 3:
        return "ModifiedPreceding";
    case 4:
        return "IMM";
    default:
        return "Actual";
    }
}

// Spells a fixing method for toStruct. Codes 0 and 2 have no case of their own and share
// "SIMPLE_AVERAGE" with every unlisted code. The spellings are output text, so changing one
// changes what readers of toStruct receive.
std::string fixingMethodName(std::int32_t method) {
    switch (method) {
    case 1:
        return "COMPOUNDING";
    case 3:
        return "CALCULATE_AVERAGE";
    case 4:
        return "RESETRATE_MAX";
    case 5:
        return "RESETRATE_MIN";
    case 6:
        return "ADV_MIUNS_ARR";
    case 7:
        return "ADV_DIVIDE_ARR";
    case 8:
        return "ARR_DIVIDE_ADV";
    default:
        return "SIMPLE_AVERAGE";
    }
}

std::string frequencyName(std::int32_t frequency) { return FrequencyToString(static_cast<Frequency>(frequency)); }
std::string dayCountName(std::int32_t code) { return DayCounter(code).ToString(); }
std::string flag(bool value) { return value ? "true" : "false"; }

// Six decimals, never an exponent: 12.5 gives "12.500000" and 0.00000025 gives "0.000000". The
// buffer must hold the largest double written out in full, which takes 309 digits before the
// point, so a buffer sized for ordinary margins would cut it short.
std::string fixedSix(double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Six significant digits in the stream's default style, so 12.5 gives "12.5" and 0.00000025 gives
// "2.5e-07". The classic locale keeps the decimal point a dot and leaves out digit grouping,
// whatever global locale the host program has set.
std::string streamed(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The day counts a convention is edited with: the checked constructor's codes, where 10 stands for
// ActActXTR (11) as the conventions of other systems write it; the core keeps 10 as Act365Leap.
DayCounter editedDayCount(int code) { return DayCounter(code == 10 ? 11 : code); }

// Finds the convention behind a raw handle; a handle that does not resolve raises invalid_argument
// with the calling method's name in the text. The reference leads to the handle's own object, not
// to a copy, so it is good only while that object lives.
const RateConvention& editedConventionOf(void* handle, const char* method) {
    const RateConvention* convention = resolveAs<RateConvention>(handle);
    if (convention == nullptr)
        throw std::invalid_argument(std::string("MRateConvention::") + method +
                                    ": convention is not an MRateConvention or its handle");
    return *convention;
}

// The overload for a wrapper object, which needs no lookup; the null check must precede the call
// through the pointer.
const RateConvention& editedConventionOf(MRateConvention* convention) {
    if (convention == nullptr) throw std::invalid_argument("MRateConvention pointer is null");
    return convention->convention();
}

} // namespace

// This setter and those below write straight into m_instance, the same object whose address
// getHandler gives out, so an edit also shows through a handle taken earlier.
void MRateConvention::setSwapStartLag(int value) { m_instance->swapStartLag = value; }
// The int is the rule's own enumeration value, as in the other date adjuster setters; rollRuleName
// reads 2 as ModifiedFollowing, for example.
void MRateConvention::setFixedPaymentDateAdjuster(int rule) {
    m_instance->fixedPaymentDateAdjuster = static_cast<DateAdjusterRule>(rule);
}
void MRateConvention::setFixedResetDateAdjuster(int rule) {
    m_instance->fixedResetDateAdjuster = static_cast<DateAdjusterRule>(rule);
}
void MRateConvention::setFloatPaymentDateAdjuster(int rule) {
    m_instance->floatPaymentDateAdjuster = static_cast<DateAdjusterRule>(rule);
}
void MRateConvention::setFloatResetDateAdjuster(int rule) {
    m_instance->floatResetDateAdjuster = static_cast<DateAdjusterRule>(rule);
}
void MRateConvention::setFixingDateAdjuster(int rule) {
    m_instance->fixingDateAdjuster = static_cast<DateAdjusterRule>(rule);
}
// The fixed, float and fixing frequencies are cast as they come, while the three compounding
// frequencies pass through listedCompoundingFrequency first.
void MRateConvention::setFixedFrequency(int frequency) { m_instance->fixedFrequency = static_cast<Frequency>(frequency); }
void MRateConvention::setFloatFrequency(int frequency) { m_instance->floatFrequency = static_cast<Frequency>(frequency); }
// The helper receives the method and argument names beside the value, so a copied setter needs its
// own name there. The assignment follows the call, so an exception from the helper leaves the
// former frequency in place.
void MRateConvention::setFixedCompoundingFrequency(int frequency) {
    m_instance->fixedCompoundingFrequency =
        legviews::listedCompoundingFrequency(frequency, "MRateConvention::setFixedCompoundingFrequency", "frequency");
}
void MRateConvention::setFloatCompoundingFrequency(int frequency) {
    m_instance->floatCompoundingFrequency =
        legviews::listedCompoundingFrequency(frequency, "MRateConvention::setFloatCompoundingFrequency", "frequency");
}
void MRateConvention::setForwardRateCompoundingFrequency(int frequency) {
    m_instance->forwardRateCompoundingFrequency = legviews::listedCompoundingFrequency(
        frequency, "MRateConvention::setForwardRateCompoundingFrequency", "frequency");
}
void MRateConvention::setFixingFrequency(int frequency) {
    m_instance->fixingFrequency = static_cast<Frequency>(frequency);
}
// All seven day count setters go through editedDayCount, so 10 is stored as 11 here. The
// MVanillaSwapCurveData constructors hand their codes to DayCounter directly, where 10 stays 10;
// the same number therefore means different day counts in the two places.
void MRateConvention::setFixedDayCount(int dayCount) { m_instance->fixedDayCount = editedDayCount(dayCount); }
void MRateConvention::setFixedPaymentDayCount(int dayCount) { m_instance->fixedPaymentDayCount = editedDayCount(dayCount); }
void MRateConvention::setFixedResetDayCount(int dayCount) { m_instance->fixedResetDayCount = editedDayCount(dayCount); }
void MRateConvention::setFloatDayCount(int dayCount) { m_instance->floatDayCount = editedDayCount(dayCount); }
void MRateConvention::setFloatPaymentDayCount(int dayCount) { m_instance->floatPaymentDayCount = editedDayCount(dayCount); }
void MRateConvention::setFloatResetDayCount(int dayCount) { m_instance->floatResetDayCount = editedDayCount(dayCount); }
void MRateConvention::setFixingDayCounter(int dayCount) { m_instance->fixingDayCounter = editedDayCount(dayCount); }
void MRateConvention::setFixedCompounding(bool value) { m_instance->fixedCompounding = value; }
void MRateConvention::setFloatCompounding(bool value) { m_instance->floatCompounding = value; }
void MRateConvention::setForwardRateCompounding(bool value) { m_instance->forwardRateCompounding = value; }
void MRateConvention::setFixInAdvance(bool value) { m_instance->fixInAdvance = value; }
void MRateConvention::setUseIndexEstimation(bool value) { m_instance->useIndexEstimation = value; }
void MRateConvention::setFixedPaymentLag(int days) { m_instance->fixedPaymentLag = days; }
void MRateConvention::setFloatPaymentLag(int days) { m_instance->floatPaymentLag = days; }
void MRateConvention::setFixDaysBackward(int days) { m_instance->fixDaysBackward = days; }
void MRateConvention::setMarginBps(double marginBps) { m_instance->marginBps = marginBps; }
// Null becomes an empty name, since a std::string cannot be assigned from a null pointer.
void MRateConvention::setName(const char* name) { m_instance->name = name == nullptr ? "" : name; }

// The tenor is parsed into a local before either field is touched, so a tenor that makes Period
// throw leaves the old index name and tenor together. A null tenor means "1D" and a null index
// name means an empty one; an empty tenor is not replaced and goes to Period as it is.
void MRateConvention::setFixingIndex(const char* indexName, const char* tenor) {
    const Period period(std::string(tenor == nullptr ? "1D" : tenor));
    m_instance->fixingIndexTenor = period;
    m_instance->fixingIndexName = indexName == nullptr ? "" : indexName;
}

const char* MRateConvention::getName() { return text2k(m_instance->getName()); }
// Gives the margin in the unit it was set in: after setMarginBps(25) this returns 25, not 0.0025.
double MRateConvention::margin() { return m_instance->marginBps; }
int MRateConvention::swapStartLag() { return m_instance->swapStartLag; }
bool MRateConvention::useIndexEstimation() { return m_instance->useIndexEstimation; }

// Writes the convention as one flat object for reading: codes become names, and each value is a
// quoted string, numbers and flags too, as in "fixInAdvance":"true". The std::map sorts the keys
// by character code, with capitals before small letters, so fixDaysBackward comes first and the
// order of the list below has no effect on the text.
const char* MRateConvention::toStruct() {
    const RateConventionStruct s = m_instance->toStruct();
    const std::map<std::string, std::string> fields = {
        {"swapStartLag", std::to_string(s.swapStartLag)},
        {"fixedPaymentDateAdjuster", rollRuleName(s.fixedPaymentDateAdjuster)},
        {"fixedResetDateAdjuster", rollRuleName(s.fixedResetDateAdjuster)},
        {"floatPaymentDateAdjuster", rollRuleName(s.floatPaymentDateAdjuster)},
        {"floatResetDateAdjuster", rollRuleName(s.floatResetDateAdjuster)},
        {"fixedFrequency", frequencyName(s.fixedFrequency)},
        {"fixedDayCount", dayCountName(s.fixedDayCount)},
        {"fixedPaymentDayCount", dayCountName(s.fixedPaymentDayCount)},
        {"fixedResetDayCount", dayCountName(s.fixedResetDayCount)},
        {"fixedCompounding", flag(s.fixedCompounding)},
        {"fixedCompoundingFrequency", frequencyName(s.fixedCompoundingFrequency)},
        {"fixedPaymentLag", std::to_string(s.fixedPaymentLag)},
        {"floatFrequency", frequencyName(s.floatFrequency)},
        {"floatDayCount", dayCountName(s.floatDayCount)},
        {"floatPaymentDayCount", dayCountName(s.floatPaymentDayCount)},
        {"floatResetDayCount", dayCountName(s.floatResetDayCount)},
        {"floatCompounding", flag(s.floatCompounding)},
        {"floatCompoundingFrequency", frequencyName(s.floatCompoundingFrequency)},
        {"forwardRateCompounding", flag(s.forwardRateCompounding)},
        {"forwardRateCompoundingFrequency", frequencyName(s.forwardRateCompoundingFrequency)},
        {"floatPaymentLag", std::to_string(s.floatPaymentLag)},
        {"fixingIndexName", s.fixingIndexName},
        {"fixingIndexTenor", s.fixingIndexTenor},
        {"fixingFrequency", frequencyName(s.fixingFrequency)},
        {"fixingDateAdjuster", rollRuleName(s.fixingDateAdjuster)},
        {"fixingDayCounter", dayCountName(s.fixingDayCounter)},
        {"fixingMethod", fixingMethodName(s.fixingMethod)},
        {"fixInAdvance", flag(s.fixInAdvance)},
        {"fixDaysBackward", std::to_string(s.fixDaysBackward)},
        {"marginBps", fixedSix(s.marginBps)},
        {"useIndexEstimation", flag(s.useIndexEstimation)},
    };
    std::string out = "{";
    for (const auto& field : fields) {
        // Only the opening brace is there before the first field, so a size above 1 means a comma
        // is due.
        if (out.size() > 1) out += ',';
        out += '"' + field.first + "\":\"" + field.second + '"';
    }
    return text2k(out + "}");
}

// Writes key=value pairs joined by semicolons, not JSON: codes stay numbers, flags are 1 or 0 and
// texts stand unquoted. A start lag of 2 opens the text with "swapStartLag=2;". Unlike in
// toStruct, the fields come out in the order of the add calls, so moving a call changes the
// result.
const char* MRateConvention::toStructJson() {
    const RateConventionStruct s = m_instance->toStruct();
    std::string out;
    const auto add = [&out](const char* key, const std::string& value) {
        // The separator goes before each pair but the first, so the text has no trailing
        // semicolon. An empty value still leaves its key, as in "fixingIndexName=".
        if (!out.empty()) out += ';';
        out += key;
        out += '=';
        out += value;
    };
    const auto number = [](std::int32_t value) { return std::to_string(value); };
    const auto bit = [](bool value) { return std::string(value ? "1" : "0"); };
    add("swapStartLag", number(s.swapStartLag));
    add("fixedPaymentDateAdjuster", number(s.fixedPaymentDateAdjuster));
    add("fixedResetDateAdjuster", number(s.fixedResetDateAdjuster));
    add("floatPaymentDateAdjuster", number(s.floatPaymentDateAdjuster));
    add("floatResetDateAdjuster", number(s.floatResetDateAdjuster));
    add("fixedFrequency", number(s.fixedFrequency));
    add("fixedDayCount", number(s.fixedDayCount));
    add("fixedPaymentDayCount", number(s.fixedPaymentDayCount));
    add("fixedResetDayCount", number(s.fixedResetDayCount));
    add("fixedCompounding", bit(s.fixedCompounding));
    add("fixedCompoundingFrequency", number(s.fixedCompoundingFrequency));
    add("fixedPaymentLag", number(s.fixedPaymentLag));
    add("floatFrequency", number(s.floatFrequency));
    add("floatDayCount", number(s.floatDayCount));
    add("floatPaymentDayCount", number(s.floatPaymentDayCount));
    add("floatResetDayCount", number(s.floatResetDayCount));
    add("floatCompounding", bit(s.floatCompounding));
    add("floatCompoundingFrequency", number(s.floatCompoundingFrequency));
    add("floatPaymentLag", number(s.floatPaymentLag));
    add("forwardRateCompounding", bit(s.forwardRateCompounding));
    add("forwardRateCompoundingFrequency", number(s.forwardRateCompoundingFrequency));
    add("fixingIndexName", s.fixingIndexName);
    add("fixingIndexTenor", s.fixingIndexTenor);
    add("fixingFrequency", number(s.fixingFrequency));
    add("fixingDateAdjuster", number(s.fixingDateAdjuster));
    add("fixingDayCounter", number(s.fixingDayCounter));
    add("fixingMethod", number(s.fixingMethod));
    add("fixInAdvance", bit(s.fixInAdvance));
    add("fixDaysBackward", number(s.fixDaysBackward));
    // streamed, not fixedSix, so a margin of 12.5 reads "12.5" here and "12.500000" in toStruct.
    add("marginBps", streamed(s.marginBps));
    add("useIndexEstimation", bit(s.useIndexEstimation));
    return text2k(out);
}

const char* MRateConvention::predefinedNames() {
    std::string out = "[";
    // The class qualifier matters: the bare name would call this method again. With no names the
    // result is "[]".
    for (const std::string& name : RateConvention::predefinedNames()) {
        if (out.size() > 1) out += ',';
        out += '"' + name + '"';
    }
    return text2k(out + "]");
}

// The convention is checked while the arguments are evaluated, so a null one raises before the
// core's registerCustom runs. A null name is passed on as an empty string.
void MRateConvention::registerCustom(const char* name, MRateConvention* convention) {
    RateConvention::registerCustom(name == nullptr ? "" : name, editedConventionOf(convention));
}

// The same for a raw handle; the method name given here ends up in the error text, so it must
// match the method.
void MRateConvention::registerCustom(const char* name, void* convention) {
    RateConvention::registerCustom(name == nullptr ? "" : name, editedConventionOf(convention, "registerCustom"));
}

// Goes to the core's updateRegistered instead of registerCustom, with the same treatment of null
// name and null convention.
void MRateConvention::updateRegistered(const char* name, MRateConvention* convention) {
    RateConvention::updateRegistered(name == nullptr ? "" : name, editedConventionOf(convention));
}

void MRateConvention::updateRegistered(const char* name, void* convention) {
    RateConvention::updateRegistered(name == nullptr ? "" : name, editedConventionOf(convention, "updateRegistered"));
}

} // namespace kez
