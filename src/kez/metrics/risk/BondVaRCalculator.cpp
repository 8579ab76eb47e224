#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/BondVaRHorizonLosses.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/RunMode.hpp"
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"
#include "kez/metrics/risk/ScenarioHorizonPricer.hpp"
#include "kez/time/Calendar.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace kez {
namespace metrics {

namespace {

// NaN asks a calculation for the configured level.
constexpr double kBondVaRCalculatorConfiguredLevel = std::numeric_limits<double>::quiet_NaN();

// A position without a usable PV (none, 0 or NaN) is not simulated.
void bondVaRCalculatorRequirePV(double pv, const char* message) {
    if (pv == 0.0 || std::isnan(pv)) throw std::runtime_error(message);
}

double bondVaRCalculatorPV0(const RateInstrument& position, const char* message) {
    for (const MetricResult& r : position.calculateValuationMetrics())
        if (r.metric_ == Metric::PV) {
            bondVaRCalculatorRequirePV(r.value, message);
            return r.value;
        }
    throw std::runtime_error(message);
}

Date bondVaRCalculatorAdvance(const Date& date, const Period& horizon) {
    return date.Advance(horizon.length(), horizon.units());
}

std::vector<Period> bondVaRCalculatorDistinct(const std::vector<Period>& horizons) {
    std::vector<Period> out;
    for (const Period& p : horizons)
        if (std::none_of(out.begin(), out.end(), [&](const Period& q) { return !(p < q) && !(q < p); }))
            out.push_back(p);
    return out;
}

std::vector<double> bondVaRCalculatorLosses(double base, const std::vector<double>& values) {
    std::vector<double> losses;
    losses.reserve(values.size());
    for (double v : values) losses.push_back(base - v);
    return losses;
}

} // namespace

BondVaRCalculator::BondVaRCalculator() : BondVaRCalculator(VaRConfig()) {}

BondVaRCalculator::BondVaRCalculator(const VaRConfig& config) : config_(config), scenarios_(config, config.rate_model) {
    checkedConfidence(config_.confidence_level, config_.confidence_level, "confidence_level");
    static_cast<PCAConfig&>(config_) = scenarios_.pca();
}

double BondVaRCalculator::resolveConfidence(double confidence) const {
    return checkedConfidence(confidence, config_.confidence_level);
}

BondVaRCalculator::ScenarioValues BondVaRCalculator::simulateValues(const RateInstrument& position,
                                                                    const boost::shared_ptr<YieldCurve>& curve,
                                                                    const Date& valuationDate,
                                                                    const std::vector<Date>& horizonDates,
                                                                    const char* preflightMessage) const {
    return simulate(position, curve, valuationDate, horizonDates, preflightMessage, false);
}

BondVaRCalculator::ScenarioValues BondVaRCalculator::simulateLosses(const RateInstrument& position,
                                                                    const boost::shared_ptr<YieldCurve>& curve,
                                                                    const Date& valuationDate,
                                                                    const std::vector<Date>& horizonDates,
                                                                    const char* preflightMessage) const {
    return simulate(position, curve, valuationDate, horizonDates, preflightMessage, true);
}

namespace {

// What every scenario of one run reads, set up once before any worker starts.
struct BondVaRCalculatorRun {
    PcaRateScenarios::ScenarioPlan plan;
    std::vector<double> roots;
    // A position whose curve price is plain discounted flows is valued from each scenario's
    // key-tenor shocks; the scenario curve object is built only where those cannot answer.
    ScenarioPillars pillars;
    ScenarioFlowPricer pricer;
    ScenarioHorizonPricer fast;
    // A short's value, and so its losses and exposures, is minus the bond's.
    double sign = 1.0;
    // Whether the run keeps the losses base - value rather than the values.
    bool losses = false;
};

// Set-up: the scenario plan of the curve, the horizons' roots, the value on the unshocked scenario
// curve (the base of the losses), the pricers, and one scenario curve built as a check.
void bondVaRCalculatorSetUp(const PcaRateScenarios& scenarios, std::size_t components, const RateInstrument& position,
                            const boost::shared_ptr<YieldCurve>& curve, const Date& valuationDate,
                            const std::vector<Date>& horizonDates, BondVaRCalculatorRun& run, double& base) {
    run.plan = scenarios.scenarioPlan(curve);
    for (const Date& d : horizonDates) run.roots.push_back(PcaRateScenarios::horizonRoot(valuationDate, d));
    // The unshocked scenario curve: every answer the base curve's.
    std::vector<double> zero(components, 0.0), shocks;
    const auto flat = scenarios.scenarioCurve(run.plan, zero, 0.0, shocks);
    const double unshockedPrice = position.calculatePriceWithCurve(flat.get());
    base = run.sign * unshockedPrice;
    if (std::isnan(base)) throw std::runtime_error("Position value on the unshocked scenario curve is NaN");
    if (run.pillars.reset(*flat, shocks)) run.pricer = ScenarioFlowPricer(position, *flat, run.pillars, unshockedPrice);
    if (run.pricer.usable()) run.fast = ScenarioHorizonPricer(scenarios, run.plan, run.roots, run.pillars, run.pricer);
    if (!run.roots.empty()) {
        std::vector<double> z;
        scenarios.scenarioDraws(0, z);
        scenarios.scenarioCurve(run.plan, z, run.roots.front(), shocks);
    }
}

// Scenario pricing: the scenarios of one block of the run, a draw block of four at a time, into
// the run's values. Each block has its own copies and buffers.
class BondVaRCalculatorBlock {
public:
    BondVaRCalculatorBlock(const PcaRateScenarios& scenarios, const BondVaRCalculatorRun& run,
                           const RateInstrument& position, BondVaRCalculator::ScenarioValues& out)
        : scenarios_(scenarios), run_(run), position_(position), out_(out), own_(run.plan), pillars_(run.pillars),
          blockPrices_(ScenarioHorizonPricer::kLanes * run.roots.size()) {
        // The plan's calendar is the default one; each worker takes the default calendar of its own
        // thread (the same holidays), since every scenario curve copies and later releases it, and
        // workers sharing one calendar would all count its holders on the same word.
        own_.calendar = Calendar();
    }

