/*
 * Reads the arguments Python passes as text, builds FXVolSurface objects from them and answers
 * queries through two wrapper classes. The readers in fxvolargs refuse None with a message naming
 * class and argument, and the bid/ask curve wrappers use them too. The constructors that take
 * market data go through six form functions, which read the texts, fetch the market objects behind
 * four handles and return a new surface for the keeper m_surface. Queries on a surface start at
 * held(), so an empty or disposed wrapper throws. MMktVolSurface uses the same forms with the pair
 * fixed at USD/CNY.
 */
#include "fxvol/MFXVolSurface.hpp"

#include <charconv>
#include <map>
#include <mutex>
#include <unordered_map>
#include <system_error>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/SmileFit.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace fxvolargs {

// Returns the pointer it was given, so a check can stand inside another call. A missing pair is
// reported as "MFXVolSurface: pair is None". An empty text passes; callers that cannot use one
// must test for it themselves.
const char* need(const char* text, const char* cls, const char* name) {
    if (text == nullptr) throw std::invalid_argument(std::string(cls) + ": " + name + " is None");
    return text;
}

// The strict reader, for dates that have to be present: None and the empty text each get a message
// of their own before Date sees the text.
Date dateArg(const char* text, const char* cls, const char* name) {
    need(text, cls, name);
    if (text[0] == '\0') throw std::invalid_argument(std::string(cls) + ": " + name + " is empty");
    return Date(text);
}

// The lenient counterpart of dateArg: an empty text means "no date given" and becomes a default
// Date(), which callers pass on for the C++ class to interpret. None is still refused, so leaving
// an argument out differs from passing "".
Date dateOf(const char* text, const char* cls, const char* name) {
    // Has to come before text[0] is read, since None arrives as a null pointer.
    need(text, cls, name);
    return text[0] == '\0' ? Date() : Date(text);
}

// The list comes back by value and is filled only after the None check, so the caller never holds
// a partly read list when an exception leaves.
std::vector<std::string> texts(const char* text, const char* cls, const char* name) {
    std::vector<std::string> out;
    StaticParse::parseVecString(out, need(text, cls, name));
    return out;
}

std::vector<double> numbers(const char* text, const char* cls, const char* name) {
    std::vector<double> out;
    StaticParse::parseVecDouble(out, need(text, cls, name));
    return out;
}

// The codes stay plain 32-bit integers here; nothing checks that they name a known type.
std::vector<std::int32_t> codes(const char* text, const char* cls, const char* name) {
    return StaticParse::parseVecEnum<std::int32_t>(need(text, cls, name));
}

// Reads a tenor list through a cache shared by the whole process. The caller receives its own
// copy, so it may change the list, and a later clearing of the cache does not affect it.
std::vector<Period> tenors(const char* text, const char* cls, const char* name) {
    // Surfaces are rebuilt from the same few tenor lists over and over, and reading a period text
    // is the dearest part of reading the arguments: the lists read are kept, a bounded number.
    static std::mutex mutex;
    // Keyed by the exact text: "1M,2M" and "1M, 2M" are two entries, even if they yield the same
    // periods. Reached only with the mutex held.
    static std::unordered_map<std::string, std::vector<Period>> read;
    constexpr std::size_t kKept = 256;
    // Copies the text before any lock is taken, so None throws here without touching the cache.
    const std::string key(need(text, cls, name));
    {
        // The lock covers the lookup alone and is free again during parsing, so a slow list does
        // not hold up threads whose lists are already kept.
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = read.find(key);
        // The copy is made before the lock guard is destroyed, so another thread cannot clear the
        // map while the list is being copied.
        if (it != read.end()) return it->second;
    }
    std::vector<Period> out;
    StaticParse::tryParseVecPeriod(out, key.c_str());
    std::lock_guard<std::mutex> lock(mutex);
    // The bound is kept by emptying the whole map, not by dropping single entries. With 256 lists
    // kept, the next new one clears them all and leaves a map of size 1. Lists still in use are
    // then read again and kept again.
    if (read.size() >= kKept) read.clear();
    // Two threads may have parsed the same new text at the same time. emplace leaves an existing
    // entry alone, so the second one changes nothing and both return equal lists.
    read.emplace(key, out);
    return out;
}

namespace {

using bindinghelpers::parameterMap;

// Plain decimal numbers separated by "," and rows by ";" are read here without streams; anything
// else (and every malformed text) goes to the XMatrix reader, whose errors then name the piece.
bool readPlainMatrix(const char* text, std::vector<std::vector<double>>& columns) {
    // Gathers the numbers row by row and turns them into columns at the end. "1,2;3,4" gives
    // values 1, 2, 3, 4 with cols = 2, and then the columns {1,3} and {2,4}. `columns` is written
    // only on success, so after a false return it is as the caller left it.
    std::vector<double> values;
    std::size_t cols = 0, inRow = 0;
    const char* p = text;
    while (true) {
        while (*p == ' ' || *p == '\t') ++p;
        // Marks where the number starts. The loop after it takes every character that can occur in
        // a plain number without judging the order; from_chars does the judging.
        const char* start = p;
        while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == 'e' || *p == 'E') ++p;
        // No number at this place: an empty text, an empty piece as in "1,,2", or a character such
        // as "+" or a line break. All of these are left to the slower reader.
        if (p == start) return false;
        double value = 0.0;
        // from_chars uses neither a locale nor a stream, so the decimal sign is "." on every
        // machine.
        const std::from_chars_result read = std::from_chars(start, p, value);
        // The whole run must be one number. In "1-2" the run has three characters but from_chars
        // stops after the first, so read.ptr differs from p and the text is refused. A value out
        // of range, such as 1e999, is refused through read.ec.
        if (read.ec != std::errc() || read.ptr != p) return false;
        while (*p == ' ' || *p == '\t') ++p;
        values.push_back(value);
        ++inRow;
        // A comma promises another number in the same row. After "1," the loop comes round, finds
        // no digits and returns false, so a comma at the end of a row is not accepted here.
        if (*p == ',') {
            ++p;
            continue;
        }
        // Two numbers with only a blank between them, as in "1 2", end up here and go to the other
        // reader.
        if (*p != ';' && *p != '\0') return false;
        // The first finished row sets the width, and later rows must match it: "1,2;3" fails with
        // cols = 2 and inRow = 1. inRow is at least 1 here, so cols is never 0 after the first
        // row.
        if (cols == 0) cols = inRow;
        else if (inRow != cols) return false;
        inRow = 0;
        // The end of the text is tested first, so p[1] is read only when *p is ";" and the
        // terminating zero is at the latest the next character. "1;2;" therefore has two rows.
        // "1;2; " with a blank at the end goes round again, finds no number and returns false.
        if (*p == '\0' || p[1] == '\0') break;  // a ";" at the very end adds no row
        ++p;
    }
    // Divides without remainder, because every row was found to have `cols` numbers; cols is at
    // least 1, since a text without numbers has already returned.
    const std::size_t rows = values.size() / cols;
    // XMatrix is built from columns, while the text comes in rows. The value at row r and column c
    // is therefore taken from r * cols + c and stored in columns[c][r].
    columns.assign(cols, std::vector<double>(rows));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) columns[c][r] = values[r * cols + c];
    return true;
}

} // namespace

