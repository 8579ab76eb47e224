#include "kez/script/ScriptProduct.hpp"

#include "kez/script/ConstCondProcessor.hpp"
#include "kez/script/ConstProcessor.hpp"
#include "kez/script/DomainProcessor.hpp"
#include "kez/script/EvaluationNeeds.hpp"
#include "kez/script/IfProcessor.hpp"
#include "kez/script/ScriptParser.hpp"
#include "kez/script/VarIndexer.hpp"

#include <utility>

namespace kez {

void ScriptProduct::setEvents(const std::map<Date, std::string>& eventTexts) {
    std::vector<StatementList> parsed;
    parsed.reserve(eventTexts.size());
    for (const auto& entry : eventTexts)
        parsed.push_back(parseEventScript(entry.second));
    std::size_t i = 0;
    for (const auto& entry : eventTexts) {
        eventDates.push_back(entry.first);
        events.push_back(std::move(parsed[i++]));
    }
}

std::size_t ScriptProduct::prepare(bool fuzzy, bool skipDomains) {
    indevAdovazVariables(*this);
    checkEvaluationNeeds(events);
    if (!fuzzy && skipDomains)
        return 0;

    IfProcessor ifProcessor;
    for (auto& statements : events)
        for (auto& statement : statements)
            statement->accept(ifProcessor);

    DomainProcessor domains(variableNames.size(), fuzzy);
    for (auto& statements : events)
        for (auto& statement : statements)
            domains.processStatement(*statement);

    ConstCondProcessor conditions;
    for (auto& statements : events)
        for (auto& statement : statements)
            conditions.process(statement);

    return ifProcessor.maxDepth();
}

void ScriptProduct::foldConstants() {
    ConstProcessor constants(variableNames.size());
    for (auto& statements : events)
        for (auto& statement : statements)
            constants.processStatement(*statement);
}

} // namespace kez
