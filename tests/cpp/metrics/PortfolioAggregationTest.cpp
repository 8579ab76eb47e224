/*
 * Checks how metric records from children or members are merged into records of a parent, and what
 * is derived from them: concentration figures, bucket exposures and netting groups. Most tests
 * build small inputs with rec, run one aggregation, look the result up with find and compare
 * value, provenance and labels against arithmetic done by hand. The text from makeAggregationKey
 * decides which records meet, so the key tests come first and the later sections build on them.
 * Provenance matters as much as the number: a figure that is partial, carried over or not
 * computable must be flagged and, where a detail is expected, say why. Member tests reach the
 * aggregation through callbacks, some of which throw on purpose.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/portfolio/MetricAggregation.hpp"
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {
namespace PortfolioAggregationTest {

using namespace kez::metrics;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The defaults describe an unbucketed CNY figure per basis point, which suits DV01; other metrics
// pass their own unit. An empty bucket means the record belongs to no bucket.
MetricResult rec(Metric metric, double value, const std::string& ccy = "CNY", UnitCode unit = UnitCode::CCY_PER_BP,
                 const std::string& schema = "TOTAL", const std::string& bucket = "") {
    MetricResult r(metric, value, ccy, unit);
    // The metric is passed along with schema and bucket, and the bucket type is filled in here:
    // BY_TENOR with 5Y yields type TENOR, as the expected key "BY_TENOR:TENOR:5Y" shows.
    r.bucket_spec = makeBucketSpec(schema, bucket, metric);
    // Both amounts start equal. A test that later changes value has to change value_measure_ccy
    // too, or the record carries two different figures.
    r.value_measure_ccy = value;
    return r;
}

// Returns the first record of the metric, so it suits results where the metric occurs once. The
// pointer points into the given vector: keep the vector in a variable, or use the pointer within
// the same expression.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

// ---- keys and the merge check

TEST(AggregationKey, SegmentsInOrder) {
    // The key opens with the metric's number (40 for DV01, 0 for PV) and ends its common part with
    // the unit number. Empty fields add no segment, so a plain PV shows only bucket, currency and
    // unit. A bump's size is written with six decimals, which turns 1.0 into 1.000000.
    MetricResult bumped = rec(Metric::DV01, 1.0);
    bumped.risk_factor_id = "IR:SWAP_CURVE:CNY";
    bumped.bump_spec = BumpSpec("CURVE", "PARALLEL", "BP", 1.0);
    MetricResult tenor = rec(Metric::DV01, 1.0, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "5Y");
    tenor.risk_factor_id = "IR:SWAP_CURVE:CNY";
    MetricResult pv = rec(Metric::PV, 1.0, "CNY", UnitCode::CCY);
    // The empty currency leaves the ccy segment out altogether. For this cash flow the risk class
    // appears as flow_type, and it follows the unit together with the time bucket.
    MetricResult flow = rec(Metric::CASHFLOW, 1.0, "", UnitCode::CCY);
    flow.risk_class = "COUPON";
    flow.leg = "FIXED";
    flow.time_bucket_id = "2026Q1";
    // A bump of size 0 counts as no bump: its key has to equal that of the plain PV, so the two
    // would merge.
    MetricResult zeroBump = pv;
    zeroBump.bump_spec = BumpSpec("CURVE", "PARALLEL", "BP", 0.0);
    const std::tuple<MetricResult, const char*> rows[] = {
        {bumped, "40|bucket:TOTAL|ccy:CNY|rf:IR:SWAP_CURVE:CNY|bump:CURVE:PARALLEL:BP:1.000000|unit:1"},
        {tenor, "40|bucket:BY_TENOR:TENOR:5Y|ccy:CNY|rf:IR:SWAP_CURVE:CNY|unit:1"},
        {pv, "0|bucket:TOTAL|ccy:CNY|unit:0"},
        {zeroBump, "0|bucket:TOTAL|ccy:CNY|unit:0"},
        {flow, "145|bucket:TOTAL|leg:FIXED|unit:0|flow_type:COUPON|tb:2026Q1"},
    };
    for (const auto& row : rows) EXPECT_EQ(makeAggregationKey(std::get<0>(row)), std::get<1>(row));
}

// Each mismatching pair differs from its partner in one respect, so each message can be tied to
// one check. Rows with an empty text are pairs that must be accepted.
TEST(AggregationKey, CompatibilityCheckTexts) {
    MetricResult a = rec(Metric::DV01, 1.0, "CNY", UnitCode::CCY_PER_BP);
    MetricResult unit = a;
    unit.unit_code = UnitCode::CCY;
    MetricResult ccy = rec(Metric::DV01, 1.0, "USD");
    // A record without a currency does not conflict with one in CNY; only two different non-empty
    // currencies, such as CNY and USD, are refused.
    MetricResult noCcy = rec(Metric::DV01, 1.0, "");
    MetricResult bumpA = a, bumpB = a, idle = a;
    bumpA.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 1.0);
    bumpB.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 10.0);
    // Size 0 again means no bump, so this record is compatible with bumpA although 0 and 1 differ.
    // Sizes 1 and 10 in bumpA and bumpB are a real conflict.
    idle.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0);
    const std::tuple<MetricResult, MetricResult, const char*> rows[] = {
        {a, unit, "Unit code mismatch in aggregation: 1 vs 0 for metric DV01"},
        {a, ccy, "Currency mismatch in aggregation: CNY vs USD for metric DV01"},
        {bumpA, bumpB,
         "Bump spec mismatch in aggregation: RATE:ABSOLUTE:BP:1.000000 vs RATE:ABSOLUTE:BP:10.000000 for metric DV01"},
        {a, noCcy, ""},
        {bumpA, idle, ""},
    };
    for (const auto& row : rows) {
        const std::string expected = std::get<2>(row);
        // Both outcomes are checked. If nothing is thrown, the expected text must be empty; if a
        // runtime_error arrives, its message must equal the text exactly, so an unwanted throw on
        // an accepted pair fails as well.
        try {
            checkAggregationCompatible(std::get<0>(row), std::get<1>(row));
            EXPECT_EQ(expected, "");
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

// Records merge when their key texts agree, whatever fields the texts were made from: sizes that
// print alike, a bucket without a value under any schema, an empty schema and "TOTAL", and texts
// that read the same across a separator.
TEST(AggregationKey, EqualTextsMergeAsOne) {
    // At six decimals the sizes 1e-7 and 2e-7 both read 0.000000, so the key cannot tell the two
    // bumps apart.
    MetricResult smallA = rec(Metric::DV01, 1.0), smallB = rec(Metric::DV01, 2.0);
    smallA.bump_spec = BumpSpec("CURVE", "PARALLEL", "BP", 1e-7);
    smallB.bump_spec = BumpSpec("CURVE", "PARALLEL", "BP", 2e-7);
    MetricResult totalA = rec(Metric::ANNUITY, 1.0, "CNY", UnitCode::CCY), totalB = totalA;
    // With no bucket value the schema and type drop out of the key text, which then reads the same
    // as that of totalA under TOTAL.
    totalB.bucket_spec = BucketSpec("BY_TENOR", "TENOR", "");
    totalB.value = totalB.value_measure_ccy = 2.0;
    MetricResult schemaA = rec(Metric::CURVE_DV01, 1.0), schemaB = schemaA;
    schemaA.bucket_spec = BucketSpec("", "TENOR", "5Y");
    schemaB.bucket_spec = BucketSpec("TOTAL", "TENOR", "5Y");
    schemaB.value = schemaB.value_measure_ccy = 2.0;
    // Joined with colons, both specs read S:A:B:C, although the type is "A:B" in one and "A" in
    // the other.
    MetricResult splitA = rec(Metric::BUTTERFLY_DV01, 1.0), splitB = splitA;
    splitA.bucket_spec = BucketSpec("S", "A:B", "C");
    splitB.bucket_spec = BucketSpec("S", "A", "B:C");
    splitB.value = splitB.value_measure_ccy = 2.0;
    const std::vector<std::pair<MetricResult, MetricResult>> pairs = {
        {smallA, smallB}, {totalA, totalB}, {schemaA, schemaB}, {splitA, splitB}};
    for (const auto& pair : pairs) {
        // Each pair runs in two layouts: one record in each of two children, then both records in
        // a single child. Merging must work across children and within one.
        for (const auto& children : {std::vector<std::vector<MetricResult>>{{pair.first}, {pair.second}},
                                     std::vector<std::vector<MetricResult>>{{pair.first, pair.second}}}) {
            const auto out = aggregateParentMetrics(children, "BOOK", "PARENT");
            // The size is asserted before out[0] is read. Two records here would mean the pair was
            // kept apart; the key is printed to show which pair failed.
            ASSERT_EQ(out.size(), 1u) << makeAggregationKey(pair.first);
            EXPECT_EQ(out[0].value, 3.0) << makeAggregationKey(pair.first); // 1 + 2
        }
    }
}

// ---- built-in parent rules

TEST(ParentAggregation, SumsLabelsAndOrder) {
    // The same accrued record goes into both children, at a different position each time, so the
    // sum 3 + 3 = 6 depends on the key and not on where the record stands.
    MetricResult accrued = rec(Metric::ACCRUED_INTEREST, 3.0, "CNY", UnitCode::CCY);
    MetricResult dirtyA = rec(Metric::DIRTY_PRICE, 101.5, "CNY", UnitCode::CCY);
    MetricResult dirtyB = rec(Metric::DIRTY_PRICE, 99.0, "CNY", UnitCode::CCY);
    const auto out = aggregateParentMetrics(
        {{accrued, rec(Metric::DV01, -120.0), dirtyA}, {rec(Metric::DV01, -80.0), dirtyB, accrued}}, "BOOK", "PARENT");
    ASSERT_EQ(out.size(), 3u);
    // "40|..." sorts before "7|...": key order, not metric order.
    EXPECT_EQ(out[0].metric_, Metric::DV01);
    // -120 + -80. The sign is kept, so short and long positions can offset each other.
    EXPECT_DOUBLE_EQ(out[0].value, -200.0);
    EXPECT_EQ(out[0].description, "PARENT: Aggregated DV01");
    // The input records had the schema TOTAL; the output carries the label passed as the last
    // argument instead.
    EXPECT_EQ(out[0].bucket_spec.bucket_schema, "PARENT");
    EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(out[1].metric_, Metric::ACCRUED_INTEREST);
    EXPECT_DOUBLE_EQ(out[1].value, 6.0);
    EXPECT_EQ(out[2].metric_, Metric::DIRTY_PRICE);
    // Prices are not added: the first child's 101.5 is carried over, where a sum would give 200.5.
    // The description says so and names BOOK, unlike that of an aggregated record, which names the
    // metric.
    EXPECT_DOUBLE_EQ(out[2].value, 101.5);
    EXPECT_EQ(out[2].description, "PARENT: BOOK (Not Aggregated)");
    // One child's price is no price of the book: flagged, naming the child it comes from.
    EXPECT_EQ(out[2].provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(out[2].provenance_detail, "not aggregated: the figure of child 0 alone");
    EXPECT_EQ(out[2].bucket_spec.bucket_schema, "PARENT");
    // No children, or children without records, give an empty result rather than records with the
    // value 0.
    EXPECT_TRUE(aggregateParentMetrics({}, "BOOK", "PARENT").empty());
    EXPECT_TRUE(aggregateParentMetrics({{}, {}}, "BOOK", "PARENT").empty());
}

TEST(ParentAggregation, WeightedAverageWeights) {
    // Weights: |AGGREGATION_WEIGHT| 3, nominals 100 + 50 = 150, market -10 left out:
    // (3 x 5 + 150 x 2) / 153 = 315 / 153.
    const std::vector<std::vector<MetricResult>> children = {
        {rec(Metric::DURATION, 5.0, "CNY", UnitCode::YEAR), rec(Metric::AGGREGATION_WEIGHT, -3.0)},
        {rec(Metric::DURATION, 2.0, "CNY", UnitCode::YEAR), rec(Metric::START_NOMINAL, 100.0),
         rec(Metric::END_NOMINAL, 50.0)},
        {rec(Metric::DURATION, 7.0, "CNY", UnitCode::YEAR), rec(Metric::PV, -10.0, "CNY", UnitCode::CCY)}};
    // Each child's weight comes from the records that stand beside its duration, so the weight
    // records have to be in the same child as the figure they weight.
    const auto all = aggregateParentMetrics(children, "BOOK", "PARENT");
    const MetricResult* duration = find(all, Metric::DURATION);
    ASSERT_NE(duration, nullptr);
    EXPECT_NEAR(duration->value, 315.0 / 153.0, 1e-12);
    EXPECT_NEAR(duration->value, 2.0588235294, 1e-10);

    // Nobody weighted: 0, but flagged rather than passed off as an average.
    const auto unweighted = aggregateParentMetrics({children[2]}, "BOOK", "PARENT");
    // The only child here has a PV of -10 and no other weight. That is not positive, so no weight
    // is left to divide by.
    const MetricResult* none = find(unweighted, Metric::DURATION);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->value, 0.0);
    EXPECT_EQ(none->provenance, MetricProvenance::PLACEHOLDER);
}

TEST(ParentAggregation, VaRNeedsRecalculationAndNonFiniteIsFlagged) {
    // The run id separates these records: var has none, varRun has R1. Both are given to show
    // which of them reaches the output.
    MetricResult var = rec(Metric::VAR, 50.0, "CNY", UnitCode::CCY);
    MetricResult varRun = var;
    varRun.run_id = "R1";
    // DV01 receives NaN and 5 from the first child and infinity from the second. The two
    // non-finite values count as 0, so the sum is 0 + 5 + 0 = 5 and the detail reports 2.
    const auto out = aggregateParentMetrics(
        {{var, varRun, rec(Metric::DV01, kNaN), rec(Metric::DV01, 5.0)}, {rec(Metric::DV01, kInf), varRun}}, "BOOK",
        "PARENT");
    const MetricResult* v = find(out, Metric::VAR);
    ASSERT_NE(v, nullptr);
    // A sum of member VaRs is no portfolio VaR: NaN, never a 0 that a report would add.
    EXPECT_TRUE(std::isnan(v->value));
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it; isnan is needed. Both
    // amounts must be NaN, otherwise a report reading the other field would still show a number.
    EXPECT_TRUE(std::isnan(v->value_measure_ccy));
    EXPECT_EQ(v->provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_EQ(v->provenance_detail, "requires portfolio recalculation");
    EXPECT_EQ(v->run_id, "R1");
    const MetricResult* dv01 = find(out, Metric::DV01);
    ASSERT_NE(dv01, nullptr);
    EXPECT_EQ(dv01->value, 5.0);
    EXPECT_EQ(dv01->provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(dv01->provenance_detail, "2 non-finite values counted as 0");
    EXPECT_EQ(out.size(), 2u); // the VAR without run id is dropped
}

// ---- engine

class EngineOverride : public ::testing::TestWithParam<std::tuple<MetricAggregationType, double>> {};

// Three children hold 3, 7 and -2 in that order. The order matters for FIRST and LAST, which go by
// position in the list and not by size.
TEST_P(EngineOverride, CombinesInsteadOfAdding) {
    MetricAggregationEngine engine;
    // The override belongs to this engine and this metric and has to be set before aggregate is
    // called.
    engine.setAggregationTypeOverride(Metric::DV01, std::get<0>(GetParam()));
    const auto out =
        engine.aggregate({{rec(Metric::DV01, 3.0)}, {rec(Metric::DV01, 7.0)}, {rec(Metric::DV01, -2.0)}}, "B", "PARENT");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value, std::get<1>(GetParam()));
    EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(out[0].description, "PARENT: Aggregated DV01");
}

// Each tuple pairs a rule with the result for 3, 7 and -2; SUM, for instance, gives 3 + 7 - 2 = 8.
INSTANTIATE_TEST_SUITE_P(Rules, EngineOverride,
                         ::testing::Values(std::make_tuple(MetricAggregationType::MAX, 7.0),
                                           std::make_tuple(MetricAggregationType::MIN, -2.0),
                                           std::make_tuple(MetricAggregationType::FIRST, 3.0),
                                           std::make_tuple(MetricAggregationType::LAST, -2.0),
                                           std::make_tuple(MetricAggregationType::SUM, 8.0)));

// The engine is reused from step to step, so each setter changes what the later weightFor calls
// see. The order of these lines is part of the test.
TEST(Engine, WeightSourcesRawValuesAndFlags) {
    MetricAggregationEngine engine;
    const std::vector<MetricResult> weighted = {rec(Metric::AGGREGATION_WEIGHT, 0.0), rec(Metric::START_NOMINAL, 9.0)};
    EXPECT_EQ(engine.weightFor(weighted, 4.0), 0.0); // a weight record answers, even 0
    // An unknown source name is passed over and the next one is tried. NOTIONAL then reads the
    // nominal 9, and the weight record of 0 no longer answers because its source is not in the new
    // list.
    engine.setWeightSources({"BOGUS", "NOTIONAL"});
    EXPECT_EQ(engine.weightFor(weighted, 4.0), 9.0);
    engine.setWeightSources({"MARKET_VALUE"});
    // The NPVs 0 and -6 give 6: a weight from market value is a magnitude, so the sign is dropped.
    EXPECT_EQ(engine.weightFor({rec(Metric::NPV, 0.0), rec(Metric::NPV, -6.0)}, 4.0), 6.0);
    // Without records the second argument is the fallback, here 4.
    EXPECT_EQ(engine.weightFor({}, 4.0), 4.0);
    engine.setDefaultWeight(2.5);
    // A negative fallback is not used as a weight; the engine's default of 2.5 takes its place.
    EXPECT_EQ(engine.weightFor({}, -4.0), 2.5);

    // Used directly, the engine adds the VaRs, 30 + 30 = 60, and marks the sum as degraded.
    // aggregateParentMetrics behaves differently and returns NaN for VAR.
    MetricResult var = rec(Metric::VAR, 30.0, "CNY", UnitCode::CCY);
    const auto out = engine.aggregate({{var, rec(Metric::DV01, 1e-12)}, {var, rec(Metric::DV01, kNaN)}}, "B", "P");
    const MetricResult* v = find(out, Metric::VAR);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->value, 60.0);
    EXPECT_EQ(v->provenance, MetricProvenance::DEGRADED);
    const MetricResult* dv01 = find(out, Metric::DV01);
    ASSERT_NE(dv01, nullptr);
    // The engine lets the NaN through: 1e-12 + NaN is NaN and is marked as an error.
    // aggregateParentMetrics would count the NaN as 0 instead.
    EXPECT_TRUE(std::isnan(dv01->value));
    EXPECT_EQ(dv01->provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(dv01->bucket_spec.bucket_schema, "P");
}

// ---- member aggregation

struct Member {
    // Tests fill this struct by position, records first and then the flag, so the order of the
    // fields has to stay.
    std::vector<MetricResult> records;
    // When set, the records callback in memberRollUp throws instead of returning the records,
    // which stands for a member that cannot be priced.
    bool fails = false;
};
using MemberPtr = boost::shared_ptr<Member>;

// Runs aggregateMemberMetrics with fixed callbacks. The notional is the same for each member and
// defaults to 0, so in tests that leave it out the weights have to come from the members' own
// records. The report may be null when a test does not look at failures.
std::vector<MetricResult> memberRollUp(const std::vector<MemberPtr>& members, MemberAggregationReport* report = nullptr,
                                       double notional = 0.0) {
    // The callbacks supply, in order, a member's records, its weight and its market weight. The
    // last one throws an int, which is no std::exception, so the aggregation must cope with a
    // throw that has no message.
    return aggregateMemberMetrics(
        members,
        [](const MemberPtr& m) {
            if (m->fails) throw std::runtime_error("pricing failed");
            return m->records;
        },
        [notional](const MemberPtr&) { return notional; }, [](const MemberPtr&) -> double { throw 1; }, "BOOK",
        "PORTFOLIO", report);
}

// The yields are weighted by the members' weight records: (0.03 x 100 + 0.05 x 300) / 400 = 18 /
// 400 = 0.045. The weights themselves are added, 100 + 300 = 400, so the parent can be weighted in
// turn.
TEST(MemberAggregation, SumsWeightsCarriedAndDuplicates) {
    auto a = boost::make_shared<Member>(Member{{rec(Metric::DV01, -120.0), rec(Metric::YIELD, 0.03, "CNY", UnitCode::PCT),
                                                 rec(Metric::AGGREGATION_WEIGHT, 100.0),
                                                 rec(Metric::DIRTY_PRICE, 101.0, "CNY", UnitCode::CCY)}});
    auto b = boost::make_shared<Member>(Member{{rec(Metric::DV01, -80.0), rec(Metric::YIELD, 0.05, "CNY", UnitCode::PCT),
                                                 rec(Metric::AGGREGATION_WEIGHT, 300.0),
                                                 rec(Metric::DIRTY_PRICE, 98.0, "CNY", UnitCode::CCY)}});
    // The null member must be skipped before a callback sees it, since the callbacks dereference
    // the pointer.
    const auto out = memberRollUp({a, nullptr, b});
    const MetricResult* dv01 = find(out, Metric::DV01);
    ASSERT_NE(dv01, nullptr);
    EXPECT_EQ(dv01->value, -200.0);
    // Member aggregation labels a sum with the schema and the parent's name, where
    // aggregateParentMetrics writes "Aggregated DV01".
    EXPECT_EQ(dv01->description, "PORTFOLIO: BOOK");
    EXPECT_EQ(dv01->bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_NEAR(find(out, Metric::YIELD)->value, (0.03 * 100 + 0.05 * 300) / 400, 1e-15);
    EXPECT_EQ(find(out, Metric::AGGREGATION_WEIGHT)->value, 400.0);
    // The price of member 0 is carried over and 98 is not used. The record is flagged so that a
    // reader does not take 101 for a price of the whole book.
    EXPECT_EQ(find(out, Metric::DIRTY_PRICE)->value, 101.0);
    EXPECT_EQ(find(out, Metric::DIRTY_PRICE)->description, "PORTFOLIO: BOOK (Not Aggregated)");
    EXPECT_EQ(find(out, Metric::DIRTY_PRICE)->provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(find(out, Metric::DIRTY_PRICE)->provenance_detail, "not aggregated: the figure of member 0 alone");
    EXPECT_EQ(out.back().metric_, Metric::DIRTY_PRICE);

    // A member listed twice counts twice: -120 x 2 = -240. Members are not reduced to distinct
    // pointers.
    EXPECT_EQ(find(memberRollUp({a, a}), Metric::DV01)->value, -240.0);
    EXPECT_TRUE(memberRollUp({}).empty());
    EXPECT_TRUE(memberRollUp({nullptr}).empty());
}

TEST(MemberAggregation, FailingMemberIsLeftOutAndNamed) {
    auto good = boost::make_shared<Member>(Member{{rec(Metric::DV01, -120.0)}});
    // This member does hold a DV01 of -80, but its records callback throws, so the total must stay
    // at -120 and not reach -200.
    auto bad = boost::make_shared<Member>(Member{{rec(Metric::DV01, -80.0)}, true});
    MemberAggregationReport report;
    const auto out = memberRollUp({good, bad}, &report);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value, -120.0);
    EXPECT_EQ(out[0].provenance, MetricProvenance::DEGRADED);
    // The total is still given, but as degraded. The detail names the failed member by its
    // position in the list, counted from 0, and repeats the text of the exception.
    EXPECT_EQ(out[0].provenance_detail, "left out after failing: member 1: pricing failed");
    // The failure is also handed back through the report, so a caller can find it without reading
    // the records.
    ASSERT_EQ(report.failures.size(), 1u);
}

TEST(MemberAggregation, BucketKeptAndNotionalFallbackWeight) {
    MetricResult krd = rec(Metric::KRD, 2.0, "CNY", UnitCode::YEAR, "BY_TENOR", "5Y");
    auto a = boost::make_shared<Member>(Member{{krd}});
    // This member has no KRD, so its weight must not enter the KRD average: (2 x 4) / 4 = 2,
    // whereas counting it would give 8 / 8 = 1.
    auto b = boost::make_shared<Member>(Member{{rec(Metric::DV01, 1.0)}});
    const auto out = memberRollUp({a, b}, nullptr, 4.0);
    const MetricResult* k = find(out, Metric::KRD);
    ASSERT_NE(k, nullptr);
    // Bucket type and value survive, so the figure can still be read as the 5Y point; only the
    // schema is replaced by the parent's label.
    EXPECT_EQ(k->bucket_spec.bucket_type, "TENOR");
    EXPECT_EQ(k->bucket_spec.bucket_value, "5Y");
    EXPECT_EQ(k->bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(k->value, 2.0); // weighted by the notional fallback 4
    EXPECT_EQ(k->provenance, MetricProvenance::NORMAL);

    // A NaN notional leaves the member out of the average, and the record says so.
    auto c = boost::make_shared<Member>(Member{{rec(Metric::KRD, 9.0, "CNY", UnitCode::YEAR, "BY_TENOR", "5Y")}});
    // Both members get the NaN notional, so neither 2 nor 9 can be averaged. The value falls to 0
    // and the detail counts 2 figures left out.
    const auto nanWeighted = memberRollUp({a, c}, nullptr, kNaN);
    const MetricResult* nan = find(nanWeighted, Metric::KRD);
    ASSERT_NE(nan, nullptr);
    EXPECT_EQ(nan->value, 0.0);
    EXPECT_EQ(nan->provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(nan->provenance_detail,
              "no child carried a positive weight; 2 figures left out of the average: weight not a number");
}

// A weight callback that throws leaves the member out of the averages (its stand-in weight is not
// positive), and those averages say so; sums are untouched.
struct WeightedMember {
    // The rows below fill this struct by position: records, weight, weightFails, market,
    // marketFails. Reordering the fields would change the meaning of the rows.
    std::vector<MetricResult> records;
    // Zero means the member has no weight of its own; its market value then serves as the weight
    // in the yield average, too.
    double weight = 0.0;
    bool weightFails = false;
    // Weights the implied volatilities, and the yields of members whose weight is 0.
    double market = 0.0;
    bool marketFails = false;
};
using WeightedMemberPtr = boost::shared_ptr<WeightedMember>;

struct WeightFallbackCase {
    // Becomes the last part of the test's name through the naming function at the end of the
    // instantiation, so it must be unique and free of spaces.
    const char* name;
    std::vector<WeightedMember> members;
    Metric metric;
    double value;
    MetricProvenance provenance;
    // Compared as the complete text, so rows with a normal result use "" to state that no remark
    // is expected.
    const char* detail;
};

class MemberWeightFallback : public ::testing::TestWithParam<WeightFallbackCase> {};

// Unlike memberRollUp, both weights here can be set or made to fail for each member separately,
// which lets a row break one and keep the other.
TEST_P(MemberWeightFallback, AveragesMissingAMemberAreFlagged) {
    const WeightFallbackCase& c = GetParam();
    std::vector<WeightedMemberPtr> members;
    for (const WeightedMember& m : c.members) members.push_back(boost::make_shared<WeightedMember>(m));
    const auto out = aggregateMemberMetrics(
        members, [](const WeightedMemberPtr& m) { return m->records; },
        [](const WeightedMemberPtr& m) {
            // The exception's text must reach the provenance detail, after "member 1:". The same
            // holds for "no quote" below.
            if (m->weightFails) throw std::runtime_error("no notional");
            return m->weight;
        },
        [](const WeightedMemberPtr& m) {
            if (m->marketFails) throw std::runtime_error("no quote");
            return m->market;
        },
        "BOOK", "PORTFOLIO");
    const MetricResult* r = find(out, c.metric);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->value, c.value, 1e-15);
    EXPECT_EQ(r->provenance, c.provenance);
    EXPECT_EQ(r->provenance_detail, c.detail);
}

// Shared inputs for the rows below. Each pair has clearly different figures, so an average that
// wrongly included the failing member would miss the expected value.
const MetricResult kDv01a = rec(Metric::DV01, -120.0);
const MetricResult kDv01b = rec(Metric::DV01, -80.0);
const MetricResult kYield3 = rec(Metric::YIELD, 0.03, "CNY", UnitCode::PCT);
const MetricResult kYield5 = rec(Metric::YIELD, 0.05, "CNY", UnitCode::PCT);
// Volatilities are averaged by market weight, which makes them the figures that react to a failing
// market callback even when the weight callback works.
const MetricResult kVol20 = rec(Metric::IMPLIED_VOL, 0.2, "CNY", UnitCode::PCT);
const MetricResult kVol40 = rec(Metric::IMPLIED_VOL, 0.4, "CNY", UnitCode::PCT);

// In the rows with a failure it is member 1 that fails, so a degraded average must equal member
// 0's figure. When both callbacks fail, the two remarks are joined by a semicolon, the one on the
// weight first.
INSTANTIATE_TEST_SUITE_P(
    Rows, MemberWeightFallback,
    ::testing::Values(
        // Weights 1 and 3 from weightOf: (0.03 * 1 + 0.05 * 3) / 4 = 0.045.
        WeightFallbackCase{
            "WeightsGiven", {{{kYield3}, 1.0}, {{kYield5}, 3.0}}, Metric::YIELD, 0.045, MetricProvenance::NORMAL, ""},
        // Member 1's weight throws and its market weight is 0: the average is member 0's 0.03 alone.
        WeightFallbackCase{"WeightThrows",
                           {{{kDv01a, kYield3}, 1.0}, {{kDv01b, kYield5}, 0.0, true}},
                           Metric::YIELD,
                           0.03,
                           MetricProvenance::DEGRADED,
                           "left out of the average after its weight failed: member 1: no notional"},
        // -120 + -80.
        WeightFallbackCase{"WeightThrowsSumUntouched",
                           {{{kDv01a, kYield3}, 1.0}, {{kDv01b, kYield5}, 0.0, true}},
                           Metric::DV01,
                           -200.0,
                           MetricProvenance::NORMAL,
                           ""},
        // Member 1's market value throws: weight 0 leaves its 0.4 out, member 0's 0.2 remains.
        WeightFallbackCase{"MarketThrows",
                           {{{kVol20}, 0.0, false, 10.0}, {{kVol40}, 0.0, false, 0.0, true}},
                           Metric::IMPLIED_VOL,
                           0.2,
                           MetricProvenance::DEGRADED,
                           "left out of the average after its market weight failed: member 1: no quote"},
        // A weight of its own keeps the member in the notional average although its market value throws:
        // (0.03 * 1 + 0.05 * 3) / 4.
        WeightFallbackCase{"MarketThrowsWeightGiven",
                           {{{kYield3}, 1.0}, {{kYield5}, 3.0, false, 0.0, true}},
                           Metric::YIELD,
                           0.045,
                           MetricProvenance::NORMAL,
                           ""},
        // Without a weight of its own, the failed market weight is its average weight too.
        WeightFallbackCase{"MarketThrowsNoWeight",
                           {{{kYield3}, 0.0, false, 10.0}, {{kYield5}, 0.0, false, 0.0, true}},
                           Metric::YIELD,
                           0.03,
                           MetricProvenance::DEGRADED,
                           "left out of the average after its market weight failed: member 1: no quote"},
        WeightFallbackCase{"BothThrow",
                           {{{kYield3}, 0.0, false, 10.0}, {{kYield5}, 0.0, true, 0.0, true}},
                           Metric::YIELD,
                           0.03,
                           MetricProvenance::DEGRADED,
                           "left out of the average after its weight failed: member 1: no notional; "
                           "left out of the average after its market weight failed: member 1: no quote"}),
    [](const ::testing::TestParamInfo<WeightFallbackCase>& info) { return std::string(info.param.name); });

// A count of 0 still produces a record, so an empty portfolio reports zero trades instead of
// nothing. The record is appended to the caller's vector, and its currency is empty because a
// count is not an amount.
TEST(TradeCount, RecordFields) {
    std::vector<MetricResult> records;
    appendTradeCountMetric(records, 0, "PORTFOLIO");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].metric_, Metric::TRADE_COUNT);
    EXPECT_EQ(records[0].metric_name, "TRADE_COUNT");
    EXPECT_EQ(records[0].value, 0.0);
    EXPECT_EQ(records[0].unit_code, UnitCode::COUNT);
    EXPECT_EQ(records[0].unit_raw, "count");
    EXPECT_EQ(records[0].bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(records[0].description, "Trade Count");
    EXPECT_TRUE(records[0].currency.empty());
}

// ---- concentration and bucket exposures

TEST(Concentration, TwoBucketsByHand) {
    // Shares are taken from absolute values: 60 and 40 out of 100 give 0.6 and 0.4. With signs
    // kept, the total would be only -20.
    const std::vector<MetricResult> records = {rec(Metric::DV01, -60.0, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "5Y"),
                                               rec(Metric::DV01, 40.0, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "10Y")};
    const ConcentrationResult c = computeConcentration(records, "BY_TENOR", 5);
    // The index is on a scale up to 10000: 3600 + 1600 = 5200.
    EXPECT_NEAR(c.hhi, 0.6 * 0.6 * 1e4 + 0.4 * 0.4 * 1e4, 1e-9);
    EXPECT_NEAR(c.hhi, 5200.0, 1e-9);
    // Asking for the top 5 of only two buckets takes both, hence 1.
    EXPECT_NEAR(c.top_n_ratio, 1.0, 1e-15);
    EXPECT_EQ(c.max_bucket, "5Y");
    EXPECT_NEAR(c.max_bucket_ratio, 0.6, 1e-15);
    // The effective number of buckets is 10000 / 5200 = 1.923: the split is slightly less even
    // than two equal buckets.
    EXPECT_NEAR(c.effective_buckets, 1.9230769231, 1e-10);
    EXPECT_NEAR(computeConcentration(records, "BY_TENOR", 1).top_n_ratio, 0.6, 1e-15);
    // A top count of 0 selects no bucket and gives the ratio 0.
    EXPECT_EQ(computeConcentration(records, "BY_TENOR", 0).top_n_ratio, 0.0);

    const auto out = concentrationMetrics(c, "BOOK");
    // The order is fixed: index, top ratio, largest bucket, effective number of buckets. The
    // checks below rely on these positions.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].metric_, Metric::CONCENTRATION_HHI);
    // The text shows the metric by its number, 40 for DV01, the same number that opens an
    // aggregation key.
    EXPECT_EQ(out[0].description, "HHI Concentration for 40 (BY_TENOR)");
    EXPECT_EQ(out[0].risk_class, "CONCENTRATION");
    EXPECT_EQ(out[0].bucket_spec.bucket_schema, "CONCENTRATION");
    EXPECT_EQ(out[0].bucket_spec.bucket_type, "");
    // The index applies to the whole grouping, so its bucket value holds the label passed to
    // computeConcentration; the record for the largest bucket holds that bucket's name.
    EXPECT_EQ(out[0].bucket_spec.bucket_value, "BY_TENOR");
    EXPECT_EQ(out[1].description, "Top 5 Ratio for 40");
    EXPECT_EQ(out[2].bucket_spec.bucket_value, "5Y");
    EXPECT_EQ(out[2].description, "Max Bucket Ratio for 40");
    EXPECT_EQ(out[3].unit_code, UnitCode::COUNT);
    EXPECT_EQ(out[3].value_measure_ccy, out[3].value);
}

TEST(Concentration, EmptyTiesAndUnbucketed) {
    // Without records there is no metric to take over, so DV01 is the default and the figures stay
    // at 0.
    const ConcentrationResult empty = computeConcentration({}, "BY_EXPIRY", 5);
    EXPECT_EQ(empty.metric, Metric::DV01);
    EXPECT_EQ(empty.hhi, 0.0);
    // An empty result still gives its records, with the label in the text and an empty name for
    // the largest bucket.
    const auto records = concentrationMetrics(empty, "");
    EXPECT_EQ(records[0].description, "HHI Concentration for 40 (BY_EXPIRY)");
    EXPECT_EQ(records[2].bucket_spec.bucket_value, "");
    // A record without a bucket is ignored entirely: its metric VEGA is not taken over either.
    EXPECT_EQ(computeConcentration({rec(Metric::VEGA, 3.0)}, "X", 5).metric, Metric::DV01);
    // A bucketed record sets the metric even when its value is 0. The total is then 0, so no
    // shares can be formed and the weights stay empty. The label X differs from the record's
    // schema and does not keep the record from being read.
    const ConcentrationResult zeros =
        computeConcentration({rec(Metric::VEGA, 0.0, "CNY", UnitCode::CCY, "BY_EXPIRY", "1Y")}, "X", 5);
    EXPECT_EQ(zeros.metric, Metric::VEGA);
    EXPECT_TRUE(zeros.bucket_weights.empty());
    // 2 and -2 have the same magnitude. The tie goes to the name that sorts first, "1Y", although
    // "3M" comes first in the input.
    const ConcentrationResult tie =
        computeConcentration({rec(Metric::VEGA, 2.0, "CNY", UnitCode::CCY, "BY_EXPIRY", "3M"),
                              rec(Metric::VEGA, -2.0, "CNY", UnitCode::CCY, "BY_EXPIRY", "1Y")},
                             "BY_EXPIRY", 9);
    EXPECT_EQ(tie.max_bucket, "1Y");
    EXPECT_EQ(tie.top_n_ratio, 1.0);
}

// Magnitudes are added one by one: |-5| + |3| = 8, not |-5 + 3| = 2. The infinity is skipped
// without spoiling X, Y gets no entry because its only value is NaN, and the unbucketed 7 is left
// out.
TEST(BucketExposure, AbsoluteSumsSkipNonFiniteAndUnbucketed) {
    const std::vector<MetricResult> records = {rec(Metric::DV01, -5.0, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "X"),
                                               rec(Metric::DV01, 3.0, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "X"),
                                               rec(Metric::DV01, kInf, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "X"),
                                               rec(Metric::DV01, kNaN, "CNY", UnitCode::CCY_PER_BP, "BY_TENOR", "Y"),
                                               rec(Metric::DV01, 7.0)};
    const std::map<std::string, double> expected = {{"X", 8.0}};
    EXPECT_EQ(exposureByBucket(records), expected);
}

struct Position {
    std::string id;
    // The id returned here is what gets matched against the instrument ids listed for each netting
    // set.
    std::string getInstrumentId() const { return id; }
};

TEST(NettingSets, LastListingSetWinsOthersDefault) {
    const auto b1 = boost::make_shared<Position>(Position{"B1"});
    const auto b2 = boost::make_shared<Position>(Position{"B2"});
    const auto b3 = boost::make_shared<Position>(Position{"B3"});
    using Positions = std::vector<boost::shared_ptr<Position>>;
    // B1 is listed under A and B, and B wins because it comes later. A is left without positions
    // and gets no entry, which leaves the two groups B and DEFAULT.
    const auto groups = groupByNettingSet({{"A", {"B1"}}, {"B", {"B1", "B2"}}}, Positions{b1, b2, b3});
    ASSERT_EQ(groups.size(), 2u);
    // Shared pointers compare by address, so the groups must hold the very objects passed in, not
    // copies with equal ids.
    EXPECT_EQ(groups.at("B"), (std::vector<boost::shared_ptr<Position>>{b1, b2}));
    EXPECT_EQ(groups.at("DEFAULT"), (std::vector<boost::shared_ptr<Position>>{b3}));
    // With no netting sets each position falls into DEFAULT, in input order: b2 stays ahead of b1
    // and is not sorted by id.
    EXPECT_EQ(groupByNettingSet({}, Positions{b2, b1}).at("DEFAULT"),
              (std::vector<boost::shared_ptr<Position>>{b2, b1}));
}

} // namespace PortfolioAggregationTest
} // namespace
