"""The tree's (method 4) and the grid's (method 6) American Greeks are those of the option's own price.

Method 4's GAMMA came from trees re-priced at spots 0.01 % apart, whose nodes move with the spot:
0 or up to 187 times the gamma (3.2259 for the at-the-money put below, 0.0 for the second put).
Method 6's DELTA and GAMMA came from grids re-solved at bumped spots, each on its own mesh, and its
VEGA and Rho from bumps of sigma / 100 and r / 100 that moved the mesh as much as the figure: the
deep in-the-money call of 80 days below had GAMMA -7,333.57, VEGA 36.80 and Rho(True) -46.448.

References: QuantLib 1.44's FdBlackScholesVanillaEngine on a 2000 x 2000 grid, flat continuous
Act/365 Fixed curves: its delta() and gamma() read off its grid at the spot, vega the central
difference of its NPV at sigma +- min(1 point, sigma / 20) per vol point, rho at r +- 1 bp per 1 %.
Records: DELTA N S delta, GAMMA N S gamma, VEGA per vol point, each signed by the position.
"""
import math

import pytest

import kez

ql = pytest.importorskip("QuantLib")

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def quantlib(call, S, K, sigma, r, q, days, grid=2000):
    """QuantLib's FD value, delta, gamma, vega per vol point and rho per 1 % of one American option."""
    ql.Settings.instance().evaluationDate = REF
    vol, rate = ql.SimpleQuote(sigma), ql.SimpleQuote(r)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, ql.QuoteHandle(rate), DC, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), ql.QuoteHandle(vol), DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, grid, grid))
    out = dict(pv=option.NPV(), delta=option.delta(), gamma=option.gamma())
    h = min(0.01, sigma / 20.0)
    vol.setValue(sigma + h)
    up = option.NPV()
    vol.setValue(sigma - h)
    down = option.NPV()
    vol.setValue(sigma)
    out["vega"] = (up - down) / (2.0 * h) / 100.0
    rate.setValue(r + 1e-4)
    up = option.NPV()
    rate.setValue(r - 1e-4)
    down = option.NPV()
    rate.setValue(r)
    out["rho"] = (up - down) / 2e-4 / 100.0
    return out


def records(option):
    adapter, out = kez.EquityOptionAdapter(option, "X"), {}
    for r in adapter.calculateValuationMetrics() + adapter.calculateRiskMetrics():
        out.setdefault(r.metric_name, r.value)
    return out


def build(call, S, K, sigma, r, q, days, side, N, method):
    T = days / 365.0
    return kez.MVanillaOption(0 if call else 1, K, sigma, T, T, r, q, S, side, N, 1, method)


# (call, S, K, sigma, r, q, days)
TREE_CASES = [
    (False, 100.0, 100.0, 0.25, 0.04, 0.0, 365),  # gamma record 3.225921 per unit
    (False, 50.0, 55.0, 0.35, 0.03, 0.02, 180),  # gamma record 0.0
    (True, 100.0, 95.0, 0.30, 0.03, 0.06, 270),  # a call worth exercising early
]


@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("case", TREE_CASES, ids=["atm_put", "otm_spot_put", "dividend_call"])
def test_tree_gamma_is_the_trees_own(case, side):
    call, S, K, sigma, r, q, days = case
    N = 1000.0
    ref = quantlib(*case)["gamma"]
    option = build(*case, side, N, 4)
    assert records(option)["GAMMA"] / (N * S) == pytest.approx(side * ref, rel=0.03)
    assert option.Gamma(False, True) * 100.0 / (N * S) == pytest.approx(side * ref, rel=0.03)


# The tree's delta is that of its two nodes one step in; it came from trees re-priced at spots a
# hundred-thousandth apart, the slope between two node crossings of the strike (the call three spreads
# out of the money below: 0.01616 per unit against QuantLib's 0.01968).
@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("case", TREE_CASES + [(True, 90.67295, 100.0, 0.168708, 0.0291377, 0.0647837, 30)],
                         ids=["atm_put", "otm_spot_put", "dividend_call", "far_otm_call"])
