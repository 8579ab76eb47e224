"""Seeded random slices of every list class of the module against a Python list doing the same.

Bounds are drawn from -3n to 3n and from values past 64 bits, as ints, numpy signed and unsigned
integers and __index__ objects (and, now and then, floats and texts, which a list refuses); steps of
either sign, small and huge. Each slice is read, deleted and assigned on lists of length 0, 1 and 7,
and the outcome (the elements, or the exception's type) and the list left must be the Python list's.
No peer library is needed: the reference is Python's own list."""
import random

import numpy as np
import pytest

import kez
from conftest import SEED, cases


class _Index:
    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


HUGE = [2 ** 63, -2 ** 63, 2 ** 64, -(2 ** 63 - 1), 2 ** 63 - 1, 10 ** 20, -10 ** 20]


def list_classes():
    return sorted(n for n, c in vars(kez).items() if isinstance(c, type) and "thisown" in dir(c) and
                  all(hasattr(c, m) for m in ("append", "pop", "push_back", "resize", "__getitem__", "__len__")))


def values_of(name, n, offset=0):
    """A list of the class of n distinguishable elements (numbers and texts), or None for classes whose
    elements are records or shared objects (their lengths are compared by the container tests)."""
    cls = getattr(kez, name)
    sample = cls(1)[0]
    if isinstance(sample, bool) or not isinstance(sample, (int, float, str)):
        return None
    make = (lambda i: "e%d" % i) if isinstance(sample, str) else (lambda i: type(sample)(i + 1))
    return [make(i + offset) for i in range(n)]


def bound(rng, n):
    r = rng.random()
    if r < 0.08:
        return None
    if r < 0.16:
        return rng.choice(HUGE)
    if r < 0.19:
        return rng.choice([1.5, "a", np.float64(1.0)])
    x = rng.randint(-3 * n - 1, 3 * n + 1)
    kind = rng.randrange(5)
    if kind == 1:
        return np.int64(x)
    if kind == 2 and x >= 0:
        return np.uint32(x)
    if kind == 3:
        return _Index(x)
    return x


def step_of(rng):
    r = rng.random()
    if r < 0.3:
        return None
    if r < 0.4:
        return rng.choice(HUGE)
    if r < 0.43:
        return 0
    return rng.choice([1, 2, 3, -1, -2, -3, np.int64(2), np.int32(-2), _Index(-1)])


def outcome(call):
    try:
        return ("value", call())
    except (TypeError, ValueError, IndexError) as e:
        return ("raised", type(e).__name__)


@pytest.mark.parametrize("name", list_classes())
def test_random_slices_as_a_python_list(name):
    if values_of(name, 1) is None:
        pytest.skip(f"{name}: elements are records or shared objects (the container tests compare lengths)")
    rng = random.Random(f"{SEED}-{name}")
    cls = getattr(kez, name)
    for _ in range(cases(60)):
        n = rng.choice([0, 1, 7])
        sl = slice(bound(rng, n), bound(rng, n), step_of(rng))
        for op in ("get", "del", "set"):
            ref = values_of(name, n)
            v = cls(ref)
            if op == "get":
                got, want = outcome(lambda: list(v[sl])), outcome(lambda: ref[sl])
            elif op == "del":
                got, want = outcome(lambda: v.__delitem__(sl)), outcome(lambda: ref.__delitem__(sl))
            else:
                try:
                    size = len(ref[sl]) + (rng.randint(-1, 1) if rng.random() < 0.3 else 0)
                except (TypeError, ValueError):
                    size = 1
                src = values_of(name, max(size, 0), offset=50)
                got, want = outcome(lambda: v.__setitem__(sl, src)), outcome(lambda: ref.__setitem__(sl, src))
            assert (got, list(v)) == (want, ref), f"{name}[{sl.start!r}:{sl.stop!r}:{sl.step!r}] {op} on {n}"
