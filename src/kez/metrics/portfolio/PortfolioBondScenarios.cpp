#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"
#include "kez/metrics/risk/RunMode.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// Plans with equal reference dates and equal base rates are one plan (a rate that is not a number
// equals none, so a plan holding one is never shared); the map finds them among many.
using PortfolioBondScenariosPlanKey = std::pair<std::int32_t, std::vector<double>>;

// Each worker of the set-up takes at least this many bonds (or plans); a smaller book is set up on
// the calling thread, where a worker's start would cost more than the bonds it takes.
constexpr std::size_t kPortfolioBondSetUpPerWorker = 64;

// work(i) for i in 0 .. n - 1, in blocks on workers when the run mode allows and the book is large.
template <class Work>
void portfolioBondSetUpBlocks(std::size_t n, Work work) {
    const std::size_t most = n / kPortfolioBondSetUpPerWorker;
    if (most < 2 || !isMultiThreadedRunMode()) {
        for (std::size_t i = 0; i < n; ++i) work(i);
        return;
    }
    const int groups = static_cast<int>(std::min<std::size_t>(most, 1u << 20));
    const int w = std::max(1, std::min(resolveThreadCount(groups), groups));
    runPathBlocks(splitPathBlocks(static_cast<std::int32_t>(n), w),
                  [&](std::size_t, std::int32_t first, std::int32_t count) {
                      for (std::int32_t i = first; i < first + count; ++i) work(static_cast<std::size_t>(i));
                  });
}

} // namespace

double bondPositionScale(const BondAdapter& bond) { return bond.positionSign(); }

PortfolioBondScenarios::PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds)
    : generator_(generator.scenarios()), bonds_(bonds) {
    const std::size_t n = bonds.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!bonds[i]) throw std::runtime_error("Null bond at index " + std::to_string(i));
    // Each bond's plan, price and pricer are its own work: a large book shares it among workers
    // in blocks of bonds; the plans are merged and the base value summed in bond order after, so
    // the figures and the first failure in bond order are those of one pass.
    std::vector<PcaRateScenarios::ScenarioPlan> own(n);
    portfolioBondSetUpBlocks(n, [&](std::size_t i) {
        const boost::shared_ptr<YieldCurve> curve = bonds[i]->getValuationCurve();
        if (!curve) throw std::runtime_error("Valuation curve not set for bond " + std::to_string(i));
        own[i] = generator_.scenarioPlan(curve);
    });
    planOf_.reserve(n);
    scales_.reserve(n);
    std::map<PortfolioBondScenariosPlanKey, std::size_t> planIndex;
    for (std::size_t i = 0; i < n; ++i) {
        PcaRateScenarios::ScenarioPlan& plan = own[i];
        std::size_t p = plans_.size();
        if (std::none_of(plan.base.begin(), plan.base.end(), [](double b) { return std::isnan(b); })) {
            const PortfolioBondScenariosPlanKey key(plan.reference.SerialNumber(), plan.base);
            p = planIndex.emplace(key, p).first->second;
        }
        if (p == plans_.size()) plans_.push_back(std::move(plan));
        planOf_.push_back(p);
        scales_.push_back(bondPositionScale(*bonds[i]));
    }
    own.clear();

    const std::vector<double> zero(generator_.pca().pc_volatilities.size(), 0.0);
    std::vector<boost::shared_ptr<YieldCurve>> unshocked(plans_.size());
    pillars_.resize(plans_.size());
    portfolioBondSetUpBlocks(plans_.size(), [&](std::size_t p) {
        std::vector<double> rates;
        unshocked[p] = generator_.scenarioCurve(plans_[p], zero, 0.0, rates);
        pillars_[p].reset(*unshocked[p], rates);
    });
    std::vector<double> prices(n);
    pricers_.resize(n);
    portfolioBondSetUpBlocks(n, [&](std::size_t i) {
        const std::size_t p = planOf_[i];
        const double price = bonds[i]->calculatePriceWithCurve(unshocked[p].get());
        if (!std::isfinite(price))
            throw std::runtime_error("Bond " + std::to_string(i) + " has no value on its unshocked scenario curve");
        prices[i] = price;
        pricers_[i] = ScenarioFlowPricer(*bonds[i], *unshocked[p], pillars_[p], price);
    });
    for (std::size_t i = 0; i < n; ++i) base_ += scales_[i] * prices[i];
    planNeedsCurve_.assign(plans_.size(), 0);
    for (std::size_t i = 0; i < n; ++i)
        if (!pricers_[i].usable()) planNeedsCurve_[planOf_[i]] = 1;
}

double PortfolioBondScenarios::combineValues(const std::vector<double>& values, Combine combine) {
    double total = 0.0;
    if (combine == Combine::GrossExposure) {
        for (double v : values) total += std::max(0.0, v);
        return total;
    }
    for (double v : values) total += v;
    return combine == Combine::NettedExposure ? std::max(0.0, total) : total;
}

