#include "kez/metrics/options/HeldOptionAdapter.hpp"

#include "kez/core/Currency.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/options/FXOptionBase.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/vol/VolSurface.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace HeldOptionAdapterDetail {

boost::shared_ptr<FXOptionBase> checkedOption(const boost::shared_ptr<FXOptionBase>& option,
                                              const HeldOptionAssetClass& assetClass) {
    if (!option) throw std::invalid_argument(std::string(assetClass.class_name) + ": option parameter is null");
    return copyHeldOption(*option, assetClass.class_name);
}

// A calendar of one currency names the option's currency; a joint calendar of several names none.
std::string calendarCurrency(const FXOptionBase& option) {
    const auto* vanilla = dynamic_cast<const VanillaOption*>(&option);
    return vanilla ? metrics::calendarCurrency(vanilla->GetCalendar()) : std::string();
}

boost::shared_ptr<FXOptionBase> checkedVanilla(const boost::shared_ptr<VanillaOption>& option,
                                               const HeldOptionAssetClass& assetClass) {
    if (!option) throw std::invalid_argument(std::string(assetClass.class_name) + ": option parameter is null");
    return boost::shared_ptr<FXOptionBase>(new VanillaOption(*option));
}

} // namespace HeldOptionAdapterDetail
} // namespace

HeldOptionAdapter::HeldOptionAdapter(const HeldOptionAssetClass& assetClass,
                                     const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                                     const std::string& instrumentId, const std::string& tradeId,
                                     const std::string& portfolioKey)
    : HeldOptionAdapter(assetClass, underlyingId, instrumentId, tradeId, portfolioKey,
                        HeldOptionAdapterDetail::checkedOption(option, assetClass)) {}

HeldOptionAdapter::HeldOptionAdapter(const HeldOptionAssetClass& assetClass,
                                     const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                                     const std::string& instrumentId, const std::string& tradeId,
                                     const std::string& portfolioKey)
    : HeldOptionAdapter(assetClass, underlyingId, instrumentId, tradeId, portfolioKey,
                        HeldOptionAdapterDetail::checkedVanilla(option, assetClass)) {}

HeldOptionAdapter::HeldOptionAdapter(const HeldOptionAssetClass& assetClass, const std::string& underlyingId,
                                     const std::string& instrumentId, const std::string& tradeId,
                                     const std::string& portfolioKey, const boost::shared_ptr<FXOptionBase>& copy)
    : Repriceable(assetClass.netting, instrumentId, tradeId, portfolioKey), asset_class_(assetClass),
      record_spec_(MetricRecordSpec()
                       .currency(kDefaultCurrency)
                       .measureCurrency(kDefaultCurrency)
                       .riskClass(assetClass.asset_class)),
      option_(copy), underlying_id_(underlyingId) {
    const std::string currency = HeldOptionAdapterDetail::calendarCurrency(*option_);
    if (!currency.empty()) record_spec_.currency(currency).measureCurrency(currency);
    spot_price_ = option_->GetSpot();
    dates_.reference = option_->GetReferenceDate();
    dates_.expiry = option_->GetExpiryDate();
    dates_.delivery = option_->GetDeliveryDate();
    dates_.premium = option_->GetPremiumDate();
}

HeldOptionAdapter::~HeldOptionAdapter() = default;

// ---- settings ----------------------------------------------------------------------------------

