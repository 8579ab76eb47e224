/*
 * Records which curve entries take which others as inputs, and answers what else is touched when
 * some of them are updated. rebuild walks the document section by section and registerEntry stores
 * each link reversed, from the input to the entry that uses it. computeImpact then follows those
 * links outwards from the updated curves. Nodes and links share the text key made by curveNodeKey,
 * so both maps have to be built with it. Results reflect the last rebuild, which must run again
 * after the document changes.
 */
#include "kez/marketdata/raw/CurveDependencyRegistry.hpp"

#include <deque>

namespace kez::raw {

std::string curveNodeKey(const CurveRef& ref) { return curveKindName(ref.kind) + ":" + ref.curveId; }

// The returned reference is to a static list, so it stays valid for the life of the program. A key
// that a builder starts to read must be added here too, or updates of that input will not reach
// the entry.
const std::vector<const char*>& CurveDependencyRegistry::inputMembers(RawCurveKind kind) {
    // The union of the keys the builders read and the older table: a key only one of them knew left
    // dependents out of the impact (a bond-spread curve over its spread-adjusted curve, an option
    // surface over its risk-free rate curve, an implied curve over its points and other curve).
    static const std::vector<const char*> none;
    static const std::vector<const char*> yield = {"SourceCurve", "source_curve", "BidAskCurve", "YieldCurve2",
                                                   "FXForwardPointsCurve2", "FXForwardPointsCurve",
                                                   "fx_forward_points_curve", "YieldCurve", "yield_curve"};
    static const std::vector<const char*> credit = {"benchmark_curve", "discount_curve", "yield_curve"};
    // buildBondSpreadCurve reads the first and the last of these.
    static const std::vector<const char*> spread = {"benchmark_curve", "underlying_curve", "spread_adjusted_curve"};
    static const std::vector<const char*> points = {"Leg1",        "leg1",        "Leg2",       "leg2",
                                                    "SourceCurve", "source_curve", "BidAskCurve", "YieldCurve2",
                                                    "FXForwardPointsCurve2"};
    static const std::vector<const char*> points2 = {"Leg1",
                                                     "leg1",
                                                     "Leg2",
                                                     "leg2",
                                                     "FxForwardPointsCurve2_1",
                                                     "FxForwardPointsCurve2_2",
                                                     "fx_forward_points_curve2_1",
                                                     "fx_forward_points_curve2_2"};
    static const std::vector<const char*> volSurface = {"risk_free_curve", "discount_curve", "forward_curve",
                                                        "underlying_curve", "risk_free_rate_curve"};
    static const std::vector<const char*> fxVol = {"fx_forward_points_curve", "FXForwardPointsCurve",
                                                   "foreign_rate_curve", "domestic_rate_curve"};
    static const std::vector<const char*> fxVol2 = {"fx_forward_points_curve2", "FXForwardPointsCurve2",
                                                    "foreign_rate_curve2",      "domestic_rate_curve2",
                                                    "ForeignRateCurve2",        "DomesticRateCurve2"};
    static const std::vector<const char*> localVol = {"fx_forward_points_curve", "foreign_rate_curve",
                                                      "domestic_rate_curve",     "fx_vol_surface",
                                                      "FXVolSurface",            "risk_free_rate_curve",
                                                      "forward_curve"};
    switch (kind) {
    case RawCurveKind::YieldCurve: return yield;
    case RawCurveKind::CreditCurve: return credit;
    case RawCurveKind::BondSpreadCurve: return spread;
    case RawCurveKind::FXForwardPointsCurve: return points;
    case RawCurveKind::FXForwardPointsCurve2: return points2;
    case RawCurveKind::VolSurface: return volSurface;
    case RawCurveKind::FXVolSurface: return fxVol;
    case RawCurveKind::FXVolSurface2: return fxVol2;
    case RawCurveKind::LocalVol: return localVol;
    // Kinds without a list are still registered as nodes and can be inputs of others, but they
    // never appear as dependents.
    default: return none;
    }
}

// Input names are resolved through index, so it has to describe the same document; a name it
// cannot resolve adds no link. A document that is not an object leaves the registry empty without
// an error.
void CurveDependencyRegistry::rebuild(const Json& document, const RawMarketDataIndex& index) {
    m_nodes.clear();
    m_dependents.clear();
    if (!document.is_object()) return;
    try {
        for (const RawCurveKind kind : kindResolutionOrder()) {
            const auto section = document.find(curveKindName(kind));
            if (section == document.end() || !section->is_array()) continue;
            for (const Json& entry : *section) {
                if (!entry.is_object()) continue;
                const auto id = entry.find("curve_id");
                if (id == entry.end()) continue;
                // get raises the JSON type error when the identifier is not a text, which leads to
                // the catch block below.
                registerEntry(entry, kind, id->get<std::string>(), index);
            }
        }
    } catch (...) {
        m_nodes.clear();
        m_dependents.clear();
        throw;
    }
}

void CurveDependencyRegistry::registerEntry(const Json& entry, RawCurveKind kind, const std::string& id,
                                            const RawMarketDataIndex& index) {
    const CurveRef self{kind, id};
    const std::string selfKey = curveNodeKey(self);
    // Stored even when the entry has no inputs, so nodeCount includes standalone curves.
    m_nodes[selfKey] = self;
    for (const char* member : inputMembers(kind)) {
        const auto it = entry.find(member);
        if (it == entry.end() || !it->is_string()) continue;
        const std::string& input = it->get_ref<const std::string&>();
        if (input.empty()) continue;
        const std::optional<CurveRef> resolved = index.resolveCurve(input);
        if (!resolved) continue;
        const std::string inputKey = curveNodeKey(*resolved);
        // The input may belong to a section not walked yet, so its node is stored now; its own
        // registration later writes the same key again.
        m_nodes[inputKey] = *resolved;
        // For a credit entry C whose "yield_curve" names Y, this adds C to the dependents of Y.
        // Two keys of one entry that name the same input collapse into one link, because the
        // dependents are a set.
        m_dependents[inputKey].insert(selfKey);
    }
}

// Breadth-first walk over the reversed links. A reference unknown to the registry stays in updated
// and simply contributes no dependents. beyondSections keeps its default of false, as curve
// references alone cannot tell it.
UpdateImpact CurveDependencyRegistry::computeImpact(const std::vector<CurveRef>& updated) const {
    UpdateImpact impact;
    impact.updated = updated;
    std::set<std::string> seeds, visited;
    std::deque<std::string> queue;
    for (const CurveRef& ref : updated) {
        const std::string key = curveNodeKey(ref);
        // A curve listed twice in updated is queued once, although impact.updated keeps both.
        if (seeds.insert(key).second) queue.push_back(key);
    }
    while (!queue.empty()) {
        const std::string key = queue.front();
        queue.pop_front();
        const auto dependents = m_dependents.find(key);
        if (dependents == m_dependents.end()) continue;
        for (const std::string& next : dependents->second) {
            // Skipping seeds keeps an updated curve out of affected, and the visited test makes
            // the walk end even on a cycle. With A feeding B and B feeding C, updating A gives B
            // and C, while updating A and B gives only C.
            if (seeds.count(next) != 0 || !visited.insert(next).second) continue;
            queue.push_back(next);
        }
    }
    // The set iterates in key order, which is what gives affected its documented ordering.
    for (const std::string& key : visited) {
        const auto node = m_nodes.find(key);
        if (node != m_nodes.end()) impact.affected.push_back(node->second);
    }
    return impact;
}

} // namespace kez::raw