// Tries the fast reader and falls back on the text constructor of XMatrix. The fast path must
// refuse whatever it is unsure of, since accepting a malformed text would lose the error that the
// other reader gives.
XMatrix matrix(const char* text, const char* cls, const char* name) {
    need(text, cls, name);
    std::vector<std::vector<double>> columns;
    if (readPlainMatrix(text, columns)) return XMatrix(columns);
    return XMatrix(std::string(text));
}

} // namespace fxvolargs

namespace {

using namespace fxvolargs;

// The name serves twice: as the start of argument errors and, doubled, as the constructor's name
// in handle errors. It is passed through every form function so that both wrappers can share them.
constexpr const char* kFXVolSurfaceCls = "MFXVolSurface";
constexpr const char* kMkt = "MMktVolSurface";

// The market objects behind four handles, each confirmed in the type registry first.
struct Market {
    // The curves are held by keepers, which keep them alive while the surface is being built even
    // if another thread lets its own wrapper go. The calendar is a plain copy and needs no keeper.
    boost::shared_ptr<YieldCurve> foreign;
    boost::shared_ptr<YieldCurve> domestic;
    Calendar calendar;
    boost::shared_ptr<FXForwardPointsCurve> points;
};

// Turns four untyped handles into typed objects. The checks for all four come before the first
// lookup, so a handle of the wrong type is reported under the argument's name, in the order
// foreign, domestic, calendar, points.
Market fxVolSurfaceMarketOf(void* foreign, void* domestic, void* calendar, void* points, const char* cls) {
    // Gives "MFXVolSurface::MFXVolSurface" for the class MFXVolSurface, the name of the
    // constructor in which the failure is reported.
    const std::string fn = std::string(cls) + "::" + cls;
    const std::string c(cls);
    requireRecorded(foreign, typeid(YieldCurve), fn.c_str(), c + ": foreignRateCurve type error! Expected YieldCurve*");
    requireRecorded(domestic, typeid(YieldCurve), fn.c_str(),
                    c + ": domesticRateCurve type error! Expected YieldCurve*");
    requireRecorded(calendar, typeid(Calendar), fn.c_str(), c + ": calendar type error! Expected Calendar*");
    requireRecorded(points, typeid(FXForwardPointsCurve), fn.c_str(),
                    c + ": fxForwardPointsCurve type error! Expected FXForwardPointsCurve*");
    Market m;
    // Each label is a temporary string that lives until the end of its statement, long enough for
    // the call that reads its c_str().
    m.foreign = curveFromHandle(foreign, (fn + " (foreignRateCurve)").c_str(), false);
    m.domestic = curveFromHandle(domestic, (fn + " (domesticRateCurve)").c_str(), false);
    // The clone belongs to a temporary keeper that goes at the end of this statement, so its
    // contents are copied into the Calendar that Market holds.
    m.calendar = Calendar(*cloneCalendarFromHandle(calendar, (fn + " (calendar)").c_str()));
    m.points = pointsFromHandle(points, (fn + " (fxForwardPointsCurve)").c_str(), false);
    return m;
}

// The handles of four wrapper objects (what the wrapper forms reduce to).
struct Handles {
    // Bare handles that own nothing. They are good only while the wrappers they came from, or
    // others sharing the same objects, still hold them.
    void* foreign;
    void* domestic;
    void* calendar;
    void* points;
};

// Only the MFXVolSurface constructors call this, so its name is written out in the message and not
// passed in.
Handles fxVolSurfaceHandlesOf(MYieldCurve* foreign, MYieldCurve* domestic, MCalendar* calendar,
                              MFXForwardPointsCurve* points) {
    // The message keeps its established start and then names what is missing, so that a user who
    // left out the forward-points curve is told so.
    std::string missing;
    // Adds a name to the list, with a separator from the second one on. When the domestic curve
    // and the points are missing, the list reads "domesticRateCurve, fxForwardPointsCurve".
    const auto note = [&missing](bool isNull, const char* name) {
        if (isNull) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    note(foreign == nullptr, "foreignRateCurve");
    note(domestic == nullptr, "domesticRateCurve");
    note(calendar == nullptr, "calendar");
    note(points == nullptr, "fxForwardPointsCurve");
    // Stands after all four notes so that one error names everything missing, and before the
    // getHandler calls below, which need four real objects.
    if (!missing.empty())
        throw std::invalid_argument("MFXVolSurface: one or more M type pointers are null (None given for " +
                                    missing + ")");
    Handles h{foreign->getHandler(), domestic->getHandler(), calendar->getHandler(), points->getHandler()};
    // A wrapper can be present and yet hold nothing, in which case its handle may be null. That is
    // told apart from None here and reported for the first such wrapper.
    if (h.foreign == nullptr) throw std::invalid_argument("MYieldCurve (foreign) getHandler() returned null");
    if (h.domestic == nullptr) throw std::invalid_argument("MYieldCurve (domestic) getHandler() returned null");
    if (h.calendar == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    if (h.points == nullptr) throw std::invalid_argument("MFXForwardPointsCurve getHandler() returned null");
    return h;
}

// Builds a surface from maturity dates and two grids, one of strikes and one of volatilities. f,
// d, c and p are the handles of the foreign curve, domestic curve, calendar and forward points.
// The result is owned by nobody yet, so the caller must pass it straight to keepFXVolSurface. The
// steps run in a fixed order and the first bad argument ends them, so the order decides which
// error the user sees.
FXVolSurface* form1(const char* cls, const char* referenceDate, const char* maturityDates, double spot,
                    const char* deltaStrings, const char* strikes, const char* volatilities, void* f, void* d, void* c,
                    int dateAdjusterRule, int deltaType, int smileInterpolation, void* p, bool premiumAdjusted,
                    bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair) {
    need(maturityDates, cls, "maturityDates");
    std::vector<Date> maturities;
    StaticParse::parseVecDate(maturities, maturityDates);
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    const std::string pairText = need(pair, cls, "pair");
    // `m` must stay in scope up to the `new` below, where its curves are dereferenced.
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    // The grids are read after the handles have been confirmed, so a wrong handle is reported
    // before a malformed grid. The name passed along ends up in the error for None.
    const XMatrix strikeGrid = matrix(strikes, cls, "strikes");
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    // The reference date may be empty and then reaches the surface as a default Date(), as may the
    // spot date.
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    // Foreign curve before domestic, strikes before volatilities: each pair has one type, so a
    // swap would compile and give a different surface. The same goes for the neighbouring int
    // settings.
    return new FXVolSurface(reference, spot, maturities, labels, strikeGrid, volGrid, *m.foreign, *m.domestic,
                            m.calendar, dateAdjusterRule, deltaType, smileInterpolation, *m.points, premiumAdjusted,
                            isATMFwd, spotDay, calculatedTarget, pairText);
}

// Like form1, but the expiries come as tenors and not as dates, which selects another FXVolSurface
// constructor. The tenors go through the cache in fxvolargs, so building many surfaces on one list
// parses it once while it stays in the cache.
FXVolSurface* form2(const char* cls, const char* referenceDate, double spot, const char* tenorList,
                    const char* deltaStrings, const char* strikes, const char* volatilities, void* f, void* d, void* c,
                    int dateAdjusterRule, int deltaType, int smileInterpolation, void* p, bool premiumAdjusted,
                    bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair) {
    const std::vector<Period> periods = tenors(tenorList, cls, "tenors");
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    const std::string pairText = need(pair, cls, "pair");
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    const XMatrix strikeGrid = matrix(strikes, cls, "strikes");
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    return new FXVolSurface(reference, spot, periods, labels, strikeGrid, volGrid, *m.foreign, *m.domestic, m.calendar,
                            dateAdjusterRule, deltaType, smileInterpolation, *m.points, premiumAdjusted, isATMFwd,
                            spotDay, calculatedTarget, pairText);
}

// Takes no strike grid, only volatilities by tenor and delta label. engineOption is passed on as
// the last argument and is not checked here; no other form has it.
FXVolSurface* form3(const char* cls, const char* referenceDate, double spot, const char* tenorList,
                    const char* deltaStrings, const char* volatilities, void* f, void* d, void* c,
                    int dateAdjusterRule, int deltaType, int smileInterpolation, void* p, bool premiumAdjusted,
                    bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair, int engineOption) {
    const std::vector<Period> periods = tenors(tenorList, cls, "tenors");
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    const std::string pairText = need(pair, cls, "pair");
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    return new FXVolSurface(reference, spot, periods, labels, volGrid, *m.foreign, *m.domestic, m.calendar,
                            dateAdjusterRule, deltaType, smileInterpolation, *m.points, premiumAdjusted, isATMFwd,
                            spotDay, calculatedTarget, pairText, engineOption);
}

// Replaces the single deltaType and the isATMFwd flag of the earlier forms with lists of codes,
// and adds a list of wing ratios for each side. The lengths of the lists are not compared with the
// number of tenors here.
FXVolSurface* form4(const char* cls, const char* referenceDate, double spot, const char* tenorList,
                    const char* deltaStrings, const char* volatilities, const char* deltaTypes,
                    const char* atmVolTypes, const char* putWingRatios, const char* callWingRatios,
                    bool premiumAdjusted, void* f, void* d, void* c, int dateAdjusterRule, int smileInterpolation,
                    void* p, const char* spotDate, int calculatedTarget, const char* pair) {
    const std::vector<Period> periods = tenors(tenorList, cls, "tenors");
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    // Puts come before calls here and in the constructor call. Both are lists of doubles, so only
    // the order keeps the two wings apart.
    const std::vector<double> puts = numbers(putWingRatios, cls, "putWingRatios");
    const std::vector<double> calls = numbers(callWingRatios, cls, "callWingRatios");
    const std::string pairText = need(pair, cls, "pair");
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    // The codes are read last, so an error in them shows only once the handles, the grid and the
    // dates have been accepted.
    const std::vector<std::int32_t> deltaCodes = codes(deltaTypes, cls, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = codes(atmVolTypes, cls, "atmVolTypes");
    // In this constructor premiumAdjusted stands before the curves, whereas the constructors used
    // by forms 1, 2, 3 and 6 take it after the forward points.
    return new FXVolSurface(reference, spot, periods, labels, volGrid, deltaCodes, atmCodes, puts, calls,
                            premiumAdjusted, *m.foreign, *m.domestic, m.calendar, dateAdjusterRule,
                            smileInterpolation, *m.points, spotDay, calculatedTarget, pairText);
}

// The same inputs as form4 but with one put and one call ratio. Passing two doubles in place of
// two vectors selects another FXVolSurface constructor, so the choice rests on the argument types
// alone.
FXVolSurface* form5(const char* cls, const char* referenceDate, double spot, const char* tenorList,
                    const char* deltaStrings, const char* volatilities, const char* deltaTypes,
                    const char* atmVolTypes, double putWingRatio, double callWingRatio, bool premiumAdjusted, void* f,
                    void* d, void* c, int dateAdjusterRule, int smileInterpolation, void* p, const char* spotDate,
                    int calculatedTarget, const char* pair) {
    const std::vector<Period> periods = tenors(tenorList, cls, "tenors");
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    const std::string pairText = need(pair, cls, "pair");
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    const std::vector<std::int32_t> deltaCodes = codes(deltaTypes, cls, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = codes(atmVolTypes, cls, "atmVolTypes");
    return new FXVolSurface(reference, spot, periods, labels, volGrid, deltaCodes, atmCodes, putWingRatio,
                            callWingRatio, premiumAdjusted, *m.foreign, *m.domestic, m.calendar, dateAdjusterRule,
                            smileInterpolation, *m.points, spotDay, calculatedTarget, pairText);
}

// The code lists of form4 without any wing ratios. premiumAdjusted moves behind the forward points
// again, both in this signature and in the call, so the argument order of form5 cannot simply be
// copied.
FXVolSurface* form6(const char* cls, const char* referenceDate, double spot, const char* tenorList,
                    const char* deltaStrings, const char* volatilities, const char* deltaTypes,
                    const char* atmVolTypes, void* f, void* d, void* c, int dateAdjusterRule, int smileInterpolation,
                    void* p, bool premiumAdjusted, const char* spotDate, int calculatedTarget, const char* pair) {
    const std::vector<Period> periods = tenors(tenorList, cls, "tenors");
    const std::vector<std::string> labels = texts(deltaStrings, cls, "deltaStrings");
    const std::string pairText = need(pair, cls, "pair");
    const Market m = fxVolSurfaceMarketOf(f, d, c, p, cls);
    const XMatrix volGrid = matrix(volatilities, cls, "volatilities");
    const Date reference = dateOf(referenceDate, cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, cls, "spotDate");
    const std::vector<std::int32_t> deltaCodes = codes(deltaTypes, cls, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = codes(atmVolTypes, cls, "atmVolTypes");
    return new FXVolSurface(reference, spot, periods, labels, volGrid, deltaCodes, atmCodes, *m.foreign, *m.domestic,
                            m.calendar, dateAdjusterRule, smileInterpolation, *m.points, premiumAdjusted, spotDay,
                            calculatedTarget, pairText);
}

// A surface has no smile before its own date: a volatility there would be read off the extrapolation.
void requireSmileDate(const FXVolSurface& s, const Date& expiry, const char* cls) {
    // The comparison is strict, so an expiry on the reference date itself is allowed. The message
    // gives both dates, so that the user can see which one is off.
    if (expiry < s.m_referenceDate)
        throw std::invalid_argument(std::string(cls) + ".GetVolatility: expiryDate " + expiry.ToString("-") +
                                    " is before the surface's reference date " + s.m_referenceDate.ToString("-"));
}

// Checks from the outside in: the expiry text, the strike, the position of the expiry, and only
// then the parameter text. The strike test is written as a negation so that NaN fails it, since
// NaN > 0 is false; infinity passes the first half and is stopped by isfinite.
double volatilityAt(const FXVolSurface& s, double strike, const char* expiryDate, double hint, const char* params,
                    const char* cls) {
    const Date expiry = dateOf(expiryDate, cls, "expiryDate");
    // An FX rate is positive: a strike at or below 0 would come back as an extrapolated volatility.
    if (!(strike > 0.0 && std::isfinite(strike)))
        throw std::invalid_argument(std::string(cls) + ".GetVolatility: strike " + kez::detail::concat(strike) +
                                    " is not a positive FX rate");
    requireSmileDate(s, expiry, cls);
    // The hint goes to the surface as given. The parameter text is turned into a map only at this
    // point, so its errors come after those of strike and date.
    return s.GetVolatility(strike, expiry, hint, parameterMap(params));
}

// The version for a quote label in place of a strike. A label has no sign or size to test, so only
// None is refused and the reading of the label is left to the surface.
double volatilityAt(const FXVolSurface& s, const char* quote, const char* expiryDate, double hint,
                    const char* params, const char* cls) {
    const std::string label = need(quote, cls, "quote");
    const Date expiry = dateOf(expiryDate, cls, "expiryDate");
    // The same date rule as for a strike, so both ways of asking refuse the same expiries.
    requireSmileDate(s, expiry, cls);
    return s.GetVolatility(label, expiry, hint, parameterMap(params));
}

const char* paramsAt(const FXVolSurface& s, const char* expiryDate, const char* cls) {
    // The JSON text is a temporary that is gone after this statement. The pointer returned is
    // therefore the one fillStr2k gives back, not one into the temporary.
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(s.GetParams(dateOf(expiryDate, cls, "expiryDate"))));
}

} // namespace

// ---------------------------------------------------------------- MFXVolSurface

MFXVolSurface::MFXVolSurface() = default;

// A null handle leaves the wrapper empty, as the default constructor does, and the first query
// then throws. Any other handle must be live and recorded as FXVolSurface. The surface is shared
// with the wrapper the handle came from and not copied, so disposing of one leaves the other
// working.
MFXVolSurface::MFXVolSurface(void* surface) {
    if (surface != nullptr) m_surface = fxVolSurfaceFromHandle(surface, "MFXVolSurface::MFXVolSurface (surface)");
}

// If form1 throws, m_surface is never set and no wrapper comes into being. On success the new
// surface goes straight into its keeper, so there is no moment when an exception could leak it.
MFXVolSurface::MFXVolSurface(const char* referenceDate, const char* maturityDates, double spot,
                             const char* deltaStrings, const char* strikes, const char* volatilities,
                             void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                             int deltaType, int smileInterpolation, void* fxForwardPointsCurve, bool premiumAdjusted,
                             bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair)
    : m_surface(keepFXVolSurface(form1(kFXVolSurfaceCls, referenceDate, maturityDates, spot, deltaStrings, strikes,
                                       volatilities, foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
                                       deltaType, smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd,
                                       spotDate, calculatedTarget, pair))) {}

// The wrappers are reduced to handles before any text is read, so None among the wrappers is
// reported ahead of a bad date or grid. From there it takes the same path as the handle form.
MFXVolSurface::MFXVolSurface(const char* referenceDate, const char* maturityDates, double spot,
                             const char* deltaStrings, const char* strikes, const char* volatilities,
                             MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                             int dateAdjusterRule, int deltaType, int smileInterpolation,
                             MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                             const char* spotDate, int calculatedTarget, const char* pair) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    // The arguments after the volatilities change from wrappers to handles; all the others are
    // handed on in their given order.
    m_surface = keepFXVolSurface(form1(kFXVolSurfaceCls, referenceDate, maturityDates, spot, deltaStrings, strikes,
                                       volatilities, h.foreign, h.domestic, h.calendar, dateAdjusterRule, deltaType,
                                       smileInterpolation, h.points, premiumAdjusted, isATMFwd, spotDate,
                                       calculatedTarget, pair));
}

// The tenor form with both grids. `tenors` is only a text here and is passed on; it becomes a list
// of periods in form2.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* strikes, const char* volatilities, void* foreignRateCurve,
                             void* domesticRateCurve, void* calendar, int dateAdjusterRule, int deltaType,
                             int smileInterpolation, void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                             const char* spotDate, int calculatedTarget, const char* pair)
    : m_surface(keepFXVolSurface(form2(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, strikes,
                                       volatilities, foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
                                       deltaType, smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd,
                                       spotDate, calculatedTarget, pair))) {}

// The same as the form above for wrapper objects. The work is in the body because
// fxVolSurfaceHandlesOf has to check all four wrappers in one call before any handle is used.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* strikes, const char* volatilities, MYieldCurve* foreignRateCurve,
                             MYieldCurve* domesticRateCurve, MCalendar* calendar, int dateAdjusterRule,
                             int deltaType, int smileInterpolation, MFXForwardPointsCurve* fxForwardPointsCurve,
                             bool premiumAdjusted, bool isATMFwd, const char* spotDate, int calculatedTarget,
                             const char* pair) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    m_surface =
        keepFXVolSurface(form2(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, strikes, volatilities,
                               h.foreign, h.domestic, h.calendar, dateAdjusterRule, deltaType, smileInterpolation,
                               h.points, premiumAdjusted, isATMFwd, spotDate, calculatedTarget, pair));
}

