/*
 * Turns one cross-currency swap position into metric records, cash-flow lists and scenario values.
 * The metric methods build a record whose value is NaN and hand it to Figures together with a
 * callable that computes the number. The result currency flag and the currency hints are read anew
 * on each call, so the setters must run before the metrics they should affect. Currency codes come
 * from legCurrency, which labels the records, picks the scenario curves in reprice and names the
 * market data in getRequiredMarketDataIDs, so these agree. Metrics and cash flows read the
 * caller's shared swap, while reprice values a copy of it or passes curves in explicitly.
 */
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

#include "kez/core/Logger.hpp"
#include "kez/metrics/framework/Figures.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"
#include "kez/metrics/rates/SwapScheduleRows.hpp"
#include "kez/metrics/rates/XCCYPFECalculator.hpp"
#include "kez/swaps/XCurrencySwap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// The calculator's configured confidence level.
const double kXccyConfiguredLevel = std::numeric_limits<double>::quiet_NaN();

// The swap's own curve of a leg, read in place (the swap's getters hand out clones).
const YieldCurve& xCurrencySwapAdapterLegCurve(const CurrencySwapLeg& leg, bool discount) {
    // Fixed and floating terms each hold their own pair of curves, so the leg type decides which
    // pair is read. The reference points into the leg and is valid only while the swap lives.
    if (leg.isFloatingLeg) return discount ? leg.floatingTerms.discountCurve : leg.floatingTerms.estimationCurve;
    return discount ? leg.fixedTerms.discountCurve : leg.fixedTerms.estimationCurve;
}

// A pointer for one call to a curve the swap keeps; only read through it.
boost::shared_ptr<YieldCurve> xCurrencySwapAdapterBorrow(const YieldCurve& curve) {
    // The empty deleter leaves ownership with the swap: without it the curve, a member of the leg,
    // would be deleted when the pointer goes. The const_cast is there only because CurvePtr points
    // to a non-const curve.
    return boost::shared_ptr<YieldCurve>(const_cast<YieldCurve*>(&curve), [](YieldCurve*) {});
}

// The first three characters are taken as they stand: a label "USD_3M" gives "USD". A shorter
// label gives an empty string, which tells legCurrency to try its next source.
std::string xCurrencySwapAdapterLabelCode(const YieldCurve& curve) {
    return curve.m_label.size() >= 3 ? curve.m_label.substr(0, 3) : std::string();
}

} // namespace

// The swap is checked once here and has no setter, so helpers such as npv and exposureDate
// dereference it without a check of their own.
XCurrencySwapAdapter::XCurrencySwapAdapter(const boost::shared_ptr<XCurrencySwap>& swap,
                                           const std::string& instrumentId, const std::string& tradeId,
                                           const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), swap_(swap) {
    if (!swap_) throw std::invalid_argument("XCurrencySwapAdapter: swap parameter is null");
}

XCurrencySwapAdapter::~XCurrencySwapAdapter() = default;

// Keeps what Clone returns and not the caller's pointer, so the caller still owns its curve. Null
// clears the stored curve: calculateCreditRiskMetrics then lists no CVA, and without a PFE
// calculator it lists nothing.
void XCurrencySwapAdapter::SetCreditCurve(CreditCurve* curve) {
    credit_curve_ = curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}

// The three hints differ in rank. The report hint overrides the swap's own labels in getCurrency,
// while the base and term hints count only when a leg's curve labels give no code. An empty string
// removes a hint.
void XCurrencySwapAdapter::setScheduleCurrencyHints(const std::string& reportCurrency,
                                                    const std::string& baseCurrency,
                                                    const std::string& termCurrency) {
    report_currency_hint_ = reportCurrency;
    base_currency_hint_ = baseCurrency;
    term_currency_hint_ = termCurrency;
}

// The hint only names the currency. No amount is converted here: which leg's currency the figures
// are in still depends on result_in_term_currency_.
std::string XCurrencySwapAdapter::getCurrency() const {
    if (!report_currency_hint_.empty()) return report_currency_hint_;
    if (!swap_) return std::string();
    return legCurrency(result_in_term_currency_);
}

