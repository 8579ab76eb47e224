"""Report writers and the names callers give them: a name that could leave the output folder is refused
naming the argument, and a link planted under a report's file name is replaced, never written through."""
import os

import pytest

import kez
from test_bond_attribution import adapter_with_history

HOSTILE = ["../esc", "sub/../../up", "/abs/x", "a\\b", "new\nline", "nul\x00x", "C:x"]


def outside_file(tmp_path):
    target = tmp_path / "outside.txt"
    target.write_text("keep")
    return target


def test_audit_reporter_replaces_a_planted_link(tmp_path):
    folder = tmp_path / "reports"
    folder.mkdir()
    target = outside_file(tmp_path)
    os.symlink(target, folder / "R7_VaRPFE_BOND.md")
    reporter = kez.VaRPFEAuditReporter(str(folder), True)
    reporter.generateBondReport(adapter_with_history(), kez.BondVaRCalculator(), kez.BondPFECalculator(),
                                "2025-01-06", "R7")
    assert target.read_text() == "keep"
    written = folder / "R7_VaRPFE_BOND.md"
    assert not written.is_symlink() and "VaR/PFE/ES" in written.read_text(encoding="utf-8")
    assert os.listdir(folder) == ["R7_VaRPFE_BOND.md"]


@pytest.mark.parametrize("enabled", [True, False])
@pytest.mark.parametrize("name", HOSTILE + ["desk7/q3", "../../q3", "q\t3"])
def test_audit_reporter_refuses_names_that_leave_its_folder(tmp_path, name, enabled):
    folder = tmp_path / "a" / "reports"
    folder.mkdir(parents=True)
    reporter = kez.VaRPFEAuditReporter(str(folder), enabled)
    # A refused name raises: a report not written never passes for a written one.
    with pytest.raises(ValueError, match="generateBondReport: report_name must be a plain file-name part"):
        reporter.generateBondReport(adapter_with_history(), kez.BondVaRCalculator(), kez.BondPFECalculator(),
                                    "2025-01-06", name)
    # Nothing written, inside the folder or out of it.
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["a", "reports"]
    assert reporter.getCurrentReportPath() == ""
    with pytest.raises(ValueError, match="reportName must be a plain file-name part"):
        reporter.buildReportPath(name, "BOND")
    with pytest.raises(ValueError, match="productType must be a plain file-name part"):
        reporter.buildReportPath("ok", name)


# A NUL ends a text passed as a C string before the library sees it, so that row does not apply here.
@pytest.mark.parametrize("name", [n for n in HOSTILE if "\x00" not in n])
def test_trade_historical_var_refuses_audit_ids_that_leave_the_folder(name):
    with pytest.raises(ValueError, match="setAuditReportId: id must be a plain file-name part"):
        kez.MTradeHistoricalVaR(None).setAuditReportId(name)


# ---------------------------------------------------------------- Heston and scripted-structure traces

def heston_model(report_name, folder, mode=0):
    from test_vol_classes import HESTON_LISTS, R

    return kez.MHestonModel(100.0, R, 0.03, 0.01, *HESTON_LISTS, mode, report_name, str(folder))


@pytest.mark.parametrize("name", [n for n in HOSTILE if "\x00" not in n] + ["v1..2"])
@pytest.mark.parametrize("mode", [0, 6])
def test_heston_refuses_report_names_that_leave_the_folder(tmp_path, name, mode):
    folder = tmp_path / "a" / "reports"
    folder.mkdir(parents=True)
    with pytest.raises(ValueError, match="HestonModel: reportName must be a plain file-name part"):
        heston_model(name, folder, mode)
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["a", "reports"]


def test_heston_trace_does_not_follow_a_link_planted_under_its_folder(tmp_path):
    folder, outside = tmp_path / "reports", tmp_path / "outside"
    folder.mkdir()
    outside.mkdir()
    os.symlink(outside, folder / "R7_LocalVol.md")
    model = heston_model("R7", folder)
    assert model.getHandler() is not None
    assert os.listdir(outside) == []
    # Without the link the same call writes its trace below the folder.
    os.unlink(folder / "R7_LocalVol.md")
    heston_model("R7", folder)
    written = list((folder / "R7_LocalVol.md").iterdir())
    assert len(written) == 1 and written[0].name.endswith("_LocalVol.md") and not written[0].is_symlink()


