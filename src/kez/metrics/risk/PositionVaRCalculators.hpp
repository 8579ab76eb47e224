#pragma once

#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

class EquityOptionAdapter;

// What the Monte Carlo calculators read of a position. The getters are called from worker threads
// at once, so they must not write.
class IMonteCarloPosition {
public:
    virtual ~IMonteCarloPosition() = default;
    virtual double getSpotPrice() const = 0;
    // Units of the simulated price held (for a future: quantity x contract multiplier).
    virtual double getNotional() const = 0;
    // 1 long; every other value short.
    virtual int getDirection() const = 0;
    virtual boost::shared_ptr<YieldCurve> getDiscountCurve() const = 0;
    virtual boost::shared_ptr<YieldCurve> getDividendCurve() const { return boost::shared_ptr<YieldCurve>(); }
};

std::vector<Period> defaultVaRHorizons();

// Settings of the fund calculators.
struct FundVaRConfig {
    // A window in which the position can only be sold at a haircut.
    struct LiquidityAdjustment {
        Date start_date;
        Date end_date;
        double haircut = 0.95;
        std::string label;
        double negative_value_factor = 1.0;
    };
    LiquidityAdjustment liquidity;
    std::vector<Period> horizons = defaultVaRHorizons();
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    double volatility = 0.2;
};

// Settings of the equity spot calculators.
struct EquityVaRConfig {
    double volatility = 0.2;
    std::vector<Period> horizons = defaultVaRHorizons();
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    bool use_dividend_curve = false;
    double dividend_yield = 0.0; // annual, continuous
};

// Settings of the commodity future calculators.
struct CommodityVaRConfig {
    std::vector<Period> horizons = defaultVaRHorizons();
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    double volatility = 0.2;
};

// The three families differ in their settings, their checks and how a simulated price becomes a
// position value; everything else is shared by PositionVaRCalculator.
struct FundVaRFamily {
    using Config = FundVaRConfig;
    static const char* name() { return "FundVaRCalculator"; }
    static const char* missingCurveMessage() { return "Discount curve not set for fund"; }
    static constexpr bool rejectsNonPositiveVolatility = true;
};
struct EquityVaRFamily {
    using Config = EquityVaRConfig;
    static const char* name() { return "EquityVaRCalculator"; }
    static const char* missingCurveMessage() { return "Discount curve not set for equity"; }
    static constexpr bool rejectsNonPositiveVolatility = false;
};
struct CommodityVaRFamily {
    using Config = CommodityVaRConfig;
    static const char* name() { return "CommodityVaRCalculator"; }
    static const char* missingCurveMessage() { return nullptr; } // drift 0 without a curve
    static constexpr bool rejectsNonPositiveVolatility = true;
};

// Monte Carlo VaR and expected shortfall of one position under a lognormal price whose drift is
// the position's discount rate. Path i draws the first normal of NormalRandomGenerator(i + 1), so
// a run repeats exactly whatever the number of worker threads. Losses are positive.
template <class Family>
class PositionVaRCalculator {
public:
    using VaRConfig = typename Family::Config;

    // Throws std::invalid_argument for a configured confidence_level outside (0, 1], a negative
    // path count and, in the fund and commodity families, for a volatility that is not positive.
    explicit PositionVaRCalculator(const VaRConfig& configuration);

