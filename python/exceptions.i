// The one translation of C++ exceptions into Python exceptions; every wrapper of the module goes
// through it, so no C++ exception reaches the interpreter. First match wins.

%{
#include <stdexcept>

#include "BindingHelpers.hpp"
#include <string>

// Messages may quote user input cut at any byte; undecodable bytes must not replace the error.
static void kez_raise(PyObject* type, const char* text) {
    if (text == nullptr) text = "";
    PyObject* message = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::char_traits<char>::length(text)),
                                             "replace");
    if (message == nullptr) {
        PyErr_Clear();
        PyErr_SetString(type, "C++ exception with an undecodable message");
        return;
    }
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

namespace kezguard {
// Thrown by binding code that found a Python error already set (by an interpreter call it made):
// the wrapper returns with that error as it stands.
struct PythonErrorAlreadySet {};
} // namespace kezguard
%}

%exception {
    try {
        $action
    } catch (const kezguard::PythonErrorAlreadySet&) {
        SWIG_fail;
    } catch (const char* text) {
        kez_raise(PyExc_RuntimeError, text);
        SWIG_fail;
    } catch (const std::string& text) {
        kez_raise(PyExc_RuntimeError, text.c_str());
        SWIG_fail;
    } catch (const kez::bindinghelpers::HandleTypeError& e) {
        kez_raise(PyExc_TypeError, e.what());
        SWIG_fail;
    } catch (const kez::bindinghelpers::KeyNotFound& e) {
        kez_raise(PyExc_KeyError, e.what());
        SWIG_fail;
    } catch (const std::invalid_argument& e) {
        kez_raise(PyExc_ValueError, e.what());
        SWIG_fail;
    } catch (const std::out_of_range& e) {
        kez_raise(PyExc_IndexError, e.what());
        SWIG_fail;
    } catch (const std::exception& e) {
        kez_raise(PyExc_RuntimeError, e.what());
        SWIG_fail;
    } catch (...) {
        kez_raise(PyExc_RuntimeError, "C++ unknown exception");
        SWIG_fail;
    }
}
