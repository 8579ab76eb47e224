#include "kez/overnight/OvernightRateLinkedLeg.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

OvernightRateLinkedLeg::OvernightRateLinkedLeg() = default;

OvernightRateLinkedLeg::OvernightRateLinkedLeg(const OvernightRateLinkedLeg& other) = default;

OvernightRateLinkedLeg::OvernightRateLinkedLeg(const FloatingLeg& leg, bool compounding, int rateCutOff,
                                               const std::map<Date, double>& pastFixings)
    : ObjectInterface(leg), PriceableObject(leg), FloatingLeg(leg), m_compounding(compounding),
      m_rateCutOff(rateCutOff), m_pastFixings(pastFixings) {}

OvernightRateLinkedLeg::~OvernightRateLinkedLeg() = default;

const std::type_info& OvernightRateLinkedLeg::GetTypeInfo() const { return typeid(*this); }

double OvernightRateLinkedLeg::pastFixing(const Date& day, const Date& firstStart) const {
    // A day without a fixing takes the closest earlier business day that has one, searching no
    // further back than the leg's first period start.
    Date d = day;
    for (;;) {
        const auto found = m_pastFixings.find(d);
        if (found != m_pastFixings.end()) return found->second;
        if (d <= firstStart) break;
        d = m_fixingCalendar->AddBusinessDays(d, -1);
    }
    KEZ_FAIL_IN("kez::OvernightRateLinkedLeg::Price", "No valid historical OIS fixings supplied!");
}

