"""The Python par, ratio and scheduled ratio forwards."""
import json
import math

import pytest

import kez

from fx_market import Market, form3

# Smile engine on flat domestic 2 % and foreign 1 % (three pillars with the same rates).
ENGINE = ["2025-01-15", "2025-01-17", 7.10, 1, True, 2, 5, 2, '["2025-07-15","2026-01-15","2027-01-15"]',
          '["2025-07-17","2026-01-19","2027-01-19"]', "[0.10,0.10,0.10]", "[0.005,0.005,0.005]",
          "[0.02,0.02,0.02]", "[0.018,0.018,0.018]", "[0.035,0.035,0.035]", "[0.02,0.02,0.02]",
          "[0.01,0.01,0.01]"]


@pytest.fixture(scope="module")
def engine():
    return kez.MVolatilitySurface(*ENGINE)


@pytest.fixture(scope="module")
def cal():
    return kez.MCalendar("", "CNY", "[]")


@pytest.fixture(scope="module")
def dc():
    return kez.MDayCounter(1)


def parity(spot, strike, rd, rf, t, side=1, leverage=1.0, call=None, put=None):
    """-side x (C - L P); with C - P = S e^(-rf t) - K e^(-rd t) when L = 1."""
    return -side * (spot * math.exp(-rf * t) - strike * math.exp(-rd * t))


def test_par_forward_is_the_discounted_forward(engine):
    p = kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, engine.getHandler())
    assert p.Price() == pytest.approx(-0.167963106471804, abs=1e-12)
    assert p.Price() == pytest.approx(parity(7.1, 7.0, 0.02, 0.01, 1.0), abs=1e-12)
    assert p.GetForward() == pytest.approx(7.1 * math.exp(0.01), rel=1e-14)
    assert (p.GetAccRate(), p.GetUndRate()) == pytest.approx((0.02, 0.01), abs=1e-14)
    assert p.GetReferenceDate() == "" and p.GetBuySell() == 1
    legs = json.loads(p.GetLegs())
    assert [leg["BuySell"] for leg in legs] == [1, -1] and legs[0]["Strike"] == 7.0
    seller = kez.MParForward(7.1, -1, 1.0, 1.0, 7.0, engine.getHandler())
    assert seller.Price() == pytest.approx(-p.Price(), abs=1e-12)


def test_dated_forms_and_their_dates(engine, cal, dc):
    d = kez.MParForward("2025-01-15", 7.1, 1, "2026-01-15", 7.0, engine.getHandler(), "2026-01-19", "",
                        cal.getHandler(), dc.getHandler())
    # Rates at expiry; the dated legs carry from the spot date to delivery, a few days off one year.
    assert d.Price() == pytest.approx(parity(7.1, 7.0, d.GetAccRate(), d.GetUndRate(), 1.0), abs=1e-3)
    assert d.GetTimeToExpiry() == 1.0 and d.GetTimeToSettlement() == pytest.approx(369 / 365, abs=1e-15)
    assert (d.GetExpiryDate(), d.GetDeliveryDate(), d.GetSettlementDate()) == ("2026-01-15", "2026-01-19",
                                                                                "2026-01-19")
    r = kez.MRatioForward("2025-01-15", 7.1, -1, "2026-01-15", 7.0, 2.0, engine.getHandler(), "2026-01-19", "",
                          cal.getHandler(), dc.getHandler())
    legs = json.loads(r.GetLegs())
    assert [leg["BuySell"] for leg in legs] == [-1, 1] and r.GetLever() == 2.0
    with pytest.raises(RuntimeError, match="referenceDate and Surface.referenceDate\\(\\) should be same!"):
        kez.MParForward("2025-01-16", 7.1, 1, "2026-01-15", 7.0, engine.getHandler(), "2026-01-19", "",
                        cal.getHandler(), dc.getHandler())


