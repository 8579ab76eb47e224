// Long file: the worker pool, the team and the run state are file-local and shared by the set-up
// stage and both scenario waves; a split by stage would only move them into a header.

#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/RunMode.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <unistd.h>

namespace kez {
namespace metrics {

namespace {

// Plans on one base curve object with equal reference dates and knots are one plan; the map finds
// them among many.
using PortfolioBondScenariosPlanKey = std::pair<std::pair<std::int32_t, const void*>, std::vector<double>>;

// A plan's key hashed in the set-up's parallel stage, so that merging the plans on one thread
// compares in full only the plans whose hashes meet.
std::uint64_t portfolioBondPlanHash(const PcaRateScenarios::ScenarioPlan& plan) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<std::uint32_t>(plan.reference.SerialNumber());
    h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(plan.curve.get()))) * 0x100000001b3ull;
    for (double b : plan.knots) {
        const double v = b + 0.0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

bool portfolioBondSamePlan(const PcaRateScenarios::ScenarioPlan& a, const PcaRateScenarios::ScenarioPlan& b) {
    return a.reference.SerialNumber() == b.reference.SerialNumber() && a.curve == b.curve && a.knots == b.knots;
}

// Each worker of the set-up takes at least this many bonds (or plans); a smaller book is set up on
// the calling thread, where a worker's start would cost more than the bonds it takes.
constexpr std::size_t kPortfolioBondSetUpPerWorker = 64;

// Scenarios a worker prices together in one pass over the book.
constexpr std::int32_t kPortfolioBondScenarioGroup = 8;

// Bonds (whole plans of them) a scenario work item prices at least: few enough for a block's
// flows to stay in a core's cache while the workers price it for group after group.
constexpr std::size_t kPortfolioBondBlockBonds = 64;

// Position values kept at a time: the rows of as many scenarios as fit.
constexpr std::size_t kPortfolioBondWaveValues = std::size_t(1) << 18;

// How long a thread of a team looks for the next stage to open before it sleeps.
constexpr int kPortfolioBondTeamSpinMicros = 50;

// Items of one stage a worker takes at a time.
constexpr std::size_t kPortfolioBondSetUpChunk = 4;

// A plan with at most this many bonds has them priced on its unshocked curve as soon as it is
// built, and the curve released at once: a thread then builds every such curve in the memory its
// last one gave back, instead of its heap growing by one curve per plan (and faulting in its pages
// again on every call) until the curves are released together. A plan shared by more bonds keeps
// its curve for them to be priced by all workers.
constexpr std::size_t kPortfolioBondPricedWithCurve = 4;

// Threads kept between calls for the teams below. A team's start and end on threads of its own
// cost more than a whole set-up of a large book: a new thread starts on the core of the thread
// that made it and is moved to an idle core only milliseconds later, and eight of them took
// 0.6-0.8 ms to come up and 0.4-0.5 ms to end and be joined, in a call of 11-13 ms. Woken from
// the pool they are all up within about 0.1 ms, on idle cores, and their heaps stay warm.
//
// run gives a task to count - 1 threads (taking idle ones, starting more as needed), runs task 0
// on the calling thread, and returns once every task it gave has returned; a thread that cannot be
// started is reported through `started` (false) before task 0 runs. Neither the task nor `started`
// may throw: the threads given a task read it and the call's latch. Several calls may run at once,
// each on threads of its own. The pool is never destroyed, so that no thread is joined while a
// static destructor of the process runs; its threads only wait between tasks. A child process
// made by fork holds none of them: it starts a pool of its own.
class PortfolioBondPool {
public:
    using Task = std::function<void(std::size_t)>;

    static PortfolioBondPool& get() {
        static std::atomic<PortfolioBondPool*> current{nullptr};
        const pid_t self = ::getpid();
        PortfolioBondPool* pool = current.load(std::memory_order_acquire);
        while (pool == nullptr || pool->owner_ != self) {
            auto* fresh = new PortfolioBondPool(self);
            fresh->parent_ = pool; // a forked child's pool keeps its parent's (whose threads it lacks) in reach
            if (current.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel)) return *fresh;
            delete fresh; // another thread made one first: take it
        }
        return *pool;
    }

    void run(std::size_t count, const Task& task, const std::function<void(bool started)>& started) {
        Latch latch;
        std::vector<Worker*> given;
        given.reserve(count > 0 ? count - 1 : 0);
        bool all = true;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            while (given.size() + 1 < count && !idle_.empty()) {
                given.push_back(idle_.back());
                idle_.pop_back();
            }
        }
        try {
            while (given.size() + 1 < count) {
                // Held by the pool before its thread starts: a worker whose thread cannot start
                // stays there unstarted and is never given a task.
                std::unique_ptr<Worker> w(new Worker());
                Worker* raw = w.get();
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    workers_.push_back(std::move(w));
                    idle_.reserve(workers_.size()); // so that a worker going back to it never allocates
                }
                raw->thread = std::thread([this, raw] { serve(*raw); });
                given.push_back(raw); // within the capacity reserved above
            }
        } catch (...) {
            all = false;
        }
        latch.left = given.size();
        for (std::size_t t = 0; t < given.size(); ++t) {
            Worker& w = *given[t];
            {
                const std::lock_guard<std::mutex> lock(w.mutex);
                w.task = &task;
                w.index = t + 1;
                w.latch = &latch;
            }
            w.wake.notify_one();
        }
        started(all);
        task(0);
        std::unique_lock<std::mutex> lock(latch.mutex);
        latch.done.wait(lock, [&] { return latch.left == 0; });
    }

