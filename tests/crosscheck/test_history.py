"""The historical risk-factor store against an independent Python implementation.

No peer library holds a store of per-date market-data files, so each seeded directory is read
twice: by the library (through the test hook) and by the reference below, written from the rules
alone: files "KEZ_MARKET_DATA_<yyyymmdd>.json" listed in the date range; dates that are Saturdays,
Sundays or CNY holidays of data/Holidays.txt dropped; curves missing on a date carried forward from
their last occurrence when the gap in calendar days is at most max_stale_days (any gap when
negative); each loaded date compared with the one `horizon` loaded dates earlier: rate and credit
curves by label differences, FX volatilities by (tenor, delta) differences, forward curves by price
ratios (1 when the earlier price is 0), FX spots by ratio, price histories by the quotient of the
prices written into the CSV files (a day without an instrument's close takes its last earlier one within
the stale limit when filling, as the curves do); curves whose labels cover less than half are rejected; anomaly
lines where a change passes its limit. Deltas, counters, messages and anomaly lines must coincide.
"""
import datetime
import json
import math
import os
import random

import pytest

import kez_testhooks as hooks
from conftest import SEED, cases

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COVERAGE, MAX_YIELD, MAX_SPREAD, MAX_VOL, MAX_RATIO, MIN_RATIO = 0.5, 0.05, 0.2, 0.3, 5.0, 0.01
FILL_TYPES = ["YieldCurve", "SwapCurve", "BondCurve", "CreditCurve", "BondSpreadCurve", "FXForwardPointsCurve",
              "ForwardCurve", "VolSurface", "FXVolSurface", "LocalVol", "HistVol"]


def cny_holidays():
    days = set()
    with open(os.path.join(ROOT, "data", "Holidays.txt")) as f:
        for line in f:
            parts = line.strip().split(";")
            if len(parts) >= 2 and parts[0] == "CNY":
                days.add(parts[1])
    return days


HOLIDAYS = cny_holidays()


# ------------------------------------------------------------------------------------------------
# The reference


def match(current, previous):
    first = {}
    for j, label in enumerate(previous):
        first.setdefault(label, j)
    pairs = [(i, first[label]) for i, label in enumerate(current) if label in first]
    return pairs, (len(pairs) / len(current) if current else 0.0)


