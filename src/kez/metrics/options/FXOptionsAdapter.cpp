#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/options/OptionAdapterSupport.hpp"
#include "kez/metrics/options/OptionMaturityBuckets.hpp"

#include "kez/core/MUtilsText.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

namespace kez {
namespace metrics {

namespace {
namespace FXOptionsAdapterDetail {

const double kOneDay = 1.0 / 365.0;
// Relative spot steps: the first difference needs the small one (its truncation error grows with
// the step squared times the third derivative), the second difference the larger one (its rounding
// error grows with the inverse step squared). Both keep closed-form Greeks within 1e-7 and 1e-5.
const double kDeltaStep = 1e-5;
const double kSpotStep = 1e-4;
const double kVolStep = 1e-4;
const double kRateStep = 1e-4;

boost::shared_ptr<FXOptionBase> cloneOption(const FXOptionBase& option) {
    boost::shared_ptr<FXOptionBase> copy = copyListedOption(option);
    if (!copy) throw std::runtime_error("FXOptionsAdapter: Unsupported option type for cloning");
    return copy;
}

std::string dateText(const Date& date) { return date.IsNull() ? std::string() : date.ToISOString(); }

MetricResult valuationRecord(Metric metric, double value, const std::string& description, const std::string& unit,
                             const BucketSpec& bucket, const std::string& leg) {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.description = description;
    r.unit_code = parseUnitCode(unit);
    r.unit_raw = unit;
    r.bucket_spec = bucket;
    r.risk_class = "FX";
    r.leg = leg;
    r.value_measure_ccy = value;
    return r;
}

// Garman-Kohlhagen sensitivities of a position in a European vanilla priced in closed form, in
// the units of the risk records: value per unit spot (delta), per unit spot squared (gamma), per
// unit volatility (vega, vanna's and volga's volatility) and per unit rate (rho, phi). They are the
// limits the bumped differences approach; a rebuilt product prices the same formula.
struct ClosedFormGreeks {
    double delta, gamma, vega, rho, phi, vanna, volga;
};

// Only where the formula is well defined and the rebuilt product prices it: a European vanilla on
// its closed form, with time, volatility, spot and strike positive and a plain position scale.
bool closedFormVanillaGreeks(const VanillaOption& held, int buySell, const FXOptionsAdapter::FxOptionMarketInputs& in,
                             ClosedFormGreeks& g) {
    const int method = held.GetMethod();
    if (held.GetExerciseStyle() != 0 || (method != 0 && method != 1)) return false;
    const int callPut = held.GetCallPutType();
    if (callPut != 0 && callPut != 1) return false;
    const double K = held.GetStrike(), T = held.GetTimeToExpiry(), Td = held.GetTimeToDelivery();
    const double face = held.GetFaceValue();
    const double S = in.spot, sigma = in.volatility, rd = in.domestic_rate, rf = in.foreign_rate;
    if (!(buySell == 1 || buySell == -1) || !(face >= 0.0) || !std::isfinite(face)) return false;
    if (!(K > 0.0) || !(S > 0.0) || !(T >= 1.0 / 365.0) || !(Td >= 0.0) || !(sigma >= 1e-4)) return false;
    if (!std::isfinite(K * S * T * Td * sigma * rd * rf)) return false;
    const double w = callPut == 0 ? 1.0 : -1.0;
    const double DFd = std::exp(-rd * Td), DFf = std::exp(-rf * Td);
    const double F = S * DFf / DFd;
    const double sqrtT = std::sqrt(T);
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2.0) / (sigma * sqrtT);
    const double d2 = d1 - sigma * sqrtT;
    constexpr double kInvSqrt2 = 0.70710678118654752440;
    constexpr double kInvSqrt2Pi = 0.39894228040143267794;
    const double Nwd1 = 0.5 * std::erfc(-w * d1 * kInvSqrt2);
    const double Nwd2 = 0.5 * std::erfc(-w * d2 * kInvSqrt2);
    const double nd1 = kInvSqrt2Pi * std::exp(-0.5 * d1 * d1);
    const double q = buySell * face;
    const double vega = S * DFf * nd1 * sqrtT;
    g.delta = q * w * DFf * Nwd1;
    g.gamma = q * DFf * nd1 / (S * sigma * sqrtT);
    g.vega = q * vega;
    g.rho = q * Td * DFd * w * K * Nwd2;
    g.phi = -q * Td * S * DFf * w * Nwd1;
    g.vanna = -q * DFf * nd1 * d2 / sigma;
    g.volga = q * vega * d1 * d2 / sigma;
    return std::isfinite(g.delta + g.gamma + g.vega + g.rho + g.phi + g.vanna + g.volga);
}

// The Greeks in the units of the risk records: delta per unit spot, gamma per unit spot squared,
// vega per volatility point, rho and phi per basis point, vanna and volga per basis point of
// volatility (volga per point as well).
struct RiskGreeks {
    double delta, gamma, vega, rho, phi, vanna, volga;
};

// The Greeks of the risk records at `in` from one set of repricings by `price`, or the closed form
// they approach where it applies. Kept out of line: the figures that read them call it once
// between them, and each of their reads stays short.
template <class Price>
[[gnu::noinline]] RiskGreeks riskGreeks(const FXOptionBase& held, const FXOptionsAdapter::FxOptionMarketInputs& in,
                                        const Price& price) {
    const double S = in.spot;
    RiskGreeks g;
    ClosedFormGreeks cf;
    if (typeid(held) == typeid(VanillaOption) &&
        closedFormVanillaGreeks(static_cast<const VanillaOption&>(held), held.GetBuySell(), in, cf)) {
        // The limits of the differences below, without a dozen rebuilt products.
        g.delta = cf.delta;
        g.gamma = cf.gamma;
        g.vega = cf.vega * 0.01;
        g.rho = cf.rho * kRateStep;
        g.phi = cf.phi * kRateStep;
        g.vanna = cf.vanna * 1e-4;
        g.volga = cf.volga * 0.01 * 1e-4;
        return g;
    }
    auto at = [&](double dS, double dVol, double dRd, double dRf) {
        FXOptionsAdapter::FxOptionMarketInputs x = in;
        x.spot += dS;
        x.volatility += dVol;
        x.domestic_rate += dRd;
        x.foreign_rate += dRf;
        return price(x);
    };
    const double h = S * kSpotStep;
    const double v = kVolStep;
    const double p0 = at(0, 0, 0, 0);
    const double sUp = at(h, 0, 0, 0), sDn = at(-h, 0, 0, 0);
    const double vUp = at(0, v, 0, 0), vDn = at(0, -v, 0, 0);
    // The gamma step leaves delta within 1e-6 of the analytic value, ample for a risk record.
    g.delta = (sUp - sDn) / (2 * h);                                  // CCY1 amount
    g.gamma = (sUp - 2 * p0 + sDn) / (h * h);                         // per unit spot squared
    g.vega = (vUp - vDn) / (2 * v) * 0.01;                            // CCY2 per vol point
    g.rho = (at(0, 0, kRateStep, 0) - at(0, 0, -kRateStep, 0)) / 2.0; // CCY2 per 1bp
    g.phi = (at(0, 0, 0, kRateStep) - at(0, 0, 0, -kRateStep)) / 2.0;
    // d(delta)/d(vol) and d(vega)/d(vol), both per 1bp of volatility.
    g.vanna = (at(h, v, 0, 0) - at(h, -v, 0, 0) - at(-h, v, 0, 0) + at(-h, -v, 0, 0)) / (4 * h * v) * 1e-4;
    g.volga = (vUp - 2 * p0 + vDn) / (v * v) * 0.01 * 1e-4;
    if (typeid(held) == typeid(VanillaOption) && static_cast<const VanillaOption&>(held).GetExerciseStyle() != 0) {
        // An American vanilla's delta, gamma and vega are the option's own at these inputs: a tree or
        // grid re-created at nearby spots moves its nodes with the spot, and the differences above
        // are then the nodes' jitter (a tree's gamma of 0 where a node crosses the strike).
        const auto& p = static_cast<const VanillaOption&>(held);
        VanillaOption at(p.GetCallPutType(), p.GetStrike(), in.volatility, p.GetTimeToExpiry(), p.GetTimeToDelivery(),
                         in.domestic_rate, in.foreign_rate, S, p.GetExerciseStyle(), p.GetMethod(), held.GetBuySell(),
                         p.GetFaceValue(), p.GetNumPaths());
        g.delta = at.Delta(true, true);
        g.gamma = at.Gamma(false, true) * 100.0 / S;
        g.vega = at.Vega(true, true);
    }
    return g;
}

// The risk records, in the order they are written.
enum class GreekRecord : std::size_t {
    DeltaCcy1,
    DeltaCcy2,
    GammaCcy1,
    GammaCcy2,
    Vega,
    Theta,
    ForwardDeltaCcy1,
    ForwardDeltaCcy2,
    RhoCcy1,
    RhoCcy2,
    PhiCcy1,
    PhiCcy2,
    VannaCcy1,
    VannaCcy2,
    VolgaCcy1,
    VolgaCcy2,
    Count
};

// A risk record as the pair's layout has it (see RiskRecordLayout::make), laid out in the sink
// with its value NaN: made from the metric, currency and unit, then given the layout's texts. A
// record's copy constructs every one of its thirty-odd texts and costs a sixth more than this; the
// record is the same. The layout is the caller's, alive while the figure is added.
class FxGreekRecord {
public:
    explicit FxGreekRecord(const MetricResult& laid) : laid_(laid) {}

