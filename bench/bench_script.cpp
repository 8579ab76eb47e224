// Payoff scripts: parsing long event texts, preparing a script of many events, the token scanner
// against the regular expression it replaced, one path's evaluation by the tree, fuzzy and compiled
// forms (per statement count and event count), and the XORWOW and Halton generators.
#include <benchmark/benchmark.h>

#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/script/BasicRanGenCUDA.hpp"
#include "kez/script/QmcRanGen.hpp"
#include "kez/script/ScriptParser.hpp"
#include "kez/script/ScriptPricer.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace bench_script {

namespace {

// About 15 bytes a statement: assignments, payments and IF blocks of a typical product script.
std::string scriptText(int statements) {
    // Cycles through four statement shapes, so any four in a row hold two assignments, an IF block
    // and a payment. The i % 7 and i % 10 terms vary names and constants: statement 8 gives A1 =
    // SPOT()*2 and statement 9 gives B=(A1+9)/3.
    std::string text;
    for (int i = 0; i < statements; ++i) {
        switch (i % 4) {
        case 0:
            text += "A" + std::to_string(i % 7) + " = SPOT()*2\n";
            break;
        case 1:
            text += "B=(A1+" + std::to_string(i % 10) + ")/3\n";
            break;
        case 2:
            text += "IF B>1 THEN N=N+1 ENDIF\n";
            break;
        default:
            text += "OPT PAYS MAX(B,0)\n";
            break;
        }
    }
    return text;
}

void BM_ScriptParseEventText(benchmark::State& state) {
    // The text is built before the loop, so string building stays out of the timing.
    const std::string text = scriptText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kez::StatementList statements = kez::parseEventScript(text);
        benchmark::DoNotOptimize(statements.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ScriptParseEventText)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 1,098 events of 20 statements, prepared with fuzzy evaluation (every pass runs).
void BM_ScriptPrepareManyEvents(benchmark::State& state) {
    std::map<kez::Date, std::string> events;
    // Consecutive serial numbers give distinct keys. With a repeated date emplace would keep the
    // first text and the script would have fewer events.
    for (int i = 0; i < 1098; ++i)
        events.emplace(kez::Date(45000 + i), scriptText(20));
    for (auto _ : state) {
        // Each pass prepares a newly built script, so no pass starts from one that is already
        // prepared. Building it and setting its events happen while the clock is stopped, which
        // leaves prepare as the timed work.
        state.PauseTiming();
        kez::ScriptProduct script;
        script.setEvents(events);
        state.ResumeTiming();
        benchmark::DoNotOptimize(script.prepare(true, false));
    }
}
BENCHMARK(BM_ScriptPrepareManyEvents)->Unit(benchmark::kMillisecond);

std::string scannerText() {
    std::string text = scriptText(7000);
    // Four statements take 67 bytes, so 7,000 of them make 117,250 and the resize cuts the text to
    // exactly 100,000. The cut falls inside an IF block, right after its THEN, so this text suits
    // token scanning and not parsing.
    text.resize(100000, ' ');
    return text;
}

void BM_ScriptScanTokens(benchmark::State& state) {
    const std::string text = scannerText();
    for (auto _ : state) {
        std::vector<std::string> tokens = kez::splitTokens(text);
        benchmark::DoNotOptimize(tokens.data());
    }
}
BENCHMARK(BM_ScriptScanTokens)->Unit(benchmark::kMillisecond);

void BM_ScriptScanTokensRegex(benchmark::State& state) {
    const std::string text = scannerText();
    // Alternatives are tried from left to right, so the two-character comparisons must stand
    // before the single-character class: otherwise >= would come out as > and =. Blanks and line
    // breaks match no alternative and are skipped. The pattern is compiled once, outside the timed
    // loop.
    const std::regex pattern(R"([\w.]+|[/-]|,|;|:|[\(\)\+\*\^]|!=|>=|<=|[<>=])");
    for (auto _ : state) {
        std::vector<std::string> tokens;
        // Every match takes at least one character, so the text length is an upper bound on the
        // token count and the vector does not reallocate while it fills.
        tokens.reserve(text.size());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            std::string token = it->str();
            for (char& c : token)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            tokens.push_back(std::move(token));
        }
        benchmark::DoNotOptimize(tokens.data());
    }
}
BENCHMARK(BM_ScriptScanTokensRegex)->Unit(benchmark::kMillisecond);

// Per block of ten statements: arithmetic, a MAX, one IF with ELSE and a payment.
std::string evaluationEvent(int statements) {
    // Every result feeds later statements, so the order matters: H needs G, G needs F and E, and
    // those need C and D. Twenty statements run the block twice, forty run it four times.
    static const char* const block[] = {
        "A = SPOT() * 1.01 - 3", "B = (A + 2) / 3", "C = MAX(A, B, 0)", "D = A * B - C / 7",
        "IF A > B THEN N = N + 1 ELSE N = N - 1 ENDIF", "E = (D + C) * 0.5 - A", "F = MAX(E, 1) + MIN(D, 2)",
        "G = F * F - E", "H = G / (1 + C) + 4", "OPT PAYS MAX(H - 100, 0)"};
    std::string text;
    for (int i = 0; i < statements; ++i)
        text += std::string(block[i % 10]) + "\n";
    return text;
}

// Returns the script with its events set but not prepared, because the callers prepare it with
// different flags: true first for the fuzzy form, false for the tree and compiled forms.
kez::ScriptProduct evaluationScript(int statements, int events) {
    std::map<kez::Date, std::string> texts;
    for (int i = 0; i < events; ++i)
        texts.emplace(kez::Date(45000 + i), evaluationEvent(statements));
    kez::ScriptProduct script;
    script.setEvents(texts);
    return script;
}

// One state per event, in date order, so the count must be the one given to evaluationScript. Four
// events get first values of 95, 97.5, 100 and 102.5, each with 0.99 as the second.
std::vector<kez::EventState> evaluationStates(int events) {
    std::vector<kez::EventState> states;
    for (int i = 0; i < events; ++i)
        states.push_back({95.0 + 2.5 * i, 0.99});
    return states;
}

// Arguments: statements per event, events.
void BM_ScriptEvaluateTree(benchmark::State& state) {
    kez::ScriptProduct script = evaluationScript(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Preparation comes before the evaluator is made. Both are done once outside the loop, so the
    // timing covers evaluation of a single path and the evaluator is reused from pass to pass.
    script.prepare(false, false);
    kez::Evaluator<double> evaluator = script.makeEvaluator();
    const std::vector<kez::EventState> states = evaluationStates(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        script.evaluate(states, evaluator);
        benchmark::DoNotOptimize(evaluator.variables().data());
    }
}
BENCHMARK(BM_ScriptEvaluateTree)->Args({20, 1})->Args({40, 1})->Args({20, 4});

void BM_ScriptEvaluateFuzzy(benchmark::State& state) {
    kez::ScriptProduct script = evaluationScript(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The depth returned here is needed to build the fuzzy evaluator, so prepare cannot be moved
    // below that call.
    const std::size_t depth = script.prepare(true, false);
    kez::FuzzyEvaluator<double> evaluator = script.makeFuzzyEvaluator(depth, 1.0);
    const std::vector<kez::EventState> states = evaluationStates(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        script.evaluateFuzzy(states, evaluator);
        benchmark::DoNotOptimize(evaluator.variables().data());
    }
}
BENCHMARK(BM_ScriptEvaluateFuzzy)->Args({20, 1})->Args({40, 1})->Args({20, 4});

void BM_ScriptEvaluateCompiled(benchmark::State& state) {
    kez::ScriptProduct script = evaluationScript(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    script.prepare(false, false);
    // The compiled form takes three steps in order: prepare, compile, then a variable vector with
    // one slot per variable name. The caller owns that vector and the same storage serves every
    // pass.
    script.compile();
    std::vector<double> variables(script.variableNames.size());
    const std::vector<kez::EventState> states = evaluationStates(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        script.evaluateCompiled(states, variables);
        benchmark::DoNotOptimize(variables.data());
    }
}
BENCHMARK(BM_ScriptEvaluateCompiled)->Args({20, 1})->Args({40, 1})->Args({20, 4});

// Normals per second of one generator: draws of 1000.
void BM_ScriptXorwowNormals(benchmark::State& state) {
    kez::BasicRanGenCUDA generator(0);
    // The 1000 numbers asked for here must agree with the factor in SetItemsProcessed, or the
    // reported rate is wrong.
    generator.initPath(1000, 0);
    for (auto _ : state) {
        generator.generate();
        benchmark::DoNotOptimize(generator.numbers().data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptXorwowNormals);

// The runner's order: path k + 1 right after path k.
void BM_ScriptXorwowNextPath(benchmark::State& state) {
    kez::BasicRanGenCUDA generator(0);
    std::uint64_t path = 1000000;
    generator.initPath(2, path);
    for (auto _ : state) {
        // The increment comes before the call, so the first timed path is 1,000,001, directly
        // after the one positioned above. Starting elsewhere would add one jump to the sequence
        // being measured.
        generator.initPath(2, ++path);
        benchmark::DoNotOptimize(generator.next());
    }
}
BENCHMARK(BM_ScriptXorwowNextPath);

// Positioning at an arbitrary path: the walk over the base-4 digits.
void BM_ScriptXorwowAnyPath(benchmark::State& state) {
    kez::BasicRanGenCUDA generator(0);
    std::uint64_t path = 0x2bd5a3f1;
    for (auto _ : state) {
        // Scatters the path numbers, so successive calls are not neighbours as in the next-path
        // benchmark. The mask keeps the path below 2^31, and its product with the multiplier then
        // stays below 2^62, so the 64-bit arithmetic does not wrap.
        path = (path * 1103515245u + 12345u) & 0x7fffffffu;
        generator.initPath(2, path);
        benchmark::DoNotOptimize(generator.next());
    }
}
BENCHMARK(BM_ScriptXorwowAnyPath);

void BM_ScriptHaltonDraw(benchmark::State& state) {
    kez::QmcRanGen generator(0);
    std::uint64_t path = 0;
    for (auto _ : state) {
        // Paths run 0, 1, 2 and so on, with 20 numbers each. Positioning and generation are timed
        // together.
        generator.initPath(20, path++);
        generator.generate();
        benchmark::DoNotOptimize(generator.numbers().data());
    }
}
BENCHMARK(BM_ScriptHaltonDraw);

} // namespace

// Whole pricing runs of the script Monte Carlo (Black-Scholes, compiled, no report). Per path-step
// and per path figures are in the counters.
std::map<kez::Date, std::string> pricerEvents(int kind) {
    // Kinds 0 and 1 get the same single payoff 365 days out; what separates them is the
    // KEZ_BS_DAILY_STEPS setting made by the caller.
    const kez::Date v(15, 1, 2025);
    std::map<kez::Date, std::string> events;
    if (kind == 2) {
        for (int d = 1; d <= 365; ++d)
            events[kez::Date(v.SerialNumber() + d)] = "IF SPOT() <= 95 THEN KO = 1 ENDIF";
        // Replaces the text the loop stored for day 365. The barrier test is repeated ahead of the
        // payoff, so a path that first touches 95 on the last day is knocked out before it can be
        // paid.
        events[kez::Date(v.SerialNumber() + 365)] =
            "IF SPOT() <= 95 THEN KO = 1 ENDIF\nIF KO = 0 THEN OPT PAYS MAX(SPOT() - 100, 0) ENDIF";
    } else {
        events[kez::Date(v.SerialNumber() + 365)] = "OPT PAYS MAX(SPOT() - 100, 0)";
    }
    return events;
}

// range(0): 0 event-stepped European, 1 daily European, 2 daily down-and-out; range(1): run mode
// (3: the GPU branch on the emulated device, 4: on the build's CUDA device, skipped without one);
// range(2): paths.
void BM_ScriptPricerRun(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    // This check stands before the backend and the environment are changed, so the early return
    // leaves nothing to restore.
    if (mode == 4 && !kez::HasCudaDevice()) {
        state.SkipWithError("no CUDA device");
        return;
    }
    // Mode 3 installs the emulated backend and the other modes pass null. The backend returned
    // here is put back after the loop, so later benchmarks in the same process are not left on
    // this one.
    kez::ScriptGpuBackend* previous =
        kez::ScriptGpuBackend::setForTesting(mode == 3 ? &kez::ScriptGpuBackend::emulated() : nullptr);
    const auto events = pricerEvents(kind);
    const auto paths = static_cast<std::uint32_t>(state.range(2));
    if (kind == 0)
        unsetenv("KEZ_BS_DAILY_STEPS");
    else
        setenv("KEZ_BS_DAILY_STEPS", "1", 1);
    setenv("KEZ_NUM_THREADS", "4", 1);
    const std::map<kez::Date, double> fixings;
    kez::ScriptPricer pricer;
    for (auto _ : state) {
        // Mode 4 exists only in this benchmark: the pricer receives run mode 3 for it, and the
        // backend chosen above tells the emulated run from the device run.
        auto result = pricer.Price(kez::Date(15, 1, 2025), 100, 0.2, 0.05, 0.02, 1, events, paths, 0, false, 0.0,
                                   false, true, mode == 4 ? 3 : mode, 6, {}, "bench", "", 0.05, fixings, 365,
                                   "Pseudo", false);
        benchmark::DoNotOptimize(result);
    }
    kez::ScriptGpuBackend::setForTesting(previous);
    unsetenv("KEZ_BS_DAILY_STEPS");
    unsetenv("KEZ_NUM_THREADS");
    const double steps = kind == 0 ? 1.0 : 365.0;
    // Rate and invert together give elapsed time divided by the total. For kind 1 at 20,000 paths,
    // each iteration counts 20,000 * 365 = 7.3 million path-steps.
    state.counters["time_per_path_step"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * paths * steps,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["paths_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * paths, benchmark::Counter::kIsRate);
}
// Wall-clock time is used because work can run on worker threads or a device, which the main
// thread's CPU time would not show. Each Args triple is kind, run mode and paths.
BENCHMARK(BM_ScriptPricerRun)
    ->Args({0, 1, 100000})
    ->Args({1, 1, 20000})
    ->Args({2, 1, 20000})
    ->Args({1, 1, 100000})
    ->Args({1, 2, 100000})
    // The emulated device against run mode 1 on the same scripts (it may take at most 1.5 times as
    // long), and a device against the worker threads at a million paths.
    ->Args({0, 3, 100000})
    ->Args({1, 3, 20000})
    ->Args({2, 3, 20000})
    ->Args({0, 2, 1000000})
    ->Args({0, 4, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace bench_script
} // namespace
