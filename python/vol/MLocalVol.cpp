/*
 * Turns argument texts, numbers and curve handles into a LocalVol, keeps it in a shared pointer
 * and answers queries on it. The quote constructors that take raw handles parse the texts, look
 * the handles up and copy the curves; those that take curve wrappers fetch the handles, build a
 * temporary through the raw-handle form and share its pointer. Numeric, date and curve queries
 * reach the model through held(), which throws when the wrapper is empty, as it is after Dispose()
 * on a model it built. m_ownsInstance travels with the pointer: true after a build from quotes or
 * a surface, false when the model came from a handle or a shared pointer, and Dispose() acts on
 * it.
 */
#include "vol/MLocalVol.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "time/kezTime.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/VolArguments.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

using fxvolargs::dateOf;
using fxvolargs::need;

constexpr const char* kLocalVolCls = "MLocalVol";

// Parses the two bound lists and pairs them, lower first and upper second, the order ParamRanges()
// relies on when it picks a side. Only the lengths are compared here: two lower values against one
// upper value fail, while two lists without numbers pass as equal. The function argument is the
// name reported with the failure, so the caller's own name shows up in the error.
LocalVol::Guesses guessesOf(const char* lowerGuess, const char* upperGuess, const char* function) {
    std::vector<double> lower = parseVecDoubleToVector(need(lowerGuess, kLocalVolCls, "lowerGuess"));
    std::vector<double> upper = parseVecDoubleToVector(need(upperGuess, kLocalVolCls, "upperGuess"));
    if (lower.size() != upper.size()) KEZ_FAIL_IN(function, "Lower/Upper Guess not same size!");
    return {std::move(lower), std::move(upper)};
}

// Shorthand for the constructors built from quote lists; the surface constructor calls the
// three-argument form because it reports another function name.
LocalVol::Guesses guessesOf(const char* lowerGuess, const char* upperGuess) {
    return guessesOf(lowerGuess, upperGuess, "kez::MLocalVol::MLocalVol");
}

// The quote lists and the per-object settings every quote form reads.
struct LocalVolQuotes {
    // The lists are kept just as parsed. Nothing here checks that expiries, types, strikes,
    // premiums and vols have matching lengths; they go on to the LocalVol constructor as they are.
    std::vector<Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes;
    std::vector<double> premiums;
    std::vector<double> vols;
    Date reference;
    Date spotDay;
    // An owned string, so the trace name does not depend on the caller's character buffer once
    // parsing is done.
    std::string trace;
};

// Reads the texts shared by the quote constructors in a fixed order, reference date first and
// trace file name last. Each helper gets the class name and the argument's name along with the
// text. The result holds its own dates, numbers and strings, so the model can be built from it
// without going back to the raw arguments.
LocalVolQuotes localVolQuotesOf(const char* referenceDate, const char* expiryDates, const char* optionTypes,
                                const char* strikes, const char* premiums, const char* impliedVols,
                                const char* spotDate, const char* traceFileName) {
    LocalVolQuotes q;
    q.reference = dateOf(referenceDate, kLocalVolCls, "referenceDate");
    q.expiries = volargs::dates(expiryDates, kLocalVolCls, "expiryDates");
    // Copied one by one because the parsed option types are read as int while the struct stores
    // std::int32_t.
    for (int type : volargs::callPut(optionTypes, kLocalVolCls, "optionTypes")) q.types.push_back(type);
    q.strikes = volargs::numbers(strikes, kLocalVolCls, "strikes");
    q.premiums = volargs::numbers(premiums, kLocalVolCls, "premiums");
    q.vols = volargs::numbers(impliedVols, kLocalVolCls, "impliedVols");
    q.spotDay = dateOf(spotDate, kLocalVolCls, "spotDate");
    q.trace = need(traceFileName, kLocalVolCls, "traceFileName");
    return q;
}

// The calendar is optional, so unlike the curve lookups below this one does not refuse a null
// pointer but passes it on to calendarOrEmpty.
Calendar localVolCalendarOf(void* calendar) {
    return arguments::calendarOrEmpty(calendar, "MLocalVol::MLocalVol (calendar)");
}