// Strikes are left out, so after the volatilities come the handles at once. Overload choice
// depends on this: the earlier tenor form has one more text at that place.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, void* foreignRateCurve, void* domesticRateCurve, void* calendar,
                             int dateAdjusterRule, int deltaType, int smileInterpolation, void* fxForwardPointsCurve,
                             bool premiumAdjusted, bool isATMFwd, const char* spotDate, int calculatedTarget,
                             const char* pair, int engineOption)
    : m_surface(keepFXVolSurface(form3(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule, deltaType,
                                       smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd, spotDate,
                                       calculatedTarget, pair, engineOption))) {}

// Reduces the wrappers first and then takes the path of the form above, engineOption included.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve,
                             MCalendar* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                             MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                             const char* spotDate, int calculatedTarget, const char* pair, int engineOption) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    m_surface =
        keepFXVolSurface(form3(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities, h.foreign,
                               h.domestic, h.calendar, dateAdjusterRule, deltaType, smileInterpolation, h.points,
                               premiumAdjusted, isATMFwd, spotDate, calculatedTarget, pair, engineOption));
}

// The wing ratios are texts here, holding one list for each side; the form further down that takes
// two doubles is told apart from this one by those types alone.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                             void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                             int smileInterpolation, void* fxForwardPointsCurve, const char* spotDate,
                             int calculatedTarget, const char* pair)
    : m_surface(keepFXVolSurface(form4(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       deltaTypes, atmVolTypes, putWingRatios, callWingRatios, premiumAdjusted,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
                                       smileInterpolation, fxForwardPointsCurve, spotDate, calculatedTarget, pair))) {}

