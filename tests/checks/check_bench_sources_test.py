#!/usr/bin/env python3
"""Runs scripts/check_bench_sources.py over benchmark files made here, one fault of each kind
beside files that keep the rules, and checks its verdicts and its exit status."""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_bench_sources.py")

HEAD = "// A topic.\n#include <benchmark/benchmark.h>\n\n"


def wrapped(name, body, head=HEAD):
    return f"{head}namespace {{\nnamespace {name} {{\n\n{body}\n}}  // namespace {name}\n}}  // namespace\n"


FILES = {
    # Keeps the rules: a macro #undef'd, a registration over two lines, captures of one function
    # under two labels, a commented-out registration of a name used elsewhere.
    "bench_good.cpp": wrapped("bench_good", "#define GOOD_ARGS ->Arg(1)\nvoid BM_A(benchmark::State&) {}\n"
                              "BENCHMARK(\n    BM_A) GOOD_ARGS;\n#undef GOOD_ARGS\n"
                              "BENCHMARK_CAPTURE(BM_A, one, 1);\nBENCHMARK_CAPTURE(BM_A, two, 2);\n"
                              "// BENCHMARK(BM_B);\n"),
    "bench_other.cpp": wrapped("bench_other", "void BM_B(benchmark::State&) {}\nBENCHMARK(BM_B);\n"),
    # A name registered by another file too.
    "bench_twice.cpp": wrapped("bench_twice", "void BM_B(benchmark::State&) {}\nBENCHMARK(BM_B);\n"),
    # A directive before the wrapper reaches the files after it in the batch.
    "bench_using.cpp": HEAD + "using namespace std;\n" + wrapped("bench_using", "", head=""),
    # The wrapper named after another file.
    "bench_misnamed.cpp": wrapped("bench_other", ""),
    # A macro left defined, and an include inside the wrapper.
    "bench_macro.cpp": wrapped("bench_macro", "#define LEFT 1\n#include <vector>\n"),
    # Code after the wrapper closes.
    "bench_tail.cpp": wrapped("bench_tail", "") + "int after = 0;\n",
}


def main():
    with tempfile.TemporaryDirectory() as root:
        for name, text in FILES.items():
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        got = [line.replace(root + os.sep, "") for line in result.stdout.splitlines()]
        expected = [
            "bench_macro.cpp:8: an include inside the file's namespace (move it to the top)",
            "bench_macro.cpp:7: macro LEFT is not #undef'd at the end of the file",
            "bench_misnamed.cpp:5: \"namespace bench_other {\" is not named after the file (bench_misnamed)",
            "bench_tail.cpp:11: the file does not end with \"}  // namespace bench_tail\" and \"}  // namespace\"",
            "bench_twice.cpp:8: BM_B is registered in bench_other.cpp:8 too",
            "bench_using.cpp:4: code before \"namespace { namespace bench_using {\"",
            "7 files, 4 benchmarks, 6 faults",
        ]
        assert result.returncode == 1, result
        assert got == expected, "\n".join(got)

        # The faulty files gone, the rest passes.
        for name in ["bench_macro.cpp", "bench_misnamed.cpp", "bench_tail.cpp", "bench_twice.cpp", "bench_using.cpp"]:
            os.remove(os.path.join(root, name))
        result = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        assert result.returncode == 0 and result.stdout.strip() == "2 files, 4 benchmarks, 0 faults", result


if __name__ == "__main__":
    main()
