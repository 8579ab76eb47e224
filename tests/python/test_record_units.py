"""Every bump-defined record an adapter hands out carries the unit code that matches its figure. The
reference is a value the adapter reports (its PV, NPV or priced-on-a-curve value; a repo's interest
and end nominal) under a market object or trade rate bumped and rebuilt here, so it does not depend on
the record under test: a record per basis point is the value change for
1 bp (1e-4), per percent for 0.01, per basis point squared the second difference over 1e-8, and in
years a value change relative to the value. Signs and the exact bump (par or zero rates, central or
one-sided) are the record's own; the table checks the scale the unit code claims, which a wrong code
misses by a factor of 100 or more."""
import json
import os

import pytest

import kez
import kez_testhooks as hooks
from rates_market import flat_curve

REF = "2025-01-15"
TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]
CALENDAR = kez.MCalendar()
H = 1e-4
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "structured_products")

# What one unit of the code is in decimal rate (vol) units; a pure number (a convexity relative to the
# value, in years squared) and years take the derivative as it is.
SCALE = {kez.UnitCode_CCY_PER_BP: 1e-4, kez.UnitCode_CCY_PER_PCT: 1e-2, kez.UnitCode_CCY_PER_BP2: 1e-8,
         kez.UnitCode_YEAR: 1.0, kez.UnitCode_COUNT: 1.0, kez.UnitCode_CCY_PER_PCT_BP: 1e-2 * 1e-4}


