"""A CDS's accrued premium and clean value from both sides, on a pay date and inside a period, with
and without a calendar; the credit-linked note's accrued on the same swap; the swap attribution's
effect records in currency and the unified P&L that counts the curve move once; the credit curve's
refusal of quotes it does not read; the help texts that say what a figure is.

References: A = |N| s days / 360 counted by hand from the schedule row's start to the step-in day,
the issue's own figures (PV + accrued for the buyer), first-order sums -KRD x move, never the record
under test.
"""
import datetime as dt
import json
import math
import os

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CAL = kez.MCalendar()


def recs(rs):
    return {(r.metric_name, r.bucket_spec.bucket_value): r for r in rs}


def _curve(ref, pillars, zeros):
    return kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)


# (valuation, trade, maturity, coupon, quotes, pillars, zeros)
INSIDE = ("2025-10-15", "2025-10-15", "2030-12-20", 0.01, {"1Y": 150, "2Y": 170, "3Y": 185, "5Y": 210},
          ["2026-04-15", "2026-10-15", "2028-10-16", "2030-10-15"], [0.021, 0.022, 0.024, 0.026])
PAY_DATE = ("2026-03-20", "2026-01-05", "2027-03-20", 0.05, {"6M": 420, "1Y": 450, "2Y": 480},
            ["2026-09-21", "2027-03-22", "2029-03-20"], [0.031, 0.032, 0.034])
# Traded long before: without a calendar the row begins on the unrolled 20th before the valuation.
SEASONED = ("2025-11-04", "2024-02-07", "2029-06-20", 0.01, {"1Y": 90, "3Y": 120, "5Y": 140},
            ["2026-05-04", "2027-11-04", "2030-11-04"], [0.018, 0.02, 0.023])


def cds(case, n, calendar=True):
    V, T, M, cpn, quotes, pillars, zeros = case
    y = _curve(V, pillars, zeros)
    cc = kez.MCreditCurve(V, json.dumps(quotes), y.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1, 1)
    p = kez.MCreditDefaultSwap(abs(n), T, M, V, cpn, 0.4, CAL.getHandler(), 0, 1, "X")
    a = kez.CdsAdapter(p, "X", "X")
    a._keep = (p, y, cc)
    a.setCreditCurve(cc)
    a.setYieldCurve(y.getHandler())
    if calendar:
        a.setCalendar(CAL)
    a.setNotional(n)
    return a


def _days(text):
    return dt.date.fromisoformat(text)


@pytest.mark.parametrize("case,calendar,start,days", [
    (INSIDE, True, "2025-09-22", 24),      # rolled 20 Sep (a Saturday) to the step-in day 16 Oct
    (INSIDE, False, "2025-10-16", 0),      # no calendar: the first row starts on the step-in day
    (PAY_DATE, True, "2025-12-22", 88),    # on a pay date: the whole coupon paid today
    (SEASONED, True, "2025-09-22", 44),
    (SEASONED, False, "2025-09-22", 44),    # the default calendar rolls the weekend too
])
@pytest.mark.parametrize("n", [1e7, -1e7])
def test_the_premium_receiver_holds_the_accrued(case, calendar, start, days, n):
    # Before: ACCRUED_INTEREST was +A for the buyer and -A for the seller and CLEAN_MTM = PV - it,
    # twice the accrued away from the clean value on both sides (two coupons on a pay date).
    a = cds(case, n, calendar)
    rows = list(a.calculateCdsSchedule())
    assert rows[0].acc_start == start
    step_in = _days(case[0]) + dt.timedelta(days=1)
    end = _days(rows[0].acc_end) + dt.timedelta(days=1)
    assert (min(step_in, end) - _days(start)).days == days
    accrued = abs(n) * case[3] * days / 360.0 * (1.0 if n < 0 else -1.0)
    v = recs(a.calculateValuationMetrics())
    assert v[("ACCRUED_INTEREST", "")].value == pytest.approx(accrued, rel=1e-12, abs=1e-9)
    assert v[("CLEAN_MTM", "")].value == pytest.approx(v[("PV", "")].value - accrued, rel=1e-12)
    assert v[("DIRTY_MTM", "")].value == v[("PV", "")].value
    premium = a.calculateCashflows()[0][0]
    assert premium.flow_type == "PREMIUM"
    assert premium.amount == pytest.approx(accrued, rel=1e-12, abs=1e-9)


