%module kez

%include "exceptions.i"
%include "std_string.i"

%include "kezTime.i"
