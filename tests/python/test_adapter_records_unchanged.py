"""Every risk adapter's records stay as they were while the metrics layer is reshaped.

This is a regression guard for a refactor (family bases, files moved into folders, helpers moved to
their own headers), so the reference is by design the output of the code before the reshaping, not
an independent computation: the figures themselves are checked against closed forms and QuantLib by
the adapters' own suites. Each case below builds one adapter from the set-up functions of those
suites, calls every method that returns a list of records without arguments, and compares each
record field by field (metric, value, currency, unit, bucket, bump, risk class and factor,
provenance and its detail, dates, order) with the copy in data/adapter_records.json. Floats are
stored with repr and compared exactly; NaN equals NaN. A method that raises is stored as its
exception class and message (without the source location, which moves with the code;
a record's reason that quotes a library error is stored without it too).

The stored copy is written, not compared, when KEZ_RECORDS_CAPTURE=1 is set:

    KEZ_RECORDS_CAPTURE=1 PYTHONPATH=<build>/python:<build>/tests/python/modules \\
        python3 -m pytest -q tests/python/test_adapter_records_unchanged.py

The copy in the repository was captured from the library before the reshaping started; rows that
deliberate mends have moved since were captured again, each change checked independently in its own
suite: the FX options' first-currency records (leg CCY1) carry CCY1 as currency, the currency of
their amounts, where the capture had the premium currency (test_option_explain_inputs.py); the CDS
DV01s are the value lost on a rise (bumped repricing), its premium leg on the swap's Act/360 and
its accrued premium the first row's (hand sums and QuantLib's MidPointCdsEngine), the swap's PVBP
and annuity the fixed leg's (hand sums, the fixed coupon moved), and the FX forward's and NDF's
CCY2 deltas labelled with the currency of their amount, CCY1 (test_cds_swap_fx_record_rules.py,
tests/crosscheck/test_cds_adapter.py, test_dv01_cs01_signs.py); the bond and bond-future adapters'
VaR, ES, PFE and EE values, when the rate scenario curves began at the base curve's own discount
factors (a zero shock gives back the base curve at every pillar; checked against a Monte Carlo of
that model in tests/crosscheck/test_scenario_exposure.py); the bond forward's DV01, the value lost
on a 1bp rise, its sign turned (test_financing_forward_and_seasoned_funding.py); the bond adapters'
and bond future's figures once a short first period paid its part of the coupon and a CHN bond's
curve flows the regular coupon, convexity face-free, CS01 without a spread curve NaN (QuantLib,
test_bond_adapter.py, tests/crosscheck/test_bonds_schedule.py); the CDS's and the credit-linked
note's ACCRUED_INTEREST, the CDS's CLEAN_MTM and PREMIUM flow once the premium receiver held the
accrued, and the swap's rate-split effects in currency with the unified PRICE_CHANGE_PNL and
TIME_CARRY_PNL no longer adding them to CURVE_PNL and CARRY_PNL (hand sums and QuantLib's
CreditDefaultSwap with the accrual rebate, test_cds_clean_value_and_effect_units.py,
tests/crosscheck/test_cds_adapter.py); the bond future's carry records when its tick value does not read,
once a failing figure kept the description its declaration gives ("Futures Carry ((Coupon Income -
Funding Cost) / Conversion Factor)", "Coupon Income (from CTD)") instead of an "(ERROR: calculation
exception)" text of its own (BondFutureAdapterTest.FailingFiguresKeepTheirDeclaredRecords), and the
bond adapter's CONVEXITY, DV01 and CS01 stand-ins, which gained the bump their computed records carry
once a figure's stand-in was its declared record (FiguresTest), and the bond adapter's Campisi section
against the previous day, whose closing price change fails in the "failing previous curve" case: each
of its declared figures stands in (Rate Level, Credit Spread and Carry Effect) where one Rate Level
Effect row stood for the whole section (BondAttribution.CampisiHorizonFigureThatFailsStandsInAlone
checks that a failing Campisi figure stands in for itself); and, captured again together after one
round of mends of the trades' own terms and second routes: the bond future's cheapest deliverable,
fair value, basis and labels once the basket was a set (test_bond_face_and_basket.py), its short's
signed clean value and switch risk in money (test_bond_accrual_ex_coupon_and_short_future.py), every
bond on a curve giving its DISCOUNTED_PV record so a book sums them, the bond's DAILY_PNL and daily
window as the change of its PV on the curves with the explain's gap in the residual
(tests/crosscheck/test_pnl_is_change_of_pv.py), the repo valued as its end cash on the curve with the
shared DV01 rule, the swap adapter's PV with the payment lag and its P&L moving every curve role
(test_swap_routes.py), compounded and zero-coupon floating legs paying the curve's growth and
margins read in basis points (test_swap_terms.py), the digital's THETA as its own daily decay
(test_option_position_terms.py) and an option's COST_BASIS without a trade premium NaN with its
reason (test_option_position_records.py); and, captured again after a second such round: the
explain parts of a P&L that no route computed NaN with their reason instead of 0.0
(tests/crosscheck/test_pnl_is_change_of_pv.py), a callable's CONVEXITY the bond's measure in years
squared (test_callable_bond_risk.py), a book's DISCOUNTED_PV naming the members valued without a
curve (test_bond_accrual_ex_coupon_and_short_future.py), a book's missing figure naming its first
member's reason (test_fund_without_nav_risk.py) and the commodity option adapters' Greeks the
option's own (test_option_adapters_read_product_greeks.py). Every date
the cases use is written in the case (curve reference dates, trade and value dates), so that no
record depends on the day the test runs.
"""
import json
import math
import os
import re

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

