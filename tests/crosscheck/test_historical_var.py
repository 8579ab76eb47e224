"""Cross-checks of the trade historical VaR and the snapshot converter.

Historical scenarios: a seeded root of 301 weekday files, each holding one zero curve given by
times 0.5 to 5 years with simple zero rates ("type" swap, so each time becomes a whole number of
months after the valuation date, unadjusted). A zero-coupon position pays 100 on the 2-year pillar
date. The calendar code names no holiday table, so only weekends are dropped and the 300 change
records pair consecutive files. Every scenario moves the base day's rates by the day's change;
the position's value on it is, by hand, 100 (1 + r)^-tau with tau the pillar's days / 365
(Act/365 Fixed; a zero-rate entry without "InterpolatedVariable" holds annually compounded rates); the scenario's loss must equal the base value minus that to
1e-10. VaR and ES follow the rule over the sorted losses s[1..n]: i = ceil(n c), VaR = max(s[i], 0),
ES = max(0, mean of the losses >= s[i]).

Credit: the converter's credit curve from CDS spreads in basis points (recovery 0.4 when the entry
names none, a flat continuously compounded discount curve) against a QuantLib SpreadCdsHelper
bootstrap with the same spreads and recovery (quarterly premiums accrued Act/365 Fixed, piecewise
flat hazard). The converter rolls CFETS maturities and QuantLib IMM ones; with the same spread at
every tenor the hazard is flat and the maturities do not matter, so the default probabilities
agree to 1e-3 (spreads sloping by tenor would show the maturity difference instead).
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez_testhooks as hooks

TIMES = [0.5, 1.0, 2.0, 3.0, 5.0]
CURVE = "CNY_ZT"


def weekdays(first, count):
    days, day = [], first
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def add_months(day, months):
    month = day.month - 1 + months
    return datetime.date(day.year + month // 12, month % 12 + 1, day.day)


@pytest.fixture(scope="module")
def var_root(tmp_path_factory):
    import random
    from conftest import SEED
    rng = random.Random(SEED * 7 + 89)
    root = tmp_path_factory.mktemp("histvar")
    days = weekdays(datetime.date(2023, 1, 2), 301)
    rates = [0.018 + 0.001 * k for k in range(len(TIMES))]
    history = []
    for day in days:
        rates = [round(r + rng.gauss(0.0, 0.0004), 6) for r in rates]
        history.append(list(rates))
        document = {"YieldCurve": [{"curve_id": CURVE, "Times": TIMES, "ZeroRates": rates, "type": "swap"}]}
        (root / f"KEZ_MARKET_DATA_{day:%Y%m%d}.json").write_text(json.dumps(document))
    return root, days, history


def var_rule(losses, level):
    s = sorted(losses)
    n = len(s)
    k = math.ceil(n * level - 1e-9)
    i = k if 1 <= k <= n else n
    threshold = s[i - 1]
    tail = [x for x in losses if x >= threshold]
    return max(threshold, 0.0), max(0.0, sum(tail) / len(tail))


def test_scenario_pnl_equals_hand_repricing(var_root):
    root, days, history = var_root
    valuation = days[-1]
    payment = add_months(valuation, 24)
    tau = (payment - valuation).days / 365.0
    out = json.loads(hooks.histVarZeroBondRun(str(root), valuation.isoformat(), CURVE, payment.isoformat(),
                                              100.0, 250, "ZZZ", "", ""))
    assert out["error"] == "", out
    assert out["num_scenarios"] == 250
    base_rate = history[-1][2]
    base = 100.0 * (1.0 + base_rate) ** -tau
    assert out["base_value"] == pytest.approx(base, abs=1e-10)
    index = {day.isoformat(): k for k, day in enumerate(days)}
    assert len(out["losses"]) == 250
    for loss, (current, previous) in zip(out["losses"], out["dates"]):
        t, p = index[current], index[previous]
        assert t == p + 1
        shocked = base_rate + (history[t][2] - history[p][2])
        assert loss == pytest.approx(base - 100.0 * (1.0 + shocked) ** -tau, abs=1e-10), current
    # The retained records are the last 250.
    assert out["dates"][0][0] == days[51].isoformat()
    for level, var_key, es_key in [(0.95, "var_95_1d", "es_95_1d"), (0.99, "var_99_1d", "es_99_1d")]:
        var, es = var_rule(out["losses"], level)
        assert out[var_key] == pytest.approx(var, abs=1e-12)
        assert out[es_key] == pytest.approx(es, abs=1e-12)
    assert "fast=0 slow=250 failed=0 substituted=0" in out["diagnostic"]


def test_audit_report_files_carry_the_figures(var_root, tmp_path):
    root, days, _ = var_root
    valuation = days[-1]
    out = json.loads(hooks.histVarZeroBondRun(str(root), valuation.isoformat(), CURVE,
                                              add_months(valuation, 24).isoformat(), 100.0, 40, "ZZZ",
                                              str(tmp_path), "HV_CHECK"))
    assert out["error"] == "", out
    summary = json.loads((tmp_path / "HV_CHECK_summary.json").read_text(encoding="utf-8"))
    assert summary["report_id"] == "HV_CHECK"
    rows = (tmp_path / "HV_CHECK_scenario_pnl.csv").read_text(encoding="utf-8").splitlines()
    assert rows[0] == "scenario_idx,date_t,date_t_minus_1,portfolio_pv,portfolio_loss"
    assert len(rows) == 41
    losses = [float(row.split(",")[4]) for row in rows[1:]]
    for got, want in zip(losses, out["losses"]):
        assert got == pytest.approx(want, abs=1e-6)


def test_converter_credit_curve_against_quantlib(rng):
    valuation = ql.Date(15, 3, 2024)
    ql.Settings.instance().evaluationDate = valuation
    dates = ["2025-03-15", "2027-03-15", "2029-03-15"]
    for _ in range(4):
        spread = round(rng.uniform(30.0, 400.0), 1)
        rate = round(rng.uniform(0.0, 0.06), 4)
        recovery = rng.choice([None, 0.25, 0.55])
        entry = {"yield_curve": "FLAT", "Tenors": ["1Y", "3Y", "5Y"], "Spreads": [spread] * 3}
        if recovery is not None:
            entry["RecoveryRate"] = recovery
        snapshot = {
            "valuation_date": "2024-03-15",
            "yield_curves": {"FLAT": {"Tenors": ["1Y", "5Y", "10Y"], "ZeroRates": [rate] * 3,
                                      "InterpolatedVariable": "CONTINUOUSZERORATES"}},
            "credit_curves": {"ISSUER": entry},
        }
        out = json.loads(hooks.histVarConverterDefaultProbabilities(json.dumps(snapshot), "ISSUER", dates))
        assert out["built"], out["error"]
        discount = ql.YieldTermStructureHandle(ql.FlatForward(valuation, rate, ql.Actual365Fixed(), ql.Continuous))
        helpers = [ql.SpreadCdsHelper(spread / 10000.0, ql.Period(n, ql.Years), 0, ql.WeekendsOnly(), ql.Quarterly,
                                      ql.Following, ql.DateGeneration.CDS, ql.Actual365Fixed(),
                                      0.4 if recovery is None else recovery, discount)
                   for n in (1, 3, 5)]
        curve = ql.PiecewiseFlatHazardRate(valuation, helpers, ql.Actual365Fixed())
        curve.enableExtrapolation()
        for date, pd in zip(dates, out["pd"]):
            y, m, d = (int(x) for x in date.split("-"))
            assert pd == pytest.approx(curve.defaultProbability(ql.Date(d, m, y)), abs=1e-3), (spread, rate, date)
