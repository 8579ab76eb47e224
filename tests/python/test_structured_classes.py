"""The structured-product classes from Python: the payoff-script expansion of MVAdovazStructure, its
flat-model prices, the definition lookup by product name, definitions from lists, the risk figures'
refusals, option data, and the discount curve a product keeps.

Reference figures: the schedule times are hand-counted days (89/365, 180/365, 90/360); the flat
prices are the fixed-seed run of a Black-Scholes call (1000 paths, seeds fixed by the library), whose
value agrees with the analytic price to within its standard error (the cross-check suite covers that
at 200,000 paths); the market value is -Price x e^(0.05 x 1), worked out in the test."""
import glob
import json
import math
import os
import shutil

import pytest

import kez

from conftest import strip_location

CALL = '{"2026/01/15": "OPT PAYS MAX(SPOT() - 100, 0)"}'
EUROPEAN_CALL = """packages:
  - name: EuropeanCall
    structure:
      strikes: [Strike]
      basis: Act365Fixed
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0)"
"""
DATES = ("2025-01-15", "2025-01-15", "2026-01-15", "2026-01-15")


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def flat_structure(notional=1.0, events=CALL, paths=1000, discount=0.05):
    return kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, notional, events,
                                 paths, 0.2, "[]", 6, "", -1, discount)


def schedule(*dates):
    return kez.MSchedule(json.dumps(list(dates)))


# ---------------------------------------------------------------- event expansion


@pytest.mark.parametrize("events, dates, start, day_count, expected", [
    # 89 days and 89 + 91 days of 365.
    ('{"schedule1": "CPN = 0.05*t()"}', ["2025-03-31", "2025-06-30"], "2025-01-01", "Act365Fixed",
     {"2025-03-31": "CPN = 0.05*0.244", "2025-06-30": "CPN = 0.05*0.493"}),
    # 90 days of 360 is 0.25: the blank before t() goes, the star keeps its blank, "(t()" stays.
    ('{"schedule1": "X = t()"}', ["2025-04-01"], "2025-01-01", "Act360", {"2025-04-01": "X =0.250"}),
    ('{"schedule1": "Y = 2 * t()"}', ["2025-04-01"], "2025-01-01", "Act360", {"2025-04-01": "Y = 2 *0.250"}),
    ('{"schedule1": "Z = (t())"}', ["2025-04-01"], "2025-01-01", "Act360", {"2025-04-01": "Z = (t())"}),
    # One date in two formats: the hyphen sorts before the slash, the schedule statement comes last.
    ('{"2025/06/30": "B = 2", "2025-06-30": "A = 1", "schedule1": "C = t()"}', ["2025-06-30"], "2025-01-01",
     "Act365Fixed", {"2025-06-30": "A = 1 B = 2 C =0.493"}),
    # Statements under a date key keep t(); a schedule key without a schedule adds nothing.
    ('{"2025-02-01": "X = t()", "schedule2": "Y = 1"}', ["2025-04-01"], "2025-01-01", "Act365Fixed",
     {"2025-02-01": "X = t()"}),
    ("not json", ["2025-04-01"], "2025-01-01", "Act365Fixed", {}),
])
def test_event_expansion(events, dates, start, day_count, expected):
    s = kez.MVAdovazStructure()
    assert json.loads(s.buildEvents(start, events, schedule(*dates), None, None, day_count)) == expected
    assert json.loads(s.Events()) == expected
    assert json.loads(s.EventDates()) == [d.replace("-", "/") for d in sorted(expected)]


def test_event_expansion_takes_a_day_counter_object():
    s = kez.MVAdovazStructure()
    text = s.buildEvents("2025-01-01", '{"schedule1": "X = t()"}', schedule("2025-04-01"), None, None,
                         kez.MDayCounter("Act360"))
    assert json.loads(text) == {"2025-04-01": "X =0.250"}


def test_schedule_times_accumulate_periods():
    times = json.loads(kez.MVAdovazStructure.scheduleTimes(schedule("2025-03-31", "2025-06-30"), "2025-01-01"))
    assert times == pytest.approx([89 / 365, 180 / 365], rel=1e-15)
    assert json.loads(kez.MVAdovazStructure.scheduleTimes(None, "2025-01-01")) == []


