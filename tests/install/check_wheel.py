"""`pip wheel` of the source tree against the build folder ctest runs in (nothing compiled again), then
the wheel installed into a fresh virtual environment and imported there with no environment help:
the module, its libraries and the holiday sample all come from the environment.

    check_wheel.py SOURCE_DIR BUILD_DIR WORK_DIR [SANITIZER_PRELOAD [NAME=VALUE]]
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

IMPORT_CHECK = r"""
import sys
import kez
print('module: ' + kez.__file__)
calendar = kez.MCalendar('USD')
print('business day after 2024-07-03: ' + calendar.AddBusinessDays('2024-07-03', 1, 'USD'))
with open('/proc/self/maps') as maps:
    loaded = sorted({line.split()[-1] for line in maps if '/libkez' in line or '/_kez' in line})
for path in loaded:
    print('loaded: ' + path)
"""


def clean_environment():
    env = dict(os.environ)
    for name in ("KEZ_HOLIDAYS_PATH", "PYTHONPATH", "PYTHONHOME", "LD_LIBRARY_PATH", "LD_PRELOAD",
                 "VIRTUAL_ENV", "PIP_REQUIRE_VIRTUALENV", "KEZ_BUILD_DIR"):
        env.pop(name, None)
    return env


def run(what, command, env, cwd):
    done = subprocess.run([str(c) for c in command], env=env, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"FAIL: {what} ({done.returncode})\n{done.stdout}\n{done.stderr}")
        sys.exit(1)
    return done.stdout + done.stderr


def main():
    source, build, work = (Path(a).resolve() for a in sys.argv[1:4])
    preload = sys.argv[4] if len(sys.argv) > 4 else ""
    extra = sys.argv[5] if len(sys.argv) > 5 else ""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    env = clean_environment()

    log = run("pip wheel", [sys.executable, "-m", "pip", "wheel", "-v", "--no-deps", "--no-cache-dir",
                            "-w", work / "dist", "--config-settings", f"build-dir={build}", source], env, work)
    # The tree is already built: packing must compile nothing.
    for word in ("Building CXX", "Linking CXX", "Swig compile"):
        if word in log:
            print(f"FAIL: pip wheel compiled ('{word}'):\n{log}")
            sys.exit(1)
    wheels = sorted((work / "dist").glob("kez-*.whl"))
    if len(wheels) != 1:
        print(f"FAIL: expected one wheel, found {wheels}\n{log}")
        sys.exit(1)

    venv = work / "venv"
    run("creating the virtual environment", [sys.executable, "-m", "venv", venv], env, work)
    python = venv / "bin" / "python"
    run("pip install", [python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", wheels[0]], env, work)

    if preload:
        env["LD_PRELOAD"] = preload
    if "=" in extra:
        name, value = extra.split("=", 1)
        env[name] = value
    # Isolated mode from a folder of its own: neither the source tree nor the build can supply anything.
    output = run("importing the installed module", [python, "-I", "-c", IMPORT_CHECK], env, work)
    site = Path(run("site folder", [python, "-I", "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
                    env, work).strip().splitlines()[-1]).resolve()
    lines = output.splitlines()
    module = [line[len("module: "):] for line in lines if line.startswith("module: ")]
    if not module or Path(module[0]).resolve() != site / "kez" / "__init__.py":
        print(f"FAIL: kez was not imported from {site}/kez:\n{output}")
        sys.exit(1)
    if "business day after 2024-07-03: 2024-07-05" not in lines:
        print(f"FAIL: the holiday sample was not found (2024-07-04 is a US holiday):\n{output}")
        sys.exit(1)
    loaded = [Path(line[len("loaded: "):]).resolve() for line in lines if line.startswith("loaded: ")]
    if len(loaded) < 3 or any(site not in path.parents for path in loaded):
        print(f"FAIL: expected _kez, libkezpy and libkez loaded from {site}:\n{output}")
        sys.exit(1)
    # The holiday file is the wheel's own: without it the calendar finds none.
    (site / "kez" / "Holidays.txt").rename(work / "Holidays.txt")
    missing = subprocess.run([python, "-I", "-c", "import kez; kez.MCalendar('USD')"], env=env, cwd=work,
                             capture_output=True, text=True)
    if missing.returncode == 0:
        print("FAIL: a holiday file outside the environment was found")
        sys.exit(1)
    print(f"ok: {wheels[0].name} ({wheels[0].stat().st_size // 1024} KiB) installs and imports")


if __name__ == "__main__":
    main()
