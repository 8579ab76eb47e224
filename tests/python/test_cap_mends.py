"""Caps, caplets and the cap stripping refuse what they cannot price, naming it, and a caplet
without volatility is worth its intrinsic value."""
import json
import math

import pytest

import kez
from conftest import strip_location
from rates_market import REF, calendar, days, discount_curve, flat_curve, stripping

CAPLET_REF, START, END = "2025-01-02", "2025-07-01", "2025-10-01"
INF = float("inf")


@pytest.fixture(scope="module")
def curve():
    return discount_curve(CAPLET_REF, [(START, 0.985), (END, 0.977)])


@pytest.fixture(scope="module")
def market():
    c, cal = flat_curve(), calendar()
    yield {"curve": c, "calendar": cal, "stripping": stripping(c, cal)}
    cal.Dispose()


def caplet(curve, strike=0.03, vol=0.2, notional=1e6, kind=1):
    return kez.MCapletFloorlet(CAPLET_REF, curve.getHandler(), kind, strike, vol, START, END, False, False, 1, notional)


CAPLET_INPUTS = [
    # A strike of +inf used to price NaN and answer 0.0 for all six Greeks.
    ("infinite strike", dict(strike=INF), "Strike must be finite, not inf"),
    ("NaN volatility", dict(vol=float("nan")), "Volatility must be a non-negative number, not nan"),
    ("infinite volatility", dict(vol=INF), "Volatility must be a non-negative number, not inf"),
    ("negative volatility", dict(vol=-0.1), "Volatility must be a non-negative number, not -0.1"),
    ("NaN notional", dict(notional=float("nan")), "Notional must be finite, not nan"),
    ("infinite notional", dict(notional=-INF), "Notional must be finite, not -inf"),
]


@pytest.mark.parametrize("name, change, text", CAPLET_INPUTS, ids=[c[0] for c in CAPLET_INPUTS])
def test_non_finite_caplet_inputs_are_refused_by_name(curve, name, change, text):
    with pytest.raises(RuntimeError) as error:
        caplet(curve, **change)
    assert strip_location(error.value) == text


@pytest.mark.parametrize("kind, strike", [(1, 0.02), (1, 0.04), (0, 0.04), (0, 0.02)])
def test_caplet_without_volatility_is_its_discounted_intrinsic_value(curve, kind, strike):
    tau = days(START, END) / 365
    forward = (0.985 / 0.977 - 1) / tau
    sign = 1 if kind == 1 else -1
    piece = caplet(curve, strike=strike, vol=0.0, kind=kind)
    # Paid at the end, discounted by the end date's factor 0.977.
    assert piece.Price() == pytest.approx(1e6 * tau * 0.977 * max(0.0, sign * (forward - strike)), abs=1e-9)
    assert piece.FwdVega() == 0.0 and piece.FwdGamma() == 0.0


def test_cap_with_an_infinite_strike_is_refused(market):
    with pytest.raises(RuntimeError) as error:
        kez.MCapFloor(1, REF, REF, "2Y", 4, INF, 0, False, market["curve"], market["stripping"].getHandler(), 0, 1,
                      1e6, market["calendar"])
    assert strip_location(error.value) == "Strike must be finite, not inf"


GRID = [[0.2] * 4] * 3
STRIPPING_INPUTS = [
    ("unreadable quote", dict(quotes=json.dumps(GRID[:1] + [[0.2, "x", 0.2, 0.2]] + GRID[2:])),
     "Quote of the 2Y cap at strike 0.03 is nan: a volatility must be a positive number"),
    ("NaN strike", dict(strikes=[0.02, float("nan"), 0.04]), "Invalid JSON format for parameter 'parseVecDouble'"),
    ("zero strike", dict(strikes=[0.0, 0.03, 0.04]),
     "Strike 0 is not a positive number: a lognormal cap has no volatility there"),
    # Used to build silently with the volatilities of other caps.
    ("terms out of order", dict(terms=["2Y", "1Y", "5Y", "10Y"]), "Cap terms must be in increasing order: 1Y follows 2Y"),
    ("premium below the caplets' intrinsic value", dict(quotation=3, strikes=[0.01, 0.02, 0.03], vol=1e-4),
     "No positive caplet volatilities reprice the 1Y cap at strike 0.01: its premium 0.0001 lies outside"),
]


@pytest.mark.parametrize("name, change, text", STRIPPING_INPUTS, ids=[c[0] for c in STRIPPING_INPUTS])
def test_stripping_refuses_bad_quotes_by_name(market, name, change, text):
    with pytest.raises(RuntimeError) as error:
        stripping(market["curve"], market["calendar"], **change)
    assert strip_location(error.value).startswith(text)


def test_stripping_queries_refuse_a_volatility_extrapolated_below_zero(market):
    quotes = json.dumps([[0.45, 0.4, 0.3, 0.2]] * 3)
    strip = stripping(market["curve"], market["calendar"], quotes=quotes)
    assert strip.YieldVolAtTandK("2030-01-15", 0.03) > 0.0
    with pytest.raises(RuntimeError) as error:
        strip.YieldVolAtTandK("2100-01-15", 0.03)
    assert strip_location(error.value).startswith("No volatility at 2100-01-15, strike 0.03")
    assert not math.isnan(strip.YieldATMVolAtT("2030-01-15"))
