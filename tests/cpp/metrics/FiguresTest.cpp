// The figure list: a figure's record and its stand-in both come from its declaration; a throwing
// body leaves its stand-in flagged in the record's place and the figures after it still run; a
// family stands in whole; an optional figure leaves nothing; a value made by a fallback is flagged.
#include "kez/metrics/framework/Figures.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {
namespace {

const double kFiguresNaN = std::numeric_limits<double>::quiet_NaN();

MetricResult figuresDeclared(Metric metric, const char* bucket = "") {
    return makeMetricResult(metric, kFiguresNaN, "d", "currency",
                            MetricRecordSpec().currency("EUR").measureCurrency("EUR").bucket("BY_TENOR", bucket));
}

TEST(Figures, RecordsAndStandInsComeFromTheDeclaration) {
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.onFailure([](const std::string& text) { return "could not be computed: " + text; });
    figures.add(figuresDeclared(Metric::PV), [] { return 1.5; });
    figures.add(figuresDeclared(Metric::DV01), []() -> double { throw std::runtime_error("curve has no pillar"); });
    figures.add(figuresDeclared(Metric::CS01), "CS01", []() -> double { throw std::runtime_error("no spread curve"); });
    figures.add(figuresDeclared(Metric::DURATION), [] { return FigureValue::degraded(4.0, "bullet's duration"); });
    figures.add(figuresDeclared(Metric::QUANTITY),
                [] { return FigureValue::absent("a flat position has no quantity"); });
    figures.add(figuresDeclared(Metric::CONVEXITY), [] { return FigureValue::failed("no second difference"); });
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].metric_, Metric::PV);
    EXPECT_EQ(out[0].value, 1.5);
    EXPECT_EQ(out[0].value_measure_ccy, 1.5);
    EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(out[0].bucket_spec.bucket_schema, "BY_TENOR");
    // The stand-in is the declared record, NaN and flagged, with the list's reason.
    EXPECT_EQ(out[1].metric_, Metric::DV01);
    EXPECT_EQ(out[1].currency, "EUR");
    EXPECT_TRUE(std::isnan(out[1].value));
    EXPECT_TRUE(std::isnan(out[1].value_measure_ccy));
    EXPECT_EQ(out[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[1].provenance_detail, "could not be computed: curve has no pillar");
    // A figure's own context takes the place of the list's reason.
    EXPECT_EQ(out[2].provenance_detail, "CS01: no spread curve");
    EXPECT_EQ(out[3].value, 4.0);
    EXPECT_EQ(out[3].provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(out[3].provenance_detail, "bullet's duration");
    EXPECT_EQ(out[4].metric_, Metric::CONVEXITY);
    EXPECT_TRUE(std::isnan(out[4].value));
    EXPECT_EQ(out[4].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[4].provenance_detail, "no second difference");
}

// A fallback value is flagged ERROR_FALLBACK yet keeps its stated value in a family too, and a
// measure-currency value declared as a number stays.
TEST(Figures, AFallbackInAFamilyKeepsItsStatedValue) {
    MetricResult noMeasure = figuresDeclared(Metric::SPOT_PNL);
    noMeasure.value_measure_ccy = 0.0;
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.add(figuresDeclared(Metric::PV), [] { return FigureValue::fallback(0.0, "reported as 0"); });
    figures.family({noMeasure, figuresDeclared(Metric::RESIDUAL_PNL)}, [] {
        return std::vector<FigureValue>{FigureValue::fallback(-3.0, "stated"), 7.0};
    });
    ASSERT_EQ(out.size(), 3u);
    const double values[] = {0.0, -3.0, 7.0};
    const double measures[] = {0.0, 0.0, 7.0};
    const MetricProvenance flags[] = {MetricProvenance::ERROR_FALLBACK, MetricProvenance::ERROR_FALLBACK,
                                      MetricProvenance::NORMAL};
    const char* details[] = {"reported as 0", "stated", ""};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].value, values[i]) << i;
        EXPECT_EQ(out[i].value_measure_ccy, measures[i]) << i;
        EXPECT_EQ(out[i].provenance, flags[i]) << i;
        EXPECT_EQ(out[i].provenance_detail, details[i]) << i;
    }
}

// A measure-currency value declared as a number (a record without a measure currency holds 0)
// keeps it; one declared NaN takes the value.
TEST(Figures, AMeasureCurrencyValueDeclaredAsANumberStays) {
    MetricResult noMeasure = figuresDeclared(Metric::PV);
    noMeasure.measure_currency.clear();
    noMeasure.value_measure_ccy = 0.0;
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.add(noMeasure, [] { return 2.0; });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value, 2.0);
    EXPECT_EQ(out[0].value_measure_ccy, 0.0);
}

