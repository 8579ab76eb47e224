/*
 * Turns the text, numbers and handles that Python passes into HistVols and IROHistVols estimators,
 * and turns their results back into numbers or JSON text. Constructors parse and check their
 * arguments first, then build the estimator and place it in m_instance through keepers::keep.
 * Query methods reach it through held(), which deals with an object that holds nothing, as after
 * default construction or Dispose. Text results are handed to GlobHandler, because the local
 * strings they are built from end with the call. The rate estimator works on a list of yield
 * curves, either copied from existing handles or built here from a matrix of rates.
 */
#include "options/MHistVols.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/rateoptions/IROHistVols.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "options/HeldProduct.hpp"
#include "options/ProductKeepers.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

KEZ_TYPE_NAME(kez::HistVols, "class kez::HistVols")
KEZ_TYPE_NAME(kez::IROHistVols, "class kez::IROHistVols")

namespace kez {

namespace {

using fxvolargs::need;

// These two labels are the class names given to the argument readers, so a rejected argument is
// reported under the class the Python caller used.
constexpr const char* kHist = "MHistVols";
constexpr const char* kIro = "MIROHistVols";

using fxvolargs::dateArg;

std::vector<Date> dateListArg(const char* text, const char* cls, const char* name) {
    std::vector<Date> out;
    StaticParse::parseVecDate(out, need(text, cls, name));
    return out;
}

std::vector<double> numberListArg(const char* text, const char* cls, const char* name) {
    return fxvolargs::numbers(text, cls, name);
}

// {"YYYY-MM-DD":vol,...} in date order; numbers as the shortest text that reads back exactly.
std::string volMapText(const std::map<Date, double>& vols) {
    // An empty map gives "{}". Two entries, the second not finite, give for example
    // {"2024-01-02":0.125,"2024-01-03":null}.
    std::string out = "{";
    // The longest finite double in this format, such as -1.7976931348623157e+308, takes 24
    // characters, so 32 leave room for the terminator.
    char number[32];
    bool first = true;
    for (const auto& entry : vols) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += entry.first.ToString("-");
        out += "\":";
        // Seventeen significant digits are enough for a double to read back to the same value; 0.5
        // prints as 0.5, and 0.1 as 0.10000000000000001.
        std::snprintf(number, sizeof(number), "%.17g", entry.second);
        // JSON has no NaN or infinity: such a value is written as null.
        out += std::isfinite(entry.second) ? number : "null";
    }
    out += '}';
    return out;
}

// Null is refused first with its own message, then the type registry must confirm the handle as a
// Calendar before it is cloned. The result is returned by value, so the caller works on its own
// Calendar object.
Calendar histVolsCalendarArg(void* handle, const char* function) {
    if (handle == nullptr) throw std::invalid_argument(std::string(function) + ": calendar is None");
    requireRecorded(handle, typeid(Calendar), function, std::string(kIro) + ": calendar type error! Expected Calendar*");
    return Calendar(*cloneCalendarFromHandle(handle, function));
}

// The yield-curve handles of a JSON array of integers, read digit by digit: a handle can exceed the
// integers a JSON number reader keeps exactly.
std::vector<void*> handleListArg(const char* text) {
    // Has to come before the message below is built and before the scan starts, since both read
    // text as a C string.
    need(text, kIro, "curves");
    std::vector<void*> out;
    const char* p = text;
    auto skip = [&p]() {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    };
    const std::string bad = std::string(kIro) + ": curves is no JSON array of yield-curve handles: " + text;
    // Worked example: "[12, 34]" passes the bracket, reads 12, meets the comma and loops, skips
    // the blank, reads 34 and stops at the closing bracket, giving two handles. "[]" gives an
    // empty list. "[12,]" throws, because after a comma the loop insists on another digit.
    skip();
    if (*p != '[') throw std::invalid_argument(bad);
    ++p;
    skip();
    if (*p == ']') {
        ++p;
    } else {
        for (;;) {
            skip();
            // strtoull would itself accept a sign and wrap "-1" round to a huge value, so the
            // first character must be a digit. Quoted numbers are refused here too.
            if (*p < '0' || *p > '9') throw std::invalid_argument(bad);
            // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE
            // from an earlier call would otherwise reject a good number.
            errno = 0;
            char* end = nullptr;
            const unsigned long long value = std::strtoull(p, &end, 10);
            if (errno == ERANGE || end == p) throw std::invalid_argument(bad);
            out.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
            p = end;
            skip();
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == ']') {
                ++p;
                break;
            }
            // Reached when a number is followed by neither a comma nor a bracket, as in "[1.5]" or
            // "[0x10]", where reading stops at the point or the x.
            throw std::invalid_argument(bad);
        }
    }
    skip();
    // Only blanks may follow the closing bracket; "[1] 2" is refused as a whole, not cut short.
    if (*p != '\0') throw std::invalid_argument(bad);
    return out;
}

} // namespace

