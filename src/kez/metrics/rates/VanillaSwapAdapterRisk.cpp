// The vanilla swap adapter's risk records: DV01 and convexity by revaluation on parallel bumps,
// key-rate DV01s, the reset-rate DV01 and roll-down, and VaR/ES from its calculator.
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/VanillaSwapAdapterDetail.hpp"
#include "kez/metrics/risk/KeyRateDuration.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

using vanilla_swap_adapter_detail::kSwapCcy;
using vanilla_swap_adapter_detail::kSwapPerBp;
using vanilla_swap_adapter_detail::kSwapPerBp2;
using vanilla_swap_adapter_detail::kSwapYears;
using vanilla_swap_adapter_detail::VanillaSwapAdapterCurve;
using vanilla_swap_adapter_detail::VanillaSwapAdapterCurves;
using vanilla_swap_adapter_detail::VanillaSwapRecord;

namespace {

const double kVanillaSwapAdapterBp = 0.0001;
const char* const kVanillaSwapAdapterNoCurve = "Valuation curve not set for vanilla swap";

// A bumped curve is read for one revaluation, a few dozen dates each asked once or twice: its day
// cache would only look for days it never holds. Without it every factor is the same number,
// computed from the same time.
VanillaSwapAdapterCurve vanillaSwapAdapterReadOnce(const YieldCurve& bumped) {
    const VanillaSwapAdapterCurve c = boost::make_shared<YieldCurve>(bumped);
    c->suspendDayFactors(true);
    return c;
}

VanillaSwapAdapterCurve vanillaSwapAdapterShift(const VanillaSwapAdapterCurve& c, double shift) {
    if (!c) return VanillaSwapAdapterCurve();
    const VanillaSwapAdapterCurve bumped = c->BumpedCurve(shift);
    bumped->suspendDayFactors(true);
    return bumped;
}

// The values on the curve with one pillar moved up and then down. BumpPillars may complete the
// curve's calendar, so a curve without one is bumped on a copy (one for both directions): the
// adapter's curves stay as they were given; one with a calendar is only read. The bumped curves
// are read for this call alone and live on the stack, so a revaluation reads them without a copy.
template <typename Value>
std::pair<double, double> vanillaSwapAdapterPillar(const VanillaSwapAdapterCurve& c, const Period& p, double shift,
                                                   const Value& value) {
    const VanillaSwapAdapterCurve copy = c->m_calendar ? VanillaSwapAdapterCurve() : c->Clone();
    YieldCurve& source = copy ? *copy : *c;
    YieldCurve upCurve = source.BumpPillars(p, shift);
    upCurve.suspendDayFactors(true);
    const VanillaSwapAdapterCurve up(VanillaSwapAdapterCurve(), &upCurve);
    const double vu = value(up);
    // Continuous zero rates interpolated linearly store the rates as they are: the bump down is
    // the bump up with the one moved pillar set again (the reference pillar too where it repeats
    // the first), on the same dates and so the same nodes, which keep their search index. Any
    // other curve is bumped down afresh.
    const std::vector<Period>& tenors = upCurve.m_pillarTenors;
    const auto k = std::find(tenors.begin(), tenors.end(), p);
    const std::size_t inserted = upCurve.m_dates.size() == tenors.size() + 1 ? 1 : 0;
    if (upCurve.m_interpolatedVariable != 1 || upCurve.m_interpolationMethod != 2 || k == tenors.end() ||
        std::count(tenors.begin(), tenors.end(), p) != 1 || upCurve.m_dates.size() != upCurve.m_variables.size() ||
        upCurve.m_interpolation.X.values() != upCurve.m_times ||
        (inserted == 0 && upCurve.m_dates.size() != tenors.size())) {
        YieldCurve downCurve = source.BumpPillars(p, -shift);
        downCurve.suspendDayFactors(true);
        return {vu, value(VanillaSwapAdapterCurve(VanillaSwapAdapterCurve(), &downCurve))};
    }
    const std::size_t i = static_cast<std::size_t>(k - tenors.begin());
    const double rate =
        source.ZeroRate(upCurve.m_dates[i + inserted], DayCounter(DayCounter::NONE), true, Continuous) - shift;
    upCurve.m_variables[i + inserted] = rate;
    if (inserted == 1 && i == 0) upCurve.m_variables[0] = rate;
    upCurve.m_interpolation.Y = upCurve.m_variables;
    return {vu, value(up)};
}

int vanillaSwapAdapterMonthsPerPeriod(int f) {
    switch (f) {
    case 1: return 12;
    case 2: return 6;
    case 3: return 4;
    case 6: return 2;
    case 12: return 1;
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return std::max(1, 12 / f);
    default: return 3;
    }
}

int vanillaSwapAdapterTenorMonths(const std::string& tenor) {
    if (tenor.size() <= 1) return 0;
    try {
        const int n = std::stoi(tenor.substr(0, tenor.size() - 1));
        const char u = tenor.back();
        if (u == 'M' || u == 'm') return n;
        if (u == 'Y' || u == 'y') return 12 * n;
    } catch (...) {
        // A key-rate tenor that is no number of months or years is a caller's mistake, not a tenor to
        // drop from the key-rate list unseen.
        throw std::invalid_argument("VanillaSwapAdapter: key-rate tenor \"" + tenor +
                                    "\" is not a number of months or years");
    }
    return 0;
}

BumpSpec vanillaSwapAdapterBump(const char* method) { return BumpSpec("RATE", method, "BP", kVanillaSwapAdapterBp); }

} // namespace

