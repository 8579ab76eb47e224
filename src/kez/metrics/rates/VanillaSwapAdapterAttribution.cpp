// The vanilla swap adapter's attribution and carry records, its cash flows and schedule rows, and
// its credit figures (CVA, EE/PFE, default exposure).
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/SwapScheduleRows.hpp"
#include "kez/metrics/rates/VanillaSwapAdapterDetail.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

using vanilla_swap_adapter_detail::vanillaSwapAdapterCopy;

namespace {

// The average par-rate change over 1Y, 3Y, 5Y and 10Y. A tenor the curves cannot answer leaves the
// average to the others (to the swap's end when none answers), and NOTE says which it left out and
// why, for the records built on the average.
double averageParRateChange(const YieldCurve& previous, const YieldCurve& current, const Date& r0, const Date& end,
                            std::string& note) {
    double sum = 0.0;
    int count = 0;
    std::string skipped;
    for (const char* t : {"1Y", "3Y", "5Y", "10Y"}) {
        try {
            sum += parRateDifference(previous, current, advanceByTenor(r0, t));
            ++count;
        } catch (...) {
            skipped += (skipped.empty() ? "" : "; ") + std::string(t) + " (" + currentExceptionText() + ")";
        }
    }
    if (!skipped.empty())
        note = (count > 0 ? "average par-rate change over the tenors that priced, without "
                          : "average par-rate change at the swap's end, every tenor failed: ") +
               skipped;
    return count > 0 ? sum / count : parRateDifference(previous, current, end);
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Attribution, carry, cash flows

std::vector<std::pair<std::string, std::string>> VanillaSwapAdapter::attributionHorizonList() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) {
        for (const std::string& l : attribution_horizons_) out.emplace_back(l, l);
        return out;
    }
    for (const char* l : {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"}) out.emplace_back(l, l);
    return out;
}

// The attribution's inputs and figures: a member of the adapter, for the private state they read.
struct VanillaSwapAdapter::AttributionFigures {
    // What every figure reads, priced once: the swap's value on its own curves and, with a previous
    // curve, on the previous one.
    struct Inputs {
        Inputs(const VanillaSwapAdapter& a, VanillaSwap& s)
            : adapter(a), swap(s), ccy(a.getCurrency()), c1(s.m_fixedDiscountCurve), c2(s.m_floatingEstimationCurve),
              c3(s.m_floatingDiscountCurve) {}
        const VanillaSwapAdapter& adapter;
        VanillaSwap& swap;
        std::string ccy;
        CurvePtr c1, c2, c3;
        double npv = 0.0;
        boost::shared_ptr<VanillaSwap> copy;
        double onCurves = 0.0;
        double onPrevious = std::numeric_limits<double>::quiet_NaN();
        bool curves() const { return c1 && c2 && c3; }
    };

    static Inputs inputs(const VanillaSwapAdapter& a) {
        VanillaSwap& s = *a.swap_;
        Inputs in(a, s);
        if (!(in.c1 && in.c2 && in.c3)) return in;
        in.npv = s.NPV();
        in.copy = vanillaSwapAdapterCopy(s);
        in.onCurves = in.copy->NPV(in.c1, in.c2, in.c3);
        // The previous day's market is the previous curve in every role: moving the estimation
        // curve alone left the discounting at today's, off by a few percent on a long swap.
        if (a.previous_curve_) in.onPrevious = in.copy->NPV(a.previous_curve_, a.previous_curve_, a.previous_curve_);
        return in;
    }

    static MetricResult plain(Metric m, double v, const std::string& d) {
        MetricResult r = metrics::makeMetricResult(m, v, d, "currency", MetricRecordSpec());
        r.value_measure_ccy = 0.0;
        return r;
    }

    // A record of the P&L as declared, its value not known yet.
    static MetricResult declared(Metric m, const std::string& d, const char* riskClass = "") {
        MetricResult r = plain(m, std::numeric_limits<double>::quiet_NaN(), d);
        r.risk_class = riskClass;
        return r;
    }

    static FigureValue placeholder(double v, const char* why) {
        return FigureValue(v, MetricProvenance::PLACEHOLDER, why);
    }

    static void resetPnl(Figures& figures, const Inputs& in) {
        MetricResult r = declared(Metric::RESET_PNL, "Reset PNL", "RATES");
        r.leg = "FLOATING";
        figures.add(std::move(r), [&in]() -> FigureValue {
            const std::vector<double>& before = in.adapter.previous_reset_rates_;
            if (before.empty()) return placeholder(0.0, "no previous reset rates set");
            const std::vector<double>& now = in.swap.m_floatingResetRates;
            const std::vector<double>& yf = in.swap.m_floatingResetYearFracs;
            if (now.empty() || now.size() != before.size())
                return placeholder(0.0, "previous reset rates do not match the floating periods");
            double sum = 0.0;
            for (std::size_t i = 0; i < now.size(); ++i)
                sum += (now[i] - before[i]) * in.adapter.getNotional() * (i < yf.size() ? yf[i] : 0.25);
            return sum;
        });
    }

    // The day's P&L, the mark and what was realized; without the swap's curves each is a
    // placeholder 0 (and there is no discounted P&L).
    static void dailyPnl(Figures& figures, const Inputs& in) {
        const bool curves = in.curves();
        const char* missing = "swap curves missing: no P&L computed";
        // The swap's NPV is already a present value: the P&L needs no second discounting.
        const auto daily = [&]() -> FigureValue {
            if (!curves) return placeholder(0.0, missing);
            if (!in.adapter.previous_curve_) return placeholder(0.0, "no previous curve set");
            return in.npv - in.onPrevious;
        };
        const auto mark = [&]() -> FigureValue { return curves ? FigureValue(in.npv) : placeholder(0.0, missing); };
        figures.add(declared(Metric::DAILY_PNL, "Daily PNL"), daily);
        if (curves) figures.add(declared(Metric::DISCOUNTED_PNL, "Discounted Daily PnL"), daily);
        figures.add(declared(Metric::MTM_PNL, "Mark-to-market PnL"), mark);
        figures.add(declared(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"), mark);
        figures.add(declared(Metric::RPNL, "Realized PnL"), [&]() -> FigureValue {
            if (!curves) return placeholder(0.0, missing);
            const TradeState& state = in.adapter.getTradeState();
            if (!state.initialized) return placeholder(state.realized_pnl, "no trade state: nothing realized recorded");
            return state.realized_pnl;
        });
    }

    // One horizon's record as declared.
    static MetricResult horizonRecord(const Inputs& in, const std::string& label, Metric m, const std::string& d) {
        MetricResult r = declared(m, d, "RATES");
        r.currency = in.ccy;
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
        return r;
    }

    // NaN marks a figure the snapshot could not price.
    static FigureValue horizonValue(const std::string& label, double v) {
        if (std::isnan(v))
            return FigureValue::failed("the swap could not be priced on the snapshot of horizon " + label);
        return v;
    }

    // A horizon the snapshot cannot price gives its two rows NaN, flagged with the reason; its curve
    // P&L is a figure of its own, so the other horizons and the other figures go on.
    static void horizon(Figures& figures, const Inputs& in, const std::string& label,
                        const valuation::MarketDataSnapshot& snapshot) {
        const std::string context = "VanillaSwapAdapter: horizon " + label;
        figures.family({horizonRecord(in, label, Metric::HORIZON_PNL, "Horizon PNL: " + label),
                        horizonRecord(in, label, Metric::PRICE_CHANGE_PNL, "Price Change PnL (" + label + ")")},
                       context.c_str(), [&] {
                           std::string unreadable;
                           const double hp = in.npv - in.adapter.pvWithSnapshot(snapshot, &unreadable);
                           // Priced on a curve that is not the horizon's: no figure of that horizon.
                           const FigureValue v = unreadable.empty() ? horizonValue(label, hp)
                                                                    : FigureValue::failed(context + ": " + unreadable);
                           return std::vector<FigureValue>{v, v};
                       });
        const CurvePtr sc = in.adapter.snapshotCurve(snapshot);
        if (!sc) return;
        figures.add(horizonRecord(in, label, Metric::CURVE_PNL, "Curve PNL (" + label + ")"), context.c_str(),
                    [&] { return horizonValue(label, in.onCurves - in.copy->NPV(sc, sc, sc)); });
    }

    // The rate split of the day's move: rate level (duration x average par-rate change), curve
    // shape by key-rate tenor, carry; what a tenor or the carry could not price is flagged.
    struct RateSplit {
        RateAttributionDecomposition d;
        std::string averageNote, shapeFailures, levelFailures, carryFailure;
    };

    static RateSplit rateSplitFigures(const Inputs& in) {
        const VanillaSwapAdapter& a = in.adapter;
        const YieldCurve& previous = *a.previous_curve_;
        RateSplit split;
        RateAttributionDecomposition& d = split.d;
        const Date r0 = in.c2->m_referenceDate;
        const double T = in.swap.MDuration();
        const double u = averageParRateChange(previous, *in.c2, r0, in.swap.EndDate(), split.averageNote);
        // Every effect is a currency amount, as the curve P&L and the carry it explains: the
        // duration's figure is per unit of notional, the key-rate exposures per basis point.
        const double N = a.getNotional();
        d.rate_level = negativeProduct(T, u) * N;
        // A tenor the curves cannot answer keeps its rows, NaN and flagged, and the curve shape
        // total it would have added to is no total.
        if (krd_calculation_enabled_) {
            std::map<std::string, double> exposures;
            for (const MetricResult& r : a.calculateKRDMetrics())
                if (!r.bucket_spec.bucket_value.empty()) exposures[r.bucket_spec.bucket_value] = r.value;
            if (!exposures.empty()) {
                const std::vector<std::string> tenors = a.getDefaultKrdTenors();
                d.curve_shape = curveShapeEffect(exposures, previous, *in.c2, u, r0, tenors, &d.curve_shape_by_tenor,
                                                 &split.shapeFailures);
                rateLevelEffectByTenor(exposures, previous, *in.c2, r0, tenors, d.rate_level_by_tenor,
                                       &split.levelFailures);
                for (const std::string& t : tenors) {
                    if (exposures.count(t) == 0) continue;
                    d.curve_shape_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                    d.rate_level_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                }
                if (!split.shapeFailures.empty()) d.curve_shape = std::numeric_limits<double>::quiet_NaN();
                d.curve_shape *= 1e4;
                for (auto* byTenor : {&d.curve_shape_by_tenor, &d.rate_level_by_tenor})
                    for (auto& e : *byTenor) e.second *= 1e4;
            }
        }
        const double c = carryPnl(a);
        // One unit whichever way it is found: currency per day.
        if (std::fabs(c) >= 1e-18) {
            d.carry = c;
        } else {
            try {
                d.carry = (in.swap.MarketParRate() - in.c2->ParRate(r0 + 1)) * T / 365.0 * N;
            } catch (...) {
                d.carry = std::numeric_limits<double>::quiet_NaN();
                split.carryFailure = currentExceptionText();
            }
        }
        return split;
    }

    static std::vector<MetricResult> rateSplitRecords(const VanillaSwapAdapter& a,
                                                      const RateAttributionDecomposition& d) {
        return buildRateAttributionMetrics(d, "Swap", "currency",
                                           [&a](Metric m, double v, const std::string& text, const std::string& unit) {
                                               return a.makeRateMetricResult(m, v, text, unit);
                                           });
    }

    // The rate split's records as declared: the totals, then the rate level and the curve shape of
    // each key-rate tenor the split reads (those of the default tenors the swap resolves).
    static std::vector<MetricResult> rateSplitDeclared(const Inputs& in) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        RateAttributionDecomposition d;
        d.rate_level = d.curve_shape = d.credit_spread = d.carry = nan;
        const std::vector<std::string> resolved = in.adapter.keyRates().tenors;
        const std::set<std::string> keyRateTenors(resolved.begin(), resolved.end());
        for (const std::string& t : in.adapter.getDefaultKrdTenors())
            if (keyRateTenors.count(t) != 0) d.rate_level_by_tenor[t] = d.curve_shape_by_tenor[t] = nan;
        return rateSplitRecords(in.adapter, d);
    }

    // The value of each record of the split, in the order it declares them, flagged where a tenor
    // or the carry could not be priced.
    static std::vector<FigureValue> rateSplitValues(const Inputs& in) {
        const RateSplit split = rateSplitFigures(in);
        std::vector<FigureValue> values;
        for (const MetricResult& r : rateSplitRecords(in.adapter, split.d)) {
            const bool total = r.bucket_spec.bucket_value.empty();
            const bool failed = total || std::isnan(r.value);
            FigureValue v(r.value);
            if (r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO && failed && !split.shapeFailures.empty())
                v = FigureValue::failed("VanillaSwapAdapter: curve shape effect: " + split.shapeFailures);
            else if (r.metric_ == Metric::RATE_LEVEL_EFFECT_PORTFOLIO && !total && std::isnan(r.value) &&
                     !split.levelFailures.empty())
                v = FigureValue::failed("VanillaSwapAdapter: rate level effect: " + split.levelFailures);
            else if (r.metric_ == Metric::CARRY_EFFECT_PORTFOLIO && total && !split.carryFailure.empty())
                v = FigureValue::failed("VanillaSwapAdapter: carry effect: " + split.carryFailure);
            else if (!split.averageNote.empty() && total &&
                     (r.metric_ == Metric::RATE_LEVEL_EFFECT_PORTFOLIO ||
                      r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO))
                v = FigureValue::degraded(r.value, "VanillaSwapAdapter: " + split.averageNote);
            values.push_back(std::move(v));
        }
        return values;
    }

    // The day's carry of the fixed rate over the first floating period's forward, in currency per
    // day; throws when a curve cannot give the forward.
    static double carryPnl(const VanillaSwapAdapter& a) {
        VanillaSwap& s = *a.swap_;
        const std::vector<double> rates = s.FixedLegAccrRates();
        const double rFixed = rates.empty() ? 0.0 : rates.front();
        double f = 0.0;
        if (!s.m_floatingResetStartDates.empty() && !s.m_floatingResetEndDates.empty())
            f = s.m_floatingEstimationCurve->ForwardRate(s.m_floatingResetStartDates.front(),
                                                         s.m_floatingResetEndDates.front(), s.m_floatingDayCounter,
                                                         false, NoFrequency);
        const Date d = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
        const double y = s.DayCounter().YearFraction(d, d + 1);
        // The fixed leg's side: -1 pays fixed (earns the float rate over the fixed), +1 receives it.
        const double side = s.m_fixedPayReceive < 0 ? -1.0 : 1.0;
        return side * (rFixed - f) * a.getNotional() * y;
    }

    // The carry records: the carry itself, and the basis and funding carry the swap does not model
    // (the attribution lists the first two). Without the swap's curves each is a placeholder 0.
    static void carry(Figures& figures, const VanillaSwapAdapter& a, bool funding) {
        const VanillaSwap& s = *a.swap_;
        const bool curves = s.m_fixedDiscountCurve && s.m_floatingEstimationCurve && s.m_floatingDiscountCurve;
        const char* missing = "swap curves missing: nothing to carry on";
        const auto record = [curves](Metric m, const char* d, const char* unit) {
            MetricResult r = metrics::makeMetricResult(m, std::numeric_limits<double>::quiet_NaN(),
                                                       std::string(d) + (curves ? "" : " (requires curves)"), unit,
                                                       MetricRecordSpec().riskClass("RATES"));
            r.value_measure_ccy = 0.0;
            return r;
        };
        figures.add(record(Metric::CARRY_PNL, "Carry PNL", "currency per day"), [&]() -> FigureValue {
            if (!curves) return placeholder(0.0, missing);
            return carryPnl(a);
        });
        figures.add(record(Metric::BASIS_PNL, "Basis PNL", "currency"), [&] {
            return placeholder(0.0, curves ? "single-curve swap: no basis carry is modelled" : missing);
        });
        if (funding)
            figures.add(record(Metric::FUNDING_PNL, "Funding PNL", "currency"),
                        [&] { return placeholder(0.0, curves ? "no funding leg is modelled for the swap" : missing); });
    }
};

std::vector<MetricResult> VanillaSwapAdapter::calculateAttributionMetrics() const {
    if (!swap_) return {};
    using M = AttributionFigures;
    // The swap's values on its curves are read by most figures: a swap that cannot be valued fails
    // the call.
    const M::Inputs in = M::inputs(*this);
    std::vector<MetricResult> out;
    Figures figures(out);
    if (!in.curves()) {
        M::dailyPnl(figures, in);
        return out;
    }
    if (previous_curve_)
        figures.add(M::declared(Metric::CURVE_PNL, "Curve PNL", "RATES"),
                    [&in] { return in.onCurves - in.onPrevious; });
    M::resetPnl(figures, in);
    M::dailyPnl(figures, in);
    if (bucket_snapshots_)
        for (const auto& h : attributionHorizonList()) {
            const auto it = bucket_snapshots_->find(h.second);
            if (it != bucket_snapshots_->end() && it->second) M::horizon(figures, in, h.first, *it->second);
        }
    // The rate split is an explanation on top of the P&L: without it the P&L still stands, and its
    // records say why they hold no figure.
    if (previous_curve_)
        figures.family(M::rateSplitDeclared(in), "VanillaSwapAdapter: rate attribution",
                       [&in] { return M::rateSplitValues(in); });
    M::carry(figures, *this, false);
    figures.add(metrics::makeMetricResult(Metric::TRADE_COUNT, std::numeric_limits<double>::quiet_NaN(), "Trade Count",
                                          "count", MetricRecordSpec().measureCurrency(in.ccy)),
                [] { return 1.0; });
    // The unified attribution is a list of its own, whose failure is the call's.
    const std::vector<MetricResult> unified = calculateUnifiedAttributionMetrics();
    out.insert(out.end(), unified.begin(), unified.end());
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    Figures figures(out);
    AttributionFigures::carry(figures, *this, true);
    return out;
}

std::vector<std::vector<CashFlow>> VanillaSwapAdapter::calculateCashflows(bool discounting) const {
    std::vector<std::vector<CashFlow>> out;
    if (!swap_) return out;
    try {
        VanillaSwap& s = *swap_;
        const bool disc = discounting && static_cast<bool>(getValuationCurve());
        const std::string ccy = getCurrency();
        auto leg = [&](const std::vector<Date>& dates, const std::vector<double>& amounts,
                       const std::vector<double>& dfs, const std::vector<double>& pvs, const char* certainty) {
            std::vector<CashFlow> flows;
            const std::size_t n = std::min(dates.size(), amounts.size());
            for (std::size_t i = 0; i < n; ++i) {
                const bool have = disc && i < dfs.size() && i < pvs.size();
                flows.emplace_back(dates[i].ToString("-"), amounts[i], ccy, "COUPON", have ? dfs[i] : 1.0,
                                   have ? pvs[i] : amounts[i], false, certainty);
            }
            return flows;
        };
        std::vector<CashFlow> fixed = leg(s.FixedLegPaymentDates(), s.FixedLegPayments(),
                                          disc ? s.FixedLegDiscountFactors() : std::vector<double>(),
                                          disc ? s.FixedLegPVs() : std::vector<double>(), "CONFIRMED");
        std::vector<CashFlow> floating = leg(s.FloatingLegPaymentDates(), s.FloatingLegPayments(),
                                             disc ? s.FloatingLegDiscountFactors() : std::vector<double>(),
                                             disc ? s.FloatingLegPVs() : std::vector<double>(), "ESTIMATED");
        if (!fixed.empty()) out.push_back(std::move(fixed));
        if (!floating.empty()) out.push_back(std::move(floating));
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

std::vector<CashflowScheduleRow> VanillaSwapAdapter::calculateCashflowSchedule(bool) const {
    std::vector<CashflowScheduleRow> rows;
    if (!swap_) return rows;
    try {
        rows = buildVanillaSwapScheduleRows(*swap_, true, "FIXED", getCurrency());
        const auto floating = buildVanillaSwapScheduleRows(*swap_, false, "FLOATING", getCurrency());
        rows.insert(rows.end(), floating.begin(), floating.end());
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

// ------------------------------------------------------------------------------------------------
// Credit

std::vector<Date> VanillaSwapAdapter::getCVATimeGrid(const Date& date) const {
    std::vector<Date> out;
    if (!swap_) return out;
    try {
        const Date end = swap_->EndDate();
        for (const auto& dates : {swap_->FixedLegPaymentDates(), swap_->FloatingLegPaymentDates()})
            for (const Date& d : dates)
                if (!(d < date) && !(end < d)) out.push_back(d);
    } catch (const std::exception&) {
        return out;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

double VanillaSwapAdapter::calculateCVA(CreditCurve* creditCurve, double recoveryRate) const {
    if (!(recoveryRate >= 0.0 && recoveryRate <= 1.0))
        throw std::invalid_argument("VanillaSwapAdapter::calculateCVA: recovery must lie in [0, 1], got " +
                                    std::to_string(recoveryRate));
    if (!creditCurve || !getValuationCurve()) return 0.0;
    // Without a calculator of its own the adapter simulates with the default settings: a CVA of 0
    // would read as no counterparty risk.
    const boost::shared_ptr<SwapPFECalculator> calculator =
        pfe_calculator_ ? pfe_calculator_ : boost::make_shared<SwapPFECalculator>();
    return calculator->calculateSwapCVA(*this, exposureDate(),
                                        boost::shared_ptr<CreditCurve>(creditCurve, [](CreditCurve*) {}), recoveryRate);
}

double VanillaSwapAdapter::calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault) const {
    if (!swap_) return 0.0;
    return std::max(swap_->NPV(), 0.0) * (defaultProbability * lossGivenDefault);
}

std::vector<MetricResult> VanillaSwapAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const std::string ccy = getCurrency();
    const bool simulated = pfe_calculator_ && getValuationCurve();
    Figures figures(out);
    // The simulation's date, read by every simulated figure.
    const Date date = exposureDate();
    if (simulated) {
        // One record per configured horizon, shortest first (a horizon listed twice once): one the
        // calculator cannot simulate is NaN, flagged with the calculator's reason, and the other
        // horizons keep their figures.
        const std::vector<Period>& configured = pfe_calculator_->getConfig().horizons;
        const std::set<Period> horizons(configured.begin(), configured.end());
        const double level = pfe_calculator_->getConfig().confidence_level;
        // The EE and the PFE of a horizon come from one simulation of it.
        SwapPFECalculator::HorizonExposures exposures(*pfe_calculator_, *this, date);
        for (const Metric m : {Metric::EE, Metric::PFE})
            for (const Period& p : horizons) {
                const std::string label = p.text();
                MetricResult r = makeRateMetricResult(m, std::numeric_limits<double>::quiet_NaN(),
                                                      (m == Metric::EE ? "EE at " : "PFE at ") + label, "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
                r.risk_class = "CREDIT";
                if (m == Metric::PFE) r.confidence_level = level;
                figures.add(std::move(r), [&, m] {
                    const SwapPFECalculator::HorizonExposure& e = exposures.at(p);
                    return m == Metric::EE ? e.ee : e.pfe;
                });
            }
    }
    if (!credit_curve_) return out;
    // The swap's value is read by both figures below: a swap that cannot be valued fails the call.
    const double npv = swap_->NPV();
    const auto creditRecord = [&](Metric m, const char* d) {
        return metrics::makeMetricResult(m, std::numeric_limits<double>::quiet_NaN(), d, "currency",
                                         MetricRecordSpec().riskClass("CREDIT").measureCurrency(ccy));
    };
    // A CVA or exposure that no route computes is NaN with the reason, never 0.
    figures.add(creditRecord(Metric::CVA, "Credit Valuation Adjustment"), [&]() -> FigureValue {
        double x = std::numeric_limits<double>::quiet_NaN();
        std::string failure;
        if (simulated) {
            try {
                x = pfe_calculator_->calculateSwapCVA(*this, date, credit_curve_, recovery_rate_);
            } catch (const std::exception& e) {
                // The closed form below stands in, and its record says why.
                failure = e.what();
            }
        }
        if (!std::isnan(x) && x != 0.0) return x;
        std::string closedFailure;
        try {
            const Date d0 = swap_->m_referenceDate.IsNull() ? swap_->m_SettlementDate : swap_->m_referenceDate;
            const Date m = swap_->EndDate();
            const double pd = d0 < m ? credit_curve_->DefaultProbability(d0, m) : 0.0;
            x = pd * (1.0 - recovery_rate_) * std::max(npv, 0.0);
        } catch (const std::exception& e) {
            // No route answered: the record says why each failed.
            x = std::numeric_limits<double>::quiet_NaN();
            closedFailure = e.what();
        }
        if (!closedFailure.empty() || std::isnan(x))
            return FigureValue::failed(
                "no CVA route answered: " + (failure.empty() ? std::string() : failure + "; ") +
                (closedFailure.empty() ? std::string("the closed form gave NaN") : closedFailure));
        if (!simulated) return x;
        return FigureValue::degraded(x, failure.empty() ? "simulated CVA was 0: PD x LGD x max(NPV, 0) to maturity"
                                                        : "simulated CVA failed (" + failure +
                                                              "): PD x LGD x max(NPV, 0) to maturity");
    });
    figures.add(creditRecord(Metric::DFE, "Default Risk Exposure"), [npv]() -> FigureValue {
        if (!std::isfinite(npv)) return FigureValue::failed("the swap's NPV is not a number");
        return std::max(npv, 0.0);
    });
    return out;
}

} // namespace metrics
} // namespace kez