    // The scenarios [first, first + count), stopping once past the lowest scenario known to fail.
    // at: the scenario being valued, so that a failure is named as a single run would name it.
    void price(int first, int count, const std::atomic<int>& lowestFailure, int& at) {
        const std::size_t h = run_.roots.size();
        for (int i = first; i < first + count && i < lowestFailure.load(std::memory_order_relaxed); i += 4) {
            const int size = std::min(4, first + count - i);
            at = i;
            scenarios_.scenarioDrawBlock(i, size, block_);
            const unsigned priced = run_.fast.usable() ? run_.fast.priceBlock(block_, size, blockPrices_.data()) : 0u;
            for (int b = 0; b < size; ++b) {
                const std::size_t k = static_cast<std::size_t>(i + b);
                if (!(priced & (1u << b))) {
                    at = i + b;
                    general(i + b, block_[b]);
                    continue;
                }
                for (std::size_t j = 0; j < h; ++j) {
                    const double v =
                        run_.sign * blockPrices_[ScenarioHorizonPricer::kLanes * j + static_cast<std::size_t>(b)];
                    out_.values[j][k] = run_.losses ? out_.base - v : v;
                }
            }
        }
    }

private:
    // The general route of one scenario: its key-tenor shocks, then the flow pricer on them, or
    // the scenario curve where that cannot answer.
    void general(int i, const std::vector<double>& z) {
        scenarios_.scenarioShocksAtHorizons(z, run_.roots, loadings_, horizonShocks_);
        for (std::size_t j = 0; j < run_.roots.size(); ++j) {
            const std::vector<double>& shocks = horizonShocks_[j];
            double price = std::numeric_limits<double>::quiet_NaN();
            // The pricer reads the slopes of the segments its flows fall in, and no others.
            if (run_.pricer.usable() && pillars_.load(shocks, run_.pricer.segments()))
                price = run_.pricer.price(pillars_);
            if (std::isnan(price))
                price = position_.calculatePriceWithCurve(PcaRateScenarios::scenarioCurveOn(own_, shocks).get());
            const double v = run_.sign * price;
            if (std::isnan(v)) throw std::runtime_error("Scenario " + std::to_string(i) + " value is NaN");
            out_.values[j][static_cast<std::size_t>(i)] = run_.losses ? out_.base - v : v;
        }
    }