def test_make_event_map_joins_and_checks_sizes():
    joined = kez.MVAdovazStructure.makeEventMap('["2025-01-02", "2025/01/02", "2025-01-01"]', '["a", "b", "c"]')
    assert json.loads(joined) == {"2025-01-01": "c", "2025-01-02": "a b"}
    with pytest.raises(RuntimeError, match="Sizes of dates and str_events vectors must be equal."):
        kez.MVAdovazStructure.makeEventMap('["2025-01-02"]', "[]")


def test_a_capitalised_schedule_key_is_a_bad_date():
    with pytest.raises(RuntimeError, match="date formats? "):
        kez.MVAdovazStructure().buildEvents("2025-01-01", '{"Schedule1": "X = 1"}', schedule("2025-04-01"))
    with pytest.raises(RuntimeError, match="date formats? "):
        flat_structure(events='{"Schedule1": "X = 1"}')


# ---------------------------------------------------------------- the flat structure


def test_flat_structure_prices():
    s = flat_structure()
    price = s.Price(True)
    assert price == pytest.approx(9.94570465951689, rel=1e-12)
    assert s.PV(True) == pytest.approx(-9.94570465951689, rel=1e-12)
    assert s.MarketValue(True) == pytest.approx(-9.94570465951689 * math.exp(0.05), rel=1e-12)
    assert s.MarketValue(True) == pytest.approx(-10.4556318416425, rel=1e-12)
    big = flat_structure(notional=1e6)
    assert big.Price(False) == pytest.approx(9.94570465951689e-06, rel=1e-12)


