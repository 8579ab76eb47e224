/*
 * Runs script pricings on an emulated device and holds them against the single-thread CPU run, by
 * average and path by path. Calls to the device go through a ScriptGpuBackend, which the tests
 * swap for one scope at a time. A watching backend wraps the emulated one to count calls, fail a
 * chosen one, track allocations and detect writes past their end. With it the tests check the
 * launch grid, cleanup after each possible failure, report samples, concurrent pricings and the
 * cases that must not reach the device. A pricing with the build's own backend on a machine
 * without a device closes the set.
 */
#include "kez/core/Error.hpp"
#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/script/ScriptPricer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kez;

namespace {
namespace script_gpu_test {

const Date V(15, 1, 2025);
// Negative days give dates before the valuation date, which need fixings instead of simulated
// spots.
Date plus(int days) { return Date(V.SerialNumber() + days); }

// Sets an environment variable for one scope, or removes it when value is null, and puts the
// former state back at the end. Scopes may nest, since each restores what it found.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied because the pointer from getenv may become invalid once setenv
        // or unsetenv runs. m_had keeps a variable that was set but empty apart from one that was
        // absent.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Selects a backend for one scope.
class ScopedBackend {
public:
    // setForTesting hands back the backend it replaces, and the destructor reinstates it, so
    // nested scopes have to end in reverse order. Null is accepted and means the build's own
    // backend.
    explicit ScopedBackend(ScriptGpuBackend* backend) : m_previous(ScriptGpuBackend::setForTesting(backend)) {}
    ~ScopedBackend() { ScriptGpuBackend::setForTesting(m_previous); }

private:
    // Neither this pointer nor the selected backend is owned. Tests declare the backend before its
    // ScopedBackend so that it is still alive when the selection ends.
    ScriptGpuBackend* m_previous;
};

// The emulated device with every call counted and named, optionally failing call number `failAt`
// (1-based) with an injected error. Every allocation carries a guard zone behind it that a thread
// writing past its rows would spoil; live allocations are tracked so that leaks show.
class WatchingBackend : public ScriptGpuBackend {
public:
    // Status returned by each injected failure; errorText recognises it and passes other codes on
    // to the emulated device.
    static constexpr int kInjected = 77;
    // Room for 512 doubles, more than the 255 spare threads that a last block of 256 can have.
    static constexpr std::size_t kGuard = 4096;

    // 0 means no failure, because calls is raised before the comparison and so starts at 1.
    int failAt = 0;
    // Setting this back to 0 arms failAt again for another run on the same backend.
    int calls = 0;
    std::vector<std::string> names;
    // Maps each allocation to the size asked for, without the guard, so the guard begins at
    // pointer + bytes.
    std::map<void*, std::size_t> live;
    bool guardSpoiled = false;
    unsigned blocks = 0, threads = 0;
    std::chrono::milliseconds pauseAfterConstants{0};