import test_basis_xccy as basis_suite
import test_bonds
import test_bond_future_adapter as bond_future_suite
import test_credit_adapters as credit_suite
import test_facades_bonds_credit as bonds_credit_facades
import test_facades_equity_fund as equity_fund_facades
import test_facades_fx_options as fx_option_facades
import test_facades_portfolios as portfolio_facades
import test_facades_rates as rate_facades
import test_financing_adapters as financing_suite
import test_fund_adapter as fund_suite
import test_fx_position_adapters as fx_position_suite
import test_money_market_adapters as money_market_suite
import test_option_adapters as option_suite
import test_option_future_adapter_units as option_future_suite
import test_portfolio_bond_risk as portfolio_risk_suite
import test_swap_adapter_classes as swap_suite
import test_swap_cds_fx_adapter_rules as swap_rules_suite

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "adapter_records.json")
CAPTURE = os.environ.get("KEZ_RECORDS_CAPTURE") == "1"


def plain(fixture):
    """The function under a pytest fixture, so that a case can build the suite's market itself."""
    return getattr(fixture, "__wrapped__", fixture)


# ---------------------------------------------------------------- the adapters, from their suites' fixtures

def _bond_on_curve():
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B1", "T1")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve())
    return adapter


def _bond_short_on_every_curve():
    # A short of two lots priced on its spread curve's bond curve (MODEL mode), opened at a yield on a
    # trade date, with an exercise date (yield to worst), benchmark and swap curves: the spreads, CS01
    # over the spread curve, the OAS duration on the benchmark and the comparisons with it.
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B3", "T3")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve(0.03))
    adapter.SetBenchmarkCurve(bonds_credit_facades.yield_curve(0.027))
    adapter.SetSwapCurve(bonds_credit_facades.yield_curve(0.029))
    adapter.SetSpreadCurve(kez.MBondSpreadCurve(bonds_credit_facades.yield_curve(0.027), bonds_credit_facades.REF,
                                                bonds_credit_facades.bond_curve(0.031)))
    adapter.setPricingMode(kez.BondAdapter_PricingMode_MODEL)
    adapter.setBondQuantityForMetrics(-2, 100)
    adapter.setTradeDates("2025-03-03", "2025-06-30")
    adapter.setOpeningYield(0.031)
    adapter.setExerciseSchedule(["2028-01-02"], [100.0])
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _bond_market_price():
    # A market price with a yield bump, an opening price and a trade date that does not read as one.
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B4", "T4")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve(0.03))
    adapter.SetBenchmarkCurve(bonds_credit_facades.yield_curve(0.028))
    adapter.setMarketPrice(101.25)
    adapter.setYieldBumpBps(5.0)
    adapter.setOpeningTradePrice(99.5)
    adapter.setTradeDates("2025-02-30", "2025-06-30")
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _bond_market_mode():
    # MARKET mode on the trade's yield, five lots opened at an amount: the OAS duration and the OAS
    # of that mode.
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B5", "T5")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve(0.03))
    adapter.SetBenchmarkCurve(bonds_credit_facades.yield_curve(0.028))
    adapter.setPricingMode(kez.BondAdapter_PricingMode_MARKET)
    adapter.setMarketYieldFromTrade(0.032)
    adapter.setBondQuantityForMetrics(5, 100)
    adapter.setOpeningTradePrice(497.5)
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _callable_on_curves():
    # A callable bond on a valuation and a benchmark curve: the tree's durations, convexity, DV01 and
    # OAS, the yield to worst through the bond it is built on.
    adapter = kez.BondAdapter(bonds_credit_facades.callable_bond(), "CB1", "T6")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve(0.03))
    adapter.SetBenchmarkCurve(bonds_credit_facades.yield_curve(0.028))
    adapter.setExerciseSchedule(["2027-01-02", "2028-01-02"], [100.0, 100.0])
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _chn_bond_on_bond_curve():
    # A CHN bond on a bond curve: the roll-down along the bond curve.
    adapter = kez.BondAdapter(bonds_credit_facades.chn_bond(), "B6", "T7")
    adapter.setValuationCurve(bonds_credit_facades.bond_curve(0.03))
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _bond_curve_after_maturity():
    # A curve dated after the bond's maturity: the valuation, risk and carry lists refuse it.
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B7", "T8")
    adapter.setValuationCurve(bonds_credit_facades.flat_curve(0.03, "2031-01-02"))
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _bond_spread_curve_without_a_number():
    # A spread curve whose zero rates overflow: the CS01 that cannot be computed.
    adapter = kez.BondAdapter(bonds_credit_facades.fixed_bond(), "B8", "T9")
    adapter.setValuationCurve(bonds_credit_facades.yield_curve(0.03))
    adapter.SetSpreadCurve(kez.MBondSpreadCurve(bonds_credit_facades.yield_curve(0.03), bonds_credit_facades.REF,
                                                bonds_credit_facades.bond_curve(1e10)))
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _callable_whose_tree_fails():
    # A callable bond on negative rates, which its tree refuses: the base price and every tree step
    # fail, the fallbacks' figures are DEGRADED, the figures no route made are flagged, and the
    # valuation raises.
    adapter = kez.BondAdapter(bonds_credit_facades.callable_bond(), "CB2", "T10")
    adapter.setValuationCurve(bonds_credit_facades.flat_curve(-0.005, bonds_credit_facades.REF))
    adapter.SetBenchmarkCurve(bonds_credit_facades.flat_curve(-0.005, bonds_credit_facades.REF))
    adapter.setMonteCarloSimulationCount(200)
    return adapter


def _bond_facade_on_curves():
    adapter = kez.MBondAdapter(bonds_credit_facades.chn_bond(), "B2", "T2")
    curve = bonds_credit_facades.yield_curve()
    adapter.setValuationCurve(curve)
    adapter.SetCreditCurve(bonds_credit_facades.credit_curve(curve))
    return adapter


# A bond with the previous day's market: the daily explain, its window decomposition and the
# Campisi split against the previous benchmark (the sets below take each route of the start spread).
HISTORY_SETTLE, HISTORY_BEFORE = "2025-01-06", "2025-01-03"


def _history_bond():
    return kez.MFixedRateBond("2025/01/06", "2032/01/06", 2, 0.031, 3, "2024/07/06", 100.0, 1)


