// A constructor or method with many forms that matches none of them: SWIG's own TypeError lists
// every C++ prototype and names no argument. Constructors and methods with more than one form
// (defaults make forms too) are wrapped so that such an error first says which class or method,
// which argument matched no form of that arity and what that form takes, and points to help(); the
// forms of that arity follow in Python terms. The success path costs one Python call; only SWIG's
// overload error is rewritten.

%pythoncode %{
import functools as _kez_functools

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


def _kez_explaining(call, name, doc, function):
    @_kez_functools.wraps(call)
    def explained(self, *args, **kwargs):
        try:
            return call(self, *args, **kwargs)
        except TypeError as error:
            lines = str(error).splitlines()
            swig = [l for l in lines if l.startswith(_KEZ_OVERLOAD_TEXT_ANY)]
            if not swig:
                raise
            text = _kez_overload_message(name, doc, args, kwargs, function)
            # SWIG's sentence closes the text, for callers that look for it; its C++ prototypes are
            # left out.
            raise TypeError(text + "\n(" + swig[0] + ")") from None
    explained._kez_explained = True
    return explained


_KEZ_OVERLOAD_TEXT_ANY = "Wrong number or type of arguments for overloaded function '"


def _kez_explain_constructor_overloads(namespace):
    """Every wrapped class's constructor and every method with more than one form (defaults make
    forms too) answers SWIG's overload error with the argument that matched no form, the forms of
    that arity in Python terms and a pointer to help(), never the C++ prototypes."""
    for cls_name, cls in list(namespace.items()):
        if not isinstance(cls, type) or not isinstance(cls.__dict__.get("thisown"), property):
            continue
        for attribute, call in list(cls.__dict__.items()):
            if (not callable(call) or isinstance(call, (staticmethod, classmethod))
                    or getattr(call, "_kez_explained", False)):
                continue
            if attribute != "__init__" and attribute.startswith("_"):
                continue
            doc = call.__doc__ or ""
            # The forms are listed under the method's name, or under its C name where the method is
            # the extension's function itself.
            function = attribute
            if attribute != "__init__" and (cls_name + "_" + attribute + "(") in doc:
                function = cls_name + "_" + attribute
            lines = [l for l in doc.splitlines() if l.strip().startswith(function + "(")]
            # Every constructor is wrapped (one may list a form under its C++ name, or carry a
            # hand-written text; only SWIG's overload error is rewritten), a method only when it has
            # more than one form.
            if attribute != "__init__" and (not lines or (len(lines) < 2 and "=" not in lines[0])):
                continue
            name = cls_name if attribute == "__init__" else "%s.%s" % (cls_name, attribute)
            setattr(cls, attribute, _kez_explaining(call, name, doc, function))


_kez_explain_constructor_overloads(globals())
%}