    const PcaRateScenarios& scenarios_;
    const BondVaRCalculatorRun& run_;
    const RateInstrument& position_;
    BondVaRCalculator::ScenarioValues& out_;
    PcaRateScenarios::ScenarioPlan own_;
    ScenarioPillars pillars_;
    std::vector<double> block_[4], loadings_;
    std::vector<std::vector<double>> horizonShocks_;
    std::vector<double> blockPrices_;
    static_assert(ScenarioHorizonPricer::kLanes == 4, "a draw block is priced at once");
};

// A scenario valued from its pillar rates costs a small part of one valued on a curve object,
// and one priced in a block of them less again (a few nanoseconds per horizon, flow and key
// tenor): counted as one item per 16 scenarios, or per 10,000 of those steps, the run starts
// no more workers than its work pays for (a worker's start and join cost as much as some
// hundred thousand of them).
int bondVaRCalculatorWorkerCount(const BondVaRCalculatorRun& run, int n) {
    const long steps = static_cast<long>(n) * static_cast<long>(run.roots.size()) * static_cast<long>(run.fast.width());
    const int items = run.fast.usable()     ? static_cast<int>(std::min<long>(steps / 10000, n))
                      : run.pricer.usable() ? (n + 15) / 16
                                            : n;
    return std::max(1, resolveThreadCount(items));
}

// Worker split: n scenarios in w contiguous blocks, the first on the calling thread (one thread
// start fewer per run), each of the others on a worker; price(first, count, at) values one block.
template <class PriceBlock>
void bondVaRCalculatorOnWorkers(int w, int n, std::atomic<int>& lowestFailure, const PriceBlock& price) {
    const unsigned q = static_cast<unsigned>(n) / static_cast<unsigned>(w);
    const unsigned r = static_cast<unsigned>(n) % static_cast<unsigned>(w);
    // Each block's first failure and its scenario: the run reports the lowest of them, the one a
    // single run meets first, whichever block stops first.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(w));
    std::vector<int> failedAt(static_cast<std::size_t>(w), n);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(w));
    auto joinAll = [&]() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    };
    auto block = [&](int j) {
        const unsigned uj = static_cast<unsigned>(j);
        const int first = static_cast<int>(uj * q + std::min(uj, r));
        const int count = static_cast<int>(q + (uj < r ? 1u : 0u));
        int at = first;
        try {
            price(first, count, at);
        } catch (...) {
            errors[static_cast<std::size_t>(j)] = std::current_exception();
            failedAt[static_cast<std::size_t>(j)] = at;
            int seen = lowestFailure.load();
            while (at < seen && !lowestFailure.compare_exchange_weak(seen, at)) {
            }
        }
    };
    try {
        for (int j = 1; j < w; ++j) threads.emplace_back(block, j);
    } catch (...) {
        lowestFailure.store(-1);
        joinAll();
        throw;
    }
    block(0);
    joinAll();
    std::size_t lowest = errors.size();
    for (std::size_t j = 0; j < errors.size(); ++j)
        if (errors[j] && (lowest == errors.size() || failedAt[j] < failedAt[lowest])) lowest = j;
    if (lowest < errors.size()) std::rethrow_exception(errors[lowest]);
}

} // namespace

