"""Equity volatility from Python: an option-quote surface, a bid/ask forward curve and a Dupire local
volatility fitted to futures options.

Run from a build:  PYTHONPATH=build/python python3 examples/vol_surfaces.py
"""
import datetime
import json
import math

import kez

REF = "2025-01-06"
CALL, PUT = 0, 1
CUBIC_SPLINE, DUPIRE = 2, 4


def day(offset):
    return (datetime.date(2025, 1, 6) + datetime.timedelta(days=offset)).isoformat()


def black(kind, strike, forward, vol, t, discount):
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))  # noqa: E731
    sd = vol * math.sqrt(t)
    d1 = (math.log(forward / strike) + 0.5 * sd * sd) / sd
    w = 1.0 if kind == CALL else -1.0
    return discount * w * (forward * n(w * d1) - strike * n(w * (d1 - sd)))


def main():
    calendar = kez.MCalendar()
    pillars = json.dumps([day(d) for d in (365, 730, 1825, 3650)])
    # 5% continuously compounded (frequency code 366), linear (2) in zero rates (1).
    rates = kez.MYieldCurve(REF, pillars, json.dumps([0.05] * 4), 366, 1, 2)

    # Calls on a spot of 100 with a 2% dividend yield, one year out, priced at 25%, 22% and 20%.
    strikes = [90.0, 100.0, 110.0]
    premiums = [black(CALL, k, 100.0 * math.exp(0.03), v, 1.0, math.exp(-0.05))
                for k, v in zip(strikes, (0.25, 0.22, 0.20))]
    surface = kez.MVolSurface(REF, 100.0, json.dumps([day(365)] * 3), json.dumps([CALL] * 3), json.dumps(strikes),
                              json.dumps(premiums), rates, 0.02, CUBIC_SPLINE, calendar, 0, "", "[]")
    print("surface: vol at 95", round(surface.GetVolatility(95.0, day(365)), 6),
          "forward", round(surface.GetForward(day(365), True), 6),
          "ATM strike", surface.StrikeFromString("ATM", CALL, day(365)))

    forwards = kez.MForwardCurve2(REF, json.dumps([day(30), day(400)]), "[79.9,79.9]", "[80.1,80.1]", 2)
    print("forward curve: bid", forwards.ForwardRate(day(182), "BID"), "mid", forwards.ForwardRate(day(182), "MID"))

    # Futures options on a flat forward of 80 at a skewed volatility; Dupire local volatility on them.
    expiries, types, ks, prices = [], [], [], []
    for days in (91, 182, 364):
        for k in (60.0, 70.0, 80.0, 90.0, 100.0):
            t, x = days / 365.0, math.log(k / 80.0)
            vol = 0.2 - 0.1 * x + 0.3 * x * x + 0.02 * t
            kind = PUT if k < 80 else CALL
            expiries.append(day(days))
            types.append(kind)
            ks.append(k)
            prices.append(black(kind, k, 80.0, vol, t, math.exp(-0.03 * t)))
    curve3 = kez.MYieldCurve(REF, pillars, json.dumps([0.03] * 4), 366, 1, 2)
    flat80 = kez.MForwardCurve(REF, json.dumps([day(30), day(400)]), "[80,80]", 2)
    local = kez.MLocalVol(REF, json.dumps(expiries), json.dumps(types), json.dumps(ks), json.dumps(prices), curve3,
                          flat80, DUPIRE, 6, "", None, 0, day(2), "[]", 3, False)
    print("local vol: model", local.GetModelType(), "at 90 in six months", round(local.GetVolatility(90.0, day(182)), 6))
    bumped = local.CreateBumped(0.01)
    print("bumped by 1%:", round(bumped.GetVolatility(90.0, day(182)), 6))


if __name__ == "__main__":
    main()
