"""FX swap points scaled by the pair's points factor, an FRA's day-count text read through the day-count
table, and a credit curve's premium day count from a day file: each term read as its name says.

References: the points factor of each pair (the market's pip: 100 for a JPY quote, 1 for IDR, ...),
the FRA's hand value N ((DF(s)/DF(e) - 1) - K tau) DF(e) on the curve's own discount factors with tau
counted by hand, and the survival of a curve built from the same quotes with the same day count."""
import json
import os
import tempfile

import pytest

import kez

R = "2026-03-11"
CAL = kez.MCalendar()


def curve(ref, dates, zeros):
    return kez.MYieldCurve(ref, json.dumps(dates), json.dumps(zeros), 366, 1, 2)


def top(records):
    return {r.metric_name: r.value for r in records if not r.bucket_spec.bucket_value}


# ---------------------------------------------------------------- FX swap points form

def points_swap(pair, spot, far_points, near_points=0.0, face=1e6, buy_sell=1):
    return kez.MFXSwap(spot, far_points, 0, 0, R, "2026-03-13", "2026-09-14", buy_sell, face, CAL.getHandler(), 0,
                       0.0, 0.0, pair, near_points, 0.0)


# (pair, spot, points, the market's points per unit of the rate)
@pytest.mark.parametrize("pair, spot, points, factor", [
    ("USDJPY", 150.0, -500.0, 100.0), ("USD/JPY", 150.0, -500.0, 100.0), ("usd/krw", 1350.0, -300.0, 100.0),
    ("USDHUF", 360.0, 250.0, 100.0), ("USDINR", 83.0, 120.0, 100.0), ("USDIDR", 15600.0, 85.0, 1.0),
    ("USDCZK", 23.0, 120.0, 1000.0), ("JPYUSD", 0.0066, 30.0, 1e6), ("EURUSD", 1.08, 60.0, 1e4),
    ("USDCNY", 7.1, -1500.0, 1e4), ("USDKWD", 0.307, 50.0, 1e5), ("CZKUSD", 0.0435, 20.0, 1e5),
])
def test_points_form_divides_by_the_pairs_points_factor(pair, spot, points, factor):
    swap = points_swap(pair, spot, points, near_points=points / 4)
    assert swap.GetForward() == pytest.approx(spot + points / factor, rel=1e-14)
    # The divisor is the swap's ScaleFactor, as an FX forward's is its pair's.
    assert swap.ScaleFactor() == factor


def test_jpy_swap_from_points_matches_its_points_curve():
    pts = kez.MFXForwardPointsCurve(R, '["1M","3M","6M","1Y"]', "[-80,-250,-500,-1000]", 150.0, 2, CAL.getHandler(),
                                    "USD/JPY", 0.0)
    jpy = curve(R, ["2026-06-11", "2031-03-11"], [0.005, 0.005])
    swap = points_swap("USDJPY", 150.0, -500.0)
    # The far leg at the curve's own outright (150 - 500 / 100 = 145) is worth nothing.
    assert pts.FXForwardOutright("2026-09-14") == pytest.approx(145.0, abs=1e-9)
    assert swap.GetForward() == pytest.approx(145.0, abs=1e-12)
    assert abs(swap.NPV(pts.getHandler(), jpy.getHandler())) < 1e-6 * 1e6 * 150.0


@pytest.mark.parametrize("pair", ["", "USD", "USDXYZW", "US1JPY", "ABCDEF", "USD-JPY"])
def test_a_pair_that_names_no_two_currencies_is_refused(pair):
    with pytest.raises(ValueError, match="currencyPair"):
        points_swap(pair, 150.0, -500.0)


@pytest.mark.parametrize("face", [-1e6, float("nan"), float("inf"), float("-inf")])
def test_a_negative_or_non_finite_face_is_refused(face):
    with pytest.raises(ValueError, match="faceValue"):
        points_swap("EURUSD", 1.08, 60.0, face=face)


# ---------------------------------------------------------------- FRA day count

Y3 = None


def fra_pv(day_count):
    global Y3
    if Y3 is None:
        Y3 = curve(R, ["2026-06-11", "2031-03-11"], [0.03, 0.035])
    a = kez.MFRAAdapter(R, "2026-06-15", "2026-09-15", 1e7, 0.03, "F", "T", "P", "CNY", day_count, "3M", CAL)
    a.setValuationCurve(Y3)
    return top(a.calculateValuationMetrics())["PV"]


def fra_hand(tau):
    ds, de = Y3.DiscountFactor("2026-06-15"), Y3.DiscountFactor("2026-09-15")
    return 1e7 * ((ds / de - 1.0) - 0.03 * tau) * de


# 92 days: Act/360 92/360; 30E/360 (ISDA) from the 15th to the 15th 90/360; Act/365F 92/365.
@pytest.mark.parametrize("text, tau, figure", [
    ("Act360", 92 / 360, 633.39), ("ACT/360", 92 / 360, 633.39), ("Actual/360", 92 / 360, 633.39),
    ("A360", 92 / 360, 633.39), ("ACT360", 92 / 360, 633.39), ("  act/360 ", 92 / 360, 633.39),
    ("30/360", 90 / 360, 2274.27), ("Act365Fixed", 92 / 365, None), (None, 92 / 365, None),
])
def test_fra_day_count_text_is_read_through_the_table(text, tau, figure):
    pv = fra_pv(text)
    assert pv == pytest.approx(fra_hand(tau), rel=1e-9, abs=1e-6)
    if figure is not None:
        assert pv == pytest.approx(figure, abs=0.01)


@pytest.mark.parametrize("text", ["bogus", "Act/361", "360", "None"])
def test_fra_day_count_text_the_table_lacks_is_refused(text):
    with pytest.raises(ValueError, match=r"dayCount '%s'" % text):
        fra_pv(text)


