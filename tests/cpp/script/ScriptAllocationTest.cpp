// Per-path work allocates nothing: the evaluator states, interpreter frames and generator buffers
// are made once per run. The global operator new of this test program counts calls; it only counts
// and passes on to malloc, so the other tests of the program see no change.
#include "kez/script/BasicRanGenCUDA.hpp"
#include "kez/script/QmcRanGen.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> scriptAllocationCount{0};
} // namespace

void* operator new(std::size_t size) {
    scriptAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

long allocationsDuring(const std::function<void()>& work) {
    const long before = scriptAllocationCount.load();
    work();
    return scriptAllocationCount.load() - before;
}

TEST(ScriptAllocation, NoAllocationPerPath) {
    kez::ScriptProduct product;
    product.setEvents({{kez::Date(45000), "A = SPOT() - 100\nIF A > 0; 2 THEN X = MAX(A, 1, SPOT() / 2) ELSE X = 0 ENDIF"},
                       {kez::Date(45001), "OPT PAYS SMOOTH(SPOT() - 100, X, 1, 4) + 1 + 2 + 3 + 4 + 5"},
                       {kez::Date(45002), "IF SPOT() > 90 AND X > 1 THEN OPT PAYS 1 ENDIF"}});
    const std::size_t depth = product.prepare(true, false);
    kez::Evaluator<double> exact = product.makeEvaluator();
    kez::FuzzyEvaluator<double> fuzzy = product.makeFuzzyEvaluator(depth, 1.0);
    std::vector<kez::EventState> states = product.makeEventStates();
    std::vector<double> variables(product.variableNames.size());
    std::vector<double> record(product.events.size() * product.variableNames.size());
    kez::BasicRanGenCUDA xorwow(0);
    kez::QmcRanGen halton(0);
    xorwow.initPath(3, 0);
    halton.initPath(3, 0);
    kez::xorwowSkipMatrix(0); // built once per process, before the first path
    product.compile();

    const long count = allocationsDuring([&] {
        for (std::uint64_t path = 0; path < 200; ++path) {
            xorwow.initPath(3, path);
            xorwow.generate();
            halton.initPath(3, path);
            halton.generate();
            for (std::size_t i = 0; i < states.size(); ++i)
                states[i] = kez::EventState{80.0 + 10.0 * xorwow.numbers()[i] + halton.numbers()[i], 0.99};
            product.evaluate(states, exact);
            product.evaluateFuzzy(states, fuzzy);
            product.evaluateCompiled(states, variables, record.data());
        }
    });
    EXPECT_EQ(count, 0);
    // The counter sees allocations at all.
    EXPECT_GT(allocationsDuring([] { std::vector<double> v(10); }), 0);
}

} // namespace
