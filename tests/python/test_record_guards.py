"""Record attributes, nested records and list iterators from hostile Python: every attribute of every
record class of the module takes None, a wrong type and a value of its type; every nested record or list
read from a record outlives the record; no list or map class takes an iterator (of another list, a stale
one) or reads through one, and front()/back() of an empty list raise IndexError. The classes are found by walking the module, so a class added later
is covered without a row of its own. Everything that could crash runs in a child interpreter, so that a
crash fails the row (naming the step in progress) instead of ending the run."""
import gc
import json
import math
import os
import subprocess
import sys
import textwrap

import pytest

import kez

HERE = os.path.dirname(os.path.abspath(__file__))
_progress = None  # in a child: the file that names the step in progress


def step(text):
    if _progress is not None:
        _progress.seek(0)
        _progress.write(text)
        _progress.truncate()
        _progress.flush()


def run_child(tmp_path, body):
    """Runs `body` (which may call step(text) to name what it does next) in a child interpreter; a crash
    or an assertion there fails here with the step in progress."""
    progress = tmp_path / "progress.txt"
    script = tmp_path / "child.py"
    script.write_text("import sys\nsys.path.insert(0, %r)\nimport gc, kez\nimport test_record_guards\n"
                      "test_record_guards._progress = open(%r, 'w')\nfrom test_record_guards import *\n"
                      % (HERE, str(progress)) + textwrap.dedent(body))
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=600)
    where = progress.read_text(errors="replace") if progress.exists() else "(no step)"
    assert done.returncode == 0, f"child ended with {done.returncode} at {where}\n{done.stderr[-3000:]}"
    return done.stdout


def swig_classes():
    return {n: c for n, c in vars(kez).items() if isinstance(c, type) and "thisown" in dir(c)}


def list_classes():
    return sorted(n for n, c in swig_classes().items()
                  if all(m in vars(c) for m in ("insert", "front", "back", "pop", "append")))


def map_classes():
    return sorted(n for n, c in swig_classes().items() if all(m in vars(c) for m in ("erase", "has_key", "keys")))


def refused(call):
    """True when the call raises: a form that takes or gives an iterator is gone (AttributeError), and an
    iterator where an index is due is the wrong type."""
    try:
        call()
    except (AttributeError, TypeError, ValueError, IndexError, StopIteration):
        return True
    return False


def record_classes():
    """The classes with data attributes that can be made without arguments, with their attribute names."""
    out = {}
    for name, cls in swig_classes().items():
        if name in list_classes() or name in map_classes():
            continue
        attrs = sorted(a for a, p in vars(cls).items() if isinstance(p, property) and a != "thisown")
        if not attrs:
            continue
        try:
            cls()
        except Exception:
            continue
        out[name] = attrs
    return out


def setter_type(cls, attr):
    """The type text of the attribute's setter as the wrapper declares it ('' when not a wrapper)."""
    doc = getattr(vars(cls)[attr].fset, "__doc__", "") or ""
    line = doc.split("\n", 1)[0]
    return line[line.index(", ") + 2:-1].rsplit(" ", 1)[0] if ", " in line else ""


SCALARS = {"double": 1.25, "int": 3, "std::int32_t": 3, "bool": True, "std::string const &": "x"}


def walk_attributes():
    """In the child: None, a wrong type and a value of the right type into every attribute."""
    failures = []
    for name, attrs in record_classes().items():
        cls = getattr(kez, name)
        for attr in attrs:
            if vars(cls)[attr].fset is None:
                continue
            record = cls()
            kind = setter_type(cls, attr)
            step(f"{name}.{attr} = None ({kind})")
            # A raw handle (void *) takes None as the null handle; everything else refuses it.
            if kind != "void *":
                try:
                    setattr(record, attr, None)
                    failures.append(f"{name}.{attr} took None")
                except TypeError:
                    pass
            step(f"{name}.{attr} = object()")
            try:
                setattr(record, attr, object())
                failures.append(f"{name}.{attr} took object()")
            except TypeError:
                pass
            step(f"{name}.{attr} = a value of its type")
            if kind in SCALARS:
                setattr(record, attr, SCALARS[kind])
                if getattr(record, attr) != SCALARS[kind]:
                    failures.append(f"{name}.{attr} read back {getattr(record, attr)!r}")
            else:
                # An optional object that is unset reads None, which the attribute refuses back.
                value = getattr(cls(), attr)
                if value is not None:
                    setattr(record, attr, value)
    return failures


