/*
 * Merges the metric records of several children into one list. Each child's list first yields a
 * market weight and an average weight; MetricMerger::add then sends each record, by its
 * aggregation rule, to the slot that shares its key, where running totals are kept. finish turns
 * the slots into records, flags in their provenance what was missing or left out, and empties the
 * merger, so the adds must come before it. aggregateParentMetrics uses fixed rules and reads bad
 * values as 0, while MetricAggregationEngine allows overrides and a list of weight sources and
 * lets non-finite values run through the sums.
 */
#include "kez/metrics/portfolio/MetricAggregation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace MetricAggregationLocal {

void appendInteger(std::string& out, int value) {
    // The longest text of a 32-bit int, "-2147483648", takes 11 characters, so the buffer cannot
    // run out and the error code of to_chars is not needed.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// NPV counts as a valuation here, although the first pass of childMarketWeight looks for PV and
// MARKET_VALUE alone.
bool isValuationMetric(Metric metric) {
    return metric == Metric::PV || metric == Metric::MARKET_VALUE || metric == Metric::NPV;
}

// Slots under these rules are divided by their summed weights in finishSlot. A new weighted rule
// has to be added both here and in the switch of combine.
bool isWeighted(MetricAggregationType rule) {
    return rule == MetricAggregationType::WEIGHTED_AVERAGE || rule == MetricAggregationType::MARKET_VALUE_WEIGHTED;
}

std::string countText(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

// A child's market weight: its first PV or MARKET_VALUE figure, else the sum of its valuation
// figures, each figure read through `figure` (sanitised and signed for the built-in rules,
// absolute for the engine).
template <class Figure>
double childMarketWeight(const std::vector<MetricResult>& child, Figure figure) {
    // Only the first PV or MARKET_VALUE record is tried. When it reads as 0 the search ends and
    // all valuation figures are added instead: PV 0, MARKET_VALUE 40 and NPV 10 give 50.
    for (const MetricResult& r : child) {
        if (r.metric_ == Metric::PV || r.metric_ == Metric::MARKET_VALUE) {
            const double first = figure(r.value);
            if (first != 0.0) return first;
            break;
        }
    }
    double sum = 0.0;
    for (const MetricResult& r : child)
        if (isValuationMetric(r.metric_)) sum += figure(r.value);
    return sum;
}

// A short book keeps its minus sign, so its weight fails the positive test in combine and it drops
// out of market-weighted averages. NaN reads as 0 here.
double builtInMarketWeight(const std::vector<MetricResult>& child) {
    return childMarketWeight(child, [](double x) { return detail::sanitisedValue(x); });
}

// A short book weighs as much as a long one of the same size. NaN stays NaN, and as it differs
// from 0 it is returned at once as the weight; add counts such weights.
double engineMarketWeight(const std::vector<MetricResult>& child) {
    return childMarketWeight(child, [](double x) { return std::fabs(x); });
}

// Sum of the nominal records; only meaningful when the caller checks it is positive.
double nominalSum(const std::vector<MetricResult>& child) {
    // Start and end nominals are added together, so 100 and 80 give 180. A NaN nominal makes the
    // sum NaN, which fails the callers' test for a positive sum and sends them to their next
    // source.
    double sum = 0.0;
    for (const MetricResult& r : child)
        if (r.metric_ == Metric::START_NOMINAL || r.metric_ == Metric::END_NOMINAL) sum += r.value;
    return sum;
}

// The pointer refers into the child's own list and is valid only while that list is unchanged;
// null means the metric is absent.
const MetricResult* firstOf(const std::vector<MetricResult>& child, Metric metric) {
    for (const MetricResult& r : child)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

// Sources in falling priority: an explicit AGGREGATION_WEIGHT, then the nominals, then the market
// weight with negatives raised to 0. The first source ends the search even when it is 0, which
// takes the child out of the weighted averages.
double builtInAverageWeight(const std::vector<MetricResult>& child, double marketWeight) {
    if (const MetricResult* w = firstOf(child, Metric::AGGREGATION_WEIGHT)) return std::fabs(w->value);
    const double nominals = nominalSum(child);
    if (nominals > 0.0) return nominals;
    return std::max(marketWeight, 0.0);
}

// Two bump sizes that print alike under "%f" are one bump in the text key.
bool sameBumpSize(double a, double b) {
    if (a == b) return true;
    // "%f" writes up to 309 digits before the point for the largest double, plus sign, point and
    // six decimals, so 400 characters are enough. With six decimals 0.0000001 and 0.0000002 both
    // print as 0.000000 and count as one bump.
    char x[400], y[400];
    std::snprintf(x, sizeof x, "%f", a);
    std::snprintf(y, sizeof y, "%f", b);
    return std::strcmp(x, y) == 0;
}

// Whether two bumps give the same text identity, without making it.
bool sameBump(const BumpSpec& a, const BumpSpec& b) {
    // Emptiness decides first: two empty bumps match without a look at their fields, and an empty
    // one does not match a filled one.
    const bool emptyA = a.isEmpty();
    if (emptyA != b.isEmpty()) return false;
    if (emptyA) return true;
    return a.bump_target == b.bump_target && a.bump_method == b.bump_method && a.bump_unit == b.bump_unit &&
           sameBumpSize(a.bump_size, b.bump_size);
}

// Repeats the fallback makeAggregationKey uses for an empty schema; if the two differ, records
// could be split or joined against their text key.
std::string_view keySchema(const BucketSpec& bucket) {
    return bucket.bucket_schema.empty() ? std::string_view("TOTAL") : std::string_view(bucket.bucket_schema);
}

// risk_class separates cash flows only, as in the text key; for other metrics a differing
// risk_class does not keep records apart.
std::string_view keyFlowType(const MetricResult& record) {
    return record.metric_ == Metric::CASHFLOW ? std::string_view(record.risk_class) : std::string_view();
}

// Equal fields give equal aggregation keys (makeAggregationKey); the converse is left to the text.
bool sameKeyFields(const MetricResult& a, const MetricResult& b) {
    if (a.metric_ != b.metric_ || a.unit_code != b.unit_code) return false;
    const BucketSpec &ba = a.bucket_spec, &bb = b.bucket_spec;
    // With an empty bucket_value the text key says just TOTAL, so type and schema are compared
    // only when a value is present.
    if (ba.bucket_value != bb.bucket_value) return false;
    if (!ba.bucket_value.empty() && (ba.bucket_type != bb.bucket_type || keySchema(ba) != keySchema(bb))) return false;
    return a.currency == b.currency && a.leg == b.leg && a.risk_factor_id == b.risk_factor_id &&
           a.time_bucket_id == b.time_bucket_id && keyFlowType(a) == keyFlowType(b) &&
           sameBump(a.bump_spec, b.bump_spec);
}

// A hash of the fields sameKeyFields compares that leaves out the bump size, which two equal keys
// may hold as different numbers.
std::size_t keyFieldsHash(const MetricResult& r) {
    // Fields left out of the hash, such as the bucket type, cost at most an extra comparison,
    // since sameKeyFields settles each candidate. A field added to the hash must be one that
    // sameKeyFields compares exactly, or equal records would land under different hashes.
    const std::hash<std::string_view> h;
    std::size_t seed = static_cast<std::size_t>(r.metric_) * 1000003u + static_cast<std::size_t>(r.unit_code);
    const auto mix = [&seed](std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    mix(h(r.bucket_spec.bucket_value));
    mix(h(r.currency));
    mix(h(r.risk_factor_id));
    mix(h(r.leg));
    mix(h(r.time_bucket_id));
    return seed;
}

} // namespace MetricAggregationLocal
} // namespace

using namespace MetricAggregationLocal;

// Writes the text that decides which records merge, reusing the caller's buffer. Metric 3 in unit
// 1 with currency USD and no bucket gives "3|bucket:TOTAL|ccy:USD|unit:1". sameKeyFields and
// keyFieldsHash mirror this text, so a field added here must be added to the comparison too.
void makeAggregationKey(const MetricResult& record, std::string& key) {
    key.clear();
    appendInteger(key, static_cast<int>(record.metric_));
    key += "|bucket:";
    const BucketSpec& bucket = record.bucket_spec;
    if (bucket.bucket_value.empty()) {
        key += "TOTAL";
    } else {
        if (bucket.bucket_schema.empty())
            key += "TOTAL";
        else
            key += bucket.bucket_schema;
        key += ':';
        key += bucket.bucket_type;
        key += ':';
        key += bucket.bucket_value;
    }
    // Optional parts are written only when filled, each behind its own tag, so a currency and a
    // leg with the same text do not give the same key.
    if (!record.currency.empty()) key.append("|ccy:").append(record.currency);
    if (!record.leg.empty()) key.append("|leg:").append(record.leg);
    if (!record.risk_factor_id.empty()) key.append("|rf:").append(record.risk_factor_id);
    if (!record.bump_spec.isEmpty()) key.append("|bump:").append(record.bump_spec.toId());
    key += "|unit:";
    appendInteger(key, static_cast<int>(record.unit_code));
    if (record.metric_ == Metric::CASHFLOW && !record.risk_class.empty())
        key.append("|flow_type:").append(record.risk_class);
    if (!record.time_bucket_id.empty()) key.append("|tb:").append(record.time_bucket_id);
}

std::string makeAggregationKey(const MetricResult& record) {
    std::string key;
    makeAggregationKey(record, key);
    return key;
}

// Throws std::runtime_error when two records cannot share a figure. Units must be equal, whereas a
// currency or bump that is empty on either side is accepted.
void checkAggregationCompatible(const MetricResult& merged, const MetricResult& incoming) {
    if (merged.unit_code != incoming.unit_code)
        throw std::runtime_error("Unit code mismatch in aggregation: " +
                                 std::to_string(static_cast<int>(merged.unit_code)) + " vs " +
                                 std::to_string(static_cast<int>(incoming.unit_code)) + " for metric " +
                                 merged.metric_name);
    if (!merged.currency.empty() && !incoming.currency.empty() && merged.currency != incoming.currency)
        throw std::runtime_error("Currency mismatch in aggregation: " + merged.currency + " vs " + incoming.currency +
                                 " for metric " + merged.metric_name);
    // The cheap comparison runs first; the identifiers are built only when it finds a difference,
    // and their text has the last word.
    if (!merged.bump_spec.isEmpty() && !incoming.bump_spec.isEmpty() &&
        !sameBump(merged.bump_spec, incoming.bump_spec)) {
        const std::string a = merged.bump_spec.toId();
        const std::string b = incoming.bump_spec.toId();
        if (a != b)
            throw std::runtime_error("Bump spec mismatch in aggregation: " + a + " vs " + b + " for metric " +
                                     merged.metric_name);
    }
}

MetricAggregationType getRecordAggregationType(const MetricResult& record) {
    // Convexity in a money unit breaks out of the switch and follows the general table for its
    // metric. In any other unit it is a ratio-like figure that is averaged by weight, not added.
    if (record.metric_ == Metric::CONVEXITY) {
        switch (record.unit_code) {
        case UnitCode::CCY:
        case UnitCode::CCY_PER_BP:
        case UnitCode::CCY_PER_BP2:
        case UnitCode::CCY_PER_PCT:
        case UnitCode::CCY_PER_DAY:
        case UnitCode::CCY_PER_PCT_BP: break;
        default: return MetricAggregationType::WEIGHTED_AVERAGE;
        }
    }
    return getMetricAggregationType(record.metric_);
}

namespace detail {

// NaN, infinities and magnitudes below 1e-10 become 0: 1e-11 is dropped, while -0.5 passes
// unchanged.
double sanitisedValue(double x) { return std::isfinite(x) && std::fabs(x) >= 1e-10 ? x : 0.0; }

// The enumeration is in order of severity; every reason is kept.
void raiseProvenance(MetricResult& record, MetricProvenance provenance, const std::string& detail) {
    // The level can only rise, but a detail is appended even when the level stays as it is.
    if (static_cast<int>(provenance) > static_cast<int>(record.provenance)) record.provenance = provenance;
    if (detail.empty()) return;
    if (!record.provenance_detail.empty()) record.provenance_detail += "; ";
    record.provenance_detail += detail;
}

MetricMerger::MetricMerger(MergeStyle style, std::string parentKey, std::string label)
    : style_(style), parent_key_(std::move(parentKey)), label_(std::move(label)) {}

// Files one record of a child. The rule may drop it or carry it over unmerged; otherwise its slot
// is looked up or created and its figures are combined there. The weights describe the whole
// child, not this record.
void MetricMerger::add(const MetricResult& record, MetricAggregationType rule, double averageWeight,
                       double marketWeight, const std::string& source) {
    switch (rule) {
    case MetricAggregationType::SPECIAL_CALCULATION:
        return;
    case MetricAggregationType::PORTFOLIO_RECALC_ONLY:
        // Outside the engine style, such a record is kept only if it names a run or a method.
        // finishSlot then reports it as NaN, since no sum stands for the portfolio's figure.
        if (style_ != MergeStyle::ENGINE && record.run_id.empty() && record.var_method.empty()) return;
        break;
    case MetricAggregationType::NO_AGGREGATION:
        // One record is carried per metric: the first wins, and later ones are dropped even if
        // their bucket or currency differs.
        if (carried_.find(record.metric_) == carried_.end()) {
            MetricResult carried = record;
            carried.bucket_spec.bucket_schema = label_;
            carried.description = label_ + ": " + parent_key_ + " (Not Aggregated)";
            // One child's figure is no figure of the whole: it says whose it is.
            raiseProvenance(carried, MetricProvenance::DEGRADED,
                            "not aggregated: the figure of " + (source.empty() ? std::string("one child") : source) +
                                " alone");
            carried_.emplace(record.metric_, std::move(carried));
        }
        return;
    default:
        break;
    }

    // The text key is made once per distinct set of fields, not per record.
    const std::size_t hash = keyFieldsHash(record);
    // slots_.size() stands for "not found" until the slot is appended below.
    std::size_t found = slots_.size();
    for (auto range = by_fields_.equal_range(hash); range.first != range.second; ++range.first)
        if (sameKeyFields(slots_[range.first->second].merged, record)) {
            found = range.first->second;
            break;
        }
    if (found == slots_.size()) {
        // Differing fields can still print the same key, so the text index is asked before a slot
        // is created. Both indexes store the position the new slot is about to take, so the append
        // must follow before anything else touches slots_.
        makeAggregationKey(record, key_);
        const auto text = index_.find(key_);
        if (text != index_.end()) {
            found = text->second;
        } else {
            index_.emplace(key_, slots_.size());
            by_fields_.emplace(hash, slots_.size());
        }
    }
    const bool existed = found != slots_.size();
    Slot* slot;
    if (!existed) {
        slots_.emplace_back();
        slot = &slots_.back();
        // The first record lends the merged one its descriptive fields. Its value is cleared
        // because figures gather in the channels, and its provenance returns to NORMAL because
        // raiseProvenance can only raise it; finishSlot adds the flags again.
        slot->merged = record;
        slot->merged.value = 0.0;
        slot->merged.value_measure_ccy = 0.0;
        slot->merged.provenance = MetricProvenance::NORMAL;
        slot->merged.provenance_detail.clear();
        // The slot keeps the rule of its first record; combine does not look at the rule passed
        // with later ones.
        slot->rule = rule;
    } else {
        slot = &slots_[found];
        if (style_ == MergeStyle::MEMBER) {
            try {
                checkAggregationCompatible(slot->merged, record);
            } catch (const std::runtime_error& e) {
                // In the member style a misfit is counted and skipped, and the first message is
                // kept for finishSlot. In the other styles the exception leaves add and ends the
                // merge.
                if (slot->left_out++ == 0) slot->left_out_reason = e.what();
                return;
            }
        } else {
            checkAggregationCompatible(slot->merged, record);
        }
    }

    // A child figure that was not computed as defined keeps its flag in the merged figure;
    // ERROR_FALLBACK children are NaN and are counted below instead.
    if (record.provenance != MetricProvenance::NORMAL && record.provenance != MetricProvenance::ERROR_FALLBACK &&
        static_cast<int>(record.provenance) > static_cast<int>(slot->child_provenance)) {
        // Only a more severe flag replaces the stored one, so among equals the first child's
        // detail stays.
        slot->child_provenance = record.provenance;
        slot->child_detail = record.provenance_detail;
    }
    // The comparison is with the first record of the slot, and an empty currency differs from a
    // filled one.
    if (record.measure_currency != slot->merged.measure_currency) slot->mixed_measure_currency = true;

    double x = record.value;
    double xm = record.value_measure_ccy;
    // The count rises only for a non-finite value, and the detail of the first one is kept. This
    // must come before the sanitising below, which would hide it as 0.
    if (!std::isfinite(x) && slot->non_finite++ == 0) slot->non_finite_detail = record.provenance_detail;
    if (style_ != MergeStyle::ENGINE) {
        // Compared before x changes, so that a measure figure equal to the value can follow the
        // rescaling below.
        const bool sameMeasure = xm == x;
        x = sanitisedValue(x);
        xm = sanitisedValue(xm);
        if (existed && !record.bump_spec.isEmpty() && record.normalized_value != 0.0 &&
            sameBump(slot->merged.bump_spec, record.bump_spec)) {
            // From the second record of a slot on, a bumped figure is rebuilt from its normalised
            // value: 2.5 per unit at a bump of 10 gives 25. A measure figure that differed from
            // the value is left at its sanitised amount.
            x = record.normalized_value * record.bump_spec.bump_size;
            if (sameMeasure) xm = x;
        }
    }
    // combine passes over a NaN weight without a trace, because the comparison with 0 is false;
    // the count lets finishSlot report it.
    if (isWeighted(slot->rule) &&
        std::isnan(slot->rule == MetricAggregationType::WEIGHTED_AVERAGE ? averageWeight : marketWeight))
        ++slot->weight_not_a_number;
    combine(*slot, slot->value, x, averageWeight, marketWeight);
    combine(*slot, slot->measure, xm, averageWeight, marketWeight);
    // Raised only after both channels are combined, since combine recognises the first record by a
    // count of 0.
    ++slot->contributions;
}

// Adds one figure to one channel, either the value or the measure-currency value, under the slot's
// rule. The slot itself is only read; add does the counting.
void MetricMerger::combine(Slot& slot, Channel& channel, double x, double averageWeight, double marketWeight) const {
    const bool first = slot.contributions == 0;
    switch (slot.rule) {
    case MetricAggregationType::WEIGHTED_AVERAGE:
    case MetricAggregationType::MARKET_VALUE_WEIGHTED: {
        const double w = slot.rule == MetricAggregationType::WEIGHTED_AVERAGE ? averageWeight : marketWeight;
        // Zero, negative and NaN weights leave the channel untouched. Figures 4 and 6 with weights
        // 100 and 300 give weights 400 and weighted 2200, which finishSlot turns into 5.5.
        if (w > 0.0) {
            channel.weights += w;
            channel.weighted += x * w;
        }
        break;
    }
    case MetricAggregationType::PORTFOLIO_RECALC_ONLY:
        if (style_ == MergeStyle::ENGINE) channel.total += x;
        break;
    case MetricAggregationType::MAX:
    case MetricAggregationType::MIN:
        // The first figure replaces the initial total; otherwise the MAX of -5 and -3 could come
        // out as 0. NaN is handled by hand because the result of std::max and std::min with NaN
        // depends on argument order, and once it enters it stays.
        if (first)
            channel.total = x;
        else if (std::isnan(x) || std::isnan(channel.total))
            channel.total = std::numeric_limits<double>::quiet_NaN();
        else
            channel.total = slot.rule == MetricAggregationType::MAX ? std::max(channel.total, x) : std::min(channel.total, x);
        break;
    case MetricAggregationType::FIRST:
        if (first) channel.total = x;
        break;
    case MetricAggregationType::LAST:
        channel.total = x;
        break;
    default: // SUM, COMPONENT_SUM
        channel.total += x;
        break;
    }
}

namespace {

// The first child's reason for having no figure, where the merged record does not say it already.
std::string firstReason(const std::string& detail, const MetricResult& merged) {
    if (detail.empty() || merged.provenance_detail.find(detail) != std::string::npos) return std::string();
    return " (first: " + detail + ")";
}

} // namespace

// Turns the totals of a slot into its final record. The order of steps counts: the child's detail
// is written before firstReason looks for it, and the overrides to NaN come after the ordinary
// figure is set.
void MetricMerger::finishSlot(Slot& slot) const {
    MetricResult& r = slot.merged;
    bool noWeight = false;
    if (isWeighted(slot.rule)) {
        // Without a positive weight the figure is set to 0, avoiding 0 / 0, and the flag further
        // down says so.
        noWeight = !(slot.value.weights > 0.0);
        r.value = noWeight ? 0.0 : slot.value.weighted / slot.value.weights;
        r.value_measure_ccy = slot.measure.weights > 0.0 ? slot.measure.weighted / slot.measure.weights : 0.0;
    } else {
        r.value = slot.value.total;
        r.value_measure_ccy = slot.measure.total;
    }

    if (slot.child_provenance != MetricProvenance::NORMAL)
        raiseProvenance(r, slot.child_provenance, slot.child_detail);
    if (slot.rule == MetricAggregationType::PORTFOLIO_RECALC_ONLY) {
        if (style_ == MergeStyle::ENGINE) {
            raiseProvenance(r, MetricProvenance::DEGRADED, "sum of child figures; requires portfolio recalculation");
        } else {
            // No sum of member VaRs is the portfolio's: NaN, so that no report adds a 0 for it.
            r.value = std::numeric_limits<double>::quiet_NaN();
            r.value_measure_ccy = r.value;
            raiseProvenance(r, MetricProvenance::PLACEHOLDER, "requires portfolio recalculation");
        }
    }
    // Applies when no record of the slot had a finite value, outside the engine style. The child's
    // own flag is used if there is one, else ERROR_FALLBACK.
    if (slot.non_finite > 0 && slot.non_finite == slot.contributions && style_ != MergeStyle::ENGINE) {
        // Not one child has a figure: a 0 would read as a computed flat risk.
        r.value = std::numeric_limits<double>::quiet_NaN();
        r.value_measure_ccy = r.value;
        raiseProvenance(r,
                        slot.child_provenance != MetricProvenance::NORMAL ? slot.child_provenance
                                                                          : MetricProvenance::ERROR_FALLBACK,
                        "no figure: " + countText(slot.non_finite, "value", "values") + ", none finite" +
                            firstReason(slot.non_finite_detail, r));
    } else if (slot.non_finite > 0) {
        if (style_ == MergeStyle::ENGINE) {
            // The engine flags only a result that is itself non-finite. A FIRST rule with 5 from
            // the first child and NaN from the second ends as 5 and gets no flag here.
            if (!std::isfinite(r.value)) {
                raiseProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                countText(slot.non_finite, "non-finite child value", "non-finite child values"));
                r.value = std::numeric_limits<double>::quiet_NaN();
                r.value_measure_ccy = r.value;
            }
        } else {
            // The bad values were already read as 0 in add: 5, NaN and 7 sum to 12, marked as one
            // non-finite value counted as 0. In an average such a child still brings its weight.
            raiseProvenance(
                r, MetricProvenance::DEGRADED,
                countText(slot.non_finite, "non-finite value counted as 0", "non-finite values counted as 0") +
                    firstReason(slot.non_finite_detail, r));
        }
    }
    // Skipped when no value was finite, because the missing weight is then not what left the
    // figure empty.
    if (noWeight && slot.contributions > slot.non_finite)
        raiseProvenance(r, MetricProvenance::PLACEHOLDER, "no child carried a positive weight");
    if (slot.weight_not_a_number > 0)
        raiseProvenance(r, MetricProvenance::DEGRADED,
                        countText(slot.weight_not_a_number, "figure", "figures") +
                            " left out of the average: weight not a number");
    if (slot.left_out > 0)
        raiseProvenance(r, MetricProvenance::DEGRADED,
                        countText(slot.left_out, "record left out: ", "records left out: ") + slot.left_out_reason);
    // Amounts in different measure currencies cannot be added, so that figure becomes NaN while
    // the value in the record's own currency stands.
    if (slot.mixed_measure_currency) {
        r.value_measure_ccy = std::numeric_limits<double>::quiet_NaN();
        raiseProvenance(r, MetricProvenance::DEGRADED, "children in several measure currencies");
    }

    switch (style_) {
    // The parent style puts its label only on unbucketed TOTAL records, so a real bucket schema
    // survives the roll-up; the other two styles overwrite the schema.
    case MergeStyle::PARENT:
        if (r.bucket_spec.bucket_schema == "TOTAL" && r.bucket_spec.bucket_value.empty() && !label_.empty())
            r.bucket_spec.bucket_schema = label_;
        r.description = (label_.empty() ? std::string("Aggregated") : label_) + ": Aggregated " + r.metric_name;
        break;
    case MergeStyle::ENGINE:
        r.bucket_spec.bucket_schema = label_;
        r.description = label_ + ": Aggregated " + r.metric_name;
        break;
    case MergeStyle::MEMBER:
        r.bucket_spec.bucket_schema = label_;
        r.description = label_ + ": " + parent_key_;
        break;
    }
}

// Closes the slots and returns the merged records in key order, followed by the carried ones.
// Without any added record the list is empty.
std::vector<MetricResult> MetricMerger::finish() {
    std::vector<std::pair<const std::string*, std::size_t>> order;
    order.reserve(index_.size());
    for (const auto& entry : index_) order.emplace_back(&entry.first, entry.second);
    // Sorting makes the output independent of the order in which the index is walked. The
    // comparison is of text, so a key starting with "10|" comes before one starting with "2|". The
    // pointers refer into index_, which must stay untouched until the sort is done.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });

    std::vector<MetricResult> result;
    result.reserve(order.size() + carried_.size());
    for (const auto& entry : order) {
        Slot& slot = slots_[entry.second];
        finishSlot(slot);
        result.push_back(std::move(slot.merged));
    }
    for (auto& carried : carried_) result.push_back(std::move(carried.second));
    // The merged records have been moved out, so the slots and the indexes that point to them are
    // cleared together.
    index_.clear();
    by_fields_.clear();
    slots_.clear();
    carried_.clear();
    return result;
}

} // namespace detail

std::vector<MetricResult> aggregateParentMetrics(const std::vector<std::vector<MetricResult>>& children,
                                                 const std::string& parentKey, const std::string& label) {
    detail::MetricMerger merger(detail::MergeStyle::PARENT, parentKey, label);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::vector<MetricResult>& child = children[i];
        // Both weights come from the child's complete list before any record is added, so the
        // position of a weight record within the list does not matter.
        const double market = builtInMarketWeight(child);
        const double average = builtInAverageWeight(child, market);
        const std::string source = "child " + std::to_string(i);
        for (const MetricResult& record : child)
            merger.add(record, getRecordAggregationType(record), average, market, source);
    }
    return merger.finish();
}

