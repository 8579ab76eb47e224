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
