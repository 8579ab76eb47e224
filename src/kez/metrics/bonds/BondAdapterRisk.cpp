// The bond adapter's risk side: sensitivities with their fallbacks (analytic, curve bumps, yield
// bumps), key rates, the Monte Carlo VaR and ES records, the benchmark comparisons, and the hooks
// that hand a horizon and a level to the attached calculators.
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/VaRPFEAuditReporter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/BondVaRHorizonLosses.hpp"
#include "kez/metrics/risk/KeyRateDuration.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

constexpr double kBondRiskBp = 0.0001;

bool bondRiskUsable(double x) { return std::isfinite(x) && x != 0.0; }

// A bond routine's figure, 0 when it throws (the fallbacks then take over); the failure's text is
// added to `failures`, so that the record the fallback makes says why it was needed.
template <class F>
double bondRiskOrZero(F f, std::string& failures) {
    try {
        const double v = f();
        return std::isfinite(v) ? v : 0.0;
    } catch (...) {
        failures += (failures.empty() ? "" : "; ") + currentExceptionText();
        return 0.0;
    }
}

double bondRiskPriceOn(Bond& bond, const YieldCurve& curve) {
    return bond.Price(boost::make_shared<YieldCurve>(curve));
}

// (P(C - 1bp) - P(C + 1bp)) / 2 on the parallel-bumped curve; 0 when either price is 0.
double bondRiskCurveDv01(Bond& bond, const YieldCurve& curve) {
    const double up = bondRiskPriceOn(bond, curve.BumpCurve(kBondRiskBp));
    const double down = bondRiskPriceOn(bond, curve.BumpCurve(-kBondRiskBp));
    if (up == 0.0 || down == 0.0) return 0.0;
    return (down - up) * 0.5;
}

// The curve's par rate for a life of t years: the curve's own at whole years, read linearly between
// them. The curve's par rate of a broken life ends on a short period of its own, which moves it by
// about 1e-7 from one day's life to the next even on a flat curve: more than a day's roll-down.
double bondRiskParRateForLife(const YieldCurve& curve, double t) {
    const double lo = std::floor(t), hi = std::ceil(t);
    if (!(t > 1.0) || lo == hi) return curve.ParRate(t);
    const double w = t - lo;
    return (1.0 - w) * curve.ParRate(lo) + w * curve.ParRate(hi);
}

// A calculator from the defaults at 95% with the adapter's path count and the given horizons.
template <class Calc, class Config>
boost::shared_ptr<Calc> bondRiskDefaultCalculator(int paths, std::initializer_list<const char*> horizons) {
    Config config;
    config.confidence_level = 0.95;
    config.num_simulations = paths;
    config.horizons.clear();
    for (const char* h : horizons) config.horizons.emplace_back(h);
    config.rate_model = 1;
    return boost::make_shared<Calc>(config);
}

std::string bondRiskTwoDecimals(double level) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", level);
    return text;
}

} // namespace

std::mutex& bondAdapterTreeMutex() {
    static std::mutex m;
    return m;
}

Date BondAdapter::hookValuationDate() const {
    return valuation_curve_ ? valuation_curve_->m_referenceDate : positionToday();
}

