#pragma once

#include "kez/metrics/Instrument.hpp"
#include "kez/metrics/RiskCalculatorConfigs.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

class VaRPFEAuditReporter;

// Value at risk and expected shortfall of one bond or bond-future position by Monte Carlo over
// principal-component rate scenarios. Scenario i (any horizon) draws from seed i + 1, so a run
// repeats exactly and one scenario set serves every horizon, worker split and run mode. Losses are
// measured against the position's value on the unshocked scenario curve, so that a zero move is
// a zero loss whatever conventions the position's own curve has. Values are the position's, signed
// (RateInstrument::curveValueSign): a short bond's losses are the long's gains.
class BondVaRCalculator {
public:
    using VaRConfig = BondVaRConfig;

    BondVaRCalculator();
    // A configured confidence_level outside (0, 1] throws std::invalid_argument naming it.
    explicit BondVaRCalculator(const VaRConfig& config);

    // The confidence rule of every VaR, ES and PFE figure (checkedConfidence): NaN takes the
    // configured level, a level in (0, 1] is used as given (1 is the largest loss), anything else
    // (99 meant as 99 %, 1.5, 0, negatives, infinities) throws std::invalid_argument naming
    // `confidence` before any scenario runs.
    double calculateBondVaR(const RateInstrument& bond, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondES(const RateInstrument& bond, const Date& valuationDate, const Period& horizon,
                           double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateBondVaRCurve(const RateInstrument& bond, const Date& valuationDate) const;
    std::map<Period, double> calculateBondESCurve(const RateInstrument& bond, const Date& valuationDate) const;
    // Every configured horizon from one pass over the scenarios.
    std::map<Period, double> calculateBondVaRCurveOptimized(const RateInstrument& bond,
                                                            const Date& valuationDate) const;
    std::map<Period, double> calculateBondESCurveOptimized(const RateInstrument& bond,
                                                           const Date& valuationDate) const;
    std::map<Period, double> calculateBondVaRByHorizon(const RateInstrument& bond, const Date& valuationDate) const {
        return calculateBondVaRCurveOptimized(bond, valuationDate);
    }
    std::map<Period, double> calculateBondESByHorizon(const RateInstrument& bond, const Date& valuationDate) const {
        return calculateBondESCurveOptimized(bond, valuationDate);
    }

    double calculateBondFutureVaR(const RateInstrument& future, const Date& valuationDate, const Period& horizon,
                                  double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondFutureES(const RateInstrument& future, const Date& valuationDate, const Period& horizon,
                                 double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateBondFutureVaRCurve(const RateInstrument& future,
                                                         const Date& valuationDate) const;
    std::map<Period, double> calculateBondFutureESCurve(const RateInstrument& future,
                                                        const Date& valuationDate) const;
    std::map<Period, double> calculateBondFutureVaRByHorizon(const RateInstrument& future,
                                                             const Date& valuationDate) const {
        return calculateBondFutureVaRCurve(future, valuationDate);
    }
    std::map<Period, double> calculateBondFutureESByHorizon(const RateInstrument& future,
                                                            const Date& valuationDate) const {
        return calculateBondFutureESCurve(future, valuationDate);
    }

    // The position's value on a curve, signed as its PV: a short bond's is minus the bond's (the date
    // is not used).
    double calculateBondValuePublic(const RateInstrument& bond, const boost::shared_ptr<YieldCurve>& curve,
                                    const Date& date) const;
    double calculateBondFutureValuePublic(const RateInstrument& future, const boost::shared_ptr<YieldCurve>& curve,
                                          const Date& date) const;

    // Refuses every rate model but PCA.
    boost::shared_ptr<YieldCurve> generateYieldCurveScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                             const Date& valuationDate, const Date& horizonDate,
                                                             std::int32_t simulationIndex) const;
    boost::shared_ptr<YieldCurve> generateYieldCurveScenarioPublic(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                                   const Date& valuationDate,
                                                                   const Date& horizonDate,
                                                                   std::int32_t simulationIndex) const {
        return generateYieldCurveScenario(baseCurve, valuationDate, horizonDate, simulationIndex);
    }
    boost::shared_ptr<YieldCurve> generatePCAScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                      const Date& valuationDate, const Date& horizonDate,
                                                      std::int32_t simulationIndex) const;
    // The scenario curve with every draw at zero (the base zero rates at the key tenors, in the
    // scenario curves' conventions): the value that simulated losses are measured from.
    boost::shared_ptr<YieldCurve> generateUnshockedScenario(const boost::shared_ptr<YieldCurve>& baseCurve) const;

    const VaRConfig& config() const { return config_; }
    VaRConfig getConfig() const { return config_; }
    boost::shared_ptr<VaRPFEAuditReporter> getAuditReporter() const { return reporter_; }
    void setAuditReporter(const boost::shared_ptr<VaRPFEAuditReporter>& reporter) { reporter_ = reporter; }

    // The pieces of generatePCAScenario, for callers that build many scenario curves from one base
    // curve or share one scenario's draws between several base curves: the draw-free part of a
    // base curve's scenarios (checks the rate model and the PCA settings), the draws of scenario i
    // (seed i + 1), the square root of the horizon in years, and the scenario curve itself.
    struct ScenarioPlan {
        Date reference;
        std::vector<Period> pillars;
        std::vector<double> base; // base zero rates at the key tenors
        Calendar calendar;
        DayCounter dayCounter{DayCounter::Act360};
    };
    ScenarioPlan scenarioPlan(const boost::shared_ptr<YieldCurve>& baseCurve) const;
    void scenarioDraws(std::int32_t simulationIndex, std::vector<double>& draws) const;
    static double horizonRoot(const Date& valuationDate, const Date& horizonDate);
    // rates is scratch space the caller may keep between calls.
    boost::shared_ptr<YieldCurve> scenarioCurve(const ScenarioPlan& plan, const std::vector<double>& draws,
                                                double root, std::vector<double>& rates) const;
    // The two steps of scenarioCurve: the scenario's pillar rates, and the curve on them.
    void scenarioRates(const ScenarioPlan& plan, const std::vector<double>& draws, double root,
                       std::vector<double>& rates) const;
    boost::shared_ptr<YieldCurve> scenarioCurveOn(const ScenarioPlan& plan, const std::vector<double>& rates) const;

    // The pillar period that labels a key tenor of t years.
    static Period pillarForTenor(double t);

    // The loss quantile: linear between order statistics at (m - 1) c, floored at 0; 0 without
    // losses. Sorts its argument. These three take the level as resolved: one outside (0, 1] throws
    // std::invalid_argument naming `confidence`, so that it never becomes an index.
    static double lossQuantile(std::vector<double>& losses, double confidence);
    // The same of losses already sorted ascending.
    static double sortedLossQuantile(const std::vector<double>& sortedLosses, double confidence);
    // Tail means of sorted losses from index floor((m - 1) c): the bond rule keeps losses above 0,
    // the bond-future rule losses at least the VaR; no kept loss gives the VaR; floored at 0.
    static double bondTailMean(const std::vector<double>& sortedLosses, double confidence, double var);
    static double bondFutureTailMean(const std::vector<double>& sortedLosses, double confidence, double var);

    // The scenario values of one position: values[h][i] is the position's value on scenario i of
    // horizon h, and base the value on the unshocked scenario curve. Runs on worker threads unless
    // the run mode says otherwise; a failure in any worker reaches the caller.
    struct ScenarioValues {
        double base = 0.0;
        std::vector<std::vector<double>> values;
    };
    ScenarioValues simulateValues(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                                  const Date& valuationDate, const std::vector<Date>& horizonDates,
                                  const char* preflightMessage) const;
    // The same run with values[h] the losses base - value of horizon h, sorted ascending.
    ScenarioValues simulateSortedLosses(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                                        const Date& valuationDate, const std::vector<Date>& horizonDates,
                                        const char* preflightMessage) const;

private:
    ScenarioValues simulate(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                            const Date& valuationDate, const std::vector<Date>& horizonDates,
                            const char* preflightMessage, bool sortedLosses) const;
    void checkRateModel() const;
    double resolveConfidence(double confidence) const;

    VaRConfig config_;
    boost::shared_ptr<VaRPFEAuditReporter> reporter_;
};

} // namespace metrics
} // namespace kez
