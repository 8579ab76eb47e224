#include "kez/bonds/FixedRateBond.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "kez/bonds/CouponPeriods.hpp"
#include "kez/bonds/Indexation.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/HolidayTable.hpp"

namespace kez {

namespace {

// The set reaches fixed-rate bonds through these, registered when the library loads.
const bool kBondRowRegistered = [] {
    CalibrationSet::FixedRateBondRow row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<FixedRateBond>(i); };
    row.asInstrument = [](const FixedRateBondPtr& b) { return CalibrationInstrumentPtr(b); };
    row.deepCopy = [](const FixedRateBondPtr& b) { return CalibrationInstrumentPtr(b->clone()); };
    CalibrationSet::RegisterFixedRateBondRow(row);
    return true;
}();

// Risk code builds thousands of temporary CHN bonds: they share one read-only calendar of the
// "CNY" holidays, made again only when the holiday table has been reloaded.
boost::shared_ptr<Calendar> sharedCnyCalendar() {
    static std::mutex mutex;
    static boost::shared_ptr<Calendar> calendar;
    static std::uint64_t generation = 0;
    const std::uint64_t current = HolidayTable::instance().generation();
    std::lock_guard<std::mutex> lock(mutex);
    if (!calendar || generation != current) {
        auto fresh = boost::make_shared<Calendar>();
        fresh->Reset();
        fresh->AddCentre("CNY");
        calendar = fresh;
        generation = current;
    }
    return calendar;
}

boost::shared_ptr<Rounder> defaultRounder() { return boost::make_shared<Rounder>("NONE", 0); }

boost::shared_ptr<Rounder> orDefault(const boost::shared_ptr<Rounder>& r) { return r ? r : defaultRounder(); }

const Date& scheduleFront(const Schedule& s) {
    if (s.Dates().empty()) throw std::out_of_range("invalid vector subscript");
    return s.Dates().front();
}

// A schedule of given dates that keeps the stub flags of the one it was cut from.
struct CutSchedule : Schedule {
    CutSchedule(std::vector<Date> dates, bool frontStub, bool backStub) : Schedule(std::move(dates)) {
        m_frontStubCreated = frontStub;
        m_backStubCreated = backStub;
    }
};

std::vector<Date> without(const std::vector<Date>& dates, bool first, bool last) {
    if (dates.empty()) return {};
    return std::vector<Date>(dates.begin() + (first ? 1 : 0), dates.end() - (last ? 1 : 0));
}

// A coupon period is regular when it is one roll of the frequency long, stepped either way: forward
// from its start, or back from its end as the schedule is rolled from the maturity. Month-end
// clamping tells the two apart: 28 February to 30 May is a quarter rolled back from 30 May, though
// 28 February rolled on is 28 May. A start rolled on that reaches the end only by the clamp (31
// March on to 30 September, when the grid rolled back from the maturity is on 30 March) is off the
// grid: its period is a stub.
bool regularPeriod(const Date& start, const Date& end, const Date& startRolledOn, const Date& endRolledBack,
                   bool startOnGrid) {
    return endRolledBack == start || (startRolledOn == end && (start.DayOfMonth() <= end.DayOfMonth() || startOnGrid));
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Construction

FixedRateBond::FixedRateBond()
    : m_calendar(boost::make_shared<Calendar>()), m_curve(boost::make_shared<YieldCurve>()),
      m_dirtyPriceRounder(defaultRounder()), m_cleanPriceRounder(defaultRounder()),
      m_accruedInterestRounder(defaultRounder()), m_cashFlowsRounder(defaultRounder()),
      m_redemptionRounder(defaultRounder()) {
    m_couponType = static_cast<BondCouponType>(0);
}

FixedRateBond::FixedRateBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity,
                             Frequency frequency, double coupon, const kez::DayCounter& dayCounter,
                             int exInterestDays, double faceValue, const Date& prevCpnDate, const Date& lastCpnDate,
                             const std::string& issuer, const RounderPtr& dirtyPriceRounder,
                             const RounderPtr& cleanPriceRounder, const RounderPtr& accruedInterestRounder,
                             const RounderPtr& cashFlowsRounder, const RounderPtr& redemptionRounder,
                             const Date& issueDate, const Date& firstCouponDate, const Date& nextCallDate,
                             bool endToEnd, bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount,
                             DateAdjusterRule rollRule)
    // A bond without a calendar would fail at its first date step; it gets one without holidays.
    : m_calendar(calendar ? calendar : boost::make_shared<Calendar>()), m_settlement(settlement),
      m_unadjustedMaturity(maturity), m_prevCpnDate(prevCpnDate), m_lastCpnDate(lastCpnDate), m_frequency(frequency),
      m_coupon(coupon), m_dayCounter(dayCounter), m_faceValue(faceValue), m_exInterestDays(exInterestDays),
      m_issuer(issuer), m_issueDate(issueDate), m_firstCouponDate(firstCouponDate), m_nextCallDate(nextCallDate),
      m_EndToEnd(endToEnd), m_ApplyDayCount(applyDayCount), m_couponType(INTEREST), m_issuePrice(faceValue),
      m_valueDate(issueDate), m_dirtyPriceRounder(orDefault(dirtyPriceRounder)),
      m_cleanPriceRounder(orDefault(cleanPriceRounder)), m_accruedInterestRounder(orDefault(accruedInterestRounder)),
      m_cashFlowsRounder(orDefault(cashFlowsRounder)), m_redemptionRounder(orDefault(redemptionRounder)),
      m_matured(settlement >= maturity) {
    if (maturity < settlement)
        KEZ_FAIL("Bond has matured. Settlement: ", settlement, " >= to maturity: ", maturity, ".");
    m_maturity = m_calendar->Adjust(maturity, rollRule);
    if (m_maturity < settlement)
        KEZ_FAIL("Bond cannot be settled prior to adjusted maturity date. Settlement: ", settlement,
                 " >= adjusted maturity: ", m_maturity, ".");
    const Period p(frequency);
    if (p.length() < 0) KEZ_FAIL("Coupon frequency must be greater or equal than zero.");
    Date start = issueDate;
    if (frequency == Once && start.IsNull()) {
        start = m_calendar->AddPeriod(maturity, Period("-1Y"), Actual, false, false);
        m_issueDate = start;
        m_valueDate = start;
    }
    buildSchedules(start, scheduleFlag1, scheduleFlag2, rollRule, false);
}

FixedRateBond::FixedRateBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity,
                             Frequency frequency, double coupon, const kez::DayCounter& dayCounter)
    : FixedRateBond(calendar, settlement, maturity, frequency, coupon, dayCounter, 0, 100.0, Date(), Date(), "",
                    RounderPtr(), RounderPtr(), RounderPtr(), RounderPtr(), RounderPtr(), Date(), Date(), Date(),
                    true, false, false, false, Actual) {}

