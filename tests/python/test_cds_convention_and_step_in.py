"""The CDS position adapter lays out its schedule by the swap's own first-coupon convention, and a trade
dated after the valuation date is protected and charged only from its step-in day (trade + 1).

References, all by hand on the calendar without centres (weekends roll to Monday):
- the first premium date: convention 1 the 20th of the quarter month on or after the step-in day
  (moving on from that month's 20th), convention 0 the quarter month after the step-in day's month
  (one more from the 20th of the month before a quarter month);
- the legs as the adapter's rule sums them on the hand-made dates, with the curves' own survival Q and
  discount factors: protection (1 - R) N sum (Q(start) - Q(end + 1)) DF(pay), premium
  N s sum alpha Q(end + 1) DF(pay), alpha on the swap's day count;
- the protection leg against the integral (1 - R) N int DF dQ from the step-in day to maturity (daily
  steps, each default discounted at the geometric mean of its day's ends), which the pay-date
  discounting keeps within 0.5 %."""
import datetime as dt
import json
import math

import pytest

import kez

CAL = kez.MCalendar()
W = "2025-12-10"
MATURITY = "2030-12-20"
N, SPREAD, RECOVERY = 1e7, 0.01, 0.4


def roll(d):
    while d.weekday() >= 5:
        d += dt.timedelta(days=1)
    return d


@pytest.fixture(scope="module")
def market():
    y = kez.MYieldCurve(W, json.dumps(["2026-06-10", "2030-12-10"]), json.dumps([0.025, 0.025]), 366, 1, 2)
    c = kez.MCreditCurve(W, '{"1Y":150,"2Y":170,"3Y":185,"5Y":210}', y.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1,
                         1)
    return y, c


def adapter(market, trade, convention, day_counter=1, calendar=True):
    y, c = market
    a = kez.CdsAdapter(kez.MCreditDefaultSwap(N, trade, MATURITY, W, SPREAD, RECOVERY, CAL.getHandler(), day_counter,
                                              convention, "X"), "X", "X")
    a.setCreditCurve(c)
    a.setYieldCurve(y.getHandler())
    if calendar:
        a.setCalendar(CAL)
    return a


def top(records):
    return {r.metric_name: r.value for r in records if not r.bucket_spec.bucket_value}


def hand_dates(first_pay, start):
    # Quarterly 20ths from the first premium date, rolled, then the maturity; each period ends the day
    # before the next starts, the last on the maturity itself.
    pays, d = [], dt.date.fromisoformat(first_pay)
    end = dt.date.fromisoformat(MATURITY)
    while d < end:
        pays.append(roll(d))
        m = d.month + 3
        d = dt.date(d.year + (m > 12), (m - 1) % 12 + 1, 20)
    pays.append(end)
    starts = [dt.date.fromisoformat(start)] + pays[:-1]
    ends = [p - dt.timedelta(days=1) for p in pays[:-1]] + [end]
    return pays, starts, ends


def hand_legs(market, pays, starts, ends, year_fraction):
    y, c = market
    q = lambda d: c.NoDefaultProbability(d.isoformat())
    df = lambda d: y.DiscountFactor(d.isoformat())
    one = dt.timedelta(days=1)
    protection = (1 - RECOVERY) * N * sum((q(s) - q(e + one)) * df(p) for p, s, e in zip(pays, starts, ends))
    premium = N * SPREAD * sum(year_fraction(s, e + one) * q(e + one) * df(p) for p, s, e in zip(pays, starts, ends))
    return protection, premium


ACT365 = lambda a, b: (b - a).days / 365.0
ACT360 = lambda a, b: (b - a).days / 360.0


