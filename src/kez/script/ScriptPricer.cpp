/*
 * Runs a script Monte Carlo simulation from input checks to one average per script variable. Price
 * packs its arguments into a ScriptRunInputs, and runScriptSimulation picks the single-thread,
 * worker-thread or GPU runner. Both CPU runners go through prepareRun, which must prepare the
 * product before its variable names, compiled form or nesting depth are used. They then collect
 * sums in out.averages and divide them by the path count at the end. The threaded runner shares
 * one prepared product read-only and gives each worker its own model clone, generator, reporter
 * and event states. Price finally deals with NaN results and keeps the per-path values for later
 * reading.
 */
#include "kez/script/ScriptPricer.hpp"

#include "kez/core/MUtilsSystem.hpp"
#include "kez/script/ScriptProduct.hpp"
#include "kez/script/ScriptingReporter.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kez {

namespace {

// Compares the whole name without regard to case, so "Sobol" and "qmc" match while "sobol2" does
// not. The cast to unsigned char is needed because toupper is undefined for negative char values.
bool selectsQuasiRandom(const std::string& source) {
    std::string upper;
    for (char c : source)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "QMC" || upper == "SOBOL";
}

// The decimal value of the leading digits, 0 without any; large values saturate.
long leadingNumber(const char* text) {
    // The limit is tested after each digit, so value never passes 10000009 and cannot overflow
    // even a 32-bit long. "12abc" gives 12; " 12" gives 0, because a leading space already stops
    // the loop.
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 1000000)
            return value;
    }
    return value;
}

// Runs before any runner starts, so a bad parameter list is refused before events are parsed or
// threads are created. Model types other than 3 and 4 pass unchecked here; an unknown type is
// refused later by makeScriptModel.
void checkModelParameters(std::int32_t modelType, const std::vector<double>& p) {
    if (modelType == 3) {
        if (p.size() < 5)
            throw std::runtime_error("Heston Parameter size should be 5!");
        // The size test above must come first, since p[4] is read here. The first three values and
        // the fifth may be zero but not negative, and the fourth must lie in -1 to 1, both ends
        // allowed.
        if (p[0] < 0 || p[1] < 0 || p[2] < 0 || std::abs(p[3]) > 1 || p[4] < 0)
            throw std::invalid_argument("One or more of the Heston Parameters are incorrectly defined.");
    } else if (modelType == 4 && p.size() < 6) {
        throw std::runtime_error("Dupire Parameter size should be 6!");
    }
}

// The passes' refusals, each starting with the event it met it in.
std::size_t preparedWithEvent(ScriptProduct& product, bool fuzzy, bool skipDomains) {
    // The exception carries only an event index, which the product can turn into readable text.
    // The translation is done here because the product that knows the events is still alive at
    // this point.
    try {
        return product.prepare(fuzzy, skipDomains);
    } catch (const script_event_error& e) {
        throw std::runtime_error(product.eventText(e.event, e.what()));
    }
}

// A NaN price from finite inputs: LOG or SQRT met an argument outside its domain on some paths,
// which the compiled evaluator (the device's too) cannot refuse one path at a time. The script's
// own passes name the function and the event; the price is refused with that text rather than
// handed out as NaN. Other causes of NaN are left to the caller.
void refuseNaNFromDomain(const std::map<Date, std::string>& events, const std::vector<double>& averages) {
    // The usual run has no NaN and leaves here, so the second preparation below costs nothing for
    // ordinary prices.
    if (std::none_of(averages.begin(), averages.end(), [](double a) { return std::isnan(a); })) return;
    // The runner's product is gone by now, so the events are parsed again into a fresh one. It is
    // prepared with fuzzy and skipDomains both false, whatever the run used, so that the domain
    // pass is not skipped.
    ScriptProduct probe;
    probe.setEvents(events);
    preparedWithEvent(probe, false, false);
    if (probe.pathDomainFaults.empty()) return;
    // Only the first fault is quoted and the others are counted: with three faults the message is
    // the first text followed by " (and 2 more)".
    std::string text = probe.pathDomainFaults.front();
    if (probe.pathDomainFaults.size() > 1)
        text += " (and " + std::to_string(probe.pathDomainFaults.size() - 1) + " more)";
    throw std::runtime_error(text + "; the price is not a number");
}

