/*
 * Estimates value at risk, expected shortfall and potential future exposure of a single position
 * from simulated lognormal prices at a horizon. simulateValues reduces the position and
 * configuration to a drift and a diffusion, then the paths run in contiguous blocks, on several
 * threads if the run mode allows, and are joined again in path order. VaR and ES turn those values
 * into ascending losses; PFE owns a VaR calculator, reuses its values and ranks their positive
 * parts in descending order. Workers share read-only inputs and write to their own slots, so the
 * sampling needs no lock. Inputs that are not finite give NaN figures, while a rejected setting or
 * level throws.
 */
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/RunMode.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace kez {
namespace metrics {

namespace {
namespace position_var_calculators {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Everything one horizon's paths share, read-only, across the workers.
struct HorizonInputs {
    double s0 = 0.0;
    double notional = 0.0;
    double sign = 1.0;
    double drift = 0.0;    // (mu - q - sigma^2 / 2) T
    double diffusion = 0.0; // sigma sqrt(T)
    // Stays false outside the fund family, which leaves haircut and negativeFactor without effect
    // there.
    bool inWindow = false;
    double haircut = 1.0;
    double negativeFactor = 1.0;
};

double pathValue(const HorizonInputs& in, std::int32_t path) {
    // Seed 0 would take the clock; path i takes seed i + 1 so that every run repeats.
    NormalRandomGenerator generator(path + 1);
    const double z = generator.next(0.0, 1.0);
    // With s0 = 100, drift = 0.000274, diffusion = 0.0331 and z = -1.645 the exponent is about
    // -0.0542 and the price about 94.73.
    const double price = in.s0 * std::exp(in.drift + in.diffusion * z);
    double v = in.notional * price * in.sign;
    if (in.inWindow) {
        v *= in.haircut;
        // Applied on top of the haircut, and only when it shrinks a negative value: -100 with
        // haircut 0.95 and factor 0.9 becomes -95, then -85.5. A factor of 1 or more changes
        // nothing.
        if (in.negativeFactor < 1.0 && v < 0.0) v *= in.negativeFactor;
    }
    return v;
}

std::vector<double> samplePaths(const HorizonInputs& in, std::int32_t n) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    if (n == 0) return values;
    const auto blocks = pathBlocksOfRun(n);
    // One result vector per block, sized before any worker starts: each worker appends to its own,
    // so none of them moves or locks another's data.
    std::vector<std::vector<double>> parts(blocks.size());
    runPathBlocks(blocks, [&](std::size_t j, std::int32_t first, std::int32_t count) {
        std::vector<double>& out = parts[j];
        out.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = first; i < first + count; ++i) out.push_back(pathValue(in, i));
    });
    // Joining by block index restores path order whichever worker finished first.
    for (const std::vector<double>& part : parts) values.insert(values.end(), part.begin(), part.end());
    return values;
}

// The losses v0 - v of the horizon's paths in ascending order; false (and no order) when a path
// value is NaN.
template <class Calculator>
bool sortedLosses(const Calculator& calculator, const IMonteCarloPosition& position, const Date& valuationDate,
                  const Period& horizon, std::vector<double>& losses) {
    double v0 = 0.0;
    losses = calculator.simulateValues(position, valuationDate, horizon, &v0);
    // A gain becomes a negative loss, so the worst paths end up at the back after sorting.
    for (double& v : losses) v = v0 - v;
    // Must come before the sort: NaN breaks the strict weak ordering that std::sort requires.
    if (std::any_of(losses.begin(), losses.end(), [](double x) { return std::isnan(x); })) return false;
    std::sort(losses.begin(), losses.end());
    return true;
}

// point(h) at every horizon in order. A profile holds the horizons that could be simulated: a
// failing one is left out unreported, also when an equal horizon listed before it succeeded.
template <class Point>
std::map<Period, double> horizonProfile(const std::vector<Period>& horizons, Point point) {
    std::map<Period, double> curve;
    for (const Period& horizon : horizons) {
        try {
            // The right side is evaluated before the entry is created, so a horizon that throws
            // adds none. A NaN figure does not throw and therefore stays in the profile.
            curve[horizon] = point(horizon);
        } catch (...) {
            curve.erase(horizon);
        }
    }
    return curve;
}

} // namespace position_var_calculators
} // namespace

std::vector<Period> defaultVaRHorizons() { return {Period("1D"), Period("10D"), Period("1M"), Period("3M")}; }