FixedRateBond::FixedRateBond(const Date& settlement, const Date& maturity, Frequency frequency, double coupon,
                             BondCouponType couponType, const Date& valueDate, double issuePrice,
                             const kez::DayCounter& dayCounter)
    // Matured or not, a CHN bond has its calendar and rounders, so that nothing it is asked
    // meets an empty one.
    : m_calendar(sharedCnyCalendar()), m_settlement(settlement), m_maturity(maturity), m_unadjustedMaturity(maturity),
      m_frequency(frequency), m_coupon(coupon), m_dayCounter(dayCounter), m_faceValue(100.0), m_issueDate(valueDate),
      m_EndToEnd(true), m_couponType(couponType), m_issuePrice(issuePrice), m_valueDate(valueDate),
      m_dirtyPriceRounder(defaultRounder()), m_cleanPriceRounder(defaultRounder()),
      m_accruedInterestRounder(defaultRounder()), m_cashFlowsRounder(defaultRounder()),
      m_redemptionRounder(defaultRounder()), m_matured(settlement >= maturity) {
    if (settlement >= maturity) return;
    if (couponType == DISCOUNT) {
        if (issuePrice == 0.0 || valueDate.IsNull()) KEZ_FAIL("issue price and value date need for discount bond!");
        m_coupon = 0.0;
    } else if (couponType == BULLET) {
        if (valueDate.IsNull()) KEZ_FAIL("issue price/value date and frequency=once need for bullet bond!");
    } else if (frequency == Once) {
        KEZ_FAIL("Fixed Rate bond payment frequency cannot be Once!");
    }
    // A coupon-bearing bond pays the regular coupon F c / f each period (its price from a yield
    // does too); bullet and discount bonds keep the day count of their periods.
    m_ApplyDayCount = couponType != INTEREST;
    const Period p(frequency);
    if (p.length() < 0) KEZ_FAIL("Coupon frequency must be greater or equal than zero.");
    Date start = valueDate;
    if (frequency == Once && valueDate.IsNull()) {
        m_valueDate = m_calendar->AddPeriod(maturity, Period("-1Y"), Actual, false, false);
        start = m_valueDate;
    }
    // A coupon-bearing bond accrues from its issue (value) date: issued between two roll dates, its
    // first period is short. Valued before its issue, it is measured on the regular period.
    const bool issuedBy = !start.IsNull() && start <= settlement && start < maturity;
    if (start.IsNull() || (couponType != BULLET && couponType != DISCOUNT && !issuedBy)) start = Date();
    buildSchedules(start, false, false, Actual, true);
}

