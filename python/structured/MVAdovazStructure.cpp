#include "structured/MVAdovazStructure.hpp"

#include <boost/shared_ptr.hpp>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/structured/VAdovazStructure.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Schedule.hpp"
#include "kez/vol/LocalVol.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/VolHandles.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

constexpr const char* kStructureCtor = "kez::MVAdovazStructure::MVAdovazStructure";

const char* structureText10k(const std::string& text) { return GlobHandler::instance().fillStr10k(text); }

std::string structureDateText(const char* text, const char* name) {
    if (text == nullptr) throw std::invalid_argument(std::string("MVAdovazStructure: ") + name + " is None");
    return text;
}

// None takes the default; any text, the empty one included, is read by the day-count table as every
// reader reads it, and one the table does not hold is refused naming the argument.
DayCounter structureDayCounter(const char* text) {
    if (text == nullptr) return DayCounter(DayCounter::Act365Fixed);
    try {
        return DayCounter(std::string(text));
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("MVAdovazStructure: dayCounter '") + text +
                                    "' is not a day count the library knows (" + e.what() + ")");
    }
}

// The schedule of a wrapper: none for None or a wrapper without one.
const Schedule* structureSchedule(MSchedule* schedule) {
    if (schedule == nullptr) return nullptr;
    return resolveAs<Schedule>(schedule->getHandler());
}

std::map<Date, double> structureFixings(const char* fixingDates, const char* fixingRates) {
    std::vector<Date> dates;
    std::vector<double> rates;
    StaticParse::parseVecDate(dates, fixingDates);
    StaticParse::parseVecDouble(rates, fixingRates);
    if (dates.size() != rates.size()) KEZ_FAIL_IN(kStructureCtor, "Fixing dates/rates not same size");
    std::map<Date, double> fixings;
    for (std::size_t i = 0; i < dates.size(); ++i) fixings[dates[i]] = rates[i];
    return fixings;
}

// Replaces every occurrence of the pattern, searching on after the inserted text.
void replaceEvery(std::string& text, const std::string& pattern, const std::string& replacement) {
    std::size_t at = text.find(pattern);
    while (at != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        at = text.find(pattern, at + replacement.size());
    }
}

std::string threeDecimals(double time) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << time;
    return out.str();
}

void requireFiniteInput(double value, const char* name) {
    if (std::isnan(value))
        throw std::invalid_argument(std::string("MVAdovazStructure: ") + name + " is not a valid number");
}

} // namespace

// ---------------------------------------------------------------- event expansion

std::vector<double> MVAdovazStructure::scheduleTimes(const Schedule& schedule, const Date& startDate,
                                                     const DayCounter& dayCounter) {
    const std::vector<Date>& dates = schedule.Dates();
    std::vector<double> times;
    if (dates.empty()) return times;
    const std::vector<double> fractions = dayCounter.YearFractions(schedule);
    times.reserve(dates.size());
    times.push_back(dayCounter.YearFraction(startDate, dates.front()));
    for (std::size_t k = 1; k < dates.size(); ++k)
        times.push_back(times.back() + (k - 1 < fractions.size() ? fractions[k - 1]
                                                                  : dayCounter.YearFraction(dates[k - 1], dates[k])));
    return times;
}

std::map<Date, std::string> MVAdovazStructure::makeEventMap(const std::vector<Date>& dates,
                                                            const std::vector<std::string>& texts) {
    if (dates.size() != texts.size()) throw std::runtime_error("Sizes of dates and str_events vectors must be equal.");
    std::map<Date, std::string> events;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const auto [it, inserted] = events.emplace(dates[i], texts[i]);
        if (!inserted) it->second += " " + texts[i];
    }
    return events;
}

