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
    // Saved before flagging, which can replace the numbers; a fallback of 0 on a record declared
    // with NaN ends as 0 in both fields.
    const double measure = record.value_measure_ccy;
    setProvenance(record, value.provenance, value.reason);
    // A fallback's number stays beside its flag.
    if (value.keepsValue) {
        record.value = value.value;
        record.value_measure_ccy = measure;
    }
}

void Figures::noteFailure() { failure_ = currentExceptionText(); }

std::string Figures::reasonFor(const char* context) const {
    if (context != nullptr) return std::string(context) + ": " + failure_;
    if (reason_) return reason_(failure_);
    return failure_;
}

void Figures::flagFailed(MetricResult& record, const std::string& why) {
    setProvenance(record, MetricProvenance::ERROR_FALLBACK, why);
}

void Figures::leftOut(const char* whyAbsent) {
    logWarn(std::string("a figure left out (") + whyAbsent + "): " + failure_);
}

} // namespace metrics
} // namespace kez
