/*
 * Turns the loose texts that callers pass for units, buckets, bumps, pairs and tenors into the
 * codes and fields of a MetricResult. The record builders share one path: the unit text is parsed
 * first, then the bucket and the bump are filled in place, the bump's method and unit depending on
 * the parsed unit code. The longer overloads call the short one and then overwrite the fields that
 * differ. Around them stand independent helpers for factor ids, tenors, exception texts and
 * confidence levels. Nothing is kept between calls, and unrecognised text usually falls to a
 * default, while a confidence level out of range throws.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"

#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include "kez/core/Currency.hpp"
#include "kez/time/Calendar.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

namespace {

// ASCII case mapping: the words matched below are ASCII, and the locale of a host process (Python
// sets one) must not change which texts match them.
char metricBuildersLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// White space of the "C" locale.
bool metricBuildersSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string metricBuildersUpper(const std::string& text) {
    std::string out(text);
    // The cast comes first because toupper is undefined for a negative char, which a non-ASCII
    // byte can be.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool metricBuildersOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (text == word) return true;
    return false;
}

// Equal ignoring ASCII case; `lower` is written in lower case.
bool metricBuildersEqualsLower(const std::string& text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (metricBuildersLowerChar(text[i]) != lower[i]) return false;
    return true;
}

bool metricBuildersEqualsUpper(const std::string& text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) != upper[i]) return false;
    return true;
}

} // namespace

// Matches the text with white space dropped and letters lowered, so "Currency per 1bp" and
// "currencyper1bp" give the same code. The key is built in a stack buffer, which avoids an
// allocation for each record. Text that matches no word is read as a currency amount, so a new
// unit needs its own word here or it silently becomes CCY.
UnitCode parseUnitCode(const std::string& unit) {
    if (unit.empty()) return UnitCode::CCY;
    // The longest unit word has 21 characters: a longer key matches none and is a currency amount.
    char buffer[22];
    std::size_t n = 0;
    for (char c : unit) {
        if (metricBuildersSpace(c)) continue;
        // The check stands before the write, so the buffer cannot overrun; white space was skipped
        // above and does not count towards the limit.
        if (n == sizeof buffer) return UnitCode::CCY;
        buffer[n++] = metricBuildersLowerChar(c);
    }
    const std::string_view key(buffer, n);
    if (metricBuildersOneOf(key, {"currency", "ccy"})) return UnitCode::CCY;
    if (metricBuildersOneOf(key, {"currencyper1%per1bp", "currencyperpctperbp", "currencyper1pctper1bp"}))
        return UnitCode::CCY_PER_PCT_BP;
    // Among these four words only the squared ones contain a 2, so looking for that digit is
    // enough to tell them apart: "currency per bp^2" gives CCY_PER_BP2 and "currency per 1bp"
    // gives CCY_PER_BP.
    if (metricBuildersOneOf(key, {"currencyper1bp", "currencyperbp", "currencyper1bp^2", "currencyperbp^2"}))
        return unit.find('2') != std::string::npos ? UnitCode::CCY_PER_BP2 : UnitCode::CCY_PER_BP;
    if (metricBuildersOneOf(key, {"currencyper1%", "currencyper%", "currencyper1pct", "currencyperpct"}))
        return UnitCode::CCY_PER_PCT;
    if (metricBuildersOneOf(key, {"currencyperday", "currency/day"})) return UnitCode::CCY_PER_DAY;
    if (metricBuildersOneOf(key, {"years", "year"})) return UnitCode::YEAR;
    if (metricBuildersOneOf(key, {"yearsper1bp", "yearsperbp", "yearper1bp", "yearperbp"}))
        return UnitCode::YEAR_PER_BP;
    if (metricBuildersOneOf(key, {"percent", "pct", "%"})) return UnitCode::PCT;
    if (metricBuildersOneOf(key, {"basispoint", "bp"})) return UnitCode::BP;
    if (metricBuildersOneOf(key, {"probability", "prob"})) return UnitCode::PROB;
    // Position sizes: shares, lots, contracts and face amounts are counts, not money.
    if (metricBuildersOneOf(key, {"count", "number", "shares", "lots", "contracts"})) return UnitCode::COUNT;
    if (key == "date") return UnitCode::DATE;
    return UnitCode::CCY;
}

namespace {
// Labels that make a TOTAL bucket a PRICE_TYPE. They must be written in upper case, because
// metricBuildersEqualsUpper raises only the label it is given.
const std::string_view kMetricBuildersPriceTypes[] = {"MARKET_VALUE",  "FAIR_VALUE", "OPTION_PRICE", "CONTRACT_PRICE",
                                                      "DISCOUNTED_PV", "PVBP",       "DV01"};
} // namespace

namespace {

// The builders below fill a record's own bucket and bump where they stand (a record is built on
// every risk figure): makeBucketSpec and makeBumpSpec are these on a fresh spec.
void metricBuildersFillBucket(BucketSpec& bucket, const std::string& schema, const std::string& label) {
    if (schema.empty()) bucket.bucket_schema.assign("TOTAL");
    else bucket.bucket_schema = schema;
    // The type is cleared first because some schemas set none: an unlisted schema, or TOTAL with
    // an empty label, leaves it empty. Under TOTAL the label "dv01" gives PRICE_TYPE and any label
    // outside the table gives SUB_METRIC.
    bucket.bucket_type.clear();
    bucket.bucket_value = label;
    const std::string& s = bucket.bucket_schema;
    if (s == "BY_TENOR" || s == "BY_EXPIRY") bucket.bucket_type = "TENOR";
    else if (s == "BY_HORIZON") bucket.bucket_type = "HORIZON";
    else if (s == "BY_COMPONENT") bucket.bucket_type = "COMPONENT";
    else if (s == "TOTAL" && !label.empty())
        bucket.bucket_type = std::any_of(std::begin(kMetricBuildersPriceTypes), std::end(kMetricBuildersPriceTypes),
                                         [&](std::string_view w) { return metricBuildersEqualsUpper(label, w); })
                                 ? "PRICE_TYPE"
                                 : "SUB_METRIC";
}

// Leaves `bump` as it is (empty when fresh) for no target or a zero size.
void metricBuildersFillBump(BumpSpec& bump, const std::string& target, double size, UnitCode unit) {
    if (target.empty() || size == 0.0) return;
    const char* known = nullptr;
    if (metricBuildersEqualsLower(target, "spot") || metricBuildersEqualsLower(target, "price")) known = "SPOT";
    else if (metricBuildersEqualsLower(target, "rate") || metricBuildersEqualsLower(target, "curve")) known = "RATE";
    else if (metricBuildersEqualsLower(target, "vol") || metricBuildersEqualsLower(target, "volatility")) known = "VOL";
    else if (metricBuildersEqualsLower(target, "time")) known = "TIME";
    else if (metricBuildersEqualsLower(target, "dividend")) known = "DIVIDEND";
    else if (metricBuildersEqualsLower(target, "funding")) known = "FUNDING";
    // Of the six known names only SPOT has P as its second letter, so one character decides. A new
    // name with P in that place would break this test.
    const bool spot = known != nullptr && known[1] == 'P'; // "SPOT"

    // An absolute move in basis points is the starting point; units without a case of their own,
    // and the per-bp ones, keep it.
    const char* method = "ABSOLUTE";
    const char* bumpUnit = "BP";
    switch (unit) {
    case UnitCode::CCY:
        // A size of exactly 1 on a spot target is a relative move of one percent. The same size on
        // another target, or another size on spot, is an absolute move in price units, unless the
        // 0.01 rule below applies.
        if (size == 1.0 && spot) method = "RELATIVE", bumpUnit = "PCT";
        else bumpUnit = "PRICE_UNIT";
        break;
    case UnitCode::CCY_PER_BP:
    case UnitCode::YEAR_PER_BP: break;
    case UnitCode::CCY_PER_PCT:
        bumpUnit = "PCT";
        if (spot) method = "RELATIVE";
        break;
    case UnitCode::CCY_PER_DAY: bumpUnit = "DAY"; break;
    default: break;
    }
    // Placed after the switch so that it overrides it, whatever the target. For "spot", 0.01 and
    // CCY the switch gives ABSOLUTE and PRICE_UNIT, and this line turns them into RELATIVE and
    // PCT. The size itself is stored unchanged as 0.01, so under PCT both 1.0 and 0.01 can occur.
    if (size == 0.01 && (unit == UnitCode::CCY || unit == UnitCode::CCY_PER_PCT)) method = "RELATIVE", bumpUnit = "PCT";
    if (known != nullptr) bump.bump_target.assign(known);
    else bump.bump_target = metricBuildersUpper(target);
    bump.bump_method.assign(method);
    bump.bump_unit.assign(bumpUnit);
    bump.bump_size = size;
}

} // namespace

// The unnamed Metric argument has no effect on the result; the same holds for makeBumpSpec.
BucketSpec makeBucketSpec(const std::string& schema, const std::string& label, Metric) {
    BucketSpec bucket;
    metricBuildersFillBucket(bucket, schema, label);
    return bucket;
}

BumpSpec makeBumpSpec(const std::string& target, double size, UnitCode unit, Metric) {
    BumpSpec bump;
    metricBuildersFillBump(bump, target, size, unit);
    return bump;
}

// Drops separators and white space and raises the rest, so "eur/usd", "EUR-USD" and "EUR USD" all
// become "EURUSD". The length is not checked, and text made only of separators comes back empty.
std::string normalizeCurrencyPair(const std::string& pair) {
    std::string out;
    out.reserve(pair.size());
    for (char c : pair) {
        if (c == '/' || c == '-' || c == '_' || std::isspace(static_cast<unsigned char>(c))) continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string normalizeFactorName(const std::string& name) { return normalizeCurrencyPair(name); }

// Builds CLASS:KIND:NAME, for example "fx" with "eur/usd" gives "FX:SPOT:EURUSD". Identifiers must
// agree character for character to name the same factor, so a change in any part separates new
// records from those already keyed by the old text.
std::string makeRiskFactorId(const std::string& assetClass, const std::string& underlying, const std::string& kindHint,
                             const std::string& currency, const std::string& quoteCurrency) {
    const std::string cls = metricBuildersUpper(assetClass);
    std::string kind = "SPOT", name;
    if (cls == "FX") {
        name = normalizeFactorName(underlying);
        // Without an underlying the pair is made from both currencies as they were passed, with no
        // normalising; if either is missing the name is UNKNOWN.
        if (underlying.empty()) name = !currency.empty() && !quoteCurrency.empty() ? currency + quoteCurrency : "UNKNOWN";
        // A pair made only of separators names nothing either.
        if (name.empty()) name = "UNKNOWN";
    } else if (cls == "RATES" || cls == "IR") {
        // Rate factors are named by currency alone and the underlying is ignored. The class keeps
        // the caller's word, so "RATES" and "IR" give different ids for the same curve.
        kind = metricBuildersUpper(kindHint) == "REPO" ? "REPO_RATE" : "SWAP_CURVE";
        name = currency.empty() ? std::string(kDefaultCurrency) : currency;
    } else {
        // Outside FX and rates the underlying keeps its case and punctuation.
        name = underlying.empty() ? std::string("UNKNOWN") : underlying;
    }
    return cls + ':' + kind + ':' + name;
}

// Reads a number followed by a capital Y or M: "18M" gives 18 / 12 = 1.5 and "2Y" gives 2. Zero is
// the answer for text it cannot read, so a caller cannot tell that from a real "0Y".
double tenorToYears(const std::string& tenor) {
    if (tenor.size() < 2) return 0.0;
    const char last = tenor.back();
    if (last != 'Y' && last != 'M') return 0.0;
    const std::string number = tenor.substr(0, tenor.size() - 1);
    const char* begin = number.c_str();
    char* end = nullptr;
    // strtod leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return 0.0;
    return last == 'Y' ? value : value / 12.0;
}

void setProvenance(MetricResult& record, MetricProvenance provenance, const std::string& detail) {
    record.provenance = provenance;
    record.provenance_detail = detail;
    // Both values are wiped together, so a failed figure cannot be read through either field.
    // Other provenances leave the values as they are.
    if (provenance == MetricProvenance::ERROR_FALLBACK) {
        record.value = std::numeric_limits<double>::quiet_NaN();
        record.value_measure_ccy = std::numeric_limits<double>::quiet_NaN();
    }
}

std::string currentExceptionText() {
    // A bare rethrow with nothing being handled would end the process.
    if (!std::current_exception()) return "no exception being handled";
    try {
        // Rethrowing is how the type of the current exception is recovered; the text is copied
        // into the returned string before the handler ends.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text ? std::string(text) : std::string("unknown exception");
    } catch (...) {
        return "unknown exception";
    }
}

MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                              const MetricRecordSpec& spec) {
    MetricResult record;
    record.setMetric(metric);
    record.value = value;
    record.description = description;
    record.unit_code = parseUnitCode(unit);
    record.unit_raw = unit;
    record.currency = spec.currency();
    metricBuildersFillBucket(record.bucket_spec, spec.bucketSchema(), spec.bucketLabel());
    record.risk_class = spec.riskClass();
    record.risk_factor_id = spec.riskFactor();
    record.leg = spec.leg();
    // This needs record.unit_code, so the unit must be parsed before the bump is filled.
    metricBuildersFillBump(record.bump_spec, spec.bumpTarget(), spec.bumpSize(), record.unit_code);
    record.measure_currency = spec.measureCurrency();
    record.value_measure_ccy = value;
    return record;
}

MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                              const std::string& currency, const std::string& bucketSchema,
                              const std::string& bucketLabel, const std::string& riskClass,
                              const std::string& riskFactorId, const std::string& leg, const std::string& bumpTarget,
                              double bumpSize, const std::string& measureCurrency, double valueMeasureCcy,
                              MetricProvenance provenance, const std::string& provenanceDetail) {
    MetricResult record = makeMetricResult(metric, value, description, unit,
                                           MetricRecordSpec()
                                               .currency(currency)
                                               .bucket(bucketSchema, bucketLabel)
                                               .riskClass(riskClass)
                                               .riskFactor(riskFactorId)
                                               .leg(leg)
                                               .bump(bumpTarget, bumpSize)
                                               .measureCurrency(measureCurrency));
    // The short overload set this to the plain value; here the caller's own amount in the measure
    // currency replaces it. The provenance is then assigned directly, so neither value is changed
    // by it.
    record.value_measure_ccy = valueMeasureCcy;
    record.provenance = provenance;
    record.provenance_detail = provenanceDetail;
    return record;
}

MetricResult makePortfolioMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& unit, const MetricRecordSpec& spec,
                                       MetricProvenance provenance, const std::string& provenanceDetail) {
    MetricResult record = makeMetricResult(metric, value, description, unit, spec);
    // Replaces the bump derived from the unit with the spec's own target and size and two empty
    // texts. The target keeps its spelling, and it is kept even when the size is zero.
    record.bump_spec = BumpSpec(spec.bumpTarget(), std::string(), std::string(), spec.bumpSize());
    record.provenance = provenance;
    record.provenance_detail = provenanceDetail;
    return record;
}

std::string calendarCurrency(const Calendar& calendar) {
    std::string found;
    for (const std::string& centre : calendar.CentreCodes()) {
        const IsoCurrency* iso = centre.size() == 3 ? findIsoCurrency(centre) : nullptr;
        if (!iso) continue;
        // A second centre that is a currency code makes the answer ambiguous, so the result is
        // empty, even if both codes are equal. It is empty too when no centre matches.
        if (!found.empty()) return std::string();
        found = iso->code;
    }
    return found;
}

double checkedConfidence(double confidence, double configured, const char* argument) {
    const char* name = argument != nullptr ? argument : "confidence";
    const double level = std::isnan(confidence) ? configured : confidence;
    // Written as a negated range test so that NaN fails it as well, which happens when the
    // configured level is itself NaN. A level of 95 given for 95 % is refused, while 1 is allowed.
    if (!(level > 0.0 && level <= 1.0)) {
        const bool fromConfig = std::isnan(confidence);
        char value[64];
        // Seventeen significant digits tell any two doubles apart, so a level just above 1 is not
        // printed as 1.
        std::snprintf(value, sizeof value, "%.17g", level);
        throw std::invalid_argument(std::string(name) + (fromConfig ? " (configured level)" : "") +
                                    " must lie in (0, 1] (0.99 for 99 %), got " + value);
    }
    return level;
}

std::string confidenceLevelLabel(double level) {
    if (!std::isfinite(level)) return "NaN";
    // Rounding to nine decimals removes binary noise before the cut: 0.29 * 100 is
    // 28.999999999999996, which would otherwise become "28" and not "29". Real fractions are still
    // dropped, so 0.975 gives "97".
    const double scaled = std::round(level * 100.0 * 1e9) / 1e9;
    return std::to_string(static_cast<long long>(std::trunc(scaled)));
}

} // namespace metrics
} // namespace kez
