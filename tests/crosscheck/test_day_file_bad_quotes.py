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


# Every list of every kind in the shipped day file: where one element is made bad, the words each
# reader must give name the field and the element (its tenor, quote label, expiry and strike, or
# its place). Written by hand from the shipped file's lists.
SHIPPED = os.path.join(os.path.dirname(__file__), "..", "..", "data", "market", "KEZ_MARKET_DATA_20250312.json")
GETTERS = {"YieldCurve": "getYieldCurve", "YieldCurve2": "getYieldCurve2", "SwapCurve": "getSwapCurve",
           "BondCurve": "getBondCurve", "CreditCurve": "getCreditCurve",
           "FXForwardPointsCurve": "getFXForwardPointsCurve", "FXForwardPointsCurve2": "getFXForwardPointsCurve2",
           "FXVolSurface": "getFXVolSurface", "FXVolSurface2": "getFXVolSurface2", "ForwardCurve": "getForwardCurve",
           "VolSurface": "getVolSurface", "LocalVol": "getLocalVol"}
OPTION_AT_2 = "the option at position 2 of 10 (expiry 2025-09-12"
ELEMENTS = [  # (kind, path to the list, index, the element's name in the refusal)
    ("YieldCurve", ("Tenors",), 2, "the tenor at position 3 of 7"),
    ("YieldCurve2", ("Tenors",), 0, "the tenor at position 1 of 5"),
    ("SwapCurve", ("CalibrationSet", "DiroCurveData", "Tenors"), 1, "the tenor at position 2 of 3"),
    ("FXForwardPointsCurve", ("Tenors",), 3, "the tenor at position 4 of 4"),
    ("FXForwardPointsCurve2", ("Tenors",), 1, "the tenor at position 2 of 4"),
    ("FXVolSurface", ("Tenors",), 1, "the tenor at position 2 of 4"),
    ("FXVolSurface2", ("Tenors",), 2, "the tenor at position 3 of 4"),
    ("ForwardCurve", ("Tenors",), 1, "the tenor at position 2 of 2"),
    ("CreditCurve", ("Tenors",), 1, "the tenor at position 2 of 3"),
    ("FXVolSurface", ("Volatilities", 1), 2, "the 3M 25BF volatility"),
    ("FXVolSurface2", ("BidVolatilities", 3), 0, "the 1Y ATM volatility"),
    ("FXVolSurface2", ("AskVolatilities", 0), 4, "the 1M 10BF volatility"),
    ("FXVolSurface", ("DeltaStrings",), 1, "the quote label at position 2 of 5"),
    ("FXVolSurface2", ("DeltaStrings",), 3, "the quote label at position 4 of 5"),
    ("BondCurve", ("Times",), 1, "the time at position 2 of 5"),
    ("BondCurve", ("ZeroRates",), 4, "the rate at position 5 of 5"),
    ("ForwardCurve", ("UnderlyingRates",), 1, "the 1Y rate"),
    ("VolSurface", ("ExpiryDates",), 1, "the expiry at position 2 of 10"),
    ("VolSurface", ("Strikes",), 1, OPTION_AT_2 + ") has the strike"),
    ("VolSurface", ("Premiums",), 1, OPTION_AT_2 + ", strike 1507.5) has the premium"),
    ("VolSurface", ("OptionTypes",), 1, OPTION_AT_2 + ", strike 1507.5) has the type"),
    ("LocalVol", ("ImpVols",), 1, OPTION_AT_2 + ", strike 1507.5) has the volatility"),
    ("LocalVol", ("ExpiryDates",), 1, "the expiry at position 2 of 10"),
]
# Lists of numbers: a number in them is no fault, so only null and a word are tried.
NUMBER_LISTS = {"Volatilities", "BidVolatilities", "AskVolatilities", "Times", "ZeroRates", "UnderlyingRates",
                "Strikes", "Premiums", "ImpVols"}


def _shipped_readers(document, kind):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "KEZ_MARKET_DATA_20250312.json")
    with open(path, "w") as out:
        json.dump(document, out)
    curve_id, getter = document[kind][0]["curve_id"], GETTERS[kind]
    manager = kez.MRawMarketManager(folder)
    out = [("raw store", getattr(manager, getter)(curve_id, "2025-03-12"), manager.lastError())]
    for name, store, load in (("snapshot store", kez.MLiveMarketDataStore(), "loadSnapshot"),
                              ("JSON reader", kez.MMarketDataJsonReader(), "loadFromFile")):
        assert getattr(store, load)(path), store.lastError()
        out.append((name, getattr(store, getter)(curve_id), store.lastError()))
    return out