void HeldOptionAdapter::setDiscountCurve(const YieldCurve* curve) {
    discount_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void HeldOptionAdapter::setUnderlyingYieldCurve(const YieldCurve* curve) {
    if (!curve) {
        underlying_yield_curve_.reset();
        return;
    }
    underlying_yield_curve_ = curve->Clone();
    rebuildOption();
}

void HeldOptionAdapter::setVolSurface(const VolSurface* surface) {
    if (!surface) {
        vol_surface_.reset();
        return;
    }
    vol_surface_ = surface->Clone();
    spot_price_ = vol_surface_->GetSpot();
    rebuildOption();
}

void HeldOptionAdapter::setSpotPrice(double price) {
    if (!std::isfinite(price) || price < 0.0)
        throw std::invalid_argument(std::string(asset_class_.class_name) +
                                    ".setSpotPrice: price must be a non-negative finite number "
                                    "(0 reverts to the option's own spot), got " +
                                    std::to_string(price));
    spot_price_ = price;
}

void HeldOptionAdapter::setReportedContractQuantity(double quantity) {
    if (!std::isfinite(quantity))
        throw std::invalid_argument(std::string(asset_class_.class_name) +
                                    ".setReportedContractQuantity: quantity must be a finite number "
                                    "(not above 0 reverts to the option's notional), got " +
                                    std::to_string(quantity));
    reported_contract_quantity_ = quantity;
}

void HeldOptionAdapter::setCurrency(const std::string& currency) {
    const IsoCurrency* iso = currency.size() == 3 ? findIsoCurrency(currency) : nullptr;
    if (!iso)
        throw std::invalid_argument(std::string(asset_class_.class_name) +
                                    ".setCurrency: currency must be a three-letter ISO currency code, got '" +
                                    currency + "'");
    record_spec_.currency(iso->code).measureCurrency(iso->code);
}

// ---- simple answers ----------------------------------------------------------------------------

double HeldOptionAdapter::getStrike() const { return option_ ? option_->GetStrike() : 0.0; }

std::string HeldOptionAdapter::getExpiryDate() const { return option_ ? optionDateText(dates_.expiry) : std::string(); }

double HeldOptionAdapter::getUnderlyingPrice() const {
    if (spot_price_ > 0.0) return spot_price_;
    return option_ ? option_->GetSpot() : 0.0;
}

OptionGreeks HeldOptionAdapter::getCurrentGreeks() const {
    if (!option_) return OptionGreeks();
    return perUnitOptionGreeks(*option_, asset_class_.class_name);
}

double HeldOptionAdapter::getTimeDelta() const {
    if (!previous_state_.initialized) return 0.0;
    return yearsSinceOptionSnapshot(previous_state_.snapshot_date, dates_.reference, asset_class_.class_name);
}

double HeldOptionAdapter::deliveryTimeDelta(const OptionPreviousState& previous, double timeDelta) const {
    const auto* vanilla = dynamic_cast<const VanillaOption*>(option_.get());
    if (!vanilla || vanilla->GetReferenceDate().IsNull() || previous.snapshot_date.empty() || !(timeDelta > 0.0))
        return timeDelta;
    const Date snapshot = optionSnapshotDate(previous.snapshot_date, asset_class_.class_name);
    const Date& reference = vanilla->GetReferenceDate();
    if (!(snapshot < reference)) return timeDelta;
    // An option rebuilt every day with its premium date on its reference date had it on the earlier
    // date then; any other premium date is the trade's own and held on the earlier date as well.
    const Date premium = vanilla->GetPremiumDate() == reference ? snapshot : vanilla->GetPremiumDate();
    return vanilla->TimeToDeliveryOn(snapshot, premium) - vanilla->GetTimeToDelivery();
}

double HeldOptionAdapter::thetaPnl(const OptionPreviousState& previous, double timeDelta) const {
    const OptionGreeks& g = previous.greeks;
    const double onExpiry = timeDelta * g.theta;
    if (std::isnan(g.theta_delivery)) return onExpiry;
    const double delivery = deliveryTimeDelta(previous, timeDelta);
    if (delivery == timeDelta) return onExpiry;
    return onExpiry + (delivery - timeDelta) * g.theta_delivery;
}

// Without a surface or a curve the option prices on its own volatility and rate: the explain's
// moves are measured on those, never against 0.
double HeldOptionAdapter::getCurrentVolatility() const {
    if (!option_) return 0.0;
    if (!vol_surface_) return heldOptionPoint(*option_).volatility;
    return vol_surface_->GetVolatility(option_->GetStrike(), dates_.expiry, 0.0);
}

double HeldOptionAdapter::getCurrentRate() const {
    if (!option_) return 0.0;
    if (!discount_curve_) return heldOptionPoint(*option_).rate;
    return continuousZeroRate(*discount_curve_, dates_.expiry);
}

double HeldOptionAdapter::positionQuantity() const {
    if (reported_contract_quantity_ > 0.0) return reported_contract_quantity_;
    return option_ ? heldOptionNotional(*option_) : 0.0;
}

MetricResult HeldOptionAdapter::makeOptionMetric(Metric metric, double value, const std::string& description,
                                                 const std::string& unit, const std::string& bucketLabel) const {
    MetricRecordSpec spec = record_spec_;
    spec.bucket("TOTAL", bucketLabel);
    if (!isValueMetric(metric)) spec.riskFactor(asset_class_.spot_key_prefix + underlying_id_);
    return metrics::makeMetricResult(metric, value, description, unit, spec);
}

// ---- attribution and carry ---------------------------------------------------------------------

std::vector<MetricResult> HeldOptionAdapter::calculateAttributionMetrics() const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MetricResult> out = OptionInstrument::calculateAttributionMetrics();
    bool hasRpnl = false;
    for (const MetricResult& r : out)
        if (r.metric_ == Metric::RPNL) hasRpnl = true;
    const double realized = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    Figures figures(out);
    if (!hasRpnl)
        figures.add(makeOptionMetric(Metric::RPNL, nan, "Realized PnL", "currency", ""),
                    [realized] { return realized; });
    // The total is the realized P&L and the valuation's mark-to-market P&L since the trade; where the
    // valuation computes none (no premium, or an adapter that keeps no trade price), neither is it.
    figures.add(
        makeOptionMetric(Metric::TOTAL_PNL, nan, "Total P&L (MTM + RPNL)", "currency", ""), [&]() -> FigureValue {
            for (const MetricResult& r : calculateValuationMetrics()) {
                if (r.metric_ != Metric::MTM_PNL) continue;
                const double total = realized + r.value;
                if (r.provenance == MetricProvenance::NORMAL && std::isfinite(total)) return total;
                return FigureValue(
                    total, r.provenance == MetricProvenance::NORMAL ? MetricProvenance::ERROR_FALLBACK : r.provenance,
                    "its MTM PnL: " + r.provenance_detail);
            }
            return FigureValue(nan, MetricProvenance::PLACEHOLDER, "the valuation gives no MTM PnL");
        });
    return out;
}

