#!/usr/bin/env python3
"""Checks that the C++ lines changed on this branch follow .clang-format.

    python3 scripts/check_format.py [SOURCE_DIR]

SOURCE_DIR (default: this repository) is a git work tree. The lines compared are those that differ
between the work tree (commits and uncommitted edits alike) and a base: the merge base with main
(a local "main", else "origin/main"), or, where that is the checked-out commit itself (on main),
its first parent, so that a merge is checked for what it brings in. Only those lines are held to
the format (git clang-format --diff); older code keeps its layout until it is edited, also when
it moves: a file renamed since the base (git's rename detection) is compared with its old text, so
only the lines its move changed count. The
proposed changes are printed and the exit status is 1 when there are any; "git clang-format BASE"
applies them. Without clang-format, git, a work tree or a base commit the check is skipped with a
message and exit status 77.
"""

import os
import shutil
import subprocess
import sys
import tempfile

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


def with_moves(root, base):
    """BASE, or a commit made here (not on any branch) whose tree is BASE's with the files renamed
    since BASE at their new paths, so that git clang-format sees a moved file's edits, not all of
    its lines, as the change."""
    listing = subprocess.run(["git", "-C", root, "diff", "-M", "--name-status", "-z", "--diff-filter=R", base],
                             capture_output=True, text=True)
    fields = listing.stdout.split("\0") if listing.returncode == 0 else []
    moves = [(fields[i + 1], fields[i + 2]) for i in range(0, len(fields) - 2, 3) if fields[i].startswith("R")]
    if not moves:
        return base
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, GIT_INDEX_FILE=os.path.join(scratch, "index"))

        def run(*args, text=None):
            done = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True, env=env, input=text)
            return done.stdout.strip() if done.returncode == 0 else None

        if run("read-tree", base) is None:
            return base
        entries = []
        for old, new in moves:
            line = run("ls-files", "-s", "--", old)
            if not line:
                continue
            mode, blob = line.split()[:2]
            entries.append(f"0 {'0' * 40}\t{old}")
            entries.append(f"{mode} {blob}\t{new}")
        if run("update-index", "--index-info", text="\n".join(entries) + "\n") is None:
            return base
        tree = run("write-tree")
        commit = tree and run("commit-tree", tree, "-p", base, "-m", "the base with the moves of the change")
        return commit or base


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
                             with_moves(root, base), "--", *folders], capture_output=True, text=True, cwd=root)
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
