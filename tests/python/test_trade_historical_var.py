"""MTradeHistoricalVaR from Python: settings, bad input, result ownership and one run over a small
root of day files with an FX rate history."""
import csv
import datetime
import json
import re

import pytest

import kez


def weekdays(first, count):
    days, day = [], first
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


@pytest.fixture
def fx_root(tmp_path):
    days = weekdays(datetime.date(2024, 1, 8), 8)
    for day in days:
        (tmp_path / f"KEZ_MARKET_DATA_{day:%Y%m%d}.json").write_text(json.dumps({"YieldCurve": []}))
    rates = [7.10, 7.12, 7.08, 7.15, 7.11, 7.05, 7.09, 7.13]
    lines = ["date,instrument_code,price"] + [f"{d.isoformat()},USDCNY,{r}" for d, r in zip(days, rates)]
    (tmp_path / "FX_RATES_TO_CNY_HIST.csv").write_text("\n".join(lines) + "\n")
    return tmp_path, days, rates


def fx_option_position(spot):
    option = kez.MVanillaOption(0, 7.1, 0.05, 0.5, 0.5, 0.02, 0.04, spot, 1, 1e6)
    adapter = kez.FXOptionsAdapter(option.getHandler(), "USDCNY", "T1", "BOOK")
    adapter.setVarReferenceFxSpot(spot)
    return adapter


def test_settings_and_their_fallbacks():
    var = kez.MTradeHistoricalVaR(None)
    assert list(var.getConfidenceLevels()) == [0.95, 0.99]
    var.setConfidenceLevels('[0.9, "x", 0.99]')
    assert list(var.getConfidenceLevels()) == [0.9]
    var.setConfidenceLevels("not json")
    assert list(var.getConfidenceLevels()) == [0.95, 0.99]
    var.setConfidenceLevels("[1, 0.95]")
    assert list(var.getConfidenceLevels()) == [1.0, 0.95]
    var.setConfidenceLevels(None)
    assert list(var.getConfidenceLevels()) == [1.0, 0.95]
    # The one confidence rule: 99 meant as 99 % used to give the largest loss; it raises and keeps
    # the levels, as do 0 and 1.5.
    for bad in ("[99]", "[0.95, 0]", "[1.5]"):
        with pytest.raises(ValueError, match="confidence"):
            var.setConfidenceLevels(bad)
        assert list(var.getConfidenceLevels()) == [1.0, 0.95]
    var.setHorizons('["10D"]')
    assert list(var.getHorizons()) == ["10D"]
    var.setHorizons("{}")
    assert list(var.getHorizons()) == ["1D"]
    var.setCalendarCode(None)
    assert var.getCalendarCode() == "CNY"


@pytest.mark.parametrize("report_id", ["../x", "a/b", "a\\b", "bad\nid", "x\x7f"])
def test_report_id_that_leaves_the_directory_is_refused(report_id):
    var = kez.MTradeHistoricalVaR(None)
    with pytest.raises(ValueError, match="setAuditReportId"):
        var.setAuditReportId(report_id)
    assert var.getAuditReportId() == ""


def test_errors_arrive_in_the_record(tmp_path):
    var = kez.MTradeHistoricalVaR(None)
    result = var.calculate(None)
    assert result.error == "instrument_ptr is null"
    assert result.num_scenarios == 0
    result = var.calculate(fx_option_position(7.1))
    assert result.error == "MRawMarketManager is null"
    manager = kez.MRawMarketManager(str(tmp_path))
    result = kez.MTradeHistoricalVaR(manager).calculateWithDate(fx_option_position(7.1), None)
    assert result.error == "No market data date available"
    with pytest.raises(TypeError):
        var.calculate("not a position")


def test_run_over_an_fx_history_and_ownership(fx_root):
    root, days, rates = fx_root
    manager = kez.MRawMarketManager(str(root))
    var = kez.MTradeHistoricalVaR(manager)
    del manager  # the VaR object keeps it
    var.setCalendarCode("ZZZ")
    var.setHorizons('["1D", "10D"]')
    result = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert result.error == "", result.diagnostic
    assert result.num_scenarios == 7
    assert result.diagnostic.startswith("base_snapshot: equity=0 commodity=0 fx=")
    assert "failed=0" in result.diagnostic
    assert result.var_map["0.95"]["1D"] == result.var_95_1d
    assert result.var_map["0.95"]["10D"] == result.var_95_1d
    assert result.es_99_1d >= result.var_99_1d >= 0.0
    assert result.thisown  # Python releases the record with its object
    kez.MTradeHistoricalVaR.disposeResult(result)
    kez.MTradeHistoricalVaR.disposeResult(None)
    assert result.num_scenarios == 7  # still the caller's
    var.setLookbackDays(0)
    result = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert result.error == "No historical deltas after lookback trim"
    var.setLookbackDays(250)
    result = var.calculateWithDate(fx_option_position(rates[-1]), "2030-01-02")
    assert result.error.startswith("Cannot open: ") or result.error.startswith("Failed to load"), result.error


