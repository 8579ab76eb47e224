// Local-volatility models: the Dupire least-squares fit of 60 equity quotes, one Dupire volatility
// of a futures input (quoted forwards interpolated), and the bounded DupireNLSF fit of 15 FX quotes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kez/math/BSVanilla.hpp"
#include "kez/vol/LocalVolModel.hpp"

namespace {
namespace bench_localvol {

namespace {

using kez::BSVanilla;
using kez::LocalVolInput;

// The coefficient order is x, T, x squared, T squared, x times T, constant, and b must hold at
// least six values. The caller decides what x is: log-moneyness for the equity and futures quotes,
// the plain strike for the FX ones.
double quadratic(const std::vector<double>& b, double x, double T) {
    return b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5];
}

// Appends to every per-quote vector together, so that one index describes one quote throughout.
// Bid and ask lie 1% either side of the premium. Forwards are not added here; the futures
// benchmark appends its own.
void addQuote(LocalVolInput& in, double T, double K, int type, double r, double q, double premium) {
    in.maturities.push_back(T);
    in.strikes.push_back(K);
    in.optionTypes.push_back(type);
    in.riskFreeRates.push_back(r);
    in.underlyingRates.push_back(q);
    in.premiums.push_back(premium);
    in.bidPremiums.push_back(0.99 * premium);
    in.askPremiums.push_back(1.01 * premium);
}

// 60 quotes: 6 expiries x 10 strikes, calls and puts, volatilities quadratic in ln(K/F).
LocalVolInput sixtyEquityQuotes() {
    const std::vector<double> beta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};
    LocalVolInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (double T : {0.1, 0.25, 0.5, 1.0, 1.5, 2.0})
        for (int k = 0; k < 10; ++k) {
            const double K = 80 + 5 * k;
            // The forward grows at 0.03, the 0.05 rate less the 0.02 yield passed below, so these
            // must change together. At K = 100 and T = 1, x is -0.03 and the volatility is 0.003 +
            // 0.02 + 0.00027 - 0.005 - 0.0003 + 0.2 = 0.21797.
            const double vol = quadratic(beta, std::log(K / (100 * std::exp(0.03 * T))), T);
            // Strikes 80 to 95 are puts (1) and 100 to 125 are calls (0).
            const int type = K < 100 ? 1 : 0;
            addQuote(in, T, K, type, 0.05, 0.02, BSVanilla(type, K, vol, T, T, 0.05, 0.02, 100).Price());
        }
    return in;
}

void DupireCalibration60EquityQuotes(benchmark::State& state) {
    const LocalVolInput in = sixtyEquityQuotes();
    for (auto _ : state) {
        // A new model per iteration makes each fit start afresh, so construction is timed along
        // with calibration.
        kez::Dupire model(in, 6, "");
        model.Calibration(6, "");
        benchmark::DoNotOptimize(model.GetParameters().data());
    }
}
BENCHMARK(DupireCalibration60EquityQuotes)->Unit(benchmark::kMicrosecond);

void DupireLocalVolatilityFuture(benchmark::State& state) {
    const std::vector<double> beta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};
    LocalVolInput in;
    in.assetClass = 3;
    for (double T : {0.25, 0.5, 1.0, 2.0})
        for (double K : {70.0, 80.0, 90.0}) {
            const double F = 80 + 2 * T;
            const double vol = quadratic(beta, std::log(K / F), T);
            addQuote(in, T, K, 0, 0.03, 0.0, BSVanilla::FutureOptPrice(0, K, F, 0.03, vol, T));
            // One forward per quote, pushed right after it, keeps this vector aligned with the
            // maturities. It therefore repeats for the three strikes of an expiry, as with 82
            // three times at T = 1.
            in.forwards.push_back(F);
        }
    kez::Dupire model(in, 6, "");
    model.Calibration(6, "");
    const std::vector<double> none;
    // T = 0.7 lies between the quoted expiries 0.5 and 1.0, so no quoted forward (81 and 82 there)
    // applies directly. The variables are not const, and passing them through DoNotOptimize stops
    // the compiler from treating the inputs as constants.
    double K = 85, T = 0.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(K);
        benchmark::DoNotOptimize(T);
        benchmark::DoNotOptimize(model.LocalVolatility(K, T, none));
    }
}
BENCHMARK(DupireLocalVolatilityFuture)->Unit(benchmark::kNanosecond);

void DupireNLSFCalibration15ForexQuotes(benchmark::State& state) {
    const std::vector<double> b{0.01, 0.01, 0.005, 0.001, 0.001, 0.0845};
    LocalVolInput in;
    in.spot = 1.1;
    in.assetClass = 1;
    in.forwardMode = 1;
    for (double T : {0.25, 0.5, 1.0})
        for (int k = 0; k <= 4; ++k) {
            // Here the strike itself is the quadratic's x. At K = 1.1 and T = 0.5 the volatility
            // is 0.011 + 0.005 + 0.00605 + 0.00025 + 0.00055 + 0.0845 = 0.10735.
            const double K = 0.9 + 0.1 * k;
            addQuote(in, T, K, 0, 0.02, 0.03,
                     BSVanilla(0, K, quadratic(b, K, T), T, T, 0.02, 0.03, 1.1).Price());
        }
    for (auto _ : state) {
        kez::DupireNLSF model(in, 6, "");
        model.Calibration(6, "");
        benchmark::DoNotOptimize(model.GetParameters().data());
    }
}
BENCHMARK(DupireNLSFCalibration15ForexQuotes)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_localvol
}  // namespace
