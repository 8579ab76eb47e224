"""Seeded sweep of the trade's own terms of vanilla and digital options, and the structured note on
both sides.

- The dated form with a forward (MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike,
  rd, rf, vol, premiumDate, forward, calendar, ...)) under every method its help lists for the
  exercise, bought and sold, with notionals from 1 to 1e6: European prices against QuantLib's
  blackFormula on the forward (Black-76, discounted over Td at the continuous rate the simple rate
  converts to over the days to expiry on Act/360), American ones against QuantLib's
  FdBlackScholesVanillaEngine on the spot the forward implies, F e^(-(rd - rf) Td). The sold option is
  minus the bought one; the scaled price is the notional times the unit price.
- A negative notional and a buySell other than 1 and -1 are refused (ValueError naming them).
- The digital's THETA record against -dV/dT / 365 of the closed form N e^(-rd T) N(+-d2), at random
  spots, strikes, volatilities and rates; bought and sold.
- The snowball note bought and sold: PV of the holder's sign, VaR and ES NaN with a reason (its
  horizon value is a proxy that does not revalue the note).
Settings that make the libraries coincide: Act/365 times, T from the reference date to the expiry and
Td from the spot date (two business days on) to the delivery, premium on the reference date, rf = 0,
flat rates.
"""
import datetime
import json
import math
import os
import random

import pytest

import kez
from conftest import SEED, cases
from flat_option_market import flat_process, kez_digital


@pytest.fixture(autouse=True)
def _cpu_run_mode(monkeypatch):
    # The scripted structures run on CPU threads here; set per test, so the mode does not leak
    # into the suites collected after this one.
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")

ql = pytest.importorskip("QuantLib")

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
REFERENCE = datetime.date(2025, 1, 2)

EUROPEAN_METHODS = {1: 1e-6, 4: 0.02, 6: 0.01, 10: 0.03}
# Barone-Adesi-Whaley (1) is an approximation: 0.14 % to 4 % above a fine grid with expiry.
AMERICAN_METHODS = {1: 0.04, 3: 0.02, 4: 0.02, 6: 0.01, 7: 0.01}


def _text(d):
    return d.isoformat()


def _black76_put_call(call, forward, strike, vol, T, discount):
    kind = ql.Option.Call if call else ql.Option.Put
    return ql.blackFormula(kind, strike, forward, vol * math.sqrt(T), discount)


def _american(call, spot, strike, vol, T, rd, rf):
    today, process = flat_process(REFERENCE, spot, rd, rf, vol)
    payoff = ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, strike)
    option = ql.VanillaOption(payoff, ql.AmericanExercise(today, today + int(round(T * 365))))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 400, 400))
    return option.NPV()


def _random_forward_trade(rng):
    days = rng.choice([91, 182, 365, 730])
    expiry = REFERENCE + datetime.timedelta(days=days)
    vol = rng.uniform(0.05, 0.8)
    forward = rng.uniform(50.0, 150.0)
    strike = forward * math.exp(rng.uniform(-0.4, 0.4))
    rd = rng.uniform(0.0, 0.08)
    return days, expiry, vol, forward, strike, rd


@pytest.mark.parametrize("row", range(cases(6)))
def test_forward_form_every_method_side_and_notional(row):
    rng = random.Random(SEED * 1000 + row)
    days, expiry, vol, forward, strike, rd_simple = _random_forward_trade(rng)
    cal = kez.MCalendar()
    T = days / 365.0
    rd = math.log(1.0 + rd_simple * days / 360.0) / T
    call = rng.random() < 0.5
    notional = rng.choice([1.0, 1000.0, 1e6])
    # Td runs from the spot date, two business days after the reference date (Thursday 2 January
    # 2025: Monday 6 January), to the delivery.
    Td = (expiry - datetime.date(2025, 1, 6)).days / 365.0
    for exercise, methods in ((0, EUROPEAN_METHODS), (1, AMERICAN_METHODS)):
        for method, tol in methods.items():
            def build(buy_sell, size):
                return kez.MVanillaOption(0 if call else 1, _text(REFERENCE), _text(expiry), _text(expiry), strike,
                                          rd_simple, 0.0, vol, _text(REFERENCE), forward, cal.getHandler(), 1,
                                          exercise, method, buy_sell, size, 20000)
            bought = build(1, notional)
            if exercise == 0:
                reference = _black76_put_call(call, forward, strike, vol, T, math.exp(-rd * Td))
            else:
                reference = _american(call, forward * math.exp(-rd * Td), strike, vol, T, rd, 0.0)
            unit = -build(1, 1.0).Price()
            # Errors of trees, grids and paths scale with the at-the-money value, 0.4 F vol sqrt(T).
            scale = max(reference, 0.4 * forward * vol * math.sqrt(T))
            assert abs(unit - reference) <= tol * scale, (exercise, method, call, unit, reference)
            assert -bought.Price() == pytest.approx(notional * unit, rel=1e-9, abs=1e-9 * notional)
            assert build(-1, notional).Price() == pytest.approx(-bought.Price(), rel=1e-9, abs=1e-9 * notional)


