"""The one-sided FX volatility surface's forwards, rates and ATM volatilities against QuantLib.

Where they coincide:
- the money-market curves of both currencies are continuous zero rates linear between pillar dates
  (flat before the first) in ActualActual(ISDA) time, the curves' own day count, which is QuantLib's
  ZeroCurve(ActualActual(ISDA), Linear, Continuous) with a node at the reference date carrying the
  first rate; the surface's curve rate of a date is that curve's
  continuous zero rate;
- the parity forward of target 1 is spot x (1 + n rD / BT) / (1 + n rF / BB), n the days from the
  spot date and BB, BT the money-market bases (360, or 365 for the listed currencies), which is
  QuantLib's simple InterestRate compound factors on Actual360 / Actual365Fixed; the forward points
  are (forward / spot - 1) x spot x the pair's factor;
- targets 2 and 3 read the forward from a flat points curve (spot + points / factor) and imply the
  derived rate from it by the same parity, solved by hand for that rate;
- the ATM volatility between two pillars with every day weighing 1 is variance linear in calendar
  days, QuantLib's BlackVarianceCurve on Actual365Fixed without the monotone-variance fix (compared
  only between the first and last pillar, where QuantLib's extra node at time 0 plays no part);
- the natural cubic spline over day abscissae is QuantLib's CubicNaturalSpline on the same nodes,
  compared inside the nodes.
The spot date is two weekdays after the reference date (a calendar without centres).
Tolerances: 1e-12 relative for forwards and rates, 1e-11 for points, 1e-12 for volatilities and
spline values.
"""
import datetime

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd

BASIS = {"USD": 360, "EUR": 360, "JPY": 360, "CHF": 360, "CNY": 365, "GBP": 365, "AUD": 365, "HKD": 365}
PAIRS = {"USD/CNY": 10000.0, "EUR/USD": 10000.0, "GBP/USD": 10000.0, "AUD/USD": 10000.0, "USD/JPY": 100.0,
         "USD/HKD": 10000.0, "EUR/CHF": 10000.0}
ACT_ISDA = ql.ActualActual(ql.ActualActual.ISDA)
SPOTS = {"USD/CNY": 7.1, "EUR/USD": 1.08, "GBP/USD": 1.27, "AUD/USD": 0.66, "USD/JPY": 150.0, "USD/HKD": 7.8,
         "EUR/CHF": 0.95}


def add_weekdays(d, n):
    while n > 0:
        d += datetime.timedelta(days=1)
        if d.weekday() < 5:
            n -= 1
    return d


def random_reference(rng):
    d = datetime.date(2001, 1, 1) + datetime.timedelta(days=rng.randrange(0, 45 * 365))
    while d.weekday() >= 5:
        d += datetime.timedelta(days=1)
    return d


def zero_curve(ref, pillars, rates):
    dates = [qd(ref)] + [qd(p) for p in pillars]
    return ql.ZeroCurve(dates, [rates[0]] + list(rates), ACT_ISDA, ql.NullCalendar(), ql.Linear(), ql.Continuous)


