#pragma once

#include "kez/script/Evaluator.hpp"
#include "kez/script/EventState.hpp"
#include "kez/script/ScriptNodes.hpp"
#include "kez/time/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

// A pass over the script refused one event: what() is the pass's own text, event the index of the
// event (into eventDates) it met it in.
class script_event_error : public std::runtime_error {
public:
    script_event_error(std::size_t eventIndex, const std::string& message)
        : std::runtime_error(message), event(eventIndex) {}
    std::size_t event;
};

// The parsed payoff script of one pricing run: one statement list per event date.
class ScriptProduct {
public:
    std::vector<Date> eventDates;
    std::vector<StatementList> events;
    std::vector<std::string> variableNames;
    // After compile: one instruction stream and one constant pool per event.
    std::vector<std::vector<std::int32_t>> code;
    std::vector<std::vector<double>> constants;

    // Parses each event text, in date order, and appends its date and statements. A text that
    // fails leaves the script as it was.
    void setEvents(const std::map<Date, std::string>& eventTexts);

    // Numbers the variables, checks that evaluation stays within its stacks, and unless
    // (!fuzzy && skipDomains) runs the IF, domain and condition passes. Returns the deepest IF
    // nesting (0 when the passes are skipped).
    // A pass's refusal is a script_event_error naming the event. After the domain pass,
    // pathDomainFaults holds "event YYYY-MM-DD: " and the text of each LOG or SQRT whose argument
    // leaves its domain on some paths only: the compiled evaluator cannot refuse one path, so a
    // pricer that gets NaN names these.
    std::size_t prepare(bool fuzzy, bool skipDomains);
    std::vector<std::string> pathDomainFaults;
    // "event YYYY-MM-DD: " and the message.
    std::string eventText(std::size_t event, const std::string& message) const;

    // Marks the expressions whose value is the same on every path.
    void foldConstants();

    // Evaluator states sized for this script; one per thread, reused for every path.
    Evaluator<double> makeEvaluator() const;
    FuzzyEvaluator<double> makeFuzzyEvaluator(std::size_t maxNesting, double defaultEpsilon) const;
    // One record per event date, all fields 0.
    std::vector<EventState> makeEventStates() const;

    // Runs one path: every variable starts at 0, the events run in date order against their
    // records, and the evaluator's variables hold the final values. Arithmetic is unchecked IEEE;
    // only a record vector shorter than the events or an evaluator with too few variables throws.
    void evaluate(const std::vector<EventState>& states, Evaluator<double>& evaluator) const;
    void evaluateFuzzy(const std::vector<EventState>& states, FuzzyEvaluator<double>& evaluator) const;

    // Folds the constants and translates every event into its instruction stream and pool,
    // replacing any earlier ones. Runs after prepare.
    void compile();
    // The compiled form of evaluate: variables gets one value per variable. When record is given
    // (events x variables entries), row i receives the variables after event i.
    void evaluateCompiled(const std::vector<EventState>& states, std::vector<double>& variables,
                          double* record = nullptr) const;
};

} // namespace kez