# ---------------------------------------------------------------- credit curve premium day count

V = "2026-08-12"
QUOTES = {"6M": 62, "1Y": 71, "2Y": 84, "3Y": 98, "4Y": 110, "5Y": 121}
ZEROS = [0.0215, 0.0221, 0.0232, 0.0251, 0.0279]


def day_file(extra):
    folder = tempfile.mkdtemp()
    entry = {"curve_id": "X", "referenceDate": V, "yield_curve": "E", "Tenors": list(QUOTES),
             "Spreads": list(QUOTES.values())}
    entry.update(extra)
    with open(os.path.join(folder, "KEZ_MARKET_DATA_20260812.json"), "w") as out:
        json.dump({"valuation_date": V, "YieldCurve": [{"curve_id": "E", "referenceDate": V,
                                                         "Tenors": ["6M", "1Y", "2Y", "5Y", "10Y"],
                                                         "ZeroRates": ZEROS}],
                   "CreditCurve": [entry]}, out)
    return kez.MRawMarketManager(folder)


# The day file's curve is the curve built from the same quotes on the file's yield curve with the
# day count its DayCounter key names (code 0 Act/360, 1 Act/365F, 6 Act/Act ISDA).
@pytest.mark.parametrize("extra, code", [
    ({"DayCounter": "Act360"}, 0), ({"DayCounter": " act/360 "}, 0), ({"DayCounter": "ACT/365F"}, 1), ({}, 6),
])
def test_day_file_credit_curve_reads_its_day_counter(extra, code):
    manager = day_file(extra)
    read, discount = manager.getCreditCurve("X", V), manager.getYieldCurve("E", V)
    assert read is not None, manager.lastError()
    built = kez.MCreditCurve(V, json.dumps(QUOTES), discount.getHandler(), 0.4, 3, 2, CAL.getHandler(), code, 1)
    for date in ("2027-02-12", "2028-08-14", "2031-12-20"):
        assert read.NoDefaultProbability(date) == pytest.approx(built.NoDefaultProbability(date), abs=1e-12)


def test_day_file_credit_curve_on_act360_differs_from_act_act():
    a = day_file({"DayCounter": "Act360"}).getCreditCurve("X", V).NoDefaultProbability("2031-12-20")
    b = day_file({}).getCreditCurve("X", V).NoDefaultProbability("2031-12-20")
    assert abs(a - b) > 1e-4


@pytest.mark.parametrize("value", ["bogus", "", 6, None])
def test_day_file_credit_curve_refuses_an_unreadable_day_counter(value):
    manager = day_file({"DayCounter": value})
    assert manager.getCreditCurve("X", V) is None
    assert "DayCounter" in manager.lastError() or "day count" in manager.lastError()


# ---------------------------------------------------------------- bad input

def issue_yield_curve():
    return curve(V, ["2027-02-12", "2027-08-12", "2028-08-14", "2031-08-12", "2036-08-12"], ZEROS)


@pytest.mark.parametrize("quote", ['"seventy"', "null", "true", '""', '"70bp"'])
def test_credit_quote_that_is_no_number_is_refused(quote):
    yc = issue_yield_curve()
    with pytest.raises(ValueError, match=r"1Y.*not a number"):
        kez.MCreditCurve(V, '{"1Y":%s,"5Y":120}' % quote, yc.getHandler(), 0.4, 3, 2, CAL.getHandler(), 0, 1)


def test_credit_quote_written_as_text_reads_as_the_number():
    yc = issue_yield_curve()
    as_text = kez.MCreditCurve(V, '{"1Y":"70","5Y":120}', yc.getHandler(), 0.4, 3, 2, CAL.getHandler(), 0, 1)
    as_number = kez.MCreditCurve(V, '{"1Y":70,"5Y":120}', yc.getHandler(), 0.4, 3, 2, CAL.getHandler(), 0, 1)
    assert as_text.NoDefaultProbability("2026-12-20") == as_number.NoDefaultProbability("2026-12-20")
    assert as_number.NoDefaultProbability("2026-12-20") == pytest.approx(0.9957769, abs=5e-8)


@pytest.mark.parametrize("notional", [float("inf"), float("-inf"), float("nan")])
def test_cds_adapter_refuses_a_non_finite_notional(notional):
    swap = kez.MCreditDefaultSwap(1e7, V, "2031-12-20", V, 0.0121, 0.4, CAL.getHandler(), 0, 1, "X")
    adapter = kez.CdsAdapter(swap, "X", "X")
    with pytest.raises(ValueError, match="notional"):
        adapter.setNotional(notional)


# ---------------------------------------------------------------- digital codes

def digital(code):
    return kez.MDigitalOption(R, code, 1, 7.1, 7.2, 0.06, "2026-09-11", "2026-09-15", 0.02, 0.04, "", 1e6,
                              CAL.getHandler(), 1, 1, 0.0, 0.0, 0.0)


def test_digital_call_and_put_codes_add_up_to_the_discount_factor():
    # A cash call and a cash put on one strike pay 1 in every state: together the domestic discount
    # factor to delivery, e^(-0.02 x 188 / 365).
    call, put = digital(1).Price(False), digital(2).Price(False)
    assert call + put == pytest.approx(__import__("math").exp(-0.02 * 188 / 365), abs=1e-6)
    assert call == pytest.approx(0.275985, abs=5e-7) and put == pytest.approx(0.713766, abs=5e-7)


@pytest.mark.parametrize("code", [0, -1, 33, 99])
def test_digital_code_outside_the_digitals_own_is_refused(code):
    with pytest.raises(ValueError, match="digitalType"):
        digital(code)