std::vector<MetricResult> BondAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_) return out;

    // Bond routines keep solver state in the bond: they run on a private copy.
    const std::unique_ptr<Bond> work = workingCopy();
    auto* frb = dynamic_cast<FixedRateBond*>(work.get());
    auto* callable = dynamic_cast<CallableBond*>(work.get());

    const boost::shared_ptr<YieldCurve> C = getValuationCurve();
    const double N = getNotional();
    const std::string ccy = getCurrency();
    const std::string irFactor = "IR:SWAP_CURVE:" + ccy;
    // Amounts (Delta, DV01, CS01, roll-down) carry the position's sign, as its PV does, so that a
    // long and an equal short net to 0; ratios (durations, convexity) do not.
    const double s = positionSign();

    // What the fallbacks absorbed: the base price and yield for the whole list, each figure's own
    // steps for its record. A record made by a fallback is DEGRADED with these texts; a figure that
    // no route could make is a NaN record flagged ERROR_FALLBACK.
    std::string baseFailure, stepFailure;
    auto note = [](std::string& failures, const std::string& what) {
        failures += (failures.empty() ? "" : "; ") + what + ": " + currentExceptionText();
    };

    double p100 = 0.0;
    if (C) {
        try {
            const double P = work->Price(C);
            if (std::isfinite(P) && std::fabs(P) > 1e-10) p100 = N > 0.0 ? P / N * 100.0 : P;
        } catch (...) {
            note(baseFailure, "price on the curve");
        }
    }
    if (p100 <= 0.0 && market_price_ > 0.0) {
        try {
            const double A = work->AccruedInterest();
            p100 = (N > 0.0 ? A / N * 100.0 : A) + market_price_;
        } catch (...) {
            note(baseFailure, "accrued interest");
            p100 = market_price_;
        }
    }

    // The par rate of the pricing curve at maturity stands for the bond's yield in every fallback.
    double y = std::numeric_limits<double>::quiet_NaN();
    if (C) {
        try {
            y = C->ParRate(work->MaturityDate());
        } catch (...) {
            note(baseFailure, "par rate at maturity");
        }
    }
    const double h = kBondRiskBp;
    auto orZero = [&](auto f) { return bondRiskOrZero(f, stepFailure); };
    auto P = [&](double x) { return orZero([&] { return work->DirtyPrice(x); }); };
    auto FD = [&](double x) {
        if (!std::isfinite(x)) return 0.0;
        const double p0 = P(x), pu = P(x + h), pd = P(x - h);
        if (!(p0 > 0.0 && pu > 0.0 && pd > 0.0)) return 0.0;
        return (pd - pu) / (2.0 * h * p0);
    };
    auto yieldPricesPositive = [&](double x) { return std::isfinite(x) && P(x) > 0.0 && P(x + h) > 0.0 && P(x - h) > 0.0; };

    auto record = [&](Metric metric, double value, const std::string& description, const std::string& unit,
                      UnitCode code, const std::string& currency, const std::string& riskClass,
                      const std::string& factor, const BumpSpec& bump, const std::string& measure) {
        MetricResult r = metrics::makeMetricResult(
            metric, value, description, unit,
            MetricRecordSpec().currency(currency).riskClass(riskClass).riskFactor(factor).measureCurrency(measure));
        // A record without a measure currency has no value in it.
        if (measure.empty()) r.value_measure_ccy = 0.0;
        r.unit_code = code;
        r.bump_spec = bump;
        return r;
    };
    const BumpSpec rateAbs("RATE", "ABSOLUTE", "BP", h);
    const BumpSpec rateParallel("RATE", "PARALLEL", "BP", h);
    // One failing figure never stops the others: its record stays, NaN and flagged, with the reason.
    auto guarded = [&](MetricResult lead, auto step) {
        stepFailure.clear();
        const std::size_t before = out.size();
        try {
            step();
        } catch (...) {
            out.resize(before);
            const std::string text = currentExceptionText();
            setProvenance(lead, MetricProvenance::ERROR_FALLBACK,
                          "the figure could not be computed: " + text +
                              (stepFailure.empty() ? std::string() : "; after " + stepFailure) +
                              (baseFailure.empty() ? std::string() : "; base: " + baseFailure));
            out.push_back(lead);
            return;
        }
        std::string failures = stepFailure;
        if (!baseFailure.empty()) failures += (failures.empty() ? "base: " : "; base: ") + baseFailure;
        if (failures.empty()) return;
        if (out.size() == before) {
            setProvenance(lead, MetricProvenance::ERROR_FALLBACK, "no route gave the figure: " + failures);
            out.push_back(lead);
            return;
        }
        for (std::size_t i = before; i < out.size(); ++i)
            if (out[i].provenance == MetricProvenance::NORMAL)
                setProvenance(out[i], MetricProvenance::DEGRADED, "computed by a fallback after: " + failures);
    };
    auto lead = [&](Metric metric, const char* description, const char* unit, UnitCode code,
                    const std::string& riskClass, const std::string& factor) {
        return record(metric, std::numeric_limits<double>::quiet_NaN(), description, unit, code, ccy, riskClass, factor,
                      BumpSpec(), ccy);
    };

    if (C) {
        // Delta, in currency per 1bp.
        guarded(lead(Metric::DELTA, "Delta (Price Sensitivity)", "currency per 1bp", UnitCode::CCY_PER_BP, "RATES",
                     irFactor),
                [&] {
                    double D1 = orZero([&] { return work->MDuration(C); });
                    double price = orZero([&] { return work->Price(C); });
                    if (price == 0.0) {
                        price = P(y);
                        if (callable != nullptr) {
                            if (yieldPricesPositive(y)) D1 = FD(y);
                        } else if (frb != nullptr) {
                            D1 = frb->MDurationCHN(y);
                        }
                    }
                    const double delta = -D1 * price * h * s;
                    if (bondRiskUsable(price) && bondRiskUsable(D1) && std::isfinite(delta))
                        out.push_back(record(Metric::DELTA, delta, "Delta (Price Sensitivity)", "currency per 1bp",
                                             UnitCode::CCY_PER_BP, ccy, "RATES", irFactor, rateAbs, ccy));
                });

        // Effective (callable) or modified duration.
        const char* const plainDuration = "Effective duration (modified duration of the bond; no option)";
        guarded(lead(Metric::EFFECTIVE_DURATION, plainDuration, "years", UnitCode::YEAR, "RATES", irFactor), [&] {
            double t = 0.0;
            std::string description = plainDuration;
            const boost::shared_ptr<YieldCurve> Cp = valuation_curve_ ? valuation_curve_ : benchmark_curve_;
            bool treeThrew = false;
            if (callable != nullptr && Cp) {
                try {
                    double e;
                    {
                        const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                        e = work->EffectiveDuration(Cp, h);
                    }
                    if (bondRiskUsable(e)) {
                        t = e;
                        description = "Effective Duration (Callable, BDT bump)";
                    }
                } catch (...) {
                    treeThrew = true;
                    note(stepFailure, "tree effective duration");
                }
            }
            if (t == 0.0 && !treeThrew) t = orZero([&] { return work->MDuration(C); });
            if (t == 0.0) {
                if (yieldPricesPositive(y))
                    t = FD(y);
                else if (frb != nullptr)
                    t = frb->MDurationCHN(y);
            }
            if (bondRiskUsable(t))
                out.push_back(record(Metric::EFFECTIVE_DURATION, t, description, "years", UnitCode::YEAR, ccy, "RATES",
                                     irFactor, rateAbs, ccy));
        });

        // Macaulay duration.
        guarded(lead(Metric::DURATION, "Macaulay Duration", "years", UnitCode::YEAR, "RATES", irFactor), [&] {
            double d = orZero([&] { return work->Duration(C); });
            if (d == 0.0) {
                if (frb != nullptr) {
                    d = frb->DurationCHN(y);
                } else if (yieldPricesPositive(y)) {
                    const int code = static_cast<int>(work->CouponFrequency());
                    const double f = (code == 2 || code == 4 || code == 12) ? code : 1.0;
                    d = (1.0 + y / f) * FD(y);
                }
            }
            if (bondRiskUsable(d))
                out.push_back(record(Metric::DURATION, d, "Macaulay Duration", "years", UnitCode::YEAR, ccy, "RATES",
                                     irFactor, rateAbs, ccy));
        });

        // Convexity: the tree, the CHN closed form, then bumped prices.
        guarded(lead(Metric::CONVEXITY, "Convexity", "currency per 1bp^2", UnitCode::CCY_PER_BP2, "RATES", irFactor),
                [&] {
                    if (callable != nullptr && p100 > 0.0 && callable->m_tree) {
                        try {
                            double v;
                            {
                                const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                                v = callable->m_tree->Convexity(p100, h, 1e-6);
                            }
                            if (std::isfinite(v)) {
                                out.push_back(record(Metric::CONVEXITY, v, "Convexity", "currency per 1bp^2",
                                                     UnitCode::CCY_PER_BP2, ccy, "RATES", irFactor, rateParallel, ccy));
                                return;
                            }
                        } catch (...) {
                            note(stepFailure, "tree convexity");
                        }
                    }
                    if (frb != nullptr) {
                        try {
                            // A ratio in years^2, the same for every face: no rescaling.
                            const double v = frb->ConvexityCHN(y);
                            if (std::isfinite(v)) {
                                MetricResult r =
                                    record(Metric::CONVEXITY, v, "Convexity (FixedRateBond ConvexityCHN, face-free)",
                                           "years^2", UnitCode::COUNT, ccy, "RATES", irFactor, BumpSpec(), ccy);
                                r.unit_raw = "years^2";
                                out.push_back(r);
                                return;
                            }
                        } catch (...) {
                            note(stepFailure, "closed-form convexity");
                        }
                    }
                    double p0 = work->Price(C);
                    double pu = bondRiskPriceOn(*work, C->BumpCurve(h));
                    double pd = bondRiskPriceOn(*work, C->BumpCurve(-h));
                    if (p0 == 0.0 || pu == 0.0 || pd == 0.0) {
                        p0 = P(y), pu = P(y + h), pd = P(y - h);
                        if (p0 == 0.0 || pu == 0.0 || pd == 0.0) return;
                    }
                    const double v = (pd + pu - 2.0 * p0) / (p0 * 1e-8);
                    if (std::isfinite(v))
                        out.push_back(record(Metric::CONVEXITY, v, "Convexity", "currency per 1bp^2",
                                             UnitCode::CCY_PER_BP2, ccy, "RATES", irFactor, rateParallel, ccy));
                });

        // DV01.
        guarded(lead(Metric::DV01, "DV01", "currency per 1bp", UnitCode::CCY_PER_BP, "RATES", irFactor), [&] {
            double dv01 = std::numeric_limits<double>::quiet_NaN();
            if (callable != nullptr && p100 > 0.0 && callable->m_tree) {
                try {
                    const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                    dv01 = callable->m_tree->DV01(p100, h, 100.0, 1e-6, 100);
                } catch (...) {
                    note(stepFailure, "tree DV01");
                    dv01 = std::numeric_limits<double>::quiet_NaN();
                }
            }
            if (!std::isfinite(dv01)) {
                dv01 = bondRiskCurveDv01(*work, *C);
                if (dv01 == 0.0) {
                    const double pu = P(y + h), pd = P(y - h);
                    if (pu == 0.0 || pd == 0.0) return;
                    dv01 = (pd - pu) * 0.5;
                }
            }
            if (std::isfinite(dv01))
                out.push_back(record(Metric::DV01, dv01 * s, "DV01", "currency per 1bp", UnitCode::CCY_PER_BP, ccy, "RATES",
                                     irFactor, rateParallel, ccy));
        });
    }

    // CS01 over the bond spread curve.
    guarded(lead(Metric::CS01, "CS01 (from BondSpreadCurve)", "currency per 1bp", UnitCode::CCY_PER_BP, "CREDIT",
                 "CREDIT:SPREAD:" + ccy),
            [&] {
                const BumpSpec spread("SPREAD", "ABSOLUTE", "BP", h);
                if (!bond_spread_curve_) {
                    MetricResult r = record(Metric::CS01, std::numeric_limits<double>::quiet_NaN(),
                                            "CS01 (no spread curve; not applicable)", "currency per 1bp",
                                            UnitCode::CCY_PER_BP, ccy, "CREDIT", "CREDIT:SPREAD:" + ccy, spread, ccy);
                    setProvenance(r, MetricProvenance::PLACEHOLDER,
                                  "no bond spread curve: credit spread risk not applicable");
                    out.push_back(r);
                    return;
                }
                if (!C) return;
                const Date R = C->m_referenceDate;
                const Date Mt = work->MaturityDate();
                std::vector<Period> pillars;
                std::vector<double> up, down;
                const Calendar calendar;
                for (const char* tenor : {"1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"}) {
                    const Period p(tenor);
                    const Date Dt = calendar.AddPeriod(R, p, Actual, false, false);
                    if (Dt > Mt) continue;
                    const double z = bond_spread_curve_->ZeroRate(Dt, DayCounter(), true, Continuous);
                    pillars.push_back(p);
                    up.push_back(z + h);
                    down.push_back(z - h);
                }
                if (pillars.empty()) {
                    const double z = bond_spread_curve_->ZeroRate(Mt, DayCounter(), true, Continuous);
                    pillars.emplace_back(static_cast<std::int32_t>(Mt - R), Days);
                    up.push_back(z + h);
                    down.push_back(z - h);
                }
                for (double z : up)
                    if (!std::isfinite(z)) throw std::runtime_error("CS01: spread curve zero rate is not a number");
                const DayCounter act360(DayCounter::Act360);
                const YieldCurve upCurve(R, pillars, up, NoFrequency, -1, 2, Calendar(), act360, Date());
                const YieldCurve downCurve(R, pillars, down, NoFrequency, -1, 2, Calendar(), act360, Date());
                double pu = bondRiskPriceOn(*work, upCurve), pd = bondRiskPriceOn(*work, downCurve);
                if (pu == 0.0 || pd == 0.0) {
                    pu = P(y + h), pd = P(y - h);
                    if (pu == 0.0 || pd == 0.0) throw std::runtime_error("Failed to calculate prices for CS01");
                }
                // Per basis point, as its unit says: half the two-sided difference of one-basis-point moves.
                const double cs01 = (pd - pu) * 0.5 * s;
                if (std::isfinite(cs01))
                    out.push_back(record(Metric::CS01, cs01, "CS01 (from BondSpreadCurve)", "currency per 1bp",
                                         UnitCode::CCY_PER_BP, ccy, "CREDIT", "CREDIT:SPREAD:" + ccy, spread, ccy));
            });

    // Option-adjusted-spread duration.
    guarded(lead(Metric::OASD, "OAS Duration", "years", UnitCode::YEAR, "RATES", irFactor), [&] {
        const bool M = pricing_mode_ == MARKET && (market_yield_from_trade_ > 0.0 || C);
        const bool T = callable != nullptr && p100 > 0.0;
        if (!M && !T && !(benchmark_curve_ && C)) return;
        const double yw = C ? y : 0.0;
        double O = 0.0;
        if (pricing_mode_ == MARKET) {
            O = FD(market_yield_from_trade_ > 0.0 ? market_yield_from_trade_ : yw);
        } else {
            if (T && callable->m_tree) {
                O = orZero([&] {
                    const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                    return callable->m_tree->Duration(p100, h, 1e-6, 40);
                });
            } else if (benchmark_curve_ && C) {
                O = orZero([&] { return work->OAD(yw, benchmark_curve_, h, 1e-6, 100); });
            }
            if (O == 0.0) O = FD(yw);
        }
        if (bondRiskUsable(O))
            out.push_back(record(
                Metric::OASD, O,
                pricing_mode_ == MARKET ? "OAS Duration (MARKET mode fallback to ModifiedDuration)" : "OAS Duration",
                "years", UnitCode::YEAR, ccy, "RATES", irFactor, BumpSpec("OAS", "ABSOLUTE", "BP", h), ccy));
    });

    // Roll-down over one day, kept even when it is 0: the bond a day older, priced where the
    // unchanged curve puts a bond of its remaining life, less today's bond at the rate to maturity.
    if (C && frb != nullptr) {
        guarded(lead(Metric::ROLL_DOWN, "Roll Down", "currency", UnitCode::CCY, "RATES", "IR:SWAP_CURVE:CNY"), [&] {
            Date H = work->SettlementDate() + 1;
            const Date Mt = work->MaturityDate();
            if (Mt < H) H = Mt;
            double value;
            if (const auto* bc = dynamic_cast<const BondCurve*>(C.get())) {
                value = frb->RCRolldown(BondCurve(*bc), H);
            } else if (C->m_referenceDate < Mt && H < Mt) {
                const Date R = C->m_referenceDate;
                const double y0 = bondRiskParRateForLife(*C, C->m_dayCounter.YearFraction(R, Mt));
                const double y1 = bondRiskParRateForLife(*C, C->m_dayCounter.YearFraction(R, R + (Mt - H)));
                value = frb->RCRolldown(y0, y1, H);
            } else {
                value = frb->RCRolldown(y, y, H);
            }
            if (std::isfinite(value))
                out.push_back(record(Metric::ROLL_DOWN, value * s, "Roll Down", "currency", UnitCode::CCY, ccy, "RATES",
                                     "IR:SWAP_CURVE:CNY", BumpSpec(), ""));
        });
    }

    const std::vector<MetricResult> krd = calculateKRDMetrics();
    out.insert(out.end(), krd.begin(), krd.end());

    const Date riskDate = C ? C->m_referenceDate : positionToday();
    appendMonteCarloRiskRecords(out, riskDate);

    // The audit trail of the VaR run, when its calculator carries an enabled reporter; it appends
    // nothing and never fails the metrics (the reporter logs its own errors).
    if (var_calculator_ && pfe_calculator_) {
        const boost::shared_ptr<VaRPFEAuditReporter> reporter = var_calculator_->getAuditReporter();
        const bool hasVaR = std::any_of(out.begin(), out.end(), [](const MetricResult& r) {
            return r.metric_ == Metric::VAR || r.metric_ == Metric::ES;
        });
        if (reporter && reporter->isEnabled() && hasVaR)
            reporter->generateBondReport(*this, *var_calculator_, *pfe_calculator_, riskDate);
    }

    // Comparisons against the benchmark curve.
    if (benchmark_curve_ && C) {
        MetricResult reference = rateRecord(Metric::REFERENCE_YIELD, std::numeric_limits<double>::quiet_NaN(),
                                            "Reference yield (benchmark curve par at bond maturity)", "fraction");
        guarded(reference, [&] {
            const Date Mt = work->MaturityDate();
            const double yb = benchmark_curve_->ParRate(Mt);
            if (!std::isfinite(yb) || !std::isfinite(y))
                throw std::runtime_error("benchmark comparison: par rate is NaN");
            out.push_back(rateRecord(Metric::REFERENCE_YIELD, yb,
                                     "Reference yield (benchmark curve par at bond maturity)", "fraction"));
            out.push_back(rateRecord(Metric::YIELD_SPREAD_TO_BENCHMARK, y - yb, "Yield spread to benchmark (approx)",
                                     "fraction"));
            const double dd =
                orZero([&] { return work->MDuration(C); }) - orZero([&] { return work->MDuration(benchmark_curve_); });
            out.push_back(rateRecord(Metric::DURATION_DIFF, dd, "Duration difference vs benchmark curve (approx)",
                                     "year"));
            const double dv = orZero([&] { return bondRiskCurveDv01(*work, *C); }) -
                              orZero([&] { return bondRiskCurveDv01(*work, *benchmark_curve_); });
            out.push_back(rateRecord(Metric::DV01_DIFF, dv * s, "DV01 difference vs benchmark curve bump (approx)",
                                     "currency per 1bp"));
        });
    }
    return out;
}

