#pragma once

#include "kez/metrics/risk/PcaRateScenarios.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace kez {

class CreditCurve;
class YieldCurve;

namespace metrics {

class VanillaSwapAdapter;

// The reductions of simulated scenario values that the swap exposure calculators share.
namespace swapexposure {

// The confidence rule of every calculator (checkedConfidence): NaN means the configured level, a
// level in (0, 1] is used as given (1 is the largest figure), anything else throws
// std::invalid_argument naming the confidence.
double resolveConfidence(double confidence, double configured);
// Mean of max(v, 0) over all values; 0 without values.
double expectedExposure(const std::vector<double>& values);
// Losses max(base - v, 0), sorted ascending.
std::vector<double> sortedLosses(double base, const std::vector<double>& values);
// The same losses arranged for valueAtRisk and expectedShortfall at a confidence in (0, 1], which
// read none before index floor((n - 1) c): from there on sorted ascending, every one before no
// larger than them.
std::vector<double> tailSortedLosses(double base, const std::vector<double>& values, double confidence);
// Linear between the order statistics at (n - 1) c; 0 without losses.
double valueAtRisk(const std::vector<double>& sortedLosses, double confidence);
// Mean of the positive losses from index floor((n - 1) c) on; the VaR when there is none; 0 when
// the VaR is not positive.
double expectedShortfall(const std::vector<double>& sortedLosses, double confidence);
// Nearest rank: the exposure max(v, 0) at position ceil(n c) - 1 of the sorted exposures.
double potentialFutureExposure(const std::vector<double>& values, double confidence);

// Values of n scenarios. Each worker (one in single-thread mode, else resolveThreadCount(n) on
// contiguous index blocks) gets its own pricer from makePricer and calls it with the scenario
// index; the list comes back in index order whatever the split. A worker's failure reaches the
// caller once every worker has been joined.
using ScenarioPricer = std::function<double(int scenario)>;
std::vector<double> runScenarios(int n, const std::function<ScenarioPricer()>& makePricer);

// point(h) for every horizon h in order. A horizon that cannot be simulated (a zero length, a
// refused model) is left out of the profile; a horizon listed twice keeps its last figure made.
template <class Point>
std::map<Period, double> horizonProfile(const std::vector<Period>& horizons, Point point) {
    std::map<Period, double> out;
    for (const Period& p : horizons) {
        try {
            out[p] = point(p);
        } catch (const std::exception&) {
            // left out: the profile holds the horizons that could be simulated
        }
    }
    return out;
}

} // namespace swapexposure

// VaR, ES, EE, PFE and CVA of one vanilla swap by Monte Carlo over PCA scenarios of its valuation
// curve, each scenario curve serving every curve role of the swap. Scenario i draws from seed
// i + 1 (the bond VaR calculator's generator), so a run repeats exactly for any worker count.
// Losses are measured from the swap's value on the unshocked scenario curve, so a zero move is a
// zero loss whatever the conventions of the swap's own curves. Each horizon revalues the swap as it
// stands today (unaged: no payment falls away and no period fixes), so the exposure does not run
// off to zero at maturity. The scenario curves are built from simple Act/360 zero rates, so a
// scenario whose long rates fall below -1 / t fails with an explicit error.
class SwapPFECalculator {
public:
    using PFEConfig = SwapPFEConfig;

    SwapPFECalculator();
    // Throws std::invalid_argument for a negative simulation count.
    explicit SwapPFECalculator(const PFEConfig& config);

    const PFEConfig& getConfig() const { return config_; }

    double calculateSwapVaR(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateSwapES(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                           double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateSwapPFE(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateSwapEE(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon) const;

    // EE, PFE, VaR and ES of one horizon from one simulation: each the figure its own call gives.
    struct HorizonExposure {
        double ee = 0.0;
        double pfe = 0.0;
        double var = 0.0;
        double es = 0.0;
    };
    HorizonExposure calculateSwapExposure(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                          const Period& horizon,
                                          double confidence = std::numeric_limits<double>::quiet_NaN()) const;

    // Per configured horizon; a horizon that fails is left out.
    std::map<Period, double> calculateSwapVaRCurve(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                   double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateSwapESCurve(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                  double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateSwapPFECurve(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                   double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateSwapEECurve(const VanillaSwapAdapter& swap, const Date& valuationDate) const;

    // Σ PD(prev, t) (1 - R) EE(t) DF(t) over the grid dates after the valuation date: the configured
    // time grid, else the swap's payment dates, else the horizons. 0 without a credit curve.
    double calculateSwapCVA(const VanillaSwapAdapter& swap, const Date& valuationDate,
                            const boost::shared_ptr<CreditCurve>& creditCurve, double recoveryRate) const;
    // Σ pd_i lgd EE(t_i) DF(t_i) over the given dates after the valuation date; 0 when the vectors
    // are empty or differ in length.
    double calculateSwapCVAWithPDLGD(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                     const std::vector<Date>& dates, const std::vector<double>& pds,
                                     double lgd) const;

    // The scenario values at each horizon date: values[h][i] for scenario i, and the value on the
    // unshocked scenario curve. One pass prices every date of a scenario with one draw.
    struct Simulation {
        double base = 0.0;
        std::vector<std::vector<double>> values;
    };
    Simulation simulate(const VanillaSwapAdapter& swap, const Date& valuationDate,
                        const std::vector<Date>& horizonDates) const;

    // The exposures of the horizons a caller asks for, each horizon simulated once (on its first
    // request) at the configured confidence; a horizon that cannot be simulated raises its error
    // on every request. For one call's records: it keeps the swap and the date.
    class HorizonExposures {
    public:
        HorizonExposures(const SwapPFECalculator& calculator, const VanillaSwapAdapter& swap, const Date& valuationDate)
            : calculator_(calculator), swap_(swap), date_(valuationDate) {}
        const HorizonExposure& at(const Period& horizon);

    private:
        const SwapPFECalculator& calculator_;
        const VanillaSwapAdapter& swap_;
        Date date_;
        std::map<Period, std::pair<HorizonExposure, std::exception_ptr>> made_;
    };

private:
    // The VaR or the ES of the sorted scenario losses at one horizon.
    using LossFigure = double (*)(const std::vector<double>& sortedLosses, double confidence);
    double lossFigure(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                      double confidence, LossFigure figure) const;
    // A figure at every configured horizon, the confidence checked once.
    using HorizonFigure = double (SwapPFECalculator::*)(const VanillaSwapAdapter&, const Date&, const Period&,
                                                        double) const;
    std::map<Period, double> confidenceProfile(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                               double confidence, HorizonFigure figure) const;
    std::vector<double> scenarioValues(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                       const Period& horizon, double* base) const;
    std::vector<double> eeAtDates(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                  const std::vector<Date>& dates) const;

    PFEConfig config_;
    PcaRateScenarios generator_;
};

} // namespace metrics
} // namespace kez
