"""The CDS position adapter's protection leg against QuantLib's MidPointCdsEngine.

Settings where the two coincide up to their time grids: a flat hazard rate (FlatHazardRate) and a
flat continuously compounded discount rate (FlatForward), both Act/365 Fixed from the trade date,
which is also the valuation date. The adapter discounts each quarter's default probability at the
period's pay date and protects from the step-in date (trade + 1 day); QuantLib discounts at the
period midpoint and protects from the trade date. The two legs therefore agree to within 2 % (the
midpoint shift is about r x 1.5 months of discounting), and to within 5e-4 at a zero rate (the
step-in day); the premium legs differ by QuantLib's
back-dated first period and are not compared. The adapter's own rules (risky PV01 and PV from its
rows) are checked against an independent reading of the schedule in Python.
"""
import datetime as dt
import json
import math
import os

import pytest

import kez
import kez_testhooks as hooks
from conftest import cases

ql = pytest.importorskip("QuantLib")


def _ql_protection_leg(trade, maturity, hazard, rate, recovery, notional):
    today = ql.Date(trade.day, trade.month, trade.year)
    ql.Settings.instance().evaluationDate = today
    end = ql.Date(maturity.day, maturity.month, maturity.year)
    schedule = ql.Schedule(today, end, ql.Period(3, ql.Months), ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Backward, False)
    cds = ql.CreditDefaultSwap(ql.Protection.Buyer, notional, 0.01, schedule, ql.Unadjusted, ql.Actual365Fixed())
    survival = ql.FlatHazardRate(today, ql.QuoteHandle(ql.SimpleQuote(hazard)), ql.Actual365Fixed())
    discount = ql.FlatForward(today, rate, ql.Actual365Fixed(), ql.Continuous)
    cds.setPricingEngine(ql.MidPointCdsEngine(ql.DefaultProbabilityTermStructureHandle(survival), recovery,
                                              ql.YieldTermStructureHandle(discount)))
    return abs(cds.defaultLegNPV())


