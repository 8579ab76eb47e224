"""A position's figures whatever its side, notional sign and form: the sold snowball's VaR and ES,
the vanilla option's forward form under every method, and refused position terms.

References: QuantLib 1.44 (blackFormula, FdBlackScholesVanillaEngine) and closed forms."""

import json
import math
import multiprocessing as mp
import os

import pytest

import kez


@pytest.fixture(autouse=True)
def _cpu_run_mode(monkeypatch):
    # The scripted structures run on CPU threads here; set per test, so the mode does not leak
    # into the suites collected after this one.
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")

ql = pytest.importorskip("QuantLib")

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


# ---------------------------------------------------------------- the snowball's VaR and ES

SNOWBALL_FIELDS = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
                   "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021, "BuySell": 1}


def _snowball(buy_sell):
    definition = kez.MStructuredDerivativeProductDef(
        "SnowballNote", os.path.join(ROOT, "data/structured_products/snowball.yaml"))
    calendar = kez.MCalendar('["CNY"]', os.path.join(ROOT, "data/Holidays.txt"), True)
    product = kez.MStructuredDerivativeProduct(
        definition, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6, 0.23, 1, 0.0, calendar, None,
        0.021, 1, 2, buy_sell, 20000, json.dumps(SNOWBALL_FIELDS),
        json.dumps({"LockEndDate": "2026-02-03"}), "", 4)
    return definition, calendar, product


@pytest.mark.parametrize("buy_sell", [1, -1])
def test_snowball_proxy_horizon_value_gives_no_var_on_either_side(buy_sell):
    # At 5,000 no path knocks in or out within ten days, so the proxy is the coupon paid at expiry on
    # every path, 3e6 x 0.14 x e^(-0.021 x 364/365) = 411,295.63, against a price of about 26,864: a
    # constant that is not the note's value. The sold note read it as a loss of 384,431.48 on every
    # path.
    _, _, p = _snowball(buy_sell)
    price = p.PV(True)
    assert math.isfinite(price) and price * buy_sell > 0.0
    for horizon in ("1D", "10D"):
        assert math.isnan(p.VaR(horizon, 0.99))
        assert math.isnan(p.ES(horizon, 0.99))
        assert "does not revalue" in p.RiskUnavailableReason(horizon)
    a = kez.StructuredDerivativeProductAdapter(p.getHandler(), 2, "000905.SH", "SNOW", "T")
    a.setNotional(3e6)
    rows = [r for r in a.calculateRiskMetrics() if r.metric_name in ("VAR", "ES")]
    assert rows
    for r in rows:
        assert math.isnan(r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK
        assert "does not revalue" in r.provenance_detail


# ---------------------------------------------------------------- the forward form

R_SIMPLE, F, K, VOL = 0.05, 105.0, 100.0, 0.25
R_CONT = math.log(1.0 + R_SIMPLE * 365.0 / 360.0)   # T = Td = 1 (2025-01-02 to 2026-01-02, Act365)


def _forward_form(exercise, method):
    cal = kez.MCalendar()
    return kez.MVanillaOption(1, "2025-01-02", "2026-01-02", "2026-01-06", K, R_SIMPLE, 0.0, VOL, "2025-01-02", F,
                              cal.getHandler(), 1, exercise, method, 1, 1.0, 20000)


def _american_put_quantlib(spot, r):
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    dc = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(spot)), ql.YieldTermStructureHandle(ql.FlatForward(today, 0.0, dc)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, r, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), VOL, dc)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put, K), ql.AmericanExercise(today, today + 365))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 800, 800))
    return option.NPV()


@pytest.mark.parametrize("method,tol", [(1, 1e-6), (4, 0.01), (6, 0.005), (10, 0.02)])
def test_forward_form_european_is_black76_on_the_forward(method, tol):
    # Before: 4, 6 and 10 priced Black-Scholes on a spot of 105 (5.779 to 5.798, 23 % low).
    reference = ql.blackFormula(ql.Option.Put, K, F, VOL, math.exp(-R_CONT))   # 7.50822
    price = -_forward_form(0, method).Price()
    assert abs(price - reference) <= tol * reference, (method, price, reference)


@pytest.mark.parametrize("method,tol", [(3, 0.01), (4, 0.01), (6, 0.005)])
def test_forward_form_american_prices_on_the_spot_the_forward_implies(method, tol):
    # S = 105 e^(-r) = 99.9339; QuantLib FD 8.0193. Before: 6.13 to 6.15 on a spot of 105.
    reference = _american_put_quantlib(F * math.exp(-R_CONT), R_CONT)
    price = -_forward_form(1, method).Price()
    assert abs(price - reference) <= tol * reference, (method, price, reference)


