"""The scripted structure's texts: a trace folder it will not take is refused by name (the trace would
otherwise go under the working directory), a payoff script it cannot read names the event date it
failed on, and a number with a signed exponent reads as that number."""
import json
import os

import pytest

os.environ.setdefault("KEZ_RUNMODE", "CPU")
import kez  # noqa: E402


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