BondVaRCalculator::ScenarioValues BondVaRCalculator::simulate(const RateInstrument& position,
                                                              const boost::shared_ptr<YieldCurve>& curve,
                                                              const Date& valuationDate,
                                                              const std::vector<Date>& horizonDates,
                                                              const char* preflightMessage, bool losses) const {
    const int n = config_.num_simulations;
    if (n <= 0) throw std::runtime_error("num_simulations must be positive, got " + std::to_string(n));
    const bool workers = isMultiThreadedRunMode();

    BondVaRCalculatorRun run;
    run.sign = position.curveValueSign();
    run.losses = losses;
    ScenarioValues out;
    // The setup fails before any thread starts; in worker mode the bond forms report it as their
    // preflight.
    try {
        bondVaRCalculatorSetUp(scenarios_, config_.pc_volatilities.size(), position, curve, valuationDate, horizonDates,
                               run, out.base);
    } catch (const std::invalid_argument& e) {
        // Bad input stays bad input (a ValueError in Python), with the preflight's words.
        if (workers && preflightMessage) throw std::invalid_argument(std::string(preflightMessage) + e.what());
        throw;
    } catch (const std::exception& e) {
        if (workers && preflightMessage) throw std::runtime_error(std::string(preflightMessage) + e.what());
        throw;
    }

    const std::size_t h = run.roots.size();
    out.values.assign(h, std::vector<double>(static_cast<std::size_t>(n), 0.0));
    // The lowest scenario known to fail: a block stops once it has passed it, since it can no
    // longer find a lower one, while a block below it runs on to its own first failure.
    std::atomic<int> lowestFailure{n};
    const auto price = [&](int first, int count, int& at) {
        BondVaRCalculatorBlock(scenarios_, run, position, out).price(first, count, lowestFailure, at);
    };
    if (!workers || h == 0) {
        int at = 0;
        price(0, n, at);
        return out;
    }
    bondVaRCalculatorOnWorkers(bondVaRCalculatorWorkerCount(run, n), n, lowestFailure, price);
    return out;
}

double BondVaRCalculator::lossQuantile(std::vector<double>& losses, double confidence) {
    checkedConfidence(confidence, confidence);
    std::sort(losses.begin(), losses.end());
    return sortedLossQuantile(losses, confidence);
}

double BondVaRCalculator::sortedLossQuantile(const std::vector<double>& losses, double confidence) {
    checkedConfidence(confidence, confidence);
    const std::size_t m = losses.size();
    if (m == 0) return 0.0;
    if (m == 1) return std::max(0.0, losses[0]);
    const double t = static_cast<double>(m - 1) * confidence;
    const std::size_t k = static_cast<std::size_t>(std::floor(t));
    if (k < m - 1) {
        const double f = t - static_cast<double>(k);
        return std::max(0.0, (1.0 - f) * losses[k] + f * losses[k + 1]);
    }
    return std::max(0.0, losses[m - 1]);
}

namespace {

// Ascending order, as std::sort leaves it, of the few hundred losses a level reads: each loss goes
// to one of n buckets by where it lies between the least and the largest (a position that never
// falls as the loss rises), the buckets kept in that order and each sorted on its own. Losses
// spread over their range fill a bucket or two each, so that the order costs a few passes instead
// of a comparison sort's; crowded buckets cost what sorting them costs, never more than one sort.
void bondVaRCalculatorSortAscending(double* first, double* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n < 64) {
        std::sort(first, last);
        return;
    }
    const auto range = std::minmax_element(first, last);
    const double lo = *range.first, scale = static_cast<double>(n - 1) / (*range.second - lo);
    if (!(std::isfinite(lo) && std::isfinite(scale) && scale > 0.0)) {
        std::sort(first, last);
        return;
    }
    std::vector<std::size_t> start(n + 1, 0), bucket(n);
    for (std::size_t i = 0; i < n; ++i) {
        bucket[i] = std::min(static_cast<std::size_t>((first[i] - lo) * scale), n - 1);
        ++start[bucket[i] + 1];
    }
    for (std::size_t b = 0; b < n; ++b) start[b + 1] += start[b];
    std::vector<double> ordered(n);
    {
        std::vector<std::size_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) ordered[at[bucket[i]]++] = first[i];
    }
    for (std::size_t b = 0; b < n; ++b)
        if (start[b + 1] - start[b] > 1)
            std::sort(ordered.begin() + static_cast<std::ptrdiff_t>(start[b]),
                      ordered.begin() + static_cast<std::ptrdiff_t>(start[b + 1]));
    std::copy(ordered.begin(), ordered.end(), first);
}

} // namespace

