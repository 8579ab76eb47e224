/*
 * Simulates shocked yield curves for one vanilla swap and reduces the resulting swap values to
 * loss, exposure and CVA figures. Every figure starts in simulate, which prices the swap once on
 * the unshocked scenario curve and then fills a table of values by horizon and scenario. The
 * statistics in swapexposure reduce a row of that table: VaR and ES read losses against the
 * unshocked value, PFE and EE read the positive part of the values themselves. runScenarios splits
 * the scenario indexes among threads, and since draws depend on the index alone, the split does
 * not change the numbers. The two CVA methods take the expected exposure at several dates from a
 * single simulation and weight it by default probability, loss given default and discount factor.
 */
#include "kez/metrics/rates/SwapPFECalculator.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/risk/RunMode.hpp"
#include "kez/swaps/VanillaSwapScenarioValuer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kez {
namespace metrics {

namespace swapexposure {

double resolveConfidence(double confidence, double configured) { return checkedConfidence(confidence, configured); }

// Negative values count as zero but stay in the divisor: {3, -1, 4} gives 7 / 3, not 7 / 2. An
// empty list gives 0.
double expectedExposure(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    double sum = 0.0;
    for (double v : values) sum += std::max(v, 0.0);
    return sum / static_cast<double>(values.size());
}

// A scenario that gains against the base is a loss of zero, not a negative one: base 10 with
// values {12, 7, 9} gives {0, 1, 3}.
std::vector<double> sortedLosses(double base, const std::vector<double>& values) {
    std::vector<double> losses;
    losses.reserve(values.size());
    for (double v : values) losses.push_back(std::max(base - v, 0.0));
    std::sort(losses.begin(), losses.end());
    return losses;
}

// The same losses as sortedLosses, but in ascending order only from the rank that c selects.
// Entries before that rank are no larger than it and stand in no particular order. That is enough
// for valueAtRisk and expectedShortfall, which read nothing below the rank, provided they are
// called with the same c.
std::vector<double> tailSortedLosses(double base, const std::vector<double>& values, double c) {
    std::vector<double> losses;
    losses.reserve(values.size());
    for (double v : values) losses.push_back(std::max(base - v, 0.0));
    if (losses.empty()) return losses;
    // c lies in (0, 1], so the index is at most n - 1.
    const std::size_t j = static_cast<std::size_t>(std::floor(static_cast<double>(losses.size() - 1) * c));
    // The rank must come from the same expression as in valueAtRisk and expectedShortfall, or they
    // would read unsorted entries. With 10000 losses and c = 0.99 it is floor(9999 * 0.99) = 9899,
    // so only the last 101 entries are sorted.
    const auto from = losses.begin() + static_cast<std::ptrdiff_t>(j);
    std::nth_element(losses.begin(), from, losses.end());
    std::sort(from, losses.end());
    return losses;
}

// The quantile at position (n - 1) c of the ascending losses, interpolated linearly between its
// two neighbours. L must be in order at least from that position on. For n = 5 and c = 0.95 the
// position is 3.8, giving 0.8 * L[4] + 0.2 * L[3].
double valueAtRisk(const std::vector<double>& L, double c) {
    const std::size_t n = L.size();
    if (n == 0) return 0.0;
    const std::size_t m = n - 1;
    const double p = static_cast<double>(m) * c;
    const std::size_t j = static_cast<std::size_t>(std::floor(p));
    // With c = 1 or a single loss there is no upper neighbour to interpolate with, so the largest
    // loss is returned below.
    if (j < m) {
        const double w = p - static_cast<double>(j);
        return std::max(0.0, w * L[j + 1] + (1.0 - w) * L[j]);
    }
    return L[n - 1];
}

// The mean of the positive losses from the VaR's lower neighbour upward; zero losses in the tail
// are left out of both the sum and the count. For n = 5, c = 0.95, L[3] = 0 and L[4] = 5 the VaR
// is 4 and the shortfall is 5.
double expectedShortfall(const std::vector<double>& L, double c) {
    const double var = valueAtRisk(L, c);
    // Written as a negation so that a NaN VaR also ends here and yields 0.
    if (!(var > 0.0)) return 0.0;
    const std::size_t n = L.size();
    const std::size_t j = static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * c));
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = j; i < n; ++i)
        if (L[i] > 0.0) sum += L[i], ++count;
    if (count == 0) return var;
    return std::max(0.0, sum / static_cast<double>(count));
}

