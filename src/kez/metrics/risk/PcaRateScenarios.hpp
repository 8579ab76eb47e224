#pragma once

#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kez {

class ScenarioBaseFactors;
class YieldCurve;

namespace metrics {

// Principal-component rate scenarios of a base curve: scenario i draws its
// component moves from seed i + 1, so one scenario set is the same for every horizon, worker split
// and calculator that holds a generator with the same settings. Rate model 1 (PCA) completes an
// empty PCA block to the built-in three-component model; other models are kept as given, and
// everything that builds a curve for them refuses them.
class PcaRateScenarios {
public:
    PcaRateScenarios(const PCAConfig& pca, std::int32_t rateModel);

    // The PCA block as completed.
    const PCAConfig& pca() const { return pca_; }
    std::int32_t rateModel() const { return rate_model_; }

    // Refuses every rate model but PCA.
    void checkRateModel() const;

    // The draw-free part of a base curve's scenarios (checks the rate model and the PCA settings).
    struct ScenarioPlan {
        Date reference;
        std::vector<Period> pillars;
        // The Act/360 times of the key tenors' pillar dates from the reference date: the knots of
        // the shock, which moves the base curve's own simple Act/360 rate at every date.
        std::vector<double> knots;
        boost::shared_ptr<YieldCurve> curve;
        Calendar calendar;
        DayCounter dayCounter{DayCounter::Act360};
        // When set, the scenario curves of the plan read the base factors of their dates from it
        // (one thread's plan: see ScenarioBaseFactors).
        boost::shared_ptr<ScenarioBaseFactors> keptBaseFactors;
    };
    ScenarioPlan scenarioPlan(const boost::shared_ptr<YieldCurve>& baseCurve) const;
    // The component draws of scenario i (seed i + 1).
    void scenarioDraws(std::int32_t simulationIndex, std::vector<double>& draws) const;
    // The draws of scenarios first .. first + count - 1 (count at most 4), draws[j] those of
    // scenario first + j exactly as scenarioDraws gives them.
    void scenarioDrawBlock(std::int32_t first, int count, std::vector<double>* draws) const;
    // The square root of the horizon in years (Act/365).
    static double horizonRoot(const Date& valuationDate, const Date& horizonDate);
    // shocks is scratch space the caller may keep between calls.
    boost::shared_ptr<YieldCurve> scenarioCurve(const ScenarioPlan& plan, const std::vector<double>& draws, double root,
                                                std::vector<double>& shocks) const;
    // The moves at the key tenors of one scenario's draws, the same for every plan.
    void scenarioShocks(const std::vector<double>& draws, double root, std::vector<double>& shocks) const;
    // The moves of one scenario's draws at several horizons, shocks[j] at roots[j] exactly as
    // scenarioShocks gives them; loadings is scratch space the caller may keep between calls.
    void scenarioShocksAtHorizons(const std::vector<double>& draws, const std::vector<double>& roots,
                                  std::vector<double>& loadings, std::vector<std::vector<double>>& shocks) const;
    // The base curve of the plan moved by the shocks at the key tenors.
    static boost::shared_ptr<YieldCurve> scenarioCurveOn(const ScenarioPlan& plan, const std::vector<double>& shocks);

    boost::shared_ptr<YieldCurve> generateYieldCurveScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                             const Date& valuationDate, const Date& horizonDate,
                                                             std::int32_t simulationIndex) const;
    // Scenario i of a base curve at a horizon; the rate model is not checked.
    boost::shared_ptr<YieldCurve> generatePCAScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                      const Date& valuationDate, const Date& horizonDate,
                                                      std::int32_t simulationIndex) const;
    // The scenario curve with every draw at zero, whose every answer is the base curve's: the
    // value that simulated losses are measured from.
    boost::shared_ptr<YieldCurve> generateUnshockedScenario(const boost::shared_ptr<YieldCurve>& baseCurve) const;

    // The pillar period that labels a key tenor of t years.
    static Period pillarForTenor(double t);

private:
    ScenarioPlan planOf(const boost::shared_ptr<YieldCurve>& baseCurve) const;

    PCAConfig pca_;
    std::int32_t rate_model_;
};

} // namespace metrics
} // namespace kez
