"""Coupon schedules whose dates meet short months, and the one-day roll-down, against QuantLib.

Where they coincide:
- Schedules: QuantLib's Schedule rolled backward from the maturity, unadjusted, without the
  end-of-month rule, ActualActual(ISMA) over it. The library rolls the same way for a maturity that
  is no month end (the 29th or 30th of a 31-day month, the 29th of a 30-day month), whose periods pass
  the clamped end of February; and for a month-end maturity of a bond whose first accrual start is on
  the maturity's day without being a month end (28 February of a leap year for a 28 February maturity,
  30 January for a 30 April one), which rolls on that day. The short-form bond settles inside a period
  and prices on a curve flat in continuous ActualActual(ISDA) zero rates, QuantLib's FlatForward; its
  value is the flows after settlement discounted from settlement. The CHN bond issued on its first
  accrual start is priced from a yield compounded at the coupon frequency while more than a year is
  left, simply in the last year of an annual bond (the library's CHN rule), as QuantLib's Compounded
  and Simple do with the same day count.
- Short first periods: a bond issued between two roll dates, QuantLib's Schedule from the issue date
  rolled backward from the maturity, unadjusted, ActualActual(ISMA) over it, so that the first coupon is
  the regular one times the stub's days over the days of the regular period that ends with it. The CHN
  form pays on the unadjusted dates; the long form on a calendar without holidays rolls its payment dates
  off weekends (Following), as QuantLib's WeekendsOnly payment calendar does, while both accrue on the
  unadjusted dates; it is issued on a weekday (its schedule moves a weekend issue date as it moves
  coupon dates). Maturities are no month ends (those roll on month ends, above). Curve prices are
  QuantLib's amounts on the curve of the first bullet; the CHN form's price at a yield is QuantLib's,
  compounded at the coupon frequency (more than a year left).
- Roll-down: an annual ActualActual(ISMA) bond settled on a coupon date, on the flat curve: one day on,
  the library prices the bond at the curve's par rate for the remaining life, and today's bond at the
  par rate to maturity; on a flat curve both are the bond's yield up to the day counts' leap-year
  pieces, so QuantLib's figure is the dirty price at the bond's yield settled one day later less the
  one today, with 1e-3 relative for the two yields (3e-4 of the accretion between them).
"""
import calendar as pycalendar
import datetime
import json

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, add_months, kd, pd, qd

FREQ = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}
CAL = kez.MCalendar()


def flat(ref, rate, years=60):
    pillars = [kd(add_months(ref, 12 * k)) for k in range(1, years + 1)]
    mine = kez.MYieldCurve(kd(ref), json.dumps(pillars), json.dumps([rate] * years), 366, 1, 2)
    peer = ql.FlatForward(qd(ref), rate, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous, ql.Annual)
    return mine, peer


