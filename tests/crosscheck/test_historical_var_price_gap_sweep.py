"""Historical VaR and ES of equity positions over seeded price histories with gaps, against a numpy
reference of the forward-filled returns.

No peer library reads this store, so the reference is written from the rules alone: the business days
are the weekdays that have a day file (July and August 2026 hold no CNY holiday); a day without an
instrument's close takes its last earlier close when that lies at most max_stale_days (5) calendar days
before, as the day files' curves are carried; beyond that the price is unknown, and each scenario that
needs it fails, counted in the diagnostic ("failed=") and never shown as a loss. A scenario compares
each business day with the one `horizon` business days before; the position of 1,000 shares loses
base (1 - p_t / p_{t-h}), with base 1,000 times the last close on or before the valuation day. VaR at
c is the ceil(n c)-th smallest of the n losses (floored at 0), ES the mean of the losses at or above it.

Each seeded history holds three instruments with one to three gaps each, of 1 to max_stale_days + 2
weekdays (so some are filled and some are not), anywhere from the first to the last day, the gaps
of the instruments overlapping or not, and every delta horizon of 1, 2 and 5 days.
"""
import datetime as dt
import math

import numpy as np
import pytest

import kez
from conftest import cases

STALE = 5
CODES = ("600036", "601318", "000001")
DAYS = [d for d in (dt.date(2026, 7, 1) + dt.timedelta(k) for k in range(62)) if d.weekday() < 5]
LEVELS = (0.95, 0.99)


def draw_history(rng):
    """code -> {day: close}, with the gaps left out."""
    out = {}
    for code in CODES:
        p = rng.uniform(5.0, 80.0)
        closes = {}
        for d in DAYS:
            p *= math.exp(rng.gauss(0.0, 0.02))
            closes[d] = round(p, 2)
        for _ in range(rng.randint(1, 3)):
            length = rng.randint(1, STALE + 2)
            start = rng.choice([0, len(DAYS) - length] + [rng.randrange(0, len(DAYS) - length + 1)] * 4)
            for d in DAYS[start:start + length]:
                closes.pop(d, None)
        out[code] = closes
    return out


def filled(closes):
    """day -> the close or the last earlier one within the stale limit; None beyond it."""
    out, last = {}, None
    for d in DAYS:
        if d in closes:
            last = d
        out[d] = closes[last] if last is not None and (d - last).days <= STALE else None
    return out


def reference(closes, horizon):
    series = filled(closes)
    last_known = [closes[d] for d in DAYS if d in closes][-1]
    base = 1000.0 * last_known
    moves, failed = [], 0
    for previous, current in zip(DAYS, DAYS[horizon:]):
        if series[previous] is None or series[current] is None:
            failed += 1
        else:
            moves.append(series[current] / series[previous])
    losses = base * (1.0 - np.array(moves))
    figures = {}
    for c in LEVELS:
        ordered = np.sort(losses)
        threshold = ordered[math.ceil(len(losses) * c - 1e-9) - 1]
        figures[c] = (max(threshold, 0.0), max(float(np.mean(losses[losses >= threshold])), 0.0))
    return len(losses), failed, figures


def write_store(root, history):
    for d in DAYS:
        (root / ("KEZ_MARKET_DATA_%s.json" % d.strftime("%Y%m%d"))).write_text('{"YieldCurve": []}')
    rows = sorted((d, code, p) for code, closes in history.items() for d, p in closes.items())
    (root / "EQUITY_SPOT_PRICES_HIST.csv").write_text(
        "date,instrument_code,close\n" + "".join("%s,%s,%r\n" % row for row in rows))


def test_var_and_es_over_price_gaps_follow_the_forward_filled_returns(rng, tmp_path):
    findings = []
    for n in range(cases(4)):
        root = tmp_path / str(n)
        root.mkdir()
        history = draw_history(rng)
        write_store(root, history)
        horizon = rng.choice([1, 2, 5])
        for code in CODES:
            count, failed, figures = reference(history[code], horizon)
            last = [history[code][d] for d in DAYS if d in history[code]][-1]
            position = kez.EquitySpotAdapter(kez.MEquitySpot(code, 1000, 1, str(DAYS[-1]), last, 40.0), code, "T1", "B")
            var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(root)))
            var.setConfidenceLevels("[0.95, 0.99]")
            var.setDeltaHorizonDays(horizon)
            r = var.calculateWithDate(position, str(DAYS[-1]))
            gaps = sorted(str(d) for d in DAYS if d not in history[code])
            case = dict(history=n, code=code, horizon=horizon, gaps=gaps)
            if r.error:
                findings.append((case, "error", r.error))
                continue
            if r.num_scenarios != count or ("failed=%d " % failed) not in r.diagnostic:
                findings.append((case, "counts", (r.num_scenarios, count, failed), r.diagnostic[:300]))
                continue
            if failed and ("no price of " + code) not in r.diagnostic and "no price of" not in r.diagnostic:
                findings.append((case, "failure not named", r.diagnostic[:300]))
            for c in LEVELS:
                key = "0.95" if c == 0.95 else "0.99"
                want_var, want_es = figures[c]
                got_var, got_es = r.var_map[key]["1D"], r.es_map[key]["1D"]
                if not (math.isclose(got_var, want_var, rel_tol=1e-9, abs_tol=1e-6)
                        and math.isclose(got_es, want_es, rel_tol=1e-9, abs_tol=1e-6)):
                    findings.append((case, key, (got_var, want_var), (got_es, want_es)))
    assert not findings, "\n".join(map(repr, findings[:5]))
