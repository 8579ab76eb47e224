"""The metric-adapter classes of FX forwards, swaps and NDFs (MFXForwardSwapAdapter, MFXNDFAdapter), of FX
options (MFXOptionsAdapter) and of equity, commodity and structured options (MEquityOptionAdapter,
MCommodityOptionAdapter, MStructuredDerivativeProductAdapter): construction and its messages, what they
keep alive, the returned texts, and the setters. Reference figures come from the core adapter classes
(FXForwardSwapAdapter, ...) built over their own copies of the same products."""
import gc
import json
import math
import os

import pytest

import kez
from conftest import strip_location

REF = "2025-01-15"
CAL = kez.MCalendar()
DEFINITION = os.path.join(os.path.dirname(__file__), "..", "..", "data", "structured_products", "european.yaml")
NULL_CURVE = "{}::getHandler() returned null pointer. The curve object may have been disposed or destroyed."


def flat(rate):
    pillars = json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 3), 366, 1, 2)


def points(level=-1800.0):
    return kez.MFXForwardPointsCurve(REF, json.dumps(["1M", "6M", "1Y", "2Y"]), json.dumps([level] * 4), 7.10, 2,
                                     CAL.getHandler(), "USD/CNY", 10000.0)


def outright():
    return kez.MFXForwardOutright(7.0, 1e6, REF, "2025-01-17", "2026-01-15", "USD/CNY")


def fx_swap():
    return kez.MFXSwap(7.10, -1800.0, 0.0, 0.0, REF, "2025-04-15", "2026-01-15", 1, 1e6, CAL.getHandler(), 0, 0.0,
                       0.0, "USDCNY", -450.0)


def ndf():
    return kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY", "USD")


def vanilla(strike=7.2):
    return kez.MVanillaOption(0, REF, 7.1, "2026-01-15", "2026-01-15", strike, 0.02, 0.045, 0.1, REF, 1, 0, 1, 1, 1e6,
                              10000, 0.0, CAL.getHandler())


def digital():
    return kez.MDigitalOption(REF, 1, 1, 7.1, 7.2, 0.1, "2026-01-15", "2026-01-15", 0.02, 0.045, REF, 1e6,
                              CAL.getHandler(), 1, 1, 0, 0, 0)


def double_digital():
    return kez.MDoubleDigitalOption(REF, REF, "2026-01-15", "2026-01-15", 6.8, 7.4, 0, 1, 7.1, 0.1, 0.02, 0.045)


def barriers():
    return kez.MVanillaBarriers(0, 3, REF, 100, 1, "2026-01-15", "2026-01-15", 90, 95, 0.05, 0.02, 0.2, 1e6, 0.0, 1,
                                0, 0.0, 0.0, 0.0, 0.5826, True, CAL.getHandler(), 1, REF, 1000)


def structured():
    definition = kez.MStructuredDerivativeProductDef("EuropeanCall", DEFINITION)
    return kez.MStructuredDerivativeProduct(definition, REF, REF, "2026-01-15", "2026-01-15", 100.0, 1.0, 0.2, 1,
                                            0.02, None, None, 0.05, 1, 2, -1, 1000, '{"Strike": 100}')


def rows(records):
    """Every field that tells two metric records apart; NaN as a text so that equal lists compare equal."""
    def number(x):
        return "nan" if isinstance(x, float) and math.isnan(x) else x
    return [(r.metric_name, number(r.value), r.currency, r.bucket_spec.toId(), r.provenance, r.provenance_detail,
             r.leg, r.risk_factor_id) for r in records]


def flows(legs):
    return [[(f.payment_date, f.amount, f.currency, f.flow_type) for f in leg] for leg in legs]


def all_lists(adapter):
    return [rows(adapter.calculateValuationMetrics()), rows(adapter.calculateRiskMetrics()),
            rows(adapter.calculateAttributionMetrics()), rows(adapter.calculateCarryMetrics()),
            flows(adapter.calculateCashflows())]


