#include "kez/metrics/options/EquityOptionAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/VolSurface.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace EquityOptionAdapterDetail {

const char* const kName = "EquityOptionAdapter";
const double kOneDay = 1.0 / 365.0;
const double kRateStep = 1e-4;

const double* findPrice(const std::map<std::string, double>& prices, const std::string& key) {
    auto it = prices.find(key);
    return it == prices.end() ? nullptr : &it->second;
}

// The equity adapter keeps a netting flag of its own that no operation sets.
const HeldOptionAssetClass kAssetClass{ProductType::EQUITY_OPTIONS, "EQUITY", "EQ:SPOT:", kName,
                                       RepricingNetting::OWN_FLAG};

} // namespace EquityOptionAdapterDetail
} // namespace

EquityOptionAdapter::EquityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                                         const std::string& instrumentId, const std::string& tradeId,
                                         const std::string& portfolioKey)
    : HeldOptionAdapter(EquityOptionAdapterDetail::kAssetClass, option, underlyingId, instrumentId, tradeId,
                        portfolioKey) {}

EquityOptionAdapter::EquityOptionAdapter(const boost::shared_ptr<VanillaOption>& option,
                                         const std::string& underlyingId, const std::string& instrumentId,
                                         const std::string& tradeId, const std::string& portfolioKey)
    : HeldOptionAdapter(EquityOptionAdapterDetail::kAssetClass, option, underlyingId, instrumentId, tradeId,
                        portfolioKey) {}

EquityOptionAdapter::~EquityOptionAdapter() = default;

// ---- settings ----------------------------------------------------------------------------------

void EquityOptionAdapter::setFundingCurve(const YieldCurve* curve) {
    funding_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

// A premium or multiplier not above 0 means none (the records fall back); a non-finite one would
// make every figure built on it inf or 0 while passing for a value.
void EquityOptionAdapter::setTradePremium(double premium) {
    if (!std::isfinite(premium))
        throw std::invalid_argument("EquityOptionAdapter.setTradePremium: premium must be a finite number, got " +
                                    std::to_string(premium));
    trade_premium_ = premium;
}

void EquityOptionAdapter::setContractMultiplier(double multiplier) {
    if (!std::isfinite(multiplier))
        throw std::invalid_argument(
            "EquityOptionAdapter.setContractMultiplier: multiplier must be a finite number, got " +
            std::to_string(multiplier));
    contract_multiplier_ = multiplier;
}

void EquityOptionAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    monte_carlo_config_.varEnabled = var;
    monte_carlo_config_.esEnabled = es;
    monte_carlo_config_.pfeEnabled = pfe;
}

// ---- inputs and re-creation --------------------------------------------------------------------

double EquityOptionAdapter::baseDividendYield(const VolSurface& surface) const {
    if (underlying_yield_curve_) return continuousZeroRate(*underlying_yield_curve_, dates_.expiry);
    return surface.GetDividend();
}

OptionRepricingPoint EquityOptionAdapter::pointOnSurface(const VolSurface& surface, double spot, double yield) const {
    OptionRepricingPoint p;
    p.spot = spot;
    p.yield = yield;
    if (dates_.expiry.IsNull())
        throw std::runtime_error("EquityOptionAdapter: the option of '" + getAssetID() +
                                 "' has no expiry date to read its volatility surface at");
    const double K = option_->GetStrike();
    if (spot != surface.GetSpot() && surface.SmileMovesWithSpot()) {
        VolSurface shifted(surface);
        shifted.SetSpot(spot);
        p.volatility = shifted.GetVolatility(K, dates_.expiry, 0.0);
    } else {
        p.volatility = surface.GetVolatility(K, dates_.expiry, 0.0);
    }
    p.rate = surface.GetRiskFreeRate(dates_.delivery, true);
    return p;
}

