"""Seeded sweep of day-count texts through the routes beyond MDayCounter and the zero curve of the day
files: the bid/ask curve, the swap curve (its own text and a calibration block's), the bond and credit
curves and the historical volatility in the three day-file readers; the FX volatility document; a bond,
a swap, a basis swap and an FRA priced on a curve read with such a text (or taking the text themselves,
as the bond forward does); and the structure's schedule times. Every spelling of the table, in random letter case and padding, must read on every
route as the convention it names:

- where the route's figure has a closed form, against QuantLib: the bid/ask curve discounts by the
  simple-rate rule DF = 1 / (1 + r t) with t from the QuantLib counter the spelling names, and the
  structure's schedule times are the running sums of QuantLib year fractions between its dates;
- elsewhere, the figure from the dressed spelling must equal the figure from the convention's own
  name on the same route (a route that read the text as another convention moves the figure: the
  table's conventions give different discount factors and accruals on these dates).

Texts of rules the library does not hold, the empty and the blank text are refused on every route,
naming the text (and the argument where a constructor takes it)."""
import datetime as dt
import json
import math
import os
import random
import tempfile

import pytest
import QuantLib as ql

import kez
from conftest import SEED
from test_day_count_texts_sweep import REFUSED, SPELLINGS, dressed, end_date, ql_date, reference_date

# The table name each spelling stands for, found from the counter the spelling sweep names for it.
CANONICAL = {"Act360": "Act360", "Act365Fixed": "Act365Fixed", "ActActISDA": "ActActISDA",
             "Thirty360": "Thirty360", "ThirtyE360ISDA": "ThirtyE360ISDA", "ThirtyU360": "ThirtyU360",
             "Act365Leap": "Act365Leap"}
NAME_OF = {}
for _name in CANONICAL:
    NAME_OF.update({text: _name for text, counter in SPELLINGS.items() if counter is SPELLINGS[_name]})
ROUTE_REFUSED = [t for t in REFUSED if t.lower() not in ("actacticma", "act365l", "actacticmacomplement",
                                                        "actactafb", "act/act.france")] + ["   ", "\t"]


def _file(document, day):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "KEZ_MARKET_DATA_%s.json" % day.strftime("%Y%m%d"))
    with open(path, "w") as out:
        json.dump(document, out)
    return folder, path


def _three_readers(document, day, getter, curve_id):
    folder, path = _file(document, day)
    manager = kez.MRawMarketManager(folder)
    out = [("raw", getattr(manager, getter)(curve_id, day.isoformat()), manager.lastError())]
    for name, store, load in (("snapshot", kez.MLiveMarketDataStore(), "loadSnapshot"),
                              ("reader", kez.MMarketDataJsonReader(), "loadFromFile")):
        out.append((name, getattr(store, getter)(curve_id) if getattr(store, load)(path) else None,
                    store.lastError()))
    return out


def bid_ask(dc, day, rate):
    entry = {"curve_id": "BA", "ReferenceDate": day.isoformat(), "Tenors": ["1Y", "50Y"],
             "BidZeroRates": [rate, rate], "AskZeroRates": [rate + 0.002] * 2, "DayCounter": dc}
    return _three_readers({"YieldCurve2": [entry]}, day, "getYieldCurve2", "BA")


def swap_curve(curve_dc, block_dc, day):
    block = {"Tenors": ["2Y", "5Y", "10Y"], "Yields": [4.02, 3.96, 3.95]}
    if block_dc is not None:
        block["DayCounter"] = block_dc
    entry = {"curve_id": "SW", "SettlementDate": day.isoformat(), "DayCounter": curve_dc,
             "CalibrationSet": {"DiroCurveData": {"Tenors": ["1M", "3M", "6M"], "Yields": [4.26, 4.28, 4.22]},
                                "VanillaSwapCurveData": block}}
    return _three_readers({"SwapCurve": [entry]}, day, "getSwapCurve", "SW")


def bond_curve(dc, day):
    entry = {"curve_id": "BC", "SettlementDate": day.isoformat(), "Times": [0.5, 1, 2, 5, 10],
             "ZeroRates": [0.014, 0.0145, 0.0152, 0.0165, 0.018], "DayCounter": dc}
    return _three_readers({"BondCurve": [entry]}, day, "getBondCurve", "BC")


def credit_curve(dc, day):
    document = {"YieldCurve": [{"curve_id": "D", "referenceDate": day.isoformat(), "Tenors": ["1Y", "10Y"],
                                "ZeroRates": [0.02, 0.02]}],
                "CreditCurve": [{"curve_id": "C", "referenceDate": day.isoformat(), "yield_curve": "D",
                                 "Tenors": ["1Y", "3Y", "5Y"], "Spreads": [90.0, 115.0, 135.0],
                                 "RecoveryRate": 0.4, "DayCounter": dc}]}
    return _three_readers(document, day, "getCreditCurve", "C")


