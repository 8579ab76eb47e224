"""Credit curves from Python: recoveries, spreads and quotes no hazard rate can honour raise a clear
exception naming the input instead of building a curve that does not reprice its swaps."""
import math

import pytest

import kez
from rates_market import flat_curve

REF = "2025/01/06"


def credit(quotes='{"1Y":100,"3Y":150}', recovery=0.4):
    return kez.MCreditCurve(REF, quotes, flat_curve(0.03, "2025-01-06"), recovery, 3, 2, None, 1)


@pytest.mark.parametrize("quotes, recovery, text", [
    ('{"1Y":100}', 1.2, "recovery rate 1.2 is outside [0, 1)"),  # once built, with negative hazards
    ('{"1Y":100}', -0.1, "recovery rate -0.1 is outside [0, 1)"),
    ('{"1Y":100}', 1.0, "recovery rate 1 is outside [0, 1)"),
    ('{"1Y":100}', math.nan, "recovery rate nan is outside [0, 1)"),
    ('{"1Y":-5}', 0.4, "spread of tenor 1Y must be a number of basis points >= 0: -5"),
], ids=["above one", "negative", "one", "nan", "negative spread"])
def test_out_of_range_inputs_raise_naming_them(quotes, recovery, text):
    with pytest.raises((RuntimeError, ValueError)) as caught:
        credit(quotes, recovery)
    assert text in str(caught.value)


def test_a_recovery_near_one_still_calibrates():
    # 100 bp at 99 % recovery needs a hazard near s / (1 - R) = 1; the Newton steps alone gave up.
    curve = credit('{"1Y":100}', 0.99)
    assert 0.9 < curve.HazardRate(1.0) < 1.1
