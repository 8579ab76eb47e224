// Heston model: Fourier prices of 20 quotes on one expiry, one objective evaluation and one whole
// calibration of 16 calls over four expiries, and 1000 paths of 100 steps with their twins.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kez/vol/HestonModel.hpp"

namespace {
namespace bench_heston {

namespace {

using kez::CarrMadanSettings;
using kez::HestonInput;
using kez::HestonModel;

const std::vector<double> kParams{1.5, 0.05, 0.08, -0.4, 0.06};

HestonInput sixteenCalls() {
    HestonInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (int days : {91, 182, 365, 730})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(days / 365.0);
            in.strikes.push_back(K);
        }
    const std::size_t n = in.strikes.size();
    in.optionTypes.assign(n, 0);
    in.underlyings.assign(n, 100);
    in.domesticRates.assign(n, 0.03);
    in.foreignRates.assign(n, 0.01);
    CarrMadanSettings settings;
    in.midPrices = HestonModel::HestonPrices(kParams, in.strikes, in.maturities, in.underlyings, in.domesticRates,
                                             in.foreignRates, 2, in.optionTypes, settings);
    for (double mid : in.midPrices) {
        in.bidPrices.push_back(0.99 * mid);
        in.askPrices.push_back(1.01 * mid);
    }
    in.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
    return in;
}

void HestonPrices20Quotes(benchmark::State& state) {
    std::vector<double> strikes;
    std::vector<std::int32_t> types;
    for (int i = 0; i < 20; ++i) {
        strikes.push_back(80 + 2 * i);
        types.push_back(i % 2);
    }
    const std::vector<double> T(20, 1.0), S(20, 100.0), r(20, 0.03), q(20, 0.01);
    CarrMadanSettings settings = HestonModel::BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    const std::vector<double> params{2, 0.04, 0.3, -0.7, 0.2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(HestonModel::HestonPrices(params, strikes, T, S, r, q, 2, types, settings));
    }
}
BENCHMARK(HestonPrices20Quotes)->Unit(benchmark::kMillisecond);

// Quotes the transform grid leaves to Lewis's adaptive integral: a 4-day put at 2.3% volatility
// (narrower than the grid's strike step), and a 1-day call 17.5 spots out of the money whose
// integrand oscillates some ten thousand times before it is negligible.
void HestonLewisFallback(benchmark::State& state) {
    const bool oscillating = state.range(0) == 1;
    const std::vector<double> params =
        oscillating ? std::vector<double>{0.524121274086519, 0.06276885407810573, 0.8504193087506022,
                                          -0.3462187558977544, 0.013943148636059152}
                    : std::vector<double>{0.25569390172241774, 0.0006499112479291719, 0.9431236504892794,
                                          -0.7435624490905788, 0.022922903571137448};
    const std::vector<double> K{oscillating ? 1752.5043685518617 : 99.02743283740278};
    const std::vector<double> T{(oscillating ? 1 : 4) / 365.0}, S{100.0}, r{oscillating ? 0.0 : 0.08439165226631348},
        q{0.0};
    const std::vector<std::int32_t> types{oscillating ? 0 : 1};
    CarrMadanSettings settings = HestonModel::BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HestonModel::HestonPrices(params, K, T, S, r, q, 2, types, settings));
    }
}
BENCHMARK(HestonLewisFallback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The objective of the calibration below: its 12 training quotes over four expiries.
void HestonObjectiveOfTheCalibration(benchmark::State& state) {
    const HestonInput in = sixteenCalls();
    const std::vector<std::size_t> held = HestonModel::HoldOutIndices(in.maturities.size());
    kez::HestonObjectiveData data;
    for (std::size_t i = 0; i < in.maturities.size(); ++i) {
        if (std::find(held.begin(), held.end(), i) != held.end()) continue;
        data.strikes.push_back(in.strikes[i]);
        data.maturities.push_back(in.maturities[i]);
        data.underlyings.push_back(in.underlyings[i]);
        data.domesticRates.push_back(in.domesticRates[i]);
        data.foreignRates.push_back(in.foreignRates[i]);
        data.optionTypes.push_back(in.optionTypes[i]);
        data.midPrices.push_back(in.midPrices[i]);
        data.weights.push_back(1.0);
    }
    data.settings = HestonModel::BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    const double x[5] = {1, 0.05, 0.05, -0.5, 0.05};
    for (auto _ : state) benchmark::DoNotOptimize(kez::HestonObjective(5, x, nullptr, &data));
}
BENCHMARK(HestonObjectiveOfTheCalibration)->Unit(benchmark::kMillisecond);

void HestonCalibration16Calls(benchmark::State& state) {
    const HestonInput in = sixteenCalls();
    for (auto _ : state) {
        HestonModel model(in, 6, "", "data/vAdovaz");
        benchmark::DoNotOptimize(model.HestonCalibration(3));
    }
}
BENCHMARK(HestonCalibration16Calls)->Unit(benchmark::kMillisecond)->Iterations(3);

// Eight calls (182 and 365 days, strikes 90 to 120) made by a Heston model with
// parameters inside the default bounds, one of six surfaces per argument; the peer's figure is the
// Levenberg-Marquardt calibration of bench_quantlib_peer.py on the same quotes.
// Surface 0 of the list below on 91 and 182 days when the argument is 6: the span of the peer's row
// "Heston LM calibration, eight calls of 91 and 182 days".
void HestonCalibrationEightQuotes(benchmark::State& state) {
    static const std::vector<std::vector<double>> surfaces{
        {1.5, 0.05, 0.08, -0.4, 0.06}, {3.0, 0.04, 0.09, -0.7, 0.05},   {0.5, 0.08, 0.05, -0.2, 0.085},
        {8.0, 0.036, 0.06, -0.9, 0.04}, {1.0, 0.06, 0.02, -0.5, 0.07}, {12.0, 0.07, 0.095, -0.05, 0.035}};
    HestonInput in;
    in.spot = 100;
    in.assetClass = 2;
    const bool shortSpan = state.range(0) == 6;
    for (int days : shortSpan ? std::vector<int>{91, 182} : std::vector<int>{182, 365})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(days / 365.0);
            in.strikes.push_back(K);
        }
    in.optionTypes.assign(8, 0);
    in.underlyings.assign(8, 100);
    in.domesticRates.assign(8, 0.03);
    in.foreignRates.assign(8, 0.01);
    CarrMadanSettings settings;
    in.midPrices = HestonModel::HestonPrices(surfaces[shortSpan ? 0 : static_cast<std::size_t>(state.range(0))],
                                             in.strikes, in.maturities, in.underlyings, in.domesticRates,
                                             in.foreignRates, 2, in.optionTypes, settings);
    for (double mid : in.midPrices) {
        in.bidPrices.push_back(0.99 * mid);
        in.askPrices.push_back(1.01 * mid);
    }
    in.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
    for (auto _ : state) {
        HestonModel model(in, 6, "", "data/vAdovaz");
        benchmark::DoNotOptimize(model.HestonCalibration(3));
    }
}
BENCHMARK(HestonCalibrationEightQuotes)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);

void HestonPaths100x1000(benchmark::State& state) {
    HestonInput in;
    const HestonModel model(in, 6, "", "data/vAdovaz");
    const std::vector<double> params{2, 0.04, 0.3, -0.7, 0.2};
    std::uint32_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.HestStockPathSimulator(100, 1, 0.03, 0.01, 100, 1000, params, seed++));
}
BENCHMARK(HestonPaths100x1000)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_heston
}  // namespace
