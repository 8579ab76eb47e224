/*
 * Turns a product definition and a trade's data into dated payoff scripts, hands them to a Monte
 * Carlo structure, and reports prices, Greeks and event texts from it. Both constructors collect
 * their inputs through commonInputs, add the named dates, and end in finishConstruction, which
 * checks the fields and calls setupStructure. There expandPackage resolves schedules, placeholders
 * and definitions into one script per date, and buildStructure passes them to the engine. The
 * result methods read that structure through structure(), which throws while none exists; Price
 * keeps its result until setupStructure runs again. Rate sensitivities work on a copy of m_inputs,
 * so the product itself stays unchanged.
 */
#include "kez/structured/StructuredDerivativeProduct.hpp"

#include "kez/core/Logger.hpp"

#include <spdlog/spdlog.h>
#include "kez/curves/YieldCurve.hpp"
#include "kez/structured/DefinitionDates.hpp"
#include "kez/structured/ScriptTextPreparation.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"
#include "kez/vol/LocalVol.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace kez {

namespace {
namespace structured_product {

// Stands for "no value" and must be tested with std::isnan, since NaN compares unequal even to
// itself.
constexpr double kProductNaN = std::numeric_limits<double>::quiet_NaN();
const char* const kNoStructure = "VAdovazStructure not initialized. Please construct the product first.";

// Changes ASCII letters only, so the result does not depend on the process locale. The numbers,
// texts and dates of a trade are stored under keys passed through this function; a lookup with a
// key in its original case would miss them.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The counterpart of lower, used by Price for the names under which collected variable paths are
// stored.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// For a text of blanks only, the first loop moves first up to last, the second loop then has
// nothing to do, and the result is empty.
std::string trimLine(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isLineBlank(text[first])) ++first;
    while (last > first && isLineBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// One blank separates the two texts so that the last word of one and the first word of the next
// cannot run together. An empty first text adds no blank in front.
std::string appendScript(const std::string& first, const std::string& second) {
    return first.empty() ? second : first + " " + second;
}

// Line ends become blanks, runs of blanks one blank, and the ends lose their blanks and tabs.
std::string normalizeScript(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A Windows line end gives two blanks here, and the next test drops the second: "a;\r\n
        // b" becomes "a; b". Tabs inside the text are kept, and a tab between two blanks keeps
        // both of them, because only the character written last is compared.
        if (c == '\n' || c == '\r') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    std::size_t first = 0, last = out.size();
    while (first < last && (out[first] == ' ' || out[first] == '\t')) ++first;
    while (last > first && (out[last - 1] == ' ' || out[last - 1] == '\t')) --last;
    return out.substr(first, last - first);
}

// Several scripts may fall on one date, for example a monthly observation and the expiry payoff.
// They are joined in the order of the calls, so the order of the definition's payoff entries
// decides which statements stand first on that date.
void placeScript(std::map<Date, std::string>& events, const Date& date, const std::string& text) {
    auto it = events.find(date);
    if (it == events.end())
        events.emplace(date, text);
    else
        it->second = appendScript(it->second, text);
}

// Keys are compared case-sensitively. The pointer refers into the given trade, so it is valid only
// as long as that trade is; the date behind it may still be null, which expandPackage tests
// separately from an unknown key.
const Date* tradeDateOfKey(const std::string& key, const ProductTradeData& trade) {
    if (key == "ReferenceDate") return &trade.referenceDate;
    if (key == "StartDate") return &trade.startDate;
    if (key == "EndDate") return &trade.endDate;
    if (key == "ExpiryDate") return &trade.expiryDate;
    if (key == "PremiumDate") return &trade.premiumDate;
    return nullptr;
}

// Returns the number of periods a year for the frequencies the schedule class knows, a negative
// number of months for steps such as -5 (every 5 months), and 260 for every second day.
// buildScheduleDates relies on these codes to choose between Schedule and steppedSchedule. A text
// "@name" is first replaced by the trade text of that name, looked up in lower case.
std::int32_t frequencyCode(std::string text, const ProductTradeData& trade) {
    if (!text.empty() && text[0] == '@') {
        const auto it = trade.texts.find(lower(text.substr(1)));
        if (it != trade.texts.end()) text = it->second;
    }
    // The misspelt keys "everyseconday" and "everyeigthmonth" are accepted spellings; a definition
    // that uses them depends on these entries.
    static const std::pair<const char*, std::int32_t> table[] = {
        {"annual", 1},           {"1", 1},     {"semiannual", 2},          {"2", 2},     {"everyfourthmonth", 3},
        {"3", 3},                {"quarterly", 4}, {"4", 4},               {"bimonthly", 6}, {"6", 6},
        {"monthly", 12},         {"12", 12},   {"fourweekly", 13},         {"13", 13},   {"biweekly", 26},
        {"26", 26},              {"weekly", 52}, {"52", 52},               {"everyseconday", 260},
        {"everysecondday", 260}, {"260", 260}, {"daily", 365},             {"365", 365}, {"d", 365},
        {"everyeleventhmonth", -11}, {"-11", -11}, {"everyninthmonth", -9}, {"-9", -9},
        {"everyeigthmonth", -8}, {"-8", -8},   {"everyfifthmonth", -5},    {"-5", -5}};
    const std::string key = lower(text);
    for (const auto& [name, code] : table)
        if (key == name) return code;
    getLogger()->warn("Frequency '{}' is not in the supported list, attempting to parse using stringToFrequency", text);
    // The general parser may know frequencies this product does not support, so its answer counts
    // only when the table holds the same code. Anything else ends in the exception below.
    const std::int32_t code = static_cast<std::int32_t>(stringToFrequency(text));
    for (const auto& entry : table)
        if (entry.second == code) return code;
    throw std::runtime_error("Unsupported frequency: " + text +
                             ". Supported frequencies: Annual, Semiannual, EveryFourthMonth, Quarterly, Bimonthly, "
                             "Monthly, Fourweekly, Biweekly, Weekly, EverySecondDay, Daily, EveryEleventhMonth, "
                             "EveryNinthMonth, EveryEigthMonth, EveryFifthMonth");
}

// Schedules at steps the schedule class has no period for (every 5, 8, 9 or 11 months, every
// second day): regular steps from the start (end stub) or back from the end, each date rolled.
std::vector<Date> steppedSchedule(const Date& start, const Date& end, std::int32_t code, const Calendar& calendar,
                                  DateAdjusterRule rule, bool endStub) {
    // Code 260 steps by 2 days; the other codes reaching this point are negative, so -5 gives a
    // step of 5 months. The loops below need a positive step to come to an end.
    const bool days = code == 260;
    const std::int32_t step = days ? 2 : -code;
    const TimeUnit unit = days ? TimeUnit::Days : TimeUnit::Months;
    std::vector<Date> dates;
    // Over 14 months at a step of 5 months, the end stub gives months 0, 5, 10, 14, and the other
    // branch gives 0, 4, 9, 14. The irregular period thus lies at the end or at the front.
    if (endStub) {
        for (std::int32_t k = 0;; ++k) {
            // The date is counted from the start by k steps, not from the date before it, so a day
            // shifted in a short month does not carry over into the later dates. The branch below
            // does the same from the end.
            const Date d = start.Advance(k * step, unit);
            if (d >= end) break;
            dates.push_back(d);
        }
        dates.push_back(end);
    } else {
        for (std::int32_t k = 0;; ++k) {
            const Date d = end.Advance(-k * step, unit);
            if (d <= start) break;
            dates.push_back(d);
        }
        dates.push_back(start);
        // The dates were collected backwards from the end; std::unique below compares neighbours
        // only, and callers expect ascending dates.
        std::reverse(dates.begin(), dates.end());
    }
    for (Date& d : dates) d = calendar.Adjust(d, rule);
    // Rolling can bring two dates together: at a step of two days, a Saturday and the Monday after
    // it both become Monday under a rule that rolls forward. Without this step the script would be
    // placed twice on that day.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

// A schedule that starts at a date the trade declares (the snowball's LockEndDate, the end of its
// lock-up) starts after the trade; one that runs from the trade date itself starts at @StartDate. A
// declared date on or before the trade date would observe at the trade's own fixing, where a
// knock-out at 100 % ends every path with a coupon of 0, or before the trade was made.
void refuseDeclaredStartNotAfterTrade(const ScheduleConfig& schedule, const Date& start, const ProductTradeData& trade,
                                      const PackageConfig& configuration) {
    // Only a start written as "@name" can refer to a declared date; a lone "@" has no name and is
    // left alone. The start passed in must already be resolved and not null, as buildScheduleDates
    // ensures before the call.
    if (schedule.m_start.size() < 2 || schedule.m_start[0] != '@') return;
    const std::string name = schedule.m_start.substr(1);
    const auto& declared = configuration.m_dateFields;
    if (std::find(declared.begin(), declared.end(), name) == declared.end()) return;
    // A built-in trade date listed among the declared ones is that date itself.
    const std::string key = lower(name);
    // The declared name was matched case-sensitively above, but the built-in names are compared in
    // lower case, so "StartDate" and "startdate" are both let through.
    for (const char* builtIn : {"referencedate", "startdate", "enddate", "expirydate", "premiumdate"})
        if (key == builtIn) return;
    // A trade without a start date is measured against its reference date. When both are null
    // there is nothing to compare with and the schedule passes.
    const Date& tradeDate = trade.startDate.IsNull() ? trade.referenceDate : trade.startDate;
    // One after the expiry would leave the schedule nothing to observe.
    if (!trade.expiryDate.IsNull() && trade.expiryDate < start)
        throw TradeFieldError("the schedule '" + schedule.m_name + "' of '" + configuration.m_name + "' starts at " +
                              name + " " + start.ToISOString() + ", after the expiry date " +
                              trade.expiryDate.ToISOString() + ": " + name + " must come on or before the expiry");
    if (tradeDate.IsNull() || tradeDate < start) return;
    throw TradeFieldError("the schedule '" + schedule.m_name + "' of '" + configuration.m_name + "' starts at " + name +
                          " " + start.ToISOString() + ", on or before the trade date " + tradeDate.ToISOString() +
                          ": " + name + " must come after the trade date");
}

} // namespace structured_product
} // namespace

// ---------------------------------------------------------------- schedules and expansion

std::vector<Date> buildScheduleDates(const ScheduleConfig& schedule, const ProductTradeData& trade,
                                     const PackageConfig& configuration) {
    using namespace structured_product;
    // A trade text under "<schedule name>/dates" replaces the whole rule: start, end, frequency
    // and calendar of the schedule are then not read. For a schedule named "KO" the key is
    // "ko/dates". The text must begin with "[" to count as a list; a text of another form leads on
    // to the rule without a message, while a list that yields no date is logged first.
    if (!schedule.m_name.empty()) {
        const auto it = trade.texts.find(lower(schedule.m_name) + "/dates");
        if (it != trade.texts.end()) {
            const std::string text = trimLine(it->second);
            if (!text.empty() && text[0] == '[') {
                const std::vector<Date> listed = parseListText(text);
                if (!listed.empty()) {
                    getLogger()->debug("Schedule '{}': using explicit /dates override ({} dates)", schedule.m_name,
                                       listed.size());
                    return Schedule(listed).Dates();
                }
                getLogger()->warn("Schedule '{}': explicit /dates key present but no valid dates parsed, falling "
                                  "back to rule schedule",
                                  schedule.m_name);
            }
        }
    }
    TradeDateReferences references{trade.referenceDate, trade.startDate, trade.endDate, trade.expiryDate,
                                   trade.premiumDate, &trade.dates, &trade.texts};
    const Date start = resolveScheduleDate(schedule.m_start, references, configuration);
    const Date end = resolveScheduleDate(schedule.m_end, references, configuration);
    // An unresolved end gives an empty schedule rather than an error, and expandPackage then skips
    // the payoff entry. During construction refuseUnsuppliedFields has already refused "@" names
    // that do not resolve.
    if (start.IsNull() || end.IsNull()) return {};
    // A start after the end is refused where the dates are built; a declared start on or before the
    // trade date, or after the expiry, here, naming the declared date.
    refuseDeclaredStartNotAfterTrade(schedule, start, trade, configuration);
    const std::int32_t code = frequencyCode(schedule.m_frequency, trade);
    Calendar calendar(trade.calendar);
    // The trade's calendar has priority. Only one without a centre takes the schedule's calendar
    // text, which may itself be "@name"; that name must be among the definition's calendar fields,
    // compared case-sensitively, before the trade text for it is read.
    if (calendar.hasNoCentre()) {
        std::string text = schedule.m_calendar;
        if (!text.empty() && text[0] == '@') {
            const std::string rest = text.substr(1);
            for (const auto& field : configuration.m_calendarFields) {
                if (field != rest) continue;
                const auto it = trade.texts.find(lower(rest));
                if (it != trade.texts.end()) {
                    text = it->second;
                    break;
                }
            }
        }
        if (!text.empty()) calendar = calendarWithCentre(calendar, text);
    }
    const DateAdjusterRule rule = Calendar::stringToDateAdjusterRule(schedule.m_dateAdjuster);
    // Code 260 and the negative codes must be taken out here, because the cast below is meant for
    // the frequencies the schedule class can step by.
    if (code == 260 || code < 0)
        return steppedSchedule(start, end, code, calendar, rule, schedule.m_endStub);
    const Schedule built(start, end, static_cast<Frequency>(code), calendar, rule, schedule.m_endToEnd,
                         schedule.m_longStub, schedule.m_endStub, false, true, true, Date(), false);
    return built.Dates();
}

namespace {

// A placeholder that no trade field filled would otherwise be read by the parser as a variable
// holding 0, and the product would price as if the field were 0.
void refuseLeftoverPlaceholders(const std::map<Date, std::string>& scripts) {
    // Must run after all substitutions, date rewriting included, since an "@" is legitimate until
    // then. The name reported runs from the "@" over the identifier characters behind it, so
    // "@Coupon*2" is reported as "@Coupon".
    for (const auto& [date, text] : scripts) {
        const std::size_t at = text.find('@');
        if (at == std::string::npos) continue;
        std::size_t end = at + 1;
        while (end < text.size() && isIdentifierCharacter(text[end])) ++end;
        throw std::runtime_error("Placeholder '" + text.substr(at, end - at) + "' in the script of " +
                                 date.ToISOString() + " has no trade field to fill it");
    }
}

} // namespace

// Works in a fixed order: payoff scripts are placed on their dates with "@" fields filled, the
// trade's values are put in front as definitions, date expressions become numbers, and the horizon
// scripts are added last. It reads no member of the product, so the same configuration and trade
// data give the same scripts, and it can serve shifted copies of a trade as well.
std::map<Date, std::string> StructuredDerivativeProduct::expandPackage(const PackageConfig& configuration,
                                                                       const ProductTradeData& trade) {
    using namespace structured_product;
    std::map<Date, std::string> placed;
    for (const auto& [key, script] : configuration.m_payoff) {
        std::vector<Date> dates;
        const Date* tradeDate = tradeDateOfKey(key, trade);
        // A key naming a trade date puts the script on that single date. If that date is null, or
        // the key is some other name, a schedule of the same name is looked for; an entry with
        // neither is skipped without an error.
        if (tradeDate != nullptr && !tradeDate->IsNull()) {
            dates.push_back(*tradeDate);
        } else {
            const auto schedule = std::find_if(configuration.m_schedules.begin(), configuration.m_schedules.end(),
                                               [&](const ScheduleConfig& s) { return s.m_name == key; });
            if (schedule == configuration.m_schedules.end()) continue;
            dates = buildScheduleDates(*schedule, trade, configuration);
        }
        if (dates.empty()) continue;
        // The placeholders depend on the trade and not on the date, so they are filled once for
        // the whole schedule. Date expressions wait until the script has its date, because
        // currentDate() and t() differ from one event to the next.
        const std::string text = substituteFieldPlaceholders(script, trade);
        for (const Date& date : dates) placeScript(placed, date, text);
    }

    // Collects the values that scripts read by plain name, without "@", and writes them as
    // definitions. A field "Coupon" with the value 0.05 becomes "Coupon=0.050000". The field keeps
    // the spelling of the definition, while the value is found under its lower-case key.
    if (!trade.referenceDate.IsNull()) {
        std::vector<std::pair<std::string, std::string>> pairs;
        const auto has = [&](const std::string& name) {
            return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == name; });
        };
        const auto addFields = [&](const std::vector<std::string>& fields) {
            for (const auto& field : fields) {
                const auto it = trade.numbers.find(lower(field));
                if (it != trade.numbers.end()) pairs.emplace_back(field, scriptNumberText(it->second));
            }
        };
        const auto tableThenFields = [&](const std::vector<std::pair<std::string, double>>& table,
                                         const std::vector<std::string>& fields) {
            for (const auto& [name, value] : table) pairs.emplace_back(name, scriptNumberText(value));
            for (const auto& field : fields) {
                const auto it = trade.numbers.find(lower(field));
                // A field whose name the level table has already supplied is not written a second
                // time from the numbers.
                const bool inTable = std::any_of(table.begin(), table.end(), [&](const auto& e) { return e.first == field; });
                if (it != trade.numbers.end() && !inTable) pairs.emplace_back(field, scriptNumberText(it->second));
            }
        };
        tableThenFields(trade.strikes.table("LowerStrike", "Strike", "UpperStrike", false),
                        configuration.m_strikeFields);
        tableThenFields(trade.barriers.table("LowerBarrier", "Barrier", "UpperBarrier", false),
                        configuration.m_barrierFields);
        tableThenFields(trade.yields.table("LowYield", "Yield", "HighYield", true), configuration.m_yieldFields);
        addFields(configuration.m_percentageFields);
        // Both spellings are tested, because the definition may have declared the rate as a
        // percentage field under either; it has then been written above.
        if (!std::isnan(trade.participationRate) && !has("ParticipateRate") && !has("ParticipationRate"))
            pairs.emplace_back("ParticipateRate", scriptNumberText(trade.participationRate));
        addFields(configuration.m_amountFields);
        if (trade.notional > 0.0 && !has("Notional")) pairs.emplace_back("Notional", scriptNumberText(trade.notional));
        addFields(configuration.m_argumentFields);
        // The trade's remaining numbers and texts are defined only if a placed script mentions
        // them, which keeps unrelated trade fields out of the scripts. Their keys are in lower
        // case, so the searched text is lowered too. Texts pass through checkedScriptText, which
        // throws for anything but one number or one name.
        std::string mention;
        for (const auto& [date, text] : placed) mention += text + " ";
        mention = lower(mention);
        for (const auto& [name, value] : trade.numbers)
            if (!has(name) && !hasNonIdentifierChar(name) && isMentionedInScripts(mention, name))
                pairs.emplace_back(name, scriptNumberText(value));
        for (const auto& [name, value] : trade.texts)
            if (name != "calendar" && !has(name) && !hasNonIdentifierChar(name) && isMentionedInScripts(mention, name))
                pairs.emplace_back(name, checkedScriptText(name, value));
        if (!pairs.empty()) {
            std::string prefix;
            for (const auto& [name, value] : pairs) prefix += (prefix.empty() ? "" : " ") + name + "=" + value;
            // The earlier of reference date and start date is chosen, so that the definitions are
            // in place before the events that follow. If a script already stands on that date, the
            // definitions go in front of it; behind it, its statements would come before the
            // values they use.
            const Date target = (trade.startDate.IsNull() || trade.referenceDate < trade.startDate)
                                    ? trade.referenceDate
                                    : trade.startDate;
            auto it = placed.find(target);
            if (it == placed.end())
                placed.emplace(target, prefix);
            else
                it->second = prefix + " " + it->second;
        }
    }

