#!/usr/bin/env python3
"""Cuts one SWIG-generated Python wrapper (.cxx) into translation units that compile in parallel
and link into the same extension module.

SWIG writes one file: the runtime and the interface's own header code (the "prologue"), then one
function per wrapped callable inside an extern "C" block (the "body"), then the method table, the
type tables and the module's init function (the "epilogue"). The output is

  <stem>_main.cxx     prologue + declarations of every body function + epilogue
  <stem>_part<k>.cxx  prologue + declarations + a share of the body functions

The prologue appears in every unit, so everything it defines must exist once in the module, as it
did in the single file: its functions and variables get vague linkage (C++17 inline functions and
inline variables, hidden from other modules), so the linker keeps one copy of each and of their
function-local statics (SWIG's object types, type table, caches). The body functions get external,
hidden linkage so that the main unit's method table reaches them. An overload set (the __SWIG_<n>
functions and their dispatcher) stays in one unit.

The cut relies on the shape of SWIG's output, which the script checks line by line: anything it
does not recognise stops the build with a message, rather than compiling something different.

Usage: KezSwigSplit.py <wrapper.cxx> <parts> <output folder> <stem>

A second use fills text generated after SWIG ran into its output, so that SWIG need not wait for
the program that generates it: SWIG reads a file of placeholder macros (%define NAME "@NAME@"
%enddef), and

  KezSwigSplit.py --fill <placeholders.i> <generated.i> <input> <output> [<input> <output>...]

copies each input to its output with every @NAME@ replaced by the text of NAME in the generated
file. The two files must define the same names, every placeholder must be replaced, and the texts
must need no quoting (they land in C and Python string literals).
"""

import os
import re
import sys

HIDDEN = "KEZ_SWIG_HIDDEN"

LINKAGE_HEADER = """\
/* Cut from one SWIG wrapper by KezSwigSplit.py: the runtime and header code below are in every
   unit of the module; what holds data exists once in it (inline, hidden); see that script. */
#define {hidden} __attribute__((visibility("hidden")))
""".format(hidden=HIDDEN)

FUNCTION_START = re.compile(r"^SWIGINTERN PyObject \*(\w+)\((.*)\) \{$")
METHOD_TABLE = "static PyMethodDef SwigMethods[] = {"
OPEN_C = ["#ifdef __cplusplus", 'extern "C" {', "#endif"]
CLOSE_C = ["#ifdef __cplusplus", "}", "#endif"]
# A function of the prologue starts with one of SWIG's linkage macros or with "static".
LINKAGE = r"(SWIGINTERN|SWIGINTERNINLINE|SWIGRUNTIME|SWIGRUNTIMEINLINE|static inline|static)"
FUNCTION_HEAD = re.compile(r"^" + LINKAGE + r" ")
# Variables of the prologue: "static <type> [*]name[[n]] [= ...];" or SWIG's "static PyMethodDef"
# with the name on the next line.
STATIC_VARIABLE = re.compile(r"^static (const )?[A-Za-z_]\w*( ?\*+ ?| )\w+(\[\w*\])?( = .*)?;( *//.*)?$")
LOCAL_STATIC = re.compile(r"^\s+static\s")


class ShapeError(Exception):
    pass


def fail(message):
    raise ShapeError(message)


def comment_states(lines):
    """For each line, whether it starts inside a /* */ comment."""
    states = []
    inside = False
    for line in lines:
        states.append(inside)
        i = 0
        while True:
            if inside:
                j = line.find("*/", i)
                if j < 0:
                    break
                inside, i = False, j + 2
            else:
                a, b = line.find("/*", i), line.find("//", i)
                if a < 0 or (0 <= b < a):
                    break
                inside, i = True, a + 2
    return states


def function_name(lines, i):
    """The name a function head at line i declares (its declarator may be on the next line)."""
    text = lines[i] if "(" in lines[i] else lines[i] + " " + lines[i + 1]
    match = re.search(r"(\w+)\s*\(", text)
    if not match:
        fail("line %d: no function name in %r" % (i + 1, lines[i]))
    return match.group(1)


