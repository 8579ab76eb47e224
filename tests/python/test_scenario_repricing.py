"""Scenario repricing from Python: every adapter that reprices returns its base value on a scenario
that carries its own market, and, with one input shocked, the value of the position rebuilt by hand on
that input. The rate and FX adapters also go to the trade historical VaR as repricing positions."""
import json
import math

import pytest

import kez

REF = "2025-01-02"


def flat(rate, ref=REF):
    pillars = json.dumps(["2026-01-02", "2040-01-02", "2060-01-02"])
    return kez.MYieldCurve(ref, pillars, json.dumps([rate] * 3), 366, 1, 2)


def scenario(**tables):
    s = kez.UnifiedMarketScenario()
    for name, value in tables.items():
        setattr(s, name, value)
    return s


def done_when_bond():
    # 3 % annual from 2024-06-15 to 2029-06-15, Act/Act ISDA, settled 2025-01-02, face 100.
    bond = kez.MFixedRateBond(REF, "2029-06-15", 1, 0.03, 3, "2024-06-15", 100.0, 6)
    adapter = kez.BondAdapter(bond, "240001.IB", "T1")
    return adapter


def swap_adapter(rate=0.025):
    calendar = kez.MCalendar("", "SWA", json.dumps([]))
    curve = kez.MYieldCurve("2025-01-15", json.dumps(["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]),
                            json.dumps([rate] * 7), 2, calendar, 0, "")
    c, e = calendar.getHandler(), curve.getHandler()
    swap = kez.MVanillaSwap("2025-01-15", "2025-01-15", "2030-01-15", "2025-01-15", -1, 1e6, 0.01, 0.0, c, e, 1, 0,
                            2, 1, 0, 2, 2, 0, 0, 2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3,
                            0.0, 0, "", 0, "", "", "", "", "", "", False, False, True, True, True, False, False, True,
                            True, True, 0, 0, False, 366, False, 366, 0)
    return kez.VanillaSwapAdapter(swap, "IRS1", "T1", "BOOK"), curve, calendar


def test_bond_curve_shock_is_the_price_on_that_curve():
    adapter = done_when_bond()
    for rate in (-0.005, 0.026, 0.08):
        curve = flat(rate)
        assert adapter.reprice(scenario(yield_curves={"CNY_SWAP": curve})) == pytest.approx(
            adapter.calculatePriceWithCurve(curve), rel=1e-12)
    fr007 = flat(0.02)
    assert adapter.reprice(scenario(yield_curves={"CNY_SWAP_FR007": fr007})) == pytest.approx(
        adapter.calculatePriceWithCurve(fr007), rel=1e-12)
    with pytest.raises(RuntimeError, match="^BondAdapter: yield curve not found in scenario: CNY_SWAP$"):
        adapter.reprice(scenario(yield_curves={"EUR_SWAP": flat(0.01)}))


def test_bond_market_mode_clean_prices_and_errors():
    adapter = done_when_bond()
    adapter.setPricingMode(kez.BondAdapter_PricingMode_MARKET)
    s = scenario(scenario_date="2025-01-10", yield_curves={"CNY_SWAP": flat(0.026)})
    with pytest.raises(RuntimeError) as err:
        adapter.reprice(s)
    assert str(err.value) == ("BondAdapter[MARKET]: historical price not found for instrument=240001.IB "
                              "on/before scenario_date=2025-01-10")
    # A clean price per 100 plus the accrued 3 x (200/366 + 1/365) per 100 of face (Act/Act ISDA
    # since 2024-06-15); the bond here has face 100.
    s.bond_clean_prices = {"240001.IB": 99.5}
    assert adapter.reprice(s) == pytest.approx(99.5 + 3.0 * (200 / 366 + 1 / 365), abs=1e-10)
    assert adapter.reprice(s) == pytest.approx(101.14756344, abs=1e-8)
    s.bond_clean_prices = {"240001.IB": float("nan")}
    with pytest.raises(ValueError, match="240001.IB"):
        adapter.reprice(s)
    assert kez.BondAdapter.parsePricingMode("not a mode") == kez.BondAdapter_PricingMode_AUTO


def test_bond_valuation_base_is_its_batch_pv():
    adapter = done_when_bond()
    adapter.setValuationCurve(flat(0.026))
    base = scenario(is_var_valuation_base=True, yield_curves={"CNY_SWAP": flat(0.09)})
    assert adapter.reprice(base) == adapter.computeBatchAlignedPv()


def test_swap_takes_its_own_currencys_curve_only():
    adapter, curve, _ = swap_adapter()
    own = adapter.calculatePriceWithCurve(curve)
    # Without its own currency's curve the scenario is an error naming it, never the base value.
    with pytest.raises(RuntimeError, match="yield curve not found in scenario: CNY_SWAP"):
        adapter.reprice(scenario(yield_curves={"AUD_SWAP": flat(0.09), "EUR_SWAP": flat(0.07)}))
    assert adapter.reprice(scenario(is_var_valuation_base=True)) == pytest.approx(own, rel=1e-12)
    shocked = kez.MYieldCurve("2025-01-15", json.dumps(["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]),
                              json.dumps([0.03] * 7), 2, kez.MCalendar("", "SWB", json.dumps([])), 0, "")
    assert adapter.reprice(scenario(yield_curves={"CNY_SWAP": shocked})) == pytest.approx(
        adapter.calculatePriceWithCurve(shocked), rel=1e-12)
    assert list(adapter.getRequiredMarketDataIDs()) == ["CNY_SWAP"]


def test_equity_spot_and_fund_price_shocks():
    spot = kez.EquitySpotAdapter(kez.MEquitySpot("600000", 1000, 1, "2025-03-10", 10.0, 8.0))
    assert spot.reprice(scenario(equity_prices={"600000": 10.0})) == pytest.approx(10000.0, rel=1e-12)
    assert spot.reprice(scenario(equity_prices={"600000": 10.7})) == pytest.approx(1000 * 10.7, rel=1e-12)
    with pytest.raises(ValueError, match="600000"):
        spot.reprice(scenario(equity_prices={"600000": float("inf")}))


def fx_forward():
    calendar = kez.MCalendar()
    fwd = kez.MFXForwardOutright(7.1, 1e6, "2025-01-15", "2025-01-17", "2026-01-15", "USD/CNY")
    a = kez.FXForwardSwapAdapter(fwd, "USDCNY")
    a.setForwardPointsCurve(kez.MFXForwardPointsCurve("2025-01-15", json.dumps(["365D"]), json.dumps([-1800.0]),
                                                      7.10, 2, calendar.getHandler(), "USD/CNY", 10000.0))
    a.setDiscountCurve(kez.MYieldCurve("2025-01-15", json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"]),
                                       json.dumps([0.018] * 3), 366, 1, 2))
    a.setFxRate(7.10)
    return a, calendar


def test_fx_forward_own_market_and_spot_shock():
    a, _calendar = fx_forward()
    base = a.reprice(a.buildAdapterBaseScenario())
    assert a.reprice(scenario(fx_spots={"USDCNY": 7.10})) == pytest.approx(base, abs=1e-6)
    # 1e6 USD against 7.1e6 CNY at the outright spot + points moved with the spot, discounted one
    # year at 1.8 %: the spot move passes through one for one.
    assert a.reprice(scenario(fx_spots={"USDCNY": 7.25})) - base == pytest.approx(0.15 * 1e6 * math.exp(-0.018),
                                                                                   abs=1e-6)


def test_ndf_own_market_gives_its_base_and_the_spot_moves_it():
    calendar = kez.MCalendar()
    a = kez.FXNDFAdapter(kez.MFXNDF("2025-01-15", "2026-01-13", "2026-01-15", 7.1, 1e6, False, "USD/CNY", "USD"),
                         "USDCNY")
    a.setForwardPointsCurve(kez.MFXForwardPointsCurve("2025-01-15", json.dumps(["365D"]), json.dumps([-1800.0]),
                                                      7.10, 2, calendar.getHandler(), "USD/CNY", 10000.0))
    a.setDiscountCurve(kez.MYieldCurve("2025-01-15", json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"]),
                                       json.dumps([0.018] * 3), 366, 1, 2))
    a.setFxRate(7.10)
    base = a.reprice(a.buildAdapterBaseScenario())
    assert a.reprice(scenario(fx_spots={"USDCNY": 7.10})) == pytest.approx(base, abs=1e-6)
    assert a.reprice(scenario(fx_spots={"USDCNY": 7.25})) != pytest.approx(base, abs=1.0)
    with pytest.raises(ValueError, match="USDCNY"):
        a.reprice(scenario(fx_spots={"USDCNY": float("nan")}))


def test_rate_and_fx_adapters_are_repricing_positions_for_the_trade_var():
    a, _calendar = fx_forward()
    ndf = kez.FXNDFAdapter(kez.MFXNDF("2025-01-15", "2026-01-13", "2026-01-15", 7.1, 1e6, False, "USD/CNY", "USD"),
                           "USDCNY")
    swap, _curve, _cal = swap_adapter()
    var = kez.MTradeHistoricalVaR(None)
    for position in (a, ndf, done_when_bond(), swap):
        assert isinstance(position, kez.IUnifiedRepricing)
        result = var.calculate(position)  # no manager: the result reports the error, no TypeError
        assert result is not None
