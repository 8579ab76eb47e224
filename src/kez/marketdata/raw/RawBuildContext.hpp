#pragma once

#include <boost/container/small_vector.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kez/marketdata/raw/RawMarketDataIndex.hpp"

namespace kez::raw {

// What one top-level build has under way: the chain of (kind, identifier) being resolved, which
// stops an entry that names itself (directly or through others) and an over-long chain, and the
// inputs already built, so that an input several curves share is built once per call.
class BuildContext {
public:
    static constexpr std::size_t kMaxDepth = 32;

    // The input under the slot (a builder's or resolver's name) and identifier, built once: a later
    // request gives the first result, null included. A request that would re-enter an identifier
    // being built, or go deeper than kMaxDepth, gives null with one ERROR line naming the chain.
    template <class T, class Build>
    boost::shared_ptr<T> resolve(const char* slot, RawCurveKind kind, const std::string& id, Build&& build) {
        if (const Built* done = built(slot, id)) return boost::static_pointer_cast<T>(done->value);
        if (!enter(kind, id)) return {};
        boost::shared_ptr<T> result;
        try {
            result = build();
        } catch (...) {
            leave();
            throw;
        }
        leave();
        if (Built* again = built(slot, id)) again->value = result;
        else m_built.push_back(Built{slot, id, result});
        return result;
    }

    // Records the entry a top-level build starts from, so that an input naming it is a cycle. Its
    // identifier is read when the build first resolves an input: most builds resolve none. The
    // entry outlives the build.
    void start(RawCurveKind kind, const Json& entry) {
        if (m_chain.empty() && m_start == nullptr) {
            m_start = &entry;
            m_startKind = kind;
        }
    }

private:
    bool enter(RawCurveKind kind, const std::string& id);
    void leave() { m_chain.pop_back(); }
    // The start entry's link, when it names itself, goes first in the chain.
    void linkStart();

    // A build resolves a handful of inputs: short lists searched in order, kept in place.
    struct Built {
        std::string slot;
        std::string id;
        boost::shared_ptr<void> value;
    };
    Built* built(const char* slot, const std::string& id) {
        for (Built& b : m_built)
            if (b.id == id && b.slot == slot) return &b;
        return nullptr;
    }

    // Identifiers of the entries under way: each lives as long as its link (the start entry's in
    // the entry, the others in the caller of `resolve`, which unlinks it before returning).
    boost::container::small_vector<std::pair<RawCurveKind, std::string_view>, 4> m_chain;
    const Json* m_start = nullptr;
    RawCurveKind m_startKind = RawCurveKind::YieldCurve;
    boost::container::small_vector<Built, 4> m_built;
};

} // namespace kez::raw

namespace kez::raw {

// Runs a top-level build in a fresh context that starts from the entry's own identifier, or a
// nested one in the context it was handed.
template <class T, class Build>
boost::shared_ptr<T> withBuildContext(BuildContext* given, RawCurveKind kind, const Json& entry, Build&& build) {
    if (given != nullptr) return build(*given);
    BuildContext local;
    local.start(kind, entry);
    return build(local);
}

// A build under the loader's failure policy: anything thrown is logged under the builder's name
// and gives null.
template <class T, class Build>
boost::shared_ptr<T> guardedBuild(const char* builder, Build&& build) {
    try {
        return build();
    } catch (const std::exception& e) {
        logBuildFailure(builder, &e);
    } catch (...) {
        logBuildFailure(builder, nullptr);
    }
    return boost::shared_ptr<T>();
}

} // namespace kez::raw

namespace kez::raw {

// The failure policy of the builders that also explain a null result: the message of anything
// thrown goes to the error text after the prefix ("<prefix>: <what>", or the given text for an
// exception of another kind) as well as to the ERROR line.
template <class T, class Build>
boost::shared_ptr<T> guardedBuildWithText(const char* builder, const std::string& prefix, const std::string& unknown,
                                          std::string* errorText, Build&& build) {
    try {
        return build();
    } catch (const std::exception& e) {
        if (errorText != nullptr) *errorText = prefix + ": " + e.what();
        logBuildFailure(builder, &e);
    } catch (...) {
        if (errorText != nullptr) *errorText = unknown;
        logBuildFailure(builder, nullptr);
    }
    return boost::shared_ptr<T>();
}

} // namespace kez::raw
