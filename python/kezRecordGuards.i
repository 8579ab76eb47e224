// Guards shared by every record and list class of the module, so that a class added later is covered
// without a line of its own:
// - a class-typed attribute (list, map, nested record, shared pointer) refuses None with TypeError
//   (SWIG hands a by-value member's setter a pointer, and None is the null pointer);
// - a nested record or list read from a record keeps the record alive while Python holds it.
// The list and map classes look after their elements and iteration themselves (kezContainers.i).
// Included at the top of kez.i (the typemap must precede the classes); kez.i calls
// _kez_guard_classes(globals()) at its end, once every class exists.

%{
#include <cstring>
#include <string>

namespace kezguard {

template <class T> inline bool assignMember(T& member, const T& value) {
    member = value;
    return true;
}
template <class T> inline bool assignMember(T& member, const T* value) {
    if (value == nullptr) return false;
    member = *value;
    return true;
}

// symbol "<Class>_<member>_set": the TypeError names "<Class>.<member>" and the attribute's Python class.
inline void refuseNullMember(const char* symbol, const char* member, const char* cppType) {
    std::string where = symbol;
    if (where.size() > 4 && where.compare(where.size() - 4, 4, "_set") == 0) where.resize(where.size() - 4);
    const std::size_t memberLength = std::strlen(member);
    if (where.size() > memberLength + 1 && where.compare(where.size() - memberLength, memberLength, member) == 0 &&
        where[where.size() - memberLength - 1] == '_')
        where = where.substr(0, where.size() - memberLength - 1) + "." + member;
    std::string kind = cppType;
    // The Python class when the type has one, else the C++ type.
    if (swig_type_info* type = SWIG_TypeQuery((kind + " *").c_str())) {
        if (type->clientdata != nullptr) {
            PyObject* klass = static_cast<SwigPyClientData*>(type->clientdata)->klass;
            if (PyObject* name = klass != nullptr ? PyObject_GetAttrString(klass, "__name__") : nullptr) {
                if (const char* text = PyUnicode_AsUTF8(name)) kind = text;
                Py_DECREF(name);
            }
            PyErr_Clear();
        }
    }
    PyErr_Format(PyExc_TypeError, "%s refuses None (expects %s)", where.c_str(), kind.c_str());
}

} // namespace kezguard
%}

// Every member setter assigns through this; a by-value member of class type gets a pointer, which
// must not be null. Other members (numbers, enumerations, texts, raw handles) assign as before.
%typemap(memberin) SWIGTYPE %{
  if (!kezguard::assignMember($1, $input)) {
    kezguard::refuseNullMember("$symname", "$1_name", "$1_type");
    SWIG_fail;
  }
%}

%pythoncode %{
_KEZ_SCALAR_TYPES = {"bool", "int", "long", "double", "float", "char", "std::string", "std::string const &",
                     "void *", "char *", "char const *", "std::int32_t", "std::int64_t", "std::uint32_t",
                     "std::uint64_t", "std::size_t", "unsigned int", "size_t"}


def _kez_member_type(doc, classes):
    # The attribute's type as the wrapper's signature line shows it ("X_get(X self) -> BumpSpec",
    # "X_set(X self, BumpSpec bump_spec)"): a class of the module, a pointer or reference to a class
    # (a shared pointer without a Python class), or None for numbers, texts, enumerations and handles.
    line = (doc or "").split("\n", 1)[0]
    if "->" in line:
        text = line.rsplit("->", 1)[1].strip()
    elif ", " in line and line.endswith(")"):
        text = line[line.index(", ") + 2:-1].rsplit(" ", 1)[0].strip()
    else:
        return None
    if text in ("std::string", "std::string const &"):
        return "str"
    if text in _KEZ_SCALAR_TYPES:
        return None
    if text in classes:
        return text
    if text.endswith("*") or text.endswith("&"):
        return text.rstrip("*& ")
    return None


def _kez_owner_getter(fget):
    def get(self):
        value = fget(self)
        # A view into the record (not owned by its proxy) keeps the record alive; a copy needs nothing.
        try:
            if not value.thisown:
                value.__dict__["_kez_owner"] = self
        except AttributeError:
            pass
        return value
    return get


def _kez_no_none_setter(fset, where, kind):
    def put(self, value):
        if value is None:
            raise TypeError("%s refuses None (expects %s)" % (where, kind))
        fset(self, value)
    return put


def _kez_guard_classes(namespace):
    classes = {n: c for n, c in namespace.items() if isinstance(c, type) and "thisown" in dir(c)}
    builtin = type(len)
    for cls_name, cls in classes.items():
        for name, prop in list(vars(cls).items()):
            if not isinstance(prop, property) or name == "thisown":
                continue
            fget, fset = prop.fget, prop.fset
            # Getters written in Python (the scenario records' lists and maps) look after their owner.
            got = _kez_member_type(fget.__doc__, classes) if type(fget) is builtin else None
            got = None if got == "str" else got
            # A text attribute gets the TypeError too (the wrapper itself would say ValueError).
            put = _kez_member_type(fset.__doc__, classes) if fset is not None else None
            if got is None and put is None:
                continue
            setattr(cls, name, property(_kez_owner_getter(fget) if got else fget,
                                        _kez_no_none_setter(fset, cls_name + "." + name, put) if put else fset,
                                        doc=prop.__doc__))
%}
