"""Seeded sweep of vanilla options and futures over their own terms and over every route a figure
takes: the product's methods, the adapter's records, a book of a long and an equal short, and the
futures on a calendar of each currency of data/Holidays.txt.

- The dated form with a spot (MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate,
  strike, rd, rf, vol, premiumDate, dayCount, exercise, method, buySell, notional, paths, sameDayTime,
  calendar)) under every method its help lists for the exercise, bought and sold, notionals 1 to 1e6.
  Rates are simple over the n days to expiry on Act/360, read as the continuous r = ln(1 + r_s n /
  360) / (n / 365); Europeans against QuantLib's blackFormula on F = S e^((rd - rf) Td), discount
  e^(-rd Td), sigma sqrt(T), T = n / 365 and Td from the spot date (two business days on) to the
  delivery; Americans against QuantLib's FdBlackScholesVanillaEngine on the spot.
- American Greeks of every method that has its own (1 Barone-Adesi-Whaley, 4 the tree, 6 and 7 the
  grid) at volatilities from 1 % to 150 % and spots from deep out of the money to the exercise
  boundary: methods 6 and 7 against QuantLib's grid (delta(), gamma(); vega by sigma +- min(1 point,
  sigma / 20), rho by r +- 1 bp), method 4's gamma against it too, method 1 against central
  differences of QuantLib's BaroneAdesiWhaleyApproximationEngine. Records are N S delta, N S gamma,
  N vega per point, signed by the side; the product's Delta, Gamma and Vega are the records'.
- A book (MOptionPortfolioAdapter) of a bought and an equal sold option nets every signed record to 0
  and a book of two equal longs doubles one.
- The equity and commodity option adapters with a flat volatility surface set, Europeans and American
  methods 1, 4, 6 and 7: `reprice` of an empty scenario is the PV record (a European's Black-Scholes
  on the surface), and a sold option's repricing of a shocked spot or surface is minus the bought one's.
- Both futures on a calendar of each currency: every record in that currency, rate risk on that
  currency's curve; a size or price whose position value overflows, a multiplier not above 0 and a
  negative trade price raise ValueError naming the argument.
"""
import datetime
import json
import math
import os
import random

import pytest

import kez
from conftest import SEED, cases

ql = pytest.importorskip("QuantLib")

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")
REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


@pytest.fixture(autouse=True)
def _cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def process(S, sigma, r, q):
    spot, vol, rate = ql.SimpleQuote(S), ql.SimpleQuote(sigma), ql.SimpleQuote(r)
    p = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(spot), ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, ql.QuoteHandle(rate), DC, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), ql.QuoteHandle(vol), DC)))
    return p, spot, vol, rate


def american(call, K, days):
    return ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                            ql.AmericanExercise(REF, REF + days))


def central(option, quote, x, h):
    quote.setValue(x + h)
    up = option.NPV()
    quote.setValue(x - h)
    down = option.NPV()
    quote.setValue(x)
    return up, down


def peer_grid(call, S, K, sigma, r, q, days, grid=1000):
    """QuantLib FD value, delta, gamma, vega per point and rho per 1 % of one American option."""
    ql.Settings.instance().evaluationDate = REF
    p, _, vol, rate = process(S, sigma, r, q)
    o = american(call, K, days)
    o.setPricingEngine(ql.FdBlackScholesVanillaEngine(p, grid, grid))
    out = dict(pv=o.NPV(), delta=o.delta(), gamma=o.gamma())
    h = min(0.01, sigma / 20.0)
    up, down = central(o, vol, sigma, h)
    out["vega"] = (up - down) / (2.0 * h) / 100.0
    up, down = central(o, rate, r, 1e-4)
    out["rho"] = (up - down) / 2e-4 / 100.0
    return out