def test_tree_delta_is_the_trees_own(case, side):
    call, S = case[0], case[1]
    N = 1000.0
    ref = quantlib(*case)["delta"]
    option = build(*case, side, N, 4)
    assert records(option)["DELTA"] / (N * S) == pytest.approx(side * ref, rel=0.03)
    assert option.Delta(True, True) / N == pytest.approx(side * ref, rel=0.03)


# (call, S, K, sigma, r, q, days): deep in and out of the money, volatility 1 % to 150 %.
GRID_CASES = [
    (True, 169.7313, 123.2942, 0.3866, 0.0212, 0.0589, 80),  # the reported call: GAMMA -7,333.57
    (False, 100.0, 100.0, 0.25, 0.04, 0.0, 365),
    (False, 80.0, 100.0, 0.30, 0.05, 0.01, 200),  # deep in the money, near the boundary
    (False, 130.0, 100.0, 0.20, 0.03, 0.0, 300),  # out of the money
    # At 1 % volatility the carry sweeps the exercise boundary across the spot's spread: the grid's
    # 120 time steps left PV and DELTA 1.3 % low.
    (True, 100.0, 100.0, 0.01, 0.02, 0.05, 120),
    (False, 100.0, 90.0, 1.50, 0.04, 0.02, 365),
    (True, 60.0, 100.0, 0.60, 0.03, 0.04, 500),  # deep out of the money
]
# Spots within two grid steps of the exercise boundary (the reported call: time value 0.0015 of 46.44).
NEAR_BOUNDARY = [GRID_CASES[0]]
GRID_IDS = ["reported_call", "atm_put", "deep_itm_put", "otm_put", "vol_1pct_call", "vol_150pct_put", "deep_otm_call"]


# Method 7 prices on the same grid wherever it finds an early-exercise premium (every case here), so
# its Greeks are the grid's too; its records once came from re-solved grids at bumped spots (the
# reported call's GAMMA -7,333.57, VEGA 36.80, Rho(True) -46.45, as method 6 had).
@pytest.mark.parametrize("method", [6, 7])
@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("case", GRID_CASES, ids=GRID_IDS)
def test_grid_greeks_are_the_options_own(case, side, method):
    call, S, K, sigma, r, q, days = case
    N = 30000.0
    ref = quantlib(*case)
    atm = quantlib(call, K, K, sigma, r, q, days)
    option = build(*case, side, N, method)
    rec = records(option)
    # The price is the pricing grid's, unchanged.
    assert rec["PV"] == pytest.approx(side * N * ref["pv"], rel=5e-4, abs=1e-3 * N * atm["pv"])
    assert rec["DELTA"] == pytest.approx(side * N * S * ref["delta"], rel=0.01, abs=1e-3 * N * S * abs(atm["delta"]))
    assert side * rec["GAMMA"] >= 0.0
    if case in NEAR_BOUNDARY:
        # Within two grid steps of the exercise boundary the grid's gamma lies between 0 (the exercise
        # side) and its continuation-side limit: QuantLib's gamma a little inside the continuation
        # region bounds it.
        inside = quantlib(call, S * (0.99 if call else 1.01), K, sigma, r, q, days)["gamma"]
        assert side * rec["GAMMA"] <= 1.05 * N * S * max(ref["gamma"], inside)
    else:
        assert rec["GAMMA"] == pytest.approx(side * N * S * ref["gamma"], rel=0.03, abs=1e-3 * N * S * atm["gamma"])
    assert rec["VEGA"] == pytest.approx(side * N * ref["vega"], rel=0.03, abs=1e-3 * N * atm["vega"])
    assert option.Rho(True) == pytest.approx(side * N * ref["rho"], rel=0.03, abs=1e-3 * N * abs(atm["rho"]))
    # The product's own figures are the records' (Gamma(False, True) is N gamma S / 100).
    assert option.Delta(True, True) * S == pytest.approx(rec["DELTA"], rel=1e-9)
    assert option.Gamma(False, True) * 100.0 == pytest.approx(rec["GAMMA"], rel=1e-9, abs=1e-12)
    assert option.Vega(True, True) == pytest.approx(rec["VEGA"], rel=1e-9)