def _figures(result):
    return (result.var_95_1d, result.var_99_1d, result.es_95_1d, result.es_99_1d,
            {level: dict(by) for level, by in result.var_map.items()},
            {level: dict(by) for level, by in result.es_map.items()})


@pytest.mark.parametrize("horizons", [["1D", "10D"], ["10D", "1D"]])
def test_audit_directory_changes_no_figure(fx_root, tmp_path_factory, horizons):
    root, days, rates = fx_root
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(root)))
    var.setCalendarCode("ZZZ")
    var.setHorizons(json.dumps(horizons))
    plain = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert plain.error == "", plain.diagnostic
    audit = tmp_path_factory.mktemp("audit")
    var.setAuditOutputDir(str(audit))
    var.setAuditReportId("R1")
    audited = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert audited.error == "", audited.diagnostic
    assert _figures(audited) == _figures(plain)
    assert set(audited.var_map["0.95"]) == {"1D", "10D"}
    assert audited.var_95_1d > 0
    assert any(path.name.startswith("R1") for path in audit.iterdir())


def test_help_and_diagnostic_say_which_horizon_the_figures_are_for(fx_root):
    root, days, rates = fx_root
    assert "delta horizon" in kez.MTradeHistoricalVaR.__doc__
    assert "setDeltaHorizonDays" in kez.MTradeHistoricalVaR.setHorizons.__doc__
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(root)))
    var.setCalendarCode("ZZZ")
    var.setDeltaHorizonDays(2)
    result = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert result.error == "", result.diagnostic
    assert "; delta_horizon=2D: " in result.diagnostic


def _md_rows(text, header_start):
    """The body rows (lists of cells) of the Markdown table whose header starts with header_start."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith(header_start))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip("|").split("|")])
    return rows


@pytest.mark.parametrize("delta_days", [1, 2])
@pytest.mark.parametrize("horizons", [["1D", "10D"], ["10D", "1D", "5D"]])
def test_audit_files_hold_every_horizon_with_its_basis(fx_root, tmp_path_factory, horizons, delta_days):
    root, days, rates = fx_root
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(root)))
    var.setCalendarCode("ZZZ")
    var.setHorizons(json.dumps(horizons))
    var.setDeltaHorizonDays(delta_days)
    audit = tmp_path_factory.mktemp("audit")
    var.setAuditOutputDir(str(audit))
    var.setAuditReportId("EUA")
    result = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert result.error == "", result.diagnostic
    summary = json.loads((audit / "EUA_summary.json").read_text(encoding="utf-8"))
    for level in ("0.95", "0.99"):
        assert set(summary["results"][level]) == set(horizons)
        for h in horizons:
            assert summary["results"][level][h]["var"] == pytest.approx(result.var_map[level][h], abs=1e-6)
    rows = _md_rows((audit / "EUA_REPORT.md").read_text(encoding="utf-8"), "| 置信度 | Horizon |")
    assert sorted((r[0], r[1]) for r in rows) == sorted((l, h) for l in ("0.95", "0.99") for h in horizons)
    # Every horizon holds the delta window's figure, and its row says so.
    for r in rows:
        assert f"{delta_days}-business-day changes, not scaled to the horizon" in r[4], r


def test_audit_report_ranks_count_from_one_and_single_trade_keys_are_the_trade(fx_root, tmp_path):
    root, days, rates = fx_root
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(root)))
    var.setCalendarCode("ZZZ")
    var.setAuditOutputDir(str(tmp_path))
    var.setAuditReportId("RK")
    result = var.calculateWithDate(fx_option_position(rates[-1]), days[-1].isoformat())
    assert result.error == "", result.diagnostic
    n = result.num_scenarios
    with open(tmp_path / "RK_scenario_pnl.csv", newline="", encoding="utf-8") as f:
        losses = sorted((float(r["portfolio_loss"]) for r in csv.DictReader(f)), reverse=True)
    assert len(losses) == n == 7
    text = (tmp_path / "RK_REPORT.md").read_text(encoding="utf-8")
    found = dict(re.findall(r"- (0\.9\d) @ 1D：排序后第 (-?\d+) 大损失", text))
    # By hand: 7 losses, the VaR is the ceil(7 c)-th smallest, so the 1st largest at 0.95 and 0.99
    # (the report said the 0th at 0.99).
    assert found == {"0.95": "1", "0.99": "1"}
    for level, rank in found.items():
        assert losses[int(rank) - 1] == pytest.approx(result.var_map[level]["1D"], abs=1e-6)
    summary = json.loads((tmp_path / "RK_summary.json").read_text(encoding="utf-8"))
    assert summary["base_trade_values"] == {"T1": pytest.approx(summary["base_portfolio_value"])}
    assert "trade_vars" not in summary
