#!/usr/bin/env python3
"""Runs scripts/check_code_shape.py over small trees made here (a long file with and without its
reason, a long function off the list, one on the list that grew, one on the list that was cut, an
empty catch of each kind with and without its comment) and checks its verdicts and its exit status."""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_code_shape.py")


def function(name, lines):
    """A C++ function of exactly LINES lines, signature to closing brace."""
    body = "".join(f"    x += {i};\n" for i in range(lines - 3))
    return f"int {name}(int x) {{\n{body}    return x;\n}}\n"


def run(tree, *allow):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        args = [a for name in allow for a in ("--allow", name)] or ["--allow", "unused=1000"]
        done = subprocess.run([sys.executable, CHECKER, *args, root], capture_output=True, text=True)
        return done.returncode, done.stdout.replace(root + os.sep, "")


def main():
    try:
        import lizard  # noqa: F401
    except ImportError:
        print("skipped: the lizard package is not installed (pip install lizard)")
        return 77
    failures, checks = [], []

    def expect(what, ok):
        checks.append(what)
        if not ok:
            failures.append(what)

    filler = "".join(f"int v{i} = {i};\n" for i in range(1001))
    long_function = function("tooLong", 151)
    code, out = run({"src/kez/a/Long.cpp": filler, "src/kez/a/Ok.cpp": "// Long file: one table.\n" + filler,
                     "python/b/Old.i": "// One file over a thousand lines on purpose: a reason.\n" + filler,
                     "python/b/Fn.cpp": long_function, "src/kez/a/Short.cpp": function("fine", 150)},
                    "unused=1000")
    expect("a long file without its reason is reported", "src/kez/a/Long.cpp:1: 1001 lines" in out)
    expect("a long file with a reason passes", "Ok.cpp" not in out and "Old.i" not in out)
    expect("a function of 151 lines off the list is reported", "python/b/Fn.cpp:1: tooLong has 151 lines" in out)
    expect("a function of 150 lines passes", "fine" not in out)
    expect("a stale entry of the list is reported", "unused is no longer over" in out)
    expect("findings fail the check", code == 1)

    code, out = run({"src/kez/a/Fn.cpp": function("grown", 170) + function("kept", 160)}, "grown=169", "kept=160")
    expect("a listed function grown past its figure is reported", "grown has 170 lines, more than the 169" in out)
    expect("a listed function within its figure passes", "kept has" not in out)
    expect("a grown function fails the check", code == 1)

    code, out = run({"src/kez/a/Fn.cpp": function("kept", 160), "python/x.i": "%module x\n"}, "kept=200")
    expect("a clean tree passes", code == 0 and "0 finding(s)" in out)

    silent = "void f() {\n    try {\n        g();\n    } catch (...) {\n    }\n}\n"
    said = "void f() {\n    try {\n        g();\n    } catch (...) {\n        // A destructor: nothing may leave it.\n    }\n}\n"
    code, out = run({"src/kez/a/Silent.cpp": silent, "python/b/Said.cpp": said, "src/kez/a/Rethrow.cpp":
                     "void f() {\n    try {\n        g();\n    } catch (...) { throw; }\n}\n"})
    expect("an empty catch-all without a comment is reported", "src/kez/a/Silent.cpp:4: an empty catch (...)" in out)
    expect("a commented or non-empty catch-all passes", "Said.cpp" not in out and "Rethrow.cpp" not in out)
    expect("an empty catch-all fails the check", code == 1)

    # Whatever it catches: a typed empty catch is as silent as a catch-all.
    for caught, name in (("const std::exception&", "Exception"), ("const char*", "Text"),
                         ("const kez::Error& e", "Named"), ("...", "All")):
        empty = f"void f() {{\n    try {{\n        g();\n    }} catch ({caught}) {{}}\n}}\n"
        commented = f"void f() {{\n    try {{\n        g();\n    }} catch ({caught}) {{\n        // Why.\n    }}\n}}\n"
        code, out = run({f"src/kez/a/{name}.cpp": empty, f"python/b/{name}Said.cpp": commented})
        expect(f"an empty catch ({caught}) is reported",
               f"src/kez/a/{name}.cpp:4: an empty catch ({caught}) with no comment" in out and code == 1)
        expect(f"a commented catch ({caught}) passes", f"{name}Said.cpp" not in out)

    for what in failures:
        print("FAILED:", what)
    print(f"{len(checks)} checks passed" if not failures else f"{len(failures)} of {len(checks)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