class _KeyRatesOn:
    """An adapter whose calls run with its class's process-wide key-rate switch on (`owner`, the
    bond adapter by default), put back as it was after each, so that no other case sees it and the
    Campisi splits and attributions have their key-rate figures."""

    def __init__(self, adapter, owner=None):
        self._adapter, self._owner = adapter, owner or kez.BondAdapter

    def __dir__(self):
        return dir(self._adapter)

    def __getattr__(self, name):
        value = getattr(self._adapter, name)
        if not callable(value):
            return value

        def call(*args, **kwargs):
            was = self._owner.isKrdCalculationEnabled()
            self._owner.setKrdCalculationEnabled(True)
            try:
                return value(*args, **kwargs)
            finally:
                self._owner.setKrdCalculationEnabled(was)
        return call


def _bond_with_history(form, product_type=0, bond_type=None, key_rates=False):
    def build():
        adapter = kez.BondAdapter(_history_bond(), "BH", "TH", product_type)
        adapter.setValuationCurve(flat_curve(0.026, HISTORY_SETTLE))
        adapter.SetPreviousCurve(flat_curve(0.027, HISTORY_BEFORE))
        adapter.SetBenchmarkCurve(flat_curve(0.024, HISTORY_SETTLE))
        if bond_type:
            adapter.addClassification("bond_type", bond_type)
        kept = []
        if form == "curves":
            adapter.setPreviousMarketData(flat_curve(0.028, HISTORY_BEFORE), flat_curve(0.025, HISTORY_BEFORE))
        elif form == "spread":
            spread = test_bonds.flat_spread()
            adapter.SetSpreadCurve(spread)
            adapter.setPreviousMarketData(flat_curve(0.025, HISTORY_BEFORE), test_bonds.flat_spread(), None, 101.0, 0.002)
            kept.append(spread)
        elif form == "spread curve":
            adapter.setPreviousMarketData(flat_curve(0.025, HISTORY_BEFORE), test_bonds.flat_spread())
        elif form == "failing benchmark":
            # A previous benchmark without a finite yield: the Campisi split cannot start.
            adapter.setPreviousMarketData(flat_curve(0.028, HISTORY_BEFORE), flat_curve(1e300, HISTORY_BEFORE))
        elif form == "failing previous curve":
            # A previous curve without a finite price: the split's last step fails, and with it the split.
            adapter.SetPreviousCurve(flat_curve(50.0, HISTORY_BEFORE))
            adapter.setPreviousMarketData(flat_curve(0.028, HISTORY_BEFORE), flat_curve(0.025, HISTORY_BEFORE))
        adapter._kept = kept
        return _KeyRatesOn(adapter) if key_rates else adapter
    return build


def _callable_bond_with_history():
    ref = "2025/01/06"
    plain_bond = kez.MBond(ref, "2027/01/06", 1, 0.03, 3, ref, 100.0, 1)
    callable_bond = kez.MCallableBond(ref, plain_bond, 1, '["2026/01/06"]', "[100]", flat_curve(0.03, HISTORY_SETTLE),
                                      '["2026/01/06"]', "[0.01]")
    adapter = kez.BondAdapter(callable_bond, "CBH")
    adapter.setValuationCurve(flat_curve(0.03, HISTORY_SETTLE))
    adapter.SetPreviousCurve(flat_curve(0.031, HISTORY_BEFORE))
    adapter._kept = (plain_bond, callable_bond)
    return adapter


class _SnapshotAttribution:
    """The bond adapter's attribution with horizon snapshots, which only C++ can set up: the test
    hook's set-up `set_up` (see BondAttributionCrossCheckHooks.hpp), its rows made records again."""

    def __init__(self, set_up):
        self._set_up = set_up

    def calculateAttributionMetrics(self):
        import kez_testhooks  # noqa: PLC0415 (only these cases need the hooks)

        records = []
        for row in kez_testhooks.bondSnapshotAttributionRecords(self._set_up):
            r = kez.MetricResult()
            r.metric_ = int(row[0])
            r.metric_name = kez.getMetricName(int(row[0]))
            r.value, r.value_measure_ccy = float(row[1]), float(row[2])
            r.currency, r.measure_currency, r.description, r.unit_raw = row[3], row[4], row[5], row[6]
            # A detail that quotes a located error loses the location, which moves with the code.
            r.unit_code, r.risk_class, r.provenance = int(row[7]), row[8], int(row[9])
            r.provenance_detail = strip_location(row[10])
            r.bucket_spec = kez.BucketSpec(row[11], row[12], row[13])
            records.append(r)
        return records


class _CampisiBook:
    """A bond book's Campisi split between two benchmark snapshots, as a record method without
    arguments: members with the previous day's market in two buckets and one unnamed, one whose own
    split fails (the steps that read it name it), one without a curve."""

    def __init__(self):
        self._portfolio = kez.BondPortfolioAdapter("CB", "Campisi book")
        for name, rate, benchmark, bucket in (("A", 0.026, 0.025, "GOV"), ("B", 0.031, 0.025, "FIN"),
                                              ("C", 0.029, 1e300, "FIN"), ("D", 0.027, 0.025, ""),
                                              ("E", None, None, "FIN")):
            adapter = kez.BondAdapter(_history_bond(), name, "T" + name, 0 if bucket == "GOV" else 8)
            if rate is not None:
                adapter.setValuationCurve(flat_curve(rate, HISTORY_SETTLE))
                adapter.SetPreviousCurve(flat_curve(rate + 0.001, HISTORY_BEFORE))
                adapter.setPreviousMarketData(flat_curve(rate + 0.002, HISTORY_BEFORE),
                                              flat_curve(benchmark, HISTORY_BEFORE))
            if bucket:
                adapter.addClassification("bucket_key", bucket)
            self._portfolio.addBond(adapter)
        self._start, self._end = kez.CampisiMarketDataSnapshot(), kez.CampisiMarketDataSnapshot()
        self._start.benchmark_curve = flat_curve(0.025, HISTORY_BEFORE)
        self._end.benchmark_curve = flat_curve(0.0235, HISTORY_SETTLE)
        self._start.credit_spreads = {"FIN": 0.011}
        self._end.credit_spreads = {"FIN": 0.0125}

    def calculateCampisiAttribution(self):
        return self._portfolio.calculateCampisiAttribution(self._start, self._end, ["1Y", "2Y", "5Y", "10Y"])

    def calculateCampisiAttributionOnOneSnapshot(self):
        return self._portfolio.calculateCampisiAttribution(self._start, kez.CampisiMarketDataSnapshot(), ["2Y", "7Y"])


