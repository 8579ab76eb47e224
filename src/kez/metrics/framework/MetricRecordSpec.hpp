#pragma once

#include "kez/metrics/framework/MetricResult.hpp"

#include <string>

namespace kez {
namespace metrics {

// The library's default currency: what a record, a flow or a curve key names when its product
// gives no currency of its own.
inline constexpr const char* kDefaultCurrency = "CNY";

// The words of a record besides its metric, value, description and unit, each set by name so that
// two texts cannot change places. An adapter builds one and copies it where a record differs.
class MetricRecordSpec {
public:
    MetricRecordSpec& currency(const std::string& code) { return set(currency_, code); }
    MetricRecordSpec& riskClass(const std::string& name) { return set(risk_class_, name); }
    MetricRecordSpec& riskFactor(const std::string& id) { return set(risk_factor_, id); }
    // The bucket from a schema word and a label, as makeBucketSpec reads them ("TOTAL" and none until set).
    MetricRecordSpec& bucket(const std::string& schema, const std::string& label) {
        bucket_label_ = label;
        return set(bucket_schema_, schema);
    }
    MetricRecordSpec& leg(const std::string& name) { return set(leg_, name); }
    // The bump from a target word and a size, as makeBumpSpec reads them (none until set).
    MetricRecordSpec& bump(const std::string& target, double size) {
        bump_size_ = size;
        return set(bump_target_, target);
    }
    MetricRecordSpec& measureCurrency(const std::string& code) { return set(measure_currency_, code); }

    const std::string& currency() const { return currency_; }
    const std::string& riskClass() const { return risk_class_; }
    const std::string& riskFactor() const { return risk_factor_; }
    const std::string& bucketSchema() const { return bucket_schema_; }
    const std::string& bucketLabel() const { return bucket_label_; }
    const std::string& leg() const { return leg_; }
    const std::string& bumpTarget() const { return bump_target_; }
    double bumpSize() const { return bump_size_; }
    const std::string& measureCurrency() const { return measure_currency_; }

private:
    MetricRecordSpec& set(std::string& field, const std::string& text) {
        field = text;
        return *this;
    }

    std::string currency_;
    std::string risk_class_;
    std::string risk_factor_;
    std::string bucket_schema_ = "TOTAL";
    std::string bucket_label_;
    std::string leg_;
    std::string bump_target_;
    double bump_size_ = 0.0;
    std::string measure_currency_;
};

// One record from the spec (the builder behind makeMetricResult of MetricBuilders): unit code parsed
// from the unit text, bucket and bump from makeBucketSpec and makeBumpSpec, the value in measure
// currency equal to the value, provenance NORMAL. Inside an adapter the name needs its namespace
// (`metrics::makeMetricResult`): Instrument's member of that name hides it.
MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                              const MetricRecordSpec& spec);

} // namespace metrics
} // namespace kez