    MetricResult& into(MetricRecordSink& sink) const {
        const MetricResult& l = laid_;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        MetricResult& r = sink.add(l.metric_, nan, l.currency, l.unit_code);
        r.unit_raw = l.unit_raw;
        r.risk_factor_id = l.risk_factor_id;
        r.risk_class = l.risk_class;
        if (!l.leg.empty()) r.leg = l.leg;
        r.bump_spec.bump_target = l.bump_spec.bump_target;
        r.bump_spec.bump_method = l.bump_spec.bump_method;
        r.bump_spec.bump_unit = l.bump_spec.bump_unit;
        r.bump_spec.bump_size = l.bump_spec.bump_size;
        if (!l.time_unit.empty()) r.time_unit = l.time_unit;
        r.description = l.description;
        if (!l.measure_currency.empty()) r.measure_currency = l.measure_currency;
        r.value_measure_ccy = nan;
        return r;
    }

private:
    const MetricResult& laid_;
};

} // namespace FXOptionsAdapterDetail
} // namespace

FXOptionsAdapter::FXOptionsAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& instrumentId,
                                   const std::string& tradeId, const std::string& portfolioKey)
    : Repriceable(RepricingNetting::OWN_FLAG, instrumentId, tradeId, portfolioKey) {
    if (!option) throw std::invalid_argument("FXOptionsAdapter: option is null");
    try {
        option_ = FXOptionsAdapterDetail::cloneOption(*option);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("FXOptionsAdapter constructor validation failed: ") + e.what());
    }
    normalized_pair_ = computeNormalizedCurrencyPair();
    currencies_ = computeCurrencies();
}

FXOptionsAdapter::~FXOptionsAdapter() = default;

// A non-finite premium would pass for a value in every figure built on it (TRADE_PRICE inf).
void FXOptionsAdapter::setTradePremium(double premium) {
    if (!std::isfinite(premium))
        throw std::invalid_argument("FXOptionsAdapter.setTradePremium: premium must be a finite number, got " +
                                    std::to_string(premium));
    trade_premium_ = premium;
}

// ---- identifiers and simple answers ------------------------------------------------------------

