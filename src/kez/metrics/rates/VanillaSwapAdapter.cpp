// The vanilla swap adapter's state, its pricing on given curves and scenario repricing, and its
// valuation records.
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Currency.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"
#include "kez/metrics/rates/VanillaSwapAdapterDetail.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapScenarioValuer.hpp"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace kez {
namespace metrics {

// One switch shared by all adapters, off until something sets it.
bool VanillaSwapAdapter::krd_calculation_enabled_ = false;

using vanilla_swap_adapter_detail::kSwapCcy;
using vanilla_swap_adapter_detail::kSwapPercent;
using vanilla_swap_adapter_detail::vanillaSwapAdapterCopy;
using vanilla_swap_adapter_detail::VanillaSwapAdapterCurve;
using vanilla_swap_adapter_detail::VanillaSwapAdapterCurves;
using vanilla_swap_adapter_detail::vanillaSwapAdapterPrice;
using vanilla_swap_adapter_detail::VanillaSwapRecord;

namespace {

// A non-owning pointer for the length of one call.
VanillaSwapAdapterCurve vanillaSwapAdapterBorrow(YieldCurve* curve) {
    // The empty deleter leaves ownership with the caller, so a pointer kept beyond the call would
    // dangle once the caller frees the curve.
    return VanillaSwapAdapterCurve(curve, [](YieldCurve*) {});
}

// The one ISO currency among a calendar's centre codes; empty when it names none or several.
std::string vanillaSwapAdapterCalendarCurrency(const Calendar& calendar) {
    std::string found;
    for (const std::string& code : calendar.CentreCodes()) {
        if (code.size() != 3 || findIsoCurrency(code) == nullptr) continue;
        // Repeats of one currency are fine, but a second, different one makes the calendar
        // ambiguous: CNY and CNY give CNY, CNY and USD give nothing.
        if (!found.empty() && found != code) return std::string();
        found = code;
    }
    return found;
}

// The swap's own currency: its "currency" attribute, else the one its calendars name (the
// convention forms take the calendar that goes with the index); CNY where nothing says otherwise.
std::string vanillaSwapAdapterProductCurrency(const VanillaSwap& swap) {
    const std::string attribute = swap.GetAttribute("currency");
    // An attribute that is no known ISO code is passed over, not reported, and the calendars
    // decide.
    if (attribute.size() == 3 && findIsoCurrency(attribute) != nullptr) return attribute;
    const Calendar* const calendars[] = {swap.m_paymentCalendar.get(), &swap.m_calendar,
                                         swap.m_floatingCalendar.get(), &swap.m_fixingCalendarCopy};
    // The order is the priority: the first calendar that names exactly one currency wins, and an
    // ambiguous one is skipped just like one that names none.
    for (const Calendar* c : calendars) {
        if (c == nullptr) continue;
        const std::string ccy = vanillaSwapAdapterCalendarCurrency(*c);
        if (!ccy.empty()) return ccy;
    }
    return kDefaultCurrency;
}

} // namespace

// swap_ first shares the caller's swap, long enough to check it, and then switches to a clone, so
// that pricing through the adapter does not write into the caller's object. The type check stands
// before the try block so that its TypeMismatchException keeps its type; failures inside the block
// come out as std::runtime_error.
VanillaSwapAdapter::VanillaSwapAdapter(const boost::shared_ptr<VanillaSwap>& swap, const std::string& instrumentId,
                                       const std::string& tradeId, const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), swap_(swap),
      repricing_copy_(std::make_unique<RepricingCopy>()) {
    if (!swap_) throw std::invalid_argument("VanillaSwapAdapter: swap parameter is null");
    // The copy below is a VanillaSwap: a class derived from it would lose its own part.
    const std::type_info& actual = typeid(*swap_);
    if (actual != typeid(VanillaSwap)) {
        int status = 0;
        char* name = abi::__cxa_demangle(actual.name(), nullptr, nullptr, &status);
        const std::string text = std::string("class ") + (status == 0 && name ? name : actual.name());
        // __cxa_demangle returns a malloc buffer that the caller must free, and only after the
        // text has been copied from it. On failure the pointer is null, the raw type name is used
        // and the free does nothing.
        std::free(name);
        throw TypeMismatchException("VanillaSwap", text, "VanillaSwapAdapter constructor");
    }
    try {
        VanillaSwap* copy = swap_->Clone();
        if (!copy) throw std::runtime_error("VanillaSwapAdapter: VanillaSwap::clone() returned null pointer");
        // The raw pointer from Clone passes into swap_ here, which also drops the adapter's share
        // in the caller's swap. The currency is then read once from the clone and kept.
        swap_.reset(copy);
        product_currency_ = vanillaSwapAdapterProductCurrency(*swap_);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("VanillaSwapAdapter constructor validation failed: ") + e.what());
    }
}

