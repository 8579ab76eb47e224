#!/usr/bin/env bash
# Sets up, builds and runs the demo: the C++ demo program, then the Python one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KEZ_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
cd "$root"
"$build/examples/kez_demo"
if [ -f "$build/python/kez.py" ] && [ -f "$root/examples/demo.py" ]; then
  PYTHONPATH="$build/python" python3 "$root/examples/demo.py"
fi