// Uses the four checked handles in form4. premiumAdjusted comes before the curves in this
// signature, unlike in the forms with a deltaType.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                             MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                             int dateAdjusterRule, int smileInterpolation,
                             MFXForwardPointsCurve* fxForwardPointsCurve, const char* spotDate, int calculatedTarget,
                             const char* pair) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    m_surface = keepFXVolSurface(form4(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       deltaTypes, atmVolTypes, putWingRatios, callWingRatios, premiumAdjusted,
                                       h.foreign, h.domestic, h.calendar, dateAdjusterRule, smileInterpolation,
                                       h.points, spotDate, calculatedTarget, pair));
}

// One ratio for each wing. The numbers go to form5 as they are, without a text to parse or a range
// check.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             double putWingRatio, double callWingRatio, bool premiumAdjusted, void* foreignRateCurve,
                             void* domesticRateCurve, void* calendar, int dateAdjusterRule, int smileInterpolation,
                             void* fxForwardPointsCurve, const char* spotDate, int calculatedTarget, const char* pair)
    : m_surface(keepFXVolSurface(form5(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       deltaTypes, atmVolTypes, putWingRatio, callWingRatio, premiumAdjusted,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
                                       smileInterpolation, fxForwardPointsCurve, spotDate, calculatedTarget, pair))) {}

