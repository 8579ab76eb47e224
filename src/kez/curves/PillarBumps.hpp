#pragma once

// The pillar-by-pillar bumps that bootstrapped curves share (internal: included by their sources).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {
namespace pillar_bumps {

// Undoes a quote bump when it goes out of scope, so that a failed rebuild never leaves the shared
// instrument bumped.
class BumpGuard {
public:
    BumpGuard(const CalibrationInstrumentPtr& instrument, double size) : m_instrument(instrument), m_size(size) {
        m_instrument->Bump(m_size);
    }
    BumpGuard(const BumpGuard&) = delete;
    BumpGuard& operator=(const BumpGuard&) = delete;
    ~BumpGuard() {
        try {
            m_instrument->Bump(-m_size);
        } catch (...) {
        }
    }

private:
    CalibrationInstrumentPtr m_instrument;
    double m_size;
};

// One curve per pillar, each made by `rebuild()` while that pillar's instrument is bumped by
// `bumpSize`: from the pillar after the first one on or after `firstDate` (from the first pillar
// when `firstDate` is on or before the reference date) to the first pillar on or after `lastDate`
// (the last pillar when none is). Keyed "<risk type>-<class>-<label>-<pillar date serial>".
template <class Rebuild>
CurveMap bumpedPillarCurves(const std::vector<std::pair<Date, CalibrationInstrumentPtr>>& pillars,
                            const Date& referenceDate, const Date& lastDate, double bumpSize, const Date& firstDate,
                            Rebuild rebuild) {
    CurveMap out;
    const std::size_t n = pillars.size();
    if (n == 0) return out;
    std::size_t last = n - 1;
    for (std::size_t i = 0; i < n; ++i)
        if (pillars[i].first >= lastDate) {
            last = i;
            break;
        }
    std::size_t first = n;
    if (firstDate <= referenceDate) {
        first = 0;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (pillars[i].first >= firstDate) {
                first = i + 1;
                break;
            }
    }
    for (std::size_t i = first; i <= last && i < n; ++i) {
        const CalibrationInstrumentPtr instrument = pillars[i].second;
        const std::string key = instrument->RiskType() + "-" + instrument->className(true) + "-" + instrument->Label() +
                                "-" + std::to_string(pillars[i].first.SerialNumber());
        BumpGuard bump(instrument, bumpSize);
        out[key] = rebuild();
    }
    return out;
}

} // namespace pillar_bumps
} // namespace kez
