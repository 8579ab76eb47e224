// The Campisi return attribution of a bond position: the return since a start market split into
// the parallel move of the benchmark (rate level), the move of the bond's spread over it (credit
// spread), the benchmark's non-parallel moves weighted by key-rate durations (curve shape) and the
// income return (carry). Effects are fractions of the bond's value.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

namespace {

double bondCampisiFinite(double value, const char* what) {
    if (!std::isfinite(value)) throw std::runtime_error(std::string("Campisi attribution: ") + what + " is not finite");
    return value;
}

// The par rate of the bond curve a spread curve stands for.
double bondCampisiSpreadParRate(const BondSpreadCurve& spread, const Date& date) {
    const boost::shared_ptr<YieldCurve> curve = spread.m_bondCurve ? spread.m_bondCurve : spread.m_calibratedBondCurve;
    if (!curve) throw std::runtime_error("Campisi attribution: the spread curve has no bond curve");
    return curve->ParRate(date);
}

// Convexity of the bond settled at S (face 100) at the yield; 0 when no copy can be settled there
// or the figure is no number. A failure of the bond routines propagates.
double bondCampisiConvexity(const FixedRateBond& bond, const Date& settlement, double yield) {
    const boost::shared_ptr<FixedRateBond> copy = reanchorBondAtDate(&bond, settlement, 100.0);
    if (!copy) return 0.0;
    const double c = copy->ConvexityCHN(yield);
    return std::isfinite(c) ? c : 0.0;
}

// Tenor label to key-rate duration; a later record of a label wins.
std::map<std::string, double> bondCampisiKrdMap(const std::vector<MetricResult>& records) {
    std::map<std::string, double> map;
    for (const MetricResult& r : records)
        if (!r.bucket_spec.bucket_value.empty()) map[r.bucket_spec.bucket_value] = r.value;
    return map;
}

// C/2 dx^2 - D dx: the price return of a yield move dx to second order.
double bondCampisiYieldEffect(double dx, double D, double C) { return C * 0.5 * dx * dx - dx * D; }

// The carry return over one day: the position's dirty price change at a constant yield (the carry
// metrics' time decay, which already holds the day's accrual) plus any coupon paid in the day, over
// its market value on the benchmark; the benchmark's one-day yield roll when that is negligible or
// cannot be made. The coupon income record is a day's accrual: added to the dirty change it would
// count the coupon twice. A price that cannot be made is no market value to divide by; why the roll
// stood in after a failure goes to `standIn`, and a failure of the roll itself propagates.
double bondCampisiCarry(const BondAdapter& adapter, const FixedRateBond& bond, const boost::shared_ptr<YieldCurve>& U,
                        double y, double D, const Date& S, std::string& standIn) {
    double P = 0.0;
    bool failed = false;
    try {
        const double p = adapter.calculatePriceWithCurve(U.get());
        if (!std::isfinite(p)) throw std::runtime_error("no price on the benchmark");
        double td = 0.0;
        for (const MetricResult& r : adapter.calculateCarryMetrics())
            if (r.metric_ == Metric::TIME_DECAY && r.bucket_spec.bucket_schema == "TOTAL" &&
                r.bucket_spec.bucket_value.empty())
                td = r.value;
        Date h = S + 1;
        if (bond.m_maturity < h) h = bond.m_maturity;
        const long days = std::max(1L, static_cast<long>(h - S));
        std::unique_ptr<FixedRateBond> per100(bond.clone());
        if (per100->FaceValue() != 100.0) per100->SetFaceValue(100.0);
        const double paid = per100->RCPaidInterest(h) * adapter.getNotional() / 100.0 / static_cast<double>(days);
        // The price on a curve is an amount for the bond's face: that amount is the market value.
        P = (td + paid) / std::max(1e-12, std::fabs(p));
        if (!std::isfinite(P)) throw std::runtime_error("carry return is not finite");
    } catch (...) {
        failed = true;
        standIn = "the benchmark's one-day yield roll stands in for the carry return: " + currentExceptionText();
    }
    if (failed || std::fabs(P) < 1e-8) {
        const double roll = (y - U->ParRate(S + 1)) * D / 365.0;
        if (std::isfinite(roll)) P = roll;
    }
    return bondCampisiFinite(P, "carry return");
}

} // namespace