# (trade date, convention, the first row's accrual start, its pay date): valuation 2025-12-10.
# Dec 20 2025 and Jun 20 2026 are Saturdays, Sep 20 2026 a Sunday; Mar 20 2026 a Friday.
@pytest.mark.parametrize("trade, convention, start, pay", [
    (W, 1, "2025-09-22", "2025-12-22"),             # traded today: the full first coupon
    (W, 0, "2025-12-11", "2026-03-20"),             # a quarter on, accrued from the step-in day
    ("2025-11-05", 0, "2025-11-06", "2025-12-22"),  # seasoned, step-in Nov 6: December's 20th
    ("2025-11-05", 1, "2025-09-22", "2025-12-22"),
    ("2026-05-20", 1, "2026-05-21", "2026-06-22"),  # forward-dated: from its step-in day
    ("2026-05-20", 0, "2026-05-21", "2026-09-21"),  # step-in May 21, from the 20th of May: June skipped
    ("2026-03-20", 1, "2026-03-21", "2026-06-22"),  # forward, on an IMM date
    ("2026-03-10", 0, "2026-03-11", "2026-06-22"),
    ("2026-03-10", 1, "2026-03-11", "2026-03-20"),
])
def test_first_row_by_convention_and_step_in(market, trade, convention, start, pay):
    row = adapter(market, trade, convention).calculateCdsSchedule()[0]
    assert (row.acc_start, row.pay_date) == (start, pay)


@pytest.mark.parametrize("trade, convention, first_pay, start", [
    ("2026-05-20", 1, "2026-06-20", "2026-05-21"),
    ("2026-05-20", 0, "2026-09-20", "2026-05-21"),
    (W, 0, "2026-03-20", "2025-12-11"),
])
def test_legs_and_values_on_the_hand_schedule(market, trade, convention, first_pay, start):
    a = adapter(market, trade, convention)
    pays, starts, ends = hand_dates(first_pay, start)
    protection, premium = hand_legs(market, pays, starts, ends, ACT365)
    v = top(a.calculateValuationMetrics())
    assert v["PV_PROTECTION"] == pytest.approx(protection, rel=1e-12)
    assert v["PV_PREMIUM"] == pytest.approx(premium, rel=1e-12)
    assert v["PV"] == pytest.approx(protection - premium, rel=1e-11)
    # The accrued runs from the row's start through the step-in day of the valuation (Dec 11): nothing
    # for a trade not yet begun, 0 days too for the swap traded today on convention 0.
    accrued = -N * SPREAD * max(0, (dt.date(2025, 12, 11) - dt.date.fromisoformat(start)).days) / 365.0
    assert v["ACCRUED_INTEREST"] == pytest.approx(accrued, abs=1e-9)
    assert v["CLEAN_MTM"] == pytest.approx(protection - premium - accrued, rel=1e-11)
    # The curve-argument route and the repricing route read the same legs.
    assert a.calculatePriceWithCurve(market[0].getHandler()) == pytest.approx(protection - premium, rel=1e-11)


def protection_integral(market, start):
    # (1 - R) N int DF dQ over each day from start to the end of the maturity day.
    y, c = market
    d, end = start, dt.date(2030, 12, 21)
    total = 0.0
    while d < end:
        e = d + dt.timedelta(days=1)
        total += (c.NoDefaultProbability(d.isoformat()) - c.NoDefaultProbability(e.isoformat())) * \
            math.sqrt(y.DiscountFactor(d.isoformat()) * y.DiscountFactor(e.isoformat()))
        d = e
    return (1 - RECOVERY) * N * total


def test_forward_trade_protection_against_the_integral_from_step_in(market):
    # From the step-in day (2026-05-21): about 842,279; the trade was protected from 2026-03-20
    # (867,872.27).
    integral = protection_integral(market, dt.date(2026, 5, 21))
    assert integral == pytest.approx(842279, rel=1e-4)
    v = top(adapter(market, "2026-05-20", 1).calculateValuationMetrics())
    assert v["PV_PROTECTION"] == pytest.approx(integral, rel=5e-3)