void BondAdapter::appendMonteCarloRiskRecords(std::vector<MetricResult>& out, const Date& D) const {
    if (!var_calculator_ && monte_carlo_config_.var_enabled)
        var_calculator_ = bondRiskDefaultCalculator<BondVaRCalculator, BondVaRCalculator::VaRConfig>(
            monte_carlo_config_.simulation_count, {"1D", "10D", "1M", "3M"});
    if (!var_calculator_) return;
    const std::string ccy = getCurrency();
    // Every level and both measures read one simulation: its scenarios are seeded by index and do
    // not depend on the level. It runs when the first level asks for it; a failure of the run is
    // every level's failure, as it was when each level ran its own.
    bool simulated = false, failed = false;
    std::string failure;
    std::vector<Period> horizons;
    std::vector<std::vector<double>> losses;
    // Per horizon, the first loss in sorted order: each level orders only the tail it reads.
    std::vector<std::size_t> sortedFrom;
    auto simulation = [&]() {
        if (!simulated) {
            simulated = true;
            try {
                losses = bondVaRLossesByHorizon(*var_calculator_, *this, D, horizons, currentPresentValue());
                for (const std::vector<double>& l : losses) sortedFrom.push_back(l.size());
            } catch (const std::exception& e) {
                failed = true;
                failure = e.what();
            }
        }
        if (failed) throw std::runtime_error(failure);
    };
    for (int kind = 0; kind < 2; ++kind) {
        const bool es = kind == 1;
        if (!(es ? monte_carlo_config_.es_enabled : monte_carlo_config_.var_enabled)) continue;
        const std::vector<double>& levels = es ? es_confidence_levels_ : var_confidence_levels_;
        const char* word = es ? "ES" : "VaR";
        const std::string factorStem = (es ? "IR:ES:" : "IR:VAR:") + ccy + ":";
        const std::string runStem = es ? "bond_es_" : "bond_var_";
        for (double c : levels) {
            BondVaRCalculator::VaRConfig config = var_calculator_->getConfig();
            config.confidence_level = c;
            auto make = [&](const Period& horizon, double value) {
                return horizonLevelRecord(es ? Metric::ES : Metric::VAR, word, "RATES", factorStem, runStem, horizon,
                                          c, value);
            };
            try {
                if (!getCurveForRateScenarios())
                    throw std::runtime_error("no curve to simulate: benchmark, swap and valuation curves are all unset");
                // The calculator holds its level to the one confidence rule (1 is the largest loss).
                const BondVaRCalculator level(config);
                simulation();
                const double q = level.config().confidence_level;
                std::map<Period, double> profile;
                for (std::size_t j = 0; j < losses.size(); ++j) {
                    bondVaRSortLossTail(losses[j], sortedFrom[j], q);
                    const std::vector<double>& sorted = losses[j];
                    const double var = BondVaRCalculator::sortedLossQuantile(sorted, q);
                    profile[horizons[j]] = es ? BondVaRCalculator::bondTailMean(sorted, q, var) : var;
                }
                for (const auto& point : profile) out.push_back(make(point.first, point.second));
            } catch (const std::exception& e) {
                // A level that cannot be simulated still shows, as NaN with the reason, per horizon.
                std::map<Period, double> horizons;
                for (const Period& p : config.horizons) horizons[p] = 0.0;
                for (const auto& point : horizons) {
                    MetricResult r = make(point.first, 0.0);
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK, std::string(word) + " step: " + e.what());
                    out.push_back(r);
                }
            }
        }
    }
}

