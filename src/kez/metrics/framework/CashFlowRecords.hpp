#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// One projected cash flow of a position.
struct CashFlow {
    std::string payment_date;
    double amount = 0.0;
    std::string currency;
    std::string flow_type; // "COUPON", "PRINCIPAL", "PREMIUM", "SETTLEMENT", "REPO_START", ...
    double discount_factor = 1.0;
    double present_value = 0.0;
    bool is_probabilistic = false;
    std::string certainty_status = "CONFIRMED"; // "CONFIRMED", "ESTIMATED", "CONDITIONAL", "PROBABILISTIC"

    CashFlow() = default;
    // A flow named by its date, amount and currency is a confirmed coupon unless told otherwise
    // (unlike the default flow, whose type is empty).
    CashFlow(std::string paymentDate, double amount_, std::string currency_, std::string flowType = "COUPON",
             double discountFactor = 1.0, double presentValue = 0.0, bool isProbabilistic = false,
             std::string certaintyStatus = "CONFIRMED")
        : payment_date(std::move(paymentDate)), amount(amount_), currency(std::move(currency_)),
          flow_type(std::move(flowType)), discount_factor(discountFactor), present_value(presentValue),
          is_probabilistic(isProbabilistic), certainty_status(std::move(certaintyStatus)) {}
};

// One row of a cash-flow schedule report. A value whose has_ flag is false is absent, whatever
// number it holds.
struct CashflowScheduleRow {
    std::string snapshot_id;
    std::string scenario_id = "BASE";
    std::string scenario_grain = "LEAF";
    std::string scenario_group_id;
    std::string portfolio_key;
    std::string trade_id;
    std::string instrument_id;
    std::string product_type;
    std::string underlying;
    std::string valuation_date;
    std::string record_level = "TRADE";
    std::string leg;
    std::string leg_currency;
    std::string report_ccy;
    std::string report_ccy_basis; // which currency of the product the report currency is ("BASE", "TERM")
    std::int32_t period = 0;
    std::string payment_date;
    std::string accr_start_date;
    std::string accr_end_date;
    bool has_accr_day = false;
    std::int32_t accr_day = 0;
    bool has_accr_year_frac = false;
    double accr_year_frac = 0.0;
    bool has_accr_rate = false;
    double accr_rate = 0.0;
    double notional = 0.0; // report currency
    bool has_int_payment = false;
    double int_payment = 0.0;
    double payment = 0.0;
    bool has_payment_diff = false;
    double payment_diff = 0.0;
    double discount_factor = 0.0;
    double pv = 0.0;
    double cum_pv = 0.0;
    double fx_to_report = 1.0; // leg currency to report currency
    double notional_leg_ccy = 0.0;
    bool has_int_payment_leg_ccy = false;
    double int_payment_leg_ccy = 0.0;
    double payment_leg_ccy = 0.0;
    double pv_leg_ccy = 0.0;
};

// One period of a credit-default-swap premium and protection schedule.
struct CdsScheduleRow {
    std::string pay_date;
    std::string acc_start;
    std::string acc_end;
    std::int32_t acc_days = 0;
    double alpha_full = 0.0; // accrual fraction of the full period
    double alpha_rem = 0.0;  // accrual fraction still to run
    double days_to_pay = 0.0;
    double t_years = 0.0;
    double df = 0.0;
    double Q = 0.0;      // survival to the period end
    double Q_prev = 0.0; // survival to the period start
    double dQ = 0.0;     // default probability within the period
    double prem_factor = 0.0;
    double prot_factor = 0.0;
    double fee_amount = 0.0;
};

} // namespace metrics
} // namespace kez
