"""Raw builders of FX forward points, implied yield curves and credit curves: objects built through
MRawMarketManager from seeded day files against the library's own constructors fed the same quotes,
against hand formulas, and against QuantLib.

Settings that make them coincide: one-sided quoted points go to MFXForwardPointsCurve (pair form)
with the entry's tenors in maturity order, its spot, scale factor, linear interpolation and the
China.IB calendar, so outrights must be equal bit for bit. Two-sided cross spots follow the table of
leg directions (both direct: bid2/ask1, ask2/bid1; leg 1 only: 1/(ask1 ask2), 1/(bid1 bid2); leg 2
only: bid1 bid2, ask1 ask2; neither: bid1/ask2, ask1/bid2). Implied curves satisfy covered interest
parity F/S = DF_base/DF_term at every pillar of the points curve. Flat-spread credit curves
(recovery 0.4, flat 3 % discount curve) are compared with a QuantLib SpreadCdsHelper bootstrap on
quarterly premium legs, Act/365F, survival at 1Y to 5Y within 2e-3 (the premium-leg conventions
differ in detail, the hazard level does not).
"""
import datetime
import json
import math
import os
import random

import pytest

from conftest import SEED, cases

kez = pytest.importorskip("kez")

TENORS = ["1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y"]
MONTHS = {t: (int(t[:-1]) * (12 if t[-1] == "Y" else 1)) for t in TENORS}
PAIRS = [("USD/CNY", 7.2, 10000.0), ("USD/JPY", 150.0, 100.0), ("EUR/USD", 1.09, 10000.0),
         ("EUR/JPY", 162.0, 100.0), ("GBP/USD", 1.27, 10000.0)]
DAY = "2025-01-02"


def _write(folder, document):
    with open(os.path.join(folder, "KEZ_MARKET_DATA_20250102.json"), "w") as f:
        json.dump(document, f)


PREFIXES = ["", "", "P", "FX"]


def _points_entries(rng, count):
    rows = []
    for i in range(count):
        pair, spot, scale = rng.choice(PAIRS)
        # Out of maturity order, some with the vendor prefixes that the builder strips.
        tenors = rng.sample(TENORS, rng.randint(1, 12))
        sign = rng.choice([-1.0, 1.0])
        points = [round(sign * rng.uniform(0, 3) * MONTHS[t] * scale / 10000.0 * 10, 4) for t in tenors]
        rows.append({"curve_id": f"P{i}", "ReferenceDate": DAY, "Tenors": [rng.choice(PREFIXES) + t for t in tenors],
                     "ForwardPoints": points, "FXSpotRate": spot * rng.uniform(0.95, 1.05), "ScaleFactor": scale,
                     "Pair": pair, "_tenors": tenors})
    return rows


def _strip(entry):
    return {k: v for k, v in entry.items() if not k.startswith("_")}


# Lets single-tenor curves through the gate (the built-in rules ask for two pillars).
ONE_PILLAR_RULES = {"defaults": {"min_pillars_1d": 1}, "sections": {"FXForwardPointsCurve": {"min_pillars_1d": 1}}}


@pytest.mark.parametrize("one_pillar_allowed", [False, True])
def test_quoted_points_equal_the_constructor_bit_for_bit(tmp_path, one_pillar_allowed):
    rng = random.Random(SEED)
    entries = _points_entries(rng, cases(200))
    _write(str(tmp_path), {"FXForwardPointsCurve": [_strip(e) for e in entries]})
    if one_pillar_allowed:
        (tmp_path / "market_data_quality.json").write_text(json.dumps(ONE_PILLAR_RULES))
    manager = kez.MRawMarketManager(str(tmp_path))
    calendar = kez.MCalendar("CNY")
    probes = ["2025-02-14", "2025-06-30", "2025-12-31", "2026-09-15", "2027-06-30"]
    for entry in entries:
        built = manager.getFXForwardPointsCurve(entry["curve_id"], DAY)
        if len(entry["_tenors"]) == 1 and not one_pillar_allowed:
            assert built is None, entry["curve_id"]
            continue
        assert built is not None, entry["curve_id"]
        pairs = sorted(zip(entry["_tenors"], entry["ForwardPoints"]), key=lambda p: MONTHS[p[0]])
        # The wrapper's calendar argument is a handle, as for every curve constructor of the module.
        direct = kez.MFXForwardPointsCurve(DAY, json.dumps([p[0] for p in pairs]), json.dumps([p[1] for p in pairs]),
                                           entry["FXSpotRate"], 2, calendar.getHandler(), entry["Pair"],
                                           entry["ScaleFactor"])
        for probe in probes:
            assert built.FXForwardOutright(probe) == direct.FXForwardOutright(probe), (entry["curve_id"], probe)
        # At its own pillars the curve gives the quotes back: outright = spot + points / scale.
        for tenor, quoted in pairs:
            pillar = calendar.ValueDate(DAY, tenor, "", True)
            hand = entry["FXSpotRate"] + quoted / entry["ScaleFactor"]
            assert built.FXForwardOutright(pillar) == pytest.approx(hand, rel=1e-14), (entry["curve_id"], tenor)