@pytest.fixture(autouse=True)
def cpu(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def value(records, name="PV"):
    return next(r.value for r in records if r.metric_name == name and r.bucket_spec.isTotal())


def pick(records, name, label=""):
    """The record of a metric by its bucket label or, failing that, its description."""
    found = [r for r in records if r.metric_name == name and label in ("", r.bucket_spec.bucket_value, r.description)]
    assert found, f"no {name} {label} record among {sorted({r.metric_name for r in records})}"
    return found[0]


def central(f, x, h=H):
    up, down, mid = f(x + h), f(x - h), f(x)
    return (up - down) / (2 * h), (up - 2 * mid + down) / (h * h), mid


# ------------------------------------------------------------------------------------------ builders

def swap_curve(rate):
    calendar = kez.MCalendar("", "SWA", json.dumps([]))
    return kez.MYieldCurve(REF, json.dumps(TENORS), json.dumps([rate] * 7), 2, calendar, 0, ""), calendar


def vanilla_swap(rate=0.025, coupon=0.01, margin=0.0):
    curve, calendar = swap_curve(rate)
    c, e = calendar.getHandler(), curve.getHandler()
    swap = kez.MVanillaSwap(REF, REF, "2030-01-15", REF, -1, 1e6, coupon, margin, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)
    return swap


def swap_case():
    # A 5-year swap on 1e6 (coupon 1 %, curve 2.5 %): the curve moved in parallel for DV01, duration
    # (per unit of notional), convexity and the key-rate buckets; the fixed coupon alone moved for
    # PVBP, the fixed leg's basis-point value (the two legs' together nearly cancel).
    adapter = kez.VanillaSwapAdapter(vanilla_swap(), "IRS1", "T1", "BOOK")
    d1, d2, _ = central(lambda r: adapter.calculatePriceWithCurve(swap_curve(r)[0]), 0.025)
    dc, _, _ = central(lambda c: value(kez.VanillaSwapAdapter(vanilla_swap(coupon=c)).calculateValuationMetrics()),
                       0.01)
    kez.cvar.VanillaSwapAdapter_krd_calculation_enabled_ = True
    try:
        risk = adapter.calculateRiskMetrics()
    finally:
        kez.cvar.VanillaSwapAdapter_krd_calculation_enabled_ = False
    krd = [r for r in risk if r.metric_name == "KRD"]
    return [(pick(risk, "DV01", "DV01"), d1), (pick(risk, "DV01", "PVBP"), dc), (pick(risk, "DURATION"), d1 / 1e6),
            (pick(risk, "EFFECTIVE_DURATION"), d1 / 1e6),
            # the adapter's second difference moves the curve's own quotes, this one its zero rates
            (pick(risk, "CONVEXITY"), d2, 0.5)] + [(r, None) for r in krd] + [("sum", krd, d1)]


def bond_adapter(rate):
    adapter = kez.BondAdapter(kez.MFixedRateBond("2025/01/15", "2030/01/15", 1, 0.03, 3, "2025/01/15", 100.0, 1),
                              "B1")
    curve = flat_curve(rate, "2025/01/15")
    adapter.setValuationCurve(curve)
    adapter._kept = curve
    return adapter


def bond_case():
    # A 5-year 3 % annual bond on a flat 2.5 % continuous curve: the curve moved in parallel.
    d1, _, pv = central(lambda r: value(bond_adapter(r).calculateValuationMetrics()), 0.025)
    risk = bond_adapter(0.025).calculateRiskMetrics()
    return [(pick(risk, "DV01"), d1), (pick(risk, "DELTA"), d1), (pick(risk, "EFFECTIVE_DURATION"), d1 / pv),
            (pick(risk, "DURATION"), d1 / pv)]


def bond_future_adapter():
    # Three deliverable bonds, contract 1e6 traded at 97, on flat continuous curves.
    calendar = kez.MCalendar()
    future = kez.MBondFuture(calendar, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, 1e6)
    bonds = [kez.MFixedRateBond(calendar, "2025/03/17", "2034/11/15", 1, 0.025, 1),
             kez.MFixedRateBond(calendar, "2025/03/17", "2035/02/15", 1, 0.031, 1),
             kez.MFixedRateBond(calendar, "2025/03/17", "2033/08/15", 1, 0.028, 1)]
    adapter = kez.BondFutureAdapter(future, "T2406", "TR1")
    adapter.SetDeliverableBonds(bonds)
    adapter.setTradeAttribute("fut_traded_price", "97")
    curve = flat_curve(0.021, "2025-03-17")
    adapter.setValuationCurve(curve)
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    adapter._kept = (calendar, future, bonds, curve)
    return adapter


def bond_future_case():
    adapter = bond_future_adapter()
    d1, d2, pv = central(lambda r: adapter.calculatePriceWithCurve(flat_curve(r, "2025-03-17")), 0.021)
    risk = adapter.calculateRiskMetrics()
    # the convexity is the second difference relative to the position value
    return [(pick(risk, "DV01"), d1), (pick(risk, "CONVEXITY"), d2 / pv)]


OPTION_REF, OPTION_EXPIRY = "2025-01-02", "2026-01-02"


def option_curve(rate):
    return kez.MYieldCurve(OPTION_REF, json.dumps(["2026-01-02", "2030-01-02", "2035-01-02"]),
                           json.dumps([rate] * 3), 366, 1, 2)


def vanilla_option(vol=0.2, rd=0.0, rf=0.0):
    return kez.MVanillaOption(0, OPTION_REF, 100.0, OPTION_EXPIRY, OPTION_EXPIRY, 105.0, rd, rf, vol, OPTION_REF, 1,
                              0, 1, 1, 100.0, 10000, 0.0, CALENDAR.getHandler())


def listed_option_adapter(cls, vol, rate=0.03):
    rates = option_curve(rate)
    strikes = [10.0, 100.0, 1000.0] * 2
    expiries = [OPTION_EXPIRY] * 3 + ["2030-01-02"] * 3
    surface = kez.MVolSurface(OPTION_REF, 100.0, json.dumps(expiries), json.dumps([0] * 6), json.dumps(strikes),
                              json.dumps([0.0] * 6), rates, 0.01, 0, CALENDAR, 0, "", json.dumps([vol] * 6), 3, True)
    option = vanilla_option()
    adapter = cls(option.getHandler(), "000300.SH", "OPT", "T1")
    adapter.setDiscountCurve(rates.getHandler())
    adapter.setVolSurface(surface.getHandler())
    adapter._kept = (rates, surface, option)
    return adapter


def listed_option_case(cls):
    def case():
        dv, _, _ = central(lambda v: value(listed_option_adapter(cls, v).calculateValuationMetrics()), 0.2)
        return [(pick(listed_option_adapter(cls, 0.2).calculateRiskMetrics(), "VEGA"), dv)]
    return case


def fx_option_adapter(vol=0.2, rd=0.0, rf=0.0):
    option = vanilla_option(vol, rd, rf)
    adapter = kez.CreateFXOptionsAdapter(kez.GetUnderlyingVanillaOption(option), "I1")
    adapter._kept = option
    return adapter


def equity_option_case():
    # The volga is the second difference in volatility: per vol point of vega and per bp of vol.
    dv, dvv, _ = central(lambda v: value(listed_option_adapter(kez.EquityOptionAdapter, v)
                                         .calculateValuationMetrics()), 0.2, h=1e-3)
    risk = listed_option_adapter(kez.EquityOptionAdapter, 0.2).calculateRiskMetrics()
    return [(pick(risk, "VEGA"), dv), (pick(risk, "VOLGA"), dvv)]


def fx_option_case():
    pv = lambda a: value(a.calculateValuationMetrics())
    dv, dvv, _ = central(lambda v: pv(fx_option_adapter(vol=v)), 0.2, h=1e-3)
    drd, _, _ = central(lambda r: pv(fx_option_adapter(rd=r)), 0.0)
    drf, _, _ = central(lambda r: pv(fx_option_adapter(rf=r)), 0.0)
    risk = fx_option_adapter().calculateRiskMetrics()
    return [(pick(risk, "VEGA"), dv), (pick(risk, "RHO", "Rho CCY2"), drd), (pick(risk, "PHI", "Phi CCY2"), drf),
            (pick(risk, "VOLGA", "Volga CCY2"), dvv)]


FX_REF = "2025-01-15"


def fx_discount(rate):
    return kez.MYieldCurve(FX_REF, json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"]), json.dumps([rate] * 3),
                           366, 1, 2)


def fx_forward_adapter(rate=0.018):
    # One year USD/CNY outright on 1e6 at 7.10 against points of -1800 (a forward of 6.92).
    forward = kez.MFXForwardOutright(7.1, 1e6, FX_REF, "2025-01-17", "2026-01-15", "USD/CNY")
    adapter = kez.FXForwardSwapAdapter(forward, "USDCNY")
    calendar = kez.MCalendar()
    points = kez.MFXForwardPointsCurve(FX_REF, json.dumps(["365D"]), json.dumps([-1800.0]), 7.10, 2,
                                       calendar.getHandler(), "USD/CNY", 10000.0)
    curve = fx_discount(rate)
    adapter.setForwardPointsCurve(points)
    adapter.setDiscountCurve(curve)
    adapter.setFxRate(7.10)
    adapter._kept = (forward, calendar, points, curve)
    return adapter


def fx_forward_case():
    # The forward's value moves with the discount curve only (its forward comes from the points), so
    # the DV01 and the domestic rho measure the same slope, per basis point and per percent.
    pv = lambda a: a.computePvUnderScenario(a.buildAdapterBaseScenario())
    d1, _, _ = central(lambda r: pv(fx_forward_adapter(r)), 0.018)
    risk = fx_forward_adapter().calculateRiskMetrics()
    return [(pick(risk, "DV01"), d1), (pick(risk, "RHO", "Rho CCY1"), d1)]


def ndf_adapter(discount=0.018):
    # A one-year USD/CNY NDF bought on 1e6 at 7.00 against points of -1800 (a forward of 6.92), settled
    # in USD; the CNY curve is the discount curve, USD 3 %.
    ndf = kez.MFXNDF(FX_REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY", "USD")
    adapter = kez.FXNDFAdapter(ndf, "USDCNY")
    calendar = kez.MCalendar()
    points = kez.MFXForwardPointsCurve(FX_REF, json.dumps(["365D"]), json.dumps([-1800.0]), 7.10, 2,
                                       calendar.getHandler(), "USD/CNY", 10000.0)
    curves = (fx_discount(0.03), fx_discount(discount))
    adapter.setCurves(curves[0], curves[0], curves[1], curves[1])
    adapter.setForwardPointsCurve(points)
    adapter.setFxRate(7.10)
    adapter._kept = (ndf, calendar, points, curves)
    return adapter


def ndf_case():
    pv = lambda a: value(a.calculateValuationMetrics())
    d1, _, base = central(lambda r: pv(ndf_adapter(discount=r)), 0.018)
    # A rate curve that replaces the adapter's moves the forward by covered parity, F DF_usd / DF_cny,
    # so either rate moves the value by F x notional x DF x (one year) per unit of rate.
    df = base / ((6.92 - 7.0) * 1e6)
    risk = ndf_adapter().calculateRiskMetrics()
    return [(pick(risk, "DV01"), d1), (pick(risk, "RHO", "Rho CCY1"), 6.92 * 1e6 * df),
            (pick(risk, "RHO", "Rho CCY2"), 6.92 * 1e6 * df), (pick(risk, "VEGA"), None)]


def xccy_adapter(usd=0.04, spread=0.0):
    # Three years, receive USD 4 % fixed on 1e6, pay SHIBOR3M plus the spread on 7.1e6 CNY, values in CNY.
    calendar = kez.MCalendar("", "CNY", "[]")
    cny = kez.MYieldCurve(FX_REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    usd_curve = kez.MYieldCurve(FX_REF, '["1Y","5Y","10Y"]', json.dumps([usd] * 3), 2, calendar, 1, "")
    c = calendar.getHandler()
    base = kez.MCurrencySwapLeg(0.04, "SOFR", usd_curve.getHandler(), c, 4)
    term = kez.MCurrencySwapLeg("SHIBOR3M", cny.getHandler(), cny.getHandler(), c, "", "", -1, spread)
    swap = kez.MXCurrencySwap(FX_REF, "2025-01-16", "2028-01-16", 1e6, base, term, 1, 7.1)
    adapter = kez.XCurrencySwapAdapter(swap)
    adapter._kept = (calendar, cny, usd_curve, base, term, swap)
    return adapter


def xccy_case():
    # DV01 is the base (USD) leg's: the USD curve moved; PVBP the term leg's: its spread moved.
    pv = lambda a: value(a.calculateValuationMetrics())
    du, _, _ = central(lambda r: pv(xccy_adapter(usd=r)), 0.04)
    ds, _, _ = central(lambda m: pv(xccy_adapter(spread=m)), 0.0)
    risk = xccy_adapter().calculateRiskMetrics()
    return [(pick(risk, "DV01", "DV01"), du, 0.15), (pick(risk, "DV01", "PVBP"), ds)]


CDS_REF = "2025-01-02"
CDS_PILLARS = ["2026-01-02", "2027-01-04", "2030-01-02", "2035-01-02"]


def cds_adapter(spread_bp=120.0, rate=0.03):
    # A 1e7 CDS to 2028-12-20 paying 100 bp on a flat 120 bp credit curve; the credit curve is always
    # bootstrapped on the 3 % curve, so moving the yield curve leaves the hazard rates alone.
    base = kez.MYieldCurve(CDS_REF, json.dumps(CDS_PILLARS), json.dumps([0.03] * 4), 366, 1, 2)
    curve = kez.MYieldCurve(CDS_REF, json.dumps(CDS_PILLARS), json.dumps([rate] * 4), 366, 1, 2)
    credit = kez.MCreditCurve(CDS_REF, json.dumps({"1Y": spread_bp, "3Y": spread_bp, "5Y": spread_bp}), base, 0.4,
                              3, 2)
    cds = kez.MCreditDefaultSwap(1e7, "2025/01/02", "2028/12/20", "2025/01/02", 0.01, 0.4, None)
    adapter = kez.CdsAdapter(cds, "CDS1", "T1", "BOOK")
    adapter.setCreditCurve(credit)
    adapter.setYieldCurve(curve)
    adapter.setNotional(1e7)
    adapter._kept = (base, curve, credit, cds)
    return adapter


def cds_case():
    pv = lambda a: value(a.calculateValuationMetrics())
    ds, _, _ = central(lambda s: pv(cds_adapter(spread_bp=s * 1e4)), 0.012)
    dr, _, _ = central(lambda r: pv(cds_adapter(rate=r)), 0.03)
    risk = cds_adapter().calculateRiskMetrics()
    return [(pick(risk, "CS01"), ds), (pick(risk, "DV01", ""), dr)]


MM_REF = "2025-01-02"


def mm_curve(rate):
    return kez.MYieldCurve(MM_REF, json.dumps(["2035-01-02"]), json.dumps([rate]), 366, 1, 2)


FRA = hooks.HookForwardRateAgreement(MM_REF, "2025-04-02", "2025-07-02", "3M", 0.02, 1e6)


def fra_adapter(rate=0.025):
    adapter = kez.FRAAdapter(FRA.getHandler(), 1e6)
    curve = mm_curve(rate)
    adapter.setDiscountCurve(curve)
    adapter._kept = curve
    return adapter


def fra_case():
    d1, _, _ = central(lambda r: value(fra_adapter(r).calculateValuationMetrics()), 0.025)
    return [(pick(fra_adapter().calculateRiskMetrics(), "DV01"), d1)]


def repo_adapter(repo_rate=0.02):
    # A one-year repo of 1e6 at 2 % against a two-year bond; its rate records move with the contract
    # rate: the interest earned (REPO_INCOME) and the end nominal, 1e6 x (1 + rate x 1).
    bond = kez.MBond("2025/01/02", "2027/01/02", 1, 0.03, 3, "2025/01/02", 100.0, 1)
    product = kez.MRepurchaseProduct("2025/01/02", "2025/01/02", "2026/01/02", repo_rate, 0.03, 1, 1e6, 0, 0.0, bond,
                                     100.0, 0, kez.MCalendar(), 0)
    adapter = kez.RepoAdapter(product, "R1", "T1")
    curve = mm_curve(0.025)
    adapter.setValuationCurve(curve)
    adapter._kept = (bond, product, curve)
    return adapter


def repo_case():
    di, _, _ = central(lambda r: value(repo_adapter(r).calculateValuationMetrics(), "REPO_INCOME"), 0.02)
    de, _, end = central(lambda r: value(repo_adapter(r).calculateValuationMetrics(), "END_NOMINAL"), 0.02)
    risk = repo_adapter().calculateRiskMetrics()
    return [(pick(risk, "DV01"), di), (pick(risk, "DELTA"), di), (pick(risk, "DURATION"), de / end)]


def loan_adapter(rate=0.025):
    # A two-year 3 % deposit of 1e6 with quarterly interest.
    deposit = kez.MLoanAndDepos("2025/01/02", "2025/01/02", "2025/01/02", "2027/01/02", 0.03, 1e6, False, False, 1,
                                4, False, kez.MCalendar(), "[]")
    adapter = kez.LoanAndDeposAdapter(deposit, "L1", "T1")
    adapter.setValuationCurve(mm_curve(rate))
    return adapter


def diro_discount_adapter(rate=0.025):
    adapter = kez.DiroDiscountAdapter(MM_REF, MM_REF, "2026-01-02", 1e6, "D1", "T1")
    adapter.setValuationCurve(mm_curve(rate))
    return adapter


def diro_repo_adapter(rate=0.025):
    # Six months' repo of 1e6 at 2 % against a one-year discount diro; only the discount curve moves.
    adapter = kez.DiroRepoAdapter(MM_REF, MM_REF, "2025-07-02", 1e6, 0.02, "2026-01-02", 1e6, "DR1", "T1")
    curves = (mm_curve(rate), mm_curve(0.025))
    adapter.setDiscountCurve(curves[0])
    adapter.setDiroCurve(curves[1])
    return adapter


def bond_forward_adapter(rate=0.025):
    # A forward to 2026-01-02 on 1e6 of a five-year 3 % annual bond.
    adapter = kez.MBondForwardAdapter(MM_REF, "2030-01-02", 0.03, 1, 100.0, "2026-01-02", 1e6, "BF1", "T1")
    adapter.setDiscountCurve(mm_curve(rate))
    return adapter


def money_market_case(build):
    def case():
        d1, _, _ = central(lambda r: value(build(r).calculateValuationMetrics()), 0.025)
        return [(pick(build().calculateRiskMetrics(), "DV01"), d1)]
    return case


def future_curve(rate, reference):
    return kez.MYieldCurve(reference, json.dumps(["2026-01-02", "2030-01-02", "2035-01-02"]), json.dumps([rate] * 3),
                           366, 1, 2)


def commodity_future_adapter(rate=0.02):
    # 3 lots of 5 t of copper bought at 77500, quoted 78200; the MTM value is discounted on the curve.
    future = kez.MCommodityFuture("CU", "CU2506", 3.0, 5.0, 1, "2025-05-15", "2025-06-30", "2025-06-30", 78000.0,
                                  77500.0, 78200.0, 1)
    adapter = kez.CommodityFutureAdapter(future, "CU2506", "T9", "BOOK")
    adapter.setVolatility(0.25)
    curves = (future_curve(rate, "2025-05-15"), future_curve(0.01, "2025-05-15"))
    adapter.setDiscountCurve(curves[0])
    adapter.setConvenienceYieldCurve(curves[1])
    adapter._kept = (future, curves)
    return adapter


def equity_future_adapter(rate=0.025):
    future = kez.MEquityFuture("000905.SH", "IC2506", 2.0, 200.0, 1, "2025-05-16", "2025-06-30", "2025-06-30",
                               5800.0, 5750.0, 5810.0, 1)
    adapter = kez.EquityFutureAdapter(future, "IC2506", "T1")
    curves = [future_curve(r, "2025-05-16") for r in (rate, 0.012, 0.025)]
    adapter.setDiscountCurve(curves[0])
    adapter.setDividendCurve(curves[1])
    adapter.setFundingCurve(curves[2])
    adapter._kept = (future, curves)
    return adapter


def future_case(build, rate):
    def case():
        d1, _, _ = central(lambda r: value(build(r).calculateValuationMetrics(), "NPV"), rate)
        return [(pick(build(rate).calculateRiskMetrics(), "DV01", "DISCOUNTING"), d1)]
    return case


def structured_adapter(vol):
    definition = kez.MStructuredDerivativeProductDef("EuropeanCall", os.path.join(DATA, "european.yaml"))
    product = kez.MStructuredDerivativeProduct(definition, "2025-01-15", "2025-01-15", "2026-01-15", "2026-01-15",
                                               100.0, 1.0, vol, 1, 0.02, None, None, 0.05, 1, 2, 1, 20000,
                                               '{"Strike": 100}')
    adapter = kez.StructuredDerivativeProductAdapter(product, 1, "usd/cnh", "SDP", "T7")
    adapter.setNotional(1.0)
    return adapter


def structured_case():
    dv, _, _ = central(lambda v: value(structured_adapter(v).calculateValuationMetrics()), 0.2, h=0.01)
    return [(pick(structured_adapter(0.2).calculateRiskMetrics(), "VEGA"), dv)]


CASES = {
    "vanilla swap": swap_case,
    "bond": bond_case,
    "bond future": bond_future_case,
    "equity option": equity_option_case,
    "commodity option": listed_option_case(kez.CommodityOptionAdapter),
    "fx option": fx_option_case,
    "fx forward": fx_forward_case,
    "ndf": ndf_case,
    "cross-currency swap": xccy_case,
    "cds": cds_case,
    "fra": fra_case,
    "commodity future": future_case(commodity_future_adapter, 0.02),
    "equity future": future_case(equity_future_adapter, 0.025),
    "repo": repo_case,
    "loan and deposit": money_market_case(loan_adapter),
    "discount diro": money_market_case(diro_discount_adapter),
    "diro repo": money_market_case(diro_repo_adapter),
    "bond forward": money_market_case(bond_forward_adapter),
    "structured product": structured_case,
}


@pytest.mark.parametrize("name", list(CASES))
def test_bump_records_carry_the_unit_of_their_value(name):
    checks = CASES[name]()
    for check in checks:
        if check[0] == "sum":
            _, records, derivative = check
            assert abs(sum(r.value for r in records)) == pytest.approx(abs(derivative) * 1e-4, rel=0.1), "sum of KRD"
            continue
        record, derivative, tolerance = check if len(check) == 3 else (*check, 0.1)
        assert record.unit_code in SCALE, (record.metric_name, record.description, record.unit_code)
        if derivative is None:
            continue
        expected = abs(derivative) * SCALE[record.unit_code]
        assert abs(record.value) == pytest.approx(expected, rel=tolerance), \
            (record.metric_name, record.description, record.unit_raw, record.value, derivative)


@pytest.mark.parametrize("linear", ["fx forward", "ndf"])
def test_linear_fx_greeks_share_the_option_units(linear):
    # A forward's gamma and vega are 0, so no bump tells their scale: they carry the units the FX option
    # adapter gives its own (gamma per unit of spot, vega per volatility point, checked by the table
    # above), so that a book of both adds them up. Before: vega CCY (per unit of volatility) on the
    # forward, CCY_PER_BP on the NDF, and the NDF's gamma CCY_PER_BP2.
    option = fx_option_adapter().calculateRiskMetrics()
    risk = (fx_forward_adapter() if linear == "fx forward" else ndf_adapter()).calculateRiskMetrics()
    for name, label in (("GAMMA", "Gamma CCY1"), ("GAMMA", "Gamma CCY2"), ("VEGA", "")):
        mine, theirs = pick(risk, name, label), pick(option, name, label)
        assert mine.value == 0.0
        assert int(mine.unit_code) == int(theirs.unit_code), (name, label, mine.unit_raw, theirs.unit_raw)
    vega = pick(risk, "VEGA")
    assert (vega.bump_spec.bump_target, vega.bump_spec.bump_size) == ("VOL", 0.01)


# ------------------------------------------------------------------ records that are no amounts

def cln_adapter():
    # A note on a flat 120 bp credit curve with 40 % recovery: hazard 0.012 / 0.6 = 0.02 by the credit
    # triangle, so the default probability to 2028-12-20 (3.96 years) is 1 - exp(-0.02 x 3.96) = 0.0762.
    base = kez.MYieldCurve(CDS_REF, json.dumps(CDS_PILLARS), json.dumps([0.03] * 4), 366, 1, 2)
    credit = kez.MCreditCurve(CDS_REF, json.dumps({"1Y": 120.0, "3Y": 120.0, "5Y": 120.0}), base, 0.4, 3, 2)
    bond = kez.MFixedRateBond(CALENDAR, "2025/01/02", "2028/12/20", 1, 0.035, 1)
    cds = kez.MCreditDefaultSwap(1e7, "2025/01/02", "2028/12/20", "2025/01/02", 0.01, 0.4, None)
    adapter = kez.MClnAdapter(bond, cds, "CLN1", "T1")
    adapter.setYieldCurve(base)
    adapter.setCreditCurve(credit)
    adapter._kept = (base, credit, bond, cds)
    return adapter


def valuation(adapter):
    return adapter.calculateValuationMetrics()


# (records, metric, bucket label or description, unit, value or None); a position size in lots, contracts
# or shares is a count, a notional or face amount stays an amount of its currency, a date is the number
# YYYYMMDD and a probability a pure number.
PLAIN_RECORDS = {
    "swap notional": (lambda: valuation(kez.VanillaSwapAdapter(vanilla_swap(), "IRS1", "T1", "BOOK")),
                      "QUANTITY", "", kez.UnitCode_CCY, 1e6),
    "bond lots": (lambda: valuation(bond_adapter(0.025)), "QUANTITY", "", kez.UnitCode_COUNT, None),
    # annual coupons from 2025-01-15: the next one falls a year later
    "bond next coupon date": (lambda: valuation(bond_adapter(0.025)), "NEXT_COUPON_DATE", "", kez.UnitCode_DATE,
                              20260115.0),
    "bond future contracts": (lambda: valuation(bond_future_adapter()), "QUANTITY", "", kez.UnitCode_COUNT, None),
    "equity option contracts": (lambda: valuation(listed_option_adapter(kez.EquityOptionAdapter, 0.2)),
                                "QUANTITY", "", kez.UnitCode_COUNT, None),
    "fx option notional": (lambda: valuation(fx_option_adapter()), "QUANTITY", "Quantity (Notional CCY1 / 名义本金)",
                           kez.UnitCode_CCY, 100.0),
    "cds notional": (lambda: valuation(cds_adapter()), "QUANTITY", "", kez.UnitCode_CCY, 1e7),
    "commodity future lots": (lambda: valuation(commodity_future_adapter()), "QUANTITY", "", kez.UnitCode_COUNT,
                              3.0),
    "equity future lots": (lambda: valuation(equity_future_adapter()), "QUANTITY", "", kez.UnitCode_COUNT, 2.0),
    "cln default probability": (lambda: cln_adapter().calculateCreditRiskMetrics(), "DEFAULT_PROBABILITY", "",
                                kez.UnitCode_PROB, 0.0762),
}


@pytest.mark.parametrize("name", list(PLAIN_RECORDS))
def test_counts_dates_and_probabilities_carry_their_own_unit(name):
    build, metric, label, unit, expected = PLAIN_RECORDS[name]
    record = pick(build(), metric, label)
    assert record.unit_code == unit, (metric, record.description, record.unit_raw, record.unit_code)
    if expected is not None:
        assert abs(record.value) == pytest.approx(expected, rel=0.05), (metric, record.value)
