// Tree and compiled evaluation of generated scripts, and the fuzzy evaluator's weights, on paths
// of awkward spots (0, negative, NaN, infinities, -0.0) and discounts of 1 and below.
#include "fuzz/ScriptGenerator.hpp"

#include "kez/script/ScriptProduct.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using kez::EventState;
using kez::ScriptProduct;

// Bit for bit, except that any NaN matches any NaN: which NaN an operation with two NaN operands
// passes on depends on how the compiler orders them.
bool sameDouble(double a, double b) {
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool buildScript(const std::vector<std::string>& texts, bool fuzzy, ScriptProduct& product, std::size_t& depth) {
    std::map<kez::Date, std::string> events;
    for (std::size_t i = 0; i < texts.size(); ++i)
        events.emplace(kez::Date(45000 + static_cast<int>(i)), texts[i]);
    try {
        product.setEvents(events);
        depth = product.prepare(fuzzy, false);
        return true;
    } catch (const std::exception&) {
        return false; // beyond the evaluators' stacks: refused, not evaluated
    }
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts)
        out += "[" + text + "]";
    return out;
}

class ScriptPaths {
public:
    explicit ScriptPaths(std::uint32_t seed) : m_rng(seed) {}

    std::vector<EventState> next(std::size_t events) {
        static const double spots[] = {0.0, -0.0, -1.5, std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()};
        static const double discounts[] = {1.0, 0.97, 0.5};
        std::vector<EventState> states(events);
        for (auto& state : states) {
            const std::uint32_t pick = m_rng() % 12;
            state.spot = pick < 6 ? spots[pick] : 0.1 + static_cast<double>(m_rng() % 20000) / 100.0;
            state.discount = discounts[m_rng() % 3];
        }
        return states;
    }

private:
    std::mt19937 m_rng;
};

// The compiled form's square root is taken in single precision. Its other differences by design (a
// ">=" of a constant in (-1e-12, 0) holds; no product is folded by the domain pass here) do not
// arise from this grammar's seeds: every other difference is a fault.
bool knownDifference(const std::string& text) { return text.find("SQRT(") != std::string::npos; }

TEST(ScriptDifferential, TreeAndCompiledAgree) {
    constexpr int kScripts = 10000;
    kez_fuzz::ScriptGenerator generator(2024);
    ScriptPaths paths(7);
    int refused = 0;
    int compared = 0;
    int whitelisted = 0;
    for (int s = 0; s < kScripts; ++s) {
        const std::vector<std::string> texts = generator.script();
        ScriptProduct product;
        std::size_t depth = 0;
        if (!buildScript(texts, false, product, depth)) {
            ++refused;
            continue;
        }
        kez::Evaluator<double> evaluator = product.makeEvaluator();
        product.compile();
        std::vector<double> compiled;
        const bool known = knownDifference(joined(texts));
        for (int p = 0; p < 3; ++p) {
            const std::vector<EventState> states = paths.next(texts.size());
            product.evaluate(states, evaluator);
            product.evaluateCompiled(states, compiled);
            for (std::size_t v = 0; v < compiled.size(); ++v) {
                if (sameDouble(evaluator.variables()[v], compiled[v]))
                    continue;
                if (known) {
                    ++whitelisted;
                    continue;
                }
                ADD_FAILURE() << "script " << joined(texts) << " variable " << product.variableNames[v]
                              << ": tree " << evaluator.variables()[v] << ", compiled " << compiled[v];
                return;
            }
            ++compared;
        }
    }
    EXPECT_LT(refused, kScripts / 5);
    EXPECT_GT(compared, 2 * kScripts);
    EXPECT_GT(whitelisted, 0); // the square root is reached
    RecordProperty("whitelisted", whitelisted);
}

// A condition's fuzzy weight shows as W after "IF c THEN W = 1 ELSE W = 0 ENDIF": c * 1 + (1 - c) * 0.
TEST(ScriptDifferential, FuzzyWeightsStayWithinZeroAndOne) {
    kez_fuzz::ScriptGenerator generator(99);
    ScriptPaths paths(11);
    int blended = 0;
    for (int s = 0; s < 2000; ++s) {
        const std::string text = "A = SPOT() / 50\nIF " + generator.condition(2) + " THEN W = 1 ELSE W = 0 ENDIF";
        ScriptProduct product;
        std::size_t depth = 0;
        if (!buildScript({text}, true, product, depth))
            continue;
        kez::FuzzyEvaluator<double> evaluator = product.makeFuzzyEvaluator(depth, 1.0);
        std::size_t w = 0;
        while (product.variableNames[w] != "W")
            ++w;
        for (int p = 0; p < 3; ++p) {
            product.evaluateFuzzy(paths.next(1), evaluator);
            const double weight = evaluator.variables()[w];
            EXPECT_FALSE(weight < 0.0 || weight > 1.0) << text << ": " << weight;
            blended += weight > 0.0 && weight < 1.0;
        }
    }
    EXPECT_GT(blended, 0);
}

// With every spot half-way between the whole numbers the conditions test against, each weight is
// exactly 0 or 1 and the fuzzy evaluator takes the exact evaluator's branches.
TEST(ScriptDifferential, FuzzyEqualsExactFarFromBoundaries) {
    kez_fuzz::ScriptGenerator::Options options;
    options.spotConditionsOnly = true;
    kez_fuzz::ScriptGenerator generator(5, options);
    std::mt19937 rng(3);
    int compared = 0;
    for (int s = 0; s < 2000; ++s) {
        const std::vector<std::string> texts = generator.script();
        ScriptProduct exact;
        ScriptProduct fuzzy;
        std::size_t exactDepth = 0;
        std::size_t fuzzyDepth = 0;
        if (!buildScript(texts, false, exact, exactDepth) || !buildScript(texts, true, fuzzy, fuzzyDepth))
            continue;
        kez::Evaluator<double> tree = exact.makeEvaluator();
        kez::FuzzyEvaluator<double> smooth = fuzzy.makeFuzzyEvaluator(fuzzyDepth, 0.5);
        std::vector<EventState> states(texts.size());
        for (auto& state : states)
            state = EventState{0.5 + static_cast<double>(rng() % 11) - (rng() % 4 == 0 ? 1.0 : 0.0), 0.97};
        exact.evaluate(states, tree);
        fuzzy.evaluateFuzzy(states, smooth);
        ASSERT_EQ(exact.variableNames, fuzzy.variableNames);
        for (std::size_t v = 0; v < exact.variableNames.size(); ++v)
            ASSERT_TRUE(sameDouble(tree.variables()[v], smooth.variables()[v]))
                << joined(texts) << " variable " << exact.variableNames[v] << ": exact " << tree.variables()[v]
                << ", fuzzy " << smooth.variables()[v];
        ++compared;
    }
    // The generator's LOG of 0 (an unassigned variable) and SQRT of a negative constant refuse at
    // preparation, by name, as a division by {0} does: a few of its scripts are not compared.
    EXPECT_GT(compared, 1700);
}

} // namespace