// What both CPU runners set up before the first path.
struct PreparedRun {
    // In a threaded run, the workers read this product through a const reference and clone the
    // model below, so both must stay unchanged until all workers are joined.
    ScriptProduct product;
    std::unique_ptr<Model<double>> model;
    ScriptingReporter reporter;
    EvaluationMode mode;
};

// Leaves out with one zero per variable name and no path values, which is the state the runners
// need because they add their sums directly into out.averages.
void prepareRun(const ScriptRunInputs& in, PreparedRun& run, ScriptRunOutputs& out) {
    run.product.setEvents(*in.events);
    // Must precede the copy of variableNames, the report's begin and compile, which all work on
    // the prepared product. The returned depth is used only by the fuzzy mode.
    const std::size_t depth = preparedWithEvent(run.product, in.fuzzy, in.skipDomains);
    run.model = makeScriptModel(in.modelType, in.valuationDate, in.spot, in.volatility, in.rate1, in.rate2,
                                in.parameters, in.discountRate, in.daysPerYear);
    run.model->setLogLevel(in.logLevel);
    out.names = run.product.variableNames;
    out.averages.assign(out.names.size(), 0.0);
    out.pathValues.clear();
    if (in.logLevel == 0)
        run.reporter.begin(in.modelType, in.valuationDate, in.spot, in.volatility, in.rate1, in.rate2, in.paths,
                           run.product, *in.events, out.names, in.traceName, in.traceDirectory);
    // Compiled evaluation wins when both flags are set: the product was still prepared with
    // in.fuzzy, but the mode becomes Compiled and neither epsilon nor nesting depth is set. With
    // neither flag the mode keeps its default.
    if (in.compile) {
        run.product.compile();
        run.mode.kind = EvaluationMode::Compiled;
    } else if (in.fuzzy) {
        run.mode.kind = EvaluationMode::Fuzzy;
        run.mode.maxNesting = depth;
        run.mode.epsilon = in.fuzzyEpsilon;
    }
}

void finishReport(ScriptingReporter& reporter, const ScriptRunOutputs& out) {
    reporter.setEndTime();
    reporter.setResults(out.names, out.averages);
    reporter.writeReport();
}

// Appends the workers' sample rows to the main block, within its row counts.
void mergeSamples(ScriptingReporter& main, const std::vector<std::unique_ptr<ScriptingReporter>>& slots) {
    // On entry the main block's row counts are capacities; they are replaced by the filled counts
    // only at the end. The slots are visited in worker order, so the merged rows follow path
    // order.
    ReportData& m = main.sampleBlock();
    std::int32_t paths = 0, spots = 0, vars = 0;
    for (const auto& slot : slots) {
        if (!slot)
            continue;
        const ReportData& w = slot->sampleBlock();
        // Rows are copied as flat runs of doubles, so a block with other dimensions would land at
        // wrong offsets. Such a block is left out entirely.
        if (w.pricePathLength != m.pricePathLength || w.eventCount != m.eventCount ||
            w.variableCount != m.variableCount)
            continue;
        // Copies a worker's rows all or none. With a capacity of 10 and 4 rows already done, 6
        // more rows fit and go in at offset 4 * width, while 7 rows are skipped and done stays 4.
        // A null buffer on either side also skips the copy.
        auto append = [](double* to, const double* from, std::int32_t& done, std::int32_t rows, std::int32_t cap,
                         std::int64_t width) {
            if (!to || !from || done + rows > cap)
                return;
            std::copy(from, from + rows * width, to + done * width);
            done += rows;
        };
        append(m.pricePaths, w.pricePaths, paths, w.pricePathRows, m.pricePathRows, m.pricePathLength);
        append(m.eventSpots, w.eventSpots, spots, w.eventSpotRows, m.eventSpotRows, m.eventCount);
        // One row here holds a value for each variable at each event. The cast widens before the
        // multiplication, so the product is not formed in 32 bits.
        append(m.variableValues, w.variableValues, vars, w.variableRows, m.variableRows,
               static_cast<std::int64_t>(m.variableCount) * m.eventCount);
    }
    // From here the counts mean rows really filled, so unused capacity is not taken for samples.
    m.pricePathRows = paths;
    m.eventSpotRows = spots;
    m.variableRows = vars;
}

} // namespace