def peer_baw(call, S, K, sigma, r, q, days):
    """Central differences of QuantLib's Barone-Adesi-Whaley value, one unit."""
    ql.Settings.instance().evaluationDate = REF
    p, spot, vol, rate = process(S, sigma, r, q)
    o = american(call, K, days)
    o.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(p))
    pv, h = o.NPV(), S * 1e-5
    up, down = central(o, spot, S, h)
    out = dict(pv=pv, delta=(up - down) / (2.0 * h), gamma=(up - 2.0 * pv + down) / (h * h))
    up, down = central(o, vol, sigma, 1e-4)
    out["vega"] = (up - down) / 2e-4 / 100.0
    up, down = central(o, rate, r, 1e-5)
    out["rho"] = (up - down) / 2e-5 / 100.0
    return out


def records(adapter):
    out = {}
    for r in adapter.calculateValuationMetrics() + adapter.calculateRiskMetrics():
        out.setdefault(r.metric_name, r)
    return out


# ------------------------------------------------------------------ the dated form with a spot

EUROPEAN_METHODS = {1: 1e-6, 4: 0.02, 6: 0.01, 10: 0.03}
# Barone-Adesi-Whaley is an approximation (0.14 % to 4 % above the grid with expiry, at-the-money).
AMERICAN_METHODS = {1: 0.04, 3: 0.02, 4: 0.02, 6: 0.01, 7: 0.01}
REFERENCE = datetime.date(2025, 1, 2)
SPOT_DATE = datetime.date(2025, 1, 6)  # two business days after Thursday 2 January 2025
# The option keeps the calendar's handle only: the calendar outlives every option built on it.
CALENDAR = kez.MCalendar()


@pytest.mark.parametrize("row", range(cases(6)))
def test_dated_spot_form_every_method_side_and_notional(row):
    rng = random.Random(SEED * 3000 + row)
    days = rng.choice([91, 182, 365, 730])
    expiry = REFERENCE + datetime.timedelta(days=days)
    S = rng.uniform(20.0, 300.0)
    K = S * math.exp(rng.uniform(-0.4, 0.4))
    vol = rng.uniform(0.05, 0.8)
    rd_s, rf_s = rng.uniform(0.0, 0.08), rng.uniform(0.0, 0.05)
    call = rng.random() < 0.5
    notional = rng.choice([1.0, 1000.0, 1e6])
    T, Td = days / 365.0, (expiry - SPOT_DATE).days / 365.0
    rd, rf = math.log(1.0 + rd_s * days / 360.0) / T, math.log(1.0 + rf_s * days / 360.0) / T
    cal = CALENDAR
    for exercise, methods in ((0, EUROPEAN_METHODS), (1, AMERICAN_METHODS)):
        if exercise == 0:
            reference = ql.blackFormula(ql.Option.Call if call else ql.Option.Put, K, S * math.exp((rd - rf) * Td),
                                        vol * math.sqrt(T), math.exp(-rd * Td))
        else:
            reference = peer_grid(call, S, K, vol, rd, rf, days, grid=400)["pv"]
        scale = max(reference, 0.4 * S * vol * math.sqrt(T))
        for method, tol in methods.items():
            def build(buy_sell, size):
                return kez.MVanillaOption(0 if call else 1, REFERENCE.isoformat(), S, expiry.isoformat(),
                                          expiry.isoformat(), K, rd_s, rf_s, vol, REFERENCE.isoformat(), 1, exercise,
                                          method, buy_sell, size, 20000, 0.0, cal.getHandler())
            unit = -build(1, 1.0).Price()
            assert abs(unit - reference) <= tol * scale, (exercise, method, call, unit, reference)
            bought, sold = build(1, notional), build(-1, notional)
            assert -bought.Price() == pytest.approx(notional * unit, rel=1e-9, abs=1e-9 * notional)
            assert sold.Price() == pytest.approx(-bought.Price(), rel=1e-9, abs=1e-9 * notional)
            pv = records(kez.EquityOptionAdapter(sold, "X"))["PV"]
            assert pv.value == pytest.approx(-notional * unit, rel=1e-9, abs=1e-9 * notional)


