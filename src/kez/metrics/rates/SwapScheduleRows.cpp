/*
 * Turns one leg of a vanilla or cross-currency swap into cashflow rows, one row for each payment
 * date in date order. Both builders copy the leg's schedule columns out of the swap, then walk the
 * payment dates with two indices: the row number for payment columns and a period index for
 * accrual columns, which lags by one where the first payment precedes the first accrual period.
 * Lookups outside a column leave the row's field at its default instead of failing. The
 * cross-currency builder also settles the leg and report currencies, where needed from curve
 * labels or calendar centre codes, and derives own-currency amounts by dividing by the row's FX
 * rate.
 */
#include "kez/metrics/rates/SwapScheduleRows.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "kez/time/Calendar.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kez {
namespace metrics {

namespace {

// An index outside the list, including the -1 that marks a row without an accrual period, gives an
// empty text.
std::string swapScheduleRowsDate(const std::vector<Date>& dates, long k) {
    return k >= 0 && static_cast<std::size_t>(k) < dates.size() ? dates[static_cast<std::size_t>(k)].ToString("-")
                                                                  : std::string();
}

// Leaves out untouched when k is outside the column, so the field keeps its default and the
// returned flag tells a missing figure from a real zero. The sign is tested before the cast, since
// -1 as size_t would become a huge index.
template <class T>
bool swapScheduleRowsAt(const std::vector<T>& v, long k, T& out) {
    if (k < 0 || static_cast<std::size_t>(k) >= v.size()) return false;
    out = v[static_cast<std::size_t>(k)];
    return true;
}

// The face value the leg's interest of period k is computed on.
double swapScheduleRowsNotional(const std::vector<double>& faces, long k) {
    // A face list shorter than the schedule carries its last value on: with faces 100 and 80,
    // period 5 still reads 80.
    if (k < 0 || faces.empty()) return 0.0;
    return static_cast<std::size_t>(k) < faces.size() ? faces[static_cast<std::size_t>(k)] : faces.back();
}

// Fills the accrual fields of period k; the interest and its difference only when it exists.
struct SwapScheduleRowsLeg {
    // Columns of one leg, not all of equal length. Payment dates, payments, discount factors, PVs,
    // cumulative PVs and FX are read at the row number; starts, ends, days, year fractions, rates,
    // interest and faces at the period index. The vanilla builder leaves fx empty.
    std::vector<Date> pay, start, end;
    std::vector<std::int32_t> days;
    std::vector<double> yf, rates, payments, interest, dfs, pvs, cumPvs, faces, fx;
};

// The cast to unsigned char is required: isalpha is undefined for negative char values.
bool swapScheduleRowsAllLetters(const std::string& s, std::size_t n) {
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

} // namespace

std::vector<CashflowScheduleRow> buildVanillaSwapScheduleRows(VanillaSwap& swap, bool fixedLeg,
                                                              const std::string& legName,
                                                              const std::string& currency) {
    std::vector<CashflowScheduleRow> rows;
    if (legName.empty()) return rows;
    SwapScheduleRowsLeg L;
    const SwapLeg* leg;
    if (fixedLeg) {
        L.pay = swap.FixedLegPaymentDates();
        L.start = swap.FixedLegAccrStartDates();
        L.end = swap.FixedLegAccrEndDates();
        L.days = swap.FixedLegAccrDays();
        L.yf = swap.FixedLegAccrYearFrac();
        L.rates = swap.FixedLegAccrRates();
        L.payments = swap.FixedLegPayments();
        L.dfs = swap.FixedLegDiscountFactors();
        L.pvs = swap.FixedLegPVs();
        L.cumPvs = swap.FixedLegCumPVs();
        leg = swap.m_fixedLeg.get();
    } else {
        L.pay = swap.FloatingLegPaymentDates();
        L.start = swap.FloatingLegAccrStartDates();
        L.end = swap.FloatingLegAccrEndDates();
        L.days = swap.FloatingLegAccrDays();
        L.yf = swap.FloatingLegAccrYearFrac();
        L.rates = swap.FloatingLegAccrRates();
        L.payments = swap.FloatingLegPayments();
        L.dfs = swap.FloatingLegDiscountFactors();
        L.pvs = swap.FloatingLegPVs();
        L.cumPvs = swap.FloatingLegCumPVs();
        leg = swap.m_floatingLeg.get();
    }
    // The flag and the face values come from the leg object; without one the rows carry no
    // interest, a zero notional and unshifted periods.
    bool initialExchange = false;
    if (leg) {
        L.faces = leg->m_faceValues;
        L.interest = leg->InterestPayments();
        initialExchange = leg->m_hasInitialExchange;
    }
    for (std::size_t i = 0; i < L.pay.size(); ++i) {
        const long ii = static_cast<long>(i);
        // With an initial exchange, row 0 gets k = -1 (no accrual data) and row 1 takes period 0.
        // Otherwise row and period agree, and a payment beyond the last accrual start gets -1.
        long k = initialExchange ? ii - 1 : (i < L.start.size() ? ii : -1);
        CashflowScheduleRow r;
        r.leg = legName;
        r.leg_currency = currency;
        r.report_ccy = currency;
        r.report_ccy_basis = "TERM";
        r.period = static_cast<std::int32_t>(i + 1);
        r.payment_date = L.pay[i].ToString("-");
        r.accr_start_date = swapScheduleRowsDate(L.start, k);
        r.accr_end_date = swapScheduleRowsDate(L.end, k);
        r.has_accr_day = swapScheduleRowsAt(L.days, k, r.accr_day);
        r.has_accr_year_frac = swapScheduleRowsAt(L.yf, k, r.accr_year_frac);
        r.has_accr_rate = swapScheduleRowsAt(L.rates, k, r.accr_rate);
        // The explicit bound matters because the notional lookup repeats the last face for large
        // indices: a row past the last period must show 0, not that face.
        const bool hasPeriod = k >= 0 && static_cast<std::size_t>(k) < L.start.size();
        r.notional_leg_ccy = r.notional = hasPeriod ? swapScheduleRowsNotional(L.faces, k) : 0.0;
        swapScheduleRowsAt(L.payments, ii, r.payment);
        r.payment_leg_ccy = r.payment;
        if (swapScheduleRowsAt(L.interest, k, r.int_payment)) {
            r.has_int_payment = r.has_int_payment_leg_ccy = r.has_payment_diff = true;
            r.int_payment_leg_ccy = r.int_payment;
            // What the payment holds beyond interest: a payment of 1050 with interest of 50 leaves
            // 1000.
            r.payment_diff = r.payment - r.int_payment;
        }
        swapScheduleRowsAt(L.dfs, ii, r.discount_factor);
        swapScheduleRowsAt(L.pvs, ii, r.pv);
        r.pv_leg_ccy = r.pv;
        swapScheduleRowsAt(L.cumPvs, ii, r.cum_pv);
        r.fx_to_report = 1.0;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<CashflowScheduleRow> buildCrossCurrencySwapScheduleRows(const XCurrencySwap& swap, bool baseLeg,
                                                                    bool reportInTerm, const std::string& legName,
                                                                    const std::string& legCurrency,
                                                                    const std::string& reportCurrency) {
    std::vector<CashflowScheduleRow> rows;
    if (legName.empty()) return rows;
    const std::string legCcy = legCurrency.empty() ? inferLegCurrency(swap, baseLeg) : legCurrency;
    std::string reportCcy = reportCurrency;
    // The second argument of inferLegCurrency selects the base leg, hence the negation: reporting
    // in term asks for the term leg first. The other leg's currency stands in next, and a fixed
    // default comes last, so the report currency is never empty, while the leg currency may be.
    if (reportCcy.empty()) reportCcy = inferLegCurrency(swap, !reportInTerm);
    if (reportCcy.empty()) reportCcy = inferLegCurrency(swap, reportInTerm);
    if (reportCcy.empty()) reportCcy = reportInTerm ? "CNY" : "USD";

    SwapScheduleRowsLeg L;
    L.pay = swap.LegPaymentDates(baseLeg);
    L.start = swap.LegAccrStartDates(baseLeg);
    L.end = swap.LegAccrEndDates(baseLeg);
    L.days = swap.LegAccrDays(baseLeg);
    L.yf = swap.LegAccrYearFrac(baseLeg);
    L.rates = swap.LegAccrRates(baseLeg);
    L.faces = swap.LegNotionals(baseLeg);
    L.fx = swap.LegFxRates(baseLeg, reportInTerm);
    L.payments = swap.LegPayments(baseLeg, reportInTerm);
    L.interest = swap.LegInterestPayments(baseLeg, reportInTerm);
    L.pvs = swap.LegPVs(baseLeg, reportInTerm);
    L.cumPvs = swap.LegCumPVs(baseLeg, reportInTerm);
    L.dfs = swap.LegDiscountFactorsUnadjusted(baseLeg);
    // Here the shift is read from the counts, not from a flag: 4 payment dates against 3 accrual
    // starts make row 0 a payment without a period and give row 3 period 2.
    const bool shifted = !L.start.empty() && L.start.size() < L.pay.size();

    // Converts a report-currency amount back to the leg's currency, 700 at a rate of 7 giving 100.
    // A rate of practically zero returns the amount unchanged rather than dividing by it.
    auto inLeg = [](double amount, double fx) { return std::fabs(fx) > 1e-15 ? amount / fx : amount; };
    for (std::size_t i = 0; i < L.pay.size(); ++i) {
        const long ii = static_cast<long>(i);
        const long k = shifted ? ii - 1 : (i < L.start.size() ? ii : -1);
        CashflowScheduleRow r;
        r.leg = legName;
        r.leg_currency = legCcy;
        r.report_ccy = reportCcy;
        r.report_ccy_basis = reportInTerm ? "TERM" : "BASE";
        r.period = static_cast<std::int32_t>(i + 1);
        r.payment_date = L.pay[i].ToString("-");
        r.accr_start_date = swapScheduleRowsDate(L.start, k);
        r.accr_end_date = swapScheduleRowsDate(L.end, k);
        r.has_accr_day = swapScheduleRowsAt(L.days, k, r.accr_day);
        r.has_accr_year_frac = swapScheduleRowsAt(L.yf, k, r.accr_year_frac);
        r.has_accr_rate = swapScheduleRowsAt(L.rates, k, r.accr_rate);
        // A row without an FX entry converts at 1, so its report and leg amounts agree.
        double fx = 1.0;
        swapScheduleRowsAt(L.fx, ii, fx);
        r.fx_to_report = fx;
        const bool hasPeriod = k >= 0 && static_cast<std::size_t>(k) < L.start.size();
        r.notional_leg_ccy = hasPeriod ? swapScheduleRowsNotional(L.faces, k) : 0.0;
        r.notional = r.notional_leg_ccy * fx;
        if (swapScheduleRowsAt(L.payments, ii, r.payment)) r.payment_leg_ccy = inLeg(r.payment, fx);
        // Interest is looked up by period but converted at the rate of the payment row, the same
        // rate as the payment it is compared with.
        if (swapScheduleRowsAt(L.interest, k, r.int_payment)) {
            r.has_int_payment = r.has_int_payment_leg_ccy = r.has_payment_diff = true;
            r.int_payment_leg_ccy = inLeg(r.int_payment, fx);
            r.payment_diff = r.payment - r.int_payment;
        }
        swapScheduleRowsAt(L.dfs, ii, r.discount_factor);
        if (swapScheduleRowsAt(L.pvs, ii, r.pv)) r.pv_leg_ccy = inLeg(r.pv, fx);
        swapScheduleRowsAt(L.cumPvs, ii, r.cum_pv);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string inferLegCurrency(const XCurrencySwap& swap, bool baseLeg) {
    std::string c = baseLeg ? inferCurrencyFromCurves(swap.BaseLegDiscountCurve(), swap.BaseLegEstimationCurve())
                            : inferCurrencyFromCurves(swap.TermLegDiscountCurve(), swap.TermLegEstimationCurve());
    // An FX rate of 1 is taken to mean that both legs share a currency; at any other rate the
    // other leg's curves would name the wrong one, so the result stays empty.
    if (c.empty() && std::fabs(swap.m_fxRate - 1.0) < 1e-12)
        c = baseLeg ? inferCurrencyFromCurves(swap.TermLegDiscountCurve(), swap.TermLegEstimationCurve())
                    : inferCurrencyFromCurves(swap.BaseLegDiscountCurve(), swap.BaseLegEstimationCurve());
    return c;
}

std::string inferCurrencyFromCurves(const boost::shared_ptr<YieldCurve>& first,
                                    const boost::shared_ptr<YieldCurve>& second) {
    std::string c = inferCurveCurrency(first);
    return c.empty() ? inferCurveCurrency(second) : c;
}

std::string inferCurveCurrency(const boost::shared_ptr<YieldCurve>& curve) {
    if (!curve) return std::string();
    // The calendar is consulted only when the label is shorter than three characters.
    if (curve->m_label.size() >= 3) return curve->m_label.substr(0, 3);
    return currencyFromCalendarCodes(*curve);
}

std::string currencyFromCalendarCodes(const YieldCurve& curve) {
    if (!curve.m_calendar) return std::string();
    std::vector<std::string> codes = curve.m_calendar->CentreCodes();
    // Sorting makes the answer independent of the order in which the calendar lists its centres.
    std::sort(codes.begin(), codes.end());
    // A code of exactly three letters beats the prefix of a longer one: EURTA and USD give USD
    // although EURTA sorts first, while EURTA alone gives EUR in the second pass.
    for (const std::string& c : codes)
        if (c.size() == 3 && swapScheduleRowsAllLetters(c, 3)) return c;
    for (const std::string& c : codes)
        if (c.size() > 2 && swapScheduleRowsAllLetters(c, 3)) return c.substr(0, 3);
    return std::string();
}

} // namespace metrics
} // namespace kez
