# SWIG wrappers that compile in parallel, and from the start of a build.
#
# kez_swig_wrapper() runs SWIG on an interface file and cuts the generated wrapper into a main unit
# (method table, type tables, init) and PARTS units holding the wrapper functions
# (KezSwigSplit.py), which compile at once on several cores and link into one extension module.
# The parts are compiled by an object library of their own that depends on no other target: SWIG
# reads only interface files and headers of the source tree, so SWIG and the parts' compilation
# start at time zero, beside the library's. The caller adds the main unit and the parts' objects
# to the module target, which links the libraries.
#
#   kez_swig_wrapper(<name>
#     INTERFACE <file.i>          the interface (relative to the current source folder or absolute)
#     MODULE <module>             the Python module name (SWIG's -module; the extension is _<module>)
#     PARTS <n>                   how many units hold the wrapper functions (1 or more)
#     OUTPUT_DIR <dir>            where the generated .cxx files go
#     PYTHON_DIR <dir>            where SWIG writes <module>.py
#     INCLUDE_DIRS <dir>...       SWIG's include folders (also the parts' include folders)
#     DEPENDS <file>...           files whose change reruns SWIG (beside SWIG's own depfile)
#     COMPILE_OPTIONS <opt>...    extra options of the parts' compilation
#     LINK_LIBRARIES <target>...  imported targets whose usage requirements the parts need
#     USAGE_FROM <target>...      project targets whose interface folders and definitions the
#                                 parts need, taken without waiting for those targets to build
#   )
# Sets in the caller: <name>_MAIN (the main unit's source) and <name>_OBJECTS (the target name of
# the parts' object library).
set(KEZ_SWIG_SPLIT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KezSwigSplit.py)

function(kez_swig_wrapper name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INTERFACE;MODULE;PARTS;OUTPUT_DIR;PYTHON_DIR"
                        "INCLUDE_DIRS;DEPENDS;COMPILE_OPTIONS;LINK_LIBRARIES;USAGE_FROM")
  if(NOT arg_PARTS GREATER_EQUAL 1)
    message(FATAL_ERROR "kez_swig_wrapper(${name}): PARTS must be 1 or more")
  endif()
  get_filename_component(_interface ${arg_INTERFACE} ABSOLUTE)
  set(_stem ${arg_MODULE}_wrap)
  set(_whole ${arg_OUTPUT_DIR}/${_stem}.cxx)
  set(_main ${arg_OUTPUT_DIR}/${_stem}_main.cxx)
  set(_parts)
  foreach(_k RANGE 1 ${arg_PARTS})
    list(APPEND _parts ${arg_OUTPUT_DIR}/${_stem}_part${_k}.cxx)
  endforeach()
  set(_swig_includes)
  foreach(_dir IN LISTS arg_INCLUDE_DIRS)
    list(APPEND _swig_includes -I${_dir})
  endforeach()
  file(MAKE_DIRECTORY ${arg_OUTPUT_DIR} ${arg_PYTHON_DIR})
  add_custom_command(
    OUTPUT ${_whole} ${_main} ${_parts} ${arg_PYTHON_DIR}/${arg_MODULE}.py
    COMMAND ${CMAKE_COMMAND} -E env SWIG_LIB=${SWIG_DIR} ${SWIG_EXECUTABLE} -python -c++
            -module ${arg_MODULE} -interface _${arg_MODULE} ${_swig_includes}
            -outdir ${arg_PYTHON_DIR} -o ${_whole} -MD -MF ${arg_OUTPUT_DIR}/${_stem}.d ${_interface}
    COMMAND ${Python3_EXECUTABLE} ${KEZ_SWIG_SPLIT_SCRIPT} ${_whole} ${arg_PARTS} ${arg_OUTPUT_DIR} ${_stem}
    DEPENDS ${_interface} ${arg_DEPENDS} ${KEZ_SWIG_SPLIT_SCRIPT}
    DEPFILE ${arg_OUTPUT_DIR}/${_stem}.d
    COMMENT "SWIG: ${arg_INTERFACE} for Python, cut into ${arg_PARTS} parts"
    VERBATIM)

  # The parts' own target, free of dependencies on the project's targets (see above).
  set(_objects ${name}_parts)
  add_library(${_objects} OBJECT ${_parts})
  target_include_directories(${_objects} PRIVATE ${arg_INCLUDE_DIRS})
  foreach(_target IN LISTS arg_USAGE_FROM)
    target_include_directories(${_objects} PRIVATE $<TARGET_PROPERTY:${_target},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${_objects} PRIVATE $<TARGET_PROPERTY:${_target},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  foreach(_target IN LISTS arg_LINK_LIBRARIES)
    get_target_property(_imported ${_target} IMPORTED)
    if(NOT _imported)
      message(FATAL_ERROR "kez_swig_wrapper(${name}): ${_target} is built here; name it in USAGE_FROM, "
                          "or the parts would wait for it")
    endif()
  endforeach()
  target_link_libraries(${_objects} PRIVATE ${arg_LINK_LIBRARIES})
  target_compile_options(${_objects} PRIVATE ${arg_COMPILE_OPTIONS})
  set(${name}_MAIN ${_main} PARENT_SCOPE)
  set(${name}_OBJECTS ${_objects} PARENT_SCOPE)
endfunction()
