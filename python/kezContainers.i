// The generic list (std::vector) and map (std::map) classes, shared by every module that wraps them
// (kez and the test-hook module: both name the same C++ types, so an object made by one may carry
// the other's Python class). Included before any other standard-library interface file.
//
// - No iterator object reaches Python: SWIG's iterators know neither their container nor its end,
//   so a stale, foreign or moved one reads freed memory. Python lists and dicts take no iterators;
//   insert(index, x), del v[i], pop, slices and Python's own iteration stay.
// - An element read from a list or map is a copy of its own, never a view into the container's
//   storage (which moves when the container grows or changes).
// - Reads of an end of an empty list, and an index that cannot be negated, raise IndexError here
//   in the wrapper, so that a call that skips the Python proxy is refused too.

#define SWIG_NO_EXPORT_ITERATOR_METHODS

// Slices are resolved once, here, by the interpreter's own rules (PySlice_Unpack and
// PySlice_AdjustIndices: bounds and steps through __index__, clamped as a list clamps them), for every
// list class. SWIG's slice methods call PySlice_GetIndices, which takes exact ints only, leaves its
// outputs unset on anything else and whose failure they ignore; and their own bounds adjustment reads a
// start at or past the end as the front. The replacement below hands them bounds that select exactly
// the elements a list would (an empty selection as an empty range at its insertion point, a single
// element with a step of 2 or -1), so no step or distance they compute can overflow.
%header %{
namespace kezguard {

inline int sliceIndices(PyObject* slice, Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step) {
    Py_ssize_t b = 0, e = 0, s = 0;
    if (PySlice_Unpack(slice, &b, &e, &s) < 0) throw PythonErrorAlreadySet();
    const Py_ssize_t count = PySlice_AdjustIndices(length, &b, &e, s);
    if (count == 0) {
        // An empty selection; a plain slice still inserts at b.
        *start = s > 0 ? b : -1;
        *stop = -1;
        *step = s;
    } else if (count == 1) {
        // One element: any step beyond it selects the same element (an extended slice stays one).
        *start = b;
        *stop = s > 0 ? b + 1 : b - 1;
        *step = s == 1 ? 1 : (s > 0 ? 2 : -1);
    } else {
        // Two or more elements: |s| < length, so the last selected one bounds the range.
        *start = b;
        *stop = s > 0 ? b + (count - 1) * s + 1 : b + (count - 1) * s - 1;
        *step = s;
    }
    return 0;
}

} // namespace kezguard
#define PySlice_GetIndices(slice, length, start, stop, step) \
    kezguard::sliceIndices(reinterpret_cast<PyObject*>(slice), length, start, stop, step)
%}

%include "std_vector.i"
%include "std_map.i"

%{
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kezguard {

template <class T> inline T* copyOf(const T& value) { return new T(value); }

// Python's list.insert: a negative index counts from the end, and an index outside the list
// inserts at the nearer end.
inline std::size_t insertPosition(std::size_t size, std::ptrdiff_t index) {
    if (index < 0) {
        // -index would overflow for the smallest index; any index below -size inserts at the front.
        if (index < -static_cast<std::ptrdiff_t>(size)) return 0;
        return size - static_cast<std::size_t>(-index);
    }
    return static_cast<std::size_t>(index) > size ? size : static_cast<std::size_t>(index);
}

} // namespace kezguard
%}

// A class-typed element comes out as a copy owned by its Python object. (Numbers and texts are
// copied by their own typemaps; shared pointers share their object, which is what an element is.)
%typemap(out, noblock=1) const SWIGTYPE& __getitem__, SWIGTYPE& __getitem__, const SWIGTYPE& _kez_front,
    const SWIGTYPE& _kez_back {
  $result = SWIG_NewPointerObj(kezguard::copyOf(*$1), $1_descriptor, SWIG_POINTER_OWN);
}

// An index is anything a list takes as one: an int, or an object with __index__ (a numpy integer).
// One that does not fit 64 bits is an IndexError, as in a list.
%typemap(typecheck, precedence=SWIG_TYPECHECK_INTEGER) ptrdiff_t i {
  $1 = PyIndex_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) ptrdiff_t i {
  $1 = static_cast<$1_ltype>(PyNumber_AsSsize_t($input, PyExc_IndexError));
  if ($1 == -1 && PyErr_Occurred()) SWIG_fail;
}

