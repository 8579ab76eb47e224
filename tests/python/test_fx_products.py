"""The Python FX forwards, average-rate option, autocallables, target-redemption forwards and
historical volatilities: reference values worked by hand, handle checks and hostile input."""
import json
import math

import pytest

import kez
from conftest import strip_location

DATES = json.dumps(["2025-01-02", "2025-01-03", "2025-01-06", "2025-01-07", "2025-01-08"])
PRICES = json.dumps([100, 102, 101, 103, 104])


@pytest.fixture
def cny():
    calendar = kez.MCalendar("", "CNY", "[]")
    yield calendar
    calendar.Dispose()


def hist(**kw):
    args = dict(name="px", ref="2025-01-02", dates=DATES, prices=PRICES, sample=3, model=0, ret=1, annual=252.0,
                lam=0.0, interp=0, dc=1)
    args.update(kw)
    return kez.MHistVols(*args.values())


def sample_vol(prices, annual=252.0):
    r = [math.log(b / a) for a, b in zip(prices, prices[1:])]
    m = sum(r) / len(r)
    return math.sqrt(sum((x - m) ** 2 for x in r) / (len(r) - 1) * annual)


def test_hist_vols_are_rolling_sample_deviations():
    h = hist()
    # Windows of three log returns ending on the third and fourth return dates.
    assert h.GetVol("2025-01-06") == pytest.approx(0.270906514628, abs=1e-12)
    assert h.GetVol("2025-01-06") == pytest.approx(sample_vol([100, 102, 101, 103]), rel=1e-12)
    assert h.GetVol("2025-01-07") == pytest.approx(0.237912501141, abs=1e-12)
    assert h.GetVol("2025-01-07") == pytest.approx(sample_vol([102, 101, 103, 104]), rel=1e-12)
    assert h.GetVol("2025-01-07", 0) == h.GetVol("2025-01-07", -5) == h.GetVol("2025-01-07")
    assert json.loads(h.GetVols(json.dumps(["2025-01-06", "2025-01-07"]))) == pytest.approx(
        [0.270906514628, 0.237912501141], abs=1e-12)
    vol_map = json.loads(h.GetVolMap())
    assert list(vol_map) == json.loads(DATES)
    assert h.GetName() == h.toString() == "px"


def test_hist_vol_map_spreads_twenty_dates_over_a_long_history():
    import datetime
    days = [datetime.date(2024, 1, 1) + datetime.timedelta(days=i) for i in range(100)]
    prices = [100 * math.exp(0.01 * math.sin(i)) for i in range(100)]
    h = kez.MHistVols("long", "2024-01-01", json.dumps([d.isoformat() for d in days]), json.dumps(prices), 10, 0,
                      1, 252.0, 0.0, 0, 1)
    keys = list(json.loads(h.GetVolMap()))
    assert len(keys) == 20 and keys[0] == days[0].isoformat() and keys[-1] == days[-1].isoformat()


def test_hist_vols_handles_share_the_estimator_and_refuse_strangers(cny):
    h = hist()
    shared = kez.MHistVols(h.getHandler())
    expected = h.GetVol("2025-01-06")
    del h
    assert shared.GetVol("2025-01-06") == expected
    with pytest.raises(RuntimeError, match="type error! Expected HistVols"):
        kez.MHistVols(cny.getHandler())
    with pytest.raises(ValueError, match="is None"):
        kez.MHistVols(None)
    shared.Dispose()
    with pytest.raises(RuntimeError, match="holds no estimator"):
        shared.GetVol("2025-01-06")


@pytest.mark.parametrize("kw, message", [
    (dict(prices=json.dumps([100, 101])), "dates and quotes not same size!"),
    (dict(dates=json.dumps(["2025-01-02", "2025-01-03"]), prices=json.dumps([100, 101])),
     "HistVols: need at least 3 price observations for historical volatility"),
    (dict(model=1, lam=1.0), "lambda must be in [0,1)"),
    (dict(model=9), "unknown HistVols model"),
])
def test_hist_vols_core_refusals(kw, message):
    with pytest.raises(RuntimeError) as error:
        hist(**kw)
    assert strip_location(error.value) == message


