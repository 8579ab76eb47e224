# Each area of src/kez calls kez_area_sources() from its own CMakeLists.txt: every .cpp of the
# folder (and .cu when CUDA is on) joins the one kez library.
function(kez_area_sources)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(KEZ_ENABLE_CUDA)
    file(GLOB _cu CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cu)
    list(APPEND _srcs ${_cu})
  endif()
  if(_srcs)
    target_sources(kez PRIVATE ${_srcs})
  endif()
endfunction()

# Test code is compiled for a quick build rather than for speed: the library under test keeps its
# release flags. Sanitizer builds keep line tables, so that their reports name the test's line.
if(KEZ_SANITIZE)
  set(KEZ_TEST_COMPILE_FLAGS -O1 -g1)
else()
  set(KEZ_TEST_COMPILE_FLAGS -O0 -g0)
endif()

# The headers nearly every test reads, parsed once for all the test programs. GCC takes a
# precompiled header only from a compile with the same options, so it is built by a test program
# of its own with the test programs' settings, and the others reuse it. Only the toolchain's and
# the packages' headers go in: GCC tells a "#pragma once" header already read from a precompiled
# header by its time stamp, so one of ours, checked out or changed after the compiler cache kept
# the precompiled header, would be read twice.
set(KEZ_TEST_PCH_HEADERS
  <algorithm> <cmath> <cstdlib> <cstring> <functional> <limits> <map> <memory> <set> <sstream>
  <stdexcept> <string> <thread> <utility> <vector>
  <boost/make_shared.hpp> <boost/shared_ptr.hpp> <boost/property_tree/ptree.hpp>
  <gtest/gtest.h>)

function(_kez_test_settings target)
  target_link_libraries(${target} PRIVATE kez GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_options(${target} PRIVATE ${KEZ_WARNINGS} ${KEZ_TEST_COMPILE_FLAGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/cpp)
endfunction()

function(_kez_test_pch_holder)
  if(TARGET kez_test_pch)
    return()
  endif()
  add_executable(kez_test_pch ${CMAKE_SOURCE_DIR}/tests/cpp/support/PchHolder.cpp)
  _kez_test_settings(kez_test_pch)
  target_precompile_headers(kez_test_pch PRIVATE ${KEZ_TEST_PCH_HEADERS})
endfunction()

# Most of a test file's compile time goes to the GoogleTest and standard-library templates it
# instantiates and emits, the same in every file; compiled in batches of several files (unity
# builds), each batch does that work once (a third less compile time). The files of one batch share
# one translation unit, so each test file keeps its names inside "namespace { namespace <file_name> {"
# after its includes, and a new test file does the same. KEZ_UNITY=OFF compiles every file on its own.
# The benchmark programs compile in batches the same way (the rules are in bench/CMakeLists.txt).
# The library compiles in batches too, under the same kind of rule: its file-local names are unique
# among its sources (the rules are in src/kez/CMakeLists.txt). KEZ_UNITY_LIBRARY=OFF compiles each
# library source on its own.
option(KEZ_UNITY "Compile the test and benchmark programs in batches of files" ON)
option(KEZ_UNITY_LIBRARY "Compile the library in batches of files (see src/kez/CMakeLists.txt)" ON)
set(KEZ_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
set(KEZ_BENCH_UNITY_BATCH 8 CACHE STRING "Benchmark files per unity batch (bench/CMakeLists.txt)")
set(KEZ_LIBRARY_UNITY_BATCH 16 CACHE STRING "Library files per unity batch")

function(_kez_unity target batch)
  if(KEZ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# Each folder of tests/cpp calls kez_area_tests(<area>): one GoogleTest executable per area,
# registered with ctest as one test, run from the source root so that data/ is at hand.
function(kez_area_tests area)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  _kez_test_pch_holder()
  set(_exe test_${area})
  # The source root is compiled into one small file per program rather than into every test
  # file, so that the compiler cache serves a fresh clone in another folder.
  set(_source_dir ${CMAKE_SOURCE_DIR}/tests/cpp/support/SourceDir.cpp)
  add_executable(${_exe} ${_srcs} ${_source_dir})
  _kez_test_settings(${_exe})
  target_precompile_headers(${_exe} REUSE_FROM kez_test_pch)
  set_source_files_properties(${_source_dir} PROPERTIES
    COMPILE_DEFINITIONS KEZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SKIP_PRECOMPILE_HEADERS ON
    SKIP_UNITY_BUILD_INCLUSION ON)
  _kez_unity(${_exe} ${KEZ_TEST_UNITY_BATCH})
  add_test(NAME cpp_${area} COMMAND ${_exe} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endfunction()
