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

std::vector<MetricResult> BondAdapter::calculateCampisiAttribution() const {
    std::vector<MetricResult> out;
    if (!bond_ || (!valuation_curve_ && !benchmark_curve_) || !previous_benchmark_curve_) return out;
    const std::unique_ptr<Bond> work(bond_->clone());
    auto* F = dynamic_cast<FixedRateBond*>(work.get());
    if (F == nullptr) return out;
    const boost::shared_ptr<YieldCurve> U = benchmark_curve_ ? benchmark_curve_ : valuation_curve_;
    const YieldCurve& previous = *previous_benchmark_curve_;
    const Date S = F->SettlementDate();
    const Date M = F->MaturityDate();

    // A yield, duration or benchmark rate that cannot be read propagates: the caller reports it.
    double y = 0.0, D = 0.0, b0 = 0.0, b1 = 0.0;
    if (valuation_curve_)
        y = valuation_curve_->ParRate(M);
    else if (bond_spread_curve_)
        y = bondCampisiSpreadParRate(*bond_spread_curve_, M);
    else
        return out;
    bondCampisiFinite(y, "current yield");
    D = bondCampisiFinite(F->MDurationCHN(y), "modified duration");
    b0 = bondCampisiFinite(previous.ParRate(M), "previous benchmark yield");
    b1 = bondCampisiFinite(U->ParRate(M), "benchmark yield");
    const double db = b1 - b0;
    const double C = bondCampisiConvexity(*F, S, y);

    std::map<std::string, double> krd;
    if (krd_calculation_enabled_) krd = bondCampisiKrdMap(calculateKRDMetrics());
    const std::vector<std::string> tenors = krd.empty() ? std::vector<std::string>() : getDefaultKrdTenors();
    auto tenorRecord = [&](Metric metric, double value, const std::string& description, const std::string& tenor) {
        MetricResult r = rateRecord(metric, value, description, "fraction");
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        return r;
    };
    // Tenors in the list's order, each with its key-rate duration and its value from `values`.
    auto eachTenor = [&](const std::map<std::string, double>& values, auto&& emit) {
        for (const std::string& t : tenors) {
            const auto k = krd.find(t);
            const auto v = values.find(t);
            if (k != krd.end() && v != values.end()) emit(t, k->second, v->second);
        }
    };

    out.push_back(rateRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, bondCampisiYieldEffect(db, D, C),
                             "Rate Level Effect (Bond)", "fraction"));
    // A tenor the curves cannot answer drops out of a split: the split's records name it.
    auto markSplit = [&](std::size_t first, const std::string& failures) {
        if (failures.empty()) return;
        for (std::size_t i = first; i < out.size(); ++i)
            if (out[i].provenance == MetricProvenance::NORMAL)
                setProvenance(out[i], MetricProvenance::DEGRADED, "tenors left out of the split: " + failures);
    };
    if (!krd.empty()) {
        std::map<std::string, double> byTenor;
        std::string failures;
        const std::size_t first = out.size();
        rateLevelEffectByTenor(krd, previous, *U, S, tenors, byTenor, &failures);
        eachTenor(byTenor, [&](const std::string& t, double, double v) {
            out.push_back(
                tenorRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, v, "Rate Level Effect (Bond- " + t + ")", t));
        });
        markSplit(first, failures);
    }

    std::string bondType = getClassification("bond_type");
    for (char& ch : bondType)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const bool government = bondType == "GOVERNMENT" || bondType == "GOVT" || bondType == "TREASURY" ||
                            (product_type_ == ProductType::CASH_RATES && !bond_spread_curve_);
    if (government) {
        out.push_back(rateRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0, "Credit Spread Effect (Bond)", "fraction"));
    } else {
        double s0 = 0.0;
        std::string spreadStandIn;
        {
            if (previous_spread_ >= 0.0) {
                s0 = previous_spread_;
            } else if (previous_spread_curve_) {
                try {
                    s0 = bondCampisiFinite(bondCampisiSpreadParRate(*previous_spread_curve_, M), "previous spread") - b0;
                } catch (...) {
                    // The previous valuation curve stands in for the previous spread curve.
                    spreadStandIn =
                        "the previous spread curve gave no spread, the previous valuation curve stands in: " +
                        currentExceptionText();
                    if (!previous_valuation_curve_) throw;
                    s0 = previous_valuation_curve_->ParRate(M) - b0;
                }
            } else if (previous_valuation_curve_) {
                s0 = previous_valuation_curve_->ParRate(M) - b0;
            } else {
                return out;
            }
            double yNow = 0.0;
            if (bond_spread_curve_) yNow = bondCampisiSpreadParRate(*bond_spread_curve_, M);
            else if (valuation_curve_) yNow = valuation_curve_->ParRate(M);
            const double ds = bondCampisiFinite(yNow - b1 - s0, "spread change");
            const std::size_t first = out.size();
            out.push_back(rateRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, bondCampisiYieldEffect(ds, D, C),
                                     "Credit Spread Effect (Bond)", "fraction"));
            eachTenor(krd, [&](const std::string& t, double k, double) {
                out.push_back(tenorRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, -k * ds,
                                          "Credit Spread Effect (Bond- " + t + ")", t));
            });
            if (!spreadStandIn.empty())
                for (std::size_t i = first; i < out.size(); ++i)
                    setProvenance(out[i], MetricProvenance::DEGRADED, spreadStandIn);
        }
    }

    if (!krd.empty()) {
        std::map<std::string, double> byTenor;
        std::string failures;
        const std::size_t first = out.size();
        const double total = curveShapeEffect(krd, previous, *U, db, S, tenors, &byTenor, &failures);
        eachTenor(byTenor, [&](const std::string& t, double, double v) {
            out.push_back(
                tenorRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, v, "Curve Shape Effect (Bond- " + t + ")", t));
        });
        out.push_back(rateRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, total, "Curve Shape Effect (Bond)", "fraction"));
        markSplit(first, failures);
    }

    std::string carryStandIn;
    const double carry = bondCampisiCarry(*this, *F, U, y, D, S, carryStandIn);
    out.push_back(rateRecord(Metric::CARRY_EFFECT_PORTFOLIO, carry, "Carry Effect (Bond)", "fraction"));
    if (!carryStandIn.empty()) setProvenance(out.back(), MetricProvenance::DEGRADED, carryStandIn);
    if (!krd.empty() && std::fabs(carry) > 1e-18) {
        double K = 0.0;
        for (const std::string& t : tenors) {
            const auto k = krd.find(t);
            if (k != krd.end()) K += std::fabs(k->second);
        }
        if (K > 1e-18)
            eachTenor(krd, [&](const std::string& t, double k, double) {
                out.push_back(tenorRecord(Metric::CARRY_EFFECT_PORTFOLIO, std::fabs(k) / K * carry,
                                          "Carry Effect (Bond- " + t + ")", t));
            });
    }

    if (previous_curve_ && valuation_curve_) {
        {
            const double N = getNotional();
            const double change = bondCampisiFinite(calculatePriceWithCurve(valuation_curve_.get()) -
                                                        calculatePriceWithCurve(previous_curve_.get()),
                                                    "price change");
            out.push_back(plainRecord(Metric::PRICE_CHANGE_PNL, change, "Price Change PnL (Unified Attribution)", "currency"));
            double a = 0.0;
            for (const MetricResult& r : out)
                if (r.metric_ == Metric::CARRY_EFFECT_PORTFOLIO) {
                    a = N * r.value;
                    break;
                }
            if (a == 0.0) {
                const double roll = (valuation_curve_->ParRate(M) - valuation_curve_->ParRate(S + 1)) *
                                    work->MDuration(valuation_curve_) / 365.0 * N;
                if (std::isfinite(roll)) a = roll;
            }
            out.push_back(plainRecord(Metric::TIME_CARRY_PNL, a, "Time/Carry PnL (Unified Attribution)", "currency"));
            MetricResult cost = plainRecord(Metric::TRANSACTION_COST_PNL, 0.0,
                                            "Transaction Cost PnL (Unified Attribution)", "currency");
            setProvenance(cost, MetricProvenance::PLACEHOLDER, "the adapter knows no transaction costs");
            out.push_back(cost);
        }
    }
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
