#!/usr/bin/env python3
"""Holds the library's and the bindings' sources to two limits of shape.

    python3 scripts/check_code_shape.py [--allow NAME=LINES ...] [SOURCE_DIR]

SOURCE_DIR (default: this repository) holds src/kez and python/. Three rules:

- A source over 1,000 lines says why at its top: among its first ten lines, a comment that gives
  the reason, "// Long file: <reason>" (or one that says why it is "over a thousand lines").
- A function over 150 lines (from its signature to its closing brace, as lizard measures it) is
  one of the ALLOWED functions below, no longer than the length recorded there. A function that
  is split goes off the list; one that grows past its figure fails, as a new long one does, and an entry that is no longer
  over the line fails until it is taken off.
- A catch that swallows what it catches says why: an empty catch block, whatever it catches
  ("catch (...) { }", "catch (const std::exception&) { }", "catch (const char*) { }"), holds a
  comment.

Each finding is printed as "file:line: ..." and the exit status is 1 when there is any. Without
the lizard package (pip install lizard) the function rule is skipped with exit status 77, after
the file rule has been checked. --allow replaces the list below (the checker's own test uses it on
the small trees it makes).
"""

import multiprocessing
import os
import re
import sys

SKIPPED = 77
MAX_FILE_LINES = 1000
MAX_FUNCTION_LINES = 150
SOURCES = (".cpp", ".hpp", ".cu", ".cuh", ".h", ".inl", ".i")
FOLDERS = ("src/kez", "python")
EMPTY_CATCH = re.compile(r"catch\s*\(([^()]*)\)\s*\{\s*\}")
REASON = re.compile(r"^\s*//.*(long file:|over (a thousand|1,000) lines)", re.IGNORECASE)

# Functions allowed over the line, with the most lines each may have. Shrink this list; never add
# to it without a reason beside the entry.
ALLOWED = {
    # Numerical procedures whose steps share many locals (fit loop, bootstrap, leg pricing).
    "kez::HestonModel::optimise": 338,
    "kez::OvernightRateLinkedLeg::Price": 263,
    "kez::OvernightRateCurve::build": 251,
    "kez::OvernightRateCurve::OvernightRateCurve": 172,
    "kez::RawMarketDataLoader::buildSwapCurve": 211,
    "kez::scenario::MarketDataRegistry::shockCreditCurve": 162,
    # Report writers: one long sequence of sections.
    "kez::HestonModel::WriteCalibrationReport": 234,
    "kez::LocalVolModel::WriteMarkdownReport": 215,
    "kez::ScriptingReporter::writeReport": 185,
}


def sources(root):
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        for here, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.join(here, name)


def file_findings(root, path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    count = len(lines) - (1 if lines and lines[-1] == "" else 0)
    rel = os.path.relpath(path, root)
    found = []
    if count > MAX_FILE_LINES and not any(REASON.match(line) for line in lines[:10]):
        found.append(f"{rel}:1: {count} lines, over {MAX_FILE_LINES}, with no '// Long file: <reason>' at its top")
    text = "\n".join(lines)
    for match in EMPTY_CATCH.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        caught = " ".join(match.group(1).split())
        found.append(f"{rel}:{line}: an empty catch ({caught}) with no comment: say why what it catches may be dropped")
    return found


def long_functions(path):
    import lizard  # noqa: PLC0415 (optional: only this rule needs it)

    found = []
    for fn in lizard.analyze_file(path).function_list:
        length = fn.end_line - fn.start_line + 1
        if length > MAX_FUNCTION_LINES:
            found.append((fn.name, fn.start_line, length))
    return path, found


def main(argv):
    args, allowed = argv[1:], dict(ALLOWED)
    if "--allow" in args:
        allowed = {}
        while "--allow" in args:
            at = args.index("--allow")
            name, _, lines = args[at + 1].rpartition("=")
            allowed[name] = int(lines)
            del args[at:at + 2]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    paths = list(sources(root))
    findings = []
    for path in paths:
        findings.extend(file_findings(root, path))
    try:
        import lizard  # noqa: F401
    except ImportError:
        for line in findings:
            print(line)
        print("function-length check skipped: the lizard package is not installed (pip install lizard)")
        return 1 if findings else SKIPPED
    code = [p for p in paths if not p.endswith(".i")]
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        results = pool.map(long_functions, code, chunksize=8)
    seen = {}
    for path, found in results:
        rel = os.path.relpath(path, root)
        for name, line, length in found:
            seen[name] = max(seen.get(name, 0), length)
            limit = allowed.get(name)
            if limit is None:
                findings.append(f"{rel}:{line}: {name} has {length} lines, over {MAX_FUNCTION_LINES}: "
                                f"cut it into functions of its own")
            elif length > limit:
                findings.append(f"{rel}:{line}: {name} has {length} lines, more than the {limit} "
                                f"it is allowed: cut it, do not grow it")
    for name in sorted(set(allowed) - set(seen)):
        findings.append(f"scripts/check_code_shape.py:1: {name} is no longer over {MAX_FUNCTION_LINES} lines "
                        f"(or no longer exists): take it off the list")
    for line in findings:
        print(line)
    print(f"{len(paths)} sources read; {len(seen)} functions over {MAX_FUNCTION_LINES} lines, "
          f"{len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
