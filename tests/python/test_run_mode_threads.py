"""The run-mode variables keep the default Monte Carlo of the option family on the calling thread.

A pricing that stays on the calling thread spends all of the process's CPU time in that thread; one
that fans out leaves the caller waiting while its workers spend it. So the share of the process's CPU
time (time.process_time, all threads) that the calling thread spent (time.thread_time) tells how many
threads a pricing ran on, without racing the workers it starts and joins within the call."""
import os
import time

import pytest

import kez

REF = "2025-01-15"
CAL = kez.MCalendar()


def vanilla():
    # Method 10: the European Monte Carlo, 40000 paths of 365 daily steps, default run mode.
    return kez.MVanillaOption(0, REF, 100.0, "2026-01-15", "2026-01-15", 105.0, 0.03, 0.01, 0.2, REF, 1, 0, 10, 1,
                              1.0, 40000, 0.0, CAL.getHandler())


def asian():
    table = kez.MCalendar()
    return kez.MAsianOption(0, REF, 100, 100, REF, "2026-01-15", "2026-01-15", 100, 0.03, 0.01, 0.2, REF, 12,
                            table.getHandler(), 1, 1, 0, 10, 1, 1.0, 100, 40000)


PRICINGS = [
    ("vanilla Price(10)", lambda: vanilla().Price(10, True)),
    ("Asian MonteCarloPrice(-1)", lambda: asian().MonteCarloPrice(-1)),
]


def caller_share(price):
    """Prices once to warm up, then returns (value, calling thread's share of the process CPU time)."""
    price()
    cpu, own = time.process_time(), time.thread_time()
    value = price()
    return value, (time.thread_time() - own) / (time.process_time() - cpu)


@pytest.mark.parametrize("name,price", PRICINGS, ids=[p[0] for p in PRICINGS])
@pytest.mark.parametrize("variable,value", [("KEZ_RUNMODE", "SINGLETHREAD"), ("KEZ_RUNMODE", "CPU"),
                                            ("KEZ_NUM_THREADS", "1")])
def test_single_thread_settings_keep_the_pricing_on_the_caller(monkeypatch, name, price, variable, value):
    monkeypatch.delenv("KEZ_RUNMODE", raising=False)
    monkeypatch.delenv("KEZ_NUM_THREADS", raising=False)
    monkeypatch.setenv(variable, value)
    single, share = caller_share(price)
    assert share > 0.9, f"{name} under {variable}={value} ran {share:.0%} on the calling thread"
    # All paths drawn by the one stream of worker 0: KEZ_NUM_THREADS=1 prices like the run mode.
    monkeypatch.delenv(variable)
    monkeypatch.setenv("KEZ_NUM_THREADS", "1")
    assert price() == single


@pytest.mark.skipif((os.cpu_count() or 1) < 2, reason="one hardware thread: every mode runs on one thread")
@pytest.mark.parametrize("name,price", PRICINGS, ids=[p[0] for p in PRICINGS])
def test_without_settings_the_default_mode_fans_out(monkeypatch, name, price):
    monkeypatch.delenv("KEZ_RUNMODE", raising=False)
    monkeypatch.delenv("KEZ_NUM_THREADS", raising=False)
    _, share = caller_share(price)
    assert share < 0.5, f"{name} ran {share:.0%} on the calling thread"


def test_an_explicit_mode_wins_over_the_variables(monkeypatch):
    # Mode 1 asks for worker threads, mode 0 for the calling thread, whatever the environment says.
    monkeypatch.setenv("KEZ_RUNMODE", "SINGLETHREAD")
    if (os.cpu_count() or 1) >= 2:
        assert caller_share(lambda: asian().MonteCarloPrice(1))[1] < 0.5
    monkeypatch.delenv("KEZ_RUNMODE")
    monkeypatch.setenv("KEZ_NUM_THREADS", "4")
    assert caller_share(lambda: asian().MonteCarloPrice(0))[1] > 0.9