double OvernightRateLinkedLeg::Price(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve) {
    static const char* const kWhere = "kez::OvernightRateLinkedLeg::Price";
    if (!estimationCurve) KEZ_FAIL_IN(kWhere, "No estimation curve was given to the overnight-rate-linked leg");
    if (!discountCurve) KEZ_FAIL_IN(kWhere, "No discount curve was given to the overnight-rate-linked leg");
    const std::vector<Date>& s = m_calculationStartDates.Dates();
    const std::vector<Date>& e = m_calculationEndDates.Dates();
    const std::vector<Date>& q = m_paymentSchedule.Dates();
    const std::size_t n = e.size();
    if (s.size() != n)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg has ", s.size(), " period starts for ", n,
                    " period ends");
    if (q.size() != n + 1)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg needs one payment date more than its ", n,
                    " periods, it has ", q.size());
    if (m_margins.size() < n)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg has ", m_margins.size(), " margins for ", n, " periods");

    m_computedRates.assign(n, 0.0);
    if (n == 0 || q.back() < m_settlementDate) return 0.0;
    m_multiCurveSpreadAdjFlows.assign(n, 0.0);
    if (m_calcPeriodYearFractions.size() < n) {
        m_calcPeriodYearFractions.resize(n);
        for (std::size_t i = 0; i < n; ++i) m_calcPeriodYearFractions[i] = m_dayCounter.YearFraction(s[i], e[i]);
    }

    const YieldCurve& E = *estimationCurve;
    const Date r = E.m_referenceDate;
    const Calendar& calendar = *m_fixingCalendar;
    const Date firstStart = s.front();
    // The curve's simple forward from one day to the next business day, as YieldCurve::ForwardRate
    // gives it; each day's discount factor serves as the end of one step and the start of the next.
    const bool ratioForwards = E.m_interpolationMethod != 9;
    Date lastDate;
    double lastDf = 1.0;
    const auto discount = [&](const Date& day) {
        if (day == lastDate) return lastDf;
        return E.DiscountFactor(day);
    };
    // The overnight rate of one day: its fixing before the curve's date, else the forward to the
    // next business day.
    const auto dayRate = [&](const Date& day, const Date& next) {
        if (day < r) return pastFixing(day, firstStart);
        if (!ratioForwards) return E.ForwardRate(day, next, m_dayCounter, false, NoFrequency);
        const double start = discount(day);
        const double end = E.DiscountFactor(next);
        lastDate = next;
        lastDf = end;
        const double tau = m_dayCounter.YearFraction(day, next);
        return tau == 0.0 ? 0.0 : (start / end - 1.0) / tau;
    };
    const auto accrue = [&](double& acc, double rate, double a) {
        if (m_compounding)
            acc *= 1.0 + rate * a;
        else
            acc += rate * a;
    };

    for (std::size_t i = 0; i < n; ++i) {
        if (q[i + 1] <= m_settlementDate) continue;
        Date d = s[i];
        Date next = calendar.AddBusinessDays(d, 1);
        const Date cut = calendar.AddBusinessDays(e[i], m_rateCutOff);
        double acc = m_compounding ? 1.0 : 0.0;
        double rate = 0.0;
        bool haveRate = false;
        Date rateFrom, rateTo;
        double pendingGrowth = 0.0;
        bool ratePending = false;
        // Days before the curve's date take their fixings one by one.
        while (next <= cut && d < r) {
            rate = dayRate(d, next);
            haveRate = true;
            accrue(acc, rate, m_dayCounter.YearFraction(d, next));
            d = next;
            next = calendar.AddBusinessDays(next, 1);
        }
        // Compounded curve forwards telescope: the days from d up to the last business day on or
        // before the cut-off grow by DF(d) / DF(that day). Only the last day's rate is kept apart,
        // for the days after the cut-off that hold it.
        if (m_compounding && ratioForwards && next <= cut) {
            const Date last = calendar.IsBusinessDay(cut) ? cut : calendar.AddBusinessDays(cut, -1);
            Date previous = calendar.AddBusinessDays(last, -1);
            if (previous < d) previous = d;
            const double dfStart = discount(d);
            const double dfPrevious = previous == d ? dfStart : E.DiscountFactor(previous);
            const double dfLast = E.DiscountFactor(last);
            acc *= dfStart / dfLast;
            lastDate = last;
            lastDf = dfLast;
            rateFrom = previous;
            rateTo = last;
            pendingGrowth = dfPrevious / dfLast - 1.0;
            ratePending = true;
            haveRate = true;
            d = last;
            next = calendar.AddBusinessDays(last, 1);
        }
        // Summed (or other) curve forwards, day by day: a day adds its forward's growth
        // DF(d) / DF(next) - 1; its rate is worked out only when a later day holds it.
        while (next <= cut) {
            if (ratioForwards && !(d < r)) {
                const double end = E.DiscountFactor(next);
                const double growth = discount(d) / end - 1.0;
                lastDate = next;
                lastDf = end;
                if (m_compounding)
                    acc *= 1.0 + growth;
                else
                    acc += growth;
                rateFrom = d;
                rateTo = next;
                pendingGrowth = growth;
                ratePending = true;
            } else {
                rate = dayRate(d, next);
                ratePending = false;
                accrue(acc, rate, m_dayCounter.YearFraction(d, next));
            }
            haveRate = true;
            d = next;
            next = calendar.AddBusinessDays(next, 1);
        }
        if (ratePending) {
            const double tau = m_dayCounter.YearFraction(rateFrom, rateTo);
            rate = tau == 0.0 ? 0.0 : pendingGrowth / tau;
        }
        if (!haveRate && next <= e[i]) {
            // A cut-off before the first business day after the start: the cut-off day's rate
            // holds for the whole period.
            rate = dayRate(cut, calendar.AddBusinessDays(cut, 1));
            haveRate = true;
        }
        while (next <= e[i]) {
            accrue(acc, rate, m_dayCounter.YearFraction(d, next));
            d = next;
            next = calendar.AddBusinessDays(next, 1);
        }
        // A period ending on a non-business day: the last business day accrues up to the end,
        // at its own rate before the cut-off and at the held rate after it.
        if (d < e[i]) {
            if (d <= cut || !haveRate) rate = dayRate(d, next);
            accrue(acc, rate, m_dayCounter.YearFraction(d, e[i]));
        }
        const double F = m_compounding ? acc - 1.0 : acc;
        m_computedRates[i] = F / m_dayCounter.YearFraction(s[i], e[i]) + m_margins[i];
    }

    std::size_t k = 0;
    while (k < n && q[k + 1] <= m_settlementDate) ++k;
    if (k < n) {
        if (m_useFirstFixing) m_computedRates[k] = m_firstFixing;
        if (m_useSecondFixing && k + 1 < n) m_computedRates[k + 1] = m_secondFixing;
    }
    return PresentValue(discountCurve, m_notionalExchange, 15, true, true);
}

double OvernightRateLinkedLeg::Price(const Curve& c0, const Curve& c1, const Curve&, const Curve&, double) {
    return Price(c0, c1);
}

namespace {

std::vector<Any> datesColumn(const Schedule& schedule) {
    std::vector<Any> column;
    for (const Date& d : schedule.Dates()) column.emplace_back(d);
    return column;
}

std::vector<Any> numbersColumn(const std::vector<double>& values) {
    std::vector<Any> column;
    for (double v : values) column.emplace_back(v);
    return column;
}

} // namespace

ReportTable OvernightRateLinkedLeg::Report() const {
    ReportTable t;
    t["Payment"] = datesColumn(m_paymentSchedule);
    t["Calculation start"] = datesColumn(m_calculationStartDates);
    t["Calculation end"] = datesColumn(m_calculationEndDates);
    t["Computed rates"] = numbersColumn(m_computedRates);
    t["Margins"] = numbersColumn(m_margins);
    t["Face values"] = numbersColumn(m_faceValues);
    return t;
}

} // namespace kez
