"""Every Python-facing class and method carries a docstring beyond its signature, and every code table
the docstrings show ("<Kind> codes: <n> <name>, ...") lists what the library's converters print."""
import inspect
import re

import pytest

import kez
import kez_testhooks

SIGNATURE = re.compile(r"^\s*\w+\(.*\)(\s*->\s*.+)?\s*$")
TABLE = re.compile(r"(\w+) codes: (-?\d+ [^,.;()\n]+(?:, -?\d+ [^,.;()\n]+)*)")
KINDS = {"DayCount", "Frequency", "RollRule", "CurveVariable", "InterpolationMethod", "PayReceive", "PaymentType",
         "AveragingMethod"}


def m_classes():
    return [value for name, value in vars(kez).items() if inspect.isclass(value) and re.match(r"M[A-Z]", name)]


def public_methods(cls):
    for name, value in vars(cls).items():
        if (name == "__init__" or not name.startswith("_")) and callable(value):
            yield name, value


def text_beyond_signature(doc):
    return [line for line in (doc or "").splitlines() if line.strip() and not SIGNATURE.match(line)]


def all_docstrings():
    yield "kez", kez.__doc__
    for cls in m_classes():
        yield cls.__name__, cls.__doc__
        for name, method in public_methods(cls):
            yield f"{cls.__name__}.{name}", method.__doc__


def test_every_class_and_public_method_of_the_m_classes_has_a_docstring_beyond_its_signature():
    bare = [cls.__name__ for cls in m_classes() if not text_beyond_signature(cls.__doc__)]
    bare += [f"{cls.__name__}.{name}" for cls in m_classes() for name, method in public_methods(cls)
             if not text_beyond_signature(method.__doc__)]
    assert len(m_classes()) > 20
    assert bare == []


def test_the_module_docstring_names_only_classes_the_module_has():
    named = set(re.findall(r"\bM[A-Z]\w+", kez.__doc__))
    assert {"MCalendar", "MSwapCurve", "MVanillaSwap", "MCapVolStripping", "MBond"} <= named
    assert sorted(name for name in named if not hasattr(kez, name)) == []


def documented_tables():
    for where, doc in all_docstrings():
        for kind, table in TABLE.findall(doc or ""):
            yield where, kind, [(int(code), name.strip()) for code, name in
                                (entry.split(" ", 1) for entry in table.split(", "))]


def test_every_documented_code_table_matches_the_library_converters():
    seen = set()
    wrong = []
    for where, kind, entries in documented_tables():
        assert kind in KINDS, f"{where}: a table of {kind} codes, which no converter check covers"
        seen.add(kind)
        for code, name in entries:
            if kez_testhooks.enumerationText(kind, code) != name:
                wrong.append((where, kind, code, name, kez_testhooks.enumerationText(kind, code)))
    assert seen == KINDS
    assert wrong == []


@pytest.mark.parametrize("cls, kinds", [
    (kez.MSwapCurve, {"CurveVariable", "InterpolationMethod", "DayCount", "Frequency"}),
    (kez.MVanillaSwap, {"PayReceive", "Frequency", "RollRule", "DayCount", "PaymentType", "AveragingMethod"}),
    (kez.MCapVolStripping, {"DayCount", "InterpolationMethod"}),
    (kez.MBond, {"Frequency", "DayCount"}),
])
def test_the_first_classes_a_user_meets_list_the_codes_of_their_integer_arguments(cls, kinds):
    docs = "\n".join(method.__doc__ or "" for _, method in public_methods(cls))
    assert {kind for kind, _ in TABLE.findall(docs)} >= kinds


def test_the_code_tables_refuse_what_the_converters_refuse():
    # A documented code the library has no member for would show as a table entry the converter
    # cannot print; the converter check itself must therefore raise for such a number.
    for kind, code in (("DayCount", 16), ("CurveVariable", 99), ("InterpolationMethod", 9), ("Frequency", 5)):
        with pytest.raises((ValueError, RuntimeError)):
            kez_testhooks.enumerationText(kind, code)
