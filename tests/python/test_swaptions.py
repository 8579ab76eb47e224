"""The swaption cube and the Black-76 swaption from Python: cube volatilities against the smile
read by hand, the cube's forms and options, the swaption's price against A x Black-76(F, K, sigma, T)
on its swap's fair rate and annuity, its constructor forms and the checks of its handles."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import REF, black, calendar, days, flat_curve

# ----------------------------------------------------------------------------- the cube

EXPIRIES, MATURITIES = ["1Y", "2Y", "5Y"], ["2Y", "5Y", "10Y"]
LABELS = [f"{e} X {m}" for e in EXPIRIES for m in MATURITIES]
SPREADS = "[-100,-50,0,50,100]"
SMILE = [22, 21, 20, 20.5, 21.5]


@pytest.fixture(scope="module")
def market():
    cal = calendar()
    yield {"curve": flat_curve(), "calendar": cal}
    cal.Dispose()


def cube(m, smile=SMILE, spreads=SPREADS, atm=18, strike_interp=0, relative=False, labels=LABELS, extra=()):
    rows = json.dumps([smile] * len(labels))
    atm_grid = json.dumps([[atm] * len(MATURITIES)] * len(EXPIRIES))
    args = [REF, json.dumps(labels), spreads, rows, json.dumps(EXPIRIES), json.dumps(MATURITIES), atm_grid, True,
            strike_interp, 2, 1, m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler()]
    if relative:
        args += [0, 0.01, 0.0001, 200, 0, 100, 0.001, 0.03, True]
    return kez.MSwaptionCube(*args, *extra)


EXPIRY = "2027-01-15"


@pytest.mark.parametrize("form", ["tenor", "date"])
def test_linear_smile_moved_onto_the_atm_volatility(market, form):
    built = cube(market)
    # The smile row less its zero-spread excess over the ATM 18: [20, 19, 18, 18.5, 19.5] at
    # spreads -100 .. 100 bp, read linearly and flat beyond the ends.
    maturity, as_tenor = ("5Y", True) if form == "tenor" else ("2032-01-19", False)
    forward = built.atmStrike(EXPIRY, maturity, as_tenor)
    assert built.atmVol(EXPIRY, "5Y", True) == pytest.approx(18.0, abs=1e-12)
    for shift, expected in ((0.005, 18.5), (-0.0075, 19.5), (0.03, 19.5), (-0.02, 20.0), (0.0, 18.0)):
        assert built.getVol(forward + shift, EXPIRY, maturity, as_tenor) == pytest.approx(expected, abs=1e-9)


def test_tenor_maturity_counts_from_the_swap_start_after_the_expiry(market):
    built = cube(market)
    # 2026-06-30 is a Tuesday; the swap starts at its value date, two business days on.
    by_tenor = built.atmStrike("2026-06-30", "5Y", True)
    assert by_tenor == pytest.approx(built.atmStrike("2026-06-30", "2031-07-02"), rel=1e-14)
    assert by_tenor != pytest.approx(built.atmStrike("2026-06-30", "2031-06-30"), rel=1e-9)


@pytest.mark.parametrize("relative, expected", [(True, (0.21, 0.2, 0.22)), (False, (0.01, 0.2, 0.02))])
def test_relative_smile_rows_are_differences_from_the_zero_column(market, relative, expected):
    built = cube(market, smile=[0.01, 0.2, 0.02], spreads="[-50,0,50]", atm=0.2, relative=relative)
    forward = built.atmStrike(EXPIRY, "5Y", True)
    got = [built.getVol(forward + s, EXPIRY, "5Y", True) for s in (-0.005, 0.0, 0.005)]
    assert got == pytest.approx(list(expected), abs=1e-12)


def test_ignored_settings_and_index_frequency_take_no_part(market):
    plain = cube(market)
    rows = json.dumps([SMILE] * len(LABELS))
    atm_grid = json.dumps([[18] * 3] * 3)
    other = kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, rows, json.dumps(EXPIRIES), json.dumps(MATURITIES),
                              atm_grid, True, 0, 2, 1, market["calendar"].getHandler(), 1, 52, 4,
                              market["curve"].getHandler(), 7, 9.0, 1.0, 3, 1, 5, 0.5, 0.7, False)
    assert other.volCube() == plain.volCube()


def test_vol_cube_texts(market):
    built = cube(market)
    assert built.volCube('["1Y"]', '["5Y"]', "[50]") == "[[[18.500000]]]"
    grid = json.loads(built.volCube())
    # Eleven expiries, ten maturities, spreads -200 to 200 by 25.
    assert (len(grid), len(grid[0]), len(grid[0][0])) == (11, 10, 17)
    assert grid[5][7][8] == pytest.approx(18.0, abs=1e-6)


def test_sabr_smile_returns_the_atm_volatility_at_the_forward(market):
    built = cube(market, strike_interp=1)
    forward = built.atmStrike(EXPIRY, "5Y", True)
    assert built.getVol(forward, EXPIRY, "5Y", True) == pytest.approx(18.0, abs=1e-12)
    assert 18.0 < built.getVol(forward + 0.01, EXPIRY, "5Y", True) < 22.0


def test_convention_form_prices_its_atm_swap_as_the_vanilla_swap_would():
    cal = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    a, b, c = flat_curve(0.025), flat_curve(0.03), flat_curve(0.028)
    convention = kez.MRateConvention("SHIBOR3M")
    rows = json.dumps([SMILE] * len(LABELS))
    built = kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, rows, json.dumps(EXPIRIES), json.dumps(MATURITIES),
                              json.dumps([[18] * 3] * 3), True, 0, 2, convention.getHandler(), cal.getHandler(),
                              a.getHandler(), b.getHandler(), c.getHandler())
    # The convention starts its swaps one business day after the expiry.
    start = cal.AddBusinessDays(EXPIRY, 1)
    swap = kez.MVanillaSwap(REF, start, "2032-01-19", start, -1, convention.getHandler(), cal.getHandler(), 0.02, 1.0,
                            -1, -1, a.getHandler(), b.getHandler(), c.getHandler())
    assert built.atmStrike(EXPIRY, "2032-01-19") == pytest.approx(swap.MarketParRate(), rel=1e-10)
    cal.Dispose()


CUBE_REFUSALS = [
    ("atm grid of the wrong shape", dict(labels=LABELS), "exiry x maturity should be same size with atm vols!",
     lambda m: kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, json.dumps([SMILE] * 9), '["1Y","2Y"]',
                                 json.dumps(MATURITIES), json.dumps([[18] * 3] * 3), True, 0, 2, 1,
                                 m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler())),
    ("no atm grid", None, "ATM size should be great than zero!",
     lambda m: kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, json.dumps([SMILE] * 9), "[]", "[]", "[]", True,
                                 0, 2, 1, m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler())),
    ("strikes not spreads", None, "Support using spread only!",
     lambda m: kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, json.dumps([SMILE] * 9), json.dumps(EXPIRIES),
                                 json.dumps(MATURITIES), json.dumps([[18] * 3] * 3), False, 0, 2, 1,
                                 m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler())),
    ("spreads without zero", None, "Strike or Spread must contain Zero(ATM)!",
     lambda m: cube(m, spreads="[-100,-50,1,50,100]")),
    ("strike interpolation 2", None, "Strike interpolation type support LINEAR or SABR only!",
     lambda m: cube(m, strike_interp=2)),
    ("maturity interpolation 1", None, "Maturity or Tenor interpolation support LINEAR only!",
     lambda m: kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, json.dumps([SMILE] * 9), json.dumps(EXPIRIES),
                                 json.dumps(MATURITIES), json.dumps([[18] * 3] * 3), True, 0, 1, 1,
                                 m["calendar"].getHandler(), 1, 4, 4, m["curve"].getHandler())),
    ("maturity on the expiry", None, "maturity must after expiry!",
     lambda m: cube(m).atmStrike(EXPIRY, EXPIRY)),
    ("maturity before the expiry", None, "maturity must after expiry!",
     lambda m: cube(m).getVol(0.03, EXPIRY, "2026-01-15")),
    ("atm vol, maturity on the expiry", None, "maturity must after expiry!",
     lambda m: cube(m).atmVol(EXPIRY, EXPIRY)),
    ("empty vol cube grid", None, "x,y,z size is null!", lambda m: cube(m).volCube("[]", '["5Y"]', "[0]")),
]


@pytest.mark.parametrize("name, _unused, text, call", CUBE_REFUSALS, ids=[c[0] for c in CUBE_REFUSALS])
def test_cube_refusals(market, name, _unused, text, call):
    with pytest.raises(RuntimeError) as error:
        call(market)
    assert strip_location(error.value) == text


def test_cube_handle_is_recorded_while_the_cube_lives(market):
    built = cube(market)
    handle = built.getHandler()
    assert built.getHandler() == handle
    # No check of another class takes it.
    with pytest.raises(RuntimeError, match="MCapletFloorlet: yieldCurve type error"):
        kez.MCapletFloorlet(REF, handle, 1, 0.03, 0.2, "2025-04-15", "2025-07-15", False, False, 1, 1e6)
    del built
    gc.collect()
    with pytest.raises(ValueError, match="MSwaptionCube: yieldCurve type error"):
        kez.MSwaptionCube(REF, json.dumps(LABELS), SPREADS, json.dumps([SMILE] * 9), json.dumps(EXPIRIES),
                          json.dumps(MATURITIES), json.dumps([[18] * 3] * 3), True, 0, 2, 1,
                          market["calendar"].getHandler(), 1, 4, 4, handle)


# ----------------------------------------------------------------------------- the swaption

SWAP_REF, SWAP_START = "2025-01-02", "2025-01-03"
ENDS = ["2026-01-03", "2027-01-03", "2030-01-03", "2035-01-03"]
OPTION_EXPIRY, SETTLEMENT = "2026-01-02", "2025-01-03"
SIGMA, NOTIONAL = 0.25, 1e6


@pytest.fixture(scope="module")
def rates():
    cal = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    curve = kez.MSwapCurve(SWAP_REF, 0, 2, 1, 1, 1, cal, 0, json.dumps([SWAP_START] * 4), json.dumps(ENDS),
                           "[0.02,0.022,0.025,0.03]", "[4,4,4,4]", "[4,4,4,4]", "", "")
    convention = kez.MRateConvention("SHIBOR3M")
    h = curve.getHandler()
    swap = kez.MVanillaSwap(SWAP_REF, "2026-01-05", "5Y", -1, convention.getHandler(), 0.032, NOTIONAL, -1, -1, h, h,
                            h, cal.getHandler(), False)
    yield {"calendar": cal, "curve": curve, "swap": swap}
    cal.Dispose()


def annuity_and_forward(r):
    """The fixed leg's sum of accrual times discount factor, and the swap's fair rate."""
    swap = r["swap"]
    pays, taus = json.loads(swap.FixedLegPaymentDates()), json.loads(swap.FixedLegAccrYearFrac())
    annuity = sum(t * r["curve"].DiscountFactor(d.replace("/", "-")) for d, t in zip(pays, taus))
    return annuity, swap.MarketParRate()


def swaption(r, pay_receive=-1, strike=float("nan"), settlement=SETTLEMENT, handles=False):
    if handles:
        h = r["curve"].getHandler()
        return kez.MBlack76Swaption(r["swap"].getHandler(), OPTION_EXPIRY, SIGMA, settlement, 0, pay_receive, strike,
                                    0, NOTIONAL, h, h)
    return kez.MBlack76Swaption(r["swap"], OPTION_EXPIRY, SIGMA, settlement, 0, pay_receive, strike, 0, NOTIONAL,
                                r["curve"], r["curve"])


def test_black76_reference():
    # The closed form the swaption is checked against, on the figures of a worked example.
    assert 4.5 * black(0.03, 0.032, 0.25, 1.0) == pytest.approx(0.009834230328617768, rel=1e-12)


@pytest.mark.parametrize("handles", [False, True], ids=["objects", "handles"])
def test_price_is_annuity_times_black76_on_the_fair_rate(rates, handles):
    annuity, forward = annuity_and_forward(rates)
    t = days(SWAP_REF, OPTION_EXPIRY) / 365
    payer, receiver = swaption(rates, -1, handles=handles), swaption(rates, 1, handles=handles)
    # A NaN strike is the swap's fixed rate, 3.2 %.
    assert payer.Price() == pytest.approx(annuity * black(forward, 0.032, SIGMA, t), rel=1e-10)
    assert receiver.Price() == pytest.approx(annuity * black(forward, 0.032, SIGMA, t, -1), rel=1e-10)
    assert payer.Price() - receiver.Price() == pytest.approx(annuity * (forward - 0.032), rel=1e-10)
    assert payer.NPV() == pytest.approx(NOTIONAL * payer.Price(), rel=1e-12)


def test_a_given_strike_is_used_as_given(rates):
    annuity, forward = annuity_and_forward(rates)
    t = days(SWAP_REF, OPTION_EXPIRY) / 365
    assert swaption(rates, strike=0.027).Price() == pytest.approx(annuity * black(forward, 0.027, SIGMA, t),
                                                                  rel=1e-10)


def test_vega_is_the_central_difference_over_one_volatility_point(rates):
    annuity, forward = annuity_and_forward(rates)
    t = days(SWAP_REF, OPTION_EXPIRY) / 365
    up, down = black(forward, 0.032, SIGMA + 0.01, t), black(forward, 0.032, SIGMA - 0.01, t)
    expected = NOTIONAL * annuity * (up - down) / 2
    assert swaption(rates).Vega() == pytest.approx(expected, rel=1e-9)


def test_swaption_keeps_copies_of_its_swap_and_curves():
    cal = kez.MCalendar("", "CNY", "[]")
    curve = kez.MSwapCurve(SWAP_REF, 0, 2, 1, 1, 1, cal, 0, json.dumps([SWAP_START] * 4), json.dumps(ENDS),
                           "[0.02,0.022,0.025,0.03]", "[4,4,4,4]", "[4,4,4,4]", "", "")
    h, convention = curve.getHandler(), kez.MRateConvention("SHIBOR3M")
    swap = kez.MVanillaSwap(SWAP_REF, "2026-01-05", "5Y", -1, convention.getHandler(), 0.032, 1.0, -1, -1, h, h, h,
                            cal.getHandler(), False)
    option = kez.MBlack76Swaption(swap, OPTION_EXPIRY, SIGMA, SETTLEMENT, 0, -1, float("nan"), 0, 1.0, curve, curve)
    before = option.Price()
    cal.Dispose()
    del swap, curve, cal, convention
    gc.collect()
    assert option.Price() == before
    assert option.getInstance() is option


def test_settlement_on_the_expiry(rates):
    with pytest.raises(RuntimeError) as error:
        swaption(rates, settlement=OPTION_EXPIRY)
    assert strip_location(error.value) == "Settlement date must before expiry date!"
    with pytest.raises(RuntimeError) as error:
        swaption(rates, settlement=OPTION_EXPIRY, handles=True)
    assert strip_location(error.value) == "Settlement date must before expiry date!"
    # The short forms keep no date rule.
    for swap in (rates["swap"], rates["swap"].getHandler()):
        short = kez.MBlack76Swaption(swap, OPTION_EXPIRY, SIGMA, True, -1, OPTION_EXPIRY, 0)
        assert short.getHandler() is not None


SWAP_TYPE = "MBlack76Swaption: underlyingSwap type error! Expected VanillaSwap*"
NOT_SWAP_CURVES = "MBlack76Swaption: estimationCurve and discountingCurve must be SwapCurve*"


def swaption_handles(r, swap=None, estimation=None, discounting=None):
    h = r["curve"].getHandler()
    return kez.MBlack76Swaption(swap or r["swap"].getHandler(), OPTION_EXPIRY, SIGMA, SETTLEMENT, 0, -1, 0.03, 0,
                                NOTIONAL, estimation or h, discounting or h)


PLAIN_CURVE = flat_curve(0.02, SWAP_REF)


def yield_curve_handle():
    return PLAIN_CURVE.getHandler()


SWAPTION_REFUSALS = [
    ("yield curve for estimation", lambda r: swaption_handles(r, estimation=yield_curve_handle()), RuntimeError,
     NOT_SWAP_CURVES),
    ("yield curve for discounting", lambda r: swaption_handles(r, discounting=yield_curve_handle()), RuntimeError,
     NOT_SWAP_CURVES),
    # An MYieldCurve object fits no MSwapCurve place: the handle form takes the call, and the
    # wrapper objects' own addresses are no handles.
    ("yield curve object", lambda r: kez.MBlack76Swaption(r["swap"], OPTION_EXPIRY, SIGMA, SETTLEMENT, 0, -1, 0.03, 0,
                                                          1.0, PLAIN_CURVE, r["curve"]), RuntimeError, SWAP_TYPE),
    ("curve as swap", lambda r: swaption_handles(r, swap=r["curve"].getHandler()), RuntimeError, SWAP_TYPE),
    ("own handle as swap", lambda r: swaption_handles(r, swap=swaption(r).getHandler()), RuntimeError, SWAP_TYPE),
    ("null swap handle", lambda r: kez.MBlack76Swaption(None, OPTION_EXPIRY, SIGMA, True, -1, SETTLEMENT, 0),
     ValueError, "MVanillaSwap pointer is null"),
    ("swap as estimation curve", lambda r: swaption_handles(r, estimation=r["swap"].getHandler()), RuntimeError,
     "MBlack76Swaption: estimationCurve type error! Expected YieldCurve* or SwapCurve*"),
    ("swap as discounting curve", lambda r: swaption_handles(r, discounting=r["swap"].getHandler()), RuntimeError,
     "MBlack76Swaption: discountingCurve type error! Expected YieldCurve* or SwapCurve*"),
    ("None curve object", lambda r: kez.MBlack76Swaption(r["swap"], OPTION_EXPIRY, SIGMA, SETTLEMENT, 0, -1, 0.03, 0,
                                                         1.0, None, r["curve"]), ValueError,
     "MSwapCurve pointer is null"),
    ("None swap object", lambda r: kez.MBlack76Swaption(None, OPTION_EXPIRY, SIGMA, SETTLEMENT, 0, -1, 0.03, 0, 1.0,
                                                        r["curve"], r["curve"]), ValueError,
     "MVanillaSwap pointer is null"),
    ("short form, curve as swap",
     lambda r: kez.MBlack76Swaption(r["curve"].getHandler(), OPTION_EXPIRY, SIGMA, True, -1, SETTLEMENT, 0),
     RuntimeError, SWAP_TYPE),
]


@pytest.mark.parametrize("name, call, kind, text", SWAPTION_REFUSALS, ids=[c[0] for c in SWAPTION_REFUSALS])
def test_swaption_refusals(rates, name, call, kind, text):
    with pytest.raises(kind) as error:
        call(rates)
    assert strip_location(error.value) == text


SIGNATURES = [
    (kez.MSwaptionCube.__init__, "void * yieldCurve, int ignoredSetting1=0, double ignoredSetting2=0.01, "
                                 "double ignoredSetting3=0.0001, int ignoredSetting4=200, int ignoredSetting5=0, "
                                 "int ignoredSetting6=100, double ignoredSetting7=0.001, double ignoredSetting8=0.03, "
                                 "bool relativeSmile=False"),
    (kez.MSwaptionCube.__init__, "void * convention, void * calendar, void * yieldCurveA, void * yieldCurveB, "
                                 "void * yieldCurveC, bool relativeSmile=False"),
    (kez.MSwaptionCube.getVol, "getVol(MSwaptionCube self, double strike, std::string const & expiry, "
                               "std::string const & maturity, bool maturityIsTenor=False) -> double"),
    (kez.MSwaptionCube.volCube, "volCube(MSwaptionCube self, char const * expiryTenors, "
                                "char const * maturityTenors, char const * strikeSpreads)"),
    (kez.MCapVolStripping.__init__, "void * forwardCurve, void * discountCurve, void * calendar, int dayCounter, "
                                    "int payAtStart, int quotationType, int volTable, int timeInterpolation, "
                                    "int strippingMethod, unsigned int etoCount"),
    (kez.MCapVolStripping.FairSwapRate, "FairSwapRate(MCapVolStripping self, std::string const & d1, "
                                        "std::string const & d2, std::string const & d3) -> double"),
    (kez.MCapFloor.GetCaplet, "GetCaplet(MCapFloor self, int index) -> void *"),
    (kez.MCapFloor.__init__, "MYieldCurve discountCurve, void * capVolStripping, int unused, int dayCounter, "
                             "double notional, MCalendar calendar"),
    (kez.MCapletFloorlet.__init__, "std::string const & firstDate, void * yieldCurve, int type, double strike, "
                                   "double volatility"),
    (kez.MBlack76Swaption.__init__, "MVanillaSwap underlyingSwap, std::string const & expiryDate, double volatility, "
                                    "bool volatilityGiven, int payReceive, std::string const & settlementDate, "
                                    "int pricingSwitch"),
]


@pytest.mark.parametrize("method, text", SIGNATURES, ids=[str(i) for i in range(len(SIGNATURES))])
def test_help_shows_the_signature(method, text):
    assert text in method.__doc__