def link_prologue(prologue):
    """The prologue with its file-scope variables, and the functions that keep function-local
    static data, made inline and hidden: one object in the module however many units hold them.
    Functions without data stay as SWIG wrote them (static: each unit's copy is equivalent)."""
    comments = comment_states(prologue)
    heads = {}
    for i, line in enumerate(prologue):
        if not comments[i] and FUNCTION_HEAD.match(line) and not STATIC_VARIABLE.match(line) \
                and line != "static PyMethodDef":
            heads[i] = function_name(prologue, i)
    shared = set()
    for i, line in enumerate(prologue):
        if comments[i] or not LOCAL_STATIC.match(line) or "static_cast" in line:
            continue
        # The enclosing definition: the nearest line above that starts in column 0 (other than
        # the preprocessor's).
        # A class, template or namespace opened less deep than the line is its context instead.
        depth = len(line) - len(line.lstrip())
        j = i - 1
        nested = False
        while j >= 0 and (prologue[j] == "" or prologue[j][0] in " \t{#" or comments[j]
                          or re.match(r"^(public|protected|private):", prologue[j])):
            stripped = prologue[j].lstrip()
            if not comments[j] and 0 < len(prologue[j]) - len(stripped) < depth \
                    and re.match(r"^(template|class|struct|namespace)\b", stripped):
                nested = True
                break
            j -= 1
        if nested:
            continue
        if j >= 0 and j - 1 in heads and j not in heads and not prologue[j].startswith(("}", "#")):
            j -= 1
        if j in heads:
            shared.add(heads[j])
        elif j >= 0 and re.match(r"^(template|class|struct|namespace)\b", prologue[j]):
            # Members of classes and templates exist once already. A static function nested in a
            # namespace (SWIG's container support) keeps a copy per unit of what it caches (a
            # type descriptor, an attribute name): each copy computes the same value.
            continue
        else:
            fail("line %d: function-local static data outside a recognised function: %r" % (i + 1, line))
    out = []
    for i, line in enumerate(prologue):
        if comments[i]:
            out.append(line)
        elif line == "static PyMethodDef" and i + 1 < len(prologue) and re.match(r"^\w+\[\] = \{$", prologue[i + 1]):
            out.append("inline %s PyMethodDef" % HIDDEN)
        elif STATIC_VARIABLE.match(line):
            out.append("inline %s %s" % (HIDDEN, line[len("static "):]))
        elif i in heads and heads[i] in shared:
            macro = FUNCTION_HEAD.match(line).group(1)
            out.append("inline %s %s" % (HIDDEN, line[len(macro) + 1:]))
        elif line.startswith("static") and i not in heads:
            fail("line %d: unrecognised file-scope static in the runtime or header code: %r" % (i + 1, line))
        else:
            if re.match(r"^\s*namespace\s*\{", line) or "thread_local" in line:
                fail("line %d: data private to one unit in the header code (%r) would exist once per unit"
                     % (i + 1, line))
            out.append(line)
    return out, shared


def parse_body(body, first_line):
    """The body's functions as (name, signature line, lines)."""
    functions = []
    i = 0
    while i < len(body):
        line = body[i]
        if line == "":
            i += 1
            continue
        match = FUNCTION_START.match(line)
        if not match:
            fail("line %d: expected a wrapper function, found %r" % (first_line + i, line))
        start = i
        i += 1
        while i < len(body) and body[i] != "}":
            if body[i].startswith("SWIGINTERN "):
                fail("line %d: a function starts inside %s" % (first_line + i, match.group(1)))
            i += 1
        if i == len(body):
            fail("function %s has no end" % match.group(1))
        i += 1
        functions.append((match.group(1), line, body[start:i]))
    if not functions:
        fail("no wrapper functions found")
    return functions


def split(lines, parts):
    if lines.count(METHOD_TABLE) != 1:
        fail("the method table '%s' is not found once" % METHOD_TABLE)
    table = lines.index(METHOD_TABLE)
    first = next((i for i, l in enumerate(lines) if FUNCTION_START.match(l)), None)
    if first is None or first > table:
        fail("no wrapper function before the method table")
    # The extern "C" block that holds the body opens just before the first function.
    opening = first
    while opening > 0 and lines[opening - 1] == "":
        opening -= 1
    if lines[opening - 3:opening] != OPEN_C:
        fail('the wrapper functions do not follow an extern "C" block opening')
    prologue = lines[:opening - 3]
    body = lines[opening:table]
    epilogue = lines[table:]
    if CLOSE_C[1] not in epilogue:
        fail('the extern "C" block of the wrapper functions is not closed after the method table')
    for line in epilogue:
        if FUNCTION_START.match(line):
            fail("a wrapper function follows the method table: %r" % line)

    functions = parse_body(body, opening + 1)
    names = [f[0] for f in functions]
    if len(set(names)) != len(names):
        fail("a wrapper function name appears twice")
    def exported(signature):
        return "%s %s" % (HIDDEN, signature[len("SWIGINTERN "):])

    declarations = ["/* The wrapper functions of all units. */"]
    declarations += [exported(sig)[:-2] + ";" for _, sig, _ in functions]

    # Groups that must stay together: an overload set is its __SWIG_<n> functions followed by the
    # dispatcher of the same name.
    groups = []
    for name, sig, text in functions:
        body_text = [exported(sig)] + text[1:]
        joins_previous = groups and re.search(r"__SWIG_\d+$", groups[-1][-1][0]) is not None
        if joins_previous:
            groups[-1].append((name, body_text))
        else:
            groups.append([(name, body_text)])

    total = sum(len(t) for g in groups for _, t in g)
    parts = max(1, min(parts, len(groups)))
    target = total / parts
    chunks = [[] for _ in range(parts)]
    size = 0
    for group in groups:
        index = min(int(size / target), parts - 1)
        for _, text in group:
            chunks[index].extend(text)
            chunks[index].append("")
        size += sum(len(t) for _, t in group)
    if any(not chunk for chunk in chunks):
        fail("a unit came out empty")

    linked, shared = link_prologue(prologue)
    head = LINKAGE_HEADER.splitlines() + linked
    main = head + OPEN_C + declarations + [""] + epilogue
    pieces = [head + OPEN_C + declarations + [""] + chunk + CLOSE_C for chunk in chunks]
    return main, pieces


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def write_lines(path, lines):
    text = "\n".join(lines)
    write(path, text if text.endswith("\n") else text + "\n")


