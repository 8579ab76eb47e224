#pragma once

#include <vector>

#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/Option.hpp"

namespace kez {

// European call or put priced on the binomial lattice or on the explicit 201-point grid. Holds the
// device accumulator of its GPU pricing, allocated only when a GPU pricing asks for it; the object is
// therefore move-only.
class European {
public:
    virtual ~European() = default;
    European(European&&) = default;
    European& operator=(European&&) = default;

    virtual double TerminalPayoff(double x) const = 0;
    // Value of the lattice of n steps (n from 1 to 20000, else Error).
    virtual double PriceEuropeanOptionWithBinomialTree() const;
    // The call's K, the put's 0 (the values a grid end would hold at spot 0 or far above it were the
    // ends not held at the payoff).
    virtual double GridBoundaryValue() const = 0;
    // Today's value at the spots 0, 1, ..., 200 (absolute units) by an explicit scheme with
    // dt = T / floor(100000 T); the ends hold the payoff. T below 1e-5 gives the payoff.
    virtual std::vector<double> PriceEuropeanOptionWithFiniteDifference() const;
    // Monte Carlo over m = floor(365 T) daily steps of 1/365 years from the seed 1835156588,
    // discounted with exp(-r T). Run modes: 0 (and any unknown code) the calling thread, at most
    // 100000 paths; 1 worker threads (see mc::RunMonteCarloOnThreads); 2 the GPU with at least
    // 50000 paths, Error "No GPU Installed!" without a device; -1 the GPU when a device is present,
    // else worker threads as mc::DefaultModeWorkerCount reads the run-mode variables (all paths on
    // the calling thread under KEZ_RUNMODE "CPU"/"SINGLETHREAD" or KEZ_NUM_THREADS 1). Fewer than one path: Error "\n\t illegal number of simulations ". Zero
    // steps price the payoff of the spot; a NaN input prices to NaN.
    double PriceEuropeanOptionWithMonteCarlo(int paths, int mode);

    const Option& Data() const { return m_option; }
    const BinomialLattice& Lattice() const { return m_lattice; }
    bool IsCall() const { return m_call; }
    DeviceAccumulator& Accumulator() { return m_accumulator; }

protected:
    European(double r, double K, double T, double sigma, double S, double q, int n, bool call);

    Option m_option;
    BinomialLattice m_lattice;
    bool m_call;
    DeviceAccumulator m_accumulator;
};

class EuropeanCall : public European {
public:
    EuropeanCall(double r, double K, double T, double sigma, double S, double q, int n);
    double TerminalPayoff(double x) const override;
    double GridBoundaryValue() const override { return m_option.K; }
};

class EuropeanPut : public European {
public:
    EuropeanPut(double r, double K, double T, double sigma, double S, double q, int n);
    double TerminalPayoff(double x) const override;
    double GridBoundaryValue() const override { return 0.0; }
};

} // namespace kez