private:
    struct Latch {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };
    struct Worker {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        const Task* task = nullptr; // guarded by mutex
        std::size_t index = 0;
        Latch* latch = nullptr;
    };

    explicit PortfolioBondPool(pid_t owner) : owner_(owner) {}

    // A task must not throw (a team's member catches what its work raises); the thread goes back
    // to the idle list before it counts down, after which the call may have returned.
    void serve(Worker& w) {
        for (;;) {
            const Task* task = nullptr;
            std::size_t index = 0;
            Latch* latch = nullptr;
            {
                std::unique_lock<std::mutex> lock(w.mutex);
                w.wake.wait(lock, [&] { return w.task != nullptr; });
                task = w.task;
                index = w.index;
                latch = w.latch;
                w.task = nullptr;
            }
            (*task)(index);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                idle_.push_back(&w);
            }
            {
                const std::lock_guard<std::mutex> lock(latch->mutex);
                if (--latch->left == 0) latch->done.notify_all();
            }
        }
    }

    const pid_t owner_;
    PortfolioBondPool* parent_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> workers_; // guarded by mutex_
    std::vector<Worker*> idle_;                    // guarded by mutex_
};

// Stages of work run one after the other by a team: the calling thread and threads of the pool
// above. Threads take a stage's items a chunk at a time as they come, a stage's `after` runs on
// the thread that finishes its last item, and the next stage opens then. A thread that the machine
// starts late joins whatever stage is open instead of holding up a split fixed in advance, and one
// team serves every stage, so a call wakes its threads once. The failure raised (on the
// calling thread, once every thread has stopped) is the first in item order of the first stage
// that fails: items past a failure already met are not run, the ones before it all are, and no
// later stage starts. A contained stage keeps its failure to itself (run hands it back) and the
// next stage opens all the same. A thread with nothing open looks again for some microseconds,
// yielding its core, then sleeps until a stage opens: spinning on, it would take the core of a
// thread that still has items on a loaded machine.
class PortfolioBondTeam {
public:
    struct Stage {
        std::size_t items = 0;
        std::size_t chunk = 1;
        std::function<void(std::size_t thread, std::size_t item)> work;
        std::function<void()> after;
        bool contained = false;
        // Item t is run by thread t alone (items at most the team's threads): for work on what
        // thread t made, such as returning its memory to its own heap.
        bool pinned = false;
    };

    // The failures of the contained stages, one per stage (null for the others) when asked for.
    static void run(int threads, std::vector<Stage>& stages, std::vector<std::exception_ptr>* contained = nullptr) {
        PortfolioBondTeam team(stages);
        team.threads_ = static_cast<std::size_t>(std::max(1, threads));
        team.open(0);
        team.lead();
        if (team.startError_) std::rethrow_exception(team.startError_);
        if (contained) contained->assign(stages.size(), nullptr);
        for (std::size_t s = 0; s < stages.size(); ++s) {
            if (!team.state_[s].error) continue;
            if (!stages[s].contained) std::rethrow_exception(team.state_[s].error);
            if (contained) (*contained)[s] = team.state_[s].error;
        }
    }

private:
    struct State {
        std::size_t chunks = 0;
        std::atomic<std::size_t> next{0}, done{0}, failed{std::numeric_limits<std::size_t>::max()};
        std::atomic<bool> opened{false};
        std::mutex mutex;
        std::exception_ptr error;
    };