def _bond_forward():
    adapter = bonds_credit_facades.forward()
    adapter.setDiscountCurve(bonds_credit_facades.yield_curve())
    return adapter


def _bond_future():
    adapter, future, bonds = bond_future_suite.adapter()
    adapter.setValuationCurve(bond_future_suite.flat_curve(0.03, bond_future_suite.REF))
    adapter._kept = (future, bonds)
    return adapter


def _bond_future_on(fields, curve_rate, previous=None, quantity=None, sign=None, simulations=None,
                    trade_dates=None, previous_price=None, previous_ctd=None):
    """A bond-future position with the day's state: yesterday's curve, close and CTD, trade dates."""
    adapter, future, bonds = bond_future_suite.adapter(**fields)
    if curve_rate is not None:
        adapter.setValuationCurve(bond_future_suite.flat_curve(curve_rate, bond_future_suite.REF))
    if previous is not None:
        adapter.SetPreviousCurve(bond_future_suite.flat_curve(*previous))
    if previous_price is not None:
        adapter.SetPreviousFuturesPrice(previous_price)
    if previous_ctd is not None:
        adapter.SetPreviousCTD(bonds[previous_ctd])
    if quantity is not None:
        adapter.applyFutureContractsQuantity(quantity)
    if sign is not None:
        adapter.applyPositionSign(sign)
    if trade_dates is not None:
        adapter.setTradeDates(*trade_dates)
    if simulations is None:
        adapter.setMonteCarloMetricsEnabled(False, False, False)
    else:
        adapter.setMonteCarloSimulationCount(simulations)
    adapter._kept = (future, bonds)
    return adapter


def _cds():
    return credit_suite.cds_adapter(plain(credit_suite.market)())


def _cds_usd():
    return plain(swap_rules_suite.cds_market)(plain(swap_rules_suite.market)())(1e7)


def _cln():
    return credit_suite.cln_adapter(plain(credit_suite.market)(), 1e6)


def _vanilla_swap():
    swap, curve, calendar = swap_suite._swap()
    adapter = kez.VanillaSwapAdapter(swap, "IRS1", "T1", "BOOK")
    adapter._kept = (curve, calendar)
    return adapter


def _vanilla_swap_on_previous_curve(key_rates):
    # The day's move from a lower, flatter curve: the curve P&L and the rate split.
    def build():
        swap, curve, calendar = swap_suite._swap()
        before = kez.MYieldCurve(swap_suite.REF, json.dumps(swap_suite.TENORS),
                                 json.dumps([0.018, 0.019, 0.02, 0.021, 0.022, 0.0235, 0.024]), 2, calendar, 0, "")
        adapter = kez.VanillaSwapAdapter(swap, "IRS1", "T1", "BOOK")
        adapter.SetPreviousCurve(before)
        adapter._kept = (curve, calendar, before)
        return _KeyRatesOn(adapter, kez.VanillaSwapAdapter) if key_rates else adapter
    return build


def _vanilla_swap_usd():
    return kez.CreateVanillaSwapAdapter(plain(swap_rules_suite.market)()["swapA"](1))


def _basis_market():
    # The suite's fixture yields its market and disposes of the calendar afterwards.
    return next(plain(basis_suite.m)())


def _basis_swap():
    market = _basis_market()
    adapter = kez.BasisSwapAdapter(basis_suite.basis(market, baseMargin=0.001), "BS1", "T1")
    for setter in rate_facades.BASIS_CURVES:
        getattr(adapter, setter)(market["cny"])
    adapter.SetPreviousCurve(market["steep"])
    adapter._kept = market
    return adapter


def _xccy():
    market = _basis_market()
    adapter = kez.XCurrencySwapAdapter(basis_suite.xccy(market), "XC1", "T1", "BOOK")
    adapter._kept = market
    return adapter


def _rate_facade(name, *setters):
    def build():
        adapter = rate_facades.BUILDERS[name]()
        curve = rate_facades.flat(0.025)
        for setter in setters:
            getattr(adapter, setter)(curve)
        adapter._kept = curve
        return adapter
    return build


def _diro_repo():
    return money_market_suite.diro_repo(curve=money_market_suite.flat(0.025))


def _diro_discount():
    adapter = kez.DiroDiscountAdapter(money_market_suite.REF, money_market_suite.REF, "2025-07-03", 100.0)
    adapter.setValuationCurve(money_market_suite.flat(0.04))
    return adapter


def _fra():
    adapter = kez.FRAAdapter(money_market_suite._FRA.getHandler(), 1e6)
    adapter.setDiscountCurve(money_market_suite.flat(0.025))
    return adapter


def _repo():
    product = kez.MRepurchaseProduct("2025/01/02", "2025/01/02", "2026/01/02", 0.02, 0.03, 1, 1e6, 0, 0.0,
                                     money_market_suite.two_year_bond(), 100.0, 0, kez.MCalendar(), 0)
    adapter = kez.RepoAdapter(product, "R1", "T1")
    adapter.setValuationCurve(money_market_suite.flat(0.025))
    return adapter


def _bond_lending():
    adapter = financing_suite.lending()
    curve = financing_suite.flat_curve(0.025, financing_suite.START)
    adapter.setDiscountCurve(curve)
    adapter.setValuationCurve(curve)
    return adapter


def _trs():
    adapter = kez.TRSAdapter(financing_suite.trs(0.02), "TRS1", "T1")
    curve = financing_suite.flat_curve(0.025, "2025-01-31")
    adapter.setDiscountCurve(curve)
    adapter.setFundingCurve(curve)
    return adapter