std::map<Date, std::string> MVAdovazStructure::buildEvents(const std::string& startDate, const char* events,
                                                           const Schedule* schedule1, const Schedule* schedule2,
                                                           const Schedule* schedule3, const DayCounter& dayCounter) {
    const Schedule* schedules[3] = {schedule1, schedule2, schedule3};
    std::map<std::string, std::string> keyed;
    StaticParse::tryParseTextMap(keyed, events);
    std::vector<Date> dates;
    std::vector<std::string> texts;
    for (const auto& [key, statement] : keyed) {
        int which = -1;
        if (key == "schedule1") which = 0;
        if (key == "schedule2") which = 1;
        if (key == "schedule3") which = 2;
        if (which < 0) {
            dates.push_back(Date(key));
            texts.push_back(statement);
            continue;
        }
        const Schedule* schedule = schedules[which];
        if (schedule == nullptr || schedule->Dates().empty()) continue;
        const std::vector<double> times = scheduleTimes(*schedule, Date(startDate), dayCounter);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::string number = threeDecimals(times[i]);
            std::string text = statement;
            replaceEvery(text, " t()", number);
            replaceEvery(text, "*t()", "*" + number);
            dates.push_back(schedule->Dates()[i]);
            texts.push_back(std::move(text));
        }
    }
    std::map<Date, std::string> result = makeEventMap(dates, texts);
    m_eventDates.clear();
    m_eventDates.reserve(result.size());
    for (const auto& entry : result) m_eventDates.push_back(entry.first);
    m_events = result;
    return result;
}

std::map<Date, std::string> MVAdovazStructure::abbreviateEvents(const std::map<Date, std::string>& events) {
    if (events.size() <= 20) return events;
    std::map<Date, std::string> shown;
    auto it = events.begin();
    for (int i = 0; i < 10; ++i, ++it) shown.insert(*it);
    shown.rbegin()->second = ".....";
    auto tail = events.end();
    for (int i = 0; i < 10; ++i) --tail;
    shown.insert(tail, events.end());
    return shown;
}

const char* MVAdovazStructure::buildEvents(const char* startDate, const char* events, MSchedule* schedule1,
                                           MSchedule* schedule2, MSchedule* schedule3, const char* dayCounter) {
    const std::map<Date, std::string> built =
        buildEvents(structureDateText(startDate, "startDate"), events, structureSchedule(schedule1),
                    structureSchedule(schedule2), structureSchedule(schedule3), structureDayCounter(dayCounter));
    return structureText10k(StaticParse::dateTextMapToJson(built));
}

const char* MVAdovazStructure::buildEvents(const char* startDate, const char* events, MSchedule* schedule1,
                                           MSchedule* schedule2, MSchedule* schedule3, MDayCounter* dayCounter) {
    if (dayCounter == nullptr) throw std::invalid_argument("MVAdovazStructure: dayCounter is None");
    const DayCounter* convention = resolveAs<DayCounter>(dayCounter->getHandler());
    if (convention == nullptr) throw std::invalid_argument("MVAdovazStructure: dayCounter holds no convention");
    const std::map<Date, std::string> built =
        buildEvents(structureDateText(startDate, "startDate"), events, structureSchedule(schedule1),
                    structureSchedule(schedule2), structureSchedule(schedule3), *convention);
    return structureText10k(StaticParse::dateTextMapToJson(built));
}

const char* MVAdovazStructure::scheduleTimes(MSchedule* schedule, const char* startDate, const char* dayCounter) {
    const Schedule* held = structureSchedule(schedule);
    const std::vector<double> times =
        held == nullptr ? std::vector<double>()
                        : scheduleTimes(*held, Date(structureDateText(startDate, "startDate")),
                                        structureDayCounter(dayCounter));
    return structureText10k(StaticParse::vecDoubleToJson(times));
}

const char* MVAdovazStructure::makeEventMap(const char* dates, const char* texts) {
    std::vector<Date> eventDates;
    std::vector<std::string> statements;
    StaticParse::parseVecDate(eventDates, dates);
    StaticParse::parseVecString(statements, texts);
    return structureText10k(StaticParse::dateTextMapToJson(makeEventMap(eventDates, statements)));
}

// ---------------------------------------------------------------- construction

namespace {

// The event text of a structure must be a JSON object: a text the lenient reader would take for no
// events at all would only surface at pricing as "not find result!".
void requireEventsObject(const char* events) {
    const std::string text = events == nullptr ? std::string() : std::string(events);
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::invalid_argument("events: not JSON at offset " + std::to_string(e.byte) + " (" + e.what() + ")");
    }
    if (!parsed.is_object())
        throw std::invalid_argument(std::string("events: a JSON object of date or schedule keys to statements is "
                                                "needed, not a JSON ") +
                                    parsed.type_name());
}

} // namespace

MVAdovazStructure::MVAdovazStructure() = default;