@pytest.mark.parametrize("case,n,pv,clean", [
    # The figures: the buyer's clean value is PV + 6,666.67 (24 days of 1 % on 10m).
    (INSIDE, 1e7, 480366.75, 487033.42),
    (INSIDE, -1e7, -480366.75, -487033.42),
    # On the pay date the coupons still to come: -81,236.12 + 61,111.11 (88 days of 5 % on 5m).
    (PAY_DATE, 5e6, -81236.12, -20125.01),
    (PAY_DATE, -5e6, 81236.12, 20125.01),
])
def test_clean_value_figures(case, n, pv, clean):
    v = recs(cds(case, n).calculateValuationMetrics())
    assert v[("PV", "")].value == pytest.approx(pv, abs=0.01)
    assert v[("CLEAN_MTM", "")].value == pytest.approx(clean, abs=0.01)


@pytest.mark.parametrize("n", [1e7, -1e7])
def test_the_note_and_the_swap_adapter_agree_on_the_accrued(n):
    # Before: the note carried the swap's buyer-owed figure, -12,493.15 for a sold swap.
    V, T, M, cpn, quotes, pillars, zeros = SEASONED
    y = _curve(V, pillars, zeros)
    cc = kez.MCreditCurve(V, json.dumps(quotes), y.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1, 1)
    swap = kez.MCreditDefaultSwap(n, T, M, V, cpn, 0.4, CAL.getHandler(), 0, 1, "X")
    note = kez.ClnAdapter(kez.MFixedRateBond(kez.MCalendar(), "2024/02/07", "2029/02/07", 1, 0.035, 1), swap, "N", "T")
    note.setCreditCurve(cc)
    note.setYieldCurve(y)
    note.setNotional(1e6)
    accrued = abs(n) * cpn * 44 / 360.0 * (1.0 if n < 0 else -1.0)
    got = recs(note.calculateValuationMetrics())[("ACCRUED_INTEREST", "")].value
    assert got == pytest.approx(accrued, rel=1e-12)
    assert got == pytest.approx(recs(cds(SEASONED, n).calculateValuationMetrics())[("ACCRUED_INTEREST", "")].value,
                                rel=1e-12)
    premium = [f for leg in note.calculateCashflows() for f in leg if f.flow_type == "PREMIUM"]
    assert premium and premium[0].amount == pytest.approx(accrued, rel=1e-12)


# ---------------------------------------------------------------- swap attribution units

R, S = "2025-11-12", "2025-11-14"
USD = kez.MCalendar('["USD"]', os.path.join(ROOT, "data", "Holidays.txt"), True)