// An input that decides a figure's declaration (the record of the route it took) is made once,
// whether it was made is known before the figure is added, and the figure that reads an input that
// failed stands in with the input's text.
TEST(Figures, AnInputThatDecidesTheDeclarationIsMadeOnce) {
    int made = 0;
    FigureInput routed([&] {
        ++made;
        return 12.5;
    });
    FigureInput failing([&]() -> double {
        ++made;
        throw std::runtime_error("no tree");
    });
    std::vector<MetricResult> out;
    Figures figures(out);
    auto declared = [](bool closedForm) {
        MetricResult r = figuresDeclared(Metric::CONVEXITY);
        r.description = closedForm ? "closed form" : "bumped";
        return r;
    };
    figures.add(declared(routed.ok()), [&] { return routed(); });
    figures.add(declared(failing.ok()), [&] { return failing(); });
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(routed.ok());
    EXPECT_FALSE(failing.ok());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].description, "closed form");
    EXPECT_EQ(out[0].value, 12.5);
    EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(out[1].description, "bumped");
    EXPECT_TRUE(std::isnan(out[1].value));
    EXPECT_EQ(out[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[1].provenance_detail, "no tree");
}

// A fallback's number stays beside its flag, in the value and (declared NaN) the measure-currency
// value; a failed value is NaN in both.
TEST(Figures, AFallbackKeepsItsNumberAFailureDoesNot) {
    MetricResult noMeasure = figuresDeclared(Metric::CARRY_PNL);
    noMeasure.value_measure_ccy = 0.0;
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.add(figuresDeclared(Metric::DAILY_PNL), [] { return FigureValue::fallback(0.0, "no previous close"); });
    figures.add(noMeasure, [] { return FigureValue::fallback(-2.5, "no previous state"); });
    figures.add(figuresDeclared(Metric::MTM_PNL), [] { return FigureValue::failed("no trade price"); });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].value, 0.0);
    EXPECT_EQ(out[0].value_measure_ccy, 0.0);
    EXPECT_EQ(out[0].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(out[0].provenance_detail, "no previous close");
    EXPECT_EQ(out[1].value, -2.5);
    EXPECT_EQ(out[1].value_measure_ccy, 0.0);
    EXPECT_EQ(out[1].provenance_detail, "no previous state");
    EXPECT_TRUE(std::isnan(out[2].value));
    EXPECT_TRUE(std::isnan(out[2].value_measure_ccy));
}

struct FamilyCase {
    const char* name;
    int kind; // 0 values, 1 throws, 2 too few values
};

class FiguresFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FiguresFamily, AFamilyIsWrittenOrStandsInWhole) {
    const int kind = GetParam().kind;
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.family(
        {figuresDeclared(Metric::KRD, "2Y"), figuresDeclared(Metric::KRD, "5Y"), figuresDeclared(Metric::KRD, "10Y")},
        "key rates", [kind]() -> std::vector<FigureValue> {
            if (kind == 1) throw std::runtime_error("no 10Y pillar");
            if (kind == 2) return {1.0, 2.0};
            return {1.0, FigureValue::degraded(2.0, "interpolated"), 3.0};
        });
    figures.add(figuresDeclared(Metric::PV), [] { return 7.0; });
    ASSERT_EQ(out.size(), 4u);
    const char* labels[] = {"2Y", "5Y", "10Y"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].bucket_spec.bucket_value, labels[i]);
        if (kind == 0) {
            EXPECT_EQ(out[i].value, i + 1.0);
        } else {
            EXPECT_TRUE(std::isnan(out[i].value));
            EXPECT_EQ(out[i].provenance, MetricProvenance::ERROR_FALLBACK);
        }
    }
    if (kind == 0) {
        EXPECT_EQ(out[1].provenance, MetricProvenance::DEGRADED);
    } else if (kind == 1) {
        EXPECT_EQ(out[0].provenance_detail, "key rates: no 10Y pillar");
    } else {
        EXPECT_EQ(out[2].provenance_detail, "key rates: the figure gave 2 values for 3 records");
    }
    EXPECT_EQ(out[3].value, 7.0);
}

INSTANTIATE_TEST_SUITE_P(Figures, FiguresFamily,
                         ::testing::Values(FamilyCase{"values", 0}, FamilyCase{"throws", 1},
                                           FamilyCase{"too_few_values", 2}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

TEST(Figures, AnOptionalFigureThatThrowsLeavesNothing) {
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.optional(figuresDeclared(Metric::PV), "a horizon the snapshots do not price",
                     []() -> double { throw std::runtime_error("no snapshot"); });
    figures.optional(figuresDeclared(Metric::DV01), "never fails", [] { return 3.0; });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].metric_, Metric::DV01);
}

} // namespace
} // namespace metrics
} // namespace kez
