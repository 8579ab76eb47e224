"""Structured products as a new user meets them: the signs of the Greeks against the price they
explain, the shipped snowball's knock-out dates and risk figures, declared trade fields the trade
leaves out, the confidence levels the risk figures take, and the definition's numeric field list."""
import json
import math
import os
import warnings
from statistics import NormalDist

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "data", "structured_products")
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")
EUROPEAN = os.path.join(SHIPPED, "european.yaml")
SNOWBALL = os.path.join(SHIPPED, "snowball.yaml")

F0 = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5150.0, "Coupon": 0.14,
      "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021, "BuySell": 1}
LOCK_END = {"LockEndDate": "2026-02-03"}


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def european(name, fields, buy_sell=1, paths=20000):
    d = kez.MStructuredDerivativeProductDef(name, EUROPEAN)
    p = kez.MStructuredDerivativeProduct(d, "2025-12-01", "2025-12-01", "2026-09-01", "2026-09-01", 41.0, 1.0, 0.33,
                                         1, 0.005, None, None, 0.025, 1, 2, buy_sell, paths, fields)
    p._kept = d
    return p


def note(fields=F0, dates=LOCK_END, paths=4000):
    d = kez.MStructuredDerivativeProductDef("SnowballNote", SNOWBALL)
    cny = kez.MCalendar('["CNY"]', HOLIDAYS, True)
    p = kez.MStructuredDerivativeProduct(d, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6,
                                         0.23, 1, 0.0, cny, None, 0.021, 1, 2, 1, paths, json.dumps(fields),
                                         json.dumps(dates), "", 4)
    p._kept = (d, cny)
    return p


# Black-Scholes of the European rows: S 41, K 43, 33 %, r 2.5 %, q 0.5 %, 274 days of 365.
S, K, VOL, R, Q, T = 41.0, 43.0, 0.33, 0.025, 0.005, 274 / 365.0


def bs_call_delta_vega():
    sd = VOL * math.sqrt(T)
    d1 = (math.log(S / K) + (R - Q) * T) / sd + sd / 2
    return math.exp(-Q * T) * NormalDist().cdf(d1), S * math.exp(-Q * T) * NormalDist().pdf(d1) * math.sqrt(T)


VAR_FIELDS = {"Strike": K, "Volatility": VOL, "RiskFreeRate": R, "DividendYield": Q}

# Every Greek is the change of the position's value PV(True) = -Price(True): both scripts pay the
# holder's amounts, so PV(True) is buySell x the call's value and the expected Greek is buySell times
# the closed-form call Greek. (EuropeanCall's Greeks used to follow Price(True), of the other sign,
# and EuropeanCallVaR was written from the counterparty's side.)
GREEK_SIGNS = [
    ("EuropeanCallVaR", VAR_FIELDS, 1, +1),
    ("EuropeanCallVaR", VAR_FIELDS, -1, -1),
    ("EuropeanCall", {"Strike": K}, 1, +1),
    ("EuropeanCall", {"Strike": K}, -1, -1),
]


@pytest.mark.parametrize("name,fields,buy_sell,factor", GREEK_SIGNS)
def test_greeks_carry_the_sign_of_the_price_change(name, fields, buy_sell, factor):
    p = european(name, json.dumps(fields), buy_sell)
    delta, vega = bs_call_delta_vega()
    basic = json.loads(p.BasicGreeks())
    assert p.Delta() == pytest.approx(factor * delta, abs=0.02)
    assert basic["delta"] == pytest.approx(factor * delta, abs=0.02)
    assert basic["vega"] == pytest.approx(factor * vega, rel=0.05)
    assert json.loads(p.AllGreeks())["delta"] == pytest.approx(p.Delta(), rel=1e-5)
    # The one-day decay is one figure in every form, whatever the sign of the price: the maps' theta
    # (and the time Greeks built on the same prices) are Theta()'s, never a 0 for a negative price.
    assert p.Theta() != 0.0
    assert basic["theta"] == pytest.approx(p.Theta(), rel=1e-5)
    assert json.loads(p.AllGreeks())["theta"] == pytest.approx(p.Theta(), rel=1e-5)
    assert json.loads(p.AllGreeks())["charm"] == pytest.approx(p.Charm(), rel=1e-5)


