#include "kez/metrics/bonds/CdsAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/core/Logger.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kez {
namespace metrics {

namespace cds_adapter {

// What an amount of a swap without a notional says in its value's place.
const char* const kNoNotional = "no notional: the swap was built on notional 0 and setNotional was not called";

// A valuation record of the swap as its figure declares it, laid out in the sink where it stays
// with its value NaN until the figure gives it: what makeMetric makes for a "currency" record, on
// the one currency text of the call. The description is a literal; the currency is the caller's,
// alive while the figure is added.
class CdsValuationRecord {
public:
    CdsValuationRecord(Metric metric, std::string_view description, const std::string& currency)
        : metric_(metric), description_(description), currency_(currency) {}

    MetricResult& into(MetricRecordSink& sink) const {
        MetricResult& r =
            sink.add(metric_, std::numeric_limits<double>::quiet_NaN(), currency_, UnitCode::CCY); // "currency"
        r.description.assign(description_.data(), description_.size());
        return r;
    }

private:
    Metric metric_;
    std::string_view description_;
    const std::string& currency_;
};

struct SchedulePeriod {
    Date pay;
    Date start;
    Date end; // inclusive
};

// The pay dates of the swap's periods, rolled and without repeats, and where the periods still to
// be paid begin: the period paid on pay[i] starts on pay[i - 1] (on `firstStart` for i = 0) and
// ends the day before its payment, the last one on the maturity date.
struct ScheduleDates {
    std::vector<Date> pay;
    std::size_t first = 0;
    Date firstStart;
    Date maturity;
    std::size_t size() const { return pay.size() - first; }
    Date start(std::size_t k) const { return first + k > 0 ? pay[first + k - 1] : firstStart; }
    Date end(std::size_t k) const { return k + 1 == size() ? maturity : pay[first + k] + (-1); }
};

void scheduleDates(const CreditDefaultSwap& cds, const boost::shared_ptr<Calendar>& calendar, ScheduleDates& out) {
    const Date T = cds.m_tradeDate;
    const Date M = cds.m_maturityDate;
    const Date V = cds.m_valuationDate;
    if (T.IsNull() || M.IsNull() || V.IsNull()) throw std::invalid_argument("CdsAdapter: the swap's dates are not set");
    const Date stepIn = T + 1;
    // The swap's own first premium date: convention 1 the quarter's 20th on or after the step-in
    // day, convention 0 a quarter later, as the product lays out its own schedule.
    const Date F = CreditDefaultSwap::FirstPremiumDate(T, cds.m_cdsConvention);

    std::vector<Date>& dates = out.pay;
    dates.clear();
    out.first = 0;
    out.maturity = M;
    if (F < M) {
        dates.reserve(static_cast<std::size_t>((M - F) / 89) + 3);
        // The 20th of every third month from F, as F.Advance(3 k, Months) gives it, without taking
        // each date apart again.
        const int month0 = F.Month() - 1;
        const int year0 = F.Year();
        for (int k = 0;; ++k) {
            const int months = month0 + 3 * k;
            const int year = year0 + months / 12;
            if (year >= 2200) throw "Year out of bounds after increasing date";
            const Date d(20, months % 12 + 1, year);
            if (d > M) break;
            dates.push_back(d);
        }
        dates.push_back(M);
        if (calendar) {
            calendar->Adjust(dates.data(), dates.data() + dates.size(), Following);
        } else {
            const Calendar C;
            C.Adjust(dates.data(), dates.data() + dates.size(), Following);
        }
        // Rolling forward keeps the order; a date rolled onto the next one leaves a repeat.
        dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    } else {
        dates.push_back(M);
    }
    if (V > M) {
        out.first = dates.size();
        return;
    }
    std::size_t i = 0;
    while (i < dates.size() && dates[i] < V) ++i;
    out.first = i;
    if (i == 0) {
        // Convention 0 accrues its long first period from the step-in day; convention 1 from the
        // quarter date before its first premium date (the full first coupon).
        Date start =
            cds.m_cdsConvention == 0 || !calendar ? stepIn : calendar->Adjust(F.Advance(-3, Months), Following);
        // A trade dated after the valuation date is neither protected nor charged before its step-in
        // day: nothing is owed for days before the trade exists.
        if (T > V && start < stepIn) start = stepIn;
        out.firstStart = start;
    }
}

std::vector<SchedulePeriod> schedulePeriods(const CreditDefaultSwap& cds, const boost::shared_ptr<Calendar>& calendar) {
    ScheduleDates dates;
    scheduleDates(cds, calendar, dates);
    std::vector<SchedulePeriod> periods(dates.size());
    for (std::size_t k = 0; k < periods.size(); ++k) {
        periods[k].pay = dates.pay[dates.first + k];
        periods[k].start = dates.start(k);
        periods[k].end = dates.end(k);
    }
    return periods;
}

// The premium accrued in the first period still to be paid, per unit of notional and spread: from
// the period's start through the step-in day (valuation + 1), on the swap's day count, and never
// past the period's end. It is the part of the first row's premium that the buyer owes for days
// already behind it, so the clean value takes off exactly what the premium leg holds.
double accruedFraction(const CreditDefaultSwap& cds, const ScheduleDates& dates) {
    if (dates.size() == 0) return 0.0;
    const Date start = dates.start(0);
    const Date end = dates.end(0) + 1;
    const Date stepIn = cds.m_valuationDate + 1;
    const Date upTo = stepIn < end ? stepIn : end;
    return start < upTo ? cds.m_dayCounter.YearFraction(start, upTo) : 0.0;
}

// The figures of one row that the values and the sensitivities read.
struct RowFigures {
    double t_years;
    double prem_factor;
    double prot_factor;
};

// Calls row(figures) for each period still to be paid, in order, with the figures buildScheduleRows
// gives the row (to the bit): the discount factors of all pay dates are read in one pass, and each
// period's survival at its start is the one at the end of the period before where they meet.
template <class Row>
void forEachRowFigures(const CreditDefaultSwap& cds, const boost::shared_ptr<Calendar>& calendar,
                       const CreditCurve& credit, const YieldCurve& discount, Row&& row) {
    ScheduleDates dates;
    scheduleDates(cds, calendar, dates);
    const std::size_t n = dates.size();
    if (n == 0) return;
    const Date V = cds.m_valuationDate;
    std::vector<double> df(n);
    discount.DiscountFactors(dates.pay.data() + dates.first, n, df.data());
    Date lastEnd;
    double lastQ = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const Date pay = dates.pay[dates.first + k];
        const Date start = dates.start(k);
        const Date end = dates.end(k) + 1;
        // Premium accrues on the swap's own day count; times to payment stay Act/365.
        const double alphaFull = cds.m_dayCounter.YearFraction(start, end);
        const double Q = credit.NoDefaultProbability(end);
        const double Qprev = !lastEnd.IsNull() && start == lastEnd ? lastQ : credit.NoDefaultProbability(start);
        lastEnd = end;
        lastQ = Q;
        row(RowFigures{(pay - V) / 365.0, alphaFull * df[k] * Q, (Qprev - Q) * df[k]});
    }
}

} // namespace cds_adapter

