"""Seeded sweep of day-count texts: every name of the table and the common spellings, in random
letter case and padding (spaces, tabs, line ends), through MDayCounter and the three day-file
readers (raw store, snapshot store, JSON reader), against the QuantLib counter each names.

Settings that make them coincide: QuantLib 1.44 Actual360, Actual365Fixed, Actual365Fixed(NoLeap)
(the library's Act365Leap counts every 29 February), ActualActual(ISDA) and the Thirty360 rules
European (Thirty360), ISDA without a termination date (ThirtyE360ISDA) and BondBasis (ThirtyU360).
The day files discount by DF = 1 / (1 + r t) on a flat simple rate. Texts of rules the library does
not hold are refused on every route; codes are read by MDayCounter only."""
import datetime as dt
import json
import os
import random
import tempfile

import pytest
import QuantLib as ql

import kez

A360, A365, NOLEAP = ql.Actual360(), ql.Actual365Fixed(), ql.Actual365Fixed(ql.Actual365Fixed.NoLeap)
ISDA = ql.ActualActual(ql.ActualActual.ISDA)
EU, E_ISDA, BB = (ql.Thirty360(c) for c in (ql.Thirty360.European, ql.Thirty360.ISDA, ql.Thirty360.BondBasis))

SPELLINGS = {
    "Act360": A360, "act360": A360, "Actual360": A360, "ACT/360": A360, "Actual/360": A360, "A360": A360,
    "act/360.swap": A360, "lin act/360": A360,
    "Act365Fixed": A365, "ACT/365": A365, "ACT/365F": A365, "Actual/365 (Fixed)": A365, "Actual/365 Fixed": A365,
    "A365F": A365, "act/365.swap": A365, "Actual365": A365,
    "ActActISDA": ISDA, "ActAct": ISDA, "ACT/ACT": ISDA, "Actual/Actual": ISDA, "Actual/Actual (ISDA)": ISDA,
    "ACT/ACT ISDA": ISDA, "act/act.isda": ISDA,
    "Thirty360": EU, "ThirtyE360": EU, "30E360": EU, "30E/360": EU, "Eurobond Basis": EU, "30/360.ISMA": EU,
    "ThirtyE360ISDA": E_ISDA, "30E/360 ISDA": E_ISDA, "30E/360 (ISDA)": E_ISDA, "30/360": E_ISDA,
    "lin 30/360 isda": E_ISDA,
    "ThirtyU360": BB, "Bond Basis": BB, "360/360": BB, "lin 30/360": BB,
    "Act365Leap": NOLEAP, "NL/365": NOLEAP, "NL/365.swap": NOLEAP, "lin nl/365 xtr": NOLEAP,
}
REFUSED = ["NL/360", "NL/360.swap", "30/360 US", "30U/360", "Act/364", "", "ActActICMA", "Act365L",
           "ActActICMAComplement", "ActActAFB", "Act/Act.France"]
CODES = {"0": A360, "1": A365, "2": EU, "3": E_ISDA, "5": BB, "6": ISDA, "10": NOLEAP, "30360": EU}


def dressed(rng, text):
    text = "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)
    return rng.choice(["", " ", "\t", "  ", " \t"]) + text + rng.choice(["", " ", "\t", "\r\n", "\n"])


def reference_date(rng):
    y = rng.randrange(1995, 2100)
    m = rng.randrange(1, 13)
    kind = rng.random()
    if kind < 0.25:   # a month end (28/29 February included)
        d = (dt.date(y + (m == 12), m % 12 + 1, 1) - dt.timedelta(1)).day
    elif kind < 0.4:
        m, d = 2, rng.choice([28, 29] if y % 4 == 0 and (y % 100 or y % 400 == 0) else [27, 28])
    elif kind < 0.55:
        m = rng.choice([1, 3, 5, 7, 8, 10, 12])
        d = 31
    else:
        d = rng.randrange(1, 29)
    return dt.date(y, m, d)


def end_date(rng, ref):
    return ref + dt.timedelta(days=rng.choice([1, rng.randrange(2, 400), rng.randrange(400, 50 * 365 + 13)]))


def ql_date(d):
    return ql.Date(d.day, d.month, d.year)


def readers(dc, ref, rate):
    e = {"curve_id": "Y", "referenceDate": ref.isoformat(), "Tenors": ["1Y", "50Y"], "ZeroRates": [rate, rate],
         "DayCounter": dc}
    d = tempfile.mkdtemp()
    p = os.path.join(d, "KEZ_MARKET_DATA_%s.json" % ref.strftime("%Y%m%d"))
    with open(p, "w") as f:
        json.dump({"YieldCurve": [e]}, f)
    m = kez.MRawMarketManager(d)
    out = [("raw", m.getYieldCurve("Y", ref.isoformat()), m.lastError())]
    for name, s, load in (("snapshot", kez.MLiveMarketDataStore(), "loadSnapshot"),
                          ("reader", kez.MMarketDataJsonReader(), "loadFromFile")):
        out.append((name, s.getYieldCurve("Y") if getattr(s, load)(p) else None, s.lastError()))
    return out


@pytest.mark.parametrize("seed", range(6))
def test_every_spelling_reads_as_its_quantlib_counter_on_every_route(seed):
    rng = random.Random(7919 + seed)
    for text, counter in sorted(SPELLINGS.items()):
        ref = reference_date(rng)
        end = end_date(rng, ref)
        rate = rng.uniform(-0.01, 0.15)
        t = counter.yearFraction(ql_date(ref), ql_date(end))
        given = dressed(rng, text)
        assert kez.MDayCounter(given).YearFraction(ref.isoformat(), end.isoformat()) == \
            pytest.approx(t, abs=1e-13), (given, ref, end)
        for route, curve, error in readers(given, ref, rate):
            assert error == "", (route, given, error)
            assert curve.DiscountFactor(end.isoformat()) == pytest.approx(1 / (1 + rate * t), rel=1e-11), \
                (route, given, ref, end, rate)


@pytest.mark.parametrize("seed", range(3))
def test_texts_of_rules_the_library_does_not_hold_are_refused_on_every_route(seed):
    rng = random.Random(104729 + seed)
    for text in REFUSED:
        given = dressed(rng, text)
        for route, curve, error in readers(given, dt.date(2025, 3, 12), 0.03):
            assert curve is None and "is not a day count the library knows" in error, (route, given)
        if text.lower() in ("actacticma", "act365l", "actacticmacomplement", "actactafb", "act/act.france"):
            continue  # MDayCounter holds them; the curves cannot compute with them
        with pytest.raises(ValueError):
            kez.MDayCounter(given)


def test_codes_read_by_the_day_counter_alone():
    rng = random.Random(31)
    for code, counter in CODES.items():
        ref = reference_date(rng)
        end = end_date(rng, ref)
        given = dressed(rng, code)
        t = counter.yearFraction(ql_date(ref), ql_date(end))
        assert kez.MDayCounter(given).YearFraction(ref.isoformat(), end.isoformat()) == pytest.approx(t, abs=1e-13)
        for route, curve, error in readers(given, ref, 0.02):
            assert curve is None and "is not a day count the library knows" in error, (route, given)
