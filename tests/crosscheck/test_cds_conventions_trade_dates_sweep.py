"""Seeded sweep of the CDS position adapter over the swap's own terms: both first-coupon conventions,
trade dates before, on and after the valuation date (on a quarter's 20th, the day before it and
between), with and without a calendar, signed notionals and the swap's premium day count; and of
credit curves whose quote CDSs carry each day count, built directly and by the three day-file readers
(raw store, snapshot store, JSON reader) from a DayCounter text in random case and padding.

References, none from the adapter:
- the schedule by hand: the first premium date is the 20th of the quarter month on or after the
  step-in day (trade + 1), moving on from that month's 20th (convention 1), or of the quarter month
  after the step-in day's month, one more from the 20th of the month before a quarter month
  (convention 0); quarterly 20ths after it, weekends rolled to Monday, then the maturity. The first
  row starts on the quarter date before the first premium date (convention 1 with a calendar) or on
  the step-in day (convention 0, or no calendar), and never before the step-in day of a trade dated
  after the valuation date;
- QuantLib 1.44 CreditDefaultSwap with MidPointCdsEngine on that hand schedule, on the kez curves'
  discount factors and survival (read on a grid holding every schedule date), protection from the
  first row's start: its premium leg (Act/360 swaps, last period counting its last day) to 1e-6 once
  the last coupon's survival is moved one day on as the rows read it, and its protection leg within
  0.5 % (the rows discount a period's default at its pay date, QuantLib at the period's midpoint,
  about r x 45 / 365 apart for the zero rates up to 2.7 % drawn here);
- the adapter's rule summed by hand on the hand schedule (protection (1 - R) N sum dQ DF(pay), premium
  N s sum alpha Q DF(pay)) to 1e-12, the accrued N s alpha(start, valuation + 1) by hand, the P&L as the
  change of the hand-summed value, the settlement flow and the expected loss (Q(protection start) -
  Q(maturity)) (1 - R) N, the jump to default (1 - R) N - PV once begun, -PV before the step-in day;
- a CDS of the curve's quote day count at a quoted spread and tenor marks at par to 0.5 % of that
  spread in running terms (the quotes' own condition, up to the rows' pay-date discounting and the
  first full coupon); Act/360 against Act/365F marks 365 / 360 - 1 = 1.4 % of the spread off."""
import datetime as dt
import json
import os
import random
import tempfile

import pytest

import kez

ql = pytest.importorskip("QuantLib")

CAL = kez.MCalendar()
ONE = dt.timedelta(days=1)


def roll(d):
    while d.weekday() >= 5:
        d += ONE
    return d


