"""What help() tells a new user holds: no unexpanded names or placeholders, every integer argument is
explained where it is taken, the code tables say what the classes do, and the errors a user meets
first name the argument at fault."""
import inspect
import json
import math
import re

import pytest
import QuantLib as ql

import kez

SIGNATURE = re.compile(r"^\s*(\w+)\((.*)\)(\s*->\s*.+)?\s*$")
INT_PARAMETER = re.compile(r"^(?:int|long|unsigned int|size_t|int32_t|std::int32_t)\s+(\w+)")
# Real names that help texts must show (environment variables, file names) are let through.
PLACEHOLDER = re.compile(r"KEZ_(?!MD_PATH\b|MARKET_DATA_|RUNMODE\b|NUM_THREADS\b|PATH\b)\w+|@\w+@|\\\"|\bTODO\b|\bFIXME\b|\bXXX\b")


def module_classes():
    return [value for name, value in vars(kez).items()
            if inspect.isclass(value) and value.__module__ == "kez" and not name.startswith("Swig")]


def methods(cls):
    for name, value in vars(cls).items():
        if (name == "__init__" or not name.startswith("_")) and callable(value):
            yield name, value


def every_help_text():
    yield "kez", kez.__doc__
    for name, value in vars(kez).items():
        if inspect.isclass(value) and value.__module__ == "kez":
            yield name, value.__doc__
            for method, function in methods(value):
                yield f"{name}.{method}", function.__doc__
        elif callable(value) and not name.startswith("_"):
            yield name, getattr(value, "__doc__", None)


def split(doc):
    signatures, text = [], []
    for line in (doc or "").splitlines():
        (signatures if SIGNATURE.match(line) else text).append(line)
    return signatures, "\n".join(text)


def test_no_help_text_holds_an_unexpanded_name_or_placeholder():
    found = [(where, hit) for where, doc in every_help_text() for hit in PLACEHOLDER.findall(doc or "")]
    assert found == []


def test_no_class_is_described_only_by_its_cpp_type():
    bare = sorted(name for name, value in vars(kez).items()
                  if inspect.isclass(value) and (value.__doc__ or "").lstrip().startswith("Proxy of C++"))
    assert bare == []


def container_classes():
    return sorted(name for name, value in vars(kez).items()
                  if inspect.isclass(value) and re.search(r"(Vector|Map|Lists)$", name))


def test_every_list_and_map_class_says_what_it_holds_and_how_it_behaves():
    names = container_classes()
    assert {"DoubleVector", "StringVector", "MetricResultVector", "StringDoubleMap", "YieldCurveMap"} <= set(names)
    for name in names:
        doc = getattr(kez, name).__doc__
        kind = "Python dict" if name.endswith("Map") else "Python list"
        assert doc.startswith(name + ": a "), name
        assert kind in doc, name


def test_the_list_dict_and_pair_classes_behave_as_their_help_says():
    values = kez.DoubleVector([1.0, 2.0, 3.0])
    values.append(4.0)
    assert (len(values), list(values[1:3]), values[-1], 2.0 in values, values.pop()) == (4, [2.0, 3.0], 4.0, True,
                                                                                           4.0)
    prices = kez.StringDoubleMap({"b": 2.0, "a": 1.0})
    prices["c"] = 3.0
    del prices["b"]
    assert (list(prices), list(prices.items()), "a" in prices, dict(prices)) == (
        ["a", "c"], [("a", 1.0), ("c", 3.0)], True, {"a": 1.0, "c": 3.0})
    # a pair's index wraps around, so unpacking and tuple() must not walk it by index
    first, second = kez.StringPair("1M", "one month")
    assert (first, second, tuple(kez.StringPair("a", "b")), len(kez.StringPair("a", "b"))) == (
        "1M", "one month", ("a", "b"), 2)


