"""The Python bond adapter's P&L attribution, Campisi methods and previous-day market, and the
Markdown audit reporter: what reaches Python, in which buckets, and the reporter's files."""
import os
import re

import pytest

import kez
from rates_market import flat_curve
from test_bonds import flat_spread

SETTLE = "2025/01/06"
PREVIOUS = "2025/01/03"


def bond(face=100.0):
    return kez.MFixedRateBond(SETTLE, "2032/01/06", 2, 0.031, 3, "2024/07/06", 100.0, 1)


def adapter_with_history():
    adapter = kez.BondAdapter(bond(), "B1", "T1")
    adapter.setValuationCurve(flat_curve(0.026, "2025-01-06"))
    adapter.SetPreviousCurve(flat_curve(0.027, "2025-01-03"))
    adapter.setPreviousMarketData(flat_curve(0.028, "2025-01-03"), flat_curve(0.027, "2025-01-03"))
    return adapter


def pick(records, metric, label=None):
    return [r for r in records if r.metric_ == metric and (label is None or r.bucket_spec.bucket_value == label)]


def test_daily_window_explains_the_days_pnl():
    records = adapter_with_history().calculateAttributionMetrics()
    parts = [kez.Metric_CURVE_PNL, kez.Metric_COUPON_INCOME, kez.Metric_CONVERGENCE_YIELD, kez.Metric_ROLL_DOWN,
             kez.Metric_CONVEXITY_EFFECT, kez.Metric_RESIDUAL_PNL]
    (window,) = pick(records, kez.Metric_WINDOW_PNL, "DAILY")
    assert sum(pick(records, m, "DAILY")[0].value for m in parts) == pytest.approx(window.value, abs=1e-10)
    # Rates fell: the bond gained.
    assert window.value > 0
    (daily,) = [r for r in pick(records, kez.Metric_DAILY_PNL) if r.bucket_spec.isTotal()]
    assert daily.value == window.value
    assert pick(records, kez.Metric_RATE_LEVEL_EFFECT_PORTFOLIO)[0].unit_raw == "fraction"


def test_post_processors_work_on_a_list_in_place():
    adapter = adapter_with_history()
    records = kez.MetricResultVector()
    returned = adapter.appendWindowedPnlResidual(records)
    assert len(records) == len(returned) == 7
    adapter.syncDailyPnlFromWindowPnl(records)
    adapter.syncHorizonPnlFromWindowPnl(records)
    assert {r.metric_name for r in records} >= {"DAILY_PNL", "DISCOUNTED_PNL", "HORIZON_PNL"}
    stray = kez.MetricResultVector(list(records))
    first = stray[0]
    first.bucket_spec.bucket_value = "MTD"  # a component of a horizon without a window
    stray[0] = first
    assert len(adapter.eraseIncompleteWindowSchemeA(stray)) == len(records) - 1
    # A plain list is taken too; the list itself stays as it was.
    mtd = kez.MetricResultVector(list(records))
    first = mtd[0]
    first.bucket_spec.bucket_value = "MTD"
    mtd[0] = first
    plain = [r for r in records if r.metric_ == kez.Metric_WINDOW_PNL] + [mtd[0]]
    assert [r.metric_ for r in adapter.eraseIncompleteWindowSchemeA(plain)] == [kez.Metric_WINDOW_PNL]
    assert len(plain) == 2


def test_previous_market_data_forms_and_campisi():
    adapter = adapter_with_history()
    assert adapter.hasPreviousValuationCurve() and not adapter.hasPreviousSpreadCurve()
    assert adapter.getPreviousSpread() == -1.0
    level = [r for r in adapter.calculateCampisiAttribution() if r.metric_ == kez.Metric_RATE_LEVEL_EFFECT_PORTFOLIO]
    assert len(level) == 1 and level[0].value > 0  # the benchmark fell by about 10bp
    adapter.setPreviousMarketData(flat_curve(0.027, "2025-01-03"), flat_spread(), None, 101.0, 0.002)
    assert adapter.hasPreviousSpreadCurve() and not adapter.hasPreviousValuationCurve()
    assert adapter.getPreviousSpread() == 0.002
    horizon = adapter.calculateCampisiAttributionForHorizon(flat_curve(0.03, "2024-12-31"), None, "MTD")
    assert {r.bucket_spec.bucket_value for r in horizon} == {"MTD"}
    assert 2 <= len(horizon) <= 4
    assert len(adapter.calculateCampisiAttributionForHorizon(None, None, "MTD")) == 0
    (move,) = adapter.calculateAttributionForHorizon("WTD", flat_curve(0.03, "2024-12-31"),
                                                     flat_curve(0.026, "2025-01-06"))
    assert move.metric_ == kez.Metric_CURVE_PNL and move.value > 0