void EquityOptionAdapter::rebuildOption() {
    if (!vol_surface_ || !option_) return;
    const auto* held = dynamic_cast<const VanillaOption*>(option_.get());
    if (!held) return;
    if (dates_.expiry < dates_.reference) throw std::runtime_error("Expiry date must after reference date!");
    if (dates_.delivery < dates_.expiry) throw std::runtime_error("Settlement date must on or after expiry date!");
    const OptionRepricingPoint p =
        pointOnSurface(*vol_surface_, vol_surface_->GetSpot(), baseDividendYield(*vol_surface_));
    const DayCounter act365(DayCounter::Act365Fixed);
    const double T = act365.YearFraction(dates_.reference, dates_.expiry);
    const double Td = act365.YearFraction(dates_.reference, dates_.delivery);
    option_ = boost::shared_ptr<FXOptionBase>(new VanillaOption(
        held->GetCallPutType(), held->GetStrike(), p.volatility, T, Td, p.rate, p.yield, p.spot,
        held->GetExerciseStyle(), held->GetMethod(), held->GetBuySell(), held->GetFaceValue(), held->GetNumPaths()));
}

// ---- market-data ids ---------------------------------------------------------------------------

std::vector<std::string> EquityOptionAdapter::getRequiredMarketDataIDs() const {
    std::vector<std::string> ids{underlying_id_, underlying_id_ + "_VOL"};
    if (discount_curve_) ids.push_back(std::string(kDefaultCurrency) + "_SWAP");
    if (underlying_yield_curve_) ids.push_back(underlying_id_ + "_DIVIDEND");
    return ids;
}

// ---- valuation ---------------------------------------------------------------------------------

std::vector<MetricResult> EquityOptionAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!option_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FigureInput pv([&] { return option_->DiscMarketValue(true); });
    FigureInput mv([&] { return option_->MarketValue(true); });
    const double S = getUnderlyingPrice();
    const double K = getStrike();
    const double Q = positionQuantity();
    const double M = effectiveMultiplier();
    const double P = trade_premium_;
    const double s = option_->GetBuySell() == 1 ? -1.0 : 1.0;
    static const char* const kNoPremium = "no trade premium given (setTradePremium)";
    // Without a premium there is no cost, and no P&L since the trade to report.
    const FigureValue notComputed(nan, MetricProvenance::PLACEHOLDER, std::string(kNoPremium) + ": not computed");

    Figures figures(out);
    figures.add(makeOptionMetric(Metric::PV, nan, "Present Value (Discounted Market Value)", "currency", ""),
                [&] { return finiteOptionFigure(pv(), "the option's price"); });
    figures.add(makeOptionMetric(Metric::MARKET_VALUE, nan, "Market Value", "currency", ""),
                [&] { return finiteOptionFigure(mv(), "the option's market value"); });
    figures.add(makeOptionMetric(Metric::FAIR_VALUE, nan, "Fair Value (Model Price)", "currency", ""),
                [&] { return finiteOptionFigure(pv(), "the option's price"); });
    // The premium per unit of the underlying: a reported quantity counts contracts of M units each, the
    // option's own notional counts units already, so the multiplier never rescales the option's price.
    const double units = reported_contract_quantity_ > 0.0 ? Q * M : Q;
    if (units > 0.0)
        figures.add(makeOptionMetric(Metric::MARKET_PRICE, nan, "Option Market Price (Points, |PV|/Multiplier/Qty)",
                                     "points", ""),
                    [&] { return finiteOptionFigure(std::fabs(pv()) / units, "the option's price"); });
    if (S > 0.0) {
        MetricResult spot = makeOptionMetric(Metric::MARKET_PRICE, nan, "Underlying Spot", "currency", "");
        spot.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
        figures.add(std::move(spot), [S] { return S; });
    }
    if (P > 0.0)
        figures.add(makeOptionMetric(Metric::TRADE_PRICE, nan, "Trade Price (Option Premium Points)", "points", ""),
                    [P, M] { return P / M; });
    else if (K > 0.0)
        figures.add(makeOptionMetric(Metric::TRADE_PRICE, nan, "Strike Price (fallback, no trade_price provided)",
                                     "currency", ""),
                    [K] { return FigureValue::degraded(K, std::string(kNoPremium) + ": the strike stands in"); });
    if (Q > 0.0)
        figures.add(makeOptionMetric(Metric::QUANTITY, nan, "Quantity (Contracts or Face Value)", "number", ""),
                    [Q, s] { return -s * Q; }); // signed by the position, as the PV
    // The cost has the position's sign, as its value has: the premium paid for a bought option,
    // minus the premium received for a sold one (s is -1 for a bought option).
    const double C = P > 0.0 ? -s * P * Q : nan;
    figures.add(makeOptionMetric(Metric::COST_BASIS, nan,
                                 P > 0.0 ? "Cost Basis (Trade Price × Multiplier × Quantity)"
                                         : "Cost Basis (no trade_price provided)",
                                 "currency", ""),
                [&] {
                    // No cost is known: a 0.0 would read as a free trade.
                    if (!(P > 0.0))
                        return FigureValue(nan, MetricProvenance::PLACEHOLDER,
                                           std::string(kNoPremium) + ": no cost is known");
                    return finiteOptionFigure(C, "the cost basis");
                });
    figures.add(
        makeOptionMetric(Metric::UNREALIZED_PNL, nan, "Unrealized PnL (Market Value - Cost Basis)", "currency", ""),
        [&] { return P > 0.0 ? finiteOptionFigure(mv() - C, "the unrealized PnL") : notComputed; });
    figures.add(makeOptionMetric(Metric::MTM_PNL, nan, "Mark-to-Market PnL (=PV-COST_BASIS)", "currency", ""),
                [&] { return P > 0.0 ? finiteOptionFigure(pv() - C, "the MTM PnL") : notComputed; });
    return out;
}

