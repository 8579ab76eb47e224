#pragma once

// The smiles an FX volatility surface has built, one per expiry and working forward, shared by
// the threads that query the surface. Readers take a shared lock, a new smile an exclusive one; a
// smile already stored for a key is kept (a rebuilt one has the same bits). Copies start empty.

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "kez/math/Interpolation.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// What a lookup works from at one expiry: the expiry (moved to the day after the reference date
// when not after it), its delivery date, T and Td, the working forward and rates, the conventions
// of the nearest pillar and the ATM volatility.
struct FXSmileWorking {
    Date expiry;
    Date delivery;
    double T = 0.0;
    double Td = 0.0;
    double F = 0.0;
    double rD = 0.0;
    double rF = 0.0;
    bool forwardGiven = false;
    std::int32_t deltaType = 0;
    std::int32_t atmType = 0;
    double atmVol = 0.0;
};

// One expiry's smile: the model code, the interpolator in strike or log-moneyness (models 0, 2, 5,
// 6, 9; model 8's residual spline) and the fitted parameters followed by T and F (models 1, 4, 8);
// a smile without points answers the constant `fallback` (the ATM volatility).
struct FXSmile {
    static constexpr std::int32_t kConstant = -1000;
    std::int32_t model = 0;
    double forward = 0.0;
    double fallback = 0.0;
    bool hasInterpolator = false;
    Interpolation<double, double, double> interpolator;
    std::vector<double> params;
    FXSmileWorking working;
    // The delta nodes the smile was built on (signed delta, side 0 call or 1 put, strike), so that a
    // label that is a node answers with its own strike.
    std::vector<double> nodeDeltas, nodeStrikes;
    std::vector<std::int32_t> nodeSides;
};

class FXSmileCache {
public:
    // (expiry serial, bits of the forward the caller gave, 0 for none); ownForward marks a smile
    // built without a forward from the caller.
    using Key = std::pair<std::int32_t, std::uint64_t>;

    FXSmileCache() = default;
    FXSmileCache(const FXSmileCache&) : FXSmileCache() {}
    FXSmileCache& operator=(const FXSmileCache&) {
        clear();
        return *this;
    }

    std::shared_ptr<const FXSmile> find(const Key& key) const {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_smiles.find(key);
        return it == m_smiles.end() ? nullptr : it->second.smile;
    }

    // The smile stored for the key: the one given, or the one another thread stored first.
    std::shared_ptr<const FXSmile> insert(const Key& key, std::shared_ptr<const FXSmile> smile, bool ownForward) {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_smiles.find(key);
        if (it != m_smiles.end()) return it->second.smile;
        // Bounded: a surface asked for many forwards starts over rather than grow without end.
        if (m_smiles.size() >= kCapacity) m_smiles.clear();
        m_smiles.emplace(key, Entry{smile, ownForward});
        return smile;
    }

    // The smile built for the expiry without a forward from the caller, or null.
    std::shared_ptr<const FXSmile> ownSmile(std::int32_t expirySerial) const {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto end = m_smiles.end();
        for (auto it = m_smiles.lower_bound(Key(expirySerial, 0)); it != end && it->first.first == expirySerial; ++it)
            if (it->second.ownForward) return it->second.smile;
        return nullptr;
    }

    std::size_t size() const {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        return m_smiles.size();
    }

    void clear() {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_smiles.clear();
    }

    static constexpr std::size_t kCapacity = 512;

private:
    struct Entry {
        std::shared_ptr<const FXSmile> smile;
        bool ownForward = false;
    };
    mutable std::shared_mutex m_mutex;
    std::map<Key, Entry> m_smiles;
};

} // namespace kez
