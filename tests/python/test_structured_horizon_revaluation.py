"""A structured product's VaR and ES read its script's horizon value only where that value revalues
the position, and near a barrier too.

The note below pays, at expiry in 92 days, Notional x (S_T / Base - 1) below the barrier (Base =
Barrier = 100) and Notional x Coupon at or above it: a short put spread into a digital, whose value
jumps at the barrier. Its horizon value has a closed form under Black-Scholes (S, r 4 %, q 1 %,
25 %, tau to expiry), with d1 = (ln(S / B) + (r - q) tau) / (sigma sqrt(tau)) + sigma sqrt(tau) / 2,
d2 = d1 - sigma sqrt(tau):
    V(S, tau) = Notional x (S / Base e^(-q tau) N(-d1) - e^(-r tau) N(-d2) + Coupon e^(-r tau) N(d2)),
which rises with S (dV/dS = Notional (e^(-q tau) N(-d1) / Base + Coupon e^(-r tau) phi(d2) / (S sigma
sqrt(tau))) > 0), so the holder's 99 % loss over one day sits at the spot's 1 % quantile, the
seller's at its 99 % quantile.

Three horizon values on the same payoff:
- the closed form: it revalues the note, so VaR is finite on both sides. Near the barrier with a
  coupon that puts the note's value near 0 (0.0955), three standard errors of the horizon mean and
  3 % of the price allowed less than the price's own Monte Carlo error: the correct figure was NaN.
- a constant, the note's own value carried to the horizon: its mean is the price, yet it is no
  revaluation (the note moves with the index); it gave a VaR of a few units, NORMAL.
- the intrinsic proxy (the payoff on today's spot, discounted), as the shipped snowball's: NaN.
"""
import json
import math
from statistics import NormalDist

import pytest

import kez

R, Q, VOL, DAYS, NOTIONAL = 0.04, 0.01, 0.25, 92, 1e6
N = NormalDist().cdf

NORMAL = ("        A = MAX({d}, -{d})\n        K = 1 / (1 + 0.2316419 * A)\n"
          "        NA = 1 - 0.398942280401433 * 2.718281828459045 ^ (-A * A / 2) * K * (0.31938153 + K * "
          "(-0.356563782 + K * (1.781477937 + K * (-1.821255978 + K * 1.330274429))))\n"
          "        IF {d} >= 0 THEN {n} = NA ELSE {n} = 1 - NA ENDIF\n")
HORIZON_VALUES = {
    "closed_form": "VAR_VALUE = Notional * (SPOT() / Base * DQ * (1 - N1) - DR * (1 - N2) + Coupon * DR * N2)",
    "constant": "VAR_VALUE = Level",
    "intrinsic": ("IF SPOT() < Barrier THEN VAR_VALUE = Notional * (SPOT() / Base - 1) * DR "
                  "ELSE VAR_VALUE = Notional * Coupon * DR ENDIF"),
}


def definition_text(horizon_value):
    return ("packages:\n  - name: BarrierNote\n    structure:\n"
            "      arguments: [Base, Barrier, Coupon, Notional, Volatility, RiskFreeRate, DividendYield, Level]\n"
            "      basis: Act365Fixed\n      var_config:\n        enabled: true\n        default_horizons: [1D]\n"
            "    payoff:\n"
            '      ExpiryDate: "IF SPOT() < Barrier THEN OPT PAYS Notional * (SPOT() / Base - 1) '
            'ELSE OPT PAYS Notional * Coupon ENDIF"\n'
            "      VarObservationDate: |\n"
            "        TAU = daysBetween(StartDate, ExpiryDate) / 365 - t()\n"
            "        SD = Volatility * SQRT(TAU)\n"
            "        D1 = (LOG(SPOT() / Barrier) + (RiskFreeRate - DividendYield) * TAU) / SD + 0.5 * SD\n"
            "        D2 = D1 - SD\n" + NORMAL.format(d="D1", n="N1") + NORMAL.format(d="D2", n="N2") +
            "        DQ = 2.718281828459045 ^ (-DividendYield * TAU)\n"
            "        DR = 2.718281828459045 ^ (-RiskFreeRate * TAU)\n"
            f"        {horizon_value}\n")


def value(S, coupon, tau):
    sd = VOL * math.sqrt(tau)
    d1 = (math.log(S / 100.0) + (R - Q) * tau) / sd + 0.5 * sd
    d2 = d1 - sd
    return NOTIONAL * (S / 100.0 * math.exp(-Q * tau) * N(-d1) - math.exp(-R * tau) * N(-d2)
                       + coupon * math.exp(-R * tau) * N(d2))