def hist_vol(dc):
    """The historical volatility of a price file, in the three readers (its figure does not depend on
    the day count: the text must read, or be refused, as every route reads it)."""
    folder = tempfile.mkdtemp()
    os.mkdir(os.path.join(folder, "prices"))
    lines, price = ["instrument_code,valuation_date,price"], 100.0
    for i in range(31):
        price *= math.exp(0.01 if i % 2 else -0.01) if i else 1.0
        lines.append(f"X,2024-12-{i + 1:02d},{price!r}")
    with open(os.path.join(folder, "prices", "eq.csv"), "w") as out:
        out.write("\n".join(lines) + "\n")
    document = {"price_data_index": {"EQ": {"hist_file": "prices/eq.csv", "date_column": "valuation_date"}},
                "HistVol": [{"curve_id": "H", "ReferenceDate": "2024-12-31", "SampleNum": 21, "DayCounter": dc,
                             "Model": "CLOSE_TO_CLOSE",
                             "price_data_ref": {"product_type": "EQ", "instrument_code": "X",
                                                "date_column": "valuation_date", "price_column": "price"}}]}
    path = os.path.join(folder, "KEZ_MARKET_DATA_20241231.json")
    with open(path, "w") as out:
        json.dump(document, out)
    manager = kez.MRawMarketManager(folder)
    out = [("raw", manager.getHistVol("H", "2024-12-31"), manager.lastError())]
    for name, store, load in (("snapshot", kez.MLiveMarketDataStore(), "loadSnapshot"),
                              ("reader", kez.MMarketDataJsonReader(), "loadFromFile")):
        out.append((name, store.getHistVol("H") if getattr(store, load)(path) else None, store.lastError()))
    return out


def zero_curve(dc, day, rate):
    entry = {"curve_id": "Z", "referenceDate": day.isoformat(), "Tenors": ["1Y", "50Y"],
             "ZeroRates": [rate, rate], "DayCounter": dc}
    folder, _ = _file({"YieldCurve": [entry]}, day)
    manager = kez.MRawMarketManager(folder)
    return manager.getYieldCurve("Z", day.isoformat()), manager.lastError()


SMILE = kez.MRawMarketManager(os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "data",
                                                           "market"))).getFXVolSurface("USDCNY_SMILE", "2025-03-12")


def fx_document(dc):
    document = json.loads(SMILE.toJson())
    document["dayCounter"] = dc
    return kez.MFXVolSurface.fromJson(json.dumps(document))


def priced_pv(adapter):
    return [r.value for r in adapter.calculateValuationMetrics() if r.metric_ == kez.Metric_PV]