def test_twenty_one_events_are_shown_abbreviated():
    days = ["2025/%02d/%02d" % (1 + i // 2, 1 + 14 * (i % 2)) for i in range(21)]
    events = json.dumps({d: "X%d = %d" % (i, i) for i, d in enumerate(days)})
    s = flat_structure(events=events)
    shown = json.loads(s.Events())
    assert len(shown) == 20
    texts = list(shown.values())
    assert texts[:9] == ["X%d = %d" % (i, i) for i in range(9)]
    assert texts[9] == "....."
    assert texts[10:] == ["X%d = %d" % (i, i) for i in range(11, 21)]
    assert json.loads(s.EventDates()) == days


@pytest.mark.parametrize("method, args", [("Price", ()), ("Delta", ()), ("Charm", ()), ("Ultima", ()),
                                          ("AllGreeks", ()), ("GetTraceFileName", ()), ("ResultByVariable", ("X",))])
def test_an_empty_structure_is_not_initialized(method, args):
    s = kez.MVAdovazStructure()
    with pytest.raises(RuntimeError) as error:
        getattr(s, method)(*args)
    assert str(error.value).startswith("not initialized! (kez::MVAdovazStructure::" + method + ":")
    assert s.EventDates() == "[]"
    assert s.Events() == "{}"


def test_fixings_of_unequal_length_are_refused():
    with pytest.raises(RuntimeError, match="Fixing dates/rates not same size"):
        kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0, CALL, 1000, 0.2,
                              "[]", 6, "", -1, 0.0, None, None, None, "Act365Fixed", 0, '["2025/01/15","2025/02/15"]',
                              "[0.01]")


@pytest.mark.parametrize("spot, vol", [(float("nan"), 0.2), (100.0, float("nan"))])
def test_nan_spot_or_volatility_is_no_price(spot, vol):
    with pytest.raises(ValueError, match="is not a valid number"):
        kez.MVAdovazStructure("2025-01-15", spot, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0, CALL, 1000, vol,
                              "[]", 6)


@pytest.mark.parametrize("local_vol", [None, "curve", "stale", 12345])
def test_local_volatility_position_takes_only_a_local_volatility(local_vol):
    if local_vol == "curve":
        local_vol = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
    elif local_vol == "stale":
        curve = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
        local_vol = curve.getHandler()
        curve.Dispose()
    with pytest.raises((ValueError, RuntimeError, TypeError)) as error:
        kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", local_vol, 6, 1.0, CALL)
    # Anything but a number reaches the check, which names the argument.
    assert isinstance(local_vol, int) or "localVol" in str(error.value)


# ---------------------------------------------------------------- products by name


@pytest.fixture
def kez_root(tmp_path, monkeypatch):
    folder = tmp_path / "config" / "structured_products"
    folder.mkdir(parents=True)
    (folder / "europeancall.yaml").write_text(EUROPEAN_CALL)
    monkeypatch.setenv("KEZ_PATH", str(tmp_path))
    return folder


def product(name_or_definition, curve=None, rate=0.05, paths=10000):
    return kez.MStructuredDerivativeProduct(name_or_definition, *DATES, 100.0, 1.0, 0.2, 1, 0.02, None, curve, rate,
                                            1, 2, -1, paths, '{"Strike": 100}')


def test_a_product_is_found_by_name_under_kez_path(kez_root):
    path = str(kez_root / "europeancall.yaml")
    assert kez.findProductConfigFile("EuropeanCall") == path
    p = product("EuropeanCall")
    assert p.getConfigFilePath() == path
    assert p.getExpiryDate() == "2026-01-15"
    assert p.getStrike() == 100.0
    assert p.Price(True) > 0.0
    p.Dispose()
    p.Dispose()
    assert p.getConfigFilePath() == ""
    assert p.getHandler() is None
    for method in ("Delta", "Charm"):
        with pytest.raises(RuntimeError, match=r"^MStructuredDerivativeProduct not initialized!"):
            getattr(p, method)()
    with pytest.raises(RuntimeError, match=r"^not initialized!"):
        p.AllGreeks()


@pytest.mark.parametrize("name", ["../x", "a/b", "..\\x", "/etc/passwd", "", "../europeancall"])
def test_names_that_leave_the_roots_are_refused(kez_root, name):
    with pytest.raises(ValueError) as error:
        kez.findProductConfigFile(name)
    assert str(error.value) == "Invalid product name: " + name
    with pytest.raises(ValueError) as error:
        product(name)
    assert str(error.value) == "Invalid product name: " + name


def test_a_missing_file_names_the_lowered_file(kez_root):
    with pytest.raises(RuntimeError) as error:
        product("SnowBallX")
    text = strip_location(error.value)
    assert text.startswith(
        "Failed to create MStructuredDerivativeProduct from product name: Cannot find product config file: "
        "snowballx.yaml. Searched in: 1) ")
    # The folders actually searched, the module's own first when KEZ_PATH names none.
    assert os.path.join(_module_directory(), "config", "structured_products") in text


def _module_directory():
    with open("/proc/self/maps") as maps:
        for line in maps:
            if "/libkez.so" in line:
                return os.path.dirname(os.path.realpath(line.split()[-1]))
    pytest.skip("libkez is not mapped from a file")


def test_kez_path_without_the_file_falls_back_to_the_module_directory(tmp_path, monkeypatch):
    monkeypatch.setenv("KEZ_PATH", str(tmp_path))
    folder = os.path.join(_module_directory(), "config", "structured_products")
    made = not os.path.isdir(folder)
    name = "fallbackprobe%d" % os.getpid()
    file = os.path.join(folder, name + ".yaml")
    os.makedirs(folder, exist_ok=True)
    try:
        with open(file, "w") as out:
            out.write(EUROPEAN_CALL.replace("EuropeanCall", "FallbackProbe%d" % os.getpid()))
        assert kez.findProductConfigFile("FallbackProbe%d" % os.getpid()) == file
        p = product("FallbackProbe%d" % os.getpid())
        assert p.getConfigFilePath() == file
    finally:
        os.remove(file)
        if made:
            shutil.rmtree(os.path.join(_module_directory(), "config"))


def test_a_failed_build_after_the_lookup_reports_the_date(kez_root):
    with pytest.raises(RuntimeError, match="date formats? "):
        kez.MStructuredDerivativeProduct("EuropeanCall", "not a date", *DATES[1:], 100.0, 1.0, 0.2, 1)


# ---------------------------------------------------------------- definitions


def test_a_definition_from_empty_lists():
    d = kez.MStructuredDerivativeProductDef("EuropeanCall")
    assert d.getCalendarFields() == '["Calendar"]'
    assert d.getDateFields() == "[]"
    assert d.getStringFields() == d.getArgumentFields()
    assert d.getConfigPath() == ""
    d.Dispose()
    d.Dispose()
    with pytest.raises(RuntimeError, match=r"^MStructuredDerivativeProductDef instance is NULL"):
        d.getDateFields()
    assert d.getConfigPath() == ""
    assert d.getHandler() is None


def test_float_fields_join_the_numeric_lists_in_order():
    d = kez.MStructuredDerivativeProductDef("P", -1, "", '["K1"]', '["B1", "B2"]', "", '["N"]', "", '["CallPut"]')
    # The argument CallPut is a number the scripts compute with: in both lists.
    assert json.loads(d.getFloatFields()) == ["K1", "B1", "B2", "N", "CallPut"]
    assert json.loads(d.getStringFields()) == ["CallPut"]


def test_products_from_a_definition_object_and_its_handle(kez_root):
    path = str(kez_root / "europeancall.yaml")
    d = kez.MStructuredDerivativeProductDef("EuropeanCall", path)
    assert d.getConfigPath() == path
    typed = product(d)
    assert typed.getConfigFilePath() == ""
    d.Dispose()
    # The product copied the definition.
    assert typed.Price(True) == pytest.approx(product("EuropeanCall").Price(True), rel=1e-12)
    with pytest.raises(RuntimeError, match="StructuredDerivativeProductDef pointer is NULL"):
        product(d)


def test_definition_handles_are_confirmed(kez_root):
    d = kez.MStructuredDerivativeProductDef("EuropeanCall", str(kez_root / "europeancall.yaml"))
    handle = d.getHandler()
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
    lv_args = (*DATES, 1.0)
    # A handle of another kind in the definition position is refused as such.
    with pytest.raises(TypeError, match="definition type error"):
        kez.MStructuredDerivativeProduct(curve.getHandler(), *lv_args, curve.getHandler())
    d.Dispose()
    # The definition's handle after its object let go of it.
    with pytest.raises(TypeError, match="definition type error"):
        kez.MStructuredDerivativeProduct(handle, *lv_args, curve.getHandler())
    with pytest.raises(RuntimeError, match="MStructuredDerivativeProductDef pointer is NULL"):
        kez.MStructuredDerivativeProduct(None, *lv_args, curve.getHandler())


def test_a_local_volatility_handle_of_another_kind_is_refused(kez_root):
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
    with pytest.raises(RuntimeError, match="Failed to create MStructuredDerivativeProduct from product name"):
        kez.MStructuredDerivativeProduct("EuropeanCall", *DATES, 1.0, curve.getHandler())
    with pytest.raises(ValueError, match="MLocalVol pointer is null"):
        kez.MStructuredDerivativeProduct("EuropeanCall", *DATES, 1.0, None)


# ---------------------------------------------------------------- risk figures


def test_risk_figures_refuse_quietly(kez_root):
    p = product("EuropeanCall")
    assert math.isnan(p.VaR(""))
    assert math.isnan(p.VaR("1X"))
    assert math.isnan(p.VaR(None))
    assert p.CVaRCurve() == "{}"
    assert p.ESCurve() == p.CVaRCurve()
    for horizon in ("10D", "2Y"):
        cvar, es = p.CVaR(horizon), p.ES(horizon)
        assert cvar == es or (math.isnan(cvar) and math.isnan(es))
    assert p.DistanceToBarrierSigma() == ""


# ---------------------------------------------------------------- the discount curve


def test_the_product_keeps_its_discount_curve(kez_root):
    def curve(rates="[0.04, 0.05, 0.06]"):
        return kez.MYieldCurve("2025-01-15", '["2025-07-15", "2026-01-15", "2027-01-15"]', rates, 366, 0, 1)

    kept = curve()
    holders = kez.CreateYieldCurveSharedPtr(kept)
    before = holders.use_count()
    first = product("EuropeanCall", kept)
    # The product holds a share of the curve, not a bare pointer to it.
    assert holders.use_count() == before + 1
    reference = first.Price(True)
    first.Dispose()
    assert holders.use_count() == before
    dropped = curve()
    p = product("EuropeanCall", dropped)
    del dropped
    import gc
    gc.collect()
    # Curves of other rates built meanwhile would take a freed curve's place.
    others = [curve("[0.2, 0.2, 0.2]") for _ in range(20)]
    assert p.Price(True) == reference
    disposed = curve()
    q = product("EuropeanCall", disposed)
    disposed.Dispose()
    assert q.Price(True) == reference
    assert others
    # Without a curve the flat rate discounts, so the curve was the one priced with.
    assert product("EuropeanCall", None, 0.02).Price(True) != reference


# ---------------------------------------------------------------- option data


def test_option_data_refuses_a_nan_spot_and_disposes_twice():
    rf = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.03]", 366, 0, 1)
    und = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.01]", 366, 0, 1)
    pair = kez.MYieldCurve2(rf, rf)
    with pytest.raises(RuntimeError, match="OptionData.spot not valid!"):
        kez.MOptionData("2025-01-15", 0, float("nan"), '["2025-07-15"]', "[100]", "[0]", "[5]", "[]", "[]", rf, und,
                        pair, pair, 0.03, 0.01, 0)
    with pytest.raises(ValueError, match="riskFreeCurve is None"):
        kez.MOptionData("2025-01-15", 0, 100.0, '["2025-07-15"]', "[100]", "[0]", "[5]", "[]", "[]", None, und,
                        pair, pair, 0.03, 0.01, 0)