// The nearest-rank quantile of the exposures: unlike valueAtRisk it returns one of the simulated
// values, without interpolation. For n = 10000 and c = 0.95 the rank is 9500, which is index 9499.
double potentialFutureExposure(const std::vector<double>& values, double c) {
    const std::size_t n = values.size();
    if (n == 0) return 0.0;
    std::vector<double> e;
    e.reserve(n);
    for (double v : values) e.push_back(std::max(v, 0.0));
    // The rank is rounded before the ceiling so that n c = 9500 does not become 9501 through the
    // binary representation of c.
    const double rank = std::ceil(static_cast<double>(n) * c - 1e-9);
    const std::size_t k = rank < 1.0 ? 0 : static_cast<std::size_t>(rank);
    // Only the one order statistic is read: it is placed, not the whole list sorted.
    const std::size_t at = k >= 1 && k <= n ? k - 1 : n - 1;
    std::nth_element(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(at), e.end());
    return e[at];
}

// Calls a pricer for each index from 0 to n - 1 and returns the results in index order, whatever
// the number of threads. makePricer is called once per worker, so a pricer may keep scratch state
// of its own; anything that pricers share must stand concurrent use.
std::vector<double> runScenarios(int n, const std::function<ScenarioPricer()>& makePricer) {
    if (n < 0) throw std::invalid_argument("num_simulations must not be negative, got " + std::to_string(n));
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    if (n == 0) return out;
    if (!isMultiThreadedRunMode()) {
        ScenarioPricer price = makePricer();
        for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = price(i);
        return out;
    }
    // Between 1 and n workers, so that each of them has at least one scenario.
    const int w = std::max(1, std::min(resolveThreadCount(n), n));
    const int per = n / w, rem = n % w;
    // Pricers are made in the calling thread: whatever they copy is read there, not by the workers.
    std::vector<ScenarioPricer> pricers;
    pricers.reserve(static_cast<std::size_t>(w));
    for (int k = 0; k < w; ++k) pricers.push_back(makePricer());
    // One slot per worker, so that errors are recorded without a lock.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(w));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(w));
    // Must run on every way out once a thread has started: destroying a joinable std::thread ends
    // the process, and the workers hold references to this function's locals.
    auto joinAll = [&]() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    };
    try {
        for (int k = 0; k < w; ++k) {
            // The first rem workers take one scenario more, and the ranges adjoin without overlap.
            // For n = 10 and w = 4 they start at 0, 3, 6 and 8 with counts 3, 3, 2 and 2.
            const int first = k * per + std::min(k, rem);
            const int count = per + (k < rem ? 1 : 0);
            threads.emplace_back([&, k, first, count]() {
                // An exception that left a thread's function would end the process, so it is kept
                // for the calling thread.
                try {
                    // The flag only cuts the remaining work short, hence the relaxed load; the
                    // results become visible to the caller through the joins.
                    for (int i = first; i < first + count && !stop.load(std::memory_order_relaxed); ++i)
                        out[static_cast<std::size_t>(i)] = pricers[static_cast<std::size_t>(k)](i);
                } catch (...) {
                    errors[static_cast<std::size_t>(k)] = std::current_exception();
                    stop.store(true);
                }
            });
        }
    } catch (...) {
        // Reached when a thread cannot be started: those already running are told to stop and
        // joined before the error goes on.
        stop.store(true);
        joinAll();
        throw;
    }
    joinAll();
    // If several workers failed, the error of the lowest-numbered one is reported, which need not
    // be the first in time.
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    return out;
}

} // namespace swapexposure

