"""Option adapters: the explain's market inputs, the currency of every record, and prices and sizes
that the figures cannot use.

References are closed forms written out here (Black-Scholes and Garman-Kohlhagen with continuous
rates on Act/365 times) and the rule each row names; none comes from the adapters.
"""
import json
import math

import pytest

import kez

SQRT2 = math.sqrt(2.0)


def ncdf(x):
    return 0.5 * math.erfc(-x / SQRT2)


def npdf(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * math.pi)


def bs_call(S, K, v, T, r, q):
    """Black-Scholes (Garman-Kohlhagen with q the foreign rate): call value and vega per unit vol."""
    sd = v * math.sqrt(T)
    d1 = (math.log(S / K) + (r - q) * T) / sd + sd / 2
    value = S * math.exp(-q * T) * ncdf(d1) - K * math.exp(-r * T) * ncdf(d1 - sd)
    return value, S * math.exp(-q * T) * npdf(d1) * math.sqrt(T)


CAL = kez.MCalendar()
USD_CAL = kez.MCalendar('["USD"]', "data/Holidays.txt", True)
K, R, Q, QTY, EXPIRY = 62.0, 0.03, 0.01, 500.0, "2026-04-17"


def listed(date, spot, vol, calendar=CAL):
    """An equity call on explicit numbers (method 0: continuous rates), 500 units."""
    return kez.MVanillaOption(0, date, spot, EXPIRY, EXPIRY, K, R, Q, vol, date, 1, 0, 0, 1, QTY, 10000, 0.0,
                              calendar.getHandler())


def held(cls, option, underlying="KAPPA"):
    a = cls(option.getHandler(), underlying, "E1")
    a._kez_keep = option
    return a


def records(rs):
    return {r.metric_name: r for r in rs}


# ---- the explain on an option built from numbers ------------------------------------------------

@pytest.mark.parametrize("cls", [kez.EquityOptionAdapter, kez.CommodityOptionAdapter])
def test_explain_measures_moves_from_the_options_own_volatility_and_rate(cls):
    # Spot 64 -> 65.2 and volatility 28 % -> 26.5 % over one day; rate unchanged at 3 %.
    a0 = held(cls, listed("2025-10-06", 64.0, 0.28))
    a1 = held(cls, listed("2025-10-07", 65.2, 0.265))
    assert a1.getCurrentVolatility() == pytest.approx(0.265, abs=1e-12)
    assert a1.getCurrentRate() == pytest.approx(R, abs=1e-12)
    g0 = a0.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate, st.greeks, st.price = 64.0, 0.28, R, g0, g0.price
    st.snapshot_date, st.initialized = "2025-10-06", True
    a1.setPreviousState(st)
    out = records(a1.calculateAttributionMetrics())
    # Vega of the previous day (193 days to expiry) times the volatility move.
    vega0 = QTY * bs_call(64.0, K, 0.28, 193 / 365, R, Q)[1]
    assert out["VEGA_PNL"].value == pytest.approx(vega0 * (0.265 - 0.28), rel=2e-3)
    assert out["RHO_PNL"].value == pytest.approx(0.0, abs=1e-9)
    # What is left after the first-order terms and gamma is of second order: a few units on a P&L
    # of about 244 (before, the whole volatility level fell in here: about +2,595).
    pnl = QTY * (bs_call(65.2, K, 0.265, 192 / 365, R, Q)[0] - bs_call(64.0, K, 0.28, 193 / 365, R, Q)[0])
    assert pnl == pytest.approx(244.53, abs=0.01)
    assert abs(out["OPTION_RESIDUAL_PNL"].value) < 5.0


def fx_call(kind=0, buy=1):
    return kez.MVanillaOption(kind, 0.66, 0.105, 0.6, 0.6, 0.042, 0.039, 0.6575, buy, 5_000_000)


def fx_adapter(option, pair="AUDUSD"):
    a = kez.FXOptionsAdapter(option.getHandler(), pair, "FXA", "DESK/FX")
    a._kez_keep = option
    a.setVarReferenceFxSpot(option.GetSpot())
    return a


def gk(kind, S, T):
    call = bs_call(S, 0.66, 0.105, T, 0.042, 0.039)[0]
    # Put by parity.
    return call if kind == 0 else call - S * math.exp(-0.039 * T) + 0.66 * math.exp(-0.042 * T)


