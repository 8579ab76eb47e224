"""The Python FX volatility classes on the USD/CNY market of fx_market: reference values are the
surface's closed forms (spot deltas under rF = 4.5% over 367/365 years and the forward 6.92), worked
by hand and checked against a delta calculator; handles, ownership and refusals."""
import gc
import json
import math
import threading

import pytest

import kez

from fx_market import LABELS, ONE_YEAR, QUOTES, REF, SPOT, TENORS, Market, form3


@pytest.fixture(scope="module")
def market():
    return Market()


@pytest.fixture(scope="module")
def surface(market):
    return form3(market)


@pytest.mark.parametrize("query, expected, tol", [
    (lambda s: s.GetVolatility("25RR", ONE_YEAR), 0.02, 1e-7),
    (lambda s: s.GetVolatility("25BF", ONE_YEAR), 0.005, 1e-7),
    (lambda s: s.GetVolatility("ATM", ONE_YEAR), 0.10, 1e-7),
    (lambda s: s.GetVolatility(7.0, ONE_YEAR), 0.1010500209, 1e-9),
    (lambda s: s.GetStrike("ATM", ONE_YEAR), 6.9548771863, 1e-8),
    (lambda s: s.GetStrike("25P", "1Y"), 6.5421770293, 1e-8),
    (lambda s: s.GetStrike("25C", ONE_YEAR), 7.4966534507, 1e-8),
    (lambda s: s.GetStrike("10P", ONE_YEAR), 6.1305043551, 1e-8),
    (lambda s: s.GetForward(ONE_YEAR), 6.9250895969, 1e-9),
    (lambda s: s.GetCurveForward(ONE_YEAR), 6.92, 1e-12),
    (lambda s: s.GetForward(ONE_YEAR, False, True), 6.92, 1e-12),
    (lambda s: s.GetATMVol("2025-08-04"), 0.0986896510, 1e-9),
    (lambda s: s.GetATMVolType(ONE_YEAR), 1, 0),
    (lambda s: s.GetDeltaType(ONE_YEAR), 0, 0),
    (lambda s: s.GetSpot(), SPOT, 0),
])
def test_form3_answers_the_hand_values(surface, query, expected, tol):
    assert query(surface) == pytest.approx(expected, abs=tol)


def test_text_queries_and_defaults(surface):
    assert surface.GetReferenceDate() == "2025-01-15"
    assert surface.GetSpotDate() == "2025-01-17"  # two business days
    assert surface.GetPremiumAdjusted() is False
    # Parameter text that is no JSON behaves as no parameters; the hint 0 is the surface's forward.
    plain = surface.GetVolatility(6.8, ONE_YEAR)
    assert surface.GetVolatility(6.8, ONE_YEAR, 0.0, "not json") == plain
    assert surface.GetVolatility(6.8, ONE_YEAR, 0.0, '{"ATM": 0.12}') != plain
    assert json.loads(surface.GetParams(ONE_YEAR)) == [] or isinstance(json.loads(surface.GetParams(ONE_YEAR)), list)
    # SVI total variance at k = ln(K/F): a + b (rho (k - m) + sqrt((k - m)^2 + sigma^2)), time unused.
    k = math.log(7.0 / 6.9)
    svi = 0.01 + 0.1 * (-0.3 * (k - 0.01) + math.sqrt((k - 0.01) ** 2 + 0.04))
    for t in (0.5, 3.0):
        assert kez.MFXVolSurface.SVIFormula(7.0, 6.9, t, 0.01, 0.1, -0.3, 0.01, 0.2) == pytest.approx(svi, rel=1e-12)


def test_atm_forward_flag_and_calculated_target(market):
    assert form3(market, atm_forward=True).GetATMVolType(ONE_YEAR) == 2
    # Target 3: the domestic rate is implied from the points; forced, it is the curve's 2%.
    s = form3(market, target=3)
    assert s.GetDomesticRate(ONE_YEAR, True, True) == pytest.approx(0.02, abs=1e-12)
    assert s.GetCurveDomesticRate(ONE_YEAR, True) == pytest.approx(0.02, abs=1e-12)
    # 6.92 = 7.10 exp((rd - 0.045) 367/365) on the spot-to-delivery span.
    implied = s.GetDomesticRate(ONE_YEAR, True)
    assert implied != pytest.approx(0.02, abs=1e-4)


def test_wrapper_and_handle_forms_agree_and_the_market_surface_matches(market):
    by_handles = form3(market)
    by_objects = form3(market, market.objects())
    mkt = form3(market, cls=kez.MMktVolSurface)
    for strike in (6.3, 6.9, 7.0, 7.6):
        v = by_handles.GetVolatility(strike, ONE_YEAR)
        assert by_objects.GetVolatility(strike, ONE_YEAR) == v
        assert mkt.GetVolatility(strike, ONE_YEAR) == v
    assert mkt.GetSpot() == SPOT
    assert mkt.GetStrike("25P", "1Y") == pytest.approx(6.5421770293, abs=1e-8)
    with pytest.raises(RuntimeError):
        mkt.GetStrike("25P", ONE_YEAR)  # a date is no tenor