@pytest.mark.parametrize("call, error, message", [
    (lambda a: a.setPreviousMarketData(flat_curve(), flat_curve(), "x"), TypeError, "dirty_price"),
    (lambda a: a.setPreviousMarketData(flat_curve(), bond()), RuntimeError, r"\(benchmark_curve\)"),
    (lambda a: a.setPreviousMarketData(bond(), flat_spread()), RuntimeError, r"\(benchmark_curve\)"),
    (lambda a: a.calculateAttributionForHorizon("X", bond(), None), RuntimeError, r"\(start_curve\)"),
    (lambda a: a.calculateCampisiAttributionForHorizon(bond(), None, "X"), RuntimeError, r"\(start_benchmark\)"),
    (lambda a: a.setPreviousMarketData(flat_curve(), flat_spread(), None, 100.0, None), TypeError, r"\(spread\)"),
    (lambda a: a.appendWindowedPnlResidual(None), TypeError, r"appendWindowedPnlResidual \(records\)"),
    (lambda a: a.eraseIncompleteWindowSchemeA([3]), TypeError, "MetricResult"),
])
def test_bad_arguments_raise_naming_them(call, error, message):
    with pytest.raises(error, match=message):
        call(kez.BondAdapter(bond()))


def test_callable_bond_gets_only_the_placeholders():
    ref = "2025/01/06"
    plain = kez.MBond(ref, "2027/01/06", 1, 0.03, 3, ref, 100.0, 1)
    callable_bond = kez.MCallableBond(ref, plain, 1, '["2026/01/06"]', "[100]", flat_curve(0.03, "2025-01-06"),
                                      '["2026/01/06"]', "[0.01]")
    adapter = kez.BondAdapter(callable_bond, "CB")
    adapter.setValuationCurve(flat_curve(0.03, "2025-01-06"))
    adapter.SetPreviousCurve(flat_curve(0.031, "2025-01-03"))
    records = adapter.calculateAttributionMetrics()
    assert [r.metric_name for r in records] == ["DAILY_PNL", "DISCOUNTED_PNL", "MTM_PNL", "MTM_PNL_DC", "RPNL"]
    assert [r.provenance for r in records[:4]] == [kez.MetricProvenance_PLACEHOLDER] * 4
    assert records[4].value == 0.0


def test_holding_period_needs_both_dates():
    adapter = adapter_with_history()
    assert len(adapter.calculateHoldingPeriodAttribution("", "2025-01-06")) == 0
    records = adapter.calculateHoldingPeriodAttribution("2025-01-03", "2025-01-06")
    assert [r.bucket_spec.bucket_value for r in records] == ["SINCE_TRADE", "SINCE_TRADE"]


def markdown_tables(text):
    """Each run of '|' lines: header, a dash delimiter of the same width, rows of that width."""
    count, lines, i = 0, text.split("\n"), 0
    while i < len(lines):
        if not lines[i].startswith("|"):
            i += 1
            continue
        j = i
        while j < len(lines) and lines[j].startswith("|"):
            j += 1
        width = lines[i].count("|")
        assert re.fullmatch(r"\|(-+\|)+", lines[i + 1]), lines[i + 1]
        assert all(line.count("|") == width and line.endswith("|") for line in lines[i:j]), lines[i:j]
        count, i = count + 1, j
    return count


def test_audit_reporter_writes_separate_markdown_files(tmp_path):
    adapter = adapter_with_history()
    adapter.SetBenchmarkCurve(flat_curve(0.026, "2025-01-06"))
    var, pfe = kez.BondVaRCalculator(), kez.BondPFECalculator()
    target = tmp_path / "audit" / "bond"
    reporter = kez.VaRPFEAuditReporter(str(target), True)
    assert reporter.isEnabled()
    reporter.generateBondReport(adapter, var, pfe, "2025-01-06")
    first = reporter.getCurrentReportPath()
    reporter.generateBondReport(adapter, var, pfe, "2025-01-06")
    second = reporter.getCurrentReportPath()
    assert first != second and os.path.dirname(first) == str(target)
    assert sorted(os.listdir(target)) == sorted([os.path.basename(first), os.path.basename(second)])
    text = open(first, encoding="utf-8").read()
    assert "| **置信水平** | 95.00% | 风险置信水平 |" in text
    assert "| **估值日期** | 2025-01-06 |" in text
    assert markdown_tables(text) == 9
    with pytest.raises(ValueError, match="valuation_date"):
        reporter.generateBondReport(adapter, var, pfe, "not a date")