// Releases both kept curves ahead of the remaining members, whatever order those are declared in.
VanillaSwapAdapter::~VanillaSwapAdapter() {
    previous_curve_.reset();
    credit_curve_.reset();
}

// ------------------------------------------------------------------------------------------------
// State

double VanillaSwapAdapter::getNotional() const { return swap_ ? swap_->m_notional : 0.0; }

// A currency set on the trade overrides the one found on the swap. It labels the records and also
// selects the scenario curve in reprice.
std::string VanillaSwapAdapter::getCurrency() const {
    return trade_currency_.empty() ? product_currency_ : trade_currency_;
}

void VanillaSwapAdapter::SetRecoveryRate(double rate) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(rate >= 0.0 && rate <= 1.0))
        throw std::invalid_argument("VanillaSwapAdapter::SetRecoveryRate: recovery rate must lie in [0, 1], got " +
                                    std::to_string(rate));
    recovery_rate_ = rate;
}

std::string VanillaSwapAdapter::getMaturityDate() const {
    return swap_ ? swap_->EndDate().ToString("-") : std::string();
}

// The floating estimation curve counts as the valuation curve. The swap's own pointer is returned,
// not a clone.
VanillaSwapAdapter::CurvePtr VanillaSwapAdapter::getValuationCurve() const {
    return swap_ ? swap_->m_floatingEstimationCurve : CurvePtr();
}

std::vector<std::string> VanillaSwapAdapter::getDefaultKrdTenors() const {
    return {"3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"};
}

// Keeps a clone, so the caller remains owner of the curve passed in; null clears the previous
// curve, and pvWithSnapshot then loses that fallback.
void VanillaSwapAdapter::SetPreviousCurve(YieldCurve* curve) {
    previous_curve_ = curve ? curve->Clone() : CurvePtr();
}

void VanillaSwapAdapter::SetCreditCurve(CreditCurve* curve) {
    credit_curve_ = curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}

void VanillaSwapAdapter::setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                                const std::string& valuationCurveKey) {
    // Both values are needed: with a null converter or an empty key, snapshotCurve reports no
    // curve.
    market_data_converter_ = converter;
    valuation_curve_key_ = valuationCurveKey;
}

// Only the labels are kept; the map is ignored. The flag is raised even for an empty list, which
// tells a list set to empty from one never set.
void VanillaSwapAdapter::setAttributionHorizons(const std::vector<std::string>& labels,
                                                const std::map<std::string, std::string>&) {
    attribution_horizons_ = labels;
    attribution_horizons_set_ = true;
}

// The valuation curve's reference date comes first, then the swap's reference date, and the
// settlement date only when that one is null.
Date VanillaSwapAdapter::exposureDate() const {
    const CurvePtr c = getValuationCurve();
    if (c) return c->m_referenceDate;
    return swap_->m_referenceDate.IsNull() ? swap_->m_SettlementDate : swap_->m_referenceDate;
}

MetricResult VanillaSwapAdapter::record(Metric metric, double value, const std::string& description,
                                        const std::string& unit, const std::string& bucketSchema,
                                        const std::string& bucketLabel, const std::string& riskFactor,
                                        const std::string& leg) const {
    const std::string ccy = getCurrency();
    MetricResult r = metrics::makeMetricResult(
        metric, value, description, unit,
        MetricRecordSpec().currency(ccy).riskClass("RATES").riskFactor(riskFactor).leg(leg).measureCurrency(ccy));
    // A record with schema TOTAL and no label keeps the bucket the builder gave it. Otherwise the
    // type follows the schema: BY_TENOR with label 5Y gets type TENOR, and a schema other than the
    // two named here gets an empty type.
    if (bucketSchema != "TOTAL" || !bucketLabel.empty()) {
        std::string type = bucketSchema == "BY_HORIZON" ? "HORIZON" : bucketSchema == "BY_TENOR" ? "TENOR" : "";
        r.bucket_spec = BucketSpec(bucketSchema, type, bucketLabel);
    }
    return r;
}

// ------------------------------------------------------------------------------------------------
// Pricing on given curves

double VanillaSwapAdapter::ownNpvOnCopy() const {
    RepricingCopy& kept = *repricing_copy_;
    // Valued once per kept RepricingCopy, with concurrent callers waiting for the first. If the
    // valuation throws, call_once does not count it as done, so the next caller tries again.
    std::call_once(kept.valued, [&] { kept.ownNpv = vanillaSwapAdapterCopy(*swap_)->NPV(); });
    return kept.ownNpv;
}

