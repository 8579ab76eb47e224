"""Day-count texts name the convention they say, the same in MDayCounter, the day files and the FX
volatility document; a text that names no convention the library holds is refused by name.

References: QuantLib 1.44 day counters (Actual365Fixed(NoLeap), the Thirty360 rules) and the day
files' simple-rate rule DF = 1 / (1 + r t). "NL/360", "NL/365" used to read as Act365Fixed and
"Act/Act.France" as Act/Act ISDA without a word; the ISDA names of the 30/360 rules were refused;
an empty text was Act360 in MDayCounter and a blank one moved an FX smile."""
import json
import os
import tempfile

import pytest
import QuantLib as ql

import kez


def _day(doc, ref):
    d = tempfile.mkdtemp()
    with open(os.path.join(d, "KEZ_MARKET_DATA_%s.json" % ref.replace("-", "")), "w") as f:
        json.dump(doc, f)
    return os.path.join(d, "KEZ_MARKET_DATA_%s.json" % ref.replace("-", ""))


def curves(dc, ref, rate, tenors=("1Y", "5Y")):
    """(curve, lastError) from the raw store, the snapshot store and the JSON reader."""
    e = {"curve_id": "Y", "referenceDate": ref, "Tenors": list(tenors), "ZeroRates": [rate] * len(tenors),
         "DayCounter": dc}
    p = _day({"YieldCurve": [e]}, ref)
    m = kez.MRawMarketManager(os.path.dirname(p))
    out = [(m.getYieldCurve("Y", ref), m.lastError())]
    for s, load in ((kez.MLiveMarketDataStore(), "loadSnapshot"), (kez.MMarketDataJsonReader(), "loadFromFile")):
        out.append((s.getYieldCurve("Y") if getattr(s, load)(p) else None, s.lastError()))
    return out


def qd(text):
    y, m, d = map(int, text.split("-"))
    return ql.Date(d, m, y)


NOLEAP = ql.Actual365Fixed(ql.Actual365Fixed.NoLeap)
EU, ISDA, BB = (ql.Thirty360(c) for c in (ql.Thirty360.European, ql.Thirty360.ISDA, ql.Thirty360.BondBasis))


@pytest.mark.parametrize("text, counter, name, ref, rate, end", [
    ("NL/365", NOLEAP, "Act365Leap", "2025-03-12", 0.033, "2030-03-12"),      # 0.85836910
    ("nl/365.swap", NOLEAP, "Act365Leap", "2025-03-12", 0.033, "2030-03-12"),
    ("30E/360", EU, "Thirty360", "2025-10-15", 0.031, "2026-03-31"),         # 165/360, 0.98599072
    ("Eurobond Basis", EU, "Thirty360", "2025-10-15", 0.031, "2026-03-31"),
    ("30E/360 ISDA", ISDA, "ThirtyE360ISDA", "2025-10-15", 0.031, "2026-02-28"),   # 135/360, 0.98850859
    ("30e/360 (isda)", ISDA, "ThirtyE360ISDA", "2025-10-15", 0.031, "2026-02-28"),
    ("30/360", ISDA, "ThirtyE360ISDA", "2025-10-15", 0.031, "2026-02-28"),    # the stored reading, kept
    ("BOND BASIS", BB, "ThirtyU360", "2025-10-15", 0.031, "2026-03-31"),      # 166/360, 0.98590701
    ("360/360", BB, "ThirtyU360", "2025-10-15", 0.031, "2026-03-31"),
    ("\tACT/360\r\n", ql.Actual360(), "Act360", "2025-03-12", 0.033, "2030-03-12"),
])
def test_a_text_reads_as_the_convention_it_names_in_every_route(text, counter, name, ref, rate, end):
    t = counter.yearFraction(qd(ref), qd(end))
    assert kez.MDayCounter(text).ToString() == name
    assert kez.MDayCounter(text).YearFraction(ref, end) == pytest.approx(t, abs=1e-14)
    for curve, error in curves(text, ref, rate):
        assert error == "" and curve.DiscountFactor(end) == pytest.approx(1 / (1 + rate * t), rel=1e-12)