DIRECTIONS = [
    # leg 1 pair, leg 2 pair, cross, hand formula of (bid, ask)
    ("USD/CNY", "USD/JPY", "CNY/JPY", lambda b1, a1, b2, a2: (b2 / a1, a2 / b1)),
    ("USD/CNY", "EUR/USD", "CNY/EUR", lambda b1, a1, b2, a2: (1 / (a1 * a2), 1 / (b1 * b2))),
    ("EUR/USD", "USD/JPY", "EUR/JPY", lambda b1, a1, b2, a2: (b1 * b2, a1 * a2)),
    ("EUR/USD", "GBP/USD", "EUR/GBP", lambda b1, a1, b2, a2: (b1 / a2, a1 / b2)),
]


@pytest.mark.parametrize("pair1, pair2, cross, formula", DIRECTIONS)
def test_two_sided_cross_spots_follow_the_leg_directions(tmp_path, pair1, pair2, cross, formula):
    rng = random.Random(SEED + len(cross) + ord(cross[0]))
    legs, crosses, expected = [], [], {}
    for i in range(cases(50)):
        b1 = rng.uniform(1.0, 8.0)
        b2 = rng.uniform(1.0, 150.0)
        a1, a2 = b1 * (1 + rng.uniform(1e-4, 1e-2)), b2 * (1 + rng.uniform(1e-4, 1e-2))
        for name, pair, bid, ask in ((f"A{i}", pair1, b1, a1), (f"B{i}", pair2, b2, a2)):
            legs.append({"curve_id": name, "ReferenceDate": DAY, "Tenors": ["6M", "1Y"],
                         "BidForwardPoints": [-50.0, -120.0], "AskForwardPoints": [-40.0, -100.0],
                         "BidFXSpotRate": bid, "AskFXSpotRate": ask, "Pair": pair})
        crosses.append({"curve_id": f"X{i}", "Leg1": f"A{i}", "Leg2": f"B{i}", "CrossPair": cross})
        expected[f"X{i}"] = formula(b1, a1, b2, a2)
    _write(str(tmp_path), {"FXForwardPointsCurve2": legs + crosses})
    manager = kez.MRawMarketManager(str(tmp_path))
    for curve_id, (bid, ask) in expected.items():
        curve = manager.getFXForwardPointsCurve2(curve_id, DAY)
        assert curve is not None, curve_id
        assert curve.FXSpotRate("BID") == pytest.approx(bid, rel=1e-14), curve_id
        assert curve.FXSpotRate("ASK") == pytest.approx(ask, rel=1e-14), curve_id
        # The cross takes its pair's factor when the entry gives none, so it has points.
        assert curve.FXForwardPoints("2026-01-06", "BID") != 0.0, curve_id


def _days(start, end):
    return (datetime.date.fromisoformat(end) - datetime.date.fromisoformat(start)).days


# (pair, spot, scale, which currency the implied curve is): the implied curve of the term currency
# divides the source factor by F/S, that of the base currency multiplies by it.
IMPLIED_ROWS = [("USD/CNY", 7.2, 10000.0, True), ("USD/JPY", 150.0, 100.0, True), ("EUR/USD", 1.09, 10000.0, False)]


