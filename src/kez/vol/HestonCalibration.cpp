#include "kez/vol/HestonModel.hpp"

#include "kez/core/Error.hpp"

#include <Eigen/Dense>
#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

namespace kez {

namespace {

constexpr const char* kHestonOptimizerFailed = "The optimizer failed. Please double check the inputs";
constexpr const char* kHestonInfeasible = "The optimizer failed. Please double check the inputs: the fit ends outside "
                                          "the bounds or breaks the Feller condition 2 kappa theta >= vol of vol^2";
constexpr double kFellerTolerance = 1e-6;
// Errors start here; a first pass that does not get below it has not fitted anything.
constexpr double kNoFit = 10000.0;
// The global stage only seeds the local one: a coarse division of the box finds the right basin,
// and the local stage, not DIRECT's ever finer boxes, reaches the bottom of it.
constexpr int kGlobalEvaluations = 50;
// Quotes no parameters can price (a spot or strikes out of all proportion) make every pricing NaN,
// each after the slowest route has given up: the global stage stops after this many such pricings
// in a row without one finite value, instead of spending its whole budget.
constexpr int kGlobalBlindEvaluations = 8;
// One local round is one trial of a damped Gauss-Newton step, from a Jacobian worked out afresh
// after each accepted step. Rounds end at the fit
// tolerance, when kStalledSteps accepted steps in a row each gain less than kLeastGain (the objective
// has stopped falling: a fit as good as the prices allow), or when no damping finds a better point.
constexpr int kLocalRounds = 60;
// A polish whose fit is still poor after this many rounds is judged by its pace: where the rate at
// which the objective has fallen so far would leave the fit poor at the end of the rounds, it is
// set aside and the search goes on from other seeds instead of crawling on along a bound. Where no
// seed fits, the set-aside polishes go on from where they stopped, best first, without that rule.
constexpr int kPaceRounds = 10;
constexpr double kLeastGain = 0.02;
constexpr int kStalledSteps = 4;
// Damping relative to each parameter's diagonal of the normal matrix: a tenth after each accepted
// step, growing by Nielsen's doubling factors after each failed one, within these limits.
constexpr double kInitialDamping = 1e-5;
constexpr double kLeastDamping = 1e-16;
constexpr double kMostDamping = 1e2;
// Geodesic acceleration: the bend of the residuals along the step is measured this fraction of
// the way along it, and the correction is taken while it stays below this share of the step.
constexpr double kProbe = 0.1;
constexpr double kMostAcceleration = 0.75;
// The largest move of one trial step, as a share of each parameter's range: past it the step only
// lands on a corner of the box.
constexpr double kMostReach = 1.0;
// A fit whose training premiums are repriced no closer than this fraction of their size is poor:
// the local stage tries up to kMostSeeds seeds that lie more than kSeedSeparation of the box apart.
constexpr double kPoorFit = 5e-5;
constexpr std::size_t kMostSeeds = 8;
// Fixed starts as fractions of each bound's range (kappa, theta, vol of vol, correlation, initial
// volatility): low and high mean reversion, the vol of vol well inside its range, the initial
// volatility below, at and above the long-run level's position.
constexpr double kSpreadStarts[][5] = {
    {0.05, 0.5, 0.5, 0.6, 0.2}, {0.4, 0.5, 0.3, 0.7, 0.2}, {0.1, 0.3, 0.6, 0.3, 0.7},
    {0.6, 0.7, 0.5, 0.5, 0.5},  {0.02, 0.6, 0.4, 0.8, 0.8}, {0.2, 0.2, 0.7, 0.6, 0.1},
};
constexpr double kSeedSeparation = 0.1;
// Fit tolerance: training premiums repriced to this fraction of their root-mean-square size.
constexpr double kHestonFitTolerance = 1e-9;
// Each pass starts the local stage from the best parameters so far; a second pass checks that the
// hold-out errors no longer fall.
constexpr int kMaxPasses = 2;

// Owns one NLopt optimiser.
class HestonOptimizer {
public:
    explicit HestonOptimizer(nlopt_algorithm algorithm) : m_opt(nlopt_create(algorithm, 5)) {
        if (m_opt == nullptr) throw std::bad_alloc();
    }
    ~HestonOptimizer() { nlopt_destroy(m_opt); }
    HestonOptimizer(const HestonOptimizer&) = delete;
    HestonOptimizer& operator=(const HestonOptimizer&) = delete;
    nlopt_opt get() const { return m_opt; }

private:
    nlopt_opt m_opt;
};

// One optimisation stage: minimises the objective from x under the bounds and the Feller condition.
// Returns NLopt's code; x and value receive its result. A failure inside the callback is raised.
// The objective, keeping every point it is asked about and its value.
struct RecordingObjective {
    HestonObjectiveData* data;
    std::vector<std::pair<double, std::vector<double>>>* visited;
    int blind = 0;
    bool anyFinite = false;
};

double recordingObjective(unsigned n, const double* x, double* gradient, void* raw) {
    auto* r = static_cast<RecordingObjective*>(raw);
    const double value = HestonObjective(n, x, gradient, r->data);
    r->visited->emplace_back(value, std::vector<double>(x, x + n));
    if (std::isfinite(value)) {
        r->anyFinite = true;
    } else if (!r->anyFinite && ++r->blind >= kGlobalBlindEvaluations && r->data->optimizer != nullptr) {
        nlopt_force_stop(static_cast<nlopt_opt>(r->data->optimizer));
    }
    return value;
}

nlopt_result runStage(nlopt_algorithm algorithm, int maxEvaluations, double xTolerance, double fTolerance,
                      HestonObjectiveData& data, const std::vector<double>& lower, const std::vector<double>& upper,
                      std::vector<double>& x, double& value,
                      std::vector<std::pair<double, std::vector<double>>>* visited = nullptr) {
    HestonOptimizer optimizer(algorithm);
    nlopt_opt opt = optimizer.get();
    nlopt_set_lower_bounds(opt, lower.data());
    nlopt_set_upper_bounds(opt, upper.data());
    RecordingObjective recording{&data, visited};
    if (visited != nullptr)
        nlopt_set_min_objective(opt, recordingObjective, &recording);
    else
        nlopt_set_min_objective(opt, HestonObjective, &data);
    nlopt_add_inequality_constraint(opt, FellerConstraint, nullptr, kFellerTolerance);
    nlopt_set_maxeval(opt, maxEvaluations);
    nlopt_set_xtol_rel(opt, xTolerance);
    nlopt_set_ftol_rel(opt, fTolerance);
    data.optimizer = opt;
    data.failure = nullptr;
    value = std::numeric_limits<double>::quiet_NaN();
    const nlopt_result code = nlopt_optimize(opt, x.data(), &value);
    data.optimizer = nullptr;
    if (data.failure) {
        std::exception_ptr failure = data.failure;
        data.failure = nullptr;
        std::rethrow_exception(failure);
    }
    return code;
}

bool finiteAll(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Inside the bounds and meeting the Feller condition within the optimiser's tolerance.
bool feasible(const std::vector<double>& x, const std::vector<double>& lower, const std::vector<double>& upper) {
    // No start may have given a point at all: an empty result is as infeasible as a NaN one.
    if (x.size() != 5 || lower.size() != 5 || upper.size() != 5 || !finiteAll(x)) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (x[i] < lower[i] || x[i] > upper[i]) return false;
    return FellerConstraint(5, x.data(), nullptr, nullptr) <= kFellerTolerance;
}

template <typename T>
std::vector<T> gather(const std::vector<T>& source, const std::vector<std::size_t>& indices) {
    std::vector<T> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(source[i]);
    return out;
}

double rootMean(const std::vector<double>& squares) {
    double sum = 0.0;
    for (double s : squares) sum += s;
    return std::sqrt(sum / static_cast<double>(squares.size()));
}

// The local stage's residuals and the admissible pricing points, just inside the bounds.
struct LocalProblem {
    std::function<Eigen::VectorXd(const std::vector<double>&)> residuals;
    std::vector<double> lower, upper;
    ReplacingFile* trace = nullptr;
};

} // namespace

namespace {

// The start and the global stage found no parameters that price the quotes at all: say so, naming the
// stage's bound, rather than polish seeds that cannot be priced either.
void refuseWhereNothingPrices(const std::vector<std::pair<double, std::vector<double>>>& visited) {
    if (std::any_of(visited.begin(), visited.end(), [](const auto& v) { return std::isfinite(v.first); })) return;
    KEZ_FAIL("Heston calibration infeasible: no parameters price the quotes (the start and the first ", visited.size(),
             " of at most ", kGlobalEvaluations, " evaluations of the global stage, which stops after ",
             kGlobalBlindEvaluations, " without a finite pricing error, give none); check the spot and the strikes");
}

[[noreturn]] void refuseStartOutsideBounds(std::size_t i, double value, double lower, double upper) {
    static const char* const kNames[] = {"kappa", "theta", "vol of vol", "correlation", "v0"};
    const std::vector<double>& dl = HestonModel::DefaultLowerBounds();
    const std::vector<double>& du = HestonModel::DefaultUpperBounds();
    std::string defaults;
    for (std::size_t k = 0; k < 5; ++k)
        defaults += detail::concat(k ? ", " : "", kNames[k], " [", dl[k], ", ", du[k], "]");
    throw std::invalid_argument(detail::concat("Heston calibration: the initial guess's ", kNames[i], " ", value,
                                               " is outside its bounds [", lower, ", ", upper,
                                               "] (the default bounds: ", defaults, "); give bounds that hold it"));
}

} // namespace

const std::vector<double>& HestonModel::DefaultLowerBounds() {
    static const std::vector<double> bounds{0.0, 0.034, 0.0, -1.0, 0.034};
    return bounds;
}

const std::vector<double>& HestonModel::DefaultUpperBounds() {
    static const std::vector<double> bounds{20.0, 0.09, 0.1, 0.0, 0.09};
    return bounds;
}

std::vector<std::size_t> HestonModel::HoldOutIndices(std::size_t n) {
    if (n > 0xffffffffULL) throw std::length_error("HoldOutIndices: too many quotes");
    std::vector<std::size_t> shuffled(n);
    for (std::size_t i = 0; i < n; ++i) shuffled[i] = i;
    // The written shuffle, so that one quote count always gives the same split whatever the
    // standard library: draws are rejected until they fall in a whole number of ranges.
    std::mt19937 generator;  // default seed 5489
    const std::uint32_t top = 4294967295u;
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint32_t range = static_cast<std::uint32_t>(i + 1);
        std::uint32_t value = 0;
        do {
            value = static_cast<std::uint32_t>(generator());
        } while (!(value / range < top / range || top % range == range - 1));
        const std::size_t j = value % range;
        if (j != i) std::swap(shuffled[i], shuffled[j]);
    }
    shuffled.resize(n / 4);
    return shuffled;
}

std::vector<double> HestonModel::HestonCalibration(std::int32_t weightMode) {
    HestonCalibrationResult result = CalibrateHestonParameters(m_input, weightMode);
    m_parameters = result.parameters;
    std::vector<double> out = result.parameters;
    out.push_back(result.priceError);
    out.push_back(result.outOfBandError);
    return out;
}

HestonCalibrationResult HestonModel::CalibrateHestonParameters(const HestonInput& input, std::int32_t weightMode) {
    CarrMadanSettings settings = BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    std::vector<double> guess = input.initialGuess;
    if (IsTraceOpen()) {
        std::ostream& trace = *m_traceStream;
        trace << "initialGuessHeston: {";
        for (double g : guess) trace << g << ", ";
        trace << "}" << std::endl;
        trace << "calibration parameters: tolerance=" << 0.001 << " maxInterance=" << 40 << std::endl;
    }
    if (input.strikes.size() < 8) throw std::runtime_error("Not enough input parameters.");
    const std::size_t n = input.strikes.size();
    std::vector<double> weights;
    if (weightMode == 1) {
        KEZ_FAIL("weight mode 1 (the built-in weight table) is not available; use 2 (1 / |ask - bid|) or 3 "
                 "(equal weights)");
    } else if (weightMode == 2) {
        if (input.askPrices.size() != n || input.bidPrices.size() != n)
            KEZ_FAIL("Input calibration data size not equal!");
        weights.resize(n);
        // A quote whose bid equals its ask would get an infinite weight and an infinite objective.
        for (std::size_t i = 0; i < n; ++i)
            weights[i] = 1.0 / std::max(std::fabs(input.askPrices[i] - input.bidPrices[i]), 1e-8);
    } else {
        weights.assign(n, 1.0);
    }
    return CalibrateHestonParametersCrossValidation(input, settings, guess, weights);
}

HestonCalibrationResult HestonModel::CalibrateHestonParametersCrossValidation(HestonInput input,
                                                                             CarrMadanSettings settings,
                                                                             std::vector<double> guess,
                                                                             std::vector<double> weights) {
    if (!settings.built()) settings = BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    if (guess.size() != 5 || !finiteAll(guess)) KEZ_FAIL("Initial Guess Params error!");
    const std::size_t n = input.maturities.size();
    const bool sizesAgree = input.strikes.size() == n && input.optionTypes.size() == n &&
                            input.midPrices.size() == n && input.bidPrices.size() == n &&
                            input.askPrices.size() == n && input.domesticRates.size() == n &&
                            input.foreignRates.size() == n && input.underlyings.size() == n &&
                            (weights.empty() || weights.size() == n);
    if (!sizesAgree) KEZ_FAIL("Input calibration data size not equal!");
    if (weights.empty()) weights.assign(n, 1.0);
    // A quote the pricer cannot value would make every objective value NaN: the optimiser would
    // spend its whole budget and fail without saying which quote is at fault.
    for (std::size_t i = 0; i < n; ++i) {
        const auto refuse = [i](const char* field, double value) {
            KEZ_FAIL_IN("kez::HestonModel::CalibrateHestonParametersCrossValidation", "quote ", i, " has ", field, " ",
                        value, ", which cannot be priced");
        };
        if (!(input.maturities[i] > 0.0) || !std::isfinite(input.maturities[i]))
            refuse("the maturity", input.maturities[i]);
        if (!(input.strikes[i] > 0.0) || !std::isfinite(input.strikes[i])) refuse("the strike", input.strikes[i]);
        if (!(input.underlyings[i] > 0.0) || !std::isfinite(input.underlyings[i]))
            refuse("the underlying", input.underlyings[i]);
        if (!std::isfinite(input.domesticRates[i])) refuse("the domestic rate", input.domesticRates[i]);
        if (!std::isfinite(input.foreignRates[i])) refuse("the foreign rate", input.foreignRates[i]);
        if (!std::isfinite(input.midPrices[i])) refuse("the mid premium", input.midPrices[i]);
        if (!std::isfinite(input.bidPrices[i])) refuse("the bid premium", input.bidPrices[i]);
        if (!std::isfinite(input.askPrices[i])) refuse("the ask premium", input.askPrices[i]);
        if (!(weights[i] >= 0.0) || !std::isfinite(weights[i])) refuse("the weight", weights[i]);
    }

    const std::vector<std::size_t> holdOut = HoldOutIndices(n);
    if (holdOut.empty()) throw std::runtime_error("Not enough input parameters.");
    std::vector<bool> isHeldOut(n, false);
    for (std::size_t i : holdOut) isHeldOut[i] = true;
    std::vector<std::size_t> training;
    for (std::size_t i = 0; i < n; ++i)
        if (!isHeldOut[i]) training.push_back(i);

    m_assetClass = input.assetClass;

    const auto trUnderlyings = gather(input.underlyings, training);
    const auto trMaturities = gather(input.maturities, training);
    const auto trStrikes = gather(input.strikes, training);
    const auto trTypes = gather(input.optionTypes, training);
    const auto trMid = gather(input.midPrices, training);
    const auto trBid = gather(input.bidPrices, training);
    const auto trAsk = gather(input.askPrices, training);
    const auto trDomestic = gather(input.domesticRates, training);
    const auto trForeign = gather(input.foreignRates, training);
    const auto trWeights = gather(weights, training);
    const auto hoUnderlyings = gather(input.underlyings, holdOut);
    const auto hoMaturities = gather(input.maturities, holdOut);
    const auto hoStrikes = gather(input.strikes, holdOut);
    const auto hoTypes = gather(input.optionTypes, holdOut);
    const auto hoMid = gather(input.midPrices, holdOut);
    const auto hoBid = gather(input.bidPrices, holdOut);
    const auto hoAsk = gather(input.askPrices, holdOut);
    const auto hoDomestic = gather(input.domesticRates, holdOut);
    const auto hoForeign = gather(input.foreignRates, holdOut);

    double bestOutOfBand = kNoFit;
    double bestPrice = kNoFit;
    std::vector<double> current = guess;
    GlobalSearch global;
    for (int pass = 0;; ++pass) {
        std::vector<double> candidate = optimise(current, trStrikes, trMaturities, trUnderlyings, trDomestic,
                                                 trForeign, trTypes, settings, trMid, trWeights, global);
        const std::vector<double> model = HestonPrices(candidate, hoStrikes, hoMaturities, hoUnderlyings, hoDomestic,
                                                       hoForeign, m_assetClass, hoTypes, settings);
        std::vector<double> priceSquares(model.size()), bandSquares(model.size());
        for (std::size_t i = 0; i < model.size(); ++i) {
            const double diff = model[i] - hoMid[i];
            priceSquares[i] = diff * diff;
            const double outside = std::max({0.0, model[i] - hoAsk[i], hoBid[i] - model[i]});
            bandSquares[i] = outside * outside;
        }
        const double priceError = rootMean(priceSquares);
        const double outOfBand = rootMean(bandSquares);
        const bool better = outOfBand < bestOutOfBand || (outOfBand == bestOutOfBand && priceError < bestPrice);
        if (!better) {
            if (pass == 0)
                KEZ_FAIL("Heston calibration failed: the hold-out out-of-band error of the fitted parameters (",
                         outOfBand, ") is not below ", kNoFit, "; price error ", priceError);
            break;
        }
        bestOutOfBand = outOfBand;
        bestPrice = priceError;
        current = candidate;
        // The last pass's candidate is kept when it is better; no further pass checks it.
        if (pass >= kMaxPasses - 1) break;
    }

    if (IsTraceOpen()) {
        m_parameters = current;
        m_fftSettings = settings;
        const std::vector<double> inSample = HestonPrices(current, trStrikes, trMaturities, trUnderlyings, trDomestic,
                                                          trForeign, m_assetClass, trTypes, settings);
        const std::vector<double> outOfSample = HestonPrices(current, hoStrikes, hoMaturities, hoUnderlyings,
                                                             hoDomestic, hoForeign, m_assetClass, hoTypes, settings);
        WriteCalibrationReport(trMid, trBid, trAsk, inSample, hoMid, hoBid, hoAsk, outOfSample);
    }
    HestonCalibrationResult result;
    result.outOfBandError = bestOutOfBand;
    result.priceError = bestPrice;
    result.parameters = current;
    return result;
}

std::vector<double> HestonModel::OptimizeHestonParameters(
    std::vector<double> start, const std::vector<double>& strikes, const std::vector<double>& maturities,
    const std::vector<double>& underlyings, const std::vector<double>& domesticRates,
    const std::vector<double>& foreignRates, const std::vector<std::int32_t>& optionTypes,
    const CarrMadanSettings& settings, const std::vector<double>& midPrices, const std::vector<double>& weights) {
    GlobalSearch global;
    return optimise(std::move(start), strikes, maturities, underlyings, domesticRates, foreignRates, optionTypes,
                    settings, midPrices, weights, global);
}

std::vector<double> HestonModel::optimise(std::vector<double> start, const std::vector<double>& strikes,
                                          const std::vector<double>& maturities,
                                          const std::vector<double>& underlyings,
                                          const std::vector<double>& domesticRates,
                                          const std::vector<double>& foreignRates,
                                          const std::vector<std::int32_t>& optionTypes,
                                          const CarrMadanSettings& settings, const std::vector<double>& midPrices,
                                          const std::vector<double>& weights, GlobalSearch& global) {
    if (start.size() != 5 || !finiteAll(start)) KEZ_FAIL("Initial Guess Params error!");
    const std::size_t n = strikes.size();
    if (maturities.size() != n || underlyings.size() != n || domesticRates.size() != n ||
        foreignRates.size() != n || optionTypes.size() != n || midPrices.size() != n || weights.size() != n)
        KEZ_FAIL("Input calibration data size not equal!");

    HestonObjectiveData data;
    data.strikes = strikes;
    data.maturities = maturities;
    data.firstUnderlying = underlyings.empty() ? 0.0 : underlyings.front();
    data.assetClass = m_assetClass;
    data.underlyings = underlyings;
    data.domesticRates = domesticRates;
    data.foreignRates = foreignRates;
    data.optionTypes = optionTypes;
    data.settings = settings;
    if (!data.settings.built()) data.settings = BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    data.midPrices = midPrices;
    data.weights = weights;
    data.traceStream = IsTraceOpen() ? m_traceStream.get() : nullptr;

    std::vector<double> lower = m_input.lowerBounds;
    std::vector<double> upper = m_input.upperBounds;
    if (lower.empty() || upper.empty()) {
        lower = DefaultLowerBounds();
        upper = DefaultUpperBounds();
    }
    if (lower.size() != 5 || upper.size() != 5)
        KEZ_FAIL("Heston parameter bounds must be empty or hold five values (lower ", lower.size(), ", upper ",
                 upper.size(), ")");
    for (std::size_t i = 0; i < 5; ++i)
        if (!std::isfinite(lower[i]) || !std::isfinite(upper[i]) || lower[i] > upper[i])
            KEZ_FAIL("Heston parameter bounds of entry ", i, " are not finite and ordered: [", lower[i], ", ",
                     upper[i], "]");
    // A start outside the bounds is a caller's mistake, not a point to search from: say which.
    for (std::size_t i = 0; i < 5; ++i)
        if (start[i] < lower[i] || start[i] > upper[i]) refuseStartOutsideBounds(i, start[i], lower[i], upper[i]);

    // Local stage: Levenberg-Marquardt (below) under the bounds and the Feller condition. COBYLA's
    // linear models, which this stage once used, crawl along the valley of nearly equivalent
    // parameter sets and ran out of budget far from the bottom (the vol of vol and correlation off
    // by a factor two, the initial volatility stuck at its bound).
    CarrMadanSettings& pricing = data.settings;
    LocalProblem problem;
    // Weighted residuals of the training quotes at x, NaN where a quote has no price.
    problem.residuals = [&](const std::vector<double>& x) {
        const std::vector<double> model = HestonPrices(x, strikes, maturities, underlyings, domesticRates,
                                                       foreignRates, m_assetClass, optionTypes, pricing);
        Eigen::VectorXd r(static_cast<Eigen::Index>(n));
        for (std::size_t i = 0; i < n; ++i)
            r[static_cast<Eigen::Index>(i)] = std::sqrt(weights[i]) * (model[i] - midPrices[i]);
        return r;
    };
    problem.lower.resize(5);
    problem.upper.resize(5);
    std::vector<double> steps(5);
    for (std::size_t i = 0; i < 5; ++i) {
        const double margin = 1e-8 * std::max(std::fabs(upper[i] - lower[i]), 1.0);
        problem.lower[i] = lower[i] + margin;
        problem.upper[i] = upper[i] - margin;
        steps[i] = 1e-7 * std::max(upper[i] - lower[i], 1e-8);
    }
    problem.trace = data.traceStream;
    double scale = 0.0, meanWeight = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        scale += midPrices[i] * midPrices[i];
        meanWeight += weights[i];
    }
    scale = std::sqrt(scale / static_cast<double>(std::max<std::size_t>(n, 1)));
    meanWeight /= static_cast<double>(std::max<std::size_t>(n, 1));
    // Repriced to this fraction of the premiums' size, the fit is done: far inside any quote's tick,
    // and far below what moves an implied volatility by 1e-6.
    const double target = static_cast<double>(n) * meanWeight * (kHestonFitTolerance * scale) * (kHestonFitTolerance * scale);
    // Polishes one seed: result and resultValue in, the polished point and its objective out.
    // Levenberg-Marquardt with Marquardt's scaling (the damping follows each parameter's own
    // sensitivity: the premiums barely see the mean reversion, which an even damping froze along
    // the valley of nearly equivalent parameter sets) and geodesic acceleration (one extra pricing
    // measures how the valley bends, so a step follows it instead of leaving it).
    using Vector5 = Eigen::Matrix<double, 5, 1>;
    const auto admissible = [&](Vector5 x) {
        for (int i = 0; i < 5; ++i) x[i] = std::min(std::max(x[i], problem.lower[i]), problem.upper[i]);
        return x;
    };
    const auto at = [](const Vector5& x) { return std::vector<double>(x.data(), x.data() + 5); };
    // The drift's coordinates (kappa, kappa theta, vol of vol, correlation, v0): the variance
    // drifts by kappa theta - kappa v, and along the valley of nearly equivalent parameter sets
    // kappa theta and v0 move in proportion to kappa, so a straight step in these coordinates
    // follows what is a curve in (kappa, theta, sqrt v0). In the box's coordinates a polish crept
    // along that curve a few hundredths of kappa per accepted step.
    const auto driftOf = [](const Vector5& x) {
        Vector5 z = x;
        z[1] = x[0] * x[1];
        z[4] = x[4] * x[4];
        return z;
    };
    const auto boxOf = [&](const Vector5& z) {
        Vector5 x = z;
        x[0] = std::max(z[0], problem.lower[0]);
        x[1] = z[1] / x[0];
        x[4] = std::sqrt(std::max(z[4], 0.0));
        return x;
    };
    const auto inside = [&](const Vector5& x) {
        for (int i = 0; i < 5; ++i)
            if (!(x[i] >= problem.lower[i] && x[i] <= problem.upper[i])) return false;
        return true;
    };
    // The objective below which a fit is no longer poor (see poor below).
    const double fairValue = static_cast<double>(n) * meanWeight * (kPoorFit * scale) * (kPoorFit * scale);
    // Polishes stopped for their pace: the objective and the point where each stopped.
    std::vector<std::pair<double, std::vector<double>>> setAside;
    const auto polish = [&](std::vector<double>& result, double& resultValue, bool paced) {
        Vector5 x = admissible(Eigen::Map<const Vector5>(result.data()));
        Eigen::VectorXd r = problem.residuals(at(x));
        double value = r.squaredNorm();
        const double firstValue = value;
        bool moved = false;
        int stalls = 0;
        double damping = kInitialDamping;
        // One Jacobian linearised in the box's coordinates and in the drift's.
        struct Linearised {
            Eigen::MatrixXd J;
            Eigen::Matrix<double, 5, 5> normal;
            Vector5 gradient, scale;
            bool set(const Eigen::VectorXd& r) {
                normal = J.transpose() * J;
                gradient = J.transpose() * r;
                scale = normal.diagonal();
                const double largest = scale.maxCoeff();
                if (!(largest > 0.0) || !std::isfinite(largest)) return false;
                scale = scale.cwiseMax(1e-20 * largest);
                return true;
            }
        } box, drift;
        box.J.resize(static_cast<Eigen::Index>(n), 5);
        Eigen::MatrixXd& J = box.J;
        bool linearised = false;
        double growth = 2.0;
        // Each round prices one trial step (and its probe); a failed one costs a round too.
        for (int round = 0; round < kLocalRounds && !(value <= target) && r.allFinite(); ++round) {
            if (paced && round >= kPaceRounds && value > fairValue &&
                value * std::pow(value / firstValue, static_cast<double>(kLocalRounds - round) / round) > fairValue) {
                setAside.emplace_back(value, at(x));
                break;
            }
            if (!linearised) {
                for (int i = 0; i < 5; ++i) {
                    Vector5 bumped = x;
                    const double h = bumped[i] + steps[i] > problem.upper[i] ? -steps[i] : steps[i];
                    bumped[i] += h;
                    J.col(i) = (problem.residuals(at(bumped)) - r) / h;
                }
                if (!J.allFinite()) break;
                // The chain rule to the drift's coordinates: theta = (kappa theta) / kappa,
                // sqrt v0 = v0^(1/2).
                drift.J = J;
                drift.J.col(0) -= J.col(1) * (x[1] / x[0]);
                drift.J.col(1) = J.col(1) / x[0];
                drift.J.col(4) = J.col(4) / (2.0 * x[4]);
                if (!box.set(r) || !drift.set(r)) break;
                linearised = true;
                growth = 2.0;
            }
            // The step in the drift's coordinates where it stays inside the box (a bound cuts
            // across them, and a step clipped there is no step of the linear model); else in
            // the box's own.
            const auto solveIn = [&](const Linearised& l) {
                Eigen::Matrix<double, 5, 5> damped = l.normal;
                damped.diagonal() += damping * l.scale;
                return Eigen::LDLT<Eigen::Matrix<double, 5, 5>>(damped);
            };
            bool inDrift = true;
            Eigen::LDLT<Eigen::Matrix<double, 5, 5>> solver = solveIn(drift);
            Vector5 velocity = -solver.solve(drift.gradient);
            if (!(velocity.allFinite() && inside(boxOf(driftOf(x) + velocity)))) {
                inDrift = false;
                solver = solveIn(box);
                velocity = -solver.solve(box.gradient);
            }
            if (!velocity.allFinite()) break;
            const Linearised& model = inDrift ? drift : box;
            const auto from = [&](const Vector5& z) { return inDrift ? boxOf(z) : z; };
            const auto to = [&](const Vector5& v) { return inDrift ? driftOf(v) : v; };
            // A step across most of the box is no local step: the linear model is not to be trusted
            // that far, and the corners it lands on are the slowest points to price.
            const Vector5 z = to(x);
            const Vector5 moveTo = from(z + velocity) - x;
            double reach = 0.0;
            for (int i = 0; i < 5; ++i)
                reach = std::max(reach, std::fabs(moveTo[i]) / std::max(upper[i] - lower[i], 1e-12));
            if (reach > kMostReach) velocity *= kMostReach / reach;
            Vector5 step = velocity;
            const Vector5 probe = admissible(from(z + kProbe * velocity));
            const Vector5 probed = to(probe) - z;
            if (probed.squaredNorm() > 0.0) {
                const Eigen::VectorXd rp = problem.residuals(at(probe));
                const double t = probed.norm() / velocity.norm();
                const Eigen::VectorXd bend = 2.0 / (t * t) * (rp - r - model.J * probed);
                const Vector5 acceleration = -solver.solve(model.J.transpose() * bend);
                const Vector5 root = model.scale.cwiseSqrt();
                if (acceleration.allFinite() && 2.0 * acceleration.cwiseProduct(root).norm() <=
                                                    kMostAcceleration * velocity.cwiseProduct(root).norm())
                    step += 0.5 * acceleration;
            }
            const Vector5 trial = admissible(from(z + step));
            const std::vector<double> point = at(trial);
            double reached = std::numeric_limits<double>::infinity();
            Eigen::VectorXd rt;
            if (feasible(point, lower, upper)) {
                rt = problem.residuals(point);
                reached = rt.squaredNorm();
                if (problem.trace != nullptr && problem.trace->is_open()) *problem.trace << reached << " ";
            }
            if (reached < value) {
                const double gain = (value - reached) / value;
                x = trial;
                r = rt;
                value = reached;
                moved = true;
                linearised = false;
                damping = std::max(damping / 10.0, kLeastDamping);
                // The objective has stopped falling: a fit as good as the prices allow.
                stalls = gain < kLeastGain ? stalls + 1 : 0;
                if (stalls >= kStalledSteps) break;
            } else {
                damping *= growth;
                growth *= 2.0;
                if (damping > kMostDamping) break;
            }
        }
        if (moved && !(value >= resultValue)) {
            result = at(x);
            resultValue = value;
        }
    };
    const auto poor = [&](double value) {
        return !(std::sqrt(value / (static_cast<double>(n) * meanWeight)) <= kPoorFit * scale);
    };
    // The start is polished first, and a fit from it ends the search: the global stage (fifty
    // pricings) only seeds the local one when the start leads nowhere near the quotes.
    std::vector<double> result;
    double resultValue = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> polished;
    if (feasible(start, lower, upper)) {
        result = start;
        resultValue = HestonObjective(5, start.data(), nullptr, &data);
        polish(result, resultValue, true);
        polished.push_back(start);
    }
    if (poor(resultValue)) {
        if (!global.done) {
            global.x = start;
            const nlopt_result code = runStage(NLOPT_GN_ORIG_DIRECT_L, kGlobalEvaluations, 1e-4, 1e-4, data, lower,
                                               upper, global.x, global.value, &global.visited);
            if (!std::isfinite(resultValue)) refuseWhereNothingPrices(global.visited);
            if (code < 0) throw kHestonOptimizerFailed;
            global.done = true;
        }
        // Further seeds: the global stage's best point, then fixed starts, then the global stage's
        // other points from the best down. The next seed is polished only while the fit is poor: the
        // coarse global boxes can seed a corner (no vol of vol, the initial volatility on a bound) whose
        // local optimum is far from the quotes.
        std::vector<std::pair<double, std::vector<double>>> seeds{{global.value, global.x}};
        // The fixed starts spread over the box come from the best down: DIRECT's first boxes cluster
        // around one corner of it (all its points may share an initial volatility near a bound), and a
        // quote set whose smile is nearly flat leaves a valley in which the vol of vol falls to zero and
        // the initial variance runs onto its bound: the local stage cannot climb out of it, and seeds
        // from the same boxes lead back into it.
        {
            std::vector<std::pair<double, std::vector<double>>> spread;
            for (const auto& u : kSpreadStarts) {
                std::vector<double> x(5);
                for (std::size_t i = 0; i < 5; ++i) x[i] = lower[i] + u[i] * (upper[i] - lower[i]);
                if (!feasible(x, lower, upper)) continue;
                const double value = HestonObjective(5, x.data(), nullptr, &data);
                if (std::isfinite(value)) spread.emplace_back(value, x);
            }
            std::stable_sort(spread.begin(), spread.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            seeds.insert(seeds.end(), spread.begin(), spread.end());
        }
        {
            std::vector<std::pair<double, std::vector<double>>> others = global.visited;
            std::stable_sort(others.begin(), others.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& other : others)
                if (std::isfinite(other.first) && feasible(other.second, lower, upper)) seeds.push_back(other);
        }
        for (std::size_t k = 0; k < seeds.size() && polished.size() < kMostSeeds && poor(resultValue); ++k) {
            // A seed near one polished already leads to the same optimum.
            const auto near = [&](const std::vector<double>& other) {
                for (std::size_t i = 0; i < 5; ++i)
                    if (std::fabs(other[i] - seeds[k].second[i]) > kSeedSeparation * (upper[i] - lower[i]))
                        return false;
                return true;
            };
            if (std::any_of(polished.begin(), polished.end(), near)) continue;
            polished.push_back(seeds[k].second);
            std::vector<double> other = seeds[k].second;
            double otherValue = seeds[k].first;
            polish(other, otherValue, true);
            if (otherValue < resultValue || result.empty()) {
                result = other;
                resultValue = otherValue;
            }
        }
        std::stable_sort(setAside.begin(), setAside.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < setAside.size() && poor(resultValue); ++k) {
            std::vector<double> other = setAside[k].second;
            double otherValue = setAside[k].first;
            polish(other, otherValue, false);
            if (otherValue < resultValue) {
                result = other;
                resultValue = otherValue;
            }
        }
    }

    if (IsTraceOpen()) {
        std::ostream& trace = *m_traceStream;
        trace << std::endl << "Heston Params of this interation={";
        for (double p : result) trace << p << ",";
        trace << "}" << std::endl;
    }
    if (!feasible(result, lower, upper)) throw std::runtime_error(kHestonInfeasible);
    return result;
}

double HestonObjective(unsigned n, const double* x, double* /*gradient*/, void* data) {
    auto* d = static_cast<HestonObjectiveData*>(data);
    try {
        const HestonModel::Parameters parameters(x, x + n);
        const double value =
            HestonModel::PricingError(parameters, d->strikes, d->maturities, d->underlyings, d->domesticRates,
                                      d->foreignRates, d->assetClass, d->optionTypes, d->settings, d->midPrices,
                                      d->weights);
        if (d->traceStream != nullptr && d->traceStream->is_open()) *d->traceStream << value << " ";
        return value;
    } catch (...) {
        if (d->optimizer == nullptr) throw;
        if (!d->failure) d->failure = std::current_exception();
        nlopt_force_stop(static_cast<nlopt_opt>(d->optimizer));
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace kez
