"""The live market-data store and the snapshot reader: patches, store-owned objects that follow
them, impact lists, failures that change nothing, and historical volatility from price files."""
import json
import math

import pytest

import kez


def flat(curve_id, rate, **extra):
    entry = {"curve_id": curve_id, "referenceDate": "2025-01-02", "Tenors": ["6M", "1Y"], "ZeroRates": [rate, rate]}
    entry.update(extra)
    return entry


def flat_df(rate):
    # 2025-07-02 lies 181 days after 2025-01-02; simple rates on Act/365F.
    return 1.0 / (1.0 + rate * 181.0 / 365.0)


def write(path, document):
    path.write_text(json.dumps(document) if not isinstance(document, str) else document, encoding="utf-8")
    return str(path)


@pytest.fixture
def live(tmp_path):
    store = kez.MLiveMarketDataStore()
    snapshot = {
        "YieldCurve": [flat("Y", 0.03), flat("A", 0.02, aliases=["B"])],
        "CreditCurve": [{"curve_id": "C", "discount_curve": "Y"}],
        "FXForwardPointsCurve": [{"curve_id": "F", "SourceCurve": "Y"}],
        "FXVolSurface": [{"curve_id": "V", "fx_forward_points_curve": "F"}],
        "LocalVol": [{"curve_id": "L", "fx_vol_surface": "V"}],
    }
    assert store.loadSnapshot(write(tmp_path / "snap.json", snapshot)), store.lastError()
    return store


def test_one_object_per_identifier_follows_patches(live):
    first = live.getYieldCurve("Y")
    second = live.getYieldCurve("Y")
    assert first.getHandler() == second.getHandler()
    assert first.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)
    assert live.applyUpdateFromString(json.dumps({"YieldCurve": [flat("Y", 0.05)]})), live.lastError()
    assert first.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.05), abs=1e-12)
    assert live.getLastUpdateImpactUpdatedSections() == ["YieldCurve"]
    assert live.getLastUpdateImpactUpdatedIds() == ["Y"]
    assert live.getLastUpdateImpactAffectedSections() == ["CreditCurve", "FXForwardPointsCurve", "FXVolSurface",
                                                          "LocalVol"]
    assert live.getLastUpdateImpactAffectedIds() == ["C", "F", "V", "L"]
    assert live.getLastPatchCurveIds() == ["Y"]
    assert live.lastError() == ""


def test_only_touched_objects_are_rebuilt(live):
    y, a = live.getYieldCurve("Y"), live.getYieldCurve("A")
    assert live.applyUpdateFromString(json.dumps({"YieldCurve": [flat("A", 0.04, aliases=["B"])]}))
    assert live.getLastRefreshCount() == 1
    assert a.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.04), abs=1e-12)
    assert y.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)
    # A member beyond the kind sections may reach any entry: everything is rebuilt.
    assert live.applyUpdateFromString(json.dumps({"price_data_index": {}}))
    assert live.getLastRefreshCount() == 2


def test_patch_by_alias_and_bad_patches_change_nothing(live, tmp_path):
    held_a = live.getYieldCurve("A")
    assert live.applyUpdateFromString(json.dumps({"YieldCurve": [flat("B", 0.06)]}))
    assert live.getYieldCurve("A") is None
    assert live.getYieldCurve("B").DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.06), abs=1e-12)
    # The object handed out for "A" keeps its old curve: its identifier left the snapshot.
    assert held_a.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.02), abs=1e-12)
    assert live.getLastUpdateImpactUpdatedIds() == ["B"]
    for bad in ["5", "[1]", "{\"a\": NaN}", "{\"a\": 1, \"a\": 2}", "{", "{\"YieldCurve\": [{\"curve_id\": 3}]}"]:
        assert not live.applyUpdateFromString(bad)
        assert live.lastError().startswith("MarketDataSnapshotStore::applyUpdate"), live.lastError()
        assert live.getLastUpdateImpactUpdatedIds() == ["B"]
        assert live.getLastPatchCurveIds() == ["B"]
        assert live.isLoaded()
    assert not live.applyUpdate(str(tmp_path / "missing.json"))
    assert live.lastError() == "cannot open patch file: " + str(tmp_path / "missing.json")


@pytest.mark.parametrize("method, message", [("loadSnapshot", "json_file_path is null"),
                                             ("applyUpdate", "patch_json_file_path is null"),
                                             ("applyUpdateFromString", "patch_json_utf8 is null")])