def fed_forward(adapter, discount=None, points_curve=None):
    adapter.setDiscountCurve(discount or flat(0.02))
    adapter.setForwardPointsCurve(points_curve or points())
    adapter.setPreviousState(7.05, 1000.0)
    return adapter


# ---- construction: defaults, identifiers, product types ----

# (facade class, product factory, leading arguments after the product, product type)
FORMS = [
    (kez.MFXForwardSwapAdapter, outright, (), kez.ProductType_FX_SPOT_FWD_SWAP),
    (kez.MFXForwardSwapAdapter, fx_swap, (), kez.ProductType_FX_SPOT_FWD_SWAP),
    (kez.MFXNDFAdapter, ndf, (), kez.ProductType_FX_NDF),
    (kez.MFXOptionsAdapter, vanilla, (), kez.ProductType_FX_OPTIONS),
    (kez.MFXOptionsAdapter, digital, (), kez.ProductType_FX_OPTIONS),
    (kez.MFXOptionsAdapter, double_digital, (), kez.ProductType_FX_OPTIONS),
    (kez.MFXOptionsAdapter, barriers, (), kez.ProductType_FX_OPTIONS),
    (kez.MEquityOptionAdapter, vanilla, ("000300.SH",), kez.ProductType_EQUITY_OPTIONS),
    (kez.MCommodityOptionAdapter, vanilla, ("CU",), kez.ProductType_COMMODITY_OPTIONS),
    (kez.MStructuredDerivativeProductAdapter, structured, (2, "SPX"), kez.ProductType_EQUITY_STRUCTURED),
]
FORM_IDS = [f"{cls.__name__}-{make.__name__}" for cls, make, _, _ in FORMS]


@pytest.mark.parametrize("cls, make, lead, product_type", FORMS, ids=FORM_IDS)
def test_identifiers_default_to_empty_and_none_reads_as_empty(cls, make, lead, product_type):
    product = make()
    bare = cls(product, *lead)
    assert (bare.getInstrumentId(), bare.getTradeId(), bare.getPortfolioKey()) == ("", "", "")
    assert bare.getProductType() == product_type
    nones = cls(product, *lead, None, None, None)
    assert (nones.getInstrumentId(), nones.getTradeId(), nones.getPortfolioKey()) == ("", "", "")
    full = cls(product, *lead, "USDCNY", "T-1", "BOOK")
    # Texts come back through one buffer per object: alternating calls must each see their own text.
    assert [full.getInstrumentId(), full.getTradeId(), full.getInstrumentId(), full.getPortfolioKey(),
            full.getTradeId()] == ["USDCNY", "T-1", "USDCNY", "BOOK", "T-1"]
    # Each object owns its own core adapter.
    assert bare.getHandler() is not None
    assert int(cls(product, *lead).getHandler()) != int(bare.getHandler())


def test_the_methods_each_class_offers_and_lacks():
    forward_like = {"setDiscountCurve", "setForwardPointsCurve", "setPreviousState", "getMaturityDate"}
    assert forward_like <= set(dir(kez.MFXForwardSwapAdapter))
    assert forward_like | {"setFxRate"} <= set(dir(kez.MFXNDFAdapter))
    assert not hasattr(kez.MFXForwardSwapAdapter, "setFxRate")
    for cls in (kez.MFXForwardSwapAdapter, kez.MFXNDFAdapter, kez.MFXOptionsAdapter):
        for name in ("calculateCreditRiskMetrics", "calculateKRDMetrics", "getCurrency", "getNotional",
                     "getIUnifiedRepricingHandler"):
            assert not hasattr(cls, name), (cls.__name__, name)
    assert hasattr(kez.MEquityOptionAdapter, "calculateCreditRiskMetrics")
    assert hasattr(kez.MEquityOptionAdapter, "getIUnifiedRepricingHandler")
    for cls in (kez.MCommodityOptionAdapter, kez.MStructuredDerivativeProductAdapter):
        assert not hasattr(cls, "calculateCreditRiskMetrics")
        assert not hasattr(cls, "getIUnifiedRepricingHandler")


