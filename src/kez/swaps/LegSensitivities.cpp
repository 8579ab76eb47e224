/*
 * Works out, date by date, how a leg's value moves with its curves' zero rates, taking a discount
 * factor to be exp(-z t). Risk type 1 is discounting and type 0, which only the floating leg
 * answers, is estimation. The fixed and floating versions hand their period rates to
 * SwapLeg::dNPVdZ through m_computedRates, so these must be filled before that call, and they
 * replace whatever rates the leg held.
 */
#include <map>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"

namespace kez {

namespace {

// Actual days over 365 whatever day counter the curve uses, and negative for a date before the
// reference: 73 days after gives 0.2.
double timeFrom(const Date& reference, const Date& d) {
    return (static_cast<double>(d.SerialNumber()) - static_cast<double>(reference.SerialNumber())) / 365.0;
}

double at(const std::vector<double>& v, std::size_t i, double otherwise) { return i < v.size() ? v[i] : otherwise; }

} // namespace

std::map<Date, double> SwapLeg::dNPVdZ(const YieldCurvePtr&, const YieldCurvePtr& D, bool notionalExchange,
                                       int riskType, bool useReferenceDate, bool initialExchange,
                                       bool finalExchange) {
    if (m_paymentType != IN_ARREARS)
        KEZ_FAIL_IN("kez::SwapLeg::dNPVdZ", "Can only compute dNPVdZ for inarrears paying swaps");
    if (riskType != 1) KEZ_FAIL_IN("kez::SwapLeg::dNPVdZ", "Can only compute discounting risk here");
    if (!D) KEZ_FAIL_IN("kez::SwapLeg::dNPVdZ", "Discount risk needs a discount curve");
    const Date R = D->m_referenceDate;
    const Date g = m_settlementDate.IsNull() || useReferenceDate ? R : m_settlementDate;
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    const std::vector<double>& N = m_faceValues;
    const std::size_t p = pay.size();
    // Principal flows per payment row. With three rows after g, faces 100, 60, 60 and both end
    // exchanges on, they are -100, 40 and 0 + 60. A date equal to g counts only for the initial
    // exchange.
    std::vector<double> nf(p, 0.0);
    if (notionalExchange && p > 0 && !N.empty()) {
        if (pay[0] >= g && initialExchange) nf[0] = -N[0];
        const std::size_t m = std::min(p, N.size());
        for (std::size_t i = 1; i < m; ++i)
            if (pay[i] > g) nf[i] = N[i - 1] - N[i];
        if (pay.back() > g && finalExchange) nf.back() += N[m - 1];
    }
    const double s = m_payReceiveType == -1 ? -1.0 : 1.0;
    std::map<Date, double> out;
    for (std::size_t i = 0; i < p; ++i) {
        double flow = nf[i];
        if (i > 0) flow += at(m_computedRates, i - 1, 0.0) * at(m_calcPeriodYearFractions, i - 1, 0.0) * at(N, i, 0.0);
        // The derivative of flow × exp(-z t) in z: a flow of 4 at two years with factor 0.9 gives
        // -7.2, or +7.2 when m_payReceiveType is -1.
        out[pay[i]] = flow * -s * timeFrom(R, pay[i]) * D->DiscountFactor(g, pay[i]);
    }
    return out;
}

std::map<Date, double> FixedLeg::dNPVdZ(const YieldCurvePtr& E, const YieldCurvePtr& D, bool notionalExchange,
                                        int riskType, bool useReferenceDate) {
    m_computedRates = m_rates;
    // Both end exchanges are switched off here, so with notionalExchange only the changes of face
    // between rows add principal.
    return SwapLeg::dNPVdZ(E, D, notionalExchange, riskType, useReferenceDate, false, false);
}

std::map<Date, double> FloatingLeg::dNPVdZ(const YieldCurvePtr& E, const YieldCurvePtr& D, bool notionalExchange,
                                           int riskType, bool useReferenceDate) {
    std::map<Date, double> out;
    const std::size_t n = m_fixingDates.Size();
    m_computedRates.assign(n, 0.0);
    if (riskType != 0 && riskType != 1) KEZ_FAIL_IN("kez::FloatingLeg::dNPVdZ", "Invalid risk type");
    if (!E || !D) KEZ_FAIL_IN("kez::FloatingLeg::dNPVdZ", "Curve risk needs an estimation and a discount curve");
    const Date R = E->m_referenceDate;
    const Date S = m_settlementDate.IsNull() || useReferenceDate ? R : m_settlementDate;
    const std::vector<Date>& starts = m_calculationStartDates.Dates();
    const std::vector<Date>& ends = m_calculationEndDates.Dates();
    const std::vector<Date>& rateEnds = m_rateEndDates.Dates();
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    if (starts.size() < n || ends.size() < n || rateEnds.size() < n || m_calcPeriodYearFractions.size() < n)
        KEZ_FAIL_IN("kez::FloatingLeg::dNPVdZ", "The leg's period dates do not cover its fixings");
    const std::vector<double>& tau = m_calcPeriodYearFractions;
    std::vector<double> ts(n), te(n), theta(n);
    for (std::size_t i = 0; i < n; ++i) {
        ts[i] = timeFrom(R, starts[i]);
        te[i] = timeFrom(R, rateEnds[i]);
        // The forward runs to the rate end date, which may differ from the period's end, so it
        // needs its own year fraction.
        theta[i] = ends[i] == rateEnds[i] ? tau[i] : m_dayCounter.YearFraction(starts[i], rateEnds[i]);
    }
    const auto lev = [this](std::size_t i) { return at(m_leverages, i, 1.0); };
    const auto margin = [this](std::size_t i) { return at(m_margins, i, 0.0); };
    const auto F = [&](std::size_t i) { return forward(*E, starts[i], rateEnds[i], m_dayCounter); };
    std::vector<double>& rate = m_computedRates;
    const std::size_t g = m_compoundingFrequency > 0 ? static_cast<std::size_t>(m_compoundingFrequency) : 0;
    if (riskType == 0 || g == 0) {
        // Type 0 keeps the plain forward, because the leverage enters later, in u.
        for (std::size_t l = 0; l < n; ++l) rate[l] = riskType == 0 ? F(l) : F(l) * lev(l) + margin(l);
    } else {
        for (std::size_t l = 0; l < n;) {
            // The last group may be short: five periods in groups of two give 2, 2 and 1.
            const std::size_t c = l + g < n ? g : n - l;
            for (std::size_t j = l; j < l + c; ++j) rate[j] = F(j);
            double A = 0.0;
            // A gathers the group's interest. Two periods at 4% with fractions of 0.5, leverage 1
            // and no margin give 0.02 × 1.02 + 0.02 = 0.0404. The next rate is read before its own
            // turn clears it, so clearing must stay behind the growth step.
            for (std::size_t j = l; j < l + c; ++j) {
                A += (lev(j) * rate[j] + margin(j)) * tau[j];
                if (j + 1 < l + c) A *= 1.0 + rate[j + 1] * lev(j + 1) * tau[j + 1];
                rate[j] = 0.0;
            }
            const std::size_t last = l + c - 1;
            // Dividing by the last fraction lets rate × fraction give back A on the group's last
            // period; the others hold zero.
            rate[last] = tau[last] != 0.0 ? A / tau[last] : 0.0;
            l += c;
        }
    }
    if (riskType == 1)
        return SwapLeg::dNPVdZ(E, D, notionalExchange, 1, useReferenceDate, m_hasInitialExchange, m_hasFinalExchange);

    const double Y = m_payReceiveType == -1 ? -1.0 : 1.0;
    std::vector<double> o(n, 0.0);
    if (g == 0) {
        for (std::size_t j = 0; j < n; ++j) o[j] = j + 1 < pay.size() ? D->DiscountFactor(S, pay[j + 1]) : 0.0;
    } else {
        const auto growth = [&](std::size_t k) { return 1.0 + tau[k] * rate[k]; };
        for (std::size_t b = 0; b < n; b += g) {
            const std::size_t c = b + g < n ? g : n - b;
            const double P = b + c < pay.size() ? D->DiscountFactor(S, pay[b + c]) : 1.0;
            for (std::size_t j = b; j < b + c; ++j) {
                double later = 1.0;
                for (std::size_t k = j + 1; k < b + c; ++k) later *= growth(k);
                double earlier = 1.0;
                for (std::size_t k = b; k < j; ++k) earlier *= growth(k);
                double margins = 0.0;
                for (std::size_t k = b; k < j; ++k) {
                    double between = 1.0;
                    for (std::size_t m = k + 1; m < j; ++m) between *= growth(m);
                    margins += tau[k] * margin(k) * between;
                }
                // What one unit of period j's interest is worth: it grows over the later periods,
                // and it is earned on the principal grown so far plus earlier margins, themselves
                // grown up to j.
                o[j] = P * later * (earlier + margins);
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        const double a = theta[j] != 0.0 ? tau[j] / theta[j] : 0.0;
        const double u = (theta[j] * rate[j] + 1.0) * Y * o[j] * at(m_faceValues, j + 1, 0.0) * a * lev(j);
        // The growth factor is exp(z_end × te - z_start × ts), hence the opposite signs. Sums are
        // needed because neighbouring periods can share a date: if one adds 101 there and the next
        // takes off 100, 1 remains.
        out[starts[j]] -= u * ts[j];
        out[rateEnds[j]] += u * te[j];
    }
    return out;
}

} // namespace kez