def bond_and_swap_on(curve):
    bond = kez.MBondAdapter(kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2030/01/02", 1, 0.035, 1), "B")
    bond.setValuationCurve(curve)
    swap = kez.MVanillaSwapAdapter(_vanilla_swap(), "S")
    swap.setValuationCurve(curve)
    return priced_pv(bond) + priced_pv(swap)


def _vanilla_swap():
    calendar = kez.MCalendar("", "SWA", "[]")
    curve = kez.MYieldCurve("2025-01-15", json.dumps(["1Y", "10Y"]), json.dumps([0.025, 0.025]), 2, calendar, 0, "")
    c, e = calendar.getHandler(), curve.getHandler()
    return kez.MVanillaSwap("2025-01-15", "2025-01-15", "2030-01-15", "2025-01-15", -1, 1e6, 0.01, 0.0, c, e, 1, 0,
                            2, 1, 0, 2, 2, 0, 0, 2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3,
                            0.0, 0, "", 0, "", "", "", "", "", "", False, False, True, True, True, False, False, True,
                            True, True, 0, 0, False, 366, False, 366, 0)


def fra_pv(dc):
    adapter = kez.MFRAAdapter("2025-01-15", "2025-04-15", "2025-07-15", 1e6, 0.025, "F", "T", "", "CNY", dc, "3M")
    adapter.setValuationCurve(kez.MYieldCurve("2025-01-15", json.dumps(["1Y", "10Y"]), "[0.025, 0.03]", 2,
                                              kez.MCalendar("", "SWA", "[]"), 0, ""))
    return priced_pv(adapter)


def basis_pv(dc):
    adapter = kez.MBasisSwapAdapter("2025-01-15", "2025-01-17", "2027-01-17", 1e6, 0.0, 0.001, "B", "T", "", "CNY",
                                    dc, "Quarterly", "Quarterly", None)
    curve = kez.MYieldCurve("2025-01-15", json.dumps(["1Y", "10Y"]), "[0.025, 0.03]", 2,
                            kez.MCalendar("", "SWA", "[]"), 0, "")
    for setter in ("setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                   "setTermLegDiscountCurve"):
        getattr(adapter, setter)(curve)
    return priced_pv(adapter)


def forward_pv(dc):
    adapter = kez.MBondForwardAdapter("2025/01/02", "2030/01/02", 0.03, 1, 100.0, "2025/07/02", 1e6, "F", "T", "",
                                      "CNY", dc, None)
    adapter.setDiscountCurve(kez.MYieldCurve("2025-01-02", json.dumps(["1Y", "10Y"]), "[0.025, 0.03]", 2,
                                              kez.MCalendar("", "SWA", "[]"), 0, ""))
    return priced_pv(adapter)


def schedule_dates(rng, start):
    dates, day = [], start
    for _ in range(rng.randint(1, 5)):
        day = day + dt.timedelta(days=rng.choice([28, 31, 59, 90, 181, 366, rng.randrange(1, 800)]))
        dates.append(day)
    return dates


@pytest.mark.parametrize("seed", range(3))
def test_every_spelling_reads_as_its_convention_on_every_route(seed):
    rng = random.Random(SEED + 503 * seed)
    for text, counter in sorted(SPELLINGS.items()):
        name, given = NAME_OF[text], dressed(rng, text)
        day = reference_date(rng)
        end = end_date(rng, day)
        rate = rng.uniform(-0.01, 0.15)
        case = (given, day, end, rate)
        # bid/ask curve: the simple-rate rule with the QuantLib counter
        t = counter.yearFraction(ql_date(day), ql_date(end))
        for route, curve, error in bid_ask(given, day, rate):
            assert error == "", (route, case, error)
            assert curve.DiscountFactor(end.isoformat(), "BID") == pytest.approx(1 / (1 + rate * t), rel=1e-11), \
                (route, case)
        # structure schedule times: running sums of QuantLib year fractions
        dates = schedule_dates(rng, day)
        times = json.loads(kez.MVAdovazStructure.scheduleTimes(
            kez.MSchedule(json.dumps([d.isoformat() for d in dates])), day.isoformat(), given))
        edges = [day] + dates
        sums = [sum(counter.yearFraction(ql_date(a), ql_date(b)) for a, b in zip(edges[:k], edges[1:k + 1]))
                for k in range(1, len(edges))]
        assert times == pytest.approx(sums, abs=1e-12), (case, dates)
        # the same route with the convention's own name gives the same figure
        swap_day = dt.date(2025, 3, 12) + dt.timedelta(days=rng.randrange(0, 400))
        probe = (swap_day + dt.timedelta(days=rng.randrange(30, 4000))).isoformat()
        for dressed_curve, named_curve in ((swap_curve(given, None, swap_day), swap_curve(name, None, swap_day)),
                                           (swap_curve("Act365Fixed", given, swap_day),
                                            swap_curve("Act365Fixed", name, swap_day))):
            for (route, curve, error), (_, twin, _) in zip(dressed_curve, named_curve):
                assert error == "", (route, case, error)
                assert curve.DiscountFactor(probe) == twin.DiscountFactor(probe), (route, case, probe)
        for build in (bond_curve, credit_curve):
            for (route, curve, error), (_, twin, _) in zip(build(given, day), build(name, day)):
                assert error == "" and curve.toJson() == twin.toJson(), (build.__name__, route, case, error)
        for route, vols, error in hist_vol(given):
            # 21 alternating log returns of 1 %: a sample deviation of 0.01 sqrt(20/19), annualised by sqrt(252)
            assert error == "" and vols.GetVol("2024-12-31") == pytest.approx(
                0.01 * math.sqrt(20 / 19) * math.sqrt(252), rel=1e-12), (route, case, error)
        assert fx_document(given).toJson() == fx_document(name).toJson(), case
        assert fx_document(given).GetVolatility(7.0, "2025-09-12") == fx_document(name).GetVolatility(7.0, "2025-09-12")
        dressed_zero, error = zero_curve(given, dt.date(2025, 1, 15), 0.02)
        assert error == "", (case, error)
        assert bond_and_swap_on(dressed_zero) == bond_and_swap_on(zero_curve(name, dt.date(2025, 1, 15), 0.02)[0])
        assert fra_pv(given) == fra_pv(name), case
        assert basis_pv(given) == basis_pv(name), case


def _refusal(call):
    try:
        call()
    except (ValueError, RuntimeError) as error:
        return str(error)
    return None


@pytest.mark.parametrize("seed", range(2))
def test_texts_of_no_rule_the_library_holds_are_refused_on_every_route(seed):
    rng = random.Random(SEED + 7 * seed)
    day = dt.date(2025, 3, 12)
    for text in ROUTE_REFUSED:
        given = dressed(rng, text) if text.strip() else text
        shown = "'%s'" % given
        for build in (lambda: bid_ask(given, day, 0.02), lambda: swap_curve(given, None, day),
                      lambda: swap_curve("Act365Fixed", given, day), lambda: bond_curve(given, day),
                      lambda: credit_curve(given, day), lambda: hist_vol(given)):
            for route, curve, error in build():
                assert curve is None and shown in error and "DayCounter" in error, (route, given, error)
        for call, argument in ((lambda: fx_document(given), "dayCounter"), (lambda: fra_pv(given), "dayCount"),
                               (lambda: basis_pv(given), "dayCount"), (lambda: forward_pv(given), "dayCounter"),
                               (lambda: kez.MVAdovazStructure.scheduleTimes(
                                   kez.MSchedule('["2025-06-30"]'), "2025-01-01", given), "dayCounter")):
            error = _refusal(call)
            assert error is not None and argument in error and (shown in error or '"%s"' % given in error), \
                (argument, given, error)
