"""Lists and maps from hostile Python: no form takes or hands out an iterator, an element read from a
list or map is a copy that outlives any change of its container, the ends of an empty list and the
smallest index raise IndexError, and iterating a map that changes raises instead of reading erased
entries. Every list and map class is found by walking the module, so a class added later is covered
without a row of its own. Each row runs in a forked child, so that a crash or a hang fails that row
(naming the step in progress) and nothing else. The test-hook module is loaded when it is there: it
wraps the same C++ list and map types, and objects made by kez may then carry its classes."""
import gc
import os
import signal
import tempfile
import time

import pytest

import kez

try:
    import kez_testhooks  # noqa: F401  (loaded for its effect on the shared SWIG types)
except ImportError:
    kez_testhooks = None

_log = None  # in a child: the file naming the step in progress
# A row walks every class; a hang is a form that never returns, so the limit is generous on a
# sanitizer build and still far below the minutes a one-step-at-a-time move of 2**40 takes.
SANITIZED = any(name in os.environ.get("LD_PRELOAD", "") for name in ("asan", "tsan"))
ROW_LIMIT = 10.0 * (6 if SANITIZED else 1)


def step(text):
    if _log is not None:
        _log.write(text + "\n")
        _log.flush()


def forked(check, timeout=ROW_LIMIT):
    """Runs check() (a list of problems) in a forked child; a crash, a hang or a problem fails here."""
    global _log
    fd, path = tempfile.mkstemp(prefix="kez_container_")
    os.close(fd)
    pid = os.fork()
    if pid == 0:
        code = 0
        try:
            _log = open(path, "w")
            problems = check()
            _log.write("RESULT %r\n" % (problems,))
        except BaseException as e:  # the child must never return into pytest
            try:
                _log.write("RAISED %r\n" % (e,))
            finally:
                code = 3
        finally:
            try:
                _log.flush()
            finally:
                os._exit(code)
    deadline = time.monotonic() + timeout
    status = None
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            status = "hang"
            break
        time.sleep(0.005)
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    os.unlink(path)
    where = lines[-1] if lines else "(no step)"
    if status == "hang":
        pytest.fail(f"the child did not end within {timeout} s, at: {where}")
    if os.WIFSIGNALED(status):
        pytest.fail(f"the child ended by signal {os.WTERMSIG(status)} at: {where}")
    assert os.WEXITSTATUS(status) == 0, f"the child failed: {where}"
    assert where.startswith("RESULT "), where
    assert eval(where[len("RESULT "):]) == []


def swig_classes():
    return {n: c for n, c in sorted(vars(kez).items()) if isinstance(c, type) and "thisown" in dir(c)}


def list_classes():
    return [n for n, c in swig_classes().items()
            if all(hasattr(c, m) for m in ("append", "pop", "push_back", "resize", "__getitem__", "__len__"))]


def map_classes():
    return [n for n, c in swig_classes().items() if all(hasattr(c, m) for m in ("has_key", "keys", "__getitem__"))]


def refused(call):
    """True when the call raises one of the errors a refused (or absent) form gives."""
    try:
        call()
    except (AttributeError, TypeError, ValueError, IndexError, StopIteration, NotImplementedError):
        return True
    return False


TEXT, NOISE_TEXT = "Q" * 60, "Z" * 60
NUMBER, NOISE_NUMBER = 4321.5, -7.25


def mark(x, text, number):
    """Writes a text (else a number) into the first attribute of the record x that keeps it; returns the
    attribute and the value, or None when x is not a record with such an attribute."""
    for attr, prop in sorted(vars(type(x)).items()):
        if not isinstance(prop, property) or prop.fset is None or attr == "thisown":
            continue
        for value in (text, number):
            try:
                setattr(x, attr, value)
                if getattr(x, attr) == value:
                    return attr, value
            except (TypeError, ValueError, AttributeError, RuntimeError, OverflowError):
                pass
    return None


def element_of(cls):
    return cls(1)[0]


# ---- lists

