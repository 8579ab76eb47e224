"""The child-interpreter harness of the hostile-argument suites: each argument of an entry in turn takes
wrong Python types, None, malformed, oversized and extreme values and handles of the wrong kind or of
objects that are gone, the others staying valid. Every call must return or raise one of the exceptions
the boundary maps to. The calls run in a child interpreter, so that a crash fails the test instead of
ending the run; the call in progress is written to a file first, to name it then."""
import faulthandler
import gc
import json
import math
import os
import subprocess
import sys

ALLOWED = (TypeError, ValueError, RuntimeError, IndexError, OverflowError)
CALL_LIMIT = 20.0  # seconds one call may take before the child counts it as a hang
KIB = 1 << 10

TEXTS = ["", " ", "\x00", "2025-01-15\x00x", "\ud800", "7" * (256 * KIB), "[" * 100000, "NaN", "%s%n", "1901-01-01",
         "2199-12-31", "1900-12-31", "2025-02-29", "-1Y", "1000Y", "2147483647D", "0D", "ON"]
JSONS = ["[]", "[1,2", '{"a":1}', "[[[]]]", "[null]", "[1e999,-1e999]", '["x"]', "[[null,1],[2]]",
         "[" + ",".join(["0.02"] * 20000) + "]", '["' + "7" * (64 * KIB) + '"]', "[" * 1000 + "]" * 1000]
WRONG = [None, 1.5, b"x", [], {}, object(), 3j]
INTS = [0, 1, -1, 2, 3, 7, 12, 366, 2**31 - 1, 2**31, -(2**31) - 1, 2**64, True]
DOUBLES = [0.0, -0.0, -1.0, 5e-324, 1e308, -1e308, float("nan"), float("inf"), float("-inf"), 100.0, 1e6]
BOOLS = [True, False, 0, 1, 2]
# Handle-like values that are no handle at all, appended to every suite's list of handles.
NOT_HANDLES = [0, 12345, -1, 2**64, "0x1234"]


def hostile(kind, handles):
    if kind == "handle":
        return handles
    values = {"text": TEXTS, "json": JSONS + TEXTS[:6], "int": INTS, "double": DOUBLES, "bool": BOOLS}[kind]
    return list(values) + WRONG


class Caller:
    """Makes the child's calls, naming each in the progress file before it starts."""

    def __init__(self, progress_path):
        self.progress = open(progress_path, "w")
        self.calls = 0
        self.unexpected = []

    def __call__(self, name, target, args):
        self.progress.seek(0)
        self.progress.write(name + "(" + ", ".join(repr(a)[:60] for a in args) + ")")
        self.progress.truncate()
        self.progress.flush()
        faulthandler.dump_traceback_later(CALL_LIMIT, exit=True)
        try:
            target(*args)
        except ALLOWED:
            pass
        except BaseException as error:  # noqa: B902 - anything else is the finding
            self.unexpected.append(f"{name}: {type(error).__name__}: {str(error)[:200]}")
        finally:
            faulthandler.cancel_dump_traceback_later()
        self.calls += 1

    def entries(self, entries, handles):
        """Each entry (name, target, [(kind, valid value), ...]) with its valid arguments, with each
        argument in turn hostile, and with one argument too few and one too many."""
        for name, target, signature in entries:
            base = [value for _, value in signature]
            self(name, target, base)
            for position, (kind, _) in enumerate(signature):
                for value in hostile(kind, handles):
                    args = list(base)
                    args[position] = value
                    self(name, target, args)
            self(name, target, base[:-1])
            self(name, target, base + ["x"])

    def report(self, before, after):
        """Prints the child's findings as the last line of its output, for run_child to read."""
        same = all(a == b or (isinstance(a, float) and math.isnan(a) and math.isnan(b))
                   for a, b in zip(before, after))
        print(json.dumps({"calls": self.calls, "unexpected": self.unexpected[:20], "same": same or [before, after]}))


def gone_handles(makers):
    """The handles of objects made by `makers` (name, factory) and dropped at once."""
    gone = {}
    for name, make in makers:
        obj = make()
        gone[name] = obj.getHandler()
        del obj
    gc.collect()
    return gone


def run_in_scratch(script, tmp_path, arguments):
    """Runs `script` in a child interpreter whose working directory is a folder under tmp_path, so
    that what it writes relative to it (the traces of the models, under data/vAdovaz) stays out of
    the checkout. The module's path is made absolute for the child."""
    scratch = tmp_path / "cwd"
    scratch.mkdir(exist_ok=True)
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(os.path.abspath(p) for p in env.get("PYTHONPATH", "").split(os.pathsep) if p)
    return subprocess.run([sys.executable, os.path.abspath(script), *arguments], capture_output=True, text=True,
                          timeout=600, cwd=str(scratch), env=env)


def run_child(script, tmp_path, least_calls):
    """Runs `script` as a child with a progress file and checks its report: no crash or hang, no
    exception outside ALLOWED, the objects built before answering as before, and at least
    `least_calls` calls made."""
    progress = tmp_path / "progress.txt"
    done = run_in_scratch(script, tmp_path, [str(progress)])
    in_progress = progress.read_text(errors="replace")[:500] if progress.exists() else "(none)"
    assert done.returncode == 0, f"the child ended with {done.returncode} in {in_progress}\n{done.stderr[-3000:]}"
    report = json.loads(done.stdout.strip().splitlines()[-1])
    assert report["unexpected"] == []
    assert report["same"] is True
    assert report["calls"] > least_calls