@pytest.mark.parametrize("exercise", [0, 1])
@pytest.mark.parametrize("notional,buy_sell", [(-1.0, 1), (-1e6, -1), (1.0, 0), (1.0, 2)])
def test_dated_spot_form_refuses_negative_notional_and_bad_side(notional, buy_sell, exercise):
    with pytest.raises(ValueError, match="notional" if notional < 0 else "buySell"):
        kez.MVanillaOption(1, "2025-01-02", 100.0, "2026-01-02", "2026-01-02", 105.0, 0.03, 0.01, 0.2, "2025-01-02", 1,
                           exercise, 6, buy_sell, notional, 10000, 0.0, CALENDAR.getHandler())


# ------------------------------------------------------------------ American Greeks of every method

def draw_american(rng):
    call = rng.random() < 0.5
    sigma = math.exp(rng.uniform(math.log(0.01), math.log(1.5)))
    days = rng.choice([30, 80, 182, 365, 730])
    T = days / 365.0
    # Calls are exercised early on a dividend yield above the rate, puts on a rate above the yield.
    r, q = rng.uniform(0.0, 0.08), rng.uniform(0.0, 0.08)
    K = 100.0
    # Moneyness in units of the option's spread: from 3 out of the money to 3 in (deep in the money
    # reaches the exercise boundary).
    z = rng.uniform(-3.0, 3.0) * sigma * math.sqrt(T)
    S = K * math.exp(z if call else -z)
    return call, S, K, sigma, r, q, days


def build_times(case, side, N, method):
    call, S, K, sigma, r, q, days = case
    T = days / 365.0
    return kez.MVanillaOption(0 if call else 1, K, sigma, T, T, r, q, S, side, N, 1, method)


def check_greeks(case, side, N, method, ref, atm, tol_delta, tol_gamma, tol_vega, near_boundary, floor=1e-3):
    call, S = case[0], case[1]
    option = build_times(case, side, N, method)
    rec = {k: v.value for k, v in records(kez.EquityOptionAdapter(option, "X")).items()}
    assert rec["PV"] == pytest.approx(side * N * ref["pv"], rel={1: 2e-4, 4: 2e-2}.get(method, 5e-4),
                                      abs=floor * N * atm["pv"]), "PV"
    assert rec["DELTA"] == pytest.approx(side * N * S * ref["delta"], rel=tol_delta,
                                         abs=floor * N * S * abs(atm["delta"])), "DELTA"
    assert side * rec["GAMMA"] >= 0.0, "GAMMA sign"
    if not near_boundary:
        assert rec["GAMMA"] == pytest.approx(side * N * S * ref["gamma"], rel=tol_gamma,
                                             abs=floor * N * S * atm["gamma"]), "GAMMA"
    if tol_vega:
        assert rec["VEGA"] == pytest.approx(side * N * ref["vega"], rel=tol_vega, abs=1e-3 * N * atm["vega"]), "VEGA"
        assert option.Rho(True) == pytest.approx(side * N * ref["rho"], rel=tol_vega,
                                                 abs=1e-3 * N * abs(atm["rho"])), "Rho"
    # The product's own figures and the records agree (where the records re-create the option and
    # difference its value, within those differences' truncation).
    assert option.Delta(True, True) * S == pytest.approx(rec["DELTA"], rel=2e-3, abs=1e-6 * N * S)
    assert option.Gamma(False, True) * 100.0 == pytest.approx(rec["GAMMA"], rel=2e-3, abs=1e-6 * N * S * atm["gamma"])
    assert option.Vega(True, True) == pytest.approx(rec["VEGA"], rel=1e-6, abs=1e-9 * N)


@pytest.mark.parametrize("row", range(cases(5)))
def test_american_greeks_of_every_method(row):
    rng = random.Random(SEED * 4000 + row)
    case = draw_american(rng)
    call, S, K, sigma, r, q, days = case
    side, N = rng.choice([1, -1]), rng.choice([1.0, 100.0, 30000.0])
    grid, grid_atm = peer_grid(*case), peer_grid(call, K, K, sigma, r, q, days)
    intrinsic = max(S - K, 0.0) if call else max(K - S, 0.0)
    # Within two grid steps of the exercise boundary the gamma jumps from 0 to its largest value:
    # there it is only required to be of the position's sign.
    near = grid["pv"] - intrinsic < 5e-3 * K
    for method in (6, 7):
        check_greeks(case, side, N, method, grid, grid_atm, 0.01, 0.03, 0.03, near)
    # The tree's gamma from its nodes, its delta from re-priced trees: within the error of its 100
    # steps, a hundredth of the at-the-money figure far out of the money.
    check_greeks(case, side, N, 4, grid, grid_atm, 0.02, 0.05, None, near, floor=1e-2)
    baw, baw_atm = peer_baw(*case), peer_baw(call, K, K, sigma, r, q, days)
    baw_near = baw["pv"] - intrinsic < 1e-6 * K
    check_greeks(case, side, N, 1, baw, baw_atm, 2e-3, 0.01, 0.01, baw_near)