MetricAggregationEngine::MetricAggregationEngine()
    : weight_sources_{"AGGREGATION_WEIGHT", "NOTIONAL", "MARKET_VALUE"} {}

void MetricAggregationEngine::setAggregationTypeOverride(Metric metric, MetricAggregationType type) {
    overrides_[metric] = type;
}

void MetricAggregationEngine::clearAggregationTypeOverrides() { overrides_.clear(); }

MetricAggregationType MetricAggregationEngine::ruleFor(Metric metric) const {
    const auto it = overrides_.find(metric);
    return it != overrides_.end() ? it->second : getMetricAggregationType(metric);
}

// An override applies to the metric as a whole and so also replaces the unit-dependent choice for
// CONVEXITY. The overload that takes only a metric cannot see the unit and falls back to the
// general table.
MetricAggregationType MetricAggregationEngine::ruleFor(const MetricResult& record) const {
    const auto it = overrides_.find(record.metric_);
    return it != overrides_.end() ? it->second : getRecordAggregationType(record);
}

// Asks the sources in their configured order and returns the first usable weight; a name it does
// not know is passed over. An explicit AGGREGATION_WEIGHT is taken even when it is 0, whereas
// nominals and valuations must be above 0.
double MetricAggregationEngine::weightFor(const std::vector<MetricResult>& child, double marketWeight) const {
    for (const std::string& source : weight_sources_) {
        if (source == "AGGREGATION_WEIGHT") {
            if (const MetricResult* w = firstOf(child, Metric::AGGREGATION_WEIGHT)) return std::fabs(w->value);
        } else if (source == "NOTIONAL") {
            const double nominals = nominalSum(child);
            if (!child.empty() && nominals > 0.0) return nominals;
        } else if (source == "MARKET_VALUE") {
            for (const MetricResult& r : child)
                if (isValuationMetric(r.metric_) && std::fabs(r.value) > 0.0) return std::fabs(r.value);
        }
    }
    // Reached when no source answered. A NaN market weight fails the comparison too and gives the
    // default weight.
    return marketWeight > 0.0 ? marketWeight : default_weight_;
}

std::vector<MetricResult> MetricAggregationEngine::aggregate(const std::vector<std::vector<MetricResult>>& children,
                                                             const std::string& parentKey,
                                                             const std::string& label) const {
    detail::MetricMerger merger(detail::MergeStyle::ENGINE, parentKey, label);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::vector<MetricResult>& child = children[i];
        const std::string source = "child " + std::to_string(i);
        const double market = engineMarketWeight(child);
        double average = 0.0;
        // A separate flag is needed because 0 is a legitimate weight. The weight is worked out at
        // the first record that is averaged and reused for the rest of the child.
        bool averageKnown = false;
        for (const MetricResult& record : child) {
            const MetricAggregationType rule = ruleFor(record);
            if (rule == MetricAggregationType::WEIGHTED_AVERAGE && !averageKnown) {
                average = weightFor(child, market);
                averageKnown = true;
            }
            merger.add(record, rule, average, market, source);
        }
    }
    return merger.finish();
}

} // namespace metrics
} // namespace kez
