"""The Python FX volatility surface (MFXVolSurface, market-quote form) against QuantLib's
BlackDeltaCalculator, built from texts as a Python user builds it.

Where they coincide: flat forward points (every forward is spot + points / 10000), flat continuous
foreign and domestic curves, a calendar without centres, quotes at 3M and 1Y, spot or forward deltas
without premium adjustment. A 1Y label's strike is the node of the smile at the 1Y pillar: the strike
whose delta at the node's volatility (ATM + BF - RR / 2 for puts, + RR / 2 for calls) is the label's,
with the standard deviation sigma sqrt(T), T = (expiry - reference) / 365, and for spot deltas the
foreign discount exp(-rf Td), Td = (delivery - spot date) / 365, delivery two weekdays after the
expiry, drawn where that is also one year after the spot date. References are drawn in years whose next year is no leap year either, so that the curves'
year fractions are days / 365; QuantLib's domestic discount is the one that reproduces the forward.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

LABELS = {"25P": -0.25, "25C": 0.25, "10P": -0.10, "10C": 0.10}


def weekdays_after(day, n):
    while n > 0:
        day += datetime.timedelta(days=1)
        if day.weekday() < 5:
            n -= 1
    return day


def draw(rng):
    while True:
        year = rng.choice([2021, 2022, 2025, 2029])
        ref = datetime.date(year, 1, 1) + datetime.timedelta(days=rng.randrange(330))
        expiry = ref.replace(year=year + 1) if not (ref.month == 2 and ref.day == 29) else None
        if expiry is None or ref.weekday() >= 5 or expiry.weekday() >= 5:
            continue
        # The 1Y pillar's expiry is one year from the reference and its delivery one year from the
        # spot date, whichever way a convention counts.
        spot = weekdays_after(ref, 2)
        if spot.month == 2 and spot.day == 29:
            continue
        if spot.replace(year=spot.year + 1) == weekdays_after(expiry, 2):
            return ref, expiry


def flat(ref, rate):
    pillars = json.dumps([ref.replace(year=ref.year + k).isoformat() for k in (1, 2, 5, 10)])
    return kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([rate] * 4), 366, 1, 2)


def test_delta_strikes_and_forwards(rng):
    m = Mismatches("Python FX surface strikes")
    for _ in range(cases(200)):
        ref, expiry = draw(rng)
        spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
        points = spot * rng.uniform(-0.05, 0.05) * 10000.0
        rf, rd = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
        rows = []
        for _ in range(2):
            atm = rng.uniform(0.04, 0.3)
            rr25, bf25 = rng.uniform(-0.2, 0.2) * atm, rng.uniform(0.0, 0.06) * atm
            rows.append([atm, rr25, bf25, rr25 * rng.uniform(1.5, 2.0), bf25 * rng.uniform(2.5, 4.0)])
        delta_type = rng.choice([0, 1])
        calendar = kez.MCalendar()
        fx = kez.MFXForwardPointsCurve(ref.isoformat(), '["1M","3M","6M","1Y","2Y","3Y"]', json.dumps([points] * 6),
                                       spot, 2, calendar.getHandler(), "USD/CNY", 10000.0)
        surface = kez.MFXVolSurface(ref.isoformat(), spot, '["3M","1Y"]', '["ATM","25RR","25BF","10RR","10BF"]',
                                    ";".join(",".join(repr(v) for v in row) for row in rows), flat(ref, rf),
                                    flat(ref, rd), calendar, 0, delta_type, 0, fx, False, False, "", 1, "USD/CNY", 2)
        spot_date = datetime.date.fromisoformat(surface.GetSpotDate())
        delivery = weekdays_after(expiry, 2)
        T = (expiry - ref).days / 365.0
        Td = (delivery - spot_date).days / 365.0
        F = spot + points / 10000.0
        case = dict(ref=ref, spot=spot, points=points, rf=rf, rd=rd, rows=rows, delta_type=delta_type)
        m.rel(case, "curve forward", surface.GetCurveForward(expiry.isoformat()), F, 1e-12)
        atm, rr25, bf25, rr10, bf10 = rows[1]
        vols = {"25P": atm + bf25 - rr25 / 2, "25C": atm + bf25 + rr25 / 2, "10P": atm + bf10 - rr10 / 2,
                "10C": atm + bf10 + rr10 / 2}
        for label, delta in LABELS.items():
            fdisc = math.exp(-rf * Td) if delta_type == 0 else 1.0
            qtype = ql.DeltaVolQuote.Spot if delta_type == 0 else ql.DeltaVolQuote.Fwd
            option = ql.Option.Call if delta > 0 else ql.Option.Put
            peer = ql.BlackDeltaCalculator(option, qtype, spot, spot * fdisc / F, fdisc,
                                           vols[label] * math.sqrt(T)).strikeFromDelta(delta)
            got = surface.GetStrike(label, expiry.isoformat())
            m.abs(dict(case, label=label), "strike", got, peer, 1e-8 + 1e-9 * peer)
    m.check()
