#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/RunMode.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kez {
namespace metrics {

namespace {

// Plans with equal reference dates and equal base rates are one plan (a rate that is not a number
// equals none, so a plan holding one is never shared); the map finds them among many.
using PortfolioBondScenariosPlanKey = std::pair<std::int32_t, std::vector<double>>;

// Each worker of the set-up takes at least this many bonds (or plans); a smaller book is set up on
// the calling thread, where a worker's start would cost more than the bonds it takes.
constexpr std::size_t kPortfolioBondSetUpPerWorker = 64;

// Scenarios a worker prices together in one pass over the book.
constexpr std::int32_t kPortfolioBondScenarioGroup = 8;

// Items of one stage a worker takes at a time.
constexpr std::size_t kPortfolioBondSetUpChunk = 16;

// A plan with at most this many bonds has them priced on its unshocked curve as soon as it is
// built, and the curve released at once: a thread then builds every such curve in the memory its
// last one gave back, instead of its heap growing by one curve per plan (and faulting in its pages
// again on every call) until the curves are released together. A plan shared by more bonds keeps
// its curve for them to be priced by all workers.
constexpr std::size_t kPortfolioBondPricedWithCurve = 4;

// Stages of work run one after the other by a team of threads started here and joined before it
// returns. Threads take a stage's items a chunk at a time as they come, a stage's `after` runs on
// the thread that finishes its last item, and the next stage opens then. A thread that the machine
// starts late joins whatever stage is open instead of holding up a split fixed in advance, and one
// team serves every stage, so a call meets a thread's start once. The failure raised (on the
// calling thread, once every thread has stopped) is the first in item order of the first stage
// that fails: items past a failure already met are not run, the ones before it all are, and no
// later stage starts.
class PortfolioBondTeam {
public:
    struct Stage {
        std::size_t items = 0;
        std::size_t chunk = 1;
        std::function<void(std::size_t thread, std::size_t item)> work;
        std::function<void()> after;
    };

    static void run(int threads, std::vector<Stage>& stages) {
        PortfolioBondTeam team(stages);
        team.open(0);
        std::vector<std::thread> workers;
        try {
            for (int t = 1; t < threads; ++t)
                workers.emplace_back([&team, t] { team.loop(static_cast<std::size_t>(t)); });
        } catch (...) {
            // A thread that could not start: the started ones are joined before the error leaves.
            team.abort_.store(true);
            for (std::thread& w : workers) w.join();
            throw;
        }
        team.loop(0);
        for (std::thread& w : workers) w.join();
        for (State& st : team.state_)
            if (st.error) std::rethrow_exception(st.error);
    }

private:
    struct State {
        std::size_t chunks = 0;
        std::atomic<std::size_t> next{0}, done{0}, failed{std::numeric_limits<std::size_t>::max()};
        std::atomic<bool> opened{false};
        std::mutex mutex;
        std::exception_ptr error;
    };

    // A stage's item count may be set by the `after` of the stage before it.
    explicit PortfolioBondTeam(std::vector<Stage>& stages) : stages_(stages), state_(stages.size()) {}

    void fail(State& st, std::size_t item, std::exception_ptr e) {
        const std::lock_guard<std::mutex> lock(st.mutex);
        if (item < st.failed.load(std::memory_order_relaxed)) {
            st.failed.store(item, std::memory_order_relaxed);
            st.error = std::move(e);
        }
    }

    void open(std::size_t s) {
        if (s >= stages_.size()) return;
        state_[s].chunks = (stages_[s].items + stages_[s].chunk - 1) / stages_[s].chunk;
        state_[s].opened.store(true, std::memory_order_release);
        if (state_[s].chunks == 0) finish(s);
    }

    // On the thread that completes stage s: its `after`, then the next stage.
    void finish(std::size_t s) {
        State& st = state_[s];
        if (!st.error && stages_[s].after) {
            try {
                stages_[s].after();
            } catch (...) {
                fail(st, 0, std::current_exception());
            }
        }
        if (st.error) {
            abort_.store(true, std::memory_order_release);
            return;
        }
        open(s + 1);
    }

