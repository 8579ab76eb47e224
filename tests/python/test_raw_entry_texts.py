"""Texts of day-file entries that the readers must read right or refuse by name.

Day-count texts of the day files are read with the library's one day-count table, in any letter
case: the market's usual spellings name their day count, and a text the table does not hold (or an
empty text, null or a number) is refused by every reader with lastError() naming it. They used to
read as Act365Fixed without a word ("ACT/360" discounted a 5-year flow by 0.862004 where Act/360
gives 0.860355). References by hand: DF = 1 / (1 + r t) from 2025-09-17 to 2026-03-17, 181 days,
t = 181/360 (Act/360), 0.5 (30/360), 181/365 (Act/365F and Act/Act ISDA, 105/365 + 76/365)."""
import json
import os

import pytest

import kez
from test_raw_quote_refusals import _day_file as day

R = "2025-09-17"
ACT360, THIRTY, ACT365 = 1 / (1 + 0.032 * 181 / 360), 1 / (1 + 0.032 * 0.5), 1 / (1 + 0.032 * 181 / 365)


def three(p, getter, cid):
    m = kez.MRawMarketManager(os.path.dirname(p))
    out = [(getattr(m, getter)(cid, R), m.lastError())]
    for s, load in ((kez.MLiveMarketDataStore(), "loadSnapshot"), (kez.MMarketDataJsonReader(), "loadFromFile")):
        out.append((getattr(s, getter)(cid) if getattr(s, load)(p) else None, s.lastError()))
    return out


def zero(dc):
    entry = {"curve_id": "EUR_Z", "referenceDate": R, "Tenors": ["1Y", "5Y"], "ZeroRates": [0.032, 0.032]}
    if dc is not ...:
        entry["DayCounter"] = dc
    return entry


@pytest.mark.parametrize("dc, df", [
    ("Act360", ACT360), ("ACT/360", ACT360), ("Actual/360", ACT360), ("a360", ACT360), (" act/360 ", ACT360),
    ("Act365Fixed", ACT365), ("ACT/365F", ACT365), ("Actual/365 (Fixed)", ACT365), ("A365F", ACT365),
    ("ActActISDA", ACT365), ("ActAct", ACT365), ("ACT/ACT", ACT365), ("Actual/Actual (ISDA)", ACT365),
    ("Thirty360", THIRTY), ("30/360", THIRTY), ("ThirtyU360", THIRTY),
    (..., ACT365),  # no DayCounter: the builder's default, Act365Fixed
])
def test_day_count_names_read_by_the_librarys_table(dc, df):
    for curve, error in three(day({"YieldCurve": [zero(dc)]}), "getYieldCurve", "EUR_Z"):
        assert error == "" and curve.DiscountFactor("2026-03-17") == pytest.approx(df, rel=1e-12)


@pytest.mark.parametrize("dc", ["Act999", "ACT/999", "", None, 1, "1"])
def test_unknown_day_count_texts_are_refused_by_every_reader(dc):
    for curve, error in three(day({"YieldCurve": [zero(dc)]}), "getYieldCurve", "EUR_Z"):
        assert curve is None
        assert "DayCounter '" in error and "is not a day count the library knows" in error and "Act360" in error


# An entry whose curve_id is not a text: every raw getter answered with the JSON library's bare
# type error, for any identifier. Now the entry is passed over: the good entry asked for builds,
# and one that is not there is None with lastError naming the kind, the position and the curve_id;
# the snapshot store and the reader refuse the file naming them.
GETTERS = {"YieldCurve": "getYieldCurve", "YieldCurve2": "getYieldCurve2", "SwapCurve": "getSwapCurve",
           "BondCurve": "getBondCurve", "BondSpreadCurve": "getBondSpreadCurve", "CreditCurve": "getCreditCurve",
           "FXForwardPointsCurve": "getFXForwardPointsCurve", "FXForwardPointsCurve2": "getFXForwardPointsCurve2",
           "FXVolSurface": "getFXVolSurface", "FXVolSurface2": "getFXVolSurface2", "ForwardCurve": "getForwardCurve",
           "VolSurface": "getVolSurface", "LocalVol": "getLocalVol"}


@pytest.mark.parametrize("kind", sorted(GETTERS))
@pytest.mark.parametrize("bad", [7, None, True, ["a"]])
def test_an_entry_whose_curve_id_is_no_text_is_passed_over_by_name(kind, bad):
    p = day({kind: [{"curve_id": bad}]})
    m = kez.MRawMarketManager(os.path.dirname(p))
    assert getattr(m, GETTERS[kind])("X", R) is None
    assert f"{kind} entry 0 has a curve_id that is not a text ({json.dumps(bad)}" in m.lastError()


def test_the_good_entry_builds_beside_a_bad_one_and_the_stores_refuse_the_file():
    good = zero("Act365Fixed")
    p = day({"YieldCurve": [dict(good, curve_id=7), good]})
    m = kez.MRawMarketManager(os.path.dirname(p))
    assert m.getYieldCurve("EUR_Z", R).DiscountFactor("2026-03-17") == pytest.approx(ACT365, rel=1e-12)
    for store, load in ((kez.MLiveMarketDataStore(), "loadSnapshot"), (kez.MMarketDataJsonReader(), "loadFromFile")):
        assert not getattr(store, load)(p)
        assert 'entry 0 of "YieldCurve": curve_id 7 must be a text' in store.lastError()