@pytest.mark.parametrize("kw", [dict(dates=None), dict(prices="[1,2"), dict(dc=99), dict(ref="no date"),
                                dict(annual=float("nan"))])
def test_hist_vols_hostile_arguments_raise(kw):
    with pytest.raises((ValueError, RuntimeError)):
        hist(**kw)


def test_fx_forward_numeric_form():
    f = kez.MFXForward(1.10, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 2)
    forward = math.exp(-0.01 * 0.5) / math.exp(-0.03 * 0.5)
    assert f.GetForward() == pytest.approx(1.0100501671, abs=1e-10) == forward
    assert f.Price() == pytest.approx(0.0886106544, abs=1e-10)
    assert f.Price() == pytest.approx(-(forward - 1.10) * math.exp(-0.015), abs=1e-15)
    assert f.PV() == pytest.approx(-0.0886106544, abs=1e-10)
    assert f.Price(3, True) == f.Price(1, True) == f.Price()
    assert f.Delta() == 1.0 and f.Delta(True, False) == 1.0
    assert f.DiscMarketValue() == f.MarketValue()
    assert f.GetReferenceDate() == "" and f.GetCalendar() is None
    assert [f.Gamma(), f.Vega(), f.Theta(), f.Vanna(), f.Volga()] == [0.0] * 5
    with pytest.raises(RuntimeError) as error:
        kez.MFXForward(1.10, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 1).Price()
    assert strip_location(error.value) == "no market forward price!"
    assert kez.MFXForward(1.10, 1.00, 0.03, 0.01, 1.05, 0.5, 0.5, 1).Phi() == 0.0
    f.Dispose()
    f.Dispose()
    with pytest.raises(RuntimeError, match="holds no forward"):
        f.Price()


def test_fx_forward_dated_form_checks_its_calendar(cny):
    f = kez.MFXForward(7.0, 7.1, 0.02, 0.04, 7.05, "2025-01-15", "2025-07-15", "2025-07-15", cny.getHandler(), 1)
    assert f.GetTimeToDelivery() == pytest.approx(181 / 365, abs=1e-15)
    assert f.GetSettlementDate() == "2025-07-15"
    with pytest.raises(RuntimeError, match="MFXForward: calendar type error! Expected Calendar"):
        kez.MFXForward(7.0, 7.1, 0.02, 0.04, 7.05, "2025-01-15", "2025-07-15", "2025-07-15",
                       kez.MAdjustmentTable().getHandler(), 1)
    with pytest.raises(ValueError):
        kez.MFXForward(7.0, 7.1, 0.02, 0.04, 7.05, "2025-01-15", "2025-07-15", "2025-07-15", None, 1)


def test_second_generation_forward_numeric_form():
    e = kez.EMFXForward(7.10, 250, 7.0, "2025-01-15", "2025-07-15", 1, 1e6, None, 1, 0.02, 0.04, "USD/CNY")
    assert e.GetForward() == pytest.approx(7.125, abs=1e-12)
    assert e.MarketValue() == pytest.approx(125000, abs=1e-6)
    assert e.PV() == pytest.approx(123766.401382, abs=1e-6)
    assert e.PV() == pytest.approx(125000 * math.exp(-0.02 * 181 / 365), rel=1e-14)
    assert e.GetReferenceDate() == "2025/01/15" and e.GetDeliveryDate() == "2025/07/15"
    assert e.ScaleFactor() == 10000.0
    assert [e.Gamma(), e.Vega(), e.Vanna(), e.Volga()] == [0.0] * 4
    calendar = e.GetCalendar()
    assert calendar.getHandler() is not None
    with pytest.raises(RuntimeError, match="fxForwardPointsCurve type error"):
        kez.EMFXForward(None, 7.0, "2025-01-15", "2025-07-15", 1, 1.0, None, 1, None)
    with pytest.raises(RuntimeError, match="fxForwardPointsCurve2 type error"):
        kez.EMFXForward("2025-01-15", "2025-07-15", None, 7.0, 1, 1.0, None, 1, None)
    e.Dispose()
    e.Dispose()


def test_adjustment_table_holds_six_empty_tables():
    t = kez.MAdjustmentTable()
    assert [t.RowCount(i) for i in range(6)] == [0] * 6
    with pytest.raises(IndexError):
        t.RowCount(6)
    assert t.getInstance().getHandler() == t.getHandler()


