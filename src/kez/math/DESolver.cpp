/*
 * Searches for a low-energy vector by evolving a population of candidates. Setup checks its
 * arguments, fills the population with random draws and selects a rule; Solve then lets that rule
 * build one trial per candidate, has the subclass evaluate it and keeps it where it beats the
 * candidate. A rule is made of three steps: pick sample indices, bind them into a mutation
 * formula, and run a crossover that writes the shared trial vector. Setup must have been given a
 * code from 0 to 9 before Solve can run. Because the draws come from one generator, adding,
 * removing or reordering a draw changes every later result of a run.
 */
#include "kez/math/DESolver.hpp"

#include <cmath>
#include <cstddef>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

boost::random::mt19937& sharedGenerator() {
    static boost::random::mt19937 generator;
    return generator;
}

// The mutations, each the new value of parameter n from the drawn candidates r; both crossovers
// apply the same ones. The trial is read as the crossover leaves it.
using Vec = std::vector<double>;
using Candidates = std::vector<Vec>;

// The returned formula holds references to the vectors and the bare pointer r, so it must be used
// up while the caller's index array is alive; the crossovers do so before the rule returns. With
// best 2, samples 5 and 3 and scale 0.7 the new value is 2 + 0.7 * 2 = 3.4.
auto best1(const Vec& best, const Candidates& pop, const int* r, double scale) {
    return [&best, &pop, r, scale](int n) { return best[n] + scale * (pop[r[0]][n] - pop[r[1]][n]); };
}

auto rand1(const Candidates& pop, const int* r, double scale) {
    return [&pop, r, scale](int n) { return pop[r[0]][n] + scale * (pop[r[1]][n] - pop[r[2]][n]); };
}

// Moves the candidate's own value towards the best and adds a sample difference. With trial 1,
// best 3, samples 6 and 4 and scale 0.5 the result is 1 + 1 + 1 = 3. A coordinate is visited at
// most once per trial, so trial[n] is still the candidate's value when it is read.
auto randToBest1(const Vec& trial, const Vec& best, const Candidates& pop, const int* r, double scale) {
    return [&trial, &best, &pop, r, scale](int n) {
        return trial[n] + scale * (best[n] - trial[n]) + scale * (pop[r[0]][n] - pop[r[1]][n]);
    };
}

auto best2(const Vec& best, const Candidates& pop, const int* r, double scale) {
    return [&best, &pop, r, scale](int n) {
        return best[n] + scale * (pop[r[0]][n] + pop[r[1]][n] - pop[r[2]][n] - pop[r[3]][n]);
    };
}

auto rand2(const Candidates& pop, const int* r, double scale) {
    return [&pop, r, scale](int n) {
        return pop[r[0]][n] + scale * (pop[r[1]][n] + pop[r[2]][n] - pop[r[3]][n] - pop[r[4]][n]);
    };
}

} // namespace

DESolver::DESolver(int dim, int populationSize)
    : nDim(dim), nPop(populationSize) {
    // A trial needs a coordinate to start from and a candidate to test.
    if (dim < 1 || populationSize < 1)
        KEZ_FAIL_IN("kez::DESolver::DESolver", "Dimension and population size must be positive.");
    trialSolution.assign(static_cast<std::size_t>(dim), 0.0);
    bestSolution.assign(static_cast<std::size_t>(dim), 0.0);
    popEnergy.assign(static_cast<std::size_t>(populationSize), 0.0);
    population.resize(static_cast<std::size_t>(populationSize));
}

DESolver::~DESolver() = default;

// Number of other candidates a rule draws, or -1 for an unknown code, which Setup recognises by
// its sign. The counts must agree with the index arrays in the rules below, since Setup derives
// the smallest workable population from them.
int DESolver::SamplesOf(int code) {
    switch (code) {
    case 0:
    case 2:
    case 5:
    case 7:
        return 2;
    case 1:
    case 6:
        return 3;
    case 3:
    case 8:
        return 4;
    case 4:
    case 9:
        return 5;
    default:
        return -1;
    }
}

double DESolver::DrawUniform(double lo, double hi) {
    // Seeding waits for the first draw and happens once per solver, so a second Setup on the same
    // object continues the sequence and gives a different population.
    if (!seeded) {
        sharedGenerator().seed(0u);
        seeded = true;
    }
    // The distribution draws again until the result is below hi, which never happens for an empty
    // interval.
    if (!(lo < hi)) return lo;
    if (!std::isfinite(hi - lo))
        KEZ_FAIL_IN("kez::DESolver::DrawUniform", "The interval [", lo, ", ", hi, ") is too wide to draw from.");
    boost::random::uniform_real_distribution<double> uniform(lo, hi);
    return uniform(sharedGenerator());
}

