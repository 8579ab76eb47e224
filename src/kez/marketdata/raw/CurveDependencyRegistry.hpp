#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kez/marketdata/raw/RawMarketDataIndex.hpp"

namespace kez::raw {

// What a patch wrote (in the patch's order) and the entries that take one of them as an input,
// directly or through other entries (ordered by kind text, then identifier).
struct UpdateImpact {
    std::vector<CurveRef> updated;
    std::vector<CurveRef> affected;
    // The patch also wrote top-level members other than kind sections and the metadata keys
    // ("_metadata", "version", "update_mode", "schema"), such as the price-data index, which any
    // entry may read: every object built from the snapshot may have changed.
    bool beyondSections = false;
};

// Every curve entry of a document and, per entry, the entries that name it as an input. The input
// keys are those the builders read, so that an entry a patch changes is reported for every object
// that is built from it.
class CurveDependencyRegistry {
public:
    // Replaces the content. An entry whose "curve_id" is not a text raises the JSON type error,
    // and the registry is then left empty rather than half built.
    void rebuild(const Json& document, const RawMarketDataIndex& index);
    UpdateImpact computeImpact(const std::vector<CurveRef>& updated) const;

    // The input members read from an entry of the kind, in reading order.
    static const std::vector<const char*>& inputMembers(RawCurveKind kind);
    std::size_t nodeCount() const { return m_nodes.size(); }

private:
    void registerEntry(const Json& entry, RawCurveKind kind, const std::string& id, const RawMarketDataIndex& index);

    std::map<std::string, CurveRef> m_nodes;
    std::map<std::string, std::set<std::string>> m_dependents;
};

// "<kind text>:<identifier>".
std::string curveNodeKey(const CurveRef& ref);

} // namespace kez::raw
