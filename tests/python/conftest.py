import re

import pytest

LOCATION = re.compile(r" \([^()]*, l\.-?\d+\)$")


def strip_location(text):
    """The message of a located library error, without the trailing "(function: file, l.N)"."""
    return LOCATION.sub("", str(text))


def pytest_sessionfinish(session, exitstatus):
    # A run that collects nothing means the suites were not found; that must fail, not pass quietly.
    if exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