FixedRateBond::FixedRateBond(const FixedRateBond& other)
    : ObjectInterface(other), PriceableObject(other), Bond(other), CalibrationInstrument(other),
      m_paymentSchedule(other.m_paymentSchedule), m_calculationStartSchedule(other.m_calculationStartSchedule),
      m_calculationEndSchedule(other.m_calculationEndSchedule),
      m_unadjustedStartSchedule(other.m_unadjustedStartSchedule),
      m_unadjustedEndSchedule(other.m_unadjustedEndSchedule), m_calendar(other.m_calendar),
      m_settlement(other.m_settlement), m_maturity(other.m_maturity), m_unadjustedMaturity(other.m_unadjustedMaturity),
      m_unadjustedPrevCpnDate(other.m_unadjustedPrevCpnDate), m_prevCpnDate(other.m_prevCpnDate),
      m_lastCpnDate(other.m_lastCpnDate), m_frequency(other.m_frequency), m_coupon(other.m_coupon),
      m_dayCounter(other.m_dayCounter), m_interestCashFlows(other.m_interestCashFlows),
      m_redemptionCashFlow(other.m_redemptionCashFlow), m_faceValue(other.m_faceValue),
      m_dirtyPriceForNewton(other.m_dirtyPriceForNewton), m_curve(other.m_curve),
      m_exInterestDays(other.m_exInterestDays), m_isExInterestDays(other.m_isExInterestDays),
      m_issuer(other.m_issuer), m_issueDate(other.m_issueDate), m_firstCouponDate(other.m_firstCouponDate),
      m_nextCallDate(other.m_nextCallDate), m_ZeroRateSpread(other.m_ZeroRateSpread), m_EndToEnd(other.m_EndToEnd),
      m_ApplyDayCount(other.m_ApplyDayCount), m_couponType(other.m_couponType), m_issuePrice(other.m_issuePrice),
      m_valueDate(other.m_valueDate), m_indexationToObjectReport(other.m_indexationToObjectReport),
      m_indexations(other.m_indexations), m_indexationResults(other.m_indexationResults),
      m_indexPrevCpi(other.m_indexPrevCpi), m_indexNextCpi(other.m_indexNextCpi),
      m_indexPrevFixingDates(other.m_indexPrevFixingDates), m_indexNextFixingDates(other.m_indexNextFixingDates),
      m_indexedFlows(other.m_indexedFlows), m_indexedCapital(other.m_indexedCapital),
      m_dirtyPriceRounder(other.m_dirtyPriceRounder), m_cleanPriceRounder(other.m_cleanPriceRounder),
      m_accruedInterestRounder(other.m_accruedInterestRounder), m_cashFlowsRounder(other.m_cashFlowsRounder),
      m_redemptionRounder(other.m_redemptionRounder), m_spreadTargetPrice(other.m_spreadTargetPrice),
      m_spreadCurve(other.m_spreadCurve ? other.m_spreadCurve->Clone() : boost::shared_ptr<YieldCurve>()),
      m_flowTimes(other.m_flowTimes), m_paymentDates(other.m_paymentDates),
      m_accrualStartDates(other.m_accrualStartDates), m_accrualEndDates(other.m_accrualEndDates),
      m_accrualDays(other.m_accrualDays), m_accrualYearFractions(other.m_accrualYearFractions),
      m_periodRates(other.m_periodRates), m_flowAmounts(other.m_flowAmounts),
      m_discountFactors(other.m_discountFactors), m_flowPresentValues(other.m_flowPresentValues),
      m_flowCache(other.m_flowCache), m_indexState(other.m_indexState), m_indexFlows(other.m_indexFlows),
      m_cashFlowCurve(other.m_cashFlowCurve), m_discountCurve(other.m_discountCurve), m_matured(other.m_matured) {}