// The inputs of the Campisi split against the previous day's market and the parts its figures
// share, read by BondAdapter::writeCampisiAttribution.
class BondCampisiFigures {
public:
    struct Inputs {
        explicit Inputs(const BondAdapter& a) : adapter(a) {}
        const BondAdapter& adapter;
        std::unique_ptr<Bond> work;
        FixedRateBond* F = nullptr;
        boost::shared_ptr<YieldCurve> U; // the benchmark: its own curve, else the valuation curve
        const YieldCurve* previous = nullptr;
        Date S, M;
        double y = 0.0, D = 0.0, b0 = 0.0, b1 = 0.0, db = 0.0, C = 0.0;
        std::map<std::string, double> krd;
        std::vector<std::string> tenors;
        bool government = false;
    };

    // None when the adapter has no fixed-rate bond, benchmark or previous benchmark to split against.
    // A yield, duration or benchmark rate that cannot be read propagates: the caller reports it.
    static std::unique_ptr<Inputs> inputs(const BondAdapter& a) {
        if (!a.bond_ || (!a.valuation_curve_ && !a.benchmark_curve_) || !a.previous_benchmark_curve_) return nullptr;
        auto in = std::make_unique<Inputs>(a);
        in->work.reset(a.bond_->clone());
        in->F = dynamic_cast<FixedRateBond*>(in->work.get());
        if (in->F == nullptr) return nullptr;
        in->U = a.benchmark_curve_ ? a.benchmark_curve_ : a.valuation_curve_;
        in->previous = a.previous_benchmark_curve_.get();
        in->S = in->F->SettlementDate();
        in->M = in->F->MaturityDate();
        if (a.valuation_curve_)
            in->y = a.valuation_curve_->ParRate(in->M);
        else if (a.bond_spread_curve_)
            in->y = bondCampisiSpreadParRate(*a.bond_spread_curve_, in->M);
        else
            return nullptr;
        bondCampisiFinite(in->y, "current yield");
        in->D = bondCampisiFinite(in->F->MDurationCHN(in->y), "modified duration");
        in->b0 = bondCampisiFinite(in->previous->ParRate(in->M), "previous benchmark yield");
        in->b1 = bondCampisiFinite(in->U->ParRate(in->M), "benchmark yield");
        in->db = in->b1 - in->b0;
        in->C = bondCampisiConvexity(*in->F, in->S, in->y);
        if (a.krd_calculation_enabled_) in->krd = bondCampisiKrdMap(a.calculateKRDMetrics());
        if (!in->krd.empty()) in->tenors = a.getDefaultKrdTenors();
        std::string bondType = a.getClassification("bond_type");
        for (char& ch : bondType) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        in->government = bondType == "GOVERNMENT" || bondType == "GOVT" || bondType == "TREASURY" ||
                         (a.product_type_ == ProductType::CASH_RATES && !a.bond_spread_curve_);
        return in;
    }

    // A bond that is not a government one needs a spread to start from; without one the split ends
    // before the credit spread effect.
    static bool hasStartSpread(const Inputs& in) {
        const BondAdapter& a = in.adapter;
        return in.government || a.previous_spread_ >= 0.0 || a.previous_spread_curve_ || a.previous_valuation_curve_;
    }

    // The spread change since the start and why a stand-in curve gave it (empty when none did).
    static std::pair<double, std::string> spreadChange(const Inputs& in) {
        const BondAdapter& a = in.adapter;
        std::string standIn;
        double s0 = 0.0;
        if (a.previous_spread_ >= 0.0) {
            s0 = a.previous_spread_;
        } else if (a.previous_spread_curve_) {
            try {
                s0 = bondCampisiFinite(bondCampisiSpreadParRate(*a.previous_spread_curve_, in.M), "previous spread") -
                     in.b0;
            } catch (...) {
                // The previous valuation curve stands in for the previous spread curve.
                standIn = "the previous spread curve gave no spread, the previous valuation curve stands in: " +
                          currentExceptionText();
                if (!a.previous_valuation_curve_) throw;
                s0 = a.previous_valuation_curve_->ParRate(in.M) - in.b0;
            }
        } else {
            s0 = a.previous_valuation_curve_->ParRate(in.M) - in.b0;
        }
        double yNow = 0.0;
        if (a.bond_spread_curve_)
            yNow = bondCampisiSpreadParRate(*a.bond_spread_curve_, in.M);
        else if (a.valuation_curve_)
            yNow = a.valuation_curve_->ParRate(in.M);
        return {bondCampisiFinite(yNow - in.b1 - s0, "spread change"), standIn};
    }