void bondVaRSortLossTail(std::vector<double>& losses, std::size_t& sortedFrom, double confidence) {
    checkedConfidence(confidence, confidence);
    const std::size_t m = losses.size();
    if (m == 0) return;
    sortedFrom = std::min(sortedFrom, m);
    // The first index the quantile and the tail mean of this level read, as they compute it.
    const std::size_t k =
        std::min(static_cast<std::size_t>(std::floor(static_cast<double>(m - 1) * confidence)), m - 1);
    if (k >= sortedFrom) return;
    const auto begin = losses.begin();
    // A short tail of many losses: a threshold read from a sample of them, set a little low so
    // that nearly always at least the tail lies at or above it, splits off the losses to order,
    // and selecting among all of them is not needed. Where fewer lie above it, the split keeps
    // every loss and the selection below runs as without it.
    const std::size_t tail = sortedFrom - k;
    if (sortedFrom >= 2048 && tail <= sortedFrom / 4) {
        constexpr std::size_t samples = 512, margin = 24;
        const std::size_t rank = samples * k / sortedFrom;
        if (rank > margin) {
            std::vector<double> sample(samples);
            for (std::size_t i = 0; i < samples; ++i) sample[i] = losses[i * sortedFrom / samples];
            const auto at = sample.begin() + static_cast<std::ptrdiff_t>(rank - margin);
            std::nth_element(sample.begin(), at, sample.end());
            const double threshold = *at;
            const auto split = std::partition(begin, begin + static_cast<std::ptrdiff_t>(sortedFrom),
                                              [threshold](double l) { return l < threshold; });
            const std::size_t from = static_cast<std::size_t>(split - begin);
            if (from <= k) {
                bondVaRCalculatorSortAscending(losses.data() + from, losses.data() + sortedFrom);
                sortedFrom = from;
                return;
            }
        }
    }
    // Losses before sortedFrom are at most the first sorted one: the order statistics from k on
    // come from them alone.
    std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(k), begin + static_cast<std::ptrdiff_t>(sortedFrom));
    bondVaRCalculatorSortAscending(losses.data() + k + 1, losses.data() + sortedFrom);
    sortedFrom = k;
}

namespace {

template <class Keep>
double bondVaRCalculatorTail(const std::vector<double>& sorted, double confidence, double var, Keep keep) {
    checkedConfidence(confidence, confidence);
    if (var <= 0.0) return 0.0;
    const std::size_t m = sorted.size();
    if (m == 0) return 0.0;
    const std::size_t k = std::min(static_cast<std::size_t>(std::floor(static_cast<double>(m - 1) * confidence)), m);
    if (k >= m) return var;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = k; i < m; ++i)
        if (keep(sorted[i])) sum += sorted[i], ++count;
    if (count == 0) return var;
    return std::max(0.0, sum / static_cast<double>(count));
}

} // namespace

double BondVaRCalculator::bondTailMean(const std::vector<double>& sortedLosses, double confidence, double var) {
    return bondVaRCalculatorTail(sortedLosses, confidence, var, [](double l) { return l > 0.0; });
}

double BondVaRCalculator::bondFutureTailMean(const std::vector<double>& sortedLosses, double confidence, double var) {
    return bondVaRCalculatorTail(sortedLosses, confidence, var, [var](double l) { return l >= var; });
}

double BondVaRCalculator::calculateBondValuePublic(const RateInstrument& bond,
                                                   const boost::shared_ptr<YieldCurve>& curve, const Date&) const {
    if (!curve) throw std::runtime_error("calculateBondValuePublic: curve is null");
    return bond.curveValueSign() * bond.calculatePriceWithCurve(curve.get());
}

double BondVaRCalculator::calculateBondFutureValuePublic(const RateInstrument& future,
                                                         const boost::shared_ptr<YieldCurve>& curve,
                                                         const Date&) const {
    if (!curve) throw std::runtime_error("calculateBondFutureValuePublic: curve is null");
    return future.curveValueSign() * future.calculatePriceWithCurve(curve.get());
}

