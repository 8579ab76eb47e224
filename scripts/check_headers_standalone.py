#!/usr/bin/env python3
"""Checks that every library header compiles on its own.

    python3 scripts/check_headers_standalone.py --flags FILE --work DIR [--jobs N] [KEZ_DIR]

For each header under KEZ_DIR (default: src/kez of this repository) a source that includes it twice
is written to DIR (mirroring KEZ_DIR's folders) and parsed with -fsyntax-only, so a header that
leans on an include its user happens to make first, or that lacks its include guard, fails here
rather than in whoever includes it next. FILE holds the compile command, one argument a line:
compiler launcher (if any), compiler, standard, the library's include folders and definitions (the
build writes it). Headers are parsed N at a time (default: CMAKE_BUILD_PARALLEL_LEVEL, else every
core); each failure is reported with the compiler's first lines, and the exit status is 1 when
there is any.
"""

import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HEADERS = (".hpp",)
SHOWN_LINES = 20


def headers_of(kez_dir):
    """The headers under KEZ_DIR as paths relative to its parent ("kez/core/Error.hpp"), sorted."""
    top = os.path.dirname(kez_dir)
    found = []
    for root, _, names in os.walk(kez_dir):
        for name in names:
            if name.endswith(HEADERS):
                found.append(os.path.relpath(os.path.join(root, name), top).replace(os.sep, "/"))
    return sorted(found)


def write_source(work, header):
    """The source that includes the header twice, rewritten only when its text changes so that the
    compiler cache keeps answering for it."""
    path = os.path.join(work, os.path.splitext(header)[0] + ".cpp")
    text = f'#include "{header}"\n#include "{header}"\n'
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return path
    except FileNotFoundError:
        os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def read_command(flags_file):
    with open(flags_file, encoding="utf-8") as f:
        command = [line.rstrip("\n") for line in f if line.strip()]
    if not command:
        raise SystemExit(f"{flags_file}: no compile command in it")
    return command


def default_jobs():
    text = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if text.isdigit() and int(text) > 0:
        return int(text)
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)


def check(kez_dir, command, work, jobs):
    """The headers that do not compile alone as (header, compiler output) pairs, and the count."""
    headers = headers_of(kez_dir)

    def parse(header):
        source = write_source(work, header)
        result = subprocess.run(command + ["-fsyntax-only", source], capture_output=True, text=True)
        return header, result.returncode, result.stdout + result.stderr

    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        results = list(pool.map(parse, headers))
    return [(header, output) for header, status, output in results if status != 0], len(headers)


def main(argv):
    parser = argparse.ArgumentParser(description="Every library header compiles on its own.")
    parser.add_argument("--flags", required=True, help="file with the compile command, one argument a line")
    parser.add_argument("--work", required=True, help="folder for the generated sources")
    parser.add_argument("--jobs", type=int, default=default_jobs())
    parser.add_argument("kez_dir", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "kez"))
    args = parser.parse_args(argv[1:])
    kez_dir = os.path.abspath(args.kez_dir)
    failures, count = check(kez_dir, read_command(args.flags), os.path.abspath(args.work), args.jobs)
    for header, output in failures:
        lines = output.strip().splitlines()
        print(f"{header}: does not compile on its own")
        for line in lines[:SHOWN_LINES]:
            print(f"    {line}")
        if len(lines) > SHOWN_LINES:
            print(f"    ... ({len(lines) - SHOWN_LINES} more lines)")
    if failures:
        print(f"{len(failures)} of {count} headers do not compile on their own")
        return 1
    print(f"{count} headers compile on their own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