// As above with wrapper objects; a None wrapper is reported before the delta and ATM codes are
// looked at.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             double putWingRatio, double callWingRatio, bool premiumAdjusted,
                             MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                             int dateAdjusterRule, int smileInterpolation,
                             MFXForwardPointsCurve* fxForwardPointsCurve, const char* spotDate, int calculatedTarget,
                             const char* pair) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    m_surface = keepFXVolSurface(form5(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       deltaTypes, atmVolTypes, putWingRatio, callWingRatio, premiumAdjusted, h.foreign,
                                       h.domestic, h.calendar, dateAdjusterRule, smileInterpolation, h.points, spotDate,
                                       calculatedTarget, pair));
}

// Takes the lists of codes but no wing ratios, and has premiumAdjusted after the forward points,
// matching form6.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                             int smileInterpolation, void* fxForwardPointsCurve, bool premiumAdjusted,
                             const char* spotDate, int calculatedTarget, const char* pair, int /*reservedCode*/)
    : m_surface(keepFXVolSurface(form6(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       deltaTypes, atmVolTypes, foreignRateCurve, domesticRateCurve, calendar,
                                       dateAdjusterRule, smileInterpolation, fxForwardPointsCurve, premiumAdjusted,
                                       spotDate, calculatedTarget, pair))) {}