MARKERS = (0.4321, "Q" * 80, {"h": 0.4321})
NOISE = (-7.5, "Z" * 80, {"h": -7.5})


def plain(value):
    return {k: plain(value[k]) for k in value.keys()} if hasattr(value, "keys") else value


def mark(view, values):
    """Writes a marker into a nested record or list through the view; returns what it wrote, or None."""
    if isinstance(view, (int, float, str, bytes, tuple)) or not hasattr(view, "this"):
        return None
    if hasattr(view, "append"):
        for value in values:
            try:
                view.append(value)
                return ("append", value)
            except TypeError:
                pass
        return None
    if hasattr(view, "has_key"):
        for value in values:
            try:
                view["k"] = value
                return ("item", value)
            except TypeError:
                pass
        return None
    for attr, prop in sorted(vars(type(view)).items()):
        if isinstance(prop, property) and prop.fset is not None and attr != "thisown":
            for value in values:
                try:
                    setattr(view, attr, value)
                    return ("attr", attr, value)
                except (TypeError, ValueError):
                    pass
    return None


def read_mark(view, how):
    if how[0] == "append":
        return plain(view[len(view) - 1])
    if how[0] == "item":
        return plain(view["k"])
    return plain(getattr(view, how[1]))


def check_nested_lifetimes():
    """In the child: a view written through reaches its record, and outlives it."""
    failures, checked = [], []
    for name, attrs in record_classes().items():
        cls = getattr(kez, name)
        for attr in attrs:
            step(f"{name}.{attr}: write through the view")
            record = cls()
            view = getattr(record, attr)
            if getattr(view, "thisown", True):
                continue  # a copy (or a plain value) has no record to outlive
            how = mark(view, MARKERS)
            if how is None:
                continue
            if read_mark(getattr(record, attr), how) != how[-1]:
                failures.append(f"{name}.{attr}: a write through the view missed the record")
            step(f"{name}.{attr}: the view after its record is gone")
            del record
            gc.collect()
            others = [cls() for _ in range(3000)]
            for other in others:
                mark(getattr(other, attr), NOISE)
            if read_mark(view, how) != how[-1]:
                failures.append(f"{name}.{attr}: the view read {read_mark(view, how)!r} once its record was gone")
            del others, view
            checked.append(f"{name}.{attr}")
    return failures, checked


def check_list_iterators(name):
    """In the child: the iterator forms of one list class are refused, the index forms work."""
    cls = getattr(kez, name)
    empty, other = cls(), cls(12)
    for end in ("front", "back"):
        step(f"{name}().{end}()")
        try:
            getattr(empty, end)()
            return f"{name}.{end} of an empty list answered"
        except IndexError:
            pass
    element = cls(1)[0]
    for label, call in (("insert(iterator of another list)", lambda: empty.insert(other.begin(), element)),
                        ("insert(iterator of another list, n, x)", lambda: empty.insert(other.begin(), 2, element)),
                        ("erase(iterator of another list)", lambda: empty.erase(other.begin())),
                        ("erase(range of another list)", lambda: empty.erase(other.begin(), other.end())),
                        ("erase(end)", lambda: other.erase(other.end())),
                        ("erase(last before first)", lambda: other.erase(other.end(), other.begin()))):
        step(f"{name}.{label}")
        if not refused(call):
            return f"{name}.{label} was taken"
    step(f"{name}: stale iterators")
    for label, call in (("insert", lambda: other.insert(other.begin(), element)),
                        ("erase", lambda: other.erase(other.begin()))):
        if not refused(call):
            return f"{name}.{label} took an iterator"
    step(f"{name}: reads through iterators at no element")
    for label, call in (("end().value()", lambda: other.end().value()),
                        ("empty begin().value()", lambda: empty.begin().value()),
                        ("rend().value()", lambda: other.rend().value()),
                        ("end().next()", lambda: other.end().next()),
                        ("begin().previous()", lambda: other.begin().previous()),
                        ("begin().incr()", lambda: other.begin().incr())):
        if not refused(call):
            return f"{name}.{label} read an element"
    step(f"{name}: the index forms")
    size = len(other)
    other.insert(1, element)
    other.insert(len(other), element)
    del other[0]
    del other[0:2]
    if len(other) != size + 2 - 1 - 2:
        return f"{name}: the index forms changed the length to {len(other)}"
    other.front(), other.back()
    return None