    // Each text is prepared with its own date, which fixes what currentDate(), t() and the counts
    // turn into. The definitions added above are part of the text by now, so a name given a whole
    // number there can serve as an argument of monthsBetween or daysBetween.
    std::map<Date, std::string> result;
    for (const auto& [date, text] : placed)
        result.emplace(date, preprocessDateExpressions(normalizeScript(text), date, trade));

    // Horizon scripts: the observation script once per horizon, on the horizon's business day.
    const auto horizons = [](const HorizonConfig& config, bool defaultTenDays) {
        std::vector<Period> periods;
        // A disabled configuration yields no horizons whatever it lists. An enabled one without a
        // list falls back to "10D" for the VaR horizons only; the PFE horizons have no default and
        // stay empty.
        if (!config.m_enabled) return periods;
        for (const auto& text : config.m_defaultHorizons) periods.emplace_back(text);
        if (periods.empty() && defaultTenDays) periods.emplace_back("10D");
        return periods;
    };
    const std::vector<Period> varHorizons = horizons(configuration.m_varConfig, true);
    const std::vector<Period> pfeHorizons = horizons(configuration.m_pfeConfig, false);
    // Returning here avoids building the trade calendar, which only horizon dates need. The
    // placeholder check has to be made on this path too.
    if (varHorizons.empty() && pfeHorizons.empty()) {
        refuseLeftoverPlaceholders(result);
        return result;
    }
    const Calendar calendar = tradeCalendar(trade);
    const auto addHorizonScripts = [&](const std::vector<Period>& periods, const char* key, const char* variable) {
        if (periods.empty()) return;
        const auto entry = std::find_if(configuration.m_payoff.begin(), configuration.m_payoff.end(),
                                        [&](const PayoffEntry& e) { return e.first == key; });
        if (entry == configuration.m_payoff.end() || entry->second.empty()) return;
        for (const Period& period : periods) {
            // Horizons are counted from the reference date. The variable's name gets the period's
            // text as a suffix, such as VAR_VALUE_10D, so that the results of several horizons do
            // not overwrite one another.
            const Date date = horizonDate(trade.referenceDate, period, calendar);
            std::string text = replacedCopy(entry->second, variable, std::string(variable) + "_" + period.text());
            text = preprocessDateExpressions(normalizeScript(text), date, trade);
            // The horizon text is prepared with its own date before it joins the result, whose
            // texts are already prepared. If an event stands on the same date, the observation is
            // appended behind it and so follows that event's statements.
            placeScript(result, date, text);
        }
    };
    addHorizonScripts(varHorizons, "VarObservationDate", "VAR_VALUE");
    addHorizonScripts(pfeHorizons, "PfeObservationDate", "PFE_VALUE");
    // Repeated for this path because the horizon scripts come straight from the payoff entries and
    // may hold an "@" name of their own.
    refuseLeftoverPlaceholders(result);
    return result;
}

