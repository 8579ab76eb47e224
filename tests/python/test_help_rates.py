"""The help of the rate, credit, bond and financing adapter classes and of the helper records, as a new user
reads it: each adapter's help names its core class, how to get the core object, the calculators that take
it, and holds a table with every record the adapter emits; each helper record lists its fields."""
import json
import re

import pytest

import kez

REF = "2025-01-02"
TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]


# ---------------------------------------------------------------- small market and products

def curve(rate=0.025):
    return kez.MYieldCurve(REF, json.dumps(TENORS), json.dumps([rate] * 7), 2, kez.MCalendar("", "SWA", "[]"), 0,
                           "")


def credit_curve():
    return kez.MCreditCurve(REF, json.dumps({"1Y": 120.0, "3Y": 120.0, "5Y": 120.0}), curve(0.03), 0.4, 3, 2)


def vanilla_swap():
    calendar, estimation = kez.MCalendar("", "SWA", "[]"), curve()
    c, e = calendar.getHandler(), estimation.getHandler()
    return kez.MVanillaSwap(REF, REF, "2030-01-02", REF, -1, 1e6, 0.01, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)


def xccy_swap():
    calendar = kez.MCalendar("", "CNY", "[]")
    cny = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    usd = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.04,0.04,0.04]", 2, calendar, 1, "")
    c = calendar.getHandler()
    base = kez.MCurrencySwapLeg(0.04, "SOFR", usd.getHandler(), c, 4)
    term = kez.MCurrencySwapLeg("SHIBOR3M", cny.getHandler(), cny.getHandler(), c)
    return kez.MXCurrencySwap(REF, "2025-01-03", "2028-01-03", 1e6, base, term, 1, 7.1)


def two_year_bond():
    return kez.MBond("2025/01/02", "2027/01/02", 1, 0.03, 3, "2025/01/02", 100.0, 1)


def fixed_bond():
    return kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2030/01/02", 1, 0.035, 1)


def repo_product():
    return kez.MRepurchaseProduct("2025/01/02", "2025/01/02", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0,
                                  two_year_bond(), 101.25, 1, kez.MCalendar(), 0)


def deposit():
    return kez.MLoanAndDepos("2025/01/02", "2025/01/02", "2025/01/02", "2027/01/02", 0.03, 1e6, False, False, 1, 4,
                             False, kez.MCalendar(), "[]")


def trs():
    swap = kez.MTotalReturnSwap("2025/01/02", "2025/07/02", 1e6, None, 100.0, None, 0.001, 1, "1M", None, 0)
    swap.setCurrentPrice(102.0)
    return swap


def bond_trs():
    return kez.MBondTRS("240001.IB", 1e8, None, "2025/01/02", "2026/07/02", 99.0, 1.0, 0.03, 2, "2024/07/02", 1,
                        0.02, 1, None)


def cds():
    return kez.MCreditDefaultSwap(1e7, "2025/01/02", "2028/12/20", "2025/01/02", 0.01, 0.4, None)