// Null in gives null out, which lets the wrapper constructors keep nullptr as the default for "no
// calendar". A calendar object that yields a null handle is an error instead, as it would
// otherwise pass for an omitted calendar.
void* localVolCalendarHandle(MCalendar* calendar) {
    if (calendar == nullptr) return nullptr;
    void* handle = calendar->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    return handle;
}

// Checks for null before the registry lookup so that the message names the curve the caller left
// out. The where text identifies the constructor and argument for the lookup itself. The returned
// shared pointer keeps the curve alive while the constructor copies it.
boost::shared_ptr<YieldCurve> yieldOf(void* handle, const char* nullText, const char* where) {
    if (handle == nullptr) throw std::invalid_argument(nullText);
    return curveFromHandle(handle, where, false);
}

boost::shared_ptr<ForwardCurve> localVolForwardOf(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("forwardCurve pointer is null");
    return forwardCurveFromHandle(handle, "MLocalVol::MLocalVol (forwardCurve)");
}

// The curve must not be null: it is dereferenced at once, so callers test it first. The role is
// pasted straight after the class name and has to bring its own leading blank: " (domestic)" gives
// "MYieldCurve (domestic) getHandler() returned null", and an empty role gives the plain text.
void* localVolYieldHandle(MYieldCurve* curve, const char* role) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument(std::string("MYieldCurve") + role + " getHandler() returned null");
    return handle;
}

// Does its own null test, unlike localVolYieldHandle, so the flat-rate constructor can call it
// directly on its argument.
void* localVolForwardHandle(MForwardCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MForwardCurve pointer is null");
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MForwardCurve getHandler() returned null");
    return handle;
}

} // namespace

// ---------------------------------------------------------------- forward curve and risk-free curve

MLocalVol::MLocalVol(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                     const char* premiums, void* riskFreeRateCurve, void* forwardCurve, int modelType, int traceLevel,
                     const char* traceFileName, void* calendar, int reserved, const char* spotDate,
                     const char* impliedVols, int miniStrikeSize, bool usingImpVols, const char* lowerGuess,
                     const char* upperGuess) {
    // The guesses are parsed before the quotes, so a length mismatch between the bounds is
    // reported ahead of a problem in the quote texts or the curves.
    LocalVol::Guesses guesses = guessesOf(lowerGuess, upperGuess);
    const LocalVolQuotes q = localVolQuotesOf(referenceDate, expiryDates, optionTypes, strikes, premiums, impliedVols,
                                              spotDate, traceFileName);
    // Both curves are looked up before the model is allocated; a null or refused handle therefore
    // ends the constructor with nothing built.
    const boost::shared_ptr<YieldCurve> riskFree =
        yieldOf(riskFreeRateCurve, "riskFreeRateCurve pointer is null", "MLocalVol::MLocalVol (riskFreeRateCurve)");
    const boost::shared_ptr<ForwardCurve> forward = localVolForwardOf(forwardCurve);
    const Calendar held = localVolCalendarOf(calendar);
    // The model receives copy-constructed curves, not the shared pointers behind the handles.
    // keepLocalVol takes the newly allocated object and gives back the shared pointer this wrapper
    // holds. The guesses are moved because they are not needed afterwards.
    m_localVol = keepLocalVol(new LocalVol(q.reference, q.expiries, q.types, q.strikes, q.premiums,
                                           YieldCurve(*riskFree), ForwardCurve(*forward), modelType, traceLevel,
                                           q.trace, held, reserved, q.spotDay, q.vols, miniStrikeSize, usingImpVols,
                                           std::move(guesses)));
    // Reached only when the build succeeded; it marks the model as this wrapper's own, so that
    // Dispose() will let go of it.
    m_ownsInstance = true;
}

