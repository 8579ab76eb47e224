#pragma once

#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace kez {

// Paths of one daily Monte Carlo, run on the calling thread or fanned out to worker threads. The
// simulator is a GBM-like value type (NextGrowth, Reseed); the payoff has PathValue(levels, count).

namespace mc {

// Throws Error "\n\t illegal number of simulations " for a path count below 1.
void CheckPathCount(int paths);

// Worker threads for the given paths and hardware threads: min(ceil(paths / 25), H), H being the
// hardware thread count or 2 when it reads 0; at least 1. The hardware count is read when
// hardwareThreads is negative.
int WorkerCount(int paths, int hardwareThreads = -1);

// The seed of worker i: (seed + i * 2654435761) mod 2^32, so that worker 0 draws the one-thread
// stream.
inline std::uint32_t WorkerSeed(std::uint32_t seed, int worker) {
    return seed + static_cast<std::uint32_t>(worker) * 2654435761U;
}

// Steps beyond this are refused: a path buffer that large is a sign of a broken expiry.
constexpr int kMaxSteps = 365 * 1000;

// Adds the payoffs of count paths of steps steps from start to accumulator, one buffer for all.
// Zero steps: each path is the start level alone.
template <class PayoffT, class SimulatorT>
void SimulatePathBatch(int count, const PayoffT& payoff, SimulatorT& simulator, double start, int steps,
                       double& accumulator) {
    if (steps <= 0) {
        for (int p = 0; p < count; ++p) accumulator += payoff.PathValue(&start, 1);
        return;
    }
    std::vector<double> buffer(static_cast<std::size_t>(steps));
    double* levels = buffer.data();
    for (int p = 0; p < count; ++p) {
        double level = start;
        for (int k = 0; k < steps; ++k) {
            level *= simulator.NextGrowth();
            levels[k] = level;
        }
        accumulator += payoff.PathValue(levels, steps);
    }
}

template <class PayoffT, class SimulatorT>
double RunMonteCarloOnOneThread(int paths, const PayoffT& payoff, SimulatorT simulator, double scale, double start,
                                int steps) {
    CheckPathCount(paths);
    double sum = 0.0;
    SimulatePathBatch(paths, payoff, simulator, start, steps, sum);
    return sum * scale / paths;
}

// Worker threads of the default run mode (-1) on the CPU, as the run-mode variables read them: 1 when
// KEZ_RUNMODE is "CPU" or "SINGLETHREAD", else the KEZ_NUM_THREADS count when it is set (at most
// one per path), else WorkerCount(paths). Read on every call.
int DefaultModeWorkerCount(int paths);

// Whether the default run mode (-1) may take a GPU: not when KEZ_RUNMODE asks for one thread.
bool DefaultModeMayUseGpu();

// The CPU workers of a threaded run mode: the environment's choice for the default mode (-1), the
// path count and hardware otherwise (an explicit mode is not overridden).
inline int ThreadedWorkerCount(int mode, int paths) {
    return mode == -1 ? DefaultModeWorkerCount(paths) : WorkerCount(paths);
}

// workers workers of paths / workers paths each; worker i draws from its own copy of the simulator
// reseeded with WorkerSeed(seed, i). One worker runs on the calling thread (the same draws as one
// worker thread); more are started and joined before the call returns, the first failure of a
// worker (in worker order) being raised here after all are joined.
template <class PayoffT, class SimulatorT>
double RunMonteCarloOnWorkers(int workers, int paths, const PayoffT& payoff, const SimulatorT& simulator,
                              std::uint32_t seed, double scale, double start, int steps) {
    CheckPathCount(paths);
    if (workers < 1) workers = 1;
    if (workers > paths) workers = paths;
    const int per = paths / workers;
    if (workers == 1) {
        SimulatorT own = simulator;
        own.Reseed(WorkerSeed(seed, 0));
        double sum = 0.0;
        SimulatePathBatch(per, payoff, own, start, steps, sum);
        return sum * scale / per;
    }
    std::vector<double> sums(static_cast<std::size_t>(workers), 0.0);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    const auto work = [&](int i) {
        try {
            SimulatorT own = simulator;
            own.Reseed(WorkerSeed(seed, i));
            const PayoffT ownPayoff = payoff;
            SimulatePathBatch(per, ownPayoff, own, start, steps, sums[static_cast<std::size_t>(i)]);
        } catch (...) {
            failures[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    std::exception_ptr startFailure;
    for (int i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(work, i);
        } catch (...) {
            startFailure = std::current_exception();
            break;
        }
    }
    for (std::thread& t : threads) t.join();
    if (startFailure) std::rethrow_exception(startFailure);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    double sum = 0.0;
    for (double s : sums) sum += s;
    return sum * scale / (static_cast<double>(workers) * per);
}

// RunMonteCarloOnWorkers with WorkerCount(paths, hardwareThreads) workers.
template <class PayoffT, class SimulatorT>
double RunMonteCarloOnThreads(int paths, const PayoffT& payoff, const SimulatorT& simulator, std::uint32_t seed,
                              double scale, double start, int steps, int hardwareThreads = -1) {
    CheckPathCount(paths);
    return RunMonteCarloOnWorkers(WorkerCount(paths, hardwareThreads), paths, payoff, simulator, seed, scale, start,
                                  steps);
}

} // namespace mc

} // namespace kez
