#pragma once

#include "kez/script/ScriptModels.hpp"
#include "kez/script/ScriptSimulator.hpp"
#include "kez/time/Date.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

// The inputs of one script Monte Carlo run.
struct ScriptRunInputs {
    Date valuationDate;
    double spot, volatility, rate1, rate2;
    std::int32_t modelType;
    const std::map<Date, std::string>* events;
    std::uint32_t paths;
    std::int32_t seed;
    bool fuzzy;
    double fuzzyEpsilon;
    bool skipDomains, compile;
    std::int32_t logLevel;
    std::vector<double> parameters;
    std::string traceName, traceDirectory;
    double discountRate;
    const std::map<Date, double>* fixings;
    std::int32_t daysPerYear;
    std::string randomSource;
    bool keepPathValues;
};

struct ScriptRunOutputs {
    std::vector<std::string> names;
    std::vector<double> averages;
    std::map<std::string, std::vector<double>> pathValues;
};

// The entry of the script Monte Carlo: one thread (run mode 1 and any unknown mode), worker
// threads (2), or the GPU (3; quasi-random sources run on the worker threads instead).
class ScriptPricer {
public:
    // The average of every script variable over the paths. With keepPathValues, pathValues then
    // holds each variable's value on every path, in path order; otherwise it is emptied.
    std::map<std::string, double> Price(const Date& valuationDate, double spot, double volatility, double rate1,
                                        double rate2, std::int32_t modelType,
                                        const std::map<Date, std::string>& events, std::uint32_t paths,
                                        std::int32_t seed, bool fuzzy, double fuzzyEpsilon, bool skipDomains,
                                        bool compile, std::int32_t runMode, std::int32_t logLevel,
                                        std::vector<double> modelParameters, const std::string& traceName,
                                        const std::string& traceDirectory, double discountRate,
                                        const std::map<Date, double>& fixings, std::int32_t daysPerYear,
                                        const std::string& randomSource, bool keepPathValues = true);

    const std::map<std::string, std::vector<double>>& pathValues() const { return m_pathValues; }

    static void runScriptSimulation(const ScriptRunInputs& in, std::int32_t runMode, ScriptRunOutputs& out);
    static void runSingleThread(const ScriptRunInputs& in, ScriptRunOutputs& out);
    static void runMultiThread(const ScriptRunInputs& in, ScriptRunOutputs& out);
    // The GPU branch (always compiled): the selected device backend runs one thread per path. Error
    // "No GPU Installed!" when the build has no device backend and none was selected; a failing
    // device call raises "CUDA ERROR: <call>: <text>" and leaves out as it was.
    static void runGpu(const ScriptRunInputs& in, ScriptRunOutputs& out);

    // KEZ_NUM_THREADS when it reads 1 to 64 (its leading digits), else one worker per started
    // block of 25 paths, at most (hw + 1) / 2 and hw. hardwareThreads < 0 asks the system.
    static unsigned workerCount(std::uint32_t paths, int hardwareThreads = -1);
    // Contiguous [first, end) ranges, the first n mod W one path longer.
    static std::vector<std::pair<std::uint64_t, std::uint64_t>> workerRanges(std::uint32_t paths, unsigned workers);

    // The worker part of runMultiThread over a prepared product and a prototype model (each worker
    // runs a clone). A failure in any worker is raised here once all workers have been joined.
    static void runWorkers(const ScriptRunInputs& in, const ScriptProduct& product, const Model<double>& prototype,
                           const EvaluationMode& mode, unsigned workers, std::vector<double>& sums,
                           std::map<std::string, std::vector<double>>* pathValues,
                           class ScriptingReporter* mainReporter);

private:
    std::map<std::string, std::vector<double>> m_pathValues;
};

// The model of a type code (1 Black-Scholes, 2 Bachelier, 3 Heston, 4 Dupire); "Unknown model
// type!" for any other.
std::unique_ptr<Model<double>> makeScriptModel(std::int32_t modelType, const Date& valuationDate, double spot,
                                               double volatility, double rate1, double rate2,
                                               const std::vector<double>& parameters, double discountRate,
                                               std::int32_t daysPerYear);

} // namespace kez