// ---------------------------------------------------------------- construction

ProductTradeData StructuredDerivativeProduct::commonInputs(
    const StructuredDerivativeProductDef& definition, const Date& referenceDate, const Date& startDate,
    const Date& expiryDate, const Date& endDate, double notional, double initialPrice, const Calendar& calendar,
    const boost::shared_ptr<YieldCurve>& yieldCurve, std::int32_t direction, std::int32_t numSimulations,
    const std::map<std::string, double>& variables, const std::map<std::string, Date>& dates,
    std::map<std::string, std::string> tradeFields, std::int32_t logLevel, const DayCounter& dayCounter,
    std::int32_t assetType) {
    using namespace structured_product;
    // The package is stored under its own name, while the trade data carries the definition's
    // name. setupStructure and buildScriptedStructure look the package up by the latter, so the
    // two names must agree for the scripts to be found.
    const PackageConfig& package = definition.getConfig();
    m_packages[package.m_name] = package;
    m_varConfig = package.m_varConfig;
    m_pfeConfig = package.m_pfeConfig;
    m_configPath = definition.getConfigPath();

    ProductTradeData in;
    in.name = definition.getName();
    in.referenceDate = referenceDate;
    in.startDate = startDate;
    in.expiryDate = expiryDate;
    in.endDate = endDate;
    in.assetType = assetType;
    in.initialPrice = initialPrice;
    in.notional = notional;
    in.direction = direction;
    in.numSimulations = numSimulations;
    in.logLevel = logLevel;
    in.dayCounter = dayCounter;
    in.calendar = calendar;
    in.yieldCurve = yieldCurve;
    (void)tradeFields;
    (void)variables;
    (void)dates;
    // Still without named dates, numbers, texts, levels and model data: the constructors add the
    // dates and the model data, and finishConstruction adds the rest.
    return in;
}

