#pragma once

// The pillar-by-pillar bumps that bootstrapped curves share (internal: included by their sources).

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {
namespace pillar_bumps {

// Bumps an instrument's quote and puts the quote it kept back when it goes out of scope, on every
// exit path, so that a failed rebuild never leaves the shared instrument bumped. A size that is not
// a finite number is refused before anything is bumped.
class BumpGuard {
public:
    BumpGuard(const CalibrationInstrumentPtr& instrument, double size) : m_instrument(instrument), m_size(size) {
        if (!std::isfinite(size))
            KEZ_FAIL_IN("kez::pillar_bumps::BumpGuard", "The bump size of the instrument ", instrument->Label(),
                        " must be a finite number; got ", size);
        // Not every instrument reports a quote: those that do not are undone by the opposite bump.
        try {
            m_kept = m_instrument->Quote();
            m_haveKept = true;
        } catch (...) {
            // No quote to keep: the undo bumps back by the size instead.
        }
        m_instrument->Bump(m_size);
    }
    BumpGuard(const BumpGuard&) = delete;
    BumpGuard& operator=(const BumpGuard&) = delete;
    ~BumpGuard() {
        try {
            m_instrument->Bump(-m_size);
            if (!m_haveKept) return;
            // x + s - s need not be x again; the few bits left over are bumped away, which is exact
            // for a quote so close to the kept one.
            const double now = m_instrument->Quote();
            if (now != m_kept && std::isfinite(now) && std::isfinite(m_kept)) m_instrument->Bump(m_kept - now);
        } catch (...) {
            // Called from a destructor, which must not throw; the bump was taken back above or cannot be.
        }
    }

private:
    CalibrationInstrumentPtr m_instrument;
    double m_size;
    double m_kept = 0.0;
    bool m_haveKept = false;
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
