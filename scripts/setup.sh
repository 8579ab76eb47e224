#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds kez into ./build.
# Quiet and quick when everything is already there. KEZ_BUILD_DIR names another build folder (inside
# the source tree or not); KEZ_CMAKE_ARGS adds configure options (and configures again).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KEZ_BUILD_DIR:-$root/build}"

packages=(g++ cmake ninja-build ccache pkg-config
          libboost-dev libboost-random-dev nlohmann-json3-dev libyaml-cpp-dev
          libspdlog-dev libfmt-dev libeigen3-dev libfftw3-dev libnlopt-dev libnlopt-cxx-dev
          libcjson-dev swig python3-dev python3.11-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          # the format and parameter-name checks of changed lines (git clang-format, clang-tidy)
          clang-format clang-tidy
          # the report check loads the HTML VaR reports, whose headings are Chinese, in headless chromium
          chromium fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! python3 -c "import pytest" 2>/dev/null; then
  echo "setup: installing pytest"
  python3 -m pip install -q pytest 2>/dev/null || python3 -m pip install -q --break-system-packages pytest
fi
# The shape check of the sources (tests/checks) measures functions with lizard.
if ! python3 -c "import lizard" 2>/dev/null; then
  echo "setup: installing lizard (Python package, the shape check only)"
  python3 -m pip install -q lizard 2>/dev/null || python3 -m pip install -q --break-system-packages lizard
fi
# The peer library of the cross-check suite (tests/crosscheck); the library itself never links it.
if ! python3 -c "import QuantLib" 2>/dev/null; then
  echo "setup: installing QuantLib (Python wheel, tests only)"
  python3 -m pip install -q QuantLib==1.44 2>/dev/null || python3 -m pip install -q --break-system-packages QuantLib==1.44
fi
# The Monte Carlo peer of the cross-checks whose products have no closed form (tests/crosscheck).
if ! python3 -c "import numpy" 2>/dev/null; then
  echo "setup: installing numpy (tests only)"
  python3 -m pip install -q numpy 2>/dev/null || python3 -m pip install -q --break-system-packages numpy
fi

# Where nvcc builds the kernels, the kernel check reads the library's device code with cuobjdump,
# which the toolkit here lacks; NVIDIA's wheel ships it.
if command -v nvcc >/dev/null 2>&1 || [ -x /usr/local/cuda/bin/nvcc ]; then
  if ! command -v cuobjdump >/dev/null 2>&1 && [ ! -x /usr/local/cuda/bin/cuobjdump ] &&
     ! python3 -c "import sysconfig, os, sys; sys.exit(0 if os.access(os.path.join(sysconfig.get_paths()['purelib'], 'nvidia', 'cu13', 'bin', 'cuobjdump'), os.X_OK) else 1)"; then
    echo "setup: installing cuobjdump (NVIDIA wheel, kernel check only)"
    python3 -m pip install -q nvidia-cuda-cuobjdump 2>/dev/null || python3 -m pip install -q --break-system-packages nvidia-cuda-cuobjdump
  fi
fi

export CCACHE_BASEDIR="$root"
if [ ! -f "$build/build.ninja" ] || [ -n "${KEZ_CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086 # the options are separate words
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPython3_EXECUTABLE="$(command -v python3)" ${KEZ_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build"