# ---- refusals ----

def disposed(make):
    product = make()
    product.Dispose()
    return product


def overload(name):
    return f"Wrong number or type of arguments for overloaded function '{name}'."


def says(error, message):
    """The refusal's text leads with the message; an overload refusal holds SWIG's sentence after the
    argument it names, and no C++ prototypes."""
    text = strip_location(error)
    if message.startswith("Wrong number or type of arguments"):
        return message in text and "Possible C/C++ prototypes" not in text
    return text.startswith(message)


REFUSALS = [
    ("forward None", lambda: kez.MFXForwardSwapAdapter(None), ValueError, "FXForwardOutright pointer is null"),
    ("disposed swap", lambda: kez.MFXForwardSwapAdapter(disposed(fx_swap), "X"), ValueError,
     "FXSwap pointer is null"),
    ("ndf None", lambda: kez.MFXNDFAdapter(None, "X", "T", "P"), ValueError, "FXNDF pointer is null"),
    ("fx option None", lambda: kez.MFXOptionsAdapter(None), ValueError, "VanillaOption pointer is null"),
    ("disposed vanilla", lambda: kez.MFXOptionsAdapter(disposed(vanilla)), ValueError,
     "VanillaOption pointer is null"),
    ("disposed digital", lambda: kez.MFXOptionsAdapter(disposed(digital)), ValueError,
     "DigitalOption pointer is null"),
    ("disposed double digital", lambda: kez.MFXOptionsAdapter(disposed(double_digital)), ValueError,
     "DoubleDigitalOption pointer is null"),
    ("disposed barriers", lambda: kez.MFXOptionsAdapter(disposed(barriers)), ValueError,
     "VanillaBarriers pointer is null"),
    ("equity None", lambda: kez.MEquityOptionAdapter(None, "U"), ValueError, "VanillaOption pointer is null"),
    ("equity disposed", lambda: kez.MEquityOptionAdapter(disposed(vanilla), "U"), ValueError,
     "VanillaOption pointer is null"),
    ("commodity None", lambda: kez.MCommodityOptionAdapter(None, "U"), ValueError, "VanillaOption pointer is null"),
    ("commodity disposed", lambda: kez.MCommodityOptionAdapter(disposed(vanilla), "U", "I"), ValueError,
     "VanillaOption pointer is null"),
    ("structured None", lambda: kez.MStructuredDerivativeProductAdapter(None, 1, "U"), ValueError,
     "StructuredDerivativeProduct pointer is null"),
    ("structured disposed", lambda: kez.MStructuredDerivativeProductAdapter(disposed(structured), 1, "U"), ValueError,
     "StructuredDerivativeProductAdapter: product parameter is null"),
    ("forward of a calendar", lambda: kez.MFXForwardSwapAdapter(CAL), TypeError,
     overload("new_MFXForwardSwapAdapter")),
    ("ndf of a forward", lambda: kez.MFXNDFAdapter(outright()), TypeError, overload("new_MFXNDFAdapter")),
    ("fx option of an ndf", lambda: kez.MFXOptionsAdapter(ndf(), "X"), TypeError, overload("new_MFXOptionsAdapter")),
    ("equity of a digital", lambda: kez.MEquityOptionAdapter(digital(), "U"), TypeError,
     overload("new_MEquityOptionAdapter")),
    ("equity without underlying", lambda: kez.MEquityOptionAdapter(vanilla()), TypeError,
     overload("new_MEquityOptionAdapter")),
    ("structured of an option", lambda: kez.MStructuredDerivativeProductAdapter(vanilla(), 1, "U"), TypeError,
     overload("new_MStructuredDerivativeProductAdapter")),
    ("text of the wrong type", lambda: kez.MFXNDFAdapter(ndf(), 7), TypeError, overload("new_MFXNDFAdapter")),
]


