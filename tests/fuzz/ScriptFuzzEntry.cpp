// One fuzz input: an event text is parsed and, when it parses, prepared with and without fuzzy
// evaluation and folded. Refusals with the language's own messages are expected; anything else
// (another exception, a crash, a hang, a leak) is a finding.
#include "kez/script/ScriptParser.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

bool scriptFuzzExpected(const std::runtime_error& e) {
    const std::string message = e.what();
    return message == "Inconsistent bounds" || message == "Division by {0}" ||
           message == "Smooth called with discrete x";
}

void scriptFuzzPrepare(const std::string& text, bool fuzzy, bool skipDomains) {
    kez::ScriptProduct product;
    product.eventDates.push_back(kez::Date());
    product.events.push_back(kez::parseEventScript(text));
    try {
        product.prepare(fuzzy, skipDomains);
    } catch (const kez::script_error&) {
        return;
    } catch (const std::runtime_error& e) {
        if (!scriptFuzzExpected(e))
            throw;
        return;
    }
    product.foldConstants();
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
