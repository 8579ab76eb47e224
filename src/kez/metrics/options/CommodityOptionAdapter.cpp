/*
 * Values one commodity option, derives its sensitivities and reprices it under a market scenario.
 * The option's inputs are read into a point of spot, volatility, rate and yield; risk methods
 * shift fields of that point, reprice replaces them with scenario data, and valueAt re-creates an
 * option there and returns its discounted market value. rebuildOption instead replaces the held
 * option with one built from the attached surface and curves, so later calls see the new inputs.
 * The methods share the held option, its dates and the optional curves and surface. On a null
 * option the metric and cash flow lists come back empty, whereas reprice throws.
 */
#include "kez/metrics/options/CommodityOptionAdapter.hpp"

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
namespace CommodityOptionAdapterDetail {

const char* const kName = "CommodityOptionAdapter";
// One basis point, which is also the unit of the DV01 figures. They divide the two-sided
// difference by 2 and not by the step, so a different step would need a rescaling there.
const double kRateStep = 1e-4;
// A volatility of 20 % is 0.20, so this step is a hundredth of a vol point. Vega divides by the
// step, so its unit does not depend on this value.
const double kVolStep = 1e-4;

// NaN and infinite values are no figure and say so; only a rounding-level magnitude becomes 0.
FigureValue cleanCommodityValue(double value, std::string_view what) {
    if (!std::isfinite(value)) return finiteOptionFigure(value, what);
    // The limit is absolute and ignores the position's size: 4e-11 becomes 0.0, while -3e-9 is
    // kept.
    return std::fabs(value) < 1e-10 ? 0.0 : value;
}

// The commodity adapter nets exactly when a netting set is named.
const HeldOptionAssetClass kAssetClass{ProductType::COMMODITY_OPTIONS, "COMMODITY", "CM:SPOT:", kName,
                                       RepricingNetting::WHEN_NETTING_SET_NAMED};

} // namespace CommodityOptionAdapterDetail
} // namespace

CommodityOptionAdapter::CommodityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option,
                                               const std::string& underlyingId, const std::string& instrumentId,
                                               const std::string& tradeId, const std::string& portfolioKey)
    : HeldOptionAdapter(CommodityOptionAdapterDetail::kAssetClass, option, underlyingId, instrumentId, tradeId,
                        portfolioKey) {}

// Choosing this constructor does not select the vanilla treatment. rebuildOption and
// calculateRiskMetrics test the held object with a dynamic_cast, so a VanillaOption passed through
// the other constructor is treated alike.
CommodityOptionAdapter::CommodityOptionAdapter(const boost::shared_ptr<VanillaOption>& option,
                                               const std::string& underlyingId, const std::string& instrumentId,
                                               const std::string& tradeId, const std::string& portfolioKey)
    : HeldOptionAdapter(CommodityOptionAdapterDetail::kAssetClass, option, underlyingId, instrumentId, tradeId,
                        portfolioKey) {}

CommodityOptionAdapter::~CommodityOptionAdapter() = default;

// ---- inputs and re-creation --------------------------------------------------------------------

double CommodityOptionAdapter::baseRate() const {
    // An attached discount curve wins over the rate the option was built with. reprice comes here
    // when the scenario has no usable curve.
    if (discount_curve_) return continuousZeroRate(*discount_curve_, dates_.expiry);
    return heldOptionPoint(*option_).rate;
}

double CommodityOptionAdapter::baseYield() const {
    // Same precedence as baseRate. reprice always takes its yield from here, as it reads no yield
    // from the scenario.
    if (underlying_yield_curve_) return continuousZeroRate(*underlying_yield_curve_, dates_.expiry);
    return heldOptionPoint(*option_).yield;
}

double CommodityOptionAdapter::valueAt(const OptionRepricingPoint& point) const {
    // Finite differences and reprice both go through this call, so a shifted value and a scenario
    // value rest on the same valuation. Each call builds and prices a whole option, which makes
    // the number of points in a difference its cost.
    return recreateOptionAt(*option_, point, CommodityOptionAdapterDetail::kName)->DiscMarketValue(true);
}