// SWIG's index check negates a negative index: the smallest one has no negation.
%typemap(check, noblock=1) ptrdiff_t i {
  if ($1 == PTRDIFF_MIN) SWIG_exception_fail(SWIG_IndexError, "index out of range");
}

%feature("docstring") std::vector::_kez_pop_back
"pop_back(): removes the last element (pop() removes it and returns it). An empty list raises IndexError
'the list is empty' and stays empty.";
%feature("docstring") std::vector::_kez_front
"front(): a copy of the first element (change it with x[0] = element). An empty list raises IndexError
'the list is empty'.";
%feature("docstring") std::vector::_kez_back
"back(): a copy of the last element (change it with x[-1] = element). An empty list raises IndexError
'the list is empty'.";
%feature("docstring") std::vector::insert
"insert(index, x) or insert(index, n, x): puts x (n copies of x) before the element at index, as
list.insert does: a negative index counts from the end, and an index past either end inserts at that
end.";

%extend std::vector {
  void _kez_pop_back() {
    if ($self->empty()) throw std::out_of_range("pop_back: the list is empty");
    $self->pop_back();
  }
  const value_type& _kez_front() const {
    if ($self->empty()) throw std::out_of_range("front: the list is empty");
    return $self->front();
  }
  const value_type& _kez_back() const {
    if ($self->empty()) throw std::out_of_range("back: the list is empty");
    return $self->back();
  }
  void insert(difference_type index, const value_type& x) {
    $self->insert($self->begin() + kezguard::insertPosition($self->size(), index), x);
  }
  void insert(difference_type index, size_type n, const value_type& x) {
    $self->insert($self->begin() + kezguard::insertPosition($self->size(), index), n, x);
  }
%pythoncode %{
def __iter__(self):
    """Iterates copies of the elements by index; the walk ends where the list ends now."""
    return _kez_list_walk(self)
%}
}

// A key the map lacks raises KeyError naming it, as a dict does (the library's lookups raise IndexError).
%feature("pythonprepend") std::map::__getitem__ %{
    if not self.has_key(key):
        raise KeyError(key)
%}
%feature("pythonprepend") std::map::__delitem__ %{
    if not self.has_key(key):
        raise KeyError(key)
%}

%extend std::map {
%pythoncode %{
def __iter__(self):
    """Iterates the keys in sorted order; RuntimeError once the map changes during the walk."""
    return _kez_map_walk(self, 0)
def iterkeys(self):
    """Iterates the keys in sorted order; RuntimeError once the map changes during the walk."""
    return _kez_map_walk(self, 0)
def itervalues(self):
    """Iterates copies of the values in key order; RuntimeError once the map changes."""
    return _kez_map_walk(self, 1)
def iteritems(self):
    """Iterates (key, copy of the value) in key order; RuntimeError once the map changes."""
    return _kez_map_walk(self, 2)
%}
}

// The checked forms above replace these (the %extend must come first: SWIG applies the names to it).
%ignore std::vector::pop_back;
%ignore std::vector::front;
%ignore std::vector::back;
%rename(pop_back) std::vector::_kez_pop_back;
%rename(front) std::vector::_kez_front;
%rename(back) std::vector::_kez_back;
%ignore std::map::key_iterator;
%ignore std::map::value_iterator;

%pythoncode %{
def _kez_list_walk(seq):
    # By index, each read checked against the list as it is now: a list that shrinks ends the walk.
    index = 0
    while True:
        try:
            item = seq[index]
        except IndexError:
            return
        yield item
        index += 1


def _kez_map_walk(seq, what):
    # Over a copy of the keys: a change of size, or a key of the copy that the map no longer holds,
    # is an error, never an answer of an erased entry.
    keys = seq.keys()
    size = len(keys)
    for key in keys:
        if len(seq) != size:
            raise RuntimeError("%s: the map changed size during iteration" % type(seq).__name__)
        if what == 0:
            if not seq.has_key(key):
                raise RuntimeError("%s: the map changed during iteration" % type(seq).__name__)
            yield key
            continue
        try:
            value = seq[key]
        except (IndexError, KeyError):
            raise RuntimeError("%s: the map changed during iteration" % type(seq).__name__) from None
        yield value if what == 1 else (key, value)
%}