CdsAdapter::CdsAdapter(const boost::shared_ptr<CreditDefaultSwap>& cds, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), cds_(cds) {
    if (!cds_) throw std::invalid_argument("CdsAdapter: cds parameter is null");
    // The swap's own notional; a swap built on none leaves it unset for setNotional.
    notional_ = cds_->m_notional != 0.0 ? cds_->m_notional : std::numeric_limits<double>::quiet_NaN();
}

CdsAdapter::~CdsAdapter() = default;

void CdsAdapter::setNotional(double notional) {
    if (!std::isfinite(notional))
        throw std::invalid_argument("CdsAdapter::setNotional: notional must be a finite amount, got " +
                                    std::to_string(notional));
    notional_ = notional;
}

void CdsAdapter::setCreditCurve(const CreditCurve* curve) {
    credit_curve_ = curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}
void CdsAdapter::setYieldCurve(const YieldCurve* curve) {
    yield_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}
void CdsAdapter::setPrevCreditCurve(const CreditCurve* curve) {
    prev_credit_curve_ = curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}
void CdsAdapter::setPrevYieldCurve(const YieldCurve* curve) {
    prev_yield_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

std::string CdsAdapter::getCurrency() const { return currency_.empty() ? std::string(kDefaultCurrency) : currency_; }

std::string CdsAdapter::getMaturityDate() const { return cds_->m_maturityDate.ToString("-"); }

MetricResult CdsAdapter::makeMetric(Metric metric, double value, const std::string& description,
                                    const std::string& unit) const {
    MetricResult r(metric, value, getCurrency(), parseUnitCode(unit));
    r.description = description;
    return r;
}

bool CdsAdapter::hasNotional() const { return !std::isnan(notional_); }

FigureValue CdsAdapter::notionalAmount(double value) const {
    return hasNotional() ? FigureValue(value) : FigureValue::failed(cds_adapter::kNoNotional);
}

std::vector<CdsScheduleRow> CdsAdapter::buildScheduleRows(const CreditCurve* credit, const YieldCurve* discount) const {
    std::vector<CdsScheduleRow> rows;
    if (!credit || !discount) return rows;
    const DayCounter act365(DayCounter::Act365Fixed);
    const DayCounter& accrual = cds_->m_dayCounter;
    const Date V = cds_->m_valuationDate;
    const double s = cds_->m_spread;
    const std::vector<cds_adapter::SchedulePeriod> periods = cds_adapter::schedulePeriods(*cds_, calendar_);
    rows.reserve(periods.size());
    // Each period after the first starts on the day after the last one ends: its survival at the
    // start is the one just found, and the lookup is half of a row's cost.
    Date lastEnd;
    double lastQ = 0.0;
    for (const cds_adapter::SchedulePeriod& p : periods) {
        CdsScheduleRow& row = rows.emplace_back();
        row.pay_date = p.pay.ToString("-");
        row.acc_start = p.start.ToString("-");
        row.acc_end = p.end.ToString("-");
        row.acc_days = static_cast<std::int32_t>(p.end - p.start) + 1;
        row.alpha_full = accrual.YearFraction(p.start, p.end + 1);
        row.t_years = act365.YearFraction(V, p.pay);
        if (p.start <= V && V < p.pay)
            row.alpha_rem = accrual.YearFraction(V, p.pay); // the period accrued from today to its payment
        else if (V < p.start)
            row.alpha_rem = row.alpha_full;
        row.days_to_pay = static_cast<double>(p.pay - V);
        row.df = discount->DiscountFactor(p.pay);
        // Survival to the end of the period's last day: the next period starts on the pay date,
        // so each day of default risk falls into exactly one period.
        const Date end = p.end + 1;
        row.Q = credit->NoDefaultProbability(end);
        row.Q_prev = !lastEnd.IsNull() && p.start == lastEnd ? lastQ : credit->NoDefaultProbability(p.start);
        lastEnd = end;
        lastQ = row.Q;
        row.dQ = row.Q_prev - row.Q;
        row.prem_factor = row.alpha_full * row.df * row.Q;
        row.prot_factor = row.dQ * row.df;
        row.fee_amount = notional_ * s * row.alpha_full * row.Q * row.df;
    }
    return rows;
}

double CdsAdapter::accruedPremium() const {
    cds_adapter::ScheduleDates dates;
    cds_adapter::scheduleDates(*cds_, calendar_, dates);
    // The premium receiver holds the accrued, as a bond holder holds its coupon: the buyer
    // (positive notional) owes it, the seller is owed it.
    return -notional_ * cds_->m_spread * cds_adapter::accruedFraction(*cds_, dates);
}

CdsAdapter::LegValues CdsAdapter::legValues(double protectionFactor, double premiumFactor, std::size_t rows) const {
    LegValues v;
    v.protection = (1.0 - cds_->m_recoveryRate) * notional_ * protectionFactor;
    v.premium = notional_ * cds_->m_spread * premiumFactor;
    v.pv = v.protection - v.premium;
    v.premiumFactor = premiumFactor;
    v.rows = rows;
    return v;
}

// The values read the rows' figures alone: neither the rows' date texts nor the rows themselves
// are made, and the pay dates' discount factors come in one pass over the curve.
CdsAdapter::LegValues CdsAdapter::legValues(const CreditCurve& credit, const YieldCurve& discount) const {
    double prot = 0.0, prem = 0.0;
    std::size_t rows = 0;
    cds_adapter::forEachRowFigures(*cds_, calendar_, credit, discount, [&](const cds_adapter::RowFigures& r) {
        prot += r.prot_factor;
        prem += r.prem_factor;
        ++rows;
    });
    return legValues(prot, prem, rows);
}

std::vector<CdsScheduleRow> CdsAdapter::calculateCdsSchedule() const {
    if (!credit_curve_ || !yield_curve_) return {};
    return buildScheduleRows(credit_curve_.get(), yield_curve_.get());
}

// ---------------------------------------------------------------- valuation

std::vector<MetricResult> CdsAdapter::calculateValuationMetrics() const {
    return collectRecords([this](MetricRecordSink& sink) { calculateValuationMetricsInto(sink); });
}

void CdsAdapter::calculateValuationMetricsInto(MetricRecordSink& sink) const {
    if (!credit_curve_ || !yield_curve_) return;
    Figures figures(sink);
    figures.reserve(13);
    // The legs are read by nearly every figure: a schedule that cannot be valued fails the call.
    const LegValues legs = legValues(*credit_curve_, *yield_curve_);
    FigureInput accrued([this] { return accruedPremium(); });
    const double N = notional_;
    const std::string currency = getCurrency();
    const auto declared = [&currency](Metric metric, std::string_view description) {
        return cds_adapter::CdsValuationRecord(metric, description, currency);
    };
    // An amount scales with the notional: a swap without one has none to give. Its value is still
    // computed, so a figure that cannot be computed says why, notional or not; with a notional the
    // figure stays a plain number.
    const bool notional = hasNotional();
    const auto amount = [this, &figures, notional](const cds_adapter::CdsValuationRecord& record, auto value) {
        if (notional)
            figures.add(record, value);
        else
            figures.add(record, [this, &value] { return notionalAmount(value()); });
    };
    amount(declared(Metric::PV, "Present Value"), [&legs] { return legs.pv; });
    amount(declared(Metric::DIRTY_MTM, "Dirty MTM"), [&legs] { return legs.pv; });
    amount(declared(Metric::ACCRUED_INTEREST, "Accrued Premium"), [&accrued] { return accrued(); });
    amount(declared(Metric::CLEAN_MTM, "Clean MTM"), [&] { return legs.pv - accrued(); });
    if (legs.rows > 0) {
        figures.add(declared(Metric::RPV01, "Risky PV01"), [&legs] { return legs.premiumFactor; });
        amount(declared(Metric::PV_PROTECTION, "Protection leg PV"), [&legs] { return legs.protection; });
        amount(declared(Metric::PV_PREMIUM, "Premium leg PV"), [&legs] { return legs.premium; });
    }
    amount(declared(Metric::QUANTITY, "Quantity (Notional)"), [N] { return N; });
    amount(declared(Metric::MARKET_VALUE, "Market Value"), [&legs] { return legs.pv; });
    amount(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)"), [N] { return N; });
    figures.add(declared(Metric::COST_BASIS, "Cost Basis (zero upfront CDS)"), [] { return 0.0; });
    amount(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (=PV-COST_BASIS)"), [&legs] { return legs.pv; });
    amount(declared(Metric::MTM_PNL, "Mark-to-Market PnL (=PV-COST_BASIS)"), [&legs] { return legs.pv; });
}

// ---------------------------------------------------------------- cash flows and credit risk

double CdsAdapter::protectedDefaultProbability() const {
    // The schedule's rule: a trade dated after the valuation date is protected from its step-in day
    // (trade + 1), a default before it pays nothing.
    if (cds_->m_tradeDate > cds_->m_valuationDate) {
        const Date stepIn = cds_->m_tradeDate + 1;
        return stepIn < cds_->m_maturityDate ? credit_curve_->DefaultProbability(stepIn, cds_->m_maturityDate) : 0.0;
    }
    return credit_curve_->DefaultProbability(cds_->m_maturityDate);
}

std::vector<std::vector<CashFlow>> CdsAdapter::calculateCashflows(bool) const {
    if (!credit_curve_ || !yield_curve_) return {};
    std::vector<CashFlow> premium, settlement;
    try {
        CashFlow a;
        a.payment_date = cds_->m_valuationDate.ToString("-");
        a.amount = accruedPremium();
        a.currency = currency_;
        a.flow_type = "PREMIUM";
        a.discount_factor = 1.0;
        a.present_value = a.amount;
        a.is_probabilistic = false;
        a.certainty_status = "CONFIRMED";
        premium.push_back(a);
        CashFlow d;
        d.payment_date = cds_->m_maturityDate.ToString("-");
        d.amount = protectedDefaultProbability() * (1.0 - cds_->m_recoveryRate) * notional_;
        d.currency = currency_;
        d.flow_type = "SETTLEMENT";
        d.discount_factor = 1.0;
        d.present_value = d.amount;
        d.is_probabilistic = true;
        d.certainty_status = "PROBABILISTIC";
        settlement.push_back(d);
    } catch (const std::exception& e) {
        // A cash flow has no provenance to carry the failure: the flows that cannot be laid out are
        // not listed, and the log says why.
        logWarn(std::string("CDS cash flows left out: ") + e.what());
    }
    return {premium, settlement};
}

std::vector<MetricResult> CdsAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!credit_curve_) return out;
    const Date M = cds_->m_maturityDate;
    const double R = cds_->m_recoveryRate;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An amount's value is computed before the notional is looked at: a figure that cannot be
    // computed says why, notional or not.
    FigureInput probability([&] { return credit_curve_->DefaultProbability(M); });
    Figures figures(out);
    figures.add(makeMetric(Metric::DEFAULT_PROBABILITY, nan, "Default probability to maturity", "probability"),
                [&] { return probability(); });
    // On default now the buyer receives (1 - R) N and the swap's value PV is gone. A forward-dated
    // trade is not yet protected: a default now pays nothing and only the value is lost.
    const bool forward = cds_->m_tradeDate > cds_->m_valuationDate;
    if (yield_curve_) {
        const double payout = forward ? 0.0 : (1.0 - R) * notional_;
        figures.add(makeMetric(Metric::JUMP_TO_DEFAULT, nan,
                               forward ? "Jump-to-Default (-PV: a default before the step-in day is not protected)"
                                       : "Jump-to-Default ((1 - R) x notional - PV)",
                               "currency"),
                    [&] { return notionalAmount(payout - legValues(*credit_curve_, *yield_curve_).pv); });
    }
    figures.add(makeMetric(Metric::EXPECTED_LOSS, nan,
                           forward ? "Expected loss (defaults from the step-in day)" : "Expected loss", "currency"),
                [&] { return notionalAmount(protectedDefaultProbability() * (1.0 - R) * notional_); });
    return out;
}

