import re

import pytest

LOCATION = re.compile(r" \([^()]*, l\.-?\d+\)$")


# US holidays of 2025: Jan 1 Wed, Jan 20 Mon, Jul 4 Fri, Dec 25 Thu.
US_2025 = '["2025/01/01","2025/01/20","2025/07/04","2025/12/25"]'


@pytest.fixture
def usd():
    """A calendar of the US 2025 holidays, disposed of after the test."""
    import kez

    calendar = kez.MCalendar("", "USD", US_2025)
    yield calendar
    calendar.Dispose()


def strip_location(text):
    """The message of a located library error, without the trailing "(function: file, l.N)"."""
    return LOCATION.sub("", str(text))


def pytest_sessionfinish(session, exitstatus):
    # A run that collects nothing means the suites were not found; that must fail, not pass quietly.
    if exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
