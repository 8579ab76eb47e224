// The Campisi return attribution of a bond position: the return since a start market split into
// the parallel move of the benchmark (rate level), the move of the bond's spread over it (credit
// spread), the benchmark's non-parallel moves weighted by key-rate durations (curve shape) and the
// income return (carry). Effects are fractions of the bond's value.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <stdexcept>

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

// The steps of the Campisi split against the previous day's market, in the order
// calculateCampisiAttribution takes them. Each reads the inputs made once and appends its records.
class BondCampisiMeasures {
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

    static void rateLevel(const Inputs& in, std::vector<MetricResult>& out) {
        out.push_back(in.adapter.rateRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO,
                                            bondCampisiYieldEffect(in.db, in.D, in.C), "Rate Level Effect (Bond)",
                                            "fraction"));
    }

    // A tenor the curves cannot answer drops out of the split and is named in `failures`.
    static void rateLevelByTenor(const Inputs& in, std::vector<MetricResult>& out, std::string& failures) {
        if (in.krd.empty()) return;
        std::map<std::string, double> byTenor;
        rateLevelEffectByTenor(in.krd, *in.previous, *in.U, in.S, in.tenors, byTenor, &failures);
        eachTenor(in, byTenor, [&](const std::string& t, double, double v) {
            out.push_back(
                tenorRecord(in, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, v, "Rate Level Effect (Bond- " + t + ")", t));
        });
    }

    // Why the previous valuation curve stood in for the previous spread curve goes to `standIn`.
    static void creditSpread(const Inputs& in, std::vector<MetricResult>& out, std::string& standIn) {
        const BondAdapter& a = in.adapter;
        if (in.government) {
            out.push_back(
                a.rateRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0, "Credit Spread Effect (Bond)", "fraction"));
            return;
        }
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
        const double ds = bondCampisiFinite(yNow - in.b1 - s0, "spread change");
        out.push_back(a.rateRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, bondCampisiYieldEffect(ds, in.D, in.C),
                                   "Credit Spread Effect (Bond)", "fraction"));
        eachTenor(in, in.krd, [&](const std::string& t, double k, double) {
            out.push_back(tenorRecord(in, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, -k * ds,
                                      "Credit Spread Effect (Bond- " + t + ")", t));
        });
    }

    static void curveShape(const Inputs& in, std::vector<MetricResult>& out, std::string& failures) {
        if (in.krd.empty()) return;
        std::map<std::string, double> byTenor;
        const double total = curveShapeEffect(in.krd, *in.previous, *in.U, in.db, in.S, in.tenors, &byTenor, &failures);
        eachTenor(in, byTenor, [&](const std::string& t, double, double v) {
            out.push_back(
                tenorRecord(in, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, v, "Curve Shape Effect (Bond- " + t + ")", t));
        });
        out.push_back(in.adapter.rateRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, total, "Curve Shape Effect (Bond)",
                                            "fraction"));
    }

    // The total first, then its split over the tenors in proportion to their key-rate durations; why
    // the benchmark's roll stood in for the carry goes to `standIn`.
    static void carry(const Inputs& in, std::vector<MetricResult>& out, std::string& standIn) {
        const double carry = bondCampisiCarry(in.adapter, *in.F, in.U, in.y, in.D, in.S, standIn);
        out.push_back(in.adapter.rateRecord(Metric::CARRY_EFFECT_PORTFOLIO, carry, "Carry Effect (Bond)", "fraction"));
        if (in.krd.empty() || !(std::fabs(carry) > 1e-18)) return;
        double K = 0.0;
        for (const std::string& t : in.tenors) {
            const auto k = in.krd.find(t);
            if (k != in.krd.end()) K += std::fabs(k->second);
        }
        if (K > 1e-18)
            eachTenor(in, in.krd, [&](const std::string& t, double k, double) {
                out.push_back(tenorRecord(in, Metric::CARRY_EFFECT_PORTFOLIO, std::fabs(k) / K * carry,
                                          "Carry Effect (Bond- " + t + ")", t));
            });
    }

    // The unified attribution's price change, time/carry and transaction cost records, in currency:
    // the time/carry P&L is the carry effect (the first record of it in `out`), a return, on the
    // market value the return is earned on (not the face: a bond above par earns on more).
    static void unified(const Inputs& in, std::vector<MetricResult>& out) {
        const BondAdapter& a = in.adapter;
        if (!a.previous_curve_ || !a.valuation_curve_) return;
        const double MV = a.calculatePriceWithCurve(a.valuation_curve_.get());
        const double change =
            bondCampisiFinite(MV - a.calculatePriceWithCurve(a.previous_curve_.get()), "price change");
        out.push_back(
            a.plainRecord(Metric::PRICE_CHANGE_PNL, change, "Price Change PnL (Unified Attribution)", "currency"));
        double carry = 0.0;
        for (const MetricResult& r : out)
            if (r.metric_ == Metric::CARRY_EFFECT_PORTFOLIO) {
                carry = MV * r.value;
                break;
            }
        if (carry == 0.0) {
            const double roll = (a.valuation_curve_->ParRate(in.M) - a.valuation_curve_->ParRate(in.S + 1)) *
                                in.work->MDuration(a.valuation_curve_) / 365.0 * MV;
            if (std::isfinite(roll)) carry = roll;
        }
        out.push_back(a.plainRecord(Metric::TIME_CARRY_PNL, carry, "Time/Carry PnL (Unified Attribution)", "currency"));
        MetricResult cost =
            a.plainRecord(Metric::TRANSACTION_COST_PNL, 0.0, "Transaction Cost PnL (Unified Attribution)", "currency");
        setProvenance(cost, MetricProvenance::PLACEHOLDER, "the adapter knows no transaction costs");
        out.push_back(cost);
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

// The records from `first` on, DEGRADED with `prefix + detail` once a step has named a stand-in or a
// left-out part in `detail` (only those still NORMAL when `normalOnly`).
void bondCampisiDegradeFrom(std::vector<MetricResult>& out, std::size_t first, const std::string& prefix,
                            const std::string& detail, bool normalOnly) {
    if (detail.empty()) return;
    for (std::size_t i = first; i < out.size(); ++i)
        if (!normalOnly || out[i].provenance == MetricProvenance::NORMAL)
            setProvenance(out[i], MetricProvenance::DEGRADED, prefix + detail);
}

} // namespace