FixedRateBond::~FixedRateBond() = default;

Date FixedRateBond::advanceUnadjusted(const Date& date, int periods) const {
    const Period p(m_frequency);
    // Month ends are kept only for a bond whose maturity is one: otherwise a period that merely
    // starts on a month end (30 November to 30 May) would look irregular.
    return m_calendar->Advance(date, Period(p.length() * periods, p.units()), rollsToMonthEnd(), false);
}

bool FixedRateBond::icmaFamily() const {
    // An ActActAFB bond pays, counts its periods and discounts at a yield as an Act/Act (ICMA) one;
    // only its accrual is by the AFB count.
    return m_dayCounter.convention() == DayCounter::ActActICMA ||
           m_dayCounter.convention() == DayCounter::ActActICMAComplement ||
           m_dayCounter.convention() == DayCounter::ActActAFB;
}

double FixedRateBond::periodFraction(const Date& from, const Date& end) const {
    // A single payment has no coupon period to refer to: it counts in yearly periods.
    if (m_frequency == Once) return yearsBetween(from, end);
    // The day counter takes its Act/Act (ICMA) reference period to start at its first date; a
    // coupon's reference period is the regular period ending at the coupon date, so the ICMA
    // conventions are asked for the complement from the reference start (what is left of it).
    if (icmaFamily())
        return kez::DayCounter(kez::DayCounter::ActActICMAComplement)
            .YearFraction(advanceUnadjusted(end, -1), from, end, m_frequency);
    return m_dayCounter.YearFraction(from, end, end, m_frequency);
}

void FixedRateBond::buildSchedules(const Date& issueDate, bool scheduleFlag1, bool scheduleFlag2,
                                   DateAdjusterRule rollRule, bool chn) {
    const Period p(m_frequency);
    const Date& maturity = m_unadjustedMaturity;
    Date start = issueDate;
    if (start.IsNull()) {
        // The start of the period that holds the settlement date, stepped back from the maturity
        // by whole periods (a zero period does not step).
        start = maturity;
        const bool snap = rollsToMonthEnd();
        for (int k = 1; m_settlement < start && p.length() != 0; ++k) {
            start = maturity.Advance(-k * p.length(), p.units());
            if (snap) start = start.EndOfMonth();
        }
    }
    // A maturity that is a month end only by the calendar rolls on its day of the month.
    const bool endOfMonth = (chn || m_EndToEnd) && (!maturity.IsEndOfMonth() || rollsToMonthEnd());
    const bool flag1 = chn ? false : scheduleFlag1;
    const bool flag2 = chn ? false : scheduleFlag2;
    // A first coupon date after the issue fixes the first period: the issue to that date (long
    // when it spans more than a period), then the periods rolled back from the maturity to it.
    const bool firstGiven = !chn && !issueDate.IsNull() && !m_firstCouponDate.IsNull() && issueDate < m_firstCouponDate &&
                            m_firstCouponDate < maturity && p.length() != 0;
    const Date from = firstGiven ? m_firstCouponDate : start;
    const Schedule adjusted(from, maturity, m_frequency, *m_calendar, rollRule, endOfMonth, flag1, flag2, false, true,
                            true, Date(), false);
    // The payment schedule is generated exactly as the adjusted one, and with rule Actual the
    // unadjusted one is the same again: generate each distinct schedule once.
    const Schedule unadjusted =
        rollRule == Actual ? adjusted
                           : Schedule(from, maturity, m_frequency, *m_calendar, Actual, endOfMonth, flag1, flag2,
                                      false, true, true, Date(), false);
    std::vector<Date> a = adjusted.Dates();
    std::vector<Date> b = unadjusted.Dates();
    if (firstGiven) {
        a.insert(a.begin(), issueDate);
        b.insert(b.begin(), issueDate);
    }
    // The issue is no payment: the first period accrues from the issue date as it stands. Rolled to
    // the next business day, an issue a day or two before the first coupon would fall on that coupon
    // and merge with it, and the adjusted dates would run one period ahead of the unadjusted ones.
    if (!issueDate.IsNull() && !b.empty() && b.front() == issueDate && !a.empty() && a.front() != issueDate) {
        if (a.size() + 1 == b.size())
            a.insert(a.begin(), issueDate);
        else if (a.size() == b.size())
            a.front() = issueDate;
    }
    std::vector<Date> c = a;

    std::size_t i = 0;
    while (i < a.size() && a[i] <= m_settlement)
        ++i;
    m_isExInterestDays = i < a.size() && m_exInterestDays >= (a[i] - m_settlement);
    if (i > 1) {
        const std::size_t cut = i - 1;
        a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(cut, a.size())));
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(cut, b.size())));
        c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(std::min(cut, c.size())));
    }
    if (b.empty()) throw std::out_of_range("invalid vector subscript");
    m_unadjustedPrevCpnDate = b.front();
    m_calculationStartSchedule = Schedule(without(a, false, true));
    m_calculationEndSchedule = Schedule(without(a, true, false));
    m_unadjustedStartSchedule = Schedule(without(b, false, true));
    m_unadjustedEndSchedule = Schedule(without(b, true, false));
    if (!c.empty()) c.front() = m_settlement;
    m_paymentSchedule = CutSchedule(c, adjusted.FrontStubCreated(), adjusted.BackStubCreated());

    if (!m_nextCallDate.IsNull() && m_nextCallDate >= m_settlement) {
        const std::vector<Date>& pay = m_paymentSchedule.Dates();
        const std::vector<Date>& cs = m_calculationStartSchedule.Dates();
        const std::vector<Date>& ce = m_calculationEndSchedule.Dates();
        std::vector<Date> newPay{m_settlement}, newStart, newEnd;
        std::size_t j = 1;
        for (; j < pay.size() && pay[j] <= m_nextCallDate; ++j) {
            newPay.push_back(pay[j]);
            newStart.push_back(cs[j - 1]);
            newEnd.push_back(ce[j - 1]);
        }
        if (j < pay.size()) {
            newPay.push_back(m_nextCallDate);
            newStart.push_back(cs[j - 1]);
            newEnd.push_back(m_nextCallDate);
        }
        m_paymentSchedule = Schedule(newPay);
        m_calculationStartSchedule = Schedule(newStart);
        m_calculationEndSchedule = Schedule(newEnd);
        if (m_exInterestDays >= (m_nextCallDate - m_settlement)) m_isExInterestDays = true;
    }
    buildCouponFlows();
    m_redemptionCashFlow = DatedAmount(m_paymentSchedule.Dates().empty() ? m_settlement : m_paymentSchedule.Dates().back(),
                                       m_faceValue);
}

