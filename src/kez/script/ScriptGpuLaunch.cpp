/*
 * Runs a script pricing on the GPU backend, from event texts to averages. runGpu prepares and
 * compiles the product, settles how Black-Scholes steps and starts the reporter, then hands over
 * to launchScriptPricer, which uploads the inputs, launches the kernel and reads the results back.
 * Device memory belongs to a ScriptDeviceArrays object, so a failing backend call, raised by
 * CheckCuda, still frees it. Results are gathered in locals and moved to the caller at the end.
 */
#include "kez/script/ScriptGpuLaunch.hpp"

#include "kez/core/Error.hpp"
#include "kez/script/CudaScriptingReporter.hpp"
#include "kez/script/ScriptProduct.hpp"
#include "kez/script/ScriptSimulator.hpp"

#include <climits>
#include <mutex>
#include <stdexcept>

namespace kez {

namespace {

constexpr unsigned kScriptGpuBlockSize = 256;

std::mutex& scriptGpuMutex() {
    static std::mutex mutex;
    return mutex;
}

// Flattens the rows into one array plus their lengths, from which each row's start can be found.
// Rows {1, 2}, {}, {3} give data 1, 2, 3, lengths 2, 0, 1 and a return of 3; an empty row keeps
// its place through its length of 0.
template <class T>
std::int32_t uploadRowsOf(ScriptDeviceArrays& arrays, const std::vector<std::vector<T>>& rows, T** data,
                          std::int32_t** lengths) {
    *data = nullptr;
    *lengths = nullptr;
    std::vector<T> all;
    std::vector<std::int32_t> sizes;
    sizes.reserve(rows.size());
    for (const auto& row : rows) {
        all.insert(all.end(), row.begin(), row.end());
        sizes.push_back(static_cast<std::int32_t>(row.size()));
    }
    if (!all.empty())
        *data = static_cast<T*>(arrays.upload(all.data(), all.size() * sizeof(T)));
    if (!sizes.empty())
        *lengths = static_cast<std::int32_t*>(arrays.upload(sizes.data(), sizes.size() * sizeof(std::int32_t)));
    return static_cast<std::int32_t>(rows.size());
}

} // namespace

void CheckCuda(ScriptGpuBackend& backend, int status, const char* call) {
    if (status == 0)
        return;
    const std::string text = backend.errorText(status);
    // A failure that is not sticky must not show up again in an unrelated later call.
    backend.lastError();
    KEZ_FAIL("CUDA ERROR: ", call, ": ", text);
}

// Statuses are ignored here, because a throw from a destructor would end the program. After
// release() the list is empty and nothing is left to free.
ScriptDeviceArrays::~ScriptDeviceArrays() {
    for (void* p : m_arrays)
        if (p)
            m_backend.release(p);
}

void* ScriptDeviceArrays::allocate(std::size_t bytes) {
    void* memory = nullptr;
    // Room is made before the device allocation, so that push_back cannot throw and lose memory no
    // one has recorded yet.
    m_arrays.reserve(m_arrays.size() + 1);
    CheckCuda(m_backend, m_backend.allocate(&memory, bytes), "cudaMalloc");
    m_arrays.push_back(memory);
    return memory;
}

void* ScriptDeviceArrays::upload(const void* source, std::size_t bytes) {
    // The array is already recorded when the copy starts, so a failing copy does not leak it.
    void* memory = allocate(bytes);
    CheckCuda(m_backend, m_backend.copy(memory, source, bytes, ScriptGpuBackend::HostToDevice), "cudaMemcpy");
    return memory;
}

void ScriptDeviceArrays::release() {
    int failure = 0;
    for (void*& p : m_arrays) {
        if (!p)
            continue;
        const int status = m_backend.release(p);
        // Cleared even when the free failed, so that no array is handed back twice.
        p = nullptr;
        if (status != 0 && failure == 0)
            failure = status;
    }
    // Emptied before the check, which may throw.
    m_arrays.clear();
    CheckCuda(m_backend, failure, "cudaFree");
}

std::int32_t uploadRows(ScriptDeviceArrays& arrays, const std::vector<std::vector<std::int32_t>>& rows,
                        std::int32_t** data, std::int32_t** lengths) {
    return uploadRowsOf(arrays, rows, data, lengths);
}

std::int32_t uploadRows(ScriptDeviceArrays& arrays, const std::vector<std::vector<double>>& rows, double** data,
                        std::int32_t** lengths) {
    return uploadRowsOf(arrays, rows, data, lengths);
}

void launchScriptPricer(const ScriptProduct& product, const ScriptRunInputs& in, bool bsDailySteps,
                        CudaScriptingReporter& reporter, ScriptGpuBackend& backend, std::vector<double>& averages,
                        std::map<std::string, std::vector<double>>* pathValues) {
    // The kernel arguments carry the path count as an int32, so a larger count is refused before
    // anything is uploaded.
    if (in.paths > static_cast<std::uint32_t>(INT_MAX))
        throw std::invalid_argument("Number of paths exceeds what one device launch takes (2^31 - 1)");
    const std::vector<std::string>& names = product.variableNames;
    const std::size_t count = names.size();
    const std::vector<double> known = knownEventSpots(product.eventDates, in.valuationDate, *in.fixings, in.spot);
    std::vector<std::int32_t> dates;
    dates.reserve(product.eventDates.size());
    for (const Date& d : product.eventDates)
        dates.push_back(d.SerialNumber());

    ScriptDeviceConstants constants;
    constants.today = in.valuationDate.SerialNumber();
    constants.bsDailySteps = bsDailySteps ? 1 : 0;
    constants.spot = in.spot;
    constants.volatility = in.volatility;
    constants.rate1 = in.rate1;
    constants.rate2 = in.rate2;
    // The flag is inverted: 1 means that nothing is recorded. It matches the block below, which is
    // a default ReportData when the reporter is inactive.
    constants.recordingOff = reporter.active() ? 0 : 1;
    constants.discountRate = in.discountRate;
    constants.historyCount = static_cast<std::int32_t>(known.size());
    constants.daysPerYear = in.daysPerYear;
    const ReportData block = reporter.active() ? reporter.sampleBlock() : ReportData();

    ScriptKernelArgs a;
    // A seed of 0 is replaced here because the kernel receives the seed directly, without going
    // through makeRandomGen.
    a.seed = static_cast<std::uint32_t>(in.seed == 0 ? 12345 : in.seed);
    a.paths = static_cast<std::int32_t>(in.paths);
    a.eventCount = static_cast<std::int32_t>(dates.size());
    a.variableCount = static_cast<std::int32_t>(count);
    a.parameterCount = static_cast<std::int32_t>(in.parameters.size());
    a.historyCount = constants.historyCount;

    std::vector<double> sums(count, 0.0);
    std::vector<double> rows;
    {
        // The lock is declared before the arrays and so is released after them: even when a call
        // throws, the arrays are freed while the mutex is still held.
        std::lock_guard<std::mutex> lock(scriptGpuMutex());
        ScriptDeviceArrays arrays(backend);
        CheckCuda(backend, backend.copyToSymbol(ScriptGpuBackend::DeviceConstants, &constants, sizeof constants),
                  "cudaMemcpyToSymbol");
        CheckCuda(backend, backend.copyToSymbol(ScriptGpuBackend::ReportConstants, &block, sizeof block),
                  "cudaMemcpyToSymbol");
        // Empty inputs are not uploaded, since an allocation must be larger than 0 bytes; their
        // pointers keep the default and the counts set above are 0.
        if (!dates.empty())
            a.eventDates = static_cast<const std::int32_t*>(arrays.upload(dates.data(), dates.size() * sizeof(std::int32_t)));
        if (!in.parameters.empty())
            a.parameters =
                static_cast<const double*>(arrays.upload(in.parameters.data(), in.parameters.size() * sizeof(double)));
        if (!known.empty())
            a.history = static_cast<const double*>(arrays.upload(known.data(), known.size() * sizeof(double)));
        std::int32_t *code = nullptr, *codeLengths = nullptr, *poolCounts = nullptr;
        double* pools = nullptr;
        a.streamCount = uploadRows(arrays, product.code, &code, &codeLengths);
        a.poolCountRows = uploadRows(arrays, product.constants, &pools, &poolCounts);
        a.code = code;
        a.codeLengths = codeLengths;
        a.pools = pools;
        a.poolCounts = poolCounts;
        // One double per path and variable, computed in size_t: 1000000 paths with 3 variables
        // take 24000000 bytes.
        const std::size_t pathBytes = static_cast<std::size_t>(in.paths) * count * sizeof(double);
        if (count > 0) {
            a.pathValues = static_cast<double*>(arrays.allocate(pathBytes));
            a.sums = static_cast<double*>(arrays.allocate(count * sizeof(double)));
            // The sums must start at zero because the paths add to them.
            CheckCuda(backend, backend.fill(a.sums, 0, count * sizeof(double)), "cudaMemset");
        }
        // Rounded up to whole blocks: 1000 paths give 1255 / 256 = 4 blocks, or 1024 threads.
        const unsigned blocks =
            static_cast<unsigned>((static_cast<std::uint64_t>(in.paths) + kScriptGpuBlockSize - 1) / kScriptGpuBlockSize);
        CheckCuda(backend, backend.launch(in.modelType, blocks, kScriptGpuBlockSize, a), "ScripingPricer launch");
        // Picks up an error left pending although the launch call itself returned 0.
        CheckCuda(backend, backend.lastError(), "cudaGetLastError");
        // A CUDA launch returns before the kernel has finished, so the results must not be read
        // until this wait succeeds.
        CheckCuda(backend, backend.synchronize(), "cudaDeviceSynchronize");
        if (count > 0) {
            CheckCuda(backend, backend.copy(sums.data(), a.sums, count * sizeof(double), ScriptGpuBackend::DeviceToHost),
                      "cudaMemcpy");
            if (pathValues) {
                rows.resize(static_cast<std::size_t>(in.paths) * count);
                CheckCuda(backend, backend.copy(rows.data(), a.pathValues, pathBytes, ScriptGpuBackend::DeviceToHost),
                          "cudaMemcpy");
            }
        }
        // Called explicitly so that a failing free is raised; the destructor would ignore it.
        arrays.release();
    }

    // Divides by the paths asked for, not by the rounded-up thread count: 1000 in the example
    // above, not 1024.
    for (double& s : sums)
        s /= static_cast<double>(in.paths);
    // The device rows run path by path, so variable j of path i is at i * count + j; with 3
    // variables, variable 1 of path 2 is at 7. They are turned into one column per name in a local
    // map, which then replaces the caller's.
    if (pathValues) {
        std::map<std::string, std::vector<double>> byName;
        for (std::size_t j = 0; j < count; ++j) {
            std::vector<double>& column = byName[names[j]];
            column.resize(in.paths);
            for (std::size_t i = 0; i < in.paths; ++i)
                column[i] = rows[i * count + j];
        }
        *pathValues = std::move(byName);
    }
    averages = std::move(sums);
}

void ScriptPricer::runGpu(const ScriptRunInputs& in, ScriptRunOutputs& out) {
    ScriptGpuBackend* backend = ScriptGpuBackend::active();
    if (!backend)
        KEZ_FAIL("No GPU Installed!");
    ScriptProduct product;
    product.setEvents(*in.events);
    // A failure in one event is rethrown with the text the product builds for that event.
    try {
        product.prepare(in.fuzzy, in.skipDomains);
    } catch (const script_event_error& e) {
        throw std::runtime_error(product.eventText(e.event, e.what()));
    }
    // The device runs compiled code only; fuzzy evaluation has no device form.
    product.compile();
    // This host model simulates no paths here; it is built and initialised to answer the stepping
    // question below.
    std::unique_ptr<Model<double>> model = makeScriptModel(in.modelType, in.valuationDate, in.spot, in.volatility,
                                                           in.rate1, in.rate2, in.parameters, in.discountRate,
                                                           in.daysPerYear);
    // Black-Scholes steps from event to event or day by day as the CPU model would for this run.
    model->setLogLevel(in.logLevel);
    model->init(product.eventDates);
    const auto* bs = dynamic_cast<const SimpleBlackScholes<double>*>(model.get());
    // Models other than Black-Scholes give a null cast and so count as daily.
    const bool bsDailySteps = !(bs && bs->eventStepping());

    ScriptRunOutputs local;
    local.names = product.variableNames;
    local.averages.assign(local.names.size(), 0.0);
    CudaScriptingReporter reporter(*backend);
    // Must come before the launch, which asks the reporter whether it is active and for its sample
    // block.
    if (in.logLevel == 0)
        reporter.begin(in.modelType, in.valuationDate, in.spot, in.volatility, in.rate1, in.rate2, in.paths, product,
                       *in.events, local.names, in.traceName, in.traceDirectory);
    launchScriptPricer(product, in, bsDailySteps, reporter, *backend, local.averages,
                       in.keepPathValues ? &local.pathValues : nullptr);
    if (in.logLevel == 0) {
        // The end time is set before the samples are copied back, so that copying and writing come
        // after it.
        reporter.setEndTime();
        reporter.setResults(local.names, local.averages);
        reporter.copyDeviceSamples();
        reporter.writeReport();
    }
    // The last step, so an exception anywhere above leaves the caller's outputs untouched.
    out = std::move(local);
}

} // namespace kez