MetricResult BondAdapter::horizonLevelRecord(Metric metric, const std::string& word, const std::string& riskClass,
                                             const std::string& factorStem, const std::string& runStem,
                                             const Period& horizon, double level, double value) const {
    const std::string ccy = getCurrency();
    const std::string h = horizon.text();
    const bool leveled = !(level < 0.0);
    const std::string k = leveled ? confidenceLevelLabel(level) : std::string();
    const std::string c2 = leveled ? bondRiskTwoDecimals(level) : std::string();
    MetricResult r = metrics::makeMetricResult(
        metric, value, word + " at " + h + (leveled ? " (" + k + "%)" : ""), "currency",
        MetricRecordSpec().currency(ccy).bucket("BY_HORIZON", h).riskClass(riskClass).measureCurrency(ccy));
    r.risk_factor_id = factorStem + c2;
    r.run_id = runStem + h + (leveled ? "_" + c2 : "");
    r.var_method = "MONTE_CARLO";
    if (leveled) {
        r.confidence_level = level;
        r.bucket_spec.bucket_value = h + ":" + k;
    }
    return r;
}

void BondAdapter::installDefaultPFECalculator() const {
    if (!pfe_calculator_ && monte_carlo_config_.pfe_enabled)
        pfe_calculator_ = bondRiskDefaultCalculator<BondPFECalculator, BondPFECalculator::PFEConfig>(
            monte_carlo_config_.simulation_count, {"1M", "3M", "6M", "1Y"});
}