def test_option_data_trace_does_not_follow_links_planted_in_the_dated_folder(tmp_path, monkeypatch):
    import datetime

    from test_vol_classes import HESTON_LISTS, R

    # The calibration traces under data/vAdovaz/<today>/<local time stamp>_LocalVol.md/; links are
    # planted under every stamp of the coming seconds.
    monkeypatch.chdir(tmp_path)
    outside = tmp_path / "outside"
    outside.mkdir()
    now = datetime.datetime.now()
    dated = tmp_path / "data" / "vAdovaz" / now.strftime("%Y%m%d")
    dated.mkdir(parents=True)
    for second in range(-1, 10):
        stamp = (now + datetime.timedelta(seconds=second)).strftime("%Y%m%d%H%M%S")
        if stamp[:8] == now.strftime("%Y%m%d"):
            os.symlink(outside, dated / (stamp + "_LocalVol.md"))
    rf = kez.MYieldCurve(R, '["2026-01-06"]', "[0.03]", 366, 0, 1)
    pair = kez.MYieldCurve2(rf, rf)
    data = kez.MOptionData(R, 0, 100.0, *HESTON_LISTS, rf, rf, pair, pair, 0.03, 0.01, 0)
    assert data.GetTraceFileName().endswith("_heston.md")
    assert os.listdir(outside) == []


@pytest.mark.parametrize("name", ["../esc", "sub/../../up", "a\\b", "new\nline", "C:x", "rel/dir"])
def test_local_volatility_trace_names_stay_in_the_dated_default_folder(tmp_path, monkeypatch, name):
    from vol_market import futures_local_vol

    # A trace name that is not a plain absolute folder gives way to the dated default under the working
    # folder: nothing is written anywhere else.
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    model = futures_local_vol(traceLevel=0, traceFileName=name)
    trace = model.GetTraceFileName()
    assert trace.startswith("data/vAdovaz/") and trace.endswith("_LocalVol.md")
    written = [p for p in tmp_path.rglob("*") if p.is_file()]
    assert len(written) == 1 and written[0].parent == work / trace
    assert sorted(p.name for p in tmp_path.iterdir()) == ["work"]
    assert sorted(p.name for p in work.iterdir()) == ["data"]


def _desk_report(folder):
    """One report named 'desk' into folder: ('returned' or 'raised <message>', the current path)."""
    reporter = kez.VaRPFEAuditReporter(str(folder), True)
    try:
        reporter.generateBondReport(adapter_with_history(), kez.BondVaRCalculator(), kez.BondPFECalculator(),
                                    "2025-01-06", "desk")
        outcome = "returned"
    except RuntimeError as e:
        outcome = "raised " + str(e)
    return outcome, reporter.getCurrentReportPath()


def _report_under_a_full_disk(folder, queue_path):
    """In a child: a file-size limit of 200 bytes stands for a full disk."""
    import resource
    import signal
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
    resource.setrlimit(resource.RLIMIT_FSIZE, (200, hard))
    outcome, path = _desk_report(folder)
    resource.setrlimit(resource.RLIMIT_FSIZE, (hard, hard))
    with open(queue_path, "w") as f:
        f.write(outcome + "\n" + path)


@pytest.mark.parametrize("case", ["folder under a file", "read-only folder", "full disk"])
def test_audit_reporter_raises_when_the_report_is_not_written(tmp_path, case):
    """A desk that opens the path it was given must never read yesterday's report as today's: a report
    that was not written raises naming its path and leaves no current path."""
    folder = tmp_path / "rep"
    folder.mkdir()
    (folder / "desk_VaRPFE_BOND.md").write_text("yesterday")
    if case == "folder under a file":
        (tmp_path / "notes").write_text("x")
        target = tmp_path / "notes" / "q1"
    else:
        target = folder
    if case == "read-only folder":
        if os.geteuid() == 0:
            pytest.skip("root writes into a read-only folder")
        folder.chmod(0o500)
    if case == "full disk":
        out = tmp_path / "outcome"
        pid = os.fork()
        if pid == 0:
            try:
                _report_under_a_full_disk(target, out)
            finally:
                os._exit(0)
        os.waitpid(pid, 0)
        outcome, path = out.read_text().split("\n", 1)
    else:
        outcome, path = _desk_report(target)
        folder.chmod(0o700)
    assert outcome.startswith("raised") and str(target) in outcome, outcome
    assert path == ""
    assert (folder / "desk_VaRPFE_BOND.md").read_text() == "yesterday"

