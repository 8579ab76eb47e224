#!/usr/bin/env python3
"""Runs scripts/check_format.py in a small git repository made here, under the project's
.clang-format: old unformatted code on main, then a branch and a merge that add lines, formatted or
not, and a move of an old file with one line changed, and checks which lines it holds to the
format, the base it names, and its exit status. Without
clang-format on the path the check says it is skipped."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "..", "scripts", "check_format.py")
STYLE = os.path.join(HERE, "..", "..", ".clang-format")
ENV = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
           GIT_COMMITTER_EMAIL="t@example.org", GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1")

OLD = "int  old( ){return 1;}\n"  # unformatted, on main before the branch
GOOD = "int good() { return 2; }\n"
BAD = "int  bad( ){return 3;}\n"


def git(root, *args):
    subprocess.run(["git", "-C", root, *args], check=True, capture_output=True, env=ENV)


def append(root, text):
    with open(os.path.join(root, "src", "a.cpp"), "a", encoding="utf-8") as f:
        f.write(text)


def run_checker(root, path=None):
    env = dict(ENV, PATH=path) if path is not None else ENV
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, env=env)


def expect(result, status, words, flagged):
    assert result.returncode == status, result
    for word in words:
        assert word in result.stdout, (word, result.stdout)
    for line, shown in ((OLD, False), (BAD, flagged)):
        assert (f"-{line.strip()}" in result.stdout) == shown, (line, result.stdout)


def main():
    if shutil.which("clang-format") is None or shutil.which("git-clang-format") is None:
        print("clang-format is not installed: the format check's own check is left out")
        return 0
    with tempfile.TemporaryDirectory() as root:
        git(root, "init", "-q", "-b", "main")
        os.makedirs(os.path.join(root, "src"))
        shutil.copy(STYLE, os.path.join(root, ".clang-format"))
        append(root, OLD)
        git(root, "add", ".")
        git(root, "commit", "-q", "-m", "old code")
        git(root, "checkout", "-q", "-b", "work")

        cases = [
            # (what changes, status, words in the output, the bad line flagged)
            (lambda: (append(root, GOOD), git(root, "commit", "-qam", "good")), 0,
             ["changed lines follow", "the merge base with main"], False),
            (lambda: append(root, BAD), 1, ["src/a.cpp", "the merge base with main", "git clang-format"], True),
            (lambda: (git(root, "commit", "-qam", "bad"), git(root, "checkout", "-q", "main"),
                      git(root, "merge", "-q", "--no-ff", "-m", "merge work", "work")), 1,
             ["src/a.cpp", "the previous commit"], True),
        ]
        for change, status, words, flagged in cases:
            change()
            expect(run_checker(root), status, words, flagged)

        # A moved file is held only to the lines its move changed: the old unformatted line moves
        # with it unflagged, a bad line added in the same change is flagged.
        git(root, "checkout", "-q", "-b", "move")
        os.makedirs(os.path.join(root, "src", "sub"))
        git(root, "mv", "src/a.cpp", "src/sub/a.cpp")
        with open(os.path.join(root, "src", "sub", "a.cpp"), "a", encoding="utf-8") as f:
            f.write(GOOD)
        git(root, "commit", "-qam", "move")
        expect(run_checker(root), 0, ["changed lines follow", "the merge base with main"], False)
        with open(os.path.join(root, "src", "sub", "a.cpp"), "a", encoding="utf-8") as f:
            f.write(BAD)
        expect(run_checker(root), 1, ["src/sub/a.cpp", "the merge base with main"], True)
        git(root, "checkout", "-q", "--", ".")
        git(root, "checkout", "-q", "main")

        # With only git on the path the check is skipped, saying why.
        bare = os.path.join(root, "bin")
        os.makedirs(bare)
        os.symlink(shutil.which("git"), os.path.join(bare, "git"))
        result = run_checker(root, path=bare)
        assert result.returncode == 77, result
        assert result.stdout.startswith("format check skipped: clang-format is not installed"), result.stdout
    print("the format check holds changed lines, and only those, to .clang-format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
