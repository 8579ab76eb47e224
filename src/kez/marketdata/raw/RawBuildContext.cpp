/*
 * Guards the chain of inputs under construction: resolve() builds an input only after enter() has
 * linked it.
 */
#include "kez/marketdata/raw/RawBuildContext.hpp"

namespace kez::raw {

namespace {

std::string buildContextLink(RawCurveKind kind, std::string_view id) {
    return curveKindName(kind) + ":" + std::string(id);
}

} // namespace

void BuildContext::linkStart() {
    const Json* entry = m_start;
    // Cleared before any return, so the start entry is linked no more than once.
    m_start = nullptr;
    if (entry == nullptr || !entry->is_object()) return;
    const auto id = entry->find("curve_id");
    // get_ref avoids a temporary string, which the stored view would outlive.
    if (id != entry->end() && id->is_string() && !id->get_ref<const std::string&>().empty())
        m_chain.emplace_back(m_startKind, id->get_ref<const std::string&>());
}

bool BuildContext::enter(RawCurveKind kind, const std::string& id) {
    // Must precede the search, or an input naming the start entry would not be seen as a cycle.
    if (m_start != nullptr) linkStart();
    bool cycle = false;
    for (const auto& link : m_chain) cycle = cycle || (link.first == kind && link.second == id);
    // The start link counts toward the 32.
    if (cycle || m_chain.size() >= kMaxDepth) {
        std::string path;
        for (const auto& link : m_chain) path += buildContextLink(link.first, link.second) + " -> ";
        path += buildContextLink(kind, id);
        if (cycle) logMessage(kRawLogError, "RawMarketDataLoader", "dependency cycle: " + path);
        else
            logMessage(kRawLogError, "RawMarketDataLoader",
                       "dependency chain deeper than " + std::to_string(kMaxDepth) + ": " + path);
        // Nothing was linked, so the caller must not call leave().
        return false;
    }
    m_chain.emplace_back(kind, id);
    return true;
}

} // namespace kez::raw