    // The tenor records of one effect, declared together: one per tenor of the list with a key-rate
    // duration and an entry in `values`, its value `value(krd, entry)`.
    template <class Value>
    static void tenorFamily(const Inputs& in, Figures& figures, const char* context, Metric metric,
                            const std::string& lead, const std::map<std::string, double>& values, Value&& value) {
        std::vector<MetricResult> declared;
        std::vector<std::pair<double, double>> entries;
        eachTenor(in, values, [&](const std::string& t, double k, double v) {
            declared.push_back(
                tenorRecord(in, metric, std::numeric_limits<double>::quiet_NaN(), lead + " (Bond- " + t + ")", t));
            entries.emplace_back(k, v);
        });
        if (declared.empty()) return;
        figures.family(std::move(declared), context, [&] {
            std::vector<FigureValue> out;
            out.reserve(entries.size());
            for (const auto& e : entries) out.push_back(value(e.first, e.second));
            return out;
        });
    }

private:
    static MetricResult tenorRecord(const Inputs& in, Metric metric, double value, const std::string& description,
                                    const std::string& tenor) {
        MetricResult r = in.adapter.rateRecord(metric, value, description, "fraction");
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        return r;
    }

    // Tenors in the list's order, each with its key-rate duration and its value from `values`.
    template <class Emit>
    static void eachTenor(const Inputs& in, const std::map<std::string, double>& values, Emit&& emit) {
        for (const std::string& t : in.tenors) {
            const auto k = in.krd.find(t);
            const auto v = values.find(t);
            if (k != in.krd.end() && v != values.end()) emit(t, k->second, v->second);
        }
    }
};

namespace {

// A value, DEGRADED with the first reason given (a stand-in or a left-out part of its own, then one
// that the whole split took).
FigureValue bondCampisiSettle(double value, const std::string& own, const std::string& shared = std::string()) {
    if (!own.empty()) return FigureValue::degraded(value, own);
    if (!shared.empty()) return FigureValue::degraded(value, shared);
    return value;
}

const char* const kBondCampisiLeftOut = "tenors left out of the split: ";

} // namespace

