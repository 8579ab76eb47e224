#include "kez/marketdata/raw/RawBuildContext.hpp"

namespace kez::raw {

namespace {

std::string buildContextLink(RawCurveKind kind, const std::string& id) { return curveKindName(kind) + ":" + id; }

} // namespace

bool BuildContext::enter(RawCurveKind kind, const std::string& id) {
    bool cycle = false;
    for (const auto& link : m_chain) cycle = cycle || (link.first == kind && link.second == id);
    if (cycle || m_chain.size() >= kMaxDepth) {
        std::string path;
        for (const auto& link : m_chain) path += buildContextLink(link.first, link.second) + " -> ";
        path += buildContextLink(kind, id);
        if (cycle) logMessage(kRawLogError, "RawMarketDataLoader", "dependency cycle: " + path);
        else
            logMessage(kRawLogError, "RawMarketDataLoader",
                       "dependency chain deeper than " + std::to_string(kMaxDepth) + ": " + path);
        return false;
    }
    m_chain.emplace_back(kind, id);
    return true;
}

} // namespace kez::raw