def _bond_trs():
    adapter = kez.BondTRSAdapter(financing_suite.bond_trs(), "BTRS1", "T1")
    adapter.setDiscountCurve(financing_suite.flat_curve(0.025, "2025-01-31"))
    return adapter


def _option_market():
    return plain(option_future_suite.market)()


def _option(cls):
    def build():
        market = _option_market()
        adapter = option_future_suite.adapter(cls, market)
        adapter._kept = market
        return adapter
    return build


def _fx_option():
    return option_future_suite.fx_adapter()


def _asian():
    option = option_suite.asian_option()
    return kez.AsianOptionAdapter(option, "ASN", "T1", "BOOK", "usd/cnh")


def _structured():
    # The suite's fixture sets the run mode through monkeypatch; the value is the same here.
    previous = os.environ.get("KEZ_RUNMODE")
    os.environ["KEZ_RUNMODE"] = "CPU"
    try:
        definition = kez.MStructuredDerivativeProductDef("EuropeanCall", fx_option_facades.DEFINITION)
        product = kez.MStructuredDerivativeProduct(definition, "2025-02-03", "2025-02-03", "2026-08-03",
                                                   "2026-08-03", 40.0, 1.0, 0.27, 1, 0.01, None, None, 0.035, 1, 2,
                                                   1, 2000, '{"Strike": 42}')
        adapter = option_future_suite.structured_adapter(product)
        adapter._kept = (definition, product)
        return adapter
    finally:
        if previous is None:
            del os.environ["KEZ_RUNMODE"]
        else:
            os.environ["KEZ_RUNMODE"] = previous


def _equity_future():
    future = equity_fund_facades.equity_future()
    adapter = kez.CreateEquityFutureAdapter(kez.GetUnderlyingEquityFuture(future), "IF2507", "T1", "BOOK")
    adapter._kept = future
    return adapter


def _commodity_future():
    future = option_future_suite.commodity_future()
    adapter = kez.CreateCommodityFutureAdapter(kez.GetUnderlyingCommodityFuture(future), "CU2506", "T9", "BOOK")
    adapter._kept = future
    return adapter


def _equity_spot():
    return kez.EquitySpotAdapter(equity_fund_facades.spot(), "600000", "T1", "BOOK")


def _fund():
    return kez.FundAdapter(fund_suite.fund(), "F1", "T1", "BOOK")


def _sloped(reference, short, long):
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    rates = [short + (long - short) * k / 15.0 for k in range(16)]
    return kez.MYieldCurve(reference, pillars, json.dumps(rates), 366, 1, 2)


def _bond_etf(krd):
    # An exchange-traded bond fund against its benchmark and the previous day's curves: the day,
    # the tracking figures, the window since the trade and the bond-fund effects (or, for a key-rate
    # tenor that names no period, those effects NaN with the reason).
    def build():
        adapter = kez.FundAdapter(fund_suite.fund(trade=1.2), "F1", "T1", "BOOK")
        adapter.setPreviousState(0.0, 0.0, 1200.0)
        adapter.setBenchmarkReturn(0.01)
        adapter.setETFReturnHistory([0.01, -0.004, 0.006, 0.002])
        adapter.setBenchmarkReturnHistory([0.008, -0.003, 0.007, 0.0])
        adapter.setTradeDates("2025-01-02", fund_suite.REF)
        adapter.setDuration(2.0)
        curves = (_sloped(fund_suite.REF, 0.032, 0.040), _sloped(fund_suite.REF, 0.036, 0.045),
                  _sloped(fund_suite.REF, 0.030, 0.036))
        adapter.setDiscountCurve(curves[0])
        adapter.setPreviousMarketData(curves[1], curves[2])
        adapter.setKRD(krd)
        adapter._kept = curves
        return adapter
    return build


def _wm():
    fund = kez.FundAdapter(fund_suite.fund(nav=1.1, units=5000), "WM1")
    adapter = kez.WMProductAdapter(fund)
    adapter._kept = fund
    return adapter


def _facade(cls, make, *lead):
    def build():
        product = make()
        adapter = cls(product, *lead)
        adapter._kept = product
        return adapter
    return build


def _fed_fx_facade(cls, make):
    def build():
        product = make()
        adapter = fx_option_facades.fed_forward(cls(product))
        adapter._kept = product
        return adapter
    return build


def _bond_portfolio():
    portfolio = kez.MBondPortfolioAdapter("BP", "Bonds")
    for name in ("A", "B"):
        portfolio.addAdapter(kez.MBondAdapter(bonds_credit_facades.fixed_bond(), name))
    curve = bonds_credit_facades.yield_curve()
    member = kez.MBondAdapter(bonds_credit_facades.fixed_bond(), "C")
    member.setValuationCurve(curve)
    portfolio.addAdapter(member)
    return portfolio


def _core_bond_portfolio():
    portfolio = kez.BondPortfolioAdapter("CBP", "Core bonds")
    for name, rate in (("A", 0.03), ("B", 0.025)):
        portfolio.addBond(portfolio_risk_suite._bond(name, portfolio_risk_suite._flat(rate), 1e6))
    return portfolio


def _fund_portfolio():
    return portfolio_facades.fund_portfolio("FP", 1.25, 0.8)


def _equity_portfolio():
    portfolio = kez.MEquityPortfolioAdapter("EP")
    portfolio.addAdapter(portfolio_facades.spot(1000, 10.0))
    portfolio.addAdapter(portfolio_facades.spot(500, 20.0, "USD"))
    return portfolio