MVAdovazStructure::MVAdovazStructure(const char* referenceDate, double spot, const char* startDate,
                                     const char* expiryDate, int modelType, double riskFreeRate,
                                     double underlyingRate, double notional, const char* events, int numSimulations,
                                     double volatility, const char* modelParams, int logLevel,
                                     const char* premiumDate, int buySell, double discountRate,
                                     MSchedule* schedule1, MSchedule* schedule2, MSchedule* schedule3,
                                     const char* dayCounter, int assetType, const char* fixingDates,
                                     const char* fixingRates) {
    requireEventsObject(events);
    const DayCounter counter = structureDayCounter(dayCounter);
    const std::string start = structureDateText(startDate, "startDate");
    std::map<Date, std::string> eventMap = buildEvents(start, events, structureSchedule(schedule1),
                                                       structureSchedule(schedule2), structureSchedule(schedule3),
                                                       counter);
    std::map<Date, double> fixings = structureFixings(fixingDates, fixingRates);
    std::vector<double> params;
    StaticParse::parseVecDouble(params, modelParams);
    const Date premium(premiumDate);
    const Date expiry(structureDateText(expiryDate, "expiryDate"));
    const Date startDay(start);
    const Date reference(structureDateText(referenceDate, "referenceDate"));
    // NaN inputs would otherwise reach the paths and come back as a price.
    requireFiniteInput(spot, "spot");
    requireFiniteInput(volatility, "volatility");
    m_structure = std::make_unique<VAdovazStructure>(reference, spot, startDay, expiry, std::move(eventMap), modelType,
                                                     riskFreeRate, underlyingRate, premium, notional, numSimulations,
                                                     volatility, std::move(params), logLevel, buySell, discountRate,
                                                     counter, assetType, std::move(fixings));
    m_initialized = true;
}

MVAdovazStructure::MVAdovazStructure(const char* referenceDate, double spot, const char* startDate,
                                     const char* expiryDate, MLocalVol* localVol, int logLevel, double notional,
                                     const char* events, const char* premiumDate, int numSimulations, int buySell,
                                     MSchedule* schedule1, MSchedule* schedule2, MSchedule* schedule3,
                                     double discountRate, const char* dayCounter, const char* fixingDates,
                                     const char* fixingRates)
    : MVAdovazStructure(referenceDate, spot, startDate, expiryDate,
                        localVol == nullptr ? nullptr : localVol->getHandler(), logLevel, notional, events,
                        premiumDate, numSimulations, buySell, schedule1, schedule2, schedule3, discountRate,
                        dayCounter, fixingDates, fixingRates) {}

MVAdovazStructure::MVAdovazStructure(const char* referenceDate, double spot, const char* startDate,
                                     const char* expiryDate, void* localVol, int logLevel, double notional,
                                     const char* events, const char* premiumDate, int numSimulations, int buySell,
                                     MSchedule* schedule1, MSchedule* schedule2, MSchedule* schedule3,
                                     double discountRate, const char* dayCounter, const char* fixingDates,
                                     const char* fixingRates) {
    if (localVol == nullptr) throw std::invalid_argument("MVAdovazStructure: localVol is None or holds no model");
    // Confirmed in the registry: a foreign object or a stale handle is refused, never read.
    const boost::shared_ptr<LocalVol> model = localVolFromHandle(localVol, "MVAdovazStructure (localVol)");
    requireEventsObject(events);
    const DayCounter counter = structureDayCounter(dayCounter);
    const std::string start = structureDateText(startDate, "startDate");
    std::map<Date, std::string> eventMap = buildEvents(start, events, structureSchedule(schedule1),
                                                       structureSchedule(schedule2), structureSchedule(schedule3),
                                                       counter);
    std::map<Date, double> fixings = structureFixings(fixingDates, fixingRates);
    const Date premium(premiumDate);
    const Date expiry(structureDateText(expiryDate, "expiryDate"));
    const Date startDay(start);
    const Date reference(structureDateText(referenceDate, "referenceDate"));
    requireFiniteInput(spot, "spot");
    m_structure = std::make_unique<VAdovazStructure>(reference, spot, startDay, expiry, std::move(eventMap),
                                                     LocalVol(*model), premium, logLevel, notional, numSimulations,
                                                     buySell, discountRate, counter, std::move(fixings));
    m_initialized = true;
}

MVAdovazStructure::~MVAdovazStructure() = default;

VAdovazStructure& MVAdovazStructure::held(const char* function) const {
    if (!m_initialized || !m_structure) KEZ_FAIL_IN(function, "not initialized!");
    return *m_structure;
}

