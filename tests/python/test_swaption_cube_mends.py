"""The swaption and the swaption cube from Python where review found them wrong: each row carries
the figure they gave before (in its comment) and the one they must give. Swaption prices are
checked against A x Black-76(F, K, sigma, T) written here, the cube's SABR smiles against
QuantLib's Hagan formula."""
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import strip_location
from rates_market import black, days, flat_curve

# ----------------------------------------------------------------------------- the swaption

SWAP_REF, REF = "2025-04-14", "2025-01-15"


@pytest.fixture(scope="module")
def usd():
    cal = kez.MCalendar("", "USD", "[]")
    curve = kez.MSwapCurve(SWAP_REF, 0, 2, 1, 1, 1, cal, 0, json.dumps(["2025-04-16"] * 4),
                           json.dumps(["2026-04-16", "2027-04-16", "2030-04-16", "2035-04-16"]),
                           "[0.035,0.036,0.037,0.039]", "[4,4,4,4]", "[4,4,4,4]", "", "")
    yield {"calendar": cal, "curve": curve}
    cal.Dispose()


# SOFR pays each period two business days after it ends, SHIBOR3M on the day: the annuity sums
# the fixed accruals discounted at the swap's own payment dates.
@pytest.mark.parametrize("convention, rel", [
    # Was: payer 0.0155838 off a forward 6.4 bp below the par rate (the review's market), where
    # forward and annuity give 0.0172113. The forward is now the compounded resets' par rate. Then
    # the swap read its lagged payments' factors on Act/360 time and its annuity off the unlagged
    # leg (4.3804656 against the 4.3793502 of the lagged dates, QuantLib's lagged OIS figure too):
    # payer and A x Black(par rate) parted by 2e-4; swap and swaption now share one schedule.
    ("SOFR", 1e-12),
    # Agreed before, and still does.
    ("SHIBOR3M", 1e-12),
])
def test_swaption_prices_off_its_swaps_par_rate(usd, convention, rel):
    conv = kez.MRateConvention(convention)
    curve = usd["curve"]
    swap = kez.MVanillaSwap(SWAP_REF, "2026-04-16", "2031-04-16", -1, conv, usd["calendar"], 0.035, 1.0, curve,
                            curve, curve)
    pays, taus = json.loads(swap.FixedLegPaymentDates()), json.loads(swap.FixedLegAccrYearFrac())
    annuity = sum(t * curve.DiscountFactor(d.replace("/", "-")) for d, t in zip(pays, taus))
    assert -swap.FixedLegAnnuity() == pytest.approx(annuity, rel=1e-12)
    forward, t = swap.MarketParRate(), days(SWAP_REF, "2026-04-14") / 365.0
    for pay_receive, sign in ((-1, 1), (1, -1)):
        option = kez.MBlack76Swaption(swap, "2026-04-14", 0.24, SWAP_REF, 0, pay_receive, 0.035, 0, 1.0, curve, curve)
        assert option.Price() == pytest.approx(annuity * black(forward, 0.035, 0.24, t, sign), rel=rel)


def short_form_on_flat(rate, coupon):
    """2Y into 5Y on a flat curve, the strike the swap's coupon."""
    cal, convention, curve = kez.MCalendar("", "CNY", "[]"), kez.MRateConvention("SHIBOR3M"), flat_curve(rate, REF)
    h = curve.getHandler()
    swap = kez.MVanillaSwap(REF, "2027-01-19", "5Y", -1, convention.getHandler(), coupon, 1.0, -1, -1, h, h,
                            h, cal.getHandler(), False)
    option = kez.MBlack76Swaption(swap, "2027-01-15", 0.2, True, -1, REF, 0)
    cal.Dispose()
    return option


BLACK_REFUSALS = [
    # A flat -1 % curve, 2Y into 5Y, 20 %: the payer at -0.5 % priced -0.02608, at +1 % NaN.
    ("negative forward, strike 1 %", lambda m: short_form_on_flat(-0.01, 0.01), "The forward swap rate -0.0099"),
    ("negative forward, strike 0", lambda m: short_form_on_flat(-0.01, 0.0), "The forward swap rate -0.0099"),
    # A strike at or below zero on positive rates: no lognormal price either.
    ("strike -0.5 %", lambda m: kez.MBlack76Swaption(
        kez.MVanillaSwap(SWAP_REF, "2026-04-16", "2031-04-16", -1, kez.MRateConvention("SHIBOR3M"), m["calendar"],
                         0.035, 1.0, m["curve"], m["curve"], m["curve"]),
        "2026-04-14", 0.2, SWAP_REF, 0, -1, -0.005, 0, 1.0, m["curve"], m["curve"]), "The strike -0.005 is not above zero"),
]


@pytest.mark.parametrize("name, make, words", BLACK_REFUSALS, ids=[c[0] for c in BLACK_REFUSALS])
def test_black76_refuses_rates_outside_the_lognormal_model(usd, name, make, words):
    option = make(usd)
    with pytest.raises(RuntimeError) as error:
        option.Price()
    assert words in strip_location(error.value)


# ----------------------------------------------------------------------------- the cube

EXPIRIES, TENORS = ["1Y", "2Y", "5Y"], ["2Y", "5Y", "10Y"]
LABELS = json.dumps([f"{e} X {m}" for e in EXPIRIES for m in TENORS])
SPREADS = [-200, -150, -100, -50, -25, 0, 25, 50, 100, 150, 200]