def test_ratio_forward_payoff_rows(engine):
    r = kez.MRatioForward(7.1, 1, 1.0, 1.0, 7.0, 2.0, engine.getHandler())
    # The levels given are breakpoints: 30 levels around their centre (7.0) and the two themselves.
    levels, call, put, total = json.loads(r.Payoff("2026-01-15", "[6.5,7.5]"))
    assert len(levels) == 32 and levels == sorted(levels)
    lo, hi = levels.index(6.5), levels.index(7.5)
    assert (call[lo], put[lo], total[lo]) == (0.0, -1.0, -1.0)
    assert (call[hi], put[hi], total[hi]) == (0.5, 0.0, 0.5)
    assert all(t == pytest.approx(c + q, abs=1e-12) for c, q, t in zip(call, put, total))


def test_objects_without_products(engine):
    assert not kez.MRatioForward(7.1, 1, 1.0, 1.0, 7.0, 2.0, None).HasProduct()
    empty = kez.MParForward()
    assert (empty.Price(), empty.GetLegs(), empty.GetReferenceDate(), empty.Payoff("2025-01-15")) == \
        (0.0, "null", "null", "null")
    with pytest.raises(RuntimeError, match="MParForward::GetSpot: the object holds no product"):
        empty.GetSpot()
    s = kez.MSchedRatioForward()
    assert (s.Price(), s.GetSpot(), s.GetRatioForwardsSize(), s.GetRatioForward(0), s.GetVols()) == \
        (0.0, 0.0, 0, "null", "null")
    assert empty.getHandler() is None


def test_handles_are_confirmed(engine, cal, dc):
    with pytest.raises(RuntimeError, match="MParForward: volSurface type error! Expected VolatilitySurface\\*"):
        kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, cal.getHandler())
    with pytest.raises(RuntimeError, match="MRatioForward: calendar type error! Expected Calendar\\*"):
        kez.MRatioForward("2025-01-15", 7.1, 1, "2026-01-15", 7.0, 2.0, engine.getHandler(), "2026-01-19", "",
                          dc.getHandler(), dc.getHandler())
    with pytest.raises(RuntimeError, match="MParForward: dayCounter type error! Expected DayCounter\\*"):
        kez.MParForward("2025-01-15", 7.1, 1, "2026-01-15", 7.0, engine.getHandler(), "2026-01-19", "",
                        cal.getHandler(), cal.getHandler())
    p = kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, engine.getHandler())
    h = p.getHandler()
    del p
    with pytest.raises(RuntimeError, match="volSurface type error"):
        kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, h)


def test_typed_forms_take_the_smile_engine_of_an_fx_surface():
    market = Market()
    with_engine = form3(market, smile=10)
    p = kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, with_engine)
    assert p.Price() == pytest.approx(parity(7.1, 7.0, p.GetAccRate(), p.GetUndRate(), 1.0), abs=1e-10)
    assert kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, with_engine.getHandler()).Price() == p.Price()
    with pytest.raises(ValueError, match="MParForward: the FX surface has no smile engine"):
        kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, form3(market))
    with pytest.raises(ValueError, match="MFXVolSurface getHandler\\(\\) returned null"):
        kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, kez.MFXVolSurface())
    with pytest.raises(ValueError, match="M type pointer is null"):
        kez.MParForward("2025-01-15", 7.1, 1, "2026-01-15", 7.0, with_engine, "2026-01-19", "", None,
                        kez.MDayCounter(1))


