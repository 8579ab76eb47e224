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
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// A classification read as a number the way strtod reads it (blanks skipped, longest prefix);
// no number, a number out of range, or one that is not finite counts as not given.
std::optional<double> bondCreditNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

std::vector<MetricResult> BondAdapter::calculateAccountingMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_) return out;
    const Ifrs9Classification category = Ifrs9ClassificationFromString(getClassification("AccountingClassification"));
    if (category == UNKNOWN) return out;
    if (dynamic_cast<FixedRateBond*>(bond_.get()) == nullptr) return out;

    const std::unique_ptr<Bond> work = workingCopy();
    auto* frb = dynamic_cast<FixedRateBond*>(work.get());
    if (frb == nullptr) return out;

    double clean = 0.0;
    for (const MetricResult& r : calculateValuationMetrics())
        if (r.metric_ == Metric::CLEAN_PRICE && r.bucket_spec.isTotal()) clean = r.value;
    if (!std::isfinite(clean)) clean = 0.0;
    if (clean <= 0.0 && market_price_ > 0.0) clean = market_price_;

    double previous = 0.0;
    if (const auto v = bondCreditNumber(getClassification("PreviousCleanPrice")); v && *v > 0.0) previous = *v;
    if (previous <= 0.0 && price_data_provider_ != nullptr && !instrument_id_.empty() && !valuation_date_.empty()) {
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
    in.averageCost = averageCost ? *averageCost : (opening_trade_price_ > 0.0 ? opening_trade_price_ : clean);
    const auto balance = bondCreditNumber(getClassification("AmortizedCostBalance"));
    in.amortizedCostBalance = balance ? *balance : in.averageCost;
    in.previousCleanPrice = previous;
    in.cleanPrice = clean;
    in.positionFace = (bond_quantity_ >= 0.0 && face_value_per_unit_ > 0.0) ? bond_quantity_ * face_value_per_unit_
                                                                           : work->FaceValue();
    in.endDate = work->SettlementDate();
    if (!valuation_date_.empty()) in.endDate = Date(valuation_date_);
    in.startDate = in.endDate - 1;

    {
        Date Hd = in.endDate + 1;
        const Date maturity = work->MaturityDate();
        if (maturity < Hd) Hd = maturity;
        const double paid = frb->RCPaidInterest(Hd);
        const double n = static_cast<double>(Hd - in.endDate);
        const double years = n < 1.0 ? 1.0 / 365.0 : n / 365.0;
        const double accrual = paid / years * in.positionFace / 100.0;
        in.dailyCouponAccrual = std::isfinite(accrual) ? accrual : 0.0;
    }
    in.realizedPnl = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    in.openingOci = 0.0;
    in.eirOverride = 0.0;

    const BondAccountingResult a = ComputeBondAccounting(in);
    const std::string tag = " [" + Ifrs9ClassificationToString(category) + ", FICC-1.1]";
    auto add = [&](Metric metric, double value, const std::string& unit, const std::string& text) {
        out.push_back(rateRecord(metric, value, text + tag, unit));
    };
    add(Metric::AMORTIZED_COST, a.amortizedCostPer100, "percent", "Amortized cost (per 100)");
    add(Metric::EFFECTIVE_INTEREST_RATE, a.eir, "rate", "Effective interest rate (EIR)");
    add(Metric::DAILY_ACCRUAL, a.dailyCouponAccrual, "currency", "Daily coupon accrual");
    add(Metric::INTEREST_INCOME, a.interestIncome, "currency", "Interest income (EIR)");
    add(Metric::PREMIUM_DISCOUNT_AMORTIZATION, a.amortization, "currency", "Premium/discount amortization (EIR)");
    add(Metric::FAIR_VALUE_CHANGE, a.fairValueChange, "currency", "Fair value change (clean)");
    add(Metric::UNREALIZED_PNL, a.unrealizedPnl, "currency", "Unrealized PnL (accounting)");
    add(Metric::RPNL, a.realizedPnl, "currency", "Realized PnL");
    add(Metric::PANDL_IMPACT, a.pnlImpact, "currency", "P&L impact (FICC-1.1)");
    add(Metric::OCI_IMPACT, a.ociImpact, "currency", "OCI impact (FICC-1.1)");
    add(Metric::ACCOUNTING_PNL, a.accountingPnl, "currency", "Accounting PnL (FICC-1.1)");
    // No expected-credit-loss model stands behind the allowance: its 0 is a stub in every category.
    add(Metric::IMPAIRMENT_ALLOWANCE, 0.0, "currency", "Impairment allowance (DEFER stub)");
    setProvenance(out.back(), MetricProvenance::PLACEHOLDER,
                  "impairment allowance not modelled: no expected-credit-loss stage or provision is computed");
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
        if (!valuation_curve_) return out;

        // A short holds no claim on the issuer: its exposure, and so its CVA, is 0.
        const double s = positionSign();
        figures.add(record(Metric::CVA, nan, "currency", "Credit Valuation Adjustment"),
                    "the CVA formula's own calls failed", [&]() -> FigureValue {
                        double cva = 0.0;
                        std::string why;
                        bool simulated = false;
                        if (pfe_calculator_ && monte_carlo_config_.pfe_enabled) {
                            try {
                                cva = pfe_calculator_->calculateBondCVA(*this, getValuationCurve()->m_referenceDate,
                                                                        credit_curve_, recovery_rate_,
                                                                        BondPFECalculator::CVAConfig());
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
                        if (cva != 0.0 || (simulated && s < 0.0)) return cva;
                        const Date from = work->SettlementDate(), m = work->MaturityDate();
                        const double pd = from < m ? credit_curve_->DefaultProbability(from, m) : 0.0;
                        const double price = s * work->Price(valuation_curve_);
                        cva = pd * (1.0 - recovery_rate_) * std::max(price, 0.0);
                        if (!std::isfinite(cva)) return FigureValue::absent("a formula CVA that is not a number");
                        return FigureValue::degraded(
                            cva, why + "; CVA = PD(settlement, maturity) x (1 - R) x max(price, 0)");
                    });
        add(Metric::DFE, "currency", "Default Risk Exposure",
            [&] { return std::max(s * work->Price(valuation_curve_), 0.0); });
    }

    installDefaultPFECalculator();
    if (!pfe_calculator_ || !monte_carlo_config_.pfe_enabled) return out;
    // The profiles are as many records as the calculator's grids give, appended as they are made. A
    // failure ends them: what was made stays, and a PFE record after it says why.
    std::vector<MetricResult> ended;
    Figures(ended).add(record(Metric::PFE, nan, "currency", "PFE"), "the exposure profiles ended at a failure", [&] {
        appendCreditExposureRecords(out);
        return FigureValue::absent("the profiles were all made: no record says they ended");
    });
    for (MetricResult& r : ended) out.push_back(std::move(r));
    return out;
}

void BondAdapter::appendCreditExposureRecords(std::vector<MetricResult>& out) const {
    const Date D = valuation_curve_ ? valuation_curve_->m_referenceDate : positionToday();
    const std::string ccy = getCurrency();
    for (const auto& point : pfe_calculator_->calculateBondEECurve(*this, D))
        out.push_back(horizonLevelRecord(Metric::EE, "EE", "CREDIT", "CREDIT:EE:" + ccy, "bond_ee_", point.first, -1.0,
                                         point.second));
    for (double c : pfe_confidence_levels_) {
        BondPFECalculator::PFEConfig config = pfe_calculator_->getConfig();
        config.confidence_level = c;
        for (const auto& point : BondPFECalculator(config).calculateBondPFECurve(*this, D))
            out.push_back(horizonLevelRecord(Metric::PFE, "PFE", "CREDIT", "CREDIT:PFE:" + ccy + ":", "bond_pfe_",
                                             point.first, c, point.second));
    }
}

} // namespace metrics
} // namespace kez