// The wrapper version of the form above; the checked handles take the places of the four objects
// in form6.
MFXVolSurface::MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                             const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                             MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                             int dateAdjusterRule, int smileInterpolation,
                             MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted, const char* spotDate,
                             int calculatedTarget, const char* pair, int /*reservedCode*/) {
    const Handles h = fxVolSurfaceHandlesOf(foreignRateCurve, domesticRateCurve, calendar, fxForwardPointsCurve);
    m_surface =
        keepFXVolSurface(form6(kFXVolSurfaceCls, referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes,
                               atmVolTypes, h.foreign, h.domestic, h.calendar, dateAdjusterRule, smileInterpolation,
                               h.points, premiumAdjusted, spotDate, calculatedTarget, pair));
}

// Takes the class name as an argument so that the error starts like those of the argument readers.
// The reference is tied to m_surface: Dispose or assignFromSharedPtr may end the surface behind
// it, so it is used within one call and not kept.
const FXVolSurface& MFXVolSurface::held(const char* cls) const {
    if (!m_surface) throw std::runtime_error(std::string(cls) + ": null instance");
    return *m_surface;
}

// The class name is given twice, once for an empty wrapper and once for errors in the arguments
// found by volatilityAt.
double MFXVolSurface::GetVolatility(double strike, const char* expiryDate, double volatilityHint,
                                    const char* params) {
    return volatilityAt(held(kFXVolSurfaceCls), strike, expiryDate, volatilityHint, params, kFXVolSurfaceCls);
}

// Chosen when the first argument is text. A strike written as text is therefore treated as a quote
// label and skips the test for a positive strike.
double MFXVolSurface::GetVolatility(const char* quote, const char* expiryDate, double volatilityHint,
                                    const char* params) {
    return volatilityAt(held(kFXVolSurfaceCls), quote, expiryDate, volatilityHint, params, kFXVolSurfaceCls);
}

// Accepts either a date or a tenor in the same argument and tells them apart by length alone.
double MFXVolSurface::GetStrike(const char* quote, const char* expiry, double volatilityHint) {
    const FXVolSurface& s = held(kFXVolSurfaceCls);
    const std::string label = need(quote, kFXVolSurfaceCls, "quote");
    const std::string when = need(expiry, kFXVolSurfaceCls, "expiry");
    // More than 6 characters means a date: a dashed date with a four-digit year has 10 and goes to
    // Date, while "18M" has 3 and goes to Period. Tenors must therefore stay within 6 characters
    // to be read as such.
    if (when.size() > 6) return s.GetStrike(label, Date(when), volatilityHint);
    // The hint is used only with a date; for a tenor it is dropped, since this overload of
    // GetStrike is called without one. An empty text has length 0 and also comes this way.
    return s.GetStrike(label, Period(when));
}

// Unlike GetVolatility, this makes no check against the reference date; an expiry before it goes
// to the surface as given.
double MFXVolSurface::GetATMVol(const char* expiryDate) {
    return held(kFXVolSurfaceCls).GetATMVol(dateOf(expiryDate, kFXVolSurfaceCls, "expiryDate"));
}

int MFXVolSurface::GetATMVolType(const char* expiryDate) {
    return held(kFXVolSurfaceCls).findClosestATMVolType(dateOf(expiryDate, kFXVolSurfaceCls, "expiryDate"));
}

int MFXVolSurface::GetDeltaType(const char* expiryDate) {
    return held(kFXVolSurfaceCls).findClosestDeltaType(dateOf(expiryDate, kFXVolSurfaceCls, "expiryDate"));
}

// The four GetCurve... methods take no forceQuoted flag, while the four after them do. Both groups
// hand the flags on untouched and differ only in the FXVolSurface method they call.
double MFXVolSurface::GetCurveDomesticRate(const char* date, bool asValueDate) {
    return held(kFXVolSurfaceCls).GetCurveDomesticRate(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate);
}

double MFXVolSurface::GetCurveForeignRate(const char* date, bool asValueDate) {
    return held(kFXVolSurfaceCls).GetCurveForeignRate(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate);
}

double MFXVolSurface::GetCurveForward(const char* date, bool asValueDate) {
    return held(kFXVolSurfaceCls).GetCurveForward(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate);
}

double MFXVolSurface::GetCurveForwardPoint(const char* date, bool asValueDate) {
    return held(kFXVolSurfaceCls).GetCurveForwardPoint(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate);
}

// asValueDate and forceQuoted are neighbouring bools, here and in the surface's method, so they
// must keep this order; a swap would compile.
double MFXVolSurface::GetDomesticRate(const char* date, bool asValueDate, bool forceQuoted) {
    return held(kFXVolSurfaceCls).GetDomesticRate(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate, forceQuoted);
}

double MFXVolSurface::GetForeignRate(const char* date, bool asValueDate, bool forceQuoted) {
    return held(kFXVolSurfaceCls).GetForeignRate(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate, forceQuoted);
}

double MFXVolSurface::GetForward(const char* date, bool asValueDate, bool forceQuoted) {
    return held(kFXVolSurfaceCls).GetForward(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate, forceQuoted);
}