# ---------------------------------------------------------------- local-volatility forms


@pytest.fixture(scope="module")
def local_vol():
    from vol_market import futures_local_vol

    return futures_local_vol()


LV_DATES = ("2025-01-06", "2025-01-06", "2025-07-07", "2025-07-07")
LV_CALL = '{"2025/07/07": "OPT PAYS MAX(SPOT() - 80, 0)"}'


def test_local_volatility_forms_agree(kez_root, local_vol):
    handle = local_vol.getHandler()
    typed = kez.MStructuredDerivativeProduct("EuropeanCall", *LV_DATES, 1.0, local_vol, float("nan"), None, None,
                                             -1, 2000, '{"Strike": 80}')
    by_handle = kez.MStructuredDerivativeProduct("EuropeanCall", *LV_DATES, 1.0, handle, 0.0, None, None, -1, 2000,
                                                 '{"Strike": 80}')
    # NaN and 0 both take the local volatility's spot.
    assert typed.getUnderlyingPrice() == by_handle.getUnderlyingPrice() == local_vol.GetSpot()
    assert typed.Price(True) == by_handle.Price(True)
    d = kez.MStructuredDerivativeProductDef("EuropeanCall", str(kez_root / "europeancall.yaml"))
    from_object = kez.MStructuredDerivativeProduct(d, *LV_DATES, 1.0, local_vol, float("nan"), None, None, -1, 2000,
                                                   '{"Strike": 80}')
    from_handle = kez.MStructuredDerivativeProduct(d.getHandler(), *LV_DATES, 1.0, handle, float("nan"), None, None,
                                                   -1, 2000, '{"Strike": 80}')
    assert from_object.Price(True) == from_handle.Price(True) == typed.Price(True)
    assert from_object.getConfigFilePath() == ""


