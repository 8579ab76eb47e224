"""The Python equity and commodity volatility classes: forward curves, option-quote surfaces (one-
and two-sided), the Heston model and local volatility. Reference values are closed forms worked in
the test (Black-Scholes, linear interpolation by hand) or QuantLib's analytic Heston prices; handles,
ownership and refusals of hostile input."""
import gc
import json
import math

import pytest

import kez

from vol_market import (BETA, CALL_PREMIUMS, CALLS, EXPIRIES, ONE_YEAR, R, STRIKES, black, day, flat_curve,
                        flat_forward, futures_local_vol, futures_quotes)

FWD_DATES = json.dumps(["2025-07-25", "2025-04-16"])


# ---------------------------------------------------------------- forward curves

def test_forward_curve_interpolates_linearly_in_time():
    curve = kez.MForwardCurve(R, FWD_DATES, "[60,50]", 2)
    # 2025-04-16 is day 100 (50), 2025-07-25 day 200 (60); 2025-06-05 is day 150, half way.
    assert curve.ForwardRate("2025-06-05") == pytest.approx(55.0, abs=1e-12)
    assert curve.size() == 2.0
    assert isinstance(curve.size(), float)


def test_bid_ask_forward_curve_sides_and_mid():
    curve = kez.MForwardCurve2(R, FWD_DATES, "[60,50]", "[62,52]", 2)
    bid, ask = curve.ForwardRate("2025-06-05", "BID"), curve.ForwardRate("2025-06-05", "ASK")
    assert (bid, ask) == (pytest.approx(55.0), pytest.approx(57.0))
    assert curve.ForwardRate("2025-06-05", "MID") == pytest.approx(56.0, abs=1e-12)
    assert curve.ForwardRate("2025-06-05", "anything") == pytest.approx((bid + ask) / 2, abs=1e-12)
    assert curve.size() == 2.0
    one_sided = kez.MForwardCurve(curve.GetCurve("ASK"))
    assert one_sided.ForwardRate("2025-06-05") == pytest.approx(57.0, abs=1e-12)


def test_forward_curve_handles_and_refusals():
    with pytest.raises(RuntimeError, match="^MForwardCurve2::getHandler: m_instance is null$"):
        kez.MForwardCurve2().getHandler()
    with pytest.raises(ValueError, match="MForwardCurve2.ForwardRate: the wrapper holds no curve"):
        kez.MForwardCurve2().ForwardRate("2025-06-05", "MID")
    curve = kez.MForwardCurve(R, FWD_DATES, "[60,50]", 2)
    handle = curve.getHandler()
    assert handle == curve.getHandler()
    shared = kez.MForwardCurve(handle)
    assert shared.ForwardRate("2025-06-05") == 55.0
    # A bid/ask curve's handle is no one-sided curve.
    with pytest.raises(RuntimeError, match="ForwardCurve"):
        kez.MForwardCurve(kez.MForwardCurve2(R, FWD_DATES, "[60,50]", "[62,52]", 2).getHandler())
    assert kez.MForwardCurve(None).getHandler() is None
    pointer = kez.CreateForwardCurveSharedPtr(curve)
    assert kez.MForwardCurve(pointer).ForwardRate("2025-06-05") == 55.0


def test_a_handle_goes_stale_with_its_curve():
    curve = kez.MForwardCurve2(R, FWD_DATES, "[60,50]", "[62,52]", 2)
    handle = curve.getHandler()
    del curve
    gc.collect()
    cal = kez.MCalendar()
    with pytest.raises(RuntimeError):
        kez.MVolSurface2(R, EXPIRIES, STRIKES, CALLS, "[1,2,3]", STRIKES, CALLS, "[1,2,3]", 0.03, handle, 2,
                         cal.getHandler(), 0, "[]", "[]", "", 3)


@pytest.mark.parametrize("args, error, text", [
    ((None, FWD_DATES, "[60,50]", 2), ValueError, "MForwardCurve: referenceDate is None"),
    ((R, FWD_DATES, "[60,50,40]", 2), RuntimeError, "expiry dates size not same"),
    ((R, "[\"2025-13-45\"]", "[60]", 2), RuntimeError, None),
    ((R, FWD_DATES, "[60,", 2), RuntimeError, "Invalid JSON"),
])
def test_forward_curve_bad_input(args, error, text):
    with pytest.raises(error, match=text):
        kez.MForwardCurve(*args)