@pytest.fixture(autouse=True)
def one_thread(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


@pytest.fixture(scope="module")
def definitions(tmp_path_factory):
    root = tmp_path_factory.mktemp("horizon_values")
    out = {}
    for name, text in HORIZON_VALUES.items():
        (root / f"{name}.yaml").write_text(definition_text(text))
        out[name] = kez.MStructuredDerivativeProductDef("BarrierNote", str(root / f"{name}.yaml"))
    return out


def note(d, spot, coupon, buy_sell, paths=20000):
    T, h = DAYS / 365.0, 1.0 / 365.0
    fields = {"Base": 100.0, "Barrier": 100.0, "Coupon": coupon, "Notional": NOTIONAL, "Volatility": VOL,
              "RiskFreeRate": R, "DividendYield": Q, "Level": value(spot, coupon, T) * math.exp(R * h)}
    return kez.MStructuredDerivativeProduct(d, "2025-03-03", "2025-03-03", "2025-06-03", "2025-06-03", spot, NOTIONAL,
                                            VOL, 1, Q, None, None, R, 1, 2, buy_sell, paths, json.dumps(fields), "", "")


# (spot, coupon): at the barrier, on either side of it, and a coupon that puts the note's value near 0.
NEAR_BARRIER = [(100.0, 0.02), (99.5, 0.03), (100.5, 0.03), (100.0, 0.0955)]


@pytest.mark.parametrize("buy_sell", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("spot,coupon", NEAR_BARRIER, ids=["at", "below", "above", "value_near_0"])
def test_a_horizon_value_that_revalues_gives_the_loss_of_its_tail(definitions, spot, coupon, buy_sell):
    p = note(definitions["closed_form"], spot, coupon, buy_sell)
    T, h = DAYS / 365.0, 1.0 / 365.0
    today = value(spot, coupon, T)
    z = NormalDist().inv_cdf(0.99) * (-1 if buy_sell > 0 else 1)
    tail_spot = spot * math.exp((R - Q - 0.5 * VOL ** 2) * h + VOL * math.sqrt(h) * z)
    expected = buy_sell * (today - value(tail_spot, coupon, T - h))
    assert p.RiskUnavailableReason("1D") == ""
    # The price is a Monte Carlo mean (standard error about 600 on 20,000 paths), the loss's reference
    # the closed form: four standard errors.
    assert p.PV(True) == pytest.approx(buy_sell * today, abs=2400.0)
    assert expected > 10000.0
    assert p.VaR("1D", 0.99) == pytest.approx(expected, abs=2400.0)
    assert p.ES("1D", 0.99) >= p.VaR("1D", 0.99)


@pytest.mark.parametrize("buy_sell", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("proxy,cause", [("constant", "the same on every path"),
                                         ("intrinsic", "within three standard errors")])
@pytest.mark.parametrize("spot,coupon", NEAR_BARRIER, ids=["at", "below", "above", "value_near_0"])
def test_a_horizon_value_that_does_not_revalue_gives_no_var(definitions, spot, coupon, proxy, cause, buy_sell):
    p = note(definitions[proxy], spot, coupon, buy_sell)
    assert "does not revalue" in p.RiskUnavailableReason("1D") and cause in p.RiskUnavailableReason("1D")
    with pytest.warns(RuntimeWarning):
        assert math.isnan(p.VaR("1D", 0.99))
    with pytest.warns(RuntimeWarning):
        assert math.isnan(p.ES("1D", 0.99))


# The shipped snowball near its knock-in (3,750) and at its knock-out (5,000): its horizon value, the
# coupon or the locked-in loss paid at expiry, is not the note's value; the 1D VaR once read 0.0
# bought and 596,802.91 sold at 3,800.
@pytest.mark.parametrize("buy_sell", [1, -1], ids=["bought", "sold"])
@pytest.mark.parametrize("spot", [3700.0, 3760.0, 3800.0, 5000.0])
def test_snowball_near_its_barriers_has_no_var(spot, buy_sell):
    d = kez.MStructuredDerivativeProductDef("SnowballNote", "data/structured_products/snowball.yaml")
    fields = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
              "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021}
    p = kez.MStructuredDerivativeProduct(d, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", spot, 3e6, 0.23, 1,
                                         0.0, kez.MCalendar('["CNY"]', "data/Holidays.txt", True), None, 0.021, 1, 2,
                                         buy_sell, 5000, json.dumps(fields), json.dumps({"LockEndDate": "2026-02-03"}),
                                         "", 4)
    a = kez.StructuredDerivativeProductAdapter(p.getHandler(), 2, "000905.SH", "SNOW", "T")
    a.setNotional(3e6)
    for horizon in ("1D", "10D"):
        assert "does not revalue" in p.RiskUnavailableReason(horizon)
        with pytest.warns(RuntimeWarning):
            assert math.isnan(p.VaR(horizon, 0.99)) and math.isnan(p.ES(horizon, 0.99))
    risk = [r for r in a.calculateRiskMetrics() if r.metric_name in ("VAR", "ES")]
    assert len(risk) == 4
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in risk)