namespace {
namespace structured_product {

// Whether a payoff script reads `field` as a variable: the name as a whole word (any letter case),
// not an "@" placeholder, which a text fills.
bool scriptsComputeWith(const PackageConfig& package, const std::string& field) {
    const std::string key = lower(field);
    // The cast to unsigned char is needed because std::isalnum has undefined behaviour for
    // negative values, which a plain char may hold for bytes outside ASCII.
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (const PayoffEntry& entry : package.m_payoff) {
        const std::string text = lower(entry.second);
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            // For the field "Strike", the text "S-Strike" counts as a use, "@Strike" is a
            // placeholder and does not, and "LowerStrike" fails because a letter stands before the
            // match. The search then goes on one character further, so a later real use is still
            // found.
            const bool starts = at == 0 || (!word(text[at - 1]) && text[at - 1] != '@');
            const std::size_t end = at + key.size();
            if (starts && (end == text.size() || !word(text[end]))) return true;
        }
    }
    return false;
}

// A declared field that no variable fills would be read by the script as a variable holding 0: a
// call without its strike prices as a forward, a snowball without its coupon as a pure loss. A
// field given only as a text fills its "@" placeholders; one the scripts compute with still reads 0.
void refuseUnsuppliedFields(const PackageConfig& package, const ProductTradeData& in) {
    // This pass comes before the search for missing fields, which accepts a text as a value. It
    // throws at the first field given only as a text that a script computes with; fields used only
    // as "@" placeholders pass.
    for (const auto* list :
         {&package.m_strikeFields, &package.m_barrierFields, &package.m_koBarrierFields, &package.m_yieldFields,
          &package.m_amountFields, &package.m_percentageFields, &package.m_argumentFields})
        for (const auto& field : *list) {
            const std::string key = lower(field);
            if (in.numbers.count(key) == 0 && in.texts.count(key) != 0 && scriptsComputeWith(package, field))
                throw TradeFieldError("textVariables: field \"" + field + "\" is a number the scripts of '" +
                                      package.m_name + "' compute with: give it in variables, not as a text");
        }
    // Missing fields are gathered over all lists, so a single error names them together, for
    // example "Strike (strikes), Coupon (yields)". A trade can then be completed in one go.
    std::string missing;
    const auto check = [&](const std::vector<std::string>& fields, const char* kind) {
        for (const auto& field : fields) {
            const std::string key = lower(field);
            if (in.numbers.count(key) != 0 || in.texts.count(key) != 0) continue;
            // The rate may have been given under either spelling, and finishConstruction stores it
            // in one member. A definition that declares the other spelling is therefore satisfied
            // by that member.
            if ((key == "participationrate" || key == "participaterate") && !std::isnan(in.participationRate)) continue;
            missing += (missing.empty() ? "" : ", ") + field + " (" + kind + ")";
        }
    };
    check(package.m_strikeFields, "strikes");
    check(package.m_barrierFields, "barriers");
    check(package.m_koBarrierFields, "ko_barriers");
    check(package.m_yieldFields, "yields");
    check(package.m_amountFields, "amounts");
    check(package.m_percentageFields, "percentages");
    check(package.m_argumentFields, "arguments");
    if (!missing.empty())
        throw MissingTradeFieldError("the definition of '" + package.m_name +
                                     "' declares fields that the trade's variables do not give: " + missing);
    // A rule schedule whose start or end names a trade date that is not given would have no dates,
    // and its observations would silently never happen.
    TradeDateReferences references{in.referenceDate, in.startDate, in.endDate, in.expiryDate,
                                   in.premiumDate,   &in.dates,    &in.texts};
    // Schedules with an explicit "/dates" text are passed over, since their dates need not come
    // from the rule. For the others, only ends written as "@name" are checked here; an empty end
    // or another form of date text is not.
    for (const ScheduleConfig& schedule : package.m_schedules) {
        if (!schedule.m_name.empty() && in.texts.count(lower(schedule.m_name) + "/dates") != 0) continue;
        for (const std::string* end : {&schedule.m_start, &schedule.m_end}) {
            if (end->empty() || (*end)[0] != '@') continue;
            if (resolveScheduleDate(*end, references, package).IsNull())
                throw MissingTradeFieldError("the schedule '" + schedule.m_name + "' of '" + package.m_name +
                                             "' runs from " + schedule.m_start + " to " + schedule.m_end +
                                             ", and the trade's dates do not give " + end->substr(1));
        }
    }
}

} // namespace structured_product
} // namespace

