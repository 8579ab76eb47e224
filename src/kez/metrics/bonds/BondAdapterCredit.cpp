// The bond adapter's IFRS 9 accounting view and its credit figures: default probability, expected
// loss, jump-to-default, CVA, default exposure and the simulated EE and PFE profiles.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/Ifrs9.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// A classification read as a number the way strtod reads it (blanks skipped, longest prefix);
// no number, a number out of range, or one that is not finite counts as not given.
std::optional<double> bondCreditNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtod sets errno on a range error but never clears it, so an ERANGE left by an earlier call
    // would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // With end still at the start of the text, no digits were read. "98.5 abc" gives 98.5 and
    // "abc" gives nothing; "1e999" fails on ERANGE, and "inf" parses but fails the finite test.
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

// Gathers prices, costs, face and dates into one BondAccountingInput, runs ComputeBondAccounting
// once, and lets the records read fields of that single result, so they agree with each other.
// Without a bond, with an unknown classification or with a bond that is not fixed-rate, the list
// comes back empty.
std::vector<MetricResult> BondAdapter::calculateAccountingMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_) return out;
    const Ifrs9Classification category = Ifrs9ClassificationFromString(getClassification("AccountingClassification"));
    if (category == UNKNOWN) return out;
    if (dynamic_cast<FixedRateBond*>(bond_.get()) == nullptr) return out;

    // frb and later in.bond are plain pointers into this copy, so work has to stay alive until the
    // accounting has been computed.
    const std::unique_ptr<Bond> work = workingCopy();
    auto* frb = dynamic_cast<FixedRateBond*>(work.get());
    if (frb == nullptr) return out;

    double clean = 0.0;
    // Today's clean price is taken from the adapter's own valuation records, and only from the
    // total, since a bucketed record holds just part of the figure. If no such record exists,
    // clean stays 0 and the market price below can step in.
    for (const MetricResult& r : calculateValuationMetrics())
        if (r.metric_ == Metric::CLEAN_PRICE && r.bucket_spec.isTotal()) clean = r.value;
    // A NaN compares false with everything, so without this reset the test clean <= 0.0 would miss
    // it and the market price would never be used.
    if (!std::isfinite(clean)) clean = 0.0;
    if (clean <= 0.0 && market_price_ > 0.0) clean = market_price_;

    // The previous price comes from the first source that gives a positive number: the
    // classification, a recent quote, the opening trade price, then today's clean price. A value
    // of 0 means not found yet, which is why each later step tests previous <= 0.0. In the last
    // case the previous and current prices are equal.
    double previous = 0.0;
    if (const auto v = bondCreditNumber(getClassification("PreviousCleanPrice")); v && *v > 0.0) previous = *v;
    if (previous <= 0.0 && price_data_provider_ != nullptr && !instrument_id_.empty() && !valuation_date_.empty()) {
        // A quote stated as a yield is passed over, because a yield of 4.5 would otherwise be read
        // as a price of 4.5.
        const std::optional<PriceQuote> q = price_data_provider_->getRecentQuote(instrument_id_, valuation_date_, 5);
        if (q && !q->is_yield && std::isfinite(q->value) && q->value > 0.0) previous = q->value;
    }
    if (previous <= 0.0 && opening_trade_price_ > 0.0) previous = opening_trade_price_;
    if (previous <= 0.0) previous = clean;

    BondAccountingInput in;
    in.classification = category;
    in.instrument = nullptr;
    in.bond = frb;
    const auto averageCost = bondCreditNumber(getClassification("AverageCost"));
    // A cost given in the classification is used as it stands, even 0 or negative; only a missing
    // or unreadable one falls back to the opening trade price and then to the clean price.
    in.averageCost = averageCost ? *averageCost : (opening_trade_price_ > 0.0 ? opening_trade_price_ : clean);
    const auto balance = bondCreditNumber(getClassification("AmortizedCostBalance"));
    // Reads in.averageCost as its fallback, so the average cost must be set first.
    in.amortizedCostBalance = balance ? *balance : in.averageCost;
    in.previousCleanPrice = previous;
    in.cleanPrice = clean;
    // Units times face per unit, for example 50 units of 1000 give 50000. A negative quantity or
    // an unset unit face uses the face of the bond itself, while a quantity of 0 passes the test
    // and gives a face of 0.
    in.positionFace = (bond_quantity_ >= 0.0 && face_value_per_unit_ > 0.0) ? bond_quantity_ * face_value_per_unit_
                                                                           : work->FaceValue();
    // Settlement is the default end of the period, and a valuation date replaces it when given.
    // The start is the day before, so the accounting covers one day.
    in.endDate = work->SettlementDate();
    if (!valuation_date_.empty()) in.endDate = Date(valuation_date_);
    in.startDate = in.endDate - 1;

    {
        // The coupon horizon is the day after the end date, cut back to maturity so that it does
        // not run past the bond's life.
        Date Hd = in.endDate + 1;
        const Date maturity = work->MaturityDate();
        if (maturity < Hd) Hd = maturity;
        const double paid = frb->RCPaidInterest(Hd);
        const double n = static_cast<double>(Hd - in.endDate);
        const double years = n < 1.0 ? 1.0 / 365.0 : n / 365.0;
        const double accrual = paid / years * in.positionFace / 100.0;
        in.dailyCouponAccrual = std::isfinite(accrual) ? accrual : 0.0;
    }
    // An uninitialized trade state counts as no realized result rather than being read.
    in.realizedPnl = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    in.openingOci = 0.0;
    in.eirOverride = 0.0;

    // The accounting every figure below reads: its failure is the call's.
    const BondAccountingResult a = ComputeBondAccounting(in);
    // The tag goes on the end of each description built by add, so a record shows which
    // classification its figure was computed under.
    const std::string tag = " [" + Ifrs9ClassificationToString(category) + ", FICC-1.1]";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    auto add = [&](Metric metric, const char* unit, const char* text, auto value) {
        figures.add(rateRecord(metric, nan, text + tag, unit), value);
    };
    add(Metric::AMORTIZED_COST, "percent", "Amortized cost (per 100)", [&] { return a.amortizedCostPer100; });
    add(Metric::EFFECTIVE_INTEREST_RATE, "rate", "Effective interest rate (EIR)", [&] { return a.eir; });
    add(Metric::DAILY_ACCRUAL, "currency", "Daily coupon accrual", [&] { return a.dailyCouponAccrual; });
    add(Metric::INTEREST_INCOME, "currency", "Interest income (EIR)", [&] { return a.interestIncome; });
    add(Metric::PREMIUM_DISCOUNT_AMORTIZATION, "currency", "Premium/discount amortization (EIR)",
        [&] { return a.amortization; });
    add(Metric::FAIR_VALUE_CHANGE, "currency", "Fair value change (clean)", [&] { return a.fairValueChange; });
    add(Metric::UNREALIZED_PNL, "currency", "Unrealized PnL (accounting)", [&] { return a.unrealizedPnl; });
    add(Metric::RPNL, "currency", "Realized PnL", [&] { return a.realizedPnl; });
    add(Metric::PANDL_IMPACT, "currency", "P&L impact (FICC-1.1)", [&] { return a.pnlImpact; });
    add(Metric::OCI_IMPACT, "currency", "OCI impact (FICC-1.1)", [&] { return a.ociImpact; });
    add(Metric::ACCOUNTING_PNL, "currency", "Accounting PnL (FICC-1.1)", [&] { return a.accountingPnl; });
    // No expected-credit-loss model stands behind the allowance: its 0 is a stub in every category.
    add(Metric::IMPAIRMENT_ALLOWANCE, "currency", "Impairment allowance (DEFER stub)", [] {
        return FigureValue(0.0, MetricProvenance::PLACEHOLDER,
                           "impairment allowance not modelled: no expected-credit-loss stage or provision is computed");
    });
    return out;
}

