"""Fixed-rate bonds of the long constructor form (face, issue date, first coupon date) against
QuantLib over the inputs users meet: every day-count code, every monthly and weekly frequency, faces
from 1 to 1e9, coupons from 0 to 15 %, yields from -1 % to 15 %, issue dates on a regular coupon date,
inside a period (a short first coupon), on weekends and on month ends, long first periods,
settlements on and between coupon dates.

Where they coincide:
- Coupon dates rolled backward from the maturity without adjustment (QuantLib's Schedule,
  DateGeneration.Backward, firstDate for a long first period) and paid on the next weekday when they
  fall on a weekend: the calendar without centres closes Saturdays and Sundays, roll rule 0 is
  Following (QuantLib's paymentConvention Following on WeekendsOnly). Settlements on weekdays.
- The CHN methods, Payments and Price(curve) answer per 100 of face whatever the face; the adapter's
  PV, accrued and cash flows scale with the face: they are compared per 100 of it.
- Accrual by the period rule: coupon / f x D(period start, settlement) / D(regular period), and a
  short first coupon is coupon / f x D(issue, its date) / D(regular period ending there, which starts
  a tenor before that date), the days D counted as ACCRUAL_DAYS says for the day-count code. On
  calendar days that is QuantLib's FixedRateBond over ActualActual(ISMA), which gives the flows and
  the accrued; the other codes, and weekly periods (which QuantLib's ISMA counter refuses), are
  worked by hand on QuantLib's day counts.
- The CHN yield measures run on the unadjusted coupon dates: dirty price = sum of flows x
  (1 + y / f)^-(w + k), w = D(settlement, next coupon date) / D(regular period), and
  (coupon + 100) / (1 + w y) for an annual bond in its last period: QuantLib's dirtyPrice at the
  yield Compounded at the frequency (Simple in that period) of a twin bond paid on the unadjusted
  dates. Annual bonds 330 to 366 days from maturity are left out of these checks: the switch to
  simple discounting hangs on the day count's own year (Act252's is one of business days). Yields
  back from a price within 1e-8 (the library's Newton stops at 1e-9); convexity against
  BondFunctions.convexity (the library's second difference with step 1e-5 carries about 5e-4 of
  rounding and 1e-5 relative of truncation).
- The price on a zero curve (continuous zero rates linear on ActActISDA time, referenced at
  settlement: QuantLib's ZeroCurve) discounts each flow from its paid date (DiscountingBondEngine).
- The adapter on that curve: DIRTY_PRICE, CLEAN_PRICE (per 100), ACCRUED_INTEREST and PV (currency),
  YIELD (percent) the yield that gives the dirty price by the CHN rule, and the bond's future coupons
  and principal as its cash flows; with a market yield, the prices at that yield.
- A book's PV is the sum of its members' PVs (QuantLib's), its DURATION and CONVEXITY the averages of
  the members' records weighted by each member's |PV|.
Prices and amounts 1e-10 relative to max(100, figure) per 100 of face. The library's known faults are
strict expected failures: rows and tests marked xfail, each with its reason.
"""
import datetime
import itertools
import json
import math
import os

import pytest
import QuantLib as ql

import kez
from conftest import cases
from test_bond_book_rollup_against_hand_sums import total
from test_fixed_rate_bonds_against_quantlib import zero_curve
from xcheck import (Mismatches, add_months, kd, month_end, parse, parse_list, pd, qd, random_date,
                    random_maturity_days, random_rate)

CAL = kez.MCalendar()
PAYMENT_CALENDAR = ql.WeekendsOnly()
# Act252 counts business days on the holiday file, which a module copied away from the source tree
# finds only through KEZ_HOLIDAYS_PATH.
HOLIDAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Holidays.txt")

# Frequency code: QuantLib's frequency and the length of a regular period.
PERIODS = {1: (ql.Annual, 12, ql.Months), 2: (ql.Semiannual, 6, ql.Months), 3: (ql.EveryFourthMonth, 4, ql.Months),
           4: (ql.Quarterly, 3, ql.Months), 6: (ql.Bimonthly, 2, ql.Months), 12: (ql.Monthly, 1, ql.Months),
           13: (ql.EveryFourthWeek, 4, ql.Weeks), 26: (ql.Biweekly, 2, ql.Weeks), 52: (ql.Weekly, 1, ql.Weeks)}