double MFXVolSurface::GetForwardPoint(const char* date, bool asValueDate, bool forceQuoted) {
    return held(kFXVolSurfaceCls).GetForwardPoint(dateOf(date, kFXVolSurfaceCls, "date"), asValueDate, forceQuoted);
}

// The content and the order of the numbers are those of the surface's GetParams; this layer only
// writes them as JSON text.
const char* MFXVolSurface::GetParams(const char* expiryDate) {
    return paramsAt(held(kFXVolSurfaceCls), expiryDate, kFXVolSurfaceCls);
}

// Read directly from a public member of the surface, but still through held(), so an empty wrapper
// throws here as well.
bool MFXVolSurface::GetPremiumAdjusted() { return held(kFXVolSurfaceCls).m_premiumAdjusted; }

const char* MFXVolSurface::GetReferenceDate() { return dashed(held(kFXVolSurfaceCls).m_referenceDate); }

double MFXVolSurface::GetSpot() { return held(kFXVolSurfaceCls).m_spot; }

const char* MFXVolSurface::GetSpotDate() { return dashed(held(kFXVolSurfaceCls).m_spotDate); }

// The kez:: prefix is needed: without it the name would find this method itself, which would then
// call itself without end. No surface is used, so this works on an empty wrapper too.
double MFXVolSurface::SABRFormula(double strike, double forward, double time, double alpha, double rho, double nu,
                                  double beta) {
    return kez::SABRFormula(strike, forward, time, alpha, rho, nu, beta);
}

// Needs the kez:: prefix for the same reason as SABRFormula. Seven of the eight arguments after
// the first are easy to mix up, all being doubles, so they are passed in exactly the order
// received.
double MFXVolSurface::SVIFormula(double strike, double forward, double time, double a, double b, double rho,
                                 double m, double sigma) {
    return kez::SVIFormula(strike, forward, time, a, b, rho, m, sigma);
}

// An empty wrapper gives a null handle and no error. The handle stays good while any keeper of the
// surface exists, not only this one.
void* MFXVolSurface::getHandler() { return handOutFXVolSurface(m_surface); }

// Returns the wrapper itself, not a copy, and gives away no ownership; the pointer must not be
// deleted or used after the wrapper has gone.
MFXVolSurface* MFXVolSurface::getInstance() { return this; }

// get() returns the shared pointer, so the wrapper joins the existing owners. Unlike the bid/ask
// curve wrappers, which copy, both sides then see the same surface.
MFXVolSurface::MFXVolSurface(const FXVolSurfaceSharedPtr& surface) : m_surface(surface.get()) {}

// Replaces this wrapper's share with another. The former surface goes if nobody else holds it, and
// an empty argument leaves the wrapper empty without an error.
void MFXVolSurface::assignFromSharedPtr(const FXVolSurfaceSharedPtr& surface) { m_surface = surface.get(); }

// A null wrapper gives an empty pointer and no exception. Otherwise the result shares the
// surface's keeper, so the surface outlives the wrapper for as long as the result is held.
FXVolSurfaceSharedPtr CreateFXVolSurfaceSharedPtr(MFXVolSurface* surface) {
    if (surface == nullptr) return FXVolSurfaceSharedPtr();
    return FXVolSurfaceSharedPtr(surface->keeper());
}

// Gives up this wrapper's share only. Other wrappers and shared pointers of the same surface keep
// it, and its handle, alive. Calling it again does nothing, and later queries throw "null
// instance".
void MFXVolSurface::Dispose() { m_surface.reset(); }

// ---------------------------------------------------------------- MMktVolSurface

namespace {
// Passed as the pair by every MMktVolSurface constructor that builds a surface, since none of them
// takes one as an argument.
constexpr const char* kUsdCny = "USD/CNY";
}

// Leaves m_surface empty; queries throw until a surface is there, while getHandler returns null.
MMktVolSurface::MMktVolSurface() = default;

// The same path as in MFXVolSurface, with kMkt as the class name, so errors name the class that
// the user called.
MMktVolSurface::MMktVolSurface(const char* referenceDate, const char* maturityDates, double spot,
                               const char* deltaStrings, const char* strikes, const char* volatilities,
                               void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                               int deltaType, int smileInterpolation, void* fxForwardPointsCurve,
                               bool premiumAdjusted, bool isATMFwd, const char* spotDate, int calculatedTarget)
    : m_surface(keepFXVolSurface(form1(kMkt, referenceDate, maturityDates, spot, deltaStrings, strikes, volatilities,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule, deltaType,
                                       smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd, spotDate,
                                       calculatedTarget, kUsdCny))) {}

// The last two arguments of form2 are texts for the spot date's neighbour and the pair:
// calculatedTarget comes from the caller and the pair from the constant.
MMktVolSurface::MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                               const char* strikes, const char* volatilities, void* foreignRateCurve,
                               void* domesticRateCurve, void* calendar, int dateAdjusterRule, int deltaType,
                               int smileInterpolation, void* fxForwardPointsCurve, bool premiumAdjusted,
                               bool isATMFwd, const char* spotDate, int calculatedTarget)
    : m_surface(keepFXVolSurface(form2(kMkt, referenceDate, spot, tenors, deltaStrings, strikes, volatilities,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule, deltaType,
                                       smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd, spotDate,
                                       calculatedTarget, kUsdCny))) {}

// The constant pair goes before engineOption here, because form3 takes engineOption last.
MMktVolSurface::MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                               const char* volatilities, void* foreignRateCurve, void* domesticRateCurve,
                               void* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                               void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd, const char* spotDate,
                               int calculatedTarget, int engineOption)
    : m_surface(keepFXVolSurface(form3(kMkt, referenceDate, spot, tenors, deltaStrings, volatilities,
                                       foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule, deltaType,
                                       smileInterpolation, fxForwardPointsCurve, premiumAdjusted, isATMFwd, spotDate,
                                       calculatedTarget, kUsdCny, engineOption))) {}

