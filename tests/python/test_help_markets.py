"""help() of the market M...Adapter classes and of the risk calculators: each adapter's help names its
core class, how to make it, what only the core class has and which calculators take which class, and its
record table lists every metric the adapter emits on a small position; each calculator's help names the
adapter class it takes and the defaults and model choices its figures depend on. What the help claims
about classes is checked against the classes themselves (methods present, TypeError or not)."""
import json
import os
import re

import pytest

import kez

REF = "2025-01-15"
CAL = kez.MCalendar()
STRUCTURED_DEFINITION = os.path.join(os.path.dirname(__file__), "..", "..", "data", "structured_products",
                                     "european.yaml")


def flat(rate):
    return kez.MYieldCurve(REF, json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"]), json.dumps([rate] * 3),
                           366, 1, 2)


def points():
    return kez.MFXForwardPointsCurve(REF, json.dumps(["1M", "6M", "1Y", "2Y"]), json.dumps([-1800.0] * 4), 7.10, 2,
                                     CAL.getHandler(), "USD/CNY", 10000.0)


def vanilla():
    return kez.MVanillaOption(0, REF, 7.1, "2026-01-15", "2026-01-15", 7.2, 0.02, 0.045, 0.1, REF, 1, 0, 1, 1, 1e6,
                              10000, 0.0, CAL.getHandler())


def outright():
    return kez.MFXForwardOutright(7.0, 1e6, REF, "2025-01-17", "2026-01-15", "USD/CNY")


def ndf_product():
    return kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY", "USD")


def spot_product():
    return kez.MEquitySpot("600000", 1000, 1, REF, 10.0, 8.0)


def equity_future():
    return kez.MEquityFuture("000300", "IF2507", 10, 300, 1, REF, "2025-07-15", "2025-07-17", 100.0, 100.5, 101.0)


def commodity_future():
    return kez.MCommodityFuture("CU", "CU2507", 4, 5, 1, REF, "2025-07-15", "2025-07-17", 70000.0, 69000.0, 70500.0)


def fund_product():
    return kez.MFund("510300", 1, 1000, 1, REF, 1.25, 1.0)


def structured_product():
    definition = kez.MStructuredDerivativeProductDef("EuropeanCall", STRUCTURED_DEFINITION)
    return kez.MStructuredDerivativeProduct(definition, REF, REF, "2026-01-15", "2026-01-15", 100.0, 1.0, 0.2, 1,
                                            0.02, None, None, 0.05, 1, 2, -1, 1000, '{"Strike": 100}')


def fed(adapter, *setters):
    for setter in setters:
        setter(adapter)
    return adapter


def discount(a):
    a.setDiscountCurve(flat(0.02))


def fx_market(a):
    a.setDiscountCurve(flat(0.02))
    a.setForwardPointsCurve(points())
    a.setPreviousState(7.05, 1000.0)


def fx_forward():
    return fed(kez.MFXForwardSwapAdapter(outright(), "USDCNY"), fx_market)


def ndf():
    return fed(kez.MFXNDFAdapter(ndf_product(), "USDCNY"), fx_market)


def fx_option():
    return kez.MFXOptionsAdapter(vanilla(), "USDCNY")


def equity_spot():
    return fed(kez.MEquitySpotAdapter(spot_product(), "600000", "T1"), discount)


def equity_option():
    return kez.MEquityOptionAdapter(vanilla(), "000300.SH")


def equity_future_adapter():
    return fed(kez.MEquityFutureAdapter(equity_future()), discount)


def commodity_future_adapter():
    return fed(kez.MCommodityFutureAdapter(commodity_future()), discount)


def commodity_lending():
    return fed(kez.MCommodityLendingAdapter("AG", REF, REF, "2025-07-15", 100.0, 0.01, 5.0, "AG", "T"), discount)


def commodity_option():
    return fed(kez.MCommodityOptionAdapter(vanilla(), "CU"), discount)


def fund():
    return fed(kez.MFundAdapter(fund_product(), "510300"), discount)


def structured():
    return kez.MStructuredDerivativeProductAdapter(structured_product(), 2, "SPX")


def wm_product():
    return kez.MWMProductAdapter(fund())


def portfolio(cls, *members):
    p = cls("P")
    for make in members:
        p.addAdapter(make())
    return p


