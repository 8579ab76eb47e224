# Builds and runs the consumer project against kez, with no environment help: nothing in the
# environment may point at the holiday file, the Python module or the libraries.
#   cmake -DMODE=build-tree|installed -DKEZ_BUILD_DIR=... -DWORK_DIR=... -DCONSUMER_SOURCE=...
#         -DGENERATOR=... -DCXX_COMPILER=... [-DLAUNCHER=...] -DEXPECTED_HOLIDAY_FILE=...
#         [-DPYTHON=... -DPYTHON_DIR=<relative to the prefix>] [-DSANITIZE_FLAGS="..."]
#         [-DSANITIZER_PRELOAD=... -DSANITIZER_ENVIRONMENT=NAME=VALUE] -P RunConsumer.cmake
# In "installed" mode the build is first installed into WORK_DIR/prefix with cmake --install.
cmake_minimum_required(VERSION 3.22)

foreach(name KEZ_HOLIDAYS_PATH PYTHONPATH PYTHONHOME LD_LIBRARY_PATH LD_PRELOAD CMAKE_PREFIX_PATH kez_DIR)
  unset(ENV{${name}})
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The printed holiday file must be the expected one (compared as real paths).
function(expect_holiday_file output)
  if(NOT output MATCHES "holiday file: ([^\n]*)\n")
    message(FATAL_ERROR "no holiday file named in:\n${output}")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" found)
  file(REAL_PATH "${EXPECTED_HOLIDAY_FILE}" expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "holiday file ${CMAKE_MATCH_1} is not the expected ${EXPECTED_HOLIDAY_FILE}")
  endif()
endfunction()

function(expect_line output line)
  string(FIND "${output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected the line '${line}' in:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(find_args)
if(MODE STREQUAL "build-tree")
  set(find_args -Dkez_DIR=${KEZ_BUILD_DIR})
elseif(MODE STREQUAL "installed")
  set(prefix ${WORK_DIR}/prefix)
  run("cmake --install" ${CMAKE_COMMAND} --install ${KEZ_BUILD_DIR} --prefix ${prefix})
  set(find_args -DCMAKE_PREFIX_PATH=${prefix})
  string(REPLACE "@PREFIX@" "${prefix}" EXPECTED_HOLIDAY_FILE "${EXPECTED_HOLIDAY_FILE}")
else()
  message(FATAL_ERROR "MODE must be build-tree or installed, not '${MODE}'")
endif()

set(configure_args -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${find_args})
if(LAUNCHER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
if(SANITIZE_FLAGS)
  # A program that loads a sanitized library must start the sanitizer's runtime itself.
  list(APPEND configure_args "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
endif()
run("configuring the consumer" ${CMAKE_COMMAND} ${configure_args})
run("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run("running the consumer" ${WORK_DIR}/consumer/kez_consumer)
set(output "${run_output}")
message(STATUS "consumer (${MODE}):\n${output}")
expect_holiday_file("${output}")
expect_line("${output}" "2024-07-04 business day: no")
expect_line("${output}" "business day after 2024-07-03: 2024-07-05")
expect_line("${output}" "day after 2024-02-28: 2024-02-29")

if(MODE STREQUAL "installed" AND PYTHON)
  if(SANITIZER_PRELOAD)
    set(ENV{LD_PRELOAD} ${SANITIZER_PRELOAD})
  endif()
  if(SANITIZER_ENVIRONMENT MATCHES "^([^=]+)=(.*)$")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endif()
  # Isolated mode: neither the working folder nor the user's site folder can supply a module.
  run("importing the installed module" ${PYTHON} -I -c "
import sys
sys.path.insert(0, '${prefix}/${PYTHON_DIR}')
import kez
print('module: ' + kez.__file__)
calendar = kez.MCalendar('USD')
print('business day after 2024-07-03: ' + calendar.AddBusinessDays('2024-07-03', 1, 'USD'))
with open('/proc/self/maps') as maps:
    loaded = sorted({line.split()[-1] for line in maps if '/libkez' in line or '/_kez' in line})
for path in loaded:
    print('loaded: ' + path)
")
  set(output "${run_output}")
  message(STATUS "python:\n${output}")
  file(REAL_PATH "${prefix}/${PYTHON_DIR}/kez.py" module)
  if(NOT output MATCHES "module: ([^\n]*)\n")
    message(FATAL_ERROR "no module path in:\n${output}")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" imported)
  if(NOT imported STREQUAL module)
    message(FATAL_ERROR "imported ${imported}, not the installed ${module}")
  endif()
  expect_line("${output}" "business day after 2024-07-03: 2024-07-05")
  # The module and the libraries behind it come from the prefix, found through their RPATHs.
  string(REGEX MATCHALL "loaded: [^\n]*" loaded "${output}")
  list(LENGTH loaded count)
  if(count LESS 3)
    message(FATAL_ERROR "expected _kez, libkezpy and libkez among the loaded files:\n${output}")
  endif()
  file(REAL_PATH "${prefix}" real_prefix)
  foreach(entry IN LISTS loaded)
    string(REPLACE "loaded: " "" path "${entry}")
    file(REAL_PATH "${path}" path)
    string(FIND "${path}" "${real_prefix}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${path} was loaded from outside the installed prefix ${real_prefix}")
    endif()
  endforeach()
endif()
