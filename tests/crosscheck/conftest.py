"""Shared pieces of the cross-checks against QuantLib: the peer's import, the seeded random source,
the number of random cases per row, and date conversions between the two libraries.

The seed is fixed unless KEZ_CROSSCHECK_SEED names one (a failure prints the seed that replays it);
KEZ_CROSSCHECK_SEED=random draws a fresh one. KEZ_CROSSCHECK_CASES raises the counts: a plain
number N multiplies every row's count by N, "x=N" sets each row to N cases.
"""
import os
import random
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

try:
    import QuantLib as ql  # noqa: F401
    QL_ERROR = None
except ImportError as error:  # pragma: no cover - depends on the machine
    QL_ERROR = str(error)

# A fixed seed unless one is named, so that every run of the test command draws the same cases;
# KEZ_CROSSCHECK_SEED=random draws a fresh one (printed, so a failure can be replayed).
_SEED_TEXT = os.environ.get("KEZ_CROSSCHECK_SEED", "").strip()
SEED = (random.SystemRandom().randrange(1, 2**31) if _SEED_TEXT == "random"
        else int(_SEED_TEXT) if _SEED_TEXT else 20261217)


def _case_setting():
    text = os.environ.get("KEZ_CROSSCHECK_CASES", "").strip()
    if not text:
        return 1.0, None
    try:
        if text.startswith("x="):
            return 1.0, int(text[2:])
        return float(text), None
    except ValueError:
        raise pytest.UsageError(f"KEZ_CROSSCHECK_CASES must be a number or x=N, not {text!r}")


MULTIPLIER, FIXED_COUNT = _case_setting()

# Without the peer the rows cannot even be imported: only the file that reports the skip is kept.
collect_ignore = ([name for name in os.listdir(os.path.dirname(os.path.abspath(__file__)))
                   if name.startswith("test_") and name.endswith(".py") and name != "test_peer_available.py"]
                  if QL_ERROR is not None else [])


def cases(base):
    """The number of random cases of a row whose CI count is `base` (at least 200 in CI)."""
    if FIXED_COUNT is not None:
        return FIXED_COUNT
    return max(1, int(round(base * MULTIPLIER)))


def pytest_report_header(config):
    return (f"kez cross-checks: seed {SEED} (KEZ_CROSSCHECK_SEED={SEED} replays it), "
            f"case multiplier {MULTIPLIER}{'' if FIXED_COUNT is None else f', {FIXED_COUNT} cases a row'}")


def pytest_terminal_summary(terminalreporter, exitstatus, config):
    if QL_ERROR is not None:
        terminalreporter.write_line(f"CROSS-CHECKS SKIPPED: QuantLib cannot be imported ({QL_ERROR})", red=True)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call" and report.failed:
        report.sections.append(("cross-check seed", f"replay with KEZ_CROSSCHECK_SEED={SEED} "
                                                     f"(row seed {row_seed(row_id(item))})"))


_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def row_id(node):
    """The row's test id as seen from the repository's top folder, whatever folder pytest runs from
    (pytest's own node id is relative to its root folder, which follows the working folder)."""
    nodeid = node.nodeid
    rel = os.path.relpath(str(node.path), _REPO).replace(os.sep, "/")
    return rel + nodeid[nodeid.index("::"):] if "::" in nodeid else rel


def row_seed(nodeid, seed=None):
    # Each row draws from its own stream, so that adding a row leaves the others' cases unchanged.
    # A row may replay another run's stream by naming that run's seed.
    run = SEED if seed is None else seed
    return (run * 1000003 + sum((i + 1) * ord(c) for i, c in enumerate(nodeid))) % (2**63)


@pytest.fixture
def rng(request):
    """A random source of the row, seeded from the run's seed and the test's id."""
    return random.Random(row_seed(row_id(request.node)))


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