std::pair<std::string, std::string> FXOptionsAdapter::splitCurrencyPair(const std::string& text) {
    if (text.empty() || !MUtilsText::isCurrencyPair(text)) return {std::string(), std::string()};
    return {MUtilsText::baseCurrency(text), MUtilsText::quoteCurrency(text)};
}

std::pair<std::string, std::string> FXOptionsAdapter::computeCurrencies() const {
    auto c = splitCurrencyPair(instrument_id_);
    if (c.first.empty()) c.first = "USD";
    if (c.second.empty()) c.second = "CNY";
    return c;
}

std::string FXOptionsAdapter::computeNormalizedCurrencyPair() const {
    if (!currency_pair_.empty()) {
        std::string s = currency_pair_;
        s.erase(std::remove(s.begin(), s.end(), '/'), s.end());
        return s.size() == 6 ? s : currency_pair_;
    }
    if (!instrument_id_.empty() && MUtilsText::isCurrencyPair(instrument_id_))
        return MUtilsText::baseCurrency(instrument_id_) + MUtilsText::quoteCurrency(instrument_id_);
    return std::string();
}

double FXOptionsAdapter::positionNotional() const {
    if (auto p = dynamic_cast<const VanillaOption*>(option_.get())) return p->GetFaceValue();
    if (auto p = dynamic_cast<const VanillaBarriers*>(option_.get())) return p->Notional();
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(option_.get())) return p->Payout();
    if (auto p = dynamic_cast<const DigitalOption*>(option_.get())) return std::fabs(p->Notional());
    return 0.0;
}

double FXOptionsAdapter::getStrike() const { return option_->GetStrike(); }
std::string FXOptionsAdapter::getExpiryDate() const {
    return FXOptionsAdapterDetail::dateText(option_->GetExpiryDate());
}
double FXOptionsAdapter::getUnderlyingPrice() const { return option_->GetSpot(); }
double FXOptionsAdapter::getTimeToExpiry() const {
    return yearsToExpiry(option_->GetReferenceDate(), option_->GetExpiryDate());
}

FXOptionsAdapter::FxOptionMarketInputs FXOptionsAdapter::ownInputs() const {
    FxOptionMarketInputs in;
    in.spot = option_->GetSpot();
    if (auto p = dynamic_cast<const VanillaOption*>(option_.get())) {
        in.volatility = p->GetVol();
        in.domestic_rate = p->GetKernelAccRate();
        in.foreign_rate = p->GetKernelUndRate();
    } else if (auto p = dynamic_cast<const DigitalOption*>(option_.get())) {
        in.volatility = p->Volatility();
        in.domestic_rate = p->DomesticRate();
        in.foreign_rate = p->ForeignRate();
        in.risk_reversal_25d = p->RiskReversal();
        in.butterfly_25d = p->Butterfly();
    } else if (auto p = dynamic_cast<const VanillaBarriers*>(option_.get())) {
        in.volatility = p->Volatility();
        in.domestic_rate = p->DomesticRate();
        in.foreign_rate = p->ForeignRate();
        in.risk_reversal_25d = p->RiskReversal();
        in.butterfly_25d = p->Butterfly();
    } else if (auto p = dynamic_cast<const DoubleDigitalOption*>(option_.get())) {
        in.volatility = p->Volatility();
        in.domestic_rate = p->DomesticRate();
        in.foreign_rate = p->ForeignRate();
    }
    return in;
}

double FXOptionsAdapter::getCurrentVolatility() const { return ownInputs().volatility; }
double FXOptionsAdapter::getCurrentRate() const { return ownInputs().domestic_rate; }

OptionGreeks FXOptionsAdapter::getCurrentGreeks() const { return computeGreeksAtMarket(ownInputs()); }

std::string FXOptionsAdapter::getRepricingCurrency() const {
    const std::string pair = normalizedCurrencyPair();
    if (!pair.empty() && MUtilsText::isCurrencyPair(pair)) return MUtilsText::quoteCurrency(pair);
    const std::string c = getClassification("RepricingCurrency");
    return c.empty() ? std::string("USD") : c;
}

std::vector<std::string> FXOptionsAdapter::getRequiredMarketDataIDs() const {
    const std::string& pair = normalizedCurrencyPair();
    return {pair, pair + "_VOL"};
}

void FXOptionsAdapter::setAttributionHorizons(const std::vector<std::string>& horizons,
                                              const std::map<std::string, std::string>&) {
    attribution_horizons_ = horizons;
    attribution_horizons_set_ = true;
}

std::vector<std::string> FXOptionsAdapter::getEffectiveHorizons() const {
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) return attribution_horizons_;
    return {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"};
}

double FXOptionsAdapter::yearsSinceSnapshot(const std::string& snapshotDate) const {
    if (snapshotDate.empty()) return FXOptionsAdapterDetail::kOneDay;
    try {
        const double d = option_->GetReferenceDate().SerialNumber() - Date(snapshotDate).SerialNumber();
        return d > 0 ? d / 365.0 : FXOptionsAdapterDetail::kOneDay;
    } catch (...) {
        // An unreadable snapshot date cannot say how long ago it was: an error naming it, never a day.
        throw std::invalid_argument("FXOptionsAdapter: the snapshot date '" + snapshotDate +
                                    "' does not read as a date: " + currentExceptionText());
    }
}

// ---- market inputs and repricing ---------------------------------------------------------------