std::unique_ptr<Bond> BondAdapter::workingCopy() const {
    std::unique_ptr<Bond> work(bond_->clone());
    if (!work) throw std::runtime_error("BondAdapter: clone() returned null pointer");
    // A callable bond's copy shares the bond it is built on: that one is copied as well.
    if (auto* callable = dynamic_cast<CallableBond*>(work.get()))
        if (callable->m_underlyingBond) callable->m_underlyingBond.reset(callable->m_underlyingBond->clone());
    return work;
}

std::vector<MetricResult> BondAdapter::calculateKRDMetrics() const {
    if (!krd_calculation_enabled_) return {};
    return calculateKeyRateDurationMetrics(this, kBondRiskBp);
}

// ---------------------------------------------------------------- calculator hooks

namespace {

template <class Calc>
const Calc& bondRiskRequire(const boost::shared_ptr<Calc>& calc, const char* message) {
    if (!calc) throw std::runtime_error(message);
    return *calc;
}

} // namespace

double BondAdapter::calculateVaR(const Period& horizon, double confidence) const {
    return bondRiskRequire(var_calculator_, "VaR calculator not set")
        .calculateBondVaR(*this, hookValuationDate(), horizon, confidence);
}

double BondAdapter::calculateES(const Period& horizon, double confidence) const {
    return bondRiskRequire(var_calculator_, "VaR calculator not set (ES uses VaR calculator)")
        .calculateBondES(*this, hookValuationDate(), horizon, confidence);
}

