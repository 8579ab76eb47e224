"""repr() and to_dict() of the result records the risk layer hands to Python: every record class of
the module (found by walking it, so a new one is covered), a metric record in detail, and records as
adapters and calculations return them."""
import inspect
import json
import math
import re

import pytest

import kez

# Plain records by name: results, rows, specs, cash flows, trade and option states, position info. The scenario
# registry's results hold market objects (curves, a snapshot), not figures: they are not risk records.
_RECORD_NAME = re.compile(r"(Result|Row|Spec|CashFlow|Greeks|State|Info|Anchor|MaturityBucket|TenorSet)$")
_NOT_RISK_RECORDS = {"ScenarioResult", "ScenarioGroupResult"}


def _record_classes():
    found = []
    for name, cls in sorted(vars(kez).items()):
        if not inspect.isclass(cls) or not hasattr(cls, "thisown") or name.startswith("_"):
            continue
        if _RECORD_NAME.search(name) and not re.search(r"(Vector|Map|Calculator)$", name) \
                and name not in _NOT_RISK_RECORDS:
            found.append(cls)
    return found


RECORD_CLASSES = _record_classes()


def _fields(cls):
    return [name for klass in reversed(cls.__mro__) for name, attribute in vars(klass).items()
            if isinstance(attribute, property) and name != "thisown" and not name.startswith("_")]


def _instance(cls):
    if cls is kez.TenorSet:
        return kez.TenorSet("STD", ["1Y", "5Y"], "standard grid")
    return cls()


def test_the_walk_finds_the_records_of_the_risk_layer():
    names = {cls.__name__ for cls in RECORD_CLASSES}
    assert {"MetricResult", "BucketSpec", "BumpSpec", "CashFlow", "CashflowScheduleRow", "CdsScheduleRow",
            "SimplifiedAttributionResult", "KRDResult", "ConcentrationResult", "MTradeHistoricalVaRResult",
            "OptionGreeks"} <= names


@pytest.mark.parametrize("cls", RECORD_CLASSES, ids=lambda cls: cls.__name__)
def test_every_record_has_a_one_line_repr_and_a_plain_dict(cls):
    record = _instance(cls)
    text = repr(record)
    assert text.startswith(f"<kez.{cls.__name__}") and text.endswith(">"), text
    assert "\n" not in text and "Swig Object" not in text and "proxy of" not in text, text
    fields = record.to_dict()
    assert type(fields) is dict
    assert [key for key in fields if key in _fields(cls)] == _fields(cls)
    # Plain values only: the dict survives a JSON round trip (a SWIG proxy or map would not).
    assert json.loads(json.dumps(fields, allow_nan=True)).keys() == fields.keys()


def _dv01_record():
    record = kez.MetricResult(kez.Metric_DV01, 4632.3, "CNY", kez.UnitCode_CCY_PER_BP)
    record.bucket_spec = kez.BucketSpec("BY_TENOR", "TENOR", "1Y")
    record.provenance = kez.MetricProvenance_DEGRADED
    record.provenance_detail = "curve from the standard grid"
    return record


def test_metric_record_names_its_codes_and_bucket():
    record = _dv01_record()
    assert repr(record) == ("<kez.MetricResult metric_name='DV01' value=4632.3 unit_name='CCY_PER_BP' "
                            "bucket='1Y' currency='CNY' provenance_name='DEGRADED' "
                            "provenance_detail='curve from the standard grid'>")
    fields = record.to_dict()
    keys = list(fields)
    assert keys[keys.index("unit_code") + 1] == "unit_name"
    assert keys[keys.index("provenance") + 1] == "provenance_name"
    # The codes as the module's constants number them (1 CCY_PER_BP, 3 DEGRADED in help(MetricResult)).
    assert (fields["unit_code"], fields["unit_name"]) == (1, "CCY_PER_BP")
    assert (fields["provenance"], fields["provenance_name"]) == (3, "DEGRADED")
    assert (fields["metric_"], fields["metric_name"]) == (40, "DV01")
    assert fields["bucket"] == "1Y"
    assert fields["bucket_spec"] == {"bucket_schema": "BY_TENOR", "bucket_type": "TENOR", "bucket_value": "1Y"}
    assert fields["bump_spec"] == {"bump_target": "", "bump_method": "", "bump_unit": "", "bump_size": 0.0}
    # A record that failed shows its NaN and why.
    record.value = math.nan
    record.provenance = kez.MetricProvenance_ERROR_FALLBACK
    assert "value=nan" in repr(record) and "provenance_name='ERROR_FALLBACK'" in repr(record)


def test_code_fields_of_other_records_are_named():
    row = kez.SimplifiedAttributionResult()
    row.product_type = kez.ProductType_CDS
    row.price_breakdown = {"rates": 1.5}
    fields = row.to_dict()
    assert fields["product_type_name"] == kez.getProductTypeName(kez.ProductType_CDS)
    assert fields["price_breakdown"] == {"rates": 1.5}
    concentration = kez.ConcentrationResult()
    concentration.metric = kez.Metric_PV
    assert concentration.to_dict()["metric_name"] == "PV"


def test_trade_var_record_tables_become_dicts():
    result = kez.MTradeHistoricalVaRResult()
    result.var_95_1d = 12.5
    result.error = "line one\nline two"
    text = repr(result)
    assert "var_95_1d=12.5" in text and "\n" not in text
    fields = result.to_dict()
    assert fields["var_map"] == {} and fields["error"] == "line one\nline two"


def test_records_of_an_adapter_make_one_table():
    bond = kez.MFixedRateBond(kez.MCalendar(), "2025-03-03", "2031-06-15", 1, 0.04, 1)
    curve = kez.MYieldCurve("2025-03-03", '["2026-03-03","2030-03-03","2035-03-03"]', "[0.03,0.03,0.03]", 366, 1, 2)
    adapter = kez.BondAdapter(bond, "B1")
    adapter.setValuationCurve(curve)
    records = list(adapter.calculateValuationMetrics()) + list(adapter.calculateRiskMetrics())
    assert records
    rows = [record.to_dict() for record in records]
    assert all(list(row) == list(rows[0]) for row in rows)
    for record, row in zip(records, rows):
        assert row["metric_name"] == kez.getMetricName(record.metric_)
        assert row["bucket"] == record.bucket_spec.bucket_value
        assert repr(record).startswith("<kez.MetricResult metric_name=%r" % record.metric_name)


def test_help_of_code_fields_says_where_the_names_are():
    text = kez.MetricResult.__doc__
    assert "kez.Metric_" in text and "getMetricName" in text and "kez.UnitCode_" in text
    assert "kez.MetricProvenance_" in text
    assert "kez.Metric_" in kez.ConcentrationResult.__doc__
    assert "getProductTypeName" in kez.SimplifiedAttributionResult.__doc__
