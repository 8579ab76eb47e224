#pragma once

#include "kez/core/HostDevice.hpp"
#include "kez/cuda/ScriptDeviceTypes.hpp"
#include "kez/cuda/ScriptInterpreter.hpp"

#include <cmath>
#include <cstdint>

// One path of the script Monte Carlo as the device runs it: the model steps, the known spots of
// past events, the discount factors, the compiled events and the sample rows. The CPU script models
// take their steps from the same functions, so that a device thread and the CPU runner give one
// path the same values; the emulated device runs this body on the host.

namespace kez {

namespace script_path {

// std::max and std::min, NaN handling included, without the standard library on the device.
KEZ_HOST_DEVICE inline double larger(double a, double b) { return (a < b) ? b : a; }
KEZ_HOST_DEVICE inline double smaller(double a, double b) { return (b < a) ? b : a; }
KEZ_HOST_DEVICE inline bool usableLevel(double x) { return x > 0.0 && x < 1e10; }

} // namespace script_path

// Black-Scholes over one step: x exp(a z - b), a = sqrt(h) vol, b = h (vol^2 / 2 - rate1 + rate2).
KEZ_HOST_DEVICE inline double scriptLogStep(double x, double a, double b, double z) { return x * std::exp(a * z - b); }

// The Brownian motion at time `to` given its value w at `from` and wEnd at `end` (from <= to <= end):
// the bridge between the two, on the standard normal z. The Black-Scholes event walk draws the last
// event first, so that a path's value at expiry is sqrt(T) z whatever events lie before it.
KEZ_HOST_DEVICE inline double scriptBridgeStep(double w, double from, double to, double end, double wEnd, double z) {
    const double span = end - from;
    if (!(span > 0.0)) return wEnd;
    const double variance = (to - from) * (end - to) / span;
    return w + (to - from) / span * (wEnd - w) + std::sqrt(variance > 0.0 ? variance : 0.0) * z;
}

// The Bachelier step: arithmetic when |rate1 - rate2| < 1e-4, else the exact step of
// dX = b X dt + vol dW (growth = exp(b h)).
KEZ_HOST_DEVICE inline double scriptBachelierStep(double x, bool arithmetic, double growth, double diffusion,
                                                  double z) {
    return arithmetic ? x + diffusion * z : growth * x + diffusion * z;
}

// One Heston day: updates the variance v and returns the next spot.
KEZ_HOST_DEVICE inline double scriptHestonStep(double x, double& v, double kappa, double theta, double xi,
                                               double rho, double rhoBar, double carry, double h, double sqrtH,
                                               double z1, double z2) {
    using script_path::larger;
    const double w = rho * z1 + rhoBar * z2;
    const double vp = larger(v, 0.0);
    const double root = std::sqrt(vp);
    v = larger(0.0, vp + kappa * (theta - vp) * h + xi * root * sqrtH * w + 0.25 * theta * theta * h);
    return x * std::exp((carry - 0.5 * vp) * h + root * sqrtH * z1);
}

// The forward a Dupire local volatility is read against. Parameters beyond the six coefficients:
// exactly 22 entries give a reference spot p[6] and fifteen forwards p[7..21] on the tenor grid
// (0, 1d, 7d, 14d, 1m, 3m, 6m, 9m, 1y, 15m, 18m, 21m, 2y, 3y, 5y, 8y); the curve is used while the
// spot stays near its reference, otherwise the forward grows at rate1 - rate2.
struct ScriptDupireForward {
    const double* p = nullptr;
    std::int32_t n = 0;
    double spot = 0.0;
    double carry = 0.0;

