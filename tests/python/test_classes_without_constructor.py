"""A class that Python cannot build says so as an abstract class does: calling it raises TypeError
naming the class and what to build instead, never AttributeError("No constructor defined"), which
reads as a missing method. Every class of the module is walked, so a class added later is covered."""
import inspect

import pytest

import kez

# name -> a word of the hint: the class to build instead, or why none is.
REFUSED = {
    "Calendar": "MCalendar",
    "Instrument": "adapter",
    "RateInstrument": "BondAdapter",
    "OptionInstrument": "EquityOptionAdapter",
    "FutureInstrument": "EquityFutureAdapter",
    "IUnifiedRepricing": "adapter",
    "ITRSUnderlying": "MTRSUnderlyingWrapper",
    "MBondBase": "MFixedRateBond",
    "MoneyMarketAdapter": "MFRAAdapter",
    "PCAConfig": "getConfig",
    "SwigPyIterator": "hands one out",
}


@pytest.mark.parametrize("name", sorted(REFUSED))
def test_calling_the_class_raises_type_error_naming_it_and_what_to_build(name):
    with pytest.raises(TypeError) as raised:
        getattr(kez, name)()
    text = str(raised.value)
    assert text.startswith(name + " cannot be built from Python") and REFUSED[name] in text


def test_no_class_of_the_module_answers_attribute_error_when_called():
    offenders = []
    for name, cls in vars(kez).items():
        if not inspect.isclass(cls) or cls.__module__ != kez.__name__:
            continue
        init = cls.__dict__.get("__init__")
        code = getattr(init, "__code__", None)
        if code is not None and any(isinstance(c, str) and c.startswith("No constructor defined")
                                    for c in code.co_consts):
            offenders.append(name)
    assert offenders == []


def test_the_help_of_pca_config_does_not_offer_a_constructor():
    assert not kez.PCAConfig.__doc__.startswith("PCAConfig()")
