"""Numeric list elements of the day-file kinds read alike: a number written as a text reads as the
entry written with the number, and an element that is no number is refused naming the field, the
position and the value. BondCurve, ForwardCurve, VolSurface and LocalVol refused "0.0152" with the
JSON library's "type must be number, but is string", and a null element named only the entry."""
import json
import os
import tempfile

import pytest

import kez

REF = "2025-03-12"
SHIPPED = os.path.join(os.path.dirname(__file__), "..", "..", "data", "market", "KEZ_MARKET_DATA_20250312.json")


def read(kind, field, i, value, getter):
    with open(SHIPPED) as f:
        d = json.load(f)
    d[kind][0][field][i] = value
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "KEZ_MARKET_DATA_20250312.json"), "w") as f:
        json.dump(d, f)
    m = kez.MRawMarketManager(folder)
    return getattr(m, getter)(d[kind][0]["curve_id"], REF), m.lastError()


def shown(o):
    return o.toJson() if hasattr(o, "toJson") else o is not None


ROWS = [("BondCurve", "ZeroRates", 2, 0.0152, "getBondCurve"),
        ("BondCurve", "Times", 1, 1, "getBondCurve"),
        ("LocalVol", "ImpVols", 3, 0.22, "getLocalVol"),
        ("VolSurface", "Strikes", 2, 1675.0, "getVolSurface"),
        ("VolSurface", "Premiums", 1, 208.586, "getVolSurface"),
        ("ForwardCurve", "UnderlyingRates", 1, 1691.75, "getForwardCurve")]


@pytest.mark.parametrize("kind, field, i, number, getter", ROWS)
def test_a_number_written_as_text_reads_as_its_twin(kind, field, i, number, getter):
    twin, error = read(kind, field, i, number, getter)
    assert twin is not None and error == ""
    got, error = read(kind, field, i, " %r " % number, getter)
    assert error == "" and shown(got) == shown(twin)


@pytest.mark.parametrize("kind, field, i, number, getter", ROWS)
@pytest.mark.parametrize("bad", [None, "n/a", "1O.5", True])
def test_an_element_that_is_no_number_is_refused_naming_field_position_and_value(kind, field, i, number, getter, bad):
    got, error = read(kind, field, i, bad, getter)
    assert got is None
    # The kind, the field, the element (its position or tenor) and the value.
    assert kind in error and "bad field '%s'" % field in error, error
    assert json.dumps(bad) in error and ("position" in error or "rate" in error), error