// Every step's failure is the whole split's: the caller reports it.
std::vector<MetricResult> BondAdapter::calculateCampisiAttribution() const {
    using C = BondCampisiMeasures;
    const std::unique_ptr<C::Inputs> in = C::inputs(*this);
    if (!in) return {};
    std::vector<MetricResult> out;
    std::string levelSplit, spreadStandIn, shapeSplit, carryStandIn;
    const std::string leftOut = "tenors left out of the split: ";
    C::rateLevel(*in, out);
    std::size_t first = out.size();
    C::rateLevelByTenor(*in, out, levelSplit);
    bondCampisiDegradeFrom(out, first, leftOut, levelSplit, true);
    if (!C::hasStartSpread(*in)) return out;
    first = out.size();
    C::creditSpread(*in, out, spreadStandIn);
    bondCampisiDegradeFrom(out, first, "", spreadStandIn, false);
    first = out.size();
    C::curveShape(*in, out, shapeSplit);
    bondCampisiDegradeFrom(out, first, leftOut, shapeSplit, true);
    // The carry's stand-in names its total record only, the first one it appends.
    first = out.size();
    C::carry(*in, out, carryStandIn);
    if (!carryStandIn.empty()) setProvenance(out[first], MetricProvenance::DEGRADED, carryStandIn);
    C::unified(*in, out);
    return out;
}