MONTHLY = [1, 2, 3, 4, 6, 12]
WEEKLY = [13, 26, 52]


def thirty_e_plus_days(a, b):
    """30E+/360, which QuantLib lacks: a 31st as end date moves to the 1st of the next month."""
    d2, m2 = (1, b.month + 1) if b.day == 31 else (b.day, b.month)
    return 360 * (b.year - a.year) + 30 * (m2 - a.month) + d2 - min(a.day, 30)


ISMA = "ActualActual(ISMA)"
# The days of the period rule for each day-count code: ISMA counts calendar days (QuantLib's
# ActualActual(ISMA) over the coupons' reference periods); a QuantLib counter counts by its
# dayCount; a function by its rule.
ACCRUAL_DAYS = {
    0: ISMA,                                          # Act360
    1: ISMA,                                          # Act365Fixed
    2: ql.Thirty360(ql.Thirty360.European),           # Thirty360
    3: ql.Thirty360(ql.Thirty360.ISDA),               # ThirtyE360ISDA, no termination date: 28/29 Feb is a 30th
    4: thirty_e_plus_days,                            # ThirtyEPlus360
    5: ql.Thirty360(ql.Thirty360.BondBasis),          # ThirtyU360
    6: ISMA,                                          # ActActISDA
    7: ISMA,                                          # ActActICMA
    8: ISMA,                                          # Act365L
    9: ISMA,                                          # ActActAFB
    10: ql.Actual365Fixed(ql.Actual365Fixed.NoLeap),  # Act365Leap: 29 February not counted
    11: ISMA,                                         # ActActXTR
    12: ISMA,                                         # ActActICMAComplement
    13: ISMA,                                         # Act252
    14: ql.Actual360(True),                           # Act360Inclusive: the last day counted
    15: lambda a, b: (b - a).days + 1,                # Act365Inclusive, none in QuantLib: the last day counted
}
# ActActAFB bonds have rows of their own (they accrue by QuantLib's AFB count).
CALENDAR_DAY_CODES = [code for code, days in ACCRUAL_DAYS.items() if days == ISMA and code != 9]


def day_count(code):
    days = ACCRUAL_DAYS[code]
    if days == ISMA:
        return lambda a, b: (b - a).days
    if isinstance(days, ql.DayCounter):
        return lambda a, b: days.dayCount(qd(a), qd(b))
    return days


def roll_back(d, f, k):
    """The date k regular periods before d (each counted from d)."""
    _, n, unit = PERIODS[f]
    return add_months(d, -n * k) if unit == ql.Months else d - datetime.timedelta(weeks=n * k)


def paid(d):
    """The weekday a date rolls to, Following."""
    return pd(PAYMENT_CALENDAR.adjust(qd(d), ql.Following))


def day_between(rng, lo, hi):
    """A day strictly between two dates (lo itself when hi is the day after it)."""
    return lo + datetime.timedelta(days=rng.randrange(1, (hi - lo).days) if (hi - lo).days > 1 else 0)


def periods_to(maturity, f, d):
    """The number k of the last regular coupon date at or before d."""
    k = 1
    while roll_back(maturity, f, k) > d:
        k += 1
    return k


def clipped_issue(maturity, f, issue):
    """Whether the bond is issued inside a period exactly a tenor, by month arithmetic, before its first
    coupon date: a month end clips the date (issued on 29 August, first coupon on 28 February,
    regular date 28 August)."""
    _, n, unit = PERIODS[f]
    k = periods_to(maturity, f, issue)
    return unit == ql.Months and roll_back(maturity, f, k) != issue and add_months(issue, n) == roll_back(
        maturity, f, k - 1)


def combos(codes, freqs):
    return list(itertools.product(codes, freqs))