def test_null_arguments(live, method, message):
    curve = live.getYieldCurve("Y")
    assert getattr(live, method)(None) is False
    assert live.lastError() == message
    assert live.isLoaded()
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)


def test_failed_load_keeps_the_served_snapshot(live, tmp_path):
    curve = live.getYieldCurve("Y")
    assert not live.loadSnapshot(write(tmp_path / "empty.json", "{}"))
    assert live.lastError() == "MarketDataSnapshotStore: empty merged JSON"
    assert live.isLoaded()
    assert live.getYieldCurve("Y") is not None
    assert not live.loadSnapshot(str(tmp_path / "nope.json"))
    assert live.lastError().startswith("cannot open file: ")
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)
    # A successful load rebinds every handed-out object and empties the impact lists.
    assert live.loadSnapshot(write(tmp_path / "next.json", {"YieldCurve": [flat("Y", 0.01)]}))
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.01), abs=1e-12)
    assert live.getLastUpdateImpactUpdatedIds() == [] and live.getLastUpdateImpactAffectedIds() == []


def test_getters_before_load_and_unknown_ids():
    store = kez.MLiveMarketDataStore()
    for name in ["getYieldCurve", "getYieldCurve2", "getSwapCurve", "getBondCurve", "getCreditCurve",
                 "getBondSpreadCurve", "getFXForwardPointsCurve", "getFXForwardPointsCurve2", "getForwardCurve",
                 "getVolSurface", "getFXVolSurface", "getFXVolSurface2", "getLocalVol", "getHistVol"]:
        assert getattr(store, name)("X") is None
        assert getattr(store, name)(None) is None
    assert not store.applyUpdateFromString("{}")
    assert store.lastError() == "MarketDataSnapshotStore::applyUpdate: no snapshot loaded"


def test_store_owned_object_outlives_the_python_store_reference(tmp_path):
    store = kez.MLiveMarketDataStore()
    assert store.loadSnapshot(write(tmp_path / "s.json", {"YieldCurve": [flat("Y", 0.03)]}))
    curve = store.getYieldCurve("Y")
    del store
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)


def test_reader_gives_new_objects(tmp_path):
    reader = kez.MMarketDataJsonReader()
    assert reader.getYieldCurve("Y") is None
    assert not reader.loadFromFile(None) and reader.lastError() == "json_file_path is null"
    assert reader.loadFromFile(write(tmp_path / "a.json", {"YieldCurve": [flat("Y", 0.03)]}))
    first, second = reader.getYieldCurve("Y"), reader.getYieldCurve("Y")
    assert first.getHandler() != second.getHandler()
    assert reader.loadFromFile(write(tmp_path / "b.json", {"YieldCurve": [flat("Y", 0.05)]}))
    assert first.DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.03), abs=1e-12)
    assert reader.getYieldCurve("Y").DiscountFactor("2025-07-02") == pytest.approx(flat_df(0.05), abs=1e-12)
    assert not reader.loadFromFile(str(tmp_path / "missing.json"))
    assert reader.lastError().startswith("cannot open file: ") and reader.isLoaded()


def alternating_csv(count, code="X"):
    lines = ["instrument_code,valuation_date,price"]
    price = 100.0
    for i in range(count):
        if i:
            price *= math.exp(0.01 if i % 2 else -0.01)
        lines.append(f"{code},2024-12-{i + 1:02d},{price!r}")
    return "\n".join(lines) + "\n"


@pytest.fixture
def hist_dir(tmp_path):
    (tmp_path / "prices").mkdir()
    (tmp_path / "prices" / "eq.csv").write_text(alternating_csv(31))
    snap = write(tmp_path / "snap.json", {"valuation_date": "20241231",
                                         "price_data_index": {"EQ": {"hist_file": "prices/eq.csv"}}})
    return tmp_path, snap


@pytest.mark.parametrize("cls, load", [(kez.MLiveMarketDataStore, "loadSnapshot"),
                                       (kez.MMarketDataJsonReader, "loadFromFile")])