void FixedRateBond::buildCouponFlows() {
    const std::vector<Date>& starts = m_calculationStartSchedule.Dates();
    const std::vector<Date>& ends = m_calculationEndSchedule.Dates();
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    if (starts.empty()) return;
    m_interestCashFlows.Clear();
    const std::size_t n = pay.size();
    const double f = static_cast<double>(m_frequency);
    const std::vector<Date>& us = m_unadjustedStartSchedule.Dates();
    const std::vector<Date>& ue = m_unadjustedEndSchedule.Dates();
    // Whether a period is regular is read on its unadjusted dates (a coupon date rolled to a
    // business day changes no coupon), except where a call date cut the period short.
    const bool unadjustedKnown = us.size() == starts.size() && ue.size() == ends.size();
    auto regular = [&](std::size_t k) {
        const bool cut = !m_nextCallDate.IsNull() && ends[k] == m_nextCallDate && ue.size() > k && ue[k] != ends[k];
        const Period p(m_frequency);
        auto onGrid = [&](const Date& d) {
            return onCouponGrid(*m_calendar, rollsToMonthEnd(), p, d, m_unadjustedMaturity);
        };
        if (unadjustedKnown && !cut)
            return regularPeriod(us[k], ue[k], advanceUnadjusted(us[k], 1), advanceUnadjusted(ue[k], -1),
                                 onGrid(us[k]));
        return regularPeriod(starts[k], ends[k], advanceUnadjusted(starts[k], 1), advanceUnadjusted(ends[k], -1),
                             onGrid(starts[k]));
    };
    auto stubOrDayCount = [&](std::size_t k) {
        const bool stub = !m_matured && !regular(k);
        return stub || m_ApplyDayCount ? periodFraction(starts[k], ends[k]) : 1.0 / f;
    };
    // An irregular first period earns its part of the regular coupon; a first period cut at a
    // call date keeps the day-count rule.
    auto firstYearFraction = [&] {
        if (m_matured || m_frequency == Once || !unadjustedKnown || regular(0)) return stubOrDayCount(0);
        const bool cut = !m_nextCallDate.IsNull() && ends[0] == m_nextCallDate && ue[0] != ends[0];
        if (cut) return stubOrDayCount(0);
        const CouponPeriodShare first = firstPeriodShare();
        return first.referenceStart == us[0] ? stubOrDayCount(0) : first.share / f;
    };
    if (n >= 2) m_interestCashFlows.Add(DatedAmount(pay[1], m_faceValue * m_coupon * firstYearFraction()));
    for (std::size_t i = 2; i + 2 <= n; ++i) {
        const double yf = m_ApplyDayCount ? periodFraction(starts[i - 1], ends[i - 1]) : 1.0 / f;
        m_interestCashFlows.Add(DatedAmount(pay[i], m_faceValue * m_coupon * yf));
    }
    if (n >= 3) m_interestCashFlows.Add(DatedAmount(pay[n - 1], m_faceValue * m_coupon * stubOrDayCount(n - 2)));
}