@pytest.mark.parametrize("text", ["NL/360", "nl/360.swap", "30/360 US", "30U/360", "", "   ", "\t", "Act/364"])
def test_a_text_for_no_rule_the_library_holds_is_refused_everywhere(text):
    with pytest.raises(ValueError, match="'%s' is an invalid day count convention" % text):
        kez.MDayCounter(text)
    for curve, error in curves(text, "2025-03-12", 0.033):
        assert curve is None and "DayCounter '%s' is not a day count the library knows" % text in error


def test_the_refusal_list_names_only_what_the_curves_take():
    # ActActICMA, Act365L and the ICMA complement need a coupon period and ActActAFB is not
    # computed: a curve on them failed at its first query, so the list must not offer them.
    for text in ("ActActICMA", "Act365L", "ActActICMAComplement", "ActActAFB", "Act/Act.France"):
        for curve, error in curves(text, "2025-03-12", 0.033):
            assert curve is None and "is not a day count the library knows" in error
            listed = error.split("accepted (any letter case):")[1]
            for refused in ("ActActICMA", "Act365L,", "ActActAFB", "ICMAComplement"):
                assert refused not in listed
    assert kez.MDayCounter("Act/Act.France").ToString() == "ActActAFB"


def test_codes_are_read_by_the_day_counter_and_refused_by_the_day_files():
    assert [kez.MDayCounter(t).ToString() for t in ("0", "1", "15", "-1", "30360")] == \
        ["Act360", "Act365Fixed", "Act365Inclusive", "NONE", "Thirty360"]
    for text in ("0", "1", "30360", " 6\t"):
        for curve, error in curves(text, "2025-03-12", 0.033):
            assert curve is None and "is not a day count the library knows" in error


@pytest.fixture(scope="module")
def smile_json():
    root = os.path.join(os.path.dirname(__file__), "..", "..", "data", "market")
    s = kez.MRawMarketManager(os.path.abspath(root)).getFXVolSurface("USDCNY_SMILE", "2025-03-12")
    return s.toJson()


def edited(text, change):
    d = json.loads(text)
    change(d)
    return kez.MFXVolSurface.fromJson(json.dumps(d))


@pytest.mark.parametrize("change, where", [
    (lambda d: d.update(m_referenceDate=""), '"m_referenceDate"'),
    (lambda d: d.update(m_spotDate=""), '"m_spotDate"'),
    (lambda d: d["m_expiryDates"].__setitem__(0, ""), '"m_expiryDates" at position 0'),
    (lambda d: d["m_expiryDates"].__setitem__(2, ""), '"m_expiryDates" at position 2'),
    (lambda d: d.update(dayCounter=""), '"dayCounter"'),
    (lambda d: d.update(dayCounter="   "), '"dayCounter"'),
    (lambda d: d.update(dayCounter="NL/360"), '"dayCounter"'),
    (lambda d: d.update(dayCounter=1.5), '"dayCounter"'),
])
def test_the_fx_vol_document_refuses_an_empty_date_or_day_count_naming_the_member(smile_json, change, where):
    # An empty date read as no date and moved the 7.0 strike at one month from 0.0661086 to 0.0501742.
    with pytest.raises(RuntimeError, match=where.replace("(", r"\(")):
        edited(smile_json, change)


def test_the_fx_vol_document_keeps_its_integer_day_count_and_reads_back(smile_json):
    back = edited(smile_json, lambda d: None)
    assert json.loads(back.toJson())["dayCounter"] == json.loads(smile_json)["dayCounter"]
    assert json.loads(edited(smile_json, lambda d: d.update(dayCounter=1)).toJson())["dayCounter"] == 1
    assert json.loads(edited(smile_json, lambda d: d.update(dayCounter="Act365Fixed")).toJson())["dayCounter"] == 1


@pytest.mark.parametrize("value", [0, "", {}, [], [[0.05]], "0.05"])
def test_the_fx_vol_document_refuses_a_volatilities_member_that_is_no_fitting_matrix(smile_json, value):
    # volatilities=0 read, then the first query raised "term size not same with vols!" and its
    # toJson() did not read back.
    with pytest.raises(RuntimeError, match='"volatilities"'):
        edited(smile_json, lambda d: d.update(volatilities=value))