@pytest.mark.parametrize("kind,buy", [(0, 1), (1, 1), (0, -1)])
def test_fx_daily_pnl_includes_the_days_decay_that_theta_charges(kind, buy):
    a = fx_adapter(fx_call(kind, buy))
    y = kez.UnifiedMarketScenario()
    y.fx_spots = {"AUDUSD": 0.6548}
    a.setPreviousStateFromScenario(y, "2025-10-06")
    out = records(a.calculateAttributionMetrics())
    # Yesterday's option had a day more to run: 5e6 x [GK(0.6575, T) - GK(0.6548, T + 1/365)]
    # (6,307.39 for the bought call; without the decay 6,545.79).
    expected = buy * 5e6 * (gk(kind, 0.6575, 0.6) - gk(kind, 0.6548, 0.6 + 1 / 365))
    assert out["DAILY_PNL"].value == pytest.approx(expected, rel=1e-7)
    terms = sum(out[m].value for m in ("DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL"))
    assert out["OPTION_RESIDUAL_PNL"].value == pytest.approx(out["DAILY_PNL"].value - terms, abs=1e-6)
    # The state's Greeks are the snapshot day's, a day longer to run (they were today's while its
    # price was the day's): delta and gamma by differences of the closed form there.
    S0, T0, h = 0.6548, 0.6 + 1 / 365, 1e-4
    delta = (gk(kind, S0 + h, T0) - gk(kind, S0 - h, T0)) / (2 * h)
    gamma = (gk(kind, S0 + h, T0) - 2 * gk(kind, S0, T0) + gk(kind, S0 - h, T0)) / (h * h)
    dS = 0.6575 - S0
    assert out["DELTA_PNL"].value == pytest.approx(buy * 5e6 * delta * dS, rel=1e-4)
    assert out["GAMMA_PNL"].value == pytest.approx(buy * 5e6 * 0.5 * gamma * dS * dS, rel=1e-3)
    # Second order only against the day's decay (about -239): the cross term of spot and time and the
    # third-order spot term (-1.34 for the bought call).
    assert abs(out["OPTION_RESIDUAL_PNL"].value) < 0.02 * abs(out["THETA_PNL"].value)


# ---- record currencies --------------------------------------------------------------------------

def all_records(a):
    rs = list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics()) + list(a.calculateAttributionMetrics())
    return rs + list(a.calculateCarryMetrics())


@pytest.mark.parametrize("cls", [kez.EquityOptionAdapter, kez.CommodityOptionAdapter])
@pytest.mark.parametrize("calendar,setting,currency", [
    (USD_CAL, None, "USD"),     # the calendar the option is built on names its currency
    (CAL, None, "CNY"),         # nothing says: the default
    (CAL, "HKD", "HKD"),        # the caller's currency
    (USD_CAL, "eur", "EUR"),    # the caller's over the calendar's, in any case
])
def test_held_option_records_carry_the_options_currency(cls, calendar, setting, currency):
    a = held(cls, listed("2025-10-07", 65.2, 0.265, calendar), "KAPPA.US")
    if setting is not None:
        a.setCurrency(setting)
    if cls is kez.EquityOptionAdapter:
        a.setMonteCarloMetricsEnabled(False, False, False)
    g = a.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate, st.greeks, st.price, st.initialized = 65.0, 0.265, R, g, g.price, True
    a.setPreviousState(st)
    rs = all_records(a)
    assert {r.metric_name for r in rs} >= {"PV", "DELTA", "VEGA", "DELTA_PNL", "OPTION_RESIDUAL_PNL", "TOTAL_PNL"}
    assert {(r.metric_name, r.currency) for r in rs if r.currency != currency} == set()
    assert [f.currency for leg in a.calculateCashflows() for f in leg] == [currency]
    assert a.getCurrency() == currency


@pytest.mark.parametrize("cls", [kez.EquityOptionAdapter, kez.CommodityOptionAdapter])
@pytest.mark.parametrize("text", ["US", "USDX", "", "XYZ", "12A"])
def test_held_option_currency_setter_refuses_what_is_no_currency(cls, text):
    a = held(cls, listed("2025-10-07", 65.2, 0.265))
    with pytest.raises(ValueError, match="currency"):
        a.setCurrency(text)
    assert a.getCurrency() == "CNY"


@pytest.mark.parametrize("pair,ccy1,ccy2", [("AUDUSD", "AUD", "USD"), ("EURJPY", "EUR", "JPY")])
def test_fx_option_amounts_carry_the_currency_they_are_in(pair, ccy1, ccy2):
    a = fx_adapter(fx_call(), pair)
    rs = list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics())
    first = [(r.description, r.currency) for r in rs if r.leg == ccy1]
    assert len(first) == 8 and all(c == ccy1 for _, c in first), first
    # Every other amount is of CCY2 but the CCY2 leg's plain forward delta N N(d1), a CCY1 amount.
    plain = [r for r in rs if r.metric_name == "FORWARD_DELTA" and r.leg == ccy2]
    assert len(plain) == 1 and plain[0].currency == ccy1
    assert all(r.currency == ccy2 for r in rs if r.leg != ccy1 and r not in plain)
    # The two delta forms keep their values and signs: 5e6 x the GK delta in CCY1, times spot in CCY2.
    S, T = 0.6575, 0.6
    d1 = (math.log(S / 0.66) + (0.042 - 0.039 + 0.105 ** 2 / 2) * T) / (0.105 * math.sqrt(T))
    delta = 5e6 * math.exp(-0.039 * T) * ncdf(d1)
    deltas = {r.leg: r.value for r in rs if r.metric_name == "DELTA"}
    assert deltas[ccy1] == pytest.approx(delta, rel=1e-9)
    assert deltas[ccy2] == pytest.approx(S * delta, rel=1e-9)
    headline = list(a.calculateAttributionMetrics())[:6]
    assert [r.metric_name for r in headline] == ["DAILY_PNL", "DISCOUNTED_PNL", "MTM_PNL", "MTM_PNL_DC", "RPNL",
                                                 "TOTAL_PNL"]
    assert {r.currency for r in headline} == {ccy2}