    // The confidence rule of every VaR, ES and PFE figure (checkedConfidence): NaN takes the
    // configured level, (0, 1] is used as given (1 is the largest loss), anything else (99 meant
    // as 99 %, 1.5, 0, negatives, infinities) throws std::invalid_argument naming `confidence`.
    double calculateVaR(const IMonteCarloPosition& position, const Date& valuationDate, const Period& horizon,
                        double confidenceLevel = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateES(const IMonteCarloPosition& position, const Date& valuationDate, const Period& horizon,
                       double confidenceLevel = std::numeric_limits<double>::quiet_NaN()) const;
    // Every configured horizon at the configured level; a horizon that fails is left out.
    std::map<Period, double> calculateVaRCurve(const IMonteCarloPosition& position, const Date& valuationDate) const;
    std::map<Period, double> calculateESCurve(const IMonteCarloPosition& position, const Date& valuationDate) const;

    // The simulated position values of the horizon in path order, and the value now.
    std::vector<double> simulateValues(const IMonteCarloPosition& position, const Date& valuationDate,
                                       const Period& horizon, double* valueNow = nullptr) const;

    // Reserved: an option position's VaR and ES come from full repricing of IUnifiedRepricing
    // adapters in the portfolio VaR, not from this one-factor simulation. Both always throw.
    double calculateEquityOptionVaR(const EquityOptionAdapter& adapter, const Date& valuationDate,
                                    const Period& horizon, double confidenceLevel) const;
    double calculateEquityOptionES(const EquityOptionAdapter& adapter, const Date& valuationDate,
                                   const Period& horizon, double confidenceLevel) const;
    // The same entry points under their shorter names.
    double calculateOptionVaR(const EquityOptionAdapter& adapter, const Date& valuationDate, const Period& horizon,
                              double confidenceLevel) const {
        return calculateEquityOptionVaR(adapter, valuationDate, horizon, confidenceLevel);
    }
    double calculateOptionES(const EquityOptionAdapter& adapter, const Date& valuationDate, const Period& horizon,
                             double confidenceLevel) const {
        return calculateEquityOptionES(adapter, valuationDate, horizon, confidenceLevel);
    }

    const VaRConfig config;
};

// Potential future exposure: the (1 - c) upper quantile of the positive part of the simulated
// value, without interpolation.
template <class Family>
class PositionPFECalculator {
public:
    using VaRConfig = typename Family::Config;

    explicit PositionPFECalculator(const VaRConfig& configuration) : var_(configuration), config(var_.config) {}
    PositionPFECalculator(const PositionPFECalculator&) = delete;
    PositionPFECalculator& operator=(const PositionPFECalculator&) = delete;

    // The confidence rule of PositionVaRCalculator.
    double calculatePFE(const IMonteCarloPosition& position, const Date& valuationDate, const Period& horizon,
                        double confidenceLevel = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculatePFECurve(const IMonteCarloPosition& position, const Date& valuationDate) const;

private:
    PositionVaRCalculator<Family> var_;

public:
    const VaRConfig& config;
};

using FundVaRCalculator = PositionVaRCalculator<FundVaRFamily>;
using FundPFECalculator = PositionPFECalculator<FundVaRFamily>;
using EquityVaRCalculator = PositionVaRCalculator<EquityVaRFamily>;
using EquityPFECalculator = PositionPFECalculator<EquityVaRFamily>;
using CommodityVaRCalculator = PositionVaRCalculator<CommodityVaRFamily>;
using CommodityPFECalculator = PositionPFECalculator<CommodityVaRFamily>;

extern template class PositionVaRCalculator<FundVaRFamily>;
extern template class PositionVaRCalculator<EquityVaRFamily>;
extern template class PositionVaRCalculator<CommodityVaRFamily>;
extern template class PositionPFECalculator<FundVaRFamily>;
extern template class PositionPFECalculator<EquityVaRFamily>;
extern template class PositionPFECalculator<CommodityVaRFamily>;

// The contiguous blocks (first path, path count) of n paths over w workers: the first n mod w
// workers take one path more.
std::vector<std::pair<std::int32_t, std::int32_t>> splitPathBlocks(std::int32_t n, std::int32_t w);
// The blocks of a run of n paths: all of them in one block in single-thread mode, else
// splitPathBlocks over resolveThreadCount(n) workers.
std::vector<std::pair<std::int32_t, std::int32_t>> pathBlocksOfRun(std::int32_t n);
// Runs work(j, first, count) for every block j: on the calling thread in single-thread mode, else
// the first block on the calling thread and one worker thread per other block, all joined before
// it returns; the first failure in block order is raised then. A failure sets *stop (when given),
// so that the other blocks may end early.
void runPathBlocks(const std::vector<std::pair<std::int32_t, std::int32_t>>& blocks,
                   const std::function<void(std::size_t, std::int32_t, std::int32_t)>& work,
                   std::atomic<bool>* stop = nullptr);

// Quantile rules on a sample, shared with the tests: the interpolated VaR of losses sorted
// ascending, the tail mean at or above it, and the PFE of exposures sorted descending. They take the
// level as resolved: one outside (0, 1] throws std::invalid_argument naming `confidence`.
double varOfSortedLosses(const std::vector<double>& sortedLosses, double level);
double esOfSortedLosses(const std::vector<double>& sortedLosses, double level, double var);
double pfeOfSortedExposures(const std::vector<double>& sortedDescending, double level);

} // namespace metrics
} // namespace kez