@pytest.mark.parametrize("name, build, error, message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refused_products(name, build, error, message):
    with pytest.raises(error) as caught:
        build()
    assert says(caught.value, message), str(caught.value)


# (class, product factory, leading arguments): the facades with a strict discount-curve setter.
STRICT = [(kez.MFXForwardSwapAdapter, outright, ()), (kez.MFXNDFAdapter, ndf, ()),
          (kez.MCommodityOptionAdapter, vanilla, ("CU",))]


@pytest.mark.parametrize("cls, make, lead", STRICT, ids=[s[0].__name__ for s in STRICT])
def test_strict_discount_curve_setter(cls, make, lead):
    adapter = cls(make(), *lead, "USDCNY")
    if cls is not kez.MCommodityOptionAdapter:
        adapter.setForwardPointsCurve(points())
    adapter.setDiscountCurve(flat(0.02))
    before = all_lists(adapter)
    refusals = [(None, ValueError, "MYieldCurve pointer is null"),
                (kez.MYieldCurve(kez.YieldCurveSharedPtr()), ValueError, NULL_CURVE.format("MYieldCurve")),
                (kez.MSwapCurve(kez.YieldCurveSharedPtr()), ValueError, NULL_CURVE.format("MSwapCurve")),
                (kez.MBondCurve(kez.YieldCurveSharedPtr()), ValueError, NULL_CURVE.format("MBondCurve")),
                (CAL, TypeError, overload(f"{cls.__name__}_setDiscountCurve"))]
    for curve, error, message in refusals:
        with pytest.raises(error) as caught:
            adapter.setDiscountCurve(curve)
        assert says(caught.value, message), str(caught.value)
    # A refused curve leaves the adapter as it was.
    assert all_lists(adapter) == before
    # Another curve moves the figures; the bond-curve form takes its curve as well.
    adapter.setDiscountCurve(flat(0.05))
    if cls is not kez.MCommodityOptionAdapter:  # its base figures come from the option's own rate
        assert all_lists(adapter) != before
    adapter.setDiscountCurve(kez.MBondCurve("2025/01/06", 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]',
                                            "[1,1,1]", "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]",
                                            None))
    adapter.setDiscountCurve(flat(0.02))
    assert all_lists(adapter) == before


# ---- what the facades keep alive ----

@pytest.mark.parametrize("make, core", [(outright, kez.FXForwardSwapAdapter), (fx_swap, kez.FXForwardSwapAdapter),
                                        (ndf, kez.FXNDFAdapter)], ids=["outright", "swap", "ndf"])
def test_forward_facades_outlive_their_product_and_curves(make, core):
    cls = kez.MFXNDFAdapter if core is kez.FXNDFAdapter else kez.MFXForwardSwapAdapter
    product = make()
    # Both curves go out of scope right after the calls; the product is dropped (a swap disposed of first).
    adapter = fed_forward(cls(product, "USDCNY", "T-1", "BOOK"))
    if hasattr(product, "Dispose"):
        product.Dispose()
    del product
    gc.collect()
    for _ in range(3):
        make(), points(-900.0), flat(0.09)  # new objects that could reuse released memory
    reference = fed_forward(core(make(), "USDCNY", "T-1", "BOOK"))
    assert all_lists(adapter) == all_lists(reference)
    assert any(r.metric_name == "PV" for r in adapter.calculateValuationMetrics())


def test_a_product_keeps_the_curves_a_dropped_facade_gave_it():
    # The forward adapter writes its curves into the product it shares with the wrapper: they must stay
    # valid for the wrapper's own valuation after the facade and the curve wrappers are gone.
    forward = outright()
    adapter = kez.MFXForwardSwapAdapter(forward, "USDCNY")
    adapter.setDiscountCurve(flat(0.02))
    adapter.setForwardPointsCurve(points(-1500.0))
    del adapter
    gc.collect()
    for _ in range(3):
        points(-900.0), flat(0.09)
    assert forward.PV() == pytest.approx(forward.NPV(points(-1500.0), flat(0.02)), rel=1e-14)
    assert forward.PV() != pytest.approx(forward.NPV(points(-900.0), flat(0.02)), rel=1e-6)


