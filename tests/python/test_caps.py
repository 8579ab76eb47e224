"""Cap volatility stripping, caps, floors, caplets and floorlets from Python: prices and Greeks
against Black-76 closed forms, the cap as the sum of its caplets, the constructor forms, the caplet
dates, and who owns what (handles, copies taken out of a cap, take-over of unowned objects)."""
import gc
import json
import math
import subprocess
import sys

import pytest

import kez
import kez_testhooks as hooks
from conftest import strip_location
from rates_market import REF, black, calendar, days, discount_curve, flat_curve, normal_cdf, stripping

# ----------------------------------------------------------------------------- one caplet

CAPLET_REF, START, END = "2025-01-02", "2025-07-01", "2025-10-01"
N, K, SIGMA = 1e6, 0.03, 0.2


@pytest.fixture(scope="module")
def two_point_curve():
    return discount_curve(CAPLET_REF, [(START, 0.985), (END, 0.977)])


def caplet(curve, kind=1, strike=K, start=START, end=END, pay_at_start=False, price_vol=False):
    return kez.MCapletFloorlet(CAPLET_REF, curve.getHandler(), kind, strike, SIGMA, start, end, pay_at_start,
                               price_vol, 1, N)


def test_caplet_and_floorlet_are_black76_discounted_from_the_payment_date(two_point_curve):
    tau, t = days(START, END) / 365, days(CAPLET_REF, START) / 365
    forward = (0.985 / 0.977 - 1) / tau
    call, put = caplet(two_point_curve, 1), caplet(two_point_curve, 0)
    # Paid at the end: discounted by the end date's factor, 0.977.
    assert call.Price() == pytest.approx(823.0755661138089 * 0.977, rel=1e-9)
    assert call.Price() == pytest.approx(N * tau * 0.977 * black(forward, K, SIGMA, t), rel=1e-9)
    assert put.Price() == pytest.approx(196.3877742993151 * 0.977, rel=1e-9)
    assert put.Price() == pytest.approx(N * tau * 0.977 * black(forward, K, SIGMA, t, -1), rel=1e-9)
    assert call.Price() - put.Price() == pytest.approx(N * tau * 0.977 * (forward - K), rel=1e-9)
    # Any type but 1 is a floorlet.
    assert caplet(two_point_curve, 7).Price() == pytest.approx(put.Price(), rel=1e-15)


def test_caplet_deltas(two_point_curve):
    tau, t = days(START, END) / 365, days(CAPLET_REF, START) / 365
    forward = (0.985 / 0.977 - 1) / tau
    d1 = math.log(forward / K) / (SIGMA * math.sqrt(t)) + 0.5 * SIGMA * math.sqrt(t)
    call = caplet(two_point_curve)
    # N(d1) on the forward bond price 1 / (1 + tau F) = 0.977 / 0.985.
    assert call.FwdDelta() == pytest.approx(0.7319863215115602, rel=1e-9)
    assert call.FwdDelta() == pytest.approx(normal_cdf(d1) * 0.977 / 0.985, rel=1e-9)
    # The spot delta is the PV's: on the payment date's discount factor.
    assert call.SpotDelta() == pytest.approx(0.977 * call.FwdDelta(), rel=1e-9)


def test_caplet_dates(two_point_curve):
    arrears, advance = caplet(two_point_curve), caplet(two_point_curve, pay_at_start=True)
    assert arrears.ValueDate() == CAPLET_REF
    for getter in ("FixingDate", "CalcStartDate", "ExpiryDate", "RateStartDate"):
        assert getattr(arrears, getter)() == START
    for getter in ("CalcEndDate", "RateEndDate", "MaturityDate", "PaymentDate"):
        assert getattr(arrears, getter)() == END
    assert advance.PaymentDate() == START


CAPLET_REFUSALS = [
    ("end on the start", dict(end=START), RuntimeError, " Tenor must be positive."),
    ("end before the start", dict(end="2025-06-30"), RuntimeError, " Tenor must be positive."),
    ("start before the curve", dict(start="2025-01-01"), RuntimeError, " Expiry must be non-negative."),
    ("negative strike", dict(strike=-0.001), RuntimeError, "Strike must be positive."),
    ("NaN strike", dict(strike=float("nan")), RuntimeError, "Strike must be positive."),
]


@pytest.mark.parametrize("name, change, kind, text", CAPLET_REFUSALS, ids=[c[0] for c in CAPLET_REFUSALS])
def test_caplet_refusals(two_point_curve, name, change, kind, text):
    with pytest.raises(kind) as error:
        caplet(two_point_curve, **change)
    assert strip_location(error.value) == text