def iterator_forms(v, o, e):
    return {
        "insert(iterator's pointer object)": lambda: v.insert(o.begin().this, e),
        "erase(iterator's pointer object)": lambda: v.erase(o.begin().this),
        "insert(iterator of another list)": lambda: v.insert(o.begin(), e),
        "insert(iterator of another list, n, x)": lambda: v.insert(o.begin(), 2, e),
        "erase(iterator of another list)": lambda: v.erase(o.begin()),
        "begin().advance(2**40)": lambda: o.begin().advance(2 ** 40),
        "begin().advance(-2**40)": lambda: o.begin().advance(-2 ** 40),
        "begin().incr(2**40)": lambda: o.begin().incr(2 ** 40),
        "begin() + 2**40": lambda: o.begin() + 2 ** 40,
        "empty begin().decr().value()": lambda: v.begin().decr().value(),
        "rend().value()": lambda: o.rend().value(),
        "iterator().value() after clear": lambda: (lambda it: (o.clear(), it.value()))(o.iterator()),
    }


def check_list_iterator_forms():
    problems = []
    for name in list_classes():
        cls = getattr(kez, name)
        for label, call in iterator_forms(cls(), cls(12), element_of(cls)).items():
            step(f"{name}.{label}")
            if not refused(call):
                problems.append(f"{name}.{label} was taken")
    return problems


def check_pop_back_of_an_empty_list():
    problems = []
    for name in list_classes():
        step(f"{name}().pop_back()")
        v = getattr(kez, name)()
        try:
            v.pop_back()
            problems.append(f"{name}().pop_back() answered")
        except IndexError as e:
            if "the list is empty" not in str(e):
                problems.append(f"{name}().pop_back(): {e}")
        except OverflowError:
            pass
        if len(v) != 0:
            problems.append(f"{name}: pop_back() of an empty list left {len(v)} elements")
        for end in ("front", "back"):
            step(f"{name}().{end}()")
            if not refused(getattr(v, end)):
                problems.append(f"{name}().{end}() answered")
    return problems


def loop_variable(v):
    for x in v:
        return x


LIST_READS = {"v[2]": lambda v: v[2], "v[-2]": lambda v: v[-2], "front()": lambda v: v.front(),
              "back()": lambda v: v.back(), "for x in v": loop_variable}
LIST_CHANGES = {"clear()": lambda v, e: v.clear(), "pop()": lambda v, e: [v.pop() for _ in range(len(v))],
                "resize(0)": lambda v, e: v.resize(0), "del v[0:3]": lambda v, e: v.__delitem__(slice(0, 3)),
                "300 appends": lambda v, e: [v.append(e) for _ in range(300)]}


def check_list_elements_after_a_change(read, change):
    problems = []
    for name in list_classes():
        cls = getattr(kez, name)
        step(f"{name}: {read} then {change}")
        v = cls(4)
        x = LIST_READS[read](v)
        how = mark(x, TEXT, NUMBER)
        if how is None:
            continue  # numbers, texts and shared objects: nothing of the list to dangle into
        attr, value = how
        LIST_CHANGES[change](v, element_of(cls))
        gc.collect()
        junk = [cls(4) for _ in range(300)]
        noise = NOISE_TEXT if value == TEXT else NOISE_NUMBER
        for j in junk:
            for k in range(len(j)):
                y = j[k]
                setattr(y, attr, noise)
                j[k] = y
        if getattr(x, attr) != value:
            problems.append(f"{name}: {read} read {getattr(x, attr)!r} after {change}")
    return problems


def check_list_element_writes():
    """An element read is a copy: a change reaches the list by assignment, and only by assignment."""
    problems = []
    for name in list_classes():
        cls = getattr(kez, name)
        step(f"{name}: write through v[1] = x")
        v = cls(3)
        x = v[1]
        how = mark(x, TEXT, NUMBER)
        if how is None:
            continue
        attr, value = how
        if getattr(v[1], attr) == value:
            problems.append(f"{name}: a change of an element read from the list reached the list")
        v[1] = x
        if getattr(v[1], attr) != value or getattr(v[0], attr) == value:
            problems.append(f"{name}: v[1] = x did not reach element 1 alone")
    return problems


