// Python classes and functions of the risk layer's shared rules: the run mode and thread count, the
// seeded Gaussian generator, and key-rate durations by full revaluation on every rate position.

%{
#include "kez/metrics/risk/KeyRateDuration.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/RunMode.hpp"
%}

%ignore kez::metrics::NormalRandomGenerator::NormalRandomGenerator(const NormalRandomGenerator&);
%ignore kez::metrics::NormalRandomGenerator::seedTogether;

%feature("docstring") kez::metrics::isMultiThreadedRunMode
"isMultiThreadedRunMode() -> bool: False only when KEZ_RUNMODE is exactly 'CPU' or 'SINGLETHREAD'.";
%feature("docstring") kez::metrics::resolveThreadCount
"resolveThreadCount(n) -> int: worker threads for n work items: KEZ_NUM_THREADS when its leading integer
lies in 1..64, else ceil(n/50) (1 below 50) capped by the hardware thread count (4 when unknown) and 64.";
%feature("docstring") kez::metrics::NormalRandomGenerator
"NormalRandomGenerator(seed): seeded standard normal draws (std::mt19937, 53-bit uniforms, polar method);
seed 0 seeds from the clock. next(mean, stddev) -> mean + stddev * z; stddev 0 returns mean and draws
nothing. Safe to share between threads.";

%include "kez/metrics/risk/RunMode.hpp"
%include "kez/metrics/risk/NormalRandomGenerator.hpp"

%extend kez::metrics::RateInstrument {
    // Key-rate durations of the position by full revaluation (bump in decimal rate, 0.0001 = 1bp).
    std::vector<kez::metrics::MetricResult> calculateKeyRateDurationMetrics(double bump = 0.0001) const {
        return kez::metrics::calculateKeyRateDurationMetrics($self, bump);
    }
}