@pytest.mark.parametrize("zero_rate", [False, True])
def test_protection_leg_against_quantlib(rng, zero_rate):
    for _ in range(cases(40)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        years = rng.randint(1, 10)
        maturity = dt.date(trade.year + years, rng.choice([6, 12]), 20)
        hazard = rng.uniform(0.002, 0.1)
        rate = 0.0 if zero_rate else rng.uniform(-0.01, 0.08)
        recovery = rng.uniform(0.2, 0.6)
        notional = rng.choice([1e6, 1e7, -5e6])
        protection, premium, pv, rpv01 = hooks.cdsAdapterLegs(trade.isoformat(), maturity.isoformat(), 0.01,
                                                             recovery, hazard, rate, notional)
        reference = _ql_protection_leg(trade, maturity, hazard, rate, recovery, abs(notional))
        # Without discounting only the step-in day separates the legs: every day of default risk
        # to maturity is protected once.
        assert abs(protection) == pytest.approx(reference, rel=5e-4 if zero_rate else 0.02)
        assert math.copysign(1.0, protection) == math.copysign(1.0, notional)
        # The PV is the protection leg less the premium leg, the premium leg the spread x RPV01 x N.
        assert premium == pytest.approx(0.01 * rpv01 * notional, rel=1e-12)
        assert pv == pytest.approx(protection - premium, rel=1e-12, abs=1e-9 * abs(notional))


def test_pv_on_the_products_own_notional_against_quantlib(rng):
    # The adapter takes the swap's notional when setNotional is never called: the same legs as on
    # the explicit notional, and the protection leg within the midpoint tolerance of QuantLib's.
    for _ in range(cases(20)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        maturity = dt.date(trade.year + rng.randint(1, 10), rng.choice([6, 12]), 20)
        hazard, rate, recovery = rng.uniform(0.002, 0.1), rng.uniform(-0.01, 0.08), rng.uniform(0.2, 0.6)
        notional = rng.choice([2.5e7, 1e6, -5e6])
        args = (trade.isoformat(), maturity.isoformat(), 0.012, recovery, hazard, rate, notional)
        own = hooks.cdsAdapterLegs(*args, True)
        assert list(own) == pytest.approx(list(hooks.cdsAdapterLegs(*args)), rel=1e-14)
        reference = _ql_protection_leg(trade, maturity, hazard, rate, recovery, abs(notional))
        assert abs(own[0]) == pytest.approx(reference, rel=0.02)


def test_key_rate_dv01s_add_up_to_the_parallel_dv01(rng):
    # Each schedule row's 1bp is shared between the key tenors around its time, so the buckets add up
    # to the parallel figure; the parallel DV01, the value lost when rates rise, is the first-order
    # move sum 1bp t (flow PV), close to half the revaluation 1bp lower less the one 1bp higher.
    # JUMP_TO_DEFAULT is (1 - R) N - PV.
    for _ in range(cases(20)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        maturity = dt.date(trade.year + rng.randint(1, 12), rng.choice([6, 12]), 20)
        hazard, rate, recovery = rng.uniform(0.002, 0.1), rng.uniform(0.0, 0.08), rng.uniform(0.2, 0.6)
        notional = rng.choice([2.5e7, -5e6])
        args = (trade.isoformat(), maturity.isoformat(), 0.012, recovery, hazard, rate, notional)
        parallel, keys, jtd = hooks.cdsAdapterRateRisk(*args)
        assert keys == pytest.approx(parallel, rel=1e-9, abs=1e-9)
        pv = hooks.cdsAdapterLegs(*args, True)[2]
        up = hooks.cdsAdapterLegs(*args[:5], rate + 1e-4, notional, True)[2]
        down = hooks.cdsAdapterLegs(*args[:5], rate - 1e-4, notional, True)[2]
        assert parallel == pytest.approx((down - up) / 2.0, rel=1e-3, abs=1e-6 * abs(notional))
        assert jtd == pytest.approx((1.0 - recovery) * notional - pv, rel=1e-12)


def test_key_rate_dv01s_add_up_on_curves_whose_pillars_are_not_the_keys(rng):
    # Random discount curves of continuous zero rates, linear between random pillar dates that are
    # not the key tenors (0.5Y, 1Y, 3Y, 5Y, 10Y), may start after the first key and end before the
    # last; a bootstrapped credit curve on them. The buckets add up to the parallel DV01 record
    # exactly (each row's share of 1bp is linear in its weights), and the record, the first-order
    # value lost on a rise, is the revaluation on the curve rebuilt with every pillar's zero rate 1bp
    # down less the one 1bp up, halved
    # (on this curve every zero rate moves by 1bp, also beyond the last pillar, which is flat), the
    # credit curve held.
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    usd = kez.MCalendar('["USD"]', os.path.join(root, "data", "Holidays.txt"), True)
    for _ in range(cases(15)):
        trade = dt.date(2024, 1, 2) + dt.timedelta(days=rng.randint(0, 2000))
        ref = trade.isoformat()
        days = sorted(rng.sample(range(100, 12 * 365), rng.randint(2, 7)))
        dates = [(trade + dt.timedelta(days=d)).isoformat() for d in days]
        level = rng.uniform(0.0, 0.07)
        rates = [level + rng.uniform(-0.01, 0.01) for _ in days]
        maturity = dt.date(trade.year + rng.randint(1, 12), rng.choice([6, 12]), 20).isoformat()
        recovery, notional = rng.uniform(0.2, 0.6), rng.choice([2.5e7, -5e6])
        spreads = {"1Y": 50 + rng.uniform(0, 100)}
        spreads["3Y"] = spreads["1Y"] + rng.uniform(0, 60)
        spreads["5Y"] = spreads["3Y"] + rng.uniform(0, 60)

        def curve(shift):
            return kez.MYieldCurve(ref, json.dumps(dates), json.dumps([r + shift for r in rates]), 366, 1, 2)

        yc = curve(0.0)
        cc = kez.MCreditCurve(ref, json.dumps({k: round(v, 2) for k, v in spreads.items()}), yc.getHandler(),
                              0.4, 3, 2, usd.getHandler(), 1, 1)
        cds = kez.MCreditDefaultSwap(notional, ref, maturity, ref, 0.012, recovery, usd.getHandler(), 0, 1, "X")
        a = kez.CdsAdapter(cds, "C", "T")
        a.setCreditCurve(cc)
        a.setCurrency("USD")
        case = {"trade": ref, "pillars": dates, "rates": rates, "maturity": maturity, "spreads": spreads}

        def pv(c):
            a.setYieldCurve(c.getHandler())
            return next(r.value for r in a.calculateValuationMetrics() if r.metric_ == kez.Metric_PV)

        up, down = curve(1e-4), curve(-1e-4)
        revalued = (pv(down) - pv(up)) / 2.0
        a.setYieldCurve(yc.getHandler())
        dv01s = [r for r in a.calculateRiskMetrics() if r.metric_ == kez.Metric_DV01]
        parallel = next(r.value for r in dv01s if not r.bucket_spec.bucket_value)
        keys = [r.value for r in dv01s if r.bucket_spec.bucket_value]
        assert len(keys) == 5 and all(math.isfinite(x) for x in keys), case
        assert sum(keys) == pytest.approx(parallel, rel=1e-9, abs=1e-9), case
        assert parallel == pytest.approx(revalued, rel=1e-3, abs=1e-6 * abs(notional)), case


def _iso(text):
    return ql.Date(int(text[8:10]), int(text[5:7]), int(text[:4]))


@pytest.mark.parametrize("rolled_calendar", [False, True])
def test_premium_and_protection_legs_against_midpoint_engine_on_the_kez_curves(rng, rolled_calendar):
    # QuantLib's MidPointCdsEngine on the adapter's own curves (discount factors and survival
    # probabilities read from the kez curves on a grid that holds every schedule date, so that
    # QuantLib's interpolation reads the kez figures there) and on the adapter's own schedule:
    # accrual starts on the first row's start, periods end on the pay dates, the last on the maturity
    # with its last day counted, premium on the swap's Act/360, no accrual paid on default. The
    # premium legs are the same sum N s sum alpha df Q but for the survival of the last period, which
    # the adapter reads at the end of the maturity day and QuantLib at its start: with QuantLib's last
    # coupon moved to the same survival (its own curve, one day on) they agree to 1e-6. Protection
    # starts on the trade date or, for a period begun before it, on that period's start (QuantLib's
    # engine protects from today either way). The protection legs differ by the integration grid:
    # the adapter discounts a period's default at its pay date, QuantLib at the period's midpoint,
    # about r x 45 / 365 apart, so within 0.3 % for the zero rates up to 2.5 % drawn here.
    cal = kez.MCalendar()
    trade = "2025-08-13"
    pillars = ["2026-02-13", "2026-08-13", "2027-08-13", "2028-08-14", "2030-08-13", "2035-08-13"]
    for _ in range(cases(12)):
        zeros = [rng.uniform(0.0, 0.025) for _ in pillars]
        spreads = {"1Y": rng.uniform(30, 200)}
        for k, nxt in (("1Y", "2Y"), ("2Y", "3Y"), ("3Y", "5Y")):
            spreads[nxt] = spreads[k] + rng.uniform(0, 50)
        coupon = rng.choice([0.01, 0.05, 0.0125])
        notional = rng.choice([1.2e7, -1.2e7, 3e6])
        maturity = rng.choice(["2027-12-20", "2029-12-20", "2030-03-20", "2031-06-20", "2028-09-20"])
        y = kez.MYieldCurve(trade, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)
        cc = kez.MCreditCurve(trade, json.dumps(spreads), y.getHandler(), 0.4, 3, 2, cal.getHandler(), 1, 1)
        product = kez.MCreditDefaultSwap(abs(notional), trade, maturity, trade, coupon, 0.4, cal.getHandler(), 0, 1,
                                         "X")
        a = kez.CdsAdapter(product, "X", "X")
        a.setCreditCurve(cc)
        a.setYieldCurve(y.getHandler())
        if rolled_calendar:
            a.setCalendar(cal)
        a.setNotional(notional)
        rows = list(a.calculateCdsSchedule())
        v = {r.metric_name: r.value for r in a.calculateValuationMetrics()}
        case = dict(zeros=zeros, spreads=spreads, coupon=coupon, notional=notional, maturity=maturity)

        today = _iso(trade)
        ql.Settings.instance().evaluationDate = today
        grid = {today + 7 * k for k in range(1, 600)}
        for r in rows:
            grid.update({_iso(r.acc_start), _iso(r.pay_date), _iso(r.acc_end), _iso(r.acc_end) + 1})
        grid = sorted(d for d in grid if d > today)
        dfs = [1.0] + [y.DiscountFactor(d.ISO()) for d in grid]
        survival = [1.0] + [1.0 - cc.DefaultProbability(d.ISO()) for d in grid]
        yq = ql.YieldTermStructureHandle(ql.DiscountCurve([today] + grid, dfs, ql.Actual365Fixed()))
        sq = ql.DefaultProbabilityTermStructureHandle(
            ql.SurvivalProbabilityCurve([today] + grid, survival, ql.Actual365Fixed()))
        dates = [_iso(rows[0].acc_start)] + [_iso(r.pay_date) for r in rows[:-1]] + [_iso(rows[-1].acc_end)]
        side = ql.Protection.Buyer if notional > 0 else ql.Protection.Seller
        q = ql.CreditDefaultSwap(side, abs(notional), coupon, ql.Schedule(dates), ql.Unadjusted, ql.Actual360(),
                                 False, True, min(today, dates[0]), ql.FaceValueClaim(), ql.Actual360(True))
        q.setPricingEngine(ql.MidPointCdsEngine(sq, 0.4, yq))
        end = dates[-1]
        last = q.coupons()[-1]
        sign = 1.0 if notional > 0 else -1.0
        last_day = sign * last.amount() * yq.discount(end) * (sq.survivalProbability(end + 1)
                                                              - sq.survivalProbability(end))
        # Every maturity drawn is a weekday: both pay the last coupon on the maturity itself.
        assert rows[-1].pay_date == rows[-1].acc_end, case
        # QuantLib's legs carry the side's sign as the adapter's carry the notional's.
        assert v["PV_PREMIUM"] == pytest.approx(-q.couponLegNPV() + last_day, rel=1e-6), case
        assert v["PV_PROTECTION"] == pytest.approx(q.defaultLegNPV(), rel=3e-3), case
        # The rows' accrual is the swap's Act/360.
        for r in rows:
            assert r.alpha_full == pytest.approx(r.acc_days / 360.0, rel=1e-15), case


def _valuation_date(rng, kind):
    # Inside a period, on a rolled quarterly pay date, on a month end, or on a weekend (a Saturday or
    # Sunday, also the last accrual day of a period paid on the Monday).
    base = dt.date(2025, 1, 2) + dt.timedelta(days=rng.randint(0, 1500))
    if kind == "pay":
        d = dt.date(base.year, rng.choice([3, 6, 9, 12]), 20)
        while d.weekday() >= 5:
            d += dt.timedelta(days=1)
        return d
    if kind == "month end":
        return dt.date(base.year, base.month, 28) + dt.timedelta(days=4) - dt.timedelta(
            days=(dt.date(base.year, base.month, 28) + dt.timedelta(days=4)).day)
    if kind == "weekend":
        if rng.random() < 0.5:
            # The Saturday or Sunday of a quarterly 20th that falls on a Saturday.
            d = dt.date(base.year, 3 * (base.month // 3) + 3 if base.month < 10 else 3, 20)
            d = d.replace(year=base.year + (base.month >= 10))
            while d.weekday() != 5:
                m = d.month + 3
                d = dt.date(d.year + (m > 12), (m - 1) % 12 + 1, 20)
            return d + dt.timedelta(days=rng.randint(0, 1))
        return base + dt.timedelta(days=(5 - base.weekday()) % 7 + rng.randint(0, 1))
    return base


@pytest.mark.parametrize("kind", ["inside", "pay", "month end", "weekend"])
@pytest.mark.parametrize("rolled_calendar", [False, True])
def test_clean_and_dirty_values_against_quantlib_with_the_accrual_rebate(rng, kind, rolled_calendar):
    # QuantLib's CreditDefaultSwap with the accrual rebate and MidPointCdsEngine on the adapter's own
    # rows, discount factors and survival (read from the kez curves on a grid holding every date
    # asked), paysAtDefaultTime off so that a default pays at the period's end as the rows do, the
    # rebate paid the day after the valuation (cash settlement 1 day on a null calendar), and the
    # reference date's own flows left out (QuantLib's default). Then NPV is the clean value and
    # NPV - accrualRebateNPV the dirty one; the rebate is the accrued the buyer owes, discounted one
    # day. On a pay date QuantLib leaves the coupon paid today out and rebates the new period's
    # step-in day, while the rows keep today's coupon: the dirty value is QuantLib's less its rebate
    # and that coupon, N s alpha of the row paid today, and the accrued is that coupon (by hand). The
    # premium receiver holds the accrued: ACCRUED_INTEREST is + for a seller, - for a buyer, and
    # CLEAN_MTM = PV - ACCRUED_INTEREST. The last row reads survival at the end of the maturity day,
    # QuantLib at its start; its coupon and default terms are moved to the same survival by hand.
    cal = kez.MCalendar()
    for _ in range(cases(8)):
        V = _valuation_date(rng, kind)
        ref = V.isoformat()
        pillars = [(V + dt.timedelta(days=d)).isoformat() for d in (182, 365, 730, 1826, 3652, 5479)]
        level = rng.uniform(-0.008, 0.15)
        zeros = [max(-0.008, min(0.15, level + rng.uniform(-0.005, 0.005))) for _ in pillars]
        quotes = {"1Y": rng.uniform(20, 600)}
        for k, nxt in (("1Y", "2Y"), ("2Y", "3Y"), ("3Y", "5Y")):
            quotes[nxt] = min(800.0, quotes[k] + rng.uniform(0, 50))
        years = rng.choice([0.5, 1, 2, 3, 5, 7, 10])
        months = int(round(years * 12))
        m = V.month - 1 + months
        maturity = dt.date(V.year + m // 12, m % 12 + 1, 20)
        while maturity.month % 3 != 0 or maturity.weekday() >= 5:
            m += 1
            maturity = dt.date(V.year + m // 12, m % 12 + 1, 20)
        trade = V - dt.timedelta(days=rng.randint(0, 400))
        coupon = rng.choice([0.01, 0.05, 0.0125, rng.uniform(0.002, 0.08)])
        notional = rng.choice([1e7, -1e7, 3e6, -2.5e7])
        y = kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)
        cc = kez.MCreditCurve(ref, json.dumps({k: round(v, 2) for k, v in quotes.items()}), y.getHandler(), 0.4, 3, 2,
                              cal.getHandler(), 1, 1)
        product = kez.MCreditDefaultSwap(abs(notional), trade.isoformat(), maturity.isoformat(), ref, coupon, 0.4,
                                         cal.getHandler(), 0, 1, "X")
        a = kez.CdsAdapter(product, "X", "X")
        a.setCreditCurve(cc)
        a.setYieldCurve(y.getHandler())
        if rolled_calendar:
            a.setCalendar(cal)
        a.setNotional(notional)
        rows = list(a.calculateCdsSchedule())
        v = {r.metric_name: r.value for r in a.calculateValuationMetrics()}
        case = dict(valuation=ref, trade=trade.isoformat(), maturity=maturity.isoformat(), zeros=zeros,
                    quotes=quotes, coupon=coupon, notional=notional, calendar=rolled_calendar)
        assert rows and rows[-1].pay_date == rows[-1].acc_end, case
        sign = 1.0 if notional > 0 else -1.0
        paid_today = rows[0].pay_date == ref
        # A weekend or holiday pay date: the valuation falls on the row's last accrual day, paid on the
        # next business day, and the step-in day starts the next row.
        ends_today = rows[0].acc_end == ref and not paid_today

        today = _iso(ref)
        ql.Settings.instance().evaluationDate = today
        grid = {today + 7 * k for k in range(1, 600)} | {today + 1}
        for r in rows:
            grid.update({_iso(r.acc_start), _iso(r.pay_date), _iso(r.acc_end), _iso(r.acc_end) + 1})
        grid = sorted(d for d in grid if d > today)
        dfs = [1.0] + [y.DiscountFactor(d.ISO()) for d in grid]
        survival = [1.0] + [1.0 - cc.DefaultProbability(d.ISO()) for d in grid]
        yq = ql.YieldTermStructureHandle(ql.DiscountCurve([today] + grid, dfs, ql.Actual365Fixed()))
        sq = ql.DefaultProbabilityTermStructureHandle(
            ql.SurvivalProbabilityCurve([today] + grid, survival, ql.Actual365Fixed()))
        dates = [_iso(rows[0].acc_start)] + [_iso(r.pay_date) for r in rows[:-1]] + [_iso(rows[-1].acc_end)]
        side = ql.Protection.Buyer if notional > 0 else ql.Protection.Seller
        # Protection from the first row's start: a swap traded today on no calendar starts on the
        # step-in day, the day after, and a period rolled past a weekend on its Monday (nothing has
        # accrued then, and the rebate is paid no earlier than protection starts).
        q = ql.CreditDefaultSwap(side, abs(notional), coupon, ql.Schedule(dates), ql.Unadjusted, ql.Actual360(),
                                 False, False, dates[0], ql.FaceValueClaim(), ql.Actual360(True), True,
                                 today, max(1, dates[0] - today))
        q.setPricingEngine(ql.MidPointCdsEngine(sq, 0.4, yq))
        end = dates[-1]
        last = q.coupons()[-1]
        last_day = sq.survivalProbability(end + 1) - sq.survivalProbability(end)
        # The rows' last coupon and default term read survival one day later than QuantLib's.
        fix = -sign * yq.discount(end) * last_day * (0.6 * abs(notional) + last.amount())
        today_coupon = sign * abs(notional) * coupon * rows[0].alpha_full if paid_today else 0.0
        rebate = q.accrualRebateNPV()
        scale = 1e-7 * abs(notional)
        assert v["PV"] == pytest.approx(q.NPV() - rebate + fix - today_coupon, rel=1e-6, abs=scale), case
        if paid_today:
            # QuantLib rebates the step-in day of the period that starts today; the rows' accrued is
            # the coupon paid today, and their clean value the coupons still to come.
            assert rebate == pytest.approx(sign * abs(notional) * coupon / 360.0 * yq.discount(today + 1),
                                           rel=1e-9, abs=1e-6), case
            accrued = -today_coupon
        elif ends_today:
            # QuantLib rebates nothing (the step-in day is the first of the next period) but keeps the
            # coupon paid on that day in its leg; the rows hold that coupon too and count it accrued,
            # as on a pay date, so that their clean value is the coupons after it: QuantLib's NPV
            # less that coupon, paid one day on.
            assert rebate == 0.0, case
            accrued = -sign * abs(notional) * coupon * rows[0].alpha_full
        else:
            accrued = -rebate / yq.discount(today + 1)
        assert v["ACCRUED_INTEREST"] == pytest.approx(accrued, rel=1e-9, abs=1e-6), case
        assert math.copysign(1.0, v["ACCRUED_INTEREST"]) == -sign or v["ACCRUED_INTEREST"] == 0.0, case
        assert v["CLEAN_MTM"] == pytest.approx(v["PV"] - v["ACCRUED_INTEREST"], rel=1e-12, abs=1e-6), case
        # The clean value is QuantLib's NPV up to the day's discounting of the rebate.
        clean = q.NPV() + fix - (rebate if paid_today else 0.0)
        if ends_today:
            clean += sign * abs(notional) * coupon * rows[0].alpha_full * yq.discount(_iso(rows[0].pay_date)) * \
                sq.survivalProbability(_iso(rows[0].pay_date))
        assert v["CLEAN_MTM"] == pytest.approx(clean, rel=1e-6, abs=scale + abs(accrued) * 0.002), case
