// The vanilla swap adapter's attribution and carry records, its cash flows and schedule rows, and
// its credit figures (CVA, EE/PFE, default exposure).
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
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
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

using vanilla_swap_adapter_detail::vanillaSwapAdapterCopy;

namespace {

void vanillaSwapAdapterMark(MetricResult& r, MetricProvenance p, const std::string& detail) {
    r.provenance = p;
    r.provenance_detail = detail;
}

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

std::vector<MetricResult> VanillaSwapAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    VanillaSwap& s = *swap_;
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    auto make = [&](Metric m, double v, const std::string& d, const std::string& unit) {
        MetricResult r = metrics::makeMetricResult(m, v, d, unit, MetricRecordSpec().riskClass("RATES"));
        r.value_measure_ccy = 0.0;
        return r;
    };
    if (!(c1 && c2 && c3)) {
        const char* why = "swap curves missing: nothing to carry on";
        out.push_back(make(Metric::CARRY_PNL, 0.0, "Carry PNL (requires curves)", "currency per day"));
        out.push_back(make(Metric::BASIS_PNL, 0.0, "Basis PNL (requires curves)", "currency"));
        out.push_back(make(Metric::FUNDING_PNL, 0.0, "Funding PNL (requires curves)", "currency"));
        for (MetricResult& r : out) vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, why);
        return out;
    }
    const std::vector<double> rates = s.FixedLegAccrRates();
    const double rFixed = rates.empty() ? 0.0 : rates.front();
    double f = 0.0;
    if (!s.m_floatingResetStartDates.empty() && !s.m_floatingResetEndDates.empty())
        f = c2->ForwardRate(s.m_floatingResetStartDates.front(), s.m_floatingResetEndDates.front(),
                            s.m_floatingDayCounter, false, NoFrequency);
    const Date d = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
    const double y = s.DayCounter().YearFraction(d, d + 1);
    // The fixed leg's side: -1 pays fixed (earns the float rate over the fixed), +1 receives it.
    const double side = s.m_fixedPayReceive < 0 ? -1.0 : 1.0;
    out.push_back(make(Metric::CARRY_PNL, side * (rFixed - f) * getNotional() * y, "Carry PNL", "currency per day"));
    MetricResult basis = make(Metric::BASIS_PNL, 0.0, "Basis PNL", "currency");
    vanillaSwapAdapterMark(basis, MetricProvenance::PLACEHOLDER, "single-curve swap: no basis carry is modelled");
    out.push_back(basis);
    MetricResult funding = make(Metric::FUNDING_PNL, 0.0, "Funding PNL", "currency");
    vanillaSwapAdapterMark(funding, MetricProvenance::PLACEHOLDER, "no funding leg is modelled for the swap");
    out.push_back(funding);
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    auto plain = [&](Metric m, double v, const std::string& d) {
        MetricResult r = metrics::makeMetricResult(m, v, d, "currency", MetricRecordSpec());
        r.value_measure_ccy = 0.0;
        return r;
    };
    if (!(c1 && c2 && c3)) {
        for (auto e :
             {std::make_pair(Metric::DAILY_PNL, "Daily PNL"), std::make_pair(Metric::MTM_PNL, "Mark-to-market PnL"),
              std::make_pair(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"),
              std::make_pair(Metric::RPNL, "Realized PnL")}) {
            MetricResult r = plain(e.first, 0.0, e.second);
            vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "swap curves missing: no P&L computed");
            out.push_back(r);
        }
        return out;
    }
    const double npv = s.NPV();
    const auto copy = vanillaSwapAdapterCopy(s);
    const double onCurves = copy->NPV(c1, c2, c3);
    double onPrevious = std::numeric_limits<double>::quiet_NaN();
    if (previous_curve_) {
        onPrevious = copy->NPV(c1, previous_curve_, c3);
        MetricResult r = plain(Metric::CURVE_PNL, onCurves - onPrevious, "Curve PNL");
        r.risk_class = "RATES";
        out.push_back(r);
    }

    {
        MetricResult r = plain(Metric::RESET_PNL, 0.0, "Reset PNL");
        r.risk_class = "RATES";
        r.leg = "FLOATING";
        if (previous_reset_rates_.empty()) {
            vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "no previous reset rates set");
        } else {
            const std::vector<double>& now = s.m_floatingResetRates;
            const std::vector<double>& yf = s.m_floatingResetYearFracs;
            if (now.empty() || now.size() != previous_reset_rates_.size()) {
                vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER,
                                       "previous reset rates do not match the floating periods");
            } else {
                double sum = 0.0;
                for (std::size_t i = 0; i < now.size(); ++i)
                    sum += (now[i] - previous_reset_rates_[i]) * getNotional() * (i < yf.size() ? yf[i] : 0.25);
                r.value = sum;
            }
        }
        out.push_back(r);
    }

    // The swap's NPV is already a present value: the P&L needs no second discounting.
    MetricResult daily = plain(Metric::DAILY_PNL, 0.0, "Daily PNL");
    MetricResult dailyDc = plain(Metric::DISCOUNTED_PNL, 0.0, "Discounted Daily PnL");
    if (previous_curve_) {
        daily.value = dailyDc.value = npv - onPrevious;
    } else {
        vanillaSwapAdapterMark(daily, MetricProvenance::PLACEHOLDER, "no previous curve set");
        vanillaSwapAdapterMark(dailyDc, MetricProvenance::PLACEHOLDER, "no previous curve set");
    }
    out.push_back(daily);
    out.push_back(dailyDc);
    out.push_back(plain(Metric::MTM_PNL, npv, "Mark-to-market PnL"));
    out.push_back(plain(Metric::MTM_PNL_DC, npv, "Discounted Mark-to-market PnL"));
    MetricResult realized = plain(Metric::RPNL, getTradeState().realized_pnl, "Realized PnL");
    if (!getTradeState().initialized)
        vanillaSwapAdapterMark(realized, MetricProvenance::PLACEHOLDER, "no trade state: nothing realized recorded");
    out.push_back(realized);

    if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
        for (const auto& h : attributionHorizonList()) {
            const auto it = bucket_snapshots_->find(h.second);
            if (it == bucket_snapshots_->end() || !it->second) continue;
            auto horizon = [&](Metric m, double v, const std::string& d) {
                MetricResult r = plain(m, v, d);
                r.currency = ccy;
                r.risk_class = "RATES";
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", h.first);
                if (std::isnan(v))
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "the swap could not be priced on the snapshot of horizon " + h.first);
                return r;
            };
            const std::string context = "VanillaSwapAdapter: horizon " + h.first;
            const std::string horizonText = "Horizon PNL: " + h.first;
            const std::string changeText = "Price Change PnL (" + h.first + ")";
            std::string unreadable;
            double hp = std::numeric_limits<double>::quiet_NaN();
            try {
                hp = npv - pvWithSnapshot(*it->second, &unreadable);
            } catch (...) {
                appendFlagged(out, horizon(Metric::HORIZON_PNL, hp, horizonText), context);
                appendFlagged(out, horizon(Metric::PRICE_CHANGE_PNL, hp, changeText), context);
                continue;
            }
            MetricResult pnl = horizon(Metric::HORIZON_PNL, hp, horizonText);
            MetricResult change = horizon(Metric::PRICE_CHANGE_PNL, hp, changeText);
            if (!unreadable.empty()) {
                // Priced on a curve that is not the horizon's: no figure of that horizon.
                setProvenance(pnl, MetricProvenance::ERROR_FALLBACK, context + ": " + unreadable);
                setProvenance(change, MetricProvenance::ERROR_FALLBACK, context + ": " + unreadable);
            }
            out.push_back(pnl);
            out.push_back(change);
            const CurvePtr sc = snapshotCurve(*it->second);
            // A horizon whose curve P&L cannot be priced keeps its row, flagged: the other
            // horizons go on.
            if (sc)
                appendOrFlag(
                    out, context,
                    [&](double v) { return horizon(Metric::CURVE_PNL, v, "Curve PNL (" + h.first + ")"); },
                    [&] { return onCurves - copy->NPV(c1, sc, c3); });
        }
    }

    if (previous_curve_ && c2) {
        const RateMetricBuilder rateRecord = [this](Metric m, double v, const std::string& d, const std::string& unit) {
            return makeRateMetricResult(m, v, d, unit);
        };
        try {
            RateAttributionDecomposition in;
            const Date r0 = c2->m_referenceDate;
            const double T = s.MDuration();
            std::string averageNote;
            const double u = averageParRateChange(*previous_curve_, *c2, r0, s.EndDate(), averageNote);
            in.rate_level = negativeProduct(T, u);
            // A tenor the curves cannot answer keeps its rows, NaN and flagged, and the curve shape
            // total it would have added to is no total.
            std::string shapeFailures, levelFailures;
            if (krd_calculation_enabled_) {
                std::map<std::string, double> exposures;
                for (const MetricResult& r : calculateKRDMetrics())
                    if (!r.bucket_spec.bucket_value.empty()) exposures[r.bucket_spec.bucket_value] = r.value;
                if (!exposures.empty()) {
                    const std::vector<std::string> tenors = getDefaultKrdTenors();
                    in.curve_shape = curveShapeEffect(exposures, *previous_curve_, *c2, u, r0, tenors,
                                                      &in.curve_shape_by_tenor, &shapeFailures);
                    rateLevelEffectByTenor(exposures, *previous_curve_, *c2, r0, tenors, in.rate_level_by_tenor,
                                           &levelFailures);
                    for (const std::string& t : tenors) {
                        if (exposures.count(t) == 0) continue;
                        in.curve_shape_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                        in.rate_level_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                    }
                    if (!shapeFailures.empty()) in.curve_shape = std::numeric_limits<double>::quiet_NaN();
                }
            }
            double c = 0.0;
            for (const MetricResult& r : calculateCarryMetrics())
                if (r.metric_ == Metric::CARRY_PNL && r.bucket_spec.bucket_schema == "TOTAL" &&
                    r.bucket_spec.bucket_value.empty())
                    c = r.value;
            std::string carryFailure;
            if (std::fabs(c) >= 1e-18) {
                in.carry = safeDivide(c, std::max(1e-12, std::fabs(npv)));
            } else {
                try {
                    in.carry = (s.MarketParRate() - c2->ParRate(r0 + 1)) * T / 365.0;
                } catch (...) {
                    in.carry = std::numeric_limits<double>::quiet_NaN();
                    carryFailure = currentExceptionText();
                }
            }
            std::vector<MetricResult> built = buildRateAttributionMetrics(in, "Swap", "fraction", rateRecord);
            for (MetricResult& r : built) {
                const bool total = r.bucket_spec.bucket_value.empty();
                const bool failed = total || std::isnan(r.value);
                if (r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO && failed && !shapeFailures.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: curve shape effect: " + shapeFailures);
                else if (r.metric_ == Metric::RATE_LEVEL_EFFECT_PORTFOLIO && !total && std::isnan(r.value) &&
                         !levelFailures.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: rate level effect: " + levelFailures);
                else if (r.metric_ == Metric::CARRY_EFFECT_PORTFOLIO && total && !carryFailure.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: carry effect: " + carryFailure);
                if (!averageNote.empty() && total && r.provenance == MetricProvenance::NORMAL &&
                    (r.metric_ == Metric::RATE_LEVEL_EFFECT_PORTFOLIO ||
                     r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO))
                    setProvenance(r, MetricProvenance::DEGRADED, "VanillaSwapAdapter: " + averageNote);
            }
            out.insert(out.end(), built.begin(), built.end());
        } catch (...) {
            // The rate split is an explanation on top of the P&L: without it the P&L still stands,
            // and its records say why they hold no figure.
            RateAttributionDecomposition failed;
            failed.rate_level = failed.curve_shape = failed.credit_spread = failed.carry =
                std::numeric_limits<double>::quiet_NaN();
            for (MetricResult& r : buildRateAttributionMetrics(failed, "Swap", "fraction", rateRecord))
                appendFlagged(out, std::move(r), "VanillaSwapAdapter: rate attribution");
        }
    }

    bool basis = false;
    for (const MetricResult& r : calculateCarryMetrics())
        if (r.metric_ == Metric::CARRY_PNL || r.metric_ == Metric::BASIS_PNL) {
            basis = basis || r.metric_ == Metric::BASIS_PNL;
            out.push_back(r);
        }
    if (!basis) {
        MetricResult r = plain(Metric::BASIS_PNL, 0.0, "Basis PNL");
        r.risk_class = "RATES";
        r.measure_currency = ccy;
        vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "no basis carry is modelled");
        out.push_back(r);
    }
    MetricResult count = metrics::makeMetricResult(Metric::TRADE_COUNT, 1.0, "Trade Count", "count",
                                                   MetricRecordSpec().measureCurrency(ccy));
    out.push_back(count);
    const auto unified = calculateUnifiedAttributionMetrics();
    out.insert(out.end(), unified.begin(), unified.end());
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
    if (simulated) {
        try {
            const Date d = exposureDate();
            for (const auto& e : pfe_calculator_->calculateSwapEECurve(*this, d)) {
                MetricResult r = makeRateMetricResult(Metric::EE, e.second, "EE at " + e.first.text(), "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", e.first.text());
                r.risk_class = "CREDIT";
                out.push_back(r);
            }
            const double level = pfe_calculator_->getConfig().confidence_level;
            for (const auto& e : pfe_calculator_->calculateSwapPFECurve(*this, d)) {
                MetricResult r = makeRateMetricResult(Metric::PFE, e.second, "PFE at " + e.first.text(), "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", e.first.text());
                r.risk_class = "CREDIT";
                r.confidence_level = level;
                out.push_back(r);
            }
        } catch (const std::exception&) {
        }
    }
    if (!credit_curve_) return out;
    const double npv = swap_->NPV();
    auto creditRecord = [&](Metric m, double v, const std::string& d) {
        return metrics::makeMetricResult(m, v, d, "currency",
                                         MetricRecordSpec().riskClass("CREDIT").measureCurrency(ccy));
    };
    try {
        double x = 0.0;
        std::string failure;
        if (simulated) {
            try {
                x = pfe_calculator_->calculateSwapCVA(*this, exposureDate(), credit_curve_, recovery_rate_);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        bool closedForm = false;
        if (x == 0.0) {
            const Date d0 = swap_->m_referenceDate.IsNull() ? swap_->m_SettlementDate : swap_->m_referenceDate;
            const Date m = swap_->EndDate();
            const double pd = d0 < m ? credit_curve_->DefaultProbability(d0, m) : 0.0;
            x = pd * (1.0 - recovery_rate_) * std::max(npv, 0.0);
            closedForm = simulated;
        }
        MetricResult r = creditRecord(Metric::CVA, x, "Credit Valuation Adjustment");
        if (closedForm)
            vanillaSwapAdapterMark(r, MetricProvenance::DEGRADED,
                                   failure.empty()
                                       ? "simulated CVA was 0: PD x LGD x max(NPV, 0) to maturity"
                                       : "simulated CVA failed (" + failure + "): PD x LGD x max(NPV, 0) to maturity");
        out.push_back(r);
    } catch (const std::exception&) {
    }
    try {
        out.push_back(creditRecord(Metric::DFE, std::max(npv, 0.0), "Default Risk Exposure"));
    } catch (const std::exception&) {
    }
    return out;
}

} // namespace metrics
} // namespace kez
