"""Texts a new user meets: the help of the commodity calculators says whether they take the adapter
object or a handle; a constructor with many forms that matches none names the class, the argument that
matched no form and help() in its first line; the README says when an existing build tree is reused."""
import json
import os

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
R = "2025-06-10"


@pytest.mark.parametrize("cls, call", [(kez.CommodityVaRCalculator, "calc.calculateVaR(adapter"),
                                       (kez.CommodityPFECalculator, "calc.calculatePFE(adapter")])
def test_commodity_calculators_say_object_or_handle(cls, call):
    text = cls.__doc__
    assert "CommodityFutureAdapter object itself, not a handle" in text
    assert call in text and "kez.CommodityVaRConfig()" in text


def _curve():
    return kez.MYieldCurve(R, json.dumps(["2026-06-10", "2030-06-10"]), json.dumps([0.03, 0.03]), 366, 1, 2)


def _usd():
    return kez.MCalendar('["USD"]', os.path.join(ROOT, "data", "Holidays.txt"), True)


@pytest.mark.parametrize("make, words", [
    # A yield curve where the form of 11 arguments takes a swap curve.
    (lambda: kez.MVanillaSwap(R, "2025-06-12", "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 1e6, _curve(), _curve(),
                              _curve(), _usd()),
     ["MVanillaSwap()", "argument 8 'fixedDiscountCurve' is an MYieldCurve", "takes an MSwapCurve",
      "help(kez.MVanillaSwap)"]),
    (lambda: kez.MFixedRateBond(_usd(), R, "2030-06-10", 1, "0.03", 0),
     ["MFixedRateBond()", "argument 5 'coupon' is a str", "takes a float", "help(kez.MFixedRateBond)"]),
    (lambda: kez.MVanillaOption(1, 100.0, 0.2, 1.0, 1.0, 0.02, 0.01, 100.0, 101.0, "buy", 1e6),
     ["MVanillaOption()", "argument 10 'buySell' is a str", "takes an int", "help(kez.MVanillaOption)"]),
    (lambda: kez.MStructuredDerivativeProduct("EuropeanCall", R, R, "2026-06-10", "2026-06-10", "1e6", None),
     ["MStructuredDerivativeProduct()", "argument 6 'notional' is a str", "help(kez.MStructuredDerivativeProduct)"]),
    (lambda: kez.MYieldCurve(R, '["2026-06-10"]', "[0.03]", "366", 1, 2),
     ["MYieldCurve()", "argument 4 'compounding' is a str", "takes an int", "help(kez.MYieldCurve)"]),
    (lambda: kez.MCreditDefaultSwap("1e6", R, "2030-06-20", R, 0.01, 0.4, None),
     ["MCreditDefaultSwap()", "argument 1 'notional' is a str", "help(kez.MCreditDefaultSwap)"]),
    # No form of that many arguments: the counts the forms take.
    (lambda: kez.MYieldCurve(1, 2), ["MYieldCurve()", "no constructor form takes 2 arguments",
                                     "help(kez.MYieldCurve)"]),
])
def test_a_constructor_matching_no_form_names_the_argument(make, words):
    with pytest.raises(TypeError) as info:
        make()
    first = str(info.value).splitlines()[0]
    for word in words:
        assert word in first, first
    # The forms follow in Python terms; SWIG's own sentence closes the text.
    assert "std::string" not in str(info.value)
    assert "Wrong number or type of arguments for overloaded function 'new_" in str(info.value)


def test_readme_says_a_moved_build_tree_is_built_again():
    text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    at = text.index("pip install .")
    nearby = text[at:at + 2500]
    assert "KEZ_BUILD_DIR" in nearby and "copied or moved elsewhere" in nearby and "build.ninja" in nearby


def _swig_classes():
    return sorted(n for n, c in vars(kez).items()
                  if isinstance(c, type) and isinstance(c.__dict__.get("thisown"), property))


def _overloaded_methods():
    out = []
    for name in _swig_classes():
        for attribute, call in vars(getattr(kez, name)).items():
            if attribute.startswith("_") or not callable(call) or isinstance(call, (staticmethod, classmethod)):
                continue
            lines = [l for l in (call.__doc__ or "").splitlines() if l.strip().startswith(attribute + "(")]
            if len(lines) >= 2 or (lines and "=" in lines[0]):
                out.append((name, attribute))
    return out


class _Stray:
    """An object no form of any constructor or method takes."""


# One stray object where an argument goes: 110 of the 156 refusing constructors, and every
# overloaded method (MYieldCurve.ZeroRate(1.0) say), answered with SWIG's C++ prototypes; every
# constructor and overloaded method now names itself and points to help(), in Python terms only.
def test_every_constructor_and_overloaded_method_refuses_in_python_terms():
    assert len(_swig_classes()) > 150
    methods = _overloaded_methods()
    assert ("MYieldCurve", "ZeroRate") in methods
    prototypes = []
    for name in _swig_classes():
        cls = getattr(kez, name)
        try:
            cls(_Stray())
        except TypeError as error:
            text = str(error)
            if "Possible C/C++ prototypes" in text:
                prototypes.append(name)
            elif "overloaded function" in text:
                assert text.startswith(f"{name}(): ") and f"help(kez.{name})" in text.splitlines()[0], text
        except Exception:
            pass
    checked = 0
    for name, attribute in methods:
        cls = getattr(kez, name)
        try:
            instance = cls()
        except Exception:
            continue  # the methods are read on a built object; classes without a default one are left
        checked += 1
        try:
            getattr(instance, attribute)(_Stray())
        except TypeError as error:
            text = str(error)
            if "Possible C/C++ prototypes" in text:
                prototypes.append(f"{name}.{attribute}")
            elif "overloaded function" in text:
                assert f"help(kez.{name}.{attribute})" in text.splitlines()[0], text
        except Exception:
            pass
    assert checked > 100 and not prototypes, (checked, prototypes)


def test_an_overloaded_method_names_the_argument_and_its_form():
    y = kez.MYieldCurve(R, json.dumps(["2026-09-17", "2030-09-17"]), json.dumps([0.03, 0.03]), 366, 1, 2)
    with pytest.raises(TypeError) as info:
        y.ZeroRate(1.0)
    first = str(info.value).splitlines()[0]
    assert first.startswith("MYieldCurve.ZeroRate(): argument 1 'date' is a float") and "takes a str" in first
    assert "MYieldCurve.ZeroRate(date: str" in str(info.value)
    with pytest.raises(TypeError, match=r"MForwardCurve\(\): argument 3 'forwards' is a list.*takes a str"):
        kez.MForwardCurve(R, '["2026-03-17"]', [79100.0], 2)


# help(kez)'s "Where to start" named no adapter, calculator or VaR class; every class it names now
# exists in the module, the risk layer's entry points among them.
def test_where_to_start_names_existing_entry_points_of_every_layer():
    import re
    doc = kez.__doc__
    start = doc[doc.index("Where to start:"):doc.index("Conventions:")]
    named = set(re.findall(r"\b(M[A-Z]\w+|Create\w+Adapter|\w+Calculator|UnifiedMarketScenario)\b", start))
    assert not [n for n in named if not hasattr(kez, n)]
    for entry in ("MBondAdapter", "CreateBondAdapter", "MBondPortfolioAdapter", "BondVaRCalculator",
                  "MTradeHistoricalVaR", "SwapPFECalculator", "UnifiedMarketScenario"):
        assert entry in named, entry
