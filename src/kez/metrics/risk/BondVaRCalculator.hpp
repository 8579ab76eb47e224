#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/risk/PcaRateScenarios.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "kez/time/Date.hpp"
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

    // The scenario generator's forms (PcaRateScenarios), on this calculator's PCA block.
    boost::shared_ptr<YieldCurve> generateYieldCurveScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                             const Date& valuationDate, const Date& horizonDate,
                                                             std::int32_t simulationIndex) const {
        return scenarios_.generateYieldCurveScenario(baseCurve, valuationDate, horizonDate, simulationIndex);
    }
    boost::shared_ptr<YieldCurve> generateYieldCurveScenarioPublic(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                                   const Date& valuationDate,
                                                                   const Date& horizonDate,
                                                                   std::int32_t simulationIndex) const {
        return generateYieldCurveScenario(baseCurve, valuationDate, horizonDate, simulationIndex);
    }
    boost::shared_ptr<YieldCurve> generatePCAScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                      const Date& valuationDate, const Date& horizonDate,
                                                      std::int32_t simulationIndex) const {
        return scenarios_.generatePCAScenario(baseCurve, valuationDate, horizonDate, simulationIndex);
    }
    boost::shared_ptr<YieldCurve> generateUnshockedScenario(const boost::shared_ptr<YieldCurve>& baseCurve) const {
        return scenarios_.generateUnshockedScenario(baseCurve);
    }

    const VaRConfig& config() const { return config_; }
    VaRConfig getConfig() const { return config_; }
    boost::shared_ptr<VaRPFEAuditReporter> getAuditReporter() const { return reporter_; }
    void setAuditReporter(const boost::shared_ptr<VaRPFEAuditReporter>& reporter) { reporter_ = reporter; }

    const PcaRateScenarios& scenarios() const { return scenarios_; }
    using ScenarioPlan = PcaRateScenarios::ScenarioPlan;
    ScenarioPlan scenarioPlan(const boost::shared_ptr<YieldCurve>& baseCurve) const {
        return scenarios_.scenarioPlan(baseCurve);
    }
    void scenarioDraws(std::int32_t simulationIndex, std::vector<double>& draws) const {
        scenarios_.scenarioDraws(simulationIndex, draws);
    }
    static double horizonRoot(const Date& valuationDate, const Date& horizonDate) {
        return PcaRateScenarios::horizonRoot(valuationDate, horizonDate);
    }
    boost::shared_ptr<YieldCurve> scenarioCurve(const ScenarioPlan& plan, const std::vector<double>& draws, double root,
                                                std::vector<double>& shocks) const {
        return scenarios_.scenarioCurve(plan, draws, root, shocks);
    }
    void scenarioShocks(const std::vector<double>& draws, double root, std::vector<double>& shocks) const {
        scenarios_.scenarioShocks(draws, root, shocks);
    }
    boost::shared_ptr<YieldCurve> scenarioCurveOn(const ScenarioPlan& plan, const std::vector<double>& shocks) const {
        return PcaRateScenarios::scenarioCurveOn(plan, shocks);
    }
    static Period pillarForTenor(double t) { return PcaRateScenarios::pillarForTenor(t); }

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
    // The same run with values[h] the losses base - value of horizon h, in scenario order.
    ScenarioValues simulateLosses(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                                  const Date& valuationDate, const std::vector<Date>& horizonDates,
                                  const char* preflightMessage) const;

private:
    ScenarioValues simulate(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                            const Date& valuationDate, const std::vector<Date>& horizonDates,
                            const char* preflightMessage, bool losses) const;
    double resolveConfidence(double confidence) const;

    VaRConfig config_;
    PcaRateScenarios scenarios_;
    boost::shared_ptr<VaRPFEAuditReporter> reporter_;
};

} // namespace metrics
} // namespace kez