class Reference:
    def __init__(self, horizon, forward_fill, max_stale, prices):
        self.horizon, self.forward_fill, self.max_stale, self.prices = horizon, forward_fill, max_stale, prices
        self.anomalies = []

    def anomaly(self, date, curve_id, reason, value):
        self.anomalies.append({"date": date, "curve_id": curve_id, "reason": reason, "value": float("%g" % value)})

    def curve(self, kind, cur, prev):
        cid = cur.get("curve_id", "")
        if kind == "FXVolSurface":
            result = {"curve_id": cid, "type": kind, "valid": True, "coverage": 1.0, "points": [], "vol_points": []}
            pairs, result["coverage"] = match(cur["Tenors"], prev["Tenors"])
            if result["coverage"] < COVERAGE:
                result["valid"] = False
                return result
            dpairs, _ = match(cur["DeltaStrings"], prev["DeltaStrings"])
            for i, j in pairs:
                if i >= len(cur["Volatilities"]) or j >= len(prev["Volatilities"]):
                    continue
                for k, l in dpairs:
                    row, prow = cur["Volatilities"][i], prev["Volatilities"][j]
                    if k < len(row) and l < len(prow):
                        change = row[k] - prow[l]
                        result["vol_points"].append([cur["Tenors"][i], cur["DeltaStrings"][k], change])
                        if abs(change) > MAX_VOL:
                            self.anomaly(cur.get("ReferenceDate", ""), cid,
                                         "fxvol_anomaly[%s,%s]" % (cur["Tenors"][i], cur["DeltaStrings"][k]), change)
            return result
        labels_key, values_key = {"YieldCurve": ("Tenors", "ZeroRates"), "CreditCurve": ("Tenors", "Spreads"),
                                  "ForwardCurve": ("ExpiryDates", "Prices")}[kind]
        result = {"curve_id": cid, "type": kind, "valid": True, "coverage": 1.0, "points": [], "vol_points": []}
        labels, values = cur.get(labels_key, []), cur.get(values_key, [])
        if not labels or not values:
            result["valid"] = False
            return result
        pairs, result["coverage"] = match(labels, prev.get(labels_key, []))
        if result["coverage"] < COVERAGE:
            result["valid"] = False
            return result
        pvalues = prev.get(values_key, [])
        for i, j in pairs:
            if i >= len(values) or j >= len(pvalues):
                continue
            if kind == "ForwardCurve":
                result["points"].append([labels[i], values[i] / pvalues[j] if pvalues[j] > 1e-12 else 1.0])
                continue
            change = values[i] - pvalues[j]
            result["points"].append([labels[i], change])
            limit, reason = (MAX_YIELD, "yield_delta_anomaly") if kind == "YieldCurve" else (MAX_SPREAD * 10000,
                                                                                            "spread_delta_anomaly")
            if abs(change) > limit:
                self.anomaly(cur.get("referenceDate", ""), cid, "%s[%s]" % (reason, labels[i]), change)
        return result

    def compare(self, cur, prev, cdate, pdate):
        d = {"current_date": cdate, "previous_date": pdate, "rate_curves": [], "credit_curves": [],
             "fx_vol_surfaces": [], "forward_curves": [], "spot_returns": [], "fx_spot_returns": [],
             "valid_curves": 0, "rejected_curves": 0, "spot_anomaly_count": 0}
        for section, kind, out in [("YieldCurve", "YieldCurve", "rate_curves"), ("SwapCurve", "YieldCurve", "rate_curves"),
                                   ("BondCurve", "YieldCurve", "rate_curves"), ("CreditCurve", "CreditCurve", "credit_curves"),
                                   ("FXVolSurface", "FXVolSurface", "fx_vol_surfaces"),
                                   ("ForwardCurve", "ForwardCurve", "forward_curves")]:
            if section not in cur or section not in prev:
                continue
            partners = {e["curve_id"]: e for e in prev[section] if "curve_id" in e}
            for entry in cur[section]:
                if entry.get("curve_id") in partners:
                    result = self.curve(kind, entry, partners[entry["curve_id"]])
                    d["valid_curves" if result["valid"] else "rejected_curves"] += 1
                    d[out].append(result)
        if isinstance(cur.get("FXForwardPointsCurve"), list) and isinstance(prev.get("FXForwardPointsCurve"), list):
            partners = {e["curve_id"]: e for e in prev["FXForwardPointsCurve"]}
            for entry in cur["FXForwardPointsCurve"]:
                p = partners.get(entry["curve_id"])
                if p is None or not entry.get("Pair"):
                    continue
                spot, pspot = entry.get("FXSpotRate", 0), p.get("FXSpotRate", 0)
                if spot > 0 and pspot > 1e-12:
                    ratio = spot / pspot
                    d["fx_spot_returns"].append([entry["Pair"].replace("/", "").upper(), "FX", ratio,
                                                 MIN_RATIO <= ratio <= MAX_RATIO])
        seen = {r[0] for r in d["fx_spot_returns"]}
        for category in sorted(self.prices):
            by_date = self.prices[category]

            def price_on(code, date):
                # The day's close, else (when filling) the last earlier one within the stale limit.
                if code in by_date.get(date, {}):
                    return by_date[date][code]
                if not self.forward_fill:
                    return None
                for earlier in sorted((e for e in by_date if e < date), reverse=True):
                    gap = (datetime.date.fromisoformat(date) - datetime.date.fromisoformat(earlier)).days
                    if self.max_stale >= 0 and gap > self.max_stale:
                        return None
                    if code in by_date[earlier]:
                        return by_date[earlier][code]
                return None

            codes = sorted({c for e, day in by_date.items() if e <= cdate for c in day})
            for code in codes:
                now, before = price_on(code, cdate), price_on(code, pdate)
                if now is None or before is None:
                    continue
                ratio = now / before if before > 1e-12 else 1.0
                valid = MIN_RATIO <= ratio <= MAX_RATIO
                if not valid:
                    self.anomaly(cdate, code, "spot_return_anomaly", ratio)
                    d["spot_anomaly_count"] += 1
                if category in ("FX", "FXSPOT"):
                    if code.replace("/", "").upper() not in seen:
                        d["fx_spot_returns"].append([code, category, ratio, valid])
                else:
                    d["spot_returns"].append([code, category, ratio, valid])
        return d

    def run(self, root, start, end):
        listed = sorted(n[16:20] + "-" + n[20:22] + "-" + n[22:24] for n in os.listdir(root)
                        if n.startswith("KEZ_MARKET_DATA_") and n.lower().endswith(".json") and len(n) >= 29)
        listed = [d for d in listed if start <= d <= end]
        dates = [d for d in listed if datetime.date.fromisoformat(d).weekday() < 5 and d not in HOLIDAYS]
        messages = []
        if len(dates) < len(listed):
            messages.append("Filtered non-business days by calendar CNY: removed=%d" % (len(listed) - len(dates)))
        out = {"ok": False, "deltas": [], "expected_returns": max(0, len(dates) - self.horizon), "pairs_processed": 0,
               "curves_compared": 0, "curves_rejected": 0, "spot_anomalies": 0, "curves_filled": 0, "dates_filled": 0}
        if len(dates) < 2:
            out["expected_returns"] = 0
            out["messages"] = messages
            return out
        snaps = []
        for d in dates:
            with open(os.path.join(root, "KEZ_MARKET_DATA_" + d.replace("-", "") + ".json")) as f:
                snaps.append((d, json.load(f)))
        if self.forward_fill:
            last = {t: {} for t in FILL_TYPES}
            for d, snap in snaps:
                filled = False
                for t in FILL_TYPES:
                    entries = list(snap.get(t, []))
                    today = set()
                    for e in entries:
                        today.add(e["curve_id"])
                        last[t][e["curve_id"]] = (d, e)
                    for cid in sorted(last[t]):
                        if cid in today:
                            continue
                        seen_date, entry = last[t][cid]
                        gap = (datetime.date.fromisoformat(d) - datetime.date.fromisoformat(seen_date)).days
                        if gap >= 1 and (self.max_stale < 0 or self.max_stale >= gap):
                            entries.append(json.loads(json.dumps(entry)))
                            last[t][cid] = (d, entry)
                            out["curves_filled"] += 1
                            filled = True
                            if len(messages) < 200:
                                messages.append("Forward-filled missing %s/%s for %s from %s (stale_days=%d)"
                                                % (t, cid, d, seen_date, gap))
                    if entries:
                        snap[t] = entries
                out["dates_filled"] += filled
        for i in range(self.horizon, len(snaps)):
            delta = self.compare(snaps[i][1], snaps[i - self.horizon][1], snaps[i][0], snaps[i - self.horizon][0])
            out["deltas"].append(delta)
            out["pairs_processed"] += 1
            out["curves_compared"] += delta["valid_curves"] + delta["rejected_curves"]
            out["curves_rejected"] += delta["rejected_curves"]
            out["spot_anomalies"] += delta["spot_anomaly_count"]
        out["ok"] = bool(out["deltas"])
        out["messages"] = messages
        return out


