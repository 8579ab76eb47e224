/*
 * Takes a payoff script from event texts to final variable values, path by path. setEvents parses
 * the texts, prepare numbers the variables and runs the checking passes over the trees, and a path
 * is then run either by walking the trees or, after compile, through the instruction streams. One
 * event index links eventDates, events, code, constants and the caller's records. The evaluating
 * methods are const and leave their results in the evaluator or vector passed in.
 */
#include "kez/script/ScriptProduct.hpp"

#include "kez/script/ConstCondProcessor.hpp"
#include "kez/script/ConstProcessor.hpp"
#include "kez/script/DomainProcessor.hpp"
#include "kez/script/EvaluationNeeds.hpp"
#include "kez/script/IfProcessor.hpp"
#include "kez/script/ScriptCompiler.hpp"
#include "kez/script/ScriptInterpreter.hpp"
#include "kez/script/ScriptParser.hpp"
#include "kez/script/VarIndexer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace kez {

namespace {

// YYYY-MM-DD of a serial day number (1970-01-01 is 25569), written here: the script library is
// linked on its own (the fuzz entry) without the date module's sources.
std::string eventDateText(const Date& date) {
    // Counts days from 1 March of year 0, which puts the leap day at the end of a counted year.
    // Serial 25569 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
    // 1970-01-01.
    const std::int64_t z = static_cast<std::int64_t>(date.SerialNumber()) - 25569 + 719468;
    // Rounds down for days before that origin: z = -1 gives era -1 and doe 146096, so doe is never
    // negative.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    // mp counts from March as 0, so January and February (10 and 11) belong to the next calendar
    // year.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return text;
}

} // namespace

void ScriptProduct::setEvents(const std::map<Date, std::string>& eventTexts) {
    // Parsed into a local list first, because a later text can still throw after earlier ones were
    // read.
    std::vector<StatementList> parsed;
    parsed.reserve(eventTexts.size());
    for (const auto& entry : eventTexts) {
        // A script of many events says which one it could not read.
        try {
            parsed.push_back(parseEventScript(entry.second));
        } catch (const script_error& e) {
            throw script_error("event " + eventDateText(entry.first) + ": " + e.what());
        }
        // An event with nothing to do is a text left out, not a payoff of nothing.
        if (parsed.back().empty()) throw script_error("event " + eventDateText(entry.first) + ": the script is empty");
    }
    std::size_t i = 0;
    for (const auto& entry : eventTexts) {
        eventDates.push_back(entry.first);
        events.push_back(std::move(parsed[i++]));
    }
}

std::size_t ScriptProduct::prepare(bool fuzzy, bool skipDomains) {
    // Numbering comes first: the domain pass below and the evaluators are sized by variableNames.
    indevAdovazVariables(*this);
    checkEvaluationNeeds(events);
    if (!fuzzy && skipDomains)
        return 0;

    // A pass's refusal carries the event it met it in, so that a script of many events says which.
    auto eachEvent = [this](auto&& pass) {
        for (std::size_t e = 0; e < events.size(); ++e) {
            try {
                for (auto& statement : events[e]) pass(statement, e);
            } catch (const script_error&) {
                // Passed on unchanged, like script_event_error below, which derives from
                // runtime_error and would be wrapped a second time by the last handler.
                throw;
            } catch (const script_event_error&) {
                throw;
            } catch (const std::runtime_error& error) {
                throw script_event_error(e, error.what());
            }
        }
    };
    IfProcessor ifProcessor;
    eachEvent([&](NodePtr& statement, std::size_t) { statement->accept(ifProcessor); });

    DomainProcessor domains(variableNames.size(), fuzzy);
    pathDomainFaults.clear();
    eachEvent([&](NodePtr& statement, std::size_t e) {
        // Emptied before each statement, so that a fault is listed once and under the event it
        // arose in.
        domains.pathFaults.clear();
        domains.processStatement(*statement);
        for (const std::string& fault : domains.pathFaults) pathDomainFaults.push_back(eventText(e, fault));
    });

    ConstCondProcessor conditions;
    eachEvent([&](NodePtr& statement, std::size_t) { conditions.process(statement); });

    return ifProcessor.maxDepth();
}

