"""JSON text methods of the curve and surface classes, the module version and the VaR record."""
import json
import re

import pytest

import kez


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