MLocalVol::MLocalVol(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                     const char* premiums, MYieldCurve* riskFreeRateCurve, MForwardCurve* forwardCurve, int modelType,
                     int traceLevel, const char* traceFileName, MCalendar* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     const char* lowerGuess, const char* upperGuess) {
    // Both wrappers are tested before either handle is fetched, and localVolYieldHandle depends on
    // this test because it dereferences its argument without one.
    if (riskFreeRateCurve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    if (forwardCurve == nullptr) throw std::invalid_argument("MForwardCurve pointer is null");
    void* riskFree = localVolYieldHandle(riskFreeRateCurve, "");
    void* forward = localVolForwardHandle(forwardCurve);
    // The void* arguments select the raw-handle constructor, which does the parsing and copying.
    // The temporary ends with this constructor, but the class declares no destructor of its own,
    // so that drops just one reference and the model lives on through the pointer copied below.
    MLocalVol built(referenceDate, expiryDates, optionTypes, strikes, premiums, riskFree, forward, modelType,
                    traceLevel, traceFileName, localVolCalendarHandle(calendar), reserved, spotDate, impliedVols,
                    miniStrikeSize, usingImpVols, lowerGuess, upperGuess);
    m_localVol = built.m_localVol;
    m_ownsInstance = true;
}

// ---------------------------------------------------------------- forward curve and flat rate

MLocalVol::MLocalVol(const char* referenceDate, double /*spot*/, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, double riskFreeRate, void* forwardCurve,
                     int modelType, int traceLevel, const char* traceFileName, void* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     const char* lowerGuess, const char* upperGuess) {
    LocalVol::Guesses guesses = guessesOf(lowerGuess, upperGuess);
    const LocalVolQuotes q = localVolQuotesOf(referenceDate, expiryDates, optionTypes, strikes, premiums, impliedVols,
                                              spotDate, traceFileName);
    const boost::shared_ptr<ForwardCurve> forward = localVolForwardOf(forwardCurve);
    const Calendar held = localVolCalendarOf(calendar);
    // Passing the rate as a plain double selects the LocalVol constructor without a risk-free
    // curve. Just the forward curve is looked up and copied here.
    m_localVol = keepLocalVol(new LocalVol(q.reference, q.expiries, q.types, q.strikes, q.premiums, riskFreeRate,
                                           ForwardCurve(*forward), modelType, traceLevel, q.trace, held, reserved,
                                           q.spotDay, q.vols, miniStrikeSize, usingImpVols, std::move(guesses)));
    m_ownsInstance = true;
}

MLocalVol::MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, double riskFreeRate, MForwardCurve* forwardCurve,
                     int modelType, int traceLevel, const char* traceFileName, MCalendar* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     const char* lowerGuess, const char* upperGuess) {
    // The forward curve is the one required wrapper in this form, and the helper covers both a
    // null wrapper and a null handle.
    void* forward = localVolForwardHandle(forwardCurve);
    // The spot is passed on to match the parameter list of the raw-handle form, which leaves it
    // unnamed and unread.
    MLocalVol built(referenceDate, spot, expiryDates, optionTypes, strikes, premiums, riskFreeRate, forward, modelType,
                    traceLevel, traceFileName, localVolCalendarHandle(calendar), reserved, spotDate, impliedVols,
                    miniStrikeSize, usingImpVols, lowerGuess, upperGuess);
    m_localVol = built.m_localVol;
    m_ownsInstance = true;
}

// ---------------------------------------------------------------- spot and dividend yield

MLocalVol::MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, void* riskFreeRateCurve, double dividend,
                     int modelType, int traceLevel, const char* traceFileName, void* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     bool impliedDividend, const char* lowerGuess, const char* upperGuess) {
    LocalVol::Guesses guesses = guessesOf(lowerGuess, upperGuess);
    const LocalVolQuotes q = localVolQuotesOf(referenceDate, expiryDates, optionTypes, strikes, premiums, impliedVols,
                                              spotDate, traceFileName);
    const boost::shared_ptr<YieldCurve> riskFree =
        yieldOf(riskFreeRateCurve, "riskFreeRateCurve pointer is null", "MLocalVol::MLocalVol (riskFreeRateCurve)");
    const Calendar held = localVolCalendarOf(calendar);
    // The spot follows the reference date and a flat dividend follows the curve, where the forms
    // above pass a forward curve. Both dividend and impliedDividend are handed over unchanged;
    // choosing between them is left to LocalVol.
    m_localVol = keepLocalVol(new LocalVol(q.reference, spot, q.expiries, q.types, q.strikes, q.premiums,
                                           YieldCurve(*riskFree), dividend, modelType, traceLevel, q.trace, held,
                                           reserved, q.spotDay, q.vols, miniStrikeSize, usingImpVols,
                                           impliedDividend, std::move(guesses)));
    m_ownsInstance = true;
}