def test_scripted_structure_local_volatility_forms_agree(local_vol):
    typed = kez.MVAdovazStructure("2025-01-06", 80.0, "2025-01-06", "2025-07-07", local_vol, 6, 1.0, LV_CALL, "",
                                  1000)
    by_handle = kez.MVAdovazStructure("2025-01-06", 80.0, "2025-01-06", "2025-07-07", local_vol.getHandler(), 6, 1.0,
                                      LV_CALL, "", 1000)
    assert typed.GetVolatility() == 1.0
    assert typed.Price(True) == by_handle.Price(True)
    assert typed.Price(True) > 0.0


def test_option_data_calibrates_and_disposes_twice(tmp_path, monkeypatch):
    from test_vol_classes import HESTON_LISTS, R

    # Trace switch 0 writes the trace under the working directory's data/vAdovaz/.
    monkeypatch.chdir(tmp_path)

    rf = kez.MYieldCurve(R, '["2026-01-06"]', "[0.03]", 366, 0, 1)
    und = kez.MYieldCurve(R, '["2026-01-06"]', "[0.01]", 366, 0, 1)
    pair = kez.MYieldCurve2(rf, rf)
    typed = kez.MOptionData(R, 0, 100.0, *HESTON_LISTS, rf, und, pair, pair, 0.03, 0.01, 0)
    # Empty bid and ask lists are derived from the mids.
    by_handle = kez.MOptionData(R, 0, 100.0, *HESTON_LISTS[:4], "[]", "[]", rf.getHandler(), und.getHandler(),
                                pair.getHandler(), pair.getHandler(), float("nan"), float("nan"), 0)
    assert typed.GetTraceFileName().endswith("_heston.md")
    assert by_handle.getHandler() is not None
    typed.Dispose()
    typed.Dispose()
    assert typed.getHandler() is None
    with pytest.raises(RuntimeError, match=r"^MOptionData not initialized!"):
        typed.GetTraceFileName()