// The cast drops the fraction: with n = 4 a draw of 3.9 gives index 3, and 4 is not reached
// because the upper end is excluded.
int DESolver::DrawIndex(int n) {
    return static_cast<int>(DrawUniform(0.0, static_cast<double>(n)));
}

// All checks come before the first member is changed, so a refused call leaves the solver as it
// was.
void DESolver::Setup(const std::vector<double>& min, const std::vector<double>& max, int strategyCode,
                     double scaleFactor, double crossoverProbability) {
    const std::size_t dim = static_cast<std::size_t>(nDim);
    if (min.size() != dim || max.size() != dim)
        KEZ_FAIL_IN("kez::DESolver::Setup", "Size of min and max must be equal to number of dimensions.");
    for (std::size_t j = 0; j < dim; ++j) {
        // Written as a negation so that a NaN bound fails as well. Equal bounds pass and start
        // every candidate at that value.
        if (!(min[j] <= max[j]))
            KEZ_FAIL_IN("kez::DESolver::Setup", "Lower bound above upper bound (or not a number) in dimension ", j,
                        ".");
        // A draw over a span that overflows is never below the upper bound, so it would be redrawn
        // for ever.
        if (!std::isfinite(max[j] - min[j]))
            KEZ_FAIL_IN("kez::DESolver::Setup", "Bounds in dimension ", j, " must be finite with a finite span.");
    }
    // The distinct samples of a trial are drawn until found, which never ends in a population that
    // is too small for the rule.
    const int ruleInForce = SamplesOf(strategyCode) > 0 ? strategyCode : calcStrategy;
    // The extra one is the candidate itself, which may not be sampled: code 4 draws five others
    // and so needs six. With an unknown code and no earlier rule the test is skipped, and Solve
    // raises the error instead.
    if (ruleInForce >= 0 && nPop < SamplesOf(ruleInForce) + 1)
        KEZ_FAIL_IN("kez::DESolver::Setup", "Population size ", nPop, " is too small for strategy ", ruleInForce,
                    ", which needs at least ", SamplesOf(ruleInForce) + 1, " candidates.");

    strategy = strategyCode;
    scale = scaleFactor;
    probability = crossoverProbability;

    for (std::size_t i = 0; i < population.size(); ++i) {
        population[i].resize(dim);
        for (std::size_t j = 0; j < dim; ++j) population[i][j] = DrawUniform(min[j], max[j]);
        // No energy is evaluated here. The first trial of each candidate has to come in below this
        // placeholder to be accepted.
        popEnergy[i] = 1.0E20;
    }
    for (double& v : bestSolution) v = 0.0;
    bestIsCandidate = false;

    // Indexed by strategy code, so the order must match the cases of SamplesOf.
    static const StrategyFunction rules[] = {&DESolver::Best1Exp,       &DESolver::Rand1Exp, &DESolver::RandToBest1Exp,
                                             &DESolver::Best2Exp,       &DESolver::Rand2Exp, &DESolver::Best1Bin,
                                             &DESolver::Rand1Bin,       &DESolver::RandToBest1Bin,
                                             &DESolver::Best2Bin,       &DESolver::Rand2Bin};
    // The function and its code change together, so that a later Setup with an unknown code checks
    // the population size against the rule that will really run.
    if (strategyCode >= 0 && strategyCode <= 9) {
        calcTrialSolution = rules[strategyCode];
        calcStrategy = strategyCode;
    }
}

bool DESolver::Solve(int maxGenerations) {
    if (calcTrialSolution == nullptr)
        KEZ_FAIL_IN("kez::DESolver::Solve", "No trial strategy selected: strategy ", strategy,
                    " is not one of 0 to 9.");
    bool atSolution = false;
    bestEnergy = 1.0E20;
    // Until a trial has been accepted the best vector is the placeholder of zeros, which need not
    // lie within the bounds; the best-based rules would build the first generation's trials around
    // it and drag the population out of the box. Before any acceptance every candidate's energy is
    // the same placeholder, so the first candidate is as good a best as any.
    if (!bestIsCandidate && maxGenerations > 0 && !population.empty() && !population[0].empty())
        bestSolution = population[0];
    // Counts completed generations, including the one that raised the flag: a solution reported in
    // the third gives 3. A limit of zero or less runs none and returns false.
    int generation = 0;
    for (; generation < maxGenerations && !atSolution; ++generation) {
        for (int candidate = 0; candidate < nPop; ++candidate) {
            (this->*calcTrialSolution)(candidate);
            // The flag is looked at only between generations, so the remaining candidates are
            // still tried after it is set. The trial is passed by reference, and what the function
            // leaves in it is what gets stored.
            trialEnergy = EnergyFunction(trialSolution, atSolution);
            // A tie or a NaN energy keeps the old candidate. Replacement is immediate, so later
            // candidates of the same generation already sample the new vector.
            if (trialEnergy < popEnergy[candidate]) {
                popEnergy[candidate] = trialEnergy;
                population[candidate] = trialSolution;
                if (trialEnergy < bestEnergy) {
                    bestEnergy = trialEnergy;
                    bestSolution = trialSolution;
                    bestIsCandidate = true;
                }
            }
        }
    }
    generations = generation;
    return atSolution;
}