// Completes the trade data in an order that later steps rely on: texts, premium date, levels and
// numbers must be in place before refuseUnsuppliedFields looks at them, and setupStructure comes
// last because it expands the scripts from all of this. The caller must have filled in.dates under
// lower-case keys.
void StructuredDerivativeProduct::finishConstruction(ProductTradeData in,
                                                     const std::map<std::string, double>& variables,
                                                     const std::map<std::string, std::string>& tradeFields) {
    using namespace structured_product;
    // commonInputs has just stored the definition's package, so the first entry is the one this
    // product is built from.
    const PackageConfig& package = m_packages.begin()->second;
    // The default is written before the trade fields are copied, so a "calendar" field of the
    // trade replaces it.
    if (m_calendar.hasNoCentre()) in.texts["calendar"] = "CNYCalendar";
    for (const auto& [key, value] : tradeFields) in.texts[lower(key)] = value;
    // in.dates was filled by the caller from the named dates.
    {
        auto it = in.dates.find("premiumdate");
        in.premiumDate = it == in.dates.end() ? Date() : it->second;
    }
    // Returns the given values in the order of the definition's field list, not in that of the
    // variables. An exact spelling is preferred over one that differs only in letter case. A field
    // without a value leaves no gap: of three fields with the second missing, two values are
    // returned.
    const auto levels = [&](const std::vector<std::string>& fields) {
        std::vector<double> values;
        for (const auto& field : fields) {
            auto exact = variables.find(field);
            if (exact != variables.end()) {
                values.push_back(exact->second);
                continue;
            }
            for (const auto& [name, value] : variables)
                if (lower(name) == lower(field)) {
                    values.push_back(value);
                    break;
                }
        }
        return values;
    };
    in.barriers = BoundSet::fromValues(levels(package.m_barrierFields));
    in.strikes = BoundSet::fromValues(levels(package.m_strikeFields));
    in.yields = BoundSet::fromValues(levels(package.m_yieldFields), kProductNaN);
    {
        // The exact spellings are tried first, "ParticipationRate" before "ParticipateRate", then
        // either one in any letter case. Without a match the member keeps its initial value.
        auto it = variables.find("ParticipationRate");
        if (it == variables.end()) it = variables.find("ParticipateRate");
        if (it == variables.end())
            it = std::find_if(variables.begin(), variables.end(), [](const auto& v) {
                const std::string l = lower(v.first);
                return l == "participationrate" || l == "participaterate";
            });
        if (it != variables.end()) in.participationRate = it->second;
    }
    for (const auto& [name, value] : variables) {
        // A number that is not finite would be written into the script as "nan" or "inf", which is
        // a word there and not a value, so it is refused before any script is made.
        if (!std::isfinite(value))
            throw std::runtime_error("Invalid value for variable '" + name + "': value must be a valid number");
        in.numbers[lower(name)] = value;
    }
    // A notional of 0 is treated as not given and gets no entry. NaN compares unequal to 0, so it
    // reaches the check below and is refused.
    if (in.notional != 0.0) {
        if (!std::isfinite(in.notional))
            throw std::runtime_error("Invalid notional value: value must be a valid number");
        in.numbers["notional"] = in.notional;
    }
    // This also stops an infinite price in the local volatility constructor, whose own test asks
    // only for a value above 0.
    if (!std::isfinite(in.initialPrice))
        throw std::runtime_error("Invalid initialPrice value: value must be a valid number");
    in.numbers["initialprice"] = in.initialPrice;
    // Has to come before setupStructure, so that an incomplete trade is reported by field name
    // before any script is expanded.
    refuseUnsuppliedFields(package, in);

    // Past fixings: both lists present and non-empty.
    const std::string* datesText = nullptr;
    const std::string* ratesText = nullptr;
    for (const auto& [key, value] : tradeFields) {
        const std::string l = lower(key);
        if (l == "fixingdates") datesText = &value;
        if (l == "fixingrates") ratesText = &value;
    }
    if (datesText != nullptr && ratesText != nullptr && !datesText->empty() && !ratesText->empty()) {
        const std::vector<Date> fixingDates = ParseFixingDates(*datesText);
        std::vector<double> rates;
        const std::string r = trimLine(*ratesText);
        if (r.size() >= 2 && r.front() == '[' && r.back() == ']') {
            const std::string inside = r.substr(1, r.size() - 2);
            std::size_t from = 0;
            // Without a further comma the piece runs to the end of the text and from becomes size
            // + 1, which ends the loop; "<=" lets a last piece of no length be visited and
            // dropped. std::stod throws for a piece that does not begin with a number.
            while (from <= inside.size()) {
                std::size_t comma = inside.find(',', from);
                if (comma == std::string::npos) comma = inside.size();
                const std::string piece = trimLine(inside.substr(from, comma - from));
                if (!piece.empty()) rates.push_back(std::stod(piece));
                from = comma + 1;
            }
        }
        if (fixingDates.empty() || rates.empty()) {
            getLogger()->warn("StructuredDerivativeProduct: FixingDates/FixingRates parse yielded empty result; "
                              "fixingDates={} fixingRates={}",
                              *datesText, *ratesText);
        } else {
            for (std::size_t i = 0; i < std::min(fixingDates.size(), rates.size()); ++i)
                in.fixings[fixingDates[i]] = rates[i];
        }
    }
    setupStructure(in);
}

StructuredDerivativeProduct::StructuredDerivativeProduct(
    const StructuredDerivativeProductDef& definition, const Date& referenceDate, const Date& startDate,
    const Date& expiryDate, const Date& endDate, double notional, const LocalVol& localVol, double initialPrice,
    const Calendar& calendar, const boost::shared_ptr<YieldCurve>& yieldCurve, std::int32_t direction,
    std::int32_t numSimulations, const std::map<std::string, double>& variables,
    const std::map<std::string, Date>& dates, const std::map<std::string, std::string>& tradeFields,
    std::int32_t logLevel, const DayCounter& dayCounter, std::int32_t assetType)
    : m_calendar(calendar), m_useLocalVol(true) {
    using namespace structured_product;
    // NaN means that no price was given, and the spot of the volatility surface is used. It must
    // be tested first, because NaN also fails the comparison with 0 below and would be refused as
    // not positive.
    if (std::isnan(initialPrice)) {
        initialPrice = localVol.GetSpot();
        if (!(initialPrice > 0.0))
            throw std::runtime_error("StructuredDerivativeProduct: Cannot get valid spot price from LocalVol. Please "
                                     "provide initialPrice explicitly or ensure LocalVol has a valid spot.");
    } else if (!(initialPrice > 0.0)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", initialPrice);
        throw std::runtime_error(std::string("StructuredDerivativeProduct: initialPrice must be positive. Got: ") +
                                 buffer);
    }
    ProductTradeData in = commonInputs(definition, referenceDate, startDate, expiryDate, endDate, notional,
                                       initialPrice, calendar, yieldCurve, direction, numSimulations, variables,
                                       dates, tradeFields, logLevel, dayCounter, assetType);
    // The product keeps a copy of its own, so it does not depend on how long the caller's object
    // lives.
    in.localVol = boost::make_shared<LocalVol>(localVol);
    in.modelType = 4;
    // One continuously compounded rate to the expiry stands for the whole curve. Without a curve,
    // the rate is taken from the volatility surface.
    in.rate = yieldCurve ? yieldCurve->ZeroRate(expiryDate, DayCounter(DayCounter::NONE), true, Continuous)
                         : localVol.GetRiskFreeRate(expiryDate, false);
    // Must precede finishConstruction, which reads the premium date from this map under the key
    // "premiumdate".
    for (const auto& [key, value] : dates) in.dates[lower(key)] = value;
    finishConstruction(std::move(in), variables, tradeFields);
}