namespace {

const char* const kSwapPFECalculatorNoCurve = "Valuation curve not set for vanilla swap";
const char* const kSwapPFECalculatorNoCvaCurve =
    "Valuation curve not set for vanilla swap (required for CVA discounting)";

// Zero is accepted: the value lists are then empty and the figures drawn from them are 0.
int swapPFECalculatorCheckedCount(int n) {
    if (n < 0) throw std::invalid_argument("SwapPFECalculator: num_simulations must not be negative, got " +
                                           std::to_string(n));
    return n;
}

Date swapPFECalculatorAdvance(const Date& d, const Period& p) { return d.Advance(p.length(), p.units()); }

} // namespace

SwapPFECalculator::SwapPFECalculator() : SwapPFECalculator(PFEConfig()) {}

SwapPFECalculator::SwapPFECalculator(const PFEConfig& config) : config_(config), generator_(config, config.rate_model) {
    checkedConfidence(config_.confidence_level, config_.confidence_level, "confidence_level");
    swapPFECalculatorCheckedCount(config_.num_simulations);
}

// Returns the value on the unshocked scenario curve and, in values[j][i], the value at
// horizonDates[j] under scenario i. Rows follow the order of horizonDates, which is neither sorted
// nor freed of duplicates here.
SwapPFECalculator::Simulation SwapPFECalculator::simulate(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                          const std::vector<Date>& horizonDates) const {
    const boost::shared_ptr<YieldCurve> curve = swap.getValuationCurve();
    if (!curve) throw std::runtime_error(kSwapPFECalculatorNoCurve);
    const int n = swapPFECalculatorCheckedCount(config_.num_simulations);
    Simulation sim;
    {
        // Checks model, PCA sizes and horizons once, before any worker starts.
        const auto pricer = swap.scenarioPricer();
        // The base is priced on a curve from the same generator as the scenarios, so that a loss
        // shows the effect of the shocks and not of a different curve construction.
        const auto flat = generator_.generateUnshockedScenario(curve);
        sim.base = pricer(flat);
        // A NaN base would make the losses NaN, and NaNs break the ordering that the sorting of
        // losses relies on.
        if (std::isnan(sim.base))
            throw std::runtime_error("Swap value on the unshocked scenario curve is NaN (check the valuation curve)");
        // The curves are thrown away; the calls serve to let an unusable horizon fail here, in the
        // calling thread.
        for (const Date& h : horizonDates) generator_.generateYieldCurveScenario(curve, valuationDate, h, 0);
    }
    const std::size_t hn = horizonDates.size();
    // The table has its full size before the workers start and is not resized while they run, so
    // each can write its own elements without a lock.
    sim.values.assign(hn, std::vector<double>(static_cast<std::size_t>(n), 0.0));
    if (hn == 0) return sim;
    // One flat list of (scenario, horizon) values keeps the worker split by scenario index.
    std::vector<std::vector<double>>& values = sim.values;
    // This factory runs in the calling thread, once per worker; only the closure it returns runs
    // in the workers.
    swapexposure::runScenarios(n, [&]() -> swapexposure::ScenarioPricer {
        auto pricer = swap.scenarioPricer();
        // Each worker reads its own copy of the base curve: the curve's look-up cache is not shared.
        const boost::shared_ptr<YieldCurve> local = curve->Clone();
        // The draw-free part of every scenario (the base rates at the pillar dates) once per worker,
        // and each scenario's draws once for all horizons: the same curves as scenario by scenario.
        std::vector<double> roots(hn);
        // The only way the horizon enters a scenario: the same draws are scaled by a different
        // root for each date.
        for (std::size_t j = 0; j < hn; ++j) roots[j] = PcaRateScenarios::horizonRoot(valuationDate, horizonDates[j]);
        // The checks before the workers made the same plan once, so making it here cannot fail anew.
        // The worker's scenario curves read each date's base factor, its inverse and its place
        // among the key tenors from the plan, found on the first scenario: they are the same in all.
        PcaRateScenarios::ScenarioPlan own = generator_.scenarioPlan(local);
        // Has to be set while the plan is still modifiable, since the closure sees it as const.
        own.keptBaseFactors = boost::make_shared<ScenarioBaseFactors>(own.curve, own.knots);
        auto plan = std::make_shared<const PcaRateScenarios::ScenarioPlan>(std::move(own));
        // The swap on the plan's scenario curves without making them: the same numbers from each
        // date's base factor found once. A scenario it cannot value (a factor that is not
        // positive) is valued on its curve, which gives the value or the error.
        std::shared_ptr<VanillaSwapScenarioValuer> valuer = swap.scenarioValuer(plan->curve, plan->knots);
        // The draws and shocks are buffers reused from scenario to scenario, hence the mutable
        // closure, which must not be run by two threads at once. The table is captured by
        // reference; this is sound because runScenarios joins its workers before it returns.
        return [this, pricer, plan, valuer, roots, &values, hn, draws = std::vector<double>(),
                shocks = std::vector<double>()](int i) mutable {
            // Drawn by scenario index, so scenario i is the same whichever worker runs it and
            // whatever the horizons are.
            generator_.scenarioDraws(i, draws);
            for (std::size_t j = 0; j < hn; ++j) {
                double v;
                try {
                    generator_.scenarioShocks(draws, roots[j], shocks);
                    if (!valuer || !valuer->value(shocks, v))
                        v = pricer(PcaRateScenarios::scenarioCurveOn(*plan, shocks));
                } catch (const std::exception& e) {
                    throw std::runtime_error("Swap scenario " + std::to_string(i) + ": " + e.what());
                }
                // Stopped here with the scenario's number, before a NaN can reach the sorting and
                // averaging, where its origin would be lost.
                if (std::isnan(v))
                    throw std::runtime_error("Swap scenario " + std::to_string(i) +
                                             ": value is NaN (check the valuation curve's rates)");
                values[j][static_cast<std::size_t>(i)] = v;
            }
            // The results are already in the table; the list that runScenarios builds from these
            // zeros is dropped.
            return 0.0;
        };
    });
    return sim;
}