def draw_case(rng, pairs, n, schedule="short", settlement=None, no_31st=False, on_31st=False, with_coupon=False):
    """A bond of the row: the n-th (code, frequency) pair of the row's list, the rest drawn.
    schedule "short": issued on a regular date or inside a period (never a clipped one, see
    clipped_issue); "long": a first coupon date one or two regular dates after the settlement and more
    than a period after the issue; "clipped": a clipped issue, settled before the first coupon."""
    code, f = pairs[n % len(pairs)]
    while True:
        s = settlement or paid(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31)))
        if on_31st:
            while s.day != 31 or s.weekday() >= 5:
                s += datetime.timedelta(days=1)
        m = s + datetime.timedelta(days=random_maturity_days(rng, 40))
        if rng.random() < 0.25 or schedule == "clipped":
            m = month_end(m)
        if no_31st and m.day == 31 or on_31st and m.day > 28:
            m = m.replace(day=30 if no_31st else 28)
        # A long first period of a month-end bond: its quasi-periods run month end to month end, as
        # its regular periods do (issued on 31 May, first coupon 31 May a year on, semiannual: two
        # whole coupons); QuantLib steps the reference dates back by plain month arithmetic (to 30
        # May) and pays a little less. Such bonds are left to the regular rows.
        if schedule == "long" and m.day > 28:
            m = m.replace(day=28)
        if m <= s:
            continue
        k = periods_to(m, f, s)
        first = None
        if schedule == "long":
            if k < 3:
                continue
            if rng.random() < 0.5:
                first = roll_back(m, f, k - 1)
                issue = day_between(rng, roll_back(m, f, k + 1), roll_back(m, f, k))
            else:
                first = roll_back(m, f, k - 2)
                issue = day_between(rng, roll_back(m, f, k), s + datetime.timedelta(days=1))
        elif schedule == "clipped":
            regular = roll_back(m, f, k)
            issue = min(s, day_between(rng, regular, month_end(regular) + datetime.timedelta(days=1)))
            if not clipped_issue(m, f, issue):
                continue
        else:
            back = rng.choice([0, 0, 1, rng.randrange(0, 40)])
            lo, hi = roll_back(m, f, k + back + 1), roll_back(m, f, k + back)
            if back == 0 and rng.random() < 0.4:
                lo, hi = hi - datetime.timedelta(days=1), s + datetime.timedelta(days=1)
            kind = rng.choice(["regular", "inside", "month end", "weekend"])
            issue = hi if kind == "regular" and hi <= s else day_between(rng, lo, hi)
            if kind == "month end" and month_end(issue) <= s:
                issue = month_end(issue)
            elif kind == "weekend":
                issue -= datetime.timedelta(days=(issue.weekday() - rng.choice([5, 6])) % 7)
            if clipped_issue(m, f, issue):
                continue
            if settlement is None and not on_31st and rng.random() < 0.3:
                # On a coupon date, or the weekday it is paid on: the coupon paid that day is the seller's.
                dates = [roll_back(m, f, j) for j in range(1, periods_to(m, f, issue))]
                if dates:
                    s = paid(rng.choice(dates))
        # Settled on a 31st, the accrual must start before the 30th for 30/360 US to count the 31st.
        if s >= m or issue > s or (no_31st and s.day == 31) or (on_31st and issue.day >= 30):
            continue
        # No days counted to the maturity (30E/360 from the 30th to the 31st): no yield gives a price
        # other than the last flow (test_valuation_with_no_days_counted_to_maturity).
        if day_count(code)(s, m) == 0:
            continue
        coupon = random_rate(rng, 0.0005, 0.15) if with_coupon or rng.random() < 0.85 else 0.0
        face = rng.choice([1.0, 100.0, 1e6, 1e9, 10 ** rng.uniform(0, 9)])
        return dict(code=code, freq=f, settlement=s, maturity=m, issue=issue, first=first, coupon=coupon,
                    y=random_rate(rng, -0.01, 0.15), face=face)


def long_form(case):
    return kez.MFixedRateBond(CAL, kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"],
                              case["code"], 0, case["face"], "", "", "X", None, None, None, None, None,
                              kd(case["issue"]), kd(case["first"]) if case["first"] else "", "", False, False, False,
                              False, 0)