namespace {

// One horizon's VaR, or its ES, at level c (resolved by the caller first): of a bond on its
// rate-scenario curve, or of a bond future on its valuation curve (whose failures keep their own
// texts and have no preflight, and whose tail keeps the losses at least the VaR).
double bondVaRCalculatorHorizonMeasure(const BondVaRCalculator& calc, const RateInstrument& position, bool future,
                                       bool es, const Date& valuationDate, const Period& horizon, double c) {
    bondVaRCalculatorPV0(position, future ? "Failed to get current bond future value (PV)"
                                          : "Failed to get current bond value (PV)");
    const auto curve = future ? position.getValuationCurve() : position.getCurveForRateScenarios();
    if (!curve)
        throw std::runtime_error(future ? "Valuation curve not set for bond future"
                                        : "Benchmark and valuation curves not set for bond VaR");
    // Scenarios are seeded by index, so the VaR's own run and the tail's are the same run.
    const BondVaRCalculator::ScenarioValues sv =
        calc.simulateValues(position, curve, valuationDate, {bondVaRCalculatorAdvance(valuationDate, horizon)},
                            future ? nullptr : "Bond VaR: PCA scenario preflight failed: ");
    std::vector<double> losses = bondVaRCalculatorLosses(sv.base, sv.values.front());
    const double var = BondVaRCalculator::lossQuantile(losses, c);
    if (!es) return var;
    return future ? BondVaRCalculator::bondFutureTailMean(losses, c, var)
                  : BondVaRCalculator::bondTailMean(losses, c, var);
}

} // namespace

double BondVaRCalculator::calculateBondVaR(const RateInstrument& bond, const Date& valuationDate,
                                           const Period& horizon, double confidence) const {
    return bondVaRCalculatorHorizonMeasure(*this, bond, false, false, valuationDate, horizon,
                                           resolveConfidence(confidence));
}

double BondVaRCalculator::calculateBondES(const RateInstrument& bond, const Date& valuationDate,
                                          const Period& horizon, double confidence) const {
    return bondVaRCalculatorHorizonMeasure(*this, bond, false, true, valuationDate, horizon,
                                           resolveConfidence(confidence));
}

double BondVaRCalculator::calculateBondFutureVaR(const RateInstrument& future, const Date& valuationDate,
                                                 const Period& horizon, double confidence) const {
    return bondVaRCalculatorHorizonMeasure(*this, future, true, false, valuationDate, horizon,
                                           resolveConfidence(confidence));
}

double BondVaRCalculator::calculateBondFutureES(const RateInstrument& future, const Date& valuationDate,
                                                const Period& horizon, double confidence) const {
    return bondVaRCalculatorHorizonMeasure(*this, future, true, true, valuationDate, horizon,
                                           resolveConfidence(confidence));
}

namespace {

using BondVaRCalculatorPoint = double (BondVaRCalculator::*)(const RateInstrument&, const Date&, const Period&,
                                                             double) const;

// A measure at each distinct configured horizon, at the configured level.
std::map<Period, double> bondVaRCalculatorCurveForm(const BondVaRCalculator& calc, BondVaRCalculatorPoint point,
                                                    const RateInstrument& position, const Date& valuationDate) {
    std::map<Period, double> out;
    for (const Period& p : bondVaRCalculatorDistinct(calc.config().horizons)) {
        try {
            out[p] = (calc.*point)(position, valuationDate, p, kBondVaRCalculatorConfiguredLevel);
        } catch (const std::exception&) {
            // A horizon that cannot be valued is left out; the others still are.
        }
    }
    return out;
}

} // namespace

std::map<Period, double> BondVaRCalculator::calculateBondVaRCurve(const RateInstrument& bond,
                                                                  const Date& valuationDate) const {
    return bondVaRCalculatorCurveForm(*this, &BondVaRCalculator::calculateBondVaR, bond, valuationDate);
}

std::map<Period, double> BondVaRCalculator::calculateBondESCurve(const RateInstrument& bond,
                                                                 const Date& valuationDate) const {
    return bondVaRCalculatorCurveForm(*this, &BondVaRCalculator::calculateBondES, bond, valuationDate);
}