def check_smallest_index():
    problems = []
    for name in list_classes():
        cls = getattr(kez, name)
        for label, call in (("v[-2**63]", lambda v: v[-2 ** 63]),
                            ("v[-2**63] = x", lambda v: v.__setitem__(-2 ** 63, element_of(cls))),
                            ("del v[-2**63]", lambda v: v.__delitem__(-2 ** 63)),
                            ("v[2**63 - 1]", lambda v: v[2 ** 63 - 1])):
            step(f"{name}: {label}")
            v = cls(1)
            try:
                call(v)
                problems.append(f"{name}: {label} answered")
            except IndexError:
                pass
            if len(v) != 1:
                problems.append(f"{name}: {label} changed the length to {len(v)}")
    return problems


LIST_ROWS = {
    "iterator forms": check_list_iterator_forms,
    "pop_back of an empty list": check_pop_back_of_an_empty_list,
    "element writes": check_list_element_writes,
    "smallest index": check_smallest_index,
}


def test_the_walk_finds_the_lists_and_maps():
    lists, maps = set(list_classes()), set(map_classes())
    assert {"DoubleVector", "StringVector", "FactorShockVector", "MetricResultVector", "CashFlowVector",
            "MFundPortfolioAdapterVector", "MBondPortfolioAdapterVector", "ChildMetricLists"} <= lists
    assert {"StringDoubleMap", "StringStringMap", "OptionPreviousStateMap", "ScenarioResultMap",
            "EquityMarketSnapshotMap", "MetricsByProductTypeMap"} <= maps
    assert not lists & maps
    for name in ("StringDoubleMap", "StringStringMap", "OptionPreviousStateMap", "ScenarioResultMap",
                 "EquityMarketSnapshotMap", "MetricsByClassificationMap", "StringDoubleMapMap", "ScenarioParameterMap"):
        assert a_filled_map(name, 2) is not None, name


@pytest.mark.parametrize("row", sorted(LIST_ROWS))
def test_every_list_class(row):
    forked(LIST_ROWS[row])


@pytest.mark.parametrize("read", sorted(LIST_READS))
@pytest.mark.parametrize("change", sorted(LIST_CHANGES))
def test_a_list_element_outlives_a_change_of_its_list(read, change):
    forked(lambda: check_list_elements_after_a_change(read, change))


# Python's own list.insert is the reference: a negative index counts from the end, one outside the
# list inserts at the nearer end.
INSERT_CASES = [(0, 1), (2, 1), (5, 1), (100, 1), (-1, 1), (-5, 1), (-100, 1), (-2 ** 63, 1), (2 ** 63 - 1, 1),
                (1, 3), (-2, 2), (7, 0)]


@pytest.mark.parametrize("index,count", INSERT_CASES)
def test_insert_at_an_index_as_a_python_list_does(index, count):
    start = [1.0, 2.0, 3.0, 4.0, 5.0]
    expected = list(start)
    for _ in range(count):
        expected.insert(index, 9.0)
    for cls in (kez.DoubleVector, kez.StringVector):
        convert = float if cls is kez.DoubleVector else str
        v = cls([convert(x) for x in start])
        if count == 1:
            v.insert(index, convert(9.0))
        else:
            v.insert(index, count, convert(9.0))
        assert list(v) == [convert(x) for x in expected]


def test_lists_made_by_kez_with_the_test_hooks_loaded():
    # With the test-hook module loaded these objects may carry its list classes.
    def check():
        problems = []
        for label, make in (("Scenario().tags", lambda: kez.Scenario().tags),
                            ("TradeVaRConfig().confidence_levels", lambda: kez.TradeVaRConfig().confidence_levels),
                            ("ScenarioGroup().scenario_ids", lambda: kez.ScenarioGroup().scenario_ids)):
            step(label)
            v = make()
            v.clear()
            if not refused(v.pop_back) or len(v) != 0:
                problems.append(f"{label} ({type(v).__module__}.{type(v).__name__}): pop_back() of an empty list")
            other = make()
            try:
                other.append(0.5)
            except TypeError:
                other.append("x")
            for form, call in iterator_forms(v, other, other[0]).items():
                step(f"{label}: {form}")
                if not refused(call):
                    problems.append(f"{label} ({type(v).__module__}.{type(v).__name__}).{form} was taken")
        return problems
    forked(check)