// ---------------------------------------------------------------- sensitivities and attribution

std::vector<MetricResult> CdsAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!credit_curve_ || !yield_curve_) return out;
    std::vector<cds_adapter::RowFigures> rows;
    double prot0 = 0.0, prem0 = 0.0;
    cds_adapter::forEachRowFigures(*cds_, calendar_, *credit_curve_, *yield_curve_,
                                   [&](const cds_adapter::RowFigures& r) {
                                       rows.push_back(r);
                                       prot0 += r.prot_factor;
                                       prem0 += r.prem_factor;
                                   });
    if (rows.empty()) return out;
    out.reserve(7);
    const double N = notional_;
    const double R = cds_->m_recoveryRate;
    const double s = cds_->m_spread;
    const double pv0 = legValues(prot0, prem0, rows.size()).pv;
    static const std::pair<double, const char*> kBuckets[] = {
        {0.5, "0.5Y"}, {1.0, "1Y"}, {3.0, "3Y"}, {5.0, "5Y"}, {10.0, "10Y"}};
    const std::size_t nk = sizeof kBuckets / sizeof kBuckets[0];
    // The share of a row's 1bp shift that key k carries: linear between the neighbouring keys,
    // all of it to the first key before it and to the last beyond it; the shares add up to 1.
    const auto weight = [&](std::size_t k, double t) {
        if (t <= kBuckets[0].first) return k == 0 ? 1.0 : 0.0;
        if (t >= kBuckets[nk - 1].first) return k == nk - 1 ? 1.0 : 0.0;
        for (std::size_t j = 0; j + 1 < nk; ++j) {
            const double a = kBuckets[j].first, b = kBuckets[j + 1].first;
            if (t <= b) {
                const double right = (t - a) / (b - a);
                return k == j ? 1.0 - right : k == j + 1 ? right : 0.0;
            }
        }
        return 0.0;
    };
    // The PV with each row's discount factor scaled by 1 - 1bp w t, the first-order move of a 1bp
    // shift of its share w (1 for the parallel shift): V is linear in the shares, so the key
    // figures add up to the parallel one exactly.
    const auto reweighted = [&](std::size_t key, bool parallel) {
        double prot = 0.0, prem = 0.0;
        for (const cds_adapter::RowFigures& r : rows) {
            const double w = parallel ? 1.0 : weight(key, r.t_years);
            const double e = 1.0 - 0.0001 * w * r.t_years;
            prot += r.prot_factor * e;
            prem += r.prem_factor * e;
        }
        return N * (1.0 - R) * prot - N * s * prem;
    };
    const double rpv01 = prem0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    figures.add(makeMetric(Metric::CS01, nan, "Credit spread sensitivity 1bp", "currency per 1bp"),
                [&] { return notionalAmount(-0.0001 * N * rpv01); });
    // The value lost when rates rise 1bp, as for every other product: positive when a rise hurts.
    figures.add(makeMetric(Metric::DV01, nan, "Interest rate sensitivity 1bp", "currency per 1bp"),
                [&] { return notionalAmount(pv0 - reweighted(0, true)); });
    for (std::size_t k = 0; k < nk; ++k) {
        MetricResult r =
            metrics::makeMetricResult(Metric::DV01, nan, std::string("DV01 ") + kBuckets[k].second, "currency per 1bp",
                                      MetricRecordSpec()
                                          .currency(getCurrency())
                                          .bucket("BY_TENOR", kBuckets[k].second)
                                          .riskClass("RATES")
                                          .bump(kBuckets[k].second, 0.0001));
        // These rows have always carried no measure-currency figure; stored reports expect it so.
        r.value_measure_ccy = 0.0;
        figures.add(std::move(r), [&, k] { return notionalAmount(pv0 - reweighted(k, false)); });
    }
    return out;
}