def test_bid_ask_forward_curve_bad_input():
    with pytest.raises(RuntimeError, match="reference date must before expiry dates!"):
        kez.MForwardCurve2("2025-08-01", FWD_DATES, "[60,50]", "[62,52]", 2)
    with pytest.raises(ValueError, match="MForwardCurve2: askForwards is None"):
        kez.MForwardCurve2(R, FWD_DATES, "[60,50]", None, 2)
    with pytest.raises(ValueError, match="side is None"):
        kez.MForwardCurve2(R, FWD_DATES, "[60,50]", "[62,52]", 2).ForwardRate("2025-06-05", None)


# ---------------------------------------------------------------- MVolSurface

@pytest.fixture(scope="module")
def market():
    return {"curve": flat_curve(0.05), "calendar": kez.MCalendar()}


@pytest.fixture(scope="module")
def equity(market):
    return kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, json.dumps(CALL_PREMIUMS), market["curve"], 0.02, 2,
                           market["calendar"], 0, "", "[]")


def test_the_call_premiums_are_black_scholes_at_25_percent():
    forward, discount = 100.0 * math.exp(0.03), math.exp(-0.05)
    for strike, premium in zip((90, 100, 110), CALL_PREMIUMS):
        assert black(0, strike, forward, 0.25, 1.0, discount) == pytest.approx(premium, abs=1e-9)


def test_equity_surface_recovers_the_volatility_and_forward(equity):
    for strike in (90.0, 100.0, 110.0):
        assert equity.GetVolatility(strike, ONE_YEAR) == pytest.approx(0.25, abs=1e-8)
    assert equity.GetForward(ONE_YEAR, True) == pytest.approx(100.0 * math.exp(0.03), abs=1e-9)
    assert equity.GetForward(ONE_YEAR, True) == pytest.approx(103.045453395, abs=1e-9)
    assert equity.GetSpot() == 100.0
    assert equity.GetDividend() == 0.02
    assert equity.GetRiskFreeRate(ONE_YEAR, True) == pytest.approx(0.05, abs=1e-12)
    assert equity.GetReferenceDate() == R
    assert json.loads(equity.ExpiryDates()) == ["2026/01/06"]
    assert json.loads(equity.ExpiryTimes()) == [pytest.approx(1.0)]
    assert json.loads(equity.Strikes()) == [90.0, 100.0, 110.0]
    assert equity.Volatilities() == equity.Volatilities("[]", "[]")
    assert json.loads(equity.Volatilities()) == [[0.25, 0.25, 0.25]]
    # A spot surface's forwards are its forwards at each quote's value date (two days later here).
    assert json.loads(equity.GetForwards()) == [pytest.approx(100.0 * math.exp(0.03 * 367 / 365))] * 3


def test_equity_surface_moneyness_texts(equity):
    assert equity.DeltaStringFromStrike(100.0, 0, 100.0) == "ATM"
    assert equity.StrikeFromString("ATM", 0, ONE_YEAR) == 100.0
    assert equity.StrikeFromString("ATM", 0, ONE_YEAR, 0.0, 7.0) == equity.StrikeFromString("ATM", 0, ONE_YEAR)


def test_equity_surface_defaults_handles_and_dispose(market, equity):
    explicit = kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, json.dumps(CALL_PREMIUMS), market["curve"], 0.02,
                               2, market["calendar"], 0, "", "[]", 3, True)
    assert explicit.Volatilities() == equity.Volatilities()
    handles = kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, json.dumps(CALL_PREMIUMS),
                              market["curve"].getHandler(), 0.02, 2, market["calendar"].getHandler(), 0, "", "[]")
    assert handles.GetVolatility(100.0, ONE_YEAR) == equity.GetVolatility(100.0, ONE_YEAR)
    borrowed = kez.MVolSurface(equity.getHandler())
    assert borrowed.getHandler() == equity.getHandler()
    assert equity.getInstance() is equity
    explicit.Dispose()
    assert explicit.GetSpot() == 100.0
    assert kez.MVolSurface(kez.CreateVolSurfaceSharedPtr(equity)).GetSpot() == 100.0
    assert kez.MVolSurface().getHandler() is None


