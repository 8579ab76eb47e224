#pragma once

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/fx/FxLinearSupport.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kez {

class Calendar;
class FXForwardPointsCurve;
class YieldCurve;

namespace metrics {

// Curves of an FX pair rebuilt for one scenario; the points curve is null when the inputs do not
// allow one.
struct RebuiltFxCurves {
    boost::shared_ptr<FXForwardPointsCurve> forward_points_curve;
    boost::shared_ptr<YieldCurve> base_curve;
    boost::shared_ptr<YieldCurve> term_curve;
    double spot = 0.0;
};

// Two upper-case codes ("usd/cny" gives USD, CNY); both empty when the text is neither six letters
// (slashes removed) nor slash-separated.
std::pair<std::string, std::string> splitCurrencyPair(const std::string& pair);
// The pair's points factor; 100 for texts with "JPY" and 10000 otherwise when the pair is unknown.
double forwardPointsDivisor(const std::string& pair);
// Spot of a in b from the scenario (direct "AB"/"A/B", else inverse); 0 when not found.
double lookupScenarioSpot(const UnifiedMarketScenario& scenario, const std::string& a, const std::string& b);
// Spot of the pair: direct or inverse, then CNH for CNY (and the reverse), then the USD cross.
double scenarioSpotForPair(const std::string& pair, const UnifiedMarketScenario& scenario);
// The first curve of C_SWAP, C_OIS, C_DISC, C that the scenario holds.
boost::shared_ptr<YieldCurve> findScenarioCurve(const UnifiedMarketScenario& scenario, const std::string& ccy);
bool scenarioHasPairCurves(const UnifiedMarketScenario& scenario, const std::string& pair);

// A linear points curve with one day-count tenor per pillar; null when a date, a point or an
// outright does not fit (see the implementation).
boost::shared_ptr<FXForwardPointsCurve> buildForwardPointsCurveFromPillars(
    const Date& referenceDate, const std::vector<Date>& dates, double spot, const std::vector<double>& points,
    const std::vector<double>& outrights, const std::string& pair, const boost::shared_ptr<Calendar>& calendar);
// A continuous flat zero curve on the standard nine pillars.
boost::shared_ptr<YieldCurve> buildFlatZeroCurve(const Date& referenceDate, double zeroRate);

RebuiltFxCurves rebuildTier1Curves(const Tier1FxMarketScalars& scalars, const UnifiedMarketScenario& scenario);
// Re-anchors the points curve on the scenario's spot at the pricing dates still ahead of the
// curve's reference date; discount curves from the arguments, else from the scenario.
RebuiltFxCurves rebuildFromScenario(const std::string& pair, const boost::shared_ptr<FXForwardPointsCurve>& points,
                                    const boost::shared_ptr<YieldCurve>& baseDiscount,
                                    const boost::shared_ptr<YieldCurve>& termDiscount,
                                    const std::vector<Date>& pricingDates, const UnifiedMarketScenario& scenario);

// True when the scenario holds a curve of either currency, or (outside the valuation base) a spot
// of the pair that differs from the curve's mid spot by more than max(spot, 1) x 1e-8.
bool scenarioMovesPair(const std::string& pair, const boost::shared_ptr<FXForwardPointsCurve>& points,
                       const UnifiedMarketScenario& scenario);

} // namespace metrics
} // namespace kez
