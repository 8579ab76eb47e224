"""The equity market of the volatility-class suites: 6 January 2025, spot 100 on a calendar without
centres, a flat 5% continuous risk-free curve; three one-year calls priced by Black-Scholes at 25%
with a 2% dividend yield; the futures quotes of the local-volatility suites (flat forward 80, 3%)."""
import datetime
import json
import math

import kez

R = "2025-01-06"
ONE_YEAR = "2026-01-06"
CALL_PREMIUMS = [16.6358101243, 11.1237619281, 7.1121023481]
EXPIRIES = json.dumps([ONE_YEAR] * 3)
STRIKES = "[90,100,110]"
CALLS = "[0,0,0]"
# Local-volatility coefficients beta . (x, T, x^2, T^2, x T, 1), x = ln(K / 80).
BETA = [-0.1, 0.02, 0.3, -0.005, 0.01, 0.2]


def day(offset):
    return (datetime.date(2025, 1, 6) + datetime.timedelta(days=offset)).isoformat()


def norm_cdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def black(kind, strike, forward, vol, t, discount):
    sd = vol * math.sqrt(t)
    d1 = (math.log(forward / strike) + 0.5 * sd * sd) / sd
    w = 1.0 if kind == 0 else -1.0
    return discount * w * (forward * norm_cdf(w * d1) - strike * norm_cdf(w * (d1 - sd)))


def flat_curve(rate):
    pillars = json.dumps([day(d) for d in (365, 730, 1825, 3650)])
    return kez.MYieldCurve(R, pillars, json.dumps([rate] * 4), 366, 1, 2)


def futures_quotes():
    """Puts 60/70 and calls 80/90/100 at R+91, R+182, R+364, Black-76 on the forward 80 at 3%."""
    expiries, types, strikes, premiums, vols = [], [], [], [], []
    for days in (91, 182, 364):
        for k in (60.0, 70.0, 80.0, 90.0, 100.0):
            t, x = days / 365.0, math.log(k / 80.0)
            vol = (BETA[0] * x + BETA[1] * t + BETA[2] * x * x + BETA[3] * t * t + BETA[4] * x * t + BETA[5])
            kind = 1 if k < 80 else 0
            expiries.append(day(days))
            types.append(kind)
            strikes.append(k)
            vols.append(vol)
            premiums.append(black(kind, k, 80.0, vol, t, math.exp(-0.03 * t)))
    return [json.dumps(v) for v in (expiries, types, strikes, premiums, vols)]


def flat_forward(level=80.0):
    return kez.MForwardCurve(R, json.dumps([day(30), day(400)]), json.dumps([level, level]), 2)


def futures_local_vol(curve=None, forward=None, **overrides):
    e, t, k, p, _ = futures_quotes()
    args = dict(modelType=4, traceLevel=6, traceFileName="", calendar=None, reserved=0, spotDate=day(2),
                impliedVols="[]", miniStrikeSize=3, usingImpVols=False, lowerGuess="", upperGuess="")
    args.update(overrides)
    return kez.MLocalVol(R, e, t, k, p, curve or flat_curve(0.03), forward or flat_forward(), *args.values())
