// A constructor or method with many forms that matches none of them: SWIG's own TypeError lists
// every C++ prototype and names no argument. The build points each overload failure of the
// extension at kez_overload_error (cmake/KezSwigSplit.py rewrites SWIG's call where this file's
// marker is present), which asks the Python side for a text that says which class or method, which
// argument matched no form of that arity and what that form takes, and points to help(); the forms
// of that arity follow in Python terms. A call that matches costs nothing more.

%header %{
// KEZ_OVERLOAD_HOOK
// The TypeError of a call that matched no form of `function`: kez._kez_overload_text's text, else
// SWIG's first sentence alone; never SWIG's C++ prototypes.
static void kez_overload_error(const char* function, PyObject* args) {
    PyErr_Clear();
    PyObject* text = nullptr;
    if (PyObject* module = PyImport_ImportModule("kez")) {
        text = PyObject_CallMethod(module, "_kez_overload_text", "sO", function, args ? args : Py_None);
        Py_DECREF(module);
    }
    if (text != nullptr && PyUnicode_Check(text)) {
        PyErr_SetObject(PyExc_TypeError, text);
    } else {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "Wrong number or type of arguments for overloaded function '%s'.", function);
    }
    Py_XDECREF(text);
}
%}

%pythoncode %{

_KEZ_TEXT_TYPES = ("std::string", "char const *", "char *", "std::string const &")
_KEZ_INT_TYPES = ("int", "long", "short", "unsigned", "size_t", "std::size_t", "int32_t", "std::int32_t",
                  "int64_t", "std::int64_t", "uint32_t", "std::uint32_t", "long long", "unsigned int")


def _kez_split_parameters(text):
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        parts.append(text[start:].strip())
    return parts


def _kez_constructor_forms(doc, function="__init__"):
    """The forms of an autodoc text for `function`: a list of [(type, name, has_default)]."""
    forms = []
    for line in (doc or "").splitlines():
        line = line.strip()
        if not line.startswith(function + "(") or ")" not in line:
            continue
        inner = line[len(function) + 1:line.rfind(")")]
        parameters = _kez_split_parameters(inner)[1:]  # the first is "Class self"
        form = []
        for p in parameters:
            default = "=" in p
            head = p.split("=", 1)[0].strip()
            words = head.rsplit(" ", 1)
            ctype, name = (words[0], words[1]) if len(words) == 2 else (head, "")
            while name.startswith(("*", "&")):
                ctype, name = ctype + name[0], name[1:]
            form.append((ctype.strip(), name, default))
        forms.append(form)
    return forms


def _kez_class_of(ctype):
    bare = ctype.replace("const", "").replace("*", "").replace("&", "").strip()
    if bare.startswith("kez::"):
        bare = bare[5:]
    return globals().get(bare) if "::" not in bare and "<" not in bare else None


def _kez_argument_fits(ctype, value):
    """Whether a value can go where a form takes ctype; unknown types are taken to fit."""
    t = " ".join(ctype.split())
    if t in _KEZ_TEXT_TYPES or t.replace("const &", "").strip() == "std::string":
        return isinstance(value, str) or (value is None and "char" in t)
    if t == "bool":
        return isinstance(value, (bool, int))
    if t in _KEZ_INT_TYPES:
        return isinstance(value, int)
    if t in ("double", "float"):
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    if t == "void *":
        # SWIG takes any wrapped pointer there: a handle, or an object that holds one.
        return value is None or type(value).__name__ == "SwigPyObject" or hasattr(value, "this")
    cls = _kez_class_of(t)
    if isinstance(cls, type):
        return value is None or isinstance(value, cls)
    return True


def _kez_python_type(ctype):
    t = " ".join(ctype.split())
    if t in _KEZ_TEXT_TYPES or t.replace("const &", "").strip() == "std::string":
        return "str"
    if t == "bool":
        return "bool"
    if t in _KEZ_INT_TYPES:
        return "int"
    if t in ("double", "float"):
        return "float"
    if t == "void *":
        return "handle"
    cls = _kez_class_of(t)
    if isinstance(cls, type):
        return cls.__name__
    # C++ spellings the forms may carry, in Python terms: a size is an int, a vector a list, a map a
    # dict, any other type its bare class name.
    bare = " ".join(t.replace("const", " ").replace("&", " ").replace("*", " ").split())
    if bare.endswith("size_type") or bare in ("std::size_t", "size_t"):
        return "int"
    if bare.startswith("std::vector"):
        return "list"
    if bare.startswith("std::map"):
        return "dict"
    if bare.startswith("std::"):
        return "object"
    return bare.split("<", 1)[0].rsplit("::", 1)[-1].strip() or "object"


def _kez_article(word):
    vowel = word[:1] in "aeiouAEIOU" or (word[:1] == "M" and word[1:2].isupper())
    return ("an " if vowel else "a ") + word


def _kez_overload_message(name, doc, args, kwargs, function="__init__"):
    forms = _kez_constructor_forms(doc, function)
    count = len(args) + len(kwargs)
    fitting = [f for f in forms if sum(1 for _, _, d in f if not d) <= count <= len(f)]
    where = "%s(): " % name
    see = "see help(kez.%s) for its forms" % name
    kind = "constructor form" if function == "__init__" else "form"
    if not forms:
        return where + "no %s takes these arguments; %s" % (kind, see)
    if not fitting:
        sizes = sorted({(sum(1 for _, _, d in f if not d), len(f)) for f in forms})
        text = ", ".join(str(a) if a == b else "%d to %d" % (a, b) for a, b in sizes)
        return (where + "no %s takes %d argument%s (the forms take %s); %s"
                % (kind, count, "" if count == 1 else "s", text, see))
    best, best_at = None, -1
    for form in fitting:
        at = len(args)
        for i, value in enumerate(args):
            if not _kez_argument_fits(form[i][0], value):
                at = i
                break
        if at == len(args):
            names = [n for _, n, _ in form]
            for key, value in kwargs.items():
                if key not in names:
                    at = -1
                    break
                if not _kez_argument_fits(form[names.index(key)][0], value):
                    at = len(args) + 0.5
                    break
        # The form that matches the longest run of leading arguments is the one meant; of equals,
        # one without defaults left over.
        if at > best_at or (at == best_at and len(form) == count and len(best) != count):
            best, best_at = form, at
    lines = ["  %s(%s)" % (name, ", ".join("%s: %s%s" % (n, _kez_python_type(t), "=..." if d else "")
                                           for t, n, d in f)) for f in fitting]
    if best is not None and isinstance(best_at, int) and 0 <= best_at < len(args):
        ctype, pname, _ = best[best_at]
        given = type(args[best_at]).__name__
        first = (where + "argument %d '%s' is %s, where the closest form for %d argument%s takes %s; %s"
                 % (best_at + 1, pname, _kez_article(given), count, "" if count == 1 else "s",
                    _kez_article(_kez_python_type(ctype)), see))
    else:
        first = (where + "no %s takes these %d arguments (by their types or keywords); %s"
                 % (kind, count, see))
    return first + "\nForms with %d argument%s:\n" % (count, "" if count == 1 else "s") + "\n".join(lines)


_KEZ_OVERLOAD_SENTENCE = "Wrong number or type of arguments for overloaded function '%s'."


def _kez_overload_text(function, args):
    """The text of a call to SWIG's overloaded `function` (new_<Class> or <Class>_<method>, as the
    extension names it) that matched none of its forms, for these arguments (a method's first is
    its object). The extension asks for it only when the call has failed; SWIG's own sentence
    closes it, for callers that look for it, and its C++ prototypes are left out."""
    sentence = _KEZ_OVERLOAD_SENTENCE % function
    try:
        args = tuple(args) if args is not None else ()
        if function.startswith("new_"):
            cls = globals().get(function[4:])
            if not isinstance(cls, type):
                return sentence
            text = _kez_overload_message(cls.__name__, cls.__init__.__doc__, args, {})
        else:
            cls, attribute = None, ""
            for i in range(len(function) - 1, 0, -1):
                if function[i] == "_" and isinstance(globals().get(function[:i]), type):
                    cls, attribute = globals()[function[:i]], function[i + 1:]
                    break
            if cls is None:
                return sentence
            doc = getattr(getattr(cls, attribute, None), "__doc__", None) or ""
            # The forms are listed under the method's name, or under the C name where the method is
            # the extension's function itself.
            listed = function if (function + "(") in doc else attribute
            text = _kez_overload_message("%s.%s" % (cls.__name__, attribute), doc, args[1:], {}, listed)
        return text + "\n(" + sentence + ")"
    except Exception:  # noqa: BLE001 (an error text never raises in its turn)
        return sentence
%}