    void loop(std::size_t thread) {
        for (std::size_t s = 0; s < stages_.size(); ++s) {
            State& st = state_[s];
            const Stage& stage = stages_[s];
            while (!st.opened.load(std::memory_order_acquire)) {
                if (abort_.load(std::memory_order_acquire)) return;
                std::this_thread::yield();
            }
            for (;;) {
                const std::size_t c = st.next.fetch_add(1, std::memory_order_relaxed);
                if (c >= st.chunks) break;
                const std::size_t last = std::min(stage.items, (c + 1) * stage.chunk);
                for (std::size_t i = c * stage.chunk; i < last; ++i) {
                    if (i > st.failed.load(std::memory_order_relaxed)) break;
                    try {
                        stage.work(thread, i);
                    } catch (...) {
                        fail(st, i, std::current_exception());
                    }
                }
                if (st.done.fetch_add(1, std::memory_order_acq_rel) + 1 == st.chunks) finish(s);
            }
        }
    }

    std::vector<Stage>& stages_;
    std::vector<State> state_;
    std::atomic<bool> abort_{false};
};

// `from` on the calendar `into` holds: the default calendar of the thread that made `into`, which
// holds the same holidays as a plan's. Every scenario curve copies and releases its plan's
// calendar, and threads building curves on one calendar would all count its holders on the same word.
void portfolioBondLocalPlan(const PcaRateScenarios::ScenarioPlan& from, PcaRateScenarios::ScenarioPlan& into) {
    into.reference = from.reference;
    into.pillars = from.pillars;
    into.base = from.base;
    into.dayCounter = from.dayCounter;
}

// The threads of the set-up of n bonds: several only when the run mode allows and the book is large.
int portfolioBondSetUpThreads(std::size_t n) {
    const std::size_t most = n / kPortfolioBondSetUpPerWorker;
    if (most < 2 || !isMultiThreadedRunMode()) return 1;
    const int groups = static_cast<int>(std::min<std::size_t>(most, 1u << 20));
    return std::max(1, std::min(resolveThreadCount(groups), groups));
}

// The first failure of a group of scenarios in the order one scenario after the other meets them:
// by scenario, then the plan curves built before any bond (stage 0, by plan), then the bonds
// (stage 1, by bond).
struct PortfolioBondScenariosFailure {
    std::size_t scenario = 0;
    int stage = 0;
    std::size_t index = 0;
    std::exception_ptr error;

