/*
 * Condenses an adapter's attribution records into a short P&L explain (price, volatility,
 * time/carry, transaction cost, residual) and supplies the neutral defaults that adapters build
 * on. The explain first collects the adapter's records, then settles currency, risk class and
 * price part, with holding-period records taking precedence, and last writes the figures. A part
 * that is not finite, or whose daily P&L could not be computed, goes out as a flagged failure
 * instead of a number. The rest stores trade state and configuration and gives rate instruments
 * their fallback curves, tenors and record builder.
 */
#include "kez/metrics/framework/Instrument.hpp"

#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"

#include <cmath>
#include <limits>

namespace kez {
namespace metrics {

namespace {

// Clears the re-entrancy guard on every exit, exceptions included.
class InstrumentGuardRelease {
public:
    // Sets the flag itself, so the caller must test the flag before building the guard; the flag
    // must outlive it.
    explicit InstrumentGuardRelease(bool& flag) : m_flag(flag) { m_flag = true; }
    ~InstrumentGuardRelease() { m_flag = false; }
    InstrumentGuardRelease(const InstrumentGuardRelease&) = delete;
    InstrumentGuardRelease& operator=(const InstrumentGuardRelease&) = delete;

private:
    bool& m_flag;
};

// The description text is the only mark of a holding-period record, so an adapter that rewords it
// takes its records off the holding route.
bool instrumentHoldingPeriodEntry(const MetricResult& r) {
    return r.bucket_spec.isTotal() && r.description.find("HOLDING_PERIOD") != std::string::npos;
}

MetricResult instrumentUnifiedRecord(Metric metric, double value, const std::string& description,
                                     const std::string& currency, const std::string& riskClass) {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.description = description;
    r.unit_raw = "currency";
    r.currency = currency;
    r.risk_class = riskClass;
    return r;
}

} // namespace

// Called from within a running unified attribution of the same object, this returns an empty list,
// because the guard below stops the nested pass.
std::vector<MetricResult> Instrument::calculateUnifiedAttributionMetrics() const {
    std::vector<MetricResult> out;
    Figures figures(out);
    addUnifiedAttribution(figures);
    return out;
}

void Instrument::addUnifiedAttribution(Figures& figures) const {
    // An adapter's calculateAttributionMetrics may ask for the unified figures again; the nested
    // call adds nothing, which ends the recursion.
    if (in_unified_attribution_) return;
    std::vector<MetricResult> attribution;
    {
        // The scope clears the flag as soon as the records are in. An exception from the adapter
        // passes through to the caller, since no figure has been declared yet that could stand in
        // for it.
        InstrumentGuardRelease guard(in_unified_attribution_);
        attribution = calculateAttributionMetrics();
    }

    bool holding = false;
    double holdingValue = 0.0;
    std::string holdingCurrency, holdingRiskClass;
    bool holdingCurrencySet = false, holdingRiskClassSet = false;
    // The price change supplies the holding value and always sets currency and risk class; a
    // horizon P&L only fills them while they are unset. With a horizon record in EUR and a price
    // change in USD the result is USD in either order.
    for (const MetricResult& r : attribution) {
        if (!instrumentHoldingPeriodEntry(r)) continue;
        if (r.metric_ == Metric::PRICE_CHANGE_PNL) {
            holding = true;
            holdingValue = r.value;
            holdingCurrency = r.currency.empty() ? std::string(kDefaultCurrency) : r.currency;
            holdingRiskClass = r.risk_class;
            holdingCurrencySet = holdingRiskClassSet = true;
        } else if (r.metric_ == Metric::HORIZON_PNL) {
            if (!holdingCurrencySet) holdingCurrency = r.currency.empty() ? std::string(kDefaultCurrency) : r.currency;
            if (!holdingRiskClassSet) holdingRiskClass = r.risk_class;
            holdingCurrencySet = holdingRiskClassSet = true;
        }
    }

    // Untagged price, volatility, carry and cost records are kept out of the summary, so those
    // four parts enter it only as holding-period entries; records of every other metric pass. The
    // untagged price change is looked up separately further down.
    std::vector<MetricResult> summary;
    for (const MetricResult& r : attribution) {
        if (instrumentHoldingPeriodEntry(r)) summary.push_back(r);
        else if (r.metric_ != Metric::PRICE_CHANGE_PNL && r.metric_ != Metric::VOLATILITY_CHANGE_PNL &&
                 r.metric_ != Metric::TIME_CARRY_PNL && r.metric_ != Metric::TRANSACTION_COST_PNL)
            summary.push_back(r);
    }

    const ProductType type = getProductType();
    const std::string instrumentId = getInstrumentId();

    // Later lines override earlier ones: the default, then the first summary record's currency,
    // then the holding currency.
    std::string currency = kDefaultCurrency;
    if (!summary.empty() && !summary.front().currency.empty()) currency = summary.front().currency;
    if (holdingCurrencySet) currency = holdingCurrency;
    std::string riskClass;
    for (const MetricResult& r : summary)
        if (!r.risk_class.empty()) {
            riskClass = r.risk_class;
            break;
        }
    // The holding risk class wins even when it is empty, unlike the holding currency, which was
    // given a default when it was read.
    if (holdingRiskClassSet) riskClass = holdingRiskClass;

    SimplifiedAttributionResult row;
    if (!summary.empty()) row = UnifiedAttributionCalculator::summarizeToSimpleFramework(summary, type, instrumentId);
    else row.price_change_pnl = row.volatility_change_pnl = row.time_carry_pnl = row.transaction_cost_pnl =
        row.residual_pnl = 0.0;

    // The price part starts from the summary and is replaced by the holding value when there is
    // one, even if that value is NaN; it then fails as a figure below.
    double priceChange = row.price_change_pnl;
    std::string priceRiskFactor;
    if (holding) {
        priceChange = holdingValue;
    } else if (type == ProductType::EQUITY_SPOT || type == ProductType::EQUITY_FUTURES || type == ProductType::FUND) {
        // Searches the full list, because the summary has dropped this record. The description
        // must match exactly, and the first match gives both the value and the risk factor.
        for (const MetricResult& r : attribution)
            if (r.metric_ == Metric::PRICE_CHANGE_PNL && r.bucket_spec.isTotal() && r.description == "Price Change PnL") {
                priceChange = r.value;
                priceRiskFactor = r.risk_factor_id;
                break;
            }
    }

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    auto declared = [&](Metric metric, const char* description) {
        return instrumentUnifiedRecord(metric, kNaN, description, currency, riskClass);
    };
    // The parts explain the day's P&L: where the adapter could not compute DAILY_PNL itself (a
    // flagged record, whatever number it lays out) and no other P&L of the day (a model P&L, a
    // curve or basis P&L) was computed to be explained instead, the parts are not known either.
    std::string dailyMissing;
    bool otherDayPnl = false;
    // Neither bucket nor leg is tested here, so a single computed bucket of, say, DELTA_PNL is
    // enough to keep the parts.
    for (const MetricResult& r : attribution)
        if ((r.metric_ == Metric::DAILY_PNL_MODEL || r.metric_ == Metric::CURVE_PNL || r.metric_ == Metric::BASIS_PNL ||
             r.metric_ == Metric::SPREAD_PNL || r.metric_ == Metric::DELTA_PNL || r.metric_ == Metric::GAMMA_PNL ||
             r.metric_ == Metric::VEGA_PNL || r.metric_ == Metric::THETA_PNL) &&
            r.provenance == MetricProvenance::NORMAL && std::isfinite(r.value))
            otherDayPnl = true;
    // Only the position's own total counts: a flagged DAILY_PNL of one leg or one bucket does not
    // blank the parts.
    if (!holding && !otherDayPnl)
        for (const MetricResult& r : attribution)
            if (r.metric_ == Metric::DAILY_PNL && r.bucket_spec.isTotal() && r.leg.empty() &&
                r.provenance != MetricProvenance::NORMAL) {
                dailyMissing = "DAILY_PNL was not computed, so neither are its parts" +
                               (r.provenance_detail.empty() ? std::string() : ": " + r.provenance_detail);
                break;
            }
    // A sum over a P&L figure that was never computed is no figure either: NaN, and it says so.
    auto sum = [&dailyMissing](double value) -> FigureValue {
        // This test comes first so that a part that is itself not finite reports its own reason,
        // even when the daily P&L is missing too.
        if (!std::isfinite(value)) return FigureValue::failed("an attribution figure it is made of was not computed");
        if (!dailyMissing.empty()) return FigureValue::failed(dailyMissing);
        return value;
    };
    // The residual closes the other parts to the total: beside a part not computed it is unknown.
    const bool partMissing =
        !std::isfinite(priceChange) || !std::isfinite(row.volatility_change_pnl) || !std::isfinite(row.time_carry_pnl);
    MetricResult price = declared(Metric::PRICE_CHANGE_PNL, holding ? "Price Change PnL (HOLDING_PERIOD)"
                                                                    : "Price Change PnL (Unified Attribution)");
    price.risk_factor_id = priceRiskFactor;
    // The list runs the body inside add, so capturing these locals by reference is sound.
    figures.add(std::move(price), [&] { return sum(priceChange); });
    // Only these option and structured types get a volatility record. For the others a volatility
    // part that is not finite still shows, through partMissing, in the residual.
    switch (type) {
    case ProductType::RATES_OPTIONS: case ProductType::FX_OPTIONS: case ProductType::COMMODITIES_OPTIONS:
    case ProductType::COMMODITY_OPTIONS: case ProductType::EQUITY_OPTIONS: case ProductType::EQUITY_STRUCTURED:
        figures.add(declared(Metric::VOLATILITY_CHANGE_PNL, "Volatility Change PnL (Unified Attribution)"),
                    [&] { return sum(row.volatility_change_pnl); });
        break;
    default: break;
    }
    figures.add(declared(Metric::TIME_CARRY_PNL, "Time/Carry PnL (Unified Attribution)"),
                [&] { return sum(row.time_carry_pnl); });
    figures.add(declared(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL (Unified Attribution)"),
                [&] { return sum(row.transaction_cost_pnl); });
    figures.add(declared(Metric::RESIDUAL_PNL, "Residual PnL (Unified Attribution)"), [&]() -> FigureValue {
        // Covers a residual that looks usable beside an unknown part: with carry NaN and residual
        // 2, the record fails instead of showing 2. In the other cases sum picks the reason.
        if (partMissing && dailyMissing.empty() && std::isfinite(row.residual_pnl))
            return FigureValue::failed(
                "a part of the explain was not computed, so the residual that closes them is not");
        return sum(row.residual_pnl);
    });
}

// An empty list is the base answer here and in the three defaults below, so a caller can loop over
// the result without asking whether the adapter supports it.
std::vector<MetricResult> Instrument::calculateHoldingPeriodAttribution(const std::string&, const std::string&) const {
    return {};
}
std::vector<MetricResult> Instrument::calculateAccountingMetrics() const { return {}; }
std::vector<CdsScheduleRow> Instrument::calculateCdsSchedule() const { return {}; }
std::vector<CashflowScheduleRow> Instrument::calculateCashflowSchedule(bool) const { return {}; }

// Replaces the whole state, realized P&L included: amounts accumulated earlier are lost unless the
// new state carries them.
void Instrument::setTradeState(const TradeState& state) {
    trade_state_ = state;
    trade_state_.initialized = true;
}

// Adds to the running totals and leaves the initialized flag alone. A NaN passed once stays in its
// total until the state is replaced.
void Instrument::accumulateRealizedPnL(double pnl, double pnlDiscounted) {
    trade_state_.realized_pnl += pnl;
    trade_state_.realized_pnl_discounted += pnlDiscounted;
}

void Instrument::setTradeVaRConfig(const TradeVaRConfig& config) {
    trade_var_config_ = config;
    // Set after the copy, which brings the caller's own flag with it.
    trade_var_config_.initialized = true;
}

MetricResult Instrument::makeMetricResult(Metric metric, double value, const std::string& description,
                                          const std::string& unit, const std::string& currency,
                                          const std::string& bucketSchema, const std::string& bucketLabel,
                                          const std::string& riskClass, const std::string& riskFactorId,
                                          const std::string& leg, const std::string& bumpTarget, double bumpSize,
                                          const std::string& measureCurrency, double valueMeasureCcy,
                                          MetricProvenance provenance, const std::string& provenanceDetail) const {
    // The qualifier is needed: the bare name would find this member first and call it without end.
    return metrics::makeMetricResult(metric, value, description, unit, currency, bucketSchema, bucketLabel, riskClass,
                                     riskFactorId, leg, bumpTarget, bumpSize, measureCurrency, valueMeasureCcy,
                                     provenance, provenanceDetail);
}

// The base has no curve and returns null; the two getters below pass on whatever this one gives,
// so their callers must expect null as well.
boost::shared_ptr<YieldCurve> RateInstrument::getValuationCurve() const { return {}; }
boost::shared_ptr<YieldCurve> RateInstrument::getCurveForKeyRateRisk() const { return getValuationCurve(); }
boost::shared_ptr<YieldCurve> RateInstrument::getCurveForRateScenarios() const { return getValuationCurve(); }
// NaN instead of 0, so that a price nobody computed cannot be taken for a worthless position.
double RateInstrument::calculatePriceWithCurve(YieldCurve*) const { return std::numeric_limits<double>::quiet_NaN(); }

// False tells the caller that no flows were produced; the output argument is left untouched.
bool RateInstrument::discountedFlowsOnCurve(const Date&, DiscountedFlows&) const { return false; }
std::vector<std::string> RateInstrument::getDefaultKrdTenors() const { return {}; }
std::vector<MetricResult> RateInstrument::calculateKRDMetrics() const { return {}; }

// An empty list counts as not set, so it selects the defaults and cannot be used to ask for no
// tenors.
std::vector<std::string> RateInstrument::getKrdTenors() const {
    return krd_tenors_.empty() ? getDefaultKrdTenors() : krd_tenors_;
}

MetricResult RateInstrument::makeRateMetricResult(Metric metric, double value, const std::string& description,
                                                  const std::string& unit, MetricProvenance provenance,
                                                  const std::string& provenanceDetail) const {
    // Read once and used as both record and measure currency, so the two agree.
    const std::string currency = getCurrency();
    MetricResult record =
        metrics::makeMetricResult(metric, value, description, unit,
                                  MetricRecordSpec().currency(currency).riskClass("RATES").measureCurrency(currency));
    // Assigned directly, without setProvenance, so the value passed in stays beside a flag that is
    // not NORMAL.
    record.provenance = provenance;
    record.provenance_detail = provenanceDetail;
    return record;
}

} // namespace metrics
} // namespace kez
