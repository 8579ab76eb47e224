#!/usr/bin/env python3
"""Checks that the C++ lines changed on this branch follow .clang-format.

    python3 scripts/check_format.py [SOURCE_DIR]

SOURCE_DIR (default: this repository) is a git work tree. The lines compared are those that differ
between the work tree (commits and uncommitted edits alike) and a base: the merge base with main
(a local "main", else "origin/main"), or, where that is the checked-out commit itself (on main),
its first parent, so that a merge is checked for what it brings in. Only those lines are held to
the format (git clang-format --diff); older code keeps its layout until it is edited. The
proposed changes are printed and the exit status is 1 when there are any; "git clang-format BASE"
applies them. Without clang-format, git, a work tree or a base commit the check is skipped with a
message and exit status 77.
"""

import os
import shutil
import subprocess
import sys

SKIPPED = 77
EXTENSIONS = "cpp,hpp,h,cc,cu,cuh,inl"
FOLDERS = ("src", "tests", "bench", "python", "examples")


def git(root, *args):
    result = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def base_commit(root):
    """The commit the changes are counted from, and how it was found; None when there is none."""
    head = git(root, "rev-parse", "--verify", "-q", "HEAD")
    if head is None:
        return None, None
    for ref in ("main", "origin/main"):
        if git(root, "rev-parse", "--verify", "-q", ref + "^{commit}") is None:
            continue
        merge_base = git(root, "merge-base", "HEAD", ref)
        if merge_base and merge_base != head:
            return merge_base, f"the merge base with {ref}"
        break
    parent = git(root, "rev-parse", "--verify", "-q", "HEAD^1")
    return (parent, "the previous commit") if parent else (None, None)


def skip(message):
    print(f"format check skipped: {message}")
    return SKIPPED


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    clang_format = shutil.which("clang-format")
    git_clang_format = shutil.which("git-clang-format")
    if clang_format is None or git_clang_format is None:
        return skip("clang-format is not installed (Debian package clang-format)")
    if shutil.which("git") is None or git(root, "rev-parse", "--is-inside-work-tree") != "true":
        return skip(f"{root} is not a git work tree")
    base, found = base_commit(root)
    if base is None:
        return skip("no commit to compare with (a single or shallow commit)")
    folders = [f for f in FOLDERS if os.path.isdir(os.path.join(root, f))]
    result = subprocess.run([git_clang_format, "--binary", clang_format, "--diff", "--extensions", EXTENSIONS,
                             base, "--", *folders], capture_output=True, text=True, cwd=root)
    short = git(root, "rev-parse", "--short", base)
    if result.returncode not in (0, 1) or (result.returncode == 1 and "diff --git" not in result.stdout):
        print(result.stdout + result.stderr)
        print(f"git clang-format failed against {short} ({found})")
        return 1
    if "diff --git" in result.stdout:
        print(result.stdout, end="")
        print(f"changed lines do not follow .clang-format (compared with {short}, {found}); "
              f"'git clang-format {short}' reformats them")
        return 1
    print(f"changed lines follow .clang-format (compared with {short}, {found})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
