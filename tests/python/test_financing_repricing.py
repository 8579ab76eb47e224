"""Scenario repricing of the total-return swap, basis swap and repo adapters from Python: the value
under a scenario against the product rebuilt by hand, the shared swap left at its own price, and the
adapters taken by the trade historical VaR as repricing positions."""
import pytest

import kez
from rates_market import flat_curve

TRS_REF = "2025-01-31"


def trs(price=105.0):
    swap = kez.MTotalReturnSwap("2025/01/31", "2025/04/30", 1e6, None, 100.0, None, 0.001, 1, "1M", None, 0)
    swap.setCurrentPrice(price)
    return swap


def trs_adapter(swap):
    adapter = kez.TRSAdapter(swap, "TRS1", "T1")
    curve = flat_curve(0.025, TRS_REF)
    adapter.setDiscountCurve(curve)
    adapter.setFundingCurve(curve)
    adapter.setUnderlyingInfo("F1", "fund")
    return adapter, curve


def scenario(**tables):
    s = kez.UnifiedMarketScenario()
    for name, value in tables.items():
        setattr(s, name, value)
    return s


def basis_swap(estimation, discount, calendar):
    shibor = kez.MRateConvention("SHIBOR3M")
    c = shibor.getHandler()
    e, d = estimation.getHandler(), discount.getHandler()
    return kez.MBasisSwap("2025-01-15", "2025-01-15", "2Y", c, c, e, d, e, d, calendar.getHandler(), 1e6, 0.0025,
                          0.0, -1)


def basis_adapter(rate=0.02):
    calendar = kez.MCalendar("", "USD", "[]")
    curve = flat_curve(rate, "2025-01-15")
    swap = basis_swap(curve, curve, calendar)
    adapter = kez.BasisSwapAdapter(swap, "BS1", "T1")
    for setter in ("setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                   "setTermLegDiscountCurve"):
        getattr(adapter, setter)(curve)
    return adapter, swap, calendar


def repo_adapter():
    bond = kez.MBond("2025/01/06", "2027/01/06", 1, 0.03, 3, "2025/01/06", 100.0, 1)
    product = kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0, bond,
                                     101.25, 1, kez.MCalendar(), 0)
    return kez.RepoAdapter(product, "R1", "T1")


def test_trs_reprices_a_copy_at_the_scenario_price():
    swap = trs()
    adapter, curve = trs_adapter(swap)
    shocked = flat_curve(0.03, TRS_REF)
    got = adapter.reprice(scenario(yield_curves={"CNY_SWAP": shocked}, fund_prices={"F1": 1.25}))
    assert got == pytest.approx(trs(1.25).Price(shocked, shocked), rel=1e-12)
    # The shared swap is still at its own price 105.
    assert swap.Price(curve, curve) == trs(105.0).Price(curve, curve)
    assert adapter.reprice(scenario(is_var_valuation_base=True)) == pytest.approx(swap.Price(curve, curve), rel=1e-12)
    assert list(adapter.getRequiredMarketDataIDs()) == ["CNY_SWAP", "F1"]
    with pytest.raises(ValueError, match="F1"):
        adapter.reprice(scenario(fund_prices={"F1": float("nan")}))
    with pytest.raises(TypeError):
        adapter.reprice({"CNY_SWAP": shocked})


def test_basis_swap_reprices_both_legs_on_its_currency_curve():
    adapter, swap, calendar = basis_adapter()
    shocked = flat_curve(0.027, "2025-01-15")
    # The scenario curve projects both legs; the adapter's discount curves stay.
    by_hand = basis_swap(shocked, flat_curve(0.02, "2025-01-15"), calendar).NPV()
    assert adapter.reprice(scenario(yield_curves={"CNY_SWAP": shocked})) == pytest.approx(by_hand, rel=1e-10)
    assert adapter.reprice(scenario(yield_curves={"USD_SWAP": shocked})) == pytest.approx(swap.NPV(), abs=1e-8)
    assert list(adapter.getRequiredMarketDataIDs()) == ["CNY_SWAP"]


def test_repo_reprices_on_the_scenario_curve():
    adapter = repo_adapter()
    # A type-1 repo (sign -1): its end cash, 1e7 x 101.25 % with 30 days of 1.8 % on Act/365F, on the
    # scenario curve's discount factor to the end date; the start cash changed hands before the curve's date.
    curve = flat_curve(0.03)
    by_hand = -1e7 * 1.0125 * (1 + 0.018 * 30 / 365) * curve.DiscountFactor("2025-02-05")
    assert adapter.reprice(scenario(yield_curves={"CNY_SWAP": curve})) == pytest.approx(by_hand, abs=1e-6)
    assert adapter.reprice(scenario(yield_curves={"CNY_SWAP": flat_curve(0.05)})) != pytest.approx(by_hand)
    with pytest.raises(RuntimeError, match="^RepoAdapter: no yield curve in scenario for reprice$"):
        adapter.reprice(scenario(yield_curves={"EUR_SWAP": flat_curve(0.03)}))
    assert list(adapter.getRequiredMarketDataIDs()) == ["CNY_SWAP"]
    with pytest.raises(TypeError, match="UnifiedMarketScenario"):
        adapter.reprice("CNY_SWAP")


def test_financing_adapters_are_repricing_positions_for_the_trade_var():
    var = kez.MTradeHistoricalVaR(None)
    for position in (trs_adapter(trs())[0], basis_adapter()[0], repo_adapter()):
        assert isinstance(position, kez.IUnifiedRepricing)
        assert var.calculate(position) is not None  # no manager: the result reports the error