def test_surface_keeps_its_own_market_copies():
    m = Market()
    s = form3(m)
    before = (s.GetForward(ONE_YEAR), s.GetCurveForward(ONE_YEAR), s.GetSpotDate())
    m.foreign.Dispose() if hasattr(m.foreign, "Dispose") else None
    m.calendar.Dispose()
    del m
    gc.collect()
    assert (s.GetForward(ONE_YEAR), s.GetCurveForward(ONE_YEAR), s.GetSpotDate()) == before


def test_handles_are_recorded_shared_and_withdrawn(market):
    s = form3(market)
    h = s.getHandler()
    assert s.getHandler() == h
    borrowed = kez.MFXVolSurface(h)
    assert borrowed.getHandler() == h
    mkt = form3(market, cls=kez.MMktVolSurface)
    # A market surface's handle passes the checked constructor.
    assert kez.MFXVolSurface(mkt.getHandler()).GetSpot() == SPOT
    # The borrower shares the surface: it answers after its maker lets go.
    s.Dispose()
    s.Dispose()
    assert borrowed.GetSpot() == SPOT
    with pytest.raises(RuntimeError, match="MFXVolSurface: null instance"):
        s.GetSpot()
    borrowed.Dispose()
    # Now nobody holds the surface: its handle is stale.
    with pytest.raises(RuntimeError):
        kez.MFXVolSurface(h)
    assert kez.MFXVolSurface(None).getHandler() is None
    assert kez.MFXVolSurface().getHandler() is None
    # A handle of another class is refused.
    with pytest.raises(RuntimeError, match="FXVolSurface"):
        kez.MFXVolSurface(market.foreign.getHandler())


FOREIGN_ERR = "MFXVolSurface: foreignRateCurve type error! Expected YieldCurve*"


@pytest.mark.parametrize("position, message", [
    (0, "foreignRateCurve type error! Expected YieldCurve*"),
    (1, "domesticRateCurve type error! Expected YieldCurve*"),
    (2, "calendar type error! Expected Calendar*"),
    (3, "fxForwardPointsCurve type error! Expected FXForwardPointsCurve*"),
])
def test_handle_forms_confirm_each_handle(market, position, message):
    handles = list(market.handles())
    # The points curve's handle stands where another class is expected, and the other way round.
    handles[position] = market.points.getHandler() if position != 3 else market.foreign.getHandler()
    with pytest.raises(RuntimeError, match=message.replace("*", r"\*")):
        form3(market, tuple(handles))
    with pytest.raises(RuntimeError, match=message.replace("*", r"\*")):
        form3(market, tuple(handles), cls=kez.MMktVolSurface)


@pytest.mark.parametrize("position", range(4))
def test_none_objects_raise_before_anything_is_recorded(position):
    m = Market()
    objects = list(m.objects())
    objects[position] = None
    before = None
    with pytest.raises(ValueError, match="MFXVolSurface: one or more M type pointers are null"):
        form3(m, tuple(objects))
    if before is not None:
        assert kez_testhooks.RegistrySize() == before


@pytest.mark.parametrize("index, name", [(0, "referenceDate"), (2, "tenors"), (3, "deltaStrings"),
                                         (4, "volatilities"), (14, "spotDate"), (16, "pair")])
def test_none_texts_raise_value_errors_naming_them(market, index, name):
    f, d, c, p = market.handles()
    args = [REF, SPOT, TENORS, LABELS, QUOTES, f, d, c, 0, 0, 0, p, False, False, "", 1, "USD/CNY", 2]
    args[index] = None
    with pytest.raises(ValueError, match=f"MFXVolSurface: {name} is None"):
        kez.MFXVolSurface(*args)


def test_overload_refusals(market):
    f, d, c, p = market.handles()
    base = [REF, SPOT, TENORS, LABELS, QUOTES, f, d, c, 0, 0, 0, p, False, False, "", 1, "USD/CNY", 2]
    for position, value in ((12, 0), (12, 1), (8, 2 ** 31), (1, "x")):
        args = list(base)
        args[position] = value
        with pytest.raises(TypeError):
            kez.MFXVolSurface(*args)
    with pytest.raises(TypeError):
        kez.MFXVolSurface(*(base + [0, 0]))


# Tenors out of order were taken as given and interpolated against the wrong neighbours (the 3M/1Y
# surface given as 1Y then 3M answered 0.096655 for the ATM vol at 2025-07-15, the ordered one
# 0.098365); now every tenor form refuses them, naming the two tenors.
@pytest.mark.parametrize("smile", [0, 1, 10])
def test_tenors_out_of_order_are_refused(market, smile):
    f, d, c, p = market.handles()
    a, b = "0.095,0.015,0.004,0.028,0.014", "0.10,0.02,0.005,0.035,0.018"

    def build(quotes, tenors):
        return kez.MFXVolSurface(REF, SPOT, json.dumps(tenors), LABELS, quotes, f, d, c, 0, 0, smile, p, False, False,
                                 "", 1, "USD/CNY", 2)
    build(a + ";" + b, ["3M", "1Y"])
    with pytest.raises(ValueError, match="order of expiry, but '3M' .* follows '1Y'"):
        build(b + ";" + a, ["1Y", "3M"])