    // A team of one is the calling thread alone. A thread that cannot be started stops the team
    // before the calling thread works (a member missing would hold a stage pinned to it open); the
    // error leaves once every started member has stopped.
    void lead() {
        if (threads_ == 1) {
            loop(0);
            return;
        }
        const PortfolioBondPool::Task member = [this](std::size_t t) {
            try {
                loop(t);
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(wake_);
                    if (!startError_) startError_ = std::current_exception();
                }
                stop();
            }
        };
        PortfolioBondPool::get().run(threads_, member, [this](bool started) {
            if (started) return;
            std::exception_ptr error;
            try {
                throw std::runtime_error("Could not start a worker thread");
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(wake_);
                if (!startError_) startError_ = error;
            }
            stop();
        });
    }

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
        for (; s < stages_.size(); ++s) {
            state_[s].chunks = (stages_[s].items + stages_[s].chunk - 1) / stages_[s].chunk;
            {
                const std::lock_guard<std::mutex> lock(wake_);
                state_[s].opened.store(true, std::memory_order_release);
            }
            opened_.notify_all();
            if (state_[s].chunks != 0 || !close(s)) return;
        }
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> lock(wake_);
            abort_.store(true, std::memory_order_release);
        }
        opened_.notify_all();
    }

    // On the thread that completes stage s: its `after`; whether the next stage may open.
    bool close(std::size_t s) {
        State& st = state_[s];
        if (!st.error && stages_[s].after) {
            try {
                stages_[s].after();
            } catch (...) {
                fail(st, 0, std::current_exception());
            }
        }
        if (st.error && !stages_[s].contained) {
            stop();
            return false;
        }
        return true;
    }

    void finish(std::size_t s) {
        if (close(s)) open(s + 1);
    }

    // A stage usually opens within microseconds of the last: a thread that finds the next one shut
    // looks again for a short while before it sleeps, since being woken takes some tens of
    // microseconds. Whether the stage opened.
    static bool awaitOpen(const State& st) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kPortfolioBondTeamSpinMicros);
        for (int k = 0;; ++k) {
            if (st.opened.load(std::memory_order_acquire)) return true;
            if ((k & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
    }

    void loop(std::size_t thread) {
        for (std::size_t s = 0; s < stages_.size(); ++s) {
            State& st = state_[s];
            const Stage& stage = stages_[s];
            if (!st.opened.load(std::memory_order_acquire) && !awaitOpen(st)) {
                std::unique_lock<std::mutex> lock(wake_);
                opened_.wait(lock, [&] {
                    return st.opened.load(std::memory_order_acquire) || abort_.load(std::memory_order_acquire);
                });
                if (!st.opened.load(std::memory_order_acquire)) return;
            }
            if (stage.pinned) {
                if (thread >= st.chunks) continue;
                try {
                    stage.work(thread, thread);
                } catch (...) {
                    fail(st, thread, std::current_exception());
                }
                if (st.done.fetch_add(1, std::memory_order_acq_rel) + 1 == st.chunks) finish(s);
                continue;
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
    std::mutex wake_;
    std::condition_variable opened_;
    std::size_t threads_ = 1;
    std::exception_ptr startError_; // guarded by wake_
};

// `from` on the calendar `into` holds: the default calendar of the thread that made `into`, which
// holds the same holidays as a plan's. Every scenario curve copies and releases its plan's
// calendar, and threads building curves on one calendar would all count its holders on the same word.
void portfolioBondLocalPlan(const PcaRateScenarios::ScenarioPlan& from, PcaRateScenarios::ScenarioPlan& into) {
    into.reference = from.reference;
    into.pillars = from.pillars;
    into.knots = from.knots;
    into.curve = from.curve;
    into.dayCounter = from.dayCounter;
}

// The threads of the set-up of n bonds: several only when the run mode allows and the book is large.
int portfolioBondSetUpThreads(std::size_t n) {
    const std::size_t most = n / kPortfolioBondSetUpPerWorker;
    if (most < 2 || !isMultiThreadedRunMode()) return 1;
    const int groups = static_cast<int>(std::min<std::size_t>(most, 1u << 20));
    return std::max(1, std::min(resolveThreadCount(groups), groups));
}

} // namespace

double bondPositionScale(const BondAdapter& bond) { return bond.positionSign(); }

namespace {

// combineValues over a row of values, in the order given.
double portfolioBondCombine(const double* values, std::size_t n, PortfolioBondScenarios::Combine combine) {
    double total = 0.0;
    if (combine == PortfolioBondScenarios::Combine::GrossExposure) {
        for (std::size_t i = 0; i < n; ++i) total += std::max(0.0, values[i]);
        return total;
    }
    for (std::size_t i = 0; i < n; ++i) total += values[i];
    return combine == PortfolioBondScenarios::Combine::NettedExposure ? std::max(0.0, total) : total;
}

} // namespace

// The scenario stages of one team. The book is cut into blocks of plans, and a work item prices
// one block for one group of scenarios, block after block: the workers then share one block's
// flows at a time, each in its own core's cache, where whole passes over a large book would
// stream it from memory on every group. A position's value is written to its scenario's row and
// the block that completes a group combines the group's rows in bond order, so the figures are
// those of one scenario after the other; the failure kept is the first in (scenario, plan curve,
// bond) order. The rows of a few scenarios at a time are kept (a wave, one stage): a book of any
// size needs a bounded buffer.
struct PortfolioBondScenarios::Run {
    // The first failure of a group of scenarios in the order one scenario after the other meets them:
    // by scenario, then the group's draws (stage -1), the plan curves built before any bond (stage
    // 0, by plan), then the bonds (stage 1, by bond).
    struct Failure {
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

    struct Scratch {
        bool ready = false;
        std::vector<std::vector<double>> draws, shocks;
        std::vector<ScenarioPillars> pillars;
        std::vector<char> loaded;
        std::vector<boost::shared_ptr<YieldCurve>> curves;
        // The plan a scenario curve is built from, on the worker's own calendar.
        PcaRateScenarios::ScenarioPlan local;
        std::size_t localPlan = 0;
    };
    struct Job {
        std::int32_t n = 0;
        double root = 0.0;
        Combine combine = Combine::Sum;
        std::vector<double>* out = nullptr;
        std::size_t firstStage = 0;
        std::unique_ptr<std::atomic<std::size_t>[]> pending; // per group: blocks still to price
        std::atomic<std::int64_t> failedFrom{std::numeric_limits<std::int64_t>::max()}; // its scenario
        std::mutex mutex;
        Failure failure;
    };

    const PortfolioBondScenarios& book;
    std::vector<Scratch> scratch; // per thread
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<std::size_t> blockFirst; // the plans of block b: blockFirst[b] .. blockFirst[b + 1]
    std::size_t wave = 0;                // scenarios per wave, a whole number of groups
    std::unique_ptr<double[]> rows;      // a wave's values, row by scenario
    // Called once block b has been priced for the last time (every group of the last wave of the
    // last job that has scenarios), on the thread that priced its last item: what only that
    // block's items read may go then, while the other blocks are still priced.
    std::function<void(std::size_t block)> blockDone;
    std::size_t lastJob = 0, lastWave = 0;
    std::unique_ptr<std::atomic<std::size_t>[]> blockLeft; // per block: items of the last wave to price

    static std::size_t groups(std::int32_t n) {
        return (static_cast<std::size_t>(n) + kPortfolioBondScenarioGroup - 1) / kPortfolioBondScenarioGroup;
    }
    // The workers for n scenarios: one unless the run mode allows several, at most one per group.
    static int threadsFor(std::int32_t n) {
        if (n <= 0 || !isMultiThreadedRunMode()) return 1;
        return std::max(1, std::min<int>(resolveThreadCount(n), static_cast<int>(groups(n))));
    }

    Run(const PortfolioBondScenarios& b, int threads) : book(b), scratch(static_cast<std::size_t>(threads)) {
        const std::size_t g = kPortfolioBondScenarioGroup;
        const std::size_t bondCount = std::max<std::size_t>(1, book.bonds_.size());
        wave = std::max<std::size_t>(1, kPortfolioBondWaveValues / bondCount / g) * g;
    }

    void add(std::int32_t n, double root, Combine combine, std::vector<double>* out) {
        jobs.emplace_back(new Job());
        Job& job = *jobs.back();
        job.n = n;
        job.root = root;
        job.combine = combine;
        job.out = out;
    }

    std::size_t waves(const Job& job) const { return (static_cast<std::size_t>(job.n) + wave - 1) / wave; }

    // One stage per wave of each job; their items are set by layOut, once the plans are known.
    void addStages(std::vector<PortfolioBondTeam::Stage>& stages) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            Job& job = *jobs[j];
            job.firstStage = stages.size();
            job.out->assign(static_cast<std::size_t>(job.n), 0.0);
            for (std::size_t v = 0; v < waves(job); ++v) {
                PortfolioBondTeam::Stage s;
                s.work = [this, j, v](std::size_t thread, std::size_t item) {
                    price(scratch[thread], *jobs[j], v, item);
                    if (!blockDone || j != lastJob || v != lastWave) return;
                    const std::size_t block = item / groupsInWave(*jobs[j], v);
                    if (blockLeft[block].fetch_sub(1, std::memory_order_acq_rel) == 1) blockDone(block);
                };
                s.contained = true;
                stages.push_back(std::move(s));
            }
        }
    }

    std::size_t groupsInWave(const Job& job, std::size_t v) const {
        const std::size_t first = v * wave;
        return groups(static_cast<std::int32_t>(std::min<std::size_t>(wave, static_cast<std::size_t>(job.n) - first)));
    }

    void layOut(std::vector<PortfolioBondTeam::Stage>& stages) {
        const std::size_t planCount = book.plans_.size();
        blockFirst.assign(1, 0);
        for (std::size_t p = 0; p < planCount; ++p)
            if (book.planFirst_[p + 1] - book.planFirst_[blockFirst.back()] >= kPortfolioBondBlockBonds ||
                p + 1 == planCount)
                blockFirst.push_back(p + 1);
        const std::size_t blocks = blockFirst.size() - 1;
        std::size_t most = 0;
        for (const auto& job : jobs) {
            const std::size_t count = groups(job->n);
            job->pending.reset(new std::atomic<std::size_t>[count]);
            for (std::size_t k = 0; k < count; ++k) job->pending[k].store(blocks, std::memory_order_relaxed);
            for (std::size_t v = 0; v < waves(*job); ++v)
                stages[job->firstStage + v].items = blocks * groupsInWave(*job, v);
            most = std::max(most, std::min<std::size_t>(wave, static_cast<std::size_t>(job->n)));
        }
        if (blocks && most) rows.reset(new double[most * book.bonds_.size()]);
        bool any = false;
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            if (waves(*jobs[j]) == 0) continue;
            any = true;
            lastJob = j;
            lastWave = waves(*jobs[j]) - 1;
        }
        if (!any || !blockDone) {
            blockDone = nullptr;
            return;
        }
        blockLeft.reset(new std::atomic<std::size_t>[blocks]);
        for (std::size_t b = 0; b < blocks; ++b)
            blockLeft[b].store(groupsInWave(*jobs[lastJob], lastWave), std::memory_order_relaxed);
    }

    std::exception_ptr error(std::size_t j) const { return jobs[j]->failure.error; }

    void price(Scratch& w, Job& job, std::size_t v, std::size_t item) {
        const std::size_t bondCount = book.bonds_.size(), g = kPortfolioBondScenarioGroup;
        const std::vector<std::unique_ptr<PcaRateScenarios::ScenarioPlan>>& plans = book.plans_;
        const std::size_t inWave = groupsInWave(job, v);
        const std::size_t block = item / inWave, group = v * (wave / g) + item % inWave;
        const std::int32_t k0 = static_cast<std::int32_t>(group * g);
        // Work on scenarios after a failure already met is moot.
        if (job.failedFrom.load(std::memory_order_relaxed) < k0) return;
        if (!w.ready) {
            w.draws.resize(g);
            w.shocks.resize(g);
            w.pillars.resize(g);
            w.loaded.resize(g);
            w.curves.resize(g);
            w.local.calendar = Calendar();
            w.localPlan = plans.size();
            w.ready = true;
        }
        auto curveOf = [&](std::size_t p, std::size_t j) {
            if (w.localPlan != p) {
                portfolioBondLocalPlan(*plans[p], w.local);
                w.localPlan = p;
            }
            w.curves[j] = book.generator_.scenarioCurveOn(w.local, w.shocks[j]);
        };
        const std::size_t m = std::min<std::size_t>(g, static_cast<std::size_t>(job.n - k0));
        double* const row = rows.get() + (static_cast<std::size_t>(k0) - v * wave) * bondCount;
        Failure failure;
        try {
            for (std::size_t j = 0; j < m; ++j) {
                book.generator_.scenarioDraws(k0 + static_cast<std::int32_t>(j), w.draws[j]);
                book.generator_.scenarioShocks(w.draws[j], job.root, w.shocks[j]);
            }
        } catch (...) {
            // Before anything else of the group, as when the group's draws come first.
            failure.set(0, -1, 0, std::current_exception());
        }
        for (std::size_t p = blockFirst[block]; p < blockFirst[block + 1]; ++p) {
            for (std::size_t j = 0; j < m; ++j) {
                w.loaded[j] = w.pillars[j].load(book.pillars_[p], w.shocks[j]) ? 1 : 0;
                // The curve is built as soon as a bond needs it.
                w.curves[j].reset();
                if ((book.planNeedsCurve_[p] || !w.loaded[j]) && !failure.before(j, 0, p)) {
                    try {
                        curveOf(p, j);
                    } catch (...) {
                        failure.set(j, 0, p, std::current_exception());
                    }
                }
            }
            for (std::size_t b = book.planFirst_[p]; b < book.planFirst_[p + 1]; ++b) {
                const std::size_t i = book.planBonds_[b];
                const ScenarioFlowPricer& pricer = book.pricers_[i];
                for (std::size_t j = 0; j < m; ++j) {
                    if (failure.before(j, 1, i)) continue;
                    try {
                        double price =
                            w.loaded[j] ? pricer.price(w.pillars[j]) : std::numeric_limits<double>::quiet_NaN();
                        if (std::isnan(price)) {
                            if (!w.curves[j]) curveOf(p, j);
                            price = book.bonds_[i]->calculatePriceWithCurve(w.curves[j].get());
                        }
                        if (!std::isfinite(price))
                            throw std::runtime_error("Scenario " + std::to_string(k0 + static_cast<std::int32_t>(j)) +
                                                     ": bond " + std::to_string(i) +
                                                     " has no value on its scenario curve");
                        row[j * bondCount + i] = book.scales_[i] * price;
                    } catch (...) {
                        failure.set(j, 1, i, std::current_exception());
                    }
                }
            }
        }
        for (auto& curve : w.curves) curve.reset();
        if (failure.error) {
            const std::lock_guard<std::mutex> lock(job.mutex);
            job.failure.set(static_cast<std::size_t>(k0) + failure.scenario, failure.stage, failure.index,
                            std::move(failure.error));
            job.failedFrom.store(static_cast<std::int64_t>(job.failure.scenario), std::memory_order_relaxed);
            return;
        }
        if (job.pending[group].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        std::vector<double>& out = *job.out;
        for (std::size_t j = 0; j < m; ++j)
            out[static_cast<std::size_t>(k0) + j] = portfolioBondCombine(row + j * bondCount, bondCount, job.combine);
    }
};

PortfolioBondScenarios::PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds)
    : generator_(generator.scenarios()), bonds_(bonds) {
    std::vector<Simulation> none;
    setUp(none, false);
}

PortfolioBondScenarios::PortfolioBondScenarios(const BondVaRCalculator& generator, const BondAdapterList& bonds,
                                               std::vector<Simulation>& simulations)
    : generator_(generator.scenarios()), bonds_(bonds) {
    setUp(simulations, true);
}

// The set-up's stages on one team and the state they share. Each bond's plan, price and pricer are
// its own work, and so is each plan's unshocked curve: a large book shares them among workers; the
// plans are merged and the base value summed in bond order, so the figures and the first failure
// in bond order are those of one pass.
struct PortfolioBondScenarios::SetUp {
    using Plan = PcaRateScenarios::ScenarioPlan;

    PortfolioBondScenarios& book;
    const BondAdapterList& bonds;
    const std::size_t n;
    Run run;
    static constexpr std::size_t noJob = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> jobOf; // per simulation: its job in the run
    int threads = 1;
    // Made by the workers: a plan made here would hold the calling thread's calendar, which every
    // worker would then count down on one word as it replaces it.
    std::vector<std::unique_ptr<Plan>> own;
    std::vector<std::uint64_t> hashes;
    std::vector<char> shareable;
    const std::vector<double> zero;
    std::vector<boost::shared_ptr<YieldCurve>> unshocked;
    std::vector<double> prices;
    // Each thread builds the unshocked curves on a calendar of its own and releases the curves it
    // built, so that no two threads count the holders of one calendar.
    std::vector<std::unique_ptr<Plan>> locals;
    std::vector<std::size_t> builtBy;
    std::vector<char> pricedEarly;
    std::vector<std::exception_ptr> earlyErrors;
    // A bond whose valuation curve object is its own has its unshocked curve built, and is priced
    // on it, with its plan in the first stage: the merge of the plans on one thread then waits for
    // no curve. Its plan may still meet another's (equal rates on another object), whose curve is
    // the same. A curve's failure waits for the plan stage, a price's for the bond stage, so that
    // failures keep their order.
    std::vector<boost::shared_ptr<YieldCurve>> curves;
    std::vector<char> ownCurve;
    std::vector<ScenarioPillars> ownPillars;
    std::vector<std::exception_ptr> ownCurveErrors;
    // The thread that made a bond's plan (and its own curve's pillars), and the one that made its
    // pricer: the set-up is released by them once the runs are done.
    std::vector<std::size_t> setUpBy, pricerBy;

    SetUp(PortfolioBondScenarios& b, std::vector<Simulation>& simulations)
        : book(b), bonds(b.bonds_), n(b.bonds_.size()), run(b, 1), jobOf(simulations.size(), noJob),
          threads(portfolioBondSetUpThreads(n)), zero(b.generator_.pca().pc_volatilities.size(), 0.0) {
        addRuns(simulations);
        run.scratch.resize(static_cast<std::size_t>(threads));
        own.resize(n);
        hashes.resize(n);
        shareable.resize(n);
        prices.resize(n);
        locals.resize(static_cast<std::size_t>(threads));
        pricedEarly.assign(n, 0);
        earlyErrors.resize(n);
        curves.resize(n);
        ownCurve.assign(n, 0);
        ownPillars.resize(n);
        ownCurveErrors.resize(n);
        setUpBy.assign(n, 0);
        pricerBy.assign(n, 0);
        book.scales_.resize(n);
        book.pricers_.resize(n);
    }

    // A run is checked here, on the calling thread, as simulate checks it; its failure is its own.
    void addRuns(std::vector<Simulation>& simulations) {
        for (std::size_t s = 0; s < simulations.size(); ++s) {
            Simulation& sim = simulations[s];
            sim.values.clear();
            if (sim.error) continue;
            try {
                if (sim.n < 0)
                    throw std::invalid_argument("num_simulations must not be negative, got " + std::to_string(sim.n));
                const double root = PcaRateScenarios::horizonRoot(sim.valuationDate, sim.horizonDate);
                jobOf[s] = run.jobs.size();
                run.add(sim.n, root, sim.combine, &sim.values);
                threads = std::max(threads, Run::threadsFor(sim.n));
            } catch (...) {
                sim.error = std::current_exception();
            }
        }
    }

    Plan& localPlan(std::size_t thread) {
        std::unique_ptr<Plan>& local = locals[thread];
        if (!local) local.reset(new Plan());
        return *local;
    }

    // Stage 0, per bond. The bonds' curves are read on the team: the calling thread would meet each
    // bond object, and its curve's count of holders, cold from the cache one after the other. A
    // curve object with no holder but its bond and this copy is its bond's own at once.
    void readCurve(std::size_t i) {
        curves[i] = bonds[i]->getValuationCurve();
        if (curves[i] && curves[i].use_count() <= 2) ownCurve[i] = 1;
    }

    // After stage 0: the other curve objects (held by several bonds, or by the caller as well) are
    // sorted to find the ones no other bond holds. Holders only come and go around a copy, never
    // below the bonds that hold the object.
    void findOwnCurves() {
        std::vector<std::pair<const YieldCurve*, std::size_t>> held;
        for (std::size_t i = 0; i < n; ++i)
            if (curves[i] && !ownCurve[i]) held.emplace_back(curves[i].get(), i);
        std::sort(held.begin(), held.end());
        for (std::size_t a = 0, b = 0; a < held.size(); a = b) {
            for (b = a + 1; b < held.size() && held[b].first == held[a].first; ++b) {
            }
            if (b == a + 1) ownCurve[held[a].second] = 1;
        }
    }

    // Stage 1, per bond: its plan and sign, and on a curve of its own its unshocked curve and price.
    void makePlan(std::size_t thread, std::size_t i) {
        const boost::shared_ptr<YieldCurve>& curve = curves[i];
        if (!curve) throw std::runtime_error("Valuation curve not set for bond " + std::to_string(i));
        own[i].reset(new Plan(book.generator_.scenarioPlan(curve)));
        const Plan& plan = *own[i];
        shareable[i] = std::none_of(plan.knots.begin(), plan.knots.end(), [](double b) { return std::isnan(b); });
        if (shareable[i]) hashes[i] = portfolioBondPlanHash(plan);
        book.scales_[i] = bondPositionScale(*bonds[i]);
        setUpBy[i] = pricerBy[i] = thread;
        if (!ownCurve[i]) return;
        Plan& local = localPlan(thread);
        portfolioBondLocalPlan(plan, local);
        std::vector<double> rates;
        boost::shared_ptr<YieldCurve> built;
        try {
            built = book.generator_.scenarioCurve(local, zero, 0.0, rates);
        } catch (...) {
            ownCurveErrors[i] = std::current_exception();
            return;
        }
        ownPillars[i].reset(*built, rates);
        pricedEarly[i] = 1;
        try {
            const double price = bonds[i]->calculatePriceWithCurve(built.get());
            if (!std::isfinite(price))
                throw std::runtime_error("Bond " + std::to_string(i) + " has no value on its unshocked scenario curve");
            prices[i] = price;
            book.pricers_[i] = ScenarioFlowPricer(*bonds[i], *built, ownPillars[i], price);
        } catch (...) {
            earlyErrors[i] = std::current_exception();
        }
    }

    // After stage 1: the plans merged in bond order, the bonds of each plan, the scenario blocks.
    void mergePlans(std::vector<PortfolioBondTeam::Stage>& stages) {
        std::vector<std::unique_ptr<Plan>>& plans = book.plans_;
        std::vector<std::size_t>& planOf = book.planOf_;
        planOf.reserve(n);
        plans.reserve(n);
        // Plans are looked up by their hash, and compared in full only when the hashes meet; the
        // rare plan whose hash is another's goes to an ordered map of its key.
        std::unordered_map<std::uint64_t, std::size_t> byHash;
        byHash.reserve(n);
        std::map<PortfolioBondScenariosPlanKey, std::size_t> collided;
        for (std::size_t i = 0; i < n; ++i) {
            // The plan objects stay where the workers made them: only their owners move here.
            const Plan& plan = *own[i];
            std::size_t p = plans.size();
            if (shareable[i]) {
                const auto found = byHash.emplace(hashes[i], p);
                if (!found.second && !portfolioBondSamePlan(*plans[found.first->second], plan)) {
                    const PortfolioBondScenariosPlanKey key(
                        std::make_pair(plan.reference.SerialNumber(), static_cast<const void*>(plan.curve.get())),
                        plan.knots);
                    p = collided.emplace(key, p).first->second;
                } else {
                    p = found.first->second;
                }
            }
            if (p == plans.size()) plans.push_back(std::move(own[i]));
            planOf.push_back(p);
        }
        unshocked.resize(plans.size());
        book.pillars_.resize(plans.size());
        builtBy.assign(plans.size(), 0);
        stages[2].items = plans.size();
        std::vector<std::size_t>& first = book.planFirst_;
        first.assign(plans.size() + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++first[planOf[i] + 1];
        for (std::size_t p = 0; p < plans.size(); ++p) first[p + 1] += first[p];
        book.planBonds_.resize(n);
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < n; ++i) book.planBonds_[next[planOf[i]]++] = i;
        run.layOut(stages);
    }

    // Stage 2, per plan: its unshocked curve and pillars, unless its bonds were all priced on
    // curves of their own; a plan of few bonds has them priced at once and its curve released.
    void buildUnshocked(std::size_t thread, std::size_t p) {
        const std::vector<std::size_t>& first = book.planFirst_;
        const std::size_t lead = book.planBonds_[first[p]];
        if (ownCurveErrors[lead]) std::rethrow_exception(ownCurveErrors[lead]);
        if (pricedEarly[lead]) {
            book.pillars_[p] = std::move(ownPillars[lead]);
            builtBy[p] = setUpBy[lead];
            bool all = true;
            for (std::size_t b = first[p]; all && b < first[p + 1]; ++b) all = pricedEarly[book.planBonds_[b]] != 0;
            if (all) return;
        }
        Plan& local = localPlan(thread);
        portfolioBondLocalPlan(*book.plans_[p], local);
        std::vector<double> rates;
        unshocked[p] = book.generator_.scenarioCurve(local, zero, 0.0, rates);
        builtBy[p] = thread;
        book.pillars_[p].reset(*unshocked[p], rates);
        if (first[p + 1] - first[p] > kPortfolioBondPricedWithCurve) return;
        // A bond's failure here is raised in bond order by the next stage, after every curve's.
        for (std::size_t b = first[p]; b < first[p + 1]; ++b) {
            const std::size_t i = book.planBonds_[b];
            if (pricedEarly[i]) continue;
            pricedEarly[i] = 1;
            try {
                priceOnUnshocked(thread, i);
            } catch (...) {
                earlyErrors[i] = std::current_exception();
            }
        }
        unshocked[p].reset();
    }

    void priceOnUnshocked(std::size_t thread, std::size_t i) {
        const std::size_t p = book.planOf_[i];
        pricerBy[i] = thread;
        const double price = bonds[i]->calculatePriceWithCurve(unshocked[p].get());
        if (!std::isfinite(price))
            throw std::runtime_error("Bond " + std::to_string(i) + " has no value on its unshocked scenario curve");
        prices[i] = price;
        book.pricers_[i] = ScenarioFlowPricer(*bonds[i], *unshocked[p], book.pillars_[p], price);
    }

    // Stage 3, per bond: its price and pricer, or the failure met earlier, in bond order.
    void priceBond(std::size_t thread, std::size_t i) {
        if (!pricedEarly[i])
            priceOnUnshocked(thread, i);
        else if (earlyErrors[i])
            std::rethrow_exception(earlyErrors[i]);
    }

    // After stage 3: what the scenarios read of the set-up, complete once every bond has its pricer.
    void sumBase() {
        for (std::size_t i = 0; i < n; ++i) book.base_ += book.scales_[i] * prices[i];
        book.planNeedsCurve_.assign(book.plans_.size(), 0);
        for (std::size_t i = 0; i < n; ++i)
            if (!book.pricers_[i].usable()) book.planNeedsCurve_[book.planOf_[i]] = 1;
    }

    // Stage 4, per thread: the unshocked curves go on the workers too: released one by one on the
    // calling thread, they would all return their memory to the workers' heaps in turn.
    void releaseUnshocked(std::size_t t) {
        for (std::size_t p = 0; p < unshocked.size(); ++p)
            if (builtBy[p] == t) unshocked[p].reset();
        locals[t].reset();
    }

    void addStages(std::vector<PortfolioBondTeam::Stage>& stages) {
        stages.resize(5);
        // The items of stage 2 are the plans, known once stage 1 has merged them.
        stages[0].items = stages[1].items = stages[3].items = n;
        stages[0].chunk = stages[1].chunk = stages[2].chunk = stages[3].chunk = kPortfolioBondSetUpChunk;
        stages[0].work = [this](std::size_t, std::size_t i) { readCurve(i); };
        stages[0].after = [this] { findOwnCurves(); };
        stages[1].work = [this](std::size_t thread, std::size_t i) { makePlan(thread, i); };
        stages[1].after = [this, &stages] { mergePlans(stages); };
        stages[2].work = [this](std::size_t thread, std::size_t p) { buildUnshocked(thread, p); };
        stages[3].work = [this](std::size_t thread, std::size_t i) { priceBond(thread, i); };
        stages[3].after = [this] { sumBase(); };
        stages[4].items = locals.size();
        stages[4].pinned = true;
        stages[4].work = [this](std::size_t, std::size_t t) { releaseUnshocked(t); };
        run.addStages(stages);
    }

    // What bond i's set-up holds beside its pricer, and plan p's tables.
    void releaseBond(std::size_t i) {
        own[i].reset();
        ownPillars[i] = ScenarioPillars();
        curves[i].reset();
    }
    void releasePlan(std::size_t p) { book.plans_[p].reset(); }

    // Once block b is priced for the last time.
    void releaseBlock(std::size_t b) {
        for (std::size_t p = run.blockFirst[b]; p < run.blockFirst[b + 1]; ++p) {
            book.pillars_[p] = ScenarioPillars();
            releasePlan(p);
            for (std::size_t k = book.planFirst_[p]; k < book.planFirst_[p + 1]; ++k) {
                const std::size_t i = book.planBonds_[k];
                book.pricers_[i] = ScenarioFlowPricer();
                releaseBond(i);
            }
        }
    }

    // The last stage, per thread: the workers' scratch space and whatever a run that did not price
    // every block left, each thread on what it made.
    void releaseThread(std::size_t t) {
        run.scratch[t] = Run::Scratch();
        for (std::size_t i = 0; i < n; ++i) {
            if (pricerBy[i] == t) book.pricers_[i] = ScenarioFlowPricer();
            if (setUpBy[i] == t) releaseBond(i);
        }
        for (std::size_t p = 0; p < book.plans_.size(); ++p) {
            if (builtBy[p] == t) book.pillars_[p] = ScenarioPillars();
            if (setUpBy[book.planBonds_[book.planFirst_[p]]] == t) releasePlan(p);
        }
    }

    // A caller that gave its runs needs no more than the base value and the signs: the plans,
    // pillars and pricers are released by the team, where the calling thread would free them one
    // by one into the heaps of the others. A block's go as soon as its last item is priced, while
    // the other blocks are still priced; a last stage, each thread on what it made, releases the
    // workers' scratch space and whatever a run that did not price every block left.
    void addRelease(std::vector<PortfolioBondTeam::Stage>& stages) {
        run.blockDone = [this](std::size_t b) { releaseBlock(b); };
        PortfolioBondTeam::Stage last;
        last.items = locals.size();
        last.pinned = true;
        last.work = [this](std::size_t, std::size_t t) { releaseThread(t); };
        last.after = [this] { book.released_ = true; };
        stages.push_back(std::move(last));
    }

    // The team runs the stages; a run's failure, its own or its waves', goes to its simulation.
    void runTeam(std::vector<PortfolioBondTeam::Stage>& stages, std::vector<Simulation>& simulations) {
        std::vector<std::exception_ptr> failures;
        PortfolioBondTeam::run(threads, stages, &failures);
        for (std::size_t s = 0; s < simulations.size(); ++s) {
            if (jobOf[s] == noJob) continue;
            std::exception_ptr error = run.error(jobOf[s]);
            const std::size_t first = run.jobs[jobOf[s]]->firstStage;
            for (std::size_t v = first; !error && v < first + run.waves(*run.jobs[jobOf[s]]); ++v) error = failures[v];
            if (error) {
                simulations[s].error = error;
                simulations[s].values.clear();
            }
        }
    }
};

void PortfolioBondScenarios::setUp(std::vector<Simulation>& simulations, bool release) {
    for (std::size_t i = 0; i < bonds_.size(); ++i)
        if (!bonds_[i]) throw std::runtime_error("Null bond at index " + std::to_string(i));
    SetUp set(*this, simulations);
    std::vector<PortfolioBondTeam::Stage> stages;
    set.addStages(stages);
    if (release) set.addRelease(stages);
    set.runTeam(stages, simulations);
}

double PortfolioBondScenarios::combineValues(const std::vector<double>& values, Combine combine) {
    return portfolioBondCombine(values.data(), values.size(), combine);
}

std::vector<double> PortfolioBondScenarios::simulate(std::int32_t n, const Date& valuationDate,
                                                     const Date& horizonDate, Combine combine) const {
    if (released_) throw std::logic_error("The scenario set-up was released after the runs it was given");
    if (n < 0) throw std::invalid_argument("num_simulations must not be negative, got " + std::to_string(n));
    Run run(*this, Run::threadsFor(n));
    std::vector<double> out;
    run.add(n, PcaRateScenarios::horizonRoot(valuationDate, horizonDate), combine, &out);
    std::vector<PortfolioBondTeam::Stage> stages;
    run.addStages(stages);
    run.layOut(stages);
    std::vector<std::exception_ptr> failures;
    PortfolioBondTeam::run(static_cast<int>(run.scratch.size()), stages, &failures);
    std::exception_ptr error = run.error(0);
    for (std::size_t v = 0; !error && v < failures.size(); ++v) error = failures[v];
    if (error) std::rethrow_exception(error);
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

MetricResult portfolioRiskRecord(Metric metric, const std::string& description, const std::string& label) {
    return makePortfolioMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, "currency",
                                     MetricRecordSpec().bucket("PORTFOLIO", label).riskClass("RATES"));
}

FigureValue portfolioRiskValue(double value, const std::string& error) {
    if (!error.empty()) return FigureValue::failed(error);
    return value;
}

void stampPortfolioCurrency(std::vector<MetricResult>& records, const BondAdapterList& bonds) {
    std::set<std::string> currencies;
    for (const boost::shared_ptr<BondAdapter>& bond : bonds)
        if (bond) currencies.insert(bond->getCurrency());
    if (currencies.empty()) return;
    if (currencies.size() == 1) {
        for (MetricResult& r : records) r.currency = r.measure_currency = *currencies.begin();
        return;
    }
    std::string names;
    for (const std::string& c : currencies) names += (names.empty() ? "" : ", ") + c;
    const std::string detail = "bonds in several currencies (" + names +
                               "): the figure adds amounts of each and has "
                               "no one currency";
    for (MetricResult& r : records) {
        if (r.provenance == MetricProvenance::NORMAL) r.provenance = MetricProvenance::DEGRADED;
        r.provenance_detail += (r.provenance_detail.empty() ? "" : "; ") + detail;
    }
}

void checkPortfolioRiskSettings(double confidence, std::int32_t numSimulations, const char* owner) {
    checkedConfidence(confidence, confidence, (std::string(owner) + ": confidence_level").c_str());
    if (numSimulations < 0)
        throw std::invalid_argument(std::string(owner) + ": num_simulations must not be negative, got " +
                                    std::to_string(numSimulations));
}

} // namespace metrics
} // namespace kez
