"""Calls that once ended the process or hung it: queries of the default bid/ask forward-points curve, and a
Heston local-volatility surface of an FX pair at spots out of all proportion to its strikes. Each row
runs in a child interpreter with a time limit, so that a crash or a hang fails that row alone; the
child prints the exception it met, which the row checks."""
import os
import subprocess
import sys
import textwrap

import pytest



def run_child(body, limit):
    code = "import json, math, kez\ntry:\n" + textwrap.indent(textwrap.dedent(body), "    ") + (
        "\n    print('ANSWER')\nexcept Exception as error:\n    print(type(error).__name__ + ': ' + str(error))\n")
    try:
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=limit,
                              env=dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p)))
    except subprocess.TimeoutExpired:
        pytest.fail(f"no answer within {limit} s")
    assert done.returncode == 0, f"the child ended with status {done.returncode}: {done.stderr[-2000:]}"
    return done.stdout.strip().splitlines()[-1]


@pytest.mark.parametrize("query", [
    'c.FXForwardOutright("2026-07-20")', 'c.FXForwardOutright("2026-07-20", "BID")',
    'c.FXForwardOutright("2026-07-20", "ASK")', 'c.FXForwardPoints("2026-07-20", "ASK")',
    'c.FXForwardPoints("2026-07-20")', 'c.FXForwardPoints("2026-07-20", "BID")', 'c.FXSpotRate()',
    'c.TOForwardOutright("2026-07-20", "2026-08-20")', 'c.GetCurve("BID")',
])
def test_default_points_curve_refuses_every_query_of_its_quotes(query):
    line = run_child(f"c = kez.MFXForwardPointsCurve2()\n{query}", limit=60)
    assert line.startswith("RuntimeError: ") and "the forward-points curve holds no quotes" in line, line


LOCAL_VOL = """
import sys
R, S = "2025-01-15", {spot!r}
pill = json.dumps(["2026-01-15", "2027-01-15", "2030-01-15", "2035-01-15"])
dom, fgn = (kez.MYieldCurve(R, pill, json.dumps([z] * 4), 366, 1, 2) for z in (0.02, 0.045))
cal = kez.MCalendar()
pts = kez.MFXForwardPointsCurve(R, '["1M","3M","6M","1Y","2Y"]', "[-900,-1300,-1800,-2600,-3900]", 7.10, 2,
                                cal.getHandler(), "USD/CNY", 1e4)
K = [7.06 * m for m in (0.94, 0.97, 1.0, 1.03, 1.06)] * 3
vol = [0.06 + 0.2 * math.log(k / 7.06) + 1.5 * math.log(k / 7.06) ** 2 for k in K]
ex = [e for e in ("2025-04-15", "2025-07-15", "2026-01-15") for _ in range(5)]
kez.MLocalVol(R, S, json.dumps(ex), json.dumps([int(k < 7.06) for k in K]), json.dumps(K), "[]", False, dom, fgn,
              pts, 1, 3, 6, "", cal, 0, "", json.dumps(vol), 3, True)
"""


@pytest.mark.parametrize("spot", [1e180, 1e200, 1e300, 1e-30, 1e-300])
def test_heston_local_vol_at_absurd_spots_is_refused_promptly(spot):
    # The limit bounds a hang, it is no timing: the refusal takes a few pricings of each quote.
    line = run_child(LOCAL_VOL.format(spot=spot), limit=120)
    assert line.startswith("RuntimeError: "), line