bool FXOptionsAdapter::resolveMarketInputs(const UnifiedMarketScenario& scenario, FxOptionMarketInputs& inputs) const {
    const std::string& pair = normalizedCurrencyPair();
    const FxOptionMarketInputs own = ownInputs();
    const double g = own.spot;
    inputs = own;
    inputs.spot = g > 0.0 ? g : 0.0;
    // A scenario that carries nothing for the pair is a wiring fault, not an unchanged market.
    bool scenarioHasPair = false;

    if (!pair.empty()) {
        const double* found = nullptr;
        auto lookup = [&](const std::map<std::string, double>& m, const std::string& key) {
            auto it = m.find(key);
            return it == m.end() ? nullptr : &it->second;
        };
        found = lookup(scenario.fx_spots, pair);
        if (!found && pair.size() == 6) found = lookup(scenario.fx_spots, pair.substr(0, 3) + "/" + pair.substr(3));
        if (!found && pair.find('/') != std::string::npos) {
            std::string s = pair;
            s.erase(std::remove(s.begin(), s.end(), '/'), s.end());
            found = lookup(scenario.fx_spots, s);
        }
        if (!found || !(*found > 0.0)) {
            if (found && std::isnan(*found))
                throw std::runtime_error("FXOptionsAdapter: scenario FX spot is NaN for " + pair);
            const double* other = lookup(scenario.equity_prices, pair);
            if (!other || !(*other > 0.0)) other = lookup(scenario.commodity_prices, pair);
            found = (other && *other > 0.0) ? other : nullptr;
        }
        if (found) {
            scenarioHasPair = true;
            const double c = *found;
            double e = var_reference_fx_spot_;
            if (!(e > 0.0)) e = g > 0.0 ? g : c;
            if (g > 0.0 && e > 0.0)
                inputs.spot = std::fabs(c - e) > std::max(e, 1.0) * 1e-6 ? g + (c - e) : g;
            else
                inputs.spot = c;
        }
    }
    if (!(inputs.spot > 0.0)) return false;

    auto it = pair.empty() ? scenario.fx_vol_surfaces.end() : scenario.fx_vol_surfaces.find(pair + "_VOL");
    if (it != scenario.fx_vol_surfaces.end() && it->second) {
        scenarioHasPair = true;
        const FXVolSurface& surface = *it->second;
        const Date expiry = option_->GetExpiryDate();
        const Date delivery = option_->GetDeliveryDate();
        inputs.volatility = surface.GetVolatility(option_->GetStrike(), expiry, 0.0, {});
        inputs.domestic_rate = surface.GetDomesticRate(delivery, true, true);
        inputs.foreign_rate = surface.GetCurveForeignRate(delivery, true);
        if (use_vanna_volga_) {
            try {
                inputs.risk_reversal_25d = surface.GetVolatility("25RR", expiry, 0.0, {});
                inputs.butterfly_25d = surface.GetVolatility("25BF", expiry, 0.0, {});
            } catch (const std::exception&) {
                // A surface without smile quotes prices on the plain volatility.
                inputs.risk_reversal_25d = 0.0;
                inputs.butterfly_25d = 0.0;
            }
        }
    }
    if (std::isnan(inputs.volatility) || std::isnan(inputs.domestic_rate) || std::isnan(inputs.foreign_rate))
        throw std::runtime_error("FXOptionsAdapter: scenario volatility or rate is NaN for " + pair);
    return scenarioHasPair;
}

std::unique_ptr<FXOptionBase> FXOptionsAdapter::rebuild(const FxOptionMarketInputs& in, double earlier) const {
    const int buySell = option_->GetBuySell();
    if (auto p = dynamic_cast<const VanillaOption*>(option_.get())) {
        return std::unique_ptr<FXOptionBase>(
            new VanillaOption(p->GetCallPutType(), p->GetStrike(), in.volatility, p->GetTimeToExpiry() + earlier,
                              p->GetTimeToDelivery() + earlier, in.domestic_rate, in.foreign_rate, in.spot,
                              p->GetExerciseStyle(), p->GetMethod(), buySell, p->GetFaceValue(), p->GetNumPaths()));
    }
    if (auto p = dynamic_cast<const DigitalOption*>(option_.get())) {
        return std::unique_ptr<FXOptionBase>(new DigitalOption(
            p->DigitalType(), p->TimeToExpiry() + earlier, p->TimeToDelivery() + earlier, buySell, in.spot, p->Level(),
            in.volatility, in.domestic_rate, in.foreign_rate, p->Notional(), p->EngineKind(), p->SecondParameter(),
            in.risk_reversal_25d, in.butterfly_25d, p->MonitoringMode()));
    }
    if (auto p = dynamic_cast<const VanillaBarriers*>(option_.get())) {
        return std::unique_ptr<FXOptionBase>(
            new VanillaBarriers(p->GetCallPutType(), p->BarrierType(), p->GetStrike(), p->Barrier(), in.volatility,
                                p->TimeToExpiry() + earlier, p->TimeToDelivery() + earlier, in.domestic_rate,
                                in.foreign_rate, in.spot, buySell, p->Notional(), p->SecondAmount(), p->PricingMethod(),
                                p->MonitoringMode(), in.risk_reversal_25d, in.butterfly_25d, p->Beta(), p->ShiftFlag(),
                                p->LowerBarrier(), p->DeltaType(), p->PremiumFlag(), p->AtmType()));
    }
    if (auto p = dynamic_cast<const DoubleDigitalOption*>(option_.get())) {
        // This product prices on its dates: an earlier valuation starts that many whole days before.
        const Date reference = p->GetReferenceDate() - static_cast<std::int64_t>(std::lround(earlier * 365.0));
        return std::unique_ptr<FXOptionBase>(new DoubleDigitalOption(
            reference, p->GetPremiumDate(), p->GetExpiryDate(), p->GetDeliveryDate(), p->LowBarrier(), p->HighBarrier(),
            p->TouchType(), buySell, in.spot, in.volatility, in.domestic_rate, in.foreign_rate, p->Payout(),
            p->LowerPayout(), p->UpperPayout(), p->GetExerciseStyle()));
    }
    throw std::runtime_error("FXOptionsAdapter: Unsupported option type for repricing");
}