void CommodityOptionAdapter::rebuildOption() {
    // Does nothing without a surface or an option, and likewise for an option that is not a
    // VanillaOption, because the constructor call below needs the vanilla's own terms.
    if (!vol_surface_ || !option_) return;
    const auto* held = dynamic_cast<const VanillaOption*>(option_.get());
    if (!held) return;
    // The dates must run reference, expiry, delivery. Equal neighbours pass, so an option expiring
    // today can still be rebuilt.
    if (dates_.expiry < dates_.reference) throw std::runtime_error("Expiry date must after reference date!");
    if (dates_.delivery < dates_.expiry) throw std::runtime_error("Settlement date must on or after expiry date!");
    const double P = getUnderlyingPrice();
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // prices.
    if (!(P > 0.0))
        throw std::runtime_error("CommodityOptionAdapter: no positive underlying price for '" + marketKey() +
                                 "' (setSpotPrice)");
    if (dates_.expiry.IsNull())
        throw std::runtime_error("CommodityOptionAdapter: the option of '" + getAssetID() +
                                 "' has no expiry date to read its volatility surface at");
    const double vol = vol_surface_->GetVolatility(held->GetStrike(), dates_.expiry, 0.0);
    // The curve is read at expiry; without one, the surface's own rate is read at the delivery
    // date.
    const double r = discount_curve_ ? continuousZeroRate(*discount_curve_, dates_.expiry)
                                     : vol_surface_->GetRiskFreeRate(dates_.delivery, true);
    // A missing yield curve counts as a yield of 0 here, whereas baseYield falls back to the yield
    // the option already holds.
    const double q = underlying_yield_curve_ ? continuousZeroRate(*underlying_yield_curve_, dates_.expiry) : 0.0;
    const DayCounter act365(DayCounter::Act365Fixed);
    // Actual days over 365: 73 days to expiry give T = 0.2.
    double T = act365.YearFraction(dates_.reference, dates_.expiry);
    double Td = act365.YearFraction(dates_.reference, dates_.delivery);
    // Expiry on the reference date gives 0 years. The floor of 1e-6 years, about half a minute,
    // keeps the time strictly positive.
    if (!(T > 0.0)) T = 1e-6;
    // As delivery is not before expiry, this applies when both fall on the reference date;
    // delivery then shares the floored time.
    if (!(Td > 0.0)) Td = T;
    // Only volatility, times, rate, yield and price are new; the other terms are copied from the
    // old option. held points into the object option_ owns, so it must not be used after this
    // assignment, which may destroy that object.
    option_ = boost::shared_ptr<FXOptionBase>(new VanillaOption(held->GetCallPutType(), held->GetStrike(), vol, T, Td,
                                                                r, q, P, held->GetExerciseStyle(), held->GetMethod(),
                                                                held->GetBuySell(), held->GetFaceValue(),
                                                                held->GetNumPaths()));
}

// ---- market-data ids ---------------------------------------------------------------------------

std::vector<std::string> CommodityOptionAdapter::getRequiredMarketDataIDs() const {
    std::vector<std::string> ids;
    const std::string key = marketKey();
    if (!key.empty()) ids.push_back(key);
    // The surface is requested only when one is attached. For key "ABC" the ids are "ABC" and
    // "ABC_VOL", the names reprice looks up first.
    if (vol_surface_) ids.push_back(key + "_VOL");
    return ids;
}

// ---- valuation and risk ------------------------------------------------------------------------

