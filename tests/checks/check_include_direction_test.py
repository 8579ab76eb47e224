#!/usr/bin/env python3
"""Runs scripts/check_include_direction.py over small trees made here, with includes that go
down, sideways within a level, and up, between areas and between the folders of an area that has
levels of its own, in the library and in the Python bindings beside it, and checks its verdicts and
its exit status."""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_include_direction.py")

TREE = {
    "CMakeLists.txt": "# bottom up\nset(KEZ_AREA_LEVELS core math  # a comment\n    curves+instruments metrics)\n",
    "core/A.hpp": '#pragma once\n#include <vector>\n#include "kez/core/B.hpp"\n#include "kez/math/X.hpp"\n',
    "core/B.hpp": "#pragma once\n",
    "math/X.hpp": '#pragma once\n#include "kez/core/A.hpp"\n// #include "kez/metrics/M.hpp"\n',
    "math/X.cpp": '#include "X.hpp"\n#include "../core/B.hpp"\n',
    "curves/C.hpp": '#pragma once\n#include "kez/instruments/I.hpp"\n#include "kez/math/X.hpp"\n',
    "instruments/I.hpp": '#pragma once\n#include "kez/curves/C.hpp"\n',
    "instruments/detail/I.cpp": '#include "kez/instruments/I.hpp"\n  #  include "../../metrics/M.hpp"\n',
    "metrics/M.hpp": '#pragma once\n#include "kez/curves/C.hpp"\n#include "kez/core/A.hpp"\n',
    "metrics/M.cu": '#include "kez/metrics/M.hpp"\n#include <kez/script/S.hpp>\n',
    "extra/E.hpp": "#pragma once\n",
}


# An area cut into folders: base, then a and b (one level), then top.
FOLDER_TREE = {
    "CMakeLists.txt": "set(KEZ_AREA_LEVELS core metrics)\nset(KEZ_METRICS_LEVELS base a+b  # same level\n top)\n",
    "core/C.hpp": "#pragma once\n",
    "metrics/base/R.hpp": '#pragma once\n#include "kez/core/C.hpp"\n#include "kez/metrics/top/T.hpp"\n',
    "metrics/a/A.hpp": '#pragma once\n#include "kez/metrics/base/R.hpp"\n#include "kez/metrics/b/B.hpp"\n',
    "metrics/a/A.cpp": '#include "kez/metrics/a/A.hpp"\n#include "../base/R.hpp"\n#include "kez/metrics/Loose.hpp"\n',
    "metrics/b/B.hpp": "#pragma once\n",
    "metrics/top/T.hpp": '#pragma once\n#include "kez/metrics/a/A.hpp"\n#include "kez/metrics/b/B.hpp"\n',
    "metrics/Loose.hpp": "#pragma once\n",
}


def write_tree(root, tree):
    for name, text in tree.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def check_folder_levels():
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, FOLDER_TREE)
        result = run_checker(root)
        expected = [
            "metrics/Loose.hpp: file of 'metrics' outside the folders of KEZ_METRICS_LEVELS",
            "metrics/a/A.cpp:3: includes kez/metrics/Loose.hpp, which is in no folder of KEZ_METRICS_LEVELS",
            "metrics/a/A.hpp:3: includes kez/metrics/b/B.hpp: metrics/a may not include metrics/b, "
            "a folder of the same level",
            "metrics/base/R.hpp:3: includes kez/metrics/top/T.hpp: metrics/base may not include metrics/top, "
            "which comes later in the order",
            "4 problem(s) with the area order of .",
        ]
        assert result.returncode == 1, result
        assert result.stdout.splitlines() == expected, result.stdout

        for name, bad in [("metrics/base/R.hpp", '#include "kez/metrics/top/T.hpp"\n'),
                          ("metrics/a/A.hpp", '#include "kez/metrics/b/B.hpp"\n'),
                          ("metrics/a/A.cpp", '#include "kez/metrics/Loose.hpp"\n')]:
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(bad, ""))
        os.remove(os.path.join(root, "metrics", "Loose.hpp"))
        result = run_checker(root)
        assert result.returncode == 0, result
        assert result.stdout == "6 files checked: every include goes down the area order\n", result.stdout