StructuredDerivativeProduct::StructuredDerivativeProduct(
    const StructuredDerivativeProductDef& definition, const Date& referenceDate, const Date& startDate,
    const Date& expiryDate, const Date& endDate, double initialPrice, double notional, double volatility,
    std::int32_t modelType, double underlyingRate, const Calendar& calendar,
    const boost::shared_ptr<YieldCurve>& yieldCurve, double riskFreeRate, const DayCounter& dayCounter,
    std::int32_t assetType, std::int32_t direction, std::int32_t numSimulations,
    const std::map<std::string, double>& variables, const std::map<std::string, Date>& dates,
    const std::map<std::string, std::string>& tradeFields, std::int32_t logLevel)
    : m_calendar(calendar), m_useLocalVol(false) {
    using namespace structured_product;
    ProductTradeData in = commonInputs(definition, referenceDate, startDate, expiryDate, endDate, notional,
                                       initialPrice, calendar, yieldCurve, direction, numSimulations, variables,
                                       dates, tradeFields, logLevel, dayCounter, assetType);
    in.volatility = volatility;
    in.modelType = modelType;
    in.underlyingRate = underlyingRate;
    in.rate = yieldCurve ? yieldCurve->ZeroRate(expiryDate, DayCounter(DayCounter::NONE), true, Continuous)
                         : riskFreeRate;
    // Entered as a text so that a script can read the rate by name: 0.02 becomes "0.020000".
    // expandPackage writes it only if a script mentions it, and a trade field of the same name
    // replaces it in finishConstruction.
    in.texts["underlyingrate"] = scriptNumberText(underlyingRate);
    for (const auto& [key, value] : dates) in.dates[lower(key)] = value;
    finishConstruction(std::move(in), variables, tradeFields);
}

std::vector<std::string> StructuredDerivativeProduct::packageNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_packages) names.push_back(entry.first);
    return names;
}

// A single strike is held as the middle level. With only outer levels, the lower one is preferred
// over the upper one, and a product without strikes gives NaN.
double StructuredDerivativeProduct::getStrike() const {
    const BoundSet& s = m_inputs.strikes;
    if (s.hasMiddle) return s.middle;
    if (s.hasLower) return s.lower;
    if (s.hasUpper) return s.upper;
    return structured_product::kProductNaN;
}

// Makes the given trade the current one. The events kept in m_events serve the listing methods,
// while the structure gets its own expansion in buildScriptedStructure. The inputs are stored and
// the price is marked as outdated only at the end, so an exception during the build leaves the
// former m_inputs in place.
boost::shared_ptr<VAdovazStructure> StructuredDerivativeProduct::setupStructure(const ProductTradeData& trade) {
    const auto package = m_packages.find(trade.name);
    if (package != m_packages.end()) {
        m_varConfig = package->second.m_varConfig;
        m_pfeConfig = package->second.m_pfeConfig;
        m_events = expandPackage(package->second, trade);
    } else {
        m_events.clear();
    }
    m_structure = buildStructure(trade);
    // The pricing configuration is not part of what buildStructure does, so whoever builds a
    // structure from a package has to set it, as PriceAtParallelDiscountCurve also does.
    if (m_structure && package != m_packages.end()) m_structure->SetPricingConfig(package->second.m_pricingConfig);
    const double up = trade.variableValue("UpperBarPercentage");
    const double low = trade.variableValue("LowerBarPercentage");
    const double initial = trade.variableValue("InitialPrice");
    // The barrier level is set only if both percentages and a positive initial price are known.
    // The level nearer to the spot is taken, and the upper one on a tie: with initial price 100,
    // percentages 1.1 and 0.9 and spot 104, the distances are 6 and 14, so the level is 110.
    if (!std::isnan(up) && !std::isnan(low) && !std::isnan(initial) && initial > 0.0) {
        const double spot = m_structure ? m_structure->GetSpot() : initial;
        const double U = up * initial, L = low * initial;
        const double level = std::fabs(spot - L) >= std::fabs(spot - U) ? U : L;
        if (m_structure) m_structure->SetBarrierLevel(level);
    }
    m_inputs = trade;
    m_priced = false;
    m_pathsCollected = false;
    m_variablePaths.clear();
    return m_structure;
}

boost::shared_ptr<VAdovazStructure> StructuredDerivativeProduct::buildStructure(const ProductTradeData& input) const {
    boost::shared_ptr<VAdovazStructure> built = buildScriptedStructure(input);
    // The product's Greeks are changes of its value PV(amount) = -Price(amount), the holder's: the
    // script's payments are what the holder of a bought position receives, and the direction
    // enters once, in the engine. The maps and the single Greeks agree in sign with that value.
    if (built) built->SetGreeksFollowValue(true);
    return built;
}

// Expands the scripts anew from the given trade instead of using m_events, because that trade may
// be a shifted copy with other dates or values. An unknown package name throws and lists the known
// ones. The method is const, so building such a copy leaves the product as it is.
boost::shared_ptr<VAdovazStructure>
StructuredDerivativeProduct::buildScriptedStructure(const ProductTradeData& input) const {
    const ProductTradeData trade = input;
    const auto package = m_packages.find(trade.name);
    if (package == m_packages.end()) {
        std::string names;
        for (const auto& entry : m_packages) names += (names.empty() ? "" : ", ") + entry.first;
        const std::string message = "Product structure not found: " + trade.name +
                                    ". Available packages: " + (names.empty() ? "(none)" : names);
        getLogger()->error(message);
        throw std::runtime_error(message);
    }
    getLogger()->debug("Building structure for package '{}'", trade.name);
    std::map<Date, std::string> events = expandPackage(package->second, trade);
    if (!events.empty())
        getLogger()->debug("Generated {} events for package '{}'", events.size(), trade.name);
    else
        getLogger()->warn("No events generated for package: {}", trade.name);
    const double spot = trade.valuationSpot();
    // Shocked parameters rule out this constructor: it takes the volatility object itself, and the
    // shocks would have no effect. They go through the parameter list of the other constructor.
    if (m_useLocalVol && trade.shockedParams.empty() && trade.localVol) {
        getLogger()->debug("Using LocalVol constructor for package '{}'", trade.name);
        return boost::make_shared<VAdovazStructure>(trade.referenceDate, spot, trade.startDate, trade.expiryDate,
                                                    std::move(events), *trade.localVol, trade.premiumDate,
                                                    trade.logLevel, trade.notional, trade.numSimulations,
                                                    trade.direction, trade.rate, trade.dayCounter, trade.fixings);
    }
    std::int32_t modelType = trade.modelType;
    getLogger()->debug("Using flat volatility constructor for package '{}' with model type {}", trade.name, modelType);
    std::vector<double> params;
    if (!trade.shockedParams.empty()) {
        params = trade.shockedParams;
        getLogger()->debug("Using shocked parameters for package '{}', parameter count: {}", trade.name, params.size());
        // The local volatility constructor sets the model type to 4 whatever kind of object it was
        // given. If that object is of type 3, the shocked list holds parameters of that model, so
        // the type must follow.
        if (modelType == 4 && trade.localVol && trade.localVol->GetModelType() == 3) modelType = 3;
    } else if (modelType == 3 || modelType == 4) {
        const std::int32_t code = trade.localVol ? trade.localVol->GetModelType() : -1;
        const std::vector<double> list = trade.localVol ? trade.localVol->Parameters() : std::vector<double>();
        // Parameters are taken over only when the object's kind fits the requested model and the
        // list is long enough. Model type 4 with an object of type 5 and six parameters is
        // accepted; with five parameters the list stays empty, a warning is logged, and the
        // structure is built without parameters.
        const bool match = (modelType == 3 && code == 3) || (modelType == 4 && (code == 4 || code == 5));
        // Heston has five parameters and Dupire six, as the structure's constructor counts them.
        const std::size_t needed = modelType == 3 ? 5 : 6;
        if (match && list.size() >= needed) params = list;
        if (!params.empty())
            getLogger()->debug("Successfully extracted {} parameters from LocalVol for model type {}", params.size(),
                               modelType);
        else
            getLogger()->warn("Failed to extract model parameters from LocalVol for model type {}. Model match: {}, "
                              "Params size: {}",
                              modelType, match, list.size());
    }
    return boost::make_shared<VAdovazStructure>(trade.referenceDate, spot, trade.startDate, trade.expiryDate,
                                                std::move(events), modelType, trade.rate, trade.underlyingRate,
                                                trade.premiumDate, trade.notional, trade.numSimulations,
                                                trade.volatility, params, trade.logLevel, trade.direction, trade.rate,
                                                trade.dayCounter, trade.assetType, trade.fixings);
}