// The one-horizon case of simulate. The table has exactly one row, so front() is valid even with
// zero scenarios. base may be null when the caller has no use for the unshocked value.
std::vector<double> SwapPFECalculator::scenarioValues(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                      const Period& horizon, double* base) const {
    Simulation sim = simulate(swap, valuationDate, {swapPFECalculatorAdvance(valuationDate, horizon)});
    if (base) *base = sim.base;
    return std::move(sim.values.front());
}

// The common path of VaR and ES. The confidence is resolved first, so that a bad one fails before
// the costly simulation, and the same c goes to the partial sort and to the figure, as
// tailSortedLosses requires.
double SwapPFECalculator::lossFigure(const VanillaSwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                                     double confidence, LossFigure figure) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    double base = 0.0;
    const auto values = scenarioValues(swap, valuationDate, horizon, &base);
    return figure(swapexposure::tailSortedLosses(base, values, c), c);
}

double SwapPFECalculator::calculateSwapVaR(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                           const Period& horizon, double confidence) const {
    return lossFigure(swap, valuationDate, horizon, confidence, swapexposure::valueAtRisk);
}

double SwapPFECalculator::calculateSwapES(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                          const Period& horizon, double confidence) const {
    // Scenarios are seeded by index, so the VaR's run and the tail's run are one run.
    return lossFigure(swap, valuationDate, horizon, confidence, swapexposure::expectedShortfall);
}

// A quantile of the scenario values floored at zero, not of losses, so the unshocked value is not
// needed.
double SwapPFECalculator::calculateSwapPFE(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                           const Period& horizon, double confidence) const {
    return swapexposure::potentialFutureExposure(
        scenarioValues(swap, valuationDate, horizon, nullptr),
        swapexposure::resolveConfidence(confidence, config_.confidence_level));
}

double SwapPFECalculator::calculateSwapEE(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                          const Period& horizon) const {
    return swapexposure::expectedExposure(scenarioValues(swap, valuationDate, horizon, nullptr));
}

