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


@pytest.mark.parametrize("name", HOSTILE)
def test_audit_reporter_refuses_names_that_leave_its_folder(tmp_path, name):
    folder = tmp_path / "a" / "reports"
    folder.mkdir(parents=True)
    reporter = kez.VaRPFEAuditReporter(str(folder), True)
    reporter.generateBondReport(adapter_with_history(), kez.BondVaRCalculator(), kez.BondPFECalculator(),
                                "2025-01-06", name)
    # Nothing written, inside the folder or out of it.
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["a", "reports"]
    with pytest.raises(ValueError, match="reportName must be a plain file-name part"):
        reporter.buildReportPath(name, "BOND")
    with pytest.raises(ValueError, match="productType must be a plain file-name part"):
        reporter.buildReportPath("ok", name)


# A NUL ends a text passed as a C string before the library sees it, so that row does not apply here.
@pytest.mark.parametrize("name", [n for n in HOSTILE if "\x00" not in n])
def test_trade_historical_var_refuses_audit_ids_that_leave_the_folder(name):
    with pytest.raises(ValueError, match="setAuditReportId: id must be a plain file-name part"):
        kez.MTradeHistoricalVaR(None).setAuditReportId(name)
