"""The build backend behind `pip install .`: the project's own CMake build, then a wheel of the
Python module made from what `cmake --install` lays out.

The wheel holds one package folder, `kez/`: the generated module as `kez/__init__.py`, the
extension `_kez`, `libkezpy` and `libkez` beside it (found through their `$ORIGIN` run paths) and
the sample `Holidays.txt`, which the library finds next to itself.

The build folder is the `build-dir` config setting, else KEZ_BUILD_DIR, else `build/` in the source
tree (the folder scripts/setup.sh builds). A folder that is already configured is only brought up
to date, so a tree that has been built is packed without compiling again; a new one is configured
as scripts/setup.sh does. Only the standard library is used, so nothing is fetched to build.
"""
import base64
import csv
import hashlib
import io
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from pathlib import Path

_ROOT = Path(__file__).resolve().parents[2]
_NAME = "kez"


def _version():
    text = (_ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*kez\s+VERSION\s+([0-9.]+)", text)
    if not found:
        raise RuntimeError("kez build backend: no project version in " + str(_ROOT / "CMakeLists.txt"))
    return found.group(1)


def _setting(config_settings, name):
    if not config_settings:
        return None
    value = config_settings.get(name)
    if isinstance(value, list):
        value = value[-1] if value else None
    return value


def _build_dir(config_settings):
    chosen = _setting(config_settings, "build-dir") or os.environ.get("KEZ_BUILD_DIR") or str(_ROOT / "build")
    path = Path(chosen)
    return path if path.is_absolute() else (_ROOT / path)


def _python():
    # Inside a virtual environment the interpreter is a link to the base one; CMake must see the base
    # interpreter, whose headers and library the module is built against.
    return os.path.realpath(getattr(sys, "_base_executable", None) or sys.executable)


def _run(command):
    print("kez build backend: " + " ".join(str(c) for c in command), flush=True)
    subprocess.run([str(c) for c in command], check=True)


def _cached_python_version(build):
    cache = build / "CMakeCache.txt"
    found = re.search(r"^Python3_EXECUTABLE:[A-Z]+=(.*)$", cache.read_text(encoding="utf-8", errors="replace"), re.M)
    if not found:
        return None
    probe = subprocess.run([found.group(1), "-c", "import sys; print('%d.%d' % sys.version_info[:2])"],
                           capture_output=True, text=True)
    return probe.stdout.strip() if probe.returncode == 0 else None


def _build_and_stage(build, stage):
    if not (build / "CMakeCache.txt").exists():
        _run(["cmake", "-S", _ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
              "-DPython3_EXECUTABLE=" + _python()])
    ours = "%d.%d" % sys.version_info[:2]
    theirs = _cached_python_version(build)
    if theirs is not None and theirs != ours:
        raise RuntimeError(f"kez build backend: {build} builds the module for Python {theirs}, "
                           f"not for this Python {ours}; name another build-dir")
    # The module target pulls in the library and the binding support: everything the install copies.
    _run(["cmake", "--build", build, "--target", "kez_python"])
    _run(["cmake", "--install", build, "--prefix", stage, "--strip"])


def _find_one(stage, pattern):
    found = sorted(stage.rglob(pattern))
    if not found:
        raise RuntimeError(f"kez build backend: cmake --install laid out no {pattern} under {stage}")
    return found[0]


def _soname(path):
    listing = subprocess.run(["readelf", "-d", str(path.resolve())], capture_output=True, text=True)
    found = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", listing.stdout)
    return found.group(1) if listing.returncode == 0 and found else path.name


def _tag():
    python = "cp%d%d" % sys.version_info[:2]
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{python}-{platform}"


def _metadata():
    readme_summary = "A C++17 quantitative-finance analytics library with its Python module"
    return (f"Metadata-Version: 2.1\nName: {_NAME}\nVersion: {_version()}\nSummary: {readme_summary}\n"
            f"Requires-Python: =={sys.version_info[0]}.{sys.version_info[1]}.*\n")


def _wheel_file():
    return f"Wheel-Version: 1.0\nGenerator: kez_wheel_backend\nRoot-Is-Purelib: false\nTag: {_tag()}\n"


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return [name, "sha256=" + digest, str(len(data))]


def _write_wheel(wheel_directory, files):
    """files: (name inside the wheel, bytes, executable) in order."""
    distinfo = f"{_NAME}-{_version()}.dist-info"
    files = list(files) + [(f"{distinfo}/METADATA", _metadata().encode(), False),
                           (f"{distinfo}/WHEEL", _wheel_file().encode(), False),
                           (f"{distinfo}/top_level.txt", b"kez\n", False)]
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for name, data, _ in files:
        writer.writerow(_record_line(name, data))
    writer.writerow([f"{distinfo}/RECORD", "", ""])
    files.append((f"{distinfo}/RECORD", record.getvalue().encode(), False))
    wheel_name = f"{_NAME}-{_version()}-{_tag()}.whl"
    target = Path(wheel_directory) / wheel_name
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as wheel:
        for name, data, executable in files:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = ((0o755 if executable else 0o644) | 0o100000) << 16
            wheel.writestr(info, data)
    return wheel_name


# --- PEP 517 hooks ------------------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    build = _build_dir(config_settings)
    with tempfile.TemporaryDirectory(prefix="kez-wheel-") as temporary:
        stage = Path(temporary) / "prefix"
        _build_and_stage(build, stage)
        module = _find_one(stage, "kez.py")
        extension = _find_one(module.parent, "_kez*.so")
        files = [("kez/__init__.py", module.read_bytes(), False),
                 (f"kez/{extension.name}", extension.read_bytes(), True)]
        for library in ("libkezpy.so", "libkez.so"):
            path = _find_one(stage, library)
            # The link name may lead to a versioned file: the wheel carries the file's content under
            # the name the loader asks for, its SONAME (wheels hold no links).
            files.append((f"kez/{_soname(path)}", path.resolve().read_bytes(), True))
        files.append(("kez/Holidays.txt", _find_one(stage, "Holidays.txt").read_bytes(), False))
        return _write_wheel(wheel_directory, files)


def build_sdist(sdist_directory, config_settings=None):
    # The tracked files of the source tree, as git lists them.
    listed = subprocess.run(["git", "-C", str(_ROOT), "ls-files", "-z"], capture_output=True, check=True).stdout
    base = f"{_NAME}-{_version()}"
    target = Path(sdist_directory) / f"{base}.tar.gz"
    with tarfile.open(target, "w:gz") as archive:
        for name in filter(None, listed.decode().split("\0")):
            path = _ROOT / name
            if path.is_file():
                archive.add(path, arcname=f"{base}/{name}", recursive=False)
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    return target.name


if __name__ == "__main__":  # pragma: no cover - a manual entry: python kez_wheel_backend.py OUTDIR
    print(build_wheel(sys.argv[1] if len(sys.argv) > 1 else "."))