@pytest.mark.parametrize("cls, make, lead", [(kez.MFXOptionsAdapter, vanilla, ()),
                                             (kez.MFXOptionsAdapter, barriers, ()),
                                             (kez.MEquityOptionAdapter, vanilla, ("000300.SH",)),
                                             (kez.MCommodityOptionAdapter, vanilla, ("CU",)),
                                             (kez.MStructuredDerivativeProductAdapter, structured, (1, "USDCNH"))],
                         ids=["fx-vanilla", "fx-barriers", "equity", "commodity", "structured"])
def test_option_facades_work_on_their_own_copy(cls, make, lead):
    product = make()
    adapter = cls(product, *lead, "USDCNY", "T-1")
    before = all_lists(adapter)
    assert before[0], "the valuation list should not be empty"
    product.Dispose()
    del product
    gc.collect()
    assert all_lists(adapter) == before


# ---- the FX forward and NDF setters ----

@pytest.mark.parametrize("cls, make", [(kez.MFXForwardSwapAdapter, fx_swap), (kez.MFXNDFAdapter, ndf)],
                         ids=["forward", "ndf"])
def test_forward_setters_and_fixed_texts(cls, make):
    adapter = cls(make(), "USDCNY", "T-1", "BOOK")
    assert adapter.getMaturityDate() == ""
    adapter.setPortfolioKey("OTHER")
    adapter.setPortfolioKey(None)
    assert adapter.getPortfolioKey() == "BOOK"
    with pytest.raises(ValueError) as caught:
        adapter.setForwardPointsCurve(None)
    assert strip_location(caught.value) == "MFXForwardPointsCurve pointer is null"
    with pytest.raises(TypeError, match=f"'{cls.__name__}_setForwardPointsCurve'"):
        adapter.setForwardPointsCurve(flat(0.02))
    with pytest.raises(TypeError):
        adapter.setPreviousState(7.05)
    fed = all_lists(fed_forward(adapter))
    assert adapter.getMaturityDate() == ""
    # A second previous state replaces the first.
    adapter.setPreviousState(7.00, -5000.0)
    assert all_lists(adapter)[2] != fed[2]
    adapter.setPreviousState(7.05, 1000.0)
    assert all_lists(adapter) == fed


def test_an_empty_points_curve_clears_the_adapters_curve():
    adapter = fed_forward(kez.MFXNDFAdapter(ndf(), "USDCNY"))
    adapter.calculateValuationMetrics()
    adapter.setForwardPointsCurve(kez.MFXForwardPointsCurve())
    with pytest.raises(Exception) as cleared:
        adapter.calculateValuationMetrics()
    with pytest.raises(Exception) as never_set:
        kez.MFXNDFAdapter(ndf(), "USDCNY").calculateValuationMetrics()
    assert (type(cleared.value), str(cleared.value)) == (type(never_set.value), str(never_set.value))


def test_ndf_fx_rate_reaches_the_core():
    adapter = fed_forward(kez.MFXNDFAdapter(ndf(), "USDCNY"))
    reference = fed_forward(kez.FXNDFAdapter(ndf(), "USDCNY"))
    before = all_lists(adapter)
    adapter.setFxRate(7.25)
    reference.setFxRate(7.25)
    assert all_lists(adapter) == all_lists(reference) != before
    with pytest.raises(ValueError, match="not a number"):
        adapter.setFxRate(float("nan"))


# ---- the option facades' own methods ----

@pytest.mark.parametrize("make, strike, spot", [(vanilla, 7.2, 7.1), (barriers, 90.0, 100.0)],
                         ids=["vanilla", "barriers"])