std::map<Period, double> BondVaRCalculator::calculateBondFutureVaRCurve(const RateInstrument& future,
                                                                        const Date& valuationDate) const {
    return bondVaRCalculatorCurveForm(*this, &BondVaRCalculator::calculateBondFutureVaR, future, valuationDate);
}

std::map<Period, double> BondVaRCalculator::calculateBondFutureESCurve(const RateInstrument& future,
                                                                       const Date& valuationDate) const {
    return bondVaRCalculatorCurveForm(*this, &BondVaRCalculator::calculateBondFutureES, future, valuationDate);
}

namespace {

// One pass over all distinct configured horizons: the losses per horizon, in scenario order. The
// PV is checked from the valuation's records unless the caller found it (pv not null).
std::vector<std::vector<double>> bondVaRCalculatorOptimizedLosses(const BondVaRCalculator& calc,
                                                                  const RateInstrument& bond, const Date& valuationDate,
                                                                  const std::vector<Period>& horizons,
                                                                  const double* pv = nullptr) {
    const char* noPV = "Failed to get current bond value (PV)";
    if (pv)
        bondVaRCalculatorRequirePV(*pv, noPV);
    else
        bondVaRCalculatorPV0(bond, noPV);
    const auto curve = bond.getCurveForRateScenarios();
    if (!curve) throw std::runtime_error("Benchmark and valuation curves not set for bond VaR");
    if (horizons.empty()) {
        if (isMultiThreadedRunMode()) throw std::runtime_error("Bond VaR optimized: config horizons is empty");
        return {};
    }
    std::vector<Date> dates;
    for (const Period& p : horizons) dates.push_back(bondVaRCalculatorAdvance(valuationDate, p));
    return calc.simulateLosses(bond, curve, valuationDate, dates, "Bond VaR optimized: PCA scenario preflight failed: ")
        .values;
}

} // namespace

std::vector<std::vector<double>> bondVaRLossesByHorizon(const BondVaRCalculator& calculator, const RateInstrument& bond,
                                                        const Date& valuationDate, std::vector<Period>& horizons) {
    horizons = bondVaRCalculatorDistinct(calculator.config().horizons);
    return bondVaRCalculatorOptimizedLosses(calculator, bond, valuationDate, horizons);
}

std::vector<std::vector<double>> bondVaRLossesByHorizon(const BondVaRCalculator& calculator, const RateInstrument& bond,
                                                        const Date& valuationDate, std::vector<Period>& horizons,
                                                        double pv) {
    horizons = bondVaRCalculatorDistinct(calculator.config().horizons);
    return bondVaRCalculatorOptimizedLosses(calculator, bond, valuationDate, horizons, &pv);
}

namespace {

// The VaR, or the ES beside it, at each distinct configured horizon from one pass.
std::map<Period, double> bondVaRCalculatorOptimizedCurve(const BondVaRCalculator& calc, const RateInstrument& bond,
                                                         const Date& valuationDate, bool es) {
    const std::vector<Period> horizons = bondVaRCalculatorDistinct(calc.config().horizons);
    auto losses = bondVaRCalculatorOptimizedLosses(calc, bond, valuationDate, horizons);
    const double c = calc.config().confidence_level;
    std::map<Period, double> out;
    for (std::size_t j = 0; j < losses.size(); ++j) {
        const double var = BondVaRCalculator::lossQuantile(losses[j], c);
        out[horizons[j]] = es ? BondVaRCalculator::bondTailMean(losses[j], c, var) : var;
    }
    return out;
}

} // namespace

std::map<Period, double> BondVaRCalculator::calculateBondVaRCurveOptimized(const RateInstrument& bond,
                                                                           const Date& valuationDate) const {
    return bondVaRCalculatorOptimizedCurve(*this, bond, valuationDate, false);
}

std::map<Period, double> BondVaRCalculator::calculateBondESCurveOptimized(const RateInstrument& bond,
                                                                          const Date& valuationDate) const {
    return bondVaRCalculatorOptimizedCurve(*this, bond, valuationDate, true);
}

} // namespace metrics
} // namespace kez
