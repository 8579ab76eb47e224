#pragma once

#include "kez/metrics/framework/MetricTypes.hpp"

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The bucket a metric value belongs to: a total, a tenor, a horizon, a component or a sub-metric.
struct BucketSpec {
    std::string bucket_schema = "TOTAL"; // "TOTAL", "BY_TENOR", "BY_EXPIRY", "BY_HORIZON", "BY_COMPONENT", ...
    std::string bucket_type;             // "TENOR", "HORIZON", "COMPONENT", "PRICE_TYPE", "SUB_METRIC" or empty
    std::string bucket_value;            // the label itself; empty for a total

    BucketSpec() = default;
    BucketSpec(std::string schema, std::string type, std::string value);
    // Copies skip the library call for empty texts (see MetricResult).
    BucketSpec(const BucketSpec& other);
    BucketSpec(BucketSpec&& other) noexcept;
    BucketSpec& operator=(const BucketSpec&) = default;
    BucketSpec& operator=(BucketSpec&&) noexcept = default;

    // Schema exactly "TOTAL" and no label; the type is not looked at.
    bool isTotal() const;
    // The aggregation key: "TOTAL" without a label, else "<schema or TOTAL>:<type>:<label>".
    std::string toId() const;
};

// The bump that produced a sensitivity.
struct BumpSpec {
    std::string bump_target; // "SPOT", "RATE", "VOL", "TIME", "DIVIDEND", "FUNDING", ...
    std::string bump_method; // "ABSOLUTE" or "RELATIVE"
    std::string bump_unit;   // "BP", "PCT", "DAY", "PRICE_UNIT"
    double bump_size = 0.0;  // in bump_unit

    BumpSpec() = default;
    BumpSpec(std::string target, std::string method, std::string unit, double size);
    BumpSpec(const BumpSpec& other);
    BumpSpec(BumpSpec&& other) noexcept;
    BumpSpec& operator=(const BumpSpec&) = default;
    BumpSpec& operator=(BumpSpec&&) noexcept = default;

    // No target, or a size of exactly zero (a NaN size is a bump).
    bool isEmpty() const;
    // The aggregation key: empty when isEmpty(), else "<target>:<method>:<unit>:<size %f>".
    std::string toId() const;
};

// One risk figure with everything needed to label, aggregate and audit it.
struct MetricResult {
    Metric metric_ = Metric::PV;
    std::int32_t metric_id = 0; // the value of metric_ after a constructor or setMetric
    std::string metric_name = "PV";
    double value = 0.0;
    UnitCode unit_code = UnitCode::CCY;
    std::string unit_raw; // the unit as the producer wrote it
    std::string currency;
    BucketSpec bucket_spec;
    std::string risk_class;     // "RATES", "EQUITY", "COMMODITY", "FX", "CREDIT", "PRECIOUS_METALS"
    std::string risk_factor_id; // "<class>:<kind>:<name>", such as "IR:SWAP_CURVE:CNY"
    std::string leg;
    BumpSpec bump_spec;
    std::string time_unit;
    std::string run_id;
    std::string var_method;
    std::string var_schema;
    std::string stress_period_name;
    double confidence_level = 0.0;
    double normalized_value = 0.0;
    std::string valuation_date;
    std::string snapshot_id;
    std::string time_bucket_id;
    std::string window_start_date;
    std::string window_end_date;
    std::string anchor_type;
    std::string description;
    std::string measure_currency;
    double value_measure_ccy = 0.0;
    MetricProvenance provenance = MetricProvenance::NORMAL;
    std::string provenance_detail; // why, when provenance is not NORMAL

    MetricResult() = default;
#ifndef SWIG
    // The currency is copied: it is short (held in the text itself), and a copy made from a
    // reference costs less than one made into a parameter and then moved.
    MetricResult(Metric metric, double value, const std::string& currency, UnitCode unitCode);
#else
    // To Python the text is a value either way; its signature stays the one help() has shown.
    MetricResult(Metric metric, double value, std::string currency, UnitCode unitCode);
#endif
    // Most of a record's texts are empty, and adapters hand out copies of laid-out records by the
    // dozen: the copy constructor copies only the texts that hold something (a field added above
    // must be added to it; MetricResult.cpp checks the size).
    MetricResult(const MetricResult& other);
    // Moves likewise leave the empty texts alone (a text moved within its small-string buffer is a
    // library copy call).
    MetricResult(MetricResult&& other) noexcept;
    MetricResult& operator=(const MetricResult&) = default;
    MetricResult& operator=(MetricResult&&) noexcept = default;

    // Sets the metric, its id and its canonical name; nothing else changes.
    void setMetric(Metric metric);
    // Stores the identifier and takes the risk class from its two-letter prefix (IR, EQ, CM, CO,
    // FX, CR, PM, case-sensitive); any other identifier leaves the risk class as it was.
    void setRiskFactor(const std::string& id);
    // unit_raw when given; else "currency" for a currency amount; else empty.
    std::string unit() const;
};

// One key-rate duration figure.
struct KRDResult {
    std::string tenor;
    double krd_value = 0.0;
    std::string currency = "USD";
    std::string unit = "per 1bp";

    KRDResult() = default;
    KRDResult(std::string tenor, double krdValue, std::string currency = "USD", std::string unit = "per 1bp");
};

// A named list of tenors.
struct TenorSet {
    std::string code;
    std::vector<std::string> tenors;
    std::string description;

    TenorSet(std::string code, std::vector<std::string> tenors, std::string description = "");
};

} // namespace metrics
} // namespace kez