    // As in the other calls, the injected failure comes before the device is touched, so a failed
    // call has no effect. The pause follows a successful upload and happens without the lock held,
    // which lets another thread's calls come in between.
    int copyToSymbol(Symbol symbol, const void* source, std::size_t bytes) override {
        if (fail("cudaMemcpyToSymbol"))
            return kInjected;
        const int status = m_device.copyToSymbol(symbol, source, bytes);
        if (pauseAfterConstants.count() > 0)
            std::this_thread::sleep_for(pauseAfterConstants);
        return status;
    }
    int allocate(void** pointer, std::size_t bytes) override {
        if (fail("cudaMalloc"))
            return kInjected;
        unsigned char* p = static_cast<unsigned char*>(std::malloc(bytes + kGuard));
        // 0xAB is the pattern that launch looks for after the kernel has run.
        std::memset(p + bytes, 0xAB, kGuard);
        std::lock_guard<std::mutex> lock(m_books);
        live[p] = bytes;
        *pointer = p;
        return 0;
    }
    int copy(void* target, const void* source, std::size_t bytes, CopyKind kind) override {
        if (fail("cudaMemcpy"))
            return kInjected;
        return m_device.copy(target, source, bytes, kind);
    }
    int fill(void* pointer, int value, std::size_t bytes) override {
        if (fail("cudaMemset"))
            return kInjected;
        return m_device.fill(pointer, value, bytes);
    }
    int launch(std::int32_t modelType, unsigned b, unsigned t, const ScriptKernelArgs& args) override {
        if (fail("ScripingPricer launch"))
            return kInjected;
        const int status = m_device.launch(modelType, b, t, args);
        std::lock_guard<std::mutex> lock(m_books);
        blocks = b;
        threads = t;
        // The guards of all live allocations are checked right after the kernel, while the memory
        // still exists. A single changed byte sets the flag, which stays set for the life of the
        // backend.
        for (const auto& [p, bytes] : live)
            for (std::size_t k = 0; k < kGuard; ++k)
                if (static_cast<unsigned char*>(p)[bytes + k] != 0xAB)
                    guardSpoiled = true;
        return status;
    }
    int lastError() override {
        if (fail("cudaGetLastError"))
            return kInjected;
        return m_device.lastError();
    }
    // Counted and failed like the others, but not passed on to the emulated device.
    int synchronize() override {
        if (fail("cudaDeviceSynchronize"))
            return kInjected;
        return 0;
    }
    // A failing free still hands the memory back, as a lost context does.
    int release(void* pointer) override {
        // fail takes m_books itself, and std::mutex is not recursive, so it has to run before the
        // lock on the next line.
        const bool failed = fail("cudaFree");
        std::lock_guard<std::mutex> lock(m_books);
        live.erase(pointer);
        std::free(pointer);
        return failed ? kInjected : 0;
    }
    std::string errorText(int status) const override {
        return status == kInjected ? "injected failure" : m_device.errorText(status);
    }

private:
    // Numbers and records one call and tells whether it is the one to fail. Call k is therefore
    // names[k - 1], which the failure test uses to predict the error text.
    bool fail(const char* name) {
        std::lock_guard<std::mutex> lock(m_books);
        ++calls;
        names.push_back(name);
        return calls == failAt;
    }
    EmulatedScriptGpuBackend m_device;
    std::mutex m_books; // the bookkeeping only: the device calls themselves are not serialised here
};

// Arguments of one pricing, with defaults for a plain CPU run in mode 1; mode 3 asks for the
// device. Tests change just the fields they are about.
struct GpuRun {
    double spot = 100, vol = 0.2, r1 = 0.05, r2 = 0.02;
    std::int32_t model = 1;
    std::uint32_t paths = 1000;
    std::int32_t mode = 1, logLevel = 6;
    std::vector<double> params;
    std::map<Date, double> fixings;
    std::string directory;
    std::string source = "Pseudo";
};

std::map<std::string, double> price(ScriptPricer& pricer, const std::map<Date, std::string>& events,
                                    const GpuRun& r = GpuRun()) {
    return pricer.Price(V, r.spot, r.vol, r.r1, r.r2, r.model, events, r.paths, 0, false, 0.0, false, true, r.mode,
                        r.logLevel, r.params, "trace", r.directory, 0.05, r.fixings, 365, r.source);
}

// Mode 1 and emulated mode 3: equal averages and per-path values, within 1e-12 relative.
void expectSameRuns(const std::map<Date, std::string>& events, GpuRun r, const std::string& label) {
    // Two pricers, so that the path values of both runs are still there to compare at the end. The
    // run settings come in by value because the mode is changed here.
    ScriptPricer cpu, device;
    r.mode = 1;
    const auto expected = price(cpu, events, r);
    {
        ScopedBackend emulated(&ScriptGpuBackend::emulated());
        r.mode = 3;
        const auto got = price(device, events, r);
        ASSERT_EQ(got.size(), expected.size()) << label;
        // The tolerance is relative above 1 and absolute below: a value of 100 may differ by
        // 1e-10, one of 0.001 by 1e-12. Equal sizes together with at() for each expected name mean
        // that both runs have the same names.
        for (const auto& [name, value] : expected)
            EXPECT_NEAR(got.at(name), value, 1e-12 * std::max(1.0, std::abs(value))) << label << " " << name;
    }
    ASSERT_EQ(device.pathValues().size(), cpu.pathValues().size()) << label;
    // Averages would also agree if paths were swapped, so path i is compared with path i.
    for (const auto& [name, values] : cpu.pathValues()) {
        const auto& other = device.pathValues().at(name);
        ASSERT_EQ(other.size(), values.size()) << label << " " << name;
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(other[i], values[i], 1e-12 * std::max(1.0, std::abs(values[i])))
                << label << " " << name << " path " << i;
    }
}

const std::map<Date, std::string> kEuropean = {{plus(365), "OPT PAYS MAX(SPOT() - 100, 0)"}};

// A file that cannot be opened yields an empty string, and samples turns that into an empty
// result.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample part of a report: the price-path block and the event-spot rows.
std::string samples(const std::string& report) {
    // If "SimulationData={" is missing, the inner find gives npos, the outer one then finds
    // nothing either, and the result is empty. The report test asserts that the CPU sample is not
    // empty, so two missing samples cannot pass as equal.
    const auto from = report.find("<!-- \n");
    const auto to = report.find("\n}\n", report.find("SimulationData={"));
    return from == std::string::npos || to == std::string::npos ? std::string() : report.substr(from, to - from);
}


TEST(ScriptGpu, EmulatedDeviceGivesTheSingleThreadPrices) {
    // Removes the variable for the whole test, whatever the surrounding environment holds; the
    // last block sets it to 1 for its own scope and then returns to this state.
    ScopedEnv noDaily("KEZ_BS_DAILY_STEPS", nullptr);
    {
        ScriptPricer pricer;
        ScopedBackend emulated(&ScriptGpuBackend::emulated());
        GpuRun r;
        r.mode = 3;
        // A fixed number, not a comparison with the CPU: a mistake made by both sides alike would
        // pass expectSameRuns but not this.
        EXPECT_NEAR(price(pricer, kEuropean, r).at("OPT"), 9.94570465951689, 1e-12 * 9.95);
        // Discounting follows the CPU models: exp(-0.05), not the simple-interest 1 / 1.05.
        r.paths = 100;
        EXPECT_NEAR(price(pricer, {{plus(365), "OPT PAYS 1"}}, r).at("OPT"), 0.951229424500714, 1e-14);
    }
    expectSameRuns(kEuropean, GpuRun(), "european");
    {
        ScopedEnv daily("KEZ_BS_DAILY_STEPS", "1");
        const std::map<Date, std::string> threeEvents = {
            {V, "A = SPOT()"}, {plus(5), "B = SPOT()"}, {plus(10), "OPT PAYS MAX((A + B + SPOT()) / 3 - 100, 0)"}};
        GpuRun r;
        r.paths = 8;
        ScriptPricer pricer;
        ScopedBackend emulated(&ScriptGpuBackend::emulated());
        r.mode = 3;
        EXPECT_NEAR(price(pricer, threeEvents, r).at("OPT"), 0.877688253804655, 1e-12);
    }
}

TEST(ScriptGpu, EveryModelMatchesTheCpuPathForPathAroundTheValuationDate) {
    const std::vector<double> heston = {1.5, 0.04, 0.3, -0.6, 0.2};
    const std::vector<double> dupire = {0.01, 0.0, 0.05, 0.0, 0.0, 0.2};
    std::vector<double> dupireCurve = {0.01, 0.02, 0.05, 0.0, 0.01, 0.2, 100.0};
    for (int k = 0; k < 15; ++k)
        dupireCurve.push_back(100.0 * std::exp(0.02 * k / 4.0));
    // The cast gives the braced list one element type, which nullptr and a string literal would
    // not agree on. A null value runs the loop with the variable removed.
    for (const char* daily : {static_cast<const char*>(nullptr), "1"}) {
        ScopedEnv env("KEZ_BS_DAILY_STEPS", daily);
        for (int first : {-20, 0, 1, 30}) {
            for (std::int32_t model = 1; model <= 5; ++model) {
                GpuRun r;
                // Case 5 is not a model of its own: it is model 4 again with the longer parameter
                // list, 7 leading values and 15 curve points from 100 up to 100 * exp(0.07).
                r.model = model == 5 ? 4 : model;
                r.vol = model == 2 ? 20.0 : 0.2;
                r.params = model == 3 ? heston : model == 5 ? dupireCurve : dupire;
                r.paths = 300;
                // A gap in the fixings: the day -20 event reads the fixing of day -25.
                r.fixings = {{plus(-25), 97.0}, {plus(-5), 101.0}};
                // Just the first event can lie in the past: first = -20 gives days -20, 7 and 40,
                // and first = 30 gives 30, 37 and 70. The dates never coincide, which would drop
                // an event from the map. Payoff and counter both depend on A, so a wrong fixing or
                // first step shows in each later value.
                const std::map<Date, std::string> events = {
                    {plus(first), "A = SPOT()"},
                    {plus(std::max(first, 0) + 7), "IF SPOT() > A THEN N = N + 1 ENDIF"},
                    {plus(std::max(first, 0) + 40), "OPT PAYS MAX(SPOT() - A, 0) + N"}};
                expectSameRuns(events, r,
                               "model " + std::to_string(model) + " first " + std::to_string(first) +
                                   (daily ? " daily" : ""));
            }
        }
    }
}

// No event falls on the valuation date, so the paths have to be carried over the first 30 days
// before A is read.
TEST(ScriptGpu, HestonFirstEventAheadStepsDailyFromToday) {
    GpuRun r;
    r.model = 3;
    r.params = {2.0, 0.05, 0.4, -0.7, 0.25};
    r.paths = 500;
    expectSameRuns({{plus(30), "A = SPOT()"}, {plus(60), "OPT PAYS MAX(SPOT() - A, 0)"}}, r, "heston +30");
}

TEST(ScriptGpu, GridOfBlocksAndSilentSpareThreads) {
    struct Case {
        std::uint32_t paths;
        // Blocks are paths / 256 rounded up: 1000 paths need 4 blocks, leaving 24 of the 1024
        // threads spare, and 257 need 2, leaving 255. Spare threads must write nothing, which the
        // guard zones check.
        unsigned blocks;
    } cases[] = {{1000, 4}, {1, 1}, {256, 1}, {257, 2}};
    for (const Case& c : cases) {
        WatchingBackend backend;
        ScopedBackend selected(&backend);
        ScriptPricer pricer;
        GpuRun r;
        r.mode = 3;
        r.paths = c.paths;
        price(pricer, kEuropean, r);
        EXPECT_EQ(backend.blocks, c.blocks) << c.paths;
        EXPECT_EQ(backend.threads, 256u) << c.paths;
        EXPECT_FALSE(backend.guardSpoiled) << c.paths;
        EXPECT_EQ(pricer.pathValues().at("OPT").size(), c.paths);
        EXPECT_TRUE(backend.live.empty()) << c.paths;
    }
}

// The structs travel to the device as plain bytes, so a moved or resized member would be read
// there as something else. The gap from recordingOff at 40 to discountRate at 48 is part of the
// layout. ReportData repeats one pattern three times, a block every 16 bytes.
TEST(ScriptGpu, ConstantBlocksKeepTheirLayout) {
    EXPECT_EQ(sizeof(ScriptDeviceConstants), 64u);
    EXPECT_EQ(sizeof(ReportData), 48u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, today), 0u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, spot), 8u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, volatility), 16u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, rate1), 24u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, rate2), 32u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, recordingOff), 40u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, discountRate), 48u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, historyCount), 56u);
    EXPECT_EQ(offsetof(ScriptDeviceConstants, daysPerYear), 60u);
    EXPECT_EQ(offsetof(ReportData, pricePaths), 0u);
    EXPECT_EQ(offsetof(ReportData, pricePathLength), 8u);
    EXPECT_EQ(offsetof(ReportData, pricePathRows), 12u);
    EXPECT_EQ(offsetof(ReportData, eventSpots), 16u);
    EXPECT_EQ(offsetof(ReportData, variableValues), 32u);
    EXPECT_EQ(offsetof(ReportData, variableRows), 44u);
}