@pytest.mark.parametrize("notional,buy_sell", [(-1.0, 1), (-1e6, -1), (1.0, 0), (1.0, 2), (1.0, -2)])
def test_forward_form_refuses_negative_notional_and_bad_side(notional, buy_sell):
    cal = kez.MCalendar()
    with pytest.raises(ValueError, match="notional" if notional < 0 else "buySell"):
        kez.MVanillaOption(1, "2025-01-02", "2026-01-02", "2026-01-06", 100.0, 0.05, 0.0, 0.25, "2025-01-02", 105.0,
                           cal.getHandler(), 1, 0, 1, buy_sell, notional, 20000)


def _digital_value(call, spot, strike, vol, T, rd, rf, payout):
    d2 = (math.log(spot / strike) + (rd - rf - 0.5 * vol * vol) * T) / (vol * math.sqrt(T))
    n = 0.5 * math.erfc((-d2 if call else d2) / math.sqrt(2.0))
    return payout * math.exp(-rd * T) * n


@pytest.mark.parametrize("row", range(cases(8)))
def test_digital_theta_against_the_closed_form(row):
    rng = random.Random(SEED * 2000 + row)
    spot = rng.uniform(20.0, 200.0)
    strike = spot * math.exp(rng.uniform(-0.3, 0.3))
    vol = rng.uniform(0.05, 0.9)
    rd, rf = rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.04)
    days = rng.choice([30, 90, 148, 365])
    buy_sell = rng.choice([1, -1])
    reference = datetime.date(2025, 11, 20)
    expiry = reference + datetime.timedelta(days=days)
    o = kez_digital(reference, 1, spot, strike, vol, expiry, rd, rf, buy_sell=buy_sell, notional=1000.0,
                    premium_date=reference)
    T, h = days / 365.0, 1e-5
    decay = -(_digital_value(True, spot, strike, vol, T + h, rd, rf, 1000.0) -
              _digital_value(True, spot, strike, vol, T - h, rd, rf, 1000.0)) / (2.0 * h) / 365.0
    records = {r.metric_name: r for r in kez.EquityOptionAdapter(o.getHandler(), "K", "D").calculateRiskMetrics()}
    assert records["THETA"].value == pytest.approx(buy_sell * decay, rel=2e-3, abs=1e-6)


@pytest.mark.parametrize("buy_sell", [1, -1])
def test_snowball_bought_and_sold(buy_sell):
    fields = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
              "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021, "BuySell": 1}
    definition = kez.MStructuredDerivativeProductDef(
        "SnowballNote", os.path.join(ROOT, "data/structured_products/snowball.yaml"))
    calendar = kez.MCalendar('["CNY"]', os.path.join(ROOT, "data/Holidays.txt"), True)
    p = kez.MStructuredDerivativeProduct(
        definition, "2025-11-03", "2025-11-03", "2026-11-03", "2026-11-03", 5000.0, 3e6, 0.23, 1, 0.0, calendar, None,
        0.021, 1, 2, buy_sell, 20000, json.dumps(fields), json.dumps({"LockEndDate": "2026-02-03"}), "", 4)
    assert p.PV(True) * buy_sell > 0.0
    for horizon in ("1D", "10D"):
        assert math.isnan(p.VaR(horizon, 0.99)) and math.isnan(p.ES(horizon, 0.99))
        assert p.RiskUnavailableReason(horizon)
