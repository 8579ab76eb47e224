"""The scripted structure's texts: a trace folder it will not take is refused by name (the trace would
otherwise go under the working directory), a payoff script it cannot read names the event date it
failed on, a number with a signed exponent reads as that number, and LOG and SQRT outside their domain
are refused by name rather than priced as NaN."""
import json

import pytest

import kez  # noqa: E402


@pytest.fixture(autouse=True)
def _cpu_run_mode(monkeypatch):
    # The scripted structures run on CPU threads here; set per test, so the mode does not leak
    # into the suites collected after this one.
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


@pytest.fixture(autouse=True)
def _in_a_scratch_folder(tmp_path, monkeypatch):
    # The structure writes its price traces under the working directory's data/vAdovaz.
    monkeypatch.chdir(tmp_path)


def structure(events):
    return kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0,
                                 json.dumps(events), 200, 0.2, "[]", 0, "", -1, 0.05)


@pytest.mark.parametrize("folder", ["plain/trace", "{tmp}/r\u00e9sum\u00e9/trace", "/a/../b", ""],
                         ids=["relative", "non-ASCII", "dot-dot", "empty"])
def test_a_trace_folder_not_taken_is_refused_by_name(folder, tmp_path):
    folder = folder.format(tmp=tmp_path)
    s = structure({"2026-01-15": "OPT PAYS 1"})
    before = s.GetTraceDirectory()
    with pytest.raises(ValueError, match="SetTraceDirectory") as raised:
        s.SetTraceDirectory(folder)
    assert f'"{folder}"' in str(raised.value)
    assert s.GetTraceDirectory() == before


def test_an_absolute_plain_trace_folder_is_taken(tmp_path):
    s = structure({"2026-01-15": "OPT PAYS 1"})
    s.SetTraceDirectory("/tmp")
    assert s.GetTraceDirectory() == "/tmp"


@pytest.mark.parametrize("script, text", [
    ("OPT PAYS (SPOT() - 100", "Opening ( has not matching closing )"),
    ("OPT PAYS 1E", "Invalid number 1E"),
    ("OPT PAYS FOO(1)", "Unknown function FOO"),
    ("", "the script is empty"),
    ("  \n ", "the script is empty"),
])
def test_a_script_error_starts_with_its_event_date(script, text):
    with pytest.raises(Exception) as raised:
        structure({"2025-08-04": "OPT PAYS 1", "2025-11-04": script}).Price()
    assert str(raised.value).find("event 2025-11-04: " + text) >= 0, str(raised.value)


def test_a_signed_exponent_reads_as_its_number():
    # OPT PAYS 1E-3 is a fixed payment of 0.001: sold (-1), discounted at 5 % over the year.
    s = structure({"2026-01-15": "OPT PAYS 1000 * 1E-3"})
    t = structure({"2026-01-15": "OPT PAYS 1"})
    assert s.PV(True) == pytest.approx(t.PV(True), rel=1e-12)


@pytest.mark.parametrize("script, text", [
    ("OPT PAYS LOG(0 - 1)", "LOG of -1: its argument must be above 0"),
    ("OPT PAYS SQRT(0 - 4)", "SQRT of -4: its argument must be 0 or above"),
    ("OPT PAYS LOG(X)", "LOG of 0: its argument must be above 0"),  # X is never assigned: 0
    # The spot may be anything, so these values are 0 or below (below 0) on every path.
    ("OPT PAYS LOG(MIN(SPOT(), 0))", "LOG of a value that is never above 0"),
    ("OPT PAYS SQRT(0 - MAX(SPOT(), 1))", "SQRT of a value that is never 0 or above"),
    # Outside on some paths only (the spot ends below 100 on about half of them): no path can be
    # refused on its own, so the NaN price is, naming the function.
    ("OPT PAYS LOG(SPOT() - 100)", "LOG of a value that is 0 or below on some paths"),
    ("OPT PAYS SQRT(SPOT() - 100)", "SQRT of a value that is below 0 on some paths"),
    ("X = SPOT() - 100\nOPT PAYS MAX(LOG(X), 0)", "LOG of a value that is 0 or below on some paths"),
    ("OPT PAYS 1 / 0", "Division by {0}"),
])
def test_log_and_sqrt_outside_their_domain_are_refused_by_name(script, text):
    with pytest.raises(RuntimeError) as raised:
        structure({"2025-08-04": "OPT PAYS 1", "2025-11-04": script}).Price()
    assert str(raised.value).startswith("event 2025-11-04: " + text), str(raised.value)


def test_log_and_sqrt_inside_their_domain_price():
    # SQRT(4) and LOG(E^2) pay 2 fixed: twice the price of a fixed 1.
    one = structure({"2026-01-15": "OPT PAYS 1"}).PV(True)
    for script in ("OPT PAYS SQRT(4)", "OPT PAYS LOG(7.38905609893065)"):
        assert structure({"2026-01-15": script}).PV(True) == pytest.approx(2 * one, rel=1e-9)
