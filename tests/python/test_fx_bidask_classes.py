"""The Python bid/ask FX classes: the bid/ask yield curve, the bid/ask forward-points curve and the
bid/ask volatility surface, on USD/CNY of 15 January 2025 (spots 7.095/7.105, points -1810/-1790 at
every pillar, USD 4.4%/4.6% and CNY 1.95%/2.05% flat and continuous; the one-sided suite's quotes
with the ATM 0.1% below and above). Reference values are worked by hand (every row's bid/ask spread
is 0.002, so the sides are the mid -/+ 0.001) or are parity closed forms."""
import gc
import json
import math
import threading

import pytest

import kez
from fx_market import LABELS, ONE_YEAR, REF, TENORS

BID_QUOTES = "0.094,0.015,0.004,0.028,0.014;0.099,0.02,0.005,0.035,0.018"
ASK_QUOTES = "0.096,0.015,0.004,0.028,0.014;0.101,0.02,0.005,0.035,0.018"
PILLARS = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)])
POINT_TENORS = json.dumps(["1M", "3M", "6M", "1Y", "2Y"])


def pair(bid, ask):
    return kez.MYieldCurve2(2, REF, PILLARS, json.dumps([bid] * 4), json.dumps([ask] * 4), 366, 1, "")


class BidAskMarket:
    def __init__(self):
        self.calendar = kez.MCalendar()
        self.points = kez.MFXForwardPointsCurve2(REF, 7.095, json.dumps([-1810.0] * 5), 7.105,
                                                 json.dumps([-1790.0] * 5), POINT_TENORS, 2,
                                                 self.calendar.getHandler(), "USD/CNY", 10000.0, 4.0)
        self.foreign = pair(0.044, 0.046)
        self.domestic = pair(0.0195, 0.0205)

    def objects(self):
        return self.points, self.foreign, self.domestic

    def surface(self, objects=None, target=2):
        p, f, d = objects if objects is not None else (o.getHandler() for o in self.objects())
        c = self.calendar if objects is not None else self.calendar.getHandler()
        return kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, target, 0, c, 0, 0, False,
                                  False, "1901-01-01", "USD/CNY", 2)


@pytest.fixture(scope="module")
def market():
    return BidAskMarket()


@pytest.fixture(scope="module")
def surface(market):
    return market.surface()


@pytest.mark.parametrize("side, expected", [("ASK", 0.1020509989), ("BID", 0.1000509989), ("MID", 0.1010509989)])
def test_sides_around_the_mid(surface, side, expected):
    assert surface.GetVolatility(7.0, ONE_YEAR, side) == pytest.approx(expected, abs=1e-9)


def test_surface_queries(surface, market):
    assert surface.GetSpot() == pytest.approx(7.10, abs=1e-12)
    assert surface.GetSpot("BID") == 7.095
    assert surface.GetReferenceDate() == "2025-01-15"
    assert surface.GetSpotDate() == "2025-01-17"
    assert json.loads(surface.GetDeltaStrings()) == ["10P", "25P", "ATM", "25C", "10C"]  # in call/put notation
    assert json.loads(surface.GetTenors()) == ["3M", "1Y"]
    assert surface.GetVolatility("25RR", ONE_YEAR, "BID") == pytest.approx(0.02, abs=1e-7)
    rows = json.loads(surface.GetVolatilities("ASK"))
    assert len(rows) * len(rows[0]) == 10
    # Wrapper and handle forms agree.
    by_objects = market.surface(market.objects())
    assert by_objects.GetVolatility(7.0, ONE_YEAR, "ASK") == surface.GetVolatility(7.0, ONE_YEAR, "ASK")


def test_get_volatilities_prints_nothing(surface, capfd):
    surface.GetVolatilities("MID")
    out, _ = capfd.readouterr()
    assert out == ""


def test_handed_out_copies_are_kept_until_the_next_call(market):
    s = market.surface()
    first = s.GetFXVolSurface("BID")
    one_sided = kez.MFXVolSurface(first)
    assert one_sided.GetVolatility("ATM", ONE_YEAR) == pytest.approx(0.099, abs=1e-7)  # the bid quotes
    del one_sided
    gc.collect()
    second = s.GetFXVolSurface("BID")
    with pytest.raises(RuntimeError):
        kez.MFXVolSurface(first)  # the copy went with the next call
    curve = s.GetForeignRateCurve2()
    assert kez.MFXForwardPointsCurve2(REF, 7.0, 7.1, curve, s.GetDomesticRateCurve2(),
                                      market.calendar.getHandler()).FXSpotRate() == pytest.approx(7.05)
    points = s.ForwardPointsCurve("ASK")
    assert kez.MFXForwardPointsCurve(points).GetSpot() == pytest.approx(7.105)
    s.Dispose()
    s.Dispose()
    for handle in (second, curve, points):
        with pytest.raises(RuntimeError):
            kez.MFXVolSurface(handle)
    with pytest.raises(RuntimeError, match="MFXVolSurface2: null instance"):
        s.GetSpot()
    assert s.getHandler() is None


