#!/usr/bin/env bash
# Builds kez with a sanitizer and runs the whole ctest suite (C++ and Python) there:
#   bash scripts/sanitize.sh [address|thread]     (default: address)
# "address" (AddressSanitizer with the undefined-behaviour checks) builds into ./build-asan,
# "thread" (ThreadSanitizer) into ./build-tsan. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL
# bound the build's and the run's parallelism. Not part of the CI run: sanitized runs are slow.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-address}"
case "$kind" in
  address) build="$root/build-asan" ;;
  thread) build="$root/build-tsan" ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
KEZ_BUILD_DIR="$build" KEZ_CMAKE_ARGS="-DKEZ_SANITIZE=$kind -DKEZ_BUILD_BENCH=OFF" bash "$root/scripts/setup.sh"
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