# (M class, core class, factory or None, the factory's arguments from a fresh product or None, fixture)
# The core classes MTradeHistoricalVaR takes are those the factory returns as IUnifiedRepricing objects.
ADAPTERS = [
    ("MFXForwardSwapAdapter", "FXForwardSwapAdapter", "CreateFXForwardSwapAdapter", lambda: (outright(),),
     fx_forward),
    ("MFXNDFAdapter", "FXNDFAdapter", "CreateFXNDFAdapter", lambda: (ndf_product(),), ndf),
    ("MFXOptionsAdapter", "FXOptionsAdapter", "CreateFXOptionsAdapter", lambda: (vanilla(),), fx_option),
    ("MFXPortfolioAdapter", "FXPortfolioAdapter", None, None,
     lambda: portfolio(kez.MFXPortfolioAdapter, ndf, fx_forward)),
    ("MEquitySpotAdapter", "EquitySpotAdapter", "CreateEquitySpotAdapter", lambda: (spot_product(),), equity_spot),
    ("MEquityOptionAdapter", "EquityOptionAdapter", "CreateEquityOptionAdapter", lambda: (vanilla(), "000300.SH"),
     equity_option),
    ("MEquityFutureAdapter", "EquityFutureAdapter", "CreateEquityFutureAdapter", lambda: (equity_future(),),
     equity_future_adapter),
    ("MEquityPortfolioAdapter", "EquityPortfolioAdapter", None, None,
     lambda: portfolio(kez.MEquityPortfolioAdapter, equity_spot)),
    ("MCommodityFutureAdapter", "CommodityFutureAdapter", "CreateCommodityFutureAdapter",
     lambda: (commodity_future(),), commodity_future_adapter),
    ("MCommodityLendingAdapter", "CommodityLendingAdapter", None, None, commodity_lending),
    ("MCommodityOptionAdapter", "CommodityOptionAdapter", "CreateCommodityOptionAdapter", lambda: (vanilla(), "CU"),
     commodity_option),
    ("MFuturePortfolioAdapter", "FuturePortfolioAdapter", None, None,
     lambda: portfolio(kez.MFuturePortfolioAdapter, equity_future_adapter, commodity_future_adapter)),
    ("MOptionPortfolioAdapter", "OptionPortfolioAdapter", None, None,
     lambda: portfolio(kez.MOptionPortfolioAdapter, equity_option, commodity_option, fx_option)),
    ("MFundAdapter", "FundAdapter", "CreateFundAdapter", lambda: (fund_product(),), fund),
    ("MFundPortfolioAdapter", "FundPortfolioAdapter", None, None, lambda: portfolio(kez.MFundPortfolioAdapter, fund)),
    ("MStructuredDerivativeProductAdapter", "StructuredDerivativeProductAdapter",
     "CreateStructuredDerivativeProductAdapter", lambda: (structured_product(), 2, "SPX"), structured),
    ("MWMProductAdapter", "WMProductAdapter", None, None, wm_product),
]
ADAPTER_IDS = [row[0] for row in ADAPTERS]


def help_of(cls):
    return cls.__doc__ or ""


def table_names(doc):
    """The metric names of the record table in a help text."""
    _, found, table = doc.partition("\nRecords (metric | unit | a long position gives | definition)")
    assert found, "no record table"
    return set(re.findall(r"^  ([A-Z][A-Z0-9_]+) +\| ", table, re.M))


def emitted(adapter):
    names = set()
    for method in sorted(m for m in dir(adapter) if m.startswith("calculate") and m != "calculateCashflows"):
        try:
            records = getattr(adapter, method)()
        except TypeError:  # the methods that need arguments (calculateVaR(horizon), ...) emit no records
            continue
        except RuntimeError:  # the refused risk methods of a facade
            continue
        names |= {r.metric_name for r in records}
    return names


def core_only_methods(doc):
    _, _, rest = doc.partition("Only the core class has: ")
    sentence = re.sub(r"\s+", " ", rest.split(".\n", 1)[0])
    sentence = re.sub(r"\([^)]*\)", "", sentence)  # the remarks in brackets name methods of this class
    return re.findall(r"\b([a-z][A-Za-z0-9]+[A-Z][A-Za-z0-9]*|reprice)\b", sentence)


@pytest.mark.parametrize("name, core, factory, factory_args, make", ADAPTERS, ids=ADAPTER_IDS)
def test_adapter_help_names_its_core_class_factory_and_calculators(name, core, factory, factory_args, make):
    doc = help_of(getattr(kez, name))
    assert re.search(r"Core class: " + core + r"\b", doc), doc[-2000:]
    if factory:
        assert factory + "(" in doc
    else:
        # No factory: the help says so and how else to get the core object, or that there is none.
        assert "No factory" in doc or "no core object" in doc
        assert not hasattr(kez, "Create" + core)
    for calculator in ("MTradeHistoricalVaR", "BondVaRCalculator", "SwapPFECalculator",
                       "UnifiedAttributionCalculator"):
        assert calculator in doc