# ------------------------------------------------------------------ a book of a long and a short

@pytest.mark.parametrize("row", range(cases(4)))
def test_book_of_a_long_and_an_equal_short_nets_to_zero(row):
    rng = random.Random(SEED * 5000 + row)
    case = draw_american(rng)
    method = rng.choice([1, 4, 6, 7])
    exercise = rng.choice([0, 1]) if method in (1, 4, 6) else 1
    N = rng.choice([1.0, 1000.0, 1e6])
    call, S, K, sigma, r, q, days = case
    T = days / 365.0

    def adapter(side):
        return kez.EquityOptionAdapter(kez.MVanillaOption(0 if call else 1, K, sigma, T, T, r, q, S, side, N, exercise,
                                                          method), "X")

    single = {k: v.value for k, v in records(adapter(1)).items()}
    net, double = kez.MOptionPortfolioAdapter("NET"), kez.MOptionPortfolioAdapter("TWO")
    members = [adapter(1), adapter(-1), adapter(1), adapter(1)]
    net.addAdapter(members[0])
    net.addAdapter(members[1])
    double.addAdapter(members[2])
    double.addAdapter(members[3])
    totals = {r.metric_name: r.value for r in net.calculateValuationMetrics() + net.calculateRiskMetrics()}
    twice = {r.metric_name: r.value for r in double.calculateValuationMetrics() + double.calculateRiskMetrics()}
    for name in ("PV", "DELTA", "GAMMA", "VEGA", "THETA"):
        assert totals[name] == pytest.approx(0.0, abs=1e-9 * max(1.0, abs(single[name]))), name
        assert twice[name] == pytest.approx(2.0 * single[name], rel=1e-9, abs=1e-12), name


# ------------------------------------------------------------------ futures on each currency's calendar

CURRENCIES = ["AUD", "CAD", "CHF", "CNY", "EUR", "GBP", "JPY", "USD"]


def equity_future(calendar=None, q=3.0, m=200.0, spot=6800.0, trade=6750.0, mkt=6790.0):
    extra = (calendar,) if calendar is not None else ()
    return kez.MEquityFuture("000905.SH", "IC2512", q, m, 1, "2025-10-08", "2025-12-19", "2025-12-22", spot, trade,
                             mkt, 2, *extra)


def commodity_future(calendar=None, q=4.0, m=1000.0, spot=905.0, trade=900.0, mkt=906.5):
    extra = (calendar,) if calendar is not None else ()
    return kez.MCommodityFuture("AU", "AU2602", q, m, 1, "2025-10-08", "2026-02-16", "2026-02-16", spot, trade, mkt, 1,
                                *extra)


@pytest.mark.parametrize("currency", CURRENCIES)
def test_futures_take_their_calendars_currency(currency):
    cal = kez.MCalendar(f'["{currency}"]', HOLIDAYS, True)
    for adapter in (kez.EquityFutureAdapter(equity_future(cal), "IC", "T"),
                    kez.CommodityFutureAdapter(commodity_future(cal), "AU", "T")):
        out = adapter.calculateValuationMetrics() + adapter.calculateRiskMetrics()
        assert out and all(r.currency == currency for r in out), {r.metric_name: r.currency for r in out}
        for r in out:
            if r.metric_name == "DV01" and r.risk_factor_id.startswith("IR:"):
                assert r.risk_factor_id.endswith(":" + currency), r.risk_factor_id
            assert math.isfinite(r.value) or r.provenance != kez.MetricProvenance_NORMAL, r.metric_name