def test_every_integer_argument_is_explained_in_the_help_of_its_method_or_class():
    # An integer is a code or a count; either way its name must appear in the text that help() shows
    # beside the signature (the method's own text, its class's, or the constructor's).
    unexplained = []
    for cls in module_classes():
        class_text = split(cls.__doc__)[1] + "\n" + split(getattr(cls.__dict__.get("__init__"), "__doc__", ""))[1]
        for name, function in methods(cls):
            signatures, text = split(function.__doc__)
            for signature in signatures:
                for parameter in SIGNATURE.match(signature).group(2).split(","):
                    match = INT_PARAMETER.match(parameter.strip())
                    if match and not re.search(rf"\b{match.group(1)}\b", text + "\n" + class_text):
                        unexplained.append(f"{cls.__name__}.{name}({match.group(1)})")
    assert len(module_classes()) > 50
    assert sorted(set(unexplained)) == []


# ------------------------------------------------------------------- the vanilla option's method codes

# One year of Act365Fixed to expiry, and to delivery from the spot date two days on.
REF, EXPIRY, DELIVERY = "2025-01-15", "2026-01-15", "2026-01-17"
SPOT, STRIKE, RD, RF, VOL = 100.0, 95.0, 0.05, 0.02, 0.25
PUT, CALL = 1, 0


def quantlib_price(option_type, american, engine_of):
    today = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    day_count = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(SPOT)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, RF, day_count)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, RD, day_count)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), VOL, day_count)))
    maturity = ql.Date(15, 1, 2026)
    exercise = ql.AmericanExercise(today, maturity) if american else ql.EuropeanExercise(maturity)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if option_type == PUT else ql.Option.Call, STRIKE),
                              exercise)
    option.setPricingEngine(engine_of(process))
    return option.NPV()


def european(process):
    return ql.AnalyticEuropeanEngine(process)


def baw(process):
    return ql.BaroneAdesiWhaleyApproximationEngine(process)


def ju(process):
    return ql.JuQuadraticApproximationEngine(process)


def fd(process):
    return ql.FdBlackScholesVanillaEngine(process, 400, 800)


def vanilla(option_type, exercise, method, paths=20000):
    # Built with method 0 the dated form takes its rates as continuous ones, as QuantLib's flat curves
    # are; the code under test is then given to Price.
    calendar = kez.MCalendar()
    option = kez.MVanillaOption(option_type, REF, SPOT, EXPIRY, DELIVERY, STRIKE, RD, RF, VOL, REF, 1, exercise, 0,
                                1, 1.0, paths, 0.0, calendar.getHandler())
    return option.Price(method, False)


# (exercise, method) -> the QuantLib engine of the reference and the relative tolerance, or the text
# of the error; the option is a put unless the row says otherwise.
METHOD_TABLE = [
    (0, 0, european, 1e-9), (0, 1, european, 1e-9), (0, 2, "not support Trinominal or BAW!", None),
    (0, 3, "unsupported pricing method 3", None), (0, 4, european, 1e-2),
    (0, 5, "not support Trinominal or BAW!", None), (0, 6, european, 5e-3), (0, 7, european, 5e-3),
    (0, 10, european, 5e-2), (0, 12, "unsupported pricing method 12", None),
    (0, 13, "unsupported pricing method 13", None),
    (1, 0, "unsupported pricing method 0", None), (1, 1, baw, 1e-4), (1, 2, baw, 1e-4), (1, 3, ju, 2e-3),
    (1, 4, fd, 1e-2), (1, 5, "not support Trinominal or BAW!", None), (1, 6, fd, 5e-3), (1, 7, fd, 5e-3),
    (1, 10, fd, 5e-2), (1, 12, fd, 5e-2), (1, 13, fd, 5e-2),
]


@pytest.mark.parametrize("exercise, method, reference, tolerance", METHOD_TABLE)
def test_each_vanilla_pricing_code_does_what_the_help_table_says(exercise, method, reference, tolerance):
    if isinstance(reference, str):
        with pytest.raises(RuntimeError, match=re.escape(reference)):
            vanilla(PUT, exercise, method)
        return
    expected = quantlib_price(PUT, exercise == 1 and reference is not european, reference)
    assert vanilla(PUT, exercise, method) == pytest.approx(expected, rel=tolerance)


def test_an_american_call_with_code_5_raises_its_own_text():
    with pytest.raises(RuntimeError, match=re.escape("not support Trinominal!")):
        vanilla(CALL, 1, 5)


