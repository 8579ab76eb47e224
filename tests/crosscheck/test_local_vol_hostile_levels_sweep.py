"""Local volatility built from every quote form with each of its models (3 Heston, 4 Dupire, 5 Dupire
NLSF) at hostile levels: spots (or forward levels) from 1e-300 to 1e300 and implied volatilities from
1e-6 to 20, each build in a forked child with a time limit.

No peer computes these: the rule checked is the library's own, that no input ends the process or hangs
it. A build either raises a clear exception (RuntimeError or ValueError with a message) or gives a
surface whose volatility at a quote (Heston: each calibrated parameter but the correlation) is a finite
number at or above 0. Before the Heston fit checked its
optimiser's result, a spot of 1e180 ended the process (a read of an empty result) and a spot of 1e-30
gave no answer within 40 s (an unbounded global stage).

The quotes are a smile of five strikes at three expiries placed around the level (strikes 0.94 to 1.06
times it), puts below it and calls above, with volatilities a + b x + c x^2 of x = ln(K / level)
scaled by the drawn factor; the premiums are left out (the volatilities are used).
"""
import json
import math

import pytest

import kez
from conftest import cases
from forked import run_forked

R = "2025-01-15"
EXPIRIES = ("2025-04-15", "2025-07-15", "2026-01-15")
PILLARS = json.dumps(["2026-01-15", "2027-01-15", "2030-01-15", "2035-01-15"])
LEVELS = (1e-300, 1e-30, 1e-8, 7.1, 1e8, 1e150, 1e180, 1e300)
VOL_SCALES = (1e-5, 0.05, 1.0, 40.0)
# Each child's limit: a build that neither answers nor raises within it is a hang.
LIMIT = 90.0


def quotes(level, scale):
    moneyness = (0.94, 0.97, 1.0, 1.03, 1.06)
    strikes = [level * m for m in moneyness] * len(EXPIRIES)
    vols = [scale * (0.06 + 0.2 * math.log(m) + 1.5 * math.log(m) ** 2) for m in moneyness] * len(EXPIRIES)
    expiries = [e for e in EXPIRIES for _ in moneyness]
    types = [int(m < 1.0) for m in moneyness] * len(EXPIRIES)
    return json.dumps(expiries), json.dumps(types), json.dumps(strikes), json.dumps(vols), strikes


def curve(rate):
    return kez.MYieldCurve(R, PILLARS, json.dumps([rate] * 4), 366, 1, 2)


def build(form, model, level, scale):
    """Builds in the child and answers ("built", finite volatilities at the quotes) or raises."""
    ex, types, strikes, vols, ks = quotes(level, scale)
    cal = kez.MCalendar()
    # modelType, traceLevel, traceFileName, calendar, reserved, spotDate, impliedVols, miniStrikeSize,
    # usingImpVols
    tail = (model, 6, "", cal, 0, "", vols, 3, True)
    if form == "future":
        fwd = kez.MForwardCurve(R, json.dumps(list(EXPIRIES)), json.dumps([level] * 3), 2)
        lv = kez.MLocalVol(R, ex, types, strikes, "[]", curve(0.02), fwd, *tail)
    elif form == "flat rate":
        fwd = kez.MForwardCurve(R, json.dumps(list(EXPIRIES)), json.dumps([level] * 3), 2)
        lv = kez.MLocalVol(R, level, ex, types, strikes, "[]", 0.02, fwd, *tail)
    elif form == "equity":
        lv = kez.MLocalVol(R, level, ex, types, strikes, "[]", curve(0.02), 0.01, *tail)
    else:  # FX, with the quote kind of the form's name
        kind = int(form[-1])
        points = kez.MFXForwardPointsCurve(R, '["1M","3M","6M","1Y","2Y"]', "[-900,-1300,-1800,-2600,-3900]",
                                           level, 2, cal.getHandler(), "USD/CNY", 1e4)
        lv = kez.MLocalVol(R, level, ex, types, strikes, "[]", False, curve(0.02), curve(0.045), points, kind,
                           *tail)
    # The fitted surface at each expiry's middle strike (Heston: its five parameters).
    if model == 3:
        return json.loads(lv.Parameters())
    return [lv.GetVolatility(k, e) for e, k in zip(EXPIRIES, ks[2::5])]


FORMS = ("future", "flat rate", "equity", "FX 1", "FX 2", "FX 3")


@pytest.mark.parametrize("model", [3, 4, 5], ids=["Heston", "Dupire", "Dupire NLSF"])
@pytest.mark.parametrize("form", FORMS)
def test_hostile_levels_give_a_surface_or_a_clear_error(rng, form, model):
    findings = []
    draws = [(rng.choice(LEVELS), rng.choice(VOL_SCALES)) for _ in range(cases(5))]
    # The ends of the range are always in: the levels that once crashed or hung.
    draws += [(1e180, 1.0), (1e-30, 1.0)]
    for level, scale in draws:
        status, value = run_forked(lambda: build(form, model, level, scale), limit=LIMIT)
        case = dict(form=form, model=model, level=level, scale=scale)
        if status == "error":
            kind = value.split(":", 1)[0]
            if kind not in ("RuntimeError", "ValueError") or len(value) < len(kind) + 10:
                findings.append((case, "unclear error", value[:300]))
        elif status == "ok":
            bad = [v for i, v in enumerate(value) if not math.isfinite(v) or (v < 0.0 and not (model == 3 and i == 3))]
            if bad:
                findings.append((case, "surface not finite", bad))
        else:
            findings.append((case, status, value))
    assert not findings, findings