MLocalVol::MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, MYieldCurve* riskFreeRateCurve, double dividend,
                     int modelType, int traceLevel, const char* traceFileName, MCalendar* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     bool impliedDividend, const char* lowerGuess, const char* upperGuess) {
    // Has to come before localVolYieldHandle, which calls a method on the pointer right away.
    if (riskFreeRateCurve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    void* riskFree = localVolYieldHandle(riskFreeRateCurve, "");
    MLocalVol built(referenceDate, spot, expiryDates, optionTypes, strikes, premiums, riskFree, dividend, modelType,
                    traceLevel, traceFileName, localVolCalendarHandle(calendar), reserved, spotDate, impliedVols,
                    miniStrikeSize, usingImpVols, impliedDividend, lowerGuess, upperGuess);
    m_localVol = built.m_localVol;
    m_ownsInstance = true;
}

// ---------------------------------------------------------------- FX

MLocalVol::MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, bool premiumAdjusted, void* domesticCurve,
                     void* foreignCurve, void* fxForwardPointsCurve, int quoteKind, int modelType, int traceLevel,
                     const char* traceFileName, void* calendar, int reserved, const char* spotDate,
                     const char* impliedVols, int miniStrikeSize, bool usingImpVols, const char* lowerGuess,
                     const char* upperGuess) {
    LocalVol::Guesses guesses = guessesOf(lowerGuess, upperGuess);
    const LocalVolQuotes q = localVolQuotesOf(referenceDate, expiryDates, optionTypes, strikes, premiums, impliedVols,
                                              spotDate, traceFileName);
    const boost::shared_ptr<YieldCurve> domestic =
        yieldOf(domesticCurve, "DomesticCurve pointer is null", "MLocalVol::MLocalVol (domesticCurve)");
    const boost::shared_ptr<YieldCurve> foreign =
        yieldOf(foreignCurve, "ForeignCurve pointer is null", "MLocalVol::MLocalVol (foreignCurve)");
    // All three market curves are required whatever quoteKind says: a null points curve is refused
    // even for kind 1, and a null foreign or domestic curve even for kinds 2 and 3, where that
    // curve is implied.
    if (fxForwardPointsCurve == nullptr) throw std::invalid_argument("FXForwardPointsCurve pointer is null");
    const boost::shared_ptr<FXForwardPointsCurve> points =
        pointsFromHandle(fxForwardPointsCurve, "MLocalVol::MLocalVol (fxForwardPointsCurve)", false);
    const Calendar held = localVolCalendarOf(calendar);
    // This LocalVol constructor takes its curves by shared pointer, so each one is wrapped around
    // a fresh copy. Passing domestic, foreign and points themselves would make the model share the
    // objects behind the caller's handles.
    m_localVol = keepLocalVol(new LocalVol(
        q.reference, spot, q.expiries, q.types, q.strikes, q.premiums, premiumAdjusted,
        boost::make_shared<YieldCurve>(*domestic), boost::make_shared<YieldCurve>(*foreign),
        boost::make_shared<FXForwardPointsCurve>(*points), quoteKind, modelType, traceLevel, q.trace, held, reserved,
        q.spotDay, q.vols, miniStrikeSize, usingImpVols, std::move(guesses)));
    m_ownsInstance = true;
}