double EquityOptionAdapter::computeBatchAlignedPv() const {
    if (!option_) return 0.0;
    for (const MetricResult& r : calculateValuationMetrics())
        if (r.metric_ == Metric::PV && r.provenance == MetricProvenance::NORMAL) return r.value;
    // The valuation could not give the figure: the held option's own value is the same figure by a
    // shorter road, and its failure propagates; a value that is not finite is no value.
    const double v = option_->DiscMarketValue(true);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

// ---- risk --------------------------------------------------------------------------------------

namespace {
namespace EquityOptionAdapterDetail {

// The cash delta and gamma, computed together.
struct SpotGreeks {
    double delta;
    double gamma;
};

} // namespace EquityOptionAdapterDetail
} // namespace

std::vector<MetricResult> EquityOptionAdapter::calculateRiskMetrics() const {
    using EquityOptionAdapterDetail::SpotGreeks;
    std::vector<MetricResult> out;
    if (!option_) return out;
    auto* vanilla = dynamic_cast<VanillaOption*>(option_.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The closed form serves a European vanilla; the cash Greeks of the other kinds (and of early
    // exercise) are central differences of the re-created product, the route
    // of `reprice`, so that the two agree.
    const OptionRepricingPoint base = heldOptionPoint(*option_);
    auto valueAt = [&](double spot) {
        OptionRepricingPoint p = base;
        p.spot = spot;
        return recreateOptionAt(*option_, p, EquityOptionAdapterDetail::kName)->DiscMarketValue(true);
    };
    FigureInput spotGreeks([&] {
        if (vanilla && vanilla->GetExerciseStyle() == 0)
            return SpotGreeks{vanilla->CashDelta(true), vanilla->CashGamma(true)};
        const double S0 = base.spot;
        // The tree's delta and gamma come from its own nodes, and the grid's from its solved values at
        // the spot: re-created trees and grids at nearby spots move their nodes with the spot, and
        // the differences are then the nodes' jitter (a tree's 0 or jump where a node crosses the
        // strike, a grid's negative gamma).
        const int method = vanilla && vanilla->GetExerciseStyle() == 1 ? vanilla->GetMethod() : -1;
        const double h = S0 * 1e-4, hd = S0 * 1e-5;
        // An American vanilla's are the option's own whatever its method, as the product gives them.
        if (method >= 0) return SpotGreeks{vanilla->Delta(true, true) * S0, vanilla->Gamma(false, true) * 100.0};
        const double up = valueAt(S0 + h), mid = valueAt(S0), dn = valueAt(S0 - h);
        const double delta = (valueAt(S0 + hd) - valueAt(S0 - hd)) / (2.0 * hd) * S0;
        return SpotGreeks{delta, (up - 2.0 * mid + dn) / (h * h) * S0};
    });
    FigureInput vega([&] { return option_->Vega(true, true); });
    auto declared = [&](Metric metric, const char* description, const char* unit, BumpSpec bump,
                        const char* bucket = "") {
        MetricResult r = makeOptionMetric(metric, nan, description, unit, bucket);
        r.bump_spec = std::move(bump);
        return r;
    };
    const BumpSpec spotBump("SPOT", "RELATIVE", "PCT", 0.01);
    const bool withDv01 = discount_curve_ || (vol_surface_ && vol_surface_->HasRiskFreeRateCurve());

    Figures figures(out);
    figures.reserve(withDv01 ? 6 : 5);
    figures.add(declared(Metric::DELTA, "Delta (Cash)", "currency", spotBump),
                [&] { return finiteOptionFigure(spotGreeks().delta, "the cash delta"); });
    figures.add(declared(Metric::GAMMA, "Gamma (Cash)", "currency", spotBump),
                [&] { return finiteOptionFigure(spotGreeks().gamma, "the cash gamma"); });
    figures.add(declared(Metric::VEGA, "Vega", "currency per 1%", BumpSpec("VOL", "RELATIVE", "PCT", 0.01)),
                [&] { return finiteOptionFigure(vega(), "the vega"); });
    MetricResult theta = declared(Metric::THETA, "Theta", "currency per day",
                                  BumpSpec("TIME", "ABSOLUTE", "DAY", EquityOptionAdapterDetail::kOneDay));
    theta.time_unit = "DAY";
    figures.add(std::move(theta), [&] { return finiteOptionFigure(option_->Theta(true, true), "the theta"); });
    figures.add(declared(Metric::VOLGA, "Volga", "currency per 1% per 1bp", BumpSpec("VOL", "RELATIVE", "BP", 0.0001)),
                [&]() -> FigureValue {
                    double volga = 0.0;
                    std::string failure;
                    try {
                        // The product's volga is N d2V/dsigma2 / 100; the record is the change of the
                        // per-point vega for one basis point of volatility, N d2V/dsigma2 x 0.01 x 1e-4.
                        volga = option_->Volga(true, true) * 1e-4;
                    } catch (const std::exception& e) {
                        // The stand-in below takes over and names the failure.
                        failure = e.what();
                    }
                    if (failure.empty() && volga != 0.0) return finiteOptionFigure(volga, "the volga");
                    // A stand-in proportional to vega, not a second derivative: marked as such.
                    const double standIn = vega() * 0.001;
                    if (!std::isfinite(standIn)) return FigureValue::failed("the volga is not a finite number");
                    return FigureValue(standIn, MetricProvenance::PLACEHOLDER,
                                       failure.empty() ? "volga is 0: vega x 0.001 stands in"
                                                       : "volga failed (" + failure + "): vega x 0.001 stands in");
                });

    if (withDv01) {
        MetricResult dv01 = declared(Metric::DV01, "DV01 Discounting", "currency per 1bp",
                                     BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001), "DISCOUNTING");
        dv01.setRiskFactor("IR:DISCOUNT:" + getCurrency());
        figures.add(std::move(dv01), [&] {
            auto valueAtRate = [&](double dr) {
                OptionRepricingPoint p = base;
                p.rate += dr;
                return recreateOptionAt(*option_, p, EquityOptionAdapterDetail::kName)->DiscMarketValue(true);
            };
            const double step = EquityOptionAdapterDetail::kRateStep;
            return finiteOptionFigure((valueAtRate(step) - valueAtRate(-step)) / 2.0, "the discounting DV01");
        });
    }

    // VaR and ES of an option come from full repricing in the portfolio VaR; the calculator's
    // entry points say so, and each horizon's record carries that message rather than vanishing.
    if (!var_calculator_ && monte_carlo_config_.varEnabled)
        var_calculator_ = boost::shared_ptr<EquityVaRCalculator>(new EquityVaRCalculator(EquityVaRConfig()));
    if (var_calculator_) {
        const Date today = Date::Today();
        const double level = var_calculator_->config.confidence_level;
        const std::string c = std::to_string(static_cast<long>(level * 100.0 + 1e-9));
        auto horizons = [&](Metric metric, const char* prefix, bool es) {
            for (const Period& h : var_calculator_->config.horizons) {
                MetricResult r = metrics::makeMetricResult(
                    metric, nan, prefix + h.ToString() + " (" + c + "%)", "currency",
                    MetricRecordSpec(record_spec_).bucket("BY_HORIZON", h.ToString() + ":" + c));
                r.confidence_level = level;
                figures.add(std::move(r), [&] {
                    return es ? var_calculator_->calculateEquityOptionES(*this, today, h, -1.0)
                              : var_calculator_->calculateEquityOptionVaR(*this, today, h, -1.0);
                });
            }
        };
        if (monte_carlo_config_.varEnabled) horizons(Metric::VAR, "VaR at ", false);
        if (monte_carlo_config_.esEnabled) horizons(Metric::ES, "ES at ", true);
    }
    return out;
}

std::vector<MetricResult> EquityOptionAdapter::calculateDividendDV01() const {
    std::vector<MetricResult> out;
    if (!option_ || !underlying_yield_curve_) return out;
    const OptionRepricingPoint base = heldOptionPoint(*option_);
    MetricResult r = makeOptionMetric(Metric::DV01, std::numeric_limits<double>::quiet_NaN(), "DV01 Dividend",
                                      "currency per 1bp", "DIVIDEND");
    r.risk_factor_id = "EQ:DIVIDEND:" + underlying_id_;
    r.bump_spec = BumpSpec("DIVIDEND", "ABSOLUTE", "BP", 0.0001);
    Figures(out).add(std::move(r), [&] {
        auto valueAtYield = [&](double dq) {
            OptionRepricingPoint p = base;
            p.yield += dq;
            return recreateOptionAt(*option_, p, EquityOptionAdapterDetail::kName)->DiscMarketValue(true);
        };
        const double step = EquityOptionAdapterDetail::kRateStep;
        return finiteOptionFigure((valueAtYield(step) - valueAtYield(-step)) / 2.0, "the dividend DV01");
    });
    return out;
}

// ---- attribution and cash flows --------------------------------------------------------------

std::vector<MetricResult> EquityOptionAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out = HeldOptionAdapter::calculateAttributionMetrics();
    // The value the day's explain starts from: the previous state's price.
    Figures(out).add(makeOptionMetric(Metric::START_MARKET_VALUE, std::numeric_limits<double>::quiet_NaN(),
                                      "Start Market Value (requires previous state)", "currency", ""),
                     [&] {
                         if (previous_state_.initialized && std::isfinite(previous_state_.price))
                             return FigureValue(previous_state_.price);
                         return FigureValue(std::numeric_limits<double>::quiet_NaN(), MetricProvenance::PLACEHOLDER,
                                            "no previous state (setPreviousState)");
                     });
    return out;
}

std::vector<std::vector<CashFlow>> EquityOptionAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!option_) return legs;
    const Date& d = dates_.premium;
    legs.push_back({CashFlow(d.IsNull() ? std::string() : d.ToISOString(), -option_->Price(true), getCurrency(),
                             "PREMIUM", 1.0, 0.0, false, "CONFIRMED")});
    return legs;
}

