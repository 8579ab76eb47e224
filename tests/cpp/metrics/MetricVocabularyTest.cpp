/*
 * Pins down the vocabulary that metric records are built from: the number-to-name tables, the
 * aggregation rule of a metric, the record type with its bucket and bump parts, and the builder
 * functions that turn loose words into those parts. Expected values are written out by hand, so a
 * renumbered metric or a changed spelling shows up here. The tests share no state and can run in
 * any order. They build on one another in meaning: names and ids first, then copying and moving a
 * record, then the parsers, and last makeMetricResult and makePortfolioMetricResult, which combine
 * the parsed pieces.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace MetricVocabularyTest {

using namespace kez::metrics;

// Needed for the bump size check further down: NaN compares unequal to zero, which decides whether
// a bump counts as empty.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Makes an enum value from a raw number, so that the tables can be walked by index and also asked
// about numbers with no name, such as -1 or 300.
Metric metricOf(int value) { return static_cast<Metric>(value); }
ProductType productOf(int value) { return static_cast<ProductType>(value); }

TEST(MetricNames, NamesByValueAndUnknownOutsideTheTable) {
    // The boundary is tested from both sides: 257 is the last number with a name and 258 the first
    // without. The extreme values, the smallest int and 1 << 30, check that the lookup tests its
    // range before it indexes.
    const std::tuple<int, const char*> rows[] = {
        {0, "PV"}, {40, "DV01"}, {49, "KRD"}, {77, "VAR"}, {159, "TIME_WEIGHTED_RETURN"}, {257, "TENOR_TO_WORST"},
        {258, "UNKNOWN"}, {-1, "UNKNOWN"}, {std::numeric_limits<int>::min(), "UNKNOWN"}, {1 << 30, "UNKNOWN"}};
    for (const auto& row : rows)
        EXPECT_EQ(getMetricName(metricOf(std::get<0>(row))), std::get<1>(row)) << std::get<0>(row);
    // The id is the enum's own number, so it must agree with the row {40, "DV01"} above.
    EXPECT_EQ(getMetricId(Metric::DV01), 40);
}

TEST(MetricNames, AllDistinctAndNamed) {
    // A set drops duplicates, so two metrics sharing one name would leave it smaller than the
    // number of metrics walked.
    std::set<std::string> names;
    for (int i = 0; i < kMetricCount; ++i) {
        const std::string name = getMetricName(metricOf(i));
        EXPECT_NE(name, "UNKNOWN") << i;
        names.insert(name);
    }
    // Adding a metric means raising this figure, the boundary rows of the previous test and the
    // aggregation counts below together.
    EXPECT_EQ(names.size(), 258u);
}

TEST(ProductTypeNames, NamesGapsAndOutOfRange) {
    // Product numbers run from 0 to 61 with holes at 29 and at 36 to 39. The rows take both ends,
    // the values around the holes and the first number past the end, since a table indexed by
    // number must answer "UNKNOWN" for a hole as well as for an overrun.
    const std::tuple<int, const char*> rows[] = {
        {0, "CASH_RATES"}, {44, "SGE_SHAUSHAG"}, {50, "BONDFORWARD"}, {61, "BOND_TRS"}, {35, "COMMODITY_STRUCTURED"},
        {40, "PRECIOUS_METALS_SPOT"}, {29, "UNKNOWN"}, {36, "UNKNOWN"}, {37, "UNKNOWN"}, {38, "UNKNOWN"},
        {39, "UNKNOWN"}, {62, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& row : rows)
        EXPECT_EQ(getProductTypeName(productOf(std::get<0>(row))), std::get<1>(row)) << std::get<0>(row);
    int named = 0;
    // The comparison binds tighter than the addition, so a named product adds one and an unknown
    // one adds nothing. Starting at -5 and ending at 69 covers both sides of the range.
    for (int i = -5; i < 70; ++i) named += getProductTypeName(productOf(i)) != "UNKNOWN";
    // 62 numbers from 0 to 61 less the five holes leave 57.
    EXPECT_EQ(named, 57);
}

TEST(MetricAggregation, CountsPerTypeAndSumOutside) {
    // One slot per aggregation type, indexed by the enum's number without a check. A type numbered
    // above 10 would need a longer array.
    int counts[11] = {};
    for (int i = 0; i < kMetricCount; ++i) ++counts[static_cast<int>(getMetricAggregationType(metricOf(i)))];
    // The seven expected counts add up to the whole table: 145 + 15 + 2 + 50 + 39 + 4 + 3 = 258.
    // Moving a metric to another type therefore changes two of these lines, and adding one changes
    // a single line.
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::SUM)], 145);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::WEIGHTED_AVERAGE)], 15);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::MARKET_VALUE_WEIGHTED)], 2);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::NO_AGGREGATION)], 50);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::SPECIAL_CALCULATION)], 39);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::PORTFOLIO_RECALC_ONLY)], 4);
    EXPECT_EQ(counts[static_cast<int>(MetricAggregationType::COMPONENT_SUM)], 3);
    // These numbers are within the array but no metric may use them; together with the seven
    // counts above this accounts for every slot.
    for (int unused : {7, 8, 9, 10}) EXPECT_EQ(counts[unused], 0);
    // Counts alone would not notice two metrics swapping types, so a few well-known ones are
    // checked by name.
    EXPECT_EQ(getMetricAggregationType(Metric::KRD), MetricAggregationType::WEIGHTED_AVERAGE);
    EXPECT_EQ(getMetricAggregationType(Metric::DV01), MetricAggregationType::SUM);
    EXPECT_EQ(getMetricAggregationType(Metric::VAR), MetricAggregationType::PORTFOLIO_RECALC_ONLY);
    EXPECT_EQ(getMetricAggregationType(Metric::TENOR_TO_WORST), MetricAggregationType::NO_AGGREGATION);
    // Outside the table the answer is SUM, unlike the name lookup, which has a distinct "UNKNOWN".
    // A caller cannot tell from the aggregation type that the metric number was bad.
    EXPECT_EQ(getMetricAggregationType(metricOf(300)), MetricAggregationType::SUM);
    EXPECT_EQ(getMetricAggregationType(metricOf(-1)), MetricAggregationType::SUM);
}

TEST(MetricResultRecord, DefaultsAndConstructor) {
    // Const on purpose of use: unit(), toId() and isTotal() must be callable on a record that is
    // only read.
    const MetricResult d;
    EXPECT_EQ(d.metric_, Metric::PV);
    EXPECT_EQ(d.metric_id, 0);
    EXPECT_EQ(d.metric_name, "PV");
    // A default record reads "currency", while the constructor below leaves the unit text empty
    // even though it is given a unit code.
    EXPECT_EQ(d.unit(), "currency");
    EXPECT_EQ(d.bucket_spec.toId(), "TOTAL");
    // The default bucket is a real total. That differs from a bucket built from three empty
    // strings, whose id also reads "TOTAL" but which isTotal() rejects.
    EXPECT_TRUE(d.bucket_spec.isTotal());
    EXPECT_EQ(d.bump_spec.toId(), "");
    EXPECT_EQ(d.provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(d.provenance_detail, "");

    // Id and name are derived from the metric passed in. The unit code is stored on its own and is
    // not turned into text, so unit_raw and unit() stay empty.
    MetricResult r(Metric::DV01, 12.5, "CNY", UnitCode::CCY_PER_BP);
    EXPECT_EQ(r.metric_id, 40);
    EXPECT_EQ(r.metric_name, "DV01");
    EXPECT_EQ(r.unit_raw, "");
    EXPECT_EQ(r.unit(), "");
    EXPECT_EQ(r.value, 12.5);
    EXPECT_EQ(r.currency, "CNY");
    // The name is a plain field that can drift from the metric; setMetric must overwrite such a
    // text and bring id and name back in step.
    r.metric_name = "hand-written";
    r.setMetric(Metric::CS01);
    EXPECT_EQ(r.metric_name, "CS01");
    EXPECT_EQ(r.metric_id, 50);
}

// Records are copied field by field: every text, number and code must survive a copy, the
// texts long enough to live outside the string object and the empty ones staying empty.
TEST(MetricResultRecord, CopyKeepsEveryField) {
    // Pointers to members let one loop fill and compare the twenty text fields. A text field added
    // to the record is not covered until it is added here and in the move test.
    std::string MetricResult::*const texts[] = {
        &MetricResult::metric_name,       &MetricResult::unit_raw,          &MetricResult::currency,
        &MetricResult::risk_class,        &MetricResult::risk_factor_id,    &MetricResult::leg,
        &MetricResult::time_unit,         &MetricResult::run_id,            &MetricResult::var_method,
        &MetricResult::var_schema,        &MetricResult::stress_period_name, &MetricResult::valuation_date,
        &MetricResult::snapshot_id,       &MetricResult::time_bucket_id,    &MetricResult::window_start_date,
        &MetricResult::window_end_date,   &MetricResult::anchor_type,       &MetricResult::description,
        &MetricResult::measure_currency,  &MetricResult::provenance_detail};
    for (const bool filled : {true, false}) {
        MetricResult r;
        int k = 0;
        // The running number makes the texts differ, from #0 to #19, so a copy that put one field
        // into another would be caught, not just one that lost a field.
        for (auto field : texts) r.*field = filled ? "a text longer than sixteen bytes #" + std::to_string(k++) : "";
        // The empty pass spells out three empty strings because a default bucket would already
        // hold the word TOTAL.
        r.bucket_spec = filled ? BucketSpec("BY_TENOR_SCHEMA_LONG", "TENOR", "10Y") : BucketSpec("", "", "");
        r.bump_spec = filled ? BumpSpec("SPOT", "RELATIVE", "BP", 1e-4) : BumpSpec();
        r.metric_ = Metric::VEGA;
        // Set directly rather than through setMetric, so the copy has to carry the stored id. The
        // name table gives 77 to VAR, so an id worked out again from the metric would show.
        r.metric_id = 77;
        r.value = 1.5;
        r.unit_code = UnitCode::CCY_PER_BP;
        r.confidence_level = 0.99;
        r.normalized_value = 2.5;
        r.value_measure_ccy = 3.5;
        r.provenance = MetricProvenance::PLACEHOLDER;

        // Texts are compared with the source, as they differ between the two passes; the numbers
        // below are the same in both and are compared with their literals. Exact equality suits
        // them because copying does no arithmetic.
        const MetricResult c(r);
        for (auto field : texts) EXPECT_EQ(c.*field, r.*field);
        EXPECT_EQ(c.bucket_spec.bucket_schema, r.bucket_spec.bucket_schema);
        EXPECT_EQ(c.bucket_spec.bucket_type, r.bucket_spec.bucket_type);
        EXPECT_EQ(c.bucket_spec.bucket_value, r.bucket_spec.bucket_value);
        EXPECT_EQ(c.bump_spec.toId(), r.bump_spec.toId());
        // The size is checked apart from the id, which prints six decimals: sizes that differ
        // beyond the sixth decimal would share an id.
        EXPECT_EQ(c.bump_spec.bump_size, r.bump_spec.bump_size);
        EXPECT_EQ(c.metric_, Metric::VEGA);
        EXPECT_EQ(c.metric_id, 77);
        EXPECT_EQ(c.value, 1.5);
        EXPECT_EQ(c.unit_code, UnitCode::CCY_PER_BP);
        EXPECT_EQ(c.confidence_level, 0.99);
        EXPECT_EQ(c.normalized_value, 2.5);
        EXPECT_EQ(c.value_measure_ccy, 3.5);
        EXPECT_EQ(c.provenance, MetricProvenance::PLACEHOLDER);

        // The copy owns its texts.
        MetricResult d(r);
        // Appending to the copy must leave the source alone. In the empty pass the copy goes from
        // "" to "!", in the filled pass the text lies outside the string object, where a shared
        // buffer would show.
        d.description += "!";
        EXPECT_NE(d.description, r.description);
        // The fill constructor copies one record three times, so the last element shows that
        // repeated copying does not wear the source out.
        const std::vector<MetricResult> many(3, r);
        EXPECT_EQ(many[2].risk_factor_id, r.risk_factor_id);
    }
}

// Moves name every field too: texts in the string object, texts outside it and empty ones all
// reach the new record, and the record moved from is left with empty texts.
TEST(MetricResultRecord, MoveKeepsEveryField) {
    // The same twenty fields as in the copy test; the two lists have to be kept in step.
    std::string MetricResult::*const texts[] = {&MetricResult::metric_name,        &MetricResult::unit_raw,
                                                &MetricResult::currency,           &MetricResult::risk_class,
                                                &MetricResult::risk_factor_id,     &MetricResult::leg,
                                                &MetricResult::time_unit,          &MetricResult::run_id,
                                                &MetricResult::var_method,         &MetricResult::var_schema,
                                                &MetricResult::stress_period_name, &MetricResult::valuation_date,
                                                &MetricResult::snapshot_id,        &MetricResult::time_bucket_id,
                                                &MetricResult::window_start_date,  &MetricResult::window_end_date,
                                                &MetricResult::anchor_type,        &MetricResult::description,
                                                &MetricResult::measure_currency,   &MetricResult::provenance_detail};
    // With the number appended the short form reaches nine characters at most, as in "short #19",
    // which common string implementations keep inside the object, while the long form needs its
    // own allocation. Moving the two takes different paths.
    for (const char* const text : {"short #", "a text longer than sixteen bytes #", ""}) {
        const std::string stem = text;
        MetricResult r;
        int k = 0;
        for (auto field : texts) r.*field = stem.empty() ? "" : stem + std::to_string(k++);
        // In the pass with the empty stem these parts hold single letters, not empty strings, so
        // the bucket and the bump still have something to lose.
        r.bucket_spec = BucketSpec(stem + "s", stem + "t", stem + "v");
        r.bump_spec = BumpSpec(stem + "g", stem + "m", stem + "u", 2e-4);
        r.metric_ = Metric::VANNA;
        r.metric_id = 91;
        r.value = -1.5;
        r.unit_code = UnitCode::CCY_PER_PCT;
        r.confidence_level = 0.975;
        r.normalized_value = -2.5;
        r.value_measure_ccy = -3.5;
        r.provenance = MetricProvenance::DEGRADED;

        // A second record is moved from, so that r stays whole as the reference for the
        // comparisons.
        MetricResult source(r);
        const MetricResult m(std::move(source));
        for (auto field : texts) EXPECT_EQ(m.*field, r.*field) << stem;
        EXPECT_EQ(m.bucket_spec.bucket_schema, r.bucket_spec.bucket_schema);
        EXPECT_EQ(m.bucket_spec.bucket_type, r.bucket_spec.bucket_type);
        EXPECT_EQ(m.bucket_spec.bucket_value, r.bucket_spec.bucket_value);
        EXPECT_EQ(m.bump_spec.bump_target, r.bump_spec.bump_target);
        EXPECT_EQ(m.bump_spec.bump_method, r.bump_spec.bump_method);
        EXPECT_EQ(m.bump_spec.bump_unit, r.bump_spec.bump_unit);
        EXPECT_EQ(m.bump_spec.bump_size, 2e-4);
        EXPECT_EQ(m.metric_, Metric::VANNA);
        EXPECT_EQ(m.metric_id, 91);
        EXPECT_EQ(m.value, -1.5);
        EXPECT_EQ(m.unit_code, UnitCode::CCY_PER_PCT);
        EXPECT_EQ(m.confidence_level, 0.975);
        EXPECT_EQ(m.normalized_value, -2.5);
        EXPECT_EQ(m.value_measure_ccy, -3.5);
        EXPECT_EQ(m.provenance, MetricProvenance::DEGRADED);
        // Reading the source after the move is intended. The standard promises just a valid string
        // with unspecified contents there, so this holds the record to a stronger rule: its texts
        // are empty.
        for (auto field : texts) EXPECT_EQ(source.*field, "") << stem;

        // Records grow a list by moves.
        std::vector<MetricResult> many;
        // No capacity is reserved, so the vector has to regrow along the way and relocate the
        // records it already holds. The first record goes through the most relocations and is the
        // one examined.
        for (int i = 0; i < 9; ++i) many.push_back(r);
        EXPECT_EQ(many.front().description, r.description);
        EXPECT_EQ(many.front().bump_spec.bump_unit, r.bump_spec.bump_unit);
    }
}

TEST(MetricResultRecord, RiskFactorPrefixes) {
    // The class comes from the whole text before the first colon, which is why "IRS:X" changes
    // nothing although it starts with IR. Both CO and CM lead to COMMODITY.
    const std::tuple<const char*, const char*> rows[] = {
        {"IR:SWAP_CURVE:", "RATES"}, {"EQ:DIVIDEND:", "EQUITY"}, {"CO:X", "COMMODITY"}, {"CM:SPOT:", "COMMODITY"},
        {"FX:SPOT:", "FX"}, {"CR:X", "CREDIT"}, {"PM:X", "PRECIOUS_METALS"},
        // unchanged: lower case, three letters, empty prefix, no colon
        {"ir:SWAP_CURVE:", "KEEP"}, {"IRS:X", "KEEP"}, {":X", "KEEP"}, {"SWAP_CURVE", "KEEP"}, {"", "KEEP"}};
    for (const auto& row : rows) {
        MetricResult r;
        // A marker no prefix maps to, so an untouched class can be told from one that was cleared
        // or rewritten.
        r.risk_class = "KEEP";
        r.setRiskFactor(std::get<0>(row));
        EXPECT_EQ(r.risk_class, std::get<1>(row)) << std::get<0>(row);
        // The id is stored as given in every row, including those whose prefix is not recognised.
        EXPECT_EQ(r.risk_factor_id, std::get<0>(row));
    }
}

TEST(BucketAndBump, Identifiers) {
    EXPECT_EQ(BucketSpec("BY_TENOR", "TENOR", "5Y").toId(), "BY_TENOR:TENOR:5Y");
    EXPECT_FALSE(BucketSpec("BY_TENOR", "TENOR", "5Y").isTotal());
    // An empty value collapses the id to "TOTAL" whatever the schema says, but isTotal() looks at
    // the fields and still says no. The id is therefore no substitute for isTotal().
    EXPECT_EQ(BucketSpec("BY_TENOR", "TENOR", "").toId(), "TOTAL");
    EXPECT_FALSE(BucketSpec("BY_TENOR", "TENOR", "").isTotal());
    EXPECT_EQ(BucketSpec("TOTAL", "SUB_METRIC", "x").toId(), "TOTAL:SUB_METRIC:x");
    EXPECT_FALSE(BucketSpec("TOTAL", "SUB_METRIC", "x").isTotal());
    // An empty schema is printed as TOTAL, while an empty type is left blank between its colons.
    EXPECT_EQ(BucketSpec("", "", "5Y").toId(), "TOTAL::5Y");
    EXPECT_EQ(BucketSpec("", "", "").toId(), "TOTAL");
    EXPECT_FALSE(BucketSpec("", "", "").isTotal());

    EXPECT_EQ(BumpSpec("RATE", "ABSOLUTE", "BP", 0.5).toId(), "RATE:ABSOLUTE:BP:0.500000");
    // Six decimals are printed, so 1e-7 reads as zero. The bump still has an id because emptiness
    // is judged on the stored size, not on the printed one.
    EXPECT_EQ(BumpSpec("RATE", "ABSOLUTE", "BP", 1e-7).toId(), "RATE:ABSOLUTE:BP:0.000000");
    EXPECT_TRUE(BumpSpec("RATE", "ABSOLUTE", "BP", 0.0).isEmpty());
    // Negative zero equals zero in floating point, so a bump of -0.0 counts as none and its id is
    // empty.
    EXPECT_TRUE(BumpSpec("RATE", "ABSOLUTE", "BP", -0.0).isEmpty());
    EXPECT_EQ(BumpSpec("RATE", "ABSOLUTE", "BP", -0.0).toId(), "");
    // Without a target there is nothing to move, so even a size of 1.0 leaves the bump empty.
    EXPECT_TRUE(BumpSpec("", "ABSOLUTE", "BP", 1.0).isEmpty());
    // A NaN size is kept as a bump, so a failed size does not pass for "no bump".
    EXPECT_FALSE(BumpSpec("RATE", "ABSOLUTE", "BP", kNaN).isEmpty());
    // The widest size prints whole, past any fixed buffer of a few dozen characters.
    EXPECT_EQ(BumpSpec("RATE", "A", "B", 1e300).toId().size(), std::string("RATE:A:B:").size() + 301 + 7);

    // The key rate result has its own defaults, USD and "per 1bp", which differ from the record's.
    KRDResult k("5Y", 4.2);
    EXPECT_EQ(k.currency, "USD");
    EXPECT_EQ(k.unit, "per 1bp");
    TenorSet t("STD", {"1Y", "2Y"});
    EXPECT_EQ(t.description, "");
}

TEST(Builders, ParseUnitCode) {
    // The whole text must match after trimming and ignoring case: "currency per 1bp" is a per-bp
    // unit, but the same words followed by "curve shift" are not. Text that matches nothing, such
    // as "fraction" or "EUR", falls back to CCY, as does empty text, so the result alone does not
    // show that parsing failed.
    const std::tuple<const char*, UnitCode> rows[] = {{"", UnitCode::CCY},
                                                      {"EUR", UnitCode::CCY},
                                                      {"Currency", UnitCode::CCY},
                                                      {" Years Per 1bp ", UnitCode::YEAR_PER_BP},
                                                      {"currency per bp^2", UnitCode::CCY_PER_BP2},
                                                      {"currency per 1bp", UnitCode::CCY_PER_BP},
                                                      {"%", UnitCode::PCT},
                                                      {"Currency Per Day", UnitCode::CCY_PER_DAY},
                                                      {"currency per 1%", UnitCode::CCY_PER_PCT},
                                                      {"years", UnitCode::YEAR},
                                                      {"bp", UnitCode::BP},
                                                      {"prob", UnitCode::PROB},
                                                      {"count", UnitCode::COUNT},
                                                      {"fraction", UnitCode::CCY},
                                                      {"currency per 1bp curve shift", UnitCode::CCY},
                                                      {"Currency per 1% per 1bp", UnitCode::CCY_PER_PCT_BP},
                                                      {"date", UnitCode::DATE},
                                                      {"lots", UnitCode::COUNT},
                                                      {"contracts", UnitCode::COUNT},
                                                      {"shares", UnitCode::COUNT},
                                                      {"number", UnitCode::COUNT}};
    for (const auto& row : rows) EXPECT_EQ(parseUnitCode(std::get<0>(row)), std::get<1>(row)) << std::get<0>(row);
}

TEST(Builders, BucketBumpAndRiskFactor) {
    // With neither schema nor value the result is a true total, unlike a BucketSpec built directly
    // from empty strings.
    const BucketSpec total = makeBucketSpec("", "", Metric::PV);
    EXPECT_TRUE(total.isTotal());
    EXPECT_EQ(total.bucket_type, "");
    // Under the TOTAL schema the value picks the type: dv01 is a price type, CARRY a sub-metric.
    // The value keeps the case it came in.
    const BucketSpec dv01 = makeBucketSpec("TOTAL", "dv01", Metric::PV);
    EXPECT_EQ(dv01.bucket_type, "PRICE_TYPE");
    EXPECT_EQ(dv01.bucket_value, "dv01");
    EXPECT_EQ(makeBucketSpec("TOTAL", "CARRY", Metric::PV).bucket_type, "SUB_METRIC");
    // The type is taken from the schema here and need not repeat its word: BY_EXPIRY gives TENOR.
    EXPECT_EQ(makeBucketSpec("BY_EXPIRY", "1Y", Metric::PV).toId(), "BY_EXPIRY:TENOR:1Y");
    EXPECT_EQ(makeBucketSpec("BY_HORIZON", "1M", Metric::PV).bucket_type, "HORIZON");
    EXPECT_EQ(makeBucketSpec("BY_COMPONENT", "A", Metric::PV).bucket_type, "COMPONENT");
    // Schemas are matched by case. "by_tenor" is not BY_TENOR, so the type stays empty, although
    // bump targets are accepted in lower case.
    EXPECT_EQ(makeBucketSpec("by_tenor", "5Y", Metric::PV).bucket_type, "");

    // The first three fields go into makeBumpSpec and the last three are the words expected back.
    struct BumpRow {
        const char* target;
        double size;
        UnitCode unit;
        const char* word;
        const char* method;
        const char* bumpUnit;
    };
    // Size and unit both take part in the choice. A vol bump per percent is RELATIVE at 0.01 but
    // ABSOLUTE at 1.0, and a rate bump in plain currency at 0.01 is RELATIVE while a curve bump of
    // 0.0001 per bp is ABSOLUTE. Targets come out in upper case, with curve read as RATE and price
    // as SPOT.
    const BumpRow rows[] = {
        {"Spot", 1.0, UnitCode::CCY, "SPOT", "RELATIVE", "PCT"},
        {"curve", 0.0001, UnitCode::CCY_PER_BP, "RATE", "ABSOLUTE", "BP"},
        {"rate", 0.01, UnitCode::CCY, "RATE", "RELATIVE", "PCT"},
        {"theta", 1.0, UnitCode::CCY_PER_DAY, "THETA", "ABSOLUTE", "DAY"},
        {"vol", 0.01, UnitCode::CCY_PER_PCT, "VOL", "RELATIVE", "PCT"},
        {"vol", 1.0, UnitCode::CCY_PER_PCT, "VOL", "ABSOLUTE", "PCT"},
        {"price", 2.0, UnitCode::CCY, "SPOT", "ABSOLUTE", "PRICE_UNIT"},
        {"funding", 1.0, UnitCode::PCT, "FUNDING", "ABSOLUTE", "BP"},
    };
    for (const BumpRow& row : rows) {
        const BumpSpec b = makeBumpSpec(row.target, row.size, row.unit, Metric::PV);
        EXPECT_EQ(b.bump_target, row.word) << row.target;
        EXPECT_EQ(b.bump_method, row.method) << row.target;
        EXPECT_EQ(b.bump_unit, row.bumpUnit) << row.target;
        // The size passes through unscaled: the curve row keeps 0.0001 although its unit reads BP.
        EXPECT_EQ(b.bump_size, row.size);
    }
    EXPECT_TRUE(makeBumpSpec("rate", 0.0, UnitCode::CCY, Metric::PV).isEmpty());
    // A zero size drops the target word too, so the result is the same as a default bump and not a
    // RATE bump of nothing.
    EXPECT_EQ(makeBumpSpec("rate", 0.0, UnitCode::CCY, Metric::PV).bump_target, "");

    // The pair may come as one name, whose slash is removed, or as two currencies, which are
    // joined. With one currency missing the name is UNKNOWN instead of half a pair.
    EXPECT_EQ(makeRiskFactorId("fx", "EUR/USD", "", "", ""), "FX:SPOT:EURUSD");
    EXPECT_EQ(makeRiskFactorId("fx", "", "", "USD", "CNY"), "FX:SPOT:USDCNY");
    EXPECT_EQ(makeRiskFactorId("fx", "", "", "USD", ""), "FX:SPOT:UNKNOWN");
    // The prefix is the class given, in upper case, so "rates" and "IR" lead to different ids for
    // the same kind of curve. An absent currency becomes CNY for the swap curve.
    EXPECT_EQ(makeRiskFactorId("rates", "", "repo", "USD", ""), "RATES:REPO_RATE:USD");
    EXPECT_EQ(makeRiskFactorId("IR", "", "swap", "", ""), "IR:SWAP_CURVE:CNY");
    EXPECT_EQ(makeRiskFactorId("credit", "", "", "", ""), "CREDIT:SPOT:UNKNOWN");
    EXPECT_EQ(makeRiskFactorId("eq", "600000", "", "", ""), "EQ:SPOT:600000");
    // Blanks around the text and the separator inside it go, and the letters are raised. A name
    // made of separators alone ends up empty, as the next line shows.
    EXPECT_EQ(normalizeCurrencyPair(" usd_cny "), "USDCNY");
    EXPECT_EQ(normalizeFactorName("/-_ "), "");
}

TEST(Builders, TenorToYears) {
    // Years and months are understood, in upper case: 6M is 6/12 = 0.5. Weeks, a lower-case y, a
    // missing number and a number too large for a double give 0.0 rather than an exception. The
    // rows can be compared exactly because 0.5, 1.5 and 2.5 have exact binary forms.
    const std::tuple<const char*, double> rows[] = {{"10Y", 10.0}, {"6M", 0.5}, {"18M", 1.5}, {"5W", 0.0},
                                                    {"Y", 0.0},    {"ab", 0.0}, {"5y", 0.0},  {"", 0.0},
                                                    {"1e999Y", 0.0}, {" 2.5Y", 2.5}};
    for (const auto& row : rows) EXPECT_EQ(tenorToYears(std::get<0>(row)), std::get<1>(row)) << std::get<0>(row);
}

TEST(Builders, MetricResultBuildersAndProvenance) {
    // The target "rate" is named but its size is zero, so no bump is recorded. The empty unit
    // gives CCY even for DV01: the unit code follows the text passed in, not the metric.
    const MetricResult noBump = makeMetricResult(Metric::DV01, 3.0, "DV01", "", "CNY", "", "", "RATES", "", "", "rate",
                                                 0.0, "", 0.0);
    EXPECT_TRUE(noBump.bump_spec.isEmpty());
    EXPECT_EQ(noBump.unit_code, UnitCode::CCY);
    EXPECT_EQ(noBump.unit_raw, "");
    EXPECT_EQ(noBump.provenance, MetricProvenance::NORMAL);

    // The pieces depend on one another: the unit text is parsed to CCY_PER_BP, that code makes the
    // 0.0001 rate bump ABSOLUTE in BP, and the BY_TENOR schema supplies the bucket type TENOR.
    const MetricResult bumped = makeMetricResult(Metric::DV01, 3.0, "DV01", "currency per 1bp", "CNY", "BY_TENOR",
                                                 "5Y", "RATES", "IR:SWAP_CURVE:CNY", "", "rate", 0.0001, "USD", 0.4);
    EXPECT_EQ(bumped.bump_spec.toId(), "RATE:ABSOLUTE:BP:0.000100");
    EXPECT_EQ(bumped.bucket_spec.toId(), "BY_TENOR:TENOR:5Y");
    EXPECT_EQ(bumped.unit_code, UnitCode::CCY_PER_BP);
    EXPECT_EQ(bumped.value_measure_ccy, 0.4);

    // Provenance and its detail are the optional last arguments; the two calls above leave them
    // out and get NORMAL.
    const MetricResult degraded =
        makeMetricResult(Metric::DURATION, 4.1, "Duration", "years", "CNY", "", "", "RATES", "", "", "", 0.0, "", 0.0,
                         MetricProvenance::DEGRADED, "yield-based: no discount curve");
    EXPECT_EQ(degraded.provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(degraded.provenance_detail, "yield-based: no discount curve");

    // Both amounts start as 12.0, so the NaN found afterwards can have come only from
    // setProvenance. Marking a record ERROR_FALLBACK wipes its figures, which keeps a failed
    // number from being added into a total.
    MetricResult failed = makeMetricResult(Metric::VAR, 12.0, "VaR", "", "CNY", "", "", "", "", "", "", 0.0, "", 12.0);
    setProvenance(failed, MetricProvenance::ERROR_FALLBACK, "no discount curve CNY_SWAP");
    EXPECT_TRUE(std::isnan(failed.value));
    EXPECT_TRUE(std::isnan(failed.value_measure_ccy));
    EXPECT_EQ(failed.provenance_detail, "no discount curve CNY_SWAP");

    // The portfolio builder reads the same spec: its words land where they are named, the value in
    // measure currency is the value, and the bump is the spec's target and size without the words
    // makeMetricResult derives from the unit.
    const MetricResult p = makePortfolioMetricResult(
        Metric::PV, 7.0, "", "currency per 1bp",
        MetricRecordSpec().currency("CNY").bucket("PORTFOLIO", "B1").riskClass("RATES").bump("rate", 2.0),
        MetricProvenance::DEGRADED, "why");
    EXPECT_EQ(p.value_measure_ccy, 7.0);
    EXPECT_EQ(p.currency, "CNY");
    EXPECT_EQ(p.bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(p.bucket_spec.bucket_value, "B1");
    EXPECT_EQ(p.risk_class, "RATES");
    // The target stays in lower case with empty method and unit words, where makeBumpSpec would
    // have given RATE and a method.
    EXPECT_EQ(p.bump_spec.toId(), BumpSpec("rate", "", "", 2.0).toId());
    EXPECT_EQ(p.provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(p.provenance_detail, "why");
}

} // namespace MetricVocabularyTest
} // namespace