@pytest.mark.parametrize("name, core, factory, factory_args, make", ADAPTERS, ids=ADAPTER_IDS)
def test_adapter_help_tables_every_metric_the_adapter_emits(name, core, factory, factory_args, make):
    adapter = make()
    names = emitted(adapter)
    assert names, "the fixture emits no records"
    missing = sorted(names - table_names(help_of(getattr(kez, name))))
    assert missing == []


@pytest.mark.parametrize("name, core, factory, factory_args, make", ADAPTERS, ids=ADAPTER_IDS)
def test_what_the_help_says_only_the_core_class_has_is_so(name, core, factory, factory_args, make):
    doc = help_of(getattr(kez, name))
    listed = core_only_methods(doc)
    core_cls = getattr(kez, core, None)
    if core_cls is None:  # a class Python does not have: the help must not promise methods of it
        assert "no core object" in doc and listed == []
        return
    assert listed, "the help lists nothing the core class adds"
    assert [m for m in listed if not hasattr(core_cls, m)] == []
    assert [m for m in listed if hasattr(getattr(kez, name), m)] == []
    if hasattr(core_cls, "reprice"):
        assert "reprice" in listed


@pytest.mark.parametrize("name, core, factory, factory_args, make",
                         [row for row in ADAPTERS if row[2]], ids=[row[0] for row in ADAPTERS if row[2]])
def test_the_historical_var_takes_what_the_adapter_help_says(name, core, factory, factory_args, make):
    doc = re.sub(r"\s+", " ", help_of(getattr(kez, name)))
    var = kez.MTradeHistoricalVaR(None)
    core_object = getattr(kez, factory)(*factory_args())
    assert type(core_object).__name__ == core
    with pytest.raises(TypeError, match="IUnifiedRepricing"):
        var.calculate(make())
    if "MTradeHistoricalVaR.calculate(instrument) and calculateWithDate take the core " + core + " object" in doc:
        # Taken: the calculation runs and reports the missing manager as its error.
        assert var.calculate(core_object).error != ""
    else:
        assert "MTradeHistoricalVaR does not take it" in doc
        with pytest.raises(TypeError, match="IUnifiedRepricing"):
            var.calculate(core_object)


def test_vega_definitions_are_told_apart():
    per_point = ("MFXOptionsAdapter", "MEquityOptionAdapter", "MCommodityOptionAdapter",
                 "MStructuredDerivativeProductAdapter")
    for name in per_point:
        doc = re.sub(r"\s+", " ", help_of(getattr(kez, name)))
        assert re.search(r"VEGA +\| [^|]*per vol point", doc), name
        assert "BasicGreeks" in doc and "per unit volatility" in doc, name
    for name in ("MFXOptionsAdapter", "MEquityOptionAdapter", "MCommodityOptionAdapter"):
        doc = re.sub(r"\s+", " ", help_of(getattr(kez, name)))
        assert re.search(r"PV +\| [^|]+\| \+ \|", doc) and "MVanillaOption.Price() is negative for a bought option" in doc


def test_the_sign_column_agrees_with_a_bought_option():
    # A bought call: PV and vega positive, theta negative, as the table says.
    adapter = equity_option()
    values = {r.metric_name: r.value for r in
              list(adapter.calculateValuationMetrics()) + list(adapter.calculateRiskMetrics())}
    assert values["PV"] > 0 and values["VEGA"] > 0 and values["THETA"] < 0 and values["DELTA"] > 0
    assert vanilla().Price() < 0


# The default PCA loadings the help states, as a user would copy them.
LEVEL = [0.4] * 7
SLOPE = [-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6]
CURVATURE = [0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3]
PCA_TEXT = ["0.25, 0.5, 1, 2, 5, 10 and 30 years", "level (0.4 at every tenor)",
            "slope (-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6)", "curvature (0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3)",
            "not orthonormal", "0.015, 0.008 and 0.005", "Rate model 1 (PCA)"]
SIMPLE = ["base curve moved at every date", "zero shock gives back the base curve", "naming the scenario and the date"]