# ---------------------------------------------------------------- refused position terms

def _call(builder, conn):
    # A pipe, not a queue: a queue's feeder thread is a thread started after the fork, which the
    # thread sanitizer's runtime refuses in a child of a threaded process.
    try:
        builder()
        conn.send(("ok", ""))
    except Exception as e:  # noqa: BLE001 - the type and text are the result
        conn.send((type(e).__name__, str(e)))


CALENDAR = kez.MCalendar()   # kept alive: a handle of a dropped calendar is stale

BUILDERS = {
    "times_negative_notional": (lambda: kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, 1, -1000.0, 0, 6),
                                "notional"),
    "times_american_negative_notional": (
        lambda: kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, 1, -1000.0, 1, 6), "notional"),
    "times_buysell_zero": (lambda: kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, 0, 1000.0, 0, 1),
                           "buySell"),
    "times_buysell_two": (lambda: kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, 2, 1000.0, 1, 4),
                          "buySell"),
    "forward_form_negative_notional": (
        lambda: kez.MVanillaOption(1, "2025-01-02", "2026-01-02", "2026-01-06", K, R_SIMPLE, 0.0, VOL, "2025-01-02",
                                   F, CALENDAR.getHandler(), 1, 0, 1, 1, -5.0, 20000), "notional"),
}


@pytest.mark.parametrize("case", sorted(BUILDERS))
def test_negative_notional_and_bad_side_raise_value_error_naming_them(case):
    # Before: a negative notional gave the unit price as PV beside Greeks of the notional.
    builder, name = BUILDERS[case]
    ctx = mp.get_context("fork")
    receiver, sender = ctx.Pipe(duplex=False)
    child = ctx.Process(target=_call, args=(builder, sender))
    child.start()
    child.join(120)
    assert child.exitcode == 0, f"{case}: child ended with {child.exitcode}"
    assert receiver.poll(5), f"{case}: the child sent nothing"
    kind, text = receiver.recv()
    assert kind == "ValueError" and name in text, (case, kind, text)


def test_sold_option_is_minus_the_bought_one():
    bought = kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, 1, 1000.0, 0, 6)
    sold = kez.MVanillaOption(1, 100.0, 0.25, 1.0, 1.0, 0.04, 0.01, 95.0, -1, 1000.0, 0, 6)
    assert sold.Price() == pytest.approx(-bought.Price(), rel=1e-12)


# ---------------------------------------------------------------- a digital's theta

def _digital_closed_form(spot, T, rd=0.03, rf=0.01, strike=62.0, vol=0.28, payout=1000.0):
    d2 = (math.log(spot / strike) + (rd - rf - 0.5 * vol * vol) * T) / (vol * math.sqrt(T))
    return payout * math.exp(-rd * T) * 0.5 * math.erfc(-d2 / math.sqrt(2.0))


@pytest.mark.parametrize("spot", [64.0, 118.0, 40.0])
def test_digital_theta_record_is_its_own_decay_per_day(spot):
    # -dV/dT / 365 of 1000 e^(-rT) N(d2), T = 148/365: 0.33752 at S = 64. Before: that times 100/S
    # (0.5274 at 64, 15 % low at 118).
    cal = kez.MCalendar()
    o = kez.MDigitalOption("2025-11-20", 1, 1, spot, 62.0, 0.28, "2026-04-17", "2026-04-17", 0.03, 0.01,
                           "2025-11-20", 1000.0, cal.getHandler(), 1, 1, 0.0, 0.0, 0.0)
    T, h = 148.0 / 365.0, 1e-5
    reference = -(_digital_closed_form(spot, T + h) - _digital_closed_form(spot, T - h)) / (2.0 * h) / 365.0
    a = kez.EquityOptionAdapter(o.getHandler(), "K", "D0")
    pv = [r.value for r in a.calculateValuationMetrics() if r.metric_name == "PV"]
    assert pv and pv[0] == pytest.approx(_digital_closed_form(spot, T), rel=1e-6)
    theta = [r for r in a.calculateRiskMetrics() if r.metric_name == "THETA"]
    assert theta and theta[0].value == pytest.approx(reference, rel=1e-3, abs=1e-6), (theta[0].value, reference)


# ---------------------------------------------------------------- futures' bad input rows