def test_target_redemption_forward_vector_form():
    # A seller's forward on a still spot of 100 against 98: each fixing gains 2; the third brings the
    # gains to 6 > 5 and pays in full (style 0), so the position is worth 2 + 2 + 2 = 6.
    t = kez.MTargetRedemptionForward(100, 98, 5, 2, -1, "[0.1,0.2,0.3]", "[0.1,0.2,0.3]", "[0,0,0]", "[0,0,0]",
                                     "[0,0,0]", 0, 1.0, 0)
    assert t.Price() == pytest.approx(6.0, abs=1e-12) and t.Price(-1) == t.Price()
    t.SetMcSeed(7)
    assert t.GetMcSeed() == 7
    with pytest.raises(RuntimeError, match="Schedule not generated!"):
        t.FixingSchedule()
    t.Dispose()
    assert t.Delta() == 0.0 and t.GetMcSeed() == 0
    with pytest.raises(RuntimeError, match="holds no product"):
        t.Price()


@pytest.mark.parametrize("args, message", [
    ((100, 98, 5, 2, -1, "[0.1,0.2,0.3,0.4]", "[0.1,0.2,0.3,0.4]", "[0,0,0,0]", "[0,0,0,0]", "[0,0,0]", 0, 1.0, 0),
     "Expirys should be same size with vols!"),
    ((100, 98, 5, 0, -1, "[0.1]", "[0.1]", "[0]", "[0]", "[0]", 0, 1.0, 0),
     "spot, stike, target and leverage should greater than zero!"),
])
def test_target_redemption_forward_refusals(args, message):
    with pytest.raises(RuntimeError) as error:
        kez.MTargetRedemptionForward(*args)
    assert strip_location(error.value) == message


def test_target_redemption_records_start_empty_and_need_live_handles(cny):
    args = kez.TarfArgs()
    assert (args.spot, args.frequency, args.endStub, args.referenceDate, args.calendar) == (0.0, 0, False, "", None)
    args.referenceDate, args.expiryDate = "2025-01-02", "2025-07-02"
    args.prevSettlementDate = args.firstSettlementDate = "2025-02-04"
    args.frequency, args.spot, args.strike, args.target, args.leverage = 12, 7.1, 7.0, 0.5, 2.0
    args.buySell, args.faceValue, args.dayCounter, args.numSimulation = 1, 1.0, 1, 100
    args.calendar = cny.getHandler()
    with pytest.raises(ValueError, match="volSurface is None"):
        kez.MTargetRedemptionForward(args)
    args.volSurface = cny.getHandler()
    with pytest.raises(RuntimeError, match="volSurface type error! Expected VolatilitySurface"):
        kez.MTargetRedemptionForward(args)
    pivot = kez.PivotTarfArgs()
    assert (pivot.highStrike, pivot.pivot, pivot.lowStrike) == (0.0, 0.0, 0.0)


def snowball(calendar, **kw):
    args = dict(valuation="2025-01-02", expiry="2026-01-02", s0=100.0, buy=1, ki=80.0, kif=12, kid="2025-02-02",
                lev=1.0, ko=105.0, koc=0.2, kof=12, kod="2025-02-02", ntc=0.10, vol=0.0, acc=0.03, div=0.0,
                face=1e6, cal=calendar.getHandler(), conv=0, eom=False, f1=False, f2=False, dc=1, paths=1000)
    args.update(kw)
    return kez.MSnowBall(*args.values())


def test_snowball_without_volatility_pays_the_no_touch_coupon(cny):
    # The spot drifts to 100 exp(0.03 t) < 105 within the year: neither knock-out nor knock-in, so the
    # holder receives 10% of 1e6 at expiry, discounted one year (365 days, Act365Fixed) at 3%.
    s = snowball(cny)
    assert s.price() == pytest.approx(-97044.553355, abs=1e-5)
    assert s.price() == pytest.approx(-1e6 * 0.10 * math.exp(-0.03), rel=1e-12)
    schedule = json.loads(s.KnockOutObservationSchedule())
    assert len(schedule) == 12 and schedule[-1].startswith("2026/01/0")