def test_forwards_and_rates(rng):
    m = Mismatches("FX surface forwards and rates")
    for _ in range(cases(200)):
        ref = random_reference(rng)
        spot_date = add_weekdays(ref, 2)
        pair = rng.choice(sorted(PAIRS))
        base, term = pair.split("/")
        factor = PAIRS[pair]
        spot = SPOTS[pair] * rng.uniform(0.8, 1.25)
        offsets = sorted(rng.sample(range(20, 3650), 4))
        pillars = [ref + datetime.timedelta(days=o) for o in offsets]
        rf = [rng.uniform(-0.01, 0.08) for _ in pillars]
        rd = [rng.uniform(-0.01, 0.08) for _ in pillars]
        flat_points = rng.uniform(-0.05, 0.05) * spot * factor
        target = rng.choice([1, 2, 3])
        queries = sorted({pillars[0] + datetime.timedelta(days=rng.randrange(0, offsets[-1] - offsets[0] + 1))
                          for _ in range(6)})
        case = (kd(ref), pair, spot, [kd(p) for p in pillars], rf, rd, flat_points, target)
        got = hooks.fxSurfaceForwardsAndRates(kd(ref), spot, pair, [kd(p) for p in pillars], rf, rd,
                                              ["1M", "1Y", "5Y", "10Y", "15Y"], [flat_points] * 5, target,
                                              [kd(q) for q in queries])
        foreign, domestic = zero_curve(ref, pillars, rf), zero_curve(ref, pillars, rd)
        for q, (forward, points, dom, fgn) in zip(queries, got):
            n = (q - spot_date).days
            r_f = foreign.zeroRate(qd(q), ACT_ISDA, ql.Continuous).rate()
            r_d = domestic.zeroRate(qd(q), ACT_ISDA, ql.Continuous).rate()
            cf_base = 1 + n * r_f / BASIS[base]
            cf_term = 1 + n * r_d / BASIS[term]
            where = case + (kd(q),)
            if target == 1:
                peer_forward = spot * cf_term / cf_base if n != 0 else spot
                peer_points = (cf_term / cf_base - 1) * spot * factor if n != 0 else 0.0
                m.rel(where, "forward", forward, peer_forward, 1e-12)
                m.abs(where, "points", points, peer_points, 1e-11 * factor * spot)
                m.rel(where, "domestic rate", dom, r_d, 1e-12, 1e-4)
                m.rel(where, "foreign rate", fgn, r_f, 1e-12, 1e-4)
                continue
            peer_forward = spot + (flat_points / factor if n != 0 else 0.0)
            m.rel(where, "forward", forward, peer_forward, 1e-12)
            if n == 0:
                continue
            if target == 3:
                implied = (cf_base * peer_forward / spot - 1) * BASIS[term] / n
                m.rel(where, "implied domestic rate", dom, implied, 1e-10, 1e-3)
                m.rel(where, "foreign rate", fgn, r_f, 1e-12, 1e-4)
            else:
                implied = (cf_term / (peer_forward / spot) - 1) * BASIS[base] / n
                m.rel(where, "implied foreign rate", fgn, implied, 1e-10, 1e-3)
                m.rel(where, "domestic rate", dom, r_d, 1e-12, 1e-4)
    m.check()


def test_atm_volatility_between_pillars(rng):
    m = Mismatches("FX surface ATM volatility in time")
    for _ in range(cases(200)):
        ref = random_reference(rng)
        offsets = sorted(rng.sample(range(1, 3650), rng.randrange(2, 7)))
        expiries = [ref + datetime.timedelta(days=o) for o in offsets]
        vols = [rng.uniform(0.02, 0.6) for _ in expiries]
        queries = [ref + datetime.timedelta(days=rng.randrange(offsets[0], offsets[-1] + 1)) for _ in range(8)]
        got = hooks.fxSurfaceAtmVolatilities(kd(ref), [kd(e) for e in expiries], vols, [kd(q) for q in queries])
        peer = ql.BlackVarianceCurve(qd(ref), [qd(e) for e in expiries], vols, ql.Actual365Fixed(), False)
        for q, value in zip(queries, got):
            m.rel((kd(ref), offsets, vols, kd(q)), "ATM volatility", value, peer.blackVol(qd(q), 1.0), 1e-12)
    m.check()


def test_natural_spline_over_days(rng):
    m = Mismatches("natural cubic spline over day abscissae")
    for _ in range(cases(200)):
        days = sorted(rng.sample(range(-400, 4000), rng.randrange(3, 12)))
        values = [rng.uniform(-1.0, 1.0) for _ in days]
        queries = [rng.randrange(days[0], days[-1] + 1) for _ in range(10)]
        got = hooks.daySplineValues(days, values, 6, 0.0, 0.0, queries)
        peer = ql.CubicNaturalSpline([float(d) for d in days], values)
        for x, value in zip(queries, got):
            m.rel((days, values, x), "spline", value, peer(float(x)), 1e-12, 1e-2)
    m.check()