// --- MHistVols

MHistVols::MHistVols(const char* name, const char* referenceDate, const char* dates, const char* prices,
                     int sampleNum, int model, int returnType, double annualFactor, double lambda, int interpolation,
                     int dayCount) {
    const std::string label = need(name, kHist, "name");
    const Date reference = dateArg(referenceDate, kHist, "referenceDate");
    const std::vector<Date> days = dateListArg(dates, kHist, "dates");
    const std::vector<double> quotes = numberListArg(prices, kHist, "prices");
    const DayCounter counter(dayCount);
    // The finite test catches NaN and infinity, the second test zero and negative values. Both run
    // before the estimator is built.
    if (!std::isfinite(annualFactor) || !(annualFactor > 0.0))
        throw std::invalid_argument("MHistVols: annualFactor must be a positive number");
    m_instance = keepers::keep(new HistVols(label, reference, days, quotes, sampleNum, model, returnType,
                                            annualFactor, lambda, interpolation, counter));
}

MHistVols::MHistVols(void* handle)
    : m_instance(keepers::fromHandle<HistVols>(handle, "MHistVols::MHistVols", "handle", "HistVols*")) {}

MHistVols::MHistVols() = default;

MHistVols::MHistVols(const boost::shared_ptr<HistVols>& vols) { assignFromSharedPtr(vols); }

// Stores a copy, so this object and the caller's pointer do not share one estimator. The copy is
// complete before m_instance is replaced: if copying throws, the old estimator stays, and passing
// this object's own pointer works.
void MHistVols::assignFromSharedPtr(const boost::shared_ptr<HistVols>& vols) {
    if (!vols) throw std::invalid_argument("MHistVols::assignFromSharedPtr: the estimator is null");
    m_instance = keepers::keep(new HistVols(*vols));
}
MHistVols::~MHistVols() = default;

const HistVols& MHistVols::held(const char* method) const {
    return wrappers::held(m_instance, "MHistVols", method, "the object holds no estimator");
}

double MHistVols::GetVol(const char* date, int window) {
    const HistVols& h = held("GetVol");
    const Date day = dateArg(date, kHist, "date");
    // A window of zero or less selects the overload without a window; 20 is passed on as it is.
    return window > 0 ? h.GetVol(day, window) : h.GetVol(day);
}

const char* MHistVols::GetVols(const char* dates) {
    const HistVols& h = held("GetVols");
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(h.GetVols(dateListArg(dates, kHist, "dates"))));
}

const char* MHistVols::GetVolMap() {
    return GlobHandler::instance().fillStr10k(volMapText(held("GetVolMap").GetVolMap()));
}

const char* MHistVols::GetName() { return GlobHandler::instance().fillStr2k(held("GetName").GetName()); }

const char* MHistVols::toString() { return GlobHandler::instance().fillStr2k(held("toString").GetName()); }

// Does not go through held(), so an empty m_instance reaches handOut as it is.
void* MHistVols::getHandler() { return keepers::handOut(m_instance); }

// Gives up this object's share only; the estimator lives on while another shared_ptr holds it. A
// second call changes nothing.
void MHistVols::Dispose() { m_instance.reset(); }

// --- MIROHistVols

MIROHistVols::MIROHistVols(const char* name, const char* referenceDate, const char* startTenor,
                           const char* swapTenor, const char* curves, int frequency, int sampleDays, int model,
                           int returnType, double annualFactor, double lambda, int setting, int dayCount,
                           void* calendar) {
    static const char* const kWhere = "MIROHistVols::MIROHistVols";
    const std::string label = need(name, kIro, "name");
    const Date reference = dateArg(referenceDate, kIro, "referenceDate");
    const Period start(need(startTenor, kIro, "startTenor"));
    const Period tenor(need(swapTenor, kIro, "swapTenor"));
    // The estimator is given copies in the order of the handle list, so the Python curve objects
    // need not outlive this constructor.
    std::vector<YieldCurve> copies;
    for (void* handle : handleListArg(curves)) {
        // Held while it is copied, so that the curve cannot go meanwhile.
        const boost::shared_ptr<YieldCurve> curve = curveFromHandle(handle, "MIROHistVols::MIROHistVols (curves)", false);
        copies.push_back(*curve);
    }
    const DayCounter counter(dayCount);
    const Calendar cal = histVolsCalendarArg(calendar, kWhere);
    m_instance = keepers::keep(new IROHistVols(label, reference, start, tenor, copies, frequency, sampleDays, model,
                                               returnType, annualFactor, lambda, setting, counter, cal));
}

