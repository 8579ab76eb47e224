"""SABR parameters outside their ranges are refused by name, as QuantLib's sabrVolatility refuses
them: rho outside (-1, 1), beta outside [0, 1], alpha at or below 0 (each gave a number before)."""
import math

import pytest

import kez


@pytest.mark.parametrize("alpha, rho, beta, named", [
    (0.02, 1.5, 0.5, "rho"),       # gave 0.15603
    (0.02, -1.0, 0.5, "rho"),
    (0.02, 0.2, 1.5, "beta"),      # gave 0.02371
    (0.02, 0.2, -0.1, "beta"),
    (-0.02, 0.2, 0.5, "alpha"),    # gave 0.00447
    (0.0, 0.2, 0.5, "alpha"),
    (math.nan, 0.2, 0.5, "alpha"),
])
def test_out_of_range_parameters_raise_value_error_naming_them(alpha, rho, beta, named):
    with pytest.raises(ValueError, match=named):
        kez.shiftedSabrVol(0.04, 0.03, 1.0, alpha, rho, 0.3, beta, 0.0, False)


def test_range_ends_that_are_valid_still_give_a_vol():
    # beta 0 and 1 are the normal and lognormal backbones; at the money with nu 0 and beta 1 the
    # lognormal vol is alpha itself (Hagan's expansion: alpha (1 + (2 - 3 rho^2) nu^2 T / 24 ...)).
    assert kez.shiftedSabrVol(0.03, 0.03, 1.0, 0.2, 0.0, 0.0, 1.0, 0.0, False) == pytest.approx(0.2, rel=1e-6)
    assert kez.shiftedSabrVol(0.03, 0.03, 1.0, 0.006, 0.0, 0.3, 0.0, 0.0, False) > 0.0


@pytest.mark.parametrize("K, F, T, shift, named", [
    (-0.01, 0.03, 1.0, 0.0, "K \\+ shift"),    # gave nan; QuantLib "strike must be positive"
    (0.03, -0.01, 1.0, 0.0, "F \\+ shift"),    # "at the money forward rate must be positive"
    (-0.03, 0.03, 1.0, 0.02, "K \\+ shift"),   # "strike+shift must be positive"
    (0.03, 0.03, -1.0, 0.0, "T"),             # "expiry time must be non-negative"
    (math.inf, 0.03, 1.0, 0.0, "K"),
    (0.03, 0.03, math.inf, 0.0, "T"),
])
def test_strike_forward_and_time_outside_the_domain_raise_value_error_naming_them(K, F, T, shift, named):
    with pytest.raises(ValueError, match="shiftedSabrVol: " + named):
        kez.shiftedSabrVol(K, F, T, 0.02, 0.0, 0.3, 0.5, shift, False)


def test_a_negative_vol_of_vol_is_refused_as_quantlib_refuses_it():
    ql = pytest.importorskip("QuantLib")
    with pytest.raises(RuntimeError, match="nu must be non negative"):
        ql.sabrVolatility(0.04, 0.03, 1.0, 0.02, 0.5, -0.3, 0.0)
    # it gave 0.10737733
    with pytest.raises(ValueError, match="shiftedSabrVol: nu -0.3 must be at least 0"):
        kez.shiftedSabrVol(0.04, 0.03, 1.0, 0.02, 0.5, -0.3, 0.5, 0.0, False)
    assert kez.shiftedSabrVol(0.04, 0.03, 1.0, 0.02, 0.5, 0.0, 0.5, 0.0, False) > 0.0


def test_a_nan_strike_answers_nan():
    assert math.isnan(kez.shiftedSabrVol(math.nan, 0.03, 1.0, 0.02, 0.0, 0.3, 0.5, 0.0, False))


@pytest.mark.parametrize("kernel", ["dAmericanPut", "dAmericanCall"])
@pytest.mark.parametrize("sigma", [0.0, -0.2])
def test_american_kernels_refuse_a_volatility_at_or_below_zero(kernel, sigma):
    # At 0 they raised " Critical price search failed"; at -0.2 the put answered 0.000818.
    with pytest.raises(ValueError, match="sigma"):
        getattr(kez.MVanillaBarriers, kernel)(100, 100, 0.05, 0.03, sigma, 1, 1)
    assert math.isnan(getattr(kez.MVanillaBarriers, kernel)(100, 100, 0.05, 0.03, math.nan, 1, 1))