# ------------------------------------------------------------------------------------------------
# Seeded directories


def write_case(rng, root):
    # Windows around CNY holidays, so that the calendar has something to drop.
    anchors = sorted(d for d in HOLIDAYS if "2023-01-01" <= d <= "2024-12-31")
    first = datetime.date.fromisoformat(rng.choice(anchors)) - datetime.timedelta(days=rng.randrange(0, 8))
    days = [first + datetime.timedelta(days=k) for k in range(rng.randrange(6, 22))]
    tenor_pool = ["1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]
    ids = {"YieldCurve": ["CNY_SWAP", "USD_SOFR"], "CreditCurve": ["AAA", "BBB"], "FXVolSurface": ["USDCNY_VOL"],
           "ForwardCurve": ["AU", "CU"], "FXForwardPointsCurve": ["USDCNY_FWD", "EURCNY_FWD"]}
    written = []
    prices = {"EQUITYSPOT": {}, "FX": {}}
    for day in days:
        weekend = day.weekday() >= 5
        if rng.random() > (0.3 if weekend else 0.85):
            continue
        iso = day.isoformat()
        doc = {}
        for section, names in ids.items():
            entries = []
            for cid in names:
                if rng.random() < 0.2:
                    continue  # missing today
                if section == "FXVolSurface":
                    tenors = rng.sample(tenor_pool[:5], rng.randrange(2, 5))
                    deltas = rng.sample(["10P", "25P", "ATM", "25C", "10C"], rng.randrange(2, 5))
                    entries.append({"curve_id": cid, "Tenors": tenors, "DeltaStrings": deltas, "ReferenceDate": iso,
                                    "Volatilities": [[round(rng.uniform(0.02, 0.6), 4) for _ in deltas] for _ in tenors]})
                elif section == "FXForwardPointsCurve":
                    spot = rng.choice([0.0, rng.uniform(0.5, 8.0), rng.uniform(30, 60)])
                    entry = {"curve_id": cid, "FXSpotRate": spot}
                    if rng.random() < 0.9:
                        entry["Pair"] = rng.choice(["USD/CNY", "usdcny", "EUR/CNY"])
                    entries.append(entry)
                else:
                    tenors = sorted(rng.sample(tenor_pool, rng.randrange(2, 7)), key=tenor_pool.index)
                    if section == "ForwardCurve":
                        values = [rng.choice([0.0, round(rng.uniform(300, 600), 2)]) for _ in tenors]
                        entries.append({"curve_id": cid, "ExpiryDates": tenors, "Prices": values})
                    elif section == "CreditCurve":
                        values = [round(rng.uniform(10, 3000), 1) for _ in tenors]
                        entries.append({"curve_id": cid, "Tenors": tenors, "Spreads": values, "referenceDate": iso})
                    else:
                        values = [round(rng.uniform(0.0, 0.12), 5) for _ in tenors]
                        entries.append({"curve_id": cid, "Tenors": tenors, "ZeroRates": values, "referenceDate": iso})
            if entries:
                doc[section] = entries
        with open(os.path.join(root, "KEZ_MARKET_DATA_" + iso.replace("-", "") + ".json"), "w") as f:
            json.dump(doc, f)
        written.append(iso)
        for code in ["600000.SH", "000001.SZ", "510300"]:
            if rng.random() < 0.85:
                prices["EQUITYSPOT"].setdefault(iso, {})[code] = rng.choice([rng.uniform(5, 50), rng.uniform(0.001, 0.1)])
        for code in ["USD/CNY", "JPY/CNY"]:
            if rng.random() < 0.85:
                prices["FX"].setdefault(iso, {})[code] = rng.uniform(0.04, 8.0)
    files = []
    for category, name in [("EQUITYSPOT", "EQUITY_SPOT_PRICES_HIST.csv"), ("FX", "FX_RATES_TO_CNY_HIST.csv")]:
        path = os.path.join(root, name)
        with open(path, "w") as f:
            f.write("date,code,price\n")
            for iso in sorted(prices[category]):
                for code, price in sorted(prices[category][iso].items()):
                    f.write("%s,%s,%r\n" % (iso.replace("-", "/"), code, price))
        files.append(path + "|" + category)
    return days[0].isoformat(), days[-1].isoformat(), files, prices


def close(a, b):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)
    if isinstance(a, float) or isinstance(b, float):
        return math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-15)
    return a == b


