"""Seeded sweeps: an Act/Act ICMA bond settled on each day of its ex-coupon window prices from a yield,
and back, as QuantLib 1.44's FixedRateBond with exCouponPeriod does, on every day of the window and the
two days before it opens, through the CHN methods and the position adapter's price and PV records; a
30E+/360 or 30U/360 bond accrues the convention's days from the period start to settlement (a hand count
of each rule)."""
import datetime
import random

import pytest

import kez

ql = pytest.importorskip("QuantLib")


def long_bond(settle, maturity, freq, coupon, dc, face, issue, ex_days=0):
    return kez.MFixedRateBond(kez.MCalendar(), settle, maturity, freq, coupon, dc, ex_days, face, "", "", "X", None,
                              None, None, None, None, issue, "", "", False, False, False, False, 0)


def qd(d):
    return ql.Date(d.day, d.month, d.year)


def ex_cases(n=12, seed=20261231):
    rng = random.Random(seed)
    for _ in range(n):
        freq = rng.choice([1, 2, 4])
        ex_days = rng.randint(3, 20)
        issue = datetime.date(rng.randint(2020, 2024), rng.randint(1, 12), rng.choice([1, 10, 15, 20, 28]))
        years = rng.randint(4, 10)
        maturity = issue.replace(year=issue.year + years)
        coupon_date = issue.replace(year=issue.year + rng.randint(1, years - 1))
        # Inside the window by at least two days: the coupon is paid on the next business day after
        # a weekend, and the window counts back from the payment (QuantLib's here is unadjusted).
        settle = coupon_date - datetime.timedelta(days=rng.randint(1, ex_days - 2))
        yield (settle, maturity, freq, round(rng.uniform(0.01, 0.07), 4), ex_days, issue,
               round(rng.uniform(0.005, 0.08), 4), 10.0 ** rng.uniform(0, 9))


