// Return contribution of the fixed-rate bond to a horizon, its forward prices and par coupon.
#include "kez/bonds/FixedRateBond.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kez/bonds/BondCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// Passes an empty reference date and NoFrequency, so the simple-interest carry in
// forwardDirtyPriceFromDirtyPrice depends on the two dates and the day counter alone, not on the
// bond's coupon periods.
double yearFraction(const DayCounter& dc, const Date& a, const Date& b) { return dc.YearFraction(a, b, Date(), NoFrequency); }

// The bond itself settled on a later date of its life, every term kept (face, calendar, roll rule,
// day count, ex-coupon days): the periods that end on or before the date are dropped with their
// coupons, as construction drops those before its settlement. A CHN copy re-settled from the terms
// would lose the face and the unadjusted dates of a bond whose maturity is rolled.
FixedRateBond resettled(const FixedRateBond& bond, const Date& date) {
    // On or after maturity there is no running period left to trim to, so the copy comes from
    // ToFixedRateBond and the face value is put back when it differs.
    if (!(date < bond.m_maturity)) {
        FixedRateBond matured = bond.ToFixedRateBond(date);
        if (bond.m_faceValue != matured.m_faceValue) matured.SetFaceValue(bond.m_faceValue);
        return matured;
    }
    FixedRateBond moved(bond);
    const std::vector<Date>& ends = bond.m_calculationEndSchedule.Dates();
    // Counts the periods to drop and stops at the first later end, so the end dates must be
    // ascending. With ends 1 Mar, 1 Jun and 1 Sep and a date of 1 Jun, cut is 2: a period ending
    // on the date itself is dropped.
    std::size_t cut = 0;
    while (cut < ends.size() && ends[cut] <= date)
        ++cut;
    // The min keeps the start iterator inside a schedule shorter than cut; such a schedule becomes
    // empty.
    auto tail = [cut](const Schedule& s) {
        const std::vector<Date>& d = s.Dates();
        return Schedule(std::vector<Date>(d.begin() + static_cast<std::ptrdiff_t>(std::min(cut, d.size())), d.end()));
    };
    moved.m_settlement = date;
    moved.m_calculationStartSchedule = tail(bond.m_calculationStartSchedule);
    moved.m_calculationEndSchedule = tail(bond.m_calculationEndSchedule);
    moved.m_unadjustedStartSchedule = tail(bond.m_unadjustedStartSchedule);
    moved.m_unadjustedEndSchedule = tail(bond.m_unadjustedEndSchedule);
    if (!moved.m_unadjustedStartSchedule.Dates().empty())
        moved.m_unadjustedPrevCpnDate = moved.m_unadjustedStartSchedule.Dates().front();
    // The first payment entry is the settlement, not a payment. After the cut the front holds the
    // payment of the last dropped period, or the old settlement if none was dropped, and is
    // overwritten. With {S, p1, p2, p3} and cut 1 the result is {date, p2, p3}.
    std::vector<Date> pay = tail(bond.m_paymentSchedule).Dates();
    if (!pay.empty()) pay.front() = date;
    moved.m_paymentSchedule = Schedule(pay);
    moved.m_interestCashFlows.Clear();
    // Cash flow i belongs to calculation period i, so the same cut keeps each flow paired with
    // payment entry i + 1.
    for (std::size_t i = cut; i < bond.m_interestCashFlows.Size(); ++i)
        moved.m_interestCashFlows.Add(bond.m_interestCashFlows[i]);
    const std::vector<Date>& next = moved.m_calculationEndSchedule.Dates();
    // The ex-interest state belongs to the new first period and can't be copied. With 7
    // ex-interest days and a period end 5 days after the date it is true; with no period left it
    // is false.
    moved.m_isExInterestDays = !next.empty() && moved.m_exInterestDays >= (next.front() - date);
    // The tables the bond keeps are those of its old settlement.
    for (auto* cache : {&moved.m_flowTimes, &moved.m_accrualYearFractions, &moved.m_periodRates, &moved.m_flowAmounts,
                        &moved.m_discountFactors, &moved.m_flowPresentValues, &moved.m_flowCache})
        cache->clear();
    moved.m_paymentDates.clear();
    moved.m_accrualStartDates.clear();
    moved.m_accrualEndDates.clear();
    moved.m_accrualDays.clear();
    return moved;
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Return contribution

double FixedRateBond::RCConvergence(double yield, const Date& horizon) {
    if (hasMatured()) return 0.0;
    if (!(horizon > m_settlement)) KEZ_FAIL("End date need after settlement date!");
    // A horizon past maturity is pulled back to maturity, so the later price is never asked for a
    // date beyond the bond's life.
    const Date h = horizon > m_maturity ? m_maturity : horizon;
    // Both prices use the same yield, so the difference is due to the passage of time alone.
    return ToFixedRateBond(h).dirtyPriceFromYieldCHN(yield, true, 0, true) - dirtyPriceFromYieldCHN(yield, true, 0, true);
}

// Turns the curve price into one equivalent yield and holds that yield to the horizon; the curve
// itself is not rolled.
double FixedRateBond::RCConvergence(const YieldCurve& curve, const Date& horizon) {
    if (hasMatured()) return 0.0;
    return RCConvergence(YieldFromDirtyPriceCHN(Price(curve), true), horizon);
}

// Both prices are taken on the bond settled at the horizon, so time effects cancel and only the
// move from yield0 to yield1 remains. The sign is positive when the price rises.
double FixedRateBond::RCMarketMove(double yield0, double yield1, const Date& horizon) {
    if (hasMatured()) return 0.0;
    FixedRateBond moved = ToFixedRateBond(horizon);
    return moved.dirtyPriceFromYieldCHN(yield1, true, 0, true) - moved.dirtyPriceFromYieldCHN(yield0, true, 0, true);
}

double FixedRateBond::RCMarketMove(const YieldCurve& curve0, const YieldCurve& curve1, const Date& horizon) {
    if (hasMatured()) return 0.0;
    FixedRateBond moved = ToFixedRateBond(horizon);
    return moved.Price(curve1) - moved.Price(curve0);
}

double FixedRateBond::RCPaidInterest(const Date& horizon) {
    if (hasMatured() || !(horizon > m_settlement)) return 0.0;
    return ActualPaidInterest(m_settlement, horizon);
}

// Gathers the interest received in the window and returns only what it earns until the end date,
// compounded yearly; the receipts themselves are not included. A coupon of 2.5 received half a
// year before the end at 4% adds 2.5 * (1.04^0.5 - 1), about 0.0495.
double FixedRateBond::reinvestReturn(const Date& from, const Date& to, double rate) const {
    if (to < from) return 0.0;
    std::vector<std::pair<Date, double>> received;
    // The window is open at the start and closed at the end, so adjoining windows do not count a
    // payment on their common date twice.
    const auto inWindow = [&](const Date& d) { return from < d && d <= to; };
    // A discount bond's interest is the gap between face and issue price, received in one sum at
    // maturity.
    if (m_couponType == DISCOUNT) {
        if (inWindow(m_maturity)) received.emplace_back(m_maturity, m_faceValue - m_issuePrice);
    } else if (m_couponType != BULLET && m_frequency != Once) {
        // Entry 0 is the settlement, so the loop starts at 1. The amount is the regular coupon
        // without redemption: face 100 at 3% paid twice a year gives 1.5 per date.
        const std::vector<Date>& pay = m_paymentSchedule.Dates();
        const double amount = m_faceValue * m_coupon / static_cast<double>(m_frequency);
        for (std::size_t i = 1; i < pay.size(); ++i)
            if (inWindow(pay[i])) received.emplace_back(pay[i], amount);
    } else if (inWindow(m_maturity)) {
        // Interest paid once at maturity compounds when the term exceeds one year and is simple
        // otherwise. On a face of 100 at 4%, two years give 8.16 and half a year gives 2.
        const double g = yearsBetween(m_valueDate, m_maturity);
        const double interest = g > 1.0 ? (std::pow(1.0 + m_coupon, g) - 1.0) * m_faceValue : m_faceValue * m_coupon * g;
        received.emplace_back(m_maturity, interest);
    }
    double earned = 0.0;
    for (const auto& flow : received)
        earned += flow.second * (std::pow(1.0 + rate, yearsBetween(flow.first, to)) - 1.0);
    return earned;
}

double FixedRateBond::RCReinvestReturn(const Date& horizon, double reinvestmentRate) {
    if (hasMatured() || !(horizon > m_settlement)) return 0.0;
    return reinvestReturn(m_settlement, horizon, reinvestmentRate);
}

double FixedRateBond::RCRiddingReturn(const YieldCurve& yieldCurve, const BondCurve& bondCurve, const Date& horizon) {
    if (hasMatured()) return 0.0;
    FixedRateBond moved = ToFixedRateBond(horizon);
    // The bond curve is cloned to the horizon only if it does not already refer to that date, so
    // the moved bond is priced on a curve that starts at its settlement.
    const double rolled =
        bondCurve.m_referenceDate != horizon ? moved.Price(bondCurve.CloneCurve(horizon)) : moved.Price(bondCurve);
    return rolled - Price(yieldCurve);
}

// Combines the passage of time with a change of yield: today's price uses yield0 and the horizon
// price yield1. The later bond comes from resettled, so both prices rest on the same face and
// schedule terms.
double FixedRateBond::RCRolldown(double yield0, double yield1, const Date& horizon) {
    if (hasMatured()) return 0.0;
    if (!(horizon > m_settlement)) KEZ_FAIL("End date need after settlement date!");
    const Date h = horizon > m_maturity ? m_maturity : horizon;
    return resettled(*this, h).dirtyPriceFromYieldCHN(yield1, true, 0, true) - dirtyPriceFromYieldCHN(yield0, true, 0, true);
}

double FixedRateBond::RCRolldown(const BondCurve& bondCurve, const Date& horizon) {
    if (hasMatured()) return 0.0;
    if (!(horizon > m_settlement)) KEZ_FAIL("End date need after settlement date!");
    const Date h = horizon > m_maturity ? m_maturity : horizon;
    // Bond and curve move to the same clamped date; using the raw horizon for the curve would part
    // them whenever the horizon lies past maturity.
    return resettled(*this, h).Price(bondCurve.CloneCurve(h)) - Price(bondCurve);
}

// ----------------------------------------------------------------------------------------------
// Forward prices

double FixedRateBond::ForwardPrice(double yield, const Date& forwardDate, const YieldCurve& curve) {
    if (hasMatured() || forwardDate > m_maturity) return 0.0;
    // A forward date before settlement is raised to the settlement, so the income loop never runs
    // backwards in time.
    const Date fd = forwardDate < m_settlement ? m_settlement : forwardDate;
    const double price = dirtyPriceFromYieldCHN(yield, true, 0, true);
    // The coupon income accrued to the forward date, as an amount on the face value (the price
    // it is taken from is one too).
    const double perUnit = m_faceValue * m_coupon;
    double income = 0.0;
    Date h = m_settlement;
    // Splits the time to the forward date at the cash flow dates, h marking the end of the
    // previous slice, and discounts each slice from its own end. With flows at 0.5 and 1 year and
    // a forward date at 0.8, 5% on a face of 100 gives slices of 2.5 and 1.5 before discounting.
    for (std::size_t i = 0; i < m_interestCashFlows.Size(); ++i) {
        const Date& d = m_interestCashFlows[i].GetDate();
        if (d > fd) {
            income += curve.DiscountFactor(fd) * yearsBetween(h, fd) * perUnit;
            break;
        }
        income += curve.DiscountFactor(d) * yearsBetween(h, d) * perUnit;
        h = d;
    }
    // Dividing by the discount factor carries the remaining value from today to the forward date.
    return (price - income) / curve.DiscountFactor(fd);
}

double FixedRateBond::forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                                      const kez::DayCounter& dayCounter, const Date& startDate) {
    if (hasMatured()) return 0.0;
    if (forwardDate >= m_maturity) KEZ_FAIL("Bond will have matured");
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    double income = 0.0;
    // Flow i is paid at entry i + 1 because entry 0 is the settlement; both bounds are needed as
    // the two containers may differ in length.
    for (std::size_t i = 0; i + 1 < pay.size() && i < m_interestCashFlows.Size(); ++i) {
        const Date& p = pay[i + 1];
        // A coupon leaves the price on its ex date, not when it is paid. With payment on 10 June
        // and 7 ex-interest days the ex date is 3 June, so a forward date of 5 June already
        // subtracts it, with the year fraction taken from the later payment date to the earlier
        // forward date.
        const Date exDate = p - static_cast<std::int64_t>(m_exInterestDays);
        if (startDate < exDate && exDate <= forwardDate)
            income += m_interestCashFlows[i].GetAmount() * (1.0 + rate * yearFraction(dayCounter, p, forwardDate));
    }
    // The price is carried at simple interest, a factor of 1.0075 for 3% over a quarter of a year.
    // dirtyPrice must be the amount on the face times 100, hence the same factor on the income.
    return (1.0 + rate * yearFraction(dayCounter, startDate, forwardDate)) * dirtyPrice - 100.0 * income;
}