@pytest.mark.parametrize("date", ["2025-01-07", "2025-06-30", ONE_YEAR, "2040-12-31"])
def test_forward_curve_surface_has_no_spot_and_a_flat_rate(market, date):
    surface = kez.MVolSurface(R, EXPIRIES, CALLS, STRIKES, json.dumps(CALL_PREMIUMS), 0.03, flat_forward(100.0), 2,
                              None, 0, "", "[]")
    assert surface.GetSpot() == -1.0
    for as_value_date in (True, False):
        assert surface.GetRiskFreeRate(date, as_value_date) == 0.03
    assert surface.GetForward(date, True) == pytest.approx(100.0, abs=1e-12)


def test_both_curves_surface_reads_the_forward_curve(market):
    forward = 100.0 * math.exp(0.03)
    premiums = [black(0, k, forward, 0.2, 1.0, math.exp(-0.05)) for k in (90, 100, 110)]
    surface = kez.MVolSurface(R, EXPIRIES, CALLS, STRIKES, json.dumps(premiums), market["curve"],
                              flat_forward(forward), 2, market["calendar"], 0, "", "[]")
    assert surface.GetVolatility(100.0, ONE_YEAR) == pytest.approx(0.2, abs=1e-8)
    assert surface.GetSpot() == -1.0


def bad_surface_calls(market):
    c, cal = market["curve"], market["calendar"]
    fwd = flat_forward(100.0)
    p = json.dumps(CALL_PREMIUMS)
    return [
        (lambda: kez.MVolSurface(None), ValueError, "^MVolSurface: instance pointer is null$"),
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, p, None, 0.02, 2, cal, 0, "", "[]"),
         ValueError, "^MYieldCurve pointer is null$"),
        (lambda: kez.MVolSurface(R, EXPIRIES, CALLS, STRIKES, p, 0.03, None, 2, cal, 0, "", "[]"),
         ValueError, "^MForwardCurve pointer is null$"),
        (lambda: kez.MVolSurface(R, EXPIRIES, CALLS, STRIKES, p, c.getHandler(), None, 2, None, 0, "", "[]"),
         ValueError, "^forwardCurve pointer is null$"),
        # A forward-curve handle where the risk-free curve goes.
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, p, fwd.getHandler(), 0.02, 2, cal, 0, "", "[]"),
         RuntimeError, "riskFreeRateCurve"),
        # A wrapper object of the wrong class lands in a handle position and is refused there.
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, p, c, 0.02, 2, c, 0, "", "[]"),
         RuntimeError, "not registered"),
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, None, c, 0.02, 2, cal, 0, "", "[]"),
         ValueError, "MVolSurface: premiums is None"),
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, "[1,", c, 0.02, 2, cal, 0, "", "[]"),
         RuntimeError, "Invalid JSON"),
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, "[0,7,0]", STRIKES, p, c, 0.02, 2, cal, 0, "", "[]"),
         RuntimeError, None),
        (lambda: kez.MVolSurface().GetVolatility(100.0, ONE_YEAR), ValueError,
         "MVolSurface.GetVolatility: the wrapper holds no surface"),
        (lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, p, c, 0.02, 2, cal, 0, "", "[]",
                                 2147483648), TypeError, "new_MVolSurface"),
    ]


@pytest.mark.parametrize("index", range(11))
def test_equity_surface_bad_input(market, index):
    call, error, text = bad_surface_calls(market)[index]
    with pytest.raises(error, match=text):
        call()


def test_surface_query_bad_input(equity):
    with pytest.raises(ValueError, match="expiryDate is None"):
        equity.GetVolatility(100.0, None)
    with pytest.raises(RuntimeError):
        equity.GetVolatility(100.0, "not a date")
    try:
        assert math.isnan(equity.GetVolatility(float("nan"), ONE_YEAR))
    except RuntimeError:
        pass


# ---------------------------------------------------------------- MVolSurface2

