"""Every option adapter's DELTA, GAMMA and VEGA records are the option's own figures, whatever its method.

The commodity and FX adapters differenced options re-created at spots a hundred-thousandth apart: an
American tree (method 4) moves its nodes with the spot, so the put below (S 95, K 100, 25 %, one
year, N 1,000) had GAMMA 0.0 and DELTA -534.08 beside the tree's own -507.89 (QuantLib's grid
-507.2). Method 7 fell back to the European value on the last day, and where the immediate exercise
is worth more it shows that payoff but gave the European delta beside it.

References: QuantLib 1.44's FdBlackScholesVanillaEngine (1000 x 1000), its delta() and gamma() from
its grid, vega the central difference of its NPV at sigma +- 1 point, per vol point; flat continuous
Act/365 Fixed curves. Commodity records: DELTA N delta, GAMMA N gamma (per unit of price), VEGA per
vol point, as the FX adapter's CCY1 records; equity records DELTA N S delta, GAMMA N S gamma. A sold option's records are -long.
"""
import pytest

import kez

ql = pytest.importorskip("QuantLib")

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
N = 1000.0


def quantlib_fd(call, S, K, sigma, r, q, days):
    ql.Settings.instance().evaluationDate = REF
    vol = ql.SimpleQuote(sigma)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), ql.QuoteHandle(vol), DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 1000, 1000))
    out = dict(delta=option.delta(), gamma=option.gamma())
    vol.setValue(sigma + 0.01)
    up = option.NPV()
    vol.setValue(sigma - 0.01)
    down = option.NPV()
    out["vega"] = (up - down) / 2.0
    return out


def records(adapter):
    out = {}
    for r in adapter.calculateValuationMetrics() + adapter.calculateRiskMetrics():
        out.setdefault(r.metric_name, r.value)
    return out


# (call, S, K, sigma, r, q, days): at the money, a put in the money, a call out of it with a yield.
TERMS = [
    (False, 95.0, 100.0, 0.25, 0.04, 0.0, 365),
    (False, 50.0, 55.0, 0.35, 0.03, 0.02, 180),
    (True, 100.0, 110.0, 0.30, 0.02, 0.05, 120),
]


@pytest.mark.parametrize("method", [1, 4, 6, 7])
@pytest.mark.parametrize("terms", TERMS, ids=["atm-put", "itm-put", "otm-call-yield"])
@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
def test_adapter_records_are_the_options_own_greeks(method, terms, side):
    call, S, K, sigma, r, q, days = terms
    T = days / 365.0
    option = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, r, q, S, side, N, 1, method)
    unit_delta = option.Delta(True, True)                    # N delta, signed by the side
    unit_gamma = option.Gamma(False, True) * 100.0 / S       # N gamma
    vega = option.Vega(True, True)
    commodity = records(kez.CommodityOptionAdapter(option.getHandler(), "CU", "X"))
    equity = records(kez.EquityOptionAdapter(option, "X"))
    fx = {}
    for rec in kez.FXOptionsAdapter(option.getHandler(), "USDCNY").calculateRiskMetrics():
        fx.setdefault((rec.metric_name, rec.description), rec.value)
    # Each route gives the product's figure.
    assert commodity["DELTA"] == pytest.approx(unit_delta, rel=1e-9, abs=1e-9)
    assert commodity["GAMMA"] == pytest.approx(unit_gamma, rel=1e-9, abs=1e-9)
    assert commodity["VEGA"] == pytest.approx(vega, rel=1e-9, abs=1e-9)
    assert equity["DELTA"] == pytest.approx(unit_delta * S, rel=1e-9, abs=1e-9)
    assert equity["GAMMA"] == pytest.approx(unit_gamma * S, rel=1e-9, abs=1e-9)
    assert equity["VEGA"] == pytest.approx(vega, rel=1e-9, abs=1e-9)
    assert fx[("DELTA", "Delta CCY1")] == pytest.approx(unit_delta, rel=1e-9, abs=1e-9)
    assert fx[("GAMMA", "Gamma CCY1")] == pytest.approx(unit_gamma, rel=1e-9, abs=1e-9)
    assert fx[("VEGA", "Vega")] == pytest.approx(vega, rel=1e-9, abs=1e-9)
    # And that figure is the option's: QuantLib's grid, the side's sign.
    ref = quantlib_fd(call, S, K, sigma, r, q, days)
    assert commodity["DELTA"] == pytest.approx(side * N * ref["delta"], rel=0.02)
    assert commodity["GAMMA"] == pytest.approx(side * N * ref["gamma"], rel=0.05)
    assert commodity["VEGA"] == pytest.approx(side * N * ref["vega"], rel=0.03)


# A deep put on its last day (one day left): the immediate exercise K - S is worth more than the
# European value K e^(-rT) - S + (a time value below K (1 - e^(-rT))), and method 7 shows it.
# The payoff K - S has delta -1 and no gamma, vega, rho or theta; the European delta beside it was
# N(d1) - 1 = -0.99937 for S 95, 30 %, r 20 %.
@pytest.mark.parametrize("S, r, sigma", [(95.0, 0.20, 0.30), (90.0, 0.30, 0.50)])
@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
def test_method7_exercised_at_once_has_the_payoffs_greeks(S, r, sigma, side):
    K, T = 100.0, 1.0 / 365.0
    option = kez.MVanillaOption(1, K, sigma, T, T, r, 0.0, S, side, N, 1, 7)
    assert abs(option.Price(True)) == pytest.approx(N * (K - S), rel=1e-12)
    assert option.Delta(True, True) == pytest.approx(-side * N, rel=1e-12)
    assert option.Delta(True, False) == pytest.approx(-1.0, rel=1e-12)
    for figure in (option.Gamma(False, True), option.Vega(True, True), option.Rho(True), option.Theta(True, True)):
        assert figure == 0.0
    rec = records(kez.CommodityOptionAdapter(option.getHandler(), "CU", "X"))
    assert rec["DELTA"] == pytest.approx(-side * N, rel=1e-12)
    assert rec["GAMMA"] == 0.0


# The same put under method 6 shows the grid's value on its last day, and its delta is that grid's:
# QuantLib's grid, on which the put is exercised at once (delta -1), not the European N(d1) - 1 =
# -0.99937 that method 7 falls back to (method 6 gave the European delta beside its grid price).
@pytest.mark.parametrize("S, r, sigma", [(95.0, 0.20, 0.30), (90.0, 0.30, 0.50)])
@pytest.mark.parametrize("side", [1, -1], ids=["bought", "sold"])
def test_method6_on_its_last_day_has_its_grids_delta(S, r, sigma, side):
    K, T = 100.0, 1.0 / 365.0
    option = kez.MVanillaOption(1, K, sigma, T, T, r, 0.0, S, side, N, 1, 6)
    ref = quantlib_fd(False, S, K, sigma, r, 0.0, 1)
    assert option.Delta(True, False) == pytest.approx(ref["delta"], abs=5e-5)
    assert option.Delta(True, True) == pytest.approx(side * N * ref["delta"], abs=5e-2)
    rec = records(kez.CommodityOptionAdapter(option.getHandler(), "CU", "X"))
    assert rec["DELTA"] == pytest.approx(side * N * ref["delta"], abs=5e-2)