// Moves only the estimation curve and discounts each leg on the swap's own curve. It reuses the
// kept copy instead of cloning the swap for each scenario; reprice takes this path only when both
// discount curves exist.
double VanillaSwapAdapter::priceOnOwnDiscountCurves(const CurvePtr& estimation) const {
    // A copy whose warming fails is not kept: the next call tries again.
    return repricing_copy_->warm(*swap_, estimation)
        .Value(swap_->m_fixedDiscountCurve, estimation, swap_->m_floatingDiscountCurve);
}

// The curves are, in order, fixed discount, floating estimation and floating discount. A missing
// one gives 0 rather than an error, so callers that must tell this from a swap worth 0 check
// first. Each call prices a fresh copy, which leaves swap_ unchanged but costs a clone.
double VanillaSwapAdapter::calculatePriceWithCurves(const CurvePtr& a, const CurvePtr& b, const CurvePtr& c) const {
    if (!swap_ || !a || !b || !c) return 0.0;
    const auto copy = vanillaSwapAdapterCopy(*swap_);
    return vanillaSwapAdapterPrice(*copy, a, b, c);
}

double VanillaSwapAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    // A scenario loop that lost its curve would read a swap worth 0.
    if (!curve) throw std::invalid_argument("VanillaSwapAdapter::calculatePriceWithCurve: curve is null");
    if (!swap_) return 0.0;
    // Only the estimation role takes the given curve. If the swap lacks either discount curve, the
    // result is 0.
    return calculatePriceWithCurves(swap_->m_fixedDiscountCurve, vanillaSwapAdapterBorrow(curve),
                                    swap_->m_floatingDiscountCurve);
}

// The swap is copied once here and the returned function prices that copy on every call, with the
// given curve in all three roles. Pricing writes the copy's cached leg values, and copies of the
// function share the one swap, so each thread needs a pricer from its own call.
std::function<double(const VanillaSwapAdapter::CurvePtr&)> VanillaSwapAdapter::scenarioPricer() const {
    if (!swap_) throw std::runtime_error("VanillaSwapAdapter: swap is null");
    const auto copy = vanillaSwapAdapterCopy(*swap_);
    return [copy](const CurvePtr& c) { return vanillaSwapAdapterPrice(*copy, c, c, c); };
}

std::unique_ptr<VanillaSwapScenarioValuer> VanillaSwapAdapter::scenarioValuer(const CurvePtr& base,
                                                                              const std::vector<double>& knots) const {
    if (!swap_) throw std::runtime_error("VanillaSwapAdapter: swap is null");
    return VanillaSwapScenarioValuer::make(*swap_, base, knots);
}

// Gives null in three cases: no converter or key set, key not in the snapshot, or curve not
// readable. Only the last writes to unreadable, so a caller can tell a curve that is absent from
// one that is broken.
VanillaSwapAdapter::CurvePtr VanillaSwapAdapter::snapshotCurve(const valuation::MarketDataSnapshot& snapshot,
                                                               std::string* unreadable) const {
    if (!market_data_converter_ || valuation_curve_key_.empty()) return CurvePtr();
    try {
        const auto it = snapshot.yield_curves_.find(valuation_curve_key_);
        if (it == snapshot.yield_curves_.end()) return CurvePtr();
        // Read into a new curve, so that a failure halfway discards the partly filled object.
        auto curve = boost::make_shared<YieldCurve>();
        from_json(it->second, *curve);
        return curve;
    } catch (...) {
        // An unreadable snapshot curve is no curve: the previous curve stands in, and the caller
        // that keeps records flags the ones it prices that way.
        if (unreadable)
            *unreadable = "the snapshot curve \"" + valuation_curve_key_ +
                          "\" could not be read, another curve stood in: " + currentExceptionText();
        return CurvePtr();
    }
}

// Passing no text pointer means that an unreadable snapshot curve falls back silently here.
double VanillaSwapAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    return pvWithSnapshot(snapshot, nullptr);
}

