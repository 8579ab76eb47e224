"""A quote list element that is not a number (null, a text that is no number, a boolean, an object or
a list), or a tenor that is not a text, refuses its entry in all three day-file readers (the raw store,
the snapshot store and the JSON reader), with a reason naming the entry, the field, the tenor and the
value; a number written as text is still read as that number."""
import datetime
import json
import os
import tempfile

import pytest

import kez

DAY = "2025-09-17"
FILE = "KEZ_MARKET_DATA_20250917.json"


def _day_file(document):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, FILE)
    with open(path, "w") as out:
        json.dump(document, out)
    return path


def _three(path, getter, curve_id):
    """(object, lastError) of the raw store, the snapshot store and the JSON reader."""
    manager = kez.MRawMarketManager(os.path.dirname(path))
    out = [(getattr(manager, getter)(curve_id, DAY), manager.lastError())]
    for store, load in ((kez.MLiveMarketDataStore(), "loadSnapshot"), (kez.MMarketDataJsonReader(), "loadFromFile")):
        assert getattr(store, load)(path), store.lastError()
        out.append((getattr(store, getter)(curve_id), store.lastError()))
    return out


DISCOUNT = {"curve_id": "EUR_D", "referenceDate": DAY, "Tenors": ["1Y", "5Y"], "ZeroRates": [0.02, 0.02]}


def _yield(values, tenors):
    return {"YieldCurve": [{"curve_id": "EUR_Z", "referenceDate": DAY, "Tenors": tenors, "ZeroRates": values,
                            "DayCounter": "Act365Fixed"}]}


def _yield2(values, tenors):
    return {"YieldCurve2": [{"curve_id": "EUR_Z2", "ReferenceDate": DAY, "Tenors": tenors, "BidZeroRates": values,
                             "AskZeroRates": [0.03] * len(tenors)}]}


def _points(values, tenors):
    return {"FXForwardPointsCurve": [{"curve_id": "USDCNY", "ReferenceDate": DAY, "Tenors": tenors,
                                      "ForwardPoints": values, "FXSpotRate": 7.11, "ScaleFactor": 10000.0,
                                      "Pair": "USD/CNY"}]}


def _swap(values, tenors):
    return {"SwapCurve": [{"curve_id": "USD_SWAP", "SettlementDate": DAY, "DayCounter": "Act365Fixed",
                           "CalibrationSet": {"DiroCurveData": {"Tenors": ["1M", "3M", "6M"],
                                                                "Yields": [4.26, 4.28, 4.22]},
                                              "VanillaSwapCurveData": {"Tenors": tenors, "Yields": values}}}]}


def _credit(values, tenors):
    return {"YieldCurve": [DISCOUNT],
            "CreditCurve": [{"curve_id": "CDS", "referenceDate": DAY, "yield_curve": "EUR_D", "Tenors": tenors,
                             "Spreads": values, "RecoveryRate": 0.4}]}


# kind: (document maker, getter, id, field, tenors, good values, noun of one element)
KINDS = {
    "YieldCurve": (_yield, "getYieldCurve", "EUR_Z", "ZeroRates", ["6M", "1Y", "2Y", "5Y"],
                   [0.021, 0.0225, 0.024, 0.027], "rate"),
    "YieldCurve2": (_yield2, "getYieldCurve2", "EUR_Z2", "BidZeroRates", ["1M", "3M", "6M", "1Y"],
                    [0.02, 0.021, 0.022, 0.023], "rate"),
    "FXForwardPointsCurve": (_points, "getFXForwardPointsCurve", "USDCNY", "ForwardPoints", ["1M", "3M", "1Y"],
                             [-120.0, -360.0, -1500.0], "point"),
    "SwapCurve": (_swap, "getSwapCurve", "USD_SWAP", "Yields", ["2Y", "5Y", "10Y"], [4.02, 3.96, 3.95], "rate"),
    "CreditCurve": (_credit, "getCreditCurve", "CDS", "Spreads", ["1Y", "3Y", "5Y"], [80.0, 100.0, 120.0],
                    "spread"),
}

# bad element, how every reader names it
BAD = [(None, "is null"), ("n/a", 'is "n/a", not a number'), (True, "is true, not a number"),
       ({"r": 0.0225}, 'is {"r":0.0225}, not a number'), ([0.0225], "is [0.0225], not a number")]

# each kind with each bad element, at the first, a middle or the last position in turn
ROWS = [(kind, bad, words, where) for kind in KINDS for n, (bad, words) in enumerate(BAD)
        for where in ("first", "middle", "last")[n % 3:n % 3 + 1]]


@pytest.mark.parametrize("kind,bad,words,where", ROWS)
def test_a_bad_quote_refuses_the_entry_in_every_reader(kind, bad, words, where):
    make, getter, curve_id, field, tenors, good, noun = KINDS[kind]
    at = {"first": 0, "middle": len(tenors) // 2, "last": len(tenors) - 1}[where]
    values = list(good)
    values[at] = bad
    for reader, (made, error) in zip(("raw store", "snapshot store", "JSON reader"),
                                     _three(_day_file(make(values, tenors)), getter, curve_id)):
        assert made is None, reader
        assert f"'{curve_id}'" in error and f"'{field}'" in error, (reader, error)
        assert f"the {tenors[at]} {noun} {words}" in error, (reader, error)


@pytest.mark.parametrize("bad,words", [(None, "null"), ("", "an empty text"), (True, "true, not a tenor text")])
def test_a_tenor_that_is_not_a_text_refuses_the_entry(bad, words):
    tenors = ["6M", bad, "2Y", "5Y"]
    for reader, (made, error) in zip(("raw store", "snapshot store", "JSON reader"),
                                     _three(_day_file(_yield([0.021, 0.0225, 0.024, 0.027], tenors)),
                                            "getYieldCurve", "EUR_Z")):
        assert made is None, reader
        assert "'EUR_Z'" in error and "'Tenors'" in error, (reader, error)
        assert f"the tenor at position 2 of 4 is {words}" in error, (reader, error)


def test_a_number_written_as_text_is_still_read():
    """The 1Y pillar of "0.0225": DF = 1 / (1 + 0.0225 t), t = Act/365 days from the reference date."""
    path = _day_file(_yield([0.021, "0.0225", 0.024, 0.027], ["6M", "1Y", "2Y", "5Y"]))
    for reader, (curve, error) in zip(("raw store", "snapshot store", "JSON reader"),
                                      _three(path, "getYieldCurve", "EUR_Z")):
        assert curve is not None, (reader, error)
        assert error == "", reader
        pillar = json.loads(curve.toJson())["m_dates"][2]
        days = (datetime.date.fromisoformat(pillar) - datetime.date.fromisoformat(DAY)).days
        assert curve.DiscountFactor(pillar) == pytest.approx(1.0 / (1.0 + 0.0225 * days / 365.0), rel=1e-12), reader