double XCurrencySwapAdapter::getNotional() const { return swap_ ? swap_->m_notional : 0.0; }
double XCurrencySwapAdapter::getFxRate() const { return swap_ ? swap_->m_fxRate : 0.0; }
XCurrencySwapAdapter::CurvePtr XCurrencySwapAdapter::getBaseLegEstimationCurve() const {
    return swap_ ? swap_->BaseLegEstimationCurve() : CurvePtr();
}
XCurrencySwapAdapter::CurvePtr XCurrencySwapAdapter::getBaseLegDiscountCurve() const {
    return swap_ ? swap_->BaseLegDiscountCurve() : CurvePtr();
}
XCurrencySwapAdapter::CurvePtr XCurrencySwapAdapter::getTermLegEstimationCurve() const {
    return swap_ ? swap_->TermLegEstimationCurve() : CurvePtr();
}
XCurrencySwapAdapter::CurvePtr XCurrencySwapAdapter::getTermLegDiscountCurve() const {
    return swap_ ? swap_->TermLegDiscountCurve() : CurvePtr();
}

std::string XCurrencySwapAdapter::getMaturityDate() const {
    return swap_ ? swap_->MaturityDate().ToString("-") : std::string();
}

// Start date for the exposure, VaR and CVA figures below, so they share the swap's own reference
// date and not the system date.
Date XCurrencySwapAdapter::exposureDate() const { return swap_->m_referenceDate; }

// Values the shared swap itself, which caches what it prices. reprice does not use this method
// because its scenarios may run concurrently.
double XCurrencySwapAdapter::npv() const { return swap_->NPV(result_in_term_currency_); }

double XCurrencySwapAdapter::calculateNPVWithCurves(const CurvePtr& be, const CurvePtr& bd, const CurvePtr& te,
                                                    const CurvePtr& td, double fxRate, bool flag) const {
    // reprice never reaches this 0: it throws on a null swap and fills each curve the scenario
    // lacks with the swap's own.
    if (!swap_ || !be || !bd || !te || !td) return 0.0;
    return swap_->NPVWithCurves(be, bd, te, td, fxRate, flag);
}

// One code serves as both record currency and measure currency. The risk class is RATES for all
// callers; calculateCreditRiskMetrics overwrites it with CREDIT afterwards.
MetricResult XCurrencySwapAdapter::makeXccyMetricResult(Metric metric, double value, const std::string& description,
                                                        const std::string& unit) const {
    const std::string ccy = getCurrency();
    return metrics::makeMetricResult(metric, value, description, unit,
                                     MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy));
}

std::string XCurrencySwapAdapter::legCurrency(bool term) const {
    std::string c;
    if (swap_) {
        const CurrencySwapLeg& leg = term ? swap_->m_termLegTemplate : swap_->m_baseLegTemplate;
        // The discount curve's label is tried before the estimation curve's. With a discount label
        // "EU" and an estimation label "EUR_6M", the first gives nothing and the leg's currency
        // becomes "EUR".
        c = xCurrencySwapAdapterLabelCode(xCurrencySwapAdapterLegCurve(leg, true));
        if (c.empty()) c = xCurrencySwapAdapterLabelCode(xCurrencySwapAdapterLegCurve(leg, false));
    }
    // The hint is consulted only now, so a usable curve label wins over it. The fixed codes below
    // make sure the result is never empty, which the curve ids and the currency pair rely on.
    if (c.empty()) c = term ? term_currency_hint_ : base_currency_hint_;
    if (c.empty()) c = term ? "CNY" : "USD";
    return c;
}

double XCurrencySwapAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    // Throws where the metric methods return an empty list, because a plain double could not tell
    // a missing swap from a swap worth 0. The check stands outside the guard, so the exception
    // reaches the caller unchanged.
    if (!swap_) throw std::runtime_error("XCurrencySwapAdapter: swap is null");
    return repricingGuard("XCurrencySwapAdapter", trade_id_, RepricingWrap::Opaque, [&]() {
        // Read once, so the swap's own valuation and the scenario valuation below report in the
        // same currency.
        const bool flag = result_in_term_currency_;
        // The swap caches what it prices: its own valuation runs on a copy (concurrent scenarios).
        auto ownNpv = [&]() { return XCurrencySwap(*swap_).NPV(flag); };
        return repricingOnValuationBase(scenario, ownNpv, [&]() {
            // Each leg takes the scenario curve of its own currency; a leg whose curve the scenario
            // lacks keeps its own curves.
            const std::string baseCcy = legCurrency(false), termCcy = legCurrency(true);
            // Looked up by the same leg codes that getRequiredMarketDataIDs publishes. If
            // legCurrency changes, the requested data and the data read here change together.
            const CurvePtr& sb = repricingSwapCurve(scenario, baseCcy);
            const CurvePtr& st = repricingSwapCurve(scenario, termCcy);
            const std::optional<double> fx = repricingScenarioFxRate(scenario, baseCcy, termCcy);
            // With neither curve nor FX rate for this swap in the scenario there is nothing to
            // replace, so the swap's own valuation is the answer.
            if (!sb && !st && !fx) return ownNpv();
            // The swap holds all four of its curves: the scenario curve replaces the estimation
            // curve of its leg, the discount curves stay the swap's own.
            const CurrencySwapLeg& base = swap_->m_baseLegTemplate;
            const CurrencySwapLeg& term = swap_->m_termLegTemplate;
            // The borrowed pointers avoid cloning curves for every scenario and must not be kept
            // beyond this call. For a USD/CNY swap and a scenario with only a USD curve, the base
            // estimation curve is the scenario's and the other three are the swap's.
            const CurvePtr be = sb ? sb : xCurrencySwapAdapterBorrow(xCurrencySwapAdapterLegCurve(base, false));
            const CurvePtr bd = xCurrencySwapAdapterBorrow(xCurrencySwapAdapterLegCurve(base, true));
            const CurvePtr te = st ? st : xCurrencySwapAdapterBorrow(xCurrencySwapAdapterLegCurve(term, false));
            const CurvePtr td = xCurrencySwapAdapterBorrow(xCurrencySwapAdapterLegCurve(term, true));
            // Without a scenario rate the swap's own FX rate is used, so a scenario that moves
            // only curves leaves FX unchanged.
            return calculateNPVWithCurves(be, bd, te, td, fx ? *fx : getFxRate(), flag);
        });
    });
}

std::vector<std::string> XCurrencySwapAdapter::getRequiredMarketDataIDs() const {
    // What reprice reads: the reported currency's curve first, then each leg's, then the pair.
    std::vector<std::string> ids{repricingSwapCurveId(getCurrency())};
    if (!swap_) return ids;
    const std::string baseCcy = legCurrency(false), termCcy = legCurrency(true);
    for (const std::string& ccy : {baseCcy, termCcy}) {
        // The linear search drops duplicates while keeping the order of insertion; a sorted set
        // would lose the first place of the reported currency's curve.
        const std::string id = repricingSwapCurveId(ccy);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // Two legs in one currency need no FX pair. The base code comes first, matching the order of
    // the codes in reprice's FX lookup.
    if (baseCcy != termCcy) ids.push_back(baseCcy + termCcy);
    return ids;
}

std::vector<MetricResult> XCurrencySwapAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const bool flag = result_in_term_currency_;
    // NaN marks a figure not yet computed, so a failure cannot pass for a real value of 0.
    const auto declared = [this](Metric metric, const char* description, const char* unit) {
        return makeXccyMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, unit);
    };
    // The swap's value is read by three figures: a swap that cannot be valued fails the call.
    const double value = npv();
    Figures figures(out);
    figures.add(declared(Metric::NPV, "Net Present Value", "currency"), [value] { return value; });
    figures.add(declared(Metric::PV, "Present Value", "currency"), [value] { return value; });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value", "currency"), [value] { return value; });
    const double notional = getNotional();
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency"),
                [notional] { return notional; });
    // One input feeds both the swap price and the market price, so the two records cannot disagree
    // about the premium.
    FigureInput premium([&] { return swap_->Premium(flag); });
    figures.add(declared(Metric::SWAP_PRICE, "Swap Price (Premium)", "percent"), [&] { return premium(); });
    MetricResult marketPrice = declared(Metric::MARKET_PRICE, "Market Price (Current Premium %)", "percent");
    marketPrice.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    figures.add(std::move(marketPrice), [&]() -> FigureValue {
        const double p = premium();
        // The negated comparison also catches a NaN premium, which fabs(p) <= 1e-12 would let
        // through. A premium of 0 gives an absent figure, and one of 0.25 is reported as 0.25.
        if (!(std::fabs(p) > 1e-12)) return FigureValue::absent("a swap at no premium has no market price");
        return p;
    });
    figures.add(declared(Metric::ACCRUED_INTEREST, "Accrued Interest", "currency"),
                [&] { return swap_->Accrued(flag); });
    // A zero notional lists no quantity record at all. The sign is dropped here but kept in the
    // aggregation weight: a notional of -5,000,000 gives a quantity of 5,000,000 and a weight of
    // -5,000,000.
    if (notional != 0.0)
        figures.add(declared(Metric::QUANTITY, "Quantity (Notional)", "currency"),
                    [notional] { return std::fabs(notional); });
    // Only basis swaps get a record per leg. These share Metric::PV with the total above, so the
    // leg field is what tells the three apart.
    if (product_type_override_ == ProductType::BASIS_SWAP) {
        // The two legs are valued together: a leg that cannot be valued leaves both flagged.
        MetricResult base = declared(Metric::PV, "Base Leg PV", "currency");
        base.leg = "BASE";
        MetricResult term = declared(Metric::PV, "Term Leg PV", "currency");
        term.leg = "TERM";
        // The values are matched to the records by position, so the base leg must come first in
        // both lists.
        figures.family({std::move(base), std::move(term)}, [&] {
            return std::vector<double>{swap_->LegNPV(true, flag), swap_->LegNPV(false, flag)};
        });
    }
    const TradeState& ts = getTradeState();
    // A trade price of zero, below zero or NaN counts as not agreed and lists no record.
    if (ts.has_trade_price && ts.trade_price > 0.0)
        figures.add(declared(Metric::TRADE_PRICE, "Trade Price (Agreed Rate %)", "percent"),
                    [&ts] { return ts.trade_price; });
    return out;
}