double FXOptionsAdapter::priceAt(const FxOptionMarketInputs& inputs, double earlier) const {
    // The held product is a copy of exactly one of the four classes (see cloneOption): a type test does.
    const FXOptionBase& held = *option_;
    if (typeid(held) == typeid(VanillaOption)) {
        const auto* p = static_cast<const VanillaOption*>(option_.get());
        // The product rebuild makes, on the stack: a risk run prices a dozen of them.
        VanillaOption product(p->GetCallPutType(), p->GetStrike(), inputs.volatility, p->GetTimeToExpiry() + earlier,
                              p->GetTimeToDelivery() + earlier, inputs.domestic_rate, inputs.foreign_rate, inputs.spot,
                              p->GetExerciseStyle(), p->GetMethod(), option_->GetBuySell(), p->GetFaceValue(),
                              p->GetNumPaths());
        const double v = product.DiscMarketValue(true);
        if (!std::isfinite(v)) throw std::runtime_error("FXOptionsAdapter: repriced value is not finite");
        return v;
    }
    const std::unique_ptr<FXOptionBase> product = rebuild(inputs, earlier);
    double v;
    // A rebuilt product is of the held product's own class: a type test does, without a cast's search.
    const FXOptionBase& built = *product;
    const auto* barrier = typeid(built) == typeid(VanillaBarriers) ? static_cast<const VanillaBarriers*>(product.get())
                                                                   : nullptr;
    if (barrier != nullptr && barrier->PricingMethod() == 1 && barrier->MonitoringMode() == 0) {
        // A continuously monitored barrier on its closed form has priced itself on construction,
        // and DiscMarketValue would build and price the same closed form again: the value is that
        // price scaled to the position as the product scales it (a NaN notional is no position).
        const double unit = barrier->LastClosedFormPrice();
        const double notional = barrier->Notional();
        const int buySell = barrier->GetBuySell();
        double scaled = unit;
        if (std::isnan(notional)) scaled = std::numeric_limits<double>::quiet_NaN();
        else if (notional >= 0.0 && buySell >= -2) scaled = buySell * (-unit * notional);
        v = -scaled;
    } else {
        v = product->DiscMarketValue(true);
    }
    if (!std::isfinite(v)) throw std::runtime_error("FXOptionsAdapter: repriced value is not finite");
    return v;
}

double FXOptionsAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!option_) throw std::runtime_error("FXOptionsAdapter: option is null");
    FxOptionMarketInputs inputs;
    if (!resolveMarketInputs(scenario, inputs))
        throw std::runtime_error("FXOptionsAdapter: cannot resolve market inputs for reprice. Currency pair: " +
                                 normalizedCurrencyPair());
    return priceAt(inputs);
}

OptionGreeks FXOptionsAdapter::computeGreeksAtMarket(const FxOptionMarketInputs& in, double earlier) const {
    OptionGreeks g;
    if (!(in.spot > 0.0)) return g;
    const double h = in.spot * FXOptionsAdapterDetail::kSpotStep;
    auto at = [&](double dS, double dVol, double dRd) {
        FxOptionMarketInputs x = in;
        x.spot += dS;
        x.volatility += dVol;
        x.domestic_rate += dRd;
        return priceAt(x, earlier);
    };
    const double p0 = at(0, 0, 0);
    const double up = at(h, 0, 0), dn = at(-h, 0, 0);
    const double hd = in.spot * FXOptionsAdapterDetail::kDeltaStep;
    g.price = p0;
    g.delta = (at(hd, 0, 0) - at(-hd, 0, 0)) / (2 * hd);
    g.gamma = (up - 2 * p0 + dn) / (h * h);
    g.vega = (at(0, FXOptionsAdapterDetail::kVolStep, 0) - at(0, -FXOptionsAdapterDetail::kVolStep, 0)) /
             (2 * FXOptionsAdapterDetail::kVolStep);
    g.rho = (at(0, 0, FXOptionsAdapterDetail::kRateStep) - at(0, 0, -FXOptionsAdapterDetail::kRateStep)) /
            (2 * FXOptionsAdapterDetail::kRateStep);
    g.theta = rebuild(in, earlier)->Theta(true, true) * 365.0;
    return g;
}

OptionPreviousState FXOptionsAdapter::stateFromScenario(const UnifiedMarketScenario& scenario,
                                                        const std::string& snapshotDate, double timeStep,
                                                        bool& resolved) const {
    OptionPreviousState s;
    FxOptionMarketInputs inputs;
    resolved = resolveMarketInputs(scenario, inputs);
    if (!resolved) return s;
    // The state of the snapshot day: its price and Greeks with the time left then, timeStep longer.
    s.greeks = computeGreeksAtMarket(inputs, timeStep);
    s.spot = inputs.spot;
    s.volatility = inputs.volatility;
    s.rate = inputs.domestic_rate;
    s.price = priceAt(inputs, timeStep);
    s.snapshot_date = snapshotDate;
    s.initialized = true;
    return s;
}

void FXOptionsAdapter::setPreviousStateFromScenario(const UnifiedMarketScenario& scenario,
                                                    const std::string& snapshotDate) {
    bool resolved = false;
    // The daily explain's time step (getTimeDelta) is one day.
    OptionPreviousState s = stateFromScenario(scenario, snapshotDate, FXOptionsAdapterDetail::kOneDay, resolved);
    if (resolved) previous_state_ = s;
}

void FXOptionsAdapter::setHorizonPreviousStateFromScenario(const std::string& horizon,
                                                           const UnifiedMarketScenario& scenario,
                                                           const std::string& snapshotDate) {
    if (horizon.empty() || horizon == "DAILY") return;
    bool resolved = false;
    OptionPreviousState s = stateFromScenario(scenario, snapshotDate, yearsSinceSnapshot(snapshotDate), resolved);
    if (resolved) setHorizonPreviousState(horizon, s);
}

// ---- risk --------------------------------------------------------------------------------------

std::vector<MetricResult> FXOptionsAdapter::calculateRiskMetrics() const {
    return collectRecords([this](MetricRecordSink& sink) { calculateRiskMetricsInto(sink); });
}

