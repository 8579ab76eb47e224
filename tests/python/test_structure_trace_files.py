"""The trace report of a scripted structure (trace level 0) and what it finds in the caller's working
directory: a template there is read only when it is a bounded regular file (a FIFO would block the
pricing, a link to a device would fill memory; the built-in template stands in), and the dated trace
folder is not followed when it is a link planted elsewhere. Each case prices in a child interpreter,
so that a blocked open fails by the timeout instead of holding the run."""
import json
import os
import subprocess
import sys
import textwrap
import time

import pytest

CHILD = textwrap.dedent("""
    import json, os, resource, sys
    # A memory cap turns a template read without a bound into a failure; a sanitizer's runtime maps
    # its shadow memory beyond any such cap, and runs without it.
    preload = os.environ.get("LD_PRELOAD", "")
    if "asan" not in preload and "tsan" not in preload:
        resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
    os.environ["KEZ_RUNMODE"] = "CPU"
    import kez
    s = kez.MVAdovazStructure('2025-01-15', 100.0, '2025-01-15', '2026-01-15', 1, 0.05, 0.02, 1.0,
                              '{"2026-01-15": "OPT PAYS MAX(SPOT() - 100, 0)"}', 200, 0.2, '[]', 0, '', -1, 0.05)
    print(json.dumps(s.Price()))
""")


def _price_in(folder):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(os.path.abspath(p) for p in env.get("PYTHONPATH", "").split(os.pathsep) if p)
    done = subprocess.run([sys.executable, "-c", CHILD], cwd=str(folder), env=env, capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.strip().splitlines()[-1]), done.stderr


def _reports(folder):
    return [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.endswith("_vadovaz.md")]


@pytest.mark.parametrize("plant", ["fifo", "device"])
def test_a_template_that_is_no_regular_file_gives_way_to_the_built_in_one(tmp_path, plant):
    template = tmp_path / "scripting_report_template.md"
    if plant == "fifo":
        os.mkfifo(template)
    else:
        os.symlink("/dev/urandom", template)
    price, stderr = _price_in(tmp_path)
    assert price > 0.0
    assert "not a regular file: " + "scripting_report_template.md" in stderr
    reports = _reports(tmp_path / "data" / "vAdovaz")
    assert len(reports) == 1
    assert "%placeholder%" not in open(reports[0], encoding="utf-8").read()


def test_a_linked_dated_trace_folder_is_not_followed(tmp_path):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    work = tmp_path / "work"
    (work / "data" / "vAdovaz").mkdir(parents=True)
    # The dated folder of today, in local time as the structure names it.
    os.symlink(elsewhere, work / "data" / "vAdovaz" / time.strftime("%Y%m%d"))
    price, stderr = _price_in(work)
    assert price > 0.0
    assert os.listdir(elsewhere) == []
    assert "is a symbolic link" in stderr