    KEZ_HOST_DEVICE double curveValue(int j) const {
        if (j == 0)
            return script_path::usableLevel(p[6]) ? p[6] : p[7];
        return p[6 + j];
    }
    KEZ_HOST_DEVICE double curveAt(double t) const {
        const double grid[16] = {0.0, 1.0 / 365.0, 7.0 / 365.0, 14.0 / 365.0, 1.0 / 12.0, 0.25, 0.5, 0.75,
                                 1.0, 1.25,        1.5,         1.75,         2.0,        3.0,  5.0, 8.0};
        if (!(t > grid[0]))
            return curveValue(0);
        if (t >= grid[15])
            return curveValue(15);
        int j = 1;
        while (!(t < grid[j]))
            ++j;
        const double w = (t - grid[j - 1]) / (grid[j] - grid[j - 1]);
        return curveValue(j - 1) + w * (curveValue(j) - curveValue(j - 1));
    }
    KEZ_HOST_DEVICE double operator()(double t) const {
        const double byRates = spot * std::exp(carry * t);
        if (n != 22)
            return byRates;
        if (script_path::usableLevel(p[6])) {
            const double ratio = spot / p[6];
            return (ratio >= 0.95 && ratio <= 1.05) ? curveAt(t) : byRates;
        }
        const double ratio = spot / curveAt(1.0 / 365.0);
        return (ratio >= 0.9 && ratio <= 1.1) ? curveAt(t) : byRates;
    }
};

// One Dupire day k (time k / 365 for the local volatility) of step h = 1 / days per year, s = sqrt(h).
// The local volatility falls back to the flat one outside (0, 5]; a step that leaves the usable
// range keeps the last usable level, and the spot never falls below a millionth of the start.
KEZ_HOST_DEVICE inline double scriptDupireStep(double x, std::int32_t k, double z, const double* c,
                                               const ScriptDupireForward& forward, double volatility, double h,
                                               double s) {
    using script_path::larger;
    using script_path::smaller;
    using script_path::usableLevel;
    const double spot = forward.spot;
    double p = usableLevel(x) ? x : spot;
    const double t = larger(0.0, static_cast<double>(k) / 365.0);
    double f = forward(t);
    if (f <= 0 || p <= 0) {
        f = spot * std::exp(forward.carry * t);
        if (f <= 0)
            f = spot;
        if (p <= 0)
            p = spot;
    }
    const double y = smaller(10.0, larger(-10.0, std::log(p / f)));
    double l = c[0] * y + c[1] * t + c[2] * y * y + c[3] * t * t + c[4] * y * t + c[5];
    if (!(l == l) || l <= 0 || l >= 1e10 || l > 5)
        l = volatility;
    const double sigma = larger(0.01, l);
    double next = x * std::exp(sigma * s * z - (0.5 * sigma * sigma - forward.carry) * h);
    if (usableLevel(next))
        next = larger(next, 1e-6 * spot);
    else
        next = usableLevel(x) ? x : spot;
    return next;
}

// The model of a device thread: `start` once per path, then `day(k, x, rng)` gives day k's spot
// from day k - 1's. Bachelier discounts on 365 days a year, the others on the days per year.
struct CudaSimpleBlackScholesSimulator {
    static constexpr int kModelType = 1;
    double a = 0.0, b = 0.0;
    KEZ_HOST_DEVICE double timeBasis(const ScriptDeviceConstants& c) const { return c.daysPerYear; }
    KEZ_HOST_DEVICE void start(const ScriptDeviceConstants& c, const ScriptKernelArgs&) {
        const double h = 1.0 / static_cast<double>(c.daysPerYear);
        const double dc = 0.5 * c.volatility * c.volatility - (c.rate1 - c.rate2);
        a = std::sqrt(script_path::larger(0.0, h)) * c.volatility;
        b = h * dc;
    }
    template <class Rng>
    KEZ_HOST_DEVICE double day(std::int32_t, double x, Rng& rng) {
        return scriptLogStep(x, a, b, rng.normal());
    }
};

struct CudaSimpleBachelierSimulator {
    static constexpr int kModelType = 2;
    bool arithmetic = true;
    double growth = 1.0, diffusion = 0.0;
    KEZ_HOST_DEVICE double timeBasis(const ScriptDeviceConstants&) const { return 365.0; }
    KEZ_HOST_DEVICE void start(const ScriptDeviceConstants& c, const ScriptKernelArgs&) {
        const double drift = c.rate1 - c.rate2;
        const double h = 1.0 / static_cast<double>(c.daysPerYear);
        arithmetic = std::fabs(drift) < 1e-4;
        if (arithmetic) {
            diffusion = std::sqrt(h) * c.volatility;
        } else {
            growth = std::exp(drift * h);
            diffusion = c.volatility * std::sqrt((std::exp(2 * drift * h) - 1) / (2 * drift));
        }
    }
    template <class Rng>
    KEZ_HOST_DEVICE double day(std::int32_t, double x, Rng& rng) {
        return scriptBachelierStep(x, arithmetic, growth, diffusion, rng.normal());
    }
};

struct CudaSimpleHestonSimulator {
    static constexpr int kModelType = 3;
    double kappa = 0, theta = 0, xi = 0, rho = 0, rhoBar = 0, carry = 0, h = 0, sqrtH = 0, v = 0;
    KEZ_HOST_DEVICE double timeBasis(const ScriptDeviceConstants& c) const { return c.daysPerYear; }
    KEZ_HOST_DEVICE void start(const ScriptDeviceConstants& c, const ScriptKernelArgs& a) {
        const double* p = a.parameters;
        kappa = p[0];
        theta = p[1];
        xi = p[2];
        rho = p[3];
        h = 1.0 / static_cast<double>(c.daysPerYear);
        sqrtH = std::sqrt(h);
        rhoBar = std::sqrt(script_path::larger(0.0, 1 - rho * rho));
        carry = c.rate1 - c.rate2;
        v = p[4] * p[4];
    }
    template <class Rng>
    KEZ_HOST_DEVICE double day(std::int32_t, double x, Rng& rng) {
        const double z1 = rng.normal();
        const double z2 = rng.normal();
        return scriptHestonStep(x, v, kappa, theta, xi, rho, rhoBar, carry, h, sqrtH, z1, z2);
    }
};

struct CudaSimpleDupireSimulator {
    static constexpr int kModelType = 4;
    ScriptDupireForward forward;
    const double* coefficients = nullptr;
    double volatility = 0, h = 0, s = 0;
    KEZ_HOST_DEVICE double timeBasis(const ScriptDeviceConstants& c) const { return c.daysPerYear; }
    KEZ_HOST_DEVICE void start(const ScriptDeviceConstants& c, const ScriptKernelArgs& a) {
        forward.p = a.parameters;
        forward.n = a.parameterCount;
        forward.spot = c.spot;
        forward.carry = c.rate1 - c.rate2;
        coefficients = a.parameters;
        volatility = c.volatility;
        h = 1.0 / static_cast<double>(c.daysPerYear);
        s = std::sqrt(h);
    }
    // Each day takes a pair of normals and uses the first, as the CPU model does.
    template <class Rng>
    KEZ_HOST_DEVICE double day(std::int32_t k, double x, Rng& rng) {
        const double z = rng.normal();
        rng.normal();
        return scriptDupireStep(x, k, z, coefficients, forward, volatility, h, s);
    }
};

// Thread i's path: returns false for a thread past the last path (it writes nothing). The final
// variable values are left in row i of the per-path values. `rng` has `init(seed, i)` and
// `normal()`.
template <class Simulator, class Rng>
KEZ_HOST_DEVICE bool runScriptPath(const ScriptDeviceConstants& c, const ReportData& report,
                                   const ScriptKernelArgs& a, std::int64_t i, Rng& rng) {
    using script_path::larger;
    if (i >= a.paths || i < 0)
        return false;
    double* vars = a.pathValues + i * a.variableCount;
    for (std::int32_t j = 0; j < a.variableCount; ++j)
        vars[j] = 0.0;

    double* pathRow = nullptr;
    double* spotRow = nullptr;
    double* variableRow = nullptr;
    if (c.recordingOff == 0) {
        if (i < report.pricePathRows && report.pricePaths)
            pathRow = report.pricePaths + i * report.pricePathLength;
        if (i < report.eventSpotRows && report.eventSpots)
            spotRow = report.eventSpots + i * report.eventCount;
        if (i < report.variableRows && report.variableValues)
            variableRow = report.variableValues + i * static_cast<std::int64_t>(report.variableCount) * report.eventCount;
    }

    rng.init(a.seed, static_cast<std::uint64_t>(i));
    Simulator model;
    model.start(c, a);
    const double spot = c.spot;
    const double basis = model.timeBasis(c);
    const bool eventStepping = Simulator::kModelType == 1 && c.bsDailySteps == 0;

    // The daily walk records day 0 (the spot) and every day up to the last event.
    std::int32_t traced = 0;
    if (pathRow && a.eventCount > 0) {
        const std::int32_t days = a.eventDates[a.eventCount - 1] - c.today;
        traced = report.pricePathLength < days + 1 ? report.pricePathLength : days + 1;
        if (days < 0)
            traced = report.pricePathLength < 1 ? report.pricePathLength : 1;
        if (traced > 0)
            pathRow[0] = spot;
    }

    double x = spot;
    std::int32_t day = 0;
    // Event stepping: the last event's Brownian value first, then each event on the bridge from the
    // one before to it (see SimpleBlackScholes::init for the numbering of the normals).
    const std::int32_t last = a.eventCount - 1;
    const double dc = 0.5 * c.volatility * c.volatility - (c.rate1 - c.rate2);
    double endTime = 0.0, endValue = 0.0, time = 0.0, value = 0.0;
    if (eventStepping && last >= 0) {
        const std::int32_t lastOffset = a.eventDates[last] - c.today;
        endTime = larger(0.0, static_cast<double>(lastOffset) / basis);
        const double z = rng.normal();
        endValue = lastOffset > 0 ? std::sqrt(endTime) * z : 0.0;
    }
    std::int64_t codeAt = 0, poolAt = 0;
    for (std::int32_t e = 0; e < a.eventCount; ++e) {
        const std::int32_t offset = a.eventDates[e] - c.today;
        if (eventStepping) {
            // An event on or before the valuation date reads the spot (its fixing is used below).
            // Every event before the last takes its normal even when past, as the CPU model numbers
            // them: a path keeps its numbers when the valuation date moves.
            const double z = e < last ? rng.normal() : 0.0;
            if (offset > 0) {
                const double at = static_cast<double>(offset) / basis;
                value = e == last ? endValue : scriptBridgeStep(value, time, at, endTime, endValue, z);
                time = e == last ? endTime : at;
                x = scriptLogStep(spot, c.volatility, time * dc, value);
            } else {
                x = spot;
            }
        } else {
            while (day < offset) {
                ++day;
                x = model.day(day, x, rng);
                if (day < traced)
                    pathRow[day] = x;
            }
        }
        EventState state;
        if (e < a.historyCount) {
            state.spot = a.history[e];
            state.discount = 1.0;
        } else {
            state.spot = x;
            state.discount = std::exp(-c.discountRate * (static_cast<double>(offset) / basis));
        }
        const std::uint32_t length = static_cast<std::uint32_t>(a.codeLengths[e]);
        runScriptEvent(a.code + codeAt, length, a.pools + poolAt, vars, static_cast<std::uint32_t>(a.variableCount),
                       state, variableRow ? variableRow + static_cast<std::int64_t>(e) * a.variableCount : nullptr);
        codeAt += length;
        poolAt += a.poolCounts[e];
        if (spotRow)
            spotRow[e] = state.spot;
    }
    return true;
}

} // namespace kez