# ---- maps

def map_value_candidates():
    yield lambda: 0.5
    yield lambda: "v"
    for name, cls in swig_classes().items():
        if name.startswith("M") and not name.endswith(("Vector", "Map", "Lists")):
            continue  # the module's objects are not map values; records and lists are
        try:
            cls()
        except Exception:
            continue
        yield cls


_map_fill = {}


def a_filled_map(name, count):
    """A map of the class with `count` entries, the value it holds and its key maker; None when no
    candidate value fits."""
    cls = getattr(kez, name)
    if name not in _map_fill:
        _map_fill[name] = None
        for key in ("k0", 1):
            for make in map_value_candidates():
                try:
                    cls()[key] = make()
                except (TypeError, ValueError, NotImplementedError):
                    continue
                _map_fill[name] = ((lambda i: "k%02d" % i) if isinstance(key, str) else (lambda i: i), make)
                break
            if _map_fill[name] is not None:
                break
    if _map_fill[name] is None:
        return None
    make_key, make = _map_fill[name]
    m, value = cls(), make()
    for i in range(count):
        m[make_key(i)] = value
    return m, value, make_key


MAP_WALKS = {"iter(m)": lambda m: iter(m), "iterkeys()": lambda m: m.iterkeys(),
             "itervalues()": lambda m: m.itervalues(), "iteritems()": lambda m: m.iteritems(),
             "key_iterator()": lambda m: m.key_iterator(), "value_iterator()": lambda m: m.value_iterator(),
             "iterator()": lambda m: m.iterator()}


def check_map_walks_after_a_change(walk):
    problems = []
    for name in map_classes():
        step(f"{name}: fill")
        filled = a_filled_map(name, 20)
        if filled is None:
            continue  # a map keyed by codes takes no key from Python; those keyed by texts are checked below
        m, value, make_key = filled
        step(f"{name}.{walk}")
        try:
            it = MAP_WALKS[walk](m)
        except AttributeError:
            continue  # the form is gone
        next(it)
        m.clear()
        gc.collect()
        junk = [a_filled_map(name, 20) for _ in range(20)]
        step(f"{name}.{walk}: the rest after clear()")
        try:
            rest = [x for _, x in zip(range(100), it)]
        except RuntimeError:
            continue
        if rest:
            problems.append(f"{name}.{walk} went on after clear() with {len(rest)} entries")
        del junk
    return problems


def check_map_iterator_forms():
    problems = []
    for name in map_classes():
        cls = getattr(kez, name)
        filled = a_filled_map(name, 2)
        if filled is None:
            continue
        other, value, make_key = filled
        forms = {
            "erase(iterator's pointer object)": lambda: cls().erase(other.begin().this),
            "erase(iterator of another map)": lambda: cls().erase(other.begin()),
            "erase(find(k)) after clear()": lambda: (lambda m, it: (m.clear(), m.erase(it)))(
                other, other.find(make_key(0))),
            "empty begin().incr()": lambda: cls().begin().incr(),
            "end().value()": lambda: cls().end().value(),
        }
        for label, call in forms.items():
            step(f"{name}.{label}")
            if not refused(call):
                problems.append(f"{name}.{label} was taken")
    return problems


def check_map_records_after_their_map():
    problems = []
    for name in map_classes():
        for change in ("del m", "m.clear()", "del m[k]"):
            step(f"{name}: m[k] then {change}")
            filled = a_filled_map(name, 4)
            if filled is None:
                continue
            m, value, make_key = filled
            x = m[make_key(2)]
            how = mark(x, TEXT, NUMBER)
            if how is None:
                continue
            attr, mark_value = how
            if change == "del m":
                del m
            elif change == "m.clear()":
                m.clear()
            else:
                del m[make_key(2)]
            gc.collect()
            noise = NOISE_TEXT if mark_value == TEXT else NOISE_NUMBER
            junk = []
            for _ in range(200):
                o = a_filled_map(name, 4)[0]
                for i in range(4):
                    y = o[make_key(i)]
                    setattr(y, attr, noise)
                    o[make_key(i)] = y
                junk.append(o)
            if getattr(x, attr) != mark_value:
                problems.append(f"{name}: m[k] read {getattr(x, attr)!r} after {change}")
    return problems