TEST(ScriptGpu, EveryFailingCallIsNamedFreesAllAndLeavesTheOutputs) {
    // An event before the valuation date, a fixing and a model with parameters are combined so
    // that one run passes through all eight kinds of device call; the check on the set of names
    // below confirms it.
    const std::map<Date, std::string> events = {{plus(-3), "A = SPOT()"},
                                                {plus(30), "OPT PAYS MAX(SPOT() - A, 0)"}};
    GpuRun r;
    r.model = 4;
    r.params = {0.01, 0.0, 0.05, 0.0, 0.0, 0.2};
    r.fixings = {{plus(-3), 99.0}};
    r.paths = 300;
    r.mode = 3;
    WatchingBackend clean;
    std::map<std::string, std::vector<double>> before;
    {
        ScopedBackend selected(&clean);
        ScriptPricer pricer;
        price(pricer, events, r);
        before = pricer.pathValues();
    }
    ASSERT_TRUE(clean.live.empty());
    const std::set<std::string> expectedCalls = {"cudaMemcpyToSymbol", "cudaMalloc",      "cudaMemcpy",
                                                 "cudaMemset",         "ScripingPricer launch", "cudaGetLastError",
                                                 "cudaDeviceSynchronize", "cudaFree"};
    EXPECT_EQ(std::set<std::string>(clean.names.begin(), clean.names.end()), expectedCalls);
    // The clean run fixed the number and order of calls; each round now repeats it with call k
    // failing. This relies on the sequence being the same in each run. The last rounds reach
    // cudaFree, so a failing release must be reported too and must not keep the remaining memory
    // from being freed.
    for (int k = 1; k <= clean.calls; ++k) {
        WatchingBackend faulty;
        faulty.failAt = k;
        ScopedBackend selected(&faulty);
        ScriptPricer pricer;
        GpuRun first = r;
        // A CPU run first, to fill the path values that the failed run must leave alone. It makes
        // no device calls, so the numbering still starts at the device run.
        first.mode = 1;
        price(pricer, events, first);
        const auto kept = pricer.pathValues();
        try {
            price(pricer, events, r);
            ADD_FAILURE() << "call " << k << " (" << clean.names[k - 1] << ") failed silently";
        } catch (const Error& e) {
            const std::string expected = "CUDA ERROR: " + clean.names[k - 1] + ": injected failure";
            // rfind with position 0 matches at the start alone, so the message must begin with
            // this text and may go on after it.
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << k << ": " << e.what();
        }
        EXPECT_TRUE(faulty.live.empty()) << "call " << k << " leaves " << faulty.live.size() << " allocations";
        EXPECT_EQ(pricer.pathValues(), kept) << k;
        EXPECT_EQ(kept, before);

        // The runner's own outputs stay as they were too.
        ScriptRunOutputs out;
        out.names = {"X"};
        out.averages = {42.0};
        // Starts the count again so that call k fails once more, now in runGpu called directly.
        // The names and averages set above are markers that a run writing its outputs too early
        // would overwrite.
        faulty.calls = 0;
        ScriptRunInputs in{V, 100, 0.2, 0.05, 0.02, 4, &events, 300, 0, false, 0.0, false, true, 6, r.params, "",
                           "", 0.05, &r.fixings, 365, "Pseudo", true};
        EXPECT_THROW(ScriptPricer::runGpu(in, out), Error) << k;
        EXPECT_EQ(out.names, std::vector<std::string>{"X"});
        EXPECT_EQ(out.averages, std::vector<double>{42.0});
        EXPECT_TRUE(faulty.live.empty()) << k;
    }
}