void FXOptionsAdapter::calculateRiskMetricsInto(MetricRecordSink& sink) const {
    using FXOptionsAdapterDetail::FxGreekRecord;
    using FXOptionsAdapterDetail::GreekRecord;
    const auto& ccy = currencies();
    const FxOptionMarketInputs in = ownInputs();
    const double S = in.spot;
    if (!(S > 0.0)) throw std::runtime_error("FXOptionsAdapter: the option has no positive spot for its Greeks");

    // The Greeks of one set of repricings (or the closed form they approach), read by thirteen of
    // the records: a repricing that fails is the failure of each of them, with its text.
    FigureInput greeks([&] {
        return FXOptionsAdapterDetail::riskGreeks(*option_, in,
                                                  [this](const FxOptionMarketInputs& x) { return priceAt(x); });
    });

    // Everything but the values depends only on the currency pair: the records are laid out once per
    // pair and thread, and each figure's record is made from its layout.
    thread_local RiskRecordLayout layout;
    if (layout.records.empty() || layout.ccy1 != ccy.first || layout.ccy2 != ccy.second)
        layout = RiskRecordLayout::make(ccy.first, ccy.second);
    // The thread's layout found once: each figure's declaration reads it.
    const std::vector<MetricResult>& laid = layout.records;
    const auto declared = [&laid](GreekRecord which) { return FxGreekRecord(laid[static_cast<std::size_t>(which)]); };

    Figures figures(sink);
    figures.reserve(laid.size());
    figures.add(declared(GreekRecord::DeltaCcy1), [&] { return greeks().delta; });
    figures.add(declared(GreekRecord::DeltaCcy2), [&] { return greeks().delta * S; });
    figures.add(declared(GreekRecord::GammaCcy1), [&] { return greeks().gamma; });
    figures.add(declared(GreekRecord::GammaCcy2), [&] { return greeks().gamma * S; });
    figures.add(declared(GreekRecord::Vega), [&] { return greeks().vega; });
    figures.add(declared(GreekRecord::Theta), [&] { return option_->Theta(true, true); });
    figures.add(declared(GreekRecord::ForwardDeltaCcy1), [&] { return option_->ForwardDelta(false, true); });
    figures.add(declared(GreekRecord::ForwardDeltaCcy2), [&] { return option_->ForwardDelta(true, true); });
    figures.add(declared(GreekRecord::RhoCcy1), [&] { return greeks().rho / S; });
    figures.add(declared(GreekRecord::RhoCcy2), [&] { return greeks().rho; });
    figures.add(declared(GreekRecord::PhiCcy1), [&] { return greeks().phi / S; });
    figures.add(declared(GreekRecord::PhiCcy2), [&] { return greeks().phi; });
    figures.add(declared(GreekRecord::VannaCcy1), [&] { return greeks().vanna; });
    figures.add(declared(GreekRecord::VannaCcy2), [&] { return greeks().vanna * S; });
    figures.add(declared(GreekRecord::VolgaCcy1), [&] { return greeks().volga / S; });
    figures.add(declared(GreekRecord::VolgaCcy2), [&] { return greeks().volga; });
}

FXOptionsAdapter::RiskRecordLayout FXOptionsAdapter::RiskRecordLayout::make(const std::string& ccy1,
                                                                           const std::string& ccy2) {
    using FXOptionsAdapterDetail::GreekRecord;
    RiskRecordLayout layout;
    layout.ccy1 = ccy1;
    layout.ccy2 = ccy2;
    const std::string factor = "FX:SPOT:" + ccy1 + ccy2;
    const std::string none;
    const std::string* const c1 = &ccy1;
    const std::string* const c2 = &ccy2;
    struct Row {
        GreekRecord which;
        Metric metric;
        const char* description;
        const char* unit;
        const std::string* leg;
        const char* target;
        const char* method;
        const char* bumpUnit;
        double size;
        const std::string* measure;
    };
    const Row rows[] = {
        {GreekRecord::DeltaCcy1, Metric::DELTA, "Delta CCY1", "currency per unit spot", c1, "SPOT", "RELATIVE", "BP",
         1e-4, &none},
        {GreekRecord::DeltaCcy2, Metric::DELTA, "Delta CCY2", "currency", c2, "SPOT", "RELATIVE", "BP", 1e-4, &none},
        {GreekRecord::GammaCcy1, Metric::GAMMA, "Gamma CCY1", "currency per unit spot^2", c1, "SPOT", "RELATIVE", "BP",
         1e-4, c1},
        {GreekRecord::GammaCcy2, Metric::GAMMA, "Gamma CCY2", "currency per unit spot", c2, "SPOT", "RELATIVE", "BP",
         1e-4, c2},
        {GreekRecord::Vega, Metric::VEGA, "Vega", "currency per 1%", &none, "VOL", "ABSOLUTE", "BP", 1e-4, c2},
        {GreekRecord::Theta, Metric::THETA, "Theta", "currency per day", &none, "TIME", "ABSOLUTE", "DAY",
         FXOptionsAdapterDetail::kOneDay, c1},
        {GreekRecord::ForwardDeltaCcy1, Metric::FORWARD_DELTA, "Forward Delta CCY1", "currency", c1, "SPOT", "RELATIVE",
         "BP", 1e-4, c1},
        {GreekRecord::ForwardDeltaCcy2, Metric::FORWARD_DELTA, "Forward Delta CCY2 (plain delta, CCY1 amount)",
         "currency", c2, "SPOT", "RELATIVE", "BP", 1e-4, c1},
        {GreekRecord::RhoCcy1, Metric::RHO, "Rho CCY1", "currency per 1bp", c1, "RATE", "ABSOLUTE", "BP", 1e-4, c1},
        {GreekRecord::RhoCcy2, Metric::RHO, "Rho CCY2", "currency per 1bp", c2, "RATE", "ABSOLUTE", "BP", 1e-4, c2},
        {GreekRecord::PhiCcy1, Metric::PHI, "Phi CCY1", "currency per 1bp", c1, "RATE", "ABSOLUTE", "BP", 1e-4, c1},
        {GreekRecord::PhiCcy2, Metric::PHI, "Phi CCY2", "currency per 1bp", c2, "RATE", "ABSOLUTE", "BP", 1e-4, c2},
        {GreekRecord::VannaCcy1, Metric::VANNA, "Vanna CCY1", "currency per 1bp", c1, "VOL", "ABSOLUTE", "BP", 1e-4,
         c1},
        {GreekRecord::VannaCcy2, Metric::VANNA, "Vanna CCY2", "currency per 1bp", c2, "VOL", "ABSOLUTE", "BP", 1e-4,
         c2},
        {GreekRecord::VolgaCcy1, Metric::VOLGA, "Volga CCY1", "currency per 1% per 1bp", c1, "VOL", "ABSOLUTE", "BP",
         1e-4, c1},
        {GreekRecord::VolgaCcy2, Metric::VOLGA, "Volga CCY2", "currency per 1% per 1bp", c2, "VOL", "ABSOLUTE", "BP",
         1e-4, c2},
    };
    constexpr std::size_t count = static_cast<std::size_t>(GreekRecord::Count);
    static_assert(sizeof rows / sizeof rows[0] == count, "one row for each risk record");
    layout.records.resize(count);
    // FxGreekRecord gives each record the texts set here, field by field: a field set here must be
    // set there too.
    for (const Row& row : rows) {
        MetricResult& r = layout.records[static_cast<std::size_t>(row.which)];
        r.setMetric(row.metric);
        r.description = row.description;
        r.unit_raw = row.unit;
        r.unit_code = parseUnitCode(r.unit_raw);
        r.setRiskFactor(factor);
        r.risk_class = "FX";
        r.leg = *row.leg;
        r.bump_spec.bump_target = row.target;
        r.bump_spec.bump_method = row.method;
        r.bump_spec.bump_unit = row.bumpUnit;
        r.bump_spec.bump_size = row.size;
        // A first-currency form is an amount of CCY1 (delta per unit spot, rho over spot, ...); so is
        // the plain forward delta of the CCY2 leg, N N(d1), as the forwards' own records have it.
        r.currency = row.leg == c1 || row.metric == Metric::FORWARD_DELTA ? ccy1 : ccy2;
        r.measure_currency = *row.measure;
        if (row.metric == Metric::THETA) r.time_unit = "DAY";
    }
    return layout;
}