def bond_future():
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, 1e6)
    bonds = [kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, 0.025, 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2035/02/15", 1, 0.031, 1)]
    f.SetDeliverableBonds(",".join(str(int(b.getHandler())) for b in bonds))
    f._kez_bonds = bonds
    return f


# Every curve and credit-curve setter an adapter may have; each adapter gets the ones it has, so that its
# records are those of a fully fed position.
CURVE_SETTERS = ("SetPreviousCurve", "setValuationCurve", "SetRepoCurve", "SetCollateralCurve",
                 "setBaseLegDiscountCurve", "setBaseLegEstimationCurve", "setTermLegDiscountCurve",
                 "setTermLegEstimationCurve", "setDiscountCurve", "setDiroCurve", "setFundingCurve",
                 "SetBenchmarkCurve", "SetSwapCurve", "setYieldCurve", "setPrevYieldCurve")
CREDIT_SETTERS = ("SetCreditCurve", "setCreditCurve", "setPrevCreditCurve")


def fed(adapter):
    for name in CURVE_SETTERS:
        if hasattr(adapter, name):
            getattr(adapter, name)(curve())
    for name in CREDIT_SETTERS:
        if hasattr(adapter, name):
            getattr(adapter, name)(credit_curve())
    return adapter


def bond_portfolio():
    p = kez.MBondPortfolioAdapter("BOOK")
    p.addAdapter(fed(kez.MBondAdapter(fixed_bond(), "B1", "T1")))
    return p


def rate_portfolio():
    p = kez.MRatePortfolioAdapter("BOOK")
    p.addAdapter(fed(kez.MVanillaSwapAdapter(vanilla_swap(), "IRS1", "T1")))
    p.addAdapter(fed(kez.MRepoAdapter(repo_product(), "R1", "T2")))
    return p


MONEY_MARKET = {
    "MLoanAndDeposAdapter": lambda: kez.MLoanAndDeposAdapter(deposit(), "L1", "T4"),
    "MFRAAdapter": lambda: kez.MFRAAdapter(REF, "2025-04-02", "2025-07-02", 1e6, 0.025, "F1", "T6"),
    "MDiroDiscountAdapter": lambda: kez.MDiroDiscountAdapter(REF, REF, "2025-07-02", 1e6, "D1", "T7"),
    "MDiroRepoAdapter": lambda: kez.MDiroRepoAdapter(REF, REF, "2025-02-03", 1e6, 0.02, "2025-07-02", 1.1e6,
                                                     "DR1", "T8"),
}

# name -> builder of one or more adapters whose records the class's help must table
BUILDERS = dict(MONEY_MARKET, **{
    "MVanillaSwapAdapter": lambda: kez.MVanillaSwapAdapter(vanilla_swap(), "IRS1", "T1"),
    "MXCurrencySwapAdapter": lambda: kez.MXCurrencySwapAdapter(xccy_swap(), "XC1", "T2"),
    "MBasisSwapAdapter": lambda: kez.MBasisSwapAdapter(REF, "2025-01-06", "2027-01-06", 1e6, 0.0, 0.001, "B1", "T5"),
    "MBondAdapter": lambda: kez.MBondAdapter(fixed_bond(), "B1", "T1"),
    "MBondForwardAdapter": lambda: kez.MBondForwardAdapter("2025/01/02", "2030/01/02", 0.03, 1, 100.0, "2025/07/02",
                                                           1e7, "F1", "T1"),
    "MBondFutureAdapter": lambda: kez.MBondFutureAdapter(bond_future(), "BF1", "T1"),
    "MBondLendingAdapter": lambda: kez.MBondLendingAdapter("2024-01-02", REF, "2025-07-02", "2029-01-02", 0.03, 1,
                                                           1e6, 0.005, 101.0, "BL1", "T9"),
    "MBondTRSAdapter": lambda: kez.MBondTRSAdapter(bond_trs(), "BT1", "T1"),
    "MTRSAdapter": lambda: kez.MTRSAdapter(trs(), "TRS1", "T1"),
    "MCdsAdapter": lambda: kez.MCdsAdapter(cds(), "C1", "T1"),
    "MClnAdapter": lambda: kez.MClnAdapter(fixed_bond(), cds(), "CLN1", "T1"),
    "MRepoAdapter": lambda: kez.MRepoAdapter(repo_product(), "R1", "T3"),
    "MBondPortfolioAdapter": bond_portfolio,
    "MRatePortfolioAdapter": rate_portfolio,
})
BUILDERS["MoneyMarketAdapter"] = lambda: [build() for build in MONEY_MARKET.values()]

METHODS = ("calculateValuationMetrics", "calculateRiskMetrics", "calculateKRDMetrics", "calculateAttributionMetrics",
           "calculateCarryMetrics", "calculateCreditRiskMetrics")


# The class-wide key-rate switches, on while the records are collected so that the key-rate records count.
KRD_SWITCHES = (kez.VanillaSwapAdapter, kez.BondAdapter)


def emitted_records(name):
    saved = [cls.isKrdCalculationEnabled() for cls in KRD_SWITCHES]
    for cls in KRD_SWITCHES:
        cls.setKrdCalculationEnabled(True)
    try:
        built = BUILDERS[name]()
        adapters = built if isinstance(built, list) else [built]
        records = []
        for adapter in adapters:
            fed(adapter)
            for method in METHODS:
                if hasattr(adapter, method):
                    records.extend(getattr(adapter, method)())
        return records
    finally:
        for cls, on in zip(KRD_SWITCHES, saved):
            cls.setKrdCalculationEnabled(on)


def emitted(name):
    return {r.metric_name for r in emitted_records(name)}


# ---------------------------------------------------------------- the adapters' help

# class -> (core class, how to get the core object, calculators or portfolios that take the core object)
CORES = {
    "MVanillaSwapAdapter": ("VanillaSwapAdapter", "CreateVanillaSwapAdapter",
                            ["SwapPFECalculator", "calculateSwapPFE", "MTradeHistoricalVaR.calculate",
                             "RatePortfolioAdapter"]),
    "MXCurrencySwapAdapter": ("XCurrencySwapAdapter", "CreateXCurrencySwapAdapter",
                              ["XCCYPFECalculator", "calculateXCCYPFE", "MTradeHistoricalVaR.calculate"]),
    "MBasisSwapAdapter": ("BasisSwapAdapter", "BasisSwapAdapter(MBasisSwap", ["MTradeHistoricalVaR.calculate"]),
    "MBondAdapter": ("BondAdapter", "CreateBondAdapter",
                     ["BondVaRCalculator", "BondPFECalculator", "PortfolioBondVaRCalculator",
                      "MTradeHistoricalVaR.calculate", "BondPortfolioAdapter.addBond"]),
    "MBondForwardAdapter": ("BondForwardAdapter", "not exposed to Python", ["no factory or calculator"]),
    "MBondFutureAdapter": ("BondFutureAdapter", "CreateBondFutureAdapter",
                           ["calculateBondFutureVaR", "calculateBondFuturePFE", "MTradeHistoricalVaR.calculate",
                            "RatePortfolioAdapter"]),
    "MBondLendingAdapter": ("BondLendingAdapter", "BondLendingAdapter(fixed_rate_bond", ["Calculators: none"]),
    "MBondTRSAdapter": ("BondTRSAdapter", "BondTRSAdapter(bond_trs)", ["MTradeHistoricalVaR.calculate"]),
    "MBondPortfolioAdapter": ("BondPortfolioAdapter", "BondPortfolioAdapter(key)",
                              ["PortfolioBondVaRCalculator", "setPortfolioVaRCalculator"]),
    "MRatePortfolioAdapter": ("RatePortfolioAdapter", "RatePortfolioAdapter(key)", ["addRateInstrument"]),
    "MCdsAdapter": ("CdsAdapter", "CdsAdapter(credit_default_swap)", ["MTradeHistoricalVaR.calculate"]),
    "MClnAdapter": ("ClnAdapter", "ClnAdapter(fixed_rate_bond", ["Calculators: none"]),
    "MDiroDiscountAdapter": ("DiroDiscountAdapter", "DiroDiscountAdapter(valuation_date", ["Calculators: none"]),
    "MDiroRepoAdapter": ("DiroRepoAdapter", "DiroRepoAdapter(valuation_date", ["Calculators: none"]),
    "MFRAAdapter": ("FRAAdapter", "FRAAdapter(fra, notional)", ["Calculators: none"]),
    "MLoanAndDeposAdapter": ("LoanAndDeposAdapter", "LoanAndDeposAdapter(loan_and_depos)", ["Calculators: none"]),
    "MoneyMarketAdapter": ("LoanAndDeposAdapter", "no factory", ["Calculators: none"]),
    "MRepoAdapter": ("RepoAdapter", "CreateRepoAdapter", ["MTradeHistoricalVaR.calculate", "RatePortfolioAdapter"]),
    "MTRSAdapter": ("TRSAdapter", "TRSAdapter(total_return_swap)", ["MTradeHistoricalVaR.calculate",
                                                                    "RatePortfolioAdapter"]),
}

# What only the core class has, where a user reaches for it first.
CORE_ONLY = {
    "MVanillaSwapAdapter": ["setKrdCalculationEnabled", "setTradeCurrency", "reprice"],
    "MBondAdapter": ["setKrdCalculationEnabled", "setBondQuantityForMetrics", "reprice"],
    "MBondFutureAdapter": ["applyFutureContractsQuantity", "reprice"],
    "MBondPortfolioAdapter": ["setPortfolioVaRCalculator", "setPortfolioPFECalculator"],
    "MXCurrencySwapAdapter": ["reprice"], "MRepoAdapter": ["reprice"], "MTRSAdapter": ["reprice"],
    "MBondTRSAdapter": ["reprice"], "MCdsAdapter": ["reprice"], "MBasisSwapAdapter": ["reprice"],
}

# The model choices a risk user must know, in the help of the adapter they shape.
MODEL_CHOICES = [
    ("MVanillaSwapAdapter", r"unaged swap at each horizon.*EE does not fall to 0 at maturity"),
    ("MVanillaSwapAdapter", r"simple\s+Act/360 rate moved by the shock at every date"),
    ("MVanillaSwapAdapter", r"PCA loadings .* not orthonormal"),
    ("MVanillaSwapAdapter", r"standard tenor grid"),
    ("MBondAdapter", r"DURATION is taken at the curve's par rate"),
    ("MBondAdapter", r"JUMP_TO_DEFAULT is a one-day expected loss"),
    ("MBondAdapter", r"standard tenor grid"),
]


def help_text(name):
    return " ".join((getattr(kez, name).__doc__ or "").split())


def record_table(name):
    doc = getattr(kez, name).__doc__ or ""
    assert "Records" in doc, f"help({name}) has no table of records"
    return doc[doc.index("Records"):]


@pytest.mark.parametrize("name", sorted(CORES))
def test_adapter_help_names_core_class_way_to_it_and_calculators(name):
    core, way, calculators = CORES[name]
    text = help_text(name)
    assert f"Core class: {core}" in text or (name == "MoneyMarketAdapter" and core in text)
    assert way in text
    for calculator in calculators + CORE_ONLY.get(name, []):
        assert calculator in text, f"help({name}) does not name {calculator}"


@pytest.mark.parametrize("name", sorted(BUILDERS))
def test_adapter_help_tables_every_record_it_emits(name):
    names = emitted(name)
    assert names, f"the {name} fixture emits no record"
    table = record_table(name)
    missing = sorted(n for n in names if not re.search(r"(?<![A-Z0-9_])" + n + r"(?![A-Z0-9_])", table))
    assert not missing, f"help({name}) does not table {missing}"


UNIT_NAMES = {getattr(kez, n): n[len("UnitCode_"):] for n in dir(kez) if n.startswith("UnitCode_")}


def unit_column(table, metric):
    """The unit column of the first table row naming the metric (a row's names may wrap onto the next line)."""
    lines = table.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("  ") and re.search(r"(?<![A-Z0-9_])" + metric + r"(?![A-Z0-9_])", line.split("|")[0]):
            row = next(row for row in lines[i:] if "|" in row)
            return row.split("|")[1]
    return ""


# A portfolio's table points to its members' tables for the units.
@pytest.mark.parametrize("name", sorted(n for n in BUILDERS if "Portfolio" not in n))
def test_adapter_help_tables_the_unit_code_each_record_carries(name):
    table = record_table(name)
    wrong = sorted({(r.metric_name, UNIT_NAMES.get(r.unit_code), unit_column(table, r.metric_name).strip())
                    for r in emitted_records(name)
                    if not re.search(r"(?<![A-Z_])" + UNIT_NAMES.get(r.unit_code, "?") + r"(?![A-Z_])",
                                     unit_column(table, r.metric_name))})
    assert not wrong, f"help({name}) states other units: {wrong}"


@pytest.mark.parametrize("name, pattern", MODEL_CHOICES)
def test_adapter_help_states_the_model_choices(name, pattern):
    assert re.search(pattern, help_text(name)), f"help({name}) does not say /{pattern}/"


# ---------------------------------------------------------------- the helper records' help

RECORDS = ["KRDResult", "TenorSet", "PCAConfig", "TradeVaRConfig", "TradeState", "AssetMultiDimensionalInfo",
           "CdsScheduleRow", "CashflowScheduleRow", "CampisiMarketDataSnapshot", "EquityMarketSnapshot",
           "OptionMarketSnapshot"]
INTERFACES = ["Instrument", "RateInstrument", "OptionInstrument", "FutureInstrument", "IUnifiedRepricing"]


def fields(cls):
    return sorted({n for klass in cls.__mro__ for n, v in vars(klass).items()
                   if isinstance(v, property) and not n.startswith("_") and n not in ("this", "thisown")})


def methods(cls):
    return sorted(n for n, v in vars(cls).items() if callable(v) and not n.startswith("_"))


@pytest.mark.parametrize("name", RECORDS + INTERFACES)
def test_helper_record_help_lists_every_field(name):
    cls = getattr(kez, name)
    doc = cls.__doc__ or ""
    assert not doc.startswith("Proxy of C++")
    members = fields(cls) if name in RECORDS else methods(cls)
    if not members:  # an opaque settings record: the help says so and what it holds
        assert "opaque" in doc and "num_components" in doc
    missing = [m for m in members if not re.search(r"\b" + re.escape(m) + r"\b", doc)]
    assert not missing, f"help({name}) does not list {missing}"
