#!/usr/bin/env python3
"""Checks that the C++ lines changed on this branch name a function's parameters as its other
declarations do (clang-tidy's readability-inconsistent-declaration-parameter-name).

    python3 scripts/check_parameter_names.py SOURCE_DIR [BUILD_DIR]

SOURCE_DIR is a git work tree; the changed lines are counted from the same base as the format
check (scripts/check_format.py). Each changed source (a .cpp, or the .cpp beside a changed header)
is given to clang-tidy with the flags the build compiles it with (BUILD_DIR/compile_commands.json,
also through the unity batches that include it; else the library's include folder), and a finding
counts when it, or the note that shows the other declaration, lies on a changed line. Findings
are printed and the exit status is 1 when there is any. Without clang-tidy, git, a work tree or a
base commit the check is skipped with exit status 77.
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_format import FOLDERS, SKIPPED, base_commit, git  # noqa: E402

CHECK = "readability-inconsistent-declaration-parameter-name"
DIAGNOSTIC = re.compile(r"^(?P<path>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): (?P<kind>warning|error|note): (?P<text>.*)$")
HUNK = re.compile(r"^@@ -\d+(?:,\d+)? \+(\d+)(?:,(\d+))? @@")
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ", "-x"}


def changed_lines(root, base):
    """Path (absolute) -> set of line numbers changed since BASE, for C++ files of FOLDERS."""
    diff = subprocess.run(["git", "-C", root, "diff", "-U0", "--no-color", "-M", base, "--", *FOLDERS],
                          capture_output=True, text=True).stdout
    lines, path = {}, None
    for row in diff.splitlines():
        if row.startswith("+++ "):
            name = row[4:]
            path = None if name == "/dev/null" else os.path.join(root, name[2:] if name.startswith("b/") else name)
        elif path and (m := HUNK.match(row)):
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines.setdefault(path, set()).update(range(start, start + count))
    untracked = git(root, "ls-files", "--others", "--exclude-standard", "--", *FOLDERS) or ""
    for name in untracked.splitlines():
        path = os.path.join(root, name)
        with open(path, encoding="utf-8", errors="replace") as f:
            lines[path] = set(range(1, f.read().count("\n") + 2))
    return {p: s for p, s in lines.items() if p.endswith((".cpp", ".hpp", ".h", ".cc", ".inl"))}


def compile_flags(build):
    """Source path -> the compiler's arguments for it (without the compiler, outputs and the file)."""
    path = os.path.join(build, "compile_commands.json") if build else ""
    if not os.path.isfile(path):
        return {}
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    flags = {}
    for entry in entries:
        words = entry.get("arguments") or shlex.split(entry["command"])
        keep, skip = [], False
        for word in words[1:]:
            if skip:
                skip = False
            elif word in DROPPED_WITH_VALUE:
                skip = True
            elif word in ("-c", entry["file"]) or word.startswith(("-MD", "-MMD", "-W", "-f", "-g", "-O")):
                continue
            elif os.path.basename(word) in ("c++", "g++", "gcc", "cc", "ccache"):
                continue
            else:
                keep.append(word)
        source = os.path.normpath(os.path.join(entry.get("directory", ""), entry["file"]))
        flags[source] = keep
        if "Unity" in source and os.path.isfile(source):
            with open(source, encoding="utf-8", errors="replace") as f:
                for included in re.findall(r'#include\s+"([^"]+)"', f.read()):
                    flags.setdefault(os.path.normpath(included), keep)
    return flags


def sources_to_check(changed):
    todo = set()
    for path in changed:
        if path.endswith((".cpp", ".cc")):
            todo.add(path)
        else:
            partner = os.path.splitext(path)[0] + ".cpp"
            if os.path.isfile(partner):
                todo.add(partner)
    return sorted(p for p in todo if os.path.isfile(p))


def tidy(clang_tidy, root, source, flags):
    fallback = ["-std=c++17", "-I" + os.path.join(root, "src")]
    command = [clang_tidy, "--quiet", f"-checks=-*,{CHECK}", f"-header-filter={re.escape(root)}/.*", source, "--",
               *(flags or fallback), "-Wno-everything"]
    done = subprocess.run(command, capture_output=True, text=True, cwd=root)
    return done.stdout


def findings(output, changed):
    """The check's warnings (with their notes) that touch a changed line."""
    found, current = [], None
    for row in output.splitlines():
        m = DIAGNOSTIC.match(row)
        if not m:
            continue
        where = (os.path.normpath(m.group("path")), int(m.group("line")))
        if m.group("kind") == "warning":
            current = {"rows": [row], "ours": CHECK in row, "touches": in_changed(where, changed)}
            found.append(current)
        elif m.group("kind") == "note" and current is not None:
            current["rows"].append(row)
            current["touches"] = current["touches"] or in_changed(where, changed)
    return ["\n".join(f["rows"]) for f in found if f["ours"] and f["touches"]]


def in_changed(where, changed):
    path, line = where
    return line in changed.get(path, ())


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    build = os.path.abspath(argv[2]) if len(argv) > 2 else None
    clang_tidy = shutil.which("clang-tidy")
    if clang_tidy is None:
        print("parameter-name check skipped: clang-tidy is not installed (Debian package clang-tidy)")
        return SKIPPED
    if shutil.which("git") is None or git(root, "rev-parse", "--is-inside-work-tree") != "true":
        print(f"parameter-name check skipped: {root} is not a git work tree")
        return SKIPPED
    base, found_by = base_commit(root)
    if base is None:
        print("parameter-name check skipped: no commit to compare with (a single or shallow commit)")
        return SKIPPED
    changed = changed_lines(root, base)
    todo = sources_to_check(changed)
    flags = compile_flags(build)
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        outputs = list(pool.map(lambda s: tidy(clang_tidy, root, s, flags.get(os.path.normpath(s))), todo))
    problems = sorted({f for out in outputs for f in findings(out, changed)})
    short = git(root, "rev-parse", "--short", base)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} changed declaration(s) name their parameters unlike another declaration "
              f"(compared with {short}, {found_by})")
        return 1
    print(f"parameter names agree in the changed lines of {len(todo)} source(s) (compared with {short}, {found_by})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
