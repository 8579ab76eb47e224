#!/usr/bin/env python3
"""Runs scripts/check_parameter_names.py in a small repository made here: a branch that renames a
definition's parameter away from its declaration is reported, one that keeps them equal passes, and
a mismatch the branch did not touch is left alone."""

import os
import shutil
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_parameter_names.py")

BASE = {
    "src/kez/a/F.hpp": "#pragma once\nint scale(int count, int factor);\n",
    "src/kez/a/F.cpp": '#include "kez/a/F.hpp"\nint scale(int count, int factor) { return count * factor; }\n',
    "src/kez/a/G.hpp": "#pragma once\nint old(int a);\n",
    "src/kez/a/G.cpp": '#include "kez/a/G.hpp"\nint old(int b) { return b; }\n',
}


def git(root, *args):
    subprocess.run(["git", "-C", root, *args], check=True, capture_output=True)


def run(change):
    with tempfile.TemporaryDirectory() as root:
        git(root, "init", "-q", "-b", "main")
        git(root, "config", "user.email", "t@example.org")
        git(root, "config", "user.name", "t")
        for tree in (BASE, change):
            for rel, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            git(root, "add", "-A")
            git(root, "commit", "-q", "-m", "step")
            if tree is BASE:
                git(root, "checkout", "-q", "-b", "work")
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    if shutil.which("clang-tidy") is None:
        print("skipped: clang-tidy is not installed")
        return 77
    failures, checks = [], []

    def expect(what, ok):
        checks.append(what)
        if not ok:
            failures.append(what)

    renamed = {"src/kez/a/F.cpp": '#include "kez/a/F.hpp"\nint scale(int n, int factor) { return n * factor; }\n'}
    code, out = run(renamed)
    expect("a renamed definition parameter is reported", code == 1 and "('count'), in definition: ('n')" in out)
    # The report quotes paths under the random temporary folder, so match the finding's own text.
    expect("an untouched older mismatch is left alone", "'old'" not in out and "G.cpp" not in out)

    header = {"src/kez/a/F.hpp": "#pragma once\nint scale(int amount, int factor);\n"}
    code, out = run(header)
    expect("a renamed declaration parameter is reported", code == 1 and "'amount'" in out)

    both = {"src/kez/a/F.hpp": "#pragma once\nint scale(int amount, int factor);\n",
            "src/kez/a/F.cpp": '#include "kez/a/F.hpp"\nint scale(int amount, int factor) { return amount * factor; }\n'}
    code, out = run(both)
    expect("names that agree pass", code == 0)

    for what in failures:
        print("FAILED:", what)
    print(f"{len(checks)} checks passed" if not failures else f"{len(failures)} of {len(checks)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