TEST(ScriptGpu, ReportSamplesMatchTheCpuAndAFailedSampleAllocationOnlyWarns) {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    const auto dir = std::filesystem::temp_directory_path() / ("kez_script_gpu_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::map<Date, std::string> events = {{plus(3), "A = SPOT()"}, {plus(9), "OPT PAYS MAX(SPOT() - A, 0)"}};
    GpuRun r;
    r.paths = 20;
    r.logLevel = 0;
    r.directory = (dir / "cpu").string();
    ScriptPricer cpu;
    const double expected = price(cpu, events, r).at("OPT");
    const std::string cpuSamples = samples(readFile(dir / "cpu" / "trace_vadovaz.md"));
    ASSERT_FALSE(cpuSamples.empty());

    r.mode = 3;
    {
        WatchingBackend backend;
        ScopedBackend selected(&backend);
        r.directory = (dir / "gpu").string();
        ScriptPricer device;
        EXPECT_NEAR(price(device, events, r).at("OPT"), expected, 1e-12 * std::max(1.0, expected));
        EXPECT_EQ(samples(readFile(dir / "gpu" / "trace_vadovaz.md")), cpuSamples);
        // Exact equality, stricter than the tolerance used for the average above.
        EXPECT_EQ(device.pathValues(), cpu.pathValues());
        EXPECT_TRUE(backend.live.empty());
    }
    {
        WatchingBackend backend;
        backend.failAt = 1; // the reporter's first device allocation
        ScopedBackend selected(&backend);
        r.directory = (dir / "nosamples").string();
        ScriptPricer device;
        testing::internal::CaptureStderr();
        const double value = price(device, events, r).at("OPT");
        const std::string err = testing::internal::GetCapturedStderr();
        // Makes sure the injected failure hit the reporter's allocation; had another call come
        // first, the checks below would prove something else. The price must still be right, and
        // the report shows zeros where the samples would be.
        EXPECT_EQ(backend.names.front(), "cudaMalloc");
        EXPECT_NE(err.find("cudaMalloc failed: injected failure\n"), std::string::npos) << err;
        EXPECT_NEAR(value, expected, 1e-12 * std::max(1.0, expected));
        const std::string text = readFile(dir / "nosamples" / "trace_vadovaz.md");
        EXPECT_NE(text.find("\t{0.000000, 0.000000}"), std::string::npos);
        EXPECT_TRUE(backend.live.empty());
    }
    // The error_code form does not throw, so a directory that cannot be removed does not fail the
    // test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(ScriptGpu, ConcurrentPricingsKeepTheirOwnConstants) {
    WatchingBackend backend;
    // Widens the gap between a pricing's constant upload and its launch.
    backend.pauseAfterConstants = std::chrono::milliseconds(2);
    // Reference prices from the CPU, taken before the watching backend is selected. If one
    // pricing's upload landed between the other's upload and launch, a run at spot 90 would return
    // the price for 110.
    std::map<double, double> expected;
    for (double spot : {90.0, 110.0}) {
        ScriptPricer pricer;
        GpuRun r;
        r.spot = spot;
        r.paths = 50;
        expected[spot] = price(pricer, kEuropean, r).at("OPT");
    }
    ScopedBackend selected(&backend);
    std::map<double, std::vector<double>> got;
    std::vector<std::thread> threads;
    // The watching backend guards only its own bookkeeping; the pricer's mutex is what keeps the
    // two pricings' constants apart.
    for (double spot : {90.0, 110.0}) {
        got[spot];
        // spot is copied into the thread, since the loop variable ends with its iteration while
        // the thread runs on.
        threads.emplace_back([&, spot] {
            for (int k = 0; k < 10; ++k) {
                ScriptPricer pricer;
                GpuRun r;
                r.spot = spot;
                r.paths = 50;
                r.mode = 3;
                got[spot].push_back(price(pricer, kEuropean, r).at("OPT"));
            }
        });
    }
    // Joined before the comparisons read the results and before the backend and its selection go
    // out of scope.
    for (auto& t : threads)
        t.join();
    for (const auto& [spot, values] : got)
        for (double v : values)
            EXPECT_NEAR(v, expected[spot], 1e-12 * std::max(1.0, expected[spot])) << spot;
}

TEST(ScriptGpu, DispatchAndRefusals) {
    // Quasi-random sources stay on the CPU threads: the device sees no call.
    {
        WatchingBackend backend;
        ScopedBackend selected(&backend);
        ScriptPricer pricer;
        GpuRun r;
        r.mode = 3;
        r.paths = 100;
        r.source = "sobol";
        price(pricer, kEuropean, r);
        EXPECT_EQ(backend.calls, 0);
    }
    // An unknown model fails before any device call.
    {
        WatchingBackend backend;
        ScopedBackend selected(&backend);
        ScriptPricer pricer;
        GpuRun r;
        r.mode = 3;
        r.model = 7;
        try {
            price(pricer, kEuropean, r);
            ADD_FAILURE() << "model 7 priced";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Unknown model type!");
        }
        EXPECT_EQ(backend.calls, 0);
    }
    // The build's own backend: without nvcc there is none; with it but without a driver the first
    // runtime call fails and says so.
    ScopedBackend none(nullptr);
    // With a device the pricing below would succeed, so there would be no error to check. The skip
    // leaves the function, and the ScopedBackend still restores the former selection.
    if (HasCudaDevice())
        GTEST_SKIP() << "a CUDA device is present";
    ScriptPricer pricer;
    GpuRun r;
    r.paths = 10;
    price(pricer, kEuropean, r);
    const auto kept = pricer.pathValues();
    r.mode = 3;
    try {
        price(pricer, kEuropean, r);
        ADD_FAILURE() << "priced without a device";
    } catch (const Error& e) {
#if defined(KEZ_HAVE_CUDA)
        EXPECT_EQ(std::string(e.what()).rfind("CUDA ERROR: cudaMemcpyToSymbol: ", 0), 0u) << e.what();
#else
        EXPECT_EQ(std::string(e.what()).rfind("No GPU Installed!", 0), 0u) << e.what();
#endif
    }
    // As with injected failures, the refused run must leave the path values of the CPU run before
    // it unchanged.
    EXPECT_EQ(pricer.pathValues(), kept);
}

} // namespace script_gpu_test
} // namespace