std::string ScriptProduct::eventText(std::size_t event, const std::string& message) const {
    // An index without a date returns the bare message instead of reading past eventDates.
    if (event >= eventDates.size()) return message;
    return "event " + eventDateText(eventDates[event]) + ": " + message;
}

void ScriptProduct::foldConstants() {
    ConstProcessor constants(variableNames.size());
    for (auto& statements : events)
        for (auto& statement : statements)
            constants.processStatement(*statement);
}

Evaluator<double> ScriptProduct::makeEvaluator() const {
    // Sized from the script as it stands, so make it after prepare: one with too few variables is
    // refused when a path is run.
    Evaluator<double> evaluator(variableNames.size());
    evaluator.reserveDepth(scriptExpressionDepth(events));
    return evaluator;
}

FuzzyEvaluator<double> ScriptProduct::makeFuzzyEvaluator(std::size_t maxNesting, double defaultEpsilon) const {
    FuzzyEvaluator<double> evaluator(variableNames.size(), maxNesting, defaultEpsilon);
    evaluator.reserveDepth(scriptExpressionDepth(events));
    return evaluator;
}

std::vector<EventState> ScriptProduct::makeEventStates() const { return std::vector<EventState>(events.size()); }

namespace {
void scriptCheckPath(const ScriptProduct& script, const std::vector<EventState>& states, std::size_t variables) {
    // Surplus records are accepted: with three events, two records throw and four do not.
    if (states.size() < script.events.size())
        throw std::invalid_argument("Script path has fewer event records than the script has events");
    if (variables < script.variableNames.size())
        throw std::invalid_argument("Script evaluator holds fewer variables than the script has");
}

template <class E>
void scriptRunTree(const ScriptProduct& script, const std::vector<EventState>& states, E& evaluator) {
    scriptCheckPath(script, states, evaluator.variableCount());
    evaluator.startPath(states);
    for (std::size_t i = 0; i < script.events.size(); ++i) {
        // Selects the event before its statements run; variables carry over from one event to the
        // next because startPath is called once per path.
        evaluator.setEvent(i);
        for (const auto& statement : script.events[i])
            evaluator.execute(*statement);
    }
}
} // namespace

void ScriptProduct::evaluate(const std::vector<EventState>& states, Evaluator<double>& evaluator) const {
    scriptRunTree(*this, states, evaluator);
}

void ScriptProduct::evaluateFuzzy(const std::vector<EventState>& states, FuzzyEvaluator<double>& evaluator) const {
    scriptRunTree(*this, states, evaluator);
}

void ScriptProduct::compile() {
    // Emptied before folding, so if folding throws, evaluateCompiled refuses a script that has
    // events instead of running old code.
    code.clear();
    constants.clear();
    foldConstants();
    code.resize(events.size());
    constants.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        compileScriptEvent(events[i], code[i], constants[i]);
}

void ScriptProduct::evaluateCompiled(const std::vector<EventState>& states, std::vector<double>& variables,
                                     double* record) const {
    if (code.size() != events.size())
        throw std::logic_error("Script is not compiled");
    const std::size_t count = variableNames.size();
    scriptCheckPath(*this, states, count);
    if (variables.size() != count)
        variables.resize(count);
    // The caller reuses this vector from path to path, so the last path's values must go before
    // the first event runs.
    std::fill(variables.begin(), variables.end(), 0.0);
    // Events share one variables array, so a later event reads what earlier ones assigned. With 3
    // variables, event 2 writes its record to entries 6 to 8.
    for (std::size_t i = 0; i < events.size(); ++i)
        runScriptEvent(code[i].data(), static_cast<std::uint32_t>(code[i].size()), constants[i].data(),
                       variables.data(), static_cast<std::uint32_t>(count), states[i],
                       record ? record + i * count : nullptr);
}

} // namespace kez