// All four figures from one simulation. They equal those of the separate methods, which repeat the
// same seeded scenarios at the cost of one run each.
SwapPFECalculator::HorizonExposure SwapPFECalculator::calculateSwapExposure(const VanillaSwapAdapter& swap,
                                                                            const Date& valuationDate,
                                                                            const Period& horizon,
                                                                            double confidence) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    double base = 0.0;
    const std::vector<double> values = scenarioValues(swap, valuationDate, horizon, &base);
    HorizonExposure out;
    out.ee = swapexposure::expectedExposure(values);
    out.pfe = swapexposure::potentialFutureExposure(values, c);
    // One partial sort serves both VaR and ES because they share c.
    const std::vector<double> losses = swapexposure::tailSortedLosses(base, values, c);
    out.var = swapexposure::valueAtRisk(losses, c);
    out.es = swapexposure::expectedShortfall(losses, c);
    return out;
}

// Computes a horizon's figures on first request and keeps the outcome, be it the figures or the
// exception. A horizon that failed throws the same exception again at each request instead of
// repeating the simulation. The look-up and insertion take no lock, so one object belongs to one
// thread at a time.
const SwapPFECalculator::HorizonExposure& SwapPFECalculator::HorizonExposures::at(const Period& horizon) {
    auto it = made_.find(horizon);
    if (it == made_.end()) {
        std::pair<HorizonExposure, std::exception_ptr> made;
        try {
            made.first = calculator_.calculateSwapExposure(swap_, date_, horizon);
        } catch (...) {
            made.second = std::current_exception();
        }
        it = made_.emplace(horizon, made).first;
    }
    if (it->second.second) std::rethrow_exception(it->second.second);
    return it->second.first;
}

// Applies one of the single-horizon methods to the configured horizons. The confidence is resolved
// once up front, so all horizons use the same level; each call of figure runs its own simulation.
std::map<Period, double> SwapPFECalculator::confidenceProfile(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                              double confidence, HorizonFigure figure) const {
    const double c = swapexposure::resolveConfidence(confidence, config_.confidence_level);
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return (this->*figure)(swap, valuationDate, p, c); });
}

std::map<Period, double> SwapPFECalculator::calculateSwapVaRCurve(const VanillaSwapAdapter& swap,
                                                                  const Date& valuationDate,
                                                                  double confidence) const {
    return confidenceProfile(swap, valuationDate, confidence, &SwapPFECalculator::calculateSwapVaR);
}

std::map<Period, double> SwapPFECalculator::calculateSwapESCurve(const VanillaSwapAdapter& swap,
                                                                 const Date& valuationDate, double confidence) const {
    return confidenceProfile(swap, valuationDate, confidence, &SwapPFECalculator::calculateSwapES);
}

std::map<Period, double> SwapPFECalculator::calculateSwapPFECurve(const VanillaSwapAdapter& swap,
                                                                  const Date& valuationDate,
                                                                  double confidence) const {
    return confidenceProfile(swap, valuationDate, confidence, &SwapPFECalculator::calculateSwapPFE);
}

// EE has no confidence level, so it goes to horizonProfile directly instead of through
// confidenceProfile.
std::map<Period, double> SwapPFECalculator::calculateSwapEECurve(const VanillaSwapAdapter& swap,
                                                                 const Date& valuationDate) const {
    return swapexposure::horizonProfile(config_.horizons,
                                        [&](const Period& p) { return calculateSwapEE(swap, valuationDate, p); });
}

// One simulation covers all dates, so the exposures share their draws and cost one run of the
// scenarios. The result has one entry per date, in the order given.
std::vector<double> SwapPFECalculator::eeAtDates(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                 const std::vector<Date>& dates) const {
    const Simulation sim = simulate(swap, valuationDate, dates);
    std::vector<double> out;
    out.reserve(sim.values.size());
    for (const auto& v : sim.values) out.push_back(swapexposure::expectedExposure(v));
    return out;
}

