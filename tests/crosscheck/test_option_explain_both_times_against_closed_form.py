"""The Greeks explain of the equity and commodity option adapters, for an option built from numbers,
over pairs of consecutive business days of the CNY, GBP and USD calendars of data/Holidays.txt, against
Black-Scholes on the option's two times (QuantLib's blackFormula).

Where they coincide: a dated MVanillaOption on explicit numbers (method 0: continuous rates, Act/365,
expiry and delivery on one date) takes its volatility over the expiry time Te, from the reference date
to expiry, and runs its forward and discounting over the delivery time Td, from its spot date to
delivery; its value is ql.blackFormula(w, K, F, sigma sqrt(Te), e^{-r Td}) with F = S e^{(r - q) Td},
times the units and the buy/sell sign. The spot date is the second business day after the reference
date on the option's calendar, weekends and the centre's holidays of the file skipped; on the USD
calendar, when the next weekday is a US holiday, weekdays only are counted (the first day of an FX
spot is counted on the centres other than the US, of which this calendar holds none).

Nothing but time moves from the earlier day d0 to the next business day d1 (spot, volatility and rates
as they were): the value changes by n [c(Te1, Td1) - c(Te0, Td0)]. THETA_PNL is its first-order part
-n [dc/dTe (Te0 - Te1) + dc/dTd (Td0 - Td1)] at d0, with each time run down by its own days
(Te by d1 - d0, Td by the days the spot date moved), from
    dc/dTe = e^{-r Td} F phi(d1) sigma / (2 sqrt(Te)),
    dc/dTd = w [r K e^{-r Td} N(w d2) - q S e^{-q Td} N(w d1)]
(N(w d1), N(w d2) are QuantLib's asset and cash in-the-money probabilities); OPTION_RESIDUAL_PNL is what
is left, of second order (R2 = exact - first order); the other four terms are 0. Allowance: the option's
own theta takes its two exponentials over the expiry time, |Te - Td| (the spot lag) from the delivery time
it discounts over, which moves each of its terms by up to |Te - Td| max(|r|, q) of its size; the allowance
is twice that.

Days, one kind a case: a weekday to the next, a Friday to the Monday, a holiday between the two days,
and a holiday inside the spot lag of one of them (two or three business days before it), across
2001-2058, for calls and puts, bought and sold, on either adapter.
"""
import datetime
import math
import os

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

HOLIDAYS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "data",
                        "Holidays.txt")
CENTRES = ("CNY", "GBP", "USD")
CALENDARS = {c: kez.MCalendar(f'["{c}"]', HOLIDAYS, True) for c in CENTRES}
DAY = datetime.timedelta(days=1)
FIRST, LAST = datetime.date(2001, 1, 1), datetime.date(2058, 12, 31)


def _holidays():
    out = {c: set() for c in CENTRES}
    with open(HOLIDAYS) as f:
        for line in f:
            fields = line.strip().split(";")
            if fields[0] in out:
                out[fields[0]].add(datetime.date.fromisoformat(fields[1]))
    return out


HOLIDAY_DATES = _holidays()
# Weekday holidays inside the range the cases draw from.
WEEKDAY_HOLIDAYS = {c: sorted(d for d in days if d.weekday() < 5 and FIRST <= d <= LAST)
                    for c, days in HOLIDAY_DATES.items()}


def business(d, centre):
    return d.weekday() < 5 and d not in HOLIDAY_DATES[centre]


def step(d, centre, n=1):
    """The nth business day after d (before it for n < 0)."""
    s = 1 if n > 0 else -1
    for _ in range(abs(n)):
        d += s * DAY
        while not business(d, centre):
            d += s * DAY
    return d


def spot_date(d, centre):
    first = d + DAY
    while first.weekday() >= 5:
        first += DAY
    if centre == "USD" and first in HOLIDAY_DATES["USD"]:
        d = first
        d += DAY
        while d.weekday() >= 5:
            d += DAY
        return d
    return step(d, centre, 2)


def days_of_kind(rng, centre, kind):
    if kind in ("holiday", "lag"):
        h = rng.choice(WEEKDAY_HOLIDAYS[centre])
        d0 = step(h, centre, -1 if kind == "holiday" else -rng.choice([2, 3]))
        return d0, step(d0, centre)
    while True:
        d0 = FIRST + rng.randrange((LAST - FIRST).days) * DAY
        if kind == "weekend":
            d0 += ((4 - d0.weekday()) % 7) * DAY
        d1 = step(d0, centre)
        if business(d0, centre) and (d1 - d0).days == (1 if kind == "weekday" else 3):
            return d0, d1