// ---- attribution -------------------------------------------------------------------------------

double FXOptionsAdapter::domesticDiscountFactor() const {
    const FxOptionMarketInputs in = ownInputs();
    double Td = 0.0;
    if (auto p = dynamic_cast<const VanillaOption*>(option_.get()))
        Td = p->GetTimeToDelivery();
    else if (auto p = dynamic_cast<const DigitalOption*>(option_.get()))
        Td = p->TimeToDelivery();
    else if (auto p = dynamic_cast<const VanillaBarriers*>(option_.get()))
        Td = p->TimeToDelivery();
    else if (auto p = dynamic_cast<const DoubleDigitalOption*>(option_.get()))
        Td = p->TimeToDelivery();
    return std::exp(-in.domestic_rate * Td);
}

std::vector<MetricResult> FXOptionsAdapter::calculateAttributionMetrics() const {
    const double pv = option_->DiscMarketValue(true);
    const std::string ccy2 = currencies().second;
    const double df = domesticDiscountFactor();
    // A P&L whose starting point is not known is not computed: NaN, and the record says what is missing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool hasD = previous_state_.initialized;
    const double D = hasD ? pv - previous_state_.price : nan;
    const bool hasM = trade_state_.has_trade_pv;
    const double M = hasM ? pv - trade_state_.trade_pv : nan;
    const double R = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;

    std::vector<MetricResult> out;
    // These headline records name no measure currency, and so carry no value in it.
    const auto headline = [&](Metric metric, const char* description) {
        MetricResult r =
            metrics::makeMetricResult(metric, nan, description, "currency", MetricRecordSpec().currency(ccy2));
        r.value_measure_ccy = 0.0;
        return r;
    };
    // A P&L whose starting point is not known stands NaN, a placeholder that says what is missing.
    const auto known = [](bool has, double value, const char* missing) -> FigureValue {
        if (!has) return FigureValue(value, MetricProvenance::PLACEHOLDER, missing);
        return value;
    };
    const char* const noPrevious = "no previous state: the daily PnL is not computed";
    const char* const noTrade = "no trade PV: the MTM PnL is not computed";
    Figures figures(out);
    figures.add(headline(Metric::DAILY_PNL, "Daily PnL (CCY2)"), [&] { return known(hasD, D, noPrevious); });
    figures.add(headline(Metric::DISCOUNTED_PNL, "Discounted PnL (CCY2)"),
                [&] { return known(hasD, df * D, noPrevious); });
    figures.add(headline(Metric::MTM_PNL, "MTM PnL (CCY2)"), [&] { return known(hasM, M, noTrade); });
    figures.add(headline(Metric::MTM_PNL_DC, "Discounted MTM PnL (CCY2)"),
                [&] { return known(hasM, df * M, noTrade); });
    figures.add(headline(Metric::RPNL, "Realized PnL (CCY2)"), [R] { return R; });
    figures.add(headline(Metric::TOTAL_PNL, "Total PnL (MTM + RPNL) (CCY2)"),
                [&] { return known(hasM, R + M, noTrade); });

    // The option's own explain records, as every option position gives them.
    const std::vector<MetricResult> base = OptionInstrument::calculateAttributionMetrics();
    out.insert(out.end(), base.begin(), base.end());

    const std::string repCcy = getRepricingCurrency();
    for (const auto& entry : horizon_states_) {
        const OptionPreviousState& s = entry.second;
        if (!s.initialized) continue;
        const std::string& h = entry.first;
        figures.add(
            metrics::makeMetricResult(
                Metric::WINDOW_PNL, nan, "Window PnL (" + h + ")", "currency",
                MetricRecordSpec().currency(repCcy).measureCurrency(repCcy).bucket("BY_HORIZON", h).riskClass("FX")),
            [&] { return pv - s.price; });
        // The window's Greeks explain, made by the option's own attribution.
        const std::vector<MetricResult> explain = calculateGreeksAttribution(s, h, yearsSinceSnapshot(s.snapshot_date));
        out.insert(out.end(), explain.begin(), explain.end());
    }
    return out;
}

