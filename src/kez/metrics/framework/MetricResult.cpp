/*
 * Copies, moves and builds the record types of the metrics framework and derives their text keys.
 * The copy and move constructors pass each text through two small helpers that leave empty texts
 * alone, and the size checks above them guard their hand-written field lists; the assignment
 * operators are defaulted in the header and need no upkeep. The toId methods turn a bucket or a
 * bump into a key, with fixed results for a missing label or an empty bump. setMetric and
 * setRiskFactor keep dependent fields in step, which a direct write to a field does not.
 */
#include "kez/metrics/framework/MetricResult.hpp"

#include <cstdio>
#include <utility>

namespace kez {
namespace metrics {

namespace {
// A copy of an empty text is a default text: no call into the string library.
inline std::string metricResultTextCopy(const std::string& s) { return s.empty() ? std::string() : std::string(s); }
// An empty source stays empty; a source with text is left valid but with unspecified content, as
// after any std::string move.
inline std::string metricResultTextMove(std::string& s) { return s.empty() ? std::string() : std::move(s); }
} // namespace

#if defined(__GLIBCXX__) && __SIZEOF_POINTER__ == 8
// The copy and move constructors below name every field; a field added to a record must be added there.
static_assert(sizeof(BucketSpec) == 3 * sizeof(std::string), "BucketSpec gained a field: copy and move it below");
static_assert(sizeof(BumpSpec) == 3 * sizeof(std::string) + sizeof(double),
              "BumpSpec gained a field: copy and move it below");
// The seven eight-byte slots are metric_ with metric_id, unit_code, provenance and the four
// doubles. A field small enough to fit into padding leaves the size unchanged, so a passing check
// does not prove that the constructor lists are complete.
static_assert(sizeof(MetricResult) == 20 * sizeof(std::string) + sizeof(BucketSpec) + sizeof(BumpSpec) + 7 * 8,
              "MetricResult gained a field: copy and move it in its constructors");
#endif

// An explicit initializer replaces the default "TOTAL" of the schema, so a bucket with an empty
// schema copies as empty.
BucketSpec::BucketSpec(const BucketSpec& o)
    : bucket_schema(metricResultTextCopy(o.bucket_schema)), bucket_type(metricResultTextCopy(o.bucket_type)),
      bucket_value(metricResultTextCopy(o.bucket_value)) {}

BumpSpec::BumpSpec(const BumpSpec& o)
    : bump_target(metricResultTextCopy(o.bump_target)), bump_method(metricResultTextCopy(o.bump_method)),
      bump_unit(metricResultTextCopy(o.bump_unit)), bump_size(o.bump_size) {}

// A field missing from this list still compiles and silently takes its default: without
// provenance, for example, a copy of an ERROR_FALLBACK record would read NORMAL. The two nested
// specs go through their own copy constructors above.
MetricResult::MetricResult(const MetricResult& o)
    : metric_(o.metric_), metric_id(o.metric_id), metric_name(metricResultTextCopy(o.metric_name)), value(o.value),
      unit_code(o.unit_code), unit_raw(metricResultTextCopy(o.unit_raw)), currency(metricResultTextCopy(o.currency)),
      bucket_spec(o.bucket_spec), risk_class(metricResultTextCopy(o.risk_class)),
      risk_factor_id(metricResultTextCopy(o.risk_factor_id)), leg(metricResultTextCopy(o.leg)), bump_spec(o.bump_spec),
      time_unit(metricResultTextCopy(o.time_unit)), run_id(metricResultTextCopy(o.run_id)),
      var_method(metricResultTextCopy(o.var_method)), var_schema(metricResultTextCopy(o.var_schema)),
      stress_period_name(metricResultTextCopy(o.stress_period_name)), confidence_level(o.confidence_level),
      normalized_value(o.normalized_value), valuation_date(metricResultTextCopy(o.valuation_date)),
      snapshot_id(metricResultTextCopy(o.snapshot_id)), time_bucket_id(metricResultTextCopy(o.time_bucket_id)),
      window_start_date(metricResultTextCopy(o.window_start_date)),
      window_end_date(metricResultTextCopy(o.window_end_date)), anchor_type(metricResultTextCopy(o.anchor_type)),
      description(metricResultTextCopy(o.description)), measure_currency(metricResultTextCopy(o.measure_currency)),
      value_measure_ccy(o.value_measure_ccy), provenance(o.provenance),
      provenance_detail(metricResultTextCopy(o.provenance_detail)) {}

BucketSpec::BucketSpec(BucketSpec&& o) noexcept
    : bucket_schema(metricResultTextMove(o.bucket_schema)), bucket_type(metricResultTextMove(o.bucket_type)),
      bucket_value(metricResultTextMove(o.bucket_value)) {}

BumpSpec::BumpSpec(BumpSpec&& o) noexcept
    : bump_target(metricResultTextMove(o.bump_target)), bump_method(metricResultTextMove(o.bump_method)),
      bump_unit(metricResultTextMove(o.bump_unit)), bump_size(o.bump_size) {}

// noexcept matters here: a growing std::vector moves its records only when the move cannot throw,
// and otherwise copies them. Numbers and enums stay as they were in the source, so a moved-from
// record still shows its old value beside texts that may be gone.
MetricResult::MetricResult(MetricResult&& o) noexcept
    : metric_(o.metric_), metric_id(o.metric_id), metric_name(metricResultTextMove(o.metric_name)), value(o.value),
      unit_code(o.unit_code), unit_raw(metricResultTextMove(o.unit_raw)), currency(metricResultTextMove(o.currency)),
      bucket_spec(std::move(o.bucket_spec)), risk_class(metricResultTextMove(o.risk_class)),
      risk_factor_id(metricResultTextMove(o.risk_factor_id)), leg(metricResultTextMove(o.leg)),
      bump_spec(std::move(o.bump_spec)), time_unit(metricResultTextMove(o.time_unit)),
      run_id(metricResultTextMove(o.run_id)), var_method(metricResultTextMove(o.var_method)),
      var_schema(metricResultTextMove(o.var_schema)), stress_period_name(metricResultTextMove(o.stress_period_name)),
      confidence_level(o.confidence_level), normalized_value(o.normalized_value),
      valuation_date(metricResultTextMove(o.valuation_date)), snapshot_id(metricResultTextMove(o.snapshot_id)),
      time_bucket_id(metricResultTextMove(o.time_bucket_id)),
      window_start_date(metricResultTextMove(o.window_start_date)),
      window_end_date(metricResultTextMove(o.window_end_date)), anchor_type(metricResultTextMove(o.anchor_type)),
      description(metricResultTextMove(o.description)), measure_currency(metricResultTextMove(o.measure_currency)),
      value_measure_ccy(o.value_measure_ccy), provenance(o.provenance),
      provenance_detail(metricResultTextMove(o.provenance_detail)) {}

// The type is stored as given and not checked against the schema; makeBucketSpec is the builder
// that derives one from the other.
BucketSpec::BucketSpec(std::string schema, std::string type, std::string value)
    : bucket_schema(std::move(schema)), bucket_type(std::move(type)), bucket_value(std::move(value)) {}

// A "BY_TENOR" bucket without a label is no total here, although toId gives it the key "TOTAL".
bool BucketSpec::isTotal() const { return bucket_schema == "TOTAL" && bucket_value.empty(); }

// ("BY_TENOR", "TENOR", "10Y") gives "BY_TENOR:TENOR:10Y". An empty type keeps its place between
// the colons, so ("TOTAL", "", "ABC") gives "TOTAL::ABC" and stays distinct from the plain total.
std::string BucketSpec::toId() const {
    if (bucket_value.empty()) return "TOTAL";
    std::string id = bucket_schema.empty() ? std::string("TOTAL") : bucket_schema;
    // The extra 2 is for the two colons, so the appends below need no further allocation.
    id.reserve(id.size() + bucket_type.size() + bucket_value.size() + 2);
    id += ':';
    id += bucket_type;
    id += ':';
    id += bucket_value;
    return id;
}

BumpSpec::BumpSpec(std::string target, std::string method, std::string unit, double size)
    : bump_target(std::move(target)), bump_method(std::move(method)), bump_unit(std::move(unit)), bump_size(size) {}

// Minus zero compares equal to 0.0 and so also counts as no bump.
bool BumpSpec::isEmpty() const { return bump_target.empty() || bump_size == 0.0; }

std::string BumpSpec::toId() const {
    if (isEmpty()) return std::string();
    // "%f" of the largest double is 309 digits before the point.
    char size[400];
    // "%f" writes six decimals: ("RATE", "ABSOLUTE", "BP", 1.0) gives "RATE:ABSOLUTE:BP:1.000000".
    // Sizes that differ only beyond the sixth decimal therefore share one key.
    std::snprintf(size, sizeof size, "%f", bump_size);
    return bump_target + ':' + bump_method + ':' + bump_unit + ':' + size;
}

// unit_raw stays empty, so unit() answers from the unit code until a producer sets the raw text.
// The risk fields, bucket and bump keep their defaults.
MetricResult::MetricResult(Metric metric, double value_, const std::string& currency_, UnitCode unitCode)
    : metric_(metric), metric_id(static_cast<std::int32_t>(metric)), metric_name(getMetricNameView(metric)),
      value(value_), unit_code(unitCode), currency(currency_) {}

// The enum, the number and the name state one metric three times; writing metric_ alone would
// leave the other two on the old metric.
void MetricResult::setMetric(Metric metric) {
    metric_ = metric;
    metric_id = static_cast<std::int32_t>(metric);
    metric_name.assign(getMetricNameView(metric));
}

void MetricResult::setRiskFactor(const std::string& id) {
    risk_factor_id = id;
    const std::size_t colon = id.find(':');
    // A text without a colon gives npos and leaves here too. Past this line the identifier has at
    // least three characters, so both letters read below exist. "IR:SWAP_CURVE:CNY" goes on to
    // "RATES", while "OP_THETA" returns with the class untouched.
    if (colon != 2) return;
    const char a = id[0], b = id[1];
    // The chain has no final else: an unlisted prefix keeps the class set earlier, so a caller
    // that reuses a record for such an identifier must set risk_class itself.
    if (a == 'I' && b == 'R') risk_class = "RATES";
    else if (a == 'E' && b == 'Q') risk_class = "EQUITY";
    else if ((a == 'C' && b == 'M') || (a == 'C' && b == 'O')) risk_class = "COMMODITY";
    else if (a == 'F' && b == 'X') risk_class = "FX";
    else if (a == 'C' && b == 'R') risk_class = "CREDIT";
    else if (a == 'P' && b == 'M') risk_class = "PRECIOUS_METALS";
}

std::string MetricResult::unit() const {
    // The producer's wording wins even when it disagrees with unit_code; a code other than CCY has
    // no text of its own here.
    if (!unit_raw.empty()) return unit_raw;
    return unit_code == UnitCode::CCY ? std::string("currency") : std::string();
}

KRDResult::KRDResult(std::string tenor_, double krdValue, std::string currency_, std::string unit_)
    : tenor(std::move(tenor_)), krd_value(krdValue), currency(std::move(currency_)), unit(std::move(unit_)) {}

// The tenors keep the order given; nothing is sorted, parsed or stripped of duplicates.
TenorSet::TenorSet(std::string code_, std::vector<std::string> tenors_, std::string description_)
    : code(std::move(code_)), tenors(std::move(tenors_)), description(std::move(description_)) {}

} // namespace metrics
} // namespace kez