// Tries the snapshot curve, then the previous curve, then the swap's own NPV. The result alone
// does not show which was used; unreadable tells only of a curve that failed to parse.
double VanillaSwapAdapter::pvWithSnapshot(const valuation::MarketDataSnapshot& snapshot,
                                          std::string* unreadable) const {
    if (!swap_) return 0.0;
    const CurvePtr c1 = swap_->m_fixedDiscountCurve, c3 = swap_->m_floatingDiscountCurve;
    // Without both discount curves the snapshot is not looked at, and the swap is valued as it
    // stands.
    if (!c1 || !c3) return swap_->NPV();
    // The snapshot's curve, like the previous curve standing in for it, is the market of that
    // date in every role.
    const CurvePtr s = snapshotCurve(snapshot, unreadable);
    if (s) return calculatePriceWithCurves(s, s, s);
    if (previous_curve_) return calculatePriceWithCurves(previous_curve_, previous_curve_, previous_curve_);
    return swap_->NPV();
}

double VanillaSwapAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!swap_) throw std::runtime_error("VanillaSwapAdapter: swap is null");
    return repricingGuard("VanillaSwapAdapter", trade_id_, RepricingWrap::Detailed, [&]() {
        // The swap caches its legs' values as it prices: every valuation here runs on a copy, so
        // that several scenarios may reprice one adapter at once.
        auto ownNpv = [&]() { return ownNpvOnCopy(); };
        return repricingOnValuationBase(scenario, ownNpv, [&]() {
            const CurvePtr& c = repricingSwapCurve(scenario, getCurrency());
            // The swap's own curves never stand in for a missing scenario curve: every scenario
            // would then give the base value, a loss of 0.
            if (!c)
                throw std::runtime_error("VanillaSwapAdapter: yield curve not found in scenario: " +
                                         repricingSwapCurveId(getCurrency()));
            // With its own discount curves the swap keeps them and the scenario moves the
            // estimation curve only; without them the scenario curve takes every role.
            if (swap_->m_fixedDiscountCurve && swap_->m_floatingDiscountCurve) return priceOnOwnDiscountCurves(c);
            return calculatePriceWithCurves(c, c, c);
        });
    });
}

std::vector<std::string> VanillaSwapAdapter::getRequiredMarketDataIDs() const {
    // Built from the same currency reprice uses for its lookup, so the two must change together; a
    // trade currency set later changes both.
    return {repricingSwapCurveId(getCurrency())};
}

// ------------------------------------------------------------------------------------------------
// Valuation

std::vector<MetricResult> VanillaSwapAdapter::calculateValuationMetrics() const {
    return collectRecords([this](MetricRecordSink& sink) { calculateValuationMetricsInto(sink); });
}

// The weight is the size of the value, so an NPV of -250000 weighs 250000. When the valuation
// throws, the result is false and weight stays as the caller left it.
bool VanillaSwapAdapter::valuationListWeight(double& weight) const {
    if (!swap_) {
        weight = 0.0; // an empty list weighs nothing
        return true;
    }
    try {
        weight = std::fabs(swap_->NPV());
    } catch (...) {
        return false;
    }
    return true;
}

