#pragma once

#include "kez/script/Debugger.hpp"
#include "kez/script/ScriptParser.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <map>
#include <string>

namespace kez_script_test {

// The Debugger's text with its layout dropped: "ASSIGN(\n\tVAR[X,0]\n,\n..." reads
// "ASSIGN(VAR[X,0],...". Statements are joined by "|".
inline std::string compact(const kez::StatementList& statements) {
    std::string out;
    for (const auto& statement : statements) {
        if (!out.empty())
            out += '|';
        for (char c : kez::debugText(*statement))
            if (c != '\t' && c != '\n')
                out += c;
    }
    return out;
}

// A one-event script from a text.
inline kez::ScriptProduct script(const std::string& text) {
    kez::ScriptProduct product;
    product.setEvents({{kez::Date(45000), text}});
    return product;
}

inline std::string repeat(const std::string& part, std::size_t count) {
    std::string out;
    out.reserve(part.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += part;
    return out;
}

} // namespace kez_script_test
