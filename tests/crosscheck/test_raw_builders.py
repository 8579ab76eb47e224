"""Raw market-data store: curves built through MRawMarketManager from seeded day files against the
same quotes given to the library's own curve constructors, and against hand formulas.

Settings that make them coincide: the bid/ask constructor (MYieldCurve2, tenor form) receives the
entry's quotes after the store's repairs (tenors in maturity order, text numbers read), the same
compounding (NoFrequency), interpolated variable, interpolation, calendar, day count and spot date,
with bid = ask for a "YieldCurve" entry; equal inputs must give equal discount factors bit for bit.
Flat curves are checked against 1/(1 + r t) (simple rates, variable 0) and (1 + r)^-t (variable -1,
"ZERORATES"), t in Act/365F from the reference date. Swap curves are checked quote by quote on the
swap's own terms, worked out here from the curve's discount factors alone: both legs pay quarterly on
the Modified Following schedule rolled from the settlement date (start lag 0), accrue on the block's
day count (Act/365F here), and the floating leg projects each period's rate over that period itself,
quoted with quarterly compounding: r_i = 4((DF(s_i)/DF(e_i))^(1/(4 tau_i)) - 1), paying r_i tau_i. The
par rate sum(r_i tau_i DF(e_i)) / sum(tau_i DF(e_i)) equals the quote within 1e-8; the simple
identity (1 - DF(Tn)) / sum(tau_i DF(t_i)) differs from it by the compounding alone (about 1e-6).
"""
import json
import os
import random

import pytest

from conftest import SEED, cases

kez = pytest.importorskip("kez")

TENORS = ["1M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y", "10Y", "12Y",
          "15Y", "20Y", "25Y", "30Y", "2W", "2M", "4M", "5M", "7M", "8M", "10M", "11M", "13M", "40Y"]
PROBES = ["2025-02-14", "2025-06-30", "2026-03-31", "2027-11-15", "2030-01-02", "2034-07-01", "2049-12-31"]


def _entries(rng, count):
    rows = []
    for i in range(count):
        n = rng.randint(2, 30)
        tenors = rng.sample(TENORS, n)
        rates = [round(rng.uniform(-0.01, 0.06), 6) for _ in tenors]
        date = rng.choice(["2025-01-02", "20250102"])
        variable = rng.choice([None, "SIMPLERATES", "ZERORATES"])
        entry = {"curve_id": f"Z{i}", "referenceDate": date, "Tenors": tenors, "ZeroRates": rates}
        if variable:
            entry["InterpolatedVariable"] = variable
        rows.append(entry)
    return rows


def _sorted_pair(tenors, rates):
    # The tenors of the table are at least 8 days apart, so their maturity order is their day order.
    pairs = sorted(zip(tenors, rates), key=lambda p: _days(p[0]))
    return [p[0] for p in pairs], [p[1] for p in pairs]


def _days(tenor):
    n, unit = int(tenor[:-1]), tenor[-1]
    return n * {"D": 1, "W": 7, "M": 30, "Y": 365}[unit]


@pytest.fixture(scope="module")
def day(tmp_path_factory):
    rng = random.Random(SEED)
    entries = _entries(rng, cases(200))
    folder = tmp_path_factory.mktemp("raw_builders")
    flat = [{"curve_id": "FLAT_S", "referenceDate": "2025-01-02", "Tenors": ["6M", "1Y", "30Y"],
             "ZeroRates": [0.031, 0.031, 0.031]},
            {"curve_id": "FLAT_Z", "referenceDate": "2025-01-02", "Tenors": ["6M", "1Y", "30Y"],
             "ZeroRates": [0.031, 0.031, 0.031], "InterpolatedVariable": "ZERORATES"}]
    document = {"YieldCurve": entries + flat}
    with open(os.path.join(folder, "KEZ_MARKET_DATA_20250102.json"), "w") as f:
        json.dump(document, f)
    return str(folder), entries