def _fx_and_option_portfolios():
    calendar = kez.MCalendar()
    ndf = kez.MFXNDFAdapter(kez.MFXNDF(portfolio_facades.REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY",
                                       "USD"), "N1")
    ndf.setDiscountCurve(portfolio_facades.fx_curve(0.02))
    ndf.setForwardPointsCurve(kez.MFXForwardPointsCurve(portfolio_facades.REF, '["1M", "6M", "1Y", "2Y"]',
                                                        "[-1800, -1800, -1800, -1800]", 7.10, 2,
                                                        calendar.getHandler(), "USD/CNY", 10000.0))
    option = kez.MEquityOptionAdapter(
        kez.MVanillaOption(0, portfolio_facades.REF, 7.1, "2026-01-15", "2026-01-15", 7.2, 0.02, 0.045, 0.1,
                           portfolio_facades.REF, 1, 0, 1, 1, 1e6, 10000, 0.0, calendar.getHandler()), "U", "O1")
    fx, options = kez.MFXPortfolioAdapter("FX"), kez.MOptionPortfolioAdapter("OPT")
    fx.addAdapter(ndf)
    options.addAdapter(option)
    return fx, options


def _future_portfolio():
    portfolio = kez.MFuturePortfolioAdapter("FUT")
    portfolio.addAdapter(kez.MEquityFutureAdapter(equity_fund_facades.equity_future(), "IF"))
    portfolio.addAdapter(kez.MCommodityFutureAdapter(equity_fund_facades.commodity_future(), "CU"))
    return portfolio


def _rate_portfolio():
    portfolio = kez.MRatePortfolioAdapter("RATES")
    portfolio.addAdapter(kez.MBondFutureAdapter(portfolio_facades.bond_future()))
    swap = rate_facades.BUILDERS["MVanillaSwapAdapter"]()
    portfolio.addAdapter(swap)
    return portfolio