void FixedRateBond::dropCaches() {
    m_flowTimes.clear();
    m_paymentDates.clear();
    m_accrualStartDates.clear();
    m_accrualEndDates.clear();
    m_accrualDays.clear();
    m_accrualYearFractions.clear();
    m_periodRates.clear();
    m_flowAmounts.clear();
    m_discountFactors.clear();
    m_flowPresentValues.clear();
    m_flowCache.clear();
}

FixedRateBond* FixedRateBond::clone() const { return new FixedRateBond(*this); }

FixedRateBond FixedRateBond::ToFixedRateBond(const Date& settlement) const {
    return FixedRateBond(settlement, m_maturity, m_frequency, m_coupon, m_couponType, m_valueDate, m_issuePrice,
                         m_dayCounter);
}

// ----------------------------------------------------------------------------------------------
// Faces

const std::type_info& FixedRateBond::GetTypeInfo() const { return typeid(*this); }

std::string FixedRateBond::className(bool shortForm) const {
    return shortForm ? "FixedRateBond" : "class kez::FixedRateBond";
}

ReportTable FixedRateBond::Report() const {
    ReportTable report;
    auto dates = [](const Schedule& s) {
        std::vector<Any> column;
        for (const Date& d : s.Dates())
            column.emplace_back(d);
        return column;
    };
    report["1-Payment schedule"] = dates(m_paymentSchedule);
    report["2-Calc start schedule"] = dates(m_calculationStartSchedule);
    report["3-Calc end schedule"] = dates(m_calculationEndSchedule);
    report["4-ZCSpread"] = {Any(m_ZeroRateSpread)};
    std::vector<Any> flows;
    for (std::size_t i = 0; i < m_interestCashFlows.Size(); ++i)
        flows.emplace_back(m_interestCashFlows[i].GetAmount());
    report["5-Interest flows"] = flows;
    report["6-Redemption flow"] = {Any(m_redemptionCashFlow.GetAmount())};
    const auto* cpi = m_indexations.empty() || !m_indexations.front()
                          ? nullptr
                          : dynamic_cast<const CPIIndexationArguments*>(m_indexations.front()->m_arguments.get());
    if (cpi) {
        auto numbers = [](const auto& values) {
            std::vector<Any> column;
            for (const auto& v : values)
                column.emplace_back(v);
            return column;
        };
        report["99-00-Indexed capital value"] = {Any(IndexedCapitalValue())};
        report["99-01-Indexation schedule1"] = dates(cpi->m_prevFixingSchedule);
        report["99-02-Indexation schedule2"] = dates(cpi->m_nextFixingSchedule);
        report["99-03-Indexation result"] = numbers(m_indexationResults);
        report["99-04-Indexation CPI1"] = numbers(m_indexPrevCpi);
        report["99-05-Indexation CPI2"] = numbers(m_indexNextCpi);
        report["99-06-Indexation flow"] = numbers(m_indexedFlows);
        report["99-07-Indexation capital"] = numbers(m_indexedCapital);
        report["99-08-Indexation fixing date1"] = numbers(m_indexPrevFixingDates);
        report["99-09-Indexation fixing date2"] = numbers(m_indexNextFixingDates);
    }
    return report;
}

std::vector<std::string> FixedRateBond::ValuationCurveKeys() {
    std::vector<std::string> keys(6);
    keys[1] = GetAttribute("yc_basedisc");
    return keys;
}