@pytest.fixture(scope="module")
def market2():
    rates = json.dumps([0.05] * 4)
    pillars = json.dumps([day(d) for d in (365, 730, 1825, 3650)])
    return {"curve2": kez.MYieldCurve2(2, R, pillars, rates, rates, 366, 1, ""), "calendar": kez.MCalendar(),
            "forward2": kez.MForwardCurve2(R, json.dumps([day(30), day(400)]), "[100,100]", "[101,101]", 2)}


def bid_ask_premiums():
    forward, discount = 100.0 * math.exp(0.03), math.exp(-0.05)
    bid = [black(0, k, 99.0 / 100.0 * forward, 0.24, 1.0, discount) for k in (90, 100, 110)]
    ask = [black(0, k, 101.0 / 100.0 * forward, 0.26, 1.0, discount) for k in (90, 100, 110)]
    return json.dumps(bid), json.dumps(ask)


@pytest.fixture(scope="module")
def two_sided(market2):
    bid, ask = bid_ask_premiums()
    return kez.MVolSurface2(R, 99.0, 101.0, EXPIRIES, STRIKES, CALLS, bid, STRIKES, CALLS, ask, market2["curve2"],
                            0.02, 2, market2["calendar"], 0, "[]", "[]", "", 3)


def test_bid_ask_surface_sides(two_sided):
    assert two_sided.GetSpot("BID") == 99.0
    assert two_sided.GetSpot("ASK") == 101.0
    assert two_sided.GetSpot("x") == 100.0
    # Each side's premiums are Black-Scholes on its own spot at 24% and 26%.
    assert two_sided.GetVolatility(100.0, ONE_YEAR, "BID") == pytest.approx(0.24, abs=1e-8)
    assert two_sided.GetVolatility(100.0, ONE_YEAR, "ASK") == pytest.approx(0.26, abs=1e-8)
    for strike in (90.0, 100.0, 105.0):
        mean = (two_sided.GetVolatility(strike, ONE_YEAR, "BID") + two_sided.GetVolatility(strike, ONE_YEAR, "ASK")) / 2
        assert two_sided.GetVolatility(strike, ONE_YEAR) == pytest.approx(mean, abs=1e-14)
        assert two_sided.GetVolatility(strike, ONE_YEAR) == two_sided.GetVolatility(strike, ONE_YEAR, "MID", 2, 0.0)
    with pytest.raises(RuntimeError, match="support strike interp only!"):
        two_sided.GetVolatility(100.0, ONE_YEAR, "MID", 1)
    assert two_sided.GetDividend() == 0.02
    assert two_sided.GetReferenceDate() == R
    assert json.loads(two_sided.ExpiryDates("BID")) == ["2026/01/06"]
    assert json.loads(two_sided.Strikes("ASK")) == [90.0, 100.0, 110.0]
    assert len(json.loads(two_sided.Volatilities("BID"))) == 1
    assert two_sided.GetRiskFreeRate(ONE_YEAR, True, "BID") == pytest.approx(0.05, abs=1e-12)
    assert two_sided.DeltaStringFromStrike(100.0, 0, 100.0) == "ATM"


def test_bid_ask_surface_curve_forms(market2):
    bid, ask = bid_ask_premiums()
    c2, f2, cal = market2["curve2"], market2["forward2"], market2["calendar"]
    objects = kez.MVolSurface2(R, EXPIRIES, STRIKES, CALLS, bid, STRIKES, CALLS, ask, c2, f2, 2, cal, 0, "[]", "[]",
                               "", 3)
    handles = kez.MVolSurface2(R, EXPIRIES, STRIKES, CALLS, bid, STRIKES, CALLS, ask, c2.getHandler(),
                               f2.getHandler(), 2, cal.getHandler(), 0, "[]", "[]", "", 3, False)
    assert objects.Volatilities("MID") == handles.Volatilities("MID")
    flat = kez.MVolSurface2(R, EXPIRIES, STRIKES, CALLS, bid, STRIKES, CALLS, ask, 0.03, f2, 2, cal, 0, "[]", "[]",
                            "", 3)
    assert flat.GetForward(ONE_YEAR, True, "BID") == pytest.approx(100.0, abs=1e-12)
    assert flat.GetForward(ONE_YEAR, True, "ASK") == pytest.approx(101.0, abs=1e-12)
    assert flat.getHandler() == flat.getHandler()