def check_map_iterators(name):
    cls = getattr(kez, name)
    mine, other = cls(), cls()
    step(f"{name}: a key for each map")
    for value in (0.5, "x", {}, kez.StringDoubleMap(), []):
        try:
            mine["a"] = value
            other["b"] = value
            break
        except (TypeError, ValueError):
            continue
    try:
        if not mine.has_key("a"):
            return None
    except TypeError:
        return None  # a map keyed by codes: its keys are not texts
    for label, call in (("erase(iterator of another map)", lambda: mine.erase(other.begin())),
                        ("erase(end)", lambda: mine.erase(mine.end())),
                        ("end().value()", lambda: mine.end().value())):
        step(f"{name}.{label}")
        if not refused(call):
            return f"{name}.{label} was taken"
    mine.erase("a")
    return None if not mine.has_key("a") else f"{name}.erase(key) left its key"


# ---- the faults as reported, each in its own child

REPRODUCTIONS = {
    "Scenario.tags = None": """
        s = kez.Scenario()
        try:
            s.tags = None
            raise SystemExit("taken")
        except TypeError as e:
            assert "Scenario.tags" in str(e), e
        """,
    "the 29 class-typed attributes = None": """
        names = '''AssetMultiDimensionalInfo.classifications CampisiMarketDataSnapshot.benchmark_curve
        MTradeHistoricalVaRResult.var_map MTradeHistoricalVaRResult.es_map MarketDataSnapshot.spread_to_underlying_curve
        MarketDataSnapshot.vol_surface_to_fx_forward_curve MarketDataSnapshot.vol_surface_to_domestic_curve
        MarketDataSnapshot.vol_surface_to_foreign_curve MarketDataSnapshot.vol_surface_generic_to_yield_curve
        MarketDataSnapshot.vol_surface_generic_to_forward_curve MetricResult.bucket_spec MetricResult.bump_spec
        OptionPreviousState.greeks Scenario.tags Scenario.yield_curve_shocks Scenario.fx_forward_shocks
        Scenario.vol_surface_shocks Scenario.spread_curve_shocks Scenario.credit_curve_shocks
        Scenario.forward_curve_shocks Scenario.vol_surface_generic_shocks Scenario.localvol_shocks
        ScenarioGroup.scenario_ids ScenarioGroup.tags ScenarioGroupResult.applied_scenario_ids
        ScenarioGroupResult.scenario_results ScenarioGroupResult.final_snapshot
        ScenarioResult.localvol_shocked_parameters TradeVaRConfig.confidence_levels'''.split()
        assert len(names) == 29
        for full in names:
            cls, attr = full.split(".")
            step(full)
            try:
                setattr(getattr(kez, cls)(), attr, None)
                raise SystemExit(full + " took None")
            except TypeError as e:
                assert full in str(e), e
        """,
    "MetricResult.bump_spec after its record": """
        r = kez.MetricResult(); r.bump_spec.bump_target = "Q" * 80
        spec = r.bump_spec; del r; gc.collect()
        others = [kez.MetricResult() for _ in range(3000)]
        for o in others: o.bump_spec.bump_target = "Z" * 80
        assert spec.bump_target == "Q" * 80, spec.bump_target[:8]
        """,
    "OptionPreviousState.greeks after its record": """
        state = kez.OptionPreviousState(); state.greeks.delta = 0.4321
        greeks = state.greeks; del state; gc.collect()
        others = [kez.OptionPreviousState() for _ in range(3000)]
        for o in others: o.greeks.delta = -7.5
        assert greeks.delta == 0.4321, greeks.delta
        """,
    "DoubleVector.insert(iterator of another list)": """
        v = kez.DoubleVector(); o = kez.DoubleVector([2.0] * 12)
        try:
            v.insert(o.begin(), 1.0)
            raise SystemExit("taken")
        except (AttributeError, TypeError, ValueError):
            pass  # the iterator forms are gone
        """,
    "FactorShockVector.insert(iterator of another list)": """
        v = kez.FactorShockVector(); o = kez.FactorShockVector(30, kez.FactorShock())
        try:
            v.insert(o.begin(), kez.FactorShock())
            raise SystemExit("taken")
        except (AttributeError, TypeError, ValueError):
            pass  # the iterator forms are gone
        """,
    "DoubleVector().front() and back()": """
        for end in ("front", "back"):
            try:
                getattr(kez.DoubleVector(), end)()
                raise SystemExit(end + " answered")
            except IndexError:
                pass
        """,
}