# ----------------------------------------------------------------------------- stripping

@pytest.fixture(scope="module")
def market():
    curve, cal = flat_curve(), calendar()
    yield {"curve": curve, "calendar": cal, "stripping": stripping(curve, cal)}
    cal.Dispose()


@pytest.mark.parametrize("maturity", ["2025-07-15", "2027-01-15", "2030-06-15", "2034-07-15"])
def test_flat_quotes_strip_to_the_flat_volatility(market, maturity):
    flat = stripping(market["curve"], market["calendar"], 0.2)
    for strike in (0.015, 0.025, 0.03, 0.045):
        assert flat.YieldVolAtTandK(maturity, strike) == pytest.approx(0.2, abs=1e-12)
    assert flat.YieldATMVolAtT(maturity) == pytest.approx(0.2, abs=1e-12)
    assert flat.SpreadAtTAndK(maturity, 0.04) == pytest.approx(0.0, abs=1e-12)
    # A strike from 1 up is a futures-style price.
    assert flat.YieldVolAtTandK(maturity, 98.5) == flat.YieldVolAtTandK(maturity, 0.015)
    assert flat.PriceVolAtTandK(maturity, 97.5) == flat.PriceVolAtTandK(maturity, 0.025)


def test_atm_rate_and_fair_swap_rate_follow_the_curve(market):
    strip = market["stripping"]
    # Continuous 3 % is a simple quarterly forward of (e^(0.03 tau) - 1) / tau, near 3.011 %.
    assert strip.ATMRate("2030-01-15") == pytest.approx((math.exp(0.03 * 0.25) - 1) / 0.25, abs=2e-5)
    assert strip.FairSwapRate(REF, "2025-01-17", "2030-01-17") == pytest.approx(0.0300, abs=2e-4)


def test_stripping_handle_is_recorded_while_the_stripping_lives(market):
    strip = stripping(market["curve"], market["calendar"])
    first = strip.getHandler()
    assert strip.getHandler() == first
    cap = cap_a(market, strip)
    assert cap.GetNumCaplets() == 8
    del strip
    gc.collect()
    with pytest.raises(RuntimeError) as error:
        kez.MCapFloor(1, REF, "2025-04-15", "2Y", 4, 0.03, 0, False, market["curve"], first, 0, 1, N,
                      market["calendar"])
    assert strip_location(error.value) == "MCapFloor: capVolStripping type error! Expected CapVolStripping*"


STRIPPING_REFUSALS = [
    ("quotation type 1", dict(quotation=1), RuntimeError,
     "Quotation Type only support Par Yield Volatility or Percentage Premium!"),
    ("stripping method 2", dict(method=2), RuntimeError, "Wrong stripping method"),
    ("two strikes and two terms", dict(strikes=[0.02, 0.03], terms=["1Y", "2Y"]), RuntimeError,
     "strikes or cap terms size must > 2!"),
    ("grid of the wrong shape", dict(quotes="[[0.2,0.2,0.2,0.2],[0.2,0.2,0.2,0.2],[0.2,0.2,0.2]]"), RuntimeError,
     "Market Quotes size must be CapTermSize x StrikeSize!"),
    ("grid not JSON", dict(quotes="[[0.2,0.2"), ValueError, "marketQuotes is not a JSON array"),
    ("exchange-traded count", dict(eto=1), ValueError, "etoCount must be 0"),
    ("unknown day count", dict(day_counter=99), RuntimeError, "'99' is an invalid day count convention."),
]


@pytest.mark.parametrize("name, change, kind, text", STRIPPING_REFUSALS, ids=[c[0] for c in STRIPPING_REFUSALS])
def test_stripping_refusals(market, name, change, kind, text):
    with pytest.raises(kind) as error:
        stripping(market["curve"], market["calendar"], **change)
    assert text in strip_location(error.value)


# ----------------------------------------------------------------------------- caps and floors

def cap_a(m, strip=None, kind=1, tenor="2Y", start="2025-04-15"):
    strip = strip or m["stripping"]
    # The tenor counts from the start date, given as the tenor base date.
    return kez.MCapFloor(kind, start, start, tenor, 4, 0.03, 0, False, m["curve"], strip.getHandler(), 0, 1, N,
                         m["calendar"])


def caplet_copies(cap):
    return [kez.MCapletFloorlet(cap.GetCaplet(i)) for i in range(cap.GetNumCaplets())]