std::unique_ptr<Model<double>> makeScriptModel(std::int32_t modelType, const Date& valuationDate, double spot,
                                               double volatility, double rate1, double rate2,
                                               const std::vector<double>& parameters, double discountRate,
                                               std::int32_t daysPerYear) {
    // The parameter vector goes only to types 3 and 4, whose minimum length checkModelParameters
    // enforces on the runScriptSimulation path. A caller that comes here directly does not get
    // that check.
    switch (modelType) {
    case 1:
        return std::make_unique<SimpleBlackScholes<double>>(valuationDate, spot, volatility, rate1, rate2,
                                                            discountRate, daysPerYear);
    case 2:
        return std::make_unique<SimpleBachelier<double>>(valuationDate, spot, volatility, rate1, rate2, discountRate,
                                                         daysPerYear);
    case 3:
        return std::make_unique<SimpleHeston<double>>(valuationDate, spot, volatility, rate1, rate2, parameters,
                                                      discountRate, daysPerYear);
    case 4:
        return std::make_unique<SimpleDupire<double>>(valuationDate, spot, volatility, rate1, rate2, parameters,
                                                      discountRate, daysPerYear);
    default:
        throw std::runtime_error("Unknown model type!");
    }
}

std::map<std::string, double> ScriptPricer::Price(
    const Date& valuationDate, double spot, double volatility, double rate1, double rate2, std::int32_t modelType,
    const std::map<Date, std::string>& events, std::uint32_t paths, std::int32_t seed, bool fuzzy,
    double fuzzyEpsilon, bool skipDomains, bool compile, std::int32_t runMode, std::int32_t logLevel,
    std::vector<double> modelParameters, const std::string& traceName, const std::string& traceDirectory,
    double discountRate, const std::map<Date, double>& fixings, std::int32_t daysPerYear,
    const std::string& randomSource, bool keepPathValues) {
    if (events.size() > 1098)
        throw std::runtime_error("The supported maxium oberservation days is 1098!");
    // The runners divide the sums by the path count, so zero is refused before anything is run.
    if (paths == 0)
        throw std::invalid_argument("Number of paths must be positive");
    // The report is "<traceDirectory>/<traceName>_vadovaz.md": the name must stay in that folder.
    checkFileNamePart(traceName, "ScriptPricer.Price: traceName");
    // The initialiser is positional and must follow the field order of ScriptRunInputs. events and
    // fixings are stored as pointers to the caller's maps, which is enough because the run ends
    // before Price returns.
    ScriptRunInputs in{valuationDate, spot,        volatility,  rate1,    rate2,    modelType,
                       &events,       paths,       seed,        fuzzy,    fuzzyEpsilon, skipDomains,
                       compile,       logLevel,    std::move(modelParameters), traceName, traceDirectory,
                       discountRate,  &fixings,    daysPerYear, randomSource, keepPathValues};
    ScriptRunOutputs out;
    runScriptSimulation(in, runMode, out);
    // A model input that is not a number must not come out as a clean price.
    if (std::isnan(spot) || std::isnan(volatility) || std::isnan(rate1) || std::isnan(rate2) ||
        std::isnan(discountRate))
        std::fill(out.averages.begin(), out.averages.end(), std::numeric_limits<double>::quiet_NaN());
    else
        refuseNaNFromDomain(events, out.averages);
    // Reached only when the run and the NaN check succeeded, so a Price call that throws leaves
    // the path values of the previous successful call in place.
    m_pathValues = std::move(out.pathValues);
    std::map<std::string, double> result;
    for (std::size_t i = 0; i < out.names.size(); ++i)
        result[out.names[i]] = out.averages[i];
    return result;
}

