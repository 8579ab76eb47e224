"""Structured products and scripted structures as a new user meets them: trade fields that are not
what they claim, placeholders no field fills, date field names, spots, the shipped definitions and
the precision of the risk curves; the scripted structure's event text and parameter counts."""
import json
import math
import os
from statistics import NormalDist

import pytest

import kez


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "data", "structured_products")

DEFINITIONS = """packages:
  - name: G
    structure:
      strikes: [Strike]
      basis: Act365Fixed
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0)"
  - name: H
    structure:
      strikes: [Strike]
      basis: Act365Fixed
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0) * @Gearing"
"""


@pytest.fixture(autouse=True)
def one_thread(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    root = tmp_path_factory.mktemp("structured_mends")
    (root / "g.yaml").write_text(DEFINITIONS)
    return str(root / "g.yaml")


def definition(path, name):
    return kez.MStructuredDerivativeProductDef(name, path)


def make(d, variables, spot=60.0, notional=1.0, dates="", texts="", buy_sell=1, paths=20000):
    return kez.MStructuredDerivativeProduct(d, "2025-03-03", "2025-03-03", "2026-03-03", "2026-03-03", spot, notional,
                                            0.25, 1, 0.01, None, None, 0.04, 1, 2, buy_sell, paths, variables, dates,
                                            texts)


BAD_FIELDS = [
    ("variables", json.dumps({"Strike": float("nan")}), r"variables: not JSON at offset"),
    ("variables", '{"Strike": "62"}', r'variables: field "Strike" is a JSON string, not a number'),
    ("variables", '{"Strike": 62', r"variables: not JSON at offset \d+"),
    ("variables", "[62]", r"variables: a JSON object"),
    ("dates", '{"Obs": 45748}', r'dateVariables: field "Obs" is a JSON number, not a text'),
    ("dates", '{"Obs": "2025-04-01"', r"dateVariables: not JSON at offset"),
    ("dates", '{"Obs": "not a date"}', r'dateVariables: field "Obs" is not a date'),
    ("dates", '{"2obs": "2025-04-01"}', r'dateVariables: field "2obs" is not a valid field name'),
    ("dates", '{"endif": "2025-04-01"}', r'dateVariables: field "endif" is not a valid field name'),
    ("texts", '{"Calendar": 5}', r'textVariables: field "Calendar" is a JSON number, not a text'),
    ("texts", "{'Calendar': 'CNY'}", r"textVariables: not JSON at offset"),
]


@pytest.mark.parametrize("argument,text,message", BAD_FIELDS)
def test_trade_fields_that_are_not_what_they_claim_raise_naming_them(folder, argument, text, message):
    d = definition(folder, "G")
    variables, dates, texts = '{"Strike": 62}', "", ""
    if argument == "variables":
        variables = text
    elif argument == "dates":
        dates = text
    else:
        texts = text
    with pytest.raises(ValueError, match=message):
        make(d, variables, dates=dates, texts=texts)


def test_strike_reaches_the_price(folder):
    # Black-Scholes, S 60, K 62, 25 %, r 4 %, q 1 %, 1 year: 5.83484 (QuantLib's analytic engine);
    # 20000 paths hold it within 0.15. A strike dropped to 0 would price 59.39.
    price = make(definition(folder, "G"), '{"Strike": 62}').Price(True)
    assert price == pytest.approx(-5.83484, abs=0.15)


def test_a_placeholder_no_field_fills_raises_naming_it(folder):
    with pytest.raises(RuntimeError, match="Placeholder '@Gearing'"):
        make(definition(folder, "H"), '{"Strike": 62}').Price(True)


def test_date_field_names_leave_the_script_alone(folder):
    # Lower-cased, the name "strike" once replaced the script's Strike by a day number.
    price = make(definition(folder, "G"), '{"Strike": 62}', dates='{"strike": "2025-04-01"}').Price(True)
    assert price == pytest.approx(-5.83484, abs=0.15)


@pytest.mark.parametrize("spot", [-5.0, 0.0, float("nan"), float("inf")])
def test_a_spot_that_is_not_positive_is_refused(folder, spot):
    with pytest.raises(ValueError, match="initialPrice must be positive"):
        make(definition(folder, "G"), '{"Strike": 62}', spot=spot)


VAR_DEFINITION = """packages:
  - name: CallWithVaR
    structure:
      strikes: [Strike]
      basis: Act365Fixed
      var_config:
        enabled: true
        default_horizons: [10D]
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0)"
      VarObservationDate: "VAR_VALUE = -MAX(SPOT() - Strike, 0)"
"""


def test_risk_curves_carry_round_trip_numbers(tmp_path):
    # The shipped call's horizon value is its Black-Scholes value there: it revalues the call.
    fields = {"Strike": 62.0, "Volatility": 0.25, "RiskFreeRate": 0.04, "DividendYield": 0.01}
    p = make(definition(os.path.join(SHIPPED, "european.yaml"), "EuropeanCallVaR"), json.dumps(fields))
    var = p.VaR("10D", 0.99)
    assert math.isfinite(var)
    assert json.loads(p.VaRCurve(0.99))["10D"] == var
    cvar = json.loads(p.CVaRCurve(0.99))["10D"]
    assert cvar == p.CVaR("10D", 0.99)


def test_horizon_value_that_does_not_revalue_gives_no_var(tmp_path):
    # VAR_VALUE = -MAX(SPOT() - Strike, 0), the older loss convention: its mean is minus the call's
    # value, not the price; VaR and ES are NaN, bought and sold, with the cause.
    path = tmp_path / "var.yaml"
    path.write_text(VAR_DEFINITION)
    for buy_sell in (1, -1):
        p = make(definition(str(path), "CallWithVaR"), '{"Strike": 62}', paths=5000, buy_sell=buy_sell)
        with pytest.warns(RuntimeWarning):
            assert math.isnan(p.VaR("10D", 0.99))
        assert "does not revalue" in p.RiskUnavailableReason("10D")


# Every definition shipped in data/, priced as a user would, with its VaR where its config turns VaR on.
SHIPPED_CASES = [
    ("european.yaml", "EuropeanOption", {"Strike": 100.0, "CallPut": 1.0}, False),
    ("european.yaml", "EuropeanCall", {"Strike": 100.0}, False),
    ("european.yaml", "EuropeanCallVaR", {"Strike": 100.0, "Volatility": 0.25, "RiskFreeRate": 0.04,
                                          "DividendYield": 0.01}, True),
    ("snowball.yaml", "SnowballNote", {"InitialPrice": 100.0, "KnockInBarrier": 80.0, "KnockOutBarrier": 103.0,
                                       "Coupon": 0.12, "Notional": 1000000.0, "ParticipationRate": 1.0,
                                       "RiskFreeRate": 0.04}, "cause"),
    ("snowball.yaml", "SharkFin", {"Strike": 100.0, "UpperBarrier": 120.0, "RebateRate": 0.02, "Notional": 100.0,
                                   "ParticipationRate": 1.0}, False),
    ("sharkfin.json", "SharkFin", {"Strike": 100.0, "UpperBarrier": 120.0, "RebateRate": 0.02, "Notional": 100.0,
                                   "ParticipationRate": 1.0}, False),
]


@pytest.mark.parametrize("file,name,fields,var", SHIPPED_CASES, ids=[f"{c[0]}:{c[1]}" for c in SHIPPED_CASES])
def test_every_shipped_definition_prices(file, name, fields, var):
    d = definition(os.path.join(SHIPPED, file), name)
    p = make(d, json.dumps(fields), spot=100.0, paths=4000, dates=json.dumps({"LockEndDate": "2025-06-03"}))
    price = p.Price(True)
    assert math.isfinite(price)
    if var:
        for horizon in ("1D", "10D"):
            if var == "cause":
                # No path knocks in or out within 10 days: the script's horizon value is the same on
                # every path while the note moves with the index, so the figure is NaN with its cause.
                with pytest.warns(RuntimeWarning):
                    assert math.isnan(p.VaR(horizon, 0.99)), horizon
                assert p.RiskUnavailableReason(horizon), horizon
            else:
                assert math.isfinite(p.VaR(horizon, 0.99)), horizon


def black_scholes_call(spot, strike, vol, rate, dividend, tau):
    sd = vol * math.sqrt(tau)
    d1 = (math.log(spot / strike) + (rate - dividend) * tau) / sd + 0.5 * sd
    n = NormalDist().cdf
    return spot * math.exp(-dividend * tau) * n(d1) - strike * math.exp(-rate * tau) * n(d1 - sd)


@pytest.mark.parametrize("buy_sell", [1, -1], ids=["long", "short"])
def test_shipped_call_var_is_the_loss_of_the_losing_tail(buy_sell):
    # S 60, K 62, 25 %, r 4 %, q 1 %, one year (365 days, Act365Fixed), horizon 10 calendar days.
    # The loss is monotone in the horizon spot, so its 99 % quantile sits at the spot's 1 % quantile
    # for the long call and its 99 % quantile for the short one. Today's value is discounted to the
    # reference date (the price), the horizon value is the one the script writes at the horizon.
    fields = {"Strike": 62.0, "Volatility": 0.25, "RiskFreeRate": 0.04, "DividendYield": 0.01}
    p = make(definition(os.path.join(SHIPPED, "european.yaml"), "EuropeanCallVaR"), json.dumps(fields),
             buy_sell=buy_sell, paths=50000)
    today = black_scholes_call(60.0, 62.0, 0.25, 0.04, 0.01, 1.0)
    h = 10.0 / 365.0
    z = NormalDist().inv_cdf(0.99) * (1 if buy_sell < 0 else -1)
    spot = 60.0 * math.exp((0.04 - 0.01 - 0.5 * 0.25 ** 2) * h + 0.25 * math.sqrt(h) * z)
    expected = buy_sell * (today - black_scholes_call(spot, 62.0, 0.25, 0.04, 0.01, 1.0 - h))
    # The script pays the holder: the position's value is PV(True) = -Price(True).
    assert p.PV(True) == pytest.approx(buy_sell * today, abs=0.1)
    assert expected > 2.0
    assert p.VaR("10D", 0.99) == pytest.approx(expected, abs=0.15)
    assert json.loads(p.VaRCurve(0.99))["10D"] == p.VaR("10D", 0.99)


# The shipped snowball with barriers no path reaches pays N x coupon x T at expiry for sure: the
# holder's value is N c T e^(-rT) (one year, r 4 %), and the horizon value the script writes is the same
# coupon discounted from expiry, so the 10D loss of the holder is N c T (e^(-rT) - e^(-r(T - h))), a small
# gain (VaR floors it at 0), h = 10/365 as the script reads it (t() enters the text with six decimals,
# 0.027397); the seller loses it. The position's value is PV(True) = -Price(True).
@pytest.mark.parametrize("buy_sell", [1, -1], ids=["long", "short"])
def test_shipped_snowball_prices_and_loses_as_the_holder(buy_sell):
    fields = {"InitialPrice": 60.0, "KnockInBarrier": 1.0, "KnockOutBarrier": 6000.0, "Coupon": 0.12,
              "Notional": 1.0, "ParticipationRate": 1.0, "RiskFreeRate": 0.04}
    p = make(definition(os.path.join(SHIPPED, "snowball.yaml"), "SnowballNote"), json.dumps(fields),
             notional=1e6, buy_sell=buy_sell, paths=2000, dates=json.dumps({"LockEndDate": "2025-06-03"}))
    coupon = 1e6 * 0.12 * 1.0
    h = round(10.0 / 365.0, 6)
    assert p.PV(True) == pytest.approx(buy_sell * coupon * math.exp(-0.04), rel=1e-9)
    loss = buy_sell * coupon * (math.exp(-0.04) - math.exp(-0.04 * (1.0 - h)))
    assert p.VaR("10D", 0.99) == pytest.approx(max(loss, 0.0), abs=1e-6)


# ---------------------------------------------------------------------------- scripted structure

STRUCTURE = ("2025-03-03", 60.0, "2025-03-03", "2025-12-03", 1, 0.04, 0.01, 1.0)


@pytest.mark.parametrize("events,message", [
    ('{"2025-12-03": "OPT PAYS MAX(SPOT() - 62, 0)"', r"events: not JSON at offset \d+"),
    ("", r"events: not JSON at offset"),
    ('["2025-12-03"]', r"events: a JSON object"),
])
def test_structure_events_that_are_no_json_object_raise_at_construction(events, message):
    with pytest.raises(ValueError, match=message):
        kez.MVAdovazStructure(*STRUCTURE, events, 5000, 0.25, "[]", 6, "", 1, 0.04)


def test_structure_with_valid_events_prices():
    s = kez.MVAdovazStructure(*STRUCTURE, '{"2025-12-03": "OPT PAYS MAX(SPOT() - 62, 0)"}', 5000, 0.25, "[]", 6, "",
                              1, 0.04)
    assert math.isfinite(s.Price(True))


def test_structure_docstring_gives_the_parameter_counts_the_code_needs():
    doc = kez.MVAdovazStructure.__init__.__doc__
    assert "5 for Heston, 6 for Dupire" in doc


# ---------------------------------------------------------------------------- definition search

@pytest.mark.parametrize("writable", ["base", "config", "structured_products", None])
def test_definition_search_skips_roots_anyone_may_write(tmp_path, monkeypatch, writable):
    base = tmp_path / "home"
    folder = base / "config" / "structured_products"
    folder.mkdir(parents=True)
    (folder / "plantedcall.yaml").write_text(DEFINITIONS.replace("name: G", "name: PlantedCall"))
    for path in (base, base / "config", folder):
        path.chmod(0o755)
    if writable is not None:
        {"base": base, "config": base / "config", "structured_products": folder}[writable].chmod(0o777)
    monkeypatch.setenv("KEZ_PATH", str(base))
    if writable is None:
        assert kez.findProductConfigFile("PlantedCall") == str(folder / "plantedcall.yaml")
        return
    with pytest.raises(RuntimeError) as error:
        kez.findProductConfigFile("PlantedCall")
    text = str(error.value)
    assert "Searched in: 1) " in text and str(folder) not in text, text
