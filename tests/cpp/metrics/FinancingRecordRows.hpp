#pragma once

// Expected record rows of the financing adapters, written out field by field, and one comparison
// that checks a whole record list against them.

#include "kez/metrics/framework/MetricResult.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kez_test {

// The money-market and lending form: metric, value, currency, unit code and description only.
inline kez::metrics::MetricResult lendingRow(kez::metrics::Metric metric, double value, const std::string& description,
                                             kez::metrics::UnitCode unit, const std::string& currency = "CNY") {
    kez::metrics::MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.currency = currency;
    r.unit_code = unit;
    r.description = description;
    return r;
}

// The rate form: the unit text kept, risk class RATES, measured in the record's own currency.
inline kez::metrics::MetricResult rateRow(kez::metrics::Metric metric, double value, const std::string& description,
                                          const std::string& unitText, kez::metrics::UnitCode unit,
                                          const std::string& currency = "CNY") {
    kez::metrics::MetricResult r = lendingRow(metric, value, description, unit, currency);
    r.unit_raw = unitText;
    r.risk_class = "RATES";
    r.measure_currency = currency;
    r.value_measure_ccy = value;
    return r;
}

inline bool financingClose(double a, double b, double relative) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Every field the adapters write, in order; values to a relative tolerance.
inline void expectRecords(const std::vector<kez::metrics::MetricResult>& actual,
                          const std::vector<kez::metrics::MetricResult>& expected, double relative = 1e-12) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        SCOPED_TRACE("record " + std::to_string(i) + " " + e.metric_name + " " + e.description);
        EXPECT_EQ(a.metric_, e.metric_);
        EXPECT_EQ(a.metric_id, e.metric_id);
        EXPECT_EQ(a.metric_name, e.metric_name);
        EXPECT_TRUE(financingClose(a.value, e.value, relative)) << a.value << " vs " << e.value;
        EXPECT_EQ(a.description, e.description);
        EXPECT_EQ(a.unit_code, e.unit_code);
        EXPECT_EQ(a.unit_raw, e.unit_raw);
        EXPECT_EQ(a.currency, e.currency);
        EXPECT_EQ(a.bucket_spec.bucket_schema, e.bucket_spec.bucket_schema);
        EXPECT_EQ(a.bucket_spec.bucket_type, e.bucket_spec.bucket_type);
        EXPECT_EQ(a.bucket_spec.bucket_value, e.bucket_spec.bucket_value);
        EXPECT_EQ(a.risk_class, e.risk_class);
        EXPECT_EQ(a.risk_factor_id, e.risk_factor_id);
        EXPECT_EQ(a.leg, e.leg);
        EXPECT_EQ(a.bump_spec.bump_target, e.bump_spec.bump_target);
        EXPECT_EQ(a.bump_spec.bump_method, e.bump_spec.bump_method);
        EXPECT_EQ(a.bump_spec.bump_unit, e.bump_spec.bump_unit);
        EXPECT_EQ(a.bump_spec.bump_size, e.bump_spec.bump_size);
        EXPECT_EQ(a.measure_currency, e.measure_currency);
        EXPECT_TRUE(financingClose(a.value_measure_ccy, e.value_measure_ccy, relative));
        EXPECT_EQ(a.provenance, e.provenance);
    }
}

} // namespace kez_test