def test_cap_is_black76_on_each_caplet_at_the_stripped_volatility(market):
    cap, floor = cap_a(market, tenor="10Y"), cap_a(market, kind=0, tenor="10Y")
    curve = market["curve"]
    expected_cap = expected_floor = parity = 0.0
    for piece in caplet_copies(cap):
        s, e = piece.CalcStartDate(), piece.CalcEndDate()
        tau, t = days(s, e) / 365, days(REF, s) / 365
        forward = (curve.DiscountFactor(s) / curve.DiscountFactor(e) - 1) / tau
        df = curve.DiscountFactor(e)
        expected_cap += N * tau * df * black(forward, 0.03, 0.2, t)
        expected_floor += N * tau * df * black(forward, 0.03, 0.2, t, -1)
        parity += N * tau * df * (forward - 0.03)
    assert cap.GetNumCaplets() == 40
    assert cap.Price() == pytest.approx(expected_cap, rel=1e-9)
    assert floor.Price() == pytest.approx(expected_floor, rel=1e-9)
    assert cap.Price() - floor.Price() == pytest.approx(parity, rel=1e-9)


@pytest.mark.parametrize("figure", ["Price", "SpotDelta", "SpotGamma", "SpotVega", "FwdDelta", "FwdGamma", "FwdVega"])
def test_cap_figures_are_sums_over_its_caplet_copies(market, figure):
    cap = cap_a(market, tenor="5Y")
    pieces = caplet_copies(cap)
    assert len(pieces) == 20
    assert getattr(cap, figure)() == pytest.approx(sum(getattr(p, figure)() for p in pieces), rel=1e-12)


def test_constructor_forms_build_the_same_cap(market):
    m = market
    h, c, s = m["curve"].getHandler(), m["calendar"].getHandler(), m["stripping"].getHandler()
    a = cap_a(m)
    b = kez.MCapFloor(1, "2025-04-15", "2025-04-15", "2Y", 4, 0.03, 0, False, h, s, 0, 1, N, c)
    form_c = kez.MCapFloor("2025-04-15", "2025-04-15", "2Y", 1, 4, 0.03, 0, False, m["curve"], s, 99, 1, N,
                           m["calendar"])
    end = json.loads(a.MaturityDates())[-1].replace("/", "-")
    d = kez.MCapFloor("1999-01-01", "2025-04-15", end, 1, 4, 0.03, 0, False, h, s, -5, 1, N, c)
    for other in (b, form_c, d):
        assert other.Price() == a.Price()
        assert other.ExpiryDates() == a.ExpiryDates() and other.MaturityDates() == a.MaturityDates()


def test_cap_caplet_dates_and_the_bounds_of_GetCaplet(market):
    cap = cap_a(market)
    n = cap.GetNumCaplets()
    expiries, maturities = json.loads(cap.ExpiryDates()), json.loads(cap.MaturityDates())
    assert n == 8 and len(expiries) == len(maturities) == n
    assert expiries[0] == "2025/04/15" and maturities[-1] == "2027/04/15"
    assert expiries[1:] == maturities[:-1]
    last = kez.MCapletFloorlet(cap.GetCaplet(n - 1))
    assert last.MaturityDate() == "2027-04-15"
    for index in (n, -1, 2**31 - 1):
        with pytest.raises(IndexError, match="^Index out of bounds for m_capletsFloorlets$"):
            cap.GetCaplet(index)


@pytest.mark.parametrize("form", ["A", "B", "C", "D"])
def test_type_2_is_refused_in_every_cap_form(market, form):
    m = market
    h, c, s = m["curve"].getHandler(), m["calendar"].getHandler(), m["stripping"].getHandler()
    calls = {
        "A": lambda: kez.MCapFloor(2, REF, REF, "1Y", 4, 0.03, 0, False, m["curve"], s, 0, 1, N, m["calendar"]),
        "B": lambda: kez.MCapFloor(2, REF, REF, "1Y", 4, 0.03, 0, False, h, s, 0, 1, N, c),
        "C": lambda: kez.MCapFloor(REF, REF, "1Y", 2, 4, 0.03, 0, False, m["curve"], s, 0, 1, N, m["calendar"]),
        "D": lambda: kez.MCapFloor(REF, REF, "2026-01-15", 2, 4, 0.03, 0, False, h, s, 0, 1, N, c),
    }
    with pytest.raises(RuntimeError) as error:
        calls[form]()
    assert strip_location(error.value) == "IR Capfloor Type must be CAP or FLOOR!"


def test_cap_keeps_its_own_copies(market):
    curve, cal = flat_curve(), calendar()
    strip = stripping(curve, cal)
    cap = kez.MCapFloor(1, REF, "2025-04-15", "3Y", 4, 0.03, 0, False, curve, strip.getHandler(), 0, 1, N, cal)
    before = cap.Price()
    cal.Dispose()
    del curve, strip, cal
    gc.collect()
    assert cap.Price() == before
    assert cap.getInstance() is cap