AMERICAN = dict(S=100.0, K=100.0, r=0.05, b=0.03, sigma=0.2, Tv=1.0, Tr=1.0)


@pytest.mark.parametrize("kernel", ["dAmericanPut", "dAmericanCall"])
@pytest.mark.parametrize("name, value", [
    ("S", 0.0), ("S", -1.0),          # the put on a spot of -1 answered 101, the call raised a text naming no argument
    ("K", 0.0), ("K", -5.0),          # QuantLib: "strike must be positive"; the put raised "spot cannot be zero"
    ("Tv", -1.0), ("Tr", -0.5),       # the put answered 0.0, an expired option's value
    ("S", math.inf), ("K", -math.inf), ("r", math.inf), ("b", -math.inf), ("sigma", math.inf), ("Tv", math.inf),
])
def test_american_kernels_refuse_arguments_outside_their_domain_by_name(kernel, name, value):
    args = dict(AMERICAN, **{name: value})
    with pytest.raises(ValueError, match=r"^MVanillaBarriers\.%s: %s " % (kernel, name)):
        getattr(kez.MVanillaBarriers, kernel)(*args.values())


@pytest.mark.parametrize("kernel", ["dAmericanPut", "dAmericanCall"])
@pytest.mark.parametrize("name", sorted(AMERICAN))
def test_american_kernels_answer_nan_for_a_nan_argument(kernel, name):
    assert math.isnan(getattr(kez.MVanillaBarriers, kernel)(*dict(AMERICAN, **{name: math.nan}).values()))


def test_american_put_inside_the_domain_is_quantlibs_barone_adesi_whaley():
    ql = pytest.importorskip("QuantLib")
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    dc = ql.Actual365Fixed()
    spot = ql.QuoteHandle(ql.SimpleQuote(100.0))
    rate = ql.YieldTermStructureHandle(ql.FlatForward(today, 0.05, dc, ql.Continuous))
    carry = ql.YieldTermStructureHandle(ql.FlatForward(today, 0.05 - 0.03, dc, ql.Continuous))  # q = r - b
    vol = ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), 0.2, dc))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put, 100.0), ql.AmericanExercise(today, today + 365))
    option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(ql.BlackScholesMertonProcess(spot, carry, rate, vol)))
    assert kez.MVanillaBarriers.dAmericanPut(*AMERICAN.values()) == pytest.approx(option.NPV(), rel=1e-6)


def _quantlib_american(kind, r, b):
    """QuantLib's Barone-Adesi-Whaley figure for the AMERICAN terms at rate r and carry b, or None
    where QuantLib refuses the terms."""
    ql = pytest.importorskip("QuantLib")
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    dc = ql.Actual365Fixed()
    curve = lambda rate: ql.YieldTermStructureHandle(ql.FlatForward(today, rate, dc, ql.Continuous))
    vol = ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), 0.2, dc))
    process = ql.BlackScholesMertonProcess(ql.QuoteHandle(ql.SimpleQuote(100.0)), curve(r - b), curve(r), vol)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(kind, 100.0), ql.AmericanExercise(today, today + 365))
    option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(process))
    try:
        return option.NPV()
    except RuntimeError:
        return None


@pytest.mark.parametrize("kernel, r, b", [
    ("dAmericanPut", -0.01, 0.03),    # QuantLib refuses; the kernel raised a RuntimeError naming no argument
    ("dAmericanCall", -0.01, -0.01),  # QuantLib refuses; likewise
    ("dAmericanCall", -0.02, -0.03),  # QuantLib refuses; likewise
    ("dAmericanPut", -0.01, -0.01),   # early exercise never pays: QuantLib's (European) figure
    ("dAmericanCall", -0.01, 0.03),   # likewise
])
def test_american_kernels_at_a_negative_rate_price_as_quantlib_or_refuse_naming_r(kernel, r, b):
    kind = {"dAmericanPut": -1, "dAmericanCall": 1}[kernel]
    expected = _quantlib_american(kind, r, b)
    args = dict(AMERICAN, r=r, b=b).values()
    if expected is None:
        with pytest.raises(ValueError, match=r"^MVanillaBarriers\.%s: r -0\.0" % kernel):
            getattr(kez.MVanillaBarriers, kernel)(*args)
    else:
        assert getattr(kez.MVanillaBarriers, kernel)(*args) == pytest.approx(expected, rel=1e-9)