def bad_two_sided_calls(market2):
    bid, ask = bid_ask_premiums()
    c2, f2, cal = market2["curve2"], market2["forward2"], market2["calendar"]
    q = (STRIKES, CALLS, bid, STRIKES, CALLS, ask)
    return [
        (lambda: kez.MVolSurface2(R, 99.0, 101.0, EXPIRIES, *q, None, 0.02, 2, cal, 0, "[]", "[]", "", 3),
         ValueError, "^MVolSurface2: riskFreeRateCurve2 or calendar pointer is null$"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, 0.03, None, 2, cal, 0, "[]", "[]", "", 3),
         ValueError, "^MVolSurface2: forwardCurve2 or calendar pointer is null$"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, c2, f2, 2, None, 0, "[]", "[]", "", 3),
         ValueError, "^MVolSurface2: one or more M type pointers are null$"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, 0.03, f2.getHandler(), 2, c2.getHandler(), 0, "[]", "[]", "", 3),
         RuntimeError, r"MVolSurface2::MVolSurface2: calendar type error! Expected Calendar\*"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, c2.getHandler(), cal.getHandler(), 2, cal.getHandler(), 0, "[]",
                                  "[]", "", 3),
         RuntimeError, r"forwardCurve2 type error! Expected ForwardCurve2\*"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, 0.03, f2, 2, cal, 0, "[]", "[]", "", 2147483648),
         TypeError, "new_MVolSurface2"),
        (lambda: kez.MVolSurface2(R, EXPIRIES, *q, 0.03, f2, 2, cal, 0, "[]", "[]", ""),
         TypeError, "new_MVolSurface2"),
        (lambda: kez.MVolSurface2(R, 99.0, 101.0, EXPIRIES, "[90,100]", CALLS, bid, STRIKES, CALLS, ask, c2, 0.02, 2,
                                  cal, 0, "[]", "[]", "", 3),
         RuntimeError, "Expiry Dates size not same with Strikes!"),
        (lambda: kez.MVolSurface2(R, 99.0, 101.0, EXPIRIES, *q, c2, 0.02, 2, cal, 0, None, "[]", "", 3),
         ValueError, "bidImpliedVols is None"),
        (lambda: kez.MVolSurface2().GetSpot("BID"), ValueError, "MVolSurface2.GetSpot: the wrapper holds no surface"),
    ]


@pytest.mark.parametrize("index", range(10))
def test_bid_ask_surface_bad_input(market2, index):
    call, error, text = bad_two_sided_calls(market2)[index]
    with pytest.raises(error, match=text):
        call()


# ---------------------------------------------------------------- MHestonModel

# Eight calls, expiries R+91 and R+182 at strikes 90, 100, 110, 120, priced by QuantLib's
# AnalyticHestonEngine at kappa 1.5, theta 0.05, sigma 0.08, rho -0.4, v0 0.06^2 with S 100, r 3%, q 1%.
HESTON_EXPIRIES = json.dumps([day(91)] * 4 + [day(182)] * 4)
HESTON_STRIKES = json.dumps([90.0, 100.0, 110.0, 120.0] * 2)
HESTON_MIDS = [10.471008602644053, 2.360310078919234, 0.08019215233980174, 0.0002502456414757574,
               11.341391046809107, 4.17957314255231, 0.8690417003108393, 0.09495783544747936]
HESTON_LISTS = (HESTON_EXPIRIES, HESTON_STRIKES, json.dumps([0] * 8), json.dumps(HESTON_MIDS),
                json.dumps([0.99 * p for p in HESTON_MIDS]), json.dumps([1.01 * p for p in HESTON_MIDS]))


@pytest.fixture(scope="module")
def heston():
    return kez.MHestonModel(100.0, R, 0.03, 0.01, *HESTON_LISTS)