std::vector<MetricResult> CommodityOptionAdapter::calculateValuationMetrics() const {
    using CommodityOptionAdapterDetail::cleanCommodityValue;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    // Reads the same quantity that reprice returns, so this PV can be set against a scenario value
    // directly.
    figures.add(makeOptionMetric(Metric::PV, nan, "Present Value (Discounted Market Value)", "currency", ""),
                [&] { return cleanCommodityValue(option_->DiscMarketValue(true), "the option's price"); });
    figures.add(makeOptionMetric(Metric::MARKET_VALUE, nan, "Market Value", "currency", ""),
                [&] { return cleanCommodityValue(option_->MarketValue(true), "the option's market value"); });
    const double S = getUnderlyingPrice();
    if (S > 0.0) {
        MetricResult spot = makeOptionMetric(Metric::MARKET_PRICE, nan, "Underlying Spot", "currency", "");
        spot.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
        figures.add(std::move(spot), [S] { return S; });
    }
    const double K = getStrike();
    if (K > 0.0)
        figures.add(makeOptionMetric(Metric::TRADE_PRICE, nan, "Strike Price (Trade Reference Price)", "currency", ""),
                    [K] { return K; });
    // The test runs on the unsigned amount and the sign is applied afterwards: 500 gives 500 with
    // buySell 1 and -500 with -1. Any buySell other than 1 counts as sold.
    const double Q = positionQuantity();
    if (Q > 0.0)
        // Signed by the position, as the PV: a sold option (buySell -1) holds -Q.
        figures.add(makeOptionMetric(Metric::QUANTITY, nan, "Quantity (Contracts or Face Value)", "number", ""),
                    [Q, sold = option_->GetBuySell() != 1] { return sold ? -Q : Q; });
    return out;
}

std::vector<MetricResult> CommodityOptionAdapter::calculateRiskMetrics() const {
    using CommodityOptionAdapterDetail::cleanCommodityValue;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Delta, gamma, vega and DV01 are central differences of the re-created option, the route of
    // `reprice`: per unit of price, per unit of price squared, per vol point and per basis point.
    const OptionRepricingPoint base = heldOptionPoint(*option_);
    // Each call starts from a fresh copy of base, so shifts never add up across calls. at(0, 0, 0)
    // also goes through re-creation, which keeps gamma's middle point on the same route as its
    // outer ones.
    auto at = [&](double dS, double dVol, double dRate) {
        OptionRepricingPoint p = base;
        p.spot += dS;
        p.volatility += dVol;
        p.rate += dRate;
        return valueAt(p);
    };
    // Delta on the smaller step (its truncation grows with the step squared), gamma on the larger
    // one (its rounding grows with the inverse step squared).
    const double hd = base.spot * 1e-5;
    const double h = base.spot * 1e-4;
    const double v = CommodityOptionAdapterDetail::kVolStep;
    const double r = CommodityOptionAdapterDetail::kRateStep;
    auto declared = [&](Metric metric, const char* description, const char* unit, BumpSpec bump,
                        const char* bucket = "") {
        MetricResult record = makeOptionMetric(metric, nan, description, unit, bucket);
        record.bump_spec = std::move(bump);
        return record;
    };
    // The size 1.0 states the unit, one unit of price. The steps actually used are hd and h, and
    // the quotients divide them out again.
    const BumpSpec spotBump("SPOT", "RELATIVE", "PRICE_UNIT", 1.0);

    Figures figures(out);
    figures.reserve(5);
    // A vanilla's delta, gamma and vega are the option's own: an American tree's or grid's re-created
    // at nearby spots moves its nodes with the spot, and the differences are then the nodes' jitter
    // (a tree's gamma of 0 where a node crosses the strike), not the option's figures.
    auto* vanilla = dynamic_cast<VanillaOption*>(option_.get());
    figures.add(declared(Metric::DELTA, "Delta", "currency", spotBump), [&] {
        if (vanilla) return cleanCommodityValue(vanilla->Delta(true, true), "the delta");
        // With hd = 0.0008, values that differ by 0.0008 across the two points give 0.0008 /
        // 0.0016 = 0.5.
        return cleanCommodityValue((at(hd, 0, 0) - at(-hd, 0, 0)) / (2.0 * hd), "the delta");
    });
    // At a spot of 80, 1 % is 0.8 of price, so an own gamma of 0.4 becomes 0.4 * 100 / 80 = 0.5
    // per unit squared.
    figures.add(declared(Metric::GAMMA, "Gamma", "currency", spotBump), [&] {
        // The option's gamma is per 1 % of its spot; the record is per unit of price squared.
        if (vanilla) return cleanCommodityValue(vanilla->Gamma(false, true) * 100.0 / base.spot, "the gamma");
        return cleanCommodityValue((at(h, 0, 0) - 2.0 * at(0, 0, 0) + at(-h, 0, 0)) / (h * h), "the gamma");
    });
    figures.add(declared(Metric::VEGA, "Vega", "currency per 1%", BumpSpec("VOL", "RELATIVE", "PCT", 0.01)), [&] {
        if (vanilla) return cleanCommodityValue(vanilla->Vega(true, true), "the vega");
        // The quotient is per 1.00 of volatility and the factor 0.01 brings it to one vol point: a
        // difference of 0.006 over 0.0002 is 30, reported as 0.3.
        return cleanCommodityValue((at(0, v, 0) - at(0, -v, 0)) / (2.0 * v) * 0.01, "the vega");
    });
    MetricResult theta =
        declared(Metric::THETA, "Theta", "currency per day", BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0 / 365.0));
    theta.time_unit = "DAY";
    // Taken from the option for every kind, because the helper above shifts spot, volatility and
    // rate but not time.
    figures.add(std::move(theta), [&] { return cleanCommodityValue(option_->Theta(true, true), "the theta"); });
    MetricResult dv01 = declared(Metric::DV01, "DV01 Discounting", "currency per 1bp",
                                 BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001), "DISCOUNTING");
    dv01.setRiskFactor("IR:DISCOUNT:" + getCurrency());
    // Only the rate moves; spot, volatility and yield stay at base. Values of 99.98 one basis
    // point up and 100.04 down give -0.03.
    figures.add(std::move(dv01),
                [&] { return cleanCommodityValue((at(0, 0, r) - at(0, 0, -r)) / 2.0, "the discounting DV01"); });
    return out;
}