// Lists the base leg's flows, then the term leg's. A leg without flows is skipped, so the position
// in the outer list does not identify the leg: with an empty base leg, the term flows stand at
// index 0.
std::vector<std::vector<CashFlow>> XCurrencySwapAdapter::calculateCashflows(bool discount) const {
    std::vector<std::vector<CashFlow>> out;
    if (!swap_) return out;
    try {
        const std::string ccy = getCurrency();
        const bool basis = product_type_override_ == ProductType::BASIS_SWAP;
        const bool flag = result_in_term_currency_;
        for (int legIndex = 0; legIndex < 2; ++legIndex) {
            const bool isBase = legIndex == 0;
            const std::vector<double> amounts = swap_->LegPayments(isBase, flag);
            const std::vector<Date> dates = swap_->LegPaymentDates(isBase);
            std::vector<double> pvs, dfs;
            if (discount) {
                // Present values and discount factors are fetched only on request; otherwise both
                // vectors stay empty and the flows keep what the constructor gives them.
                pvs = swap_->LegPVs(isBase, flag);
                dfs = swap_->LegDiscountFactorsUnadjusted(isBase);
            }
            std::vector<CashFlow> flows;
            // Dates and amounts are paired by index, and the shorter list sets the count: 8 dates
            // and 7 amounts give 7 flows.
            const std::size_t n = std::min(dates.size(), amounts.size());
            for (std::size_t i = 0; i < n; ++i) {
                // The flow type names the leg only for a basis swap; for other products both legs
                // read COUPON. The status depends on the leg alone: CONFIRMED for base, ESTIMATED
                // for term.
                CashFlow f(dates[i].ToString("-"), amounts[i], ccy,
                           basis ? (isBase ? "BASE" : "TERM") : "COUPON", 1.0, amounts[i], false,
                           isBase ? "CONFIRMED" : "ESTIMATED");
                if (discount && i < pvs.size()) {
                    f.present_value = pvs[i];
                    // Where the swap gives no factor, it is derived from the flow itself: a
                    // present value of 190 on an amount of 200 gives 0.95. An amount within 1e-12
                    // of zero gets 0, since the division would be meaningless.
                    f.discount_factor = i < dfs.size() ? dfs[i]
                                        : std::fabs(amounts[i]) > 1e-12 ? pvs[i] / amounts[i]
                                                                         : 0.0;
                }
                flows.push_back(f);
            }
            // Each leg is added as soon as it is complete, so a failure in the term leg still
            // leaves the base leg's flows in the result.
            if (!flows.empty()) out.push_back(std::move(flows));
        }
    } catch (const std::exception& e) {
        // A cash flow has no provenance to carry the failure: the legs that cannot be laid out
        // list no flows, and the log says why.
        logWarn(std::string("cross-currency swap cash flows left out: ") + e.what());
    }
    return out;
}