def check_nested_map_record():
    def make(tag):
        g = kez.ScenarioGroupResult()
        s = kez.ScenarioResult()
        s.scenario_id = tag * 40
        g.scenario_results["S1"] = s
        return g
    step("ScenarioGroupResult().scenario_results['S1'] after its record")
    x = make("T").scenario_results["S1"]
    gc.collect()
    junk = [make("C") for _ in range(3000)]
    del junk
    return [] if x.scenario_id == "T" * 40 else [f"the record read {x.scenario_id[:10]!r}"]


MAP_ROWS = {
    "iterator forms": check_map_iterator_forms,
    "records after their map": check_map_records_after_their_map,
    "a record of a record's map": check_nested_map_record,
}


@pytest.mark.parametrize("row", sorted(MAP_ROWS))
def test_every_map_class(row):
    forked(MAP_ROWS[row])


@pytest.mark.parametrize("walk", sorted(MAP_WALKS))
def test_a_map_walk_stops_when_its_map_changes(walk):
    forked(lambda: check_map_walks_after_a_change(walk))


def test_a_map_walk_raises_as_a_dict_does():
    m = kez.StringDoubleMap({"a": 1.0, "b": 2.0, "c": 3.0})
    assert list(m) == ["a", "b", "c"] and list(m.itervalues()) == [1.0, 2.0, 3.0]
    assert list(m.iteritems()) == [("a", 1.0), ("b", 2.0), ("c", 3.0)]
    for walk in ("__iter__", "iterkeys", "itervalues", "iteritems"):
        it = getattr(m, walk)()
        next(it)
        m["d"] = 4.0
        with pytest.raises(RuntimeError, match="changed size during iteration"):
            next(it)
        del m["d"]


# ---- slices, indices and loops against a Python list

class _Index:
    """Not an int, but an index (PEP 357), as a numpy integer is."""

    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


def tagged(cls, n):
    """A list of the class with n elements told apart by a tag, and the tag reader; for lists whose
    elements carry nothing to tag (shared objects that are None), the tag is None for each."""
    v = cls(n) if n else cls()
    sample = cls(1)[0]
    if isinstance(sample, (int, float)) and not isinstance(sample, bool):
        for i in range(n):
            v[i] = type(sample)(i + 1)
        return v, (lambda x: x)
    if isinstance(sample, str):
        for i in range(n):
            v[i] = "e%d" % i
        return v, (lambda x: x)
    how = mark(sample, TEXT, NUMBER) if sample is not None else None
    if how is None:
        return v, (lambda x: None if x is None else type(x).__name__)
    attr, value = how
    for i in range(n):
        x = v[i]
        setattr(x, attr, ("t%d" % i) if isinstance(value, str) else float(i + 1))
        v[i] = x
    return v, (lambda x: getattr(x, attr))


def outcome(call):
    try:
        return ("value", call())
    except (TypeError, ValueError, IndexError) as e:
        return ("raised", type(e).__name__)


