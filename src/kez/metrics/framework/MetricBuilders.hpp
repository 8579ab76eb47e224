#pragma once

#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kez {

#ifndef SWIG
class Calendar;
#endif

namespace metrics {

// The unit code of a unit text, compared lower-cased with white space removed ("currency per 1bp",
// " Years Per 1bp ", "%"); an empty or unknown text is a currency amount.
UnitCode parseUnitCode(const std::string& unit);

// A bucket from a schema word and a label; the type follows from the schema (TENOR for BY_TENOR
// and BY_EXPIRY, HORIZON, COMPONENT, PRICE_TYPE or SUB_METRIC for a labelled TOTAL). The metric is
// accepted for the callers' symmetry and not read.
BucketSpec makeBucketSpec(const std::string& schema, const std::string& label, Metric metric);

// A bump from a target word, a size and the unit of the figure it produced; empty for no target or
// a zero size. The metric is not read.
BumpSpec makeBumpSpec(const std::string& target, double size, UnitCode unit, Metric metric);

// "<CLASS>:<KIND>:<NAME>": FX spot by normalised pair, equity and commodity spot by underlying,
// rates by currency (REPO_RATE for the hint "repo", else SWAP_CURVE).
std::string makeRiskFactorId(const std::string& assetClass, const std::string& underlying,
                             const std::string& kindHint, const std::string& currency,
                             const std::string& quoteCurrency);

// "usd/cny", "USD-CNY", " usd_cny " all give "USDCNY": separators and blanks dropped, upper-cased.
std::string normalizeCurrencyPair(const std::string& pair);
// The same normalisation, for the names of FX risk factors.
std::string normalizeFactorName(const std::string& name);

// Years of a tenor text ending in 'Y' or 'M' ("10Y" 10, "18M" 1.5); 0 for anything unreadable.
double tenorToYears(const std::string& tenor);

// One record from explicit words and numbers (the adapters' builder): unit code parsed from the
// unit text, bucket and bump from makeBucketSpec and makeBumpSpec. A producer whose value is not
// computed as the metric defines passes its provenance and the reason.
MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                              const std::string& currency, const std::string& bucketSchema,
                              const std::string& bucketLabel, const std::string& riskClass,
                              const std::string& riskFactorId, const std::string& leg, const std::string& bumpTarget,
                              double bumpSize, const std::string& measureCurrency, double valueMeasureCcy,
                              MetricProvenance provenance = MetricProvenance::NORMAL,
                              const std::string& provenanceDetail = std::string());

// The portfolio builder, on the record spec that makeMetricResult takes: the bump is the spec's
// target and size with no method or unit words, and the value in measure currency is the value.
MetricResult makePortfolioMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& unit, const MetricRecordSpec& spec,
                                       MetricProvenance provenance = MetricProvenance::NORMAL,
                                       const std::string& provenanceDetail = std::string());

// PV, MARKET_VALUE and NPV: the records of the position's own value, which name no risk factor.
inline bool isValueMetric(Metric metric) {
    return metric == Metric::PV || metric == Metric::MARKET_VALUE || metric == Metric::NPV;
}

// Marks a record whose value is not computed as its metric defines. ERROR_FALLBACK records carry
// NaN: a failed computation never leaves as a number that looks like a result.
void setProvenance(MetricResult& record, MetricProvenance provenance, const std::string& detail);

#ifndef SWIG
// The currency a calendar names: the one ISO currency among its centres (the holder's own lists,
// "Added" and "NONUSD", are none); empty when it names none or several.
std::string calendarCurrency(const Calendar& calendar);
#endif

#ifndef SWIG
// The text of the exception being handled ("unknown exception" for a type that carries none); call
// it only inside a catch block (C++ only: outside one it would end the process).
std::string currentExceptionText();

#endif

// The one confidence rule of every VaR, ES and PFE calculator and adapter: NaN takes the
// configured level, any level in (0, 1] is used as given (1 is the largest loss), and anything
// else (99 meant as 99 %, 1.5, 0, negatives, infinities) throws std::invalid_argument naming the
// argument. The configured level itself must lie in (0, 1].
double checkedConfidence(double confidence, double configured, const char* argument = "confidence");

// The "P" of the VaR/ES/PFE labels: c x 100 truncated toward zero, after rounding to 1e-9 so that
// a level such as 0.57, whose binary product is 56.99999..., reads "57".
std::string confidenceLevelLabel(double level);

} // namespace metrics
} // namespace kez
