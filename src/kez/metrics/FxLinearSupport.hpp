#pragma once

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/MetricResult.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class Calendar;
class YieldCurve;

namespace metrics {

// Market state of an FX linear position at the start of an attribution horizon.
struct FxLinearHorizonAnchor {
    double spot = 0.0;
    double pv = 0.0;
    double forward_outright = 0.0;
    double base_rate = 0.0;
    double term_rate = 0.0;
    bool initialized = false;
    boost::shared_ptr<const UnifiedMarketScenario> scenario;
};

// The compact market inputs from which scenario repricing rebuilds a points curve and two flat
// zero curves, without touching the adapter's own curves. Forward points are in points (divided by
// the pair's points divisor); a 0 counts as missing.
struct Tier1FxMarketScalars {
    bool valid = false;
    std::string currency_pair;
    Date reference_date;
    boost::shared_ptr<Calendar> calendar;
    std::vector<Date> pillar_dates;
    std::vector<double> forward_points;
    double spot = 0.0;
    double term_rate = 0.0;
    double base_rate = 0.0;
    bool has_term_rate = false;
    bool has_base_rate = false;
};

// A record of the FX adapters: risk class FX, total bucket, value in measure currency = value. The
// currency is the one the figure is in: the pair's term currency for values, P&L and sensitivities
// of the value, a leg's own currency for that leg's amounts.
MetricResult makeFxMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                                const std::string& currency);
// A currency record bucketed by horizon, with the given leg.
MetricResult makeFxHorizonMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& horizon, const std::string& leg, const std::string& currency);

std::string currencyOrUsd(const std::string& text);
// Slashes and blanks dropped, upper-cased ("usd/cny" gives "USDCNY").
std::string normalizeCurrencyPairText(const std::string& text);
// Continuous zero rate of the curve at the date; the par rate when that fails; 0 without a curve
// or date, or when both fail.
double zeroRateOrZero(const boost::shared_ptr<YieldCurve>& curve, const Date& date);
bool datesDiffer(const Date& a, const Date& b);

// Appends the seven records of one attribution window (window, spot, forward points, rate CCY1,
// rate CCY2, time/carry, residual), all amounts in ccy2, rounded to cents so that the seven add up exactly in cents. A
// component that is not finite is reported as 0 flagged ERROR_FALLBACK (its share then sits in the
// residual, which is flagged DEGRADED); a window PnL that is not finite makes every record
// ERROR_FALLBACK.
void decomposeWindowPnL(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                        double spotPnL, double forwardPointsPnL, double ratePnLCcy1, double ratePnLCcy2,
                        double timeCarryPnL, const std::string& ccy1, const std::string& ccy2,
                        const std::string& spotLabel);

// Writes the spot under the key, its normalised form, the slash form and every existing key of
// the same pair.
void setScenarioFxSpot(UnifiedMarketScenario& scenario, const std::string& key, double spot);

} // namespace metrics
} // namespace kez