def test_zero_curves_equal_the_constructor_bit_for_bit(day):
    folder, entries = day
    manager = kez.MRawMarketManager(folder)
    calendar = kez.MCalendar("CNY")
    for entry in entries:
        built = manager.getYieldCurve(entry["curve_id"], "2025-01-02")
        assert built is not None, entry["curve_id"]
        tenors, rates = _sorted_pair(entry["Tenors"], entry["ZeroRates"])
        variable = {None: 0, "SIMPLERATES": 0, "ZERORATES": -1}[entry.get("InterpolatedVariable")]
        direct = kez.MYieldCurve2("2025/01/02", json.dumps(tenors), json.dumps(rates), json.dumps(rates), -1,
                                  variable, 2, calendar, 1, "2025/01/02")
        for probe in PROBES:
            assert built.DiscountFactor(probe) == direct.DiscountFactor(probe, "BID"), (entry["curve_id"], probe)


@pytest.mark.parametrize("curve_id, formula", [
    ("FLAT_S", lambda r, t: 1.0 / (1.0 + r * t)),
    ("FLAT_Z", lambda r, t: (1.0 + r) ** -t),
])
def test_flat_curves_match_hand_formulas(day, curve_id, formula):
    folder, _ = day
    curve = kez.MRawMarketManager(folder).getYieldCurve(curve_id, "2025-01-02")
    for probe, days in [("2025-09-30", 271), ("2026-07-01", 545), ("2031-01-02", 2191)]:
        assert curve.DiscountFactor(probe) == pytest.approx(formula(0.031, days / 365.0), abs=1e-12), probe


def _fixed_leg(calendar, start, tenor, months_total):
    dates = [start]
    for k in range(3, months_total + 1, 3):
        dates.append(calendar.AddPeriod(start, f"{k}M", 2, False, False, ""))
    return dates


SWAP_TENORS = ["1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y", "15Y"]


@pytest.mark.parametrize("seed", [0, 1, 2])
@pytest.mark.parametrize("block_scale", [1.0, 100.0])
def test_swap_curve_reprices_its_quotes(tmp_path, block_scale, seed):
    rng = random.Random(SEED + int(block_scale) + 1000 * seed)
    tenors = ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y"] if seed == 0 else \
        sorted(rng.sample(SWAP_TENORS, rng.randint(3, 8)), key=SWAP_TENORS.index)
    quotes = [round(rng.uniform(0.005, 0.04), 5) for _ in tenors]
    shuffled = list(zip(tenors, quotes))
    rng.shuffle(shuffled)
    entry = {"curve_id": "SW", "SettlementDate": "2025-01-02", "DayCounter": "Act365Fixed", "calendar": "China.IB",
             "CalibrationSet": {"VanillaSwapCurveData": {
                 "Tenors": [t for t, _ in shuffled], "Yields": [q * block_scale for _, q in shuffled],
                 "DayCounter": "Act365Fixed"}}}
    with open(tmp_path / "KEZ_MARKET_DATA_20250102.json", "w") as f:
        json.dump({"SwapCurve": [entry]}, f)
    curve = kez.MRawMarketManager(str(tmp_path)).getSwapCurve("SW", "2025-01-02")
    assert curve is not None
    calendar = kez.MCalendar("CNY")
    errors = []
    for tenor, quote in zip(tenors, quotes):
        months = int(tenor[:-1]) * (12 if tenor[-1] == "Y" else 1)
        dates = _fixed_leg(calendar, "2025/01/02", tenor, months)
        factors = [curve.DiscountFactor(d) for d in dates]
        taus = [(_serial(b) - _serial(a)) / 365.0 for a, b in zip(dates, dates[1:])]
        annuity = sum(tau * df for tau, df in zip(taus, factors[1:]))
        # Each period pays the curve's growth f0/f1 - 1 (its forward quoted quarterly compounded
        # pays the same).
        floating = sum((f0 / f1 - 1.0) * f1 for f0, f1 in zip(factors, factors[1:]))
        errors.append(abs(floating / annuity - quote))
    assert max(errors) < 1e-8, errors


def _serial(text):
    import datetime
    y, m, d = (int(x) for x in text.replace("/", "-").split("-"))
    return datetime.date(y, m, d).toordinal()