void VanillaSwapAdapter::calculateValuationMetricsInto(MetricRecordSink& sink) const {
    if (!swap_) return;
    // Sixteen is the full count: thirteen records are always declared, and forward rate, quantity
    // and trade price depend on the data.
    sink.reserve(16);
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    // Names the risk factor that the forward rate and market price records share, for example
    // IR:SWAP_CURVE:CNY.
    const std::string factor = "IR:SWAP_CURVE:" + ccy;
    // The swap's value is read by half the figures: a swap that cannot be valued fails the call.
    const double npv = s.NPV();
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    const auto declared = [&ccy](Metric metric, std::string_view description, int unit) {
        return VanillaSwapRecord(metric, description, unit, ccy);
    };
    Figures figures(sink);
    figures.add(declared(Metric::NPV, "Net Present Value", kSwapCcy), [npv] { return npv; });
    // On the kept copy, which the risk records and scenario repricing read as well: copying the
    // swap for this one price would cost several of its valuations. Curves that give the same
    // numbers are read as one.
    figures.add(declared(Metric::PV, "Present Value", kSwapCcy), [&] {
        // Without all three curves, the present value repeats the NPV already computed.
        if (!(c1 && c2 && c3)) return npv;
        const VanillaSwapAdapterCurves one(c1, c2, c3);
        return repricing_copy_->warm(s, c2).Value(one.c1, one.c2, one.c3);
    });
    figures.add(declared(Metric::PV, "Fixed Leg PV", kSwapCcy).leg("FIXED").bucket("SUB_METRIC", "FIXED_LEG_PV"),
                [&s] { return s.FixedLegNPV(); });
    figures.add(
        declared(Metric::PV, "Floating Leg PV", kSwapCcy).leg("FLOATING").bucket("SUB_METRIC", "FLOATING_LEG_PV"),
        [&s] { return s.FloatingLegNPV(); });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value", kSwapCcy), [npv] { return npv; });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", kSwapCcy),
                [this] { return getNotional(); });
    figures.add(declared(Metric::SWAP_PRICE, "Swap Price (Premium)", kSwapPercent), [&s] { return s.Premium(); });
    // Shared by two figures: the par rate fills par, and the market price further down reads it,
    // so the par rate must be added first. parMade is set only after MarketParRate returns, which
    // separates a failed calculation from a rate that came out as NaN.
    double par = std::numeric_limits<double>::quiet_NaN();
    bool parMade = false;
    figures.add(declared(Metric::PAR_RATE, "Market Par Rate", kSwapPercent), [&] {
        // Scaled to percent: a par rate of 0.0325 is recorded as 3.25.
        par = 100.0 * s.MarketParRate();
        parMade = true;
        return par;
    });
    figures.add(declared(Metric::ACCRUED_INTEREST, "Accrued Interest", kSwapCcy), [&s]() -> FigureValue {
        // A leg leaves its accrued amount NaN when the rate of the running period is not known
        // yet; on or before the swap's start nothing has accrued, whatever that rate.
        const Date valued = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
        // The comparison is strict, so a swap valued on its start date has not started; neither
        // has one without a start date.
        const bool started = !s.m_startDate.IsNull() && s.m_startDate < valued;
        double accrued = 0.0;
        // A NaN leg is skipped only before the start. Afterwards the NaN runs through the sum and
        // fails the whole figure: a fixed leg of 1200 with a NaN floating leg gives 1200 before
        // the start and a failure after it, never a partial total.
        for (const SwapLeg* leg : {static_cast<const SwapLeg*>(s.m_fixedLeg.get()),
                                   static_cast<const SwapLeg*>(s.m_floatingLeg.get())})
            if (leg && !(std::isnan(leg->m_accruedInterest) && !started)) accrued += leg->m_accruedInterest;
        if (std::isnan(accrued))
            return FigureValue::failed(
                "a leg's accrued interest was not computed (rate of the running period unknown)");
        return accrued;
    });
    // The lists must be non-empty because the figure reads their front elements, the first reset
    // period.
    if (c2 && !s.m_floatingResetDates.empty() && !s.m_floatingResetStartDates.empty() &&
        !s.m_floatingResetEndDates.empty())
        figures.add(declared(Metric::FORWARD_RATE, "Forward Rate", kSwapPercent).factor(factor).leg("FLOATING"), [&] {
            return 100.0 * c2->ForwardRate(s.m_floatingResetStartDates.front(), s.m_floatingResetEndDates.front(),
                                           s.m_floatingDayCounter, false, NoFrequency);
        });
    const double notional = getNotional();
    // A zero notional gets no quantity record. The quantity drops the sign, whereas the
    // aggregation weight above keeps it.
    if (notional != 0.0)
        figures.add(declared(Metric::QUANTITY, "Quantity (Notional / 名义本金)", kSwapCcy),
                    [notional] { return std::fabs(notional); });
    // The market price is the par rate, quoted only while it is positive.
    figures.add(declared(Metric::MARKET_PRICE, "Market Price (Current Par Rate %)", kSwapPercent)
                    .factor(factor)
                    .bucket("PRICE_TYPE", "MARKET_PRICE"),
                [&par, &parMade]() -> FigureValue {
                    if (!parMade) throw std::runtime_error("the par rate was not computed");
                    // The negated test also catches NaN. A par rate of -0.1 is therefore reported
                    // as absent, while one whose calculation threw is an error.
                    if (!(par > 0.0)) return FigureValue::absent("a par rate at or below zero is no price");
                    return par;
                });
    const TradeState& ts = getTradeState();
    // Needs both the flag and a positive price; a trade price of 0 gives no record.
    if (ts.has_trade_price && ts.trade_price > 0.0)
        figures.add(declared(Metric::TRADE_PRICE, "Trade Price (Agreed Fixed Rate %)", kSwapPercent),
                    [&ts] { return ts.trade_price; });
    // The zero basis is why the two PnL records below simply repeat the NPV; a different basis
    // would have to be subtracted in both.
    figures.add(declared(Metric::COST_BASIS, "Cost Basis (IRS zero-cost swap, inception NPV = 0)", kSwapCcy),
                [] { return 0.0; });
    figures.add(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (=NPV-COST_BASIS)", kSwapCcy), [npv] { return npv; });
    figures.add(declared(Metric::MTM_PNL, "Mark-to-Market PnL (=NPV-COST_BASIS)", kSwapCcy), [npv] { return npv; });
}

} // namespace metrics
} // namespace kez