std::vector<MetricResult> BondAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_) return out;
    const std::string ccy = getCurrency();
    const MetricRecordSpec spec = MetricRecordSpec().currency(ccy).riskClass("CREDIT").measureCurrency(ccy);
    auto record = [&](Metric metric, double value, const std::string& unit, const std::string& description) {
        return metrics::makeMetricResult(metric, value, description, unit, spec);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    // Each figure on its own: a figure that is not a number gives no record, and a bond kind without
    // the routine keeps the record, NaN and flagged with the failure.
    auto add = [&](Metric metric, const char* unit, const std::string& description, auto compute) {
        // The figure's description doubles as the start of its failure message.
        const std::string context = description + " could not be computed";
        figures.add(record(metric, nan, unit, description), context.c_str(), [&]() -> FigureValue {
            const double v = compute();
            if (!std::isfinite(v)) return FigureValue::absent("a figure that is not a number");
            return v;
        });
    };

    if (credit_curve_) {
        const std::unique_ptr<Bond> work = workingCopy();
        add(Metric::DEFAULT_PROBABILITY, "probability", "Default Probability",
            [&] { return work->DefaultProbability(credit_curve_); });
        add(Metric::EXPECTED_LOSS, "currency", "Expected Loss",
            [&] { return work->ExpectedLoss(credit_curve_, recovery_rate_); });
        add(Metric::JUMP_TO_DEFAULT, "currency", "Jump-to-Default",
            [&] { return work->JumpToDefault(credit_curve_, recovery_rate_); });
        // CVA and default exposure both price the bond on the valuation curve, so neither can be
        // made without it.
        if (!valuation_curve_) return out;

        // A short holds no claim on the issuer: its exposure, and so its CVA, is 0.
        const double s = positionSign();
        figures.add(record(Metric::CVA, nan, "currency", "Credit Valuation Adjustment"),
                    "the CVA formula's own calls failed", [&]() -> FigureValue {
                        double cva = 0.0;
                        std::string why;
                        bool simulated = false;
                        // The simulation is tried first. The formula further down takes over when
                        // it is switched off, has no calculator, fails, or gives 0 for a position
                        // that is not short; why collects the reason for the record.
                        if (pfe_calculator_ && monte_carlo_config_.pfe_enabled) {
                            try {
                                cva = pfe_calculator_->calculateBondCVA(*this, getValuationCurve()->m_referenceDate,
                                                                        credit_curve_, recovery_rate_,
                                                                        BondPFECalculator::CVAConfig());
                                // Thrown to the handler just below, so a result that is not a
                                // number takes the same route to the formula as a failed
                                // simulation. The simulated flag is set only after this test.
                                if (!std::isfinite(cva)) throw std::runtime_error("simulated CVA is not a number");
                                simulated = true;
                                if (cva == 0.0) why = "simulated CVA came out 0 (no exposure grid)";
                            } catch (const std::exception& e) {
                                // The formula below stands in for the simulation, and its record says why.
                                cva = 0.0;
                                why = std::string("simulated CVA failed: ") + e.what();
                            }
                        } else {
                            why = pfe_calculator_ ? "PFE simulation switched off" : "no PFE calculator attached";
                        }
                        // A simulated 0 is a real answer for a short, which has no exposure, and
                        // is returned as it is. For other positions a 0 goes on to the formula.
                        if (cva != 0.0 || (simulated && s < 0.0)) return cva;
                        // The formula runs from settlement to maturity while the simulation starts
                        // at the curve's reference date, so the two need not give the same number.
                        const Date from = work->SettlementDate(), m = work->MaturityDate();
                        // At or past maturity there is no period left to default in, so the curve
                        // is not asked for a reversed date range.
                        const double pd = from < m ? credit_curve_->DefaultProbability(from, m) : 0.0;
                        const double price = s * work->Price(valuation_curve_);
                        // With a default probability of 0.02, a recovery of 0.4 and a price of
                        // 100, this gives 0.02 x 0.6 x 100 = 1.2. For a short the signed price is
                        // -100, the floor makes it 0, and the CVA is 0.
                        cva = pd * (1.0 - recovery_rate_) * std::max(price, 0.0);
                        if (!std::isfinite(cva)) return FigureValue::absent("a formula CVA that is not a number");
                        // Marked as degraded so that a reader can tell the formula's value from a
                        // simulated one, with the reason placed before the formula.
                        return FigureValue::degraded(
                            cva, why + "; CVA = PD(settlement, maturity) x (1 - R) x max(price, 0)");
                    });
        // The order of the arguments to std::max matters: a NaN in first place is returned, so add
        // drops the figure, whereas max(0.0, NaN) would report an exposure of 0.
        add(Metric::DFE, "currency", "Default Risk Exposure",
            [&] { return std::max(s * work->Price(valuation_curve_), 0.0); });
    }

    // Has to come before the test below and the call after it, which uses pfe_calculator_ without
    // checking it.
    installDefaultPFECalculator();
    if (!pfe_calculator_ || !monte_carlo_config_.pfe_enabled) return out;
    appendCreditExposureRecords(out);
    return out;
}