class Peer:
    """The figures of a case per 100 of face: QuantLib's FixedRateBond over ActualActual(ISMA) for the
    codes that count calendar days on monthly periods, the period rule by hand on QuantLib's day
    counts otherwise."""

    def __init__(self, case):
        self.case = case
        s, m, f = case["settlement"], case["maturity"], case["freq"]
        self.frequency, n, unit = PERIODS[f]
        self.schedule = ql.Schedule(qd(case["issue"]), qd(m), ql.Period(n, unit), ql.NullCalendar(), ql.Unadjusted,
                                    ql.Unadjusted, ql.DateGeneration.Backward, False,
                                    qd(case["first"]) if case["first"] else ql.Date())
        dates = [pd(d) for d in self.schedule]
        ends = dates[1:]
        j = next(i for i, e in enumerate(ends) if e > s)
        self.near_a_year = f == 1 and 330 <= (m - s).days <= 366
        self.compounding = ql.Simple if f == 1 and j == len(ends) - 1 and (m - s).days < 330 else ql.Compounded
        self.quantlib = ACCRUAL_DAYS[case["code"]] == ISMA and unit == ql.Months
        if self.quantlib:
            # Over the coupons' reference periods (a tenor before the end of an irregular first one):
            # over a schedule of a single short period the counter would take that period for a regular one.
            self.dc = ql.ActualActual(ql.ActualActual.ISMA)
            self.bond = ql.FixedRateBond(0, 100.0, self.schedule, [case["coupon"]], self.dc, ql.Following, 100.0,
                                         ql.Date(), PAYMENT_CALENDAR)
            self.twin = ql.FixedRateBond(0, 100.0, self.schedule, [case["coupon"]], self.dc)
            self.flows = [(pd(cf.date()), cf.amount(), "PRINCIPAL" if ql.as_coupon(cf) is None else "COUPON")
                          for cf in self.bond.cashflows() if cf.date() > qd(s)]
            self.accrued = self.bond.accruedAmount(qd(s))
            if case["code"] == 9:
                # ActActAFB pays the ISMA twin's coupons but accrues by QuantLib's AFB count from
                # the period's start.
                afb = ql.ActualActual(ql.ActualActual.AFB)
                self.accrued = 100.0 * case["coupon"] * afb.yearFraction(qd(dates[j]), qd(s))
            return
        days = day_count(case["code"])
        # The regular period ending with a short first coupon starts a tenor before its date, as
        # QuantLib's reference period of an irregular first coupon does.
        reference = dates[0] if self.schedule.isRegular(1) else roll_back(ends[0], f, 1)
        c = 100.0 * case["coupon"] / f
        amounts = [c * days(dates[0], ends[0]) / days(reference, ends[0])] + [c] * (len(ends) - 1)
        if j > 0:
            reference = dates[j]
        # On the period's first day nothing has accrued, as QuantLib's Coupon.accruedAmount has it at
        # its accrual start (an inclusive count would otherwise give that day one day).
        self.accrued = c * days(dates[j], s) / days(reference, ends[j]) if s > dates[j] else 0.0
        self.w = days(s, ends[j]) / days(reference, ends[j])
        self.amounts = amounts[j:-1] + [amounts[-1] + 100.0]
        self.flows = [(paid(e), a, "COUPON") for e, a in zip(ends[j:], amounts[j:])] + [(paid(m), 100.0, "PRINCIPAL")]

    def dirty(self, y):
        if self.quantlib:
            return self.twin.dirtyPrice(y, self.dc, self.compounding, self.frequency, qd(self.case["settlement"]))
        if self.compounding == ql.Simple:
            return self.amounts[-1] / (1.0 + self.w * y)
        q = 1.0 / (1.0 + y / self.case["freq"])
        return math.fsum(a * q ** (self.w + k) for k, a in enumerate(self.amounts))

    def yield_of(self, price):
        if self.quantlib:
            return ql.BondFunctions.bondYield(self.twin, ql.BondPrice(price, ql.BondPrice.Dirty), self.dc,
                                              self.compounding, self.frequency, qd(self.case["settlement"]), 1e-13, 500)
        lo, hi = -0.5, 2.0
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            lo, hi = (mid, hi) if self.dirty(mid) > price else (lo, mid)
        return 0.5 * (lo + hi)

    def convexity(self, y):
        if not self.quantlib:
            return None
        return ql.BondFunctions.convexity(self.twin, y, self.dc, self.compounding, self.frequency,
                                          qd(self.case["settlement"]))

    def curve_price(self, curve):
        if self.quantlib:
            self.bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(curve)))
            return self.bond.dirtyPrice()
        return math.fsum(a * curve.discount(qd(d)) for d, a, _ in self.flows)


