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
#include "kez/core/Logger.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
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
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

namespace {

constexpr double kBondRiskBp = 0.0001;
constexpr const char* kBondRiskPlainDuration = "Effective duration (modified duration of the bond; no option)";
constexpr const char* kBondRiskTreeDuration = "Effective Duration (Callable, BDT bump)";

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

// Adds "<what>: <exception text>" to `failures`; call it only inside a catch block.
void bondRiskNote(std::string& failures, const std::string& what) {
    failures += (failures.empty() ? "" : "; ") + what + ": " + currentExceptionText();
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

// The risk list's figures. A friend of the adapter: the inputs read its settings and the
// simulated and benchmark measures its calculators and record makers.
struct BondRiskFigures {
    // What every risk measure reads, settled once: the private copy the bond routines run on,
    // the pricing curve, notional, currency and sign, the base price and the yield that stands
    // for the bond's in every fallback, and what the base steps absorbed.
    struct Inputs {
        std::unique_ptr<Bond> work;
        FixedRateBond* frb = nullptr;
        CallableBond* callable = nullptr;
        boost::shared_ptr<YieldCurve> C;
        // The effective duration's tree curve: the valuation curve, else the benchmark.
        boost::shared_ptr<YieldCurve> treeCurve;
        boost::shared_ptr<YieldCurve> benchmark;
        boost::shared_ptr<BondSpreadCurve> spreadCurve;
        double N = 0.0;
        std::string ccy, irFactor;
        // Amounts (Delta, DV01, CS01, roll-down) carry the position's sign, as its PV does, so
        // that a long and an equal short net to 0; ratios (durations, convexity) do not.
        double s = 1.0;
        double p100 = 0.0;
        double y = std::numeric_limits<double>::quiet_NaN();
        bool marketMode = false;
        double marketYield = 0.0;
        Date riskDate;
        // What the fallbacks absorbed for the whole list: the base price and yield.
        std::string baseFailure;
        // A callable's effective duration from the tree on treeCurve, worked out once for the
        // figures that read it (see treeDuration).
        mutable bool treeDone = false;
        mutable std::string treeFailure;
        mutable double treeValue = std::numeric_limits<double>::quiet_NaN();
    };

    // One figure's own steps: what its fallbacks absorbed, for its record, and the yield routes
    // they take on the bond's copy.
    struct Steps {
        const Inputs& in;
        std::string failures;

        template <class F>
        double orZero(F f) {
            return bondRiskOrZero(f, failures);
        }
        void note(const std::string& what) { bondRiskNote(failures, what); }
        // A reason with no exception behind it.
        void say(const std::string& text) { failures += (failures.empty() ? "" : "; ") + text; }
        double price(double x) {
            return orZero([&] { return in.work->DirtyPrice(x); });
        }
        // The modified duration from bumped prices at the yield; 0 when a price is not positive.
        double yieldDuration(double x) {
            const double h = kBondRiskBp;
            if (!std::isfinite(x)) return 0.0;
            const double p0 = price(x), pu = price(x + h), pd = price(x - h);
            if (!(p0 > 0.0 && pu > 0.0 && pd > 0.0)) return 0.0;
            return (pd - pu) / (2.0 * h * p0);
        }
        bool yieldPricesPositive(double x) {
            const double h = kBondRiskBp;
            return std::isfinite(x) && price(x) > 0.0 && price(x + h) > 0.0 && price(x - h) > 0.0;
        }
    };

    static Inputs inputs(const BondAdapter& a);
    static std::vector<MetricResult> redeemedToday(const BondAdapter& a);
    // The tree's effective duration of a callable, NaN when it is not a usable figure or there is
    // no callable or tree curve; failure, when given, receives why the tree failed ("" when it did
    // not, or gave no figure without failing).
    static double treeDuration(const Inputs& in, std::string* failure = nullptr);
    static MetricResult record(const Inputs& in, Metric metric, double value, const std::string& description,
                               const std::string& unit, UnitCode code, const std::string& riskClass,
                               const std::string& factor, const BumpSpec& bump, bool measured = true);
    // A figure's declaration: the record its value goes into, the value NaN. The record is the same
    // whether a fallback made the value or none did (then it stands in, flagged).
    static MetricResult declared(const Inputs& in, Metric metric, const std::string& description, const char* unit,
                                 UnitCode code, const std::string& riskClass, const std::string& factor,
                                 const BumpSpec& bump, bool measured = true) {
        return record(in, metric, std::numeric_limits<double>::quiet_NaN(), description, unit, code, riskClass, factor,
                      bump, measured);
    }
    // The value a figure's routes gave, marked by what their failed steps (`stepFailures`) and the
    // base steps absorbed: DEGRADED when a fallback made it, the declared record flagged when none
    // did.
    static FigureValue settled(const Inputs& in, const std::string& stepFailures, FigureValue v);
    // One figure of the list, declared once: its steps start afresh, and its value is settled by
    // what they absorbed.
    template <class Body>
    static void figure(Figures& figures, const Inputs& in, Steps& st, MetricResult declaration, Body body) {
        figures.add(std::move(declaration), [&in, &st, &body]() -> FigureValue {
            st.failures.clear();
            FigureValue v = body();
            return settled(in, st.failures, std::move(v));
        });
    }

    static FigureValue delta(const Inputs& in, Steps& st);
    static FigureValue effectiveDuration(const Inputs& in, Steps& st);
    static FigureValue macaulayDuration(const Inputs& in, Steps& st);
    static void convexity(Figures& figures, const Inputs& in, Steps& st);
    static FigureValue bumpedConvexity(const Inputs& in, Steps& st);
    static FigureValue dv01(const Inputs& in, Steps& st);
    static FigureValue cs01(const Inputs& in, Steps& st);
    static FigureValue oasDuration(const Inputs& in, Steps& st);
    static FigureValue rollDown(const Inputs& in, Steps& st);
    static void auditTrail(const BondAdapter& a, const Inputs& in, const std::vector<MetricResult>& out);
    static void benchmarkComparisons(const BondAdapter& a, const Inputs& in, Steps& st, Figures& figures);
};

BondRiskFigures::Inputs BondRiskFigures::inputs(const BondAdapter& a) {
    Inputs in;
    // Bond routines keep solver state in the bond: they run on a private copy.
    in.work = a.workingCopy();
    in.frb = dynamic_cast<FixedRateBond*>(in.work.get());
    in.callable = dynamic_cast<CallableBond*>(in.work.get());
    in.C = a.getValuationCurve();
    in.N = a.getNotional();
    in.ccy = a.getCurrency();
    in.irFactor = "IR:SWAP_CURVE:" + in.ccy;
    in.s = a.positionSign();
    in.treeCurve = a.valuation_curve_ ? a.valuation_curve_ : a.benchmark_curve_;
    in.benchmark = a.benchmark_curve_;
    in.spreadCurve = a.bond_spread_curve_;
    in.marketMode = a.pricing_mode_ == BondAdapter::MARKET;
    in.marketYield = a.market_yield_from_trade_;

    // A record made by a fallback is DEGRADED with these texts; a figure that no route could
    // make is a NaN record flagged ERROR_FALLBACK.
    const boost::shared_ptr<YieldCurve>& C = in.C;
    if (C) {
        try {
            const double P = in.work->Price(C);
            if (std::isfinite(P) && std::fabs(P) > 1e-10) in.p100 = in.N > 0.0 ? P / in.N * 100.0 : P;
        } catch (...) {
            bondRiskNote(in.baseFailure, "price on the curve");
        }
    }
    if (in.p100 <= 0.0 && a.market_price_ > 0.0) {
        try {
            const double A = in.work->AccruedInterest();
            in.p100 = (in.N > 0.0 ? A / in.N * 100.0 : A) + a.market_price_;
        } catch (...) {
            bondRiskNote(in.baseFailure, "accrued interest");
            in.p100 = a.market_price_;
        }
    }
    // The par rate of the pricing curve at maturity stands for the bond's yield in every fallback.
    if (C) {
        try {
            in.y = C->ParRate(in.work->MaturityDate());
        } catch (...) {
            bondRiskNote(in.baseFailure, "par rate at maturity");
        }
    }
    in.riskDate = C ? C->m_referenceDate : positionToday();
    return in;
}

// On its maturity day the bond's last flows are paid on the settlement day: no rate moves what is
// left (nothing), so its amounts are 0; durations and convexity, ratios to a value of 0, are not
// given.
std::vector<MetricResult> BondRiskFigures::redeemedToday(const BondAdapter& a) {
    std::vector<MetricResult> out;
    if (!a.getValuationCurve()) return out;
    Inputs in;
    in.ccy = a.getCurrency();
    in.irFactor = "IR:SWAP_CURVE:" + in.ccy;
    const BumpSpec rateBp("RATE", "ABSOLUTE", "BP", kBondRiskBp);
    Figures figures(out);
    figures.add(declared(in, Metric::DELTA, "Delta (Price Sensitivity)", "currency per 1bp", UnitCode::CCY_PER_BP,
                         "RATES", in.irFactor, rateBp),
                [] { return 0.0; });
    figures.add(declared(in, Metric::DV01, "DV01 (0 on the maturity day: nothing is left to pay)", "currency per 1bp",
                         UnitCode::CCY_PER_BP, "RATES", in.irFactor, BumpSpec("RATE", "PARALLEL", "BP", kBondRiskBp)),
                [] { return 0.0; });
    return out;
}

MetricResult BondRiskFigures::record(const Inputs& in, Metric metric, double value, const std::string& description,
                                     const std::string& unit, UnitCode code, const std::string& riskClass,
                                     const std::string& factor, const BumpSpec& bump, bool measured) {
    const std::string measure = measured ? in.ccy : std::string();
    MetricResult r = metrics::makeMetricResult(
        metric, value, description, unit,
        MetricRecordSpec().currency(in.ccy).riskClass(riskClass).riskFactor(factor).measureCurrency(measure));
    // A record without a measure currency has no value in it.
    if (measure.empty()) r.value_measure_ccy = 0.0;
    r.unit_code = code;
    r.bump_spec = bump;
    return r;
}

// One failing figure never stops the others: its record stays, NaN and flagged, with the reason.
// A figure a fallback made after failed steps is DEGRADED with them; one that no route made keeps
// its declared record flagged.
FigureValue BondRiskFigures::settled(const Inputs& in, const std::string& stepFailures, FigureValue v) {
    std::string failures = stepFailures;
    if (!in.baseFailure.empty()) failures += (failures.empty() ? "base: " : "; base: ") + in.baseFailure;
    if (failures.empty()) return v;
    if (!v.present) return FigureValue::failed("no route gave the figure: " + failures);
    if (v.provenance == MetricProvenance::NORMAL) {
        v.provenance = MetricProvenance::DEGRADED;
        v.reason = "computed by a fallback after: " + failures;
    }
    return v;
}

double BondRiskFigures::treeDuration(const Inputs& in, std::string* failure) {
    if (!in.treeDone) {
        in.treeDone = true;
        if (in.callable != nullptr && in.treeCurve) {
            try {
                const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                const double e = in.work->EffectiveDuration(in.treeCurve, kBondRiskBp);
                if (bondRiskUsable(e)) in.treeValue = e;
            } catch (...) {
                bondRiskNote(in.treeFailure, "tree effective duration");
            }
        }
    }
    if (failure != nullptr) *failure = in.treeFailure;
    return in.treeValue;
}

// Delta, in currency per 1bp.
// A callable's value moves with its effective duration (the tree repriced on moved curves), not
// with the bullet's: NaN when the tree gives none.
FigureValue BondRiskFigures::delta(const Inputs& in, Steps& st) {
    const double h = kBondRiskBp;
    double D1 = st.orZero([&] { return in.work->MDuration(in.C); });
    double price = st.orZero([&] { return in.work->Price(in.C); });
    std::string treeFailure;
    const double effective = treeDuration(in, &treeFailure);
    if (std::isfinite(effective) && price != 0.0) D1 = effective;
    // A callable whose tree failed moves by the bullet's duration: a fallback, and flagged as one.
    if (!treeFailure.empty()) st.say(treeFailure);
    if (price == 0.0) {
        price = st.price(in.y);
        if (in.callable != nullptr) {
            if (st.yieldPricesPositive(in.y)) D1 = st.yieldDuration(in.y);
        } else if (in.frb != nullptr) {
            D1 = in.frb->MDurationCHN(in.y);
        }
    }
    const double delta = -D1 * price * h * in.s;
    if (!(bondRiskUsable(price) && bondRiskUsable(D1) && std::isfinite(delta)))
        return FigureValue::absent("no route gave a usable price and duration");
    return delta;
}

// Effective (callable) or modified duration; the record says which (see calculateRiskMetrics).
FigureValue BondRiskFigures::effectiveDuration(const Inputs& in, Steps& st) {
    double t = 0.0;
    std::string treeFailure;
    const double e = treeDuration(in, &treeFailure);
    const bool treeThrew = !treeFailure.empty();
    if (std::isfinite(e)) t = e;
    if (treeThrew) st.say(treeFailure);
    if (t == 0.0 && !treeThrew) t = st.orZero([&] { return in.work->MDuration(in.C); });
    if (t == 0.0) {
        if (st.yieldPricesPositive(in.y))
            t = st.yieldDuration(in.y);
        else if (in.frb != nullptr)
            t = in.frb->MDurationCHN(in.y);
    }
    if (!bondRiskUsable(t)) return FigureValue::absent("no route gave a usable duration");
    return t;
}

// Macaulay duration.
FigureValue BondRiskFigures::macaulayDuration(const Inputs& in, Steps& st) {
    double d = st.orZero([&] { return in.work->Duration(in.C); });
    if (d == 0.0) {
        if (in.frb != nullptr) {
            d = in.frb->DurationCHN(in.y);
        } else if (st.yieldPricesPositive(in.y)) {
            const int code = static_cast<int>(in.work->CouponFrequency());
            const double f = (code == 2 || code == 4 || code == 12) ? code : 1.0;
            d = (1.0 + in.y / f) * st.yieldDuration(in.y);
        }
    }
    if (!bondRiskUsable(d)) return FigureValue::absent("no route gave a usable duration");
    return d;
}

// Convexity, one measure for every bond: (P(-h) + P(+h) - 2 P) / (P h^2), a ratio in years^2, the same
// for every face, so that a book averages one CONVEXITY record. A fixed-rate bond's is its CHN closed
// form when that gives a number; else the tree's (its own figure is half that, the Taylor term), then
// bumped prices.
void BondRiskFigures::convexity(Figures& figures, const Inputs& in, Steps& st) {
    std::optional<double> closedForm;
    std::string closedFormFailure;
    if (in.frb != nullptr) {
        try {
            const double v = in.frb->ConvexityCHN(in.y);
            if (std::isfinite(v)) closedForm = v;
        } catch (...) {
            // The bumped prices take over; their record says why.
            bondRiskNote(closedFormFailure, "closed-form convexity");
        }
    }
    MetricResult r = declared(in, Metric::CONVEXITY,
                              closedForm               ? "Convexity (FixedRateBond ConvexityCHN, face-free)"
                              : in.callable != nullptr ? "Convexity (callable: its tree's curve moves, face-free)"
                                                       : "Convexity (bumped curve, face-free)",
                              "years^2", UnitCode::COUNT, "RATES", in.irFactor, BumpSpec());
    r.unit_raw = "years^2";
    if (closedForm) {
        figure(figures, in, st, std::move(r), [&closedForm] { return FigureValue(*closedForm); });
        return;
    }
    figure(figures, in, st, std::move(r), [&] {
        if (!closedFormFailure.empty()) st.say(closedFormFailure);
        return bumpedConvexity(in, st);
    });
}

// Convexity from moves of 1bp: the tree, then bumped prices.
FigureValue BondRiskFigures::bumpedConvexity(const Inputs& in, Steps& st) {
    const double h = kBondRiskBp;
    if (in.callable != nullptr && in.p100 > 0.0 && in.callable->m_tree) {
        try {
            double v;
            {
                const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                v = in.callable->m_tree->Convexity(in.p100, h, 1e-6);
            }
            if (std::isfinite(v)) return 2.0 * v;
        } catch (...) {
            // The bumped prices take over; the record says why.
            st.note("tree convexity");
        }
    }
    double p0 = in.work->Price(in.C);
    double pu = bondRiskPriceOn(*in.work, in.C->BumpCurve(h));
    double pd = bondRiskPriceOn(*in.work, in.C->BumpCurve(-h));
    if (p0 == 0.0 || pu == 0.0 || pd == 0.0) {
        p0 = st.price(in.y), pu = st.price(in.y + h), pd = st.price(in.y - h);
        if (p0 == 0.0 || pu == 0.0 || pd == 0.0) return FigureValue::absent("no route gave three prices");
    }
    const double v = (pd + pu - 2.0 * p0) / (p0 * h * h);
    if (!std::isfinite(v)) return FigureValue::absent("the bumped prices gave no finite convexity");
    return v;
}

// DV01: the tree, the bumped curve, then bumped yields.
FigureValue BondRiskFigures::dv01(const Inputs& in, Steps& st) {
    const double h = kBondRiskBp;
    double dv01 = std::numeric_limits<double>::quiet_NaN();
    if (in.callable != nullptr) {
        // (P(-1bp) - P(+1bp)) / 2 of the tree: the effective duration's bumps, on the position's value.
        const double effective = treeDuration(in);
        const double price = st.orZero([&] { return in.work->Price(in.C); });
        if (std::isfinite(effective) && price != 0.0)
            dv01 = effective * price * h;
        else
            st.say("tree DV01: the tree gave no effective duration, the curve's bumps used");
    }
    if (!std::isfinite(dv01)) {
        dv01 = bondRiskCurveDv01(*in.work, *in.C);
        if (dv01 == 0.0) {
            const double pu = st.price(in.y + h), pd = st.price(in.y - h);
            if (pu == 0.0 || pd == 0.0) return FigureValue::absent("no route gave the bumped prices");
            dv01 = (pd - pu) * 0.5;
        }
    }
    if (!std::isfinite(dv01)) return FigureValue::absent("the bumped prices gave no finite DV01");
    return dv01 * in.s;
}

// CS01 over the bond spread curve; a placeholder without one.
FigureValue BondRiskFigures::cs01(const Inputs& in, Steps& st) {
    const double h = kBondRiskBp;
    if (!in.spreadCurve)
        return FigureValue(std::numeric_limits<double>::quiet_NaN(), MetricProvenance::PLACEHOLDER,
                           "no bond spread curve: credit spread risk not applicable");
    if (!in.C) return FigureValue::absent("no pricing curve to price the spread moves on");
    const Date R = in.C->m_referenceDate;
    const Date Mt = in.work->MaturityDate();
    std::vector<Period> pillars;
    std::vector<double> up, down;
    const Calendar calendar;
    for (const char* tenor : {"1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"}) {
        const Period p(tenor);
        const Date Dt = calendar.AddPeriod(R, p, Actual, false, false);
        if (Dt > Mt) continue;
        const double z = in.spreadCurve->ZeroRate(Dt, DayCounter(), true, Continuous);
        pillars.push_back(p);
        up.push_back(z + h);
        down.push_back(z - h);
    }
    if (pillars.empty()) {
        const double z = in.spreadCurve->ZeroRate(Mt, DayCounter(), true, Continuous);
        pillars.emplace_back(static_cast<std::int32_t>(Mt - R), Days);
        up.push_back(z + h);
        down.push_back(z - h);
    }
    for (double z : up)
        if (!std::isfinite(z)) throw std::runtime_error("CS01: spread curve zero rate is not a number");
    const DayCounter act360(DayCounter::Act360);
    const YieldCurve upCurve(R, pillars, up, NoFrequency, -1, 2, Calendar(), act360, Date());
    const YieldCurve downCurve(R, pillars, down, NoFrequency, -1, 2, Calendar(), act360, Date());
    double pu = bondRiskPriceOn(*in.work, upCurve), pd = bondRiskPriceOn(*in.work, downCurve);
    if (pu == 0.0 || pd == 0.0) {
        pu = st.price(in.y + h), pd = st.price(in.y - h);
        if (pu == 0.0 || pd == 0.0) throw std::runtime_error("Failed to calculate prices for CS01");
    }
    // Per basis point, as its unit says: half the two-sided difference of one-basis-point moves.
    const double cs01 = (pd - pu) * 0.5 * in.s;
    if (!std::isfinite(cs01)) return FigureValue::absent("the spread moves gave no finite CS01");
    return cs01;
}

// Option-adjusted-spread duration.
FigureValue BondRiskFigures::oasDuration(const Inputs& in, Steps& st) {
    const double h = kBondRiskBp;
    const bool M = in.marketMode && (in.marketYield > 0.0 || in.C);
    const bool T = in.callable != nullptr && in.p100 > 0.0;
    if (!M && !T && !(in.benchmark && in.C)) return FigureValue::absent("no market yield, tree or benchmark");
    const double yw = in.C ? in.y : 0.0;
    double O = 0.0;
    if (in.marketMode) {
        O = st.yieldDuration(in.marketYield > 0.0 ? in.marketYield : yw);
    } else {
        if (T && in.callable->m_tree) {
            O = st.orZero([&] {
                const std::lock_guard<std::mutex> guard(bondAdapterTreeMutex());
                return in.callable->m_tree->Duration(in.p100, h, 1e-6, 40);
            });
        } else if (in.benchmark && in.C) {
            O = st.orZero([&] { return in.work->OAD(yw, in.benchmark, h, 1e-6, 100); });
        }
        if (O == 0.0) O = st.yieldDuration(yw);
    }
    if (!bondRiskUsable(O)) return FigureValue::absent("no route gave a usable duration");
    return O;
}

// Roll-down over one day, kept even when it is 0: the bond a day older, priced where the unchanged
// curve puts a bond of its remaining life, less today's bond at the rate to maturity.
FigureValue BondRiskFigures::rollDown(const Inputs& in, Steps&) {
    const boost::shared_ptr<YieldCurve>& C = in.C;
    Date H = in.work->SettlementDate() + 1;
    const Date Mt = in.work->MaturityDate();
    if (Mt < H) H = Mt;
    double value;
    if (const auto* bc = dynamic_cast<const BondCurve*>(C.get())) {
        value = in.frb->RCRolldown(BondCurve(*bc), H);
    } else if (C->m_referenceDate < Mt && H < Mt) {
        const Date R = C->m_referenceDate;
        const double y0 = bondRiskParRateForLife(*C, C->m_dayCounter.YearFraction(R, Mt));
        const double y1 = bondRiskParRateForLife(*C, C->m_dayCounter.YearFraction(R, R + (Mt - H)));
        value = in.frb->RCRolldown(y0, y1, H);
    } else {
        value = in.frb->RCRolldown(in.y, in.y, H);
    }
    if (!std::isfinite(value)) return FigureValue::absent("the roll-down is not a number");
    return value * in.s;
}

// The audit trail of the VaR run, when its calculator carries an enabled reporter; it appends
// nothing and never fails the metrics: a report that was not written goes to the log with its path.
void BondRiskFigures::auditTrail(const BondAdapter& a, const Inputs& in, const std::vector<MetricResult>& out) {
    if (!(a.var_calculator_ && a.pfe_calculator_)) return;
    const boost::shared_ptr<VaRPFEAuditReporter> reporter = a.var_calculator_->getAuditReporter();
    const bool hasVaR = std::any_of(out.begin(), out.end(), [](const MetricResult& r) {
        return r.metric_ == Metric::VAR || r.metric_ == Metric::ES;
    });
    if (!(reporter && reporter->isEnabled() && hasVaR)) return;
    try {
        reporter->generateBondReport(a, *a.var_calculator_, *a.pfe_calculator_, in.riskDate);
    } catch (const std::exception& e) {
        logError(std::string("BondAdapter risk metrics: audit report not written: ") + e.what());
    }
}

// Comparisons against the benchmark curve: the reference yield leads them, and its failure is
// theirs; what their steps absorbed marks all four.
void BondRiskFigures::benchmarkComparisons(const BondAdapter& a, const Inputs& in, Steps& st, Figures& figures) {
    struct Comparison {
        double spread, durationDiff, dv01Diff;
        std::string failures;
    };
    std::optional<Comparison> made;
    figure(figures, in, st,
           a.rateRecord(Metric::REFERENCE_YIELD, std::numeric_limits<double>::quiet_NaN(),
                        "Reference yield (benchmark curve par at bond maturity)", "fraction"),
           [&]() -> FigureValue {
               const Date Mt = in.work->MaturityDate();
               const double yb = in.benchmark->ParRate(Mt);
               if (!std::isfinite(yb) || !std::isfinite(in.y))
                   throw std::runtime_error("benchmark comparison: par rate is NaN");
               const double dd = st.orZero([&] { return in.work->MDuration(in.C); }) -
                                 st.orZero([&] { return in.work->MDuration(in.benchmark); });
               const double dv = st.orZero([&] { return bondRiskCurveDv01(*in.work, *in.C); }) -
                                 st.orZero([&] { return bondRiskCurveDv01(*in.work, *in.benchmark); });
               made = Comparison{in.y - yb, dd, dv * in.s, st.failures};
               return yb;
           });
    if (!made) return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    figures.add(a.rateRecord(Metric::YIELD_SPREAD_TO_BENCHMARK, nan, "Yield spread to benchmark (approx)", "fraction"),
                [&] { return settled(in, made->failures, made->spread); });
    figures.add(a.rateRecord(Metric::DURATION_DIFF, nan, "Duration difference vs benchmark curve (approx)", "year"),
                [&] { return settled(in, made->failures, made->durationDiff); });
    figures.add(
        a.rateRecord(Metric::DV01_DIFF, nan, "DV01 difference vs benchmark curve bump (approx)", "currency per 1bp"),
        [&] { return settled(in, made->failures, made->dv01Diff); });
}

std::vector<MetricResult> BondAdapter::calculateRiskMetrics() const {
    if (!bond_) return {};
    requireCurveBeforeMaturity();
    using M = BondRiskFigures;
    if (bond_->SettlementDate() == bond_->MaturityDate()) return M::redeemedToday(*this);
    const M::Inputs in = M::inputs(*this);
    M::Steps st{in, std::string()};
    const std::string& factor = in.irFactor;
    std::vector<MetricResult> out;
    Figures figures(out);
    // A figure that throws leaves its declared record flagged with the text, the steps it had absorbed
    // and the base's.
    figures.onFailure([&in, &st](const std::string& text) {
        return "the figure could not be computed: " + text +
               (st.failures.empty() ? std::string() : "; after " + st.failures) +
               (in.baseFailure.empty() ? std::string() : "; base: " + in.baseFailure);
    });
    auto figure = [&](MetricResult declaration, FigureValue (*measure)(const M::Inputs&, M::Steps&)) {
        M::figure(figures, in, st, std::move(declaration), [&in, &st, measure] { return measure(in, st); });
    };
    const BumpSpec rateBp("RATE", "ABSOLUTE", "BP", kBondRiskBp);
    if (in.C) {
        figure(M::declared(in, Metric::DELTA, "Delta (Price Sensitivity)", "currency per 1bp", UnitCode::CCY_PER_BP,
                           "RATES", factor, rateBp),
               &M::delta);
        // A callable whose tree gives its effective duration is the tree's record; another bond's is
        // its modified duration's.
        const bool onTree = std::isfinite(M::treeDuration(in));
        figure(M::declared(in, Metric::EFFECTIVE_DURATION, onTree ? kBondRiskTreeDuration : kBondRiskPlainDuration,
                           "years", UnitCode::YEAR, "RATES", factor, rateBp),
               &M::effectiveDuration);
        figure(M::declared(in, Metric::DURATION, "Macaulay Duration", "years", UnitCode::YEAR, "RATES", factor, rateBp),
               &M::macaulayDuration);
        M::convexity(figures, in, st);
        figure(M::declared(in, Metric::DV01, "DV01", "currency per 1bp", UnitCode::CCY_PER_BP, "RATES", factor,
                           BumpSpec("RATE", "PARALLEL", "BP", kBondRiskBp)),
               &M::dv01);
    }
    figure(M::declared(in, Metric::CS01,
                       in.spreadCurve ? "CS01 (from BondSpreadCurve)" : "CS01 (no spread curve; not applicable)",
                       "currency per 1bp", UnitCode::CCY_PER_BP, "CREDIT", "CREDIT:SPREAD:" + in.ccy,
                       BumpSpec("SPREAD", "ABSOLUTE", "BP", kBondRiskBp)),
           &M::cs01);
    figure(M::declared(in, Metric::OASD,
                       in.marketMode ? "OAS Duration (MARKET mode fallback to ModifiedDuration)" : "OAS Duration",
                       "years", UnitCode::YEAR, "RATES", factor, BumpSpec("OAS", "ABSOLUTE", "BP", kBondRiskBp)),
           &M::oasDuration);
    // The roll-down is an amount of the day's carry, not of a measure currency.
    if (in.C && in.frb != nullptr)
        figure(M::declared(in, Metric::ROLL_DOWN, "Roll Down", "currency", UnitCode::CCY, "RATES", factor, BumpSpec(),
                           false),
               &M::rollDown);
    // The key rates, the simulated records and the audit trail are steps of the call: what they
    // throw fails it.
    const std::vector<MetricResult> krd = calculateKRDMetrics();
    out.insert(out.end(), krd.begin(), krd.end());
    appendMonteCarloRiskRecords(out, in.riskDate);
    M::auditTrail(*this, in, out);
    if (in.benchmark && in.C) M::benchmarkComparisons(*this, in, st, figures);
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
    struct Simulated {
        std::vector<Period> horizons;
        // Each level orders in place only the tail of the losses it reads, from the first loss in
        // sorted order per horizon on.
        mutable std::vector<std::vector<double>> losses;
        mutable std::vector<std::size_t> sortedFrom;
    };
    FigureInput simulation([&] {
        Simulated s;
        s.losses = bondVaRLossesByHorizon(*var_calculator_, *this, D, s.horizons, currentPresentValue());
        for (const std::vector<double>& l : s.losses) s.sortedFrom.push_back(l.size());
        return s;
    });
    // A level that cannot be simulated still shows, as NaN with the reason, per horizon.
    Figures figures(out);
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
            // The level's horizons in order, each once.
            std::map<Period, double> byHorizon;
            for (const Period& p : config.horizons) byHorizon[p] = 0.0;
            std::vector<MetricResult> declared;
            declared.reserve(byHorizon.size());
            for (const auto& point : byHorizon)
                declared.push_back(horizonLevelRecord(es ? Metric::ES : Metric::VAR, word, "RATES", factorStem, runStem,
                                                      point.first, c, std::numeric_limits<double>::quiet_NaN()));
            figures.family(std::move(declared), es ? "ES step" : "VaR step", [&] {
                if (!getCurveForRateScenarios())
                    throw std::runtime_error("no curve to simulate: benchmark, swap and valuation curves are all unset");
                // The calculator holds its level to the one confidence rule (1 is the largest loss).
                const BondVaRCalculator level(config);
                const Simulated& s = simulation();
                const double q = level.config().confidence_level;
                std::map<Period, double> profile;
                for (std::size_t j = 0; j < s.losses.size(); ++j) {
                    bondVaRSortLossTail(s.losses[j], s.sortedFrom[j], q);
                    const std::vector<double>& sorted = s.losses[j];
                    const double var = BondVaRCalculator::sortedLossQuantile(sorted, q);
                    profile[s.horizons[j]] = es ? BondVaRCalculator::bondTailMean(sorted, q, var) : var;
                }
                std::vector<double> values;
                values.reserve(profile.size());
                for (const auto& point : profile) values.push_back(point.second);
                return values;
            });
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
