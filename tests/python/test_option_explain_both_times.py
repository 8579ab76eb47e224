"""The Greeks explain of an equity or commodity option built from numbers over days on which its two
times move by different numbers of days.

Such an option (a dated MVanillaOption, method 0: continuous rates, Act/365) takes its volatility over
the expiry time Te, from the reference date to expiry, and runs its forward and discounting over the
delivery time Td, from its spot date (two business days on, on its calendar) to delivery. Friday to
Monday runs Te down three days and Td one (the spot date goes from Tuesday to Wednesday); a holiday
inside the spot lag does it the other way round. The reference is Black-Scholes on the two times,
written out here (w = 1 for a call, -1 for a put):

    c(Te, Td) = w e^{-r Td} [F N(w d1) - K N(w d2)],   F = S e^{(r - q) Td},
    d1 = ln(F / K) / (sigma sqrt(Te)) + sigma sqrt(Te) / 2,   d2 = d1 - sigma sqrt(Te),
    dc/dTe = e^{-r Td} F phi(d1) sigma / (2 sqrt(Te)),
    dc/dTd = w [r K e^{-r Td} N(w d2) - q S e^{-q Td} N(w d1)].

Over a day on which only time passes the position's value changes by n [c(Te1, Td1) - c(Te0, Td0)];
THETA_PNL is its first-order part, -n [dc/dTe (Te0 - Te1) + dc/dTd (Td0 - Td1)] at the earlier day,
and OPTION_RESIDUAL_PNL what is left, of second order (R2 below, from the same closed form).

Allowance: the option's own theta takes both of its exponentials over the expiry time, which the spot
lag sets |Te - Td| apart from the delivery time the value discounts over; that moves each of the theta's
terms by up to |Te - Td| max(r, q) of its size; the allowance is twice that, a fraction of R2.
"""
import datetime
import math
import os

import pytest

import kez

HOLIDAYS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "data",
                        "Holidays.txt")
CALENDARS = {"": kez.MCalendar(), "CNY": kez.MCalendar('["CNY"]', HOLIDAYS, True)}
EXPIRY = datetime.date(2026, 4, 17)
S, K, VOL, R, Q, UNITS = 64.0, 62.0, 0.28, 0.03, 0.01, 500.0


def _holidays(code):
    with open(HOLIDAYS) as f:
        return {line.split(";")[1] for line in f if line.startswith(code + ";")}


CNY_HOLIDAYS = _holidays("CNY")


def business_day(d, code):
    return d.weekday() < 5 and not (code == "CNY" and d.isoformat() in CNY_HOLIDAYS)


def spot_date(d, code):
    for _ in range(2):
        d += datetime.timedelta(days=1)
        while not business_day(d, code):
            d += datetime.timedelta(days=1)
    return d


def ncdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def npdf(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * math.pi)


def two_times(call, Te, Td):
    """Value, dc/dTe, dc/dTd, delta, gamma, vega and rho of one unit at S, VOL, R and Q."""
    w = 1.0 if call else -1.0
    F, df, dfq, sd = S * math.exp((R - Q) * Td), math.exp(-R * Td), math.exp(-Q * Td), VOL * math.sqrt(Te)
    d1 = math.log(F / K) / sd + sd / 2
    d2 = d1 - sd
    return dict(v=w * df * (F * ncdf(w * d1) - K * ncdf(w * d2)),
                dTe=df * F * npdf(d1) * VOL / (2 * math.sqrt(Te)),
                dTd=w * (R * K * df * ncdf(w * d2) - Q * S * dfq * ncdf(w * d1)),
                delta=w * dfq * ncdf(w * d1), gamma=dfq * npdf(d1) / (S * sd), vega=S * dfq * npdf(d1) * math.sqrt(Te),
                rho=w * Td * K * df * ncdf(w * d2))


def adapter(cls, d, call, buy, code, spot=S, vol=VOL, rate=R):
    o = kez.MVanillaOption(0 if call else 1, d.isoformat(), spot, EXPIRY.isoformat(), EXPIRY.isoformat(), K, rate, Q,
                           vol, d.isoformat(), 1, 0, 0, buy, UNITS, 10000, 0.0, CALENDARS[code].getHandler())
    a = cls(o.getHandler(), "KAPPA", "K1")
    a._kez_keep = o
    return a


def explain(a0, a1, d0):
    """a1's explain against the state of the earlier day's adapter a0 (at S, VOL, R)."""
    g = a0.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate, st.greeks, st.price = S, VOL, R, g, g.price
    st.snapshot_date, st.initialized = d0.isoformat(), True
    a1.setPreviousState(st)
    out = {}
    for r in a1.calculateAttributionMetrics():
        out.setdefault(r.metric_name, r.value)
    return out


def times(d, code):
    return (EXPIRY - d).days / 365.0, (EXPIRY - spot_date(d, code)).days / 365.0