// The flag is ignored: the same rows come back for true and false.
std::vector<CashflowScheduleRow> XCurrencySwapAdapter::calculateCashflowSchedule(bool) const {
    std::vector<CashflowScheduleRow> rows;
    if (!swap_) return rows;
    try {
        // Base rows come before term rows. Each call passes its own leg's hint, while the report
        // currency hint is the same for both.
        rows = buildCrossCurrencySwapScheduleRows(*swap_, true, result_in_term_currency_, "BASE", base_currency_hint_,
                                                  report_currency_hint_);
        const auto term = buildCrossCurrencySwapScheduleRows(*swap_, false, result_in_term_currency_, "TERM",
                                                             term_currency_hint_, report_currency_hint_);
        rows.insert(rows.end(), term.begin(), term.end());
    } catch (const std::exception&) {
        // All or nothing, unlike calculateCashflows: if the term leg fails, the base rows already
        // built are dropped too, so a schedule never shows one leg as if it were the whole swap.
        rows.clear();
    }
    return rows;
}

std::vector<MetricResult> XCurrencySwapAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const bool flag = result_in_term_currency_;
    const BumpSpec bp("RATE", "ABSOLUTE", "BP", 0.0001);
    // Each record carries the 1bp bump, the durations included. An empty sub-metric leaves the
    // bucket at its default.
    const auto declared = [&](Metric m, const std::string& d, const char* unit, const char* sub) {
        MetricResult r = makeXccyMetricResult(m, std::numeric_limits<double>::quiet_NaN(), d, unit);
        if (*sub != '\0') r.bucket_spec = BucketSpec("TOTAL", "SUB_METRIC", sub);
        r.bump_spec = bp;
        return r;
    };
    Figures figures(out);
    const auto annuity = [&] { return swap_->AnnuityBp(true, flag); };
    if (product_type_override_ == ProductType::BASIS_SWAP) {
        figures.add(declared(Metric::DV01, "DV01 (Basis Swap PVBP)", "currency per 1bp", "DV01"), annuity);
    } else {
        // PVBP and DV01 are both stored under Metric::DV01, so the sub-metric bucket is the only
        // key that separates them. As for the scaling below: a value change of 5,000 for 1 % makes
        // the swap's DV01 0.5, and times 100 this is 50 per basis point.
        figures.add(declared(Metric::DV01, "PVBP", "currency per 1bp", "PVBP"), annuity);
        // The product's DV01 is its base leg's value change for 1 % (0.01) divided by 10,000, a change
        // per 0.01bp; the record is per basis point, as its unit says.
        figures.add(declared(Metric::DV01, "DV01", "currency per 1bp", "DV01"),
                    [&] { return swap_->DV01(flag) * 100.0; });
    }
    figures.add(declared(Metric::DURATION, "Duration", "years", ""), [&] { return swap_->Duration(); });
    figures.add(declared(Metric::EFFECTIVE_DURATION, "Modified Duration", "years", ""), [&] {
        return FigureValue(swap_->MDuration(), MetricProvenance::PLACEHOLDER,
                           "the cross-currency swap has no modified duration: 0 is reported");
    });

    // Without a calculator no VaR or ES record is listed at all. With one, the VaR records for all
    // horizons come first and then the ES records, since kind is the outer loop.
    if (pfe_calculator_) {
        const double level = pfe_calculator_->getConfig().confidence_level;
        for (int kind = 0; kind < 2; ++kind)
            for (const Period& h : pfe_calculator_->getConfig().horizons) {
                const std::string label = h.text();
                MetricResult r =
                    makeXccyMetricResult(kind == 0 ? Metric::VAR : Metric::ES, std::numeric_limits<double>::quiet_NaN(),
                                         (kind == 0 ? "VaR at " : "ES at ") + label, "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
                // The record shows the configured level, while the calls below pass the NaN
                // constant that stands for that same level. Passing another level there means
                // changing this field as well.
                r.confidence_level = level;
                figures.add(std::move(r), [&, kind] {
                    const Date d = exposureDate();
                    return kind == 0 ? pfe_calculator_->calculateXCCYVaR(*this, d, h, kXccyConfiguredLevel, flag)
                                     : pfe_calculator_->calculateXCCYES(*this, d, h, kXccyConfiguredLevel, flag);
                });
            }
    }
    return out;
}