void ScriptPricer::runScriptSimulation(const ScriptRunInputs& in, std::int32_t runMode, ScriptRunOutputs& out) {
    checkModelParameters(in.modelType, in.parameters);
    if (runMode == 2) {
        runMultiThread(in, out);
    } else if (runMode == 3) {
        // A quasi-random source takes the worker threads and keeps the caller's compile flag. Only
        // the GPU branch forces compile on, and it does so on a copy because the inputs are const.
        if (selectsQuasiRandom(in.randomSource)) {
            runMultiThread(in, out);
        } else {
            ScriptRunInputs compiled = in;
            compiled.compile = true;
            runGpu(compiled, out);
        }
    } else {
        runSingleThread(in, out);
    }
}

void ScriptPricer::runSingleThread(const ScriptRunInputs& in, ScriptRunOutputs& out) {
    PreparedRun run;
    prepareRun(in, run, out);
    auto generator = makeRandomGen(in.randomSource, in.seed);
    ScriptSimulator<double> simulator(*run.model, *generator, &run.reporter, in.valuationDate, *in.fixings, in.spot);
    // Path numbering starts at 0 here; the threaded runner passes each worker's first path
    // instead.
    simulator.init(run.product, 0);
    std::vector<EventState> states = run.product.makeEventStates();
    // out.averages holds sums until the division below, so it must not be read as averages before
    // that.
    runPathRange(simulator, run.product, run.mode, 0, in.paths, states, out.averages,
                 in.keepPathValues ? &out.pathValues : nullptr, out.names);
    for (double& a : out.averages)
        a /= static_cast<double>(in.paths);
    if (in.logLevel == 0)
        finishReport(run.reporter, out);
}

unsigned ScriptPricer::workerCount(std::uint32_t paths, int hardwareThreads) {
    // A valid setting overrides the limits below, so it can ask for more workers than there are
    // paths. A value outside 1 to 64, or one without leading digits, falls through to the
    // automatic count.
    if (const char* text = std::getenv("KEZ_NUM_THREADS")) {
        const long value = leadingNumber(text);
        if (value >= 1 && value <= 64)
            return static_cast<unsigned>(value);
    }
    const unsigned hw = hardwareThreads < 0 ? std::thread::hardware_concurrency() : static_cast<unsigned>(hardwareThreads);
    // Rounds up: 60 paths give (60 + 24) / 25 = 3 blocks. With 8 hardware threads half is 4, so 3
    // workers run; with 1000 paths there are 40 blocks and the limit of 4 applies. The sum is
    // taken in 64 bits because path counts near the top of the 32-bit range would wrap.
    const unsigned blocks = paths < 25 ? 1u : static_cast<unsigned>((static_cast<std::uint64_t>(paths) + 24) / 25);
    // hardware_concurrency may return 0 when the count is unknown. half is then 2, but max(hw, 1)
    // still brings the result down to one worker.
    const unsigned half = hw > 0 ? (hw + 1) / 2 : 2u;
    return std::max(1u, std::min({blocks, std::max(hw, 1u), half}));
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> ScriptPricer::workerRanges(std::uint32_t paths,
                                                                                unsigned workers) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    // workers must not be zero. For 10 paths and 4 workers q = 2 and r = 2, giving [0,3), [3,6),
    // [6,8) and [8,10). With more workers than paths the last ranges are empty.
    const std::uint64_t q = paths / workers, r = paths % workers;
    for (std::uint64_t i = 0; i < workers; ++i) {
        const std::uint64_t first = i * q + std::min(i, r);
        ranges.emplace_back(first, first + q + (i < r ? 1 : 0));
    }
    return ranges;
}