def slice_problems(name, bounds, operations=("get", "del", "set")):
    """Each slice of `bounds` read, deleted and assigned on a list of the class and on a Python list
    of its tags; the outcome (tags or the exception's type) and the list left must agree."""
    cls, problems = getattr(kez, name), []
    for n in (0, 1, 7):
        for start, stop, stp in bounds:
            sl = slice(start, stop, stp)
            for op in operations:
                step(f"{name}[{start!r}:{stop!r}:{stp!r}] {op} on {n}")
                v, tag = tagged(cls, n)
                ref = [tag(v[i]) for i in range(len(v))]
                if op == "get":
                    got = outcome(lambda: [tag(x) for x in v[sl]])
                    want = outcome(lambda: ref[sl])
                elif op == "del":
                    got = outcome(lambda: v.__delitem__(sl))
                    want = outcome(lambda: ref.__delitem__(sl))
                else:
                    # a plain slice takes any length; an extended one the length it selects
                    try:
                        size = len(ref[sl])
                    except (TypeError, ValueError):
                        size = 1
                    pool, src_tag = tagged(cls, 7 + size)
                    src = cls()
                    for i in range(7, 7 + size):
                        src.append(pool[i])
                    values = [src_tag(pool[i]) for i in range(7, 7 + size)]
                    got = outcome(lambda: v.__setitem__(sl, src))
                    want = outcome(lambda: ref.__setitem__(sl, values))
                left = [tag(v[i]) for i in range(len(v))]
                if got != want or left != ref:
                    problems.append(f"{name}[{start!r}:{stop!r}:{stp!r}] {op} on {n}: {got} left {left}; "
                                    f"a list: {want} left {ref}")
                    if len(problems) > 5:
                        return problems
    return problems


np = pytest.importorskip("numpy")
SLICE_ROWS = {
    "start at or past the end": [(7, None, None), (9, None, None), (7, 9, None), (9, 12, 2), (1, None, None),
                                 (0, None, None), (None, 1, None), (3, 1, None), (-1, None, None)],
    "numpy and __index__ bounds": [(None, np.int64(2), None), (np.int32(4), None, None), (np.int64(1), np.int64(3), None),
                                   (_Index(2), _Index(6), _Index(2)), (np.uint8(1), None, np.int64(-1)),
                                   (None, None, np.int16(-3))],
    "bounds that are no index": [(1.5, None, None), ("a", "b", None), (np.float64(1.0), None, None),
                                 (None, 2.0, None), (None, None, 1.0)],
    "huge bounds and steps": [(None, 10 ** 20, None), (-10 ** 20, None, None), (None, None, -2 ** 63),
                              (None, None, -(2 ** 63 - 1)), (None, None, 2 ** 63), (None, None, 2 ** 64),
                              (2 ** 63, -2 ** 63, -1), (-2 ** 64, 2 ** 64, 3), (None, None, 0)],
    "ordinary slices": [(1, 6, 2), (6, 1, -2), (None, None, -1), (-3, None, None), (2, 5, None), (5, 2, None),
                        (None, None, 2), (None, None, -3)],
}


@pytest.mark.parametrize("row", sorted(SLICE_ROWS))
def test_slices_as_a_python_list(row):
    forked(lambda: [p for name in list_classes() for p in slice_problems(name, SLICE_ROWS[row])][:12],
           timeout=6 * ROW_LIMIT)


def check_indices_as_a_python_list():
    problems = []
    for name in list_classes():
        cls = getattr(kez, name)
        for key in (np.int64(2), np.int32(-1), np.uint16(0), _Index(1), True, 2.0, "1", np.float64(1.0), 2 ** 64):
            for op in ("get", "set", "del"):
                step(f"{name}[{key!r}] {op}")
                v, tag = tagged(cls, 3)
                ref = [tag(v[i]) for i in range(3)]
                other, other_tag = tagged(cls, 7)
                if op == "get":
                    got, want = outcome(lambda: tag(v[key])), outcome(lambda: ref[key])
                elif op == "set":
                    got = outcome(lambda: v.__setitem__(key, other[6]))
                    want = outcome(lambda: ref.__setitem__(key, other_tag(other[6])))
                else:
                    got, want = outcome(lambda: v.__delitem__(key)), outcome(lambda: ref.__delitem__(key))
                left = [tag(v[i]) for i in range(len(v))]
                if got != want or left != ref:
                    problems.append(f"{name}[{key!r}] {op}: {got} left {left}; a list: {want} left {ref}")
    return problems[:12]


def test_numpy_integers_index_as_in_a_python_list():
    forked(check_indices_as_a_python_list, timeout=6 * ROW_LIMIT)