std::vector<MetricResult> CdsAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!credit_curve_ || !yield_curve_ || !prev_credit_curve_ || !prev_yield_curve_) return out;
    const LegValues previous = legValues(*prev_credit_curve_, *prev_yield_curve_);
    const LegValues ratesMoved = legValues(*prev_credit_curve_, *yield_curve_);
    const LegValues current = legValues(*credit_curve_, *yield_curve_);
    if (previous.rows == 0 || ratesMoved.rows == 0 || current.rows == 0) return out;
    const double pvPrev = previous.pv;
    const double pvMid = ratesMoved.pv;
    const double pvCur = current.pv;
    const double carry = pvPrev - pvPrev;
    const double rates = pvMid - pvPrev;
    const double credit = pvCur - pvMid;
    const double total = pvCur - pvPrev;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures figures(out);
    figures.add(makeMetric(Metric::ATTRIBUTION_CARRY, nan, "Carry PnL", "currency"),
                [&] { return notionalAmount(carry); });
    figures.add(makeMetric(Metric::ATTRIBUTION_RATES, nan, "Rates PnL", "currency"),
                [&] { return notionalAmount(rates); });
    figures.add(makeMetric(Metric::ATTRIBUTION_CREDIT, nan, "Credit PnL", "currency"),
                [&] { return notionalAmount(credit); });
    figures.add(makeMetric(Metric::ATTRIBUTION_TOTAL, nan, "Total PnL", "currency"),
                [&] { return notionalAmount(total); });
    figures.add(makeMetric(Metric::ATTRIBUTION_RESIDUAL, nan, "Residual", "currency"),
                [&] { return notionalAmount(total - (rates + carry + credit)); });
    return out;
}

