// Guards shared by every record and list class of the module, so that a class added later is covered
// without a line of its own:
// - a class-typed attribute (list, map, nested record, shared pointer) refuses None with TypeError
//   (SWIG hands a by-value member's setter a pointer, and None is the null pointer);
// - a nested record or list read from a record keeps the record alive while Python holds it;
// - the iterator forms of the lists refuse an iterator of another list or one that is no longer
//   valid, and front()/back() refuse an empty list.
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


def _kez_list_position(seq, where, position, end_allowed):
    # The index of a position of seq: refused unless it is an iterator of seq's own elements now.
    if not isinstance(position, SwigPyIterator):
        return None
    start = seq.begin()
    try:
        index = start.distance(position)
        # A distance in range can still come from an address between two elements.
        same = 0 <= index <= len(seq) and (start.incr(index) if index else start).equal(position)
    except (ValueError, TypeError):
        raise ValueError("%s: the iterator belongs to a list of another class" % where) from None
    if not same or (index == len(seq) and not end_allowed):
        raise ValueError("%s: the iterator does not point into this %s (it belongs to another list, or the list "
                         "has changed since it was taken)" % (where, type(seq).__name__))
    return index


def _kez_map_position(seq, where, position):
    # Map iterators cannot be measured: the position is looked for among seq's own.
    if not isinstance(position, SwigPyIterator):
        return None
    probe = seq.begin()
    try:
        count = len(seq)
    except TypeError:
        raise ValueError("%s: iterators of this map cannot be checked; erase by key" % where) from None
    for index in range(count + 1):
        try:
            if probe.equal(position):
                return index
        except (ValueError, TypeError):
            break
        probe.incr()
    raise ValueError("%s: the iterator does not point into this %s (it belongs to another map, or the map has "
                     "changed since it was taken)" % (where, type(seq).__name__))


def _kez_tag_iterator(value, seq, reverse, is_map):
    # An iterator handed out by a list or map remembers where it came from, so that reading through it
    # can be checked against that container's elements (the wrapped iterator itself knows no end).
    if isinstance(value, SwigPyIterator):
        value.__dict__["_kez_from"] = (seq, reverse, is_map)
    elif isinstance(value, tuple):
        for item in value:
            _kez_tag_iterator(item, seq, reverse, is_map)
    return value


def _kez_tagging(method, reverse, is_map):
    def tagged(self, *args):
        return _kez_tag_iterator(method(self, *args), self, reverse, is_map)
    tagged.__doc__ = method.__doc__
    return tagged


def _kez_iterator_index(it):
    # The element index the iterator points at, -1 when it points at none of its container's elements
    # now (its end, outside the container, or left stale by a change); None when it is not tagged.
    origin = it.__dict__.get("_kez_from")
    if origin is None:
        return None
    seq, reverse, is_map = origin
    count = len(seq)
    probe = seq.rbegin() if reverse else seq.begin()
    if not is_map:
        try:
            index = probe.distance(it)
        except (ValueError, TypeError):
            return -1
        if not 0 <= index < count:
            return -1
        # A distance in range can still come from an address between two elements.
        return index if (probe.incr(index) if index else probe).equal(it) else -1
    for index in range(count):
        if probe.equal(it):
            return index
        probe.incr()
    return -1