def test_forward_trade_settlement_flow_counts_defaults_from_step_in(market):
    y, c = market
    flows = adapter(market, "2026-05-20", 1).calculateCashflows(False)
    settlement = [f for leg in flows for f in leg if f.flow_type == "SETTLEMENT"][0]
    expected = (c.NoDefaultProbability("2026-05-21") - c.NoDefaultProbability(MATURITY)) * (1 - RECOVERY) * N
    assert settlement.amount == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("trade, convention, first_pay, start", [
    ("2026-05-20", 1, "2026-06-20", "2026-05-21"),
    ("2026-05-20", 0, "2026-09-20", "2026-05-21"),
    (W, 0, "2026-03-20", "2025-12-11"),
])
def test_default_records_read_the_step_in_rule(market, trade, convention, first_pay, start):
    # Before, for the trade of 2026-05-20: EXPECTED_LOSS counted defaults from the valuation day
    # ((1 - Q(M)) (1 - R) N) and JUMP_TO_DEFAULT paid (1 - R) N on a default now, before the step-in.
    # By hand: a default is protected from the step-in day (trade + 1) or from the valuation for a
    # trade already begun; a default now on a trade not yet begun pays nothing and loses the PV.
    y, c = market
    forward = trade > W
    step_in = (dt.date.fromisoformat(trade) + dt.timedelta(days=1)).isoformat()
    q_from = c.NoDefaultProbability(step_in) if forward else 1.0
    expected_loss = (q_from - c.NoDefaultProbability(MATURITY)) * (1 - RECOVERY) * N
    protection, premium = hand_legs(market, *hand_dates(first_pay, start), ACT365)
    payout = 0.0 if forward else (1 - RECOVERY) * N
    a = adapter(market, trade, convention)
    risk = top(a.calculateCreditRiskMetrics())
    assert risk["EXPECTED_LOSS"] == pytest.approx(expected_loss, rel=1e-12)
    assert risk["JUMP_TO_DEFAULT"] == pytest.approx(payout - (protection - premium), rel=1e-11)
    # The reference entity's own chance of default to maturity is the trade's whatever its date.
    assert risk["DEFAULT_PROBABILITY"] == pytest.approx(1.0 - c.NoDefaultProbability(MATURITY), rel=1e-12)
    settlement = [f for leg in a.calculateCashflows(False) for f in leg if f.flow_type == "SETTLEMENT"][0]
    assert settlement.amount == pytest.approx(expected_loss, rel=1e-12)


@pytest.mark.parametrize("trade, convention", [("2026-05-20", 1), ("2026-05-20", 0), (W, 0)])
def test_no_calendar_rows_start_on_the_step_in_day_alike(market, trade, convention):
    # Without a calendar the first period starts on the step-in day under either convention; the
    # first pay date is still the convention's (unrolled).
    row = adapter(market, trade, convention, calendar=False).calculateCdsSchedule()[0]
    step_in = (dt.date.fromisoformat(trade) + dt.timedelta(days=1)).isoformat()
    assert row.acc_start == step_in


@pytest.mark.parametrize("trade, convention, first_pay, start", [
    ("2026-05-20", 1, "2026-06-20", "2026-05-21"),   # was charged and protected from 2026-03-20: 3.6 % low
    ("2026-05-20", 0, "2026-09-20", "2026-05-21"),
])
def test_forward_trade_in_a_credit_linked_note_from_step_in(market, trade, convention, first_pay, start):
    # The note's value less its bond's is the swap's own price, which integrates protection and pays
    # the accrued premium on default: (1 - R) N int DF dQ from the step-in day, less the premium on the
    # hand schedule and N s int (t - period start) DF dQ, daily, within 0.1 % of the protection leg.
    y, c = market
    bond = kez.MFixedRateBond(CAL, W, "2030-12-10", 1, 0.03, 1)
    swap = kez.MCreditDefaultSwap(N, trade, MATURITY, W, SPREAD, RECOVERY, CAL.getHandler(), 1, convention, "X")
    note = kez.ClnAdapter(bond, swap, "C", "T")
    note.setCreditCurve(c)
    note.setYieldCurve(y)
    note.setNotional(1e6)
    price = top(note.calculateValuationMetrics())["PV"] - 1e6 / 100.0 * bond.Price(y)
    protection = protection_integral(market, dt.date.fromisoformat(start))
    pays, starts, ends = hand_dates(first_pay, start)
    _, premium = hand_legs(market, pays, starts, ends, ACT365)
    on_default = 0.0
    for s, e in zip(starts, ends):
        d = s
        while d <= e:
            n = d + dt.timedelta(days=1)
            on_default += ((d - s).days + 0.5) / 365.0 * \
                (c.NoDefaultProbability(d.isoformat()) - c.NoDefaultProbability(n.isoformat())) * \
                math.sqrt(y.DiscountFactor(d.isoformat()) * y.DiscountFactor(n.isoformat()))
            d = n
    assert price == pytest.approx(protection - premium - N * SPREAD * on_default, abs=1e-3 * protection)