def test_fx_option_getters_and_inert_setters(make, strike, spot):
    adapter = kez.MFXOptionsAdapter(make(), "USDCNY", "T-1", "BOOK")
    assert adapter.getExpiryDate() == adapter.getMaturityDate() == "2026-01-15"
    assert (adapter.getStrike(), adapter.getUnderlyingPrice()) == (strike, spot)
    before = all_lists(adapter)
    adapter.setValuationCurve(flat(0.09))
    adapter.setValuationCurve(None)
    adapter.setVolatilitySurface(flat(0.09).getHandler())
    adapter.setVolatilitySurface(None)
    assert all_lists(adapter) == before
    with pytest.raises(TypeError, match="'MFXOptionsAdapter_setValuationCurve'"):
        adapter.setValuationCurve(CAL)
    adapter.setPortfolioKey("OTHER")
    assert adapter.getPortfolioKey() == "OTHER"
    adapter.setPortfolioKey(None)
    assert adapter.getPortfolioKey() == ""


@pytest.mark.parametrize("cls", [kez.MEquityOptionAdapter, kez.MCommodityOptionAdapter])
def test_vanilla_option_facades_report_the_expiry_and_take_a_key(cls):
    adapter = cls(vanilla(), "U")
    assert adapter.getMaturityDate() == "2026-01-15"
    adapter.setPortfolioKey("BOOK")
    assert adapter.getPortfolioKey() == "BOOK"
    adapter.setPortfolioKey(None)
    assert adapter.getPortfolioKey() == ""


def test_equity_option_repricing_handler_and_empty_credit_list():
    adapter = kez.MEquityOptionAdapter(vanilla(), "000300.SH")
    assert adapter.getIUnifiedRepricingHandler() is not None
    assert len(adapter.calculateCreditRiskMetrics()) == 0


def test_commodity_option_classifications_spot_and_sensitivities():
    adapter = kez.MCommodityOptionAdapter(vanilla(), "CU", "CU2601C", "T-1")
    assert adapter.getClassification("sector") == ""
    adapter.addClassification("sector", "metals")
    adapter.addClassification("sector", "base metals")
    adapter.addClassification(None, None)
    assert [adapter.getClassification("sector"), adapter.getClassification(None)] == ["base metals", ""]
    assert len(adapter.calculateBasisSensitivity()) == 0
    # No convenience-yield curve can be given through this class, so that DV01 list stays empty.
    assert len(adapter.calculateConvenienceYieldDV01()) == 0
    kept = vanilla()
    reference = kez.CommodityOptionAdapter(kept.getHandler(), "CU", "CU2601C", "T-1")
    before = all_lists(adapter)
    adapter.setSpotPrice(7.3)
    reference.setSpotPrice(7.3)
    assert all_lists(adapter) == all_lists(reference) != before


@pytest.mark.parametrize("asset_class, product_type", [(1, kez.ProductType_FX_STRUCTURED),
                                                       (3, kez.ProductType_COMMODITY_STRUCTURED),
                                                       (2, kez.ProductType_EQUITY_STRUCTURED),
                                                       (4, kez.ProductType_EQUITY_STRUCTURED),
                                                       (7, kez.ProductType_EQUITY_STRUCTURED)])
def test_structured_asset_class_picks_the_product_type(asset_class, product_type):
    adapter = kez.MStructuredDerivativeProductAdapter(structured(), asset_class, "U")
    assert adapter.getProductType() == product_type
    assert adapter.getMaturityDate() == "2026-01-15"
    assert len(adapter.calculateCarryMetrics()) == 0
    assert len(adapter.calculateCashflows()) == 0


def test_help_names_the_arguments_codes_and_units():
    assert "instrument_id=''" in kez.MFXForwardSwapAdapter.__init__.__doc__
    assert "ProductType_COMMODITY_STRUCTURED" in kez.MStructuredDerivativeProductAdapter.__doc__
    assert "per vol point" in kez.MFXOptionsAdapter.calculateRiskMetrics.__doc__
    assert "per 1bp" in kez.MFXNDFAdapter.calculateRiskMetrics.__doc__