// ---- cash flows --------------------------------------------------------------------------------

std::vector<std::vector<CashFlow>> FXOptionsAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> outer;
    const auto ccy = currencies();
    std::vector<CashFlow> flows;
    const double premium = option_->Price(true);
    flows.emplace_back(FXOptionsAdapterDetail::dateText(option_->GetPremiumDate()), premium, ccy.second, "PREMIUM", 1.0,
                       premium, false, "CONFIRMED");
    const Date expiry = option_->GetExpiryDate();
    if (!expiry.IsNull() && expiry.SerialNumber() > 0) {
        // The position delta in CCY1 changes hands against its value at spot in CCY2; the holder of
        // a bought call receives CCY1, a bought put delivers it, and a sold option mirrors both.
        const FxOptionMarketInputs in = ownInputs();
        const double S = in.spot;
        const double h = S * FXOptionsAdapterDetail::kDeltaStep;
        FxOptionMarketInputs up = in, dn = in;
        up.spot += h;
        dn.spot -= h;
        const double delta = (priceAt(up) - priceAt(dn)) / (2 * h);
        const double E = std::fabs(delta) * S;
        if (E > 0.001) {
            const double sign =
                (option_->GetBuySell() == -1 ? -1.0 : 1.0) * (option_->GetCallPutType() == 0 ? 1.0 : -1.0);
            const double a1 = sign * std::fabs(delta);
            const double a2 = -sign * E;
            flows.emplace_back(FXOptionsAdapterDetail::dateText(expiry), a1, ccy.first, "EXERCISE", 1.0, a1, true,
                               "CONDITIONAL");
            flows.emplace_back(FXOptionsAdapterDetail::dateText(expiry), a2, ccy.second, "EXERCISE", 1.0, a2, true,
                               "CONDITIONAL");
        }
    }
    outer.push_back(std::move(flows));
    return outer;
}

// ---- valuation ---------------------------------------------------------------------------------

std::vector<MetricResult> FXOptionsAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    double pv;
    try {
        pv = option_->DiscMarketValue(true);
    } catch (const std::exception&) {
        // An option that cannot be valued gives no valuation records: every figure here reads the value.
        return out;
    }
    // The market value, when the product cannot give it, stands as a placeholder 0 that says why.
    double mv = 0.0;
    std::string mvFailure;
    try {
        mv = option_->MarketValue(true);
    } catch (const std::exception& e) {
        mv = 0.0;
        mvFailure = std::string("market value failed: ") + e.what();
    }
    const auto marketValue = [&]() -> FigureValue {
        if (!mvFailure.empty()) return FigureValue(0.0, MetricProvenance::PLACEHOLDER, mvFailure);
        return mv;
    };
    // Values and prices are in the premium currency (CCY2); the quantity in CCY1 is an amount of CCY1.
    const auto ccy = currencies();
    const BucketSpec total("TOTAL", "", "");
    const auto declared = [&](Metric metric, const char* description, const char* unit, const BucketSpec& bucket,
                              const std::string& leg) {
        MetricResult r = FXOptionsAdapterDetail::valuationRecord(metric, std::numeric_limits<double>::quiet_NaN(),
                                                                 description, unit, bucket, leg);
        r.currency = !leg.empty() && leg == ccy.first ? ccy.first : ccy.second;
        return r;
    };
    const double N = positionNotional();
    const double S = option_->GetSpot();
    const double q1 = (option_->GetBuySell() == -1 ? -1.0 : 1.0) * N;
    Figures figures(out);
    figures.add(declared(Metric::PV, "Present Value (Discounted Market Value) (CCY2)", "currency", total, ""),
                [pv] { return pv; });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value (CCY2)", "currency", total, ""), marketValue);
    figures.add(declared(Metric::MARKET_PRICE, "Option Market Price (CCY2/CCY1, |PV|/Notional)", "rate",
                         BucketSpec("TOTAL", "PRICE_TYPE", "OPTION_PREMIUM"), ""),
                [&]() -> FigureValue {
                    if (!(N > 0.0)) return FigureValue::absent("no notional to price per unit");
                    return std::fabs(pv) / N;
                });
    figures.add(declared(Metric::MARKET_PRICE, "Underlying Spot (FX Rate)", "rate",
                         BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT"), ""),
                [S]() -> FigureValue {
                    if (!(S > 0.0)) return FigureValue::absent("no spot");
                    return S;
                });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)", "currency", total, ""),
                marketValue);
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional CCY1 / 名义本金)", "currency", total, ccy.first),
                [&]() -> FigureValue {
                    if (!(N > 0.0)) return FigureValue::absent("no notional");
                    return q1;
                });
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional CCY2)", "currency", total, ccy.second),
                [&]() -> FigureValue {
                    if (!(N > 0.0) || !(S > 0.0)) return FigureValue::absent("no notional or no spot to convert it at");
                    return -q1 * S;
                });
    figures.add(declared(Metric::TRADE_PRICE, "Trade Price (Option Premium, CCY2/CCY1)", "rate", total, ""),
                [this]() -> FigureValue {
                    if (!(trade_premium_ > 0.0)) return FigureValue::absent("no trade premium");
                    return trade_premium_;
                });
    return out;
}

} // namespace metrics
} // namespace kez