def test_snowball_delta_agrees_with_its_maps_and_price():
    # PV(True) = -Price(True) is the holder's value; a knock-out note gains as the index rises (numpy
    # on the product's own event dates: about +131 per index point in this set-up).
    p = note(paths=4000)
    h = 50.0
    slope = -(p.PriceAtBumpedSpot(h) - p.PriceAtBumpedSpot(-h)) / (2 * h)
    assert slope > 0
    assert p.Delta() > 0
    assert json.loads(p.BasicGreeks())["delta"] == pytest.approx(p.Delta(), rel=1e-5)


def knock_out_dates(p):
    return sorted(d for d, s in json.loads(p.Events()).items() if "SPOT() >= KnockOutBarrier" in s)


def test_snowball_knocks_out_from_the_lock_up_end_only():
    # Monthly from LockEndDate 2026/02/03 to the expiry 2026/11/03, rolled on the CNY calendar:
    # ten observations, none on the trade date.
    p = note(paths=2000)
    dates = knock_out_dates(p)
    assert dates[0] == "2026/02/03"
    assert len(dates) == 10
    assert "2025/11/03" not in dates
    # With the knock-out at 100 % the note no longer knocks out at once for a coupon of 0: it is worth
    # at least the first observation's coupon on the paths above 100 % there, a positive amount.
    at_par = note(dict(F0, KnockOutBarrier=5000.0), paths=4000)
    assert at_par.PV(True) > 1000.0


def test_snowball_risk_figures_are_nan_with_their_cause():
    # No path knocks in or out within 10 days, so the script's horizon value is the coupon at expiry on
    # every path, far from the note's price: it does not revalue the note and no loss can be read
    # from it, bought or sold.
    p = note(paths=4000)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        for horizon in ("1D", "10D"):
            assert math.isnan(p.VaR(horizon, 0.99)), horizon
            assert math.isnan(p.ES(horizon, 0.99)), horizon
            assert "does not revalue" in p.RiskUnavailableReason(horizon)
        assert json.loads(p.VaRCurve(0.99)) == {"1D": None, "10D": None}
    with pytest.warns(RuntimeWarning, match="does not revalue"):
        p.VaR("1D", 0.99)


# Declared fields that neither the variables nor the product's own inputs give.
MISSING = [
    ("EuropeanCall", {}, ["Strike (strikes)"]),
    ("EuropeanCallVaR", {"Strike": K}, ["Volatility (arguments)", "RiskFreeRate (arguments)",
                                        "DividendYield (arguments)"]),
    ("SnowballNote", {k: v for k, v in F0.items() if k != "Coupon"}, ["Coupon (yields)"]),
    ("SnowballNote", {k: v for k, v in F0.items() if k != "KnockOutBarrier"}, ["KnockOutBarrier (ko_barriers)"]),
]


@pytest.mark.parametrize("name,fields,names", MISSING, ids=[f"{m[0]}-{'/'.join(m[2])}" for m in MISSING])
def test_declared_fields_left_out_raise_naming_each(name, fields, names):
    with pytest.raises(ValueError) as raised:
        if name == "SnowballNote":
            note(fields, paths=1000)
        else:
            european(name, json.dumps(fields), paths=1000)
    text = str(raised.value)
    for field in names:
        assert field in text
    assert "{" not in text


def test_snowball_without_its_lock_up_end_is_refused():
    with pytest.raises(ValueError, match="KnockOutDates.*LockEndDate"):
        note(dates={}, paths=1000)


def test_notional_and_initial_price_come_from_the_product():
    # Notional and InitialPrice are the product's own inputs: the trade may leave them out.
    fields = {k: v for k, v in F0.items() if k not in ("Notional", "InitialPrice")}
    assert math.isfinite(note(fields, paths=1000).Price(True))


RISK_METHODS = [("VaR", ("10D",)), ("CVaR", ("10D",)), ("ES", ("10D",)), ("PFE", ("10D",)), ("VaRCurve", ()),
                ("CVaRCurve", ()), ("ESCurve", ()), ("PFECurve", ())]