double SwapPFECalculator::calculateSwapCVA(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                           const boost::shared_ptr<CreditCurve>& creditCurve,
                                           double recoveryRate) const {
    if (!creditCurve) return 0.0;
    const auto disc = swap.getValuationCurve();
    if (!disc) throw std::runtime_error(kSwapPFECalculatorNoCvaCurve);
    if (std::isnan(recoveryRate)) throw std::invalid_argument("calculateSwapCVA: recovery rate is NaN");
    const double lgd = 1.0 - recoveryRate;

    // Turns periods into dates counted from the valuation date; an empty list of periods means the
    // swap's own grid. The ascending order matters because default probabilities are taken between
    // neighbouring dates.
    auto gridOf = [&](const std::vector<Period>& periods) {
        std::vector<Date> grid;
        if (periods.empty()) {
            grid = swap.getCVATimeGrid(valuationDate);
        } else {
            for (const Period& p : periods) grid.push_back(swapPFECalculatorAdvance(valuationDate, p));
        }
        std::sort(grid.begin(), grid.end(),
                  [](const Date& a, const Date& b) { return a.SerialNumber() < b.SerialNumber(); });
        return grid;
    };
    std::vector<Date> grid = gridOf(config_.time_grid);
    // Matters only when no time grid is configured and the swap's own grid is empty as well.
    if (grid.empty()) grid = gridOf(config_.horizons);

    // The valuation date itself and earlier dates are dropped, as no default period ends there.
    // With nothing left, for instance when the grid lies wholly in the past, the CVA is 0 and no
    // simulation is run.
    std::vector<Date> after;
    for (const Date& t : grid)
        if (t.SerialNumber() > valuationDate.SerialNumber()) after.push_back(t);
    if (after.empty()) return 0.0;
    // A failed exposure fails the CVA: a guessed zero would understate it.
    const std::vector<double> ee = eeAtDates(swap, valuationDate, after);
    // The first period runs from the valuation date to the first grid date, so the periods adjoin
    // and no default time up to the last grid date is skipped or counted twice.
    Date prev = valuationDate;
    double cva = 0.0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Date& t = after[i];
        // A date that occurs twice in the grid ends an empty period the second time and adds
        // nothing.
        const double pd = prev.SerialNumber() < t.SerialNumber() ? creditCurve->DefaultProbability(prev, t) : 0.0;
        const double df = disc->DiscountFactor(valuationDate, t);
        if (std::isnan(pd) || std::isnan(df))
            throw std::runtime_error("Swap CVA: NaN default probability or discount factor at " + t.ToString("-"));
        cva += pd * lgd * ee[i] * df;
        prev = t;
    }
    return cva;
}

// The same sum with the caller's probabilities in place of a credit curve. pds[i] is used as it
// stands for the period ending at dates[i], so it must be that period's own probability;
// cumulative ones would count early defaults again at each later date. Empty or unequal lists give
// 0 before the valuation curve is looked at.
double SwapPFECalculator::calculateSwapCVAWithPDLGD(const VanillaSwapAdapter& swap, const Date& valuationDate,
                                                    const std::vector<Date>& dates, const std::vector<double>& pds,
                                                    double lgd) const {
    if (dates.empty() || dates.size() != pds.size()) return 0.0;
    const auto disc = swap.getValuationCurve();
    if (!disc) throw std::runtime_error(kSwapPFECalculatorNoCvaCurve);
    std::vector<Date> after;
    std::vector<double> afterPd;
    // Dates and probabilities are filtered together so that they stay paired. No sorting is
    // needed, since each term depends on its own date alone.
    for (std::size_t i = 0; i < dates.size(); ++i)
        if (dates[i].SerialNumber() > valuationDate.SerialNumber()) {
            after.push_back(dates[i]);
            afterPd.push_back(pds[i]);
        }
    if (after.empty()) return 0.0;
    const std::vector<double> ee = eeAtDates(swap, valuationDate, after);
    double cva = 0.0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const double df = disc->DiscountFactor(valuationDate, after[i]);
        if (std::isnan(df)) throw std::runtime_error("Swap CVA: NaN discount factor at " + after[i].ToString("-"));
        cva += afterPd[i] * lgd * ee[i] * df;
    }
    return cva;
}

} // namespace metrics
} // namespace kez
