"""Fixed-rate bonds of the long constructor form (face, issue date, first coupon date) against
QuantLib over the inputs users meet: every day-count code and every monthly and weekly frequency,
faces from 1 to 1e9, coupons from 0 to 15 %, yields from -1 % to 15 %, issue dates on regular coupon
dates, inside a period (a short first coupon), on weekends and on month ends, long first periods,
settlements on and between coupon dates.

Where they coincide:
- Coupon dates rolled backward from the maturity without adjustment (QuantLib's Schedule,
  DateGeneration.Backward, with firstDate for a long first period), paid on the next weekday when
  they fall on a weekend: the calendar without centres closes Saturdays and Sundays and roll rule 0
  is Following (QuantLib's paymentConvention Following on WeekendsOnly). Settlements on weekdays.
- Amounts, prices, accrued and PV scale with the face: they are compared per 100 of it.
- Accrual by the period rule, coupon / f x D(period start, settlement) / D(regular period), the
  first coupon of a short first period coupon / f x D(issue, its date) / D(regular period ending
  there), the days D counted as ACCRUAL_DAYS says for each day-count code. On calendar days that is
  QuantLib's ActualActual(ISMA) over the bond's schedule, whose FixedRateBond then gives the flows
  and the accrued; the other codes are computed by hand on the QuantLib counter's day counts.
- The CHN yield measures run on the unadjusted coupon dates: dirty price = sum of flows x
  (1 + y / f)^-(w + k), w = D(settlement, next coupon) / D(regular period), simple (1 + w y) for an
  annual bond in its last period (QuantLib's dirtyPrice at the yield Compounded at the frequency,
  Simple there, on a twin bond paid on the unadjusted dates). Annual bonds 360 to 366 days from
  maturity are left out of these rows: there the switch to simple discounting hangs on the day
  count's own year. Yields back from a price within 1e-8 (the library's Newton stops at 1e-9);
  convexity against BondFunctions.convexity (the library's second difference with step 1e-5 carries
  about 5e-4 of rounding and 1e-5 relative of truncation).
- The price on a zero curve (continuous zero rates linear on ActActISDA time, referenced at
  settlement: QuantLib's ZeroCurve) discounts each flow to its paid date: DiscountingBondEngine.
- The adapter: DIRTY_PRICE, CLEAN_PRICE (per 100), ACCRUED_INTEREST, PV (currency) and YIELD
  (percent) on the valuation curve, the YIELD that reprices its dirty price by the CHN rule; with a
  market yield the prices at that yield. Its cash flows are the bond's future coupons and principal.
- A book's PV is the sum of its members' PVs; its DURATION and CONVEXITY the averages of the
  members' figures weighted by each member's |PV|.
Prices and amounts 1e-10 relative to max(100, figure) per 100 of face.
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
from test_bond_book_rollup import total
from test_bonds import zero_curve
from xcheck import (Mismatches, add_months, kd, month_end, parse, parse_list, pd, qd, random_date,
                    random_maturity_days, random_rate)

CAL = kez.MCalendar()
# Act252 counts business days on the holiday file, which a module copied away from the source tree
# finds only through KEZ_HOLIDAYS_PATH.
HOLIDAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Holidays.txt")
PAYMENT_CALENDAR = ql.WeekendsOnly()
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


ISMA = "ActualActual(ISMA, schedule)"
# The days of the period rule for each day-count code: ISMA counts calendar days (QuantLib's
# ActualActual(ISMA) over the schedule); a QuantLib counter counts its dayCount; a function its rule.
ACCRUAL_DAYS = {
    0: ISMA,                                          # Act360
    1: ISMA,                                          # Act365Fixed
    2: ql.Thirty360(ql.Thirty360.European),           # Thirty360
    3: ql.Thirty360(ql.Thirty360.ISDA),               # ThirtyE360ISDA: no termination date, a last day of February is the 30th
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
    15: lambda a, b: (b - a).days + 1,                # Act365Inclusive (none in QuantLib): the last day counted
}
CALENDAR_DAY_CODES = [code for code, days in ACCRUAL_DAYS.items() if days == ISMA and code != 9]


def day_count(code):
    days = ACCRUAL_DAYS[code]
    if days == ISMA:
        return lambda a, b: (b - a).days
    if isinstance(days, ql.DayCounter):
        return lambda a, b: days.dayCount(qd(a), qd(b))
    return days


def roll_back(maturity, f, k):
    """The k-th regular coupon date before the maturity, each counted from the maturity."""
    _, n, unit = PERIODS[f]
    return add_months(maturity, -n * k) if unit == ql.Months else maturity - datetime.timedelta(weeks=n * k)


def paid(d):
    return pd(PAYMENT_CALENDAR.adjust(qd(d), ql.Following))


def weekday(d):
    return paid(d)


def day_between(rng, lo, hi):
    """A day strictly between two dates (lo itself when they are a day apart)."""
    return lo + datetime.timedelta(days=rng.randrange(1, (hi - lo).days) if (hi - lo).days > 1 else 0)


def periods_to(maturity, f, settlement):
    """The number k of the regular coupon date at or before the settlement."""
    k = 1
    while roll_back(maturity, f, k) > settlement:
        k += 1
    return k


def first_coupon_date(maturity, f, issue):
    return roll_back(maturity, f, periods_to(maturity, f, issue) - 1)


def clipped_issue(maturity, f, issue):
    """Whether the issue is inside a period a whole tenor before the first coupon date, which a
    month end clips (issued on 29 August, first coupon on 28 February, regular date 28 August)."""
    _, n, unit = PERIODS[f]
    first = first_coupon_date(maturity, f, issue)
    return unit == ql.Months and add_months(issue, n) == first and roll_back(maturity, f, periods_to(
        maturity, f, issue)) != issue


def draw_case(rng, pairs, n, schedule="short", settlement=None, no_31st=False, on_31st=False, with_coupon=False):
    """A bond of the row: the n-th (code, frequency) pair of the row's list, the rest drawn.
    schedule: "short" (issued on a regular date or inside a period), "long" (a first coupon date
    more than a period after the issue, settled before it), "clipped" (see clipped_issue, settled
    before the first coupon)."""
    code, f = pairs[n % len(pairs)]
    while True:
        s = settlement or weekday(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31)))
        if on_31st:
            while s.day != 31 or s.weekday() >= 5:
                s += datetime.timedelta(days=1)
        m = s + datetime.timedelta(days=random_maturity_days(rng, 40))
        if rng.random() < 0.25 or schedule == "clipped":
            m = month_end(m)
        if no_31st and m.day == 31 or on_31st and m.day > 28:
            m = m.replace(day=30 if no_31st else 28)
        if m <= s:
            continue
        k = periods_to(m, f, s)
        first = None
        if schedule == "long":
            # The first coupon date one or two regular dates after the settlement, the issue more
            # than a regular period before it.
            if k < 3:
                continue
            if rng.random() < 0.5:
                first = roll_back(m, f, k - 1)
                issue = day_between(rng, roll_back(m, f, k + 1), roll_back(m, f, k))
            else:
                first = roll_back(m, f, k - 2)
                issue = day_between(rng, roll_back(m, f, k), min(s, roll_back(m, f, k - 1)) + datetime.timedelta(1))
        elif schedule == "clipped":
            regular, next_date = roll_back(m, f, k), roll_back(m, f, k - 1)
            issue = min(s, day_between(rng, regular, month_end(regular) + datetime.timedelta(1)))
            if not clipped_issue(m, f, issue):
                continue
        else:
            back = rng.choice([0, 0, 1, rng.randrange(0, 40)])
            lo, hi = roll_back(m, f, k + back + 1), roll_back(m, f, k + back)
            if back == 0 and rng.random() < 0.4:
                lo, hi = hi - datetime.timedelta(1), s + datetime.timedelta(1)
            kind = rng.choice(["regular", "inside", "month end", "weekend"])
            issue = hi if kind == "regular" and hi <= s else day_between(rng, lo, hi)
            if kind == "month end" and month_end(issue) <= s:
                issue = month_end(issue)
            elif kind == "weekend":
                issue -= datetime.timedelta(days=(issue.weekday() - rng.choice([5, 6])) % 7)
            if clipped_issue(m, f, issue):
                continue
            if settlement is None and not on_31st and rng.random() < 0.3:
                # On a coupon date (or the weekday it is paid on): the coupon paid that day is the seller's.
                dates = [roll_back(m, f, j) for j in range(1, periods_to(m, f, issue))]
                if dates:
                    s = paid(rng.choice(dates))
        if s >= m or issue > s or (no_31st and s.day == 31):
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
    counts otherwise (QuantLib's ISMA counter takes no weekly periods)."""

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
        last = j == len(ends) - 1
        self.mixed = f == 1 and 360 <= (m - s).days <= 366
        self.compounding = ql.Simple if f == 1 and last and (m - s).days < 360 else ql.Compounded
        self.quantlib = ACCRUAL_DAYS[case["code"]] == ISMA and unit == ql.Months
        if self.quantlib:
            # The coupons' reference periods (end - tenor for an irregular first one): a schedule of a
            # single short period would be taken for a regular one by the counter over the schedule.
            self.dc = ql.ActualActual(ql.ActualActual.ISMA)
            self.bond = ql.FixedRateBond(0, 100.0, self.schedule, [case["coupon"]], self.dc, ql.Following, 100.0,
                                         ql.Date(), PAYMENT_CALENDAR)
            self.twin = ql.FixedRateBond(0, 100.0, self.schedule, [case["coupon"]], self.dc)
            self.flows = [(pd(cf.date()), cf.amount(), "PRINCIPAL" if ql.as_coupon(cf) is None else "COUPON")
                          for cf in self.bond.cashflows() if cf.date() > qd(s)]
            self.accrued = self.bond.accruedAmount(qd(s))
            return
        days = day_count(case["code"])
        # The regular period ending with a short first coupon date starts a tenor before it (QuantLib's
        # reference period of an irregular first coupon), whatever the date rolled from the maturity.
        reference = dates[0] if self.schedule.isRegular(1) else roll_back(ends[0], f, 1)
        c = 100.0 * case["coupon"] / f
        amounts = [c * days(dates[0], ends[0]) / days(reference, ends[0])] + [c] * (len(ends) - 1)
        start, reference = dates[j], reference if j == 0 else dates[j]
        self.accrued = c * days(start, s) / days(reference, ends[j])
        self.w = days(s, ends[j]) / days(reference, ends[j])
        self.amounts = amounts[j:]
        self.amounts[-1] += 100.0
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