def swap_curve(short=0.0, long=0.0):
    # short moves the deposits and the 2Y quote, long the 10Y and 15Y, the 5Y by their mean.
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, R, '["3M","6M"]', json.dumps([0.0362 + short, 0.0360 + short]), "", "",
                                  USD.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(1, R, S, '["2027-11-15","2030-11-14","2035-11-14","2040-11-14"]', "[1,1,1,1]",
                                         json.dumps([0.0356 + short, 0.0359 + (short + long) / 2, 0.0364 + long,
                                                     0.0368 + long]), 1, 0, "", "", USD.getHandler(), 2, False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(R, cs, 1, 2, 1)
    c._k = cs
    return c


CURVE = swap_curve()


def attribution(previous, k=0.032):
    a = kez.CreateVanillaSwapAdapter(kez.MVanillaSwap(R, S, "8Y", 1, kez.MRateConvention("SOFR"), k, 12e6, CURVE, CURVE,
                                                      CURVE, USD))
    a.SetPreviousCurve(previous)
    # The key-rate switch is class-wide: put it back as it was, so that no later adapter in the
    # process sees key-rate records it did not ask for.
    was = kez.VanillaSwapAdapter.isKrdCalculationEnabled()
    kez.VanillaSwapAdapter.setKrdCalculationEnabled(True)
    try:
        records = list(a.calculateAttributionMetrics())
        krd = {r.bucket_spec.bucket_value: r.value for r in a.calculateKRDMetrics() if r.bucket_spec.bucket_value}
    finally:
        kez.VanillaSwapAdapter.setKrdCalculationEnabled(was)
    return records, krd


EFFECTS = ("RATE_LEVEL_EFFECT_PORTFOLIO", "CURVE_SHAPE_EFFECT_PORTFOLIO", "CARRY_EFFECT_PORTFOLIO")


@pytest.mark.parametrize("move", [(0.0010, 0.0010), (-0.0008, -0.0008), (0.0010, -0.0010), (-0.0005, 0.0012)],
                         ids=["parallel up", "parallel down", "twist", "steepener"])
def test_effects_are_currency_and_not_added_again(move):
    # Before: PRICE_CHANGE_PNL was CURVE_PNL + 8.67 (21 effect rows of money / 10,000 added) and
    # TIME_CARRY_PNL CARRY_PNL + a fraction; the 7Y rate-level row read 5.44 "fraction".
    records, krd = attribution(swap_curve(*move))
    by = recs(records)
    curve_pnl = by[("CURVE_PNL", "")].value
    carry = by[("CARRY_PNL", "")].value
    unified = {r.metric_name: r.value for r in records if r.description.endswith("(Unified Attribution)")}
    assert unified["PRICE_CHANGE_PNL"] == pytest.approx(curve_pnl, rel=1e-12)
    assert unified["TIME_CARRY_PNL"] == pytest.approx(carry, rel=1e-12)
    for r in records:
        if r.metric_name in EFFECTS:
            assert r.unit_raw == "currency", (r.metric_name, r.bucket_spec.bucket_value, r.unit_raw)
    level = {t: r.value for (m, t), r in by.items() if m == "RATE_LEVEL_EFFECT_PORTFOLIO" and t}
    shape = {t: r.value for (m, t), r in by.items() if m == "CURVE_SHAPE_EFFECT_PORTFOLIO" and t}
    assert level and set(level) <= set(krd)
    # Read in currency the per-tenor rate-level rows, -KRD x the tenor's par move in bp, add up to
    # the curve P&L to first order; the shape total is the sum of its rows.
    dv01 = math.fsum(krd.values())
    assert math.fsum(level.values()) == pytest.approx(curve_pnl, abs=0.1 * dv01 * 10)
    assert by[("CURVE_SHAPE_EFFECT_PORTFOLIO", "")].value == pytest.approx(math.fsum(shape.values()), rel=1e-9,
                                                                          abs=1e-6)
    # Each row against its key-rate exposure: the par move it implies is a few bp, not 1e-4 bp.
    for t, x in level.items():
        if move[0] == move[1] and abs(krd[t]) > 100:
            implied_bp = -x / krd[t]
            assert 0.1 < abs(implied_bp) < 30, (t, implied_bp)
    # The carry effect is the carry P&L in its own unit.
    assert by[("CARRY_EFFECT_PORTFOLIO", "")].value == pytest.approx(carry, rel=1e-12)


def test_carry_effect_has_one_unit_on_both_branches():
    # Before: at a fixed rate equal to the first forward the effect was (par - par) T / 365,
    # -2.85e-6 of notional, and 1e-9 higher carry / |NPV|: two units for one record.
    records, _ = attribution(swap_curve(0.001, 0.001))
    carry = recs(records)[("CARRY_PNL", "")].value
    k0 = 0.032 - carry * 360 / 12e6
    zero = recs(attribution(swap_curve(0.001, 0.001), k0)[0])
    assert abs(zero[("CARRY_PNL", "")].value) < 1e-6
    effect = zero[("CARRY_EFFECT_PORTFOLIO", "")]
    assert effect.unit_raw == "currency"
    # A daily par roll on 12m of an 8Y swap: dollars, not millionths.
    assert 1.0 < abs(effect.value) < 12e6 * 1e-4


@pytest.mark.parametrize("switch", [False, True], ids=["key rates off", "key rates on"])
def test_attribution_leaves_other_adapters_as_they_were(switch):
    # Before: the attribution above left the class-wide key-rate switch on, so a later swap adapter in
    # the same process gave 9 key-rate records where alone it gives none.
    def other():
        b = kez.CreateVanillaSwapAdapter(kez.MVanillaSwap(R, S, "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 5e6,
                                                          CURVE, CURVE, CURVE, USD))
        return [(r.metric_name, r.bucket_spec.bucket_value, r.value) for r in b.calculateKRDMetrics()]

    was = kez.VanillaSwapAdapter.isKrdCalculationEnabled()
    kez.VanillaSwapAdapter.setKrdCalculationEnabled(switch)
    try:
        alone = other()
        first = attribution(swap_curve(0.001, 0.001))
        assert kez.VanillaSwapAdapter.isKrdCalculationEnabled() is switch
        assert other() == alone
        assert bool(alone) is switch
        # The attribution itself gives one figure however often it runs.
        again = attribution(swap_curve(0.001, 0.001))
        assert [(r.metric_name, r.bucket_spec.bucket_value, r.value) for r in again[0]] == \
            [(r.metric_name, r.bucket_spec.bucket_value, r.value) for r in first[0]]
        assert again[1] == first[1]
    finally:
        kez.VanillaSwapAdapter.setKrdCalculationEnabled(was)


# ---------------------------------------------------------------- credit quotes the curve does not read

Y0 = _curve(*INSIDE[0:1], INSIDE[5], INSIDE[6])


@pytest.mark.parametrize("quotes,named", [
    ({"1Y": 150, "5Y": 210, "7Y": 230}, ["'7Y'", "5Y", "20 March, June, September or December"]),
    # Before: "Internal error: maturity date must be 20th of ...", naming no quote.
    ({"1Y": 150, "5Y": 210, "30D": 100}, ["'30D'", "2025-11-14", "1Y to 5Y", "2623D"]),
    ({"1Y": 150, "100D": 120}, ["'100D'", "2026-01-23"]),
])
def test_a_quote_the_curve_does_not_read_raises_value_error(quotes, named):
    with pytest.raises(ValueError) as e:
        kez.MCreditCurve("2025-10-15", json.dumps(quotes), Y0.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1, 1)
    for text in named:
        assert text in str(e.value), (text, str(e.value))


def test_a_day_count_on_a_quarterly_20th_is_read():
    cc = kez.MCreditCurve("2025-10-15", json.dumps({"1Y": 150, "5Y": 210, "2623D": 230}), Y0.getHandler(), 0.4, 3, 2,
                          CAL.getHandler(), 1, 1)
    assert 0.0 < cc.NoDefaultProbability("2032-12-20") < cc.NoDefaultProbability("2030-12-20")


@pytest.mark.parametrize("ref", ["2028-12-19", "2025-06-19", "2027-09-19", "2026-03-19", "2028-12-18", "2028-12-20"])
@pytest.mark.parametrize("quotes", [{"1Y": 52.45, "2Y": 58.83, "3Y": 84.0, "5Y": 92.18}, {"3M": 80, "6M": 90, "9M": 95},
                                    {"9M": 60, "1Y": 60}])
def test_a_curve_built_the_day_before_a_quarter_date_keeps_its_survival(ref, quotes):
    # On the 19th of March, June, September or December a quarter tenor used to mature the next
    # day, the swap's step-in day: no protection against a quarter's premium, and the curve solved
    # it with a survival of 4e-6 from the next day on. The tenor now rolls to the next date, and
    # 30 days of survival is near the credit triangle's exp(-s / (1 - R) t) of the first quote.
    d = dt.date.fromisoformat(ref)
    pillars = [(d + dt.timedelta(days=x)).isoformat() for x in (182, 365, 730, 1826)]
    y = kez.MYieldCurve(ref, json.dumps(pillars), json.dumps([0.05] * 4), 366, 1, 2)
    cc = kez.MCreditCurve(ref, json.dumps(quotes), y.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1, 1)
    first = min(quotes.values()) / 1e4
    triangle = math.exp(-first / 0.6 * 30 / 365)
    assert cc.NoDefaultProbability((d + dt.timedelta(days=30)).isoformat()) == pytest.approx(triangle, abs=1e-3)


def test_a_swap_maturing_on_its_step_in_day_is_refused():
    # "1D" from the 19th lands on the 20th, a quarter date the curve reads, and the step-in day.
    y = _curve("2025-03-19", ["2026-03-19", "2030-03-19"], [0.03, 0.03])
    with pytest.raises(Exception) as e:
        kez.MCreditCurve("2025-03-19", json.dumps({"1D": 100}), y.getHandler(), 0.4, 3, 2, CAL.getHandler(), 1, 1)
    assert "2025-03-20" in str(e.value) and "protects nothing" in str(e.value), str(e.value)


# ---------------------------------------------------------------- help texts

@pytest.mark.parametrize("obj,phrases", [
    (kez.FXForwardSwapAdapter, ["N - PV / S", "not dPV/dS", "plain delta", "Delta CCY2", "setForwardPointsCurve",
                                "PLACEHOLDER", "QUANTITY", "covered interest parity"]),
    (kez.MFXForwardSwapAdapter, ["N - PV / S", "not dPV/dS", "plain delta", "Delta CCY2", "setForwardPointsCurve",
                                 "PLACEHOLDER"]),
    (kez.MYieldCurve.__init__, ["zero rates", "whatever interpolatedVariable says", "MBondCurve"]),
    (kez.CdsAdapter, ["end of its period", "one day after its acc_end", "fixed hazard", "not a bump of the",
                      "+ for the protection seller", "reverses the sign"]),
    (kez.MCreditCurve.__init__, ["20 March, June, September or December", "2623D", "2032-12-20"]),
])
def test_help_says_what_the_figure_is(obj, phrases):
    text = " ".join((obj.__doc__ or "").split())
    for p in phrases:
        assert " ".join(p.split()) in text, p


def test_readme_says_what_pv01_delta_and_the_accrued_are():
    text = " ".join(open(os.path.join(ROOT, "README.md"), encoding="utf-8").read().split())
    for p in ["100 x the central difference", "+-1 basis point", "convexity", "N - PV / S", "not dPV/dS",
              "plain delta", "+ for the protection seller", "reverses the sign of earlier releases",
              "fixed hazard rates"]:
        assert p in text, p
