/*
 * Turns bucket and bump descriptions into colon-joined ids and fills the derived fields of a
 * metric record. The constructor and setMetric both take a record's number and name from its
 * Metric, so the three agree, while setRiskFactor takes the risk class from the prefix of the risk
 * factor id. Strings passed to the constructors come by value and are moved into place.
 */
#include "kez/metrics/MetricResult.hpp"

#include <cstdio>
#include <utility>

namespace kez {
namespace metrics {

BucketSpec::BucketSpec(std::string schema, std::string type, std::string value)
    : bucket_schema(std::move(schema)), bucket_type(std::move(type)), bucket_value(std::move(value)) {}

bool BucketSpec::isTotal() const { return bucket_schema == "TOTAL" && bucket_value.empty(); }

// An empty value gives plain "TOTAL" whatever the schema and type. Otherwise the parts are joined
// in order: "IR", "TENOR" and "5Y" give "IR:TENOR:5Y", and an empty schema is written as TOTAL.
std::string BucketSpec::toId() const {
    if (bucket_value.empty()) return "TOTAL";
    std::string id = bucket_schema.empty() ? std::string("TOTAL") : bucket_schema;
    id.reserve(id.size() + bucket_type.size() + bucket_value.size() + 2);
    id += ':';
    id += bucket_type;
    id += ':';
    id += bucket_value;
    return id;
}

BumpSpec::BumpSpec(std::string target, std::string method, std::string unit, double size)
    : bump_target(std::move(target)), bump_method(std::move(method)), bump_unit(std::move(unit)), bump_size(size) {}

bool BumpSpec::isEmpty() const { return bump_target.empty() || bump_size == 0.0; }

std::string BumpSpec::toId() const {
    if (isEmpty()) return std::string();
    // "%f" of the largest double is 309 digits before the point.
    char size[400];
    // Six decimals: 0.0001 ends the id as 0.000100, and sizes that print alike share one id.
    std::snprintf(size, sizeof size, "%f", bump_size);
    return bump_target + ':' + bump_method + ':' + bump_unit + ':' + size;
}

MetricResult::MetricResult(Metric metric, double value_, std::string currency_, UnitCode unitCode)
    : metric_(metric), metric_id(static_cast<std::int32_t>(metric)), metric_name(getMetricNameView(metric)), value(value_),
      unit_code(unitCode), currency(std::move(currency_)) {}

void MetricResult::setMetric(Metric metric) {
    metric_ = metric;
    metric_id = static_cast<std::int32_t>(metric);
    metric_name.assign(getMetricNameView(metric));
}

void MetricResult::setRiskFactor(const std::string& id) {
    risk_factor_id = id;
    const std::size_t colon = id.find(':');
    // The first colon at index 2 also makes id[0] and id[1] valid to read. "FX:EURUSD" sets FX; an
    // id of another shape or with another prefix leaves risk_class as it was.
    if (colon != 2) return;
    const char a = id[0], b = id[1];
    if (a == 'I' && b == 'R') risk_class = "RATES";
    else if (a == 'E' && b == 'Q') risk_class = "EQUITY";
    else if ((a == 'C' && b == 'M') || (a == 'C' && b == 'O')) risk_class = "COMMODITY";
    else if (a == 'F' && b == 'X') risk_class = "FX";
    else if (a == 'C' && b == 'R') risk_class = "CREDIT";
    else if (a == 'P' && b == 'M') risk_class = "PRECIOUS_METALS";
}

std::string MetricResult::unit() const {
    // Raw text wins over the code. Without it only CCY has a spelling here; other codes give an
    // empty string.
    if (!unit_raw.empty()) return unit_raw;
    return unit_code == UnitCode::CCY ? std::string("currency") : std::string();
}

KRDResult::KRDResult(std::string tenor_, double krdValue, std::string currency_, std::string unit_)
    : tenor(std::move(tenor_)), krd_value(krdValue), currency(std::move(currency_)), unit(std::move(unit_)) {}

TenorSet::TenorSet(std::string code_, std::vector<std::string> tenors_, std::string description_)
    : code(std::move(code_)), tenors(std::move(tenors_)), description(std::move(description_)) {}

} // namespace metrics
} // namespace kez
