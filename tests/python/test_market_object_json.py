"""JSON text methods of the curve and surface classes, the module version and the VaR record."""
import json
import os
import re

import pytest

import kez
from vol_market import flat_curve, futures_local_vol

TEMPLATE_CLASSES = {
    "MBondSpreadCurve": lambda: kez.MBondSpreadCurve(kez.CreateBondSpreadCurve("2025/01/06", flat_curve(0.03))),
    "MCreditCurve": lambda: kez.MCreditCurve(kez.CreateCreditCurve("2025/01/06", flat_curve(0.03))),
    "MLocalVol": futures_local_vol,
}
EMPTY_WRAPPERS = {
    "MBondSpreadCurve": lambda: kez.MBondSpreadCurve(kez.BondSpreadCurveSharedPtr()),
    "MCreditCurve": lambda: kez.MCreditCurve(kez.CreditCurveSharedPtr()),
    "MLocalVol": lambda: kez.MLocalVol(kez.LocalVolSharedPtr()),
    "MFXVolSurface": kez.MFXVolSurface,
    "MFXVolSurface2": kez.MFXVolSurface2,
    "MVolSurface2": kez.MVolSurface2,
}


def test_yield_curve_text_has_sorted_keys_and_reads_back():
    curve = kez.MYieldCurve.fromJson('{"m_label": "CNY_ZERO", "m_times": [0, 1], "m_variables": [0.02, 0.025]}')
    text = curve.toJson()
    document = json.loads(text)
    assert list(document) == sorted(document)
    assert document["currency"] == "CNY"
    assert text.startswith('{\n  "')


@pytest.mark.parametrize("text, fragment", [
    ('{"m_times": [0.1,', "JSON deserialization failed: "),
    ('{"m_times": "x"}', "m_times"),
    ('{"m_times": [NaN]}', "JSON deserialization failed: "),
    ('{"m_interpolationMethod": 5}', "Lagrange polynomials is not available"),
    ('[' * 200000, "nested deeper"),
])
def test_bad_text_raises_runtime_error(text, fragment):
    with pytest.raises(RuntimeError, match=re.escape(fragment)):
        kez.MYieldCurve.fromJson(text)


def test_swap_curve_checks_its_tag():
    with pytest.raises(RuntimeError, match="Expected SWAP curve type, got: BOND"):
        kez.MSwapCurve.fromJson('{"type": "BOND"}')


def test_fx_points_spot_only():
    curve = kez.MFXForwardPointsCurve.fromJson('{"FXSpotRate": 7.1}')
    assert json.loads(curve.toJson())["m_FXSpotRates"] == {"ASK": 7.1, "BID": 7.1, "MID": 7.1}


def test_vol_surface_template_needs_a_template():
    with pytest.raises(RuntimeError, match="^Template object is required for deserialization$"):
        kez.MVolSurface.fromJsonWithTemplate("not json", None)


def test_module_version():
    first = kez.MKEZ.KezVersion()
    assert re.match(r"^\d+\.\d+\.\d+_\d{4}-\d{2}-\d{2}_\d{2}:\d{2}:\d{2}_\S*$", first)
    assert kez.MKEZ.KezVersion() == first


def test_var_result_defaults():
    record = kez.MTradeHistoricalVaRResult()
    assert (record.var_95_1d, record.var_99_1d, record.es_95_1d, record.es_99_1d, record.num_scenarios) == (0, 0, 0, 0, 0)
    assert record.error == "" and record.diagnostic == ""
    assert len(record.var_map) == 0 and len(record.es_map) == 0


@pytest.mark.parametrize("name", sorted(TEMPLATE_CLASSES))
def test_template_forms_build_a_new_owned_object_and_leave_the_template(name):
    template = TEMPLATE_CLASSES[name]()
    text = template.toJson()
    document = json.loads(text)
    for rebuilt in (template.fromJsonTemplate(text), getattr(kez, name).fromJsonWithTemplate(text, template)):
        assert type(rebuilt).__name__ == name and rebuilt.thisown
        assert json.loads(rebuilt.toJson()) == document
    assert template.toJson() == text
    with pytest.raises(RuntimeError, match="^Template object is required for deserialization$"):
        getattr(kez, name).fromJsonWithTemplate("not json", None)
    with pytest.raises(RuntimeError, match="^JSON deserialization failed: "):
        getattr(kez, name).fromJsonWithTemplate("not json", template)


@pytest.mark.parametrize("name", sorted(EMPTY_WRAPPERS))
def test_an_empty_wrapper_has_no_json(name):
    empty = EMPTY_WRAPPERS[name]()
    with pytest.raises(RuntimeError, match="^getHandler\\(\\) returned null pointer$"):
        empty.toJson()
    if hasattr(empty, "fromJsonTemplate"):
        with pytest.raises(RuntimeError, match="^JSON deserialization failed: Template object getHandler\\(\\) "
                                               "returned null pointer$"):
            empty.fromJsonTemplate("{}")


def test_an_empty_bid_ask_forward_curve_raises_the_error_of_its_handle():
    with pytest.raises(RuntimeError, match="^MForwardCurve2::getHandler: m_instance is null$"):
        kez.MForwardCurve2().toJson()


def test_bid_ask_objects_write_both_sides():
    curve = kez.MForwardCurve2("2025-01-06", json.dumps(["2025-04-16", "2025-07-25"]), "[50,60]", "[52,62]", 2)
    document = json.loads(curve.toJson())
    assert (document["m_bidUnderlyingRates"], document["m_askUnderlyingRates"]) == ([50, 60], [52, 62])
    assert document["m_expiryDates"] == ["2025-04-16", "2025-07-25"]
    assert set(json.loads(kez.MFXForwardPointsCurve2().toJson())) >= {"ReferenceDate", "ScaleFactor"}


def _shipped_smile():
    root = os.path.join(os.path.dirname(__file__), "..", "..", "data", "market")
    return kez.MRawMarketManager(os.path.abspath(root)).getFXVolSurface("USDCNY_SMILE", "2025-03-12").toJson()


def test_fx_surface_from_json_is_owned_and_refuses_bad_text():
    text = _shipped_smile()
    surface = kez.MFXVolSurface.fromJson(text)
    assert surface.thisown and json.loads(surface.toJson())["m_spot"] == json.loads(text)["m_spot"]
    with pytest.raises(RuntimeError, match="^JSON deserialization failed: "):
        kez.MFXVolSurface.fromJson('{"m_spot": "x"}')


# A surface is its spot, reference date, expiries and volatility matrix: a document without one of
# them is refused naming it ("{}" gave a surface of spot 0 that failed at its first query; one
# without m_referenceDate answered an ATM vol of 0.0520444 for the shipped 0.0520876).
@pytest.mark.parametrize("drop, named", [
    (["m_spot"], "m_spot"), (["m_referenceDate"], "m_referenceDate"), (["volatilities"], "volatilities"),
    (["m_expiryDates", "m_tenors"], "m_expiryDates (or m_tenors)"),
])
def test_fx_surface_from_json_refuses_a_document_without_its_core(drop, named):
    document = json.loads(_shipped_smile())
    for key in drop:
        del document[key]
    with pytest.raises(RuntimeError, match=re.escape("lacks " + named) + "|lacks .*" + re.escape(named)):
        kez.MFXVolSurface.fromJson(json.dumps(document))
    with pytest.raises(RuntimeError, match="lacks m_spot, m_referenceDate, volatilities"):
        kez.MFXVolSurface.fromJson("{}")