def test_heston_calibration_returns_seven_numbers(heston):
    with pytest.raises(RuntimeError, match="Initial Guess Params error!"):
        heston.HestonCalibration("[]")
    with pytest.raises(RuntimeError, match="Invalid JSON"):
        heston.HestonCalibration("[")
    result = json.loads(heston.HestonCalibration("[1,0.05,0.05,-0.5,0.05]"))
    assert len(result) == 7
    kappa, theta, sigma, rho, root_v0 = result[:5]
    assert 0.034 <= theta <= 0.09 and 0.0 <= sigma <= 0.1 and -1.0 <= rho <= 0.0 and 0.034 <= root_v0 <= 0.09
    assert sigma * sigma - 2 * kappa * theta <= 1e-6
    assert 0.0 <= result[5] < 0.05
    # The guess given once stays the model's.
    assert json.loads(heston.HestonCalibration("[]")) == result
    assert heston.getInstance() is heston


def test_heston_guess_outside_the_default_bounds_names_the_bound():
    # The guess sigma 0.3 (a usual market) lies above the default vol-of-vol bound 0.1: the refusal
    # said only "The optimizer failed. Please double check the inputs".
    model = kez.MHestonModel(100.0, R, 0.03, 0.01, *HESTON_LISTS)
    with pytest.raises(ValueError, match=r"vol of vol 0\.3 is outside its bounds \[0, 0\.1\]"):
        model.HestonCalibration("[1.5,0.04,0.3,-0.6,0.04]")


def test_heston_curve_and_surface_forms():
    flat3 = flat_curve(0.03)
    flat1 = flat_curve(0.01)
    pillars = json.dumps([day(d) for d in (365, 730, 1825, 3650)])
    two = kez.MYieldCurve2(2, R, pillars, json.dumps([0.03] * 4), json.dumps([0.03] * 4), 366, 1, "")
    foreign = kez.MYieldCurve2(2, R, pillars, json.dumps([0.01] * 4), json.dumps([0.01] * 4), 366, 1, "")
    models = [kez.MHestonModel(100.0, R, flat3, flat1, *HESTON_LISTS),
              kez.MHestonModel(100.0, R, two, foreign, *HESTON_LISTS),
              kez.MHestonModel(100.0, R, two.getHandler(), foreign.getHandler(), *HESTON_LISTS),
              kez.MHestonModel(100.0, R, flat3, 0.01, *HESTON_LISTS),
              kez.MHestonModel(100.0, R, two.getHandler(), 0.01, *HESTON_LISTS)]
    assert all(m.getHandler() is not None for m in models)
    with pytest.raises(RuntimeError, match=r"MHestonModel::MHestonModel \(domesticRateCurve\)"):
        kez.MHestonModel(100.0, R, flat3.getHandler(), foreign.getHandler(), *HESTON_LISTS)
    with pytest.raises(ValueError, match="^MYieldCurve pointer is null$"):
        kez.MHestonModel(100.0, R, None, flat1, *HESTON_LISTS)
    with pytest.raises(ValueError, match="MMktVolSurface"):
        kez.MHestonModel(kez.MMktVolSurface())
    with pytest.raises(ValueError):
        kez.MHestonModel(None)


def test_heston_bad_input_and_dispose(heston):
    lists = list(HESTON_LISTS)
    lists[4] = json.dumps([1.0] * 7)
    with pytest.raises(RuntimeError, match="Input calibration data size not equal!"):
        kez.MHestonModel(100.0, R, 0.03, 0.01, *lists)
    with pytest.raises(ValueError, match="list2 is None"):
        kez.MHestonModel(100.0, R, 0.03, 0.01, HESTON_EXPIRIES, HESTON_STRIKES, "[0]", None, "[]", "[]")
    model = kez.MHestonModel(100.0, R, 0.03, 0.01, *HESTON_LISTS)
    model.Dispose()
    model.Dispose()
    assert model.getHandler() is None
    with pytest.raises(ValueError, match="holds no model"):
        model.HestonCalibration("[1,0.05,0.05,-0.5,0.05]")


# ---------------------------------------------------------------- MLocalVol

@pytest.fixture(scope="module")
def local_vol():
    return futures_local_vol()


