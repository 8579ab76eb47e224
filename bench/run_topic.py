#!/usr/bin/env python3
"""Runs the benchmarks of one bench_*.cpp file, from the program that holds them.

    python3 bench/run_topic.py [--build BUILD_DIR] bench_vanilla [benchmark options...]

The benchmark files compile into two programs (bench/CMakeLists.txt): kez_bench, and kez_bench_py
for the bench_py*.cpp files. This picks the program and passes --benchmark_filter with the names
the file registers; further options (--benchmark_repetitions=5, ...) go to the program as they are.
BUILD_DIR defaults to build/ of this repository.
"""

import os
import re
import sys

REGISTER = re.compile(r"^\s*BENCHMARK(?:_TEMPLATE|_CAPTURE)?\(\s*(\w+)", re.MULTILINE)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build")
    args = argv[1:]
    if len(args) >= 2 and args[0] == "--build":
        build, args = args[1], args[2:]
    elif args and args[0].startswith("--build="):
        build, args = args[0].split("=", 1)[1], args[1:]
    if not args or args[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    topic = os.path.splitext(os.path.basename(args[0]))[0]
    source = os.path.join(here, topic + ".cpp")
    if not os.path.isfile(source):
        print(f"no benchmark file {source}", file=sys.stderr)
        return 2
    with open(source, encoding="utf-8") as f:
        names = sorted(set(REGISTER.findall(f.read())))
    if not names:
        print(f"{source} registers no benchmark", file=sys.stderr)
        return 2
    program = os.path.join(build, "bench", "kez_bench_py" if topic.startswith("bench_py") else "kez_bench")
    if not os.access(program, os.X_OK):
        print(f"{program} is not built (ninja -C {build} {os.path.basename(program)})", file=sys.stderr)
        return 2
    command = [program, "--benchmark_filter=^(" + "|".join(names) + ")(/|$)"] + args[1:]
    sys.stdout.flush()
    os.execv(program, command)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