MLocalVol::MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                     const char* strikes, const char* premiums, bool premiumAdjusted, MYieldCurve* domesticCurve,
                     MYieldCurve* foreignCurve, MFXForwardPointsCurve* fxForwardPointsCurve, int quoteKind,
                     int modelType, int traceLevel, const char* traceFileName, MCalendar* calendar, int reserved,
                     const char* spotDate, const char* impliedVols, int miniStrikeSize, bool usingImpVols,
                     const char* lowerGuess, const char* upperGuess) {
    // The three wrappers are tested before any handle is fetched, each with its own message, so
    // the caller can tell the domestic curve from the foreign one.
    if (domesticCurve == nullptr) throw std::invalid_argument("MYieldCurve (domestic) pointer is null");
    if (foreignCurve == nullptr) throw std::invalid_argument("MYieldCurve (foreign) pointer is null");
    if (fxForwardPointsCurve == nullptr) throw std::invalid_argument("MFXForwardPointsCurve pointer is null");
    void* domestic = localVolYieldHandle(domesticCurve, " (domestic)");
    void* foreign = localVolYieldHandle(foreignCurve, " (foreign)");
    // The points wrapper has no helper like the yield curves, so its handle is fetched and tested
    // in place.
    void* points = fxForwardPointsCurve->getHandler();
    if (points == nullptr) throw std::invalid_argument("MFXForwardPointsCurve getHandler() returned null");
    // Same scheme as the other wrapper forms: the temporary does the parsing and lookups, and its
    // pointer is then shared.
    MLocalVol built(referenceDate, spot, expiryDates, optionTypes, strikes, premiums, premiumAdjusted, domestic,
                    foreign, points, quoteKind, modelType, traceLevel, traceFileName, localVolCalendarHandle(calendar),
                    reserved, spotDate, impliedVols, miniStrikeSize, usingImpVols, lowerGuess, upperGuess);
    m_localVol = built.m_localVol;
    m_ownsInstance = true;
}

// ---------------------------------------------------------------- FX surface, handle, shared pointer

MLocalVol::MLocalVol(MFXVolSurface* surface, int modelType, int traceLevel, const char* traceFileName,
                     int miniStrikeSize, bool optionTypeByStrike, const char* deltaStrings, const char* lowerGuess,
                     const char* upperGuess) {
    if (surface == nullptr) throw std::invalid_argument("MFXVolSurface pointer is null");
    // Takes the surface's shared pointer directly instead of going through its handle. The local
    // copy keeps the surface alive while quotes are sampled from it, and an empty one means the
    // wrapper holds no surface.
    const boost::shared_ptr<FXVolSurface> held = surface->keeper();
    if (!held) throw std::invalid_argument("MFXVolSurface getHandler() returned null");
    const std::string trace = need(traceFileName, kLocalVolCls, "traceFileName");
    std::vector<std::string> labels;
    // parseVecString fills its first argument, so labels has to exist beforehand; it is moved into
    // the model below.
    StaticParse::parseVecString(labels, need(deltaStrings, kLocalVolCls, "deltaStrings"));
    // Here the guesses are read last, after the surface, trace name and delta labels, so errors in
    // those come first. This form takes no quote texts, dates or calendar of its own.
    LocalVol::Guesses guesses = guessesOf(lowerGuess, upperGuess, "kez::MLocalVol::vecDouble2Pair");
    m_localVol = keepLocalVol(new LocalVol(*held, modelType, traceLevel, trace, miniStrikeSize, optionTypeByStrike,
                                           std::move(labels), std::move(guesses)));
    m_ownsInstance = true;
}

// Shares an existing model instead of building one. m_ownsInstance keeps its default of false, so
// Dispose() on this wrapper leaves the pointer in place.
MLocalVol::MLocalVol(void* localVol) {
    if (localVol == nullptr) throw std::invalid_argument("MLocalVol: instance pointer is null");
    m_localVol = localVolFromHandle(localVol, "MLocalVol::MLocalVol (localVol)");
}

// An empty pointer is accepted and gives a wrapper without a model: queries that go through held()
// then throw, while GetCalendar() returns null. Ownership stays false here too.
MLocalVol::MLocalVol(const LocalVolSharedPtr& localVol) : m_localVol(localVol.get()) {}

// ---------------------------------------------------------------- queries

const LocalVol& MLocalVol::held(const char* method) const {
    if (!m_localVol)
        throw std::invalid_argument(std::string("MLocalVol.") + method + ": the wrapper holds no local volatility");
    return *m_localVol;
}