def allowance(c0, Te0, Td0, dTe):
    return 2.0 * abs(Te0 - Td0) * max(R, Q) * UNITS * (c0["dTe"] + Q * S + R * K) * dTe + 1e-9 * UNITS * (S + K)


D = datetime.date
EQ, CM = kez.EquityOptionAdapter, kez.CommodityOptionAdapter

# (from, to, adapter, call, buy/sell, calendar): days Te and Td run down.
DAYS = [
    (D(2025, 11, 21), D(2025, 11, 24), EQ, True, 1, ""),      # Friday -> Monday: 3 and 1
    (D(2025, 11, 21), D(2025, 11, 24), CM, True, 1, ""),
    (D(2025, 11, 21), D(2025, 11, 24), EQ, False, 1, ""),
    (D(2025, 11, 21), D(2025, 11, 24), CM, True, -1, ""),     # a sold call: every term turns its sign
    (D(2025, 9, 30), D(2025, 10, 8), EQ, True, 1, "CNY"),     # across National Day: 8 and 1
    (D(2025, 9, 26), D(2025, 9, 29), CM, False, 1, "CNY"),    # spot dates across it: 3 and 8
    (D(2025, 11, 20), D(2025, 11, 21), EQ, True, 1, ""),      # Thursday -> Friday: 1 and 1
    (D(2025, 11, 25), D(2025, 11, 26), CM, False, 1, ""),     # Tuesday -> Wednesday: 1 and 1
]


def _id(row):
    d0, d1, cls, call, buy, code = row
    return f"{d0:%a}{d0:%m%d}-{d1:%a}{d1:%m%d}-{cls.__name__[:3]}-{'call' if call else 'put'}{buy:+d}{code}"


@pytest.mark.parametrize("d0,d1,cls,call,buy,code", DAYS, ids=[_id(r) for r in DAYS])
def test_theta_pnl_runs_each_time_of_the_option_by_its_own_days(d0, d1, cls, call, buy, code):
    # Friday -> Monday: THETA_PNL -24.51 and a residual of +1.58 on a P&L of -22.93 before (theta
    # charged three days on the delivery time too); -22.81 and -0.11 by the closed form.
    (Te0, Td0), (Te1, Td1) = times(d0, code), times(d1, code)
    c0, c1 = two_times(call, Te0, Td0), two_times(call, Te1, Td1)
    exact = buy * UNITS * (c1["v"] - c0["v"])
    first = -buy * UNITS * (c0["dTe"] * (Te0 - Te1) + c0["dTd"] * (Td0 - Td1))
    r2 = exact - first
    out = explain(adapter(cls, d0, call, buy, code), adapter(cls, d1, call, buy, code), d0)
    for name in ("DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "RHO_PNL"):
        assert out[name] == pytest.approx(0.0, abs=1e-9), name
    tol = allowance(c0, Te0, Td0, Te0 - Te1)
    assert out["THETA_PNL"] == pytest.approx(first, abs=tol)
    assert out["THETA_PNL"] + out["OPTION_RESIDUAL_PNL"] == pytest.approx(exact, rel=1e-9)
    assert abs(out["OPTION_RESIDUAL_PNL"]) <= abs(r2) + tol


@pytest.mark.parametrize("d0,d1,code", [
    (D(2025, 11, 25), D(2025, 11, 26), ""),      # both times run one day
    (D(2025, 11, 21), D(2025, 11, 24), ""),
    (D(2025, 9, 30), D(2025, 10, 8), "CNY"),
], ids=["weekday", "weekend", "holiday"])
def test_with_the_market_moving_too_each_term_is_its_earlier_greek_times_its_move(d0, d1, code):
    # Spot 64 -> 64.9, volatility 28 % -> 27.2 %, rate 3 % -> 3.1 %: delta, gamma, vega and rho are the
    # earlier day's Greeks on the two times times the moves, the same on every kind of day; theta the
    # time's first-order part as above.
    S1, vol1, r1 = 64.9, 0.272, 0.031
    (Te0, Td0), (Te1, Td1) = times(d0, code), times(d1, code)
    c0 = two_times(True, Te0, Td0)
    out = explain(adapter(EQ, d0, True, 1, code), adapter(EQ, d1, True, 1, code, S1, vol1, r1), d0)
    dS = S1 - S
    assert out["DELTA_PNL"] == pytest.approx(UNITS * c0["delta"] * dS, rel=1e-6)
    assert out["GAMMA_PNL"] == pytest.approx(UNITS * 0.5 * c0["gamma"] * dS * dS, rel=1e-5)
    assert out["VEGA_PNL"] == pytest.approx(UNITS * c0["vega"] * (vol1 - VOL), rel=1e-6)
    assert out["RHO_PNL"] == pytest.approx(UNITS * c0["rho"] * (r1 - R), rel=1e-5)
    first = -UNITS * (c0["dTe"] * (Te0 - Te1) + c0["dTd"] * (Td0 - Td1))
    assert out["THETA_PNL"] == pytest.approx(first, abs=allowance(c0, Te0, Td0, Te0 - Te1))