LOOPS = {  # (length, what the body does, passes and length left by a Python list)
    "clear": (5, lambda v, e: v.clear()),
    "append to 8": (3, lambda v, e: v.append(e) if len(v) < 8 else None),
    "del v[0]": (6, lambda v, e: v.__delitem__(0)),
}


def check_loops_as_a_python_list(loop):
    problems = []
    n, body = LOOPS[loop]
    ref, passes_ref = list(range(n)), 0
    for _ in ref:
        passes_ref += 1
        body(ref, 0)
    for name in list_classes():
        cls = getattr(kez, name)
        step(f"{name}: for x in v: {loop}")
        v, e, passes = cls(n), cls(1)[0], 0
        try:
            for _ in v:
                passes += 1
                body(v, e)
        except Exception as ex:  # noqa: BLE001 (any exception is a finding here)
            problems.append(f"{name}: {loop} raised {type(ex).__name__}: {ex}")
            continue
        if (passes, len(v)) != (passes_ref, len(ref)):
            problems.append(f"{name}: {loop} made {passes} passes leaving {len(v)}; a list {passes_ref}, {len(ref)}")
    return problems


@pytest.mark.parametrize("loop", sorted(LOOPS))
def test_loops_as_a_python_list(loop):
    forked(lambda: check_loops_as_a_python_list(loop))


def check_key_walk_never_answers_an_erased_key():
    problems = []
    for name in map_classes():
        filled = a_filled_map(name, 3)
        if filled is None:
            continue
        m, value, make_key = filled
        for walk in ("__iter__", "iterkeys"):
            step(f"{name}.{walk} with an erase and an insert in one step")
            m, value, make_key = a_filled_map(name, 3)
            seen = []
            try:
                for k in getattr(m, walk)():
                    seen.append(k)
                    if k == make_key(0):
                        del m[make_key(2)]
                        m[make_key(9)] = value
            except RuntimeError as e:
                if "changed during iteration" not in str(e):
                    problems.append(f"{name}.{walk}: {e}")
                continue
            if make_key(2) in seen:
                problems.append(f"{name}.{walk} answered the erased key {make_key(2)!r}: {seen}")
    return problems


def test_a_key_walk_never_answers_an_erased_key():
    forked(check_key_walk_never_answers_an_erased_key)


def check_a_missing_key_is_a_key_error():
    """Every map class answers a key it lacks as a dict does: KeyError naming the key, for [] and del
    (the library's own lookups raised IndexError('key not found'), which a dict caller does not catch)."""
    problems = []
    for name in map_classes():
        filled = a_filled_map(name, 2)
        if filled is None:
            continue
        m, value, make_key = filled
        missing = make_key(7)
        step(f"{name}: m[missing], del m[missing]")
        for what, call in (("m[k]", lambda: m[missing]), ("del m[k]", lambda: m.__delitem__(missing))):
            try:
                call()
                problems.append(f"{name}: {what} of a missing key answered")
            except KeyError as e:
                if e.args != (missing,):
                    problems.append(f"{name}: {what} raised KeyError{e.args!r}, not naming {missing!r}")
            except Exception as e:  # noqa: BLE001 - the wrong class is the finding
                problems.append(f"{name}: {what} raised {type(e).__name__}({e})")
        if len(m) != 2:
            problems.append(f"{name}: a refused del changed the map")
    return problems


def test_a_missing_key_raises_key_error_in_every_map():
    forked(check_a_missing_key_is_a_key_error)


@pytest.mark.parametrize("name", ["YieldCurveMap", "FXForwardCurveMap", "FXVolSurfaceMap", "SpreadCurveMap",
                                  "CreditCurveMap", "ForwardCurveMap", "VolSurfaceMap", "LocalVolMap"])
@pytest.mark.parametrize("key", ["EUR_OIS", ""])
def test_a_market_object_map_get_of_a_missing_id_is_a_key_error(name, key):
    m = getattr(kez, name)()
    with pytest.raises(KeyError) as raised:
        m.get(key)
    assert raised.value.args == (key,)
    with pytest.raises(KeyError):
        m[key]