@pytest.mark.parametrize("pair, spot, scale, is_ccy2", IMPLIED_ROWS)
def test_implied_curves_satisfy_parity_at_every_pillar(tmp_path, pair, spot, scale, is_ccy2):
    rng = random.Random(SEED + 7 + len(pair) + int(scale))
    yields, points, rates = [], [], {}
    for i in range(cases(40)):
        # Simple rates (the zero builder's reading) flat across the pillars: DF(t) = 1 / (1 + r t) at
        # every date, Act/365F from the reference date; negative rates included.
        rate = rng.uniform(-0.01, 0.06)
        rates[str(i)] = rate
        yields.append({"curve_id": f"SRC{i}", "referenceDate": DAY, "Tenors": ["1M", "1Y", "10Y"],
                       "ZeroRates": [rate] * 3})
        tenors = sorted(rng.sample(TENORS, rng.randint(2, 8)), key=lambda t: MONTHS[t])
        points.append({"curve_id": f"FX{i}", "ReferenceDate": DAY, "Tenors": tenors,
                       "ForwardPoints": [round(rng.uniform(-600, 600) * scale / 10000.0, 2) for _ in tenors],
                       "FXSpotRate": spot, "ScaleFactor": scale, "Pair": pair})
        yields.append({"curve_id": f"IMP{i}", "FXForwardPointsCurve": f"FX{i}", "YieldCurve": f"SRC{i}",
                       "IsCCY2": is_ccy2})
    _write(str(tmp_path), {"YieldCurve": yields, "FXForwardPointsCurve": points})
    manager = kez.MRawMarketManager(str(tmp_path))
    calendar = kez.MCalendar("CNY")
    for entry in points:
        i = entry["curve_id"][2:]
        implied = manager.getYieldCurve(f"IMP{i}", DAY)
        assert implied is not None, i
        # The points curve's pillars: the value dates of the tenors from the reference date.
        for tenor, quoted in zip(entry["Tenors"], entry["ForwardPoints"]):
            pillar = calendar.ValueDate(DAY, tenor, "", True)
            source = 1.0 / (1.0 + rates[i] * _days(DAY, pillar) / 365.0)
            forward_over_spot = (spot + quoted / scale) / spot
            expected = source / forward_over_spot if is_ccy2 else source * forward_over_spot
            assert implied.DiscountFactor(pillar) == pytest.approx(expected, abs=1e-12), (i, tenor)


ql = pytest.importorskip("QuantLib")


def _quantlib_survival(spread_bp, recovery, rate, years):
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    discount = ql.YieldTermStructureHandle(ql.FlatForward(today, rate, ql.Actual365Fixed()))
    helpers = [ql.SpreadCdsHelper(spread_bp / 10000.0, ql.Period(n, ql.Years), 0, ql.NullCalendar(), ql.Quarterly,
                                  ql.Unadjusted, ql.DateGeneration.TwentiethIMM, ql.Actual365Fixed(), recovery,
                                  discount) for n in (1, 3, 5)]
    curve = ql.PiecewiseFlatHazardRate(today, helpers, ql.Actual365Fixed())
    return [curve.survivalProbability(today + ql.Period(n, ql.Years)) for n in years]


@pytest.mark.parametrize("spread", [40.0, 100.0, 250.0])
def test_flat_spread_credit_curve_against_quantlib(tmp_path, spread):
    credit = {"curve_id": "CDS", "referenceDate": DAY, "yield_curve": "CNY", "Tenors": ["1Y", "3Y", "5Y"],
              "Spreads": [spread] * 3, "RecoveryRate": 0.4}
    flat = {"curve_id": "CNY", "referenceDate": DAY, "Tenors": ["1M", "1Y", "10Y"], "ZeroRates": [0.03] * 3,
            "InterpolatedVariable": "CONTINUOUSRATES"}
    _write(str(tmp_path), {"YieldCurve": [flat], "CreditCurve": [credit]})
    curve = kez.MRawMarketManager(str(tmp_path)).getCreditCurve("CDS", DAY)
    assert curve is not None
    expected = _quantlib_survival(spread, 0.4, 0.03, [1, 3, 5])
    for years, survival in zip([1, 3, 5], expected):
        assert curve.NoDefaultProbability(float(years)) == pytest.approx(survival, abs=2e-3), years