def check_case(m, rng, case):
    s, face = case["settlement"], case["face"]
    ql.Settings.instance().evaluationDate = qd(s)
    peer, bond, per100 = Peer(case), long_form(case), 100.0 / face
    by_date = {}
    for d, a, _ in peer.flows:
        by_date[d] = by_date.get(d, 0.0) + a
    dates = parse_list(bond.PaymentDates())
    m.equal(case, "payment dates", dates, sorted(by_date))
    if dates == sorted(by_date):
        for d, a in zip(dates, json.loads(bond.Payments())):
            m.rel(case | {"date": d}, "payment", a * per100, by_date[d], 1e-10, 100.0)
    m.rel(case, "accrued", bond.AccruedInterestCHN() * per100, peer.accrued, 1e-10, 100.0)

    mine_curve, peer_curve = zero_curve(rng, s, paid(case["maturity"]))
    price = peer.curve_price(peer_curve)
    scale = max(100.0, price)
    m.rel(case, "price on the curve", bond.Price(mine_curve) * per100, price, 1e-10, scale)
    y = case["y"]
    if not peer.mixed:
        dirty = peer.dirty(y)
        m.rel(case, "dirty price at the yield", bond.DirtyPriceFromYieldCHN(y, True) * per100, dirty, 1e-10,
              max(100.0, dirty))
        m.abs(case, "yield from the dirty price", bond.YieldFromDirtyPriceCHN(dirty, True), y, 1e-8)
        m.abs(case, "yield from the clean price", bond.YieldFromCleanPriceCHN(dirty - peer.accrued, True), y, 1e-8)
        convexity = peer.convexity(y)
        if convexity is not None:
            m.abs(case, "convexity", bond.ConvexityCHN(y), convexity, 1e-3 + 1e-5 * abs(convexity))

    a = adapter(bond, mine_curve)
    v = top(a.calculateValuationMetrics())
    m.rel(case, "DIRTY_PRICE on the curve", v["DIRTY_PRICE"], price, 1e-10, scale)
    m.rel(case, "PV on the curve", v["PV"] * per100, price, 1e-10, scale)
    m.rel(case, "CLEAN_PRICE on the curve", v["CLEAN_PRICE"], price - peer.accrued, 1e-10, scale)
    m.rel(case, "ACCRUED_INTEREST", v["ACCRUED_INTEREST"] * per100, peer.accrued, 1e-10, 100.0)
    if not peer.mixed:
        m.abs(case, "YIELD on the curve", v["YIELD"] / 100.0, peer.yield_of(price), 1e-8)
    # A coupon of nothing may be left out (a zero-coupon bond's last one is).
    flows = [(parse(f.payment_date), f.amount * per100, f.flow_type) for group in a.calculateCashflows() for f in group
             if f.amount != 0.0]
    expected = sorted((f for f in peer.flows if f[1] != 0.0), key=lambda x: (x[0], x[2]))
    got = sorted(flows, key=lambda x: (x[0], x[2]))
    m.equal(case, "cash flow dates and kinds", [x[::2] for x in got], [x[::2] for x in expected])
    if len(got) == len(expected):
        for g, e in zip(got, expected):
            m.rel(case | {"flow": e[::2]}, "cash flow", g[1], e[1], 1e-10, 100.0)
    if not peer.mixed:
        a.setMarketYieldFromTrade(y)
        v = top(a.calculateValuationMetrics())
        m.rel(case, "DIRTY_PRICE at the market yield", v["DIRTY_PRICE"], dirty, 1e-10, max(100.0, dirty))
        m.rel(case, "CLEAN_PRICE at the market yield", v["CLEAN_PRICE"], dirty - peer.accrued, 1e-10,
              max(100.0, dirty))
        m.rel(case, "PV at the market yield", v["PV"] * per100, dirty, 1e-10, max(100.0, dirty))
        m.abs(case, "YIELD at the market yield", v["YIELD"] / 100.0, y, 1e-12)


