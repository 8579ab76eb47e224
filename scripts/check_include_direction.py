#!/usr/bin/env python3
"""Checks that the library's includes go down the order of its areas.

    python3 scripts/check_include_direction.py [KEZ_DIR]

KEZ_DIR (default: src/kez of this repository) holds one folder per area and a CMakeLists.txt whose
list KEZ_AREA_LEVELS gives the areas from the bottom up; areas joined by "+" share a level and may
include each other. A file may include headers of its own level and of the levels before it. Every
include of a later level, and every folder missing from the list, is reported as "file:line: ...";
the exit status is 1 when there is any.

An area cut into folders of its own lists them the same way in set(KEZ_<AREA>_LEVELS ...) (for
metrics, KEZ_METRICS_LEVELS), and a second pass holds its files to that order: a file includes
headers of its own folder and of lower levels' folders only; folders that share a level do not
include each other, and every file of such an area sits in one of its folders.

    python3 scripts/check_include_direction.py KEZ_DIR PYTHON_DIR

also reads the Python bindings (PYTHON_DIR, default python/ of this repository when no argument is
given) with the same levels: python/<area>/ is held to the area order as KEZ_DIR/<area> is, and
python/metrics/<folder>/ to the folder order (its own folder and lower levels only, no folder of its
own level). The includes read there are #include "..." and, in the SWIG interface files (.i),
%include and %import; a name is looked up from PYTHON_DIR, the bindings' one include folder
("curves/MYieldCurve.hpp"), and "kez/<area>/..." names a library header, which counts as that area
(for kez/metrics/<folder>/..., as that folder of the bindings). A bare name of a file in one of
PYTHON_DIR's folders is a finding: it is written with its folder. Names found nowhere (standard and
SWIG library files) are not judged. Files directly in PYTHON_DIR, and in its folders
that name no area (docs, packaging), are the module root: they may include everything, and
everything may include them.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SWIG_INCLUDE = re.compile(r'^\s*%\s*(?:include|import)\s*[<"]([^>"]+)[>"]')
SOURCES = (".hpp", ".cpp", ".cu", ".cuh", ".h", ".inl")
BINDING_SOURCES = SOURCES + (".i",)


def read_levels(kez_dir):
    """Area name -> level number, from set(KEZ_AREA_LEVELS ...) in KEZ_DIR/CMakeLists.txt."""
    path = os.path.join(kez_dir, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    found = re.search(r"\bset\(\s*KEZ_AREA_LEVELS\s+([^)]*)\)", text)
    if not found:
        raise SystemExit(f"{path}: no set(KEZ_AREA_LEVELS ...) to read the area order from")
    levels = {}
    for level, item in enumerate(found.group(1).split()):
        for area in item.split("+"):
            if area in levels:
                raise SystemExit(f"{path}: area '{area}' is listed twice in KEZ_AREA_LEVELS")
            levels[area] = level
    return levels


def read_folder_levels(kez_dir, areas):
    """Area -> {folder -> level}, for each area with a set(KEZ_<AREA>_LEVELS ...) list."""
    path = os.path.join(kez_dir, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    result = {}
    for found in re.finditer(r"\bset\(\s*KEZ_(\w+)_LEVELS\s+([^)]*)\)", text):
        area = found.group(1).lower()
        if area == "area":
            continue
        if area not in areas:
            raise SystemExit(f"{path}: KEZ_{found.group(1)}_LEVELS names no area of KEZ_AREA_LEVELS")
        folders = {}
        for level, item in enumerate(found.group(2).split()):
            for folder in item.split("+"):
                if folder in folders:
                    raise SystemExit(f"{path}: folder '{folder}' is listed twice in KEZ_{found.group(1)}_LEVELS")
                folders[folder] = level
        result[area] = folders
    return result


def folder_of(kez_dir, area, path):
    """The first folder below KEZ_DIR/AREA that holds PATH ("" for a file of the area itself)."""
    parts = os.path.relpath(path, os.path.join(kez_dir, area)).split(os.sep)
    return parts[0] if len(parts) > 1 else ""


def included_path(kez_dir, including_file, name):
    """The file below KEZ_DIR an include names ("kez/..." or relative), or None."""
    parts = name.split("/")
    if len(parts) >= 3 and parts[0] == "kez":
        return os.path.join(kez_dir, *parts[1:])
    resolved = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
    if os.path.relpath(resolved, kez_dir).startswith("..") or not os.path.exists(resolved):
        return None
    return resolved


def check_folder_order(kez_dir, area, folders, path, number, name, problems):
    """The second pass: an include inside an area with folder levels goes down that order."""
    target = included_path(kez_dir, path, name)
    if target is None:
        return
    own, theirs = folder_of(kez_dir, area, path), folder_of(kez_dir, area, target)
    where = f"{os.path.relpath(path)}:{number}: includes {name}"
    if theirs == own:
        return
    if theirs not in folders:
        problems.append(f"{where}, which is in no folder of KEZ_{area.upper()}_LEVELS")
    elif folders[theirs] > folders[own]:
        problems.append(f"{where}: {area}/{own} may not include {area}/{theirs}, which comes later in the order")
    elif folders[theirs] == folders[own]:
        problems.append(f"{where}: {area}/{own} may not include {area}/{theirs}, a folder of the same level")


def included_area(kez_dir, including_file, name):
    """The area an include names: "kez/<area>/..." or a relative path into KEZ_DIR; None for
    headers from elsewhere (the standard library, other packages)."""
    parts = name.split("/")
    if len(parts) >= 3 and parts[0] == "kez":
        return parts[1]
    resolved = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
    relative = os.path.relpath(resolved, kez_dir)
    if relative.startswith("..") or os.sep not in relative or not os.path.exists(resolved):
        return None
    return relative.split(os.sep)[0]


def check(kez_dir):
    """The problems found, each as one "file:line: text" line, and the number of files read."""
    levels = read_levels(kez_dir)
    folder_levels = read_folder_levels(kez_dir, levels)
    problems = []
    files = 0
    for area in sorted(os.listdir(kez_dir)):
        folder = os.path.join(kez_dir, area)
        if not os.path.isdir(folder):
            continue
        if area not in levels:
            problems.append(f"{os.path.relpath(folder)}: area '{area}' is not in KEZ_AREA_LEVELS")
            continue
        for root, subfolders, names in os.walk(folder):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(root, name)
                files += 1
                folders = folder_levels.get(area)
                if folders is not None and folder_of(kez_dir, area, path) not in folders:
                    problems.append(f"{os.path.relpath(path)}: file of '{area}' outside the folders of "
                                    f"KEZ_{area.upper()}_LEVELS")
                    folders = None
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = included_area(kez_dir, path, match.group(1))
                        if target == area and folders is not None:
                            check_folder_order(kez_dir, area, folders, path, number, match.group(1), problems)
                        if target is None or target == area:
                            continue
                        if target not in levels:
                            problems.append(f"{os.path.relpath(path)}:{number}: includes {match.group(1)} "
                                            f"of '{target}', which is not in KEZ_AREA_LEVELS")
                        elif levels[target] > levels[area]:
                            problems.append(f"{os.path.relpath(path)}:{number}: includes {match.group(1)}: "
                                            f"{area} may not include {target}, which comes later in the order")
    return problems, files


def binding_place(python_dir, levels, path):
    """Where a file of the bindings sits: (area, folder), ("metrics", "") for a file directly in
    python/metrics, or None for the module root (PYTHON_DIR itself, or a folder naming no area)."""
    parts = os.path.relpath(path, python_dir).split(os.sep)
    if len(parts) < 2 or parts[0] not in levels:
        return None
    return parts[0], (parts[1] if len(parts) > 2 else "")


def binding_target(python_dir, kez_dir, levels, including_file, name):
    """(area, folder) of what an include in the bindings names, ("root", "") for the module root,
    or None for a name found nowhere here (standard or SWIG library files)."""
    parts = name.split("/")
    if len(parts) >= 3 and parts[0] == "kez":
        folder = parts[2] if len(parts) >= 4 else ""
        return parts[1], folder
    # Folder-qualified from python/, as the library's includes are from src/.
    candidate = os.path.normpath(os.path.join(python_dir, name))
    if not os.path.isfile(candidate) or os.path.relpath(candidate, python_dir).startswith(".."):
        return None
    return binding_place(python_dir, levels, candidate) or ("root", "")


def judge_binding_include(levels, folder_levels, own, target, where, problems):
    """The verdict on one include of the bindings: OWN and TARGET are (area, folder) pairs."""
    area, folder = own
    theirs, their_folder = target
    if theirs == "root":
        return
    if theirs not in levels:
        problems.append(f"{where} of '{theirs}', which is not in KEZ_AREA_LEVELS")
        return
    if theirs != area:
        if levels[theirs] > levels[area]:
            problems.append(f"{where}: python/{area} may not include {theirs}, which comes later in the order")
        return
    folders = folder_levels.get(area)
    if folders is None or their_folder == folder:
        return
    if their_folder not in folders:
        problems.append(f"{where}, which is in no folder of KEZ_{area.upper()}_LEVELS")
    elif folders[their_folder] > folders[folder]:
        problems.append(f"{where}: python/{area}/{folder} may not include {area}/{their_folder}, "
                        "which comes later in the order")
    elif folders[their_folder] == folders[folder]:
        problems.append(f"{where}: python/{area}/{folder} may not include {area}/{their_folder}, "
                        "a folder of the same level")


def check_bindings(python_dir, kez_dir):
    """The pass over the Python bindings: the problems found and the number of files read."""
    levels = read_levels(kez_dir)
    folder_levels = read_folder_levels(kez_dir, levels)
    problems = []
    files = 0
    # Files of the bindings' folders, by bare name: an include names them with their folder.
    nested = {}
    for root, _, names in os.walk(python_dir):
        if os.path.normpath(root) != os.path.normpath(python_dir):
            for name in names:
                nested.setdefault(name, os.path.relpath(os.path.join(root, name), python_dir))
    for root, subfolders, names in os.walk(python_dir):
        subfolders.sort()
        for name in sorted(names):
            if not name.endswith(BINDING_SOURCES):
                continue
            path = os.path.join(root, name)
            own = binding_place(python_dir, levels, path)
            if own is None:
                continue
            files += 1
            folders = folder_levels.get(own[0])
            if folders is not None and own[1] not in folders:
                problems.append(f"{os.path.relpath(path)}: binding of '{own[0]}' outside the folders of "
                                f"KEZ_{own[0].upper()}_LEVELS")
                continue
            patterns = (INCLUDE, SWIG_INCLUDE) if name.endswith(".i") else (INCLUDE,)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    for pattern in patterns:
                        match = pattern.match(line)
                        if not match:
                            continue
                        target = binding_target(python_dir, kez_dir, levels, path, match.group(1))
                        if target is None and "/" not in match.group(1) and match.group(1) in nested:
                            problems.append(f"{os.path.relpath(path)}:{number}: includes {match.group(1)} by its bare "
                                            f"name: write \"{nested[match.group(1)]}\"")
                        if target is not None:
                            where = f"{os.path.relpath(path)}:{number}: includes {match.group(1)}"
                            judge_binding_include(levels, folder_levels, own, target, where, problems)
    return problems, files


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "src", "kez")
    kez_dir = os.path.abspath(argv[1] if len(argv) > 1 else default)
    python_dir = argv[2] if len(argv) > 2 else (os.path.join(here, "..", "python") if len(argv) < 2 else None)
    problems, files = check(kez_dir)
    checked = os.path.relpath(kez_dir)
    if python_dir is not None:
        python_dir = os.path.abspath(python_dir)
        binding_problems, binding_files = check_bindings(python_dir, kez_dir)
        problems += binding_problems
        files += binding_files
        checked += " and " + os.path.relpath(python_dir)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with the area order of {checked}")
        return 1
    print(f"{files} files checked: every include goes down the area order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
