#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/math/DESolver.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace de_solver_test {

namespace {

using Vec = std::vector<double>;

// A bowl with its minimum 0 at (1, -2, 0.5); records every trial it is asked about.
class Bowl : public kez::DESolver {
public:
    Bowl(int dim, int pop) : DESolver(dim, pop) {}
    double EnergyFunction(Vec& trial, bool& atSolution) override {
        trials.push_back(trial);
        // Candidates are visited in order, so this trial belongs to candidate (count - 1) mod size.
        candidatesSeen.push_back(Candidates()[(trials.size() - 1) % Population()]);
        double e = 0.0;
        for (std::size_t i = 0; i < trial.size(); ++i) e += (trial[i] - centre[i]) * (trial[i] - centre[i]);
        if (stopAtFirst) atSolution = true;
        return e;
    }
    Vec centre{1.0, -2.0, 0.5};
    bool stopAtFirst = false;
    std::vector<Vec> trials;
    std::vector<Vec> candidatesSeen;
};

using kez_test::errorMessage;

TEST(DESolver, MinimisesABowl) {
    for (int strategy : {0, 1, 2, 6, 9}) {
        Bowl bowl(3, 30);
        bowl.Setup({-5, -5, -5}, {5, 5, 5}, strategy, 0.7, 0.9);
        EXPECT_FALSE(bowl.Solve(300));
        EXPECT_EQ(bowl.Generations(), 300);
        EXPECT_LT(bowl.Energy(), 1e-10) << strategy;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(bowl.Solution()[i], bowl.centre[i], 1e-5) << strategy;
    }
}

// Before any trial has been accepted there is no best candidate, only the placeholder of zeros
// that Setup leaves. The rules built on the best vector must take their first trial from the
// population, not from that placeholder, or a box away from zero is left at the first step.
TEST(DESolver, BestBasedRulesStartFromThePopulation) {
    struct Case {
        int strategy;
        double reach; // how many bound widths a mutation can move away from its base: F or 2F
    };
    const double scale = 0.5;
    for (Case c : {Case{0, scale}, Case{2, scale}, Case{3, 2 * scale}, Case{5, scale}, Case{7, scale},
                   Case{8, 2 * scale}}) {
        Bowl bowl(3, 12);
        bowl.centre = {15.0, 12.0, 18.0};
        bowl.Setup({10, 10, 10}, {20, 20, 20}, c.strategy, scale, 0.9);
        EXPECT_EQ(bowl.Solution(), (Vec{0, 0, 0}));
        bowl.Solve(1);
        ASSERT_FALSE(bowl.trials.empty());
        // The first trial's base (candidate 0, or for rand-to-best a point between it and the
        // best) lies in [10, 20], so every coordinate lies within reach * 10 of that box; built
        // around zeros, its mutated coordinates would lie within reach * 10 of zero instead.
        for (double x : bowl.trials[0]) {
            EXPECT_GE(x, 10.0 - c.reach * 10.0) << c.strategy;
            EXPECT_LE(x, 20.0 + c.reach * 10.0) << c.strategy;
        }
    }
}

TEST(DESolver, RunsAreReproducible) {
    Bowl first(3, 10);
    first.Setup({-5, -5, -5}, {5, 5, 5}, 1, 0.7, 0.5);
    first.Solve(20);
    Bowl second(3, 10);
    second.Setup({-5, -5, -5}, {5, 5, 5}, 1, 0.7, 0.5);
    second.Solve(20);
    EXPECT_EQ(first.Solution(), second.Solution());
    EXPECT_EQ(first.Energy(), second.Energy());
}

TEST(DESolver, SetupFillsThePopulationWithinBounds) {
    Bowl bowl(3, 8);
    bowl.Setup({-1, 0, 2}, {1, 0.5, 2}, 1, 0.7, 0.5);
    for (const Vec& c : bowl.Candidates()) {
        ASSERT_EQ(c.size(), 3u);
        EXPECT_GE(c[0], -1.0);
        EXPECT_LT(c[0], 1.0);
        EXPECT_GE(c[1], 0.0);
        EXPECT_LT(c[1], 0.5);
        EXPECT_EQ(c[2], 2.0); // an empty interval gives its one value
    }
    for (double e : bowl.CandidateEnergies()) EXPECT_EQ(e, 1e20);
    EXPECT_EQ(bowl.Solution(), (Vec{0, 0, 0}));
}

TEST(DESolver, ZeroGenerationsAndEarlyStop) {
    Bowl idle(3, 8);
    idle.Setup({-1, -1, -1}, {1, 1, 1}, 1, 0.7, 0.5);
    EXPECT_FALSE(idle.Solve(0));
    EXPECT_EQ(idle.Energy(), 1e20);
    EXPECT_EQ(idle.Generations(), 0);

    Bowl stop(3, 8);
    stop.stopAtFirst = true;
    stop.Setup({-1, -1, -1}, {1, 1, 1}, 1, 0.7, 0.5);
    EXPECT_TRUE(stop.Solve(50));
    EXPECT_EQ(stop.Generations(), 1);
    EXPECT_EQ(stop.trials.size(), 8u); // the generation runs to its end
}

TEST(DESolver, ZeroCrossoverProbability) {
    // Exponential crossover leaves each trial a copy of its candidate.
    Bowl exp(3, 6);
    exp.Setup({-1, -1, -1}, {1, 1, 1}, 1, 0.7, 0.0);
    exp.Solve(1);
    for (std::size_t k = 0; k < exp.trials.size(); ++k) EXPECT_EQ(exp.trials[k], exp.candidatesSeen[k]);
    // Binomial crossover still changes exactly one coordinate.
    Bowl bin(3, 6);
    bin.Setup({-1, -1, -1}, {1, 1, 1}, 6, 0.7, 0.0);
    bin.Solve(1);
    for (std::size_t k = 0; k < bin.trials.size(); ++k) {
        int changed = 0;
        for (int i = 0; i < 3; ++i) changed += bin.trials[k][i] != bin.candidatesSeen[k][i];
        EXPECT_EQ(changed, 1);
    }
}

TEST(DESolver, Refusals) {
    Bowl bowl(3, 8);
    EXPECT_EQ(errorMessage([&] { bowl.Setup({-1, -1}, {1, 1, 1}, 1, 0.7, 0.5); }),
              "Size of min and max must be equal to number of dimensions.");
    EXPECT_NE(kez_test::errorWhat([&] { bowl.Setup({-1, -1, -1}, {1, 1}, 1, 0.7, 0.5); }).find("kez::DESolver::Setup"),
              std::string::npos);
    EXPECT_NE(errorMessage([&] { bowl.Setup({1, -1, -1}, {-1, 1, 1}, 1, 0.7, 0.5); }), "<nothing thrown>");

    // A uniform draw is redrawn until it falls below the upper bound, which never happens when the
    // span of the bounds is infinite or overflows; such bounds are refused before any draw.
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();
    for (const auto& bounds : std::vector<std::pair<Vec, Vec>>{{{-inf, -1, -1}, {1, 1, 1}},
                                                              {{-1, -1, -1}, {1, inf, 1}},
                                                              {{-1, -1, -huge}, {1, 1, huge}}}) {
        Bowl wide(3, 8);
        EXPECT_NE(errorMessage([&] { wide.Setup(bounds.first, bounds.second, 1, 0.7, 0.5); }), "<nothing thrown>");
        EXPECT_TRUE(wide.Candidates()[0].empty());
    }
    Bowl halfRange(3, 8);
    EXPECT_NO_THROW(halfRange.Setup({-huge / 2, -1, -1}, {huge / 2, 1, 1}, 1, 0.7, 0.5));

    // A population too small for the rule's distinct samples would never finish drawing them.
    struct Case {
        int strategy;
        int smallest;
    };
    for (Case c : {Case{0, 3}, Case{1, 4}, Case{3, 5}, Case{4, 6}, Case{7, 3}, Case{9, 6}}) {
        Bowl tooSmall(3, c.smallest - 1);
        EXPECT_NE(errorMessage([&] { tooSmall.Setup({-1, -1, -1}, {1, 1, 1}, c.strategy, 0.7, 0.5); }),
                  "<nothing thrown>")
            << c.strategy;
        Bowl enough(3, c.smallest);
        enough.Setup({-1, -1, -1}, {1, 1, 1}, c.strategy, 0.7, 0.5);
        EXPECT_NO_THROW(enough.Solve(2));
    }

    // Without any rule selected, Solve refuses; a later unknown code keeps the rule selected before.
    Bowl noRule(3, 8);
    noRule.Setup({-1, -1, -1}, {1, 1, 1}, 12, 0.7, 0.5);
    EXPECT_NE(errorMessage([&] { noRule.Solve(1); }), "<nothing thrown>");
    noRule.Setup({-1, -1, -1}, {1, 1, 1}, 1, 0.7, 0.5);
    noRule.Setup({-1, -1, -1}, {1, 1, 1}, 12, 0.7, 0.5);
    EXPECT_NO_THROW(noRule.Solve(1));

    EXPECT_NE(errorMessage([] { Bowl b(0, 5); }), "<nothing thrown>");
}

} // namespace

}  // namespace de_solver_test
}  // namespace