def peer_bond(start, maturity, freq, coupon):
    schedule = ql.Schedule(qd(start), qd(maturity), ql.Period(FREQ[freq]), ql.NullCalendar(), ql.Unadjusted,
                           ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    return ql.FixedRateBond(0, 100.0, schedule, [coupon], dc), dc


def period_start(settlement, maturity, freq):
    k = 1
    while add_months(maturity, -k * 12 // freq) > settlement:
        k += 1
    return add_months(maturity, -k * 12 // freq)


def test_short_month_ends_inside_the_life(rng):
    """A maturity on the 29th to 31st that is no month end: a period from or to the end of February is
    regular and pays coupon / f, and the curve price is the bond's own flows times the discount
    factors."""
    m = Mismatches("schedules through February ends")
    for _ in range(cases(60)):
        freq = rng.choice([2, 4, 12])
        year, month = rng.randrange(2026, 2060), rng.choice([1, 3, 5, 7, 8, 10, 12, 4, 6, 9, 11])
        last = pycalendar.monthrange(year, month)[1]
        maturity = datetime.date(year, month, rng.randrange(29, last))
        settlement = add_months(maturity, -rng.randrange(1, 240)) - datetime.timedelta(days=rng.randrange(0, 20))
        coupon, rate = rng.uniform(0.0, 0.1), rng.uniform(-0.01, 0.08)
        case = dict(settlement=settlement, maturity=maturity, freq=freq, coupon=coupon, rate=rate)
        bond, _ = peer_bond(period_start(settlement, maturity, freq), maturity, freq, coupon)
        mine_curve, peer_curve = flat(settlement, rate)
        a = kez.BondAdapter(kez.MFixedRateBond(CAL, kd(settlement), kd(maturity), freq, coupon, 1), "S")
        a.setValuationCurve(mine_curve)
        own = [f for leg in a.calculateCashflows(True) for f in leg]
        peer = [cf for cf in bond.cashflows() if cf.date() > qd(settlement)]
        m.equal(case, "payment dates", [f.payment_date for f in own if f.flow_type == "COUPON"],
                [kd(datetime.date(cf.date().year(), cf.date().month(), cf.date().dayOfMonth()))
                 for cf in peer[:-1]])
        for f, cf in zip([f for f in own if f.flow_type == "COUPON"], peer[:-1]):
            m.rel(case, "coupon on " + f.payment_date, f.amount, cf.amount(), 1e-12, 1.0)
        value = sum(cf.amount() * peer_curve.discount(cf.date()) for cf in peer) / peer_curve.discount(qd(settlement))
        m.rel(case, "curve price", a.calculatePriceWithCurve(mine_curve), value, 1e-10, 100.0)
        m.rel(case, "own flows x DF", a.calculatePriceWithCurve(mine_curve),
              sum(f.amount * f.discount_factor for f in own), 1e-12, 100.0)
    m.check()


def test_month_end_maturities_of_bonds_that_roll_on_their_day(rng):
    """A CHN bond issued on its first accrual start, on the maturity's day of the month but no month
    end: no coupon before the first regular period ends, accrued 0 at issue, and the price at a yield
    is QuantLib's over the schedule without the end-of-month rule."""
    m = Mismatches("month-end maturities rolled on their day")
    for _ in range(cases(40)):
        freq = rng.choice([1, 2, 4])
        if rng.random() < 0.5:
            leap = rng.choice([y for y in range(2004, 2056) if pycalendar.isleap(y)])
            issue = datetime.date(leap, 2, 28)
            maturity = datetime.date(leap + rng.randrange(1, 8), 2, 28)
            if pycalendar.isleap(maturity.year):
                maturity = datetime.date(maturity.year + 1, 2, 28)
        else:
            year = rng.randrange(2004, 2050)
            issue = datetime.date(year, rng.choice([1, 3, 5, 7, 8, 10, 12]), 30)
            maturity = datetime.date(year + rng.randrange(1, 8), rng.choice([4, 6, 9, 11]), 30)
            months = (maturity.year - issue.year) * 12 + maturity.month - issue.month
            if months % (12 // freq):
                continue
        coupon, y = rng.uniform(0.0, 0.1), rng.uniform(0.001, 0.1)
        case = dict(issue=issue, maturity=maturity, freq=freq, coupon=coupon, y=y)
        bond, dc = peer_bond(issue, maturity, freq, coupon)
        a = kez.BondAdapter(kez.MFixedRateBond(kd(issue).replace("-", "/"), kd(maturity).replace("-", "/"), freq,
                                               coupon, 3, kd(issue).replace("-", "/"), 100.0, 1), "C")
        own = [f for leg in a.calculateCashflows() for f in leg if f.flow_type == "COUPON"]
        peer = [cf for cf in bond.cashflows()][:-1]
        m.equal(case, "coupon dates", [f.payment_date for f in own],
                [kd(datetime.date(cf.date().year(), cf.date().month(), cf.date().dayOfMonth())) for cf in peer])
        for f, cf in zip(own, peer):
            m.rel(case, "coupon on " + f.payment_date, f.amount, cf.amount(), 1e-12, 1.0)
        a.setMarketYieldFromTrade(y)
        r = {x.metric_: x.value for x in a.calculateValuationMetrics() if x.bucket_spec.isTotal()}
        m.abs(case, "accrued at issue", r[kez.Metric_ACCRUED_INTEREST], 0.0, 1e-12)
        simple = freq == 1 and (maturity - issue).days <= 365
        dirty = bond.dirtyPrice(y, dc, ql.Simple if simple else ql.Compounded, FREQ[freq], qd(issue))
        m.rel(case, "dirty price", r[kez.Metric_DIRTY_PRICE], dirty, 1e-10, 100.0)
    m.check()


def peer_stub_bond(issue, maturity, freq, coupon, face, rolled):
    calendar = ql.WeekendsOnly() if rolled else ql.NullCalendar()
    schedule = ql.Schedule(qd(issue), qd(maturity), ql.Period(FREQ[freq]), calendar, ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    return ql.FixedRateBond(0, face, schedule, [coupon], dc, ql.Following if rolled else ql.Unadjusted), dc


def test_short_first_periods_pay_their_part_of_the_coupon(rng):
    """Issued between two roll dates, in both forms: the first coupon is QuantLib's pro rata one, nothing
    has accrued at issue, and the curve price is QuantLib's flows times the discount factors (and the
    bond's own listed flows times them)."""
    m = Mismatches("short first periods")
    for _ in range(cases(40)):
        freq = rng.choice([1, 2, 4])
        maturity = datetime.date(rng.randrange(2028, 2060), rng.randrange(1, 13), rng.randrange(1, 28))
        regular_start = add_months(maturity, -12 // freq * rng.randrange(2 * freq, 20 * freq))
        gap = (add_months(regular_start, 12 // freq) - regular_start).days
        issue = regular_start + datetime.timedelta(days=rng.randrange(1, gap))
        # The listing leaves out a redemption-day coupon below 0.001: coupons stay above that.
        coupon, rate, y = rng.uniform(0.001, 0.1), rng.uniform(-0.01, 0.08), rng.uniform(0.001, 0.1)
        long_face = rng.choice([100.0, 1e6, 7.5e8])
        mine_curve, peer_curve = flat(issue, rate)
        for form in ("CHN", "long"):
            if form == "long" and issue.weekday() >= 5:
                continue
            face = 100.0 if form == "CHN" else long_face
            case = dict(form=form, issue=issue, maturity=maturity, freq=freq, coupon=coupon, face=face)
            if form == "CHN":
                bond = kez.MFixedRateBond(kd(issue).replace("-", "/"), kd(maturity).replace("-", "/"), freq, coupon, 3,
                                          kd(issue).replace("-", "/"), 100.0, 1)
            else:
                bond = kez.MFixedRateBond(CAL, kd(issue), kd(maturity), freq, coupon, 1, 0, face, "", "", "X", None,
                                          None, None, None, None, kd(issue), "", "", False, False, False, False, 0)
            peer, dc = peer_stub_bond(issue, maturity, freq, coupon, face, form == "long")
            a = kez.BondAdapter(bond, "S")
            a.setValuationCurve(mine_curve)
            own = [f for leg in a.calculateCashflows(True) for f in leg]
            flows = peer.cashflows()
            m.equal(case, "first payment date", own[0].payment_date, kd(pd(flows[0].date())))
            m.rel(case, "first coupon", own[0].amount, flows[0].amount(), 1e-12, face / 100.0)
            r = {x.metric_: x.value for x in a.calculateValuationMetrics() if x.bucket_spec.isTotal()}
            m.abs(case, "accrued at issue", r[kez.Metric_ACCRUED_INTEREST], 0.0, 1e-12 * face)
            value = sum(cf.amount() * peer_curve.discount(cf.date()) for cf in flows)
            price = a.calculatePriceWithCurve(mine_curve)
            m.rel(case, "curve price", price, value, 1e-10, face)
            m.rel(case, "own flows x DF", price, sum(f.amount * f.discount_factor for f in own), 1e-12, face)
            if form == "CHN":
                a.setMarketYieldFromTrade(y)
                r = {x.metric_: x.value for x in a.calculateValuationMetrics() if x.bucket_spec.isTotal()}
                m.rel(case, "dirty price at a yield", r[kez.Metric_DIRTY_PRICE],
                      peer.dirtyPrice(y, dc, ql.Compounded, FREQ[freq], qd(issue)), 1e-10, 100.0)
    m.check()


def test_roll_down_is_one_day_of_accretion(rng):
    m = Mismatches("one-day roll-down on a flat curve")
    for _ in range(cases(20)):
        ref = datetime.date(rng.randrange(2024, 2040), rng.randrange(1, 13), rng.randrange(1, 28))
        years, coupon, rate = rng.randrange(2, 31), rng.uniform(0.0, 0.08), rng.uniform(0.002, 0.08)
        face, quantity = rng.choice([100.0, 1e6, 5e6]), rng.choice([1.0, 100.0, -1.0, -50000.0])
        case = dict(ref=ref, years=years, coupon=coupon, rate=rate, face=face, quantity=quantity)
        maturity = add_months(ref, 12 * years)
        mine_curve, peer_curve = flat(ref, rate)
        bond = kez.MFixedRateBond(CAL, kd(ref), kd(maturity), 1, coupon, 1, 0, face, "", "", "X", None, None, None,
                                  None, None, kd(ref), "", "", False, False, False, False, 0)
        a = kez.BondAdapter(bond, "R")
        a.setValuationCurve(mine_curve)
        a.setMonteCarloMetricsEnabled(False, False, False)
        a.setBondQuantityForMetrics(quantity, 100.0)
        roll = [r.value for r in a.calculateRiskMetrics() if r.metric_ == kez.Metric_ROLL_DOWN][0]
        peer, dc = peer_bond(ref, maturity, 1, coupon)
        price = sum(cf.amount() * peer_curve.discount(cf.date()) for cf in peer.cashflows() if cf.date() > qd(ref))
        y = ql.BondFunctions.bondYield(peer, ql.BondPrice(price, ql.BondPrice.Dirty), dc, ql.Compounded, ql.Annual,
                                       qd(ref), 1e-14, 200)
        step = (peer.dirtyPrice(y, dc, ql.Compounded, ql.Annual, qd(ref) + 1) -
                peer.dirtyPrice(y, dc, ql.Compounded, ql.Annual, qd(ref)))
        m.rel(case, "roll-down", roll, (1 if quantity > 0 else -1) * step * face / 100.0, 1e-3)
    m.check()