def quarter_20th(year, month):
    return dt.date(year + (month - 1) // 12, (month - 1) % 12 + 1, 20)


def first_premium_date(trade, convention):
    t1 = trade + ONE
    m = t1.month
    if convention == 0:
        month = (m // 3 + 1) * 3
        if m % 3 == 2 and t1.day >= 20:
            month += 3
    else:
        month = ((m + 2) // 3) * 3
        if m % 3 == 0 and t1.day >= 20:
            month += 3
    return quarter_20th(t1.year, month)


def hand_schedule(trade, valuation, maturity, convention, calendar):
    """(pays, starts, ends) of the periods still to be paid."""
    first = first_premium_date(trade, convention)
    pays, d = [], first
    while d < maturity:
        pays.append(roll(d))
        d = quarter_20th(d.year, d.month + 3)
    pays.append(maturity)
    pays = sorted(set(pays))
    i = next(k for k, p in enumerate(pays) if p >= valuation)
    step_in = trade + ONE
    if i > 0:
        start = pays[i - 1]
    elif convention == 0 or not calendar:
        start = step_in
    else:
        start = roll(quarter_20th(first.year, first.month - 3))
    if trade > valuation:
        start = max(start, step_in)
    pays = pays[i:]
    starts = [start] + pays[:-1]
    ends = [p - ONE for p in pays[:-1]] + [maturity]
    return pays, starts, ends


def draw_case(rng):
    valuation = dt.date(2025, 1, 2) + dt.timedelta(days=rng.randint(0, 1400))
    kind = rng.choice(["before", "on", "after", "imm", "imm-1"])
    if kind == "before":
        trade = valuation - dt.timedelta(days=rng.randint(1, 500))
    elif kind == "on":
        trade = valuation
    elif kind == "after":
        trade = valuation + dt.timedelta(days=rng.randint(1, 200))
    else:
        # A quarter's 20th within half a year on either side, or the day before it.
        q = quarter_20th(valuation.year, 3 * ((valuation.month - 1) // 3 + 1) + 3 * rng.randint(-2, 2))
        trade = q - (ONE if kind == "imm-1" else dt.timedelta(0))
    years = rng.choice([1, 2, 3, 5, 7])
    maturity = quarter_20th(trade.year + years, rng.choice([3, 6, 9, 12]))
    while maturity.weekday() >= 5:
        maturity = quarter_20th(maturity.year, maturity.month + 3)
    return dict(valuation=valuation, trade=trade, maturity=maturity, convention=rng.choice([0, 1]),
                calendar=rng.random() < 0.7, day_counter=rng.choice([0, 1]), coupon=rng.choice([0.01, 0.05, 0.0125]),
                notional=rng.choice([1e7, -1e7, 3e6, -2.5e7]), recovery=rng.choice([0.4, 0.25]))


def curves_at(valuation, rng, level=None):
    ref = valuation.isoformat()
    pillars = [(valuation + dt.timedelta(days=d)).isoformat() for d in (182, 365, 730, 1826, 3652)]
    level = rng.uniform(0.0, 0.025) if level is None else level
    zeros = [level + rng.uniform(-0.002, 0.002) for _ in pillars]
    y = kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)
    quotes = {"1Y": rng.uniform(30, 300)}
    for k, nxt in (("1Y", "2Y"), ("2Y", "3Y"), ("3Y", "5Y")):
        quotes[nxt] = quotes[k] + rng.uniform(0, 60)
    c = kez.MCreditCurve(ref, json.dumps({k: round(v, 2) for k, v in quotes.items()}), y.getHandler(), 0.4, 3, 2,
                         CAL.getHandler(), 1, 1)
    return y, c


def adapter_for(case, y, c):
    swap = kez.MCreditDefaultSwap(abs(case["notional"]), case["trade"].isoformat(), case["maturity"].isoformat(),
                                  case["valuation"].isoformat(), case["coupon"], case["recovery"], CAL.getHandler(),
                                  case["day_counter"], case["convention"], "X")
    a = kez.CdsAdapter(swap, "X", "X")
    a.setCreditCurve(c)
    a.setYieldCurve(y.getHandler())
    if case["calendar"]:
        a.setCalendar(CAL)
    a.setNotional(case["notional"])
    return a


def hand_value(case, y, c, schedule):
    pays, starts, ends = schedule
    q = lambda d: c.NoDefaultProbability(d.isoformat())
    df = lambda d: y.DiscountFactor(d.isoformat())
    per_year = 360.0 if case["day_counter"] == 0 else 365.0
    N, s, R = case["notional"], case["coupon"], case["recovery"]
    protection = (1 - R) * N * sum((q(a) - q(e + ONE)) * df(p) for p, a, e in zip(pays, starts, ends))
    premium = N * s * sum((e + ONE - a).days / per_year * q(e + ONE) * df(p) for p, a, e in zip(pays, starts, ends))
    return protection, premium


def top(records):
    return {r.metric_name: r.value for r in records if not r.bucket_spec.bucket_value}


def qd(d):
    return ql.Date(d.day, d.month, d.year)


@pytest.mark.parametrize("seed", range(8))
def test_conventions_and_trade_dates_on_every_route(seed):
    rng = random.Random(7100 + seed)
    for _ in range(6):
        case = draw_case(rng)
        V, T, M = case["valuation"], case["trade"], case["maturity"]
        if V > M:
            continue
        y, c = curves_at(V, rng)
        a = adapter_for(case, y, c)
        schedule = hand_schedule(T, V, M, case["convention"], case["calendar"])
        pays, starts, ends = schedule
        rows = list(a.calculateCdsSchedule())
        # Schedule route: every row's dates.
        assert [(r.acc_start, r.acc_end, r.pay_date) for r in rows] == \
            [(s.isoformat(), e.isoformat(), p.isoformat()) for p, s, e in zip(pays, starts, ends)], case

        protection, premium = hand_value(case, y, c, schedule)
        v = top(a.calculateValuationMetrics())
        assert v["PV_PROTECTION"] == pytest.approx(protection, rel=1e-12), case
        assert v["PV_PREMIUM"] == pytest.approx(premium, rel=1e-12), case
        pv = protection - premium
        scale = 1e-9 * abs(case["notional"])
        assert v["PV"] == pytest.approx(pv, rel=1e-11, abs=scale), case
        per_year = 360.0 if case["day_counter"] == 0 else 365.0
        step_in_today = V + ONE
        upto = min(step_in_today, ends[0] + ONE)
        accrued = -case["notional"] * case["coupon"] * max(0, (upto - starts[0]).days) / per_year
        assert v["ACCRUED_INTEREST"] == pytest.approx(accrued, rel=1e-12, abs=1e-9), case
        assert v["CLEAN_MTM"] == pytest.approx(pv - accrued, rel=1e-11, abs=scale), case

        # The curve-argument price and the zero-shock repricing read the same legs.
        assert a.calculatePriceWithCurve(y.getHandler()) == pytest.approx(pv, rel=1e-11, abs=scale), case
        ids = list(a.getRequiredMarketDataIDs())
        scenario = kez.UnifiedMarketScenario()
        scenario.setCreditCurve(ids[0], c.getHandler())
        scenario.setYieldCurve(ids[1], y.getHandler())
        assert a.reprice(scenario) == pytest.approx(pv, rel=1e-11, abs=scale), case

        # P&L: from a previous market (another credit curve and discount curve) to today's.
        y0, c0 = curves_at(V, rng)
        a.setPrevCreditCurve(c0)
        a.setPrevYieldCurve(y0.getHandler())
        pnl = top(a.calculateAttributionMetrics())
        before = hand_value(case, y0, c0, schedule)
        assert pnl["ATTRIBUTION_TOTAL"] == pytest.approx(pv - (before[0] - before[1]), rel=1e-9, abs=scale), case

        # Settlement flow: defaults from the protection start to maturity.
        settlement = [f for leg in a.calculateCashflows(False) for f in leg if f.flow_type == "SETTLEMENT"][0]
        protected_from = T + ONE if T > V else V
        expected = (c.NoDefaultProbability(protected_from.isoformat()) -
                    c.NoDefaultProbability(M.isoformat())) * (1 - case["recovery"]) * case["notional"]
        assert settlement.amount == pytest.approx(expected, rel=1e-12, abs=scale), case
        # The credit-risk records on the same rule: the expected loss is that flow, and a default now
        # pays (1 - R) N only to a trade already begun, the value PV being lost either way.
        risk = top(a.calculateCreditRiskMetrics())
        assert risk["EXPECTED_LOSS"] == pytest.approx(expected, rel=1e-12, abs=scale), case
        payout = 0.0 if T > V else (1 - case["recovery"]) * case["notional"]
        assert risk["JUMP_TO_DEFAULT"] == pytest.approx(payout - pv, rel=1e-11, abs=scale), case

        # QuantLib's midpoint engine on the hand schedule and the kez curves.
        today = qd(V)
        ql.Settings.instance().evaluationDate = today
        grid = {today + 7 * k for k in range(1, 500)}
        for p, s, e in zip(pays, starts, ends):
            grid.update({qd(s), qd(p), qd(e), qd(e) + 1})
        grid = sorted(d for d in grid if d > today)
        yq = ql.YieldTermStructureHandle(ql.DiscountCurve(
            [today] + grid, [1.0] + [y.DiscountFactor(d.ISO()) for d in grid], ql.Actual365Fixed()))
        sq = ql.DefaultProbabilityTermStructureHandle(ql.SurvivalProbabilityCurve(
            [today] + grid, [1.0] + [c.NoDefaultProbability(d.ISO()) for d in grid], ql.Actual365Fixed()))
        dates = [qd(starts[0])] + [qd(p) for p in pays[:-1]] + [qd(M)]
        side = ql.Protection.Buyer if case["notional"] > 0 else ql.Protection.Seller
        dc = ql.Actual360() if case["day_counter"] == 0 else ql.Actual365Fixed()
        q = ql.CreditDefaultSwap(side, abs(case["notional"]), case["coupon"], ql.Schedule(dates), ql.Unadjusted, dc,
                                 False, True, dates[0], ql.FaceValueClaim(), ql.Actual360(True))
        q.setPricingEngine(ql.MidPointCdsEngine(sq, case["recovery"], yq))
        assert v["PV_PROTECTION"] == pytest.approx(q.defaultLegNPV(), rel=5e-3), case
        if case["day_counter"] == 0:
            last = q.coupons()[-1]
            sign = 1.0 if case["notional"] > 0 else -1.0
            fix = sign * last.amount() * yq.discount(qd(M)) * (sq.survivalProbability(qd(M) + 1) -
                                                               sq.survivalProbability(qd(M)))
            assert v["PV_PREMIUM"] == pytest.approx(-q.couponLegNPV() + fix, rel=1e-6), case


# ---------------------------------------------------------------- quote CDSs on each day count

CODE_TEXTS = {0: ["Act360", "ACT/360", "Actual/360", "A360"], 1: ["Act365Fixed", "ACT/365F", "A365F"],
              6: ["ActActISDA", "ACT/ACT", "Actual/Actual (ISDA)"], 2: ["30E/360", "Eurobond Basis"],
              5: ["Bond Basis", "360/360"], 10: ["NL/365", "Act365Leap"]}
TENOR_YEARS = {"2Y": 2, "3Y": 3, "4Y": 4, "5Y": 5}


def dressed(rng, text):
    text = "".join(ch.upper() if rng.random() < 0.5 else ch.lower() for ch in text)
    return rng.choice(["", " ", "\t", "  "]) + text + rng.choice(["", " ", "\n", "\t"])


def day_file(V, zeros, quotes, day_counter_text):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "KEZ_MARKET_DATA_%s.json" % V.strftime("%Y%m%d"))
    entry = {"curve_id": "X", "referenceDate": V.isoformat(), "yield_curve": "E", "Tenors": list(quotes),
             "Spreads": list(quotes.values())}
    if day_counter_text is not None:
        entry["DayCounter"] = day_counter_text
    with open(path, "w") as out:
        json.dump({"valuation_date": V.isoformat(),
                   "YieldCurve": [{"curve_id": "E", "referenceDate": V.isoformat(),
                                   "Tenors": ["6M", "1Y", "2Y", "5Y", "10Y"], "ZeroRates": zeros}],
                   "CreditCurve": [entry]}, out)
    return path


def read_by_each_reader(path, V):
    raw = kez.MRawMarketManager(os.path.dirname(path))
    out = [("raw", raw.getCreditCurve("X", V.isoformat()), raw.getYieldCurve("E", V.isoformat()), raw.lastError())]
    for name, store, load in (("snapshot", kez.MLiveMarketDataStore(), "loadSnapshot"),
                              ("json", kez.MMarketDataJsonReader(), "loadFromFile")):
        ok = getattr(store, load)(path)
        out.append((name, store.getCreditCurve("X") if ok else None, store.getYieldCurve("E") if ok else None,
                    store.lastError()))
    return out


def par_mark(V, credit, discount, tenor, spread_bp, day_counter):
    """The clean mark of a CDS at the quoted spread, in running spread, as a fraction of that spread."""
    maturity = dt.date(V.year + TENOR_YEARS[tenor], 12, 20).isoformat()
    a = kez.CdsAdapter(kez.MCreditDefaultSwap(1e7, V.isoformat(), maturity, V.isoformat(), spread_bp / 1e4, 0.4,
                                              CAL.getHandler(), day_counter, 1, "X"), "X", "X")
    a.setCreditCurve(credit)
    a.setYieldCurve(discount.getHandler())
    a.setCalendar(CAL)
    v = top(a.calculateValuationMetrics())
    return v["CLEAN_MTM"] / (1e7 * v["RPV01"]) / (spread_bp / 1e4)


@pytest.mark.parametrize("seed", range(6))
def test_quote_cds_day_count_on_each_reader(seed):
    rng = random.Random(9300 + seed)
    V = dt.date(2025, 1, 6) + dt.timedelta(days=rng.randint(0, 1200))
    zeros = [rng.uniform(0.0, 0.04) for _ in range(5)]
    quotes = {"6M": round(rng.uniform(20, 150), 1)}
    for k, nxt in (("6M", "1Y"), ("1Y", "2Y"), ("2Y", "3Y"), ("3Y", "4Y"), ("4Y", "5Y")):
        quotes[nxt] = round(quotes[k] + rng.uniform(0, 25), 1)
    code = rng.choice(sorted(CODE_TEXTS))
    text = dressed(rng, rng.choice(CODE_TEXTS[code]))
    tenor = rng.choice(sorted(TENOR_YEARS))
    path = day_file(V, zeros, quotes, text)
    for reader, credit, discount, error in read_by_each_reader(path, V):
        where = (seed, reader, repr(text), code, V.isoformat())
        assert credit is not None and discount is not None, (where, error)
        built = kez.MCreditCurve(V.isoformat(), json.dumps(quotes), discount.getHandler(), 0.4, 3, 2,
                                 CAL.getHandler(), code, 1)
        for years in (0.5, 1.5, 3.2, 6.0):
            d = (V + dt.timedelta(days=int(365 * years))).isoformat()
            assert credit.NoDefaultProbability(d) == pytest.approx(built.NoDefaultProbability(d), abs=1e-12), where
        # A CDS on the quotes' day count marks at par on its own quote; on Act/360 against an
        # Act/365F curve (or the reverse) it does not.
        assert abs(par_mark(V, credit, discount, tenor, quotes[tenor], code)) < 0.005, where
        if code in (0, 1):
            other = 1 - code
            assert abs(par_mark(V, credit, discount, tenor, quotes[tenor], other)) > 0.009, where
    # Without the key the readers keep Act/Act ISDA.
    for reader, credit, discount, error in read_by_each_reader(day_file(V, zeros, quotes, None), V):
        built = kez.MCreditCurve(V.isoformat(), json.dumps(quotes), discount.getHandler(), 0.4, 3, 2,
                                 CAL.getHandler(), 6, 1)
        d = (V + dt.timedelta(days=1000)).isoformat()
        assert credit.NoDefaultProbability(d) == pytest.approx(built.NoDefaultProbability(d), abs=1e-12), reader


@pytest.mark.parametrize("text", ["Act/361", "bogus", "NL/360", "30/360 US"])
def test_unknown_quote_day_count_text_is_refused_by_each_reader(text):
    V = dt.date(2026, 8, 12)
    path = day_file(V, [0.02] * 5, {"1Y": 70, "5Y": 120}, dressed(random.Random(text), text))
    for reader, credit, _discount, error in read_by_each_reader(path, V):
        assert credit is None, reader


@pytest.mark.parametrize("seed", range(3))
def test_the_swaps_own_price_through_a_credit_linked_note(seed):
    # The product's own price (the note's value less its bond's), which integrates protection and pays
    # the accrued premium on default, against QuantLib's IntegralCdsEngine (daily steps) with accrual
    # settled on default on the hand schedule (a calendar: the product rolls its own dates), Act/360
    # swaps with the last period counting its last day: within 0.3 % of the protection leg. Trades dated
    # on or after the valuation date.
    rng = random.Random(8200 + seed)
    done = 0
    while done < 4:
        case = draw_case(rng)
        V, T, M = case["valuation"], case["trade"], case["maturity"]
        if V > M or T < V:
            continue
        done += 1
        case.update(calendar=True, day_counter=0, notional=abs(case["notional"]))
        y, c = curves_at(V, rng)
        pays, starts, ends = hand_schedule(T, V, M, case["convention"], True)
        bond = kez.MFixedRateBond(CAL, V.isoformat(), (V + dt.timedelta(days=3000)).isoformat(), 1, 0.03, 1)
        swap = kez.MCreditDefaultSwap(case["notional"], T.isoformat(), M.isoformat(), V.isoformat(), case["coupon"],
                                      case["recovery"], CAL.getHandler(), 0, case["convention"], "X")
        note = kez.ClnAdapter(bond, swap, "C", "T")
        note.setCreditCurve(c)
        note.setYieldCurve(y)
        note.setNotional(1e6)
        price = top(note.calculateValuationMetrics())["PV"] - 1e6 / 100.0 * bond.Price(y)
        today = qd(V)
        ql.Settings.instance().evaluationDate = today
        grid = [today + k for k in range(1, (M - V).days + 10)]
        yq = ql.YieldTermStructureHandle(ql.DiscountCurve(
            [today] + grid, [1.0] + [y.DiscountFactor(d.ISO()) for d in grid], ql.Actual365Fixed()))
        sq = ql.DefaultProbabilityTermStructureHandle(ql.SurvivalProbabilityCurve(
            [today] + grid, [1.0] + [c.NoDefaultProbability(d.ISO()) for d in grid], ql.Actual365Fixed()))
        dates = [qd(starts[0])] + [qd(p) for p in pays[:-1]] + [qd(M)]
        q = ql.CreditDefaultSwap(ql.Protection.Buyer, case["notional"], case["coupon"], ql.Schedule(dates),
                                 ql.Unadjusted, ql.Actual360(), True, True, dates[0], ql.FaceValueClaim(),
                                 ql.Actual360(True), False)
        q.setPricingEngine(ql.IntegralCdsEngine(ql.Period(1, ql.Days), sq, case["recovery"], yq))
        assert price == pytest.approx(q.NPV(), abs=3e-3 * abs(q.defaultLegNPV())), case


@pytest.mark.parametrize("seed", range(3))
def test_seasoned_swaps_own_price_through_a_credit_linked_note(seed):
    # Trades dated before the valuation date, on both conventions, one of each draw with a single
    # period left (maturity on the next quarter's 20th). QuantLib's leg builder takes its last-period
    # day counter only for a schedule of two coupons or more: a single coupon there would leave out
    # the maturity day (1 day in 89, 1.1 % of the coupon) that kez and QuantLib's longer swaps count,
    # so its day counter counts the last day too.
    rng = random.Random(8600 + seed)
    done = 0
    while done < 4:
        case = draw_case(rng)
        V, T = case["valuation"], case["trade"]
        if T >= V:
            continue
        if done % 2 == 0:
            M = quarter_20th(V.year, 3 * ((V.month - 1) // 3 + 1))
            if M <= V + dt.timedelta(days=7):
                M = quarter_20th(M.year, M.month + 3)
            if M.weekday() >= 5:
                continue
            case["maturity"] = M
        M = case["maturity"]
        if V > M:
            continue
        done += 1
        case.update(calendar=True, day_counter=0, notional=abs(case["notional"]))
        y, c = curves_at(V, rng)
        pays, starts, ends = hand_schedule(T, V, M, case["convention"], True)
        bond = kez.MFixedRateBond(CAL, V.isoformat(), (V + dt.timedelta(days=3000)).isoformat(), 1, 0.03, 1)
        swap = kez.MCreditDefaultSwap(case["notional"], T.isoformat(), M.isoformat(), V.isoformat(), case["coupon"],
                                      case["recovery"], CAL.getHandler(), 0, case["convention"], "X")
        note = kez.ClnAdapter(bond, swap, "C", "T")
        note.setCreditCurve(c)
        note.setYieldCurve(y)
        note.setNotional(1e6)
        price = top(note.calculateValuationMetrics())["PV"] - 1e6 / 100.0 * bond.Price(y)
        today = qd(V)
        ql.Settings.instance().evaluationDate = today
        grid = [today + k for k in range(1, (M - V).days + 10)]
        yq = ql.YieldTermStructureHandle(ql.DiscountCurve(
            [today] + grid, [1.0] + [y.DiscountFactor(d.ISO()) for d in grid], ql.Actual365Fixed()))
        sq = ql.DefaultProbabilityTermStructureHandle(ql.SurvivalProbabilityCurve(
            [today] + grid, [1.0] + [c.NoDefaultProbability(d.ISO()) for d in grid], ql.Actual365Fixed()))
        dates = [qd(starts[0])] + [qd(p) for p in pays[:-1]] + [qd(M)]
        coupon_dc = ql.Actual360(True) if len(pays) == 1 else ql.Actual360()
        q = ql.CreditDefaultSwap(ql.Protection.Buyer, case["notional"], case["coupon"], ql.Schedule(dates),
                                 ql.Unadjusted, coupon_dc, True, True, dates[0], ql.FaceValueClaim(),
                                 ql.Actual360(True), False)
        q.setPricingEngine(ql.IntegralCdsEngine(ql.Period(1, ql.Days), sq, case["recovery"], yq))
        assert price == pytest.approx(q.NPV(), abs=3e-3 * abs(q.defaultLegNPV())), (case, len(pays))