def _with_element(kind, path, index, value):
    with open(SHIPPED) as source:
        document = json.load(source)
    node = document[kind][0]
    for key in path:
        node = node[key]
    node[index] = value
    return document


@pytest.mark.parametrize("kind,path,index,named", ELEMENTS, ids=lambda v: v if isinstance(v, str) else None)
def test_a_bad_element_is_refused_naming_field_element_and_value(kind, path, index, named):
    field = next(key for key in reversed(path) if isinstance(key, str))
    numbers = field in NUMBER_LISTS
    bad = [(None, "null"), ("n/a", '"n/a"')] + ([] if numbers else [(5, "5")])
    if field in ("DeltaStrings", "OptionTypes"):
        bad = [(None, "null"), (5, "5"), ("n/a", '"n/a"')]
    for value, shown in bad:
        document = _with_element(kind, path, index, value)
        entry_id = document[kind][0]["curve_id"]
        for reader, made, error in _shipped_readers(document, kind):
            case = (kind, path, index, value, reader, error)
            assert made is None, case
            assert f"'{entry_id}'" in error and f"bad field '{field}'" in error, case
            assert named in error and shown in error, case


@pytest.mark.parametrize("kind,path,index", [
    ("FXVolSurface2", ("BidVolatilities", 1), 2), ("FXVolSurface2", ("AskVolatilities", 2), 0),
    ("FXVolSurface", ("Volatilities", 3), 1), ("VolSurface", ("Strikes",), 3), ("BondCurve", ("Times",), 2)])
def test_a_number_written_as_text_reads_as_its_twin_written_with_the_number(kind, path, index):
    with open(SHIPPED) as source:
        document = json.load(source)
    node = document[kind][0]
    for key in path:
        node = node[key]
    written = _with_element(kind, path, index, "  %r " % node[index])
    twin = [made for _, made, _ in _shipped_readers(document, kind)]
    for (reader, made, error), reference in zip(_shipped_readers(written, kind), twin):
        assert made is not None and error == "", (reader, error)
        assert made.toJson() == reference.toJson(), reader


DATE_MEMBERS = {"YieldCurve": "referenceDate", "YieldCurve2": "ReferenceDate", "SwapCurve": "SettlementDate",
                "BondCurve": "SettlementDate", "CreditCurve": "referenceDate", "FXForwardPointsCurve": "ReferenceDate",
                "FXForwardPointsCurve2": "ReferenceDate", "FXVolSurface": "ReferenceDate",
                "FXVolSurface2": "ReferenceDate", "ForwardCurve": "ReferenceDate", "VolSurface": "ReferenceDate",
                "LocalVol": "ReferenceDate"}


@pytest.mark.parametrize("kind", sorted(DATE_MEMBERS))
@pytest.mark.parametrize("value", ["", "   ", None, "2025-13-40", 20250312.5])
def test_a_date_member_that_is_no_date_is_refused_naming_it(kind, value):
    # An empty reference date used to leave "did not build" with no reason, a blank or impossible one
    # "unknown exception", a null one a bare JSON type error.
    key = DATE_MEMBERS[kind]
    with open(SHIPPED) as source:
        document = json.load(source)
    document[kind][0][key] = value
    entry_id = document[kind][0]["curve_id"]
    for reader, made, error in _shipped_readers(document, kind):
        case = (kind, key, value, reader, error)
        assert made is None and f"'{entry_id}'" in error and f"bad field '{key}'" in error, case
        assert "unknown exception" not in error and "json.exception" not in error, case


@pytest.mark.parametrize("kind, key", [("FXVolSurface", "SpotDate"), ("VolSurface", "SpotDate"),
                                       ("LocalVol", "SpotDate"), ("YieldCurve", "valueDate")])
def test_a_blank_spot_or_value_date_is_refused_and_an_empty_one_reads_as_the_reference_date(kind, key):
    with open(SHIPPED) as source:
        document = json.load(source)
    twin = [made for _, made, _ in _shipped_readers(document, kind)]
    document[kind][0][key] = "  "
    for reader, made, error in _shipped_readers(document, kind):
        assert made is None and f"bad field '{key}'" in error, (reader, error)
    document[kind][0][key] = ""
    for (reader, made, error), reference in zip(_shipped_readers(document, kind), twin):
        assert made is not None and error == "" and made.toJson() == reference.toJson(), (reader, error)