// With fewer paths than workers the last blocks are empty: n = 2, w = 4 gives (0,1), (1,1), (2,0),
// (2,0).
std::vector<std::pair<std::int32_t, std::int32_t>> splitPathBlocks(std::int32_t n, std::int32_t w) {
    std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
    if (n < 0 || w < 1) throw std::invalid_argument("splitPathBlocks: n must be >= 0 and w >= 1");
    const std::int32_t p = n / w;
    const std::int32_t r = n % w;
    blocks.reserve(static_cast<std::size_t>(w));
    // Each earlier block that took an extra path shifts the start by one, hence min(j, r). For n =
    // 10 and w = 3, p = 3 and r = 1 give (0,4), (4,3), (7,3), with no gap or overlap.
    for (std::int32_t j = 0; j < w; ++j) blocks.emplace_back(j * p + std::min(j, r), j < r ? p + 1 : p);
    return blocks;
}

std::vector<std::pair<std::int32_t, std::int32_t>> pathBlocksOfRun(std::int32_t n) {
    if (!isMultiThreadedRunMode()) return {{0, n}};
    return splitPathBlocks(n, std::max(1, resolveThreadCount(n)));
}

void runPathBlocks(const std::vector<std::pair<std::int32_t, std::int32_t>>& blocks,
                   const std::function<void(std::size_t, std::int32_t, std::int32_t)>& work,
                   std::atomic<bool>* stop) {
    if (!isMultiThreadedRunMode()) {
        // An exception goes straight to the caller here, and the remaining blocks do not run.
        for (std::size_t j = 0; j < blocks.size(); ++j) work(j, blocks[j].first, blocks[j].second);
        return;
    }
    // One slot per block, written by that block's runner alone and read after the joins, so no
    // lock is needed.
    std::vector<std::exception_ptr> errors(blocks.size());
    std::vector<std::thread> workers;
    workers.reserve(blocks.size());
    // Nothing may escape this lambda, as an exception leaving a thread function ends the program.
    // It refers to locals of this function, so the threads must be joined before the function is
    // left.
    auto run = [&](std::size_t j) {
        try {
            work(j, blocks[j].first, blocks[j].second);
        } catch (...) {
            errors[j] = std::current_exception();
            if (stop) stop->store(true);
        }
    };
    // The calling thread takes the first block itself: one thread start fewer per run.
    try {
        for (std::size_t j = 1; j < blocks.size(); ++j) workers.emplace_back(run, j);
    } catch (...) {
        // A thread that could not start: the started ones are joined before the error leaves.
        if (stop) stop->store(true);
        // Destroying a joinable std::thread calls std::terminate. Block 0 has not run at this
        // point, and errors the started workers stored are dropped in favour of the start failure.
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    if (!blocks.empty()) run(0);
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

// Interpolates linearly between the two losses around position (n - 1) * level. Five losses at
// 0.95 give h = 3.8, k = 3, f = 0.8, so the result is 0.2 * losses[3] + 0.8 * losses[4]. A
// negative quantile, meaning a gain, is reported as 0, and so is an empty sample.
double varOfSortedLosses(const std::vector<double>& losses, double level) {
    checkedConfidence(level, level);
    const std::size_t n = losses.size();
    if (n == 0) return 0.0;
    if (n == 1) return std::max(0.0, losses[0]);
    const double h = static_cast<double>(n - 1) * level;
    const auto k = static_cast<std::size_t>(h);
    const double f = h - static_cast<double>(k);
    // At level 1, k is n - 1 and losses[k + 1] would lie past the end; the largest loss is
    // returned below instead.
    if (k < n - 1) return std::max(0.0, (1.0 - f) * losses[k] + f * losses[k + 1]);
    return std::max(0.0, losses[n - 1]);
}

// Expects var to come from the same sorted sample and level. For losses -1, 0, 2, 4, 9 at 0.95 the
// VaR is 8; the scan starts at index 3, skips 4 and averages only 9, so the ES is 9.
double esOfSortedLosses(const std::vector<double>& losses, double level, double var) {
    checkedConfidence(level, level);
    // A VaR clamped to 0 gives an ES of 0 as well, and a NaN is passed on.
    if (!(var > 0.0)) return std::isnan(var) ? var : 0.0;
    const std::size_t n = losses.size();
    // The size is unsigned, so n - 1 on an empty sample would wrap to a huge number.
    const auto k = static_cast<std::size_t>(static_cast<double>(n == 0 ? 0 : n - 1) * level);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t j = k; j < n; ++j) {
        if (losses[j] >= var) {
            sum += losses[j];
            ++count;
        }
    }
    // Rounding in the interpolation can lift var just above the largest loss, leaving no loss to
    // average; var then stands in for the tail mean.
    return count == 0 ? var : std::max(0.0, sum / static_cast<double>(count));
}

double pfeOfSortedExposures(const std::vector<double>& exposures, double level) {
    checkedConfidence(level, level);
    const std::size_t n = exposures.size();
    if (n == 0) return 0.0;
    auto m = static_cast<std::size_t>((1.0 - level) * static_cast<double>(n - 1));
    if (m >= n) m = n - 1;
    return exposures[m];
}

template <class Family>
PositionVaRCalculator<Family>::PositionVaRCalculator(const VaRConfig& configuration) : config(configuration) {
    checkedConfidence(configuration.confidence_level, configuration.confidence_level,
                      (std::string(Family::name()) + ": confidence_level").c_str());
    if (configuration.num_simulations < 0)
        throw std::invalid_argument(std::string(Family::name()) + ": num_simulations must not be negative");
    // The equity family accepts zero volatility; all its paths then end at the same price.
    if (Family::rejectsNonPositiveVolatility && configuration.volatility <= 0.0)
        throw std::invalid_argument(std::string(Family::name()) + ": volatility must be positive");
}

template <class Family>
std::vector<double> PositionVaRCalculator<Family>::simulateValues(const IMonteCarloPosition& position,
                                                                  const Date& valuationDate, const Period& horizon,
                                                                  double* valueNow) const {
    position_var_calculators::HorizonInputs in;
    in.s0 = position.getSpotPrice();
    in.notional = position.getNotional();
    in.sign = position.getDirection() == 1 ? 1.0 : -1.0;
    // The value now carries no haircut. Inside the window a long position worth 100 with haircut
    // 0.95 thus shows a loss of 5 even if the price does not move.
    if (valueNow) *valueNow = in.notional * in.s0 * in.sign;

    const boost::shared_ptr<YieldCurve> curve = position.getDiscountCurve();
    // A null message marks a family that can do without a curve; its rate is then 0.
    if (!curve && Family::missingCurveMessage() != nullptr) throw std::runtime_error(Family::missingCurveMessage());

    const Date horizonDate = valuationDate.Advance(horizon.length(), horizon.units());
    // Calendar days over 365. A horizon date before the valuation date makes the square root below
    // NaN, which the finiteness check turns into NaN values.
    const double t = static_cast<double>(horizonDate.SerialNumber() - valuationDate.SerialNumber()) / 365.0;
    const double mu = curve ? curve->InterpolatedValue(t) : 0.0;
    double q = 0.0;
    const double sigma = config.volatility;
    // The dividend settings exist only in the equity configuration, so this has to be a
    // compile-time branch; a plain if would not compile for the other families.
    if constexpr (std::is_same<Family, EquityVaRFamily>::value) {
        q = config.dividend_yield;
        // The flat yield remains in force when the curve is requested but the position has none.
        if (config.use_dividend_curve) {
            if (const boost::shared_ptr<YieldCurve> dividends = position.getDividendCurve())
                q = dividends->InterpolatedValue(t);
        }
    }
    if constexpr (std::is_same<Family, FundVaRFamily>::value) {
        const auto& liquidity = config.liquidity;
        // The horizon date decides, not the valuation date. Both ends of the window count as
        // inside, and a null date at either end switches the adjustment off.
        in.inWindow = !liquidity.start_date.IsNull() && !liquidity.end_date.IsNull() &&
                      liquidity.start_date.SerialNumber() <= horizonDate.SerialNumber() &&
                      horizonDate.SerialNumber() <= liquidity.end_date.SerialNumber();
        in.haircut = liquidity.haircut;
        in.negativeFactor = liquidity.negative_value_factor;
    }
    // Subtracting half the variance keeps the expected price growing at mu - q. With mu = 0.03, q
    // = 0, sigma = 0.2 and 10 days, t is 0.0274, the drift 0.000274 and the diffusion 0.0331.
    in.drift = (mu - q - 0.5 * sigma * sigma) * t;
    in.diffusion = sigma * std::sqrt(t);

    const std::int32_t n = config.num_simulations;
    // A NaN input would sort as nothing in particular and clamp to 0 below; it gives NaN instead.
    if (!std::isfinite(in.s0) || !std::isfinite(in.notional) || !std::isfinite(in.drift) ||
        !std::isfinite(in.diffusion) || (in.inWindow && (!std::isfinite(in.haircut) || std::isnan(in.negativeFactor))))
        return std::vector<double>(static_cast<std::size_t>(n), position_var_calculators::kNaN);

    return position_var_calculators::samplePaths(in, n);
}

template <class Family>
double PositionVaRCalculator<Family>::calculateVaR(const IMonteCarloPosition& position, const Date& valuationDate,
                                                   const Period& horizon, double confidenceLevel) const {
    // Resolved before the simulation, so a rejected level throws without any path being run.
    const double c = checkedConfidence(confidenceLevel, config.confidence_level);
    std::vector<double> losses;
    if (!position_var_calculators::sortedLosses(*this, position, valuationDate, horizon, losses))
        return position_var_calculators::kNaN;
    return varOfSortedLosses(losses, c);
}

template <class Family>
double PositionVaRCalculator<Family>::calculateES(const IMonteCarloPosition& position, const Date& valuationDate,
                                                  const Period& horizon, double confidenceLevel) const {
    const double c = checkedConfidence(confidenceLevel, config.confidence_level);
    // Every path is seeded by its index, so one sample serves the VaR and the tail mean.
    std::vector<double> losses;
    if (!position_var_calculators::sortedLosses(*this, position, valuationDate, horizon, losses))
        return position_var_calculators::kNaN;
    return esOfSortedLosses(losses, c, varOfSortedLosses(losses, c));
}

// No level is passed, so the NaN default selects the configured one. Path i draws the same normal
// at every horizon, so differences along the curve come from the horizon and not from fresh random
// noise.
template <class Family>
std::map<Period, double> PositionVaRCalculator<Family>::calculateVaRCurve(const IMonteCarloPosition& position,
                                                                          const Date& valuationDate) const {
    return position_var_calculators::horizonProfile(
        config.horizons, [&](const Period& horizon) { return calculateVaR(position, valuationDate, horizon); });
}

template <class Family>
std::map<Period, double> PositionVaRCalculator<Family>::calculateESCurve(const IMonteCarloPosition& position,
                                                                         const Date& valuationDate) const {
    return position_var_calculators::horizonProfile(
        config.horizons, [&](const Period& horizon) { return calculateES(position, valuationDate, horizon); });
}

template <class Family>
double PositionPFECalculator<Family>::calculatePFE(const IMonteCarloPosition& position, const Date& valuationDate,
                                                   const Period& horizon, double confidenceLevel) const {
    const double c = checkedConfidence(confidenceLevel, config.confidence_level);
    // No present value is requested: exposure is the level of the future value, not its change.
    std::vector<double> exposures = var_.simulateValues(position, valuationDate, horizon);
    // Tested ahead of the clamp and the sort because std::max(v, 0.0) returns a NaN v unchanged,
    // and it would then upset the ordering.
    if (std::any_of(exposures.begin(), exposures.end(), [](double x) { return std::isnan(x); })) return position_var_calculators::kNaN;
    for (double& v : exposures) v = std::max(v, 0.0);
    std::sort(exposures.begin(), exposures.end(), [](double a, double b) { return a > b; });
    return pfeOfSortedExposures(exposures, c);
}

// The horizons are read through a reference to the inner calculator's own configuration, so both
// always work from the same settings.
template <class Family>
std::map<Period, double> PositionPFECalculator<Family>::calculatePFECurve(const IMonteCarloPosition& position,
                                                                          const Date& valuationDate) const {
    return position_var_calculators::horizonProfile(
        config.horizons, [&](const Period& horizon) { return calculatePFE(position, valuationDate, horizon); });
}

template <class Family>
double PositionVaRCalculator<Family>::calculateEquityOptionVaR(const EquityOptionAdapter&, const Date&, const Period&,
                                                               double) const {
    throw std::runtime_error("EquityOptionVaR calculation should use UnifiedPortfolioVaRCalculator with "
                             "IUnifiedRepricing interface. This method is reserved for future implementation.");
}

template <class Family>
double PositionVaRCalculator<Family>::calculateEquityOptionES(const EquityOptionAdapter&, const Date&, const Period&,
                                                              double) const {
    throw std::runtime_error("EquityOptionES calculation should use UnifiedPortfolioVaRCalculator with "
                             "IUnifiedRepricing interface. This method is reserved for future implementation.");
}

// The member bodies are visible only here and the header declares these instantiations extern. A
// further family needs its own lines in both places, or code using it will not link.
template class PositionVaRCalculator<FundVaRFamily>;
template class PositionVaRCalculator<EquityVaRFamily>;
template class PositionVaRCalculator<CommodityVaRFamily>;
template class PositionPFECalculator<FundVaRFamily>;
template class PositionPFECalculator<EquityVaRFamily>;
template class PositionPFECalculator<CommodityVaRFamily>;

} // namespace metrics
} // namespace kez