def test_implied_strikes_reprice(engine, cal, dc):
    p = kez.MParForward(7.1, 1, 1.0, 1.0, 7.0, engine.getHandler())
    target = p.Price()
    assert p.StrikeImpliedFromPrice(7.1, target, 1.0, 1.0, engine.getHandler(), 1, dc.getHandler(), True, 1e-12,
                                    200) == pytest.approx(7.0, abs=1e-9)
    assert p.StrikeImpliedFromPrice(7.1, target, 1.0, 1.0, None, 1, None, True, 1e-10, 100) == 0.0
    with pytest.raises(RuntimeError, match="same signs at ends of interval"):
        p.StrikeImpliedFromPrice(7.1, 100.0, 1.0, 1.0, engine.getHandler(), 1, dc.getHandler(), True, 1e-10, 100)
    r = kez.MRatioForward(7.1, -1, 1.0, 1.0, 7.0, 2.0, engine.getHandler())
    k = r.StrikeImpliedFromPrice(7.1, -r.Price(), 1.0, 1.0, 2.0, engine.getHandler(), -1, dc.getHandler(), True,
                                 1e-12, 200)
    assert k == pytest.approx(7.0, abs=1e-8)
    assert r.StrikeImpliedFromPrice("2025-01-15", 7.1, 1, 0.1, "2026-01-15", "2026-01-19", "", 2.0,
                                    engine.getHandler(), None, dc.getHandler()) == 0.0


VECTOR = (7.1, 1, "[0.5,1.0]", "[0.5,1.0]", 0.0, 7.0, 2.0, "[0.02,0.03]", "[0.01,0.01]", "[0.1,0.12]")


def test_scheduled_vector_form_sums_its_forwards(engine):
    s = kez.MSchedRatioForward(*VECTOR)
    single = [kez.MRatioForward(7.1, 1, t, t, 7.0, 2.0, None) for t in (0.5, 1.0)]
    assert not any(f.HasProduct() for f in single)
    assert s.GetRatioForwardsSize() == 2 and s.GetLeverage() == 2.0
    period = json.loads(s.GetRatioForward(1))
    assert list(period) == ["Base", "Legs"] and len(period["Legs"]) == 2
    assert period["Base"]["AccRate"] == 0.03 and period["Base"]["Vol"] == 0.12
    with pytest.raises(IndexError):
        s.GetRatioForward(2)
    with pytest.raises(IndexError):
        s.GetRatioForward(-1)
    price = s.Price()
    implied = s.StrikeImpliedFromPrice(*VECTOR[:5], price, *VECTOR[6:])
    assert implied == pytest.approx(7.0, abs=1e-4)
    assert s.StrikeFromPrice(price + 0.01) != 7.0 and s.GetStrike() != 7.0


@pytest.mark.parametrize("position, text", [(2, "[0.5"), (3, "[0.5]"), (9, "x")])
def test_scheduled_vector_form_refuses_bad_arrays(position, text):
    args = list(VECTOR)
    args[position] = text
    with pytest.raises(RuntimeError):
        kez.MSchedRatioForward(*args)
    args[position] = None
    with pytest.raises((TypeError, ValueError)):
        kez.MSchedRatioForward(*args)


def test_scheduled_dated_form(engine, cal):
    s = kez.MSchedRatioForward("2025-01-15", "2025-07-15", 12, 7.1, 1, 2.0, 0.0, 7.0, cal.getHandler(),
                               engine.getHandler(), "", "2025-02-17", "")
    n = s.GetRatioForwardsSize()
    assert n == 6 and json.loads(s.GetAccRates()) == pytest.approx([0.02] * n, abs=1e-14)
    assert (s.GetReferenceDate(), s.GetMaturityDate(), s.GetFirstSettlementDate()) == \
        ("2025-01-15", "2025-07-15", "2025-02-17")
    total = 0.0
    for i in range(n):
        base = json.loads(s.GetRatioForward(i))["Base"]
        total += kez.MRatioForward(7.1, 1, base["TimeToExpiry"], base["TimeToSettlement"], 7.0, 2.0,
                                   engine.getHandler()).GetStrike()
    assert total == pytest.approx(7.0 * n)
    assert not kez.MSchedRatioForward("2025-01-15", "2025-07-15", 12, 7.1, 1, 2.0, 0.0, 7.0, None,
                                      engine.getHandler(), "", "2025-02-17", "").HasProduct()


def test_help_shows_every_form():
    doc = kez.MParForward.__init__.__doc__
    assert doc.count("MParForward(") >= 5
    assert "MSchedRatioForward(spot, buySell, expiryTimes" in kez.MSchedRatioForward.__init__.__doc__
