// Text arguments without copies. SWIG's own conversion of a Python str to std::string encodes it
// into a new bytes object, copies that into a new buffer and that into a new std::string, and does
// the encoding once more to choose an overload: four allocations per argument, more than the call
// itself costs for a date or a centre code. CPython keeps the UTF-8 form of a str with the object
// (for ASCII text it is the object's own storage), so the text is read in place; a std::string
// argument is built from it on the stack (no allocation for short texts), a const char* argument
// points into it for the call. What is accepted and refused is as before: a str, or None (a null
// const char*, and the "invalid null reference" ValueError for a std::string); a str that cannot be
// encoded (lone surrogates) and every other type raise TypeError.

%fragment("kez_text", "header") {
SWIGINTERN int kez_text(PyObject* obj, const char** text, Py_ssize_t* size) {
    if (!PyUnicode_Check(obj)) return SWIG_TypeError;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, size);
    if (utf8 == NULL) {
        PyErr_Clear();
        return SWIG_TypeError;
    }
    *text = utf8;
    return SWIG_OK;
}
}

%define KEZ_TEXT_IN(target)
    const char* text = 0;
    Py_ssize_t size = 0;
    if ($input == Py_None) {
        SWIG_exception_fail(SWIG_ValueError,
                            "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
    }
    if (!SWIG_IsOK(kez_text($input, &text, &size))) {
        SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
    }
    target.assign(text, static_cast<std::size_t>(size));
%enddef

%typemap(in, fragment="kez_text") const std::string& (std::string temp) {
    KEZ_TEXT_IN(temp)
    $1 = &temp;
}
%typemap(in, fragment="kez_text") std::string {
    KEZ_TEXT_IN($1)
}
%typemap(freearg) const std::string&, std::string ""
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) const std::string&, std::string {
    $1 = (PyUnicode_Check($input) || $input == Py_None) ? 1 : 0;
}

%typemap(in, fragment="kez_text") const char* {
    if ($input == Py_None) {
        $1 = 0;
    } else {
        const char* text = 0;
        Py_ssize_t size = 0;
        if (!SWIG_IsOK(kez_text($input, &text, &size))) {
            SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
        }
        $1 = const_cast<char*>(text);
    }
}
%typemap(freearg) const char* ""
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) const char* {
    $1 = (PyUnicode_Check($input) || $input == Py_None) ? 1 : 0;
}