// ---------------------------------------------------------------- repricing and identification

std::string CdsAdapter::creditId() const {
    return credit_curve_key_.empty() ? std::string("CNY_CREDIT_BBB_GOVERNMENT") : credit_curve_key_;
}

std::string CdsAdapter::discountId() const {
    if (!discount_curve_key_.empty()) return discount_curve_key_;
    return (currency_.empty() ? std::string(kDefaultCurrency) : currency_) + "_SWAP";
}

std::vector<std::string> CdsAdapter::getRequiredMarketDataIDs() const { return {creditId(), discountId()}; }

double CdsAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    const CreditCurve* credit = nullptr;
    const YieldCurve* discount = nullptr;
    const auto c = scenario.credit_curves.find(creditId());
    // A scenario discount curve holding a value that is no number is refused with its id.
    const boost::shared_ptr<YieldCurve>& y = repricingScenarioCurve(scenario, discountId());
    if (c != scenario.credit_curves.end() && c->second && y) {
        credit = c->second.get();
        discount = y.get();
    } else if (credit_curve_ && yield_curve_) {
        credit = credit_curve_.get();
        discount = yield_curve_.get();
    } else {
        throw std::runtime_error("CdsAdapter: no credit curve or yield curve in scenario for reprice");
    }
    if (!hasNotional())
        throw std::runtime_error("CdsAdapter: no notional (the swap was built on notional 0 and setNotional was not "
                                 "called)");
    // The same schedule and legs as the PV record; a pricing failure is the caller's to see.
    return legValues(*credit, *discount).pv;
}

double CdsAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!credit_curve_ || !curve) return nan;
    return legValues(*credit_curve_, *curve).pv;
}

} // namespace metrics
} // namespace kez