def combos(codes, freqs):
    return list(itertools.product(codes, freqs))


ROWS = [
    pytest.param(combos(CALENDAR_DAY_CODES, MONTHLY), {}, 60, id="calendar-day codes"),
    pytest.param(combos(CALENDAR_DAY_CODES[:3], WEEKLY), {}, 12, id="weekly periods"),
    pytest.param(combos([9], MONTHLY), {}, 4, id="ActActAFB",
                 marks=pytest.mark.xfail(strict=True, reason="an ActActAFB bond raises 'ActActAFB convention not "
                                                             "implemented' for its price at a yield and its yield, "
                                                             "and so does the adapter's valuation")),
    pytest.param(combos([2, 3], MONTHLY), {}, 24, id="30E-360 and 30E-360 ISDA"),
    pytest.param(combos([10], MONTHLY), {}, 12, id="Act365 no leap"),
    pytest.param(combos([4, 5], MONTHLY), dict(no_31st=True), 12, id="30E+-360 and 30-360 US, no 31st"),
    pytest.param(combos([4, 5], MONTHLY), dict(on_31st=True, with_coupon=True), 6,
                 id="30E+-360 and 30-360 US, settled on a 31st",
                 marks=pytest.mark.xfail(strict=True, reason="ThirtyEPlus360 and ThirtyU360 accrue to a 31st as "
                                                             "30E/360 does (one day short)")),
    pytest.param(combos([14, 15], MONTHLY), dict(with_coupon=True), 6, id="inclusive day counts",
                 marks=pytest.mark.xfail(strict=True, reason="Act360Inclusive and Act365Inclusive accrue the days "
                                                             "since the period start without the last day, over "
                                                             "the period's days with it")),
    pytest.param(combos(CALENDAR_DAY_CODES[:4], MONTHLY), dict(schedule="clipped", with_coupon=True), 6,
                 id="issued a tenor before a clipped first coupon date",
                 marks=pytest.mark.xfail(strict=True, reason="an issue one tenor before its first coupon date by "
                                                             "month arithmetic (29 August, 28 February) is paid a "
                                                             "whole coupon, not the share of the period from the "
                                                             "regular date (28 August)")),
    pytest.param(combos(CALENDAR_DAY_CODES, MONTHLY), dict(schedule="long", with_coupon=True), 8,
                 id="long first period",
                 marks=pytest.mark.xfail(strict=True, reason="firstCouponDate is ignored: a long first period is "
                                                             "paid as a short stub at the regular date before it")),
]