@pytest.mark.parametrize("kw, error", [
    (dict(cal=None), ValueError), (dict(kif=7), ValueError), (dict(conv=9), ValueError), (dict(dc=77), RuntimeError),
    (dict(vol=float("nan")), ValueError), (dict(ki=0.0), RuntimeError), (dict(paths=0), ValueError),
    (dict(valuation="2026-02-02"), RuntimeError),
])
def test_autocallable_hostile_arguments_raise(cny, kw, error):
    with pytest.raises(error):
        snowball(cny, **kw)


def test_autocallable_refuses_a_foreign_calendar_handle():
    table = kez.MAdjustmentTable()
    with pytest.raises(RuntimeError, match="calendar type error! Expected Calendar"):
        kez.MPhenix("2025-01-02", "2026-01-02", 100, 1, 80, 12, "2025-02-02", 1.0, 105, 0.1, 0.2, 0.03, 0.0, 1e6,
                    table.getHandler(), 0, False, False, False, 1, 100)


def test_asian_option_short_form(cny):
    a = kez.MAsianOption(0, "2025-01-15", 100, 100, "2025-01-15", "2026-01-15", "2026-01-20", 100, 0.03, 0.01, 0.2,
                         "2025-01-15", 12, cny.getHandler(), 1, 1, 0, 11, 1, 1.0, 100, 10000)
    assert a.HasOption()
    assert a.GetSettlementDate() == a.GetExpiryDate() == "2026-01-15"
    assert a.GetDeliveryDate() == "2026-01-20"
    assert a.GetTimeToSettlement() == a.GetTimeToDelivery()
    assert a.GetForward() == pytest.approx(100 * math.exp(0.02 * a.GetTimeToExpiry()), rel=1e-14)
    assert a.PnL(True, 3.0) - a.MarketValue(True) == pytest.approx(3.0, abs=1e-12)
    assert a.MarketValue(True) == pytest.approx(-a.Price() * math.exp(0.03 * a.GetTimeToDelivery()), rel=1e-14)
    assert a.getInstance().getHandler() == a.getHandler()
    a.Dispose()
    with pytest.raises(RuntimeError, match="holds no product"):
        a.Price()
    empty = kez.MAsianOption(0, "2025-01-15", 100, 100, "2025-01-15", "2026-01-15", "2026-01-15", 100, 0.03, 0.01,
                             0.2, "2025-01-15", 12, None, 1, 1, 0, 11, 1, 1.0, 100, 10000)
    assert not empty.HasOption()


def test_asian_option_full_form_needs_a_calendar():
    with pytest.raises(ValueError, match="calendar is None"):
        kez.MAsianOption(0, "2025-01-15", 100, 100, "2025-01-15", "2026-01-15", "2026-01-15", 100, 0.0, 0.03, 0.01,
                         0.2, "2025-01-15", 12, "1901-01-01", 0, 1, 0, 11, 1, 1.0, 100, 100)


def test_iro_hist_vols_from_curve_data(cny):
    import datetime
    history = [datetime.date(2024, 1, 1) + datetime.timedelta(days=i) for i in range(30)]
    pillars = ["2030-01-01", "2040-01-01", "2060-01-01"]
    rates = [[0.02 + 0.001 * math.sin(i), 0.025, 0.03] for i in range(30)]
    v = kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", 1, 10, 0, 1, 252.0, 0.0, 0, 1, cny.getHandler(),
                         json.dumps([d.isoformat() for d in history]), 0, 0, 0, json.dumps(pillars),
                         json.dumps(rates))
    assert v.GetVol("2024-01-25") > 0.0
    with pytest.raises(ValueError, match="one row per history date"):
        kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", 1, 10, 0, 1, 252.0, 0.0, 0, 1, cny.getHandler(),
                         json.dumps([d.isoformat() for d in history]), 0, 0, 0, json.dumps(pillars), "[[0.1,0.1,0.1]]")
    with pytest.raises(ValueError):
        kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", "[1, x]", 1, 10, 0, 1, 252.0, 0.0, 0, 1, cny.getHandler())


@pytest.fixture
def fx_curves(cny):
    points = kez.MFXForwardPointsCurve("2025-01-15", '["1M","1Y","5Y"]', "[-100,-1000,-5000]", 7.1, 2,
                                       cny.getHandler(), "USD/CNY")
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15","2030-01-15"]', "[0.02,0.03]", 366, 1, 2)
    return points, curve