def test_audit_reporter_raises_for_a_directory_it_cannot_make(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    reporter = kez.VaRPFEAuditReporter(str(blocker / "reports"))
    with pytest.raises(RuntimeError, match="was not written") as raised:
        reporter.generateBondReport(adapter_with_history(), kez.BondVaRCalculator(), kez.BondPFECalculator(),
                                    "2025-01-06")
    assert str(blocker / "reports") in str(raised.value)
    assert reporter.getCurrentReportPath() == ""
    assert os.listdir(tmp_path) == ["file"]
    assert kez.VaRPFEAuditReporter.rateModelName(1) == "PCA (主成分分析)"


def _campisi_twin(coupon):
    import json
    def flat1(z, ref="2025-01-06"):
        return kez.MYieldCurve(ref, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)
    b = kez.MFixedRateBond(kez.MCalendar(), "2025-01-06", "2032-01-06", 2, coupon, 1, 0, 100.0, "", "", "X", None,
                           None, None, None, None, "2024-07-06", "", "", False, False, False, False, 0)
    a = kez.BondAdapter(b, "X")
    a.setValuationCurve(flat1(0.026))
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.SetBenchmarkCurve(flat1(0.026))
    a.SetPreviousCurve(flat1(0.027, "2025-01-03"))
    a.setPreviousMarketData(flat1(0.028, "2025-01-03"), flat1(0.027, "2025-01-03"))
    return a


@pytest.mark.parametrize("coupon", [0.031, 0.08])  # MV about 103 and 134 per 100 of face
def test_campisi_time_carry_is_the_carry_effect_on_market_value(coupon):
    # Hand product: the carry effect (a return) times the position's market value, not its face
    # (the face gave 0.007221 and 0.007222 for the two bonds).
    a = _campisi_twin(coupon)
    records = [r for r in a.calculateCampisiAttribution() if not r.bucket_spec.bucket_value]
    effect = next(r.value for r in records if r.metric_name == "CARRY_EFFECT_PORTFOLIO")
    carry = next(r.value for r in records if r.metric_name == "TIME_CARRY_PNL")
    mv = next(r.value for r in a.calculateValuationMetrics() if r.metric_name == "PV" and not r.bucket_spec.bucket_value)
    assert mv > 100.0
    assert carry == pytest.approx(effect * mv, rel=1e-9)


@pytest.mark.parametrize("metric", ["PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL"])
def test_attribution_lists_each_unified_term_once(metric):
    # They used to come twice in the total bucket (0.653134 and 0.664691 for the price change),
    # once from the Campisi list and once from the unified attribution; the Campisi list keeps its own.
    a = _campisi_twin(0.031)
    totals = [r for r in a.calculateAttributionMetrics() if r.metric_name == metric and not r.bucket_spec.bucket_value]
    assert len(totals) == 1, [(r.value, r.description) for r in totals]
    assert [r.metric_name for r in a.calculateCampisiAttribution()
            if not r.bucket_spec.bucket_value].count(metric) == 1


@pytest.mark.parametrize("make", [adapter_with_history, lambda: _campisi_twin(0.031), lambda: _campisi_twin(0.08)])
def test_unified_pnl_counts_the_curve_move_once_and_in_money(make):
    # The effect rows (fractions of value) explain the currency P&L beside them. They were added to
    # it as if they were money: 0.658225 of curve P&L + 0.006467 of rate-level return gave a price
    # change of 0.664691, and the coupon income 0.025272 + a carry return of 7.2e-5 a time/carry
    # P&L of 0.025344. The unified price change is the curve P&L, its time/carry the coupon income.
    a = make()
    daily = {r.metric_name: r.value for r in a.calculateAttributionMetrics() if r.bucket_spec.bucket_value == "DAILY"}
    unified = {r.metric_name: r for r in a.calculateUnifiedAttributionMetrics() if not r.bucket_spec.bucket_value}
    assert unified["PRICE_CHANGE_PNL"].value == pytest.approx(daily["CURVE_PNL"], rel=1e-12)
    assert unified["TIME_CARRY_PNL"].value == pytest.approx(daily["COUPON_INCOME"], rel=1e-12)
    assert unified["PRICE_CHANGE_PNL"].unit_raw == unified["TIME_CARRY_PNL"].unit_raw == "currency"


@pytest.mark.parametrize("case", ["BondAdapter(snapshots)", "BondFutureAdapter(previous day, short)",
                                  "BondFutureAdapter(open price, no quote)"])
def test_unified_pnl_is_the_days_and_not_a_sum_over_windows(case):
    # A P&L held for the day and for longer windows (month, quarter, since trade) was summed over all
    # of them: the snapshot bond's unified price change was DAILY 5,308.84 + MTD -33,411.69 + QTD
    # -27,825.14 = -55,927.99, the short bond future's three copies of its 117,569.61 curve P&L
    # and its basis P&Ls, 530,923.32. Each P&L counts once: its total record, else its day's.
    from test_adapter_records_unchanged import CASES
    a = CASES[case]()
    records = list(a.calculateAttributionMetrics())

    def day(metric):
        totals = [r.value for r in records if r.metric_name == metric and r.bucket_spec.isTotal()]
        daily = [r.value for r in records if r.metric_name == metric and r.bucket_spec.bucket_value == "DAILY"]
        return (totals or daily or [0.0])[0]

    (unified,) = [r.value for r in records if r.description == "Price Change PnL (Unified Attribution)"]
    assert unified == pytest.approx(day("CURVE_PNL") + day("BASIS_PNL"), rel=1e-12)