// ---------------------------------------------------------------- results and Greeks

VAdovazStructure& StructuredDerivativeProduct::structure() {
    if (!m_structure) throw std::runtime_error(structured_product::kNoStructure);
    return *m_structure;
}

// The simulation runs once for the full amount and its result is kept; the price per unit is
// derived by division. A total of 25,000 on a notional of 1,000,000 gives 0.025. Without a
// positive notional, the total is returned in both cases.
double StructuredDerivativeProduct::Price(bool amount) {
    VAdovazStructure& s = structure();
    if (!m_priced) {
        try {
            m_price = s.Price(s.GetModelType(), true);
        } catch (const std::runtime_error& e) {
            // The script passes' own text names the divisor's domain, the point set {0}, after the
            // event it met it in ("event YYYY-MM-DD: "), which is kept.
            const std::string text = e.what();
            // Only a message that ends with this text is reworded. The event in front of it is
            // kept, and the product's name and an explanation take the place of the ending. Any
            // other error is passed on unchanged by the bare throw.
            const std::string division = "Division by {0}";
            if (text.size() < division.size() ||
                text.compare(text.size() - division.size(), division.size(), division) != 0)
                throw;
            throw std::runtime_error(text.substr(0, text.size() - division.size()) + "the payoff script of '" +
                                     m_inputs.name +
                                     "' divides by an expression that can only be 0 (a divisor whose domain is "
                                     "the single point 0)");
        }
        // The paths belong to the pricing just made, so the old ones are cleared first. Names are
        // stored in upper case and must be looked up that way; variables without values get no
        // entry.
        m_variablePaths.clear();
        for (const auto& name : s.CollectedVariableNames()) {
            std::vector<double> values = s.CollectedValues(name);
            if (!values.empty()) m_variablePaths[structured_product::upper(name)] = std::move(values);
        }
        // Set last, so that a pricing that throws is tried again at the next call instead of
        // returning an outdated price.
        m_priced = true;
    }
    if (amount) return m_price;
    return m_inputs.notional > 0.0 ? m_price / m_inputs.notional : m_price;
}

double StructuredDerivativeProduct::PV(bool amount) { return structure().PV(amount); }

// The sign turns the price into the holder's value, and the exponential undoes the discounting to
// expiry. At a rate of 0.03 and one year, the factor is about 1.0305. It prices directly through
// the structure and does not use the result kept by Price.
double StructuredDerivativeProduct::MarketValue(bool amount) {
    VAdovazStructure& s = structure();
    const double price = s.Price(s.GetModelType(), amount);
    return -price * std::exp(s.GetDiscountRate() * s.GetTimeToExpiry());
}

// Adds the fee to the present value. A finite fee computed by the script comes first, with its own
// sign; 0 counts as found and ends the search. Otherwise the trade's OptionFee or Premium is used,
// multiplied by its pay or receive side.
double StructuredDerivativeProduct::NPV(bool amount) {
    VAdovazStructure& s = structure();
    const double pv = PV(amount);
    // The fee is an amount for the whole trade, so it is scaled when the value is wanted per unit:
    // 500 on a notional of 10,000 adds 0.05.
    const auto perUnit = [&](double value) {
        return amount ? value : (m_inputs.notional > 0.0 ? value / m_inputs.notional : value);
    };
    for (const char* name : {"fee", "Fee", "FEE", "OptionFee", "OPTIONFEE", "Premium", "PREMIUM"}) {
        try {
            const double value = s.ResultByVariable(name);
            if (std::isfinite(value)) return pv + perUnit(value);
        } catch (const std::exception&) {
            // the next name is tried
        }
    }
    double fee = m_inputs.variableValue("OptionFee");
    if (std::isnan(fee)) fee = m_inputs.variableValue("Premium");
    double side = m_inputs.variableValue("OptionFeePayRcv");
    if (std::isnan(side)) side = m_inputs.variableValue("PremiumPayRcv");
    // Without a stated side the fee is added as it stands; a side of -1 would subtract it.
    if (std::isnan(side)) side = 1.0;
    if (std::isnan(fee)) return pv;
    return pv + perUnit(side * fee);
}

// Figures are for the full amount, not per unit. The named script results are included only when
// finite, so a caller must expect their keys to be absent for products that do not compute them.
std::map<std::string, double> StructuredDerivativeProduct::AllMetrics() {
    VAdovazStructure& s = structure();
    std::map<std::string, double> metrics;
    metrics["PV"] = s.PV(true);
    metrics["Delta"] = s.Delta(true);
    metrics["Gamma"] = s.Gamma(true);
    metrics["Vega"] = s.Vega(true);
    metrics["Theta"] = s.Theta(true);
    metrics["Rho"] = s.Rho(true);
    metrics["Vanna"] = s.Vanna(true);
    metrics["Volga"] = s.Volga(true);
    metrics["ForwardDelta"] = s.ForwardDelta(true);
    metrics["MarketValue"] = MarketValue(true);
    for (const char* name : {"CB_Total_Value", "CB_Coupon_Accrued", "CB_Conversion_Value", "CB_Bond_Floor_Value",
                             "CB_Trigger_Call_Count", "CB_Trigger_Put_Count", "CB_Trigger_Reset_Count",
                             "CB_Trigger_Call_Prob", "CB_Trigger_Put_Prob", "CB_Trigger_Reset_Prob",
                             "CB_Exercise_Value", "CB_Effective_ConversionPrice"}) {
        const double value = s.ResultByVariable(name);
        if (std::isfinite(value)) metrics[name] = value;
    }
    return metrics;
}