# (calculator, adapter class taken and how, the M class beside it that it refuses, defaults and model choices
# the help must state)
CALCULATORS = [
    ("BondVaRCalculator", "core BondAdapter or BondFutureAdapter object", "MBondAdapter",
     ["horizons 1D, 10D, 1M, 3M", "10000 simulations", "confidence 0.95"] + PCA_TEXT + SIMPLE + ["par rate"]),
    ("BondPFECalculator", "core BondAdapter or BondFutureAdapter object", "MBondAdapter",
     ["horizons 1M, 3M, 6M, 1Y", "10000 simulations", "confidence 0.95", "one-day expected loss"] + PCA_TEXT + SIMPLE),
    ("PortfolioBondVaRCalculator", "list of core BondAdapter objects", "MBondAdapter",
     ["horizons 1D, 10D", "10000 simulations", "confidence 0.95"] + PCA_TEXT + SIMPLE),
    ("PortfolioBondPFECalculator", "list of core BondAdapter objects", "MBondAdapter",
     ["10000 simulations", "confidence 0.95", "horizons are given to each call"] + PCA_TEXT + SIMPLE),
    ("SwapPFECalculator", "core VanillaSwapAdapter object", "MVanillaSwapAdapter",
     ["horizons 1M, 3M, 6M, 1Y", "stop at 1Y", "10000 simulations", "confidence 0.95",
      "revalued unaged at every horizon, so EE does not fall to 0 at maturity"] + PCA_TEXT + SIMPLE),
    ("XCCYPFECalculator", "core XCurrencySwapAdapter object", "MXCurrencySwapAdapter",
     ["horizons 1M, 3M, 6M, 1Y", "10000 simulations", "confidence 0.95", "FX volatility 0.10",
      "revalued unaged"] + PCA_TEXT + SIMPLE),
    ("UnifiedAttributionCalculator", "no adapter", None, ["MetricResult records of any adapter", "ProductType_*"]),
    ("MTradeHistoricalVaR", "core adapter object that implements IUnifiedRepricing", "M...Adapter",
     ["lookback 250", "delta horizon 1 day", "0.95 and 0.99", "horizons ['1D']", "delta_horizon=",
      "getIUnifiedRepricingHandler() handle raises TypeError"]),
    ("VaRPFEAuditReporter", "core BondAdapter object", "MBondAdapter", ["BondVaRCalculator", "BondPFECalculator"]),
]


@pytest.mark.parametrize("name, takes, refused, defaults", CALCULATORS, ids=[row[0] for row in CALCULATORS])
def test_calculator_help_names_the_class_it_takes_and_its_defaults(name, takes, refused, defaults):
    doc = re.sub(r"\s+", " ", help_of(getattr(kez, name)))
    assert "Takes: " in doc and takes in doc
    assert [d for d in defaults if d not in doc] == []
    if refused:
        assert "not " + refused in doc or "An " + refused in doc or "an " + refused in doc
        assert "handle" in doc


def test_the_stated_pca_loadings_are_not_orthonormal():
    loadings = [LEVEL, SLOPE, CURVATURE]
    gram = [[sum(a * b for a, b in zip(u, v)) for v in loadings] for u in loadings]
    assert abs(gram[0][0] - 1.12) < 1e-12  # |level|^2 = 7 x 0.16, so |level| = 1.058
    assert abs(gram[0][1] - 0.24) < 1e-12  # level . slope = 0.4 x (-0.5 - 0.3 - 0.1 + 0.1 + 0.3 + 0.5 + 0.6)
    assert any(abs(gram[i][j] - (i == j)) > 1e-6 for i in range(3) for j in range(3))


def test_the_portfolio_config_help_states_the_completed_defaults():
    doc = re.sub(r"\s+", " ", help_of(kez.PortfolioVaRConfig))
    assert [d for d in PCA_TEXT if d not in doc] == []
    config = kez.PortfolioVaRConfig()
    # The record states its scalar defaults itself; the help must agree with them.
    assert (config.num_simulations, config.confidence_level, config.rate_model) == (10000, 0.95, 1)
    assert "num_simulations (10000)" in doc and "confidence_level (0.95)" in doc


def test_trade_historical_var_help_and_set_horizons_name_the_delta_horizon():
    for doc in (kez.MTradeHistoricalVaR.__doc__, kez.MTradeHistoricalVaR.setHorizons.__doc__):
        text = re.sub(r"\s+", " ", doc)
        assert "delta horizon" in text or "delta-horizon" in text


def test_trade_historical_var_help_lists_exactly_the_classes_it_takes():
    doc = re.sub(r"\s+", " ", kez.MTradeHistoricalVaR.__doc__)
    listed = doc.split("implements IUnifiedRepricing: ", 1)[1].split(" (", 1)[0]
    named = {n.strip() for n in listed.replace(" and ", ", ").split(",")}
    taken = {n for n, v in vars(kez).items()
             if isinstance(v, type) and issubclass(v, kez.IUnifiedRepricing) and v is not kez.IUnifiedRepricing}
    assert named == taken