# ----------------------------------------------------------------------------- ownership

def test_caplet_copies_wait_unowned_until_taken_over_once(market):
    cap = cap_a(market)
    waiting = hooks.unownedObjectCount()
    handle = cap.GetCaplet(0)
    assert hooks.unownedObjectCount() == waiting + 1
    first = kez.MCapletFloorlet(handle)
    assert hooks.unownedObjectCount() == waiting
    with pytest.raises(ValueError, match="names no unowned CapletFloorlet"):
        kez.MCapletFloorlet(handle)
    # The copy is the caplet's own: the cap is not changed by pricing or dropping it.
    before = cap.Price()
    first.FwdVega()
    del first
    gc.collect()
    assert cap.Price() == before


OWNED_ELSEWHERE = [
    ("a cap's own handle, as a cap", lambda cap: kez.MCapFloor(cap.getHandler())),
    ("a caplet copy, as a cap", lambda cap: kez.MCapFloor(cap.GetCaplet(0))),
    ("a caplet wrapper's handle, as a caplet",
     lambda cap: kez.MCapletFloorlet(kez.MCapletFloorlet(cap.GetCaplet(0)).getHandler())),
    ("a cap's handle, as a caplet", lambda cap: kez.MCapletFloorlet(cap.getHandler())),
    ("None, as a cap", lambda cap: kez.MCapFloor(None)),
    ("a curve handle, as a caplet", lambda cap: kez.MCapletFloorlet(flat_curve().getHandler())),
]


@pytest.mark.parametrize("name, call", OWNED_ELSEWHERE, ids=[c[0] for c in OWNED_ELSEWHERE])
def test_only_unowned_objects_are_taken_over(market, name, call):
    cap = cap_a(market)
    before = cap.Price()
    with pytest.raises(ValueError, match="names no unowned"):
        call(cap)
    gc.collect()
    assert cap.Price() == before


def test_objects_handed_out_unowned_from_cpp_are_taken_over(market):
    cap = kez.MCapFloor(hooks.unownedCapFloor(market["curve"].getHandler(), market["stripping"].getHandler()))
    assert cap.GetNumCaplets() == 4
    assert cap.Price() == pytest.approx(sum(p.Price() for p in caplet_copies(cap)), rel=1e-12)
    blank = kez.MCapletFloorlet(hooks.unownedCaplet())
    # A caplet never set up has null dates, which read as empty texts.
    assert blank.ValueDate() == "" and blank.PaymentDate() == ""


def test_release_of_unowned_objects_leaves_their_handles_stale(market):
    cap = cap_a(market)
    handles = [cap.GetCaplet(i) for i in range(3)]
    hooks.releaseUnownedObjects()
    assert hooks.unownedObjectCount() == 0
    for handle in handles:
        with pytest.raises(ValueError, match="names no unowned CapletFloorlet"):
            kez.MCapletFloorlet(handle)


def test_unadopted_copies_are_released_when_the_module_unloads():
    code = (
        "import kez, json, sys\n"
        "sys.path.insert(0, %r)\n"
        "from rates_market import flat_curve, calendar, stripping, REF\n"
        "curve, cal = flat_curve(), calendar()\n"
        "strip = stripping(curve, cal)\n"
        "cap = kez.MCapFloor(1, '2025-04-15', '2025-04-15', '5Y', 4, 0.03, 0, False, curve, strip.getHandler(),\n"
        "                    0, 1, 1e6, cal)\n"
        "kept = [cap.GetCaplet(i) for i in range(cap.GetNumCaplets())]\n"
        "print(len(kept))\n" % (str(__import__("pathlib").Path(__file__).parent),)
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "20"


def test_cap_and_caplet_handles_are_recorded_under_their_own_classes(market, two_point_curve):
    cap = cap_a(market)
    piece = kez.MCapletFloorlet(cap.GetCaplet(0))
    assert cap.getHandler() == cap.getHandler()
    for handle in (cap.getHandler(), piece.getHandler(), market["stripping"].getHandler()):
        with pytest.raises(RuntimeError) as error:
            kez.MCapletFloorlet(CAPLET_REF, handle, 1, K, SIGMA, START, END, False, False, 1, N)
        assert strip_location(error.value) == "MCapletFloorlet: yieldCurve type error! Expected YieldCurve*"
    handle = piece.getHandler()
    del piece
    gc.collect()
    with pytest.raises(ValueError, match="names no unowned"):
        kez.MCapletFloorlet(handle)