def help_table_rows():
    rows = {}
    for line in kez.MVanillaOption.__doc__.splitlines():
        match = re.match(r"^\s*(\d+)\s{2,}(.+?)\s{2,}(.+)$", line)
        if match:
            rows[int(match.group(1))] = (match.group(2), match.group(3))
    return rows


def test_the_help_table_of_pricing_codes_refuses_exactly_what_the_classes_refuse():
    rows = help_table_rows()
    assert sorted(rows) == [0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 13]
    for exercise, method, reference, _ in METHOD_TABLE:
        documented = rows[method][exercise]
        assert documented.startswith("raises") == isinstance(reference, str), (exercise, method, documented)
    assert "Barone-Adesi-Whaley" in rows[2][1] and "quadratic" in rows[3][1]
    assert "early exercise" in rows[6][1] and "Monte Carlo" in rows[10][0]


# --------------------------------------------------------------------------- texts that were backwards

def test_the_down_and_out_kernel_values_its_rebate_as_its_help_says():
    # Haug's table: S 100, K 90, H 95, rebate 3, r 8%, b 4%, sigma 25%, half a year.
    today = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    day_count = ql.Actual365Fixed()
    maturity = today + 365 // 2
    t = day_count.yearFraction(today, maturity)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(100.0)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, 0.04, day_count)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, 0.08, day_count)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), 0.25, day_count)))
    option = ql.BarrierOption(ql.Barrier.DownOut, 95.0, 3.0, ql.PlainVanillaPayoff(ql.Option.Call, 90.0),
                              ql.EuropeanExercise(maturity))
    option.setPricingEngine(ql.AnalyticBarrierEngine(process))
    value = kez.MVanillaBarriers.dDownOutCall(100.0, 90.0, 95.0, 3.0, 0.08, 0.04, 0.25, t, t)
    assert value == pytest.approx(option.NPV(), rel=1e-7)
    assert value > kez.MVanillaBarriers.dDownOutCall(100.0, 90.0, 95.0, 0.0, 0.08, 0.04, 0.25, t, t)
    doc = kez.MVanillaBarriers.dDownOutCall.__doc__
    assert "part of the value" in doc and "no rebate" not in doc


# ----------------------------------------------------------------------- errors that name the argument

def fx_market():
    ref = "2025-01-15"
    pillars = json.dumps(["2026-01-15", "2027-01-15"])
    calendar = kez.MCalendar()
    foreign = kez.MYieldCurve(ref, pillars, "[0.045,0.045]", 366, 1, 2)
    domestic = kez.MYieldCurve(ref, pillars, "[0.02,0.02]", 366, 1, 2)
    points = kez.MFXForwardPointsCurve(ref, '["3M","1Y"]', "[-400,-1800]", 7.1, 2, calendar.getHandler(), "USD/CNY",
                                       10000.0)
    return ref, [foreign, domestic, calendar, points]


@pytest.mark.parametrize("position, name", [(0, "foreignRateCurve"), (1, "domesticRateCurve"), (2, "calendar"),
                                            (3, "fxForwardPointsCurve")])
def test_an_fx_surface_without_one_of_its_market_objects_names_it(position, name):
    ref, market = fx_market()
    market[position] = None
    f, d, c, p = market
    with pytest.raises(ValueError, match=rf"one or more M type pointers are null \(None given for {name}\)$"):
        kez.MFXVolSurface(ref, 7.1, '["3M","1Y"]', '["ATM","25RR","25BF"]', "0.1,0.01,0.003;0.11,0.012,0.004",
                          f, d, c, 0, 0, 0, p, False, False, "", 1, "USD/CNY", 2)


def fx_surface():
    ref, (f, d, c, p) = fx_market()
    surface = kez.MFXVolSurface(ref, 7.1, '["3M","1Y"]', '["ATM","25RR","25BF"]', "0.1,0.01,0.003;0.11,0.012,0.004",
                                f, d, c, 0, 0, 0, p, False, False, "", 1, "USD/CNY", 2)
    return ref, surface, c


def strike_text_option(surface, calendar):
    nan = float("nan")
    return kez.MVanillaOption(0, "2025-01-15", "2025-04-15", "2025-04-17", "25D", surface, "2025-01-15", 1, nan, nan,
                              nan, nan, nan, 0.0, calendar, 1, 0, 1, 1000000.0)