def test_fx_swap_points_form_fixes_its_rates():
    s = kez.MFXSwap(7.00, 350, 0, 0, "2025-01-15", "2025-01-15", "2025-07-17", 1, 1e6, None, 0)
    assert s.GetForward() == pytest.approx(7.035, abs=1e-12)
    assert (s.GetBuySell(), s.GetFaceValue(), s.GetFarDate(), s.GetTimeToNear()) == (1, 1e6, "2025/07/17", 0.0)
    assert s.PV() == 0.0 and s.PV(False) == 0.0 and s.Price() == 0.0
    # USD/CNY points per unit of the rate: 350 points are 0.035 on the far rate above.
    assert s.ScaleFactor() == 10000.0
    assert s.GetCalendar() is None
    for sell in (0, -1):
        assert kez.MFXSwap(7.00, 350, 0, 0, "2025-01-15", "2025-01-17", "2025-07-17", sell, 1e6, None,
                           0).GetBuySell() == -1
    s.Dispose()
    s.Dispose()
    assert s.NPV(None, None) == 0.0
    with pytest.raises(RuntimeError, match="holds no swap"):
        s.GetForward()


def test_fx_swap_and_outright_values_against_curves(fx_curves, cny):
    points, curve = fx_curves
    near, far = "2025-01-17", "2025-07-17"
    s = kez.MFXSwap(7.00, 350, 0, 0, "2025-01-15", near, far, 1, 1e6, None, 0)
    expected = sum(sign * 1e6 * (points.FXForwardOutright(d) - rate) * curve.DiscountFactor(d)
                   for sign, d, rate in ((1, near, 7.0), (-1, far, 7.035)))
    assert s.NPV(points.getHandler(), curve.getHandler()) == pytest.approx(expected, rel=1e-12)
    o = kez.MFXForwardOutright(7.0, 1e6, "2025-01-15", "2025-01-17", far, "USD/CNY")
    assert o.NPV(points.getHandler(), curve.getHandler()) == pytest.approx(
        1e6 * (points.FXForwardOutright(far) - 7.0) * curve.DiscountFactor(far), rel=1e-12)
    assert o.NPV(None, curve.getHandler()) == 0.0 and o.PV() == 0.0
    with pytest.raises(RuntimeError, match="MFXForwardOutright::NPV failed: "):
        o.NPV(curve.getHandler(), curve.getHandler())
    with pytest.raises(ValueError, match="MYieldCurve pointer is null"):
        o.Price(None, curve.getHandler(), curve.getHandler(), curve.getHandler(), 7.1)
    on_curve = kez.MFXSwap(points.getHandler(), 0, 0, "2025-01-15", near, far, 1, 1e6, cny.getHandler(), 0, None,
                           None)
    assert on_curve.GetForward() == pytest.approx(points.FXForwardOutright(far), rel=1e-15)
    on_object = kez.MFXSwap(points, 0, 0, "2025-01-15", near, far, 1, 1e6, None, 0, None, None)
    assert on_object.GetForward() == on_curve.GetForward()
    with pytest.raises(RuntimeError, match="MFXSwap: fxForwardPointsCurve type error"):
        kez.MFXSwap(curve.getHandler(), 0, 0, "2025-01-15", near, far, 1, 1e6, None, 0, None, None)
    with pytest.raises(RuntimeError, match="MFXSwap: calendar type error"):
        kez.MFXSwap(7.00, 350, 0, 0, "2025-01-15", near, far, 1, 1e6, curve.getHandler(), 0)


def test_ndf_currencies_and_values(fx_curves):
    points, curve = fx_curves
    n = kez.MFXNDF("2025-01-15", "2025-07-15", "2025-07-17", 7.0, 1e6, True, "USDCNY")
    assert (n.BaseCurrency(), n.TermCurrency(), n.SettlementCurrency()) == ("USD", "CNY", "CNY")
    assert kez.MFXNDF("2025-01-15", "2025-07-15", "2025-07-17", 7.0, 1e6, True, "USDCNY",
                      "usd").SettlementCurrency() == "USD"
    price = n.Price(points.getHandler())
    assert price == pytest.approx(1e6 * (points.FXForwardOutright("2025-07-17") - 7.0), rel=1e-12)
    assert n.NPV(points.getHandler(), curve.getHandler()) == pytest.approx(
        price * curve.DiscountFactor("2025-07-17"), rel=1e-12)
    assert n.Price(None) == 0.0
    with pytest.raises(ValueError, match="FXNDF: invalid currency pair USD"):
        kez.MFXNDF("2025-01-15", "2025-07-15", "2025-07-17", 7.0, 1e6, True, "USD")
    with pytest.raises(RuntimeError, match="MFXNDF::Price failed: "):
        n.Price(curve.getHandler())


