"""Equity and commodity futures: setPreviousState(price, spot, basis) reads `price` as the future's
previous price on every adapter, so DAILY_PNL = lots x multiplier x (market price - price) x direction,
and the unified explain's parts sum to it. The older form (price 0, the previous price or NPV in a later
slot) keeps its figure."""
import math

import pytest

import kez

NAN, INF = float("nan"), float("inf")


def commodity(lots, mult, direction, trade, market):
    return kez.MCommodityFuture("AU", "X1", lots, mult, direction, "2025-10-06", "2026-03-16", "2026-03-16", market,
                                trade, market, 1)


def equity(lots, mult, direction, trade, market):
    return kez.MEquityFuture("000300.SH", "IF2603", lots, mult, direction, "2025-10-06", "2026-03-20", "2026-03-20",
                             market, trade, market, 2)


ROUTES = {
    "CommodityFutureAdapter": (commodity, lambda f: kez.CommodityFutureAdapter(f, "AU", "T")),
    "EquityFutureAdapter": (equity, lambda f: kez.EquityFutureAdapter(f, "000300.SH", "T")),
    "MEquityFutureAdapter": (equity, lambda f: kez.MEquityFutureAdapter(f, "000300.SH", "T")),
}


def position(route, lots, mult, direction, trade, market):
    build, adapt = ROUTES[route]
    f = build(lots, mult, direction, trade, market)
    a = adapt(f)
    a._kept = f
    return a


def total(records, name):
    for r in records:
        if r.metric_name == name and not r.bucket_spec.bucket_value:
            return r
    raise AssertionError(name + " missing")


# (lots, multiplier, direction, trade price, market price, previous price, hand DAILY_PNL)
DAYS = [
    (2, 1000, 1, 7382.5, 7681.7, 7600.0, 2 * 1000 * (7681.7 - 7600.0)),          # 163,400
    (2, 1000, -1, 7382.5, 7681.7, 7600.0, -2 * 1000 * (7681.7 - 7600.0)),        # -163,400
    (3, 300, 1, 3900.0, 4012.4, 4050.0, 3 * 300 * (4012.4 - 4050.0)),             # -33,840
    (1, 10, -1, 500.0, 520.0, 505.0, -1 * 10 * (520.0 - 505.0)),                  # -150
]


@pytest.mark.parametrize("route", sorted(ROUTES))
@pytest.mark.parametrize("lots,mult,direction,trade,market,prev,hand", DAYS)
def test_daily_pnl_is_measured_from_the_previous_price(route, lots, mult, direction, trade, market, prev, hand):
    a = position(route, lots, mult, direction, trade, market)
    a.setPreviousState(prev)
    d = total(a.calculateAttributionMetrics(), "DAILY_PNL")
    assert d.value == pytest.approx(hand, rel=1e-12, abs=1e-6)
    assert int(d.provenance) == 0
    if hasattr(a, "calculateUnifiedAttributionMetrics"):
        u = a.calculateUnifiedAttributionMetrics()
        parts = [total(u, n).value for n in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
                                             "RESIDUAL_PNL")]
        assert math.fsum(parts) == pytest.approx(hand, rel=1e-12, abs=1e-6)


# The older form, price 0: the commodity future's previous NPV (value less the trade price) in the third
# slot, the equity future's previous price in the second; a caller giving the two forms consistently gets
# one figure.
@pytest.mark.parametrize("route", sorted(ROUTES))
@pytest.mark.parametrize("lots,mult,direction,trade,market,prev,hand", DAYS)
def test_the_older_form_keeps_its_figure(route, lots, mult, direction, trade, market, prev, hand):
    a = position(route, lots, mult, direction, trade, market)
    if route == "CommodityFutureAdapter":
        a.setPreviousState(0.0, 0.0, lots * mult * (prev - trade) * direction)
    else:
        a.setPreviousState(0.0, prev)
    assert total(a.calculateAttributionMetrics(), "DAILY_PNL").value == pytest.approx(hand, rel=1e-9, abs=1e-6)


@pytest.mark.parametrize("route", sorted(ROUTES))
@pytest.mark.parametrize("bad", [NAN, INF, -1.0])
def test_a_previous_price_that_cannot_be_read_is_refused(route, bad):
    a = position(route, *DAYS[0][:5])
    with pytest.raises(ValueError, match="price"):
        a.setPreviousState(bad)


@pytest.mark.parametrize("route", sorted(ROUTES))
def test_the_help_names_the_previous_price(route):
    doc = ROUTES[route][1](ROUTES[route][0](*DAYS[0][:5])).setPreviousState.__doc__
    assert "previous price" in doc and "market price - price" in doc
