/*
 * Four runMeasures overloads end in one loop over a pointer range, so a stored vector and a list
 * written in place follow identical rules. The loop notes the list's length before each body runs;
 * that index lets a failure cut the list back and tells settle where the new records begin. The
 * constructors and the two factories only decide which members are filled, and the loop picks its
 * failure path from those.
 */
#include "kez/metrics/framework/Measures.hpp"

#include "kez/core/Logger.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <memory>

namespace kez {
namespace metrics {

// The record sits behind a shared pointer because copying a std::function copies its captures:
// copies of the measure share one record, and a new one is built only when makeStandIn is called.
Measure::Measure(Body b, MetricResult standIn, Reason r, Settle t)
    : body(std::move(b)),
      makeStandIn([record = std::make_shared<const MetricResult>(std::move(standIn))] { return *record; }),
      reason(std::move(r)), settle(std::move(t)) {}

Measure::Measure(Body b, MakeStandIn makeStandIn, Reason r, Settle t)
    : body(std::move(b)), makeStandIn(std::move(makeStandIn)), reason(std::move(r)), settle(std::move(t)) {}

Measure Measure::raising(Body b, Settle t) {
    Measure measure(std::move(b), StandIns(), Reason(), std::move(t));
    measure.raises = true;
    return measure;
}

Measure Measure::optional(Body b, std::string whyAbsent) {
    Measure measure(std::move(b), StandIns());
    measure.absentBecause = std::move(whyAbsent);
    return measure;
}

namespace {

void runMeasureRange(std::vector<MetricResult>& out, const Measure* begin, const Measure* end) {
    for (const Measure* it = begin; it != end; ++it) {
        const Measure& measure = *it;
        const std::size_t first = out.size();
        std::string failure;
        bool failed = false;
        try {
            measure.body(out);
        } catch (...) {
            if (measure.raises) {
                out.resize(first);
                throw;
            }
            failed = true;
            // The text must be taken inside the handler, since currentExceptionText rethrows the
            // exception being handled.
            failure = currentExceptionText();
        }
        if (!failed) {
            if (measure.settle) measure.settle(out, first);
            continue;
        }
        out.resize(first);
        if (!measure.standIns && !measure.makeStandIn) {
            logWarn("a figure left out (" + measure.absentBecause + "): " + failure);
            continue;
        }
        const std::string why = measure.reason ? measure.reason(failure) : failure;
        const std::size_t standing = out.size();
        if (measure.makeStandIn)
            out.push_back(measure.makeStandIn());
        else
            for (MetricResult& record : measure.standIns()) out.push_back(std::move(record));
        for (std::size_t i = standing; i < out.size(); ++i)
            setProvenance(out[i], MetricProvenance::ERROR_FALLBACK, why);
    }
}

} // namespace

void runMeasures(std::vector<MetricResult>& out, const std::vector<Measure>& measures) {
    runMeasureRange(out, measures.data(), measures.data() + measures.size());
}

void runMeasures(std::vector<MetricResult>& out, std::initializer_list<Measure> measures) {
    runMeasureRange(out, measures.begin(), measures.end());
}

std::vector<MetricResult> runMeasures(const std::vector<Measure>& measures) {
    std::vector<MetricResult> out;
    runMeasures(out, measures);
    return out;
}

std::vector<MetricResult> runMeasures(std::initializer_list<Measure> measures) {
    std::vector<MetricResult> out;
    runMeasures(out, measures);
    return out;
}

} // namespace metrics
} // namespace kez