@pytest.mark.parametrize("pairs, kind, count", ROWS)
def test_long_form_bonds(rng, pairs, kind, count):
    m = Mismatches("fixed-rate bonds, long form")
    rng.shuffle(pairs)
    for n in range(cases(count)):
        check_case(m, rng, draw_case(rng, pairs, n, **kind))
    m.check()


@pytest.mark.xfail(strict=True, reason="settled on the weekend day after a coupon date that falls on a Saturday, the "
                                       "bond accrues past the end of the period (more than the whole coupon)")
def test_accrued_settled_between_a_weekend_coupon_date_and_its_payment(rng):
    # Coupon dates on a Saturday are paid on the Monday; settled on the Sunday between, the period
    # has ended and its whole coupon is accrued (QuantLib's accrued amount of the coupon still to
    # be paid), no more.
    m = Mismatches("accrued between a weekend coupon date and its payment")
    pairs = combos(CALENDAR_DAY_CODES, MONTHLY)
    rng.shuffle(pairs)
    for n in range(cases(6)):
        while True:
            case = draw_case(rng, pairs, n, with_coupon=True)
            f, m_date = case["freq"], case["maturity"]
            saturdays = [roll_back(m_date, f, j) for j in range(1, periods_to(m_date, f, case["issue"]))]
            saturdays = [d for d in saturdays if d.weekday() == 5]
            if saturdays:
                case["settlement"] = rng.choice(saturdays) + datetime.timedelta(days=1)
                break
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        bond = long_form(case)
        m.rel(case, "accrued", bond.AccruedInterestCHN() * 100.0 / case["face"], Peer(case).accrued, 1e-10, 100.0)
    m.check()


