"""A history day without an instrument's price: the price is carried forward from its last earlier
close within the store's stale limit (5 calendar days), as the day files' curves are, and each fill is
counted and named in the diagnostic; a gap longer than that fails the scenarios that need the price,
counted and named, instead of showing them as losses of 0. The references are the equity position's
losses computed here from the closes (the carried-forward series, 1,000 shares, base = the last close),
with the VaR taken as the ceil(n c)-th smallest loss; the base market prices the position at the last
close on or before the valuation date."""
import datetime as dt
import math

import pytest

import kez

DAYS = [d for d in (dt.date(2026, 3, 2) + dt.timedelta(k) for k in range(30)) if d.weekday() < 5]  # 22 weekdays
CLOSE = {d: round((40 if d < dt.date(2026, 3, 19) else 36) * (1.004 if i % 2 else 0.996), 2) for i, d in enumerate(DAYS)}
STALE = 5


def filled(gaps):
    """date -> the close on it or the last earlier one within the stale limit, None beyond it."""
    out = {}
    for d in DAYS:
        earlier = [p for p in DAYS if p <= d and p not in gaps and (d - p).days <= STALE]
        out[d] = CLOSE[max(earlier)] if earlier else None
    return out


def run(tmp_path, gaps):
    for d in DAYS:
        (tmp_path / ("KEZ_MARKET_DATA_%s.json" % d.strftime("%Y%m%d"))).write_text('{"YieldCurve": []}')
    rows = "".join("%s,600036,%r\n" % (d, p) for d, p in CLOSE.items() if d not in gaps)
    (tmp_path / "EQUITY_SPOT_PRICES_HIST.csv").write_text("date,instrument_code,close\n" + rows)
    last = CLOSE[DAYS[-1]]
    position = kez.EquitySpotAdapter(kez.MEquitySpot("600036", 1000, 1, "2026-03-31", last, 40.0), "600036", "T1", "B")
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(tmp_path)))
    var.setConfidenceLevels("[0.99]")
    return var.calculateWithDate(position, "2026-03-31"), 1000 * last


@pytest.mark.parametrize("gaps", [
    pytest.param({dt.date(2026, 3, 18)}, id="the day before the fall"),
    pytest.param({dt.date(2026, 3, 18), dt.date(2026, 3, 19)}, id="two consecutive days"),
    pytest.param({dt.date(2026, 3, 31)}, id="the last day"),
    # Before an instrument's first close its moves are unknown: those scenarios fail, never losses of 0.
    pytest.param({dt.date(2026, 3, 2), dt.date(2026, 3, 3)}, id="the first two days"),
    pytest.param({dt.date(2026, 3, 9), dt.date(2026, 3, 10), dt.date(2026, 3, 11), dt.date(2026, 3, 12),
                  dt.date(2026, 3, 13), dt.date(2026, 3, 16)}, id="a gap beyond the stale limit"),
])
def test_a_price_gap_is_filled_within_the_stale_limit_and_fails_beyond_it(tmp_path, gaps):
    result, _ = run(tmp_path, gaps)
    series = filled(gaps)
    base = 1000 * series[DAYS[-1]]  # the base market prices at the last close on or before the day
    losses, failed = [], 0
    for previous, current in zip(DAYS, DAYS[1:]):
        if series[previous] is None or series[current] is None:
            failed += 1
        else:
            losses.append(base * (1 - series[current] / series[previous]))
    assert result.num_scenarios == len(losses)
    assert "failed=%d " % failed in result.diagnostic
    fills = sum((series[a] is not None and series[b] is not None) * ((a in gaps) + (b in gaps))
                for a, b in zip(DAYS, DAYS[1:]))
    assert "prices_filled=%d" % fills in result.diagnostic
    if fills:
        assert "first_price_fill=600036 on 2026-03-" in result.diagnostic
    if failed:
        assert "no price of 600036" in result.diagnostic
    expected = sorted(losses)[math.ceil(len(losses) * 0.99 - 1e-9) - 1]
    assert result.var_map["0.99"]["1D"] == pytest.approx(max(expected, 0.0), abs=1e-6)


def test_the_issue_case_keeps_the_fall_across_the_gap(tmp_path):
    # 17 -> 19 March falls 10 %: carried over 18 March, the 18 -> 19 scenario loses
    # 36,140 x (1 - 36.14 / 40.16) = 3,617.60, the largest loss (before, both scenarios read 0).
    result, base = run(tmp_path, {dt.date(2026, 3, 18)})
    assert base == pytest.approx(36140.0)
    assert result.num_scenarios == 21
    assert result.var_map["0.99"]["1D"] == pytest.approx(36140.0 * (1 - 36.14 / 40.16), abs=0.01)
    assert "600036 on 2026-03-18 from 2026-03-17" in result.diagnostic


def other_position(kind):
    """A position the store holds no price of (the store prices 600036 alone)."""
    if kind == "equity":
        return kez.EquitySpotAdapter(kez.MEquitySpot("600000", 1000, 1, "2026-03-31", 10.0, 10.0),
                                     "600000", "T2", "B"), "600000"
    return kez.FundAdapter(kez.MFund("159919", 1, 1000, 1, "2026-03-31", 1.5, 0, 0, 1), "159919", "T2"), "159919"


@pytest.mark.parametrize("kind", ["equity", "fund"])
def test_a_position_without_any_history_has_no_var_never_zero(tmp_path, kind):
    # Every one of the 21 scenarios leaves the position at its base value (10,000 or 1,500): before,
    # VaR and ES were 0 with only a warning in the diagnostic.
    run(tmp_path, set())
    position, code = other_position(kind)
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(tmp_path)))
    var.setConfidenceLevels("[0.95, 0.99]")
    result = var.calculateWithDate(position, "2026-03-31")
    for level in ("0.95", "0.99"):
        assert math.isnan(result.var_map[level]["1D"]) and math.isnan(result.es_map[level]["1D"]), level
    assert all(math.isnan(x) for x in (result.var_95_1d, result.var_99_1d, result.es_95_1d, result.es_99_1d))
    assert ("No history of '%s'" % code) in result.error, result.error


def test_a_history_that_never_moves_is_a_var_of_zero(tmp_path):
    # A price the store holds, flat on every day: each loss is 1,000 x 40 x (1 - 40 / 40) = 0, a measured
    # figure, not a missing history.
    for d in DAYS:
        (tmp_path / ("KEZ_MARKET_DATA_%s.json" % d.strftime("%Y%m%d"))).write_text('{"YieldCurve": []}')
    (tmp_path / "EQUITY_SPOT_PRICES_HIST.csv").write_text(
        "date,instrument_code,close\n" + "".join("%s,600036,40.0\n" % d for d in DAYS))
    position = kez.EquitySpotAdapter(kez.MEquitySpot("600036", 1000, 1, "2026-03-31", 40.0, 40.0), "600036", "T1", "B")
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(str(tmp_path)))
    var.setConfidenceLevels("[0.99]")
    result = var.calculateWithDate(position, "2026-03-31")
    assert result.error == "" and result.num_scenarios == 21
    assert result.var_map["0.99"]["1D"] == 0.0 and result.es_map["0.99"]["1D"] == 0.0