def test_surface_handles_and_refusals(market):
    s = market.surface()
    h = s.getHandler()
    assert h is not None and s.getHandler() == h
    with pytest.raises(ValueError, match="MFXVolSurface2: one or more M type pointers are null"):
        market.surface((market.points, None, market.domestic))
    p, f, d = (o.getHandler() for o in market.objects())
    with pytest.raises(RuntimeError, match=r"MFXVolSurface2: foreignRateCurve2 type error! Expected YieldCurve2\*"):
        kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, p, d, 2, 0, market.calendar.getHandler(),
                           0, 0)
    with pytest.raises(RuntimeError, match=r"calendar type error! Expected Calendar\*"):
        kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0, f, 0, 0)
    with pytest.raises(RuntimeError, match="MFXVolSurface2: null instance"):
        kez.MFXVolSurface2().GetVolatility(7.0, ONE_YEAR)
    # Thirteen arguments take the defaults of the market-quote form.
    short = kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0,
                               market.calendar.getHandler(), 0, 0)
    long = kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0,
                              market.calendar.getHandler(), 0, 0, True, False, "1901-01-01", "USD/CNY", 3)
    assert short.GetVolatility(6.8, ONE_YEAR, "ASK") == long.GetVolatility(6.8, ONE_YEAR, "ASK")


def test_wing_ratio_forms_take_none_as_empty_objects(market):
    p, f, d = (o.getHandler() for o in market.objects())
    c = market.calendar.getHandler()
    a = kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0, "[0,0]", "[1,1]", "[]", "[]", c,
                           0, False, None, "USD/CNY")
    b = kez.MFXVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0, "[0,0]", "[1,1]", c, 0, False,
                           "1901-01-01", 0.0, 0.0, "USD/CNY")
    assert a.GetVolatility("25RR", ONE_YEAR, "MID") == pytest.approx(0.02, abs=1e-7)
    assert b.GetVolatility("25RR", ONE_YEAR, "MID") == pytest.approx(0.02, abs=1e-7)


def test_queries_under_a_disposing_thread_answer_or_report_emptiness(market):
    s = market.surface()
    expected = s.GetVolatility(7.0, ONE_YEAR, "ASK")
    bad = []

    def query():
        for _ in range(300):
            try:
                if s.GetVolatility(7.0, ONE_YEAR, "ASK") != expected:
                    bad.append("differs")
            except RuntimeError as error:
                if "null instance" not in str(error):
                    bad.append(str(error))

    threads = [threading.Thread(target=query) for _ in range(3)]
    for t in threads:
        t.start()
    s.Dispose()
    for t in threads:
        t.join()
    assert bad == []


# ---- the curves

def test_points_curve2_spots_and_implied_points():
    c = kez.MCalendar()
    quoted = kez.MFXForwardPointsCurve2(REF, 7.10, "[-1800]", 7.12, "[-1760]", '["1Y"]', 2, c.getHandler())
    assert quoted.FXSpotRate() == pytest.approx(7.11, abs=1e-12)
    assert quoted.FXSpotRate("BID") == 7.10
    assert quoted.ScaleFactor() == 10000.0
    base, term = pair(0.01, 0.012), pair(0.03, 0.032)
    implied = kez.MFXForwardPointsCurve2(REF, 7.0, 7.1, base.getHandler(), term.getHandler(), c.getHandler(),
                                         10000.0, 1.0)
    # Parity on the ask spot with t = 365/360: ((1 + 0.032 t) / (1 + 0.01 t) - 1) 7.1e4.
    t = 365.0 / 360.0
    assert implied.FXForwardPoints("2026-01-15", "ASK") == pytest.approx(1567.7987075485, abs=1e-8)
    assert implied.FXForwardPoints("2026-01-15", "ASK") == pytest.approx(((1 + 0.032 * t) / (1 + 0.01 * t) - 1) * 7.1e4,
                                                                         abs=1e-8)
    assert implied.SpotDate() == ""
    with pytest.raises(RuntimeError, match="No support for implied curve!"):
        implied.TOForwardPoint("2025-02-01", "2025-03-01")
    with pytest.raises(TypeError):
        implied.TimeOptionDate("2025-02-01", "2025-03-01")
    with pytest.raises(RuntimeError):
        kez.MFXForwardPointsCurve2(REF, 7.0, 7.1, c.getHandler(), term.getHandler(), c.getHandler())
    first, second = quoted.GetCurve("BID"), quoted.GetCurve("BID")
    assert first != second
    with pytest.raises(RuntimeError):
        kez.MFXForwardPointsCurve(first)
    assert kez.MFXForwardPointsCurve(second).GetSpot() == 7.10