@pytest.fixture(scope="module")
def market():
    cal = kez.MCalendar("", "USD", "[]")
    yield {"curve": flat_curve(), "calendar": cal}
    cal.Dispose()


def cube(m, row, atm, spreads=SPREADS, strike_interp=1, atm_grid=None):
    grid = atm_grid or [[atm] * len(TENORS)] * len(EXPIRIES)
    return kez.MSwaptionCube(REF, LABELS, json.dumps(spreads), json.dumps([row] * 9), json.dumps(EXPIRIES),
                             json.dumps(TENORS), json.dumps(grid), True, strike_interp, 2, 1,
                             m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler())


def test_exact_sabr_smile_comes_back_at_every_quoted_strike(market):
    # alpha 3 %, beta 0.5, rho -0.3, nu 0.4 on the cube's own 5Y x 5Y forward (about 3 %), quoted
    # in percent. Was: a median 3 and up to 13 volatility points off.
    expiry = "2030-01-15"
    forward = cube(market, [20] * len(SPREADS), 20, strike_interp=0).atmStrike(expiry, "5Y", True)
    t = days(REF, expiry) / 365.0
    row = [100 * ql.sabrVolatility(forward + s / 1e4, forward, t, 0.03, 0.5, 0.4, -0.3) for s in SPREADS]
    sabr = cube(market, row, row[SPREADS.index(0)])
    assert abs(forward - 0.03) < 0.002
    for spread, quote in zip(SPREADS, row):
        assert sabr.getVol(forward + spread / 1e4, expiry, "5Y", True) == pytest.approx(quote, abs=0.1), spread


CUBE_REFUSALS = [
    # Accepted before, answering negative volatilities.
    ("ATM volatility -18", dict(atm_grid=[[18, 18, 18], [18, -18, 18], [18, 18, 18]]),
     "ATM volatility -18 at 2Y x 5Y is not a volatility"),
    ("smile quote -5", dict(row=[22, -5, 20, 20.5, 21.5]), "Smile quote -5 of 1Y X 2Y at spread -50bp"),
    ("smile further below its ATM quote than the ATM volatility", dict(row=[22, 21, 20, 1, 21.5]),
     "lies 19 below its ATM quote 20"),
]


@pytest.mark.parametrize("name, change, words", CUBE_REFUSALS, ids=[c[0] for c in CUBE_REFUSALS])
def test_cube_refuses_what_is_no_volatility(market, name, change, words):
    args = dict(row=[22, 21, 20, 20.5, 21.5], atm=18, spreads=[-100, -50, 0, 50, 100], strike_interp=0)
    args.update(change)
    with pytest.raises(RuntimeError) as error:
        cube(market, **args)
    assert words in strip_location(error.value)


QUERY_REFUSALS = [
    # 18, 14, 10 at 2Y, 5Y, 10Y tenors continue to 10 - 0.8 x 50 = -30 at 60Y: atmVol answered -30.
    ("ATM beyond the grid", lambda c: c.atmVol("2026-01-15", "60Y", True),
     "The ATM grid extrapolates to the volatility -30 at expiry 1 years, tenor 60 years"),
    ("smile beyond the grid", lambda c: c.volCube('["1Y"]', '["60Y"]', "[0]"), "no volatility there"),
    ("NaN strike", lambda c: c.getVol(math.nan, "2026-01-15", "5Y", True), "The strike is not a number"),
]


@pytest.mark.parametrize("name, call, words", QUERY_REFUSALS, ids=[c[0] for c in QUERY_REFUSALS])
def test_linear_cube_never_answers_a_negative_volatility(market, name, call, words):
    built = cube(market, [22, 21, 20, 20.5, 21.5], None, spreads=[-100, -50, 0, 50, 100], strike_interp=0,
                 atm_grid=[[18, 14, 10]] * 3)
    assert built.atmVol("2026-01-15", "20Y", True) == pytest.approx(2.0, abs=1e-9)
    with pytest.raises((RuntimeError, ValueError)) as error:
        call(built)
    assert words in strip_location(error.value)


def test_sabr_cube_leaves_out_strikes_below_zero(market):
    # A forward near 1 %: the widest negative spreads take the strikes to zero and below, where
    # the fit failed ("The optimizer failed"). Those quotes are left out; the rest come back.
    low = {"curve": flat_curve(0.01), "calendar": market["calendar"]}
    expiry = "2030-01-15"
    forward = cube(low, [20] * len(SPREADS), 20, strike_interp=0).atmStrike(expiry, "5Y", True)
    t = days(REF, expiry) / 365.0
    # A strike at or below zero has no quote of its own: it carries its neighbour's, left out.
    row = [100 * ql.sabrVolatility(forward + s / 1e4, forward, t, 0.02, 0.5, 0.4, -0.3) if forward + s / 1e4 > 0
           else None for s in SPREADS]
    for i in reversed(range(len(row))):
        row[i] = row[i] if row[i] is not None else row[i + 1]
    sabr = cube(low, row, row[SPREADS.index(0)])
    for spread, quote in zip(SPREADS, row):
        strike = forward + spread / 1e4
        if strike > 0:
            assert sabr.getVol(strike, expiry, "5Y", True) == pytest.approx(quote, abs=0.1), spread
        else:
            with pytest.raises(RuntimeError, match="is not above zero"):
                sabr.getVol(strike, expiry, "5Y", True)
