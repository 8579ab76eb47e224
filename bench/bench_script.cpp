// Payoff scripts: parsing long event texts, preparing a script of many events, and the token
// scanner against the regular expression it replaced.
#include <benchmark/benchmark.h>

#include "kez/script/ScriptParser.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace bench_script {

namespace {

// About 15 bytes a statement: assignments, payments and IF blocks of a typical product script.
std::string scriptText(int statements) {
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
    for (int i = 0; i < 1098; ++i)
        events.emplace(kez::Date(45000 + i), scriptText(20));
    for (auto _ : state) {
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
    const std::regex pattern(R"([\w.]+|[/-]|,|;|:|[\(\)\+\*\^]|!=|>=|<=|[<>=])");
    for (auto _ : state) {
        std::vector<std::string> tokens;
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

} // namespace

} // namespace bench_script
} // namespace