double MLocalVol::GetSpot() { return held("GetSpot").GetSpot(); }
double MLocalVol::GetDividend() { return held("GetDividend").GetDividend(); }

double MLocalVol::GetForward(const char* date, bool asGiven) {
    // The model is fetched before the date is parsed, so an empty wrapper is reported as such even
    // when the date text is bad too. The other dated queries follow the same order.
    const LocalVol& lv = held("GetForward");
    return lv.GetForward(dateOf(date, kLocalVolCls, "date"), asGiven);
}

double MLocalVol::GetRiskFreeRate(const char* date, bool asGiven) {
    const LocalVol& lv = held("GetRiskFreeRate");
    return lv.GetRiskFreeRate(dateOf(date, kLocalVolCls, "date"), asGiven);
}

double MLocalVol::GetUnderlyingRate(const char* date, bool asGiven) {
    const LocalVol& lv = held("GetUnderlyingRate");
    return lv.GetUnderlyingRate(dateOf(date, kLocalVolCls, "date"), asGiven);
}

double MLocalVol::GetVolatility(double strike, const char* date) {
    const LocalVol& lv = held("GetVolatility");
    return lv.GetVolatility(strike, dateOf(date, kLocalVolCls, "date"));
}

int MLocalVol::GetModelType() { return held("GetModelType").GetModelType(); }
bool MLocalVol::UsingSingleRiskFreeRate() { return held("UsingSingleRiskFreeRate").UsingSingleRiskFreeRate(); }
bool MLocalVol::UsingSingleUnderlyingRate() { return held("UsingSingleUnderlyingRate").UsingSingleUnderlyingRate(); }
const char* MLocalVol::ExpiryDates() { return text2k(StaticParse::vecDateToJson(held("ExpiryDates").ExpiryDates())); }
const char* MLocalVol::Strikes() { return text2k(StaticParse::vecDoubleToJson(held("Strikes").Strikes())); }
const char* MLocalVol::Parameters() { return text2k(StaticParse::vecDoubleToJson(held("Parameters").Parameters())); }

const char* MLocalVol::ParamRanges(bool lower) {
    // Taken as one pair and split here: first holds the lower bounds and second the upper ones,
    // matching what guessesOf builds.
    const LocalVol::Guesses ranges = held("ParamRanges").ParamRanges();
    return text2k(StaticParse::vecDoubleToJson(lower ? ranges.first : ranges.second));
}

const char* MLocalVol::Volatilities(const char* dates, const char* strikes) {
    // Emptiness is checked before either list is parsed. The parsed lists select the matrix
    // overload of GetVolatility, not the one for a single strike and date, and are moved since
    // nothing reads them afterwards.
    const LocalVol& lv = held("Volatilities");
    std::vector<Date> ds = volargs::dates(dates, kLocalVolCls, "dates");
    std::vector<double> ks = volargs::numbers(strikes, kLocalVolCls, "strikes");
    return text2k(StaticParse::matrixToJson(lv.GetVolatility(std::move(ds), std::move(ks))));
}

const char* MLocalVol::GetTraceFileName() { return text2k(held("GetTraceFileName").GetTraceFileName()); }

MCalendar* MLocalVol::GetCalendar() {
    // An empty wrapper gives null here, where the other getters throw. Otherwise each call
    // allocates a new calendar wrapper that the caller owns.
    if (!m_localVol) return nullptr;
    return new MCalendar(m_localVol->GetCalendar());
}

void* MLocalVol::GetRiskFreeRateCurve() {
    const LocalVol& lv = held("GetRiskFreeRateCurve");
    // A model with a flat rate has no curve to hand out, so this is tested before the curve is
    // asked for. Callers can avoid the exception by asking UsingSingleRiskFreeRate() first.
    if (lv.UsingSingleRiskFreeRate())
        throw std::invalid_argument("MLocalVol.GetRiskFreeRateCurve: the object has a flat risk-free rate, no curve");
    // Hands out a newly allocated copy on each call, so the returned handle does not point into
    // the model and two calls give two separate curves.
    return handOutKeptYieldCurve(new YieldCurve(lv.GetRiskFreeRateCurve()));
}