    // Whether a failure already met comes before (scenario j, stage, index): its work is then moot.
    bool before(std::size_t j, int s, std::size_t i) const {
        if (!error) return false;
        if (scenario != j) return scenario < j;
        if (stage != s) return stage < s;
        return index < i;
    }
    void set(std::size_t j, int s, std::size_t i, std::exception_ptr e) {
        if (error && before(j, s, i)) return;
        scenario = j;
        stage = s;
        index = i;
        error = std::move(e);
    }
};

} // namespace

double bondPositionScale(const BondAdapter& bond) { return bond.positionSign(); }

PortfolioBondScenarios::PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds)
    : generator_(generator.scenarios()), bonds_(bonds) {
    const std::size_t n = bonds.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!bonds[i]) throw std::runtime_error("Null bond at index " + std::to_string(i));
    // Each bond's plan, price and pricer are its own work, and so is each plan's unshocked curve:
    // a large book shares them among workers; the plans are merged and the base value summed in
    // bond order, so the figures and the first failure in bond order are those of one pass.
    std::vector<PcaRateScenarios::ScenarioPlan> own(n);
    const std::vector<double> zero(generator_.pca().pc_volatilities.size(), 0.0);
    std::vector<boost::shared_ptr<YieldCurve>> unshocked;
    std::vector<double> prices(n);
    // Each thread builds the unshocked curves on a calendar of its own and releases the curves it
    // built, so that no two threads count the holders of one calendar.
    const int threads = portfolioBondSetUpThreads(n);
    std::vector<std::unique_ptr<PcaRateScenarios::ScenarioPlan>> locals(static_cast<std::size_t>(threads));
    std::vector<std::size_t> builtBy;
    std::vector<char> pricedEarly;
    std::vector<std::exception_ptr> earlyErrors;
    auto priceOnUnshocked = [&](std::size_t i) {
        const std::size_t p = planOf_[i];
        const double price = bonds[i]->calculatePriceWithCurve(unshocked[p].get());
        if (!std::isfinite(price))
            throw std::runtime_error("Bond " + std::to_string(i) + " has no value on its unshocked scenario curve");
        prices[i] = price;
        pricers_[i] = ScenarioFlowPricer(*bonds[i], *unshocked[p], pillars_[p], price);
    };
    std::vector<PortfolioBondTeam::Stage> stages(4);
    stages[0].items = n;
    stages[0].chunk = kPortfolioBondSetUpChunk;
    stages[0].work = [&](std::size_t, std::size_t i) {
        const boost::shared_ptr<YieldCurve> curve = bonds[i]->getValuationCurve();
        if (!curve) throw std::runtime_error("Valuation curve not set for bond " + std::to_string(i));
        own[i] = generator_.scenarioPlan(curve);
    };
    stages[0].after = [&] {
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
        unshocked.resize(plans_.size());
        pillars_.resize(plans_.size());
        pricers_.resize(n);
        builtBy.resize(plans_.size());
        stages[1].items = plans_.size();
        planFirst_.assign(plans_.size() + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++planFirst_[planOf_[i] + 1];
        for (std::size_t p = 0; p < plans_.size(); ++p) planFirst_[p + 1] += planFirst_[p];
        planBonds_.resize(n);
        std::vector<std::size_t> next(planFirst_.begin(), planFirst_.end() - 1);
        for (std::size_t i = 0; i < n; ++i) planBonds_[next[planOf_[i]]++] = i;
        pricedEarly.assign(n, 0);
        earlyErrors.resize(n);
    };
    stages[1].chunk = kPortfolioBondSetUpChunk;
    stages[1].work = [&](std::size_t thread, std::size_t p) {
        std::unique_ptr<PcaRateScenarios::ScenarioPlan>& local = locals[thread];
        if (!local) local.reset(new PcaRateScenarios::ScenarioPlan());
        portfolioBondLocalPlan(plans_[p], *local);
        std::vector<double> rates;
        unshocked[p] = generator_.scenarioCurve(*local, zero, 0.0, rates);
        builtBy[p] = thread;
        pillars_[p].reset(*unshocked[p], rates);
        if (planFirst_[p + 1] - planFirst_[p] > kPortfolioBondPricedWithCurve) return;
        // A bond's failure here is raised in bond order by the next stage, after every curve's.
        for (std::size_t b = planFirst_[p]; b < planFirst_[p + 1]; ++b) {
            const std::size_t i = planBonds_[b];
            pricedEarly[i] = 1;
            try {
                priceOnUnshocked(i);
            } catch (...) {
                earlyErrors[i] = std::current_exception();
            }
        }
        unshocked[p].reset();
    };
    stages[2].items = n;
    stages[2].chunk = kPortfolioBondSetUpChunk;
    stages[2].work = [&](std::size_t, std::size_t i) {
        if (!pricedEarly[i])
            priceOnUnshocked(i);
        else if (earlyErrors[i])
            std::rethrow_exception(earlyErrors[i]);
    };
    // The unshocked curves go on the workers too: released one by one on
    // the calling thread, they would all return their memory to the workers' heaps in turn.
    stages[3].items = locals.size();
    stages[3].work = [&](std::size_t, std::size_t t) {
        for (std::size_t p = 0; p < unshocked.size(); ++p)
            if (builtBy[p] == t) unshocked[p].reset();
        locals[t].reset();
    };
    PortfolioBondTeam::run(threads, stages);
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
    std::vector<double> out(static_cast<std::size_t>(n));
    if (n == 0) return out;

    // A group of scenarios is priced in one pass over the book, plan by plan, so that each bond's
    // flows are read once for the whole group rather than once per scenario: a book's flows outgrow
    // a core's cache, and workers that stream them per scenario wait on memory together. Every
    // price is the one of its own scenario, each scenario's values are combined in bond order, and
    // the failure raised is the first in (scenario, plan curve, bond) order: the figures and the
    // failure are those of one scenario after the other.
    struct Scratch {
        bool ready = false;
        std::vector<std::vector<double>> draws, shocks, rates, values;
        std::vector<ScenarioPillars> pillars;
        std::vector<char> loaded;
        std::vector<boost::shared_ptr<YieldCurve>> curves;
        // The plan a scenario curve is built from, on the worker's own calendar.
        PcaRateScenarios::ScenarioPlan local;
        std::size_t localPlan = 0;
    };
    const std::size_t groups =
        (static_cast<std::size_t>(n) + kPortfolioBondScenarioGroup - 1) / kPortfolioBondScenarioGroup;
    const int threads =
        isMultiThreadedRunMode() ? std::max(1, std::min<int>(resolveThreadCount(n), static_cast<int>(groups))) : 1;
    std::vector<Scratch> scratch(static_cast<std::size_t>(threads));
    const std::size_t bondCount = bonds_.size(), g = kPortfolioBondScenarioGroup;

    std::vector<PortfolioBondTeam::Stage> stages(1);
    stages[0].items = groups;
    stages[0].work = [&](std::size_t thread, std::size_t group) {
        Scratch& w = scratch[thread];
        if (!w.ready) {
            w.draws.resize(g);
            w.shocks.resize(g);
            w.rates.resize(g);
            w.values.assign(g, std::vector<double>(bondCount));
            w.pillars.resize(g);
            w.loaded.resize(g);
            w.curves.resize(g);
            w.local.calendar = Calendar();
            w.localPlan = plans_.size();
            w.ready = true;
        }
        auto curveOf = [&](std::size_t p, std::size_t j) {
            if (w.localPlan != p) {
                portfolioBondLocalPlan(plans_[p], w.local);
                w.localPlan = p;
            }
            w.curves[j] = generator_.scenarioCurveOn(w.local, w.rates[j]);
        };
        const std::int32_t k0 = static_cast<std::int32_t>(group * g);
        const std::size_t m = std::min<std::size_t>(g, static_cast<std::size_t>(n - k0));
        PortfolioBondScenariosFailure failure;
        for (std::size_t j = 0; j < m; ++j) {
            generator_.scenarioDraws(k0 + static_cast<std::int32_t>(j), w.draws[j]);
            generator_.scenarioShocks(w.draws[j], root, w.shocks[j]);
        }
        for (std::size_t p = 0; p < plans_.size(); ++p) {
            for (std::size_t j = 0; j < m; ++j) {
                PcaRateScenarios::ratesOnShocks(plans_[p], w.shocks[j], w.rates[j]);
                w.loaded[j] = w.pillars[j].load(pillars_[p], w.rates[j]) ? 1 : 0;
                // The curve is built as soon as a bond needs it, or its rates are refused by it.
                w.curves[j].reset();
                if ((planNeedsCurve_[p] || !w.loaded[j]) && !failure.before(j, 0, p)) {
                    try {
                        curveOf(p, j);
                    } catch (...) {
                        failure.set(j, 0, p, std::current_exception());
                    }
                }
            }
            for (std::size_t b = planFirst_[p]; b < planFirst_[p + 1]; ++b) {
                const std::size_t i = planBonds_[b];
                const ScenarioFlowPricer& pricer = pricers_[i];
                for (std::size_t j = 0; j < m; ++j) {
                    if (failure.before(j, 1, i)) continue;
                    try {
                        double price =
                            w.loaded[j] ? pricer.price(w.pillars[j]) : std::numeric_limits<double>::quiet_NaN();
                        if (std::isnan(price)) {
                            if (!w.curves[j]) curveOf(p, j);
                            price = bonds_[i]->calculatePriceWithCurve(w.curves[j].get());
                        }
                        if (!std::isfinite(price))
                            throw std::runtime_error("Scenario " + std::to_string(k0 + static_cast<std::int32_t>(j)) +
                                                     ": bond " + std::to_string(i) +
                                                     " has no value on its scenario curve");
                        w.values[j][i] = scales_[i] * price;
                    } catch (...) {
                        failure.set(j, 1, i, std::current_exception());
                    }
                }
            }
        }
        for (auto& curve : w.curves) curve.reset();
        if (failure.error) std::rethrow_exception(failure.error);
        for (std::size_t j = 0; j < m; ++j) out[static_cast<std::size_t>(k0) + j] = combineValues(w.values[j], combine);
    };
    PortfolioBondTeam::run(threads, stages);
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