void ScriptPricer::runWorkers(const ScriptRunInputs& in, const ScriptProduct& product, const Model<double>& prototype,
                              const EvaluationMode& mode, unsigned workers, std::vector<double>& sums,
                              std::map<std::string, std::vector<double>>* pathValues,
                              ScriptingReporter* mainReporter) {
    const auto ranges = workerRanges(in.paths, workers);
    const std::vector<std::string>& names = product.variableNames;
    // Each worker writes only to the element at its own index, and these vectors are not resized
    // while threads run.
    std::vector<std::vector<double>> workerSums(workers, std::vector<double>(names.size(), 0.0));
    std::vector<std::map<std::string, std::vector<double>>> workerPaths(workers);
    std::vector<std::unique_ptr<ScriptingReporter>> slots(workers);
    std::vector<std::exception_ptr> failures(workers);
    std::mutex slotMutex;

    auto work = [&](unsigned w) {
        // An exception that leaves a thread's function terminates the process, so everything is
        // caught and stored for the calling thread.
        try {
            std::unique_ptr<Model<double>> model = prototype.clone();
            // Every worker builds its generator from the same source and seed. What sets the
            // workers apart is the first path number given to init below, so the two must stay in
            // step with the range that is run.
            auto generator = makeRandomGen(in.randomSource, in.seed);
            auto reporter = std::make_unique<ScriptingReporter>();
            if (in.logLevel == 0)
                reporter->begin(in.modelType, in.valuationDate, in.spot, in.volatility, in.rate1, in.rate2, in.paths,
                                product, *in.events, names, in.traceName, in.traceDirectory);
            ScriptSimulator<double> simulator(*model, *generator, reporter.get(), in.valuationDate, *in.fixings,
                                              in.spot);
            simulator.init(product, ranges[w].first);
            std::vector<EventState> states = product.makeEventStates();
            runPathRange(simulator, product, mode, ranges[w].first, ranges[w].second, states, workerSums[w],
                         pathValues ? &workerPaths[w] : nullptr, names);
            std::lock_guard<std::mutex> lock(slotMutex);
            slots[w] = std::move(reporter);
        } catch (...) {
            failures[w] = std::current_exception();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back(work, w);
    } catch (...) {
        // A thread that cannot be started: the ones running finish before the failure is raised.
        for (auto& t : threads)
            t.join();
        // The joins above are needed because destroying a thread that is still joinable calls
        // std::terminate, which would hide the original error.
        throw;
    }
    for (auto& t : threads)
        t.join();
    // Checked only after all joins, when no worker can still write. If several failed, the one
    // with the lowest index is raised, and sums and pathValues are still untouched at that point.
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    // Adding in worker order rather than finishing order keeps the floating-point result the same
    // from run to run for a given worker count.
    for (unsigned w = 0; w < workers; ++w)
        for (std::size_t j = 0; j < names.size(); ++j)
            sums[j] += workerSums[w][j];
    if (pathValues) {
        // The ranges are contiguous and ascending, so joining the pieces in worker order restores
        // path order. Earlier contents of a column are replaced, and a worker without values for
        // the name adds nothing.
        for (const std::string& name : names) {
            std::vector<double>& column = (*pathValues)[name];
            column.clear();
            column.reserve(in.paths);
            for (unsigned w = 0; w < workers; ++w) {
                auto it = workerPaths[w].find(name);
                if (it != workerPaths[w].end())
                    column.insert(column.end(), it->second.begin(), it->second.end());
            }
        }
    }
    if (mainReporter && in.logLevel == 0)
        mergeSamples(*mainReporter, slots);
}

void ScriptPricer::runMultiThread(const ScriptRunInputs& in, ScriptRunOutputs& out) {
    PreparedRun run;
    prepareRun(in, run, out);
    const unsigned workers = workerCount(in.paths);
    // runWorkers adds to out.averages, which prepareRun has sized and zeroed. The division comes
    // after all workers are summed and uses the total path count, so uneven ranges need no
    // weighting.
    runWorkers(in, run.product, *run.model, run.mode, workers, out.averages,
               in.keepPathValues ? &out.pathValues : nullptr, &run.reporter);
    for (double& a : out.averages)
        a /= static_cast<double>(in.paths);
    if (in.logLevel == 0)
        finishReport(run.reporter, out);
}

} // namespace kez
