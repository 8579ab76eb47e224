// The measure list: a throwing measure's records are taken back and its stand-ins flagged; the
// measures after it still run; settle sees only the records of the measure it follows.
#include "kez/metrics/framework/Measures.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace kez {
namespace metrics {
namespace {

MetricResult rec(Metric metric, double value) {
    return makeMetricResult(metric, value, "d", "currency", MetricRecordSpec().currency("EUR").measureCurrency("EUR"));
}

TEST(Measures, AThrowingMeasureLeavesItsStandInsFlaggedAndTheOthersRun) {
    std::vector<std::size_t> settledFrom;
    const auto settle = [&](std::vector<MetricResult>& out, std::size_t first) {
        settledFrom.push_back(first);
        for (std::size_t i = first; i < out.size(); ++i) setProvenance(out[i], MetricProvenance::DEGRADED, "settled");
    };
    const std::vector<MetricResult> out = runMeasures({
        Measure::optional([](std::vector<MetricResult>& o) { o.push_back(rec(Metric::PV, 1.0)); }, "never fails"),
        Measure(
            [](std::vector<MetricResult>& o) {
                o.push_back(rec(Metric::DV01, 2.0));
                throw std::runtime_error("curve has no pillar");
            },
            rec(Metric::DV01, 0.0), [](const std::string& text) { return "DV01: " + text; }, settle),
        Measure::optional([](std::vector<MetricResult>&) { throw std::runtime_error("no horizon"); },
                          "a horizon family writes what its snapshots price"),
        Measure([](std::vector<MetricResult>& o) { o.push_back(rec(Metric::CS01, 3.0)); },
                [] { return std::vector<MetricResult>{rec(Metric::CS01, 0.0)}; }, Measure::Reason(), settle),
    });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].metric_, Metric::PV);
    EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(out[1].metric_, Metric::DV01);
    EXPECT_TRUE(std::isnan(out[1].value));
    EXPECT_TRUE(std::isnan(out[1].value_measure_ccy));
    EXPECT_EQ(out[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[1].provenance_detail, "DV01: curve has no pillar");
    EXPECT_EQ(out[2].metric_, Metric::CS01);
    EXPECT_EQ(out[2].value, 3.0);
    EXPECT_EQ(out[2].provenance, MetricProvenance::DEGRADED);
    // Settle ran once, after the measure that returned, from its own first record.
    ASSERT_EQ(settledFrom.size(), 1u);
    EXPECT_EQ(settledFrom[0], 2u);
}

// A made stand-in is made only for a measure that throws, and flagged as a kept one is.
TEST(Measures, AMadeStandInIsMadeOnlyWhenItsMeasureThrows) {
    int made = 0;
    const auto make = [&made] {
        ++made;
        return rec(Metric::OAS, 0.0);
    };
    const std::vector<MetricResult> out = runMeasures({
        Measure([](std::vector<MetricResult>& o) { o.push_back(rec(Metric::PV, 1.0)); }, Measure::MakeStandIn(make)),
        Measure([](std::vector<MetricResult>&) { throw std::runtime_error("tree refused the curve"); },
                Measure::MakeStandIn(make), [](const std::string& text) { return "OAS: " + text; }),
    });
    EXPECT_EQ(made, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].metric_, Metric::OAS);
    EXPECT_TRUE(std::isnan(out[1].value));
    EXPECT_EQ(out[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[1].provenance_detail, "OAS: tree refused the curve");
}

TEST(Measures, TheReasonIsTheExceptionTextWithoutAReasonFunction) {
    std::vector<MetricResult> out{rec(Metric::PV, 1.0)};
    runMeasures(out, {Measure([](std::vector<MetricResult>&) { throw std::invalid_argument("no valuation curve"); },
                              rec(Metric::DELTA, 5.0))});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].provenance_detail, "no valuation curve");
    EXPECT_TRUE(std::isnan(out[1].value));
}

TEST(Measures, ARaisingMeasureFailsTheListWithoutItsRecords) {
    std::vector<MetricResult> out;
    bool after = false;
    EXPECT_THROW(runMeasures(out, {Measure([](std::vector<MetricResult>& o) { o.push_back(rec(Metric::PV, 1.0)); },
                                           rec(Metric::PV, 0.0)),
                                   Measure::raising([](std::vector<MetricResult>& o) {
                                       o.push_back(rec(Metric::DV01, 2.0));
                                       throw std::invalid_argument("quote is NaN");
                                   }),
                                   Measure::optional([&](std::vector<MetricResult>&) { after = true; }, "test")}),
                 std::invalid_argument);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].metric_, Metric::PV);
    EXPECT_FALSE(after);
    // One that returns keeps its records as any other, and its settle runs on them.
    runMeasures(out, {Measure::raising([](std::vector<MetricResult>& o) { o.push_back(rec(Metric::CS01, 3.0)); },
                                       [](std::vector<MetricResult>& o, std::size_t first) {
                                           setProvenance(o[first], MetricProvenance::DEGRADED, "settled");
                                       })});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].value, 3.0);
    EXPECT_EQ(out[1].provenance, MetricProvenance::DEGRADED);
}

// A body alone is no measure: a figure without stand-ins says why it may be left out
// (Measure::optional) or fails the list (Measure::raising), so none vanishes by the shortest spelling.
static_assert(!std::is_convertible_v<Measure::Body, Measure>, "a body alone must not make a measure");
static_assert(!std::is_constructible_v<Measure, Measure::Body>, "a body alone must not make a measure");

} // namespace
} // namespace metrics
} // namespace kez