def test_asian_fixing_schedule_and_payoff(cny):
    dates = json.loads(kez.MAsianSchedule().GetAsianFixingDates("2025-01-15", "2025-06-30", 12, cny.getHandler()))
    # Monthly fixings fall on month ends (the first date dropped), none after the last date.
    assert dates == ["2025/01/31", "2025/02/28", "2025/03/31", "2025/04/30", "2025/05/30", "2025/06/30"]
    with pytest.raises(ValueError, match="calendar is None"):
        kez.MAsianSchedule().GetAsianFixingDates("2025-01-15", "2025-06-30", 12, None)
    a = kez.MAsianOption(0, "2025-01-15", 100, 100, "2025-01-15", "2026-01-15", "2026-01-15", 100, 0.03, 0.01, 0.2,
                         "2025-01-15", 12, cny.getHandler(), 1, 1, 0, 11, 1, 1.0, 100, 10000)
    rows = json.loads(a.Payoff("2025-06-16"))
    assert len(rows) == 2 and rows[0] == sorted(rows[0])
    with pytest.raises(ValueError, match="price is NaN"):
        a.StrikeImpliedFromPrice(float("nan"))


def test_snowball_implied_no_touch_coupon_reprices(cny):
    # Without volatility the note pays the no-touch coupon: the coupon that prices it at
    # -1e6 x 0.08 x exp(-0.03) is 0.08.
    s = snowball(cny)
    assert s.ImpliedNoTouchCouponFromPrice(-1e6 * 0.08 * math.exp(-0.03)) == pytest.approx(0.08, abs=1e-6)
    with pytest.raises(ValueError, match="finite"):
        s.ImpliedKnockInPriceFromPrice(float("nan"))
    assert not hasattr(kez.MTovrelAutoCall, "ImpliedNoTouchCouponFromPrice")


@pytest.mark.parametrize("side, buy, at_ask", [(1, 1, True), (-1, -1, True), (1, -1, False), (0, 1, False),
                                               (0, -1, False)])
def test_bid_ask_forward_picks_its_outright(cny, side, buy, at_ask):
    points = kez.MFXForwardPointsCurve2("2025-01-15", 7.095, "[-1810,-1810]", 7.105, "[-1790,-1790]", '["1M","1Y"]',
                                        2, cny.getHandler(), "USD/CNY", 10000.0, 4.0)
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15","2030-01-15"]', "[0.02,0.03]", 366, 1, 2)
    f = kez.MFXForward2(7.0, points.getHandler(), curve.getHandler(), "2025-07-15", buy, 1e6, side)
    bid, ask = points.FXForwardOutright("2025-07-15", "BID"), points.FXForwardOutright("2025-07-15", "ASK")
    df = curve.DiscountFactor("2025-07-15")
    at, mirror = (ask, bid) if at_ask else (bid, ask)
    assert f.MarketValue() == pytest.approx((at - 7.0) * buy * 1e6, rel=1e-14)
    assert f.PV() == pytest.approx(f.MarketValue() * df, rel=1e-14)
    assert f.Price() == pytest.approx((mirror - 7.0) * -buy * 1e6 * df, rel=1e-14)
    assert f.GetForward("XYZ") == pytest.approx(points.FXForwardOutright("2025-07-15", "MID"), rel=1e-15)
    assert f.Delta(True, True) == pytest.approx(buy * 1e6 * points.FXSpotRate("MID"), rel=1e-15)
    with pytest.raises(RuntimeError, match="discountCurve type error! Expected YieldCurve"):
        kez.MFXForward2(7.0, points.getHandler(), points.getHandler(), "2025-07-15")
    with pytest.raises(RuntimeError, match="fxForwardPointsCurve2 type error"):
        kez.MFXForward2(7.0, None, curve.getHandler(), "2025-07-15")


