import pytest

import kez

UNSORTED = '["2026-01-15","2030-01-15","2027-01-15"]'


@pytest.mark.parametrize(
    "dates, offending",
    [
        # Before the check this curve answered 4% at its own 5% pillar on 2030-01-15.
        (UNSORTED, "2027-01-15"),
        ('["2026-01-15","2026-01-15","2027-01-15"]', "2026-01-15"),
    ],
)
def test_out_of_order_pillars_are_refused(dates, offending):
    with pytest.raises(RuntimeError, match=f"pillar date {offending} is not after"):
        kez.MYieldCurve("2025-01-15", dates, "[0.03,0.05,0.04]", 366, 1, 2)


def test_sorted_pillars_answer_their_own_continuous_rates():
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15","2027-01-15","2030-01-15"]', "[0.03,0.04,0.05]", 366, 1, 2)
    assert curve.ZeroRate("2030-01-15") == pytest.approx(0.05, abs=1e-12)