# The bindings beside a library: python/<area> held to the area order, python/metrics/<folder> to the
# folder order, the module root (files directly in python/, folders naming no area) free.
BINDING_TREE = {
    "src/kez/CMakeLists.txt": "set(KEZ_AREA_LEVELS core curves swaps metrics)\n"
                              "set(KEZ_METRICS_LEVELS framework a+b portfolio)\n",
    "src/kez/core/X.hpp": "#pragma once\n",
    "src/kez/curves/C.hpp": '#pragma once\n#include "kez/core/X.hpp"\n',
    "src/kez/metrics/framework/R.hpp": "#pragma once\n",
    "src/kez/metrics/b/BAdapter.hpp": '#pragma once\n#include "kez/metrics/framework/R.hpp"\n',
    "python/kez.i": '%include "metrics/portfolio/kezP.i"\n%include "swaps/kezS.i"\n',
    "python/Helpers.hpp": '#pragma once\n#include "kez/metrics/b/BAdapter.hpp"\n',
    "python/docs/gen.cpp": '#include "kez/metrics/b/BAdapter.hpp"\n#include "metrics/a/A.hpp"\n',
    "python/curves/MCurve.hpp": '#pragma once\n#include "kez/curves/C.hpp"\n#include "swaps/MSwap.hpp"\n'
                                '#include "Helpers.hpp"\n#include "kez/metrics/framework/R.hpp"\n',
    "python/swaps/MSwap.hpp": '#pragma once\n#include "curves/MCurve.hpp"\n#include "kez/core/X.hpp"\n',
    "python/swaps/Bare.hpp": '#pragma once\n#include "MCurve.hpp"\n',
    "python/swaps/kezS.i": '%include "std_string.i"\n%{\n#include "swaps/MSwap.hpp"\n%}\n',
    "python/metrics/Loose.i": "// a binding in no folder\n",
    "python/metrics/framework/kezF.i": '%include <std_vector.i>\n#include "kez/metrics/framework/R.hpp"\n',
    "python/metrics/framework/F.cpp": '#include "metrics/a/A.hpp"\n#include "Helpers.hpp"\n',
    "python/metrics/a/A.hpp": '#pragma once\n#include "../framework/kezF.i"\n',
    "python/metrics/a/kezA.i": '%include "metrics/framework/kezF.i"\n  %include "metrics/b/kezB.i"\n'
                               '#include "kez/metrics/b/BAdapter.hpp"\n#include "swaps/MSwap.hpp"\n',
    "python/metrics/b/kezB.i": '%import "metrics/framework/kezF.i"\n',
    "python/metrics/portfolio/kezP.i": '%import "metrics/a/kezA.i"\n%include "metrics/b/kezB.i"\n'
                                       '#include "kez/metrics/b/BAdapter.hpp"\n',
}


def check_bindings():
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, BINDING_TREE)
        result = subprocess.run([sys.executable, CHECKER, "src/kez", "python"], capture_output=True, text=True,
                                cwd=root)
        expected = [
            "python/curves/MCurve.hpp:3: includes swaps/MSwap.hpp: python/curves may not include swaps, "
            "which comes later in the order",
            "python/curves/MCurve.hpp:5: includes kez/metrics/framework/R.hpp: python/curves may not include "
            "metrics, which comes later in the order",
            "python/metrics/Loose.i: binding of 'metrics' outside the folders of KEZ_METRICS_LEVELS",
            "python/metrics/a/kezA.i:2: includes metrics/b/kezB.i: python/metrics/a may not include metrics/b, "
            "a folder of the same level",
            "python/metrics/a/kezA.i:3: includes kez/metrics/b/BAdapter.hpp: python/metrics/a may not include "
            "metrics/b, a folder of the same level",
            "python/metrics/framework/F.cpp:1: includes metrics/a/A.hpp: python/metrics/framework may not include "
            "metrics/a, which comes later in the order",
            'python/swaps/Bare.hpp:2: includes MCurve.hpp by its bare name: write "curves/MCurve.hpp"',
            "7 problem(s) with the area order of src/kez and python",
        ]
        assert result.returncode == 1, result
        assert result.stdout.splitlines() == expected, result.stdout

        # Without the offending lines and the loose file, the same bindings pass.
        for name, bad in [("python/curves/MCurve.hpp", '#include "swaps/MSwap.hpp"\n'),
                          ("python/curves/MCurve.hpp", '#include "kez/metrics/framework/R.hpp"\n'),
                          ("python/metrics/a/kezA.i", '  %include "metrics/b/kezB.i"\n'),
                          ("python/metrics/a/kezA.i", '#include "kez/metrics/b/BAdapter.hpp"\n'),
                          ("python/metrics/framework/F.cpp", '#include "metrics/a/A.hpp"\n')]:
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(bad, ""))
        os.remove(os.path.join(root, "python", "metrics", "Loose.i"))
        os.remove(os.path.join(root, "python", "swaps", "Bare.hpp"))
        result = subprocess.run([sys.executable, CHECKER, "src/kez", "python"], capture_output=True, text=True,
                                cwd=root)
        assert result.returncode == 0, result
        assert result.stdout == "13 files checked: every include goes down the area order\n", result.stdout


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, cwd=root)


def main():
    with tempfile.TemporaryDirectory() as root:
        for name, text in TREE.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        result = run_checker(root)
        expected = [
            "core/A.hpp:4: includes kez/math/X.hpp: core may not include math, which comes later in the order",
            "extra: area 'extra' is not in KEZ_AREA_LEVELS",
            "instruments/detail/I.cpp:2: includes ../../metrics/M.hpp: instruments may not include metrics, "
            "which comes later in the order",
            "metrics/M.cu:2: includes kez/script/S.hpp of 'script', which is not in KEZ_AREA_LEVELS",
            "4 problem(s) with the area order of .",
        ]
        assert result.returncode == 1, result
        assert result.stdout.splitlines() == expected, result.stdout

        # With the offending lines gone (the unknown area too), the same tree passes.
        for name, bad in [("core/A.hpp", '#include "kez/math/X.hpp"\n'),
                          ("instruments/detail/I.cpp", '  #  include "../../metrics/M.hpp"\n'),
                          ("metrics/M.cu", "#include <kez/script/S.hpp>\n")]:
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(bad, ""))
        os.remove(os.path.join(root, "extra", "E.hpp"))
        os.rmdir(os.path.join(root, "extra"))
        result = run_checker(root)
        assert result.returncode == 0, result
        assert result.stdout == "9 files checked: every include goes down the area order\n", result.stdout
    check_folder_levels()
    check_bindings()
    print("the include-direction check judges its sample tree rightly")


if __name__ == "__main__":
    main()
