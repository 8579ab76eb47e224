#pragma once

#include "kez/engines/Option.hpp"

namespace kez {

// Asian call or put on the non-recombining binomial tree over all 2^n paths: fixed strike (the
// average against the strike) or floating strike (the last spot against the average), arithmetic or
// geometric average of the spots after steps 1 to n.
class Asian {
public:
    virtual ~Asian() = default;

    virtual double TerminalPayoff(double average) const = 0;
    virtual double AveragePayoff(double average, double last) const = 0;
    // At most 20 steps (Error "Asian tree: at most 20 steps"), at least 1.
    virtual double PriceAsianOptionWithBinomialTree() const;
    // Fixed-strike arithmetic average of the spot and the daily levels after days 1, 2, ... while
    // the day is below 365 T, divided by 365 T, whatever the flags; fresh draws on every call (not
    // repeatable). Fewer than one path: Error "\n\t illegal number of simulations "; T <= 0: the
    // payoff of the spot.
    virtual double PriceAsianOptionWithMonteCarlo(int paths) const;

    const Option& Data() const { return m_option; }
    const BinomialLattice& Lattice() const { return m_lattice; }
    bool FixedStrike() const { return m_fixedStrike; }
    bool Arithmetic() const { return m_arithmetic; }

protected:
    Asian(double r, double K, double T, double sigma, double S, double q, bool fixedStrike, bool arithmetic, int n);

    Option m_option;
    BinomialLattice m_lattice;
    bool m_fixedStrike;
    bool m_arithmetic;
};

class AsianCall : public Asian {
public:
    AsianCall(double r, double K, double T, double sigma, double S, double q, bool fixedStrike, bool arithmetic,
              int n);
    double TerminalPayoff(double average) const override;
    double AveragePayoff(double average, double last) const override;
};

class AsianPut : public Asian {
public:
    AsianPut(double r, double K, double T, double sigma, double S, double q, bool fixedStrike, bool arithmetic,
             int n);
    double TerminalPayoff(double average) const override;
    double AveragePayoff(double average, double last) const override;
};

} // namespace kez