def test_iro_hist_vols_take_curve_handles_as_json_integers(cny):
    import datetime
    history = [(datetime.date(2024, 1, 1) + datetime.timedelta(days=i)).isoformat() for i in range(30)]
    pillars = ["2030-01-01", "2040-01-01", "2060-01-01"]
    rates = [[0.02 + 0.001 * math.sin(i), 0.025, 0.03] for i in range(30)]
    curves = [kez.MYieldCurve(d, json.dumps(pillars), json.dumps(r), 0, 0, 0) for d, r in zip(history, rates)]
    by_handle = kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", json.dumps([int(c.getHandler()) for c in curves]),
                                 1, 10, 0, 1, 252.0, 0.0, 0, 1, cny.getHandler())
    by_data = kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", 1, 10, 0, 1, 252.0, 0.0, 0, 1, cny.getHandler(),
                               json.dumps(history), 0, 0, 0, json.dumps(pillars), json.dumps(rates))
    assert by_handle.GetVol("2024-01-25") == pytest.approx(by_data.GetVol("2024-01-25"), rel=1e-14)
    with pytest.raises(RuntimeError, match="expected YieldCurve"):
        kez.MIROHistVols("irs", "2024-01-01", "1Y", "5Y", json.dumps([int(cny.getHandler())]), 1, 10, 0, 1, 252.0,
                         0.0, 0, 1, cny.getHandler())


def test_curve_objects_stand_for_their_handles(fx_curves):
    points, curve = fx_curves
    by_object = kez.EMFXForward(points, 7.0, "2025-01-15", "2025-07-15", 1, 1e6, None, 1, curve.getHandler(),
                                curve.getHandler())
    by_handle = kez.EMFXForward(points.getHandler(), 7.0, "2025-01-15", "2025-07-15", 1, 1e6, None, 1,
                                curve.getHandler(), curve.getHandler())
    assert by_object.PV() == by_handle.PV()
    assert by_object.GetForward() == pytest.approx(points.FXForwardOutright("2025-07-15"), rel=1e-15)
    o = kez.MFXForwardOutright(7.0, 1e6, "2025-01-15", "2025-01-17", "2025-07-17", "USD/CNY")
    assert o.NPV(points, curve) == o.NPV(points.getHandler(), curve.getHandler())
    with pytest.raises(ValueError, match="MFXForwardPointsCurve or MYieldCurve pointer is null"):
        o.NPV(None, None)
    n = kez.MFXNDF("2025-01-15", "2025-07-15", "2025-07-17", 7.0, 1e6, True, "USDCNY")
    assert n.NPV(points, curve) == n.NPV(points.getHandler(), curve.getHandler())
    assert n.Price(points) == n.Price(points.getHandler())


ENGINE = ["2025-01-15", "2025-01-17", 7.10, 1, True, 2, 5, 2, '["2026-01-15"]', '["2026-01-19"]', "[0.10]",
          "[0.005]", "[0.02]", "[0.018]", "[0.035]"]


def dated_tarf(calendar, surface, strike=7.0):
    return kez.MTargetRedemptionForward("2025-01-15", "2025-07-15", 12, 7.10, strike, 0.5, 2.0, 1, 0, 1.0,
                                        calendar.getHandler(), surface.getHandler(), "", "2025-02-17", 0, False, False,
                                        False, 1, False, 2000)


def trace_steps(lines, lower, upper):
    """Checks the header and the step lines of a strike search's trace; returns the lines after them."""
    assert lines[:2] == ["", "iterations (i)lower strike    upper strikeSchedRatioForward.Price()"]
    k = 2
    while k < len(lines) and lines[k]:
        line = lines[k]
        assert len(line) == 61, line
        i, lo, hi, residual = int(line[:3]), float(line[3:22]), float(line[22:39]), float(line[39:])
        assert i == k - 1 and line == "%3d%19.10g%17.10g%22.10g" % (i, lower, upper, residual)
        mid = 0.5 * (lower + upper)
        if k + 1 < len(lines) and lines[k + 1]:
            if abs(float(lines[k + 1][3:22]) - mid) <= 1e-9 * mid:
                lower = mid
            else:
                upper = mid
        k += 1
    assert k > 2
    return residual, lines[k:]