double FixedRateBond::forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                                 const kez::DayCounter& dayCounter, bool closedForm) {
    if (hasMatured()) return 0.0;
    if (forwardDate >= m_maturity) KEZ_FAIL("Bond will have matured");
    // Both branches hand over the price on the face value times 100: the closed form quotes per
    // 100 of face.
    const double price = closedForm ? dirtyPriceFromYieldClosedForm(yield) * m_faceValue
                                    : dirtyPriceFromYield(yield, true, 0, true) * 100.0;
    // With a face of 1000, a closed-form quote of 98.5 and an amount of 985 both arrive as 98500,
    // and the division returns the forward price as an amount on the face.
    return forwardDirtyPriceFromDirtyPrice(price, forwardDate, rate, dayCounter, m_settlement) / 100.0;
}

double FixedRateBond::dirtyPriceFromYieldClosedForm(double y) {
    if (hasMatured()) return 0.0;
    if (m_frequency == Once || m_frequency == NoFrequency)
        KEZ_FAIL("Frequency Once is not supported by the general bond conventions");
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    const std::vector<Date>& starts = m_calculationStartSchedule.Dates();
    const std::vector<Date>& ends = m_calculationEndSchedule.Dates();
    if (pay.size() < 2 || starts.empty() || ends.empty()) throw std::out_of_range("invalid vector subscript");
    const double f = static_cast<double>(m_frequency);
    const double C = 100.0 * m_coupon / f;
    // Counts the whole periods after the current one: the settlement entry and the next payment
    // are taken off. {S, p1, p2, p3} gives 2.
    const int b = static_cast<int>(pay.size()) - 2;
    const bool ex = m_isExInterestDays;
    double price;
    // Only one payment remains for the holder here, so it is discounted at simple interest over
    // days / 365. In the last period an ex-interest bond pays just 100; one period earlier it
    // loses the next coupon but keeps the final one. With C = 2.5, y = 3% and 73 days the price is
    // 102.5 / 1.006, about 101.89.
    if (b == 0 || (b == 1 && ex)) {
        const double D = static_cast<double>(m_dayCounter.DayCount(m_settlement, m_maturity));
        price = (b == 0 && ex ? 100.0 : C + 100.0) / (1.0 + y * D / 365.0);
    } else {
        const double v = 1.0 / (1.0 + y / f);
        const double vb = std::pow(v, b);
        // At a zero yield the annuity is the plain count of periods, its limit.
        const double a = y == 0.0 ? static_cast<double>(b) : (1.0 - vb) / (y / f);
        // The part of the current period still to run: 45 days left of 180 give 0.25.
        const double w = static_cast<double>(m_dayCounter.DayCount(m_settlement, ends.front())) /
                         static_cast<double>(m_dayCounter.DayCount(starts.front(), ends.front()));
        // The bracket is the value on the next coupon date, and v^w brings it back to settlement.
        // The 1.0 is the coupon due on that date, which an ex-interest bond leaves out.
        price = (C * (ex ? a : 1.0 + a) + 100.0 * vb) * std::pow(v, w);
    }
    return m_dirtyPriceRounder ? m_dirtyPriceRounder->Round(price) : price;
}