// The EE profile, then the PFE profile of each confidence level: a record per horizon the
// calculator values, in horizon order (a horizon it cannot value it leaves out). A profile that
// cannot be made at all stands in with a record per configured horizon, NaN with the reason, and
// the other profiles go on.
void BondAdapter::appendCreditExposureRecords(std::vector<MetricResult>& out) const {
    // The date every profile simulates from: a clock that cannot be read fails each profile.
    FigureInput date([&] { return valuation_curve_ ? valuation_curve_->m_referenceDate : positionToday(); });
    const std::string ccy = getCurrency();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    // Builds one record per horizon and then supplies the values as a family. The horizon list and
    // the values both read made, so they come from the same curve.
    auto profile = [&](Metric metric, double level, const std::vector<Period>& configured, auto curve) {
        const bool ee = metric == Metric::EE;
        FigureInput made(curve);
        std::vector<Period> horizons;
        if (made.ok()) {
            for (const auto& point : made()) horizons.push_back(point.first);
        } else {
            const std::set<Period> distinct(configured.begin(), configured.end());
            horizons.assign(distinct.begin(), distinct.end());
        }
        std::vector<MetricResult> declared;
        declared.reserve(horizons.size());
        // EE has no confidence level and passes -1.0 in its place; a PFE record carries its own
        // level.
        for (const Period& p : horizons)
            declared.push_back(
                ee ? horizonLevelRecord(Metric::EE, "EE", "CREDIT", "CREDIT:EE:" + ccy, "bond_ee_", p, -1.0, nan)
                   : horizonLevelRecord(Metric::PFE, "PFE", "CREDIT", "CREDIT:PFE:" + ccy + ":", "bond_pfe_", p, level,
                                        nan));
        // Values are matched to the declared records by position, so this loop must walk the curve
        // in the same order as the one that collected the horizons, without skipping a point.
        figures.family(std::move(declared),
                       ee ? "the EE profile could not be made" : "the PFE profile could not be made", [&] {
                           std::vector<double> values;
                           for (const auto& point : made()) values.push_back(point.second);
                           return values;
                       });
    };
    const BondPFECalculator::PFEConfig base = pfe_calculator_->getConfig();
    profile(Metric::EE, -1.0, base.horizons, [&] { return pfe_calculator_->calculateBondEECurve(*this, date()); });
    for (double c : pfe_confidence_levels_) {
        // Each level starts from a fresh copy of the base configuration and runs on its own
        // calculator, so the attached one keeps its settings. The lambda refers to this local
        // config, which lasts only for this pass of the loop.
        BondPFECalculator::PFEConfig config = base;
        config.confidence_level = c;
        profile(Metric::PFE, c, config.horizons,
                [&] { return BondPFECalculator(config).calculateBondPFECurve(*this, date()); });
    }
}

} // namespace metrics
} // namespace kez
