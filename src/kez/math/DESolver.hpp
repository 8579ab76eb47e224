#pragma once

#include <vector>

namespace kez {

// Bounded, derivative-free global minimiser by differential evolution (Storn and Price). A
// subclass supplies the energy function; the bounds only shape the initial population.
//
// All solvers draw from one process-wide Mersenne Twister, which the first draw of each solver
// re-seeds with 0, so a run is reproducible from its first draw on. The generator is not locked:
// solvers are run from one thread at a time.
class DESolver {
public:
    DESolver(int dim, int populationSize);
    virtual ~DESolver();

    // Strategy codes: 0 best/1/exp, 1 rand/1/exp, 2 rand-to-best/1/exp, 3 best/2/exp, 4 rand/2/exp,
    // 5 to 9 the same with binomial crossover. Any other code keeps the rule selected before.
    void Setup(const std::vector<double>& min, const std::vector<double>& max, int strategy, double scale,
               double crossoverProbability);

    // Evolves the population for at most maxGenerations; true when the energy function reported
    // that a solution was reached.
    virtual bool Solve(int maxGenerations);

    // The subclass may set atSolution to stop the search after the current generation.
    virtual double EnergyFunction(std::vector<double>& trial, bool& atSolution) = 0;

    int Dimension() const { return nDim; }
    int Population() const { return nPop; }
    int Generations() const { return generations; }
    double Energy() const { return bestEnergy; }
    const std::vector<double>& Solution() const { return bestSolution; }
    const std::vector<std::vector<double>>& Candidates() const { return population; }
    const std::vector<double>& CandidateEnergies() const { return popEnergy; }

protected:
    // A draw on [lo, hi); lo itself when the interval is empty.
    double DrawUniform(double lo, double hi);
    // A whole number in 0 .. n-1.
    int DrawIndex(int n);

private:
    using StrategyFunction = void (DESolver::*)(int);

    // Sample indices distinct from the candidate and from each other.
    void SelectSamples(int candidate, int* r, int count);
    void Best1Exp(int candidate);
    void Rand1Exp(int candidate);
    void RandToBest1Exp(int candidate);
    void Best2Exp(int candidate);
    void Rand2Exp(int candidate);
    void Best1Bin(int candidate);
    void Rand1Bin(int candidate);
    void RandToBest1Bin(int candidate);
    void Best2Bin(int candidate);
    void Rand2Bin(int candidate);
    template <typename Formula>
    void Exponential(int candidate, Formula formula);
    template <typename Formula>
    void Binomial(int candidate, Formula formula);

    static int SamplesOf(int strategy);

    int nDim;
    int nPop;
    int generations = 0;
    int strategy = 1;
    StrategyFunction calcTrialSolution = nullptr;
    int calcStrategy = -1; // the code of the selected rule
    double scale = 0.7;
    double probability = 0.5;
    double trialEnergy = 0.0;
    double bestEnergy = 0.0;
    std::vector<double> trialSolution;
    std::vector<double> bestSolution;
    std::vector<double> popEnergy;
    std::vector<std::vector<double>> population;
    bool seeded = false;
    bool bestIsCandidate = false; // whether the best vector came from an accepted trial
};

} // namespace kez