def _equity_future(q=3.0, m=200.0, spot=6800.0, trade=6750.0, mkt=6790.0):
    return kez.MEquityFuture("000905.SH", "IC2512", q, m, 1, "2025-10-08", "2025-12-19", "2025-12-22", spot, trade,
                             mkt, 2)


def _commodity_future(q=4.0, m=1000.0, spot=905.0, trade=900.0, mkt=906.5):
    return kez.MCommodityFuture("AU", "AU2602", q, m, 1, "2025-10-08", "2026-02-16", "2026-02-16", spot, trade, mkt, 1)


FUTURE_ROWS = [
    (_equity_future, {"mkt": 1e308}, "marketPrice"),
    (_equity_future, {"q": 1e308}, "contractQuantity"),
    (_equity_future, {"spot": 1e308}, "spotPrice"),
    (_equity_future, {"m": 0.0}, "contractMultiplier"),
    (_equity_future, {"m": -200.0}, "contractMultiplier"),
    (_equity_future, {"trade": -6750.0}, "tradePrice"),
    (_commodity_future, {"mkt": 1e308}, "marketPrice"),
    (_commodity_future, {"m": -1000.0}, "contractMultiplier"),
    (_commodity_future, {"trade": -900.0}, "tradePrice"),
]


@pytest.mark.parametrize("build,terms,name", FUTURE_ROWS)
def test_future_bad_terms_raise_value_error_naming_them(build, terms, name):
    # Before: PV and MARKET_VALUE inf NORMAL (1e308), PV 0.0 (m = 0), PV 4,074,000 beside MARKET_VALUE
    # -4,074,000 (m = -200), TRADE_PRICE the market price (a negative trade price).
    with pytest.raises(ValueError, match=name):
        build(**terms)


@pytest.mark.parametrize("setter", ["setMarketPrice", "setSpotPrice"])
def test_future_setters_refuse_an_overflowing_position_value(setter):
    future = _equity_future()
    with pytest.raises(ValueError):
        getattr(future, setter)(1e308)


def test_commodity_future_carry_is_nan_flagged_without_a_market_price():
    # Before: THEORETICAL_CARRY 0.0 NORMAL beside a NaN PV (fair value from the market price, 0 = not known).
    adapter = kez.CommodityFutureAdapter(_commodity_future(mkt=0.0), "AU", "T")
    carry = [r for r in adapter.calculateCarryMetrics() if r.metric_name == "THEORETICAL_CARRY"]
    assert carry and math.isnan(carry[0].value)
    assert carry[0].provenance == kez.MetricProvenance_ERROR_FALLBACK
    assert "marketPrice" in carry[0].provenance_detail


@pytest.mark.parametrize("centre,currency", [("USD", "USD"), ("EUR", "EUR"), ("CNY", "CNY")])
def test_futures_take_their_calendars_currency(centre, currency):
    cal = kez.MCalendar('["%s"]' % centre, os.path.join(ROOT, "data/Holidays.txt"), True)
    future = kez.MEquityFuture("000905.SH", "IC2512", 3.0, 50.0, 1, "2025-10-08", "2025-12-19", "2025-12-22", 6800.0,
                               6750.0, 6790.0, 2, cal)
    records = kez.EquityFutureAdapter(future, "IC", "T").calculateRiskMetrics()
    assert records and all(r.currency == currency for r in records)
    rates = [r.risk_factor_id for r in records if r.metric_name == "DV01" and r.bucket_spec.bucket_value != "DIVIDEND"]
    assert rates and all(f == "IR:SWAP_CURVE:" + currency for f in rates)


def test_futures_on_the_default_calendar_stay_in_cny():
    records = kez.EquityFutureAdapter(_equity_future(), "IC", "T").calculateRiskMetrics()
    assert records and all(r.currency == "CNY" for r in records)


def test_snowball_lock_end_after_expiry_raises_value_error_naming_it():
    definition = kez.MStructuredDerivativeProductDef(
        "SnowballNote", os.path.join(ROOT, "data/structured_products/snowball.yaml"))
    calendar = kez.MCalendar('["CNY"]', os.path.join(ROOT, "data/Holidays.txt"), True)
    with pytest.raises(ValueError, match="LockEndDate"):
        kez.MStructuredDerivativeProduct(
            definition, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6, 0.23, 1, 0.0, calendar,
            None, 0.021, 1, 2, 1, 2000, json.dumps(SNOWBALL_FIELDS), json.dumps({"LockEndDate": "2026-11-04"}), "", 4)