CASES = {
    # bonds and credit
    "BondAdapter": _bond_on_curve,
    "BondAdapter(bare)": lambda: kez.BondAdapter(bonds_credit_facades.fixed_bond()),
    "MBondAdapter": _bond_facade_on_curves,
    "MBondAdapter(callable)": bonds_credit_facades.BARE["MBondAdapter(MCallableBond)"],
    "BondAdapter(short, every curve)": _bond_short_on_every_curve,
    "BondAdapter(market price)": _bond_market_price,
    "BondAdapter(MARKET mode)": _bond_market_mode,
    "BondAdapter(callable on curves)": _callable_on_curves,
    "BondAdapter(bond curve)": _chn_bond_on_bond_curve,
    "BondAdapter(curve after maturity)": _bond_curve_after_maturity,
    "BondAdapter(spread curve without a number)": _bond_spread_curve_without_a_number,
    "BondAdapter(callable, tree fails)": _callable_whose_tree_fails,
    "BondAdapter(history)": _bond_with_history("curves"),
    "BondAdapter(history, key rates)": _bond_with_history("curves", key_rates=True),
    "BondAdapter(history, corporate, key rates)": _bond_with_history("curves", 8, key_rates=True),
    "BondAdapter(history, government)": _bond_with_history("curves", 8, "Treasury"),
    "BondAdapter(history, spread)": _bond_with_history("spread", 8, key_rates=True),
    "BondAdapter(history, spread curve)": _bond_with_history("spread curve", 8),
    "BondAdapter(history, failing benchmark)": _bond_with_history("failing benchmark", 8),
    "BondAdapter(history, failing previous curve)": _bond_with_history("failing previous curve", 8),
    "BondAdapter(callable, history)": _callable_bond_with_history,
    "BondAdapter(snapshots)": lambda: _SnapshotAttribution(0),
    "BondAdapter(snapshots, Campisi)": lambda: _SnapshotAttribution(1),
    "BondAdapter(snapshots, Campisi, spread key)": lambda: _SnapshotAttribution(2),
    "BondAdapter(snapshots, Campisi, failing snapshot)": lambda: _SnapshotAttribution(3),
    "BondAdapter(snapshots, failing base)": lambda: _SnapshotAttribution(4),
    "BondPortfolioAdapter(Campisi)": _CampisiBook,
    "BondPortfolioAdapter(Campisi, key rates)": lambda: _KeyRatesOn(_CampisiBook()),
    "MBondForwardAdapter": _bond_forward,
    "BondFutureAdapter": _bond_future,
    "MBondFutureAdapter": bonds_credit_facades.BARE["MBondFutureAdapter"],
    # a short with yesterday's curve, close and CTD and a buy date on yesterday's curve; 203 scenarios
    "BondFutureAdapter(previous day, short)": lambda: _bond_future_on(
        {"fut_traded_price": "97", "fut_market_price": "98.5"}, 0.025, (0.02, "2025-03-16"), 3, -1, 203,
        ("2025-03-16", "2025-03-17"), 98.0, 1),
    # no quote (marked at the fair value), an open price only, yesterday's curve without its close or CTD
    "BondFutureAdapter(open price, no quote)": lambda: _bond_future_on(
        {"fut_open_price": "98.25"}, 0.024, (0.023, "2025-03-17"), trade_dates=("2025-03-01", "2025-03-17")),
    # a tick value that does not read: the day's model and curve P&L fail, the valuation raises
    "BondFutureAdapter(tick value not a number)": lambda: _bond_future_on(
        {"fut_tick_value": "abc"}, 0.03, (0.029, "2025-03-16")),
    # the same, traded and closed yesterday: the day's P&L raises
    "BondFutureAdapter(tick value not a number, traded)": lambda: _bond_future_on(
        {"fut_tick_value": "abc", "fut_traded_price": "97"}, 0.03, (0.029, "2025-03-16"), previous_price=96.0),
    # a flat position without a curve
    "BondFutureAdapter(flat, no curve)": lambda: _bond_future_on({"fut_traded_price": "97"}, None, quantity=0),
    "CdsAdapter": _cds,
    "CdsAdapter(USD)": _cds_usd,
    "MCdsAdapter": bonds_credit_facades.BARE["MCdsAdapter"],
    "ClnAdapter": _cln,
    "MClnAdapter": bonds_credit_facades.BARE["MClnAdapter"],
    # swaps
    "VanillaSwapAdapter": _vanilla_swap,
    "VanillaSwapAdapter(USD)": _vanilla_swap_usd,
    "VanillaSwapAdapter(previous curve)": _vanilla_swap_on_previous_curve(False),
    "VanillaSwapAdapter(previous curve, key rates)": _vanilla_swap_on_previous_curve(True),
    "MVanillaSwapAdapter": _rate_facade("MVanillaSwapAdapter", "setValuationCurve"),
    "BasisSwapAdapter": _basis_swap,
    "MBasisSwapAdapter": _rate_facade("MBasisSwapAdapter", *rate_facades.BASIS_CURVES),
    "XCurrencySwapAdapter": _xccy,
    "MXCurrencySwapAdapter": _rate_facade("MXCurrencySwapAdapter"),
    # financing and money market
    "RepoAdapter": _repo,
    "MRepoAdapter": _rate_facade("MRepoAdapter", "SetRepoCurve", "SetCollateralCurve", "setValuationCurve"),
    "MLoanAndDeposAdapter": _rate_facade("MLoanAndDeposAdapter", "setValuationCurve"),
    "FRAAdapter": _fra,
    "MFRAAdapter": _rate_facade("MFRAAdapter", "setValuationCurve"),
    "DiroDiscountAdapter": _diro_discount,
    "MDiroDiscountAdapter": _rate_facade("MDiroDiscountAdapter", "setValuationCurve"),
    "DiroRepoAdapter": _diro_repo,
    "MDiroRepoAdapter": _rate_facade("MDiroRepoAdapter", "setDiscountCurve", "setDiroCurve"),
    "BondLendingAdapter": _bond_lending,
    "MBondLendingAdapter": _rate_facade("MBondLendingAdapter", "setDiscountCurve", "setValuationCurve"),
    "MCommodityLendingAdapter": _rate_facade("MCommodityLendingAdapter", "setDiscountCurve"),
    "TRSAdapter": _trs,
    "MTRSAdapter": bonds_credit_facades.BARE["MTRSAdapter"],
    "BondTRSAdapter": _bond_trs,
    "MBondTRSAdapter": bonds_credit_facades.BARE["MBondTRSAdapter"],
    # FX
    "FXForwardSwapAdapter(forward)": fx_position_suite.usdjpy_forward,
    "FXForwardSwapAdapter(swap)": fx_position_suite.eurusd_swap,
    "FXNDFAdapter": fx_position_suite.usdcny_ndf_settled_in_usd,
    "MFXForwardSwapAdapter": _fed_fx_facade(kez.MFXForwardSwapAdapter, fx_option_facades.outright),
    "MFXNDFAdapter": _fed_fx_facade(kez.MFXNDFAdapter, fx_option_facades.ndf),
    "FXOptionsAdapter": _fx_option,
    "MFXOptionsAdapter(vanilla)": _facade(kez.MFXOptionsAdapter, fx_option_facades.vanilla),
    "MFXOptionsAdapter(digital)": _facade(kez.MFXOptionsAdapter, fx_option_facades.digital),
    "MFXOptionsAdapter(barrier)": _facade(kez.MFXOptionsAdapter, fx_option_facades.barriers),
    # options
    "EquityOptionAdapter": _option(kez.EquityOptionAdapter),
    "CommodityOptionAdapter": _option(kez.CommodityOptionAdapter),
    "MEquityOptionAdapter": _facade(kez.MEquityOptionAdapter, fx_option_facades.vanilla, "000300.SH"),
    "MCommodityOptionAdapter": _facade(kez.MCommodityOptionAdapter, fx_option_facades.vanilla, "CU"),
    "AsianOptionAdapter": _asian,
    "StructuredDerivativeProductAdapter": _structured,
    # delta one, funds
    "EquityFutureAdapter": _equity_future,
    "MEquityFutureAdapter": _facade(kez.MEquityFutureAdapter, equity_fund_facades.equity_future),
    "CommodityFutureAdapter": _commodity_future,
    "MCommodityFutureAdapter": _facade(kez.MCommodityFutureAdapter, equity_fund_facades.commodity_future),
    "EquitySpotAdapter": _equity_spot,
    "MEquitySpotAdapter": _facade(kez.MEquitySpotAdapter, equity_fund_facades.spot, "600000", "T1"),
    "FundAdapter": _fund,
    "FundAdapter(bond ETF)": _bond_etf({"2W": 0.3, "1Y": 0.7, "O/N": 0.1}),
    "FundAdapter(bond ETF, unreadable tenor)": _bond_etf({"10Y": 1.0, "3X": 0.2}),
    "MFundAdapter": _facade(kez.MFundAdapter, equity_fund_facades.fund, "F1", "T1", "P1"),
    "WMProductAdapter": _wm,
    # portfolios
    "MBondPortfolioAdapter": _bond_portfolio,
    "BondPortfolioAdapter": _core_bond_portfolio,
    "MFundPortfolioAdapter": _fund_portfolio,
    "MEquityPortfolioAdapter": _equity_portfolio,
    "MFXPortfolioAdapter": lambda: _fx_and_option_portfolios()[0],
    "MOptionPortfolioAdapter": lambda: _fx_and_option_portfolios()[1],
    "MFuturePortfolioAdapter": _future_portfolio,
    "MRatePortfolioAdapter": _rate_portfolio,
}


# ---------------------------------------------------------------- records as stored rows

def _is_record_method(name):
    return name.startswith("calculate") or (name.startswith("get") and name.endswith("Metrics"))


def _properties(cls):
    return sorted(n for n in dir(cls) if isinstance(getattr(cls, n, None), property) and n != "thisown")


def _field(value):
    if isinstance(value, bool) or value is None:
        return value
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, (int, str)):
        return value
    if isinstance(value, (kez.BucketSpec, kez.BumpSpec)):
        return {n: _field(getattr(value, n)) for n in _properties(type(value))}
    if isinstance(value, (list, tuple)):
        return [_field(v) for v in value]
    if hasattr(value, "items"):
        return {str(k): _field(v) for k, v in value.items()}
    return repr(type(value).__name__)