std::vector<MetricResult> CommodityOptionAdapter::calculateConvenienceYieldDV01() const {
    std::vector<MetricResult> out;
    // The yield curve only decides whether the figure is reported. The shift below is applied to
    // the yield held by the option, not to the curve.
    if (!option_ || !underlying_yield_curve_) return out;
    MetricResult r = makeOptionMetric(Metric::DV01, std::numeric_limits<double>::quiet_NaN(), "DV01 Convenience Yield",
                                      "currency per 1bp", "CONVENIENCE_YIELD");
    r.risk_factor_id = "CM:CONVENIENCE_YIELD:" + underlying_id_;
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    Figures(out).add(std::move(r), [&] {
        const OptionRepricingPoint base = heldOptionPoint(*option_);
        // Two separate copies keep the up and down shifts independent, with the discount rate
        // unchanged in both.
        OptionRepricingPoint up = base, dn = base;
        up.yield += CommodityOptionAdapterDetail::kRateStep;
        dn.yield -= CommodityOptionAdapterDetail::kRateStep;
        return CommodityOptionAdapterDetail::cleanCommodityValue((valueAt(up) - valueAt(dn)) / 2.0,
                                                                 "the convenience-yield DV01");
    });
    return out;
}

// ---- cash flows ------------------------------------------------------------------------------

std::vector<std::vector<CashFlow>> CommodityOptionAdapter::calculateCashflows(bool) const {
    // There are three shapes of result: no leg for a null option, one empty leg when the premium
    // date has no text, and otherwise one leg with a single premium flow.
    std::vector<std::vector<CashFlow>> legs;
    if (!option_) return legs;
    legs.emplace_back();
    const std::string date = optionDateText(dates_.premium);
    if (date.empty()) return legs;
    const double price = option_->Price(true);
    // Checked before the flow is built, so a NaN or infinite premium stops the call instead of
    // entering a cash flow.
    if (!std::isfinite(price))
        throw std::runtime_error("CommodityOptionAdapter: premium of '" + getAssetID() + "' is not a finite number");
    // The flow has the opposite sign of the price: 2.5 becomes -2.5, money paid out. Tiny prices
    // are written as 0.0, which also avoids a negative zero.
    legs.back().push_back(CashFlow(date, std::fabs(price) < 1e-10 ? 0.0 : -price, getCurrency(), "PREMIUM", 1.0, 0.0,
                                   false, "CONFIRMED"));
    return legs;
}

// ---- repricing ---------------------------------------------------------------------------------

double CommodityOptionAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!option_) throw std::runtime_error("CommodityOptionAdapter: option is null");
    // Returns before any scenario data is read, so the valuation base is the held option's own
    // value and the checks below do not apply to it.
    if (scenario.is_var_valuation_base) return option_->DiscMarketValue(true);
    const std::string key = marketKey();
    // A null expiry passes this test and is refused further down, before the surface is read.
    if (!dates_.expiry.IsNull() && dates_.expiry < dates_.reference)
        throw std::runtime_error("Expiry date must after reference date!");

    // Starts from the held inputs; spot, volatility, rate and yield are then each overwritten
    // before valueAt is called.
    OptionRepricingPoint p = heldOptionPoint(*option_);
    p.spot = getUnderlyingPrice();
    // The plain key comes before the "FC_" one, and the first entry found decides. A bad price
    // under the plain key throws and does not fall through to the other. With neither entry, the
    // adapter's own price stays.
    for (const std::string& k : {key, "FC_" + key}) {
        auto it = scenario.commodity_prices.find(k);
        if (it == scenario.commodity_prices.end()) continue;
        if (!(it->second > 0.0))
            throw std::runtime_error("CommodityOptionAdapter: scenario commodity price under '" + k +
                                     "' is not a positive number");
        p.spot = it->second;
        break;
    }
    if (!(p.spot > 0.0))
        throw std::runtime_error("CommodityOptionAdapter: no positive price for '" + key + "'");

    const VolSurface* surface = nullptr;
    // An entry holding a null surface counts as absent, so the search goes on to the plain key.
    for (const std::string& k : {key + "_VOL", key}) {
        auto it = scenario.equity_vol_surfaces.find(k);
        if (it != scenario.equity_vol_surfaces.end() && it->second) {
            surface = it->second.get();
            break;
        }
    }
    // A scenario that carries surfaces but not this option's would otherwise price on the base
    // surface and pass for a repricing; one with no surfaces at all moves the other inputs only.
    if (!surface && scenarioCarriesSurfaces(scenario))
        throw std::runtime_error("CommodityOptionAdapter: the scenario carries volatility surfaces but none under '" +
                                 key + "_VOL' or '" + key + "'");
    // Reached without a surface only if the scenario carries none, as the check above has thrown
    // otherwise.
    if (!surface) surface = vol_surface_.get();
    if (!surface)
        throw std::runtime_error("CommodityOptionAdapter: volatility surface not found in scenario: " + key +
                                 "_VOL, and no VolSurface set in adapter");
    if (dates_.expiry.IsNull())
        throw std::runtime_error("CommodityOptionAdapter: the option of '" + getAssetID() +
                                 "' has no expiry date to read its volatility surface at");
    p.volatility = surface->GetVolatility(option_->GetStrike(), dates_.expiry, 0.0);

    // The option currency's curve only: a first SWAP or BOND key of any currency is another market.
    const std::string prefix = std::string(kDefaultCurrency) + "_";
    const YieldCurve* curve = nullptr;
    // The map is ordered, so the keys with this prefix are neighbours and the loop can stop at the
    // first other key. Among several matches the order of the keys decides: a name ending in BOND
    // comes before the same name ending in SWAP.
    for (auto it = scenario.yield_curves.lower_bound(prefix);
         it != scenario.yield_curves.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        if (it->second && (it->first.find("SWAP") != std::string::npos || it->first.find("BOND") != std::string::npos)) {
            curve = it->second.get();
            break;
        }
    }
    p.rate = curve ? continuousZeroRate(*curve, dates_.expiry) : baseRate();
    p.yield = baseYield();
    // Only NaN is caught here, with a message that names the inputs. An infinite input goes on
    // into the valuation, where the test on the result still refuses a value that is not finite.
    if (std::isnan(p.volatility) || std::isnan(p.rate) || std::isnan(p.yield))
        throw std::runtime_error("CommodityOptionAdapter: volatility, rate or convenience yield of '" + key + "' is NaN");
    const double v = valueAt(p);
    if (!std::isfinite(v))
        throw std::runtime_error("CommodityOptionAdapter: repriced value of '" + getAssetID() + "' is not finite");
    return v;
}

} // namespace metrics
} // namespace kez
