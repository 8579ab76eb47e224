#pragma once

#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

class BondAdapter;

using BondAdapterList = std::vector<boost::shared_ptr<BondAdapter>>;

// Scenario values of a list of bond positions valued together, the common engine of the portfolio
// bond VaR and PFE. Scenario k draws its principal components once (seed k + 1) and every bond
// moves with those same draws, so the positions of one scenario are correlated as the curve model
// says and a scenario's figure depends on k alone, whatever the worker split.
//
// A position's value is its amount: the bond's value on the scenario curve (for the bond's face)
// signed by the position, so that a short position offsets a long one. Workers price a few
// scenarios at a time over a block of the book, block after block, with scratch space kept between
// them. A bond whose curve price
// is plain discounted flows is valued from the scenario's key-tenor shocks on its own base discount
// factors, read once per bond; a scenario curve is built, once per distinct plan (bonds on one
// valuation curve object share it), only for the bonds and scenarios those cannot serve.
class PortfolioBondScenarios {
public:
    // How a scenario's position values become its figure.
    enum class Combine {
        Sum,            // the portfolio value
        NettedExposure, // max(0, sum): one netting set
        GrossExposure,  // sum of max(0, value): no netting
    };

    // Everything that can fail before a scenario is drawn fails here, on the calling thread: a
    // null bond ("Null bond at index i"), a bond without a valuation curve ("Valuation curve not
    // set for bond i"), the rate model and PCA settings against each curve, a bond without a value
    // on its unshocked scenario curve.
    PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds);

    // A run of scenarios asked for with the set-up, as simulate would give it.
    struct Simulation {
        std::int32_t n = 0;
        Date valuationDate, horizonDate;
        Combine combine = Combine::Sum;
        std::vector<double> values; // the figures, when there is no error
        std::exception_ptr error;   // what simulate would raise; a run given with one is not run
    };
    // The set-up and the given runs on one team of threads, so that a call starts its threads
    // once. The set-up fails as the constructor above; a run's own failure is kept in it and the
    // other runs go on. The set-up is released with the runs: size, baseValue and positionScale
    // still answer, simulate throws std::logic_error.
    PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds,
                           std::vector<Simulation>& simulations);

    std::size_t size() const { return scales_.size(); }
    // The sum of the positions' values on their unshocked scenario curves: the value scenario
    // losses are measured from, so that a zero move is a zero loss.
    double baseValue() const { return base_; }
    // Position i's sign: +1 long, -1 short.
    double positionScale(std::size_t i) const { return scales_[i]; }

    // One figure per scenario 0 .. n - 1 at the horizon date, in scenario order. Runs on up to
    // resolveThreadCount(n) workers, which take groups of scenarios as they come, unless the run
    // mode is single-threaded; the failure of the first failing scenario is raised here once every
    // worker has stopped.
    std::vector<double> simulate(std::int32_t n, const Date& valuationDate, const Date& horizonDate,
                                 Combine combine) const;

    // One scenario's figure from its position values.
    static double combineValues(const std::vector<double>& values, Combine combine);

private:
    struct Run; // the scenario stages of one team, with their workers' scratch space
    struct SetUp; // the set-up's stages of one team, with the state they share

    void setUp(std::vector<Simulation>& simulations, bool release);

    const PcaRateScenarios& generator_;
    BondAdapterList bonds_;
    std::vector<std::unique_ptr<PcaRateScenarios::ScenarioPlan>> plans_; // one per distinct plan
    std::vector<std::size_t> planOf_;                    // per bond
    std::vector<std::size_t> planFirst_, planBonds_;     // the bonds of plan p, in bond order:
                                                         // planBonds_[planFirst_[p] .. planFirst_[p + 1])
    std::vector<ScenarioPillars> pillars_;               // per plan, on its unshocked rates
    std::vector<char> planNeedsCurve_;                   // per plan: a bond on it has no pricer
    std::vector<ScenarioFlowPricer> pricers_;            // per bond
    std::vector<double> scales_;
    double base_ = 0.0;
    bool released_ = false;
};

// The factor from a bond's value on a curve to the position's amount: its sign.
double bondPositionScale(const BondAdapter& bond);

// The interpolated order statistic at (n - 1) c of a sample, found by two nth_element passes
// (the sample is reordered): index j = floor((n - 1) c), weight f of the next one. A level of 1
// gives the largest value; one outside (0, 1] throws std::invalid_argument naming `confidence`;
// 0 without values.
struct QuantilePosition {
    std::size_t index = 0;
    double fraction = 0.0;
};
QuantilePosition portfolioQuantilePosition(std::size_t n, double confidence);
double portfolioSampleQuantile(std::vector<double>& sample, double confidence);

// The declaration of a portfolio VaR or PFE figure: currency, risk class RATES, bucket schema
// PORTFOLIO with the label, the value NaN until the figure gives it.
MetricResult portfolioRiskRecord(Metric metric, const std::string& description, const std::string& label);
// A horizon's figure as the calculators leave it: its value, or NaN flagged ERROR_FALLBACK with the
// error when one is given.
FigureValue portfolioRiskValue(double value, const std::string& error);
// Gives the records the one currency of the bonds. Bonds in several currencies leave the records
// without one, DEGRADED, naming the currencies: their sum is no amount in any of them.
void stampPortfolioCurrency(std::vector<MetricResult>& records, const BondAdapterList& bonds);

// Refuses a level outside (0, 1] (NaN, 0, 99 meant as 99 %, infinities) and a negative scenario
// count, naming the setting.
void checkPortfolioRiskSettings(double confidence, std::int32_t numSimulations, const char* owner);

} // namespace metrics
} // namespace kez
