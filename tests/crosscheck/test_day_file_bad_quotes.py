"""Day-file readers against seeded entries with one bad quote each: the raw store, the snapshot store
and the JSON reader all refuse the entry and name its id, the field, the tenor and the value; and
seeded zero curves with one quote written as a decimal text read that quote as the number, checked
against the day files' simple-rate rule DF = 1 / (1 + r t), t = Act/365 days from the reference date
to the pillar (no peer reads day files; the rule is the hand formula of the format).
"""
import datetime
import json
import os
import random
import tempfile

import pytest

from conftest import SEED, cases

kez = pytest.importorskip("kez")

DAY = "2025-09-17"
TENOR_POOL = ["1W", "1M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"]
YEAR_TENORS = ["2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"]
BAD = [(None, "is null"), ("n/a", 'is "n/a", not a number'), ("", 'is "", not a number'),
       (False, "is false, not a number"), ({"bid": 0.01}, 'is {"bid":0.01}, not a number'),
       ([0.01, 0.02], "is [0.01,0.02], not a number")]
KINDS = ["YieldCurve", "YieldCurve2", "FXForwardPointsCurve", "CreditCurve", "SwapCurve"]


def _day_file(document):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "KEZ_MARKET_DATA_20250917.json")
    with open(path, "w") as out:
        json.dump(document, out)
    return path


def _readers(path, getter, curve_id):
    manager = kez.MRawMarketManager(os.path.dirname(path))
    out = [("raw store", getattr(manager, getter)(curve_id, DAY), manager.lastError())]
    for name, store, load in (("snapshot store", kez.MLiveMarketDataStore(), "loadSnapshot"),
                              ("JSON reader", kez.MMarketDataJsonReader(), "loadFromFile")):
        assert getattr(store, load)(path), store.lastError()
        out.append((name, getattr(store, getter)(curve_id), store.lastError()))
    return out


def _entry(kind, tenors, values):
    """(document, getter, id, field, noun of one element)"""
    if kind == "YieldCurve":
        return ({"YieldCurve": [{"curve_id": "Z", "referenceDate": DAY, "Tenors": tenors, "ZeroRates": values}]},
                "getYieldCurve", "Z", "ZeroRates", "rate")
    if kind == "YieldCurve2":
        return ({"YieldCurve2": [{"curve_id": "Z2", "ReferenceDate": DAY, "Tenors": tenors,
                                  "BidZeroRates": [-0.02] * len(tenors), "AskZeroRates": values}]},
                "getYieldCurve2", "Z2", "AskZeroRates", "rate")
    if kind == "FXForwardPointsCurve":
        return ({"FXForwardPointsCurve": [{"curve_id": "P", "ReferenceDate": DAY, "Tenors": tenors,
                                           "ForwardPoints": values, "FXSpotRate": 7.11, "ScaleFactor": 10000.0,
                                           "Pair": "USD/CNY"}]},
                "getFXForwardPointsCurve", "P", "ForwardPoints", "point")
    if kind == "CreditCurve":
        return ({"YieldCurve": [{"curve_id": "D", "referenceDate": DAY, "Tenors": ["1Y", "10Y"],
                                 "ZeroRates": [0.02, 0.02]}],
                 "CreditCurve": [{"curve_id": "C", "referenceDate": DAY, "yield_curve": "D", "Tenors": tenors,
                                  "Spreads": values, "RecoveryRate": 0.4}]},
                "getCreditCurve", "C", "Spreads", "spread")
    return ({"SwapCurve": [{"curve_id": "S", "SettlementDate": DAY,
                            "CalibrationSet": {"VanillaSwapCurveData": {"Tenors": tenors, "Yields": values}}}]},
            "getSwapCurve", "S", "Yields", "rate")


def _tenors(rng, pool):
    picked = sorted(rng.sample(range(len(pool)), rng.randint(2, min(6, len(pool)))))
    return [pool[i] for i in picked]


def test_one_bad_quote_is_refused_by_every_reader():
    rng = random.Random(SEED)
    for _ in range(cases(12)):
        kind = rng.choice(KINDS)
        tenors = _tenors(rng, YEAR_TENORS if kind == "SwapCurve" else TENOR_POOL)
        if kind == "FXForwardPointsCurve":
            values = [round(-3000.0 * rng.random(), 2) for _ in tenors]
        elif kind == "CreditCurve":
            values = [round(20.0 + 300.0 * rng.random(), 2) for _ in tenors]
        elif kind == "SwapCurve":
            values = [round(rng.uniform(-1.0, 15.0), 4) for _ in tenors]
        else:
            values = [round(rng.uniform(-0.01, 0.15), 6) for _ in tenors]
        at = rng.randrange(len(tenors))
        bad, words = rng.choice(BAD)
        values[at] = bad
        document, getter, curve_id, field, noun = _entry(kind, tenors, values)
        for reader, made, error in _readers(_day_file(document), getter, curve_id):
            case = (kind, tenors, values, reader, error)
            assert made is None, case
            assert f"'{curve_id}'" in error and f"'{field}'" in error, case
            assert f"the {tenors[at]} {noun} {words}" in error, case


def test_a_quote_written_as_text_reads_as_its_number():
    rng = random.Random(SEED + 1)
    for _ in range(cases(6)):
        tenors = _tenors(rng, TENOR_POOL)
        values = [round(rng.uniform(-0.01, 0.15), 6) for _ in tenors]
        at = rng.randrange(len(tenors))
        given = list(values)
        given[at] = f"  {values[at]:.6f} "
        document, getter, curve_id, _, _ = _entry("YieldCurve", tenors, given)
        for reader, curve, error in _readers(_day_file(document), getter, curve_id):
            assert curve is not None and error == "", (reader, error)
            pillar = json.loads(curve.toJson())["m_dates"][at + 1]
            t = (datetime.date.fromisoformat(pillar) - datetime.date.fromisoformat(DAY)).days / 365.0
            assert curve.DiscountFactor(pillar) == pytest.approx(1.0 / (1.0 + values[at] * t), rel=1e-12), \
                (reader, tenors, given)