@pytest.mark.parametrize("name", sorted(REPRODUCTIONS))
def test_reported_fault(tmp_path, name):
    run_child(tmp_path, REPRODUCTIONS[name])


def test_every_attribute_of_every_record_refuses_none_and_wrong_types(tmp_path):
    out = run_child(tmp_path, """
        print(repr(walk_attributes()))
        """)
    assert out.strip().splitlines()[-1] == "[]"


def test_none_is_refused_naming_the_attribute():
    for record, attr in ((kez.MetricResult(), "bucket_spec"), (kez.Scenario(), "tags"),
                         (kez.CampisiMarketDataSnapshot(), "key_rate_yields"),
                         (kez.MarketDataSnapshot(), "yield_curves")):
        with pytest.raises(TypeError, match=type(record).__name__ + "." + attr):
            setattr(record, attr, None)
    # The setter behind the attribute refuses it too.
    with pytest.raises(TypeError, match=r"Scenario\.tags refuses None \(expects StringVector\)"):
        kez._kez.Scenario_tags_set(kez.Scenario(), None)


def test_nested_records_and_lists_outlive_their_record(tmp_path):
    out = run_child(tmp_path, """
        failures, checked = check_nested_lifetimes()
        print(repr((failures, checked)))
        """)
    failures, checked = eval(out.strip().splitlines()[-1])
    assert failures == []
    # The members the fault was found on are among those walked.
    for name in ("MetricResult.bucket_spec", "MetricResult.bump_spec", "OptionPreviousState.greeks",
                 "TradeVaRConfig.confidence_levels", "MTradeHistoricalVaRResult.var_map",
                 "MTradeHistoricalVaRResult.es_map", "AssetMultiDimensionalInfo.classifications"):
        assert name in checked


def test_the_snapshot_curve_outlives_its_snapshot():
    # The curve read from a snapshot is an object of its own sharing the curve; it used to be a view
    # into the snapshot's member, read after the snapshot was freed.
    curve = kez.MYieldCurve("2025-03-14", json.dumps(["2026-03-14", "2035-03-14"]), json.dumps([0.028, 0.028]),
                            366, 1, 2)
    snap = kez.CampisiMarketDataSnapshot()
    assert snap.benchmark_curve is None
    snap.benchmark_curve = curve
    del curve
    read = snap.benchmark_curve
    del snap
    gc.collect()
    [kez.CampisiMarketDataSnapshot() for _ in range(2000)]
    # exp(-0.028 * 1) on the flat continuous curve, one year out.
    assert read.DiscountFactor("2026-03-14") == pytest.approx(math.exp(-0.028), rel=1e-12)
    with pytest.raises(TypeError, match=r"CampisiMarketDataSnapshot\.benchmark_curve refuses None"):
        kez.CampisiMarketDataSnapshot().benchmark_curve = None


def test_a_write_through_a_nested_record_reaches_the_record():
    r = kez.MetricResult()
    r.bump_spec.bump_target = "x"
    r.bucket_spec.bucket_value = "10Y"
    assert (r.bump_spec.bump_target, r.bucket_spec.bucket_value) == ("x", "10Y")


def test_every_list_class_guards_its_iterator_forms(tmp_path):
    names = list_classes()
    assert {"DoubleVector", "StringVector", "FactorShockVector", "MetricResultVector", "CashFlowVector"} <= set(names)
    out = run_child(tmp_path, """
        print(repr([f for f in (check_list_iterators(n) for n in list_classes()) if f]))
        """)
    assert out.strip().splitlines()[-1] == "[]"


def test_every_map_class_refuses_iterators_of_another_map(tmp_path):
    assert "StringDoubleMap" in map_classes()
    out = run_child(tmp_path, """
        print(repr([f for f in (check_map_iterators(n) for n in map_classes()) if f]))
        """)
    assert out.strip().splitlines()[-1] == "[]"
