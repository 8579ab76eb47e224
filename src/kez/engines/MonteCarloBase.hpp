#pragma once

#include <memory>
#include <vector>

#include "kez/engines/MersenneTwister.hpp"
#include "kez/engines/OptionBase.hpp"

namespace kez {

// Monte Carlo over geometric Brownian paths of the spot under the drift rd - rf: the mean of a path
// payoff that each derived engine defines, discounted to today. Every engine starts its own
// Mersenne Twister at 5489 and each Price advances it, so a fresh engine repeats its first estimate
// and a clone (greeks by bump) continues from the state at the moment of cloning.
class MonteCarloBase : public OptionBase {
public:
    // Time to delivery = T, forward 0, method code 1 (Monte Carlo).
    MonteCarloBase(double spot, double rd, double rf, double sigma, double T, int timeSteps, int paths);

    // Throws Error "\n\t illegal number of simulations " for fewer than one path and an Error for a
    // negative step count.
    double Price() override;
    // The levels S_0 ... S_n of one path.
    std::vector<double> SimulatePath();
    virtual double PathPayoff(const std::vector<double>& path) const = 0;

    // The next standard normal draw of this engine's generator.
    double NextNormal();

    int TimeSteps() const { return m_timeSteps; }
    int Paths() const { return m_paths; }

protected:
    MonteCarloBase(const MonteCarloBase&) = default;
    // Fills path (of TimeSteps() + 1 levels) with the next simulated path.
    void fillPath(std::vector<double>& path);

    int m_timeSteps;
    int m_paths;
    // The standard MT19937 sequence (that of std::mt19937), regenerated faster.
    MersenneTwister m_generator;
    bool m_hasKept = false;
    double m_kept = 0.0;
};

// amount * notional for every fixing S_1 ... S_n strictly above the level.
class SingleCumulativeMC : public MonteCarloBase {
public:
    SingleCumulativeMC(double spot, double notional, double level, double amount, int timeSteps, double rd, double rf,
                       double sigma, double T, int paths);
    std::unique_ptr<OptionBase> Clone() const override;
    double PathPayoff(const std::vector<double>& path) const override;

private:
    double m_notional;
    double m_level;
    double m_amount;
};

// notional * (amount below per fixing strictly below the lower level + amount above per fixing
// strictly above the upper level).
class DoubleCumulativeMC : public MonteCarloBase {
public:
    DoubleCumulativeMC(double spot, double notional, double lowerLevel, double upperLevel, double amountBelow,
                       double amountAbove, int timeSteps, double rd, double rf, double sigma, double T, int paths);
    std::unique_ptr<OptionBase> Clone() const override;
    double PathPayoff(const std::vector<double>& path) const override;

private:
    double m_notional;
    double m_lowerLevel;
    double m_upperLevel;
    double m_amountBelow;
    double m_amountAbove;
};

} // namespace kez
