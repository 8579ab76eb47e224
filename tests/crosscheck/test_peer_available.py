"""The peer library the cross-checks compare with. Without it every row is left out and this test
reports the skip, so that a machine without QuantLib shows it instead of passing quietly."""
import pytest

from conftest import QL_ERROR


def test_quantlib_is_importable():
    if QL_ERROR is not None:
        pytest.skip(f"QuantLib cannot be imported ({QL_ERROR}): the cross-checks against it did not run; "
                    "scripts/setup.sh installs it")
    import QuantLib as ql

    assert ql.Date(29, 2, 2024).isEndOfMonth(ql.Date(29, 2, 2024))