// ------------------------------------------------------------------------------------------------
// Risk

// The key-rate tenors the swap's periods can resolve, each with its record as declared; none when
// the key rates are off or the swap lacks a curve. A tenor that is no number of months or years
// fails the call (a caller's mistake).
VanillaSwapAdapter::KeyRates VanillaSwapAdapter::keyRates() const {
    KeyRates kr;
    if (!krd_calculation_enabled_ || !swap_) return kr;
    const CurvePtr c1 = swap_->m_fixedDiscountCurve, c2 = swap_->m_floatingEstimationCurve,
                   c3 = swap_->m_floatingDiscountCurve;
    if (!c1 || !c2 || !c3 || c1->m_referenceDate.IsNull()) return kr;
    auto fixedFreq = swap_->m_FixedFrequency != NoFrequency ? swap_->m_FixedFrequency : swap_->m_fixedPaymentFrequency;
    auto floatFreq =
        swap_->m_FloatingFrequency != NoFrequency ? swap_->m_FloatingFrequency : swap_->m_floatPaymentFrequency;
    const int minMonths = std::max(vanillaSwapAdapterMonthsPerPeriod(static_cast<int>(fixedFreq)),
                                   vanillaSwapAdapterMonthsPerPeriod(static_cast<int>(floatFreq)));
    const std::string ccy = getCurrency();
    for (const std::string& tenor : getKrdTenors()) {
        if (vanillaSwapAdapterTenorMonths(tenor) < minMonths) continue;
        kr.tenors.push_back(tenor);
        MetricResult r = metrics::makeMetricResult(Metric::KRD, std::numeric_limits<double>::quiet_NaN(),
                                                   "Key Rate DV01 at " + tenor, "currency per 1bp",
                                                   MetricRecordSpec()
                                                       .currency(ccy)
                                                       .bucket("BY_TENOR", tenor)
                                                       .riskClass("RATES")
                                                       .riskFactor("IR:SWAP_CURVE:" + ccy)
                                                       .measureCurrency(ccy));
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        r.bump_spec = vanillaSwapAdapterBump("KEY_RATE");
        kr.records.push_back(std::move(r));
    }
    return kr;
}