def test_the_strike_text_option_takes_every_mix_of_surface_and_calendar_objects_and_handles():
    _, surface, calendar = fx_surface()
    prices = [strike_text_option(s, c).Price() for s, c in
              ((surface, calendar), (surface, calendar.getHandler()), (surface.getHandler(), calendar),
               (surface.getHandler(), calendar.getHandler()))]
    assert prices[0] < 0.0
    assert prices == pytest.approx([prices[0]] * 4, rel=1e-12)


def test_a_missing_calendar_raises_the_error_the_help_announces():
    _, surface, _ = fx_surface()
    with pytest.raises(RuntimeError, match=re.escape("MVanillaOption: calendar type error! Expected Calendar*")):
        strike_text_option(surface, None)
    assert re.search(r"None\s+raises RuntimeError \"MVanillaOption: calendar type error!", kez.MVanillaOption.__init__.__doc__)


@pytest.mark.parametrize("call", [
    lambda bond, curve: bond.Price(curve), lambda bond, curve: bond.FairValue(curve),
    lambda bond, curve: bond.ZSpread(0.04, curve), lambda bond, curve: bond.Price(curve.getHandler()),
])
def test_an_empty_yield_curve_given_to_a_bond_is_called_empty(call):
    bond = kez.MBond("2025-01-17", "2030-01-17", 1, 0.04, 3, "2025-01-17", 100.0, 1)
    with pytest.raises(ValueError, match=r"^MBond::\w+: curve is empty"):
        call(bond, kez.MYieldCurve())


def test_strike_implied_from_price_reads_its_flag_as_the_help_says():
    _, surface, calendar = fx_surface()
    option = strike_text_option(surface, calendar)   # a bought 25-delta call on 1 million
    position, unit = option.Price(), option.Price(False)
    assert position == pytest.approx(-1000000.0 * unit)   # what is paid
    assert option.StrikeImpliedFromPrice(position, True) == pytest.approx(option.GetStrike(), rel=1e-6)
    assert option.StrikeImpliedFromPrice(unit, False) == pytest.approx(option.GetStrike(), rel=1e-6)
    doc = kez.MVanillaOption.StrikeImpliedFromPrice.__doc__
    assert re.search(r"flag True \(the default\): the price is the\s+position's", doc)


def test_vol_implied_from_price_takes_the_position_price_as_its_help_says():
    _, surface, calendar = fx_surface()
    option = strike_text_option(surface, calendar)
    assert option.VolImpliedFromPrice(option.Price()) == pytest.approx(option.GetVol(), rel=1e-8)
    assert "position price" in kez.MVanillaOption.VolImpliedFromPrice.__doc__


def digital(method, digital_type=1):
    calendar = kez.MCalendar()
    return kez.MDigitalOption(REF, digital_type, 1, SPOT, STRIKE, VOL, EXPIRY, EXPIRY, RD, RF, REF, 1.0,
                              calendar.getHandler(), 1, method, 0.0, 0.0, 0.0)


@pytest.mark.parametrize("method, tolerance", [(1, 1e-6), (6, 2e-2), (8, 1e-6), (10, 5e-2)])
def test_each_digital_pricing_code_of_the_help_values_a_cash_digital_call(method, tolerance):
    # QuantLib's cash-or-nothing call paying 1 at expiry when the spot ends above the strike (the
    # digital is delivered on its expiry date here, one year out).
    expected = cash_or_nothing_call()
    assert digital(method).Price(False) == pytest.approx(expected, rel=tolerance)


def cash_or_nothing_call():
    today = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    day_count = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(SPOT)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, RF, day_count)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, RD, day_count)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), VOL, day_count)))
    option = ql.VanillaOption(ql.CashOrNothingPayoff(ql.Option.Call, STRIKE, 1.0),
                              ql.EuropeanExercise(ql.Date(15, 1, 2026)))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


@pytest.mark.parametrize("method", [0, 2, 3, 4, 5, 7, 11])
def test_digital_codes_outside_the_help_raise(method):
    with pytest.raises(RuntimeError, match=f"unsupported pricing method {method}"):
        digital(method)
    assert "other codes raise" in kez.MDigitalOption.__init__.__doc__