# A library error's source location, "(function: file, l.N)", wherever it stands in a text.
LOCATION_IN_TEXT = re.compile(r" \([^()]*, l\.-?\d+\)")


def _row(record):
    # A reason that quotes a library error is stored without the error's source location, which
    # moves with the code, as a raised error's message is.
    row = {n: _field(getattr(record, n)) for n in _properties(kez.MetricResult)}
    if isinstance(row.get("provenance_detail"), str):
        row["provenance_detail"] = LOCATION_IN_TEXT.sub("", row["provenance_detail"])
    return row


def _records(result):
    """The rows of a list of records (or of a map of such lists); None when the result holds none."""
    if isinstance(result, kez.MetricResult):
        return [_row(result)]
    if isinstance(result, (list, tuple)) or type(result).__name__.endswith("Vector"):
        items = list(result)
        if items and all(isinstance(r, kez.MetricResult) for r in items):
            return [_row(r) for r in items]
        return [] if not items else None
    if hasattr(result, "items") and hasattr(result, "keys"):
        out = {}
        for key, value in sorted(result.items(), key=lambda kv: str(kv[0])):
            rows = _records(value)
            if rows is None:
                return None
            out[str(key)] = rows
        return out or None
    return None


# Lists of cash flows and schedule rows, not of records.
NOT_RECORDS = {"calculateCashflows", "calculateCashflowSchedule", "calculateCdsSchedule"}


def _outcome(adapter, method):
    if method in NOT_RECORDS:
        return None
    try:
        result = getattr(adapter, method)()
    except TypeError as error:
        if "argument" in str(error):
            return None  # needs arguments: not a record list this test can call
        return {"error": "TypeError", "message": strip_location(error)}
    except Exception as error:  # the stored outcome of a list that fails is its exception
        return {"error": type(error).__name__, "message": strip_location(error)}
    rows = _records(result)
    return None if rows is None else {"records": rows}


def capture(name):
    adapter = CASES[name]()
    out = {}
    for method in sorted(n for n in dir(adapter) if _is_record_method(n)):
        outcome = _outcome(adapter, method)
        if outcome is not None:
            out[method] = outcome
    return out


def _dumps(table):
    """The stored copy, one record to a line, so that a changed record is one changed line."""
    def one(value):
        return json.dumps(value, sort_keys=True, ensure_ascii=False, separators=(",", ":"))

    lines = ["{"]
    for c, case in enumerate(sorted(table)):
        lines.append(" %s: {" % one(case))
        methods = sorted(table[case])
        for m, method in enumerate(methods):
            outcome = table[case][method]
            tail = "," if m + 1 < len(methods) else ""
            rows = outcome.get("records")
            if rows is None:
                lines.append("  %s: %s%s" % (one(method), one(outcome), tail))
                continue
            groups = rows if isinstance(rows, dict) else {None: rows}
            lines.append("  %s: {\"records\": %s" % (one(method), "{" if isinstance(rows, dict) else "["))
            for g, key in enumerate(sorted(groups, key=str)):
                if key is not None:
                    lines.append("   %s: [" % one(key))
                items = groups[key]
                lines.extend("    %s%s" % (one(r), "," if i + 1 < len(items) else "") for i, r in enumerate(items))
                if key is not None:
                    lines.append("   ]%s" % ("," if g + 1 < len(groups) else ""))
            lines.append("  %s}%s" % ("}" if isinstance(rows, dict) else "]", tail))
        lines.append(" }%s" % ("," if c + 1 < len(table) else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def _stored():
    with open(DATA, encoding="utf-8") as f:
        return json.load(f)


def _compare_rows(case, method, got, want):
    assert len(got) == len(want), f"{case}.{method}: {len(got)} records, stored {len(want)}"
    for i, (g, w) in enumerate(zip(got, want)):
        for field, stored in w.items():
            assert field in g, f"{case}.{method}[{i}]: field {field} is gone"
            assert g[field] == stored, f"{case}.{method}[{i}].{field}: {g[field]!r}, stored {stored!r}"


@pytest.fixture(scope="module")
def stored():
    if CAPTURE:
        table = {name: capture(name) for name in CASES}
        os.makedirs(os.path.dirname(DATA), exist_ok=True)
        with open(DATA, "w", encoding="utf-8") as f:
            f.write(_dumps(table))
        pytest.skip("records captured to " + DATA)
    return _stored()


def test_every_case_is_stored(stored):
    assert sorted(stored) == sorted(CASES)


@pytest.mark.parametrize("name", list(CASES))
def test_records_are_unchanged(stored, name):
    want = stored[name]
    got = capture(name)
    assert sorted(got) == sorted(want), f"{name}: methods {sorted(got)}, stored {sorted(want)}"
    for method, outcome in want.items():
        if "records" not in outcome:
            assert got[method] == outcome, f"{name}.{method}"
        elif isinstance(outcome["records"], dict):
            assert "records" in got[method], f"{name}.{method}: {got[method]}"
            assert sorted(got[method]["records"]) == sorted(outcome["records"]), f"{name}.{method}"
            for key, rows in outcome["records"].items():
                _compare_rows(name, f"{method}[{key}]", got[method]["records"][key], rows)
        else:
            assert "records" in got[method], f"{name}.{method}: {got[method]}"
            _compare_rows(name, method, got[method]["records"], outcome["records"])


def test_a_changed_record_is_caught(stored):
    # The comparison must see one bit of one value and NaN must equal NaN.
    name = "BondAdapter"
    rows = capture(name)["calculateValuationMetrics"]["records"]
    _compare_rows(name, "calculateValuationMetrics", rows, stored[name]["calculateValuationMetrics"]["records"])
    moved = [dict(r) for r in rows]
    value = float(moved[0]["value"])
    moved[0]["value"] = repr(math.nextafter(value, math.inf))
    with pytest.raises(AssertionError, match="value"):
        _compare_rows(name, "calculateValuationMetrics", moved, rows)
    assert _field(float("nan")) == _field(float("nan"))
