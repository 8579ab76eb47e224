#include "kez/metrics/framework/Measures.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"

namespace kez {
namespace metrics {

Measure::Measure(Body b, MetricResult standIn, Reason r, Settle t)
    : body(std::move(b)), standIns([record = std::move(standIn)] { return std::vector<MetricResult>{record}; }),
      reason(std::move(r)), settle(std::move(t)) {}

Measure Measure::raising(Body b, Settle t) {
    Measure measure(std::move(b), StandIns(), Reason(), std::move(t));
    measure.raises = true;
    return measure;
}

void runMeasures(std::vector<MetricResult>& out, const std::vector<Measure>& measures) {
    for (const Measure& measure : measures) {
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
            failure = currentExceptionText();
        }
        if (!failed) {
            if (measure.settle) measure.settle(out, first);
            continue;
        }
        out.resize(first);
        if (!measure.standIns) continue;
        const std::string why = measure.reason ? measure.reason(failure) : failure;
        for (MetricResult record : measure.standIns()) {
            setProvenance(record, MetricProvenance::ERROR_FALLBACK, why);
            out.push_back(std::move(record));
        }
    }
}

std::vector<MetricResult> runMeasures(const std::vector<Measure>& measures) {
    std::vector<MetricResult> out;
    runMeasures(out, measures);
    return out;
}

} // namespace metrics
} // namespace kez