BAD_FUTURE_TERMS = [
    ("q", 1e308, "contractQuantity"), ("m", 1e308, "contractMultiplier"), ("spot", 1e308, "spotPrice"),
    ("mkt", 1e308, "marketPrice"), ("trade", 1e308, "tradePrice"), ("m", 0.0, "contractMultiplier"),
    ("m", -200.0, "contractMultiplier"), ("trade", -6750.0, "tradePrice"),
]


@pytest.mark.parametrize("currency", ["CNY", "USD"])
@pytest.mark.parametrize("term,value,name", BAD_FUTURE_TERMS, ids=[f"{t}={v}" for t, v, _ in BAD_FUTURE_TERMS])
@pytest.mark.parametrize("kind", ["equity", "commodity"])
def test_futures_refuse_terms_that_are_no_position(kind, term, value, name, currency):
    cal = kez.MCalendar(f'["{currency}"]', HOLIDAYS, True)
    with pytest.raises(ValueError, match=name):
        (equity_future if kind == "equity" else commodity_future)(cal, **{term: value})


@pytest.mark.parametrize("row", range(cases(6)))
def test_futures_over_direction_size_and_multiplier(row):
    # The position's sign is that of lots x direction (a short is a negative contractQuantity or
    # direction -1): at market price M and trade price K, PV = MARKET_VALUE = q m M d, COST_BASIS =
    # q m K d, QUANTITY = q d, UNREALIZED_PNL = q m (M - K) d; an equal opposite position negates each.
    rng = random.Random(SEED * 6000 + row)
    q = rng.choice([1.0, 3.0, 250.0, 1e4]) * rng.choice([1, -1])
    m = rng.choice([1.0, 10.0, 200.0, 1000.0])
    d = rng.choice([1, -1])
    M = rng.uniform(100.0, 9000.0)
    K = M * rng.uniform(0.8, 1.2)
    cal = kez.MCalendar(f'["{rng.choice(CURRENCIES)}"]', HOLIDAYS, True)
    for kind in ("equity", "commodity"):
        def adapter(lots):
            if kind == "equity":
                f = kez.MEquityFuture("000905.SH", "IC2512", lots, m, d, "2025-10-08", "2025-12-19", "2025-12-22",
                                      M * 1.001, K, M, 1, cal)
                return kez.EquityFutureAdapter(f, "IC", "T")
            f = kez.MCommodityFuture("AU", "AU2602", lots, m, d, "2025-10-08", "2026-02-16", "2026-02-16", M * 0.999,
                                     K, M, 1, cal)
            return kez.CommodityFutureAdapter(f, "AU", "T")
        ra, rb = records(adapter(q)), records(adapter(-q))
        expected = {"PV": q * m * M * d, "MARKET_VALUE": q * m * M * d, "COST_BASIS": q * m * K * d,
                    "QUANTITY": q * d, "UNREALIZED_PNL": q * m * (M - K) * d}
        for name, value in expected.items():
            assert ra[name].value == pytest.approx(value, rel=1e-9), (kind, name)
            assert rb[name].value == pytest.approx(-value, rel=1e-9), (kind, name)
        for name in ("NPV", "DELTA"):
            assert rb[name].value == pytest.approx(-ra[name].value, rel=1e-12, abs=1e-9), (kind, name)


# ------------------------------------------------------------------ scenario repricing with a surface

def flat_surface(spot, vol, rate, dividend):
    """A surface of one implied volatility on a flat curve: the adapters re-create the option on it."""
    iso = lambda d: (REFERENCE + datetime.timedelta(days=d)).isoformat()
    pillars = json.dumps([iso(d) for d in (365, 730, 1825, 3650, 7300)])
    keep = kez.MYieldCurve(REFERENCE.isoformat(), pillars, json.dumps([rate] * 5), 366, 1, 2)
    expiries, strikes = [], []
    for d in (1, 30, 365, 3650, 7300):
        for k in (1e-3, 0.1, 1.0, 10.0, 1e3):
            expiries.append(iso(d))
            strikes.append(k * spot)
    n = len(strikes)
    s = kez.MVolSurface(REFERENCE.isoformat(), spot, json.dumps(expiries), json.dumps([0] * n), json.dumps(strikes),
                        json.dumps([0.0] * n), keep, dividend, 0, CALENDAR, 0, "", json.dumps([vol] * n), 3, True)
    s._kez_keep = keep
    return s