def draw(rng):
    centre, kind = rng.choice(CENTRES), rng.choice(["weekday", "weekend", "holiday", "lag"])
    d0, d1 = days_of_kind(rng, centre, kind)
    S = 100.0 * math.exp(rng.uniform(-0.5, 0.5))
    return dict(centre=centre, kind=kind, d0=d0, d1=d1, expiry=d1 + rng.randint(20, 730) * DAY, S=S,
                K=S * math.exp(rng.uniform(-0.3, 0.3)), vol=rng.uniform(0.1, 0.6), r=rng.uniform(-0.005, 0.06),
                q=rng.uniform(0.0, 0.04), call=rng.random() < 0.5, buy=rng.choice([1, -1]),
                cls=rng.choice([kez.EquityOptionAdapter, kez.CommodityOptionAdapter]))


def adapter(c, d):
    o = kez.MVanillaOption(0 if c["call"] else 1, d.isoformat(), c["S"], c["expiry"].isoformat(),
                           c["expiry"].isoformat(), c["K"], c["r"], c["q"], c["vol"], d.isoformat(), 1, 0, 0, c["buy"],
                           100.0, 10000, 0.0, CALENDARS[c["centre"]].getHandler())
    a = c["cls"](o.getHandler(), "U1", "OPT")
    a._kez_keep = o
    return a


def explain(a0, a1, d0):
    g = a0.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate = a0.getCurrentSpot(), a0.getCurrentVolatility(), a0.getCurrentRate()
    st.greeks, st.price, st.snapshot_date, st.initialized = g, g.price, d0.isoformat(), True
    a1.setPreviousState(st)
    out = {}
    for r in a1.calculateAttributionMetrics():
        out.setdefault(r.metric_name, r.value)
    return out


def two_times(c, Te, Td):
    """Value, dc/dTe and dc/dTd of one unit."""
    kind, w = (ql.Option.Call, 1.0) if c["call"] else (ql.Option.Put, -1.0)
    S, K, vol, r, q = c["S"], c["K"], c["vol"], c["r"], c["q"]
    F, df, sd = S * math.exp((r - q) * Td), math.exp(-r * Td), vol * math.sqrt(Te)
    d1 = math.log(F / K) / sd + sd / 2
    nd1 = ql.blackFormulaAssetItmProbability(kind, K, F, sd)
    nd2 = ql.blackFormulaCashItmProbability(kind, K, F, sd)
    phi = math.exp(-0.5 * d1 * d1) / math.sqrt(2 * math.pi)
    return dict(v=ql.blackFormula(kind, K, F, sd, df), dTe=df * F * phi * vol / (2 * math.sqrt(Te)),
                dTd=w * (r * K * df * nd2 - q * S * math.exp(-q * Td) * nd1))


def test_theta_pnl_runs_each_time_by_its_own_days_on_every_kind_of_day(rng):
    mm = Mismatches("option explain over business days")
    for _ in range(cases(300)):
        c = draw(rng)
        d0, d1, n = c["d0"], c["d1"], c["buy"] * 100.0
        Te0, Te1 = (c["expiry"] - d0).days / 365.0, (c["expiry"] - d1).days / 365.0
        Td0, Td1 = ((c["expiry"] - spot_date(d, c["centre"])).days / 365.0 for d in (d0, d1))
        c0, c1 = two_times(c, Te0, Td0), two_times(c, Te1, Td1)
        exact = n * (c1["v"] - c0["v"])
        first = -n * (c0["dTe"] * (Te0 - Te1) + c0["dTd"] * (Td0 - Td1))
        r2 = exact - first
        scale = 100.0 * (c["S"] + c["K"])
        allowance = (2.0 * abs(Te0 - Td0) * max(abs(c["r"]), c["q"]) * 100.0 *
                     (c0["dTe"] + c["q"] * c["S"] + abs(c["r"]) * c["K"]) * (Te0 - Te1)) + 1e-9 * scale
        out = explain(adapter(c, d0), adapter(c, d1), d0)
        case = {k: (v.isoformat() if isinstance(v, datetime.date) else getattr(v, "__name__", v)) for k, v in c.items()}
        for name in ("DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "RHO_PNL"):
            mm.abs(case, name, out[name], 0.0, 1e-9 * scale)
        mm.abs(case, "THETA_PNL", out["THETA_PNL"], first, allowance)
        mm.abs(case, "THETA_PNL + OPTION_RESIDUAL_PNL", out["THETA_PNL"] + out["OPTION_RESIDUAL_PNL"], exact,
               1e-9 * scale)
        mm.abs(case, "OPTION_RESIDUAL_PNL", out["OPTION_RESIDUAL_PNL"], r2, allowance)
    mm.check()