@pytest.mark.xfail(strict=True, reason="the DURATION and CONVEXITY records are taken at the valuation curve's par "
                                       "rate to maturity, not at the bond's yield: a market yield does not move them")
def test_duration_and_convexity_records_at_the_market_yield(rng):
    # ActActICMA bonds, more than one coupon left: the CHN duration is QuantLib's Macaulay duration
    # and the convexity QuantLib's, both at the yield the adapter prices the bond at.
    m = Mismatches("DURATION and CONVEXITY records at the market yield")
    pairs = combos([7], [1, 2, 4, 12])
    for n in range(cases(6)):
        case = draw_case(rng, pairs, n)
        peer = Peer(case)
        if len({d for d, _, _ in peer.flows}) < 2:
            continue
        s, f = case["settlement"], case["freq"]
        ql.Settings.instance().evaluationDate = qd(s)
        mine_curve, _ = zero_curve(rng, s, paid(case["maturity"]))
        a = adapter(long_form(case), mine_curve)
        a.setMarketYieldFromTrade(case["y"])
        r = top(a.calculateRiskMetrics())
        duration = ql.BondFunctions.duration(peer.twin, case["y"], peer.dc, ql.Compounded, peer.frequency,
                                             ql.Duration.Macaulay, qd(s))
        convexity = peer.convexity(case["y"])
        m.rel(case, "DURATION", r["DURATION"], duration, 1e-9, 1.0)
        m.abs(case, "CONVEXITY", r["CONVEXITY"], convexity, 1e-3 + 1e-5 * convexity)
    m.check()


def test_book_of_long_form_bonds(rng):
    # The members' own DURATION and CONVEXITY records are averaged: the rule is what is checked.
    m = Mismatches("book of long-form bonds")
    pairs = combos(CALENDAR_DAY_CODES + [2, 3, 10], MONTHLY)
    for _ in range(cases(4)):
        s = weekday(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31)))
        members = [draw_case(rng, pairs, rng.randrange(len(pairs)), settlement=s) for _ in range(rng.randrange(2, 5))]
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