std::vector<double> PortfolioBondScenarios::simulate(std::int32_t n, const Date& valuationDate,
                                                     const Date& horizonDate, Combine combine) const {
    if (n < 0) throw std::invalid_argument("num_simulations must not be negative, got " + std::to_string(n));
    const double root = PcaRateScenarios::horizonRoot(valuationDate, horizonDate);
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(n));
    if (n == 0) return out;

    std::atomic<bool> stop{false};
    auto run = [&](std::int32_t first, std::int32_t count, std::vector<double>& figures) {
        // Per-worker scenario state, reused from scenario to scenario. Each worker takes the
        // default calendar of its own thread (the same holidays) since every scenario curve copies
        // and releases it, and workers sharing one would all count its holders on the same word.
        std::vector<PcaRateScenarios::ScenarioPlan> plans = plans_;
        for (auto& plan : plans) plan.calendar = Calendar();
        std::vector<ScenarioPillars> pillars = pillars_;
        std::vector<std::vector<double>> rates(plans.size());
        std::vector<char> loaded(plans.size());
        std::vector<boost::shared_ptr<YieldCurve>> curves(plans.size());
        std::vector<double> draws, values(bonds_.size());
        figures.reserve(static_cast<std::size_t>(count));
        for (std::int32_t k = first; k < first + count && !stop.load(std::memory_order_relaxed); ++k) {
            generator_.scenarioDraws(k, draws);
            for (std::size_t p = 0; p < plans.size(); ++p) {
                generator_.scenarioRates(plans[p], draws, root, rates[p]);
                loaded[p] = pillars[p].load(rates[p]) ? 1 : 0;
                // The curve is built as soon as a bond needs it, or its rates are refused by it.
                curves[p].reset();
                if (planNeedsCurve_[p] || !loaded[p]) curves[p] = generator_.scenarioCurveOn(plans[p], rates[p]);
            }
            for (std::size_t i = 0; i < bonds_.size(); ++i) {
                const std::size_t p = planOf_[i];
                double price = loaded[p] ? pricers_[i].price(pillars[p]) : std::numeric_limits<double>::quiet_NaN();
                if (std::isnan(price)) {
                    if (!curves[p]) curves[p] = generator_.scenarioCurveOn(plans[p], rates[p]);
                    price = bonds_[i]->calculatePriceWithCurve(curves[p].get());
                }
                if (!std::isfinite(price))
                    throw std::runtime_error("Scenario " + std::to_string(k) + ": bond " + std::to_string(i) +
                                             " has no value on its scenario curve");
                values[i] = scales_[i] * price;
            }
            figures.push_back(combineValues(values, combine));
        }
    };
    const auto blocks = pathBlocksOfRun(n);
    std::vector<std::vector<double>> parts(blocks.size());
    runPathBlocks(
        blocks, [&](std::size_t j, std::int32_t first, std::int32_t count) { run(first, count, parts[j]); }, &stop);
    for (const std::vector<double>& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

QuantilePosition portfolioQuantilePosition(std::size_t n, double confidence) {
    checkedConfidence(confidence, confidence);
    QuantilePosition q;
    if (n <= 1) return q;
    const double last = static_cast<double>(n - 1);
    const double p = last * confidence;
    if (!(p < last)) {
        q.index = n - 1;
        return q;
    }
    q.index = static_cast<std::size_t>(p);
    q.fraction = p - static_cast<double>(q.index);
    return q;
}

double portfolioSampleQuantile(std::vector<double>& sample, double confidence) {
    const std::size_t n = sample.size();
    if (n == 0) return 0.0;
    const QuantilePosition q = portfolioQuantilePosition(n, confidence);
    const auto at = sample.begin() + static_cast<std::ptrdiff_t>(q.index);
    std::nth_element(sample.begin(), at, sample.end());
    const double lo = *at;
    if (q.index + 1 >= n) return lo;
    // Everything past the j-th is at least it: the (j + 1)-th is the smallest of that part.
    std::nth_element(at + 1, at + 1, sample.end());
    return (1.0 - q.fraction) * lo + q.fraction * *(at + 1);
}

MetricResult portfolioRiskRecord(Metric metric, double value, const std::string& error,
                                 const std::string& description, const std::string& label) {
    const bool failed = !error.empty();
    const double v = failed ? std::numeric_limits<double>::quiet_NaN() : value;
    return makePortfolioMetricResult(metric, v, description, "currency", "", "PORTFOLIO", label, "RATES", "", "", "",
                                     "", "", 0.0, "", v,
                                     failed ? MetricProvenance::ERROR_FALLBACK : MetricProvenance::NORMAL, error);
}

void checkPortfolioRiskSettings(double confidence, std::int32_t numSimulations, const char* owner) {
    checkedConfidence(confidence, confidence, (std::string(owner) + ": confidence_level").c_str());
    if (numSimulations < 0)
        throw std::invalid_argument(std::string(owner) + ": num_simulations must not be negative, got " +
                                    std::to_string(numSimulations));
}

} // namespace metrics
} // namespace kez