std::string FixedRateBond::Currency() { throw "Currency() not implemented for this bond type"; }

// ----------------------------------------------------------------------------------------------
// Terms that change after construction

void FixedRateBond::Quote(double value) {
    if (m_maturity < m_settlement) return;
    m_coupon = value;
    buildCouponFlows();
    dropCaches();
}

void FixedRateBond::Bump(double shift) { Quote(m_coupon + shift); }

void FixedRateBond::SetFaceValue(double value) {
    if (!std::isfinite(value)) KEZ_FAIL("SetFaceValue: the face value ", value, " of ", describe(), " must be finite");
    if (m_maturity < m_settlement) return;
    m_faceValue = value;
    m_redemptionCashFlow = DatedAmount(m_redemptionCashFlow.GetDate(), value);
    buildCouponFlows();
    dropCaches();
}

void FixedRateBond::ZeroRateSpread(double spread) {
    if (!std::isfinite(spread))
        KEZ_FAIL("ZeroRateSpread: the spread ", spread, " of ", describe(), " must be a finite number");
    m_ZeroRateSpread = spread;
}

double FixedRateBond::yield() { return m_coupon; }
Date FixedRateBond::EndDate() { return m_maturity; }
Date FixedRateBond::LastRelevantDate(bool, bool, bool, bool) { return m_maturity; }
Date FixedRateBond::MaturityDate() { return m_maturity; }
Date FixedRateBond::SettlementDate() { return m_settlement; }
double FixedRateBond::FaceValue() { return m_faceValue; }
Frequency FixedRateBond::CouponFrequency() { return m_frequency; }

Period FixedRateBond::Tenor() {
    if (m_tenor == Period()) return Period(m_maturity - m_settlement, Days);
    return m_tenor;
}

std::string FixedRateBond::Label() {
    if (m_tenor == Period()) return m_maturity.ToString("-");
    return m_tenor.ToString();
}

// ----------------------------------------------------------------------------------------------
// Accruals and coupon dates

double FixedRateBond::AccruedDays() {
    if (m_settlement >= m_maturity) return 0.0;
    return m_dayCounter.DayCount(scheduleFront(m_calculationStartSchedule), m_settlement);
}

double FixedRateBond::AccruedDaysCHN() {
    if (m_settlement >= m_maturity) return 0.0;
    return m_dayCounter.DayCount(scheduleFront(m_unadjustedStartSchedule), m_settlement);
}

double FixedRateBond::ActualPaidInterest(const Date& from, const Date& to) {
    if (hasMatured() || to < from) return 0.0;
    const std::vector<Date> pay = without(m_paymentSchedule.Dates(), true, false);
    if (m_couponType == DISCOUNT) return from < m_maturity && m_maturity <= to ? m_faceValue - m_issuePrice : 0.0;
    if (m_couponType != BULLET && m_frequency != Once) {
        const auto upTo = [&](const Date& d) { return std::upper_bound(pay.begin(), pay.end(), d) - pay.begin(); };
        const double n = static_cast<double>(upTo(to) - upTo(from));
        const double paid = m_faceValue * m_coupon / static_cast<double>(m_frequency) * n;
        return m_accruedInterestRounder ? m_accruedInterestRounder->Round(paid) : paid;
    }
    if (m_valueDate.IsNull()) KEZ_FAIL("Value date required for Bullet or Once payment bond!");
    if (!(from < m_maturity && m_maturity <= to)) return 0.0;
    const double t = yearsBetween(m_valueDate, m_maturity);
    return t > 1.0 ? (std::pow(1.0 + m_coupon, t) - 1.0) * m_faceValue : m_faceValue * m_coupon * t;
}

Date FixedRateBond::NextCouponDate(int index) {
    const std::vector<Date>& dates = m_paymentSchedule.Dates();
    if (index < 0 || static_cast<std::size_t>(index) >= dates.size())
        KEZ_FAIL("Index is over the number of coupon payment date.");
    return dates[static_cast<std::size_t>(index)];
}

Date FixedRateBond::PreviousCouponDate() {
    if (m_settlement >= m_maturity) return m_maturity;
    return scheduleFront(m_calculationStartSchedule);
}

Schedule FixedRateBond::PaymentSchedule() { return m_paymentSchedule; }

Schedule FixedRateBond::PaymentDates() {
    if (hasMatured()) return Schedule();
    m_paymentDates = without(m_paymentSchedule.Dates(), true, false);
    return Schedule(m_paymentDates);
}