// ---- repricing ---------------------------------------------------------------------------------

double EquityOptionAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    using EquityOptionAdapterDetail::findPrice;
    if (!option_) throw std::runtime_error("EquityOptionAdapter: option is null");
    if (scenario.is_var_valuation_base) return computeBatchAlignedPv();
    const std::string& u = underlying_id_;

    // The surface key, then the id getRequiredMarketDataIDs lists ("<u>_VOL"), then the bare id.
    const VolSurface* surface = nullptr;
    std::vector<std::string> surfaceKeys;
    if (!vol_surface_key_.empty()) surfaceKeys.push_back(vol_surface_key_);
    surfaceKeys.push_back(u + "_VOL");
    surfaceKeys.push_back(u);
    for (const std::string& key : surfaceKeys) {
        auto it = scenario.equity_vol_surfaces.find(key);
        if (it != scenario.equity_vol_surfaces.end() && it->second) {
            surface = it->second.get();
            break;
        }
    }
    // A scenario that carries surfaces but not this option's would otherwise price on the base
    // surface and pass for a repricing; one with no surfaces at all moves the other inputs only.
    if (!surface && scenarioCarriesSurfaces(scenario))
        throw std::runtime_error("EquityOptionAdapter: the scenario carries volatility surfaces but none under '" +
                                 (vol_surface_key_.empty() ? u + "_VOL" : vol_surface_key_ + "', '" + u + "_VOL") +
                                 "' or '" + u + "'");
    if (!surface) surface = vol_surface_.get();
    if (!surface)
        throw std::runtime_error("EquityOptionAdapter: volatility surface not found in scenario: " +
                                 (vol_surface_key_.empty() ? u : vol_surface_key_) +
                                 ", and no VolSurface set in adapter");

    double S = surface->GetSpot();
    {
        std::vector<std::string> keys{forward_curve_key_.empty() ? "FC_" + u : forward_curve_key_, u};
        if (u == "CSI300") {
            keys.push_back("000300.SH");
            keys.push_back("FC_000300.SH");
        } else if (u == "SH50" || u == "CSI50") {
            keys.push_back("000016.SH");
            keys.push_back("FC_000016.SH");
        }
        for (const std::string& key : keys) {
            if (const double* p = findPrice(scenario.equity_prices, key)) {
                if (!(*p > 0.0))
                    throw std::runtime_error("EquityOptionAdapter: scenario equity price under '" + key +
                                             "' is not a positive number");
                S = *p;
                break;
            }
        }
    }
    if (!(S > 0.0))
        throw std::runtime_error("EquityOptionAdapter: no positive spot for '" + u +
                                 "' in the scenario or on its volatility surface");
    if (!dates_.expiry.IsNull() && dates_.expiry < dates_.reference)
        throw std::runtime_error("Expiry date must after reference date!");

    double q;
    auto dividend = scenario.yield_curves.find(u + "_DIVIDEND");
    if (dividend != scenario.yield_curves.end() && dividend->second)
        q = continuousZeroRate(*dividend->second, dates_.expiry);
    else
        q = baseDividendYield(*surface);
    if (std::isnan(q)) throw std::runtime_error("EquityOptionAdapter: dividend yield of '" + u + "' is NaN");

    const OptionRepricingPoint p = pointOnSurface(*surface, S, q);
    const double v =
        recreateOptionAt(*option_, p, EquityOptionAdapterDetail::kName)->DiscMarketValue(true);
    if (!std::isfinite(v))
        throw std::runtime_error("EquityOptionAdapter: repriced value of '" + getAssetID() + "' is not finite");
    return v;
}

} // namespace metrics
} // namespace kez