def test_yield_curve2_forms_and_refusals():
    c = kez.MCalendar()
    curve = pair(0.01, 0.012)
    assert curve.ZeroRate("2026-01-15", "BID") == pytest.approx(0.01, abs=1e-12)
    assert curve.ZeroRate("2026-01-15") == pytest.approx(0.011, abs=1e-12)
    assert curve.GetReferenceDate() == "2025-01-15"
    one = kez.MYieldCurve(curve.GetCurve("ASK"))
    assert one.DiscountFactor(1.0) == pytest.approx(math.exp(-0.012), abs=1e-12)
    bid = kez.MYieldCurve(REF, PILLARS, json.dumps([0.02] * 4), 366, 1, 2)
    ask = kez.MYieldCurve(REF, PILLARS, json.dumps([0.03] * 4), 366, 1, 2)
    both = kez.MYieldCurve2(bid, ask)
    assert both.DiscountFactor("2026-01-15", "ASK") < both.DiscountFactor("2026-01-15", "BID")
    with pytest.raises(ValueError, match="MYieldCurve2: bidYieldCurve or askYieldCurve pointer is null"):
        kez.MYieldCurve2(bid, None)
    with pytest.raises(RuntimeError, match=r"MYieldCurve2: askYieldCurve type error! Expected YieldCurve\*"):
        kez.MYieldCurve2(bid.getHandler(), c.getHandler())
    other = kez.MYieldCurve(REF.replace("15", "16"), PILLARS, json.dumps([0.03] * 4), 366, 1, 2)
    with pytest.raises(RuntimeError, match="Reference Date of two curve are not same!"):
        kez.MYieldCurve2(bid, other)
    points = kez.MFXForwardPointsCurve2(REF, 7.10, "[-1800]", 7.12, "[-1760]", '["1Y"]', 2, c.getHandler())
    with pytest.raises(RuntimeError, match="MYieldCurve2::MYieldCurve2 failed: .*calculatedTarget not support FXForward"):
        kez.MYieldCurve2(points, curve, 1, c)
    implied = kez.MYieldCurve2(points, curve, 3, c)
    assert implied.ZeroRate("2026-01-15", "BID") != 0.0
    with pytest.raises(ValueError, match="MYieldCurve2: one or more M type pointers are null"):
        kez.MYieldCurve2(points, None, 3, c)
    with pytest.raises(ValueError, match="MYieldCurve2: calendar pointer is null"):
        kez.MYieldCurve2(REF, '["1Y"]', "[0.01]", "[0.02]", 366, 1, 2, None, 1, "")
    handed = curve.GetCurve("BID")
    curve.Dispose()
    curve.Dispose()
    with pytest.raises(RuntimeError, match="MYieldCurve2::getHandler: m_instance is null"):
        curve.getHandler()
    with pytest.raises(RuntimeError):
        kez.MYieldCurve(handed)


def test_market_surface2_matches_and_hands_out_checked_handles(market, surface):
    p, f, d = (o.getHandler() for o in market.objects())
    mkt = kez.MMktVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0,
                              market.calendar.getHandler(), 0, 0, False, False)
    for side in ("BID", "MID", "ASK"):
        assert mkt.GetVolatility(7.0, ONE_YEAR, side) == surface.GetVolatility(7.0, ONE_YEAR, side)
    # Its handle is recorded, so a checked consumer takes it.
    h = mkt.getHandler()
    assert h is not None
    with pytest.raises(RuntimeError, match=r"calendar type error! Expected Calendar\*"):
        kez.MMktVolSurface2(REF, TENORS, LABELS, BID_QUOTES, ASK_QUOTES, p, f, d, 2, 0, "[0,0]", "[1,1]", f, 0, False,
                            "1901-01-01", 0)
    mkt.Dispose()
    mkt.Dispose()


def test_rebinding_under_querying_threads_gives_old_or_new_answers(market):
    first, second = market.surface(), market.surface(target=3)
    answers = {first.GetVolatility(6.8, ONE_YEAR, "ASK"), second.GetVolatility(6.8, ONE_YEAR, "ASK")}
    shared = [kez.CreateFXVolSurface2SharedPtr(first), kez.CreateFXVolSurface2SharedPtr(second)]
    assert shared[0].use_count() >= 2 and not shared[0].empty()
    wrapper = kez.MFXVolSurface2(shared[0])
    bad = []

    def query():
        for _ in range(300):
            try:
                if wrapper.GetVolatility(6.8, ONE_YEAR, "ASK") not in answers:
                    bad.append("neither")
            except Exception as error:  # noqa: BLE001 - reported below
                bad.append(repr(error))

    threads = [threading.Thread(target=query) for _ in range(3)]
    for t in threads:
        t.start()
    for k in range(200):
        wrapper.assignFromSharedPtr(shared[k % 2])
    for t in threads:
        t.join()
    assert bad == []
    # An empty pointer binds a fresh empty surface; the one it let go of lives on in its other holders.
    wrapper.assignFromSharedPtr(kez.FXVolSurface2SharedPtr())
    assert first.GetSpot() == pytest.approx(7.10)
    with pytest.raises((TypeError, ValueError)):
        wrapper.assignFromSharedPtr(None)
    assert kez.CreateFXVolSurface2SharedPtr(None).empty()