DEFINE = re.compile(r'^%define (\w+) "([^"\\]*)" %enddef$')


def read_defines(path):
    defines = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("%define"):
                match = DEFINE.match(line)
                if not match:
                    fail("%s: unrecognised definition %r" % (path, line))
                defines[match.group(1)] = match.group(2)
    if not defines:
        fail("%s defines nothing" % path)
    return defines


def fill(argv):
    if len(argv) < 6 or len(argv) % 2:
        sys.stderr.write("usage: %s --fill <placeholders.i> <generated.i> <input> <output>...\n" % argv[0])
        return 2
    try:
        placeholders, generated = read_defines(argv[2]), read_defines(argv[3])
        if set(placeholders) != set(generated):
            fail("%s and %s define different names: %s" % (argv[2], argv[3],
                 sorted(set(placeholders) ^ set(generated))))
        for name, text in placeholders.items():
            if text != "@%s@" % name:
                fail("%s: %s is not its placeholder" % (argv[2], name))
        for name, text in generated.items():
            if not re.match(r"^[ -~]*$", text) or "@" in text:
                fail("%s: the text of %s needs quoting: %r" % (argv[3], name, text))
        used = set()
        for source, target in zip(argv[4::2], argv[5::2]):
            with open(source, encoding="utf-8") as f:
                text = f.read()

            def replace(match):
                if match.group(1) not in generated:
                    fail("%s: unknown placeholder %s" % (source, match.group(0)))
                used.add(match.group(1))
                return generated[match.group(1)]

            write(target, re.sub(r"@(KEZ_\w+)@", replace, text))
        if used != set(generated):
            fail("placeholders never met: %s" % sorted(set(generated) - used))
    except ShapeError as error:
        sys.stderr.write("KezSwigSplit.py --fill: %s\n" % error)
        return 1
    return 0


# SWIG's failure of an overload dispatcher: one call with its sentence and the C++ prototypes.
OVERLOAD_FAILURE = re.compile(
    r"SWIG_Python_RaiseOrModifyTypeError\(\"Wrong number or type of arguments for overloaded function "
    r"'(\w+)'\.\\n\"(?:\s*\"(?:[^\"\\]|\\.)*\")*\);")


def point_overload_failures(text):
    """Where the interface defines kez_overload_error (its KEZ_OVERLOAD_HOOK marker), every overload
    failure calls it with the function's name and the call's arguments in place of SWIG's text of
    C++ prototypes. Returns the text and the number of calls rewritten (-1 when one is left)."""
    if "// KEZ_OVERLOAD_HOOK" not in text:
        return text, 0
    text, count = OVERLOAD_FAILURE.subn(lambda m: 'kez_overload_error("%s", args);' % m.group(1), text)
    if "Possible C/C++ prototypes are:" in text:
        return text, -1
    return text, count


def main(argv):
    if len(argv) > 1 and argv[1] == "--fill":
        return fill(argv)
    if len(argv) != 5:
        sys.stderr.write("usage: %s <wrapper.cxx> <parts> <output folder> <stem>\n" % argv[0])
        return 2
    source, parts, folder, stem = argv[1], int(argv[2]), argv[3], argv[4]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text, rewritten = point_overload_failures(text)
    if rewritten < 0:
        sys.stderr.write("KezSwigSplit.py: %s: an overload failure of SWIG's that this script cannot point "
                         "at kez_overload_error\n" % source)
        return 1
    lines = text.split("\n")
    try:
        main_unit, pieces = split(lines, parts)
    except ShapeError as error:
        sys.stderr.write("KezSwigSplit.py: %s: %s\n" % (source, error))
        sys.stderr.write("KezSwigSplit.py: the shape of SWIG's output is not the one this script "
                         "knows (another SWIG version?); teach it the new shape before building.\n")
        return 1
    if len(pieces) != parts:
        sys.stderr.write("KezSwigSplit.py: %s: only %d units possible, %d asked\n" % (source, len(pieces), parts))
        return 1
    os.makedirs(folder, exist_ok=True)
    write_lines(os.path.join(folder, stem + "_main.cxx"), main_unit)
    for k, piece in enumerate(pieces, 1):
        write_lines(os.path.join(folder, "%s_part%d.cxx" % (stem, k)), piece)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
