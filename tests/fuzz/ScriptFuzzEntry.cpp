// One fuzz input: an event text is parsed and, when it parses, prepared with and without fuzzy
// evaluation, evaluated on one path by the tree evaluator of that mode, then compiled and run by the
// interpreter (whose fixed stacks the preparation's limits must keep it within). Refusals with the language's own messages are expected; anything else
// (another exception, a crash, a hang, a leak) is a finding.
#include "kez/script/ScriptParser.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool scriptFuzzExpected(const std::runtime_error& e) {
    const std::string message = e.what();
    return message == "Inconsistent bounds" || message == "Division by {0}" ||
           message == "Smooth called with discrete x" || message.rfind("LOG of ", 0) == 0 ||
           message.rfind("SQRT of ", 0) == 0;
}

void scriptFuzzPrepare(const std::string& text, bool fuzzy, bool skipDomains) {
    kez::ScriptProduct product;
    product.eventDates.push_back(kez::Date());
    product.events.push_back(kez::parseEventScript(text));
    std::size_t depth = 0;
    try {
        depth = product.prepare(fuzzy, skipDomains);
    } catch (const kez::script_error&) {
        return;
    } catch (const std::runtime_error& e) {
        if (!scriptFuzzExpected(e))
            throw;
        return;
    }
    const std::vector<kez::EventState> states{{100.5, 0.9}};
    if (fuzzy) {
        kez::FuzzyEvaluator<double> evaluator = product.makeFuzzyEvaluator(depth, 1.0);
        product.evaluateFuzzy(states, evaluator);
    } else {
        kez::Evaluator<double> evaluator = product.makeEvaluator();
        product.evaluate(states, evaluator);
    }
    product.compile();
    std::vector<double> variables;
    product.evaluateCompiled(states, variables);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        kez::parseEventScript(text);
    } catch (const kez::script_error&) {
        return 0;
    }
    scriptFuzzPrepare(text, false, false);
    scriptFuzzPrepare(text, true, false);
    scriptFuzzPrepare(text, false, true);
    return 0;
}
