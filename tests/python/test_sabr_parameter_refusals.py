"""SABR parameters outside their ranges are refused by name, as QuantLib's sabrVolatility refuses
them: rho outside (-1, 1), beta outside [0, 1], alpha at or below 0 (each gave a number before)."""
import math

import pytest

import kez


@pytest.mark.parametrize("alpha, rho, beta, named", [
    (0.02, 1.5, 0.5, "rho"),       # gave 0.15603
    (0.02, -1.0, 0.5, "rho"),
    (0.02, 0.2, 1.5, "beta"),      # gave 0.02371
    (0.02, 0.2, -0.1, "beta"),
    (-0.02, 0.2, 0.5, "alpha"),    # gave 0.00447
    (0.0, 0.2, 0.5, "alpha"),
    (math.nan, 0.2, 0.5, "alpha"),
])
def test_out_of_range_parameters_raise_value_error_naming_them(alpha, rho, beta, named):
    with pytest.raises(ValueError, match=named):
        kez.shiftedSabrVol(0.04, 0.03, 1.0, alpha, rho, 0.3, beta, 0.0, False)


def test_range_ends_that_are_valid_still_give_a_vol():
    # beta 0 and 1 are the normal and lognormal backbones; at the money with nu 0 and beta 1 the
    # lognormal vol is alpha itself (Hagan's expansion: alpha (1 + (2 - 3 rho^2) nu^2 T / 24 ...)).
    assert kez.shiftedSabrVol(0.03, 0.03, 1.0, 0.2, 0.0, 0.0, 1.0, 0.0, False) == pytest.approx(0.2, rel=1e-6)
    assert kez.shiftedSabrVol(0.03, 0.03, 1.0, 0.006, 0.0, 0.3, 0.0, 0.0, False) > 0.0
