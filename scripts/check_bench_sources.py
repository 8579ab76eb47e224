#!/usr/bin/env python3
"""Checks the rules that let the benchmark files share unity batches (see bench/CMakeLists.txt).

    python3 scripts/check_bench_sources.py [BENCH_DIR]

For every BENCH_DIR/bench_*.cpp (default: bench/ of this repository): its code after the includes
sits inside "namespace { namespace <file_name> {", so no name or "using namespace" reaches the
other files of its batch, and no include follows; a macro it defines is #undef'd in it; and each
benchmark it registers (BENCHMARK(name), BENCHMARK_TEMPLATE(name, ...), BENCHMARK_CAPTURE(name,
label, ...)) has a name no other file registers. Faults are reported as "file:line: ..."; the exit status is 1 when
there is any.
"""

import os
import re
import sys

OPEN = re.compile(r"^namespace\s*\{\s*$")
CLOSE_NAMED = re.compile(r"^\}\s*//\s*namespace\s+(\w+)\s*$")
CLOSE = re.compile(r"^\}\s*//\s*namespace\s*$")
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)")
UNDEF = re.compile(r"^\s*#\s*undef\s+(\w+)")
INCLUDE = re.compile(r"^\s*#\s*include\b")
REGISTER = re.compile(r"\bBENCHMARK(_TEMPLATE|_CAPTURE)?\(\s*(\w+)(?:\s*,\s*(\w+))?")


def strip_comment(line):
    return line.split("//", 1)[0].strip()


def check_file(path, faults, registered):
    name = os.path.splitext(os.path.basename(path))[0]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    # The wrapper opens with the first code line that is no preprocessor line.
    start = None
    for i, line in enumerate(lines):
        code = strip_comment(line)
        if not code or code.startswith("#"):
            continue
        following = strip_comment(lines[i + 1]) if i + 1 < len(lines) else ""
        if OPEN.match(code) and following == f"namespace {name} {{":
            start = i + 2
        elif OPEN.match(code) and re.match(r"^namespace\s+\w+\s*\{$", following):
            faults.append(f"{path}:{i + 2}: \"{following}\" is not named after the file ({name})")
        else:
            faults.append(f"{path}:{i + 1}: code before \"namespace {{ namespace {name} {{\"")
        break
    if start is None:
        if not any(f.startswith(f"{path}:") for f in faults):
            faults.append(f"{path}:1: no \"namespace {{ namespace {name} {{\" after the includes")
        return
    # ...and closes with its last code lines.
    tail = [(i, line.strip()) for i, line in enumerate(lines) if line.strip()]
    if len(tail) < 2 or not CLOSE.match(tail[-1][1]) or CLOSE_NAMED.match(tail[-2][1]) is None \
            or CLOSE_NAMED.match(tail[-2][1]).group(1) != name:
        faults.append(f"{path}:{len(lines)}: the file does not end with \"}}  // namespace {name}\" "
                      "and \"}  // namespace\"")
    defined = {}
    for i, line in enumerate(lines):
        if i >= start and INCLUDE.match(line):
            faults.append(f"{path}:{i + 1}: an include inside the file's namespace (move it to the top)")
        found = DEFINE.match(line)
        if found:
            defined.setdefault(found.group(1), i + 1)
        found = UNDEF.match(line)
        if found:
            defined.pop(found.group(1), None)
    # Registrations may spread over lines: read the code after the includes as one text.
    code = "\n".join(strip_comment(line) if i >= start else "" for i, line in enumerate(lines))
    for found in REGISTER.finditer(code):
        kind, func, label = found.groups()
        line = code.count("\n", 0, found.start()) + 1
        benchmark = f"{func}/{label}" if kind == "_CAPTURE" and label else func
        if benchmark in registered:
            faults.append(f"{path}:{line}: {benchmark} is registered in {registered[benchmark]} too")
        else:
            registered[benchmark] = f"{os.path.basename(path)}:{line}"
    for macro, line in defined.items():
        faults.append(f"{path}:{line}: macro {macro} is not #undef'd at the end of the file")


def main(argv):
    bench_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench")
    files = sorted(os.path.join(bench_dir, f) for f in os.listdir(bench_dir)
                   if f.startswith("bench_") and f.endswith(".cpp"))
    if not files:
        print(f"{bench_dir}: no bench_*.cpp")
        return 1
    faults, registered = [], {}
    for path in files:
        check_file(path, faults, registered)
    for fault in faults:
        print(fault)
    print(f"{len(files)} files, {len(registered)} benchmarks, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