def _kez_guard_iterator_class():
    cls = SwigPyIterator
    where = "SwigPyIterator"
    # incr, decr and advance move the iterator itself: the object answered is the iterator, not a second
    # proxy that dangles once the first is gone.
    for name in ("incr", "decr", "advance"):
        def make_move(method):
            def moved(self, *args):
                method(self, *args)
                return self
            moved.__doc__ = method.__doc__
            return moved
        setattr(cls, name, make_move(cls.__dict__[name]))
    for name in ("copy", "__add__", "__sub__"):
        def make_copy(method):
            def copied(self, *args):
                value = method(self, *args)
                origin = self.__dict__.get("_kez_from")
                if origin is not None and isinstance(value, SwigPyIterator):
                    value.__dict__["_kez_from"] = origin
                return value
            copied.__doc__ = method.__doc__
            return copied
        setattr(cls, name, make_copy(cls.__dict__[name]))
    value = cls.__dict__["value"]

    def checked_value(self):
        if _kez_iterator_index(self) == -1:
            raise IndexError("%s.value: the iterator points at no element (the end of its list or map, outside "
                             "it, or left behind by a change)" % where)
        return value(self)
    checked_value.__doc__ = value.__doc__
    cls.value = checked_value
    for name in ("next", "__next__"):
        def make_next(method, name=name):
            def checked(self):
                if _kez_iterator_index(self) == -1:
                    raise StopIteration
                return method(self)
            checked.__doc__ = method.__doc__
            return checked
        setattr(cls, name, make_next(cls.__dict__[name]))
    previous = cls.__dict__["previous"]

    def checked_previous(self):
        index = _kez_iterator_index(self)
        if index == 0:
            raise StopIteration
        if index == -1:
            seq, reverse = self.__dict__["_kez_from"][:2]
            # From the end the step back lands on the last element; from anywhere else on none.
            if len(seq) == 0 or not (seq.rend() if reverse else seq.end()).equal(self):
                raise StopIteration
        return previous(self)
    checked_previous.__doc__ = previous.__doc__
    cls.previous = checked_previous


_KEZ_ITERATOR_METHODS = {"begin": False, "end": False, "rbegin": True, "rend": True, "insert": False,
                         "erase": False, "find": False, "lower_bound": False, "upper_bound": False,
                         "equal_range": False}


def _kez_tag_container(cls, is_map):
    for name, reverse in _KEZ_ITERATOR_METHODS.items():
        method = cls.__dict__.get(name)
        if method is not None:
            setattr(cls, name, _kez_tagging(method, reverse, is_map))


def _kez_guard_list(cls):
    name = cls.__name__
    for end in ("front", "back"):
        def make_end(method, end=end):
            def checked(self):
                if len(self) == 0:
                    raise IndexError("%s.%s: the list is empty" % (name, end))
                return method(self)
            checked.__doc__ = method.__doc__
            return checked
        setattr(cls, end, make_end(cls.__dict__[end]))
    insert, erase = cls.__dict__["insert"], cls.__dict__["erase"]

    def checked_insert(self, *args):
        if args:
            _kez_list_position(self, name + ".insert", args[0], True)
        return insert(self, *args)

    def checked_erase(self, *args):
        if len(args) == 2:
            first = _kez_list_position(self, name + ".erase", args[0], True)
            last = _kez_list_position(self, name + ".erase", args[1], True)
            if first is not None and last is not None and first > last:
                raise ValueError("%s.erase: the first iterator lies after the last" % name)
        elif args:
            _kez_list_position(self, name + ".erase", args[0], False)
        return erase(self, *args)

    checked_insert.__doc__, checked_erase.__doc__ = insert.__doc__, erase.__doc__
    cls.insert, cls.erase = checked_insert, checked_erase


def _kez_guard_map(cls):
    name = cls.__name__
    erase = cls.__dict__["erase"]

    def checked_erase(self, *args):
        positions = [_kez_map_position(self, name + ".erase", a) for a in args]
        if len(positions) == 2 and None not in positions and positions[0] > positions[1]:
            raise ValueError("%s.erase: the first iterator lies after the last" % name)
        if len(positions) == 1 and positions[0] == len(self):
            raise ValueError("%s.erase: the iterator is the end of the map" % name)
        return erase(self, *args)

    checked_erase.__doc__ = erase.__doc__
    cls.erase = checked_erase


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
        members = vars(cls)
        if all(m in members for m in ("begin", "insert", "erase", "front", "back", "pop", "append")):
            _kez_guard_list(cls)
            _kez_tag_container(cls, False)
        elif all(m in members for m in ("begin", "erase", "has_key", "keys")):
            _kez_guard_map(cls)
            _kez_tag_container(cls, True)
    _kez_guard_iterator_class()
%}