// ---------------------------------------------------------------- forwarders

double MVAdovazStructure::Price(bool flag) { return held("kez::MVAdovazStructure::Price").Price(flag); }
double MVAdovazStructure::PV(bool flag) { return held("kez::MVAdovazStructure::PV").PV(flag); }

double MVAdovazStructure::MarketValue(bool flag) {
    VAdovazStructure& s = held("kez::MVAdovazStructure::MarketValue");
    return -s.Price(flag) * std::exp(s.GetDiscountRate() * s.GetTimeToExpiry());
}

double MVAdovazStructure::AnnualizedPrice() {
    return held("kez::MVAdovazStructure::AnnualizedPrice").AnnualizedPrice();
}

#define KEZ_VADOVAZ_FLAG_METHOD(name)                                                                                  \
    double MVAdovazStructure::name(bool flag) { return held("kez::MVAdovazStructure::" #name).name(flag); }
KEZ_VADOVAZ_FLAG_METHOD(Delta)
KEZ_VADOVAZ_FLAG_METHOD(Gamma)
KEZ_VADOVAZ_FLAG_METHOD(Vega)
KEZ_VADOVAZ_FLAG_METHOD(Theta)
KEZ_VADOVAZ_FLAG_METHOD(Rho)
KEZ_VADOVAZ_FLAG_METHOD(Vanna)
KEZ_VADOVAZ_FLAG_METHOD(Volga)
KEZ_VADOVAZ_FLAG_METHOD(ForwardDelta)
KEZ_VADOVAZ_FLAG_METHOD(Charm)
KEZ_VADOVAZ_FLAG_METHOD(Color)
KEZ_VADOVAZ_FLAG_METHOD(Speed)
KEZ_VADOVAZ_FLAG_METHOD(Ultima)
#undef KEZ_VADOVAZ_FLAG_METHOD

const char* MVAdovazStructure::AllGreeks(bool flag) {
    return text2k(StaticParse::mapToJson(held("kez::MVAdovazStructure::AllGreeks").AllGreeks(flag)));
}

const char* MVAdovazStructure::BasicGreeks(bool flag) {
    return text2k(StaticParse::mapToJson(held("kez::MVAdovazStructure::BasicGreeks").BasicGreeks(flag)));
}

double MVAdovazStructure::DistanceToBarrierSigma(double level) {
    return held("kez::MVAdovazStructure::DistanceToBarrierSigma").DistanceToBarrierSigma(level);
}

double MVAdovazStructure::ResultByVariable(const char* variableName) {
    VAdovazStructure& s = held("kez::MVAdovazStructure::ResultByVariable");
    return s.ResultByVariable(variableName == nullptr ? std::string() : std::string(variableName));
}

double MVAdovazStructure::GetForward() { return held("kez::MVAdovazStructure::GetForward").GetSpot(); }
double MVAdovazStructure::GetRate1() { return held("kez::MVAdovazStructure::GetRate1").GetRiskFreeRate(); }
double MVAdovazStructure::GetRate2() { return held("kez::MVAdovazStructure::GetRate2").GetUnderlyingRate(); }
double MVAdovazStructure::GetVolatility() { return held("kez::MVAdovazStructure::GetVolatility").GetVolatility(); }

void MVAdovazStructure::SetTraceDirectory(const char* directory) {
    VAdovazStructure& s = held("kez::MVAdovazStructure::SetTraceDirectory");
    s.SetTraceDirectory(directory == nullptr ? std::string() : std::string(directory));
}

const char* MVAdovazStructure::GetTraceDirectory() {
    return text2k(held("kez::MVAdovazStructure::GetTraceDirectory").GetTraceDirectory());
}

const char* MVAdovazStructure::GetTraceFileName() {
    return text2k(held("kez::MVAdovazStructure::GetTraceFileName").GetTraceFileName());
}

const char* MVAdovazStructure::GetUniqueID() {
    return text2k(held("kez::MVAdovazStructure::GetUniqueID").GetUniqueID());
}

const char* MVAdovazStructure::EventDates() { return structureText10k(StaticParse::vecDateToJson(m_eventDates)); }

const char* MVAdovazStructure::Events() {
    return structureText10k(StaticParse::dateTextMapToJson(abbreviateEvents(m_events)));
}

} // namespace kez