@pytest.fixture(scope="module")
def call_var():
    import os as _os
    previous = _os.environ.get("KEZ_RUNMODE")
    _os.environ["KEZ_RUNMODE"] = "CPU"
    try:
        p = european("EuropeanCallVaR", json.dumps(VAR_FIELDS), paths=20000)
        p.Price(True)
        yield p
    finally:
        if previous is None:
            del _os.environ["KEZ_RUNMODE"]
        else:
            _os.environ["KEZ_RUNMODE"] = previous


@pytest.mark.parametrize("level", [99.0, 1.5, 0.0, -1.0, float("inf")])
@pytest.mark.parametrize("method,args", RISK_METHODS, ids=[m[0] for m in RISK_METHODS])
def test_confidence_outside_the_unit_interval_raises(call_var, method, args, level):
    with pytest.raises(ValueError, match="confidenceLevel"):
        getattr(call_var, method)(*args, level)


@pytest.mark.parametrize("method", ["VaR", "CVaR", "ES"])
def test_nan_confidence_takes_the_configured_level(call_var, method):
    figure = getattr(call_var, method)
    assert figure("10D", float("nan")) == figure("10D", 0.95)
    assert figure("10D", 0.95) < figure("10D", 0.99)
    assert json.loads(call_var.VaRCurve(float("nan"))) == json.loads(call_var.VaRCurve(0.95))


# Every numeric kind the snowball definition declares, in the list's order: strikes, barriers,
# ko_barriers, yields, amounts, percentages and the arguments (snowball.yaml's structure block). The
# argument RiskFreeRate was left out, so a trade built from the list was refused for lacking it.
def test_float_fields_hold_every_numeric_kind():
    d = kez.MStructuredDerivativeProductDef("SnowballNote", SNOWBALL)
    fields = json.loads(d.getFloatFields())
    assert fields == ["InitialPrice", "KnockInBarrier", "KnockOutBarrier", "Coupon", "Notional",
                      "ParticipationRate", "RiskFreeRate"]
    values = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
              "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021}
    note = kez.MStructuredDerivativeProduct(d, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6,
                                            0.23, 1, 0.0, kez.MCalendar('["CNY"]', "data/Holidays.txt", True), None,
                                            0.021, 1, 2, 1, 2000, json.dumps({f: values[f] for f in fields}),
                                            json.dumps({"LockEndDate": "2026-02-03"}), "", 4)
    assert math.isfinite(note.PV(True))


# RiskFreeRate given only as a text ("0.09" in textVariables) was taken and read as 0 by the scripts
# (the VaR horizon gain that of "SOFR"); a field the scripts compute with must come as a number.
@pytest.mark.parametrize("text", ["0.09", "SOFR"])
def test_a_field_the_scripts_compute_with_is_refused_as_a_text(text):
    d = kez.MStructuredDerivativeProductDef("SnowballNote", SNOWBALL)
    values = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
              "Notional": 3e6, "ParticipationRate": 1.0}
    with pytest.raises(ValueError, match=r'textVariables: field "RiskFreeRate" is a number the scripts'):
        kez.MStructuredDerivativeProduct(d, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6, 0.23,
                                         1, 0.0, kez.MCalendar('["CNY"]', "data/Holidays.txt", True), None, 0.021, 1,
                                         2, 1, 2000, json.dumps(values), json.dumps({"LockEndDate": "2026-02-03"}),
                                         json.dumps({"RiskFreeRate": text}), 4)


DIVIDES_BY_ZERO = """packages:
  - name: DividesByZero
    structure:
      strikes: [Strike]
      basis: Act365Fixed
    payoff:
      ExpiryDate: "Z = 0 OPT PAYS MAX(SPOT() - Strike, 0) / Z"
"""


def test_a_divisor_that_can_only_be_zero_is_said_in_words(tmp_path):
    path = tmp_path / "divides.yaml"
    path.write_text(DIVIDES_BY_ZERO)
    d = kez.MStructuredDerivativeProductDef("DividesByZero", str(path))
    p = kez.MStructuredDerivativeProduct(d, "2025-12-01", "2025-12-01", "2026-09-01", "2026-09-01", 41.0, 1.0, 0.33,
                                         1, 0.005, None, None, 0.025, 1, 2, 1, 1000, json.dumps({"Strike": K}))
    with pytest.raises(RuntimeError) as raised:
        p.Price(True)
    assert "DividesByZero" in str(raised.value) and "can only be 0" in str(raised.value)
    assert "{" not in str(raised.value)