double BondAdapter::calculatePFE(const Period& horizon, double confidence) const {
    return bondRiskRequire(pfe_calculator_, "PFE calculator not set")
        .calculateBondPFE(*this, hookValuationDate(), horizon, confidence);
}

double BondAdapter::calculateEE(const Period& horizon) const {
    return bondRiskRequire(pfe_calculator_, "PFE calculator not set")
        .calculateBondEE(*this, hookValuationDate(), horizon);
}

std::map<Period, double> BondAdapter::calculateEECurve() const {
    return bondRiskRequire(pfe_calculator_, "PFE calculator not set").calculateBondEECurve(*this, hookValuationDate());
}

std::map<Period, double> BondAdapter::calculatePFECurve(double confidence) const {
    return bondRiskRequire(pfe_calculator_, "PFE calculator not set")
        .calculateBondPFECurve(*this, hookValuationDate(), confidence);
}

std::map<Period, double> BondAdapter::calculateVaRCurve(double confidence) const {
    const BondVaRCalculator& calc = bondRiskRequire(var_calculator_, "VaR calculator not set");
    BondVaRCalculator::VaRConfig config = calc.getConfig();
    config.confidence_level = checkedConfidence(confidence, config.confidence_level);
    return BondVaRCalculator(config).calculateBondVaRCurve(*this, hookValuationDate());
}

} // namespace metrics
} // namespace kez