def test_local_vol_recovers_the_coefficients(local_vol):
    params = json.loads(local_vol.Parameters())
    assert params[:6] == [pytest.approx(b, abs=1e-7) for b in BETA]
    matrix = json.loads(local_vol.Volatilities())
    assert len(matrix) == 15 and all(len(row) == 15 for row in matrix)
    assert local_vol.Volatilities() == local_vol.Volatilities("", "")
    assert local_vol.GetModelType() == 4
    assert local_vol.GetSpot() == 80.0
    assert local_vol.GetForward(day(182), True) == pytest.approx(80.0, abs=1e-12)
    assert local_vol.GetRiskFreeRate(day(182), True) == pytest.approx(0.03, abs=1e-12)
    assert json.loads(local_vol.Strikes()) == [60.0, 70.0, 80.0, 90.0, 100.0]
    assert local_vol.ParamRanges() == local_vol.ParamRanges(True)
    with pytest.raises(RuntimeError, match="dividend for Equity only!"):
        local_vol.GetDividend()


# DupireNLSF (model type 5) fits v = p1 K + p2 T + p3 K^2 + p4 T^2 + p5 K T + p6 inside its bounds. On a
# flat 20 % market the point (0, 0.01, 0, 0, 0, 0.194) inside the Future bounds misfits by hand by
# mean((0.01 T - 0.006)^2) = 9.7e-6 over T = 91, 182, 364 days / 365; the fit gave 9.5e-3 (local vols
# 8.2 % to 36 % at the quotes) and printed its coefficients on standard output.
def test_dupire_nlsf_fits_a_flat_market_inside_its_bounds_and_prints_nothing(capfd, monkeypatch):
    import vol_market
    monkeypatch.setattr(vol_market, "BETA", [0, 0, 0, 0, 0, 0.2])
    lv = futures_local_vol(modelType=5)
    quotes = [(k, d) for d in (91, 182, 364) for k in (60.0, 70.0, 80.0, 90.0, 100.0)]
    misfit = sum((lv.GetVolatility(k, day(d)) - 0.2) ** 2 for k, d in quotes) / len(quotes)
    by_hand = sum((0.01 * d / 365 - 0.006) ** 2 for d in (91, 182, 364)) / 3
    assert by_hand == pytest.approx(9.7e-6, rel=0.01)
    assert misfit <= by_hand
    lower, upper = json.loads(lv.ParamRanges(True)), json.loads(lv.ParamRanges(False))
    assert all(a <= p <= b for a, p, b in zip(lower, json.loads(lv.Parameters())[:6], upper))
    assert capfd.readouterr().out == ""


def test_local_vol_bumps_belong_to_python(local_vol):
    before = local_vol.Parameters()
    odd = local_vol.CreateBumped(0.01, 7)
    scaled = local_vol.CreateBumped(0.01, 0)
    assert odd.Parameters() == scaled.Parameters()
    assert json.loads(odd.Parameters())[:6] == [pytest.approx(1.01 * p) for p in json.loads(before)[:6]]
    assert local_vol.Parameters() == before
    assert odd.thisown and scaled.thisown
    pointer = kez.CreateLocalVolSharedPtr(odd)
    assert pointer.use_count() == 2
    del odd
    gc.collect()
    assert pointer.use_count() == 1
    calendar = local_vol.GetCalendar()
    assert isinstance(calendar, kez.MCalendar) and calendar.thisown
    curve = kez.MYieldCurve(local_vol.GetRiskFreeRateCurve())
    assert curve.ZeroRate(day(365)) == pytest.approx(0.03, abs=1e-12)


def test_local_vol_handles_and_dispose():
    lv = futures_local_vol()
    shared = kez.MLocalVol(lv.getHandler())
    vol = lv.GetVolatility(90.0, day(182))
    assert vol == pytest.approx(0.201700293865, abs=1e-7)
    lv.Dispose()
    lv.Dispose()
    assert lv.getHandler() is None
    with pytest.raises(ValueError, match="MLocalVol.GetSpot: the wrapper holds no local volatility"):
        lv.GetSpot()
    assert lv.GetCalendar() is None
    assert shared.GetVolatility(90.0, day(182)) == vol
    shared.Dispose()  # a shared local volatility stays
    assert shared.GetVolatility(90.0, day(182)) == vol