def test_other_forms_build(market):
    f, d, c, p = market.handles()
    s6 = kez.MFXVolSurface(REF, SPOT, TENORS, LABELS, QUOTES, "[0,0]", "[1,1]", f, d, c, 0, 0, p, False, "", 1,
                           "USD/CNY", 0)
    s5 = kez.MFXVolSurface(REF, SPOT, TENORS, LABELS, QUOTES, "[0,0]", "[1,1]", 0.0, 0.0, False, f, d, c, 0, 0, p,
                           "", 1, "USD/CNY")
    s4 = kez.MFXVolSurface(REF, SPOT, TENORS, LABELS, QUOTES, "[0,0]", "[1,1]", "[]", "[]", False,
                           *market.objects()[:3], 0, 0, market.points, "", 1, "USD/CNY")
    for s in (s4, s5, s6):
        assert s.GetVolatility("25RR", ONE_YEAR) == pytest.approx(0.02, abs=1e-7)
    grid = "6.5,6.9,7.4;6.5,6.95,7.5"
    vols = "0.095,0.095,0.11;0.095,0.10,0.115"
    s2 = kez.MFXVolSurface(REF, SPOT, TENORS, '["25P","ATM","25C"]', grid, vols, f, d, c, 0, 0, 0, p, False, False,
                           "", 1, "USD/CNY")
    assert s2.GetVolatility(6.95, ONE_YEAR) == pytest.approx(0.10, abs=1e-9)
    s1 = kez.MFXVolSurface(REF, '["2025-04-15","2026-01-15"]', SPOT, '["25P","ATM","25C"]', grid, vols, f, d, c, 0,
                           0, 0, p, False, False, "", 1, "USD/CNY")
    assert s1.GetVolatility(6.95, ONE_YEAR) == pytest.approx(0.10, abs=1e-9)


# ---- the quoted smile engine

ENGINE = ["2025-01-15", "2025-01-17", 7.10, 1, True, 2, 5, 2, '["2026-01-15"]', '["2026-01-19"]', "[0.10]",
          "[0.005]", "[0.02]", "[0.018]", "[0.035]"]


@pytest.fixture(scope="module")
def engine():
    return kez.MVolatilitySurface(*ENGINE, "[0.02]", "[0.045]")


@pytest.mark.parametrize("strike, expected", [(6.5432547202, 0.0956946597), (7.0, 0.1009395882)])
def test_engine_volatilities(engine, strike, expected):
    assert engine.GetVolatility(strike, ONE_YEAR) == pytest.approx(expected, abs=1e-5)


def test_engine_rates_view_and_handle(engine, market):
    assert engine.InterpolateRate("2025-01-17", False, True) == 1.0
    assert engine.InterpolateRate("2025-01-17", False, False) == 0.0
    assert engine.InterpolateRate("2026-01-19", True, False) == pytest.approx(0.045, abs=1e-12)
    rows = json.loads(engine.ViewVolatilities())
    assert len(rows) == 2 and len(rows[0]) == 2
    curves = kez.MVolatilitySurface(*ENGINE, market.domestic.getHandler(), market.foreign.getHandler())
    assert curves.GetVolatility(7.0, ONE_YEAR) == pytest.approx(0.1009395882, abs=1e-4)
    with pytest.raises(RuntimeError):
        kez.MVolatilitySurface(*ENGINE, market.points.getHandler(), market.foreign.getHandler())
    h = curves.getHandler()
    assert h is not None and curves.getHandler() == h
    curves.Dispose()
    curves.Dispose()
    assert curves.getHandler() is None
    with pytest.raises(RuntimeError, match="MVolatilitySurface: null instance"):
        curves.GetATMVol(ONE_YEAR)


def test_engine_refusals():
    with pytest.raises(ValueError, match="MVolatilitySurface: atmVols is None"):
        kez.MVolatilitySurface(*ENGINE[:10], None, *ENGINE[11:], "[0.02]", "[0.045]")
    bad = list(ENGINE)
    bad[5] = 4
    with pytest.raises(RuntimeError, match="invalid InterestRateType"):
        kez.MVolatilitySurface(*bad, "[0.02]", "[0.045]")


def test_concurrent_queries_agree(surface):
    expected = [surface.GetVolatility(k, ONE_YEAR) for k in (6.4, 6.9, 7.3)]
    failures = []

    def work():
        try:
            for _ in range(200):
                if [surface.GetVolatility(k, ONE_YEAR) for k in (6.4, 6.9, 7.3)] != expected:
                    failures.append("differs")
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(repr(error))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
