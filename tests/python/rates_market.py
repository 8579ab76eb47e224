"""Market objects shared by the rate-option suites, with the closed forms they are checked against."""
import json
import math
from datetime import date

import kez

REF = "2025-01-15"
FLAT_RATE = 0.03


def days(start, end):
    return (date.fromisoformat(end) - date.fromisoformat(start)).days


def normal_cdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def black(forward, strike, sigma, t, sign=1):
    """Undiscounted Black-76: sign 1 a call (caplet, payer), -1 a put."""
    s = sigma * math.sqrt(t)
    d1 = math.log(forward / strike) / s + 0.5 * s
    return sign * (forward * normal_cdf(sign * d1) - strike * normal_cdf(sign * (d1 - s)))


def flat_curve(rate=FLAT_RATE, reference=REF):
    """Continuous zero rate `rate` at yearly pillars to 16 years."""
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(reference, pillars, json.dumps([rate] * 16), 366, 1, 2)


def discount_curve(reference, dated_factors):
    """A curve through the given discount factors: continuous zero rates -ln(DF) / t at the pillars,
    t in days / 365 (the curve's ActActISDA within one non-leap year), interpolated linearly."""
    dates = [d for d, _ in dated_factors]
    zeros = [-math.log(df) / (days(reference, d) / 365.0) for d, df in dated_factors]
    return kez.MYieldCurve(reference, json.dumps(dates), json.dumps(zeros), 366, 1, 2)


def calendar():
    return kez.MCalendar("", "USD", "[]")


STRIKES = [0.02, 0.03, 0.04]
TERMS = ["1Y", "2Y", "5Y", "10Y"]


def stripping(curve, cal, vol=0.2, quotation=0, method=0, eto=0, day_counter=1, strikes=STRIKES, terms=TERMS,
              quotes=None):
    grid = quotes if quotes is not None else json.dumps([[vol] * len(terms)] * len(strikes))
    return kez.MCapVolStripping(REF, "2D", "2D", "3M", json.dumps(strikes), json.dumps(terms), grid,
                                curve.getHandler(), curve.getHandler(), cal.getHandler(), day_counter, 0, quotation,
                                0, 2, method, eto)