@pytest.fixture(autouse=True)
def _holiday_file(monkeypatch):
    if not os.environ.get("KEZ_HOLIDAYS_PATH"):
        monkeypatch.setenv("KEZ_HOLIDAYS_PATH", os.path.normpath(HOLIDAYS))


def top(records):
    return {r.metric_name: r.value for r in records if r.bucket_spec.bucket_value == ""}


def adapter(bond, curve, name="X"):
    a = kez.BondAdapter(bond, name)
    a.setValuationCurve(curve)
    a.setMonteCarloMetricsEnabled(False, False, False)
    return a


def check_case(m, rng, case, yields=True):
    s = case["settlement"]
    ql.Settings.instance().evaluationDate = qd(s)
    peer, bond = Peer(case), long_form(case)
    by_date = {}
    for d, a, _ in peer.flows:
        by_date[d] = by_date.get(d, 0.0) + a
    dates = parse_list(bond.PaymentDates())
    m.equal(case, "payment dates", dates, sorted(by_date))
    if dates == sorted(by_date):
        for d, a in zip(dates, json.loads(bond.Payments())):
            m.rel(case | {"date": d}, "payment", a, by_date[d], 1e-10, 100.0)
    accrued = peer.accrued
    m.rel(case, "accrued", bond.AccruedInterestCHN(), accrued, 1e-10, 100.0)
    mine_curve, peer_curve = zero_curve(rng, s, paid(case["maturity"]))
    price = peer.curve_price(peer_curve)
    scale = max(100.0, price)
    m.rel(case, "price on the curve", bond.Price(mine_curve), price, 1e-10, scale)
    if not yields:
        return
    y = case["y"]
    dirty = peer.dirty(y)
    if not peer.near_a_year:
        m.rel(case, "dirty price at the yield", bond.DirtyPriceFromYieldCHN(y, True), dirty, 1e-10,
              max(100.0, dirty))
        m.abs(case, "yield from the dirty price", bond.YieldFromDirtyPriceCHN(dirty, True), y, 1e-8)
        m.abs(case, "yield from the clean price", bond.YieldFromCleanPriceCHN(dirty - accrued, True), y, 1e-8)
        convexity = peer.convexity(y)
        if convexity is not None:
            m.abs(case, "convexity", bond.ConvexityCHN(y), convexity, 1e-3 + 1e-5 * abs(convexity))

    per100 = 100.0 / case["face"]
    a = adapter(bond, mine_curve)
    try:
        v = top(a.calculateValuationMetrics())
    except RuntimeError as error:
        m.error(case | {"price": price}, "adapter valuation on the curve", error)
        return
    m.rel(case, "DIRTY_PRICE on the curve", v["DIRTY_PRICE"], price, 1e-10, scale)
    m.rel(case, "CLEAN_PRICE on the curve", v["CLEAN_PRICE"], price - accrued, 1e-10, scale)
    m.rel(case, "PV on the curve", v["PV"] * per100, price, 1e-10, scale)
    m.rel(case, "ACCRUED_INTEREST", v["ACCRUED_INTEREST"] * per100, accrued, 1e-10, 100.0)
    if not peer.near_a_year:
        m.abs(case, "YIELD on the curve", v["YIELD"] / 100.0, peer.yield_of(price), 1e-8)
    # Coupons of nothing may be left out (a zero-coupon bond's last one is).
    got = sorted((parse(f.payment_date), f.flow_type, f.amount * per100) for group in a.calculateCashflows()
                 for f in group if f.amount != 0.0)
    expected = sorted((d, kind, a) for d, a, kind in peer.flows if a != 0.0)
    m.equal(case, "cash flow dates and kinds", [g[:2] for g in got], [e[:2] for e in expected])
    if len(got) == len(expected):
        for g, e in zip(got, expected):
            m.rel(case | {"flow": e[:2]}, "cash flow", g[2], e[2], 1e-10, 100.0)
    if not peer.near_a_year:
        a.setMarketYieldFromTrade(y)
        v = top(a.calculateValuationMetrics())
        m.rel(case, "DIRTY_PRICE at the market yield", v["DIRTY_PRICE"], dirty, 1e-10, max(100.0, dirty))
        m.rel(case, "CLEAN_PRICE at the market yield", v["CLEAN_PRICE"], dirty - accrued, 1e-10, max(100.0, dirty))
        m.rel(case, "PV at the market yield", v["PV"] * per100, dirty, 1e-10, max(100.0, dirty))
        m.abs(case, "YIELD at the market yield", v["YIELD"] / 100.0, y, 1e-12)