# ---- prices and sizes the figures cannot use ----------------------------------------------------

def small_listed():
    return kez.MVanillaOption(0, "2025-10-08", 26.5, "2026-03-20", "2026-03-20", 27.0, 0.0, 0.0, 0.31, "2025-10-08",
                              1, 0, 1, 1, 40.0, 10000, 0.0, CAL.getHandler())


INF, NAN = float("inf"), float("nan")


@pytest.mark.parametrize("cls,setter,argument", [
    (kez.EquityOptionAdapter, "setSpotPrice", "price"),
    (kez.CommodityOptionAdapter, "setSpotPrice", "price"),
    (kez.EquityOptionAdapter, "setContractMultiplier", "multiplier"),
    (kez.EquityOptionAdapter, "setReportedContractQuantity", "quantity"),
    (kez.CommodityOptionAdapter, "setReportedContractQuantity", "quantity"),
    (kez.EquityOptionAdapter, "setTradePremium", "premium"),
])
@pytest.mark.parametrize("value", [INF, -INF, NAN])
def test_option_adapter_setters_refuse_unusable_numbers(cls, setter, argument, value):
    a = held(cls, small_listed())

    def figures():
        # NaN stands for itself: the P&L since trade of an option without a premium is not computed.
        return [(r.metric_name, "nan" if math.isnan(r.value) else r.value) for r in a.calculateValuationMetrics()]

    before = figures()
    with pytest.raises(ValueError, match=argument):
        getattr(a, setter)(value)
    assert figures() == before
    assert all(math.isfinite(r.value) or r.provenance == kez.MetricProvenance_PLACEHOLDER
               for r in a.calculateValuationMetrics())


def equity_future():
    f = kez.MEquityFuture("000905.SH", "IC2512", 3.0, 200.0, 1, "2025-10-08", "2025-12-19", "2025-12-22", 6800.0,
                          6750.0, 6790.0, 2)
    a = kez.EquityFutureAdapter(f, "IC", "T")
    a._kez_keep = f
    return a


def commodity_future():
    f = kez.MCommodityFuture("AU", "AU2602", 4.0, 1000.0, 1, "2025-10-08", "2026-02-16", "2026-02-16", 905.0, 900.0,
                             906.5, 1)
    a = kez.CommodityFutureAdapter(f, "AU", "T")
    a._kez_keep = f
    return a


@pytest.mark.parametrize("make,pv", [
    (equity_future, 3 * 200 * 6790.0),       # contracts x multiplier x market price
    (commodity_future, 4 * 1000 * 906.5),
])
@pytest.mark.parametrize("setter", ["setMarketPrice", "setSpotPrice"])
@pytest.mark.parametrize("value", [NAN, INF, -INF, -5.0])
def test_future_adapters_refuse_unusable_prices(make, pv, setter, value):
    a = make()
    before = {(r.metric_name, r.description): r.value for r in a.calculateValuationMetrics()}
    assert [v for (m, _), v in before.items() if m == "PV"] == [pytest.approx(pv, rel=1e-12)]
    carry = [r.value for r in a.calculateRiskMetrics() + a.calculateCarryMetrics()
             if r.metric_name == "THEORETICAL_CARRY"]
    with pytest.raises(ValueError, match="price"):
        getattr(a, setter)(value)
    assert {(r.metric_name, r.description): r.value for r in a.calculateValuationMetrics()} == before
    assert [r.value for r in a.calculateRiskMetrics() + a.calculateCarryMetrics()
            if r.metric_name == "THEORETICAL_CARRY"] == carry


# ---- help texts ---------------------------------------------------------------------------------

@pytest.mark.parametrize("doc,words", [
    (kez.EquityOptionAdapter.calculateAttributionMetrics.__doc__, ("dividend yield", "OPTION_RESIDUAL_PNL")),
    (kez.CommodityOptionAdapter.calculateAttributionMetrics.__doc__, ("convenience yield", "OPTION_RESIDUAL_PNL")),
    (kez.MVanillaOption.__doc__, ("Barone-Adesi-Whaley", "4.0 %", "non-negative rate")),
    (kez.EquityOptionAdapter.__doc__, ("Barone-Adesi-Whaley", "4.0 %", "setCurrency")),
])
def test_help_names_what_the_explain_and_the_american_approximation_leave_out(doc, words):
    for w in words:
        assert w in doc, w