@pytest.mark.parametrize("case", range(cases(50)))
def test_history_store_matches_reference(case, tmp_path):
    rng = random.Random(SEED * 1000 + case)
    start, end, files, prices = write_case(rng, str(tmp_path))
    horizon = rng.randrange(1, 6)
    forward_fill = rng.random() < 0.7
    max_stale = rng.choice([-1, 1, 3, 5])
    log = str(tmp_path / "anomalies.jsonl")
    got = json.loads(hooks.historyStoreLoad(str(tmp_path), start, end, horizon, forward_fill, max_stale, True, "CNY",
                                            files, log))
    ref = Reference(horizon, forward_fill, max_stale, prices)
    want = ref.run(str(tmp_path), start, end)
    for key in ["ok", "expected_returns", "pairs_processed", "curves_compared", "curves_rejected", "spot_anomalies",
                "curves_filled", "dates_filled", "messages"]:
        assert got[key] == want[key], (key, got[key], want[key])
    assert len(got["deltas"]) == len(want["deltas"])
    for g, w in zip(got["deltas"], want["deltas"]):
        assert close(g, w), (g["current_date"], g, w)
    lines = []
    if os.path.exists(log):
        with open(log) as f:
            lines = [json.loads(line) for line in f]
    assert lines == ref.anomalies