void* MLocalVol::GetUnderlyingCurve() {
    const LocalVol& lv = held("GetUnderlyingCurve");
    return handOutKeptYieldCurve(new YieldCurve(lv.GetUnderlyingCurve()));
}

void* MLocalVol::GetImpliedDividendCurve() {
    const LocalVol& lv = held("GetImpliedDividendCurve");
    YieldCurve curve = lv.GetImpliedDividendCurve();
    // A curve without pillars means there is nothing to hand out; null is returned so that the
    // caller need not inspect an empty curve.
    if (curve.PillarDiscountFactors().empty()) return nullptr;
    return handOutKeptYieldCurve(new YieldCurve(curve));
}

void* MLocalVol::GetImpliedForwardCurve() {
    const LocalVol& lv = held("GetImpliedForwardCurve");
    ForwardCurve curve = lv.GetImpliedForwardCurve();
    // Same convention as the implied dividend curve, with the forward curve's size as the test:
    // zero points give null.
    if (curve.size() == 0) return nullptr;
    return handOutKeptForwardCurve(new ForwardCurve(curve));
}

MLocalVol* MLocalVol::CreateBumped(double bump, int kind) {
    const LocalVol& lv = held("CreateBumped");
    // Only 1 and 2 pass through; anything else becomes 0, so kind 5 or -1 acts like the default
    // bump.
    const int mode = kind == 1 || kind == 2 ? kind : 0;
    MLocalVol* bumped = new MLocalVol();
    // The new wrapper is held by a raw pointer while the bumped model is built, and that build may
    // throw. Without the catch the wrapper would leak; the exception is passed on unchanged after
    // the delete.
    try {
        bumped->m_localVol = keepLocalVol(new LocalVol(lv.CreateBumped(bump, mode)));
    } catch (...) {
        delete bumped;
        throw;
    }
    return bumped;
}

// Hands over the shared pointer itself, not just the address, which lets the handle be tied to the
// model's lifetime. The result is the kind of handle the MLocalVol(void*) constructor takes.
void* MLocalVol::getHandler() { return handOutLocalVol(m_localVol); }

void MLocalVol::assignFromSharedPtr(const LocalVolSharedPtr& localVol) {
    // An empty pointer is ignored, so the wrapper keeps its present model and ownership flag; this
    // method cannot be used to clear it.
    if (!localVol.get()) return;
    m_localVol = localVol.get();
    // The new model is shared, even if the wrapper had built the one it replaces, so a later
    // Dispose() does nothing.
    m_ownsInstance = false;
}

// Drops this wrapper's reference when it built the model; the object itself survives while another
// shared pointer holds it. Clearing the flag makes a second call a no-op. Afterwards held() throws
// until assignFromSharedPtr() supplies a new model.
void MLocalVol::Dispose() {
    if (m_ownsInstance) {
        m_localVol.reset();
        m_ownsInstance = false;
    }
}

LocalVolSharedPtr CreateLocalVolSharedPtr(MLocalVol* localVol) {
    // The null test must come first because keeper() is called on the wrapper. The result shares
    // ownership, so the model outlives a Dispose() on the wrapper for as long as this pointer is
    // kept.
    return localVol == nullptr ? LocalVolSharedPtr() : LocalVolSharedPtr(localVol->keeper());
}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// Goes to the pointer directly and not through held(), so an empty wrapper passes null to the
// writer.
std::string MLocalVol::toJson() { return python_json::write(m_localVol.get()); }

MLocalVol* MLocalVol::fromJsonTemplate(const std::string& text) {
    // The present model serves as the base the text is read onto, and the outcome goes into a new
    // wrapper that the caller owns. It is built through the shared-pointer constructor, so its
    // ownership flag is false.
    return new MLocalVol(LocalVolSharedPtr(python_json::readOnto<LocalVol>(text, m_localVol.get())));
}

MLocalVol* MLocalVol::fromJsonWithTemplate(const std::string& text, MLocalVol* templateLocalVol) {
    // Must precede the call below, which runs a member function on the template.
    python_json::requireTemplate(templateLocalVol);
    return templateLocalVol->fromJsonTemplate(text);
}

} // namespace kez
