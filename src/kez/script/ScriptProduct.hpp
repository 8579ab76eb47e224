#pragma once

#include "kez/script/ScriptNodes.hpp"
#include "kez/time/Date.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace kez {

// The parsed payoff script of one pricing run: one statement list per event date.
class ScriptProduct {
public:
    std::vector<Date> eventDates;
    std::vector<StatementList> events;
    std::vector<std::string> variableNames;

    // Parses each event text, in date order, and appends its date and statements. A text that
    // fails leaves the script as it was.
    void setEvents(const std::map<Date, std::string>& eventTexts);

    // Numbers the variables, checks that evaluation stays within its stacks, and unless
    // (!fuzzy && skipDomains) runs the IF, domain and condition passes. Returns the deepest IF
    // nesting (0 when the passes are skipped).
    std::size_t prepare(bool fuzzy, bool skipDomains);

    // Marks the expressions whose value is the same on every path.
    void foldConstants();
};

} // namespace kez