std::vector<MetricResult>
BondAdapter::calculateCampisiAttributionForHorizon(const boost::shared_ptr<YieldCurve>& startBenchmark,
                                                   const boost::shared_ptr<YieldCurve>& startTotal,
                                                   const std::string& label) const {
    std::vector<MetricResult> out;
    if (!startBenchmark || !bond_) return out;
    const std::unique_ptr<Bond> work(bond_->clone());
    auto* F = dynamic_cast<FixedRateBond*>(work.get());
    const boost::shared_ptr<YieldCurve> U = benchmark_curve_ ? benchmark_curve_ : valuation_curve_;
    if (F == nullptr || !U || (!bond_spread_curve_ && !valuation_curve_)) return out;
    const Date S = F->SettlementDate();
    const Date M = F->MaturityDate();
    const BucketSpec bucket("BY_HORIZON", "HORIZON", label);
    auto record = [&](Metric metric, double value, const std::string& description) {
        MetricResult r = rateRecord(metric, value, description, "fraction");
        r.bucket_spec = bucket;
        return r;
    };

    const double y = bondCampisiFinite(bond_spread_curve_ ? bondCampisiSpreadParRate(*bond_spread_curve_, M)
                                                          : valuation_curve_->ParRate(M),
                                       "current yield");
    const double D = bondCampisiFinite(F->MDurationCHN(y), "modified duration");
    const double b0 = bondCampisiFinite(startBenchmark->ParRate(M), "start benchmark yield");
    const double b1 = bondCampisiFinite(U->ParRate(M), "benchmark yield");
    const double db = b1 - b0;
    const double C = bondCampisiConvexity(*F, S, y);
    out.push_back(record(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, bondCampisiYieldEffect(db, D, C), "Rate Level Effect (Bond)"));

    double s0 = y - b0;
    std::string spreadStandIn;
    try {
        if (startTotal) s0 = startTotal->ParRate(M) - b0;
        else if (previous_spread_ >= 0.0) s0 = previous_spread_;
        else if (previous_spread_curve_) s0 = bondCampisiSpreadParRate(*previous_spread_curve_, M) - b0;
        else if (previous_valuation_curve_) s0 = previous_valuation_curve_->ParRate(M) - b0;
        bondCampisiFinite(s0, "start spread");
    } catch (...) {
        // The previous valuation curve (or today's yield) stands in for the start spread.
        spreadStandIn = "the start spread could not be read, " +
                        std::string(previous_valuation_curve_ ? "the previous valuation curve" : "today's yield") +
                        " stands in: " + currentExceptionText();
        s0 = (previous_valuation_curve_ ? previous_valuation_curve_->ParRate(M) : y) - b0;
    }
    const double ds = y - b1 - s0;
    if (std::isfinite(ds)) {
        out.push_back(record(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, bondCampisiYieldEffect(ds, D, C),
                             "Credit Spread Effect (Bond)"));
        if (!spreadStandIn.empty()) setProvenance(out.back(), MetricProvenance::DEGRADED, spreadStandIn);
    }

    const std::map<std::string, double> krd = bondCampisiKrdMap(calculateKRDMetrics());
    if (!krd.empty()) {
        std::string failures;
        const double shape =
            curveShapeEffect(krd, *startBenchmark, *U, db, S, getDefaultKrdTenors(), nullptr, &failures);
        out.push_back(record(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, shape, "Curve Shape Effect (Bond)"));
        if (!failures.empty())
            setProvenance(out.back(), MetricProvenance::DEGRADED, "tenors left out of the split: " + failures);
    }

    std::string carryStandIn;
    out.push_back(record(Metric::CARRY_EFFECT_PORTFOLIO, bondCampisiCarry(*this, *F, U, y, D, S, carryStandIn),
                         "Carry Effect (Bond)"));
    if (!carryStandIn.empty()) setProvenance(out.back(), MetricProvenance::DEGRADED, carryStandIn);
    return out;
}

} // namespace metrics
} // namespace kez