def test_local_vol_forms_and_refusals():
    e, t, k, p, v = futures_quotes()
    curve, forward = flat_curve(0.03), flat_forward()
    flat = kez.MLocalVol(R, 123.0, e, t, k, p, 0.03, forward, 4, 6, "", None, 0, day(2), "[]", 3, False)
    other = kez.MLocalVol(R, 7.0, e, t, k, p, 0.03, forward.getHandler(), 4, 6, "", None, 0, day(2), "[]", 3, False)
    assert flat.Parameters() == other.Parameters()
    assert flat.UsingSingleRiskFreeRate()
    with pytest.raises(ValueError, match="flat risk-free rate"):
        flat.GetRiskFreeRateCurve()
    handles = futures_local_vol(curve.getHandler(), forward.getHandler())
    assert handles.Parameters() == futures_local_vol(curve, forward).Parameters()
    # The guesses are refused before any date is read.
    with pytest.raises(RuntimeError, match="Lower/Upper Guess not same size!"):
        kez.MLocalVol("not a date", e, t, k, p, curve, forward, 4, 6, "", None, 0, "", "[]", 3, False, "[1,2]", "[1]")
    with pytest.raises(ValueError, match="^MYieldCurve pointer is null$"):
        kez.MLocalVol(R, e, t, k, p, None, forward)
    with pytest.raises(ValueError, match="^MForwardCurve pointer is null$"):
        kez.MLocalVol(R, e, t, k, p, curve, None)
    with pytest.raises(ValueError, match="^forwardCurve pointer is null$"):
        kez.MLocalVol(R, e, t, k, p, curve.getHandler(), None)
    with pytest.raises(RuntimeError, match="riskFreeRateCurve"):
        kez.MLocalVol(R, e, t, k, p, forward.getHandler(), forward.getHandler())
    with pytest.raises(RuntimeError, match="unknown LocalVol model!"):
        futures_local_vol(modelType=9)
    with pytest.raises(ValueError):
        kez.MLocalVol(None)
    with pytest.raises(ValueError, match="impliedVols is None"):
        futures_local_vol(impliedVols=None)


def test_the_example_script_runs(capsys):
    import os
    import runpy
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    runpy.run_path(os.path.join(root, "examples", "vol_surfaces.py"), run_name="__main__")
    out = capsys.readouterr().out
    assert "forward 103.045453" in out and "local vol: model 4" in out


# The plain forms of the quote lists are read directly, every other form by the general JSON reader:
# both must give the same lists, and the refusals stay the general reader's.
@pytest.mark.parametrize("dates, strikes", [
    ('["2026-01-06"]', "[90,100,110]"),
    (' [ "2026/01/06" ] ', " [ 90 , 1.0e2 , 110.0 ] "),
    ('["06/01/2026"]', "[90, 100, 110]"),
    ('["2026-01-06"]', "[9e1,100,11e1]"),
])
def test_plain_and_general_list_texts_read_alike(equity, dates, strikes):
    assert equity.Volatilities(dates, strikes) == equity.Volatilities('["2026-01-06"]', "[90,100,110]")


@pytest.mark.parametrize("dates, strikes", [
    ('["2025-02-29"]', "[90]"), ('["2026-01-06",]', "[90]"), ('["2026-01-06', "[90]"), ('["2026-01-06"]', "[90,]"),
    ('["2026-01-06"]', "[inf]"), ('["2026-01-06"]', "[+1]"), ('["2200-01-01"]', "[90]"), ('["2026-13-01"]', "[90]"),
])
def test_malformed_list_texts_are_refused(equity, dates, strikes):
    with pytest.raises(RuntimeError):
        equity.Volatilities(dates, strikes)


@pytest.mark.parametrize("types, ok", [("[0,0,0]", True), ('["C","CALL","c"]', True), ("[0,0,2]", False),
                                       ("[0,0,-1]", False)])
def test_option_type_texts(market, types, ok):
    build = lambda: kez.MVolSurface(R, 100.0, EXPIRIES, types, STRIKES, json.dumps(CALL_PREMIUMS),  # noqa: E731
                                    market["curve"], 0.02, 2, market["calendar"], 0, "", "[]")
    if ok:
        assert build().GetVolatility(100.0, ONE_YEAR) == pytest.approx(0.25, abs=1e-8)
    else:
        with pytest.raises(RuntimeError):
            build()