// The key-rate DV01s of `tenors`, in order.
std::vector<double> VanillaSwapAdapter::keyRateValues(const std::vector<std::string>& tenors) const {
    const CurvePtr c1 = swap_->m_fixedDiscountCurve, c2 = swap_->m_floatingEstimationCurve,
                   c3 = swap_->m_floatingDiscountCurve;
    const bool sameDiscount = c3 == c1;
    const bool sameEstimation = c2 == c1;
    std::vector<Period> keys;
    for (const std::string& tenor : tenors) keys.emplace_back(tenor);
    // Every key of the list moves on one grid per curve, so that the buckets add up to the
    // parallel DV01.
    const KeyRateGrid g1(*c1, keys);
    const std::unique_ptr<KeyRateGrid> g2(sameEstimation ? nullptr : new KeyRateGrid(*c2, keys));
    const std::unique_ptr<KeyRateGrid> g3(sameDiscount ? nullptr : new KeyRateGrid(*c3, keys));
    auto bumped = [](const KeyRateGrid& g, std::size_t k, double h) {
        return vanillaSwapAdapterReadOnce(g.bumped(k, h));
    };
    const VanillaSwap& warm = repricing_copy_->warm(*swap_, c2);
    std::vector<double> values;
    values.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const CurvePtr c1u = bumped(g1, k, kVanillaSwapAdapterBp), c1d = bumped(g1, k, -kVanillaSwapAdapterBp);
        const CurvePtr c2u = g2 ? bumped(*g2, k, kVanillaSwapAdapterBp) : c1u,
                       c2d = g2 ? bumped(*g2, k, -kVanillaSwapAdapterBp) : c1d;
        const CurvePtr c3u = g3 ? bumped(*g3, k, kVanillaSwapAdapterBp) : c1u,
                       c3d = g3 ? bumped(*g3, k, -kVanillaSwapAdapterBp) : c1d;
        const double vu = warm.Value(c1u, c2u, c3u), vd = warm.Value(c1d, c2d, c3d);
        values.push_back((vd - vu) * 0.5);
    }
    return values;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateKRDMetrics() const {
    std::vector<MetricResult> out;
    KeyRates kr = keyRates();
    if (kr.tenors.empty()) return out;
    Figures figures(out);
    figures.family(std::move(kr.records), [&] { return keyRateValues(kr.tenors); });
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateRiskMetrics() const {
    return collectRecords([this](MetricRecordSink& sink) { calculateRiskMetricsInto(sink); });
}

void VanillaSwapAdapter::calculateRiskMetricsInto(MetricRecordSink& sink) const {
    if (!swap_) return;
    sink.reserve(12);
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    const std::string factor = "IR:SWAP_CURVE:" + ccy;
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    const bool allCurves = c1 && c2 && c3;

    const BumpSpec absolute = vanillaSwapAdapterBump("ABSOLUTE"), none;
    const BumpSpec parallelBump = vanillaSwapAdapterBump("PARALLEL"), butterfly = vanillaSwapAdapterBump("BUTTERFLY"),
                   nonParallel = vanillaSwapAdapterBump("NON_PARALLEL"),
                   keyRateBump = vanillaSwapAdapterBump("KEY_RATE");
    const auto declared = [&](Metric metric, std::string_view description, int unit, const BumpSpec& bump) {
        return VanillaSwapRecord(metric, description, unit, ccy).factor(factor).bump(bump);
    };
    // Every revaluation reads the kept copy: its legs (schedules, fixings) are cut at the curves'
    // reference date, which no bump moves, so only the curves' discount factors and forwards are
    // read afresh. Curves that give the same numbers are one curve here, bumped once, and each
    // date's factor is found once for every leg that reads it.
    const VanillaSwap* warm = allCurves ? &repricing_copy_->warm(s, c2) : nullptr;
    auto value = [&](const CurvePtr& a, const CurvePtr& b, const CurvePtr& c) { return warm->Value(a, b, c); };
    const VanillaSwapAdapterCurves one(c1, c2, c3);
    // DV01 and convexity by revaluation: every curve of the swap moved in parallel by one basis
    // point either way.
    struct Parallel {
        double up, down, base;
    };
    FigureInput parallel([&] {
        auto shifted = [&](double h) {
            const CurvePtr a = vanillaSwapAdapterShift(one.c1, h);
            const CurvePtr b = one.c2 == one.c1 ? a : vanillaSwapAdapterShift(one.c2, h);
            const CurvePtr c = one.c3 == one.c1 ? a : one.c3 == one.c2 ? b : vanillaSwapAdapterShift(one.c3, h);
            return value(a, b, c);
        };
        const double vu = shifted(kVanillaSwapAdapterBp), vd = shifted(-kVanillaSwapAdapterBp);
        return Parallel{vu, vd, value(one.c1, one.c2, one.c3)};
    });
    KeyRates kr = keyRates();
    FigureInput keyRateDv01s([&] { return keyRateValues(kr.tenors); });
    // A tenor listed twice reads its last bucket.
    const auto keyRate = [&](const char* tenor) {
        double v = 0.0;
        for (std::size_t k = 0; k < kr.tenors.size(); ++k)
            if (kr.tenors[k] == tenor) v = keyRateDv01s()[k];
        return v;
    };
    const auto hasTenor = [&kr](const char* tenor) {
        for (const std::string& t : kr.tenors)
            if (t == tenor) return true;
        return false;
    };

    Figures figures(sink);
    // The fixed leg's figures alone: the two legs' PVBPs and annuities carry opposite signs and
    // nearly cancel, which tells nothing about the basis point of the fixed rate.
    figures.add(
        declared(Metric::DV01, "Price Value of Basis Point (PVBP)", kSwapPerBp, absolute).bucket("SUB_METRIC", "PVBP"),
        [&s] { return s.FixedLegPVBP(); });
    if (allCurves)
        figures.add(declared(Metric::DV01, "DV01 (Dollar Duration)", kSwapPerBp, absolute).bucket("SUB_METRIC", "DV01"),
                    [&] {
                        const Parallel& p = parallel();
                        return (p.down - p.up) * 0.5;
                    });
    figures.add(declared(Metric::DURATION, "Duration", kSwapYears, absolute), [&s] { return s.Duration(); });
    figures.add(declared(Metric::EFFECTIVE_DURATION, "Modified Duration", kSwapYears, absolute),
                [&s] { return s.MDuration(); });
    figures.add(declared(Metric::ANNUITY, "Annuity", kSwapCcy, none), [&s] { return s.FixedLegAnnuity(); });
    if (allCurves)
        figures.add(declared(Metric::CONVEXITY, "Convexity", kSwapPerBp2, parallelBump), [&] {
            const Parallel& p = parallel();
            return p.down + p.up - 2.0 * p.base;
        });
    if (kr.tenors.size() >= 3 && hasTenor("2Y") && hasTenor("5Y") && hasTenor("10Y"))
        figures.add(declared(Metric::BUTTERFLY_DV01, "Butterfly DV01", kSwapPerBp, butterfly),
                    [&] { return keyRate("5Y") - 0.5 * keyRate("2Y") - 0.5 * keyRate("10Y"); });
    if (kr.tenors.size() >= 2 && hasTenor("2Y") && hasTenor("10Y"))
        figures.add(declared(Metric::CURVE_DV01, "Curve DV01 (Steepening/Flattening)", kSwapPerBp, nonParallel),
                    [&] { return keyRate("2Y") - keyRate("10Y"); });

    if (allCurves && !s.m_floatingResetStartDates.empty() && !s.m_floatingResetEndDates.empty()) {
        const std::string resetFactor = "IR:RESET_RATE:" + ccy;
        figures.add(VanillaSwapRecord(Metric::RESET_DV01, "Reset Rate DV01", kSwapPerBp, ccy)
                        .factor(resetFactor)
                        .leg("FLOATING")
                        .bump(keyRateBump),
                    [&] {
                        const int days = s.m_floatingResetEndDates.front() - s.m_floatingResetStartDates.front();
                        const Period p = days > 365   ? Period(days / 365, Years)
                                         : days > 186 ? Period(1, Years)
                                         : days > 93  ? Period(6, Months)
                                         : days > 31  ? Period(3, Months)
                                                      : Period(1, Months);
                        const auto moved = vanillaSwapAdapterPillar(
                            c2, p, kVanillaSwapAdapterBp, [&](const CurvePtr& b) { return value(one.c1, b, one.c3); });
                        return (moved.second - moved.first) * 0.5;
                    });
        figures.add(declared(Metric::ROLL_DOWN, "Roll Down", kSwapCcy, none), [&] {
            const Date start = s.m_floatingResetStartDates.front(), end = s.m_floatingResetEndDates.front();
            const Date ref = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
            const Date next = ref.Advance(1, Days);
            const DayCounter& dc = s.m_floatingDayCounter;
            const double f0 = c2->ForwardRate(start, end, dc, false, NoFrequency);
            const double f1 = next < end ? c2->ForwardRate(next, end, dc, false, NoFrequency) : f0;
            return dc.YearFraction(start, end) * getNotional() * (f0 - f1);
        });
    }
    if (!kr.tenors.empty()) figures.family(std::move(kr.records), [&] { return keyRateDv01s(); });

    if (pfe_calculator_) {
        const double level = pfe_calculator_->getConfig().confidence_level;
        const bool haveCurve = static_cast<bool>(getValuationCurve());
        // The VaR and the ES of a horizon come from one simulation of it.
        SwapPFECalculator::HorizonExposures exposures(*pfe_calculator_, *this, exposureDate());
        for (int kind = 0; kind < 2; ++kind) {
            const Metric metric = kind == 0 ? Metric::VAR : Metric::ES;
            for (const Period& h : pfe_calculator_->getConfig().horizons) {
                const std::string label = h.text();
                MetricResult r = record(metric, std::numeric_limits<double>::quiet_NaN(),
                                        (kind == 0 ? "VaR at " : "ES at ") + label, "currency", "BY_HORIZON", label);
                r.confidence_level = level;
                figures.add(std::move(r), [&, kind] {
                    if (!haveCurve) throw std::runtime_error(kVanillaSwapAdapterNoCurve);
                    const SwapPFECalculator::HorizonExposure& e = exposures.at(h);
                    return kind == 0 ? e.var : e.es;
                });
            }
        }
    }
}

} // namespace metrics
} // namespace kez
