/*
 * Turns loose text and numbers into the structured fields of a MetricResult. The two make
 * functions parse the unit text into a code, derive the bucket from schema and label, and copy the
 * rest; they differ in the bump, which one infers from target, size and unit code while the other
 * takes it ready-made. The helpers for pairs, risk factor ids and tenors give callers consistent
 * keys and year counts. Nothing here keeps state, and unrecognised text falls to a default instead
 * of raising an error.
 */
#include "kez/metrics/MetricBuilders.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace kez {
namespace metrics {

namespace {

// The cast to unsigned char is required: std::tolower is undefined for negative char values, which
// non-ASCII bytes can be.
std::string metricBuildersLower(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string metricBuildersUpper(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Exact comparison, so callers fold the case of the text first.
bool metricBuildersOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

} // namespace

// Blanks and case are ignored: "Currency per 1bp" becomes "currencyper1bp" and gives CCY_PER_BP.
// Empty or unknown text gives CCY, so a new unit needs an entry here or it is silently read as a
// plain amount.
UnitCode parseUnitCode(const std::string& unit) {
    if (unit.empty()) return UnitCode::CCY;
    std::string key;
    key.reserve(unit.size());
    for (char c : unit)
        if (!std::isspace(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (metricBuildersOneOf(key, {"currency", "ccy"})) return UnitCode::CCY;
    // Among these four spellings only the squared ones contain a '2', so that digit separates
    // second-order from first-order units.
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
    if (key == "count") return UnitCode::COUNT;
    return UnitCode::CCY;
}

// Derives the bucket type from the schema, which is matched with exact case. An empty schema
// becomes TOTAL; other unlisted schemas, and TOTAL without a label, keep an empty type. The metric
// does not influence the result.
BucketSpec makeBucketSpec(const std::string& schema, const std::string& label, Metric) {
    BucketSpec bucket(schema.empty() ? std::string("TOTAL") : schema, std::string(), label);
    const std::string& s = bucket.bucket_schema;
    if (s == "BY_TENOR" || s == "BY_EXPIRY") bucket.bucket_type = "TENOR";
    else if (s == "BY_HORIZON") bucket.bucket_type = "HORIZON";
    else if (s == "BY_COMPONENT") bucket.bucket_type = "COMPONENT";
    else if (s == "TOTAL" && !label.empty())
        bucket.bucket_type = metricBuildersOneOf(metricBuildersUpper(label), {"MARKET_VALUE", "FAIR_VALUE", "OPTION_PRICE",
                                                                              "CONTRACT_PRICE", "DISCOUNTED_PV", "PVBP", "DV01"})
                                 ? "PRICE_TYPE"
                                 : "SUB_METRIC";
    return bucket;
}

// Infers method and unit of a bump from the unit of the figure it produced. No target or a zero
// size means no bump and gives a default BumpSpec.
BumpSpec makeBumpSpec(const std::string& target, double size, UnitCode unit, Metric) {
    if (target.empty() || size == 0.0) return BumpSpec();
    const std::string lower = metricBuildersLower(target);
    std::string word;
    if (lower == "spot" || lower == "price") word = "SPOT";
    else if (lower == "rate" || lower == "curve") word = "RATE";
    else if (lower == "vol" || lower == "volatility") word = "VOL";
    else if (lower == "time") word = "TIME";
    else if (lower == "dividend") word = "DIVIDEND";
    else if (lower == "funding") word = "FUNDING";
    else word = metricBuildersUpper(target);

    // These defaults stand for the per-bp units and for every unit the switch does not name.
    std::string method = "ABSOLUTE", bumpUnit = "BP";
    switch (unit) {
    case UnitCode::CCY:
        // For a CCY figure, a spot bump of exactly 1.0 is read as one percent, relative; a size of
        // 0.5 would be an absolute move in price units.
        if (size == 1.0 && word == "SPOT") method = "RELATIVE", bumpUnit = "PCT";
        else bumpUnit = "PRICE_UNIT";
        break;
    case UnitCode::CCY_PER_BP:
    case UnitCode::YEAR_PER_BP: break;
    case UnitCode::CCY_PER_PCT:
        bumpUnit = "PCT";
        if (word == "SPOT") method = "RELATIVE";
        break;
    case UnitCode::CCY_PER_DAY: bumpUnit = "DAY"; break;
    default: break;
    }
    // Runs after the switch because it overrides it: a vol bump of 0.01 on a CCY figure leaves the
    // switch as ABSOLUTE PRICE_UNIT and ends as RELATIVE PCT. The size itself is stored unchanged.
    if (size == 0.01 && (unit == UnitCode::CCY || unit == UnitCode::CCY_PER_PCT)) method = "RELATIVE", bumpUnit = "PCT";
    return BumpSpec(word, method, bumpUnit, size);
}

// Gives one key for the different spellings of a pair: "eur-usd" and "EUR / USD" both become
// "EURUSD". Text made only of separators gives an empty result, which callers must handle.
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

// Builds "CLASS:KIND:NAME"; for example "fx" with "usd/cny" gives "FX:SPOT:USDCNY". The class is
// upper-cased but otherwise kept, so RATES and IR produce different ids for the same currency.
std::string makeRiskFactorId(const std::string& assetClass, const std::string& underlying, const std::string& kindHint,
                             const std::string& currency, const std::string& quoteCurrency) {
    const std::string cls = metricBuildersUpper(assetClass);
    std::string kind = "SPOT", name;
    if (cls == "FX") {
        name = normalizeFactorName(underlying);
        // Without an underlying the name is built from the two currencies, joined as passed and
        // not normalised; both must be present.
        if (underlying.empty()) name = !currency.empty() && !quoteCurrency.empty() ? currency + quoteCurrency : "UNKNOWN";
        // A pair made only of separators names nothing either.
        if (name.empty()) name = "UNKNOWN";
    } else if (cls == "RATES" || cls == "IR") {
        // The underlying plays no part for rates: the currency names the curve, with CNY when it
        // is empty. Any hint other than REPO selects the swap curve.
        kind = metricBuildersUpper(kindHint) == "REPO" ? "REPO_RATE" : "SWAP_CURVE";
        name = currency.empty() ? std::string("CNY") : currency;
    } else {
        // Names of other classes keep their case and separators, unlike FX pairs.
        name = underlying.empty() ? std::string("UNKNOWN") : underlying;
    }
    return cls + ':' + kind + ':' + name;
}

// "18M" gives 18 / 12 = 1.5 and "2Y" gives 2. Only upper-case Y and M are known; other suffixes
// give 0, so a caller cannot tell a failed parse from a zero tenor.
double tenorToYears(const std::string& tenor) {
    if (tenor.size() < 2) return 0.0;
    const char last = tenor.back();
    if (last != 'Y' && last != 'M') return 0.0;
    const std::string number = tenor.substr(0, tenor.size() - 1);
    const char* begin = number.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older ERANGE would otherwise
    // reject a good number.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // An unmoved end pointer means no digits were read; the finite check also rejects spelled-out
    // "inf" and "nan", which strtod accepts.
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return 0.0;
    return last == 'Y' ? value : value / 12.0;
}

// Call this after the amounts are set: ERROR_FALLBACK replaces both with NaN, and a later
// assignment would bring a number back under the error flag. Other provenances leave the amounts
// alone.
void setProvenance(MetricResult& record, MetricProvenance provenance, const std::string& detail) {
    record.provenance = provenance;
    record.provenance_detail = detail;
    if (provenance == MetricProvenance::ERROR_FALLBACK) {
        record.value = std::numeric_limits<double>::quiet_NaN();
        record.value_measure_ccy = std::numeric_limits<double>::quiet_NaN();
    }
}

MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                              const std::string& currency, const std::string& bucketSchema,
                              const std::string& bucketLabel, const std::string& riskClass,
                              const std::string& riskFactorId, const std::string& leg, const std::string& bumpTarget,
                              double bumpSize, const std::string& measureCurrency, double valueMeasureCcy,
                              MetricProvenance provenance, const std::string& provenanceDetail) {
    MetricResult record;
    record.setMetric(metric);
    record.value = value;
    record.description = description;
    record.unit_code = parseUnitCode(unit);
    record.unit_raw = unit;
    record.currency = currency;
    record.bucket_spec = makeBucketSpec(bucketSchema, bucketLabel, metric);
    record.risk_class = riskClass;
    record.risk_factor_id = riskFactorId;
    record.leg = leg;
    // Relies on unit_code having been parsed above, since the unit decides how the bump is read.
    if (!bumpTarget.empty() && bumpSize != 0.0) record.bump_spec = makeBumpSpec(bumpTarget, bumpSize, record.unit_code, metric);
    record.measure_currency = measureCurrency;
    record.value_measure_ccy = valueMeasureCcy;
    // Written directly, not through setProvenance, so the passed amounts stay as they are for
    // every provenance.
    record.provenance = provenance;
    record.provenance_detail = provenanceDetail;
    return record;
}

MetricResult makePortfolioMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& unit, const std::string& currency,
                                       const std::string& dimension, const std::string& bucketLabel,
                                       const std::string& riskClass, const std::string& riskFactorId,
                                       const std::string& leg, const std::string& bumpTarget,
                                       const std::string& bumpMethod, const std::string& bumpUnit, double bumpSize,
                                       const std::string& measureCurrency, double valueMeasureCcy,
                                       MetricProvenance provenance, const std::string& provenanceDetail) {
    MetricResult record;
    record.setMetric(metric);
    record.value = value;
    record.description = description;
    record.unit_code = parseUnitCode(unit);
    record.unit_raw = unit;
    record.currency = currency;
    record.bucket_spec = makeBucketSpec(dimension, bucketLabel, metric);
    record.risk_class = riskClass;
    record.risk_factor_id = riskFactorId;
    record.leg = leg;
    // Target, method and unit are stored as the caller gives them, with no inference from the unit
    // code and no check for an empty target.
    record.bump_spec = BumpSpec(bumpTarget, bumpMethod, bumpUnit, bumpSize);
    record.measure_currency = measureCurrency;
    // Zero counts as "not given" and takes the record's own value: value 250 with 0 stores 250,
    // with 1800 stores 1800.
    record.value_measure_ccy = valueMeasureCcy == 0.0 ? value : valueMeasureCcy;
    record.provenance = provenance;
    record.provenance_detail = provenanceDetail;
    return record;
}

} // namespace metrics
} // namespace kez
