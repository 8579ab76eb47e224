"""Seeded sweep of MDigitalOption's digitalType over every code: 1 the cash call, 2 the cash put (the two
add up to the domestic discount factor to delivery, a hand formula), 3 to 32 build and price to a
finite figure, and every code outside 1 to 32 (0, the vanilla's call code, included) is refused naming
digitalType. The call is checked against QuantLib's cash-or-nothing call where expiry and delivery
coincide (Act/365F, flat continuous rates). Every code, bought or sold, gives its price on the notional
through the position adapter's PV record, signed by the side."""
import datetime
import math
import random

import pytest
import QuantLib as ql

import kez

from flat_option_market import flat_process, kez_digital, ql_date

CAL = kez.MCalendar()
REF = datetime.date(2026, 3, 11)


def digital(code, spot, strike, vol, expiry, rd, rf, method=1):
    return kez_digital(REF, code, spot, strike, vol, expiry, rd, rf, method=method, barrier=strike * 1.05,
                       calendar=CAL)


def peer_call(spot, strike, vol, expiry, rd, rf):
    _, process = flat_process(REF, spot, rd, rf, vol)
    option = ql.VanillaOption(ql.CashOrNothingPayoff(ql.Option.Call, strike, 1.0), ql.EuropeanExercise(ql_date(expiry)))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


@pytest.mark.parametrize("seed", range(5))
def test_every_digital_code(seed):
    rng = random.Random(seed)
    spot = rng.uniform(0.5, 200.0)
    strike = spot * math.exp(rng.uniform(-0.3, 0.3))
    vol, rd, rf = rng.uniform(0.03, 0.6), rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
    expiry = REF + datetime.timedelta(days=rng.randrange(7, 3 * 365))
    call = digital(1, spot, strike, vol, expiry, rd, rf).Price(False)
    put = digital(2, spot, strike, vol, expiry, rd, rf).Price(False)
    t = (expiry - REF).days / 365.0
    assert call + put == pytest.approx(math.exp(-rd * t), abs=1e-9)
    assert call == pytest.approx(peer_call(spot, strike, vol, expiry, rd, rf), abs=1e-9)
    for code in range(3, 33):
        assert math.isfinite(digital(code, spot, strike, vol, expiry, rd, rf).Price(False)), code
    # Every code through the position adapter's PV record: the unit price on the notional, with the
    # side's sign.
    for code in range(1, 33):
        buy_sell = rng.choice([1, -1])
        option = kez_digital(REF, code, spot, strike, vol, expiry, rd, rf, buy_sell=buy_sell, barrier=strike * 1.05,
                             calendar=CAL)
        records = {r.metric_name: r.value
                   for r in kez.EquityOptionAdapter(option.getHandler(), "K", "D").calculateValuationMetrics()}
        assert records["PV"] == pytest.approx(buy_sell * 1e6 * option.Price(False), rel=1e-12), code
        # The scaled price is the position's as its help gives it: negative for a bought option.
        assert option.Price(True) == pytest.approx(-records["PV"], rel=1e-12), code
    for code in (0, -1, 33, rng.randrange(34, 10 ** 6), -rng.randrange(2, 10 ** 6)):
        with pytest.raises(ValueError, match="digitalType"):
            digital(code, spot, strike, vol, expiry, rd, rf)