def quantlib_baw(call, S, K, sigma, r, q, days):
    """QuantLib's Barone-Adesi-Whaley value and its central differences, one unit: delta and gamma at
    S +- S / 1e5, vega per vol point at sigma +- 1e-4, rho per 1 % at r +- 1e-5."""
    ql.Settings.instance().evaluationDate = REF
    spot, vol, rate = ql.SimpleQuote(S), ql.SimpleQuote(sigma), ql.SimpleQuote(r)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(spot),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, ql.QuoteHandle(rate), DC, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), ql.QuoteHandle(vol), DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(process))

    def at(quote, x):
        old = quote.value()
        quote.setValue(x)
        value = option.NPV()
        quote.setValue(old)
        return value

    pv, h = option.NPV(), S * 1e-5
    up, down = at(spot, S + h), at(spot, S - h)
    return dict(pv=pv, delta=(up - down) / (2.0 * h), gamma=(up - 2.0 * pv + down) / (h * h),
                vega=(at(vol, sigma + 1e-4) - at(vol, sigma - 1e-4)) / 2e-4 / 100.0,
                rho=(at(rate, r + 1e-5) - at(rate, r - 1e-5)) / 2e-5 / 100.0)


# (call, S, K, sigma, r, q, days)
BAW_CASES = [
    # At 1 % volatility the critical price is 0.2 % above the spot: Gamma(False, True) took the
    # delta's change over a thousandth of the spot and read 2.565 per unit (QuantLib 2.382).
    (True, 100.0, 100.0, 0.01, 0.02, 0.05, 120),
    (False, 100.0, 100.0, 0.25, 0.04, 0.0, 365),
    (False, 85.0, 100.0, 0.25, 0.06, 0.0, 365),  # in the money, early exercise near
    (False, 100.0, 90.0, 1.50, 0.04, 0.02, 365),
    # Beyond the critical price the approximation exercises at once: its value is the payoff, delta 1,
    # gamma, vega and rho 0, as QuantLib's.
    (True, 169.7313, 123.2942, 0.3866, 0.0212, 0.0589, 80),
]


@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("case", BAW_CASES, ids=["vol_1pct_call", "atm_put", "itm_put", "vol_150pct_put",
                                                 "exercised_call"])
def test_barone_adesi_whaley_greeks_are_its_own(case, side):
    """Method 1's American Greeks are the derivatives of its own approximation's price."""
    call, S, K, sigma, r, q, days = case
    N = 30000.0
    ref, atm = quantlib_baw(*case), quantlib_baw(call, K, K, sigma, r, q, days)
    option = build(*case, side, N, 1)
    rec = records(option)
    assert rec["PV"] == pytest.approx(side * N * ref["pv"], rel=2e-4)
    assert rec["DELTA"] == pytest.approx(side * N * S * ref["delta"], rel=2e-3, abs=1e-4 * N * S)
    assert option.Delta(True, True) == pytest.approx(side * N * ref["delta"], rel=2e-3, abs=1e-4 * N)
    gamma_floor = 1e-3 * N * S * atm["gamma"]
    assert rec["GAMMA"] == pytest.approx(side * N * S * ref["gamma"], rel=0.01, abs=gamma_floor)
    assert option.Gamma(False, True) * 100.0 == pytest.approx(side * N * S * ref["gamma"], rel=0.01, abs=gamma_floor)
    assert rec["VEGA"] == pytest.approx(side * N * ref["vega"], rel=0.01, abs=1e-3 * N * atm["vega"])
    assert option.Rho(True) == pytest.approx(side * N * ref["rho"], rel=0.01, abs=1e-3 * N * abs(atm["rho"]))