@pytest.mark.parametrize("case", list(ex_cases()))
def test_ex_coupon_prices_match_quantlib(case):
    settle, maturity, freq, coupon, ex_days, issue, y, face = case
    ql.Settings.instance().evaluationDate = qd(settle)
    sch = ql.Schedule(qd(issue), qd(maturity), ql.Period(12 // freq, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                      ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, sch)
    qb = ql.FixedRateBond(0, 100.0, sch, [coupon], dc, ql.Unadjusted, 100.0, ql.Date(), ql.NullCalendar(),
                          ql.Period(ex_days, ql.Days), ql.NullCalendar())
    comp = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly}[freq]
    dirty = qb.dirtyPrice(y, dc, ql.Compounded, comp, qd(settle))
    clean = qb.cleanPrice(y, dc, ql.Compounded, comp, qd(settle))
    b = long_bond(settle.isoformat(), maturity.isoformat(), freq, coupon, 7, face, issue.isoformat(), ex_days)
    assert b.AccruedInterestCHN() == pytest.approx(qb.accruedAmount(qd(settle)), abs=1e-6)
    assert b.DirtyPriceFromYieldCHN(y, True) == pytest.approx(dirty, abs=1e-5)
    assert b.CleanPriceFromYieldCHN(y, True, 0) == pytest.approx(clean, abs=1e-5)
    assert b.YieldFromCleanPriceCHN(clean, True) == pytest.approx(y, abs=1e-7)


def days_30e_plus(a, b):
    d1, d2, m2, y2 = min(a.day, 30), b.day, b.month, b.year
    if d2 == 31:
        d2, m2 = 1, m2 + 1
    return 360 * (y2 - a.year) + 30 * (m2 - a.month) + d2 - d1


def days_30u(a, b):  # the bond basis, no February dates below
    d1 = min(a.day, 30)
    d2 = 30 if b.day == 31 and d1 >= 30 else b.day
    return 360 * (b.year - a.year) + 30 * (b.month - a.month) + d2 - d1


def thirty_cases(n=16, seed=1231):
    rng = random.Random(seed)
    for _ in range(n):
        dc = rng.choice([4, 5])
        freq = rng.choice([1, 2])
        month = rng.choice([1, 3, 5, 7]) if freq == 2 else rng.choice([1, 3, 5, 7, 8, 10, 12])
        day = rng.choice([15, 30, 31])
        start = datetime.date(2024, month, day if month != 2 else 28)
        end = datetime.date(2024 + (month + 12 // freq - 1) // 12, (month + 12 // freq - 1) % 12 + 1, 1)
        end = end.replace(day=min(day, 30 if end.month in (4, 6, 9, 11) else 31))
        settle = start + datetime.timedelta(days=rng.randint(1, (end - start).days - 1))
        if settle.month == 2:
            settle = settle.replace(day=min(settle.day, 27))
        yield dc, freq, start, end, settle, round(rng.uniform(0.01, 0.08), 4)


@pytest.mark.parametrize("case", list(thirty_cases()))
def test_thirty_360_plus_and_us_accrue_the_days_run(case):
    dc, freq, start, end, settle, coupon = case
    count = days_30e_plus if dc == 4 else days_30u
    maturity = end.replace(year=end.year + 5)
    b = long_bond(settle.isoformat(), maturity.isoformat(), freq, coupon, dc, 100.0, start.isoformat())
    expected = 100.0 * coupon / freq * count(start, settle) / count(start, end)
    assert b.AccruedInterestCHN() == pytest.approx(expected, abs=1e-9)


def window_cases(n=6, seed=20261230):
    # Bonds whose coming coupon falls on a weekday (paid unrolled), settled on every day from two days
    # before the window opens to the day before the coupon.
    rng = random.Random(seed)
    while n:
        freq = rng.choice([1, 2, 4])
        ex_days = rng.randint(3, 20)
        issue = datetime.date(rng.randint(2020, 2024), rng.randint(1, 12), rng.choice([1, 10, 15, 20, 28]))
        years = rng.randint(4, 10)
        coupon_date = issue.replace(year=issue.year + rng.randint(1, years - 1))
        if coupon_date.weekday() >= 5:
            continue
        n -= 1
        yield (issue, issue.replace(year=issue.year + years), coupon_date, freq, ex_days,
               round(rng.uniform(0.01, 0.07), 4), round(rng.uniform(0.005, 0.08), 4), rng.choice([100.0, 1e6, 2.5e7]))


@pytest.mark.parametrize("case", list(window_cases()))
def test_each_day_of_the_window_on_the_chn_methods_and_the_adapter(case):
    issue, maturity, coupon_date, freq, ex_days, coupon, y, face = case
    sch = ql.Schedule(qd(issue), qd(maturity), ql.Period(12 // freq, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                      ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, sch)
    comp = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly}[freq]
    for back in range(ex_days + 2, 0, -1):
        settle = coupon_date - datetime.timedelta(days=back)
        ql.Settings.instance().evaluationDate = qd(settle)
        qb = ql.FixedRateBond(0, 100.0, sch, [coupon], dc, ql.Unadjusted, 100.0, ql.Date(), ql.NullCalendar(),
                              ql.Period(ex_days, ql.Days), ql.NullCalendar())
        dirty = qb.dirtyPrice(y, dc, ql.Compounded, comp, qd(settle))
        clean = qb.cleanPrice(y, dc, ql.Compounded, comp, qd(settle))
        where = (case, settle.isoformat(), "in" if back <= ex_days else "out")
        b = long_bond(settle.isoformat(), maturity.isoformat(), freq, coupon, 7, face, issue.isoformat(), ex_days)
        assert b.AccruedInterestCHN() == pytest.approx(qb.accruedAmount(qd(settle)), abs=1e-6), where
        assert b.DirtyPriceFromYieldCHN(y, True) == pytest.approx(dirty, abs=1e-5), where
        assert b.CleanPriceFromYieldCHN(y, True, 0) == pytest.approx(clean, abs=1e-5), where
        assert b.PriceCHN(y) == pytest.approx(clean, abs=1e-5), where
        assert b.YieldFromDirtyPriceCHN(dirty, True) == pytest.approx(y, abs=1e-7), where
        # The position adapter on the trade's yield: its prices per 100, its PV on the face.
        a = kez.BondAdapter(b, "X")
        a.setValuationCurve(kez.MYieldCurve(settle.isoformat(), '["2061-01-03"]', "[%r]" % y, 366, 1, 2))
        a.setMonteCarloMetricsEnabled(False, False, False)
        a.setMarketYieldFromTrade(y)
        v = {r.metric_name: r.value for r in a.calculateValuationMetrics() if not r.bucket_spec.bucket_value}
        assert v["DIRTY_PRICE"] == pytest.approx(dirty, abs=1e-5), where
        assert v["CLEAN_PRICE"] == pytest.approx(clean, abs=1e-5), where
        assert v["PV"] == pytest.approx(dirty * face / 100.0, rel=1e-7), where
