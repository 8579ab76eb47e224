"""The module's Python surface stays as it was while the binding files are reshaped.

This is a regression guard for a reshaping (SWIG blocks, access files and facades moved between the
folders of python/metrics, interface files included in another order), so the reference is by
design the module as it was before the reshaping, not an independent description: what the names
do is checked by their own suites. For every public name of the kez module (classes, functions,
constants) the copy in data/module_surface.json holds its kind, its __doc__ and its
inspect.signature text (None where none can be read; an object's address in a default value is
left out); for a class, also its bases and, for every name of dir() that does not start with "_"
and for __init__, the same three. A constant's value is stored with repr. The test prints every
name that differs.

The stored copy is written, not compared, when KEZ_SURFACE_CAPTURE=1 is set:

    KEZ_SURFACE_CAPTURE=1 PYTHONPATH=<build>/python:<build>/tests/python/modules \\
        python3 -m pytest -q tests/python/test_module_surface_unchanged.py
"""
import inspect
import json
import os
import re

import pytest

import kez

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "module_surface.json")
CAPTURE = os.environ.get("KEZ_SURFACE_CAPTURE") == "1"


# A default value that is an object shows its address, which differs from run to run.
ADDRESS = re.compile(r" at 0x[0-9a-fA-F]+")


def _signature(obj):
    try:
        return ADDRESS.sub(" at 0x...", str(inspect.signature(obj)))
    except (TypeError, ValueError):
        return None


def _kind(raw):
    if inspect.isclass(raw):
        return "class"
    if inspect.ismodule(raw):
        return "module"
    if isinstance(raw, (bool, int, float, complex, str, bytes)):
        return "constant"
    # The descriptor itself (function, property, staticmethod, instancemethod, ...) names the kind.
    return type(raw).__name__


def _entry(raw, bound):
    kind = _kind(raw)
    entry = {"kind": kind}
    if kind == "constant":
        entry["value"] = repr(raw)
        return entry
    if kind == "module":
        entry["name"] = raw.__name__
        return entry
    doc = getattr(bound, "__doc__", None)
    entry["doc"] = doc if isinstance(doc, str) else None
    entry["signature"] = _signature(bound) if callable(bound) else None
    return entry


def _class_entry(cls):
    entry = _entry(cls, cls)
    entry["bases"] = [base.__module__ + "." + base.__qualname__ for base in cls.__bases__]
    members = {}
    for name in sorted(set(n for n in dir(cls) if not n.startswith("_")) | {"__init__"}):
        try:
            raw = inspect.getattr_static(cls, name)
            bound = getattr(cls, name)
        except AttributeError:
            continue
        members[name] = _entry(raw, bound)
    entry["members"] = members
    return entry


def surface(module):
    """Name -> entry for every public name of MODULE, as the stored copy holds them."""
    table = {}
    for name in sorted(n for n in dir(module) if not n.startswith("_")):
        obj = getattr(module, name)
        table[name] = _class_entry(obj) if inspect.isclass(obj) else _entry(obj, obj)
    return table


def differences(live, stored):
    """The differing names, one text each ("MFoo.Bar: doc differs"), in name order."""
    found = []
    for name in sorted(set(live) | set(stored)):
        if name not in live:
            found.append(f"{name}: gone")
            continue
        if name not in stored:
            found.append(f"{name}: new")
            continue
        got, want = live[name], stored[name]
        for key in sorted(set(got) | set(want)):
            if key == "members":
                continue
            if got.get(key) != want.get(key):
                found.append(f"{name}: {key} differs")
        got_members, want_members = got.get("members", {}), want.get("members", {})
        for member in sorted(set(got_members) | set(want_members)):
            where = f"{name}.{member}"
            if member not in got_members:
                found.append(f"{where}: gone")
            elif member not in want_members:
                found.append(f"{where}: new")
            else:
                for key in sorted(set(got_members[member]) | set(want_members[member])):
                    if got_members[member].get(key) != want_members[member].get(key):
                        found.append(f"{where}: {key} differs")
    return found


@pytest.fixture(scope="module")
def stored():
    if CAPTURE:
        os.makedirs(os.path.dirname(DATA), exist_ok=True)
        with open(DATA, "w", encoding="utf-8") as f:
            json.dump(surface(kez), f, indent=1, sort_keys=True, ensure_ascii=False)
            f.write("\n")
        pytest.skip("surface captured to " + DATA)
    with open(DATA, encoding="utf-8") as f:
        return json.load(f)


def test_surface_is_unchanged(stored):
    found = differences(surface(kez), stored)
    print("\n".join(found))
    assert not found, f"{len(found)} names differ from the stored surface:\n" + "\n".join(found)


def test_a_changed_name_is_caught(stored):
    # One planted change of each sort must be named: a class gone, a member's docstring, a
    # member's signature, a class's bases, a member new.
    live = surface(kez)
    cls = next(n for n in sorted(live) if live[n]["kind"] == "class" and live[n]["members"])
    member = next(iter(sorted(live[cls]["members"])))
    planted = json.loads(json.dumps(live))
    gone = next(n for n in sorted(planted) if n != cls)
    del planted[gone]
    planted[cls]["members"][member]["doc"] = "another text"
    planted[cls]["members"][member]["signature"] = "(self, other)"
    planted[cls]["bases"] = ["builtins.int"]
    planted[cls]["members"]["planted_member"] = {"kind": "function", "doc": None, "signature": None}
    assert sorted(differences(live, planted)) == sorted([
        f"{gone}: new",
        f"{cls}: bases differs",
        f"{cls}.{member}: doc differs",
        f"{cls}.{member}: signature differs",
        f"{cls}.planted_member: gone",
    ])
    assert differences(live, json.loads(json.dumps(live))) == []
