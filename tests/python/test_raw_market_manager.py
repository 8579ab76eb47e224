"""MRawMarketManager: the root it settles on, the curves and prices it hands out, and its refusals."""
import json
import math
import os

import pytest

import kez


def _write_day(folder, ymd, document):
    path = os.path.join(folder, f"KEZ_MARKET_DATA_{ymd}.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f)
    return path


DAY = {
    "YieldCurve": [{"curve_id": "CNY_FLAT", "referenceDate": "2025-01-02", "Tenors": ["6M", "1Y"],
                    "ZeroRates": [0.03, 0.03]}],
    "YieldCurve2": [{"curve_id": "CNY_BA", "ReferenceDate": "20250102", "Tenors": ["6M", "1Y"],
                     "BidZeroRates": [0.02, 0.02], "AskZeroRates": [0.04, 0.04]}],
    "BondCurve": [{"curve_id": "BOND", "SettlementDate": "2025/01/02", "Times": [0.5, 1, 2],
                   "ZeroRates": [0.03, 0.03, 0.03]}],
    "SwapCurve": [{"curve_id": "SW", "SettlementDate": "2025-01-02", "DayCounter": "Act365Fixed",
                   "CalibrationSet": {"DiroCurveData": {"Tenors": ["3M", "6M"], "Yields": [1.8, 1.9]},
                                      "VanillaSwapCurveData": {"Tenors": ["2Y", "1Y"], "Yields": [2.5, 2.0]}}}],
    "price_data_index": {"EQUITY": {"current_file": "EQ.csv"}, "BAD": {"current_file": "../x.csv"}},
}


@pytest.fixture()
def root(tmp_path):
    _write_day(str(tmp_path), "20250102", DAY)
    (tmp_path / "EQ.csv").write_text("instrument_code,valuation_date,close\nX1,20250102,10.5\n")
    return str(tmp_path)


def test_root_from_environment_is_completed_with_module_directory(monkeypatch):
    monkeypatch.delenv("KEZ_MD_PATH", raising=False)
    monkeypatch.setenv("RAWMD_MARKET_DATA_ROOT", "md")
    manager = kez.MRawMarketManager()
    assert manager.getRoot() == kez.MUtils.getDLLDirectory() + "/md"
    assert manager.getAvailableDates() == []
    assert manager.getLatestAvailableDate() == ""
    monkeypatch.setenv("KEZ_MD_PATH", "/somewhere/else")
    assert kez.MRawMarketManager().getRoot() == "/somewhere/else"


def test_curves_and_prices(root):
    m = kez.MRawMarketManager(root)
    assert m.getAvailableDates() == ["2025-01-02"]
    t181 = 181 / 365
    curve = m.getYieldCurve("CNY_FLAT", "20250102")
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(1 / (1 + 0.03 * t181), abs=1e-12)
    pair = m.getYieldCurve2("CNY_BA", "2025-01-02")
    assert pair.DiscountFactor("2025-07-02", "BID") == pytest.approx(1 / (1 + 0.02 * t181), abs=1e-12)
    bond = m.getBondCurve("BOND", "2025-01-02")
    assert bond.DiscountFactor("2025-10-02") == pytest.approx(1.03 ** (-273 / 365), abs=1e-12)
    swap = m.getSwapCurve("SW", "2025-01-02")
    assert 0 < swap.DiscountFactor("2026-01-02") < 1
    assert m.getYieldCurve("missing", "2025-01-02") is None
    assert m.getYieldCurve(None, "2025-01-02") is None
    assert m.getPrice("X1", "EQUITY", "2025-01-02") == 10.5
    assert math.isnan(m.getPrice("X9", None, "2025-01-02"))
    assert math.isnan(m.getPrice("X1", "BAD", "2025-01-02"))
    assert m.lastError().startswith("price file outside the market-data root: ")


@pytest.mark.parametrize("date", ["2025-13-01", "garbage", "../../etc"])
def test_bad_dates_raise_naming_the_argument(root, date):
    with pytest.raises(ValueError, match="date"):
        kez.MRawMarketManager(root).getYieldCurve("CNY_FLAT", date)


def test_bad_rules_file_raises_and_changes_nothing(root, tmp_path_factory):
    other = tmp_path_factory.mktemp("bad_rules")
    (other / "market_data_quality.yaml").write_text("defaults:\n  min_pillars_1d: lots\n")
    m = kez.MRawMarketManager(root)
    with pytest.raises(ValueError, match="min_pillars_1d"):
        m.setRoot(str(other))
    assert m.getRoot() == root
    assert m.getYieldCurve("CNY_FLAT", "2025-01-02") is not None
    with pytest.raises(ValueError, match="market_data_quality.yaml"):
        kez.MRawMarketManager(str(other))


def test_missing_day_gives_none_with_reason(root):
    m = kez.MRawMarketManager(root)
    assert m.getSwapCurve("SW", "2025-01-03") is None
    assert m.lastError().startswith("cannot open ")


_GOOD_ZERO = {"referenceDate": "2025-01-02", "Tenors": ["6M", "1Y"], "ZeroRates": [0.03, 0.03]}


def _without(entry, field):
    return {k: v for k, v in entry.items() if k != field}


# Each entry that cannot be built says which one it is and which field is missing or bad.
@pytest.mark.parametrize("method, section, entry, reason", [
    ("getYieldCurve", "YieldCurve", _without(_GOOD_ZERO, "referenceDate"),
     "missing field 'referenceDate' or 'ReferenceDate'"),
    ("getYieldCurve", "YieldCurve", dict(_GOOD_ZERO, referenceDate="2025-13-45"),
     "bad field 'referenceDate': '2025-13-45' is not a date"),
    ("getYieldCurve", "YieldCurve", _without(_GOOD_ZERO, "ZeroRates"), "missing field 'ZeroRates'"),
    ("getYieldCurve", "YieldCurve", dict(_GOOD_ZERO, ZeroRates=[0.03]), "bad field 'ZeroRates': 1 numbers for 2 Tenors"),
    ("getYieldCurve", "YieldCurve", dict(_GOOD_ZERO, ZeroRates=[0.03, "x"]),
     "bad field 'ZeroRates': the 1Y rate is \"x\", not a number"),
    ("getYieldCurve2", "YieldCurve2", dict(_without(_GOOD_ZERO, "ZeroRates"), BidZeroRates=[0.02, 0.02]),
     "missing field 'AskZeroRates'"),
    ("getSwapCurve", "SwapCurve", {"SettlementDate": "2025-01-02"}, "missing field 'CalibrationSet'"),
    ("getBondCurve", "BondCurve", {"SettlementDate": "2025-01-02", "Times": [1.0]},
     "missing field 'ZeroRates', 'DiscountFactors' or 'ParYields'"),
    ("getCreditCurve", "CreditCurve", {"referenceDate": "2025-01-02", "yield_curve": "NOPE", "Tenors": ["1Y"],
                                       "Spreads": [0.01]}, "bad field 'yield_curve': no yield curve 'NOPE' in the day file"),
])
def test_an_entry_that_cannot_be_read_names_itself_and_the_field(tmp_path, method, section, entry, reason):
    _write_day(str(tmp_path), "20250102", {section: [dict(entry, curve_id="E1")]})
    m = kez.MRawMarketManager(str(tmp_path))
    assert getattr(m, method)("E1", "2025-01-02") is None
    assert m.lastError() == (f"MRawMarketManager::{method}: the {section} entry 'E1' in the day file of "
                             f"2025-01-02: {reason}")


def test_an_identifier_without_an_entry_is_named_and_a_good_entry_clears_the_error(root):
    m = kez.MRawMarketManager(root)
    assert m.getYieldCurve("NOT_THERE", "2025-01-02") is None
    assert m.lastError() == "MRawMarketManager::getYieldCurve: no YieldCurve entry 'NOT_THERE' in the day file of 2025-01-02"
    assert m.getForwardCurve("CNY_FLAT", "2025-01-02") is None
    assert "no ForwardCurve entry 'CNY_FLAT'" in m.lastError()
    assert m.getYieldCurve("CNY_FLAT", "2025-01-02") is not None
    assert m.lastError() == ""


@pytest.mark.parametrize("date", ["2028-01-31", "2032-10-06", "2040-10-05"])
def test_day_file_zero_rates_are_simple_rates(tmp_path, date):
    # A flat 3.5 % entry on Act365Fixed: by hand 1 / (1 + 0.035 t), t = days / 365 (continuous
    # rates would give exp(-0.035 t), 0.7827 against 0.8031 at 7Y).
    _write_day(str(tmp_path), "20251006", {"YieldCurve": [
        {"curve_id": "EUR_ZERO", "referenceDate": "2025-10-06", "Tenors": ["2Y", "7Y", "15Y"],
         "ZeroRates": [0.035, 0.035, 0.035], "DayCounter": "Act365Fixed"}]})
    curve = kez.MRawMarketManager(str(tmp_path)).getYieldCurve("EUR_ZERO", "2025-10-06")
    import datetime
    t = (datetime.date.fromisoformat(date) - datetime.date(2025, 10, 6)).days / 365.0
    assert curve.DiscountFactor(date) == pytest.approx(1.0 / (1.0 + 0.035 * t), rel=1e-12)
    assert "simple zero rates" in kez.MRawMarketManager.getYieldCurve.__doc__


# Every getter says why it gave None, and a later call never shows an earlier call's reason: a
# yield curve whose tenor runs past the last date the library holds (2085 + 120Y), a HistVol entry
# without its fields, an absent one. The day files of two dates; the calls run in order on one
# manager, so that each row follows a failed build.
@pytest.fixture()
def failing_days(tmp_path):
    _write_day(str(tmp_path), "20850305", {"YieldCurve": [
        {"curve_id": "LONG_ZERO", "referenceDate": "2085-03-05", "Tenors": ["1Y", "120Y"], "ZeroRates": [0.021, 0.034]}]})
    _write_day(str(tmp_path), "20251009", {"HistVol": [{"curve_id": "CSI_HV"},
                                                       {"curve_id": "NO_REF", "ReferenceDate": "2025-10-09"}]})
    return kez.MRawMarketManager(str(tmp_path))


@pytest.mark.parametrize("getter, curve_id, day, words", [
    ("getYieldCurve", "LONG_ZERO", "2085-03-05",
     ["'LONG_ZERO'", "'120Y'", "2085-03-05", "1901-01-01 to 2199-12-31"]),
    ("getHistVol", "CSI_HV", "2025-10-09",
     ["MRawMarketManager::getHistVol", "HistVol entry 'CSI_HV'", "2025-10-09", "missing field 'ReferenceDate'"]),
    ("getHistVol", "NO_REF", "2025-10-09", ["HistVol entry 'NO_REF'", "missing field 'price_data_ref'"]),
    ("getHistVol", "ABSENT_HV", "2025-10-09",
     ["MRawMarketManager::getHistVol: no HistVol entry 'ABSENT_HV' in the day file of 2025-10-09"]),
])
def test_a_failed_getter_names_the_entry_and_its_reason(failing_days, getter, curve_id, day, words):
    assert failing_days.getYieldCurve("LONG_ZERO", "2085-03-05") is None  # an earlier failure
    assert getattr(failing_days, getter)(curve_id, day) is None
    message = failing_days.lastError()
    assert "unknown exception" not in message
    for word in words:
        assert word in message, message


# A None argument is the reason too, never an empty text or an earlier call's.
@pytest.mark.parametrize("getter, args, argument", [
    ("getYieldCurve", (None, "2025-10-09"), "curve_id"),
    ("getSwapCurve", ("SW", None), "date"),
    ("getLocalVol", (None, "2025-10-09"), "curve_id"),
    ("getHistVol", (None, "2025-10-09"), "curve_id"),
    ("getPrice", (None, "EQUITY", "2025-10-09"), "instrument_code"),
])
def test_a_none_argument_is_named(failing_days, getter, args, argument):
    assert failing_days.getYieldCurve("LONG_ZERO", "2085-03-05") is None
    answer = getattr(failing_days, getter)(*args)
    assert answer is None or math.isnan(answer)
    assert failing_days.lastError() == f"MRawMarketManager::{getter}: {argument} is None"
