"""Snapshot store: the live store after seeded patches against the raw market-data manager over the
merged document written as a day file, and historical volatility from price files against the
estimator built directly from the same dated prices (no peer has either; the references are the
library's own day-file road and estimator, fed by an independent replay in Python).

Settings that make them coincide: the merge is replayed here from the documented rules (a patch
entry replaces, whole, the first section entry whose curve_id or aliases hold its curve_id, or whose
curve_id its aliases hold; any other is appended; members are visited in byte order of their keys),
the merged document is written as KEZ_MARKET_DATA_20250102.json and read by MRawMarketManager with the
same (default) quality rules; curves are compared by discount factors, bit for bit, at fixed dates,
both through the objects the live store handed out before the patches and through fresh getters.
HistVol: the CSV rows of the instrument are replayed here (dates in several layouts, rows whose
price is "n/a", "nan" or "inf" skipped, one row per date with the last one read kept, rows after
the reference date dropped, the last SampleNum kept) and given to MHistVols with model and return
codes as the store maps them, lambda 0.94, linear interpolation (2) and Act/365F (1).
"""
import datetime
import json
import math
import os
import random

import pytest

from conftest import SEED, cases

kez = pytest.importorskip("kez")

TENORS = ["1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]
PROBES = ["2025-02-14", "2025-06-30", "2026-03-31", "2027-11-15", "2030-01-02", "2034-07-01"]
DAY = "20250102"


def _yield(rng, curve_id, aliases=None):
    tenors = sorted(rng.sample(TENORS, rng.randint(2, len(TENORS))), key=TENORS.index)
    entry = {"curve_id": curve_id, "referenceDate": "2025-01-02", "Tenors": tenors,
             "ZeroRates": [round(rng.uniform(-0.005, 0.06), 6) for _ in tenors]}
    if aliases:
        entry["aliases"] = aliases
    return entry


def _bond(rng, curve_id):
    times = [0.5, 1.0, 2.0, 5.0, 10.0]
    return {"curve_id": curve_id, "ReferenceDate": "2025-01-02", "Times": times,
            "ZeroRates": [round(rng.uniform(0.0, 0.05), 6) for _ in times]}


def _matches(entry, ident):
    if not isinstance(entry, dict) or not ident:
        return False
    if entry.get("curve_id", "") == ident:
        return True
    for key in ("aliases", "alias", "synonyms"):
        value = entry.get(key)
        if value == ident or (isinstance(value, list) and ident in [v for v in value if isinstance(v, str)]):
            return True
    return False


def _same(doc_entry, patch_entry):
    p = patch_entry["curve_id"]
    if _matches(doc_entry, p):
        return True
    d = doc_entry.get("curve_id", "") if isinstance(doc_entry, dict) else ""
    return bool(d) and _matches(patch_entry, d)


def _merge(document, patch):
    for key in sorted(patch):
        value = patch[key]
        if isinstance(value, list) and isinstance(document.get(key), list):
            target = document[key]
            for element in value:
                if isinstance(element, dict) and isinstance(element.get("curve_id"), str):
                    hit = next((i for i, e in enumerate(target) if isinstance(e, dict) and _same(e, element)), None)
                    if hit is not None:
                        target[hit] = json.loads(json.dumps(element))
                        continue
                target.append(json.loads(json.dumps(element)))
        else:
            document[key] = json.loads(json.dumps(value))


def _ids(document, section):
    return [e["curve_id"] for e in document.get(section, []) if isinstance(e, dict) and "curve_id" in e]


def _dfs(curve):
    return [curve.DiscountFactor(d) for d in PROBES]


def test_patched_store_equals_day_file_road(tmp_path):
    rng = random.Random(SEED)
    document = {"YieldCurve": [_yield(rng, f"Y{i}", [f"ALIAS{i}"]) for i in range(6)],
                "BondCurve": [_bond(rng, f"B{i}") for i in range(3)],
                "CreditCurve": [{"curve_id": "C0", "referenceDate": "2025-01-02", "yield_curve": "Y0",
                                 "Tenors": ["1Y", "5Y"], "Spreads": [100.0, 130.0]}]}
    snapshot = tmp_path / "snapshot.json"
    snapshot.write_text(json.dumps(document))
    live = kez.MLiveMarketDataStore()
    assert live.loadSnapshot(str(snapshot)), live.lastError()
    held = {("YieldCurve", i): live.getYieldCurve(i) for i in _ids(document, "YieldCurve")}
    held.update({("BondCurve", i): live.getBondCurve(i) for i in _ids(document, "BondCurve")})
    held[("CreditCurve", "C0")] = live.getCreditCurve("C0")
    for step in range(cases(100)):
        patch = {}
        for _ in range(rng.randint(1, 3)):
            kind = rng.choice(["YieldCurve", "YieldCurve", "BondCurve"])
            pick = rng.random()
            if kind == "YieldCurve":
                # By curve_id, by an alias (the entry then carries the alias as its curve_id), or new.
                ids = _ids(document, "YieldCurve")
                target = rng.choice(ids) if pick < 0.6 else (f"ALIAS{rng.randrange(6)}" if pick < 0.8 else f"N{step}")
                entry = _yield(rng, target, [f"ALIAS{rng.randrange(6)}"] if rng.random() < 0.3 else None)
            else:
                entry = _bond(rng, rng.choice(_ids(document, "BondCurve")))
            patch.setdefault(kind, []).append(entry)
        expected = json.loads(json.dumps(document))
        _merge(expected, patch)
        assert live.applyUpdateFromString(json.dumps(patch)), live.lastError()
        document = expected
        root = tmp_path / f"day{step}"
        root.mkdir()
        (root / f"KEZ_MARKET_DATA_{DAY}.json").write_text(json.dumps(document))
        manager = kez.MRawMarketManager(str(root))
        for (kind, ident), obj in held.items():
            fresh = getattr(manager, "get" + kind)(ident, DAY)
            now = getattr(live, "get" + kind)(ident)
            if fresh is None:
                assert now is None, (step, kind, ident)
                continue
            assert now is not None, (step, kind, ident, live.lastError())
            assert _dfs(now) == _dfs(fresh), (step, kind, ident)
            assert _dfs(obj) == _dfs(fresh), ("held object did not follow", step, kind, ident)


MODELS = {"CLOSE_TO_CLOSE": 0, "EWMA": 1, "KESTRAM": 2, "RISKMETRICS": 3}


def _layout(rng, day):
    form = rng.randrange(5)
    if form == 0:
        return day.isoformat()
    if form == 1:
        return day.strftime("%Y%m%d")
    if form == 2:
        return f"{day.year}/{day.month}/{day.day}"
    if form == 3:
        return f"{day.day:02d}/{day.month:02d}/{day.year}"
    return f"{day.month}/{day.day:02d}/{day.year}" if day.day > 12 else day.isoformat()


def test_hist_vol_from_price_files_equals_direct_estimator(tmp_path):
    rng = random.Random(SEED + 1)
    for case in range(cases(30)):
        folder = tmp_path / f"h{case}"
        folder.mkdir()
        start = datetime.date(2024, 1, 1) + datetime.timedelta(days=rng.randrange(200))
        count = rng.randint(5, 80)
        rows, price, day = [], 100.0, start
        for _ in range(count):
            day += datetime.timedelta(days=rng.randint(1, 3))
            price *= math.exp(rng.gauss(0.0, 0.015))
            rows.append((day, price))
        lines = ["instrument_code,valuation_date,price"]
        kept = {}
        for day, price in rows:
            if rng.random() < 0.1:
                lines.append(f"X,{_layout(rng, day)},{rng.choice(['n/a', 'nan', 'inf'])}")
            if rng.random() < 0.1:  # an earlier row of the same date, replaced by the next one
                lines.append(f"X,{_layout(rng, day)},{price * 1.5!r}")
            lines.append(f"X,{_layout(rng, day)},{price!r}")
            lines.append(f"OTHER,{day.isoformat()},1.0")
            kept[day] = price
        (folder / "eq.csv").write_text("\r\n".join(lines) + "\r\n")
        reference = rows[rng.randrange(len(rows) // 2, len(rows))][0]
        (folder / "s.json").write_text(json.dumps({"valuation_date": reference.strftime("%Y%m%d"),
                                                  "price_data_index": {"EQ": {"hist_file": "eq.csv"}}}))
        model = rng.choice(sorted(MODELS))
        method = rng.choice(["LOG_RETURN", "RETURN"])
        sample = rng.randint(3, 60)
        annual = rng.choice([252.0, 365.0, 260.0])
        store = kez.MMarketDataJsonReader()
        assert store.loadFromFile(str(folder / "s.json"))
        got = store.getHistVolFromPriceData("EQ", "X", "", sample, model, method, annual)
        dates = sorted(d for d in kept if d <= reference)[-sample:]
        if len(dates) < 3:
            assert got is None and "need at least 3" in store.lastError()
            continue
        assert got is not None, (case, store.lastError())
        direct = kez.MHistVols("X", reference.isoformat(), json.dumps([d.isoformat() for d in dates]),
                               json.dumps([kept[d] for d in dates]), sample, MODELS[model],
                               0 if method == "RETURN" else 1, annual, 0.94, 2, 1)
        for probe in [dates[0], dates[len(dates) // 2], dates[-1], reference]:
            assert got.GetVol(probe.isoformat()) == direct.GetVol(probe.isoformat()), (case, probe)