// With `whole`, the split is one answer: a failure of a step is the call's, and the unified
// attribution's terms close it. Otherwise each figure that cannot be made stands in, with `context`.
void BondAdapter::writeCampisiAttribution(Figures& figures, const char* context, bool whole) const {
    using C = BondCampisiFigures;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FigureInput inputs([this] { return std::shared_ptr<const C::Inputs>(C::inputs(*this)); });
    if (whole) (void)inputs();
    // The split closes on the unified attribution's price change (the market value on the valuation
    // curve and its change since the previous curve): a split that cannot be closed gives no figure.
    FigureInput closing([this] {
        const double MV = calculatePriceWithCurve(valuation_curve_.get());
        const double change = bondCampisiFinite(MV - calculatePriceWithCurve(previous_curve_.get()), "price change");
        return std::make_pair(MV, change);
    });
    const auto closed = [&] {
        if (previous_curve_ && valuation_curve_) (void)closing();
    };
    figures.add(rateRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, nan, "Rate Level Effect (Bond)", "fraction"), context,
                [&]() -> FigureValue {
                    const std::shared_ptr<const C::Inputs>& in = inputs();
                    if (!in) return FigureValue::absent("no fixed-rate bond, benchmark or previous benchmark");
                    closed();
                    return bondCampisiYieldEffect(in->db, in->D, in->C);
                });
    if (!inputs.ok() || !inputs()) return;
    const C::Inputs& in = *inputs();

    if (!in.krd.empty()) {
        std::map<std::string, double> byTenor;
        std::string failures;
        rateLevelEffectByTenor(in.krd, *in.previous, *in.U, in.S, in.tenors, byTenor, &failures);
        const std::string why = failures.empty() ? std::string() : kBondCampisiLeftOut + failures;
        C::tenorFamily(in, figures, context, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect", byTenor,
                       [&](double, double v) {
                           closed();
                           return bondCampisiSettle(v, why);
                       });
    }
    // A bond that is not a government one needs a spread to start from; without one the split ends
    // before the credit spread effect.
    if (!C::hasStartSpread(in)) return;

    const MetricResult credit =
        rateRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, nan, "Credit Spread Effect (Bond)", "fraction");
    if (in.government) {
        figures.add(credit, context, [&] {
            closed();
            return 0.0;
        });
    } else {
        FigureInput spread([&in] { return C::spreadChange(in); });
        if (whole) (void)spread();
        figures.add(credit, context, [&] {
            const auto& s = spread();
            closed();
            return bondCampisiSettle(bondCampisiYieldEffect(s.first, in.D, in.C), s.second);
        });
        C::tenorFamily(in, figures, context, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "Credit Spread Effect", in.krd,
                       [&](double k, double) {
                           const auto& s = spread();
                           closed();
                           return bondCampisiSettle(-k * s.first, s.second);
                       });
    }

    if (!in.krd.empty()) {
        std::map<std::string, double> byTenor;
        std::string failures;
        const double total = curveShapeEffect(in.krd, *in.previous, *in.U, in.db, in.S, in.tenors, &byTenor, &failures);
        const std::string why = failures.empty() ? std::string() : kBondCampisiLeftOut + failures;
        C::tenorFamily(in, figures, context, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect", byTenor,
                       [&](double, double v) {
                           closed();
                           return bondCampisiSettle(v, why);
                       });
        figures.add(rateRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, nan, "Curve Shape Effect (Bond)", "fraction"),
                    context, [&] {
                        closed();
                        return bondCampisiSettle(total, why);
                    });
    }

    // The total first, then its split over the tenors in proportion to their key-rate durations; the
    // benchmark's roll standing in for the carry flags the total only.
    FigureInput carry([&] {
        std::string why;
        const double c = bondCampisiCarry(*this, *in.F, in.U, in.y, in.D, in.S, why);
        return std::make_pair(c, why);
    });
    if (whole) (void)carry();
    figures.add(rateRecord(Metric::CARRY_EFFECT_PORTFOLIO, nan, "Carry Effect (Bond)", "fraction"), context, [&] {
        const auto& c = carry();
        closed();
        return bondCampisiSettle(c.first, c.second);
    });
    if (carry.ok() && !in.krd.empty() && std::fabs(carry().first) > 1e-18) {
        double K = 0.0;
        for (const std::string& t : in.tenors) {
            const auto k = in.krd.find(t);
            if (k != in.krd.end()) K += std::fabs(k->second);
        }
        const double total = carry().first;
        if (K > 1e-18)
            C::tenorFamily(in, figures, context, Metric::CARRY_EFFECT_PORTFOLIO, "Carry Effect", in.krd,
                           [&](double k, double) {
                               closed();
                               return std::fabs(k) / K * total;
                           });
    }
    if (!whole || !previous_curve_ || !valuation_curve_) return;

    // The unified attribution's price change, time/carry and transaction cost records, in currency:
    // the time/carry P&L is the carry effect, a return, on the market value the return is earned on
    // (not the face: a bond above par earns on more). Their failures are the split's.
    const double MV = closing().first;
    const double change = closing().second;
    double carried = MV * carry().first;
    if (carried == 0.0) {
        const double roll = (valuation_curve_->ParRate(in.M) - valuation_curve_->ParRate(in.S + 1)) *
                            in.work->MDuration(valuation_curve_) / 365.0 * MV;
        if (std::isfinite(roll)) carried = roll;
    }
    figures.add(plainRecord(Metric::PRICE_CHANGE_PNL, nan, "Price Change PnL (Unified Attribution)", "currency"),
                [change] { return change; });
    figures.add(plainRecord(Metric::TIME_CARRY_PNL, nan, "Time/Carry PnL (Unified Attribution)", "currency"),
                [carried] { return carried; });
    figures.add(
        plainRecord(Metric::TRANSACTION_COST_PNL, nan, "Transaction Cost PnL (Unified Attribution)", "currency"),
        [] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "the adapter knows no transaction costs"); });
}

// Every step's failure is the whole split's: the caller reports it.
std::vector<MetricResult> BondAdapter::calculateCampisiAttribution() const {
    std::vector<MetricResult> out;
    Figures figures(out);
    writeCampisiAttribution(figures, nullptr, true);
    return out;
}