// Redraws each index until it differs from the candidate and from those already chosen: for
// candidate 2 with 4 already taken, a 2 or a 4 is drawn again. This ends only because Setup
// demands more candidates than samples.
void DESolver::SelectSamples(int candidate, int* r, int count) {
    for (int k = 0; k < count; ++k) {
        bool distinct = false;
        while (!distinct) {
            r[k] = DrawIndex(nPop);
            distinct = r[k] != candidate;
            for (int m = 0; m < k && distinct; ++m) distinct = r[k] != r[m];
        }
    }
}

// Changes one run of neighbouring coordinates, wrapping at the end, until a draw is not below the
// probability. With 4 dimensions, start 3, probability 0.5 and draws 0.2, 0.4, 0.9, coordinates 3
// and 0 change. A first draw of 0.9 leaves the trial equal to the candidate.
template <typename Formula>
void DESolver::Exponential(int candidate, Formula formula) {
    int n = DrawIndex(nDim);
    trialSolution = population[candidate];
    double u = DrawUniform(0.0, 1.0);
    for (int changed = 0; u < probability && changed < nDim; ++changed) {
        trialSolution[n] = formula(n);
        u = DrawUniform(0.0, 1.0);
        n = (n + 1) % nDim;
    }
}

// Decides each coordinate by its own draw, but always changes the last one visited, so even
// probability 0 puts one coordinate through the formula. The random start makes that coordinate
// random: with 4 dimensions and start 1 the order is 1, 2, 3, 0 and coordinate 0 is forced.
template <typename Formula>
void DESolver::Binomial(int candidate, Formula formula) {
    int n = DrawIndex(nDim);
    trialSolution = population[candidate];
    for (int k = 0; k < nDim; ++k) {
        const double u = DrawUniform(0.0, 1.0);
        if (u < probability || k == nDim - 1) trialSolution[n] = formula(n);
        n = (n + 1) % nDim;
    }
}

void DESolver::Best1Exp(int c) {
    int r[2];
    SelectSamples(c, r, 2);
    Exponential(c, best1(bestSolution, population, r, scale));
}

void DESolver::Rand1Exp(int c) {
    int r[3];
    SelectSamples(c, r, 3);
    Exponential(c, rand1(population, r, scale));
}

void DESolver::RandToBest1Exp(int c) {
    int r[2];
    SelectSamples(c, r, 2);
    // The formula is bound while trialSolution still holds the previous trial. It reads by
    // reference, and the crossover copies the candidate in before calling it.
    Exponential(c, randToBest1(trialSolution, bestSolution, population, r, scale));
}

void DESolver::Best2Exp(int c) {
    int r[4];
    SelectSamples(c, r, 4);
    Exponential(c, best2(bestSolution, population, r, scale));
}

void DESolver::Rand2Exp(int c) {
    int r[5];
    SelectSamples(c, r, 5);
    Exponential(c, rand2(population, r, scale));
}

void DESolver::Best1Bin(int c) {
    int r[2];
    SelectSamples(c, r, 2);
    Binomial(c, best1(bestSolution, population, r, scale));
}

void DESolver::Rand1Bin(int c) {
    int r[3];
    SelectSamples(c, r, 3);
    Binomial(c, rand1(population, r, scale));
}

void DESolver::RandToBest1Bin(int c) {
    int r[2];
    SelectSamples(c, r, 2);
    Binomial(c, randToBest1(trialSolution, bestSolution, population, r, scale));
}

void DESolver::Best2Bin(int c) {
    int r[4];
    SelectSamples(c, r, 4);
    Binomial(c, best2(bestSolution, population, r, scale));
}

void DESolver::Rand2Bin(int c) {
    int r[5];
    SelectSamples(c, r, 5);
    Binomial(c, rand2(population, r, scale));
}

} // namespace kez
