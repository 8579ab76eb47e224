#!/usr/bin/env python3
"""Runs scripts/check_headers_standalone.py over a small tree made here, with headers that compile
alone, lean on an include they do not make, lack their guard, or reach another header for what
they need, and checks its verdicts and its exit status.

    check_headers_standalone_test.py COMPILER
"""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_headers_standalone.py")

# (header, text, compiles alone)
TREE = [
    ("kez/core/Good.hpp", '#pragma once\n#include <string>\ninline std::string good() { return "g"; }\n', True),
    ("kez/core/NoInclude.hpp", '#pragma once\ninline std::string lean() { return "l"; }\n', False),
    ("kez/core/NoGuard.hpp", "struct Unguarded {\n    int n = 0;\n};\n", False),
    ("kez/math/detail/Through.hpp", '#pragma once\n#include "kez/core/Good.hpp"\n'
                                    "inline std::size_t through() { return good().size(); }\n", True),
    ("kez/math/Guarded.hpp", "#ifndef KEZ_SAMPLE_GUARDED\n#define KEZ_SAMPLE_GUARDED\nstruct Guarded {};\n#endif\n",
     True),
]
# Files the checker leaves alone: a source that would not compile, and a note.
OTHERS = {"kez/core/Good.cpp": "this is not C++\n", "kez/core/notes.txt": "not a header\n"}


def write(root, name, text):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run_checker(root, compiler):
    flags = os.path.join(root, "command.txt")
    write(root, "command.txt", f"{compiler}\n-std=c++17\n-I{os.path.join(root, 'src')}\n")
    return subprocess.run([sys.executable, CHECKER, "--flags", flags, "--work", os.path.join(root, "work"),
                           "--jobs", "2", os.path.join(root, "src", "kez")], capture_output=True, text=True)


def main(argv):
    compiler = argv[1]
    with tempfile.TemporaryDirectory() as root:
        for name, text, _ in TREE:
            write(os.path.join(root, "src"), name, text)
        for name, text in OTHERS.items():
            write(os.path.join(root, "src"), name, text)
        result = run_checker(root, compiler)
        failing = sorted(name for name, _, alone in TREE if not alone)
        verdicts = [line for line in result.stdout.splitlines() if not line.startswith("    ")]
        expected = [f"{name}: does not compile on its own" for name in failing]
        expected.append(f"{len(failing)} of {len(TREE)} headers do not compile on their own")
        assert result.returncode == 1, result
        assert verdicts == expected, result.stdout
        # The compiler's own words come with each failure.
        assert "string" in result.stdout and "Unguarded" in result.stdout, result.stdout

        # Mended (the include added, the guard put in), the same tree passes.
        write(os.path.join(root, "src"), "kez/core/NoInclude.hpp",
              '#pragma once\n#include <string>\ninline std::string lean() { return "l"; }\n')
        write(os.path.join(root, "src"), "kez/core/NoGuard.hpp", "#pragma once\nstruct Unguarded {\n    int n = 0;\n};\n")
        result = run_checker(root, compiler)
        assert result.returncode == 0, result
        assert result.stdout == f"{len(TREE)} headers compile on their own\n", result.stdout
    print("the standalone-header check judges its sample tree rightly")


if __name__ == "__main__":
    main(sys.argv)