double StructuredDerivativeProduct::AnnualizedPrice() { return structure().AnnualizedPrice(); }
std::string StructuredDerivativeProduct::GetTraceFileName() { return structure().GetTraceFileName(); }
double StructuredDerivativeProduct::ResultByVariable(const std::string& name) {
    return structure().ResultByVariable(name);
}

std::string StructuredDerivativeProduct::EventDates() const {
    std::string out = "[";
    // The text already holds the opening bracket, so a size above 1 means that an entry has been
    // written and a comma is needed. Dates come out in ascending order because m_events is a map
    // ordered by date.
    for (const auto& entry : m_events) out += (out.size() > 1 ? ",\"" : "\"") + entry.first.ToString("/") + "\"";
    return out + "]";
}

std::string StructuredDerivativeProduct::Events() const {
    std::string out = "{";
    for (const auto& [date, text] : m_events)
        out += (out.size() > 1 ? ",\"" : "\"") + date.ToString("/") + "\":\"" + text + "\"";
    return out + "}";
}

// Each use defines one method that passes the amount flag to the structure's method of the same
// name. The structure() call brings the check for a missing structure with it. A Greek that needs
// work of its own must be written out by hand, as EquityRho is.
#define KEZ_STRUCTURED_FORWARD(name)                                                                          \
    double StructuredDerivativeProduct::name(bool amount) { return structure().name(amount); }
KEZ_STRUCTURED_FORWARD(Delta)
KEZ_STRUCTURED_FORWARD(Gamma)
KEZ_STRUCTURED_FORWARD(Vega)
KEZ_STRUCTURED_FORWARD(Theta)
KEZ_STRUCTURED_FORWARD(Rho)
KEZ_STRUCTURED_FORWARD(Vanna)
KEZ_STRUCTURED_FORWARD(Volga)
KEZ_STRUCTURED_FORWARD(ForwardDelta)
KEZ_STRUCTURED_FORWARD(Charm)
KEZ_STRUCTURED_FORWARD(Color)
KEZ_STRUCTURED_FORWARD(Speed)
KEZ_STRUCTURED_FORWARD(Ultima)
KEZ_STRUCTURED_FORWARD(DeltaDiff1Pct)
KEZ_STRUCTURED_FORWARD(DeltaDiff1PctCash)
KEZ_STRUCTURED_FORWARD(GammaDiff1Pct)
KEZ_STRUCTURED_FORWARD(EquityDelta)
KEZ_STRUCTURED_FORWARD(EquityDeltaCash)
KEZ_STRUCTURED_FORWARD(EquityGamma)
KEZ_STRUCTURED_FORWARD(EquityRhoQ)
KEZ_STRUCTURED_FORWARD(EquityTheta)
KEZ_STRUCTURED_FORWARD(EquityVega)
#undef KEZ_STRUCTURED_FORWARD

double StructuredDerivativeProduct::GammaDiff1PctCash(bool) { return structure().GammaDiff1PctCash(); }
double StructuredDerivativeProduct::EquityGammaCash(bool) { return structure().EquityGammaCash(); }

std::map<std::string, double> StructuredDerivativeProduct::AllGreeks(bool amount) {
    auto greeks = structure().AllGreeks(amount);
    // The structure's own rho is replaced by the one from the shifted discount curve, so that the
    // map agrees with EquityRho. This costs two further pricings for each call.
    greeks["rho"] = EquityRho(amount);
    return greeks;
}

std::map<std::string, double> StructuredDerivativeProduct::BasicGreeks(bool amount) {
    auto greeks = structure().BasicGreeks(amount);
    greeks["rho"] = EquityRho(amount);
    return greeks;
}

double StructuredDerivativeProduct::EquityRho(bool amount) {
    // A change of the value -Price, as the other Greeks.
    const double up = PriceAtParallelDiscountCurve(0.0001, amount);
    const double down = PriceAtParallelDiscountCurve(-0.0001, amount);
    // Half the difference of the two prices is the change per basis point, not per unit of rate.
    // The value is the negative price, hence down minus up: prices of 99.9 at the higher rate and
    // 100.1 at the lower one give 0.1.
    return (down - up) * 0.5;
}

double StructuredDerivativeProduct::PriceAtParallelDiscountCurve(double shift, bool amount) {
    VAdovazStructure& s = structure();
    // Only the sign of shift is used, and 0 counts as upward; the size of the move is one basis
    // point on each path below.
    const double sign = shift >= 0.0 ? 1.0 : -1.0;
    ProductTradeData copy = m_inputs;
    // One basis point with or without a curve: the rates move as the curve's zero rates would.
    if (!copy.yieldCurve) return s.DeltaPrice("rate1", sign * 0.0001, amount);
    // The expiry rate is read again from the shifted curve, so rate and curve in the copy stay
    // consistent. The handler covers the curve work only; a failure while building the structure
    // further down reaches the caller.
    try {
        const auto shifted = boost::make_shared<YieldCurve>(copy.yieldCurve->BumpCurve(sign * 0.0001));
        copy.rate = shifted->ZeroRate(copy.expiryDate, DayCounter(DayCounter::NONE), true, Continuous);
        copy.yieldCurve = shifted;
    } catch (const std::exception& error) {
        getLogger()->warn("PriceAtParallelDiscountCurve: curve shift failed ({}), shifting the rate instead",
                          error.what());
        return s.DeltaPrice("rate1", sign * 0.0001, amount);
    }
    const boost::shared_ptr<VAdovazStructure> temporary = MakeStructure(copy);
    if (!temporary) throw std::runtime_error("PriceAtParallelDiscountCurve: failed to build temporary structure");
    const auto package = m_packages.find(copy.name);
    if (package != m_packages.end()) temporary->SetPricingConfig(package->second.m_pricingConfig);
    // The bump is 0 because the copy already carries the shifted rate; a bump here would count the
    // shift twice.
    return temporary->DeltaPrice("rate1", 0.0, amount);
}

// Passes the bump on in the size and sign given, unlike PriceAtParallelDiscountCurve, and acts on
// the current structure without rebuilding it.
double StructuredDerivativeProduct::PriceAtBumpedRate(double bump, bool amount) {
    return structure().DeltaPrice("rate1", bump, amount);
}

double StructuredDerivativeProduct::PriceAtBumpedSpot(double bump, bool amount) {
    return structure().DeltaPrice("spot", bump, amount);
}

// Gives one distance for each knock-out barrier field that has a number in the trade, in the order
// of the definition. Fields without a number are left out, so a position in the result need not
// match the position in the field list. An unknown package gives an empty list.
std::vector<double> StructuredDerivativeProduct::DistanceToBarrierSigma() {
    VAdovazStructure& s = structure();
    std::vector<double> distances;
    const auto package = m_packages.find(m_inputs.name);
    if (package == m_packages.end()) return distances;
    for (const auto& field : package->second.m_koBarrierFields) {
        const auto it = m_inputs.numbers.find(structured_product::lower(field));
        if (it != m_inputs.numbers.end()) distances.push_back(s.DistanceToBarrierSigma(it->second));
    }
    return distances;
}

} // namespace kez
