#!/usr/bin/env bash
# Sets up, builds and runs the demo: the C++ demo program, then the Python demo and the README walkthrough.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KEZ_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
cd "$root"
"$build/examples/kez_demo"
if [ -f "$build/python/kez.py" ]; then
  for script in demo.py readme_walkthrough.py; do
    if [ -f "$root/examples/$script" ]; then
      PYTHONPATH="$build/python" python3 "$root/examples/$script"
    fi
  done
fi
