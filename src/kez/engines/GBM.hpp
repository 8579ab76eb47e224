#pragma once

#include <cmath>
#include <cstdint>

#include "kez/core/HostDevice.hpp"
#include "kez/engines/MersenneTwister.hpp"
#include "kez/math/Payoffs.hpp"

namespace kez {

// A path simulator: the factor by which the level grows over one step.
class Simulator {
public:
    virtual double NextGrowth() = 0;

protected:
    ~Simulator() = default;
};

// Geometric Brownian motion over steps of dt years, with its own normal generator. A value type:
// a copy carries the generator state, so a copy taken before any draw repeats the original's paths.
class GBM final : public Simulator {
public:
    GBM() = default;
    GBM(double drift, double volatility, double dt, std::uint32_t seed) { Set(drift, volatility, dt, seed); }

    void Set(double drift, double volatility, double dt, std::uint32_t seed) {
        m_drift = drift;
        m_volatility = volatility;
        m_dt = dt;
        m_stepGrowth = std::exp((drift - volatility * volatility / 2.0) * dt);
        m_stepVol = volatility * std::sqrt(dt);
        m_generator.Seed(seed);
    }
    void Reseed(std::uint32_t seed) { m_generator.Seed(seed); }

    // stepGrowth * exp(stepVol * z), one normal draw z per call.
    double NextGrowth() override { return m_stepGrowth * std::exp(m_stepVol * m_generator.Next()); }

    double Drift() const { return m_drift; }
    double Volatility() const { return m_volatility; }
    double Dt() const { return m_dt; }
    double StepGrowth() const { return m_stepGrowth; }
    double StepVol() const { return m_stepVol; }

private:
    double m_drift = 0.0;
    double m_volatility = 0.0;
    double m_dt = 0.0;
    double m_stepGrowth = 1.0;
    double m_stepVol = 0.0;
    NormalPolarGenerator m_generator;
};

// Base of the path payoffs: the payoff of one terminal value. Payoffs are held by value as their
// own type, never deleted through this base.
class Payoff {
public:
    virtual double operator()(double value) const = 0;

protected:
    ~Payoff() = default;
};

// Call or put on the last level of a path.
class EuropeanPay final : public Payoff {
public:
    EuropeanPay() = default;
    EuropeanPay(double strike, bool call) { Set(strike, call); }
    void Set(double strike, bool call) {
        m_strike = strike;
        m_call = call ? 1 : 0;
    }
    double operator()(double value) const override {
        return m_call ? CallPayoff(value, m_strike) : PutPayoff(value, m_strike);
    }
    // The payoff of the last of count levels.
    double PathValue(const double* levels, int count) const { return (*this)(levels[count - 1]); }

    double Strike() const { return m_strike; }
    bool IsCall() const { return m_call != 0; }

private:
    double m_strike = 0.0;
    unsigned char m_call = 1;
};

// Expiry values with a level condition. A NaN input gives NaN, never a clean 0.
KEZ_HOST_DEVICE inline double CallPayoffAbove(double x, double K, double level, bool flag) {
    if (x != x || level != level) return x + level;
    return (x > level || (x == level && flag)) ? CallPayoff(x, K) : 0.0;
}
KEZ_HOST_DEVICE inline double PutPayoffAbove(double x, double K, double level, bool flag) {
    if (x != x || level != level) return x + level;
    return (x > level || (x == level && flag)) ? PutPayoff(x, K) : 0.0;
}
KEZ_HOST_DEVICE inline double CallPayoffBelow(double x, double K, double level, bool flag) {
    if (x != x || level != level) return x + level;
    return (x < level || (x == level && flag)) ? CallPayoff(x, K) : 0.0;
}
KEZ_HOST_DEVICE inline double PutPayoffBelow(double x, double K, double level, bool flag) {
    if (x != x || level != level) return x + level;
    return (x < level || (x == level && flag)) ? PutPayoff(x, K) : 0.0;
}
KEZ_HOST_DEVICE inline double AssetPayoffAbove(double x, double level) {
    if (x != x || level != level) return x + level;
    return x >= level ? x : 0.0;
}
KEZ_HOST_DEVICE inline double AssetPayoffBelow(double x, double level) {
    if (x != x || level != level) return x + level;
    return x <= level ? x : 0.0;
}
KEZ_HOST_DEVICE inline double ScaledDifferencePayoff(double a, double b, double c) {
    const double d = (b - a) * c;
    return d < 0.0 ? 0.0 : d;
}

} // namespace kez