std::vector<MetricResult> XCurrencySwapAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const auto declared = [&](Metric m, const char* d) {
        return makeXccyMetricResult(m, std::numeric_limits<double>::quiet_NaN(), d, "currency");
    };
    Figures figures(out);
    figures.add(declared(Metric::DAILY_PNL, "Daily PNL"), [] {
        return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "no previous-day state is kept for the swap");
    });
    // With no previous-day value to subtract, the swap's whole present value is reported as
    // mark-to-market PnL.
    figures.add(declared(Metric::MTM_PNL, "Mark-to-market PnL"), [&] { return npv(); });
    figures.add(declared(Metric::RPNL, "Realized PnL"), [] {
        return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "no realized flows are tracked for the swap");
    });
    return out;
}

// Neither carry is modelled: each record is a placeholder 0.
std::vector<MetricResult> XCurrencySwapAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    // Builds a callable that keeps only the pointer to the reason, so the text must outlive it;
    // the string literals passed below do.
    const auto notModelled = [](const char* why) {
        return [why] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, why); };
    };
    Figures figures(out);
    figures.add(makeXccyMetricResult(Metric::CARRY_PNL, std::numeric_limits<double>::quiet_NaN(), "Carry PNL",
                                     "currency per day"),
                notModelled("carry of the cross-currency swap is not modelled"));
    figures.add(
        makeXccyMetricResult(Metric::BASIS_PNL, std::numeric_limits<double>::quiet_NaN(), "Basis PNL", "currency"),
        notModelled("basis carry of the swap is not modelled"));
    return out;
}

std::vector<MetricResult> XCurrencySwapAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const bool flag = result_in_term_currency_;
    const auto declared = [&](Metric m, const char* d) {
        MetricResult r = makeXccyMetricResult(m, std::numeric_limits<double>::quiet_NaN(), d, "currency");
        r.risk_class = "CREDIT";
        return r;
    };
    // Each exposure that cannot be computed stands NaN with the reason, in the records of the
    // route taken.
    Figures figures(out);
    // The calculator route ends with its own return. Falling through would list DFE and CVA a
    // second time from the simpler formula below.
    if (pfe_calculator_) {
        figures.add(declared(Metric::EE, "Expected Exposure"), [&] {
            const auto ee = pfe_calculator_->calculateXCCYEECurve(*this, exposureDate(), flag);
            double sum = 0.0;
            // A plain average over the points of the curve, not weighted by time: 100 at one month
            // and 300 at one year give 200. An empty curve gives 0 and avoids dividing by zero.
            for (const auto& e : ee) sum += e.second;
            return ee.empty() ? 0.0 : sum / static_cast<double>(ee.size());
        });
        figures.add(declared(Metric::PFE, "Potential Future Exposure"), [&] {
            // Reports the peak of the curve over its horizons. Starting from 0 makes an empty
            // curve give 0 and keeps the figure from going negative.
            double p = 0.0;
            for (const auto& e :
                 pfe_calculator_->calculateXCCYPFECurve(*this, exposureDate(), kXccyConfiguredLevel, flag))
                p = std::max(p, e.second);
            return p;
        });
        if (credit_curve_)
            figures.add(declared(Metric::CVA, "Credit Valuation Adjustment"), [&] {
                return pfe_calculator_->calculateXCCYCVA(*this, exposureDate(), credit_curve_, recovery_rate_, flag);
            });
        // Only a positive value is at risk if the counterparty defaults: a swap worth -2,000,000
        // has an exposure of 0.
        figures.add(declared(Metric::DFE, "Default Risk Exposure"), [&] { return std::max(npv(), 0.0); });
        return out;
    }
    // Without a calculator both remaining figures depend on a credit curve being set, DFE
    // included, although its formula does not read the curve.
    if (!credit_curve_) return out;
    FigureInput exposure([&] { return std::max(npv(), 0.0); });
    figures.add(declared(Metric::DFE, "Default Risk Exposure"), [&] { return exposure(); });
    figures.add(declared(Metric::CVA, "Credit Valuation Adjustment"), [&] {
        const Date start = exposureDate(), end = swap_->MaturityDate();
        // At or after maturity no default period remains, so the probability and the CVA are 0.
        // Before it, today's exposure is held constant and not discounted: a probability of 0.05,
        // a recovery of 0.4 and an exposure of 1,000,000 give 30,000.
        const double pd = start < end ? credit_curve_->DefaultProbability(start, end) : 0.0;
        return pd * (1.0 - recovery_rate_) * exposure();
    });
    return out;
}

} // namespace metrics
} // namespace kez
