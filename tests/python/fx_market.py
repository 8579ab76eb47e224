"""The USD/CNY market of the FX volatility suites: 15 January 2025, spot 7.10 on a calendar without
centres; forward points -1800 at every pillar (scale 10000), so every forward of the points curve is
6.92; foreign (USD) 4.5% and domestic (CNY) 2%, flat and continuous; quotes at 3M and 1Y."""
import json

import kez

REF = "2025-01-15"
SPOT = 7.10
ONE_YEAR = "2026-01-15"
LABELS = json.dumps(["ATM", "25RR", "25BF", "10RR", "10BF"])
TENORS = json.dumps(["3M", "1Y"])
QUOTES = "0.095,0.015,0.004,0.028,0.014;0.10,0.02,0.005,0.035,0.018"


def flat(rate):
    pillars = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 4), 366, 1, 2)


class Market:
    def __init__(self):
        self.calendar = kez.MCalendar()
        self.foreign = flat(0.045)
        self.domestic = flat(0.02)
        self.points = kez.MFXForwardPointsCurve(REF, json.dumps(["1M", "3M", "6M", "1Y", "2Y"]),
                                                json.dumps([-1800.0] * 5), SPOT, 2, self.calendar.getHandler(),
                                                "USD/CNY", 10000.0)

    def objects(self):
        return self.foreign, self.domestic, self.calendar, self.points

    def handles(self):
        return tuple(o.getHandler() for o in self.objects())


def form3(market, objects=None, smile=0, target=1, premium_adjusted=False, atm_forward=False, cls=None):
    f, d, c, p = objects if objects is not None else market.handles()
    cls = cls or kez.MFXVolSurface
    if cls is kez.MMktVolSurface:
        return cls(REF, SPOT, TENORS, LABELS, QUOTES, f, d, c, 0, 0, smile, p, premium_adjusted, atm_forward, "",
                   target, 2)
    return cls(REF, SPOT, TENORS, LABELS, QUOTES, f, d, c, 0, 0, smile, p, premium_adjusted, atm_forward, "", target,
               "USD/CNY", 2)
