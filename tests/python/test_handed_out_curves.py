"""Curves handed out to nobody (BumpCurve, CloneCurve): the handle object keeps the curve, a wrapper
built on it shares it, and the curve goes when both are gone, after which the handle is refused as
stale. A risk loop of bumps therefore runs in bounded memory."""
import gc
import math
import os

import pytest

import kez

REF = "2025-01-15"


def resident_mib():
    """The resident set size of this process, from /proc/self/statm (its second field, in pages)."""
    with open("/proc/self/statm") as f:
        pages = int(f.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE") / 2**20


def sanitized():
    # The sanitizers keep freed memory in quarantine, so the resident size says nothing there.
    return any(s in os.environ.get("LD_PRELOAD", "") for s in ("asan", "tsan"))


def small_curve():
    return kez.MYieldCurve(REF, '["2026-01-15","2030-01-15"]', "[0.02,0.03]", 366, 1, 2)


def small_bond_curve():
    return kez.MBondCurve(REF, "[1,5]", 0, 2, None, 6, "[0.02,0.03]", "[]", "[]")


HANDOUTS = [
    ("yield curve bump", small_curve, lambda c: c.BumpCurve(1e-4), kez.MYieldCurve),
    ("yield curve clone", small_curve, lambda c: c.CloneCurve("2025-02-14"), kez.MYieldCurve),
    ("bond curve bump", small_bond_curve, lambda c: c.BumpCurve(1e-4), kez.MBondCurve),
    ("bond curve clone", small_bond_curve, lambda c: c.CloneCurve("2025-02-14"), kez.MBondCurve),
]


@pytest.mark.parametrize("name, make, hand_out, wrap", HANDOUTS, ids=[h[0] for h in HANDOUTS])
def test_the_curve_goes_with_its_handle_and_wrappers(name, make, hand_out, wrap):
    source = make()
    handle = hand_out(source)
    wrapper = wrap(handle)
    copy_of_handle = wrapper.getHandler()
    assert copy_of_handle == handle
    rate = wrapper.ZeroRate("2027-01-15")
    assert math.isfinite(rate)
    # The handle object alone keeps the curve: the wrapper may go first.
    del wrapper
    gc.collect()
    assert wrap(handle).ZeroRate("2027-01-15") == rate
    # The wrapper alone keeps it too.
    again = wrap(handle)
    del handle
    gc.collect()
    assert again.ZeroRate("2027-01-15") == rate
    # With both gone the curve is gone, and its handle number names nothing.
    del again
    gc.collect()
    with pytest.raises(RuntimeError, match="(?i)handler"):
        wrap(copy_of_handle)


def test_a_handle_dropped_unused_lets_its_curve_go():
    curve = small_curve()
    handle = curve.BumpCurve(0.01)
    number = kez.MYieldCurve(handle).getHandler()
    del handle
    gc.collect()
    with pytest.raises(RuntimeError, match="(?i)handler"):
        kez.MYieldCurve(number)


# The loop a risk run makes: before, every bumped curve stayed for the life of the process (100,000
# bumps took 107 MB to 1.69 GB); now the resident size stays within 50 MB of its start.
@pytest.mark.parametrize("make, wrap", [(small_curve, kez.MYieldCurve), (small_bond_curve, kez.MBondCurve)],
                         ids=["yield curve", "bond curve"])
def test_a_hundred_thousand_bumps_run_in_bounded_memory(make, wrap):
    curve = make()
    first = wrap(curve.BumpCurve(1e-4))
    expected = first.ZeroRate("2027-01-15")
    del first
    gc.collect()
    start = resident_mib()
    for _ in range(100_000):
        bumped = wrap(curve.BumpCurve(1e-4))
        assert bumped.ZeroRate("2027-01-15") == expected
        if hasattr(bumped, "Dispose"):
            bumped.Dispose()
    del bumped
    gc.collect()
    grown = resident_mib() - start
    if not sanitized():
        assert grown < 50, f"the resident size grew by {grown:.0f} MiB"


def test_the_lease_is_not_made_from_python():
    with pytest.raises(Exception):
        kez._CurveHandleLease()