// ----------------------------------------------------------------------------------------------
// Par coupon

double FixedRateBond::FairValue(const YieldCurve& curve) {
    if (m_settlement == m_maturity) return 100.0;
    if (hasMatured()) return 0.0;
    // Two entries are the settlement and a single payment, so the ex-interest bond has no coupon
    // left from which to derive a rate.
    if (m_isExInterestDays && m_paymentSchedule.Size() == 2)
        KEZ_FAIL("A par coupon rate cannot be calculated for an ex-interest bond in the last period.");
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    const double e = Price(curve);
    const double delta = curve.DiscountFactor(pay.front(), pay.back());
    // The price per unit of face is coupon times annuity plus delta, which gives the annuity
    // without summing flows. With a 4% coupon, a price of 1.02 and delta 0.90 the annuity is 3 and
    // the par coupon 0.10 / 3, about 3.33%.
    if (m_coupon != 0.0) return (1.0 - delta) * m_coupon / (e / m_faceValue - delta);
    // Without a coupon the price holds no annuity to divide by: it is read from the same bond
    // paying a unit coupon.
    const std::unique_ptr<FixedRateBond> unit(clone());
    // The coupon is set on the clone, so this bond keeps its own. At a coupon of 1 the price per
    // face less delta is the annuity itself.
    unit->Quote(1.0);
    const double annuity = unit->Price(curve) / m_faceValue - delta;
    // Written as a negated comparison so that a NaN annuity fails as well.
    if (!(annuity > 0.0))
        KEZ_FAIL("FairValue: the coupon annuity of ", describe(), " on the curve is ", annuity,
                 ", so no par coupon exists");
    return (1.0 - delta) / annuity;
}

double FixedRateBond::FairValue(const YieldCurvePtr& curve) {
    if (!curve) return 0.0;
    return FairValue(*curve);
}

} // namespace kez