std::vector<Date> FixedRateBond::AccrualStartDates() {
    if (hasMatured()) return {};
    if (m_accrualStartDates.empty()) m_accrualStartDates = without(m_paymentSchedule.Dates(), false, true);
    return m_accrualStartDates;
}

std::vector<Date> FixedRateBond::AccrualEndDates() {
    if (hasMatured()) return {};
    if (m_accrualEndDates.empty()) m_accrualEndDates = without(m_paymentSchedule.Dates(), true, false);
    return m_accrualEndDates;
}

std::vector<int> FixedRateBond::AccrDays() {
    if (hasMatured()) return {};
    if (m_accrualDays.empty()) {
        AccrualStartDates();
        AccrualEndDates();
        if (m_accrualStartDates.size() != m_accrualEndDates.size())
            KEZ_FAIL("Start Dates size not equal End Dates size!");
        for (std::size_t i = 0; i < m_accrualStartDates.size(); ++i)
            m_accrualDays.push_back(m_accrualEndDates[i] - m_accrualStartDates[i]);
    }
    return m_accrualDays;
}

std::vector<double> FixedRateBond::AccrYearFrac() {
    if (hasMatured()) return {};
    if (m_accrualYearFractions.empty()) {
        AccrualStartDates();
        AccrualEndDates();
        if (m_accrualStartDates.size() != m_accrualEndDates.size())
            KEZ_FAIL("Start Dates size not equal End Dates size!");
        // Each period against its own end, so that the coupon conventions can be tabulated too.
        for (std::size_t i = 0; i < m_accrualStartDates.size(); ++i)
            m_accrualYearFractions.push_back(periodFraction(m_accrualStartDates[i], m_accrualEndDates[i]));
    }
    return m_accrualYearFractions;
}

std::vector<double> FixedRateBond::PeriodRates() {
    if (hasMatured()) return {};
    if (m_periodRates.empty()) {
        // One rate per period, whether or not the periods were asked for before.
        AccrualStartDates();
        m_periodRates.assign(m_accrualStartDates.size(), m_coupon);
    }
    return m_periodRates;
}

std::vector<double> FixedRateBond::Payments() {
    if (hasMatured()) return {};
    if (m_paymentDates.empty()) PaymentDates();
    const std::size_t n = m_paymentDates.size();
    m_flowAmounts.clear();
    const double f = static_cast<double>(m_frequency);
    // The coupons the bond prices on its curves, so that a listing times discount factors is its
    // curve value; the regular coupon stands in only where no flow was built.
    const bool own = m_frequency != Once && m_interestCashFlows.Size() == n;
    auto coupon = [&](std::size_t i) { return own ? m_interestCashFlows[i].GetAmount() : m_faceValue * m_coupon / f; };
    for (std::size_t i = 0; i + 1 < n; ++i) m_flowAmounts.push_back(coupon(i));
    if (n > 0) {
        if (m_frequency != Once) {
            m_flowAmounts.push_back(coupon(n - 1) + m_faceValue);
        } else {
            const double m = m_valueDate.IsNull()
                                 ? 1.0
                                 : yearsBetween(m_settlement, m_maturity);
            m_flowAmounts.push_back(m_faceValue * m_coupon * m + m_faceValue);
        }
    }
    return m_flowAmounts;
}

bool FixedRateBond::HasFrontStub() const {
    if (m_settlement >= m_maturity) return false;
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    return !s.empty() && !e.empty() &&
           !regularPeriod(
               s.front(), e.front(), advanceUnadjusted(s.front(), 1), advanceUnadjusted(e.front(), -1),
               onCouponGrid(*m_calendar, rollsToMonthEnd(), Period(m_frequency), s.front(), m_unadjustedMaturity));
}

bool FixedRateBond::HasBackStub() const {
    if (m_settlement >= m_maturity) return false;
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    return !s.empty() && !e.empty() &&
           !regularPeriod(
               s.back(), e.back(), advanceUnadjusted(s.back(), 1), advanceUnadjusted(e.back(), -1),
               onCouponGrid(*m_calendar, rollsToMonthEnd(), Period(m_frequency), s.back(), m_unadjustedMaturity));
}

bool FixedRateBond::IsExCouponWithTwoPeriods() const {
    return m_isExInterestDays && m_paymentSchedule.Size() == 3;
}

} // namespace kez
