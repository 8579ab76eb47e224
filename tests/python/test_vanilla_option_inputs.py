"""MVanillaOption refuses numbers it cannot price: a strike that is NaN, infinite or negative (0 is a
forward and stays), and, in the numeric forms, a time or rate that is NaN (the dated forms read NaN
rates from their market objects). Each used to price to NaN without a word."""
import math

import pytest

import kez

NAN, INF = math.nan, math.inf
BASE = [0, 0.66, 0.105, 0.6, 0.6, 0.042, 0.039, 0.6575, 1, 5e6]   # AUD/USD call, 5m AUD


@pytest.mark.parametrize("position, value, name", [
    (1, NAN, "strike"), (1, INF, "strike"), (1, -0.5, "strike"),
    (3, NAN, "timeToExpiry"), (4, NAN, "timeToDelivery"), (5, NAN, "domesticRate"), (6, NAN, "foreignRate"),
])
def test_numeric_forms_refuse_what_they_cannot_price(position, value, name):
    for extra in ([], [1, 0]):   # the form without and with exercise and method
        args = list(BASE) + extra
        args[position] = value
        with pytest.raises(ValueError, match=name):
            kez.MVanillaOption(*args)


def test_a_zero_strike_is_a_forward():
    # A call struck at 0 is the discounted forward: N (S e^(-rf T) - 0) with T = 0.6 years.
    args = list(BASE)
    args[1] = 0.0
    price = kez.MVanillaOption(*args).Price()
    assert abs(price) == pytest.approx(5e6 * 0.6575 * math.exp(-0.039 * 0.6), rel=1e-9)


@pytest.mark.parametrize("strike", [NAN, INF, -45.0])
def test_dated_forms_refuse_a_strike_that_is_no_price(strike):
    ref, cal = "2026-06-18", kez.MCalendar('["GBP"]', "data/Holidays.txt", True)
    with pytest.raises(ValueError, match="strike"):
        kez.MVanillaOption(1, ref, 43.18, "2027-06-18", "2027-06-18", strike, 0.04, 0.01, 0.266, ref, 1, 1, 6, 1,
                           30000.0, 10000, 0.0, cal.getHandler())