// The list form of the wing ratios; as in the other class, the texts None and "" differ: the first
// is refused by need(), the second goes to the parser.
MMktVolSurface::MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                               const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                               const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                               void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                               int smileInterpolation, void* fxForwardPointsCurve, const char* spotDate,
                               int calculatedTarget)
    : m_surface(keepFXVolSurface(form4(kMkt, referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes,
                                       atmVolTypes, putWingRatios, callWingRatios, premiumAdjusted, foreignRateCurve,
                                       domesticRateCurve, calendar, dateAdjusterRule, smileInterpolation,
                                       fxForwardPointsCurve, spotDate, calculatedTarget, kUsdCny))) {}

// The two doubles select this constructor over the one above, whose ratios are texts; form5 then
// receives them unchanged.
MMktVolSurface::MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                               const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                               double putWingRatio, double callWingRatio, bool premiumAdjusted,
                               void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                               int smileInterpolation, void* fxForwardPointsCurve, const char* spotDate,
                               int calculatedTarget)
    : m_surface(keepFXVolSurface(form5(kMkt, referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes,
                                       atmVolTypes, putWingRatio, callWingRatio, premiumAdjusted, foreignRateCurve,
                                       domesticRateCurve, calendar, dateAdjusterRule, smileInterpolation,
                                       fxForwardPointsCurve, spotDate, calculatedTarget, kUsdCny))) {}

// The form without wing ratios; premiumAdjusted stands after the forward points, as form6 expects.
MMktVolSurface::MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                               const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                               void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                               int smileInterpolation, void* fxForwardPointsCurve, bool premiumAdjusted,
                               const char* spotDate, int calculatedTarget, int /*reservedCode*/)
    : m_surface(keepFXVolSurface(form6(kMkt, referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes,
                                       atmVolTypes, foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
                                       smileInterpolation, fxForwardPointsCurve, premiumAdjusted, spotDate,
                                       calculatedTarget, kUsdCny))) {}

// Needs no class name as argument, unlike its counterpart in MFXVolSurface, because it is always
// this class that reports.
const FXVolSurface& MMktVolSurface::held() const {
    if (!m_surface) throw std::runtime_error("MMktVolSurface: null instance");
    return *m_surface;
}

// Shares volatilityAt with MFXVolSurface, so the rules for strike and expiry are the same; only
// the name in the errors differs.
double MMktVolSurface::GetVolatility(double strike, const char* expiryDate, double volatilityHint,
                                     const char* params) {
    return volatilityAt(held(), strike, expiryDate, volatilityHint, params, kMkt);
}

double MMktVolSurface::GetVolatility(const char* quote, const char* expiryDate, double volatilityHint,
                                     const char* params) {
    return volatilityAt(held(), quote, expiryDate, volatilityHint, params, kMkt);
}

// Takes a tenor only. There is no test of the length as in MFXVolSurface::GetStrike, so a date
// text is also given to Period, and no volatility hint is accepted.
double MMktVolSurface::GetStrike(const char* quote, const char* tenor) {
    const FXVolSurface& s = held();
    const std::string label = need(quote, kMkt, "quote");
    // need() runs before the std::string is made, which must not be built from a null pointer.
    return s.GetStrike(label, Period(std::string(need(tenor, kMkt, "tenor"))));
}

double MMktVolSurface::GetATMVol(const char* expiryDate) { return held().GetATMVol(dateOf(expiryDate, kMkt, "expiryDate")); }

// As in the other class, an empty date text becomes a default Date() and the two flags are handed
// on in the same order.
double MMktVolSurface::GetDomesticRate(const char* date, bool asValueDate, bool forceQuoted) {
    return held().GetDomesticRate(dateOf(date, kMkt, "date"), asValueDate, forceQuoted);
}

double MMktVolSurface::GetForeignRate(const char* date, bool asValueDate, bool forceQuoted) {
    return held().GetForeignRate(dateOf(date, kMkt, "date"), asValueDate, forceQuoted);
}

double MMktVolSurface::GetForward(const char* date, bool asValueDate, bool forceQuoted) {
    return held().GetForward(dateOf(date, kMkt, "date"), asValueDate, forceQuoted);
}

double MMktVolSurface::GetForwardPoint(const char* date, bool asValueDate, bool forceQuoted) {
    return held().GetForwardPoint(dateOf(date, kMkt, "date"), asValueDate, forceQuoted);
}

const char* MMktVolSurface::GetParams(const char* expiryDate) { return paramsAt(held(), expiryDate, kMkt); }

const char* MMktVolSurface::GetReferenceDate() { return dashed(held().m_referenceDate); }

double MMktVolSurface::GetSpot() { return held().m_spot; }

const char* MMktVolSurface::GetSpotDate() { return dashed(held().m_spotDate); }

// Here too the kez:: prefix keeps the call from finding this method again, and no surface is
// needed.
double MMktVolSurface::SABRFormula(double strike, double forward, double time, double alpha, double rho, double nu,
                                   double beta) {
    return kez::SABRFormula(strike, forward, time, alpha, rho, nu, beta);
}

double MMktVolSurface::SVIFormula(double strike, double forward, double time, double a, double b, double rho,
                                  double m, double sigma) {
    return kez::SVIFormula(strike, forward, time, a, b, rho, m, sigma);
}

// The surface is recorded as FXVolSurface and not under this wrapper's class, so the handle can
// also be given to the MFXVolSurface constructor that takes one.
void* MMktVolSurface::getHandler() { return handOutFXVolSurface(m_surface); }

// Drops this wrapper's share; a surface also held by an MFXVolSurface built from the handle stays
// alive there.
void MMktVolSurface::Dispose() { m_surface.reset(); }

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// Lends the surface to the writer for the length of the call; ownership stays with m_surface.
std::string MFXVolSurface::toJson() { return python_json::write(m_surface.get()); }

// The new wrapper belongs to the caller, who has to delete it. If reading the text throws, the
// exception leaves before a wrapper exists and nothing is left to release.
MFXVolSurface* MFXVolSurface::fromJson(const std::string& text) {
    return new MFXVolSurface(FXVolSurfaceSharedPtr(python_json::read<FXVolSurface>(text)));
}

} // namespace kez