void BondAdapter::writeCampisiAttributionForHorizon(Figures& figures, const char* context, bool whole,
                                                    const std::string& label,
                                                    const std::function<BondCampisiStart()>& start) const {
    struct Split {
        BondCampisiStart start;
        std::unique_ptr<Bond> work;
        FixedRateBond* F = nullptr;
        boost::shared_ptr<YieldCurve> U;
        Date S, M;
        double y = 0.0, D = 0.0, b0 = 0.0, b1 = 0.0, db = 0.0, C = 0.0;
    };
    // The start curves, the yields and the duration every figure reads; none when there is nothing to
    // split against.
    FigureInput split([&]() -> std::shared_ptr<const Split> {
        auto s = std::make_shared<Split>();
        s->start = start();
        if (!s->start.benchmark || !bond_) return nullptr;
        s->work.reset(bond_->clone());
        s->F = dynamic_cast<FixedRateBond*>(s->work.get());
        s->U = benchmark_curve_ ? benchmark_curve_ : valuation_curve_;
        if (s->F == nullptr || !s->U || (!bond_spread_curve_ && !valuation_curve_)) return nullptr;
        s->S = s->F->SettlementDate();
        s->M = s->F->MaturityDate();
        s->y = bondCampisiFinite(bond_spread_curve_ ? bondCampisiSpreadParRate(*bond_spread_curve_, s->M)
                                                    : valuation_curve_->ParRate(s->M),
                                 "current yield");
        s->D = bondCampisiFinite(s->F->MDurationCHN(s->y), "modified duration");
        s->b0 = bondCampisiFinite(s->start.benchmark->ParRate(s->M), "start benchmark yield");
        s->b1 = bondCampisiFinite(s->U->ParRate(s->M), "benchmark yield");
        s->db = s->b1 - s->b0;
        s->C = bondCampisiConvexity(*s->F, s->S, s->y);
        return s;
    });
    if (whole) (void)split();
    const BucketSpec bucket("BY_HORIZON", "HORIZON", label);
    auto record = [&](Metric metric, const std::string& description) {
        MetricResult r = rateRecord(metric, std::numeric_limits<double>::quiet_NaN(), description, "fraction");
        r.bucket_spec = bucket;
        return r;
    };
    figures.add(record(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect (Bond)"), context, [&]() -> FigureValue {
        const std::shared_ptr<const Split>& s = split();
        if (!s) return FigureValue::absent("nothing to split against");
        return bondCampisiSettle(bondCampisiYieldEffect(s->db, s->D, s->C), "", s->start.why);
    });
    if (!split.ok() || !split()) return;
    const Split& s = *split();
    const std::string& shared = s.start.why;

    // The start spread, from the start total curve or the previous market; a stand-in says why.
    FigureInput spread([&] {
        const Date& M = s.M;
        double s0 = s.y - s.b0;
        std::string standIn;
        try {
            if (s.start.total)
                s0 = s.start.total->ParRate(M) - s.b0;
            else if (previous_spread_ >= 0.0)
                s0 = previous_spread_;
            else if (previous_spread_curve_)
                s0 = bondCampisiSpreadParRate(*previous_spread_curve_, M) - s.b0;
            else if (previous_valuation_curve_)
                s0 = previous_valuation_curve_->ParRate(M) - s.b0;
            bondCampisiFinite(s0, "start spread");
        } catch (...) {
            // The previous valuation curve (or today's yield) stands in for the start spread.
            standIn = "the start spread could not be read, " +
                      std::string(previous_valuation_curve_ ? "the previous valuation curve" : "today's yield") +
                      " stands in: " + currentExceptionText();
            s0 = (previous_valuation_curve_ ? previous_valuation_curve_->ParRate(M) : s.y) - s.b0;
        }
        return std::make_pair(s.y - s.b1 - s0, standIn);
    });
    if (whole) (void)spread();
    figures.add(record(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "Credit Spread Effect (Bond)"), context,
                [&]() -> FigureValue {
                    const auto& ds = spread();
                    if (!std::isfinite(ds.first)) return FigureValue::absent("the spread change is no number");
                    return bondCampisiSettle(bondCampisiYieldEffect(ds.first, s.D, s.C), ds.second, shared);
                });

    FigureInput krd([this] { return bondCampisiKrdMap(calculateKRDMetrics()); });
    if (whole) (void)krd();
    figures.add(
        record(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect (Bond)"), context, [&]() -> FigureValue {
            if (krd().empty()) return FigureValue::absent("no key-rate durations to split by");
            std::string failures;
            const double shape =
                curveShapeEffect(krd(), *s.start.benchmark, *s.U, s.db, s.S, getDefaultKrdTenors(), nullptr, &failures);
            return bondCampisiSettle(shape, failures.empty() ? std::string() : kBondCampisiLeftOut + failures, shared);
        });

    FigureInput carry([&] {
        std::string why;
        const double c = bondCampisiCarry(*this, *s.F, s.U, s.y, s.D, s.S, why);
        return std::make_pair(c, why);
    });
    if (whole) (void)carry();
    figures.add(record(Metric::CARRY_EFFECT_PORTFOLIO, "Carry Effect (Bond)"), context, [&] {
        const auto& c = carry();
        return bondCampisiSettle(c.first, c.second, shared);
    });
}

std::vector<MetricResult>
BondAdapter::calculateCampisiAttributionForHorizon(const boost::shared_ptr<YieldCurve>& startBenchmark,
                                                   const boost::shared_ptr<YieldCurve>& startTotal,
                                                   const std::string& label) const {
    std::vector<MetricResult> out;
    Figures figures(out);
    writeCampisiAttributionForHorizon(figures, nullptr, true, label, [&] {
        return BondCampisiStart{startBenchmark, startTotal, std::string()};
    });
    return out;
}

} // namespace metrics
} // namespace kez
