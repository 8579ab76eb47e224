#!/usr/bin/env bash
# Sets up, builds and runs every test (C++ suites and pytest suites) through ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KEZ_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