std::vector<MetricResult> HeldOptionAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    Figures figures(out);
    if (!option_) {
        figures.add(
            makeOptionMetric(Metric::THEORETICAL_CARRY, std::numeric_limits<double>::quiet_NaN(), "Theoretical Carry",
                             "currency", ""),
            [] { return FigureValue(0.1, MetricProvenance::PLACEHOLDER, "no option: a fixed stand-in value"); });
        return out;
    }
    // Theta is already one calendar day's value change: the carry of a day.
    figures.add(makeOptionMetric(Metric::THEORETICAL_CARRY, std::numeric_limits<double>::quiet_NaN(),
                                 "Theoretical Carry", "currency", ""),
                [&]() -> FigureValue {
                    double c = 0.0;
                    std::string failure;
                    try {
                        c = option_->Theta(true, true);
                    } catch (const std::exception& e) {
                        // The price stand-in below takes over and names the failure.
                        failure = e.what();
                    }
                    if (failure.empty() && c != 0.0) return finiteOptionFigure(c, "the carry");
                    const double standIn = option_->Price(true) * 1e-5;
                    if (!std::isfinite(standIn)) return FigureValue::failed("the carry is not a finite number");
                    return FigureValue(standIn, MetricProvenance::PLACEHOLDER,
                                       failure.empty() ? "theta is 0: price x 1e-5 stands in"
                                                       : "theta failed (" + failure + "): price x 1e-5 stands in");
                });
    return out;
}

} // namespace metrics
} // namespace kez