def fault(reason, raises=AssertionError):
    return pytest.mark.xfail(strict=True, raises=raises, reason=reason)


ROWS = [
    pytest.param(combos(CALENDAR_DAY_CODES, MONTHLY), {}, True, 120, id="calendar-day codes"),
    pytest.param(combos(CALENDAR_DAY_CODES, WEEKLY), {}, True, 24, id="weekly periods"),
    pytest.param(combos([2, 3], MONTHLY), {}, True, 48, id="30E-360 and 30E-360 ISDA"),
    pytest.param(combos([10], MONTHLY), {}, True, 24, id="Act365 no leap"),
    pytest.param(combos([4, 5], MONTHLY), dict(no_31st=True), True, 24, id="30E+-360 and 30-360 US, no 31st"),
    pytest.param(combos([9], MONTHLY), {}, False, 12, id="ActActAFB flows, accrued and price on a curve"),
    pytest.param(combos([9], MONTHLY), {}, True, 12, id="ActActAFB yield measures"),
    pytest.param(combos([4, 5], MONTHLY), dict(on_31st=True, with_coupon=True), True, 6,
                 id="30E+-360 and 30-360 US, settled on a 31st"),
    pytest.param(combos([14, 15], MONTHLY), dict(with_coupon=True), True, 6, id="inclusive day counts"),
    pytest.param(combos(CALENDAR_DAY_CODES, MONTHLY), dict(schedule="clipped", with_coupon=True), True, 6,
                 id="issued a tenor before a clipped first coupon date"),
    # A first coupon date more than a period after the issue: one long first coupon there, accrued
    # by its quasi-periods (it used to be paid as a short stub at the regular date before it).
    pytest.param(combos(CALENDAR_DAY_CODES, MONTHLY), dict(schedule="long", with_coupon=True), True, 8,
                 id="long first period"),
]


@pytest.mark.parametrize("pairs, kind, yields, count", ROWS)
def test_long_form_bonds(rng, pairs, kind, yields, count):
    m = Mismatches("fixed-rate bonds, long form")
    pairs = list(pairs)
    rng.shuffle(pairs)
    for n in range(cases(count)):
        check_case(m, rng, draw_case(rng, pairs, n, **kind), yields)
    m.check()


def test_accrued_settled_between_a_weekend_coupon_date_and_its_payment(rng):
    # A coupon date on a Saturday is paid on the Monday; settled on the Sunday between, the period
    # has ended and its whole coupon is accrued (QuantLib's accrued amount of the coupon still to be
    # paid), no more (it used to accrue past the period's end: 3.016393 of a coupon of 3).
    m = Mismatches("accrued between a weekend coupon date and its payment")
    pairs = combos(CALENDAR_DAY_CODES, MONTHLY)
    rng.shuffle(pairs)
    for n in range(cases(6)):
        while True:
            case = draw_case(rng, pairs, n, with_coupon=True)
            f, maturity = case["freq"], case["maturity"]
            saturdays = [roll_back(maturity, f, j) for j in range(1, periods_to(maturity, f, case["issue"]))]
            saturdays = [d for d in saturdays if d.weekday() == 5]
            if saturdays:
                case["settlement"] = rng.choice(saturdays) + datetime.timedelta(days=1)
                break
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        m.rel(case, "accrued", long_form(case).AccruedInterestCHN(), Peer(case).accrued,
              1e-10, 100.0)
    m.check()


@pytest.mark.xfail(strict=True, raises=AssertionError,
                   reason="the DURATION and CONVEXITY records are not taken at the bond's yield: a market yield "
                          "leaves them where the valuation curve put them")
