%module kez

// help() shows every signature with its argument names, types and defaults.
%feature("autodoc", "1");

%include "exceptions.i"
%include "std_string.i"
%include "strings.i"

// Proxy methods that are the flat wrapper itself, bound as a method, instead of a Python function
// that calls it: what SWIG's -fastproxy option does for every method. It spares each call a Python
// frame and, for overloaded methods, the packing of *args; used where calls are many and cheap.
%{
static PyObject* kez_instance_method(PyObject*, PyObject* args) {
    PyObject* function = NULL;
    if (!PyArg_UnpackTuple(args, "_instance_method", 1, 1, &function)) return NULL;
    return PyInstanceMethod_New(function);
}
%}
%native(_instance_method) PyObject* kez_instance_method(PyObject*, PyObject*);

%include "time/kezTime.i"
%include "instruments/kezInstruments.i"
%include "swaps/kezSwaps.i"
%include "curves/kezCurves.i"
%include "rateoptions/kezRateOptions.i"
%include "bonds/kezBonds.i"