// Builds the curves itself: row i of rateMatrix becomes the curve dated historyDates[i], and
// pillarDates serves all rows. Three history dates and four pillar dates therefore need three rows
// of four rates.
MIROHistVols::MIROHistVols(const char* name, const char* referenceDate, const char* startTenor,
                           const char* swapTenor, int frequency, int sampleDays, int model, int returnType,
                           double annualFactor, double lambda, int setting, int dayCount, void* calendar,
                           const char* historyDates, int compounding, int interpolatedVariable,
                           int interpolationMethod, const char* pillarDates, const char* rateMatrix) {
    static const char* const kWhere = "MIROHistVols::MIROHistVols";
    const std::string label = need(name, kIro, "name");
    const Date reference = dateArg(referenceDate, kIro, "referenceDate");
    const Period start(need(startTenor, kIro, "startTenor"));
    const Period tenor(need(swapTenor, kIro, "swapTenor"));
    const DayCounter counter(dayCount);
    const Calendar cal = histVolsCalendarArg(calendar, kWhere);
    const std::vector<Date> history = dateListArg(historyDates, kIro, "historyDates");
    const std::vector<Date> pillars = dateListArg(pillarDates, kIro, "pillarDates");
    std::vector<std::vector<double>> rates;
    if (!StaticParse::parseMatrixDouble(rates, need(rateMatrix, kIro, "rateMatrix")))
        throw std::invalid_argument("MIROHistVols: rateMatrix is no JSON array of number arrays");
    // Must precede the loop, which runs over the history dates and uses the same index for the
    // rows.
    if (rates.size() != history.size())
        throw std::invalid_argument("MIROHistVols: rateMatrix needs one row per history date (" +
                                    std::to_string(history.size()) + "), has " + std::to_string(rates.size()));
    std::vector<YieldCurve> curves;
    curves.reserve(history.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        // Row numbers in these messages count from zero. Width and finiteness are checked before
        // the row's curve is built, and since m_instance is set only after the loop, one bad row
        // means no estimator is made.
        if (rates[i].size() != pillars.size())
            throw std::invalid_argument("MIROHistVols: row " + std::to_string(i) + " of rateMatrix has " +
                                        std::to_string(rates[i].size()) + " rates for " +
                                        std::to_string(pillars.size()) + " pillar dates");
        for (double r : rates[i])
            if (!std::isfinite(r))
                throw std::invalid_argument("MIROHistVols: row " + std::to_string(i) + " of rateMatrix is not all numbers");
        curves.emplace_back(history[i], pillars, rates[i], static_cast<Frequency>(compounding), interpolatedVariable,
                            interpolationMethod);
    }
    m_instance = keepers::keep(new IROHistVols(label, reference, start, tenor, curves, frequency, sampleDays, model,
                                               returnType, annualFactor, lambda, setting, counter, cal));
}

MIROHistVols::MIROHistVols() = default;
MIROHistVols::~MIROHistVols() = default;

// Passes on the estimator by reference, without taking a share of it, so the reference is good
// only while m_instance keeps its estimator.
const IROHistVols& MIROHistVols::held(const char* method) const {
    return wrappers::held(m_instance, "MIROHistVols", method, "the object holds no estimator");
}

double MIROHistVols::GetVol(const char* date) { return held("GetVol").GetVol(dateArg(date, kIro, "date")); }

const char* MIROHistVols::GetVols(const char* dates) {
    const IROHistVols& h = held("GetVols");
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(h.GetVols(dateListArg(dates, kIro, "dates"))));
}

void* MIROHistVols::getHandler() { return keepers::handOut(m_instance); }

// Afterwards GetVol and GetVols find m_instance empty when they go through held().
void MIROHistVols::Dispose() { m_instance.reset(); }

} // namespace kez