def test_duration_and_convexity_records_at_the_market_yield(rng):
    # ActActICMA bonds with more than one payment left, whose CHN duration is QuantLib's Macaulay
    # duration (Compounded at the frequency) and whose convexity is QuantLib's, at the yield the
    # adapter prices the bond at.
    m = Mismatches("DURATION and CONVEXITY records at the market yield")
    pairs = combos([7], [1, 2, 4, 12])
    for n in range(cases(6)):
        while True:
            case = draw_case(rng, pairs, n, with_coupon=True)
            peer = Peer(case)
            if len({d for d, _, _ in peer.flows}) > 1:
                break
        s, y = case["settlement"], case["y"]
        ql.Settings.instance().evaluationDate = qd(s)
        mine_curve, _ = zero_curve(rng, s, paid(case["maturity"]))
        a = adapter(long_form(case), mine_curve)
        a.setMarketYieldFromTrade(y)
        r = top(a.calculateRiskMetrics())
        duration = ql.BondFunctions.duration(peer.twin, y, peer.dc, ql.Compounded, peer.frequency,
                                             ql.Duration.Macaulay, qd(s))
        convexity = peer.convexity(y)
        m.rel(case, "DURATION", r["DURATION"], duration, 1e-9, 1.0)
        m.abs(case, "CONVEXITY", r["CONVEXITY"], convexity, 1e-3 + 1e-5 * convexity)
    m.check()


def test_book_of_long_form_bonds(rng):
    # The members' own DURATION and CONVEXITY records are averaged: the rule is what is checked here.
    m = Mismatches("book of long-form bonds")
    pairs = combos(CALENDAR_DAY_CODES + [2, 3, 10], MONTHLY)
    for _ in range(cases(6)):
        s = paid(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31)))
        members = []
        while len(members) < 2 or len(members) < 5 and rng.random() < 0.5:
            case = draw_case(rng, pairs, rng.randrange(len(pairs)), settlement=s)
            # Bonds a few days from maturity may have no duration (Act252 counts no business day).
            if (case["maturity"] - s).days > 30:
                members.append(case)
        ql.Settings.instance().evaluationDate = qd(s)
        mine_curve, peer_curve = zero_curve(rng, s, max(paid(c["maturity"]) for c in members))
        book = kez.BondPortfolioAdapter("B", "b")
        pvs, risks = [], []
        for k, case in enumerate(members):
            a = adapter(long_form(case), mine_curve, "B%d" % k)
            book.addBond(a)
            pvs.append(Peer(case).curve_price(peer_curve) * case["face"] / 100.0)
            risks.append(top(a.calculateRiskMetrics()))
        case = dict(settlement=s, members=members)
        weight = math.fsum(abs(x) for x in pvs)
        m.rel(case, "PV", total(book.calculateValuationMetrics(), "PV"), math.fsum(pvs), 1e-10, weight)
        book_risk = book.calculateRiskMetrics()
        for name in ("DURATION", "CONVEXITY"):
            expected = math.fsum(abs(pv) * r[name] for pv, r in zip(pvs, risks)) / weight
            m.rel(case, "book " + name, total(book_risk, name), expected, 1e-9, abs(expected))
    m.check()


def test_valuation_with_no_days_counted_to_maturity(rng):
    # Thirty360 from 30 July to 31 July counts no day: the CHN price is the last flow at any yield,
    # the curve's price is that flow discounted over a day.
    case = dict(code=2, freq=12, settlement=datetime.date(2026, 7, 30), maturity=datetime.date(2026, 7, 31),
                issue=datetime.date(2026, 6, 30), first=None, coupon=0.06, y=0.03, face=1e6)
    ql.Settings.instance().evaluationDate = qd(case["settlement"])
    mine_curve, peer_curve = zero_curve(rng, case["settlement"], case["maturity"])
    price = Peer(case).curve_price(peer_curve)
    v = top(adapter(long_form(case), mine_curve).calculateValuationMetrics())
    # The price stands without a yield (the whole list used to raise "no point reproduces the
    # target"); no YIELD record is made.
    assert v["PV"] == pytest.approx(price * case["face"] / 100.0, rel=1e-10)
    assert "YIELD" not in v
