/*
 * Runs the position risk calculators and the fund adapter on positions made from plain numbers,
 * and also gives out what is needed to recompute the figures: the normal draw per seed, the year
 * fraction of the horizon and the curve rate there. The family text selects a configuration type,
 * and one template then computes the three figures for it. Figures and horizon rate take their
 * curve from the same helper, so they see the same rates.
 */
#include "PositionRiskCrossCheckHooks.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>

namespace {

// A null curve is a permitted state and stands for no discount curve.
struct PositionRiskHookPosition : kez::metrics::IMonteCarloPosition {
    double spot = 0.0;
    double units = 0.0;
    int direction = 1;
    boost::shared_ptr<kez::YieldCurve> curve;
    double getSpotPrice() const override { return spot; }
    double getNotional() const override { return units; }
    int getDirection() const override { return direction; }
    boost::shared_ptr<kez::YieldCurve> getDiscountCurve() const override { return curve; }
};

// The same rate on both pillars makes the curve flat between them. NaN gives a null pointer, which
// a caller has to test before use.
boost::shared_ptr<kez::YieldCurve> positionRiskHookCurve(const kez::Date& ref, double rate) {
    if (std::isnan(rate)) return boost::shared_ptr<kez::YieldCurve>();
    return boost::make_shared<kez::YieldCurve>(
        ref, std::vector<kez::Date>{ref.Advance(1, kez::Years), ref.Advance(10, kez::Years)},
        std::vector<double>{rate, rate}, kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Both calculators get the same configuration, position, date and horizon, so the figures differ
// only by measure. The configuration type comes from the family, so it cannot be deduced and
// callers name the family explicitly.
template <class Family>
std::vector<double> positionRiskHookFigures(typename Family::Config config, const PositionRiskHookPosition& position,
                                            const kez::Date& date, const kez::Period& horizon) {
    const kez::metrics::PositionVaRCalculator<Family> var(config);
    const kez::metrics::PositionPFECalculator<Family> pfe(config);
    return {var.calculateVaR(position, date, horizon), var.calculateES(position, date, horizon),
            pfe.calculatePFE(position, date, horizon)};
}

} // namespace

std::vector<double> positionRiskFigures(const std::string& family, double spot, double units, int direction,
                                        double volatility, const std::string& valuationDate,
                                        const std::string& horizon, double level, int paths, double rate,
                                        double dividendYield) {
    using namespace kez::metrics;
    const kez::Date date(valuationDate);
    PositionRiskHookPosition position;
    position.spot = spot;
    position.units = units;
    position.direction = direction;
    position.curve = positionRiskHookCurve(date, rate);
    const kez::Period h(horizon);
    if (family == "FUND") {
        FundVaRCalculator::VaRConfig config;
        config.volatility = volatility;
        config.confidence_level = level;
        config.num_simulations = paths;
        return positionRiskHookFigures<FundVaRFamily>(config, position, date, h);
    }
    if (family == "EQUITY") {
        EquityVaRCalculator::VaRConfig config;
        config.volatility = volatility;
        config.confidence_level = level;
        config.num_simulations = paths;
        // Set in this branch alone; the other families ignore the argument.
        config.dividend_yield = dividendYield;
        return positionRiskHookFigures<EquityVaRFamily>(config, position, date, h);
    }
    if (family == "COMMODITY") {
        CommodityVaRCalculator::VaRConfig config;
        config.volatility = volatility;
        config.confidence_level = level;
        config.num_simulations = paths;
        return positionRiskHookFigures<CommodityVaRFamily>(config, position, date, h);
    }
    // The match is exact, so "fund" in lower case ends here. The dates and the curve are built
    // earlier, so an error in them surfaces first.
    throw std::invalid_argument("positionRiskFigures: unknown family '" + family + "'");
}

std::vector<double> positionRiskPathDraws(int count) {
    std::vector<double> draws;
    for (int i = 0; i < count; ++i) {
        // A fresh generator per path, seeded from the index, makes each draw independent of count:
        // a count of 3 uses seeds 1, 2 and 3, and a larger count leaves those three draws as they
        // were.
        kez::metrics::NormalRandomGenerator generator(i + 1);
        draws.push_back(generator.next(0.0, 1.0));
    }
    return draws;
}

std::vector<double> positionRiskHorizon(const std::string& valuationDate, const std::string& horizon, double rate) {
    const kez::Date date(valuationDate);
    const kez::Period h(horizon);
    // Actual days over a fixed 365: one year from 2025-01-15 spans 365 days and gives 1.0, while
    // one year from 2024-01-15 spans 366 and gives about 1.0027.
    const double t = (date.Advance(h.length(), h.units()).SerialNumber() - date.SerialNumber()) / 365.0;
    const auto curve = positionRiskHookCurve(date, rate);
    // Without a curve the rate is reported as 0, the same output as for a zero rate.
    return {t, curve ? curve->InterpolatedValue(t) : 0.0};
}

std::vector<double> positionRiskFundDelta(double nav, double units, int direction, double bump) {
    auto fund = boost::make_shared<kez::Fund>("510300", 1, units, direction, kez::Date(15, 1, 2025), nav, 0.0, 0.0, 1,
                                              kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
    const kez::metrics::FundAdapter adapter(fund);
    const auto records = adapter.calculateRiskMetrics();
    kez::metrics::UnifiedMarketScenario up, down;
    // The key repeats the code the fund was built with, which ties the scenario price to it. A nav
    // of 2 and a bump of 0.01 give 2.02 here and 1.98 below.
    up.fund_prices["510300"] = nav * (1.0 + bump);
    down.fund_prices["510300"] = nav * (1.0 - bump);
    // Takes the first risk record as the delta, so it depends on the adapter's record order; at()
    // throws if there are no records.
    return {records.at(0).value, adapter.reprice(up), adapter.reprice(down)};
}