def test_hist_vol_from_price_data(hist_dir, cls, load):
    folder, snap = hist_dir
    store = cls()
    assert getattr(store, load)(snap)
    expected = 0.01 * math.sqrt(20.0 / 19.0) * math.sqrt(252.0)
    for date in ["", "20241231", "2024-12-31", "2024/12/31", "31122024", "no date"]:
        vols = store.getHistVolFromPriceData("EQ", "X", date, 21, "CLOSE_TO_CLOSE")
        assert vols is not None, store.lastError()
        assert vols.GetVol("2024-12-31") == pytest.approx(0.1628690142, abs=1e-10)
        assert vols.GetVol("2024-12-31") == pytest.approx(expected, abs=1e-12)
    a = store.getHistVolFromPriceData("EQ", "X")
    assert a is not None and a.getHandler() != store.getHistVolFromPriceData("EQ", "X").getHandler()
    (folder / "prices" / "eq.csv").write_text(alternating_csv(2))
    assert store.getHistVolFromPriceData("EQ", "X") is None
    assert store.lastError().startswith(
        "HistVol: HistVols: need at least 3 price observations for historical volatility"), store.lastError()
    assert store.getHistVolFromPriceData(None, "X") is None
    assert store.getHistVolFromPriceData("", "X") is None
    assert store.lastError() == "HistVol: product_type or instrument_code is empty"


def test_hist_vol_messages_before_load():
    assert kez.MLiveMarketDataStore().getHistVolFromPriceData("EQ", "X") is None
    live = kez.MLiveMarketDataStore()
    live.getHistVolFromPriceData("EQ", "X")
    assert live.lastError() == "store not loaded, or product_type/instrument_code is empty"
    reader = kez.MMarketDataJsonReader()
    assert reader.getHistVolFromPriceData("EQ", "X") is None
    assert reader.lastError() == "MarketDataSnapshotStore: no snapshot loaded"


def yield2(curve_id, bid, ask):
    return {"curve_id": curve_id, "ReferenceDate": "2025-01-02", "Tenors": ["6M", "1Y"],
            "BidZeroRates": [bid, bid], "AskZeroRates": [ask, ask]}


def points2(curve_id, bid, ask):
    return {"curve_id": curve_id, "ReferenceDate": "2025-01-02", "Tenors": ["6M", "1Y"],
            "BidForwardPoints": [-120.0, -260.0], "AskForwardPoints": [-100.0, -240.0],
            "BidFXSpotRate": bid, "AskFXSpotRate": ask, "Pair": "USD/CNY"}


def hist_entry(curve_id, sample):
    return {"curve_id": curve_id, "ReferenceDate": "20241231", "SampleNum": sample, "Model": "CLOSE_TO_CLOSE",
            "price_data_ref": {"product_type": "EQ", "instrument_code": "X"}}


# The kinds whose objects hold a copy of their core object (or, for HistVol, a new estimator): each
# follows a patch of its entry. Expected figures: the bid discount factor 1/(1 + r 181/365); the
# spot as quoted; close-to-close over 20 or 30 returns of +-0.01 (mean 0), 0.01 sqrt(n/(n-1)) sqrt(252).
@pytest.mark.parametrize("section, getter, before, after, read, first, second", [
    ("YieldCurve2", "getYieldCurve2", yield2("P", 0.02, 0.021), yield2("P", 0.03, 0.031),
     lambda o: o.DiscountFactor("2025-07-02", "BID"), flat_df(0.02), flat_df(0.03)),
    ("FXForwardPointsCurve2", "getFXForwardPointsCurve2", points2("P", 7.19, 7.21), points2("P", 7.29, 7.31),
     lambda o: o.FXSpotRate("BID"), 7.19, 7.29),
    ("HistVol", "getHistVol", hist_entry("P", 21), hist_entry("P", 31),
     lambda o: o.GetVol("2024-12-31"), 0.01 * math.sqrt(20 / 19) * math.sqrt(252),
     0.01 * math.sqrt(30 / 29) * math.sqrt(252)),
])
def test_copying_kinds_follow_patches(tmp_path, section, getter, before, after, read, first, second):
    (tmp_path / "prices").mkdir()
    (tmp_path / "prices" / "eq.csv").write_text(alternating_csv(31))
    live = kez.MLiveMarketDataStore()
    assert live.loadSnapshot(write(tmp_path / "s.json", {
        section: [before], "valuation_date": "20241231",
        "price_data_index": {"EQ": {"hist_file": "prices/eq.csv"}}})), live.lastError()
    held = getattr(live, getter)("P")
    assert held is not None
    assert read(held) == pytest.approx(first, abs=1e-10)
    assert live.applyUpdateFromString(json.dumps({section: [after]})), live.lastError()
    assert live.getLastRefreshCount() == 1
    assert read(held) == pytest.approx(second, abs=1e-10)
    assert getattr(live, getter)("P").getHandler() == held.getHandler()