def test_strike_searches_write_their_trace(cny, capfd):
    surface = kez.MVolatilitySurface(*ENGINE, "[0.02]", "[0.045]")
    t = dated_tarf(cny, surface)
    target = t.Price(-1) + 0.05
    capfd.readouterr()
    strike = t.StrikeImpliedFromPrice(target, 1e-6, 100)
    residual, rest = trace_steps(capfd.readouterr().out.split("\n"), 0.6 * 7.1, 1.2 * 7.1)
    assert abs(residual) <= 1e-6
    assert rest[:4] == ["", "", "Root = %.10g" % strike, "f(x)=%.10g" % residual]
    assert rest[4].endswith(" microseconds") and rest[4].split()[0].isdigit() and rest[5:] == [""]

    pivot = kez.PivotTarfArgs()
    pivot.referenceDate, pivot.expiryDate, pivot.firstSettlementDate = "2025-01-15", "2025-07-15", "2025-02-17"
    pivot.frequency, pivot.spot, pivot.target, pivot.leverage = 12, 7.10, 0.5, 2.0
    pivot.buySell, pivot.faceValue, pivot.dayCounter, pivot.numSimulation = 1, 1.0, 1, 2000
    pivot.calendar, pivot.volSurface = cny.getHandler(), surface.getHandler()
    pivot.highStrike, pivot.pivot, pivot.lowStrike = 7.2, 7.1, 7.0
    zone = kez.MPivotTargetRedemptionForward(pivot)
    price = zone.Price(-1)
    capfd.readouterr()
    zone.StrikeImpliedFromPrice(price, 1e-4, 100)
    residual, rest = trace_steps(capfd.readouterr().out.split("\n"), 1e-6, min(0.3 * 7.1, 7.1 * (1 - 1e-9)))
    assert abs(residual) <= 1e-4 and rest == [""]


def test_dated_and_record_tarfs_agree_and_list_their_schedules(cny):
    surface = kez.MVolatilitySurface(*ENGINE, "[0.02]", "[0.045]")
    t = dated_tarf(cny, surface)
    settlements = json.loads(t.SettlementSchedule())
    fixings = json.loads(t.FixingSchedule())
    assert settlements[0] == "2025/02/17" and settlements[-1] == "2025/07/15" and len(fixings) == len(settlements)
    args = kez.TarfArgs()
    args.referenceDate, args.expiryDate, args.firstSettlementDate = "2025-01-15", "2025-07-15", "2025-02-17"
    args.frequency, args.spot, args.strike, args.target, args.leverage = 12, 7.10, 7.0, 0.5, 2.0
    args.buySell, args.faceValue, args.dayCounter, args.numSimulation = 1, 1.0, 1, 2000
    args.calendar, args.volSurface = cny.getHandler(), surface.getHandler()
    assert kez.MTargetRedemptionForward(args).Price(0) == t.Price(0)
    # The implied strike reprices a new forward at that strike to the target.
    target = t.Price(-1) + 0.05
    strike = t.StrikeImpliedFromPrice(target, 1e-6, 100)
    assert dated_tarf(cny, surface, strike).Price(-1) == pytest.approx(target, abs=1e-5)
    with pytest.raises(ValueError, match="maxIter"):
        t.StrikeImpliedFromPrice(target, 1e-6, 2**31 - 1)
    pivot = kez.PivotTarfArgs()
    for name in ("referenceDate", "expiryDate", "firstSettlementDate", "frequency", "spot", "target", "leverage",
                 "buySell", "faceValue", "dayCounter", "numSimulation", "calendar", "volSurface"):
        setattr(pivot, name, getattr(args, name))
    pivot.highStrike, pivot.pivot, pivot.lowStrike = 7.2, 7.1, 7.0
    assert math.isfinite(kez.MPivotTargetRedemptionForward(pivot).Price(0))
    pivot.highStrike = 7.05
    with pytest.raises(RuntimeError) as error:
        kez.MPivotTargetRedemptionForward(pivot)
    assert strip_location(error.value) == "highStrike must greater than pivot, and pivot greater than lowStrike!"