# Every adapter with a volatility surface set: reprice of the base scenario is the PV record, and a
# sold option's repricing of a shocked spot, volatility or no shock is minus the bought one's, for
# Europeans and every American method, notionals 1 to 1e6.
@pytest.mark.parametrize("row", range(cases(6)))
def test_scenario_repricing_with_a_surface_is_the_pv_record_and_short_is_minus_long(row):
    rng = random.Random(SEED * 7000 + row)
    days = rng.choice([30, 91, 365])
    expiry = (REFERENCE + datetime.timedelta(days=days)).isoformat()
    S = rng.uniform(20.0, 300.0)
    K = S * math.exp(rng.uniform(-0.3, 0.3))
    vol, r, q = rng.uniform(0.05, 0.8), rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.04)
    call = rng.random() < 0.5
    N = rng.choice([1.0, 1000.0, 1e6])
    exercise, method = rng.choice([(0, 1), (1, 1), (1, 4), (1, 6), (1, 7)])
    base = flat_surface(S, vol, r, q)
    shocked = flat_surface(S, min(vol * 1.3, 1.5), r, q)
    kept = []

    def adapters(side):
        option = kez.MVanillaOption(0 if call else 1, REFERENCE.isoformat(), S, expiry, expiry, K, 0.0, 0.0, 0.2,
                                    REFERENCE.isoformat(), 1, exercise, method, side, N, 10000, 0.0,
                                    CALENDAR.getHandler())
        kept.append(option)
        equity = kez.EquityOptionAdapter(option.getHandler(), "000300.SH", "EQO", "T1", "BOOK")
        equity.setVolSurface(base.getHandler())
        commodity = kez.CommodityOptionAdapter(option.getHandler(), "CU2406", "CUO", "T2")
        commodity.setSpotPrice(S)
        commodity.setVolSurface(base.getHandler())
        return {"equity": (equity, "000300.SH"), "commodity": (commodity, "CU2406")}

    bought, sold = adapters(1), adapters(-1)
    S2 = S * math.exp(rng.uniform(-0.2, 0.2))
    for kind in ("equity", "commodity"):
        long_, key = bought[kind]
        short = sold[kind][0]
        scenarios = {"none": kez.UnifiedMarketScenario()}
        spot = kez.UnifiedMarketScenario()
        if kind == "equity":
            spot.equity_prices = {"FC_" + key: S2}
        else:
            spot.commodity_prices = {key: S2}
        scenarios["spot"] = spot
        volatility = kez.UnifiedMarketScenario()
        if kind == "equity":
            volatility.setEquityVolSurface(key, shocked.getHandler())
            scenarios["vol"] = volatility
        for side, adapter in ((1, long_), (-1, short)):
            pv = records(adapter)["PV"]
            assert pv.provenance == kez.MetricProvenance_NORMAL
            assert adapter.reprice(scenarios["none"]) == pytest.approx(pv.value, rel=1e-9, abs=1e-9), kind
            if kind == "equity" and exercise == 0:
                # Black-Scholes on the surface's volatility, rate and yield (continuous, T = days / 365).
                T = days / 365.0
                ref = ql.blackFormula(ql.Option.Call if call else ql.Option.Put, K, S * math.exp((r - q) * T),
                                      vol * math.sqrt(T), math.exp(-r * T))
                assert pv.value == pytest.approx(side * N * ref, rel=1e-6, abs=1e-9 * N * S)
        for name, scenario in scenarios.items():
            up = long_.reprice(scenario)
            assert math.isfinite(up) and up != 0.0, (kind, name)
            assert short.reprice(scenario) == pytest.approx(-up, rel=1e-9, abs=1e-9), (kind, name)
