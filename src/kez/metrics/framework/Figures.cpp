#include "kez/metrics/framework/Figures.hpp"

#include "kez/core/Logger.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <cmath>

namespace kez {
namespace metrics {

void fillDeclaredRecord(MetricResult& record, const FigureValue& value) {
    record.value = value.value;
    if (std::isnan(record.value_measure_ccy)) record.value_measure_ccy = value.value;
    if (value.provenance == MetricProvenance::NORMAL) return;
    const double measure = record.value_measure_ccy;
    setProvenance(record, value.provenance, value.reason);
    // A fallback's number stays beside its flag.
    if (value.keepsValue) {
        record.value = value.value;
        record.value_measure_ccy = measure;
    }
}

void Figures::noteFailure() { failure_ = currentExceptionText(); }

void Figures::standIn(MetricResult& record, const char* context) {
    std::string why;
    if (context != nullptr)
        why = std::string(context) + ": " + failure_;
    else if (reason_)
        why = reason_(failure_);
    else
        why = failure_;
    setProvenance(record, MetricProvenance::ERROR_FALLBACK, why);
}

void Figures::leftOut(const char* whyAbsent) {
    logWarn(std::string("a figure left out (") + whyAbsent + "): " + failure_);
}

} // namespace metrics
} // namespace kez
